// Benchmark of the menu itself: a full collection of 234 games with pictures, a scripted session
// over every slot, the pane and the letters, run in process on the virtual PC; it prints the
// start-up time, the video-memory stores per frame and the processor time, one figure a line.
// When valgrind is there it also counts instructions under callgrind: the program's own (its
// src/ and libs/) per frame of the tour and of an idle menu, and the whole launcher process up
// to its first drawn menu frame on collections of 234, 1,000 and 10,000 games.
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "collection_gen.h"
#include "key_send.h"
#include "keyboard.h"
#include "machine.h"
#include "app/main.h"
#include "program_run.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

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
// The idle menu: ten seconds left alone after the reveal, many blinks of both cursor phases.
constexpr uint32_t IDLE_FRAMES = 700;
// Start-up is timed on collections of these sizes; the grid keeps 234 games of each.
constexpr int STARTUP_GAMES[] = {COLLECTION_GAMES, 1000, 10000};
constexpr int STARTUP_RUNS = 3;
// A child under callgrind runs some fifty times slower than natively.
constexpr const char *CHILD_TIME_LIMIT_S = "1800";
constexpr const char *CALLGRIND_PHASES = "--callgrind-phases";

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
    // Under callgrind, instructions are collected from the retrace of frame measure_from to
    // that of measure_to (after the first drawn menu frame), when measure_to is not 0.
    uint32_t measure_from = 0;
    uint32_t measure_to = 0;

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
    s.measure_from = SESSION_START;
    s.measure_to = s.at;
    s.tap(KEY_ESC, MOVE_GAP);
    return s;
}

// The menu left alone after its reveal, then Esc.
session_script idle_session_build()
{
    session_script s;
    s.measure_from = SESSION_START;
    s.measure_to = SESSION_START + IDLE_FRAMES;
    s.at = s.measure_to;
    s.tap(KEY_ESC, MOVE_GAP);
    return s;
}

// Only as far as the menu: Esc as soon as the reveal is over.
session_script startup_session_build()
{
    session_script s;
    s.tap(KEY_ESC, MOVE_GAP);
    return s;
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
    double cpu_compare = 0;   // the benchmark's own comparing of pictures, not the program's
    // Menu frames whose picture is the one before, and the stores of the frames whose picture
    // both pages already showed (the same as the two before): stores that change nothing.
    uint32_t frames_same_as_previous = 0;
    std::vector<uint32_t> unchanged_frame_stores;
};

// Per run: the frame handler's state, reached from inside the program's polling.
struct run_state {
    const session_script *script = nullptr;
    run_result *result = nullptr;
    std::chrono::steady_clock::time_point entered;
    uint32_t menu_frame = 0;   // the first drawn menu frame, 0 until it came
    size_t next_event = 0;
    bool gave_up = false;
    bool compare = true;   // off under callgrind, where only instructions are counted
    // The pictures of the last two frames, the newest first.
    std::vector<uint8_t> previous[2];
    uint32_t previous_count = 0;
};

// Files the frame's picture: counts it as the same as the last when it is, and its stores as
// changing nothing when the two frames before showed it too (each page already held it).
void picture_compare(run_state *run, const machine_frame &f, const vga_picture &picture)
{
    run_result &r = *run->result;
    const bool same_1 = run->previous_count >= 1 && picture.rgb == run->previous[0];
    const bool same_2 = run->previous_count >= 2 && picture.rgb == run->previous[1];
    if (same_1)
        r.frames_same_as_previous++;
    if (same_1 && same_2)
        r.unchanged_frame_stores.push_back(f.vram_stores);
    std::swap(run->previous[0], run->previous[1]);
    run->previous[0] = picture.rgb;
    run->previous_count++;
}

