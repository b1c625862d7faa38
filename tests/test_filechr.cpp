// Tests of the CHR font: what the loader accepts and rejects, measuring and word wrap, and the
// three text drawings with their clipping, probed in the planes of the emulated VGA.
#include "render/filechr.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "machine.h"
#include "memory.h"
#include "render/modex.h"
#include "support.h"
#include "hardware/video.h"

namespace {

constexpr int PLANE_BYTES = 65536;
constexpr uint8_t SEQUENCER_MAP_MASK = 0x02;

// A glyph as the file holds it: width, top, height, pixels column by column.
struct glyph_spec {
    uint8_t width;
    uint8_t top;
    uint8_t height;
    std::vector<uint8_t> pixels;
};

// A font file to write: by default every glyph is one pixel of value 1 at the top of a line
// of 8 rows, and a space advances 3.
struct font_recipe {
    uint8_t line_height = 8;
    uint8_t space_advance = 3;
    std::vector<glyph_spec> glyphs = std::vector<glyph_spec>(CHR_FONT_GLYPHS, {1, 0, 1, {1}});

    glyph_spec &operator[](char c) { return glyphs[c - CHR_FONT_FIRST_GLYPH]; }

    std::string bytes() const
    {
        std::string b{static_cast<char>(line_height), static_cast<char>(space_advance)};
        for (const glyph_spec &g : glyphs) {
            b += static_cast<char>(g.width);
            b += static_cast<char>(g.top);
            b += static_cast<char>(g.height);
        }
        for (const glyph_spec &g : glyphs)
            b.append(g.pixels.begin(), g.pixels.end());
        return b;
    }
};

// The glyphs the drawing tests use, in a line of 8 rows.
const glyph_spec GLYPH_A{3, 1, 4, {1, 2, 3, 4, 5, 0, 6, 7, 7, 0, 0, 1}};
const glyph_spec GLYPH_B{2, 0, 8, {2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3}};
const glyph_spec GLYPH_DOT{1, 6, 2, {4, 4}};                // '.': the bottom two rows of the line
const glyph_spec GLYPH_TALL{1, 4, 6, {1, 2, 3, 4, 5, 6}};   // '|': runs 2 rows below its line

font_recipe drawing_font()
{
    font_recipe f;
    f['A'] = GLYPH_A;
    f['B'] = GLYPH_B;
    f['.'] = GLYPH_DOT;
    f['|'] = GLYPH_TALL;
    return f;
}

// Entry v draws colour 0x20 + v; entry 0 is never used.
chr_font_palette test_palette()
{
    chr_font_palette p{};
    p.entries[0].colour332 = 0xEE;
    for (int v = 1; v < CHR_FONT_PALETTE_LENGTH; v++)
        p.entries[v].colour332 = static_cast<uint8_t>(0x20 + v);
    return p;
}

uint8_t colour_of(uint8_t v) { return static_cast<uint8_t>(0x20 + v); }

using location = std::pair<int, int>;   // plane, byte
using pixels = std::map<location, uint8_t>;

// Pixel (x, y) of a target: linear index origin + 320 y + x in plane p mod 4 at byte p div 4.
location pixel_location(int32_t origin, int x, int y)
{
    int32_t p = origin + 320 * y + x;
    int32_t byte = p >= 0 ? p / 4 : -((-p + 3) / 4);
    return {static_cast<int>(p - 4 * byte), static_cast<int>(byte & 0xFFFF)};
}

std::vector<uint8_t> planes_read()
{
    std::vector<uint8_t> p(4 * PLANE_BYTES);
    for (int plane = 0; plane < 4; plane++)
        for (int offset = 0; offset < PLANE_BYTES; offset++)
            p[plane * PLANE_BYTES + offset] = vga_plane_byte(plane, static_cast<uint16_t>(offset));
    return p;
}

pixels changes_of(const std::function<void()> &draw)
{
    const std::vector<uint8_t> before = planes_read();
    draw();
    const std::vector<uint8_t> after = planes_read();
    pixels changed;
    for (int i = 0; i < 4 * PLANE_BYTES; i++)
        if (before[i] != after[i])
            changed[{i / PLANE_BYTES, i % PLANE_BYTES}] = after[i];
    return changed;
}

// The pixels glyph g leaves in page 0 with its pen at x on the line whose top is line_top:
// its non-zero pixels that lie inside clip and inside the line's 8 rows, left of cut_right.
void glyph_expect(pixels *out, const glyph_spec &g, int x, int line_top, const region2d &clip,
                  int cut_right = INT_MAX)
{
    const int top = std::max<int>(line_top, clip.y);
    const int bottom = std::min(line_top + 8, clip.y + clip.h);
    const int right = std::min(cut_right, clip.x + clip.w);
    for (int i = 0; i < g.width; i++)
        for (int r = 0; r < g.height; r++) {
            const uint8_t v = g.pixels[i * g.height + r];
            const int px = x + i;
            const int py = line_top + g.top + r;
            if (v != 0 && px >= clip.x && px < right && py >= top && py < bottom)
                (*out)[pixel_location(MODEX_PAGE_0_ORIGIN, px, py)] = colour_of(v);
        }
}

constexpr region2d WHOLE_PAGE{0, 0, 320, 200};

class filechr_test : public fresh_state {
protected:
    void SetUp() override
    {
        fresh_state::SetUp();
        video_mode_modex_320_200(320);
    }

