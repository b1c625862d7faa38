// opl2: the virtual PC's AdLib card: a YM3812 (OPL2) at ports 0x388 and 0x389 with its two
// timers; every register write also goes to Nuked OPL3 (libadplug), which renders the sound.
//
// Ports
//   0x388  write  address latch: the register (8 bits) the following data writes go to
//   0x388  read   status: bit 7 IRQ (bit 6 or bit 5 set), bit 6 timer 1 expired, bit 5 timer 2
//                 expired, bits 4-0 read 0b00110 (0x06), as the YM3812 of most AdLib cards does
//   0x389  write  data for the latched register; the latch stays, the write reaches the emulator
//   0x389  read   nothing drives the bus: 0xFF
//
// Registers with an effect here (all others only drive the sound generator)
//   0x02   timer 1 preset: counts up every 80 us from the preset and overflows after
//          (256 - preset) counts, then reloads the preset and goes on; a new preset is taken at
//          the next reload
//   0x03   timer 2 preset: the same at 320 us per count
//   0x04   bit 7 = 1: clears both expired flags (and IRQ); bits 6-0 are not written
//          bit 7 = 0: bit 6 masks timer 1, bit 5 masks timer 2 (masking clears the timer's flag
//          and a masked timer never sets it); bit 0 runs timer 1, bit 1 runs timer 2: setting
//          the bit of a stopped timer loads its preset, of a running one changes nothing;
//          clearing it stops the timer and keeps its flag
//
// Time is the virtual clock's. Samples are rendered in step with it: sample n belongs to time
// n / OPL2_SAMPLE_RATE s after power-on, and everything up to the current time is rendered
// before a write is applied. Without a card the ports read 0xFF, writes are dropped and the
// output is silence of the same length.
#include "opl2.h"

#include <adplug/nemuopl.h>

#include <cstdlib>
#include <memory>

#include "clock.h"

