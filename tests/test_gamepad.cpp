// Tests of the gamepad: the timed read through the virtual game port, positions from the
// calibration, per-frame edges, the BIOS reader and what uncalibrated or reversed ends do.
#include "hardware/gamepad.h"

#include <cstring>

#include "machine.h"
#include "support.h"

namespace {

// The raw value of an axis whose bit has not fallen by the end of the timing loop. The loop makes
// 767 reads, and the reading is one less than that.
constexpr int16_t NO_STICK_READING = 766;

// Sets only the three limits and does not check their order, so tests can pass reversed or equal
// ends. The position changes only at the next analysis.
void calibrate(gamepad_channel *c, int16_t lo, int16_t ce, int16_t hi)
{
    c->calibration_low = lo;
    c->calibration_centre = ce;
    c->calibration_high = hi;
}

// The six flags of one input in one frame, as idle, pressed, held, released.
struct edge_flags {
    uint8_t idle, pressed, held, released;
    // EXPECT_EQ needs this to compare all four flags at once, so a wrong second flag fails the
    // test as surely as an absent one.
    bool operator==(const edge_flags &) const = default;
};

// The braces fill the fields by order. All four have the same type, so a swapped pair would
// compile and quietly compare the wrong flags.
edge_flags high_flags(const gamepad_channel &c)
{
    return {c.high_idle, c.high_pressed, c.high_held, c.high_released};
}
edge_flags low_flags(const gamepad_channel &c)
{
    return {c.low_idle, c.low_pressed, c.low_held, c.low_released};
}
edge_flags button_flags(const gamepad_channel &c)
{
    return {c.button_idle, c.button_pressed, c.button_held, c.button_released};
}

// Exactly one flag is set in each of these, in the order idle, pressed, held, released.
constexpr edge_flags IDLE{1, 0, 0, 0};
constexpr edge_flags PRESSED{0, 1, 0, 0};
constexpr edge_flags HELD{0, 0, 1, 0};
constexpr edge_flags RELEASED{0, 0, 0, 1};

// Lets a failed EXPECT_EQ print the flags by name. The casts to int matter because a uint8_t would
// be written as a character.
std::ostream &operator<<(std::ostream &os, const edge_flags &f)
{
    return os << "idle " << int(f.idle) << " pressed " << int(f.pressed) << " held " << int(f.held)
              << " released " << int(f.released);
}

}   // namespace

class gamepad_test : public fresh_state {
protected:
    gamepadstate gamepad;
    void SetUp() override
    {
        // The override replaces the base class's SetUp, so it has to be called by hand, before
        // anything of this test is prepared.
        fresh_state::SetUp();
        // Filling the record with a non-zero pattern first makes any byte that gamepadstate_init
        // leaves alone visible to the init test.
        std::memset(&gamepad, 0xAB, sizeof gamepad);
        gamepadstate_init(&gamepad);
    }
    // Restarts only the virtual machine. The gamepad record lives in the fixture and keeps its
    // contents, which the carry test relies on.
    void power_on(bool joystick)
    {
        machine_config config;
        config.joystick = joystick;
        machine_power_on(config);
    }
};

TEST_F(gamepad_test, init_zeroes_the_whole_record)
{
    const gamepadstate zero{};
    // The bytes are compared, not the fields, so a field added to the record later is covered
    // without a change here.
    EXPECT_EQ(std::memcmp(&gamepad, &zero, sizeof gamepad), 0);
}

