// modex: the drawing primitives of the menu's unchained 256-colour screen, on the drawing
// targets of the screen layout.
#pragma once

#include <cstdint>

#include "core/region2d.h"
#include "render/screen_layout.h"

// The pixel index of the origin of drawing target page.
int32_t brivane_modex_page_origin(int16_t page);

void brivane_modex_draw_filled_rectangle_flat(int16_t page, uint8_t colour, const region2d *region);
void brivane_modex_draw_filled_rectangle_checkered(int16_t page, uint8_t colour_even,
                                                   const region2d *region, uint8_t colour_odd);
void brivane_modex_draw_hline_clipped(int16_t page, int16_t l, int16_t r, int16_t y, uint8_t colour,
                                      const region2d *region);
void brivane_modex_draw_pixel(int16_t page, int16_t x, int16_t y, uint8_t colour);

// Gives region (not empty) of target page the pixels the same region of from_page holds, through
// the VGA's latches (write mode 1): one byte moved is four pixels, the partial quads at the
// edges through the map mask. Write mode 0 is selected after it; the map mask is left at the
// last part's planes. Cannot fail.
void brivane_modex_copy_rectangle(int16_t page, int16_t from_page, const region2d *region);
void brivane_modex_draw_vline_clipped(int16_t page, int16_t x, int16_t t, int16_t b, uint8_t colour,
                                      const region2d *region);

// The two-colour outline of a cursor box whose outer edge runs from (left, top) to (right,
// bottom), both included: the interior outline one pixel inside it, and the exterior outline
// on it when its colour differs, without its four corner pixels when rounded. Every line is
// clipped to region.
void brivane_modex_draw_cursor_outline(int16_t page, int16_t left, int16_t top, int16_t right,
                                       int16_t bottom, uint8_t interior, uint8_t exterior,
                                       int16_t rounded, const region2d *region);
