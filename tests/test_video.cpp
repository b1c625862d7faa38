// Tests of the video module: the unchained mode as the emulated VGA sees it, the register
// operations, the retrace wait, the DAC transfers, the palette blends and the 3-3-2 palette.
#include "hardware/video.h"

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "clock.h"
#include "machine.h"
#include "support.h"

namespace {

using palette = std::array<uint8_t, VGA_PALETTE_BYTES>;

// The attribute controller takes its index and its data through this one port, by turns. The
// sequencer, graphics and CRTC ports below are index ports whose data port is the next address.
constexpr uint16_t ATTRIBUTE_PORT = 0x3C0;
constexpr uint16_t SEQUENCER_INDEX = 0x3C4;
constexpr uint16_t GRAPHICS_INDEX = 0x3CE;
constexpr uint16_t CRTC_INDEX = 0x3D4;
// Reading this port also returns the attribute port's flip-flop to expecting an index. Bit 3 is
// set during the vertical retrace.
constexpr uint16_t INPUT_STATUS_1 = 0x3DA;

// Every component different from its neighbours, all within the DAC's 6 bits.
palette pattern_palette()
{
    // The i / 64 term breaks a repetition: 7 x 64 is a multiple of 64, so i * 7 alone would give
    // the same bytes every 64. With it, p[0] is 0 and p[64] is 1, and a transfer shifted by a
    // whole block is noticed.
    palette p;
    for (int i = 0; i < VGA_PALETTE_BYTES; i++)
        p[i] = static_cast<uint8_t>((i * 7 + i / 64) & 63);
    return p;
}

// Asks the emulator for the DAC entries rather than calling video_palette_read, so a test of the
// palette writes does not depend on the module's own read.
palette dac_contents()
{
    palette p;
    for (int n = 0; n < VGA_PALETTE_LENGTH; n++)
        vga_dac_entry(static_cast<uint8_t>(n), &p[n * 3]);
    return p;
}

// Writes a register without the video module, which therefore does not learn of it: a map mask set
// this way leaves the mask remembered by video_set_map_mask out of date. It does not suit
// ATTRIBUTE_PORT, which has no separate data port.
void indexed_port_write(uint16_t index_port, uint8_t index, uint8_t value)
{
    pc_port_write(index_port, index);
    pc_port_write(static_cast<uint16_t>(index_port + 1), value);
}

// Names a register by file and index, so that a table row can hold it and value_of can read its
// current value at any time.
struct register_ref {
    vga_register_file file;
    uint8_t index;
};

uint8_t value_of(register_ref r) { return vga_register(r.file, r.index); }

}   // namespace

// --- palette blends and the 3-3-2 palette: plain arithmetic -----------------------------

struct lerp_case {
    uint8_t a;        // every component of the source palette
    uint8_t target;   // every component of the colour
    // The fraction of the way from a to target. step may exceed steps, and steps may be 0.
    int16_t step, steps;
    uint8_t expected;
};

// The expected values follow w = 255 x step / steps, rounded down, and (a x (255 - w) + target x
// w) >> 8. For 4 of 9, w is 1020 / 9 = 113, which leaves a weight of 142 for the source.
TEST(palette_lerp_to_colour, blends_every_component_by_step_over_steps)
{
    const lerp_case cases[] = {
        {63, 0, 1, 64, 62},   // w = 3: (63 x 252) >> 8
        {0, 63, 1, 64, 0},    // (63 x 3) >> 8
        {63, 0, 4, 9, 34},    // w = 113: (63 x 142) >> 8
        {0, 63, 4, 9, 27},    // (63 x 113) >> 8
        {40, 40, 5, 9, 39},   // weights add up to 255: a colour blended to itself loses one
        {63, 0, 9, 9, 0},         {63, 20, 10, 9, 20}, {63, 20, 1, 0, 20},   // no division by 0
        {63, 0, 30000, 32767, 5},   // w = 233; a 16-bit product 255 x step would wrap to w = 1
    };
    palette out;
    for (const lerp_case &c : cases) {
        palette a;
        a.fill(c.a);
        // 0xEE is above the 6-bit maximum of 63, so it can never equal an expected value, and a
        // component the blend leaves unwritten fails the comparison.
        out.fill(0xEE);
        palette_lerp_to_colour(out.data(), a.data(), colour{c.target, c.target, c.target}, c.step,
                               c.steps);
        // ASSERT stops the test at the first wrong component instead of reporting up to 768 of
        // them for one bad weight.
        for (uint8_t v : out)
            ASSERT_EQ(v, c.expected)
                << int(c.a) << " to " << int(c.target) << " by " << c.step << "/" << c.steps;
    }
}

