// Tests of the hosts: the input script, and whole headless runs of the launcher.
#include "script.h"

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support.h"

TEST(host_script, reads_every_kind_of_event_in_frame_order)
{
    script s;
    std::string error;
    ASSERT_TRUE(script_parse("# a tour\n"
                             "10 tap ESC\n"
                             "5 press NUM_UP   # the cursor block's up key\n"
                             "\n"
                             "7 release A\n"
                             "8 axis 1 -32768\n"
                             "8 button 0 down\n"
                             "9 shot grid.png\n"
                             "12 poweroff\n",
                             &s, &error))
        << error;
    ASSERT_EQ(s.events.size(), 8u);
    const script_event &up = s.events[0];
    EXPECT_EQ(up.frame, 5u);
    EXPECT_EQ(up.kind, SCRIPT_KEY_DOWN);
    EXPECT_EQ(up.key, 0xC8);
    EXPECT_EQ(s.events[1].key, 0x1E);
    EXPECT_EQ(s.events[1].kind, SCRIPT_KEY_UP);
    EXPECT_EQ(s.events[2].kind, SCRIPT_AXIS);
    EXPECT_EQ(s.events[2].index, 1);
    EXPECT_EQ(s.events[2].value, -32768);
    EXPECT_EQ(s.events[3].kind, SCRIPT_BUTTON);
    EXPECT_EQ(s.events[3].value, 1);
    EXPECT_EQ(s.events[4].file, "grid.png");
    // The tap: down at its frame, up at the next.
    EXPECT_EQ(s.events[5].frame, 10u);
    EXPECT_EQ(s.events[5].kind, SCRIPT_KEY_DOWN);
    EXPECT_EQ(s.events[6].frame, 11u);
    EXPECT_EQ(s.events[6].kind, SCRIPT_KEY_UP);
    EXPECT_EQ(s.events[7].kind, SCRIPT_POWEROFF);
    EXPECT_EQ(s.last_frame, 12u);
}

TEST(host_script, malformed_lines_are_named_with_their_number_and_reason)
{
    struct bad_case {
        const char *text;
        const char *error;
    };
    const bad_case cases[] = {
        {"1 press ESC\n0 press ESC\n", "line 2: '0' is not a frame number (1 or more)"},
        {"x press ESC", "line 1: 'x' is not a frame number (1 or more)"},
        {"3 press", "line 1: press needs a key name"},
        {"3 press ENTER", "line 1: no key is called 'ENTER'"},
        {"3 press KEY_ESC", "line 1: no key is called 'KEY_ESC'"},
        {"3 jump", "line 1: 'jump' is no event (press, release, tap, axis, button, shot, poweroff)"},
        {"3", "line 1: an event is missing after the frame number"},
        {"3 axis 4 0", "line 1: axis needs a number from 0 to 3 and a position"},
        {"3 axis 0 40000", "line 1: axis position '40000' is not from -32768 to 32767"},
        {"3 button 1 pressed", "line 1: button state 'pressed' is neither down nor up"},
        {"3 shot ../grid.png", "line 1: shot needs a plain file name ending in .png"},
        {"3 shot grid.bmp", "line 1: shot needs a plain file name ending in .png"},
        {"3 poweroff now", "line 1: unexpected 'now' at the end"},
        {"3 tap ESC ESC", "line 1: unexpected 'ESC' at the end"},
    };
    for (const bad_case &c : cases) {
        script s;
        std::string error;
        EXPECT_FALSE(script_parse(c.text, &s, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(host_script, keys_send_their_set_1_bytes)
{
    EXPECT_EQ(script_key_bytes(0x01, true), (std::vector<uint8_t>{0x01}));
    EXPECT_EQ(script_key_bytes(0x01, false), (std::vector<uint8_t>{0x81}));
    EXPECT_EQ(script_key_bytes(0xC8, true), (std::vector<uint8_t>{0xE0, 0x48}));
    EXPECT_EQ(script_key_bytes(0xC8, false), (std::vector<uint8_t>{0xE0, 0xC8}));
    EXPECT_EQ(script_key_bytes(0xAA, true), (std::vector<uint8_t>{0xE0, 0x2A}));
}
