// actions_pane: the pane of a game's actions as it opens beside the grid, slides in, moves its
// cursor over the entries, scrolls its list, launches an action and slides out. Nothing is
// drawn here: the drawing reads the fields kept here.
#define BRIVANE_SOURCE_PATH "SRC/MAIN"
#include "app/actions_pane.h"

#include "app/launcher.h"
#include "app/status_bar.h"
#include "helpers.h"
#include "assertion.h"
#include "render/screen_layout.h"
#include "render/actions_pane_draw.h"

namespace {

// A cursor nearer than this to the view's left edge gets the pane on the left.
constexpr int16_t PANE_LEFT_BELOW = 130;
constexpr int16_t PANE_SLIDE_STEP = 10;

// The pane's list window: an entry is kept at least 18 pixels below its top and its bottom
// no lower than 167; the list overshoots by half as much again.
constexpr int16_t LIST_TOP = 18;
constexpr int16_t LIST_BOTTOM = 167;
constexpr int16_t PANE_CURSOR_STEP_Y = 6;
constexpr int16_t PANE_CURSOR_STEP_H = 3;

// One slide step: at most 10 pixels and no more than room, never backwards.
int16_t slide_step(int16_t room)
{
    const int16_t step = value_least(PANE_SLIDE_STEP, room);
    return step < 0 ? 0 : step;
}

// Scrolls the list so that the entry lies inside its window, by one and a half times its
// overshoot; never above the list's top.
void pane_list_keep_in_window(brivane_actions_pane *pane, const brivane_actions_pane_item &entry)
{
    const int16_t d = static_cast<int16_t>(entry.y - pane->scroll_y);
    if (d < LIST_TOP)
        pane->scroll_y = static_cast<int16_t>(pane->scroll_y + ((d - LIST_TOP) * 3) / 2);
    const int16_t e = static_cast<int16_t>(entry.y - pane->scroll_y + entry.h);
    if (e > LIST_BOTTOM)
        pane->scroll_y = static_cast<int16_t>(pane->scroll_y + ((e - LIST_BOTTOM) * 3) / 2);
    if (pane->scroll_y <= 0)
        pane->scroll_y = 0;
}

}   // namespace

// Opens the selected game's pane (it has at least one action) from the side of the view
// that leaves the cursor's tile in sight as the view pans away from it, with its entries laid
// out; each page then draws the new pane in full. The grid cursor and the view must already
// be where the pane should take its side from. Cannot fail.
void brivane_actions_pane_open(brivane_menu *menu)
{
    BRIVANE_ASSERT(menu);
    adlib_trigger_patch(&menu->adlib, EFFECT_PANE_OPEN);
    const brivane_scrolling_screen &s = menu->scrolling_screen;
    brivane_actions_pane &pane = menu->actions_pane;
    pane.slide = 0;
    pane.side = s.cursor_x - s.scroll_x < PANE_LEFT_BELOW ? ACTIONS_PANE_SIDE_LEFT
                                                          : ACTIONS_PANE_SIDE_RIGHT;
    pane.x =
        static_cast<int16_t>(pane.side == ACTIONS_PANE_SIDE_LEFT ? s.scroll_x - ACTIONS_PANE_WIDTH
                                                                 : s.scroll_x + SCREEN_VIEW_WIDTH);
    pane.y = s.scroll_y;
    pane.phase = ACTIONS_PANE_PHASE_SLIDING_IN;
    pane.scroll_y = 0;
    brivane_actions_pane_populate_items(menu);
    for (page_state &page : menu->page_states) {
        page.pane_region.w = 0;
        page.pane_cursor_h = 0;
    }
}

// One frame of the actions pane (side not 0): while it slides in or out only the slide
// moves, and the last step out closes it (side 0); open, it moves its cursor over the
// entries (the edges stop it), scrolls the list after it, launches the highlighted action,
// or starts to close on back or on the closing entry. A launch leaves the pane open. Returns
// at once when a batch write failed.
void brivane_actions_pane_update(brivane_menu *menu, brivane_interface_triggers triggers)
{
    BRIVANE_ASSERT(menu);
    brivane_actions_pane &pane = menu->actions_pane;
    pane.cursor_frame = static_cast<int16_t>(pane.cursor_frame + 1);
    if (pane.phase == ACTIONS_PANE_PHASE_SLIDING_IN) {
        pane.slide = static_cast<int16_t>(
            pane.slide + slide_step(static_cast<int16_t>(ACTIONS_PANE_WIDTH - pane.slide)));
        if (pane.slide >= ACTIONS_PANE_WIDTH) {
            pane.slide = ACTIONS_PANE_WIDTH;
            pane.phase = ACTIONS_PANE_PHASE_OPEN;
        }
        return;
    }
    if (pane.phase == ACTIONS_PANE_PHASE_SLIDING_OUT) {
        pane.slide = static_cast<int16_t>(pane.slide - slide_step(pane.slide));
        if (pane.slide <= 0) {
            pane.slide = 0;
            pane.side = ACTIONS_PANE_SIDE_CLOSED;
        }
        return;
    }

    const int16_t old_item = pane.cursor_item;
    int32_t item = pane.cursor_item;
    if (triggers.up)
        item -= 1;
    if (triggers.down)
        item += 1;
    pane.cursor_item = static_cast<int16_t>(value_clamp(item, 0, pane.no_items - 1));
    const brivane_actions_pane_item &entry = pane.items[pane.cursor_item];
    pane.cursor_y = value_approach(pane.cursor_y, entry.y, PANE_CURSOR_STEP_Y);
    pane.cursor_h = value_approach(pane.cursor_h, entry.h, PANE_CURSOR_STEP_H);
    if (pane.cursor_item != old_item) {
        adlib_trigger_patch(&menu->adlib, EFFECT_MOVE);
        pane_list_keep_in_window(&pane, entry);
    }

    int16_t close = triggers.back;
    if (triggers.activate) {
        close = 0;
        if (pane.cursor_item != pane.no_items - 1) {
            const int16_t launched = brivane_action_launch(menu, entry.action);
            if (launched == LAUNCH_FAILED)
                return;
            if (launched == LAUNCH_WRITTEN)
                adlib_trigger_patch(&menu->adlib, EFFECT_LAUNCH);
        } else {
            close = 1;
        }
    }
    if (close) {
        pane.phase = ACTIONS_PANE_PHASE_SLIDING_OUT;
        adlib_trigger_patch(&menu->adlib, EFFECT_PANE_CLOSE);
    }
}
