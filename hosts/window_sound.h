// window_sound: the machine's sound through SDL's audio output at the window's volume, queued a
// few frames ahead of the device so that a frame that comes late is still in time.
#pragma once

#include <cstdint>
#include <vector>

struct window_sound {
    uint32_t device = 0;         // SDL's audio device; 0: no output
    uint32_t frame_bytes = 0;    // one frame of sound, 1/70 s
    uint32_t target_bytes = 0;   // how far ahead of the device the queue is kept
    int volume = 0;              // per cent of the card's level
    std::vector<int16_t> loud;   // a frame's samples at the volume, kept from frame to frame
};

// Opens the default output at volume per cent (SDL converts from the card's rate to the
// device's) and starts it. False, with *sound left without a device, when none can be opened;
// the caller says so. What SDL's audio libraries print on the way is not shown.
bool window_sound_open(window_sound *sound, int volume);

// Queues one frame of interleaved stereo samples at the card's rate; nothing without a device
// or samples. A queue about to run dry is first topped up with silence, one too far ahead
// drops the frame. Cannot fail.
void window_sound_queue(window_sound *sound, const std::vector<int16_t> *samples);

// Closes the device; *sound may have none.
void window_sound_close(window_sound *sound);
