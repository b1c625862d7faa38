// modex: the drawing primitives of the menu's unchained 256-colour screen: flat and checkered
// rectangles and clipped lines, written plane by plane through the sequencer's map mask.
#define BRIVANE_SOURCE_PATH "SRC/MAIN"
#include "render/modex.h"

#include "assertion.h"
#include "hardware/video.h"
#include "pc.h"

namespace {

constexpr uint8_t PLANES_ALL = 0x0F;
constexpr uint8_t PLANES_EVEN = 0x05;   // planes 0 and 2: the even pixels of a quad
constexpr uint8_t PLANES_ODD = 0x0A;    // planes 1 and 3
constexpr int QUAD_PIXELS = 4;
constexpr uint16_t ROW_BYTES = MODEX_ROW_BYTES;

// Rows this narrow cost less byte by byte than by a string instruction's setting up.
constexpr int NARROW_COLUMNS = 6;

void row_store(uint16_t address, int columns, uint8_t colour)
{
    if (columns >= NARROW_COLUMNS) {
        pc_video_fill(address, colour, static_cast<uint32_t>(columns));
        return;
    }
    for (int column = 0; column < columns; column++)
        pc_video_store(static_cast<uint16_t>(address + column), colour);
}

// Like rows_store with the colour of each row alternating, first in the first row.
void rows_store_alternating(uint16_t address, int rows, int columns, uint8_t first, uint8_t second)
{
    for (int row = 0; row < rows; row++) {
        row_store(address, columns, (row & 1) == 0 ? first : second);
        address = static_cast<uint16_t>(address + ROW_BYTES);
    }
}

// colour into columns consecutive bytes of rows rows, the first at address, each next row
// step bytes further. Offsets wrap at 64 KiB as the segment does.
void rows_store(uint16_t address, int rows, uint16_t step, int columns, uint8_t colour)
{
    if (columns == 1) {
        for (int row = 0; row < rows; row++, address = static_cast<uint16_t>(address + step))
            pc_video_store(address, colour);
        return;
    }
    for (int row = 0; row < rows; row++, address = static_cast<uint16_t>(address + step))
        row_store(address, columns, colour);
}

// One of the up to three column ranges a rectangle splits into: the partial quad at its left,
// the full quads, the partial quad at its right.
struct quad_part {
    uint16_t address;   // the part's first byte in the rectangle's first row
    int columns;        // bytes of each row
    uint8_t mask;
};

struct quad_parts {
    quad_part parts[3];
    int count;
    int16_t y;
    int16_t h;
};

// The caller has checked the region. Coordinates may be negative: x mod 4 and x div 4 are
// taken with floor semantics, so the arithmetic shift and the AND with 3 give them.
quad_parts rectangle_split(int16_t page, const region2d *region)
{
    quad_parts out{};
    int x = region->x;
    int w = region->w;
    const int right = x + w;
    out.y = region->y;
    out.h = region->h;
    uint16_t a = static_cast<uint16_t>(
        (brivane_modex_page_origin(page) + int32_t{region->y} * MODEX_ROW_PIXELS + x) >> 2);

    const int missing_left_pixels_in_first_quad = x & 3;
    if (missing_left_pixels_in_first_quad != 0) {
        const int missing_right = (x >> 2) == (right >> 2) ? (QUAD_PIXELS - right) & 3 : 0;
        const uint8_t mask =
            static_cast<uint8_t>((PLANES_ALL >> missing_right) &
                                 (PLANES_ALL << missing_left_pixels_in_first_quad) & PLANES_ALL);
        out.parts[out.count++] = quad_part{a, 1, mask};
        BRIVANE_ASSERT(((x + (4 - missing_left_pixels_in_first_quad)) & 3) == 0);
        a = static_cast<uint16_t>(a + 1);
        x += QUAD_PIXELS - missing_left_pixels_in_first_quad;
        w -= QUAD_PIXELS - missing_left_pixels_in_first_quad - missing_right;
    }
    BRIVANE_ASSERT(x == (x & ~3));
    BRIVANE_ASSERT(w >= 0);
    if (w == 0)
        return out;

    const int quads = w / QUAD_PIXELS;
    if (quads > 0) {
        out.parts[out.count++] = quad_part{a, quads, PLANES_ALL};
        a = static_cast<uint16_t>(a + quads);
        x += QUAD_PIXELS * quads;
        w -= QUAD_PIXELS * quads;
    }

    if (w != 0) {
        const int missing_right = (QUAD_PIXELS - right) & 3;
        if (missing_right != 0) {
            const uint8_t mask = static_cast<uint8_t>(PLANES_ALL >> missing_right);
            out.parts[out.count++] = quad_part{a, 1, mask};
        }
    }
    return out;
}

}   // namespace

