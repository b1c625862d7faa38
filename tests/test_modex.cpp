// Tests of the drawing primitives through the emulated VGA: which plane bytes a fill changes,
// the map-mask writes and stores it costs, the checkerboard, the clipped lines and the pages.
#include "render/modex.h"

#include <unistd.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "machine.h"
#include "support.h"
#include "hardware/video.h"

namespace {

// One plane holds every offset a uint16_t can express, 0 to 65535.
constexpr int PLANE_BYTES = 65536;
constexpr uint8_t SEQUENCER_MAP_MASK = 0x02;
constexpr uint8_t BACKGROUND = 0;   // what the mode set leaves in every plane

// A plane and a byte offset in it.
using location = std::pair<int, int>;
using plane_bytes = std::vector<uint8_t>;

// Takes a snapshot of all four planes, laid end to end: the byte at offset 5 of plane 2 is at
// index 2 * 65536 + 5 = 131077. The function changes() undoes this with a division and a
// remainder.
plane_bytes planes_read()
{
    plane_bytes p(4 * PLANE_BYTES);
    for (int plane = 0; plane < 4; plane++)
        for (int offset = 0; offset < PLANE_BYTES; offset++)
            p[plane * PLANE_BYTES + offset] = vga_plane_byte(plane, static_cast<uint16_t>(offset));
    return p;
}

// Every byte that differs between two snapshots, with its new value.
std::map<location, uint8_t> changes(const plane_bytes &before, const plane_bytes &after)
{
    // A byte rewritten with the value it already had does not appear here. Tests must therefore
    // draw in a colour that differs from what the planes hold, and clear them between cases that
    // reuse a colour.
    std::map<location, uint8_t> changed;
    for (int i = 0; i < 4 * PLANE_BYTES; i++)
        if (before[i] != after[i])
            changed[{i / PLANE_BYTES, i % PLANE_BYTES}] = after[i];
    return changed;
}

// Where the pixel (x, y) of a target lives: linear index origin + 320 y + x, plane p mod 4,
// byte p div 4, both with floor semantics.
location pixel_location(int32_t origin, int x, int y)
{
    // Plain division would round a negative index towards zero, hence the two branches. For p = -5
    // the byte is -((5 + 3) / 4) = -2 and the plane is -5 + 8 = 3; the mask then wraps byte -2 to
    // offset 65534.
    int32_t p = origin + 320 * y + x;
    int32_t byte = p >= 0 ? p / 4 : -((-p + 3) / 4);
    return {static_cast<int>(p - 4 * byte), static_cast<int>(byte & 0xFFFF)};
}

// What one call of a primitive costs: map-mask writes (two port accesses each, one virtual
// microsecond apiece, no other port touched) and bytes stored into video memory (counted by
// the machine per frame).
struct cost {
    uint64_t mask_writes;
    uint32_t stores;
};

// Measures the draw between two retrace waits. The first wait closes the frame in progress, so
// earlier stores are not counted; the second ends the frame that holds the draw and so delivers
// its store count. The handler assigns the count and does not add to it, so the draw has to fit in
// one frame.
cost cost_of(const std::function<void()> &draw)
{
    uint32_t stores = 0;
    machine_set_frame_handler([&](const machine_frame &f) { stores = f.vram_stores; });
    video_wait_vertical_retrace();
    const uint64_t start = machine_time_us();
    draw();
    // Read before the second wait, whose own time would otherwise be charged to the draw.
    const uint64_t spent = machine_time_us() - start;
    video_wait_vertical_retrace();
    // The handler holds a reference to a local variable, so it must be removed before the function
    // returns.
    machine_set_frame_handler(nullptr);
    // Two microseconds make one mask write: 6 microseconds spent are 3 writes.
    return cost{spent / 2, stores};
}

class modex_test : public fresh_state {
protected:
    void SetUp() override
    {
        // The common state is reset first, because the mode set must act on the fresh machine.
        fresh_state::SetUp();
        video_mode_modex_320_200(320);
    }

    // Draws and returns what changed in the planes.
    std::map<location, uint8_t> changes_of(const std::function<void()> &draw)
    {
        // The snapshots lie outside the draw, so a test can pass a draw that itself calls
        // cost_of() and get the changes and the cost of one and the same call.
        const plane_bytes before = planes_read();
        draw();
        return changes(before, planes_read());
    }
};

// The bytes a flat fill of r in colour c must leave changed: exactly its pixels.
std::map<location, uint8_t> flat_pixels(int32_t origin, const region2d &r, uint8_t c)
{
    // A region of zero width or height gives an empty map. The line tests use this to say that
    // nothing may be drawn.
    std::map<location, uint8_t> expected;
    for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++)
            expected[pixel_location(origin, x, y)] = c;
    return expected;
}

