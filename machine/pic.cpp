// pic: the virtual PC's master interrupt controller (8259A): eight edge-triggered request lines,
// fully nested priority (line 0 highest), the mask register and end of interrupt.
//
// Register map:
//   0x20 write  ICW1 when bit 4 is set: starts initialisation; the mask is cleared and the
//               read register goes back to IRR; bit 1 (SNGL) clear means an ICW3 follows,
//               bit 0 (IC4) set means an ICW4 follows; level triggering (bit 3) and the call
//               interval (bit 2) are ignored. The next writes to 0x21 are the ICWs.
//               OCW2 when bits 4-3 are 00: bits 7-5 R, SL, EOI.
//                 EOI, no SL (0x20, 0xA0): non-specific EOI, clears the highest-priority
//                   in-service bit; the rotation of 0xA0 is not modelled.
//                 EOI and SL (0x60 + n, 0xE0 + n): specific EOI, clears in-service bit n.
//                 without EOI: priority and rotation commands, taken and ignored.
//               OCW3 when bits 4-3 are 01: bit 1 (RR) set selects with bit 0 (RIS) the
//                 register a read of 0x20 gives: 0x0A IRR, 0x0B ISR. Poll (bit 2) and special
//                 mask mode (bits 6-5) are taken and ignored.
//   0x20 read   IRR or ISR, as the last OCW3 selected (IRR after reset and after ICW1).
//   0x21 write  during initialisation: ICW2 (bits 7-3 the vector base; bits 2-0 are the line),
//               then ICW3 and ICW4 as ICW1 announced, taken and ignored;
//               otherwise OCW1: the interrupt mask register, bit n set masks line n.
//   0x21 read   the interrupt mask register.
// A request latches in IRR on its edge whether or not the line is masked; the CPU's acknowledge
// moves the highest-priority unmasked request into ISR, which blocks that line and every line
// of lower priority until its EOI.
#include "pic.h"

namespace {

constexpr int PIC_LINES = 8;
constexpr uint8_t BIOS_VECTOR_BASE = 0x08;

constexpr uint8_t ICW1 = 0x10;               // port 0x20: bit 4 marks ICW1
constexpr uint8_t ICW1_SINGLE = 0x02;        // no ICW3: no slave on this controller
constexpr uint8_t ICW1_ICW4 = 0x01;          // an ICW4 follows
constexpr uint8_t ICW2_VECTOR_BASE = 0xF8;   // bits 2-0 of the vector are the line number

constexpr uint8_t OCW_KIND = 0x18;   // bits 4-3 tell OCW2 from OCW3 (and ICW1)
constexpr uint8_t OCW2_KIND = 0x00;
constexpr uint8_t OCW3_KIND = 0x08;
constexpr uint8_t OCW2_EOI = 0x20;
constexpr uint8_t OCW2_SPECIFIC = 0x40;
constexpr uint8_t OCW2_LEVEL = 0x07;
constexpr uint8_t OCW3_READ_REGISTER = 0x02;
constexpr uint8_t OCW3_READ_ISR = 0x01;

// What the next write to 0x21 is.
enum data_role {
    DATA_ROLE_MASK,
    DATA_ROLE_ICW2,
    DATA_ROLE_ICW3,
    DATA_ROLE_ICW4,
};

struct pic_state {
    uint8_t irr = 0;
    uint8_t isr = 0;
    uint8_t imr = 0;
    uint8_t vector_base = BIOS_VECTOR_BASE;
    bool read_isr = false;
    bool icw3_expected = false;
    bool icw4_expected = false;
    data_role next_data = DATA_ROLE_MASK;
};

pic_state pic;

// The line of the lowest set bit (the highest priority), or PIC_LINES when none is set.
int highest_priority(uint8_t bits)
{
    for (int line = 0; line < PIC_LINES; line++) {
        if (bits & (1u << line))
            return line;
    }
    return PIC_LINES;
}

void command_write(uint8_t value)
{
    if (value & ICW1) {
        pic.imr = 0;
        pic.read_isr = false;
        pic.icw3_expected = !(value & ICW1_SINGLE);
        pic.icw4_expected = (value & ICW1_ICW4) != 0;
        pic.next_data = DATA_ROLE_ICW2;
        return;
    }
    if ((value & OCW_KIND) == OCW3_KIND) {
        if (value & OCW3_READ_REGISTER)
            pic.read_isr = (value & OCW3_READ_ISR) != 0;
        return;
    }
    if ((value & OCW_KIND) == OCW2_KIND && (value & OCW2_EOI)) {
        int line = (value & OCW2_SPECIFIC) ? (value & OCW2_LEVEL) : highest_priority(pic.isr);
        if (line < PIC_LINES)
            pic.isr = static_cast<uint8_t>(pic.isr & ~(1u << line));
    }
}

void data_write(uint8_t value)
{
    switch (pic.next_data) {
    case DATA_ROLE_MASK: pic.imr = value; break;
    case DATA_ROLE_ICW2:
        pic.vector_base = static_cast<uint8_t>(value & ICW2_VECTOR_BASE);
        pic.next_data = pic.icw3_expected   ? DATA_ROLE_ICW3
                        : pic.icw4_expected ? DATA_ROLE_ICW4
                                            : DATA_ROLE_MASK;
        break;
    case DATA_ROLE_ICW3: pic.next_data = pic.icw4_expected ? DATA_ROLE_ICW4 : DATA_ROLE_MASK; break;
    case DATA_ROLE_ICW4: pic.next_data = DATA_ROLE_MASK; break;
    }
}

}   // namespace

void pic_reset() { pic = pic_state{}; }

uint8_t pic_port_read(uint16_t port)
{
    if (port == PIC_PORT_DATA)
        return pic.imr;
    return pic.read_isr ? pic.isr : pic.irr;
}

void pic_port_write(uint16_t port, uint8_t value)
{
    if (port == PIC_PORT_DATA)
        data_write(value);
    else
        command_write(value);
}

// Lines outside 0 to 7 belong to no input of this controller and are ignored.
void pic_raise(int irq)
{
    if (irq < 0 || irq >= PIC_LINES)
        return;
    pic.irr = static_cast<uint8_t>(pic.irr | (1u << irq));
}

// Fully nested mode: a request is taken only when its line has a higher priority than every
// line in service, so a line in service blocks itself and everything below it.
int pic_acknowledge()
{
    int line = highest_priority(static_cast<uint8_t>(pic.irr & ~pic.imr));
    if (line >= PIC_LINES || line >= highest_priority(pic.isr))
        return -1;
    pic.irr = static_cast<uint8_t>(pic.irr & ~(1u << line));
    pic.isr = static_cast<uint8_t>(pic.isr | (1u << line));
    return pic.vector_base + line;
}
