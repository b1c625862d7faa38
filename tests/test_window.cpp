// Tests of the window host in this process on SDL's stand-in drivers: keys pushed as SDL events
// reach a program's own keyboard handler as set-1 bytes, a virtual stick reaches the game port,
// Alt+Enter toggles full screen, and closing the window switches the machine off.
#include "host.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "pc.h"
#include "vga.h"
#include "support.h"

namespace {

// SDL reads its drivers' names when it starts, so they are set before main. The dummy video
// driver never gives the window the keyboard focus, without which SDL holds stick events back.
// The window's size and mode come from the tests alone.
struct sdl_stand_ins {
    sdl_stand_ins()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        for (const char *name :
             {"BRIVANE_SCALE", "BRIVANE_FULLSCREEN", "BRIVANE_VOLUME", "BRIVANE_SQUARE_PIXELS",
              "BRIVANE_INPUT", "BRIVANE_CAPTURE", "BRIVANE_ADLIB", "BRIVANE_JOYSTICK",
              "BRIVANE_DOS_PATH", "BRIVANE_QUIET_NO_SOUND"})
            unsetenv(name);
        // What the window remembers goes to a directory of this process's own.
        char config[] = "/tmp/brivane-window-config-XXXXXX";
        if (mkdtemp(config)) {
            config_home = config;
            setenv("XDG_CONFIG_HOME", config, 1);
        }
    }
    ~sdl_stand_ins()
    {
        if (!config_home.empty())
            std::filesystem::remove_all(config_home);
    }
    std::string config_home;
};
const sdl_stand_ins stand_ins;

// A test that hangs ends its process instead; a window run takes about 14 ms a frame.
constexpr unsigned TEST_SECONDS_MOST = 60;

constexpr uint16_t KEYBOARD_DATA = 0x60;
constexpr uint16_t PIC_COMMAND = 0x20;
constexpr uint8_t END_OF_INTERRUPT = 0x20;
constexpr uint8_t KEYBOARD_VECTOR = 9;
constexpr uint16_t INPUT_STATUS_1 = 0x3DA;
constexpr uint8_t IN_RETRACE = 0x08;
constexpr uint16_t GAME_PORT = 0x201;
constexpr uint8_t GAME_PORT_BUTTONS = 0xF0;
constexpr uint16_t BIOS_JOYSTICK_SWITCHES = 0;
constexpr uint16_t BIOS_JOYSTICK_POSITIONS = 1;

// The one-shot times, in us, of an axis at full left or top, centred, at full right or bottom.
constexpr uint16_t AXIS_LOW_US = 30;
constexpr uint16_t AXIS_CENTRE_US = 350;
constexpr uint16_t AXIS_HIGH_US = 670;

// The program the host runs: the body of the running test.
std::function<void()> program_body;
int program_exit_code = 0;

int program_run(int, char **)
{
    program_body();
    return 0;
}

// Runs body as the program on the window host with the stick setting given, and gives
// host_run's exit code.
int window_run(const std::function<void()> &body, bool joystick = false)
{
    host_settings settings;
    std::string error;
    EXPECT_TRUE(host_settings_from_environment(&settings, &error)) << error;
    settings.kind = HOST_WINDOW;
    settings.joystick = joystick;
    settings.joystick_given = joystick;
    program_body = body;
    char name[] = "brivane";
    char *argv[] = {name, nullptr};
    int code = host_run(settings, 1, argv, program_run);
    program_body = nullptr;
    return code;
}

// Waits for the start of the next vertical retrace, where the host takes SDL's events and the
// bytes they queue reach the keyboard handler.
void retrace_wait()
{
    while (pc_port_read(INPUT_STATUS_1) & IN_RETRACE) {
    }
    while (!(pc_port_read(INPUT_STATUS_1) & IN_RETRACE)) {
    }
}

// The host's one window; SDL numbers windows from 1 and the host opens exactly one.
SDL_Window *window_find()
{
    constexpr Uint32 WINDOW_ID_MOST = 16;
    for (Uint32 id = 1; id <= WINDOW_ID_MOST; id++)
        if (SDL_Window *w = SDL_GetWindowFromID(id))
            return w;
    return nullptr;
}