// Both ends must be exact, which the weighted sum alone cannot give. With w = 0 a component of 63
// would become (63 x 255) >> 8 = 62, and with w = 255 a target of 10 would become 9.
TEST(palette_lerp_to_colour, step_0_or_less_copies_and_step_at_or_beyond_steps_gives_the_colour)
{
    const palette a = pattern_palette();
    // Three different components, so that a swapped red, green or blue shows.
    const colour target{10, 20, 30};
    palette out;
    // Both signs of the boundary are covered down to the lowest int16_t. A negative step must not
    // reach the weights.
    for (int16_t step : {0, -1, -32768}) {
        out.fill(0xEE);
        palette_lerp_to_colour(out.data(), a.data(), target, step, 9);
        EXPECT_EQ(out, a) << step;
    }
    for (int16_t step : {9, 10, 32767}) {
        out.fill(0xEE);
        palette_lerp_to_colour(out.data(), a.data(), target, step, 9);
        for (int n = 0; n < VGA_PALETTE_LENGTH; n++) {
            ASSERT_EQ(out[n * 3], 10) << step << " entry " << n;
            ASSERT_EQ(out[n * 3 + 1], 20) << step << " entry " << n;
            ASSERT_EQ(out[n * 3 + 2], 30) << step << " entry " << n;
        }
    }
}

// A blend request and its outcome. The range asked for may run past entry 255; the outcome is a
// half-open range, and first equal to end means that no entry is blended.
struct range_case {
    int16_t begin, count;
    int first, end;   // the entries that must be blended, first .. end - 1
};

TEST(palette_lerp_range_to_colour, blends_the_range_cut_at_255_and_copies_the_rest)
{
    // 250 + 20 would end at 270 and is cut to 256, so entries 250 to 255 are blended. A count of 0
    // is allowed and leaves a plain copy.
    const range_case cases[] = {
        {250, 20, 250, 256}, {10, 5, 10, 15}, {255, 1, 255, 256},
        {0, 256, 0, 256},    {100, 0, 0, 0},  {0, 32767, 0, 256},
    };
    palette a;
    a.fill(63);
    palette out;
    for (const range_case &c : cases) {
        out.fill(0xEE);
        // One step of 64 towards black takes 63 to 62, the smallest visible change. An entry
        // blended by mistake therefore differs from a copied one, which keeps its 63.
        palette_lerp_range_to_colour(out.data(), a.data(), c.begin, c.count, COLOUR_BLACK, 1, 64);
        for (int n = 0; n < VGA_PALETTE_LENGTH; n++) {
            uint8_t expected = n >= c.first && n < c.end ? 62 : 63;
            for (int k = 0; k < 3; k++)
                ASSERT_EQ(out[n * 3 + k], expected)
                    << "begin " << c.begin << " count " << c.count << " entry " << n;
        }
    }
}

// EXPECT_EXIT runs the call in a child process, so the failing assertion ends that process and not
// the test run. 256 is the first begin beyond the last entry, 255; unlike a count that is too
// long, it is not cut.
TEST(palette_lerp_range_to_colour, a_range_beginning_past_the_palette_fails_the_assertion)
{
    palette a{}, out{};
    EXPECT_EXIT(palette_lerp_range_to_colour(out.data(), a.data(), 256, 1, COLOUR_BLACK, 1, 2),
                ::testing::ExitedWithCode(255), "");
}

// The index holds red in bits 7-5, green in bits 4-2 and blue in bits 1-0. Three bits scale to
// 0-63 by 9 and two bits by 21: 0x92 is 100 100 10, so 4 x 9 = 36, 36 and 2 x 21 = 42.
TEST(palette_generate_332_palette, entry_n_shows_the_3_3_2_colour_n)
{
    struct entry_case {
        int n;
        uint8_t r, g, b;
    };
    const entry_case cases[] = {
        {0x00, 0, 0, 0},  {0xFF, 63, 63, 63}, {0x92, 36, 36, 42}, {0x03, 0, 0, 63},
        {0xE0, 63, 0, 0}, {0x1C, 0, 63, 0},   {0x25, 9, 9, 21},
    };
    palette p;
    // Since 0xEE exceeds 63, the last loop of the test also proves that every byte was written,
    // not only the entries in the table.
    p.fill(0xEE);
    palette_generate_332_palette(p.data());
    for (const entry_case &c : cases) {
        EXPECT_EQ(p[c.n * 3], c.r) << c.n;
        EXPECT_EQ(p[c.n * 3 + 1], c.g) << c.n;
        EXPECT_EQ(p[c.n * 3 + 2], c.b) << c.n;
    }
    for (uint8_t v : p)
        EXPECT_LE(v, 63);
}

