// menu: the menu record, the one object that holds all of the launcher's run-time state, and
// the constants of its screen states and ways out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config.h"
#include "core/region2d.h"
#include "database/database.h"
#include "hardware/adlibsfx.h"
#include "hardware/col332.h"
#include "hardware/gamepad.h"
#include "hardware/video.h"
#include "keyboard.h"

// The font is loaded and drawn by the rendering; the record only holds it.
struct chr_font;

enum screen_state : int16_t {
    SCREEN_STATE_FADE_IN_DOS = -1,
    SCREEN_STATE_FADE_OUT_DOS = 0,
    SCREEN_STATE_FADE_IN_MENU = 1,
    SCREEN_STATE_RUNNING = 2,
    SCREEN_STATE_FADE_OUT_MENU = 3,
};

enum exit_kind : int16_t {
    EXIT_KIND_QUIT = -1,
    EXIT_KIND_LAUNCH = 0,
};

// The actions pane's phase, and its side of the view (closed when the pane is not shown).
enum actions_pane_phase : int16_t {
    ACTIONS_PANE_PHASE_SLIDING_OUT = -1,
    ACTIONS_PANE_PHASE_SLIDING_IN = 0,
    ACTIONS_PANE_PHASE_OPEN = 1,
};

enum actions_pane_side : int16_t {
    ACTIONS_PANE_SIDE_RIGHT = -1,
    ACTIONS_PANE_SIDE_CLOSED = 0,
    ACTIONS_PANE_SIDE_LEFT = 1,
};

// How the stick is read (the setting gamepad_enabled): not at all, through the game port, or
// through the BIOS joystick service.
enum gamepad_mode : int32_t {
    GAMEPAD_MODE_OFF = 0,
    GAMEPAD_MODE_PORT = 1,
    GAMEPAD_MODE_BIOS = 2,
};

// What an attempt to launch an action gives.
enum launch_result : int16_t {
    LAUNCH_FAILED = -1,   // VANERUN.BAT could not be written: the program is leaving
    LAUNCH_WRITTEN = 0,   // VANERUN.BAT was written and the fade-out began
    LAUNCH_REFUSED = 1,   // nothing to launch: a message is in the status bar
};

// The menu's sound effects, by the effect number the card plays.
enum menu_sound_effect : int8_t {
    EFFECT_MOVE = 0,
    EFFECT_LAUNCH = 1,
    EFFECT_PANE_OPEN = 2,
    EFFECT_PANE_CLOSE = 3,
    EFFECT_START = 4,
    EFFECT_LEAVE = 5,
};

constexpr int MENU_DARKENED_TABLES = 31;
constexpr int ACTIONS_PANE_ITEMS = 31;   // up to 30 actions and the closing entry
constexpr int ACTIONS_PANE_ACTIONS = 30;
constexpr int CALIBRATION_READOUT_LENGTH = 16;
constexpr int STATUS_BAR_TEXT_LENGTH = 128;   // the text and its terminator

// The status bar's one-line message with the font palette of its kind.
struct brivane_status_bar {
    char text[STATUS_BAR_TEXT_LENGTH];   // always terminated within the 128
    chr_font_palette palette;
    int16_t text_changed;   // 1 when replaced; cleared by the drawing
};

// What one page shows, so that a frame redraws only what changed on that page.
struct page_state {
    region2d scrolling_region;   // the part of the view that showed the grid
    int16_t cursor_x;            // where the grid cursor was drawn (top-left of its box)
    int16_t cursor_y;
    uint8_t reveal_levels[DATABASE_GRID_COLUMNS * DATABASE_GRID_ROWS];   // index x * 9 + y
    region2d pane_region;   // the part of the view that showed the actions pane
    int16_t pane_cursor_y;
    int16_t pane_cursor_h;
    int16_t pane_scroll_y;
    // The blink phase each cursor was drawn in, 1 + the phase (0 dark, 1 light); 0 before the
    // cursor was drawn into this page. The pane's goes back to 0 when the pane leaves the view.
    int16_t cursor_phase_drawn;
    int16_t pane_cursor_phase_drawn;
};

struct brivane_calibration_bar {
    int16_t active;
    region2d marker;   // the stick marker drawn last; width 0 for none
    int16_t step;      // 0 to 4
    char readout[CALIBRATION_READOUT_LENGTH];
};

struct brivane_scrolling_screen {
    int16_t cursor_frame;
    int32_t cursor_slot_x;   // the slot under the cursor; saved in BRIVANE.INI
    int32_t cursor_slot_y;
    int16_t cursor_x;   // where the cursor box is drawn, in grid pixels
    int16_t cursor_y;
    region2d grid_area;    // all tiles, in grid pixels
    region2d grid_frame;   // grid_area grown by the tile border
    int16_t scroll_x;      // the grid pixel at the top left of the view
    int16_t scroll_y;
    uint8_t reveal_levels[DATABASE_GRID_COLUMNS][DATABASE_GRID_ROWS];   // 0 to 32
};

