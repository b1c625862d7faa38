// adlibsfx: the AdLib (OPL2) card's detection and silencing, and the menu's short tone blips
// on one operator. Sound is optional: without an acquired card every operation does nothing.
#pragma once

#include <cstdint>

// A plain value, held in the menu record; the owner sets acquired to 0 before first use.
struct adlib {
    int16_t acquired;   // 1 when adlib_acquire found a card, else 0
};

// Channels as the program numbers them; channel c is the card's channel c - 1.
constexpr int16_t ADLIB_CHANNEL_MIN = 1;
constexpr int16_t ADLIB_CHANNEL_MAX = 9;

void adlib_acquire(adlib *adlib);
void adlib_release(adlib *adlib);
void adlib_silence(adlib *adlib);
void adlib_trigger_patch(adlib *adlib, int8_t effect);
void adlib_play_patch_simple(adlib *adlib, int16_t channel, int16_t tremolo, int16_t vibrato,
                             int16_t sustain, int16_t key_scale_rate, int16_t multiplier,
                             int16_t key_scale_level, int16_t total_level, int16_t attack,
                             int16_t decay, int16_t sustain_level, int16_t release,
                             int16_t frequency_number, int16_t block, int16_t feedback,
                             int16_t connection, int16_t waveform);

void adlib_write_address(uint8_t reg);
void adlib_write_data(uint8_t value);
