// Tests of the input triggers: one trigger per frame from the keys and the stick in priority
// order, edges only, the letter trigger, the readers chosen by gamepad_enabled, and the key
// that quiets the stick's directions.
#include "app/input.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "interrup.h"
#include "machine.h"
#include "app/status_bar.h"
#include "core/menu.h"
#include "menu_harness.h"
#include "support.h"

namespace {

// The exact text expected in the status bar once the quiet-pad key has acted. It is compared as a
// whole string, so any change of wording in the menu has to be made here too.
constexpr char QUIETENED[] = "Gamepad temporarily disabled";

// The set fields of a triggers record, joined by '+': "none" when nothing is set, so that a
// second field set in the same frame shows as well.
std::string triggers_text(const brivane_interface_triggers &t)
{
    std::string s;
    // A field set to something other than 1 gets a "!" after its name, so a stray value cannot
    // pass as a proper trigger: left = 2 gives "left!", which matches no expected text.
    auto add = [&s](int16_t field, const char *name) {
        if (field != 0)
            s += (s.empty() ? "" : "+") + std::string(name) + (field != 1 ? "!" : "");
    };
    // The order of these calls fixes only the order of names in the text, not the priority under
    // test. With left and up both set the result is "left+up", which fails against either name
    // alone.
    add(t.left, "left");
    add(t.up, "up");
    add(t.down, "down");
    add(t.right, "right");
    add(t.activate, "activate");
    add(t.open_actions, "open_actions");
    add(t.back, "back");
    add(t.quiet_pad, "quiet_pad");
    add(t.calibrate, "calibrate");
    // The letter is held as a character rather than a flag, so its value is printed: 'a' gives
    // "letter a", or "+letter a" after another field.
    if (t.letter != 0)
        s += (s.empty() ? "letter " : "+letter ") + std::string(1, t.letter);
    return s.empty() ? "none" : s;
}

// An empty list goes through with size 0, which is how a frame without new bytes is written in the
// tables below.
void queue(std::vector<uint8_t> bytes) { machine_queue_scan_bytes(bytes.data(), bytes.size()); }

// Compares the objects byte by byte, any padding included, so it suits palettes that were copied
// whole rather than filled field by field.
bool same_palette(const chr_font_palette &a, const chr_font_palette &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Sets only the 32-bit settings in the menu, not the calibration inside the gamepad state. The
// centre is the midpoint of the ends: 28 and 668 give 348, and four zeros make all six settings
// zero.
void calibrate_settings(brivane_menu *menu, int32_t x_l, int32_t x_r, int32_t y_t, int32_t y_b)
{
    menu->gamepad_calibration_x_l = x_l;
    menu->gamepad_calibration_x_c = (x_l + x_r) / 2;
    menu->gamepad_calibration_x_r = x_r;
    menu->gamepad_calibration_y_t = y_t;
    menu->gamepad_calibration_y_c = (y_t + y_b) / 2;
    menu->gamepad_calibration_y_b = y_b;
}

// The settings copied into the gamepad state, as start-up does.
void calibrate_gamepad_from_settings(brivane_menu *menu)
{
    // Channel 0 takes the x settings and channel 1 the y settings. The state's fields are 16 bits
    // wide, so the casts keep the values only while they fit, as 28 to 668 do.
    gamepad_channel *c = menu->gamepad.channels;
    c[0].calibration_low = static_cast<int16_t>(menu->gamepad_calibration_x_l);
    c[0].calibration_centre = static_cast<int16_t>(menu->gamepad_calibration_x_c);
    c[0].calibration_high = static_cast<int16_t>(menu->gamepad_calibration_x_r);
    c[1].calibration_low = static_cast<int16_t>(menu->gamepad_calibration_y_t);
    c[1].calibration_centre = static_cast<int16_t>(menu->gamepad_calibration_y_c);
    c[1].calibration_high = static_cast<int16_t>(menu->gamepad_calibration_y_b);
}

// Looks at the centres as well as the ends, so a quieting that cleared only some of the six
// settings would be noticed.
bool all_settings_zero(const brivane_menu *menu)
{
    return menu->gamepad_calibration_x_l == 0 && menu->gamepad_calibration_x_c == 0 &&
           menu->gamepad_calibration_x_r == 0 && menu->gamepad_calibration_y_t == 0 &&
           menu->gamepad_calibration_y_c == 0 && menu->gamepad_calibration_y_b == 0;
}

}   // namespace

class input_test : public fresh_state {
protected:
    // Owned by the fixture: made anew in SetUp for each test and released in TearDown.
    brivane_menu *menu = nullptr;

