// Menus of menus in real DOSBox: a collection split by brivane-tool scan --split, run through
// RUNBVANE.BAT and BRIVANE.EXE as a user runs it on DOS, and through runbvane and the menu on
// the host. The root opens a sub-menu, a game chosen there runs and the same sub-menu comes
// back, Esc goes back to the root with its cursor where it was, and Esc there ends the loop.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "dosbox_run.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

// A DOS program that leaves an empty file RAN.TXT in the folder it runs in and ends with
// errorlevel 0. DOS loads a file without the EXE signature as a .COM whatever its name says.
std::string marker_program()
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
    return std::string(CODE, sizeof CODE - 1) + "RAN.TXT" + std::string(1, '\0');
}

// The files the autoexec's IF ERRORLEVEL lines fill tell the errorlevel RUNBVANE.BAT ended
// with: DOSBox makes each redirect's file, but only a true IF writes into it.
constexpr const char *ERRORLEVEL_LINES = "IF ERRORLEVEL 1 ECHO 1 > EL1.TXT\n"
                                         "IF ERRORLEVEL 2 ECHO 2 > EL2.TXT\n";

std::string read_or_none(const std::string &path)
{
    return fs::exists(path) ? file_read(path) : "(none)";
}

// 260 games in c/GAMES, ten for each letter, each a program that leaves RAN.TXT: more than a
// grid, so the scan splits them into A-W and X-Z, which check passes. The font beside them.
void collection_make(const scratch_directory &scratch)
{
    const std::string c = scratch.path() + "/c";
    for (char letter = 'A'; letter <= 'Z'; letter++) {
        for (int n = 0; n < 10; n++) {
            const std::string game = std::string(1, letter) + "GAME" + std::to_string(n);
            fs::create_directories(c + "/GAMES/" + game);
            scratch.write("c/GAMES/" + game + "/" + game + ".COM", marker_program());
        }
    }
    fs::copy_file(BRIVANE_FONT_PATH, c + "/VEVA12.CHR");
    command_result r = command_run(scratch, "(cd c && timeout 60 '" BRIVANE_TOOL_PATH
                                            "' scan GAMES --into DATABASE.TXT --split)");
    ASSERT_EQ(r.status, 0) << r.err;
    r = command_run(scratch,
                    "(cd c && timeout 60 '" BRIVANE_TOOL_PATH "' check --strict --root .)");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_NE(r.out.find("A1 A-W\nA2 X-Z\n2 games on a 1 by 2 grid\n"), std::string::npos) << r.out;
}

}   // namespace

TEST(submenu_dos, a_sub_menu_runs_its_games_and_esc_returns_to_the_root_with_its_cursor_kept)
{
    if (!dosbox_keys_possible())
        GTEST_SKIP() << "DOSBox, Xvfb, xdotool or xwd is not installed "
                        "(apt-get install dosbox xvfb xdotool x11-apps)";
    scratch_directory scratch;
    const std::string c = scratch.path() + "/c";
    ASSERT_NO_FATAL_FAILURE(collection_make(scratch));
    fs::copy_file(BRIVANE_DOS_EXE_PATH, c + "/BRIVANE.EXE");
    fs::copy_file(BRIVANE_SOURCE_DIR "/examples/collection/RUNBVANE.BAT", c + "/RUNBVANE.BAT");

    // Root: down to X-Z and open it. There: the first game, then (the sub-menu back with its
    // cursor) down to the second. Esc: the root again, its cursor still on X-Z; Esc ends.
    command_result session = dosbox_run(
        scratch, {.autoexec = std::string("CALL RUNBVANE.BAT\n") + ERRORLEVEL_LINES,
                  .keys = "menu Down Return menu Return file:GAMES/XGAME0/RAN.TXT menu Down "
                          "Return file:GAMES/XGAME1/RAN.TXT menu Escape menu Escape"});
    EXPECT_EQ(session.err, "");
    EXPECT_TRUE(fs::exists(c + "/GAMES/XGAME0/RAN.TXT"));
    EXPECT_TRUE(fs::exists(c + "/GAMES/XGAME1/RAN.TXT"));
    EXPECT_FALSE(fs::exists(c + "/GAMES/AGAME0/RAN.TXT"));   // nothing of the root's A-W ran
    // Each menu wrote the VANERUN.BAT of its own directory, and only that one.
    EXPECT_EQ(read_or_none(c + "/VANERUN.BAT"),
              "CALL \\RUNBVANE.BAT \\MENUS\\X-Z\r\nC:\r\nCD C:\\\r\n");
    EXPECT_EQ(read_or_none(c + "/MENUS/X-Z/VANERUN.BAT"),
              "CD \\GAMES\\XGAME1\r\nXGAME1.COM\r\nC:\r\nCD C:\\\r\n");
    EXPECT_EQ(read_or_none(c + "/MENUS/A-W/VANERUN.BAT"), "(none)");
    // The root's cursor as the last Esc left it: on X-Z, where it was before the sub-menu.
    const std::string root_settings = read_or_none(c + "/BRIVANE.INI");
    EXPECT_NE(root_settings.find("scrolling_screen.cursor_slot_y=1"), std::string::npos)
        << root_settings;
    const std::string sub_settings = read_or_none(c + "/MENUS/X-Z/BRIVANE.INI");
    EXPECT_NE(sub_settings.find("scrolling_screen.cursor_slot_y=1"), std::string::npos)
        << sub_settings;
    // RUNBVANE.BAT ended on the root's Esc: errorlevel 1.
    EXPECT_GT(fs::exists(c + "/EL1.TXT") ? fs::file_size(c + "/EL1.TXT") : 0, 0u);
    EXPECT_EQ(fs::exists(c + "/EL2.TXT") ? fs::file_size(c + "/EL2.TXT") : 0, 0u);
}

