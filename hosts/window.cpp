// window: the window host's side of a run, with SDL2: the picture in a window, the keyboard and
// the first stick or game pad as the machine's input, its sound, and the pace of 70 frames a
// second; what the window was left as is remembered for the next run.
#include "window.h"

#include <SDL.h>

#include <cstdio>

#include "clock.h"
#include "environment.h"
#include "quiet.h"
#include "window_input.h"
#include "window_picture.h"
#include "window_sound.h"
#include "window_state.h"

struct window_host {
    window_picture picture;
    window_input input;
    window_sound sound;
    std::string state_path;   // where the window's state is remembered; empty: nowhere
    window_state state;
    uint64_t next_deadline = 0;   // performance counter ticks
};

namespace {

constexpr double FRAMES_PER_SECOND = 1e6 / CLOCK_FRAME_US;
// Further behind than this, the pace starts afresh rather than rushing to catch up.
constexpr int FRAMES_LATE_LIMIT = 5;

// Sleeps until this frame's deadline; the deadlines follow one steady clock, so the pace does
// not drift with the sleeps' own lateness.
void pace_wait(window_host *w)
{
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    const uint64_t period =
        static_cast<uint64_t>(static_cast<double>(frequency) / FRAMES_PER_SECOND);
    uint64_t now = SDL_GetPerformanceCounter();
    if (w->next_deadline == 0 || now > w->next_deadline + FRAMES_LATE_LIMIT * period) {
        w->next_deadline = now + period;
        return;
    }
    if (now < w->next_deadline) {
        uint64_t ms = (w->next_deadline - now) * 1000 / frequency;
        if (ms > 0)
            SDL_Delay(static_cast<uint32_t>(ms));
    }
    w->next_deadline += period;
}

// The window's size while it is a window, for the next run.
void window_size_note(window_host *w)
{
    if (window_picture_full_screen(&w->picture))
        return;
    SDL_GetWindowSize(w->picture.window, &w->state.width, &w->state.height);
}

// What the frame's events asked of the window itself.
void news_take(window_host *w, const window_input_news &news)
{
    if (news.full_screen_toggle) {
        window_size_note(w);
        window_picture_full_screen_toggle(&w->picture);
        w->state.full_screen = window_picture_full_screen(&w->picture);
        window_input_x_used(&w->input);
    }
    if (news.redraw)
        w->picture.redraw = true;
}

}   // namespace

window_host *window_open(const window_settings &settings, std::string *error)
{
    // Without a display SDL falls back on drivers that show nothing, and the run would go on
    // unseen; a driver the user names is taken as it is.
    const bool driver_named = environment_is_set("SDL_VIDEODRIVER");
    if (!driver_named) {
        *error = environment_display_problem(nullptr);
        if (!error->empty())
            return nullptr;
    }
    const bool started = quiet_run(
        [] { return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0; });
    if (!started) {
        *error = SDL_GetError();
        SDL_Quit();
        return nullptr;
    }
    if (!driver_named) {
        *error = environment_display_problem(SDL_GetCurrentVideoDriver());
        if (!error->empty()) {
            SDL_Quit();
            return nullptr;
        }
    }
    window_host *w = new window_host;
    w->state_path = settings.state_path;
    if (!w->state_path.empty())
        window_state_read(w->state_path, &w->state);
    const int picture_height =
        settings.square_pixels ? WINDOW_PICTURE_HEIGHT_SQUARE : WINDOW_PICTURE_HEIGHT;
    // The settings win over what was remembered, for this run and the next.
    if (settings.full_screen >= 0)
        w->state.full_screen = settings.full_screen == 1;
    if (settings.scale > 0 || w->state.width == 0) {
        const int scale = settings.scale > 0 ? settings.scale : WINDOW_SCALE_DEFAULT;
        w->state.width = WINDOW_PICTURE_WIDTH * scale;
        w->state.height = picture_height * scale;
    }
    if (!window_picture_open(&w->picture, w->state.width, w->state.height, w->state.full_screen,
                             settings.square_pixels, error)) {
        w->state_path.clear();   // nothing was shown: nothing to remember
        window_close(w);
        return nullptr;
    }
    if (!window_sound_open(&w->sound, settings.volume) && !settings.no_sound_quiet)
        std::fprintf(stderr, "brivane: no sound: no sound device could be opened\n");
    window_input_open(&w->input, w->picture.window, settings.stick_connects);
    return w;
}

bool window_stick_present(const window_host *window) { return window->input.stick_at_start; }

bool window_sound_present(const window_host *window) { return window->sound.device != 0; }

// Input first, so that what the user did before this retrace is queued at it.
bool window_frame(window_host *window, const machine_frame &frame)
{
    window_input_news news;
    window_input_frame(&window->input, true, &news);
    if (news.closed)
        return false;
    news_take(window, news);
    if (window_picture_show(&window->picture))
        window_input_x_used(&window->input);
    window_sound_queue(&window->sound, frame.samples);
    pace_wait(window);
    return true;
}

bool window_hold_frame(window_host *window)
{
    window_input_news news;
    window_input_frame(&window->input, false, &news);
    if (news.closed || news.pressed)
        return false;
    news_take(window, news);
    if (window_picture_show(&window->picture))
        window_input_x_used(&window->input);
    pace_wait(window);
    return true;
}

// The state is written here, on every way out of a window run.
void window_close(window_host *window)
{
    if (!window)
        return;
    if (window->picture.window) {
        window_size_note(window);
        window->state.full_screen = window_picture_full_screen(&window->picture);
        std::string why;
        if (!window->state_path.empty() &&
            !window_state_write(window->state_path, window->state, &why))
            std::fprintf(stderr, "brivane: could not keep the window's size in %s: %s\n",
                         window->state_path.c_str(), why.c_str());
    }
    window_sound_close(&window->sound);
    window_input_close(&window->input);
    window_picture_close(&window->picture);
    delete window;
    SDL_Quit();
}
