// Tests of brivane-tool scan as a user runs it in a collection's root: which folders become
// games and with what name, actions and picture, which are skipped and why, how --into keeps a
// database byte for byte, and a collection made from nothing that the launcher shows and DOSBox
// runs.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support.h"

namespace {

namespace fs = std::filesystem;

command_result tool(const scratch_directory &dir, const std::string &arguments)
{
    return command_run(dir, "timeout 60 '" BRIVANE_TOOL_PATH "' " + arguments);
}

// A solid picture of width x height in one colour, as a PNG at path under dir.
void picture_make(const scratch_directory &dir, const std::string &path, int width, int height,
                  uint32_t rgb)
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; i++) {
        pixels.push_back(static_cast<uint8_t>(rgb >> 16));
        pixels.push_back(static_cast<uint8_t>(rgb >> 8));
        pixels.push_back(static_cast<uint8_t>(rgb));
    }
    fs::create_directories(fs::path(dir.path() + "/" + path).parent_path());
    ASSERT_TRUE(png_write(dir.path() + "/" + path, width, height, pixels.data()));
}

// The colour at the middle of a game's tile picture as the launcher shows it, through untile;
// 0xFFFFFFFF when it has none.
uint32_t tile_colour(const scratch_directory &dir, const std::string &database,
                     const std::string &game)
{
    command_result r = tool(dir, "untile '" + database + "' '" + game + "' tile.png");
    if (r.status != 0)
        return 0xFFFFFFFF;
    return png_read(dir.path() + "/tile.png").at(38, 18);
}

// A DOS program that leaves an empty file named marker in the folder it runs in and ends with
// errorlevel 0. DOS loads a file without the EXE signature as a .COM whatever its name says.
std::string marker_program(const std::string &marker)
{
    static const char CODE[] = "\xB4\x3C"       // mov ah, 3Ch: create a file
                               "\x31\xC9"       // xor cx, cx: no attributes
                               "\xBA\x14\x01"   // mov dx, name (at 114h)
                               "\xCD\x21"       // int 21h
                               "\x89\xC3"       // mov bx, ax
                               "\xB4\x3E"       // mov ah, 3Eh: close it
                               "\xCD\x21"       // int 21h
                               "\xB8\x00\x4C"   // mov ax, 4C00h
                               "\xCD\x21";      // int 21h
    return std::string(CODE, sizeof CODE - 1) + marker + std::string(1, '\0');
}

}   // namespace

