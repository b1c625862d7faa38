// interrup: the program's handlers on hardware interrupt lines 0 to 15, each remembering the
// vector it replaced so that it can be put back, and a check that none is left installed.
#define BRIVANE_SOURCE_PATH "INTERRUP/INTERRUP"
#include "interrup.h"

#include "assertion.h"

namespace {

constexpr uint8_t MASTER_VECTOR_BASE = 0x08;   // lines 0 to 7, as the BIOS programs the master
constexpr uint8_t SLAVE_VECTOR_BASE = 0x70;    // lines 8 to 15, as the BIOS programs the slave
constexpr int16_t SLAVE_FIRST_LINE = 8;
constexpr int16_t SLAVE_LINE_MASK = 0x07;

interrupt_wrapper wrappers[INTERRUPT_LINES];

}   // namespace

// Marks every line as having no handler of the program. The previous handlers are forgotten,
// not put back, so this belongs before the first install. Cannot fail.
void interrupt_array_init()
{
    for (interrupt_wrapper &wrapper : wrappers)
        wrapper.active = 0;
}

// Puts handler on the vector of line irq (0 to 15) and remembers the vector it replaces.
// The line must not have a handler of the program already (assertion). Cannot fail otherwise.
void interrupt_array_install_irq_handler(int16_t irq, pc_interrupt_handler handler)
{
    interrupt_wrapper *wrapper = &wrappers[irq];
    BRIVANE_ASSERT(!wrapper->active);
    uint8_t vector = interrupt_irq_to_vector(irq);
    wrapper->previous_handler = pc_dos_get_vector(vector);
    pc_dos_set_vector(vector, handler);
    wrapper->active = 1;
}

// Puts back the vector that line irq had before the program's handler was installed on it.
// The line must have a handler of the program (assertion). Cannot fail otherwise.
void interrupt_array_restore_irq_handler(int16_t irq)
{
    interrupt_wrapper *wrapper = &wrappers[irq];
    BRIVANE_ASSERT(wrapper->active);
    pc_dos_set_vector(interrupt_irq_to_vector(irq), wrapper->previous_handler);
    wrapper->active = 0;
}

// Returns when no line has a handler of the program left; otherwise the assertion of the
// first such line ends the program.
void interrupt_array_verify_all_uninstalled()
{
    for (const interrupt_wrapper &element : wrappers) {
        const interrupt_wrapper *wrapper = &element;
        BRIVANE_ASSERT(!wrapper->active);
    }
}

// The interrupt number of line irq as the BIOS sets up the two controllers: lines 0 to 7 are
// 0x08 to 0x0F, lines 8 to 15 are 0x70 to 0x77. Cannot fail.
uint8_t interrupt_irq_to_vector(int16_t irq)
{
    if (irq < SLAVE_FIRST_LINE)
        return static_cast<uint8_t>(irq + MASTER_VECTOR_BASE);
    return static_cast<uint8_t>((irq & SLAVE_LINE_MASK) + SLAVE_VECTOR_BASE);
}
