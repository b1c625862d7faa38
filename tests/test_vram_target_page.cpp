// Tests of the frame driver through the emulated VGA: what each frame stores into which page,
// that every page ends each frame showing what a full redraw of its view would show, and the
// pictures scanned out when the pages are shown by their display start with the status bar
// under the split.
#include "render/vram_target_page.h"

#include <cstdio>
#include <string>
#include <vector>

#include "menu_harness.h"
#include "render/actions_pane_draw.h"
#include "render/status_bar_draw.h"
#include "render/scrolling_screen_draw.h"
#include "app/status_bar.h"
#include "helpers.h"
#include "support.h"

namespace {

// Bright magenta: no theme colour, no shade of a text colour, and no darkened picture byte
// of the test pictures (whose blue never reaches 3).
constexpr uint8_t SENTINEL = 0xE3;
constexpr int PLANE_BYTES = 65536;

using plane_bytes = std::vector<uint8_t>;

plane_bytes planes_read()
{
    plane_bytes p(4 * PLANE_BYTES);
    for (int plane = 0; plane < 4; plane++)
        for (int offset = 0; offset < PLANE_BYTES; offset++)
            p[plane * PLANE_BYTES + offset] = vga_plane_byte(plane, static_cast<uint16_t>(offset));
    return p;
}

// A picture of its own for each slot: red across, green down, blue by slot, never SENTINEL.
uint8_t picture_byte(int slot, int u, int v)
{
    const int r = (u * 8) / 76;
    const int g = ((v + 4 * slot) * 8 / 36) & 7;
    const int b = slot % 3;
    return static_cast<uint8_t>((r << 5) | (g << 2) | b);
}

// The reveal levels of frame f of the opening wave.
void opening_wave(brivane_menu *menu, int f)
{
    for (int c = 0; c < DATABASE_GRID_COLUMNS; c++) {
        for (int r = 0; r < DATABASE_GRID_ROWS; r++) {
            const int level = 6 * f - 13 * c - 27 * r;
            menu->scrolling_screen.reveal_levels[c][r] =
                static_cast<uint8_t>(level < 0 ? 0 : (level > 32 ? 32 : level));
        }
    }
}

// One frame of the pane sliding in: 10 pixels, the last step what is left of 148.
void pane_slide_in(brivane_actions_pane *pane)
{
    pane->slide = static_cast<int16_t>(pane->slide + 10 > 148 ? 148 : pane->slide + 10);
    if (pane->slide == 148)
        pane->phase = 1;
}

// Where the display start puts the view's left edge: the pane pans it.
int window_x(const brivane_menu *menu)
{
    const brivane_actions_pane &pane = menu->actions_pane;
    int x = menu->scrolling_screen.scroll_x;
    if (pane.side == 1)
        x -= pane.slide;
    if (pane.side == -1)
        x += pane.slide;
    return x;
}

// The whole window drawn from scratch into the target page: the grid where it shows, then
// its cursor, and the pane beside it.
void full_redraw(brivane_menu *menu)
{
    const brivane_actions_pane &pane = menu->actions_pane;
    const int x = window_x(menu);
    const int16_t y = menu->scrolling_screen.scroll_y;
    const int16_t slide = pane.slide;
    const region2d grid{static_cast<int16_t>(pane.side == 1 ? x + slide : x), y,
                        static_cast<int16_t>(320 - slide), 200};
    brivane_modex_draw_scrolling_screen(menu, &grid);
    brivane_modex_draw_scrolling_screen_cursor(menu, &grid);
    if (slide > 0) {
        const region2d side{static_cast<int16_t>(pane.side == 1 ? x : x + 320 - slide), y, slide,
                            200};
        brivane_modex_draw_actions_pane(menu, &side);
        brivane_modex_draw_actions_pane_cursor(menu, &side);
    }
}

class frame_test : public fresh_state {
protected:
    void SetUp() override
    {
        fresh_state::SetUp();
        video_mode_modex_320_200(320);
        menu = harness_menu_new(font_load());
        ASSERT_NE(menu->font, nullptr);
    }

    void TearDown() override
    {
        harness_menu_free(menu);
        fresh_state::TearDown();
    }

