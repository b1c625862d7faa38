// window_state: what the window host remembers for the user between runs (full screen or a
// window, and the window's size), in a small file of name=value lines that runbvane reads too.
#include "window_state.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "environment.h"

namespace {

// Smaller than the picture's own 320 x 200 no window is kept; larger than any screen neither.
constexpr int SIZE_LEAST = 320;
constexpr int SIZE_MOST = 16384;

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
    std::ifstream in(path);
    if (!in)
        return false;
    window_state read = *state;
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

bool window_state_write(const std::string &path, const window_state &state)
{
    std::error_code ec;
    const std::filesystem::path file(path);
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::string fresh = path + ".new";
    {
        std::ofstream out(fresh, std::ios::trunc);
        if (!out)
            return false;
        out << "# brivane's window as it was last left; written when the window closes.\n"
            << "fullscreen=" << (state.full_screen ? 1 : 0) << "\n";
        if (state.width > 0 && state.height > 0)
            out << "width=" << state.width << "\nheight=" << state.height << "\n";
        out.flush();
        if (!out) {
            std::remove(fresh.c_str());
            return false;
        }
    }
    if (std::rename(fresh.c_str(), path.c_str()) != 0) {
        std::remove(fresh.c_str());
        return false;
    }
    return true;
}
