// Tests of the generated tile pictures: the name wrapped and centred in the default tile
// colours, read back from the scratch corner of page 1, for exactly the games without one.
#include "render/tilegen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "memory.h"
#include "render/filechr.h"
#include "render/modex.h"
#include "support.h"
#include "vga.h"
#include "hardware/video.h"

namespace {

uint8_t from_hex(uint32_t rgb)
{
    return colour332_from_rgb(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                              static_cast<uint8_t>(rgb));
}

// A font in which every glyph is a block of the same size; glyph pixel (i, r) has the value
// 1 + (i + r) % 6, so every pixel is inked and each of the palette's six shades appears.
struct block_font {
    uint8_t line_height;
    uint8_t space_advance;
    uint8_t width;
    uint8_t top;
    uint8_t height;

    std::string file() const
    {
        std::string bytes;
        bytes += static_cast<char>(line_height);
        bytes += static_cast<char>(space_advance);
        for (int g = 0; g < CHR_FONT_GLYPHS; g++) {
            bytes += static_cast<char>(width);
            bytes += static_cast<char>(top);
            bytes += static_cast<char>(height);
        }
        for (int g = 0; g < CHR_FONT_GLYPHS; g++)
            for (int i = 0; i < width; i++)
                for (int r = 0; r < height; r++)
                    bytes += static_cast<char>(value(i, r));
        return bytes;
    }

    static int value(int i, int r) { return 1 + (i + r) % 6; }
};

// A menu record filled the way start-up leaves it before the pictures are generated: zeroed,
// the default theme's 3-3-2 colours, a font, a small database with its grid size, in the
// menu's video mode with the 3-3-2 palette.
class tilegen_test : public fresh_state {
protected:
    scratch_directory dir;
    std::unique_ptr<brivane_menu> menu;
    chr_font_palette palette{};   // what the text is drawn with

    void SetUp() override
    {
        fresh_state::SetUp();
        menu = std::make_unique<brivane_menu>();
        menu->colour_scrolling_screen_a = from_hex(0x1133AA);
        menu->colour_scrolling_screen_b = from_hex(0x2255BB);
        menu->colour_scrolling_screen_tile_border_tl = from_hex(0x1166CC);
        menu->colour_scrolling_screen_tile_border_br = from_hex(0x1199FF);
        menu->colour_scrolling_screen_tile_slot_vacant = from_hex(0x202030);
        menu->colour_scrolling_screen_tile_slot_default_bg = from_hex(0x113088);
        menu->colour_scrolling_screen_tile_slot_default_text = from_hex(0xCCFFFF);
        palette_generate_332_palette(menu->palette_332);
        colour332_multiplied_palette_set_generate(menu->colour332_multiplied_palettes);
        menu->scrolling_screen_tiles_bordered = 1;
        menu->scrolling_screen_tiles_rounded = 1;
        menu->scrolling_screen_cursor_rounded = 1;
        menu->db = brivane_database_allocate();
        ASSERT_NE(menu->db, nullptr);
        menu->db->grid_w = 3;
        menu->db->grid_h = 2;
        const uint8_t text = text_colour();
        chr_font_palette_derive_from_332(&palette, text, colour332_darker_than(text, background()));
        video_mode_modex_320_200(320);
        video_palette_write(menu->palette_332);
        font_use({10, 3, 4, 0, 8});
    }

    void TearDown() override
    {
        brivane_database_free(menu->db);
        if (menu->font)
            chr_font_free(menu->font);
        fresh_state::TearDown();
    }

    void font_use(const block_font &f)
    {
        if (menu->font)
            chr_font_free(menu->font);
        menu->font = chr_font_load(dir.write("VEVA12.CHR", f.file()).c_str());
        ASSERT_NE(menu->font, nullptr);
        font = f;
    }

    brivane_item *item_put(int x, int y, const char *name)
    {
        brivane_item *item = brivane_item_allocate();
        EXPECT_NE(item, nullptr);
        item->name = memory_string_copy(name);
        item->slot_x = static_cast<int16_t>(x);
        item->slot_y = static_cast<int16_t>(y);
        menu->db->grid[x][y] = item;
        return item;
    }

    uint8_t background() const { return menu->colour_scrolling_screen_tile_slot_default_bg; }
    uint8_t text_colour() const { return menu->colour_scrolling_screen_tile_slot_default_text; }

    // Pixel (x, y) of page 1, straight from the planes.
    static uint8_t page_1_pixel(int x, int y)
    {
        const int32_t p = brivane_modex_page_origin(1) + 320 * y + x;
        return vga_plane_byte(p & 3, static_cast<uint16_t>(p >> 2));
    }

    static void page_1_fill(region2d r, uint8_t colour)
    {
        brivane_modex_draw_filled_rectangle_flat(1, colour, &r);
    }

