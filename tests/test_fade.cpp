// Tests of the fades and the opening animation: the DAC frame by frame through each fade, the
// screen states and what each switch of video mode leaves, and the reveal levels of the wave.
#include "app/fade.h"

#include <cstring>
#include <string>
#include <vector>

#include "machine.h"
#include "menu_harness.h"
#include "app/banner.h"
#include "render/screen_layout.h"
#include "render/vram_target_page.h"
#include "support.h"
#include "vga.h"
#include "hardware/video.h"

namespace {

// A DAC component of 63 at the ten frames of a fade: out toward black, in from black.
// Frames 9 and 10 of each show the end palette unchanged.
constexpr int FADE_FRAMES = 10;
// Element f is the level after frame f + 1. The first eight levels of one table are those of the
// other read backwards, 55 down to 7 against 7 up to 55. The exact numbers matter because the
// tests compare the DAC with them, so a change in how a fade rounds shows up here.
constexpr uint8_t FULL_FADING_OUT[FADE_FRAMES] = {55, 48, 41, 34, 28, 20, 14, 7, 0, 0};
constexpr uint8_t FULL_FADING_IN[FADE_FRAMES] = {7, 14, 20, 28, 34, 41, 48, 55, 63, 63};

constexpr uint8_t TEXT_WHITE = 15;    // 63, 63, 63 in the text screen's palette
constexpr uint8_t MENU_WHITE = 255;   // 3-3-2 white
constexpr uint8_t MENU_RED = 0xE0;    // 3-3-2 full red: 63, 0, 0

// Reads the whole DAC back as one run of red, green, blue bytes, entry i at byte 3 * i. That is
// the layout of the menu's own palettes, so the result can be compared directly with palette_of().
std::vector<uint8_t> dac()
{
    std::vector<uint8_t> p(VGA_PALETTE_BYTES);
    for (int i = 0; i < VGA_PALETTE_LENGTH; i++)
        vga_dac_entry(static_cast<uint8_t>(i), &p[static_cast<size_t>(i) * 3]);
    return p;
}

std::vector<uint8_t> dac_entry(uint8_t index)
{
    std::vector<uint8_t> rgb(3);
    vga_dac_entry(index, rgb.data());
    return rgb;
}

// Copies VGA_PALETTE_BYTES bytes from p, which must point to a whole palette; as a vector it
// compares by content and not by address.
std::vector<uint8_t> palette_of(const uint8_t *p) { return {p, p + VGA_PALETTE_BYTES}; }

// The modes come from the log of BIOS calls, oldest first, so a test can check both that a switch
// happened and that none happened too early.
std::vector<uint16_t> video_modes_set()
{
    std::vector<uint16_t> modes;
    for (const machine_call &c : machine_calls())
        if (c.kind == MACHINE_CALL_BIOS_SET_VIDEO_MODE)
            modes.push_back(c.argument);
    return modes;
}

// Only the latest mode set counts. An empty log gives false even though the machine starts on a
// text screen, so true means that the code under test has switched back to text.
bool text_mode_is_set()
{
    const std::vector<uint16_t> modes = video_modes_set();
    return !modes.empty() && modes.back() == VIDEO_MODE_TEXT;
}

// Captures what the banner prints, so the tests need no copy of its wording. The tests call it
// before they open a capture of their own.
std::string banner_text()
{
    stdout_capture out;
    brivane_banner_print();
    return out.text();
}

// The VGA spreads this 10-bit value over three CRTC registers: bits 0 to 7 in 0x18, bit 8 in bit 4
// of 0x07 and bit 9 in bit 6 of 0x09. The shifts move 0x10 to 0x100 and 0x40 to 0x200. For 201
// both high bits must be clear; one left set would read as 457 or 713.
uint16_t line_compare()
{
    return static_cast<uint16_t>(vga_register(VGA_CRTC, 0x18) |
                                 ((vga_register(VGA_CRTC, 0x07) & 0x10) << 4) |
                                 ((vga_register(VGA_CRTC, 0x09) & 0x40) << 3));
}

// High byte in register 0x0C, low byte in 0x0D. In mode X one address covers four pixels, one in
// each plane, so a pixel offset has to be divided by 4 before it is compared with this.
uint16_t start_address()
{
    return static_cast<uint16_t>(vga_register(VGA_CRTC, 0x0C) << 8 | vga_register(VGA_CRTC, 0x0D));
}

}   // namespace