TEST_F(gamepad_test, timed_read_counts_the_stick_position_well_inside_the_loop)
{
    struct row {
        int16_t position;
        int16_t expected;   // the one-shot's time in us, one port read each
    };
    // The time grows evenly from 30 us at -32768 to 670 us at 32767, which is 160 us for each
    // quarter of the travel: 30, 190, 350, 510, 670.
    const row rows[] = {{-32768, 30}, {-16384, 190}, {0, 350}, {16384, 510}, {32767, 670}};
    for (const row &r : rows) {
        power_on(true);
        machine_set_joystick_axis(0, r.position);
        // Mirrors the X position without overflowing: -32768 gives 32767, where plain negation
        // would not fit in 16 bits. The two times add up to 700 us, hence the 700 - r.expected
        // below.
        machine_set_joystick_axis(1, static_cast<int16_t>(-r.position - 1));
        // Stick B is pushed away from its centre, yet its raw value must stay at the 0 that init
        // gave it.
        machine_set_joystick_axis(2, 32767);
        gamepadstate_update_portio(&gamepad);
        const int16_t x = gamepad.channels[0].axis_raw;
        const int16_t y = gamepad.channels[1].axis_raw;
        EXPECT_NEAR(x, r.expected, 3) << r.position;
        EXPECT_NEAR(y, 700 - r.expected, 3) << r.position;
        // Both ends of the travel keep their distance from the loop's limits: the longest time,
        // about 670, stays under 676, so a stick at its high end cannot be taken for no stick at
        // 766.
        EXPECT_GE(x, 20) << r.position;
        EXPECT_LE(x, 766 - 90) << r.position;
        // Stick B's axes are not timed by the direct reader.
        EXPECT_EQ(gamepad.channels[2].axis_raw, 0);
        EXPECT_TRUE(machine_interrupts_enabled());
    }
}

TEST_F(gamepad_test, position_follows_the_calibration_on_both_halves)
{
    struct row {
        int16_t raw;
        int16_t position;
        uint8_t low, high;
    };
    // Each half is scaled on its own to 256 and rounded down: 460 gives 160 * 256 / 200 = 204.8,
    // so 204, and 140 gives -204.8, so -205. Beyond the ends it stops at 256 or -256. The
    // direction flags are still off at 192 and -192 but on at 204 and -205.
    const row rows[] = {
        {300, 0, 0, 0},       {400, 128, 0, 0},   {450, 192, 0, 0},  {460, 204, 0, 1},
        {100, -256, 1, 0},    {150, -192, 0, 0},  {140, -205, 1, 0}, {500, 256, 0, 1},
        {0, -256, 1, 0},      {766, 256, 0, 1},   {299, -2, 0, 0},   {301, 1, 0, 0},
        {-32768, -256, 1, 0}, {32767, 256, 0, 1},
    };
    for (const row &r : rows) {
        // All four channels get the same numbers, so the analysis is seen to treat none of them
        // differently.
        for (int k = 0; k < GAMEPADSTATE_CHANNELS; k++) {
            calibrate(&gamepad.channels[k], 100, 300, 500);
            gamepad.channels[k].axis_raw = r.raw;
        }
        gamepadstate_axes_analyse(&gamepad);
        for (const gamepad_channel &c : gamepad.channels) {
            EXPECT_EQ(c.axis_position, r.position) << r.raw;
            EXPECT_EQ(c.low_curr, r.low) << r.raw;
            EXPECT_EQ(c.high_curr, r.high) << r.raw;
        }
    }
}

TEST_F(gamepad_test, position_needs_low_and_high_30_apart_and_reversed_ends_snap_to_the_ends)
{
    struct row {
        int16_t lo, ce, hi, raw;
        int16_t position;
    };
    // Ends 29 apart give 0, in either order; 30 apart is enough: with centre 115 and high 130, raw
    // 125 gives 10 * 256 / 15 = 170. With reversed ends, raw values up to the low limit give -256
    // and those above it 256. The last two rows need a difference of 65535, more than 16 bits
    // hold.
    const row rows[] = {
        {0, 0, 0, 700, 0},          {100, 300, 129, 700, 0},   {129, 300, 100, 0, 0},
        {100, 115, 130, 100, -256}, {100, 115, 130, 125, 170}, {130, 115, 100, 700, 256},
        {500, 300, 100, 500, -256}, {500, 300, 100, 0, -256},  {500, 300, 100, 501, 256},
        {500, 300, 100, 766, 256},  {-32768, 0, 32767, 0, 0},  {-32768, 0, 32767, 16384, 128},
    };
    for (const row &r : rows) {
        calibrate(&gamepad.channels[0], r.lo, r.ce, r.hi);
        gamepad.channels[0].axis_raw = r.raw;
        gamepadstate_axes_analyse(&gamepad);
        EXPECT_EQ(gamepad.channels[0].axis_position, r.position)
            << r.lo << " " << r.ce << " " << r.hi << " raw " << r.raw;
    }
}

