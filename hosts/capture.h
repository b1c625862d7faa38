// capture: what a run leaves in the capture directory: the script's shots as PNG, the whole
// run's sound as audio.wav, every OPL register write in opl.txt, and per-frame figures in
// frames.tsv.
#pragma once

#include <cstdio>
#include <string>

#include "machine.h"

class capture {
public:
    capture() = default;
    ~capture();
    capture(const capture &) = delete;
    capture &operator=(const capture &) = delete;

    // Creates the directory when missing and starts the three running files. False with the
    // reason in *error when it cannot.
    bool open(const std::string &directory, std::string *error);
    bool is_open() const { return frames != nullptr; }

    // Appends one frame's figures, OPL writes and sound.
    void frame_add(const machine_frame &frame);

    // Writes the picture of the frame being handled as PNG under name. False when it cannot
    // be written.
    bool shot(const std::string &name);

    // Completes audio.wav's header and closes everything; later calls do nothing.
    void close();

private:
    std::string dir;
    std::FILE *frames = nullptr;
    std::FILE *opl = nullptr;
    std::FILE *audio = nullptr;
    uint64_t audio_bytes = 0;
};