    void TearDown() override
    {
        for (chr_font *f : loaded)
            chr_font_free(f);
        fresh_state::TearDown();
    }

    chr_font *load_bytes(const std::string &bytes)
    {
        chr_font *f = chr_font_load(dir.write("FONT.CHR", bytes).c_str());
        if (f)
            loaded.push_back(f);
        return f;
    }

    chr_font *load(const font_recipe &recipe) { return load_bytes(recipe.bytes()); }

    scratch_directory dir;
    std::vector<chr_font *> loaded;
    const chr_font_palette palette = test_palette();
};

}   // namespace

// --- loading -----------------------------------------------------------------------------

TEST_F(filechr_test, a_well_formed_file_loads_with_its_header_and_glyph_bitmaps)
{
    font_recipe recipe = drawing_font();
    recipe.line_height = 11;
    recipe.space_advance = 4;
    const chr_font *f = load(recipe);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(chr_font_line_height(f), 11);
    EXPECT_EQ(chr_font_space_advance(f), 4);
    const std::string bytes = recipe.bytes();
    EXPECT_EQ(std::memcmp(f->file_image, bytes.data(), bytes.size()), 0);
    // '!' and '"' come first, one byte each, before 'A' (code 65, glyph 32) ...
    EXPECT_EQ(f->glyph_bitmaps[0], f->file_image + CHR_FONT_HEADER_BYTES);
    EXPECT_EQ(f->glyph_bitmaps[1], f->file_image + CHR_FONT_HEADER_BYTES + 1);
    const uint8_t *a = f->glyph_bitmaps['A' - CHR_FONT_FIRST_GLYPH];
    EXPECT_EQ(std::vector<uint8_t>(a, a + 12), GLYPH_A.pixels);
    // ... and 'B' follows A's 12 bytes.
    EXPECT_EQ(f->glyph_bitmaps['B' - CHR_FONT_FIRST_GLYPH], a + 12);
}

TEST_F(filechr_test, files_that_are_not_fonts_are_rejected)
{
    struct reject_case {
        const char *what;
        std::string bytes;
    };
    font_recipe line_2, space_0, width_0, height_0, value_8, last_value_8;
    line_2.line_height = 2;
    space_0.space_advance = 0;
    width_0['Q'] = {0, 0, 1, {}};
    height_0['~'] = {1, 0, 0, {}};
    value_8['A'] = {2, 0, 2, {1, 7, 8, 1}};
    last_value_8['~'] = {1, 0, 1, {8}};
    const std::string good = font_recipe{}.bytes();
    std::string width_0_padded = width_0.bytes() + '\1';   // sizes still add up without it
    const reject_case cases[] = {
        {"bitmaps one byte short", good.substr(0, good.size() - 1)},
        {"bitmaps one byte long", good + '\1'},
        {"line height 2", line_2.bytes()},
        {"space advance 0", space_0.bytes()},
        {"a glyph of width 0", width_0.bytes()},
        {"a glyph of width 0, padded", width_0_padded},
        {"a glyph of height 0", height_0.bytes()},
        {"a pixel value of 8", value_8.bytes()},
        {"a pixel value of 8 in the last byte", last_value_8.bytes()},
        {"exactly the 284 bytes of the header", good.substr(0, CHR_FONT_HEADER_BYTES)},
        {"shorter than the descriptors", good.substr(0, 100)},   // once read past the block
        {"one byte", std::string(1, '\x08')},
        {"empty", ""},
    };
    for (const reject_case &c : cases)
        EXPECT_EQ(load_bytes(c.bytes), nullptr) << c.what;
    EXPECT_NE(load_bytes(good), nullptr);
}

