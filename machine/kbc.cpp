// kbc: (being written) a keyboard controller with no keyboard yet.
#include "kbc.h"

void kbc_reset() {}
uint8_t kbc_port_read(uint16_t) { return 0; }
void kbc_port_write(uint16_t, uint8_t) {}
void kbc_queue(const uint8_t *, size_t) {}
size_t kbc_pending() { return 0; }
