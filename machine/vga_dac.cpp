// vga_dac: the VGA's DAC: 256 colour entries of three 6-bit components that the CPU reads and
// writes one component at a time, and the pel mask that scan-out ANDs into each colour index.
//
// Register map:
//
//   0x3C6  RW  pel mask, ANDed into every colour index at scan-out
//   0x3C7  W   read index: the next 0x3C9 read starts at this entry's red
//          R   DAC state: 0x00 after a write index, 0x03 after a read index
//   0x3C8  RW  write index: the next 0x3C9 write starts at this entry's red
//   0x3C9  RW  data: red, green, blue in turn, bits 5-0. A write takes effect when the third
//              component arrives; after the third component of a read or a write the index
//              advances (255 wraps to 0)
#include "vga_state.h"

namespace {

constexpr uint16_t PORT_PEL_MASK = 0x3C6;
constexpr uint16_t PORT_READ_INDEX = 0x3C7;   // write; reads the DAC state
constexpr uint16_t PORT_WRITE_INDEX = 0x3C8;
constexpr uint16_t PORT_DATA = 0x3C9;

constexpr uint8_t STATE_WRITING = 0x00;
constexpr uint8_t STATE_READING = 0x03;
constexpr uint8_t COMPONENT = 0x3F;

// The default DAC palette, laid out as a VGA BIOS lays out its own: the 16 standard colours,
// a 16-step grey ramp, 24 hues at three saturations for each of three intensities, 8 black.
constexpr vga_dac_palette DEFAULT_PALETTE = [] {
    vga_dac_palette p{};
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

void data_write(uint8_t value)
{
    vga_state &s = vga;
    s.dac_pending[s.dac_write_component++] = value & COMPONENT;
    if (s.dac_write_component == 3) {
        const std::array<uint8_t, 3> entry = {s.dac_pending[0], s.dac_pending[1], s.dac_pending[2]};
        if (s.dac[s.dac_write_index] != entry) {
            s.dac[s.dac_write_index] = entry;
            s.dac_changes++;
        }
        s.dac_write_index++;
        s.dac_write_component = 0;
    }
}

uint8_t data_read()
{
    vga_state &s = vga;
    uint8_t value = s.dac[s.dac_read_index][s.dac_read_component++];
    if (s.dac_read_component == 3) {
        s.dac_read_index++;
        s.dac_read_component = 0;
    }
    return value;
}

}   // namespace

// A DAC port's value; a read of 0x3C9 gives the next component and moves the read position
// on. 0xFF for a port that is not the DAC's.
uint8_t vga_dac_read(uint16_t port)
{
    vga_state &s = vga;
    switch (port) {
    case PORT_PEL_MASK: return s.pel_mask;
    case PORT_READ_INDEX: return s.dac_state;
    case PORT_WRITE_INDEX: return s.dac_write_index;
    case PORT_DATA: return data_read();
    default: return VGA_OPEN_BUS;
    }
}

// Writes a DAC port: the pel mask, an index (which starts at red and sets the state), or the
// next component (6 bits). Other ports are ignored. Cannot fail.
void vga_dac_write(uint16_t port, uint8_t value)
{
    vga_state &s = vga;
    switch (port) {
    case PORT_PEL_MASK:
        if (s.pel_mask != value) {
            s.pel_mask = value;
            s.dac_changes++;
        }
        break;
    case PORT_READ_INDEX:
        s.dac_read_index = value;
        s.dac_read_component = 0;
        s.dac_state = STATE_READING;
        break;
    case PORT_WRITE_INDEX:
        s.dac_write_index = value;
        s.dac_write_component = 0;
        s.dac_state = STATE_WRITING;
        break;
    case PORT_DATA: data_write(value); break;
    default: break;
    }
}

// The default palette, pel mask 0xFF, both positions at entry 0's red, state "writing".
// Cannot fail.
void vga_dac_load_default()
{
    vga.dac = DEFAULT_PALETTE;
    vga.pel_mask = 0xFF;
    vga.dac_write_index = vga.dac_read_index = 0;
    vga.dac_write_component = vga.dac_read_component = 0;
    vga.dac_state = STATE_WRITING;
    vga.dac_changes++;
}
