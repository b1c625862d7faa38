// opl2: the virtual PC's AdLib card: the OPL2 at ports 0x388 (address, status) and 0x389
// (data), with its two timers, rendered to 16-bit stereo samples by an OPL emulator.
#pragma once

#include <cstdint>
#include <vector>

constexpr uint16_t OPL2_PORT_ADDRESS = 0x388;
constexpr uint16_t OPL2_PORT_DATA = 0x389;
constexpr int OPL2_SAMPLE_RATE = 49716;

// One register write as the program made it.
struct opl2_write {
    uint8_t reg;
    uint8_t value;
};

// Power-on; without a card (present false) the ports read 0xFF and writes are dropped. With
// render false the card answers as ever but its sound is not computed: silence comes out.
void opl2_reset(bool present, bool render = true);
uint8_t opl2_port_read(uint16_t port);
void opl2_port_write(uint16_t port, uint8_t value);

// Renders the card's output up to the current time and moves out the samples (interleaved
// left, right) and register writes since the last call.
void opl2_take(std::vector<int16_t> *samples, std::vector<opl2_write> *writes);

// Inspection for tests: reads of the status port (0x388) since the last reset; 0 without a card.
uint64_t opl2_status_read_count();
