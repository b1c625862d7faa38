// vga_graphics: the VGA's graphics controller, the data path between the CPU and the planes:
// write modes, rotation, set/reset, the function with the latches, the bit mask, and the
// read modes with their colour compare.
//
// Register map (unlisted indices ignore writes and read 0xFF):
//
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
//
// Side effects: a data write re-decodes the CPU side of the window (vga_memory.cpp).
//
// Write modes, for a store of a byte v:
//   0  v rotated, each plane's byte replaced by set/reset where set/reset is enabled
//   1  the latches as they are, the bit mask left out
//   2  bit p of v spread over plane p's byte
//   3  set/reset, with the bit mask ANDed with v rotated
// then (modes 0, 2, 3) the function with the latches, and the bit mask picks the result's
// bits, the latches' elsewhere.
#include <cstddef>

#include "vga_state.h"

namespace {

constexpr uint16_t PORT_INDEX = 0x3CE;
constexpr uint16_t PORT_DATA = 0x3CF;
constexpr uint8_t INDEX_WIDTH = 0x0F;

// Register widths; 0 marks an index with no register behind it.
constexpr std::array<uint8_t, 16> WIDTH = {0x0F, 0x0F, 0x0F, 0x1F, 0x03, 0x7B, 0x0F, 0x0F, 0xFF};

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

}   // namespace

// The index, or the current register (0xFF for an index with no register). No side effects.
uint8_t vga_graphics_read(uint16_t port)
{
    switch (port) {
    case PORT_INDEX: return vga.graphics_index;
    case PORT_DATA:
        return vga_register_read(vga.graphics.data(), WIDTH.data(), WIDTH.size(),
                                 vga.graphics_index);
    default: return VGA_OPEN_BUS;
    }
}

// Writes the index or the current register, masked to its width; other ports are ignored.
// Cannot fail.
void vga_graphics_write(uint16_t port, uint8_t value)
{
    switch (port) {
    case PORT_INDEX: vga.graphics_index = value & INDEX_WIDTH; break;
    case PORT_DATA:
        vga.graphics[vga.graphics_index] = value & WIDTH[vga.graphics_index];
        vga_memory_access_derive();
        break;
    default: break;
    }
}

// The four plane bytes a store of value produces, before the map mask picks the planes.
uint32_t vga_graphics_store_data(uint8_t value)
{
    const vga_state &s = vga;
    switch (s.write_mode) {
    case 0: {
        uint32_t data = vga_byte_spread(rotate_right(value, s.rotate));
        data = (data & ~s.enable_set_reset) | (s.set_reset & s.enable_set_reset);
        return data_combine(s, data, s.bit_mask);
    }
    case 1: return s.latches;
    case 2: return data_combine(s, VGA_PLANES[value & 0x0F], s.bit_mask);
    default:
        return data_combine(s, s.set_reset,
                            vga_byte_spread(rotate_right(value, s.rotate)) & s.bit_mask);
    }
}
