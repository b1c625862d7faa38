// col332: the 3-3-2 colour byte, its conversion from 8-bit components, the darkened lookup
// tables and the font palettes derived from a text colour.
#define BRIVANE_SOURCE_PATH "SRC/COL332"
#include "hardware/col332.h"

#include "assertion.h"

namespace {

constexpr int RED_SHIFT = 5;
constexpr int GREEN_SHIFT = 2;
constexpr int RED_MAX = 7;
constexpr int GREEN_MAX = 7;
constexpr int BLUE_MAX = 3;

struct fields {
    int r;
    int g;
    int b;
};

fields fields_of(uint8_t c)
{
    return fields{(c >> RED_SHIFT) & RED_MAX, (c >> GREEN_SHIFT) & GREEN_MAX, c & BLUE_MAX};
}

uint8_t pack(int r, int g, int b)
{
    return static_cast<uint8_t>((r & RED_MAX) << RED_SHIFT | (g & GREEN_MAX) << GREEN_SHIFT |
                                (b & BLUE_MAX));
}

int clamped(int v, int max) { return v < 0 ? 0 : v > max ? max : v; }

// The text colour shifted by a step per field, each field held to its range.
uint8_t shifted(const fields &t, int dr, int dg, int db)
{
    return pack(clamped(t.r + dr, RED_MAX), clamped(t.g + dg, GREEN_MAX),
                clamped(t.b + db, BLUE_MAX));
}

// Scales one field in 16-bit unsigned arithmetic, rounding to nearest; the caller masks.
int field_scaled(int v, uint16_t factor)
{
    return static_cast<uint16_t>(static_cast<uint16_t>(v * factor) + 128) >> 8;
}

}   // namespace

// The nearest 3-3-2 colour to 8-bit components, each field rounded on its own with halves
// rounding down (0x80 gives red 4 and blue 2). Cannot fail.
uint8_t colour332_from_rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return pack((RED_MAX * r + 127) / 255, (GREEN_MAX * g + 127) / 255, (BLUE_MAX * b + 127) / 255);
}

// colour332_from_rgb of a colour's red, green and blue. Cannot fail.
uint8_t colour332_from_colour(colour c) { return colour332_from_rgb(c.red, c.green, c.blue); }

// c with each field scaled by factor / 256, rounded to nearest. The fields are masked, not
// clamped: a factor above 256 can wrap a field around. Cannot fail.
uint8_t colour332_multiply(uint8_t c, uint16_t factor)
{
    fields f = fields_of(c);
    return pack(field_scaled(f.r, factor), field_scaled(f.g, factor), field_scaled(f.b, factor));
}

// Fills the COLOUR332_MULTIPLIED_PALETTE_LENGTH bytes at out so that out[c] is c scaled by
// factor / 256. Cannot fail.
void colour332_multiplied_palette_generate(uint8_t *out, uint16_t factor)
{
    BRIVANE_ASSERT(out);
    for (int i = 0; i < COLOUR332_MULTIPLIED_PALETTE_LENGTH; i++)
        out[i] = colour332_multiply(static_cast<uint8_t>(i), factor);
}

// Fills the COLOUR332_MULTIPLIED_PALETTE_COUNT tables at out, one after the other: table
// k - 1 darkens to k / 32 of full brightness. Cannot fail.
void colour332_multiplied_palette_set_generate(uint8_t *out)
{
    BRIVANE_ASSERT(out);
    for (int k = 1; k <= COLOUR332_MULTIPLIED_PALETTE_COUNT; k++)
        colour332_multiplied_palette_generate(out + (k - 1) * COLOUR332_MULTIPLIED_PALETTE_LENGTH,
                                              static_cast<uint16_t>(k * 8));
}

// 1 when the plain sum of a's fields is below b's, else 0. The fields are added without
// weights, so pure blue 0x03 (3) counts as brighter than red 0x40 (2). Cannot fail.
int16_t colour332_darker_than(uint8_t a, uint8_t b)
{
    fields fa = fields_of(a);
    fields fb = fields_of(b);
    return fa.r + fa.g + fa.b < fb.r + fb.g + fb.b ? 1 : 0;
}

// Fills entries 1 to 7 of output for text in text_colour: entries 6 and 7 are the text colour
// and the lower entries shade towards the background, lighter when the text is darker than
// the background (darker_than_background non-zero), else darker. A glyph pixel of value 7
// thus draws in the text colour rather than in whatever the entry held. Entry 0 and every
// entry's second byte stay as they were. Cannot fail.
void chr_font_palette_derive_from_332(chr_font_palette *output, uint8_t text_colour,
                                      int16_t darker_than_background)
{
    BRIVANE_ASSERT(output);
    fields t = fields_of(text_colour);
    chr_font_palette_entry *e = output->entries;
    if (darker_than_background) {
        e[1].colour332 = shifted(t, 2, 2, 2);
        e[2].colour332 = shifted(t, 2, 2, 1);
        e[3].colour332 = shifted(t, 2, 2, 1);
        e[4].colour332 = shifted(t, 1, 1, 0);
        e[5].colour332 = shifted(t, 1, 1, 0);
    } else {
        e[1].colour332 = shifted(t, -2, -2, -1);
        e[2].colour332 = shifted(t, -1, -1, -1);
        e[3].colour332 = shifted(t, -1, -1, -1);
        e[4].colour332 = text_colour;
        e[5].colour332 = text_colour;
    }
    e[6].colour332 = text_colour;
    e[7].colour332 = text_colour;
}