TEST_F(gamepad_test, a_stick_held_at_an_end_is_pressed_once_then_held_then_released)
{
    power_on(true);
    // These limits lie 2 below the times of about 30, 350 and 670 us that the stick gives, so a
    // centred stick lands near 0 and both ends go well past the direction threshold.
    calibrate(&gamepad.channels[0], 28, 348, 668);
    calibrate(&gamepad.channels[1], 28, 348, 668);
    struct frame {
        int16_t x;
        bool button;
        edge_flags high_x, low_x, button_0;
    };
    // Each row depends on the one before, so the order matters. The zeroed record counts as
    // nothing pressed before frame 0. In the last row the stick jumps from end to end, and one
    // direction is released in the same frame as the other is pressed.
    const frame frames[] = {
        {0, false, IDLE, IDLE, IDLE},
        {32767, true, PRESSED, IDLE, PRESSED},
        {32767, true, HELD, IDLE, HELD},
        {32767, false, HELD, IDLE, RELEASED},
        {0, false, RELEASED, IDLE, IDLE},
        {-32768, false, IDLE, PRESSED, IDLE},
        {32767, false, PRESSED, RELEASED, IDLE},
    };
    int n = 0;
    for (const frame &f : frames) {
        machine_set_joystick_axis(0, f.x);
        machine_set_joystick_button(0, f.button);
        gamepadstate_update_portio(&gamepad);
        const gamepad_channel &c = gamepad.channels[0];
        EXPECT_EQ(high_flags(c), f.high_x) << "frame " << n;
        EXPECT_EQ(low_flags(c), f.low_x) << "frame " << n;
        EXPECT_EQ(button_flags(c), f.button_0) << "frame " << n;
        // The centred Y axis and the untouched buttons stay idle throughout.
        EXPECT_EQ(high_flags(gamepad.channels[1]), IDLE) << "frame " << n;
        EXPECT_EQ(low_flags(gamepad.channels[1]), IDLE) << "frame " << n;
        EXPECT_EQ(button_flags(gamepad.channels[3]), IDLE) << "frame " << n;
        n++;
    }
}

TEST_F(gamepad_test, each_port_bit_drives_its_own_channel_button)
{
    power_on(true);
    for (int b = 0; b < GAMEPADSTATE_CHANNELS; b++) {
        machine_set_joystick_button(b, true);
        gamepadstate_update_portio(&gamepad);
        for (int k = 0; k < GAMEPADSTATE_CHANNELS; k++)
            EXPECT_EQ(gamepad.channels[k].button_curr, k == b ? 1 : 0) << b << " " << k;
        // Without letting the button up, the next round would find two channels down where it
        // expects one.
        machine_set_joystick_button(b, false);
    }
}

TEST_F(gamepad_test, without_a_stick_both_axes_read_766_and_the_position_pins_to_the_high_end)
{
    power_on(false);
    // The button is held down on purpose: with no stick connected it must still read as up in all
    // channels.
    machine_set_joystick_button(0, true);
    calibrate(&gamepad.channels[0], 100, 300, 500);
    // Each port access moves the machine's clock by 1 us, so the time that passes is a count of
    // accesses.
    uint64_t before = machine_time_us();
    gamepadstate_update_portio(&gamepad);
    // Two button reads, the start write and the loop's full 767 reads.
    EXPECT_EQ(machine_time_us() - before, 2u + 1u + 767u);
    EXPECT_EQ(gamepad.channels[0].axis_raw, NO_STICK_READING);
    EXPECT_EQ(gamepad.channels[1].axis_raw, NO_STICK_READING);
    // 766 lies above the high limit of 500, so a calibrated axis with no stick looks like one
    // pushed fully to its high end.
    EXPECT_EQ(gamepad.channels[0].axis_position, 256);
    EXPECT_EQ(gamepad.channels[1].axis_position, 0);   // uncalibrated
    for (const gamepad_channel &c : gamepad.channels)
        EXPECT_EQ(button_flags(c), IDLE);
    EXPECT_TRUE(machine_interrupts_enabled());
}

