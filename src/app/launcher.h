// launcher: VANERUN.BAT for a chosen action, ended by the commands that bring the wrapper back
// to the program's own drive and directory.
#pragma once

#include <cstdint>

#include "core/menu.h"

char *brivane_batch_ruzaro_epilogue_commands_generate(const char *brivane_application_fullpath);
int16_t brivane_write_batch_ruzaro_file_for_action(brivane_menu *menu, brivane_action *a);
int16_t brivane_action_launch(brivane_menu *menu, brivane_action *a);
