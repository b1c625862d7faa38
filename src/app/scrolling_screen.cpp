// scrolling_screen: the cursor over the grid and the view that follows it, letters that jump
// to games, launching a game's first action and opening its actions pane. Nothing is drawn
// here: the fields kept here are what the drawing reads.
#define BRIVANE_SOURCE_PATH "SRC/MAIN"
#include "app/scrolling_screen.h"

#include "app/actions_pane.h"
#include "assertion.h"
#include "render/screen_layout.h"
#include "app/calibration.h"
#include "app/launcher.h"
#include "llist.h"
#include "render/actions_pane_draw.h"
#include "render/scrolling_screen_draw.h"
#include "app/status_bar.h"
#include "helpers.h"

namespace {

// The grid is centred in the 320 x 185 rows above the status bar, never nearer than 10
// pixels to the view's top-left corner.
constexpr int32_t GRID_VIEW_HEIGHT = 185;
constexpr int16_t GRID_MARGIN_LEAST = 10;
constexpr int16_t TILE_GAP = TILE_PITCH_X - TILE_WIDTH;   // the last column and row have none

// The drawn cursor eases towards its slot by this many pixels per frame.
constexpr int16_t CURSOR_STEP_X = 9;
constexpr int16_t CURSOR_STEP_Y = 5;

// The view keeps the drawn cursor between these distances from its left and top edges ...
constexpr int16_t FOLLOW_LEFT = 57;
constexpr int16_t FOLLOW_RIGHT = 181;
constexpr int16_t FOLLOW_TOP = 27;
constexpr int16_t FOLLOW_BOTTOM = 116;
// ... and scrolls no further than leaves 13 pixels of background past the grid's right and
// bottom edges (the view is 320 wide and 185 high above the status bar).
constexpr int16_t SCROLL_LIMIT_X = 307;
constexpr int16_t SCROLL_LIMIT_Y = 172;

// The grid cursor's animation frame while the pane is shown: the grid update, which counts
// it, does not run then.
constexpr int16_t CURSOR_FRAME_PANE_OPEN = 31;

void error_show(brivane_menu *menu, const char *message)
{
    brivane_status_bar_update(&menu->status_bar, message,
                              &menu->font_palette_status_bar_error_text);
}

void cursor_slot_clamp(brivane_menu *menu)
{
    brivane_scrolling_screen &s = menu->scrolling_screen;
    s.cursor_slot_x = value_clamp(s.cursor_slot_x, 0, menu->db->grid_w - 1);
    s.cursor_slot_y = value_clamp(s.cursor_slot_y, 0, menu->db->grid_h - 1);
}

region2d cursor_place(const brivane_menu *menu)
{
    const brivane_scrolling_screen &s = menu->scrolling_screen;
    return brivane_scrolling_screen_get_absolute_cursor_position_for_tile_slot(
        menu, static_cast<int16_t>(s.cursor_slot_x), static_cast<int16_t>(s.cursor_slot_y));
}

void cursor_put_on_slot(brivane_menu *menu)
{
    const region2d place = cursor_place(menu);
    menu->scrolling_screen.cursor_x = place.x;
    menu->scrolling_screen.cursor_y = place.y;
}

// The view follows the cursor, now on its slot, before the pane takes its side from it.
void pane_open(brivane_menu *menu)
{
    cursor_put_on_slot(menu);
    brivane_scrolling_screen_follow_cursor(menu);
    menu->scrolling_screen.cursor_frame = CURSOR_FRAME_PANE_OPEN;
    brivane_actions_pane_open(menu);
}

}   // namespace

// Lays out the grid for the loaded database (menu->db, with at least one column and row),
// puts the view at (0, 0), brings a cursor slot from an earlier run inside the grid with the
// drawn cursor on it, lets the view follow, and shows the welcome message. Cannot fail.
void brivane_scrolling_screen_init(brivane_menu *menu)
{
    BRIVANE_ASSERT(menu);
    brivane_scrolling_screen &s = menu->scrolling_screen;
    region2d &area = s.grid_area;
    area.w = static_cast<int16_t>(menu->db->grid_w * TILE_PITCH_X - TILE_GAP);
    area.h = static_cast<int16_t>(menu->db->grid_h * TILE_PITCH_Y - TILE_GAP);
    const int32_t x = (SCREEN_VIEW_WIDTH - area.w) / 2;
    const int32_t y = (GRID_VIEW_HEIGHT - area.h) / 2;
    area.x = x < GRID_MARGIN_LEAST ? GRID_MARGIN_LEAST : static_cast<int16_t>(x);
    area.y = y < GRID_MARGIN_LEAST ? GRID_MARGIN_LEAST : static_cast<int16_t>(y);
    s.grid_frame = area;
    if (menu->scrolling_screen_tiles_bordered) {
        s.grid_frame.x = static_cast<int16_t>(s.grid_frame.x - 1);
        s.grid_frame.y = static_cast<int16_t>(s.grid_frame.y - 1);
        s.grid_frame.w = static_cast<int16_t>(s.grid_frame.w + 2);
        s.grid_frame.h = static_cast<int16_t>(s.grid_frame.h + 2);
    }
    s.scroll_x = 0;
    s.scroll_y = 0;
    cursor_slot_clamp(menu);
    cursor_put_on_slot(menu);
    brivane_scrolling_screen_follow_cursor(menu);
    brivane_status_bar_update(&menu->status_bar, "Welcome to brivane!",
                              &menu->font_palette_status_bar_welcome_text);
}

