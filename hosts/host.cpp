// host: one run of the program on the virtual PC, set up from the environment: which host,
// the input script, the capture directory, the DOS path, the AdLib card and the stick.
#include "host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "capture.h"
#include "console.h"
#include "diagnosis.h"
#include "environment.h"
#include "machine.h"
#include "vga.h"
#include "window_state.h"
#if BRIVANE_WINDOW_HOST
#include "window.h"
#endif

namespace {

#if BRIVANE_WINDOW_HOST
constexpr bool WINDOW_HOST_BUILT = true;
#else
constexpr bool WINDOW_HOST_BUILT = false;
struct window_host;
#endif

// The run's state while the program runs; the frame handler reaches it from inside the
// program's polling. Both hosts play the script and fill the capture the same way; the
// window, when there is one, also takes the user's input and paces the frames.
struct host_session {
    script events;
    size_t next_event = 0;
    uint32_t last_frame = 0;   // headless: the frame that switches the machine off
    capture out;
    window_host *window = nullptr;
    uint32_t frame_handled = 0;   // the number of the last retrace handled
};

// Ends the process as a switch-off would: the capture is completed, the program gets no
// chance to write anything more.
[[noreturn]] void power_off(host_session *run)
{
    run->out.close();
#if BRIVANE_WINDOW_HOST
    window_close(run->window);
#endif
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

void event_deliver(host_session *run, const script_event &e)
{
    switch (e.kind) {
    case SCRIPT_KEY_DOWN:
    case SCRIPT_KEY_UP: {
        std::vector<uint8_t> bytes = script_key_bytes(e.key, e.kind == SCRIPT_KEY_DOWN);
        machine_queue_scan_bytes(bytes.data(), bytes.size());
        break;
    }
    case SCRIPT_AXIS: machine_set_joystick_axis(e.index, static_cast<int16_t>(e.value)); break;
    case SCRIPT_BUTTON: machine_set_joystick_button(e.index, e.value != 0); break;
    case SCRIPT_SHOT:
        if (!run->out.shot(e.file))
            std::fprintf(stderr, "brivane: could not write the shot %s\n", e.file.c_str());
        break;
    case SCRIPT_POWEROFF: power_off(run);
    }
}

void frame_handle(host_session *run, const machine_frame &frame)
{
    run->frame_handled = frame.number;
    run->out.frame_add(frame);
    const std::vector<script_event> &events = run->events.events;
    while (run->next_event < events.size() && events[run->next_event].frame <= frame.number)
        event_deliver(run, events[run->next_event++]);
#if BRIVANE_WINDOW_HOST
    if (run->window) {
        if (!window_frame(run->window, frame))
            power_off(run);
        return;
    }
#endif
    if (frame.number >= run->last_frame)
        power_off(run);
}

#if BRIVANE_WINDOW_HOST
// The BIOS mode the menu is drawn in, set as the menu first fades in; a run that never set it
// ended before the menu was shown.
constexpr uint16_t MENU_VIDEO_MODE = 0x13;
// The text screen's width: the host's lines are broken between words to fit it, one column
// short, since a line that fills a row moves the cursor on by itself.
constexpr size_t SCREEN_COLUMNS = 80;
constexpr const char *HOLD_PROMPT = "Press a key or a pad button to close this window.";

bool menu_shown()
{
    for (const machine_call &c : machine_calls())
        if (c.kind == MACHINE_CALL_BIOS_SET_VIDEO_MODE && c.argument == MENU_VIDEO_MODE)
            return true;
    return false;
}

// text's lines ("...\n" each) as the text screen takes them: broken between words to fit,
// each ended by "\r\n".
std::string screen_lines(const std::string &text)
{
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        while (line.size() >= SCREEN_COLUMNS) {
            size_t cut = line.rfind(' ', SCREEN_COLUMNS - 1);
            if (cut == std::string::npos || cut == 0)
                cut = SCREEN_COLUMNS - 1;
            out += line.substr(0, cut) + "\r\n";
            line.erase(0, line[cut] == ' ' ? cut + 1 : cut);
        }
        out += line + "\r\n";
        start = end + 1;
    }
    return out;
}

// The program has ended on a message before its menu was shown: started from a desktop, with
// no terminal, the user would see the window close and nothing more. The host's lines go
// under the program's on the text screen, and the window stays on them until the user
// answers, or the script presses a key or a button, or switches the machine off; the script's
// shots are still taken meanwhile.
void hold_on_message(host_session *run, const std::string &explained)
{
    const std::string text = "\r\n" + screen_lines(explained + "\n" + HOLD_PROMPT);
    vga_text_write(text.data(), text.size());
    const std::vector<script_event> &events = run->events.events;
    for (uint32_t frame = run->frame_handled + 1;; frame++) {
        while (run->next_event < events.size() && events[run->next_event].frame <= frame) {
            const script_event &e = events[run->next_event++];
            if (e.kind == SCRIPT_KEY_DOWN || e.kind == SCRIPT_POWEROFF ||
                (e.kind == SCRIPT_BUTTON && e.value != 0))
                return;
            if (e.kind == SCRIPT_SHOT && !run->out.shot(e.file))
                std::fprintf(stderr, "brivane: could not write the shot %s\n", e.file.c_str());
        }
        if (!window_hold_frame(run->window))
            return;
    }
}
#endif

// The script from settings.input (none when it is empty) into *events; false with the reason on
// standard error.
bool script_load(const host_settings &settings, script *events)
{
    if (settings.input.empty())
        return true;
    std::ifstream in(settings.input, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "brivane: cannot read the input script %s\n", settings.input.c_str());
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!script_parse(text.str(), events, &error)) {
        std::fprintf(stderr, "brivane: %s: %s\n", settings.input.c_str(), error.c_str());
        return false;
    }
    return true;
}

