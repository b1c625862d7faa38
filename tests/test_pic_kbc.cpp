// Tests of the interrupt controller and the keyboard controller: priority, masking and end of
// interrupt, the output buffer and its status, and key bytes delivered through IRQ 1.
#include "kbc.h"
#include "machine.h"
#include "pic.h"

#include <vector>

#include "support.h"

namespace {

constexpr uint8_t EOI = 0x20;
// These two commands choose the register that later reads of the command port return: the requests
// still waiting (IRR) or the lines being served (ISR).
constexpr uint8_t READ_IRR = 0x0A;
constexpr uint8_t READ_ISR = 0x0B;
constexpr uint8_t KEYBOARD_VECTOR = 0x09;

uint8_t in_service()
{
    pic_port_write(PIC_PORT_COMMAND, READ_ISR);
    return pic_port_read(PIC_PORT_COMMAND);
}

uint8_t requested()
{
    pic_port_write(PIC_PORT_COMMAND, READ_IRR);
    return pic_port_read(PIC_PORT_COMMAND);
}

// What the program's handlers on vector 9 saw, in order.
std::vector<uint8_t> seen;

// Takes the byte and acknowledges, as a keyboard handler must.
void handler_acknowledging()
{
    seen.push_back(pc_port_read(KBC_PORT_DATA));
    pc_port_write(PIC_PORT_COMMAND, EOI);
}

// Takes the byte and leaves the end of interrupt to the test.
void handler_without_eoi() { seen.push_back(pc_port_read(KBC_PORT_DATA)); }

void queue(std::vector<uint8_t> bytes) { machine_queue_scan_bytes(bytes.data(), bytes.size()); }

}   // namespace

// These tests call pic_acknowledge themselves, in the processor's place, and get the vector or -1
// when no line may interrupt.
class pic_test : public fresh_state {};

TEST_F(pic_test, power_on_state_masks_nothing_and_requests_nothing)
{
    EXPECT_EQ(pic_port_read(PIC_PORT_DATA), 0x00);
    EXPECT_EQ(requested(), 0x00);
    EXPECT_EQ(in_service(), 0x00);
    EXPECT_EQ(pic_acknowledge(), -1);
}

TEST_F(pic_test, highest_priority_request_is_taken_first_and_blocks_lower_lines)
{
    pic_raise(3);
    pic_raise(1);
    EXPECT_EQ(requested(), 0x0A);
    EXPECT_EQ(pic_acknowledge(), 0x09);
    EXPECT_EQ(in_service(), 0x02);
    EXPECT_EQ(requested(), 0x08);
    EXPECT_EQ(pic_acknowledge(), -1);   // line 3 waits for the end of line 1
    pic_port_write(PIC_PORT_COMMAND, EOI);
    EXPECT_EQ(pic_acknowledge(), 0x0B);
    pic_port_write(PIC_PORT_COMMAND, EOI);
    EXPECT_EQ(in_service(), 0x00);
}

TEST_F(pic_test, higher_line_nests_and_eoi_ends_the_highest_in_service)
{
    pic_raise(3);
    EXPECT_EQ(pic_acknowledge(), 0x0B);
    pic_raise(5);
    pic_raise(1);
    EXPECT_EQ(pic_acknowledge(), 0x09);
    EXPECT_EQ(pic_acknowledge(), -1);
    EXPECT_EQ(in_service(), 0x0A);
    pic_port_write(PIC_PORT_COMMAND, EOI);
    EXPECT_EQ(in_service(), 0x08);
    EXPECT_EQ(pic_acknowledge(), -1);   // line 5 is still below line 3
    pic_port_write(PIC_PORT_COMMAND, EOI);
    EXPECT_EQ(pic_acknowledge(), 0x0D);
}

TEST_F(pic_test, line_in_service_blocks_its_own_next_request_until_eoi)
{
    pic_raise(1);
    EXPECT_EQ(pic_acknowledge(), 0x09);
    pic_raise(1);
    EXPECT_EQ(pic_acknowledge(), -1);
    pic_port_write(PIC_PORT_COMMAND, EOI);
    EXPECT_EQ(pic_acknowledge(), 0x09);
}

