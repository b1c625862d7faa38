// Tests of the calibration screen: its start, the five steps and what each button stores in the
// settings and the gamepad state, cancelling, the readout, and how it ends.
#include "app/calibration.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "interrup.h"
#include "machine.h"
#include "menu_harness.h"
#include "support.h"

namespace {

// Indexed by the step number, 0 to 4. Entries 0 and 3 are the same text, so the text alone cannot
// tell the first centring from the second; expect_prompt therefore checks the step as well.
const char *const PROMPTS[] = {
    "Centre gamepad and press button. ESC cancels.",
    "Hold top-left and press button. ESC cancels.",
    "Hold bottom-right and press button. ESC cancels.",
    "Centre gamepad and press button. ESC cancels.",
    "Press button to accept, or F2 to quiet pad.",
};

constexpr char QUIETENED[] = "Gamepad temporarily disabled";

bool same_palette(const chr_font_palette &a, const chr_font_palette &b)
{
    // Compares raw bytes, so two palettes that differ just in an entry's unused byte count as
    // different.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The bytes are keyboard scan codes: a release is the press code plus 0x80, so Enter is 0x1C down
// and 0x9C up. Nothing reaches the triggers until a following frame_polled.
void queue(std::vector<uint8_t> bytes) { machine_queue_scan_bytes(bytes.data(), bytes.size()); }

// The six settings in the order x_l, x_c, x_r, y_t, y_c, y_b.
std::vector<int32_t> settings_of(const brivane_menu *menu)
{
    // The elements are 32 bits wide so that a stored 65534 stays distinct from -2.
    return {menu->gamepad_calibration_x_l, menu->gamepad_calibration_x_c,
            menu->gamepad_calibration_x_r, menu->gamepad_calibration_y_t,
            menu->gamepad_calibration_y_c, menu->gamepad_calibration_y_b};
}

// The calibration of channels 0 and 1 in the same order.
std::vector<int32_t> gamepad_calibration_of(const brivane_menu *menu)
{
    // Channel 0 is X and channel 1 is Y. Low, centre and high line up with left, centre, right and
    // top, centre, bottom, so the result compares directly with settings_of.
    const gamepad_channel *c = menu->gamepad.channels;
    return {c[0].calibration_low, c[0].calibration_centre, c[0].calibration_high,
            c[1].calibration_low, c[1].calibration_centre, c[1].calibration_high};
}

// Needs six values, as the indexing is unchecked. The calibration in the gamepad state is left
// alone; a test that wants that cleared too assigns menu->gamepad itself.
void settings_set(brivane_menu *menu, const std::vector<int32_t> &v)
{
    menu->gamepad_calibration_x_l = v[0];
    menu->gamepad_calibration_x_c = v[1];
    menu->gamepad_calibration_x_r = v[2];
    menu->gamepad_calibration_y_t = v[3];
    menu->gamepad_calibration_y_c = v[4];
    menu->gamepad_calibration_y_b = v[5];
}

brivane_interface_triggers activate()
{
    brivane_interface_triggers t{};
    t.activate = 1;
    return t;
}

brivane_interface_triggers back()
{
    brivane_interface_triggers t{};
    t.back = 1;
    return t;
}

}   // namespace

class calibration_test : public fresh_state {
protected:
    brivane_menu *menu = nullptr;
    brivane_item *game = nullptr;

