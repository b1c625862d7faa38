// screen_layout: where the menu's picture lies in video memory and how much of it the monitor
// shows: the status-bar area and the two pages, rows of 320 pixels, pixel p in plane p mod 4 at
// byte p div 4, and the 320 x 200 view onto a page.
#pragma once

#include <cstdint>

constexpr int16_t MODEX_PAGE_STATUS_BAR = -1;   // the drawing target of the status bar's area
constexpr int32_t MODEX_ROW_PIXELS = 320;
constexpr int32_t MODEX_ROW_BYTES = 80;   // of each plane
// Pixel indices of the drawing targets' origins (page 1 is any page other than -1 and 0).
constexpr int32_t MODEX_STATUS_BAR_ORIGIN = 0;
constexpr int32_t MODEX_PAGE_0_ORIGIN = 47 * 320 + 148;
constexpr int32_t MODEX_PAGE_1_ORIGIN = MODEX_PAGE_0_ORIGIN + 70400;

// The part of a page the monitor shows at once, from the display start.
constexpr int16_t SCREEN_VIEW_WIDTH = 320;
constexpr int16_t SCREEN_VIEW_HEIGHT = 200;