// A request is a single bit per line, not a count, so the second raise finds it already set.
TEST_F(pic_test, requests_raised_twice_before_acknowledge_give_one_interrupt)
{
    pic_raise(1);
    pic_raise(1);
    EXPECT_EQ(pic_acknowledge(), 0x09);
    pic_port_write(PIC_PORT_COMMAND, EOI);
    EXPECT_EQ(pic_acknowledge(), -1);
}

TEST_F(pic_test, masked_request_is_held_until_unmasked)
{
    pic_port_write(PIC_PORT_DATA, 0x02);
    EXPECT_EQ(pic_port_read(PIC_PORT_DATA), 0x02);
    pic_raise(1);
    pic_raise(4);
    EXPECT_EQ(pic_acknowledge(), 0x0C);   // line 4 passes the masked line 1
    pic_port_write(PIC_PORT_COMMAND, EOI);
    EXPECT_EQ(pic_acknowledge(), -1);
    // The mask stops the acknowledge, not the latching: bit 1 stays among the requests and is
    // served once the mask is cleared.
    EXPECT_EQ(requested(), 0x02);
    pic_port_write(PIC_PORT_DATA, 0x00);
    EXPECT_EQ(pic_acknowledge(), 0x09);
}

TEST_F(pic_test, specific_eoi_ends_only_its_own_line)
{
    pic_raise(4);
    EXPECT_EQ(pic_acknowledge(), 0x0C);
    pic_raise(2);
    EXPECT_EQ(pic_acknowledge(), 0x0A);
    pic_port_write(PIC_PORT_COMMAND, 0x64);
    EXPECT_EQ(in_service(), 0x04);
}

TEST_F(pic_test, initialisation_sets_the_vector_base_and_clears_the_mask)
{
    struct init_case {
        std::vector<uint8_t> icws;   // ICW1 to port 0x20, the rest to 0x21
        int vector_of_line_1;
    };
    const init_case cases[] = {
        {{0x11, 0x08, 0x04, 0x01}, 0x09},   // cascade, with ICW3 and ICW4, as the BIOS does
        {{0x13, 0x20, 0x01}, 0x21},         // single, ICW4 without ICW3
        {{0x12, 0x57}, 0x51},               // single, no ICW4; the line bits of ICW2 drop
    };
    for (const init_case &c : cases) {
        pic_reset();
        // A full mask beforehand makes it visible that ICW1 alone clears it, before the other
        // words arrive.
        pic_port_write(PIC_PORT_DATA, 0xFF);
        pic_port_write(PIC_PORT_COMMAND, c.icws[0]);
        EXPECT_EQ(pic_port_read(PIC_PORT_DATA), 0x00) << int(c.icws[0]);
        for (size_t i = 1; i < c.icws.size(); i++)
            pic_port_write(PIC_PORT_DATA, c.icws[i]);
        EXPECT_EQ(pic_port_read(PIC_PORT_DATA), 0x00) << int(c.icws[0]);
        pic_port_write(PIC_PORT_DATA, 0xFD);   // the sequence is over: this is the mask
        EXPECT_EQ(pic_port_read(PIC_PORT_DATA), 0xFD) << int(c.icws[0]);
        pic_raise(1);
        pic_raise(0);
        EXPECT_EQ(pic_acknowledge(), c.vector_of_line_1) << int(c.icws[0]);
    }
}

class kbc_test : public fresh_state {
protected:
    // `seen` outlives a test, so bytes from an earlier one must be dropped here.
    void SetUp() override
    {
        fresh_state::SetUp();
        seen.clear();
    }
};

TEST_F(kbc_test, status_shows_a_full_output_buffer_and_the_last_write)
{
    EXPECT_EQ(pc_port_read(KBC_PORT_STATUS), 0x14);   // system flag, not inhibited
    // With interrupts on, the BIOS handler would take the byte before the status could be read.
    pc_interrupts_disable();
    queue({0x1E});
    // Bit 0, output buffer full, joins the idle 0x14. Bit 3 then tells whether the last write went
    // to the command port: 0xAE sets it (0x1D), and the write to the data port clears it again.
    EXPECT_EQ(pc_port_read(KBC_PORT_STATUS), 0x15);
    pc_port_write(KBC_PORT_STATUS, 0xAE);
    EXPECT_EQ(pc_port_read(KBC_PORT_STATUS), 0x1D);
    pc_port_write(KBC_PORT_DATA, 0xED);
    EXPECT_EQ(pc_port_read(KBC_PORT_DATA), 0x1E);
    EXPECT_EQ(pc_port_read(KBC_PORT_STATUS), 0x14);
}

