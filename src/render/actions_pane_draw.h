// actions_pane_draw: the actions pane beside the grid as it is drawn: its entries laid out, any
// rectangle of it, and its cursor.
#pragma once

#include "core/menu.h"

constexpr int16_t ACTIONS_PANE_WIDTH = 148;

void brivane_actions_pane_populate_items(brivane_menu *menu);
void brivane_modex_draw_actions_pane(const brivane_menu *menu, const region2d *region);
void brivane_modex_draw_actions_pane_cursor(const brivane_menu *menu, const region2d *region);
int16_t brivane_actions_pane_cursor_phase(const brivane_menu *menu);
