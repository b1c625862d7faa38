// Tests of navigation: the grid set-up, the cursor and the view that follows it, letter
// jumps, leaving and launching from the grid, and the actions pane's opening, sliding,
// cursor, list scrolling, launching and closing, on a harness-filled menu record.
#include "app/actions_pane.h"
#include "app/scrolling_screen.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hardware/adlibsfx.h"
#include "menu_harness.h"
#include "opl2.h"
#include "support.h"

namespace {

constexpr int H = 10;   // the test font's line height: a one-line entry is 10 high

// A game's action as plain strings; game() turns it into the allocated records that the menu uses.
struct action_recipe {
    std::string name;
    std::vector<std::string> lines;
};

// The order matters: the first entry is what activating the game on the grid launches, and the
// second can be reached only through the pane.
const std::vector<action_recipe> PLAY_AND_SETUP = {
    {"Play", {"CD \\GAMES\\PINBALL", "PINBALL.EXE"}},
    {"Setup", {"SETUP.EXE"}},
};

// The sound effects played since the last call, by number: each blip keys channel 1 on with
// the frequency number 700 - 50 x effect.
std::vector<int> sounds_played()
{
    // The card's writes are taken away, so calling this and ignoring the result discards the
    // sounds so far. The samples are fetched along with them and not used.
    std::vector<int16_t> samples;
    std::vector<opl2_write> writes;
    opl2_take(&samples, &writes);
    std::vector<int> effects;
    // The frequency number is split over two registers, and its low byte must come before the
    // key-on. Effect 2 has 700 - 100 = 600 = 0x258: 0x58 goes to 0xA0, the top bits 2 go to 0xB0
    // with the key-on bit 0x20, and (700 - 600) / 50 gives 2 back. Writes to 0xB0 without that bit
    // are key-offs and are skipped.
    int low = 0;
    for (const opl2_write &w : writes) {
        if (w.reg == 0xA0)
            low = w.value;
        else if (w.reg == 0xB0 && (w.value & 0x20))
            effects.push_back((700 - (((w.value & 3) << 8) | low)) / 50);
    }
    return effects;
}

using effects = std::vector<int>;
using triggers = brivane_interface_triggers;

triggers press(int16_t triggers::*field)
{
    // The empty braces set all other triggers to zero, so exactly one is pressed.
    triggers t{};
    t.*field = 1;
    return t;
}

const triggers LEFT = press(&triggers::left);
const triggers UP = press(&triggers::up);
const triggers DOWN = press(&triggers::down);
const triggers RIGHT = press(&triggers::right);
const triggers ACTIVATE = press(&triggers::activate);
const triggers OPEN_ACTIONS = press(&triggers::open_actions);
const triggers BACK = press(&triggers::back);
const triggers CALIBRATE = press(&triggers::calibrate);

triggers letter(char c)
{
    triggers t{};
    t.letter = c;
    return t;
}

// Never gathered together, but the letter alone decides.
triggers letter_and_right(char c)
{
    triggers t = letter(c);
    t.right = 1;
    return t;
}

}   // namespace

// Each test runs in a scratch directory of its own, where a launch writes VANERUN.BAT, with
// the AdLib acquired so that the sound effects can be heard in the card's writes.
class navigation_test : public fresh_state {
protected:
    void SetUp() override
    {
        fresh_state::SetUp();
        // Kept before the directory changes, so that TearDown can go back.
        home = std::filesystem::current_path().string();
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        chr_font *font = chr_font_load(dir.write("VEVA12.CHR", harness_font_file()).c_str());
        ASSERT_NE(font, nullptr);
        menu = harness_menu_new(font);
        // The fixture allocates this string itself and releases it in TearDown, while the menu
        // record that points to it still exists.
        menu->batch_ruzaro_epilogue_commands = memory_string_copy("C:\r\nCD C:\\\r\n");
        adlib_acquire(&menu->adlib);
        ASSERT_EQ(menu->adlib.acquired, 1);
        // Drops whatever the card was sent while it was being acquired.
        sounds_played();
    }

    void TearDown() override
    {
        memory_release(menu->batch_ruzaro_epilogue_commands);
        harness_menu_free(menu);
        // Leaves the scratch directory before the member dir is destroyed along with the fixture.
        EXPECT_EQ(chdir(home.c_str()), 0);
        fresh_state::TearDown();
    }

    // A game in slot (x, y) with these actions and their lines.
    brivane_item *game(int x, int y, const char *name, const std::vector<action_recipe> &actions)
    {
        // The item is placed in the grid slot at once, but the grid does not look at it until the
        // next update.
        brivane_item *item = harness_item_add(menu, x, y, name, {});
        for (const action_recipe &recipe : actions) {
            brivane_action *action = brivane_action_allocate();
            action->name = memory_string_copy(recipe.name.c_str());
            // The lists hold pointers, so the lines and names are allocated copies and not the
            // recipe's own strings. Appending at the end keeps the recipe's order, which is the
            // order of the pane's entries.
            for (const std::string &line : recipe.lines)
                llist_append_item_end(&action->body_lines, memory_string_copy(line.c_str()));
            llist_append_item_end(&item->actions, action);
        }
        return item;
    }