    virtual chr_font *font_load()
    {
        return chr_font_load(dir.write("VEVA12.CHR", harness_font_file()).c_str());
    }

    // A collection of columns x rows slots, each holding a game with pictures, except the
    // slots vacant lists (as column * 10 + row).
    void collection(int columns, int rows, const std::vector<int> &vacant = {})
    {
        int slot = 0;
        for (int x = 0; x < columns; x++) {
            for (int y = 0; y < rows; y++, slot++) {
                bool empty = false;
                for (int v : vacant)
                    empty = empty || v == x * 10 + y;
                if (empty)
                    continue;
                const std::string name =
                    "Game " + std::string(1, static_cast<char>('A' + x)) + std::to_string(y + 1);
                const int s = slot;
                harness_item_add(menu, x, y, name.c_str(),
                                 {"Play " + name, "Setup", "Play the long way round with sound"},
                                 [s](int u, int v) { return picture_byte(s, u, v); });
            }
        }
        harness_grid_layout(menu, columns, rows);
    }

    // The cursor box put straight onto slot (x, y) and the game there selected.
    void cursor_on(int x, int y)
    {
        const region2d place = brivane_scrolling_screen_get_absolute_cursor_position_for_tile_slot(
            menu, static_cast<int16_t>(x), static_cast<int16_t>(y));
        menu->scrolling_screen.cursor_x = place.x;
        menu->scrolling_screen.cursor_y = place.y;
        menu->scrolling_screen.cursor_slot_x = x;
        menu->scrolling_screen.cursor_slot_y = y;
        menu->selected_item = menu->db->grid[x][y];
    }

    // The pane opening beside the cursor, as the grid's navigation opens it.
    void pane_open()
    {
        brivane_actions_pane &pane = menu->actions_pane;
        const brivane_scrolling_screen &s = menu->scrolling_screen;
        pane.slide = 0;
        pane.side = static_cast<int16_t>(s.cursor_x - s.scroll_x < 130 ? 1 : -1);
        pane.x = static_cast<int16_t>(pane.side == 1 ? s.scroll_x - 148 : s.scroll_x + 320);
        pane.y = s.scroll_y;
        pane.phase = 0;
        pane.scroll_y = 0;
        brivane_actions_pane_populate_items(menu);
        for (page_state &p : menu->page_states) {
            p.pane_region.w = 0;
            p.pane_cursor_h = 0;
        }
    }

    // Draws the frame into the target page, checks it against a full redraw of that page's
    // window, and toggles the page as the main loop does.
    void frame_checked()
    {
        brivane_modex_draw_vram_target_page(menu);
        const plane_bytes drawn = planes_read();
        full_redraw(menu);
        const plane_bytes redrawn = planes_read();
        int differing = 0;
        for (size_t i = 0; i < drawn.size(); i++)
            differing += drawn[i] != redrawn[i];
        EXPECT_EQ(differing, 0) << "page " << menu->vram_target_page << " scroll "
                                << menu->scrolling_screen.scroll_x << ","
                                << menu->scrolling_screen.scroll_y << " slide "
                                << menu->actions_pane.slide << " side " << menu->actions_pane.side;
        menu->vram_target_page ^= 1;
    }