// One frame of the grid with this frame's trigger: starts the calibration screen, moves the
// cursor slot (a letter jumps to the next game of that initial; the edges stop it), eases
// the drawn cursor and the view after it, leaves the program, launches the selected game's
// first action, or opens its actions pane. Refusals go to the status bar. Returns at once
// when a batch write failed: the program is then back in text mode and leaving.
void brivane_scrolling_screen_update(brivane_menu *menu, brivane_interface_triggers triggers)
{
    BRIVANE_ASSERT(menu);
    brivane_scrolling_screen &s = menu->scrolling_screen;
    s.cursor_frame = static_cast<int16_t>(s.cursor_frame + 1);
    if (triggers.calibrate) {
        brivane_calibration_bar_state_init(menu);
        return;
    }
    const int16_t old_x = static_cast<int16_t>(s.cursor_slot_x);
    const int16_t old_y = static_cast<int16_t>(s.cursor_slot_y);
    if (triggers.letter) {
        const brivane_item *found =
            brivane_database_alphabetic_search(menu->db, triggers.letter, old_x, old_y);
        if (found) {
            s.cursor_slot_x = found->slot_x;
            s.cursor_slot_y = found->slot_y;
        }
    } else {
        if (triggers.left)
            s.cursor_slot_x -= 1;
        if (triggers.right)
            s.cursor_slot_x += 1;
        if (triggers.up)
            s.cursor_slot_y -= 1;
        if (triggers.down)
            s.cursor_slot_y += 1;
    }
    cursor_slot_clamp(menu);
    menu->selected_item = menu->db->grid[s.cursor_slot_x][s.cursor_slot_y];
    if (s.cursor_slot_x != old_x || s.cursor_slot_y != old_y) {
        adlib_trigger_patch(&menu->adlib, EFFECT_MOVE);
        brivane_status_bar_update_show_selected_item_game_name(menu);
    }
    const region2d place = cursor_place(menu);
    s.cursor_x = value_approach(s.cursor_x, place.x, CURSOR_STEP_X);
    s.cursor_y = value_approach(s.cursor_y, place.y, CURSOR_STEP_Y);

    if (triggers.back) {
        menu->fade_step = 0;
        menu->screen_state = SCREEN_STATE_FADE_OUT_MENU;
        menu->exit_kind = EXIT_KIND_QUIT;
        adlib_trigger_patch(&menu->adlib, EFFECT_LEAVE);
    } else if (triggers.activate) {
        const int16_t launched =
            brivane_scrolling_screen_attempt_activate_selected_item_first_action(menu);
        if (launched == LAUNCH_FAILED)
            return;
        if (launched == LAUNCH_WRITTEN)
            adlib_trigger_patch(&menu->adlib, EFFECT_LAUNCH);
    }

    if (triggers.open_actions) {
        if (!menu->selected_item)
            error_show(menu, "No item in this slot");
        else if (llist_is_empty(&menu->selected_item->actions))
            error_show(menu, "No actions defined for this item");
        else
            pane_open(menu);
    }
    brivane_scrolling_screen_follow_cursor(menu);
}

// Scrolls the view so that the drawn cursor lies 57 to 181 pixels from its left edge and 27
// to 116 from its top, as far as the grid reaches; a grid smaller than the view leaves the
// view at 0. Cannot fail.
void brivane_scrolling_screen_follow_cursor(brivane_menu *menu)
{
    BRIVANE_ASSERT(menu);
    brivane_scrolling_screen &s = menu->scrolling_screen;
    const int16_t limit_x = static_cast<int16_t>(s.grid_area.x + s.grid_area.w - SCROLL_LIMIT_X);
    const int16_t limit_y = static_cast<int16_t>(s.grid_area.y + s.grid_area.h - SCROLL_LIMIT_Y);
    const int16_t dx = static_cast<int16_t>(s.cursor_x - s.scroll_x);
    if (dx < FOLLOW_LEFT)
        s.scroll_x = static_cast<int16_t>(s.scroll_x - (FOLLOW_LEFT - dx));
    if (dx >= FOLLOW_RIGHT)
        s.scroll_x = static_cast<int16_t>(s.scroll_x + (dx - FOLLOW_RIGHT));
    const int16_t dy = static_cast<int16_t>(s.cursor_y - s.scroll_y);
    if (dy < FOLLOW_TOP)
        s.scroll_y = static_cast<int16_t>(s.scroll_y - (FOLLOW_TOP - dy));
    if (dy > FOLLOW_BOTTOM)
        s.scroll_y = static_cast<int16_t>(s.scroll_y + (dy - FOLLOW_BOTTOM));
    s.scroll_x = value_least(s.scroll_x, limit_x);
    if (s.scroll_x < 0)
        s.scroll_x = 0;
    s.scroll_y = value_least(s.scroll_y, limit_y);
    if (s.scroll_y < 0)
        s.scroll_y = 0;
}

// Launches the first action of the selected game. Returns 1 with an error message when the
// slot is vacant, the game has no actions or the first action has no lines (nothing else
// changes), and otherwise what brivane_action_launch gives: 0 when VANERUN.BAT was written
// and the fade-out began, 1 when refused, -1 when writing failed and the program is leaving.
int16_t brivane_scrolling_screen_attempt_activate_selected_item_first_action(brivane_menu *menu)
{
    BRIVANE_ASSERT(menu);
    const brivane_item *game = menu->selected_item;
    if (!game) {
        error_show(menu, "No item in this slot");
        return LAUNCH_REFUSED;
    }
    if (llist_is_empty(&game->actions)) {
        error_show(menu, "No actions defined for this item");
        return LAUNCH_REFUSED;
    }
    brivane_action *selected_action =
        static_cast<brivane_action *>(llist_item_first(&game->actions)->data);
    BRIVANE_ASSERT(selected_action);
    if (llist_is_empty(&selected_action->body_lines)) {
        error_show(menu, "Default action is empty");
        return LAUNCH_REFUSED;
    }
    return brivane_action_launch(menu, selected_action);
}