    // The grid of w columns and h rows set up as start-up does, with the cursor on slot
    // (x, y) as BRIVANE.INI gave it; the welcome message is then marked as already drawn.
    void grid(int w, int h, int32_t x = 0, int32_t y = 0)
    {
        // The size and the saved slot must be in place before the set-up runs, because it lays out
        // the grid and clamps the slot from them.
        menu->db->grid_w = static_cast<int16_t>(w);
        menu->db->grid_h = static_cast<int16_t>(h);
        menu->scrolling_screen.cursor_slot_x = x;
        menu->scrolling_screen.cursor_slot_y = y;
        brivane_scrolling_screen_init(menu);
        // Cleared so that a 1 seen later means a message set after the set-up.
        menu->status_bar.text_changed = 0;
        sounds_played();
    }

    // One frame of the pane or the grid, chosen as the main loop chooses (the calibration
    // screen, which the loop would run first, is left out).
    void frame(brivane_interface_triggers t = {})
    {
        // A side of 0 means that the pane is closed; 1 is a pane on the left and -1 one on the
        // right.
        if (menu->actions_pane.side != 0)
            brivane_actions_pane_update(menu, t);
        else
            brivane_scrolling_screen_update(menu, t);
    }

    void frames(int n)
    {
        for (int i = 0; i < n; i++)
            frame();
    }

    // The pane opened over the game under the cursor and slid fully in.
    void pane_open()
    {
        // The first frame only opens the pane, with its slide at 0. The 15 that follow move it 10
        // pixels each, the last one 8, to its full 148. Dropping the sounds at the end keeps the
        // opening blip out of the caller's checks.
        frame(OPEN_ACTIONS);
        ASSERT_NE(menu->actions_pane.side, 0);
        frames(15);
        ASSERT_EQ(menu->actions_pane.phase, 1);
        sounds_played();
    }

    // Where the cursor box of slot (column, row) lies: 3 pixels up and left of its tile.
    int place_x(int column) const { return menu->scrolling_screen.grid_area.x + 79 * column - 3; }
    // Both places are on the whole grid, before scrolling. In a 3 x 2 grid, whose area starts at
    // (43, 55), slot (1, 1) has its box at 43 + 79 - 3 = 119 and 55 + 39 - 3 = 91.
    int place_y(int row) const { return menu->scrolling_screen.grid_area.y + 39 * row - 3; }

    void expect_slot(int32_t x, int32_t y) const
    {
        EXPECT_EQ(menu->scrolling_screen.cursor_slot_x, x);
        EXPECT_EQ(menu->scrolling_screen.cursor_slot_y, y);
    }

    void expect_status(const char *text, const chr_font_palette &palette) const
    {
        // The text alone does not settle it: welcome, game name and error messages each have a
        // palette of their own, and an empty text still carries one.
        EXPECT_STREQ(menu->status_bar.text, text);
        EXPECT_EQ(std::memcmp(&menu->status_bar.palette, &palette, sizeof palette), 0);
    }

    // A directory of that name would count as written too, so the tests that put one there to make
    // the write fail do not use this.
    bool batch_written() const { return std::filesystem::exists(dir.path() + "/VANERUN.BAT"); }

    scratch_directory dir;
    std::string home;
    brivane_menu *menu = nullptr;
};

// Set-up of the grid.

TEST_F(navigation_test, init_centres_the_grid_at_least_10_pixels_in_and_borders_its_frame)
{
    struct layout_case {
        int w, h;
        int32_t bordered;
        region2d area, frame;
    };
    // A grid of n columns is 79 n - 3 wide and one of n rows 39 n - 3 high, as the last tile has
    // no gap after it. Two columns give 155 and x = (320 - 155) / 2 = 82. The border adds one
    // pixel on each side of the frame and does not move the area.
    const layout_case cases[] = {
        {2, 1, 1, {82, 74, 155, 36}, {81, 73, 157, 38}},
        {3, 2, 0, {43, 55, 234, 75}, {43, 55, 234, 75}},
        {4, 5, 1, {10, 10, 313, 192}, {9, 9, 315, 194}},   // (320 - 313) / 2 is 3, raised
        {26, 9, 0, {10, 10, 2051, 348}, {10, 10, 2051, 348}},
    };
    for (const layout_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        menu->scrolling_screen_tiles_bordered = c.bordered;
        // Stale values, to show that the set-up works out the view afresh.
        menu->scrolling_screen.scroll_x = 50;
        menu->scrolling_screen.scroll_y = 50;
        grid(c.w, c.h);
        const brivane_scrolling_screen &s = menu->scrolling_screen;
        EXPECT_EQ(s.grid_area.x, c.area.x);
        EXPECT_EQ(s.grid_area.y, c.area.y);
        EXPECT_EQ(s.grid_area.w, c.area.w);
        EXPECT_EQ(s.grid_area.h, c.area.h);
        EXPECT_EQ(s.grid_frame.x, c.frame.x);
        EXPECT_EQ(s.grid_frame.y, c.frame.y);
        EXPECT_EQ(s.grid_frame.w, c.frame.w);
        EXPECT_EQ(s.grid_frame.h, c.frame.h);
        EXPECT_EQ(s.scroll_x, 0);
        EXPECT_EQ(s.scroll_y, 0);
        EXPECT_EQ(s.cursor_x, c.area.x - 3);
        EXPECT_EQ(s.cursor_y, c.area.y - 3);
        expect_status("Welcome to brivane!", menu->font_palette_status_bar_welcome_text);
        EXPECT_EQ(menu->selected_item, nullptr);
    }
}