    scratch_directory dir;
    brivane_menu *menu = nullptr;
};

TEST_F(frame_test, the_first_frame_into_each_page_draws_its_whole_view)
{
    collection(6, 5, {21, 43});
    cursor_on(1, 1);
    harness_video_fill(SENTINEL);
    const uint32_t stores = harness_stores_of([&] { brivane_modex_draw_vram_target_page(menu); });
    for (int y = 0; y < 200; y++) {
        for (int x = 0; x < 320; x++) {
            ASSERT_NE(harness_pixel(0, x, y), SENTINEL) << x << "," << y;
            ASSERT_EQ(harness_pixel(1, x, y), SENTINEL) << x << "," << y;
        }
    }
    EXPECT_GE(stores, 16000u);   // every byte of the window's rows at least once
    menu->vram_target_page = 1;
    brivane_modex_draw_vram_target_page(menu);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
            ASSERT_NE(harness_pixel(1, x, y), SENTINEL) << x << "," << y;

    const page_state &s = menu->page_states[1];
    EXPECT_EQ(s.scrolling_region.x, 0);
    EXPECT_EQ(s.scrolling_region.w, 320);
    EXPECT_EQ(s.scrolling_region.h, 200);
    EXPECT_EQ(s.cursor_x, menu->scrolling_screen.cursor_x);
    EXPECT_EQ(s.cursor_y, menu->scrolling_screen.cursor_y);
    EXPECT_EQ(s.reveal_levels[1 * DATABASE_GRID_ROWS + 1], 32);
    EXPECT_EQ(s.pane_region.w, 0);
}

TEST_F(frame_test, a_three_pixel_scroll_redraws_a_three_pixel_strip_and_the_cursor_box)
{
    collection(6, 5);
    cursor_on(0, 0);
    const uint32_t first = harness_stores_of([&] { brivane_modex_draw_vram_target_page(menu); });
    // The first frame had no room for the last of the 20 tiles in view (the view itself
    // took a rectangle); the next frame of the page draws it.
    brivane_modex_draw_vram_target_page(menu);
    menu->scrolling_screen.scroll_x = 3;
    harness_video_fill(SENTINEL);
    const uint32_t strip = harness_stores_of([&] { brivane_modex_draw_vram_target_page(menu); });
    const int cx = menu->scrolling_screen.cursor_x;
    const int cy = menu->scrolling_screen.cursor_y;
    // Pixels counted along the page's rows: x 320 of one row is x 0 of the next.
    for (int p = -400; p < 64400; p++) {
        const int i = p - 3;
        const bool in_window = i >= 0 && i < 64000;
        const int x = 3 + i % 320;
        const int y = i / 320;
        const bool in_strip = in_window && x >= 320;
        const bool in_cursor_box = in_window && x >= cx && x < cx + 82 && y >= cy && y < cy + 42;
        const bool drawn = harness_pixel(0, p, 0) != SENTINEL;
        if (in_strip) {
            ASSERT_TRUE(drawn) << x << "," << y;
        } else if (!in_cursor_box) {
            ASSERT_FALSE(drawn) << p;
        }
    }
    EXPECT_LT(strip * 10, first);
    EXPECT_EQ(menu->page_states[0].scrolling_region.x, 3);
}

// Scrolled to x 50, the view shows columns 0 to 4 of rows 0 to 4: 25 tiles, one more column
// than the list's 20 rectangles hold. Column 5 lies out of view.
TEST_F(frame_test, more_than_twenty_dirty_tiles_are_drawn_over_later_frames_of_the_page)
{
    collection(6, 5);
    cursor_on(1, 0);
    menu->scrolling_screen.scroll_x = 50;
    // The first frame into the page has as many tiles to draw; the second catches up.
    brivane_modex_draw_vram_target_page(menu);
    brivane_modex_draw_vram_target_page(menu);
    std::memset(menu->scrolling_screen.reveal_levels, 16,
                sizeof menu->scrolling_screen.reveal_levels);
    harness_video_fill(SENTINEL);
    const page_state &s = menu->page_states[0];
    const uint8_t never_shown = 0;   // the level an all-zero page state holds
    for (int row = 0; row < 5; row++)
        ASSERT_EQ(s.reveal_levels[4 * DATABASE_GRID_ROWS + row], 32);
    const uint8_t *darkened = menu->colour332_multiplied_palettes + 15 * 256;
    // Pixel (40, 20) of each tile, that is picture byte (40, 20 - 10 + ...) of its slot.
    auto tile_pixel = [&](int column, int row) {
        const region2d t = brivane_scrolling_screen_get_absolute_region_for_tile_slot(
            menu, static_cast<int16_t>(column), static_cast<int16_t>(row));
        return harness_pixel(0, t.x + 40, t.y + 20);
    };
    auto tile_expected = [&](int column, int row) {
        return darkened[picture_byte(column * 5 + row, 40, 20)];
    };

    brivane_modex_draw_vram_target_page(menu);
    for (int column = 0; column < 6; column++) {
        for (int row = 0; row < 5; row++) {
            const bool drawn = column < 4;
            EXPECT_EQ(s.reveal_levels[column * DATABASE_GRID_ROWS + row],
                      drawn ? 16 : (column < 5 ? 32 : never_shown))
                << column << "," << row;
            if (column < 5) {
                EXPECT_EQ(tile_pixel(column, row), drawn ? tile_expected(column, row) : SENTINEL)
                    << column << "," << row;
            }
        }
    }

    brivane_modex_draw_vram_target_page(menu);
    for (int row = 0; row < 5; row++) {
        EXPECT_EQ(s.reveal_levels[4 * DATABASE_GRID_ROWS + row], 16) << row;
        EXPECT_EQ(tile_pixel(4, row), tile_expected(4, row)) << row;
        EXPECT_EQ(s.reveal_levels[5 * DATABASE_GRID_ROWS + row], never_shown) << row;
    }

    // Column 5 changed while out of view: it is drawn as part of the strip that scrolls in.
    menu->scrolling_screen.scroll_x = 160;
    brivane_modex_draw_vram_target_page(menu);
    for (int row = 0; row < 5; row++) {
        EXPECT_EQ(s.reveal_levels[5 * DATABASE_GRID_ROWS + row], 16) << row;
        EXPECT_EQ(tile_pixel(5, row), tile_expected(5, row)) << row;
    }
}

TEST_F(frame_test, with_the_pane_closed_nothing_outside_the_grid_view_is_drawn)
{
    collection(3, 2, {0});
    cursor_on(0, 0);
    ASSERT_EQ(menu->selected_item, nullptr);   // the pane's drawing would fail its assertion
    harness_video_fill(SENTINEL);
    brivane_modex_draw_vram_target_page(menu);
    const int32_t window = MODEX_PAGE_0_ORIGIN;
    for (int32_t p = 0; p < 4 * PLANE_BYTES; p++) {
        const bool inside = p >= window && p < window + 64000;
        const uint8_t byte = vga_plane_byte(static_cast<int>(p & 3), static_cast<uint16_t>(p >> 2));
        if (!inside) {
            ASSERT_EQ(byte, SENTINEL) << p;
        }
    }
    EXPECT_EQ(menu->page_states[0].pane_region.w, 0);
}

// The main loop's drawing over a run: the opening wave while the cursor moves, scrolling both
// ways, the pane sliding in and out on each side with its cursor moving and its list
// scrolling. After every frame the page drawn shows exactly what a full redraw shows.
TEST_F(frame_test, every_frame_leaves_its_page_as_a_full_redraw_would_draw_it)
{
    collection(6, 5, {12, 40});
    // A game whose actions overflow the pane, so that its list scrolls.
    std::vector<std::string> many;
    for (int i = 0; i < 16; i++)
        many.push_back("Action number " + std::to_string(i + 1));
    brivane_item *crowded = harness_item_add(menu, 1, 2, "Crowded", many,
                                             [](int u, int v) { return picture_byte(7, u, v); });
    ASSERT_NE(crowded, nullptr);
    cursor_on(0, 0);
    brivane_scrolling_screen &s = menu->scrolling_screen;
    brivane_actions_pane &pane = menu->actions_pane;

    auto cursor_toward = [&](int x, int y) {
        const region2d place = brivane_scrolling_screen_get_absolute_cursor_position_for_tile_slot(
            menu, static_cast<int16_t>(x), static_cast<int16_t>(y));
        s.cursor_x = value_approach(s.cursor_x, place.x, 9);
        s.cursor_y = value_approach(s.cursor_y, place.y, 5);
        s.cursor_frame++;
    };

    for (int f = 1; f <= 24; f++) {
        opening_wave(menu, f);
        cursor_toward(f < 12 ? 2 : 1, f < 12 ? 1 : 2);
        frame_checked();
    }
    cursor_on(1, 2);
    for (int f = 0; f < 6; f++) {
        s.scroll_x = static_cast<int16_t>(s.scroll_x + 9);
        s.scroll_y = static_cast<int16_t>(s.scroll_y + (f < 3 ? 3 : 0));
        cursor_toward(1, 2);
        frame_checked();
    }

    for (int side_run = 0; side_run < 2; side_run++) {
        pane_open();
        ASSERT_EQ(pane.side, side_run == 0 ? 1 : -1);
        while (pane.phase == 0) {
            pane.cursor_frame++;
            pane_slide_in(&pane);
            frame_checked();
        }
        // Down the list to entry 13, the list scrolling as the cursor leaves its window.
        for (int f = 0; f < 30; f++) {
            pane.cursor_frame++;
            const int16_t wanted = static_cast<int16_t>(f / 2 < 13 ? f / 2 : 13);
            if (wanted != pane.cursor_item) {
                pane.cursor_item = wanted;
                const brivane_actions_pane_item &e = pane.items[wanted];
                const int d = e.y - pane.scroll_y;
                if (d < 18)
                    pane.scroll_y = static_cast<int16_t>(pane.scroll_y + ((d - 18) * 3) / 2);
                const int over = e.y - pane.scroll_y + e.h;
                if (over > 167)
                    pane.scroll_y = static_cast<int16_t>(pane.scroll_y + ((over - 167) * 3) / 2);
                if (pane.scroll_y <= 0)
                    pane.scroll_y = 0;
            }
            pane.cursor_y = value_approach(pane.cursor_y, pane.items[pane.cursor_item].y, 6);
            pane.cursor_h = value_approach(pane.cursor_h, pane.items[pane.cursor_item].h, 3);
            frame_checked();
        }
        EXPECT_GT(pane.scroll_y, 0);
        pane.phase = -1;
        while (pane.side != 0) {
            pane.cursor_frame++;
            pane.slide = static_cast<int16_t>(pane.slide - (pane.slide < 10 ? pane.slide : 10));
            if (pane.slide <= 0) {
                pane.slide = 0;
                pane.side = 0;
            }
            frame_checked();
        }
        frame_checked();
        // Over to the right of the view for the second run.
        for (int f = 0; f < 20 && side_run == 0; f++) {
            cursor_toward(4, 2);
            if (s.cursor_x - s.scroll_x >= 181)
                s.scroll_x = static_cast<int16_t>(s.scroll_x + s.cursor_x - s.scroll_x - 181);
            frame_checked();
        }
    }
}

// The cursor stands still in the phase it was drawn in while the view scrolls onto it: the
// strips that come into view cross its box and must show it, not the background under it.
TEST_F(frame_test, a_still_cursor_is_drawn_where_the_view_scrolls_onto_it)
{
    collection(6, 5);
    cursor_on(4, 0);
    ASSERT_GT(menu->scrolling_screen.cursor_x + 82, 320);
    frame_checked();
    frame_checked();
    for (int f = 0; f < 30; f++) {
        menu->scrolling_screen.scroll_x = static_cast<int16_t>(menu->scrolling_screen.scroll_x + 3);
        frame_checked();
    }
}

// The page that lags a frame takes from the other page what that one drew of the strips since:
// not where either page's cursor box lies, which there shows another cursor than this frame's.
// The cursor's box goes right with the view, its right side in the strips at the view's right
// edge, and up and down at its own speed.
TEST_F(frame_test, a_cursor_moving_through_the_strips_the_view_exposes_leaves_no_ring_behind)
{
    collection(6, 5);
    cursor_on(3, 1);
    brivane_scrolling_screen &s = menu->scrolling_screen;
    s.cursor_x = static_cast<int16_t>(320 - 80);
    // Both pages settled: the first frame of each had no room for all its tiles.
    for (int f = 0; f < 4; f++)
        frame_checked();
    for (int f = 0; f < 24; f++) {
        s.scroll_x = static_cast<int16_t>(s.scroll_x + 3);
        s.cursor_x = static_cast<int16_t>(s.cursor_x + 3);
        s.cursor_y = static_cast<int16_t>(s.cursor_y + ((f / 4) % 2 == 0 ? 5 : -5));
        s.cursor_frame++;
        frame_checked();
    }
}

TEST_F(frame_test, a_record_without_a_database_fails_its_assertion)
{
    brivane_database_free(menu->db);
    menu->db = nullptr;
    EXPECT_EXIT(brivane_modex_draw_vram_target_page(menu), ::testing::ExitedWithCode(255), "");
}

// The pictures a user sees: the launcher's real font when the build made it.
class frame_picture_test : public frame_test {
protected:
    chr_font *font_load() override
    {
        chr_font *font = chr_font_load(BRIVANE_FONT_PATH);
        return font ? font : frame_test::font_load();
    }