    void SetUp() override
    {
        fresh_state::SetUp();
        interrupt_array_init();
        menu = harness_menu_new(nullptr);
    }
    void TearDown() override
    {
        // The handler is taken off before the menu is freed, because power_on installs it on
        // tables that lie inside the menu. Tests that never call power_on come through here as
        // well, with nothing installed.
        keyboard_uninstall();
        harness_menu_free(menu);
        fresh_state::TearDown();
    }
    // The machine switched on afresh, with or without a stick, and the keyboard handler on
    // the record's tables.
    void power_on(bool joystick)
    {
        // The handler comes off before the machine is switched on again, since one test calls this
        // several times. The menu itself is not reset here, so settings and gamepad state carry
        // over unless the test clears them.
        keyboard_uninstall();
        machine_config config;
        config.joystick = joystick;
        machine_power_on(config);
        interrupt_array_init();
        keyboard_install(&menu->keyboard);
    }
    void press_only(std::initializer_list<uint8_t> keys)
    {
        std::memset(menu->keyboard.pressed, 0, sizeof menu->keyboard.pressed);
        for (uint8_t k : keys)
            menu->keyboard.pressed[k] = 1;
    }
    // One frame's input as the main loop takes it.
    std::string frame()
    {
        // The poll has to come first: gathering reads the edges that the poll has just left in the
        // menu. Each call is a whole frame, so a second call with no new input shows whether a
        // held key or stick repeats.
        brivane_interface_inputs_poll(menu);
        return triggers_text(brivane_interface_triggers_gather(menu));
    }
};

// Calls the gathering directly on a pressed table filled by hand, without the poll or the keyboard
// handler, so only the choice among keys is tested.
TEST_F(input_test, keys_going_down_together_give_only_the_first_trigger_in_priority_order)
{
    struct key_case {
        std::vector<uint8_t> pressed;
        const char *trigger;
    };
    // The pairs link each trigger to the next one in priority: left, up, right, down, activate,
    // open_actions, back, quiet_pad, calibrate, then letters. Several rows list the winner last,
    // as in down, right, up, left giving "left", so the order of listing cannot decide the result.
    const key_case cases[] = {
        {{}, "none"},
        {{KEY_NUM_RIGHT, KEY_NUM_DOWN}, "right"},
        {{KEY_NUM_DOWN, KEY_NUM_RIGHT, KEY_NUM_UP, KEY_NUM_LEFT}, "left"},
        {{KEY_NUM_DOWN, KEY_NUM_RIGHT, KEY_NUM_UP}, "up"},
        {{KEY_NUM_DOWN, KEY_RETURN}, "down"},
        {{KEY_RETURN, KEY_ESC}, "activate"},
        {{KEY_NUM_ENTER}, "activate"},
        {{KEY_SPACE, KEY_LSHIFT}, "activate"},
        {{KEY_LSHIFT}, "open_actions"},
        {{KEY_LCTRL}, "open_actions"},
        {{KEY_RSHIFT}, "open_actions"},
        {{KEY_RCTRL, KEY_ESC}, "open_actions"},
        {{KEY_ESC, KEY_F2}, "back"},
        {{KEY_F2, KEY_F3}, "quiet_pad"},
        {{KEY_F3, KEY_A}, "calibrate"},
        {{KEY_A}, "letter a"},
        {{KEY_Z, KEY_M, KEY_A}, "letter a"},   // the lowest key index, not the alphabet
        {{KEY_Q, KEY_1}, "letter 1"},
        {{KEY_0}, "letter 0"},
        {{KEY_NUM_8}, "letter 8"},   // the keypad's own 8, not cursor up
        {{KEY_NUM_7}, "letter 7"},
        {{KEY_NUM_0}, "letter 0"},
        {{KEY_MINUS, KEY_B}, "letter b"},   // punctuation below it gives no letter
        {{KEY_MINUS, KEY_SEMICOLON, KEY_COMMA, KEY_BSLASH, KEY_NUM_PLUS, KEY_NUM_PERIOD,
          KEY_NUM_SLASH, KEY_NUM_ASTERISK},
         "none"},
        {{KEY_LSHIFT_2, KEY_RSHIFT_2, KEY_LALT, KEY_F1, KEY_TAB, KEY_NUM_HOME}, "none"},
    };
    for (const key_case &c : cases) {
        // The whole record is replaced, so no key from the case before is still marked as pressed.
        menu->keyboard = keyboard_state{};
        for (uint8_t k : c.pressed)
            menu->keyboard.pressed[k] = 1;
        // The failure message names the first key of the case. The empty case is handled apart
        // because it has no element 0 to read.
        EXPECT_EQ(triggers_text(brivane_interface_triggers_gather(menu)), c.trigger)
            << "first key " << (c.pressed.empty() ? "none" : keyboard_key_name(c.pressed[0]));
    }
}

TEST_F(input_test, only_the_pressed_table_counts_so_a_held_key_gives_nothing)
{
    // Each of the other tables marks a key that would give a trigger if it were read: left,
    // activate, back or the letter a. "none" therefore shows that none of them is consulted.
    menu->keyboard.current[KEY_NUM_LEFT] = 1;
    menu->keyboard.held[KEY_NUM_LEFT] = 1;
    menu->keyboard.live[KEY_RETURN] = 1;
    menu->keyboard.released[KEY_ESC] = 1;
    menu->keyboard.idle[KEY_A] = 1;
    EXPECT_EQ(triggers_text(brivane_interface_triggers_gather(menu)), "none");
}

TEST_F(input_test, scan_bytes_trigger_in_the_frame_the_key_goes_down_and_again_after_a_new_press)
{
    // The handler must be installed on the menu's tables for the queued bytes to reach them. No
    // stick is connected, so only keys can trigger.
    power_on(false);
    struct frame_case {
        std::vector<uint8_t> bytes;   // arriving before the frame
        const char *trigger;
    };
    // A key's release byte is its press byte plus 0x80, so 0x4D is let go by 0xCD. The rows form
    // one running sequence and cannot be reordered: Esc and A go down together and only "back" is
    // given, and in the next frame A is merely held, so its letter is lost rather than delayed.
    const frame_case frames[] = {
        {{}, "none"},
        {{0xE0, 0x4D}, "right"},   // cursor right
        {{}, "none"},              // still held
        {{0xE0, 0x4D}, "none"},    // typematic repeat of the held key
        {{0xE0, 0xCD}, "none"},    // let go
        {{0xE0, 0x4D}, "right"},
        {{0xE0, 0xCD, 0xE0, 0x48}, "up"},   // cursor up, through the extended prefix
        {{0xE0, 0xC8, 0x48}, "letter 8"},   // the keypad's 8 without the prefix
        {{0xC8, 0x1C}, "activate"},
        {{0x9C, 0xE0, 0x1C}, "activate"},   // keypad Enter while Return comes up
        {{0xE0, 0x9C, 0x01, 0x1E}, "back"},
        {{0x81}, "none"},   // A still held
        {{0x9E, 0x3C}, "quiet_pad"},
    };
    // Nothing is reset between frames, so keys held in one row are still held in the next.
    for (size_t f = 0; f < std::size(frames); f++) {
        queue(frames[f].bytes);
        EXPECT_EQ(frame(), frames[f].trigger) << "frame " << f;
    }
}

TEST_F(input_test, stick_edges_trigger_after_the_keys_and_directions_only_while_calibrated)
{
    // One hand-made frame: the stick setting, whether the calibration is usable, the keys pressed
    // and the edge flags. Flags left out of a row are zero.
    struct stick_case {
        const char *name;
        int32_t gamepad_enabled;
        bool usable;
        std::vector<uint8_t> keys;
        // Pressed flags per channel: button, low, high.
        uint8_t flags[GAMEPADSTATE_CHANNELS][3];
        const char *trigger;
    };
    // Channels 0 and 1 belong to stick A, 2 and 3 to stick B. Low and high on channel 0 mean left
    // and right, on channel 1 up and down. Keys come before buttons and buttons before directions,
    // so left, up and the B button set together give "open_actions".
    const stick_case cases[] = {
        {"A button 1 over A button 2", 1, true, {}, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, "activate"},
        {"A button 2 over B button 1", 1, true, {}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}}, "back"},
        {"B button 1", 1, true, {}, {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, "open_actions"},
        {"B button 2 gives nothing", 1, true, {}, {{}, {}, {}, {1, 0, 0}}, "none"},
        {"button over direction", 1, true, {}, {{0, 1, 0}, {0, 1, 0}, {1, 0, 0}}, "open_actions"},
        {"left over up", 1, true, {}, {{0, 1, 0}, {0, 1, 1}}, "left"},
        {"up over right", 1, true, {}, {{0, 0, 1}, {0, 1, 1}}, "up"},
        {"right over down", 1, true, {}, {{0, 0, 1}, {0, 0, 1}}, "right"},
        {"down", 1, true, {}, {{}, {0, 0, 1}}, "down"},
        {"stick B never steers", 1, true, {}, {{}, {}, {0, 1, 1}, {0, 1, 1}}, "none"},
        {"key over button", 1, true, {KEY_ESC}, {{1, 0, 0}}, "back"},
        {"letter over button", 1, true, {KEY_X}, {{1, 0, 0}}, "letter x"},
        {"punctuation leaves the button", 1, true, {KEY_COMMA}, {{1, 0, 0}}, "activate"},
        {"uncalibrated: no direction", 1, false, {}, {{0, 1, 1}, {0, 1, 1}}, "none"},
        {"uncalibrated: buttons work", 1, false, {}, {{0, 1, 1}, {1, 1, 1}}, "back"},
        {"off: no button", 0, true, {}, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, "none"},
        {"through the BIOS alike", 2, true, {}, {{0, 0, 0}, {0, 0, 1}}, "down"},
    };
    for (const stick_case &c : cases) {
        menu->keyboard = keyboard_state{};
        for (uint8_t k : c.keys)
            menu->keyboard.pressed[k] = 1;
        menu->gamepad = gamepadstate{};
        for (int k = 0; k < GAMEPADSTATE_CHANNELS; k++) {
            menu->gamepad.channels[k].button_pressed = c.flags[k][0];
            menu->gamepad.channels[k].low_pressed = c.flags[k][1];
            menu->gamepad.channels[k].high_pressed = c.flags[k][2];
        }
        menu->gamepad_enabled = c.gamepad_enabled;
        // An unusable calibration is written as all zeros, which makes both ends of each axis
        // equal. Only the settings are filled in; the flags were set by hand, so the state's own
        // calibration plays no part.
        calibrate_settings(menu, c.usable ? 28 : 0, c.usable ? 668 : 0, c.usable ? 28 : 0,
                           c.usable ? 668 : 0);
        EXPECT_EQ(triggers_text(brivane_interface_triggers_gather(menu)), c.trigger) << c.name;
    }
}

