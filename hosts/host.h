// host: one run of the program on the virtual PC, set up from the environment: which host,
// the input script, the capture directory, the DOS path, the AdLib card and the stick.
#pragma once

#include <string>

#include "script.h"
#include "window.h"

enum host_kind {
    HOST_HEADLESS,
    HOST_WINDOW,
};

struct host_settings {
    host_kind kind = HOST_HEADLESS;
    std::string input;     // BRIVANE_INPUT: the script's path, empty for none
    std::string capture;   // BRIVANE_CAPTURE: the directory, empty for none
    std::string dos_path = "C:\\BRIVANE.EXE";
    bool adlib = true;
    bool joystick = false;
    bool joystick_given = false;   // BRIVANE_JOYSTICK was set; else the window host looks
    window_settings window;        // for the window host
};

// The headless host switches the machine off this many frames after the script's last event.
constexpr uint32_t HOST_FRAMES_AFTER_SCRIPT = 700;

// Reads the BRIVANE_ variables, the window's among them, and where the window is remembered;
// without BRIVANE_HOST the host is the window one when this build has it and a window would be
// seen (environment_display_problem). False with the reason in *error for the first value it
// cannot use, *settings then partly filled: the host does not start on a bad setting.
bool host_settings_from_environment(host_settings *settings, std::string *error);

// The program's entry, as a host calls it once: the DOS command line, argument 0 the path.
using host_program = int (*)(int argc, char **argv);

// Runs program on a machine switched on with the settings, with the DOS command line made of
// the DOS path and arguments; returns the exit code the process should end with: the
// program's, 1 when the machine was switched off under it, 2 when the script or the capture
// directory cannot be used or a window was asked for and cannot be opened (the reason, naming
// the display, is then on standard error, and the program has not run). After the program's
// own messages the host adds on standard error what a person needs to fix a missing or
// unreadable file or a refused DOS path. In a window, a program that ended with an exit code
// other than 0 before it set the menu's video mode leaves the window open on its text screen,
// the host's lines written under it, until the user or the script answers.
int host_run(const host_settings &settings, int argc, char **argv, host_program program);
