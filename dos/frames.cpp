// frames: retraces caught by the program's own polling, against the BIOS clock.
#include "frames.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint8_t RETRACE = 0x08;        // input status 1, bit 3
constexpr uint32_t BIOS_TICKS = 0x46C;   // 0040:006C, 18.2065 a second
constexpr const char VARIABLE[] = "BRIVANE_FRAMES=";
// 70.086 frames and 18.2065 ticks a second, in integers: a 386 may have no coprocessor.
constexpr uint32_t FRAMES_PER_TICKS_NUMERATOR = 140172;
constexpr uint32_t FRAMES_PER_TICKS_DENOMINATOR = 36413;
constexpr uint32_t MICROSECONDS_PER_TICK = 54925;
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;   // write: the first colour of an upload
constexpr uint16_t DAC_DATA = 0x3C9;          // write: a colour's next 6-bit component
// The timer's counter 0. With a report asked for it runs in mode 2 from 65536, which keeps the
// BIOS clock's rate: the count falls by one each of its 1,193,182 clocks a second and wraps at
// each tick, so ticks and count make one clock.
constexpr uint16_t PIT_COUNTER_0 = 0x40;
constexpr uint16_t PIT_CONTROL = 0x43;
constexpr uint8_t PIT_LATCH_COUNTER_0 = 0x00;
constexpr uint8_t PIT_COUNTER_0_MODE_2 = 0x34;   // counter 0, low then high byte, mode 2, binary
constexpr uint8_t PIT_COUNTER_0_MODE_3 = 0x36;   // as the BIOS sets it
constexpr uint32_t PIT_CLOCKS_PER_TICK = 0x10000;
// Reads of input status 1 closer together than this belong to one wait for the retrace: the
// polling loop takes well under it even at 3,000 cycles, and a frame's work well over it.
constexpr uint32_t WAIT_GAP_CLOCKS = 250;

char report_path[80];
uint32_t start_ticks;
uint32_t first_frame_ticks;
uint32_t frames_seen;
uint8_t previous;
// The window runs from the first caught retrace after a clock tick (once settled) to the last
// such: whole ticks, so the frames that passed are known to within one.
uint32_t tick_seen;
uint32_t window_first_tick;
uint32_t window_first_frame;
uint32_t window_last_tick;
uint32_t window_last_frame;
bool window_open;
// The menu's window, the same way from its first caught retrace after a tick to its last: from
// the first colour of the menu's palette that is not black (its first frame one can see) to
// the text mode being set again.
bool menu_mode;
bool menu_shown;
bool menu_window_open;
uint32_t menu_first_tick;
uint32_t menu_first_frame;
uint32_t menu_last_tick;
uint32_t menu_last_frame;
// A frame's work runs from a caught retrace to the start of the wait that catches the next: the
// first of a run of status reads, each within WAIT_GAP_CLOCKS of the one before. The longest,
// in timer clocks, of the menu's frames before FRAMES_SETTLE (the opening) and after it.
uint32_t read_clock;
uint32_t wait_start_clock;
uint32_t caught_clock;
// Whether the last palette upload had a component that is not 0: the menu's frames that show
// nothing (after its last fade) do not count as its worst.
bool palette_lit;
bool wait_after_catch;   // the next read starts a run: a wait never spans a caught retrace
uint32_t opening_worst_clocks;
uint32_t opening_worst_frame;
uint32_t menu_worst_clocks;
uint32_t menu_worst_frame;

// Read by an instruction of its own: the compiler takes a pointer this low for a null one.
uint32_t ticks()
{
    uint32_t value;
    asm volatile("movl %c1, %0" : "=r"(value) : "i"(BIOS_TICKS) : "memory");
    return value;
}

void pit_counter_0_start(uint8_t mode)
{
    asm volatile("outb %0, %1" : : "a"(mode), "Nd"(PIT_CONTROL));
    asm volatile("outb %0, %1" : : "a"(uint8_t{0}), "Nd"(PIT_COUNTER_0));
    asm volatile("outb %0, %1" : : "a"(uint8_t{0}), "Nd"(PIT_COUNTER_0));
}

// Timer clocks since midnight, from the BIOS ticks and the latched count. A count that wrapped
// before its interrupt was taken would read a tick early: it is kept from running backwards.
uint32_t clock_now()
{
    uint32_t before, after;
    uint8_t low, high;
    do {
        before = ticks();
        asm volatile("outb %0, %1" : : "a"(PIT_LATCH_COUNTER_0), "Nd"(PIT_CONTROL));
        asm volatile("inb %1, %0" : "=a"(low) : "Nd"(PIT_COUNTER_0));
        asm volatile("inb %1, %0" : "=a"(high) : "Nd"(PIT_COUNTER_0));
        after = ticks();
    } while (before != after);
    const uint32_t count = uint32_t{high} << 8 | low;
    uint32_t now =
        before * PIT_CLOCKS_PER_TICK + (PIT_CLOCKS_PER_TICK - 1 - ((count - 1) & 0xFFFF));
    if (now < read_clock && read_clock - now < PIT_CLOCKS_PER_TICK)
        now += PIT_CLOCKS_PER_TICK;
    return now;
}

