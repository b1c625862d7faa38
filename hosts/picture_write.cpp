// picture_write: the one build of the single-header picture writer, behind names of our own.
#include "picture_write.h"

// The writer's own code is not held to our warnings; static, so that none of its names leaks.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

constexpr int JPEG_QUALITY = 100;

void png_append(void *context, void *data, int size)
{
    auto *bytes = static_cast<std::vector<uint8_t> *>(context);
    const auto *p = static_cast<const uint8_t *>(data);
    bytes->insert(bytes->end(), p, p + size);
}

}   // namespace

bool picture_png_encode(int width, int height, const uint8_t *rgb, std::vector<uint8_t> *png)
{
    png->clear();
    return stbi_write_png_to_func(png_append, png, width, height, 3, rgb, width * 3) != 0;
}

bool picture_file_write(const std::string &path, picture_format format, int width, int height,
                        const uint8_t *rgb)
{
    switch (format) {
    case PICTURE_PNG: return stbi_write_png(path.c_str(), width, height, 3, rgb, width * 3) != 0;
    case PICTURE_JPEG:
        return stbi_write_jpg(path.c_str(), width, height, 3, rgb, JPEG_QUALITY) != 0;
    case PICTURE_BMP: return stbi_write_bmp(path.c_str(), width, height, 3, rgb) != 0;
    }
    return false;
}

bool picture_png_file_write_rgba(const std::string &path, int width, int height,
                                 const uint8_t *rgba)
{
    return stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4) != 0;
}
