// The support the real-client tests read their results with: xwd pictures, WAV recordings and
// the blips in them, AdLib write logs, and the DOSBox driver, each on small inputs made here.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dosbox_run.h"
#include "opl_log.h"
#include "support.h"
#include "wav_read.h"
#include "xwd_read.h"

namespace {

namespace fs = std::filesystem;

// Appends all four bytes of v, the top one first, as the shift goes 24, 16, 8, 0: 0x64 goes out as
// 00 00 00 64. The xwd header fields and colour map pixel values go through it whatever byte order
// the picture's pixels have.
void big_endian_put(std::string &bytes, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<char>(v >> shift & 0xFF));
}

// Appends the low size bytes of v, lowest first; bytes above them are dropped. With size 3,
// 0x112233 goes out as 33 22 11, and with size 2 a negative sample converted to uint32_t keeps
// just its 16-bit two's complement form.
void little_endian_put(std::string &bytes, uint32_t v, int size)
{
    for (int i = 0; i < size; i++)
        bytes.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

// An xwd file of the given pixel values (rows of width), as xwd writes them: a header of 25
// fields, the window's name, colour map entries of 12 bytes, then the lines.
struct xwd_shape {
    uint32_t bits = 32;
    uint32_t byte_order = 0;   // 0: least significant byte first
    uint32_t line_padding = 0;
    uint32_t visual = 4;   // TrueColor; 5 is DirectColor
    uint32_t version = 7;
    // Entries of the colour map: a pixel value and its 16-bit red, green and blue.
    std::vector<std::vector<uint32_t>> colours{};
};

// Builds the file in memory, so that a test can change one property through shape and leave the
// rest at its defaults. width must be above 0 and divide values.size(): six values of width 3 make
// two lines, while a remainder would be lost in the division.
std::string xwd_make(int width, const std::vector<uint32_t> &values, const xwd_shape &shape = {})
{
    const std::string name("w\0\0\0", 4);
    const uint32_t height = static_cast<uint32_t>(values.size()) / width;
    const uint32_t step = shape.bits / 8;
    // Bytes from one line to the next, padding included: three pixels at 24 bits with 3 bytes of
    // padding make 3 * 3 + 3 = 12.
    const uint32_t line = width * step + shape.line_padding;
    const uint32_t w = static_cast<uint32_t>(width);
    // The first field is the size of the header with the name: 25 fields of 4 bytes plus 4 bytes,
    // 104. A reader finds the colour map by it.
    const uint32_t fields[25] = {
        static_cast<uint32_t>(100 + name.size()),
        shape.version,
        2,   // Z format
        24,
        w,
        height,
        0,
        shape.byte_order,
        32,
        shape.byte_order,
        32,
        shape.bits,
        line,
        shape.visual,
        0xFF0000,
        0xFF00,
        0xFF,
        8,
        256,
        static_cast<uint32_t>(shape.colours.size()),
        w,
        height,
        0,
        0,
        0,
    };
    std::string bytes;
    for (uint32_t f : fields)
        big_endian_put(bytes, f);
    bytes += name;
    for (const std::vector<uint32_t> &c : shape.colours) {
        big_endian_put(bytes, c[0]);
        // Each component is 16 bits, high byte first, so 0x1200 goes out as 12 00. With the pixel
        // value before and flags and padding after, the entry comes to 4 + 6 + 2 = 12 bytes.
        for (int k = 1; k <= 3; k++) {
            bytes.push_back(static_cast<char>(c[k] >> 8));
            bytes.push_back(static_cast<char>(c[k] & 0xFF));
        }
        bytes.push_back('\x07');   // flags: red, green and blue
        bytes.push_back('\0');     // padding
    }
    for (uint32_t y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            std::string pixel;
            little_endian_put(pixel, values[y * width + x], static_cast<int>(step));
            if (shape.byte_order != 0)
                pixel.assign(pixel.rbegin(), pixel.rend());
            bytes += pixel;
        }
        // The padding is not zero, so a reader that took it for pixels would show up through wrong
        // colours.
        bytes.append(shape.line_padding, '\x77');
    }
    return bytes;
}

TEST(xwd_read, a_window_reads_as_its_colours_in_every_layout_xwd_writes)
{
    const std::vector<uint32_t> pixels = {0x112233, 0x445566, 0x778899,
                                          0xAABBCC, 0xDDEEFF, 0x000001};
    const struct {
        const char *what;
        xwd_shape shape;
    } rows[] = {
        {"32 bits a pixel", {}},
        {"24 bits a pixel, lines padded", {.bits = 24, .line_padding = 3}},
        {"most significant byte first", {.byte_order = 1}},
        {"a colour map that TrueColor ignores", {.colours = {{0x11, 0, 0, 0}}}},
    };
    for (const auto &r : rows) {
        std::string why;
        xwd_picture p = xwd_read(xwd_make(3, pixels, r.shape), &why);
        ASSERT_EQ(p.width, 3) << r.what << ": " << why;
        ASSERT_EQ(p.height, 2) << r.what;
        EXPECT_EQ(p.pixels, pixels) << r.what;
        EXPECT_EQ(p.at(1, 1), 0xDDEEFFu) << r.what;
    }
}

