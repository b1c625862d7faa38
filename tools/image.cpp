// image: the pictures users give the tool, read into 8-bit RGBA pixels by maintained decoders:
// libpng, libjpeg-turbo and giflib. Pictures come from strangers, so every size is checked
// before anything of the picture's size is allocated.
#include "image.h"

#include "regular_file.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace {

// Far beyond any picture worth a 76 by 36 tile, and within what a decode may allocate (RGBA
// and the decoder's own rows or coefficients).
constexpr long long SIDE_MAX = 16384;
constexpr long long PIXELS_MAX = 40LL * 1000 * 1000;
// A progressive JPEG of thousands of tiny scans takes minutes to decode; real ones have a few.
constexpr int JPEG_SCANS_MAX = 256;

enum image_kind { IMAGE_UNKNOWN, IMAGE_PNG, IMAGE_JPEG, IMAGE_GIF, IMAGE_BMP };

image_kind kind_of(const unsigned char *head, size_t n)
{
    if (n >= 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0)
        return IMAGE_PNG;
    if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        return IMAGE_JPEG;
    if (n >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0))
        return IMAGE_GIF;
    if (n >= 2 && head[0] == 'B' && head[1] == 'M')
        return IMAGE_BMP;
    return IMAGE_UNKNOWN;
}

// Empty when a picture of width x height may be decoded, else why not.
std::string size_refused(long long width, long long height)
{
    if (width <= 0 || height <= 0)
        return "the picture has no pixels";
    if (width > SIDE_MAX || height > SIDE_MAX || width * height > PIXELS_MAX)
        return "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels, more than the tool reads (" + std::to_string(SIDE_MAX) + " a side, " +
               std::to_string(PIXELS_MAX / 1000000) + " million in all)";
    return "";
}

