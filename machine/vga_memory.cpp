// vga_memory: the VGA's four 64 KiB planes and their latches as the CPU reaches them through
// the window at segment 0xA000: the memory map that decodes the window, chain-4 and odd/even
// addressing, the map mask, and the graphics controller's data path in between.
//
// Map of the window (offset 0x0000-0xFFFF, each offset a byte of up to four planes):
//
//   decoded      while graphics 0x06 bits 3-2 (memory map) are 00 or 01; otherwise stores
//                are dropped and loads read 0xFF with the latches kept
//   chain 4      sequencer 0x04 bit 3: offset AND 3 picks the plane, offset AND 0xFFFC the
//                plane offset (stores and loads)
//   odd/even     sequencer 0x04 bit 2 clear (stores), graphics 0x05 bit 4 (loads): offset
//                bit 0 picks plane 0/2 or 1/3, offset AND 0xFFFE the plane offset; a load's
//                plane is (read map AND 2) OR offset bit 0
//   planar       otherwise: every plane at the offset itself
//
// A store writes the planes of the map mask (sequencer 0x02) that the addressing leaves; a
// load fills all four latches from the plane offset, then gives the read map's plane (read
// mode 0) or the colour compare (read mode 1). A store that changes a word stamps its block of
// 256 offsets with the current epoch, for scan-out to tell a kept picture still current.
#include <bit>

#include "vga_state.h"

// Stores, latch loads and scan-out fetches copy a word straight into four plane bytes.
static_assert(std::endian::native == std::endian::little);

vga_state vga;

// Recomputed after every sequencer or graphics register write and mode set. Cannot fail.
void vga_memory_access_derive()
{
    vga_state &s = vga;
    s.window_decoded = (s.graphics[VGA_GC_MISC] & VGA_GC_MISC_MAP_B000) == 0;
    s.chain_4 = (s.sequencer[VGA_SEQ_MEMORY_MODE] & VGA_SEQ_MEMORY_CHAIN_4) != 0;
    s.odd_even_stores = (s.sequencer[VGA_SEQ_MEMORY_MODE] & VGA_SEQ_MEMORY_ODD_EVEN_OFF) == 0;
    s.odd_even_loads = (s.graphics[VGA_GC_MODE] & VGA_GC_MODE_ODD_EVEN) != 0;
    s.write_mode = s.graphics[VGA_GC_MODE] & VGA_GC_MODE_WRITE_MODE;
    s.rotate = s.graphics[VGA_GC_DATA_ROTATE] & 0x07;
    s.function = (s.graphics[VGA_GC_DATA_ROTATE] >> 3) & 0x03;
    s.read_plane = s.graphics[VGA_GC_READ_MAP] & 0x03;
    s.read_compare = (s.graphics[VGA_GC_MODE] & VGA_GC_MODE_READ_COMPARE) != 0;
    s.map_mask = VGA_PLANES[s.sequencer[VGA_SEQ_MAP_MASK] & 0x0F];
    s.bit_mask = vga_byte_spread(s.graphics[VGA_GC_BIT_MASK]);
    s.set_reset = VGA_PLANES[s.graphics[VGA_GC_SET_RESET] & 0x0F];
    s.enable_set_reset = VGA_PLANES[s.graphics[VGA_GC_ENABLE_SET_RESET] & 0x0F];
    s.colour_compare = VGA_PLANES[s.graphics[VGA_GC_COLOUR_COMPARE] & 0x0F];
    s.colour_dont_care = VGA_PLANES[s.graphics[VGA_GC_COLOUR_DONT_CARE] & 0x0F];
    s.plain_stores =
        s.write_mode == 0 && s.rotate == 0 && s.function == 0 && s.enable_set_reset == 0;
    s.direct_stores = s.plain_stores && s.window_decoded && !s.chain_4 && !s.odd_even_stores;
}

// Marks all of memory changed in the current epoch. Cannot fail.
void vga_memory_stamp_all() { vga.block_stamps.fill(vga.epoch); }

// A CPU store into the window: the write mode makes four plane bytes from the value, the
// latches and the bit mask, and the map mask (narrowed by chain-4 or odd/even addressing)
// picks the planes that take them. Ignored while the memory map leaves 0xA000 undecoded.
void vga_memory_store(uint16_t offset, uint8_t value)
{
    vga_state &s = vga;
    s.writes++;
    // Unchained planes written straight from the CPU: the drawing of every mode X program.
    if (s.direct_stores) {
        const uint32_t data = (vga_byte_spread(value) & s.bit_mask) | (s.latches & ~s.bit_mask);
        vga_memory_word_set(offset, (s.memory[offset] & ~s.map_mask) | (data & s.map_mask));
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
    uint32_t data = s.plain_stores
                        ? (vga_byte_spread(value) & s.bit_mask) | (s.latches & ~s.bit_mask)
                        : vga_graphics_store_data(value);
    vga_memory_word_set(address, (s.memory[address] & ~planes) | (data & planes));
}

// A CPU load from the window: fills the four latches from the addressed offset and returns
// the read-map plane (read mode 0) or the colour-compare bits (read mode 1), 1 where every
// plane in colour don't care matches colour compare. 0xFF, latches kept, while the memory
// map leaves 0xA000 undecoded.
uint8_t vga_memory_load(uint16_t offset)
{
    vga_state &s = vga;
    if (!s.window_decoded)
        return VGA_OPEN_BUS;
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
