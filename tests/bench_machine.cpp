// Benchmarks of the virtual PC itself: what scanning out a frame and storing to video memory
// cost, so that what the machine adds to each frame stays visible.
#include <benchmark/benchmark.h>

#include "machine.h"

namespace {

// The menu's unchained 320 x 200 mode, set up as the program does it.
void menu_mode_enter()
{
    machine_reset();
    pc_bios_set_video_mode(0x13);
    pc_port_write(0x3C4, 0x04);
    pc_port_write(0x3C5, static_cast<uint8_t>(pc_port_read(0x3C5) & ~0x08));
    pc_port_write(0x3D4, 0x14);
    pc_port_write(0x3D5, 0x00);
    pc_port_write(0x3D4, 0x17);
    pc_port_write(0x3D5, 0xE3);
    pc_port_write(0x3C4, 0x02);
    pc_port_write(0x3C5, 0x0F);
    for (uint32_t offset = 0; offset < 0x10000; offset++)
        pc_video_store(static_cast<uint16_t>(offset), static_cast<uint8_t>(offset * 7));
}

void scan_out_of_a_menu_frame(benchmark::State &state)
{
    menu_mode_enter();
    vga_picture picture;
    for (auto _ : state) {
        vga_scan_out(&picture);
        benchmark::DoNotOptimize(picture.rgb.data());
    }
}

void scan_out_of_the_text_screen(benchmark::State &state)
{
    machine_reset();
    vga_text_write("brivane\r\n", 9);
    vga_picture picture;
    for (auto _ : state) {
        vga_scan_out(&picture);
        benchmark::DoNotOptimize(picture.rgb.data());
    }
}

void store_to_video_memory(benchmark::State &state)
{
    menu_mode_enter();
    uint16_t offset = 0;
    for (auto _ : state)
        pc_video_store(offset++, 0x5A);
    state.SetItemsProcessed(state.iterations());
}

void load_from_video_memory(benchmark::State &state)
{
    menu_mode_enter();
    uint16_t offset = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(pc_video_load(offset++));
    state.SetItemsProcessed(state.iterations());
}

void port_read_of_a_vga_register(benchmark::State &state)
{
    machine_reset();
    pc_port_write(0x3C4, 0x02);
    for (auto _ : state)
        benchmark::DoNotOptimize(pc_port_read(0x3C5));
    state.SetItemsProcessed(state.iterations());
}

// A frame of a program that only waits for the retrace: what the machine itself costs a frame
// (the AdLib's sound, computed for the frame, included).
void frame_of_an_idle_program(benchmark::State &state)
{
    machine_reset();
    for (auto _ : state) {
        while (pc_port_read(0x3DA) & 0x08) {
        }
        while (!(pc_port_read(0x3DA) & 0x08)) {
        }
    }
}

// A frame of an idle menu as a window host shows it: the program shows its other page, which
// holds what the first does, and the host asks for the picture. What shows does not change, so
// after the first two frames no picture is scanned out.
void frame_of_an_idle_menu_shown_by_a_host(benchmark::State &state)
{
    menu_mode_enter();
    for (uint32_t offset = 0; offset < 0x4000; offset++)
        pc_video_store(static_cast<uint16_t>(0x4000 + offset), static_cast<uint8_t>(offset * 7));
    machine_set_frame_handler(
        [](const machine_frame &) { benchmark::DoNotOptimize(machine_frame_picture_serial()); });
    uint8_t page = 0;
    for (auto _ : state) {
        page ^= 0x40;
        pc_port_write(0x3D4, 0x0C);
        pc_port_write(0x3D5, page);
        while (pc_port_read(0x3DA) & 0x08) {
        }
        while (!(pc_port_read(0x3DA) & 0x08)) {
        }
    }
    state.counters["scan_outs"] = static_cast<double>(machine_scan_outs());
    machine_set_frame_handler(nullptr);
}

}   // namespace

BENCHMARK(scan_out_of_a_menu_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(scan_out_of_the_text_screen)->Unit(benchmark::kMicrosecond);
BENCHMARK(store_to_video_memory);
BENCHMARK(load_from_video_memory);
BENCHMARK(port_read_of_a_vga_register);
BENCHMARK(frame_of_an_idle_program)->Unit(benchmark::kMicrosecond);
BENCHMARK(frame_of_an_idle_menu_shown_by_a_host)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
