// main: the program's entry. Until the menu is in place this is a hardware check: it sets the
// menu's video mode, shows every colour of the 3-3-2 palette, beeps on each key and leaves on Esc.
#include <cstdio>
#include <cstring>

#include "adlibsfx.h"
#include "gamepad.h"
#include "interrup.h"
#include "keyboard.h"
#include "pc.h"
#include "video.h"

namespace {

constexpr uint16_t SEQUENCER_INDEX = 0x3C4;
constexpr uint8_t SEQUENCER_MAP_MASK = 0x02;
constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;
// 16 x 16 squares of 20 x 12 pixels, one per colour, and a white bar below them.
constexpr int SQUARE_WIDTH = 20;
constexpr int SQUARE_HEIGHT = 12;
constexpr uint8_t WHITE = 0xFF;

uint8_t test_picture_pixel(int x, int y)
{
    if (y >= 16 * SQUARE_HEIGHT)
        return WHITE;
    return static_cast<uint8_t>((y / SQUARE_HEIGHT) * 16 + x / SQUARE_WIDTH);
}

// Unchained memory: pixel p lies in plane p AND 3 at byte p / 4.
void test_picture_draw()
{
    for (int plane = 0; plane < 4; plane++) {
        pc_interrupts_disable();
        pc_port_write(SEQUENCER_INDEX, SEQUENCER_MAP_MASK);
        pc_port_write(SEQUENCER_INDEX + 1, static_cast<uint8_t>(1 << plane));
        pc_interrupts_enable();
        for (int y = 0; y < SCREEN_HEIGHT; y++) {
            for (int x = plane; x < SCREEN_WIDTH; x += 4) {
                pc_video_store(static_cast<uint16_t>((y * SCREEN_WIDTH + x) / 4),
                               test_picture_pixel(x, y));
            }
        }
    }
}

bool any_key_pressed(const keyboard_state *keys)
{
    for (uint8_t pressed : keys->pressed) {
        if (pressed)
            return true;
    }
    return false;
}

struct hardware_check {
    keyboard_state keys;
    gamepadstate pad;
    adlib sound;
    uint8_t palette_startup[VGA_PALETTE_LENGTH * 3];
    uint8_t palette[VGA_PALETTE_LENGTH * 3];
};

hardware_check check;

} // namespace

int brivane_main(int, char **)
{
    std::printf("brivane hardware check: the colours of the menu's palette; Esc leaves.\r\n");
    interrupt_array_init();
    std::memset(&check, 0, sizeof check);
    video_palette_read(check.palette_startup);
    palette_generate_332_palette(check.palette);
    gamepadstate_init(&check.pad);
    keyboard_install(&check.keys);
    adlib_acquire(&check.sound);

    video_mode_modex_320_200(SCREEN_WIDTH);
    video_palette_write_all_colour(COLOUR_BLACK);
    test_picture_draw();
    video_palette_write(check.palette);
    adlib_trigger_patch(&check.sound, 4);

    for (;;) {
        video_wait_vertical_retrace();
        keyboard_update(&check.keys);
        gamepadstate_update_bios(&check.pad);
        if (check.keys.pressed[KEY_ESC])
            break;
        if (any_key_pressed(&check.keys) || check.pad.channels[0].button_pressed)
            adlib_trigger_patch(&check.sound, 0);
    }

    adlib_release(&check.sound);
    keyboard_uninstall();
    video_mode_text();
    video_wait_vertical_retrace();
    video_palette_write(check.palette_startup);
    interrupt_array_verify_all_uninstalled();
    std::printf("Goodbye.\r\n");
    return 1;
}
