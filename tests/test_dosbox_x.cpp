// BRIVANE.EXE in a second emulator, DOSBox-X (and the package's DOSBox for DOSBox's memory
// defaults), run headless through tests/dosbox_x/drive.js: the memory the loader asks for and
// finds, and the same files, output, errorlevel and pictures as the launcher on the virtual PC,
// in plain DOS and in V86 mode under DOSBox-X's EMM386 with VCPI.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "collection_gen.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

const std::string EXE = BRIVANE_DOS_EXE_PATH;
const std::string LAUNCHER = BRIVANE_LAUNCHER_PATH;
const std::string FONT = BRIVANE_FONT_PATH;
const std::string COLLECTION = BRIVANE_SOURCE_DIR "/examples/collection";
const std::string DRIVER = BRIVANE_SOURCE_DIR "/tests/dosbox_x/drive.js";
const std::string MODULES = BRIVANE_EMULATORS_DIR;

// Generous for a loaded machine; each bounds one whole emulator or launcher run. The driver
// gets the first, its own time limit the second.
constexpr int SESSION_SECONDS = 120;
constexpr int LAUNCHER_SECONDS = 60;

const std::string MEMORY_MESSAGE =
    "BRIVANE needs at least 824 KB of extended memory (through HIMEM, or above 1 MB).\r\n";

bool emulators_installed() { return fs::exists(MODULES + "/emulators/dist/emulators.js"); }

// The autoexec's last lines: each errorlevel that holds into a file of its own (an ECHO may
// reset the errorlevel, so no later IF reads what an earlier one wrote), then DONE.TXT, which
// tells the driver the session is over.
constexpr int LEVELS[] = {255, 3, 2, 1, 0};

std::string closing_lines()
{
    std::string lines;
    for (int level : LEVELS)
        lines += "IF ERRORLEVEL " + std::to_string(level) + " ECHO " + std::to_string(level) +
                 "> EL" + std::to_string(level) + ".TXT\n";
    return lines + "ECHO done> DONE.TXT\n";
}

// A DOS disk in a scratch directory: BRIVANE.EXE, the font and a database (the sample
// collection's unless given).
struct dos_disk {
    scratch_directory scratch;
    std::string disk = scratch.path() + "/c";

    explicit dos_disk(const std::string &database = "")
    {
        fs::create_directory(disk);
        fs::copy_file(EXE, disk + "/BRIVANE.EXE");
        fs::copy_file(FONT, disk + "/VEVA12.CHR");
        if (database.empty())
            fs::copy_file(COLLECTION + "/DATABASE.TXT", disk + "/DATABASE.TXT");
        else
            std::ofstream(disk + "/DATABASE.TXT", std::ios::binary) << database;
    }

    std::string read(const std::string &name) const
    {
        return fs::exists(disk + "/" + name) ? file_read(disk + "/" + name) : "(none)";
    }

    // The highest level whose file holds its number (DOSBox makes every redirect's file, but
    // only a true IF writes into it); -1 when none does.
    int errorlevel() const
    {
        for (int level : LEVELS) {
            std::string text = read("EL" + std::to_string(level) + ".TXT");
            if (text != "(none)" && !text.empty())
                return level;
        }
        return -1;
    }

    // Runs the commands in emulator ("dosbox-x" or "dosbox") on a 386 with these sections
    // added, typing the driver's words; the driver's exit status.
    int run(const std::string &emulator, const std::string &sections, const std::string &commands,
            const std::string &words = "") const
    {
        std::ofstream(scratch.path() + "/dosbox.conf")
            << "[cpu]\ncputype=386\ncore=normal\n"
            << sections << "\n[autoexec]\nmount c .\nc:\n"
            << commands << closing_lines();
        command_result r =
            command_run(scratch, "BRIVANE_EMULATORS_DIR='" + MODULES + "' timeout " +
                                     std::to_string(SESSION_SECONDS + 30) + " node '" + DRIVER +
                                     "' " + emulator + " c dosbox.conf " +
                                     std::to_string(SESSION_SECONDS) + " " + words);
        EXPECT_EQ(r.err, "") << emulator << " " << sections;
        return r.status;
    }
};