// Quads touched per row times rows: one store per quad and row, never more.
uint32_t quad_stores(const region2d &r)
{
    // The quad number is floored like the byte in pixel_location(). For x = -3 and w = 4 the quads
    // run from -1 to 0, two stores per row, while truncation would count one. Counting from x
    // alone is enough because the page origins and the row length of 320 are multiples of 4.
    auto quad = [](int x) { return x >= 0 ? x / 4 : -((-x + 3) / 4); };
    return static_cast<uint32_t>(r.h * (quad(r.x + r.w - 1) - quad(r.x) + 1));
}

}   // namespace

TEST(brivane_modex_page_origin, minus_1_is_the_status_bar_0_is_page_0_and_every_other_page_1)
{
    EXPECT_EQ(brivane_modex_page_origin(-1), 0);
    EXPECT_EQ(brivane_modex_page_origin(0), 15188);
    // Page numbers are not checked against a range: anything but -1 and 0, up to both ends of
    // int16_t, lands on page 1.
    for (int16_t page : {1, 2, -2, 7, INT16_MAX, INT16_MIN})
        EXPECT_EQ(brivane_modex_page_origin(page), 85588) << page;
}

// --- flat fill ---------------------------------------------------------------------------

TEST_F(modex_test, a_rectangle_inside_one_quad_is_one_column_of_stores_with_one_mask)
{
    struct quad_case {
        int16_t x, w;
        uint8_t mask;
    };
    // Bit n of the mask stands for the pixel with x mod 4 = n. Pixels 5 and 6 are columns 1 and 2
    // of their quad, so they give 0x06 just as pixels 1 and 2 do.
    const quad_case cases[] = {{1, 2, 0x06}, {1, 3, 0x0E}, {1, 1, 0x02}, {2, 1, 0x04},
                               {0, 3, 0x07}, {3, 1, 0x08}, {5, 2, 0x06}};
    for (const quad_case &c : cases) {
        const region2d r{c.x, 10, c.w, 3};
        cost spent = cost_of([&] { brivane_modex_draw_filled_rectangle_flat(0, 0x2A, &r); });
        EXPECT_EQ(spent.mask_writes, 1u) << "x " << c.x << " w " << c.w;
        EXPECT_EQ(spent.stores, 3u) << "x " << c.x << " w " << c.w;
        // The register keeps the last mask written. As the fill wrote one mask, this is the one it
        // drew with.
        EXPECT_EQ(vga_register(VGA_SEQUENCER, SEQUENCER_MAP_MASK), c.mask)
            << "x " << c.x << " w " << c.w;
    }
}

TEST_F(modex_test, quad_aligned_rectangles_are_written_as_full_quads_only)
{
    // Pixels 8 to 19 are quads 2 to 4: 3 stores in each of 5 rows make the 15 expected below, for
    // 60 pixels.
    const region2d r{8, 4, 12, 5};
    cost spent;
    auto changed = changes_of(
        [&] { spent = cost_of([&] { brivane_modex_draw_filled_rectangle_flat(0, 0x77, &r); }); });
    EXPECT_EQ(changed, flat_pixels(MODEX_PAGE_0_ORIGIN, r, 0x77));
    EXPECT_EQ(spent.mask_writes, 1u);
    EXPECT_EQ(spent.stores, 15u);
    EXPECT_EQ(vga_register(VGA_SEQUENCER, SEQUENCER_MAP_MASK), 0x0F);
}

TEST_F(modex_test, a_negative_x_is_counted_from_the_byte_holding_pixel_0_of_the_row)
{
    // Page 0's row 0 starts at byte 3797 of each plane.
    const region2d five{-5, 0, 2, 1};
    EXPECT_EQ(changes_of([&] { brivane_modex_draw_filled_rectangle_flat(0, 0x31, &five); }),
              (std::map<location, uint8_t>{{{3, 3795}, 0x31}, {{0, 3796}, 0x31}}));
    video_modex_clear_all();
    const region2d three{-3, 0, 4, 1};
    EXPECT_EQ(changes_of([&] { brivane_modex_draw_filled_rectangle_flat(0, 0x32, &three); }),
              (std::map<location, uint8_t>{
                  {{1, 3796}, 0x32}, {{2, 3796}, 0x32}, {{3, 3796}, 0x32}, {{0, 3797}, 0x32}}));
}

