// Tests of brivane-tool as a user runs it: the listing, the messages, the exit codes.
#include <filesystem>
#include <string>

#include "support.h"

namespace {

// Runs brivane-tool with the arguments (already quoted for the shell) in directory dir.
command_result tool(const scratch_directory &dir, const std::string &arguments)
{
    // The quotes keep a tool path with spaces in one piece. The arguments stay outside them, so
    // the shell splits "check mine.txt" into two words.
    return command_run(dir, "'" BRIVANE_TOOL_PATH "' " + arguments);
}

}   // namespace

TEST(tool_check, lists_the_games_in_walking_order_and_sums_up)
{
    scratch_directory dir;
    // Alpha asks for no slot and ends up in A1, which neither of the others claims. Zed stands
    // before Beta in the file but after it in the slots, so listing in file order would fail the
    // test. Beta's lines end in CR LF, and no CR may reach the listing.
    dir.write("DATABASE.TXT", "Alpha\n---ACTION--- Play\nALPHA.EXE\n---ENDGAME---\n"
                              "Zed\n---SLOT--- B1\n---ACTION--- Play\nZED.EXE\n---ENDGAME---\n"
                              "Beta\r\n---SLOT--- A2\r\n---ACTION--- Play\r\nBETA.EXE\r\n"
                              "---ENDGAME---\r\n");
    command_result r = tool(dir, "check");
    EXPECT_EQ(r.status, 0);
    // The order is by letter, then by number. The grid spans the furthest letter and number in
    // use: B and 2 give 2 by 2, although B2 holds no game.
    EXPECT_EQ(r.out, "A1 Alpha\nA2 Beta\nB1 Zed\n3 games on a 2 by 2 grid\n");
    EXPECT_EQ(r.err, "");
}

TEST(tool_check, reads_the_file_it_is_given)
{
    scratch_directory dir;
    // The directory has no DATABASE.TXT, so falling back to the default name would fail here. The
    // game also ends with the file, with no ---ENDGAME--- line.
    dir.write("mine.txt", "Only\n---SLOT--- C2\n");
    command_result r = tool(dir, "check mine.txt");
    EXPECT_EQ(r.status, 0);
    // C is the third letter, hence 3 by 2 for a single game. The summary keeps the plural for a
    // count of one.
    EXPECT_EQ(r.out, "C2 Only\n1 games on a 3 by 2 grid\n");
}

// Fixed fault: the reader's message came without the line it stopped at, which a long file
// leaves to be searched for by hand.
TEST(tool_check, prints_the_readers_message_on_failure_after_the_line_it_stopped_at)
{
    scratch_directory dir;
    const struct {
        // A std::string, because the last case holds a NUL byte: the explicit length of 5 keeps
        // the "x" and the line end behind it, which a plain C string would lose.
        std::string text;
        const char *out;
    } CASES[] = {
        {"G\n---SLOT--- a1\n",
         "DATABASE.TXT:2: Unexpected text near: ---SLOT---a1. Please check syntax.\r\n"},
        {"--- a note\n\n---ACTION--- Play\n",
         "DATABASE.TXT:3: Unexpected text near: ---ACTION---Play. Expected game name.\r\n"},
        {"G\r\n---ACTION--- Play\r\nG.EXE\r\n---ENDGAME---\r\nH\r\nstray\r\n",
         "DATABASE.TXT:6: Unexpected text near: stray.\r\n"},
        {"G\n---SLOT--- A1\n---SLOT--- A2\n",
         "DATABASE.TXT:3: G has too many ---SLOT--- lines.\r\n"},
        {"G\n---GRAPHIC---\n!!!!\n\n---ENDGAME---\n",
         "DATABASE.TXT:5: Failure decoding base64 encoded image for G.\r\n"},
        {"G\n---GRAPHIC---\n" + std::string(3000, 'A') + "\n" + std::string(700, 'A') + "\n",
         "DATABASE.TXT:4: Base64 encoded text exceeds known sanity limits for G.\r\n"},
        {std::string("G\n\0x\n", 5), "DATABASE.TXT:2: Error reading near .\r\n"},
    };
    for (const auto &c : CASES) {
        dir.write("DATABASE.TXT", c.text);
        command_result r = tool(dir, "check");
        EXPECT_EQ(r.status, 1) << c.out;
        // Comparing the whole of standard output also shows that no part of a listing comes before
        // the message. The reader's messages end in CR LF, unlike the lines of the listing.
        EXPECT_EQ(r.out, c.out);
    }

    // With no file to read there is no line to name, so the message has no "name:line:" prefix.
    // Standard error adds a remark of its own.
    command_result r = tool(dir, "check missing.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Couldn't acquire file missing.txt.\r\n");
    EXPECT_NE(r.err.find("no games"), std::string::npos) << r.err;
}

