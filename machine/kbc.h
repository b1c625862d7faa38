// kbc: the virtual PC's keyboard controller (8042): data port 0x60, status port 0x64, IRQ 1.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint16_t KBC_PORT_DATA = 0x60;
constexpr uint16_t KBC_PORT_STATUS = 0x64;

void kbc_reset();
uint8_t kbc_port_read(uint16_t port);
void kbc_port_write(uint16_t port, uint8_t value);

// The host's key events: set-1 scan bytes (prefixes included), queued in order; each byte
// waits in the output buffer, raising IRQ 1, until the program reads port 0x60.
void kbc_queue(const uint8_t *bytes, size_t count);
// Bytes queued and not yet read.
size_t kbc_pending();
