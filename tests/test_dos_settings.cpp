// BRIVANE.EXE in real DOSBox: the settings it reads and writes back are those the launcher on
// the virtual PC reads and writes for the same BRIVANE.INI (nines, signs and numbers beyond 32
// bits among them), and without a VGA card it refuses to start, with a message and errorlevel 1.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "dosbox_run.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

const std::string EXE = BRIVANE_DOS_EXE_PATH;
const std::string LAUNCHER = BRIVANE_LAUNCHER_PATH;
const std::string FONT = BRIVANE_FONT_PATH;
const std::string COLLECTION = BRIVANE_SOURCE_DIR "/examples/collection";

// Generous for a loaded machine; bounds one launcher run.
constexpr int LAUNCHER_SECONDS = 60;

// The errorlevels the autoexec's IF ERRORLEVEL lines tell apart: only a true IF fills its file.
constexpr int LEVELS[] = {0, 1, 2, 255};

// The directory of one run: the sample database, the font, the program and the settings given,
// in c/ (DOSBox's C:, or where the launcher on the virtual PC runs).
struct run_directory {
    scratch_directory scratch;
    std::string dos = scratch.path() + "/c";

    explicit run_directory(const std::string &exe, const std::string &settings)
    {
        fs::create_directory(dos);
        if (!exe.empty())
            fs::copy_file(exe, dos + "/BRIVANE.EXE");
        fs::copy_file(FONT, dos + "/VEVA12.CHR");
        fs::copy_file(COLLECTION + "/DATABASE.TXT", dos + "/DATABASE.TXT");
        if (!settings.empty())
            std::ofstream(dos + "/BRIVANE.INI", std::ios::binary) << settings;
    }

    std::string read(const std::string &name) const
    {
        return fs::exists(dos + "/" + name) ? file_read(dos + "/" + name) : "(none)";
    }

    // command, then the lines that leave the errorlevel in EL<n>.TXT.
    static std::string with_errorlevel(const std::string &command)
    {
        std::string lines = command + "\n";
        for (int level : LEVELS)
            lines += "IF ERRORLEVEL " + std::to_string(level) + " ECHO " + std::to_string(level) +
                     " > EL" + std::to_string(level) + ".TXT\n";
        return lines;
    }

    int errorlevel() const
    {
        int found = -1;
        for (int level : LEVELS) {
            std::string path = dos + "/EL" + std::to_string(level) + ".TXT";
            if (fs::exists(path) && fs::file_size(path) > 0)
                found = level;
        }
        return found;
    }

    command_result run(const dosbox_options &options) const { return dosbox_run(scratch, options); }

    // The launcher on the virtual PC, Esc at frame 120 (the menu is up by then).
    command_result run_launcher_until_escaped() const
    {
        std::ofstream(dos + "/keys.txt") << "120 tap ESC\n";
        // In a subshell, so that its output still goes to the files command_run reads.
        return command_run(
            scratch, "(cd c && BRIVANE_HOST=headless BRIVANE_INPUT=keys.txt timeout " +
                         std::to_string(LAUNCHER_SECONDS) + " '" + LAUNCHER + "' -WITHINBATCH)");
    }
};

class dos_settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!dosbox_installed())
            GTEST_SKIP() << "DOSBox is not installed (apt-get install dosbox)";
    }
};

// Cases that once read differently on DOS: a value or key with a 9, - or + (the cursor in
// column J or T), and numbers beyond 32 bits, which are no number on both builds.
TEST_F(dos_settings, the_settings_written_back_are_those_of_the_virtual_pc)
{
    if (!dosbox_keys_possible())
        GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed (apt-get install xvfb xdotool "
                        "x11-apps)";
    const char *files[] = {
        "[brivane]\r\nscrolling_screen.cursor_slot_x=9\r\nscrolling_screen.cursor_slot_y=1\r\n"
        "[brivane_theme]\r\ncolour_scrolling_screen_a=#99AA99\r\n",
        "[brivane]\r\nfading_enabled=2147483648\r\nscrolling_screen.cursor_slot_y=99999999999\r\n"
        "adlib_enabled=-9\r\nopening_animation_enabled=-2147483649\r\n",
        "[brivane]\r\nscrolling_screen.cursor_slot_x=19\r\nkey9-+=value-9+\r\n"
        "gamepad_enabled=+0\r\n[group-9+]\r\n9=+9\r\n",
    };
    for (const char *settings : files) {
        run_directory dos(EXE, settings);
        command_result session =
            dos.run({.autoexec = run_directory::with_errorlevel("BRIVANE -WITHINBATCH > OUT.TXT"),
                     .keys = "menu Escape"});
        EXPECT_EQ(session.err, "") << settings;
        run_directory pc("", settings);
        command_result launcher = pc.run_launcher_until_escaped();
        ASSERT_NE(pc.read("BRIVANE.INI"), settings) << "the launcher did not save";
        EXPECT_EQ(dos.read("BRIVANE.INI"), pc.read("BRIVANE.INI")) << settings;
        EXPECT_EQ(dos.read("OUT.TXT"), launcher.out) << settings;
        EXPECT_EQ(dos.errorlevel(), launcher.status) << settings;
    }
}

// DOSBox's machine= chooses the video card (the one setting changed from the shared driver's):
// Hercules, CGA and EGA are refused before the screen is touched; the S3 VGA that DOSBox has by
// default gets past the check to the program's own first message.
TEST_F(dos_settings, without_a_vga_card_the_program_says_so_and_ends_with_errorlevel_1)
{
    const std::string refusal = "BRIVANE needs a VGA card; this PC has none.\r\n";
    for (const char *machine : {"hercules", "cga", "ega"}) {
        run_directory dos(EXE, "");
        dos.run({.autoexec = run_directory::with_errorlevel("BRIVANE -WITHINBATCH > OUT.TXT"),
                 .sections = std::string("[dosbox]\nmachine=") + machine + "\n"});
        EXPECT_EQ(dos.read("OUT.TXT"), refusal) << machine;
        EXPECT_EQ(dos.errorlevel(), 1) << machine;
        EXPECT_EQ(dos.read("BRIVANE.INI"), "(none)") << machine;
    }
    run_directory vga(EXE, "");
    vga.run({.autoexec = run_directory::with_errorlevel("BRIVANE > OUT.TXT")});
    EXPECT_NE(vga.read("OUT.TXT").find("Please run brivane from the batch file RUNBVANE.BAT."),
              std::string::npos)
        << vga.read("OUT.TXT");
}

}   // namespace