TEST_F(gamepad_test, a_silent_port_is_timed_again_only_once_a_second_and_a_stick_plugged_in_is_seen)
{
    power_on(false);
    calibrate(&gamepad.channels[0], 100, 300, 500);
    // Frame 0 times the silent port; the next 69 only read the buttons, then it is timed again.
    for (int frame = 0; frame <= GAMEPADSTATE_SILENT_PROBE_FRAMES; frame++) {
        // The loop includes its limit, so it covers both timed frames, the first and the one that
        // starts the next round, with the cheap ones between them.
        const bool timed = frame % GAMEPADSTATE_SILENT_PROBE_FRAMES == 0;
        uint64_t before = machine_time_us();
        gamepadstate_update_portio(&gamepad);
        EXPECT_EQ(machine_time_us() - before, timed ? 2u + 1u + 767u : 2u) << frame;
        EXPECT_EQ(gamepad.channels[0].axis_raw, NO_STICK_READING) << frame;
        EXPECT_EQ(gamepad.channels[1].axis_raw, NO_STICK_READING) << frame;
        EXPECT_EQ(gamepad.channels[0].axis_position, 256) << frame;
        EXPECT_TRUE(machine_interrupts_enabled());
    }
    // Buttons are read every frame, timed or not.
    machine_set_joystick_connected(true);
    machine_set_joystick_button(1, true);
    machine_set_joystick_axis(0, 0);
    gamepadstate_update_portio(&gamepad);
    EXPECT_EQ(button_flags(gamepad.channels[1]), PRESSED);
    EXPECT_EQ(gamepad.channels[0].axis_raw, NO_STICK_READING);
    // The stick answers at the next timed read, and from then on every frame.
    for (int frame = 2; frame < GAMEPADSTATE_SILENT_PROBE_FRAMES; frame++)
        gamepadstate_update_portio(&gamepad);
    // The update after plugging in was frame 1 of the new round and the loop ran the rest, so the
    // stick is connected but has not been timed yet. The next update is the one that times it.
    EXPECT_EQ(gamepad.channels[0].axis_raw, NO_STICK_READING);
    // Three updates in a row must follow three different positions, which shows that an answering
    // stick is timed at every update.
    for (int16_t x : {int16_t{0}, int16_t{32767}, int16_t{-32768}}) {
        machine_set_joystick_axis(0, x);
        gamepadstate_update_portio(&gamepad);
        EXPECT_NEAR(gamepad.channels[0].axis_raw, x == 0 ? 350 : x > 0 ? 670 : 30, 3) << x;
    }
}

TEST_F(gamepad_test, uncalibrated_channel_gives_position_0_and_freezes_its_direction_flags)
{
    power_on(true);
    calibrate(&gamepad.channels[0], 28, 348, 668);
    machine_set_joystick_axis(0, 32767);
    gamepadstate_update_portio(&gamepad);
    ASSERT_EQ(high_flags(gamepad.channels[0]), PRESSED);

    // The calibration is cleared while the stick is at the high end, then the stick moves.
    calibrate(&gamepad.channels[0], 0, 0, 0);
    // With all limits 0 the ends are less than 30 apart, so the analysis leaves the current
    // direction states alone. The high one stays set from before, and pressed turns into held even
    // with the stick at the low end.
    for (int16_t x : {int16_t{32767}, int16_t{-32768}, int16_t{0}}) {
        machine_set_joystick_axis(0, x);
        // The button goes down only in the last round, so it has to read as pressed, not held,
        // after the loop.
        machine_set_joystick_button(0, x == 0);
        gamepadstate_update_portio(&gamepad);
        const gamepad_channel &c = gamepad.channels[0];
        EXPECT_EQ(c.axis_position, 0) << x;
        EXPECT_EQ(high_flags(c), HELD) << x;
        EXPECT_EQ(low_flags(c), IDLE) << x;
    }
    // Buttons still work.
    EXPECT_EQ(button_flags(gamepad.channels[0]), PRESSED);
}