// The launcher on the virtual PC in a directory like the DOS one, with an input script.
struct virtual_run {
    scratch_directory dir;
    command_result result;

    virtual_run(const std::string &database, const std::string &script,
                const std::string &arguments, const std::string &capture = "")
    {
        if (!capture.empty())
            fs::create_directory(dir.path() + "/" + capture);
        fs::copy_file(FONT, dir.path() + "/VEVA12.CHR");
        if (database.empty())
            fs::copy_file(COLLECTION + "/DATABASE.TXT", dir.path() + "/DATABASE.TXT");
        else
            dir.write("DATABASE.TXT", database);
        dir.write("keys.txt", script);
        std::string capture_setting = capture.empty() ? "" : "BRIVANE_CAPTURE=" + capture + " ";
        result = command_run(
            dir, capture_setting + "BRIVANE_HOST=headless BRIVANE_INPUT=keys.txt timeout " +
                     std::to_string(LAUNCHER_SECONDS) + " '" + LAUNCHER + "' " + arguments);
    }

    std::string read(const std::string &name) const
    {
        return fs::exists(dir.path() + "/" + name) ? file_read(dir.path() + "/" + name) : "(none)";
    }
};

// The driver's key names as the input script names them; one tap a key from frame 120 (the
// menu is shown by then), 35 frames (half a second) apart, as the driver types them.
std::string script_of(const std::string &keys)
{
    std::istringstream words(keys);
    std::string script;
    int frame = 120;
    for (std::string key; words >> key; frame += 35) {
        std::string name = key == "right"   ? "NUM_RIGHT"
                           : key == "left"  ? "NUM_LEFT"
                           : key == "up"    ? "NUM_UP"
                           : key == "down"  ? "NUM_DOWN"
                           : key == "enter" ? "RETURN"
                           : key == "esc"   ? "ESC"
                           : key == "shift" ? "LSHIFT"
                                            : "";
        if (name.empty()) {
            for (char c : key)
                name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        script += std::to_string(frame) + " tap " + name + "\n";
    }
    return script;
}

// A binary PPM (P6) as the driver saves the screen; width 0 when it cannot be read.
struct ppm_picture {
    int width = 0;
    int height = 0;
    std::string rgb;
    uint32_t at(int x, int y) const
    {
        size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return static_cast<uint8_t>(rgb[i]) << 16 | static_cast<uint8_t>(rgb[i + 1]) << 8 |
               static_cast<uint8_t>(rgb[i + 2]);
    }
};

ppm_picture ppm_read(const std::string &bytes)
{
    ppm_picture p;
    std::istringstream in(bytes);
    std::string magic;
    int depth = 0;
    in >> magic >> p.width >> p.height >> depth;
    in.get();
    size_t size = static_cast<size_t>(p.width) * p.height * 3;
    if (magic != "P6" || depth != 255 || bytes.size() - static_cast<size_t>(in.tellg()) < size)
        return {};
    p.rgb = bytes.substr(static_cast<size_t>(in.tellg()), size);
    return p;
}

// A colour at 5-6-5: emulators widen the DAC's six bits to eight in slightly different ways,
// and this depth drops the difference.
uint32_t at_565(uint32_t rgb)
{
    return (rgb >> 19 & 0x1F) << 11 | (rgb >> 10 & 0x3F) << 5 | (rgb >> 3 & 0x1F);
}

// The pixels of the virtual PC's 320 x 200 shot that differ from DOSBox-X's 640 x 400 screen,
// which shows each of them as two by two.
int pixels_differing(const ppm_picture &dos, const png_picture &pc)
{
    int differing = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
            differing += at_565(dos.at(2 * x, 2 * y)) != at_565(pc.at(x, y)) ? 1 : 0;
    return differing;
}

// DOSBox-X's EMM386 with VCPI, started with DOS: DOS runs in V86 mode.
const char *const VCPI_SECTIONS =
    "[dos]\nxms=true\nems=emm386\nvcpi=true\nemm386 startup active=true\n";

class dosbox_x : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!emulators_installed())
            GTEST_SKIP() << "the npm package emulators is not installed (./run installs it)";
    }
};

