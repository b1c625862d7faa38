// window: the window host's side of a run, with SDL2: the picture in a window at 4:3, the
// keyboard as set-1 scan codes, the first stick or game pad on the game port, the sound, and
// the pace of 70 frames a second.
#pragma once

#include <string>

#include "machine.h"

struct window_host;

// Opens the window (BRIVANE_SCALE times 320 x 240, 320 x 200 when BRIVANE_SQUARE_PIXELS is 1,
// or full screen when BRIVANE_FULLSCREEN is 1; without those two, as the window was last left,
// which window_close remembers in window_state_path()), the sound output at BRIVANE_VOLUME and
// the first stick or game pad plugged in. With stick_connects, plugging a stick in or out
// connects it to the game port or takes it away; else the port keeps what the machine was
// switched on with. nullptr with the reason in *error when there is no window to be had (no
// display is set, or SDL would fall back on a driver that shows nothing); a missing sound
// output (said in one line on standard error) or stick is no failure.
window_host *window_open(bool stick_connects, std::string *error);

// Whether a stick was plugged in when the window opened.
bool window_stick_present(const window_host *window);

// Whether the sound output is open, so that the machine's sound has somewhere to go.
bool window_sound_present(const window_host *window);

// One retrace: passes the window's key and stick events to the machine, shows the frame's
// picture, queues its sound and waits until the frame's time on the wall clock has come.
// False when the user has closed the window.
bool window_frame(window_host *window, const machine_frame &frame);

// Remembers full screen and the window's size for the next run, then closes everything
// window_open opened; window may be nullptr.
void window_close(window_host *window);
