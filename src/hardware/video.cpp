// video: the VGA in the unchained 256-colour mode of 320 x 200 on 400 scan lines, the register
// operations the drawing needs, the vertical retrace, the DAC palette and palette blends.
#define BRIVANE_SOURCE_PATH "SRC/VIDEO"
#include "hardware/video.h"

#include <cstring>

#include "assertion.h"
#include "hardware/vga_registers.h"
#include "pc.h"

namespace {

constexpr uint32_t WINDOW_BYTES = 0x10000;
// Callers pass 0 to 16 (half pixels in the 256-colour modes); anything else is dropped.
constexpr int16_t PANNING_MAX = 16;
constexpr int16_t LINE_COMPARE_NO_SPLIT = 0x3FF;
// Below the last of the 400 scan lines, so the mode starts without a split.
constexpr int16_t LINE_COMPARE_MODE_SET = 0x1E1;
constexpr int BYTES_PER_ENTRY = 3;

// The map mask as this module last wrote it, or MAP_MASK_UNKNOWN after a mode set: the drawing
// selects planes thousands of times a frame, mostly the ones already selected, and only this
// module writes the sequencer.
constexpr uint16_t MAP_MASK_UNKNOWN = 0x100;
uint16_t map_mask_written = MAP_MASK_UNKNOWN;

// Each data port is the one after its index port. The caller disables interrupts around
// these, so that no handler runs between the index and the data access.
void indexed_write(uint16_t index_port, uint8_t index, uint8_t value)
{
    pc_port_write_pair(index_port, index, value);
}

void indexed_update(uint16_t index_port, uint8_t index, uint8_t mask, uint8_t bits)
{
    uint16_t data_port = static_cast<uint16_t>(index_port + 1);
    pc_port_write(index_port, index);
    uint8_t value = static_cast<uint8_t>(pc_port_read(data_port) & ~mask);
    pc_port_write(data_port, static_cast<uint8_t>(value | (bits & mask)));
}

void indexed_bit_set(uint16_t index_port, uint8_t index, uint8_t bit, int16_t enabled)
{
    pc_interrupts_disable();
    indexed_update(index_port, index, bit, enabled ? bit : 0);
    pc_interrupts_enable();
}

}   // namespace

// Sets a video mode through the BIOS (INT 10h, AH=0). Cannot fail.
void video_bios_set_mode(uint8_t mode)
{
    pc_bios_set_video_mode(mode);
    map_mask_written = MAP_MASK_UNKNOWN;
}

// Sets 80 x 25 text mode. Cannot fail.
void video_mode_text() { video_bios_set_mode(VIDEO_MODE_TEXT); }

// Sets BIOS mode 0x13, 320 x 200 in 256 colours with chained planes. Cannot fail.
void video_mode_13h() { video_bios_set_mode(VIDEO_MODE_13H); }

// Sets the unchained 256-colour mode: BIOS mode 0x13 with chain-4 off, the 25 MHz dot clock,
// byte addressing, rows of virtual_width_pixels / 8 words (40 for 320), start address 0, no
// panning and no split. Timings and the 400 scan lines stay as the BIOS set them. The width
// must be positive; memory is left as the BIOS left it.
void video_mode_modex_320_200(int16_t virtual_width_pixels)
{
    BRIVANE_ASSERT(virtual_width_pixels > 0);
    video_mode_13h();
    video_set_crtc_write_protect(0);
    video_set_chain_4(0);
    video_set_sequencer_reset(0, 1);
    video_set_dot_clock_25mhz();
    video_set_sequencer_reset(1, 1);
    video_set_crtc_write_protect(1);
    video_set_crtc_doubleword_mode(0);
    video_set_crtc_count_by_four(0);
    video_set_crtc_count_by_two(0);
    video_set_crtc_byte_mode(1);
    video_set_crtc_offset(static_cast<uint8_t>(virtual_width_pixels / 8));
    video_set_horizontal_pixel_panning(0);
    video_set_start_address(0);
    video_set_line_compare(LINE_COMPARE_MODE_SET, 0);
}

