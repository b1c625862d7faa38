// vga_registers: the VGA ports, register indices and bits the program drives, as the video
// module reaches them. Each data port is the one after its index port, except the attribute
// controller's, which takes index and data at one port by its flip-flop.
#pragma once

#include <cstdint>

constexpr uint16_t ATTRIBUTE_PORT = 0x3C0;        // write: index, then data, by the flip-flop
constexpr uint16_t ATTRIBUTE_DATA_READ = 0x3C1;   // read-only: data at the current index
constexpr uint16_t MISC_OUTPUT_WRITE = 0x3C2;     // write-only
constexpr uint16_t SEQUENCER_INDEX = 0x3C4;       // write: register index
constexpr uint16_t SEQUENCER_DATA = 0x3C5;
constexpr uint16_t DAC_READ_INDEX = 0x3C7;   // write-only; reads then go through DAC_DATA
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;           // red, green, blue, then the next entry
constexpr uint16_t MISC_OUTPUT_READ = 0x3CC;   // read-only
constexpr uint16_t GRAPHICS_INDEX = 0x3CE;     // write: register index
constexpr uint16_t GRAPHICS_DATA = 0x3CF;
constexpr uint16_t CRTC_INDEX = 0x3D4;   // write: register index
constexpr uint16_t CRTC_DATA = 0x3D5;
constexpr uint16_t INPUT_STATUS_1 = 0x3DA;   // read-only; resets the attribute flip-flop

constexpr uint8_t SEQUENCER_RESET = 0x00;
constexpr uint8_t SEQUENCER_MAP_MASK = 0x02;   // bits 3-0: the planes a store reaches
constexpr uint8_t SEQUENCER_MEMORY_MODE = 0x04;
constexpr uint8_t GRAPHICS_READ_MAP_SELECT = 0x04;   // bits 1-0: the plane a load returns
constexpr uint8_t GRAPHICS_MODE = 0x05;
constexpr uint8_t GRAPHICS_BIT_MASK = 0x08;   // bits of each byte a store may change
constexpr uint8_t CRTC_OVERFLOW = 0x07;
constexpr uint8_t CRTC_MAXIMUM_SCAN_LINE = 0x09;
constexpr uint8_t CRTC_START_ADDRESS_HIGH = 0x0C;
constexpr uint8_t CRTC_START_ADDRESS_LOW = 0x0D;
constexpr uint8_t CRTC_VERTICAL_RETRACE_END = 0x11;
constexpr uint8_t CRTC_OFFSET = 0x13;
constexpr uint8_t CRTC_UNDERLINE_LOCATION = 0x14;
constexpr uint8_t CRTC_MODE_CONTROL = 0x17;
constexpr uint8_t CRTC_LINE_COMPARE = 0x18;
// The palette address source bit (0x20) rides along with every attribute index so that the
// screen stays on while the attribute registers are reached.
constexpr uint8_t ATTRIBUTE_MODE_CONTROL = 0x30;
constexpr uint8_t ATTRIBUTE_HORIZONTAL_PANNING = 0x33;

constexpr uint8_t SEQUENCER_RESET_SYNCHRONOUS = 0x02;    // 0 holds the sequencer in reset
constexpr uint8_t SEQUENCER_RESET_ASYNCHRONOUS = 0x01;   // 0 holds the sequencer in reset
constexpr uint8_t SEQUENCER_MEMORY_MODE_CHAIN_4 = 0x08;
constexpr uint8_t MISC_OUTPUT_CLOCK_SELECT = 0x0C;   // 00 selects the 25 MHz dot clock
constexpr uint8_t GRAPHICS_MODE_READ_COMPARE = 0x08;
constexpr uint8_t GRAPHICS_MODE_WRITE_LATCHES = 0x01;    // write mode 1 over write mode 0
constexpr uint8_t CRTC_OVERFLOW_LINE_COMPARE_8 = 0x10;   // not covered by the write protect
constexpr uint8_t CRTC_MAXIMUM_SCAN_LINE_LINE_COMPARE_9 = 0x40;
constexpr uint8_t CRTC_VERTICAL_RETRACE_END_PROTECT = 0x80;   // locks CRTC registers 0 to 7
constexpr uint8_t CRTC_UNDERLINE_DOUBLEWORD = 0x40;
constexpr uint8_t CRTC_UNDERLINE_COUNT_BY_FOUR = 0x20;
constexpr uint8_t CRTC_MODE_CONTROL_BYTE_MODE = 0x40;
constexpr uint8_t CRTC_MODE_CONTROL_COUNT_BY_TWO = 0x08;
constexpr uint8_t ATTRIBUTE_MODE_CONTROL_PANNING_MODE = 0x20;
constexpr uint8_t INPUT_STATUS_VERTICAL_RETRACE = 0x08;

constexpr uint8_t MAP_MASK_ALL_PLANES = 0x0F;
constexpr uint8_t BIT_MASK_ALL_BITS = 0xFF;
