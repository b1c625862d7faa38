// Tests of the assertion routine: text mode first, the exact report, exit code 255.
#include "assertion.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "llist.h"
#include "machine.h"
#include "pc.h"
#include "support.h"

namespace {

// In the dying child: send standard output to a file, and once the report is out and the
// program exits, append what video modes the BIOS was asked for.
void capture_child_output(const std::string &path)
{
    if (!std::freopen(path.c_str(), "wb", stdout))
        std::abort();
    std::atexit([] {
        for (const machine_call &c : machine_calls()) {
            if (c.kind == MACHINE_CALL_BIOS_SET_VIDEO_MODE)
                std::printf("[mode %02X]", c.argument);
        }
    });
}

}   // namespace

using assertion_test = fresh_state;

// The program's hook puts the text screen back; here it asks the BIOS for mode 3 as the
// program's does.
void text_mode_hook() { pc_bios_set_video_mode(3); }

TEST_F(assertion_test, report_names_path_line_expression_and_function)
{
    scratch_directory dir;
    std::string out = dir.path() + "/stdout";
    EXPECT_EXIT(
        {
            capture_child_output(out);
            brivane_assertion_hook_set(text_mode_hook);
            brivane_assertion_failure("brivane_application_fullpath", "brivane_new", "SRC/MAIN",
                                      212);
        },
        ::testing::ExitedWithCode(255), "");
    EXPECT_EQ(file_read(out), "Assertion failure:\r\nSRC/MAIN (212) "
                              "brivane_application_fullpath : brivane_new()\r\n[mode 03]");
}

TEST_F(assertion_test, report_without_function_has_no_function_part)
{
    scratch_directory dir;
    std::string out = dir.path() + "/stdout";
    EXPECT_EXIT(
        {
            capture_child_output(out);
            brivane_assertion_hook_set(text_mode_hook);
            brivane_assertion_failure("0", nullptr, "LLIST/LLIST", 7);
        },
        ::testing::ExitedWithCode(255), "");
    EXPECT_EQ(file_read(out), "Assertion failure:\r\nLLIST/LLIST (7) 0\r\n[mode 03]");
}

TEST_F(assertion_test, macro_reports_the_module_of_the_failing_check)
{
    scratch_directory dir;
    std::string out = dir.path() + "/stdout";
    EXPECT_EXIT(
        {
            capture_child_output(out);
            brivane_assertion_hook_set(text_mode_hook);
            llist_initialise(nullptr);
        },
        ::testing::ExitedWithCode(255), "");
    std::string report = file_read(out);
    EXPECT_EQ(report.rfind("Assertion failure:\r\nLLIST/LLIST (", 0), 0u) << report;
    EXPECT_NE(report.find(") list : llist_initialise()\r\n[mode 03]"), std::string::npos) << report;
}

TEST_F(assertion_test, without_a_hook_the_report_sets_no_video_mode)
{
    scratch_directory dir;
    std::string out = dir.path() + "/stdout";
    EXPECT_EXIT(
        {
            capture_child_output(out);
            brivane_assertion_hook_set(nullptr);
            brivane_assertion_failure("0", nullptr, "CONFIG/CONFIG", 9);
        },
        ::testing::ExitedWithCode(255), "");
    EXPECT_EQ(file_read(out), "Assertion failure:\r\nCONFIG/CONFIG (9) 0\r\n");
}
