// video: the VGA in the unchained 256-colour mode of 320 x 200 on 400 scan lines, the register
// operations the drawing needs, the vertical retrace, the DAC palette and palette blends.
#pragma once

#include <cstdint>

constexpr uint8_t VIDEO_MODE_TEXT = 0x03;   // 80 x 25 colour text
constexpr uint8_t VIDEO_MODE_13H = 0x13;    // 320 x 200, 256 colours, chained

// A palette is VGA_PALETTE_LENGTH entries of red, green and blue, each a DAC value 0 to 63,
// VGA_PALETTE_BYTES bytes in all; entry n is colour index n.
constexpr int16_t VGA_PALETTE_LENGTH = 256;
constexpr int16_t VGA_PALETTE_BYTES = VGA_PALETTE_LENGTH * 3;

// Three components in the order red, green, blue: DAC values 0 to 63 here, 8-bit values in
// the settings. A plain value.
struct colour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

static_assert(sizeof(colour) == 3);

// The target of every fade and what the DAC is filled with before the menu is shown.
constexpr colour COLOUR_BLACK{0, 0, 0};

void video_bios_set_mode(uint8_t mode);
void video_mode_text();
void video_mode_13h();
void video_mode_modex_320_200(int16_t virtual_width_pixels);
void video_modex_clear_all();
void video_wait_vertical_retrace();

void video_set_map_mask(uint8_t mask);
void video_map_mask_forget();
void video_set_read_map_select(uint8_t plane);
void video_set_bit_mask(uint8_t bits);
void video_set_start_address(uint16_t address);
void video_set_horizontal_pixel_panning(int16_t pan);
void video_set_line_compare(int16_t line, int16_t panning_reset);
void video_set_pixel_panning_mode(int16_t enabled);
void video_set_crtc_offset(uint8_t value);
void video_set_read_mode_compare(int16_t enabled);
void video_set_write_mode_latches(int16_t enabled);
void video_set_chain_4(int16_t enabled);
void video_set_crtc_write_protect(int16_t enabled);
void video_set_sequencer_reset(int16_t sr_bit, int16_t ar_bit);
void video_set_dot_clock_25mhz();
void video_set_crtc_doubleword_mode(int16_t enabled);
void video_set_crtc_count_by_four(int16_t enabled);
void video_set_crtc_count_by_two(int16_t enabled);
void video_set_crtc_byte_mode(int16_t enabled);

void video_palette_write_at(int16_t begin, int16_t count, const uint8_t *values);
void video_palette_read_at(int16_t begin, int16_t count, uint8_t *values);
void video_palette_write(const uint8_t *p);
void video_palette_read(uint8_t *p);
void video_palette_write_all_rgb(uint8_t r, uint8_t g, uint8_t b);
void video_palette_write_all_colour(colour c);

void palette_lerp_range_to_colour(uint8_t *out, const uint8_t *a, int16_t begin, int16_t count,
                                  colour c, int16_t step, int16_t steps);
void palette_lerp_to_colour(uint8_t *out, const uint8_t *a, colour c, int16_t step, int16_t steps);
void palette_generate_332_palette(uint8_t *p);