// The read just taken, and when it caught a retrace, the work of the frame that ended there.
void frame_clock(bool caught)
{
    const uint32_t now = clock_now();
    if (wait_after_catch || now - read_clock > WAIT_GAP_CLOCKS)
        wait_start_clock = now;
    wait_after_catch = caught;
    read_clock = now;
    if (!caught)
        return;
    const uint32_t work = wait_start_clock - caught_clock;
    caught_clock = now;
    // The first frame of the menu's mode follows a wait of unknown start: left out.
    if (!menu_shown || !palette_lit || !menu_window_open || frames_seen == menu_first_frame)
        return;
    if (frames_seen - menu_first_frame < FRAMES_SETTLE) {
        if (work > opening_worst_clocks) {
            opening_worst_clocks = work;
            opening_worst_frame = frames_seen - menu_first_frame;
        }
    } else if (work > menu_worst_clocks) {
        menu_worst_clocks = work;
        menu_worst_frame = frames_seen - menu_first_frame;
    }
}

}   // namespace

void frames_startup(uint16_t environment)
{
    start_ticks = ticks();
    const char *p = reinterpret_cast<const char *>(static_cast<uint32_t>(environment) << 4);
    while (*p) {
        if (std::strncmp(p, VARIABLE, sizeof VARIABLE - 1) == 0) {
            std::strncpy(report_path, p + sizeof VARIABLE - 1, sizeof report_path - 1);
            pit_counter_0_start(PIT_COUNTER_0_MODE_2);
            return;
        }
        p += std::strlen(p) + 1;
    }
}

// A retrace is caught when one read shows it and the read before did not.
void frames_input_status(uint8_t value)
{
    bool caught = (value & RETRACE) && !(previous & RETRACE);
    previous = value;
    if (caught)
        frames_seen++;
    if (!report_path[0])
        return;
    frame_clock(caught);
    if (!caught)
        return;
    uint32_t now = ticks();
    if (frames_seen == 1)
        first_frame_ticks = now;
    bool tick_passed = now != tick_seen;
    tick_seen = now;
    if (tick_passed && menu_shown) {
        if (!menu_window_open) {
            menu_window_open = true;
            menu_first_tick = now;
            menu_first_frame = frames_seen;
        }
        menu_last_tick = now;
        menu_last_frame = frames_seen;
    }
    if (frames_seen < FRAMES_SETTLE || !tick_passed)
        return;
    if (!window_open) {
        window_open = true;
        window_first_tick = now;
        window_first_frame = frames_seen;
    }
    window_last_tick = now;
    window_last_frame = frames_seen;
}

uint32_t frames_caught() { return frames_seen; }

void frames_video_mode(uint8_t mode)
{
    menu_mode = mode == FRAMES_MENU_MODE;
    menu_shown = false;
}

void frames_port_write(uint16_t port, uint8_t value)
{
    if (port == DAC_WRITE_INDEX)
        palette_lit = false;
    if (port == DAC_DATA && value != 0) {
        palette_lit = true;
        if (menu_mode)
            menu_shown = true;
    }
}

// Only a report needs what the DAC is given, and of it only whether a component is not 0.
void frames_port_write_bytes(uint16_t port, const uint8_t *values, uint32_t count)
{
    if (!report_path[0] || count == 0)
        return;
    if (port != DAC_DATA) {
        frames_port_write(port, values[count - 1]);
        return;
    }
    for (uint32_t i = 0; i < count; i++) {
        if (values[i] != 0) {
            frames_port_write(port, values[i]);
            return;
        }
    }
}

namespace {

// "caught A of B retraces in T ticks" for the window from first to last, after prefix.
void window_print(FILE *file, const char *prefix, uint32_t first_tick, uint32_t first_frame,
                  uint32_t last_tick, uint32_t last_frame)
{
    uint32_t elapsed = last_tick - first_tick;
    unsigned long passed =
        static_cast<unsigned long>((static_cast<uint64_t>(elapsed) * FRAMES_PER_TICKS_NUMERATOR +
                                    FRAMES_PER_TICKS_DENOMINATOR / 2) /
                                   FRAMES_PER_TICKS_DENOMINATOR);
    std::fprintf(file, "%scaught %lu of %lu retraces in %lu ticks\r\n", prefix,
                 static_cast<unsigned long>(last_frame - first_frame), passed,
                 static_cast<unsigned long>(elapsed));
}

}   // namespace

void frames_report()
{
    if (!report_path[0])
        return;
    pit_counter_0_start(PIT_COUNTER_0_MODE_3);
    FILE *file = std::fopen(report_path, "wb");
    if (!file)
        return;
    std::fprintf(file, "start-up %lu ms\r\n",
                 static_cast<unsigned long>((first_frame_ticks - start_ticks) *
                                            MICROSECONDS_PER_TICK / 1000));
    if (window_open && window_last_tick != window_first_tick)
        window_print(file, "", window_first_tick, window_first_frame, window_last_tick,
                     window_last_frame);
    if (menu_window_open && menu_last_tick != menu_first_tick)
        window_print(file, "menu ", menu_first_tick, menu_first_frame, menu_last_tick,
                     menu_last_frame);
    if (opening_worst_clocks)
        std::fprintf(file, "opening worst frame %lu clocks at frame %lu\r\n",
                     static_cast<unsigned long>(opening_worst_clocks),
                     static_cast<unsigned long>(opening_worst_frame));
    if (menu_worst_clocks)
        std::fprintf(file, "menu worst frame %lu clocks at frame %lu\r\n",
                     static_cast<unsigned long>(menu_worst_clocks),
                     static_cast<unsigned long>(menu_worst_frame));
    std::fclose(file);
}