TEST_F(navigation_test, init_brings_a_saved_slot_inside_a_smaller_grid_with_the_view_on_it)
{
    struct saved_case {
        int32_t x, y;
        int32_t want_x, want_y;
        int16_t scroll_x;
    };
    // A 5 x 3 grid is 392 pixels wide at x 10: the view reaches at most 95 to the right.
    const saved_case cases[] = {
        {40, 12, 4, 2, 95},
        {-3, -70000, 0, 0, 0},
        {2, 1, 2, 1, 0},    // its cursor at 165, inside the view's band
        {3, 0, 3, 0, 63},   // at 244: the view moves until the cursor is 181 from its edge
    };
    for (const saved_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        grid(5, 3, c.x, c.y);
        expect_slot(c.want_x, c.want_y);
        EXPECT_EQ(menu->scrolling_screen.cursor_x, place_x(c.want_x));
        EXPECT_EQ(menu->scrolling_screen.cursor_y, place_y(c.want_y));
        EXPECT_EQ(menu->scrolling_screen.scroll_x, c.scroll_x);
        // Three rows are 114 pixels high and fit in the view, so it never moves down.
        EXPECT_EQ(menu->scrolling_screen.scroll_y, 0);
    }
}

// The cursor on the grid.

TEST_F(navigation_test, cursor_moves_one_slot_with_a_sound_and_shows_the_games_name)
{
    grid(3, 2);
    brivane_item *beta = game(1, 0, "Beta", PLAY_AND_SETUP);
    frame(RIGHT);
    expect_slot(1, 0);
    EXPECT_EQ(menu->selected_item, beta);
    // The braces hold a list of effects: this is one element, effect 0, and effects{5} further
    // down is effect 5 once, not five entries. Empty braces mean silence.
    EXPECT_EQ(sounds_played(), effects{0});
    expect_status("Beta", menu->font_palette_status_bar_game_name_text);

    frame(DOWN);
    expect_slot(1, 1);
    EXPECT_EQ(menu->selected_item, nullptr);
    EXPECT_EQ(sounds_played(), effects{0});
    // Moving to a vacant slot clears the text instead of leaving the last game's name, but keeps
    // the palette for names.
    expect_status("", menu->font_palette_status_bar_game_name_text);

    frame(LEFT);
    frame(UP);
    expect_slot(0, 0);
    EXPECT_EQ(sounds_played(), (effects{0, 0}));
}

TEST_F(navigation_test, cursor_stops_at_the_grid_edges_without_sound_or_message)
{
    struct edge_case {
        int32_t x, y;
        brivane_interface_triggers t;
    };
    const edge_case cases[] = {
        {0, 0, LEFT},  {0, 1, LEFT},  {0, 0, UP},   {2, 0, UP},
        {2, 1, RIGHT}, {2, 0, RIGHT}, {2, 1, DOWN}, {0, 1, DOWN},
    };
    for (const edge_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        grid(3, 2, c.x, c.y);
        // A game lies under the cursor, so the update has a name at hand and must still not show
        // it, as the cursor did not move.
        brivane_item *here = game(static_cast<int>(c.x), static_cast<int>(c.y), "Here", {});
        frame(c.t);
        expect_slot(c.x, c.y);
        EXPECT_EQ(menu->selected_item, here);
        EXPECT_EQ(sounds_played(), effects{});
        EXPECT_EQ(menu->status_bar.text_changed, 0);
        expect_status("Welcome to brivane!", menu->font_palette_status_bar_welcome_text);
        // The slot is emptied before the item is freed, so that the grid keeps no pointer to it
        // when the next case begins.
        menu->db->grid[c.x][c.y] = nullptr;
        brivane_item_free(here);
    }
}

TEST_F(navigation_test, drawn_cursor_eases_9_pixels_across_and_5_down_a_frame)
{
    grid(3, 2);
    const int x0 = place_x(0);
    const int y0 = place_y(0);
    std::vector<int> across;
    frame(RIGHT);
    across.push_back(menu->scrolling_screen.cursor_x - x0);
    for (int i = 0; i < 9; i++) {
        frame();
        across.push_back(menu->scrolling_screen.cursor_x - x0);
    }
    // The frame that takes the key press already moves the cursor. Eight steps of 9 make 72, the
    // ninth is cut to 7 to land on 79, and the tenth frame shows that it rests there.
    EXPECT_EQ(across, (std::vector<int>{9, 18, 27, 36, 45, 54, 63, 72, 79, 79}));
    EXPECT_EQ(menu->scrolling_screen.cursor_y, y0);

    std::vector<int> down;
    frame(DOWN);
    down.push_back(menu->scrolling_screen.cursor_y - y0);
    for (int i = 0; i < 8; i++) {
        frame();
        down.push_back(menu->scrolling_screen.cursor_y - y0);
    }
    // Rows are 39 apart: seven steps of 5 make 35, and the eighth is cut to 4.
    EXPECT_EQ(down, (std::vector<int>{5, 10, 15, 20, 25, 30, 35, 39, 39}));
}