// A menu as start-up leaves it before the main loop: the text screen's palette saved, one
// game without a picture on a one-slot grid, a font to draw its generated picture with.
class fade_test : public fresh_state {
protected:
    scratch_directory dir;
    brivane_menu *menu = nullptr;
    brivane_item *game = nullptr;

    void SetUp() override
    {
        fresh_state::SetUp();
        chr_font *font = chr_font_load(dir.write("VEVA12.CHR", harness_font_file()).c_str());
        ASSERT_NE(font, nullptr);
        menu = harness_menu_new(font);
        game = harness_item_add(menu, 0, 0, "Commander Keen", {"Play"});
        harness_grid_layout(menu, 1, 1);
        // This must come before anything writes to the DAC: the fade back to DOS ends on this
        // saved palette.
        video_palette_read(menu->palette_startup);
        // The tables of expected levels hold only for a component of 63, so a start-up white of
        // another value would make the text fades fail for the wrong reason.
        ASSERT_EQ(dac_entry(TEXT_WHITE), (std::vector<uint8_t>{63, 63, 63}));
    }
    void TearDown() override
    {
        harness_menu_free(menu);
        fresh_state::TearDown();
    }

    // One frame's fade step, then the palette it computed written to the DAC, as the main
    // loop writes it right after the next retrace: the DAC then shows this frame's step.
    void frame()
    {
        brivane_fade_update(menu);
        // The flag is cleared after the write, so a frame in which the update computes nothing
        // leaves the DAC as it was.
        if (menu->palette_out_pending) {
            video_palette_write(menu->palette_out);
            menu->palette_out_pending = 0;
        }
    }

    // Puts the menu on screen at full brightness without running the fades that lead there. The
    // mode is set before the palette because a mode switch can replace the DAC's contents, and
    // fade_step 0 makes the next frame the first of its fade.
    void enter_menu_state(int16_t state, int16_t exit)
    {
        video_mode_modex_320_200(320);
        video_palette_write(menu->palette_332);
        menu->screen_state = state;
        menu->exit_kind = exit;
        menu->fade_step = 0;
    }
};

TEST_F(fade_test, start_darkens_the_text_screen_then_switches_to_the_menu_mode)
{
    menu->screen_state = SCREEN_STATE_FADE_OUT_DOS;
    for (int f = 0; f < FADE_FRAMES; f++) {
        SCOPED_TRACE(f + 1);
        EXPECT_EQ(menu->screen_state, SCREEN_STATE_FADE_OUT_DOS);
        // Checked before each step, the tenth included: the text has to stay on screen while it
        // darkens, so the switch may happen only within the tenth frame.
        EXPECT_TRUE(video_modes_set().empty());
        frame();
        const uint8_t v = FULL_FADING_OUT[f];
        EXPECT_EQ(dac_entry(TEXT_WHITE), (std::vector<uint8_t>{v, v, v}));
    }
    EXPECT_EQ(menu->screen_state, SCREEN_STATE_FADE_IN_MENU);
    EXPECT_EQ(menu->fade_step, 0);
    // The BIOS has no number for mode X. It is reached from mode 13h by turning chain-4 off, which
    // the next check looks for.
    EXPECT_EQ(video_modes_set(), std::vector<uint16_t>{VIDEO_MODE_13H});
    EXPECT_EQ(vga_register(VGA_SEQUENCER, 0x04) & 0x08, 0) << "chain-4 off";
    EXPECT_EQ(dac(), std::vector<uint8_t>(VGA_PALETTE_BYTES, 0));
    EXPECT_EQ(game->tile_graphic_missing, 0);
}

