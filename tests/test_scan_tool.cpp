// Tests of brivane-tool scan as a user runs it in a collection's root: which folders become
// games and with what name, actions and picture, which are skipped and why, how --into keeps a
// database byte for byte, and a collection made from nothing that the launcher shows and DOSBox
// runs.
#include <sys/stat.h>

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
    return command_run(dir, "'" BRIVANE_TOOL_PATH "' " + arguments);
}

// Files under the scratch directory: path -> contents.
void files_make(const scratch_directory &dir, const std::map<std::string, std::string> &files)
{
    for (const auto &[path, bytes] : files) {
        fs::create_directories(fs::path(dir.path() + "/" + path).parent_path());
        dir.write(path, bytes);
    }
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
                   // A host name in lower case: DOS shows it in upper case.
                   {"GAMES/tetris/tetris.exe", "x"},
                   // Only an installer: only a Setup action.
                   {"GAMES/INST/INSTALL.EXE", "x"},
               });
    command_result r = tool(dir, "scan GAMES");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ARCADE\r\n---ACTION--- Play\r\nCD \\GAMES\\ARCADE\r\nCALL START.BAT\r\n"
                     "---ENDGAME---\r\n\r\n"
                     "DOOM\r\n---ACTION--- Play\r\nCD \\GAMES\\DOOM\\DOOM2\r\nDOOM2.EXE\r\n"
                     "---ENDGAME---\r\n\r\n"
                     "INST\r\n---ACTION--- Setup\r\nCD \\GAMES\\INST\r\nINSTALL.EXE\r\n"
                     "---ENDGAME---\r\n\r\n"
                     "Commander Keen 4\r\n---ACTION--- Play\r\nCD \\GAMES\\KEEN\r\nKEEN.EXE\r\n"
                     "---ACTION--- Setup\r\nCD \\GAMES\\KEEN\r\nSETUP.EXE\r\n---ENDGAME---\r\n\r\n"
                     "MIX\r\n---ACTION--- Play\r\nCD \\GAMES\\MIX\r\nLARGE.EXE\r\n"
                     "---ACTION--- Setup\r\nCD \\GAMES\\MIX\r\nSOUND.EXE\r\n---ENDGAME---\r\n\r\n"
                     "PINBALL\r\n---ACTION--- Play\r\nCD \\GAMES\\PINBALL\r\nPINBALL.COM\r\n"
                     "---ENDGAME---\r\n\r\n"
                     "tetris\r\n---ACTION--- Play\r\nCD \\GAMES\\TETRIS\r\nTETRIS.EXE\r\n"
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
        {"nothing to show: the folder's name", "\r\n\xC4\xC4\xC4\r\n", "GAME"},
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
    EXPECT_EQ(tile_colour(dir, "DATABASE.TXT", "NAMED"), RED);
    EXPECT_EQ(tile_colour(dir, "DATABASE.TXT", "SIZED"), GREEN);
    EXPECT_EQ(tile_colour(dir, "DATABASE.TXT", "OWN"), BLUE);
    EXPECT_EQ(tile_colour(dir, "DATABASE.TXT", "BROKEN"), YELLOW);
    EXPECT_EQ(tile_colour(dir, "DATABASE.TXT", "NONE"), 0xFFFFFFFFu);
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
    EXPECT_EQ(after, before + "\n---ENDGAME---\n\nNEW\n---ACTION--- Play\nCD \\GAMES\\NEW\n"
                              "NEW.COM\n---ENDGAME---\n");
    command_result check = tool(dir, "check --strict --root .");
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.out, "C2 Keen (my copy)\nC3 Doom\nC4 NEW\n3 games on a 3 by 4 grid\n");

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
    EXPECT_NE(r.err.find("Unexpected text near: ---SLOT---a1."), std::string::npos) << r.err;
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
    EXPECT_EQ(r.out, "\\GAMES\\NEW\tNEW\n");
    EXPECT_EQ(r.err,
              "brivane-tool scan: 1 added, 1 kept, 0 skipped (a dry run: nothing written)\n");
    EXPECT_EQ(file_read(dir.path() + "/DATABASE.TXT"),
              "Keen\r\n---ACTION--- Play\r\nCD \\GAMES\\KEEN\r\nKEEN.EXE\r\n");
    r = tool(dir, "scan GAMES --into NEW.TXT --dry-run");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(fs::exists(dir.path() + "/NEW.TXT"));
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

// From an empty directory with a folder of a dozen made-up games, one scan gives a database
// that passes check, whose every game shows in the menu with its picture, and whose chosen
// games' programs DOSBox runs: an .EXE, a .COM in a folder inside, a batch file.
TEST(scan_tool, a_dozen_made_up_games_become_a_menu_that_shows_them_and_runs_the_right_program)
{
    if (std::system("command -v dosbox >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "DOSBox is not installed (apt-get install dosbox)";
    scratch_directory dir;
    const std::string root = dir.path() + "/c";
    fs::create_directories(root);
    // Seven pictures in colours the menu shows exactly; every game a program that leaves a
    // marker of its own where it runs.
    const uint32_t COLOURS[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                0xFF00FF, 0x00FFFF, 0xFFFFFF};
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
        picture_make(dir, "c/GAMES/" + std::string(GAMES[i]) + "/cover.png", 152, 72, COLOURS[i]);
    dir.write("c/VEVA12.CHR", file_read(BRIVANE_FONT_PATH));

    command_result r =
        command_run(dir, "(cd c && '" BRIVANE_TOOL_PATH "' scan GAMES --into DATABASE.TXT)");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("13 added, 0 kept, 2 skipped"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("skipped GAMES/A Long Folder Name"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("skipped GAMES/NOTHING: no program"), std::string::npos) << r.err;
    r = command_run(dir, "(cd c && '" BRIVANE_TOOL_PATH "' check --strict --root .)");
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

    // A game chosen in the menu (its cursor moves first), and DOSBox runs the batch file the
    // menu wrote: the game's program where it lies, and the batch file's way back after it.
    fs::create_directory(dir.path() + "/home");
    const struct {
        const char *keys;
        const char *batch;
        const char *marker;   // what the game's program leaves
    } CHOICES[] = {
        {"", "CD \\GAMES\\ALPHA\r\nALPHA.EXE\r\n", "GAMES/ALPHA/ALPHA.RAN"},
        {"110 tap NUM_RIGHT\n120 tap NUM_DOWN\n130 tap NUM_DOWN\n",
         "CD \\GAMES\\NESTED\\GAME\r\nGAME.COM\r\n", "GAMES/NESTED/GAME/GAME.RAN"},
        {"110 tap NUM_RIGHT\n120 tap NUM_DOWN\n130 tap NUM_DOWN\n140 tap NUM_DOWN\n",
         "CD \\GAMES\\ZULU\r\nCALL ZULU.BAT\r\n", "GAMES/ZULU/ZULU.RAN"},
    };
    for (const auto &c : CHOICES) {
        fs::remove(root + "/BRIVANE.INI");
        dir.write("c/choose.txt", std::string(c.keys) + "200 tap RETURN\n");
        r = command_run(dir,
                        "(cd c && env -u BRIVANE_DOS_PATH -u BRIVANE_CAPTURE BRIVANE_HOST=headless "
                        "BRIVANE_INPUT=choose.txt timeout 60 '" +
                            std::string(BRIVANE_LAUNCHER_PATH) + "' -WITHINBATCH)");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(file_read(root + "/VANERUN.BAT"), std::string(c.batch) + "C:\r\nCD C:\\\r\n");
        fs::remove(root + "/BACK.TXT");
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