// The view.

TEST_F(navigation_test, view_keeps_the_cursor_inside_its_band_as_far_as_the_grid_reaches)
{
    struct follow_case {
        int w, h;
        int16_t cursor_x, cursor_y, scroll_x, scroll_y;
        int16_t want_x, want_y;
    };
    // A 26 x 9 grid at (10, 10) is 2051 x 348: the view stops at (1754, 186).
    const follow_case cases[] = {
        {26, 9, 100, 50, 0, 0, 0, 0},      {26, 9, 181, 116, 0, 0, 0, 0},
        {26, 9, 182, 117, 0, 0, 1, 1},     {26, 9, 300, 50, 0, 0, 119, 0},
        {26, 9, 420, 30, 400, 20, 363, 3}, {26, 9, 457, 47, 400, 20, 400, 20},
        {26, 9, 30, 10, 0, 0, 0, 0},       {26, 9, 1982, 325, 1700, 200, 1754, 186},
        {3, 2, 300, 150, 0, 0, 0, 0},   // a grid smaller than the view never scrolls
    };
    for (const follow_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.cursor_x << ", " << c.cursor_y);
        grid(c.w, c.h);
        brivane_scrolling_screen &s = menu->scrolling_screen;
        // The drawn cursor is placed by hand and only the following step is run, so neither the
        // easing nor the slot has a part in the result.
        s.cursor_x = c.cursor_x;
        s.cursor_y = c.cursor_y;
        s.scroll_x = c.scroll_x;
        s.scroll_y = c.scroll_y;
        brivane_scrolling_screen_follow_cursor(menu);
        EXPECT_EQ(s.scroll_x, c.want_x);
        EXPECT_EQ(s.scroll_y, c.want_y);
    }
}

TEST_F(navigation_test, view_scrolls_with_the_easing_cursor_to_the_grids_last_column)
{
    grid(26, 9);
    const brivane_scrolling_screen &s = menu->scrolling_screen;
    int16_t scroll_before = s.scroll_x;
    int largest_step = 0;
    for (int column = 1; column < 26; column++) {
        frame(RIGHT);
        // A column takes nine frames, the one with the press included, and ten are run, so the
        // cursor rests before the next press. That idle tenth frame is also why the first reading
        // after a press covers a single step.
        for (int i = 0; i < 9; i++) {
            largest_step = std::max(largest_step, s.scroll_x - scroll_before);
            EXPECT_GE(s.scroll_x, scroll_before);
            scroll_before = s.scroll_x;
            frame();
        }
    }
    expect_slot(25, 0);
    EXPECT_EQ(s.cursor_x, place_x(25));
    // The last cursor, at 1982, would ask for 1801; the end of the grid holds the view at 1754.
    EXPECT_EQ(s.scroll_x, 1754);
    // The view moves no faster than the cursor's 9 pixels a frame, so it never jumps.
    EXPECT_EQ(largest_step, 9);
}

// Letters.

TEST_F(navigation_test, a_letter_jumps_to_the_next_game_of_that_initial_and_wraps)
{
    grid(3, 2);
    game(0, 0, "Alpha", PLAY_AND_SETUP);
    brivane_item *kart = game(1, 0, "kart", {});
    brivane_item *kong = game(2, 1, "Kong", {});
    // The search begins after the cursor's slot and ignores case on both sides. From (0, 0) it
    // finds "kart", then "Kong", and the third press wraps round, past "Alpha", to "kart" again.
    frame(letter('k'));
    expect_slot(1, 0);
    EXPECT_EQ(menu->selected_item, kart);
    EXPECT_EQ(sounds_played(), effects{0});
    expect_status("kart", menu->font_palette_status_bar_game_name_text);
    frame(letter('K'));
    expect_slot(2, 1);
    EXPECT_EQ(menu->selected_item, kong);
    frame(letter('k'));
    expect_slot(1, 0);
    // Two sounds, for the second and the third jump; the first was taken above.
    EXPECT_EQ(sounds_played(), (effects{0, 0}));
}

TEST_F(navigation_test, a_letter_that_finds_nothing_new_leaves_cursor_and_message)
{
    grid(3, 2, 1, 0);
    game(1, 0, "kart", {});
    game(2, 0, "Alpha", {});
    // The only k game is under the cursor; z finds none; a letter overrides a direction.
    const brivane_interface_triggers cases[] = {letter('k'), letter('z'), letter_and_right('z'),
                                                letter('7')};
    for (const brivane_interface_triggers &t : cases) {
        frame(t);
        expect_slot(1, 0);
        EXPECT_EQ(sounds_played(), effects{});
        EXPECT_EQ(menu->status_bar.text_changed, 0);
    }
    expect_status("Welcome to brivane!", menu->font_palette_status_bar_welcome_text);
}

