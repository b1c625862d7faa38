// filechr: the proportional bitmap font of VEVA12.CHR, measuring and word-wrapping text, and
// drawing it into a page through a font palette.
#pragma once

#include <cstdint>

#include "hardware/col332.h"
#include "core/region2d.h"

constexpr int CHR_FONT_GLYPHS = 94;   // "!" to "~"
constexpr int CHR_FONT_FIRST_GLYPH = 33;
constexpr int CHR_FONT_HEADER_BYTES = 2 + 3 * CHR_FONT_GLYPHS;   // 284: before the bitmaps

// One block: the glyph pointers point into the file image that follows them.
struct chr_font {
    const uint8_t *glyph_bitmaps[CHR_FONT_GLYPHS];
    uint8_t file_image[1];   // the whole file; the block is allocated to its real size
};

chr_font *chr_font_load(const char *filename);
void chr_font_free(chr_font *chr);

// The line height and the space advance, read from the file image.
uint8_t chr_font_line_height(const chr_font *font);
uint8_t chr_font_space_advance(const chr_font *font);

int16_t chr_font_string_width(const chr_font *font, const char *s, int16_t spacing);
void chr_font_string_bounding_box_wordwrap(const chr_font *font, char *string_begin,
                                           int16_t insert_newlines, int16_t spacing,
                                           int16_t line_spacing, int16_t box_maximum_width,
                                           int16_t *out_width, int16_t *out_height,
                                           int16_t *width_violation_occured);
void brivane_modex_draw_chr_font_string(const chr_font *font, const chr_font_palette *palette,
                                        const char *s, int16_t page, int16_t x, int16_t y,
                                        int16_t spacing, const region2d *region);
void brivane_modex_draw_chr_font_string_centred(const chr_font *font,
                                                const chr_font_palette *palette, const char *s,
                                                int16_t page, int16_t x_centre, int16_t y,
                                                int16_t spacing, const region2d *region);
void brivane_modex_draw_chr_font_string_newlines(const chr_font *font,
                                                 const chr_font_palette *palette, const char *s,
                                                 int16_t page, int16_t x, int16_t y,
                                                 int16_t spacing, int16_t line_step,
                                                 const region2d *region);