TEST(tool_check, names_the_games_that_do_not_fit_on_standard_error)
{
    scratch_directory dir;
    std::string text;
    // The grid has 26 letters by 9 numbers, 234 slots. With 236 games numbered from 0, game 233
    // takes the last slot, Z9, and games 234 and 235 are left over.
    for (int i = 0; i < 236; i++)
        text += "game " + std::to_string(i) + "\n---ENDGAME---\n";
    dir.write("DATABASE.TXT", text);
    command_result r = tool(dir, "check");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, 9), "A1 game 0");
    // Searching for both lines as one string shows that the summary follows Z9 directly, with no
    // leftover game listed between them.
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
    // Exit code 2 marks a wrong command line (no command, an unknown one, a file too many), apart
    // from the 1 of a file that does not read.
    EXPECT_EQ(tool(dir, "").status, 2);
    EXPECT_EQ(tool(dir, "frobnicate").status, 2);
    EXPECT_EQ(tool(dir, "check a b").status, 2);
}

TEST(tool_check, warns_on_standard_error_with_the_line_of_what_reads_but_will_not_work)
{
    const struct {
        const char *what;
        // The byte-order mark is a literal of its own because a hex escape takes in every hex
        // digit after it: \xBF followed directly by the A of Alpha would be read as one longer
        // number.
        std::string text;
        std::string warning;   // the whole line on standard error
    } CASES[] = {
        {"a byte-order mark",
         "\xEF\xBB\xBF"
         "Alpha\r\n",
         "DATABASE.TXT:1: warning: the file starts with a byte-order mark"},
        {"a name the font cannot draw", "Alpha\n---ENDGAME---\nCaf\xE9\n",
         "DATABASE.TXT:3: warning: the name \"Caf\xE9\" has bytes the font cannot draw (0xE9)"},
        {"an action name the font cannot draw", "Alpha\n---ACTION--- Play \x01\nA.EXE\n",
         "DATABASE.TXT:2: warning: the action \"Play \x01\" has bytes the font cannot draw (0x01)"},
        {"a control byte in a command", "Alpha\n---ACTION--- Play\nA.EXE\x1A\n",
         "DATABASE.TXT:3: warning: control bytes (0x1A) in a command line of \"Alpha\""},
        {"two games of one name", "Alpha\n---ENDGAME---\n\nAlpha\n",
         "DATABASE.TXT:4: warning: a second game named \"Alpha\" (the first is at line 1)"},
        {"a game swallowed by the commands of the one before",
         "Alpha\n---ACTION--- Play\nCD \\GAMES\\ALPHA\nALPHA.EXE\nBeta Game\n---ACTION--- Play\n"
         "BETA.EXE\n---ENDGAME---\n",
         "DATABASE.TXT:5: warning: \"Beta Game\" reads like a game's name among the commands of "
         "\"Alpha\": is a ---ENDGAME--- missing before it?"},
        {"a game swallowed by the picture of the one before",
         "Alpha\n---GRAPHIC---\nB" + std::string(458, 'A') + "\nBeta\n---SLOT--- B1\n",
         "DATABASE.TXT:4: warning: \"Beta\" reads like a game's name after the end of the picture "
         "of \"Alpha\": "
         "is a ---ENDGAME--- missing before it?"},
        // Fixed fault: a game with nothing to choose in its pane passed --strict.
        {"a game with no actions", "Alpha\n---ACTION--- Play\nA.EXE\n---ENDGAME---\nBeta\n",
         "DATABASE.TXT:5: warning: \"Beta\" has no ---ACTION---"},
        {"a space in a picture", "Alpha\n---GRAPHIC---\n" + std::string(3000, 'A') + " AAAA\n",
         "DATABASE.TXT:3: warning: a line of the picture of \"Alpha\" holds characters that are "
         "not base64"},
    };
    for (const auto &c : CASES) {
        scratch_directory dir;
        dir.write("DATABASE.TXT", c.text);
        command_result r = tool(dir, "check");
        EXPECT_EQ(r.status, 0) << c.what << r.out;
        // This is a search, not a comparison, so a text may draw further warnings besides the one
        // its case is about.
        EXPECT_NE(r.err.find(c.warning), std::string::npos) << c.what << "\n" << r.err;
        // The same file is run twice: the first run shows that a warning alone leaves the exit
        // code at 0, the second that --strict turns it into 1.
        r = tool(dir, "check --strict");
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.err.find("and --strict makes"), std::string::npos) << c.what << r.err;
    }
}