// Leaving, calibrating and launching from the grid.

TEST_F(navigation_test, back_from_the_grid_starts_the_fade_out_to_leave_with_sound_5)
{
    grid(3, 2);
    game(0, 0, "Alpha", PLAY_AND_SETUP);
    // A leftover value, to show that leaving starts the fade from its first step.
    menu->fade_step = 7;
    frame(BACK);
    EXPECT_EQ(menu->fade_step, 0);
    EXPECT_EQ(menu->screen_state, SCREEN_STATE_FADE_OUT_MENU);
    EXPECT_EQ(menu->exit_kind, EXIT_KIND_QUIT);
    EXPECT_EQ(sounds_played(), effects{5});
    EXPECT_FALSE(batch_written());
}

TEST_F(navigation_test, calibrate_starts_the_calibration_screen_and_nothing_else)
{
    grid(3, 2, 1, 1);
    game(1, 1, "Alpha", PLAY_AND_SETUP);
    // The animation counter still advances by one in this frame, although the update ends early.
    const int16_t frame_before = menu->scrolling_screen.cursor_frame;
    frame(CALIBRATE);
    EXPECT_EQ(menu->calibration_bar.active, 1);
    EXPECT_EQ(menu->calibration_bar.step, 0);
    EXPECT_EQ(menu->scrolling_screen.cursor_frame, frame_before + 1);
    expect_slot(1, 1);
    EXPECT_EQ(menu->selected_item, nullptr);   // the update ended before looking at the slot
    EXPECT_EQ(sounds_played(), effects{});
}

TEST_F(navigation_test, activate_refuses_a_game_it_cannot_launch_with_an_error)
{
    struct refusal_case {
        const char *what;
        std::vector<action_recipe> actions;   // the game in the slot; none with vacant
        bool vacant;
        const char *message;
    };
    // Only the first action matters here: the last game has a Setup that could be launched, yet it
    // is refused because Play has no lines.
    const refusal_case cases[] = {
        {"vacant slot", {}, true, "No item in this slot"},
        {"no actions", {}, false, "No actions defined for this item"},
        {"empty first action",
         {{"Play", {}}, {"Setup", {"SETUP.EXE"}}},
         false,
         "Default action is empty"},
    };
    for (const refusal_case &c : cases) {
        SCOPED_TRACE(c.what);
        grid(3, 2);
        brivane_item *item = c.vacant ? nullptr : game(0, 0, "Alpha", c.actions);
        frame(ACTIVATE);
        expect_status(c.message, menu->font_palette_status_bar_error_text);
        EXPECT_EQ(sounds_played(), effects{});
        EXPECT_EQ(menu->screen_state, SCREEN_STATE_RUNNING);
        EXPECT_EQ(menu->exit_kind, EXIT_KIND_QUIT);
        // Called directly to see the result, 1 for a refusal. It relies on the update just run,
        // which set the selected item from the slot under the cursor.
        EXPECT_EQ(brivane_scrolling_screen_attempt_activate_selected_item_first_action(menu), 1);
        EXPECT_FALSE(batch_written());
        if (item) {
            // Taken out of the grid before it is freed, since the menu lives on into the next
            // case.
            menu->db->grid[0][0] = nullptr;
            brivane_item_free(item);
        }
    }
}

TEST_F(navigation_test, activate_launches_the_first_action_with_sound_1)
{
    grid(3, 2);
    game(0, 0, "Pinball", PLAY_AND_SETUP);
    frame(ACTIVATE);
    EXPECT_EQ(sounds_played(), effects{1});
    EXPECT_EQ(menu->screen_state, SCREEN_STATE_FADE_OUT_MENU);
    EXPECT_EQ(menu->exit_kind, EXIT_KIND_LAUNCH);
    const std::string bat = file_read(dir.path() + "/VANERUN.BAT");
    // Searching backwards from position 0 can match only there, so this asks whether the file
    // starts with the action's lines, each ended by CR LF. What follows them is not checked.
    EXPECT_EQ(bat.rfind("CD \\GAMES\\PINBALL\r\nPINBALL.EXE\r\n", 0), 0u) << bat;
}

TEST_F(navigation_test, a_failed_batch_write_ends_the_grid_update_at_once)
{
    std::filesystem::create_directory(dir.path() + "/VANERUN.BAT");   // cannot be opened as a file
    grid(26, 9);
    game(0, 0, "Pinball", PLAY_AND_SETUP);
    menu->scrolling_screen.scroll_x = 300;   // following the cursor would bring the view back
    // Catches the message about the file, which is printed to standard output.
    stdout_capture out;
    frame(ACTIVATE);
    EXPECT_NE(out.text().find("VANERUN.BAT"), std::string::npos);
    EXPECT_EQ(menu->quit_requested, 1);
    EXPECT_EQ(menu->exit_kind, EXIT_KIND_QUIT);
    // The launch sound comes only after the batch file has been written, so a failed write is
    // silent.
    EXPECT_EQ(sounds_played(), effects{});
    // The cursor is at the grid's left edge, so following it would have set 0; 300 proves that the
    // update returned before that step.
    EXPECT_EQ(menu->scrolling_screen.scroll_x, 300);
}