// --- the mode and the registers, through the emulated VGA -------------------------------

using video_test = fresh_state;

// The registers as the BIOS leaves them are recorded, the intended changes are applied to that
// record, and the whole record is compared after the mode set. A register altered without being
// listed here fails just like a listed one left unchanged.
TEST_F(video_test, mode_set_changes_only_the_listed_bits_of_bios_mode_13h)
{
    video_mode_13h();
    // CRTC registers 0x00 to 0x18. The arrays below cover sequencer registers 0 to 4 and graphics
    // registers 0 to 8.
    std::array<uint8_t, 0x19> crtc;
    for (uint8_t i = 0; i < crtc.size(); i++)
        crtc[i] = vga_register(VGA_CRTC, i);
    std::array<uint8_t, 5> sequencer;
    for (uint8_t i = 0; i < sequencer.size(); i++)
        sequencer[i] = vga_register(VGA_SEQUENCER, i);
    std::array<uint8_t, 9> graphics;
    for (uint8_t i = 0; i < graphics.size(); i++)
        graphics[i] = vga_register(VGA_GRAPHICS, i);
    const uint8_t attribute_mode = vga_register(VGA_ATTRIBUTE, 0x10);
    const uint8_t misc = vga_register(VGA_MISC_OUTPUT, 0);

    // A width of 640 needs an offset of 80, while mode 13h uses 40, so the offset register has to
    // change for the test to pass.
    video_mode_modex_320_200(640);

    // back() on an empty list is undefined, hence the ASSERT before it.
    ASSERT_FALSE(machine_calls().empty());
    EXPECT_EQ(machine_calls().back().kind, MACHINE_CALL_BIOS_SET_VIDEO_MODE);
    EXPECT_EQ(machine_calls().back().argument, 0x13);
    crtc[0x07] |= 0x10;    // line compare 0x1E1: bit 8 set
    crtc[0x09] &= ~0x40;   // bit 9 clear
    crtc[0x0C] = 0;        // start address 0
    crtc[0x0D] = 0;
    crtc[0x11] |= 0x80;    // write protect on again
    crtc[0x13] = 80;       // 640 / 8
    crtc[0x14] &= ~0x60;   // doubleword and count by 4 off
    crtc[0x17] = static_cast<uint8_t>((crtc[0x17] & ~0x08) | 0x40);   // count by 2 off, byte mode
    crtc[0x18] = 0xE1;
    sequencer[0x00] |= 0x03;    // running
    sequencer[0x04] &= ~0x08;   // chain 4 off
    for (uint8_t i = 0; i < crtc.size(); i++)
        EXPECT_EQ(vga_register(VGA_CRTC, i), crtc[i]) << "CRTC " << int(i);
    for (uint8_t i = 0; i < sequencer.size(); i++)
        EXPECT_EQ(vga_register(VGA_SEQUENCER, i), sequencer[i]) << "sequencer " << int(i);
    for (uint8_t i = 0; i < graphics.size(); i++)
        EXPECT_EQ(vga_register(VGA_GRAPHICS, i), graphics[i]) << "graphics " << int(i);
    EXPECT_EQ(vga_register(VGA_ATTRIBUTE, 0x10), attribute_mode & ~0x20);
    EXPECT_EQ(vga_register(VGA_ATTRIBUTE, 0x13), 0);
    // Clearing bits 3 and 2 selects the 25 MHz dot clock; the other bits must stay as the BIOS set
    // them.
    EXPECT_EQ(vga_register(VGA_MISC_OUTPUT, 0), misc & ~0x0C);
    EXPECT_TRUE(machine_interrupts_enabled());
}

// One unit of the offset register is two bytes in each plane, and a byte position covers four
// pixels, hence the 8. A width of 320 gives 40, or 80 bytes a row; 327 still gives 40, and
// anything below 8 gives 0.
TEST_F(video_test, crtc_offset_is_the_virtual_width_over_8_rounded_down)
{
    const std::pair<int16_t, uint8_t> cases[] = {{320, 40}, {327, 40}, {8, 1}, {7, 0}, {640, 80}};
    for (auto [width, offset] : cases) {
        video_mode_modex_320_200(width);
        EXPECT_EQ(vga_register(VGA_CRTC, 0x13), offset) << width;
    }
}

