// video: the VGA video modes the program switches between.
#pragma once

#include <cstdint>

constexpr uint8_t VIDEO_MODE_TEXT = 0x03;   // 80 x 25 colour text
constexpr uint8_t VIDEO_MODE_13H = 0x13;    // 320 x 200, 256 colours, chained

// Sets a video mode through the BIOS (INT 10h, AH=0). Cannot fail.
void video_bios_set_mode(uint8_t mode);

// Sets 80 x 25 text mode. Cannot fail.
void video_mode_text();
