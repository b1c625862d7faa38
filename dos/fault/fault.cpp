// fault: FAULT.EXE, the loader's own test program on dos/ in place of the menu. Its argument
// names the case: DIVIDE, OPCODE, PROTECTION (CPU exceptions), KEYS (scan bytes into KEYS.TXT
// until Esc comes up, while real-mode calls run), LIBRARY (the C library's 32-bit cases) or
// VIDEO (the platform's string and XLAT stores into the video window against plain loops).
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

// The stores of one case into the window (mode 0x13: a byte of the window is a pixel) and the
// same bytes by plain loops into memory; the first offset where the two differ, or -1.
constexpr uint32_t WINDOW = 0x10000;
constexpr uint32_t COLUMN_STRIDE = 144;   // as the tiles' planes lie in a picture
constexpr uint32_t COLUMN_STEP = 80;
uint8_t expected[WINDOW];
uint8_t picture[19 * COLUMN_STRIDE + 64];
uint8_t table[256];

long window_differs()
{
    for (uint32_t i = 0; i < WINDOW; i++)
        if (pc_video_load(static_cast<uint16_t>(i)) != expected[i])
            return static_cast<long>(i);
    return -1;
}

void window_clear()
{
    for (uint32_t i = 0; i < WINDOW; i++) {
        pc_video_store(static_cast<uint16_t>(i), 0);
        expected[i] = 0;
    }
}

template <int Bytes, bool Through> void column_expect(uint16_t offset, uint32_t rows)
{
    for (uint32_t r = 0; r < rows; r++)
        for (int i = 0; i < Bytes; i++) {
            const uint8_t v = picture[r + i * COLUMN_STRIDE];
            expected[(offset + r * COLUMN_STEP + i) & 0xFFFF] = Through ? table[v] : v;
        }
}

// Every width of the column stores, plain and through the table, at row counts around the
// turns of their loops; fills and copies, of runs and of a rectangle's rows, across the window's
// end.
int video_run()
{
    for (int i = 0; i < static_cast<int>(sizeof picture); i++)
        picture[i] = static_cast<uint8_t>(i * 7 + i / 13);
    for (int i = 0; i < 256; i++)
        table[i] = static_cast<uint8_t>(255 - i / 2);
    pc_bios_set_video_mode(0x13);
    long differs = -1;
    int failed_case = 0;
    const uint32_t row_counts[] = {1, 2, 3, 4, 5, 36};
    int number = 0;
    for (uint32_t rows : row_counts) {
        window_clear();
        uint16_t at = static_cast<uint16_t>(0x100 + rows);
        pc_video_store_column<1, false, COLUMN_STRIDE, COLUMN_STEP>(at, picture, rows, table);
        column_expect<1, false>(at, rows);
        pc_video_store_column<2, true, COLUMN_STRIDE, COLUMN_STEP>(at + 4, picture, rows, table);
        column_expect<2, true>(static_cast<uint16_t>(at + 4), rows);
        pc_video_store_column<3, false, COLUMN_STRIDE, COLUMN_STEP>(at + 8, picture, rows, table);
        column_expect<3, false>(static_cast<uint16_t>(at + 8), rows);
        pc_video_store_column<3, true, COLUMN_STRIDE, COLUMN_STEP>(at + 12, picture, rows, table);
        column_expect<3, true>(static_cast<uint16_t>(at + 12), rows);
        pc_video_store_column<4, false, COLUMN_STRIDE, COLUMN_STEP>(at + 16, picture, rows, table);
        column_expect<4, false>(static_cast<uint16_t>(at + 16), rows);
        pc_video_store_column<4, true, COLUMN_STRIDE, COLUMN_STEP>(at + 21, picture, rows, table);
        column_expect<4, true>(static_cast<uint16_t>(at + 21), rows);
        pc_video_store_columns<19, false, COLUMN_STRIDE, COLUMN_STEP>(at + 0x4000, picture, rows,
                                                                      table);
        column_expect<19, false>(static_cast<uint16_t>(at + 0x4000), rows);
        pc_video_store_columns<19, true, COLUMN_STRIDE, COLUMN_STEP>(at + 0x8000, picture, rows,
                                                                     table);
        column_expect<19, true>(static_cast<uint16_t>(at + 0x8000), rows);
        number++;
        if (differs < 0 && (differs = window_differs()) >= 0)
            failed_case = number;
    }
    window_clear();
    pc_video_fill(0xFFFA, 0x5A, 9);
    for (uint32_t i = 0; i < 9; i++)
        expected[(0xFFFA + i) & 0xFFFF] = 0x5A;
    pc_video_copy(0x2001, 0xFFFB, 7);
    for (uint32_t i = 0; i < 7; i++)
        expected[0x2001 + i] = expected[(0xFFFB + i) & 0xFFFF];
    // Rows of a rectangle copied, within the window and across its end.
    for (uint32_t i = 0; i < 0x400; i++) {
        pc_video_store(static_cast<uint16_t>(0x3000 + i), static_cast<uint8_t>(i * 3));
        expected[0x3000 + i] = static_cast<uint8_t>(i * 3);
    }
    const uint16_t copies[][2] = {{0x5003, 0x3001}, {0xFF40, 0x3002}};
    for (const auto &c : copies) {
        pc_video_copy_rows(c[0], c[1], 5, 7, COLUMN_STEP);
        for (uint32_t r = 0; r < 7; r++)
            for (uint32_t i = 0; i < 5; i++)
                expected[(c[0] + r * COLUMN_STEP + i) & 0xFFFF] =
                    expected[(c[1] + r * COLUMN_STEP + i) & 0xFFFF];
    }
    number++;
    if (differs < 0 && (differs = window_differs()) >= 0)
        failed_case = number;
    pc_bios_set_video_mode(0x03);
    if (differs >= 0)
        std::printf("video case %d differs at %05lX\r\n", failed_case, differs);
    else
        std::printf("video ok\r\n");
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
    if (std::strcmp(what, "VIDEO") == 0)
        return video_run();
    return 1;
}
