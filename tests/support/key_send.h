// key_send: a key going down or up on the virtual PC's keyboard, in the bytes the hosts send
// for it, for the tests, benchmarks and soak that drive the menu in process. Header only, so
// that the programs built without the tests' support use it too (they link hosts).
#pragma once

#include <cstdint>
#include <vector>

#include "machine.h"
#include "script.h"

// key is a code of the keyboard module's table (KEY_*): scan code set 1, with the extended
// prefix for codes of 0x80 and above.
inline void key_send(uint8_t key, bool down)
{
    const std::vector<uint8_t> bytes = script_key_bytes(key, down);
    machine_queue_scan_bytes(bytes.data(), bytes.size());
}
