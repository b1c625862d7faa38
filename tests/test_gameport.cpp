// Tests of the game port: one-shot timing from the stick positions, active-low buttons, the
// port with no stick, and the BIOS joystick service.
#include "gameport.h"

#include "machine.h"
#include "support.h"

namespace {

constexpr uint16_t PORT = 0x201;
// Each read takes 1 us, so this is far beyond the longest one-shot of 670 us; a bit still high
// after it is taken as never falling.
constexpr int MANY_READS = 5000;

class gameport_test : public fresh_state {
protected:
    void power_on(bool joystick)
    {
        machine_config config;
        config.joystick = joystick;
        machine_power_on(config);
    }
};

// Starts the one-shots and gives, per axis bit, the time after the write of the first read
// that found it low (-1 when it had not fallen within limit reads).
struct fall_times {
    int64_t us[4];
};

// Polls until all four axis bits are low or limit reads are done. It needs a powered-on machine
// and starts the one-shots itself, so anything still running is restarted.
fall_times time_one_shots(int limit)
{
    fall_times t{{-1, -1, -1, -1}};
    pc_port_write(PORT, 0);
    // Taken after the write, so the write's own time is not counted.
    uint64_t start = machine_time_us();
    for (int i = 0; i < limit; i++) {
        uint8_t bits = pc_port_read(PORT);
        for (int a = 0; a < 4; a++)
            if (t.us[a] < 0 && (bits & (1 << a)) == 0)
                t.us[a] = static_cast<int64_t>(machine_time_us() - start);
        // The button bits are masked out: they read 1 while up and would keep the loop going to
        // its limit.
        if ((bits & 0x0F) == 0)
            break;
    }
    return t;
}

}   // namespace

TEST_F(gameport_test, each_axis_bit_falls_after_the_time_its_position_sets)
{
    struct row {
        int16_t position;
        int64_t us;
    };
    // The scale is 640 us over the whole travel plus 30: position 0 gives 30 + 320 = 350. One step
    // from either end makes no visible difference at whole microseconds.
    const row rows[] = {
        {-32768, 30}, {-16384, 190}, {0, 350}, {16384, 510}, {32767, 670}, {-32767, 30},
    };
    for (const row &r : rows) {
        power_on(true);
        // The other axes sit elsewhere, so each bit is seen to keep its own time.
        for (int a = 0; a < 4; a++)
            machine_set_joystick_axis(a, a == 2 ? r.position : static_cast<int16_t>(-8192 * a));
        fall_times t = time_one_shots(MANY_READS);
        EXPECT_EQ(t.us[2], r.us) << r.position;
        // The other axes sit at 0, -8192 and -24576. Each 8192 is worth 80 us, so they fall at
        // 350, 270 and 110 us.
        EXPECT_EQ(t.us[0], 350) << r.position;
        EXPECT_EQ(t.us[1], 270) << r.position;
        EXPECT_EQ(t.us[3], 110) << r.position;
    }
}

TEST_F(gameport_test, a_new_write_restarts_the_one_shots_with_the_position_of_that_moment)
{
    power_on(true);
    pc_port_write(PORT, 0xA5);
    // Some 200 us pass here, less than the 350 us of a centred stick, so the second write comes
    // while the first timing still runs.
    for (int i = 0; i < 200; i++)
        pc_port_read(PORT);
    machine_set_joystick_axis(0, 32767);
    EXPECT_EQ(pc_port_read(PORT) & 0x01, 0x01);   // still timing the centred stick
    fall_times t = time_one_shots(MANY_READS);
    // The full 670 us counted from the second write: neither the old position nor the time already
    // spent may enter into it.
    EXPECT_EQ(t.us[0], 670);
    EXPECT_EQ(t.us[1], 350);
}

TEST_F(gameport_test, axis_bits_read_0_before_the_first_write)
{
    for (bool joystick : {true, false}) {
        power_on(joystick);
        // No one-shot has been started yet, so the bits are low even with no stick; only a write
        // makes an absent stick hold them high.
        EXPECT_EQ(pc_port_read(PORT) & 0x0F, 0) << joystick;
    }
}