TEST_F(fade_test, menu_rises_from_black_and_then_runs)
{
    enter_menu_state(SCREEN_STATE_FADE_IN_MENU, EXIT_KIND_QUIT);
    // The helper leaves the full palette in the DAC, whereas a real fade-in follows a switch that
    // leaves it black.
    video_palette_write_all_colour(COLOUR_BLACK);
    for (int f = 0; f < FADE_FRAMES; f++) {
        SCOPED_TRACE(f + 1);
        EXPECT_EQ(menu->screen_state, SCREEN_STATE_FADE_IN_MENU);
        frame();
        const uint8_t v = FULL_FADING_IN[f];
        EXPECT_EQ(dac_entry(MENU_WHITE), (std::vector<uint8_t>{v, v, v}));
        // Each component is scaled on its own, so red's zero green and blue stay zero while white
        // rises in all three.
        EXPECT_EQ(dac_entry(MENU_RED), (std::vector<uint8_t>{v, 0, 0}));
    }
    EXPECT_EQ(dac(), palette_of(menu->palette_332));
    EXPECT_EQ(menu->screen_state, SCREEN_STATE_RUNNING);
    EXPECT_EQ(menu->fade_step, 0);

    // A marker value: if the running state still computed a palette, the first byte would no
    // longer be 0x11. The loop calls the update directly because frame() would clear the pending
    // flag that is checked below.
    std::memset(menu->palette_out, 0x11, sizeof menu->palette_out);
    for (int f = 0; f < 3; f++)
        brivane_fade_update(menu);
    EXPECT_EQ(menu->screen_state, SCREEN_STATE_RUNNING);
    EXPECT_EQ(menu->palette_out_pending, 0);
    EXPECT_EQ(menu->palette_out[0], 0x11);
}

TEST_F(fade_test, quit_darkens_the_menu_then_raises_the_text_screen_with_the_banner)
{
    enter_menu_state(SCREEN_STATE_FADE_OUT_MENU, EXIT_KIND_QUIT);
    const std::string banner = banner_text();
    {
        stdout_capture out;
        // Stops one frame short, since the tenth frame also switches the mode and prints. The two
        // captures show that nothing is printed during the first nine frames and that the banner
        // comes in the tenth.
        for (int f = 0; f < FADE_FRAMES - 1; f++) {
            frame();
            const uint8_t v = FULL_FADING_OUT[f];
            EXPECT_EQ(dac_entry(MENU_WHITE), (std::vector<uint8_t>{v, v, v})) << f + 1;
        }
        EXPECT_EQ(menu->screen_state, SCREEN_STATE_FADE_OUT_MENU);
        EXPECT_FALSE(text_mode_is_set());
        EXPECT_EQ(out.text(), "");
    }
    {
        stdout_capture out;
        frame();
        EXPECT_EQ(out.text(), banner);
    }
    EXPECT_TRUE(text_mode_is_set());
    EXPECT_EQ(dac(), std::vector<uint8_t>(VGA_PALETTE_BYTES, 0));
    EXPECT_EQ(menu->screen_state, SCREEN_STATE_FADE_IN_DOS);
    EXPECT_EQ(menu->fade_step, 0);
    // The loop has to go on for ten more frames to raise the text screen; the request to quit
    // comes only with the last of them.
    EXPECT_EQ(menu->quit_requested, 0);

    for (int f = 0; f < FADE_FRAMES; f++) {
        SCOPED_TRACE(f + 1);
        EXPECT_EQ(menu->quit_requested, 0);
        frame();
        const uint8_t v = FULL_FADING_IN[f];
        EXPECT_EQ(dac_entry(TEXT_WHITE), (std::vector<uint8_t>{v, v, v}));
    }
    EXPECT_EQ(menu->quit_requested, 1);
    EXPECT_EQ(dac(), palette_of(menu->palette_startup));
}

// A launch has no second fade: the tenth frame switches to text mode and requests the quit at
// once, so the state never moves on to SCREEN_STATE_FADE_IN_DOS and the DAC is left black.
TEST_F(fade_test, launch_darkens_the_menu_and_ends_without_the_banner)
{
    enter_menu_state(SCREEN_STATE_FADE_OUT_MENU, EXIT_KIND_LAUNCH);
    stdout_capture out;
    for (int f = 0; f < FADE_FRAMES; f++) {
        SCOPED_TRACE(f + 1);
        EXPECT_EQ(menu->quit_requested, 0);
        frame();
        const uint8_t v = FULL_FADING_OUT[f];
        EXPECT_EQ(dac_entry(MENU_WHITE), (std::vector<uint8_t>{v, v, v}));
    }
    EXPECT_EQ(menu->quit_requested, 1);
    EXPECT_TRUE(text_mode_is_set());
    EXPECT_EQ(menu->screen_state, SCREEN_STATE_FADE_OUT_MENU);
    EXPECT_EQ(out.text(), "");
}