    // Steps 11 to 14 of a frame of the main loop: the page, the status bar and the split,
    // the page shown by its display start and panning, the page toggled.
    void frame_shown()
    {
        brivane_modex_draw_vram_target_page(menu);
        brivane_modex_draw_status_bar_set_split_screen_registers(menu);
        const int x = window_x(menu);
        const int32_t base = menu->vram_target_page ? MODEX_PAGE_1_ORIGIN : MODEX_PAGE_0_ORIGIN;
        pc_interrupts_disable();
        video_set_horizontal_pixel_panning(static_cast<int16_t>((x & 3) * 2));
        video_set_start_address(
            static_cast<uint16_t>((base + menu->scrolling_screen.scroll_y * 320 + x) / 4));
        pc_interrupts_enable();
        menu->vram_target_page ^= 1;
    }

    // Scans the screen out, checks it pixel by pixel against the page shown and the status
    // bar under the split, and writes it, three times enlarged, into the scratch directory.
    void shot(const char *name)
    {
        vga_picture picture;
        vga_scan_out(&picture);
        ASSERT_EQ(picture.width, 320);
        ASSERT_EQ(picture.height, 200);
        const int16_t page = menu->vram_target_page ^ 1;
        const int wx = window_x(menu);
        const int wy = menu->scrolling_screen.scroll_y;
        int h = menu->status_bar_height;
        h = h < 0 ? 0 : h;
        int wrong = 0;
        for (int j = 0; j < 200; j++) {
            for (int i = 0; i < 320; i++) {
                const uint8_t index = j < 200 - h ? harness_pixel(page, wx + i, wy + j)
                                                  : harness_pixel(-1, i, j - (200 - h));
                const uint8_t *dac = &menu->palette_332[3 * index];
                const uint8_t *rgb = &picture.rgb[3 * (j * 320 + i)];
                for (int k = 0; k < 3; k++)
                    wrong += rgb[k] != ((dac[k] << 2) | (dac[k] >> 4));
            }
        }
        EXPECT_EQ(wrong, 0) << name;
        constexpr int scale = 3;
        std::vector<uint8_t> big(static_cast<size_t>(320 * scale) * 200 * scale * 3);
        for (int y = 0; y < 200 * scale; y++)
            for (int x = 0; x < 320 * scale; x++)
                for (int k = 0; k < 3; k++)
                    big[(static_cast<size_t>(y) * 320 * scale + x) * 3 + k] =
                        picture.rgb[((y / scale) * 320 + x / scale) * 3 + k];
        const std::string path = dir.path() + "/frame_" + name + ".png";
        EXPECT_NE(png_write(path, 320 * scale, 200 * scale, big.data()), false);
    }

