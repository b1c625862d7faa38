// Tests of the emulated VGA through its ports and window: mode sets, register protection and
// flip-flops, planes and latches, the DAC, and what scan-out shows (split screen, panning, start
// address, the text screen).
#include "vga.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "clock.h"
#include "machine.h"
#include "support.h"
#include "vga_font.h"

namespace {

constexpr uint16_t ATTRIBUTE = 0x3C0;
constexpr uint16_t ATTRIBUTE_READ = 0x3C1;
constexpr uint16_t SEQUENCER = 0x3C4;
constexpr uint16_t DAC_READ_INDEX = 0x3C7;
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;
constexpr uint16_t GRAPHICS = 0x3CE;
constexpr uint16_t CRTC = 0x3D4;
constexpr uint16_t INPUT_STATUS_1 = 0x3DA;

uint8_t indexed_read(uint16_t index_port, uint8_t index)
{
    pc_port_write(index_port, index);
    return pc_port_read(static_cast<uint16_t>(index_port + 1));
}

void indexed_write(uint16_t index_port, uint8_t index, uint8_t value)
{
    pc_port_write(index_port, index);
    pc_port_write(static_cast<uint16_t>(index_port + 1), value);
}

void indexed_update(uint16_t index_port, uint8_t index, uint8_t clear, uint8_t set)
{
    uint8_t value = indexed_read(index_port, index);
    indexed_write(index_port, index, static_cast<uint8_t>((value & ~clear) | set));
}

void attribute_write(uint8_t index, uint8_t value)
{
    pc_port_read(INPUT_STATUS_1);
    pc_port_write(ATTRIBUTE, index | 0x20);
    pc_port_write(ATTRIBUTE, value);
}

// The unchained 320 x 200 mode on 400 scan lines, made from mode 0x13 as the program does.
void unchained_mode_set()
{
    pc_bios_set_video_mode(0x13);
    indexed_update(CRTC, 0x11, 0x80, 0x00);        // write protect off
    indexed_update(SEQUENCER, 0x04, 0x08, 0x00);   // chain 4 off
    indexed_update(CRTC, 0x11, 0x00, 0x80);        // write protect on
    indexed_update(CRTC, 0x14, 0x40, 0x00);        // dword mode off
    indexed_update(CRTC, 0x17, 0x00, 0x40);        // byte mode on
    indexed_write(CRTC, 0x13, 40);
}

void line_compare_set(int line)
{
    indexed_write(CRTC, 0x18, static_cast<uint8_t>(line & 0xFF));
    indexed_update(CRTC, 0x07, 0x10, (line & 0x100) ? 0x10 : 0x00);
    indexed_update(CRTC, 0x09, 0x40, (line & 0x200) ? 0x40 : 0x00);
}

void start_address_set(uint16_t address)
{
    indexed_write(CRTC, 0x0C, static_cast<uint8_t>(address >> 8));
    indexed_write(CRTC, 0x0D, static_cast<uint8_t>(address));
}

// Every DAC entry a different colour, so that a pixel of the picture names its colour index.
void palette_distinct()
{
    pc_port_write(DAC_WRITE_INDEX, 0);
    for (int i = 0; i < 256; i++) {
        pc_port_write(DAC_DATA, static_cast<uint8_t>(i & 63));
        pc_port_write(DAC_DATA, static_cast<uint8_t>(i >> 2));
        pc_port_write(DAC_DATA, 0);
    }
}

// The colour index of palette_distinct() that a pixel shows, or -1.
int index_at(const vga_picture &picture, int x, int y)
{
    const uint8_t *p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
    auto expand = [](int v) { return (v << 2) | (v >> 4); };
    for (int i = 0; i < 256; i++)
        if (p[0] == expand(i & 63) && p[1] == expand(i >> 2) && p[2] == 0)
            return i;
    return -1;
}

std::string rgb_at(const vga_picture &picture, int x, int y)
{
    const uint8_t *p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
    char text[16];
    std::snprintf(text, sizeof text, "%d,%d,%d", p[0], p[1], p[2]);
    return text;
}

// Fills rows of 320 pixels from a plane offset in the unchained layout: pixel x of row y in
// plane x AND 3 at address + 80 y + x / 4.
template <typename Colour> void rows_fill(uint16_t address, int rows, Colour colour)
{
    for (int plane = 0; plane < 4; plane++) {
        indexed_write(SEQUENCER, 0x02, static_cast<uint8_t>(1 << plane));
        for (int y = 0; y < rows; y++)
            for (int x = plane; x < 320; x += 4)
                pc_video_store(static_cast<uint16_t>(address + 80 * y + x / 4), colour(x, y));
    }
    indexed_write(SEQUENCER, 0x02, 0x0F);
}

vga_picture scan()
{
    vga_picture picture;
    vga_scan_out(&picture);
    return picture;
}

// The page shown above the split starts at plane offset 4000 and shows colour y in row y;
// the split part, from offset 0, shows colour 200 + y in its row y.
constexpr uint16_t PAGE = 4000;

void page_and_bar_fill()
{
    rows_fill(PAGE, 200, [](int, int y) { return static_cast<uint8_t>(y); });
    rows_fill(0, 50, [](int, int y) { return static_cast<uint8_t>(200 + y); });
    start_address_set(PAGE);
}

}   // namespace

using vga_test = fresh_state;

TEST_F(vga_test, power_on_is_the_bios_text_mode_with_the_standard_colours)
{
    EXPECT_EQ(vga_register(VGA_ATTRIBUTE, 0x10) & 0x01, 0);   // alphanumeric
    EXPECT_EQ(indexed_read(CRTC, 0x09), 0x4F);                // 16 scan lines a row
    EXPECT_EQ(indexed_read(CRTC, 0x13), 0x28);
    EXPECT_EQ(vga_plane_byte(0, 0), ' ');
    EXPECT_EQ(vga_plane_byte(1, 0), 0x07);
    EXPECT_EQ(vga_plane_byte(0, 2 * 1999), ' ');
    EXPECT_EQ(vga_plane_byte(1, 2 * 1999), 0x07);

    struct entry {
        uint8_t index;
        uint8_t r, g, b;
    };
    const entry standard[] = {{0, 0, 0, 0},     {1, 0, 0, 42},   {6, 42, 21, 0},
                              {7, 42, 42, 42},  {8, 21, 21, 21}, {12, 63, 21, 21},
                              {14, 63, 63, 21}, {15, 63, 63, 63}};
    for (const entry &e : standard) {
        uint8_t rgb[3];
        vga_dac_entry(e.index, rgb);
        EXPECT_EQ(rgb[0], e.r) << int(e.index);
        EXPECT_EQ(rgb[1], e.g) << int(e.index);
        EXPECT_EQ(rgb[2], e.b) << int(e.index);
    }

    vga_picture picture = scan();
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 400);
    EXPECT_EQ(rgb_at(picture, 320, 200), "0,0,0");   // spaces on black
}

