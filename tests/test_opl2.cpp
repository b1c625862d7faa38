// Tests of the AdLib card through its ports: status and timers, no card, samples in step with
// virtual time.
#include "opl2.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "clock.h"
#include "machine.h"
#include "support.h"

using opl2_test = fresh_state;

namespace {

constexpr uint8_t REG_TIMER_1 = 0x02;
constexpr uint8_t REG_TIMER_2 = 0x03;
constexpr uint8_t REG_TIMER_CONTROL = 0x04;
constexpr uint8_t IDLE_STATUS = 0x06;   // the low bits this card reads, no flag set

void reg(uint8_t r, uint8_t value)
{
    pc_port_write(OPL2_PORT_ADDRESS, r);
    pc_port_write(OPL2_PORT_DATA, value);
}

uint8_t status() { return pc_port_read(OPL2_PORT_ADDRESS); }

uint64_t samples_at(uint64_t us) { return us * OPL2_SAMPLE_RATE / 1000000; }

struct taken {
    std::vector<int16_t> samples;
    std::vector<opl2_write> writes;
};

taken take()
{
    taken t;
    opl2_take(&t.samples, &t.writes);
    return t;
}

}   // namespace

TEST_F(opl2_test, detection_sequence_finds_the_card)
{
    reg(REG_TIMER_CONTROL, 0x60);
    reg(REG_TIMER_CONTROL, 0x80);
    EXPECT_EQ(status(), IDLE_STATUS);
    reg(REG_TIMER_1, 0xFF);
    reg(REG_TIMER_CONTROL, 0x21);
    for (int i = 0; i < 140; i++)
        pc_port_read(OPL2_PORT_ADDRESS);
    EXPECT_EQ(status() & 0xE0, 0xC0);
    EXPECT_EQ(pc_port_read(OPL2_PORT_DATA), 0xFF);   // only the address port has a status
}

TEST_F(opl2_test, timer_expires_after_256_minus_preset_counts)
{
    struct timer_case {
        uint8_t preset_register;
        uint8_t preset;
        uint8_t control;   // start one timer, mask the other
        uint64_t expires_after_us;
        uint8_t expired_status;
    };
    const timer_case cases[] = {
        {REG_TIMER_1, 0xFF, 0x21, 80, 0xC6},       {REG_TIMER_1, 0xF0, 0x21, 16 * 80, 0xC6},
        {REG_TIMER_1, 0x00, 0x21, 256 * 80, 0xC6}, {REG_TIMER_2, 0xFF, 0x42, 320, 0xA6},
        {REG_TIMER_2, 0xFE, 0x42, 640, 0xA6},
    };
    for (const timer_case &c : cases) {
        machine_reset();
        reg(c.preset_register, c.preset);
        reg(REG_TIMER_CONTROL, c.control);
        uint64_t start = machine_time_us();
        clock_advance(c.expires_after_us - 2);
        SCOPED_TRACE(int(c.preset));
        EXPECT_EQ(status(), IDLE_STATUS) << "at " << machine_time_us() - start;
        EXPECT_EQ(status(), c.expired_status) << "at " << machine_time_us() - start;
    }
}

TEST_F(opl2_test, a_masked_timer_never_sets_its_flag_and_masking_clears_it)
{
    reg(REG_TIMER_1, 0xFF);
    reg(REG_TIMER_2, 0xFF);
    reg(REG_TIMER_CONTROL, 0x63);   // both running, both masked
    clock_advance(10000);
    EXPECT_EQ(status(), IDLE_STATUS);

    reg(REG_TIMER_CONTROL, 0x03);   // unmasked; still running, so they overflow again
    clock_advance(320);
    EXPECT_EQ(status(), 0xE6);
    reg(REG_TIMER_CONTROL, 0x43);
    EXPECT_EQ(status(), 0xA6);
}

TEST_F(opl2_test, flag_reset_clears_the_flags_and_writes_no_other_bit)
{
    reg(REG_TIMER_1, 0xFF);
    reg(REG_TIMER_CONTROL, 0x21);
    clock_advance(100);
    ASSERT_EQ(status(), 0xC6);
    reg(REG_TIMER_CONTROL, 0xFF);   // would mask timer 1 and start timer 2 if its bits counted
    EXPECT_EQ(status(), IDLE_STATUS);
    clock_advance(400);
    EXPECT_EQ(status(), 0xC6);   // timer 1 kept running unmasked, timer 2 never started

    reg(REG_TIMER_CONTROL, 0x20);   // stopping keeps the flag
    EXPECT_EQ(status(), 0xC6);
    reg(REG_TIMER_CONTROL, 0x80);
    clock_advance(400);
    EXPECT_EQ(status(), IDLE_STATUS);
}

