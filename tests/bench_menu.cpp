// Benchmark of the menu itself: a full collection of 234 games with pictures, a scripted session
// over every slot, the pane and the letters, run in process on the virtual PC; it prints the
// start-up time, the video-memory stores per frame and the processor time, one figure a line.
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "collection_gen.h"
#include "keyboard.h"
#include "machine.h"
#include "app/main.h"
#include "program_run.h"

namespace {

constexpr int COLUMNS = COLLECTION_COLUMNS;
constexpr int ROWS = COLLECTION_ROWS;
constexpr int GAMES = COLLECTION_GAMES;
constexpr int DEFAULT_RUNS = 5;
constexpr double FULL_REDRAW_BYTES = 320.0 * 200.0;

// The session, in frames after the first drawn menu frame: the opening reveal has run over
// every slot (about 96 frames) before the first key; a tap is a press and a release one frame
// later; a cursor move is given the frames the drawn cursor needs to settle (79 pixels at 9 a
// frame); the pane slides 15 frames each way.
constexpr uint32_t SESSION_START = 110;
constexpr uint32_t MOVE_GAP = 12;
constexpr uint32_t PANE_OPEN_FOR = 30;
constexpr uint32_t PANE_CLOSED_AFTER = 25;
constexpr int PANE_EVERY_COLUMNS = 5;
// After the last tap the menu and the text screen fade for ten frames each; a run that is not
// over well after that has gone wrong.
constexpr uint32_t GIVE_UP_AFTER_SCRIPT = 600;
constexpr uint32_t GIVE_UP_BEFORE_MENU = 1000;

constexpr uint8_t SCAN_EXTENDED_PREFIX = 0xE0;
constexpr uint8_t SCAN_BREAK = 0x80;
constexpr uint8_t GC_MISC = 0x06;
constexpr uint8_t GC_MISC_GRAPHICS = 0x01;

constexpr uint8_t LETTER_KEYS[26] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                     KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                     KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};

// The letters are typed 19 apart in the alphabet: each jump lands 19 slots on, about two
// columns, and the 26 jumps take every letter once.
constexpr int LETTER_STRIDE = 19;

double cpu_seconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct key_event {
    uint32_t frame;   // after the first drawn menu frame
    uint8_t key;
    bool down;
};

struct session_script {
    std::vector<key_event> events;
    uint32_t at = SESSION_START;
    int taps = 0;

    void tap(uint8_t key, uint32_t gap)
    {
        events.push_back({at, key, true});
        events.push_back({at + 1, key, false});
        at += gap;
        taps++;
    }
};

// Down column A and every other one, up the rest, right at each end, so every slot is
// visited; back left along the top row; the pane opened and closed on the way; then a jump by
// every letter; Esc leaves.
session_script session_build()
{
    session_script s;
    for (int column = 0; column < COLUMNS; column++) {
        if (column % PANE_EVERY_COLUMNS == 0) {
            s.tap(KEY_LSHIFT, PANE_OPEN_FOR);
            s.tap(KEY_ESC, PANE_CLOSED_AFTER);
        }
        for (int step = 1; step < ROWS; step++)
            s.tap(column % 2 == 0 ? KEY_NUM_DOWN : KEY_NUM_UP, MOVE_GAP);
        if (column + 1 < COLUMNS)
            s.tap(KEY_NUM_RIGHT, MOVE_GAP);
    }
    for (int column = COLUMNS - 1; column > 0; column--)
        s.tap(KEY_NUM_LEFT, MOVE_GAP);
    for (int i = 1; i <= 26; i++)
        s.tap(LETTER_KEYS[i * LETTER_STRIDE % 26], MOVE_GAP);
    s.tap(KEY_ESC, MOVE_GAP);
    return s;
}

void key_send(uint8_t key, bool down)
{
    uint8_t code = static_cast<uint8_t>((key & 0x7F) | (down ? 0 : SCAN_BREAK));
    const uint8_t bytes[2] = {SCAN_EXTENDED_PREFIX, code};
    if (key & 0x80)
        machine_queue_scan_bytes(bytes, 2);
    else
        machine_queue_scan_bytes(bytes + 1, 1);
}

