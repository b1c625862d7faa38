// pc: the platform boundary, the only way the program reaches the hardware and the DOS below it.
// Plain functions over a VGA PC with an AdLib card; the virtual PC in machine/ provides them here.
#pragma once

#include <cstdint>

// Port I/O: one byte at a 16-bit port.
uint8_t pc_port_read(uint16_t port);
#if defined(BRIVANE_PC_FLAT_VIDEO_WINDOW)
// On the real PC a write is one OUT, made inline for the ports the platform does not watch
// (the VGA's registers the drawing sets all the time); the interrupt controller's command, the
// AdLib card's ports and the DAC's write ports go through pc_port_write_watched.
void pc_port_write_watched(uint16_t port, uint8_t value);
constexpr bool pc_port_watched(uint16_t port)
{
    return port == 0x20 || port == 0x388 || port == 0x389 || port == 0x3C8 || port == 0x3C9;
}
inline void pc_port_write(uint16_t port, uint8_t value)
{
    if (pc_port_watched(port))
        pc_port_write_watched(port, value);
    else
        asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}
// first to port, then second to port + 1 (an index register and its data): one 16-bit OUT
// for the ports the platform does not watch, so that nothing can fall between the two.
inline void pc_port_write_pair(uint16_t port, uint8_t first, uint8_t second)
{
    if (pc_port_watched(port) || pc_port_watched(static_cast<uint16_t>(port + 1))) {
        pc_port_write(port, first);
        pc_port_write(static_cast<uint16_t>(port + 1), second);
        return;
    }
    const uint16_t both = static_cast<uint16_t>(first | second << 8);
    asm volatile("outw %0, %1" : : "a"(both), "Nd"(port));
}
// count bytes from values to one port, in order, by one string instruction.
void pc_port_write_bytes_watched(uint16_t port, const uint8_t *values, uint32_t count);
inline void pc_port_write_bytes(uint16_t port, const uint8_t *values, uint32_t count)
{
    pc_port_write_bytes_watched(port, values, count);
}
#else
void pc_port_write(uint16_t port, uint8_t value);
// first to port, then second to port + 1 (an index register and its data).
inline void pc_port_write_pair(uint16_t port, uint8_t first, uint8_t second)
{
    pc_port_write(port, first);
    pc_port_write(static_cast<uint16_t>(port + 1), second);
}
// count bytes from values to one port, in order.
inline void pc_port_write_bytes(uint16_t port, const uint8_t *values, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++)
        pc_port_write(port, values[i]);
}
#endif

