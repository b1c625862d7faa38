// Tests of the tile grid: slot geometry, the checkerboard, gaps, borders and rounded corners,
// tiles at their reveal level, vacant slots, and the blinking cursor, probed in video memory
// and on the scanned-out screen.
#include "render/scrolling_screen_draw.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "clock.h"
#include "machine.h"
#include "memory.h"
#include "render/modex.h"
#include "pc.h"
#include "support.h"
#include "vga.h"
#include "hardware/video.h"

namespace {

// Draws a small tile grid or its cursor into the emulated planar video memory and compares the
// stored bytes with values the tests work out themselves. The fixture's start-up builds a menu
// record and sets the video mode and palette; a test then lays out a grid with grid_build, draws,
// and reads pixels back through page_pixel, or through shown when the monitor's view counts. The
// menu record is the state that the helpers and the drawing code share, so grid_build has to run
// before a helper that reads the grid's position or items. Where leftover or missing pixels
// matter, the page is first filled with 0x55, so that what a draw left alone can be told apart.
uint8_t from_hex(uint32_t rgb)
{
    return colour332_from_rgb(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                              static_cast<uint8_t>(rgb));
}

// The switches grid_build copies into the menu, in the order of the tests' brace lists: {1, 0, 0}
// is bordered with square tiles and a square cursor. Only bordered also changes geometry, by
// widening grid_frame.
struct grid_options {
    int32_t bordered;
    int32_t rounded;
    int32_t cursor_rounded;
};

// A menu record filled the way start-up leaves it for the grid: zeroed, the default theme's
// 3-3-2 colours, the darkening tables, a small database, grid_area and grid_frame placed as
// navigation places them, every slot fully revealed, drawing into page 0 of the menu's mode.
class grid_test : public fresh_state {
protected:
    // The fixture owns the record, but db inside it is a raw pointer that TearDown has to release
    // separately.
    std::unique_ptr<brivane_menu> menu;

    void SetUp() override
    {
        // The base's fresh state comes first, because the video mode and palette set below must
        // land in the machine this test will use.
        fresh_state::SetUp();
        menu = std::make_unique<brivane_menu>();
        brivane_menu *m = menu.get();
        m->colour_scrolling_screen_a = from_hex(0x1133AA);
        m->colour_scrolling_screen_b = from_hex(0x2255BB);
        m->colour_scrolling_screen_tile_border_tl = from_hex(0x1166CC);
        m->colour_scrolling_screen_tile_border_br = from_hex(0x1199FF);
        m->colour_scrolling_screen_tile_slot_vacant = from_hex(0x202030);
        m->colour_scrolling_screen_tile_slot_default_bg = from_hex(0x113088);
        m->colour_scrolling_screen_tile_slot_default_text = from_hex(0xCCFFFF);
        m->colour_status_bar_edge = from_hex(0x44AAEE);
        m->colour_status_bar_a = from_hex(0x2299DD);
        m->colour_status_bar_b = from_hex(0x1166DD);
        m->colour_actions_pane_edge = from_hex(0xAAAAFF);
        m->colour_actions_pane_a = from_hex(0x4477AA);
        m->colour_actions_pane_b = from_hex(0x6699CC);
        m->colour_scrolling_screen_cursor_exterior_light = from_hex(0xFFFFFF);
        m->colour_scrolling_screen_cursor_interior_light = from_hex(0xCCCCCC);
        m->colour_scrolling_screen_cursor_exterior_dark = from_hex(0xAAAAAA);
        m->colour_scrolling_screen_cursor_interior_dark = from_hex(0x999999);
        m->colour_actions_pane_cursor_exterior_light = from_hex(0xFFFFFF);
        m->colour_actions_pane_cursor_interior_light = from_hex(0xAAAAFF);
        m->colour_actions_pane_cursor_exterior_dark = from_hex(0xAAAAFF);
        m->colour_actions_pane_cursor_interior_dark = from_hex(0x7777FF);
        palette_generate_332_palette(m->palette_332);
        colour332_multiplied_palette_set_generate(m->colour332_multiplied_palettes);
        // page_pixel, view_fill, screen_draw and shown all take their page from this field, so
        // drawing and reading back stay on the same one.
        m->vram_target_page = 0;

        video_mode_modex_320_200(320);
        video_palette_write(m->palette_332);
        // Builds the reverse of the palette, from the colour seen on the monitor back to its
        // index, which shown needs to compare a scanned-out picture with bytes in video memory.
        for (int i = 0; i < 256; i++)
            rgb_to_index[rgb_of(m->palette_332, static_cast<uint8_t>(i))] = static_cast<uint8_t>(i);
        // Two indices with the same colour would fall into one map entry and make the way back
        // ambiguous; 256 entries prove that each index has a colour of its own.
        ASSERT_EQ(rgb_to_index.size(), 256u);
    }

    void TearDown() override
    {
        // db is null when a test never built a grid, or when it freed the grid itself and cleared
        // the pointer, as the zone test does.
        if (menu->db)
            brivane_database_free(menu->db);
        fresh_state::TearDown();
    }