// What runs in how much memory. In the package's emulators memsize 2 leaves 960 KB of XMS
// with EMS off and 576 KB with it on: the first holds the sample, a full grid and a file of
// 5,000 games, the second and memsize 1 are told the figure. Without HIMEM the memory is
// found where INT 15h AH=88h tells it.
TEST_F(dosbox_x, the_loader_asks_for_what_a_full_grid_needs_and_finds_it_in_the_smallest_machine)
{
    struct row {
        const char *what;
        const char *emulator;
        const char *sections;
        int games;             // 0: the sample collection
        const char *refusal;   // "" for the menu, shown and left with Esc
    };
    const char *const no_ems = "[dosbox]\nmemsize=2\n[dos]\nems=false\n";
    const row rows[] = {
        {"the sample", "dosbox-x", no_ems, 0, ""},
        {"a full grid", "dosbox-x", no_ems, COLLECTION_GAMES, ""},
        {"5,000 games", "dosbox-x", no_ems, 5000, ""},
        {"a full grid in DOSBox", "dosbox", no_ems, COLLECTION_GAMES, ""},
        {"576 KB of XMS", "dosbox-x", "[dosbox]\nmemsize=2\n", 0, MEMORY_MESSAGE.c_str()},
        {"memsize 1", "dosbox-x", "[dosbox]\nmemsize=1\n", 0, MEMORY_MESSAGE.c_str()},
        {"no HIMEM, no EMS: the BIOS's figure", "dosbox-x",
         "[dosbox]\nmemsize=2\n[dos]\nxms=false\nems=false\n", COLLECTION_GAMES, ""},
        // DOSBox's EMS without XMS keeps the memory above 1 MB: none of it is taken.
        {"EMS without HIMEM", "dosbox", "[dosbox]\nmemsize=16\n[dos]\nxms=false\nems=true\n", 0,
         MEMORY_MESSAGE.c_str()},
    };
    for (const row &r : rows) {
        dos_disk dos(r.games ? collection_database_generate(r.games) : "");
        bool menu = r.refusal[0] == '\0';
        int status = dos.run(r.emulator, r.sections, "BRIVANE -WITHINBATCH > OUT.TXT\n",
                             menu ? "menu esc" : "");
        EXPECT_EQ(status, 0) << r.what << ": " << dos.read("OUT.TXT");
        std::string out = dos.read("OUT.TXT");
        if (menu) {
            EXPECT_EQ(out.find("memory"), std::string::npos) << r.what << ": " << out;
            EXPECT_EQ(dos.errorlevel(), 1) << r.what;   // Esc
            EXPECT_NE(dos.read("BRIVANE.INI"), "(none)") << r.what;
        } else {
            EXPECT_EQ(out, r.refusal) << r.what;
            EXPECT_EQ(dos.errorlevel(), 1) << r.what;
            EXPECT_EQ(dos.read("BRIVANE.INI"), "(none)") << r.what;
        }
    }
}

// The DOS version the loader needs is the one RUNBVANE.BAT names: its CALL came with 3.3.
TEST_F(dosbox_x, dos_before_3_3_is_refused_and_3_3_runs)
{
    dos_disk old;
    old.run("dosbox-x", "", "VER SET 3.20\nBRIVANE -WITHINBATCH > OUT.TXT\n");
    EXPECT_EQ(old.read("OUT.TXT"), "BRIVANE needs DOS 3.3 or later.\r\n");
    EXPECT_EQ(old.errorlevel(), 1);

    dos_disk enough;
    EXPECT_EQ(
        enough.run("dosbox-x", "", "VER SET 3.30\nBRIVANE -WITHINBATCH > OUT.TXT\n", "menu esc"),
        0);
    EXPECT_EQ(enough.errorlevel(), 1);
}

