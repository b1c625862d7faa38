// Tests of the settings: BRIVANE.INI read into the menu record with its defaults, checks and
// colour rule, the font palettes of the theme, and writing the file back without losing it.
#include "app/settings.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "memory.h"
#include "disk_full.h"
#include "support.h"

namespace {

// Runs the settings module against real files: a test writes BRIVANE.INI, loads it into a zeroed
// menu record, perhaps changes the record, saves it, and compares the record and the file with
// what is expected. The fixture gives every test a working directory and a record, and the load
// hangs a configuration on that record which the save needs, so load comes before save. Later
// tests put obstacles in the way, such as unreadable names, a full disk, a second process or
// failing allocations, and check that the user's file survives. The last ones call the hex and
// colour helpers directly and provoke assertions.
const std::string INI = "BRIVANE.INI";
// Where the module writes the whole file first, when nothing holds that name.
const std::string INI_NEW = "BRIVANE.~00";

// The file a run without BRIVANE.INI leaves, the cursor at column x and row y.
std::string default_file(int x, int y)
{
    // Tests compare this text byte for byte with what the module writes, so a new key or a changed
    // default has to be entered here at the same place and in the same spelling. Lines end in CR
    // LF and an empty line closes each group, the last one included.
    return "[brivane]\r\n"
           "fading_enabled=1\r\n"
           "opening_animation_enabled=1\r\n"
           "adlib_enabled=1\r\n"
           "gamepad_enabled=1\r\n"
           "gamepad_calibration_x_l=0\r\n"
           "gamepad_calibration_x_c=0\r\n"
           "gamepad_calibration_x_r=0\r\n"
           "gamepad_calibration_y_t=0\r\n"
           "gamepad_calibration_y_c=0\r\n"
           "gamepad_calibration_y_b=0\r\n"
           "scrolling_screen.cursor_slot_x=" +
           std::to_string(x) + "\r\nscrolling_screen.cursor_slot_y=" + std::to_string(y) +
           "\r\n\r\n"
           "[brivane_theme]\r\n"
           "scrolling_screen_cursor_rounded=1\r\n"
           "scrolling_screen_tiles_rounded=1\r\n"
           "scrolling_screen_tiles_bordered=1\r\n"
           "colour_scrolling_screen_a=#1133AA\r\n"
           "colour_scrolling_screen_b=#2255BB\r\n"
           "colour_scrolling_screen_tile_border_tl=#1166CC\r\n"
           "colour_scrolling_screen_tile_border_br=#1199FF\r\n"
           "colour_scrolling_screen_tile_slot_vacant=#202030\r\n"
           "colour_scrolling_screen_tile_slot_default_bg=#113088\r\n"
           "colour_scrolling_screen_tile_slot_default_text=#CCFFFF\r\n"
           "colour_status_bar_edge=#44AAEE\r\n"
           "colour_status_bar_a=#2299DD\r\n"
           "colour_status_bar_b=#1166DD\r\n"
           "colour_actions_pane_edge=#AAAAFF\r\n"
           "colour_actions_pane_a=#4477AA\r\n"
           "colour_actions_pane_b=#6699CC\r\n"
           "colour_scrolling_screen_cursor_exterior_light=#FFFFFF\r\n"
           "colour_scrolling_screen_cursor_interior_light=#CCCCCC\r\n"
           "colour_scrolling_screen_cursor_exterior_dark=#AAAAAA\r\n"
           "colour_scrolling_screen_cursor_interior_dark=#999999\r\n"
           "colour_actions_pane_cursor_exterior_light=#FFFFFF\r\n"
           "colour_actions_pane_cursor_interior_light=#AAAAFF\r\n"
           "colour_actions_pane_cursor_exterior_dark=#AAAAFF\r\n"
           "colour_actions_pane_cursor_interior_dark=#7777FF\r\n"
           "colour_actions_pane_item_text=#FFFFFF\r\n"
           "colour_status_bar_welcome_text=#AAFFFF\r\n"
           "colour_status_bar_game_name_text=#FFFFFF\r\n"
           "colour_status_bar_information_text=#AAFFFF\r\n"
           "colour_status_bar_error_text=#FFCC99\r\n"
           "\r\n";
}

// The value of the line "key=..." of a written file; "(none)" when there is no such line.
std::string value_in(const std::string &file, const std::string &key)
{
    // The leading newline ties the match to the start of a line, so that a key which is the tail
    // of a longer one is not found inside it. A key on the very first line would be missed, but
    // the files searched here begin with a group header. Groups are not looked at: the first line
    // with that key counts.
    const std::string start = "\n" + key + "=";
    size_t at = file.find(start);
    if (at == std::string::npos)
        return "(none)";
    at += start.size();
    // For "\ngamepad_enabled=2\r\n" the position now stands on the 2 and the line end follows one
    // character later, so "2" is returned. Without a CR LF the length becomes huge and substr cuts
    // it at the end of the file.
    return file.substr(at, file.find("\r\n", at) - at);
}

}   // namespace

// Each test runs in a scratch directory of its own, where the module finds BRIVANE.INI.
class settings_test : public fresh_state {
protected:
    // As a member it lives until after TearDown, so the process has already gone back to its
    // starting directory when this object is destroyed.
    scratch_directory dir;
    // An absolute path, because a test may itself change directory before TearDown needs to find
    // the way back.
    std::string home;
    // Owned by the fixture and freed in TearDown together with its configuration. Tests that need
    // several records make their own and release them themselves.
    brivane_menu *menu = nullptr;

    void SetUp() override
    {
        // The base class is set up before anything here and torn down after everything here, which
        // keeps the two in mirror order.
        fresh_state::SetUp();
        home = std::filesystem::current_path().string();
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        menu = fresh_menu();
    }
    void TearDown() override
    {
        release(menu);
        EXPECT_EQ(chdir(home.c_str()), 0);
        fresh_state::TearDown();
    }

    // Zeroed as the launcher's own record is before the settings are loaded; bytewise, so
    // that two records can be compared whole.
    static brivane_menu *fresh_menu()
    {
        // The zeroes cover padding bytes as well, which the whole-record comparisons rely on: two
        // records loaded from the same settings then differ in nothing but the configuration
        // pointer. Memory from calloc has to go back through free, not delete.
        return static_cast<brivane_menu *>(std::calloc(1, sizeof(brivane_menu)));
    }
    static void release(brivane_menu *m)
    {
        // The configuration belongs to the record and must go first, while the pointer to it can
        // still be read. A null record or a null configuration is accepted, so a test that has
        // freed the configuration itself must set the pointer to null or it would be freed twice.
        if (m && m->configuration)
            configuration_free(m->configuration);
        std::free(m);
    }

