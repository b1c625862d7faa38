// wav_read: recordings in WAV files and the blips of sound in them, for tests that listen to
// a real client's output.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A recording's first channel and its rate; no samples when it was none.
struct sound {
    int rate = 0;
    std::vector<int> samples;
};

// Decodes a RIFF WAVE file of 16-bit PCM, any number of channels. Gives no samples for any
// other format, and the whole samples the file holds when a chunk is cut short.
sound wav_read(const std::string &bytes);

// One sound effect: where it starts (seconds) and its pitch (Hz).
struct blip {
    double start;
    double pitch;
};

// The pitch of the 50 ms from sample at, for 200 to 3000 Hz; 0 when the recording ends first
// or no pitch stands out.
double sound_pitch_at(const sound &s, size_t at);

// The blips of a recording: sound above a tenth of its loudest 5 ms, after 40 ms of quiet, each
// with its pitch 10 ms after its start.
std::vector<blip> sound_blips_find(const sound &s);