TEST(scan_tool, each_kind_of_game_folder_gets_its_name_and_actions_in_dos_terms)
{
    scratch_directory dir;
    files_make(dir,
               {
                   // FILE_ID.DIZ names it; a setup program beside the game's.
                   {"GAMES/KEEN/KEEN.EXE", "x"},
                   {"GAMES/KEEN/SETUP.EXE", "x"},
                   {"GAMES/KEEN/FILE_ID.DIZ", "\r\n   Commander Keen 4  \r\nGoodbye Galaxy\r\n"},
                   // The programs one folder down, one named like that folder.
                   {"GAMES/DOOM/DOOM2/DOOM2.EXE", "x"},
                   {"GAMES/DOOM/DOOM2/DM.EXE", "a larger program"},
                   {"GAMES/DOOM/README.TXT", "x"},
                   // A start batch file among programs named otherwise: CALL, to come back.
                   {"GAMES/ARCADE/ARC1.EXE", "x"},
                   {"GAMES/ARCADE/ARC2.EXE", "x"},
                   {"GAMES/ARCADE/START.BAT", "x"},
                   // Nothing else to go by: the largest .EXE; SOUND.EXE is a setup.
                   {"GAMES/MIX/SMALL.EXE", "x"},
                   {"GAMES/MIX/LARGE.EXE", "a larger program"},
                   {"GAMES/MIX/TOOL.COM", "a larger program than both"},
                   {"GAMES/MIX/SOUND.EXE", "x"},
                   // Named like its folder: .COM before .EXE, as DOS tries them.
                   {"GAMES/PINBALL/PINBALL.EXE", "x"},
                   {"GAMES/PINBALL/PINBALL.COM", "x"},
                   {"GAMES/PINBALL/EDITOR.EXE", "a larger program"},
                   // A host name in lower case: DOS shows it in upper case. A name from a
                   // folder is in title case (a fixed fault: it stood in DOS's capitals).
                   {"GAMES/tetris/tetris.exe", "x"},
                   // Only an installer: only a Setup action.
                   {"GAMES/INST/INSTALL.EXE", "x"},
               });
    command_result r = tool(dir, "scan GAMES");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Arcade\r\n---ACTION--- Play\r\nCD \\GAMES\\ARCADE\r\nCALL START.BAT\r\n"
                     "---ENDGAME---\r\n\r\n"
                     "Doom\r\n---ACTION--- Play\r\nCD \\GAMES\\DOOM\\DOOM2\r\nDOOM2.EXE\r\n"
                     "---ENDGAME---\r\n\r\n"
                     "Inst\r\n---ACTION--- Setup\r\nCD \\GAMES\\INST\r\nINSTALL.EXE\r\n"
                     "---ENDGAME---\r\n\r\n"
                     "Commander Keen 4\r\n---ACTION--- Play\r\nCD \\GAMES\\KEEN\r\nKEEN.EXE\r\n"
                     "---ACTION--- Setup\r\nCD \\GAMES\\KEEN\r\nSETUP.EXE\r\n---ENDGAME---\r\n\r\n"
                     "Mix\r\n---ACTION--- Play\r\nCD \\GAMES\\MIX\r\nLARGE.EXE\r\n"
                     "---ACTION--- Setup\r\nCD \\GAMES\\MIX\r\nSOUND.EXE\r\n---ENDGAME---\r\n\r\n"
                     "Pinball\r\n---ACTION--- Play\r\nCD \\GAMES\\PINBALL\r\nPINBALL.COM\r\n"
                     "---ENDGAME---\r\n\r\n"
                     "Tetris\r\n---ACTION--- Play\r\nCD \\GAMES\\TETRIS\r\nTETRIS.EXE\r\n"
                     "---ENDGAME---\r\n");
    EXPECT_EQ(r.err, "brivane-tool scan: 7 added, 0 kept, 0 skipped\n");

    // The blocks read as the launcher reads them, and the commands find their programs.
    dir.write("DATABASE.TXT", r.out);
    command_result check = tool(dir, "check --strict --root .");
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_NE(check.out.find("7 games on a 1 by 7 grid"), std::string::npos) << check.out;
}

TEST(scan_tool, folders_dos_cannot_reach_or_without_a_program_are_skipped_with_the_reason)
{
    scratch_directory dir;
    const struct {
        const char *folder;
        const char *reason;
    } CASES[] = {
        {"Long Folder", "holds a space"},
        {"LONGFOLDERNAME", "is not a DOS 8.3 name"},
        {"GAME.TOOLONG", "is not a DOS 8.3 name"},
        {"100%", "a batch file would read as a variable"},
        {"A+B", "holds '+'"},
        {"CON", "the name of a DOS device"},
        {"EMPTY", "no program (.EXE, .COM or .BAT) at its top or in a folder inside it"},
        {"TWO", "programs in several folders inside it (ONE, TWO)"},
    };
    for (const auto &c : CASES)
        files_make(dir, {{std::string("GAMES/") + c.folder + "/GAME.EXE", "x"}});
    fs::remove(dir.path() + "/GAMES/EMPTY/GAME.EXE");
    files_make(dir, {{"GAMES/EMPTY/README.TXT", "x"},
                     {"GAMES/EMPTY/DEEPER/STILL/GAME.EXE", "x"},
                     {"GAMES/TWO/ONE/A.EXE", "x"},
                     {"GAMES/TWO/TWO/B.EXE", "x"},
                     {"GAMES/TWO/Long Name/C.EXE", "x"},
                     {"GAMES/.hidden/GAME.EXE", "x"}});
    fs::remove(dir.path() + "/GAMES/TWO/GAME.EXE");

    command_result r = tool(dir, "scan GAMES");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    for (const auto &c : CASES) {
        const std::string line = std::string("skipped GAMES/") + c.folder + ": ";
        const size_t at = r.err.find(line);
        ASSERT_NE(at, std::string::npos) << c.folder << "\n" << r.err;
        EXPECT_NE(r.err.substr(at, r.err.find('\n', at) - at).find(c.reason), std::string::npos)
            << r.err;
    }
    EXPECT_NE(r.err.find("0 added, 0 kept, 8 skipped\n"), std::string::npos) << r.err;

    // The folder of games itself must be reachable, and inside the root.
    files_make(dir, {{"My Games/KEEN/KEEN.EXE", "x"}});
    r = tool(dir, "scan 'My Games'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("\"My Games\" holds a space"), std::string::npos) << r.err;
    r = tool(dir, "scan ..");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is not inside this directory"), std::string::npos) << r.err;
}

