// gamepad: the game-port joystick read once per frame, through port 0x201 or the BIOS, turned
// into calibrated stick positions and the same edge flags per button and direction as the keys.
#pragma once

#include <cstddef>
#include <cstdint>

// Channel k pairs button k+1 of the port (bit 4+k) with axis k (bit k): 0 stick A X, 1 stick A Y,
// 2 stick B X, 3 stick B Y. The direct reader times only the axes of channels 0 and 1.
constexpr int GAMEPADSTATE_CHANNELS = 4;

// Each flag is 0 or 1. axis_position runs from -256 (low end: left, top) to 256 (high end),
// and is 0 while the calibration's low and high lie less than 30 apart.
struct gamepad_channel {
    uint8_t button_prev;
    uint8_t button_curr;   // 1 while the button is down
    uint8_t button_idle;
    uint8_t button_pressed;
    uint8_t button_held;
    uint8_t button_released;
    int16_t axis_raw;          // this frame's reading, in the reader's units
    int16_t calibration_low;   // raw reading at full left (X) or top (Y)
    int16_t calibration_centre;
    int16_t calibration_high;   // raw reading at full right (X) or bottom (Y)
    int16_t axis_position;
    uint8_t low_prev;   // low: position <= -200
    uint8_t low_curr;
    uint8_t low_idle;
    uint8_t low_pressed;
    uint8_t low_held;
    uint8_t low_released;
    uint8_t high_prev;   // high: position >= 200
    uint8_t high_curr;
    uint8_t high_idle;
    uint8_t high_pressed;
    uint8_t high_held;
    uint8_t high_released;
};

static_assert(offsetof(gamepad_channel, button_released) == 5 &&
              offsetof(gamepad_channel, axis_raw) == 6 &&
              offsetof(gamepad_channel, axis_position) == 14 &&
              offsetof(gamepad_channel, low_prev) == 16 &&
              offsetof(gamepad_channel, high_released) == 27 && sizeof(gamepad_channel) == 28);

// A plain value held in the menu record; nothing to release. A game port with nothing
// connected never lets its axis bits fall, so timing it costs the whole loop every frame:
// once it was found silent, the direct reader times it again only every
// GAMEPADSTATE_SILENT_PROBE_FRAMES frames and reads it as silent in between.
constexpr uint8_t GAMEPADSTATE_SILENT_PROBE_FRAMES = 70;   // about a second at 70 Hz

struct gamepadstate {
    gamepad_channel channels[GAMEPADSTATE_CHANNELS];
    uint8_t silent_frames_left;   // frames before a silent port is timed again; 0: time it now
};

void gamepadstate_init(gamepadstate *gamepad);
void gamepadstate_update_portio(gamepadstate *gamepad);
int16_t gamepadstate_update_bios(gamepadstate *gamepad);
void gamepadstate_send_back(gamepadstate *gamepad);
void gamepadstate_axes_analyse(gamepadstate *gamepad);
void gamepadstate_currprev_analyse(gamepadstate *gamepad);
void gamepadstate_portio_read_axes(gamepadstate *gamepad);