    // A 3 x 2 grid: pictures at (0, 0), (1, 0), (0, 1) and (2, 1), vacant (2, 0) and (1, 1).
    void grid_build(grid_options o, int16_t w = 3, int16_t h = 2)
    {
        // Overwrites menu->db without freeing what was there, so a test that builds more than one
        // grid must free the previous one first.
        brivane_menu *m = menu.get();
        m->scrolling_screen_tiles_bordered = o.bordered;
        m->scrolling_screen_tiles_rounded = o.rounded;
        m->scrolling_screen_cursor_rounded = o.cursor_rounded;
        m->db = brivane_database_allocate();
        ASSERT_NE(m->db, nullptr);
        m->db->grid_w = w;
        m->db->grid_h = h;
        item_put(0, 0, "Alpha", 1);
        item_put(1, 0, "Bravo", 2);
        item_put(0, 1, "Charlie", 3);
        // Column 2 exists only in grids at least three wide. With w = 4, column 3 stays empty.
        if (w > 2)
            item_put(2, 1, "Delta", 4);
        region2d &area = m->scrolling_screen.grid_area;
        // A slot takes 79 by 39 pixels, a 76 by 36 tile and a gap of 3, and the last column and
        // row have no gap after them. For 3 x 2 that gives 3 * 79 - 3 = 234 by 2 * 39 - 3 = 75.
        area.w = static_cast<int16_t>(w * 79 - 3);
        area.h = static_cast<int16_t>(h * 39 - 3);
        // Centres the grid but keeps at least 10 pixels free at the left and top. Three columns
        // start at (320 - 234) / 2 = 43; four are 313 wide, would start at 3, and are moved to 10.
        // Two rows start at (185 - 75) / 2 = 55.
        area.x = static_cast<int16_t>(std::max((320 - area.w) / 2, 10));
        area.y = static_cast<int16_t>(std::max((185 - area.h) / 2, 10));
        // The frame is the area itself, or one pixel more on each side when the tiles have
        // borders, since the outermost border lines lie outside grid_area.
        region2d &frame = m->scrolling_screen.grid_frame;
        frame = area;
        if (o.bordered)
            frame = region2d{static_cast<int16_t>(area.x - 1), static_cast<int16_t>(area.y - 1),
                             static_cast<int16_t>(area.w + 2), static_cast<int16_t>(area.h + 2)};
        // Level 32 shows colours unchanged; a test that wants a darkened slot lowers its level
        // after this.
        std::memset(m->scrolling_screen.reveal_levels, 32,
                    sizeof m->scrolling_screen.reveal_levels);
    }

    // Needs menu->db in place. The slot is recorded twice, in the item and as its place in the
    // grid, which is indexed by column first; the two must agree.
    void item_put(int x, int y, const char *name, int seed)
    {
        brivane_item *item = brivane_item_allocate();
        ASSERT_NE(item, nullptr);
        item->name = memory_string_copy(name);
        item->slot_x = static_cast<int16_t>(x);
        item->slot_y = static_cast<int16_t>(y);
        for (int i = 0; i < TILE_GRAPHIC_SIZE; i++)
            item->tile_graphic[i] = picture_byte(seed, i);
        item->tile_graphic_missing = 0;
        menu->db->grid[x][y] = item;
    }

    // Neighbouring pixels differ in both directions, so a swapped or shifted copy shows.
    static uint8_t picture_byte(int seed, int i)
    {
        // One step down adds 37 and one step right adds 36 * 37 + 1 = 1333, which is 53 modulo
        // 256, so neither neighbour can be equal. The seed shifts the whole pattern by 101, which
        // tells the tiles apart: byte 0 is 101 for seed 1 and 202 for seed 2.
        return static_cast<uint8_t>(i * 37 + seed * 101 + i / 36);
    }

    // Pictures are stored column by column: u counts pixels from the left, v from the top, and 36
    // bytes make one column. The last pixel, (75, 35), is byte 75 * 36 + 35 = 2735. The slot must
    // hold an item; a vacant one has no picture to read.
    uint8_t picture(int column, int row, int u, int v) const
    {
        return menu->db->grid[column][row]->tile_graphic[u * 36 + v];
    }

    int gx() const { return menu->scrolling_screen.grid_area.x; }
    int gy() const { return menu->scrolling_screen.grid_area.y; }
    uint8_t a() const { return menu->colour_scrolling_screen_a; }
    uint8_t b() const { return menu->colour_scrolling_screen_b; }
    uint8_t tl() const { return menu->colour_scrolling_screen_tile_border_tl; }
    uint8_t br() const { return menu->colour_scrolling_screen_tile_border_br; }
    // The parity is taken from page coordinates, not from the grid's corner, so the pattern runs
    // on unbroken through gaps and around tiles. With the 3 x 2 grid at (43, 55) the sum is 98,
    // even, and that pixel would have colour a.
    uint8_t checker(int x, int y) const { return ((x + y) & 1) ? b() : a(); }
    // Valid for levels 1 to 31 as used here: table 16 starts at byte 15 * 256 = 3840. Level 0 has
    // no table, it would point before the first one, so callers handle it themselves.
    const uint8_t *table(int level) const
    {
        return menu->colour332_multiplied_palettes + (level - 1) * 256;
    }