    void write_ini(const std::string &text) { dir.write(INI, text); }
    std::string ini() const { return file_read(dir.path() + "/" + INI); }

    // Loads the settings from the file text given and saves them at once.
    std::string round_trip(const std::string &text)
    {
        write_ini(text);
        // EXPECT is used because the fatal ASSERT macros return without a value and cannot stand
        // in a function that returns a string. The text given must be readable to its end, since
        // otherwise the save refuses and returns 0.
        EXPECT_NE(brivane_configuration_load_apply(menu), nullptr);
        EXPECT_EQ(brivane_configuration_save(menu), 1);
        return ini();
    }
};

TEST_F(settings_test, without_a_file_every_default_is_used_and_written_in_table_order)
{
    configuration *config = brivane_configuration_load_apply(menu);
    ASSERT_NE(config, nullptr);
    // The pointer returned and the one in the record are the same object, so it is released once,
    // through the record.
    EXPECT_EQ(menu->configuration, config);
    EXPECT_EQ(menu->fading_enabled, 1);
    EXPECT_EQ(menu->opening_animation_enabled, 1);
    EXPECT_EQ(menu->adlib_enabled, 1);
    EXPECT_EQ(menu->gamepad_enabled, 1);
    EXPECT_EQ(menu->scrolling_screen_tiles_bordered, 1);
    // The record holds colours as one byte of three bits red, three green and two blue. The
    // default #1133AA gives 0x11 >> 5 = 0, 0x33 >> 5 = 1 and 0xAA >> 6 = 2, which is 0 + 1 * 4 + 2
    // = 0x06. #2255BB gives 1 * 32 + 2 * 4 + 2 = 0x2A in the same way.
    EXPECT_EQ(menu->colour_scrolling_screen_a, 0x06);
    EXPECT_EQ(menu->colour_scrolling_screen_b, 0x2A);
    EXPECT_EQ(menu->colour_scrolling_screen_cursor_exterior_light, 0xFF);
    EXPECT_EQ(menu->colour_actions_pane_cursor_interior_dark, colour332_from_rgb(0x77, 0x77, 0xFF));
    // Changed after the load, so that the file can show 3 and 5 only if the save takes the cursor
    // from the record and not from the configuration.
    menu->scrolling_screen.cursor_slot_x = 3;
    menu->scrolling_screen.cursor_slot_y = 5;
    EXPECT_EQ(brivane_configuration_save(menu), 1);
    EXPECT_EQ(ini(), default_file(3, 5));
    // The directory must hold this one name: the file written first under another name has to be
    // gone after the save.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{INI});
}

// Where a key's value lands in the menu record.
#define FIELD(f) offsetof(brivane_menu, f), sizeof(brivane_menu::f)

// Compares whole records as bytes instead of field by field. A key wired to the wrong field shows
// up twice: nothing changes inside the expected range, and a byte changes outside it. A new key
// needs a row here with a value that differs from its default, or the check for a change inside
// the range fails.
TEST_F(settings_test, each_key_sets_its_own_field_and_no_other)
{
    const struct {
        const char *group;
        const char *key;
        const char *value;
        // Offset and size come as a pair from FIELD, which expands to two initialisers. Together
        // they mark the bytes that the key may change.
        size_t offset;
        size_t size;
    } cases[] = {
        {"brivane", "fading_enabled", "0", FIELD(fading_enabled)},
        {"brivane", "opening_animation_enabled", "0", FIELD(opening_animation_enabled)},
        {"brivane", "adlib_enabled", "0", FIELD(adlib_enabled)},
        {"brivane", "gamepad_enabled", "2", FIELD(gamepad_enabled)},
        {"brivane", "gamepad_calibration_x_l", "123", FIELD(gamepad_calibration_x_l)},
        {"brivane", "gamepad_calibration_x_c", "123", FIELD(gamepad_calibration_x_c)},
        {"brivane", "gamepad_calibration_x_r", "123", FIELD(gamepad_calibration_x_r)},
        {"brivane", "gamepad_calibration_y_t", "123", FIELD(gamepad_calibration_y_t)},
        {"brivane", "gamepad_calibration_y_c", "123", FIELD(gamepad_calibration_y_c)},
        {"brivane", "gamepad_calibration_y_b", "123", FIELD(gamepad_calibration_y_b)},
        {"brivane", "scrolling_screen.cursor_slot_x", "123", FIELD(scrolling_screen.cursor_slot_x)},
        {"brivane", "scrolling_screen.cursor_slot_y", "123", FIELD(scrolling_screen.cursor_slot_y)},
        {"brivane_theme", "scrolling_screen_cursor_rounded", "0",
         FIELD(scrolling_screen_cursor_rounded)},
        {"brivane_theme", "scrolling_screen_tiles_rounded", "0",
         FIELD(scrolling_screen_tiles_rounded)},
        {"brivane_theme", "scrolling_screen_tiles_bordered", "0",
         FIELD(scrolling_screen_tiles_bordered)},
        {"brivane_theme", "colour_scrolling_screen_a", "#000", FIELD(colour_scrolling_screen_a)},
        {"brivane_theme", "colour_scrolling_screen_b", "#000", FIELD(colour_scrolling_screen_b)},
        {"brivane_theme", "colour_scrolling_screen_tile_border_tl", "#000",
         FIELD(colour_scrolling_screen_tile_border_tl)},
        {"brivane_theme", "colour_scrolling_screen_tile_border_br", "#000",
         FIELD(colour_scrolling_screen_tile_border_br)},
        {"brivane_theme", "colour_scrolling_screen_tile_slot_vacant", "#000",
         FIELD(colour_scrolling_screen_tile_slot_vacant)},
        {"brivane_theme", "colour_scrolling_screen_tile_slot_default_bg", "#000",
         FIELD(colour_scrolling_screen_tile_slot_default_bg)},
        {"brivane_theme", "colour_scrolling_screen_tile_slot_default_text", "#000",
         FIELD(colour_scrolling_screen_tile_slot_default_text)},
        // The two background colours also shade the font palettes: tested on their own.
        {"brivane_theme", "colour_status_bar_edge", "#000", FIELD(colour_status_bar_edge)},
        {"brivane_theme", "colour_status_bar_b", "#000", FIELD(colour_status_bar_b)},
        {"brivane_theme", "colour_actions_pane_edge", "#000", FIELD(colour_actions_pane_edge)},
        {"brivane_theme", "colour_actions_pane_b", "#000", FIELD(colour_actions_pane_b)},
        {"brivane_theme", "colour_scrolling_screen_cursor_exterior_light", "#000",
         FIELD(colour_scrolling_screen_cursor_exterior_light)},
        {"brivane_theme", "colour_scrolling_screen_cursor_interior_light", "#000",
         FIELD(colour_scrolling_screen_cursor_interior_light)},
        {"brivane_theme", "colour_scrolling_screen_cursor_exterior_dark", "#000",
         FIELD(colour_scrolling_screen_cursor_exterior_dark)},
        {"brivane_theme", "colour_scrolling_screen_cursor_interior_dark", "#000",
         FIELD(colour_scrolling_screen_cursor_interior_dark)},
        {"brivane_theme", "colour_actions_pane_cursor_exterior_light", "#000",
         FIELD(colour_actions_pane_cursor_exterior_light)},
        {"brivane_theme", "colour_actions_pane_cursor_interior_light", "#000",
         FIELD(colour_actions_pane_cursor_interior_light)},
        {"brivane_theme", "colour_actions_pane_cursor_exterior_dark", "#000",
         FIELD(colour_actions_pane_cursor_exterior_dark)},
        {"brivane_theme", "colour_actions_pane_cursor_interior_dark", "#000",
         FIELD(colour_actions_pane_cursor_interior_dark)},
        {"brivane_theme", "colour_actions_pane_item_text", "#000",
         FIELD(font_palette_actions_pane_item_text)},
        {"brivane_theme", "colour_status_bar_welcome_text", "#000",
         FIELD(font_palette_status_bar_welcome_text)},
        {"brivane_theme", "colour_status_bar_game_name_text", "#000",
         FIELD(font_palette_status_bar_game_name_text)},
        {"brivane_theme", "colour_status_bar_information_text", "#000",
         FIELD(font_palette_status_bar_information_text)},
        {"brivane_theme", "colour_status_bar_error_text", "#000",
         FIELD(font_palette_status_bar_error_text)},
    };
    // The baseline is loaded before the first write_ini, while the directory is still empty, so it
    // holds pure defaults. It stays in use through the whole loop.
    ASSERT_NE(brivane_configuration_load_apply(menu), nullptr);
    configuration_free(menu->configuration);
    // The configuration pointer is an address that differs from load to load. It is cleared in the
    // baseline and in each record compared, as it would otherwise count as a difference outside
    // the key's range.
    menu->configuration = nullptr;
    const auto *defaults = reinterpret_cast<const uint8_t *>(menu);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        brivane_menu *m = fresh_menu();
        write_ini(std::string("[") + c.group + "]\r\n" + c.key + "=" + c.value + "\r\n");
        ASSERT_NE(brivane_configuration_load_apply(m), nullptr);
        configuration_free(m->configuration);
        m->configuration = nullptr;
        const auto *read = reinterpret_cast<const uint8_t *>(m);
        size_t inside = 0;
        for (size_t i = 0; i < sizeof(brivane_menu); i++) {
            if (i >= c.offset && i < c.offset + c.size)
                inside += read[i] != defaults[i];
            else
                ASSERT_EQ(read[i], defaults[i]) << "byte " << i;
        }
        // One changed byte is enough to show that the value arrived. The bytes outside the field
        // were already checked in the loop, where the first difference ends the test.
        EXPECT_GT(inside, 0u);
        release(m);
    }
}

