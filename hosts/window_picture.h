// window_picture: the machine's picture in an SDL window, at the monitor's 4:3 or with square
// pixels, through a renderer or scaled into the window's surface, only when it changed.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

struct window_picture {
    SDL_Window *window = nullptr;
    // With a renderer the picture is scaled by it; without one (SDL's own renderer would be a
    // software one) it is scaled here into the window's surface, changed rows only.
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *texture = nullptr;
    int texture_width = 0;
    int texture_height = 0;
    int picture_height = 0;   // of the shape shown: 4:3, or square pixels
    // The picture last shown; an unchanged one is not drawn again unless the window needs it.
    std::vector<uint8_t> shown;
    uint64_t shown_serial = 0;   // machine_frame_picture_serial of the picture shown
    bool redraw = true;
    // Scaling into the window's surface, kept from picture to picture: for each window column
    // the picture column it shows, a picture row in the window's pixel format, a window row.
    std::vector<uint32_t> columns;
    std::vector<uint32_t> mapped;
    std::vector<uint32_t> row;
};

// The picture's width in the window's own steps, and its height at 4:3 and with square pixels.
constexpr int WINDOW_PICTURE_WIDTH = 320;
constexpr int WINDOW_PICTURE_HEIGHT = 240;   // the 4:3 shape the monitor gives 200 lines
constexpr int WINDOW_PICTURE_HEIGHT_SQUARE = 200;

// Opens the window titled "brivane", width x height, or full screen on the desktop, with SDL's
// video part started. False with SDL's reason in *error, and nothing left open, when the
// window or what draws into it cannot be had.
bool window_picture_open(window_picture *picture, int width, int height, bool full_screen,
                         bool square_pixels, std::string *error);

// Shows the machine's picture of this moment when it differs from the one shown, or when the
// window needs drawing again (redraw). True when it drew into the window, or tried to. Cannot
// fail: a picture SDL refuses is tried again at the next call.
bool window_picture_show(window_picture *picture);

// Whether the window is full screen. Cannot fail.
bool window_picture_full_screen(const window_picture *picture);

// Switches between full screen and a window, and draws it all again. Cannot fail.
void window_picture_full_screen_toggle(window_picture *picture);

// Closes what window_picture_open opened; *picture may hold nothing.
void window_picture_close(window_picture *picture);
