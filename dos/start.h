// start: the image's C entry after the loader: the gate, the IDT, the heap, the standard
// streams and the command line, then the program's brivane_main and the exit.
#pragma once

#include "gate.h"

// Called by loader/entry.asm with the stub's boot record. Never returns.
extern "C" [[noreturn]] void dos_start(gate_boot *boot);

// The program's full path from the environment, as DOS gives it ("C:\GAMES\BRIVANE.EXE").
const char *start_program_path();
