// Tests of the 3-3-2 colours: conversion from 8-bit components, scaling and its tables, the
// plain-sum brightness order and the font palettes derived from a text colour.
#include "hardware/col332.h"

#include <vector>

#include "support.h"

struct rgb_case {
    uint8_t r, g, b;
    uint8_t expected;
};

TEST(colour332_from_rgb, rounds_each_field_to_the_nearest_level_halves_down)
{
    const rgb_case cases[] = {
        {0x11, 0x33, 0xAA, 0x06}, {0x22, 0x55, 0xBB, 0x2A}, {255, 255, 255, 0xFF},
        {128, 128, 128, 0x92},    {0, 0, 0, 0x00},          {0xFF, 0, 0, 0xE0},
        {0, 0, 0xFF, 0x03},       {0x7F, 0x7F, 0x7F, 0x6D},   // red 3 where 0x80 gives 4
    };
    for (const rgb_case &c : cases) {
        EXPECT_EQ(colour332_from_rgb(c.r, c.g, c.b), c.expected)
            << int(c.r) << " " << int(c.g) << " " << int(c.b);
        EXPECT_EQ(colour332_from_colour(colour{c.r, c.g, c.b}), c.expected);
    }
}

struct multiply_case {
    uint8_t c;
    uint16_t factor;
    uint8_t expected;
};

TEST(colour332_multiply, scales_each_field_rounding_to_nearest)
{
    const multiply_case cases[] = {
        {0xFF, 256, 0xFF}, {0xFF, 128, 0x92}, {0xFF, 8, 0x00}, {0x92, 128, 0x49},
        {0xFF, 248, 0xFF}, {0x24, 128, 0x24},   // a field of 1 at one half rounds up to 1
        {0xFF, 36, 0x24},                       // 7 x 36 = 252 rounds to 1, blue 3 to 0
    };
    for (const multiply_case &c : cases)
        EXPECT_EQ(colour332_multiply(c.c, c.factor), c.expected) << int(c.c) << " x " << c.factor;
}

TEST(colour332_multiplied_palette_set_generate, fills_31_tables_of_brightness_k_over_32)
{
    std::vector<uint8_t> set(
        COLOUR332_MULTIPLIED_PALETTE_COUNT * COLOUR332_MULTIPLIED_PALETTE_LENGTH, 0xAB);
    colour332_multiplied_palette_set_generate(set.data());
    auto table = [&](int k) { return &set[(k - 1) * COLOUR332_MULTIPLIED_PALETTE_LENGTH]; };
    for (int c = 0; c < 256; c++) {
        EXPECT_EQ(table(1)[c], 0) << c;
        EXPECT_EQ(table(31)[c], c) << c;
        for (int k = 1; k <= COLOUR332_MULTIPLIED_PALETTE_COUNT; k++)
            ASSERT_EQ(table(k)[c], colour332_multiply(static_cast<uint8_t>(c), k * 8))
                << "level " << k << " colour " << c;
    }
    EXPECT_EQ(table(16)[0xFF], 0x92);
}

TEST(colour332_darker_than, compares_plain_sums_of_the_fields)
{
    EXPECT_EQ(colour332_darker_than(0x40, 0x03), 1);   // red 2 below blue 3
    EXPECT_EQ(colour332_darker_than(0x03, 0x40), 0);
    EXPECT_EQ(colour332_darker_than(0x00, 0xFF), 1);
    EXPECT_EQ(colour332_darker_than(0x49, 0x49), 0);   // equal sums are not darker
    EXPECT_EQ(colour332_darker_than(0x24, 0x01), 0);   // green 1 + red 1 = 2 against blue 1
}

struct font_palette_case {
    uint8_t text;
    int16_t darker;
    uint8_t entries[7];   // entries 0 to 6; entry 0 must stay as it was
};

TEST(chr_font_palette_derive_from_332,
     shades_entries_1_to_6_towards_the_background_and_7_is_the_text)
{
    constexpr uint8_t UNTOUCHED = 0x5A;
    const font_palette_case cases[] = {
        {0xFF, 0, {UNTOUCHED, 0xB6, 0xDA, 0xDA, 0xFF, 0xFF, 0xFF}},
        {0x00, 1, {UNTOUCHED, 0x4A, 0x49, 0x49, 0x24, 0x24, 0x00}},
        // Shifts clamp at the ends of each field: no wrap from 0 to 7 or 7 to 0.
        {0x00, 0, {UNTOUCHED, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {0xFF, 1, {UNTOUCHED, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0xE0, 1, {UNTOUCHED, 0xEA, 0xE9, 0xE9, 0xE4, 0xE4, 0xE0}},
        {0x1F, 0, {UNTOUCHED, 0x16, 0x1A, 0x1A, 0x1F, 0x1F, 0x1F}},
    };
    for (const font_palette_case &c : cases) {
        chr_font_palette p;
        for (chr_font_palette_entry &e : p.entries)
            e = chr_font_palette_entry{UNTOUCHED, UNTOUCHED};
        chr_font_palette_derive_from_332(&p, c.text, c.darker);
        for (int v = 0; v < 7; v++)
            EXPECT_EQ(p.entries[v].colour332, c.entries[v])
                << "text " << int(c.text) << " flag " << c.darker << " entry " << v;
        // A pixel of value 7 was left to whatever the entry held; it is the text colour.
        EXPECT_EQ(p.entries[7].colour332, c.text);
        for (const chr_font_palette_entry &e : p.entries)
            EXPECT_EQ(e.unused, UNTOUCHED);
    }
}

TEST(chr_font_palette_derive_from_332, null_output_fails_the_assertion)
{
    EXPECT_EXIT(chr_font_palette_derive_from_332(nullptr, 0xFF, 0), ::testing::ExitedWithCode(255),
                "");
}
