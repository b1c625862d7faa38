// tilegen: pictures for games that have none: the name, word-wrapped and centred in the theme's
// default tile colours, drawn into a scratch corner of page 1 and read back plane by plane.
#define BRIVANE_SOURCE_PATH "SRC/MAIN"
#include "render/tilegen.h"

#include <cstring>

#include "assertion.h"
#include "hardware/video.h"
#include "render/filechr.h"
#include "render/modex.h"
#include "pc.h"

namespace {

constexpr int PLANES = 4;
constexpr int16_t TEXT_SPACING = 1;
constexpr int16_t TEXT_BOX_WIDTH = TILE_GRAPHIC_WIDTH - 2;   // one free column at each side
constexpr int16_t TEXT_X_CENTRE = TILE_GRAPHIC_WIDTH / 2;
constexpr int16_t TEXT_Y_CENTRE = TILE_GRAPHIC_HEIGHT / 2;
constexpr int16_t TEXT_Y_FIRST_LEAST = 1;
// Page 1 is drawn into only once the menu runs, so its top-left corner is free scratch room.
constexpr int16_t SCRATCH_PAGE = 1;
constexpr region2d SCRATCH_AREA{0, 0, TILE_GRAPHIC_WIDTH, TILE_GRAPHIC_HEIGHT};
constexpr int SCRATCH_ROW_BYTES = TILE_GRAPHIC_WIDTH / PLANES;   // 19 bytes of each plane
static_assert(MODEX_PAGE_1_ORIGIN % PLANES == 0 && TILE_GRAPHIC_WIDTH % PLANES == 0);
// Names are lines of DATABASE.TXT, which reads at most 89 characters a line.
constexpr size_t NAME_COPY_BYTES = DATABASE_LINE_PIECE + 1;

}   // namespace

// Gives every game on the grid whose tile_graphic_missing is set a generated picture, row by
// row; games with a picture and vacant slots are left alone, so a second call does nothing.
// Draws into the scratch corner of page 1 (see brivane_item_render_missing_tile_graphic).
void brivane_database_render_missing_tile_graphics(brivane_menu *menu)
{
    BRIVANE_ASSERT(menu);
    BRIVANE_ASSERT(menu->db);
    for (int y = 0; y < menu->db->grid_h; y++) {
        for (int x = 0; x < menu->db->grid_w; x++) {
            brivane_item *item = menu->db->grid[x][y];
            if (item && item->tile_graphic_missing)
                brivane_item_render_missing_tile_graphic(menu, item);
        }
    }
}

// Draws item's name, word-wrapped into a box of 74 pixels and centred on the tile, in the
// default tile colours and menu->font, and reads the picture back into item->tile_graphic;
// clears tile_graphic_missing. Cannot fail. Overwrites pixels 0..75 x 0..35 of page 1, which
// must not be on screen, and leaves the VGA in plain reads of plane 3. The name (at most 89
// characters, the longest line the database reads) is not changed.
void brivane_item_render_missing_tile_graphic(brivane_menu *menu, brivane_item *item)
{
    BRIVANE_ASSERT(menu);
    BRIVANE_ASSERT(menu->db);
    BRIVANE_ASSERT(item);
    BRIVANE_ASSERT(item->name);
    BRIVANE_ASSERT(item->name[0]);
    const size_t name_length = std::strlen(item->name);
    BRIVANE_ASSERT(name_length < NAME_COPY_BYTES);
    char lines[NAME_COPY_BYTES];
    std::memcpy(lines, item->name, name_length + 1);

    int16_t width = 0;
    int16_t height = 0;
    int16_t width_violation = 0;
    chr_font_string_bounding_box_wordwrap(menu->font, lines, 1, TEXT_SPACING, 0, TEXT_BOX_WIDTH,
                                          &width, &height, &width_violation);
    for (size_t i = 0; i < name_length; i++) {
        if (lines[i] == '\n')
            lines[i] = '\0';
    }

    const uint8_t text = menu->colour_scrolling_screen_tile_slot_default_text;
    const uint8_t background = menu->colour_scrolling_screen_tile_slot_default_bg;
    chr_font_palette palette{};
    chr_font_palette_derive_from_332(&palette, text, colour332_darker_than(text, background));
    brivane_modex_draw_filled_rectangle_flat(SCRATCH_PAGE, background, &SCRATCH_AREA);

    const int16_t line_height = chr_font_line_height(menu->font);
    int y = TEXT_Y_CENTRE - height / 2;
    if (y < TEXT_Y_FIRST_LEAST)
        y = TEXT_Y_FIRST_LEAST;
    for (size_t start = 0; start <= name_length && y < TILE_GRAPHIC_HEIGHT; y += line_height) {
        brivane_modex_draw_chr_font_string_centred(
            menu->font, &palette, lines + start, SCRATCH_PAGE, TEXT_X_CENTRE,
            static_cast<int16_t>(y), TEXT_SPACING, &SCRATCH_AREA);
        start += std::strlen(lines + start) + 1;
    }

    const uint16_t scratch =
        static_cast<uint16_t>(brivane_modex_page_origin(SCRATCH_PAGE) / PLANES);
    video_set_read_mode_compare(0);
    for (int p = 0; p < PLANES; p++) {
        video_set_read_map_select(static_cast<uint8_t>(p));
        for (int v = 0; v < TILE_GRAPHIC_HEIGHT; v++) {
            for (int k = 0; k < SCRATCH_ROW_BYTES; k++) {
                item->tile_graphic[(PLANES * k + p) * TILE_GRAPHIC_HEIGHT + v] =
                    pc_video_load(static_cast<uint16_t>(scratch + MODEX_ROW_BYTES * v + k));
            }
        }
    }
    item->tile_graphic_missing = 0;
}