    // The byte stored for pixel (x, y) of the page being drawn.
    uint8_t page_pixel(int x, int y) const
    {
        // Four neighbouring pixels share one address, each in its own plane. Counted from an
        // origin of 0, pixel (5, 1) is number 325, which lies in plane 325 & 3 = 1 at address 325
        // >> 2 = 81.
        const int32_t p = brivane_modex_page_origin(menu->vram_target_page) + 320 * y + x;
        return vga_plane_byte(p & 3, static_cast<uint16_t>(p >> 2));
    }

    std::vector<uint8_t> view_pixels() const
    {
        // Row by row, so pixel (x, y) is at y * 320 + x; shown uses the same order, which lets the
        // two be compared directly.
        std::vector<uint8_t> out;
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++)
                out.push_back(page_pixel(x, y));
        return out;
    }

    // Gives the page a known colour before a draw. Tests use 0x55 and take a pixel that still
    // holds it as not drawn.
    void view_fill(uint8_t colour) const
    {
        const region2d view{0, 0, 320, 200};
        brivane_modex_draw_filled_rectangle_flat(menu->vram_target_page, colour, &view);
    }

    void screen_draw() const
    {
        const region2d view{0, 0, 320, 200};
        brivane_modex_draw_scrolling_screen(menu.get(), &view);
    }

    // The colour indices the monitor shows with the page's view at scroll (0, 0).
    std::vector<uint8_t> shown() const
    {
        // The page origin counts pixels, while the start address counts addresses of four pixels
        // each, hence the division.
        video_set_start_address(
            static_cast<uint16_t>(brivane_modex_page_origin(menu->vram_target_page) / 4));
        vga_picture picture;
        vga_scan_out(&picture);
        std::vector<uint8_t> out;
        for (int i = 0; i < picture.width * picture.height; i++) {
            // Goes from the monitor's RGB back to the palette index. A colour that is no palette
            // entry becomes index 0.
            auto it = rgb_to_index.find(
                {picture.rgb[3 * i], picture.rgb[3 * i + 1], picture.rgb[3 * i + 2]});
            out.push_back(it == rgb_to_index.end() ? 0 : it->second);
        }
        return out;
    }

    static std::array<uint8_t, 3> rgb_of(const uint8_t *palette, uint8_t i)
    {
        std::array<uint8_t, 3> c{};
        for (int k = 0; k < 3; k++) {
            const uint8_t v = palette[3 * i + k];
            // Widens a 6-bit palette value to 8 bits by repeating its top bits at the bottom, so
            // 63 becomes 255 and 32 becomes 130. This has to match what the scan-out delivers, or
            // the lookups in shown find nothing.
            c[k] = static_cast<uint8_t>((v << 2) | (v >> 4));
        }
        return c;
    }

    std::map<std::array<uint8_t, 3>, uint8_t> rgb_to_index;
};

TEST_F(grid_test, slot_geometry_gives_the_tile_and_the_cursor_place_three_pixels_up_left)
{
    grid_build({0, 0, 0});
    struct row {
        int16_t x, y;
    };
    // Slot (25, 8) lies far outside the 3 x 2 grid built here: its place, x = 43 + 79 * 25 = 2018,
    // has to come from arithmetic on grid_area alone, without an item in the slot.
    for (row r : {row{0, 0}, row{2, 1}, row{25, 8}}) {
        region2d tile =
            brivane_scrolling_screen_get_absolute_region_for_tile_slot(menu.get(), r.x, r.y);
        EXPECT_EQ(tile.x, gx() + 79 * r.x);
        EXPECT_EQ(tile.y, gy() + 39 * r.y);
        EXPECT_EQ(tile.w, 76);
        EXPECT_EQ(tile.h, 36);
        region2d cursor = brivane_scrolling_screen_get_absolute_cursor_position_for_tile_slot(
            menu.get(), r.x, r.y);
        EXPECT_EQ(cursor.x, tile.x - 3);
        EXPECT_EQ(cursor.y, tile.y - 3);
        // The size returned is still the tile's 76 by 36, not that of the drawn cursor, which is
        // 82 by 42; callers take only x and y from this region.
        EXPECT_EQ(cursor.w, 76);
        EXPECT_EQ(cursor.h, 36);
    }
}