// The harness menu has to come with gamepad_enabled non-zero, because it is not set here and the
// usable cases expect a direction and a quieting.
TEST_F(input_test, calibration_counts_as_usable_when_both_axes_ends_differ_as_32_bit_values)
{
    struct usable_case {
        int32_t x_l, x_r, y_t, y_b;
        bool usable;
    };
    // Both axes must pass: equal x ends fail even when the y ends are 28 and 668. The last two
    // rows catch a comparison cut to 16 bits, where 0x10000 and 0 would both become 0, and -1 and
    // 0xFFFF would both become 0xFFFF.
    const usable_case cases[] = {
        {28, 668, 28, 668, true},       {668, 28, 668, 28, true},   // reversed ends still differ
        {100, 101, 200, 201, true},   // differing at all is enough here
        {28, 28, 28, 668, false},       {28, 668, 668, 668, false}, {0, 0, 0, 0, false},
        {0x10000, 0, 0x10000, 0, true},   // the same low 16 bits, different values
        {-1, 0xFFFF, 5, 6, true},
    };
    for (const usable_case &c : cases) {
        menu->gamepad = gamepadstate{};
        // A single low edge on the x axis is enough to tell the two outcomes apart: "left" when
        // the calibration is usable, "none" when it is not.
        menu->gamepad.channels[0].low_pressed = 1;
        menu->gamepad_calibration_x_l = c.x_l;
        menu->gamepad_calibration_x_r = c.x_r;
        menu->gamepad_calibration_y_t = c.y_t;
        menu->gamepad_calibration_y_b = c.y_b;
        EXPECT_EQ(triggers_text(brivane_interface_triggers_gather(menu)),
                  c.usable ? "left" : "none")
            << c.x_l << " " << c.x_r << " " << c.y_t << " " << c.y_b;

        // The quieting takes its order from the record passed in, not from the keyboard, so a
        // record with just that field set stands for the key press.
        brivane_interface_triggers quiet{};
        quiet.quiet_pad = 1;
        brivane_interface_gamepad_quieten(menu, quiet);
        // The quiet-pad key uses the same test.
        EXPECT_EQ(menu->gamepad_calibration_x_l, c.usable ? 0 : c.x_l);
        // In the row 28, 28, 28, 668 the value 668 must survive, as one good axis is not enough.
        // Where y_b is already 0, the check of x_l above is the one that can tell.
        EXPECT_EQ(menu->gamepad_calibration_y_b, c.usable ? 0 : c.y_b);
    }
}

