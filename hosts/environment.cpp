// environment: the hosts' one reader of the process's environment: the BRIVANE_ settings, each
// held to one rule, and the one check of whether a window would be seen on the display.
#include "environment.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// SDL's video drivers that show nothing on a screen: SDL falls back on them where it finds no
// display, and a window on one would make a run that nobody sees look like a hang.
constexpr const char *VIDEO_DRIVERS_UNSEEN[] = {"dummy", "offscreen", "evdev"};

bool driver_unseen(const char *driver)
{
    for (const char *unseen : VIDEO_DRIVERS_UNSEEN)
        if (std::strcmp(driver, unseen) == 0)
            return true;
    return false;
}

std::string refusal(const char *name, const std::string &rule, const std::string &value)
{
    return std::string(name) + " must be " + rule + ", not '" + value + "'";
}

}   // namespace

std::string environment_text_read(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

bool environment_is_set(const char *name) { return !environment_text_read(name).empty(); }

bool environment_flag_read(const char *name, bool *out, std::string *error)
{
    const std::string value = environment_text_read(name);
    if (value.empty())
        return true;
    if (value != "0" && value != "1") {
        *error = refusal(name, "0 or 1", value);
        return false;
    }
    *out = value == "1";
    return true;
}

bool environment_integer_read(const char *name, int low, int high, int *out, std::string *error)
{
    const std::string value = environment_text_read(name);
    if (value.empty())
        return true;
    const size_t digits = value[0] == '-' ? 1 : 0;
    bool number =
        value.size() > digits && value.find_first_not_of("0123456789", digits) == std::string::npos;
    long n = 0;
    if (number) {
        errno = 0;
        n = std::strtol(value.c_str(), nullptr, 10);
        number = errno == 0 && n >= low && n <= high;
    }
    if (!number) {
        *error = refusal(
            name, "a whole number from " + std::to_string(low) + " to " + std::to_string(high),
            value);
        return false;
    }
    *out = static_cast<int>(n);
    return true;
}

bool environment_word_read(const char *name, std::initializer_list<const char *> words, int *out,
                           std::string *error)
{
    const std::string value = environment_text_read(name);
    if (value.empty())
        return true;
    int i = 0;
    std::string rule;
    for (const char *word : words) {
        if (value == word) {
            *out = i;
            return true;
        }
        rule += i == 0 ? "" : i + 1 == static_cast<int>(words.size()) ? " or " : ", ";
        rule += word;
        i++;
    }
    *error = refusal(name, rule, value);
    return false;
}

std::string environment_display_problem(const char *chosen)
{
    const std::string named = environment_text_read("SDL_VIDEODRIVER");
    if (!named.empty())
        return driver_unseen(named.c_str())
                   ? "SDL_VIDEODRIVER names '" + named + "', a video driver that shows nothing"
                   : "";
    if (!environment_is_set("DISPLAY") && !environment_is_set("WAYLAND_DISPLAY"))
        return "no display is set (DISPLAY and WAYLAND_DISPLAY are empty)";
    if (chosen && driver_unseen(chosen))
        return "the display cannot be reached";
    return "";
}
