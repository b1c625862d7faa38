// gamepad: the game-port joystick read once per frame, through port 0x201 or the BIOS, turned
// into calibrated stick positions and edge flags per button and direction.
#define BRIVANE_SOURCE_PATH "SRC/GAMEPAD"
#include "hardware/gamepad.h"

#include <cstring>

#include "assertion.h"
#include "pc.h"

namespace {

// Read: axis one-shots in bits 0-3, buttons in bits 4-7; write: starts the one-shots.
constexpr uint16_t GAME_PORT = 0x201;
constexpr uint8_t GAME_PORT_START = 0;      // any byte starts the one-shots
constexpr int GAME_PORT_BUTTON_SHIFT = 4;   // button of channel k in bit 4+k, 0 while down
constexpr uint8_t AXIS_A_X = 0x01;
constexpr uint8_t AXIS_A_Y = 0x02;

constexpr uint16_t BIOS_JOYSTICK_SWITCHES = 0;
constexpr uint16_t BIOS_JOYSTICK_POSITIONS = 1;

// The timed read makes at most this many port reads; a reading counts the reads during which
// the one-shot was still running, so a stick that never falls reads one less than this.
constexpr int16_t AXIS_READS = 0x2FF;

// A calibration whose ends lie closer than this was not measured on a moving stick.
constexpr int32_t CALIBRATION_MIN_SPAN = 30;
constexpr int16_t POSITION_MAX = 256;
constexpr int16_t POSITION_END = 200;

uint8_t flag(bool b) { return b ? 1 : 0; }

void buttons_from_bits(gamepadstate *gamepad, uint8_t bits)
{
    for (int k = 0; k < GAMEPADSTATE_CHANNELS; k++)
        gamepad->channels[k].button_curr = flag((bits & (1u << (GAME_PORT_BUTTON_SHIFT + k))) == 0);
}

void edges(uint8_t prev, uint8_t curr, uint8_t *idle, uint8_t *pressed, uint8_t *held,
           uint8_t *released)
{
    *idle = flag(prev == 0 && curr == 0);
    *pressed = flag(prev == 0 && curr != 0);
    *held = flag(prev != 0 && curr != 0);
    *released = flag(prev != 0 && curr == 0);
}

// Where raw lies between the calibrated ends, -256 to 256. The two halves scale apart so the
// centre reading maps to 0 however far off-centre it lies.
int16_t position_of(int32_t raw, int32_t lo, int32_t ce, int32_t hi)
{
    if (raw <= lo)
        return -POSITION_MAX;
    if (raw >= hi)
        return POSITION_MAX;
    // The quotient truncates toward zero and the shift floors, so -0.25 becomes -1.
    if (raw > ce)
        return static_cast<int16_t>(((raw - ce) * 1024 / (hi - ce)) >> 2);
    return static_cast<int16_t>(((raw - ce) * 1024 / (ce - lo)) >> 2);
}

}   // namespace

// Zeroes the whole record: no calibration, every flag 0. Cannot fail.
void gamepadstate_init(gamepadstate *gamepad)
{
    BRIVANE_ASSERT(gamepad);
    std::memset(gamepad, 0, sizeof *gamepad);
}

// One frame through port 0x201: buttons of all four channels, axes of channels 0 and 1 (the
// stick B axes keep their raw readings), then positions and edges. Cannot fail: with nothing
// connected both axes read AXIS_READS - 1 and the buttons read up. A port whose two axes both
// never fell is taken as silent: for the next GAMEPADSTATE_SILENT_PROBE_FRAMES - 1 frames its
// axes read AXIS_READS - 1 again without the timed read (the buttons are read every frame),
// and a stick plugged in meanwhile is seen at the next timed read.
void gamepadstate_update_portio(gamepadstate *gamepad)
{
    BRIVANE_ASSERT(gamepad);
    gamepadstate_send_back(gamepad);
    // Two reads ANDed: a button that bounces counts as down if either read saw it down.
    uint8_t first = pc_port_read(GAME_PORT);
    uint8_t second = pc_port_read(GAME_PORT);
    buttons_from_bits(gamepad, static_cast<uint8_t>(first & second));
    if (gamepad->silent_frames_left > 0) {
        gamepad->silent_frames_left--;
        gamepad->channels[0].axis_raw = AXIS_READS - 1;
        gamepad->channels[1].axis_raw = AXIS_READS - 1;
    } else {
        gamepadstate_portio_read_axes(gamepad);
        if (gamepad->channels[0].axis_raw == AXIS_READS - 1 &&
            gamepad->channels[1].axis_raw == AXIS_READS - 1)
            gamepad->silent_frames_left = GAMEPADSTATE_SILENT_PROBE_FRAMES - 1;
    }
    gamepadstate_axes_analyse(gamepad);
    gamepadstate_currprev_analyse(gamepad);
}