TEST_F(input_test, poll_updates_the_keys_then_reads_the_stick_by_gamepad_enabled)
{
    struct reader_case {
        int32_t gamepad_enabled;
        size_t bios_calls;
        bool port_timed;
    };
    // Value 0 reads no stick, 1 times the port without BIOS calls, and 2 makes two BIOS calls
    // without the long timing.
    const reader_case cases[] = {{0, 0, false}, {1, 0, true}, {2, 2, false}};
    for (const reader_case &c : cases) {
        SCOPED_TRACE(c.gamepad_enabled);
        power_on(true);
        menu->gamepad_enabled = c.gamepad_enabled;
        menu->gamepad = gamepadstate{};
        // A marker well away from the 28 and 668 that the readers give, so an untouched channel
        // can be recognised.
        menu->gamepad.channels[0].axis_raw = 1234;
        machine_set_joystick_axis(0, -32768);
        machine_set_joystick_axis(1, 32767);
        machine_set_joystick_button(1, true);
        queue({0x1E});
        // The log and the clock may already have moved during power-on, so both are measured as
        // differences across the poll.
        const size_t calls = machine_calls().size();
        const uint64_t before = machine_time_us();
        brivane_interface_inputs_poll(menu);

        EXPECT_EQ(menu->keyboard.pressed[KEY_A], 1);
        EXPECT_EQ(machine_calls().size() - calls, c.bios_calls);
        for (size_t i = calls; i < machine_calls().size(); i++)
            EXPECT_EQ(machine_calls()[i].kind, MACHINE_CALL_BIOS_JOYSTICK);
        // The timed read makes hundreds of port reads, a microsecond each.
        EXPECT_EQ(machine_time_us() - before > 100, c.port_timed);
        const gamepad_channel *ch = menu->gamepad.channels;
        // With the stick off the marker stays and the held button goes unseen, although the
        // machine has both axes at their ends. The keyboard is still updated in this case.
        if (c.gamepad_enabled == 0) {
            EXPECT_EQ(ch[0].axis_raw, 1234);
            EXPECT_EQ(ch[1].button_pressed, 0);
        } else {
            // Both readers have to agree on the scale: full low reads about 28 and full high about
            // 668, with 3 counts allowed either way.
            EXPECT_NEAR(ch[0].axis_raw, 28, 3);
            EXPECT_NEAR(ch[1].axis_raw, 668, 3);
            // The button is already down at the first poll. As the state was cleared beforehand,
            // it counts as newly pressed.
            EXPECT_EQ(ch[1].button_pressed, 1);
        }
    }
}

