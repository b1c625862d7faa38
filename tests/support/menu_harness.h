// menu_harness: a menu record filled as start-up fills it, for the tests of the screen modules:
// the settings loaded as the program loads them, darkening tables, a font of
// known glyph sizes and a small database on the grid; and ways to read what video memory holds.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hardware/col332.h"
#include "database/database.h"
#include "render/filechr.h"
#include "llist.h"
#include "machine.h"
#include "memory.h"
#include "core/menu.h"
#include "app/settings.h"
#include "render/modex.h"
#include "pc.h"
#include "hardware/video.h"
#include "support.h"

// A CHR font whose glyphs are all solid blocks of one size and one pixel value (6 draws the
// text colour of a derived palette), so that where text lands is plain arithmetic.
struct harness_font_shape {
    uint8_t line_height = 10;
    uint8_t space_advance = 4;
    uint8_t width = 5;
    uint8_t top = 1;
    uint8_t height = 8;
    uint8_t value = 6;
};

inline std::string harness_font_file(const harness_font_shape &s = {})
{
    std::string bytes;
    bytes.push_back(static_cast<char>(s.line_height));
    bytes.push_back(static_cast<char>(s.space_advance));
    for (int i = 0; i < CHR_FONT_GLYPHS; i++) {
        bytes.push_back(static_cast<char>(s.width));
        bytes.push_back(static_cast<char>(s.top));
        bytes.push_back(static_cast<char>(s.height));
    }
    bytes.append(static_cast<size_t>(CHR_FONT_GLYPHS) * s.width * s.height,
                 static_cast<char>(s.value));
    return bytes;
}

// A zeroed record with what start-up sets before the main loop: drawing state, the settings
// as the program loads them where there is no BRIVANE.INI (every option and theme switch on,
// the default colours and font palettes), the palettes and darkening tables, every slot fully
// revealed, an empty database, and font (owned by the record from now on).
inline brivane_menu *harness_menu_new(chr_font *font)
{
    brivane_menu *menu = static_cast<brivane_menu *>(memory_allocate(sizeof(brivane_menu)));
    std::memset(menu, 0, sizeof(brivane_menu));
    menu->status_bar_redraw_all = 1;
    menu->status_bar_height = -90;
    menu->status_bar_height_step = 2;
    menu->screen_state = SCREEN_STATE_RUNNING;
    menu->exit_kind = EXIT_KIND_QUIT;
    {
        // The settings are read where no BRIVANE.INI can be, so every default applies.
        scratch_directory dir;
        char here[4096];
        if (!::getcwd(here, sizeof here) || ::chdir(dir.path().c_str()) != 0 ||
            !brivane_configuration_load_apply(menu) || ::chdir(here) != 0)
            std::abort();
    }

    palette_generate_332_palette(menu->palette_332);
    colour332_multiplied_palette_set_generate(menu->colour332_multiplied_palettes);
    menu->font = font;
    menu->db = brivane_database_allocate();
    std::memset(menu->scrolling_screen.reveal_levels, 32,
                sizeof menu->scrolling_screen.reveal_levels);
    return menu;
}

inline void harness_menu_free(brivane_menu *menu)
{
    if (menu->configuration)
        configuration_free(menu->configuration);
    if (menu->db)
        brivane_database_free(menu->db);
    if (menu->font)
        chr_font_free(menu->font);
    memory_release(menu);
}

// A game in slot (x, y) named name with one action per entry of actions (each with one
// line), and a picture painted by picture(u, v), or a picture still missing when none.
inline brivane_item *harness_item_add(brivane_menu *menu, int x, int y, const char *name,
                                      const std::vector<std::string> &actions,
                                      const std::function<uint8_t(int, int)> &picture = {})
{
    brivane_item *item = brivane_item_allocate();
    item->name = memory_string_copy(name);
    item->slot_x = static_cast<int16_t>(x);
    item->slot_y = static_cast<int16_t>(y);
    for (const std::string &a : actions) {
        brivane_action *action = brivane_action_allocate();
        action->name = memory_string_copy(a.c_str());
        llist_append_item_end(&action->body_lines, memory_string_copy("echo"));
        llist_append_item_end(&item->actions, action);
    }
    if (picture) {
        for (int u = 0; u < TILE_GRAPHIC_WIDTH; u++)
            for (int v = 0; v < TILE_GRAPHIC_HEIGHT; v++)
                item->tile_graphic[u * TILE_GRAPHIC_HEIGHT + v] = picture(u, v);
        item->tile_graphic_missing = 0;
    }
    menu->db->grid[x][y] = item;
    return item;
}

// The grid of w columns and h rows laid out as the grid view's set-up does: centred, at
// least 10 pixels from the top-left, the frame one pixel larger when the tiles are bordered;
// the cursor on slot (0, 0) and the view at (0, 0).
inline void harness_grid_layout(brivane_menu *menu, int w, int h)
{
    menu->db->grid_w = static_cast<int16_t>(w);
    menu->db->grid_h = static_cast<int16_t>(h);
    region2d &area = menu->scrolling_screen.grid_area;
    area.w = static_cast<int16_t>(w * 79 - 3);
    area.h = static_cast<int16_t>(h * 39 - 3);
    const int x = (320 - area.w) / 2;
    const int y = (185 - area.h) / 2;
    area.x = static_cast<int16_t>(x < 10 ? 10 : x);
    area.y = static_cast<int16_t>(y < 10 ? 10 : y);
    region2d &frame = menu->scrolling_screen.grid_frame;
    frame = area;
    if (menu->scrolling_screen_tiles_bordered) {
        frame.x--;
        frame.y--;
        frame.w = static_cast<int16_t>(frame.w + 2);
        frame.h = static_cast<int16_t>(frame.h + 2);
    }
    menu->scrolling_screen.cursor_x = static_cast<int16_t>(area.x - 3);
    menu->scrolling_screen.cursor_y = static_cast<int16_t>(area.y - 3);
    menu->scrolling_screen.scroll_x = 0;
    menu->scrolling_screen.scroll_y = 0;
}

// The colour index of pixel (x, y) of drawing target page, read from its plane.
inline uint8_t harness_pixel(int16_t page, int x, int y)
{
    const int32_t p = brivane_modex_page_origin(page) + 320 * y + x;
    return vga_plane_byte(static_cast<int>(p & 3), static_cast<uint16_t>((p >> 2) & 0xFFFF));
}

// Every byte of the four planes set to value, through the map mask.
inline void harness_video_fill(uint8_t value)
{
    pc_port_write(0x3C4, 0x02);
    pc_port_write(0x3C5, 0x0F);
    for (uint32_t offset = 0; offset < 0x10000; offset++)
        pc_video_store(static_cast<uint16_t>(offset), value);
}

// The bytes draw stores into video memory, counted by the machine frame by frame.
inline uint32_t harness_stores_of(const std::function<void()> &draw)
{
    uint32_t stores = 0;
    bool counting = false;
    machine_set_frame_handler([&](const machine_frame &f) {
        if (counting)
            stores += f.vram_stores;
    });
    video_wait_vertical_retrace();
    counting = true;
    draw();
    video_wait_vertical_retrace();
    machine_set_frame_handler(nullptr);
    return stores;
}
