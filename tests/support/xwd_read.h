// xwd_read: the pictures xwd writes of a TrueColor window, for tests that look at a real
// client's window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A window's pixels as 0xRRGGBB, rows top to bottom; width 0 when the file was none.
struct window_picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Decodes an xwd file in Z format, 24 or 32 bits a pixel, least significant byte first (blue,
// green, red). Gives a picture of width 0 for anything else, or when the bytes are too few
// for what the header says.
window_picture xwd_read(const std::string &bytes);
