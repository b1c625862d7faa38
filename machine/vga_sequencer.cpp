// vga_sequencer: the VGA's sequencer registers, which start and blank the display, pick the
// planes a store writes and the text fonts, and set how the CPU's addresses reach the planes.
//
// Register map (unlisted indices ignore writes and read 0xFF):
//
//   0x3C4  RW  sequencer index (bits 2-0)
//   0x3C5  RW  sequencer data
//              0x00 reset (bits 1-0): bit 1 synchronous, bit 0 asynchronous (0 = in reset:
//                   no picture)
//              0x01 clocking mode (bits 5-2, 0): bit 5 screen off
//              0x02 map mask (bits 3-0): the planes a store writes
//              0x03 character map select (bits 5-0): text fonts A and B in plane 2
//              0x04 memory mode (bits 3-1): bit 3 chain 4, bit 2 odd/even off (stores)
//
// Side effects: a data write re-decodes the CPU side of the window (vga_memory.cpp).
#include <cstddef>

#include "vga_state.h"

namespace {

constexpr uint16_t PORT_INDEX = 0x3C4;
constexpr uint16_t PORT_DATA = 0x3C5;
constexpr uint8_t INDEX_WIDTH = 0x07;

// Register widths; 0 marks an index with no register behind it.
constexpr std::array<uint8_t, 8> WIDTH = {0x03, 0x3D, 0x0F, 0x3F, 0x0E, 0, 0, 0};

}   // namespace

// The index, or the current register (0xFF for an index with no register). No side effects.
uint8_t vga_sequencer_read(uint16_t port)
{
    switch (port) {
    case PORT_INDEX: return vga.sequencer_index;
    case PORT_DATA:
        return vga_register_read(vga.sequencer.data(), WIDTH.data(), WIDTH.size(),
                                 vga.sequencer_index);
    default: return VGA_OPEN_BUS;
    }
}

// Writes the index or the current register, masked to its width; other ports are ignored.
// Cannot fail.
void vga_sequencer_write(uint16_t port, uint8_t value)
{
    switch (port) {
    case PORT_INDEX: vga.sequencer_index = value & INDEX_WIDTH; break;
    case PORT_DATA:
        vga.sequencer[vga.sequencer_index] = value & WIDTH[vga.sequencer_index];
        vga_memory_access_derive();
        break;
    default: break;
    }
}
