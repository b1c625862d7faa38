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

// The new file beside the old one, removed when it goes unless it has been put in place or is
// to be kept: the check may end in an exception (out of memory) as well as with false.
struct temporary_file {
    std::string path;
    bool kept = false;
    ~temporary_file()
    {
        if (!kept)
            unlink(path.c_str());
    }
};

// The permission bits of a mode as chmod writes them.
std::string mode_text(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Empty when the regular file at path may be replaced, else why not. A file the user may not
// write is refused; so is one that nobody may write (mode 0444, say), even where the user may
// write anything, as root may: it was made read-only on purpose.
std::string replace_refused(const std::string &path, const struct stat &st)
{
    if (access(path.c_str(), W_OK) != 0)
        return "cannot write " + path + ": " + std::strerror(errno) + " (mode " +
               mode_text(st.st_mode) + "); it is left as it was";
    if ((st.st_mode & 0222) == 0)
        return "cannot write " + path + ": it is read-only (mode " + mode_text(st.st_mode) +
               "), and is left as it was; make it writable (chmod u+w) to let the tool change it";
    return "";
}

// Gives the new file the old one's owner where the user may (root may; others may give only a
// group of their own, and the file stays theirs otherwise, as every file they make), then its
// mode, so that a private file stays private. False when the mode cannot be set.
bool attributes_keep(int fd, const struct stat &st)
{
    if (fchown(fd, st.st_uid, st.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0)
        errno = 0;   // not the user's to give
    return fchmod(fd, st.st_mode & 07777) == 0;
}

// All of the file at fd from its start into *bytes; false when it does not read.
bool all_read(int fd, std::vector<uint8_t> *bytes)
{
    bytes->clear();
    uint8_t buffer[65536];
    for (off_t at = 0;;) {
        ssize_t n = pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes->insert(bytes->end(), buffer, buffer + n);
        at += n;
    }
}

// Puts bytes in the place of what fd holds, from its start; false with errno set.
bool in_place_written(int fd, const std::vector<uint8_t> &bytes)
{
    if (lseek(fd, 0, SEEK_SET) != 0 || !all_written(fd, bytes))
        return false;
    return ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && fsync(fd) == 0;
}

// A file with more links than one is one file under several names: it is written where it is,
// so that every name keeps it. The complete copy beside it (temporary) has shown that the
// bytes fit and read back; a failure half way puts the old bytes back, and when even that
// fails the copy is kept and named.
bool in_place_write(const std::string &path, const std::string &target, temporary_file *temporary,
                    const std::vector<uint8_t> &bytes, std::string *error)
{
    int fd = open(target.c_str(), O_RDWR | O_NOCTTY);
    std::vector<uint8_t> old;
    if (fd < 0 || !all_read(fd, &old)) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return false;
    }
    const bool written = in_place_written(fd, bytes);
    const int saved = errno;
    const bool restored = !written && in_place_written(fd, old);
    close(fd);
    temporary->kept = !written && !restored;
    if (!written)
        *error =
            "cannot write " + path +
            " where it is (it has several links): " + std::strerror(saved) +
            (restored ? "; it is left as it was"
                      : "; it may be damaged, and the whole new text is in " + temporary->path);
    return written;
}

}   // namespace

// Writes bytes to path. A regular file, or nothing, at path is replaced whole through a new
// file beside it that is renamed over it at the end, so that a failure at any point leaves
// what was at path untouched and no temporary file behind; the new file keeps the old one's
// mode and, where the user may give it, its owner. A link to a regular file is followed and
// its target replaced, the link kept; a file of several links is written where it is once the
// new file beside it is whole. A file the user may not write, or that nobody may, is refused.
// Anything else at path (a device, a pipe, a link to one) is written through, as it stands. A
// directory is refused.
bool tool_file_write_replacing(const std::string &path, const std::vector<uint8_t> &bytes,
                               std::string *error, const tool_file_check &check)
{
    std::string target = path;
    struct stat st;
    const bool exists = stat(path.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode)) {
            *error = "cannot write " + path + ": " + std::strerror(EISDIR);
            return false;
        }
        if (!S_ISREG(st.st_mode))
            return write_through(path, bytes, error);
        *error = replace_refused(path, st);
        if (!error->empty())
            return false;
        char *resolved = realpath(path.c_str(), nullptr);
        if (!resolved) {
            *error = "cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
        target = resolved;
        std::free(resolved);
    }
    temporary_file temporary{target + ".tmp" + std::to_string(getpid())};
    int fd = open(temporary.path.c_str(), O_WRONLY | O_CREAT | O_EXCL, exists ? 0600 : 0666);
    if (fd < 0) {
        temporary.kept = true;   // not made, and perhaps another's
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    bool written = (!exists || attributes_keep(fd, st)) && all_written(fd, bytes) && fsync(fd) == 0;
    int saved = errno;
    if (close(fd) != 0 && written) {
        written = false;
        saved = errno;
    }
    if (!written) {
        *error = "cannot write " + path + ": " + std::strerror(saved);
        return false;
    }
    if (check && !check(temporary.path, error))
        return false;
    if (exists && st.st_nlink > 1)
        return in_place_write(path, target, &temporary, bytes, error);
    if (rename(temporary.path.c_str(), target.c_str()) != 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    temporary.kept = true;
    return true;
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
