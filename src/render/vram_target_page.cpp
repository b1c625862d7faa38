// vram_target_page: the page the frame is drawn into, and showing it. Each page keeps a record
// of what it shows; a frame redraws only what moved or changed since that page was last drawn,
// then both cursors, and records what the page now shows; the page is then shown by its display
// start address and pixel panning, never copied.
#define BRIVANE_SOURCE_PATH "SRC/MAIN"
#include "render/vram_target_page.h"

#include "assertion.h"
#include "render/actions_pane.h"
#include "render/screen_layout.h"
#include "render/scrolling_screen.h"
#include "pc.h"
#include "hardware/video.h"

namespace {

// The pane cursor's box: 140 pixels wide from the pane's x + 4, from 4 rows above the
// entry's text to 2 rows below it.
constexpr int16_t PANE_CURSOR_LEFT = 4;
constexpr int16_t PANE_CURSOR_ABOVE = 4;
constexpr int16_t PANE_CURSOR_WIDTH = 140;
constexpr int16_t PANE_CURSOR_EXTRA_HEIGHT = 6;

// The parts of view that basis does not cover go into the list, the last part first.
void exposed_add(invalidation_region2d_list *dirty, const region2d *view, const region2d *basis)
{
    region2d parts[REGION2D_SUBTRACT_MAX_RESULTS];
    const int16_t count = region2d_subtract(parts, view, basis);
    for (int i = count - 1; i >= 0; i--)
        invalidation_region2d_list_add_region2d(dirty, &parts[i]);
}

// The part of box inside view, when there is one; a full list drops it.
void box_add(invalidation_region2d_list *dirty, const region2d *box, const region2d *view)
{
    region2d part;
    if (region2d_intersection(&part, box, view))
        invalidation_region2d_list_add_region2d(dirty, &part);
}

bool drawable(const region2d &r) { return r.w > 0 && r.h > 0; }

// Redraws what is out of date in the page's part of the grid, then the grid cursor over it;
// gives the grid view.
region2d grid_draw(brivane_menu *menu, page_state *s)
{
    const brivane_actions_pane &pane = menu->actions_pane;
    const brivane_scrolling_screen &screen = menu->scrolling_screen;
    invalidation_region2d_list dirty;
    invalidation_region2d_list_init(&dirty);
    // With the pane on the right the display is panned right by slide; on the left the pane
    // takes the screen's left-hand slide pixels and the grid keeps scroll_x.
    const region2d view =
        region2d_make(screen.scroll_x + (pane.side == ACTIONS_PANE_SIDE_RIGHT ? pane.slide : 0),
             screen.scroll_y, SCREEN_VIEW_WIDTH - pane.slide, SCREEN_VIEW_HEIGHT);
    exposed_add(&dirty, &view, &s->scrolling_region);

    // A tile whose level changed is taken as drawn only once the list has room for it in
    // view; until then the page keeps its old level and the tile is tried again next time.
    for (int x = 0; x < menu->db->grid_w; x++) {
        for (int y = 0; y < menu->db->grid_h; y++) {
            uint8_t &drawn = s->reveal_levels[x * DATABASE_GRID_ROWS + y];
            const uint8_t level = screen.reveal_levels[x][y];
            if (drawn == level)
                continue;
            const region2d tile = brivane_scrolling_screen_get_absolute_region_for_tile_slot(
                menu, static_cast<int16_t>(x), static_cast<int16_t>(y));
            region2d part;
            if (region2d_intersection(&part, &tile, &view) &&
                invalidation_region2d_list_add_region2d(&dirty, &part))
                drawn = level;
        }
    }

    const region2d old_cursor = region2d_make(s->cursor_x, s->cursor_y, CURSOR_BOX_WIDTH, CURSOR_BOX_HEIGHT);
    box_add(&dirty, &old_cursor, &view);
    invalidation_region2d_list_simplify(&dirty);
    for (const region2d &r : dirty.regions) {
        if (drawable(r))
            brivane_modex_draw_scrolling_screen(menu, &r);
    }
    brivane_modex_draw_scrolling_screen_cursor(menu, &view);
    return view;
}

// Redraws what is out of date in the page's part of the actions pane, then the pane cursor;
// gives the pane view, empty while the pane is closed.
region2d pane_draw(brivane_menu *menu, page_state *s)
{
    const brivane_actions_pane &pane = menu->actions_pane;
    invalidation_region2d_list dirty;
    invalidation_region2d_list_init(&dirty);
    const region2d view = region2d_make(
        pane.side == ACTIONS_PANE_SIDE_LEFT ? pane.x + ACTIONS_PANE_WIDTH - pane.slide : pane.x,
        menu->scrolling_screen.scroll_y, pane.slide, SCREEN_VIEW_HEIGHT);
    // A scrolled list moves every entry: the page's pane is out of date as a whole.
    if (pane.scroll_y != s->pane_scroll_y)
        s->pane_region.w = 0;
    exposed_add(&dirty, &view, &s->pane_region);
    const int old_cursor_top = pane.y + s->pane_cursor_y - pane.scroll_y - PANE_CURSOR_ABOVE;
    const region2d old_cursor = region2d_make(pane.x + PANE_CURSOR_LEFT, old_cursor_top, PANE_CURSOR_WIDTH,
                                     s->pane_cursor_h + PANE_CURSOR_EXTRA_HEIGHT);
    box_add(&dirty, &old_cursor, &view);
    invalidation_region2d_list_simplify(&dirty);
    for (const region2d &r : dirty.regions) {
        if (drawable(r))
            brivane_modex_draw_actions_pane(menu, &r);
    }
    if (drawable(view))
        brivane_modex_draw_actions_pane_cursor(menu, &view);
    return view;
}

}   // namespace