TEST_F(opl2_test, without_a_card_ports_read_ff_and_the_output_is_silence)
{
    machine_config config;
    config.adlib = false;
    machine_power_on(config);
    EXPECT_EQ(status(), 0xFF);
    reg(REG_TIMER_CONTROL, 0x80);
    reg(REG_TIMER_1, 0xFF);
    reg(REG_TIMER_CONTROL, 0x21);
    clock_advance(1000);
    EXPECT_EQ(status(), 0xFF);
    EXPECT_EQ(pc_port_read(OPL2_PORT_DATA), 0xFF);

    taken t = take();
    EXPECT_TRUE(t.writes.empty());
    EXPECT_EQ(t.samples.size(), 2 * samples_at(machine_time_us()));
    EXPECT_TRUE(std::all_of(t.samples.begin(), t.samples.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(opl2_test, each_frame_gets_its_share_of_samples_and_none_are_lost)
{
    constexpr int FRAMES = 700;
    const double per_frame = OPL2_SAMPLE_RATE / 70.086;
    uint64_t total = 0;
    for (int n = 1; n <= FRAMES; n++) {
        clock_advance(static_cast<uint64_t>(std::llround(n * CLOCK_FRAME_US)) - machine_time_us());
        taken t = take();
        ASSERT_EQ(t.samples.size() % 2, 0u);
        EXPECT_NEAR(static_cast<double>(t.samples.size() / 2), per_frame, 1.0) << "frame " << n;
        total += t.samples.size() / 2;
    }
    EXPECT_NEAR(static_cast<double>(total), machine_time_us() * OPL2_SAMPLE_RATE / 1e6, 1.0);
    EXPECT_TRUE(take().samples.empty());   // a second take at the same time has nothing new
}

namespace {

// A held sine on channel 0: the carrier at full level with an instant attack, the modulator
// silent (attack rate 0). Writes are spaced so the emulator applies each at its own sample.
const opl2_write HELD_TONE[] = {
    {0x20, 0x01}, {0x23, 0x21}, {0x40, 0x3F}, {0x43, 0x00}, {0x63, 0xF0},
    {0x83, 0x00}, {0xC0, 0x00}, {0xA0, 0x44}, {0xB0, 0x32},
};

void play_held_tone()
{
    for (const opl2_write &w : HELD_TONE) {
        reg(w.reg, w.value);
        clock_advance(100);
    }
}

bool silent(const std::vector<int16_t> &samples)
{
    return std::all_of(samples.begin(), samples.end(), [](int16_t s) { return s == 0; });
}

}   // namespace

TEST_F(opl2_test, a_tone_starts_at_the_sample_of_its_key_on_write)
{
    clock_advance(20000);
    for (const opl2_write &w : HELD_TONE) {
        clock_advance(100);
        reg(w.reg, w.value);
    }
    uint64_t key_on = samples_at(machine_time_us());
    clock_advance(5000);
    taken t = take();

    ASSERT_EQ(t.writes.size(), std::size(HELD_TONE));
    for (size_t i = 0; i < std::size(HELD_TONE); i++) {
        EXPECT_EQ(t.writes[i].reg, HELD_TONE[i].reg) << i;
        EXPECT_EQ(t.writes[i].value, HELD_TONE[i].value) << i;
    }
    size_t first = 0;
    while (first < t.samples.size() && t.samples[first] == 0)
        first++;
    ASSERT_LT(first, t.samples.size());
    EXPECT_GE(first / 2, key_on);
    EXPECT_LE(first / 2, key_on + 4);
}

TEST_F(opl2_test, reset_replaces_the_emulator_and_drops_what_was_pending)
{
    play_held_tone();
    clock_advance(5000);
    ASSERT_FALSE(silent(take().samples));
    play_held_tone();

    opl2_reset(true);
    clock_advance(5000);
    taken t = take();
    EXPECT_TRUE(t.writes.empty());
    uint64_t now = machine_time_us();
    EXPECT_EQ(t.samples.size(), 2 * (samples_at(now) - samples_at(now - 5000)));
    EXPECT_TRUE(silent(t.samples));
}

// A tone that has died away leaves the emulator's idle output of 0 and -1; after five seconds
// of that, with no write, the card rests and gives zeros, and the next write wakes it.
TEST_F(opl2_test, a_card_at_rest_gives_zeros_until_a_write_makes_it_sound_again)
{
    constexpr uint8_t RELEASE_FAST = 0x0F;   // sustain level 0, release rate 15
    auto run_for = [](uint64_t us) {
        std::vector<int16_t> all;
        for (uint64_t t = 0; t < us; t += 10000) {
            clock_advance(10000);
            taken part = take();
            all.insert(all.end(), part.samples.begin(), part.samples.end());
        }
        return all;
    };
    play_held_tone();
    reg(0x83, RELEASE_FAST);
    clock_advance(100);
    reg(0xB0, 0x12);   // key off
    std::vector<int16_t> fading = run_for(1000000);
    ASSERT_FALSE(silent(fading));
    EXPECT_TRUE(std::all_of(fading.end() - 2000, fading.end(),
                            [](int16_t s) { return s == 0 || s == -1; }));

    std::vector<int16_t> resting = run_for(6000000);
    const uint64_t now = machine_time_us();
    EXPECT_EQ(resting.size(), 2 * (samples_at(now) - samples_at(now - 6000000)));
    EXPECT_TRUE(silent(std::vector<int16_t>(resting.end() - 2 * OPL2_SAMPLE_RATE, resting.end())));

    reg(0xB0, 0x32);   // key on again
    EXPECT_FALSE(silent(run_for(20000)));
}