// Writes 0 to all 65536 addresses of the window with all planes and all bits selected, so
// every byte of the four planes becomes 0. Leaves the map mask at all planes and the bit
// mask at all bits. Cannot fail.
void video_modex_clear_all()
{
    pc_interrupts_disable();
    indexed_write(GRAPHICS_INDEX, GRAPHICS_BIT_MASK, BIT_MASK_ALL_BITS);
    indexed_write(SEQUENCER_INDEX, SEQUENCER_MAP_MASK, MAP_MASK_ALL_PLANES);
    pc_interrupts_enable();
    map_mask_written = MAP_MASK_ALL_PLANES;
    pc_video_fill(0, 0, WINDOW_BYTES);
}

// Returns at the start of the next vertical retrace: a call made during a retrace first
// waits for its end. Cannot fail; on a VGA that never signals retrace it never returns.
void video_wait_vertical_retrace()
{
    while (pc_port_read(INPUT_STATUS_1) & INPUT_STATUS_VERTICAL_RETRACE) {
    }
    while (!(pc_port_read(INPUT_STATUS_1) & INPUT_STATUS_VERTICAL_RETRACE)) {
    }
}

// Selects the planes that stores to video memory reach (bits 3-0 of mask); nothing is written
// when they are the planes this module selected last since the mode was set. Cannot fail.
void video_set_map_mask(uint8_t mask)
{
    const uint8_t planes = static_cast<uint8_t>(mask & MAP_MASK_ALL_PLANES);
    if (planes == map_mask_written)
        return;
    map_mask_written = planes;
    pc_interrupts_disable();
    indexed_write(SEQUENCER_INDEX, SEQUENCER_MAP_MASK, planes);
    pc_interrupts_enable();
}

// Forgets the planes last selected, so that the next video_set_map_mask writes them: for
// anything that set the map mask behind this module's back. Cannot fail.
void video_map_mask_forget() { map_mask_written = MAP_MASK_UNKNOWN; }

// Selects the plane, 0 to 3, that loads from video memory return. Cannot fail.
void video_set_read_map_select(uint8_t plane)
{
    pc_interrupts_disable();
    indexed_write(GRAPHICS_INDEX, GRAPHICS_READ_MAP_SELECT, static_cast<uint8_t>(plane & 3));
    pc_interrupts_enable();
}

// Sets the bits of each byte that a store may change. Cannot fail.
void video_set_bit_mask(uint8_t bits)
{
    pc_interrupts_disable();
    indexed_write(GRAPHICS_INDEX, GRAPHICS_BIT_MASK, bits);
    pc_interrupts_enable();
}

// Sets the display start, in bytes of one plane. The high byte goes first. Cannot fail.
void video_set_start_address(uint16_t address)
{
    pc_interrupts_disable();
    indexed_write(CRTC_INDEX, CRTC_START_ADDRESS_HIGH, static_cast<uint8_t>(address >> 8));
    indexed_write(CRTC_INDEX, CRTC_START_ADDRESS_LOW, static_cast<uint8_t>(address & 0xFF));
    pc_interrupts_enable();
}

// Sets the horizontal pixel panning to pan, 0 to 16 (half pixels in the 256-colour modes);
// any other value changes nothing. Leaves the interrupt flag alone, so a caller can set the
// panning and the start address under one CLI.
void video_set_horizontal_pixel_panning(int16_t pan)
{
    if (pan < 0 || pan > PANNING_MAX)
        return;
    pc_port_read(INPUT_STATUS_1);
    pc_port_write(ATTRIBUTE_PORT, ATTRIBUTE_HORIZONTAL_PANNING);
    pc_port_write(ATTRIBUTE_PORT, static_cast<uint8_t>(pan));
}

