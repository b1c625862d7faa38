// opl2: (being written) no card yet.
#include "opl2.h"

void opl2_reset(bool) {}
uint8_t opl2_port_read(uint16_t) { return 0xFF; }
void opl2_port_write(uint16_t, uint8_t) {}
void opl2_take(std::vector<int16_t> *, std::vector<opl2_write> *) {}