TEST_F(input_test, stick_at_an_end_triggers_once_and_after_quieting_only_its_buttons_work)
{
    power_on(true);
    menu->gamepad_enabled = 1;
    calibrate_settings(menu, 28, 668, 28, 668);
    // Both copies are needed: the reader finds the edges from the calibration in the state, while
    // the settings decide whether the gathering may use them as directions.
    calibrate_gamepad_from_settings(menu);
    const gamepadstate calibrated_gamepad = menu->gamepad;
    // Both axes start centred and one frame passes with nothing, so the next move to an end is a
    // clear edge.
    machine_set_joystick_axis(0, 0);
    machine_set_joystick_axis(1, 0);
    EXPECT_EQ(frame(), "none");

    machine_set_joystick_axis(0, -32768);
    EXPECT_EQ(frame(), "left");
    EXPECT_EQ(frame(), "none");   // held at the end
    // The x axis returns to the centre in the same frame as y reaches its high end. Only "down"
    // follows, as coming back from an end triggers nothing.
    machine_set_joystick_axis(0, 0);
    machine_set_joystick_axis(1, 32767);
    EXPECT_EQ(frame(), "down");
    machine_set_joystick_axis(1, 0);
    EXPECT_EQ(frame(), "none");

    queue({0x3C});   // F2
    // The frame is taken apart here because the quieting needs the triggers record itself, not its
    // text.
    brivane_interface_inputs_poll(menu);
    brivane_interface_triggers t = brivane_interface_triggers_gather(menu);
    EXPECT_EQ(triggers_text(t), "quiet_pad");
    // Set beforehand so that its clearing by the quieting can be seen.
    menu->calibration_bar.active = 1;
    brivane_interface_gamepad_quieten(menu, t);
    EXPECT_TRUE(all_settings_zero(menu));
    EXPECT_STREQ(menu->status_bar.text, QUIETENED);
    EXPECT_TRUE(
        same_palette(menu->status_bar.palette, menu->font_palette_status_bar_information_text));
    EXPECT_EQ(menu->status_bar.text_changed, 1);
    EXPECT_EQ(menu->calibration_bar.active, 0);
    // The gamepad state keeps its calibration; the settings alone switch the directions off.
    for (int k = 0; k < 2; k++) {
        EXPECT_EQ(menu->gamepad.channels[k].calibration_low,
                  calibrated_gamepad.channels[k].calibration_low);
        EXPECT_EQ(menu->gamepad.channels[k].calibration_high,
                  calibrated_gamepad.channels[k].calibration_high);
    }

    // F2 is let go here; without this release the later 0x3C would count as a repeat of a held key
    // and give no trigger.
    queue({0xBC});
    machine_set_joystick_axis(0, -32768);
    EXPECT_EQ(frame(), "none");
    EXPECT_EQ(menu->gamepad.channels[0].low_pressed, 1);   // the edge is there, unused
    // Straight from the low end to the high one, so the opposite direction is shown to be off too.
    machine_set_joystick_axis(0, 32767);
    EXPECT_EQ(frame(), "none");
    machine_set_joystick_button(0, true);
    EXPECT_EQ(frame(), "activate");
    // One button comes up as the other goes down; the release gives nothing, so only "back"
    // remains.
    machine_set_joystick_button(0, false);
    machine_set_joystick_button(1, true);
    EXPECT_EQ(frame(), "back");

    // F2 again finds nothing usable and does nothing.
    menu->status_bar.text_changed = 0;
    brivane_status_bar_update(&menu->status_bar, "Welcome to brivane!",
                              &menu->font_palette_status_bar_welcome_text);
    // Cleared after the update, so that a 1 at the end could come only from the quieting. The
    // different text and the active bar serve the same purpose.
    menu->status_bar.text_changed = 0;
    menu->calibration_bar.active = 1;
    queue({0x3C});
    brivane_interface_inputs_poll(menu);
    t = brivane_interface_triggers_gather(menu);
    // The key still gives its trigger with the calibration gone; it is the quieting that declines
    // to act on it.
    EXPECT_EQ(triggers_text(t), "quiet_pad");
    brivane_interface_gamepad_quieten(menu, t);
    EXPECT_STREQ(menu->status_bar.text, "Welcome to brivane!");
    EXPECT_EQ(menu->status_bar.text_changed, 0);
    EXPECT_EQ(menu->calibration_bar.active, 1);
}