TEST_F(filechr_test, pixel_values_up_to_7_load)
{
    font_recipe recipe;
    recipe['A'] = {7, 0, 1, {1, 2, 3, 4, 5, 6, 7}};
    EXPECT_NE(load(recipe), nullptr);
}

TEST_F(filechr_test, the_file_may_be_65158_bytes_but_not_one_more)
{
    // 284 + 93 one-byte glyphs + 255 x 254 + 12 x 1 = 65158.
    font_recipe recipe;
    recipe['!'] = {255, 0, 254, std::vector<uint8_t>(255 * 254, 1)};
    recipe['"'] = {12, 0, 1, std::vector<uint8_t>(12, 1)};
    ASSERT_EQ(recipe.bytes().size(), 65158u);
    EXPECT_NE(load(recipe), nullptr);
    recipe['"'] = {13, 0, 1, std::vector<uint8_t>(13, 1)};
    EXPECT_EQ(load(recipe), nullptr);
}

TEST_F(filechr_test, a_missing_file_or_no_memory_gives_null_and_leaves_nothing_allocated)
{
    EXPECT_EQ(chr_font_load((dir.path() + "/NONE.CHR").c_str()), nullptr);
    const std::string path = dir.write("FONT.CHR", font_recipe{}.bytes());
    const unsigned long before = memory_allocation_count();
    memory_fail_allocation(1);
    EXPECT_EQ(chr_font_load(path.c_str()), nullptr);
    EXPECT_EQ(memory_allocation_count(), before + 1);   // the font is one block
    // Leaks would be reported by the sanitizer at exit.
}