// In plain DOS under DOSBox-X: every way out before the menu prints the same and ends with
// the same errorlevel as on the virtual PC, and the same keys write the same files.
TEST_F(dosbox_x, brivane_exe_in_plain_dos_matches_the_virtual_pc)
{
    struct way_out {
        const char *what;
        const char *arguments;
        const char *database;
    };
    const way_out ways[] = {
        {"no switch", "", ""},
        {"a game with two slots", "-WITHINBATCH", "Game\r\n---SLOT--- A1\r\n---SLOT--- B1\r\n"},
        {"an empty database", "-WITHINBATCH", "\r\n"},
    };
    for (const way_out &w : ways) {
        dos_disk dos(w.database);
        dos.run("dosbox-x", "", std::string("BRIVANE ") + w.arguments + " > OUT.TXT\n");
        virtual_run pc(w.database, "", w.arguments);
        EXPECT_EQ(dos.read("OUT.TXT"), pc.result.out) << w.what;
        EXPECT_EQ(dos.errorlevel(), pc.result.status) << w.what;
    }

    struct session {
        const char *what;
        const char *keys;
    };
    const session sessions[] = {
        {"moves, then Enter starts the first action", "right down down enter"},
        {"a letter jumps to its first game", "t enter"},
        {"Esc leaves", "right esc"},
    };
    for (const session &s : sessions) {
        dos_disk dos;
        EXPECT_EQ(dos.run("dosbox-x", "", "BRIVANE -WITHINBATCH > OUT.TXT\n",
                          std::string("menu ") + s.keys),
                  0)
            << s.what;
        virtual_run pc("", script_of(s.keys), "-WITHINBATCH");
        EXPECT_EQ(dos.read("VANERUN.BAT"), pc.read("VANERUN.BAT")) << s.what;
        EXPECT_EQ(dos.read("BRIVANE.INI"), pc.read("BRIVANE.INI")) << s.what;
        EXPECT_EQ(dos.read("OUT.TXT"), pc.result.out) << s.what;
        EXPECT_EQ(dos.errorlevel(), pc.result.status) << s.what;
    }
}

// In V86 mode under VCPI the loader goes through the server: the same keys give the same
// files, output and errorlevel as on the virtual PC, and the settled menu the same picture.
TEST_F(dosbox_x, brivane_exe_under_vcpi_matches_the_virtual_pc_files_and_pictures)
{
    struct session {
        const char *what;
        const char *keys;
        bool picture;
    };
    const session sessions[] = {
        {"moves, then Enter starts the first action", "right down down enter", false},
        {"the actions pane, its second action", "left up shift down enter", false},
        {"the actions pane open", "right down shift", true},
        {"the grid scrolled to the right", "right right right right right right", true},
    };
    for (const session &s : sessions) {
        dos_disk dos;
        std::string words = std::string("menu ") + s.keys;
        if (s.picture)
            words += " pause shot:SCREEN.PPM esc esc";
        EXPECT_EQ(dos.run("dosbox-x", VCPI_SECTIONS, "BRIVANE -WITHINBATCH > OUT.TXT\n", words), 0)
            << s.what;
        std::string keys = s.picture ? std::string(s.keys) + " esc esc" : s.keys;
        if (!s.picture) {
            virtual_run pc("", script_of(keys), "-WITHINBATCH");
            EXPECT_EQ(dos.read("VANERUN.BAT"), pc.read("VANERUN.BAT")) << s.what;
            EXPECT_EQ(dos.read("BRIVANE.INI"), pc.read("BRIVANE.INI")) << s.what;
            EXPECT_EQ(dos.read("OUT.TXT"), pc.result.out) << s.what;
            EXPECT_EQ(dos.errorlevel(), pc.result.status) << s.what;
            continue;
        }
        // The cursor blinks: one of a run of shots well after the last key must match.
        ppm_picture screen = ppm_read(dos.read("SCREEN.PPM"));
        ASSERT_EQ(screen.width, 640) << s.what;
        ASSERT_EQ(screen.height, 400) << s.what;
        constexpr int SHOTS = 12;
        constexpr int FIRST_SHOT = 450;
        std::string script = script_of(s.keys);
        for (int i = 0; i < SHOTS; i++)
            script += std::to_string(FIRST_SHOT + 4 * i) + " shot s" + std::to_string(i) + ".png\n";
        script += "520 tap ESC\n550 tap ESC\n";
        virtual_run pc("", script, "-WITHINBATCH", "capture");
        int fewest = 320 * 200;
        for (int i = 0; i < SHOTS; i++) {
            png_picture shot = png_read(pc.dir.path() + "/capture/s" + std::to_string(i) + ".png");
            ASSERT_EQ(shot.width, 320) << s.what << ": " << pc.result.err;
            fewest = std::min(fewest, pixels_differing(screen, shot));
        }
        EXPECT_EQ(fewest, 0) << s.what;
        EXPECT_EQ(dos.errorlevel(), 1) << s.what;
    }
}

