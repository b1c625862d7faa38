// input: each frame's keys and stick turned into at most one trigger, and the key that quiets
// the stick's directions.
#define BRIVANE_SOURCE_PATH "SRC/MAIN"
#include "app/input.h"

#include <initializer_list>

#include "app/settings.h"
#include "app/status_bar.h"
#include "assertion.h"
#include "core/menu.h"

namespace {

// gamepad_enabled: 0 no joystick, 1 the game port read directly, 2 through the BIOS.

// The joystick's channels: A X with A button 1, A Y with A button 2, B X with B button 1.
constexpr int CHANNEL_X = 0;
constexpr int CHANNEL_Y = 1;
constexpr int CHANNEL_B = 2;

constexpr char MESSAGE_QUIETENED[] = "Gamepad temporarily disabled";

bool any_pressed(const keyboard_state &keys, std::initializer_list<uint8_t> indices)
{
    for (uint8_t index : indices) {
        if (keys.pressed[index])
            return true;
    }
    return false;
}

// The letter or digit a key types, lower case, or 0 for a key that types neither (no
// character, punctuation, space, the keypad's operators and point).
char letter_of_key(uint8_t index)
{
    uint8_t c = keyboard_key_character(index);
    if (c >= 'A' && c <= 'Z')
        c = static_cast<uint8_t>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return static_cast<char>(c);
    return 0;
}

// Both axes' ends were measured apart. With equal ends (the all-zero calibration after the
// quiet-pad key, or none measured yet) the stick gives no directions.
bool calibration_usable(const brivane_menu *menu)
{
    return menu->gamepad_calibration_x_l != menu->gamepad_calibration_x_r &&
           menu->gamepad_calibration_y_t != menu->gamepad_calibration_y_b;
}

// The one trigger of the keys that went down, in priority order; false when none gave one.
bool keyboard_trigger(const keyboard_state &keys, brivane_interface_triggers *t)
{
    int16_t *field = nullptr;
    if (keys.pressed[KEY_NUM_LEFT])
        field = &t->left;
    else if (keys.pressed[KEY_NUM_UP])
        field = &t->up;
    else if (keys.pressed[KEY_NUM_RIGHT])
        field = &t->right;
    else if (keys.pressed[KEY_NUM_DOWN])
        field = &t->down;
    else if (any_pressed(keys, {KEY_RETURN, KEY_NUM_ENTER, KEY_SPACE}))
        field = &t->activate;
    else if (any_pressed(keys, {KEY_LSHIFT, KEY_LCTRL, KEY_RSHIFT, KEY_RCTRL}))
        field = &t->open_actions;
    else if (keys.pressed[KEY_ESC])
        field = &t->back;
    else if (keys.pressed[KEY_F2])
        field = &t->quiet_pad;
    else if (keys.pressed[KEY_F3])
        field = &t->calibrate;
    if (field) {
        *field = 1;
        return true;
    }
    // Of several letters in one frame the lowest key index wins; four keys none of which went
    // down are passed over at once.
    static_assert(KEYBOARD_TABLE_LENGTH % 4 == 0);
    for (int i = 0; i < KEYBOARD_TABLE_LENGTH && t->letter == 0; i += 4) {
        uint32_t four;
        __builtin_memcpy(&four, keys.pressed + i, sizeof four);
        for (int k = i; four != 0 && k < i + 4 && t->letter == 0; k++) {
            if (keys.pressed[k])
                t->letter = letter_of_key(static_cast<uint8_t>(k));
        }
    }
    return t->letter != 0;
}

// The joystick's trigger: a button that went down, else, only while calibrated, a direction
// whose end the stick just reached.
void joystick_trigger(const brivane_menu *menu, brivane_interface_triggers *t)
{
    const gamepad_channel *c = menu->gamepad.channels;
    if (c[CHANNEL_X].button_pressed)
        t->activate = 1;
    else if (c[CHANNEL_Y].button_pressed)
        t->back = 1;
    else if (c[CHANNEL_B].button_pressed)
        t->open_actions = 1;
    if (t->activate || t->back || t->open_actions || !calibration_usable(menu))
        return;
    if (c[CHANNEL_X].low_pressed)
        t->left = 1;
    else if (c[CHANNEL_Y].low_pressed)
        t->up = 1;
    else if (c[CHANNEL_X].high_pressed)
        t->right = 1;
    else if (c[CHANNEL_Y].high_pressed)
        t->down = 1;
}

}   // namespace

// The frame's input step: the key tables, then the joystick through the reader gamepad_enabled
// names (none for 0). A failed BIOS read leaves last frame's joystick state; nothing is
// reported. Cannot fail.
void brivane_interface_inputs_poll(brivane_menu *menu)
{
    BRIVANE_ASSERT(menu);
    keyboard_update(&menu->keyboard);
    if (menu->gamepad_enabled == GAMEPAD_MODE_BIOS)
        gamepadstate_update_bios(&menu->gamepad);
    else if (menu->gamepad_enabled != GAMEPAD_MODE_OFF)
        gamepadstate_update_portio(&menu->gamepad);
}

// This frame's trigger, from the keys that went down and the joystick's edges only, so nothing
// repeats while held: the first of cursor keys, activate, open actions, back, quiet pad,
// calibrate, a letter, then the joystick's buttons and, while calibrated, its directions. At
// most one field is set; all are 0 when nothing went down. Cannot fail.
brivane_interface_triggers brivane_interface_triggers_gather(brivane_menu *menu)
{
    BRIVANE_ASSERT(menu);
    brivane_interface_triggers t{};
    if (!keyboard_trigger(menu->keyboard, &t) && menu->gamepad_enabled != GAMEPAD_MODE_OFF)
        joystick_trigger(menu, &t);
    return t;
}

// Acts on the quiet-pad key while the joystick is enabled and calibrated: the six calibration
// settings become 0 (so the stick's directions stay off, here and in BRIVANE.INI, until it is
// calibrated again; its buttons keep working), the message says so and the calibration screen
// ends. Otherwise does nothing. The gamepad state's own calibration is left as it is.
void brivane_interface_gamepad_quieten(brivane_menu *menu, brivane_interface_triggers triggers)
{
    BRIVANE_ASSERT(menu);
    if (!triggers.quiet_pad || menu->gamepad_enabled == GAMEPAD_MODE_OFF ||
        !calibration_usable(menu))
        return;
    brivane_configuration_calibration_forget(menu);
    brivane_status_bar_update(&menu->status_bar, MESSAGE_QUIETENED,
                              &menu->font_palette_status_bar_information_text);
    menu->calibration_bar.active = 0;
}
