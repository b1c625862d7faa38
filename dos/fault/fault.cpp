// fault: FAULT.EXE, the loader's own test program on dos/ in place of the menu. Its argument
// names the case: DIVIDE, OPCODE, PROTECTION (CPU exceptions), KEYS (scan bytes into KEYS.TXT
// until Esc comes up, while real-mode calls run) or LIBRARY (the C library's 32-bit cases).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gate.h"
#include "pc.h"

namespace {

constexpr uint8_t KEYBOARD_VECTOR = 0x09;
constexpr uint8_t SCAN_ESC_RELEASE = 0x81;
constexpr int KEY_LIMIT = 64;
constexpr uint32_t WAIT_MICROSECONDS = 1000;
constexpr long LONG_MIN_VALUE = -2147483647L - 1;
constexpr long LONG_MAX_VALUE = 2147483647L;
constexpr unsigned long ULONG_MAX_VALUE = 4294967295UL;

volatile uint8_t keys[KEY_LIMIT];
volatile int key_count;

void keyboard_handler()
{
    pc_interrupts_disable();
    uint8_t value = pc_port_read(0x60);
    int count = key_count;
    if (count < KEY_LIMIT) {
        keys[count] = value;
        key_count = count + 1;
    }
    pc_port_write(0x20, 0x20);
    pc_interrupts_enable();
}

// Volatile, so that the compiler cannot see the faults coming and leave them out.
volatile int zero = 0;

// INT 15h AH=86h waits a millisecond in the BIOS with interrupts enabled, so that almost every
// key arrives while the CPU is in real mode, to be queued there and handed over on the way back.
int keys_run()
{
    pc_interrupt_handler previous = pc_dos_get_vector(KEYBOARD_VECTOR);
    pc_dos_set_vector(KEYBOARD_VECTOR, keyboard_handler);
    FILE *log = std::fopen("KEYS.TXT", "wb");
    int seen = 0;
    bool done = false;
    while (!done && log) {
        gate_registers regs;
        std::memset(&regs, 0, sizeof regs);
        regs.eax = 0x8600;
        regs.edx = WAIT_MICROSECONDS;
        gate_interrupt(0x15, &regs);
        while (seen < key_count) {
            std::fprintf(log, "%02X\r\n", keys[seen]);
            done = done || keys[seen] == SCAN_ESC_RELEASE;
            seen++;
        }
    }
    if (log)
        std::fclose(log);
    pc_dos_set_vector(KEYBOARD_VECTOR, previous);
    return 0;
}

// The C library as the 32-bit build has it: long is 32 bits, 64-bit division is the runtime's
// own. Prints each result on a line of its own.
int library_run()
{
    char text[64];
    long number = 0;
    std::snprintf(text, sizeof text, "%ld|%ld|%lu|%04d|%X", LONG_MIN_VALUE, LONG_MAX_VALUE,
                  ULONG_MAX_VALUE, -5, 0xBEEFu);
    std::printf("%s\r\n", text);
    int scanned = std::sscanf("99999999999", "%ld", &number);
    std::printf("%d %ld\r\n", scanned, number);
    scanned = std::sscanf("-2147483648", "%ld", &number);
    std::printf("%d %ld\r\n", scanned, number);
    volatile uint64_t big = 0x123456789ABCDEF0ULL;
    volatile uint64_t divisor = 1000000007;
    std::printf("%lu %lu\r\n", static_cast<unsigned long>(big / divisor),
                static_cast<unsigned long>(big % divisor));
    // Blocks of many sizes, all released again: the heap takes the largest once more.
    void *blocks[64];
    for (int i = 0; i < 64; i++)
        blocks[i] = std::malloc(static_cast<size_t>(1 + i * 997));
    for (int i = 0; i < 64; i += 2)
        std::free(blocks[i]);
    for (int i = 1; i < 64; i += 2)
        blocks[i] = std::realloc(blocks[i], static_cast<size_t>(5000 + i));
    for (int i = 1; i < 64; i += 2)
        std::free(blocks[i]);
    void *whole = std::malloc(400000);
    std::printf("%s\r\n", whole ? "heap whole" : "heap split");
    std::free(whole);
    return 0;
}

}   // namespace

int brivane_main(int argc, char **argv)
{
    const char *what = argc > 1 ? argv[1] : "";
    std::printf("fault %s\r\n", what);
    if (std::strcmp(what, "DIVIDE") == 0)
        std::printf("%d\r\n", 1000 / zero);
    if (std::strcmp(what, "OPCODE") == 0)
        asm volatile("ud2");
    if (std::strcmp(what, "PROTECTION") == 0)
        asm volatile("movw %0, %%ax; movw %%ax, %%ds"
                     :
                     : "r"(static_cast<uint16_t>(0x7F8 + zero))
                     : "eax");
    if (std::strcmp(what, "KEYS") == 0)
        return keys_run();
    if (std::strcmp(what, "LIBRARY") == 0)
        return library_run();
    return 1;
}
