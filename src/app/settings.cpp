// settings: BRIVANE.INI read into the menu record with every default, check and colour rule,
// and written back at exit, completed, in canonical form, without ever losing what was there.
#define BRIVANE_SOURCE_PATH "SRC/MAIN"
#include "app/settings.h"

#include <cerrno>
#include <cstdio>
// strlen unqualified, as the default colour's assertion names it.
#include <string.h>

#include "assertion.h"
#include "hardware/col332.h"
#include "config.h"
#include "filerepl.h"
#include "pc.h"

namespace {

// Written whole beside the old one and renamed over it (filerepl), so a failed write never
// leaves a truncated BRIVANE.INI.
constexpr char SETTINGS_FILE[] = "BRIVANE.INI";

constexpr char GROUP[] = "brivane";
constexpr char GROUP_THEME[] = "brivane_theme";
constexpr char KEY_GAMEPAD_ENABLED[] = "gamepad_enabled";
constexpr char KEY_CURSOR_SLOT_X[] = "scrolling_screen.cursor_slot_x";
constexpr char KEY_CURSOR_SLOT_Y[] = "scrolling_screen.cursor_slot_y";

// gamepad_enabled: 0 no joystick, 1 the game port read directly, 2 through the BIOS.

// "#" and six hexadecimal digits and a terminator.
constexpr int COLOUR_TEXT_LENGTH = 8;
constexpr int HEX_DIGITS_SHORT = 3;
constexpr int HEX_DIGITS_LONG = 6;
// One hexadecimal digit d in the short form stands for dd, so F gives 255.
constexpr int SHORT_DIGIT_SCALE = 17;

struct integer_setting {
    const char *group;
    const char *key;
    int32_t fallback;
    int32_t *field;
};

struct number_field {
    const char *key;
    int32_t *field;
};

constexpr int CALIBRATION_VALUES = 6;

// The joystick's calibration in the record, with its keys, in the order a new file holds them.
struct calibration_fields {
    number_field values[CALIBRATION_VALUES];
};

calibration_fields calibration_of(brivane_menu *menu)
{
    return {{
        {"gamepad_calibration_x_l", &menu->gamepad_calibration_x_l},
        {"gamepad_calibration_x_c", &menu->gamepad_calibration_x_c},
        {"gamepad_calibration_x_r", &menu->gamepad_calibration_x_r},
        {"gamepad_calibration_y_t", &menu->gamepad_calibration_y_t},
        {"gamepad_calibration_y_c", &menu->gamepad_calibration_y_c},
        {"gamepad_calibration_y_b", &menu->gamepad_calibration_y_b},
    }};
}

// The setting's value from the configuration, or its fallback, which then goes into the
// configuration too.
void integer_load(configuration *config, const integer_setting &s)
{
    if (!configuration_get_value_long_int(config, s.group, s.key, s.field)) {
        configuration_set_value_long_int(config, s.group, s.key, s.fallback);
        *s.field = s.fallback;
    }
}

struct colour_setting {
    const char *key;
    const char *fallback;
    uint8_t *field;
};

struct text_colour_setting {
    const char *key;
    const char *fallback;
    chr_font_palette *palette;
    uint8_t background;
};

// Any value but 0 switches the option on; only the record sees the 1, the file keeps its text.
void switch_normalise(int32_t *field)
{
    if (*field != 0)
        *field = 1;
}

}   // namespace

