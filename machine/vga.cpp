// vga: the virtual PC's VGA: sequencer, graphics controller, CRT controller, attribute
// controller and DAC behind their ports, four 64 KiB planes with their latches behind the window
// at segment 0xA000, the BIOS mode sets and teletype, and the scan-out of what the monitor shows.
//
// Register map (all registers masked to the widths given; unlisted indices ignore writes and
// read 0xFF; other ports of 0x3B0-0x3DF read 0xFF and ignore writes: the CRTC answers at the
// colour addresses 0x3Dx only):
//
//   0x3C0  W   attribute controller, index and data in turn through a flip-flop that a read of
//              0x3DA puts back to "index". Index byte: bits 4-0 register, bit 5 palette
//              address source (0: the CPU owns the palette and the screen shows the overscan
//              colour; 1: normal display, palette registers 0x00-0x0F ignore writes)
//          R   the index byte; the flip-flop does not move
//   0x3C1  R   data of the current attribute register; the flip-flop does not move
//              0x00-0x0F palette (bits 5-0), the DAC index of each text colour
//              0x10 mode control: bit 0 graphics, bit 3 blink (attribute bit 7 blinks instead
//                   of brightening the background), bit 5 pixel panning mode (the part below
//                   the split is not panned), bit 6 256-colour, bit 7 palette bits 5-4 select
//              0x11 overscan colour (a DAC index)
//              0x12 colour plane enable (bits 3-0, and 5-4 video status mux)
//              0x13 horizontal pixel panning (bits 3-0; in 256-colour mode the picture moves
//                   by (value AND 7) / 2 pixels)
//              0x14 colour select (bits 3-0)
//   0x3C2  W   miscellaneous output (bits 3-2 dot clock, bit 0 I/O address; stored only)
//          R   input status 0: 0x00
//   0x3C4  RW  sequencer index (bits 2-0)
//   0x3C5  RW  sequencer data
//              0x00 reset: bit 1 synchronous, bit 0 asynchronous (0 = in reset: no picture)
//              0x01 clocking mode (bits 5-2, 0): bit 5 screen off
//              0x02 map mask: bits 3-0 the planes a store writes
//              0x03 character map select (bits 5-0): text fonts A and B in plane 2
//              0x04 memory mode (bits 3-1): bit 3 chain 4, bit 2 odd/even off (stores)
//   0x3C6  RW  DAC pel mask, ANDed into every colour index at scan-out
//   0x3C7  W   DAC read index: the next 0x3C9 read starts at this entry's red
//          R   DAC state: 0x00 after a write index, 0x03 after a read index
//   0x3C8  RW  DAC write index: the next 0x3C9 write starts at this entry's red
//   0x3C9  RW  DAC data: red, green, blue in turn, bits 5-0. A write takes effect when the
//              third component arrives; after the third component of a read or a write the
//              index advances (255 wraps to 0)
//   0x3CA  R   feature control
//   0x3CC  R   miscellaneous output
//   0x3CE  RW  graphics index (bits 3-0)
//   0x3CF  RW  graphics data
//              0x00 set/reset, 0x01 enable set/reset, 0x02 colour compare (bits 3-0 each)
//              0x03 data rotate: bits 2-0 rotate count, bits 4-3 function with the latches
//                   (replace, AND, OR, XOR)
//              0x04 read map select (bits 1-0): the plane a load returns in read mode 0
//              0x05 mode (bits 6-3, 1-0): bits 1-0 write mode, bit 3 read mode (1 = colour
//                   compare), bit 4 odd/even loads, bit 6 256-colour shift
//              0x06 miscellaneous (bits 3-0): bits 3-2 memory map (the window at 0xA000
//                   answers for 00 and 01 only), bit 0 graphics
//              0x07 colour don't care (bits 3-0): planes that take part in the compare
//              0x08 bit mask: bits of the stored byte taken from the CPU, the rest from latches
//   0x3D4  RW  CRTC index (bits 4-0)
//   0x3D5  RW  CRTC data, 0x00-0x18. While 0x11 bit 7 is set, writes to 0x00-0x07 are
//              ignored except bit 4 of 0x07. The registers scan-out uses:
//              0x07 overflow: bit 4 line compare bit 8
//              0x08 preset row scan (bits 6-0): bits 4-0 first row scan, bits 6-5 byte panning
//              0x09 maximum scan line: bits 4-0 scan lines per row - 1, bit 6 line compare
//                   bit 9, bit 7 double scan
//              0x0A / 0x0B text cursor start (bit 5 cursor off) / end (bits 4-0 scan lines)
//              0x0C / 0x0D start address high / low, 0x0E / 0x0F text cursor location
//              0x11 vertical retrace end: bit 7 write protect of 0x00-0x07
//              0x13 offset: each row starts 2 x offset address-counter steps after the last
//              0x14 underline location (bits 6-0): bit 6 dword addressing, bit 5 count by 4
//              0x17 mode control (bits 7-5, 3-0): bit 6 byte mode, bit 5 address wrap,
//                   bit 3 count by 2
//              0x18 line compare bits 7-0
//   0x3DA  R   input status 1: bit 3 vertical retrace, from the clock; bit 0 display off
//              (set with bit 3). Resets the attribute flip-flop to index
//          W   feature control
//
// Memory: one 32-bit word per plane offset holds the four planes' bytes, plane 0 in the low
// byte, so a store, a latch load and a scan-out fetch each touch one word.
#include "vga.h"

#include <array>
#include <bit>
#include <cstring>

#include "clock.h"
#include "vga_font.h"