// Pixels are stored with raw port writes and then looked up in the scanned-out picture, which
// checks the addressing as displayed and not just the register values.
TEST_F(video_test, mode_set_shows_plane_x_and_3_at_byte_y_times_80_plus_x_over_4_without_split)
{
    video_mode_modex_320_200(320);
    video_modex_clear_all();
    struct pixel {
        int x, y;
        uint8_t index;
        uint8_t rgb[3];   // DAC values
    };
    const pixel pixels[] = {
        {0, 0, 1, {63, 0, 0}},   {1, 0, 2, {0, 63, 0}},    {6, 0, 3, {0, 0, 63}},
        {9, 3, 4, {10, 20, 30}}, {319, 199, 5, {1, 2, 3}}, {160, 100, 6, {32, 33, 34}},
    };
    for (const pixel &p : pixels) {
        // x & 3 picks the plane and x / 4 the byte. Pixel (9, 3) lies in plane 1 at 3 x 80 + 2 =
        // 242, and (319, 199) in plane 3 at 15999, the last byte shown.
        indexed_port_write(SEQUENCER_INDEX, 0x02, static_cast<uint8_t>(1 << (p.x & 3)));
        pc_video_store(static_cast<uint16_t>(p.y * 80 + p.x / 4), p.index);
        video_palette_write_at(p.index, 1, p.rgb);
    }
    vga_picture picture;
    vga_scan_out(&picture);
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 200);
    auto rgb_at = [&](int x, int y) { return &picture.rgb[(y * 320 + x) * 3]; };
    for (const pixel &p : pixels) {
        // The picture has 8 bits a component: a 6-bit value is shifted up and its top two bits
        // fill the gap, so 63 becomes 255 and 32 becomes 130.
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(rgb_at(p.x, p.y)[k], (p.rgb[k] << 2) | (p.rgb[k] >> 4)) << p.x << "," << p.y;
    }
    // Counting all lit pixels shows that each store appears exactly once. A split or a wrong row
    // length could repeat a pixel elsewhere while the positions checked above still matched.
    int lit = 0;
    for (int y = 0; y < 200; y++) {
        for (int x = 0; x < 320; x++) {
            const uint8_t *c = rgb_at(x, y);
            lit += c[0] || c[1] || c[2];
        }
    }
    EXPECT_EQ(lit, static_cast<int>(std::size(pixels)));   // colour 0 is black after the BIOS set
}

TEST_F(video_test, clear_all_zeroes_all_four_planes_whatever_the_masks_were)
{
    video_mode_modex_320_200(320);
    indexed_port_write(SEQUENCER_INDEX, 0x02, 0x0F);
    for (uint32_t offset = 0; offset < 0x10000; offset += 0x1111)
        pc_video_store(static_cast<uint16_t>(offset), 0x55);
    pc_video_store(0xFFFF, 0x55);
    pc_video_load(0);   // latches 0x55: a store through a partial bit mask would keep them
    // Only bits 3-0 would now come from the processor. A zero stored through this mask would leave
    // 0x50 from the latched 0x55, and the map mask below would confine it to plane 0, so the clear
    // has to set both masks itself.
    indexed_port_write(GRAPHICS_INDEX, 0x08, 0x0F);
    indexed_port_write(SEQUENCER_INDEX, 0x02, 0x01);

    video_modex_clear_all();

    // Counts the nonzero bytes of all four 64 KB planes, so that a failed clear gives one message
    // and not thousands.
    int left = 0;
    for (int plane = 0; plane < 4; plane++) {
        for (uint32_t offset = 0; offset < 0x10000; offset++)
            left += vga_plane_byte(plane, static_cast<uint16_t>(offset)) != 0;
    }
    EXPECT_EQ(left, 0);
    EXPECT_EQ(vga_register(VGA_GRAPHICS, 0x08), 0xFF);
    EXPECT_EQ(vga_register(VGA_SEQUENCER, 0x02), 0x0F);
}