#undef FIELD

// The accepted forms are exactly three or six hex digits, in either case, with or without one
// leading #. A three-digit value doubles each digit, so #f80 becomes #FF8800. Text after a space
// is ignored, but a seventh digit makes the value invalid instead of being cut off.
TEST_F(settings_test, colour_is_read_as_three_or_six_digits_and_written_in_canonical_form)
{
    const struct {
        const char *value;
        const char *written;
        uint8_t colour332;
    } cases[] = {
        {"#f80", "#FF8800", colour332_from_rgb(0xFF, 0x88, 0x00)},
        {"1133aa", "#1133AA", 0x06},
        {"#1133AA and more", "#1133AA", 0x06},
        {"#abc", "#AABBCC", colour332_from_rgb(0xAA, 0xBB, 0xCC)},
        {"000", "#000000", 0x00},
        // Refused: the default #2255BB takes their place.
        {"#12345", "#2255BB", 0x2A},
        {"#1234567", "#2255BB", 0x2A},
        {"#12", "#2255BB", 0x2A},
        {"#", "#2255BB", 0x2A},
        {"##123", "#2255BB", 0x2A},
        {"blue", "#2255BB", 0x2A},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        brivane_menu *m = fresh_menu();
        write_ini(std::string("[brivane_theme]\r\ncolour_scrolling_screen_b=") + c.value + "\r\n");
        ASSERT_NE(brivane_configuration_load_apply(m), nullptr);
        // The record and the file are checked separately because they hold different precision:
        // the record has the one-byte colour, while the file keeps all six digits. A refused value
        // is replaced in both, so #12345 leaves 0x2A in the record and #2255BB in the file.
        EXPECT_EQ(m->colour_scrolling_screen_b, c.colour332);
        EXPECT_EQ(brivane_configuration_save(m), 1);
        EXPECT_EQ(value_in(ini(), "colour_scrolling_screen_b"), c.written);
        release(m);
    }
}