// A screen of windows of several visuals: each component's value looked up in the colour map,
// a value the map leaves out at its plain intensity.
TEST(xwd_read, direct_colour_takes_each_component_from_the_colour_map)
{
    const xwd_shape shape = {
        .visual = 5,
        .colours = {{0x010101, 0x1200, 0x3400, 0x5600}, {0x020202, 0xFFFF, 0x8000, 0x0000}}};
    // 0x010101 finds 0x1200, 0x3400 and 0x5600, whose high bytes give 0x123456. 0x030000 has a red
    // of 3, for which the map has no entry, so that red stays 03.
    xwd_picture p = xwd_read(xwd_make(3, {0x010101, 0x020202, 0x030000}, shape));
    ASSERT_EQ(p.width, 3);
    EXPECT_EQ(p.pixels, (std::vector<uint32_t>{0x123456, 0xFF8000, 0x030000}));
}

TEST(xwd_read, what_it_cannot_decode_gives_no_picture_and_says_why)
{
    const std::vector<uint32_t> pixels = {0x112233, 0x445566, 0x778899, 0xAABBCC};
    const std::string whole = xwd_make(2, pixels);
    // The whole picture is 104 bytes of header and name plus 4 pixels of 4 bytes, 120 in all. Half
    // a header ends inside the 25 fields, and the next row loses one byte of the last pixel; the
    // rows after it are complete files with one property changed.
    const struct {
        const char *what;
        std::string bytes;
    } rows[] = {
        {"nothing", ""},
        {"half a header", whole.substr(0, 50)},
        {"the last line cut short", whole.substr(0, whole.size() - 1)},
        {"16 bits a pixel", xwd_make(2, pixels, {.bits = 16})},
        {"a PseudoColor window", xwd_make(2, pixels, {.visual = 3})},
        {"another file version", xwd_make(2, pixels, {.version = 6})},
    };
    for (const auto &r : rows) {
        std::string why;
        EXPECT_EQ(xwd_read(r.bytes, &why).width, 0) << r.what;
        EXPECT_NE(why, "") << r.what;
    }
}

// A RIFF WAVE file: a format chunk (unless bits is 0) and then the given chunks.
std::string wav_make(int channels, int rate, int bits, const std::string &chunks)
{
    std::string body = "WAVE";
    if (bits) {
        body += "fmt ";
        little_endian_put(body, 16, 4);
        little_endian_put(body, 1, 2);
        little_endian_put(body, static_cast<uint32_t>(channels), 2);
        little_endian_put(body, static_cast<uint32_t>(rate), 4);
        little_endian_put(body, static_cast<uint32_t>(rate * channels * bits / 8), 4);
        little_endian_put(body, static_cast<uint32_t>(channels * bits / 8), 2);
        little_endian_put(body, static_cast<uint32_t>(bits), 2);
    }
    body += chunks;
    std::string bytes = "RIFF";
    // The RIFF size counts from WAVE onwards, without the 8 bytes of the tag and the size itself.
    little_endian_put(bytes, static_cast<uint32_t>(body.size()), 4);
    return bytes + body;
}

// The size field holds the length of data without the pad byte, which an odd length needs to keep
// the next chunk on an even offset: abc is written with size 3 and takes 4 bytes.
std::string chunk(const std::string &id, const std::string &data)
{
    std::string bytes = id;
    little_endian_put(bytes, static_cast<uint32_t>(data.size()), 4);
    bytes += data;
    if (data.size() & 1)
        bytes.push_back('\0');
    return bytes;
}

std::string samples_16(const std::vector<int> &samples)
{
    std::string bytes;
    for (int v : samples)
        little_endian_put(bytes, static_cast<uint32_t>(v), 2);
    return bytes;
}

TEST(wav_read, sixteen_bit_pcm_gives_its_first_channel_and_rate)
{
    const std::string stereo = samples_16({1, -1, -32768, 5, 32767, 9});
    // RIFF and WAVE, the format chunk and the data header take 12 + 24 + 8 = 44 bytes, so the cut
    // file keeps 10 bytes of sound: two stereo frames of 4 bytes and half of the third, which is
    // dropped. The 8-bit file still reports its rate, but no samples.
    const struct {
        const char *what;
        std::string bytes;
        int rate;
        std::vector<int> samples;
    } rows[] = {
        {"mono", wav_make(1, 8000, 16, chunk("data", samples_16({3, -4, 5}))), 8000, {3, -4, 5}},
        {"stereo, the left channel",
         wav_make(2, 44100, 16, chunk("data", stereo)),
         44100,
         {1, -32768, 32767}},
        {"an odd-sized chunk before the data, with its pad byte",
         wav_make(1, 22050, 16, chunk("LIST", "abc") + chunk("data", samples_16({7}))),
         22050,
         {7}},
        {"the data cut inside its last frame",
         wav_make(2, 11025, 16, chunk("data", stereo)).substr(0, 44 + 10),
         11025,
         {1, -32768}},
        {"8-bit samples", wav_make(1, 8000, 8, chunk("data", "\x80\x81")), 8000, {}},
        {"no format before the data", wav_make(1, 8000, 0, chunk("data", samples_16({1}))), 0, {}},
        {"not RIFF", "RIFX" + wav_make(1, 8000, 16, "").substr(4), 0, {}},
    };
    for (const auto &r : rows) {
        sound s = wav_read(r.bytes);
        EXPECT_EQ(s.rate, r.rate) << r.what;
        EXPECT_EQ(s.samples, r.samples) << r.what;
    }
}

