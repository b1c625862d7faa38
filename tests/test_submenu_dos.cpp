// Menus of menus on real DOS: a collection split by brivane-tool scan --split, run in real
// DOSBox through RUNBVANE.BAT and BRIVANE.EXE as a user runs it. The root opens a sub-menu, a
// game chosen there runs and the same sub-menu comes back, Esc goes back to the root with its
// cursor where it was, and Esc there ends the batch file.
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

}   // namespace

TEST(submenu_dos, a_sub_menu_runs_its_games_and_esc_returns_to_the_root_with_its_cursor_kept)
{
    if (!dosbox_keys_possible())
        GTEST_SKIP() << "DOSBox, Xvfb, xdotool or xwd is not installed "
                        "(apt-get install dosbox xvfb xdotool x11-apps)";
    scratch_directory scratch;
    const std::string c = scratch.path() + "/c";
    // 260 games, ten for each letter: more than a grid, so the scan splits them by letters.
    for (char letter = 'A'; letter <= 'Z'; letter++) {
        for (int n = 0; n < 10; n++) {
            const std::string game = std::string(1, letter) + "GAME" + std::to_string(n);
            fs::create_directories(c + "/GAMES/" + game);
            scratch.write("c/GAMES/" + game + "/" + game + ".COM", marker_program());
        }
    }
    fs::copy_file(BRIVANE_FONT_PATH, c + "/VEVA12.CHR");
    fs::copy_file(BRIVANE_DOS_EXE_PATH, c + "/BRIVANE.EXE");
    fs::copy_file(BRIVANE_SOURCE_DIR "/examples/collection/RUNBVANE.BAT", c + "/RUNBVANE.BAT");
    command_result r = command_run(scratch, "(cd c && timeout 60 '" BRIVANE_TOOL_PATH
                                            "' scan GAMES --into DATABASE.TXT --split)");
    ASSERT_EQ(r.status, 0) << r.err;
    r = command_run(scratch,
                    "(cd c && timeout 60 '" BRIVANE_TOOL_PATH "' check --strict --root .)");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_NE(r.out.find("A1 A-W\nA2 X-Z\n2 games on a 1 by 2 grid\n"), std::string::npos) << r.out;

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