// A memory word is copied straight into four pixels, plane 0 first.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr uint16_t PORT_ATTRIBUTE = 0x3C0;
constexpr uint16_t PORT_ATTRIBUTE_READ = 0x3C1;   // read-only
constexpr uint16_t PORT_MISC_WRITE = 0x3C2;       // write; reads input status 0
constexpr uint16_t PORT_SEQUENCER_INDEX = 0x3C4;
constexpr uint16_t PORT_SEQUENCER_DATA = 0x3C5;
constexpr uint16_t PORT_DAC_PEL_MASK = 0x3C6;
constexpr uint16_t PORT_DAC_READ_INDEX = 0x3C7;   // write; reads the DAC state
constexpr uint16_t PORT_DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t PORT_DAC_DATA = 0x3C9;
constexpr uint16_t PORT_FEATURE_READ = 0x3CA;   // read-only
constexpr uint16_t PORT_MISC_READ = 0x3CC;      // read-only
constexpr uint16_t PORT_GRAPHICS_INDEX = 0x3CE;
constexpr uint16_t PORT_GRAPHICS_DATA = 0x3CF;
constexpr uint16_t PORT_CRTC_INDEX = 0x3D4;
constexpr uint16_t PORT_CRTC_DATA = 0x3D5;
constexpr uint16_t PORT_INPUT_STATUS_1 = 0x3DA;   // read; writes go to feature control

constexpr uint8_t OPEN_BUS = 0xFF;

constexpr uint8_t SEQ_RESET = 0x00;
constexpr uint8_t SEQ_CLOCKING_MODE = 0x01;
constexpr uint8_t SEQ_MAP_MASK = 0x02;
constexpr uint8_t SEQ_CHARACTER_MAP = 0x03;
constexpr uint8_t SEQ_MEMORY_MODE = 0x04;
constexpr uint8_t SEQ_RESET_RUNNING = 0x03;   // both reset bits 1: the sequencer runs
constexpr uint8_t SEQ_CLOCKING_SCREEN_OFF = 0x20;
constexpr uint8_t SEQ_MEMORY_CHAIN_4 = 0x08;
constexpr uint8_t SEQ_MEMORY_ODD_EVEN_OFF = 0x04;

constexpr uint8_t GC_SET_RESET = 0x00;
constexpr uint8_t GC_ENABLE_SET_RESET = 0x01;
constexpr uint8_t GC_COLOUR_COMPARE = 0x02;
constexpr uint8_t GC_DATA_ROTATE = 0x03;
constexpr uint8_t GC_READ_MAP = 0x04;
constexpr uint8_t GC_MODE = 0x05;
constexpr uint8_t GC_MISC = 0x06;
constexpr uint8_t GC_COLOUR_DONT_CARE = 0x07;
constexpr uint8_t GC_BIT_MASK = 0x08;
constexpr uint8_t GC_MODE_WRITE_MODE = 0x03;
constexpr uint8_t GC_MODE_READ_COMPARE = 0x08;
constexpr uint8_t GC_MODE_ODD_EVEN = 0x10;
// Of the memory map (bits 3-2), B000 and B800 (bit 3 set) leave 0xA000 undecoded.
constexpr uint8_t GC_MISC_MAP_B000 = 0x08;

constexpr uint8_t CRTC_OVERFLOW = 0x07;
constexpr uint8_t CRTC_PRESET_ROW_SCAN = 0x08;
constexpr uint8_t CRTC_MAX_SCAN_LINE = 0x09;
constexpr uint8_t CRTC_CURSOR_START = 0x0A;
constexpr uint8_t CRTC_CURSOR_END = 0x0B;
constexpr uint8_t CRTC_START_HIGH = 0x0C;
constexpr uint8_t CRTC_START_LOW = 0x0D;
constexpr uint8_t CRTC_CURSOR_HIGH = 0x0E;
constexpr uint8_t CRTC_CURSOR_LOW = 0x0F;
constexpr uint8_t CRTC_RETRACE_END = 0x11;
constexpr uint8_t CRTC_OFFSET = 0x13;
constexpr uint8_t CRTC_UNDERLINE = 0x14;
constexpr uint8_t CRTC_MODE_CONTROL = 0x17;
constexpr uint8_t CRTC_LINE_COMPARE = 0x18;
constexpr uint8_t CRTC_LAST = 0x18;
constexpr uint8_t CRTC_LAST_PROTECTED = 0x07;
constexpr uint8_t CRTC_RETRACE_END_PROTECT = 0x80;
constexpr uint8_t CRTC_OVERFLOW_LINE_COMPARE_8 = 0x10;   // stays writable under the protect
constexpr uint8_t CRTC_MAX_SCAN_LINE_COMPARE_9 = 0x40;
constexpr uint8_t CRTC_MAX_SCAN_DOUBLE = 0x80;
constexpr uint8_t CRTC_MAX_SCAN_COUNT = 0x1F;
constexpr uint8_t CRTC_CURSOR_OFF = 0x20;
constexpr uint8_t CRTC_UNDERLINE_DWORD = 0x40;
constexpr uint8_t CRTC_UNDERLINE_COUNT_BY_4 = 0x20;
constexpr uint8_t CRTC_MODE_BYTE = 0x40;
constexpr uint8_t CRTC_MODE_ADDRESS_WRAP = 0x20;
constexpr uint8_t CRTC_MODE_COUNT_BY_2 = 0x08;

