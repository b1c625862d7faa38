// quiet: a call made with standard error sent nowhere, for the libraries below SDL that print
// pages of their own about devices they do not find, where one line of ours says it.
#include "quiet.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

bool quiet_run(const std::function<bool()> &body)
{
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0)
        dup2(null, STDERR_FILENO);
    if (null >= 0)
        close(null);
    const bool result = body();
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    return result;
}
