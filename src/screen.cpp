// screen: showing the page just drawn, and the banner the program prints on the text screen.
#include "screen.h"

#include <cstdio>

#include "pc.h"
#include "video.h"

// Shows page vram_target_page at the scroll position, panned for the actions pane, or page 0
// unscrolled for a null menu. The panning and the start address are set with interrupts off,
// so that no interrupt falls between the two.
void brivane_modex_show_vram_target_page(const brivane_menu *menu)
{
    int16_t page = 0;
    int32_t x = 0;
    int32_t y = 0;
    if (menu) {
        page = menu->vram_target_page;
        x = menu->scrolling_screen.scroll_x;
        y = menu->scrolling_screen.scroll_y;
        if (menu->actions_pane.side == 1)
            x -= menu->actions_pane.slide;
        else if (menu->actions_pane.side == -1)
            x += menu->actions_pane.slide;
    }
    pc_interrupts_disable();
    video_set_horizontal_pixel_panning(static_cast<int16_t>((x & 3) * 2));
    int32_t base = page == 0 ? SCREEN_PAGE_0_BASE : SCREEN_PAGE_1_BASE;
    video_set_start_address(static_cast<uint16_t>(((base + y * 320 + x) / 4) & 0xFFFF));
    pc_interrupts_enable();
}

void brivane_banner_print()
{
    std::printf("brivane 0.1: a menu for collections of DOS games\r\n"
                "Pick a game with the keys or the joystick; Esc leaves.\r\n"
                "\r\n");
}
