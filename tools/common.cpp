// common: what the tool's commands share besides writing files: reading a --scale, and the
// colours the launcher's palette shows.
#include <cerrno>
#include <cstdlib>

#include "tool.h"

// A whole number from 1 to maximum, nothing after it; *out is untouched on failure.
bool tool_scale_parse(const char *text, long maximum, long *out)
{
    errno = 0;
    char *end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || value < 1 || value > maximum)
        return false;
    *out = value;
    return true;
}

// The launcher's palette gives a 3-3-2 colour the 6-bit DAC levels 9 r, 9 g and 21 b; the
// monitor shows a 6-bit level v as (v << 2) | (v >> 4).
void tool_colour332_shown(uint8_t colour, uint8_t rgb[3])
{
    auto shown = [](int v) { return static_cast<uint8_t>(v << 2 | v >> 4); };
    rgb[0] = shown(9 * (colour >> 5));
    rgb[1] = shown(9 * (colour >> 2 & 7));
    rgb[2] = shown(21 * (colour & 3));
}