// Creates the menu's configuration (stored in menu->configuration, owned by the record and
// released with configuration_free), reads BRIVANE.INI into it when the file is there (one
// that is there but cannot be read, or is no file, is marked read_incomplete), and
// fills every setting of the record: a missing or unreadable value takes its default, which
// is also stored in the configuration, and every colour is stored in the form #RRGGBB.
// Returns the configuration, or null when it cannot be allocated; then nothing else was
// done. Running out of memory later leaves a setting's key out of the configuration but
// still gives the record its value.
configuration *brivane_configuration_load_apply(brivane_menu *menu)
{
    BRIVANE_ASSERT(menu);
    configuration *config = configuration_allocate();
    menu->configuration = config;
    if (!config)
        return nullptr;

    // A file that is there but cannot be read (unreadable, a directory, a device) gives the
    // defaults like a missing one, but it holds what the configuration lacks: it is not written
    // over at exit.
    FILE *file = nullptr;
    errno = 0;
    if (!pc_dos_name_is_device(SETTINGS_FILE))
        file = std::fopen(SETTINGS_FILE, "rb");
    if (file) {
        configuration_fread(config, file);
        std::fclose(file);
    } else if (errno != ENOENT) {
        config->read_incomplete = 1;
    }

    // In this order the keys of a new file are written: the switches, the calibration, the
    // cursor's slot and the theme's shapes.
    const integer_setting switches[] = {
        {GROUP, "fading_enabled", 1, &menu->fading_enabled},
        {GROUP, "opening_animation_enabled", 1, &menu->opening_animation_enabled},
        {GROUP, "adlib_enabled", 1, &menu->adlib_enabled},
        {GROUP, KEY_GAMEPAD_ENABLED, 1, &menu->gamepad_enabled},
    };
    const integer_setting after_calibration[] = {
        {GROUP, KEY_CURSOR_SLOT_X, 0, &menu->scrolling_screen.cursor_slot_x},
        {GROUP, KEY_CURSOR_SLOT_Y, 0, &menu->scrolling_screen.cursor_slot_y},
        {GROUP_THEME, "scrolling_screen_cursor_rounded", 1, &menu->scrolling_screen_cursor_rounded},
        {GROUP_THEME, "scrolling_screen_tiles_rounded", 1, &menu->scrolling_screen_tiles_rounded},
        {GROUP_THEME, "scrolling_screen_tiles_bordered", 1, &menu->scrolling_screen_tiles_bordered},
    };
    for (const integer_setting &s : switches)
        integer_load(config, s);
    for (const number_field &n : calibration_of(menu).values)
        integer_load(config, {GROUP, n.key, 0, n.field});
    for (const integer_setting &s : after_calibration)
        integer_load(config, s);

    switch_normalise(&menu->fading_enabled);
    switch_normalise(&menu->opening_animation_enabled);
    switch_normalise(&menu->adlib_enabled);
    if (menu->gamepad_enabled < 0 || menu->gamepad_enabled > GAMEPAD_MODE_BIOS) {
        menu->gamepad_enabled = GAMEPAD_MODE_OFF;
        configuration_set_value_long_int(config, GROUP, KEY_GAMEPAD_ENABLED, 0);
    }
    switch_normalise(&menu->scrolling_screen_cursor_rounded);
    switch_normalise(&menu->scrolling_screen_tiles_rounded);
    switch_normalise(&menu->scrolling_screen_tiles_bordered);

    const colour_setting colours[] = {
        {"colour_scrolling_screen_a", "#1133AA", &menu->colour_scrolling_screen_a},
        {"colour_scrolling_screen_b", "#2255BB", &menu->colour_scrolling_screen_b},
        {"colour_scrolling_screen_tile_border_tl", "#1166CC",
         &menu->colour_scrolling_screen_tile_border_tl},
        {"colour_scrolling_screen_tile_border_br", "#1199FF",
         &menu->colour_scrolling_screen_tile_border_br},
        {"colour_scrolling_screen_tile_slot_vacant", "#202030",
         &menu->colour_scrolling_screen_tile_slot_vacant},
        {"colour_scrolling_screen_tile_slot_default_bg", "#113088",
         &menu->colour_scrolling_screen_tile_slot_default_bg},
        {"colour_scrolling_screen_tile_slot_default_text", "#CCFFFF",
         &menu->colour_scrolling_screen_tile_slot_default_text},
        {"colour_status_bar_edge", "#44AAEE", &menu->colour_status_bar_edge},
        {"colour_status_bar_a", "#2299DD", &menu->colour_status_bar_a},
        {"colour_status_bar_b", "#1166DD", &menu->colour_status_bar_b},
        {"colour_actions_pane_edge", "#AAAAFF", &menu->colour_actions_pane_edge},
        {"colour_actions_pane_a", "#4477AA", &menu->colour_actions_pane_a},
        {"colour_actions_pane_b", "#6699CC", &menu->colour_actions_pane_b},
        {"colour_scrolling_screen_cursor_exterior_light", "#FFFFFF",
         &menu->colour_scrolling_screen_cursor_exterior_light},
        {"colour_scrolling_screen_cursor_interior_light", "#CCCCCC",
         &menu->colour_scrolling_screen_cursor_interior_light},
        {"colour_scrolling_screen_cursor_exterior_dark", "#AAAAAA",
         &menu->colour_scrolling_screen_cursor_exterior_dark},
        {"colour_scrolling_screen_cursor_interior_dark", "#999999",
         &menu->colour_scrolling_screen_cursor_interior_dark},
        {"colour_actions_pane_cursor_exterior_light", "#FFFFFF",
         &menu->colour_actions_pane_cursor_exterior_light},
        {"colour_actions_pane_cursor_interior_light", "#AAAAFF",
         &menu->colour_actions_pane_cursor_interior_light},
        {"colour_actions_pane_cursor_exterior_dark", "#AAAAFF",
         &menu->colour_actions_pane_cursor_exterior_dark},
        {"colour_actions_pane_cursor_interior_dark", "#7777FF",
         &menu->colour_actions_pane_cursor_interior_dark},
    };
    for (const colour_setting &s : colours)
        *s.field = configuration_load_colour_string_or_fail_with_and_set_as_332(config, GROUP_THEME,
                                                                                s.key, s.fallback);

    // The backgrounds were loaded with the plain colours above.
    const text_colour_setting texts[] = {
        {"colour_actions_pane_item_text", "#FFFFFF", &menu->font_palette_actions_pane_item_text,
         menu->colour_actions_pane_a},
        {"colour_status_bar_welcome_text", "#AAFFFF", &menu->font_palette_status_bar_welcome_text,
         menu->colour_status_bar_a},
        {"colour_status_bar_game_name_text", "#FFFFFF",
         &menu->font_palette_status_bar_game_name_text, menu->colour_status_bar_a},
        {"colour_status_bar_information_text", "#AAFFFF",
         &menu->font_palette_status_bar_information_text, menu->colour_status_bar_a},
        {"colour_status_bar_error_text", "#FFCC99", &menu->font_palette_status_bar_error_text,
         menu->colour_status_bar_a},
    };
    for (const text_colour_setting &s : texts) {
        const uint8_t text =
            colour332_from_colour(configuration_load_colour_string_or_fail_with_and_set(
                config, GROUP_THEME, s.key, s.fallback));
        chr_font_palette_derive_from_332(s.palette, text,
                                         colour332_darker_than(text, s.background));
    }
    return config;
}

