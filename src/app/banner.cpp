// banner: the lines the program prints on the text screen to name itself.
#define BRIVANE_SOURCE_PATH "SRC/MAIN"
#include "app/banner.h"

#include <cstdio>

void brivane_banner_print()
{
    std::printf("brivane 0.1: a menu for collections of DOS games\r\n"
                "Pick a game with the keys or the joystick; Esc leaves.\r\n"
                "\r\n");
}
