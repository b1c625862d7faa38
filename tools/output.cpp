// output: how the tool's commands write their files: whole, or not at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tool.h"

namespace {

// Writes all of bytes to fd; false with errno set when a write fails.
bool all_written(int fd, const std::vector<uint8_t> &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Into what is no regular file (a device, a pipe, a link to one) the bytes are written as
// they come: it cannot be replaced, and a rename would put a file in its place.
bool write_through(const std::string &path, const std::vector<uint8_t> &bytes, std::string *error)
{
    int fd = open(path.c_str(), O_WRONLY | O_NOCTTY);
    bool written = fd >= 0 && all_written(fd, bytes);
    int saved = errno;
    if (fd >= 0 && close(fd) != 0 && written) {
        written = false;
        saved = errno;
    }
    if (!written)
        *error = "cannot write " + path + ": " + std::strerror(saved);
    return written;
}

}   // namespace

// Writes bytes to path. A regular file, or nothing, at path is replaced whole through a new
// file beside it that is renamed over it at the end, so that a failure at any point leaves
// what was at path untouched and no temporary file behind; a link to a regular file is
// followed and its target replaced, the link kept. Anything else at path (a device, a pipe,
// a link to one) is written through, as it stands. A directory is refused.
bool tool_file_write_replacing(const std::string &path, const std::vector<uint8_t> &bytes,
                               std::string *error)
{
    std::string target = path;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            *error = "cannot write " + path + ": " + std::strerror(EISDIR);
            return false;
        }
        if (!S_ISREG(st.st_mode))
            return write_through(path, bytes, error);
        char *resolved = realpath(path.c_str(), nullptr);
        if (!resolved) {
            *error = "cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
        target = resolved;
        std::free(resolved);
    }
    std::string temporary = target + ".tmp" + std::to_string(getpid());
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    bool written = all_written(fd, bytes);
    int saved = errno;
    if (close(fd) != 0 && written) {
        written = false;
        saved = errno;
    }
    if (written && rename(temporary.c_str(), target.c_str()) != 0) {
        written = false;
        saved = errno;
    }
    if (!written) {
        unlink(temporary.c_str());
        *error = "cannot write " + path + ": " + std::strerror(saved);
    }
    return written;
}

// Ends a command: what it printed is flushed, and a standard output that could not take it
// (a full disk, a closed pipe, /dev/full) is reported on standard error and turns the exit
// code into 1. Gives the exit code to return.
int tool_standard_output_finish(int code)
{
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return code;
    const int saved = errno;
    std::fprintf(stderr, "brivane-tool: cannot write standard output: %s\n",
                 saved ? std::strerror(saved) : "write error");
    return code == 0 ? 1 : code;
}
