// adlibsfx: the AdLib card's detection by its timer, silencing, and one-operator tone blips
// whose pitch is set by an effect number.
#define BRIVANE_SOURCE_PATH "SRC/ADLIBSFX"
#include "hardware/adlibsfx.h"

#include "assertion.h"
#include "pc.h"

namespace {

constexpr uint16_t PORT_ADDRESS = 0x388;   // write: register select; read: status
constexpr uint16_t PORT_DATA = 0x389;      // write-only

// The card is given time only by reading its status, about a microsecond a read: it has
// latched an address after 6 reads and taken a value after 35.
constexpr int ADDRESS_WAIT_READS = 6;
constexpr int DATA_WAIT_READS = 35;
// Well over the 80 us timer 1 needs to overflow from a preset of 0xFF.
constexpr int TIMER_WAIT_READS = 140;

constexpr uint8_t REGISTER_TIMER_1 = 0x02;
constexpr uint8_t REGISTER_TIMER_CONTROL = 0x04;
constexpr uint8_t TIMER_MASK_BOTH = 0x60;
constexpr uint8_t TIMER_RESET_FLAGS = 0x80;
constexpr uint8_t TIMER_1_START_TIMER_2_MASKED = 0x21;
constexpr uint8_t TIMER_CONTROL_CLEAR = 0x00;
constexpr uint8_t TIMER_1_ONE_COUNT = 0xFF;

// Status bits 7-5: IRQ, timer 1 expired, timer 2 expired; the low bits vary between cards.
constexpr uint8_t STATUS_FLAGS = 0xE0;
constexpr uint8_t STATUS_NONE = 0x00;
constexpr uint8_t STATUS_TIMER_1_IRQ = 0xC0;

constexpr int REGISTER_COUNT = 256;

// Operator registers are at group + slot, channel registers at group + channel.
constexpr uint8_t REGISTER_CHARACTER = 0x20;   // tremolo, vibrato, sustain, KSR, multiplier
constexpr uint8_t REGISTER_LEVEL = 0x40;       // key scale level, total level
constexpr uint8_t REGISTER_ATTACK_DECAY = 0x60;
constexpr uint8_t REGISTER_SUSTAIN_RELEASE = 0x80;
constexpr uint8_t REGISTER_FREQUENCY_LOW = 0xA0;
constexpr uint8_t REGISTER_KEY_BLOCK = 0xB0;   // key on, block, frequency bits 9-8
constexpr uint8_t REGISTER_FEEDBACK = 0xC0;    // feedback, connection
constexpr uint8_t REGISTER_WAVEFORM = 0xE0;
constexpr uint8_t KEY_ON = 0x20;
constexpr uint8_t KEY_OFF = 0x00;
constexpr uint8_t LEVEL_SLOT_B = 0xFF;

// Slot A is the channel's carrier; slot B lies 3 further on, which for channel 1 is no
// operator at all.
constexpr int SLOT_A_OFFSET = 3;
constexpr int SLOT_B_OFFSET = 6;

// Every effect is the same blip on channel 1, its frequency number falling by 50 a step.
constexpr int16_t EFFECT_CHANNEL = 1;
constexpr int16_t EFFECT_MULTIPLIER = 1;
constexpr int16_t EFFECT_TOTAL_LEVEL = 4;
constexpr int16_t EFFECT_ATTACK = 13;
constexpr int16_t EFFECT_DECAY = 13;
constexpr int16_t EFFECT_RELEASE = 7;
constexpr int EFFECT_FREQUENCY_BASE = 700;
constexpr int EFFECT_FREQUENCY_STEP = 50;
constexpr int16_t EFFECT_BLOCK = 5;

void status_wait(int reads)
{
    for (int i = 0; i < reads; i++)
        pc_port_read(PORT_ADDRESS);
}

uint8_t status_read() { return pc_port_read(PORT_ADDRESS); }

void register_write(int reg, int value)
{
    adlib_write_address(static_cast<uint8_t>(reg));
    adlib_write_data(static_cast<uint8_t>(value));
}

// The bits of a parameter that its register field takes.
int field(int16_t value, uint16_t mask) { return static_cast<uint16_t>(value) & mask; }

// The first operator slot of the card's channel ch: 0-2, 8-10, 16-18.
int slot_base(int ch) { return (ch / 3) * 8 + ch % 3; }

}   // namespace

// Detects a card by starting its timer 1 and reading the flags before and after; leaves the
// timers stopped. On success sets acquired to 1 and silences the card; otherwise (no card,
// or one whose status does not answer so) acquired is 0 and nothing is reported.
void adlib_acquire(adlib *adlib)
{
    BRIVANE_ASSERT(adlib);
    adlib->acquired = 0;
    register_write(REGISTER_TIMER_CONTROL, TIMER_MASK_BOTH);
    register_write(REGISTER_TIMER_CONTROL, TIMER_RESET_FLAGS);
    uint8_t before = status_read();
    register_write(REGISTER_TIMER_1, TIMER_1_ONE_COUNT);
    register_write(REGISTER_TIMER_CONTROL, TIMER_1_START_TIMER_2_MASKED);
    status_wait(TIMER_WAIT_READS);
    uint8_t after = status_read();
    register_write(REGISTER_TIMER_CONTROL, TIMER_MASK_BOTH);
    register_write(REGISTER_TIMER_CONTROL, TIMER_CONTROL_CLEAR);
    if ((before & STATUS_FLAGS) == STATUS_NONE && (after & STATUS_FLAGS) == STATUS_TIMER_1_IRQ) {
        adlib->acquired = 1;
        adlib_silence(adlib);
    }
}

