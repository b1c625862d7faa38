// scrolling_screen_draw: the grid of picture tiles in grid pixels: its geometry, the drawing of any
// rectangle of it (checkerboard, gaps, borders, tiles at their reveal level) and the cursor.
#define BRIVANE_SOURCE_PATH "SRC/MAIN"
#include "render/scrolling_screen_draw.h"

#include "assertion.h"
#include "hardware/video.h"
#include "render/modex.h"
#include "pc.h"

namespace {

constexpr int PLANES = 4;
constexpr int16_t CURSOR_OFFSET = 3;   // the box lies 3 pixels up and left of the tile
// Cursor blink: each phase lasts this many frames.
constexpr int16_t CURSOR_PHASE_FRAMES = 21;
// A border box is one pixel around the tile: 78 x 38, its right line 77 past its left.
constexpr int BORDER_BOX_RIGHT = TILE_WIDTH + 1;
constexpr int BORDER_BOX_BOTTOM = TILE_HEIGHT + 1;
// With rounded tiles the 2 x 2 corner blocks of a border box are left to the background.
constexpr int ROUNDED_CORNER = 2;

int right_of(const region2d &r) { return r.x + r.w; }
int bottom_of(const region2d &r) { return r.y + r.h; }

void background_fill(const brivane_menu *menu, const region2d *r)
{
    brivane_modex_draw_filled_rectangle_checkered(menu->vram_target_page,
                                                  menu->colour_scrolling_screen_a, r,
                                                  menu->colour_scrolling_screen_b);
}

// The background checkerboard's colour at one pixel, as the checkered fill draws it.
uint8_t background_at(const brivane_menu *menu, int x, int y)
{
    return ((x + y) & 1) == 0 ? menu->colour_scrolling_screen_a : menu->colour_scrolling_screen_b;
}

void pixel_draw(const brivane_menu *menu, int x, int y, uint8_t colour)
{
    brivane_modex_draw_pixel(menu->vram_target_page, static_cast<int16_t>(x),
                             static_cast<int16_t>(y), colour);
}

// Gaps run across the whole zone: vertical ones at the end of each column's pitch, from the
// zone's first column on, until one falls outside the zone.
void gaps_vertical_draw(const brivane_menu *menu, const region2d *zone, int first_column, int b)
{
    const int gap = b ? 1 : TILE_PITCH_X - TILE_WIDTH;
    const int gx = menu->scrolling_screen.grid_area.x;
    for (int i = first_column;; i++) {
        const int end = gx + TILE_PITCH_X * (i + 1) - b;
        const int l = end - gap > zone->x ? end - gap : zone->x;
        const int r = end < right_of(*zone) ? end : right_of(*zone);
        if (r <= l)
            break;
        const region2d strip = region2d_make(l, zone->y, r - l, zone->h);
        background_fill(menu, &strip);
    }
}

void gaps_horizontal_draw(const brivane_menu *menu, const region2d *zone, int first_row, int b)
{
    const int gap = b ? 1 : TILE_PITCH_Y - TILE_HEIGHT;
    const int gy = menu->scrolling_screen.grid_area.y;
    for (int j = first_row;; j++) {
        const int end = gy + TILE_PITCH_Y * (j + 1) - b;
        const int t = end - gap > zone->y ? end - gap : zone->y;
        const int bottom = end < bottom_of(*zone) ? end : bottom_of(*zone);
        if (bottom <= t)
            break;
        const region2d strip = region2d_make(zone->x, t, zone->w, bottom - t);
        background_fill(menu, &strip);
    }
}

// The vertical border lines: left and right sides of the boxes alternate, each a column of
// one segment per row of boxes (shorter and lower with rounded tiles).
void borders_vertical_draw(const brivane_menu *menu, const region2d *zone, int i0, int j0)
{
    const int16_t page = menu->vram_target_page;
    const int gx = menu->scrolling_screen.grid_area.x;
    const int gy = menu->scrolling_screen.grid_area.y;
    const bool rounded = menu->scrolling_screen_tiles_rounded != 0;
    const int segment_offset = rounded ? ROUNDED_CORNER : 0;
    const int segment_height =
        rounded ? BORDER_BOX_BOTTOM + 1 - 2 * ROUNDED_CORNER : BORDER_BOX_BOTTOM + 1;
    const int zr = right_of(*zone);
    const int zb = bottom_of(*zone);

    int x = gx - 1 + TILE_PITCH_X * i0;
    bool left_side = true;
    while (x < zone->x) {
        x += left_side ? BORDER_BOX_RIGHT : TILE_PITCH_X - BORDER_BOX_RIGHT;
        left_side = !left_side;
    }
    for (; x < zr; left_side = !left_side) {
        const uint8_t colour = left_side ? menu->colour_scrolling_screen_tile_border_tl
                                         : menu->colour_scrolling_screen_tile_border_br;
        int top = gy - 1 + TILE_PITCH_Y * j0 + segment_offset;
        if (zone->y >= top + segment_height)
            top += TILE_PITCH_Y;
        for (; top < zb; top += TILE_PITCH_Y) {
            const int t = top > zone->y ? top : zone->y;
            brivane_modex_draw_vline_clipped(page, static_cast<int16_t>(x), static_cast<int16_t>(t),
                                             static_cast<int16_t>(top + segment_height), colour,
                                             zone);
        }
        x += left_side ? BORDER_BOX_RIGHT : TILE_PITCH_X - BORDER_BOX_RIGHT;
    }
}

// The horizontal border lines of boxes i0 .. i1, j0 .. j1 and, with rounded tiles, the 2 x 2
// corner blocks of those boxes given back to the background.
void borders_horizontal_draw(const brivane_menu *menu, const region2d *zone, int i0, int i1, int j0,
                             int j1)
{
    const int16_t page = menu->vram_target_page;
    const int gx = menu->scrolling_screen.grid_area.x;
    const int gy = menu->scrolling_screen.grid_area.y;
    const bool rounded = menu->scrolling_screen_tiles_rounded != 0;
    const int inset = rounded ? 1 : 0;
    for (int j = j0; j <= j1; j++) {
        for (int i = i0; i <= i1; i++) {
            const int l = gx + TILE_PITCH_X * i + inset;
            const int r = l + TILE_WIDTH - 2 * inset;
            const int top = gy - 1 + TILE_PITCH_Y * j;
            brivane_modex_draw_hline_clipped(page, static_cast<int16_t>(l), static_cast<int16_t>(r),
                                             static_cast<int16_t>(top),
                                             menu->colour_scrolling_screen_tile_border_tl, zone);
            brivane_modex_draw_hline_clipped(page, static_cast<int16_t>(l), static_cast<int16_t>(r),
                                             static_cast<int16_t>(top + BORDER_BOX_BOTTOM),
                                             menu->colour_scrolling_screen_tile_border_br, zone);
        }
    }
    if (!rounded)
        return;
    // Each pixel the background's colour at its place, as the checkered fill would give it.
    // The pitch is a whole number of quads, so a column of the blocks is in one plane in every
    // box: the blocks go column by column through all the boxes, a plane selected four times.
    constexpr int block_columns[2 * ROUNDED_CORNER] = {0, 1, BORDER_BOX_RIGHT - 1,
                                                       BORDER_BOX_RIGHT};
    constexpr int block_rows[2 * ROUNDED_CORNER] = {0, 1, BORDER_BOX_BOTTOM - 1, BORDER_BOX_BOTTOM};
    for (int dx : block_columns) {
        for (int i = i0; i <= i1; i++) {
            const int x = gx - 1 + TILE_PITCH_X * i + dx;
            if (x < zone->x || x >= right_of(*zone))
                continue;
            for (int j = j0; j <= j1; j++) {
                const int by = gy - 1 + TILE_PITCH_Y * j;
                for (int dy : block_rows) {
                    const int y = by + dy;
                    if (y >= zone->y && y < bottom_of(*zone))
                        pixel_draw(menu, x, y, background_at(menu, x, y));
                }
            }
        }
    }
}

// A picture's pixel through the reveal's colour table, or as it is without one.
struct pixel_plain {
    uint8_t operator()(uint8_t v) const { return v; }
};
struct pixel_through_table {
    const uint8_t *table;
    uint8_t operator()(uint8_t v) const { return table[v]; }
};

constexpr uint32_t PLANE_NEXT = TILE_HEIGHT * PLANES;   // the picture's next pixel in a plane

// Column groups of up to four bytes of a plane, each down the rows of the part: in a row they
// are consecutive bytes of the plane, TILE_HEIGHT bytes apart in the picture.
template <bool Through>
void plane_rows_copy_unwrapped(uint16_t address, const uint8_t *source, int rows, int columns,
                               const uint8_t *table)
{
    constexpr uint32_t step = MODEX_ROW_BYTES;
    constexpr int whole = TILE_WIDTH / PLANES;   // a plane's columns of a whole tile
    const uint32_t n = static_cast<uint32_t>(rows);
    if (columns == whole) {
        pc_video_store_columns<whole, Through, PLANE_NEXT, step>(address, source, n, table);
        return;
    }
    int k = 0;
    for (; k + 4 <= columns; k += 4)
        pc_video_store_column<4, Through, PLANE_NEXT, step>(static_cast<uint16_t>(address + k),
                                                            source + k * PLANE_NEXT, n, table);
    const uint16_t a = static_cast<uint16_t>(address + k);
    const uint8_t *s = source + k * PLANE_NEXT;
    switch (columns - k) {
    case 3: pc_video_store_column<3, Through, PLANE_NEXT, step>(a, s, n, table); break;
    case 2: pc_video_store_column<2, Through, PLANE_NEXT, step>(a, s, n, table); break;
    case 1: pc_video_store_column<1, Through, PLANE_NEXT, step>(a, s, n, table); break;
    default: break;
    }
}

// The pixels of one plane of part, in column groups of four down the rows; a part whose rows
// reach the window's end goes byte group by byte group with the wrap.
template <typename Pixel>
void plane_rows_copy_wrapping(uint16_t address, const uint8_t *source, int rows, int columns,
                              Pixel pixel)
{
    int k = 0;
    for (; k + 4 <= columns; k += 4) {
        const uint8_t *s = source + k * PLANE_NEXT;
        const uint8_t *const end = s + rows;
        for (uint16_t a = static_cast<uint16_t>(address + k); s != end;
             s++, a = static_cast<uint16_t>(a + MODEX_ROW_BYTES))
            pc_video_store_four(a, uint32_t{pixel(s[0])} | uint32_t{pixel(s[PLANE_NEXT])} << 8 |
                                       uint32_t{pixel(s[2 * PLANE_NEXT])} << 16 |
                                       uint32_t{pixel(s[3 * PLANE_NEXT])} << 24);
    }
    for (; k < columns; k++) {
        const uint8_t *s = source + k * PLANE_NEXT;
        const uint8_t *const end = s + rows;
        for (uint16_t a = static_cast<uint16_t>(address + k); s != end;
             s++, a = static_cast<uint16_t>(a + MODEX_ROW_BYTES))
            pc_video_store(a, pixel(*s));
    }
}

void plane_rows_copy(uint16_t address, const uint8_t *source, int rows, int columns,
                     const uint8_t *table)
{
    constexpr uint32_t window_end = 0x10000;
    const uint32_t last = address + static_cast<uint32_t>(rows - 1) * MODEX_ROW_BYTES;
    if (last + static_cast<uint32_t>(columns) <= window_end) {
        if (table)
            plane_rows_copy_unwrapped<true>(address, source, rows, columns, table);
        else
            plane_rows_copy_unwrapped<false>(address, source, rows, columns, nullptr);
    } else if (table) {
        plane_rows_copy_wrapping(address, source, rows, columns, pixel_through_table{table});
    } else {
        plane_rows_copy_wrapping(address, source, rows, columns, pixel_plain{});
    }
}

// Copies the pixels of part (inside the tile whose top-left is tx, ty) from picture, one
// plane at a time, through table when it is not null.
void tile_picture_copy(const brivane_menu *menu, const region2d *part, int tx, int ty,
                       const uint8_t *picture, const uint8_t *table)
{
    const int32_t origin = brivane_modex_page_origin(menu->vram_target_page);
    const int r = right_of(*part);
    for (int p = 0; p < PLANES; p++) {
        // The first column of the part in plane p: pages start on a quad, so plane = x mod 4.
        const int first = part->x + ((p - part->x) & (PLANES - 1));
        if (first >= r)
            continue;
        const int columns = (r - 1 - first) / PLANES + 1;
        video_set_map_mask(static_cast<uint8_t>(1 << p));
        const uint16_t address =
            static_cast<uint16_t>((origin + int32_t{part->y} * MODEX_ROW_PIXELS + first) >> 2);
        const uint8_t *source = picture + (first - tx) * TILE_HEIGHT + (part->y - ty);
        plane_rows_copy(address, source, part->h, columns, table);
    }
}

// The tile's four corner pixels that part includes: the border's colours when bordered
// (bottom-right its own), else the background under them. A column's two share a plane.
void tile_corners_round(const brivane_menu *menu, const region2d *part, int tx, int ty)
{
    const int xs[2] = {tx, tx + TILE_WIDTH - 1};
    const int ys[2] = {ty, ty + TILE_HEIGHT - 1};
    const int32_t origin = brivane_modex_page_origin(menu->vram_target_page);
    for (int a = 0; a < 2; a++) {
        const int x = xs[a];
        if (x < part->x || x >= right_of(*part))
            continue;
        bool selected = false;
        for (int b = 0; b < 2; b++) {
            const int y = ys[b];
            if (y < part->y || y >= bottom_of(*part))
                continue;
            uint8_t colour;
            if (menu->scrolling_screen_tiles_bordered)
                colour = (a == 1 && b == 1) ? menu->colour_scrolling_screen_tile_border_br
                                            : menu->colour_scrolling_screen_tile_border_tl;
            else
                colour = background_at(menu, x, y);
            // As the pixel's own drawing makes it: its plane once, then its byte.
            const int32_t at = origin + int32_t{y} * MODEX_ROW_PIXELS + x;
            if (!selected)
                video_set_map_mask(static_cast<uint8_t>(1 << (at & 3)));
            selected = true;
            pc_video_store(static_cast<uint16_t>(at >> 2), colour);
        }
    }
}

// The part (inside the tile) of slot c, r's tile, whose top-left is tx, ty, at its reveal level.
void tile_draw(const brivane_menu *menu, int c, int r, int tx, int ty, const region2d *part)
{
    const int16_t page = menu->vram_target_page;
    const int level = static_cast<int8_t>(menu->scrolling_screen.reveal_levels[c][r]);
    const uint8_t *table = level > 0 && level < REVEAL_LEVEL_FULL
                               ? menu->colour332_multiplied_palettes +
                                     (level - 1) * COLOUR332_MULTIPLIED_PALETTE_LENGTH
                               : nullptr;
    const brivane_item *item = menu->db->grid[c][r];
    if (level <= 0) {
        brivane_modex_draw_filled_rectangle_flat(page, 0, part);
    } else if (!item) {
        const uint8_t vacant = menu->colour_scrolling_screen_tile_slot_vacant;
        brivane_modex_draw_filled_rectangle_flat(page, table ? table[vacant] : vacant, part);
    } else {
        tile_picture_copy(menu, part, tx, ty, item->tile_graphic, table);
    }
    if (menu->scrolling_screen_tiles_rounded)
        tile_corners_round(menu, part, tx, ty);
}

void tiles_draw(const brivane_menu *menu, const region2d *zone)
{
    const brivane_database *db = menu->db;
    const int gx = menu->scrolling_screen.grid_area.x;
    const int gy = menu->scrolling_screen.grid_area.y;
    const int zr = right_of(*zone);
    const int zb = bottom_of(*zone);
    for (int c = (zone->x - gx) / TILE_PITCH_X; c < db->grid_w; c++) {
        const int tx = gx + TILE_PITCH_X * c;
        if (tx >= zr)
            break;
        for (int r = (zone->y - gy) / TILE_PITCH_Y; r < db->grid_h; r++) {
            const int ty = gy + TILE_PITCH_Y * r;
            if (ty >= zb)
                break;
            const region2d tile = region2d_make(tx, ty, TILE_WIDTH, TILE_HEIGHT);
            region2d part;
            if (region2d_intersection(&part, &tile, zone))
                tile_draw(menu, c, r, tx, ty, &part);
        }
    }
}

}   // namespace