constexpr uint8_t ATTR_INDEX_REGISTER = 0x1F;
constexpr uint8_t ATTR_INDEX_PALETTE_SOURCE = 0x20;
constexpr uint8_t ATTR_PALETTE_LAST = 0x0F;
constexpr uint8_t ATTR_MODE_CONTROL = 0x10;
constexpr uint8_t ATTR_OVERSCAN = 0x11;
constexpr uint8_t ATTR_PLANE_ENABLE = 0x12;
constexpr uint8_t ATTR_PANNING = 0x13;
constexpr uint8_t ATTR_COLOUR_SELECT = 0x14;
constexpr uint8_t ATTR_LAST = 0x14;
constexpr uint8_t ATTR_MODE_GRAPHICS = 0x01;
constexpr uint8_t ATTR_MODE_BLINK = 0x08;
constexpr uint8_t ATTR_MODE_PANNING_RESET = 0x20;
constexpr uint8_t ATTR_MODE_PALETTE_54 = 0x80;

constexpr uint8_t STATUS_RETRACE = 0x08;
constexpr uint8_t STATUS_DISPLAY_OFF = 0x01;
constexpr uint8_t DAC_STATE_WRITING = 0x00;
constexpr uint8_t DAC_STATE_READING = 0x03;
constexpr uint8_t DAC_COMPONENT = 0x3F;

// Register widths; 0 marks an index with no register behind it.
constexpr std::array<uint8_t, 8> SEQUENCER_WIDTH = {0x03, 0x3D, 0x0F, 0x3F, 0x0E, 0, 0, 0};
constexpr std::array<uint8_t, 16> GRAPHICS_WIDTH = {0x0F, 0x0F, 0x0F, 0x1F, 0x03,
                                                    0x7B, 0x0F, 0x0F, 0xFF};
constexpr std::array<uint8_t, 32> CRTC_WIDTH = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x3F, 0x7F, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xEF, 0xFF};
constexpr std::array<uint8_t, 32> ATTRIBUTE_WIDTH = {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
                                                     0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
                                                     0x3F, 0x3F, 0xEF, 0xFF, 0x3F, 0x0F, 0x0F};

constexpr int PLANE_SIZE = 0x10000;
constexpr int SCAN_LINES = 400;   // both BIOS modes display 400 scan lines at 70 Hz
constexpr int GRAPHICS_WIDTH_PIXELS = 320;
constexpr int GRAPHICS_HEIGHT = 200;
constexpr int GRAPHICS_CHARACTER_CLOCKS = 80;
constexpr int TEXT_COLUMNS = 80;
constexpr int TEXT_ROWS = 25;
constexpr int GLYPH_WIDTH = 8;   // 8-dot cells: 640 pixels across
constexpr int TEXT_WIDTH_PIXELS = TEXT_COLUMNS * GLYPH_WIDTH;
constexpr int TEXT_HEIGHT = SCAN_LINES;
constexpr int FONT_BYTES_PER_GLYPH = 32;   // the character generator's stride in plane 2
constexpr uint8_t TEXT_ATTRIBUTE = 0x07;   // light grey on black
constexpr uint8_t BIOS_MODE_TEXT = 0x03;
constexpr uint8_t BIOS_MODE_13H = 0x13;

// A byte of each plane selected by a four-bit plane set: plane p is byte p of the word.
constexpr std::array<uint32_t, 16> PLANES = [] {
    std::array<uint32_t, 16> planes{};
    for (int set = 0; set < 16; set++)
        for (int p = 0; p < 4; p++)
            if (set & (1 << p))
                planes[set] |= 0xFFu << (8 * p);
    return planes;
}();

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

using dac_palette = std::array<std::array<uint8_t, 3>, 256>;

