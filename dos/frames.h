// frames: how the program keeps pace on a real PC, for benchmarks. With BRIVANE_FRAMES set in
// the DOS environment the exit writes the start-up time and, after FRAMES_SETTLE frames, the
// retraces the program caught against those that passed into the file it names.
#pragma once

#include <cstdint>

constexpr int FRAMES_SETTLE = 350;   // five seconds: past the fades and the pictures made at start

// Notes the start and reads the variable from the environment at segment environment.
void frames_startup(uint16_t environment);

// Every value the program reads from input status 1 (0x3DA).
void frames_input_status(uint8_t value);

// The retraces the program has caught so far: its frame number. Cannot fail.
uint32_t frames_caught();

// Writes the report when one was asked for. For atexit.
void frames_report();
