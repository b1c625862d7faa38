// image: the pictures users give the tool (PNG, JPEG, GIF's first frame; no BMP), read into 8-bit
// RGBA pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct tool_image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;   // width x height pixels of red, green, blue, alpha, rows top down
};

// Reads the image file at path into *out. False with the reason in *error (and *out untouched)
// when the file cannot be read or is no picture the tool knows.
bool tool_image_read(const std::string &path, tool_image *out, std::string *error);
