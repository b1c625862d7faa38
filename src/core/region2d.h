// region2d: rectangles on signed 16-bit coordinates and the fixed list of dirty rectangles
// that the frame driver fills with what must be redrawn. Plain arithmetic, no screen.
#pragma once

#include <cstddef>
#include <cstdint>

// Covers x <= px < x + w and y <= py < y + h; empty when w <= 0 or h <= 0. A plain value.
struct region2d {
    int16_t x;
    int16_t y;
    int16_t w;
    int16_t h;
};

static_assert(sizeof(region2d) == 8 && offsetof(region2d, x) == 0 && offsetof(region2d, y) == 2 &&
              offsetof(region2d, w) == 4 && offsetof(region2d, h) == 6);

// region2d_subtract writes at most a left, a right, a top and a bottom strip.
constexpr int REGION2D_SUBTRACT_MAX_RESULTS = 4;

constexpr int INVALIDATION_REGION2D_LIST_MAX_REGIONS = 20;

// A plain value with no allocation, usually a local of the frame driver. A slot is dropped
// by setting its w to 0 without lowering no_regions, so readers go over every slot and skip
// the empty ones; slots never filled are all zero.
struct invalidation_region2d_list {
    region2d regions[INVALIDATION_REGION2D_LIST_MAX_REGIONS];
    int16_t no_regions;   // slots filled so far, 0 to INVALIDATION_REGION2D_LIST_MAX_REGIONS
};

// The rectangle of x, y, w, h, each narrowed to 16 bits as the record holds them.
constexpr region2d region2d_make(int x, int y, int w, int h)
{
    return region2d{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                    static_cast<int16_t>(h)};
}

int16_t region2d_intersection(region2d *out, const region2d *a, const region2d *b);
int16_t region2d_cover_test(const region2d *a, const region2d *b);
int16_t region2d_subtract(region2d *result, const region2d *basis, const region2d *subtract);

void invalidation_region2d_list_init(invalidation_region2d_list *il);
int16_t invalidation_region2d_list_add_region2d(invalidation_region2d_list *il, const region2d *r);
void invalidation_region2d_list_simplify(invalidation_region2d_list *il);