TEST_F(vga_test, mode_13h_sets_the_registers_a_vga_bios_sets)
{
    pc_bios_set_video_mode(0x13);
    struct reg {
        uint16_t port;
        uint8_t index;
        uint8_t value;
    };
    const reg expected[] = {
        {SEQUENCER, 0x02, 0x0F},   // all planes
        {SEQUENCER, 0x04, 0x0E},   // chain 4 on, odd/even off
        {GRAPHICS, 0x05, 0x40},    // 256-colour shift, write mode 0, read mode 0
        {GRAPHICS, 0x06, 0x05},    // graphics, window at 0xA000
        {GRAPHICS, 0x08, 0xFF},  {CRTC, 0x07, 0x1F},   // line compare bit 8 set
        {CRTC, 0x09, 0x41},                            // each row twice, line compare bit 9 set
        {CRTC, 0x0C, 0x00},      {CRTC, 0x0D, 0x00},
        {CRTC, 0x11, 0x8E},                            // registers 0-7 write-protected
        {CRTC, 0x13, 0x28},      {CRTC, 0x14, 0x40},   // dword mode
        {CRTC, 0x17, 0xA3},                            // word-or-dword addressing, count by 2 off
        {CRTC, 0x18, 0xFF},
    };
    for (const reg &r : expected)
        EXPECT_EQ(indexed_read(r.port, r.index), r.value)
            << std::hex << r.port << " " << int(r.index);
    EXPECT_EQ(pc_port_read(0x3CC), 0x63);

    pc_port_read(INPUT_STATUS_1);
    pc_port_write(ATTRIBUTE, 0x30);
    EXPECT_EQ(pc_port_read(ATTRIBUTE_READ), 0x41);   // graphics, 256 colours, panning mode 0
    pc_port_read(INPUT_STATUS_1);
    pc_port_write(ATTRIBUTE, 0x33);
    EXPECT_EQ(pc_port_read(ATTRIBUTE_READ), 0x00);

    for (uint16_t offset : {0, 0x7FFF, 0xFFFF})
        for (int plane = 0; plane < 4; plane++)
            EXPECT_EQ(vga_plane_byte(plane, offset), 0) << offset;   // text screen cleared away

    const uint8_t greys[][2] = {{16, 0}, {24, 28}, {31, 63}};
    for (const auto &g : greys) {
        uint8_t rgb[3];
        vga_dac_entry(g[0], rgb);
        EXPECT_EQ(rgb[0], g[1]);
        EXPECT_EQ(rgb[1], g[1]);
        EXPECT_EQ(rgb[2], g[1]);
    }
    uint8_t blue[3];
    vga_dac_entry(1, blue);
    EXPECT_EQ(blue[2], 42);
    EXPECT_EQ(scan().width, 320);
}

TEST_F(vga_test, other_bios_modes_change_nothing)
{
    pc_bios_set_video_mode(0x13);
    pc_bios_set_video_mode(0x12);
    EXPECT_EQ(indexed_read(SEQUENCER, 0x04), 0x0E);
    EXPECT_EQ(scan().width, 320);
}

TEST_F(vga_test, crtc_write_protect_covers_registers_0_to_7_but_not_line_compare_bit_8)
{
    pc_bios_set_video_mode(0x13);   // leaves the protect on
    indexed_write(CRTC, 0x00, 0x12);
    indexed_write(CRTC, 0x06, 0x34);
    EXPECT_EQ(indexed_read(CRTC, 0x00), 0x5F);
    EXPECT_EQ(indexed_read(CRTC, 0x06), 0xBF);
    indexed_write(CRTC, 0x07, 0x00);
    EXPECT_EQ(indexed_read(CRTC, 0x07), 0x0F);   // only bit 4 taken
    indexed_write(CRTC, 0x07, 0xFF);
    EXPECT_EQ(indexed_read(CRTC, 0x07), 0x1F);
    indexed_write(CRTC, 0x13, 0x20);
    EXPECT_EQ(indexed_read(CRTC, 0x13), 0x20);   // outside the protected range

    indexed_update(CRTC, 0x11, 0x80, 0x00);
    indexed_write(CRTC, 0x00, 0x12);
    indexed_write(CRTC, 0x07, 0x00);
    EXPECT_EQ(indexed_read(CRTC, 0x00), 0x12);
    EXPECT_EQ(indexed_read(CRTC, 0x07), 0x00);
}

TEST_F(vga_test, registers_keep_only_their_width)
{
    pc_bios_set_video_mode(0x13);
    struct reg {
        uint16_t port;
        uint8_t index;
        uint8_t kept;   // after writing 0xFF
    };
    const reg cases[] = {
        {SEQUENCER, 0x02, 0x0F}, {SEQUENCER, 0x04, 0x0E}, {GRAPHICS, 0x04, 0x03},
        {GRAPHICS, 0x05, 0x7B},  {GRAPHICS, 0x07, 0x0F},  {CRTC, 0x14, 0x7F},
        {CRTC, 0x17, 0xEF},
    };
    for (const reg &r : cases) {
        indexed_write(r.port, r.index, 0xFF);
        EXPECT_EQ(indexed_read(r.port, r.index), r.kept)
            << std::hex << r.port << " " << int(r.index);
    }
    attribute_write(0x13, 0xFF);
    EXPECT_EQ(vga_register(VGA_ATTRIBUTE, 0x13), 0x0F);
    EXPECT_EQ(indexed_read(GRAPHICS, 0x09), 0xFF);   // no register there
}

