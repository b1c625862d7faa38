// fade: the palette fades between the text screen and the menu, the switch of video modes
// between them, and the opening animation that reveals the tiles in a wave.
#define BRIVANE_SOURCE_PATH "SRC/MAIN"
#include "app/fade.h"

#include <cstring>

#include "assertion.h"
#include "pc.h"
#include "app/banner.h"
#include "render/vram_target_page.h"
#include "render/screen_layout.h"
#include "render/tilegen.h"
#include "hardware/video.h"

namespace {

// A fade blends in nine steps; it is over once fade_step reaches FADE_END, so that with
// fading on the last two frames of a fade both show the end palette unchanged.
constexpr int16_t FADE_STEPS = 9;
constexpr int16_t FADE_END = 10;
constexpr int16_t FADE_SPEED = 1;
constexpr int16_t FADE_SPEED_OFF = FADE_END;   // every fade over in one frame

// The split until the status bar's drawing first sets it: scan line 201 of the 400; only the
// part above the split is panned.
constexpr int16_t MENU_LINE_COMPARE = 201;
constexpr int16_t PANNING_ABOVE_SPLIT_ONLY = 1;

constexpr uint8_t BIT_MASK_ALL_BITS = 0xFF;

// The reveal: the counter runs to OPENING_FRAME_LAST, or stands at OPENING_FRAME_OFF when the
// animation is switched off; a slot's level is 6 per frame, 13 later per column and 27 later
// per row, within 0 (hidden) and 32 (shown fully).
constexpr int16_t OPENING_FRAME_LAST = 200;
constexpr int16_t OPENING_FRAME_OFF = 201;
constexpr int32_t REVEAL_PER_FRAME = 6;
constexpr int32_t REVEAL_DELAY_PER_COLUMN = 13;
constexpr int32_t REVEAL_DELAY_PER_ROW = 27;
constexpr int32_t REVEAL_LEVEL_FULL = 32;

int16_t fade_speed(const brivane_menu *menu)
{
    return menu->fading_enabled != 0 ? FADE_SPEED : FADE_SPEED_OFF;
}

// One frame of a fade from source towards black (out) or from black towards source (in):
// the frame's palette goes to palette_out for the main loop to write after the next retrace.
// True when the fade is over.
bool fade_advance(brivane_menu *menu, const uint8_t *source, bool towards_black)
{
    menu->fade_step = static_cast<int16_t>(menu->fade_step + fade_speed(menu));
    const int16_t step =
        towards_black ? menu->fade_step : static_cast<int16_t>(FADE_STEPS - menu->fade_step);
    palette_lerp_to_colour(menu->palette_out, source, COLOUR_BLACK, step, FADE_STEPS);
    menu->palette_out_pending = 1;
    return menu->fade_step >= FADE_END;
}

}   // namespace

// Advances the screen state machine by one frame: the text screen darkens, the menu's mode is
// set and the menu rises; on leaving the menu darkens, text mode returns and, for a quit, the
// banner's text screen rises. Sets quit_requested when the last fade is over. Cannot fail;
// in SCREEN_STATE_RUNNING it does nothing. menu->db must be set before the first switch to
// the menu's mode, which draws the missing tile pictures.
void brivane_fade_update(brivane_menu *menu)
{
    BRIVANE_ASSERT(menu);
    switch (menu->screen_state) {
    case SCREEN_STATE_FADE_OUT_DOS:
        if (fade_advance(menu, menu->palette_startup, true)) {
            menu->screen_state = SCREEN_STATE_FADE_IN_MENU;
            menu->fade_step = 0;
            brivane_video_enter_menu_mode();
            brivane_database_render_missing_tile_graphics(menu);
        }
        break;
    case SCREEN_STATE_FADE_IN_MENU:
        if (fade_advance(menu, menu->palette_332, false)) {
            menu->screen_state = SCREEN_STATE_RUNNING;
            menu->fade_step = 0;
        }
        break;
    case SCREEN_STATE_RUNNING: break;
    case SCREEN_STATE_FADE_OUT_MENU:
        if (fade_advance(menu, menu->palette_332, true)) {
            brivane_video_leave_menu_mode();
            if (menu->exit_kind == EXIT_KIND_LAUNCH) {
                menu->quit_requested = 1;
            } else {
                // The banner goes onto a black text screen, which then fades in.
                video_palette_write_all_colour(COLOUR_BLACK);
                brivane_banner_print();
                menu->screen_state = SCREEN_STATE_FADE_IN_DOS;
                menu->fade_step = 0;
            }
        }
        break;
    case SCREEN_STATE_FADE_IN_DOS:
        if (fade_advance(menu, menu->palette_startup, false))
            menu->quit_requested = 1;
        break;
    default: break;
    }
}

// Counts the reveal on (to 200, or 201 with the animation off) and sets every slot's reveal
// level from it: the wave starts at the top-left slot and runs right faster than down; with
// the animation off every level is full. Cannot fail.
void brivane_opening_animation_update(brivane_menu *menu)
{
    BRIVANE_ASSERT(menu);
    if (menu->opening_animation_frame < OPENING_FRAME_LAST)
        menu->opening_animation_frame++;
    if (menu->opening_animation_enabled == 0)
        menu->opening_animation_frame = OPENING_FRAME_OFF;
    const int32_t frame = menu->opening_animation_frame;
    // From the last frame on the wave has passed every slot: levels as the loop would give them,
    // at a small part of its cost in every frame the menu runs.
    static_assert(REVEAL_PER_FRAME * OPENING_FRAME_LAST -
                      REVEAL_DELAY_PER_COLUMN * (DATABASE_GRID_COLUMNS - 1) -
                      REVEAL_DELAY_PER_ROW * (DATABASE_GRID_ROWS - 1) >=
                  REVEAL_LEVEL_FULL);
    if (frame >= OPENING_FRAME_LAST) {
        std::memset(menu->scrolling_screen.reveal_levels, REVEAL_LEVEL_FULL,
                    sizeof menu->scrolling_screen.reveal_levels);
        return;
    }
    int32_t column_level = REVEAL_PER_FRAME * frame;
    for (int c = 0; c < DATABASE_GRID_COLUMNS; c++, column_level -= REVEAL_DELAY_PER_COLUMN) {
        uint8_t *levels = menu->scrolling_screen.reveal_levels[c];
        int32_t level = column_level;
        for (int r = 0; r < DATABASE_GRID_ROWS; r++, level -= REVEAL_DELAY_PER_ROW)
            levels[r] = static_cast<uint8_t>(level < 0                   ? 0
                                             : level > REVEAL_LEVEL_FULL ? REVEAL_LEVEL_FULL
                                                                         : level);
    }
}

// Switches from text mode to the menu's unchained mode with all four planes cleared, the DAC
// black, the split below the picture and page 0 shown unscrolled, so nothing of the old
// screen or of memory left by the mode set can flash up. Cannot fail.
void brivane_video_enter_menu_mode()
{
    video_modex_clear_all();
    video_wait_vertical_retrace();
    video_mode_modex_320_200(static_cast<int16_t>(MODEX_ROW_PIXELS));
    video_set_line_compare(MENU_LINE_COMPARE, PANNING_ABOVE_SPLIT_ONLY);
    video_modex_clear_all();
    video_palette_write_all_colour(COLOUR_BLACK);
    brivane_modex_show_vram_target_page(nullptr);
    video_set_bit_mask(BIT_MASK_ALL_BITS);
}

// Clears video memory and sets BIOS text mode 3. The palette is left to the caller. Cannot
// fail.
void brivane_video_leave_menu_mode()
{
    video_modex_clear_all();
    video_mode_text();
}
