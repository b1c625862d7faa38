// filechr: the proportional bitmap font of VEVA12.CHR: loading and checking the file, measuring
// and word-wrapping text, and drawing it column by column into a page through a font palette.
#define BRIVANE_SOURCE_PATH "SRC/FILECHR"
#include "render/filechr.h"

#include <cstddef>
#include <cstdio>

#include "assertion.h"
#include "hardware/video.h"
#include "helpers.h"
#include "memory.h"
#include "render/modex.h"
#include "pc.h"

namespace {

// File layout: line height, space advance, then width, top and height of each glyph.
constexpr int OFFSET_LINE_HEIGHT = 0;
constexpr int OFFSET_SPACE_ADVANCE = 1;
constexpr int OFFSET_DESCRIPTORS = 2;
constexpr int DESCRIPTOR_BYTES = 3;
constexpr uint8_t LINE_HEIGHT_MIN = 3;
constexpr int LAST_GLYPH = CHR_FONT_FIRST_GLYPH + CHR_FONT_GLYPHS - 1;   // '~'
// A pixel value selects one of the palette's entries; a larger one would read past it.
constexpr uint8_t PIXEL_VALUE_MAX = CHR_FONT_PALETTE_LENGTH - 1;
// On DOS the font is one block in a 16-bit segment: the 94 far pointers (4 bytes each) and the
// file stay below 65535 bytes, so the file is at most 65158 bytes. Every build keeps that
// limit, whatever its own pointers take, so a font that loads here loads on DOS.
constexpr long FAR_POINTER_TABLE_BYTES = 4 * CHR_FONT_GLYPHS;
constexpr long BLOCK_BYTES_LIMIT = 65535;

struct glyph_descriptor {
    int width;
    int top;
    int height;
};

glyph_descriptor descriptor_of(const chr_font *font, int glyph)
{
    const uint8_t *d = font->file_image + OFFSET_DESCRIPTORS + DESCRIPTOR_BYTES * glyph;
    return glyph_descriptor{d[0], d[1], d[2]};
}

bool is_glyph(unsigned char c) { return c >= CHR_FONT_FIRST_GLYPH && c <= LAST_GLYPH; }

// Sets the descriptors' bitmap pointers and checks that the content is a font: a line of at
// least 3 rows, a space that advances, no empty glyph, bitmaps ending exactly at the end of
// the file, and no pixel value beyond the palette. The caller has made sure the header and
// the descriptors lie inside the file.
bool font_content_check(chr_font *font, long size)
{
    const uint8_t *image = font->file_image;
    if (image[OFFSET_LINE_HEIGHT] < LINE_HEIGHT_MIN || image[OFFSET_SPACE_ADVANCE] == 0)
        return false;
    long offset = CHR_FONT_HEADER_BYTES;
    for (int i = 0; i < CHR_FONT_GLYPHS; i++) {
        const glyph_descriptor d = descriptor_of(font, i);
        if (d.width == 0 || d.height == 0)
            return false;
        font->glyph_bitmaps[i] = image + offset;
        offset += static_cast<long>(d.width) * d.height;
        if (offset > size)
            break;
    }
    if (offset != size)
        return false;
    for (long i = CHR_FONT_HEADER_BYTES; i < size; i++) {
        if (image[i] > PIXEL_VALUE_MAX)
            return false;
    }
    return true;
}

// Clip rectangle and target of one text drawing, and the font's line height.
struct text_target {
    const chr_font *font;
    const chr_font_palette *palette;
    int32_t origin;
    int clip_x;
    int clip_y;
    int right;
    int bottom;
    int line_height;
};

text_target text_target_of(const chr_font *font, const chr_font_palette *palette, int16_t page,
                           const region2d *region)
{
    return text_target{font,
                       palette,
                       brivane_modex_page_origin(page),
                       region->x,
                       region->y,
                       region->x + region->w,
                       region->y + region->h,
                       chr_font_line_height(font)};
}

// Draws glyph with its pen at x (left of the right edge) on the line whose top is line_top,
// cut to the clip rectangle and to its own line. Returns whether a column reached the right
// edge; the glyph's columns from there on are not drawn.
bool glyph_draw(const text_target &t, int glyph, int x, int line_top)
{
    const glyph_descriptor d = descriptor_of(t.font, glyph);
    if (x + d.width <= t.clip_x)
        return false;
    const int h = t.line_height;
    const int cut_top = value_most(t.clip_y - line_top, 0);
    const int cut_bottom = value_most(line_top + h - t.bottom, 0);
    const int skip_top = value_most(cut_top - d.top, 0);
    const int skip_bottom = value_most(cut_bottom - (h - d.top - d.height), 0);
    const int rows = d.height - skip_top - skip_bottom;
    if (rows <= 0)
        return false;
    const int y0 = value_most(line_top, t.clip_y) + value_most(d.top - cut_top, 0);

    const uint8_t *bitmap = t.font->glyph_bitmaps[glyph];
    uint16_t address = static_cast<uint16_t>((t.origin + int32_t{y0} * MODEX_ROW_PIXELS + x) >> 2);
    for (int i = 0; i < d.width; i++) {
        const int xc = x + i;
        if (xc >= t.right)
            return true;
        if (xc >= t.clip_x) {
            video_set_map_mask(static_cast<uint8_t>(1 << (xc & 3)));
            const uint8_t *column = bitmap + i * d.height + skip_top;
            uint16_t a = address;
            for (int r = 0; r < rows; r++) {
                const uint8_t v = column[r];
                if (v != 0)
                    pc_video_store(a, t.palette->entries[v].colour332);
                a = static_cast<uint16_t>(a + MODEX_ROW_BYTES);
            }
        }
        if ((xc & 3) == 3)
            address = static_cast<uint16_t>(address + 1);
    }
    return false;
}

void drawing_arguments_check(const chr_font *font, const chr_font_palette *palette, const char *s,
                             const region2d *region)
{
    BRIVANE_ASSERT(font);
    BRIVANE_ASSERT(palette);
    BRIVANE_ASSERT(s);
    BRIVANE_ASSERT(region);
    BRIVANE_ASSERT(region->w > 0);
    BRIVANE_ASSERT(region->h > 0);
}

}   // namespace

