// Tests of the AdLib sound effects: detection, silencing, the register sequence of a blip,
// nothing without a card, and the pitch the emulated card plays.
#include "hardware/adlibsfx.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "machine.h"
#include "support.h"

namespace {

// Checks the sound driver through what the emulated card records: register writes, status reads,
// elapsed machine time and samples. Each opl2_take collects the writes and samples gathered so
// far, so a test first drains what its preparation caused and then compares only the action under
// test. The fixture's machine reset makes absolute counts and times comparable with sums worked
// out from the constants below. Most tests compare exact writes in order, while the last one
// measures the sound itself.
constexpr uint16_t STATUS_PORT = 0x388;

// What the detection writes before the card is known: mask, reset, preset, start, mask, clear.
const opl2_write DETECTION[] = {
    {0x04, 0x60}, {0x04, 0x80}, {0x02, 0xFF}, {0x04, 0x21}, {0x04, 0x60}, {0x04, 0x00},
};

// A register write costs its two port writes and 6 + 35 status reads, a microsecond each.
constexpr uint64_t REGISTER_WRITE_US = 2 + 6 + 35;
constexpr uint64_t REGISTER_WRITE_READS = 6 + 35;
// The status read before the timer, the 140 reads of the wait and the one after.
constexpr uint64_t DETECTION_READS = 1 + 140 + 1;

// Taking the writes also takes the samples, which are dropped here; a test that needs the sound
// calls opl2_take itself.
std::vector<opl2_write> writes_taken()
{
    std::vector<int16_t> samples;
    std::vector<opl2_write> writes;
    opl2_take(&samples, &writes);
    return writes;
}

std::vector<opl2_write> silence_writes()
{
    std::vector<opl2_write> w;
    // The counter is an int because a uint8_t would wrap to 0 before reaching 256.
    for (int r = 0; r < 256; r++)
        w.push_back({static_cast<uint8_t>(r), 0});
    return w;
}

std::vector<opl2_write> operator+(std::vector<opl2_write> a, const std::vector<opl2_write> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The size assertion keeps the loop from reading past the end of got. It returns from this helper
// only, so the calling test goes on.
void expect_writes(const std::vector<opl2_write> &got, const std::vector<opl2_write> &expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_EQ(got[i].reg, expected[i].reg) << "write " << i;
        EXPECT_EQ(got[i].value, expected[i].value) << "write " << i;
    }
}

}   // namespace

class adlibsfx_test : public fresh_state {
protected:
    // Starts out not acquired, which the test without a card relies on.
    adlib card{0};

    // An acquired card with the detection and silencing writes already taken.
    void acquire()
    {
        adlib_acquire(&card);
        ASSERT_EQ(card.acquired, 1);
        writes_taken();
    }
};

TEST_F(adlibsfx_test, acquire_finds_the_card_by_its_timer_and_silences_it)
{
    adlib_acquire(&card);
    EXPECT_EQ(card.acquired, 1);
    expect_writes(writes_taken(),
                  std::vector<opl2_write>(std::begin(DETECTION), std::end(DETECTION)) +
                      silence_writes());
    // Six detection writes and 256 silencing writes: 262 * 41 + 142 = 10884 reads, and 262 * 43 +
    // 142 = 11408 microseconds on the next line.
    EXPECT_EQ(opl2_status_read_count(), (6 + 256) * REGISTER_WRITE_READS + DETECTION_READS);
    EXPECT_EQ(machine_time_us(), (6 + 256) * REGISTER_WRITE_US + DETECTION_READS);
}

TEST_F(adlibsfx_test, acquire_without_a_card_leaves_sound_off_and_does_not_silence)
{
    machine_config config;
    config.adlib = false;
    machine_power_on(config);
    // Set beforehand, so that the 0 expected below must come from the call and not from the
    // initial state.
    card.acquired = 1;
    adlib_acquire(&card);
    EXPECT_EQ(card.acquired, 0);
    // 6 * 43 + 142 = 400 microseconds.
    EXPECT_EQ(machine_time_us(), 6 * REGISTER_WRITE_US + DETECTION_READS);   // no silencing
}

