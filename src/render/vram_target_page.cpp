// vram_target_page: the page the frame is drawn into, and showing it. Each page keeps a record
// of what it shows; a frame redraws only what moved or changed since that page was last drawn,
// and a cursor only when it changed or was drawn over, and records what the page now shows;
// the page is then shown by its display start address and pixel panning, never copied.
#define BRIVANE_SOURCE_PATH "SRC/MAIN"
#include "render/vram_target_page.h"

#include "assertion.h"
#include "render/actions_pane_draw.h"
#include "render/modex.h"
#include "render/screen_layout.h"
#include "render/scrolling_screen_draw.h"
#include "pc.h"
#include "hardware/video.h"

namespace {

// The pane cursor's box: 140 pixels wide from the pane's x + 4, from 4 rows above the
// entry's text to 2 rows below it.
constexpr int16_t PANE_CURSOR_LEFT = 4;
constexpr int16_t PANE_CURSOR_ABOVE = 4;
constexpr int16_t PANE_CURSOR_WIDTH = 140;
constexpr int16_t PANE_CURSOR_EXTRA_HEIGHT = 6;

// A cursor box covers only its outline: two pixels deep along each edge, whatever its phase.
constexpr int16_t CURSOR_RING = 2;

// The parts of view that basis does not cover go into the list, the last part first.
void exposed_add(invalidation_region2d_list *dirty, const region2d *view, const region2d *basis)
{
    region2d parts[REGION2D_SUBTRACT_MAX_RESULTS];
    const int16_t count = region2d_subtract(parts, view, basis);
    for (int i = count - 1; i >= 0; i--)
        invalidation_region2d_list_add_region2d(dirty, &parts[i]);
}

bool drawable(const region2d &r) { return r.w > 0 && r.h > 0; }

// Whether any rectangle of the list overlaps box: what is drawn there covers a cursor.
bool list_touches(const invalidation_region2d_list *dirty, const region2d *box)
{
    for (const region2d &r : dirty->regions) {
        region2d part;
        if (drawable(r) && region2d_intersection(&part, &r, box))
            return true;
    }
    return false;
}

// The four strips of box's outline ring, top, bottom, left, right, each cut to view.
using ring_strips = region2d[4];

int ring_cut(ring_strips out, const region2d &box, const region2d &view)
{
    const region2d strips[4] = {
        region2d_make(box.x, box.y, box.w, CURSOR_RING),
        region2d_make(box.x, box.y + box.h - CURSOR_RING, box.w, CURSOR_RING),
        region2d_make(box.x, box.y + CURSOR_RING, CURSOR_RING, box.h - 2 * CURSOR_RING),
        region2d_make(box.x + box.w - CURSOR_RING, box.y + CURSOR_RING, CURSOR_RING,
                      box.h - 2 * CURSOR_RING),
    };
    int n = 0;
    for (const region2d &strip : strips)
        if (region2d_intersection(&out[n], &strip, &view))
            n++;
    return n;
}

// What a view draws under its cursor and the cursor itself, each cut to a region.
using area_draw = void (*)(const brivane_menu *menu, const region2d *region);

// A cursor of a view on the page: where the page shows it and where it is now.
struct cursor_redraw {
    region2d old_box;   // meaningful only with erase_old
    region2d box;
    bool changed;     // it moved or changed its blink phase since the page showed it
    bool erase_old;   // the page shows the old box, whose ring then goes
    // The cursor as it is now stores every pixel of the ring the old box covered that a cursor
    // ever stores: the box is where it was and both its outlines are drawn (the corners a
    // rounded outline leaves out no cursor at that place draws).
    bool covers_old_ring;
    area_draw under;
    area_draw cursor;
};

// Whether a cursor drawn in phase (as the page records it: 1 dark, 2 light) has both its
// outlines, the exterior's colour not the interior's.
bool outlines_both(int16_t phase, uint8_t interior_light, uint8_t interior_dark,
                   uint8_t exterior_light, uint8_t exterior_dark)
{
    return phase == 2 ? interior_light != exterior_light : interior_dark != exterior_dark;
}

// When the cursor changed, draws again what lies under the ring its old box covered, unless the
// cursor now covers it; then the cursor, when it changed or something of the dirty list
// overlaps its box. Cut to view.
void cursor_redraw_run(const brivane_menu *menu, const cursor_redraw &c, const region2d &view,
                       const invalidation_region2d_list *dirty)
{
    if (c.changed && c.erase_old && !c.covers_old_ring) {
        ring_strips ring;
        const int n = ring_cut(ring, c.old_box, view);
        for (int i = 0; i < n; i++)
            c.under(menu, &ring[i]);
    }
    if (c.changed || list_touches(dirty, &c.box))
        c.cursor(menu, &view);
}

// The columns (or rows) of slots that can overlap the span from first to last (excluded), for
// slots at origin + pitch * i of the given size, within 0 .. count - 1; empty when first > last.
void slot_span(int origin, int pitch, int size, int first, int end, int count, int *from, int *to)
{
    // One slot either way of the division covers its truncation toward zero; the
    // intersection with the view decides.
    *from = (first - origin - size) / pitch - 1;
    *to = (end - origin) / pitch + 1;
    if (*from < 0)
        *from = 0;
    if (*to > count - 1)
        *to = count - 1;
}

// The columns x0 .. x1 and rows y0 .. y1 of the slots whose tiles can overlap area.
void slots_of(const brivane_menu *menu, const region2d &area, int *x0, int *x1, int *y0, int *y1)
{
    const region2d &grid = menu->scrolling_screen.grid_area;
    slot_span(grid.x, TILE_PITCH_X, TILE_WIDTH, area.x, area.x + area.w, menu->db->grid_w, x0, x1);
    slot_span(grid.y, TILE_PITCH_Y, TILE_HEIGHT, area.y, area.y + area.h, menu->db->grid_h, y0, y1);
}

// Whether the other page shows the grid in part as this frame would draw it: part lies in the
// grid it showed, clear of the cursor box it drew and of this frame's, over tiles at the levels
// it drew them at.
bool other_page_shows(const brivane_menu *menu, const page_state *other, const region2d &part,
                      const region2d &cursor_box)
{
    const brivane_scrolling_screen &screen = menu->scrolling_screen;
    region2d overlap;
    const region2d other_cursor =
        region2d_make(other->cursor_x, other->cursor_y, CURSOR_BOX_WIDTH, CURSOR_BOX_HEIGHT);
    if (region2d_intersection(&overlap, &part, &cursor_box) ||
        region2d_intersection(&overlap, &part, &other_cursor))
        return false;
    int x0, x1, y0, y1;
    slots_of(menu, part, &x0, &x1, &y0, &y1);
    for (int x = x0; x <= x1; x++) {
        for (int y = y0; y <= y1; y++) {
            if (other->reveal_levels[x * DATABASE_GRID_ROWS + y] == screen.reveal_levels[x][y])
                continue;
            const region2d tile = brivane_scrolling_screen_get_absolute_region_for_tile_slot(
                menu, static_cast<int16_t>(x), static_cast<int16_t>(y));
            if (region2d_intersection(&overlap, &tile, &part))
                return false;
        }
    }
    return true;
}

// The parts of view that the page's record does not cover: what the other page shows of them
// as this frame would draw it is copied from there through the latches (the page that lags a
// frame takes what the other drew in it), the rest goes into the list, the last part first.
void exposed_take(brivane_menu *menu, invalidation_region2d_list *dirty, const region2d &view,
                  const page_state *s, int16_t other_page, const region2d &cursor_box)
{
    const page_state *other = &menu->page_states[other_page];
    region2d parts[REGION2D_SUBTRACT_MAX_RESULTS];
    const int16_t count = region2d_subtract(parts, &view, &s->scrolling_region);
    for (int i = count - 1; i >= 0; i--) {
        region2d shown;
        if (!region2d_intersection(&shown, &parts[i], &other->scrolling_region) ||
            !other_page_shows(menu, other, shown, cursor_box)) {
            invalidation_region2d_list_add_region2d(dirty, &parts[i]);
            continue;
        }
        brivane_modex_copy_rectangle(menu->vram_target_page, other_page, &shown);
        exposed_add(dirty, &parts[i], &shown);
    }
}

// Redraws what is out of date in the page's part of the grid: the strips the view exposed,
// tiles in view whose reveal level changed, and, when the cursor moved or changed phase, the
// ring its old box covered; then the cursor, when it moved, changed phase or something drawn
// overlaps it. A page that shows the grid as it is gets no store. Gives the grid view.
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
    const region2d cursor_box =
        region2d_make(screen.cursor_x, screen.cursor_y, CURSOR_BOX_WIDTH, CURSOR_BOX_HEIGHT);
    exposed_take(menu, &dirty, view, s, menu->vram_target_page != 0 ? 0 : 1, cursor_box);