// The video window at segment 0xA000. A store goes to the planes the sequencer map
// mask selects; a load fills the latches and returns the plane of the read map select.
#if defined(BRIVANE_PC_FLAT_VIDEO_WINDOW)
// On the real PC the window is flat memory at 0xA0000, and a store is one instruction: made
// inline, so that drawing pays no call for every byte.
constexpr uint32_t PC_VIDEO_WINDOW_ADDRESS = 0xA0000;
inline void pc_video_store(uint16_t offset, uint8_t value)
{
    reinterpret_cast<volatile uint8_t *>(PC_VIDEO_WINDOW_ADDRESS)[offset] = value;
}
inline uint8_t pc_video_load(uint16_t offset)
{
    return reinterpret_cast<volatile uint8_t *>(PC_VIDEO_WINDOW_ADDRESS)[offset];
}
// Four consecutive bytes from offset on, the low byte of value first; offset is at most
// 0xFFFC, so that the four do not wrap.
inline void pc_video_store_four_unwrapped(uint16_t offset, uint32_t value)
{
    *reinterpret_cast<volatile uint32_t *>(PC_VIDEO_WINDOW_ADDRESS + offset) = value;
}
// Four consecutive bytes from offset on, the low byte of value first; offsets wrap at 64 KiB.
inline void pc_video_store_four(uint16_t offset, uint32_t value)
{
    if (offset <= 0xFFFC) {
        *reinterpret_cast<volatile uint32_t *>(PC_VIDEO_WINDOW_ADDRESS + offset) = value;
        return;
    }
    for (int i = 0; i < 4; i++)
        pc_video_store(static_cast<uint16_t>(offset + i), static_cast<uint8_t>(value >> (8 * i)));
}
// count bytes of value from offset on; offsets wrap at 64 KiB. Each run that does not wrap is
// four bytes a store by one string instruction, then the rest of it by another.
inline void pc_video_fill(uint16_t offset, uint8_t value, uint32_t count)
{
    const uint32_t four = value * 0x01010101u;
    while (count) {
        const uint32_t run = count < 0x10000u - offset ? count : 0x10000u - offset;
        void *to = reinterpret_cast<void *>(PC_VIDEO_WINDOW_ADDRESS + offset);
        uint32_t n = run >> 2;
        asm volatile("rep stosl" : "+D"(to), "+c"(n) : "a"(four) : "memory");
        n = run & 3;
        asm volatile("rep stosb" : "+D"(to), "+c"(n) : "a"(four) : "memory");
        offset = static_cast<uint16_t>(offset + run);
        count -= run;
    }
}
// count bytes from offset from on, each loaded (filling the latches) and stored at the same
// place from offset to on, in order; both wrap at 64 KiB. One string instruction a run.
inline void pc_video_copy(uint16_t to, uint16_t from, uint32_t count)
{
    while (count) {
        uint32_t run = count < 0x10000u - from ? count : 0x10000u - from;
        if (run > 0x10000u - to)
            run = 0x10000u - to;
        void *d = reinterpret_cast<void *>(PC_VIDEO_WINDOW_ADDRESS + to);
        const void *s = reinterpret_cast<const void *>(PC_VIDEO_WINDOW_ADDRESS + from);
        uint32_t n = run;
        asm volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
        to = static_cast<uint16_t>(to + run);
        from = static_cast<uint16_t>(from + run);
        count -= run;
    }
}
// rows runs of columns bytes copied as pc_video_copy does, the first from offset from to offset
// to, each next run step bytes further on both sides. One string instruction a run; runs that
// reach the window's end go by pc_video_copy.
inline void pc_video_copy_rows(uint16_t to, uint16_t from, uint32_t columns, uint32_t rows,
                               uint32_t step)
{
    if (rows == 0 || columns == 0)
        return;
    const uint32_t span = (rows - 1) * step + columns;
    if (to + span > 0x10000u || from + span > 0x10000u) {
        for (uint32_t r = 0; r < rows; r++)
            pc_video_copy(static_cast<uint16_t>(to + r * step),
                          static_cast<uint16_t>(from + r * step), columns);
        return;
    }
    void *d = reinterpret_cast<void *>(PC_VIDEO_WINDOW_ADDRESS + to);
    const void *s = reinterpret_cast<const void *>(PC_VIDEO_WINDOW_ADDRESS + from);
    const uint32_t skip = step - columns;
    asm volatile("1:\n\tmovl %%ebx, %%ecx\n\trep movsb\n\taddl %%eax, %%esi\n\t"
                 "addl %%eax, %%edi\n\tdecl %%edx\n\tjnz 1b"
                 : "+D"(d), "+S"(s), "+d"(rows)
                 : "a"(skip), "b"(columns)
                 : "ecx", "cc", "memory");
}
// rows stores of Bytes (1 to 4) consecutive bytes down the window, the first at offset and
// each next Step bytes further; row r's bytes, the lowest first, are source[r + i * Stride]
// for i below Bytes, each through table[] when Through. Nothing may wrap: the last row ends
// at 0x10000 at most. Two rows a turn of XLATs and byte moves, about three instructions a byte.
// clang-format off
#define BRIVANE_PC_ROW_4(S0, S1, S2, S3, D, D2, X)                                                 \
    "movb " S3 ", %%al\n\t" X "movb %%al, %%ah\n\t"                                                \
    "movb " S2 ", %%al\n\t" X "shll $16, %%eax\n\t"                                                \
    "movb " S1 ", %%al\n\t" X "movb %%al, %%ah\n\t"                                                \
    "movb " S0 ", %%al\n\t" X "movl %%eax, " D "\n\t"
#define BRIVANE_PC_ROW_3(S0, S1, S2, S3, D, D2, X)                                                 \
    "movb " S2 ", %%al\n\t" X "movb %%al, " D2 "\n\t"                                              \
    "movb " S1 ", %%al\n\t" X "movb %%al, %%ah\n\t"                                                \
    "movb " S0 ", %%al\n\t" X "movw %%ax, " D "\n\t"