TEST_F(grid_test, tile_shows_its_picture_byte_u_times_36_plus_v_edge_to_edge)
{
    grid_build({0, 0, 0});
    screen_draw();
    for (auto [c, r] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{2, 1}}) {
        const int tx = gx() + 79 * c;
        const int ty = gy() + 39 * r;
        // Counting the differing pixels gives one message per tile instead of up to 2736.
        int wrong = 0;
        for (int u = 0; u < 76; u++)
            for (int v = 0; v < 36; v++)
                wrong += page_pixel(tx + u, ty + v) != picture(c, r, u, v);
        EXPECT_EQ(wrong, 0) << c << "," << r;
        // Just outside each edge lies the checkerboard.
        EXPECT_EQ(page_pixel(tx - 1, ty), checker(tx - 1, ty));
        EXPECT_EQ(page_pixel(tx + 76, ty + 35), checker(tx + 76, ty + 35));
        EXPECT_EQ(page_pixel(tx, ty - 1), checker(tx, ty - 1));
        EXPECT_EQ(page_pixel(tx + 75, ty + 36), checker(tx + 75, ty + 36));
    }
}

TEST_F(grid_test, the_screen_shows_the_page_as_drawn)
{
    grid_build({1, 1, 1});
    screen_draw();
    // Compares two independent ways to the same pixels, plane bytes read directly and the
    // scanned-out picture turned back into indices, so a wrong page start or palette shows here
    // even when the drawing is right.
    EXPECT_EQ(shown(), view_pixels());
    // A picture pixel, seen on the monitor.
    EXPECT_EQ(shown()[(gy() + 5) * 320 + gx() + 7], picture(0, 0, 7, 5));
}

TEST_F(grid_test, unbordered_grid_has_three_pixel_checkered_gaps_and_checkerboard_up_to_the_tiles)
{
    grid_build({0, 0, 0});
    screen_draw();
    const int x = gx(), y = gy();
    struct probe {
        int x, y;
    };
    // Outside the grid, the gaps between columns and rows, the corner where gaps cross.
    for (probe p : {probe{0, 0}, probe{x - 1, y}, probe{x, y - 1}, probe{x + 76, y + 10},
                    probe{x + 78, y + 10}, probe{x + 10, y + 36}, probe{x + 10, y + 38},
                    probe{x + 77, y + 37}, probe{x + 234, y + 10}, probe{x + 10, y + 75}}) {
        EXPECT_EQ(page_pixel(p.x, p.y), checker(p.x, p.y)) << p.x << "," << p.y;
    }
    // The first pixel after a gap already belongs to the next tile, which fixes the gap at three
    // pixels: 76, 77 and 78 are checkerboard and 79 is picture.
    EXPECT_EQ(page_pixel(x + 79, y + 10), picture(1, 0, 0, 10));
    EXPECT_EQ(page_pixel(x + 10, y + 39), picture(0, 1, 10, 0));
}

TEST_F(grid_test, bordered_grid_frames_every_tile_with_one_pixel_gaps_between_frames)
{
    grid_build({1, 0, 0});
    screen_draw();
    const int x = gx(), y = gy();
    // The border line lies just past the tile, at x + 234 for the third column; the bottom line
    // below is at y + 75 in the same way.
    const int right = x + 79 * 2 + 76;    // the last column's right border line
    const int bottom = y + 39 * 1 + 36;   // the last row's bottom border line
    struct probe {
        int x, y;
        uint8_t expected;
    };
    // Of the three gap pixels between two columns, the first is the left tile's right line, the
    // middle one is checkerboard, and the third is the next tile's left line: x + 76, x + 77 and x
    // + 78. The corner probes fix which colour wins where two lines meet: the right line takes the
    // top right corner, the left line the bottom left one.
    const probe probes[] = {
        {x - 1, y - 1, tl()},
        {x - 1, y + 20, tl()},
        {x + 20, y - 1, tl()},
        {x + 76, y + 20, br()},
        {x + 20, y + 36, br()},
        {x + 76, y - 1, br()},
        {x - 1, y + 36, tl()},
        {x + 76, y + 36, br()},
        {x + 78, y + 20, tl()},
        {x + 20, y + 38, tl()},
        {right, y + 50, br()},
        {x + 100, bottom, br()},
        {right, bottom, br()},
        {x + 77, y + 20, checker(x + 77, y + 20)},
        {x + 20, y + 37, checker(x + 20, y + 37)},
        {x - 2, y + 20, checker(x - 2, y + 20)},
        {x + 20, y - 2, checker(x + 20, y - 2)},
        {right + 1, y + 20, checker(right + 1, y + 20)},
        {x + 20, bottom + 1, checker(x + 20, bottom + 1)},
        {x, y, picture(0, 0, 0, 0)},
        {x + 75, y + 35, picture(0, 0, 75, 35)},
    };
    for (const probe &p : probes)
        EXPECT_EQ(page_pixel(p.x, p.y), p.expected) << p.x << "," << p.y;
}

