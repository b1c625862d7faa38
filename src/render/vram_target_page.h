// vram_target_page: one frame of the menu drawn into the hidden page (only what changed on that
// page since it was last drawn, then both cursors), and the page shown once it is drawn.
#pragma once

#include "core/menu.h"

void brivane_modex_draw_vram_target_page(brivane_menu *menu);

void brivane_modex_show_vram_target_page(const brivane_menu *menu);
