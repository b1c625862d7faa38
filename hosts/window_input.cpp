// window_input: the window's keyboard as set-1 scan codes for the machine, and the first stick
// or game pad plugged in on its game port.
#include "window_input.h"

#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "machine.h"
#include "script.h"

namespace {

constexpr int STICK_AXES = 2;   // stick A's X and Y
constexpr int STICK_BUTTONS = 4;
constexpr int STICK_AXIS_LOW = -32768;
constexpr int STICK_AXIS_HIGH = 32767;
constexpr int PAD_AXES = 4;   // both sticks: the port's stick A, then stick B
// The game pad's buttons in the order of the port's: stick A's buttons 1 and 2, then stick B's.
constexpr SDL_GameControllerButton PAD_PORT_BUTTONS[STICK_BUTTONS] = {
    SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y};
// SDL's pump reads the X connection four times a frame even when nothing came. It runs whole
// in every frame of a second after anything came, which covers what SDL itself holds back for
// a while (a focus change waits 200 ms for its reversal, a mode change 400 ms), and at least
// every PUMP_FRAMES_MOST frames, for what reaches it from outside the connection (a signal's
// quit, the screen saver's keep-alive, a stick plugged in).
constexpr int PUMP_BUSY_FRAMES = 70;
constexpr int PUMP_FRAMES_MOST = 7;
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

void key_send(window_input *w, uint8_t key, bool down)
{
    if (key == 0 || w->held[key] == down || !w->to_machine)
        return;
    w->held[key] = down;
    std::vector<uint8_t> bytes = script_key_bytes(key, down);
    machine_queue_scan_bytes(bytes.data(), bytes.size());
}

// A key going down or up, from the keyboard or a pad's button. The program looks at its key
// table once a frame, so a break that comes in the frame of its make waits for the next.
void key_change(window_input *w, uint8_t key, bool down)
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
void keys_release_all(window_input *w)
{
    for (int key = 1; key < KEYBOARD_TABLE_LENGTH; key++) {
        w->break_deferred[key] = false;
        key_send(w, static_cast<uint8_t>(key), false);
    }
}

// The port's axis from the pad: the d-pad, while pressed, holds its stick at the edge.
void pad_axis_send(window_input *w, int axis)
{
    int value = w->pad_axes[axis];
    if (axis == 0 && w->pad_dpad[2] != w->pad_dpad[3])
        value = w->pad_dpad[2] ? STICK_AXIS_LOW : STICK_AXIS_HIGH;
    if (axis == 1 && w->pad_dpad[0] != w->pad_dpad[1])
        value = w->pad_dpad[0] ? STICK_AXIS_LOW : STICK_AXIS_HIGH;
    machine_set_joystick_axis(axis, static_cast<int16_t>(value));
}

void pad_button(window_input *w, uint8_t button, bool down)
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

void pad_axis(window_input *w, uint8_t axis, int16_t value)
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
void stick_open(window_input *w, int device)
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
void stick_close(window_input *w)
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

// Modifiers alone press nothing: Alt+Tab to another window, or Alt+Enter, is no answer.
bool key_modifier(SDL_Scancode code)
{
    return code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI;
}

void key_event(window_input *w, const SDL_KeyboardEvent &e, window_input_news *news)
{
    if (e.repeat)
        return;
    bool down = e.type == SDL_KEYDOWN;
    if (e.keysym.scancode == SDL_SCANCODE_RETURN) {
        if (down && (e.keysym.mod & KMOD_ALT)) {
            news->full_screen_toggle = true;
            w->return_swallowed = true;
            return;
        }
        if (!down && w->return_swallowed) {
            w->return_swallowed = false;
            return;
        }
    }
    if (down && !key_modifier(e.keysym.scancode))
        news->pressed = true;
    if (!w->to_machine)
        return;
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
void keys_frame_start(window_input *w)
{
    for (int key = 1; key < KEYBOARD_TABLE_LENGTH; key++) {
        w->made_this_frame[key] = false;
        if (w->break_deferred[key]) {
            w->break_deferred[key] = false;
            key_send(w, static_cast<uint8_t>(key), false);
        }
    }
}

// SDL's X display, when its video driver is X11's.
void *x_display_of(SDL_Window *window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        return info.info.x11.display;
#else
    (void)window;
#endif
    return nullptr;
}

// Whether the X connection holds something for SDL: events Xlib has queued, or bytes on the
// socket. What Xlib's XCB layer read in while it awaited a reply shows in neither: the frame
// after the window spoke with the server pumps regardless (x_used).
bool x_news(void *display)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    Display *d = static_cast<Display *>(display);
    if (QLength(d) > 0)
        return true;
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    return poll(&p, 1, 0) != 0;
#else
    (void)display;
    return true;
#endif
}

// Brings SDL's queue up to date for this frame: the whole pump (the window system's events,
// the sticks, the signals), or on a quiet X connection the open stick alone.
void events_pump(window_input *w)
{
    bool whole = true;
    if (w->x_display) {
        const bool news = x_news(w->x_display);
        if (news)
            w->busy_frames = PUMP_BUSY_FRAMES;
        whole =
            news || w->x_used || w->busy_frames > 0 || w->frames_unpumped + 1 >= PUMP_FRAMES_MOST;
    }
    if (w->busy_frames > 0)
        w->busy_frames--;
    if (whole) {
        SDL_PumpEvents();
        w->frames_unpumped = 0;
        w->x_used = false;
        return;
    }
    // Without a stick open there is nothing to read, only arrivals to look for, which the whole
    // pump of the next few frames does.
    if (w->sticks_updated && w->stick)
        SDL_JoystickUpdate();
    w->frames_unpumped++;
}

}   // namespace