bool menu_mode_shown() { return (vga_register(VGA_GRAPHICS, GC_MISC) & GC_MISC_GRAPHICS) != 0; }

// What one run gave.
struct run_result {
    int exit_code = 0;
    double startup_ms = 0;   // host time from the entry to the first drawn menu frame
    uint32_t startup_frame = 0;
    double startup_virtual_ms = 0;
    uint32_t startup_frame_vram_stores = 0;
    std::vector<uint32_t> vram_stores;   // each later frame with the menu's mode on
    uint64_t port_accesses = 0;          // the whole run
    uint64_t vram_stores_total = 0;      // the whole run
    uint32_t frames = 0;
    double cpu_run = 0;
    double cpu_machine = 0;
    double cpu_scan_out = 0;
};

// Per run: the frame handler's state, reached from inside the program's polling.
struct run_state {
    const session_script *script;
    run_result *result;
    std::chrono::steady_clock::time_point entered;
    uint32_t menu_frame = 0;   // the first drawn menu frame, 0 until it came
    size_t next_event = 0;
    bool gave_up = false;
};

void frame_handle(run_state *run, const machine_frame &f)
{
    run_result &r = *run->result;
    r.frames = f.number;
    r.port_accesses += f.port_accesses;
    r.vram_stores_total += f.vram_stores;
    // Shown as a window host shows every frame: the scan-out is part of the machine's cost.
    double before = cpu_seconds();
    machine_frame_picture();
    r.cpu_scan_out += cpu_seconds() - before;

    if (menu_mode_shown()) {
        if (run->menu_frame == 0) {
            // The mode was set and the first page drawn since the last retrace.
            run->menu_frame = f.number;
            r.startup_ms = std::chrono::duration<double, std::milli>(
                               std::chrono::steady_clock::now() - run->entered)
                               .count();
            r.startup_frame = f.number;
            r.startup_virtual_ms = static_cast<double>(machine_time_us()) / 1000.0;
            r.startup_frame_vram_stores = f.vram_stores;
        } else {
            r.vram_stores.push_back(f.vram_stores);
        }
    }
    if (run->menu_frame == 0) {
        if (f.number > GIVE_UP_BEFORE_MENU)
            run->gave_up = true;
    } else {
        const std::vector<key_event> &events = run->script->events;
        uint32_t since = f.number - run->menu_frame;
        while (run->next_event < events.size() && events[run->next_event].frame <= since) {
            key_send(events[run->next_event].key, events[run->next_event].down);
            run->next_event++;
        }
        if (since > run->script->at + GIVE_UP_AFTER_SCRIPT)
            run->gave_up = true;
    }
    if (run->gave_up) {
        std::fprintf(stderr, "bench_menu: the program did not %s by frame %u\n",
                     run->menu_frame ? "leave" : "show the menu", f.number);
        std::fflush(stderr);
        std::_Exit(3);
    }
}

// One session from power-on to the program's return, in the current directory; the program's
// own output goes to program.txt there.
run_result session_run(const session_script &script)
{
    run_result result;
    std::remove("BRIVANE.INI");   // every run starts from the defaults, cursor at A1
    machine_config config;        // AdLib present, sound computed, as a capturing host runs it
    machine_power_on(config);
    run_state run{&script, &result, {}, 0, 0, false};
    machine_set_frame_handler([&run](const machine_frame &f) { frame_handle(&run, f); });

    double cpu_before = cpu_seconds();
    double machine_before = machine_cpu_seconds();
    run.entered = std::chrono::steady_clock::now();
    result.exit_code = program_run_with_output_to("program.txt");
    result.cpu_run = cpu_seconds() - cpu_before;
    result.cpu_machine = machine_cpu_seconds() - machine_before;
    machine_set_frame_handler(nullptr);
    return result;
}