TEST_F(modex_test,
       a_flat_fill_changes_exactly_its_pixels_with_one_store_per_quad_and_at_most_3_masks)
{
    // The shapes cover narrow fills within and across quads, both edges partial, negative x, and x
    // beyond the row. For {1, 1, 10, 3} the pixels 1 to 10 split into 1 to 3, the whole quad 4 to
    // 7, and 8 to 10: three masks and 3 * 3 = 9 stores. The region {2, 5, 319, 2} runs one pixel
    // past its row, into the first pixel of the next.
    const std::pair<int16_t, region2d> cases[] = {
        {0, {0, 0, 1, 1}},   {0, {1, 7, 2, 1}},      {0, {3, 2, 2, 4}},   {0, {1, 1, 10, 3}},
        {0, {2, 5, 319, 2}}, {0, {-148, 0, 150, 3}}, {0, {-7, 3, 9, 2}},  {1, {2221, 380, 3, 6}},
        {1, {317, 0, 7, 2}}, {-1, {0, 0, 320, 2}},   {-1, {5, 40, 6, 7}}, {0, {4, 199, 4, 1}},
    };
    for (const auto &[page, r] : cases) {
        // The cases share one colour and some overlap, so pixels left from an earlier case would
        // be missing from the changes.
        video_modex_clear_all();
        cost spent;
        auto changed = changes_of([&] {
            spent = cost_of([&] { brivane_modex_draw_filled_rectangle_flat(page, 0xC5, &r); });
        });
        EXPECT_EQ(changed, flat_pixels(brivane_modex_page_origin(page), r, 0xC5))
            << "page " << page << " {" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "}";
        EXPECT_LE(spent.mask_writes, 3u) << r.x << " " << r.w;
        EXPECT_EQ(spent.stores, quad_stores(r)) << r.x << " " << r.w;
    }
}

TEST_F(modex_test, fills_never_read_video_memory)
{
    // A load fills the latches; the fills must leave them as they were.
    pc_video_store(100, 0x5A);
    // The byte loaded was just given a value, so the latches differ from what a load of blank
    // memory would leave. A fill that read its target would show up.
    pc_video_load(100);
    const uint32_t latches = vga_latches();
    // Pixels -3 to 26 leave a partial quad at both ends. There the fill has to spare neighbouring
    // pixels, which it must do by the map mask and not by reading the byte first.
    const region2d r{-3, 2, 30, 9};
    brivane_modex_draw_filled_rectangle_flat(0, 0x11, &r);
    brivane_modex_draw_filled_rectangle_checkered(1, 0x11, &r, 0x22);
    EXPECT_EQ(vga_latches(), latches);
}

// --- checkered fill ----------------------------------------------------------------------

TEST_F(modex_test, a_checkered_pixel_takes_the_colour_of_the_parity_of_x_plus_y)
{
    // Neither colour is 0, since a pixel drawn in the cleared value would not count as changed.
    constexpr uint8_t EVEN = 0x1C, ODD = 0xE0;
    struct pixel_case {
        int16_t x, y;
        uint8_t expected;
    };
    // The sum decides, not x or y alone: 10 + 3 is odd and 10 + 4 is even. Negative sums follow
    // the same rule, so -3 + -1 = -4 is even and -2 + 1 = -1 is odd.
    const pixel_case cases[] = {{10, 3, ODD}, {11, 3, EVEN}, {10, 4, EVEN},  {11, 4, ODD},
                                {-1, 0, ODD}, {-2, 1, ODD},  {-3, -1, EVEN}, {2, 1, ODD}};
    for (const pixel_case &c : cases) {
        video_modex_clear_all();
        const region2d r{c.x, c.y, 1, 1};
        auto changed =
            changes_of([&] { brivane_modex_draw_filled_rectangle_checkered(0, EVEN, &r, ODD); });
        EXPECT_EQ(changed, (std::map<location, uint8_t>{
                               {pixel_location(MODEX_PAGE_0_ORIGIN, c.x, c.y), c.expected}}))
            << c.x << ", " << c.y;
    }
}