// The display a window would open on, as a person would name it: " on display ':0'"; empty
// when none is set.
std::string display_named()
{
    const std::string x = environment_text_read("DISPLAY");
    const std::string wayland = environment_text_read("WAYLAND_DISPLAY");
    if (!x.empty())
        return " on display '" + x + "'";
    if (!wayland.empty())
        return " on Wayland display '" + wayland + "'";
    return "";
}

// Opens the window of a window run into *window (nullptr for a headless one); false, having
// said why on standard error, when a window was asked for and cannot be had: a run nobody can
// see would only look like a hang.
bool window_start(const host_settings &settings, window_host **window)
{
    *window = nullptr;
    if (settings.kind != HOST_WINDOW)
        return true;
#if BRIVANE_WINDOW_HOST
    std::string error;
    window_settings opened = settings.window;
    opened.stick_connects = !settings.joystick_given;
    *window = window_open(opened, &error);
    if (*window)
        return true;
    std::fprintf(stderr,
                 "brivane: cannot open a window%s: %s; BRIVANE_HOST=headless runs without one\n",
                 display_named().c_str(), error.c_str());
    return false;
#else
    std::fprintf(stderr, "brivane: this build has no window host (it was built without SDL2); "
                         "BRIVANE_HOST=headless runs without one\n");
    return false;
#endif
}

}   // namespace

bool host_settings_from_environment(host_settings *settings, std::string *error)
{
    int kind = environment_display_problem(nullptr).empty() && WINDOW_HOST_BUILT ? 0 : 1;
    if (!environment_word_read("BRIVANE_HOST", {"window", "headless"}, &kind, error))
        return false;
    settings->kind = kind == 0 ? HOST_WINDOW : HOST_HEADLESS;
    settings->input = environment_text_read("BRIVANE_INPUT");
    settings->capture = environment_text_read("BRIVANE_CAPTURE");
    const std::string dos_path = environment_text_read("BRIVANE_DOS_PATH");
    if (!dos_path.empty())
        settings->dos_path = dos_path;
    settings->joystick_given = environment_is_set("BRIVANE_JOYSTICK");
    window_settings &window = settings->window;
    bool full_screen = false;
    const bool full_screen_given = environment_is_set("BRIVANE_FULLSCREEN");
    if (!environment_flag_read("BRIVANE_ADLIB", &settings->adlib, error) ||
        !environment_flag_read("BRIVANE_QUIET_NO_SOUND", &window.no_sound_quiet, error) ||
        !environment_flag_read("BRIVANE_JOYSTICK", &settings->joystick, error) ||
        !environment_integer_read("BRIVANE_SCALE", 1, WINDOW_SCALE_MOST, &window.scale, error) ||
        !environment_flag_read("BRIVANE_FULLSCREEN", &full_screen, error) ||
        !environment_flag_read("BRIVANE_SQUARE_PIXELS", &window.square_pixels, error) ||
        !environment_integer_read("BRIVANE_VOLUME", 0, WINDOW_VOLUME_MOST, &window.volume, error))
        return false;
    if (full_screen_given)
        window.full_screen = full_screen ? 1 : 0;
    window.state_path = window_state_path();
    return true;
}

int host_run(const host_settings &settings, int argc, char **argv, host_program program)
{
    host_session run;
    if (!script_load(settings, &run.events))
        return 2;
    for (const script_event &e : run.events.events) {
        if (e.kind == SCRIPT_SHOT && settings.capture.empty()) {
            std::fprintf(stderr,
                         "brivane: %s: the script takes shots but BRIVANE_CAPTURE names "
                         "no directory for them\n",
                         settings.input.c_str());
            return 2;
        }
    }
    if (!settings.capture.empty()) {
        std::string error;
        if (!run.out.open(settings.capture, &error)) {
            std::fprintf(stderr, "brivane: cannot capture into %s\n", error.c_str());
            return 2;
        }
    }
    run.last_frame = run.events.last_frame + HOST_FRAMES_AFTER_SCRIPT;
    if (!window_start(settings, &run.window))
        return 2;

    machine_config config;
    config.adlib = settings.adlib;
    config.joystick = settings.joystick;
    // Nothing would hear the sound of a headless run without a capture directory.
    config.sound = !settings.capture.empty();
#if BRIVANE_WINDOW_HOST
    if (run.window) {
        if (!settings.joystick_given)
            config.joystick = window_stick_present(run.window);
        config.sound = config.sound || window_sound_present(run.window);
    }
#endif
    config.program_path = settings.dos_path;
    machine_power_on(config);
    machine_set_frame_handler([&run](const machine_frame &frame) { frame_handle(&run, frame); });

    std::vector<std::string> words{settings.dos_path};
    for (int i = 1; i < argc; i++)
        words.push_back(argv[i]);
    std::vector<char *> dos_argv;
    for (std::string &w : words)
        dos_argv.push_back(w.data());
    dos_argv.push_back(nullptr);
    // What the program prints reaches the text screen too, so that it fades out of and back
    // into what DOS showed; without the stream it still reaches the terminal.
    const diagnosis_before before = diagnosis_take();
    console_attach();
    int code = program(static_cast<int>(words.size()), dos_argv.data());
    console_detach();
    std::fflush(stdout);
    const std::string explained =
        diagnosis_explain(before, console_printed(), code, settings.dos_path);
    std::fputs(explained.c_str(), stderr);

    machine_set_frame_handler(nullptr);
#if BRIVANE_WINDOW_HOST
    if (run.window && code != 0 && !menu_shown())
        hold_on_message(&run, explained);
#endif
    run.out.close();
#if BRIVANE_WINDOW_HOST
    window_close(run.window);
#endif
    return code;
}