struct brivane_actions_pane_item {
    int16_t y;   // top of the entry's text, from the top of the list
    int16_t h;
    brivane_action *action;   // null for the closing entry
};

struct brivane_actions_pane {
    int16_t phase;   // an actions_pane_phase
    int16_t side;    // an actions_pane_side
    int16_t slide;   // how far the view is panned for the pane, 0 to 148
    int16_t x;       // where the pane is drawn, in grid pixels
    int16_t y;
    int16_t scroll_y;
    int16_t no_items;   // the closing entry included
    brivane_actions_pane_item items[ACTIONS_PANE_ITEMS];
    int16_t cursor_item;
    int16_t cursor_y;
    int16_t cursor_h;
    int16_t cursor_frame;
};

// The keyboard tables come first: the keyboard handler writes into them, so it is removed
// before the record is released. The record owns db, font, configuration and the epilogue.
struct brivane_menu {
    keyboard_state keyboard;
    gamepadstate gamepad;
    ::adlib adlib;
    int16_t quit_requested;
    brivane_database *db;
    chr_font *font;
    ::configuration *configuration;
    uint8_t palette_startup[VGA_PALETTE_BYTES];
    uint8_t palette_332[VGA_PALETTE_BYTES];
    uint8_t
        colour332_multiplied_palettes[MENU_DARKENED_TABLES * COLOUR332_MULTIPLIED_PALETTE_LENGTH];
    uint8_t palette_out[VGA_PALETTE_BYTES];
    int16_t palette_out_pending;
    int16_t screen_state;
    int16_t fade_step;
    int16_t opening_animation_frame;
    int16_t exit_kind;
    brivane_status_bar status_bar;
    int16_t status_bar_redraw_all;
    int16_t calibration_frame_redraw;
    int16_t status_bar_height;
    int16_t status_bar_height_step;
    brivane_calibration_bar calibration_bar;
    brivane_scrolling_screen scrolling_screen;
    brivane_actions_pane actions_pane;
    brivane_item *selected_item;
    char *batch_ruzaro_epilogue_commands;
    int16_t vram_target_page;
    page_state page_states[2];

    int32_t fading_enabled;
    int32_t opening_animation_enabled;
    int32_t adlib_enabled;
    int32_t gamepad_enabled;

    int32_t gamepad_calibration_x_l;
    int32_t gamepad_calibration_x_c;
    int32_t gamepad_calibration_x_r;
    int32_t gamepad_calibration_y_t;
    int32_t gamepad_calibration_y_c;
    int32_t gamepad_calibration_y_b;

    chr_font_palette font_palette_actions_pane_item_text;
    chr_font_palette font_palette_status_bar_welcome_text;
    chr_font_palette font_palette_status_bar_game_name_text;
    chr_font_palette font_palette_status_bar_information_text;
    chr_font_palette font_palette_status_bar_error_text;

    int32_t scrolling_screen_cursor_rounded;
    int32_t scrolling_screen_tiles_rounded;
    int32_t scrolling_screen_tiles_bordered;

    uint8_t colour_scrolling_screen_a;
    uint8_t colour_scrolling_screen_b;
    uint8_t colour_scrolling_screen_tile_slot_vacant;
    uint8_t colour_scrolling_screen_tile_slot_default_bg;
    uint8_t colour_scrolling_screen_tile_slot_default_text;
    uint8_t colour_status_bar_edge;
    uint8_t colour_status_bar_a;
    uint8_t colour_status_bar_b;
    uint8_t colour_actions_pane_edge;
    uint8_t colour_actions_pane_a;
    uint8_t colour_actions_pane_b;
    uint8_t colour_scrolling_screen_cursor_exterior_light;
    uint8_t colour_scrolling_screen_cursor_interior_light;
    uint8_t colour_scrolling_screen_cursor_exterior_dark;
    uint8_t colour_scrolling_screen_cursor_interior_dark;
    uint8_t colour_scrolling_screen_tile_border_tl;
    uint8_t colour_scrolling_screen_tile_border_br;
    uint8_t colour_actions_pane_cursor_exterior_light;
    uint8_t colour_actions_pane_cursor_interior_light;
    uint8_t colour_actions_pane_cursor_exterior_dark;
    uint8_t colour_actions_pane_cursor_interior_dark;
};

static_assert(offsetof(brivane_menu, keyboard) == 0);