// One frame through INT 15h AH=84h. Returns 1, or 0 when either call sets carry, and then the
// record is exactly as it was (no send-back, so last frame's flags stand).
int16_t gamepadstate_update_bios(gamepadstate *gamepad)
{
    BRIVANE_ASSERT(gamepad);
    pc_joystick_registers switches{};
    if (pc_bios_joystick(BIOS_JOYSTICK_SWITCHES, &switches))
        return 0;
    pc_joystick_registers positions{};
    if (pc_bios_joystick(BIOS_JOYSTICK_POSITIONS, &positions))
        return 0;
    gamepadstate_send_back(gamepad);
    buttons_from_bits(gamepad, static_cast<uint8_t>(switches.ax & 0xFF));
    const uint16_t raw[GAMEPADSTATE_CHANNELS] = {positions.ax, positions.bx, positions.cx,
                                                 positions.dx};
    for (int k = 0; k < GAMEPADSTATE_CHANNELS; k++)
        gamepad->channels[k].axis_raw = static_cast<int16_t>(raw[k]);
    gamepadstate_axes_analyse(gamepad);
    gamepadstate_currprev_analyse(gamepad);
    return 1;
}

// Makes this frame's button, low and high states the previous ones. Cannot fail.
void gamepadstate_send_back(gamepadstate *gamepad)
{
    BRIVANE_ASSERT(gamepad);
    for (gamepad_channel &c : gamepad->channels) {
        c.button_prev = c.button_curr;
        c.low_prev = c.low_curr;
        c.high_prev = c.high_curr;
    }
}

// Positions and the low/high states of every channel from axis_raw and the calibration. An
// uncalibrated channel (low and high less than 30 apart) gets position 0 and keeps its low and
// high states, so it makes no new direction edges. Cannot fail.
void gamepadstate_axes_analyse(gamepadstate *gamepad)
{
    BRIVANE_ASSERT(gamepad);
    for (gamepad_channel &c : gamepad->channels) {
        c.axis_position = 0;
        int32_t span = static_cast<int32_t>(c.calibration_high) - c.calibration_low;
        if (span < CALIBRATION_MIN_SPAN && -span < CALIBRATION_MIN_SPAN)
            continue;
        c.axis_position =
            position_of(c.axis_raw, c.calibration_low, c.calibration_centre, c.calibration_high);
        c.low_curr = flag(c.axis_position <= -POSITION_END);
        c.high_curr = flag(c.axis_position >= POSITION_END);
    }
}

// Idle, pressed, held and released of the button, low and high pairs of every channel, each 0
// or 1, from their prev and curr states. Cannot fail.
void gamepadstate_currprev_analyse(gamepadstate *gamepad)
{
    BRIVANE_ASSERT(gamepad);
    for (gamepad_channel &c : gamepad->channels) {
        edges(c.button_prev, c.button_curr, &c.button_idle, &c.button_pressed, &c.button_held,
              &c.button_released);
        edges(c.low_prev, c.low_curr, &c.low_idle, &c.low_pressed, &c.low_held, &c.low_released);
        edges(c.high_prev, c.high_curr, &c.high_idle, &c.high_pressed, &c.high_held,
              &c.high_released);
    }
}

// Times stick A's one-shots into axis_raw of channels 0 and 1, in port reads: the reads after
// the first that still saw the bit set, AXIS_READS when it was already clear at the first read,
// AXIS_READS - 1 when it never fell. Interrupts are off for up to AXIS_READS reads so no handler
// stretches a count; they are on again afterwards. Cannot fail.
void gamepadstate_portio_read_axes(gamepadstate *gamepad)
{
    BRIVANE_ASSERT(gamepad);
    pc_interrupts_disable();
    pc_port_write(GAME_PORT, GAME_PORT_START);
    int16_t n = AXIS_READS;
    int16_t cx = 0;
    int16_t cy = 0;
    for (;;) {
        uint8_t bits = pc_port_read(GAME_PORT);
        if (bits & AXIS_A_X)
            cx = n;
        if (bits & AXIS_A_Y)
            cy = n;
        if ((bits & (AXIS_A_X | AXIS_A_Y)) == 0)
            break;
        n--;
        if (n == 0)
            break;
    }
    pc_interrupts_enable();
    gamepad->channels[0].axis_raw = static_cast<int16_t>(AXIS_READS - cx);
    gamepad->channels[1].axis_raw = static_cast<int16_t>(AXIS_READS - cy);
}
