// calibration: the joystick calibration screen, step by step, into the settings.
#define BRIVANE_SOURCE_PATH "SRC/MAIN"
#include "app/calibration.h"

#include <cstdio>
#include <iterator>

#include "app/settings.h"
#include "app/status_bar.h"
#include "assertion.h"

namespace {

// The steps: what the stick is asked to do before the button stores its readings.
enum calibration_step : int16_t {
    STEP_CENTRE = 0,
    STEP_TOP_LEFT = 1,
    STEP_BOTTOM_RIGHT = 2,
    STEP_CENTRE_AGAIN = 3,
    STEP_ACCEPT = 4,
};

// The prompt of each step, shown when the step begins.
constexpr const char *PROMPTS[] = {
    "Centre gamepad and press button. ESC cancels.",
    "Hold top-left and press button. ESC cancels.",
    "Hold bottom-right and press button. ESC cancels.",
    "Centre gamepad and press button. ESC cancels.",
    "Press button to accept, or F2 to quiet pad.",
};
static_assert(std::size(PROMPTS) == STEP_ACCEPT + 1);

// "%04d,%04d" of two readings; "-32768,-32768" and its terminator are 14, within the limit.
constexpr size_t READOUT_LIMIT = 15;
static_assert(READOUT_LIMIT <= CALIBRATION_READOUT_LENGTH);

constexpr int CHANNEL_X = 0;
constexpr int CHANNEL_Y = 1;

void prompt_show(brivane_menu *menu)
{
    brivane_status_bar_update(&menu->status_bar, PROMPTS[menu->calibration_bar.step],
                              &menu->font_palette_status_bar_information_text);
}

// A setting holds the 16-bit reading with its upper half 0, as the readers' units are; the
// gamepad state takes the same 16 bits back at start-up.
int32_t setting_of(int16_t raw) { return static_cast<int32_t>(static_cast<uint16_t>(raw)); }

void centre_store(brivane_menu *menu)
{
    gamepad_channel *x = &menu->gamepad.channels[CHANNEL_X];
    gamepad_channel *y = &menu->gamepad.channels[CHANNEL_Y];
    x->calibration_centre = x->axis_raw;
    y->calibration_centre = y->axis_raw;
    menu->gamepad_calibration_x_c = setting_of(x->axis_raw);
    menu->gamepad_calibration_y_c = setting_of(y->axis_raw);
}

void top_left_store(brivane_menu *menu)
{
    gamepad_channel *x = &menu->gamepad.channels[CHANNEL_X];
    gamepad_channel *y = &menu->gamepad.channels[CHANNEL_Y];
    x->calibration_low = x->axis_raw;
    y->calibration_low = y->axis_raw;
    menu->gamepad_calibration_x_l = setting_of(x->axis_raw);
    menu->gamepad_calibration_y_t = setting_of(y->axis_raw);
}

void bottom_right_store(brivane_menu *menu)
{
    gamepad_channel *x = &menu->gamepad.channels[CHANNEL_X];
    gamepad_channel *y = &menu->gamepad.channels[CHANNEL_Y];
    x->calibration_high = x->axis_raw;
    y->calibration_high = y->axis_raw;
    menu->gamepad_calibration_x_r = setting_of(x->axis_raw);
    menu->gamepad_calibration_y_b = setting_of(y->axis_raw);
}

}   // namespace

// Starts the calibration screen at its first step, with no marker drawn yet and the panel to
// be drawn whole with the first prompt. Works with the joystick off too: the readings then
// stay as they are (0 in a fresh record). Cannot fail.
void brivane_calibration_bar_state_init(brivane_menu *menu)
{
    BRIVANE_ASSERT(menu);
    menu->calibration_bar.active = 1;
    menu->calibration_bar.marker.w = 0;
    menu->calibration_bar.step = STEP_CENTRE;
    menu->calibration_frame_redraw = 1;
    prompt_show(menu);
}

// One frame of the calibration screen. back cancels: the six calibration settings become 0
// (the gamepad state keeps what it was given), the selected game's name returns and the
// screen ends. activate stores this frame's readings for the step into the settings and the
// gamepad state and moves on; at the last step it ends the screen with the values measured.
// Every frame but a cancelled one writes the readings into the readout. Other triggers are
// ignored. Cannot fail.
void brivane_calibration_bar_update(brivane_menu *menu, brivane_interface_triggers triggers)
{
    BRIVANE_ASSERT(menu);
    brivane_calibration_bar *bar = &menu->calibration_bar;
    if (triggers.back) {
        brivane_configuration_calibration_forget(menu);
        brivane_status_bar_update_show_selected_item_game_name(menu);
        bar->active = 0;
        return;
    }
    if (triggers.activate) {
        switch (bar->step) {
        case STEP_CENTRE:
        case STEP_CENTRE_AGAIN: centre_store(menu); break;
        case STEP_TOP_LEFT: top_left_store(menu); break;
        case STEP_BOTTOM_RIGHT: bottom_right_store(menu); break;
        default: break;
        }
        if (bar->step == STEP_ACCEPT) {
            bar->active = 0;
            brivane_status_bar_update_show_selected_item_game_name(menu);
        } else if (bar->step >= STEP_CENTRE && bar->step < STEP_ACCEPT) {
            bar->step++;
            prompt_show(menu);
        }
    }
    std::snprintf(bar->readout, READOUT_LIMIT, "%04d,%04d",
                  menu->gamepad.channels[CHANNEL_X].axis_raw,
                  menu->gamepad.channels[CHANNEL_Y].axis_raw);
}
