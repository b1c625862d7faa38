// interrupts: the image's IDT. CPU exceptions end the program with a report; hardware
// interrupts go to the program's handler for the vector, else to the real-mode vector.
#pragma once

#include <cstdint>

#include "pc.h"

// Builds the IDT and loads it. Returns its address and limit through base and limit for the
// gate, which loads it again on each return from real mode. Call once, interrupts off.
void interrupts_startup(uint32_t *base, uint16_t *limit);

// pc_dos_get_vector and pc_dos_set_vector: the program's handler, or for a hardware interrupt
// without one a function that passes the interrupt on to its real-mode vector.
pc_interrupt_handler interrupts_vector_get(uint8_t vector);
void interrupts_vector_set(uint8_t vector, pc_interrupt_handler handler);

// While a queued key is handed to the program's keyboard handler, the byte it reads from the
// keyboard controller, its end of interrupt and its STI are the replay's, not the hardware's.
int interrupts_replaying();
uint8_t interrupts_replay_byte();

// Called by the IDT stubs (loader/entry.asm) and the gate.
extern "C" void dos_interrupt_dispatch(uint32_t vector);
extern "C" [[noreturn]] void dos_exception_report(const uint32_t *frame);
void dos_keyboard_replay(uint8_t value);
