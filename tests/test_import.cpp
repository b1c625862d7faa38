// Tests of what brivane-tool scan takes from the files other front-ends keep (ES-DE's
// gamelist.xml, LaunchBox's platform file, Pegasus's metadata, FreeDOS package descriptions),
// how it refuses what leads out of the collection, and how --split makes a big collection a
// tree of menus that later scans add to.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "big_collection.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

command_result tool(const scratch_directory &dir, const std::string &arguments)
{
    return command_run(dir, "timeout 60 '" BRIVANE_TOOL_PATH "' " + arguments);
}

void picture_make(const scratch_directory &dir, const std::string &path, uint32_t rgb)
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 152 * 72; i++) {
        pixels.push_back(static_cast<uint8_t>(rgb >> 16));
        pixels.push_back(static_cast<uint8_t>(rgb >> 8));
        pixels.push_back(static_cast<uint8_t>(rgb));
    }
    fs::create_directories(fs::path(dir.path() + "/" + path).parent_path());
    ASSERT_TRUE(png_write(dir.path() + "/" + path, 152, 72, pixels.data()));
}

// The colour at the middle of a game's tile picture, through untile; 0xFFFFFFFF without one.
uint32_t tile_colour(const scratch_directory &dir, const std::string &database,
                     const std::string &game)
{
    command_result r = tool(dir, "untile '" + database + "' '" + game + "' tile.png");
    if (r.status != 0)
        return 0xFFFFFFFF;
    return png_read(dir.path() + "/tile.png").at(38, 18);
}

// Two game folders every reader's fixture describes.
const std::map<std::string, std::string> TWO_GAMES = {
    {"GAMES/KEEN/KEEN.EXE", "x"},          {"GAMES/KEEN/SETUP.EXE", "x"},
    {"GAMES/KEEN/KEEN4/KEEN4E.EXE", "x"},  {"GAMES/DOOM/DOOM.EXE", "x"},
    {"GAMES/DOOM/DM.EXE", "a larger one"},
};

}   // namespace

