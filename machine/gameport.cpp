// gameport: the virtual PC's game port at 0x201 (four 558 one-shots, four buttons) with sticks
// A and B, and the BIOS joystick service INT 15h AH=84h that reads the same hardware.
//
// Port 0x201
//   write, any value: starts all four one-shots; each axis bit goes to 1 and falls back to 0
//          after that axis's time (below). A write while they run starts them again.
//   read:  bit 0  stick A X one-shot, 1 while timing      bit 4  stick A button 1, 0 while down
//          bit 1  stick A Y one-shot                       bit 5  stick A button 2
//          bit 2  stick B X one-shot                       bit 6  stick B button 1
//          bit 3  stick B Y one-shot                       bit 7  stick B button 2
//          Reads have no side effect. Before the first write the axis bits read 0.
//
// Timing: an axis at position v (-32768 .. 32767) keeps its bit high for
//   30 + 640 * (v + 32768) / 65535 us, rounded: 30 us at full left or top, 350 us centred,
//   670 us at full right or bottom, linear in between. A bit read at the write's own time plus
//   t us is 1 while t is below that time. The time of each one-shot is fixed at the write; a
//   stick moved meanwhile counts from the next write.
// No stick connected: the timing capacitors never charge, so after a write the axis bits stay 1
//   until the machine is switched off; the buttons read 1 (up).
//
// BIOS INT 15h AH=84h: DX=0 puts the button bits into AL bits 4 to 7 (AH and the other bits 0);
// DX=1 puts the four axis times in us into AX, BX, CX, DX (stick A X, A Y, B X, B Y). With no
// stick connected, or another subfunction, carry is set and nothing is written.
#include "gameport.h"

#include <array>
#include <limits>

#include "clock.h"

namespace {

constexpr int AXES = 4;
constexpr int BUTTONS = 4;
constexpr int BUTTON_SHIFT = 4;   // read-only: buttons in bits 4 to 7, 0 while down
constexpr uint8_t BUTTONS_UP = 0xF0;
constexpr uint16_t BIOS_SWITCHES = 0;
constexpr uint16_t BIOS_POSITIONS = 1;

// The one-shot range: short enough at full left to see a few reads, long enough at full
// right to stay well inside a 767-read loop at one read per us.
constexpr int32_t TIME_MIN_US = 30;
constexpr int32_t TIME_SPAN_US = 640;
constexpr int32_t POSITION_SPAN = 65535;

constexpr uint64_t NEVER = std::numeric_limits<uint64_t>::max();

struct gameport_state {
    bool connected = false;
    std::array<int16_t, AXES> axes{};
    std::array<bool, BUTTONS> buttons{};
    // When each axis bit falls; before the first write all bits are low.
    std::array<uint64_t, AXES> fall_at{};
};

gameport_state &state()
{
    static gameport_state s;
    return s;
}

int32_t axis_time_us(int16_t position)
{
    int32_t offset = static_cast<int32_t>(position) + 32768;
    return TIME_MIN_US + (offset * TIME_SPAN_US + POSITION_SPAN / 2) / POSITION_SPAN;
}

uint8_t button_bits()
{
    const gameport_state &s = state();
    if (!s.connected)
        return BUTTONS_UP;
    uint8_t bits = 0;
    for (int b = 0; b < BUTTONS; b++)
        if (!s.buttons[b])
            bits |= static_cast<uint8_t>(1u << (BUTTON_SHIFT + b));
    return bits;
}

}   // namespace

// Power-on: no stick, axes centred, buttons up, one-shots not started. Cannot fail.
void gameport_reset() { state() = gameport_state{}; }

// The port's byte at the current time: running one-shots in bits 0 to 3, buttons in 4 to 7.
uint8_t gameport_port_read(uint16_t)
{
    const gameport_state &s = state();
    uint64_t now = clock_now();
    uint8_t value = button_bits();
    for (int a = 0; a < AXES; a++)
        if (now < s.fall_at[a])
            value |= static_cast<uint8_t>(1u << a);
    return value;
}

// Starts the four one-shots from the sticks' positions now; the value written is ignored.
void gameport_port_write(uint16_t, uint8_t)
{
    gameport_state &s = state();
    uint64_t now = clock_now();
    for (int a = 0; a < AXES; a++)
        s.fall_at[a] = s.connected ? now + static_cast<uint64_t>(axis_time_us(s.axes[a])) : NEVER;
}

// Plugging in or pulling out keeps the positions and buttons the host set; one-shots already
// running keep their times until the next write.
void gameport_set_connected(bool connected) { state().connected = connected; }

// An axis or button outside 0 to 3 is ignored.
void gameport_set_axis(int axis, int16_t value)
{
    if (axis >= 0 && axis < AXES)
        state().axes[axis] = value;
}

void gameport_set_button(int button, bool down)
{
    if (button >= 0 && button < BUTTONS)
        state().buttons[button] = down;
}

// Returns 0 (carry clear) with the subfunction's registers written, or 1 with out untouched
// when no stick is connected or the subfunction is neither 0 nor 1. out must not be null.
int16_t gameport_bios_joystick(uint16_t subfunction, pc_joystick_registers *out)
{
    const gameport_state &s = state();
    if (!s.connected)
        return 1;
    if (subfunction == BIOS_SWITCHES) {
        out->ax = button_bits();
        return 0;
    }
    if (subfunction == BIOS_POSITIONS) {
        out->ax = static_cast<uint16_t>(axis_time_us(s.axes[0]));
        out->bx = static_cast<uint16_t>(axis_time_us(s.axes[1]));
        out->cx = static_cast<uint16_t>(axis_time_us(s.axes[2]));
        out->dx = static_cast<uint16_t>(axis_time_us(s.axes[3]));
        return 0;
    }
    return 1;
}
