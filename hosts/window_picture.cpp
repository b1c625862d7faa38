// window_picture: the machine's picture in an SDL window, at the monitor's 4:3 or with square
// pixels, through a renderer or scaled into the window's surface, only when it changed.
#include "window_picture.h"

#include <cstring>

#include "environment.h"
#include "machine.h"

namespace {

// GL renderers that draw on the processor: a picture scaled here costs less than through them.
constexpr const char *SOFTWARE_GL_NAMES[] = {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"};
constexpr unsigned GL_RENDERER_NAME = 0x1F01;   // glGetString's GL_RENDERER

// The largest rectangle of the picture's shape centred in an area of width x height.
SDL_Rect picture_place(const window_picture *w, int width, int height)
{
    SDL_Rect r;
    if (width * w->picture_height > height * WINDOW_PICTURE_WIDTH) {
        r.h = height;
        r.w = height * WINDOW_PICTURE_WIDTH / w->picture_height;
    } else {
        r.w = width;
        r.h = width * w->picture_height / WINDOW_PICTURE_WIDTH;
    }
    r.x = (width - r.w) / 2;
    r.y = (height - r.h) / 2;
    return r;
}

// A part of the picture: rows first to last and columns left to right, all inclusive.
struct picture_area {
    int first;
    int last;
    int left;
    int right;
};

picture_area area_whole(const vga_picture &picture)
{
    return {0, picture.height - 1, 0, picture.width - 1};
}

// The first byte in [from, to) where a and b differ; to when none does.
size_t difference_first(const uint8_t *a, const uint8_t *b, size_t from, size_t to)
{
    for (; from + 8 <= to; from += 8) {
        uint64_t x = 0;
        uint64_t y = 0;
        std::memcpy(&x, a + from, 8);
        std::memcpy(&y, b + from, 8);
        if (x != y)
            break;
    }
    while (from < to && a[from] == b[from])
        from++;
    return from;
}

// One past the last byte in [from, to) where a and b differ; from when none does.
size_t difference_end(const uint8_t *a, const uint8_t *b, size_t from, size_t to)
{
    for (; to >= from + 8; to -= 8) {
        uint64_t x = 0;
        uint64_t y = 0;
        std::memcpy(&x, a + to - 8, 8);
        std::memcpy(&y, b + to - 8, 8);
        if (x != y)
            break;
    }
    while (to > from && a[to - 1] == b[to - 1])
        to--;
    return to;
}

// The smallest area of picture outside which it is what the window shows, into *area; false
// when it is all of it. A picture of another size differs in all of it.
bool area_changed(const window_picture *w, const vga_picture &picture, picture_area *area)
{
    const size_t row_bytes = static_cast<size_t>(picture.width) * 3;
    *area = area_whole(picture);
    if (w->shown.size() != picture.rgb.size())
        return true;
    const uint8_t *now = picture.rgb.data();
    const uint8_t *shown = w->shown.data();
    int top = 0;
    while (top < picture.height &&
           std::memcmp(now + top * row_bytes, shown + top * row_bytes, row_bytes) == 0)
        top++;
    if (top == picture.height)
        return false;
    int bottom = picture.height - 1;
    while (bottom > top &&
           std::memcmp(now + bottom * row_bytes, shown + bottom * row_bytes, row_bytes) == 0)
        bottom--;
    // The changed bytes' span over those rows: each row is looked at only outside the span
    // found so far.
    size_t begin = row_bytes;
    size_t end = 0;
    for (int y = top; y <= bottom; y++) {
        const uint8_t *a = now + y * row_bytes;
        const uint8_t *b = shown + y * row_bytes;
        const size_t row_begin = difference_first(a, b, 0, begin);
        if (row_begin < begin)
            begin = row_begin;
        const size_t row_end = difference_end(a, b, end > begin ? end : begin, row_bytes);
        if (row_end > end)
            end = row_end;
    }
    *area = {top, bottom, static_cast<int>(begin / 3), static_cast<int>((end - 1) / 3)};
    return true;
}

// Through the renderer: the changed area into the texture, then the whole window drawn.
void picture_render(window_picture *w, const vga_picture &picture, picture_area area)
{
    if (!w->texture || picture.width != w->texture_width || picture.height != w->texture_height) {
        if (w->texture)
            SDL_DestroyTexture(w->texture);
        w->texture = SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_RGB24,
                                       SDL_TEXTUREACCESS_STREAMING, picture.width, picture.height);
        w->texture_width = picture.width;
        w->texture_height = picture.height;
        if (!w->texture)
            return;
        area = area_whole(picture);
    }
    const int row_bytes = picture.width * 3;
    const SDL_Rect part{area.left, area.first, area.right - area.left + 1,
                        area.last - area.first + 1};
    SDL_UpdateTexture(w->texture, &part,
                      &picture.rgb[static_cast<size_t>(area.first) * row_bytes +
                                   static_cast<size_t>(area.left) * 3],
                      row_bytes);
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(w->renderer, &width, &height);
    SDL_SetRenderDrawColor(w->renderer, 0, 0, 0, 255);
    SDL_RenderClear(w->renderer);
    SDL_Rect place = picture_place(w, width, height);
    SDL_RenderCopy(w->renderer, w->texture, nullptr, &place);
    SDL_RenderPresent(w->renderer);
}

// Into the window's surface, scaled here: only the window's pixels that show the changed area
// are written and sent, so a blinking cursor costs a box of the window, not all of it.
// whole draws all of the picture and clears the bars beside it. False when the surface cannot
// be had.
bool picture_blit(window_picture *w, const vga_picture &picture, picture_area area, bool whole)
{
    SDL_Surface *s = SDL_GetWindowSurface(w->window);
    if (!s)
        return false;
    const SDL_Rect place = picture_place(w, s->w, s->h);
    if (place.w <= 0 || place.h <= 0)
        return true;
    if (s->format->BytesPerPixel != 4) {
        SDL_Surface *from = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint8_t *>(picture.rgb.data()), picture.width, picture.height, 24,
            picture.width * 3, SDL_PIXELFORMAT_RGB24);
        if (!from)
            return false;
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
        SDL_Rect to = place;
        SDL_BlitScaled(from, nullptr, s, &to);
        SDL_FreeSurface(from);
        return SDL_UpdateWindowSurface(w->window) == 0;
    }
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0)
        return false;
    if (whole) {
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
        area = area_whole(picture);
    }
    // Window row y shows picture row (y - place.y) * height / place.h, and column x picture
    // column (x - place.x) * width / place.w: the area's rows and columns are those from
    // [top, bottom) and [begin, end).
    const int top = (area.first * place.h + picture.height - 1) / picture.height;
    const int bottom = ((area.last + 1) * place.h + picture.height - 1) / picture.height;
    const int begin = (area.left * place.w + picture.width - 1) / picture.width;
    const int end = ((area.right + 1) * place.w + picture.width - 1) / picture.width;
    // The window pixel of a picture pixel as SDL_MapRGB gives it for a format of four bytes,
    // worked out once; and for each window column the picture byte it shows.
    const SDL_PixelFormat *f = s->format;
    const auto pixel_of = [f](const uint8_t *p) {
        return (uint32_t{p[0]} >> f->Rloss) << f->Rshift |
               (uint32_t{p[1]} >> f->Gloss) << f->Gshift |
               (uint32_t{p[2]} >> f->Bloss) << f->Bshift | f->Amask;
    };
    std::vector<uint32_t> &columns = w->columns;
    columns.resize(static_cast<size_t>(place.w));
    for (int x = begin; x < end; x++)
        columns[static_cast<size_t>(x)] = static_cast<uint32_t>(x * picture.width / place.w);
    // A picture row is mapped once, then spread over the window's columns.
    std::vector<uint32_t> &mapped = w->mapped;
    std::vector<uint32_t> &row = w->row;
    mapped.resize(static_cast<size_t>(picture.width));
    row.resize(static_cast<size_t>(place.w));
    const size_t span = static_cast<size_t>(end - begin);
    int row_source = -1;
    for (int y = top; y < bottom; y++) {
        const int source = y * picture.height / place.h;
        if (source != row_source) {
            const uint8_t *from = &picture.rgb[static_cast<size_t>(source) * picture.width * 3];
            for (int x = area.left; x <= area.right; x++)
                mapped[static_cast<size_t>(x)] = pixel_of(from + static_cast<size_t>(x) * 3);
            for (int x = begin; x < end; x++)
                row[static_cast<size_t>(x)] = mapped[columns[static_cast<size_t>(x)]];
            row_source = source;
        }
        std::memcpy(static_cast<uint8_t *>(s->pixels) +
                        static_cast<size_t>(place.y + y) * s->pitch +
                        static_cast<size_t>(place.x + begin) * 4,
                    &row[static_cast<size_t>(begin)], span * 4);
    }
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
    if (whole)
        return SDL_UpdateWindowSurface(w->window) == 0;
    const SDL_Rect box{place.x + begin, place.y + top, end - begin, bottom - top};
    return box.w <= 0 || box.h <= 0 || SDL_UpdateWindowSurfaceRects(w->window, &box, 1) == 0;
}