TEST_F(modex_test, checkered_fills_follow_the_pattern_over_every_shape_with_at_most_9_masks)
{
    constexpr uint8_t EVEN = 0x03, ODD = 0xFC;
    // The regions start at different columns and on both parities, with widths that end at
    // different places in a quad, because the masks needed depend on all of these.
    const region2d cases[] = {
        {0, 0, 1, 1}, {1, 0, 2, 5},  {1, 1, 3, 4},      {2, 3, 2, 2}, {3, 0, 1, 6},
        {0, 0, 4, 4}, {1, 1, 11, 7}, {2, 2, 17, 3},     {3, 5, 6, 1}, {-5, -3, 12, 5},
        {6, 9, 3, 2}, {5, 0, 2, 1},  {-148, 1, 300, 2},
    };
    for (const region2d &r : cases) {
        video_modex_clear_all();
        cost spent;
        auto changed = changes_of([&] {
            spent =
                cost_of([&] { brivane_modex_draw_filled_rectangle_checkered(0, EVEN, &r, ODD); });
        });
        std::map<location, uint8_t> expected;
        // The parity is taken with & 1, which gives 1 for negative odd sums too; % 2 would give -1
        // there.
        for (int y = r.y; y < r.y + r.h; y++)
            for (int x = r.x; x < r.x + r.w; x++)
                expected[pixel_location(MODEX_PAGE_0_ORIGIN, x, y)] = ((x + y) & 1) ? ODD : EVEN;
        EXPECT_EQ(changed, expected)
            << "{" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "}";
        EXPECT_LE(spent.mask_writes, 9u) << r.x << " " << r.w;
    }
}

TEST_F(modex_test, checkered_rectangles_side_by_side_continue_one_pattern_on_screen)
{
    std::vector<uint8_t> palette(VGA_PALETTE_BYTES);
    palette_generate_332_palette(palette.data());
    video_palette_write(palette.data());
    // The corners have the sums 110, 121 and 117, so the first starts on an even pixel and the
    // other two on odd ones. A pattern counted from each rectangle's own corner would break at the
    // seams.
    const region2d left{90, 20, 11, 7}, right{101, 20, 9, 7}, below{90, 27, 20, 3};
    brivane_modex_draw_filled_rectangle_checkered(0, 0xFF, &left, 0x00);
    brivane_modex_draw_filled_rectangle_checkered(0, 0xFF, &right, 0x00);
    brivane_modex_draw_filled_rectangle_checkered(0, 0xFF, &below, 0x00);
    // The start address counts bytes of a plane, four pixels each: 15188 / 4 = 3797.
    video_set_start_address(MODEX_PAGE_0_ORIGIN / 4);
    vga_picture picture;
    vga_scan_out(&picture);
    for (int y = 20; y < 30; y++)
        for (int x = 90; x < 110; x++) {
            const uint8_t expected = ((x + y) & 1) ? 0x00 : 0xFF;
            // The picture has three bytes per pixel and 320 pixels per row: pixel (90, 20) starts
            // at (20 * 320 + 90) * 3 = 19470.
            const size_t i = (static_cast<size_t>(y) * 320 + x) * 3;
            ASSERT_EQ(picture.rgb[i], expected) << x << ", " << y;
            ASSERT_EQ(picture.rgb[i + 2], expected) << x << ", " << y;
        }
}

TEST_F(modex_test, equal_colours_make_the_checkered_fill_a_flat_fill)
{
    // Pixels -3 to 9 make a partial quad, two whole ones and another partial one. That is three
    // masks, as for a flat fill, and 4 stores in each of 4 rows, 16 in all.
    const region2d r{-3, 5, 13, 4};
    cost spent;
    auto changed = changes_of([&] {
        spent = cost_of([&] { brivane_modex_draw_filled_rectangle_checkered(1, 0x48, &r, 0x48); });
    });
    EXPECT_EQ(changed, flat_pixels(MODEX_PAGE_1_ORIGIN, r, 0x48));
    EXPECT_EQ(spent.mask_writes, 3u);
    EXPECT_EQ(spent.stores, quad_stores(r));
}

// --- clipped lines -----------------------------------------------------------------------

struct line_case {
    int16_t a, b, at;   // hline: l, r, y; vline: t, b, x
    int first, end;     // the pixels drawn along the line, first .. end - 1; none when equal
};

