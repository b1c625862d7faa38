// Tests of the keyboard module: scan bytes through IRQ 1 into the live table, the per-frame
// tables, install and uninstall on the vector, and the name and character tables.
#include "keyboard.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "interrup.h"
#include "kbc.h"
#include "machine.h"
#include "support.h"

namespace {

// Feeds scan bytes to the keyboard interrupt handler and checks what arrives in a caller-owned
// keyboard_state. Bytes change the live table as they arrive; keyboard_update then works out the
// per-frame tables from it, so tests queue bytes first, update next and read last. The handler
// writes to the block given at install until uninstall, which ties the fixture's order of calls to
// the life of that block. The remaining tests pin the fixed name and character tables and need no
// machine.
constexpr uint8_t KEYBOARD_VECTOR = 0x09;

// The tests read the live table right after this call, without an update, so they rely on the
// bytes being delivered before it returns.
void queue(std::vector<uint8_t> bytes) { machine_queue_scan_bytes(bytes.data(), bytes.size()); }

// The indices whose entry in table is not 0.
std::set<int> set_entries(const uint8_t *table)
{
    std::set<int> s;
    for (int i = 0; i < KEYBOARD_TABLE_LENGTH; i++) {
        if (table[i])
            s.insert(i);
    }
    return s;
}

}   // namespace

class keyboard_test : public fresh_state {
protected:
    keyboard_state state;

    void SetUp() override
    {
        fresh_state::SetUp();
        interrupt_array_init();
        // Fills the block with a non-zero pattern so that a table which install fails to clear
        // shows up as set entries.
        std::memset(&state, 0xAA, sizeof state);
    }
    void TearDown() override
    {
        // Must come before the fixture goes away, since the installed handler writes into its
        // state member. Tests that have already uninstalled are fine, as a repeated uninstall does
        // nothing.
        keyboard_uninstall();
        fresh_state::TearDown();
    }
};

TEST_F(keyboard_test, install_clears_the_tables_and_takes_vector_9_until_uninstall)
{
    pc_interrupt_handler bios = pc_dos_get_vector(KEYBOARD_VECTOR);
    keyboard_install(&state);
    EXPECT_EQ(pc_dos_get_vector(KEYBOARD_VECTOR), keyboard_irq_handler);
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&state);
    // 1792 is 7 * 256: live, previous, current, pressed, held, released and idle, with 256 entries
    // each. A table byte left at 0xAA would make the count fall short.
    EXPECT_EQ(std::count(bytes, bytes + sizeof state, 0), 1792);

    keyboard_uninstall();
    EXPECT_EQ(pc_dos_get_vector(KEYBOARD_VECTOR), bios);
    queue({0x1E});   // the BIOS takes it; the block is no longer written
    EXPECT_EQ(kbc_pending(), 0u);
    EXPECT_TRUE(set_entries(state.live).empty());
    interrupt_array_verify_all_uninstalled();
}

TEST_F(keyboard_test, second_install_and_second_uninstall_do_nothing)
{
    keyboard_install(&state);
    queue({0x1E});
    // Counted once the key is down, so the difference covers only the repeated install and the two
    // uninstalls.
    size_t calls = machine_calls().size();
    keyboard_install(&state);
    EXPECT_EQ(state.live[KEY_A], 1);   // not cleared again
    keyboard_uninstall();
    keyboard_uninstall();
    EXPECT_EQ(machine_calls().size(), calls + 1);   // the one restore
}

