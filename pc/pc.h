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
inline void pc_port_write(uint16_t port, uint8_t value)
{
    if (port == 0x20 || port == 0x388 || port == 0x389 || port == 0x3C8 || port == 0x3C9)
        pc_port_write_watched(port, value);
    else
        asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}
// count bytes from values to one port, in order, by one string instruction.
void pc_port_write_bytes_watched(uint16_t port, const uint8_t *values, uint32_t count);
inline void pc_port_write_bytes(uint16_t port, const uint8_t *values, uint32_t count)
{
    pc_port_write_bytes_watched(port, values, count);
}
#else
void pc_port_write(uint16_t port, uint8_t value);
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
#else
void pc_video_store(uint16_t offset, uint8_t value);
uint8_t pc_video_load(uint16_t offset);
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
