// actions_pane_draw: the actions pane beside the grid: its entries laid out once when it opens, any
// rectangle of it drawn on request, and its blinking cursor box around the highlighted entry.
#define BRIVANE_SOURCE_PATH "SRC/MAIN"
#include "render/actions_pane_draw.h"

#include "assertion.h"
#include "render/filechr.h"
#include "llist.h"
#include "render/modex.h"

namespace {

constexpr int16_t PANE_HEIGHT = SCREEN_VIEW_HEIGHT;   // the pane fills the view's height
constexpr int16_t PANE_EDGE_RIGHT = ACTIONS_PANE_WIDTH - 1;
constexpr int16_t TEXT_LEFT = 7;   // the text column, from the pane's left
constexpr int16_t TEXT_WIDTH = 134;
constexpr int16_t TEXT_SPACING = 1;
constexpr int16_t FIRST_ENTRY_Y = 6;
constexpr int16_t ENTRY_GAP = 5;           // between two actions
constexpr int16_t CLOSING_ENTRY_GAP = 8;   // more before "Cancel"
constexpr const char *CLOSING_ENTRY_TEXT = "Cancel";
// The cursor box: 140 pixels wide from the pane's x + 4, from 4 rows above the entry's text
// to 2 rows below it; the interior outline lies one pixel inside the exterior.
constexpr int16_t CURSOR_LEFT = 4;
constexpr int16_t CURSOR_RIGHT = 143;   // the exterior's last column
constexpr int16_t CURSOR_ABOVE = 4;
// The cursor changes between its light and dark colours every this many frames.
constexpr int16_t CURSOR_PHASE_FRAMES = 24;

void drawing_arguments_check(const brivane_menu *menu, const region2d *region)
{
    BRIVANE_ASSERT(menu);
    BRIVANE_ASSERT(region);
    BRIVANE_ASSERT(region->w > 0);
    BRIVANE_ASSERT(region->h > 0);
}

}   // namespace

// Lays out the entries of the pane for menu->selected_item: its first 30 actions in list
// order, each name word-wrapped in place into the 134-pixel text column (the breaks become
// newlines in the action's own name), then the closing entry with a null action. Puts the
// pane cursor on entry 0. Cannot fail; the selected game must have actions.
void brivane_actions_pane_populate_items(brivane_menu *menu)
{
    BRIVANE_ASSERT(menu);
    BRIVANE_ASSERT(menu->selected_item);
    brivane_actions_pane &pane = menu->actions_pane;
    pane.no_items = 0;
    int16_t y = FIRST_ENTRY_Y;
    for (const llist_item *node = llist_item_first(&menu->selected_item->actions);
         node && pane.no_items < ACTIONS_PANE_ACTIONS; node = llist_item_next(node)) {
        brivane_action *action = static_cast<brivane_action *>(node->data);
        BRIVANE_ASSERT(action);
        BRIVANE_ASSERT(action->name);
        int16_t width = 0;
        int16_t height = 0;
        int16_t width_violation = 0;
        chr_font_string_bounding_box_wordwrap(menu->font, action->name, 1, TEXT_SPACING, 0,
                                              TEXT_WIDTH, &width, &height, &width_violation);
        pane.items[pane.no_items++] = brivane_actions_pane_item{y, height, action};
        y = static_cast<int16_t>(y + height + ENTRY_GAP);
    }
    pane.items[pane.no_items++] =
        brivane_actions_pane_item{static_cast<int16_t>(y + CLOSING_ENTRY_GAP),
                                  static_cast<int16_t>(chr_font_line_height(menu->font)), nullptr};
    pane.cursor_item = 0;
    pane.cursor_y = pane.items[0].y;
    pane.cursor_h = pane.items[0].h;
}

