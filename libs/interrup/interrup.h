// interrup: the program's handlers on hardware interrupt lines 0 to 15, each remembering the
// vector it replaced so that it can be put back, and a check that none is left installed.
#pragma once

#include <cstdint>

#include "pc.h"

// The hardware interrupt lines: 0 to 7 on the master controller, 8 to 15 on the slave.
constexpr int16_t INTERRUPT_LINES = 16;

// One line's slot; the module keeps one per line, indexed by line number.
struct interrupt_wrapper {
    int16_t active;                          // 1 while the program's handler is installed
    pc_interrupt_handler previous_handler;   // the vector in place before it
};

void interrupt_array_init();
void interrupt_array_install_irq_handler(int16_t irq, pc_interrupt_handler handler);
void interrupt_array_restore_irq_handler(int16_t irq);
void interrupt_array_verify_all_uninstalled();
uint8_t interrupt_irq_to_vector(int16_t irq);
