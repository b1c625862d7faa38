// col332: the 3-3-2 colour byte (red in bits 7-5, green 4-2, blue 1-0), its conversion from
// 8-bit components, the darkened lookup tables and the font palettes derived from a text colour.
#pragma once

#include <cstdint>

#include "hardware/video.h"

// One table per brightness level k = 1 to 31 (k / 32 of full), table k - 1 in a set.
constexpr int COLOUR332_MULTIPLIED_PALETTE_LENGTH = 256;
constexpr int COLOUR332_MULTIPLIED_PALETTE_COUNT = 31;

// A glyph pixel value 0 to 7 selects an entry; value 0 is transparent and never drawn.
constexpr int CHR_FONT_PALETTE_LENGTH = 8;

struct chr_font_palette_entry {
    uint8_t colour332;   // the 3-3-2 colour drawn for this pixel value
    uint8_t unused;
};

// A plain value of 16 bytes, kept in the records that draw text.
struct chr_font_palette {
    chr_font_palette_entry entries[CHR_FONT_PALETTE_LENGTH];
};

static_assert(sizeof(chr_font_palette_entry) == 2 && sizeof(chr_font_palette) == 16);

uint8_t colour332_from_rgb(uint8_t r, uint8_t g, uint8_t b);
uint8_t colour332_from_colour(colour c);
uint8_t colour332_multiply(uint8_t c, uint16_t factor);
void colour332_multiplied_palette_generate(uint8_t *out, uint16_t factor);
void colour332_multiplied_palette_set_generate(uint8_t *out);
int16_t colour332_darker_than(uint8_t a, uint8_t b);
void chr_font_palette_derive_from_332(chr_font_palette *output, uint8_t text_colour,
                                      int16_t darker_than_background);