TEST(tool_check, warnings_leave_the_listing_the_message_and_the_exit_code_as_they_were)
{
    scratch_directory dir;
    // The repeated name draws a warning, yet both games keep their slots and standard output holds
    // nothing but the listing.
    dir.write("DATABASE.TXT", "Alpha\n---ENDGAME---\nAlpha\n");
    command_result r = tool(dir, "check");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "A1 Alpha\nA2 Alpha\n2 games on a 1 by 2 grid\n");
    // A file that does not read: the reader's message, exit code 1, and the warning that
    // explains it.
    dir.write("DATABASE.TXT", "\xEF\xBB\xBF---\r\nAlpha\r\n");
    r = tool(dir, "check");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "DATABASE.TXT:2: Unexpected text near: Alpha.\r\n");
    EXPECT_NE(r.err.find("DATABASE.TXT:1: warning: the file starts with a byte-order mark"),
              std::string::npos)
        << r.err;
    // The counterpart of the cases above: a file with nothing to warn about passes --strict and
    // leaves standard error empty.
    dir.write("DATABASE.TXT", "Alpha\r\n---ACTION--- Play\r\nA.EXE\r\n---ENDGAME---\r\n");
    r = tool(dir, "check --strict");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

TEST(tool_check, with_a_root_it_follows_each_action_to_the_programs_it_runs)
{
    scratch_directory dir;
    // The folder doom is in lower case on disk while the database says C:\Games\Doom, so names
    // have to match whatever their case, as in DOS.
    for (const char *folder : {"c/GAMES/KEEN", "c/GAMES/doom", "c/MENU"})
        std::filesystem::create_directories(dir.path() + "/" + folder);
    for (const char *file : {"c/GAMES/KEEN/KEEN.EXE", "c/GAMES/KEEN/SETUP.COM",
                             "c/GAMES/KEEN/START.BAT", "c/GAMES/doom/doom2.exe"})
        dir.write(file, "x");
    // The database below the root: its batch file starts in C:\MENU.
    dir.write("c/MENU/DATABASE.TXT",
              "Keen\n---ACTION--- Play\nCD \\GAMES\\KEEN\nKEEN /NOSOUND\n"   // .EXE found
              "---ACTION--- Setup\n@cd ..\\games\\keen\nSETUP > NUL\n"       // relative, .COM
              "---ACTION--- Start\nCD\\GAMES\\KEEN\nCALL START.BAT\nECHO done | MORE\n"
              "---ACTION--- Wrong\nCD \\GAMES\\KEEN\nSTART\nKEEN.TXT\n"
              "---ENDGAME---\n"
              "Doom\n---ACTION--- Play\nC:\nCD C:\\Games\\Doom\nDOOM2.EXE\nD:\nCD \\ELSEWHERE\n"
              "---ACTION--- Lost\nCD \\GAMES\\QUAKE\nQUAKE.EXE\n"
              "---ACTION--- Here\nMISSING.EXE\n"
              "---ENDGAME---\n");
    // The folder c stands for the root of drive C:, so c/MENU is seen as \MENU. The database's own
    // path is given as seen from the test directory, not from the root.
    command_result r = tool(dir, "check --root c c/MENU/DATABASE.TXT");
    EXPECT_EQ(r.status, 0) << r.err;
    // MORE is a program of DOS's own, but DOSBox has none.
    EXPECT_EQ(r.err,
              "c/MENU/DATABASE.TXT:11: warning: \"Start\" runs MORE, which is not in "
              "\\GAMES\\KEEN under c\n"
              "c/MENU/DATABASE.TXT:14: warning: \"Wrong\" runs the batch file START.BAT without "
              "CALL: DOS does not come back from it to the lines that return to the menu\n"
              "c/MENU/DATABASE.TXT:15: warning: \"Wrong\" runs KEEN.TXT, which is not in "
              "\\GAMES\\KEEN under c\n"
              "c/MENU/DATABASE.TXT:22: warning: \"Play\" changes to drive D:, which --root does "
              "not hold: its lines are not followed\n"
              "c/MENU/DATABASE.TXT:25: warning: \"Lost\" changes to \\GAMES\\QUAKE, which is not "
              "a folder under c\n"
              "c/MENU/DATABASE.TXT:28: warning: \"Here\" runs MISSING.EXE, which is not in "
              "\\MENU under c\n");
    // A root that does not exist counts as a wrong command line, not as a warning, even though the
    // database itself can be read.
    EXPECT_EQ(tool(dir, "check --root missing c/MENU/DATABASE.TXT").status, 2);
}
