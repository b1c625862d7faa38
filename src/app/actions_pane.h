// actions_pane: the pane of a game's actions as it opens beside the grid, slides in, moves its
// cursor over the entries, scrolls its list, launches an action and slides out.
#pragma once

#include "app/input.h"
#include "core/menu.h"

void brivane_actions_pane_open(brivane_menu *menu);
void brivane_actions_pane_update(brivane_menu *menu, brivane_interface_triggers triggers);
