// interrupts: the IDT, the program's vectors and the exception report.
#include "interrupts.h"

#include <cstdio>
#include <cstring>

#include "format.h"
#include "gate.h"

extern "C" {
// The entry points in the order interrupts_startup expects: 0 to 31 for vectors 00h to 1Fh, then
// 32 to 39 for 70h to 77h.
extern const uint32_t interrupt_stubs[40];
}

namespace {

constexpr uint16_t CODE32 = 0x08;
constexpr uint8_t INTERRUPT_GATE = 0x8E;   // present, ring 0, 32-bit, clears IF
constexpr uint8_t KEYBOARD_VECTOR = 0x09;
constexpr uint8_t SLAVE_FIRST = 0x70;
constexpr int EXCEPTIONS = 32;
constexpr uint8_t EXIT_EXCEPTION = 255;
constexpr uint16_t OPL_ADDRESS = 0x388;
constexpr uint16_t OPL_DATA = 0x389;

// The processor's own layout of a gate, with the handler's offset split into two halves around the
// selector and type.
struct idt_entry {
    uint16_t offset_low;
    uint16_t selector;
    uint8_t zero;
    uint8_t type;
    uint16_t offset_high;
};
static_assert(sizeof(idt_entry) == 8);

idt_entry idt[256];
// The program's handlers by vector. Null means not hooked, and dos_interrupt_dispatch then
// reflects the interrupt to real mode.
pc_interrupt_handler handlers[256];
// Set while a queued key is being replayed. Volatile, because interrupts change it behind the code
// they interrupt.
volatile int replaying;
volatile uint8_t replay_byte;

// The first controller's IRQs keep the BIOS's places, 08h to 0Fh, which are CPU exception numbers
// too; the second's are at 70h to 77h.
bool is_irq_vector(uint8_t vector)
{
    return (vector >= 0x08 && vector <= 0x0F) || (vector >= SLAVE_FIRST && vector <= 0x77);
}

// One function per hardware vector that passes it to real mode, so that a handler that chains
// to the vector it replaced does the right thing.
template <uint8_t V> void pass_to_real_mode() { gate_reflect(V); }

// A handler takes no argument and so cannot be told its vector. The table therefore holds a
// separate function for each, made at compile time from the list of numbers.
template <uint8_t... V> struct pass_table {
    static constexpr pc_interrupt_handler functions[] = {pass_to_real_mode<V>...};
};
using irq_passes = pass_table<0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x70, 0x71, 0x72,
                              0x73, 0x74, 0x75, 0x76, 0x77>;

// Only for vectors that is_irq_vector accepts, as others would index outside the table. 09h gives
// index 1, 70h gives 8 and 77h gives 15.
pc_interrupt_handler pass_function(uint8_t vector)
{
    int index = vector < SLAVE_FIRST ? vector - 0x08 : vector - SLAVE_FIRST + 8;
    return irq_passes::functions[index];
}

// Recognises a handler that came from interrupts_vector_get rather than from the program. Null is
// not in the table, so it gives false.
bool is_pass_function(pc_interrupt_handler handler)
{
    for (pc_interrupt_handler pass : irq_passes::functions)
        if (pass == handler)
            return true;
    return false;
}

void port_write(uint16_t port, uint8_t value)
{
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}
uint8_t port_read(uint16_t port)
{
    uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

// Every OPL voice's key off, so that a note does not sound on after the report.
void sound_silence()
{
    for (uint8_t reg = 0xB0; reg <= 0xB8; reg++) {
        port_write(OPL_ADDRESS, reg);
        // The values read are dropped. The reads are there for the time they take, as the chip
        // needs a pause after an address and a longer one after data.
        for (int i = 0; i < 6; i++)
            port_read(OPL_ADDRESS);
        port_write(OPL_DATA, 0);
        for (int i = 0; i < 35; i++)
            port_read(OPL_ADDRESS);
    }
}

const char *exception_name(uint32_t vector)
{
    static const char *const names[] = {"divide error",
                                        "debug",
                                        "non-maskable interrupt",
                                        "breakpoint",
                                        "overflow",
                                        "bound range exceeded",
                                        "invalid opcode",
                                        "no coprocessor",
                                        "double fault",
                                        "coprocessor segment overrun",
                                        "invalid TSS",
                                        "segment not present",
                                        "stack fault",
                                        "general protection fault",
                                        "page fault",
                                        "reserved",
                                        "coprocessor error",
                                        "alignment check"};
    // The table names vectors 0 to 17; the rest up to 31 are reserved.
    return vector < sizeof names / sizeof names[0] ? names[vector] : "reserved";
}

// Writes to DOS handle 1, standard output, by direct calls instead of the stream layer, whose
// state after an exception is unknown. The text goes through the transfer buffer in parts. The
// count DOS returns is not looked at, and done moves on by the part asked for, so the loop ends
// even if the output takes nothing.
void report_write(const char *text, size_t length)
{
    size_t done = 0;
    while (done < length) {
        size_t part = length - done;
        if (part > gate_transfer_size())
            part = gate_transfer_size();
        std::memcpy(gate_transfer(), text + done, part);
        gate_registers regs;
        std::memset(&regs, 0, sizeof regs);
        regs.eax = 0x4000;
        regs.ebx = 1;
        regs.ecx = static_cast<uint32_t>(part);
        regs.ds = gate_transfer_segment();
        gate_interrupt(0x21, &regs);
        done += part;
    }
}

int report_format(char *text, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int length = format_print_buffer(text, size, format, args);
    va_end(args);
    return length;
}

}   // namespace

void interrupts_startup(uint32_t *base, uint16_t *limit)
{
    // Vectors without a stub keep an all-zero entry, whose present bit is clear, so using one
    // raises a fault instead of jumping to a random address.
    std::memset(idt, 0, sizeof idt);
    for (int i = 0; i < 40; i++) {
        // The first 32 stubs map to their own number. After that 32 becomes 70h and 39 becomes
        // 77h.
        int vector = i < EXCEPTIONS ? i : SLAVE_FIRST + (i - EXCEPTIONS);
        uint32_t offset = interrupt_stubs[i];
        idt[vector].offset_low = static_cast<uint16_t>(offset);
        idt[vector].offset_high = static_cast<uint16_t>(offset >> 16);
        idt[vector].selector = CODE32;
        idt[vector].type = INTERRUPT_GATE;
    }
    *base = reinterpret_cast<uint32_t>(idt);
    *limit = sizeof idt - 1;
    // The limit is the last valid offset, 256 * 8 - 1 = 2047. It goes before the base in the
    // operand of lidt.
    uint8_t idtr[6];
    std::memcpy(idtr, limit, 2);
    std::memcpy(idtr + 2, base, 4);
    asm volatile("lidt %0" : : "m"(idtr));
}

// A program that saves this result and later passes it to interrupts_vector_set gets the earlier
// state back, whether that was a handler or the real-mode vector. Null comes back only for a
// vector that is neither hooked nor a hardware interrupt.
pc_interrupt_handler interrupts_vector_get(uint8_t vector)
{
    if (handlers[vector])
        return handlers[vector];
    return is_irq_vector(vector) ? pass_function(vector) : nullptr;
}

// Setting a vector to its pass function (as a handler's uninstall does with what it was
// given) hands the interrupt back to real mode. The keyboard's real-mode vector goes to the
// stub's queue while the program has a handler, and back to what it was without one.
void interrupts_vector_set(uint8_t vector, pc_interrupt_handler handler)
{
    // Stored as null, so that the vector counts as unhooked. Keeping the pass function would leave
    // the keyboard's real-mode vector on the stub's queue.
    if (is_pass_function(handler))
        handler = nullptr;
    uint32_t flags;
    // Interrupts stay off until the handler table and the real-mode vector agree, so no key
    // arrives between the two changes. The gate call below restores the flags it finds, so it
    // leaves them off.
    asm volatile("pushfl; popl %0; cli" : "=r"(flags) : : "memory");
    bool was_hooked = handlers[vector] != nullptr;
    handlers[vector] = handler;
    // Real mode is touched only on the change between hooked and not hooked. Replacing one handler
    // with another needs no DOS call.
    if (vector == KEYBOARD_VECTOR && was_hooked != (handler != nullptr)) {
        const gate_boot *boot = gate_boot_record();
        uint32_t real_mode = handler ? boot->key_callback : boot->saved_int9;
        gate_registers regs;
        std::memset(&regs, 0, sizeof regs);
        // DOS function 25h sets vector 09h to DS:DX. A segment:offset value of 12345678h splits
        // into DS = 1234h and DX = 5678h.
        regs.eax = 0x2509;
        regs.edx = real_mode & 0xFFFF;
        regs.ds = static_cast<uint16_t>(real_mode >> 16);
        gate_interrupt(0x21, &regs);
    }
    asm volatile("pushl %0; popfl" : : "r"(flags) : "cc", "memory");
}

int interrupts_replaying() { return replaying; }
uint8_t interrupts_replay_byte() { return replay_byte; }

// A real interrupt in the middle of a replay reads the real controller.
extern "C" void dos_interrupt_dispatch(uint32_t vector)
{
    pc_interrupt_handler handler = handlers[vector & 0xFF];
    if (!handler) {
        gate_reflect(static_cast<uint8_t>(vector));
        return;
    }
    // Saved and put back rather than just cleared, because the interrupted replay still has to
    // find its flag set when its handler goes on.
    int was_replaying = replaying;
    replaying = 0;
    handler();
    replaying = was_replaying;
}

// Called from the gate's drain for each queued byte. Without a handler the byte is dropped.
void dos_keyboard_replay(uint8_t value)
{
    pc_interrupt_handler handler = handlers[KEYBOARD_VECTOR];
    if (!handler)
        return;
    // The byte is in place before the flag goes up, so whoever sees the flag set reads the right
    // byte.
    replay_byte = value;
    replaying = 1;
    handler();
    replaying = 0;
}

// frame: EDI ESI EBP ESP EBX EDX ECX EAX (pushad), vector, error code, EIP, CS, EFLAGS.
extern "C" void dos_exception_report(const uint32_t *frame)
{
    // pushad stores eight registers, so the vector is at index 8, followed by what the stub and
    // the processor pushed.
    uint32_t vector = frame[8];
    uint32_t error = frame[9];
    uint32_t eip = frame[10];
    // CS is pushed as 32 bits, of which only the low 16 are the selector.
    uint32_t cs = frame[11] & 0xFFFF;
    sound_silence();
    gate_registers regs;
    std::memset(&regs, 0, sizeof regs);
    // BIOS mode 3, 80x25 text. Setting it clears the screen, so the report can be read even when
    // the program was in a graphics mode.
    regs.eax = 0x0003;
    gate_interrupt(0x10, &regs);
    char text[200];
    // The image offset is EIP less the load address, which makes it comparable between runs: EIP
    // 00112345h in an image at 00110000h gives 00002345h.
    int length = report_format(text, sizeof text,
                               "Exception %lu (%s) at %04lX:%08lX, image offset %08lX, error "
                               "code %04lX.\r\n",
                               static_cast<unsigned long>(vector), exception_name(vector),
                               static_cast<unsigned long>(cs), static_cast<unsigned long>(eip),
                               static_cast<unsigned long>(eip - gate_boot_record()->image),
                               static_cast<unsigned long>(error));
    report_write(text, static_cast<size_t>(length));
    // Goes straight to the stub instead of through exit, so nothing registered with atexit runs
    // after an exception.
    gate_exit(EXIT_EXCEPTION);
}