bool window_full_screen(SDL_Window *w)
{
    return (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

// The bytes the program's own keyboard handler took from port 0x60.
std::vector<uint8_t> received;

void keyboard_record()
{
    received.push_back(pc_port_read(KEYBOARD_DATA));
    pc_port_write(PIC_COMMAND, END_OF_INTERRUPT);
}

class window_test : public fresh_state {
protected:
    void SetUp() override
    {
        fresh_state::SetUp();
        alarm(TEST_SECONDS_MOST);
    }
    void TearDown() override
    {
        alarm(0);
        fresh_state::TearDown();
    }
};

// One SDL event as the test pushes it.
enum pushed_kind { PUSH_DOWN, PUSH_UP, PUSH_REPEAT, PUSH_FOCUS_LOST };

struct pushed {
    pushed_kind kind;
    SDL_Scancode code = SDL_SCANCODE_UNKNOWN;
    Uint16 mod = KMOD_NONE;
};

pushed down(SDL_Scancode code, Uint16 mod = KMOD_NONE) { return {PUSH_DOWN, code, mod}; }
pushed up(SDL_Scancode code, Uint16 mod = KMOD_NONE) { return {PUSH_UP, code, mod}; }
pushed repeat(SDL_Scancode code) { return {PUSH_REPEAT, code}; }
const pushed FOCUS_LOST{PUSH_FOCUS_LOST};

bool event_push(const pushed &p)
{
    SDL_Event e{};
    if (p.kind == PUSH_FOCUS_LOST) {
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        return SDL_PushEvent(&e) == 1;
    }
    e.type = p.kind == PUSH_UP ? SDL_KEYUP : SDL_KEYDOWN;
    e.key.state = p.kind == PUSH_UP ? SDL_RELEASED : SDL_PRESSED;
    e.key.repeat = p.kind == PUSH_REPEAT;
    e.key.keysym.scancode = p.code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(p.code);
    e.key.keysym.mod = p.mod;
    return SDL_PushEvent(&e) == 1;
}

// What is pushed before one retrace and the bytes the handler gets at it; full_screen is the
// window's mode afterwards (-1: not looked at).
struct key_step {
    std::vector<pushed> events;
    std::vector<uint8_t> bytes;
    int full_screen = -1;
};

struct key_case {
    const char *name;
    std::vector<key_step> steps;
};

}   // namespace

TEST_F(window_test, sdl_keys_reach_the_program_as_set_1_bytes_one_frame_at_a_time)
{
    const SDL_Scancode extended[] = {
        SDL_SCANCODE_UP,        SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_RCTRL,  SDL_SCANCODE_RALT,
        SDL_SCANCODE_KP_DIVIDE, SDL_SCANCODE_HOME,     SDL_SCANCODE_END,    SDL_SCANCODE_PAGEUP,
        SDL_SCANCODE_PAGEDOWN,  SDL_SCANCODE_INSERT,   SDL_SCANCODE_DELETE, SDL_SCANCODE_LEFT};
    std::vector<pushed> extended_down, extended_up;
    for (SDL_Scancode code : extended) {
        extended_down.push_back(down(code));
        extended_up.push_back(up(code));
    }
    const SDL_Scancode A = SDL_SCANCODE_A;
    const SDL_Scancode RETURN = SDL_SCANCODE_RETURN;
    const key_case cases[] = {
        {"letters and Esc",
         {{{down(A), down(SDL_SCANCODE_Z), down(SDL_SCANCODE_ESCAPE)}, {0x1E, 0x2C, 0x01}},
          {{up(A), up(SDL_SCANCODE_Z), up(SDL_SCANCODE_ESCAPE)}, {0x9E, 0xAC, 0x81}}}},
        {"the cursor block, keypad Enter and slash, right Ctrl and Alt, behind 0xE0",
         {{extended_down, {0xE0, 0x48, 0xE0, 0x1C, 0xE0, 0x1D, 0xE0, 0x38, 0xE0, 0x35, 0xE0, 0x47,
                           0xE0, 0x4F, 0xE0, 0x49, 0xE0, 0x51, 0xE0, 0x52, 0xE0, 0x53, 0xE0, 0x4B}},
          {extended_up, {0xE0, 0xC8, 0xE0, 0x9C, 0xE0, 0x9D, 0xE0, 0xB8, 0xE0, 0xB5, 0xE0, 0xC7,
                         0xE0, 0xCF, 0xE0, 0xC9, 0xE0, 0xD1, 0xE0, 0xD2, 0xE0, 0xD3, 0xE0, 0xCB}}}},
        {"the keypad's own keys and left Ctrl without 0xE0",
         {{{down(SDL_SCANCODE_KP_8), down(SDL_SCANCODE_LCTRL)}, {0x48, 0x1D}},
          {{up(SDL_SCANCODE_KP_8), up(SDL_SCANCODE_LCTRL)}, {0xC8, 0x9D}}}},
        {"Pause sends its whole sequence going down and nothing coming up",
         {{{down(SDL_SCANCODE_PAUSE)}, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},
          {{up(SDL_SCANCODE_PAUSE)}, {}}}},
        {"a key the keyboard has no code for sends nothing",
         {{{down(SDL_SCANCODE_F13)}, {}}, {{up(SDL_SCANCODE_F13)}, {}}}},
        {"SDL's key repeat sends nothing",
         {{{down(A)}, {0x1E}}, {{repeat(A), repeat(A)}, {}}, {{up(A)}, {0x9E}}}},
        {"a key down and up within one frame has its break in the next",
         {{{down(A), up(A)}, {0x1E}}, {{}, {0x9E}}, {{}, {}}}},
        {"down, up and down again within one frame stays down",
         {{{down(A), up(A), down(A)}, {0x1E}}, {{}, {}}, {{up(A)}, {0x9E}}}},
        {"losing the focus releases the keys held, once",
         {{{down(A), down(SDL_SCANCODE_LEFT)}, {0x1E, 0xE0, 0x4B}},
          {{FOCUS_LOST}, {0x9E, 0xE0, 0xCB}},
          {{up(A), up(SDL_SCANCODE_LEFT)}, {}}}},
        {"Alt+Enter toggles full screen and its Return goes nowhere",
         {{{down(SDL_SCANCODE_LALT, KMOD_LALT)}, {0x38}, 0},
          {{down(RETURN, KMOD_LALT)}, {}, 1},
          {{up(RETURN, KMOD_LALT), up(SDL_SCANCODE_LALT)}, {0xB8}, 1},
          {{down(RETURN)}, {0x1C}, 1},
          {{up(RETURN)}, {0x9C}, 1},
          {{down(SDL_SCANCODE_RALT, KMOD_RALT), down(RETURN, KMOD_RALT)}, {0xE0, 0x38}, 0},
          // Alt let go first: the Return's release is still its own.
          {{up(SDL_SCANCODE_RALT)}, {0xE0, 0xB8}, 0},
          {{up(RETURN)}, {}, 0}}},
    };

    int code = window_run([&] {
        SDL_Window *window = window_find();
        ASSERT_NE(window, nullptr) << "the host runs without its window";
        pc_interrupt_handler before = pc_dos_get_vector(KEYBOARD_VECTOR);
        pc_dos_set_vector(KEYBOARD_VECTOR, keyboard_record);
        retrace_wait();
        for (const key_case &c : cases) {
            SCOPED_TRACE(c.name);
            for (size_t i = 0; i < c.steps.size(); i++) {
                const key_step &step = c.steps[i];
                received.clear();
                for (const pushed &p : step.events)
                    ASSERT_TRUE(event_push(p)) << SDL_GetError();
                retrace_wait();
                EXPECT_EQ(received, step.bytes) << "step " << i;
                if (step.full_screen >= 0) {
                    EXPECT_EQ(window_full_screen(window), step.full_screen == 1) << "step " << i;
                }
            }
        }
        pc_dos_set_vector(KEYBOARD_VECTOR, before);
    });
    EXPECT_EQ(code, 0);
}

namespace {

// The game port as the program reads it: whether the BIOS finds a stick, its axis times
// through the BIOS and the button bits both through the BIOS and at port 0x201 (all up, and no
// times, without a stick).
struct port_reading {
    bool connected = false;
    uint16_t x = 0;
    uint16_t y = 0;
    uint8_t buttons = GAME_PORT_BUTTONS;
};

bool operator==(const port_reading &a, const port_reading &b)
{
    return a.connected == b.connected && a.x == b.x && a.y == b.y && a.buttons == b.buttons;
}

std::ostream &operator<<(std::ostream &out, const port_reading &r)
{
    return out << (r.connected ? "" : "no stick, ") << "x " << r.x << " us, y " << r.y
               << " us, buttons 0x" << std::hex << int{r.buttons} << std::dec;
}

port_reading port_read()
{
    port_reading r;
    pc_joystick_registers positions{}, switches{};
    r.connected = pc_bios_joystick(BIOS_JOYSTICK_POSITIONS, &positions) == 0;
    EXPECT_EQ(pc_bios_joystick(BIOS_JOYSTICK_SWITCHES, &switches) == 0, r.connected);
    if (r.connected) {
        r.x = positions.ax;
        r.y = positions.bx;
        r.buttons = static_cast<uint8_t>(switches.ax);
    }
    EXPECT_EQ(pc_port_read(GAME_PORT) & GAME_PORT_BUTTONS, r.buttons);
    return r;
}

// The virtual stick the tests plug in: two axes and four buttons, like the port's stick A
// with stick B's buttons.
constexpr int STICK_AXES = 2;
constexpr int STICK_BUTTONS = 4;

int stick_attach()
{
    return SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, STICK_AXES, STICK_BUTTONS,
                                     0);
}

// The device index of the virtual stick; -1 when there is none.
int stick_index()
{
    for (int i = 0; i < SDL_NumJoysticks(); i++)
        if (SDL_JoystickIsVirtual(i))
            return i;
    return -1;
}

}   // namespace

