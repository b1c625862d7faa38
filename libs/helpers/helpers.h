// helpers: the small value and character tests every part of the program shares. Header only,
// with nothing but <cstdint>, so that it builds freestanding for DOS as on the host.
#pragma once

#include <cstdint>

// The smaller and the larger of a and b.
constexpr int value_least(int a, int b) { return a < b ? a : b; }
constexpr int value_most(int a, int b) { return a > b ? a : b; }

// v within low and high, both included (low wins should they cross).
constexpr int32_t value_clamp(int32_t v, int32_t low, int32_t high)
{
    if (v <= low)
        return low;
    return v > high ? high : v;
}

// One easing step from current towards target: current moved by step, or target itself when
// it is no more than step away. The distance is taken in 32 bits so that values far apart
// cannot wrap into the wrong direction. Cannot fail.
constexpr int16_t value_approach(int16_t current, int16_t target, int16_t step)
{
    const int32_t d = static_cast<int32_t>(target) - current;
    if (d > 0)
        return d >= step ? static_cast<int16_t>(current + step) : target;
    return d <= -step ? static_cast<int16_t>(current - step) : target;
}

// The blanks a line of DATABASE.TXT or a path may carry around its text: space, tab, CR, LF.
constexpr bool char_is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
