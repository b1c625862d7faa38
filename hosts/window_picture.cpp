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

// The rows [*first, *last] of picture that differ from what the window shows; false when none
// does. A picture of another size differs in every row.
bool rows_changed(const window_picture *w, const vga_picture &picture, int *first, int *last)
{
    const size_t row_bytes = static_cast<size_t>(picture.width) * 3;
    *first = 0;
    *last = picture.height - 1;
    if (w->shown.size() != picture.rgb.size())
        return true;
    int top = 0;
    while (top < picture.height &&
           std::memcmp(&picture.rgb[top * row_bytes], &w->shown[top * row_bytes], row_bytes) == 0)
        top++;
    if (top == picture.height)
        return false;
    int bottom = picture.height - 1;
    while (bottom > top && std::memcmp(&picture.rgb[bottom * row_bytes],
                                       &w->shown[bottom * row_bytes], row_bytes) == 0)
        bottom--;
    *first = top;
    *last = bottom;
    return true;
}

// Through the renderer: the changed rows into the texture, then the whole window drawn.
void picture_render(window_picture *w, const vga_picture &picture, int first, int last)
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
        first = 0;
        last = picture.height - 1;
    }
    const int row_bytes = picture.width * 3;
    const SDL_Rect rows{0, first, picture.width, last - first + 1};
    SDL_UpdateTexture(w->texture, &rows, &picture.rgb[static_cast<size_t>(first) * row_bytes],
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

// Into the window's surface, scaled here: only the window's rows that show the changed rows
// are written and sent, so a blinking cursor costs a strip of the window, not all of it.
// whole also clears the bars beside the picture. False when the surface cannot be had.
bool picture_blit(window_picture *w, const vga_picture &picture, int first, int last, bool whole)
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
        first = 0;
        last = picture.height - 1;
    }
    // Window row y shows picture row (y - place.y) * height / place.h, and column x picture
    // column (x - place.x) * width / place.w.
    const int top = (first * place.h + picture.height - 1) / picture.height;
    const int bottom = ((last + 1) * place.h + picture.height - 1) / picture.height;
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
    for (int x = 0; x < place.w; x++)
        columns[static_cast<size_t>(x)] = static_cast<uint32_t>(x * picture.width / place.w);
    // A picture row is mapped once, then spread over the window's columns.
    std::vector<uint32_t> &mapped = w->mapped;
    std::vector<uint32_t> &row = w->row;
    mapped.resize(static_cast<size_t>(picture.width));
    row.resize(static_cast<size_t>(place.w));
    int row_source = -1;
    for (int y = top; y < bottom; y++) {
        const int source = y * picture.height / place.h;
        if (source != row_source) {
            const uint8_t *from = &picture.rgb[static_cast<size_t>(source) * picture.width * 3];
            for (int x = 0; x < picture.width; x++)
                mapped[static_cast<size_t>(x)] = pixel_of(from + static_cast<size_t>(x) * 3);
            for (int x = 0; x < place.w; x++)
                row[static_cast<size_t>(x)] = mapped[columns[static_cast<size_t>(x)]];
            row_source = source;
        }
        std::memcpy(static_cast<uint8_t *>(s->pixels) +
                        static_cast<size_t>(place.y + y) * s->pitch +
                        static_cast<size_t>(place.x) * 4,
                    row.data(), row.size() * 4);
    }
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
    if (whole)
        return SDL_UpdateWindowSurface(w->window) == 0;
    const SDL_Rect strip{place.x, place.y + top, place.w, bottom - top};
    return strip.h <= 0 || SDL_UpdateWindowSurfaceRects(w->window, &strip, 1) == 0;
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
    int first = 0;
    int last = 0;
    const bool changed = rows_changed(w, picture, &first, &last);
    if (!changed && !w->redraw)
        return false;
    if (w->redraw) {
        first = 0;
        last = picture.height - 1;
    }
    if (w->renderer)
        picture_render(w, picture, first, last);
    else if (!picture_blit(w, picture, first, last, w->redraw))
        return true;
    // Only the rows that changed are kept again, unless the picture's size changed.
    const size_t row_bytes = static_cast<size_t>(picture.width) * 3;
    if (w->shown.size() == picture.rgb.size())
        std::memcpy(&w->shown[first * row_bytes], &picture.rgb[first * row_bytes],
                    static_cast<size_t>(last - first + 1) * row_bytes);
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
