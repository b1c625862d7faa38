// xwd_read: the pictures xwd writes of a window or a whole screen, for tests that look at a
// real client's window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The pixels as 0xRRGGBB, rows top to bottom; width 0 when the file was none.
struct xwd_picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Decodes an xwd file in Z format of a TrueColor or DirectColor visual (xwd writes a screen of
// windows of several visuals as DirectColor, with its colour map), 24 or 32 bits a pixel,
// either byte order. Gives a picture of width 0 for anything else, or when the file is shorter
// than its header says, with the reason in *why unless why is null.
xwd_picture xwd_read(const std::string &bytes, std::string *why = nullptr);