TEST_F(grid_test, rounded_bordered_tiles_have_a_bevelled_frame_with_the_corner_pixel_inside)
{
    grid_build({1, 1, 0});
    screen_draw();
    const int x = gx(), y = gy();
    struct probe {
        int x, y;
        uint8_t expected;
    };
    // Three of the tile's corner pixels take the top-left colour and only the bottom right one
    // takes the other. The pixels at x + 158 check the vacant slot (2, 0), whose left edge is 2 *
    // 79 from the grid's.
    const probe probes[] = {
        // The 2 x 2 corner blocks of the border box are background.
        {x - 1, y - 1, checker(x - 1, y - 1)},
        {x, y - 1, checker(x, y - 1)},
        {x - 1, y, checker(x - 1, y)},
        {x + 76, y + 36, checker(x + 76, y + 36)},
        {x + 75, y + 36, checker(x + 75, y + 36)},
        {x + 76, y - 1, checker(x + 76, y - 1)},
        {x - 1, y + 36, checker(x - 1, y + 36)},
        // The lines stop one pixel short of them.
        {x + 1, y - 1, tl()},
        {x + 74, y - 1, tl()},
        {x - 1, y + 1, tl()},
        {x - 1, y + 34, tl()},
        {x + 74, y + 36, br()},
        {x + 76, y + 1, br()},
        {x + 76, y + 34, br()},
        // The tile's corner pixels carry the frame's colours.
        {x, y, tl()},
        {x + 75, y, tl()},
        {x, y + 35, tl()},
        {x + 75, y + 35, br()},
        {x + 1, y, picture(0, 0, 1, 0)},
        {x, y + 1, picture(0, 0, 0, 1)},
        // A vacant slot gets the same corners.
        {x + 158, y, tl()},
        {x + 158 + 75, y + 35, br()},
    };
    for (const probe &p : probes)
        EXPECT_EQ(page_pixel(p.x, p.y), p.expected) << p.x << "," << p.y;
}

TEST_F(grid_test, rounded_unbordered_tiles_lose_their_corner_pixels_to_the_checkerboard)
{
    grid_build({0, 1, 0});
    screen_draw();
    const int x = gx() + 79, y = gy();   // slot (1, 0)
    for (auto [u, v] : {std::pair{0, 0}, std::pair{75, 0}, std::pair{0, 35}, std::pair{75, 35}})
        EXPECT_EQ(page_pixel(x + u, y + v), checker(x + u, y + v)) << u << "," << v;
    // The direct neighbours of the corners still show the picture, so the rounding takes exactly
    // one pixel at each corner.
    for (auto [u, v] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{74, 35}, std::pair{75, 34}})
        EXPECT_EQ(page_pixel(x + u, y + v), picture(1, 0, u, v)) << u << "," << v;
}

TEST_F(grid_test, reveal_level_darkens_through_table_level_minus_one_and_zero_is_black)
{
    grid_build({0, 0, 0});
    const uint8_t vacant = menu->colour_scrolling_screen_tile_slot_vacant;
    struct row {
        int level;
        int column, row;   // a picture slot
        int vacant_column, vacant_row;
    };
    // Covers black, the first table, a middle one, the last one, the unchanged colour, and a value
    // above 127. Each row pairs a picture slot with a vacant one, because both kinds must darken
    // alike.
    const row rows[] = {{0, 0, 0, 2, 0},  {1, 1, 0, 1, 1},  {16, 0, 1, 2, 0},
                        {31, 2, 1, 1, 1}, {32, 0, 0, 2, 0}, {200, 1, 0, 1, 1}};
    for (const row &r : rows) {
        // Puts every slot back to full before each row; otherwise the slots darkened by the row
        // before would stay dark.
        std::memset(menu->scrolling_screen.reveal_levels, 32,
                    sizeof menu->scrolling_screen.reveal_levels);
        menu->scrolling_screen.reveal_levels[r.column][r.row] = static_cast<uint8_t>(r.level);
        menu->scrolling_screen.reveal_levels[r.vacant_column][r.vacant_row] =
            static_cast<uint8_t>(r.level);
        view_fill(0x55);
        screen_draw();
        // Levels read as signed bytes: 200 is below 0.
        auto expected = [&](uint8_t c) -> uint8_t {
            // As a signed byte 200 is -56, so it is drawn black like level 0. Levels 1 to 31 go
            // through their table, and 32 leaves the colour as it is.
            if (r.level == 0 || r.level > 127)
                return 0;
            return r.level < 32 ? table(r.level)[c] : c;
        };
        int wrong = 0, wrong_vacant = 0;
        for (int u = 0; u < 76; u++) {
            for (int v = 0; v < 36; v++) {
                wrong += page_pixel(gx() + 79 * r.column + u, gy() + 39 * r.row + v) !=
                         expected(picture(r.column, r.row, u, v));
                wrong_vacant += page_pixel(gx() + 79 * r.vacant_column + u,
                                           gy() + 39 * r.vacant_row + v) != expected(vacant);
            }
        }
        EXPECT_EQ(wrong, 0) << "level " << r.level;
        EXPECT_EQ(wrong_vacant, 0) << "level " << r.level;
    }
}

