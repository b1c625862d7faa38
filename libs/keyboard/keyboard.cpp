// keyboard: the keyboard read through the program's own handler on interrupt line 1: the live
// table of keys held down, and once per frame the keys that went down, stayed down and came up.
#define BRIVANE_SOURCE_PATH "KEYBOARD/KEYBOARD"
#include "keyboard.h"

#include <cstring>

#include "assertion.h"
#include "interrup.h"
#include "pc.h"

namespace {

constexpr int16_t KEYBOARD_IRQ = 1;
constexpr uint16_t KEYBOARD_PORT_DATA = 0x60;           // read-only here: the scan byte
constexpr uint16_t CONTROLLER_PORT_COMMAND = 0x20;      // master interrupt controller
constexpr uint8_t CONTROLLER_END_OF_INTERRUPT = 0x20;   // non-specific EOI

constexpr uint8_t SCAN_EXTENDED = 0xE0;   // the next byte is a key of the extended set
constexpr uint8_t SCAN_PAUSE = 0xE1;      // starts the Pause key's sequence
constexpr uint8_t SCAN_BREAK = 0x80;      // set when the key comes up
constexpr uint8_t SCAN_CODE = 0x7F;
constexpr uint8_t INDEX_EXTENDED = 0x80;

// The installed block's live table, written by the handler only.
uint8_t *live_table;
int16_t installed;
// Set by 0xE0, cleared by the key byte that follows it.
int16_t extended_prefix;

struct key_name {
    uint8_t index;
    const char *name;
};

// The constant and its name are spelt once, so the two cannot drift apart.
#define KEY_NAME(key)                                                                              \
    {                                                                                              \
        key, #key                                                                                  \
    }
constexpr key_name key_names[] = {
    KEY_NAME(KEY_ESC),
    KEY_NAME(KEY_1),
    KEY_NAME(KEY_2),
    KEY_NAME(KEY_3),
    KEY_NAME(KEY_4),
    KEY_NAME(KEY_5),
    KEY_NAME(KEY_6),
    KEY_NAME(KEY_7),
    KEY_NAME(KEY_8),
    KEY_NAME(KEY_9),
    KEY_NAME(KEY_0),
    KEY_NAME(KEY_MINUS),
    KEY_NAME(KEY_EQUALS),
    KEY_NAME(KEY_BACKSPACE),
    KEY_NAME(KEY_TAB),
    KEY_NAME(KEY_Q),
    KEY_NAME(KEY_W),
    KEY_NAME(KEY_E),
    KEY_NAME(KEY_R),
    KEY_NAME(KEY_T),
    KEY_NAME(KEY_Y),
    KEY_NAME(KEY_U),
    KEY_NAME(KEY_I),
    KEY_NAME(KEY_O),
    KEY_NAME(KEY_P),
    KEY_NAME(KEY_LSQUAREBRACKET),
    KEY_NAME(KEY_RSQUAREBRACKET),
    KEY_NAME(KEY_RETURN),
    KEY_NAME(KEY_LCTRL),
    KEY_NAME(KEY_A),
    KEY_NAME(KEY_S),
    KEY_NAME(KEY_D),
    KEY_NAME(KEY_F),
    KEY_NAME(KEY_G),
    KEY_NAME(KEY_H),
    KEY_NAME(KEY_J),
    KEY_NAME(KEY_K),
    KEY_NAME(KEY_L),
    KEY_NAME(KEY_SEMICOLON),
    KEY_NAME(KEY_APOSTROPHE),
    KEY_NAME(KEY_BACKTICK),
    KEY_NAME(KEY_LSHIFT),
    KEY_NAME(KEY_HASH),
    KEY_NAME(KEY_Z),
    KEY_NAME(KEY_X),
    KEY_NAME(KEY_C),
    KEY_NAME(KEY_V),
    KEY_NAME(KEY_B),
    KEY_NAME(KEY_N),
    KEY_NAME(KEY_M),
    KEY_NAME(KEY_COMMA),
    KEY_NAME(KEY_PERIOD),
    KEY_NAME(KEY_FSLASH),
    KEY_NAME(KEY_RSHIFT),
    KEY_NAME(KEY_NUM_ASTERISK),
    KEY_NAME(KEY_LALT),
    KEY_NAME(KEY_SPACE),
    KEY_NAME(KEY_CAPSLOCK),
    KEY_NAME(KEY_F1),
    KEY_NAME(KEY_F2),
    KEY_NAME(KEY_F3),
    KEY_NAME(KEY_F4),
    KEY_NAME(KEY_F5),
    KEY_NAME(KEY_F6),
    KEY_NAME(KEY_F7),
    KEY_NAME(KEY_F8),
    KEY_NAME(KEY_F9),
    KEY_NAME(KEY_F10),
    KEY_NAME(KEY_NUMLOCK),
    KEY_NAME(KEY_SCROLLLOCK),
    KEY_NAME(KEY_NUM_7),
    KEY_NAME(KEY_NUM_8),
    KEY_NAME(KEY_NUM_9),
    KEY_NAME(KEY_NUM_MINUS),
    KEY_NAME(KEY_NUM_4),
    KEY_NAME(KEY_NUM_5),
    KEY_NAME(KEY_NUM_6),
    KEY_NAME(KEY_NUM_PLUS),
    KEY_NAME(KEY_NUM_1),
    KEY_NAME(KEY_NUM_2),
    KEY_NAME(KEY_NUM_3),
    KEY_NAME(KEY_NUM_0),
    KEY_NAME(KEY_NUM_PERIOD),
    KEY_NAME(KEY_SYSRQ),
    KEY_NAME(KEY_BSLASH),
    KEY_NAME(KEY_F11),
    KEY_NAME(KEY_F12),
    KEY_NAME(KEY_NUM_ENTER),
    KEY_NAME(KEY_RCTRL),
    KEY_NAME(KEY_LSHIFT_2),
    KEY_NAME(KEY_NUM_SLASH),
    KEY_NAME(KEY_RSHIFT_2),
    KEY_NAME(KEY_CTRL_PRTSCREEN),
    KEY_NAME(KEY_RALT),
    KEY_NAME(KEY_CTRL_BREAK),
    KEY_NAME(KEY_NUM_HOME),
    KEY_NAME(KEY_NUM_UP),
    KEY_NAME(KEY_NUM_PGUP),
    KEY_NAME(KEY_NUM_LEFT),
    KEY_NAME(KEY_NUM_RIGHT),
    KEY_NAME(KEY_NUM_END),
    KEY_NAME(KEY_NUM_DOWN),
    KEY_NAME(KEY_NUM_PGDN),
    KEY_NAME(KEY_NUM_INSERT),
    KEY_NAME(KEY_NUM_DELETE),
};
#undef KEY_NAME

struct name_table {
    const char *names[KEYBOARD_TABLE_LENGTH];
};

constexpr name_table name_table_make()
{
    name_table table{};
    for (const char *&name : table.names)
        name = "UNKNOWN";
    for (const key_name &key : key_names)
        table.names[key.index] = key.name;
    return table;
}

constexpr name_table names = name_table_make();

// Keys with consecutive indices from first, with their characters on a United Kingdom layout.
struct character_run {
    uint8_t first;
    const char *unshifted;
    const char *shifted;
};

constexpr character_run character_runs[] = {
    {KEY_1, "1234567890-=", "!\"\xA3$%^&*()_+"},   // 0xA3 the pound sign
    {KEY_Q, "qwertyuiop[]", "QWERTYUIOP{}"},
    {KEY_A, "asdfghjkl;'", "ASDFGHJKL:@"},
    {KEY_BACKTICK, "`", "\xAC"},   // 0xAC the not sign
    {KEY_HASH, "#", "~"},
    {KEY_Z, "zxcvbnm,./", "ZXCVBNM<>?"},
    {KEY_NUM_ASTERISK, "*", "*"},
    {KEY_SPACE, " ", " "},
    {KEY_NUM_7, "789-456+1230.", "789-456+1230."},
    {KEY_BSLASH, "\\", "|"},
    {KEY_NUM_SLASH, "/", "/"},
};

struct character_table {
    uint8_t characters[KEYBOARD_TABLE_LENGTH];
};

constexpr character_table character_table_make(bool shifted)
{
    character_table table{};
    for (uint8_t &c : table.characters)
        c = KEYBOARD_NO_CHARACTER;
    for (const character_run &run : character_runs) {
        const char *text = shifted ? run.shifted : run.unshifted;
        for (int i = 0; text[i] != '\0'; i++)
            table.characters[run.first + i] = static_cast<uint8_t>(text[i]);
    }
    return table;
}

constexpr int text_length(const char *text)
{
    int n = 0;
    while (text[n] != '\0')
        n++;
    return n;
}

constexpr bool character_runs_match()
{
    for (const character_run &run : character_runs) {
        if (text_length(run.unshifted) != text_length(run.shifted))
            return false;
    }
    return true;
}

static_assert(character_runs_match(), "a key without its shifted character");

constexpr character_table characters_unshifted = character_table_make(false);
constexpr character_table characters_shifted = character_table_make(true);

}   // namespace

