// BRIVANE.EXE in real DOSBox: the settings it reads and writes back are those the launcher on
// the virtual PC reads and writes for the same BRIVANE.INI (nines, signs and numbers beyond 32
// bits among them), and without a VGA card it refuses to start, with a message and errorlevel 1.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support.h"

namespace {

namespace fs = std::filesystem;

const std::string EXE = BRIVANE_DOS_EXE_PATH;
const std::string LAUNCHER = BRIVANE_LAUNCHER_PATH;
const std::string FONT = BRIVANE_FONT_PATH;
const std::string COLLECTION = BRIVANE_SOURCE_DIR "/examples/collection";

// Generous for a loaded machine; each bounds one whole DOSBox or launcher run.
constexpr int DOSBOX_SECONDS = 90;
constexpr int LAUNCHER_SECONDS = 60;

bool installed(const char *tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The directory of one run: the sample database, the font, the program and the settings given,
// for DOSBox (mounted as C:) or for the launcher on the virtual PC.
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

    // DOSBox's own defaults but for the machine asked for and two settings: cycles=max so that
    // a loaded test machine reaches the menu in its time, output=surface for Xvfb. The
    // errorlevel comes back in EL<n>.TXT, which only a true IF ERRORLEVEL fills; 0.74 needs the
    // exit at the end, a killed DOSBox loses its writes.
    void config(const std::string &command, const std::string &machine = "") const
    {
        std::ofstream conf(scratch.path() + "/dosbox.conf");
        conf << "[sdl]\noutput=surface\nfullscreen=false\n[dosbox]\n";
        if (!machine.empty())
            conf << "machine=" << machine << "\n";
        conf << "[cpu]\ncycles=max\n[autoexec]\nmount c \"" << dos << "\"\nc:\n" << command << "\n";
        for (int level : {0, 1, 2, 255})
            conf << "IF ERRORLEVEL " << level << " ECHO " << level << " > EL" << level << ".TXT\n";
        conf << "exit\n";
    }

    int errorlevel() const
    {
        int found = -1;
        for (int level : {0, 1, 2, 255}) {
            std::string path = dos + "/EL" + std::to_string(level) + ".TXT";
            if (fs::exists(path) && fs::file_size(path) > 0)
                found = level;
        }
        return found;
    }

    command_result run_headless() const
    {
        return command_run(scratch, "HOME=. SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout " +
                                        std::to_string(DOSBOX_SECONDS) +
                                        " dosbox -conf dosbox.conf");
    }

    // DOSBox on an Xvfb of its own, Esc tapped until it has ended: the menu quits at the first
    // Esc it sees and writes its settings back; the keys before it comes up go nowhere.
    command_result run_until_escaped() const
    {
        std::string script = R"sh(
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>display.txt 2>xvfb.err &
server=$!
i=0
while ! grep -q '[0-9]' display.txt 2>/dev/null && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done
export DISPLAY=":$(tr -d '\n' <display.txt).0"
HOME=. SDL_AUDIODRIVER=dummy timeout SECONDS dosbox -conf dosbox.conf >dosbox.out 2>&1 &
dosbox=$!
window=$(timeout 30 xdotool search --sync --class dosbox | head -n 1)
i=0
while kill -0 $dosbox 2>/dev/null && [ $i -lt 200 ]; do
    xdotool windowfocus "$window" 2>/dev/null
    xdotool keydown Escape sleep 0.12 keyup Escape sleep 0.4 2>/dev/null
    i=$((i+1))
done
wait $dosbox
kill $server
wait $server 2>/dev/null
true
)sh";
        script.replace(script.find("SECONDS"), 7, std::to_string(DOSBOX_SECONDS));
        std::ofstream(scratch.path() + "/session.sh") << script;
        return command_run(scratch,
                           "timeout " + std::to_string(DOSBOX_SECONDS + 30) + " sh session.sh");
    }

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
        if (!installed("dosbox"))
            GTEST_SKIP() << "DOSBox is not installed (apt-get install dosbox)";
    }
};

// Cases that once read differently on DOS: a value or key with a 9, - or + (the cursor in
// column J or T), and numbers beyond 32 bits, which are no number on both builds.
TEST_F(dos_settings, the_settings_written_back_are_those_of_the_virtual_pc)
{
    if (!installed("Xvfb") || !installed("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed (apt-get install xvfb xdotool)";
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
        dos.config("BRIVANE -WITHINBATCH > OUT.TXT");
        command_result session = dos.run_until_escaped();
        EXPECT_EQ(session.err, "") << settings;
        run_directory pc("", settings);
        command_result launcher = pc.run_launcher_until_escaped();
        ASSERT_NE(pc.read("BRIVANE.INI"), settings) << "the launcher did not save";
        EXPECT_EQ(dos.read("BRIVANE.INI"), pc.read("BRIVANE.INI")) << settings;
        EXPECT_EQ(dos.read("OUT.TXT"), launcher.out) << settings;
        EXPECT_EQ(dos.errorlevel(), launcher.status) << settings;
    }
}

// DOSBox's machine= chooses the video card: Hercules, CGA and EGA are refused before the screen
// is touched; the S3 VGA that DOSBox has by default gets past the check to the program's own
// first message.
TEST_F(dos_settings, without_a_vga_card_the_program_says_so_and_ends_with_errorlevel_1)
{
    const std::string refusal = "BRIVANE needs a VGA card; this PC has none.\r\n";
    for (const char *machine : {"hercules", "cga", "ega"}) {
        run_directory dos(EXE, "");
        dos.config("BRIVANE -WITHINBATCH > OUT.TXT", machine);
        dos.run_headless();
        EXPECT_EQ(dos.read("OUT.TXT"), refusal) << machine;
        EXPECT_EQ(dos.errorlevel(), 1) << machine;
        EXPECT_EQ(dos.read("BRIVANE.INI"), "(none)") << machine;
    }
    run_directory vga(EXE, "");
    vga.config("BRIVANE > OUT.TXT");
    vga.run_headless();
    EXPECT_NE(vga.read("OUT.TXT").find("Please run brivane from the batch file RUNBVANE.BAT."),
              std::string::npos)
        << vga.read("OUT.TXT");
}

}   // namespace