TEST_F(kbc_test, reading_an_empty_buffer_gives_the_last_byte_again)
{
    pc_interrupts_disable();
    queue({0x1E, 0x9E});
    EXPECT_EQ(kbc_pending(), 2u);
    EXPECT_EQ(pc_port_read(KBC_PORT_DATA), 0x1E);
    EXPECT_EQ(kbc_pending(), 1u);
    EXPECT_EQ(pc_port_read(KBC_PORT_DATA), 0x9E);
    EXPECT_EQ(kbc_pending(), 0u);
    EXPECT_EQ(pc_port_read(KBC_PORT_DATA), 0x9E);
    EXPECT_EQ(pc_port_read(KBC_PORT_STATUS) & 0x01, 0);
}

TEST_F(kbc_test, byte_queued_with_interrupts_disabled_is_delivered_on_sti)
{
    pc_dos_set_vector(KEYBOARD_VECTOR, handler_acknowledging);
    pc_interrupts_disable();
    queue({0x1E});
    // An explicit request for service must also respect the disabled flag.
    machine_interrupts_service();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(kbc_pending(), 1u);
    pc_interrupts_enable();
    EXPECT_EQ(seen, std::vector<uint8_t>{0x1E});
    EXPECT_EQ(kbc_pending(), 0u);
    EXPECT_TRUE(machine_interrupts_enabled());
}

TEST_F(kbc_test, queued_bytes_reach_the_handler_one_at_a_time_after_each_eoi)
{
    pc_dos_set_vector(KEYBOARD_VECTOR, handler_without_eoi);
    queue({0xE0, 0x48, 0xE0});
    EXPECT_EQ(seen, std::vector<uint8_t>{0xE0});
    EXPECT_EQ(kbc_pending(), 2u);   // the next byte waits in the buffer, its request held
    pc_port_write(PIC_PORT_COMMAND, EOI);
    EXPECT_EQ(seen, (std::vector<uint8_t>{0xE0, 0x48}));
    pc_port_write(PIC_PORT_COMMAND, EOI);
    EXPECT_EQ(seen, (std::vector<uint8_t>{0xE0, 0x48, 0xE0}));
    EXPECT_EQ(kbc_pending(), 0u);
    pc_port_write(PIC_PORT_COMMAND, EOI);
    EXPECT_EQ(in_service(), 0x00);
}

TEST_F(kbc_test, acknowledging_handler_takes_every_queued_byte_in_order)
{
    pc_dos_set_vector(KEYBOARD_VECTOR, handler_acknowledging);
    queue({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
    EXPECT_EQ(seen, (std::vector<uint8_t>{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}));
    EXPECT_EQ(in_service(), 0x00);
}

TEST_F(kbc_test, masked_irq_1_holds_the_byte_until_unmasked)
{
    pc_dos_set_vector(KEYBOARD_VECTOR, handler_acknowledging);
    pc_port_write(PIC_PORT_DATA, 0x02);
    queue({0x1C});
    EXPECT_TRUE(seen.empty());
    // The byte has reached the output buffer all the same; only its interrupt is held back.
    EXPECT_EQ(pc_port_read(KBC_PORT_STATUS) & 0x01, 0x01);
    pc_port_write(PIC_PORT_DATA, 0x00);
    EXPECT_EQ(seen, std::vector<uint8_t>{0x1C});
}

TEST_F(kbc_test, bios_handler_takes_bytes_until_the_program_installs_its_own)
{
    // No vector is set yet, so the default handler must both read the bytes and send the EOI. A
    // line left in service would keep 0x30 from the program's handler below.
    queue({0x1E, 0x9E});
    EXPECT_EQ(kbc_pending(), 0u);
    EXPECT_EQ(in_service(), 0x00);
    pc_dos_set_vector(KEYBOARD_VECTOR, handler_acknowledging);
    queue({0x30});
    EXPECT_EQ(seen, std::vector<uint8_t>{0x30});
}
