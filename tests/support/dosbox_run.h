// dosbox_run: DOSBox 0.74 on a scratch directory's c/ mounted as C:, headless or on an Xvfb of
// its own with keys from xdotool, optionally with C: on a drive that has no room left. What a
// run did is read from the files it leaves.
#pragma once

#include <string>

#include "support.h"

// Generous for a loaded machine; bounds one whole DOSBox run.
constexpr int DOSBOX_SECONDS = 90;

struct dosbox_options {
    std::string autoexec{};       // lines run after C: is mounted and made current
    std::string cycles = "max";   // the [cpu] cycles setting
    std::string sections{};       // further configuration sections, as text
    // Empty: no display. Else words run in order: an xdotool key name, "menu" (wait until the
    // window shows the menu), "file:NAME" (until C:\NAME exists), "pause" (two seconds), "shot"
    // (an xwd of the window into window.xwd in the scratch directory).
    std::string keys{};
    bool full_drive = false;   // C: has no room left; its files are back in c/ after the run
};

// Writes dosbox.conf into scratch and runs DOSBox on it, on DOSBox's 386 (which refuses the
// 486's instructions), the whole run under a time limit; DOSBox's own output goes to
// dosbox.out. The result's err holds the session's complaints (a menu or file that never came),
// so it is empty when every key word was carried out.
command_result dosbox_run(const scratch_directory &scratch, const dosbox_options &options);

// Whether DOSBox is installed; the same with Xvfb and xdotool for runs with keys; and whether
// this machine can give a run a drive of its own that is full (a tmpfs in a user and mount
// namespace).
bool dosbox_installed();
bool dosbox_keys_possible();
bool dosbox_full_drive_possible();
