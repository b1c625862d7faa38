// gate: the image's way to real mode for DOS and the BIOS, through the loader stub (loader/
// stub.asm), and what the stub hands over at the entry. The two records mirror the stub's.
#pragma once

#include <cstdint>

// One real-mode call's registers, in and out.
struct gate_registers {
    uint32_t eax, ebx, ecx, edx, esi, edi, ebp;
    uint16_t ds, es;
    uint16_t flags;   // out: the flags after the call; carry is bit 0
};

constexpr uint16_t GATE_CARRY = 0x0001;

// The stub's boot record, where EBX points at the entry.
struct gate_boot {
    uint32_t stub_linear;
    uint32_t service;
    uint32_t transfer;
    uint16_t transfer_segment;
    uint16_t transfer_size;
    uint16_t psp;
    uint16_t environment;
    uint32_t image;
    uint32_t heap_begin;
    uint32_t heap_end;
    uint32_t key_queue;
    uint32_t key_head;
    uint32_t key_tail;
    uint32_t key_callback;   // segment:offset
    uint32_t gate_offset;
    uint16_t gate_selector;
    uint16_t gate_pad;
    uint32_t return_offset;
    uint16_t return_selector;
    uint16_t return_pad;
    uint16_t idt_limit;
    uint32_t idt_base;
    uint16_t idt_pad;
    uint32_t saved_int9;   // segment:offset of the keyboard vector at start
    uint32_t key_queue_mask;
} __attribute__((packed));

static_assert(sizeof(gate_boot) == 80);

// Takes over the boot record: the gate's return point and the image's IDT. Call once, first.
void gate_startup(gate_boot *boot, uint32_t idt_base, uint16_t idt_limit);

// The boot record, valid for the whole run.
const gate_boot *gate_boot_record();

// INT number in real mode with regs, which receive the registers after the call. Interrupts
// stay as the caller has them during the call. Keys that came in meanwhile go to the program's
// keyboard handler before this returns. Cannot fail; DOS errors come back in carry and AX.
void gate_interrupt(uint8_t number, gate_registers *regs);

// Passes a hardware interrupt that the program has not hooked to its real-mode vector.
void gate_reflect(uint8_t vector);

// The transfer buffer below 1 MB for data that DOS reads or writes: its flat address, its
// real-mode segment (offset 0) and its size.
uint8_t *gate_transfer();
uint16_t gate_transfer_segment();
uint32_t gate_transfer_size();

// Ends the program with the errorlevel, after the stub has put the keyboard vector back and
// released the extended memory. Files must be closed before.
[[noreturn]] void gate_exit(uint8_t code);