// The pixel index of the origin of drawing target page: -1 the status-bar area, 0 page 0,
// any other value page 1. Cannot fail.
int32_t brivane_modex_page_origin(int16_t page)
{
    if (page == MODEX_PAGE_STATUS_BAR)
        return MODEX_STATUS_BAR_ORIGIN;
    if (page == 0)
        return MODEX_PAGE_0_ORIGIN;
    return MODEX_PAGE_1_ORIGIN;
}

// Fills region (not empty) of target page with colour, unclipped: the caller passes only
// pixels it means to draw. At most three map-mask writes; video memory is never read. The
// map mask is left at the last part's planes.
void brivane_modex_draw_filled_rectangle_flat(int16_t page, uint8_t colour, const region2d *region)
{
    BRIVANE_ASSERT(region);
    BRIVANE_ASSERT(region->w > 0);
    BRIVANE_ASSERT(region->h > 0);
    const quad_parts split = rectangle_split(page, region);
    for (int i = 0; i < split.count; i++) {
        const quad_part &part = split.parts[i];
        video_set_map_mask(part.mask);
        rows_store(part.address, split.h, ROW_BYTES, part.columns, colour);
    }
}

// Fills region (not empty) of target page with a checkerboard tied to the target's
// coordinates: pixel (x, y) gets colour_even when x + y is even, colour_odd when it is odd,
// so adjacent rectangles continue one pattern. Equal colours give the flat fill. Unclipped;
// at most six map-mask writes; video memory is never read. Pages start on a quad, so planes 0
// and 2 hold the even columns: in a row they all take one colour and planes 1 and 3 the other,
// and each byte is stored once.
void brivane_modex_draw_filled_rectangle_checkered(int16_t page, uint8_t colour_even,
                                                   const region2d *region, uint8_t colour_odd)
{
    BRIVANE_ASSERT(region);
    BRIVANE_ASSERT(region->w > 0);
    BRIVANE_ASSERT(region->h > 0);
    if (colour_even == colour_odd) {
        brivane_modex_draw_filled_rectangle_flat(page, colour_even, region);
        return;
    }
    const quad_parts split = rectangle_split(page, region);
    // The colour of the even columns in the rectangle's first row, and of the odd ones.
    const bool first_row_even = (split.y & 1) == 0;
    const uint8_t even_columns_first = first_row_even ? colour_even : colour_odd;
    const uint8_t odd_columns_first = first_row_even ? colour_odd : colour_even;
    for (int i = 0; i < split.count; i++) {
        const quad_part &part = split.parts[i];
        const uint8_t even_planes = static_cast<uint8_t>(part.mask & PLANES_EVEN);
        const uint8_t odd_planes = static_cast<uint8_t>(part.mask & PLANES_ODD);
        if (even_planes) {
            video_set_map_mask(even_planes);
            rows_store_alternating(part.address, split.h, part.columns, even_columns_first,
                                   odd_columns_first);
        }
        if (odd_planes) {
            video_set_map_mask(odd_planes);
            rows_store_alternating(part.address, split.h, part.columns, odd_columns_first,
                                   even_columns_first);
        }
    }
}

// Draws the pixels l .. r - 1 of row y that lie inside region (the clip rectangle, not
// empty); nothing when none do. Asserts r > l.
void brivane_modex_draw_hline_clipped(int16_t page, int16_t l, int16_t r, int16_t y, uint8_t colour,
                                      const region2d *region)
{
    BRIVANE_ASSERT(region);
    BRIVANE_ASSERT(region->w > 0);
    BRIVANE_ASSERT(region->h > 0);
    BRIVANE_ASSERT(r > l);
    const int right = region->x + region->w;
    const int bottom = region->y + region->h;
    if (l >= right || r <= region->x || y < region->y || y >= bottom)
        return;
    const int clipped_l = l > region->x ? l : region->x;
    const int clipped_r = r < right ? r : right;
    const region2d line{static_cast<int16_t>(clipped_l), y,
                        static_cast<int16_t>(clipped_r - clipped_l), 1};
    brivane_modex_draw_filled_rectangle_flat(page, colour, &line);
}