// Brings page vram_target_page up to date with the menu: the parts of the grid view and the
// pane view that this page does not show yet (exposed by scrolling or panning, tiles whose
// reveal level changed, the boxes the two cursors left), then both cursors, and records in the
// page's state what it now shows. Tiles the list of 20 dirty rectangles had no room for are
// drawn in a later frame of this page. Cannot fail; menu->db must hold a grid.
void brivane_modex_draw_vram_target_page(brivane_menu *menu)
{
    BRIVANE_ASSERT(menu);
    BRIVANE_ASSERT(menu->db);
    BRIVANE_ASSERT(menu->db->grid_w);
    BRIVANE_ASSERT(menu->db->grid_h);
    page_state *s = &menu->page_states[menu->vram_target_page != 0 ? 1 : 0];
    const region2d grid_view = grid_draw(menu, s);
    const region2d pane_view = pane_draw(menu, s);
    s->pane_region = pane_view;
    s->pane_cursor_y = menu->actions_pane.cursor_y;
    s->pane_cursor_h = menu->actions_pane.cursor_h;
    s->pane_scroll_y = menu->actions_pane.scroll_y;
    s->scrolling_region = grid_view;
    s->cursor_x = menu->scrolling_screen.cursor_x;
    s->cursor_y = menu->scrolling_screen.cursor_y;
}

// Shows page vram_target_page at the scroll position, panned for the actions pane, or page 0
// unscrolled for a null menu. The panning and the start address are set with interrupts off,
// so that no interrupt falls between the two.
void brivane_modex_show_vram_target_page(const brivane_menu *menu)
{
    int16_t page = 0;
    int32_t x = 0;
    int32_t y = 0;
    if (menu) {
        page = menu->vram_target_page;
        x = menu->scrolling_screen.scroll_x;
        y = menu->scrolling_screen.scroll_y;
        if (menu->actions_pane.side == ACTIONS_PANE_SIDE_LEFT)
            x -= menu->actions_pane.slide;
        else if (menu->actions_pane.side == ACTIONS_PANE_SIDE_RIGHT)
            x += menu->actions_pane.slide;
    }
    pc_interrupts_disable();
    video_set_horizontal_pixel_panning(static_cast<int16_t>((x & 3) * 2));
    int32_t base = page == 0 ? MODEX_PAGE_0_ORIGIN : MODEX_PAGE_1_ORIGIN;
    video_set_start_address(static_cast<uint16_t>(((base + y * 320 + x) / 4) & 0xFFFF));
    pc_interrupts_enable();
}