// Writes the menu's configuration to BRIVANE.INI with the cursor slot and, while the joystick
// is enabled, the calibration of the record. Returns 1 when the file was replaced; 0, leaving
// any BRIVANE.INI exactly as it was, when the reading at start-up stopped before the end of
// the file or it was there but could not be read (writing would lose what it holds), when
// BRIVANE.INI is there but cannot be both read and written (read-only, unreadable, a
// directory, a device), or when the new file cannot be created, written, closed or renamed.
// On a library that cannot rename onto a file, a rename failing after the old file was removed
// leaves the settings in the new file under its own name (BRIVANE.~00 or a later number).
int16_t brivane_configuration_save(brivane_menu *menu)
{
    BRIVANE_ASSERT(menu);
    BRIVANE_ASSERT(menu->configuration);
    configuration *config = menu->configuration;
    filerepl replacement;
    if (config->read_incomplete || !filerepl_begin(&replacement, SETTINGS_FILE))
        return 0;

    configuration_set_value_long_int(config, GROUP, KEY_CURSOR_SLOT_X,
                                     menu->scrolling_screen.cursor_slot_x);
    configuration_set_value_long_int(config, GROUP, KEY_CURSOR_SLOT_Y,
                                     menu->scrolling_screen.cursor_slot_y);
    // With the joystick off the calibration keys keep what was read at start-up.
    if (menu->gamepad_enabled != GAMEPAD_MODE_OFF) {
        for (const number_field &n : calibration_of(menu).values)
            configuration_set_value_long_int(config, GROUP, n.key, *n.field);
    }

    if (!configuration_fwrite(config, replacement.file)) {
        filerepl_abandon(&replacement);
        return 0;
    }
    return filerepl_commit(&replacement);
}

// The colour stored under group_name and key when it reads as three or six hexadecimal
// digits (with or without '#'), else the default's colour; either way the configuration then
// holds it as '#' and six upper-case digits (unless memory is exhausted, and then the value
// stays as it was). The default must be well formed.
colour configuration_load_colour_string_or_fail_with_and_set(configuration *config,
                                                             const char *group_name,
                                                             const char *key,
                                                             const char *default_colour_string)
{
    BRIVANE_ASSERT(config);
    BRIVANE_ASSERT(group_name);
    BRIVANE_ASSERT(key);
    BRIVANE_ASSERT(default_colour_string);
    BRIVANE_ASSERT((strlen(default_colour_string) == 6) ||
                   ((default_colour_string[0] == '#') && (strlen(default_colour_string) == 7)));
    const char *text =
        configuration_get_value_default(config, group_name, key, default_colour_string);
    colour c = COLOUR_BLACK;
    if (!colour_decode_hex_string(text, &c))
        colour_decode_hex_string(default_colour_string, &c);
    char canonical[COLOUR_TEXT_LENGTH] = "#000000";
    colour_encode_hex_string(c, canonical);
    configuration_set_value(config, group_name, key, canonical);
    return c;
}

