// BRIVANE.EXE in real DOSBox beside the launcher on the virtual PC: the same files, messages,
// errorlevels, pictures and sound for the same database and keys, the RUNBVANE.BAT loop and the
// loader's own cases. Keys come through xdotool on an Xvfb of each session's own.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dosbox_run.h"
#include "opl_log.h"
#include "support.h"
#include "wav_read.h"
#include "xwd_read.h"

namespace {

namespace fs = std::filesystem;

const std::string EXE = BRIVANE_DOS_EXE_PATH;
const std::string FAULT = BRIVANE_DOS_FAULT_PATH;
const std::string LAUNCHER = BRIVANE_LAUNCHER_PATH;
const std::string FONT = BRIVANE_FONT_PATH;
const std::string COLLECTION = BRIVANE_SOURCE_DIR "/examples/collection";

// Generous for a loaded machine; bounds one whole launcher run.
constexpr int LAUNCHER_SECONDS = 60;

// The errorlevel after the program, from the files the autoexec's IF ERRORLEVEL lines fill
// (in the current directory, or the one drive names, as "D:\\"): DOSBox makes each redirect's
// file, but only a true IF writes into it.
constexpr int LEVELS[] = {0, 1, 2, 3, 255};

std::string errorlevel_lines(const std::string &command, const std::string &drive = "")
{
    std::string lines = command + "\n";
    for (int level : LEVELS)
        lines += "IF ERRORLEVEL " + std::to_string(level) + " ECHO " + std::to_string(level) +
                 " > " + drive + "EL" + std::to_string(level) + ".TXT\n";
    return lines;
}

int errorlevel_read(const std::string &dir)
{
    int found = -1;
    for (int level : LEVELS) {
        std::string path = dir + "/EL" + std::to_string(level) + ".TXT";
        if (fs::exists(path) && fs::file_size(path) > 0)
            found = level;
    }
    return found;
}

// A DOS directory in a scratch directory: the collection's database (or the given one), the
// font and BRIVANE.EXE, mounted as C:.
struct dos_directory {
    scratch_directory scratch;
    std::string dos = scratch.path() + "/c";

    explicit dos_directory(const std::string &database = "")
    {
        fs::create_directory(dos);
        fs::copy_file(EXE, dos + "/BRIVANE.EXE");
        fs::copy_file(FONT, dos + "/VEVA12.CHR");
        if (database.empty())
            fs::copy_file(COLLECTION + "/DATABASE.TXT", dos + "/DATABASE.TXT");
        else
            std::ofstream(dos + "/DATABASE.TXT", std::ios::binary) << database;
    }

    void write(const std::string &name, const std::string &bytes) const
    {
        std::ofstream(dos + "/" + name, std::ios::binary) << bytes;
    }

    std::string read(const std::string &name) const
    {
        return fs::exists(dos + "/" + name) ? file_read(dos + "/" + name) : "(none)";
    }

    command_result run(const dosbox_options &options) const { return dosbox_run(scratch, options); }
};

// How the launcher runs on the virtual PC beside a DOSBox run.
struct virtual_options {
    std::string script{};     // the input script
    std::string database{};   // "" for the sample collection's
    std::string arguments = "-WITHINBATCH";
    std::string existing_batch{};   // a VANERUN.BAT there before the run, unless ""
    bool font = true;
    std::string capture{};     // the capture directory, unless ""
    std::string directory{};   // a directory made before the run, unless ""
};

// The launcher on the virtual PC in a directory like the DOS one.
struct virtual_run {
    scratch_directory dir;
    command_result result;

    explicit virtual_run(const virtual_options &o)
    {
        if (!o.directory.empty())
            fs::create_directory(dir.path() + "/" + o.directory);
        if (o.font)
            fs::copy_file(FONT, dir.path() + "/VEVA12.CHR");
        if (o.database.empty())
            fs::copy_file(COLLECTION + "/DATABASE.TXT", dir.path() + "/DATABASE.TXT");
        else
            dir.write("DATABASE.TXT", o.database);
        if (!o.existing_batch.empty())
            dir.write("VANERUN.BAT", o.existing_batch);
        dir.write("keys.txt", o.script);
        std::string capture_setting = o.capture.empty() ? "" : "BRIVANE_CAPTURE=" + o.capture + " ";
        result = command_run(
            dir, capture_setting + "BRIVANE_HOST=headless BRIVANE_INPUT=keys.txt timeout " +
                     std::to_string(LAUNCHER_SECONDS) + " '" + LAUNCHER + "' " + o.arguments);
    }

