// The launcher against broken files on the headless host: a VANERUN.BAT or BRIVANE.INI that
// cannot be written, a DATABASE.TXT that cannot be read or holds odd bytes, huge or many
// lines, and every truncation of the font. Each gives its message and exit code and loses
// none of the user's files.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "render/filechr.h"
#include "memory.h"
#include "support.h"

namespace {

constexpr const char *BANNER = "brivane 0.1: a menu for collections of DOS games\r\n"
                               "Pick a game with the keys or the joystick; Esc leaves.\r\n"
                               "\r\n";
constexpr const char *GATHERING = "Error gathering items from database.\r\n";
constexpr const char *CANNOT_WRITE = "Error: Couldn't write to VANERUN.BAT. Is it read-only?\r\n";
constexpr const char *EPILOGUE = "C:\r\nCD C:\\\r\n";
// The database reader takes a line in pieces of at most this many characters.
constexpr size_t LINE_PIECE = 89;

constexpr const char *ONE_GAME = "Alpha\r\n"
                                 "---ACTION--- Play\r\n"
                                 "CD \\GAMES\\ALPHA\r\n"
                                 "ALPHA.EXE\r\n"
                                 "---ACTION--- Setup\r\n"
                                 "SETUP.EXE\r\n"
                                 "---ENDGAME---\r\n";
constexpr const char *ONE_GAME_RUN = "CD \\GAMES\\ALPHA\r\nALPHA.EXE\r\nC:\r\nCD C:\\\r\n";

// What a user left from an earlier run; a BRIVANE.INI the program would rewrite in full.
constexpr const char *OLD_VANERUN = "OLD.EXE\r\n";
constexpr const char *OLD_SETTINGS = "[brivane]\r\nfading_enabled=0\r\n";

std::string with_cr_only(std::string text)
{
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.erase(at + 1, 1);
    return text;
}

// A collection directory with the program's font, an old VANERUN.BAT and BRIVANE.INI, in
// which the launcher runs headless with an input script.
struct collection {
    scratch_directory dir;

    collection()
    {
        dir.write("VEVA12.CHR", file_read(BRIVANE_FONT_PATH));
        dir.write("VANERUN.BAT", OLD_VANERUN);
        dir.write("BRIVANE.INI", OLD_SETTINGS);
    }

    // A run that reads for ever is stopped after 60 s and shows as status 124.
    command_result run(const std::string &script, const std::string &limits = "")
    {
        dir.write("script.txt", script);
        return command_run(
            dir, "(" + limits +
                     " exec timeout 60 env -u BRIVANE_CAPTURE -u BRIVANE_DOS_PATH "
                     "BRIVANE_HOST=headless BRIVANE_INPUT=script.txt '" BRIVANE_LAUNCHER_PATH
                     "' -WITHINBATCH)");
    }

    std::string at(const std::string &name) const { return dir.path() + "/" + name; }
    std::string file(const std::string &name) const { return file_read(at(name)); }
    // What name is without following a symlink: "none", "directory", "symlink" or "file".
    std::string kind(const std::string &name) const
    {
        struct stat st;
        if (lstat(at(name).c_str(), &st) != 0)
            return "none";
        return S_ISDIR(st.st_mode) ? "directory" : S_ISLNK(st.st_mode) ? "symlink" : "file";
    }
    void directory(const std::string &name) const { ASSERT_EQ(mkdir(at(name).c_str(), 0755), 0); }
    void full_device(const std::string &name) const
    {
        ASSERT_EQ(symlink("/dev/full", at(name).c_str()), 0);
    }
};

// A disk with room for files of 1 KiB: the launcher's messages fit, VANERUN.BAT of a long
// action and a complete BRIVANE.INI do not.
constexpr const char *DISK_FULL = "trap '' XFSZ; ulimit -f 1;";

// A game whose one action is longer than DISK_FULL lets a file grow.
std::string long_game()
{
    std::string game = "Alpha\r\n---ACTION--- Play\r\n";
    for (int i = 0; i < 40; i++)
        game += "ECHO line " + std::to_string(i) + " of a long action\r\n";
    return game + "---ENDGAME---\r\n";
}

using obstruction = std::function<void(const collection &)>;

}   // namespace