TEST_F(vga_test, reading_input_status_puts_the_attribute_flip_flop_back_to_index)
{
    pc_bios_set_video_mode(0x13);
    pc_port_read(INPUT_STATUS_1);
    pc_port_write(ATTRIBUTE, 0x33);             // index: panning; data comes next
    EXPECT_EQ(pc_port_read(ATTRIBUTE), 0x33);   // reading the index moves nothing
    pc_port_read(INPUT_STATUS_1);               // back to index
    pc_port_write(ATTRIBUTE, 0x30);             // so this is an index, not panning data
    pc_port_write(ATTRIBUTE, 0x61);
    EXPECT_EQ(vga_register(VGA_ATTRIBUTE, 0x13), 0x00);
    EXPECT_EQ(vga_register(VGA_ATTRIBUTE, 0x10), 0x61);
    EXPECT_EQ(pc_port_read(ATTRIBUTE_READ), 0x61);

    // Without a status read the port alternates index, data, index, data.
    pc_port_write(ATTRIBUTE, 0x33);
    pc_port_write(ATTRIBUTE, 0x04);
    pc_port_write(ATTRIBUTE, 0x30);
    pc_port_write(ATTRIBUTE, 0x41);
    EXPECT_EQ(vga_register(VGA_ATTRIBUTE, 0x13), 0x04);
    EXPECT_EQ(vga_register(VGA_ATTRIBUTE, 0x10), 0x41);
}

TEST_F(vga_test, palette_registers_take_writes_only_while_the_cpu_owns_them_and_the_screen_is_blank)
{
    pc_bios_set_video_mode(0x13);
    palette_distinct();
    attribute_write(0x11, 0x2A);   // overscan colour
    attribute_write(0x01, 0x3F);   // index with the display's bit set: ignored
    EXPECT_EQ(vga_register(VGA_ATTRIBUTE, 0x01), 0x01);

    pc_port_read(INPUT_STATUS_1);
    pc_port_write(ATTRIBUTE, 0x01);   // palette address source 0
    pc_port_write(ATTRIBUTE, 0x3F);
    EXPECT_EQ(vga_register(VGA_ATTRIBUTE, 0x01), 0x3F);
    EXPECT_EQ(index_at(scan(), 100, 100), 0x2A);

    pc_port_write(ATTRIBUTE, 0x20);   // the display has the palette again
    EXPECT_EQ(index_at(scan(), 100, 100), 0);
}

TEST_F(vga_test, picture_is_black_while_the_sequencer_is_reset_or_the_screen_off)
{
    pc_bios_set_video_mode(0x13);
    pc_video_store(0, 15);
    EXPECT_EQ(rgb_at(scan(), 0, 0), "255,255,255");
    const uint8_t reset_values[] = {0x01, 0x02, 0x00};
    for (uint8_t value : reset_values) {
        indexed_write(SEQUENCER, 0x00, value);
        EXPECT_EQ(rgb_at(scan(), 0, 0), "0,0,0") << int(value);
    }
    indexed_write(SEQUENCER, 0x00, 0x03);
    indexed_update(SEQUENCER, 0x01, 0x00, 0x20);
    EXPECT_EQ(rgb_at(scan(), 0, 0), "0,0,0");
    indexed_update(SEQUENCER, 0x01, 0x20, 0x00);
    EXPECT_EQ(rgb_at(scan(), 0, 0), "255,255,255");
}

TEST_F(vga_test, input_status_shows_vertical_retrace_from_the_clock)
{
    EXPECT_EQ(pc_port_read(INPUT_STATUS_1) & 0x08, 0);
    clock_advance(static_cast<uint64_t>(CLOCK_FRAME_US) + 1);
    EXPECT_EQ(pc_port_read(INPUT_STATUS_1) & 0x08, 0x08);
    clock_advance(static_cast<uint64_t>(CLOCK_RETRACE_US) + 1);
    EXPECT_EQ(pc_port_read(INPUT_STATUS_1) & 0x08, 0);
}

TEST_F(vga_test, dac_transfers_three_six_bit_components_per_entry_with_auto_increment)
{
    pc_port_write(DAC_WRITE_INDEX, 10);
    const uint8_t written[] = {1, 2, 3, 0xFF, 0x40, 0x3E};
    for (uint8_t v : written)
        pc_port_write(DAC_DATA, v);
    EXPECT_EQ(pc_port_read(DAC_WRITE_INDEX), 12);
    EXPECT_EQ(pc_port_read(DAC_READ_INDEX), 0x00);   // writing

    pc_port_write(DAC_READ_INDEX, 10);
    EXPECT_EQ(pc_port_read(DAC_READ_INDEX), 0x03);   // reading
    const uint8_t read_back[] = {1, 2, 3, 0x3F, 0x00, 0x3E};
    for (uint8_t v : read_back)
        EXPECT_EQ(pc_port_read(DAC_DATA), v);
    uint8_t rgb[3];
    vga_dac_entry(12, rgb);
    EXPECT_EQ(pc_port_read(DAC_DATA), rgb[0]);   // the read index moved on to 12

    // The index wraps from 255 to 0.
    pc_port_write(DAC_WRITE_INDEX, 255);
    for (uint8_t v : {4, 5, 6, 7, 8, 9})
        pc_port_write(DAC_DATA, v);
    vga_dac_entry(255, rgb);
    EXPECT_EQ(rgb[2], 6);
    vga_dac_entry(0, rgb);
    EXPECT_EQ(rgb[0], 7);
    EXPECT_EQ(rgb[2], 9);

    // An entry changes only when its third component arrives.
    pc_port_write(DAC_WRITE_INDEX, 20);
    pc_port_write(DAC_DATA, 33);
    pc_port_write(DAC_DATA, 34);
    pc_port_write(DAC_WRITE_INDEX, 21);
    vga_dac_entry(20, rgb);
    EXPECT_NE(rgb[0], 33);
}

TEST_F(vga_test, dac_components_become_eight_bit_colours_and_the_pel_mask_selects_entries)
{
    pc_bios_set_video_mode(0x13);
    pc_port_write(DAC_WRITE_INDEX, 3);
    for (uint8_t v : {63, 32, 1})
        pc_port_write(DAC_DATA, v);
    pc_video_store(0, 3);
    pc_video_store(1, 0x13);
    vga_picture picture = scan();
    EXPECT_EQ(rgb_at(picture, 0, 0), "255,130,4");
    EXPECT_NE(rgb_at(picture, 1, 0), "255,130,4");
    pc_port_write(0x3C6, 0x0F);
    EXPECT_EQ(rgb_at(scan(), 1, 0), "255,130,4");
}

