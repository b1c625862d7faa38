// Tests of brivane-tool as a user runs it: the listing, the messages, the exit codes.
#include <string>

#include "support.h"

namespace {

// Runs brivane-tool with the arguments (already quoted for the shell) in directory dir.
command_result tool(const scratch_directory &dir, const std::string &arguments)
{
    return command_run(dir, "'" BRIVANE_TOOL_PATH "' " + arguments);
}

}   // namespace

TEST(tool_check, lists_the_games_in_walking_order_and_sums_up)
{
    scratch_directory dir;
    dir.write("DATABASE.TXT", "Alpha\n---ACTION--- Play\nALPHA.EXE\n---ENDGAME---\n"
                              "Zed\n---SLOT--- B1\n---ENDGAME---\n"
                              "Beta\r\n---SLOT--- A2\r\n---ENDGAME---\r\n");
    command_result r = tool(dir, "check");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "A1 Alpha\nA2 Beta\nB1 Zed\n3 games on a 2 by 2 grid\n");
    EXPECT_EQ(r.err, "");
}

TEST(tool_check, reads_the_file_it_is_given)
{
    scratch_directory dir;
    dir.write("mine.txt", "Only\n---SLOT--- C2\n");
    command_result r = tool(dir, "check mine.txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "C2 Only\n1 games on a 3 by 2 grid\n");
}

TEST(tool_check, prints_the_readers_message_on_failure)
{
    scratch_directory dir;
    dir.write("DATABASE.TXT", "G\n---SLOT--- a1\n");
    command_result r = tool(dir, "check");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Unexpected text near: ---SLOT---a1. Please check syntax.\r\n");

    r = tool(dir, "check missing.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Couldn't acquire file missing.txt.\r\n");
    EXPECT_NE(r.err.find("no games"), std::string::npos) << r.err;
}

TEST(tool_check, names_the_games_that_do_not_fit_on_standard_error)
{
    scratch_directory dir;
    std::string text;
    for (int i = 0; i < 236; i++)
        text += "game " + std::to_string(i) + "\n---ENDGAME---\n";
    dir.write("DATABASE.TXT", text);
    command_result r = tool(dir, "check");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, 9), "A1 game 0");
    EXPECT_NE(r.out.find("Z9 game 233\n234 games on a 26 by 9 grid\n"), std::string::npos);
    EXPECT_NE(r.err.find("game 234\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("game 235\n"), std::string::npos) << r.err;
}

TEST(tool_check, explains_itself)
{
    scratch_directory dir;
    for (const char *arguments : {"--help", "check --help"}) {
        command_result r = tool(dir, arguments);
        EXPECT_EQ(r.status, 0) << arguments;
        EXPECT_NE(r.out.find("check [FILE]"), std::string::npos) << arguments;
    }
    EXPECT_EQ(tool(dir, "").status, 2);
    EXPECT_EQ(tool(dir, "frobnicate").status, 2);
    EXPECT_EQ(tool(dir, "check a b").status, 2);
}
