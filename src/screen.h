// screen: showing the page just drawn, and the banner the program prints on the text screen.
#pragma once

#include "menu.h"

constexpr int32_t SCREEN_PAGE_0_BASE = 15188;            // pixel index of page 0's origin
constexpr int32_t SCREEN_PAGE_1_BASE = 15188 + 70400;

void brivane_modex_show_vram_target_page(const brivane_menu *menu);

// Prints the start-up banner: a few lines naming the program, ending with a blank line.
void brivane_banner_print();
