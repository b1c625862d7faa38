// video: the VGA video modes the program switches between.
#include "video.h"

#include "pc.h"

void video_bios_set_mode(uint8_t mode) { pc_bios_set_video_mode(mode); }

void video_mode_text() { video_bios_set_mode(VIDEO_MODE_TEXT); }
