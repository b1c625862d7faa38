// kbc: the virtual PC's keyboard controller (8042) with its keyboard: set-1 scan bytes from the
// host pass one at a time through the one-byte output buffer, each raising IRQ 1.
//
// Register map:
//   0x60 read   output buffer: the byte in it; the read empties the buffer, and the next queued
//               byte moves in at once and raises IRQ 1 again (the controller holds it while the
//               one before is in service). With the buffer empty, the last byte again.
//   0x60 write  data for the keyboard or a command's parameter: taken and ignored.
//   0x64 read   status:
//                 bit 0  output buffer full
//                 bit 1  input buffer full: always 0, a write is taken at once
//                 bit 2  system flag: 1, the self-test passed at power-on
//                 bit 3  command/data: 1 when the last write was to 0x64, 0 when to 0x60
//                 bit 4  keyboard not inhibited: 1, the keylock is open
//                 bits 5-7  auxiliary output buffer, timeout, parity error: always 0
//   0x64 write  controller command: taken and ignored.
#include "kbc.h"

#include <deque>

#include "pic.h"

namespace {

constexpr int KEYBOARD_IRQ = 1;

constexpr uint8_t STATUS_OUTPUT_FULL = 0x01;     // read-only
constexpr uint8_t STATUS_SYSTEM = 0x04;          // read-only
constexpr uint8_t STATUS_COMMAND = 0x08;         // read-only
constexpr uint8_t STATUS_NOT_INHIBITED = 0x10;   // read-only

struct kbc_state {
    std::deque<uint8_t> queue;   // bytes behind the output buffer, oldest first
    uint8_t output = 0;          // the output buffer, and the last byte after it is read
    bool output_full = false;
    bool last_write_command = false;
};

kbc_state kbc;

// Moves the next queued byte into an empty output buffer; filling it raises the request.
void output_fill()
{
    if (kbc.output_full || kbc.queue.empty())
        return;
    kbc.output = kbc.queue.front();
    kbc.queue.pop_front();
    kbc.output_full = true;
    pic_raise(KEYBOARD_IRQ);
}

}   // namespace

void kbc_reset() { kbc = kbc_state{}; }

uint8_t kbc_port_read(uint16_t port)
{
    if (port == KBC_PORT_STATUS) {
        uint8_t status = STATUS_SYSTEM | STATUS_NOT_INHIBITED;
        if (kbc.output_full)
            status |= STATUS_OUTPUT_FULL;
        if (kbc.last_write_command)
            status |= STATUS_COMMAND;
        return status;
    }
    uint8_t value = kbc.output;
    kbc.output_full = false;
    output_fill();
    return value;
}

void kbc_port_write(uint16_t port, uint8_t) { kbc.last_write_command = port == KBC_PORT_STATUS; }

// Bytes follow any still queued; the first of them moves into the buffer at once if it is
// empty. The interrupt itself is delivered by the machine when the CPU allows.
void kbc_queue(const uint8_t *bytes, size_t count)
{
    for (size_t i = 0; i < count; i++)
        kbc.queue.push_back(bytes[i]);
    output_fill();
}

// The byte in the output buffer counts as not yet read.
size_t kbc_pending() { return kbc.queue.size() + (kbc.output_full ? 1 : 0); }