// Opening the pane.

TEST_F(navigation_test, open_actions_refuses_a_vacant_slot_or_a_game_without_actions)
{
    grid(3, 2);
    game(1, 0, "Empty", {});
    frame(OPEN_ACTIONS);
    expect_status("No item in this slot", menu->font_palette_status_bar_error_text);
    frame(RIGHT);
    // Drops the sound of the move, so that the check below sees only what the refusal did.
    sounds_played();
    frame(OPEN_ACTIONS);
    expect_status("No actions defined for this item", menu->font_palette_status_bar_error_text);
    EXPECT_EQ(menu->actions_pane.side, 0);
    EXPECT_EQ(sounds_played(), effects{});
}

TEST_F(navigation_test, open_actions_opens_the_pane_with_the_cursor_on_its_slot)
{
    grid(3, 2);
    brivane_item *beta = game(1, 0, "Beta", PLAY_AND_SETUP);
    frame(RIGHT);   // the drawn cursor is now 9 pixels on its way
    sounds_played();
    // Both pages get leftovers from an imagined earlier pane. Opening must clear them, or the
    // drawing code would take them for a pane already on the page.
    for (page_state &page : menu->page_states) {
        page.pane_region.w = 50;
        page.pane_cursor_h = 7;
    }
    menu->actions_pane.scroll_y = 40;
    frame(OPEN_ACTIONS);
    EXPECT_EQ(sounds_played(), effects{2});
    const brivane_scrolling_screen &s = menu->scrolling_screen;
    // Opening puts the drawn cursor on its slot at once instead of letting it ease the remaining
    // 70 pixels.
    EXPECT_EQ(s.cursor_x, place_x(1));
    EXPECT_EQ(s.cursor_y, place_y(0));
    EXPECT_EQ(s.cursor_frame, 31);
    const brivane_actions_pane &pane = menu->actions_pane;
    EXPECT_EQ(pane.side, 1);   // the cursor is 119 pixels from the view's left edge
    // Minus the pane's width of 148, so it starts just outside the left edge.
    EXPECT_EQ(pane.x, -148);
    EXPECT_EQ(pane.y, 0);
    EXPECT_EQ(pane.phase, 0);
    EXPECT_EQ(pane.slide, 0);
    EXPECT_EQ(pane.scroll_y, 0);
    // The two actions and a closing entry, which is told from them by its null action.
    ASSERT_EQ(pane.no_items, 3);
    EXPECT_EQ(pane.items[0].action, beta->actions.first->data);
    EXPECT_EQ(pane.items[2].action, nullptr);
    EXPECT_EQ(pane.cursor_item, 0);
    EXPECT_EQ(pane.cursor_y, 6);
    for (const page_state &page : menu->page_states) {
        EXPECT_EQ(page.pane_region.w, 0);
        EXPECT_EQ(page.pane_cursor_h, 0);
    }
    expect_status("Beta", menu->font_palette_status_bar_game_name_text);
}

TEST_F(navigation_test, the_pane_opens_on_the_left_below_130_pixels_from_the_views_edge)
{
    struct side_case {
        int w, h;
        int32_t x, y;
        int16_t area_x;   // 0 keeps the set-up's
        int16_t side, pane_x, pane_y;
    };
    // The drawn cursor lies 3 pixels left of the tile, so the areas 132 and 133 give 129 and 130,
    // either side of the limit. In the last case the cursor is 402 - 221 = 181 into the view; a
    // pane on the right starts at the view's right edge, which moves with the scroll.
    const side_case cases[] = {
        {1, 1, 0, 0, 132, 1, -148, 0},         // cursor at 129
        {1, 1, 0, 0, 133, -1, 320, 0},         // cursor at 130
        {26, 9, 5, 4, 0, -1, 221 + 320, 47},   // a scrolled view: cursor at 402, view at 221
    };
    for (const side_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.area_x);
        grid(c.w, c.h, c.x, c.y);
        // Set after the set-up, which would otherwise compute it again. Opening the pane then
        // places the cursor from this value.
        if (c.area_x)
            menu->scrolling_screen.grid_area.x = c.area_x;
        brivane_item *item =
            game(static_cast<int>(c.x), static_cast<int>(c.y), "Game", PLAY_AND_SETUP);
        frame(OPEN_ACTIONS);
        EXPECT_EQ(menu->actions_pane.side, c.side);
        EXPECT_EQ(menu->actions_pane.x, c.pane_x);
        EXPECT_EQ(menu->actions_pane.y, c.pane_y);
        EXPECT_EQ(menu->scrolling_screen.scroll_y, c.pane_y);
        // Closes the pane by hand. Otherwise the next case would update the pane, whose entries
        // still point to the item freed here, and not the grid.
        menu->actions_pane.side = 0;
        menu->db->grid[c.x][c.y] = nullptr;
        brivane_item_free(item);
    }
}

