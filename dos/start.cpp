// start: from the loader's boot record to brivane_main and back out through exit.
#include "start.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dosfile.h"
#include "frames.h"
#include "gate.h"
#include "interrupts.h"
#include "libc.h"
#include "oplog.h"

// Brings the program up from the loader's boot record, runs brivane_main and leaves through exit.
// dos_start sets up interrupts, gate and C library in that order, then runs the constructors, and
// reads the program path and arguments from DOS memory into static buffers.
int brivane_main(int argc, char **argv);

extern "C" {
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();
}

namespace {

constexpr int ARGUMENT_LIMIT = 32;
constexpr int COMMAND_TAIL = 0x80;   // PSP: length byte, then the text, ended by CR
constexpr int PATH_LIMIT = 128;

char program_path[PATH_LIMIT];
char command_line[128];
char *arguments[ARGUMENT_LIMIT + 1];

// DOS 3 and later: after the environment's strings and their closing zero, a count and the
// program's full path.
void program_path_read(uint16_t environment)
{
    // A real-mode segment counts 16-byte units: segment 0x1234 starts at 0x12340.
    const char *p = reinterpret_cast<const char *>(static_cast<uint32_t>(environment) << 4);
    while (p[0] != '\0' || p[1] != '\0')
        p++;
    // p stands on the last string's zero; two zeros and the two-byte count lie before the path.
    p += 4;
    size_t i = 0;
    while (p[i] != '\0' && i < sizeof program_path - 1) {
        program_path[i] = p[i];
        i++;
    }
    program_path[i] = '\0';
}

int arguments_split(uint16_t psp)
{
    const uint8_t *tail =
        reinterpret_cast<const uint8_t *>((static_cast<uint32_t>(psp) << 4) + COMMAND_TAIL);
    int length = tail[0] < sizeof command_line ? tail[0] : sizeof command_line - 1;
    // Split in a copy, as the loop puts a zero after each word.
    std::memcpy(command_line, tail + 1, static_cast<size_t>(length));
    command_line[length] = '\0';
    int count = 0;
    arguments[count++] = program_path;
    char *p = command_line;
    while (*p && count < ARGUMENT_LIMIT) {
        while (*p == ' ' || *p == '\t' || *p == '\r')
            *p++ = '\0';
        if (!*p)
            break;
        arguments[count++] = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\r')
            p++;
    }
    // At most 32 entries are used, so the null fits in the extra element.
    arguments[count] = nullptr;
    return count;
}

// The video BIOS's display combination (INT 10h AX=1A00h): a VGA BIOS answers AL=1Ah with
// the active display in BL, 07h for a VGA with a monochrome monitor and 08h with a colour one.
// Before the VGA, BIOSes leave AL as it was.
constexpr uint16_t DISPLAY_COMBINATION_READ = 0x1A00;
constexpr uint8_t DISPLAY_COMBINATION_ANSWER = 0x1A;
constexpr uint8_t DISPLAY_VGA_MONOCHROME = 0x07;
constexpr uint8_t DISPLAY_VGA_COLOUR = 0x08;

// Everything the program draws needs a VGA's registers: on a Hercules card the wait for the
// retrace would never end (its status port reads all ones), on EGA and CGA the screen stays
// wrong.
bool vga_present()
{
    gate_registers regs = {};
    regs.eax = DISPLAY_COMBINATION_READ;
    gate_interrupt(0x10, &regs);
    uint8_t display = static_cast<uint8_t>(regs.ebx);
    return static_cast<uint8_t>(regs.eax) == DISPLAY_COMBINATION_ANSWER &&
           (display == DISPLAY_VGA_MONOCHROME || display == DISPLAY_VGA_COLOUR);
}

}   // namespace

extern "C" void dos_start(gate_boot *boot)
{
    uint32_t idt_base;
    uint16_t idt_limit;
    interrupts_startup(&idt_base, &idt_limit);
    gate_startup(boot, idt_base, idt_limit);
    libc_startup(reinterpret_cast<void *>(boot->heap_begin), boot->heap_end - boot->heap_begin,
                 dosfile_system());
    asm volatile("sti" ::: "memory");
    // Before anything touches the screen, in the text mode the program was started in.
    if (!vga_present()) {
        std::printf("BRIVANE needs a VGA card; this PC has none.\r\n");
        std::exit(1);
    }
    for (void (**constructor)() = __init_array_start; constructor != __init_array_end;
         constructor++)
        (*constructor)();
    frames_startup(boot->environment);
    std::atexit(frames_report);
    oplog_startup(boot->environment);
    std::atexit(oplog_report);
    program_path_read(boot->environment);
    int argc = arguments_split(boot->psp);
    std::exit(brivane_main(argc, arguments));
}

const char *start_program_path() { return program_path; }
