// window: the window host's side of a run, with SDL2: the picture in a window at 4:3, the
// keyboard as set-1 scan codes, the first stick or game pad on the game port, the sound, and
// the pace of 70 frames a second.
#include "window.h"

#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "keyboard.h"
#include "script.h"
#include "window_state.h"

struct window_host {
    SDL_Window *window = nullptr;
    // With a renderer the picture is scaled by it; without one (SDL's own renderer would be a
    // software one) it is scaled here into the window's surface, changed rows only.
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *texture = nullptr;
    int texture_width = 0;
    int texture_height = 0;
    int picture_height = 0;   // of the shape shown: 4:3, or square pixels
    // The picture last shown; an unchanged one is not drawn again unless the window needs it.
    std::vector<uint8_t> shown;
    uint64_t shown_serial = 0;   // machine_frame_picture_serial of the picture shown
    bool redraw = true;
    SDL_AudioDeviceID audio = 0;
    uint32_t audio_frame_bytes = 0;    // one frame of sound, 1/70 s
    uint32_t audio_target_bytes = 0;   // how far ahead of the device the queue is kept
    int volume = 0;                    // per cent of the card's level
    SDL_Joystick *stick = nullptr;
    SDL_GameController *pad = nullptr;   // the stick, when SDL knows it as a game pad
    SDL_JoystickID stick_id = -1;
    int pad_axes[4] = {};     // the pad's two sticks, before the d-pad is laid over them
    bool pad_dpad[4] = {};    // up, down, left, right
    std::string state_path;   // where the window's state is remembered; empty: nowhere
    window_state state;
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
// The sound as the window plays it, in per cent of the card's own level: the menu's blips
// peak about 21 dB below full scale on the card, 12 dB louder is a comfortable level.
constexpr int DEFAULT_VOLUME = 400;
constexpr int MAX_VOLUME = 800;
constexpr int STICK_AXIS_LOW = -32768;
constexpr int STICK_AXIS_HIGH = 32767;
constexpr int PAD_AXES = 4;   // both sticks: the port's stick A, then stick B
// The game pad's buttons in the order of the port's: stick A's buttons 1 and 2, then stick B's.
constexpr SDL_GameControllerButton PAD_PORT_BUTTONS[STICK_BUTTONS] = {
    SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y};
// GL renderers that draw on the processor: a picture scaled here costs less than through them.
constexpr const char *SOFTWARE_GL_NAMES[] = {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"};
constexpr unsigned GL_RENDERER_NAME = 0x1F01;   // glGetString's GL_RENDERER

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

// An integer variable between low and high; fallback when unset, and when it is not such a
// number (said on standard error).
int integer_read(const char *name, int low, int high, int fallback)
{
    const char *value = std::getenv(name);
    if (!value || !*value)
        return fallback;
    char *end = nullptr;
    errno = 0;
    long n = std::strtol(value, &end, 10);
    if (errno != 0 || *end != '\0' || n < low || n > high) {
        std::fprintf(stderr,
                     "brivane: %s must be a whole number from %d to %d, not '%s'; using %d\n", name,
                     low, high, value, fallback);
        return fallback;
    }
    return static_cast<int>(n);
}

bool variable_set(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value;
}

// Runs body with standard error sent nowhere: the sound libraries below SDL print pages of
// their own about devices they do not find, where one line of ours says it.
template <typename F> auto quietly(F body)
{
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0)
        dup2(null, STDERR_FILENO);
    if (null >= 0)
        close(null);
    auto result = body();
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    return result;
}

void key_send(window_host *w, uint8_t key, bool down)
{
    if (key == 0 || w->held[key] == down)
        return;
    w->held[key] = down;
    std::vector<uint8_t> bytes = script_key_bytes(key, down);
    machine_queue_scan_bytes(bytes.data(), bytes.size());
}

// A key going down or up, from the keyboard or a pad's button. The program looks at its key
// table once a frame, so a break that comes in the frame of its make waits for the next.
void key_change(window_host *w, uint8_t key, bool down)
{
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

// Keys still held when the window loses the keyboard would otherwise stay down for good.
void keys_release_all(window_host *w)
{
    for (int key = 1; key < KEYBOARD_TABLE_LENGTH; key++) {
        w->break_deferred[key] = false;
        key_send(w, static_cast<uint8_t>(key), false);
    }
}

// The port's axis from the pad: the d-pad, while pressed, holds its stick at the edge.
void pad_axis_send(window_host *w, int axis)
{
    int value = w->pad_axes[axis];
    if (axis == 0 && w->pad_dpad[2] != w->pad_dpad[3])
        value = w->pad_dpad[2] ? STICK_AXIS_LOW : STICK_AXIS_HIGH;
    if (axis == 1 && w->pad_dpad[0] != w->pad_dpad[1])
        value = w->pad_dpad[0] ? STICK_AXIS_LOW : STICK_AXIS_HIGH;
    machine_set_joystick_axis(axis, static_cast<int16_t>(value));
}

void pad_button(window_host *w, uint8_t button, bool down)
{
    for (int b = 0; b < STICK_BUTTONS; b++)
        if (button == PAD_PORT_BUTTONS[b])
            machine_set_joystick_button(b, down);
    switch (button) {
    // So that a pad alone can calibrate (F3), go back and leave (Esc).
    case SDL_CONTROLLER_BUTTON_BACK: key_change(w, KEY_F3, down); break;
    case SDL_CONTROLLER_BUTTON_START: key_change(w, KEY_ESC, down); break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        w->pad_dpad[button - SDL_CONTROLLER_BUTTON_DPAD_UP] = down;
        pad_axis_send(w, button <= SDL_CONTROLLER_BUTTON_DPAD_DOWN ? 1 : 0);
        break;
    default: break;
    }
}

void pad_axis(window_host *w, uint8_t axis, int16_t value)
{
    static constexpr SDL_GameControllerAxis port_axes[PAD_AXES] = {
        SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_AXIS_RIGHTX,
        SDL_CONTROLLER_AXIS_RIGHTY};
    for (int a = 0; a < PAD_AXES; a++) {
        if (axis == port_axes[a]) {
            w->pad_axes[a] = value;
            pad_axis_send(w, a);
        }
    }
}

// A game pad SDL has a mapping for (its database of common pads, or SDL_GAMECONTROLLERCONFIG)
// is read by its named sticks and buttons; any other stick by its first axes and buttons.
void stick_open(window_host *w, int device)
{
    if (SDL_IsGameController(device)) {
        w->pad = SDL_GameControllerOpen(device);
        w->stick = w->pad ? SDL_GameControllerGetJoystick(w->pad) : nullptr;
    } else {
        w->stick = SDL_JoystickOpen(device);
    }
    if (!w->stick)
        return;
    w->stick_id = SDL_JoystickInstanceID(w->stick);
    if (w->stick_connects)
        machine_set_joystick_connected(true);
    if (w->pad) {
        for (int axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; axis++)
            pad_axis(w, static_cast<uint8_t>(axis),
                     SDL_GameControllerGetAxis(w->pad, static_cast<SDL_GameControllerAxis>(axis)));
        return;
    }
    int axes = SDL_JoystickNumAxes(w->stick);
    for (int axis = 0; axis < STICK_AXES && axis < axes; axis++)
        machine_set_joystick_axis(axis, SDL_JoystickGetAxis(w->stick, axis));
}

// The stick is gone: the port sees it centred with its buttons up, and a pad's keys come up.
void stick_close(window_host *w)
{
    if (w->pad) {
        key_change(w, KEY_F3, false);
        key_change(w, KEY_ESC, false);
        SDL_GameControllerClose(w->pad);
    } else {
        SDL_JoystickClose(w->stick);
    }
    w->pad = nullptr;
    w->stick = nullptr;
    w->stick_id = -1;
    std::fill(std::begin(w->pad_axes), std::end(w->pad_axes), 0);
    std::fill(std::begin(w->pad_dpad), std::end(w->pad_dpad), false);
    for (int axis = 0; axis < PAD_AXES; axis++)
        machine_set_joystick_axis(axis, 0);
    for (int button = 0; button < STICK_BUTTONS; button++)
        machine_set_joystick_button(button, false);
    if (w->stick_connects)
        machine_set_joystick_connected(false);
}

bool full_screen_is(const window_host *w)
{
    return (SDL_GetWindowFlags(w->window) & SDL_WINDOW_FULLSCREEN) != 0;
}

// The window's size while it is a window, for the next run.
void window_size_note(window_host *w)
{
    if (full_screen_is(w))
        return;
    SDL_GetWindowSize(w->window, &w->state.width, &w->state.height);
}

void fullscreen_toggle(window_host *w)
{
    window_size_note(w);
    bool full = full_screen_is(w);
    SDL_SetWindowFullscreen(w->window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    w->state.full_screen = !full;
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
    if (key != 0)
        key_change(w, key, down);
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
        // A pad arrives as a stick too; it is opened as one or the other there.
        case SDL_JOYDEVICEADDED:
            if (!w->stick)
                stick_open(w, e.jdevice.which);
            break;
        case SDL_JOYDEVICEREMOVED:
            if (w->stick && e.jdevice.which == w->stick_id)
                stick_close(w);
            break;
        case SDL_JOYAXISMOTION:
            if (!w->pad && e.jaxis.which == w->stick_id && e.jaxis.axis < STICK_AXES)
                machine_set_joystick_axis(e.jaxis.axis, e.jaxis.value);
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            if (!w->pad && e.jbutton.which == w->stick_id && e.jbutton.button < STICK_BUTTONS)
                machine_set_joystick_button(e.jbutton.button, e.jbutton.state == SDL_PRESSED);
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (w->pad && e.caxis.which == w->stick_id)
                pad_axis(w, e.caxis.axis, e.caxis.value);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (w->pad && e.cbutton.which == w->stick_id)
                pad_button(w, e.cbutton.button, e.cbutton.state == SDL_PRESSED);
            break;
        default: break;
        }
    }
    return true;
}

// The largest rectangle of the picture's shape centred in an area of width x height.
SDL_Rect picture_place(const window_host *w, int width, int height)
{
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

// The rows [*first, *last] of picture that differ from what the window shows; false when none
// does. A picture of another size differs in every row.
bool rows_changed(const window_host *w, const vga_picture &picture, int *first, int *last)
{
    const size_t row_bytes = static_cast<size_t>(picture.width) * 3;
    *first = 0;
    *last = picture.height - 1;
    if (w->shown.size() != picture.rgb.size())
        return true;
    int top = 0;
    while (top < picture.height &&
           std::memcmp(&picture.rgb[top * row_bytes], &w->shown[top * row_bytes], row_bytes) == 0)
        top++;
    if (top == picture.height)
        return false;
    int bottom = picture.height - 1;
    while (bottom > top && std::memcmp(&picture.rgb[bottom * row_bytes],
                                       &w->shown[bottom * row_bytes], row_bytes) == 0)
        bottom--;
    *first = top;
    *last = bottom;
    return true;
}

// Through the renderer: the changed rows into the texture, then the whole window drawn.
void picture_render(window_host *w, const vga_picture &picture, int first, int last)
{
    if (!w->texture || picture.width != w->texture_width || picture.height != w->texture_height) {
        if (w->texture)
            SDL_DestroyTexture(w->texture);
        w->texture = SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_RGB24,
                                       SDL_TEXTUREACCESS_STREAMING, picture.width, picture.height);
        w->texture_width = picture.width;
        w->texture_height = picture.height;
        if (!w->texture)
            return;
        first = 0;
        last = picture.height - 1;
    }
    const int row_bytes = picture.width * 3;
    const SDL_Rect rows{0, first, picture.width, last - first + 1};
    SDL_UpdateTexture(w->texture, &rows, &picture.rgb[static_cast<size_t>(first) * row_bytes],
                      row_bytes);
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(w->renderer, &width, &height);
    SDL_SetRenderDrawColor(w->renderer, 0, 0, 0, 255);
    SDL_RenderClear(w->renderer);
    SDL_Rect place = picture_place(w, width, height);
    SDL_RenderCopy(w->renderer, w->texture, nullptr, &place);
    SDL_RenderPresent(w->renderer);
}

// Into the window's surface, scaled here: only the window's rows that show the changed rows
// are written and sent, so a blinking cursor costs a strip of the window, not all of it.
// whole also clears the bars beside the picture. False when the surface cannot be had.
bool picture_blit(window_host *w, const vga_picture &picture, int first, int last, bool whole)
{
    SDL_Surface *s = SDL_GetWindowSurface(w->window);
    if (!s)
        return false;
    const SDL_Rect place = picture_place(w, s->w, s->h);
    if (place.w <= 0 || place.h <= 0)
        return true;
    if (s->format->BytesPerPixel != 4) {
        SDL_Surface *from = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint8_t *>(picture.rgb.data()), picture.width, picture.height, 24,
            picture.width * 3, SDL_PIXELFORMAT_RGB24);
        if (!from)
            return false;
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
        SDL_Rect to = place;
        SDL_BlitScaled(from, nullptr, s, &to);
        SDL_FreeSurface(from);
        return SDL_UpdateWindowSurface(w->window) == 0;
    }
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0)
        return false;
    if (whole) {
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
        first = 0;
        last = picture.height - 1;
    }
    // Window row y shows picture row (y - place.y) * height / place.h, and column x picture
    // column (x - place.x) * width / place.w.
    const int top = (first * place.h + picture.height - 1) / picture.height;
    const int bottom = ((last + 1) * place.h + picture.height - 1) / picture.height;
    std::vector<uint32_t> row(static_cast<size_t>(place.w));
    int row_source = -1;
    for (int y = top; y < bottom; y++) {
        const int source = y * picture.height / place.h;
        if (source != row_source) {
            const uint8_t *from = &picture.rgb[static_cast<size_t>(source) * picture.width * 3];
            for (int x = 0; x < place.w; x++) {
                const uint8_t *p = from + static_cast<size_t>(x * picture.width / place.w) * 3;
                row[static_cast<size_t>(x)] = SDL_MapRGB(s->format, p[0], p[1], p[2]);
            }
            row_source = source;
        }
        std::memcpy(static_cast<uint8_t *>(s->pixels) +
                        static_cast<size_t>(place.y + y) * s->pitch +
                        static_cast<size_t>(place.x) * 4,
                    row.data(), row.size() * 4);
    }
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
    if (whole)
        return SDL_UpdateWindowSurface(w->window) == 0;
    const SDL_Rect strip{place.x, place.y + top, place.w, bottom - top};
    return strip.h <= 0 || SDL_UpdateWindowSurfaceRects(w->window, &strip, 1) == 0;
}

