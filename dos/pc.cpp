// pc: the platform boundary on a real PC: ports by IN and OUT, CLI and STI, the BIOS and DOS
// through the real-mode gate; the video window's stores and loads, CLI and the writes to the
// ports nothing here watches are inline in pc.h.
#include "pc.h"

#include <cstring>

#include "dosfile.h"
#include "frames.h"
#include "gate.h"
#include "interrupts.h"
#include "oplog.h"
#include "start.h"

namespace {

constexpr uint16_t KEYBOARD_DATA = 0x60;
constexpr uint16_t MASTER_COMMAND = 0x20;
constexpr uint16_t INPUT_STATUS_1 = 0x3DA;

gate_registers registers_clear()
{
    gate_registers regs;
    std::memset(&regs, 0, sizeof regs);
    return regs;
}

}   // namespace

// While a queued key is replayed, the keyboard handler's read of 0x60 gets that key and its
// end of interrupt is dropped: the real-mode callback has acknowledged it already.
uint8_t pc_port_read(uint16_t port)
{
    if (port == KEYBOARD_DATA && interrupts_replaying())
        return interrupts_replay_byte();
    uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    if (port == INPUT_STATUS_1)
        frames_input_status(value);
    return value;
}

void pc_port_write_watched(uint16_t port, uint8_t value)
{
    if (port == MASTER_COMMAND && interrupts_replaying())
        return;
    oplog_port_write(port, value);
    frames_port_write(port, value);
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

void pc_port_write_bytes_watched(uint16_t port, const uint8_t *values, uint32_t count)
{
    if (oplog_port_watched(port)) {
        for (uint32_t i = 0; i < count; i++)
            oplog_port_write(port, values[i]);
    }
    frames_port_write_bytes(port, values, count);
    asm volatile("rep outsb" : "+S"(values), "+c"(count) : "d"(port) : "memory");
}

// A replay runs with interrupts off to its end, so that a key arriving meanwhile cannot
// overtake the queued ones.
void pc_interrupts_enable()
{
    if (interrupts_replaying())
        return;
    asm volatile("sti" ::: "memory");
}

void pc_bios_set_video_mode(uint8_t mode)
{
    gate_registers regs = registers_clear();
    regs.eax = mode;
    gate_interrupt(0x10, &regs);
    frames_video_mode(mode);
}

int16_t pc_bios_joystick(uint16_t subfunction, pc_joystick_registers *out)
{
    gate_registers regs = registers_clear();
    regs.eax = 0x8400;
    regs.edx = subfunction;
    // Carry set beforehand, so that a BIOS without the service (which may return without
    // touching the flags) reads as no joystick.
    regs.flags = GATE_CARRY;
    gate_interrupt(0x15, &regs);
    if (regs.flags & GATE_CARRY)
        return 1;
    out->ax = static_cast<uint16_t>(regs.eax);
    out->bx = static_cast<uint16_t>(regs.ebx);
    out->cx = static_cast<uint16_t>(regs.ecx);
    out->dx = static_cast<uint16_t>(regs.edx);
    return 0;
}

pc_interrupt_handler pc_dos_get_vector(uint8_t vector) { return interrupts_vector_get(vector); }

void pc_dos_set_vector(uint8_t vector, pc_interrupt_handler handler)
{
    interrupts_vector_set(vector, handler);
}

const char *pc_dos_program_path() { return start_program_path(); }

int16_t pc_dos_name_is_device(const char *name) { return dosfile_name_is_device(name); }