// As a run with fading off goes: running in its second frame; after Esc the black text
// screen with the banner, and one frame later the text screen's palette and the end.
TEST_F(fade_test, fading_off_makes_every_fade_one_frame)
{
    menu->fading_enabled = 0;
    menu->screen_state = SCREEN_STATE_FADE_OUT_DOS;
    frame();
    EXPECT_EQ(menu->screen_state, SCREEN_STATE_FADE_IN_MENU);
    EXPECT_EQ(dac(), std::vector<uint8_t>(VGA_PALETTE_BYTES, 0));
    frame();
    EXPECT_EQ(menu->screen_state, SCREEN_STATE_RUNNING);
    EXPECT_EQ(dac(), palette_of(menu->palette_332));

    menu->fade_step = 0;
    menu->screen_state = SCREEN_STATE_FADE_OUT_MENU;
    menu->exit_kind = EXIT_KIND_QUIT;
    const std::string banner = banner_text();
    {
        stdout_capture out;
        frame();
        EXPECT_EQ(out.text(), banner);
    }
    EXPECT_TRUE(text_mode_is_set());
    EXPECT_EQ(menu->screen_state, SCREEN_STATE_FADE_IN_DOS);
    EXPECT_EQ(dac(), std::vector<uint8_t>(VGA_PALETTE_BYTES, 0));
    EXPECT_EQ(menu->quit_requested, 0);
    frame();
    EXPECT_EQ(menu->quit_requested, 1);
    EXPECT_EQ(dac(), palette_of(menu->palette_startup));
}

// Each step is computed from the full palette and not from what the DAC shows. After four frames
// of rising, white stands at 28; the first frame of the fade-out then shows 55, a jump up, and not
// something darker than 28.
TEST_F(fade_test, fade_out_begun_during_the_fade_in_starts_from_the_full_palette)
{
    enter_menu_state(SCREEN_STATE_FADE_IN_MENU, EXIT_KIND_QUIT);
    for (int f = 0; f < 4; f++)
        frame();
    ASSERT_EQ(dac_entry(MENU_WHITE)[0], FULL_FADING_IN[3]);
    menu->screen_state = SCREEN_STATE_FADE_OUT_MENU;
    menu->fade_step = 0;
    frame();
    EXPECT_EQ(dac_entry(MENU_WHITE)[0], FULL_FADING_OUT[0]);
}

TEST_F(fade_test, entering_the_menu_mode_leaves_cleared_planes_a_black_dac_and_page_0)
{
    // Fills the planes and the DAC with other values first, so that the zeros found afterwards
    // must come from the call under test.
    video_mode_modex_320_200(320);
    harness_video_fill(0xAA);
    video_palette_write(menu->palette_332);
    brivane_video_enter_menu_mode();

    EXPECT_EQ(video_modes_set().back(), VIDEO_MODE_13H);
    EXPECT_EQ(vga_register(VGA_SEQUENCER, 0x04) & 0x08, 0) << "chain-4 off";
    for (int plane = 0; plane < 4; plane++)
        for (uint32_t offset = 0; offset < 0x10000; offset += 0x3FF)
            ASSERT_EQ(vga_plane_byte(plane, static_cast<uint16_t>(offset)), 0)
                << plane << " " << offset;
    EXPECT_EQ(dac(), std::vector<uint8_t>(VGA_PALETTE_BYTES, 0));
    EXPECT_EQ(line_compare(), 201);
    EXPECT_NE(vga_register(VGA_ATTRIBUTE, 0x10) & 0x20, 0) << "no panning below the split";
    EXPECT_EQ(start_address(), MODEX_PAGE_0_ORIGIN / 4);
    EXPECT_EQ(vga_register(VGA_ATTRIBUTE, 0x13), 0) << "pixel panning";
    EXPECT_EQ(vga_register(VGA_GRAPHICS, 0x08), 0xFF) << "bit mask";
}