// Most frames of the menu show what the one before showed: only a changed picture, or a window
// that lost its contents, is presented, which keeps an idle menu from costing a core.
void picture_show(window_host *w)
{
    // The machine counts the pictures that differ: an unchanged count needs no look at all.
    const uint64_t serial = machine_frame_picture_serial();
    if (!w->redraw && serial == w->shown_serial)
        return;
    const vga_picture &picture = machine_frame_picture();
    if (picture.width <= 0 || picture.height <= 0)
        return;
    int first = 0;
    int last = 0;
    const bool changed = rows_changed(w, picture, &first, &last);
    if (!changed && !w->redraw)
        return;
    if (w->redraw) {
        first = 0;
        last = picture.height - 1;
    }
    if (w->renderer)
        picture_render(w, picture, first, last);
    else if (!picture_blit(w, picture, first, last, w->redraw))
        return;
    w->shown = picture.rgb;
    w->shown_serial = serial;
    w->redraw = false;
}

// The sound at the window's volume, held to the 16 bits a sample has.
void volume_apply(const window_host *w, const std::vector<int16_t> &samples,
                  std::vector<int16_t> *out)
{
    out->resize(samples.size());
    for (size_t i = 0; i < samples.size(); i++) {
        const int v = samples[i] * w->volume / 100;
        (*out)[i] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
    }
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
    std::vector<int16_t> loud;
    volume_apply(w, *samples, &loud);
    SDL_QueueAudio(w->audio, loud.data(), bytes);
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

// Whether the renderer draws on the processor: SDL's own software one, or OpenGL through a
// software rasterizer (as on a machine without a graphics driver, or under Xvfb).
bool renderer_software(SDL_Renderer *renderer)
{
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0)
        return false;
    if (info.flags & SDL_RENDERER_SOFTWARE)
        return true;
    if (!info.name || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using gl_get_string = const unsigned char *(*)(unsigned);
    auto get_string = reinterpret_cast<gl_get_string>(SDL_GL_GetProcAddress("glGetString"));
    const char *name =
        get_string ? reinterpret_cast<const char *>(get_string(GL_RENDERER_NAME)) : nullptr;
    if (!name)
        return false;
    for (const char *software : SOFTWARE_GL_NAMES)
        if (std::strstr(name, software))
            return true;
    return false;
}

// Whether the window's pictures are drawn through a renderer: when SDL_RENDER_DRIVER names one,
// else when SDL's choice draws on a graphics card, found with a hidden window of its own, so
// that the real window never carries a GL context it does not use.
bool renderer_wanted()
{
    // A renderer the user names is the user's choice.
    if (variable_set("SDL_RENDER_DRIVER"))
        return true;
    SDL_Window *probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
    if (!probe)
        return true;
    SDL_Renderer *renderer = SDL_CreateRenderer(probe, -1, 0);
    const bool wanted = renderer && !renderer_software(renderer);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(probe);
    return wanted;
}

void sound_open(window_host *w)
{
    // Sound is welcome but not needed: SDL converts from the card's rate to the device's.
    const bool opened = quietly([w] {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        SDL_AudioSpec want = {};
        want.freq = OPL2_SAMPLE_RATE;
        want.format = AUDIO_S16SYS;
        want.channels = AUDIO_CHANNELS;
        want.samples = AUDIO_DEVICE_FRAMES;
        w->audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        return w->audio != 0;
    });
    if (!opened) {
        std::fprintf(stderr, "brivane: no sound: no sound device could be opened\n");
        return;
    }
    const uint32_t frame = AUDIO_CHANNELS * sizeof(int16_t);
    w->audio_frame_bytes = static_cast<uint32_t>(OPL2_SAMPLE_RATE / FRAMES_PER_SECOND) * frame;
    w->audio_target_bytes = AUDIO_DEVICE_FRAMES * frame + AUDIO_FRAMES_AHEAD * w->audio_frame_bytes;
    SDL_PauseAudioDevice(w->audio, 0);
}

}   // namespace