TEST(faults, a_vanerun_that_cannot_be_created_or_written_is_reported_and_the_old_one_kept)
{
    struct batch_case {
        const char *what;
        obstruction obstruct;
        const char *limits;
        const char *vanerun_kind;   // what VANERUN.BAT is afterwards
    };
    const batch_case cases[] = {
        {"VANERUN.BAT a directory",
         [](const collection &c) {
             std::remove(c.at("VANERUN.BAT").c_str());
             c.directory("VANERUN.BAT");
         },
         "", "directory"},
        // Fixed fault: a link to a device was replaced by the written file.
        {"VANERUN.BAT a link to a device",
         [](const collection &c) {
             std::remove(c.at("VANERUN.BAT").c_str());
             c.full_device("VANERUN.BAT");
         },
         "", "symlink"},
        {"a full disk", [](const collection &) {}, DISK_FULL, "file"},
    };
    for (const batch_case &k : cases) {
        collection c;
        c.dir.write("DATABASE.TXT", long_game());
        k.obstruct(c);
        command_result r = c.run("60 tap RETURN\n", k.limits);
        EXPECT_EQ(r.status, 1) << k.what;
        EXPECT_EQ(r.out, std::string(BANNER) + CANNOT_WRITE) << k.what;
        EXPECT_EQ(c.kind("VANERUN.BAT"), k.vanerun_kind) << k.what;
        if (c.kind("VANERUN.BAT") == "file") {
            EXPECT_EQ(c.file("VANERUN.BAT"), OLD_VANERUN) << k.what;
        }
        // The launcher's own new file is gone.
        EXPECT_EQ(c.kind("VANERUN.~00"), "none") << k.what;
    }
}

TEST(faults, settings_that_cannot_be_saved_end_the_run_normally_and_keep_the_old_bytes)
{
    struct settings_case {
        const char *what;
        obstruction obstruct;
        const char *limits;
        bool saved;
    };
    const settings_case cases[] = {
        {"nothing in the way", [](const collection &) {}, "", true},
        // Another launcher's file under way, or one left by a run that was stopped.
        {"BRIVANE.~00 taken", [](const collection &c) { c.directory("BRIVANE.~00"); }, "", true},
        {"a full disk", [](const collection &) {}, DISK_FULL, false},
    };
    for (const settings_case &k : cases) {
        collection c;
        c.dir.write("DATABASE.TXT", ONE_GAME);
        k.obstruct(c);
        command_result r = c.run("60 tap RETURN\n", k.limits);
        EXPECT_EQ(r.status, 0) << k.what;
        EXPECT_EQ(r.out, "") << k.what;
        EXPECT_EQ(c.file("VANERUN.BAT"), ONE_GAME_RUN) << k.what;
        EXPECT_EQ(c.file("BRIVANE.INI") != OLD_SETTINGS, k.saved) << k.what;
        EXPECT_EQ(c.kind("BRIVANE.~01"), "none") << k.what;
    }
}

// Fixed fault: two launchers launching and leaving at once in one collection both used the
// fixed names VANERUN.NEW and BRIVANE.NEW; the one whose rename then found its file gone
// removed the old file, so a launcher ended with 0 and no VANERUN.BAT, and BRIVANE.INI was
// lost. Now every round leaves both files whole.
TEST(faults, two_launchers_at_once_leave_both_files_whole)
{
    constexpr int ROUNDS = 40;
    collection c;
    c.dir.write("DATABASE.TXT", ONE_GAME);
    c.dir.write("script.txt", "60 tap RETURN\n");
    const std::string launcher =
        "timeout 60 env -u BRIVANE_CAPTURE -u BRIVANE_DOS_PATH "
        "BRIVANE_HOST=headless BRIVANE_INPUT=script.txt '" BRIVANE_LAUNCHER_PATH "' -WITHINBATCH";
    for (int round = 0; round < ROUNDS; round++) {
        SCOPED_TRACE(round);
        command_result r = command_run(c.dir, "(" + launcher + " & " + launcher +
                                                  " & wait %1; a=$?; wait %2; b=$?; echo $a $b)");
        EXPECT_EQ(r.out, "0 0\n");
        EXPECT_EQ(c.file("VANERUN.BAT"), ONE_GAME_RUN);
        const std::string settings = c.file("BRIVANE.INI");
        EXPECT_EQ(settings.rfind("[brivane]\r\nfading_enabled=0\r\n", 0), 0u);
        EXPECT_NE(settings.find("colour_status_bar_error_text=#FFCC99\r\n\r\n"), std::string::npos);
        EXPECT_EQ(c.kind("VANERUN.~00"), "none");
        EXPECT_EQ(c.kind("BRIVANE.~00"), "none");
    }
}