    std::string read(const std::string &name) const
    {
        return fs::exists(dir.path() + "/" + name) ? file_read(dir.path() + "/" + name) : "(none)";
    }
};

class dos_build : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!dosbox_installed())
            GTEST_SKIP() << "DOSBox is not installed (apt-get install dosbox)";
    }
};

class dos_build_keys : public dos_build {
protected:
    void SetUp() override
    {
        dos_build::SetUp();
        if (!dosbox_keys_possible())
            GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed "
                            "(apt-get install xvfb xdotool x11-apps)";
    }
};

// Without the keys the menu's loop needs, every way out before it: the same bytes on standard
// output (DOS's redirected to a file) and the same errorlevel.
TEST_F(dos_build, the_ways_out_before_the_menu_print_and_end_as_on_the_virtual_pc)
{
    struct row {
        const char *what;
        const char *arguments;
        const char *database;   // "" for the sample collection's
        bool font;
    };
    const row rows[] = {
        {"no switch", "", "", true},
        {"a switch in lower case", "-withinbatch", "", true},
        {"no font", "-WITHINBATCH", "", false},
        {"a game with two slots", "-WITHINBATCH", "Game\r\n---SLOT--- A1\r\n---SLOT--- B1\r\n",
         true},
        {"an action before any game", "-WITHINBATCH", "---ACTION--- Play\r\nGAME.EXE\r\n", true},
        {"an empty database", "-WITHINBATCH", "\r\n", true},
    };
    for (const row &r : rows) {
        dos_directory dos(r.database);
        if (!r.font)
            fs::remove(dos.dos + "/VEVA12.CHR");
        dos.run(
            {.autoexec = errorlevel_lines(std::string("BRIVANE ") + r.arguments + " > OUT.TXT")});
        virtual_run pc({.database = r.database, .arguments = r.arguments, .font = r.font});
        EXPECT_EQ(dos.read("OUT.TXT"), pc.result.out) << r.what;
        EXPECT_EQ(errorlevel_read(dos.dos), pc.result.status) << r.what;
        EXPECT_EQ(dos.read("VANERUN.BAT"), "(none)") << r.what;
    }
}

// The loader's own program in place of the menu: a CPU exception gives a report on the text
// screen and errorlevel 255, like a failed assertion.
TEST_F(dos_build, a_cpu_exception_is_reported_and_ends_with_errorlevel_255)
{
    struct row {
        const char *what;
        const char *report;
    };
    const row rows[] = {
        {"DIVIDE", "Exception 0 (divide error) at 0008:"},
        {"OPCODE", "Exception 6 (invalid opcode) at 0008:"},
        {"PROTECTION", "Exception 13 (general protection fault) at 0008:"},
    };
    for (const row &r : rows) {
        dos_directory dos;
        fs::copy_file(FAULT, dos.dos + "/FAULT.EXE");
        dos.run({.autoexec = errorlevel_lines(std::string("FAULT ") + r.what + " > OUT.TXT")});
        std::string out = dos.read("OUT.TXT");
        std::string first = std::string("fault ") + r.what + "\r\n";
        EXPECT_EQ(out.substr(0, first.size()), first) << r.what;
        EXPECT_EQ(out.find(r.report), first.size()) << out;
        EXPECT_EQ(out.substr(out.size() - 2), "\r\n") << out;
        EXPECT_EQ(errorlevel_read(dos.dos), 255) << r.what;
    }
}

// Without HIMEM the loader takes the memory above 1 MB that INT 15h AH=88h reports (so the
// image runs at another address than XMS gives it); with too little it says so and ends with
// errorlevel 1, running nothing.
TEST_F(dos_build, the_loader_takes_memory_without_himem_and_refuses_too_little)
{
    dos_directory dos;
    fs::copy_file(FAULT, dos.dos + "/FAULT.EXE");
    dos.run({.autoexec = errorlevel_lines("FAULT DIVIDE > OUT.TXT"),
             .sections = "[dos]\nxms=false\nems=false\n"});
    EXPECT_NE(dos.read("OUT.TXT").find("Exception 0 (divide error) at 0008:00100"),
              std::string::npos)
        << dos.read("OUT.TXT");
    EXPECT_EQ(errorlevel_read(dos.dos), 255);

    dos_directory small;
    small.run({.autoexec = errorlevel_lines("BRIVANE -WITHINBATCH > OUT.TXT"),
               .sections = "[dosbox]\nmemsize=1\n"});
    EXPECT_EQ(
        small.read("OUT.TXT"),
        "BRIVANE needs at least 824 KB of extended memory (through HIMEM, or above 1 MB).\r\n");
    EXPECT_EQ(errorlevel_read(small.dos), 1);
    EXPECT_EQ(small.read("BRIVANE.INI"), "(none)");
}