// The record gets a cleaned value while the configuration keeps the text. For the plain switches a
// non-zero number becomes 1, so fading_enabled=7 gives 1 in the record and 7 in the file. Text
// that does not start with a number, such as "off", is replaced by the default in both places. The
// joystick setting is stricter: 0, 1 and 2 pass and other numbers become 0, in the file too.
TEST_F(settings_test, options_are_switched_on_by_any_number_but_written_back_as_read)
{
    const struct {
        const char *line;
        // A pointer to member lets one loop read a different field for each row. It fits the
        // int32_t fields alone, so the one-byte colours have a table of their own.
        int32_t brivane_menu::*field;
        const char *key;
        int32_t in_menu;
        const char *written;
    } cases[] = {
        {"fading_enabled=7", &brivane_menu::fading_enabled, "fading_enabled", 1, "7"},
        {"fading_enabled=0", &brivane_menu::fading_enabled, "fading_enabled", 0, "0"},
        {"adlib_enabled=-2", &brivane_menu::adlib_enabled, "adlib_enabled", 1, "-2"},
        {"opening_animation_enabled=1x", &brivane_menu::opening_animation_enabled,
         "opening_animation_enabled", 1, "1x"},
        {"fading_enabled=off", &brivane_menu::fading_enabled, "fading_enabled", 1, "1"},
        {"gamepad_enabled=2", &brivane_menu::gamepad_enabled, "gamepad_enabled", 2, "2"},
        {"gamepad_enabled=0", &brivane_menu::gamepad_enabled, "gamepad_enabled", 0, "0"},
        {"gamepad_enabled=3", &brivane_menu::gamepad_enabled, "gamepad_enabled", 0, "0"},
        {"gamepad_enabled=-1", &brivane_menu::gamepad_enabled, "gamepad_enabled", 0, "0"},
        {"gamepad_enabled=2 or so", &brivane_menu::gamepad_enabled, "gamepad_enabled", 2,
         "2 or so"},
        {"gamepad_calibration_x_r=-700", &brivane_menu::gamepad_calibration_x_r,
         "gamepad_calibration_x_r", -700, "-700"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        brivane_menu *m = fresh_menu();
        write_ini(std::string("[brivane]\r\n") + c.line + "\r\n");
        ASSERT_NE(brivane_configuration_load_apply(m), nullptr);
        EXPECT_EQ(m->*c.field, c.in_menu);
        // The joystick stays off here so that the calibration is written as read.
        m->gamepad_enabled = 0;
        EXPECT_EQ(brivane_configuration_save(m), 1);
        // The row gamepad_enabled=2 still expects "2" although the record was just set to 0, so
        // this also shows that the save does not take the joystick setting from the record.
        EXPECT_EQ(value_in(ini(), c.key), c.written);
        release(m);
    }
}

// Nines, signs and numbers beyond 32 bits, in keys and values: each line is read in full, a
// number out of range is no number (its default is used and written), and the lines after it
// are still read.
TEST_F(settings_test, nines_signs_and_numbers_out_of_range_are_read_alike_on_every_build)
{
    const struct {
        const char *line;
        int32_t brivane_menu::*field;   // null: only the written value is checked
        int32_t in_menu;
        const char *key;
        const char *written;
    } cases[] = {
        {"scrolling_screen.cursor_slot_x=9", nullptr, 0, "scrolling_screen.cursor_slot_x", "9"},
        {"scrolling_screen.cursor_slot_x=19", nullptr, 0, "scrolling_screen.cursor_slot_x", "19"},
        {"scrolling_screen.cursor_slot_x=+9", nullptr, 0, "scrolling_screen.cursor_slot_x", "9"},
        {"scrolling_screen.cursor_slot_y=9", nullptr, 0, "scrolling_screen.cursor_slot_y", "9"},
        {"scrolling_screen.cursor_slot_y=99999999999", nullptr, 0, "scrolling_screen.cursor_slot_y",
         "0"},
        {"scrolling_screen.cursor_slot_y=-99999999999", nullptr, 0,
         "scrolling_screen.cursor_slot_y", "0"},
        {"fading_enabled=2147483648", &brivane_menu::fading_enabled, 1, "fading_enabled", "1"},
        {"fading_enabled=-2147483649", &brivane_menu::fading_enabled, 1, "fading_enabled", "1"},
        {"fading_enabled=4294967296", &brivane_menu::fading_enabled, 1, "fading_enabled", "1"},
        {"fading_enabled=+0", &brivane_menu::fading_enabled, 0, "fading_enabled", "+0"},
        {"adlib_enabled=-9", &brivane_menu::adlib_enabled, 1, "adlib_enabled", "-9"},
        {"opening_animation_enabled=2147483647", &brivane_menu::opening_animation_enabled, 1,
         "opening_animation_enabled", "2147483647"},
        {"gamepad_enabled=9", &brivane_menu::gamepad_enabled, 0, "gamepad_enabled", "0"},
        {"gamepad_enabled=+2", &brivane_menu::gamepad_enabled, 2, "gamepad_enabled", "+2"},
        {"gamepad_calibration_x_l=-29", &brivane_menu::gamepad_calibration_x_l, -29,
         "gamepad_calibration_x_l", "-29"},
        {"gamepad_calibration_y_b=+1999", &brivane_menu::gamepad_calibration_y_b, 1999,
         "gamepad_calibration_y_b", "+1999"},
        {"gamepad_calibration_x_c=-2147483648", &brivane_menu::gamepad_calibration_x_c, INT32_MIN,
         "gamepad_calibration_x_c", "-2147483648"},
        {"gamepad_calibration_x_r=99999999999", &brivane_menu::gamepad_calibration_x_r, 0,
         "gamepad_calibration_x_r", "0"},
        {"colour_scrolling_screen_a=#99AA99", nullptr, 0, "colour_scrolling_screen_a", "#99AA99"},
        {"key9-+=value-9+", nullptr, 0, "key9-+", "value-9+"},
        {"9=+-9", nullptr, 0, "9", "+-9"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        brivane_menu *m = fresh_menu();
        // The line after it shows that reading went on.
        write_ini(std::string("[brivane]\r\n") + c.line + "\r\nmarker=after\r\n");
        ASSERT_NE(brivane_configuration_load_apply(m), nullptr);
        if (c.field) {
            EXPECT_EQ(m->*c.field, c.in_menu);
        }
        // With the joystick on, the save would write the calibration from the record and the text
        // read, such as +1999, could not be checked.
        m->gamepad_enabled = 0;
        EXPECT_EQ(brivane_configuration_save(m), 1);
        EXPECT_EQ(value_in(ini(), c.key), c.written);
        EXPECT_EQ(value_in(ini(), "marker"), "after");
        release(m);
    }
}

TEST_F(settings_test, theme_switches_become_one_in_the_menu_and_the_cursor_slot_is_read)
{
    // The theme group stands before the main one on purpose, as the order of the groups must not
    // matter. The cursor row of -3 shows that the load takes slot numbers as they are, without
    // limiting them to a range.
    write_ini("[brivane_theme]\r\nscrolling_screen_cursor_rounded=0\r\n"
              "scrolling_screen_tiles_rounded=9\r\nscrolling_screen_tiles_bordered=nope\r\n"
              "[brivane]\r\nscrolling_screen.cursor_slot_x=25\r\n"
              "scrolling_screen.cursor_slot_y=-3\r\n");
    ASSERT_NE(brivane_configuration_load_apply(menu), nullptr);
    EXPECT_EQ(menu->scrolling_screen_cursor_rounded, 0);
    EXPECT_EQ(menu->scrolling_screen_tiles_rounded, 1);
    EXPECT_EQ(menu->scrolling_screen_tiles_bordered, 1);
    EXPECT_EQ(menu->scrolling_screen.cursor_slot_x, 25);
    EXPECT_EQ(menu->scrolling_screen.cursor_slot_y, -3);
    EXPECT_EQ(brivane_configuration_save(menu), 1);
    // The record has 1 for both switches, yet the file tells them apart: 9 is a number and is
    // kept, while "nope" is none and gives way to the default 1.
    EXPECT_EQ(value_in(ini(), "scrolling_screen_tiles_rounded"), "9");
    EXPECT_EQ(value_in(ini(), "scrolling_screen_tiles_bordered"), "1");
}

TEST_F(settings_test, calibration_is_saved_from_the_menu_only_while_the_joystick_is_enabled)
{
    const std::string calibration =
        "gamepad_calibration_x_l=28\r\ngamepad_calibration_x_c=348\r\n"
        "gamepad_calibration_x_r=668\r\ngamepad_calibration_y_t=30\r\n"
        "gamepad_calibration_y_c=350\r\ngamepad_calibration_y_b=670\r\n";
    // Both non-zero joystick settings must act alike when saving, so each is tried against the
    // same calibration lines.
    for (int enabled : {0, 1, 2}) {
        SCOPED_TRACE(enabled);
        brivane_menu *m = fresh_menu();
        write_ini("[brivane]\r\ngamepad_enabled=" + std::to_string(enabled) + "\r\n" + calibration);
        ASSERT_NE(brivane_configuration_load_apply(m), nullptr);
        // The load takes the calibration into the record even with the joystick off; it is the
        // save that depends on the setting.
        EXPECT_EQ(m->gamepad_calibration_x_c, 348);
        EXPECT_EQ(m->gamepad_calibration_y_b, 670);
        // What the quiet-pad key leaves, and a calibration screen's new readings.
        m->gamepad_calibration_x_l = 0;
        m->gamepad_calibration_x_c = 0;
        m->gamepad_calibration_x_r = 0;
        m->gamepad_calibration_y_t = 11;
        m->gamepad_calibration_y_c = 22;
        m->gamepad_calibration_y_b = 33;
        EXPECT_EQ(brivane_configuration_save(m), 1);
        const std::string file = ini();
        if (enabled == 0) {
            // With the joystick off the zeroes and new readings in the record must not reach the
            // file, so the six lines are searched as one block with their old numbers and order.
            EXPECT_NE(file.find(calibration), std::string::npos) << file;
        } else {
            EXPECT_NE(file.find("gamepad_calibration_x_l=0\r\ngamepad_calibration_x_c=0\r\n"
                                "gamepad_calibration_x_r=0\r\ngamepad_calibration_y_t=11\r\n"
                                "gamepad_calibration_y_c=22\r\ngamepad_calibration_y_b=33\r\n"),
                      std::string::npos)
                << file;
        }
        release(m);
    }
}

TEST_F(settings_test, file_is_written_back_without_comments_with_unknown_keys_in_place)
{
    // Covers what a save keeps and what it drops. Comment lines go, indented ones too, and so do
    // the spaces around an equals sign. Groups and keys that the module does not know stay where
    // they were, and defaults for missing keys are added after the keys already in their group.
    const std::string file = round_trip("; my settings\r\n"
                                        "[other]\r\n"
                                        "kept=as it was\r\n"
                                        "[brivane]\r\n"
                                        "  ; the joystick\r\n"
                                        "gamepad_enabled = 2\r\n"
                                        "mine=1\r\n");
    EXPECT_EQ(file.find(';'), std::string::npos);
    // Searching backwards from position 0 can match at the very start alone, so this tests what
    // the file begins with without scanning the rest.
    EXPECT_EQ(file.rfind("[other]\r\nkept=as it was\r\n\r\n[brivane]\r\ngamepad_enabled=2\r\n"
                         "mine=1\r\nfading_enabled=1\r\nopening_animation_enabled=1\r\n",
                         0),
              0u)
        << file;
    // The input has no theme group, so the save has to create one after the existing groups,
    // filled with the defaults.
    EXPECT_NE(file.find("\r\n\r\n[brivane_theme]\r\nscrolling_screen_cursor_rounded=1\r\n"),
              std::string::npos);
}

TEST_F(settings_test, text_colours_make_font_palettes_shaded_towards_their_own_background)
{
    // Grey text: lighter edges over a light background, darker ones over a dark background.
    const uint8_t grey = colour332_from_rgb(0x80, 0x80, 0x80);
    chr_font_palette over_light{};
    chr_font_palette over_dark{};
    chr_font_palette_derive_from_332(&over_light, grey, 1);
    chr_font_palette_derive_from_332(&over_dark, grey, 0);
    // If both palettes had the same first entry, the comparisons below could not tell which
    // background was used, so the test stops here in that case.
    ASSERT_NE(over_light.entries[1].colour332, over_dark.entries[1].colour332);

    const struct {
        const char *actions_pane_a;
        const char *status_bar_a;
        bool pane_light;
        bool bar_light;
    } cases[] = {
        {"#FFFFFF", "#000000", true, false},
        {"#000000", "#FFFFFF", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.actions_pane_a);
        brivane_menu *m = fresh_menu();
        write_ini(std::string("[brivane_theme]\r\ncolour_actions_pane_a=") + c.actions_pane_a +
                  "\r\ncolour_status_bar_a=" + c.status_bar_a +
                  "\r\ncolour_actions_pane_item_text=#808080"
                  "\r\ncolour_status_bar_welcome_text=#808080"
                  "\r\ncolour_status_bar_game_name_text=#808080"
                  "\r\ncolour_status_bar_information_text=#808080"
                  "\r\ncolour_status_bar_error_text=#808080\r\n");
        ASSERT_NE(brivane_configuration_load_apply(m), nullptr);
        const chr_font_palette &pane = c.pane_light ? over_light : over_dark;
        const chr_font_palette &bar = c.bar_light ? over_light : over_dark;
        // Entry 0 is left out of the comparison; the shades that depend on the background are
        // looked for from entry 1 on.
        for (int v = 1; v < CHR_FONT_PALETTE_LENGTH; v++) {
            SCOPED_TRACE(v);
            EXPECT_EQ(m->font_palette_actions_pane_item_text.entries[v].colour332,
                      pane.entries[v].colour332);
            for (const chr_font_palette *p : {&m->font_palette_status_bar_welcome_text,
                                              &m->font_palette_status_bar_game_name_text,
                                              &m->font_palette_status_bar_information_text,
                                              &m->font_palette_status_bar_error_text})
                EXPECT_EQ(p->entries[v].colour332, bar.entries[v].colour332);
        }
        release(m);
    }
}

TEST_F(settings_test, each_text_colour_goes_to_its_own_font_palette)
{
    // Five different colours, so that two keys swapped between palettes cannot go unnoticed. In
    // the one-byte form red is 0xE0, green 0x1C, blue 0x03, yellow 0xE0 + 0x1C = 0xFC and magenta
    // 0xE0 + 0x03 = 0xE3.
    write_ini("[brivane_theme]\r\n"
              "colour_actions_pane_item_text=#FF0000\r\n"
              "colour_status_bar_welcome_text=#00FF00\r\n"
              "colour_status_bar_game_name_text=#0000FF\r\n"
              "colour_status_bar_information_text=#FFFF00\r\n"
              "colour_status_bar_error_text=#f0f\r\n");
    ASSERT_NE(brivane_configuration_load_apply(menu), nullptr);
    // Entry 6 is the text colour itself.
    EXPECT_EQ(menu->font_palette_actions_pane_item_text.entries[6].colour332, 0xE0);
    EXPECT_EQ(menu->font_palette_status_bar_welcome_text.entries[6].colour332, 0x1C);
    EXPECT_EQ(menu->font_palette_status_bar_game_name_text.entries[6].colour332, 0x03);
    EXPECT_EQ(menu->font_palette_status_bar_information_text.entries[6].colour332, 0xFC);
    EXPECT_EQ(menu->font_palette_status_bar_error_text.entries[6].colour332, 0xE3);
    EXPECT_EQ(brivane_configuration_save(menu), 1);
    EXPECT_EQ(value_in(ini(), "colour_status_bar_error_text"), "#FF00FF");
}

// Fixed fault: reading stopped at a bad line and the save then replaced everything after it
// with defaults; now such a file is not written back at all.
TEST_F(settings_test, file_whose_reading_stopped_early_is_not_written_back)
{
    const struct {
        const char *what;
        std::string bad_line;
    } cases[] = {
        {"a line without =", "just words\r\n"},
        {"an empty value", "adlib_enabled=\r\n"},
        {"a header outside the name characters", "[:theme]\r\n"},
        {"a line longer than 255 characters", "title=" + std::string(300, 'x') + "\r\n"},
        // Fixed fault: a line that starts with a NUL was a blank line, so a run of NULs as
        // long as a sparse file's was read to its end.
        {"a line that starts with a NUL", std::string("\0\0\0\r\n", 5)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Settings stand on both sides of the bad line, with values other than the defaults. That
        // makes it visible where reading stopped: fading_enabled=0 arrives, while the second
        // adlib_enabled and the status bar colour do not.
        const std::string file = "[brivane]\r\nfading_enabled=0\r\n" + c.bad_line +
                                 "adlib_enabled=0\r\n[brivane_theme]\r\n"
                                 "colour_status_bar_a=#000000\r\n";
        brivane_menu *m = fresh_menu();
        write_ini(file);
        ASSERT_NE(brivane_configuration_load_apply(m), nullptr);
        // The program runs with what was read and defaults for the rest.
        EXPECT_EQ(m->fading_enabled, 0);
        EXPECT_EQ(m->adlib_enabled, 1);
        EXPECT_EQ(m->colour_status_bar_a, colour332_from_rgb(0x22, 0x99, 0xDD));
        // A real change is waiting to be saved, so the refusal below cannot come from there being
        // nothing to write. Losing the new cursor position is accepted in order to keep the lines
        // that were not read.
        m->scrolling_screen.cursor_slot_x = 4;
        EXPECT_EQ(brivane_configuration_save(m), 0);
        EXPECT_EQ(ini(), file);
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{INI});
        release(m);
    }
}

// Fixed fault: a failing write left BRIVANE.INI truncated or half written; now it stays as it
// was and no other file is left behind.
TEST_F(settings_test, failed_write_leaves_the_old_file_whole)
{
    const std::string file = "[brivane]\r\nfading_enabled=0\r\n";
    write_ini(file);
    ASSERT_NE(brivane_configuration_load_apply(menu), nullptr);
    {
        // The block limits the full disk to the save. The object is gone before the file is read
        // back and the directory listed.
        disk_full full;
        EXPECT_EQ(brivane_configuration_save(menu), 0);
    }
    EXPECT_EQ(ini(), file);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{INI});
}

// Fixed faults: a BRIVANE.INI that could not be opened (another user's file of mode 600) was
// taken for absent and replaced by defaults on exit; a device or a pipe at the name was read
// for ever. Both now give the defaults and are not written over. Root opens any file, so
// the unreadable file is tried as another user.
TEST_F(settings_test, file_that_cannot_be_read_gives_defaults_and_is_left_alone)
{
    const std::string file = "[brivane]\r\nfading_enabled=0\r\n";
    write_ini(file);
    ASSERT_EQ(chmod(INI.c_str(), 0600), 0);
    // The directory is open to everyone, so the other user could create and rename files in it. A
    // refusal to save must therefore come from the unreadable file and not from the directory.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const int code = run_without_root([&] {
        brivane_menu *m = fresh_menu();
        const bool defaults = brivane_configuration_load_apply(m) && m->fading_enabled == 1;
        const int16_t saved = brivane_configuration_save(m);
        release(m);
        // The child reports through its exit code: 0 means defaults in use and no save, 1 means
        // the file was written, 2 means the defaults were not in use. The file says
        // fading_enabled=0, so a 1 in the record can only be the default.
        return defaults ? saved : 2;
    });
    // A skip leaves the function at once, so the devices below are not tried either.
    if (code < 0)
        GTEST_SKIP() << "cannot give up root here";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ini(), file);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{INI});

    // The name has to be free, as symlink fails on one that exists.
    std::remove(INI.c_str());
    // The two devices differ in how they read: /dev/zero delivers bytes without end, so a reader
    // waiting for the end would hang, while /dev/null ends at once and could pass for an empty
    // file.
    for (const char *device : {"/dev/zero", "/dev/null"}) {
        SCOPED_TRACE(device);
        ASSERT_EQ(symlink(device, INI.c_str()), 0);
        brivane_menu *m = fresh_menu();
        ASSERT_NE(brivane_configuration_load_apply(m), nullptr);
        EXPECT_EQ(m->fading_enabled, 1);
        EXPECT_EQ(brivane_configuration_save(m), 0);
        // Renaming a new file onto this name would replace the link by a regular file, so the link
        // still being there shows that no such rename happened.
        EXPECT_TRUE(std::filesystem::is_symlink(INI));
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{INI});
        release(m);
        // This removes the link and not the device it points to, and frees the name for the next
        // round.
        std::remove(INI.c_str());
    }
}

