// frames: how the program keeps pace on a real PC, for benchmarks. With BRIVANE_FRAMES set in
// the DOS environment the exit writes the start-up time, the retraces the program caught
// against those that passed after FRAMES_SETTLE frames, and the same over the whole menu, from
// its first drawn frame to its last, into the file it names.
#pragma once

#include <cstdint>

constexpr int FRAMES_SETTLE = 350;   // five seconds: past the fades and the pictures made at start

// Notes the start and reads the variable from the environment at segment environment.
void frames_startup(uint16_t environment);

// Every value the program reads from input status 1 (0x3DA).
void frames_input_status(uint8_t value);

// The retraces the program has caught so far: its frame number. Cannot fail.
uint32_t frames_caught();

// The menu's unchained mode is set up from BIOS mode 0x13.
constexpr uint8_t FRAMES_MENU_MODE = 0x13;

// Every BIOS mode set and every port write: the menu is shown from the first palette
// component that is not 0 after mode FRAMES_MENU_MODE was set to the next mode set.
void frames_video_mode(uint8_t mode);
void frames_port_write(uint16_t port, uint8_t value);
void frames_port_write_bytes(uint16_t port, const uint8_t *values, uint32_t count);

// Writes the report when one was asked for. For atexit.
void frames_report();
