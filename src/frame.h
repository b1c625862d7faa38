// frame: one frame of the menu drawn into the hidden page: only what changed on that page since
// it was last drawn, then both cursors, and the record of what the page now shows.
#pragma once

#include "menu.h"

void brivane_modex_draw_vram_target_page(brivane_menu *menu);
