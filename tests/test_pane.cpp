// Tests of the actions pane (its entries, its drawing and cursor) and of the status bar (its
// message redraw levels, the calibration panel, the height and the split line), read back
// from the emulated VGA's planes and registers.
#include "render/actions_pane_draw.h"
#include "render/status_bar_draw.h"
#include "app/status_bar.h"

#include <string>
#include <vector>

#include "menu_harness.h"
#include "support.h"

namespace {

// Filling video memory with this value first lets a test tell written pixels from untouched ones:
// a pixel that still reads SENTINEL was not drawn.
constexpr uint8_t SENTINEL = 0x01;   // no theme colour and no shade of a theme text colour
constexpr int H = 10;                // the test font's line height
constexpr int GLYPH = 5;             // its glyphs: 5 wide, rows 1 to 8 of the line
constexpr uint8_t CRTC_LINE_COMPARE = 0x18;
constexpr uint8_t CRTC_OVERFLOW = 0x07;
constexpr uint8_t CRTC_MAXIMUM_SCAN_LINE = 0x09;
constexpr uint8_t ATTRIBUTE_MODE_CONTROL = 0x10;

int line_compare()
{
    return vga_register(VGA_CRTC, CRTC_LINE_COMPARE) |
           ((vga_register(VGA_CRTC, CRTC_OVERFLOW) & 0x10) << 4) |
           ((vga_register(VGA_CRTC, CRTC_MAXIMUM_SCAN_LINE) & 0x40) << 3);
}

// Fixture for the pane and, by inheritance, the status bar: a Mode X screen and a menu with a
// one-slot grid. A test calls game() first, then pane_open(), then a draw function, and compares
// pixels with the colours the menu holds.
class pane_test : public fresh_state {
protected:
    void SetUp() override
    {
        fresh_state::SetUp();
        video_mode_modex_320_200(320);
        // The font is loaded from a real file, so the harness font is first written to the scratch
        // directory, and the path that write() returns is what gets loaded.
        chr_font *font = chr_font_load(dir.write("VEVA12.CHR", harness_font_file()).c_str());
        ASSERT_NE(font, nullptr);
        menu = harness_menu_new(font);
        harness_grid_layout(menu, 1, 1);
    }

    void TearDown() override
    {
        harness_menu_free(menu);
        fresh_state::TearDown();
    }

    // The game in slot (0, 0), selected, with these actions.
    brivane_item *game(const std::vector<std::string> &actions)
    {
        // The pane functions take only the menu, so the selection is how the pane finds this
        // game's actions. Call this before pane_open().
        brivane_item *item = harness_item_add(menu, 0, 0, "Game", actions);
        menu->selected_item = item;
        return item;
    }

    // The pane fully open on side (1 left of the view, -1 right of it) with the view at (0, 0).
    void pane_open(int16_t side)
    {
        // Sets by hand the state of a pane that has finished sliding, so no animation frames have
        // to be run.
        brivane_actions_pane &pane = menu->actions_pane;
        pane.side = side;
        pane.slide = ACTIONS_PANE_WIDTH;
        pane.phase = 1;
        // The pane lies just outside the 320-pixel view: on side 1 its columns are
        // -ACTIONS_PANE_WIDTH to -1, on side -1 they start at 320. The pixel checks therefore use
        // negative columns or columns past the view.
        pane.x = static_cast<int16_t>(side == 1 ? -ACTIONS_PANE_WIDTH : 320);
        pane.y = 0;
        pane.scroll_y = 0;
        // Builds the entry list from the selected item, so game() must have run by now.
        brivane_actions_pane_populate_items(menu);
    }

    // The pane's full width over the 200 visible rows. It takes x from the pane, so it is right
    // only after pane_open().
    region2d pane_whole() const
    {
        return region2d{menu->actions_pane.x, 0, ACTIONS_PANE_WIDTH, 200};
    }

    // Background colour expected at a page position. The parity test also holds for the negative
    // columns of a pane on the left: (-1 + 0) & 1 is 1, so column -1 of row 0 has colour b.
    uint8_t checker(int x, int y) const
    {
        return ((x + y) & 1) ? menu->colour_actions_pane_b : menu->colour_actions_pane_a;
    }