#define BRIVANE_PC_ROW_2(S0, S1, S2, S3, D, D2, X)                                                 \
    "movb " S1 ", %%al\n\t" X "movb %%al, %%ah\n\t"                                                \
    "movb " S0 ", %%al\n\t" X "movw %%ax, " D "\n\t"
#define BRIVANE_PC_ROW_1(S0, S1, S2, S3, D, D2, X)                                                 \
    "movb " S0 ", %%al\n\t" X "movb %%al, " D "\n\t"
#define BRIVANE_PC_ROWS(ROW, X)                                                                    \
    asm volatile("shrl $1, %%ecx\n\tjnc 2f\n\t"                                                    \
                 ROW("(%%esi)", "%c[s1](%%esi)", "%c[s2](%%esi)", "%c[s3](%%esi)",                 \
                     "(%%edi)", "2(%%edi)", X)                                                     \
                 "incl %%esi\n\taddl %[step], %%edi\n"                                             \
                 "2:\n\ttestl %%ecx, %%ecx\n\tjz 3f\n"                                             \
                 "1:\n\t"                                                                          \
                 ROW("(%%esi)", "%c[s1](%%esi)", "%c[s2](%%esi)", "%c[s3](%%esi)",                 \
                     "(%%edi)", "2(%%edi)", X)                                                     \
                 ROW("1(%%esi)", "%c[u1](%%esi)", "%c[u2](%%esi)", "%c[u3](%%esi)",                \
                     "%c[step](%%edi)", "%c[step2](%%edi)", X)                                     \
                 "addl $2, %%esi\n\taddl %[steps], %%edi\n\tdecl %%ecx\n\tjnz 1b\n"                \
                 "3:"                                                                              \
                 : "+S"(source), "+D"(to), "+c"(rows), "=&a"(scratch)                              \
                 : "b"(table), [s1] "i"(Stride), [s2] "i"(2 * Stride), [s3] "i"(3 * Stride),       \
                   [u1] "i"(Stride + 1), [u2] "i"(2 * Stride + 1), [u3] "i"(3 * Stride + 1),       \
                   [step] "i"(Step), [step2] "i"(Step + 2), [steps] "i"(2 * Step)                  \
                 : "cc", "memory")
// clang-format on
template <int Bytes, bool Through, uint32_t Stride, uint32_t Step>
inline void pc_video_store_column(uint16_t offset, const uint8_t *source, uint32_t rows,
                                  const uint8_t *table)
{
    static_assert(Bytes >= 1 && Bytes <= 4);
    uint8_t *to = reinterpret_cast<uint8_t *>(PC_VIDEO_WINDOW_ADDRESS + offset);
    uint32_t scratch;
    if constexpr (Bytes == 4 && Through)
        BRIVANE_PC_ROWS(BRIVANE_PC_ROW_4, "xlat\n\t");
    else if constexpr (Bytes == 4)
        BRIVANE_PC_ROWS(BRIVANE_PC_ROW_4, "");
    else if constexpr (Bytes == 3 && Through)
        BRIVANE_PC_ROWS(BRIVANE_PC_ROW_3, "xlat\n\t");
    else if constexpr (Bytes == 3)
        BRIVANE_PC_ROWS(BRIVANE_PC_ROW_3, "");
    else if constexpr (Bytes == 2 && Through)
        BRIVANE_PC_ROWS(BRIVANE_PC_ROW_2, "xlat\n\t");
    else if constexpr (Bytes == 2)
        BRIVANE_PC_ROWS(BRIVANE_PC_ROW_2, "");
    else if constexpr (Through)
        BRIVANE_PC_ROWS(BRIVANE_PC_ROW_1, "xlat\n\t");
    else
        BRIVANE_PC_ROWS(BRIVANE_PC_ROW_1, "");
}
#undef BRIVANE_PC_ROWS
#undef BRIVANE_PC_ROW_1
#undef BRIVANE_PC_ROW_2
#undef BRIVANE_PC_ROW_3
#undef BRIVANE_PC_ROW_4
// pc_video_store_columns for a picture's whole plane row, nineteen bytes: without a loop of its
// own, two rows a turn.
// clang-format off
#define BRIVANE_PC_GROUP_4(A, B, C, D, X, S, T)                                                    \
    "movb " #D "*%c[s]" S "(%%esi), %%al\n\t" X "movb %%al, %%ah\n\t"                              \
    "movb " #C "*%c[s]" S "(%%esi), %%al\n\t" X "shll $16, %%eax\n\t"                              \
    "movb " #B "*%c[s]" S "(%%esi), %%al\n\t" X "movb %%al, %%ah\n\t"                              \
    "movb " #A "*%c[s]" S "(%%esi), %%al\n\t" X "movl %%eax, " #A T "(%%edi)\n\t"
