// Tests of the program's entry run in this process on the virtual PC: start-up with every
// allocation failing in turn, and the end of a run.
#include "app/main.h"

#include <unistd.h>

#include <string>

#include "machine.h"
#include "memory.h"
#include "support.h"

namespace {

constexpr uint32_t ESC_FRAME = 60;
constexpr uint32_t GIVE_UP_FRAME = 3000;

class main_test : public fresh_state {
protected:
    scratch_directory dir;
    std::string previous_directory;

    void SetUp() override
    {
        fresh_state::SetUp();
        char here[4096];
        previous_directory = getcwd(here, sizeof here) ? here : ".";
        // Two games, one with a picture in two lines (mode 1, one colour): every kind of
        // allocation the reader makes, in few runs.
        dir.write("DATABASE.TXT", "Pictured\r\n---ACTION--- Play\r\nPLAY.EXE\r\n---GRAPHIC---\r\n"
                                  "B/w" +
                                      std::string(200, 'A') + "\r\n" + std::string(256, 'A') +
                                      "\r\n---ENDGAME---\r\nPlain\r\n---SLOT--- B2\r\n"
                                      "---ACTION--- Run\r\nRUN.BAT\r\n");
        dir.write("VEVA12.CHR", file_read(BRIVANE_FONT_PATH));
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
    }

    void TearDown() override
    {
        machine_set_frame_handler(nullptr);
        EXPECT_EQ(chdir(previous_directory.c_str()), 0);
        fresh_state::TearDown();
    }

    // Runs the program with Esc pressed at ESC_FRAME; gives its exit code and what it printed.
    int run(std::string *printed)
    {
        machine_config quiet;
        quiet.sound = false;   // nothing listens; the card still answers
        machine_power_on(quiet);
        machine_set_frame_handler([](const machine_frame &f) {
            static const uint8_t esc_down = 0x01, esc_up = 0x81;
            if (f.number == ESC_FRAME)
                machine_queue_scan_bytes(&esc_down, 1);
            if (f.number == ESC_FRAME + 1)
                machine_queue_scan_bytes(&esc_up, 1);
            ASSERT_LT(f.number, GIVE_UP_FRAME) << "the program did not leave";
        });
        char path[] = "C:\\BRIVANE.EXE";
        char switch_[] = "-WITHINBATCH";
        char *argv[] = {path, switch_, nullptr};
        stdout_capture out;
        int code = brivane_main(2, argv);
        *printed = out.text();
        return code;
    }

    bool exists(const char *name) { return access(name, F_OK) == 0; }
};

bool ends_with(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}   // namespace

TEST_F(main_test, every_failed_allocation_of_start_up_ends_cleanly)
{
    // How many allocations a whole run makes; start-up makes nearly all of them.
    unsigned long before = memory_allocation_count();
    std::string printed;
    int clean = run(&printed);
    EXPECT_EQ(clean, 1);
    unlink("BRIVANE.INI");
    // The settings, the font, the epilogue and every game of the collection.
    unsigned long whole_run = memory_allocation_count() - before;
    ASSERT_GT(whole_run, 40u);

    int stopped = 0;
    for (unsigned long n = 1; n <= whole_run; n++) {
        memory_fail_allocation(n);
        int code = run(&printed);
        memory_fail_allocation(0);
        EXPECT_EQ(code, 1) << "allocation " << n;
        EXPECT_FALSE(exists("VANERUN.BAT")) << "allocation " << n;
        if (ends_with(printed, "Initialisation error.\r\n") ||
            ends_with(printed, "Error gathering items from database.\r\n")) {
            EXPECT_FALSE(exists("BRIVANE.INI")) << "allocation " << n;
            stopped++;
        } else {
            // A setting that could not be stored keeps its default: the menu runs and is left
            // with Esc, printing the banner.
            EXPECT_TRUE(ends_with(printed, "\r\n\r\n")) << "allocation " << n << ": " << printed;
        }
        unlink("BRIVANE.INI");
    }
    EXPECT_GT(stopped, 0);
}