namespace {

constexpr uint8_t OPEN_BUS = 0xFF;

constexpr uint8_t REGISTER_TIMER_1 = 0x02;
constexpr uint8_t REGISTER_TIMER_2 = 0x03;
constexpr uint8_t REGISTER_TIMER_CONTROL = 0x04;

// Register 0x04 (write-only).
constexpr uint8_t CONTROL_RESET_FLAGS = 0x80;
constexpr uint8_t CONTROL_MASK[2] = {0x40, 0x20};
constexpr uint8_t CONTROL_START[2] = {0x01, 0x02};

// Status (read-only).
constexpr uint8_t STATUS_IRQ = 0x80;
constexpr uint8_t STATUS_EXPIRED[2] = {0x40, 0x20};
constexpr uint8_t STATUS_LOW_BITS = 0x06;

constexpr uint64_t TIMER_COUNT_US[2] = {80, 320};
constexpr uint64_t US_PER_SECOND = 1000000;

// The emulator renders at most this many samples a call, so the count fits its int.
constexpr uint64_t RENDER_CHUNK = 65536;
// A chip whose output has stayed within one step of zero this long, with no write since, is at
// rest: every envelope has died away (the emulator's idle operators give 0 and -1), and only a
// write can make it sound again. Until then it is not run and gives zeros: the emulator is
// most of what an idle menu costs, and a step of 1 in 32768 is not heard.
constexpr uint64_t REST_AFTER_SAMPLES = 5 * OPL2_SAMPLE_RATE;
constexpr int16_t REST_LEVEL = 1;

struct timer {
    uint64_t count_us = 0;
    uint8_t preset = 0;
    bool running = false;
    bool masked = false;
    bool expired = false;
    uint64_t next_overflow_us = 0;   // while running
};

struct card {
    bool present = false;
    uint8_t address = 0;
    timer timers[2];
    std::unique_ptr<CNemuopl> chip;   // null without a card or when no sound is wanted
    uint64_t rendered = 0;            // samples since power-on, the taken and the pending
    std::vector<int16_t> samples;     // pending: rendered since the last take
    uint64_t quiet_samples = 0;       // rendered at rest level since the last write or sound
    std::vector<opl2_write> writes;   // pending: written since the last take
    uint64_t status_reads = 0;
};

card &state()
{
    static card c;
    return c;
}

// The sample count is derived from the absolute time, so the fraction of a sample left over
// at one take is carried into the next: nothing is lost or rendered twice over a long run.
uint64_t samples_at(uint64_t us) { return us * OPL2_SAMPLE_RATE / US_PER_SECOND; }

uint64_t timer_length_us(const timer &t) { return (256 - t.preset) * t.count_us; }

// Brings a timer's flag and its next overflow up to the time now. The mask only changes
// through register 0x04, which updates first, so it held over the whole span.
void timer_update(timer &t, uint64_t now)
{
    if (!t.running || now < t.next_overflow_us)
        return;
    uint64_t length = timer_length_us(t);
    t.next_overflow_us += ((now - t.next_overflow_us) / length + 1) * length;
    if (!t.masked)
        t.expired = true;
}

void timers_update()
{
    card &c = state();
    for (timer &t : c.timers)
        timer_update(t, clock_now());
}

void timer_control_write(uint8_t value)
{
    card &c = state();
    if (value & CONTROL_RESET_FLAGS) {
        for (timer &t : c.timers)
            t.expired = false;
        return;
    }
    for (int i = 0; i < 2; i++) {
        timer &t = c.timers[i];
        t.masked = (value & CONTROL_MASK[i]) != 0;
        if (t.masked)
            t.expired = false;
        bool start = (value & CONTROL_START[i]) != 0;
        if (start && !t.running)
            t.next_overflow_us = clock_now() + timer_length_us(t);
        t.running = start;
    }
}

uint8_t status()
{
    card &c = state();
    c.status_reads++;
    timers_update();
    uint8_t s = STATUS_LOW_BITS;
    for (int i = 0; i < 2; i++) {
        if (c.timers[i].expired)
            s |= STATUS_EXPIRED[i] | STATUS_IRQ;
    }
    return s;
}

// The samples at the end of the stereo block that are at rest level, counted in pairs.
uint64_t quiet_tail(const int16_t *block, uint64_t count)
{
    uint64_t n = 0;
    while (n < count) {
        const int16_t *pair = block + 2 * (count - 1 - n);
        if (std::abs(pair[0]) > REST_LEVEL || std::abs(pair[1]) > REST_LEVEL)
            break;
        n++;
    }
    return n;
}

// Without a chip, or while it rests, the samples stay zero: silence of the right length.
void render_to_now()
{
    card &c = state();
    uint64_t target = samples_at(clock_now());
    while (c.rendered < target) {
        uint64_t count = target - c.rendered < RENDER_CHUNK ? target - c.rendered : RENDER_CHUNK;
        size_t at = c.samples.size();
        c.samples.resize(at + 2 * count);
        if (c.chip && c.quiet_samples < REST_AFTER_SAMPLES) {
            c.chip->update(c.samples.data() + at, static_cast<int>(count));
            uint64_t quiet = quiet_tail(c.samples.data() + at, count);
            c.quiet_samples = quiet == count ? c.quiet_samples + count : quiet;
        }
        c.rendered += count;
    }
}

// The emulator queues writes and applies each at the sample it is made in, but at least two
// samples (40 us) after the one before; the program's writes are further apart than that.
void register_write(uint8_t reg, uint8_t value)
{
    card &c = state();
    render_to_now();
    if (reg == REGISTER_TIMER_1 || reg == REGISTER_TIMER_2 || reg == REGISTER_TIMER_CONTROL)
        timers_update();
    if (reg == REGISTER_TIMER_1)
        c.timers[0].preset = value;
    else if (reg == REGISTER_TIMER_2)
        c.timers[1].preset = value;
    else if (reg == REGISTER_TIMER_CONTROL)
        timer_control_write(value);
    c.writes.push_back({reg, value});
    c.quiet_samples = 0;
    if (c.chip)
        c.chip->write(reg, value);
}

}   // namespace

// Power-on, releasing the previous emulator: latch 0, timers stopped and unmasked with
// presets 0, flags clear, nothing pending. The sample clock starts at the current time.
void opl2_reset(bool present, bool render)
{
    card &c = state();
    c = card{};
    c.present = present;
    for (int i = 0; i < 2; i++)
        c.timers[i].count_us = TIMER_COUNT_US[i];
    if (present && render)
        c.chip = std::make_unique<CNemuopl>(OPL2_SAMPLE_RATE);
    c.rendered = samples_at(clock_now());
}

// Status at 0x388, open bus at 0x389 and whenever there is no card.
uint8_t opl2_port_read(uint16_t port)
{
    if (!state().present || port != OPL2_PORT_ADDRESS)
        return OPEN_BUS;
    return status();
}

// Latches the address at 0x388, writes the latched register at 0x389; dropped without a card.
void opl2_port_write(uint16_t port, uint8_t value)
{
    card &c = state();
    if (!c.present)
        return;
    if (port == OPL2_PORT_ADDRESS)
        c.address = value;
    else if (port == OPL2_PORT_DATA)
        register_write(c.address, value);
}

// Appends to samples and writes (neither may be null) what is pending, after rendering up to
// the current time, and empties the card's own buffers. Cannot fail.
void opl2_take(std::vector<int16_t> *samples, std::vector<opl2_write> *writes)
{
    card &c = state();
    render_to_now();
    samples->insert(samples->end(), c.samples.begin(), c.samples.end());
    writes->insert(writes->end(), c.writes.begin(), c.writes.end());
    c.samples.clear();
    c.writes.clear();
}

// Reads of the status port since the last reset, with a card; for tests of the program's waits.
uint64_t opl2_status_read_count() { return state().status_reads; }