bool png_read(std::FILE *file, tool_image *out, std::string *reason)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&image, file)) {
        *reason = image.message;
        return false;
    }
    *reason = size_refused(image.width, image.height);
    if (!reason->empty()) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        *reason = image.message;
        png_image_free(&image);
        return false;
    }
    out->width = static_cast<int>(image.width);
    out->height = static_cast<int>(image.height);
    out->rgba.swap(rgba);
    return true;
}

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back
// into jpeg_decode with the message kept.
struct jpeg_failure {
    jpeg_error_mgr manager;
    jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

void jpeg_error_leave(j_common_ptr info)
{
    jpeg_failure *f = reinterpret_cast<jpeg_failure *>(info->err);
    f->manager.format_message(info, f->message);
    std::longjmp(f->back, 1);
}

// Warnings (corrupt data the decoder gets past) are not printed: the picture decodes as far
// as it goes, as viewers show it.
void jpeg_message_drop(j_common_ptr) {}

void jpeg_scans_limit(j_common_ptr info)
{
    j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(info);
    if (d->input_scan_number > JPEG_SCANS_MAX) {
        jpeg_failure *f = reinterpret_cast<jpeg_failure *>(info->err);
        std::snprintf(f->message, sizeof f->message, "more than %d scans", JPEG_SCANS_MAX);
        std::longjmp(f->back, 1);
    }
}

// Decodes the JPEG of file into rgba, sized here, through the row buffer row. Every C++ object
// it touches lives in the caller, so a jump back from the decoder skips no destructor. False
// with the reason in *reason.
bool jpeg_decode(std::FILE *file, std::vector<uint8_t> *rgba, std::vector<uint8_t> *row, int *width,
                 int *height, std::string *reason)
{
    jpeg_decompress_struct info;
    jpeg_failure failure;
    jpeg_progress_mgr progress;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpeg_error_leave;
    failure.manager.output_message = jpeg_message_drop;
    failure.message[0] = '\0';
    progress.progress_monitor = jpeg_scans_limit;
    if (setjmp(failure.back)) {
        jpeg_destroy_decompress(&info);
        *reason = failure.message;
        return false;
    }
    jpeg_create_decompress(&info);
    info.progress = &progress;
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    *reason = size_refused(info.image_width, info.image_height);
    if (!reason->empty()) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // CMYK (and YCCK) come as CMYK, the others as RGB; each row is then made RGBA here.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    const size_t w = info.output_width;
    const size_t h = info.output_height;
    const int components = info.output_components;
    rgba->assign(w * h * 4, 0);
    row->assign(w * static_cast<size_t>(components), 0);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row->data()};
        const size_t y = info.output_scanline;
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            break;
        uint8_t *to = rgba->data() + y * w * 4;
        for (size_t x = 0; x < w; x++) {
            const uint8_t *from = row->data() + x * static_cast<size_t>(components);
            if (cmyk) {
                // Adobe's files store CMYK inverted: each is already 255 - ink.
                const unsigned k = from[3];
                to[x * 4 + 0] = static_cast<uint8_t>(from[0] * k / 255);
                to[x * 4 + 1] = static_cast<uint8_t>(from[1] * k / 255);
                to[x * 4 + 2] = static_cast<uint8_t>(from[2] * k / 255);
            } else {
                to[x * 4 + 0] = from[0];
                to[x * 4 + 1] = from[1];
                to[x * 4 + 2] = from[2];
            }
            to[x * 4 + 3] = 255;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

bool jpeg_read(std::FILE *file, tool_image *out, std::string *reason)
{
    std::vector<uint8_t> rgba, row;
    int width = 0, height = 0;
    const bool ok = jpeg_decode(file, &rgba, &row, &width, &height, reason);
    if (!ok)
        return false;
    out->width = width;
    out->height = height;
    out->rgba.swap(rgba);
    return true;
}

std::string gif_reason(int code)
{
    const char *text = GifErrorString(code);
    return text ? text : "not a GIF the tool can read";
}

// giflib reads through this from the stream the picture was opened as.
int gif_input(GifFileType *gif, GifByteType *bytes, int count)
{
    return static_cast<int>(
        std::fread(bytes, 1, static_cast<size_t>(count), static_cast<std::FILE *>(gif->UserData)));
}

// The first frame of a GIF on its logical screen: pixels outside the frame, and those of the
// frame's transparent colour, are transparent black. Later frames are never read.
bool gif_read(std::FILE *file, tool_image *out, std::string *reason)
{
    int code = 0;
    GifFileType *gif = DGifOpen(file, gif_input, &code);
    if (!gif) {
        *reason = gif_reason(code);
        return false;
    }
    int transparent = NO_TRANSPARENT_COLOR;
    bool done = false;
    *reason = "the GIF holds no picture";
    while (!done) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) {
            *reason = gif_reason(gif->Error);
            break;
        }
        if (record == TERMINATE_RECORD_TYPE)
            break;
        if (record == EXTENSION_RECORD_TYPE) {
            int function = 0;
            GifByteType *block = nullptr;
            if (DGifGetExtension(gif, &function, &block) == GIF_ERROR) {
                *reason = gif_reason(gif->Error);
                break;
            }
            bool failed = false;
            while (block) {
                GraphicsControlBlock control;
                if (function == GRAPHICS_EXT_FUNC_CODE &&
                    DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                    transparent = control.TransparentColor;
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
                    *reason = gif_reason(gif->Error);
                    failed = true;
                    break;
                }
            }
            if (failed)
                break;
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) {
            *reason = gif_reason(gif->Error);
            break;
        }
        const GifImageDesc &frame = gif->Image;
        const ColorMapObject *map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        if (!map) {
            *reason = "the GIF has no colours";
            break;
        }
        // A screen smaller than the frame (or none) is the frame's own size.
        long long x0 = frame.Left, y0 = frame.Top;
        long long width = gif->SWidth, height = gif->SHeight;
        if (width < x0 + frame.Width || height < y0 + frame.Height) {
            width = frame.Width;
            height = frame.Height;
            x0 = y0 = 0;
        }
        *reason = size_refused(width, height);
        if (!reason->empty())
            break;
        std::vector<uint8_t> rgba(static_cast<size_t>(width * height * 4), 0);
        std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
        // Interlaced rows come in four passes: every 8th from 0, every 8th from 4, every 4th
        // from 2, every 2nd from 1.
        const int starts[] = {0, 4, 2, 1};
        const int steps[] = {8, 8, 4, 2};
        const int passes = frame.Interlace ? 4 : 1;
        bool failed = false;
        for (int pass = 0; pass < passes && !failed; pass++) {
            const int start = frame.Interlace ? starts[pass] : 0;
            const int step = frame.Interlace ? steps[pass] : 1;
            for (int y = start; y < frame.Height; y += step) {
                if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) {
                    *reason = gif_reason(gif->Error);
                    failed = true;
                    break;
                }
                uint8_t *to = rgba.data() + static_cast<size_t>(((y0 + y) * width + x0) * 4);
                for (int x = 0; x < frame.Width; x++) {
                    const int index = line[static_cast<size_t>(x)];
                    if (index == transparent || index >= map->ColorCount)
                        continue;
                    const GifColorType &c = map->Colors[index];
                    to[x * 4 + 0] = c.Red;
                    to[x * 4 + 1] = c.Green;
                    to[x * 4 + 2] = c.Blue;
                    to[x * 4 + 3] = 255;
                }
            }
        }
        if (failed)
            break;
        out->width = static_cast<int>(width);
        out->height = static_cast<int>(height);
        out->rgba.swap(rgba);
        reason->clear();
        done = true;
    }
    DGifCloseFile(gif, &code);
    return done;
}

}   // namespace

bool tool_image_read(const std::string &path, tool_image *out, std::string *error)
{
    // Opened once, as a regular file: a FIFO or a device under a picture's name would wait.
    std::FILE *file = tool_regular_file_open(path, error);
    if (!file)
        return false;
    unsigned char head[8] = {};
    const size_t n = std::fread(head, 1, sizeof head, file);
    std::rewind(file);

    tool_image read;
    std::string reason;
    bool ok = false;
    switch (kind_of(head, n)) {
    case IMAGE_PNG: ok = png_read(file, &read, &reason); break;
    case IMAGE_JPEG: ok = jpeg_read(file, &read, &reason); break;
    case IMAGE_GIF: ok = gif_read(file, &read, &reason); break;
    case IMAGE_BMP: reason = "BMP pictures are not read; save it as PNG"; break;
    case IMAGE_UNKNOWN: reason = "not a PNG, JPEG or GIF picture"; break;
    }
    std::fclose(file);
    if (!ok) {
        *error = "cannot read " + path + ": " + reason;
        return false;
    }
    *out = std::move(read);
    return true;
}
