// window: the window host's side of a run, with SDL2: the picture in a window at 4:3, the
// keyboard as set-1 scan codes, the first stick on the game port, the sound, and the pace of
// 70 frames a second.
#include "window.h"

#include <SDL.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "keyboard.h"
#include "script.h"

struct window_host {
    SDL_Window *window = nullptr;
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *texture = nullptr;
    int texture_width = 0;
    int texture_height = 0;
    int picture_height = 0;   // of the shape shown: 4:3, or square pixels
    // The picture last shown; an unchanged one is not drawn again unless the window needs it.
    std::vector<uint8_t> shown;
    bool redraw = true;
    SDL_AudioDeviceID audio = 0;
    uint32_t audio_frame_bytes = 0;    // one frame of sound, 1/70 s
    uint32_t audio_target_bytes = 0;   // how far ahead of the device the queue is kept
    SDL_Joystick *stick = nullptr;
    SDL_JoystickID stick_id = -1;
    bool stick_at_start = false;
    bool stick_connects = false;   // plugging a stick in or out connects it to the port
    bool held[KEYBOARD_TABLE_LENGTH] = {};
    // The program looks at its key table once a frame: a key that goes down and up within one
    // frame would never be seen down, so its break waits for the next frame.
    bool made_this_frame[KEYBOARD_TABLE_LENGTH] = {};
    bool break_deferred[KEYBOARD_TABLE_LENGTH] = {};
    bool return_swallowed = false;   // the Return of an Alt+Return, kept from the machine
    uint64_t next_deadline = 0;      // performance counter ticks
};

namespace {

constexpr double FRAMES_PER_SECOND = 70.086;
constexpr int DEFAULT_SCALE = 3;
constexpr int MAX_SCALE = 16;
constexpr int PICTURE_WIDTH = 320;
constexpr int PICTURE_HEIGHT = 240;   // the 4:3 shape the monitor gives 200 lines
constexpr int PICTURE_HEIGHT_SQUARE = 200;
constexpr int STICK_AXES = 2;   // stick A's X and Y
constexpr int STICK_BUTTONS = 4;
constexpr int AUDIO_CHANNELS = 2;
constexpr uint16_t AUDIO_DEVICE_FRAMES = 1024;   // the device's buffer, about 21 ms
// The queue is kept the device's buffer and this many frames of sound ahead: a frame that comes
// late is then still in time. Beyond the limit further (the wall clock running ahead of the
// sound card's) a frame's sound is dropped, so that the delay cannot grow.
constexpr uint32_t AUDIO_FRAMES_AHEAD = 2;
constexpr uint32_t AUDIO_FRAMES_OVER_LIMIT = 3;
// Further behind than this, the pace starts afresh rather than rushing to catch up.
constexpr int FRAMES_LATE_LIMIT = 5;
// Pause has no key index and no break of its own: as it goes down it sends Ctrl's and Num
// Lock's make and break codes, each pair behind 0xE1; as it comes up, nothing.
constexpr uint8_t PAUSE_BYTES[] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};

