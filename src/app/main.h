// main: the program's entry, the creation and release of the menu record, the frame loop and
// the ways out.
#pragma once

#include "core/menu.h"

// The program's entry as the host calls it: the DOS command line. Returns the exit code.
int brivane_main(int argc, char **argv);

brivane_menu *brivane_new(const char *brivane_application_fullpath);
void brivane_free(brivane_menu *menu);

// What draws a frame into the hidden page.
using brivane_frame_draw = void (*)(brivane_menu *menu);
void brivane_frame_run(brivane_menu *menu, brivane_frame_draw draw);