// Starts the split screen (the display restarting at address 0) after scan line `line`, 0
// to 0x3FF; a negative line means 0x3FF, no split. panning_reset non-zero keeps the part
// below the split from being panned. Cannot fail.
void video_set_line_compare(int16_t line, int16_t panning_reset)
{
    if (line < 0)
        line = LINE_COMPARE_NO_SPLIT;
    pc_interrupts_disable();
    indexed_write(CRTC_INDEX, CRTC_LINE_COMPARE, static_cast<uint8_t>(line & 0xFF));
    indexed_update(CRTC_INDEX, CRTC_OVERFLOW, CRTC_OVERFLOW_LINE_COMPARE_8,
                   (line & 0x100) ? CRTC_OVERFLOW_LINE_COMPARE_8 : 0);
    indexed_update(CRTC_INDEX, CRTC_MAXIMUM_SCAN_LINE, CRTC_MAXIMUM_SCAN_LINE_LINE_COMPARE_9,
                   (line & 0x200) ? CRTC_MAXIMUM_SCAN_LINE_LINE_COMPARE_9 : 0);
    pc_interrupts_enable();
    video_set_pixel_panning_mode(panning_reset);
}

// Sets the attribute controller's pixel panning mode: when enabled, the screen below the
// split is not panned. The flip-flop is reset before each index write, since the index and
// the data share one port. Cannot fail.
void video_set_pixel_panning_mode(int16_t enabled)
{
    pc_interrupts_disable();
    pc_port_read(INPUT_STATUS_1);
    pc_port_write(ATTRIBUTE_PORT, ATTRIBUTE_MODE_CONTROL);
    uint8_t value = pc_port_read(ATTRIBUTE_DATA_READ);
    value = static_cast<uint8_t>(value & ~ATTRIBUTE_MODE_CONTROL_PANNING_MODE);
    if (enabled)
        value |= ATTRIBUTE_MODE_CONTROL_PANNING_MODE;
    pc_port_read(INPUT_STATUS_1);
    pc_port_write(ATTRIBUTE_PORT, ATTRIBUTE_MODE_CONTROL);
    pc_port_write(ATTRIBUTE_PORT, value);
    pc_interrupts_enable();
}

// Sets the logical line width, in words of two bytes of one plane in byte mode. Cannot fail.
void video_set_crtc_offset(uint8_t value)
{
    pc_interrupts_disable();
    indexed_write(CRTC_INDEX, CRTC_OFFSET, value);
    pc_interrupts_enable();
}

// Selects read mode 1 (colour compare) when enabled, read mode 0 (the read map plane)
// otherwise. Cannot fail.
void video_set_read_mode_compare(int16_t enabled)
{
    indexed_bit_set(GRAPHICS_INDEX, GRAPHICS_MODE, GRAPHICS_MODE_READ_COMPARE, enabled);
}

// Selects write mode 1 when enabled, each store putting the latches into the planes of the
// map mask whatever its value; write mode 0 otherwise. Cannot fail.
void video_set_write_mode_latches(int16_t enabled)
{
    indexed_bit_set(GRAPHICS_INDEX, GRAPHICS_MODE, GRAPHICS_MODE_WRITE_LATCHES, enabled);
}

// Chain-4 addressing on or off (off: each store goes to the planes of the map mask).
// Cannot fail.
void video_set_chain_4(int16_t enabled)
{
    indexed_bit_set(SEQUENCER_INDEX, SEQUENCER_MEMORY_MODE, SEQUENCER_MEMORY_MODE_CHAIN_4, enabled);
}

// Locks (enabled) or unlocks CRTC registers 0 to 7, apart from the line compare bit of the
// overflow register. Cannot fail.
void video_set_crtc_write_protect(int16_t enabled)
{
    indexed_bit_set(CRTC_INDEX, CRTC_VERTICAL_RETRACE_END, CRTC_VERTICAL_RETRACE_END_PROTECT,
                    enabled);
}