// The key index (a set-1 make code, 0x80 plus it for the 0xE0 keys) of a key's position;
// 0 for a key the keyboard has no code for here.
uint8_t key_index(SDL_Scancode code)
{
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
        static constexpr uint8_t letters[26] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G,
                                                KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M, KEY_N,
                                                KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U,
                                                KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
        return letters[code - SDL_SCANCODE_A];
    }
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0)
        return static_cast<uint8_t>(KEY_1 + (code - SDL_SCANCODE_1));
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10)
        return static_cast<uint8_t>(KEY_F1 + (code - SDL_SCANCODE_F1));
    switch (code) {
    case SDL_SCANCODE_ESCAPE: return KEY_ESC;
    case SDL_SCANCODE_MINUS: return KEY_MINUS;
    case SDL_SCANCODE_EQUALS: return KEY_EQUALS;
    case SDL_SCANCODE_BACKSPACE: return KEY_BACKSPACE;
    case SDL_SCANCODE_TAB: return KEY_TAB;
    case SDL_SCANCODE_LEFTBRACKET: return KEY_LSQUAREBRACKET;
    case SDL_SCANCODE_RIGHTBRACKET: return KEY_RSQUAREBRACKET;
    case SDL_SCANCODE_RETURN: return KEY_RETURN;
    case SDL_SCANCODE_LCTRL: return KEY_LCTRL;
    case SDL_SCANCODE_SEMICOLON: return KEY_SEMICOLON;
    case SDL_SCANCODE_APOSTROPHE: return KEY_APOSTROPHE;
    case SDL_SCANCODE_GRAVE: return KEY_BACKTICK;
    case SDL_SCANCODE_LSHIFT: return KEY_LSHIFT;
    // The key beside Return: backslash on a US board, hash on a UK one; the same code.
    case SDL_SCANCODE_BACKSLASH: return KEY_HASH;
    case SDL_SCANCODE_NONUSHASH: return KEY_HASH;
    case SDL_SCANCODE_COMMA: return KEY_COMMA;
    case SDL_SCANCODE_PERIOD: return KEY_PERIOD;
    case SDL_SCANCODE_SLASH: return KEY_FSLASH;
    case SDL_SCANCODE_RSHIFT: return KEY_RSHIFT;
    case SDL_SCANCODE_KP_MULTIPLY: return KEY_NUM_ASTERISK;
    case SDL_SCANCODE_LALT: return KEY_LALT;
    case SDL_SCANCODE_SPACE: return KEY_SPACE;
    case SDL_SCANCODE_CAPSLOCK: return KEY_CAPSLOCK;
    case SDL_SCANCODE_NUMLOCKCLEAR: return KEY_NUMLOCK;
    case SDL_SCANCODE_SCROLLLOCK: return KEY_SCROLLLOCK;
    case SDL_SCANCODE_KP_7: return KEY_NUM_7;
    case SDL_SCANCODE_KP_8: return KEY_NUM_8;
    case SDL_SCANCODE_KP_9: return KEY_NUM_9;
    case SDL_SCANCODE_KP_MINUS: return KEY_NUM_MINUS;
    case SDL_SCANCODE_KP_4: return KEY_NUM_4;
    case SDL_SCANCODE_KP_5: return KEY_NUM_5;
    case SDL_SCANCODE_KP_6: return KEY_NUM_6;
    case SDL_SCANCODE_KP_PLUS: return KEY_NUM_PLUS;
    case SDL_SCANCODE_KP_1: return KEY_NUM_1;
    case SDL_SCANCODE_KP_2: return KEY_NUM_2;
    case SDL_SCANCODE_KP_3: return KEY_NUM_3;
    case SDL_SCANCODE_KP_0: return KEY_NUM_0;
    case SDL_SCANCODE_KP_PERIOD: return KEY_NUM_PERIOD;
    case SDL_SCANCODE_NONUSBACKSLASH: return KEY_BSLASH;
    case SDL_SCANCODE_F11: return KEY_F11;
    case SDL_SCANCODE_F12: return KEY_F12;
    case SDL_SCANCODE_KP_ENTER: return KEY_NUM_ENTER;
    case SDL_SCANCODE_RCTRL: return KEY_RCTRL;
    case SDL_SCANCODE_KP_DIVIDE: return KEY_NUM_SLASH;
    case SDL_SCANCODE_RALT: return KEY_RALT;
    case SDL_SCANCODE_HOME: return KEY_NUM_HOME;
    case SDL_SCANCODE_UP: return KEY_NUM_UP;
    case SDL_SCANCODE_PAGEUP: return KEY_NUM_PGUP;
    case SDL_SCANCODE_LEFT: return KEY_NUM_LEFT;
    case SDL_SCANCODE_RIGHT: return KEY_NUM_RIGHT;
    case SDL_SCANCODE_END: return KEY_NUM_END;
    case SDL_SCANCODE_DOWN: return KEY_NUM_DOWN;
    case SDL_SCANCODE_PAGEDOWN: return KEY_NUM_PGDN;
    case SDL_SCANCODE_INSERT: return KEY_NUM_INSERT;
    case SDL_SCANCODE_DELETE: return KEY_NUM_DELETE;
    default: return 0;
    }
}