// Whether the renderer draws on the processor: SDL's own software one, or OpenGL through a
// software rasterizer (as on a machine without a graphics driver, or under Xvfb).
bool renderer_software(SDL_Renderer *renderer)
{
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0)
        return false;
    if (info.flags & SDL_RENDERER_SOFTWARE)
        return true;
    if (!info.name || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using gl_get_string = const unsigned char *(*)(unsigned);
    auto get_string = reinterpret_cast<gl_get_string>(SDL_GL_GetProcAddress("glGetString"));
    const char *name =
        get_string ? reinterpret_cast<const char *>(get_string(GL_RENDERER_NAME)) : nullptr;
    if (!name)
        return false;
    for (const char *software : SOFTWARE_GL_NAMES)
        if (std::strstr(name, software))
            return true;
    return false;
}

// Whether the window's pictures are drawn through a renderer: when SDL_RENDER_DRIVER names one,
// else when SDL's choice draws on a graphics card, found with a hidden window of its own, so
// that the real window never carries a GL context it does not use.
bool renderer_wanted()
{
    // A renderer the user names is the user's choice.
    if (environment_is_set("SDL_RENDER_DRIVER"))
        return true;
    SDL_Window *probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
    if (!probe)
        return true;
    SDL_Renderer *renderer = SDL_CreateRenderer(probe, -1, 0);
    const bool wanted = renderer && !renderer_software(renderer);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(probe);
    return wanted;
}

}   // namespace

