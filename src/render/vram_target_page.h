// vram_target_page: one frame of the menu drawn into the hidden page (only what changed on that
// page since it was last drawn, then both cursors), and the page shown once it is drawn.
#pragma once

#include "core/menu.h"

void brivane_modex_draw_vram_target_page(brivane_menu *menu);

void brivane_modex_show_vram_target_page(const brivane_menu *menu);

// Gives the other page the picture and the record of page vram_target_page, by a copy through
// the VGA's latches; write mode 0 and all planes are selected after it. Cannot fail.
void brivane_modex_copy_vram_target_page_to_other(brivane_menu *menu);
