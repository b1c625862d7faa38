// vga_bios: what the VGA BIOS does to the VGA: the register values and cleared memory of a
// mode set (mode 0x13 and mode 3), the font it loads into plane 2, and the teletype that puts
// text on the 80 x 25 text screen.
//
// Text screen layout, as odd/even addressing of the window at 0xB800 puts it: plane 0 holds
// the character and plane 1 the attribute of cell (row, column) at plane offset
// 2 x (80 row + column); plane 2 holds the font, 32 bytes a glyph, 16 of them used.
#include <cstring>

#include "vga_font.h"
#include "vga_state.h"

namespace {

constexpr int TEXT_ROWS = 25;
constexpr uint8_t TEXT_ATTRIBUTE = 0x07;   // light grey on black
constexpr uint8_t BIOS_MODE_TEXT = 0x03;
constexpr uint8_t BIOS_MODE_13H = 0x13;

struct bios_mode_table {
    uint8_t misc;
    std::array<uint8_t, 5> sequencer;
    std::array<uint8_t, 25> crtc;
    std::array<uint8_t, 9> graphics;
    std::array<uint8_t, 21> attribute;
};

// The register values a VGA BIOS programs. Text mode keeps the 9-dot timing values but is
// drawn with 8-dot cells; its palette registers are the identity so that text colour n is
// DAC entry n.
constexpr bios_mode_table MODE_TEXT = {
    0x67,
    {0x03, 0x00, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
     0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
};
constexpr bios_mode_table MODE_13H = {
    0x63,
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
     0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00},
};

uint16_t text_cell_address(int row, int column)
{
    return static_cast<uint16_t>(2 * (row * VGA_TEXT_COLUMNS + column));
}

void text_cell_put(uint16_t address, uint8_t character, uint8_t attribute)
{
    vga_memory_word_set(address, (vga.memory[address] & 0xFFFF0000u) |
                                     static_cast<uint32_t>(attribute) << 8 | character);
}

// Plane 0 holds characters and plane 1 attributes, one cell per even offset, as odd/even
// addressing of the window at 0xB800 puts them; plane 2 holds the font, 32 bytes a glyph.
void text_memory_fill()
{
    for (uint32_t &word : vga.memory)
        word = static_cast<uint32_t>(TEXT_ATTRIBUTE) << 8 | ' ';
    for (int code = 0; code < 256; code++) {
        for (int row = 0; row < VGA_FONT_HEIGHT; row++) {
            uint8_t bits = 0;
            if (code >= VGA_FONT_FIRST && code <= VGA_FONT_LAST)
                bits = VGA_FONT[code - VGA_FONT_FIRST][row];
            else if (code != 0x00 && code != 0xFF && row >= 3 && row <= 12)
                bits = 0x7E;   // a filled box stands for the glyphs the font lacks
            uint32_t &word = vga.memory[code * VGA_FONT_BYTES_PER_GLYPH + row];
            word = (word & 0xFF00FFFFu) | static_cast<uint32_t>(bits) << 16;
        }
    }
    vga_memory_stamp_all();
}

void text_cursor_update()
{
    uint16_t location =
        static_cast<uint16_t>(vga.cursor_row * VGA_TEXT_COLUMNS + vga.cursor_column);
    vga.crtc[VGA_CRTC_CURSOR_HIGH] = static_cast<uint8_t>(location >> 8);
    vga.crtc[VGA_CRTC_CURSOR_LOW] = static_cast<uint8_t>(location);
}

void text_scroll_up()
{
    for (int row = 1; row < TEXT_ROWS; row++)
        for (int column = 0; column < VGA_TEXT_COLUMNS; column++) {
            uint32_t word = vga.memory[text_cell_address(row, column)];
            text_cell_put(text_cell_address(row - 1, column), static_cast<uint8_t>(word),
                          static_cast<uint8_t>(word >> 8));
        }
    for (int column = 0; column < VGA_TEXT_COLUMNS; column++)
        text_cell_put(text_cell_address(TEXT_ROWS - 1, column), ' ', TEXT_ATTRIBUTE);
}

void mode_load(const bios_mode_table &table)
{
    vga_state &s = vga;
    s.misc = table.misc;
    s.sequencer.fill(0);
    s.graphics.fill(0);
    s.crtc.fill(0);
    s.attribute.fill(0);
    std::memcpy(s.sequencer.data(), table.sequencer.data(), table.sequencer.size());
    std::memcpy(s.crtc.data(), table.crtc.data(), table.crtc.size());
    std::memcpy(s.graphics.data(), table.graphics.data(), table.graphics.size());
    std::memcpy(s.attribute.data(), table.attribute.data(), table.attribute.size());
    s.sequencer_index = s.graphics_index = s.crtc_index = 0;
    s.attribute_index =
        VGA_ATTR_INDEX_PALETTE_SOURCE;   // the BIOS hands the palette to the display
    s.attribute_data_next = false;
    vga_dac_load_default();
    vga_memory_access_derive();
}

}   // namespace

// Mode 0x13 (320 x 200 chained, memory cleared) or mode 3 (80 x 25 text cleared to spaces on
// light grey, the font in plane 2, cursor home); both load the default DAC palette. Other
// modes change nothing.
void vga_bios_set_mode(uint8_t mode)
{
    vga.writes++;
    if (mode == BIOS_MODE_13H) {
        mode_load(MODE_13H);
        vga.memory.fill(0);
        vga_memory_stamp_all();
    } else if (mode == BIOS_MODE_TEXT) {
        mode_load(MODE_TEXT);
        text_memory_fill();
        vga.cursor_row = vga.cursor_column = 0;
        text_cursor_update();
    } else {
        return;
    }
    vga.bios_mode = mode;
}

// The BIOS teletype on page 0 of the text screen: printable bytes (and any byte other than
// CR, LF, backspace and bell) go to the cursor cell with attribute 0x07 and move the cursor
// on, wrapping at column 80; CR goes to column 0, LF one row down, backspace one column left
// (not past column 0); below row 24 the screen scrolls up a row. The cursor location
// registers follow. Does nothing unless the BIOS last set text mode.
void vga_text_write(const char *text, size_t length)
{
    if (vga.bios_mode != BIOS_MODE_TEXT)
        return;
    vga.writes++;
    for (size_t i = 0; i < length; i++) {
        uint8_t c = static_cast<uint8_t>(text[i]);
        switch (c) {
        case '\r': vga.cursor_column = 0; break;
        case '\n': vga.cursor_row++; break;
        case '\b':
            if (vga.cursor_column > 0)
                vga.cursor_column--;
            break;
        case '\a': break;
        default:
            text_cell_put(text_cell_address(vga.cursor_row, vga.cursor_column), c, TEXT_ATTRIBUTE);
            if (++vga.cursor_column == VGA_TEXT_COLUMNS) {
                vga.cursor_column = 0;
                vga.cursor_row++;
            }
            break;
        }
        if (vga.cursor_row == TEXT_ROWS) {
            text_scroll_up();
            vga.cursor_row = TEXT_ROWS - 1;
        }
    }
    text_cursor_update();
}