    // What a line of n glyphs drawn with its top at line_top puts at (u, v): the palette
    // colour of its glyph pixel, or -1 when no glyph covers it.
    int glyph_colour(int n, int line_top, int u, int v) const
    {
        const int line_width = n * (font.width + 1);
        const int left = 38 - line_width / 2;
        const int i = (u - left) % (font.width + 1);
        const int r = v - line_top - font.top;
        if (u < left || u >= left + line_width || i >= font.width || r < 0 || r >= font.height)
            return -1;
        return palette.entries[block_font::value(i, r)].colour332;
    }

    block_font font{};
};

TEST_F(tilegen_test, one_line_name_is_centred_on_x_38_with_its_top_at_18_minus_half_the_line_height)
{
    for (block_font f : {block_font{10, 3, 4, 0, 8}, block_font{11, 3, 5, 2, 5}}) {
        font_use(f);
        brivane_item *item = item_put(0, 0, "AB");
        brivane_item_render_missing_tile_graphic(menu.get(), item);
        const int top = 18 - f.line_height / 2;
        int wrong = 0;
        for (int u = 0; u < 76; u++) {
            for (int v = 0; v < 36; v++) {
                const int g = glyph_colour(2, top, u, v);
                wrong += item->tile_graphic[u * 36 + v] != (g < 0 ? background() : g);
            }
        }
        EXPECT_EQ(wrong, 0) << "line height " << int{f.line_height};
        // The first glyph's top-left pixel, from the numbers: 2 glyphs of width w + 1.
        EXPECT_EQ(item->tile_graphic[(38 - (f.width + 1)) * 36 + top + f.top],
                  palette.entries[1].colour332);
        EXPECT_EQ(item->tile_graphic_missing, 0);
        EXPECT_STREQ(item->name, "AB");
        brivane_item_free(item);
        menu->db->grid[0][0] = nullptr;
    }
}

TEST_F(tilegen_test,
       the_picture_is_the_scratch_corner_of_page_1_pixel_u_v_at_byte_u_times_36_plus_v)
{
    brivane_item *item = item_put(1, 1, "Echo Foxtrot Golf Hotel");
    brivane_item_render_missing_tile_graphic(menu.get(), item);
    int wrong = 0;
    for (int u = 0; u < 76; u++)
        for (int v = 0; v < 36; v++)
            wrong += item->tile_graphic[u * 36 + v] != page_1_pixel(u, v);
    EXPECT_EQ(wrong, 0);
    std::set<uint8_t> colours(item->tile_graphic, item->tile_graphic + TILE_GRAPHIC_SIZE);
    std::set<uint8_t> allowed{background()};
    for (int v = 1; v <= 6; v++)
        allowed.insert(palette.entries[v].colour332);
    EXPECT_TRUE(std::includes(allowed.begin(), allowed.end(), colours.begin(), colours.end()));
    EXPECT_GT(colours.size(), 1u);
}

TEST_F(tilegen_test, a_name_of_more_lines_than_fit_starts_at_row_1_and_stops_at_the_tile_bottom)
{
    // 40 one-letter words: 8 to a line of 74 pixels, 5 lines of 10 rows; rows 1, 11, 21 and 31
    // start a line, and the one at 41 falls outside the tile.
    std::string name;
    for (int i = 0; i < 40; i++)
        name += std::string(i ? " " : "") + static_cast<char>('A' + i % 26);
    page_1_fill({0, 36, 76, 20}, 0x55);
    brivane_item *item = item_put(0, 0, name.c_str());
    brivane_item_render_missing_tile_graphic(menu.get(), item);
    const int line_width = 8 * (4 + 1) + 7 * (3 + 1);
    const int left = 38 - line_width / 2;
    for (int v = 0; v < 36; v++) {
        const int r = (v - 1) % 10;
        const bool inked = v >= 1 && r < 8;
        EXPECT_EQ(item->tile_graphic[left * 36 + v] != background(), inked) << "row " << v;
        EXPECT_EQ(item->tile_graphic[(left - 1) * 36 + v], background()) << "row " << v;
    }
    for (int v = 36; v < 56; v++)
        for (int u = 0; u < 76; u++)
            ASSERT_EQ(page_1_pixel(u, v), 0x55) << u << "," << v;
}

TEST_F(tilegen_test, a_word_wider_than_the_tile_is_cut_at_its_edges)
{
    // 16 glyphs of 4 + 1 columns: 80 wide, so the line starts at x = -2.
    page_1_fill({-8, 0, 8, 40}, 0x55);
    page_1_fill({76, 0, 8, 40}, 0x55);
    brivane_item *item = item_put(0, 0, "ABCDEFGHIJKLMNOP");
    brivane_item_render_missing_tile_graphic(menu.get(), item);
    const int top = 18 - 10 / 2;
    EXPECT_EQ(item->tile_graphic[0 * 36 + top], palette.entries[block_font::value(2, 0)].colour332);
    EXPECT_EQ(item->tile_graphic[75 * 36 + top],
              palette.entries[block_font::value(2, 0)].colour332);
    for (int v = 0; v < 40; v++) {
        for (int u = -8; u < 0; u++)
            EXPECT_EQ(page_1_pixel(u, v), 0x55) << u << "," << v;
        for (int u = 76; u < 84; u++)
            EXPECT_EQ(page_1_pixel(u, v), 0x55) << u << "," << v;
    }
}

TEST_F(tilegen_test,
       only_games_without_a_picture_get_one_row_by_row_and_a_second_call_changes_nothing)
{
    brivane_item *pictured = item_put(0, 0, "Pictured");
    for (int i = 0; i < TILE_GRAPHIC_SIZE; i++)
        pictured->tile_graphic[i] = static_cast<uint8_t>(i * 7);
    pictured->tile_graphic_missing = 0;
    brivane_item *right = item_put(2, 0, "Right");
    brivane_item *below = item_put(0, 1, "Down");
    brivane_item *outside = item_put(3, 0, "Outside");   // beyond grid_w
    std::vector<uint8_t> picture(pictured->tile_graphic,
                                 pictured->tile_graphic + TILE_GRAPHIC_SIZE);

    brivane_database_render_missing_tile_graphics(menu.get());

    EXPECT_EQ(
        std::vector<uint8_t>(pictured->tile_graphic, pictured->tile_graphic + TILE_GRAPHIC_SIZE),
        picture);
    EXPECT_EQ(right->tile_graphic_missing, 0);
    EXPECT_EQ(below->tile_graphic_missing, 0);
    EXPECT_EQ(outside->tile_graphic_missing, 1);
    EXPECT_EQ(menu->db->grid[1][0], nullptr);
    EXPECT_EQ(menu->db->grid[1][1], nullptr);
    EXPECT_NE(std::memcmp(right->tile_graphic, below->tile_graphic, TILE_GRAPHIC_SIZE), 0);
    // Row 1 comes after row 0, so the scratch corner still holds the picture of (0, 1).
    int from_below = 0;
    for (int u = 0; u < 76; u++)
        for (int v = 0; v < 36; v++)
            from_below += page_1_pixel(u, v) == below->tile_graphic[u * 36 + v];
    EXPECT_EQ(from_below, TILE_GRAPHIC_SIZE);

    std::vector<uint8_t> right_picture(right->tile_graphic,
                                       right->tile_graphic + TILE_GRAPHIC_SIZE);
    page_1_fill({0, 0, 76, 36}, 0x55);
    brivane_database_render_missing_tile_graphics(menu.get());
    EXPECT_EQ(std::vector<uint8_t>(right->tile_graphic, right->tile_graphic + TILE_GRAPHIC_SIZE),
              right_picture);
    EXPECT_EQ(page_1_pixel(0, 0), 0x55);
    EXPECT_EQ(page_1_pixel(75, 35), 0x55);
}

TEST_F(tilegen_test, a_name_longer_than_a_database_line_fails_its_assertion)
{
    brivane_item *item = item_put(0, 0, std::string(90, 'A').c_str());
    EXPECT_EXIT(brivane_item_render_missing_tile_graphic(menu.get(), item),
                ::testing::ExitedWithCode(255), "");
}

// Writes tilegen.png, the scratch corner with a generated picture in the program's own font,
// four times the size, into a scratch directory that stays and whose path the test prints:
// run with --gtest_also_run_disabled_tests to look.
TEST_F(tilegen_test, DISABLED_shot_for_viewing)
{
    chr_font_free(menu->font);
    menu->font = chr_font_load(BRIVANE_FONT_PATH);
    ASSERT_NE(menu->font, nullptr);
    brivane_item *item = item_put(0, 0, "The Quiet Harbour of Lanterns");
    brivane_item_render_missing_tile_graphic(menu.get(), item);
    constexpr int scale = 4;
    std::vector<uint8_t> rgb(76 * 36 * 3 * scale * scale);
    for (int y = 0; y < 36 * scale; y++) {
        for (int x = 0; x < 76 * scale; x++) {
            const uint8_t c = item->tile_graphic[(x / scale) * 36 + y / scale];
            for (int k = 0; k < 3; k++) {
                const uint8_t v = menu->palette_332[3 * c + k];
                rgb[(y * 76 * scale + x) * 3 + k] = static_cast<uint8_t>((v << 2) | (v >> 4));
            }
        }
    }
    dir.keep();
    const std::string path = dir.path() + "/tilegen.png";
    ASSERT_NE(png_write(path, 76 * scale, 36 * scale, rgb.data()), false);
    std::printf("%s\n", path.c_str());
}

}   // namespace