TEST_F(fade_test, leaving_the_menu_mode_clears_all_planes_then_sets_text_mode)
{
    video_mode_modex_320_200(320);
    const uint32_t stores = harness_stores_of([] { brivane_video_leave_menu_mode(); });
    // 64 K stores for four planes of 64 K each: this is enough only if every store reaches all
    // four planes at once.
    EXPECT_EQ(stores, 0x10000u);
    EXPECT_TRUE(text_mode_is_set());
}

struct reveal_case {
    int frames;   // updates run from a counter of 0
    int column;
    int row;
    uint8_t level;
};

TEST_F(fade_test, reveal_wave_runs_right_faster_than_down)
{
    // The expected levels fit 6 * frames - 13 * column - 27 * row, held between 0 and 32. Slot 25,
    // 8 after 91 frames: 546 - 325 - 216 = 5; after 90 it would be -1, so 0; after 96 it would be
    // 35, so 32. A column delays a slot by 13 and a row by 27, hence the faster run to the right.
    const reveal_case cases[] = {
        {1, 0, 0, 6},    {1, 1, 0, 0},    {1, 0, 1, 0},   {2, 1, 0, 0},   {3, 1, 0, 5},
        {4, 0, 1, 0},    {5, 0, 1, 3},    {6, 0, 0, 32},  {5, 0, 0, 30},  {95, 25, 8, 29},
        {96, 25, 8, 32}, {96, 24, 8, 32}, {90, 25, 8, 0}, {91, 25, 8, 5}, {90, 25, 0, 32},
    };
    for (const reveal_case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.frames << " frames, slot " << c.column << ", " << c.row);
        // Only the counter is reset, not the levels. Slot 25, 8 is left at 32 by the 96-frame case
        // and must read 0 after 90 frames, so the update has to write zeros too.
        menu->opening_animation_frame = 0;
        for (int f = 0; f < c.frames; f++)
            brivane_opening_animation_update(menu);
        EXPECT_EQ(menu->opening_animation_frame, c.frames);
        EXPECT_EQ(menu->scrolling_screen.reveal_levels[c.column][c.row], c.level);
    }

    menu->opening_animation_frame = 0;
    brivane_opening_animation_update(menu);
    int shown = 0;
    for (int c = 0; c < DATABASE_GRID_COLUMNS; c++)
        for (int r = 0; r < DATABASE_GRID_ROWS; r++)
            shown += menu->scrolling_screen.reveal_levels[c][r] != 0;
    EXPECT_EQ(shown, 1) << "only the top-left slot in the first frame";
}

TEST_F(fade_test, reveal_counter_stops_at_200_with_every_slot_shown)
{
    menu->opening_animation_frame = 0;
    // Runs 50 updates past the limit, to show that the counter holds at 200 and the levels stay
    // full.
    for (int f = 0; f < 250; f++)
        brivane_opening_animation_update(menu);
    EXPECT_EQ(menu->opening_animation_frame, 200);
    for (int c = 0; c < DATABASE_GRID_COLUMNS; c++)
        for (int r = 0; r < DATABASE_GRID_ROWS; r++)
            EXPECT_EQ(menu->scrolling_screen.reveal_levels[c][r], 32);
}

TEST_F(fade_test, reveal_switched_off_shows_every_slot_in_the_first_frame)
{
    menu->opening_animation_enabled = 0;
    // With the wave off, one update sets the counter to 201, one past where the wave itself stops,
    // from any of these starts. From 201 it must still fill the levels, which are cleared before
    // each update.
    for (const int16_t start : {0, 50, 201}) {
        SCOPED_TRACE(start);
        menu->opening_animation_frame = start;
        std::memset(menu->scrolling_screen.reveal_levels, 0,
                    sizeof menu->scrolling_screen.reveal_levels);
        brivane_opening_animation_update(menu);
        EXPECT_EQ(menu->opening_animation_frame, 201);
        for (int c = 0; c < DATABASE_GRID_COLUMNS; c++)
            for (int r = 0; r < DATABASE_GRID_ROWS; r++)
                ASSERT_EQ(menu->scrolling_screen.reveal_levels[c][r], 32) << c << ", " << r;
    }
}

TEST(fade_death, update_asserts_the_menu)
{
    // The call runs in a child process, so its exit with code 255 does not end the test program.
    EXPECT_EXIT(brivane_fade_update(nullptr), ::testing::ExitedWithCode(255), "");
}
