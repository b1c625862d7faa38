// vga_state: the record the VGA's sub-units share, private to machine/vga*.cpp; the rest of the
// virtual PC and the hosts use vga.h. The register indices and bits named here are those more
// than one sub-unit reads; each sub-unit's file holds the map of its own registers.
#pragma once

#include <array>
#include <cstdint>

#include "vga.h"

constexpr uint8_t VGA_OPEN_BUS = 0xFF;
constexpr int VGA_PLANE_SIZE = 0x10000;
// Video memory is watched in blocks of 256 plane offsets: a store that changes a word stamps its
// block, so that a kept picture is known to be current while no block it was made from changed.
constexpr int VGA_BLOCK_SHIFT = 8;
constexpr int VGA_BLOCKS = VGA_PLANE_SIZE >> VGA_BLOCK_SHIFT;
constexpr int VGA_TEXT_COLUMNS = 80;
constexpr int VGA_FONT_BYTES_PER_GLYPH = 32;   // the character generator's stride in plane 2

// Sequencer (vga_sequencer.cpp).
constexpr uint8_t VGA_SEQ_RESET = 0x00;
constexpr uint8_t VGA_SEQ_CLOCKING_MODE = 0x01;
constexpr uint8_t VGA_SEQ_MAP_MASK = 0x02;
constexpr uint8_t VGA_SEQ_CHARACTER_MAP = 0x03;
constexpr uint8_t VGA_SEQ_MEMORY_MODE = 0x04;
constexpr uint8_t VGA_SEQ_RESET_RUNNING = 0x03;   // both reset bits 1: the sequencer runs
constexpr uint8_t VGA_SEQ_CLOCKING_SCREEN_OFF = 0x20;
constexpr uint8_t VGA_SEQ_MEMORY_CHAIN_4 = 0x08;
constexpr uint8_t VGA_SEQ_MEMORY_ODD_EVEN_OFF = 0x04;

// Graphics controller (vga_graphics.cpp).
constexpr uint8_t VGA_GC_SET_RESET = 0x00;
constexpr uint8_t VGA_GC_ENABLE_SET_RESET = 0x01;
constexpr uint8_t VGA_GC_COLOUR_COMPARE = 0x02;
constexpr uint8_t VGA_GC_DATA_ROTATE = 0x03;
constexpr uint8_t VGA_GC_READ_MAP = 0x04;
constexpr uint8_t VGA_GC_MODE = 0x05;
constexpr uint8_t VGA_GC_MISC = 0x06;
constexpr uint8_t VGA_GC_COLOUR_DONT_CARE = 0x07;
constexpr uint8_t VGA_GC_BIT_MASK = 0x08;
constexpr uint8_t VGA_GC_MODE_WRITE_MODE = 0x03;
constexpr uint8_t VGA_GC_MODE_READ_COMPARE = 0x08;
constexpr uint8_t VGA_GC_MODE_ODD_EVEN = 0x10;
// Of the memory map (bits 3-2), B000 and B800 (bit 3 set) leave 0xA000 undecoded.
constexpr uint8_t VGA_GC_MISC_MAP_B000 = 0x08;

// CRT controller (vga_crtc.cpp).
constexpr uint8_t VGA_CRTC_OVERFLOW = 0x07;
constexpr uint8_t VGA_CRTC_PRESET_ROW_SCAN = 0x08;
constexpr uint8_t VGA_CRTC_MAX_SCAN_LINE = 0x09;
constexpr uint8_t VGA_CRTC_CURSOR_START = 0x0A;
constexpr uint8_t VGA_CRTC_CURSOR_END = 0x0B;
constexpr uint8_t VGA_CRTC_START_HIGH = 0x0C;
constexpr uint8_t VGA_CRTC_START_LOW = 0x0D;
constexpr uint8_t VGA_CRTC_CURSOR_HIGH = 0x0E;
constexpr uint8_t VGA_CRTC_CURSOR_LOW = 0x0F;
constexpr uint8_t VGA_CRTC_OFFSET = 0x13;
constexpr uint8_t VGA_CRTC_UNDERLINE = 0x14;
constexpr uint8_t VGA_CRTC_MODE_CONTROL = 0x17;
constexpr uint8_t VGA_CRTC_LINE_COMPARE = 0x18;
constexpr uint8_t VGA_CRTC_OVERFLOW_LINE_COMPARE_8 = 0x10;
constexpr uint8_t VGA_CRTC_MAX_SCAN_LINE_COMPARE_9 = 0x40;
constexpr uint8_t VGA_CRTC_MAX_SCAN_DOUBLE = 0x80;
constexpr uint8_t VGA_CRTC_MAX_SCAN_COUNT = 0x1F;
constexpr uint8_t VGA_CRTC_CURSOR_OFF = 0x20;
constexpr uint8_t VGA_CRTC_UNDERLINE_DWORD = 0x40;
constexpr uint8_t VGA_CRTC_UNDERLINE_COUNT_BY_4 = 0x20;
constexpr uint8_t VGA_CRTC_MODE_BYTE = 0x40;
constexpr uint8_t VGA_CRTC_MODE_ADDRESS_WRAP = 0x20;
constexpr uint8_t VGA_CRTC_MODE_COUNT_BY_2 = 0x08;

