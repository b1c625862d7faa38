// region2d: rectangles on signed 16-bit coordinates and the fixed list of dirty rectangles.
#define BRIVANE_SOURCE_PATH "SRC/REGION2D"
#include "core/region2d.h"

#include "assertion.h"
#include "helpers.h"

namespace {

// Edges are summed in int: a right or bottom edge may lie beyond 32767 even when both
// fields fit in 16 bits.
int right_of(const region2d &r) { return r.x + r.w; }
int bottom_of(const region2d &r) { return r.y + r.h; }

bool is_empty(const region2d &r) { return r.w <= 0 || r.h <= 0; }

// Containment by edges alone; an empty inner rectangle gets no special treatment.
bool contains(const region2d &outer, const region2d &inner)
{
    return outer.x <= inner.x && right_of(outer) >= right_of(inner) && outer.y <= inner.y &&
           bottom_of(outer) >= bottom_of(inner);
}

void append_if_not_empty(region2d *result, int16_t *count, int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0)
        return;
    result[*count] = region2d{static_cast<int16_t>(x), static_cast<int16_t>(y),
                              static_cast<int16_t>(w), static_cast<int16_t>(h)};
    (*count)++;
}

}   // namespace

// The overlap of a and b into out. Returns 1 when it is not empty; else 0, with out
// untouched when a or b is empty and otherwise left with w <= 0, so out never reads as a
// non-empty rectangle after a 0. out may be a or b: both are read before out is written.
int16_t region2d_intersection(region2d *out, const region2d *a, const region2d *b)
{
    BRIVANE_ASSERT(out);
    BRIVANE_ASSERT(a);
    BRIVANE_ASSERT(b);
    const region2d ra = *a;
    const region2d rb = *b;
    if (is_empty(ra) || is_empty(rb))
        return 0;
    int x = value_most(ra.x, rb.x);
    int w = value_least(right_of(ra), right_of(rb)) - x;
    out->x = static_cast<int16_t>(x);
    // Far-apart rectangles give a w below -32768, which would wrap to a positive width.
    out->w = static_cast<int16_t>(value_most(w, INT16_MIN));
    if (w <= 0)
        return 0;
    int y = value_most(ra.y, rb.y);
    int h = value_least(bottom_of(ra), bottom_of(rb)) - y;
    out->y = static_cast<int16_t>(y);
    out->h = static_cast<int16_t>(h);
    if (h <= 0) {
        out->w = 0;
        return 0;
    }
    return 1;
}

// -1 when a contains b (so also when they are equal), 1 when b contains a, 0 otherwise.
// Cannot fail.
int16_t region2d_cover_test(const region2d *a, const region2d *b)
{
    BRIVANE_ASSERT(a);
    BRIVANE_ASSERT(b);
    if (contains(*a, *b))
        return -1;
    if (contains(*b, *a))
        return 1;
    return 0;
}

// Writes the parts of basis outside subtract as non-overlapping rectangles into result
// (room for REGION2D_SUBTRACT_MAX_RESULTS), in the order left, right, top, bottom; the top
// and bottom strips span only the columns the two share. Returns how many were written,
// 0 when subtract covers basis. result may overlap basis or subtract.
int16_t region2d_subtract(region2d *result, const region2d *basis, const region2d *subtract)
{
    BRIVANE_ASSERT(result);
    BRIVANE_ASSERT(basis);
    BRIVANE_ASSERT(subtract);
    const region2d b = *basis;
    const region2d s = *subtract;
    if (is_empty(b))
        return 0;
    if (is_empty(s) || s.x >= right_of(b) || b.x >= right_of(s) || s.y >= bottom_of(b) ||
        bottom_of(s) <= b.y) {
        result[0] = b;
        return 1;
    }
    int16_t count = 0;
    append_if_not_empty(result, &count, b.x, b.y, s.x - b.x, b.h);
    append_if_not_empty(result, &count, right_of(s), b.y, right_of(b) - right_of(s), b.h);
    int mx = value_most(b.x, s.x);
    int mw = value_least(right_of(b), right_of(s)) - mx;
    if (mw <= 0)
        return count;
    append_if_not_empty(result, &count, mx, b.y, mw, s.y - b.y);
    append_if_not_empty(result, &count, mx, bottom_of(s), mw, bottom_of(b) - bottom_of(s));
    return count;
}

// Empties the list: every slot and the count become zero. Cannot fail.
void invalidation_region2d_list_init(invalidation_region2d_list *il)
{
    BRIVANE_ASSERT(il);
    for (region2d &slot : il->regions)
        slot = region2d{0, 0, 0, 0};
    il->no_regions = 0;
}

// Copies r into the next free slot. Returns 1 when it was added or is empty (an empty
// rectangle takes no slot), 0 with the list unchanged when every slot has been filled.
int16_t invalidation_region2d_list_add_region2d(invalidation_region2d_list *il, const region2d *r)
{
    BRIVANE_ASSERT(il);
    BRIVANE_ASSERT(r);
    if (is_empty(*r))
        return 1;
    if (il->no_regions >= INVALIDATION_REGION2D_LIST_MAX_REGIONS)
        return 0;
    il->regions[il->no_regions] = *r;
    il->no_regions++;
    return 1;
}

// Drops every rectangle that another one of the list contains; of two equal ones the
// later goes. Nothing is merged or split, and no_regions keeps its value. Cannot fail.
void invalidation_region2d_list_simplify(invalidation_region2d_list *il)
{
    BRIVANE_ASSERT(il);
    region2d *slots = il->regions;
    // Slots are filled from the first on: those from no_regions on are all empty.
    const int used = il->no_regions;
    for (int i = 0; i < used; i++) {
        if (slots[i].w == 0)
            continue;
        for (int j = i + 1; j < used; j++) {
            if (slots[j].w == 0)
                continue;
            int16_t cover = region2d_cover_test(&slots[i], &slots[j]);
            if (cover == -1) {
                slots[j].w = 0;
            } else if (cover == 1) {
                slots[i].w = 0;
                break;
            }
        }
    }
}