// Each reader on a small file of its format: the names (accents made ASCII), genres,
// favourites, pictures and programs it gives win over what scan finds by itself.
TEST(import, each_reader_gives_names_genres_favourites_pictures_and_programs)
{
    const struct {
        const char *format;
        std::map<std::string, std::string> files;
        const char *expected;   // the dry run's lines
        bool picture;           // the first game gets the red picture
        const char *lines;      // in the database
    } CASES[] = {
        {"gamelist.xml",
         {{"GAMES/gamelist.xml",
           "<?xml version=\"1.0\"?>\n<gameList>\n  <game>\n    <path>./KEEN</path>\n"
           "    <name>Commander Keen: Goodbye Galaxy</name>\n    <genre>Platform / Action"
           "</genre>\n    <image>./media/keen.png</image>\n    <favorite>true</favorite>\n"
           "  </game>\n  <game>\n    <path>./DOOM/DOOM.EXE</path>\n    <name>Pok\xC3\xA9mon "
           "\xE2\x80\x9C"
           "Doom\xE2\x80\x9D</name>\n  </game>\n</gameList>\n"}},
         "\\GAMES\\DOOM\tPokemon \"Doom\"\t\n"
         "\\GAMES\\KEEN\tCommander Keen: Goodbye Galaxy\tPlatform\tfavourite\n",
         true,
         "CD \\GAMES\\DOOM\r\nDOOM.EXE\r\n"},
        {"LaunchBox",
         {{"Data/Platforms/MS-DOS.xml",
           "<?xml version=\"1.0\" standalone=\"yes\"?>\n<LaunchBox>\n  <Platform>\n"
           "    <Name>MS-DOS</Name>\n  </Platform>\n  <Game>\n"
           "    <Title>Commander Keen: Goodbye Galaxy</Title>\n"
           "    <ApplicationPath>GAMES\\KEEN\\KEEN4\\KEEN4E.EXE</ApplicationPath>\n"
           "    <CommandLine>/NOJOY</CommandLine>\n    <Genre>Platform; Action</Genre>\n"
           "    <Favorite>true</Favorite>\n    <Platform>MS-DOS</Platform>\n  </Game>\n"
           "  <Game>\n    <Title>Doom</Title>\n"
           "    <ApplicationPath>games\\doom\\doom.exe</ApplicationPath>\n"
           "    <Favorite>false</Favorite>\n  </Game>\n</LaunchBox>\n"}},
         "\\GAMES\\DOOM\tDoom\t\n"
         "\\GAMES\\KEEN\\KEEN4\tCommander Keen: Goodbye Galaxy\tPlatform\tfavourite\n",
         true,
         "CD \\GAMES\\KEEN\\KEEN4\r\nKEEN4E.EXE /NOJOY\r\n"},
        {"metadata.pegasus.txt",
         {{"GAMES/metadata.pegasus.txt",
           "collection: DOS\nshortname: dos\nlaunch: dosbox {file.path}\n\n"
           "# the first game\ngame: Commander Keen: Goodbye Galaxy\nfile: KEEN/KEEN.EXE\n"
           "genres:\n  Platform\n  Action\nassets.box_front: media/keen.png\n"
           "description: The fourth\n  episode.\n  .\n  Second paragraph.\n"
           "favorite: yes\n\ngame: Doom\nfiles:\n  DOOM/DOOM.EXE\n"}},
         "\\GAMES\\DOOM\tDoom\t\n"
         "\\GAMES\\KEEN\tCommander Keen: Goodbye Galaxy\tPlatform\tfavourite\n",
         true,
         "--- The fourth episode. Second paragraph.\r\n"},
        {"FreeDOS .LSM",
         {{"APPINFO/KEEN.LSM", "Begin3\r\nTitle:          Commander Keen\r\nVersion: 4\r\n"
                               "Description:    A boy and his\r\n                pogo stick\r\n"
                               "Keywords:       freedos, game, platform, shareware\r\n"
                               "End\r\n"},
          {"APPINFO/EDIT.LSM", "Begin3\r\nTitle: Edit, no game of this collection\r\nEnd\r\n"},
          {"GAMES/DOOM/APPINFO/DOOM.LSM", "Begin3\nTitle: Doom\nKeywords: shooter\nEnd\n"}},
         "\\GAMES\\DOOM\tDoom\tShooter\n"
         "\\GAMES\\KEEN\tCommander Keen\tPlatform\n",
         false,
         "--- A boy and his pogo stick\r\n"},
    };
    for (const auto &c : CASES) {
        scratch_directory dir;
        files_make(dir, TWO_GAMES);
        files_make(dir, c.files);
        picture_make(dir, "GAMES/media/keen.png", 0xFF0000);
        picture_make(dir, "Images/MS-DOS/Box - Front/Commander Keen_ Goodbye Galaxy-01.png",
                     0xFF0000);
        picture_make(dir, "Images/MS-DOS/Box - Front/Commander Keen_ Goodbye Galaxy-02.png",
                     0x00FF00);
        picture_make(dir, "GAMES/KEEN/COVER.PNG", 0x0000FF);
        command_result r = tool(dir, "scan GAMES --dry-run");
        EXPECT_EQ(r.status, 0) << c.format << r.err;
        // "media" is a folder of pictures without a program: skipped, as scan skips it.
        EXPECT_EQ(r.out, c.expected) << c.format;
        r = tool(dir, "scan GAMES --into DATABASE.TXT");
        ASSERT_EQ(r.status, 0) << c.format << r.err;
        const std::string database = file_read(dir.path() + "/DATABASE.TXT");
        const std::string keen = std::string(c.format) == "FreeDOS .LSM"
                                     ? "Commander Keen"
                                     : "Commander Keen: Goodbye Galaxy";
        EXPECT_EQ(tile_colour(dir, "DATABASE.TXT", keen), c.picture ? 0xFF0000u : 0x0000FFu)
            << c.format;
        EXPECT_NE(database.find(c.lines), std::string::npos) << c.format << database;
        command_result check = tool(dir, "check --strict --root .");
        EXPECT_EQ(check.status, 0) << c.format << check.err;
    }
}