TEST_F(gamepad_test, bios_reader_takes_buttons_and_all_four_axes)
{
    power_on(true);
    // Four different positions, so that two registers stored in each other's channel would show.
    const int16_t positions[] = {-32768, 0, 32767, 16384};
    for (int a = 0; a < 4; a++)
        machine_set_joystick_axis(a, positions[a]);
    machine_set_joystick_button(2, true);
    calibrate(&gamepad.channels[0], 100, 350, 600);
    ASSERT_EQ(gamepadstate_update_bios(&gamepad), 1);
    EXPECT_EQ(gamepad.channels[0].axis_raw, 30);
    EXPECT_EQ(gamepad.channels[1].axis_raw, 350);
    EXPECT_EQ(gamepad.channels[2].axis_raw, 670);
    EXPECT_EQ(gamepad.channels[3].axis_raw, 510);
    EXPECT_EQ(gamepad.channels[0].axis_position, -256);
    EXPECT_EQ(low_flags(gamepad.channels[0]), PRESSED);
    EXPECT_EQ(button_flags(gamepad.channels[2]), PRESSED);
    EXPECT_EQ(button_flags(gamepad.channels[0]), IDLE);

    // Same inputs again: pressed becoming held shows that this reader also moves the current
    // states to the previous ones.
    ASSERT_EQ(gamepadstate_update_bios(&gamepad), 1);
    EXPECT_EQ(low_flags(gamepad.channels[0]), HELD);
    EXPECT_EQ(button_flags(gamepad.channels[2]), HELD);

    // Two updates make four calls, each update asking for the switches (0) first and then the
    // positions (1).
    ASSERT_EQ(machine_calls().size(), 4u);
    EXPECT_EQ(machine_calls()[0].argument, 0);
    EXPECT_EQ(machine_calls()[1].argument, 1);
}

TEST_F(gamepad_test, bios_carry_leaves_the_record_as_it_was)
{
    power_on(true);
    machine_set_joystick_axis(0, -32768);
    machine_set_joystick_button(1, true);
    calibrate(&gamepad.channels[0], 100, 350, 600);
    // One good read first, so the record holds pressed flags and raw values that a later failure
    // could disturb.
    ASSERT_EQ(gamepadstate_update_bios(&gamepad), 1);
    const gamepadstate before = gamepad;

    // Takes the stick away and starts the call log anew, which is why one call, not three, is
    // expected below.
    power_on(false);
    EXPECT_EQ(gamepadstate_update_bios(&gamepad), 0);
    // The edges must not move on either: a flag that says pressed still does after the failed
    // read.
    EXPECT_EQ(std::memcmp(&gamepad, &before, sizeof gamepad), 0);
    // The switches call failed, so the positions were never asked for.
    ASSERT_EQ(machine_calls().size(), 1u);
    EXPECT_EQ(machine_calls()[0].kind, MACHINE_CALL_BIOS_JOYSTICK);
    EXPECT_EQ(machine_calls()[0].argument, 0);
}

TEST_F(gamepad_test, send_back_copies_only_the_current_states_to_the_previous_ones)
{
    // The current and previous states are set to differ in both directions, so a copy is told from
    // a mere setting of bits: low_prev must fall to 0. button_pressed stands for the flags that
    // must stay untouched.
    for (gamepad_channel &c : gamepad.channels) {
        c.button_curr = 1;
        c.high_curr = 1;
        c.low_prev = 1;
        c.button_pressed = 1;
    }
    gamepadstate_send_back(&gamepad);
    for (const gamepad_channel &c : gamepad.channels) {
        EXPECT_EQ(c.button_prev, 1);
        EXPECT_EQ(c.high_prev, 1);
        EXPECT_EQ(c.low_prev, 0);
        EXPECT_EQ(c.button_pressed, 1);
    }
}

TEST_F(gamepad_test, a_null_record_fails_the_assertion)
{
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program. The
    // empty pattern accepts any error text.
    EXPECT_EXIT(gamepadstate_update_portio(nullptr), ::testing::ExitedWithCode(255), "");
}