// Tones of these pitches, each 100 ms long with 100 ms of silence after it, at 44.1 kHz.
sound tones(const std::vector<double> &pitches)
{
    constexpr double PI = 3.14159265358979323846;
    sound s;
    s.rate = 44100;
    for (double pitch : pitches) {
        // 4410 samples of tone and 4410 of silence put the start of tone i at i * 0.2 s, the value
        // the blip test expects.
        for (int i = 0; i < s.rate / 10; i++)
            s.samples.push_back(static_cast<int>(10000 * std::sin(2 * PI * pitch * i / s.rate)));
        s.samples.insert(s.samples.end(), static_cast<size_t>(s.rate / 10), 0);
    }
    return s;
}

TEST(sound_blips_find, each_tone_after_quiet_is_a_blip_with_its_start_and_pitch)
{
    const std::vector<double> pitches = {440, 1318.5, 261.6};
    std::vector<blip> found = sound_blips_find(tones(pitches));
    ASSERT_EQ(found.size(), pitches.size());
    for (size_t i = 0; i < found.size(); i++) {
        // A start may be off by 6 ms and a pitch by half a percent, 2.2 Hz at 440, far less than a
        // semitone.
        EXPECT_NEAR(found[i].start, 0.2 * static_cast<double>(i), 0.006) << i;
        EXPECT_NEAR(found[i].pitch, pitches[i], pitches[i] / 200) << i;
    }
    EXPECT_TRUE(sound_blips_find(sound{}).empty());
    EXPECT_TRUE(sound_blips_find(tones({})).empty());
    // Near its end a recording has too little left for a pitch.
    sound s = tones({440});
    EXPECT_EQ(sound_pitch_at(s, s.samples.size() - 100), 0);
}

TEST(opl_log, writes_group_into_one_burst_a_frame_in_order)
{
    const std::string log = "3 BD 00\n3 01 20\n"
                            "90 A0 41\n90 B0 32\n"
                            "91 B0 12\n"
                            "140 A0 41\n";
    // Each pair in a burst is followed by a blank, the last one too. Frames 90 and 91 stay
    // separate although adjacent, and the two functions give lists that match by index: burst 1
    // was written in frame 90.
    EXPECT_EQ(opl_bursts(log),
              (std::vector<std::string>{"BD=00 01=20 ", "A0=41 B0=32 ", "B0=12 ", "A0=41 "}));
    EXPECT_EQ(opl_burst_frames(log), (std::vector<int>{3, 90, 91, 140}));
    EXPECT_TRUE(opl_bursts("").empty());
    // A line cut short ends the log.
    EXPECT_EQ(opl_burst_frames("5 A0 41\n6 B0\n"), (std::vector<int>{5}));
}

TEST(dosbox_run, a_run_leaves_what_dos_wrote_in_c)
{
    if (!dosbox_installed())
        GTEST_SKIP() << "DOSBox is not installed (apt-get install dosbox)";
    scratch_directory scratch;
    fs::create_directory(scratch.path() + "/c");
    // No blank stands before the >, since DOS would write it into the file as part of the text.
    command_result r = dosbox_run(scratch, {.autoexec = "ECHO written> NEW.TXT\n"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file_read(scratch.path() + "/c/NEW.TXT"), "written\r\n");
}

// On a full drive a write is lost; every file of c/ is back there afterwards, and nothing of
// the filling stays.
TEST(dosbox_run, a_full_drive_takes_no_new_bytes_and_gives_its_files_back)
{
    if (!dosbox_installed() || !dosbox_full_drive_possible())
        GTEST_SKIP() << "needs DOSBox and a tmpfs in a user and mount namespace (unshare -rm)";
    scratch_directory scratch;
    fs::create_directory(scratch.path() + "/c");
    scratch.write("c/KEPT.TXT", "kept\r\n");
    command_result r =
        dosbox_run(scratch, {.autoexec = "ECHO written> NEW.TXT\n", .full_drive = true});
    // The lost write does not make the run fail: NEW.TXT exists as a name, with no bytes in it.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(names_in(scratch.path() + "/c"), (std::vector<std::string>{"KEPT.TXT", "NEW.TXT"}));
    EXPECT_EQ(file_read(scratch.path() + "/c/KEPT.TXT"), "kept\r\n");
    EXPECT_EQ(file_read(scratch.path() + "/c/NEW.TXT"), "");
}

}   // namespace