TEST_F(settings_test, file_that_cannot_be_written_is_left_alone)
{
    const std::string file = "[brivane]\r\nfading_enabled=0\r\n";
    // A directory under the file's name can be neither read as settings nor replaced by a file,
    // even by root, so this case needs no change of user.
    std::filesystem::create_directory(INI);
    brivane_menu *m = fresh_menu();
    ASSERT_NE(brivane_configuration_load_apply(m), nullptr);
    EXPECT_EQ(brivane_configuration_save(m), 0);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{INI});
    // Nothing may have been put inside the directory either.
    EXPECT_TRUE(std::filesystem::is_empty(INI));
    release(m);
}

// Fixed fault: two launchers leaving at once both wrote BRIVANE.NEW, and the one whose rename
// then found it gone removed BRIVANE.INI. Two processes now save side by side, each checking
// after every save that a whole file stands in place.
TEST_F(settings_test, two_launchers_leaving_at_once_never_lose_the_file)
{
    constexpr int ROUNDS = 200;
    // A forked child gets a copy of the stdio buffers, so pending output is written out first and
    // cannot appear twice.
    std::fflush(nullptr);
    pid_t children[2];
    for (int who = 0; who < 2; who++) {
        children[who] = fork();
        ASSERT_GE(children[who], 0);
        if (children[who] == 0) {
            int lost = 0;
            for (int round = 0; round < ROUNDS; round++) {
                brivane_menu *m = fresh_menu();
                if (!brivane_configuration_load_apply(m))
                    _exit(2);
                // The processes write different columns, 0 and 1, so either of two complete files
                // may be in place at a time. Whatever column the other process left is overwritten
                // here before the save.
                m->scrolling_screen.cursor_slot_x = who;
                if (brivane_configuration_save(m) != 1)
                    lost++;
                // Between this process's save and this read the other one may have saved as well,
                // so both texts are accepted. A missing, mixed or half-written file matches
                // neither and is counted.
                const std::string now = ini();
                if (now != default_file(0, 0) && now != default_file(1, 0))
                    lost++;
                release(m);
            }
            // Leaves with _exit so that the child runs neither the rest of the test nor the
            // fixture's destructors, which belong to the parent. Status 0 means that no round lost
            // anything, 1 that some did, 2 that a load failed.
            _exit(lost == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        // Both children are waited for before the directory is listed, as a name in use during a
        // save could otherwise still be there.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{INI});
}

TEST_F(settings_test, directory_that_cannot_be_written_gets_no_file)
{
    // No ordinary file can be created in /proc, even by root, so the save fails without any change
    // of rights. TearDown leads back from here through the absolute path kept in home.
    ASSERT_EQ(chdir("/proc"), 0);
    ASSERT_NE(brivane_configuration_load_apply(menu), nullptr);
    EXPECT_EQ(menu->fading_enabled, 1);
    EXPECT_EQ(brivane_configuration_save(menu), 0);
    EXPECT_FALSE(std::filesystem::exists("/proc/" + INI));
    EXPECT_FALSE(std::filesystem::exists("/proc/" + INI_NEW));
}

// A read-only file is the user's: writing beside it and renaming would replace it. Root
// writes through the read-only bit, so the save runs in a child that gives up root.
TEST_F(settings_test, read_only_file_is_left_alone)
{
    const std::string file = "[brivane]\r\nfading_enabled=0\r\n";
    write_ini(file);
    ASSERT_EQ(chmod(INI.c_str(), 0444), 0);
    // With the directory writable for all, the other user could replace the file by a rename in
    // spite of its mode 0444. The save must therefore refuse because of the file itself.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const int code = run_without_root([&] {
        brivane_menu *m = fresh_menu();
        const bool loaded = brivane_configuration_load_apply(m) && m->fading_enabled == 0;
        m->scrolling_screen.cursor_slot_x = 4;
        // The file can be read, so the load must deliver fading_enabled=0. Exit code 0 then stands
        // for loaded and not saved, 1 for saved, and 2 for a load that went wrong.
        return loaded ? brivane_configuration_save(m) : 2;
    });
    if (code < 0)
        GTEST_SKIP() << "cannot give up root here";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ini(), file);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{INI});
}

