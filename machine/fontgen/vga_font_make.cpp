// vga_font_make: a one-off generator of machine/vga_font.h, the 8 x 16 text-mode glyphs of the
// emulated VGA, rendered by FreeType from DejaVu Sans Mono (fonts-dejavu-core) with monochrome
// hinting. Not part of the build; from the repository root:
//   g++ -std=c++20 -O2 machine/fontgen/vga_font_make.cpp $(pkg-config --cflags --libs freetype2)
//       -o /tmp/vga_font_make
//   /tmp/vga_font_make > machine/vga_font.h
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char *FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr int CELL_W = 8;
constexpr int CELL_H = 16;
constexpr int FIRST = 0x20;
constexpr int LAST = 0x7E;
// 14 pixels to the em gives DejaVu Sans Mono a hinted advance of 8 pixels and capitals 10 rows
// high; with the baseline under row 11, descenders reach row 14 and row 15 stays free as the
// gap between text lines.
constexpr int PIXEL_SIZE = 14;
constexpr int BASELINE = 12;

void fail(const char *what)
{
    std::fprintf(stderr, "vga_font_make: %s\n", what);
    std::exit(1);
}

}   // namespace

int main()
{
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library))
        fail("cannot start FreeType");
    if (FT_New_Face(library, FONT_PATH, 0, &face))
        fail("cannot open DejaVu Sans Mono");
    if (FT_Set_Pixel_Sizes(face, 0, PIXEL_SIZE))
        fail("cannot set the pixel size");

    std::printf("// vga_font: the text mode's 8 x 16 glyphs for 0x20-0x7E, bit 7 leftmost; "
                "generated once by machine/fontgen/vga_font_make.cpp (FreeType, DejaVu Sans "
                "Mono %d px, monochrome hinting).\n",
                PIXEL_SIZE);
    std::printf("#pragma once\n\n#include <cstdint>\n\n");
    std::printf("constexpr int VGA_FONT_FIRST = 0x%02X;\nconstexpr int VGA_FONT_LAST = 0x%02X;\n",
                FIRST, LAST);
    std::printf("constexpr int VGA_FONT_HEIGHT = %d;\n\n", CELL_H);
    std::printf("constexpr uint8_t VGA_FONT[VGA_FONT_LAST - VGA_FONT_FIRST + 1][VGA_FONT_HEIGHT] "
                "= {\n");
    for (int code = FIRST; code <= LAST; code++) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(code),
                         FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME))
            fail("cannot render a glyph");
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap &bitmap = slot->bitmap;
        unsigned rows[CELL_H] = {};
        for (unsigned y = 0; y < bitmap.rows; y++) {
            int cy = BASELINE - slot->bitmap_top + static_cast<int>(y);
            if (cy < 0 || cy >= CELL_H)
                continue;
            const unsigned char *line = bitmap.buffer + y * bitmap.pitch;
            for (unsigned x = 0; x < bitmap.width; x++) {
                int cx = slot->bitmap_left + static_cast<int>(x);
                if (cx < 0)
                    cx = 0;   // a stroke that hangs over the cell's edge is kept at the edge
                if (cx >= CELL_W)
                    cx = CELL_W - 1;
                if (line[x / 8] & (0x80 >> (x % 8)))
                    rows[cy] |= 0x80u >> cx;
            }
        }
        std::printf("    {");
        for (int y = 0; y < CELL_H; y++)
            std::printf("0x%02X%s", rows[y], y + 1 < CELL_H ? ", " : "");
        if (code == '\\')
            std::printf("},   // 0x5C backslash\n");
        else
            std::printf("},   // 0x%02X '%c'\n", code, code);
    }
    std::printf("};\n");
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
