// Whole sessions of the launcher on the headless host: start-up, a launch, leaving, and every
// way out with its message and exit code.
#include <sys/stat.h>

#include <string>

#include "support.h"

namespace {

constexpr const char *ONE_GAME = "Alpha\r\n"
                                 "---ACTION--- Play\r\n"
                                 "CD \\GAMES\\ALPHA\r\n"
                                 "ALPHA.EXE\r\n"
                                 "---ACTION--- Setup\r\n"
                                 "SETUP.EXE\r\n"
                                 "---ENDGAME---\r\n";

// A collection directory with the program's font, a database and a script.
class session_test : public ::testing::Test {
protected:
    scratch_directory dir;

    void SetUp() override { dir.write("VEVA12.CHR", file_read(BRIVANE_FONT_PATH)); }

    command_result run(const std::string &script, const std::string &arguments = "-WITHINBATCH",
                       const std::string &environment = "")
    {
        dir.write("script.txt", script);
        return command_run(dir, "env -u BRIVANE_CAPTURE -u BRIVANE_DOS_PATH BRIVANE_HOST=headless "
                                "BRIVANE_INPUT=script.txt " + environment + " '" +
                                    BRIVANE_LAUNCHER_PATH "' " + arguments);
    }

    std::string file(const std::string &name) { return file_read(dir.path() + "/" + name); }
    bool exists(const std::string &name)
    {
        struct stat st;
        return stat((dir.path() + "/" + name).c_str(), &st) == 0;
    }
};

} // namespace

TEST_F(session_test, enter_on_a_game_writes_its_first_action_and_ends_with_0)
{
    dir.write("DATABASE.TXT", ONE_GAME);
    command_result r = run("60 tap RETURN\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(file("VANERUN.BAT"), "CD \\GAMES\\ALPHA\r\nALPHA.EXE\r\nC:\r\nCD C:\\\r\n");
    EXPECT_NE(file("BRIVANE.INI").find("[brivane]\r\n"), std::string::npos);
}

TEST_F(session_test, the_epilogue_returns_to_the_programs_directory)
{
    dir.write("DATABASE.TXT", ONE_GAME);
    command_result r = run("60 tap RETURN\n", "-WITHINBATCH",
                           "'BRIVANE_DOS_PATH=D:\\MENUS\\DOS\\BRIVANE.EXE'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(file("VANERUN.BAT"), "CD \\GAMES\\ALPHA\r\nALPHA.EXE\r\nD:\r\nCD D:\\MENUS\\DOS\r\n");
}

TEST_F(session_test, escape_from_the_grid_ends_with_1_and_the_banner_and_leaves_vanerun_alone)
{
    dir.write("DATABASE.TXT", ONE_GAME);
    dir.write("VANERUN.BAT", "OLD\r\n");
    command_result r = run("60 tap ESC\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("brivane"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - 4), "\r\n\r\n");   // the banner ends with a blank line
    EXPECT_EQ(file("VANERUN.BAT"), "OLD\r\n");
    EXPECT_TRUE(exists("BRIVANE.INI"));
}

TEST_F(session_test, each_way_out_before_the_menu_gives_its_message_and_exit_code_1)
{
    struct way_out {
        const char *database;     // null: no DATABASE.TXT
        const char *arguments;
        const char *environment;
        bool font;
        const char *message;      // the last line printed
    };
    const way_out cases[] = {
        {ONE_GAME, "", "", true, "Consult that file for usage and customisation instructions.\r\n"},
        {ONE_GAME, "-withinbatch", "", true,
         "Consult that file for usage and customisation instructions.\r\n"},
        {ONE_GAME, "-WITHINBATCH", "BRIVANE_DOS_PATH=BRIVANE.EXE", true, "Initialisation error.\r\n"},
        {ONE_GAME, "-WITHINBATCH", "", false, "Initialisation error.\r\n"},
        {nullptr, "-WITHINBATCH", "", true, "Error gathering items from database.\r\n"},
        {"G\r\n---SLOT--- a1\r\n", "-WITHINBATCH", "", true,
         "Error gathering items from database.\r\n"},
    };
    for (const way_out &c : cases) {
        std::remove((dir.path() + "/DATABASE.TXT").c_str());
        std::remove((dir.path() + "/VEVA12.CHR").c_str());
        if (c.database)
            dir.write("DATABASE.TXT", c.database);
        if (c.font)
            dir.write("VEVA12.CHR", file_read(BRIVANE_FONT_PATH));
        command_result r = run("", c.arguments, c.environment);
        EXPECT_EQ(r.status, 1) << c.arguments << " " << c.environment;
        std::string tail = r.out.substr(r.out.size() - std::min(r.out.size(), std::string(c.message).size()));
        EXPECT_EQ(tail, c.message) << r.out;
        EXPECT_FALSE(exists("VANERUN.BAT"));
        EXPECT_FALSE(exists("BRIVANE.INI"));
    }
    // The reader's own message comes first.
    dir.write("DATABASE.TXT", "G\r\n---SLOT--- a1\r\n");
    EXPECT_EQ(run("").out.rfind("Unexpected text near: ---SLOT---a1. Please check syntax.\r\n", 0), 0u);
}

TEST_F(session_test, a_vanerun_that_cannot_be_written_is_reported_with_exit_code_1)
{
    dir.write("DATABASE.TXT", ONE_GAME);
    mkdir((dir.path() + "/VANERUN.BAT").c_str(), 0755);
    command_result r = run("60 tap RETURN\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Error: Couldn't write to VANERUN.BAT. Is it read-only?\r\n"),
              std::string::npos)
        << r.out;
}
