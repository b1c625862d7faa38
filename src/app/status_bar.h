// status_bar: the status bar's one-line message with the font palette of its kind, and the easing
// step and the bounds the cursors and the bar's slide use.
#pragma once

#include <cstdint>

#include "hardware/col332.h"

// The menu record holds the status bar, so it cannot be included here.
struct brivane_menu;

constexpr int STATUS_BAR_TEXT_LENGTH = 128;   // the text and its terminator

struct brivane_status_bar {
    char text[STATUS_BAR_TEXT_LENGTH];   // always terminated within the 128
    chr_font_palette palette;
    int16_t text_changed;   // 1 when replaced; cleared by the drawing
};

void brivane_status_bar_update(brivane_status_bar *status, const char *s,
                               const chr_font_palette *palette);
void brivane_status_bar_update_show_selected_item_game_name(brivane_menu *menu);
int16_t value_approach(int16_t current, int16_t target, int16_t step);

// v within low and high, both included (low wins should they cross).
constexpr int32_t value_clamp(int32_t v, int32_t low, int32_t high)
{
    if (v <= low)
        return low;
    return v > high ? high : v;
}

constexpr int16_t value_least(int16_t a, int16_t b) { return a < b ? a : b; }