// Each zone is drawn onto a page of one colour: it must show what the whole screen shows there
// and leave every pixel outside it alone. The zones cut tiles, gaps, borders, corner blocks and
// the 5-row break of a rounded border line between two rows of boxes.
TEST_F(grid_test, any_zone_draws_what_the_whole_screen_shows_there_and_nothing_outside)
{
    // Borders and rounding each change which pixels lie between tiles, so the zones are tried
    // under all four combinations.
    for (grid_options o : {grid_options{0, 0, 0}, grid_options{1, 0, 0}, grid_options{0, 1, 0},
                           grid_options{1, 1, 0}}) {
        grid_build(o);
        // One darkened slot makes sure that a zone cutting through it applies the same table as
        // the full draw.
        menu->scrolling_screen.reveal_levels[1][0] = 12;
        view_fill(0x55);
        screen_draw();
        // The reference copy has to be taken now, since each zone below refills the page.
        const std::vector<uint8_t> whole = view_pixels();
        const int x = gx(), y = gy();
        // The zones are placed relative to the grid, which starts at (43, 55). The one of 236 by
        // 77 is the grid with one pixel around it, exactly the bordered frame, and the last is a
        // single pixel left of and above the grid.
        const region2d zones[] = {
            {static_cast<int16_t>(x + 76), static_cast<int16_t>(y), 3, 36},   // a column gap
            {static_cast<int16_t>(x + 70), static_cast<int16_t>(y + 30), 20, 15},
            {static_cast<int16_t>(x - 3), static_cast<int16_t>(y - 3), 6, 6},
            {static_cast<int16_t>(x + 77), static_cast<int16_t>(y + 36), 2, 2},
            {static_cast<int16_t>(x + 74), static_cast<int16_t>(y + 36), 10, 40},   // in the break
            {static_cast<int16_t>(x + 74), static_cast<int16_t>(y + 38), 10, 5},
            {static_cast<int16_t>(x + 150), static_cast<int16_t>(y + 20), 100, 90},
            {static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1), 1, 1},
            {static_cast<int16_t>(x - 1), static_cast<int16_t>(y - 1), 236, 77},
            {0, 0, 50, 200},
            {5, 5, 1, 1},
        };
        for (const region2d &zone : zones) {
            // Refilled for every zone, so that pixels from the previous one do not count as
            // touched outside this one.
            view_fill(0x55);
            brivane_modex_draw_scrolling_screen(menu.get(), &zone);
            int wrong_inside = 0, touched_outside = 0;
            for (int py = 0; py < 200; py++) {
                for (int px = 0; px < 320; px++) {
                    const bool inside = px >= zone.x && px < zone.x + zone.w && py >= zone.y &&
                                        py < zone.y + zone.h;
                    const uint8_t c = page_pixel(px, py);
                    if (inside)
                        wrong_inside += c != whole[py * 320 + px];
                    else
                        touched_outside += c != 0x55;
                }
            }
            EXPECT_EQ(wrong_inside, 0)
                << "bordered " << o.bordered << " rounded " << o.rounded << " zone " << zone.x
                << "," << zone.y << " " << zone.w << "x" << zone.h;
            EXPECT_EQ(touched_outside, 0) << "bordered " << o.bordered << " rounded " << o.rounded
                                          << " zone " << zone.x << "," << zone.y;
        }
        // The next round's grid_build replaces the pointer, so this grid must go first. Clearing
        // it keeps TearDown from freeing the last round's grid a second time.
        brivane_database_free(menu->db);
        menu->db = nullptr;
    }
}

TEST_F(grid_test, zone_inside_a_gap_draws_only_checkerboard)
{
    grid_build({0, 1, 0});
    view_fill(0x55);
    // The gap between columns 0 and 1 over both rows, x 119 to 121 and y 55 to 129, so it also
    // crosses the gap between the rows.
    const region2d gap{static_cast<int16_t>(gx() + 76), static_cast<int16_t>(gy()), 3, 75};
    brivane_modex_draw_scrolling_screen_grid_zone(menu.get(), &gap);
    for (int y = gap.y; y < gap.y + gap.h; y++)
        for (int x = gap.x; x < gap.x + gap.w; x++)
            ASSERT_EQ(page_pixel(x, y), checker(x, y)) << x << "," << y;
}

TEST_F(grid_test, a_tile_part_costs_four_plane_mask_writes_and_no_other_port_access)
{
    grid_build({0, 0, 0});
    // Lies wholly within tile (0, 0), at columns 3 to 11 and rows 2 to 6. Nine columns touch all
    // four planes.
    const region2d part{static_cast<int16_t>(gx() + 3), static_cast<int16_t>(gy() + 2), 9, 5};
    const uint64_t before = machine_time_us();
    brivane_modex_draw_scrolling_screen_grid_zone(menu.get(), &part);
    // One mask write per plane, each made of two port accesses, index and data. The comparison is
    // exact, so anything else that moved the emulated clock during the draw would fail it.
    EXPECT_EQ(machine_time_us() - before, 4 * 2 * CLOCK_PORT_ACCESS_US);
    for (int u = 3; u < 12; u++)
        for (int v = 2; v < 7; v++)
            EXPECT_EQ(page_pixel(gx() + u, gy() + v), picture(0, 0, u, v));
}