// An integer variable between low and high; fallback when unset or not such a number.
int integer_read(const char *name, int low, int high, int fallback)
{
    const char *value = std::getenv(name);
    if (!value || !*value)
        return fallback;
    char *end = nullptr;
    errno = 0;
    long n = std::strtol(value, &end, 10);
    if (errno != 0 || *end != '\0' || n < low || n > high) {
        SDL_Log("%s must be a whole number from %d to %d, not '%s'; using %d", name, low, high,
                value, fallback);
        return fallback;
    }
    return static_cast<int>(n);
}

void key_send(window_host *w, uint8_t key, bool down)
{
    if (key == 0 || w->held[key] == down)
        return;
    w->held[key] = down;
    std::vector<uint8_t> bytes = script_key_bytes(key, down);
    machine_queue_scan_bytes(bytes.data(), bytes.size());
}

// Keys still held when the window loses the keyboard would otherwise stay down for good.
void keys_release_all(window_host *w)
{
    for (int key = 1; key < KEYBOARD_TABLE_LENGTH; key++) {
        w->break_deferred[key] = false;
        key_send(w, static_cast<uint8_t>(key), false);
    }
}

void stick_open(window_host *w, int device)
{
    w->stick = SDL_JoystickOpen(device);
    if (!w->stick)
        return;
    w->stick_id = SDL_JoystickInstanceID(w->stick);
    if (w->stick_connects)
        machine_set_joystick_connected(true);
    int axes = SDL_JoystickNumAxes(w->stick);
    for (int axis = 0; axis < STICK_AXES && axis < axes; axis++)
        machine_set_joystick_axis(axis, SDL_JoystickGetAxis(w->stick, axis));
}

// The stick is gone: the port sees it centred with its buttons up.
void stick_close(window_host *w)
{
    SDL_JoystickClose(w->stick);
    w->stick = nullptr;
    w->stick_id = -1;
    for (int axis = 0; axis < STICK_AXES; axis++)
        machine_set_joystick_axis(axis, 0);
    for (int button = 0; button < STICK_BUTTONS; button++)
        machine_set_joystick_button(button, false);
    if (w->stick_connects)
        machine_set_joystick_connected(false);
}

