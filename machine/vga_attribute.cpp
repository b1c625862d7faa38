// vga_attribute: the VGA's attribute controller: the sixteen palette registers that turn a
// text colour into a DAC index, the mode control, overscan, colour plane enable, panning and
// colour select, behind one port that takes index and data in turn.
//
// Register map (unlisted indices ignore writes and read 0xFF):
//
//   0x3C0  W   index and data in turn, through a flip-flop that a read of 0x3DA puts back to
//              "index". Index byte: bits 4-0 register, bit 5 palette address source (0: the
//              CPU owns the palette and the screen shows the overscan colour; 1: normal
//              display, palette registers 0x00-0x0F ignore writes)
//          R   the index byte; the flip-flop does not move
//   0x3C1  R   data of the current register; the flip-flop does not move
//              0x00-0x0F palette (bits 5-0), the DAC index of each text colour
//              0x10 mode control (bits 7-5, 3-0): bit 0 graphics, bit 3 blink (attribute
//                   bit 7 blinks instead of brightening the background), bit 5 pixel panning
//                   mode (the part below the split is not panned), bit 6 256-colour, bit 7
//                   palette bits 5-4 select
//              0x11 overscan colour (a DAC index)
//              0x12 colour plane enable (bits 3-0, and 5-4 video status mux)
//              0x13 horizontal pixel panning (bits 3-0; in 256-colour mode the picture moves
//                   by (value AND 7) / 2 pixels)
//              0x14 colour select (bits 3-0)
#include <cstddef>

#include "vga_state.h"

namespace {

constexpr uint16_t PORT_WRITE = 0x3C0;   // reads give the index
constexpr uint16_t PORT_READ = 0x3C1;    // read-only

constexpr uint8_t PALETTE_LAST = 0x0F;
constexpr uint8_t LAST = 0x14;

// Register widths, 0x00 to LAST.
constexpr std::array<uint8_t, 32> WIDTH = {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
                                           0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
                                           0x3F, 0x3F, 0xEF, 0xFF, 0x3F, 0x0F, 0x0F};

}   // namespace

// The index byte at 0x3C0, the current register at 0x3C1 (0xFF for an index with no
// register). The flip-flop does not move.
uint8_t vga_attribute_read(uint16_t port)
{
    switch (port) {
    case PORT_WRITE: return vga.attribute_index;
    case PORT_READ:
        return vga_register_read(vga.attribute.data(), WIDTH.data(), WIDTH.size(),
                                 vga.attribute_index & VGA_ATTR_INDEX_REGISTER);
    default: return VGA_OPEN_BUS;
    }
}

// At 0x3C0, the index or the data as the flip-flop says, and the flip-flop turns; data is
// masked to the register's width and dropped for a palette register while the display owns
// the palette. Other ports are ignored. Cannot fail.
void vga_attribute_write(uint16_t port, uint8_t value)
{
    vga_state &s = vga;
    if (port != PORT_WRITE)
        return;
    if (!s.attribute_data_next) {
        s.attribute_index = value & (VGA_ATTR_INDEX_REGISTER | VGA_ATTR_INDEX_PALETTE_SOURCE);
        s.attribute_data_next = true;
        return;
    }
    s.attribute_data_next = false;
    uint8_t reg = s.attribute_index & VGA_ATTR_INDEX_REGISTER;
    if (reg > LAST)
        return;
    if (reg <= PALETTE_LAST && (s.attribute_index & VGA_ATTR_INDEX_PALETTE_SOURCE))
        return;
    s.attribute[reg] = value & WIDTH[reg];
}

// The flip-flop back to "index": the next write to 0x3C0 is an index. Cannot fail.
void vga_attribute_flip_flop_reset() { vga.attribute_data_next = false; }