TEST(scan_tool, a_name_from_file_id_diz_reads_back_as_written)
{
    const std::string long_line(120, 'x');
    const struct {
        const char *what;
        std::string diz;
        std::string name;
    } CASES[] = {
        {"box drawing and colours go", "\xDA\xC4\xC4\xBF\r\n\x1B[1;33mStar \xB3 Quest\x1B[0m\r\n",
         "Star Quest"},
        {"hyphens that would make a comment go", "--- Cave Runner ---\n", "Cave Runner ---"},
        {"a tab is a space; runs of spaces are one", "\tSpace\t \tTrader\n", "Space Trader"},
        {"a long line is cut to what the reader keeps", long_line + "\n", std::string(89, 'x')},
        {"a cut leaves no space at the end", std::string(88, 'y') + " z\n", std::string(88, 'y')},
        {"nothing to show: the folder's name", "\r\n\xC4\xC4\xC4\r\n", "Game"},
    };
    for (const auto &c : CASES) {
        scratch_directory dir;
        files_make(dir, {{"GAMES/GAME/GAME.EXE", "x"}, {"GAMES/GAME/file_id.diz", c.diz}});
        command_result r = tool(dir, "scan GAMES --into DATABASE.TXT");
        ASSERT_EQ(r.status, 0) << c.what << r.err;
        command_result check = tool(dir, "check --strict");
        EXPECT_EQ(check.status, 0) << c.what << check.err;
        EXPECT_EQ(check.out, "A1 " + c.name + "\n1 games on a 1 by 1 grid\n") << c.what;
    }
}

TEST(scan_tool, no_two_games_get_one_name_and_no_name_reads_as_a_comment)
{
    scratch_directory dir;
    files_make(dir, {{"GAMES/KEEN4/KEEN4.EXE", "x"},
                     {"GAMES/KEEN4/FILE_ID.DIZ", "Commander Keen\n"},
                     {"GAMES/KEEN5/KEEN5.EXE", "x"},
                     {"GAMES/KEEN5/FILE_ID.DIZ", "Commander Keen\n"},
                     {"GAMES/---/GAME.EXE", "x"}});
    dir.write("DATABASE.TXT", "Commander Keen\n---ACTION--- Play\nCD \\KEEN\nKEEN.EXE\n");
    command_result r = tool(dir, "scan GAMES --into DATABASE.TXT");
    ASSERT_EQ(r.status, 0) << r.err;
    r = tool(dir, "check --strict");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "A1 Commander Keen\nA2 Game in \\GAMES\\---\nA3 Commander Keen (KEEN4)\n"
                     "A4 Commander Keen (KEEN5)\n4 games on a 1 by 4 grid\n");
}

