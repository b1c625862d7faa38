// clock: the virtual PC's time in microseconds since power-on, and the display's frame timing.
#pragma once

#include <cstdint>

// Every port access costs about this much time, as on an ISA bus.
constexpr uint64_t CLOCK_PORT_ACCESS_US = 1;
// A frame of the 70 Hz modes: 449 lines of 31.78 us.
constexpr double CLOCK_FRAME_US = 1e6 / 70.086;
// The vertical retrace pulse lasts two lines.
constexpr double CLOCK_RETRACE_US = 2 * 31.78;

void clock_reset();
uint64_t clock_now();
void clock_advance(uint64_t us);

// The retrace that is under way at the current time: its frame number (retrace n starts at
// n frames after power-on, the first at frame 1), or 0 outside a retrace.
uint32_t clock_retrace_frame();

// The first microsecond of the next retrace after the current time.
uint64_t clock_next_retrace_start();
