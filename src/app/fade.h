// fade: the palette fades between the text screen and the menu, the switch of video modes
// between them, and the opening animation that reveals the tiles in a wave.
#pragma once

#include "core/menu.h"

void brivane_fade_update(brivane_menu *menu);
void brivane_opening_animation_update(brivane_menu *menu);
void brivane_video_enter_menu_mode();
void brivane_video_leave_menu_mode();