// The pane's life.

TEST_F(navigation_test, the_pane_slides_in_and_out_in_15_frames_ignoring_triggers)
{
    grid(3, 2);
    game(0, 0, "Alpha", PLAY_AND_SETUP);
    frame(OPEN_ACTIONS);
    sounds_played();
    const brivane_actions_pane &pane = menu->actions_pane;
    const int16_t frame_before = pane.cursor_frame;
    std::vector<int> slides;
    for (int i = 0; i < 15; i++) {
        // Both keys would do something in an open pane, so an unmoved cursor and the silence below
        // show that they are ignored during the slide.
        frame(i % 2 ? DOWN : BACK);
        slides.push_back(pane.slide);
        EXPECT_EQ(pane.phase, i < 14 ? 0 : 1);
    }
    EXPECT_EQ(slides,
              (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 148}));
    EXPECT_EQ(pane.cursor_frame, frame_before + 15);
    EXPECT_EQ(pane.cursor_item, 0);
    EXPECT_EQ(sounds_played(), effects{});

    // This frame only starts the closing and plays its sound. The pane is still fully in, at 148,
    // and the next frame makes the first step, to 138.
    frame(BACK);
    EXPECT_EQ(pane.phase, -1);
    EXPECT_EQ(sounds_played(), effects{3});
    slides.clear();
    for (int i = 0; i < 15; i++) {
        // Checked before each frame: the side stays set until the last step, so the pane keeps the
        // triggers from the grid all the way out.
        EXPECT_EQ(pane.side, 1);
        frame(DOWN);
        slides.push_back(pane.slide);
    }
    EXPECT_EQ(slides,
              (std::vector<int>{138, 128, 118, 108, 98, 88, 78, 68, 58, 48, 38, 28, 18, 8, 0}));
    EXPECT_EQ(pane.side, 0);
    EXPECT_EQ(sounds_played(), effects{});
    expect_status("Welcome to brivane!", menu->font_palette_status_bar_welcome_text);
    frame(RIGHT);   // the grid has the triggers again
    expect_slot(1, 0);
}

TEST_F(navigation_test, pane_cursor_moves_between_entries_and_stops_at_both_ends)
{
    grid(3, 2);
    game(0, 0, "Alpha", PLAY_AND_SETUP);   // entries at 6, 21 and, Cancel, 44
    pane_open();
    const brivane_actions_pane &pane = menu->actions_pane;
    frame(UP);
    EXPECT_EQ(pane.cursor_item, 0);
    EXPECT_EQ(sounds_played(), effects{});
    frame(DOWN);
    EXPECT_EQ(pane.cursor_item, 1);
    // The drawn cursor eases 6 pixels a frame: from 6 it has come to 12 on its way to 21, although
    // the chosen entry changed at once.
    EXPECT_EQ(pane.cursor_y, 12);
    EXPECT_EQ(pane.cursor_h, H);
    EXPECT_EQ(sounds_played(), effects{0});
    frame(DOWN);
    frame(DOWN);
    EXPECT_EQ(pane.cursor_item, 2);
    // Two presses, one sound: the second found the cursor already on the last entry.
    EXPECT_EQ(sounds_played(), effects{0});
    frames(5);
    EXPECT_EQ(pane.cursor_y, 44);
    // left, right, letters, open_actions and calibrate do nothing in the pane.
    const brivane_interface_triggers ignored[] = {LEFT, RIGHT, OPEN_ACTIONS, CALIBRATE,
                                                  letter('a')};
    for (const brivane_interface_triggers &t : ignored)
        frame(t);
    EXPECT_EQ(pane.cursor_item, 2);
    EXPECT_EQ(pane.phase, 1);
    EXPECT_EQ(menu->calibration_bar.active, 0);
    expect_slot(0, 0);
    EXPECT_EQ(sounds_played(), effects{});
}

TEST_F(navigation_test, pane_list_scrolls_half_again_past_the_entry_leaving_its_window)
{
    std::vector<action_recipe> many;
    for (int i = 0; i < 30; i++)
        many.push_back({"Action " + std::to_string(i), {"GO.EXE"}});
    grid(3, 2);
    game(0, 0, "Many", many);   // entry i at 6 + 15 i, 10 high
    pane_open();
    struct scroll_case {
        brivane_interface_triggers t;
        int moves;
        int16_t item, scroll_y;
    };
    // An entry must lie between 18 and 167 on the screen. When it leaves that window the list
    // moves by one and a half times the distance: entry 11 ends at 171 + 10 = 181, 14 too low,
    // which gives 21. Going up to entry 2, 36 - 33 = 3 is 15 too high, and 22.5 is cut to 22. The
    // scroll never goes below 0.
    const scroll_case cases[] = {
        {DOWN, 10, 10, 0},   // its bottom at 166
        {DOWN, 1, 11, 21},   // 181: 14 too low, scrolled by 21
        {DOWN, 1, 12, 33},   // 186 - 21 + 10 = 175: 8 too low, by 12
        {UP, 9, 3, 33},      // 51 - 33 is 18: still inside
        {UP, 1, 2, 11},      // 3: 15 too high, by -22 (the division truncates)
        {UP, 1, 1, 0},       // 10: by -12, to -1, which becomes 0
    };
    for (const scroll_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "to entry " << c.item);
        // The scroll is worked out from the chosen entry's own place and not from the easing
        // cursor, so no frames of waiting are needed before the check.
        for (int i = 0; i < c.moves; i++)
            frame(c.t);
        EXPECT_EQ(menu->actions_pane.cursor_item, c.item);
        EXPECT_EQ(menu->actions_pane.scroll_y, c.scroll_y);
    }
}