// Clears every table of state, then puts the handler on line 1 with state's live table as the
// one it writes. Does nothing when already installed. state must stay valid until
// keyboard_uninstall. Cannot fail; a line 1 handler installed by other code fails the
// wrapper's assertion.
void keyboard_install(keyboard_state *state)
{
    BRIVANE_ASSERT(state);
    if (installed)
        return;
    std::memset(state, 0, sizeof *state);
    live_table = state->live;
    interrupt_array_install_irq_handler(KEYBOARD_IRQ, keyboard_irq_handler);
    installed = 1;
}

// Puts back the handler line 1 had before keyboard_install; the state block is no longer
// written and may be released. Does nothing when not installed.
void keyboard_uninstall()
{
    if (!installed)
        return;
    interrupt_array_restore_irq_handler(KEYBOARD_IRQ);
    installed = 0;
}

// The frame's step: the current table becomes previous, live is copied into current, and
// pressed, held, released and idle follow from the two. Interrupts stay enabled; each entry is
// one byte, so a key is seen either before or after an event, never half-way. Cannot fail.
void keyboard_update(keyboard_state *state)
{
    BRIVANE_ASSERT(state);
    std::memcpy(state->previous, state->current, sizeof state->previous);
    std::memcpy(state->current, state->live, sizeof state->current);
    // Four keys at a time: every byte of the tables is 0 or 1, so the byte-wise logic of bit 0
    // gives each key's four states. The built-in copies are single moves, also where the C
    // library's are calls (the DOS build is freestanding).
    constexpr uint32_t ONES = 0x01010101;
    static_assert(KEYBOARD_TABLE_LENGTH % 4 == 0);
    for (int i = 0; i < KEYBOARD_TABLE_LENGTH; i += 4) {
        uint32_t p, c;
        __builtin_memcpy(&p, state->previous + i, 4);
        __builtin_memcpy(&c, state->current + i, 4);
        const uint32_t pressed = ~p & c & ONES;
        const uint32_t held = p & c & ONES;
        const uint32_t released = p & ~c & ONES;
        const uint32_t idle = ~(p | c) & ONES;
        __builtin_memcpy(state->pressed + i, &pressed, 4);
        __builtin_memcpy(state->held + i, &held, 4);
        __builtin_memcpy(state->released + i, &released, 4);
        __builtin_memcpy(state->idle + i, &idle, 4);
    }
}