void window_input_open(window_input *input, SDL_Window *window, bool stick_connects)
{
    *input = window_input{};
    input->stick_connects = stick_connects;
    input->stick_at_start = SDL_NumJoysticks() > 0;
    input->x_display = x_display_of(window);
    input->sticks_updated = SDL_GetHintBoolean(SDL_HINT_AUTO_UPDATE_JOYSTICKS, SDL_TRUE);
}

void window_input_x_used(window_input *input) { input->x_used = true; }

void window_input_frame(window_input *w, bool to_machine, window_input_news *news)
{
    w->to_machine = to_machine;
    keys_frame_start(w);
    // One pump, then what it queued: SDL_PollEvent would also push and pop a marker event of
    // its own through the queue's lock and the event watchers at every frame.
    events_pump(w);
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        w->busy_frames = PUMP_BUSY_FRAMES;
        switch (e.type) {
        case SDL_QUIT: news->closed = true; break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: key_event(w, e.key, news); break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                keys_release_all(w);
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                news->redraw = true;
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
            if (e.jbutton.state == SDL_PRESSED && e.jbutton.which == w->stick_id)
                news->pressed = true;
            if (!w->pad && e.jbutton.which == w->stick_id && e.jbutton.button < STICK_BUTTONS)
                machine_set_joystick_button(e.jbutton.button, e.jbutton.state == SDL_PRESSED);
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (w->pad && e.caxis.which == w->stick_id)
                pad_axis(w, e.caxis.axis, e.caxis.value);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (e.cbutton.state == SDL_PRESSED && e.cbutton.which == w->stick_id)
                news->pressed = true;
            if (w->pad && e.cbutton.which == w->stick_id)
                pad_button(w, e.cbutton.button, e.cbutton.state == SDL_PRESSED);
            break;
        default: break;
        }
    }
}

void window_input_close(window_input *w)
{
    if (w->pad)
        SDL_GameControllerClose(w->pad);
    else if (w->stick)
        SDL_JoystickClose(w->stick);
    w->pad = nullptr;
    w->stick = nullptr;
    w->stick_id = -1;
}