TEST_F(adlibsfx_test, a_state_without_a_card_touches_no_port)
{
    adlib_trigger_patch(&card, 0);
    adlib_silence(&card);
    // The channel is checked only on an acquired card.
    adlib_play_patch_simple(&card, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
    adlib_release(&card);
    EXPECT_EQ(card.acquired, 0);
    // Port accesses cost machine time, so a clock still at 0 rules out reads as well as writes.
    EXPECT_EQ(machine_time_us(), 0u);
    EXPECT_TRUE(writes_taken().empty());
}

TEST_F(adlibsfx_test, effect_0_keys_off_then_programs_and_keys_on_channel_1)
{
    acquire();
    adlib_trigger_patch(&card, 0);
    // The first write clears the key-on bit, so the operators are changed while the channel is
    // released. The last sets it again: 0x36 is key-on (0x20), block 5 (0x14) and the top two bits
    // of the frequency number (2), which with 0xBC give 0x2BC = 700.
    expect_writes(writes_taken(), {{0xB0, 0x00},
                                   {0x23, 0x01},
                                   {0x26, 0x01},
                                   {0x43, 0x04},
                                   {0x46, 0xFF},
                                   {0x63, 0xDD},
                                   {0x66, 0xDD},
                                   {0x83, 0x07},
                                   {0x86, 0x07},
                                   {0xC0, 0x00},
                                   {0xE3, 0x00},
                                   {0xE6, 0x00},
                                   {0xA0, 0xBC},
                                   {0xB0, 0x36}});
}

TEST_F(adlibsfx_test, each_effect_sets_its_frequency_number)
{
    struct effect_case {
        int8_t effect;
        uint8_t a0;
        uint8_t b0;
    };
    // The frequency numbers fall by 50 from one effect to the next, from 700 (0x2BC) to 450
    // (0x1C2), all in block 5. Between effects 3 and 4 the number drops from 550 to 500, below
    // 512, so the high bits in B0 change too.
    const effect_case cases[] = {
        {0, 0xBC, 0x36}, {1, 0x8A, 0x36}, {2, 0x58, 0x36},
        {3, 0x26, 0x36}, {4, 0xF4, 0x35}, {5, 0xC2, 0x35},
    };
    acquire();
    for (const effect_case &c : cases) {
        adlib_trigger_patch(&card, c.effect);
        std::vector<opl2_write> w = writes_taken();
        // Guards the fixed indexes below; the frequency pair comes last in the sequence.
        ASSERT_EQ(w.size(), 14u);
        EXPECT_EQ(w[12].reg, 0xA0);
        EXPECT_EQ(w[12].value, c.a0) << int(c.effect);
        EXPECT_EQ(w[13].reg, 0xB0);
        EXPECT_EQ(w[13].value, c.b0) << int(c.effect);
    }
}

TEST_F(adlibsfx_test, a_patch_takes_only_its_fields_bits_at_the_channels_slots)
{
    struct patch_case {
        int16_t channel;
        int16_t value;   // every parameter
        std::vector<opl2_write> expected;
    };
    // With -1 every field is full, so the expected bytes show how wide each one is. With 0x7AA2
    // the fields differ: the last write, 0x2A, is key-on (0x20), block 2 (0x08) and bits 8 and 9
    // of the value (2).
    const patch_case cases[] = {
        // channel 5 is the card's channel 4, slots from 9
        {5,
         -1,
         {{0xB4, 0x00},
          {0x2C, 0xFF},
          {0x2F, 0xFF},
          {0x4C, 0xFF},
          {0x4F, 0xFF},
          {0x6C, 0xFF},
          {0x6F, 0xFF},
          {0x8C, 0xFF},
          {0x8F, 0xFF},
          {0xC4, 0x0F},
          {0xEC, 0x03},
          {0xEF, 0x03},
          {0xA4, 0xFF},
          {0xB4, 0x3F}}},
        // channel 9 is the card's channel 8, slots from 18; each field cuts its bits from 0x7AA2
        {9,
         0x7AA2,
         {{0xB8, 0x00},
          {0x35, 0x02},
          {0x38, 0x02},
          {0x55, 0xA2},
          {0x58, 0xFF},
          {0x75, 0x22},
          {0x78, 0x22},
          {0x95, 0x22},
          {0x98, 0x22},
          {0xC8, 0x04},
          {0xF5, 0x02},
          {0xF8, 0x02},
          {0xA8, 0xA2},
          {0xB8, 0x2A}}},
    };
    acquire();
    for (const patch_case &c : cases) {
        int16_t v = c.value;
        adlib_play_patch_simple(&card, c.channel, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v);
        // Names the channel in failures reported from inside expect_writes.
        SCOPED_TRACE(c.channel);
        expect_writes(writes_taken(), c.expected);
    }
}

TEST_F(adlibsfx_test, release_silences_an_acquired_card_once)
{
    acquire();
    adlib_release(&card);
    EXPECT_EQ(card.acquired, 0);
    expect_writes(writes_taken(), silence_writes());
    // The first release cleared acquired, so a second one has nothing to silence.
    adlib_release(&card);
    EXPECT_TRUE(writes_taken().empty());
}

TEST_F(adlibsfx_test, a_channel_outside_1_to_9_fails_its_assertion)
{
    struct channel_case {
        int16_t channel;
        const char *report;
    };
    const channel_case cases[] = {
        {0, "\\) channel >= ADLIB_CHANNEL_MIN : adlib_play_patch_simple"},
        {10, "\\) channel <= ADLIB_CHANNEL_MAX : adlib_play_patch_simple"},
    };
    acquire();
    for (const channel_case &c : cases) {
        // The statement runs in a child process, and the pattern is matched against its standard
        // error. The report goes to standard output, so descriptor 1 is pointed at descriptor 2
        // first, after a flush that keeps earlier buffered text out of the match.
        EXPECT_EXIT(
            {
                std::fflush(stdout);
                dup2(2, 1);
                adlib_play_patch_simple(&card, c.channel, 0, 0, 0, 0, 1, 0, 4, 13, 13, 0, 7, 500, 5,
                                        0, 0, 0);
            },
            ::testing::ExitedWithCode(255), c.report);
    }
}

namespace {

// The fundamental of a tone from its rising zero crossings, placed between samples by
// linear interpolation.
double fundamental_hz(const std::vector<double> &wave, double rate)
{
    // -1 means no crossing yet; a real position is never negative.
    double first = -1;
    double last = -1;
    int crossings = 0;
    for (size_t i = 1; i < wave.size(); i++) {
        // One side is strictly below zero, so the divisor below is positive and a sample of
        // exactly 0 is not counted twice.
        if (wave[i - 1] < 0 && wave[i] >= 0) {
            // With -2 at sample 10 and 6 at sample 11 the crossing lies at 10 + 2 / 8 = 10.25.
            double at = static_cast<double>(i - 1) + -wave[i - 1] / (wave[i] - wave[i - 1]);
            if (first < 0)
                first = at;
            last = at;
            crossings++;
        }
    }
    if (crossings < 2)
        return 0;
    // Crossings enclose one period fewer than their number: three at 10, 60 and 110 span two
    // periods in 100 samples, which at 50000 samples a second is 1000 Hz.
    return (crossings - 1) * rate / (last - first);
}

}   // namespace

TEST_F(adlibsfx_test, effect_4_sounds_near_759_hz_and_dies_away)
{
    acquire();
    adlib_trigger_patch(&card, 4);
    std::vector<int16_t> samples;
    std::vector<opl2_write> writes;
    opl2_take(&samples, &writes);
    samples.clear();
    // Reading the port is how the test lets machine time pass, so that the card produces samples.
    for (int i = 0; i < 100000; i++)   // 100 ms of status reads
        pc_port_read(STATUS_PORT);
    opl2_take(&samples, &writes);

    std::vector<double> left;
    double peak = 0;
    // Left and right samples alternate; every second one gives the left channel.
    for (size_t i = 0; i < samples.size(); i += 2) {
        left.push_back(samples[i]);
        peak = std::fmax(peak, std::fabs(samples[i]));
    }
    EXPECT_GT(peak, 1000);
    // Frequency number 500 in block 5: 500 * 49716 / 2^(20 - 5) is about 758.7 Hz.
    EXPECT_NEAR(fundamental_hz(left, OPL2_SAMPLE_RATE), 500 * 49716.0 / 32768, 2.0);

    for (int i = 0; i < 2000000; i++)   // 2 s later the blip has faded without a key-off
        pc_port_read(STATUS_PORT);
    samples.clear();
    opl2_take(&samples, &writes);
    double tail = 0;
    // Looks only at the last 4971 stereo pairs, so the loud start of the blip does not count.
    for (size_t i = samples.size() - 2 * 4971; i < samples.size(); i += 2)
        tail = std::fmax(tail, std::fabs(samples[i]));
    EXPECT_LT(tail, peak / 100);
}