TEST_F(video_test, map_mask_is_written_only_when_it_changes_until_a_mode_set_or_a_forget)
{
    video_mode_modex_320_200(320);
    video_set_map_mask(0x05);
    EXPECT_EQ(vga_register(VGA_SEQUENCER, 0x02), 0x05);
    // The index port left at another register shows whether the next call wrote anything.
    pc_port_write(SEQUENCER_INDEX, 0x00);
    video_set_map_mask(0x05);
    video_set_map_mask(0xF5);   // the same planes: bits 7-4 are not the register's
    EXPECT_EQ(pc_port_read(SEQUENCER_INDEX), 0x00) << "the planes selected already";

    // The next map mask call must therefore write the index as well as the value. Data sent alone
    // would put 0x0A into the memory mode register, where its bit 3 turns chain 4 on.
    video_set_chain_4(0);   // leaves the index at the memory mode register
    video_set_map_mask(0x0A);
    EXPECT_EQ(vga_register(VGA_SEQUENCER, 0x02), 0x0A);
    EXPECT_EQ(vga_register(VGA_SEQUENCER, 0x04) & 0x08, 0) << "chain-4 is not written over";

    // Written behind the module's back: a forget, or a mode set, makes the next call write.
    indexed_port_write(SEQUENCER_INDEX, 0x02, 0x01);
    video_map_mask_forget();
    // The same mask as in the last call: without the forget it would be taken as already selected,
    // and the register would keep the 0x01 written directly.
    video_set_map_mask(0x0A);
    EXPECT_EQ(vga_register(VGA_SEQUENCER, 0x02), 0x0A);
    video_mode_modex_320_200(320);
    EXPECT_EQ(vga_register(VGA_SEQUENCER, 0x02), 0x0F);
    video_set_map_mask(0x0A);
    EXPECT_EQ(vga_register(VGA_SEQUENCER, 0x02), 0x0A);
    video_modex_clear_all();
    video_set_map_mask(0x0A);
    EXPECT_EQ(vga_register(VGA_SEQUENCER, 0x02), 0x0A) << "the clear selects all planes";
}

// The second store puts 0xAA and 0xBB at the end of the window and 0xCC and 0xDD at its start. The
// third then replaces the first two, which is why 0x77 and 0x88 are expected there; the order of
// the stores matters.
TEST_F(video_test, four_byte_stores_go_low_byte_first_and_wrap_at_the_end_of_the_window)
{
    video_mode_modex_320_200(320);
    video_modex_clear_all();
    video_set_map_mask(0x04);
    pc_video_store_four(0x1000, 0x44332211);
    pc_video_store_four(0xFFFE, 0xDDCCBBAA);
    // 0xFFFC is the last offset at which four bytes fit without wrapping, so the unwrapped store
    // is used at its limit.
    pc_video_store_four_unwrapped(0xFFFC, 0x88776655);
    const std::pair<uint16_t, uint8_t> expected[] = {
        {0x1000, 0x11}, {0x1001, 0x22}, {0x1002, 0x33}, {0x1003, 0x44}, {0xFFFC, 0x55},
        {0xFFFD, 0x66}, {0xFFFE, 0x77}, {0xFFFF, 0x88}, {0x0000, 0xCC}, {0x0001, 0xDD},
    };
    for (const auto &[offset, value] : expected) {
        EXPECT_EQ(vga_plane_byte(2, offset), value) << offset;
        EXPECT_EQ(vga_plane_byte(1, offset), 0) << offset << ": only the planes of the mask";
    }
}

TEST_F(video_test, fills_wrap_and_copies_through_the_latches_move_all_four_planes)
{
    video_mode_modex_320_200(320);
    video_modex_clear_all();
    video_set_map_mask(0x03);
    pc_video_fill(0xFFFE, 0x5A, 5);
    for (uint16_t offset : {0xFFFE, 0xFFFF, 0x0000, 0x0001, 0x0002}) {
        EXPECT_EQ(vga_plane_byte(0, offset), 0x5A) << offset;
        EXPECT_EQ(vga_plane_byte(1, offset), 0x5A) << offset;
        EXPECT_EQ(vga_plane_byte(2, offset), 0) << offset << ": only the planes of the mask";
    }
    EXPECT_EQ(vga_plane_byte(0, 0x0003), 0);

    // Each plane gets its own value, 0x10 to 0x13, in the last and the first byte of the window.
    // The copy below then has to wrap in its source and keep the planes apart.
    for (int plane = 0; plane < 4; plane++) {
        video_set_map_mask(static_cast<uint8_t>(1 << plane));
        pc_video_fill(0xFFFF, static_cast<uint8_t>(0x10 + plane), 2);
    }
    video_set_map_mask(0x0F);
    // In write mode 1 a store writes the latches, filled by the preceding read, and ignores the
    // processor's byte. One read and one store thus move four planes, provided the map mask
    // selects them all.
    video_set_write_mode_latches(1);
    pc_video_copy(0x2000, 0xFFFF, 2);
    video_set_write_mode_latches(0);
    for (int plane = 0; plane < 4; plane++) {
        EXPECT_EQ(vga_plane_byte(plane, 0x2000), 0x10 + plane);
        EXPECT_EQ(vga_plane_byte(plane, 0x2001), 0x10 + plane);
    }
    // Were write mode 1 still in force, plane 3 would receive the latched 0x13 instead of 0x77.
    pc_video_store(0x2002, 0x77);
    EXPECT_EQ(vga_plane_byte(3, 0x2002), 0x77) << "write mode 0 again";
}