// The window is shown at once; SDL's own error text is the reason on failure.
window_host *window_open(bool stick_connects, std::string *error)
{
    // Without a display SDL falls back on drivers that show nothing (an offscreen one), and the
    // run would go on unseen; a driver the user names is taken as it is.
    const bool driver_named = variable_set("SDL_VIDEODRIVER");
    if (!driver_named && !variable_set("DISPLAY") && !variable_set("WAYLAND_DISPLAY")) {
        *error = "no display is set (DISPLAY and WAYLAND_DISPLAY are empty)";
        return nullptr;
    }
    const bool started = quietly(
        [] { return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0; });
    const char *driver = started ? SDL_GetCurrentVideoDriver() : nullptr;
    if (started && !driver_named && driver &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
         std::strcmp(driver, "evdev") == 0)) {
        SDL_Quit();
        *error = "the display cannot be reached";
        return nullptr;
    }
    if (!started) {
        *error = SDL_GetError();
        SDL_Quit();
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    window_host *w = new window_host;
    w->state_path = window_state_path();
    if (!w->state_path.empty())
        window_state_read(w->state_path, &w->state);
    bool square = integer_read("BRIVANE_SQUARE_PIXELS", 0, 1, 0) == 1;
    w->picture_height = square ? PICTURE_HEIGHT_SQUARE : PICTURE_HEIGHT;
    // The variables win over what was remembered, for this run and the next.
    if (variable_set("BRIVANE_FULLSCREEN"))
        w->state.full_screen = integer_read("BRIVANE_FULLSCREEN", 0, 1, 0) == 1;
    int width = w->state.width;
    int height = w->state.height;
    if (variable_set("BRIVANE_SCALE") || width == 0) {
        int scale = integer_read("BRIVANE_SCALE", 1, MAX_SCALE, DEFAULT_SCALE);
        width = PICTURE_WIDTH * scale;
        height = w->picture_height * scale;
        w->state.width = width;
        w->state.height = height;
    }
    w->volume = integer_read("BRIVANE_VOLUME", 0, MAX_VOLUME, DEFAULT_VOLUME);
    w->stick_connects = stick_connects;
    const bool rendered = renderer_wanted();
    if (!rendered)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    w->window = SDL_CreateWindow(
        "brivane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
        SDL_WINDOW_RESIZABLE | (w->state.full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (w->window && rendered)
        w->renderer = SDL_CreateRenderer(w->window, -1, 0);
    if (!w->window || (rendered && !w->renderer) ||
        (!rendered && !SDL_GetWindowSurface(w->window))) {
        *error = SDL_GetError();
        w->state_path.clear();   // nothing was shown: nothing to remember
        window_close(w);
        return nullptr;
    }
    sound_open(w);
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

// The state is written here, on every way out of a window run.
void window_close(window_host *window)
{
    if (!window)
        return;
    if (window->window) {
        window_size_note(window);
        window->state.full_screen = full_screen_is(window);
        if (!window->state_path.empty() && !window_state_write(window->state_path, window->state))
            std::fprintf(stderr, "brivane: could not keep the window's size in %s\n",
                         window->state_path.c_str());
    }
    if (window->audio)
        SDL_CloseAudioDevice(window->audio);
    if (window->pad)
        SDL_GameControllerClose(window->pad);
    else if (window->stick)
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
