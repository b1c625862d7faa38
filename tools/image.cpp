// image: the pictures users give the tool, read into 8-bit RGBA pixels.
#include "image.h"

// The image reader is a single-header library; its own code is not held to our warnings.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

bool tool_image_read(const std::string &path, tool_image *out, std::string *error)
{
    int width = 0, height = 0, channels = 0;
    stbi_uc *rgba = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (!rgba) {
        *error = std::string("cannot read ") + path + ": " + stbi_failure_reason();
        return false;
    }
    out->width = width;
    out->height = height;
    out->rgba.assign(rgba, rgba + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    stbi_image_free(rgba);
    return true;
}