// Silences an acquired card and marks it not acquired; does nothing otherwise. Cannot fail.
void adlib_release(adlib *adlib)
{
    BRIVANE_ASSERT(adlib);
    if (!adlib->acquired)
        return;
    adlib_silence(adlib);
    adlib->acquired = 0;
}

// Writes 0 to every register, 0x00 to 0xFF in ascending order, when acquired; otherwise
// touches no port. Cannot fail.
void adlib_silence(adlib *adlib)
{
    BRIVANE_ASSERT(adlib);
    if (!adlib->acquired)
        return;
    for (int reg = 0; reg < REGISTER_COUNT; reg++)
        register_write(reg, 0);
}

// Plays sound effect number effect on channel 1, cutting a blip still sounding there; does
// nothing when not acquired. The effect sets the pitch alone, 700 - 50 x effect as the
// frequency number in block 5.
void adlib_trigger_patch(adlib *adlib, int8_t effect)
{
    BRIVANE_ASSERT(adlib);
    if (!adlib->acquired)
        return;
    int16_t frequency_number =
        static_cast<int16_t>(EFFECT_FREQUENCY_BASE - EFFECT_FREQUENCY_STEP * effect);
    adlib_play_patch_simple(adlib, EFFECT_CHANNEL, 0, 0, 0, 0, EFFECT_MULTIPLIER, 0,
                            EFFECT_TOTAL_LEVEL, EFFECT_ATTACK, EFFECT_DECAY, 0, EFFECT_RELEASE,
                            frequency_number, EFFECT_BLOCK, 0, 0, 0);
}

// Keys a channel off, programs its slots A and B and its channel registers from the
// parameters (each cut to its field's bits), then keys it on; does nothing when not
// acquired. The channel must lie in ADLIB_CHANNEL_MIN to ADLIB_CHANNEL_MAX.
void adlib_play_patch_simple(adlib *adlib, int16_t channel, int16_t tremolo, int16_t vibrato,
                             int16_t sustain, int16_t key_scale_rate, int16_t multiplier,
                             int16_t key_scale_level, int16_t total_level, int16_t attack,
                             int16_t decay, int16_t sustain_level, int16_t release,
                             int16_t frequency_number, int16_t block, int16_t feedback,
                             int16_t connection, int16_t waveform)
{
    BRIVANE_ASSERT(adlib);
    if (!adlib->acquired)
        return;
    BRIVANE_ASSERT(channel >= ADLIB_CHANNEL_MIN);
    BRIVANE_ASSERT(channel <= ADLIB_CHANNEL_MAX);
    int ch = channel - ADLIB_CHANNEL_MIN;
    int slot_a = slot_base(ch) + SLOT_A_OFFSET;
    int slot_b = slot_base(ch) + SLOT_B_OFFSET;

    int character = field(tremolo, 0x01) << 7 | field(vibrato, 0x01) << 6 |
                    field(sustain, 0x01) << 5 | field(key_scale_rate, 0x01) << 4 |
                    field(multiplier, 0x0F);
    int level = field(key_scale_level, 0x03) << 6 | field(total_level, 0x3F);
    int attack_decay = field(attack, 0x0F) << 4 | field(decay, 0x0F);
    int sustain_release = field(sustain_level, 0x0F) << 4 | field(release, 0x0F);
    int feedback_connection = field(feedback, 0x07) << 1 | field(connection, 0x01);
    int wave = field(waveform, 0x03);
    int frequency = field(frequency_number, 0x03FF);

    register_write(REGISTER_KEY_BLOCK + ch, KEY_OFF);
    register_write(REGISTER_CHARACTER + slot_a, character);
    register_write(REGISTER_CHARACTER + slot_b, character);
    register_write(REGISTER_LEVEL + slot_a, level);
    register_write(REGISTER_LEVEL + slot_b, LEVEL_SLOT_B);
    register_write(REGISTER_ATTACK_DECAY + slot_a, attack_decay);
    register_write(REGISTER_ATTACK_DECAY + slot_b, attack_decay);
    register_write(REGISTER_SUSTAIN_RELEASE + slot_a, sustain_release);
    register_write(REGISTER_SUSTAIN_RELEASE + slot_b, sustain_release);
    register_write(REGISTER_FEEDBACK + ch, feedback_connection);
    register_write(REGISTER_WAVEFORM + slot_a, wave);
    register_write(REGISTER_WAVEFORM + slot_b, wave);
    register_write(REGISTER_FREQUENCY_LOW + ch, frequency & 0xFF);
    register_write(REGISTER_KEY_BLOCK + ch, KEY_ON | field(block, 0x07) << 2 | frequency >> 8);
}

// Selects a register, then waits by reading the status 6 times. Cannot fail.
void adlib_write_address(uint8_t reg)
{
    pc_port_write(PORT_ADDRESS, reg);
    status_wait(ADDRESS_WAIT_READS);
}

// Writes a value to the selected register, then waits by reading the status 35 times.
// Cannot fail.
void adlib_write_data(uint8_t value)
{
    pc_port_write(PORT_DATA, value);
    status_wait(DATA_WAIT_READS);
}