// Draws the cursor alone on a plain page, without a grid under it, so that each changed pixel
// belongs to the cursor and can be counted.
class cursor_test : public grid_test {
protected:
    void SetUp() override
    {
        grid_test::SetUp();
        grid_build({0, 0, 0}, 4, 2);   // 4 columns are wider than the screen: grid_area.x is 10
    }

    // Places the cursor at a slot as the menu would, sets its blink frame and draws it on a
    // freshly filled page. Settings such as colours or rounding have to be changed before the
    // call.
    void cursor_draw(int16_t slot_x, int16_t slot_y, int16_t frame)
    {
        const region2d place = brivane_scrolling_screen_get_absolute_cursor_position_for_tile_slot(
            menu.get(), slot_x, slot_y);
        menu->scrolling_screen.cursor_x = place.x;
        menu->scrolling_screen.cursor_y = place.y;
        menu->scrolling_screen.cursor_frame = frame;
        view_fill(0x55);
        const region2d view{0, 0, 320, 200};
        brivane_modex_draw_scrolling_screen_cursor(menu.get(), &view);
    }

    // The changed pixels and their bounding box.
    struct marks {
        int count = 0;
        // Starts as an inside-out box, so the first changed pixel sets all four sides; r and b
        // stay -1 when nothing was drawn.
        int l = 1000, t = 1000, r = -1, b = -1;
    };
    // Takes every pixel that is not 0x55 as drawn, so a cursor colour must not have that value.
    marks marked() const
    {
        marks m;
        for (int y = 0; y < 200; y++) {
            for (int x = 0; x < 320; x++) {
                if (page_pixel(x, y) == 0x55)
                    continue;
                m.count++;
                m.l = std::min(m.l, x);
                m.t = std::min(m.t, y);
                m.r = std::max(m.r, x);
                m.b = std::max(m.b, y);
            }
        }
        return m;
    }
};

TEST_F(cursor_test, cursor_of_column_0_with_grid_area_x_10_spans_x_7_to_88)
{
    ASSERT_EQ(gx(), 10);
    cursor_draw(0, 1, 0);
    const marks m = marked();
    EXPECT_EQ(m.l, 7);
    EXPECT_EQ(m.r, 88);
    EXPECT_EQ(m.t, gy() + 39 - 3);
    EXPECT_EQ(m.b, gy() + 39 - 3 + 41);
    // Two outlines one pixel thick: the outer is 82 by 42 with 2 * 82 + 2 * 40 = 244 pixels, the
    // inner 80 by 40 with 236, 480 together. The side lines leave out the rows already counted at
    // top and bottom.
    EXPECT_EQ(m.count, 2 * 82 + 2 * 40 + 2 * 80 + 2 * 38);
    const int cy = m.t;
    EXPECT_EQ(page_pixel(7, cy), menu->colour_scrolling_screen_cursor_exterior_dark);
    EXPECT_EQ(page_pixel(8, cy + 1), menu->colour_scrolling_screen_cursor_interior_dark);
    EXPECT_EQ(page_pixel(87, cy + 40), menu->colour_scrolling_screen_cursor_interior_dark);
    EXPECT_EQ(page_pixel(88, cy + 41), menu->colour_scrolling_screen_cursor_exterior_dark);
    EXPECT_EQ(page_pixel(9, cy + 2), 0x55);
}

TEST_F(cursor_test, cursor_turns_from_dark_to_light_when_the_frame_goes_from_20_to_21)
{
    struct row {
        int16_t frame;
        bool light;
    };
    // The frames on both sides of each change: 0 to 20 are dark, 21 to 41 light, and 42 is dark
    // again, so the blink repeats every 42 frames.
    for (row r : {row{0, false}, row{20, false}, row{21, true}, row{41, true}, row{42, false}}) {
        cursor_draw(1, 0, r.frame);
        const int cx = gx() + 79 - 3, cy = gy() - 3;
        // This pixel is on the outer outline's top line; the next check takes the inner outline's
        // left line, so both colours of a pair must change together.
        EXPECT_EQ(page_pixel(cx + 40, cy), r.light
                                               ? menu->colour_scrolling_screen_cursor_exterior_light
                                               : menu->colour_scrolling_screen_cursor_exterior_dark)
            << r.frame;
        EXPECT_EQ(page_pixel(cx + 1, cy + 20),
                  r.light ? menu->colour_scrolling_screen_cursor_interior_light
                          : menu->colour_scrolling_screen_cursor_interior_dark)
            << r.frame;
    }
}

