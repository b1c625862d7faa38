// gameport: the virtual PC's game port at 0x201 with sticks A and B and the BIOS joystick service.
#pragma once

#include <cstdint>

#include "pc.h"

constexpr uint16_t GAMEPORT_PORT = 0x201;

// Power-on: no stick connected, centred, buttons up.
void gameport_reset();
uint8_t gameport_port_read(uint16_t port);
void gameport_port_write(uint16_t port, uint8_t value);

// The host's stick: connected or not, axes 0 to 3 (0 and 1 stick A X and Y, 2 and 3 stick B)
// from -32768 (left, top) to 32767, buttons 0 to 3.
void gameport_set_connected(bool connected);
void gameport_set_axis(int axis, int16_t value);
void gameport_set_button(int button, bool down);

// INT 15h AH=84h with DX = subfunction: 0 switches into AL bits 4 to 7, 1 positions into
// AX, BX, CX, DX. Returns the carry flag: 1 when no stick is connected.
int16_t gameport_bios_joystick(uint16_t subfunction, pc_joystick_registers *out);