#define BRIVANE_PC_GROUP_3(A, B, C, X, S, T)                                                       \
    "movb " #C "*%c[s]" S "(%%esi), %%al\n\t" X "movb %%al, " #C T "(%%edi)\n\t"                   \
    "movb " #B "*%c[s]" S "(%%esi), %%al\n\t" X "movb %%al, %%ah\n\t"                              \
    "movb " #A "*%c[s]" S "(%%esi), %%al\n\t" X "movw %%ax, " #A T "(%%edi)\n\t"
#define BRIVANE_PC_PLANE_ROW(X, S, T)                                                              \
    BRIVANE_PC_GROUP_4(0, 1, 2, 3, X, S, T) BRIVANE_PC_GROUP_4(4, 5, 6, 7, X, S, T)                \
    BRIVANE_PC_GROUP_4(8, 9, 10, 11, X, S, T) BRIVANE_PC_GROUP_4(12, 13, 14, 15, X, S, T)          \
    BRIVANE_PC_GROUP_3(16, 17, 18, X, S, T)
#define BRIVANE_PC_ROW_19(X)                                                                       \
    asm volatile("shrl $1, %%ecx\n\tjnc 2f\n\t"                                                    \
                 BRIVANE_PC_PLANE_ROW(X, "", "")                                                   \
                 "incl %%esi\n\taddl %[step], %%edi\n"                                             \
                 "2:\n\ttestl %%ecx, %%ecx\n\tjz 3f\n"                                             \
                 "1:\n\t"                                                                          \
                 BRIVANE_PC_PLANE_ROW(X, "", "")                                                   \
                 BRIVANE_PC_PLANE_ROW(X, "+1", "+%c[step]")                                        \
                 "addl $2, %%esi\n\taddl %[steps], %%edi\n\tdecl %%ecx\n\tjnz 1b\n"                \
                 "3:"                                                                              \
                 : "+S"(source), "+D"(to), "+c"(rows), "=&a"(scratch)                              \
                 : "b"(table), [s] "i"(Stride), [step] "i"(Step), [steps] "i"(2 * Step)            \
                 : "cc", "memory")
// clang-format on
template <bool Through, uint32_t Stride, uint32_t Step>
inline void pc_video_store_nineteen(uint16_t offset, const uint8_t *source, uint32_t rows,
                                    const uint8_t *table)
{
    uint8_t *to = reinterpret_cast<uint8_t *>(PC_VIDEO_WINDOW_ADDRESS + offset);
    uint32_t scratch;
    if constexpr (Through)
        BRIVANE_PC_ROW_19("xlat\n\t");
    else
        BRIVANE_PC_ROW_19("");
}
#undef BRIVANE_PC_ROW_19
#undef BRIVANE_PC_PLANE_ROW
#undef BRIVANE_PC_GROUP_3
#undef BRIVANE_PC_GROUP_4
#else
void pc_video_store(uint16_t offset, uint8_t value);
uint8_t pc_video_load(uint16_t offset);
// count bytes of value from offset on; offsets wrap at 64 KiB.
inline void pc_video_fill(uint16_t offset, uint8_t value, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++)
        pc_video_store(static_cast<uint16_t>(offset + i), value);
}
// count bytes from offset from on, each loaded (filling the latches) and stored at the same
// place from offset to on, in order; both wrap at 64 KiB.
inline void pc_video_copy(uint16_t to, uint16_t from, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t value = pc_video_load(static_cast<uint16_t>(from + i));
        pc_video_store(static_cast<uint16_t>(to + i), value);
    }
}
// rows runs of columns bytes copied as pc_video_copy does, the first from offset from to offset
// to, each next run step bytes further on both sides.
inline void pc_video_copy_rows(uint16_t to, uint16_t from, uint32_t columns, uint32_t rows,
                               uint32_t step)
{
    for (uint32_t r = 0; r < rows; r++)
        pc_video_copy(static_cast<uint16_t>(to + r * step), static_cast<uint16_t>(from + r * step),
                      columns);
}
// rows stores of Bytes (1 to 4) consecutive bytes down the window, the first at offset and
// each next Step bytes further; row r's bytes, the lowest first, are source[r + i * Stride]
// for i below Bytes, each through table[] when Through. Nothing may wrap: the last row ends
// at 0x10000 at most.
template <int Bytes, bool Through, uint32_t Stride, uint32_t Step>
inline void pc_video_store_column(uint16_t offset, const uint8_t *source, uint32_t rows,
                                  const uint8_t *table)
{
    static_assert(Bytes >= 1 && Bytes <= 4);
    for (uint32_t r = 0; r < rows; r++, offset = static_cast<uint16_t>(offset + Step)) {
        for (int i = 0; i < Bytes; i++) {
            const uint8_t v = source[r + i * Stride];
            pc_video_store(static_cast<uint16_t>(offset + i), Through ? table[v] : v);
        }
    }
}
// Four consecutive bytes from offset on, the low byte of value first; offsets wrap at 64 KiB.
inline void pc_video_store_four(uint16_t offset, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        pc_video_store(static_cast<uint16_t>(offset + i), static_cast<uint8_t>(value >> (8 * i)));
}
// The same for an offset of at most 0xFFFC, whose four bytes do not wrap.
inline void pc_video_store_four_unwrapped(uint16_t offset, uint32_t value)
{
    pc_video_store_four(offset, value);
}
#endif