TEST_F(keyboard_test, scan_bytes_set_and_clear_live_entries)
{
    struct decoding_case {
        const char *name;
        std::vector<uint8_t> bytes;
        std::set<int> down;
    };
    // A plain byte below 0x80 sets the entry of that index, and the same byte with 0x80 added
    // clears it: 0x1C sets Return, 0x9C releases it. After 0xE0 the index itself gets 0x80, so
    // 0xE0 0x48 sets 0xC8 and 0xE0 0xC8 clears it. The 0xE0 prefix lasts for one key only. 0xE1
    // does not move the index, so Pause appears as left control and Num Lock.
    const decoding_case cases[] = {
        {"cursor up", {0xE0, 0x48}, {KEY_NUM_UP}},
        {"cursor up and up again", {0xE0, 0x48, 0xE0, 0xC8}, {}},
        {"keypad 8", {0x48}, {KEY_NUM_8}},
        {"prefix ends with its key", {0xE0, 0x48, 0x48}, {KEY_NUM_UP, KEY_NUM_8}},
        {"fake shift", {0xE0, 0x2A}, {KEY_LSHIFT_2}},
        {"return down and up", {0x1C, 0x9C}, {}},
        {"release of a key never pressed", {0xB6}, {}},
        {"pause first half", {0xE1, 0x1D, 0x45}, {KEY_LCTRL, KEY_NUMLOCK}},
        {"pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
        {"keypad enter and right control", {0xE0, 0x1C, 0xE0, 0x1D}, {0x9C, 0x9D}},
    };
    for (const decoding_case &c : cases) {
        // Install does nothing while already installed, so the uninstall is needed to have the
        // tables cleared between cases.
        keyboard_uninstall();
        keyboard_install(&state);
        queue(c.bytes);
        EXPECT_EQ(kbc_pending(), 0u) << c.name;   // each byte was acknowledged
        EXPECT_EQ(set_entries(state.live), c.down) << c.name;
    }
    EXPECT_TRUE(machine_interrupts_enabled());
}

TEST_F(keyboard_test, bytes_queued_before_install_never_reach_the_table)
{
    queue({0x1E});
    keyboard_install(&state);
    keyboard_update(&state);
    EXPECT_TRUE(set_entries(state.live).empty());
    EXPECT_TRUE(set_entries(state.pressed).empty());
    // With no key down in either frame, all 256 entries count as idle.
    EXPECT_EQ(set_entries(state.idle).size(), 256u);
}

TEST_F(keyboard_test, held_key_is_pressed_once_held_then_released_once)
{
    struct frame_case {
        std::vector<uint8_t> bytes;   // arriving before the frame's update
        uint8_t pressed, held, released, idle;
    };
    // The flags compare the last frame with this one: up then down is pressed, down twice is held,
    // down then up is released, up twice is idle. One flag is set per frame. In the last row the
    // live entry is back to 0 before the update looks at it.
    const frame_case frames[] = {
        {{}, 0, 0, 0, 1},           {{0x1E}, 1, 0, 0, 0},
        {{}, 0, 1, 0, 0},           {{0x1E}, 0, 1, 0, 0},   // typematic repeat of a held key
        {{0x9E}, 0, 0, 1, 0},       {{}, 0, 0, 0, 1},
        {{0x1E, 0x9E}, 0, 0, 0, 1},   // down and up between two updates is not seen
    };
    keyboard_install(&state);
    for (size_t f = 0; f < std::size(frames); f++) {
        const frame_case &c = frames[f];
        queue(c.bytes);
        keyboard_update(&state);
        EXPECT_EQ(state.pressed[KEY_A], c.pressed) << "frame " << f;
        EXPECT_EQ(state.held[KEY_A], c.held) << "frame " << f;
        EXPECT_EQ(state.released[KEY_A], c.released) << "frame " << f;
        EXPECT_EQ(state.idle[KEY_A], c.idle) << "frame " << f;
        // The other 255 keys stay idle throughout, so the count is 256 when A is idle and 255
        // otherwise.
        EXPECT_EQ(set_entries(state.idle).size(), 255u + c.idle) << "frame " << f;
    }
}

TEST_F(keyboard_test, update_keeps_the_previous_frame_and_several_keys_at_once)
{
    keyboard_install(&state);
    queue({0x1C, 0xE0, 0x4B});
    keyboard_update(&state);
    // Releases Return and presses Space while the left cursor key stays down, so one update yields
    // a released, a pressed and a held key together.
    queue({0x9C, 0x39});
    keyboard_update(&state);
    EXPECT_EQ(set_entries(state.previous), (std::set<int>{KEY_RETURN, KEY_NUM_LEFT}));
    EXPECT_EQ(set_entries(state.current), (std::set<int>{KEY_NUM_LEFT, KEY_SPACE}));
    EXPECT_EQ(set_entries(state.pressed), std::set<int>{KEY_SPACE});
    EXPECT_EQ(set_entries(state.held), std::set<int>{KEY_NUM_LEFT});
    EXPECT_EQ(set_entries(state.released), std::set<int>{KEY_RETURN});
}

TEST(keyboard_names, listed_keys_have_their_constant_names_and_others_are_unknown)
{
    struct name_case {
        int index;
        uint8_t constant;
        const char *name;
    };
    const name_case cases[] = {
        {0x01, KEY_ESC, "KEY_ESC"},
        {0x0B, KEY_0, "KEY_0"},
        {0x1A, KEY_LSQUAREBRACKET, "KEY_LSQUAREBRACKET"},
        {0x1C, KEY_RETURN, "KEY_RETURN"},
        {0x23, KEY_H, "KEY_H"},
        {0x29, KEY_BACKTICK, "KEY_BACKTICK"},
        {0x37, KEY_NUM_ASTERISK, "KEY_NUM_ASTERISK"},
        {0x3D, KEY_F3, "KEY_F3"},
        {0x46, KEY_SCROLLLOCK, "KEY_SCROLLLOCK"},
        {0x53, KEY_NUM_PERIOD, "KEY_NUM_PERIOD"},
        {0x56, KEY_BSLASH, "KEY_BSLASH"},
        {0x58, KEY_F12, "KEY_F12"},
        {0x9C, KEY_NUM_ENTER, "KEY_NUM_ENTER"},
        {0xAA, KEY_LSHIFT_2, "KEY_LSHIFT_2"},
        {0xB7, KEY_CTRL_PRTSCREEN, "KEY_CTRL_PRTSCREEN"},
        {0xC6, KEY_CTRL_BREAK, "KEY_CTRL_BREAK"},
        {0xC8, KEY_NUM_UP, "KEY_NUM_UP"},
        {0xD3, KEY_NUM_DELETE, "KEY_NUM_DELETE"},
    };
    for (const name_case &c : cases) {
        // Pins the constant to its number; the name check below looks up by number and would not
        // notice a constant that moved.
        EXPECT_EQ(c.constant, c.index) << c.name;
        EXPECT_STREQ(keyboard_key_name(static_cast<uint8_t>(c.index)), c.name);
    }
    // Samples gaps beside named keys, such as 0x55 before 0x56 and 0xD4 after 0xD3, and both ends
    // of the table.
    for (int index : {0x00, 0x55, 0x59, 0x7F, 0x80, 0xC5, 0xCA, 0xD4, 0xFF})
        EXPECT_STREQ(keyboard_key_name(static_cast<uint8_t>(index)), "UNKNOWN") << index;
}

// The host turns a script's key name into scan bytes by this table, so every name must lead
// back to exactly one index.
TEST(keyboard_names, every_named_key_has_a_distinct_key_name)
{
    std::set<std::string> names;
    int named = 0;
    // An int counter, since a uint8_t would wrap from 255 to 0 and never reach the table length of
    // 256.
    for (int i = 0; i < KEYBOARD_TABLE_LENGTH; i++) {
        std::string name = keyboard_key_name(static_cast<uint8_t>(i));
        if (name == "UNKNOWN")
            continue;
        named++;
        EXPECT_EQ(name.rfind("KEY_", 0), 0u) << name;
        // The second member of insert's result is false when the name is already in the set, which
        // exposes a duplicate.
        EXPECT_TRUE(names.insert(name).second) << name;
    }
    EXPECT_EQ(named, 105);
}

TEST(keyboard_characters, uk_layout_gives_unshifted_and_shifted_characters)
{
    struct character_case {
        uint8_t index;
        uint8_t unshifted;
        uint8_t shifted;
    };
    // Keypad characters are the same with and without shift. 0xA3 and 0xAC lie outside ASCII and
    // are therefore given as byte values. Keys such as Return, Tab and keypad Enter give 0xFF in
    // both tables, although they are named keys.
    const character_case cases[] = {
        {KEY_1, '1', '!'},
        {KEY_2, '2', '"'},
        {KEY_3, '3', 0xA3},
        {KEY_4, '4', '$'},
        {KEY_6, '6', '^'},
        {KEY_0, '0', ')'},
        {KEY_MINUS, '-', '_'},
        {KEY_EQUALS, '=', '+'},
        {KEY_Q, 'q', 'Q'},
        {KEY_P, 'p', 'P'},
        {KEY_RSQUAREBRACKET, ']', '}'},
        {KEY_A, 'a', 'A'},
        {KEY_SEMICOLON, ';', ':'},
        {KEY_APOSTROPHE, '\'', '@'},
        {KEY_BACKTICK, '`', 0xAC},
        {KEY_HASH, '#', '~'},
        {KEY_Z, 'z', 'Z'},
        {KEY_FSLASH, '/', '?'},
        {KEY_NUM_ASTERISK, '*', '*'},
        {KEY_SPACE, ' ', ' '},
        {KEY_NUM_7, '7', '7'},
        {KEY_NUM_MINUS, '-', '-'},
        {KEY_NUM_PLUS, '+', '+'},
        {KEY_NUM_PERIOD, '.', '.'},
        {KEY_BSLASH, '\\', '|'},
        {KEY_NUM_SLASH, '/', '/'},
        {0x00, 0xFF, 0xFF},
        {KEY_ESC, 0xFF, 0xFF},
        {KEY_BACKSPACE, 0xFF, 0xFF},
        {KEY_TAB, 0xFF, 0xFF},
        {KEY_RETURN, 0xFF, 0xFF},
        {KEY_LCTRL, 0xFF, 0xFF},
        {KEY_LSHIFT, 0xFF, 0xFF},
        {KEY_RSHIFT, 0xFF, 0xFF},
        {KEY_SYSRQ, 0xFF, 0xFF},
        {KEY_NUM_ENTER, 0xFF, 0xFF},
        {KEY_NUM_UP, 0xFF, 0xFF},
        {0xFF, 0xFF, 0xFF},
    };
    for (const character_case &c : cases) {
        EXPECT_EQ(keyboard_key_character(c.index), c.unshifted) << keyboard_key_name(c.index);
        EXPECT_EQ(keyboard_key_character_shifted(c.index), c.shifted) << keyboard_key_name(c.index);
    }
    int unshifted = 0, shifted = 0;
    for (int i = 0; i < KEYBOARD_TABLE_LENGTH; i++) {
        // Each comparison adds 1 or 0. The totals catch an extra or lost character at an index the
        // cases above do not sample.
        unshifted += keyboard_key_character(static_cast<uint8_t>(i)) != KEYBOARD_NO_CHARACTER;
        shifted += keyboard_key_character_shifted(static_cast<uint8_t>(i)) != KEYBOARD_NO_CHARACTER;
    }
    EXPECT_EQ(unshifted, 64);   // the keys listed for the layout, and no others
    EXPECT_EQ(shifted, 64);
}
