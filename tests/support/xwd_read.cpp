// xwd_read: xwd's header (big-endian 32-bit fields), its colour map, then the pixels.
#include "xwd_read.h"

namespace {

// Field numbers of the header.
constexpr int XWD_HEADER_SIZE = 0;
constexpr int XWD_WIDTH = 4;
constexpr int XWD_HEIGHT = 5;
constexpr int XWD_BYTE_ORDER = 7;
constexpr int XWD_BITS_PER_PIXEL = 11;
constexpr int XWD_BYTES_PER_LINE = 12;
constexpr int XWD_COLOURS = 19;
constexpr size_t XWD_FIELDS_BYTES = 100;   // the 25 fields before the window's name
constexpr size_t XWD_COLOUR_BYTES = 12;
constexpr uint32_t LSB_FIRST = 0;

uint32_t field(const std::string &bytes, int index)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; i++)
        v = v << 8 | static_cast<uint8_t>(bytes[static_cast<size_t>(index) * 4 + i]);
    return v;
}

}   // namespace

window_picture xwd_read(const std::string &bytes)
{
    window_picture picture;
    if (bytes.size() < XWD_FIELDS_BYTES || field(bytes, XWD_BYTE_ORDER) != LSB_FIRST)
        return picture;
    const uint32_t bits = field(bytes, XWD_BITS_PER_PIXEL);
    if (bits != 24 && bits != 32)
        return picture;
    const size_t start = static_cast<size_t>(field(bytes, XWD_HEADER_SIZE)) +
                         static_cast<size_t>(field(bytes, XWD_COLOURS)) * XWD_COLOUR_BYTES;
    const size_t line = field(bytes, XWD_BYTES_PER_LINE), step = bits / 8;
    const size_t width = field(bytes, XWD_WIDTH), height = field(bytes, XWD_HEIGHT);
    if (width * step > line || bytes.size() < start || (bytes.size() - start) / line < height)
        return picture;
    for (size_t y = 0; y < height; y++)
        for (size_t x = 0; x < width; x++) {
            const auto *p = reinterpret_cast<const uint8_t *>(&bytes[start + y * line + x * step]);
            picture.pixels.push_back(static_cast<uint32_t>(p[2] << 16 | p[1] << 8 | p[0]));
        }
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    return picture;
}
