// vga_crtc: the VGA's CRT controller registers: the timing a BIOS mode programs, and what
// scan-out reads of them (start address, row layout, addressing, split screen, text cursor).
// The CRTC answers at the colour addresses 0x3Dx only.
//
// Register map (unlisted indices ignore writes and read 0xFF):
//
//   0x3D4  RW  CRTC index (bits 4-0)
//   0x3D5  RW  CRTC data, 0x00-0x18. While 0x11 bit 7 is set, writes to 0x00-0x07 are
//              ignored except bit 4 of 0x07. The registers scan-out uses:
//              0x07 overflow: bit 4 line compare bit 8
//              0x08 preset row scan (bits 6-0): bits 4-0 first row scan, bits 6-5 byte panning
//              0x09 maximum scan line: bits 4-0 scan lines per row - 1, bit 6 line compare
//                   bit 9, bit 7 double scan
//              0x0A / 0x0B text cursor start (bits 5-0; bit 5 cursor off) / end (bits 6-0;
//                   bits 4-0 scan lines)
//              0x0C / 0x0D start address high / low, 0x0E / 0x0F text cursor location
//              0x11 vertical retrace end: bit 7 write protect of 0x00-0x07
//              0x13 offset: each row starts 2 x offset address-counter steps after the last
//              0x14 underline location (bits 6-0): bit 6 dword addressing, bit 5 count by 4
//              0x17 mode control (bits 7-5, 3-0): bit 6 byte mode, bit 5 address wrap,
//                   bit 3 count by 2
//              0x18 line compare bits 7-0
#include <cstddef>

#include "vga_state.h"

namespace {

constexpr uint16_t PORT_INDEX = 0x3D4;
constexpr uint16_t PORT_DATA = 0x3D5;
constexpr uint8_t INDEX_WIDTH = 0x1F;

constexpr uint8_t LAST = 0x18;
constexpr uint8_t LAST_PROTECTED = 0x07;
constexpr uint8_t RETRACE_END = 0x11;
constexpr uint8_t RETRACE_END_PROTECT = 0x80;

// Register widths, 0x00 to LAST.
constexpr std::array<uint8_t, 32> WIDTH = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F,
                                           0xFF, 0x3F, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                           0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xEF, 0xFF};

void data_write(uint8_t value)
{
    vga_state &s = vga;
    uint8_t index = s.crtc_index;
    if (index > LAST)
        return;
    if (index <= LAST_PROTECTED && (s.crtc[RETRACE_END] & RETRACE_END_PROTECT)) {
        if (index == VGA_CRTC_OVERFLOW)
            s.crtc[index] =
                static_cast<uint8_t>((s.crtc[index] & ~VGA_CRTC_OVERFLOW_LINE_COMPARE_8) |
                                     (value & VGA_CRTC_OVERFLOW_LINE_COMPARE_8));
        return;
    }
    s.crtc[index] = value & WIDTH[index];
}

}   // namespace

// The index, or the current register (0xFF for an index with no register). No side effects.
uint8_t vga_crtc_read(uint16_t port)
{
    switch (port) {
    case PORT_INDEX: return vga.crtc_index;
    case PORT_DATA:
        return vga_register_read(vga.crtc.data(), WIDTH.data(), WIDTH.size(), vga.crtc_index);
    default: return VGA_OPEN_BUS;
    }
}

// Writes the index or the current register, masked to its width and held back by the write
// protect; other ports are ignored. Cannot fail.
void vga_crtc_write(uint16_t port, uint8_t value)
{
    switch (port) {
    case PORT_INDEX: vga.crtc_index = value & INDEX_WIDTH; break;
    case PORT_DATA: data_write(value); break;
    default: break;
    }
}