TEST(scan_tool, the_picture_comes_from_picdir_or_the_folder_by_name_else_the_largest)
{
    scratch_directory dir;
    constexpr uint32_t RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, YELLOW = 0xFFFF00;
    files_make(dir, {{"GAMES/NAMED/NAMED.EXE", "x"},
                     {"GAMES/SIZED/SIZED.EXE", "x"},
                     {"GAMES/OWN/OWN.EXE", "x"},
                     {"GAMES/BROKEN/BROKEN.EXE", "x"},
                     {"GAMES/BROKEN/COVER.PNG", "not a picture"},
                     {"GAMES/NONE/NONE.EXE", "x"}});
    picture_make(dir, "GAMES/NAMED/Cover.png", 76, 36, RED);      // named: it wins ...
    picture_make(dir, "GAMES/NAMED/shot.png", 400, 300, GREEN);   // ... over a larger one
    picture_make(dir, "GAMES/SIZED/a.png", 40, 20, RED);
    picture_make(dir, "GAMES/SIZED/b.png", 160, 80, GREEN);   // the largest
    picture_make(dir, "GAMES/OWN/TITLE.PNG", 76, 36, RED);
    picture_make(dir, "PICS/own.png", 76, 36, BLUE);                 // PICDIR comes first
    picture_make(dir, "GAMES/BROKEN/screen1.png", 76, 36, YELLOW);   // after COVER fails

    command_result r = tool(dir, "scan GAMES --into DATABASE.TXT --pictures PICS");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("BROKEN: the picture COVER.PNG does not read"), std::string::npos)
        << r.err;
    EXPECT_EQ(tile_colour(dir, "DATABASE.TXT", "Named"), RED);
    EXPECT_EQ(tile_colour(dir, "DATABASE.TXT", "Sized"), GREEN);
    EXPECT_EQ(tile_colour(dir, "DATABASE.TXT", "Own"), BLUE);
    EXPECT_EQ(tile_colour(dir, "DATABASE.TXT", "Broken"), YELLOW);
    EXPECT_EQ(tile_colour(dir, "DATABASE.TXT", "None"), 0xFFFFFFFFu);
}

TEST(scan_tool, into_keeps_the_file_byte_for_byte_appends_new_games_and_then_changes_nothing)
{
    scratch_directory dir;
    // Hand edits in LF line ends: a comment, a slot, a second action, a CD in lower case with a
    // backslash at the end, and a last game without its ---ENDGAME---.
    const std::string before = "--- my games\n"
                               "Keen (my copy)\n"
                               "---SLOT--- C2\n"
                               "---ACTION--- Play\n"
                               "cd \\games\\keen\\\n"
                               "KEEN.EXE /NOSOUND\n"
                               "---ACTION--- Play loud\n"
                               "CD \\GAMES\\KEEN\n"
                               "KEEN.EXE\n"
                               "---ENDGAME---\n"
                               "\n"
                               "Doom\n"
                               "---ACTION--- Play\n"
                               "CD \\GAMES\\DOOM\\DOOM2\n"
                               "DOOM2.EXE";
    dir.write("DATABASE.TXT", before);
    files_make(dir, {{"GAMES/KEEN/KEEN.EXE", "x"},
                     {"GAMES/DOOM/DOOM2/DOOM2.EXE", "x"},
                     {"GAMES/NEW/NEW.COM", "x"}});
    command_result r = tool(dir, "scan GAMES --into DATABASE.TXT");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "brivane-tool scan: 1 added, 2 kept, 0 skipped\n");
    const std::string after = file_read(dir.path() + "/DATABASE.TXT");
    EXPECT_EQ(after, before + "\n---ENDGAME---\n\nNew\n---ACTION--- Play\nCD \\GAMES\\NEW\n"
                              "NEW.COM\n---ENDGAME---\n");
    command_result check = tool(dir, "check --strict --root .");
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.out, "C2 Keen (my copy)\nC3 Doom\nC4 New\n3 games on a 3 by 4 grid\n");

    // Nothing new: the file is not touched at all.
    struct stat first {};
    stat((dir.path() + "/DATABASE.TXT").c_str(), &first);
    r = tool(dir, "scan GAMES --into DATABASE.TXT");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "brivane-tool scan: 0 added, 3 kept, 0 skipped\n");
    EXPECT_EQ(file_read(dir.path() + "/DATABASE.TXT"), after);
    struct stat second {};
    stat((dir.path() + "/DATABASE.TXT").c_str(), &second);
    EXPECT_EQ(second.st_ino, first.st_ino);

    // A file the launcher cannot read is not added to.
    dir.write("BAD.TXT", "Game\n---SLOT--- a1\n");
    r = tool(dir, "scan GAMES --into BAD.TXT");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("BAD.TXT:2: Unexpected text near: ---SLOT---a1."), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("BAD.TXT does not read"), std::string::npos) << r.err;
    EXPECT_EQ(file_read(dir.path() + "/BAD.TXT"), "Game\n---SLOT--- a1\n");
}

