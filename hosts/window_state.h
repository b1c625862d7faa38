// window_state: what the window host remembers for the user between runs (full screen or a
// window, and the window's size), in a small file of name=value lines that runbvane reads too.
#pragma once

#include <string>

struct window_state {
    bool full_screen = false;
    int width = 0;   // the window's size when it was last a window; 0: none remembered
    int height = 0;
};

// $XDG_CONFIG_HOME/brivane/window.conf, else $HOME/.config/brivane/window.conf; empty when
// neither variable names a directory (nothing is remembered then).
std::string window_state_path();

// Reads the file at path into *state; lines it does not know, and values out of range, are
// passed over. False, with *state as it was, when the file cannot be read or is no regular
// file (a FIFO or a device there is not opened for waiting), or is larger than 64 KiB.
bool window_state_read(const std::string &path, window_state *state);

// Writes state to path whole, making the directory when missing: a new file beside it, of a
// name of its own and with the old file's mode, put in its place once written and synced. A
// link at path is replaced, not followed. False with the reason in *why when it cannot, or
// when something other than a file or a link stands at path; the old file then stays as it
// was and no new one is left.
bool window_state_write(const std::string &path, const window_state &state, std::string *why);