// Fixed fault: a pipe named as the font kept the launcher waiting for a writer forever.
TEST_F(filechr_test, a_pipe_or_a_directory_is_no_font_and_does_not_wait)
{
    const std::string pipe = dir.path() + "/VEVA12.CHR";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(10);   // a load that waits ends the child with SIGALRM
        _exit(chr_font_load(pipe.c_str()) == nullptr ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(chr_font_load(dir.path().c_str()), nullptr);
}

// --- measuring ---------------------------------------------------------------------------

TEST_F(filechr_test, the_width_adds_advance_and_spacing_per_space_and_glyph_and_nothing_else)
{
    const chr_font *f = load(drawing_font());
    ASSERT_NE(f, nullptr);
    struct width_case {
        const char *s;
        int16_t spacing;
        int16_t width;
    };
    const width_case cases[] = {
        {"", 1, 0},
        {"A", 1, 4},
        {"A", 0, 3},
        {"\x01\x02\t\n\x1F", 1, 0},
        {"\x7F\x80\xFF", 1, 0},
        {" ", 1, 4},
        {"A B", 1, 11},
        {"AB.", 2, 3 + 2 + 2 + 2 + 1 + 2},
        {"A\nB", 1, 7},   // the newline takes no room
    };
    for (const width_case &c : cases)
        EXPECT_EQ(chr_font_string_width(f, c.s, c.spacing), c.width) << '"' << c.s << '"';
}

TEST_F(filechr_test, word_wrap_breaks_at_spaces_and_measures_the_box)
{
    // Every glyph is 1 wide, a space 3: "xx" is 3 wide at spacing 1, the gap 3 + 2 = 5.
    const chr_font *f = load(font_recipe{});
    ASSERT_NE(f, nullptr);
    struct wrap_case {
        const char *text;
        int16_t insert_newlines;
        int16_t box;
        const char *after;
        int16_t width, height, violation;
    };
    const wrap_case cases[] = {
        // Two words narrower than the box apart, but not together.
        {"xx xxxx", 1, 10, "xx\nxxxx", 7, 8 + 8 + 2, 0},
        {"xx xxxx", 0, 10, "xx xxxx", 7, 18, 0},
        {"xx xxxx", 1, 15, "xx xxxx", 15, 8, 0},   // exactly the box: no break
        {"xx xxxx", 1, 14, "xx\nxxxx", 7, 18, 0},
        // A single word wider than the box.
        {"xxxxxxxx", 1, 5, "xxxxxxxx", 15, 8, 1},
        {"xx xxxxxxxx", 1, 10, "xx\nxxxxxxxx", 15, 18, 1},
        // Three words, the first two sharing a line.
        {"x x xxxxx", 1, 12, "x x\nxxxxx", 9, 18, 0},
        // Newlines are flowed anew, also without inserting.
        {"xx\nxx", 0, 100, "xx xx", 11, 8, 0},
        {"x\nx\nxxxxxx", 1, 8, "x x\nxxxxxx", 11, 18, 1},
        {"", 1, 5, "", 0, 8, 0},
    };
    for (const wrap_case &c : cases) {
        std::string text = c.text;
        int16_t w = -1, h = -1, violation = -1;
        chr_font_string_bounding_box_wordwrap(f, text.data(), c.insert_newlines, 1, 2, c.box, &w,
                                              &h, &violation);
        EXPECT_EQ(text, c.after) << '"' << c.text << "\" in " << c.box;
        EXPECT_EQ(w, c.width) << '"' << c.text << "\" in " << c.box;
        EXPECT_EQ(h, c.height) << '"' << c.text << "\" in " << c.box;
        EXPECT_EQ(violation, c.violation) << '"' << c.text << "\" in " << c.box;
    }
}

// --- drawing -----------------------------------------------------------------------------

TEST_F(filechr_test, glyphs_are_drawn_column_by_column_through_the_palette_one_mask_per_column)
{
    const chr_font *f = load(drawing_font());
    ASSERT_NE(f, nullptr);
    uint64_t port_accesses = 0;
    const pixels changed = changes_of([&] {
        const uint64_t start = machine_time_us();
        brivane_modex_draw_chr_font_string(f, &palette, "A B", 0, 10, 20, 1, &WHOLE_PAGE);
        port_accesses = machine_time_us() - start;
    });
    pixels expected;
    glyph_expect(&expected, GLYPH_A, 10, 20, WHOLE_PAGE);
    glyph_expect(&expected, GLYPH_B, 18, 20, WHOLE_PAGE);   // 10 + 3 + 1 + 3 + 1
    EXPECT_EQ(changed, expected);
    EXPECT_EQ(port_accesses, 2u * (3 + 2));   // a map-mask write per column
    EXPECT_EQ(vga_register(VGA_SEQUENCER, SEQUENCER_MAP_MASK), 1 << (19 % 4));
}

TEST_F(filechr_test, transparent_pixels_keep_the_background_and_cost_no_store)
{
    const chr_font *f = load(drawing_font());
    ASSERT_NE(f, nullptr);
    const region2d background{0, 0, 40, 40};
    brivane_modex_draw_filled_rectangle_flat(0, 0x99, &background);
    uint32_t stores = 0;
    machine_set_frame_handler([&](const machine_frame &frame) { stores = frame.vram_stores; });
    video_wait_vertical_retrace();
    brivane_modex_draw_chr_font_string(f, &palette, "A", 0, 5, 5, 1, &WHOLE_PAGE);
    video_wait_vertical_retrace();
    machine_set_frame_handler(nullptr);
    EXPECT_EQ(stores, 9u);   // A's non-zero pixels
    // A's column 1 is x = 6, plane 2 of byte 1; its bitmap rows start at y = 5 + 1.
    EXPECT_EQ(vga_plane_byte(2, 3797 + 7 * 80 + 1), 0x99);   // row 1: value 0
    EXPECT_EQ(vga_plane_byte(2, 3797 + 8 * 80 + 1), colour_of(6));
}

TEST_F(filechr_test, a_text_past_the_right_edge_is_cut_at_that_column)
{
    const chr_font *f = load(drawing_font());
    ASSERT_NE(f, nullptr);
    const region2d clip{0, 0, 16, 100};   // the edge at x = 16 cuts the second A
    const pixels changed = changes_of(
        [&] { brivane_modex_draw_chr_font_string(f, &palette, "AAAA", 0, 10, 20, 1, &clip); });
    pixels expected;
    glyph_expect(&expected, GLYPH_A, 10, 20, clip);
    glyph_expect(&expected, GLYPH_A, 14, 20, clip);
    EXPECT_EQ(changed, expected);
    ASSERT_EQ(expected.count(pixel_location(MODEX_PAGE_0_ORIGIN, 15, 21)), 1u);
}

TEST_F(filechr_test, after_the_right_edge_the_newline_drawing_resumes_on_the_next_line)
{
    const chr_font *f = load(drawing_font());
    ASSERT_NE(f, nullptr);
    const region2d clip{0, 0, 16, 100};
    const pixels changed = changes_of([&] {
        brivane_modex_draw_chr_font_string_newlines(f, &palette, "AAAA B\nBA", 0, 10, 20, 1, 9,
                                                    &clip);
    });
    pixels expected;
    glyph_expect(&expected, GLYPH_A, 10, 20, clip);
    glyph_expect(&expected, GLYPH_A, 14, 20, clip);
    glyph_expect(&expected, GLYPH_B, 10, 29, clip);
    glyph_expect(&expected, GLYPH_A, 13, 29, clip);
    EXPECT_EQ(changed, expected);
}

TEST_F(filechr_test, newline_drawing_steps_lines_and_stops_at_the_first_line_below_the_clip)
{
    const chr_font *f = load(drawing_font());
    ASSERT_NE(f, nullptr);
    const region2d clip{0, 10, 320, 30};   // rows 10 .. 39
    const pixels changed = changes_of([&] {
        brivane_modex_draw_chr_font_string_newlines(f, &palette, "A\n\x01 A\nB\nA\nA", 0, 50, 5, 1,
                                                    10, &clip);
    });
    pixels expected;
    glyph_expect(&expected, GLYPH_A, 50, 5, clip);    // rows 6 .. 9 lie above the clip
    glyph_expect(&expected, GLYPH_A, 54, 15, clip);   // after a control code and a space
    glyph_expect(&expected, GLYPH_B, 50, 25, clip);
    glyph_expect(&expected, GLYPH_A, 50, 35, clip);   // cut at the clip's bottom
    EXPECT_EQ(changed, expected);
}

TEST_F(filechr_test, a_line_above_the_clip_is_drawn_from_its_top_row_and_hidden_glyphs_move_the_pen)
{
    const chr_font *f = load(drawing_font());
    ASSERT_NE(f, nullptr);
    const region2d clip{0, 24, 320, 100};
    // The line's top at 20: rows 20 .. 23 are cut. A (rows 21 .. 24) keeps its last row, B
    // (rows 20 .. 27) its lower four; the dot (rows 26, 27) is whole.
    pixels changed = changes_of(
        [&] { brivane_modex_draw_chr_font_string(f, &palette, "AB.", 0, 10, 20, 1, &clip); });
    pixels expected;
    glyph_expect(&expected, GLYPH_A, 10, 20, clip);
    glyph_expect(&expected, GLYPH_B, 14, 20, clip);
    glyph_expect(&expected, GLYPH_DOT, 17, 20, clip);
    EXPECT_EQ(changed, expected);
    EXPECT_EQ(expected.size(), 3u + 8u + 2u);

    // With the top at 16 and the clip from row 22, A (rows 17 .. 20) lies wholly above: it is
    // not drawn, but the dot after it still stands 4 columns on.
    video_modex_clear_all();
    const region2d lower{0, 22, 320, 100};
    changed = changes_of(
        [&] { brivane_modex_draw_chr_font_string(f, &palette, "A.B", 0, 10, 16, 1, &lower); });
    expected.clear();
    glyph_expect(&expected, GLYPH_DOT, 14, 16, lower);
    glyph_expect(&expected, GLYPH_B, 16, 16, lower);
    EXPECT_EQ(changed, expected);
    EXPECT_EQ(expected.size(), 2u + 4u);
}

TEST_F(filechr_test, glyphs_are_cut_at_the_left_edge_the_clip_bottom_and_their_own_line)
{
    const chr_font *f = load(drawing_font());
    ASSERT_NE(f, nullptr);
    struct clip_case {
        region2d clip;
        int16_t x, y;
    };
    const clip_case cases[] = {
        {{11, 0, 100, 100}, 10, 20},   // A's column 0 left of the clip
        {{12, 0, 100, 100}, 10, 20},   // and column 1, the last of its byte
        {{13, 0, 100, 100}, 10, 20},   // A wholly left of the clip, B whole
        {{0, 0, 100, 23}, 10, 20},     // the clip's bottom cuts every glyph
        {{0, 0, 100, 100}, 10, 20},    // | runs below its line: cut at row 28
        {{-20, -10, 100, 100}, -8, -6},
        {{0, 0, 100, 100}, -3, 1},   // the page's left edge lies right of the pen
        {{0, 0, 100, 100}, -2, 1},
    };
    for (const clip_case &c : cases) {
        video_modex_clear_all();
        const pixels changed = changes_of([&] {
            brivane_modex_draw_chr_font_string(f, &palette, "AB|", 0, c.x, c.y, 1, &c.clip);
        });
        pixels expected;
        glyph_expect(&expected, GLYPH_A, c.x, c.y, c.clip);
        glyph_expect(&expected, GLYPH_B, c.x + 4, c.y, c.clip);
        glyph_expect(&expected, GLYPH_TALL, c.x + 7, c.y, c.clip);
        EXPECT_EQ(changed, expected) << "at " << c.x << ", " << c.y << " in " << c.clip.x << ", "
                                     << c.clip.y << ", " << c.clip.w << ", " << c.clip.h;
    }
}

TEST_F(filechr_test, a_line_wholly_outside_the_clip_draws_nothing)
{
    const chr_font *f = load(drawing_font());
    ASSERT_NE(f, nullptr);
    const region2d clip{20, 20, 50, 30};
    const std::pair<int16_t, int16_t> outside[] = {{70, 25}, {10, 12}, {10, 50}, {-100, 25}};
    for (const auto &[x, y] : outside) {
        EXPECT_TRUE(changes_of([&] {
                        brivane_modex_draw_chr_font_string(f, &palette, "ABAB", 0, x, y, 1, &clip);
                    }).empty())
            << x << ", " << y;
    }
    EXPECT_TRUE(changes_of([&] {
                    brivane_modex_draw_chr_font_string_newlines(f, &palette, "AB\nA", 0, 70, 25, 1,
                                                                8, &clip);
                }).empty());
}

TEST_F(filechr_test, centring_an_odd_width_truncates_half_of_it)
{
    const chr_font *f = load(drawing_font());
    ASSERT_NE(f, nullptr);
    // "AB" is 4 + 3 = 7 wide: its left edge at 100 - 3.
    const pixels changed = changes_of([&] {
        brivane_modex_draw_chr_font_string_centred(f, &palette, "AB", 0, 100, 30, 1, &WHOLE_PAGE);
    });
    pixels expected;
    glyph_expect(&expected, GLYPH_A, 97, 30, WHOLE_PAGE);
    glyph_expect(&expected, GLYPH_B, 101, 30, WHOLE_PAGE);
    EXPECT_EQ(changed, expected);
}

TEST_F(filechr_test, text_goes_to_the_target_the_page_selects)
{
    const chr_font *f = load(drawing_font());
    ASSERT_NE(f, nullptr);
    for (int16_t page : {-1, 0, 1, 9}) {
        video_modex_clear_all();
        const pixels changed = changes_of([&] {
            brivane_modex_draw_chr_font_string(f, &palette, ".", page, 6, 2, 1, &WHOLE_PAGE);
        });
        const int32_t origin = brivane_modex_page_origin(page);
        EXPECT_EQ(changed, (pixels{{pixel_location(origin, 6, 8), colour_of(4)},
                                   {pixel_location(origin, 6, 9), colour_of(4)}}))
            << page;
    }
}

TEST_F(filechr_test, a_zero_width_box_fails_the_assertion_that_names_it)
{
    const chr_font *f = load(font_recipe{});
    ASSERT_NE(f, nullptr);
    char text[] = "x";
    int16_t w, h, violation;
    // The report goes to standard output; send it where the death test looks.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            chr_font_string_bounding_box_wordwrap(f, text, 1, 1, 0, 0, &w, &h, &violation);
        },
        ::testing::ExitedWithCode(255), "SRC/FILECHR \\([0-9]+\\) box_maximum_width > 0");
}
