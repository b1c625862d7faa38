// Tests of the smallest virtual PC: open ports, an empty video window, recorded BIOS and DOS calls.
#include "machine.h"

#include "support.h"

using machine_test = fresh_state;

namespace {
void handler() {}
} // namespace

TEST_F(machine_test, ports_without_a_device_read_ff)
{
    pc_port_write(0x300, 0x12);
    EXPECT_EQ(pc_port_read(0x300), 0xFF);
    EXPECT_EQ(pc_port_read(0x2F8), 0xFF);
    EXPECT_TRUE(machine_calls().empty());
}

TEST_F(machine_test, bios_and_dos_calls_are_recorded_in_order)
{
    pc_joystick_registers registers{1, 2, 3, 4};
    pc_bios_set_video_mode(0x13);
    EXPECT_EQ(pc_bios_joystick(1, &registers), 1);   // no joystick service: carry set
    EXPECT_EQ(registers.ax, 1);
    EXPECT_EQ(pc_dos_get_vector(8), nullptr);
    pc_dos_set_vector(9, handler);
    EXPECT_EQ(pc_dos_get_vector(9), handler);

    const machine_call expected[] = {
        {MACHINE_CALL_BIOS_SET_VIDEO_MODE, 0x13}, {MACHINE_CALL_BIOS_JOYSTICK, 1},
        {MACHINE_CALL_DOS_GET_VECTOR, 8},         {MACHINE_CALL_DOS_SET_VECTOR, 9},
        {MACHINE_CALL_DOS_GET_VECTOR, 9},
    };
    ASSERT_EQ(machine_calls().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); i++) {
        EXPECT_EQ(machine_calls()[i].kind, expected[i].kind) << i;
        EXPECT_EQ(machine_calls()[i].argument, expected[i].argument) << i;
    }
}

TEST_F(machine_test, reset_switches_the_machine_on_afresh)
{
    pc_dos_set_vector(9, handler);
    pc_interrupts_disable();
    EXPECT_FALSE(machine_interrupts_enabled());

    machine_config config;
    config.program_path = "D:\\MENU\\BRIVANE.EXE";
    machine_power_on(config);
    EXPECT_STREQ(pc_dos_program_path(), "D:\\MENU\\BRIVANE.EXE");
    machine_reset();
    EXPECT_TRUE(machine_calls().empty());
    EXPECT_NE(pc_dos_get_vector(9), handler);   // the BIOS's own keyboard handler again
    EXPECT_TRUE(machine_interrupts_enabled());
    EXPECT_STREQ(pc_dos_program_path(), "C:\\BRIVANE.EXE");
}