// A file that does not read stops the scan before anything is written, its line named; an
// entry that cannot be used is named by file and line and left out, the rest imported.
TEST(import, a_file_that_does_not_read_writes_nothing_and_unusable_entries_are_named)
{
    const struct {
        const char *file;
        const char *bytes;
        const char *message;
    } BROKEN[] = {
        {"GAMES/gamelist.xml", "<gameList>\n  <game>\n    <name>Keen</nam>\n</gameList>\n",
         "GAMES/gamelist.xml:3: not well-formed XML"},
        {"Data/Platforms/MS-DOS.xml", "<?xml version=\"1.0\"?>\n\n<Games/>\n",
         "MS-DOS.xml:3: no <LaunchBox> at the top"},
        {"APPINFO/KEEN.LSM", "\nTitle: Keen\n", "KEEN.LSM:2: a package description starts"},
    };
    for (const auto &b : BROKEN) {
        scratch_directory dir;
        files_make(dir, TWO_GAMES);
        files_make(dir, {{b.file, b.bytes}});
        dir.write("DATABASE.TXT", "--- mine\r\n");
        command_result r = tool(dir, "scan GAMES --into DATABASE.TXT");
        EXPECT_EQ(r.status, 1) << b.file;
        EXPECT_NE(r.err.find(b.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing is written"), std::string::npos) << r.err;
        EXPECT_EQ(file_read(dir.path() + "/DATABASE.TXT"), "--- mine\r\n") << b.file;
        // --no-import passes it over.
        EXPECT_EQ(tool(dir, "scan GAMES --no-import --dry-run").status, 0) << b.file;
    }

    scratch_directory dir;
    files_make(dir, TWO_GAMES);
    files_make(dir, {{"GAMES/gamelist.xml",
                      "<gameList>\n<game><path>./GONE</path><name>Gone</name></game>\n"
                      "<game><path>./KEEN</path><name>Keen</name><hidden>true</hidden></game>\n"
                      "<folder><name>No path</name></folder>\n"
                      "<system/>\n</gameList>\n"}});
    command_result r = tool(dir, "scan GAMES --dry-run");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("gamelist.xml:2: the game Gone: the path ./GONE is not there"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("skipped GAMES/KEEN: hidden in "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("gamelist.xml:4: a <folder> without a <path>"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("gamelist.xml:5: <system> is no <game>"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "\\GAMES\\DOOM\tDoom\n");
}

// Every path the metadata gives must stay in the collection: "..", an absolute path elsewhere,
// another system's drive and a link out are refused with a message, and the game is scanned
// as if the metadata had not named them.
TEST(import, paths_that_leave_the_collection_are_refused)
{
    scratch_directory outside;
    picture_make(outside, "secret.png", 0xFF0000);
    outside.write("dosbox.conf", "[cpu]\ncycles=max\n");
    const struct {
        const char *what;
        std::string image;
        const char *message;
    } CASES[] = {
        {"up and out", "../../" + fs::path(outside.path()).filename().string() + "/secret.png",
         "leaves the collection"},
        {"absolute elsewhere", outside.path() + "/secret.png", "leaves the collection"},
        {"another system's drive", "C:\\GAMES\\KEEN\\COVER.PNG", "on a drive of another system"},
        {"a link out", "../LINK.PNG", "leads out of the collection through a link"},
    };
    for (const auto &c : CASES) {
        scratch_directory dir;
        files_make(dir, TWO_GAMES);
        fs::create_symlink(outside.path() + "/secret.png", dir.path() + "/LINK.PNG");
        files_make(dir, {{"Data/Platforms/MS-DOS.xml",
                          "<LaunchBox>\n<Game>\n<Title>Keen</Title>\n"
                          "<ApplicationPath>GAMES\\KEEN\\KEEN.EXE</ApplicationPath>\n"
                          "<DosBoxConfigurationPath>" +
                              outside.path() +
                              "/dosbox.conf</DosBoxConfigurationPath>\n</Game>\n"
                              "<Game>\n<Title>Doom</Title>\n"
                              "<ApplicationPath>..\\..\\etc\\passwd</ApplicationPath>\n"
                              "</Game>\n</LaunchBox>\n"}});
        // The picture through the gamelist.xml beside the games.
        dir.write("GAMES/gamelist.xml", "<gameList><game><path>./KEEN</path><image>" + c.image +
                                            "</image></game></gameList>\n");
        command_result r = tool(dir, "scan GAMES --into DATABASE.TXT");
        EXPECT_EQ(r.status, 0) << c.what << r.err;
        EXPECT_NE(r.err.find(std::string("gamelist.xml:1: the picture: ")), std::string::npos)
            << c.what << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << r.err;
        EXPECT_NE(r.err.find("MS-DOS.xml:2: the DOSBox settings: the path " + outside.path() +
                             "/dosbox.conf leaves the collection"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("MS-DOS.xml:7: the game Doom: the path ..\\..\\etc\\passwd leaves "
                             "the collection"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(tile_colour(dir, "DATABASE.TXT", "Keen"), 0xFFFFFFFFu) << c.what;
        EXPECT_FALSE(fs::exists(dir.path() + "/GAMES/KEEN/DOSBOX.CONF")) << c.what;
    }
}

// The LaunchBox fields that change what runs: a command line that would do more than give the
// program its arguments is left out with a message; DosBoxConfigurationPath becomes the game
// folder's DOSBOX.CONF, one there already kept.
TEST(import, launchbox_command_lines_are_held_to_arguments_and_settings_become_dosbox_conf)
{
    scratch_directory dir;
    files_make(dir, TWO_GAMES);
    files_make(dir, {{"Data/Platforms/MS-DOS.xml",
                      "<LaunchBox>\n<Game>\n<Title>Keen</Title>\n"
                      "<ApplicationPath>GAMES\\KEEN\\KEEN.EXE</ApplicationPath>\n"
                      "<CommandLine>/X | DEL *.*</CommandLine>\n"
                      "<DosBoxConfigurationPath>Data\\conf\\keen.conf</DosBoxConfigurationPath>\n"
                      "</Game>\n<Game>\n<Title>Doom</Title>\n"
                      "<ApplicationPath>GAMES\\DOOM\\DOOM.EXE</ApplicationPath>\n"
                      "<DosBoxConfigurationPath>Data\\conf\\doom.conf</DosBoxConfigurationPath>\n"
                      "</Game>\n</LaunchBox>\n"},
                     {"Data/conf/keen.conf", "[cpu]\ncycles=8000\n"},
                     {"Data/conf/doom.conf", "[cpu]\ncycles=max\n"},
                     {"GAMES/DOOM/dosbox.conf", "the game's own\n"}});
    command_result r = tool(dir, "scan GAMES --into DATABASE.TXT");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("MS-DOS.xml:2: the command line \"/X | DEL *.*\" would do more"),
              std::string::npos)
        << r.err;
    const std::string database = file_read(dir.path() + "/DATABASE.TXT");
    EXPECT_NE(database.find("CD \\GAMES\\KEEN\r\nKEEN.EXE\r\n"), std::string::npos) << database;
    EXPECT_EQ(database.find("DEL"), std::string::npos) << database;
    EXPECT_EQ(file_read(dir.path() + "/GAMES/KEEN/DOSBOX.CONF"), "[cpu]\ncycles=8000\n");
    EXPECT_EQ(file_read(dir.path() + "/GAMES/DOOM/dosbox.conf"), "the game's own\n");
    EXPECT_FALSE(fs::exists(dir.path() + "/GAMES/DOOM/DOSBOX.CONF"));
}

// 600 made-up games, described in gamelist.xml and LaunchBox's file: one scan makes a tree
// of sub-menus that check follows and passes, every game in one sub-menu (and favourites in
// Favourites too), none holding more than a grid.
TEST(split, a_big_collection_becomes_sub_menus_of_at_most_a_grid_each)
{
    scratch_directory dir;
    const big_collection::made m = big_collection::collection_make(dir.path(), 600);
    fs::copy_file(BRIVANE_FONT_PATH, dir.path() + "/VEVA12.CHR");
    command_result r = tool(dir, "scan GAMES --into DATABASE.TXT --split");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("600 added, 0 kept, 0 skipped"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("leaves out"), std::string::npos) << r.err;
    r = tool(dir, "check --strict --root . DATABASE.TXT");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("A1 Favourites\nA2 0-D\nA3 E-R\nA4 S-Z\n4 games on a 1 by 4 grid\n"),
              std::string::npos)
        << r.out;

    std::map<std::string, int> placed;   // folder -> sub-menus other than Favourites
    std::set<std::string> favourites;
    for (const std::string &menu : names_in(dir.path() + "/MENUS")) {
        const std::string at = dir.path() + "/MENUS/" + menu;
        EXPECT_EQ(file_read(at + "/VEVA12.CHR"), file_read(BRIVANE_FONT_PATH)) << menu;
        r = tool(dir, "check 'MENUS/" + menu + "/DATABASE.TXT'");
        ASSERT_EQ(r.status, 0) << menu << r.err;
        EXPECT_EQ(r.err, "") << menu;   // none left out of its grid
        const std::string bytes = file_read(at + "/DATABASE.TXT");
        std::set<std::string> own;
        for (size_t p = bytes.find("CD \\GAMES\\"); p != std::string::npos;
             p = bytes.find("CD \\GAMES\\", p + 1))
            own.insert(bytes.substr(p + 10, 6));
        for (const std::string &g : own) {
            if (menu == "FAVOURIT")
                favourites.insert(g);
            else
                placed[g]++;
        }
    }
    EXPECT_EQ(static_cast<int>(placed.size()), m.games);
    for (const auto &[folder, n] : placed)
        EXPECT_EQ(n, 1) << folder;
    EXPECT_EQ(static_cast<int>(favourites.size()), m.favourites);
    EXPECT_TRUE(favourites.count(big_collection::folder_of(97)));
}

// A later scan keeps every byte of the sub-menus and the root, hand edits included, and adds
// each new game to the sub-menu of its range; a full range gets a sub-menu beside it.
TEST(split, a_later_scan_keeps_hand_edits_and_adds_new_games_to_their_range)
{
    scratch_directory dir;
    big_collection::collection_make(dir.path(), 300);
    fs::copy_file(BRIVANE_FONT_PATH, dir.path() + "/VEVA12.CHR");
    ASSERT_EQ(tool(dir, "scan GAMES --no-import --into DATABASE.TXT --split").status, 0);
    // Folder names are the names here: G and five base-36 digits, cut by the second.
    command_result r = tool(dir, "check DATABASE.TXT");
    ASSERT_NE(r.out.find("A1 G0-Gq\nA2 Gr-Gz\n"), std::string::npos) << r.out;
    const std::string first = dir.path() + "/MENUS/G0-GQ/DATABASE.TXT";
    std::string edited = file_read(first);
    const size_t at = edited.find("G00000\r\n");
    ASSERT_NE(at, std::string::npos);
    edited.replace(at, 8, "My own name for it\r\n---SLOT--- B2\r\n");
    dir.write("MENUS/G0-GQ/DATABASE.TXT", edited);
    const std::string root = file_read(dir.path() + "/DATABASE.TXT");
    const std::string second = file_read(dir.path() + "/MENUS/GR-GZ/DATABASE.TXT");

    files_make(dir, {{"GAMES/A0NEW/A0NEW.EXE", "x"}, {"GAMES/GZZNEW/GZZNEW.EXE", "x"}});
    r = tool(dir, "scan GAMES --no-import --into DATABASE.TXT --split");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("2 added, 300 kept, 0 skipped"), std::string::npos) << r.err;
    EXPECT_EQ(file_read(dir.path() + "/DATABASE.TXT"), root);
    const std::string first_after = file_read(first);
    EXPECT_EQ(first_after.substr(0, edited.size()), edited);
    EXPECT_NE(first_after.find("\r\nCD \\GAMES\\A0NEW\r\n"), std::string::npos);
    const std::string second_after = file_read(dir.path() + "/MENUS/GR-GZ/DATABASE.TXT");
    EXPECT_EQ(second_after.substr(0, second.size()), second);
    EXPECT_NE(second_after.find("\r\nCD \\GAMES\\GZZNEW\r\n"), std::string::npos);
    EXPECT_EQ(tool(dir, "check --strict --root . DATABASE.TXT").status, 0);

    // The first range full: its next new game opens a sub-menu beside it, tiled in the root.
    for (int i = 0; i < 110; i++)
        files_make(dir, {{"GAMES/A" + std::to_string(1000 + i) + "/A.EXE", "x"}});
    r = tool(dir, "scan GAMES --no-import --into DATABASE.TXT --split");
    ASSERT_EQ(r.status, 0) << r.err;
    r = tool(dir, "check --strict --root . DATABASE.TXT");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("A3 G0-Gq 2\n"), std::string::npos) << r.out;
    EXPECT_EQ(file_read(dir.path() + "/DATABASE.TXT").substr(0, root.size()), root);
}

// At the first split the root's own games of the folder move into the sub-menus line for line,
// and its other tiles stay; by genre, games without one go to Other.
TEST(split, by_genre_the_roots_games_move_as_they_are_and_other_tiles_stay)
{
    scratch_directory dir;
    big_collection::collection_make(dir.path(), 250);
    fs::copy_file(BRIVANE_FONT_PATH, dir.path() + "/VEVA12.CHR");
    files_make(dir, {{"GAMES/UNNAMED/UNNAMED.EXE", "x"}});
    const std::string mine = "My hand-made tile\r\n---ACTION--- Files\r\nDIR /P\r\n"
                             "---ENDGAME---\r\n\r\n";
    const std::string edited = "Asteroid Quest 0, edited\r\n---SLOT--- A1\r\n---ACTION--- Play"
                               "\r\nCD \\GAMES\\G00000\r\nG00000.EXE /FAST\r\n---ENDGAME---\r\n";
    dir.write("DATABASE.TXT", mine + edited);
    command_result r = tool(dir, "scan GAMES --into DATABASE.TXT --split genre");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("250 added, 1 kept"), std::string::npos) << r.err;
    const std::string root = file_read(dir.path() + "/DATABASE.TXT");
    EXPECT_EQ(root.substr(0, mine.size()), mine);
    EXPECT_EQ(root.find("G00000"), std::string::npos) << root;
    r = tool(dir, "check --strict --root . DATABASE.TXT");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("A1 My hand-made tile\nA2 Favourites\nA3 Action\nA4 Adventure\n"
                         "A5 Other\nA6 Puzzle\nA7 Sports\nA8 Strategy\n"),
              std::string::npos)
        << r.out;
    const std::string action = file_read(dir.path() + "/MENUS/ACTION/DATABASE.TXT");
    EXPECT_NE(action.find("--- split: genre \"Action\" from \"\"\r\n"), std::string::npos);
    EXPECT_NE(action.find(edited), std::string::npos) << action;
    EXPECT_NE(file_read(dir.path() + "/MENUS/OTHER/DATABASE.TXT").find("UNNAMED\r\n"),
              std::string::npos);

    // Without any genre from the metadata, by genre would be all Other: by names instead.
    scratch_directory plain;
    big_collection::collection_make(plain.path(), 300);
    fs::copy_file(BRIVANE_FONT_PATH, plain.path() + "/VEVA12.CHR");
    r = tool(plain, "scan GAMES --no-import --into DATABASE.TXT --split genre");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("the metadata gives no genre: the games are split by their names"),
              std::string::npos)
        << r.err;
    EXPECT_NE(tool(plain, "check DATABASE.TXT").out.find("A1 G0-Gq\nA2 Gr-Gz\n"),
              std::string::npos);
}

// What split cannot do leaves every file as it was: a sub-menu that does not read, a root
// that would not hold its tiles, --split without --into.
TEST(split, a_sub_menu_that_does_not_read_or_a_full_root_writes_nothing)
{
    scratch_directory dir;
    big_collection::collection_make(dir.path(), 240);
    fs::copy_file(BRIVANE_FONT_PATH, dir.path() + "/VEVA12.CHR");
    ASSERT_EQ(tool(dir, "scan GAMES --into DATABASE.TXT --split").status, 0);
    dir.write("MENUS/FAVOURIT/DATABASE.TXT", "Broken\r\n---SLOT--- a1\r\n");
    const std::string root = file_read(dir.path() + "/DATABASE.TXT");
    files_make(dir, {{"GAMES/NEW/NEW.EXE", "x"}});
    command_result r = tool(dir, "scan GAMES --into DATABASE.TXT --split");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("FAVOURIT/DATABASE.TXT does not read"), std::string::npos) << r.err;
    EXPECT_EQ(file_read(dir.path() + "/DATABASE.TXT"), root);

    scratch_directory full;
    big_collection::collection_make(full.path(), 240);
    std::string tiles;
    for (int i = 0; i < 233; i++)
        tiles +=
            "Tile " + std::to_string(i) + "\r\n---ACTION--- Run\r\nCOMMAND\r\n---ENDGAME---\r\n";
    full.write("DATABASE.TXT", tiles);
    r = tool(full, "scan GAMES --into DATABASE.TXT --split");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("more than the 234 of a grid"), std::string::npos) << r.err;
    EXPECT_EQ(file_read(full.path() + "/DATABASE.TXT"), tiles);
    EXPECT_FALSE(fs::exists(full.path() + "/MENUS"));

    EXPECT_EQ(tool(full, "scan GAMES --split").status, 2);
}