    // Colour expected on a lit glyph pixel of an entry.
    uint8_t pane_text() const
    {
        return menu->font_palette_actions_pane_item_text.entries[6].colour332;
    }

    scratch_directory dir;
    // Stays null if the font assertion ends SetUp early; the test framework still runs TearDown in
    // that case.
    brivane_menu *menu = nullptr;
};

// Checks the vertical layout: the first entry starts at 6, and the closing entry follows after the
// line height, a gap of 5 and 8 more, at 6 + 10 + 5 + 8 = 29. A null action is what marks the
// closing entry.
TEST_F(pane_test, one_action_gives_its_entry_and_cancel_below_it)
{
    brivane_item *item = game({"Play"});
    pane_open(1);
    const brivane_actions_pane &pane = menu->actions_pane;
    ASSERT_EQ(pane.no_items, 2);
    EXPECT_EQ(pane.items[0].y, 6);
    EXPECT_EQ(pane.items[0].h, H);
    EXPECT_EQ(pane.items[0].action, item->actions.first->data);
    EXPECT_EQ(pane.items[1].y, 6 + H + 5 + 8);
    EXPECT_EQ(pane.items[1].h, H);
    EXPECT_EQ(pane.items[1].action, nullptr);
    EXPECT_EQ(pane.cursor_item, 0);
    EXPECT_EQ(pane.cursor_y, 6);
    EXPECT_EQ(pane.cursor_h, H);
}

// With 35 actions the last five are left out, and the closing entry still gets its place at index
// 30.
TEST_F(pane_test, more_than_thirty_actions_list_the_first_thirty_then_cancel)
{
    std::vector<std::string> names;
    for (int i = 0; i < 35; i++)
        names.push_back("Action " + std::to_string(i));
    brivane_item *item = game(names);
    pane_open(1);
    const brivane_actions_pane &pane = menu->actions_pane;
    ASSERT_EQ(pane.no_items, ACTIONS_PANE_ITEMS);
    llist_item *node = item->actions.first;
    // The list node advances with the index, so this also proves that the entries keep the order
    // of the game's action list. Each one-line entry takes 15 rows.
    for (int i = 0; i < ACTIONS_PANE_ACTIONS; i++, node = node->next) {
        EXPECT_EQ(pane.items[i].action, node->data) << i;
        EXPECT_EQ(pane.items[i].y, 6 + i * (H + 5)) << i;
    }
    EXPECT_EQ(pane.items[30].action, nullptr);
    // 6 + 30 * 15 + 8 = 464, far below the 200-row view: entry positions are not limited to what
    // is visible.
    EXPECT_EQ(pane.items[30].y, 6 + 30 * (H + 5) + 8);
}

// Five words of 29 pixels with 6-pixel gaps: four fill the 134-pixel column exactly.
TEST_F(pane_test, a_long_name_wraps_at_a_space_onto_a_second_line)
{
    brivane_item *item = game({"AAAAA BBBBB CCCCC DDDDD EEEEE", "Next"});
    pane_open(1);
    const brivane_actions_pane &pane = menu->actions_pane;
    const brivane_action *action = static_cast<brivane_action *>(item->actions.first->data);
    // The name is already wrapped before anything is drawn. The newline stands in the place of the
    // space, so the string keeps its length and the action's own text is what changed.
    EXPECT_STREQ(action->name, "AAAAA BBBBB CCCCC DDDDD\nEEEEE");
    EXPECT_EQ(pane.items[0].h, 2 * H);
    // The wrapped entry is 20 rows high and pushes down what follows: the next entry is at 6 + 20
    // + 5 = 31 and the closing one at 31 + 10 + 5 + 8 = 54.
    EXPECT_EQ(pane.items[1].y, 6 + 2 * H + 5);
    EXPECT_EQ(pane.items[2].y, 6 + 2 * H + 5 + H + 5 + 8);

    const region2d whole = pane_whole();
    brivane_modex_draw_actions_pane(menu, &whole);
    const int px = pane.x;
    // The second line starts back at the text column, one line lower.
    EXPECT_EQ(harness_pixel(0, px + 7, 6 + H + 1), pane_text());
    // Last column of the fourth word: 7 + 4 * 29 + 3 * 6 - 1 = 140 from the pane's left, which is
    // column 133 of the text. It has to be lit, as a line of exactly the column's width must not
    // be cut or wrapped earlier.
    EXPECT_EQ(harness_pixel(0, px + 7 + 4 * 29 + 3 * 6 - 1, 7), pane_text());
    EXPECT_EQ(harness_pixel(0, px + 7 + 29, 6 + H + 1), checker(px + 7 + 29, 6 + H + 1));
}

TEST_F(pane_test, a_word_wider_than_the_column_is_cut_at_its_right_edge)
{
    // Thirty glyphs at 6 pixels each need about 180 pixels and there is no space to wrap at, so
    // clipping is all that can keep the name inside the 134-pixel column.
    game({std::string(30, 'W')});
    pane_open(1);
    const region2d whole = pane_whole();
    brivane_modex_draw_actions_pane(menu, &whole);
    const int px = menu->actions_pane.x;
    // Column 133 of the text is glyph 22's second column, column 134 its third.
    EXPECT_EQ(harness_pixel(0, px + 140, 7), pane_text());
    EXPECT_EQ(harness_pixel(0, px + 141, 7), checker(px + 141, 7));
    // Column 138 of the text is where glyph 23 would begin (23 * 6), so the glyphs after the cut
    // one must be dropped too.
    EXPECT_EQ(harness_pixel(0, px + 145, 7), checker(px + 145, 7));
}

// One side of the view and where the pane's edge line must then be. A pane to the left of the grid
// touches it with its last column, one to the right with its first.
struct edge_case {
    int16_t side;
    int edge_offset;    // the edge line's column, from the pane's left
    int other_offset;   // the column at the pane's other side
};

// Adds a parameter to the plain fixture, so the same test body runs once for each case listed in
// the instantiation below it.
class pane_edge_test : public pane_test, public ::testing::WithParamInterface<edge_case> {};

TEST_P(pane_edge_test, the_edge_line_is_the_column_next_to_the_grid)
{
    const edge_case c = GetParam();
    game({"Play"});
    pane_open(c.side);
    const region2d whole = pane_whole();
    brivane_modex_draw_actions_pane(menu, &whole);
    const int px = menu->actions_pane.x;
    for (int y = 0; y < 200; y++) {
        ASSERT_EQ(harness_pixel(0, px + c.edge_offset, y), menu->colour_actions_pane_edge) << y;
        // The opposite column must show plain background, which proves that the edge line is drawn
        // on one side only.
        ASSERT_EQ(harness_pixel(0, px + c.other_offset, y), checker(px + c.other_offset, y)) << y;
    }
    // The entry's text and the closing entry's.
    EXPECT_EQ(harness_pixel(0, px + 7, 7), pane_text());
    // Row 0 of a text line holds no glyph pixels, so the background shows through there; the
    // column after the 5-pixel glyph is likewise background.
    EXPECT_EQ(harness_pixel(0, px + 7, 6), checker(px + 7, 6));
    EXPECT_EQ(harness_pixel(0, px + 7 + GLYPH, 7), checker(px + 7 + GLYPH, 7));
    // First glyph row of the closing entry: 6 + 10 + 5 + 8 + 1 = 30.
    EXPECT_EQ(harness_pixel(0, px + 7, 6 + H + 5 + 8 + 1), pane_text());
}

INSTANTIATE_TEST_SUITE_P(sides, pane_edge_test,
                         ::testing::Values(edge_case{1, ACTIONS_PANE_WIDTH - 1, 0},
                                           edge_case{-1, 0, ACTIONS_PANE_WIDTH - 1}));

TEST_F(pane_test, the_pane_draws_only_inside_the_region)
{
    game({"Play", "Setup"});
    pane_open(-1);
    harness_video_fill(SENTINEL);
    // The pane starts at 320, so the region covers columns 323 to 372. Neither end falls on a
    // multiple of four, the group of pixels that shares one address in Mode X, so the drawing has
    // to mask planes at both edges.
    const region2d region{static_cast<int16_t>(menu->actions_pane.x + 3), 5, 50, 40};
    brivane_modex_draw_actions_pane(menu, &region);
    const int px = menu->actions_pane.x;
    for (int y = 0; y < 200; y++) {
        // Two columns beyond each side of the pane are scanned as well, to catch drawing that
        // spills out of the pane itself.
        for (int x = px - 2; x < px + ACTIONS_PANE_WIDTH + 2; x++) {
            const bool inside = x >= region.x && x < region.x + region.w && y >= region.y &&
                                y < region.y + region.h;
            // One comparison checks both directions: each pixel inside the region must have been
            // painted, and each one outside must still hold the fill.
            ASSERT_EQ(harness_pixel(0, x, y) != SENTINEL, inside) << x << "," << y;
        }
    }
}

// A cursor animation frame and whether the box must then have its light colours.
struct cursor_case {
    int16_t frame;
    bool light;
};

class pane_cursor_test : public pane_test, public ::testing::WithParamInterface<cursor_case> {};

// Entry 0 at y 6, 10 high: the box spans 140 x 16 from (px + 4, 2).
TEST_P(pane_cursor_test, the_cursor_box_surrounds_the_entry_in_its_phase_colours)
{
    const cursor_case c = GetParam();
    game({"Play"});
    pane_open(-1);
    menu->actions_pane.cursor_frame = c.frame;
    harness_video_fill(SENTINEL);
    const region2d view = pane_whole();
    brivane_modex_draw_actions_pane_cursor(menu, &view);
    const uint8_t exterior = c.light ? menu->colour_actions_pane_cursor_exterior_light
                                     : menu->colour_actions_pane_cursor_exterior_dark;
    const uint8_t interior = c.light ? menu->colour_actions_pane_cursor_interior_light
                                     : menu->colour_actions_pane_cursor_interior_dark;
    const int l = menu->actions_pane.x + 4;
    const int r = menu->actions_pane.x + 143;
    const int t = 2;
    const int b = 2 + 16 - 1;
    // The top and bottom rows are exterior colour over their full width, corners included, so the
    // loop for the sides starts one row further in.
    for (int x = l; x <= r; x++) {
        EXPECT_EQ(harness_pixel(0, x, t), exterior) << x;
        EXPECT_EQ(harness_pixel(0, x, b), exterior) << x;
    }
    for (int y = t + 1; y < b; y++) {
        EXPECT_EQ(harness_pixel(0, l, y), exterior) << y;
        EXPECT_EQ(harness_pixel(0, r, y), exterior) << y;
        EXPECT_EQ(harness_pixel(0, l + 1, y), interior) << y;
        EXPECT_EQ(harness_pixel(0, r - 1, y), interior) << y;
    }
    // Two opposite corners of the inner outline, which lies one pixel inside the outer one.
    EXPECT_EQ(harness_pixel(0, l + 1, t + 1), interior);
    EXPECT_EQ(harness_pixel(0, r - 1, b - 1), interior);
    // The cursor is an outline and not a filled box: the pixel just inside the two lines keeps the
    // fill, so an entry's text under the cursor would survive.
    EXPECT_EQ(harness_pixel(0, l + 2, t + 2), SENTINEL);
    // One pixel beyond each of the four sides must be untouched.
    EXPECT_EQ(harness_pixel(0, l - 1, t), SENTINEL);
    EXPECT_EQ(harness_pixel(0, r + 1, t), SENTINEL);
    EXPECT_EQ(harness_pixel(0, l, t - 1), SENTINEL);
    EXPECT_EQ(harness_pixel(0, l, b + 1), SENTINEL);
}

// The frames sit on both sides of each change: dark at 0 and 23, light at 24 and 47, dark again at
// 48. The shade thus changes after 24 frames.
INSTANTIATE_TEST_SUITE_P(phases, pane_cursor_test,
                         ::testing::Values(cursor_case{0, false}, cursor_case{23, false},
                                           cursor_case{24, true}, cursor_case{47, true},
                                           cursor_case{48, false}));

TEST_F(pane_test, equal_cursor_colours_draw_only_the_inner_outline)
{
    game({"Play"});
    pane_open(1);
    // Makes the dark pair equal, which is the condition for leaving out the outer outline. The box
    // spans rows 2 to 17 as before, so its inner corners are at (l + 1, 3) and (l + 138, 16).
    menu->colour_actions_pane_cursor_exterior_dark = menu->colour_actions_pane_cursor_interior_dark;
    harness_video_fill(SENTINEL);
    const region2d view = pane_whole();
    brivane_modex_draw_actions_pane_cursor(menu, &view);
    const int l = menu->actions_pane.x + 4;
    EXPECT_EQ(harness_pixel(0, l, 2), SENTINEL);
    EXPECT_EQ(harness_pixel(0, l, 10), SENTINEL);
    EXPECT_EQ(harness_pixel(0, l + 1, 3), menu->colour_actions_pane_cursor_interior_dark);
    EXPECT_EQ(harness_pixel(0, l + 138, 16), menu->colour_actions_pane_cursor_interior_dark);
}

TEST_F(pane_test, drawing_a_pane_with_an_empty_region_fails_its_assertion)
{
    game({"Play"});
    pane_open(1);
    // A width of zero is enough to make the region empty, even with a height of 10.
    const region2d empty{0, 0, 0, 10};
    // The call runs in a child process, so its exit does not end the test program. Exit code 255
    // is required and the empty pattern accepts whatever is written to the error output.
    EXPECT_EXIT(brivane_modex_draw_actions_pane(menu, &empty), ::testing::ExitedWithCode(255), "");
}

// The status bar.

class status_bar_test : public pane_test {
protected:
    // Changes the message in the menu's record; the tests see the result on screen after the next
    // call that draws the bar.
    void message(const char *text, const chr_font_palette *palette)
    {
        brivane_status_bar_update(&menu->status_bar, text, palette);
    }