TEST_F(cursor_test, rounded_cursor_leaves_the_four_corner_pixels_of_its_box)
{
    menu->scrolling_screen_cursor_rounded = 1;
    cursor_draw(1, 1, 0);
    const int cx = gx() + 79 - 3, cy = gy() + 39 - 3;
    for (auto [x, y] : {std::pair{cx, cy}, std::pair{cx + 81, cy}, std::pair{cx, cy + 41},
                        std::pair{cx + 81, cy + 41}})
        EXPECT_EQ(page_pixel(x, y), 0x55) << x << "," << y;
    EXPECT_EQ(page_pixel(cx + 1, cy), menu->colour_scrolling_screen_cursor_exterior_dark);
    EXPECT_EQ(page_pixel(cx, cy + 1), menu->colour_scrolling_screen_cursor_exterior_dark);
    // The outer outline loses its four corners, 240 pixels instead of 244, while the inner one
    // keeps all 236.
    EXPECT_EQ(marked().count, 2 * 80 + 2 * 40 + 2 * 80 + 2 * 38);
}

TEST_F(cursor_test, equal_interior_and_exterior_colours_draw_one_outline_80_by_40)
{
    // Frame 0 uses the dark pair, so only those two colours need to be equal here.
    menu->colour_scrolling_screen_cursor_exterior_dark =
        menu->colour_scrolling_screen_cursor_interior_dark;
    cursor_draw(1, 1, 0);
    const marks m = marked();
    const int cx = gx() + 79 - 3, cy = gy() + 39 - 3;
    // The outline left is the inner one, one pixel in from the cursor's place; the outer ring
    // stays undrawn instead of being filled with the same colour.
    EXPECT_EQ(m.l, cx + 1);
    EXPECT_EQ(m.t, cy + 1);
    EXPECT_EQ(m.r - m.l + 1, 80);
    EXPECT_EQ(m.b - m.t + 1, 40);
    EXPECT_EQ(m.count, 2 * 80 + 2 * 38);
}

TEST_F(cursor_test, cursor_is_clipped_to_the_view)
{
    cursor_draw(0, 0, 0);
    const region2d clip{20, 0, 30, 200};
    // cursor_draw has set the position but also drawn the whole cursor, which must be wiped before
    // the clipped draw is measured.
    view_fill(0x55);
    brivane_modex_draw_scrolling_screen_cursor(menu.get(), &clip);
    const marks m = marked();
    EXPECT_EQ(m.l, 20);
    EXPECT_EQ(m.r, 49);
    // The cursor spans x 7 to 88, so its side lines at 7, 8, 87 and 88 fall outside the clip, and
    // four horizontal lines of 30 pixels, x 20 to 49, remain.
    EXPECT_EQ(m.count, 4 * 30);   // the top and bottom rows of both outlines
}

TEST_F(grid_test, zone_left_of_the_grid_fails_its_assertion)
{
    grid_build({0, 0, 0});
    const region2d zone{static_cast<int16_t>(gx() - 100), static_cast<int16_t>(gy()), 10, 10};
    // The draw runs in a child process that has to end with status 255, so the failed assertion
    // does not end the test program itself. The zone covers x -57 to -48, wholly left of the grid
    // at 43.
    EXPECT_EXIT(brivane_modex_draw_scrolling_screen_grid_zone(menu.get(), &zone),
                ::testing::ExitedWithCode(255), "");
}

// Writes grid.png into a scratch directory it keeps and names: run with
// --gtest_also_run_disabled_tests to look.
TEST_F(grid_test, DISABLED_shot_for_viewing)
{
    grid_build({1, 1, 1});
    // Darkens one picture tile, so that the image also shows a partly revealed slot.
    menu->scrolling_screen.reveal_levels[2][1] = 16;
    screen_draw();
    const region2d place =
        brivane_scrolling_screen_get_absolute_cursor_position_for_tile_slot(menu.get(), 1, 0);
    menu->scrolling_screen.cursor_x = place.x;
    menu->scrolling_screen.cursor_y = place.y;
    const region2d view{0, 0, 320, 200};
    brivane_modex_draw_scrolling_screen_cursor(menu.get(), &view);
    video_set_start_address(static_cast<uint16_t>(brivane_modex_page_origin(0) / 4));
    vga_picture picture;
    vga_scan_out(&picture);
    // Four times the size, so that single pixels can be seen.
    constexpr int scale = 4;
    // Both directions grow by the scale, hence the factor twice; the three bytes per pixel are
    // already in the size of picture.rgb.
    std::vector<uint8_t> big(picture.rgb.size() * scale * scale);
    // Each source pixel becomes a 4 by 4 block, because the integer division maps output columns 0
    // to 3 to source column 0, 4 to 7 to column 1, and so on.
    for (int y = 0; y < picture.height * scale; y++)
        for (int x = 0; x < picture.width * scale; x++)
            for (int k = 0; k < 3; k++)
                big[(y * picture.width * scale + x) * 3 + k] =
                    picture.rgb[((y / scale) * picture.width + x / scale) * 3 + k];
    scratch_directory dir;
    dir.keep();
    const std::string path = dir.path() + "/grid.png";
    ASSERT_NE(png_write(path, picture.width * scale, picture.height * scale, big.data()), false);
    std::printf("%s\n", path.c_str());
}

}   // namespace