// What a port access and a store to video memory cost the bus, measured here on the menu's
// mode so the run's counts can be turned into an estimate of the bus's part of the program's
// time. The fastest of several rounds: the others carry whatever else the host was doing.
struct bus_costs {
    double port_access;
    double vram_store;
};

bus_costs bus_costs_measure()
{
    constexpr int COUNT = 1 << 20;
    constexpr int ROUNDS = 9;
    machine_reset();
    pc_bios_set_video_mode(0x13);
    pc_port_write(0x3C4, 0x04);
    pc_port_write(0x3C5, static_cast<uint8_t>(pc_port_read(0x3C5) & ~0x08));
    pc_port_write(0x3C4, 0x02);
    pc_port_write(0x3C5, 0x0F);
    volatile uint8_t sink = 0;
    bus_costs best{1.0, 1.0};
    for (int round = 0; round < ROUNDS; round++) {
        double start = cpu_seconds();
        for (int i = 0; i < COUNT; i++)
            sink = static_cast<uint8_t>(sink + pc_port_read(0x3C5));
        best.port_access = std::min(best.port_access, (cpu_seconds() - start) / COUNT);
        start = cpu_seconds();
        for (int i = 0; i < COUNT; i++)
            pc_video_store(static_cast<uint16_t>(i), static_cast<uint8_t>(i));
        best.vram_store = std::min(best.vram_store, (cpu_seconds() - start) / COUNT);
    }
    return best;
}

// Nearest rank: the smallest value with at least the fraction q of the values at or below it.
template <typename T> T percentile(std::vector<T> values, double q)
{
    std::sort(values.begin(), values.end());
    size_t rank = static_cast<size_t>(std::ceil(q * static_cast<double>(values.size())));
    return values[rank == 0 ? 0 : rank - 1];
}

void figure(const char *name, double value, int decimals)
{
    std::printf("%s: %.*f\n", name, decimals, value);
}

void figure(const char *name, uint64_t value)
{
    std::printf("%s: %llu\n", name, static_cast<unsigned long long>(value));
}

}   // namespace