// Without BRIVANE_JOYSTICK the port has a stick while one is plugged in; with it set to 1 the
// port keeps its stick, centred with its buttons up while none is plugged in.
TEST_F(window_test, a_virtual_stick_reaches_the_game_port_as_it_is_plugged_in_and_pulled_out)
{
    for (bool given : {false, true}) {
        SCOPED_TRACE(given ? "BRIVANE_JOYSTICK=1" : "no BRIVANE_JOYSTICK");
        // Plugged in before the window opens: the port has a stick without BRIVANE_JOYSTICK.
        ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        ASSERT_GE(stick_attach(), 0) << SDL_GetError();

        SDL_Joystick *stick = nullptr;
        auto set = [&](int x, int y, std::vector<int> buttons_down) {
            ASSERT_NE(stick, nullptr);
            SDL_JoystickSetVirtualAxis(stick, 0, static_cast<Sint16>(x));
            SDL_JoystickSetVirtualAxis(stick, 1, static_cast<Sint16>(y));
            for (int b = 0; b < STICK_BUTTONS; b++) {
                bool is_down = false;
                for (int d : buttons_down)
                    is_down = is_down || d == b;
                SDL_JoystickSetVirtualButton(stick, b, is_down ? SDL_PRESSED : SDL_RELEASED);
            }
        };
        auto plug_in = [&] { ASSERT_GE(stick_attach(), 0) << SDL_GetError(); };
        auto pull_out = [&] {
            SDL_JoystickClose(stick);
            stick = nullptr;
            ASSERT_EQ(SDL_JoystickDetachVirtual(stick_index()), 0) << SDL_GetError();
        };
        struct stick_step {
            const char *what;
            std::function<void()> action;
            port_reading expected;
        };
        const port_reading centred{true, AXIS_CENTRE_US, AXIS_CENTRE_US, 0xF0};
        const stick_step steps[] = {
            {"as plugged in", [] {}, centred},
            {"right and up, button 1 down",
             [&] { set(32767, -32768, {0}); },
             {true, AXIS_HIGH_US, AXIS_LOW_US, 0xE0}},
            {"left and down, buttons 2 and 4 down",
             [&] {
                 set(-32768, 32767, {1, 3});
             },
             {true, AXIS_LOW_US, AXIS_HIGH_US, 0x50}},
            {"right and down with every button down",
             [&] {
                 set(32767, 32767, {0, 1, 2, 3});
             },
             {true, AXIS_HIGH_US, AXIS_HIGH_US, 0x00}},
            {"pulled out like that", pull_out, given ? centred : port_reading{}},
            {"plugged in again while running", plug_in, centred},
            {"button 3 down on the new stick",
             [&] { set(0, 32767, {2}); },
             {true, AXIS_CENTRE_US, AXIS_HIGH_US, 0xB0}},
        };

        // SDL passes a stick's news on at the retrace after the change; two are waited for.
        constexpr int FRAMES_PER_STEP = 2;
        int code = window_run(
            [&] {
                for (const stick_step &step : steps) {
                    SCOPED_TRACE(step.what);
                    step.action();
                    for (int f = 0; f < FRAMES_PER_STEP; f++)
                        retrace_wait();
                    if (!stick && stick_index() >= 0)
                        stick = SDL_JoystickOpen(stick_index());
                    EXPECT_EQ(port_read(), step.expected);
                }
                SDL_JoystickClose(stick);
                SDL_JoystickDetachVirtual(stick_index());
            },
            given);
        EXPECT_EQ(code, 0);
    }
}

