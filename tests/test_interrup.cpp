// Tests of the interrupt wrappers: line to vector, install and restore through DOS, and the
// assertions that catch a line installed twice, restored without install or left installed.
#include "interrup.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine.h"
#include "support.h"

namespace {

// Checks that a hardware interrupt line maps to the right vector and that install and restore
// leave the vector table as expected. The two empty handlers serve only as distinct addresses. A
// typical test installs on a line, reads the vector back through DOS and restores it. Misuse ends
// the process, so those cases run in a child whose report goes through a file.
void handler_a() {}
void handler_b() {}

}   // namespace

class interrup_test : public fresh_state {
protected:
    void SetUp() override
    {
        fresh_state::SetUp();
        interrupt_array_init();
    }
};

TEST(interrup_vector, lines_map_to_the_vectors_of_master_and_slave)
{
    struct vector_case {
        int16_t irq;
        uint8_t vector;
    };
    const vector_case cases[] = {
        {0, 0x08}, {1, 0x09}, {7, 0x0F}, {8, 0x70}, {12, 0x74}, {15, 0x77},
    };
    for (const vector_case &c : cases)
        EXPECT_EQ(interrupt_irq_to_vector(c.irq), c.vector) << c.irq;
}

TEST_F(interrup_test, install_saves_the_vector_in_place_and_restore_puts_it_back)
{
    pc_interrupt_handler bios = pc_dos_get_vector(0x09);
    ASSERT_NE(bios, nullptr);
    // Taken after the first read of the vector, which keeps that read out of the five calls
    // compared below.
    size_t before = machine_calls().size();

    interrupt_array_install_irq_handler(1, handler_a);
    EXPECT_EQ(pc_dos_get_vector(0x09), handler_a);
    interrupt_array_restore_irq_handler(1);
    EXPECT_EQ(pc_dos_get_vector(0x09), bios);

    // get and set on install, set alone on restore (each check above adds one get)
    const machine_call expected[] = {
        {MACHINE_CALL_DOS_GET_VECTOR, 0x09}, {MACHINE_CALL_DOS_SET_VECTOR, 0x09},
        {MACHINE_CALL_DOS_GET_VECTOR, 0x09}, {MACHINE_CALL_DOS_SET_VECTOR, 0x09},
        {MACHINE_CALL_DOS_GET_VECTOR, 0x09},
    };
    ASSERT_EQ(machine_calls().size() - before, std::size(expected));
    for (size_t i = 0; i < std::size(expected); i++) {
        EXPECT_EQ(machine_calls()[before + i].kind, expected[i].kind) << i;
        EXPECT_EQ(machine_calls()[before + i].argument, expected[i].argument) << i;
    }
    interrupt_array_verify_all_uninstalled();
}

TEST_F(interrup_test, lines_keep_their_own_previous_vectors)
{
    pc_dos_set_vector(0x74, handler_b);
    interrupt_array_install_irq_handler(12, handler_a);
    interrupt_array_install_irq_handler(0, handler_a);
    EXPECT_EQ(pc_dos_get_vector(0x74), handler_a);
    EXPECT_EQ(pc_dos_get_vector(0x08), handler_a);
    interrupt_array_restore_irq_handler(12);
    interrupt_array_restore_irq_handler(0);
    EXPECT_EQ(pc_dos_get_vector(0x74), handler_b);
    EXPECT_EQ(pc_dos_get_vector(0x08), nullptr);
    interrupt_array_verify_all_uninstalled();
}

TEST_F(interrup_test, reinstall_after_restore_saves_the_vector_in_place_then)
{
    interrupt_array_install_irq_handler(1, handler_a);
    interrupt_array_restore_irq_handler(1);
    // A vector remembered from the first install would bring back the earlier handler instead of
    // handler_b.
    pc_dos_set_vector(0x09, handler_b);
    interrupt_array_install_irq_handler(1, handler_a);
    interrupt_array_restore_irq_handler(1);
    EXPECT_EQ(pc_dos_get_vector(0x09), handler_b);
}

TEST_F(interrup_test, misuse_fails_the_assertion_with_its_expression)
{
    struct misuse_case {
        const char *name;
        void (*misuse)();
        const char *report_tail;
    };
    const misuse_case cases[] = {
        {"install twice",
         [] {
             interrupt_array_install_irq_handler(1, handler_a);
             interrupt_array_install_irq_handler(1, handler_b);
         },
         ") !wrapper->active : interrupt_array_install_irq_handler()\r\n"},
        {"restore without install", [] { interrupt_array_restore_irq_handler(3); },
         ") wrapper->active : interrupt_array_restore_irq_handler()\r\n"},
        {"left installed",
         [] {
             interrupt_array_install_irq_handler(15, handler_a);
             interrupt_array_verify_all_uninstalled();
         },
         ") !wrapper->active : interrupt_array_verify_all_uninstalled()\r\n"},
    };
    scratch_directory dir;
    std::string out = dir.path() + "/stdout";
    for (const misuse_case &c : cases) {
        // The reopen happens in the child, so the parent keeps its stdout. Mode "wb" preserves
        // \r\n and truncates, giving each case its own report; abort keeps a failed reopen from
        // counting as exit code 255.
        EXPECT_EXIT(
            {
                if (!std::freopen(out.c_str(), "wb", stdout))
                    std::abort();
                c.misuse();
            },
            ::testing::ExitedWithCode(255), "")
            << c.name;
        std::string report = file_read(out);
        EXPECT_EQ(report.rfind("Assertion failure:\r\nINTERRUP/INTERRUP (", 0), 0u) << report;
        EXPECT_NE(report.find(c.report_tail), std::string::npos) << c.name << ": " << report;
    }
}

TEST_F(interrup_test, init_forgets_installed_handlers)
{
    interrupt_array_install_irq_handler(1, handler_a);
    interrupt_array_init();
    interrupt_array_verify_all_uninstalled();
    interrupt_array_install_irq_handler(1, handler_b);
    EXPECT_EQ(pc_dos_get_vector(0x09), handler_b);
}
