// calibration: the joystick calibration screen, step by step, into the settings.
#pragma once

#include "app/input.h"
#include "core/menu.h"

void brivane_calibration_bar_state_init(brivane_menu *menu);
void brivane_calibration_bar_update(brivane_menu *menu, brivane_interface_triggers triggers);
