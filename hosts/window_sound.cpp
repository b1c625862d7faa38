// window_sound: the machine's sound through SDL's audio output at the window's volume, queued a
// few frames ahead of the device so that a frame that comes late is still in time.
#include "window_sound.h"

#include <SDL.h>

#include <algorithm>

#include "clock.h"
#include "opl2.h"
#include "quiet.h"

namespace {

constexpr double FRAMES_PER_SECOND = 1e6 / CLOCK_FRAME_US;
constexpr int AUDIO_CHANNELS = 2;
constexpr uint16_t AUDIO_DEVICE_FRAMES = 1024;   // the device's buffer, about 21 ms
// The queue is kept the device's buffer and this many frames of sound ahead: a frame that comes
// late is then still in time. Beyond the limit further (the wall clock running ahead of the
// sound card's) a frame's sound is dropped, so that the delay cannot grow.
constexpr uint32_t AUDIO_FRAMES_AHEAD = 2;
constexpr uint32_t AUDIO_FRAMES_OVER_LIMIT = 3;

// The sound at the window's volume, held to the 16 bits a sample has.
void volume_apply(int volume, const std::vector<int16_t> &samples, std::vector<int16_t> *out)
{
    out->resize(samples.size());
    for (size_t i = 0; i < samples.size(); i++) {
        const int v = samples[i] * volume / 100;
        (*out)[i] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
    }
}

}   // namespace

bool window_sound_open(window_sound *sound, int volume)
{
    *sound = window_sound{};
    const bool opened = quiet_run([sound] {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        SDL_AudioSpec want = {};
        want.freq = OPL2_SAMPLE_RATE;
        want.format = AUDIO_S16SYS;
        want.channels = AUDIO_CHANNELS;
        want.samples = AUDIO_DEVICE_FRAMES;
        sound->device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        return sound->device != 0;
    });
    // Without a device the audio part is of no use, and it is not idle: SDL's ALSA driver
    // keeps a thread that wakes ten times a second and lists the sound cards every few.
    if (!opened) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    const uint32_t frame = AUDIO_CHANNELS * sizeof(int16_t);
    sound->volume = volume;
    sound->frame_bytes = static_cast<uint32_t>(OPL2_SAMPLE_RATE / FRAMES_PER_SECOND) * frame;
    sound->target_bytes = AUDIO_DEVICE_FRAMES * frame + AUDIO_FRAMES_AHEAD * sound->frame_bytes;
    SDL_PauseAudioDevice(sound->device, 0);
    return true;
}

// A queue about to run dry (at the start, or after the process was held up) is topped up with
// silence to the target first: one pause then, rather than a click at every frame after.
void window_sound_queue(window_sound *sound, const std::vector<int16_t> *samples)
{
    if (!sound->device || !samples || samples->empty())
        return;
    const uint32_t bytes = static_cast<uint32_t>(samples->size() * sizeof(int16_t));
    const uint32_t queued = SDL_GetQueuedAudioSize(sound->device);
    if (queued > sound->target_bytes + AUDIO_FRAMES_OVER_LIMIT * sound->frame_bytes)
        return;
    if (queued < bytes && queued + bytes < sound->target_bytes) {
        const uint32_t frame = AUDIO_CHANNELS * sizeof(int16_t);
        std::vector<uint8_t> silence((sound->target_bytes - bytes - queued) / frame * frame);
        SDL_QueueAudio(sound->device, silence.data(), static_cast<uint32_t>(silence.size()));
    }
    volume_apply(sound->volume, *samples, &sound->loud);
    SDL_QueueAudio(sound->device, sound->loud.data(), bytes);
}

void window_sound_close(window_sound *sound)
{
    if (sound->device)
        SDL_CloseAudioDevice(sound->device);
    sound->device = 0;
}
