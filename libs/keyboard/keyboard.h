// keyboard: the keyboard read through the program's own handler on interrupt line 1: the live
// table of keys held down, and once per frame the keys that went down, stayed down and came up.
#pragma once

#include <cstddef>
#include <cstdint>

// One entry per key index: a set-1 make code (0x01 to 0x7F), or 0x80 plus the code for a key
// that sends the 0xE0 prefix.
constexpr int KEYBOARD_TABLE_LENGTH = 256;

// A key that gives no character in the character tables.
constexpr uint8_t KEYBOARD_NO_CHARACTER = 0xFF;

// The tables, each entry 0 or 1. The block lies at the very start of the menu record; the
// handler writes into live, so the block must outlive the installation.
struct keyboard_state {
    uint8_t live[KEYBOARD_TABLE_LENGTH];       // written only by the handler: 1 while down
    uint8_t previous[KEYBOARD_TABLE_LENGTH];   // current of the frame before
    uint8_t current[KEYBOARD_TABLE_LENGTH];    // the copy of live taken at this frame's update
    uint8_t pressed[KEYBOARD_TABLE_LENGTH];    // down now, up in the frame before
    uint8_t held[KEYBOARD_TABLE_LENGTH];       // down now and in the frame before
    uint8_t released[KEYBOARD_TABLE_LENGTH];   // up now, down in the frame before
    uint8_t idle[KEYBOARD_TABLE_LENGTH];       // up now and in the frame before
};

static_assert(sizeof(keyboard_state) == 1792);
static_assert(offsetof(keyboard_state, live) == 0 &&
              offsetof(keyboard_state, previous) == 1 * KEYBOARD_TABLE_LENGTH &&
              offsetof(keyboard_state, current) == 2 * KEYBOARD_TABLE_LENGTH &&
              offsetof(keyboard_state, pressed) == 3 * KEYBOARD_TABLE_LENGTH &&
              offsetof(keyboard_state, held) == 4 * KEYBOARD_TABLE_LENGTH &&
              offsetof(keyboard_state, released) == 5 * KEYBOARD_TABLE_LENGTH &&
              offsetof(keyboard_state, idle) == 6 * KEYBOARD_TABLE_LENGTH);