    uint8_t screen_index(const vga_picture &p, int i, int j) const
    {
        const uint8_t *rgb = &p.rgb[3 * (j * 320 + i)];
        for (int index = 0; index < 256; index++) {
            const uint8_t *dac = &menu->palette_332[3 * index];
            bool same = true;
            for (int k = 0; k < 3; k++)
                same = same && rgb[k] == ((dac[k] << 2) | (dac[k] >> 4));
            if (same)
                return static_cast<uint8_t>(index);
        }
        return 0;
    }
};

TEST_F(frame_picture_test, the_pages_show_the_grid_the_pane_and_the_status_bar)
{
    video_palette_write(menu->palette_332);
    collection(6, 4, {11, 32, 50, 53});
    cursor_on(1, 2);
    brivane_status_bar_update(&menu->status_bar, "Welcome to brivane!",
                              &menu->font_palette_status_bar_welcome_text);
    for (int f = 0; f < 60; f++) {
        menu->scrolling_screen.cursor_frame++;
        frame_shown();
    }
    ASSERT_EQ(menu->status_bar_height, 15);
    shot("grid_page1");
    frame_shown();
    shot("grid_page0");
    vga_picture p;
    vga_scan_out(&p);
    // The cursor's exterior top row at (cx + 1, cy) on screen; the bar's edge at row 185.
    const int cx = menu->scrolling_screen.cursor_x;
    const int cy = menu->scrolling_screen.cursor_y;
    const bool light = (menu->scrolling_screen.cursor_frame / 21) % 2 != 0;
    EXPECT_EQ(screen_index(p, cx + 1, cy),
              light ? menu->colour_scrolling_screen_cursor_exterior_light
                    : menu->colour_scrolling_screen_cursor_exterior_dark);
    EXPECT_EQ(screen_index(p, 5, 185), menu->colour_status_bar_edge);

    pane_open();
    ASSERT_EQ(menu->actions_pane.side, 1);
    while (menu->actions_pane.slide < 148) {
        pane_slide_in(&menu->actions_pane);
        menu->actions_pane.cursor_frame++;
        frame_shown();
    }
    frame_shown();
    shot("pane_left");
    vga_scan_out(&p);
    EXPECT_EQ(screen_index(p, 147, 100), menu->colour_actions_pane_edge);
    EXPECT_EQ(screen_index(p, 0, 100), menu->colour_actions_pane_a);

    menu->actions_pane = brivane_actions_pane{};
    menu->scrolling_screen.scroll_x = 160;
    cursor_on(4, 1);
    pane_open();
    ASSERT_EQ(menu->actions_pane.side, -1);
    while (menu->actions_pane.slide < 148) {
        pane_slide_in(&menu->actions_pane);
        frame_shown();
    }
    menu->actions_pane.cursor_item = 2;
    menu->actions_pane.cursor_y = menu->actions_pane.items[2].y;
    menu->actions_pane.cursor_h = menu->actions_pane.items[2].h;
    frame_shown();
    frame_shown();
    shot("pane_right");
    vga_scan_out(&p);
    EXPECT_EQ(screen_index(p, 320 - 148, 100), menu->colour_actions_pane_edge);

    menu->actions_pane = brivane_actions_pane{};
    menu->calibration_bar.active = 1;
    menu->calibration_bar.step = 3;
    menu->calibration_frame_redraw = 1;
    std::snprintf(menu->calibration_bar.readout, CALIBRATION_READOUT_LENGTH, "%04d,%04d", 348, 612);
    menu->gamepad.channels[0].axis_position = 128;
    menu->gamepad.channels[1].axis_position = -200;
    brivane_status_bar_update(&menu->status_bar, "Centre gamepad and press button. ESC cancels.",
                              &menu->font_palette_status_bar_information_text);
    for (int f = 0; f < 20; f++)
        frame_shown();
    ASSERT_EQ(menu->status_bar_height, 47);
    shot("calibration");
    vga_scan_out(&p);
    // The marker at (158 + 7, 29 - 11) of the bar, the bar from row 153.
    EXPECT_EQ(screen_index(p, 165, 153 + 18), 255);
    EXPECT_EQ(screen_index(p, 164, 153 + 18), 0);
}

TEST_F(frame_picture_test, the_opening_wave_shows_tiles_at_their_levels)
{
    video_palette_write(menu->palette_332);
    collection(5, 4, {22});
    cursor_on(0, 0);
    for (int f = 1; f <= 12; f++) {
        opening_wave(menu, f);
        frame_shown();
    }
    shot("opening");
    vga_picture p;
    vga_scan_out(&p);
    // Slot (3, 3) is still at level 0, black; slot (0, 0) fully shown.
    const region2d dark = brivane_scrolling_screen_get_absolute_region_for_tile_slot(menu, 3, 3);
    const region2d lit = brivane_scrolling_screen_get_absolute_region_for_tile_slot(menu, 0, 0);
    EXPECT_EQ(screen_index(p, dark.x + 30, dark.y + 10), 0);
    EXPECT_EQ(screen_index(p, lit.x + 30, lit.y + 10), picture_byte(0, 30, 10));
}

}   // namespace
