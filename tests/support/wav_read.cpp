// wav_read: a RIFF file's chunks, then the pitch by autocorrelation.
#include "wav_read.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t RIFF_HEADER_BYTES = 12;   // "RIFF", the size, "WAVE"
constexpr size_t CHUNK_HEADER_BYTES = 8;   // its name and size
constexpr size_t FORMAT_BYTES = 16;        // the PCM "fmt " chunk's body

uint32_t number(const std::string &bytes, size_t at, int size)
{
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; i--)
        v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

}   // namespace

sound wav_read(const std::string &bytes)
{
    sound s;
    if (bytes.size() < RIFF_HEADER_BYTES || bytes.compare(0, 4, "RIFF") != 0 ||
        bytes.compare(8, 4, "WAVE") != 0)
        return s;
    int channels = 0, bits = 0;
    for (size_t at = RIFF_HEADER_BYTES; at + CHUNK_HEADER_BYTES <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const size_t size = number(bytes, at + 4, 4);
        const size_t body = at + CHUNK_HEADER_BYTES;
        if (id == "fmt " && body + FORMAT_BYTES <= bytes.size()) {
            channels = static_cast<int>(number(bytes, body + 2, 2));
            s.rate = static_cast<int>(number(bytes, body + 4, 4));
            bits = static_cast<int>(number(bytes, body + 14, 2));
        } else if (id == "data" && channels > 0 && bits == 16) {
            const size_t end = std::min(bytes.size(), body + size);
            const size_t frame = 2 * static_cast<size_t>(channels);
            for (size_t i = body; i + frame <= end; i += frame)
                s.samples.push_back(static_cast<int16_t>(number(bytes, i, 2)));
        }
        if (size > bytes.size())
            break;
        at = body + size + (size & 1);
    }
    return s;
}

// The first lag (for 200 to 3000 Hz) whose autocorrelation comes within 80% of the strongest,
// refined by a parabola through its neighbours.
double sound_pitch_at(const sound &s, size_t at)
{
    if (s.rate <= 0)
        return 0;
    const size_t length = static_cast<size_t>(s.rate) / 20;
    const int low = s.rate / 3000, high = s.rate / 200;
    if (at + length + static_cast<size_t>(high) > s.samples.size())
        return 0;
    std::vector<double> r;
    for (int lag = low; lag < high; lag++) {
        double sum = 0;
        for (size_t i = 0; i < length; i++)
            sum += static_cast<double>(s.samples[at + i]) * s.samples[at + i + lag];
        r.push_back(sum);
    }
    const double strongest = *std::max_element(r.begin(), r.end());
    for (size_t k = 1; k + 1 < r.size(); k++) {
        if (r[k] > 0.8 * strongest && r[k] >= r[k - 1] && r[k] >= r[k + 1]) {
            const double curve = r[k - 1] - 2 * r[k] + r[k + 1];
            const double offset = curve == 0 ? 0 : 0.5 * (r[k - 1] - r[k + 1]) / curve;
            return s.rate / (low + static_cast<double>(k) + offset);
        }
    }
    return 0;
}

std::vector<blip> sound_blips_find(const sound &s)
{
    std::vector<blip> found;
    if (s.rate < 200)
        return found;
    const size_t window = static_cast<size_t>(s.rate) / 200;
    std::vector<int> peaks;
    for (size_t i = 0; i + window <= s.samples.size(); i += window) {
        int peak = 0;
        for (size_t k = i; k < i + window; k++)
            peak = std::max(peak, std::abs(s.samples[k]));
        peaks.push_back(peak);
    }
    const int loudest = peaks.empty() ? 0 : *std::max_element(peaks.begin(), peaks.end());
    constexpr int QUIET_WINDOWS = 8;
    int quiet = QUIET_WINDOWS;
    for (size_t w = 0; w < peaks.size(); w++) {
        const bool loud = peaks[w] * 10 > loudest;
        if (loud && quiet >= QUIET_WINDOWS) {
            const size_t at = w * window + static_cast<size_t>(s.rate) / 100;
            found.push_back({static_cast<double>(w * window) / s.rate, sound_pitch_at(s, at)});
        }
        quiet = loud ? 0 : quiet + 1;
    }
    return found;
}