// The C library as BRIVANE.EXE has it, 32 bits wide: long's limits in and out, a number too
// large for long cut to its limit as the system's library does, the 64-bit division the
// runtime brings along, and a heap that merges its blocks again.
TEST_F(dos_build, the_32_bit_library_formats_scans_divides_and_merges_its_heap)
{
    dos_directory dos;
    fs::copy_file(FAULT, dos.dos + "/FAULT.EXE");
    dos.run({.autoexec = errorlevel_lines("FAULT LIBRARY > OUT.TXT")});
    EXPECT_EQ(dos.read("OUT.TXT"), "fault LIBRARY\r\n"
                                   "-2147483648|2147483647|4294967295|-005|BEEF\r\n"
                                   "1 2147483647\r\n"
                                   "1 -2147483648\r\n"
                                   "1311768458 281411114\r\n"
                                   "heap whole\r\n");
    EXPECT_EQ(errorlevel_read(dos.dos), 0);
}

// The video window's string and XLAT stores as BRIVANE.EXE has them (the virtual PC has plain
// loops in their place): every width, plain and through a table, at row counts around the
// turns of their loops, and fills and copies across the window's end, against plain loops.
TEST_F(dos_build, the_video_windows_string_and_table_stores_match_plain_loops)
{
    dos_directory dos;
    fs::copy_file(FAULT, dos.dos + "/FAULT.EXE");
    dos.run({.autoexec = errorlevel_lines("FAULT VIDEO > OUT.TXT")});
    EXPECT_EQ(dos.read("OUT.TXT"), "fault VIDEO\r\nvideo ok\r\n");
    EXPECT_EQ(errorlevel_read(dos.dos), 0);
}