// Loads the font file filename (opened "rb") into one block. Returns null, with nothing left
// open or allocated, when the file cannot be opened, sized or read, when it is shorter than
// its 284 header bytes or longer than 65158, when it is a device, when memory runs out, when the
// line height is below 3 or the space advance 0, when a glyph has no width or height, when the
// bitmaps do not end exactly at the end of the file, or when a pixel value exceeds 7. The caller
// owns the font and releases it with chr_font_free.
chr_font *chr_font_load(const char *filename)
{
    BRIVANE_ASSERT(filename);
    // A device (on a host also a pipe) has no size and may never end: no font.
    if (pc_dos_name_is_device(filename))
        return nullptr;
    FILE *f = std::fopen(filename, "rb");
    if (!f)
        return nullptr;
    if (std::fseek(f, 0, SEEK_END) != 0) {
        std::fclose(f);
        return nullptr;
    }
    const long size = std::ftell(f);
    std::rewind(f);
    // Shorter than the header and the descriptors it cannot be a font, and reading them
    // would run past the image.
    if (size < CHR_FONT_HEADER_BYTES || size + FAR_POINTER_TABLE_BYTES >= BLOCK_BYTES_LIMIT) {
        std::fclose(f);
        return nullptr;
    }
    chr_font *font = static_cast<chr_font *>(
        memory_allocate(offsetof(chr_font, file_image) + static_cast<size_t>(size)));
    if (!font) {
        std::fclose(f);
        return nullptr;
    }
    const size_t read = std::fread(font->file_image, 1, static_cast<size_t>(size), f);
    std::fclose(f);
    if (read < static_cast<size_t>(size) || !font_content_check(font, size)) {
        memory_release(font);
        return nullptr;
    }
    return font;
}

// Releases the font's one block; every glyph pointer into it becomes invalid.
void chr_font_free(chr_font *chr)
{
    BRIVANE_ASSERT(chr);
    memory_release(chr);
}

// The rows of a text line, at least 3. Cannot fail.
uint8_t chr_font_line_height(const chr_font *font)
{
    BRIVANE_ASSERT(font);
    return font->file_image[OFFSET_LINE_HEIGHT];
}

// The pixels a space moves the pen, at least 1. Cannot fail.
uint8_t chr_font_space_advance(const chr_font *font)
{
    BRIVANE_ASSERT(font);
    return font->file_image[OFFSET_SPACE_ADVANCE];
}

// The width of s in pixels: each space and each glyph "!" to "~" adds its advance and
// spacing, the spacing after the last one included; every other character adds nothing.
// Cannot fail.
int16_t chr_font_string_width(const chr_font *font, const char *s, int16_t spacing)
{
    BRIVANE_ASSERT(font);
    BRIVANE_ASSERT(s);
    int width = 0;
    for (const char *p = s; *p != '\0'; p++) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == ' ')
            width += chr_font_space_advance(font) + spacing;
        else if (is_glyph(c))
            width += descriptor_of(font, c - CHR_FONT_FIRST_GLYPH).width + spacing;
    }
    return static_cast<int16_t>(width);
}