// Sets the sequencer's synchronous (bit 1) and asynchronous (bit 0) reset bits; a 0 holds
// the sequencer in that reset, 1 and 1 lets it run. The other bits are kept. Cannot fail.
void video_set_sequencer_reset(int16_t sr_bit, int16_t ar_bit)
{
    constexpr uint8_t both = SEQUENCER_RESET_SYNCHRONOUS | SEQUENCER_RESET_ASYNCHRONOUS;
    uint8_t bits = static_cast<uint8_t>((sr_bit ? SEQUENCER_RESET_SYNCHRONOUS : 0) |
                                        (ar_bit ? SEQUENCER_RESET_ASYNCHRONOUS : 0));
    pc_interrupts_disable();
    indexed_update(SEQUENCER_INDEX, SEQUENCER_RESET, both, bits);
    pc_interrupts_enable();
    map_mask_written = MAP_MASK_UNKNOWN;
}

// Selects the 25 MHz dot clock (clock select bits 3-2 of Miscellaneous Output = 00), keeping
// the other bits. Cannot fail.
void video_set_dot_clock_25mhz()
{
    pc_interrupts_disable();
    uint8_t value = pc_port_read(MISC_OUTPUT_READ);
    pc_port_write(MISC_OUTPUT_WRITE, static_cast<uint8_t>(value & ~MISC_OUTPUT_CLOCK_SELECT));
    pc_interrupts_enable();
}

// Doubleword addressing on or off. Cannot fail.
void video_set_crtc_doubleword_mode(int16_t enabled)
{
    indexed_bit_set(CRTC_INDEX, CRTC_UNDERLINE_LOCATION, CRTC_UNDERLINE_DOUBLEWORD, enabled);
}

// Counting the memory address by four on or off. Cannot fail.
void video_set_crtc_count_by_four(int16_t enabled)
{
    indexed_bit_set(CRTC_INDEX, CRTC_UNDERLINE_LOCATION, CRTC_UNDERLINE_COUNT_BY_FOUR, enabled);
}

// Counting the memory address by two on or off. Cannot fail.
void video_set_crtc_count_by_two(int16_t enabled)
{
    indexed_bit_set(CRTC_INDEX, CRTC_MODE_CONTROL, CRTC_MODE_CONTROL_COUNT_BY_TWO, enabled);
}

// Byte addressing (enabled) or word addressing. Cannot fail.
void video_set_crtc_byte_mode(int16_t enabled)
{
    indexed_bit_set(CRTC_INDEX, CRTC_MODE_CONTROL, CRTC_MODE_CONTROL_BYTE_MODE, enabled);
}

// Writes count entries from entry begin on, count x 3 bytes of values in the order red,
// green, blue. The DAC index wraps from 255 to 0. Cannot fail; values stays the caller's.
void video_palette_write_at(int16_t begin, int16_t count, const uint8_t *values)
{
    BRIVANE_ASSERT(values);
    pc_interrupts_disable();
    pc_port_write(DAC_WRITE_INDEX, static_cast<uint8_t>(begin));
    if (count > 0)
        pc_port_write_bytes(DAC_DATA, values, static_cast<uint32_t>(count * BYTES_PER_ENTRY));
    pc_interrupts_enable();
}

// Reads count entries from entry begin on into values, count x 3 bytes in the order red,
// green, blue. The DAC index wraps from 255 to 0. Cannot fail.
void video_palette_read_at(int16_t begin, int16_t count, uint8_t *values)
{
    BRIVANE_ASSERT(values);
    pc_interrupts_disable();
    pc_port_write(DAC_READ_INDEX, static_cast<uint8_t>(begin));
    for (int i = 0; i < count * BYTES_PER_ENTRY; i++)
        values[i] = pc_port_read(DAC_DATA);
    pc_interrupts_enable();
}

// Writes the whole palette at p, VGA_PALETTE_BYTES bytes, into the DAC. Cannot fail.
void video_palette_write(const uint8_t *p)
{
    BRIVANE_ASSERT(p);
    video_palette_write_at(0, VGA_PALETTE_LENGTH, p);
}

// Reads the whole DAC into the VGA_PALETTE_BYTES bytes at p. Cannot fail.
void video_palette_read(uint8_t *p)
{
    BRIVANE_ASSERT(p);
    video_palette_read_at(0, VGA_PALETTE_LENGTH, p);
}