namespace {

// At its third retrace the program closes the window, then waits one retrace more and writes
// VANERUN.BAT, as a program that went on would.
void quit_then_write(const std::string &batch)
{
    for (int f = 0; f < 3; f++)
        retrace_wait();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    retrace_wait();
    FILE *out = std::fopen(batch.c_str(), "wb");
    if (out) {
        std::fputs("ALPHA.EXE\r\n", out);
        std::fclose(out);
    }
}

}   // namespace

TEST_F(window_test, closing_the_window_switches_the_machine_off_with_exit_code_1)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    scratch_directory dir;
    const std::string batch = dir.write("VANERUN.BAT", "OLD.EXE\r\n");
    EXPECT_EXIT(
        {
            alarm(TEST_SECONDS_MOST);
            std::exit(window_run([&] { quit_then_write(batch); }));
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(file_read(batch), "OLD.EXE\r\n");
}

namespace {

// A pad SDL knows by its mapping: every button and axis a game controller has, each joystick
// button at the index of the controller button it is.
int pad_attach()
{
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "test pad";
    return SDL_JoystickAttachVirtualEx(&desc);
}

}   // namespace

// With only a pad the user can move, choose, calibrate and leave: its stick and d-pad are the
// port's stick, A and B its buttons 1 and 2, X and Y stick B's, Back is F3 and Start is Esc.
TEST_F(window_test, a_game_pad_is_the_port_stick_and_its_back_and_start_are_f3_and_escape)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    ASSERT_GE(pad_attach(), 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(stick_index())) << "SDL made no mapping for the pad";
    SDL_Joystick *pad = nullptr;
    struct pad_step {
        const char *what;
        std::vector<std::pair<int, int>> buttons;   // (controller button, 1 down / 0 up)
        std::vector<std::pair<int, int>> axes;      // (controller axis, value)
        port_reading port;
        std::vector<uint8_t> keys;
    };
    const port_reading centred{true, AXIS_CENTRE_US, AXIS_CENTRE_US, 0xF0};
    const pad_step steps[] = {
        {"as plugged in", {}, {}, centred, {}},
        {"A down",
         {{SDL_CONTROLLER_BUTTON_A, 1}},
         {},
         {true, AXIS_CENTRE_US, AXIS_CENTRE_US, 0xE0},
         {}},
        {"A up, B and X down",
         {{SDL_CONTROLLER_BUTTON_A, 0}, {SDL_CONTROLLER_BUTTON_B, 1}, {SDL_CONTROLLER_BUTTON_X, 1}},
         {},
         {true, AXIS_CENTRE_US, AXIS_CENTRE_US, 0x90},
         {}},
        {"B and X up, the left stick right and up",
         {{SDL_CONTROLLER_BUTTON_B, 0}, {SDL_CONTROLLER_BUTTON_X, 0}},
         {{SDL_CONTROLLER_AXIS_LEFTX, 32767}, {SDL_CONTROLLER_AXIS_LEFTY, -32768}},
         {true, AXIS_HIGH_US, AXIS_LOW_US, 0xF0},
         {}},
        {"the d-pad's left and down over the stick",
         {{SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1}},
         {},
         {true, AXIS_LOW_US, AXIS_HIGH_US, 0xF0},
         {}},
        {"the d-pad let go: the stick again",
         {{SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0}},
         {{SDL_CONTROLLER_AXIS_LEFTX, 0}, {SDL_CONTROLLER_AXIS_LEFTY, 0}},
         centred,
         {}},
        {"Back goes down: F3", {{SDL_CONTROLLER_BUTTON_BACK, 1}}, {}, centred, {0x3D}},
        {"Back comes up", {{SDL_CONTROLLER_BUTTON_BACK, 0}}, {}, centred, {0xBD}},
        {"Start goes down: Esc", {{SDL_CONTROLLER_BUTTON_START, 1}}, {}, centred, {0x01}},
        {"Start comes up", {{SDL_CONTROLLER_BUTTON_START, 0}}, {}, centred, {0x81}},
    };
    constexpr int FRAMES_PER_STEP = 2;
    int code = window_run([&] {
        pc_interrupt_handler before = pc_dos_get_vector(KEYBOARD_VECTOR);
        pc_dos_set_vector(KEYBOARD_VECTOR, keyboard_record);
        for (const pad_step &step : steps) {
            SCOPED_TRACE(step.what);
            received.clear();
            for (auto [button, down] : step.buttons)
                SDL_JoystickSetVirtualButton(pad, button, static_cast<Uint8>(down));
            for (auto [axis, value] : step.axes)
                SDL_JoystickSetVirtualAxis(pad, axis, static_cast<Sint16>(value));
            for (int f = 0; f < FRAMES_PER_STEP; f++)
                retrace_wait();
            if (!pad)
                pad = SDL_JoystickOpen(stick_index());
            EXPECT_EQ(port_read(), step.port);
            EXPECT_EQ(received, step.keys);
        }
        pc_dos_set_vector(KEYBOARD_VECTOR, before);
        SDL_JoystickClose(pad);
        SDL_JoystickDetachVirtual(stick_index());
    });
    EXPECT_EQ(code, 0);
}