// Draws the pixels of the pane that lie inside region (not empty) into page vram_target_page:
// the checkered fill, the edge line on the side next to the grid, and the entries' texts cut
// to the text column. The pane spans 148 x 200 grid pixels from (actions_pane.x, scroll_y).
void brivane_modex_draw_actions_pane(const brivane_menu *menu, const region2d *region)
{
    drawing_arguments_check(menu, region);
    BRIVANE_ASSERT(menu->selected_item);
    BRIVANE_ASSERT(!llist_is_empty(&(menu->selected_item->actions)));
    BRIVANE_ASSERT(menu->actions_pane.no_items);
    const brivane_actions_pane &pane = menu->actions_pane;
    const int16_t page = menu->vram_target_page;
    const int px = pane.x;
    const int top = menu->scrolling_screen.scroll_y;

    const region2d whole = region2d_make(px, top, ACTIONS_PANE_WIDTH, PANE_HEIGHT);
    region2d part;
    if (!region2d_intersection(&part, &whole, region))
        return;
    brivane_modex_draw_filled_rectangle_checkered(page, menu->colour_actions_pane_a, &part,
                                                  menu->colour_actions_pane_b);
    const int edge = pane.side == ACTIONS_PANE_SIDE_RIGHT ? px : px + PANE_EDGE_RIGHT;
    brivane_modex_draw_vline_clipped(page, static_cast<int16_t>(edge), static_cast<int16_t>(top),
                                     static_cast<int16_t>(top + PANE_HEIGHT),
                                     menu->colour_actions_pane_edge, region);

    const region2d column = region2d_make(px + TEXT_LEFT, region->y, TEXT_WIDTH, region->h);
    region2d clip;
    if (!region2d_intersection(&clip, region, &column))
        return;
    const int16_t line_step = chr_font_line_height(menu->font);
    for (int i = 0; i < pane.no_items; i++) {
        const brivane_actions_pane_item &item = pane.items[i];
        const char *text = CLOSING_ENTRY_TEXT;
        if (item.action) {
            const brivane_action *action = item.action;
            BRIVANE_ASSERT(action->name);
            text = action->name;
        }
        brivane_modex_draw_chr_font_string_newlines(
            menu->font, &menu->font_palette_actions_pane_item_text, text, page,
            static_cast<int16_t>(px + TEXT_LEFT),
            static_cast<int16_t>(pane.y + item.y - pane.scroll_y), TEXT_SPACING, line_step, &clip);
    }
}

// Draws the pane cursor around (cursor_y, cursor_h) of the list, clipped to region (the pane
// view, not empty): an interior outline and, when its colour differs, an exterior one around
// it, light or dark by the phase of the pane's cursor_frame. Nothing is saved under it.
void brivane_modex_draw_actions_pane_cursor(const brivane_menu *menu, const region2d *region)
{
    drawing_arguments_check(menu, region);
    const brivane_actions_pane &pane = menu->actions_pane;
    const int16_t page = menu->vram_target_page;
    const bool light = brivane_actions_pane_cursor_phase(menu) != 0;
    const uint8_t interior = light ? menu->colour_actions_pane_cursor_interior_light
                                   : menu->colour_actions_pane_cursor_interior_dark;
    const uint8_t exterior = light ? menu->colour_actions_pane_cursor_exterior_light
                                   : menu->colour_actions_pane_cursor_exterior_dark;
    const int cy = pane.y + pane.cursor_y - pane.scroll_y;
    brivane_modex_draw_cursor_outline(
        page, static_cast<int16_t>(pane.x + CURSOR_LEFT), static_cast<int16_t>(cy - CURSOR_ABOVE),
        static_cast<int16_t>(pane.x + CURSOR_RIGHT), static_cast<int16_t>(cy + pane.cursor_h + 1),
        interior, exterior, 0, region);
}

// The pane cursor's blink phase at the pane's cursor_frame: 1 light, 0 dark. Cannot fail.
int16_t brivane_actions_pane_cursor_phase(const brivane_menu *menu)
{
    BRIVANE_ASSERT(menu);
    return (menu->actions_pane.cursor_frame / CURSOR_PHASE_FRAMES) % 2 != 0 ? 1 : 0;
}
