// Tests of the tool's picture readers (libpng, libjpeg-turbo, giflib): pixels as written, the
// first frame of a GIF on its screen, sizes refused before anything is allocated.
#include "image.h"

#include <gif_lib.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "picture_write.h"
#include "support.h"

namespace {

std::string read_error(const std::string &path)
{
    tool_image image;
    std::string error;
    EXPECT_FALSE(tool_image_read(path, &image, &error)) << path;
    EXPECT_EQ(image.width, 0);
    return error;
}

void put_be32(std::string *s, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        s->push_back(static_cast<char>((v >> shift) & 0xFF));
}

void png_chunk_put(std::string *png, const std::string &type_and_data)
{
    put_be32(png, static_cast<uint32_t>(type_and_data.size() - 4));
    *png += type_and_data;
    put_be32(png,
             static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(type_and_data.data()),
                                         static_cast<uInt>(type_and_data.size()))));
}

// A PNG whose header tells of a picture of width x height and whose data is empty.
std::string png_header_only(uint32_t width, uint32_t height)
{
    std::string header = "IHDR";
    put_be32(&header, width);
    put_be32(&header, height);
    header += std::string("\x08\x06\x00\x00\x00", 5);   // 8 bits, RGBA, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    png_chunk_put(&png, header);
    png_chunk_put(&png, "IDAT");
    png_chunk_put(&png, "IEND");
    return png;
}

// A GIF of a screen of screen_w x screen_h whose one frame, frame_w x frame_h at (left, top),
// holds colour index (x + y) % 4 at each pixel; index 3 is transparent; rows interlaced.
bool gif_write(const std::string &path, int screen_w, int screen_h, int left, int top, int frame_w,
               int frame_h)
{
    int error = 0;
    GifFileType *gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif)
        return false;
    GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
    ColorMapObject *map = GifMakeMapObject(4, colours);
    bool ok = EGifPutScreenDesc(gif, screen_w, screen_h, 2, 0, map) == GIF_OK;
    GraphicsControlBlock control{};
    control.TransparentColor = 3;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
                   GIF_OK;
    ok = ok && EGifPutImageDesc(gif, left, top, frame_w, frame_h, true, nullptr) == GIF_OK;
    // Interlaced rows go out in the order of the four passes.
    const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    std::vector<GifPixelType> line(static_cast<size_t>(frame_w));
    for (int pass = 0; pass < 4 && ok; pass++) {
        for (int y = starts[pass]; y < frame_h && ok; y += steps[pass]) {
            for (int x = 0; x < frame_w; x++)
                line[static_cast<size_t>(x)] = static_cast<GifPixelType>((x + y) % 4);
            ok = EGifPutLine(gif, line.data(), frame_w) == GIF_OK;
        }
    }
    GifFreeMapObject(map);
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

}   // namespace

TEST(image_read, png_and_jpeg_give_the_pixels_written)
{
    scratch_directory dir;
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 16; x++)
            rgb.insert(rgb.end(), {static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 32), 77});
    ASSERT_TRUE(png_write(dir.path() + "/p.png", 16, 8, rgb.data()));
    tool_image png;
    std::string error;
    ASSERT_TRUE(tool_image_read(dir.path() + "/p.png", &png, &error)) << error;
    ASSERT_EQ(png.width, 16);
    ASSERT_EQ(png.height, 8);
    EXPECT_EQ(png.rgba[(3 * 16 + 5) * 4 + 0], 80);
    EXPECT_EQ(png.rgba[(3 * 16 + 5) * 4 + 1], 96);
    EXPECT_EQ(png.rgba[(3 * 16 + 5) * 4 + 3], 255);

    const std::vector<uint8_t> grey(64 * 32 * 3, 200);
    ASSERT_TRUE(picture_file_write(dir.path() + "/g.jpg", PICTURE_JPEG, 64, 32, grey.data()));
    tool_image jpeg;
    ASSERT_TRUE(tool_image_read(dir.path() + "/g.jpg", &jpeg, &error)) << error;
    ASSERT_EQ(jpeg.width, 64);
    ASSERT_EQ(jpeg.height, 32);
    EXPECT_NEAR(jpeg.rgba[(10 * 64 + 10) * 4 + 0], 200, 2);
    EXPECT_EQ(jpeg.rgba[(10 * 64 + 10) * 4 + 3], 255);
}

TEST(image_read, gif_gives_its_first_frame_on_its_screen_with_transparency)
{
    scratch_directory dir;
    const std::string path = dir.path() + "/f.gif";
    ASSERT_TRUE(gif_write(path, 20, 12, 3, 2, 10, 9));
    tool_image gif;
    std::string error;
    ASSERT_TRUE(tool_image_read(path, &gif, &error)) << error;
    ASSERT_EQ(gif.width, 20);
    ASSERT_EQ(gif.height, 12);
    const auto at = [&](int x, int y) { return &gif.rgba[static_cast<size_t>(y * 20 + x) * 4]; };
    EXPECT_EQ(at(0, 0)[3], 0);   // outside the frame
    EXPECT_EQ(std::vector<uint8_t>(at(3, 2), at(3, 2) + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(at(4, 2)[1], 255);           // index 1: green
    EXPECT_EQ(at(3 + 1, 2 + 5)[2], 255);   // (1 + 5) % 4 = 2 on an interlaced row
    EXPECT_EQ(at(3 + 3, 2)[3], 0);         // index 3 is transparent
}

// Fixed fault (of the reader the tool had): the picture's size was believed and allocated
// before anything was decoded; a header of a huge picture now fails with a word on it.
TEST(image_read, huge_pictures_are_refused_before_they_are_allocated)
{
    scratch_directory dir;
    dir.write("huge.png", png_header_only(100000, 100000));
    EXPECT_NE(read_error(dir.path() + "/huge.png").find("more than the tool reads"),
              std::string::npos);
    dir.write("wide.png", png_header_only(20000, 10));
    EXPECT_NE(read_error(dir.path() + "/wide.png").find("20000 x 10"), std::string::npos);
    ASSERT_TRUE(gif_write(dir.path() + "/huge.gif", 65535, 65535, 0, 0, 4, 4));
    EXPECT_NE(read_error(dir.path() + "/huge.gif").find("more than the tool reads"),
              std::string::npos);
}

TEST(image_read, broken_or_unknown_files_fail_with_the_reason)
{
    scratch_directory dir;
    std::vector<uint8_t> rgb(16 * 16 * 3, 9);
    ASSERT_TRUE(png_write(dir.path() + "/whole.png", 16, 16, rgb.data()));
    const std::string whole = file_read(dir.path() + "/whole.png");
    dir.write("cut.png", whole.substr(0, whole.size() / 2));
    ASSERT_TRUE(gif_write(dir.path() + "/whole.gif", 16, 16, 0, 0, 16, 16));
    const std::string gif = file_read(dir.path() + "/whole.gif");
    dir.write("cut.gif", gif.substr(0, 30));
    dir.write("text.png", "hello");
    dir.write("empty.jpg", "");
    dir.write("head.jpg", "\xFF\xD8\xFF\xE0");
    dir.write("bitmap.bmp", "BM" + std::string(60, '\0'));
    const struct {
        const char *name;
        const char *reason;
    } cases[] = {
        {"cut.png", "cannot read"},
        {"cut.gif", "cannot read"},
        {"text.png", "not a PNG, JPEG or GIF"},
        {"empty.jpg", "not a PNG, JPEG or GIF"},
        {"head.jpg", "cannot read"},
        {"bitmap.bmp", "BMP pictures are not read"},
        {"missing.png", "No such file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = read_error(dir.path() + "/" + c.name);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
    }
}
