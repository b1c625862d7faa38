// machine: the host-side face of the virtual PC behind pc/pc.h: power, input, and the frame
// the host receives at every vertical retrace the program's polling reaches.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "opl2.h"
#include "pc.h"
#include "vga.h"

enum machine_call_kind {
    MACHINE_CALL_BIOS_SET_VIDEO_MODE,
    MACHINE_CALL_BIOS_JOYSTICK,
    MACHINE_CALL_DOS_GET_VECTOR,
    MACHINE_CALL_DOS_SET_VECTOR,
};

// One BIOS or DOS call as the program made it: its kind and its one argument
// (the mode, the joystick subfunction, the vector number).
struct machine_call {
    machine_call_kind kind;
    uint16_t argument;
};

struct machine_config {
    bool adlib = true;       // an OPL2 card answers at 0x388
    bool joystick = false;   // a stick is connected to the game port
    bool sound = true;       // the card's sound is computed (else silence)
    // The machine's own processor time is measured (machine_cpu_seconds): a benchmark's figure,
    // off otherwise, since each reading of the process's CPU clock is a system call that sums
    // every thread's time, several a frame.
    bool cpu_accounting = false;
    std::string program_path = "C:\\BRIVANE.EXE";
};

// What the host gets at a vertical retrace: the frame's number (retraces count from power-on,
// the first is 1), the sound and OPL writes since the previous frame, and what the program did
// meanwhile. Valid during the call only; the picture is scanned out on request
// (machine_frame_picture). picture_written is false when nothing that makes the picture (a
// store to video memory, a write to a VGA port, a mode set, text put on the text screen) was
// written since the previous retrace: the picture is then the previous frame's, and asking for
// it costs no scan-out. It is true after any such write, even one that changed no pixel (a
// program that flips between two pages showing the same thing writes the start address every
// frame): machine_frame_picture_serial tells whether the picture itself changed.
struct machine_frame {
    uint32_t number;
    const std::vector<int16_t> *samples;   // interleaved stereo at OPL2_SAMPLE_RATE
    const std::vector<opl2_write> *opl_writes;
    uint32_t vram_stores;
    uint32_t port_accesses;
    bool picture_written = true;
};

using machine_frame_handler = std::function<void(const machine_frame &)>;

// Switches the machine on afresh: clock at 0, devices at power-on state (VGA in mode 3),
// the BIOS keyboard handler on vector 9 and every other vector null, interrupts enabled,
// no calls recorded, no frame handler.
void machine_power_on(const machine_config &config);
void machine_reset();   // machine_power_on with the default configuration

// The host's part: called at each retrace, before the events it queues are delivered.
void machine_set_frame_handler(machine_frame_handler handler);

// What the program did since the last retrace, which no frame handler has seen: the sound up
// to now, the OPL writes and the figures, as a frame numbered after that retrace. For a host
// that stops the machine between retraces (the program has returned), so that what it wrote
// last (the card silenced at exit) is kept. The figures start again from zero; valid until the
// next call into the machine.
machine_frame machine_frame_remainder();

// The picture on the monitor at this retrace, scanned out of video memory and registers only as
// far as a register that shows, the DAC or the memory it shows changed since one of the two
// pictures the VGA keeps (vga_picture_current); for the frame handler. Valid until the handler
// returns.
const vga_picture &machine_frame_picture();

// How many different pictures machine_frame_picture has given since power-on, the one at this
// retrace included (making it when that is due): it moves on only when a picture differs from
// the one given before it, so a host that presents a picture only when this number moved on
// presents every change and nothing else. Cannot fail.
uint64_t machine_frame_picture_serial();

// How many times machine_frame_picture scanned the picture out, whole or in part, since
// power-on; a frame whose picture was kept adds none. Cannot fail.
uint64_t machine_scan_outs();

// Input from the host; key bytes reach the program through IRQ 1 as soon as interrupts allow.
void machine_queue_scan_bytes(const uint8_t *bytes, size_t count);
void machine_set_joystick_connected(bool connected);   // a stick plugged in or pulled out
void machine_set_joystick_axis(int axis, int16_t value);
void machine_set_joystick_button(int button, bool down);

// The calls made since power-on, oldest first. Valid until the next call into the machine.
const std::vector<machine_call> &machine_calls();

// Whether interrupts are enabled (CLI/STI as the program left them).
bool machine_interrupts_enabled();

// Delivers pending interrupts now, when interrupts are enabled.
void machine_interrupts_service();

// Virtual time since power-on, in microseconds.
uint64_t machine_time_us();

// Processor time (of the whole process's CPU clock) the machine has spent since power-on on
// its own work at the frames: computing the sound and scanning out the pictures the host
// asked for. Port dispatch, device registers and video memory access are not counted: they
// run inside the program's time. 0 unless the machine was powered on with cpu_accounting.
double machine_cpu_seconds();
