// status_bar: the status bar in the split-screen area with its message, calibration panel and
// height, animated by moving the split line.
#pragma once

#include "app/menu.h"

void brivane_modex_draw_status_bar_set_split_screen_registers(brivane_menu *menu);