TEST_F(modex_test, a_horizontal_line_draws_only_its_pixels_inside_the_clip_rectangle)
{
    const region2d clip{40, 30, 50, 20};   // x 40 .. 89, y 30 .. 49
    // The right end is exclusive: a line from 10 to 40 stops at pixel 39, one short of the clip
    // rectangle, and draws nothing. Likewise one from 90 starts just past the last column, 89.
    const line_case cases[] = {
        {30, 45, 35, 40, 45},   // l = region.x - 10 to r = region.x + 5
        {85, 200, 30, 85, 90}, {50, 60, 49, 50, 60}, {-5, 300, 40, 40, 90},
        {41, 42, 31, 41, 42},  {45, 60, 50, 0, 0},   // the row y = region.y + region.h
        {45, 60, 29, 0, 0},    {90, 100, 35, 0, 0},  {10, 40, 35, 0, 0},
    };
    for (const line_case &c : cases) {
        video_modex_clear_all();
        auto changed =
            changes_of([&] { brivane_modex_draw_hline_clipped(0, c.a, c.b, c.at, 0x9D, &clip); });
        // For a line that is clipped away, first equals end; the width is then 0 and no change at
        // all is expected.
        const region2d drawn{static_cast<int16_t>(c.first), c.at,
                             static_cast<int16_t>(c.end - c.first), 1};
        EXPECT_EQ(changed, flat_pixels(MODEX_PAGE_0_ORIGIN, drawn, 0x9D))
            << c.a << " .. " << c.b << " at " << c.at;
    }
}

TEST_F(modex_test, a_vertical_line_draws_only_its_pixels_inside_the_clip_rectangle)
{
    const region2d clip{40, 30, 50, 20};
    // The bottom end is exclusive too: a line from 10 to 30 misses row 30, where the clip
    // rectangle begins, and one from 50 starts just below its last row, 49.
    const line_case cases[] = {
        {20, 35, 40, 30, 35}, {45, 80, 89, 45, 50}, {0, 200, 60, 30, 50},
        {33, 34, 41, 33, 34}, {35, 45, 90, 0, 0},   // the column x = region.x + region.w
        {35, 45, 39, 0, 0},   {50, 60, 60, 0, 0},   {10, 30, 60, 0, 0},
    };
    for (const line_case &c : cases) {
        // Here x comes before the two ends, while the horizontal line takes its y after them.
        video_modex_clear_all();
        auto changed =
            changes_of([&] { brivane_modex_draw_vline_clipped(0, c.at, c.a, c.b, 0x9D, &clip); });
        const region2d drawn{c.at, static_cast<int16_t>(c.first), 1,
                             static_cast<int16_t>(c.end - c.first)};
        EXPECT_EQ(changed, flat_pixels(MODEX_PAGE_0_ORIGIN, drawn, 0x9D))
            << c.a << " .. " << c.b << " at " << c.at;
    }
}

// --- targets -----------------------------------------------------------------------------

TEST_F(modex_test, each_page_shows_on_screen_when_the_display_starts_at_its_origin)
{
    std::vector<uint8_t> palette(VGA_PALETTE_BYTES);
    palette_generate_332_palette(palette.data());
    video_palette_write(palette.data());
    const region2d r{10, 20, 3, 2};
    const std::pair<int16_t, int32_t> cases[] = {{-1, 0},    {0, 15188},  {1, 85588},
                                                 {5, 85588}, {-2, 85588}, {INT16_MIN, 85588}};
    for (const auto &[page, origin] : cases) {
        // Four of these page numbers draw to the same memory. Without the clear, the square left
        // by one would let a later fill pass that went elsewhere.
        video_modex_clear_all();
        brivane_modex_draw_filled_rectangle_flat(page, 0xE0, &r);   // full red
        video_set_start_address(static_cast<uint16_t>(origin / 4));
        vga_picture picture;
        vga_scan_out(&picture);
        // The window reaches one pixel beyond the rectangle on each side, so a fill that is too
        // large is noticed as well as one that is missing.
        for (int y = 19; y < 23; y++)
            for (int x = 9; x < 14; x++) {
                const bool inside = x >= 10 && x < 13 && y >= 20 && y < 22;
                const size_t i = (static_cast<size_t>(y) * 320 + x) * 3;
                EXPECT_EQ(picture.rgb[i], inside ? 0xFF : 0x00)
                    << "page " << page << " at " << x << ", " << y;
            }
    }
}

TEST_F(modex_test, an_empty_rectangle_fails_the_assertion_that_names_it)
{
    // The height is valid, so only the check of the width can stop the fill. The draw runs in the
    // death test's child process, and the redirection of its output stays there.
    const region2d r{0, 0, 0, 5};
    // The report goes to standard output; send it where the death test looks.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            brivane_modex_draw_filled_rectangle_flat(0, 1, &r);
        },
        ::testing::ExitedWithCode(255), "SRC/MAIN \\([0-9]+\\) region->w > 0");
}
