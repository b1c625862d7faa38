// BRIVANE.EXE in a second emulator, DOSBox-X (and the package's DOSBox for DOSBox's memory
// defaults), run headless through tests/dosbox_x/drive.js: the memory the loader asks for and
// finds, and the same files, output and errorlevel as the launcher on the virtual PC.
#include <cctype>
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
                const std::string &arguments)
    {
        fs::copy_file(FONT, dir.path() + "/VEVA12.CHR");
        if (database.empty())
            fs::copy_file(COLLECTION + "/DATABASE.TXT", dir.path() + "/DATABASE.TXT");
        else
            dir.write("DATABASE.TXT", database);
        dir.write("keys.txt", script);
        result = command_run(dir, "BRIVANE_HOST=headless BRIVANE_INPUT=keys.txt timeout " +
                                      std::to_string(LAUNCHER_SECONDS) + " '" + LAUNCHER + "' " +
                                      arguments);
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

}   // namespace