// configuration_load_colour_string_or_fail_with_and_set as a 3-3-2 colour byte.
uint8_t configuration_load_colour_string_or_fail_with_and_set_as_332(
    configuration *config, const char *group_name, const char *key,
    const char *default_colour_string)
{
    BRIVANE_ASSERT(config);
    BRIVANE_ASSERT(group_name);
    BRIVANE_ASSERT(key);
    BRIVANE_ASSERT(default_colour_string);
    BRIVANE_ASSERT((strlen(default_colour_string) == 6) ||
                   ((default_colour_string[0] == '#') && (strlen(default_colour_string) == 7)));
    return colour332_from_colour(configuration_load_colour_string_or_fail_with_and_set(
        config, group_name, key, default_colour_string));
}

// Reads a colour written as an optional '#' and three digits (each doubled: F is FF) or six
// (two per component), red first; the digits end at the first non-hexadecimal character and
// whatever follows is ignored. Returns 1 and fills result, or 0 for any other number of
// digits, and then result is unchanged.
int16_t colour_decode_hex_string(const char *s, colour *result)
{
    BRIVANE_ASSERT(s);
    BRIVANE_ASSERT(result);
    if (*s == '#')
        s++;
    int16_t digits[HEX_DIGITS_LONG];
    int count = 0;
    for (;;) {
        const int16_t digit = hex_decode_nybble(s[count]);
        if (digit < 0)
            break;
        if (count == HEX_DIGITS_LONG)
            return 0;
        digits[count++] = digit;
    }
    if (count == HEX_DIGITS_SHORT) {
        result->red = static_cast<uint8_t>(digits[0] * SHORT_DIGIT_SCALE);
        result->green = static_cast<uint8_t>(digits[1] * SHORT_DIGIT_SCALE);
        result->blue = static_cast<uint8_t>(digits[2] * SHORT_DIGIT_SCALE);
        return 1;
    }
    if (count == HEX_DIGITS_LONG) {
        result->red = static_cast<uint8_t>(digits[0] << 4 | digits[1]);
        result->green = static_cast<uint8_t>(digits[2] << 4 | digits[3]);
        result->blue = static_cast<uint8_t>(digits[4] << 4 | digits[5]);
        return 1;
    }
    return 0;
}

// Writes the eight bytes '#', six upper-case hexadecimal digits (red, green, blue) and a
// terminator into s. Cannot fail.
void colour_encode_hex_string(colour c, char *s)
{
    BRIVANE_ASSERT(s);
    s[0] = '#';
    hex_encode_byte(c.red, s + 1);
    hex_encode_byte(c.green, s + 3);
    hex_encode_byte(c.blue, s + 5);
    s[7] = '\0';
}

// The digit '0' to '9' or 'A' to 'F' for 0 to 15; any other value is a programming error.
char hex_encode_nybble(uint8_t value)
{
    if (value < 10)
        return static_cast<char>('0' + value);
    if (value < 16)
        return static_cast<char>('A' + value - 10);
    BRIVANE_ASSERT(0);
}

// Writes the digits of value's high and then low nybble into s[0] and s[1], no terminator.
void hex_encode_byte(uint8_t value, char *s)
{
    BRIVANE_ASSERT(s);
    s[0] = hex_encode_nybble(static_cast<uint8_t>(value >> 4));
    s[1] = hex_encode_nybble(static_cast<uint8_t>(value & 0x0F));
}

// 0 to 15 for a hexadecimal digit of either case, -1 for any other character, the
// terminator included.
int16_t hex_decode_nybble(char ch)
{
    if (ch >= '0' && ch <= '9')
        return static_cast<int16_t>(ch - '0');
    if (ch >= 'A' && ch <= 'F')
        return static_cast<int16_t>(ch - 'A' + 10);
    if (ch >= 'a' && ch <= 'f')
        return static_cast<int16_t>(ch - 'a' + 10);
    return -1;
}

// Sets the six calibration settings to 0: the stick's directions stay off, and BRIVANE.INI
// keeps them off, until it is calibrated again. The gamepad state's own calibration is left
// as it is. Cannot fail.
void brivane_configuration_calibration_forget(brivane_menu *menu)
{
    BRIVANE_ASSERT(menu);
    menu->gamepad_calibration_x_l = 0;
    menu->gamepad_calibration_x_c = 0;
    menu->gamepad_calibration_x_r = 0;
    menu->gamepad_calibration_y_t = 0;
    menu->gamepad_calibration_y_c = 0;
    menu->gamepad_calibration_y_b = 0;
}