// Takes one byte from the keyboard controller and records the key going down or up. The byte
// is not passed on to the handler that was there before, so the BIOS sees no key while this
// one is installed. The bytes after 0xE1 (Pause) are taken as ordinary codes.
void keyboard_irq_handler()
{
    pc_interrupts_disable();
    uint8_t value = pc_port_read(KEYBOARD_PORT_DATA);
    if (value == SCAN_EXTENDED) {
        extended_prefix = 1;
    } else if (value != SCAN_PAUSE) {
        uint8_t index = value & SCAN_CODE;
        if (extended_prefix) {
            extended_prefix = 0;
            index = static_cast<uint8_t>(index + INDEX_EXTENDED);
        }
        live_table[index] = (value & SCAN_BREAK) ? 0 : 1;
    }
    keyboard_acknowledge_interrupt();
    pc_interrupts_enable();
}

// Non-specific end of interrupt to the master controller, which then takes further requests
// of line 1 and below. Cannot fail.
void keyboard_acknowledge_interrupt()
{
    pc_port_write(CONTROLLER_PORT_COMMAND, CONTROLLER_END_OF_INTERRUPT);
}

// The key's constant name as text, "KEY_ESC" for KEY_ESC, or "UNKNOWN" for an index that has
// none. The text is static. Cannot fail.
const char *keyboard_key_name(uint8_t index) { return names.names[index]; }

// The character the key types without shift, KEYBOARD_NO_CHARACTER when it types none.
uint8_t keyboard_key_character(uint8_t index) { return characters_unshifted.characters[index]; }

// The character the key types with shift, KEYBOARD_NO_CHARACTER when it types none.
uint8_t keyboard_key_character_shifted(uint8_t index)
{
    return characters_shifted.characters[index];
}
