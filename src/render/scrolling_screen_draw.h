// scrolling_screen_draw: the grid of picture tiles in grid pixels: its geometry, the drawing of any
// rectangle of it (checkerboard, gaps, borders, tiles at their reveal level) and the cursor.
#pragma once

#include <cstdint>

#include "core/menu.h"

constexpr int16_t TILE_WIDTH = 76;
constexpr int16_t TILE_HEIGHT = 36;
constexpr int16_t TILE_PITCH_X = 79;
constexpr int16_t TILE_PITCH_Y = 39;
constexpr int16_t CURSOR_BOX_WIDTH = 82;
constexpr int16_t CURSOR_BOX_HEIGHT = 42;
constexpr int16_t REVEAL_LEVEL_FULL = 32;

region2d brivane_scrolling_screen_get_absolute_region_for_tile_slot(const brivane_menu *menu,
                                                                    int16_t slot_x, int16_t slot_y);
region2d
brivane_scrolling_screen_get_absolute_cursor_position_for_tile_slot(const brivane_menu *menu,
                                                                    int16_t slot_x, int16_t slot_y);
void brivane_modex_draw_scrolling_screen(const brivane_menu *menu, const region2d *region);
void brivane_modex_draw_scrolling_screen_grid_zone(const brivane_menu *menu,
                                                   const region2d *region);
void brivane_modex_draw_scrolling_screen_cursor(const brivane_menu *menu, const region2d *region);
int16_t brivane_scrolling_screen_cursor_phase(const brivane_menu *menu);
