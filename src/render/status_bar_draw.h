// status_bar_draw: the status bar in the split-screen area with its message, calibration panel and
// height, animated by moving the split line.
#pragma once

#include "core/menu.h"

void brivane_modex_draw_status_bar_set_split_screen_registers(brivane_menu *menu);
