// window: the window host's side of a run, with SDL2: the picture in a window, the keyboard and
// the first stick or game pad as the machine's input, its sound, and the pace of 70 frames a
// second; what the window was left as is remembered for the next run.
#pragma once

#include <string>

#include "machine.h"

// The window's size in steps of 320 x 240: BRIVANE_SCALE's range, and the first run's size.
constexpr int WINDOW_SCALE_MOST = 16;
constexpr int WINDOW_SCALE_DEFAULT = 3;
// The sound as the window plays it, in per cent of the card's own level: the menu's blips
// peak about 21 dB below full scale on the card, 12 dB louder is a comfortable level.
constexpr int WINDOW_VOLUME_MOST = 800;
constexpr int WINDOW_VOLUME_DEFAULT = 400;

// What the window is opened with; the host reads it from the environment.
struct window_settings {
    int scale = 0;                        // BRIVANE_SCALE, 1 to WINDOW_SCALE_MOST; 0: as last left
    int full_screen = -1;                 // BRIVANE_FULLSCREEN, 1 or 0; -1: as last left
    bool square_pixels = false;           // BRIVANE_SQUARE_PIXELS: 320 x 200 steps, not 4:3
    int volume = WINDOW_VOLUME_DEFAULT;   // BRIVANE_VOLUME
    bool no_sound_quiet = false;   // BRIVANE_QUIET_NO_SOUND: a missing sound output goes unsaid
    // Plugging a stick in or out connects it to the game port or takes it away; else the port
    // keeps what the machine was switched on with.
    bool stick_connects = true;
    std::string state_path;   // where the window is remembered (window_state_path()); "": nowhere
};

struct window_host;

// Opens the window (scale times 320 x 240, or 320 x 200 with square pixels; full screen with
// full_screen 1; what is not given, as the window was last left, which window_close remembers
// in state_path, else WINDOW_SCALE_DEFAULT), the sound output and the first stick or game pad
// plugged in. nullptr with the reason in *error when there is no window to be had: no display
// is set, SDL would fall back on a driver that shows nothing (a driver named in
// SDL_VIDEODRIVER is taken as it is), or SDL refuses. A missing sound output (said in one line
// on standard error unless no_sound_quiet) or stick is no failure.
window_host *window_open(const window_settings &settings, std::string *error);

// Whether a stick was plugged in when the window opened.
bool window_stick_present(const window_host *window);

// Whether the sound output is open, so that the machine's sound has somewhere to go.
bool window_sound_present(const window_host *window);

// One retrace: passes the window's key and stick events to the machine, shows the frame's
// picture, queues its sound and waits until the frame's time on the wall clock has come.
// False when the user has closed the window.
bool window_frame(window_host *window, const machine_frame &frame);

// One frame's time of a window whose program has ended: shows the machine's picture as it
// stands (the screen the program left) and waits for the frame's time, passing nothing to the
// machine. False when the user has answered: a key other than a modifier alone, a stick's or
// pad's button, or closing the window.
bool window_hold_frame(window_host *window);

// Remembers full screen and the window's size for the next run, then closes everything
// window_open opened; window may be nullptr.
void window_close(window_host *window);
