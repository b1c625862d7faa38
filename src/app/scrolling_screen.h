// scrolling_screen: the cursor over the grid and the view that follows it, letters that jump
// to games, launching a game's first action and opening its actions pane.
#pragma once

#include <cstdint>

#include "app/input.h"
#include "core/menu.h"

void brivane_scrolling_screen_init(brivane_menu *menu);
void brivane_scrolling_screen_update(brivane_menu *menu, brivane_interface_triggers triggers);
void brivane_scrolling_screen_follow_cursor(brivane_menu *menu);
int16_t brivane_scrolling_screen_attempt_activate_selected_item_first_action(brivane_menu *menu);