// Sets every DAC entry to r, g, b (0 to 63). Cannot fail.
void video_palette_write_all_rgb(uint8_t r, uint8_t g, uint8_t b)
{
    uint8_t values[VGA_PALETTE_BYTES];
    for (int i = 0; i < VGA_PALETTE_BYTES; i += BYTES_PER_ENTRY) {
        values[i] = r;
        values[i + 1] = g;
        values[i + 2] = b;
    }
    video_palette_write_at(0, VGA_PALETTE_LENGTH, values);
}

// Sets every DAC entry to c. Cannot fail.
void video_palette_write_all_colour(colour c)
{
    video_palette_write_all_rgb(c.red, c.green, c.blue);
}

// Writes into out the palette a with entries begin .. begin + count - 1 (cut at 255) blended
// towards c by step / steps, and a copy of a elsewhere. A step of 0 or less copies a, a step
// of steps or more gives c itself; in between each component becomes
// (a x (255 - w) + c x w) >> 8 with w = 255 x step / steps, so an untouched component may
// lose one level. out may be a. begin must be 0 to 255 and count not negative.
void palette_lerp_range_to_colour(uint8_t *out, const uint8_t *a, int16_t begin, int16_t count,
                                  colour c, int16_t step, int16_t steps)
{
    BRIVANE_ASSERT(out);
    BRIVANE_ASSERT(a);
    BRIVANE_ASSERT(begin < VGA_PALETTE_LENGTH);
    BRIVANE_ASSERT(begin >= 0);
    BRIVANE_ASSERT(count >= 0);
    std::memmove(out, a, VGA_PALETTE_BYTES);
    if (step <= 0 || count == 0)
        return;
    int end = begin + (count < VGA_PALETTE_LENGTH - begin ? count : VGA_PALETTE_LENGTH - begin);
    if (step >= steps) {
        for (int i = begin * BYTES_PER_ENTRY; i < end * BYTES_PER_ENTRY; i += BYTES_PER_ENTRY) {
            out[i] = c.red;
            out[i + 1] = c.green;
            out[i + 2] = c.blue;
        }
        return;
    }
    // In 32 bits, so that a large step cannot wrap the product; w stays 0 to 254. The
    // colour's share of each component is the same for every entry.
    const uint32_t w = 255u * static_cast<uint32_t>(step) / static_cast<uint32_t>(steps);
    const uint32_t keep = 255 - w;
    const uint32_t red = c.red * w;
    const uint32_t green = c.green * w;
    const uint32_t blue = c.blue * w;
    for (int i = begin * BYTES_PER_ENTRY; i < end * BYTES_PER_ENTRY; i += BYTES_PER_ENTRY) {
        out[i] = static_cast<uint8_t>((a[i] * keep + red) >> 8);
        out[i + 1] = static_cast<uint8_t>((a[i + 1] * keep + green) >> 8);
        out[i + 2] = static_cast<uint8_t>((a[i + 2] * keep + blue) >> 8);
    }
}

// palette_lerp_range_to_colour over all VGA_PALETTE_LENGTH entries.
void palette_lerp_to_colour(uint8_t *out, const uint8_t *a, colour c, int16_t step, int16_t steps)
{
    BRIVANE_ASSERT(out);
    BRIVANE_ASSERT(a);
    palette_lerp_range_to_colour(out, a, 0, VGA_PALETTE_LENGTH, c, step, steps);
}

// Fills the VGA_PALETTE_BYTES bytes at p with the 3-3-2 palette, in which entry n shows the
// 3-3-2 colour n: red 9 x r, green 9 x g, blue 21 x b, from black at 0 to white at 255.
// Cannot fail.
void palette_generate_332_palette(uint8_t *p)
{
    BRIVANE_ASSERT(p);
    int n = 0;
    for (int r = 0; r < 8; r++) {
        for (int g = 0; g < 8; g++) {
            for (int b = 0; b < 4; b++) {
                p[n++] = static_cast<uint8_t>(9 * r);
                p[n++] = static_cast<uint8_t>(9 * g);
                p[n++] = static_cast<uint8_t>(21 * b);
            }
        }
    }
}
