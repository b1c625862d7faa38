// Tests of the smallest virtual PC: open ports, an empty video window, recorded BIOS and DOS calls.
#include "machine.h"

#include "support.h"

using machine_test = fresh_state;

namespace {
void handler() {}
}   // namespace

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

namespace {

// Polls input status 1 as the program's retrace wait does: until the retrace bit is clear,
// then until it is set.
void retrace_wait()
{
    while (pc_port_read(0x3DA) & 0x08) {
    }
    while (!(pc_port_read(0x3DA) & 0x08)) {
    }
}

}   // namespace

TEST_F(machine_test, each_retrace_the_polling_reaches_is_one_frame_for_the_host)
{
    std::vector<machine_frame> frames;
    std::vector<uint64_t> times;
    std::vector<size_t> picture_bytes;
    machine_set_frame_handler([&](const machine_frame &f) {
        frames.push_back(f);
        times.push_back(machine_time_us());
        const vga_picture &p = machine_frame_picture();
        picture_bytes.push_back(static_cast<size_t>(p.width * p.height * 3) - p.rgb.size());
    });
    retrace_wait();
    pc_video_store(0, 1);
    pc_video_store(1, 2);
    retrace_wait();
    retrace_wait();
    ASSERT_EQ(frames.size(), 3u);
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(frames[i].number, i + 1);
        // Frame n starts n frames of 1 s / 70.086 after power-on.
        EXPECT_NEAR(static_cast<double>(times[i]), (i + 1) * 1e6 / 70.086, 2.0);
    }
    EXPECT_EQ(frames[1].vram_stores, 2u);
    EXPECT_EQ(frames[2].vram_stores, 0u);
    // The wait spins on 0x3DA; the clock moves on to the retrace after the second read.
    EXPECT_LT(frames[2].port_accesses, 100u);
    EXPECT_EQ(picture_bytes[0], 0u);   // three bytes a pixel
}

TEST_F(machine_test, a_frame_says_whether_the_picture_was_written_and_the_serial_whether_it_changed)
{
    struct seen {
        bool written;
        uint64_t serial;
    };
    std::vector<seen> frames;
    machine_set_frame_handler([&](const machine_frame &f) {
        frames.push_back({f.picture_written, machine_frame_picture_serial()});
        // Asking again within the frame changes nothing.
        EXPECT_EQ(machine_frame_picture_serial(), frames.back().serial);
    });
    retrace_wait();   // 1: the text screen of power-on
    retrace_wait();   // 2: nothing written
    pc_port_write(0x3D4, 0x0C);
    pc_port_write(0x3D5, vga_register(VGA_CRTC, 0x0C));
    retrace_wait();   // 3: a register written with the value it had
    vga_text_write("X", 1);
    retrace_wait();   // 4: a character on the screen
    retrace_wait();   // 5: nothing written
    const seen expected[] = {{true, 1}, {false, 1}, {true, 1}, {true, 2}, {false, 2}};
    ASSERT_EQ(frames.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); i++) {
        EXPECT_EQ(frames[i].written, expected[i].written) << "frame " << i + 1;
        EXPECT_EQ(frames[i].serial, expected[i].serial) << "frame " << i + 1;
    }
}

namespace {

void crtc_write(uint8_t index, uint8_t value)
{
    pc_port_write(0x3D4, index);
    pc_port_write(0x3D5, value);
}

// Two pages of the unchained 320 x 200 mode, at plane offsets 0 and 0x4000, drawn alike.
void two_equal_pages_draw()
{
    pc_bios_set_video_mode(0x13);
    pc_port_write(0x3C4, 0x04);
    pc_port_write(0x3C5, 0x06);   // chain 4 off
    crtc_write(0x14, 0x00);       // dword mode off
    crtc_write(0x17, 0xE3);       // byte mode
    for (uint16_t offset = 0; offset < 16000; offset++) {
        pc_video_store(offset, static_cast<uint8_t>(offset / 80));
        pc_video_store(static_cast<uint16_t>(0x4000 + offset), static_cast<uint8_t>(offset / 80));
    }
}

}   // namespace

TEST_F(machine_test, a_program_showing_two_equal_pages_in_turn_has_them_scanned_out_once)
{
    struct seen {
        uint64_t scan_outs;
        uint64_t serial;
    };
    std::vector<seen> frames;
    machine_set_frame_handler([&](const machine_frame &) {
        const uint64_t serial = machine_frame_picture_serial();
        machine_frame_picture();   // asked again, as a host that shows the picture does
        frames.push_back({machine_scan_outs(), serial});
    });
    two_equal_pages_draw();
    // Each frame shows the other page, as a program that draws into the hidden page does, and
    // sets the start address, panning and split again. Frames 5 and 6 draw one changed byte
    // into the hidden page (a cursor's blink), the second catching up with the first.
    for (int frame = 1; frame <= 10; frame++) {
        const uint16_t page = frame % 2 ? 0x0000 : 0x4000;
        if (frame == 5 || frame == 6)
            pc_video_store(static_cast<uint16_t>(page + 80 * 20), 0x77);
        crtc_write(0x0C, static_cast<uint8_t>(page >> 8));
        crtc_write(0x0D, 0x00);
        crtc_write(0x18, 0xFF);
        pc_port_read(0x3DA);
        pc_port_write(0x3C0, 0x33);
        pc_port_write(0x3C0, 0x00);
        retrace_wait();
    }
    const seen expected[] = {{1, 1}, {2, 1}, {2, 1}, {2, 1}, {3, 2},
                             {4, 2}, {4, 2}, {4, 2}, {4, 2}, {4, 2}};
    ASSERT_EQ(frames.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); i++) {
        EXPECT_EQ(frames[i].scan_outs, expected[i].scan_outs) << "frame " << i + 1;
        EXPECT_EQ(frames[i].serial, expected[i].serial) << "frame " << i + 1;
    }
}

TEST_F(machine_test, polling_within_one_retrace_ends_its_frame_once)
{
    int frames = 0;
    machine_set_frame_handler([&](const machine_frame &) { frames++; });
    retrace_wait();
    for (int i = 0; i < 20; i++)
        pc_port_read(0x3DA);
    EXPECT_EQ(frames, 1);
}

TEST_F(machine_test, spinning_on_the_status_port_skips_to_the_retrace_but_other_work_does_not)
{
    int frames = 0;
    machine_set_frame_handler([&](const machine_frame &) { frames++; });
    retrace_wait();
    uint64_t start = machine_time_us();
    // Reads of another port between the status reads: nothing is skipped.
    for (int i = 0; i < 1000; i++) {
        pc_port_read(0x3DA);
        pc_port_read(0x201);
    }
    EXPECT_EQ(machine_time_us() - start, 2000u);
    EXPECT_EQ(frames, 1);
    retrace_wait();
    EXPECT_EQ(frames, 2);
    EXPECT_NEAR(static_cast<double>(machine_time_us()), 2 * 1e6 / 70.086, 2.0);
}