void frame_handle(run_state *run, const machine_frame &f)
{
    run_result &r = *run->result;
    r.frames = f.number;
    r.port_accesses += f.port_accesses;
    r.vram_stores_total += f.vram_stores;
    // Shown as a window host shows every frame: the scan-out is part of the machine's cost.
    double before = cpu_seconds();
    const vga_picture &picture = machine_frame_picture();
    r.cpu_scan_out += cpu_seconds() - before;

    if (menu_mode_shown()) {
        if (run->menu_frame != 0 && run->compare) {
            before = cpu_seconds();
            picture_compare(run, f, picture);
            r.cpu_compare += cpu_seconds() - before;
        }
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
        if (run->script->measure_to != 0) {
            if (since == run->script->measure_from) {
                CALLGRIND_TOGGLE_COLLECT;
            } else if (since == run->script->measure_to) {
                CALLGRIND_TOGGLE_COLLECT;
                CALLGRIND_DUMP_STATS_AT("phase");
            }
        }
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
// Under callgrind the sound is not computed: it is the machine's work, not the program's,
// and would only slow the count down.
run_result session_run(const session_script &script, bool under_callgrind = false)
{
    run_result result;
    std::remove("BRIVANE.INI");   // every run starts from the defaults, cursor at A1
    machine_config config;        // AdLib present, sound computed, as a capturing host runs it
    config.sound = !under_callgrind;
    config.cpu_accounting = true;
    machine_power_on(config);
    run_state run;
    run.script = &script;
    run.result = &result;
    run.compare = !under_callgrind;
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

// A new directory under /tmp holding the font and a generated collection of that many games;
// empty when it cannot be made (having said why).
std::filesystem::path collection_directory_make(int games)
{
    char name[] = "/tmp/brivane-bench-XXXXXX";
    if (!mkdtemp(name)) {
        std::perror("bench_menu: mkdtemp");
        return {};
    }
    const std::filesystem::path dir = name;
    std::ofstream(dir / "DATABASE.TXT", std::ios::binary) << collection_database_generate(games);
    std::error_code error;
    std::filesystem::copy_file(BRIVANE_FONT_PATH, dir / "VEVA12.CHR", error);
    if (error) {
        std::fprintf(stderr, "bench_menu: no font at %s\n", BRIVANE_FONT_PATH);
        std::filesystem::remove_all(dir);
        return {};
    }
    return dir;
}

// Says what went wrong with a run and what the program printed (in the current directory).
void run_failure_report(const char *what, int run, const run_result &r, bool same)
{
    std::fprintf(stderr, "bench_menu: %s run %d ended with exit code %d%s%s; it printed:\n", what,
                 run, r.exit_code, r.startup_frame == 0 ? " without the menu" : "",
                 same ? "" : " and stored to video memory unlike the first run");
    std::ifstream in("program.txt", std::ios::binary);
    std::fprintf(stderr, "%s\n", std::string(std::istreambuf_iterator<char>(in), {}).c_str());
}

// The program's start-up on a collection of that many games, in host milliseconds from the
// entry to the first drawn menu frame: the fastest of STARTUP_RUNS runs. Negative on failure.
double startup_ms_measure(int games)
{
    const std::filesystem::path dir = collection_directory_make(games);
    if (dir.empty())
        return -1;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    const session_script script = startup_session_build();
    double best = -1;
    for (int i = 0; i < STARTUP_RUNS; i++) {
        const run_result r = session_run(script);
        if (r.exit_code != 1 || r.startup_frame == 0) {
            run_failure_report("start-up", i + 1, r, true);
            best = -1;
            break;
        }
        if (best < 0 || r.startup_ms < best)
            best = r.startup_ms;
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
    return best;
}

// Runs argv (a program found on PATH) in directory dir with the extra environment, its
// standard output and error to log; gives its exit code, or -1 when it could not be run.
int child_run(const std::vector<std::string> &argv, const std::filesystem::path &dir,
              const std::vector<std::string> &environment, const std::filesystem::path &log)
{
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        for (const std::string &e : environment)
            putenv(const_cast<char *>(e.c_str()));
        std::FILE *out = std::fopen(log.c_str(), "wb");
        if (out) {
            dup2(fileno(out), 1);
            dup2(fileno(out), 2);
        }
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool program_on_path(const char *name)
{
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0)
            return true;
    return false;
}

// What a callgrind output file counts: every instruction, and those of functions whose source
// lies in the program's src/ or libs/ (code inlined into them included).
struct instruction_count {
    uint64_t total = 0;
    uint64_t program = 0;
    bool read = false;
};

// Reads callgrind's format: "fl=" names the file of the functions that follow (with name
// compression, "(n) name" the first time a file is named on any line, "(n)" after), a cost
// line is a position and the instruction count, and the cost line after "calls=" is the
// callee's inclusive cost, not the caller's.
instruction_count callgrind_count(const std::filesystem::path &file)
{
    instruction_count count;
    std::ifstream in(file);
    if (!in)
        return count;
    const std::string src = std::string(BRIVANE_SOURCE_DIR) + "/src/";
    const std::string libs = std::string(BRIVANE_SOURCE_DIR) + "/libs/";
    std::map<std::string, std::string> names;
    bool in_program = false;
    bool skip_next = false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        // Any file line may be the first to name a compressed file: a call's or an inlined
        // function's as well as a function's own.
        const size_t equals = line.find('=');
        const std::string key = equals == std::string::npos ? "" : line.substr(0, equals);
        if (key == "fl" || key == "fi" || key == "fe" || key == "cfl" || key == "cfi" ||
            key == "cfe") {
            const std::string value = line.substr(equals + 1);
            std::string name = value;
            if (!value.empty() && value[0] == '(') {
                const size_t close = value.find(')');
                const std::string id = value.substr(0, close + 1);
                if (close + 1 < value.size()) {
                    name = value.substr(close + 2);
                    names[id] = name;
                } else {
                    name = names[id];
                }
            }
            if (key == "fl") {
                // A compiler cache run from the build directory names sources relative to
                // it or through it (build-bench/../src/...): resolved from the source tree.
                std::filesystem::path path(name);
                if (path.is_relative())
                    path = std::filesystem::path(BRIVANE_SOURCE_DIR) / path;
                const std::string normal = path.lexically_normal().string();
                in_program = normal.compare(0, src.size(), src) == 0 ||
                             normal.compare(0, libs.size(), libs) == 0;
            }
            continue;
        }
        if (line.compare(0, 6, "calls=") == 0) {
            skip_next = true;
            continue;
        }
        if (line.compare(0, 8, "summary:") == 0 || line.compare(0, 7, "totals:") == 0) {
            count.total = std::strtoull(line.substr(line.find(':') + 1).c_str(), nullptr, 10);
            count.read = true;
            continue;
        }
        const char c = line[0];
        if (!(c == '+' || c == '-' || c == '*' || (c >= '0' && c <= '9')))
            continue;   // fn=, cfn=, fi=, ob= and the header
        if (skip_next) {
            skip_next = false;
            continue;
        }
        const size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        const uint64_t cost = std::strtoull(line.c_str() + space + 1, nullptr, 10);
        if (in_program)
            count.program += cost;
    }
    return count;
}

// The program's instructions per frame of an idle menu and of the tour, counted by callgrind
// in a child of this benchmark; printed, or a line on standard error saying why not.
void callgrind_phases_print(const char *self)
{
    char name[] = "/tmp/brivane-callgrind-XXXXXX";
    if (!mkdtemp(name)) {
        std::perror("bench_menu: mkdtemp");
        return;
    }
    const std::filesystem::path dir = name;
    const std::filesystem::path out = dir / "phase.out";
    const std::string self_path = std::filesystem::absolute(self).string();
    const int code = child_run({"timeout", CHILD_TIME_LIMIT_S, "valgrind", "--tool=callgrind",
                                "--collect-atstart=no", "--callgrind-out-file=" + out.string(),
                                self_path, CALLGRIND_PHASES, (dir / "frames.txt").string()},
                               dir, {}, dir / "valgrind.log");
    std::ifstream frames_in(dir / "frames.txt");
    uint32_t idle_frames = 0;
    uint32_t tour_frames = 0;
    frames_in >> idle_frames >> tour_frames;
    // Each dump goes to a file of its own, numbered from 1 in the order of the dumps.
    const instruction_count idle = callgrind_count(out.string() + ".1");
    const instruction_count tour = callgrind_count(out.string() + ".2");
    if (code != 0 || !idle.read || !tour.read || idle_frames == 0 || tour_frames == 0) {
        std::fprintf(stderr, "bench_menu: callgrind of the tour failed (exit code %d), see %s\n",
                     code, (dir / "valgrind.log").c_str());
        return;
    }
    figure("program_instructions_tour_per_frame",
           static_cast<uint64_t>(tour.program / tour_frames));
    figure("program_instructions_idle_per_frame",
           static_cast<uint64_t>(idle.program / idle_frames));
    std::filesystem::remove_all(dir);
}

// The launcher process as a user runs it, under callgrind, on a collection of that many games,
// switched off at the retrace of its first drawn menu frame: every instruction of the process,
// and the program's own. read is false on failure (having said why).
instruction_count callgrind_startup_count(int games, uint32_t startup_frame)
{
    const std::filesystem::path dir = collection_directory_make(games);
    if (dir.empty())
        return {};
    std::ofstream(dir / "startup.txt") << startup_frame << " poweroff\n";
    const std::filesystem::path out = dir / "startup.out";
    const int code = child_run(
        {"timeout", CHILD_TIME_LIMIT_S, "valgrind", "--tool=callgrind",
         "--callgrind-out-file=" + out.string(), BRIVANE_LAUNCHER_PATH, "-WITHINBATCH"},
        dir, {"BRIVANE_HOST=headless", "BRIVANE_INPUT=startup.txt"}, dir / "valgrind.log");
    instruction_count count = callgrind_count(out);
    // Switched off, the launcher ends with exit code 1.
    if (code != 1 || !count.read) {
        std::fprintf(stderr,
                     "bench_menu: callgrind of start-up with %d games failed (exit code "
                     "%d), see %s\n",
                     games, code, (dir / "valgrind.log").c_str());
        return {};
    }
    std::filesystem::remove_all(dir);
    return count;
}

// The child under callgrind: an idle session, then the tour, each dumping its counts; the
// frames of each measured stretch go to frames_file.
int callgrind_phases_run(const char *frames_file)
{
    const std::filesystem::path dir = collection_directory_make(COLLECTION_GAMES);
    if (dir.empty())
        return 1;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    const session_script idle = idle_session_build();
    const session_script tour = session_build();
    const run_result idle_result = session_run(idle, true);
    const run_result tour_result = session_run(tour, true);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
    if (idle_result.exit_code != 1 || tour_result.exit_code != 1)
        return 1;
    std::ofstream(frames_file) << idle.measure_to - idle.measure_from << " "
                               << tour.measure_to - tour.measure_from << "\n";
    return 0;
}

}   // namespace

// Usage: bench_menu [RUNS]. Timing figures are the median over the runs; the counts come from
// the first run and are the same in every run. (bench_menu --callgrind-phases FILE is the
// child that callgrind runs.)
int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], CALLGRIND_PHASES) == 0)
        return callgrind_phases_run(argv[2]);
    int runs = argc > 1 ? std::atoi(argv[1]) : DEFAULT_RUNS;
    if (runs < 1) {
        std::fprintf(stderr, "usage: bench_menu [RUNS]\n");
        return 2;
    }
    const std::filesystem::path dir = collection_directory_make(COLLECTION_GAMES);
    if (dir.empty())
        return 1;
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
            run_failure_report("tour", i + 1, r, same);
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
    // video memory run inside its calls. The benchmark's own comparing of pictures is not the
    // program's.
    const double cpu_machine = mid.cpu_machine;
    const double cpu_program = mid.cpu_run - cpu_machine - mid.cpu_compare;
    const double cpu_bus = static_cast<double>(mid.port_accesses) * costs.port_access +
                           static_cast<double>(mid.vram_stores_total) * costs.vram_store;
    const std::vector<uint32_t> &unchanged = first.unchanged_frame_stores;
    const double compared = static_cast<double>(first.vram_stores.size() - 1);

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
    figure("frames_same_as_previous_share", first.frames_same_as_previous / compared, 3);
    figure("frames_unchanged_on_both_pages", static_cast<uint64_t>(unchanged.size()));
    figure("vram_stores_unchanged_frame_median",
           static_cast<uint64_t>(unchanged.empty() ? 0 : percentile(unchanged, 0.5)));
    figure("vram_stores_unchanged_frame_max",
           static_cast<uint64_t>(
               unchanged.empty() ? 0 : *std::max_element(unchanged.begin(), unchanged.end())));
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

    for (int games : STARTUP_GAMES) {
        const double ms = startup_ms_measure(games);
        if (ms < 0)
            return 1;
        std::printf("startup_ms_%d_games: %.2f\n", games, ms);
    }
    std::fflush(stdout);

    if (!program_on_path("valgrind")) {
        std::fprintf(stderr, "bench_menu: no valgrind, so no instruction counts\n");
        return 0;
    }
    callgrind_phases_print(argv[0]);
    for (int games : STARTUP_GAMES) {
        const instruction_count c = callgrind_startup_count(games, first.startup_frame);
        if (!c.read)
            continue;
        std::printf("startup_instructions_%d_games: %llu\n", games,
                    static_cast<unsigned long long>(c.total));
        std::printf("startup_program_instructions_%d_games: %llu\n", games,
                    static_cast<unsigned long long>(c.program));
        std::fflush(stdout);
    }
    return 0;
}
