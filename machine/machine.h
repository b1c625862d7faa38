// machine: the host-side face of the virtual PC that sits behind pc/pc.h.
// This is the smallest machine: no devices yet, but every BIOS and DOS call is recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc.h"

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

// Switches the machine on afresh: no calls recorded, every vector null, interrupts
// enabled, the program path set to the DOS default.
void machine_reset();

// The calls made since the last reset, oldest first. Valid until the next call into the machine.
const std::vector<machine_call> &machine_calls();

// The program path that pc_dos_program_path gives from now on.
void machine_set_program_path(const std::string &path);

// Whether interrupts are enabled (CLI/STI balance as the program left it).
bool machine_interrupts_enabled();