TEST_F(vga_test, stores_combine_value_latches_and_bit_mask_by_write_mode)
{
    struct store_case {
        uint8_t write_mode;
        uint8_t rotate_function;   // graphics register 3
        uint8_t set_reset;
        uint8_t enable_set_reset;
        uint8_t bit_mask;
        uint8_t map_mask;
        uint8_t value;
        uint8_t planes[4];
    };
    // The latches hold 0x11, 0x22, 0x33, 0x44 (planes 0 to 3); the target starts at 0.
    const store_case cases[] = {
        {0, 0x00, 0x0, 0x0, 0xFF, 0x0F, 0xAB, {0xAB, 0xAB, 0xAB, 0xAB}},
        {0, 0x00, 0x0, 0x0, 0x00, 0x0F, 0xAB, {0x11, 0x22, 0x33, 0x44}},   // latch copy
        {0, 0x00, 0x0, 0x0, 0xF0, 0x0F, 0xAB, {0xA1, 0xA2, 0xA3, 0xA4}},
        {0, 0x00, 0x0, 0x0, 0xFF, 0x05, 0xAB, {0xAB, 0x00, 0xAB, 0x00}},   // map mask
        {1, 0x00, 0x0, 0x0, 0xFF, 0x0F, 0xAB, {0x11, 0x22, 0x33, 0x44}},   // latch copy
        {1, 0x00, 0x0, 0x0, 0xFF, 0x0A, 0xAB, {0x00, 0x22, 0x00, 0x44}},
        {0, 0x04, 0x0, 0x0, 0xFF, 0x0F, 0xAB, {0xBA, 0xBA, 0xBA, 0xBA}},   // rotate by 4
        {0, 0x08, 0x0, 0x0, 0xFF, 0x0F, 0x0F, {0x01, 0x02, 0x03, 0x04}},   // AND
        {0, 0x10, 0x0, 0x0, 0xFF, 0x0F, 0x80, {0x91, 0xA2, 0xB3, 0xC4}},   // OR
        {0, 0x18, 0x0, 0x0, 0xFF, 0x0F, 0xFF, {0xEE, 0xDD, 0xCC, 0xBB}},   // XOR
        {0, 0x00, 0x5, 0x3, 0xFF, 0x0F, 0xAB, {0xFF, 0x00, 0xAB, 0xAB}},   // set/reset
        {2, 0x00, 0x0, 0x0, 0xFF, 0x0F, 0x06, {0x00, 0xFF, 0xFF, 0x00}},
        {2, 0x00, 0x0, 0x0, 0x0F, 0x0F, 0x06, {0x10, 0x2F, 0x3F, 0x40}},
        {3, 0x00, 0xA, 0x0, 0xFF, 0x0F, 0xF0, {0x01, 0xF2, 0x03, 0xF4}},
    };
    int row = 0;
    for (const store_case &c : cases) {
        unchained_mode_set();
        for (int plane = 0; plane < 4; plane++) {
            indexed_write(SEQUENCER, 0x02, static_cast<uint8_t>(1 << plane));
            pc_video_store(100, static_cast<uint8_t>(0x11 * (plane + 1)));
        }
        pc_video_load(100);
        ASSERT_EQ(vga_latches(), 0x44332211u);
        indexed_write(GRAPHICS, 0x05, c.write_mode);
        indexed_write(GRAPHICS, 0x03, c.rotate_function);
        indexed_write(GRAPHICS, 0x00, c.set_reset);
        indexed_write(GRAPHICS, 0x01, c.enable_set_reset);
        indexed_write(GRAPHICS, 0x08, c.bit_mask);
        indexed_write(SEQUENCER, 0x02, c.map_mask);
        pc_video_store(200, c.value);
        for (int plane = 0; plane < 4; plane++)
            EXPECT_EQ(vga_plane_byte(plane, 200), c.planes[plane])
                << "row " << row << " plane " << plane;
        row++;
    }
}

TEST_F(vga_test, loads_fill_the_latches_and_return_the_read_map_plane_or_the_colour_compare)
{
    unchained_mode_set();
    // Bit 7 of offset 0 has colour 7, bit 6 colour 3, bit 5 colour 5, bit 4 colour 1,
    // bit 3 colour 6, bit 2 colour 2, bit 1 colour 4, bit 0 colour 0.
    const uint8_t planes[4] = {0xF0, 0xCC, 0xAA, 0x00};
    for (int plane = 0; plane < 4; plane++) {
        indexed_write(SEQUENCER, 0x02, static_cast<uint8_t>(1 << plane));
        pc_video_store(0, planes[plane]);
    }
    indexed_write(GRAPHICS, 0x04, 2);
    EXPECT_EQ(pc_video_load(0), 0xAA);
    EXPECT_EQ(vga_latches(), 0x00AACCF0u);
    indexed_write(GRAPHICS, 0x04, 1);
    EXPECT_EQ(pc_video_load(0), 0xCC);

    struct compare_case {
        uint8_t compare;
        uint8_t dont_care;
        uint8_t result;
    };
    const compare_case cases[] = {
        {7, 0xF, 0x80}, {3, 0xF, 0x40}, {0, 0xF, 0x01},
        {6, 0xF, 0x08}, {3, 0x3, 0xC0},   // planes 0 and 1 only: colours 3 and 7 match
        {0, 0x8, 0xFF},                   // plane 3 only, all 0
        {5, 0x0, 0xFF},                   // nothing compared: every pixel matches
    };
    indexed_update(GRAPHICS, 0x05, 0x00, 0x08);   // read mode 1
    for (const compare_case &c : cases) {
        indexed_write(GRAPHICS, 0x02, c.compare);
        indexed_write(GRAPHICS, 0x07, c.dont_care);
        EXPECT_EQ(pc_video_load(0), c.result) << int(c.compare) << " " << int(c.dont_care);
    }
}