// The rectangle of slot (slot_x, slot_y)'s tile in grid pixels, 76 x 36. Any slot numbers
// are accepted; nothing checks them against the grid. Cannot fail.
region2d brivane_scrolling_screen_get_absolute_region_for_tile_slot(const brivane_menu *menu,
                                                                    int16_t slot_x, int16_t slot_y)
{
    BRIVANE_ASSERT(menu);
    const region2d &area = menu->scrolling_screen.grid_area;
    return region2d_make(area.x + TILE_PITCH_X * slot_x, area.y + TILE_PITCH_Y * slot_y, TILE_WIDTH,
                         TILE_HEIGHT);
}

// The tile's rectangle moved 3 pixels up and left: its x and y are the top-left corner of
// the cursor box for that slot (w and h stay the tile's). Cannot fail.
region2d
brivane_scrolling_screen_get_absolute_cursor_position_for_tile_slot(const brivane_menu *menu,
                                                                    int16_t slot_x, int16_t slot_y)
{
    BRIVANE_ASSERT(menu);
    region2d r = brivane_scrolling_screen_get_absolute_region_for_tile_slot(menu, slot_x, slot_y);
    r.x = static_cast<int16_t>(r.x - CURSOR_OFFSET);
    r.y = static_cast<int16_t>(r.y - CURSOR_OFFSET);
    return r;
}