    void SetUp() override
    {
        fresh_state::SetUp();
        interrupt_array_init();
        menu = harness_menu_new(nullptr);
        game = harness_item_add(menu, 2, 1, "Lemmings", {"Play"});
        menu->selected_item = game;
    }
    void TearDown() override
    {
        // Must come before the menu is freed: some tests install the keyboard on menu->keyboard,
        // which would otherwise be left registered after its memory is gone. It also runs after
        // tests that never installed one.
        keyboard_uninstall();
        harness_menu_free(menu);
        fresh_state::TearDown();
    }
    // Writes the raw values straight into the channels, bypassing the machine's joystick. Pair it
    // with frame(), which does no polling of its own.
    void readings(int16_t x, int16_t y)
    {
        menu->gamepad.channels[0].axis_raw = x;
        menu->gamepad.channels[1].axis_raw = y;
    }
    // One frame's screen work as the main loop does it while the menu is shown.
    void frame(const brivane_interface_triggers &t)
    {
        // Quieting goes first and active is read after it. If quieting closes the screen, the bar
        // gets no update in the same frame and cannot replace the message just shown.
        brivane_interface_gamepad_quieten(menu, t);
        if (menu->calibration_bar.active)
            brivane_calibration_bar_update(menu, t);
    }
    // One whole frame with the real keyboard and stick.
    void frame_polled()
    {
        brivane_interface_inputs_poll(menu);
        // Gathered after the poll, so that the triggers come from this frame's keys and buttons.
        frame(brivane_interface_triggers_gather(menu));
    }
    void expect_prompt(int16_t step)
    {
        // The step also indexes PROMPTS, so callers must pass 0 to 4.
        EXPECT_EQ(menu->calibration_bar.step, step);
        EXPECT_STREQ(menu->status_bar.text, PROMPTS[step]);
        EXPECT_TRUE(
            same_palette(menu->status_bar.palette, menu->font_palette_status_bar_information_text));
        // The flag may still be set from an earlier change. A test that must prove that this very
        // frame changed the text clears it beforehand, as the five-step test does.
        EXPECT_EQ(menu->status_bar.text_changed, 1);
    }
    void expect_game_name(const char *name)
    {
        EXPECT_STREQ(menu->status_bar.text, name);
        EXPECT_TRUE(
            same_palette(menu->status_bar.palette, menu->font_palette_status_bar_game_name_text));
    }
};

TEST_F(calibration_test, start_shows_the_centre_prompt_with_no_marker_and_the_panel_to_draw)
{
    // If the two palettes were equal, the palette checks in expect_prompt and expect_game_name
    // could not tell a prompt from a game name.
    ASSERT_FALSE(same_palette(menu->font_palette_status_bar_information_text,
                              menu->font_palette_status_bar_game_name_text));
    // Leftovers as from an earlier run, each differing from what the start must set. Step 3 is a
    // telling choice because its prompt is the same as that of step 0.
    menu->calibration_bar.step = 3;
    menu->calibration_bar.marker = {150, 20, 3, 3};
    menu->calibration_frame_redraw = 0;
    settings_set(menu, {30, 350, 670, 40, 345, 660});
    brivane_calibration_bar_state_init(menu);
    EXPECT_EQ(menu->calibration_bar.active, 1);
    EXPECT_EQ(menu->calibration_bar.marker.w, 0);
    EXPECT_EQ(menu->calibration_frame_redraw, 1);
    expect_prompt(0);
    // Nothing is measured or forgotten until a button or Esc.
    EXPECT_EQ(settings_of(menu), (std::vector<int32_t>{30, 350, 670, 40, 345, 660}));
}

TEST_F(calibration_test, five_steps_store_centre_from_the_fourth_and_ignore_other_triggers)
{
    // Six different small values show which fields a step leaves alone: the first press at 350,340
    // replaces just the 2 and the 5, giving 1, 350, 3, 4, 340, 6.
    settings_set(menu, {1, 2, 3, 4, 5, 6});
    brivane_calibration_bar_state_init(menu);
    struct step_case {
        int16_t x, y;   // the readings of the frame
        brivane_interface_triggers t;
        int16_t step_after;
        std::vector<int32_t> settings;   // x_l, x_c, x_r, y_t, y_c, y_b after the frame
    };
    // Leaves out activate, back and quiet_pad, the triggers that the screen acts on. With
    // calibrate among the rest, the frames also show that asking for calibration again does not
    // restart a running one.
    brivane_interface_triggers others{};
    others.left = others.up = others.down = others.right = 1;
    others.open_actions = others.calibrate = 1;
    others.letter = 'a';
    // The readings of a frame without a button press must leave no trace: 31,41 arrives with other
    // triggers and is dropped, then 30,40 with a press is stored. The fourth press moves the
    // centre from 350,340 to 352,345 and keeps the four ends.
    const step_case frames[] = {
        {340, 330, {}, 0, {1, 2, 3, 4, 5, 6}},
        {350, 340, activate(), 1, {1, 350, 3, 4, 340, 6}},
        {31, 41, others, 1, {1, 350, 3, 4, 340, 6}},
        {30, 40, activate(), 2, {30, 350, 3, 40, 340, 6}},
        {670, 660, activate(), 3, {30, 350, 670, 40, 340, 660}},
        {352, 345, activate(), 4, {30, 352, 670, 40, 345, 660}},
        {500, 100, others, 4, {30, 352, 670, 40, 345, 660}},
    };
    for (size_t f = 0; f < std::size(frames); f++) {
        SCOPED_TRACE(f);
        readings(frames[f].x, frames[f].y);
        // Cleared before each frame so that a set flag afterwards can only come from this frame;
        // without a press it must stay 0.
        menu->status_bar.text_changed = 0;
        frame(frames[f].t);
        EXPECT_EQ(menu->calibration_bar.active, 1);
        EXPECT_EQ(settings_of(menu), frames[f].settings);
        if (frames[f].t.activate)
            expect_prompt(frames[f].step_after);
        else
            EXPECT_EQ(menu->status_bar.text_changed, 0);
        EXPECT_EQ(menu->calibration_bar.step, frames[f].step_after);
    }
    // The gamepad state follows the settings, so the stick steers with the new ends at once.
    EXPECT_EQ(gamepad_calibration_of(menu), (std::vector<int32_t>{30, 352, 670, 40, 345, 660}));

    // The fifth press accepts and measures nothing, so 500,100 must appear in the readout but not
    // in the settings. The step stays at 4 after the screen closes.
    readings(500, 100);
    frame(activate());
    EXPECT_EQ(menu->calibration_bar.active, 0);
    EXPECT_EQ(menu->calibration_bar.step, 4);
    EXPECT_EQ(settings_of(menu), (std::vector<int32_t>{30, 352, 670, 40, 345, 660}));
    expect_game_name("Lemmings");
    EXPECT_STREQ(menu->calibration_bar.readout, "0500,0100");   // the last frame too
}

TEST_F(calibration_test, escape_at_any_step_zeroes_all_six_settings_and_shows_the_game_name)
{
    const int16_t steps[][2] = {{350, 340}, {30, 40}, {670, 660}, {352, 345}};
    // Here at is both the step at which Esc comes and the number of presses before it. Even at 4
    // the inner loop stops at row 3, the last row of steps.
    for (int16_t at = 0; at <= 4; at++) {
        SCOPED_TRACE(at);
        settings_set(menu, {28, 348, 668, 28, 348, 668});   // from BRIVANE.INI
        // Without this, the calibration measured in the previous run would still be in the gamepad
        // state and hide what this run stored.
        menu->gamepad = gamepadstate{};
        // Every other run with the cursor on a vacant slot.
        menu->selected_item = at % 2 ? nullptr : game;
        brivane_calibration_bar_state_init(menu);
        for (int16_t s = 0; s < at; s++) {
            readings(steps[s][0], steps[s][1]);
            frame(activate());
        }
        ASSERT_EQ(menu->calibration_bar.step, at);
        const std::vector<int32_t> measured = gamepad_calibration_of(menu);
        // A sentinel: had the Esc frame refreshed the readout, it would show 0111,0222 instead.
        std::strcpy(menu->calibration_bar.readout, "kept");
        readings(111, 222);
        frame(back());

        EXPECT_EQ(menu->calibration_bar.active, 0);
        EXPECT_EQ(settings_of(menu), std::vector<int32_t>(6, 0));
        // An odd run has no selected item, so the status bar must end up empty rather than keep
        // the prompt.
        expect_game_name(at % 2 ? "" : "Lemmings");
        EXPECT_STREQ(menu->calibration_bar.readout, "kept");
        // The gamepad state keeps what was measured before Esc.
        EXPECT_EQ(gamepad_calibration_of(menu), measured);
    }
}

TEST_F(calibration_test, esc_wins_over_a_button_in_the_same_frame)
{
    settings_set(menu, {28, 348, 668, 28, 348, 668});
    brivane_calibration_bar_state_init(menu);
    brivane_interface_triggers both = activate();
    both.back = 1;
    // The step staying at 0 shows that the press was not acted on, and the zeroed settings show
    // that Esc was.
    frame(both);
    EXPECT_EQ(menu->calibration_bar.active, 0);
    EXPECT_EQ(menu->calibration_bar.step, 0);
    EXPECT_EQ(settings_of(menu), std::vector<int32_t>(6, 0));
    EXPECT_EQ(gamepad_calibration_of(menu), std::vector<int32_t>(6, 0));
}

TEST_F(calibration_test, readout_pads_each_reading_to_four_digits_with_a_comma_between)
{
    struct readout_case {
        int16_t x, y;
        const char *text;
    };
    // The width of four is a minimum and includes the sign: -1 becomes -001, while 12345 is
    // printed in full. The longest text, 6 + 1 + 6 = 13 characters, needs 14 bytes with its
    // terminator.
    const readout_case cases[] = {
        {37, 1200, "0037,1200"}, {0, 0, "0000,0000"},
        {766, 5, "0766,0005"},   {12345, 9999, "12345,9999"},
        {-1, 7, "-001,0007"},    {-32768, -32768, "-32768,-32768"},   // the longest: 13 characters
    };
    brivane_calibration_bar_state_init(menu);
    for (const readout_case &c : cases) {
        // Filling the whole buffer leaves no terminator in it, so the comparison passes only if
        // the frame writes its own.
        std::memset(menu->calibration_bar.readout, 'X', sizeof menu->calibration_bar.readout);
        readings(c.x, c.y);
        frame({});
        EXPECT_STREQ(menu->calibration_bar.readout, c.text) << c.x << "," << c.y;
    }
    EXPECT_EQ(menu->calibration_bar.step, 0);
}

TEST_F(calibration_test, settings_take_a_reading_as_16_bits_with_the_upper_half_zero)
{
    // A BIOS reading above 32767 arrives in axis_raw as a negative 16-bit value.
    brivane_calibration_bar_state_init(menu);
    // 40000 - 65536 is -25536, the same 16 bits as 40000. The settings must hold 40000 and the
    // channel the signed value; likewise 65534 and -2.
    readings(-2, 40000 - 65536);
    frame(activate());
    EXPECT_EQ(menu->gamepad_calibration_x_c, 65534);
    EXPECT_EQ(menu->gamepad_calibration_y_c, 40000);
    EXPECT_EQ(menu->gamepad.channels[0].calibration_centre, -2);
    EXPECT_EQ(menu->gamepad.channels[1].calibration_centre, 40000 - 65536);
}

TEST_F(calibration_test, enter_on_the_keyboard_advances_the_steps_like_joystick_button_1)
{
    // The stick's positions for the five steps: centre, top-left, bottom-right, centre, any.
    const int16_t positions[][2] = {
        {0, 0}, {-32768, -32768}, {32767, 32767}, {2000, -2000}, {0, 0}};
    std::vector<int32_t> results[2];
    for (int by_keyboard = 0; by_keyboard < 2; by_keyboard++) {
        SCOPED_TRACE(by_keyboard ? "Enter" : "button 1");
        // On the second pass the keyboard is still installed from the first, so it is removed
        // before the machine is powered on again and its vectors are set up anew.
        keyboard_uninstall();
        machine_config config;
        config.joystick = true;
        machine_power_on(config);
        interrupt_array_init();
        keyboard_install(&menu->keyboard);
        menu->gamepad_enabled = 1;
        menu->gamepad = gamepadstate{};
        settings_set(menu, {0, 0, 0, 0, 0, 0});
        // Polls once while the screen is still inactive, so no calibration step sees this frame.
        frame_polled();
        brivane_calibration_bar_state_init(menu);
        for (int s = 0; s < 5; s++) {
            machine_set_joystick_axis(0, positions[s][0]);
            machine_set_joystick_axis(1, positions[s][1]);
            frame_polled();   // the stick moves; nothing is stored
            EXPECT_EQ(menu->calibration_bar.step, s);
            // Each step takes three frames: stick moved, button down, button up. The release gives
            // the next step a fresh press, and only the middle frame may advance.
            if (by_keyboard)
                queue({0x1C});
            else
                machine_set_joystick_button(0, true);
            frame_polled();
            EXPECT_EQ(menu->calibration_bar.step, s < 4 ? s + 1 : 4);
            char shown[32];
            // Built from the readings just polled, so the check does not depend on exact port
            // counts. It also covers the fifth press, whose frame closes the screen and still
            // updates the readout.
            std::snprintf(shown, sizeof shown, "%04d,%04d", menu->gamepad.channels[0].axis_raw,
                          menu->gamepad.channels[1].axis_raw);
            EXPECT_STREQ(menu->calibration_bar.readout, shown);   // this frame's readings
            if (by_keyboard)
                queue({0x9C});
            else
                machine_set_joystick_button(0, false);
            frame_polled();
        }
        EXPECT_EQ(menu->calibration_bar.active, 0);
        expect_game_name("Lemmings");
        results[by_keyboard] = settings_of(menu);
    }
    EXPECT_EQ(results[0], results[1]);
    // Ends about 28 and 668 port reads; the centre from the fourth step, a little off the
    // first step's 348.
    const std::vector<int32_t> &r = results[0];
    EXPECT_NEAR(r[0], 28, 3);
    EXPECT_NEAR(r[2], 668, 3);
    EXPECT_NEAR(r[3], 28, 3);
    EXPECT_NEAR(r[5], 668, 3);
    // A stick at 2000,-2000 reads roughly 20 counts above and below 348. Had the first step's
    // centre been kept, 348 would fail both this bound and the next.
    EXPECT_GT(r[1], 360);
    EXPECT_LT(r[4], 336);
}

TEST_F(calibration_test, with_the_joystick_off_the_screen_still_runs_and_every_step_stores_zero)
{
    machine_config config;
    config.joystick = true;
    machine_power_on(config);
    // The stick is held at its ends, where a real reading would be far from zero, and the settings
    // start non-zero. Zeros at the end therefore prove that each step stored a zero instead of
    // skipping the store.
    machine_set_joystick_axis(0, -32768);
    machine_set_joystick_axis(1, 32767);
    interrupt_array_init();
    keyboard_install(&menu->keyboard);
    menu->gamepad_enabled = 0;
    settings_set(menu, {28, 348, 668, 28, 348, 668});
    brivane_calibration_bar_state_init(menu);
    for (int s = 0; s < 4; s++) {
        queue({0x1C});
        frame_polled();
        queue({0x9C});
        frame_polled();
    }
    EXPECT_EQ(menu->calibration_bar.step, 4);
    EXPECT_EQ(settings_of(menu), std::vector<int32_t>(6, 0));
    EXPECT_STREQ(menu->calibration_bar.readout, "0000,0000");
    expect_prompt(4);
    // F2 cannot quiet a stick that is off: the screen waits for the button.
    queue({0x3C});
    frame_polled();
    EXPECT_EQ(menu->calibration_bar.active, 1);
    // F2 is released and Space pressed within one frame; Space has to count as the button just as
    // Enter does.
    queue({0xBC, 0x39});   // Space
    frame_polled();
    EXPECT_EQ(menu->calibration_bar.active, 0);
    expect_game_name("Lemmings");
}

TEST_F(calibration_test, f2_at_the_last_step_quiets_a_stick_that_moved_and_nothing_else)
{
    struct quiet_case {
        const char *name;
        int16_t ends[2][2];   // readings at top-left and at bottom-right
        bool quiets;
    };
    // Movement on one axis is not enough: with X running from 30 to 670 but Y at 340 throughout,
    // F2 must leave the screen open.
    const quiet_case cases[] = {
        {"stick moved", {{30, 40}, {670, 660}}, true},
        {"stick never moved", {{350, 340}, {350, 340}}, false},
        {"only X moved", {{30, 340}, {670, 340}}, false},
    };
    for (const quiet_case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one menu. Both branches below end with the screen closed, and the first
        // three presses rewrite all six settings, so nothing carries over from the case before.
        brivane_calibration_bar_state_init(menu);
        readings(350, 340);
        frame(activate());
        readings(c.ends[0][0], c.ends[0][1]);
        frame(activate());
        readings(c.ends[1][0], c.ends[1][1]);
        frame(activate());
        readings(350, 340);
        frame(activate());
        ASSERT_EQ(menu->calibration_bar.step, 4);
        const std::vector<int32_t> measured = settings_of(menu);

        brivane_interface_triggers f2{};
        f2.quiet_pad = 1;
        frame(f2);
        if (c.quiets) {
            EXPECT_EQ(menu->calibration_bar.active, 0);
            EXPECT_EQ(settings_of(menu), std::vector<int32_t>(6, 0));
            EXPECT_STREQ(menu->status_bar.text, QUIETENED);
        } else {
            EXPECT_EQ(menu->calibration_bar.active, 1);
            EXPECT_EQ(settings_of(menu), measured);
            expect_prompt(4);
            // After a refused F2 the button must still accept, keeping the measured values.
            frame(activate());
            EXPECT_EQ(menu->calibration_bar.active, 0);
            EXPECT_EQ(settings_of(menu), measured);
        }
    }
}

TEST_F(calibration_test, starting_without_a_menu_fails_its_assertion)
{
    // The call runs in a child process, whose stderr is all that the pattern is matched against.
    // Standard output is flushed and then redirected there, so that a message printed to it is
    // seen too. The pattern accepts any number in the brackets.
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            dup2(2, 1);
            brivane_calibration_bar_state_init(nullptr);
        },
        ::testing::ExitedWithCode(255),
        "SRC/MAIN \\([0-9]+\\) menu : brivane_calibration_bar_state_init");
}