// Row r, byte i takes source[r + 10 x i]: the source runs down columns 10 bytes apart while the
// screen advances 80 bytes a row. With the inverting table, row 2, byte 1 reads 12 and stores 243.
TEST_F(video_test, column_stores_take_every_strideth_byte_through_the_table)
{
    video_mode_modex_320_200(320);
    video_modex_clear_all();
    video_set_map_mask(0x01);
    uint8_t source[3 * 10 + 3];
    uint8_t table[256];
    for (int i = 0; i < 256; i++)
        table[i] = static_cast<uint8_t>(255 - i);
    for (int i = 0; i < static_cast<int>(sizeof source); i++)
        source[i] = static_cast<uint8_t>(i);
    pc_video_store_column<3, true, 10, 80>(0x100, source, 3, table);
    // The variant without a table is passed a null one and must store the source bytes unchanged.
    pc_video_store_column<2, false, 10, 80>(0x200, source, 3, nullptr);
    for (int row = 0; row < 3; row++) {
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(vga_plane_byte(0, static_cast<uint16_t>(0x100 + 80 * row + i)),
                      255 - (row + 10 * i))
                << row << " " << i;
        // The byte just right of the column must stay clear, so a store wider than the width asked
        // for is caught.
        EXPECT_EQ(vga_plane_byte(0, static_cast<uint16_t>(0x100 + 80 * row + 3)), 0);
        EXPECT_EQ(vga_plane_byte(0, static_cast<uint16_t>(0x200 + 80 * row)), row);
        EXPECT_EQ(vga_plane_byte(0, static_cast<uint16_t>(0x201 + 80 * row)), row + 10);
        EXPECT_EQ(vga_plane_byte(0, static_cast<uint16_t>(0x202 + 80 * row)), 0);
    }
}

// Ties a setter to the register and the single bit it may change. The name only labels failures.
struct bit_operation_case {
    const char *name;
    void (*set)(int16_t enabled);
    register_ref reg;
    uint8_t bit;
};

TEST_F(video_test, single_bit_operations_change_their_bit_only)
{
    const bit_operation_case cases[] = {
        {"chain 4", video_set_chain_4, {VGA_SEQUENCER, 0x04}, 0x08},
        {"read mode compare", video_set_read_mode_compare, {VGA_GRAPHICS, 0x05}, 0x08},
        {"write protect", video_set_crtc_write_protect, {VGA_CRTC, 0x11}, 0x80},
        {"doubleword", video_set_crtc_doubleword_mode, {VGA_CRTC, 0x14}, 0x40},
        {"count by four", video_set_crtc_count_by_four, {VGA_CRTC, 0x14}, 0x20},
        {"count by two", video_set_crtc_count_by_two, {VGA_CRTC, 0x17}, 0x08},
        {"byte mode", video_set_crtc_byte_mode, {VGA_CRTC, 0x17}, 0x40},
        {"pixel panning mode", video_set_pixel_panning_mode, {VGA_ATTRIBUTE, 0x10}, 0x20},
    };
    video_mode_13h();
    for (const bit_operation_case &c : cases) {
        // Read anew for each row, because rows share registers: the doubleword row leaves its bit
        // clear in CRTC 0x14 before the count by four row starts.
        const uint8_t others = value_of(c.reg) & ~c.bit;
        // Two rounds give both a change from 0 to 1 and one from 1 to 0, whatever state the mode
        // set left the bit in.
        for (int16_t enabled : {1, 0, 1, 0}) {
            c.set(enabled);
            EXPECT_EQ(value_of(c.reg), others | (enabled ? c.bit : 0)) << c.name << " " << enabled;
            EXPECT_TRUE(machine_interrupts_enabled()) << c.name;
        }
    }
}

TEST_F(video_test, sequencer_reset_sets_bits_1_and_0_and_dot_clock_clears_bits_3_and_2)
{
    video_mode_13h();
    const uint8_t upper = vga_register(VGA_SEQUENCER, 0x00) & ~0x03;
    // The first argument is bit 1 and the second bit 0, so {1, 0} gives 0x02. The upper bits of
    // the register must survive.
    const std::pair<std::pair<int16_t, int16_t>, uint8_t> cases[] = {
        {{0, 1}, 0x01}, {{1, 0}, 0x02}, {{0, 0}, 0x00}, {{1, 1}, 0x03}};
    for (auto [bits, low] : cases) {
        video_set_sequencer_reset(bits.first, bits.second);
        EXPECT_EQ(vga_register(VGA_SEQUENCER, 0x00), upper | low)
            << bits.first << " " << bits.second;
    }
    // Sets bits 3 and 2 beforehand so that clearing them can be seen: 0xEF & ~0x0C is 0xE3.
    pc_port_write(0x3C2, 0xEF);
    video_set_dot_clock_25mhz();
    EXPECT_EQ(vga_register(VGA_MISC_OUTPUT, 0), 0xE3);
    EXPECT_TRUE(machine_interrupts_enabled());
}

