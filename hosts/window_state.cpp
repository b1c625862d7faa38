// window_state: what the window host remembers for the user between runs (full screen or a
// window, and the window's size), in a small file of name=value lines that runbvane reads too.
#include "window_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "environment.h"

namespace {

// Smaller than the picture's own 320 x 200 no window is kept; larger than any screen neither.
constexpr int SIZE_LEAST = 320;
constexpr int SIZE_MOST = 16384;
// The file holds three short lines; one far larger is none of ours.
constexpr off_t FILE_BYTES_MOST = 64 * 1024;
// The new file's names tried beside the old one, for one left by a run that was stopped.
constexpr int TEMPORARY_NAMES = 100;

bool number_read(const std::string &text, int low, int high, int *out)
{
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int n = std::atoi(text.c_str());
    if (n < low || n > high)
        return false;
    *out = n;
    return true;
}

// The whole of a small regular file; false for anything else. The name is looked at before it
// is opened, and what was opened again after, without waiting: a FIFO or a device put at the
// name would otherwise hold the window up until something wrote to it, or forever.
bool text_read(const std::string &path, std::string *text)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= FILE_BYTES_MOST;
    char buffer[4096];
    while (ok) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        text->append(buffer, static_cast<size_t>(n));
        ok = text->size() <= FILE_BYTES_MOST;
    }
    close(fd);
    return ok;
}

bool descriptor_write(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}   // namespace

std::string window_state_path()
{
    const std::string config = environment_text_read("XDG_CONFIG_HOME");
    // The XDG rule: a relative value is to be ignored.
    if (config[0] == '/')
        return config + "/brivane/window.conf";
    const std::string home = environment_text_read("HOME");
    if (home[0] == '/')
        return home + "/.config/brivane/window.conf";
    return "";
}

bool window_state_read(const std::string &path, window_state *state)
{
    std::string text;
    if (!text_read(path, &text))
        return false;
    window_state read = *state;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        const std::string name = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        int n = 0;
        if (name == "fullscreen" && number_read(value, 0, 1, &n))
            read.full_screen = n == 1;
        else if (name == "width" && number_read(value, SIZE_LEAST, SIZE_MOST, &n))
            read.width = n;
        else if (name == "height" && number_read(value, SIZE_LEAST * 5 / 8, SIZE_MOST, &n))
            read.height = n;
    }
    if (read.width == 0 || read.height == 0)
        read.width = read.height = 0;
    *state = read;
    return true;
}

bool window_state_write(const std::string &path, const window_state &state, std::string *why)
{
    struct stat old {};
    const bool replacing = lstat(path.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) {
        *why = "something other than a file is there";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::string text = "# brivane's window as it was last left; written when the window closes.\n"
                       "fullscreen=" +
                       std::string(state.full_screen ? "1" : "0") + "\n";
    if (state.width > 0 && state.height > 0)
        text += "width=" + std::to_string(state.width) +
                "\nheight=" + std::to_string(state.height) + "\n";
    // A name of its own beside the file, made afresh: O_EXCL opens nothing that is there, a
    // link or a FIFO left at the name among it.
    std::string fresh;
    int fd = -1;
    for (int number = 0; number < TEMPORARY_NAMES && fd < 0; number++) {
        fresh = path + ".new" + std::to_string(number);
        fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    // The user's own mode stays; a new file takes the umask's.
    if (replacing && S_ISREG(old.st_mode))
        fchmod(fd, old.st_mode & 07777);
    bool written = descriptor_write(fd, text);
    if (!written)
        *why = std::strerror(errno);
    written = fsync(fd) == 0 && written;
    if (close(fd) != 0 && written) {
        *why = std::strerror(errno);
        written = false;
    }
    if (!written || std::rename(fresh.c_str(), path.c_str()) != 0) {
        if (written)
            *why = std::strerror(errno);
        unlink(fresh.c_str());
        return false;
    }
    return true;
}
