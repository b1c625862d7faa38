// pic: the virtual PC's master interrupt controller (8259A) at ports 0x20 and 0x21.
#pragma once

#include <cstdint>

constexpr uint16_t PIC_PORT_COMMAND = 0x20;
constexpr uint16_t PIC_PORT_DATA = 0x21;

// Power-on state as the BIOS leaves it: vectors 0x08 to 0x0F, nothing masked, nothing pending.
void pic_reset();
uint8_t pic_port_read(uint16_t port);
void pic_port_write(uint16_t port, uint8_t value);

// A device raises (edge) its interrupt request line 0 to 7.
void pic_raise(int irq);

// The CPU acknowledges the highest-priority request that is pending, not masked and not
// blocked by one in service: it goes in service and its vector is returned; -1 when none.
int pic_acknowledge();