// The xdotool name of each key the rows below use, and its name in an input script.
std::string script_name(const std::string &key)
{
    if (key == "Right" || key == "Left" || key == "Up" || key == "Down")
        return "NUM_" + std::string(key == "Right"  ? "RIGHT"
                                    : key == "Left" ? "LEFT"
                                    : key == "Up"   ? "UP"
                                                    : "DOWN");
    if (key == "Return")
        return "RETURN";
    if (key == "Escape")
        return "ESC";
    if (key == "Shift_L")
        return "LSHIFT";
    std::string upper = key;
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// One tap a key, from frame 120 (the menu is shown by then) and 35 frames (half a second)
// apart, as the keys reach DOSBox.
std::string script_of(const std::string &keys)
{
    std::istringstream words(keys);
    std::string script;
    int frame = 120;
    for (std::string key; words >> key; frame += 35)
        script += std::to_string(frame) + " tap " + script_name(key) + "\n";
    return script;
}

TEST_F(dos_build_keys, the_same_keys_write_the_same_batch_file_and_settings_as_on_the_virtual_pc)
{
    struct row {
        const char *what;
        const char *keys;
    };
    const row rows[] = {
        {"moves, then Enter starts the first action", "Right Down Down Return"},
        {"the actions pane, its second action", "Left Up Shift_L Down Return"},
        {"a letter jumps to its first game", "t Return"},
        {"Esc leaves, the old batch file stays", "Right Escape"},
    };
    const std::string old_batch = "REM an older VANERUN.BAT\r\n";
    for (const row &r : rows) {
        dos_directory dos;
        dos.write("VANERUN.BAT", old_batch);
        command_result session =
            dos.run({.autoexec = errorlevel_lines("BRIVANE -WITHINBATCH > OUT.TXT"),
                     .keys = std::string("menu ") + r.keys});
        EXPECT_EQ(session.err, "") << r.what;
        virtual_run pc({.script = script_of(r.keys), .existing_batch = old_batch});
        ASSERT_NE(pc.read("VANERUN.BAT"), "(none)") << r.what;
        EXPECT_EQ(dos.read("VANERUN.BAT"), pc.read("VANERUN.BAT")) << r.what;
        EXPECT_EQ(dos.read("BRIVANE.INI"), pc.read("BRIVANE.INI")) << r.what;
        EXPECT_EQ(dos.read("OUT.TXT"), pc.result.out) << r.what;
        EXPECT_EQ(errorlevel_read(dos.dos), pc.result.status) << r.what;
    }
}

// A VANERUN.BAT that cannot be written (here a directory of that name) gives the same message,
// errorlevel and settings on both, and the menu ends at once.
TEST_F(dos_build_keys, a_batch_file_that_cannot_be_written_ends_as_on_the_virtual_pc)
{
    dos_directory dos;
    fs::create_directory(dos.dos + "/VANERUN.BAT");
    command_result session = dos.run(
        {.autoexec = errorlevel_lines("BRIVANE -WITHINBATCH > OUT.TXT"), .keys = "menu Return"});
    EXPECT_EQ(session.err, "");
    virtual_run pc({.script = script_of("Return"), .directory = "VANERUN.BAT"});
    EXPECT_NE(pc.result.out.find("Couldn't write to VANERUN.BAT"), std::string::npos)
        << pc.result.out;
    EXPECT_EQ(dos.read("OUT.TXT"), pc.result.out);
    EXPECT_EQ(dos.read("BRIVANE.INI"), pc.read("BRIVANE.INI"));
    EXPECT_EQ(errorlevel_read(dos.dos), pc.result.status);
}

// On a drive with no room left DOS may take in a file's bytes and lose them at the close
// (DOSBox does: its host file is buffered). Leaving the menu then keeps BRIVANE.INI as it was,
// and a launch keeps VANERUN.BAT, prints the launcher's message and ends as on the virtual PC
// when VANERUN.BAT cannot be written; no new file is left on the drive. This once left both
// files empty, and the launch ran nothing without a word.
TEST_F(dos_build_keys, a_full_drive_keeps_the_settings_and_the_batch_file_whole)
{
    if (!dosbox_full_drive_possible())
        GTEST_SKIP() << "no tmpfs in a user and mount namespace here (unshare -rm)";
    // The settings the menu writes after a move to the right; the runs below move down, so
    // that new settings would differ from these.
    virtual_run earlier({.script = script_of("Right Escape")});
    const std::string old_settings = earlier.read("BRIVANE.INI");
    ASSERT_NE(old_settings.find("cursor_slot_x"), std::string::npos) << old_settings;
    const std::string old_batch = "REM an older VANERUN.BAT\r\n";
    struct row {
        const char *what;
        const char *keys;
        const char *unwritable;   // what the virtual PC cannot write ("" for none)
    };
    const row rows[] = {
        {"Esc leaves the menu", "Escape", ""},
        {"Enter launches a game", "Return", "VANERUN.BAT"},
    };
    for (const row &r : rows) {
        dos_directory dos;
        dos.write("BRIVANE.INI", old_settings);
        dos.write("VANERUN.BAT", old_batch);
        const std::vector<std::string> before = names_in(dos.dos);
        // The program's output and errorlevel go to D:, which has room.
        const std::string out = dos.scratch.path() + "/d";
        fs::create_directory(out);
        command_result session =
            dos.run({.autoexec = "mount d \"" + out + "\"\n" +
                                 errorlevel_lines("BRIVANE -WITHINBATCH > D:\\OUT.TXT", "D:\\"),
                     .keys = std::string("menu Down ") + r.keys,
                     .full_drive = true});
        EXPECT_EQ(session.err, "") << r.what;
        EXPECT_EQ(dos.read("BRIVANE.INI"), old_settings) << r.what;
        EXPECT_EQ(dos.read("VANERUN.BAT"), old_batch) << r.what;
        EXPECT_EQ(names_in(dos.dos), before) << r.what;
        // The messages and errorlevel of the same keys on the virtual PC, where for a launch
        // VANERUN.BAT cannot be written.
        virtual_run pc(
            {.script = script_of(std::string("Down ") + r.keys), .directory = r.unwritable});
        EXPECT_EQ(file_read(out + "/OUT.TXT"), pc.result.out) << r.what;
        EXPECT_EQ(errorlevel_read(out), pc.result.status) << r.what;
    }
}

// A colour as the 5-6-5 surface DOSBox presents through keeps it: emulators widen the DAC's
// six bits to eight in slightly different ways, and this depth drops the difference.
uint32_t at_565(uint32_t rgb)
{
    return (rgb >> 19 & 0x1F) << 11 | (rgb >> 10 & 0x3F) << 5 | (rgb >> 3 & 0x1F);
}

// The pixels of the virtual PC's 320 x 200 shot that differ at that depth from the window,
// which shows each of them as two by two.
int pixels_differing(const xwd_picture &dos, const png_picture &pc)
{
    int differing = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
            differing += at_565(dos.at(2 * x, 2 * y)) != at_565(pc.at(x, y)) ? 1 : 0;
    return differing;
}

// The settled menu after a few keys, as DOSBox's own VGA shows it, equals the virtual PC's shot
// of the same screen; the cursor blinks, so one of a run of shots must match.
TEST_F(dos_build_keys, the_settled_menu_looks_as_on_the_virtual_pc)
{
    struct row {
        const char *what;
        const char *keys;
    };
    const row rows[] = {
        {"the actions pane open", "Right Down Shift_L"},
        {"the grid scrolled to the right", "Right Right Right Right Right Right"},
        {"a letter's first game", "t"},
    };
    for (const row &r : rows) {
        dos_directory dos;
        command_result session =
            dos.run({.autoexec = errorlevel_lines("BRIVANE -WITHINBATCH > OUT.TXT"),
                     .keys = std::string("menu ") + r.keys + " pause shot Escape Escape"});
        ASSERT_EQ(session.err, "") << r.what;
        xwd_picture window = xwd_read(file_read(dos.scratch.path() + "/window.xwd"));
        ASSERT_GE(window.width, 640) << r.what;
        ASSERT_GE(window.height, 400) << r.what;
        // A run of shots well after the last key, when everything has come to rest.
        constexpr int SHOTS = 12;
        std::string script = script_of(r.keys);
        constexpr int FIRST_SHOT = 450;
        for (int i = 0; i < SHOTS; i++)
            script += std::to_string(FIRST_SHOT + 4 * i) + " shot s" + std::to_string(i) + ".png\n";
        script += "520 tap ESC\n550 tap ESC\n";
        virtual_run pc({.script = script, .capture = "capture"});
        int fewest = 320 * 200;
        for (int i = 0; i < SHOTS; i++) {
            png_picture shot = png_read(pc.dir.path() + "/capture/s" + std::to_string(i) + ".png");
            ASSERT_EQ(shot.width, 320) << r.what << ": " << pc.result.err;
            fewest = std::min(fewest, pixels_differing(window, shot));
        }
        EXPECT_EQ(fewest, 0) << r.what;
    }
}

// The start-up effect and the effects of a move, a move and Esc, recorded by DOSBox's own wave
// capture (Ctrl+F6, before the program starts), sound like the virtual PC's audio.wav: the same
// blips in the same order, each within 1% of its pitch, and the keys' blips as many frames
// apart. The virtual PC takes each key in the frame the DOS program did (BRIVANE_OPL gives
// those frames: both count from the first retrace). The start-up blip comes before the first
// frame, as long before it as loading takes, so the spacing counts from the first key's.
TEST_F(dos_build_keys, the_sound_effects_have_the_pitches_and_spacing_of_the_virtual_pc)
{
    dos_directory dos;
    fs::create_directory(dos.scratch.path() + "/capture");
    command_result session =
        dos.run({.autoexec = "PAUSE\nSET BRIVANE_OPL=OPL.TXT\n" +
                             errorlevel_lines("BRIVANE -WITHINBATCH > OUT.TXT"),
                 .sections = "[dosbox]\ncaptures=capture\n[mixer]\nrate=44100\n",
                 .keys = "pause ctrl+F6 Return menu Right Down Escape"});
    ASSERT_EQ(session.err, "");
    std::string recording;
    for (const auto &entry : fs::directory_iterator(dos.scratch.path() + "/capture"))
        recording = entry.path().string();
    ASSERT_FALSE(recording.empty()) << "DOSBox recorded nothing";
    std::vector<blip> heard = sound_blips_find(wav_read(file_read(recording)));
    // Start-up, three keys, the release at the end.
    std::vector<int> key_frames = opl_burst_frames(dos.read("OPL.TXT"));
    ASSERT_EQ(key_frames.size(), 5u) << dos.read("OPL.TXT");

    const char *names[] = {"NUM_RIGHT", "NUM_DOWN", "ESC"};
    std::string script;
    for (int i = 0; i < 3; i++)
        script += std::to_string(key_frames[i + 1]) + " tap " + names[i] + "\n";
    virtual_run pc({.script = script, .capture = "capture"});
    std::vector<blip> expected =
        sound_blips_find(wav_read(file_read(pc.dir.path() + "/capture/audio.wav")));
    ASSERT_EQ(expected.size(), 4u);
    ASSERT_EQ(heard.size(), expected.size());
    constexpr double FRAMES_PER_SECOND = 70.086;
    for (size_t i = 0; i < heard.size(); i++) {
        EXPECT_NEAR(heard[i].pitch, expected[i].pitch, expected[i].pitch / 100) << "blip " << i;
        if (i < 1)
            continue;
        EXPECT_NEAR((heard[i].start - heard[1].start) * FRAMES_PER_SECOND,
                    (expected[i].start - expected[1].start) * FRAMES_PER_SECOND, 1.0)
            << "blip " << i;
    }
}

// The AdLib card gets the same writes from BRIVANE.EXE in DOSBox as from the launcher on the
// virtual PC: its detection and the start-up effect, one effect for each key, and the release.
TEST_F(dos_build_keys, the_sound_card_gets_the_same_writes_as_on_the_virtual_pc)
{
    const char *keys = "Right Down Escape";
    dos_directory dos;
    command_result session =
        dos.run({.autoexec = "SET BRIVANE_OPL=OPL.TXT\n" +
                             errorlevel_lines("BRIVANE -WITHINBATCH > OUT.TXT"),
                 .keys = std::string("menu ") + keys});
    ASSERT_EQ(session.err, "");
    virtual_run pc({.script = script_of(keys), .capture = "capture"});
    std::vector<std::string> expected = opl_bursts(pc.read("capture/opl.txt"));
    ASSERT_EQ(expected.size(), 5u) << pc.read("capture/opl.txt");
    EXPECT_EQ(opl_bursts(dos.read("OPL.TXT")), expected);
}

// Keys that arrive while the CPU is in real mode for a BIOS call reach the program's handler
// all the same, each once and in order, downs and ups alike.
TEST_F(dos_build_keys, keys_during_real_mode_calls_reach_the_program_in_order)
{
    dos_directory dos;
    fs::copy_file(FAULT, dos.dos + "/FAULT.EXE");
    command_result session = dos.run({.autoexec = errorlevel_lines("FAULT KEYS > OUT.TXT"),
                                      .keys = "file:KEYS.TXT a b Shift_L Escape"});
    EXPECT_EQ(session.err, "");
    EXPECT_EQ(dos.read("KEYS.TXT"), "1E\r\n9E\r\n30\r\nB0\r\n2A\r\nAA\r\n01\r\n81\r\n");
    EXPECT_EQ(errorlevel_read(dos.dos), 0);
}

// The loop a user runs: RUNBVANE.BAT starts the menu, Enter runs a sample DOS program through
// VANERUN.BAT, the menu comes back on its own, and Esc there ends the batch file.
TEST_F(dos_build_keys, runbvane_runs_a_sample_program_and_comes_back_to_the_menu)
{
    const std::string database =
        "Harbour Lights\r\n---SLOT--- A1\r\n---ACTION--- Play\r\n"
        "CD \\GAMES\\HARBOUR\r\nHARBOUR.COM /ONCE\r\nECHO ran>>\\RAN.TXT\r\n";
    dos_directory dos(database);
    fs::copy_file(COLLECTION + "/RUNBVANE.BAT", dos.dos + "/RUNBVANE.BAT");
    fs::create_directories(dos.dos + "/GAMES/HARBOUR");
    fs::copy_file(BRIVANE_DOS_COLLECTION "/GAMES/HARBOUR/HARBOUR.COM",
                  dos.dos + "/GAMES/HARBOUR/HARBOUR.COM");
    command_result session = dos.run({.autoexec = "CALL RUNBVANE.BAT\n" + errorlevel_lines("REM"),
                                      .keys = "menu Return file:RAN.TXT menu Escape"});
    EXPECT_EQ(session.err, "");
    EXPECT_EQ(dos.read("RAN.TXT"), "ran\r\n");
    EXPECT_EQ(
        dos.read("VANERUN.BAT"),
        "CD \\GAMES\\HARBOUR\r\nHARBOUR.COM /ONCE\r\nECHO ran>>\\RAN.TXT\r\nC:\r\nCD C:\\\r\n");
    EXPECT_EQ(errorlevel_read(dos.dos), 1);
}

}   // namespace
