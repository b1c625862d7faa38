// regular_file: the before and after look at a file to read, without blocking.
#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::FILE *tool_regular_file_open(const std::string &path, std::string *error)
{
    struct stat st;
    // The look before names the usual case plainly; the one after the open closes the race
    // with a file swapped for a FIFO in between, which O_NONBLOCK opens at once.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        *error = "cannot read " + path + ": it is not a regular file";
        return nullptr;
    }
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        *error = "cannot read " + path + ": it is not a regular file";
        close(fd);
        return nullptr;
    }
    std::FILE *file = fdopen(fd, "rb");
    if (!file) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        close(fd);
    }
    return file;
}
