// clock: the virtual PC's time in microseconds since power-on, and the display's frame timing.
#include "clock.h"

#include <cmath>

namespace {
uint64_t now_us;
}   // namespace

void clock_reset() { now_us = 0; }
uint64_t clock_now() { return now_us; }
void clock_advance(uint64_t us) { now_us += us; }

uint32_t clock_retrace_frame()
{
    double frames = static_cast<double>(now_us) / CLOCK_FRAME_US;
    double whole = std::floor(frames);
    if (whole < 1 || (frames - whole) * CLOCK_FRAME_US >= CLOCK_RETRACE_US)
        return 0;
    return static_cast<uint32_t>(whole);
}

uint64_t clock_next_retrace_start()
{
    double next = std::floor(static_cast<double>(now_us) / CLOCK_FRAME_US) + 1;
    return static_cast<uint64_t>(std::ceil(next * CLOCK_FRAME_US));
}