// check --root follows each tile that opens a sub-menu into it, and names what would not work
// there: a directory that is not there, one without the font, a menu that opens itself, and
// whatever is wrong inside the sub-menu, by its own file and line.
TEST(split, check_follows_sub_menus_and_names_what_would_not_work_there)
{
    const struct {
        const char *what;
        const char *opens;
        std::map<std::string, std::string> files;
        const char *warning;
    } CASES[] = {
        {"a sub-menu that is not there",
         "\\MENUS\\GONE",
         {},
         "DATABASE.TXT:3: warning: the sub-menu \\MENUS\\GONE is not a folder under ."},
        {"no font there",
         "\\MENUS\\A",
         {{"MENUS/A/DATABASE.TXT", "Game\r\n---ACTION--- Play\r\nVER\r\n"}},
         "DATABASE.TXT:3: warning: the sub-menu \\MENUS\\A has no VEVA12.CHR"},
        {"the root opened again", "\\", {}, "the sub-menu \\ is a menu open already"},
        {"a program missing in it",
         "\\MENUS\\A",
         {{"MENUS/A/DATABASE.TXT", "Game\r\n---ACTION--- Play\r\nCD \\GAMES\\X\r\nX.EXE\r\n"},
          {"MENUS/A/VEVA12.CHR", "font"},
          {"GAMES/X/README.TXT", ""}},
         "MENUS/A/DATABASE.TXT:4: warning: \"Play\" runs X.EXE, which is not in \\GAMES\\X"},
    };
    for (const auto &c : CASES) {
        scratch_directory dir;
        files_make(dir, c.files);
        dir.write("DATABASE.TXT",
                  std::string("Games A\r\n---ACTION--- Open\r\nCALL \\RUNBVANE.BAT ") + c.opens +
                      "\r\n---ENDGAME---\r\n");
        command_result r = tool(dir, "check --strict --root . DATABASE.TXT");
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.err.find(c.warning), std::string::npos) << c.what << "\n" << r.err;
        // Without --root the tile is a tile like any other.
        EXPECT_EQ(tool(dir, "check --strict DATABASE.TXT").status, 0) << c.what;
    }
}