// Draws the pixels of the scrolling screen inside region (not empty) into page
// vram_target_page: the plain checkerboard outside grid_frame, the grid inside it. region
// must lie where the page may be drawn; nothing is clipped beyond it.
void brivane_modex_draw_scrolling_screen(const brivane_menu *menu, const region2d *region)
{
    BRIVANE_ASSERT(menu);
    BRIVANE_ASSERT(region);
    BRIVANE_ASSERT(region->w > 0);
    BRIVANE_ASSERT(region->h > 0);
    region2d outside[REGION2D_SUBTRACT_MAX_RESULTS];
    const int16_t count = region2d_subtract(outside, region, &menu->scrolling_screen.grid_frame);
    for (int i = count - 1; i >= 0; i--)
        background_fill(menu, &outside[i]);
    region2d zone;
    if (region2d_intersection(&zone, region, &menu->scrolling_screen.grid_frame))
        brivane_modex_draw_scrolling_screen_grid_zone(menu, &zone);
}

// Draws the pixels of the grid inside region (not empty, inside grid_frame): gaps, borders
// and tiles at their reveal level. Visits only the columns and rows that touch region and
// stores nothing outside it.
void brivane_modex_draw_scrolling_screen_grid_zone(const brivane_menu *menu, const region2d *region)
{
    BRIVANE_ASSERT(menu);
    BRIVANE_ASSERT(region);
    BRIVANE_ASSERT(region->w > 0);
    BRIVANE_ASSERT(region->h > 0);
    BRIVANE_ASSERT(menu->db);
    BRIVANE_ASSERT(menu->db->grid_w);
    BRIVANE_ASSERT(menu->db->grid_h);
    BRIVANE_ASSERT(menu->scrolling_screen.grid_area.x);
    BRIVANE_ASSERT(menu->scrolling_screen.grid_area.y);
    BRIVANE_ASSERT(menu->scrolling_screen.grid_area.w);
    BRIVANE_ASSERT(menu->scrolling_screen.grid_area.h);
    const int b = menu->scrolling_screen_tiles_bordered ? 1 : 0;
    const int gx = menu->scrolling_screen.grid_area.x;
    const int gy = menu->scrolling_screen.grid_area.y;
    // A whole tile, as a reveal or a picture's change marks it: no gap or border pixel lies
    // inside it but its corners, which the tile's own rounding draws last.
    const int dx = region->x - gx;
    const int dy = region->y - gy;
    if (region->w == TILE_WIDTH && region->h == TILE_HEIGHT && dx >= 0 && dy >= 0 &&
        dx % TILE_PITCH_X == 0 && dy % TILE_PITCH_Y == 0 && dx / TILE_PITCH_X < menu->db->grid_w &&
        dy / TILE_PITCH_Y < menu->db->grid_h) {
        tile_draw(menu, dx / TILE_PITCH_X, dy / TILE_PITCH_Y, region->x, region->y, region);
        return;
    }
    const int x_slot_column_draw_first = (region->x - (gx - b)) / TILE_PITCH_X;
    const int y_slot_row_draw_first = (region->y - (gy - b)) / TILE_PITCH_Y;
    BRIVANE_ASSERT(x_slot_column_draw_first >= 0);
    BRIVANE_ASSERT(y_slot_row_draw_first >= 0);
    BRIVANE_ASSERT(x_slot_column_draw_first < menu->db->grid_w);
    BRIVANE_ASSERT(y_slot_row_draw_first < menu->db->grid_h);

    gaps_vertical_draw(menu, region, x_slot_column_draw_first, b);
    gaps_horizontal_draw(menu, region, y_slot_row_draw_first, b);
    if (b) {
        const int i0 = (region->x - (gx - 1)) / TILE_PITCH_X;
        const int i1 = (right_of(*region) - (gx - 1)) / TILE_PITCH_X;
        const int j0 = (region->y - (gy - 1)) / TILE_PITCH_Y;
        const int j1 = (bottom_of(*region) - (gy - 1)) / TILE_PITCH_Y;
        borders_vertical_draw(menu, region, i0, j0);
        borders_horizontal_draw(menu, region, i0, i1, j0, j1);
    }
    tiles_draw(menu, region);
}

