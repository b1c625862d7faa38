// capture: what a run leaves in the capture directory: the script's shots as PNG, the whole
// run's sound as audio.wav, every OPL register write in opl.txt, and per-frame figures in
// frames.tsv.
#include "capture.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "picture_write.h"

namespace {

constexpr int AUDIO_CHANNELS = 2;
constexpr int AUDIO_BITS = 16;
constexpr uint32_t WAV_HEADER_BYTES = 44;

void put_u16(std::FILE *f, uint16_t v)
{
    std::fputc(v & 0xFF, f);
    std::fputc(v >> 8, f);
}

void put_u32(std::FILE *f, uint32_t v)
{
    put_u16(f, static_cast<uint16_t>(v & 0xFFFF));
    put_u16(f, static_cast<uint16_t>(v >> 16));
}

// The RIFF header of 16-bit stereo PCM holding data_bytes of samples.
void wav_header_write(std::FILE *f, uint32_t data_bytes)
{
    constexpr uint32_t block = AUDIO_CHANNELS * AUDIO_BITS / 8;
    std::fwrite("RIFF", 1, 4, f);
    put_u32(f, WAV_HEADER_BYTES - 8 + data_bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put_u32(f, 16);
    put_u16(f, 1);
    put_u16(f, AUDIO_CHANNELS);
    put_u32(f, OPL2_SAMPLE_RATE);
    put_u32(f, OPL2_SAMPLE_RATE * block);
    put_u16(f, block);
    put_u16(f, AUDIO_BITS);
    std::fwrite("data", 1, 4, f);
    put_u32(f, data_bytes);
}

std::FILE *file_open(const std::string &path, std::string *error)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        *error = path + ": " + std::strerror(errno);
    return f;
}

}   // namespace

capture::~capture() { close(); }

bool capture::open(const std::string &directory, std::string *error)
{
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) {
        *error = directory + ": " + ec.message();
        return false;
    }
    dir = directory;
    frames = file_open(dir + "/frames.tsv", error);
    opl = frames ? file_open(dir + "/opl.txt", error) : nullptr;
    audio = opl ? file_open(dir + "/audio.wav", error) : nullptr;
    if (!audio) {
        close();
        return false;
    }
    std::fputs("frame\tvram_stores\tport_accesses\n", frames);
    wav_header_write(audio, 0);
    return true;
}

void capture::frame_add(const machine_frame &frame)
{
    if (!is_open())
        return;
    std::fprintf(frames, "%u\t%u\t%u\n", frame.number, frame.vram_stores, frame.port_accesses);
    for (const opl2_write &w : *frame.opl_writes)
        std::fprintf(opl, "%u %02X %02X\n", frame.number, w.reg, w.value);
    for (int16_t sample : *frame.samples)
        put_u16(audio, static_cast<uint16_t>(sample));
    audio_bytes += frame.samples->size() * sizeof(int16_t);
}

bool capture::shot(const std::string &name)
{
    if (!is_open())
        return false;
    const vga_picture &p = machine_frame_picture();
    std::string path = dir + "/" + name;
    return picture_file_write(path, PICTURE_PNG, p.width, p.height, p.rgb.data());
}

void capture::close()
{
    // The program's last writes (the card silenced at exit) come after its last retrace; a
    // switch-off at a retrace finds nothing more here. No row of frames.tsv: no frame ended.
    if (frames && opl && audio) {
        const machine_frame rest = machine_frame_remainder();
        for (const opl2_write &w : *rest.opl_writes)
            std::fprintf(opl, "%u %02X %02X\n", rest.number, w.reg, w.value);
        for (int16_t sample : *rest.samples)
            put_u16(audio, static_cast<uint16_t>(sample));
        audio_bytes += rest.samples->size() * sizeof(int16_t);
    }
    if (audio) {
        // A WAV file counts its bytes in 32 bits; a run longer than that keeps the maximum.
        uint32_t bytes =
            audio_bytes > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<uint32_t>(audio_bytes);
        std::fseek(audio, 0, SEEK_SET);
        wav_header_write(audio, bytes);
        std::fclose(audio);
    }
    if (opl)
        std::fclose(opl);
    if (frames)
        std::fclose(frames);
    audio = opl = frames = nullptr;
}