void fullscreen_toggle(window_host *w)
{
    bool full = (SDL_GetWindowFlags(w->window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(w->window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    w->redraw = true;
}

void key_event(window_host *w, const SDL_KeyboardEvent &e)
{
    if (e.repeat)
        return;
    bool down = e.type == SDL_KEYDOWN;
    if (e.keysym.scancode == SDL_SCANCODE_RETURN) {
        if (down && (e.keysym.mod & KMOD_ALT)) {
            fullscreen_toggle(w);
            w->return_swallowed = true;
            return;
        }
        if (!down && w->return_swallowed) {
            w->return_swallowed = false;
            return;
        }
    }
    if (e.keysym.scancode == SDL_SCANCODE_PAUSE) {
        if (down)
            machine_queue_scan_bytes(PAUSE_BYTES, sizeof PAUSE_BYTES);
        return;
    }
    uint8_t key = key_index(e.keysym.scancode);
    if (key == 0)
        return;
    if (down && w->break_deferred[key]) {
        w->break_deferred[key] = false;   // down again before its break went out: still down
        return;
    }
    if (!down && w->made_this_frame[key]) {
        w->break_deferred[key] = true;
        return;
    }
    if (down && !w->held[key])
        w->made_this_frame[key] = true;
    key_send(w, key, down);
}

// Starts a frame's keys: the breaks held back from the frame before go out now.
void keys_frame_start(window_host *w)
{
    for (int key = 1; key < KEYBOARD_TABLE_LENGTH; key++) {
        w->made_this_frame[key] = false;
        if (w->break_deferred[key]) {
            w->break_deferred[key] = false;
            key_send(w, static_cast<uint8_t>(key), false);
        }
    }
}

// False when the window was closed.
bool events_handle(window_host *w)
{
    keys_frame_start(w);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: return false;
        case SDL_KEYDOWN:
        case SDL_KEYUP: key_event(w, e.key); break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                keys_release_all(w);
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                w->redraw = true;
            break;
        case SDL_JOYDEVICEADDED:
            if (!w->stick)
                stick_open(w, e.jdevice.which);
            break;
        case SDL_JOYDEVICEREMOVED:
            if (w->stick && e.jdevice.which == w->stick_id)
                stick_close(w);
            break;
        case SDL_JOYAXISMOTION:
            if (e.jaxis.which == w->stick_id && e.jaxis.axis < STICK_AXES)
                machine_set_joystick_axis(e.jaxis.axis, e.jaxis.value);
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            if (e.jbutton.which == w->stick_id && e.jbutton.button < STICK_BUTTONS)
                machine_set_joystick_button(e.jbutton.button, e.jbutton.state == SDL_PRESSED);
            break;
        default: break;
        }
    }
    return true;
}

// The largest rectangle of the picture's shape centred in the window's drawable area.
SDL_Rect picture_place(window_host *w)
{
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(w->renderer, &width, &height);
    SDL_Rect r;
    if (width * w->picture_height > height * PICTURE_WIDTH) {
        r.h = height;
        r.w = height * PICTURE_WIDTH / w->picture_height;
    } else {
        r.w = width;
        r.h = width * w->picture_height / PICTURE_WIDTH;
    }
    r.x = (width - r.w) / 2;
    r.y = (height - r.h) / 2;
    return r;
}

// Most frames of the menu show what the one before showed: only a changed picture, or a window
// that lost its contents, is drawn, which keeps an idle menu from costing a core in scaling.
void picture_show(window_host *w)
{
    const vga_picture &picture = machine_frame_picture();
    if (picture.width <= 0 || picture.height <= 0)
        return;
    if (!w->redraw && picture.rgb == w->shown)
        return;
    if (!w->texture || picture.width != w->texture_width || picture.height != w->texture_height) {
        if (w->texture)
            SDL_DestroyTexture(w->texture);
        w->texture = SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_RGB24,
                                       SDL_TEXTUREACCESS_STREAMING, picture.width, picture.height);
        w->texture_width = picture.width;
        w->texture_height = picture.height;
        if (!w->texture)
            return;
    }
    SDL_UpdateTexture(w->texture, nullptr, picture.rgb.data(), picture.width * 3);
    SDL_SetRenderDrawColor(w->renderer, 0, 0, 0, 255);
    SDL_RenderClear(w->renderer);
    SDL_Rect place = picture_place(w);
    SDL_RenderCopy(w->renderer, w->texture, nullptr, &place);
    SDL_RenderPresent(w->renderer);
    w->shown = picture.rgb;
    w->redraw = false;
}

// A queue about to run dry (at the start, or after the process was held up) is topped up with
// silence to the target first: one pause then, rather than a click at every frame after.
void sound_queue(window_host *w, const std::vector<int16_t> *samples)
{
    if (!w->audio || !samples || samples->empty())
        return;
    const uint32_t bytes = static_cast<uint32_t>(samples->size() * sizeof(int16_t));
    const uint32_t queued = SDL_GetQueuedAudioSize(w->audio);
    if (queued > w->audio_target_bytes + AUDIO_FRAMES_OVER_LIMIT * w->audio_frame_bytes)
        return;
    if (queued < bytes && queued + bytes < w->audio_target_bytes) {
        const uint32_t frame = AUDIO_CHANNELS * sizeof(int16_t);
        std::vector<uint8_t> silence((w->audio_target_bytes - bytes - queued) / frame * frame);
        SDL_QueueAudio(w->audio, silence.data(), static_cast<uint32_t>(silence.size()));
    }
    SDL_QueueAudio(w->audio, samples->data(), bytes);
}