// Each refusing row removes just one of the three conditions, so a failure points to the condition
// that was not checked.
TEST_F(input_test, quieten_acts_only_on_quiet_pad_with_the_stick_on_and_calibrated)
{
    struct quiet_case {
        const char *name;
        bool quiet_pad;
        int32_t gamepad_enabled;
        bool usable;
        bool acts;
    };
    const quiet_case cases[] = {
        {"all three", true, 1, true, true},        {"through the BIOS", true, 2, true, true},
        {"no key", false, 1, true, false},         {"stick off", true, 0, true, false},
        {"not calibrated", true, 1, false, false},
    };
    for (const quiet_case &c : cases) {
        menu->gamepad_enabled = c.gamepad_enabled;
        // The unusable case has equal x ends but different y ends, so a check of the y axis alone
        // would wrongly act.
        if (c.usable)
            calibrate_settings(menu, 30, 670, 40, 660);
        else
            calibrate_settings(menu, 300, 300, 40, 660);
        // The text and palette are put back for each case, since an acting case before it has
        // replaced them.
        brivane_status_bar_update(&menu->status_bar, "Lemmings",
                                  &menu->font_palette_status_bar_game_name_text);
        menu->status_bar.text_changed = 0;
        menu->calibration_bar.active = 1;
        brivane_interface_triggers t{};
        t.quiet_pad = c.quiet_pad ? 1 : 0;
        // The row without the key carries another trigger instead of an empty record, so quieting
        // on just any input would be caught.
        t.activate = c.quiet_pad ? 0 : 1;
        brivane_interface_gamepad_quieten(menu, t);

        EXPECT_EQ(all_settings_zero(menu), c.acts) << c.name;
        EXPECT_EQ(menu->calibration_bar.active, c.acts ? 0 : 1) << c.name;
        EXPECT_STREQ(menu->status_bar.text, c.acts ? QUIETENED : "Lemmings") << c.name;
        EXPECT_EQ(menu->status_bar.text_changed, c.acts ? 1 : 0) << c.name;
        EXPECT_TRUE(same_palette(menu->status_bar.palette,
                                 c.acts ? menu->font_palette_status_bar_information_text
                                        : menu->font_palette_status_bar_game_name_text))
            << c.name;
        if (!c.acts) {
            // A refusal must leave the settings as they were. The centre follows from the ends:
            // (30 + 670) / 2 is 350, and (300 + 300) / 2 is 300.
            EXPECT_EQ(menu->gamepad_calibration_y_t, 40) << c.name;
            EXPECT_EQ(menu->gamepad_calibration_x_c, c.usable ? 350 : 300) << c.name;
        }
    }
}

// A null menu ends the process with code 255 and a message naming the condition and the function,
// so the call runs in a child process.
TEST_F(input_test, gathering_without_a_menu_fails_its_assertion)
{
    // The death test matches only what reaches stderr, so stdout is redirected there. It is
    // flushed first to keep earlier buffered output out of the matched text. The number in
    // brackets is matched as any digits, so it may change freely.
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            dup2(2, 1);
            brivane_interface_triggers_gather(nullptr);
        },
        ::testing::ExitedWithCode(255),
        "SRC/MAIN \\([0-9]+\\) menu : brivane_interface_triggers_gather");
}