namespace {

std::string window_state_file()
{
    return std::string(std::getenv("XDG_CONFIG_HOME")) + "/brivane/window.conf";
}

// One window run that looks at its window: full screen or not, and its size.
struct window_seen {
    bool full_screen = false;
    int width = 0;
    int height = 0;
};

window_seen window_look(const std::function<void(SDL_Window *)> &then = nullptr)
{
    window_seen seen;
    EXPECT_EQ(window_run([&] {
                  SDL_Window *window = window_find();
                  ASSERT_NE(window, nullptr);
                  seen.full_screen = window_full_screen(window);
                  SDL_GetWindowSize(window, &seen.width, &seen.height);
                  retrace_wait();
                  if (then)
                      then(window);
                  retrace_wait();
                  retrace_wait();
              }),
              0);
    return seen;
}

}   // namespace

// Alt+Enter's choice and the window's size outlive the run, for the menu and for runbvane;
// BRIVANE_FULLSCREEN and BRIVANE_SCALE, when set, win and are remembered in turn.
TEST_F(window_test, full_screen_and_the_window_size_are_remembered_for_the_next_run)
{
    std::filesystem::remove(window_state_file());
    setenv("BRIVANE_SCALE", "2", 1);
    window_seen seen = window_look([](SDL_Window *) {
        event_push(down(SDL_SCANCODE_LALT, KMOD_LALT));
        event_push(down(SDL_SCANCODE_RETURN, KMOD_LALT));
    });
    unsetenv("BRIVANE_SCALE");
    EXPECT_FALSE(seen.full_screen);
    EXPECT_EQ(seen.width, 640);
    EXPECT_EQ(file_read(window_state_file()),
              "# brivane's window as it was last left; written when the window closes.\n"
              "fullscreen=1\nwidth=640\nheight=480\n");

    seen = window_look();
    EXPECT_TRUE(seen.full_screen) << "the run after Alt+Enter starts full screen";
    EXPECT_NE(file_read(window_state_file()).find("width=640\nheight=480\n"), std::string::npos)
        << "full screen keeps the size the window had";
    setenv("BRIVANE_FULLSCREEN", "0", 1);
    seen = window_look();
    unsetenv("BRIVANE_FULLSCREEN");
    EXPECT_FALSE(seen.full_screen);
    EXPECT_EQ(seen.width, 640) << "the window keeps the size it was last left at";
    EXPECT_EQ(seen.height, 480);
    EXPECT_NE(file_read(window_state_file()).find("fullscreen=0\n"), std::string::npos);

    // A file someone else wrote: what cannot be read is passed over.
    std::ofstream(window_state_file()) << "fullscreen=yes\nwidth=12\nheight=-3\n\nstray\n";
    seen = window_look();
    EXPECT_FALSE(seen.full_screen);
    EXPECT_EQ(seen.width, 960);
}