struct line_compare_case {
    int16_t line;
    uint16_t programmed;
    int16_t panning_reset;
};

TEST_F(video_test, line_compare_spreads_10_bits_over_three_registers_and_sets_the_panning_mode)
{
    // Any negative line means no split and programs 0x3FF, the highest value. 0x2AA has bit 9 set
    // and bit 8 clear, and 0x155 the reverse, so exchanging the two overflow bits would be
    // noticed.
    const line_compare_case cases[] = {
        {-1, 0x3FF, 1},    {-300, 0x3FF, 0},  {0x1E1, 0x1E1, 1}, {201, 201, 0},
        {0x2AA, 0x2AA, 1}, {0x155, 0x155, 0}, {0, 0, 1},         {0x3FF, 0x3FF, 0},
    };
    video_mode_modex_320_200(320);   // the CRTC write protect is on, as when the menu sets it
    // These three keep the bits that do not belong to the setting, with its own bits masked out.
    // Each case can then be checked in full, and none depends on what the case before it left.
    const uint8_t overflow = vga_register(VGA_CRTC, 0x07) & ~0x10;
    const uint8_t max_scan_line = vga_register(VGA_CRTC, 0x09) & ~0x40;
    const uint8_t mode_control = vga_register(VGA_ATTRIBUTE, 0x10) & ~0x20;
    for (const line_compare_case &c : cases) {
        video_set_line_compare(c.line, c.panning_reset);
        EXPECT_EQ(vga_register(VGA_CRTC, 0x18), c.programmed & 0xFF) << c.line;
        EXPECT_EQ(vga_register(VGA_CRTC, 0x07), overflow | ((c.programmed >> 8 & 1) << 4))
            << c.line;
        EXPECT_EQ(vga_register(VGA_CRTC, 0x09), max_scan_line | ((c.programmed >> 9 & 1) << 6))
            << c.line;
        EXPECT_EQ(vga_register(VGA_ATTRIBUTE, 0x10), mode_control | (c.panning_reset ? 0x20 : 0))
            << c.line;
        EXPECT_TRUE(machine_interrupts_enabled());
    }
}

TEST_F(video_test, horizontal_panning_takes_0_to_16_ignores_the_rest_and_leaves_interrupts_alone)
{
    video_mode_modex_320_200(320);
    // Interrupts are turned off first because the other setters are only checked to end with them
    // on. This one must not turn them on for a caller that has them off.
    pc_interrupts_disable();
    video_set_horizontal_pixel_panning(6);
    EXPECT_FALSE(machine_interrupts_enabled());
    pc_interrupts_enable();
    EXPECT_EQ(vga_register(VGA_ATTRIBUTE, 0x13), 6);
    const uint8_t mode_control = vga_register(VGA_ATTRIBUTE, 0x10);
    // Masked to four bits, 17 would become 1, and -1 and 255 would become 15. The 6 staying in
    // place shows that they are refused and not truncated.
    for (int16_t pan : {17, -1, 255, 0x106}) {
        video_set_horizontal_pixel_panning(pan);
        EXPECT_EQ(vga_register(VGA_ATTRIBUTE, 0x13), 6) << pan;
    }
    for (int16_t pan : {0, 15, 16}) {
        // Starting from 6 each time makes every accepted value a visible change, including 0 and
        // 16, which both end up as 0.
        video_set_horizontal_pixel_panning(6);
        video_set_horizontal_pixel_panning(pan);
        EXPECT_EQ(vga_register(VGA_ATTRIBUTE, 0x13), pan & 0x0F) << pan;   // a 4-bit register
    }
    EXPECT_EQ(vga_register(VGA_ATTRIBUTE, 0x10), mode_control);
}

TEST_F(video_test, attribute_writes_reset_the_flip_flop_before_their_index)
{
    video_mode_modex_320_200(320);
    const uint8_t mode_control = vga_register(VGA_ATTRIBUTE, 0x10);
    // The read puts the flip-flop in a known state, so the following write is taken as an index:
    // register 0x10, with bit 5 keeping the display on. Without a reset of its own, the panning
    // call would have its index stored there as data.
    pc_port_read(INPUT_STATUS_1);
    pc_port_write(ATTRIBUTE_PORT, 0x30);   // the flip-flop now expects data
    video_set_horizontal_pixel_panning(4);
    EXPECT_EQ(vga_register(VGA_ATTRIBUTE, 0x13), 4);
    // The same trap with register 0x13 selected: an index taken as data would overwrite the
    // panning of 4, which the last check rules out.
    pc_port_write(ATTRIBUTE_PORT, 0x33);
    video_set_pixel_panning_mode(1);
    EXPECT_EQ(vga_register(VGA_ATTRIBUTE, 0x10), mode_control | 0x20);
    EXPECT_EQ(vga_register(VGA_ATTRIBUTE, 0x13), 4);
}

