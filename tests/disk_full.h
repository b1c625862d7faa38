// disk_full: a full disk for this process while the object lives: every write that would take
// a file past a few bytes fails (EFBIG, with SIGXFSZ ignored), as on a disk with no room.
#pragma once

#include <sys/resource.h>

#include <csignal>

class disk_full {
public:
    explicit disk_full(rlim_t room = 0)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        saved_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = room;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~disk_full()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, saved_handler);
    }
    disk_full(const disk_full &) = delete;
    disk_full &operator=(const disk_full &) = delete;

private:
    rlimit saved{};
    void (*saved_handler)(int) = SIG_DFL;
};
