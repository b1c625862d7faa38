// status_bar: the status bar's one-line message with the font palette of its kind.
#pragma once

#include "core/menu.h"

void brivane_status_bar_update(brivane_status_bar *status, const char *s,
                               const chr_font_palette *palette);
void brivane_status_bar_update_show_selected_item_game_name(brivane_menu *menu);