// Draws the pixels t .. b - 1 of column x that lie inside region (the clip rectangle, not
// empty); nothing when none do. Asserts b > t.
void brivane_modex_draw_vline_clipped(int16_t page, int16_t x, int16_t t, int16_t b, uint8_t colour,
                                      const region2d *region)
{
    BRIVANE_ASSERT(region);
    BRIVANE_ASSERT(region->w > 0);
    BRIVANE_ASSERT(region->h > 0);
    BRIVANE_ASSERT(b > t);
    const int right = region->x + region->w;
    const int bottom = region->y + region->h;
    if (t >= bottom || b <= region->y || x < region->x || x >= right)
        return;
    const int clipped_t = t > region->y ? t : region->y;
    const int clipped_b = b < bottom ? b : bottom;
    // One column: one plane, one byte a row, as the flat fill of it would store them.
    const int32_t first =
        brivane_modex_page_origin(page) + int32_t{clipped_t} * MODEX_ROW_PIXELS + x;
    video_set_map_mask(static_cast<uint8_t>(1 << (first & 3)));
    rows_store(static_cast<uint16_t>(first >> 2), clipped_b - clipped_t, ROW_BYTES, 1, colour);
}

void brivane_modex_copy_rectangle(int16_t page, int16_t from_page, const region2d *region)
{
    BRIVANE_ASSERT(region);
    BRIVANE_ASSERT(region->w > 0);
    BRIVANE_ASSERT(region->h > 0);
    const quad_parts split = rectangle_split(page, region);
    const uint16_t from_offset = static_cast<uint16_t>(
        (brivane_modex_page_origin(from_page) - brivane_modex_page_origin(page)) >> 2);
    video_set_write_mode_latches(1);
    for (int i = 0; i < split.count; i++) {
        const quad_part &part = split.parts[i];
        video_set_map_mask(part.mask);
        pc_video_copy_rows(part.address, static_cast<uint16_t>(part.address + from_offset),
                           static_cast<uint32_t>(part.columns), static_cast<uint32_t>(split.h),
                           ROW_BYTES);
    }
    video_set_write_mode_latches(0);
}

// Draws pixel (x, y) of target page in colour, unclipped: one map-mask write at most and
// one store, as the flat fill of the pixel makes them. Cannot fail.
void brivane_modex_draw_pixel(int16_t page, int16_t x, int16_t y, uint8_t colour)
{
    const int32_t at = brivane_modex_page_origin(page) + int32_t{y} * MODEX_ROW_PIXELS + x;
    video_set_map_mask(static_cast<uint8_t>(1 << (at & 3)));
    pc_video_store(static_cast<uint16_t>(at >> 2), colour);
}

void brivane_modex_draw_cursor_outline(int16_t page, int16_t left, int16_t top, int16_t right,
                                       int16_t bottom, uint8_t interior, uint8_t exterior,
                                       int16_t rounded, const region2d *region)
{
    BRIVANE_ASSERT(region);
    auto hline = [&](int l, int r, int y, uint8_t colour) {
        brivane_modex_draw_hline_clipped(page, static_cast<int16_t>(l), static_cast<int16_t>(r),
                                         static_cast<int16_t>(y), colour, region);
    };
    auto vline = [&](int x, int t, int b, uint8_t colour) {
        brivane_modex_draw_vline_clipped(page, static_cast<int16_t>(x), static_cast<int16_t>(t),
                                         static_cast<int16_t>(b), colour, region);
    };
    hline(left + 1, right, top + 1, interior);
    hline(left + 1, right, bottom - 1, interior);
    vline(left + 1, top + 2, bottom - 1, interior);
    vline(right - 1, top + 2, bottom - 1, interior);
    if (exterior == interior)
        return;
    const int k = rounded ? 1 : 0;
    hline(left + k, right + 1 - k, top, exterior);
    hline(left + k, right + 1 - k, bottom, exterior);
    vline(left, top + 1, bottom, exterior);
    vline(right, top + 1, bottom, exterior);
}