// The default DAC palette, laid out as a VGA BIOS lays out its own: the 16 standard colours,
// a 16-step grey ramp, 24 hues at three saturations for each of three intensities, 8 black.
constexpr dac_palette DEFAULT_PALETTE = [] {
    dac_palette p{};
    constexpr uint8_t standard[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                         {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                         {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                         {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    constexpr uint8_t grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    // Per intensity, per saturation: the five component levels a hue ramps through.
    constexpr uint8_t levels[3][3][5] = {
        {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}},
        {{0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28}},
        {{0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16}}};
    // The hue wheel from blue through magenta, red, yellow, green and cyan, as level numbers.
    constexpr uint8_t wheel[24][3] = {
        {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
        {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
        {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
    for (int i = 0; i < 16; i++)
        p[i] = {standard[i][0], standard[i][1], standard[i][2]};
    for (int i = 0; i < 16; i++)
        p[16 + i] = {grey[i], grey[i], grey[i]};
    int n = 32;
    for (const auto &intensity : levels)
        for (const auto &saturation : intensity)
            for (const auto &hue : wheel)
                p[n++] = {saturation[hue[0]], saturation[hue[1]], saturation[hue[2]]};
    return p;
}();

struct vga_state {
    std::array<uint32_t, PLANE_SIZE> memory;
    uint32_t latches;

    uint8_t misc;
    uint8_t feature;
    uint8_t sequencer_index;
    std::array<uint8_t, 8> sequencer;
    uint8_t graphics_index;
    std::array<uint8_t, 16> graphics;
    uint8_t crtc_index;
    std::array<uint8_t, 32> crtc;
    uint8_t attribute_index;    // with the palette address source in bit 5
    bool attribute_data_next;   // the flip-flop: the next 0x3C0 write is data
    std::array<uint8_t, 32> attribute;

    dac_palette dac;
    uint8_t dac_write_index;
    uint8_t dac_read_index;
    uint8_t dac_write_component;
    uint8_t dac_read_component;
    uint8_t dac_pending[3];
    uint8_t dac_state;
    uint8_t pel_mask;

    // The CPU side of the sequencer and graphics registers, recomputed when they change so
    // that a store or a load does no decoding of its own.
    bool window_decoded;
    bool chain_4;
    bool odd_even_stores;
    bool odd_even_loads;
    bool plain_stores;    // write mode 0, no rotation, no set/reset, function replace
    bool direct_stores;   // plain stores, planar addressing, the window decoded: the common case
    uint8_t write_mode;
    uint8_t rotate;
    uint8_t function;
    uint8_t read_plane;
    bool read_compare;
    uint32_t map_mask;
    uint32_t bit_mask;
    uint32_t set_reset;
    uint32_t enable_set_reset;
    uint32_t colour_compare;
    uint32_t colour_dont_care;

    uint8_t bios_mode;
    int cursor_row;
    int cursor_column;

    // Writes that can change the picture since power-on: stores, register writes, mode sets
    // and text. Readers compare it with the count they saw last.
    uint64_t writes;
};

vga_state vga;

uint32_t spread(uint8_t value) { return value * 0x01010101u; }

void access_derive()
{
    vga_state &s = vga;
    s.window_decoded = (s.graphics[GC_MISC] & GC_MISC_MAP_B000) == 0;
    s.chain_4 = (s.sequencer[SEQ_MEMORY_MODE] & SEQ_MEMORY_CHAIN_4) != 0;
    s.odd_even_stores = (s.sequencer[SEQ_MEMORY_MODE] & SEQ_MEMORY_ODD_EVEN_OFF) == 0;
    s.odd_even_loads = (s.graphics[GC_MODE] & GC_MODE_ODD_EVEN) != 0;
    s.write_mode = s.graphics[GC_MODE] & GC_MODE_WRITE_MODE;
    s.rotate = s.graphics[GC_DATA_ROTATE] & 0x07;
    s.function = (s.graphics[GC_DATA_ROTATE] >> 3) & 0x03;
    s.read_plane = s.graphics[GC_READ_MAP] & 0x03;
    s.read_compare = (s.graphics[GC_MODE] & GC_MODE_READ_COMPARE) != 0;
    s.map_mask = PLANES[s.sequencer[SEQ_MAP_MASK] & 0x0F];
    s.bit_mask = spread(s.graphics[GC_BIT_MASK]);
    s.set_reset = PLANES[s.graphics[GC_SET_RESET] & 0x0F];
    s.enable_set_reset = PLANES[s.graphics[GC_ENABLE_SET_RESET] & 0x0F];
    s.colour_compare = PLANES[s.graphics[GC_COLOUR_COMPARE] & 0x0F];
    s.colour_dont_care = PLANES[s.graphics[GC_COLOUR_DONT_CARE] & 0x0F];
    s.plain_stores =
        s.write_mode == 0 && s.rotate == 0 && s.function == 0 && s.enable_set_reset == 0;
    s.direct_stores = s.plain_stores && s.window_decoded && !s.chain_4 && !s.odd_even_stores;
}

uint8_t rotate_right(uint8_t value, uint8_t count)
{
    return static_cast<uint8_t>((value >> count) | (value << ((8 - count) & 7)));
}

// The ALU: the function with the latches, then the bit mask picks CPU bits or latch bits.
uint32_t data_combine(const vga_state &s, uint32_t data, uint32_t mask)
{
    switch (s.function) {
    case 1: data &= s.latches; break;
    case 2: data |= s.latches; break;
    case 3: data ^= s.latches; break;
    default: break;
    }
    return (data & mask) | (s.latches & ~mask);
}

// The four plane bytes a store of value produces, before the map mask picks the planes.
uint32_t store_data(const vga_state &s, uint8_t value)
{
    switch (s.write_mode) {
    case 0: {
        uint32_t data = spread(rotate_right(value, s.rotate));
        data = (data & ~s.enable_set_reset) | (s.set_reset & s.enable_set_reset);
        return data_combine(s, data, s.bit_mask);
    }
    case 1: return s.latches;
    case 2: return data_combine(s, PLANES[value & 0x0F], s.bit_mask);
    default:
        return data_combine(s, s.set_reset, spread(rotate_right(value, s.rotate)) & s.bit_mask);
    }
}

void dac_load_default()
{
    vga.dac = DEFAULT_PALETTE;
    vga.pel_mask = 0xFF;
    vga.dac_write_index = vga.dac_read_index = 0;
    vga.dac_write_component = vga.dac_read_component = 0;
    vga.dac_state = DAC_STATE_WRITING;
}

uint16_t text_cell_address(int row, int column)
{
    return static_cast<uint16_t>(2 * (row * TEXT_COLUMNS + column));
}

void text_cell_put(uint16_t address, uint8_t character, uint8_t attribute)
{
    uint32_t &word = vga.memory[address];
    word = (word & 0xFFFF0000u) | static_cast<uint32_t>(attribute) << 8 | character;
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
            uint32_t &word = vga.memory[code * FONT_BYTES_PER_GLYPH + row];
            word = (word & 0xFF00FFFFu) | static_cast<uint32_t>(bits) << 16;
        }
    }
}

void text_cursor_update()
{
    uint16_t location = static_cast<uint16_t>(vga.cursor_row * TEXT_COLUMNS + vga.cursor_column);
    vga.crtc[CRTC_CURSOR_HIGH] = static_cast<uint8_t>(location >> 8);
    vga.crtc[CRTC_CURSOR_LOW] = static_cast<uint8_t>(location);
}

void text_scroll_up()
{
    for (int row = 1; row < TEXT_ROWS; row++)
        for (int column = 0; column < TEXT_COLUMNS; column++) {
            uint32_t word = vga.memory[text_cell_address(row, column)];
            text_cell_put(text_cell_address(row - 1, column), static_cast<uint8_t>(word),
                          static_cast<uint8_t>(word >> 8));
        }
    for (int column = 0; column < TEXT_COLUMNS; column++)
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
    s.attribute_index = ATTR_INDEX_PALETTE_SOURCE;   // the BIOS hands the palette to the display
    s.attribute_data_next = false;
    dac_load_default();
    access_derive();
}

void attribute_write(uint8_t value)
{
    vga_state &s = vga;
    if (!s.attribute_data_next) {
        s.attribute_index = value & (ATTR_INDEX_REGISTER | ATTR_INDEX_PALETTE_SOURCE);
        s.attribute_data_next = true;
        return;
    }
    s.attribute_data_next = false;
    uint8_t reg = s.attribute_index & ATTR_INDEX_REGISTER;
    if (reg > ATTR_LAST)
        return;
    if (reg <= ATTR_PALETTE_LAST && (s.attribute_index & ATTR_INDEX_PALETTE_SOURCE))
        return;
    s.attribute[reg] = value & ATTRIBUTE_WIDTH[reg];
}

void crtc_write(uint8_t value)
{
    vga_state &s = vga;
    uint8_t index = s.crtc_index;
    if (index > CRTC_LAST)
        return;
    if (index <= CRTC_LAST_PROTECTED && (s.crtc[CRTC_RETRACE_END] & CRTC_RETRACE_END_PROTECT)) {
        if (index == CRTC_OVERFLOW)
            s.crtc[index] = static_cast<uint8_t>((s.crtc[index] & ~CRTC_OVERFLOW_LINE_COMPARE_8) |
                                                 (value & CRTC_OVERFLOW_LINE_COMPARE_8));
        return;
    }
    s.crtc[index] = value & CRTC_WIDTH[index];
}

void dac_write(uint8_t value)
{
    vga_state &s = vga;
    s.dac_pending[s.dac_write_component++] = value & DAC_COMPONENT;
    if (s.dac_write_component == 3) {
        s.dac[s.dac_write_index] = {s.dac_pending[0], s.dac_pending[1], s.dac_pending[2]};
        s.dac_write_index++;
        s.dac_write_component = 0;
    }
}

uint8_t dac_read()
{
    vga_state &s = vga;
    uint8_t value = s.dac[s.dac_read_index][s.dac_read_component++];
    if (s.dac_read_component == 3) {
        s.dac_read_index++;
        s.dac_read_component = 0;
    }
    return value;
}

uint8_t register_read(const uint8_t *registers, const uint8_t *widths, size_t count, uint8_t index)
{
    if (index >= count || widths[index] == 0)
        return OPEN_BUS;
    return registers[index];
}

// --- scan-out ---

struct rgb_lookup {
    uint8_t rgb[256][3];
};

uint8_t dac_expand(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

void lookup_build(rgb_lookup *lookup)
{
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++)
            lookup->rgb[i][c] = dac_expand(vga.dac[i & vga.pel_mask][c]);
}

// How the CRTC turns its address counter into a plane offset.
struct crtc_addressing {
    int shift;         // 0 byte mode, 1 word mode, 2 dword mode
    int wrap_bit;      // word mode: the counter bit that becomes address bit 0
    int count_shift;   // the counter advances every 1, 2 or 4 character clocks
};

crtc_addressing addressing_current()
{
    const auto &c = vga.crtc;
    crtc_addressing a{};
    if (c[CRTC_UNDERLINE] & CRTC_UNDERLINE_DWORD)
        a.shift = 2;
    else if (c[CRTC_MODE_CONTROL] & CRTC_MODE_BYTE)
        a.shift = 0;
    else
        a.shift = 1;
    a.wrap_bit = (c[CRTC_MODE_CONTROL] & CRTC_MODE_ADDRESS_WRAP) ? 15 : 13;
    if (c[CRTC_UNDERLINE] & CRTC_UNDERLINE_COUNT_BY_4)
        a.count_shift = 2;
    else if (c[CRTC_MODE_CONTROL] & CRTC_MODE_COUNT_BY_2)
        a.count_shift = 1;
    return a;
}

// In word and dword mode the counter's top bits come round into the low address bits, so
// every counter value names an offset inside the plane.
uint16_t plane_address(const crtc_addressing &a, uint16_t counter)
{
    switch (a.shift) {
    case 0: return counter;
    case 1: return static_cast<uint16_t>((counter << 1) | ((counter >> a.wrap_bit) & 1));
    default: return static_cast<uint16_t>((counter << 2) | (counter >> 14));
    }
}

struct scan_line {
    int number;           // 0 to SCAN_LINES - 1
    uint16_t row_start;   // the address counter at the row's first character clock
    int row_scan;         // the scan line within the character row
    bool below_split;
};

// Walks the displayed scan lines as the CRTC's counters do. Each character row lasts
// (maximum scan line + 1) scan lines, twice that with double scan; at the end of a row the
// row start advances by twice the offset. On the line-compare scan line the line itself is
// shown as usual, and from the next line on the address counter and the row scan counter
// start again at 0: the split screen. A line compare beyond the last displayed line never
// matches.
template <typename Line> void scan_lines_walk(Line &&line)
{
    const auto &c = vga.crtc;
    uint16_t start = static_cast<uint16_t>((c[CRTC_START_HIGH] << 8 | c[CRTC_START_LOW]) +
                                           ((c[CRTC_PRESET_ROW_SCAN] >> 5) & 3));
    int last_row_scan = c[CRTC_MAX_SCAN_LINE] & CRTC_MAX_SCAN_COUNT;
    bool double_scan = (c[CRTC_MAX_SCAN_LINE] & CRTC_MAX_SCAN_DOUBLE) != 0;
    int line_compare = c[CRTC_LINE_COMPARE] |
                       (c[CRTC_OVERFLOW] & CRTC_OVERFLOW_LINE_COMPARE_8) << 4 |
                       (c[CRTC_MAX_SCAN_LINE] & CRTC_MAX_SCAN_LINE_COMPARE_9) << 3;
    uint16_t row_advance = static_cast<uint16_t>(2 * c[CRTC_OFFSET]);

    scan_line s{0, start, c[CRTC_PRESET_ROW_SCAN] & CRTC_MAX_SCAN_COUNT, false};
    bool repeat = false;
    for (; s.number < SCAN_LINES; s.number++) {
        line(s);
        if (s.number == line_compare) {
            s.row_start = 0;
            s.row_scan = 0;
            s.below_split = true;
            repeat = false;
            continue;
        }
        if (double_scan && !repeat) {
            repeat = true;
            continue;
        }
        repeat = false;
        if (s.row_scan >= last_row_scan) {
            s.row_scan = 0;
            s.row_start = static_cast<uint16_t>(s.row_start + row_advance);
        } else {
            s.row_scan++;
        }
    }
}

void picture_fill(vga_picture *out, const uint8_t rgb[3])
{
    for (size_t i = 0; i < out->rgb.size(); i += 3) {
        out->rgb[i] = rgb[0];
        out->rgb[i + 1] = rgb[1];
        out->rgb[i + 2] = rgb[2];
    }
}

// 256-colour scan-out: each character clock fetches the word at the counter's plane address,
// four pixels from planes 0 to 3. One picture row is produced per pair of scan lines, from the
// second line of the pair (row y shows scan line 2y + 1), so a split that starts on the first
// line of a pair begins in that row, and one that starts on its second line as well.
void scan_out_graphics(vga_picture *out, const rgb_lookup &lookup)
{
    const crtc_addressing addressing = addressing_current();
    const int pan = (vga.attribute[ATTR_PANNING] & 0x07) >> 1;
    const bool pan_reset = (vga.attribute[ATTR_MODE_CONTROL] & ATTR_MODE_PANNING_RESET) != 0;
    uint8_t pixels[(GRAPHICS_CHARACTER_CLOCKS + 1) * 4];
    uint8_t *rgb = out->rgb.data();

    scan_lines_walk([&](const scan_line &line) {
        if ((line.number & 1) == 0)
            return;
        for (int clock = 0; clock <= GRAPHICS_CHARACTER_CLOCKS; clock++) {
            uint16_t counter =
                static_cast<uint16_t>(line.row_start + (clock >> addressing.count_shift));
            uint32_t word = vga.memory[plane_address(addressing, counter)];
            std::memcpy(&pixels[clock * 4], &word, 4);   // little-endian: plane 0 first
        }
        const uint8_t *from = pixels + (line.below_split && pan_reset ? 0 : pan);
        uint8_t *to = rgb + static_cast<size_t>(line.number / 2) * GRAPHICS_WIDTH_PIXELS * 3;
        for (int x = 0; x < GRAPHICS_WIDTH_PIXELS; x++, to += 3)
            std::memcpy(to, lookup.rgb[from[x]], 3);
    });
}

// The DAC index of a 4-bit text colour: colour plane enable, the palette register, then the
// colour select bits above it.
uint8_t text_colour_index(uint8_t colour)
{
    const auto &a = vga.attribute;
    uint8_t entry = a[colour & a[ATTR_PLANE_ENABLE] & 0x0F];
    uint8_t select = a[ATTR_COLOUR_SELECT];
    if (a[ATTR_MODE_CONTROL] & ATTR_MODE_PALETTE_54)
        entry = static_cast<uint8_t>((entry & 0x0F) | (select & 0x03) << 4);
    return static_cast<uint8_t>((entry & 0x3F) | (select & 0x0C) << 4);
}

// The offset of a character map in plane 2, from its three select bits.
uint16_t font_map_offset(int select)
{
    constexpr uint16_t offsets[8] = {0x0000, 0x4000, 0x8000, 0xC000,
                                     0x2000, 0x6000, 0xA000, 0xE000};
    return offsets[select & 7];
}

// Text scan-out: 80 character clocks a scan line, each fetching character (plane 0) and
// attribute (plane 1) at the counter's plane address and the glyph row from plane 2; the
// cursor fills its scan lines of the cell at the cursor location. Blinking is not animated:
// blinking characters show steadily.
void scan_out_text(vga_picture *out, const rgb_lookup &lookup)
{
    const crtc_addressing addressing = addressing_current();
    const auto &c = vga.crtc;
    const auto &a = vga.attribute;
    const uint8_t map_select = vga.sequencer[SEQ_CHARACTER_MAP];
    const uint16_t font_a = font_map_offset((map_select >> 2 & 3) | (map_select >> 3 & 4));
    const uint16_t font_b = font_map_offset((map_select & 3) | (map_select >> 2 & 4));
    const bool blink = (a[ATTR_MODE_CONTROL] & ATTR_MODE_BLINK) != 0;
    const bool cursor_on = (c[CRTC_CURSOR_START] & CRTC_CURSOR_OFF) == 0;
    const int cursor_first = c[CRTC_CURSOR_START] & 0x1F;
    const int cursor_last = c[CRTC_CURSOR_END] & 0x1F;
    const uint16_t cursor = static_cast<uint16_t>(c[CRTC_CURSOR_HIGH] << 8 | c[CRTC_CURSOR_LOW]);
    uint8_t colours[16];
    for (int i = 0; i < 16; i++)
        colours[i] = text_colour_index(static_cast<uint8_t>(i));
    uint8_t *rgb = out->rgb.data();

    scan_lines_walk([&](const scan_line &line) {
        uint8_t *to = rgb + static_cast<size_t>(line.number) * TEXT_WIDTH_PIXELS * 3;
        for (int column = 0; column < TEXT_COLUMNS; column++) {
            uint16_t counter =
                static_cast<uint16_t>(line.row_start + (column >> addressing.count_shift));
            uint32_t word = vga.memory[plane_address(addressing, counter)];
            uint8_t character = static_cast<uint8_t>(word);
            uint8_t attribute = static_cast<uint8_t>(word >> 8);
            uint16_t font = (attribute & 0x08) ? font_a : font_b;
            uint8_t bits = 0;
            if (line.row_scan < FONT_BYTES_PER_GLYPH)
                bits = static_cast<uint8_t>(
                    vga.memory[static_cast<uint16_t>(font + character * FONT_BYTES_PER_GLYPH +
                                                     line.row_scan)] >>
                    16);
            if (cursor_on && counter == cursor && line.row_scan >= cursor_first &&
                line.row_scan <= cursor_last)
                bits = 0xFF;
            const uint8_t *fg = lookup.rgb[colours[attribute & 0x0F]];
            const uint8_t *bg = lookup.rgb[colours[(attribute >> 4) & (blink ? 0x07 : 0x0F)]];
            for (int x = 0; x < GLYPH_WIDTH; x++, to += 3)
                std::memcpy(to, (bits & (0x80 >> x)) ? fg : bg, 3);
        }
    });
}

}   // namespace

// Power-on: every register, the DAC and memory as the BIOS leaves them after setting mode 3,
// latches clear. Cannot fail.
void vga_reset()
{
    vga.latches = 0;
    vga.feature = 0;
    vga.writes = 0;
    vga_bios_set_mode(BIOS_MODE_TEXT);
}

// The value a port read gives; 0xFF for a port with no register. Reading 0x3DA resets the
// attribute flip-flop; reading 0x3C9 advances the DAC read position.
uint8_t vga_port_read(uint16_t port)
{
    vga_state &s = vga;
    switch (port) {
    case PORT_ATTRIBUTE: return s.attribute_index;
    case PORT_ATTRIBUTE_READ:
        return register_read(s.attribute.data(), ATTRIBUTE_WIDTH.data(), ATTRIBUTE_WIDTH.size(),
                             s.attribute_index & ATTR_INDEX_REGISTER);
    case PORT_MISC_WRITE:
        return 0x00;   // input status 0: no switch sense, no pending vertical interrupt
    case PORT_SEQUENCER_INDEX: return s.sequencer_index;
    case PORT_SEQUENCER_DATA:
        return register_read(s.sequencer.data(), SEQUENCER_WIDTH.data(), SEQUENCER_WIDTH.size(),
                             s.sequencer_index);
    case PORT_DAC_PEL_MASK: return s.pel_mask;
    case PORT_DAC_READ_INDEX: return s.dac_state;
    case PORT_DAC_WRITE_INDEX: return s.dac_write_index;
    case PORT_DAC_DATA: return dac_read();
    case PORT_FEATURE_READ: return s.feature;
    case PORT_MISC_READ: return s.misc;
    case PORT_GRAPHICS_INDEX: return s.graphics_index;
    case PORT_GRAPHICS_DATA:
        return register_read(s.graphics.data(), GRAPHICS_WIDTH.data(), GRAPHICS_WIDTH.size(),
                             s.graphics_index);
    case PORT_CRTC_INDEX: return s.crtc_index;
    case PORT_CRTC_DATA:
        return register_read(s.crtc.data(), CRTC_WIDTH.data(), CRTC_WIDTH.size(), s.crtc_index);
    case PORT_INPUT_STATUS_1:
        s.attribute_data_next = false;
        return clock_retrace_frame() != 0 ? (STATUS_RETRACE | STATUS_DISPLAY_OFF) : 0x00;
    default: return OPEN_BUS;
    }
}

// Writes one port; values are masked to the register's width, writes to ports or indices
// with no register are dropped. Cannot fail.
void vga_port_write(uint16_t port, uint8_t value)
{
    vga_state &s = vga;
    s.writes++;
    switch (port) {
    case PORT_ATTRIBUTE: attribute_write(value); break;
    case PORT_MISC_WRITE: s.misc = value; break;
    case PORT_SEQUENCER_INDEX: s.sequencer_index = value & 0x07; break;
    case PORT_SEQUENCER_DATA:
        s.sequencer[s.sequencer_index] = value & SEQUENCER_WIDTH[s.sequencer_index];
        access_derive();
        break;
    case PORT_DAC_PEL_MASK: s.pel_mask = value; break;
    case PORT_DAC_READ_INDEX:
        s.dac_read_index = value;
        s.dac_read_component = 0;
        s.dac_state = DAC_STATE_READING;
        break;
    case PORT_DAC_WRITE_INDEX:
        s.dac_write_index = value;
        s.dac_write_component = 0;
        s.dac_state = DAC_STATE_WRITING;
        break;
    case PORT_DAC_DATA: dac_write(value); break;
    case PORT_GRAPHICS_INDEX: s.graphics_index = value & 0x0F; break;
    case PORT_GRAPHICS_DATA:
        s.graphics[s.graphics_index] = value & GRAPHICS_WIDTH[s.graphics_index];
        access_derive();
        break;
    case PORT_CRTC_INDEX: s.crtc_index = value & 0x1F; break;
    case PORT_CRTC_DATA: crtc_write(value); break;
    case PORT_INPUT_STATUS_1: s.feature = value; break;
    default: break;
    }
}

// A CPU store into the window: the write mode makes four plane bytes from the value, the
// latches and the bit mask, and the map mask (narrowed by chain-4 or odd/even addressing)
// picks the planes that take them. Ignored while the memory map leaves 0xA000 undecoded.
void vga_memory_store(uint16_t offset, uint8_t value)
{
    vga_state &s = vga;
    s.writes++;
    // Unchained planes written straight from the CPU: the drawing of every mode X program.
    if (s.direct_stores) {
        const uint32_t data = (spread(value) & s.bit_mask) | (s.latches & ~s.bit_mask);
        uint32_t &word = s.memory[offset];
        word = (word & ~s.map_mask) | (data & s.map_mask);
        return;
    }
    if (!s.window_decoded)
        return;
    uint32_t planes = s.map_mask;
    uint16_t address = offset;
    if (s.chain_4) {
        planes &= 0xFFu << (8 * (offset & 3));
        address = offset & 0xFFFC;
    } else if (s.odd_even_stores) {
        planes &= (offset & 1) ? 0xFF00FF00u : 0x00FF00FFu;
        address = offset & 0xFFFE;
    }
    uint32_t data = s.plain_stores ? (spread(value) & s.bit_mask) | (s.latches & ~s.bit_mask)
                                   : store_data(s, value);
    uint32_t &word = s.memory[address];
    word = (word & ~planes) | (data & planes);
}

// A CPU load from the window: fills the four latches from the addressed offset and returns
// the read-map plane (read mode 0) or the colour-compare bits (read mode 1), 1 where every
// plane in colour don't care matches colour compare. 0xFF, latches kept, while the memory
// map leaves 0xA000 undecoded.
uint8_t vga_memory_load(uint16_t offset)
{
    vga_state &s = vga;
    if (!s.window_decoded)
        return OPEN_BUS;
    int plane = s.read_plane;
    uint16_t address = offset;
    if (s.chain_4) {
        plane = offset & 3;
        address = offset & 0xFFFC;
    } else if (s.odd_even_loads) {
        plane = (plane & 2) | (offset & 1);
        address = offset & 0xFFFE;
    }
    s.latches = s.memory[address];
    if (!s.read_compare)
        return static_cast<uint8_t>(s.latches >> (8 * plane));
    uint32_t differ = (s.latches ^ s.colour_compare) & s.colour_dont_care;
    return static_cast<uint8_t>(~(differ | differ >> 8 | differ >> 16 | differ >> 24));
}

// Mode 0x13 (320 x 200 chained, memory cleared) or mode 3 (80 x 25 text cleared to spaces on
// light grey, the font in plane 2, cursor home); both load the default DAC palette. Other
// modes change nothing.
void vga_bios_set_mode(uint8_t mode)
{
    vga.writes++;
    if (mode == BIOS_MODE_13H) {
        mode_load(MODE_13H);
        vga.memory.fill(0);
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

// Fills out with the picture the registers and memory make now: 320 x 200 when the attribute
// controller is in graphics mode, else 640 x 400 text. Black while the sequencer is in reset
// or the screen is off, the overscan colour while the palette address source is 0. out keeps
// its storage from frame to frame.
void vga_scan_out(vga_picture *out)
{
    const bool graphics = (vga.attribute[ATTR_MODE_CONTROL] & ATTR_MODE_GRAPHICS) != 0;
    out->width = graphics ? GRAPHICS_WIDTH_PIXELS : TEXT_WIDTH_PIXELS;
    out->height = graphics ? GRAPHICS_HEIGHT : TEXT_HEIGHT;
    out->rgb.resize(static_cast<size_t>(out->width) * out->height * 3);

    rgb_lookup lookup;
    lookup_build(&lookup);
    if ((vga.sequencer[SEQ_RESET] & SEQ_RESET_RUNNING) != SEQ_RESET_RUNNING ||
        (vga.sequencer[SEQ_CLOCKING_MODE] & SEQ_CLOCKING_SCREEN_OFF)) {
        const uint8_t black[3] = {0, 0, 0};
        picture_fill(out, black);
    } else if (!(vga.attribute_index & ATTR_INDEX_PALETTE_SOURCE)) {
        picture_fill(out, lookup.rgb[vga.attribute[ATTR_OVERSCAN]]);
    } else if (graphics) {
        scan_out_graphics(out, lookup);
    } else {
        scan_out_text(out, lookup);
    }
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
            if (++vga.cursor_column == TEXT_COLUMNS) {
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

// A register's current value; 0 for an index with no register. The attribute file is
// indexed by register number (bits 4-0), without the palette address source.
uint8_t vga_register(vga_register_file file, uint8_t index)
{
    switch (file) {
    case VGA_SEQUENCER: return index < vga.sequencer.size() ? vga.sequencer[index] : 0;
    case VGA_GRAPHICS: return index < vga.graphics.size() ? vga.graphics[index] : 0;
    case VGA_CRTC: return index < vga.crtc.size() ? vga.crtc[index] : 0;
    case VGA_ATTRIBUTE: return index < vga.attribute.size() ? vga.attribute[index] : 0;
    case VGA_MISC_OUTPUT: return vga.misc;
    }
    return 0;
}

// The DAC entry's red, green and blue, 0 to 63 each, into rgb[0..2].
void vga_dac_entry(uint8_t index, uint8_t rgb[3])
{
    for (int c = 0; c < 3; c++)
        rgb[c] = vga.dac[index][c];
}

// A byte of plane 0 to 3 (other planes read 0), untouched by latches or addressing modes.
uint8_t vga_plane_byte(int plane, uint16_t offset)
{
    if (plane < 0 || plane > 3)
        return 0;
    return static_cast<uint8_t>(vga.memory[offset] >> (8 * plane));
}

// The four latches as the last load left them, plane 0 in the low byte.
uint32_t vga_latches() { return vga.latches; }

// Counts every store, port write, mode set and text write since power-on (vga_reset), whether
// or not it changed a pixel: while it stands still, a scan-out gives the same picture.
uint64_t vga_write_count() { return vga.writes; }