// Every way out of a VCPI run goes back to V86 mode with DOS whole: after an Esc, a CPU
// exception's report and an action chosen, BRIVANE runs again and DOS commands work.
TEST_F(dosbox_x, dos_is_alive_after_each_way_out_of_a_vcpi_run)
{
    dos_disk dos;
    fs::copy_file(BRIVANE_DOS_FAULT_PATH, dos.disk + "/FAULT.EXE");
    EXPECT_EQ(dos.run("dosbox-x", VCPI_SECTIONS,
                      "BRIVANE -WITHINBATCH > OUT1.TXT\n"
                      "FAULT PROTECTION > FAULT.TXT\n"
                      "BRIVANE -WITHINBATCH > OUT2.TXT\n"
                      "DIR /B > DIR.TXT\n",
                      "menu esc file:FAULT.TXT file:OUT2.TXT menu right enter"),
              0);
    virtual_run left("", script_of("esc"), "-WITHINBATCH");
    EXPECT_EQ(dos.read("OUT1.TXT"), left.result.out);
    virtual_run chose("", script_of("right enter"), "-WITHINBATCH");
    EXPECT_EQ(dos.read("OUT2.TXT"), chose.result.out);
    EXPECT_EQ(dos.read("VANERUN.BAT"), chose.read("VANERUN.BAT"));
    EXPECT_NE(dos.read("FAULT.TXT").find("Exception 13 (general protection fault) at 0008:"),
              std::string::npos)
        << dos.read("FAULT.TXT");
    EXPECT_EQ(dos.errorlevel(), 0);   // the second run chose an action
    std::string listing = dos.read("DIR.TXT");
    EXPECT_NE(listing.find("VANERUN.BAT"), std::string::npos) << listing;
    EXPECT_NE(listing.find("BRIVANE.INI"), std::string::npos) << listing;
}

// Under VCPI with no XMS block as large as the program needs (XMSFRAG leaves none above
// 512 KB), the loader runs on the server's own 4 KB pages, and gives each back at the exit.
TEST_F(dosbox_x, under_vcpi_without_a_large_enough_xms_block_the_servers_pages_serve_and_return)
{
    dos_disk dos;
    fs::copy_file(BRIVANE_XMSFRAG_PATH, dos.disk + "/XMSFRAG.COM");
    EXPECT_EQ(dos.run("dosbox-x", VCPI_SECTIONS,
                      "XMSFRAG F\n"
                      "XMSFRAG P > BEFORE.TXT\n"
                      "BRIVANE -WITHINBATCH > OUT.TXT\n"
                      "XMSFRAG P > AFTER.TXT\n",
                      "menu right enter"),
              0);
    virtual_run pc("", script_of("right enter"), "-WITHINBATCH");
    EXPECT_EQ(dos.read("VANERUN.BAT"), pc.read("VANERUN.BAT"));
    EXPECT_EQ(dos.errorlevel(), 0);
    EXPECT_GT(std::atoi(dos.read("BEFORE.TXT").c_str()), 824 / 4);
    EXPECT_EQ(dos.read("AFTER.TXT"), dos.read("BEFORE.TXT"));
}

}   // namespace