// Measures the box string_begin needs when its lines may be at most box_maximum_width wide,
// breaking only at spaces: out_width, out_height (one line is the line height; each further
// line adds line height + line_spacing) and width_violation_occured (1 when a single word is
// wider than the box). Newlines in the text become spaces; with insert_newlines set, the
// space before each word that starts a new line becomes a newline. Cannot fail.
void chr_font_string_bounding_box_wordwrap(const chr_font *font, char *string_begin,
                                           int16_t insert_newlines, int16_t spacing,
                                           int16_t line_spacing, int16_t box_maximum_width,
                                           int16_t *out_width, int16_t *out_height,
                                           int16_t *width_violation_occured)
{
    BRIVANE_ASSERT(font);
    BRIVANE_ASSERT(string_begin);
    BRIVANE_ASSERT(box_maximum_width > 0);
    BRIVANE_ASSERT(out_width);
    BRIVANE_ASSERT(out_height);
    BRIVANE_ASSERT(width_violation_occured);
    const int h = chr_font_line_height(font);
    int widest = 0;
    int height = h;
    *width_violation_occured = 0;
    int line_width = 0;
    int word_width = 0;
    bool line_started = false;
    char *last_space_handled = nullptr;
    for (char *p = string_begin;; p++) {
        if (*p == '\n')
            *p = ' ';
        const unsigned char c = static_cast<unsigned char>(*p);
        if (is_glyph(c)) {
            if (word_width != 0)
                word_width += spacing;
            word_width += descriptor_of(font, c - CHR_FONT_FIRST_GLYPH).width;
        } else if (c == ' ' || c == '\0') {
            const int gap = line_started ? chr_font_space_advance(font) + 2 * spacing : 0;
            int candidate = line_width + gap + word_width;
            if (candidate > box_maximum_width) {
                if (line_started)
                    height += h + line_spacing;
                candidate = word_width;
                if (insert_newlines && last_space_handled) {
                    BRIVANE_ASSERT(*last_space_handled == ' ');
                    *last_space_handled = '\n';
                }
            }
            if (candidate > box_maximum_width)
                *width_violation_occured = 1;
            last_space_handled = p;
            line_width = candidate;
            widest = value_most(widest, candidate);
            word_width = 0;
            line_started = true;
        }
        if (c == '\0')
            break;
    }
    *out_width = static_cast<int16_t>(widest);
    *out_height = static_cast<int16_t>(height);
}

// Draws s as one line with its top at y and its pen starting at x, into target page, cut to
// region (the clip rectangle, not empty): the first glyph that reaches region's right edge is
// cut there and nothing after it is drawn. Glyph pixel v is drawn in the colour of palette
// entry v; 0 is transparent. Video memory is never read.
void brivane_modex_draw_chr_font_string(const chr_font *font, const chr_font_palette *palette,
                                        const char *s, int16_t page, int16_t x, int16_t y,
                                        int16_t spacing, const region2d *region)
{
    drawing_arguments_check(font, palette, s, region);
    const text_target t = text_target_of(font, palette, page, region);
    if (t.right <= x || y + t.line_height <= t.clip_y || y >= t.bottom)
        return;
    int pen = x;
    for (const char *p = s; *p != '\0' && pen < t.right; p++) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == ' ') {
            pen += chr_font_space_advance(font) + spacing;
        } else if (is_glyph(c)) {
            const int glyph = c - CHR_FONT_FIRST_GLYPH;
            if (glyph_draw(t, glyph, pen, y))
                return;
            pen += descriptor_of(font, glyph).width + spacing;
        }
    }
}

// Draws s as one line centred on x_centre: its left edge at x_centre - w / 2 for its width w
// with this spacing, the division truncating. Otherwise as brivane_modex_draw_chr_font_string.
void brivane_modex_draw_chr_font_string_centred(const chr_font *font,
                                                const chr_font_palette *palette, const char *s,
                                                int16_t page, int16_t x_centre, int16_t y,
                                                int16_t spacing, const region2d *region)
{
    drawing_arguments_check(font, palette, s, region);
    const int w = chr_font_string_width(font, s, spacing);
    brivane_modex_draw_chr_font_string(font, palette, s, page,
                                       static_cast<int16_t>(x_centre - w / 2), y, spacing, region);
}

// Draws s over several lines, the first with its top at y, each newline bringing the pen back
// to x and the top line_step rows lower; drawing ends at the first line whose top is at or
// below region's bottom. A glyph that reaches region's right edge is cut there, and the rest
// of that line is not drawn. Otherwise as brivane_modex_draw_chr_font_string.
void brivane_modex_draw_chr_font_string_newlines(const chr_font *font,
                                                 const chr_font_palette *palette, const char *s,
                                                 int16_t page, int16_t x, int16_t y,
                                                 int16_t spacing, int16_t line_step,
                                                 const region2d *region)
{
    drawing_arguments_check(font, palette, s, region);
    const text_target t = text_target_of(font, palette, page, region);
    if (t.right <= x || y >= t.bottom)
        return;
    int pen = x;
    int line_top = y;
    for (const char *p = s; *p != '\0'; p++) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\n') {
            pen = x;
            line_top += line_step;
            if (line_top >= t.bottom)
                return;
        } else if (c == ' ') {
            pen += chr_font_space_advance(font) + spacing;
        } else if (is_glyph(c) && pen < t.right) {
            const int glyph = c - CHR_FONT_FIRST_GLYPH;
            // From the column at the edge the pen only takes the spacing, so it stays right
            // of the edge and the rest of the line is skipped until a newline.
            if (glyph_draw(t, glyph, pen, line_top))
                pen = t.right + spacing;
            else
                pen += descriptor_of(font, glyph).width + spacing;
        }
    }
}