// Sleeps until this frame's deadline; the deadlines follow one steady clock, so the pace does
// not drift with the sleeps' own lateness.
void pace_wait(window_host *w)
{
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    const uint64_t period =
        static_cast<uint64_t>(static_cast<double>(frequency) / FRAMES_PER_SECOND);
    uint64_t now = SDL_GetPerformanceCounter();
    if (w->next_deadline == 0 || now > w->next_deadline + FRAMES_LATE_LIMIT * period) {
        w->next_deadline = now + period;
        return;
    }
    if (now < w->next_deadline) {
        uint64_t ms = (w->next_deadline - now) * 1000 / frequency;
        if (ms > 0)
            SDL_Delay(static_cast<uint32_t>(ms));
    }
    w->next_deadline += period;
}

}   // namespace

// The window is shown at once; SDL's own error text is the reason on failure.
window_host *window_open(bool stick_connects, std::string *error)
{
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) != 0) {
        *error = SDL_GetError();
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    int scale = integer_read("BRIVANE_SCALE", 1, MAX_SCALE, DEFAULT_SCALE);
    bool full = integer_read("BRIVANE_FULLSCREEN", 0, 1, 0) == 1;
    bool square = integer_read("BRIVANE_SQUARE_PIXELS", 0, 1, 0) == 1;
    window_host *w = new window_host;
    w->picture_height = square ? PICTURE_HEIGHT_SQUARE : PICTURE_HEIGHT;
    w->stick_connects = stick_connects;
    w->window = SDL_CreateWindow("brivane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 PICTURE_WIDTH * scale, w->picture_height * scale,
                                 SDL_WINDOW_RESIZABLE | (full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (w->window)
        w->renderer = SDL_CreateRenderer(w->window, -1, 0);
    if (!w->renderer) {
        *error = SDL_GetError();
        window_close(w);
        return nullptr;
    }

    // Sound is welcome but not needed: SDL converts from the card's rate to the device's.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want = {};
        want.freq = OPL2_SAMPLE_RATE;
        want.format = AUDIO_S16SYS;
        want.channels = AUDIO_CHANNELS;
        want.samples = AUDIO_DEVICE_FRAMES;
        w->audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (w->audio) {
            const uint32_t frame = AUDIO_CHANNELS * sizeof(int16_t);
            w->audio_frame_bytes =
                static_cast<uint32_t>(OPL2_SAMPLE_RATE / FRAMES_PER_SECOND) * frame;
            w->audio_target_bytes =
                AUDIO_DEVICE_FRAMES * frame + AUDIO_FRAMES_AHEAD * w->audio_frame_bytes;
            SDL_PauseAudioDevice(w->audio, 0);
        } else {
            SDL_Log("no sound: %s", SDL_GetError());
        }
    }

    // SDL reports each stick already plugged in as an arrival, which window_frame takes after
    // the machine is on.
    w->stick_at_start = SDL_NumJoysticks() > 0;
    return w;
}

bool window_stick_present(const window_host *window) { return window->stick_at_start; }

bool window_sound_present(const window_host *window) { return window->audio != 0; }

// Input first, so that what the user did before this retrace is queued at it.
bool window_frame(window_host *window, const machine_frame &frame)
{
    if (!events_handle(window))
        return false;
    picture_show(window);
    sound_queue(window, frame.samples);
    pace_wait(window);
    return true;
}

void window_close(window_host *window)
{
    if (!window)
        return;
    if (window->audio)
        SDL_CloseAudioDevice(window->audio);
    if (window->stick)
        SDL_JoystickClose(window->stick);
    if (window->texture)
        SDL_DestroyTexture(window->texture);
    if (window->renderer)
        SDL_DestroyRenderer(window->renderer);
    if (window->window)
        SDL_DestroyWindow(window->window);
    delete window;
    SDL_Quit();
}