namespace {

constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;

// The colour the window shows at a point of its surface, as 0xRRGGBB.
uint32_t surface_at(SDL_Window *window, int x, int y)
{
    SDL_Surface *s = SDL_GetWindowSurface(window);
    if (!s || s->format->BytesPerPixel != 4)
        return 0xFFFFFFFF;
    const uint32_t pixel = *reinterpret_cast<const uint32_t *>(
        static_cast<const uint8_t *>(s->pixels) + y * s->pitch + x * 4);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(pixel, s->format, &r, &g, &b);
    return static_cast<uint32_t>(r) << 16 | g << 8 | b;
}

// The first pixel of the window's surface (which the picture fills) that is not the picture's
// pixel it shows, as "x,y: shows 0xRRGGBB, the picture 0xRRGGBB"; empty when there is none.
std::string surface_difference(SDL_Window *window)
{
    vga_picture picture;
    vga_scan_out(&picture);
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const uint8_t *p =
                &picture.rgb[(static_cast<size_t>(y * picture.height / height) * picture.width +
                              static_cast<size_t>(x * picture.width / width)) *
                             3];
            const uint32_t expected = static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
            const uint32_t shown = surface_at(window, x, y);
            if (shown != expected) {
                char said[64];
                std::snprintf(said, sizeof said, "%d,%d: shows 0x%06X, the picture 0x%06X", x, y,
                              shown, expected);
                return said;
            }
        }
    return "";
}

}   // namespace

