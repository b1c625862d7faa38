// tilegen: pictures for games that have none: the name, word-wrapped and centred in the theme's
// default tile colours, drawn into a scratch corner of page 1 and read back plane by plane.
#pragma once

#include "core/menu.h"

void brivane_database_render_missing_tile_graphics(brivane_menu *menu);
void brivane_item_render_missing_tile_graphic(brivane_menu *menu, brivane_item *item);