TEST_F(gameport_test, buttons_read_0_while_down)
{
    struct row {
        int button;
        uint8_t bit;
    };
    // Button n drives bit 4 + n of the port, and a button that is down clears its bit.
    const row rows[] = {{0, 0x10}, {1, 0x20}, {2, 0x40}, {3, 0x80}};
    power_on(true);
    EXPECT_EQ(pc_port_read(PORT) & 0xF0, 0xF0);
    for (const row &r : rows) {
        machine_set_joystick_button(r.button, true);
        EXPECT_EQ(pc_port_read(PORT) & 0xF0, 0xF0 & ~r.bit) << r.button;
        machine_set_joystick_button(r.button, false);
    }
    machine_set_joystick_button(0, true);
    machine_set_joystick_button(3, true);
    // Bits 0x10 and 0x80 are cleared together: 0xF0 - 0x90 = 0x60.
    EXPECT_EQ(pc_port_read(PORT) & 0xF0, 0x60);
    power_on(true);   // power-on lets the buttons up
    EXPECT_EQ(pc_port_read(PORT) & 0xF0, 0xF0);
}

TEST_F(gameport_test, without_a_stick_the_axis_bits_never_fall_and_the_buttons_read_up)
{
    power_on(false);
    // A button down and an axis at its shortest time are both set, and neither may show while no
    // stick is connected.
    machine_set_joystick_button(1, true);
    machine_set_joystick_axis(0, -32768);
    fall_times t = time_one_shots(MANY_READS);
    for (int a = 0; a < 4; a++)
        EXPECT_EQ(t.us[a], -1) << a;
    EXPECT_EQ(pc_port_read(PORT), 0xFF);
}

TEST_F(gameport_test, bios_gives_the_buttons_and_the_axis_times_of_both_sticks)
{
    power_on(true);
    const int16_t positions[] = {-32768, 0, 32767, 16384};
    for (int a = 0; a < 4; a++)
        machine_set_joystick_axis(a, positions[a]);
    machine_set_joystick_button(1, true);
    machine_set_joystick_button(2, true);

    // Filled with ones, so a register the service fails to write cannot pass for a right answer.
    pc_joystick_registers r{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    ASSERT_EQ(pc_bios_joystick(0, &r), 0);
    // Buttons 1 and 2 clear 0x20 and 0x40 from 0xF0, which leaves 0x90. The whole register is
    // compared, so its other bits must be 0.
    EXPECT_EQ(r.ax, 0x90);
    ASSERT_EQ(pc_bios_joystick(1, &r), 0);
    EXPECT_EQ(r.ax, 30);
    EXPECT_EQ(r.bx, 350);
    EXPECT_EQ(r.cx, 670);
    EXPECT_EQ(r.dx, 510);

    // The positions agree with the port's timing.
    fall_times t = time_one_shots(MANY_READS);
    EXPECT_EQ(t.us[0], r.ax);
    EXPECT_EQ(t.us[3], r.dx);
}

TEST_F(gameport_test, bios_sets_carry_and_writes_nothing_without_a_stick_or_for_another_function)
{
    struct row {
        bool joystick;
        uint16_t subfunction;
    };
    // Without a stick both known functions fail; with one, a function other than 0 and 1 still
    // does.
    const row rows[] = {{false, 0}, {false, 1}, {true, 2}};
    for (const row &c : rows) {
        power_on(c.joystick);
        // Four different values, so a register cleared, overwritten or swapped on the failing path
        // would be seen.
        pc_joystick_registers r{1, 2, 3, 4};
        EXPECT_EQ(pc_bios_joystick(c.subfunction, &r), 1) << c.subfunction;
        EXPECT_EQ(r.ax, 1);
        EXPECT_EQ(r.bx, 2);
        EXPECT_EQ(r.cx, 3);
        EXPECT_EQ(r.dx, 4);
    }
}
