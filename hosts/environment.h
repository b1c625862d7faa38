// environment: the hosts' one reader of the process's environment: the BRIVANE_ settings, each
// held to one rule, and the one check of whether a window would be seen on the display.
#pragma once

#include <initializer_list>
#include <string>

// An unset variable and an empty one are the same: absent. A value that is set but is none the
// variable takes is refused: each reader below then returns false with "NAME must be ..., not
// 'VALUE'" in *error and leaves *out as it was, and the host stops before the program runs,
// as it does on a malformed input script.

// The value, "" when the variable is absent. Cannot fail.
std::string environment_text_read(const char *name);

// Whether the variable is set to something. Cannot fail.
bool environment_is_set(const char *name);

// 0 or 1 into *out.
bool environment_flag_read(const char *name, bool *out, std::string *error);

// A whole number from low to high, in decimal with an optional minus sign and nothing else
// around it, into *out.
bool environment_integer_read(const char *name, int low, int high, int *out, std::string *error);

// One of words, its position in the list into *out.
bool environment_word_read(const char *name, std::initializer_list<const char *> words, int *out,
                           std::string *error);

// Why a window opened now would not be seen, in a person's words; empty when it would. chosen
// is the video driver SDL took, or nullptr before SDL has started. SDL's stand-in drivers
// (dummy, offscreen, evdev), named in SDL_VIDEODRIVER or taken by SDL for want of a display,
// show nothing; without SDL_VIDEODRIVER a display must be named in DISPLAY or WAYLAND_DISPLAY.
// Cannot fail.
std::string environment_display_problem(const char *chosen);