TEST_F(settings_test, save_replaces_an_older_file_whole)
{
    // The 5000 empty lines make the old file longer than the new one. If the save wrote over it
    // without shortening it, some of them would remain at the end.
    write_ini("[brivane]\r\nscrolling_screen.cursor_slot_x=9\r\n" + std::string(5000, '\n'));
    ASSERT_NE(brivane_configuration_load_apply(menu), nullptr);
    menu->scrolling_screen.cursor_slot_x = 3;
    menu->scrolling_screen.cursor_slot_y = 5;
    EXPECT_EQ(brivane_configuration_save(menu), 1);
    // The key read keeps its place at the top of its group; nothing of the longer old file
    // stays at the end.
    std::string expected = default_file(3, 5);
    const std::string slot_x = "scrolling_screen.cursor_slot_x=3\r\n";
    // The expected text is built from the default file by moving one line: it is cut from its
    // table position and put right behind the header, which is 11 characters long with its line
    // end.
    expected.erase(expected.find(slot_x), slot_x.size());
    expected.insert(std::strlen("[brivane]\r\n"), slot_x);
    EXPECT_EQ(ini(), expected);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{INI});
}

// Fails the first allocation of a load, then the second, and so on until a load gets through
// without reaching the failing one. Whatever fails, one of three results must follow: no
// configuration at all, a configuration marked as incomplete that is not saved, or a record equal
// to that of an undisturbed load.
TEST_F(settings_test, running_out_of_memory_while_loading_loses_no_setting)
{
    // The values make the load do more than store lines: 7 is outside the joystick range and is
    // replaced by 0, #fff is rewritten as #FFFFFF, and the missing keys get defaults. Each of
    // these is a further place where memory can run out.
    const std::string file = "[brivane]\r\ngamepad_enabled=7\r\nfading_enabled=0\r\n"
                             "[brivane_theme]\r\ncolour_status_bar_a=#fff\r\n";
    write_ini(file);
    brivane_menu *reference = fresh_menu();
    ASSERT_NE(brivane_configuration_load_apply(reference), nullptr);
    configuration_free(reference->configuration);
    reference->configuration = nullptr;

    bool stopped_reading = false;
    bool completed = false;
    for (unsigned long n = 1;; n++) {
        SCOPED_TRACE(n);
        // A bound for the loop, which otherwise ends only when a load makes fewer than n
        // allocations.
        ASSERT_LT(n, 2000u);
        // Written anew in each round because a save in the round before may have replaced it with
        // the completed file.
        write_ini(file);
        brivane_menu *m = fresh_menu();
        // Counted after the file and the record have been made, so that the numbering covers the
        // load alone.
        const unsigned long before = memory_allocation_count();
        memory_fail_allocation(n);
        configuration *config = brivane_configuration_load_apply(m);
        // Switched off before anything else runs, so that the checks and the save below work with
        // normal memory.
        memory_fail_allocation(0);
        // Tells whether the load got as far as allocation n. If an undisturbed load needs 40,
        // round 40 still fails one, while round 41 sees a difference of 40, runs undisturbed and
        // is the last.
        const bool failed_one = memory_allocation_count() - before >= n;
        // This branch must come first: config is null here, and the next condition reads through
        // it.
        if (n <= 2) {
            // The configuration and its group list: nothing else is done.
            EXPECT_EQ(config, nullptr);
            EXPECT_EQ(m->configuration, nullptr);
            EXPECT_EQ(m->fading_enabled, 0);
        } else if (config->read_incomplete) {
            // A line dropped for want of memory: the file is not written over.
            stopped_reading = true;
            EXPECT_EQ(brivane_configuration_save(m), 0);
            EXPECT_EQ(ini(), file);
        } else {
            // A default or a canonical colour not stored: the record has it all the same,
            // and so does the next run from the file written now.
            completed = true;
            // The pointer is set aside for the bytewise comparison, as the reference has none, and
            // put back afterwards because the save needs it and release frees it.
            m->configuration = nullptr;
            EXPECT_EQ(std::memcmp(m, reference, sizeof *m), 0);
            m->configuration = config;
            EXPECT_EQ(brivane_configuration_save(m), 1);
            brivane_menu *next = fresh_menu();
            ASSERT_NE(brivane_configuration_load_apply(next), nullptr);
            configuration_free(next->configuration);
            next->configuration = nullptr;
            EXPECT_EQ(std::memcmp(next, reference, sizeof *next), 0);
            release(next);
        }
        release(m);
        // The check comes at the end of the round, so the load that ran undisturbed has been
        // compared as well.
        if (!failed_one)
            break;
    }
    // Guards against a loop that passes without having met both kinds of result.
    EXPECT_TRUE(stopped_reading);
    EXPECT_TRUE(completed);
    release(reference);
}