// Usage: bench_menu [RUNS]. Timing figures are the median over the runs; the counts come from
// the first run and are the same in every run.
int main(int argc, char **argv)
{
    int runs = argc > 1 ? std::atoi(argv[1]) : DEFAULT_RUNS;
    if (runs < 1) {
        std::fprintf(stderr, "usage: bench_menu [RUNS]\n");
        return 2;
    }
    char name[] = "/tmp/brivane-bench-XXXXXX";
    if (!mkdtemp(name)) {
        std::perror("bench_menu: mkdtemp");
        return 1;
    }
    const std::filesystem::path dir = name;
    {
        std::ofstream(dir / "DATABASE.TXT", std::ios::binary) << collection_database_generate();
        std::error_code error;
        std::filesystem::copy_file(BRIVANE_FONT_PATH, dir / "VEVA12.CHR", error);
        if (error) {
            std::fprintf(stderr, "bench_menu: no font at %s\n", BRIVANE_FONT_PATH);
            std::filesystem::remove_all(dir);
            return 1;
        }
    }
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);

    const bus_costs costs = bus_costs_measure();
    const session_script script = session_build();
    std::vector<run_result> results;
    for (int i = 0; i < runs; i++) {
        results.push_back(session_run(script));
        const run_result &r = results.back();
        const bool same = r.vram_stores == results.front().vram_stores;
        if (r.exit_code != 1 || r.startup_frame == 0 || !same) {
            std::fprintf(stderr, "bench_menu: run %d ended with exit code %d%s%s; it printed:\n",
                         i + 1, r.exit_code, r.startup_frame == 0 ? " without the menu" : "",
                         same ? "" : " and stored to video memory unlike the first run");
            std::ifstream in("program.txt", std::ios::binary);
            std::fprintf(stderr, "%s\n",
                         std::string(std::istreambuf_iterator<char>(in), {}).c_str());
            std::filesystem::current_path(previous);
            std::filesystem::remove_all(dir);
            return 1;
        }
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);

    // The run whose processor time is the median gives the breakdown, so its parts add up.
    std::vector<size_t> by_cpu(results.size());
    for (size_t i = 0; i < by_cpu.size(); i++)
        by_cpu[i] = i;
    std::sort(by_cpu.begin(), by_cpu.end(),
              [&](size_t a, size_t b) { return results[a].cpu_run < results[b].cpu_run; });
    const run_result &mid = results[by_cpu[(by_cpu.size() - 1) / 2]];
    std::vector<double> startups;
    for (const run_result &r : results)
        startups.push_back(r.startup_ms);

    const run_result &first = results.front();
    const uint32_t median = percentile(first.vram_stores, 0.5);
    const uint32_t p99 = percentile(first.vram_stores, 0.99);
    const uint32_t max = *std::max_element(first.vram_stores.begin(), first.vram_stores.end());
    // The program's time holds the bus it drives: port dispatch, the devices' registers and
    // video memory run inside its calls.
    const double cpu_machine = mid.cpu_machine;
    const double cpu_program = mid.cpu_run - cpu_machine;
    const double cpu_bus = static_cast<double>(mid.port_accesses) * costs.port_access +
                           static_cast<double>(mid.vram_stores_total) * costs.vram_store;

    figure("games", static_cast<uint64_t>(GAMES));
    figure("key_taps", static_cast<uint64_t>(script.taps));
    figure("runs", static_cast<uint64_t>(runs));
    figure("frames", static_cast<uint64_t>(first.frames));
    figure("startup_ms", percentile(startups, 0.5), 2);
    figure("startup_ms_min", *std::min_element(startups.begin(), startups.end()), 2);
    figure("startup_frame", static_cast<uint64_t>(first.startup_frame));
    figure("startup_virtual_ms", first.startup_virtual_ms, 1);
    figure("startup_frame_vram_stores", static_cast<uint64_t>(first.startup_frame_vram_stores));
    figure("menu_frames", static_cast<uint64_t>(first.vram_stores.size()));
    figure("vram_stores_median", static_cast<uint64_t>(median));
    figure("vram_stores_median_of_full_redraw", median / FULL_REDRAW_BYTES, 4);
    figure("vram_stores_p99", static_cast<uint64_t>(p99));
    figure("vram_stores_p99_of_full_redraw", p99 / FULL_REDRAW_BYTES, 4);
    figure("vram_stores_max", static_cast<uint64_t>(max));
    figure("vram_stores_max_of_full_redraw", max / FULL_REDRAW_BYTES, 4);
    figure("vram_stores_total", first.vram_stores_total);
    figure("port_accesses_total", first.port_accesses);
    figure("cpu_run_ms", mid.cpu_run * 1e3, 1);
    figure("cpu_machine_ms", cpu_machine * 1e3, 1);
    figure("cpu_machine_scan_out_ms", mid.cpu_scan_out * 1e3, 1);
    figure("cpu_machine_sound_ms", (cpu_machine - mid.cpu_scan_out) * 1e3, 1);
    figure("cpu_program_ms", cpu_program * 1e3, 1);
    figure("cpu_machine_share", cpu_machine / mid.cpu_run, 3);
    figure("cpu_program_share", cpu_program / mid.cpu_run, 3);
    figure("cpu_machine_us_per_frame", cpu_machine * 1e6 / mid.frames, 1);
    figure("cpu_program_us_per_frame", cpu_program * 1e6 / mid.frames, 1);
    figure("port_access_ns", costs.port_access * 1e9, 2);
    figure("vram_store_ns", costs.vram_store * 1e9, 2);
    figure("cpu_program_bus_estimate_ms", cpu_bus * 1e3, 1);
    figure("cpu_program_own_estimate_ms", (cpu_program - cpu_bus) * 1e3, 1);
    return 0;
}
