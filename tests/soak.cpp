// The soak: long sessions of seeded random keys and stick movement, run in process on the
// virtual PC on the sample collection and on a generated full collection, that never launch
// and never leave until a last Esc from the grid. It checks that the program does not crash,
// that the blocks it holds stay the same after start-up, and that it still answers at the end.
// Usage: soak [FRAMES [SEED]]; built with the sanitizers, any report of theirs ends it.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "collection_gen.h"
#include "database/database.h"
#include "key_send.h"
#include "keyboard.h"
#include "llist.h"
#include "machine.h"
#include "app/main.h"
#include "program_run.h"
#include "memory.h"

namespace {

constexpr uint32_t DEFAULT_FRAMES = 100000;
constexpr uint32_t DEFAULT_SEED = 1;
constexpr uint32_t SAMPLE_EVERY = 1000;

// The menu is shown by about frame 100 and its opening reveal is over some 100 frames later.
constexpr uint32_t INPUT_AFTER_MENU = 110;
constexpr uint32_t GIVE_UP_BEFORE_MENU = 1000;
// After the last Esc the menu and the text screen fade for ten frames each.
constexpr uint32_t GIVE_UP_AFTER_LAST_ESC = 600;

// Input events stand apart so that each is the only trigger of its frame; the pane slides for
// 15 frames each way and is left alone for twice that.
constexpr uint32_t GAP_LEAST = 3;
constexpr uint32_t GAP_MOST = 9;
constexpr uint32_t PANE_SLIDE_WAIT = 30;
constexpr uint32_t CALIBRATION_PRESS_AFTER = 4;   // the stick is set, then the button pressed

constexpr uint8_t GC_MISC = 0x06;
constexpr uint8_t GC_MISC_GRAPHICS = 0x01;

// The stick: A X and A Y; A button 1 activates, A button 2 goes back, B button 1 opens the
// pane, B button 2 does nothing.
constexpr int AXIS_X = 0;
constexpr int AXIS_Y = 1;
constexpr int BUTTON_ACTIVATE = 0;
constexpr int BUTTON_BACK = 1;
constexpr int BUTTON_OPEN = 2;
constexpr int BUTTON_NONE = 3;
constexpr int16_t STICK_LOW = -32768;
constexpr int16_t STICK_HIGH = 32767;
// Off centre but well inside the calibrated ends' thresholds.
constexpr int16_t STICK_WANDER = 12000;

constexpr uint8_t CURSOR_KEYS[] = {KEY_NUM_LEFT, KEY_NUM_UP, KEY_NUM_RIGHT, KEY_NUM_DOWN};
constexpr uint8_t OPEN_KEYS[] = {KEY_LSHIFT, KEY_RSHIFT, KEY_LCTRL, KEY_RCTRL};
constexpr uint8_t ACTIVATE_KEYS[] = {KEY_RETURN, KEY_NUM_ENTER, KEY_SPACE};
// Letters and digits, which jump to games, and keys that type nothing the menu takes.
constexpr uint8_t TYPING_KEYS[] = {KEY_A,
                                   KEY_B,
                                   KEY_C,
                                   KEY_D,
                                   KEY_E,
                                   KEY_F,
                                   KEY_G,
                                   KEY_H,
                                   KEY_I,
                                   KEY_J,
                                   KEY_K,
                                   KEY_L,
                                   KEY_M,
                                   KEY_N,
                                   KEY_O,
                                   KEY_P,
                                   KEY_Q,
                                   KEY_R,
                                   KEY_S,
                                   KEY_T,
                                   KEY_U,
                                   KEY_V,
                                   KEY_W,
                                   KEY_X,
                                   KEY_Y,
                                   KEY_Z,
                                   KEY_0,
                                   KEY_1,
                                   KEY_2,
                                   KEY_3,
                                   KEY_4,
                                   KEY_5,
                                   KEY_6,
                                   KEY_7,
                                   KEY_8,
                                   KEY_9,
                                   KEY_NUM_0,
                                   KEY_NUM_1,
                                   KEY_NUM_2,
                                   KEY_NUM_3,
                                   KEY_NUM_4,
                                   KEY_NUM_5,
                                   KEY_NUM_6,
                                   KEY_NUM_7,
                                   KEY_NUM_8,
                                   KEY_NUM_9,
                                   KEY_MINUS,
                                   KEY_EQUALS,
                                   KEY_BACKSPACE,
                                   KEY_TAB,
                                   KEY_LSQUAREBRACKET,
                                   KEY_RSQUAREBRACKET,
                                   KEY_SEMICOLON,
                                   KEY_APOSTROPHE,
                                   KEY_BACKTICK,
                                   KEY_HASH,
                                   KEY_COMMA,
                                   KEY_PERIOD,
                                   KEY_FSLASH,
                                   KEY_BSLASH,
                                   KEY_NUM_ASTERISK,
                                   KEY_NUM_MINUS,
                                   KEY_NUM_PLUS,
                                   KEY_NUM_PERIOD,
                                   KEY_NUM_SLASH,
                                   KEY_F1,
                                   KEY_F4,
                                   KEY_F5,
                                   KEY_F6,
                                   KEY_F7,
                                   KEY_F8,
                                   KEY_F9,
                                   KEY_F10,
                                   KEY_F11,
                                   KEY_F12,
                                   KEY_NUM_HOME,
                                   KEY_NUM_END,
                                   KEY_NUM_PGUP,
                                   KEY_NUM_PGDN,
                                   KEY_NUM_INSERT,
                                   KEY_NUM_DELETE};

// The stick's place for each calibration step: centre, top-left, bottom-right, centre, and
// centre again while the last press accepts.
constexpr int16_t CALIBRATION_PLACES[5][2] = {
    {0, 0}, {STICK_LOW, STICK_LOW}, {STICK_HIGH, STICK_HIGH}, {0, 0}, {0, 0}};
constexpr int CALIBRATION_STEPS = 5;

enum menu_mode { MODE_GRID, MODE_PANE, MODE_CALIBRATION };

// What the soak knows of the menu from what it sent: the cursor slot, the open pane or
// calibration screen, and whether the stick's directions count (the calibration settings
// were measured apart). The grid is the soak's own reading of the same DATABASE.TXT.
struct menu_model {
    const brivane_database *db = nullptr;
    int x = 0;
    int y = 0;
    menu_mode mode = MODE_GRID;
    bool stick_directions = false;
    int calibration_step = 0;
    int16_t axis[2] = {0, 0};
};

struct soak_result {
    int exit_code = -1;
    uint32_t frames = 0;
    uint32_t menu_frame = 0;
    uint32_t last_esc_frame = 0;
    uint64_t key_events = 0;
    uint64_t stick_events = 0;
    uint64_t pane_openings = 0;
    uint64_t calibrations_finished = 0;
    uint64_t calibrations_cancelled = 0;
    std::vector<uint32_t> sample_frames;
    std::vector<long> blocks;         // the program's, after its own start
    std::vector<uint64_t> resident;   // bytes
    long blocks_after_return = 0;
    double seconds = 0;
    // At the end, as the soak's model has them and as the program saved them in BRIVANE.INI.
    int model_x = 0;
    int model_y = 0;
    bool model_directions = false;
    int saved_x = -1;
    int saved_y = -1;
    bool saved_directions = false;
};

// A release due at a later frame.
struct pending_release {
    uint32_t at;
    bool key;
    uint8_t code;   // the key, or the stick's button
};

struct soak_run {
    uint32_t frames;
    std::mt19937 random;
    menu_model model;
    soak_result *result;
    unsigned long blocks_base;
    std::vector<pending_release> releases;
    uint32_t next_at = 0;                // frame of the next input event
    uint32_t calibration_press_at = 0;   // 0, or the frame the set stick's step is pressed
    bool last_esc_sent = false;
};

uint64_t resident_bytes()
{
    std::FILE *f = std::fopen("/proc/self/statm", "r");
    unsigned long size = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%lu %lu", &size, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<uint64_t>(resident) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

bool menu_mode_shown() { return (vga_register(VGA_GRAPHICS, GC_MISC) & GC_MISC_GRAPHICS) != 0; }

// The letter or digit the menu takes from a key, lower case, or 0: as the menu's input reads it.
char letter_of_key(uint8_t key)
{
    uint8_t c = keyboard_key_character(key);
    if (c >= 'A' && c <= 'Z')
        c = static_cast<uint8_t>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return static_cast<char>(c);
    return 0;
}

template <typename T, size_t N> T pick(std::mt19937 &random, const T (&from)[N])
{
    return from[std::uniform_int_distribution<size_t>(0, N - 1)(random)];
}

int percent(std::mt19937 &random) { return std::uniform_int_distribution<int>(0, 99)(random); }

void key_tap(soak_run *run, uint32_t now, uint8_t key)
{
    key_send(key, true);
    run->releases.push_back({now + 1, true, key});
    run->result->key_events++;
}

void button_tap(soak_run *run, uint32_t now, int button)
{
    machine_set_joystick_button(button, true);
    run->releases.push_back({now + 1, false, static_cast<uint8_t>(button)});
    run->result->stick_events++;
}

// Moves one axis; on the grid, with directions counting, reaching an end moves the cursor.
void axis_move(soak_run *run, int axis, int16_t value, bool on_grid)
{
    menu_model &m = run->model;
    const int16_t before = m.axis[axis];
    m.axis[axis] = value;
    machine_set_joystick_axis(axis, value);
    run->result->stick_events++;
    if (!on_grid || !m.stick_directions)
        return;
    int *slot = axis == AXIS_X ? &m.x : &m.y;
    const int last = (axis == AXIS_X ? m.db->grid_w : m.db->grid_h) - 1;
    if (value == STICK_LOW && before != STICK_LOW && *slot > 0)
        (*slot)--;
    if (value == STICK_HIGH && before != STICK_HIGH && *slot < last)
        (*slot)++;
}

int16_t axis_pick(std::mt19937 &random)
{
    switch (std::uniform_int_distribution<int>(0, 3)(random)) {
    case 0: return STICK_LOW;
    case 1: return STICK_HIGH;
    case 2: return 0;
    default:
        return static_cast<int16_t>(
            std::uniform_int_distribution<int>(-STICK_WANDER, STICK_WANDER)(random));
    }
}

void cursor_key(soak_run *run, uint32_t now, bool on_grid)
{
    menu_model &m = run->model;
    const uint8_t key = pick(run->random, CURSOR_KEYS);
    key_tap(run, now, key);
    if (!on_grid)
        return;
    if (key == KEY_NUM_LEFT && m.x > 0)
        m.x--;
    if (key == KEY_NUM_RIGHT && m.x < m.db->grid_w - 1)
        m.x++;
    if (key == KEY_NUM_UP && m.y > 0)
        m.y--;
    if (key == KEY_NUM_DOWN && m.y < m.db->grid_h - 1)
        m.y++;
}

void typing_key(soak_run *run, uint32_t now, bool on_grid)
{
    menu_model &m = run->model;
    const uint8_t key = pick(run->random, TYPING_KEYS);
    key_tap(run, now, key);
    const char letter = letter_of_key(key);
    if (!on_grid || letter == 0)
        return;
    const brivane_item *found = brivane_database_alphabetic_search(
        m.db, letter, static_cast<int16_t>(m.x), static_cast<int16_t>(m.y));
    if (found) {
        m.x = found->slot_x;
        m.y = found->slot_y;
    }
}

// One input event on the grid: never activate (it launches) and never back (it leaves).
uint32_t grid_event(soak_run *run, uint32_t now)
{
    menu_model &m = run->model;
    const int roll = percent(run->random);
    if (roll < 32) {
        cursor_key(run, now, true);
    } else if (roll < 50) {
        typing_key(run, now, true);
    } else if (roll < 75) {
        const int axis = percent(run->random) < 50 ? AXIS_X : AXIS_Y;
        axis_move(run, axis, axis_pick(run->random), true);
    } else if (roll < 87) {
        if (percent(run->random) < 75)
            key_tap(run, now, pick(run->random, OPEN_KEYS));
        else
            button_tap(run, now, BUTTON_OPEN);
        const brivane_item *game = m.db->grid[m.x][m.y];
        if (game && !llist_is_empty(&game->actions)) {
            m.mode = MODE_PANE;
            run->result->pane_openings++;
            return PANE_SLIDE_WAIT;
        }
    } else if (roll < 92) {
        // Quieting the pad zeroes the calibration: the directions stop counting.
        key_tap(run, now, KEY_F2);
        m.stick_directions = false;
    } else if (roll < 96) {
        button_tap(run, now, BUTTON_NONE);
    } else {
        key_tap(run, now, KEY_F3);
        m.mode = MODE_CALIBRATION;
        m.calibration_step = 0;
    }
    return 0;
}

// One input event on the open pane: moves, scrolls and keys it ignores; never activate; back
// closes it.
uint32_t pane_event(soak_run *run, uint32_t now)
{
    menu_model &m = run->model;
    const int roll = percent(run->random);
    if (roll < 40) {
        cursor_key(run, now, false);
    } else if (roll < 55) {
        typing_key(run, now, false);
    } else if (roll < 75) {
        const int axis = percent(run->random) < 50 ? AXIS_X : AXIS_Y;
        axis_move(run, axis, axis_pick(run->random), false);
    } else if (roll < 80) {
        key_tap(run, now, pick(run->random, OPEN_KEYS));
    } else if (roll < 83) {
        key_tap(run, now, KEY_F2);
        m.stick_directions = false;
    } else if (roll < 86) {
        key_tap(run, now, KEY_F3);   // the grid's key: the pane ignores it
    } else if (roll < 88) {
        button_tap(run, now, BUTTON_NONE);
    } else {
        if (percent(run->random) < 70)
            key_tap(run, now, KEY_ESC);
        else
            button_tap(run, now, BUTTON_BACK);
        m.mode = MODE_GRID;
        return PANE_SLIDE_WAIT;
    }
    return 0;
}

// Esc or the stick's back button: the calibration ends and its settings become 0.
void calibration_cancel(soak_run *run, uint32_t now)
{
    if (percent(run->random) < 70)
        key_tap(run, now, KEY_ESC);
    else
        button_tap(run, now, BUTTON_BACK);
    run->model.mode = MODE_GRID;
    run->model.stick_directions = false;
    run->result->calibrations_cancelled++;
}

// One input event on the calibration screen: keys it ignores, a cancel now and then, or the
// next step: the stick set where the step asks, and a few frames later the button.
uint32_t calibration_event(soak_run *run, uint32_t now)
{
    menu_model &m = run->model;
    const int roll = percent(run->random);
    if (roll < 3) {
        calibration_cancel(run, now);
    } else if (roll < 15) {
        cursor_key(run, now, false);
    } else if (roll < 25) {
        typing_key(run, now, false);
    } else if (roll < 30) {
        key_tap(run, now, percent(run->random) < 50 ? KEY_F3 : pick(run->random, OPEN_KEYS));
    } else if (roll < 40) {
        const int axis = percent(run->random) < 50 ? AXIS_X : AXIS_Y;
        axis_move(run, axis, axis_pick(run->random), false);
    } else {
        for (int axis = AXIS_X; axis <= AXIS_Y; axis++) {
            if (m.axis[axis] != CALIBRATION_PLACES[m.calibration_step][axis])
                axis_move(run, axis, CALIBRATION_PLACES[m.calibration_step][axis], false);
        }
        run->calibration_press_at = now + CALIBRATION_PRESS_AFTER;
        return CALIBRATION_PRESS_AFTER + GAP_LEAST;
    }
    return 0;
}

void calibration_press(soak_run *run, uint32_t now)
{
    menu_model &m = run->model;
    if (percent(run->random) < 60)
        key_tap(run, now, pick(run->random, ACTIVATE_KEYS));
    else
        button_tap(run, now, BUTTON_ACTIVATE);
    m.calibration_step++;
    if (m.calibration_step == CALIBRATION_STEPS) {
        // Accepted with both axes measured apart: the directions count from now on.
        m.mode = MODE_GRID;
        m.stick_directions = true;
        run->result->calibrations_finished++;
    }
}

void sample(soak_run *run, uint32_t frame)
{
    soak_result &r = *run->result;
    r.sample_frames.push_back(frame);
    r.blocks.push_back(static_cast<long>(memory_blocks_outstanding() - run->blocks_base));
    r.resident.push_back(resident_bytes());
}

[[noreturn]] void give_up(soak_run *run, const char *what, uint32_t frame)
{
    std::fprintf(stderr, "soak: the program did not %s by frame %u\n", what, frame);
    std::fflush(stderr);
    (void)run;
    std::_Exit(3);
}

void frame_handle(soak_run *run, const machine_frame &f)
{
    soak_result &r = *run->result;
    const uint32_t now = f.number;
    r.frames = now;
    if (now % SAMPLE_EVERY == 0)
        sample(run, now);
    for (size_t i = 0; i < run->releases.size();) {
        const pending_release p = run->releases[i];
        if (p.at <= now) {
            if (p.key)
                key_send(p.code, false);
            else
                machine_set_joystick_button(p.code, false);
            run->releases.erase(run->releases.begin() + static_cast<long>(i));
        } else {
            i++;
        }
    }
    if (r.menu_frame == 0) {
        if (menu_mode_shown()) {
            r.menu_frame = now;
            run->next_at = now + INPUT_AFTER_MENU;
        } else if (now > GIVE_UP_BEFORE_MENU) {
            give_up(run, "show the menu", now);
        }
        return;
    }
    if (run->last_esc_sent) {
        if (now > r.last_esc_frame + GIVE_UP_AFTER_LAST_ESC)
            give_up(run, "leave after the last Esc", now);
        return;
    }
    if (run->calibration_press_at != 0 && now >= run->calibration_press_at) {
        run->calibration_press_at = 0;
        calibration_press(run, now);
    }
    if (now < run->next_at)
        return;
    uint32_t wait = 0;
    if (now < run->frames) {
        switch (run->model.mode) {
        case MODE_GRID: wait = grid_event(run, now); break;
        case MODE_PANE: wait = pane_event(run, now); break;
        case MODE_CALIBRATION: wait = calibration_event(run, now); break;
        }
    } else {
        // The end: the pane or the calibration screen closed, then Esc from the grid.
        switch (run->model.mode) {
        case MODE_PANE:
            key_tap(run, now, KEY_ESC);
            run->model.mode = MODE_GRID;
            wait = PANE_SLIDE_WAIT;
            break;
        case MODE_CALIBRATION: calibration_cancel(run, now); break;
        case MODE_GRID:
            sample(run, now);
            key_tap(run, now, KEY_ESC);
            run->last_esc_sent = true;
            r.last_esc_frame = now;
            return;
        }
    }
    run->next_at =
        now +
        std::max(wait, std::uniform_int_distribution<uint32_t>(GAP_LEAST, GAP_MOST)(run->random));
}

// The settings file's value of key, or fallback when it has none.
long setting_read(const std::string &ini, const std::string &key, long fallback)
{
    const std::string line = "\n" + key + "=";
    const size_t at = ini.find(line);
    if (at == std::string::npos)
        return fallback;
    return std::strtol(ini.c_str() + at + line.size(), nullptr, 10);
}

// Where the program left the cursor and whether its calibration counts, from what it saved,
// beside the soak's own model: they differ when the model lost track of the menu.
void saved_state_read(const menu_model &m, soak_result *r)
{
    r->model_x = m.x;
    r->model_y = m.y;
    r->model_directions = m.stick_directions;
    std::ifstream in("BRIVANE.INI", std::ios::binary);
    const std::string ini(std::istreambuf_iterator<char>(in), {});
    r->saved_x = static_cast<int>(setting_read(ini, "scrolling_screen.cursor_slot_x", -1));
    r->saved_y = static_cast<int>(setting_read(ini, "scrolling_screen.cursor_slot_y", -1));
    r->saved_directions = setting_read(ini, "gamepad_calibration_x_l", 0) !=
                              setting_read(ini, "gamepad_calibration_x_r", 0) &&
                          setting_read(ini, "gamepad_calibration_y_t", 0) !=
                              setting_read(ini, "gamepad_calibration_y_b", 0);
}

std::string slot_name(int x, int y)
{
    if (x < 0 || y < 0)
        return "none";
    const char name[] = {static_cast<char>('A' + x), static_cast<char>('1' + y), '\0'};
    return name;
}

// One soak in the collection directory dir (DATABASE.TXT and VEVA12.CHR there); the program's
// own output goes to program.txt there.
soak_result soak_run_in(const std::filesystem::path &dir, uint32_t frames, uint32_t seed)
{
    soak_result result;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::remove("BRIVANE.INI");   // the defaults: cursor at A1, the stick not calibrated
    std::remove("VANERUN.BAT");

    machine_config config;
    config.joystick = true;
    config.sound = false;   // nothing listens; the card still answers
    machine_power_on(config);

    soak_run run{frames, std::mt19937(seed), {}, &result, 0, {}, 0, 0, false};
    brivane_database *model_db = brivane_database_extract_grid_from_file("DATABASE.TXT");
    if (!model_db) {
        std::fprintf(stderr, "soak: cannot read %s/DATABASE.TXT\n", dir.c_str());
        std::exit(1);
    }
    run.model.db = model_db;
    run.blocks_base = memory_blocks_outstanding();
    machine_set_frame_handler([&run](const machine_frame &f) { frame_handle(&run, f); });

    const auto start = std::chrono::steady_clock::now();
    result.exit_code = program_run_with_output_to("program.txt");
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    machine_set_frame_handler(nullptr);

    result.blocks_after_return = static_cast<long>(memory_blocks_outstanding() - run.blocks_base);
    saved_state_read(run.model, &result);
    brivane_database_free(model_db);
    if (!run.last_esc_sent) {
        std::fprintf(stderr, "soak: the program left at frame %u before the last Esc (%s)\n",
                     result.frames, result.exit_code == 0 ? "it launched a game" : "exit code 1");
        result.exit_code = -1;
    }
    if (std::filesystem::exists("VANERUN.BAT")) {
        std::fprintf(stderr, "soak: the program wrote VANERUN.BAT\n");
        result.exit_code = -1;
    }
    std::filesystem::current_path(previous);
    return result;
}

double mib(uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// Prints the summary; true when the run passed: exit code 1 after the last Esc, the blocks
// the same at every sample from the first (frame 1000) on, none left after the return, and
// the saved cursor and calibration as the soak's model has them.
bool summary_print(const char *name, const soak_result &r)
{
    bool flat = true;
    for (long b : r.blocks)
        flat = flat && b == r.blocks.front();
    uint64_t peak = 0;
    for (uint64_t bytes : r.resident)
        peak = std::max(peak, bytes);
    const bool in_step = r.saved_x == r.model_x && r.saved_y == r.model_y &&
                         r.saved_directions == r.model_directions;
    const bool passed = r.exit_code == 1 && flat && r.blocks_after_return == 0 && in_step;
    std::printf("%s: %s\n", name, passed ? "passed" : "FAILED");
    std::printf("  frames %u (menu from frame %u, last Esc at frame %u), exit code %d\n", r.frames,
                r.menu_frame, r.last_esc_frame, r.exit_code);
    std::printf("  key events %llu, stick events %llu; pane opened %llu times, calibration "
                "finished %llu and cancelled %llu times\n",
                static_cast<unsigned long long>(r.key_events),
                static_cast<unsigned long long>(r.stick_events),
                static_cast<unsigned long long>(r.pane_openings),
                static_cast<unsigned long long>(r.calibrations_finished),
                static_cast<unsigned long long>(r.calibrations_cancelled));
    std::printf("  at the end: cursor on %s, stick directions %s (the soak's model: %s, %s)\n",
                slot_name(r.saved_x, r.saved_y).c_str(), r.saved_directions ? "on" : "off",
                slot_name(r.model_x, r.model_y).c_str(), r.model_directions ? "on" : "off");
    if (!r.blocks.empty()) {
        std::printf("  allocations outstanding: %ld at frame %u, %ld at the end (%s over %zu "
                    "samples), %ld after the program returned\n",
                    r.blocks.front(), r.sample_frames.front(), r.blocks.back(),
                    flat ? "flat" : "NOT flat", r.blocks.size(), r.blocks_after_return);
        std::printf("  resident size: %.1f MiB at frame %u, %.1f MiB at the end, peak %.1f MiB\n",
                    mib(r.resident.front()), r.sample_frames.front(), mib(r.resident.back()),
                    mib(peak));
    }
    if (!flat) {
        for (size_t i = 0; i < r.blocks.size(); i++) {
            if (r.blocks[i] != r.blocks.front())
                std::printf("    frame %u: %ld blocks\n", r.sample_frames[i], r.blocks[i]);
        }
    }
    std::printf("  time %.1f s (%.0f frames a second)\n", r.seconds, r.frames / r.seconds);
    std::fflush(stdout);
    return passed;
}

void program_output_print(const std::filesystem::path &dir)
{
    std::ifstream in(dir / "program.txt", std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    std::fprintf(stderr, "soak: the program printed:\n%s\n", text.c_str());
}

}   // namespace

int main(int argc, char **argv)
{
    const uint32_t frames =
        argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : DEFAULT_FRAMES;
    const uint32_t seed =
        argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : DEFAULT_SEED;
    if (frames < 1 || argc > 3) {
        std::fprintf(stderr, "usage: soak [FRAMES [SEED]]\n");
        return 2;
    }
    char name[] = "/tmp/brivane-soak-XXXXXX";
    if (!mkdtemp(name)) {
        std::perror("soak: mkdtemp");
        return 1;
    }
    const std::filesystem::path root = name;
    const std::filesystem::path sample = root / "sample";
    const std::filesystem::path full = root / "full";
    std::error_code error;
    std::filesystem::create_directories(sample);
    std::filesystem::create_directories(full);
    std::filesystem::copy(BRIVANE_SAMPLE_COLLECTION, sample, error);
    if (!error)
        std::filesystem::copy_file(BRIVANE_FONT_PATH, sample / "VEVA12.CHR", error);
    if (!error)
        std::filesystem::copy_file(BRIVANE_FONT_PATH, full / "VEVA12.CHR", error);
    if (error) {
        std::fprintf(stderr, "soak: cannot set up the collections: %s\n", error.message().c_str());
        std::filesystem::remove_all(root);
        return 1;
    }
    std::ofstream(full / "DATABASE.TXT", std::ios::binary) << collection_database_generate();

    std::printf("soak: %u frames a collection, seed %u\n", frames, seed);
    std::fflush(stdout);
    bool passed = true;
    const struct {
        const char *name;
        std::filesystem::path dir;
    } runs[] = {{"sample collection", sample}, {"full collection (234 games)", full}};
    for (const auto &c : runs) {
        const soak_result r = soak_run_in(c.dir, frames, seed);
        if (!summary_print(c.name, r)) {
            program_output_print(c.dir);
            passed = false;
        }
    }
    std::filesystem::remove_all(root);
    return passed ? 0 : 1;
}