// Most frames of the menu show what the one before showed: only a changed picture, or a window
// that lost its contents, is presented, which keeps an idle menu from costing a core.
bool window_picture_show(window_picture *w)
{
    // The machine counts the pictures that differ: an unchanged count needs no look at all.
    const uint64_t serial = machine_frame_picture_serial();
    if (!w->redraw && serial == w->shown_serial)
        return false;
    const vga_picture &picture = machine_frame_picture();
    if (picture.width <= 0 || picture.height <= 0)
        return false;
    picture_area area{};
    const bool changed = area_changed(w, picture, &area);
    if (!changed && !w->redraw)
        return false;
    if (w->redraw)
        area = area_whole(picture);
    if (w->renderer)
        picture_render(w, picture, area);
    else if (!picture_blit(w, picture, area, w->redraw))
        return true;
    // Only the rows that changed are kept again, unless the picture's size changed.
    const size_t row_bytes = static_cast<size_t>(picture.width) * 3;
    if (w->shown.size() == picture.rgb.size())
        std::memcpy(&w->shown[area.first * row_bytes], &picture.rgb[area.first * row_bytes],
                    static_cast<size_t>(area.last - area.first + 1) * row_bytes);
    else
        w->shown = picture.rgb;
    w->shown_serial = serial;
    w->redraw = false;
    return true;
}

bool window_picture_open(window_picture *w, int width, int height, bool full_screen,
                         bool square_pixels, std::string *error)
{
    *w = window_picture{};
    w->picture_height = square_pixels ? WINDOW_PICTURE_HEIGHT_SQUARE : WINDOW_PICTURE_HEIGHT;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    const bool rendered = renderer_wanted();
    if (!rendered)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    w->window =
        SDL_CreateWindow("brivane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                         SDL_WINDOW_RESIZABLE | (full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (w->window && rendered)
        w->renderer = SDL_CreateRenderer(w->window, -1, 0);
    if (!w->window || (rendered && !w->renderer) ||
        (!rendered && !SDL_GetWindowSurface(w->window))) {
        *error = SDL_GetError();
        window_picture_close(w);
        return false;
    }
    return true;
}

bool window_picture_full_screen(const window_picture *w)
{
    return (SDL_GetWindowFlags(w->window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void window_picture_full_screen_toggle(window_picture *w)
{
    const bool full = window_picture_full_screen(w);
    SDL_SetWindowFullscreen(w->window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    w->redraw = true;
}

void window_picture_close(window_picture *w)
{
    if (w->texture)
        SDL_DestroyTexture(w->texture);
    if (w->renderer)
        SDL_DestroyRenderer(w->renderer);
    if (w->window)
        SDL_DestroyWindow(w->window);
    w->texture = nullptr;
    w->renderer = nullptr;
    w->window = nullptr;
}
