// window_input: the window's keyboard as set-1 scan codes for the machine, and the first stick
// or game pad plugged in on its game port.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "keyboard.h"

struct window_input {
    SDL_Joystick *stick = nullptr;
    SDL_GameController *pad = nullptr;   // the stick, when SDL knows it as a game pad
    SDL_JoystickID stick_id = -1;
    int pad_axes[4] = {};    // the pad's two sticks, before the d-pad is laid over them
    bool pad_dpad[4] = {};   // up, down, left, right
    bool stick_at_start = false;
    bool stick_connects = false;   // plugging a stick in or out connects it to the port
    bool held[KEYBOARD_TABLE_LENGTH] = {};
    // The program looks at its key table once a frame: a key that goes down and up within one
    // frame would never be seen down, so its break waits for the next frame.
    bool made_this_frame[KEYBOARD_TABLE_LENGTH] = {};
    bool break_deferred[KEYBOARD_TABLE_LENGTH] = {};
    bool return_swallowed = false;   // the Return of an Alt+Return, kept from the machine
    bool to_machine = true;          // this frame's input reaches the machine
    // On X, SDL's whole pump runs only when the display's connection has something, and for a
    // while after; else only an open stick is brought up to date (window_input_frame).
    void *x_display = nullptr;    // SDL's Display; null when SDL's video is not X11
    bool sticks_updated = true;   // SDL's pump brings the sticks up to date (its default)
    bool x_used = false;          // the window spoke with the X server since the last pump
    int frames_unpumped = 0;      // frames since the last whole pump
    int busy_frames = 0;          // frames left in which the whole pump runs regardless
};

// What a frame's events ask of the window, beside the machine's input.
struct window_input_news {
    bool closed = false;               // the user closed the window
    bool full_screen_toggle = false;   // Alt+Enter
    bool redraw = false;               // the window lost its contents or changed its size
    bool pressed = false;   // a key other than a modifier, or a stick's or pad's button, went down
};

// Starts the input of window, whose SDL video and joystick parts are up. With stick_connects,
// plugging a stick in or out connects it to the game port or takes it away; else the port
// keeps what the machine was switched on with. SDL reports each stick already plugged in as an
// arrival, which the first window_input_frame takes. Cannot fail.
void window_input_open(window_input *input, SDL_Window *window, bool stick_connects);

// Notes that the window spoke with the X server (drew, or changed its mode) since the last
// window_input_frame: a reply awaited may have brought events in with it, which the next frame
// takes. Cannot fail.
void window_input_x_used(window_input *input);

// Takes SDL's events of one frame: the breaks held back from the frame before go out first.
// With to_machine, keys reach the machine's keyboard controller and sticks its game port;
// without, as when the program has ended, keys and buttons are only reported in *news.
// Cannot fail.
void window_input_frame(window_input *input, bool to_machine, window_input_news *news);

// Closes the stick or pad. Cannot fail.
void window_input_close(window_input *input);
