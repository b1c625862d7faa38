// script: the input script a host plays into the machine: key, stick and button events, shots
// and the power switch, each at the vertical retrace it names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum script_event_kind {
    SCRIPT_KEY_DOWN,
    SCRIPT_KEY_UP,
    SCRIPT_AXIS,
    SCRIPT_BUTTON,
    SCRIPT_SHOT,
    SCRIPT_POWEROFF,
};

// One event, due at retrace `frame` (the first retrace after power-on is frame 1).
struct script_event {
    uint32_t frame = 0;
    script_event_kind kind = SCRIPT_POWEROFF;
    uint8_t key = 0;    // key index (as the keyboard module numbers keys)
    int index = 0;      // axis or button number, 0 to 3
    int value = 0;      // axis position, -32768 to 32767; button 1 down, 0 up
    std::string file;   // shot: a file name inside the capture directory
};

// The events in the order they are due (a tap gives a key down and a key up a frame later;
// events of one frame keep the order of their lines).
struct script {
    std::vector<script_event> events;
    uint32_t last_frame = 0;   // the frame of the last event; 0 for an empty script
};

// Reads a script from text. On a malformed line returns false and sets *error to
// "line N: what is wrong"; *out is then unspecified.
bool script_parse(const std::string &text, script *out, std::string *error);

// The bytes a key sends as it goes down or up, in scan code set 1 (with the 0xE0 prefix for
// the keys whose index is 0x80 or more).
std::vector<uint8_t> script_key_bytes(uint8_t key, bool down);
