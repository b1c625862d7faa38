// picture_write: pictures written as PNG, in memory or as files, and as JPEG and BMP files, by
// the one build of the single-header writer that the tool and its tests share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum tool_picture_format {
    TOOL_PICTURE_PNG,
    TOOL_PICTURE_JPEG,   // at the best quality
    TOOL_PICTURE_BMP,
};

// The PNG file of width x height pixels of 8-bit red, green and blue, rows top to bottom, into
// *png. False when the encoder fails.
bool tool_png_encode(int width, int height, const uint8_t *rgb, std::vector<uint8_t> *png);

// Writes width x height pixels of 8-bit red, green and blue, rows top to bottom, to the file at
// path in the format. False when it cannot be written (a part of the file may be left).
bool tool_picture_file_write(const std::string &path, tool_picture_format format, int width,
                             int height, const uint8_t *rgb);