// Draws the cursor box at (cursor_x, cursor_y), clipped to region (the grid view, not
// empty): an interior outline 80 x 40 and, when its colour differs, an exterior one 82 x 42
// around it, light or dark by the phase of cursor_frame. Nothing is saved under it.
void brivane_modex_draw_scrolling_screen_cursor(const brivane_menu *menu, const region2d *region)
{
    BRIVANE_ASSERT(menu);
    BRIVANE_ASSERT(region);
    const int16_t page = menu->vram_target_page;
    const int cx = menu->scrolling_screen.cursor_x;
    const int cy = menu->scrolling_screen.cursor_y;
    const bool light = brivane_scrolling_screen_cursor_phase(menu) != 0;
    const uint8_t interior = light ? menu->colour_scrolling_screen_cursor_interior_light
                                   : menu->colour_scrolling_screen_cursor_interior_dark;
    const uint8_t exterior = light ? menu->colour_scrolling_screen_cursor_exterior_light
                                   : menu->colour_scrolling_screen_cursor_exterior_dark;
    brivane_modex_draw_cursor_outline(
        page, static_cast<int16_t>(cx), static_cast<int16_t>(cy),
        static_cast<int16_t>(cx + CURSOR_BOX_WIDTH - 1),
        static_cast<int16_t>(cy + CURSOR_BOX_HEIGHT - 1), interior, exterior,
        static_cast<int16_t>(menu->scrolling_screen_cursor_rounded != 0), region);
}

// The cursor's blink phase at its cursor_frame: 1 light, 0 dark. The box looks the same in
// every frame of one phase at one place. Cannot fail.
int16_t brivane_scrolling_screen_cursor_phase(const brivane_menu *menu)
{
    BRIVANE_ASSERT(menu);
    return (menu->scrolling_screen.cursor_frame / CURSOR_PHASE_FRAMES) % 2 != 0 ? 1 : 0;
}
