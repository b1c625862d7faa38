// xwd_read: a header of big-endian 32-bit fields, the window's name, the colour map entries
// (12 bytes each), then the pixels, row after row.
#include "xwd_read.h"

#include <bit>

namespace {

constexpr size_t XWD_HEADER_FIELDS = 25;
constexpr size_t XWD_COLOUR_BYTES = 12;
constexpr uint32_t XWD_FILE_VERSION = 7;
constexpr uint32_t XWD_Z_PIXMAP = 2;
constexpr uint32_t XWD_LSB_FIRST = 0;
constexpr uint32_t XWD_TRUE_COLOR = 4;
constexpr uint32_t XWD_DIRECT_COLOR = 5;
enum xwd_field {
    XWD_HEADER_SIZE = 0,
    XWD_VERSION = 1,
    XWD_PIXMAP_FORMAT = 2,
    XWD_WIDTH = 4,
    XWD_HEIGHT = 5,
    XWD_BYTE_ORDER = 7,
    XWD_BITS_PER_PIXEL = 11,
    XWD_BYTES_PER_LINE = 12,
    XWD_VISUAL_CLASS = 13,
    XWD_RED_MASK = 14,
    XWD_GREEN_MASK = 15,
    XWD_BLUE_MASK = 16,
    XWD_COLOURS = 19,
};

uint32_t big_endian_32(const std::string &bytes, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; i++)
        v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

uint16_t big_endian_16(const std::string &bytes, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) << 8 |
                                 static_cast<uint8_t>(bytes[at + 1]));
}

// The 8-bit intensities of one colour component, by the component's value in a pixel: from
// the colour map for DirectColor, the value itself scaled to 8 bits for TrueColor.
struct component_map {
    uint32_t mask = 0;
    int shift = 0;
    std::vector<uint32_t> intensity;

    explicit component_map(uint32_t mask_) : mask(mask_)
    {
        if (mask == 0)
            return;
        shift = std::countr_zero(mask);
        const uint32_t most = mask >> shift;
        // A mask wider than 16 bits is no colour component; it would only cost memory.
        if (most > 0xFFFF)
            return;
        for (uint32_t v = 0; v <= most; v++)
            intensity.push_back(v * 255 / most);
    }

    void colour_set(uint32_t pixel, uint16_t value)
    {
        const uint32_t v = (pixel & mask) >> shift;
        if (v < intensity.size())
            intensity[v] = value >> 8;
    }

    uint32_t of(uint32_t pixel) const
    {
        const uint32_t v = (pixel & mask) >> shift;
        return v < intensity.size() ? intensity[v] : 0;
    }
};

xwd_picture refused(std::string *why, const std::string &reason)
{
    if (why)
        *why = reason;
    return {};
}

}   // namespace

xwd_picture xwd_read(const std::string &bytes, std::string *why)
{
    if (bytes.size() < XWD_HEADER_FIELDS * 4)
        return refused(why, "shorter than an XWD header");
    auto field = [&](xwd_field f) { return big_endian_32(bytes, static_cast<size_t>(f) * 4); };
    const uint32_t bits = field(XWD_BITS_PER_PIXEL);
    const uint32_t visual = field(XWD_VISUAL_CLASS);
    if (field(XWD_VERSION) != XWD_FILE_VERSION || field(XWD_PIXMAP_FORMAT) != XWD_Z_PIXMAP ||
        (visual != XWD_TRUE_COLOR && visual != XWD_DIRECT_COLOR) || (bits != 24 && bits != 32))
        return refused(why, "not a Z-format XWD file of a TrueColor or DirectColor screen of 24 "
                            "or 32 bits a pixel (version " +
                                std::to_string(field(XWD_VERSION)) + ", format " +
                                std::to_string(field(XWD_PIXMAP_FORMAT)) + ", visual class " +
                                std::to_string(visual) + ", " + std::to_string(bits) +
                                " bits a pixel)");
    const size_t width = field(XWD_WIDTH), height = field(XWD_HEIGHT);
    const size_t line = field(XWD_BYTES_PER_LINE), pixel_bytes = bits / 8;
    const size_t colours = field(XWD_COLOURS);
    const size_t colour_map = field(XWD_HEADER_SIZE);
    const size_t first = colour_map + colours * XWD_COLOUR_BYTES;
    if (line < width * pixel_bytes || bytes.size() < first ||
        (line > 0 && (bytes.size() - first) / line < height))
        return refused(why, "the pixels do not fit the file");
    component_map red(field(XWD_RED_MASK)), green(field(XWD_GREEN_MASK)),
        blue(field(XWD_BLUE_MASK));
    if (visual == XWD_DIRECT_COLOR) {
        // Each entry: the pixel value, then 16-bit red, green and blue.
        for (size_t i = 0; i < colours; i++) {
            const size_t at = colour_map + i * XWD_COLOUR_BYTES;
            const uint32_t pixel = big_endian_32(bytes, at);
            red.colour_set(pixel, big_endian_16(bytes, at + 4));
            green.colour_set(pixel, big_endian_16(bytes, at + 6));
            blue.colour_set(pixel, big_endian_16(bytes, at + 8));
        }
    }
    const bool lsb_first = field(XWD_BYTE_ORDER) == XWD_LSB_FIRST;
    xwd_picture picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.pixels.resize(width * height);
    for (size_t y = 0; y < height; y++) {
        for (size_t x = 0; x < width; x++) {
            const size_t at = first + y * line + x * pixel_bytes;
            uint32_t v = 0;
            for (size_t i = 0; i < pixel_bytes; i++) {
                const uint32_t byte = static_cast<uint8_t>(bytes[at + i]);
                v = lsb_first ? v | byte << (8 * i) : v << 8 | byte;
            }
            picture.pixels[y * width + x] = red.of(v) << 16 | green.of(v) << 8 | blue.of(v);
        }
    }
    return picture;
}