// Key indices. The cursor block's keys send 0xE0 before the numeric keypad's codes, so they
// land on the KEY_NUM_ names above 0x80, apart from the keypad's own keys below it.
constexpr uint8_t KEY_ESC = 0x01;
constexpr uint8_t KEY_1 = 0x02;
constexpr uint8_t KEY_2 = 0x03;
constexpr uint8_t KEY_3 = 0x04;
constexpr uint8_t KEY_4 = 0x05;
constexpr uint8_t KEY_5 = 0x06;
constexpr uint8_t KEY_6 = 0x07;
constexpr uint8_t KEY_7 = 0x08;
constexpr uint8_t KEY_8 = 0x09;
constexpr uint8_t KEY_9 = 0x0A;
constexpr uint8_t KEY_0 = 0x0B;
constexpr uint8_t KEY_MINUS = 0x0C;
constexpr uint8_t KEY_EQUALS = 0x0D;
constexpr uint8_t KEY_BACKSPACE = 0x0E;
constexpr uint8_t KEY_TAB = 0x0F;
constexpr uint8_t KEY_Q = 0x10;
constexpr uint8_t KEY_W = 0x11;
constexpr uint8_t KEY_E = 0x12;
constexpr uint8_t KEY_R = 0x13;
constexpr uint8_t KEY_T = 0x14;
constexpr uint8_t KEY_Y = 0x15;
constexpr uint8_t KEY_U = 0x16;
constexpr uint8_t KEY_I = 0x17;
constexpr uint8_t KEY_O = 0x18;
constexpr uint8_t KEY_P = 0x19;
constexpr uint8_t KEY_LSQUAREBRACKET = 0x1A;
constexpr uint8_t KEY_RSQUAREBRACKET = 0x1B;
constexpr uint8_t KEY_RETURN = 0x1C;
constexpr uint8_t KEY_LCTRL = 0x1D;
constexpr uint8_t KEY_A = 0x1E;
constexpr uint8_t KEY_S = 0x1F;
constexpr uint8_t KEY_D = 0x20;
constexpr uint8_t KEY_F = 0x21;
constexpr uint8_t KEY_G = 0x22;
constexpr uint8_t KEY_H = 0x23;
constexpr uint8_t KEY_J = 0x24;
constexpr uint8_t KEY_K = 0x25;
constexpr uint8_t KEY_L = 0x26;
constexpr uint8_t KEY_SEMICOLON = 0x27;
constexpr uint8_t KEY_APOSTROPHE = 0x28;
constexpr uint8_t KEY_BACKTICK = 0x29;
constexpr uint8_t KEY_LSHIFT = 0x2A;
constexpr uint8_t KEY_HASH = 0x2B;
constexpr uint8_t KEY_Z = 0x2C;
constexpr uint8_t KEY_X = 0x2D;
constexpr uint8_t KEY_C = 0x2E;
constexpr uint8_t KEY_V = 0x2F;
constexpr uint8_t KEY_B = 0x30;
constexpr uint8_t KEY_N = 0x31;
constexpr uint8_t KEY_M = 0x32;
constexpr uint8_t KEY_COMMA = 0x33;
constexpr uint8_t KEY_PERIOD = 0x34;
constexpr uint8_t KEY_FSLASH = 0x35;
constexpr uint8_t KEY_RSHIFT = 0x36;
constexpr uint8_t KEY_NUM_ASTERISK = 0x37;
constexpr uint8_t KEY_LALT = 0x38;
constexpr uint8_t KEY_SPACE = 0x39;
constexpr uint8_t KEY_CAPSLOCK = 0x3A;
constexpr uint8_t KEY_F1 = 0x3B;
constexpr uint8_t KEY_F2 = 0x3C;
constexpr uint8_t KEY_F3 = 0x3D;
constexpr uint8_t KEY_F4 = 0x3E;
constexpr uint8_t KEY_F5 = 0x3F;
constexpr uint8_t KEY_F6 = 0x40;
constexpr uint8_t KEY_F7 = 0x41;
constexpr uint8_t KEY_F8 = 0x42;
constexpr uint8_t KEY_F9 = 0x43;
constexpr uint8_t KEY_F10 = 0x44;
constexpr uint8_t KEY_NUMLOCK = 0x45;
constexpr uint8_t KEY_SCROLLLOCK = 0x46;
constexpr uint8_t KEY_NUM_7 = 0x47;
constexpr uint8_t KEY_NUM_8 = 0x48;
constexpr uint8_t KEY_NUM_9 = 0x49;
constexpr uint8_t KEY_NUM_MINUS = 0x4A;
constexpr uint8_t KEY_NUM_4 = 0x4B;
constexpr uint8_t KEY_NUM_5 = 0x4C;
constexpr uint8_t KEY_NUM_6 = 0x4D;
constexpr uint8_t KEY_NUM_PLUS = 0x4E;
constexpr uint8_t KEY_NUM_1 = 0x4F;
constexpr uint8_t KEY_NUM_2 = 0x50;
constexpr uint8_t KEY_NUM_3 = 0x51;
constexpr uint8_t KEY_NUM_0 = 0x52;
constexpr uint8_t KEY_NUM_PERIOD = 0x53;
constexpr uint8_t KEY_SYSRQ = 0x54;
constexpr uint8_t KEY_BSLASH = 0x56;
constexpr uint8_t KEY_F11 = 0x57;
constexpr uint8_t KEY_F12 = 0x58;
constexpr uint8_t KEY_NUM_ENTER = 0x9C;
constexpr uint8_t KEY_RCTRL = 0x9D;
constexpr uint8_t KEY_LSHIFT_2 = 0xAA;
constexpr uint8_t KEY_NUM_SLASH = 0xB5;
constexpr uint8_t KEY_RSHIFT_2 = 0xB6;
constexpr uint8_t KEY_CTRL_PRTSCREEN = 0xB7;
constexpr uint8_t KEY_RALT = 0xB8;
constexpr uint8_t KEY_CTRL_BREAK = 0xC6;
constexpr uint8_t KEY_NUM_HOME = 0xC7;
constexpr uint8_t KEY_NUM_UP = 0xC8;
constexpr uint8_t KEY_NUM_PGUP = 0xC9;
constexpr uint8_t KEY_NUM_LEFT = 0xCB;
constexpr uint8_t KEY_NUM_RIGHT = 0xCD;
constexpr uint8_t KEY_NUM_END = 0xCF;
constexpr uint8_t KEY_NUM_DOWN = 0xD0;
constexpr uint8_t KEY_NUM_PGDN = 0xD1;
constexpr uint8_t KEY_NUM_INSERT = 0xD2;
constexpr uint8_t KEY_NUM_DELETE = 0xD3;

void keyboard_install(keyboard_state *state);
void keyboard_uninstall();
void keyboard_update(keyboard_state *state);
void keyboard_irq_handler();
void keyboard_acknowledge_interrupt();

const char *keyboard_key_name(uint8_t index);
uint8_t keyboard_key_character(uint8_t index);
uint8_t keyboard_key_character_shifted(uint8_t index);
