// menu_harness: a menu record filled as start-up fills it, for the tests of the screen modules:
// the theme at its default colours, options on, darkening tables, font palettes, a font of
// known glyph sizes and a small database on the grid; and ways to read what video memory holds.
#pragma once

#include <cstdint>
#include <cstdio>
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
#include "app/menu.h"
#include "render/modex.h"
#include "pc.h"
#include "hardware/video.h"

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

// The 3-3-2 byte of a "#RRGGBB" colour.
inline uint8_t harness_colour332(const char *hex)
{
    unsigned r = 0, g = 0, b = 0;
    std::sscanf(hex, "#%2x%2x%2x", &r, &g, &b);
    return colour332_from_rgb(static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                              static_cast<uint8_t>(b));
}

// The theme's built-in colours.
namespace harness_theme {
constexpr const char *ACTIONS_PANE_ITEM_TEXT = "#FFFFFF";
constexpr const char *STATUS_BAR_WELCOME_TEXT = "#AAFFFF";
constexpr const char *STATUS_BAR_GAME_NAME_TEXT = "#FFFFFF";
constexpr const char *STATUS_BAR_INFORMATION_TEXT = "#AAFFFF";
constexpr const char *STATUS_BAR_ERROR_TEXT = "#FFCC99";
}   // namespace harness_theme

inline void harness_text_palette(chr_font_palette *palette, const char *text, uint8_t background)
{
    const uint8_t c = harness_colour332(text);
    chr_font_palette_derive_from_332(palette, c, colour332_darker_than(c, background));
}

// A zeroed record with what start-up sets before the main loop: drawing state, options and
// theme switches on, default colours, palettes and darkening tables, every slot fully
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
    menu->fading_enabled = 1;
    menu->opening_animation_enabled = 1;
    menu->adlib_enabled = 1;
    menu->gamepad_enabled = 1;
    menu->scrolling_screen_cursor_rounded = 1;
    menu->scrolling_screen_tiles_rounded = 1;
    menu->scrolling_screen_tiles_bordered = 1;

    menu->colour_scrolling_screen_a = harness_colour332("#1133AA");
    menu->colour_scrolling_screen_b = harness_colour332("#2255BB");
    menu->colour_scrolling_screen_tile_border_tl = harness_colour332("#1166CC");
    menu->colour_scrolling_screen_tile_border_br = harness_colour332("#1199FF");
    menu->colour_scrolling_screen_tile_slot_vacant = harness_colour332("#202030");
    menu->colour_scrolling_screen_tile_slot_default_bg = harness_colour332("#113088");
    menu->colour_scrolling_screen_tile_slot_default_text = harness_colour332("#CCFFFF");
    menu->colour_status_bar_edge = harness_colour332("#44AAEE");
    menu->colour_status_bar_a = harness_colour332("#2299DD");
    menu->colour_status_bar_b = harness_colour332("#1166DD");
    menu->colour_actions_pane_edge = harness_colour332("#AAAAFF");
    menu->colour_actions_pane_a = harness_colour332("#4477AA");
    menu->colour_actions_pane_b = harness_colour332("#6699CC");
    menu->colour_scrolling_screen_cursor_exterior_light = harness_colour332("#FFFFFF");
    menu->colour_scrolling_screen_cursor_interior_light = harness_colour332("#CCCCCC");
    menu->colour_scrolling_screen_cursor_exterior_dark = harness_colour332("#AAAAAA");
    menu->colour_scrolling_screen_cursor_interior_dark = harness_colour332("#999999");
    menu->colour_actions_pane_cursor_exterior_light = harness_colour332("#FFFFFF");
    menu->colour_actions_pane_cursor_interior_light = harness_colour332("#AAAAFF");
    menu->colour_actions_pane_cursor_exterior_dark = harness_colour332("#AAAAFF");
    menu->colour_actions_pane_cursor_interior_dark = harness_colour332("#7777FF");

    harness_text_palette(&menu->font_palette_actions_pane_item_text,
                         harness_theme::ACTIONS_PANE_ITEM_TEXT, menu->colour_actions_pane_a);
    harness_text_palette(&menu->font_palette_status_bar_welcome_text,
                         harness_theme::STATUS_BAR_WELCOME_TEXT, menu->colour_status_bar_a);
    harness_text_palette(&menu->font_palette_status_bar_game_name_text,
                         harness_theme::STATUS_BAR_GAME_NAME_TEXT, menu->colour_status_bar_a);
    harness_text_palette(&menu->font_palette_status_bar_information_text,
                         harness_theme::STATUS_BAR_INFORMATION_TEXT, menu->colour_status_bar_a);
    harness_text_palette(&menu->font_palette_status_bar_error_text,
                         harness_theme::STATUS_BAR_ERROR_TEXT, menu->colour_status_bar_a);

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