TEST_F(navigation_test, choosing_the_last_entry_closes_the_pane_and_launches_nothing)
{
    grid(3, 2);
    game(0, 0, "Alpha", PLAY_AND_SETUP);
    pane_open();
    // Two steps down from the first of two actions reach the closing entry.
    frame(DOWN);
    frame(DOWN);
    sounds_played();
    frame(ACTIVATE);
    EXPECT_EQ(menu->actions_pane.phase, -1);
    // The same closing sound as for the back key, and not the launch sound 1.
    EXPECT_EQ(sounds_played(), effects{3});
    EXPECT_FALSE(batch_written());
    EXPECT_EQ(menu->screen_state, SCREEN_STATE_RUNNING);
    EXPECT_EQ(menu->exit_kind, EXIT_KIND_QUIT);
}

TEST_F(navigation_test, choosing_an_action_launches_it_and_leaves_the_pane_open)
{
    grid(3, 2);
    game(0, 0, "Pinball", PLAY_AND_SETUP);
    pane_open();
    frame(DOWN);
    sounds_played();
    frame(ACTIVATE);
    EXPECT_EQ(sounds_played(), effects{1});
    // The pane does not slide out on a launch; it stays as it is while the menu fades.
    EXPECT_EQ(menu->actions_pane.phase, 1);
    EXPECT_EQ(menu->actions_pane.side, 1);
    EXPECT_EQ(menu->screen_state, SCREEN_STATE_FADE_OUT_MENU);
    EXPECT_EQ(menu->exit_kind, EXIT_KIND_LAUNCH);
    const std::string bat = file_read(dir.path() + "/VANERUN.BAT");
    // The file begins with the second action's line, so the entry under the pane's cursor was
    // launched and not the game's default.
    EXPECT_EQ(bat.rfind("SETUP.EXE\r\n", 0), 0u) << bat;
}

TEST_F(navigation_test, choosing_an_empty_action_in_the_pane_is_refused)
{
    grid(3, 2);
    game(0, 0, "Pinball", {{"Play", {"PINBALL.EXE"}}, {"Nothing", {}}});
    pane_open();
    frame(DOWN);
    sounds_played();
    frame(ACTIVATE);
    // The wording differs from the grid's, which speaks of the default action.
    expect_status("Selected action is empty", menu->font_palette_status_bar_error_text);
    EXPECT_EQ(sounds_played(), effects{});
    // A refusal leaves the pane open, so that another entry can be chosen.
    EXPECT_EQ(menu->actions_pane.phase, 1);
    EXPECT_EQ(menu->screen_state, SCREEN_STATE_RUNNING);
    EXPECT_FALSE(batch_written());
}

TEST_F(navigation_test, a_failed_batch_write_from_the_pane_plays_no_sound_and_leaves_the_program)
{
    // A directory in the file's place makes opening it for writing fail.
    std::filesystem::create_directory(dir.path() + "/VANERUN.BAT");
    grid(3, 2);
    game(0, 0, "Pinball", PLAY_AND_SETUP);
    pane_open();
    stdout_capture out;
    frame(ACTIVATE);
    EXPECT_NE(out.text().find("VANERUN.BAT"), std::string::npos);
    EXPECT_EQ(menu->quit_requested, 1);
    EXPECT_EQ(menu->exit_kind, EXIT_KIND_QUIT);
    EXPECT_EQ(sounds_played(), effects{});
    // The pane is not closed on this path either; the request to quit is what ends the menu.
    EXPECT_EQ(menu->actions_pane.phase, 1);
}

TEST_F(navigation_test, a_null_first_action_fails_its_assertion)
{
    grid(3, 2);
    brivane_item *item = game(0, 0, "Broken", {});
    // A list with one entry that is null, unlike an empty list, gets past the check for a game
    // without actions.
    llist_append_item_end(&item->actions, nullptr);
    // Set by hand, because no update runs here to pick it up from the slot.
    menu->selected_item = item;
    EXPECT_EXIT(brivane_scrolling_screen_attempt_activate_selected_item_first_action(menu),
                ::testing::ExitedWithCode(255), "");
    // The assertion ended only the child process, so the null entry is still in this one. It is
    // taken out before TearDown frees the menu with this item in it.
    llist_remove_item_all(&item->actions);
}