    // A tile whose level changed is taken as drawn only once the list has room for it in
    // view; until then the page keeps its old level and the tile is tried again next time.
    // Slots out of view cannot intersect it and are not looked at.
    int x0, x1, y0, y1;
    slots_of(menu, view, &x0, &x1, &y0, &y1);
    for (int x = x0; x <= x1; x++) {
        for (int y = y0; y <= y1; y++) {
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

    invalidation_region2d_list_simplify(&dirty);
    for (const region2d &r : dirty.regions) {
        if (drawable(r))
            brivane_modex_draw_scrolling_screen(menu, &r);
    }

    const int16_t phase = static_cast<int16_t>(1 + brivane_scrolling_screen_cursor_phase(menu));
    const bool moved = s->cursor_x != screen.cursor_x || s->cursor_y != screen.cursor_y;
    const cursor_redraw cursor{
        region2d_make(s->cursor_x, s->cursor_y, CURSOR_BOX_WIDTH, CURSOR_BOX_HEIGHT),
        cursor_box,
        moved || s->cursor_phase_drawn != phase,
        true,
        !moved && outlines_both(phase, menu->colour_scrolling_screen_cursor_interior_light,
                                menu->colour_scrolling_screen_cursor_interior_dark,
                                menu->colour_scrolling_screen_cursor_exterior_light,
                                menu->colour_scrolling_screen_cursor_exterior_dark),
        brivane_modex_draw_scrolling_screen,
        brivane_modex_draw_scrolling_screen_cursor,
    };
    cursor_redraw_run(menu, cursor, view, &dirty);
    s->cursor_phase_drawn = phase;
    return view;
}

// The pane cursor's box for an entry at entry_y, entry_h of the list.
region2d pane_cursor_box(const brivane_actions_pane &pane, int entry_y, int entry_h)
{
    return region2d_make(pane.x + PANE_CURSOR_LEFT,
                         pane.y + entry_y - pane.scroll_y - PANE_CURSOR_ABOVE, PANE_CURSOR_WIDTH,
                         entry_h + PANE_CURSOR_EXTRA_HEIGHT);
}

// Redraws what is out of date in the page's part of the actions pane (the part the view
// exposed, all of it after the list scrolled, the ring of the cursor's old box when the cursor
// moved or changed phase), then the pane cursor when it moved, changed phase or something
// drawn overlaps it. Gives the pane view, empty while the pane is closed.
region2d pane_draw(brivane_menu *menu, page_state *s)
{
    const brivane_actions_pane &pane = menu->actions_pane;
    invalidation_region2d_list dirty;
    invalidation_region2d_list_init(&dirty);
    const region2d view = region2d_make(
        pane.side == ACTIONS_PANE_SIDE_LEFT ? pane.x + ACTIONS_PANE_WIDTH - pane.slide : pane.x,
        menu->scrolling_screen.scroll_y, pane.slide, SCREEN_VIEW_HEIGHT);
    if (!drawable(view)) {
        s->pane_cursor_phase_drawn = 0;
        return view;
    }
    // A scrolled list moves every entry: the page's pane is out of date as a whole.
    if (pane.scroll_y != s->pane_scroll_y)
        s->pane_region.w = 0;
    exposed_add(&dirty, &view, &s->pane_region);
    invalidation_region2d_list_simplify(&dirty);
    for (const region2d &r : dirty.regions) {
        if (drawable(r))
            brivane_modex_draw_actions_pane(menu, &r);
    }

    const int16_t phase = static_cast<int16_t>(1 + brivane_actions_pane_cursor_phase(menu));
    const bool moved = s->pane_cursor_y != pane.cursor_y || s->pane_cursor_h != pane.cursor_h;
    const cursor_redraw cursor{
        pane_cursor_box(pane, s->pane_cursor_y, s->pane_cursor_h),
        pane_cursor_box(pane, pane.cursor_y, pane.cursor_h),
        moved || s->pane_cursor_phase_drawn != phase,
        s->pane_region.w != 0,
        !moved && outlines_both(phase, menu->colour_actions_pane_cursor_interior_light,
                                menu->colour_actions_pane_cursor_interior_dark,
                                menu->colour_actions_pane_cursor_exterior_light,
                                menu->colour_actions_pane_cursor_exterior_dark),
        brivane_modex_draw_actions_pane,
        brivane_modex_draw_actions_pane_cursor,
    };
    cursor_redraw_run(menu, cursor, view, &dirty);
    s->pane_cursor_phase_drawn = phase;
    return view;
}

}   // namespace

// Brings page vram_target_page up to date with the menu: the parts of the grid view and the
// pane view that this page does not show yet (exposed by scrolling or panning, tiles whose
// reveal level changed, the rings of the boxes the two cursors left or blinked in), then each
// cursor that changed or was drawn over, and records in the page's state what it now shows. A
// page that already shows the menu as it is gets no store. Tiles the list of 20 dirty
// rectangles had no room for are drawn in a later frame of this page. Cannot fail; menu->db
// must hold a grid.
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

namespace {

// The first byte of page at the scroll position, panned for the actions pane, and the pixels
// the display starts within it; page 0 unscrolled for a null menu.
struct display_start {
    uint16_t address;
    int16_t panning;
};

display_start display_start_of(const brivane_menu *menu, int16_t page)
{
    int32_t x = 0;
    int32_t y = 0;
    if (menu) {
        x = menu->scrolling_screen.scroll_x;
        y = menu->scrolling_screen.scroll_y;
        if (menu->actions_pane.side == ACTIONS_PANE_SIDE_LEFT)
            x -= menu->actions_pane.slide;
        else if (menu->actions_pane.side == ACTIONS_PANE_SIDE_RIGHT)
            x += menu->actions_pane.slide;
    }
    const int32_t base = page == 0 ? MODEX_PAGE_0_ORIGIN : MODEX_PAGE_1_ORIGIN;
    return display_start{static_cast<uint16_t>(((base + y * MODEX_ROW_PIXELS + x) / 4) & 0xFFFF),
                         static_cast<int16_t>(x & 3)};
}

}   // namespace

// Gives the other page what page vram_target_page shows and its record: the bytes of the
// picture the display would show copied through the latches (write mode 1, all planes), so
// that one byte moved is four pixels. For the frame that draws both pages while the screen is
// black. Leaves write mode 0 and all planes selected. Cannot fail.
void brivane_modex_copy_vram_target_page_to_other(brivane_menu *menu)
{
    BRIVANE_ASSERT(menu);
    const int16_t page = menu->vram_target_page != 0 ? 1 : 0;
    const display_start from = display_start_of(menu, page);
    const display_start to = display_start_of(menu, static_cast<int16_t>(page ^ 1));
    // A panned display reaches one byte into the row after its last.
    const uint32_t bytes =
        uint32_t{SCREEN_VIEW_HEIGHT} * MODEX_ROW_BYTES + (from.panning != 0 ? 1 : 0);
    video_set_map_mask(0x0F);
    video_set_write_mode_latches(1);
    pc_video_copy(to.address, from.address, bytes);
    video_set_write_mode_latches(0);
    menu->page_states[page ^ 1] = menu->page_states[page];
}

// Shows page vram_target_page at the scroll position, panned for the actions pane, or page 0
// unscrolled for a null menu. The panning and the start address are set with interrupts off,
// so that no interrupt falls between the two.
void brivane_modex_show_vram_target_page(const brivane_menu *menu)
{
    const display_start start = display_start_of(menu, menu ? menu->vram_target_page : 0);
    pc_interrupts_disable();
    video_set_horizontal_pixel_panning(static_cast<int16_t>(start.panning * 2));
    video_set_start_address(start.address);
    pc_interrupts_enable();
}
