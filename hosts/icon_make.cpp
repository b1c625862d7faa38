// icon_make: the desktop icon, made at build time from the menu itself: a shot of the sample
// collection's grid (taken by the launcher), its top-left tiles with the cursor cut out, shown
// at the monitor's 4:3 in a square and written as PNG at each size the desktop asks for.
//   icon_make SHOT.png SIZE OUT.png [SIZE OUT.png ...]
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "picture_write.h"

namespace {

// The grid's first two columns and three rows of tiles, the cursor's ring around the first,
// in the 320 x 200 shot.
constexpr int CUT_X = 7;
constexpr int CUT_Y = 7;
constexpr int CUT_WIDTH = 160;
constexpr int CUT_HEIGHT = 119;
constexpr int SHOT_WIDTH = 320;
constexpr int SHOT_HEIGHT = 200;
// The monitor shows 200 lines as tall as 240 square pixels would be.
constexpr int SHOWN_HEIGHT = CUT_HEIGHT * 240 / 200;
constexpr int SIZE_MOST = 1024;
constexpr int CHANNELS = 4;   // red, green, blue and alpha: the square's bars are transparent

// The cut at 4:3 in a square of CUT_WIDTH, centred between transparent bars.
std::vector<unsigned char> square_make(const unsigned char *shot)
{
    std::vector<unsigned char> cut(static_cast<size_t>(CUT_WIDTH) * CUT_HEIGHT * CHANNELS);
    for (int y = 0; y < CUT_HEIGHT; y++)
        for (int x = 0; x < CUT_WIDTH; x++) {
            const unsigned char *from = shot + ((CUT_Y + y) * SHOT_WIDTH + CUT_X + x) * 3;
            unsigned char *to = &cut[(static_cast<size_t>(y) * CUT_WIDTH + x) * CHANNELS];
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = 255;
        }
    std::vector<unsigned char> shown(static_cast<size_t>(CUT_WIDTH) * SHOWN_HEIGHT * CHANNELS);
    // Taller lines, each a line of the cut repeated: the tiles' edges stay sharp.
    for (int y = 0; y < SHOWN_HEIGHT; y++) {
        const size_t from = static_cast<size_t>(y * CUT_HEIGHT / SHOWN_HEIGHT) * CUT_WIDTH;
        std::copy_n(&cut[from * CHANNELS], CUT_WIDTH * CHANNELS,
                    &shown[static_cast<size_t>(y) * CUT_WIDTH * CHANNELS]);
    }
    std::vector<unsigned char> square(static_cast<size_t>(CUT_WIDTH) * CUT_WIDTH * CHANNELS, 0);
    const int top = (CUT_WIDTH - SHOWN_HEIGHT) / 2;
    std::copy(shown.begin(), shown.end(),
              square.begin() + static_cast<std::ptrdiff_t>(top) * CUT_WIDTH * CHANNELS);
    return square;
}

}   // namespace

int main(int argc, char **argv)
{
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: icon_make SHOT.png SIZE OUT.png [SIZE OUT.png ...]\n");
        return 2;
    }
    int width = 0, height = 0, channels = 0;
    unsigned char *shot = stbi_load(argv[1], &width, &height, &channels, 3);
    if (!shot || width != SHOT_WIDTH || height != SHOT_HEIGHT) {
        std::fprintf(stderr, "icon_make: %s is no %d x %d picture\n", argv[1], SHOT_WIDTH,
                     SHOT_HEIGHT);
        stbi_image_free(shot);
        return 1;
    }
    const std::vector<unsigned char> square = square_make(shot);
    stbi_image_free(shot);
    for (int i = 2; i + 1 < argc; i += 2) {
        const int size = std::atoi(argv[i]);
        if (size < 16 || size > SIZE_MOST) {
            std::fprintf(stderr, "icon_make: '%s' is no size from 16 to %d\n", argv[i], SIZE_MOST);
            return 2;
        }
        std::vector<unsigned char> icon(static_cast<size_t>(size) * size * CHANNELS);
        if (!stbir_resize_uint8_srgb(square.data(), CUT_WIDTH, CUT_WIDTH, 0, icon.data(), size,
                                     size, 0, CHANNELS, 3, 0) ||
            !picture_png_file_write_rgba(argv[i + 1], size, size, icon.data())) {
            std::fprintf(stderr, "icon_make: cannot write %s\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