// Without a renderer of SDL's own (the dummy driver's is a software one) the host scales the
// picture into the window itself, writing only the part of the window a change shows in: after
// each change, small or whole, anywhere, the window shows the picture in every pixel, and
// where nothing changed it is as it was.
TEST_F(window_test, the_picture_fills_the_window_and_each_change_reaches_it_exactly)
{
    int code = window_run([] {
        SDL_Window *window = window_find();
        ASSERT_NE(window, nullptr);
        int width = 0, height = 0;
        SDL_GetWindowSize(window, &width, &height);
        ASSERT_EQ(width * 3, height * 4) << "the picture is to fill the window";
        const std::string twelve_rows_down = "\r\n\n\n\n\n\n\n\n\n\n\n\n" + std::string(70, ' ');
        const struct {
            const char *name;
            std::function<void()> change;
        } changes[] = {
            // The text screen's background, DAC entry 0, made red: all of the picture.
            {"the background red",
             [] {
                 pc_port_write(DAC_WRITE_INDEX, 0);
                 for (uint8_t v : {63, 0, 0})
                     pc_port_write(DAC_DATA, v);
             }},
            {"letters at the top left", [] { std::printf("MMMM"); }},
            {"a letter right of the middle", [&] { std::printf("%sW", twelve_rows_down.c_str()); }},
            {"that letter replaced", [] { std::printf("\bi"); }},
            {"a letter and a cursor far apart", [] { std::printf("\r\n\n\n\nZ"); }},
        };
        for (const auto &c : changes) {
            const uint32_t corner = surface_at(window, width - 1, height - 1);
            c.change();
            retrace_wait();
            retrace_wait();
            EXPECT_EQ(surface_difference(window), "") << c.name;
            EXPECT_EQ(surface_at(window, width - 1, height - 1),
                      c.name == changes[0].name ? 0xFF0000u : corner)
                << c.name;
        }
    });
    EXPECT_EQ(code, 0);
}

namespace {

// What the program of a hold case does before it ends.
enum hold_ending {
    ENDS_PLAIN,        // nothing more
    ENDS_KEY,          // a key goes down in the window as it ends
    ENDS_MODIFIER,     // Shift alone goes down
    ENDS_PAD_BUTTON,   // a pad's button goes down
    ENDS_CLOSE,        // the window is closed
    ENDS_AFTER_MENU,   // the menu's mode was set before the message
};

// The text screen's rows as characters, trailing blanks dropped.
std::vector<std::string> text_screen()
{
    std::vector<std::string> rows;
    for (int row = 0; row < 25; row++) {
        std::string r;
        for (int column = 0; column < 80; column++)
            r += static_cast<char>(
                vga_plane_byte(0, static_cast<uint16_t>(2 * (80 * row + column))));
        r.erase(r.find_last_not_of(' ') + 1);
        rows.push_back(r);
    }
    return rows;
}

bool screen_holds(const std::vector<std::string> &rows, const std::string &text)
{
    for (const std::string &r : rows)
        if (r.find(text) != std::string::npos)
            return true;
    return false;
}

}   // namespace

