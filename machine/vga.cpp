// vga: the virtual PC's VGA behind its ports and its window at segment 0xA000. This file sends
// each port to its sub-unit and holds the general registers, power-on and inspection; the
// sub-units are the sequencer, the graphics controller, the CRTC, the attribute controller and
// the DAC (vga_<unit>.cpp, each with its register map), memory (vga_memory.cpp), scan-out
// (vga_scan_out.cpp) and the BIOS's mode sets and teletype (vga_bios.cpp).
//
// Port map (other ports of 0x3B0-0x3DF read 0xFF and ignore writes: the CRTC answers at the
// colour addresses 0x3Dx only, there is no monochrome emulation):
//
//   0x3C0-0x3C1  attribute controller             vga_attribute.cpp
//   0x3C2  W     miscellaneous output (bits 3-2 dot clock, bit 0 I/O address; stored only)
//          R     input status 0: 0x00 (no switch sense, no pending vertical interrupt)
//   0x3C4-0x3C5  sequencer                        vga_sequencer.cpp
//   0x3C6-0x3C9  DAC                              vga_dac.cpp
//   0x3CA  R     feature control
//   0x3CC  R     miscellaneous output
//   0x3CE-0x3CF  graphics controller              vga_graphics.cpp
//   0x3D4-0x3D5  CRT controller                   vga_crtc.cpp
//   0x3DA  R     input status 1: bit 3 vertical retrace, from the clock; bit 0 display off
//                (set with bit 3). Resets the attribute flip-flop to index
//          W     feature control
//
// Every port write, store, mode set and text write counts as a write that can change the
// picture (vga_write_count).
#include "vga.h"

#include "clock.h"
#include "vga_state.h"

namespace {

constexpr uint16_t PORT_ATTRIBUTE = 0x3C0;
constexpr uint16_t PORT_ATTRIBUTE_READ = 0x3C1;   // read-only
constexpr uint16_t PORT_MISC_WRITE = 0x3C2;       // write; reads input status 0
constexpr uint16_t PORT_SEQUENCER_INDEX = 0x3C4;
constexpr uint16_t PORT_SEQUENCER_DATA = 0x3C5;
constexpr uint16_t PORT_DAC_PEL_MASK = 0x3C6;
constexpr uint16_t PORT_DAC_READ_INDEX = 0x3C7;
constexpr uint16_t PORT_DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t PORT_DAC_DATA = 0x3C9;
constexpr uint16_t PORT_FEATURE_READ = 0x3CA;   // read-only
constexpr uint16_t PORT_MISC_READ = 0x3CC;      // read-only
constexpr uint16_t PORT_GRAPHICS_INDEX = 0x3CE;
constexpr uint16_t PORT_GRAPHICS_DATA = 0x3CF;
constexpr uint16_t PORT_CRTC_INDEX = 0x3D4;
constexpr uint16_t PORT_CRTC_DATA = 0x3D5;
constexpr uint16_t PORT_INPUT_STATUS_1 = 0x3DA;   // read; writes go to feature control

constexpr uint8_t INPUT_STATUS_0 = 0x00;
constexpr uint8_t STATUS_RETRACE = 0x08;
constexpr uint8_t STATUS_DISPLAY_OFF = 0x01;
constexpr uint8_t BIOS_MODE_TEXT = 0x03;

}   // namespace

// Power-on: every register, the DAC and memory as the BIOS leaves them after setting mode 3,
// latches clear. Cannot fail.
void vga_reset()
{
    vga.latches = 0;
    vga.feature = 0;
    vga.writes = 0;
    vga.block_stamps.fill(0);
    vga.epoch = 1;
    vga.dac_changes = 0;
    vga_scan_out_reset();
    vga_bios_set_mode(BIOS_MODE_TEXT);
}

// The value a port read gives; 0xFF for a port with no register. Reading 0x3DA resets the
// attribute flip-flop; reading 0x3C9 advances the DAC read position.
uint8_t vga_port_read(uint16_t port)
{
    switch (port) {
    case PORT_ATTRIBUTE:
    case PORT_ATTRIBUTE_READ: return vga_attribute_read(port);
    case PORT_MISC_WRITE: return INPUT_STATUS_0;
    case PORT_SEQUENCER_INDEX:
    case PORT_SEQUENCER_DATA: return vga_sequencer_read(port);
    case PORT_DAC_PEL_MASK:
    case PORT_DAC_READ_INDEX:
    case PORT_DAC_WRITE_INDEX:
    case PORT_DAC_DATA: return vga_dac_read(port);
    case PORT_FEATURE_READ: return vga.feature;
    case PORT_MISC_READ: return vga.misc;
    case PORT_GRAPHICS_INDEX:
    case PORT_GRAPHICS_DATA: return vga_graphics_read(port);
    case PORT_CRTC_INDEX:
    case PORT_CRTC_DATA: return vga_crtc_read(port);
    case PORT_INPUT_STATUS_1:
        vga_attribute_flip_flop_reset();
        return clock_retrace_frame() != 0 ? (STATUS_RETRACE | STATUS_DISPLAY_OFF) : 0x00;
    default: return VGA_OPEN_BUS;
    }
}

// Writes one port; values are masked to the register's width, writes to ports or indices
// with no register are dropped. Cannot fail.
void vga_port_write(uint16_t port, uint8_t value)
{
    vga.writes++;
    switch (port) {
    case PORT_ATTRIBUTE: vga_attribute_write(port, value); break;
    case PORT_MISC_WRITE: vga.misc = value; break;
    case PORT_SEQUENCER_INDEX:
    case PORT_SEQUENCER_DATA: vga_sequencer_write(port, value); break;
    case PORT_DAC_PEL_MASK:
    case PORT_DAC_READ_INDEX:
    case PORT_DAC_WRITE_INDEX:
    case PORT_DAC_DATA: vga_dac_write(port, value); break;
    case PORT_GRAPHICS_INDEX:
    case PORT_GRAPHICS_DATA: vga_graphics_write(port, value); break;
    case PORT_CRTC_INDEX:
    case PORT_CRTC_DATA: vga_crtc_write(port, value); break;
    case PORT_INPUT_STATUS_1: vga.feature = value; break;
    default: break;
    }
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