TEST_F(settings_test, hex_digits_decode_in_either_case_and_encode_in_upper_case)
{
    const struct {
        char ch;
        // The refused characters are the direct neighbours of the three digit ranges: / and :
        // around 0 to 9, @ and G around A to F, the backquote and g around a to f. An error of one
        // at a range limit is caught there. The result -1 means no digit.
        int16_t value;
    } digits[] = {{'0', 0},  {'9', 9},  {'A', 10}, {'F', 15}, {'a', 10}, {'f', 15}, {'\0', -1},
                  {'/', -1}, {':', -1}, {'@', -1}, {'G', -1}, {'`', -1}, {'g', -1}, {'#', -1}};
    for (const auto &d : digits)
        EXPECT_EQ(hex_decode_nybble(d.ch), d.value) << d.ch;
    EXPECT_EQ(hex_encode_nybble(0), '0');
    EXPECT_EQ(hex_encode_nybble(9), '9');
    EXPECT_EQ(hex_encode_nybble(10), 'A');
    EXPECT_EQ(hex_encode_nybble(15), 'F');

    char text[10];
    // The asterisks show how far the encoder writes: seven characters and a NUL fill eight bytes,
    // and the ninth must still be an asterisk. The leading zero of 0x0A has to appear, as the
    // digits are counted when reading.
    std::memset(text, '*', sizeof text);
    colour_encode_hex_string(colour{0x0A, 0xBC, 0xF0}, text);
    EXPECT_EQ(std::string(text, 9), std::string("#0ABCF0\0*", 9));

    // Three known values, so that a refused string can be seen to leave the colour untouched.
    // "#12g" has a valid length and fails on its last digit, after two good ones, and must not
    // leave a partly changed colour either.
    colour c{1, 2, 3};
    for (const char *refused : {"", "#", "12", "1234", "12345", "1234567", "#12g"}) {
        EXPECT_EQ(colour_decode_hex_string(refused, &c), 0) << refused;
        EXPECT_EQ(c.red, 1);
        EXPECT_EQ(c.green, 2);
        EXPECT_EQ(c.blue, 3);
    }
    EXPECT_EQ(colour_decode_hex_string("#FfF", &c), 1);
    EXPECT_EQ(c.red, 255);
    EXPECT_EQ(c.blue, 255);
}