TEST_F(vga_test, chained_stores_land_in_plane_offset_and_3_as_unchained_loads_see)
{
    pc_bios_set_video_mode(0x13);
    for (uint16_t offset = 0; offset < 8; offset++)
        pc_video_store(offset, static_cast<uint8_t>(0x10 + offset));
    indexed_write(SEQUENCER, 0x02, 0x0D);   // plane 1 not written
    pc_video_store(9, 0xEE);
    EXPECT_EQ(pc_video_load(5), 0x15);   // a chained load reads plane offset AND 3
    EXPECT_EQ(pc_video_load(9), 0x00);

    indexed_update(SEQUENCER, 0x04, 0x08, 0x00);   // unchain and look at the planes
    struct seen {
        uint8_t plane;
        uint16_t offset;
        uint8_t value;
    };
    const seen cases[] = {{0, 0, 0x10}, {1, 0, 0x11}, {3, 0, 0x13},
                          {0, 4, 0x14}, {2, 4, 0x16}, {1, 8, 0x00}};
    for (const seen &c : cases) {
        indexed_write(GRAPHICS, 0x04, c.plane);
        EXPECT_EQ(pc_video_load(c.offset), c.value) << int(c.plane) << " " << c.offset;
    }
    for (uint16_t offset = 1; offset < 4; offset++)
        for (int plane = 0; plane < 4; plane++)
            EXPECT_EQ(vga_plane_byte(plane, offset), 0) << offset;
}

TEST_F(vga_test, the_window_is_not_decoded_in_text_mode)
{
    pc_video_store(0, 0x41);
    EXPECT_EQ(vga_plane_byte(0, 0), ' ');
    EXPECT_EQ(pc_video_load(0), 0xFF);
}

TEST_F(vga_test, start_address_moves_the_picture)
{
    struct start_case {
        bool chained;
        uint16_t start;
        int x, y;
        int colour;
    };
    // Unchained: plane byte a of plane q has colour (a mod 64) x 4 + q, so the start address
    // counts bytes of a plane, 4 pixels each. Chained: linear byte p has colour p mod 256,
    // and in dword mode the start address counts 4 bytes.
    const start_case cases[] = {
        {false, 0, 0, 0, 0},    {false, 0, 5, 0, 5},   {false, 0, 0, 1, 64}, {false, 1, 0, 0, 4},
        {false, 1, 319, 0, 67}, {false, 80, 0, 0, 64}, {false, 63, 6, 0, 2}, {true, 0, 5, 0, 5},
        {true, 0, 0, 1, 64},    {true, 1, 0, 0, 4},    {true, 1, 0, 1, 68},  {true, 80, 0, 0, 64},
    };
    for (const start_case &c : cases) {
        if (c.chained) {
            pc_bios_set_video_mode(0x13);
            for (int p = 0; p < 64400; p++)
                pc_video_store(static_cast<uint16_t>(p), static_cast<uint8_t>(p));
        } else {
            unchained_mode_set();
            for (int plane = 0; plane < 4; plane++) {
                indexed_write(SEQUENCER, 0x02, static_cast<uint8_t>(1 << plane));
                for (int a = 0; a < 16200; a++)
                    pc_video_store(static_cast<uint16_t>(a),
                                   static_cast<uint8_t>((a % 64) * 4 + plane));
            }
        }
        palette_distinct();
        start_address_set(c.start);
        EXPECT_EQ(index_at(scan(), c.x, c.y), c.colour)
            << (c.chained ? "chained" : "unchained") << " start " << c.start << " at " << c.x << ","
            << c.y;
    }
}

TEST_F(vga_test, split_starts_on_the_scan_line_after_line_compare)
{
    struct split_case {
        int line_compare;
        int y;
        int colour;   // below 200: page row; 200 + n: row n of the split part
    };
    // Picture row y shows scan line 2y + 1.
    const split_case cases[] = {
        {200, 99, 99},     {200, 100, 200},   {200, 101, 201},   // even: split from scan line 201
        {201, 100, 100},   {201, 101, 200},   {201, 102, 201},   // odd: from 202
        {369, 184, 184},   {369, 185, 200},   {369, 199, 214},   // the program's 15-row bar
        {0, 0, 200},       {0, 1, 201},                          // split from scan line 1
        {398, 198, 198},   {398, 199, 200},   {399, 199, 199},
        {400, 199, 199},   {481, 199, 199},   {0x3FF, 199, 199},   // no split
        {0x1FF, 199, 199}, {0x2C8, 199, 199},
    };
    for (const split_case &c : cases) {
        unchained_mode_set();
        palette_distinct();
        page_and_bar_fill();
        line_compare_set(c.line_compare);
        EXPECT_EQ(index_at(scan(), 160, c.y), c.colour)
            << "line compare " << c.line_compare << " row " << c.y;
    }
}

TEST_F(vga_test, split_uses_line_compare_bits_8_and_9_from_overflow_and_maximum_scan_line)
{
    unchained_mode_set();
    palette_distinct();
    page_and_bar_fill();
    indexed_write(CRTC, 0x18, 0x71);   // 0x171 = 369 with bit 8 from the overflow
    indexed_update(CRTC, 0x07, 0x00, 0x10);
    indexed_update(CRTC, 0x09, 0x40, 0x00);
    EXPECT_EQ(index_at(scan(), 0, 185), 200);
    indexed_update(CRTC, 0x07, 0x10, 0x00);   // 0x071 = 113
    EXPECT_EQ(index_at(scan(), 0, 57), 200);
    indexed_update(CRTC, 0x09, 0x00, 0x40);   // 0x271: beyond the picture
    EXPECT_EQ(index_at(scan(), 0, 199), 199);
}

TEST_F(vga_test, split_restarts_the_row_scan_counter)
{
    unchained_mode_set();
    palette_distinct();
    page_and_bar_fill();
    indexed_write(CRTC, 0x09, 0x43);   // four scan lines a row
    line_compare_set(201);             // the second line of page row 50
    vga_picture picture = scan();
    EXPECT_EQ(index_at(picture, 0, 100), 50);    // scan line 201
    EXPECT_EQ(index_at(picture, 0, 102), 200);   // 205: fourth line of bar row 0
    EXPECT_EQ(index_at(picture, 0, 103), 201);   // 207: bar row 1
}