TEST_F(video_test, start_address_writes_the_high_byte_then_the_low_byte)
{
    video_mode_modex_320_200(320);
    // Most of these have two different bytes, so exchanging high and low fails. 0x00FF followed by
    // 0xFF00 changes both registers fully.
    for (uint16_t address : {0x1234, 0x00FF, 0xFF00, 0x5010, 0x0000}) {
        video_set_start_address(address);
        EXPECT_EQ(vga_register(VGA_CRTC, 0x0C), address >> 8) << address;
        EXPECT_EQ(vga_register(VGA_CRTC, 0x0D), address & 0xFF) << address;
        // The index port reads back the register selected last, which reveals the order of the two
        // writes.
        EXPECT_EQ(pc_port_read(CRTC_INDEX), 0x0D) << "the low byte goes last";
        EXPECT_TRUE(machine_interrupts_enabled());
    }
}

// A wait that only tested for the retrace bit would return at once on the second call, still in
// frame 1. It has to see the current retrace end first, so call n returns in frame n.
TEST_F(video_test, retrace_wait_returns_at_the_start_of_the_next_retrace)
{
    video_mode_modex_320_200(320);
    for (uint32_t frame = 1; frame <= 3; frame++) {
        video_wait_vertical_retrace();   // from the second call on, it starts inside a retrace
        const uint64_t now = machine_time_us();
        EXPECT_EQ(clock_retrace_frame(), frame);
        EXPECT_GE(static_cast<double>(now), frame * CLOCK_FRAME_US);
        // The upper bound allows for the polling: the wait may notice the retrace less than three
        // port accesses after it starts, but no later.
        EXPECT_LT(static_cast<double>(now), frame * CLOCK_FRAME_US + 3 * CLOCK_PORT_ACCESS_US);
        EXPECT_TRUE(pc_port_read(INPUT_STATUS_1) & 0x08);
    }
}

// The write is checked against the DAC before the read is tried, so matching errors in the two
// transfers, such as the same wrong order of components, cannot cancel out.
TEST_F(video_test, palette_written_is_what_the_dac_holds_and_reads_back)
{
    const palette p = pattern_palette();
    video_palette_write(p.data());
    EXPECT_EQ(dac_contents(), p);
    palette read;
    read.fill(0xEE);
    video_palette_read(read.data());
    EXPECT_EQ(read, p);
    EXPECT_TRUE(machine_interrupts_enabled());
}

TEST_F(video_test, palette_transfers_at_an_entry_touch_only_their_entries)
{
    const palette p = pattern_palette();
    video_palette_write(p.data());
    const uint8_t values[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    video_palette_write_at(250, 3, values);
    palette expected = p;
    std::memcpy(&expected[250 * 3], values, sizeof values);
    EXPECT_EQ(dac_contents(), expected);

    uint8_t read[3 * 4];
    std::memset(read, 0xEE, sizeof read);
    // Entries 249 to 251 straddle the edge of the written range: one old entry, then two new ones.
    // The buffer has room for a fourth, whose first byte must keep 0xEE.
    video_palette_read_at(249, 3, read);
    EXPECT_EQ(std::vector<uint8_t>(read, read + 9),
              std::vector<uint8_t>(&expected[249 * 3], &expected[252 * 3]));
    EXPECT_EQ(read[9], 0xEE);
}

TEST_F(video_test, write_all_sets_every_entry_to_one_colour)
{
    // The pattern gives the DAC varied contents first, so an entry skipped by the fill below is
    // noticed.
    video_palette_write(pattern_palette().data());
    video_palette_write_all_rgb(1, 2, 3);
    for (int n = 0; n < VGA_PALETTE_LENGTH; n++) {
        uint8_t rgb[3];
        vga_dac_entry(static_cast<uint8_t>(n), rgb);
        ASSERT_EQ(rgb[0], 1) << n;
        ASSERT_EQ(rgb[1], 2) << n;
        ASSERT_EQ(rgb[2], 3) << n;
    }
    video_palette_write_all_colour(COLOUR_BLACK);
    palette black{};
    EXPECT_EQ(dac_contents(), black);
}