// The same path on the host: runbvane runs the menu (headless, its keys for each start from
// a script of that start's own) and opens the sub-menu itself; DOSBox starts for the games
// alone. Both are reached through stand-ins that log each start and run the real program.
TEST(submenu_desktop, runbvane_opens_the_sub_menu_itself_and_starts_dosbox_for_its_games_only)
{
    if (!dosbox_installed())
        GTEST_SKIP() << "DOSBox is not installed (apt-get install dosbox)";
    scratch_directory scratch;
    const std::string c = scratch.path() + "/c";
    ASSERT_NO_FATAL_FAILURE(collection_make(scratch));
    // The keys of each start of the menu: the root, X-Z three times, the root.
    const char *const KEYS[] = {"100 tap NUM_DOWN\n120 tap RETURN\n", "120 tap RETURN\n",
                                "100 tap NUM_DOWN\n120 tap RETURN\n", "120 tap ESC\n",
                                "120 tap ESC\n"};
    for (int i = 0; i < 5; i++)
        scratch.write("keys" + std::to_string(i + 1) + ".txt", KEYS[i]);
    const std::string root = fs::canonical(scratch.path()).string();
    scratch.write("menu", "#!/bin/sh\nn=$(($(cat '" + root +
                              "/count' 2>/dev/null || echo 0) + 1))\n"
                              "echo $n >'" +
                              root +
                              "/count'\n"
                              "echo \"menu in $(pwd -P)\" >>'" +
                              root +
                              "/log'\n"
                              "BRIVANE_INPUT='" +
                              root + "/keys'$n.txt exec '" BRIVANE_LAUNCHER_PATH "' \"$@\"\n");
    scratch.write("dosbox", "#!/bin/sh\necho dosbox >>'" + root + "/log'\nexec dosbox \"$@\"\n");
    for (const char *f : {"/menu", "/dosbox"})
        fs::permissions(root + f, fs::perms::owner_all, fs::perm_options::add);
    fs::create_directories(root + "/home");
    // The marker games end at once: the short game's notice would wait for a key no one
    // presses. No display: the menu headless and DOSBox on SDL's stand-in drivers.
    command_result r = command_run(
        scratch, "env -u BRIVANE_MOUNT -u BRIVANE_DOS_PATH -u BRIVANE_FULLSCREEN -u "
                 "XDG_CONFIG_HOME HOME='" +
                     root + "/home' BRIVANE_LAUNCHER='" + root + "/menu' BRIVANE_DOSBOX='" + root +
                     "/dosbox' BRIVANE_SHORT_GAME_SECONDS=0 BRIVANE_HOST=headless "
                     "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 " +
                     std::to_string(DOSBOX_SECONDS) +
                     " sh '" BRIVANE_SOURCE_DIR "/hosts/runbvane' c");
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string in_root = "menu in " + root + "/c\n";
    const std::string in_sub = "menu in " + root + "/c/MENUS/X-Z\n";
    EXPECT_EQ(read_or_none(root + "/log"),
              in_root + in_sub + "dosbox\n" + in_sub + "dosbox\n" + in_sub + in_root);
    EXPECT_TRUE(fs::exists(c + "/GAMES/XGAME0/RAN.TXT"));
    EXPECT_TRUE(fs::exists(c + "/GAMES/XGAME1/RAN.TXT"));
    EXPECT_EQ(read_or_none(c + "/MENUS/X-Z/VANERUN.BAT"),
              "CD \\GAMES\\XGAME1\r\nXGAME1.COM\r\nC:\r\nCD C:\\\r\n");
    const std::string root_settings = read_or_none(c + "/BRIVANE.INI");
    EXPECT_NE(root_settings.find("scrolling_screen.cursor_slot_y=1"), std::string::npos)
        << root_settings;
}