    // Background expected in the bar. Here y counts from the bar's own top row, not from the top
    // of the screen.
    uint8_t bar_checker(int x, int y) const
    {
        return ((x + y) & 1) ? menu->colour_status_bar_b : menu->colour_status_bar_a;
    }

    // Not the opposite of row_drawn(): a row painted in part fails both, so the tests accept only
    // rows that are wholly painted or wholly left alone.
    bool row_untouched(int y) const
    {
        for (int x = 0; x < 320; x++)
            if (harness_pixel(MODEX_PAGE_STATUS_BAR, x, y) != SENTINEL)
                return false;
        return true;
    }

    bool row_drawn(int y) const
    {
        for (int x = 0; x < 320; x++)
            if (harness_pixel(MODEX_PAGE_STATUS_BAR, x, y) == SENTINEL)
                return false;
        return true;
    }
};

// The bar's height and step before one draw call, whether calibration is active, and the height
// and split line expected after it.
struct split_case {
    int16_t height;
    int16_t step;
    int16_t calibrating;
    int16_t height_after;
    int line;
};

class split_test : public status_bar_test, public ::testing::WithParamInterface<split_case> {};

TEST_P(split_test, the_bar_steps_toward_its_height_and_the_split_shows_that_many_rows)
{
    const split_case c = GetParam();
    // One draw call moves the height by at most one step, so each case is a single frame of the
    // bar's animation.
    menu->status_bar_height = c.height;
    menu->status_bar_height_step = c.step;
    menu->calibration_bar.active = c.calibrating;
    brivane_modex_draw_status_bar_set_split_screen_registers(menu);
    EXPECT_EQ(menu->status_bar_height, c.height_after);
    EXPECT_EQ(line_compare(), c.line);
    // Bit 5 of the mode control register makes the VGA drop the pixel panning below the split, so
    // the bar stays still while the page pans.
    EXPECT_NE(vga_register(VGA_ATTRIBUTE, ATTRIBUTE_MODE_CONTROL) & 0x20, 0);
}

INSTANTIATE_TEST_SUITE_P(
    heights, split_test,
    ::testing::Values(split_case{-90, 2, 0, -88, 399}, split_case{13, 2, 0, 15, 369},
                      split_case{15, 2, 0, 15, 369}, split_case{15, 2, 1, 17, 365},
                      split_case{46, 2, 1, 47, 305}, split_case{47, 2, 0, 45, 309},
                      split_case{-90, 99, 0, 9, 381}, split_case{9, 99, 0, 15, 369},
                      split_case{201, 2, 0, 199, 1}, split_case{202, 2, 0, 200, 0x3FF},
                      split_case{400, 2, 0, 398, 0x3FF}));

TEST_F(status_bar_test, the_split_screen_shows_the_bar_below_the_page_unpanned)
{
    // The scanned picture holds real colours and not palette indexes, so the palette must be in
    // the DAC before colours can be compared.
    palette_generate_332_palette(menu->palette_332);
    video_palette_write(menu->palette_332);
    message("AB", &menu->font_palette_status_bar_welcome_text);
    menu->status_bar_height = 15;
    brivane_modex_draw_status_bar_set_split_screen_registers(menu);
    // Moves the page by one address, which is four pixels in Mode X, and the next line adds
    // panning. The bar must show neither shift.
    video_set_start_address(static_cast<uint16_t>(MODEX_PAGE_0_ORIGIN / 4 + 1));
    video_set_horizontal_pixel_panning(2);
    vga_picture picture;
    vga_scan_out(&picture);
    auto rgb = [&](int x, int y) {
        const uint8_t *p = &picture.rgb[3 * (y * picture.width + x)];
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    auto dac = [&](uint8_t index) {
        const uint8_t *v = &menu->palette_332[3 * index];
        // Widens a 6-bit DAC value to 8 bits by repeating its top two bits at the bottom, so that
        // full scale stays full scale: 63 gives 252 | 3 = 255, and 32 gives 128 | 2 = 130.
        auto e = [](uint8_t c) { return (c << 2) | (c >> 4); };
        return (e(v[0]) << 16) | (e(v[1]) << 8) | e(v[2]);
    };
    // A 15-row bar starts at screen row 200 - 15 = 185, and its first row is the edge line.
    for (int x = 0; x < 320; x++)
        ASSERT_EQ(rgb(x, 185), dac(menu->colour_status_bar_edge)) << x;
    EXPECT_EQ(rgb(0, 186), dac(bar_checker(0, 1)));
    EXPECT_EQ(rgb(1, 186), dac(bar_checker(1, 1)));
    // The first glyph pixel of the centred "AB", on bar row 4: 185 + 4 = 189. A bar that moved
    // with the page would not have it at column 154.
    EXPECT_EQ(rgb(154, 189), dac(menu->font_palette_status_bar_welcome_text.entries[6].colour332));
    // The row just above the bar still belongs to the page, where nothing was drawn.
    EXPECT_EQ(rgb(0, 184), dac(0));
}

// The two redraw requests before the call, the range of bar rows that must be repainted, and what
// is left of status_bar_redraw_all afterwards.
struct redraw_case {
    int16_t calibration_frame_redraw;
    int16_t redraw_all;
    int first_row;
    int last_row;
    int16_t redraw_all_after;
};

class redraw_test : public status_bar_test, public ::testing::WithParamInterface<redraw_case> {};

TEST_P(redraw_test, a_message_change_repaints_the_rows_its_redraw_level_asks_for)
{
    const redraw_case c = GetParam();
    menu->calibration_frame_redraw = c.calibration_frame_redraw;
    menu->status_bar_redraw_all = c.redraw_all;
    harness_video_fill(SENTINEL);
    message("AB", &menu->font_palette_status_bar_welcome_text);
    brivane_modex_draw_status_bar_set_split_screen_registers(menu);
    // 47 rows are checked, the bar's full height during calibration, so rows below the normal
    // 15-row bar are covered too.
    for (int y = 0; y < 47; y++) {
        if (y >= c.first_row && y <= c.last_row)
            EXPECT_TRUE(row_drawn(y)) << y;
        else
            EXPECT_TRUE(row_untouched(y)) << y;
    }
    // Drawing uses up the text change and the calibration request; if they stayed set, the next
    // frame would repaint for nothing.
    EXPECT_EQ(menu->status_bar.text_changed, 0);
    EXPECT_EQ(menu->calibration_frame_redraw, 0);
    EXPECT_EQ(menu->status_bar_redraw_all, c.redraw_all_after);
    // "AB" is 12 pixels wide with its spacing: it starts at 160 - 6, glyph rows 4 to 11.
    const uint8_t text = menu->font_palette_status_bar_welcome_text.entries[6].colour332;
    EXPECT_EQ(harness_pixel(-1, 154, 4), text);
    // Last column of "B": it starts at 154 + 6 = 160 and is 5 wide. Column 159 is the spacing
    // between the letters and shows background.
    EXPECT_EQ(harness_pixel(-1, 164, 11), text);
    EXPECT_EQ(harness_pixel(-1, 159, 4), bar_checker(159, 4));
    EXPECT_EQ(harness_pixel(-1, 153, 4), bar_checker(153, 4));
    EXPECT_EQ(harness_pixel(-1, 154, 3), bar_checker(154, 3));
    EXPECT_EQ(harness_pixel(-1, 154, 12), bar_checker(154, 12));
}

// A new message alone repaints rows 3 to 14, with redraw_all rows 0 to 14, and with the
// calibration request rows 0 to 46. When both requests are set the calibration one is served and
// redraw_all stays at 1 for a later draw.
INSTANTIATE_TEST_SUITE_P(levels, redraw_test,
                         ::testing::Values(redraw_case{0, 0, 3, 14, 0}, redraw_case{0, 1, 0, 14, 0},
                                           redraw_case{1, 0, 0, 46, 0},
                                           redraw_case{1, 1, 0, 46, 1}));

TEST_F(status_bar_test, an_unchanged_message_stores_nothing)
{
    // Clears any full-redraw request left by the set-up, so that an unchanged message is the one
    // condition being tested.
    menu->status_bar_redraw_all = 0;
    const uint32_t stores =
        harness_stores_of([&] { brivane_modex_draw_status_bar_set_split_screen_registers(menu); });
    EXPECT_EQ(stores, 0u);
}

TEST_F(status_bar_test, the_calibration_panel_has_a_white_frame_around_a_black_field)
{
    menu->calibration_frame_redraw = 1;
    message("Centre", &menu->font_palette_status_bar_information_text);
    brivane_modex_draw_status_bar_set_split_screen_registers(menu);
    EXPECT_EQ(harness_pixel(-1, 0, 0), menu->colour_status_bar_edge);
    // The frame's outer corners are (145, 16) and (174, 45), a square of 30 pixels. The black
    // field inside it runs from (146, 17) to (173, 44), 28 pixels each way.
    EXPECT_EQ(harness_pixel(-1, 145, 16), 255);
    EXPECT_EQ(harness_pixel(-1, 174, 45), 255);
    EXPECT_EQ(harness_pixel(-1, 146, 17), 0);
    EXPECT_EQ(harness_pixel(-1, 173, 44), 0);
    // Neighbours just outside the frame show the bar's background, so the frame is one pixel thick
    // and nothing is painted around it.
    EXPECT_EQ(harness_pixel(-1, 144, 16), bar_checker(144, 16));
    EXPECT_EQ(harness_pixel(-1, 175, 46), bar_checker(175, 46));
    EXPECT_EQ(harness_pixel(-1, 145, 15), bar_checker(145, 15));
}

// Stick positions on the two axes and the top left corner expected for the marker.
struct marker_case {
    int16_t x_position;
    int16_t y_position;
    int16_t x;
    int16_t y;
};

class marker_test : public status_bar_test, public ::testing::WithParamInterface<marker_case> {};

TEST_P(marker_test, the_marker_follows_the_stick_inside_the_black_field)
{
    const marker_case c = GetParam();
    menu->calibration_bar.active = 1;
    // The first draw paints the panel, which the marker needs as its background; the request is
    // used up by that call.
    menu->calibration_frame_redraw = 1;
    message("Centre", &menu->font_palette_status_bar_information_text);
    brivane_modex_draw_status_bar_set_split_screen_registers(menu);

    menu->calibration_bar.step = 3;
    // The marker is drawn centred first and moved by the next call, so the pixel check below also
    // proves that the old marker was erased.
    menu->gamepad.channels[0].axis_position = 0;
    menu->gamepad.channels[1].axis_position = 0;
    brivane_modex_draw_status_bar_set_split_screen_registers(menu);
    menu->gamepad.channels[0].axis_position = c.x_position;
    menu->gamepad.channels[1].axis_position = c.y_position;
    brivane_modex_draw_status_bar_set_split_screen_registers(menu);

    const region2d &m = menu->calibration_bar.marker;
    EXPECT_EQ(m.x, c.x);
    EXPECT_EQ(m.y, c.y);
    EXPECT_EQ(m.w, 3);
    EXPECT_EQ(m.h, 3);
    // Goes over the whole 28 x 28 field, so a remnant of the centred marker or a wrongly sized one
    // fails.
    for (int y = 17; y < 45; y++) {
        for (int x = 146; x < 174; x++) {
            const bool on = x >= c.x && x < c.x + 3 && y >= c.y && y < c.y + 3;
            ASSERT_EQ(harness_pixel(-1, x, y), on ? 255 : 0) << x << "," << y;
        }
    }
}

// Full right and down puts the far corner on the field's last pixel, (173, 44).
INSTANTIATE_TEST_SUITE_P(positions, marker_test,
                         ::testing::Values(marker_case{256, 256, 171, 42},
                                           marker_case{-256, -256, 146, 17},
                                           marker_case{0, 0, 158, 29},
                                           marker_case{17, -18, 158, 28},
                                           marker_case{240, -240, 171, 17}));

// Step 4 shows the marker and step 0 does not. Leaving the marker's steps must clear its pixels
// and set its recorded size to zero.
TEST_F(status_bar_test, steps_without_the_marker_erase_it)
{
    menu->calibration_bar.active = 1;
    menu->calibration_frame_redraw = 1;
    message("Accept", &menu->font_palette_status_bar_information_text);
    brivane_modex_draw_status_bar_set_split_screen_registers(menu);
    menu->calibration_bar.step = 4;
    menu->gamepad.channels[0].axis_position = 256;
    brivane_modex_draw_status_bar_set_split_screen_registers(menu);
    // Makes sure the marker really was on screen, since otherwise the checks for black afterwards
    // would prove nothing.
    ASSERT_EQ(harness_pixel(-1, 171, 29), 255);
    menu->calibration_bar.step = 0;
    brivane_modex_draw_status_bar_set_split_screen_registers(menu);
    EXPECT_EQ(menu->calibration_bar.marker.w, 0);
    EXPECT_EQ(menu->calibration_bar.marker.h, 0);
    EXPECT_EQ(harness_pixel(-1, 171, 29), 0);
    EXPECT_EQ(harness_pixel(-1, 173, 31), 0);
}

// Nine digits of 5 + 1 pixels: a 54 x 10 box from (176, 31 - 5).
TEST_F(status_bar_test, the_readout_is_drawn_every_frame_over_its_own_box)
{
    menu->calibration_bar.active = 1;
    // Gives "0348,0037": four digits, a comma and four digits, the nine characters that make the
    // box 54 pixels wide.
    std::snprintf(menu->calibration_bar.readout, CALIBRATION_READOUT_LENGTH, "%04d,%04d", 348, 37);
    // With no new message and no redraw request, the readout is what remains to be drawn, so
    // pixels outside its box must keep the fill.
    menu->status_bar_redraw_all = 0;
    harness_video_fill(SENTINEL);
    brivane_modex_draw_status_bar_set_split_screen_registers(menu);
    const uint8_t text = menu->font_palette_status_bar_information_text.entries[6].colour332;
    EXPECT_EQ(harness_pixel(-1, 176, 26), bar_checker(176, 26));
    EXPECT_EQ(harness_pixel(-1, 176, 27), text);
    // The box's last pixel, 176 + 54 - 1 and 26 + 10 - 1. It is background and not the fill, so
    // the box is painted whole and old digits cannot show through.
    EXPECT_EQ(harness_pixel(-1, 229, 35), bar_checker(229, 35));
    // First column of the ninth character, which proves that the text is drawn to its end.
    EXPECT_EQ(harness_pixel(-1, 176 + 8 * 6, 27), text);
    EXPECT_EQ(harness_pixel(-1, 230, 26), SENTINEL);
    EXPECT_EQ(harness_pixel(-1, 175, 30), SENTINEL);
    EXPECT_EQ(harness_pixel(-1, 176, 25), SENTINEL);
    EXPECT_EQ(harness_pixel(-1, 176, 36), SENTINEL);
}

TEST_F(status_bar_test, a_null_record_fails_its_assertion)
{
    // As with the empty pane region, the failed assertion ends a child process with code 255.
    EXPECT_EXIT(brivane_modex_draw_status_bar_set_split_screen_registers(nullptr),
                ::testing::ExitedWithCode(255), "");
}

}   // namespace