// Fixed faults: a BRIVANE.INI or DATABASE.TXT that was a device, a pipe or a sparse file of
// NULs was read for ever (or, a pipe, waited on). Now the database is one that cannot be
// acquired or read, with its message, and the settings take their defaults and stay as they
// are: the menu runs and launches.
TEST(faults, files_that_never_end_are_not_read_for_ever)
{
    const auto sparse = [](const collection &c, const char *name) {
        std::FILE *f = std::fopen(c.at(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        // A terabyte of NULs that takes no room.
        ASSERT_EQ(truncate(c.at(name).c_str(), 1LL << 40), 0);
    };
    const auto device = [](const collection &c, const char *name) {
        std::remove(c.at(name).c_str());
        ASSERT_EQ(symlink("/dev/zero", c.at(name).c_str()), 0);
    };
    const auto pipe = [](const collection &c, const char *name) {
        std::remove(c.at(name).c_str());
        ASSERT_EQ(mkfifo(c.at(name).c_str(), 0666), 0);
    };
    const struct {
        const char *what;
        std::function<void(const collection &, const char *)> make;
        const char *database_message;
    } kinds[] = {
        {"a sparse file of NULs", sparse, "Error reading near .\r\n"},
        {"a link to /dev/zero", device, "Couldn't acquire file DATABASE.TXT.\r\n"},
        {"a pipe", pipe, "Couldn't acquire file DATABASE.TXT.\r\n"},
    };
    for (const auto &k : kinds) {
        collection as_database;
        k.make(as_database, "DATABASE.TXT");
        command_result r = as_database.run("60 tap RETURN\n");
        EXPECT_EQ(r.status, 1) << k.what;
        EXPECT_EQ(r.out, std::string(k.database_message) + BANNER + GATHERING) << k.what;
        EXPECT_EQ(as_database.file("VANERUN.BAT"), OLD_VANERUN) << k.what;

        collection as_settings;
        as_settings.dir.write("DATABASE.TXT", ONE_GAME);
        const std::string kind_before =
            (k.make(as_settings, "BRIVANE.INI"), as_settings.kind("BRIVANE.INI"));
        r = as_settings.run("60 tap RETURN\n");
        EXPECT_EQ(r.status, 0) << k.what;
        EXPECT_EQ(r.out, "") << k.what;
        EXPECT_EQ(as_settings.file("VANERUN.BAT"), ONE_GAME_RUN) << k.what;
        EXPECT_EQ(as_settings.kind("BRIVANE.INI"), kind_before) << k.what;
        EXPECT_EQ(as_settings.kind("BRIVANE.~00"), "none") << k.what;
    }
}

// A NUL ends what the reader takes of its line; the lines after it are read as ever.
// A CR-only file is one line, read in pieces of 89 characters: the short one here is one game
// named by its first piece, with no actions (its second piece, "---", reads as a comment); a
// longer one stops at the first piece that is text inside a game. So does a line of 10 MB.
TEST(faults, odd_databases_give_a_message_or_a_menu_and_lose_no_file)
{
    const std::string ten_megabytes(10'000'000, 'x');
    std::string many_lines = "Alpha\r\n---ACTION--- Play\r\n";
    std::string many_lines_run;
    for (int i = 0; i < 100'000; i++) {
        many_lines += "L" + std::to_string(i) + "\r\n";
        many_lines_run += "L" + std::to_string(i) + "\r\n";
    }
    many_lines += "---ENDGAME---\r\n";
    constexpr char NUL_DATABASE[] = "Alpha\r\n---ACTION--- Play\r\nALPHA.EXE\0 -X\r\nTHIRD.EXE\r\n"
                                    "---ENDGAME---\r\nBra\0vo\r\n---ACTION--- Play\r\nB.EXE\r\n"
                                    "---ENDGAME---\r\n";
    const std::string nul_database(NUL_DATABASE, sizeof NUL_DATABASE - 1);
    const std::string cr_short = with_cr_only(ONE_GAME);
    const std::string cr_long = cr_short + cr_short + cr_short;
    // The third piece of cr_long, which starts inside the first copy's "---ENDGAME---".
    const std::string cr_long_third = cr_long.substr(2 * LINE_PIECE, LINE_PIECE);
    ASSERT_EQ(cr_long_third.substr(0, 8), "GAME---\r");

    struct database_case {
        const char *what;
        const std::string *database;   // null: DATABASE.TXT is a directory
        const char *script;
        int status;
        std::string out;
        std::string vanerun;   // OLD_VANERUN: left as it was
    };
    const database_case cases[] = {
        {"a directory", nullptr, "60 tap RETURN\n", 1,
         std::string("Couldn't acquire file DATABASE.TXT.\r\n") + BANNER + GATHERING, OLD_VANERUN},
        {"a NUL in a line", &nul_database, "60 tap RETURN\n", 0, "",
         std::string("ALPHA.EXE\r\nTHIRD.EXE\r\n") + EPILOGUE},
        {"a NUL in a name", &nul_database, "60 tap B\n70 tap RETURN\n", 0, "",
         std::string("B.EXE\r\n") + EPILOGUE},
        // Enter finds no action to run; Esc leaves.
        {"CR-only, two pieces", &cr_short, "60 tap RETURN\n80 tap ESC\n", 1, BANNER, OLD_VANERUN},
        {"CR-only, four pieces", &cr_long, "60 tap RETURN\n", 1,
         "Unexpected text near: " + cr_long_third + ".\r\n" + BANNER + GATHERING, OLD_VANERUN},
        {"a 10 MB line", &ten_megabytes, "60 tap RETURN\n", 1,
         "Unexpected text near: " + ten_megabytes.substr(0, LINE_PIECE) + ".\r\n" + BANNER +
             GATHERING,
         OLD_VANERUN},
        {"an action of 100,000 lines", &many_lines, "60 tap RETURN\n", 0, "",
         many_lines_run + EPILOGUE},
    };
    for (const database_case &k : cases) {
        collection c;
        if (k.database)
            c.dir.write("DATABASE.TXT", *k.database);
        else
            c.directory("DATABASE.TXT");
        command_result r = c.run(k.script);
        EXPECT_EQ(r.status, k.status) << k.what;
        EXPECT_EQ(r.out, k.out) << k.what;
        // The host may explain a file it could not use on standard error; a run that
        // launches has nothing to explain.
        if (k.status == 0) {
            EXPECT_EQ(r.err, "") << k.what;
        }
        EXPECT_EQ(c.file("VANERUN.BAT"), k.vanerun) << k.what;
        // The settings are written only by a menu that ran.
        EXPECT_EQ(c.file("BRIVANE.INI") != OLD_SETTINGS, k.out.find(GATHERING) == std::string::npos)
            << k.what;
    }
}

class font_faults : public fresh_state {};

TEST_F(font_faults, every_truncation_of_the_font_is_refused_and_the_whole_file_loads)
{
    const std::string font = file_read(BRIVANE_FONT_PATH);
    ASSERT_GT(font.size(), static_cast<size_t>(CHR_FONT_HEADER_BYTES));
    scratch_directory dir;
    const unsigned long outstanding = memory_blocks_outstanding();
    for (size_t length = 0; length < font.size(); length++) {
        const std::string path = dir.write("VEVA12.CHR", font.substr(0, length));
        chr_font *loaded = chr_font_load(path.c_str());
        EXPECT_EQ(loaded, nullptr) << length << " of " << font.size() << " bytes";
        if (loaded)
            chr_font_free(loaded);
    }
    EXPECT_EQ(memory_blocks_outstanding(), outstanding);
    chr_font *loaded = chr_font_load(dir.write("VEVA12.CHR", font).c_str());
    ASSERT_NE(loaded, nullptr);
    chr_font_free(loaded);
}

TEST(faults, a_truncated_font_stops_the_program_with_an_initialisation_error)
{
    const std::string font = file_read(BRIVANE_FONT_PATH);
    const size_t n = font.size();
    const size_t header = CHR_FONT_HEADER_BYTES;
    for (size_t length : {size_t{0}, size_t{1}, header - 1, header, header + 1, n / 2, n - 1, n}) {
        collection c;
        c.dir.write("DATABASE.TXT", ONE_GAME);
        c.dir.write("VEVA12.CHR", font.substr(0, length));
        command_result r = c.run("60 tap RETURN\n");
        if (length == n) {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(c.file("VANERUN.BAT"), ONE_GAME_RUN);
            continue;
        }
        EXPECT_EQ(r.status, 1) << length << " of " << n << " bytes";
        EXPECT_EQ(r.out, std::string(BANNER) + "Initialisation error.\r\n") << length;
        EXPECT_EQ(c.file("VANERUN.BAT"), OLD_VANERUN) << length;
        EXPECT_EQ(c.file("BRIVANE.INI"), OLD_SETTINGS) << length;
    }
}