// Started from a desktop there is no terminal: a program that stops on a message before its
// menu was shown leaves the window open on its text screen, the host's lines under it, until a
// key (not a modifier alone), a pad's button or closing the window, or the script's key. The
// script shoots at frame 20 and presses Esc at 30: a shot there shows the window still held.
TEST_F(window_test, a_message_before_the_menu_stays_in_the_window_until_the_user_answers)
{
    struct hold_case {
        const char *what;
        hold_ending ending;
        int code;    // the program's exit code
        bool held;   // the window was still on the message at frame 20
    } cases[] = {
        {"held until the script's Esc", ENDS_PLAIN, 1, true},
        {"a key ends it", ENDS_KEY, 1, false},
        {"Shift alone does not", ENDS_MODIFIER, 1, true},
        {"a pad's button ends it", ENDS_PAD_BUTTON, 1, false},
        {"closing the window ends it", ENDS_CLOSE, 1, false},
        {"no hold once the menu was shown", ENDS_AFTER_MENU, 1, false},
        {"no hold for a chosen action", ENDS_PLAIN, 0, false},
    };
    const std::filesystem::path was = std::filesystem::current_path();
    for (const hold_case &c : cases) {
        SCOPED_TRACE(c.what);
        scratch_directory dir;
        std::filesystem::current_path(dir.path());
        const std::string script = dir.write("script.txt", "20 shot held.png\n30 tap ESC\n");
        if (c.ending == ENDS_PAD_BUTTON) {
            ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
            ASSERT_GE(pad_attach(), 0) << SDL_GetError();
        }
        host_settings settings;
        std::string error;
        ASSERT_TRUE(host_settings_from_environment(&settings, &error)) << error;
        settings.kind = HOST_WINDOW;
        settings.input = script;
        settings.capture = dir.path() + "/capture";
        SDL_Joystick *pad = nullptr;
        program_body = [&] {
            for (int f = 0; f < 3; f++)
                retrace_wait();
            if (c.ending == ENDS_AFTER_MENU) {
                pc_bios_set_video_mode(0x13);
                pc_bios_set_video_mode(3);
            }
            std::printf("Error gathering items from database.\r\n");
            if (c.ending == ENDS_KEY || c.ending == ENDS_MODIFIER)
                event_push(down(c.ending == ENDS_KEY ? SDL_SCANCODE_SPACE : SDL_SCANCODE_LSHIFT));
            if (c.ending == ENDS_CLOSE) {
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
            }
            if (c.ending == ENDS_PAD_BUTTON) {
                pad = SDL_JoystickOpen(stick_index());
                SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
            }
        };
        program_exit_code = c.code;
        char name[] = "brivane";
        char *argv[] = {name, nullptr};
        const int code = host_run(settings, 1, argv, [](int, char **) {
            program_body();
            return program_exit_code;
        });
        program_body = nullptr;
        if (pad) {
            SDL_JoystickClose(pad);
            SDL_JoystickDetachVirtual(stick_index());
        }
        std::filesystem::current_path(was);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(std::filesystem::exists(dir.path() + "/capture/held.png"), c.held);
        if (!c.held)
            continue;
        // The program's line, then the host's, broken between words, and the prompt last.
        const std::vector<std::string> rows = text_screen();
        EXPECT_TRUE(screen_holds(rows, "Error gathering items from database.")) << rows[0];
        EXPECT_TRUE(screen_holds(rows, "brivane: DATABASE.TXT is missing in ")) << rows[2];
        EXPECT_TRUE(screen_holds(rows, "Press a key or a pad button to close this window."));
        for (const std::string &r : rows)
            EXPECT_LT(r.size(), 80u) << r;
        // The shot shows the host's lines: the rows under the program's line are not blank.
        const png_picture shot = png_read(dir.path() + "/capture/held.png");
        ASSERT_EQ(shot.height, 400);
        bool drawn = false;
        for (int y = 2 * 16; y < 3 * 16; y++)
            for (int x = 0; x < shot.width; x++)
                drawn = drawn || shot.at(x, y) != shot.at(0, 0);
        EXPECT_TRUE(drawn) << "the host's line is not in the window";
    }
}
