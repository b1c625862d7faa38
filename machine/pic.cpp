// pic: (being written) an interrupt controller that never interrupts yet.
#include "pic.h"

void pic_reset() {}
uint8_t pic_port_read(uint16_t) { return 0; }
void pic_port_write(uint16_t, uint8_t) {}
void pic_raise(int) {}
int pic_acknowledge() { return -1; }
