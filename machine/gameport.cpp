// gameport: (being written) a game port with nothing plugged in yet.
#include "gameport.h"

void gameport_reset() {}
uint8_t gameport_port_read(uint16_t) { return 0xFF; }
void gameport_port_write(uint16_t, uint8_t) {}
void gameport_set_connected(bool) {}
void gameport_set_axis(int, int16_t) {}
void gameport_set_button(int, bool) {}
int16_t gameport_bios_joystick(uint16_t, pc_joystick_registers *) { return 1; }