TEST_F(settings_test, contract_violations_fail_the_assertion_naming_the_expression)
{
    const struct {
        std::function<void()> call;
        const char *report;
    } cases[] = {
        {[] { brivane_configuration_load_apply(nullptr); },
         "SRC/MAIN \\([0-9]+\\) menu : brivane_configuration_load_apply"},
        {[this] { brivane_configuration_save(menu); },
         "\\) menu->configuration : brivane_configuration_save"},
        {[] { hex_encode_nybble(16); }, "\\) 0 : hex_encode_nybble"},
        {[this] {
             // This runs in the child that EXPECT_EXIT starts, so the parent's record keeps its
             // null configuration. The default #1234 has five characters and is neither six digits
             // nor a # with six.
             menu->configuration = configuration_allocate();
             configuration_load_colour_string_or_fail_with_and_set_as_332(menu->configuration, "g",
                                                                          "k", "#1234");
         },
         "\\) \\(strlen\\(default_colour_string\\) == 6\\) \\|\\| "
         "\\(\\(default_colour_string\\[0\\] == '#'\\) && "
         "\\(strlen\\(default_colour_string\\) == 7\\)\\) : "
         "configuration_load_colour_string_or_fail_with_and_set_as_332"},
    };
    for (const auto &c : cases) {
        EXPECT_EXIT(
            {
                std::fflush(stdout);
                dup2(2, 1);
                c.call();
            },
            ::testing::ExitedWithCode(255), c.report);
    }
}