// Attribute controller (vga_attribute.cpp).
constexpr uint8_t VGA_ATTR_INDEX_REGISTER = 0x1F;
constexpr uint8_t VGA_ATTR_INDEX_PALETTE_SOURCE = 0x20;
constexpr uint8_t VGA_ATTR_MODE_CONTROL = 0x10;
constexpr uint8_t VGA_ATTR_OVERSCAN = 0x11;
constexpr uint8_t VGA_ATTR_PLANE_ENABLE = 0x12;
constexpr uint8_t VGA_ATTR_PANNING = 0x13;
constexpr uint8_t VGA_ATTR_COLOUR_SELECT = 0x14;
constexpr uint8_t VGA_ATTR_MODE_GRAPHICS = 0x01;
constexpr uint8_t VGA_ATTR_MODE_BLINK = 0x08;
constexpr uint8_t VGA_ATTR_MODE_PANNING_RESET = 0x20;
constexpr uint8_t VGA_ATTR_MODE_PALETTE_54 = 0x80;

// The DAC (vga_dac.cpp): 256 entries of red, green and blue, 6 bits each.
using vga_dac_palette = std::array<std::array<uint8_t, 3>, 256>;

// A byte of each plane selected by a four-bit plane set: plane p is byte p of the word.
constexpr std::array<uint32_t, 16> VGA_PLANES = [] {
    std::array<uint32_t, 16> planes{};
    for (int set = 0; set < 16; set++)
        for (int p = 0; p < 4; p++)
            if (set & (1 << p))
                planes[set] |= 0xFFu << (8 * p);
    return planes;
}();

// A byte in every plane: value in each byte of the word.
constexpr uint32_t vga_byte_spread(uint8_t value) { return value * 0x01010101u; }

struct vga_state {
    // One 32-bit word per plane offset holds the four planes' bytes, plane 0 in the low byte,
    // so that a store, a latch load and a scan-out fetch each touch one word.
    std::array<uint32_t, VGA_PLANE_SIZE> memory;
    uint32_t latches;
    // The epoch of the last change to each block of memory. The epoch moves on at each
    // scan-out, so a block stamped later than a picture's epoch changed after it was made.
    std::array<uint64_t, VGA_BLOCKS> block_stamps;
    uint64_t epoch;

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

    vga_dac_palette dac;
    uint8_t dac_write_index;
    uint8_t dac_read_index;
    uint8_t dac_write_component;
    uint8_t dac_read_component;
    uint8_t dac_pending[3];
    uint8_t dac_state;
    uint8_t pel_mask;
    uint64_t dac_changes;   // changes of a DAC entry or the pel mask since power-on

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

// The one VGA; at namespace scope, so that every store reaches it without a guard.
extern vga_state vga;

// A word of memory set to value; its block is stamped when the word changes.
inline void vga_memory_word_set(uint16_t address, uint32_t value)
{
    uint32_t &word = vga.memory[address];
    if (word == value)
        return;
    word = value;
    vga.block_stamps[address >> VGA_BLOCK_SHIFT] = vga.epoch;
}

// Every block stamped: for writes that change memory wholesale (a mode set's clear).
void vga_memory_stamp_all();

// A register's value from a file of count registers with the widths given; VGA_OPEN_BUS for an
// index past the file or with no register behind it (width 0).
inline uint8_t vga_register_read(const uint8_t *registers, const uint8_t *widths, size_t count,
                                 uint8_t index)
{
    if (index >= count || widths[index] == 0)
        return VGA_OPEN_BUS;
    return registers[index];
}

// Each sub-unit's ports: the value a read gives (with the read's side effects), a write masked
// to the register's width. vga.cpp sends each port to its sub-unit.
uint8_t vga_sequencer_read(uint16_t port);
void vga_sequencer_write(uint16_t port, uint8_t value);
uint8_t vga_graphics_read(uint16_t port);
void vga_graphics_write(uint16_t port, uint8_t value);
uint8_t vga_crtc_read(uint16_t port);
void vga_crtc_write(uint16_t port, uint8_t value);
uint8_t vga_attribute_read(uint16_t port);
void vga_attribute_write(uint16_t port, uint8_t value);
uint8_t vga_dac_read(uint16_t port);
void vga_dac_write(uint16_t port, uint8_t value);

// A read of input status 1 puts the attribute flip-flop back to "index".
void vga_attribute_flip_flop_reset();

// The graphics controller's data path for a store that is not a plain one: the four plane
// bytes the write mode makes of value, the latches and the bit mask, before the map mask picks
// the planes that take them.
uint32_t vga_graphics_store_data(uint8_t value);

// The BIOS's DAC state after a mode set: the default palette, pel mask 0xFF, both indices 0.
void vga_dac_load_default();

// Forgets the pictures kept for vga_picture_current and counts scan-outs from 0 again: for
// power-on.
void vga_scan_out_reset();

// Recomputes the decoded CPU side (vga_state's window_decoded to colour_dont_care) after a
// sequencer or graphics register changed.
void vga_memory_access_derive();
