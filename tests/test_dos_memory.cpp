// BRIVANE.EXE's memory in DOSBox 0.74 as a user starts it, EMS and XMS on: at memsize=2, the
// smallest machine (832 KB of XMS free), the sample, a full grid of 234 games with pictures and
// a file of 5,000 games run; at memsize=1 the loader says what it needs.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "collection_gen.h"
#include "dosbox_run.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

const std::string EXE = BRIVANE_DOS_EXE_PATH;
const std::string FONT = BRIVANE_FONT_PATH;
const std::string COLLECTION = BRIVANE_SOURCE_DIR "/examples/collection";

// The errorlevel from the file the one IF that holds writes: DOSBox makes each redirect's
// file, but only a true IF writes into it.
std::string errorlevel_lines()
{
    std::string lines;
    for (int level : {0, 1, 2, 3, 255})
        lines += "IF ERRORLEVEL " + std::to_string(level) + " ECHO " + std::to_string(level) +
                 "> EL" + std::to_string(level) + ".TXT\n";
    return lines;
}

int errorlevel_read(const std::string &disk)
{
    int found = -1;
    for (int level : {0, 1, 2, 3, 255}) {
        std::string name = disk + "/EL" + std::to_string(level) + ".TXT";
        if (fs::exists(name) && fs::file_size(name) > 0)
            found = level;
    }
    return found;
}

std::string read_or_none(const std::string &path)
{
    return fs::exists(path) ? file_read(path) : "(none)";
}

TEST(dos_memory, memsize_2_holds_a_full_grid_and_5000_games_and_memsize_1_is_told_the_figure)
{
    if (!dosbox_keys_possible())
        GTEST_SKIP() << "DOSBox, Xvfb or xdotool is not installed";
    struct row {
        const char *what;
        int games;   // 0: the sample collection
        int memsize;
        const char *refusal;   // null: the menu, shown and left with Esc
    };
    const row rows[] = {
        {"the sample", 0, 2, nullptr},
        {"a full grid", COLLECTION_GAMES, 2, nullptr},
        {"5,000 games", 5000, 2, nullptr},
        {"memsize 1", COLLECTION_GAMES, 1,
         "BRIVANE needs at least 824 KB of extended memory (through HIMEM, or above 1 MB).\r\n"},
    };
    for (const row &r : rows) {
        scratch_directory scratch;
        const std::string disk = scratch.path() + "/c";
        fs::create_directory(disk);
        fs::copy_file(EXE, disk + "/BRIVANE.EXE");
        fs::copy_file(FONT, disk + "/VEVA12.CHR");
        if (r.games == 0)
            fs::copy_file(COLLECTION + "/DATABASE.TXT", disk + "/DATABASE.TXT");
        else
            std::ofstream(disk + "/DATABASE.TXT", std::ios::binary)
                << collection_database_generate(r.games);
        command_result session = dosbox_run(
            scratch, {.autoexec = "BRIVANE -WITHINBATCH > OUT.TXT\n" + errorlevel_lines(),
                      .sections = "[dosbox]\nmemsize=" + std::to_string(r.memsize) + "\n",
                      .keys = r.refusal ? "" : "menu Escape"});
        std::string out = read_or_none(disk + "/OUT.TXT");
        EXPECT_EQ(errorlevel_read(disk), 1) << r.what << ": " << out;
        if (r.refusal) {
            EXPECT_EQ(out, r.refusal) << r.what;
            EXPECT_EQ(read_or_none(disk + "/BRIVANE.INI"), "(none)") << r.what;
        } else {
            EXPECT_EQ(session.err, "") << r.what << ": " << out;
            EXPECT_EQ(out.find("memory"), std::string::npos) << r.what << ": " << out;
            EXPECT_NE(read_or_none(disk + "/BRIVANE.INI"), "(none)") << r.what;
        }
    }
}

}   // namespace
