// pane: the actions pane beside the grid (its entries, any rectangle of it, its cursor) and the
// status bar in the split-screen area with its message, calibration panel and height.
#pragma once

#include "menu.h"

constexpr int16_t ACTIONS_PANE_WIDTH = 148;

void brivane_actions_pane_populate_items(brivane_menu *menu);
void brivane_modex_draw_actions_pane(const brivane_menu *menu, const region2d *region);
void brivane_modex_draw_actions_pane_cursor(const brivane_menu *menu, const region2d *region);
void brivane_modex_draw_status_bar_set_split_screen_registers(brivane_menu *menu);
