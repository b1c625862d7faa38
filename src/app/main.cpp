// main: the program's entry, the creation and release of the menu record, the frame loop and
// the ways out.
#define BRIVANE_SOURCE_PATH "SRC/MAIN"
#include "app/main.h"

#include <cstdio>
#include <cstring>

#include "hardware/adlibsfx.h"
#include "assertion.h"
#include "app/calibration.h"
#include "app/fade.h"
#include "render/vram_target_page.h"
#include "app/input.h"
#include "interrup.h"
#include "app/launcher.h"
#include "memory.h"
#include "app/actions_pane.h"
#include "app/scrolling_screen.h"
#include "render/actions_pane_draw.h"
#include "render/filechr.h"
#include "render/status_bar_draw.h"
#include "app/banner.h"
#include "render/vram_target_page.h"
#include "app/settings.h"
#include "hardware/video.h"

namespace {

constexpr const char *SWITCH_WITHIN_BATCH = "-WITHINBATCH";
constexpr const char *DATABASE_FILE = "DATABASE.TXT";
constexpr const char *FONT_FILE = "VEVA12.CHR";
constexpr int16_t STATUS_BAR_START_HEIGHT = -90;
constexpr int16_t STATUS_BAR_STEP = 2;
// Without the opening animation the bar is in place at once.
constexpr int16_t STATUS_BAR_STEP_AT_ONCE = 99;

brivane_menu *give_up(brivane_menu *menu)
{
    brivane_free(menu);
    return nullptr;
}

// The joystick's calibration from the settings, cut to the 16 bits of the game port's readings.
void gamepad_calibration_apply(brivane_menu *menu)
{
    gamepad_channel &x = menu->gamepad.channels[0];
    gamepad_channel &y = menu->gamepad.channels[1];
    x.calibration_low = static_cast<int16_t>(menu->gamepad_calibration_x_l);
    x.calibration_centre = static_cast<int16_t>(menu->gamepad_calibration_x_c);
    x.calibration_high = static_cast<int16_t>(menu->gamepad_calibration_x_r);
    y.calibration_low = static_cast<int16_t>(menu->gamepad_calibration_y_t);
    y.calibration_centre = static_cast<int16_t>(menu->gamepad_calibration_y_c);
    y.calibration_high = static_cast<int16_t>(menu->gamepad_calibration_y_b);
}

}   // namespace

// One frame of the main loop: input, fade, and while the menu shows, exactly one screen update
// and draw (the program's is brivane_modex_draw_vram_target_page) into the hidden page, which
// is then shown; in the black frame that sets the menu's mode the other page is given the same
// picture.
// Cannot fail; a failed batch write leaves the page undrawn and unshown.
void brivane_frame_run(brivane_menu *menu, brivane_frame_draw draw)
{
    BRIVANE_ASSERT(menu);
    BRIVANE_ASSERT(draw);
    video_wait_vertical_retrace();
    if (menu->palette_out_pending) {
        video_palette_write(menu->palette_out);
        menu->palette_out_pending = 0;
    }
    brivane_interface_inputs_poll(menu);
    brivane_interface_triggers triggers = brivane_interface_triggers_gather(menu);
    const bool entering = menu->screen_state == SCREEN_STATE_FADE_OUT_DOS;
    brivane_fade_update(menu);
    if (menu->screen_state != SCREEN_STATE_FADE_IN_MENU &&
        menu->screen_state != SCREEN_STATE_RUNNING)
        return;
    brivane_opening_animation_update(menu);
    brivane_interface_gamepad_quieten(menu, triggers);
    if (menu->calibration_bar.active)
        brivane_calibration_bar_update(menu, triggers);
    else if (menu->actions_pane.side != ACTIONS_PANE_SIDE_CLOSED)
        brivane_actions_pane_update(menu, triggers);
    else
        brivane_scrolling_screen_update(menu, triggers);
    // A failed batch write has already put the text screen back with its message: drawing,
    // the split line and a new display start would scroll that message away.
    if (menu->quit_requested)
        return;
    draw(menu);
    // The frame that sets the menu's mode shows black: the page after it gets this one's picture
    // here too, copied, so that in the next frame, which shows, it draws only what changed.
    if (entering && menu->screen_state == SCREEN_STATE_FADE_IN_MENU)
        brivane_modex_copy_vram_target_page_to_other(menu);
    brivane_modex_draw_status_bar_set_split_screen_registers(menu);
    brivane_modex_show_vram_target_page(menu);
    menu->vram_target_page ^= 1;
}