TEST(scan_tool, a_dry_run_lists_what_would_be_added_and_writes_nothing)
{
    scratch_directory dir;
    files_make(dir, {{"GAMES/KEEN/KEEN.EXE", "x"}, {"GAMES/NEW/NEW.EXE", "x"}});
    dir.write("DATABASE.TXT", "Keen\r\n---ACTION--- Play\r\nCD \\GAMES\\KEEN\r\nKEEN.EXE\r\n");
    command_result r = tool(dir, "scan GAMES --into DATABASE.TXT --dry-run");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\\GAMES\\NEW\tNew\n");
    EXPECT_EQ(r.err,
              "brivane-tool scan: 1 added, 1 kept, 0 skipped (a dry run: nothing written)\n");
    EXPECT_EQ(file_read(dir.path() + "/DATABASE.TXT"),
              "Keen\r\n---ACTION--- Play\r\nCD \\GAMES\\KEEN\r\nKEEN.EXE\r\n");
    r = tool(dir, "scan GAMES --into NEW.TXT --dry-run");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(fs::exists(dir.path() + "/NEW.TXT"));
}

// Fixed fault: run from outside the collection, scan counted the DOS paths from the current
// directory (CD \\C\\GAMES\\KEEN), which DOSBox, mounting the database's directory as C:,
// cannot reach.
TEST(scan_tool, into_a_database_elsewhere_counts_the_dos_paths_from_its_directory)
{
    scratch_directory dir;
    files_make(dir, {{"c/GAMES/KEEN/KEEN.EXE", "x"}, {"OTHER/ZED/ZED.EXE", "x"}});
    command_result r = tool(dir, "scan c/GAMES --into c/DATABASE.TXT");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string made = "Keen\r\n---ACTION--- Play\r\nCD \\GAMES\\KEEN\r\nKEEN.EXE\r\n"
                             "---ENDGAME---\r\n";
    EXPECT_EQ(file_read(dir.path() + "/c/DATABASE.TXT"), made);
    r = tool(dir, "check --strict --root c c/DATABASE.TXT");
    EXPECT_EQ(r.status, 0) << r.err;

    // Games outside the database's directory: no command of it could reach them.
    r = tool(dir, "scan OTHER --into c/DATABASE.TXT");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("OTHER is not inside c, the collection's root (the directory of "
                         "c/DATABASE.TXT"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(file_read(dir.path() + "/c/DATABASE.TXT"), made);
}

// Fixed fault: a FIFO under the name of a description or a picture (a collection from a
// stranger is enough) kept scan waiting for a writer for good.
TEST(scan_tool, a_fifo_named_like_a_description_or_a_picture_is_passed_over)
{
    scratch_directory dir;
    files_make(dir, {{"GAMES/KEEN/KEEN.EXE", "x"}});
    for (const char *name : {"GAMES/KEEN/FILE_ID.DIZ", "GAMES/KEEN/COVER.PNG"})
        ASSERT_EQ(mkfifo((dir.path() + "/" + name).c_str(), 0644), 0) << name;
    command_result r = tool(dir, "scan GAMES");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Keen\r\n---ACTION--- Play\r\nCD \\GAMES\\KEEN\r\nKEEN.EXE\r\n"
                     "---ENDGAME---\r\n");
    EXPECT_NE(r.err.find("KEEN: the picture COVER.PNG does not read (cannot read "
                         "GAMES/KEEN/COVER.PNG: it is not a regular file)"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("KEEN: cannot read GAMES/KEEN/FILE_ID.DIZ: it is not a regular file; "
                         "the name comes from the folder"),
              std::string::npos)
        << r.err;
}

// Fixed fault: folders' names went to the terminal as they are: an escape sequence in one
// reached the terminal, a newline split its message in two.
TEST(scan_tool, names_in_messages_show_their_control_bytes_escaped)
{
    scratch_directory dir;
    files_make(dir, {{"GAMES/A\x1B[2JB/GAME.EXE", "x"}, {"GAMES/TWO\nLINES/GAME.EXE", "x"}});
    command_result r = tool(dir, "scan GAMES");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("skipped GAMES/A\\x1B[2JB: \"A\\x1B[2JB\" holds"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("skipped GAMES/TWO\\x0ALINES: \"TWO\\x0ALINES\" holds"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find('\x1B'), std::string::npos);
    // Each message one line of its own: the two skips and the summary.
    size_t lines = 0;
    for (size_t at = 0; (at = r.err.find("brivane-tool scan: ", at)) != std::string::npos; at++)
        EXPECT_TRUE(at == 0 || r.err[at - 1] == '\n') << r.err;
    for (char c : r.err)
        lines += c == '\n';
    EXPECT_EQ(lines, 3u) << r.err;
}

// Fixed faults: the last game's undecodable picture, which the reader passes over while that
// game ends the file, and a disk with no room for the new file, were both reported as "the new
// blocks would not read back as written".
TEST(scan_tool, what_keeps_the_games_from_being_added_is_named_and_the_file_kept)
{
    scratch_directory dir;
    for (int i = 0; i < 40; i++)
        files_make(dir, {{"GAMES/GAME" + std::to_string(i) + "/GAME.EXE", "x"}});
    const std::string broken = "Old\n---ACTION--- Play\nOLD.EXE\n---GRAPHIC---\n!!!!\n";
    dir.write("DATABASE.TXT", broken);
    command_result r = tool(dir, "scan GAMES --into DATABASE.TXT");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("DATABASE.TXT:4: the picture of its last game, \"Old\", does not "
                         "decode"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(file_read(dir.path() + "/DATABASE.TXT"), broken);

    // A file size limit of 1 KB stands for a full disk: the new file is written beside the old
    // one and read back from there, so that its own write names the cause.
    const std::string fine = "Old\n---ACTION--- Play\nOLD.EXE\n---ENDGAME---\n";
    dir.write("DATABASE.TXT", fine);
    r = command_run(dir,
                    "(ulimit -f 1; trap '' XFSZ; TMPDIR=/nonexistent timeout 60 '" BRIVANE_TOOL_PATH
                    "' scan GAMES --into DATABASE.TXT)");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write DATABASE.TXT: " + std::string(std::strerror(EFBIG))),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("read back"), std::string::npos) << r.err;
    EXPECT_EQ(file_read(dir.path() + "/DATABASE.TXT"), fine);
    EXPECT_EQ(names_in(dir.path()),
              (std::vector<std::string>{"DATABASE.TXT", "GAMES", "stderr", "stdout"}));
}

TEST(scan_tool, past_one_grid_it_says_how_many_the_launcher_shows)
{
    scratch_directory dir;
    std::string text;
    for (int i = 0; i < 234; i++)
        text += "Game " + std::to_string(i) + "\n---ACTION--- Play\nG.EXE\n---ENDGAME---\n";
    dir.write("DATABASE.TXT", text);
    files_make(dir, {{"GAMES/NEW1/NEW1.EXE", "x"}, {"GAMES/NEW2/NEW2.EXE", "x"}});
    command_result r = tool(dir, "scan GAMES --into DATABASE.TXT");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("236 games, and one grid holds 234: the launcher shows the first 234 "
                         "and leaves out the other 2"),
              std::string::npos)
        << r.err;
}

TEST(scan_tool, explains_the_main_program_rule_and_refuses_wrong_arguments)
{
    scratch_directory dir;
    command_result r = tool(dir, "scan --help");
    EXPECT_EQ(r.status, 0);
    for (const char *part :
         {"the only program that is not a setup program", "START.BAT, PLAY.BAT, RUN.BAT or GO.BAT",
          "the largest .EXE", "FILE_ID.DIZ", "--into FILE", "--pictures DIR", "--dry-run"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
    EXPECT_EQ(tool(dir, "scan").status, 2);
    EXPECT_EQ(tool(dir, "scan A B").status, 2);
    EXPECT_EQ(tool(dir, "scan GAMES --into").status, 2);
    EXPECT_EQ(tool(dir, "scan GAMES --frobnicate").status, 2);
    EXPECT_EQ(tool(dir, "scan MISSING").status, 1);
}

namespace {

// A folder of a dozen made-up games under c/ of dir, each with a program that leaves a marker
// of its own where it runs: an .EXE, a .COM in a folder inside, a batch file; seven with
// pictures in the colours given, which the menu shows exactly; and the font beside them.
void dozen_games_make(const scratch_directory &dir, const uint32_t (&colours)[7])
{
    const char *const GAMES[] = {"ALPHA", "BRAVO", "CHARLIE", "DELTA",  "ECHO", "FOXTROT",
                                 "GOLF",  "HOTEL", "INDIA",   "JULIET", "KILO"};
    std::map<std::string, std::string> files;
    for (int i = 0; i < 11; i++) {
        const std::string g = GAMES[i];
        files["c/GAMES/" + g + "/" + g + ".EXE"] = marker_program(g + ".RAN");
        if (i % 3 == 0)
            files["c/GAMES/" + g + "/SETUP.COM"] = marker_program("SETUP.RAN");
        if (i % 2 == 0)
            files["c/GAMES/" + g + "/FILE_ID.DIZ"] = "The " + g + " Game\r\n";
    }
    files["c/GAMES/NESTED/GAME/GAME.COM"] = marker_program("GAME.RAN");
    files["c/GAMES/ZULU/ZULU.BAT"] = "@ECHO OFF\r\nECHO ran>ZULU.RAN\r\n";
    files["c/GAMES/A Long Folder Name/LONG.EXE"] = marker_program("LONG.RAN");
    files["c/GAMES/NOTHING/README.TXT"] = "no program here";
    files_make(dir, files);
    for (int i = 0; i < 7; i++)
        picture_make(dir, "c/GAMES/" + std::string(GAMES[i]) + "/cover.png", 152, 72, colours[i]);
    dir.write("c/VEVA12.CHR", file_read(BRIVANE_FONT_PATH));
}

// A game chosen in the menu (its cursor moves first, by the keys of an input script), and the
// batch file the menu writes for it: the game's program where it lies, and what the program
// leaves when it runs.
struct menu_choice {
    const char *keys;
    const char *batch;
    const char *marker;
};

constexpr menu_choice CHOICES[] = {
    {"", "CD \\GAMES\\ALPHA\r\nALPHA.EXE\r\n", "GAMES/ALPHA/ALPHA.RAN"},
    {"110 tap NUM_RIGHT\n120 tap NUM_DOWN\n130 tap NUM_DOWN\n",
     "CD \\GAMES\\NESTED\\GAME\r\nGAME.COM\r\n", "GAMES/NESTED/GAME/GAME.RAN"},
    {"110 tap NUM_RIGHT\n120 tap NUM_DOWN\n130 tap NUM_DOWN\n140 tap NUM_DOWN\n",
     "CD \\GAMES\\ZULU\r\nCALL ZULU.BAT\r\n", "GAMES/ZULU/ZULU.RAN"},
};

// Chooses the game in the headless menu in c/ and records a failure unless the menu wrote the
// batch file the choice expects.
void menu_choose(const scratch_directory &dir, const menu_choice &c)
{
    const std::string root = dir.path() + "/c";
    fs::remove(root + "/BRIVANE.INI");
    dir.write("c/choose.txt", std::string(c.keys) + "200 tap RETURN\n");
    command_result r = command_run(
        dir, "(cd c && env -u BRIVANE_DOS_PATH -u BRIVANE_CAPTURE BRIVANE_HOST=headless "
             "BRIVANE_INPUT=choose.txt timeout 60 '" +
                 std::string(BRIVANE_LAUNCHER_PATH) + "' -WITHINBATCH)");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(file_read(root + "/VANERUN.BAT"), std::string(c.batch) + "C:\r\nCD C:\\\r\n");
}

}   // namespace

// From an empty directory with a folder of a dozen made-up games, one scan gives a database
// that passes check, whose every game shows in the menu with its picture, and whose chosen
// games the menu writes into VANERUN.BAT.
TEST(scan_tool, a_dozen_made_up_games_become_a_menu_that_shows_them_and_writes_their_commands)
{
    scratch_directory dir;
    const std::string root = dir.path() + "/c";
    const uint32_t COLOURS[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                0xFF00FF, 0x00FFFF, 0xFFFFFF};
    dozen_games_make(dir, COLOURS);

    command_result r = command_run(dir, "(cd c && timeout 60 '" BRIVANE_TOOL_PATH
                                        "' scan GAMES --into DATABASE.TXT)");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("13 added, 0 kept, 2 skipped"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("skipped GAMES/A Long Folder Name"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("skipped GAMES/NOTHING: no program"), std::string::npos) << r.err;
    r = command_run(dir, "(cd c && timeout 60 '" BRIVANE_TOOL_PATH "' check --strict --root .)");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("13 games on a 2 by 9 grid"), std::string::npos) << r.out << r.err;

    // The menu, headless: the grid at the start and scrolled down, so that every row shows.
    dir.write("c/tour.txt", "100 shot top.png\n110 tap NUM_DOWN\n120 tap NUM_DOWN\n"
                            "130 tap NUM_DOWN\n140 tap NUM_DOWN\n200 shot middle.png\n"
                            "210 tap NUM_DOWN\n220 tap NUM_DOWN\n230 tap NUM_DOWN\n"
                            "240 tap NUM_DOWN\n300 shot bottom.png\n310 tap ESC\n");
    r = command_run(dir, "(cd c && env -u BRIVANE_DOS_PATH BRIVANE_HOST=headless "
                         "BRIVANE_INPUT=tour.txt BRIVANE_CAPTURE=capture timeout 60 '" +
                             std::string(BRIVANE_LAUNCHER_PATH) + "' -WITHINBATCH)");
    EXPECT_EQ(r.status, 1) << r.out << r.err;   // left with Esc
    std::map<uint32_t, int> seen;
    for (const char *shot : {"top.png", "middle.png", "bottom.png"}) {
        png_picture p = png_read(root + "/capture/" + shot);
        ASSERT_EQ(p.width, 320) << shot;
        for (int y = 0; y < p.height; y++) {
            for (int x = 0; x < p.width; x++)
                seen[p.at(x, y)]++;
        }
    }
    // Each picture covers most of a tile in one of the shots at least.
    for (uint32_t c : COLOURS)
        EXPECT_GT(seen[c], 1500) << std::hex << c;

    for (const menu_choice &c : CHOICES)
        menu_choose(dir, c);
}

// The same collection's chosen games run in DOSBox from the batch file the menu wrote: the
// game's program where it lies, and the batch file's way back after it.
TEST(scan_tool, the_games_chosen_in_a_scanned_collection_run_their_own_program_in_dosbox)
{
    if (std::system("command -v dosbox >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "DOSBox is not installed (apt-get install dosbox)";
    scratch_directory dir;
    const std::string root = dir.path() + "/c";
    const uint32_t COLOURS[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                0xFF00FF, 0x00FFFF, 0xFFFFFF};
    dozen_games_make(dir, COLOURS);
    command_result r = command_run(dir, "(cd c && timeout 60 '" BRIVANE_TOOL_PATH
                                        "' scan GAMES --into DATABASE.TXT)");
    ASSERT_EQ(r.status, 0) << r.err;
    fs::create_directory(dir.path() + "/home");
    for (const menu_choice &c : CHOICES) {
        menu_choose(dir, c);
        fs::remove(root + "/BACK.TXT");
        // No window and no sound device in a test: SDL's stand-in drivers.
        r = command_run(dir, "HOME='" + dir.path() +
                                 "/home' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 "
                                 "dosbox -c 'mount c \"" +
                                 root +
                                 "\"' -c c: -c 'CALL VANERUN.BAT' -c 'ECHO back>BACK.TXT' "
                                 "-c exit");
        EXPECT_TRUE(fs::exists(root + "/" + c.marker)) << c.marker << r.out << r.err;
        EXPECT_EQ(file_read(root + "/BACK.TXT"), "back\r\n") << c.marker;
    }
    EXPECT_FALSE(fs::exists(root + "/GAMES/ALPHA/SETUP.RAN"));
}