TEST_F(vga_test, panning_shifts_by_half_its_value_and_mode_bit_5_keeps_the_split_still)
{
    struct pan_case {
        uint8_t pan;
        bool panning_mode;
        int above;         // at x 10 above the split
        int above_right;   // at x 319: the row's last pixels come from the next row
        int below;         // at x 10 below the split
    };
    const pan_case cases[] = {
        {0, false, 10, 63, 138}, {1, false, 10, 63, 138}, {2, false, 11, 0, 139},
        {3, false, 11, 0, 139},  {4, false, 12, 1, 140},  {5, false, 12, 1, 140},
        {6, false, 13, 2, 141},  {7, false, 13, 2, 141},  {0, true, 10, 63, 138},
        {1, true, 10, 63, 138},  {2, true, 11, 0, 138},   {3, true, 11, 0, 138},
        {4, true, 12, 1, 138},   {5, true, 12, 1, 138},   {6, true, 13, 2, 138},
        {7, true, 13, 2, 138},
    };
    for (const pan_case &c : cases) {
        unchained_mode_set();
        palette_distinct();
        rows_fill(PAGE, 200, [](int x, int) { return static_cast<uint8_t>(x & 0x7F); });
        rows_fill(0, 20, [](int x, int) { return static_cast<uint8_t>(0x80 | (x & 0x7F)); });
        start_address_set(PAGE);
        line_compare_set(369);
        attribute_write(0x10, c.panning_mode ? 0x61 : 0x41);
        attribute_write(0x13, c.pan);
        vga_picture picture = scan();
        EXPECT_EQ(index_at(picture, 10, 50), c.above) << int(c.pan) << " " << c.panning_mode;
        EXPECT_EQ(index_at(picture, 319, 50), c.above_right) << int(c.pan) << " " << c.panning_mode;
        EXPECT_EQ(index_at(picture, 10, 190), c.below) << int(c.pan) << " " << c.panning_mode;
    }
}

TEST_F(vga_test, text_write_puts_characters_with_attribute_7_and_moves_the_cursor)
{
    const char text[] = "AB\r\nCX\bD";
    vga_text_write(text, sizeof text - 1);
    auto cell = [](int row, int column) {
        uint16_t a = static_cast<uint16_t>(2 * (row * 80 + column));
        return std::string(1, static_cast<char>(vga_plane_byte(0, a))) + "/" +
               std::to_string(vga_plane_byte(1, a));
    };
    EXPECT_EQ(cell(0, 0), "A/7");
    EXPECT_EQ(cell(0, 1), "B/7");
    EXPECT_EQ(cell(1, 0), "C/7");
    EXPECT_EQ(cell(1, 1), "D/7");   // backspace went back over X
    EXPECT_EQ(cell(1, 2), " /7");
    EXPECT_EQ(indexed_read(CRTC, 0x0E) << 8 | indexed_read(CRTC, 0x0F), 82);

    std::string full(80, 'w');   // a full line wraps to the next
    vga_text_write(full.data(), full.size());
    EXPECT_EQ(cell(2, 1), "w/7");
    EXPECT_EQ(cell(2, 79), " /7");
    EXPECT_EQ(indexed_read(CRTC, 0x0F), 162);

    vga_text_write("\r", 1);
    for (int i = 0; i < 23; i++)   // the cursor reaches row 25: scrolled up by one
        vga_text_write("\n", 1);
    EXPECT_EQ(cell(0, 0), "C/7");
    EXPECT_EQ(cell(0, 79), "w/7");
    EXPECT_EQ(cell(1, 1), "w/7");
    EXPECT_EQ(cell(24, 0), " /7");
    EXPECT_EQ(indexed_read(CRTC, 0x0E) << 8 | indexed_read(CRTC, 0x0F), 24 * 80);
}

TEST_F(vga_test, text_write_does_nothing_in_a_graphics_mode)
{
    pc_bios_set_video_mode(0x13);
    vga_text_write("A", 1);
    EXPECT_EQ(vga_plane_byte(0, 0), 0);
}

TEST_F(vga_test, text_picture_shows_the_glyphs_the_teletype_wrote)
{
    vga_text_write("A\r\n\x01", 4);
    vga_picture picture = scan();
    ASSERT_EQ(picture.width, 640);
    const uint8_t *glyph = VGA_FONT['A' - VGA_FONT_FIRST];
    int lit = 0;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 8; x++) {
            bool set = (glyph[y] & (0x80 >> x)) != 0;
            EXPECT_EQ(rgb_at(picture, x, y), set ? "170,170,170" : "0,0,0") << x << "," << y;
            lit += set;
        }
    EXPECT_GT(lit, 10);
    EXPECT_EQ(rgb_at(picture, 3, 16 + 8), "170,170,170");   // a code the font lacks: a box
    EXPECT_EQ(rgb_at(picture, 3, 16 + 1), "0,0,0");
    EXPECT_EQ(rgb_at(picture, 8 + 3, 16 + 13), "170,170,170");   // the cursor after it
    EXPECT_EQ(rgb_at(picture, 8 + 3, 16 + 12), "0,0,0");
}

TEST_F(vga_test, text_colours_come_from_the_attribute_through_the_palette_registers)
{
    // Plane 1 (the attributes) opened at 0xA000 with plain plane offsets.
    indexed_write(GRAPHICS, 0x06, 0x04);           // window at 0xA000, 64 KiB, alphanumeric
    indexed_write(GRAPHICS, 0x05, 0x00);           // odd/even loads off
    indexed_update(SEQUENCER, 0x04, 0x00, 0x04);   // odd/even stores off
    indexed_write(SEQUENCER, 0x02, 0x02);          // plane 1 only

    pc_video_store(0, 0x41);   // cell 0, a space: background 4
    EXPECT_EQ(rgb_at(scan(), 0, 0), "170,0,0");
    pc_video_store(0, 0xC1);   // with blink on, bit 7 blinks
    EXPECT_EQ(rgb_at(scan(), 0, 0), "170,0,0");
    attribute_write(0x10, 0x04);   // blink off: bit 7 brightens
    EXPECT_EQ(rgb_at(scan(), 0, 0), "255,85,85");
    pc_port_read(INPUT_STATUS_1);
    pc_port_write(ATTRIBUTE, 0x0C);   // palette register 12 names entry 2
    pc_port_write(ATTRIBUTE, 0x02);
    pc_port_write(ATTRIBUTE, 0x20);
    EXPECT_EQ(rgb_at(scan(), 0, 0), "0,170,0");
}