// A ready menu record for the program at brivane_application_fullpath (its DOS path), owned by
// the caller and released with brivane_free; null when any step fails (no memory, a path
// without drive and backslash, no font, no settings object), with everything built so far
// released. The video mode is not touched.
brivane_menu *brivane_new(const char *brivane_application_fullpath)
{
    BRIVANE_ASSERT(brivane_application_fullpath);
    if (!brivane_application_fullpath)
        return nullptr;
    brivane_menu *menu = static_cast<brivane_menu *>(memory_allocate(sizeof(brivane_menu)));
    if (!menu)
        return nullptr;
    // Zero bytes are the null pointers, the zero counters and SCREEN_STATE_FADE_OUT_DOS.
    std::memset(menu, 0, sizeof *menu);
    menu->status_bar_redraw_all = 1;
    menu->status_bar_height = STATUS_BAR_START_HEIGHT;
    menu->status_bar_height_step = STATUS_BAR_STEP;
    menu->exit_kind = EXIT_KIND_QUIT;

    menu->configuration = brivane_configuration_load_apply(menu);
    if (!menu->configuration)
        return give_up(menu);
    if (menu->opening_animation_enabled == 0)
        menu->status_bar_height_step = STATUS_BAR_STEP_AT_ONCE;

    palette_generate_332_palette(menu->palette_332);
    video_palette_read(menu->palette_startup);
    colour332_multiplied_palette_set_generate(menu->colour332_multiplied_palettes);

    menu->batch_ruzaro_epilogue_commands =
        brivane_batch_ruzaro_epilogue_commands_generate(brivane_application_fullpath);
    if (!menu->batch_ruzaro_epilogue_commands)
        return give_up(menu);

    menu->font = chr_font_load(FONT_FILE);
    if (!menu->font)
        return give_up(menu);
    if (menu->gamepad_enabled != GAMEPAD_MODE_OFF) {
        gamepadstate_init(&menu->gamepad);
        gamepad_calibration_apply(menu);
    }
    keyboard_install(&menu->keyboard);
    menu->adlib.acquired = 0;
    if (menu->adlib_enabled != 0)
        adlib_acquire(&menu->adlib);
    return menu;
}

// Releases the record and everything it owns; the keyboard handler and the sound card are let
// go first, since the handler writes into the record. The video mode and palette stay.
void brivane_free(brivane_menu *menu)
{
    BRIVANE_ASSERT(menu);
    if (menu->font)
        chr_font_free(menu->font);
    memory_release(menu->batch_ruzaro_epilogue_commands);
    if (menu->configuration)
        configuration_free(menu->configuration);
    if (menu->db)
        brivane_database_free(menu->db);
    adlib_release(&menu->adlib);
    keyboard_uninstall();
    memory_release(menu);
}

// The launcher: 0 after an action was written to VANERUN.BAT, 1 on every other way out.
// A broken contract anywhere reports on the text screen.
int brivane_main(int argc, char **argv)
{
    brivane_assertion_hook_set(video_mode_text);
    if (argc < 2 || std::strcmp(argv[1], SWITCH_WITHIN_BATCH) != 0) {
        brivane_banner_print();
        std::printf("Please run brivane from the batch file RUNBVANE.BAT.\r\n");
        std::printf("Consult that file for usage and customisation instructions.\r\n");
        return 1;
    }
    interrupt_array_init();
    brivane_menu *menu = brivane_new(argv[0]);
    if (!menu) {
        brivane_banner_print();
        std::printf("Initialisation error.\r\n");
        return 1;
    }
    menu->db = brivane_database_extract_grid_from_file(DATABASE_FILE);
    if (!menu->db) {
        brivane_free(menu);
        brivane_banner_print();
        std::printf("Error gathering items from database.\r\n");
        return 1;
    }
    brivane_scrolling_screen_init(menu);
    adlib_trigger_patch(&menu->adlib, EFFECT_START);

    while (!menu->quit_requested)
        brivane_frame_run(menu, brivane_modex_draw_vram_target_page);

    video_wait_vertical_retrace();
    video_palette_write(menu->palette_startup);
    brivane_configuration_save(menu);
    int exit_code = menu->exit_kind == EXIT_KIND_QUIT ? 1 : 0;
    brivane_free(menu);
    interrupt_array_verify_all_uninstalled();
    return exit_code;
}
