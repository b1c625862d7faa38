// console: the program's standard output, shown on the virtual PC's text screen as DOS would
// show it, and passed on to the process's own standard output as well.
#include "console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "vga.h"

namespace {

FILE *saved_stdout = nullptr;   // the process's own stdout while the console is attached
std::string printed;            // the text of the current or last attachment
// The program prints a few lines; a runaway one keeps only its latest output.
constexpr size_t PRINTED_KEPT_BYTES = 64 * 1024;

// The bytes go to the terminal first, in full, so that a pipe reader sees all of them even
// when the text screen is not in text mode.
ssize_t console_stream_write(void *, const char *bytes, size_t length)
{
    size_t done = 0;
    while (done < length) {
        ssize_t n = write(STDOUT_FILENO, bytes + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    vga_text_write(bytes, length);
    printed.append(bytes, length);
    if (printed.size() > PRINTED_KEPT_BYTES)
        printed.erase(0, printed.size() - PRINTED_KEPT_BYTES);
    // A terminal that went away is no reason for the program to stop: what it printed is
    // on the emulated screen.
    return static_cast<ssize_t>(length);
}

}   // namespace

bool console_attach()
{
    if (saved_stdout)
        return true;
    cookie_io_functions_t functions = {};
    functions.write = console_stream_write;
    FILE *stream = fopencookie(nullptr, "w", functions);
    if (!stream)
        return false;
    // Unbuffered, so that a line is on the screen at the next retrace, as the teletype puts it.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    std::fflush(stdout);
    printed.clear();
    saved_stdout = stdout;
    stdout = stream;
    return true;
}

void console_detach()
{
    if (!saved_stdout)
        return;
    FILE *stream = stdout;
    stdout = saved_stdout;
    saved_stdout = nullptr;
    std::fclose(stream);
}

const std::string &console_printed() { return printed; }
