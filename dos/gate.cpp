// gate: DOS and BIOS calls through the stub's real-mode service, and the keys that arrive
// meanwhile, passed on to the program's keyboard handler.
#include "gate.h"

#include <cstring>

#include "interrupts.h"

extern "C" {
void gate_switch();
void gate_return();
// The far pointer for the jump into the stub: offset first, then selector, both filled in by
// gate_startup.
extern uint32_t gate_target[2];
extern uint8_t idt_register[6];
}

namespace {

constexpr uint32_t OP_INTERRUPT = 0;
constexpr uint32_t OP_EXIT = 1;
// IF is bit 9 in EFLAGS and in the 16-bit flags alike, so the masked value fits the block's flags
// field.
constexpr uint32_t FLAG_INTERRUPTS = 0x0200;

// The stub's service block, in its segment below 1 MB.
struct service_block {
    uint32_t op;
    uint32_t number;
    uint32_t eax, ebx, ecx, edx, esi, edi, ebp;
    uint16_t ds, es;
    uint16_t flags;
    uint16_t pad;
};
// Nine 32-bit fields and four 16-bit ones: 36 + 8 = 44 bytes with no padding, so the offsets match
// the stub's.
static_assert(sizeof(service_block) == 44);

// Null until gate_startup has run, and the other functions here read through it without a check.
gate_boot *boot;

uint32_t flags_read()
{
    uint32_t flags;
    asm volatile("pushfl; popl %0" : "=r"(flags));
    return flags;
}

void flags_write(uint32_t flags)
{
    asm volatile("pushl %0; popfl" : : "r"(flags) : "cc", "memory");
}

// With interrupts off: one trip through the stub.
void service_run(uint32_t op, uint32_t number, gate_registers *regs, uint32_t caller_flags)
{
    // There is a single block for all calls. An interrupt reflected while it is being filled or
    // read would overwrite it, which is why interrupts have to be off.
    service_block *block = reinterpret_cast<service_block *>(boot->service);
    block->op = op;
    block->number = number;
    block->eax = regs->eax;
    block->ebx = regs->ebx;
    block->ecx = regs->ecx;
    block->edx = regs->edx;
    block->esi = regs->esi;
    block->edi = regs->edi;
    block->ebp = regs->ebp;
    block->ds = regs->ds;
    block->es = regs->es;
    // Only the caller's IF and the carry go in; the other flag bits start as 0.
    block->flags =
        static_cast<uint16_t>((caller_flags & FLAG_INTERRUPTS) | (regs->flags & GATE_CARRY));
    gate_switch();
    // The results are copied out before the callers drain the key queue, since a keyboard handler
    // may make a call of its own and reuse the block.
    regs->eax = block->eax;
    regs->ebx = block->ebx;
    regs->ecx = block->ecx;
    regs->edx = block->edx;
    regs->esi = block->esi;
    regs->edi = block->edi;
    regs->ebp = block->ebp;
    regs->ds = block->ds;
    regs->es = block->es;
    regs->flags = block->flags;
}

// Hands each byte the real-mode callback queued to the program's keyboard handler.
void key_queue_drain()
{
    volatile uint16_t *queue_head = reinterpret_cast<volatile uint16_t *>(boot->key_head);
    volatile uint16_t *queue_tail = reinterpret_cast<volatile uint16_t *>(boot->key_tail);
    const volatile uint8_t *queue = reinterpret_cast<const volatile uint8_t *>(boot->key_queue);
    while (*queue_head != *queue_tail) {
        // The byte is taken and the head moved on before the handler runs, so a nested drain does
        // not deliver it twice. With a mask of 15, index 15 wraps to 0.
        uint8_t value = queue[*queue_head];
        *queue_head = static_cast<uint16_t>((*queue_head + 1) & boot->key_queue_mask);
        dos_keyboard_replay(value);
    }
}

}   // namespace

void gate_startup(gate_boot *record, uint32_t idt_base, uint16_t idt_limit)
{
    boot = record;
    boot->return_offset = reinterpret_cast<uint32_t>(&gate_return);
    boot->idt_base = idt_base;
    boot->idt_limit = idt_limit;
    gate_target[0] = boot->gate_offset;
    gate_target[1] = boot->gate_selector;
    // The six bytes that lidt takes: the 16-bit limit, then the 32-bit base.
    std::memcpy(idt_register, &idt_limit, 2);
    std::memcpy(idt_register + 2, &idt_base, 4);
}

const gate_boot *gate_boot_record() { return boot; }

void gate_interrupt(uint8_t number, gate_registers *regs)
{
    // Read before the cli, so that real mode gets the caller's IF and the last step restores it,
    // after the queued keys have been handed over.
    uint32_t flags = flags_read();
    asm volatile("cli" ::: "memory");
    service_run(OP_INTERRUPT, number, regs, flags);
    key_queue_drain();
    flags_write(flags);
}

// Does not turn interrupts off itself, so it must be entered with them off, as an interrupt gate
// leaves them. The 0 for the flags keeps IF clear on entry to real mode.
void gate_reflect(uint8_t vector)
{
    gate_registers regs;
    std::memset(&regs, 0, sizeof regs);
    service_run(OP_INTERRUPT, vector, &regs, 0);
    key_queue_drain();
}

uint8_t *gate_transfer() { return reinterpret_cast<uint8_t *>(boot->transfer); }
uint16_t gate_transfer_segment() { return boot->transfer_segment; }
uint32_t gate_transfer_size() { return boot->transfer_size; }

void gate_exit(uint8_t code)
{
    gate_registers regs;
    std::memset(&regs, 0, sizeof regs);
    regs.eax = code;
    asm volatile("cli" ::: "memory");
    service_run(OP_EXIT, 0, &regs, FLAG_INTERRUPTS);
    // Meets the promise not to return: with interrupts off, hlt stays put.
    for (;;)
        asm volatile("hlt");
}