namespace {

// The kept-picture tests: two pages of different colours at PAGE and PAGE_2 above the bar,
// on distinct DAC colours, the first shown, the split at scan line 299 (row 150 on).
constexpr uint16_t PAGE_2 = 24000;

void two_pages_set()
{
    unchained_mode_set();
    palette_distinct();
    page_and_bar_fill();
    rows_fill(PAGE_2, 200, [](int x, int) { return static_cast<uint8_t>(100 + x / 4); });
    line_compare_set(299);
}

// A store of value into the planes of map mask at offset, the map mask put back.
void planes_store(uint8_t map_mask, uint16_t offset, uint8_t value)
{
    indexed_write(SEQUENCER, 0x02, map_mask);
    pc_video_store(offset, value);
    indexed_write(SEQUENCER, 0x02, 0x0F);
}

// Ends in a glyph the font lacks (a box), whose rows lie apart from the text cells' block.
void text_screen_set() { vga_text_write("kept\xDB\r\n", 7); }

void chained_screen_set()
{
    pc_bios_set_video_mode(0x13);
    for (int p = 0; p < 6400; p++)
        pc_video_store(static_cast<uint16_t>(p), static_cast<uint8_t>(p));
}

// A screen to change: how it is set up, the start address it shows and that of another page
// (2,048 cells or dwords on for text and the chained mode).
struct screen {
    void (*set)();
    uint16_t shown;
    uint16_t other;
};

constexpr screen PAGES = {two_pages_set, PAGE, PAGE_2};
constexpr screen TEXT = {text_screen_set, 0, 0x800};
constexpr screen CHAINED = {chained_screen_set, 0, 0x800};

// Stores value at offset into plane 2 of the text screen as a BIOS loads a font: the window at
// 0xA000, planar addressing, plane 2 alone; then the text screen's settings again.
void font_store(uint16_t offset, uint8_t value)
{
    indexed_write(SEQUENCER, 0x04, 0x06);
    indexed_write(GRAPHICS, 0x06, 0x04);
    indexed_write(GRAPHICS, 0x05, 0x00);
    planes_store(0x04, offset, value);
    indexed_write(SEQUENCER, 0x02, 0x03);
    indexed_write(SEQUENCER, 0x04, 0x02);
    indexed_write(GRAPHICS, 0x06, 0x0E);
    indexed_write(GRAPHICS, 0x05, 0x10);
}

const vga_picture &kept() { return vga_picture_current(nullptr); }

bool same_picture(const vga_picture &a, const vga_picture &b)
{
    return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

// Row 10 of the page shown, x 20 to 23, at plane offset PAGE + 80 * 10 + 5.
constexpr uint16_t SHOWN = PAGE + 80 * 10 + 5;

}   // namespace

TEST_F(vga_test, a_kept_picture_is_scanned_out_again_after_every_change_that_shows)
{
    struct change_case {
        const char *name;
        const screen *on;
        void (*change)();
        bool shows;   // the picture after the change differs from the one before
    };
    const change_case cases[] = {
        {"store in plane 0", &PAGES, [] { planes_store(0x01, SHOWN, 1); }, true},
        {"store in plane 1", &PAGES, [] { planes_store(0x02, SHOWN, 1); }, true},
        {"store in plane 2", &PAGES, [] { planes_store(0x04, SHOWN, 1); }, true},
        {"store in plane 3", &PAGES, [] { planes_store(0x08, SHOWN, 1); }, true},
        {"store in the split part", &PAGES, [] { planes_store(0x0F, 80 * 5, 9); }, true},
        {"store in the last byte a row shows", &PAGES,
         [] { planes_store(0x0F, PAGE + 80 * 149 + 79, 9); }, true},
        {"store into the other page, then that page shown", &PAGES,
         [] {
             planes_store(0x0F, PAGE_2 + 80 * 3, 7);
             start_address_set(PAGE_2);
         },
         true},
        {"store in write mode 1 (latches copied)", &PAGES,
         [] {
             pc_video_load(PAGE + 80 * 100);
             indexed_write(GRAPHICS, 0x05, 0x01);
             pc_video_store(SHOWN, 0);
             indexed_write(GRAPHICS, 0x05, 0x00);
         },
         true},
        {"start address", &PAGES, [] { start_address_set(PAGE + 80); }, true},
        {"the other page shown", &PAGES, [] { start_address_set(PAGE_2); }, true},
        {"panning", &PAGES, [] { attribute_write(0x13, 2); }, true},
        {"panning mode below the split", &PAGES,
         [] {
             attribute_write(0x13, 2);
             kept();
             attribute_write(0x10, 0x61);
         },
         true},
        {"line compare", &PAGES, [] { line_compare_set(201); }, true},
        {"line compare bit 8", &PAGES, [] { indexed_update(CRTC, 0x07, 0x10, 0x00); }, true},
        {"offset", &PAGES, [] { indexed_write(CRTC, 0x13, 41); }, true},
        {"maximum scan line", &PAGES, [] { indexed_write(CRTC, 0x09, 0x43); }, true},
        {"DAC entry shown", &PAGES,
         [] {
             pc_port_write(DAC_WRITE_INDEX, 10);
             for (int c = 0; c < 3; c++)
                 pc_port_write(DAC_DATA, 63);
         },
         true},
        {"pel mask", &PAGES, [] { pc_port_write(0x3C6, 0x7F); }, true},
        {"screen off", &PAGES, [] { indexed_write(SEQUENCER, 0x01, 0x21); }, true},
        {"sequencer reset", &PAGES, [] { indexed_write(SEQUENCER, 0x00, 0x01); }, true},
        {"palette given to the CPU", &PAGES,
         [] {
             pc_port_read(INPUT_STATUS_1);
             pc_port_write(ATTRIBUTE, 0x00);
         },
         true},
        {"mode switch to text", &PAGES, [] { pc_bios_set_video_mode(0x03); }, true},
        {"mode switch to 0x13", &PAGES, [] { pc_bios_set_video_mode(0x13); }, true},
        {"text written", &TEXT, [] { vga_text_write("more", 4); }, true},
        {"text scrolled", &TEXT,
         [] {
             for (int i = 0; i < 25; i++)
                 vga_text_write("\n", 1);
         },
         true},
        {"text cursor location", &TEXT, [] { indexed_write(CRTC, 0x0F, 40); }, true},
        {"text cursor off", &TEXT, [] { indexed_update(CRTC, 0x0A, 0x00, 0x20); }, true},
        {"text palette register", &TEXT,
         [] {
             pc_port_read(INPUT_STATUS_1);
             pc_port_write(ATTRIBUTE, 0x07);
             pc_port_write(ATTRIBUTE, 0x01);
             pc_port_write(ATTRIBUTE, 0x20);
         },
         true},
        {"glyph row in the font (plane 2)", &TEXT, [] { font_store(32 * 0xDB + 5, 0xFF); }, true},
        {"store in the chained mode", &CHAINED, [] { pc_video_store(320 * 7 + 3, 40); }, true},
        {"mode 0x13 set again over its own picture", &CHAINED, [] { pc_bios_set_video_mode(0x13); },
         true},
        {"character map select", &TEXT, [] { indexed_write(SEQUENCER, 0x03, 0x05); }, true},
        {"store that changes no byte", &PAGES,
         [] { planes_store(0x0F, SHOWN, vga_plane_byte(0, SHOWN)); }, false},
        {"store outside what is shown", &PAGES, [] { planes_store(0x0F, 0xF000, 3); }, false},
        {"register written with its value", &PAGES,
         [] { indexed_write(CRTC, 0x0C, vga_register(VGA_CRTC, 0x0C)); }, false},
        {"map mask and bit mask", &PAGES,
         [] {
             indexed_write(SEQUENCER, 0x02, 0x03);
             indexed_write(GRAPHICS, 0x08, 0x0F);
         },
         false},
    };
    for (const change_case &c : cases) {
        machine_reset();
        c.on->set();
        // Both pages kept, the shown one given out last.
        start_address_set(c.on->other);
        kept();
        start_address_set(c.on->shown);
        const vga_picture before = kept();
        c.change();
        const vga_picture &after = kept();
        EXPECT_TRUE(same_picture(after, scan())) << c.name;
        EXPECT_EQ(!same_picture(after, before), c.shows) << c.name;
    }
}

TEST_F(vga_test, a_picture_is_scanned_out_only_when_what_it_shows_changed)
{
    two_pages_set();
    uint64_t first = 0;
    uint64_t second = 0;
    kept();
    const uint64_t scans = vga_scan_out_count();
    // Two pages shown in turn, each kept: no scan-out after the first of each.
    for (int frame = 0; frame < 6; frame++) {
        start_address_set(frame % 2 ? PAGE_2 : PAGE);
        vga_picture_current(frame % 2 ? &second : &first);
        // What changes no pixel shown: index writes, writes of a register's value, stores
        // outside the pages and the bar, a DAC entry written with its colour.
        indexed_write(CRTC, 0x13, 40);
        pc_port_write(GRAPHICS, 0x05);
        planes_store(0x0F, 0xF000, static_cast<uint8_t>(frame));
        pc_port_write(DAC_WRITE_INDEX, 3);
        uint8_t rgb[3];
        vga_dac_entry(3, rgb);
        for (uint8_t component : rgb)
            pc_port_write(DAC_DATA, component);
    }
    EXPECT_EQ(vga_scan_out_count(), scans + 1);
    EXPECT_NE(first, second);
    // A pixel of the first page: that page once more when it shows next, the other kept.
    planes_store(0x01, SHOWN, 5);
    start_address_set(PAGE_2);
    uint64_t content = 0;
    vga_picture_current(&content);
    EXPECT_EQ(content, second);
    start_address_set(PAGE);
    vga_picture_current(&content);
    EXPECT_NE(content, first);
    EXPECT_EQ(vga_scan_out_count(), scans + 2);
    // Another pixel of the page while it stays shown: made again in part, numbered anew.
    const uint64_t shown = content;
    planes_store(0x01, SHOWN, 6);
    vga_picture_current(&content);
    EXPECT_NE(content, shown);
    EXPECT_TRUE(same_picture(kept(), scan()));
    // A pixel changed and put back, in a row of the page shown and in one of the split part:
    // made again in part, the same picture under the same number.
    const uint64_t put_back = content;
    const uint64_t scans_before = vga_scan_out_count();
    constexpr uint16_t ROW_30 = SHOWN + 80 * 30;
    constexpr uint16_t SPLIT_ROW_5 = 80 * 5;
    const uint8_t row_30 = vga_plane_byte(0, ROW_30);
    const uint8_t split_row_5 = vga_plane_byte(0, SPLIT_ROW_5);
    ASSERT_EQ(vga_plane_byte(3, SPLIT_ROW_5), split_row_5);
    planes_store(0x01, ROW_30, static_cast<uint8_t>(row_30 + 1));
    planes_store(0x0F, SPLIT_ROW_5, static_cast<uint8_t>(split_row_5 + 1));
    planes_store(0x01, ROW_30, row_30);
    planes_store(0x0F, SPLIT_ROW_5, split_row_5);
    vga_picture_current(&content);
    EXPECT_EQ(content, put_back);
    EXPECT_EQ(vga_scan_out_count(), scans_before + 1);
    EXPECT_TRUE(same_picture(kept(), scan()));
}

// Not a check: pictures for a person to look at, written into a new directory of their own
// in the temporary directory, which is kept and named on standard output. Run with
// --gtest_also_run_disabled_tests --gtest_filter='*shots*'.
TEST_F(vga_test, DISABLED_shots_for_viewing)
{
    std::string dir =
        (std::filesystem::temp_directory_path() / "brivane-vga-shots-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    std::printf("pictures in %s\n", dir.c_str());
    const char text[] = "C:\\>BRIVANE\r\n"
                        "Please run brivane from the batch file RUNBVANE.BAT.\r\n"
                        "\r\n"
                        " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`\r\n"
                        "abcdefghijklmnopqrstuvwxyz{|}~ \x01\x02 (no glyphs)\r\n"
                        "The quick brown fox jumps over the lazy dog. 0O 1lI 5S 8B\r\n"
                        "C:\\>";
    vga_text_write(text, sizeof text - 1);
    vga_picture picture = scan();
    ASSERT_NE(png_write(dir + "/text.png", picture.width, picture.height, picture.rgb.data()),
              false);

    unchained_mode_set();
    rows_fill(PAGE, 200,
              [](int x, int y) { return static_cast<uint8_t>(32 + (x / 10 + y / 10) % 216); });
    rows_fill(0, 20, [](int x, int y) {
        return static_cast<uint8_t>(y == 0 ? 15 : ((x + y) & 1) ? 7 : 8);
    });
    start_address_set(PAGE);
    line_compare_set(369);
    attribute_write(0x10, 0x61);
    attribute_write(0x13, 4);
    picture = scan();
    ASSERT_NE(png_write(dir + "/modex.png", picture.width, picture.height, picture.rgb.data()),
              false);
}