// rows stores of Columns consecutive bytes down the window, the first at offset and each next
// Step bytes further; byte k of row r is source[r + k * Stride], through table[] when Through.
// Nothing may wrap.
template <int Columns, bool Through, uint32_t Stride, uint32_t Step>
inline void pc_video_store_columns(uint16_t offset, const uint8_t *source, uint32_t rows,
                                   const uint8_t *table)
{
#if defined(BRIVANE_PC_FLAT_VIDEO_WINDOW)
    if constexpr (Columns == 19) {
        pc_video_store_nineteen<Through, Stride, Step>(offset, source, rows, table);
        return;
    }
#endif
    int k = 0;
    for (; k + 4 <= Columns; k += 4)
        pc_video_store_column<4, Through, Stride, Step>(static_cast<uint16_t>(offset + k),
                                                        source + k * Stride, rows, table);
    if constexpr (Columns % 4 != 0)
        pc_video_store_column<Columns % 4, Through, Stride, Step>(static_cast<uint16_t>(offset + k),
                                                                  source + k * Stride, rows, table);
}

// CLI and STI.
#if defined(BRIVANE_PC_FLAT_VIDEO_WINDOW)
inline void pc_interrupts_disable() { asm volatile("cli" ::: "memory"); }
#else
void pc_interrupts_disable();
#endif
void pc_interrupts_enable();

// The four registers a BIOS joystick call hands back.
struct pc_joystick_registers {
    uint16_t ax;
    uint16_t bx;
    uint16_t cx;
    uint16_t dx;
};

// INT 10h, AH=0: set a video mode (0x13, 3).
void pc_bios_set_video_mode(uint8_t mode);

// INT 15h, AH=84h with DX = subfunction (0 switches, 1 positions). Returns the carry
// flag: 1 when the BIOS has no joystick service or no stick, and then out is untouched.
int16_t pc_bios_joystick(uint16_t subfunction, pc_joystick_registers *out);

// An interrupt vector is a plain function; null is a vector that points nowhere.
using pc_interrupt_handler = void (*)();

// INT 21h, AH=35h and AH=25h: read and replace the vector of an interrupt number.
pc_interrupt_handler pc_dos_get_vector(uint8_t vector);
void pc_dos_set_vector(uint8_t vector, pc_interrupt_handler handler);

// INT 21h AX=4400h (IOCTL, get device information) on the name opened for reading, then
// closed: 1 when the name is a character device (bit 7 of DX), not a file; 0 for a file, and
// when nothing of that name opens. Reading a device never ends (NUL, CON, AUX ...), so a file
// the program reads or replaces is asked about first. The virtual PC takes anything there
// that is not a regular file (a directory, a pipe, a device, a socket) for a device.
int16_t pc_dos_name_is_device(const char *name);

// The program's full path as DOS gives it in argument 0, drive letter and backslashes.
// Owned by the platform; valid for the whole run.
const char *pc_dos_program_path();
