// picture_write: pictures written as PNG, in memory or as files, and as JPEG and BMP files, by
// the one build of the single-header writer that the hosts, the tool and the tests share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum picture_format {
    PICTURE_PNG,
    PICTURE_JPEG,   // at the best quality
    PICTURE_BMP,
};

// The PNG file of width x height pixels of 8-bit red, green and blue, rows top to bottom, into
// *png. False when the encoder fails.
bool picture_png_encode(int width, int height, const uint8_t *rgb, std::vector<uint8_t> *png);

// Writes width x height pixels of 8-bit red, green and blue, rows top to bottom, to the file at
// path in the format. False when it cannot be written (a part of the file may be left).
bool picture_file_write(const std::string &path, picture_format format, int width, int height,
                        const uint8_t *rgb);

// Writes width x height pixels of 8-bit red, green, blue and alpha, rows top to bottom, to the
// PNG file at path. False when it cannot be written (a part of the file may be left).
bool picture_png_file_write_rgba(const std::string &path, int width, int height,
                                 const uint8_t *rgba);
