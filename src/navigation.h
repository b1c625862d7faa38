// navigation: the cursor over the grid and the view that follows it, letters that jump to
// games, and the actions pane that slides in, scrolls and closes.
#pragma once

#include <cstdint>

#include "input.h"
#include "menu.h"

void brivane_scrolling_screen_init(brivane_menu *menu);
void brivane_scrolling_screen_update(brivane_menu *menu, brivane_interface_triggers triggers);
void brivane_scrolling_screen_follow_cursor(brivane_menu *menu);
void brivane_actions_pane_update(brivane_menu *menu, brivane_interface_triggers triggers);
int16_t brivane_scrolling_screen_attempt_activate_selected_item_first_action(brivane_menu *menu);
