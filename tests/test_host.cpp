// Tests of the hosts: the input script, and whole headless runs of the launcher.
#include "script.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "environment.h"
#include "host.h"
#include "support.h"
#include "vga.h"
#include "window_state.h"

// Checks the hosts from two sides. The first tests call the script functions directly: text goes
// into script_parse and comes out as events sorted by frame, and script_key_bytes turns a key
// index into keyboard bytes. Most later tests start the built launcher in a scratch directory,
// with settings passed as environment variables, and judge it by exit status, its two output
// streams and the files it captures. One test calls host_run inside this process, so that it can
// read the text screen through vga_plane_byte. Runs that are to reach the menu need
// collection_lay_out first.
TEST(host_script, reads_every_kind_of_event_in_frame_order)
{
    script s;
    std::string error;
    ASSERT_TRUE(script_parse("# a tour\n"
                             "10 tap ESC\n"
                             "5 press NUM_UP   # the cursor block's up key\n"
                             "\n"
                             "7 release A\n"
                             "8 axis 1 -32768\n"
                             "8 button 0 down\n"
                             "9 shot grid.png\n"
                             "12 poweroff\n",
                             &s, &error))
        << error;
    // Seven event lines give eight events, since the tap becomes a press and a release. The count
    // is asserted, not just expected, because the lines below index up to 7.
    ASSERT_EQ(s.events.size(), 8u);
    // The text begins with frame 10, yet the press of frame 5 comes first: events are sorted by
    // frame. The two of frame 8 keep the order of their lines, axis before button, so the frames
    // run 5, 7, 8, 8, 9, 10, 11, 12.
    const script_event &up = s.events[0];
    EXPECT_EQ(up.frame, 5u);
    EXPECT_EQ(up.kind, SCRIPT_KEY_DOWN);
    // An extended key has bit 7 set in its index: NUM_UP is 0x48 with 0x80 added, while A is plain
    // 0x1E.
    EXPECT_EQ(up.key, 0xC8);
    EXPECT_EQ(s.events[1].key, 0x1E);
    EXPECT_EQ(s.events[1].kind, SCRIPT_KEY_UP);
    EXPECT_EQ(s.events[2].kind, SCRIPT_AXIS);
    EXPECT_EQ(s.events[2].index, 1);
    EXPECT_EQ(s.events[2].value, -32768);
    EXPECT_EQ(s.events[3].kind, SCRIPT_BUTTON);
    // The value field serves two kinds of event: a position for an axis, and for a button its
    // state, where down is 1.
    EXPECT_EQ(s.events[3].value, 1);
    EXPECT_EQ(s.events[4].file, "grid.png");
    // The tap: down at its frame, up at the next.
    EXPECT_EQ(s.events[5].frame, 10u);
    EXPECT_EQ(s.events[5].kind, SCRIPT_KEY_DOWN);
    EXPECT_EQ(s.events[6].frame, 11u);
    EXPECT_EQ(s.events[6].kind, SCRIPT_KEY_UP);
    EXPECT_EQ(s.events[7].kind, SCRIPT_POWEROFF);
    EXPECT_EQ(s.last_frame, 12u);
}

TEST(host_script, malformed_lines_are_named_with_their_number_and_reason)
{
    // The expected error is the whole message, compared exactly. It has no program or file name in
    // front; a run of the launcher adds those, as the first headless test shows.
    struct bad_case {
        const char *text;
        const char *error;
    };
    // The first case has its bad line second, so the number must really be counted, and the good
    // line before it does not save the script. Range cases lie outside their limits: frame 0 below
    // 1, axis 4 above 3, position 40000 above 32767. KEY_ESC shows that script names go without
    // that prefix, and ../grid.png that a path is refused even with the right ending.
    const bad_case cases[] = {
        {"1 press ESC\n0 press ESC\n", "line 2: '0' is not a frame number (1 or more)"},
        {"x press ESC", "line 1: 'x' is not a frame number (1 or more)"},
        {"3 press", "line 1: press needs a key name"},
        {"3 press ENTER", "line 1: no key is called 'ENTER'"},
        {"3 press KEY_ESC", "line 1: no key is called 'KEY_ESC'"},
        {"3 jump",
         "line 1: 'jump' is no event (press, release, tap, axis, button, shot, poweroff)"},
        {"3", "line 1: an event is missing after the frame number"},
        {"3 axis 4 0", "line 1: axis needs a number from 0 to 3 and a position"},
        {"3 axis 0 40000", "line 1: axis position '40000' is not from -32768 to 32767"},
        {"3 button 1 pressed", "line 1: button state 'pressed' is neither down nor up"},
        {"3 shot ../grid.png", "line 1: shot needs a plain file name ending in .png"},
        {"3 shot grid.bmp", "line 1: shot needs a plain file name ending in .png"},
        {"3 poweroff now", "line 1: unexpected 'now' at the end"},
        {"3 tap ESC ESC", "line 1: unexpected 'ESC' at the end"},
    };
    for (const bad_case &c : cases) {
        // Both are fresh for each case, so that nothing left by the case before can decide the
        // result.
        script s;
        std::string error;
        EXPECT_FALSE(script_parse(c.text, &s, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(host_script, keys_send_their_set_1_bytes)
{
    // An index below 0x80 is sent as one byte, with 0x80 added on release: 0x01 gives 0x81. From
    // 0x80 up, 0xE0 goes first and the index loses its top bit for a press, so 0xC8 gives 0xE0
    // 0x48, and 0xE0 0xC8 on release.
    EXPECT_EQ(script_key_bytes(0x01, true), (std::vector<uint8_t>{0x01}));
    EXPECT_EQ(script_key_bytes(0x01, false), (std::vector<uint8_t>{0x81}));
    EXPECT_EQ(script_key_bytes(0xC8, true), (std::vector<uint8_t>{0xE0, 0x48}));
    EXPECT_EQ(script_key_bytes(0xC8, false), (std::vector<uint8_t>{0xE0, 0xC8}));
    EXPECT_EQ(script_key_bytes(0xAA, true), (std::vector<uint8_t>{0xE0, 0x2A}));
}

namespace {

// Runs the launcher headless in dir with the given environment assignments and arguments.
command_result launcher(const scratch_directory &dir, const std::string &environment,
                        const std::string &arguments = "-WITHINBATCH")
{
    // The two -u options keep settings of the calling shell out of the run. The environment text
    // comes after BRIVANE_HOST=headless, and env lets the later assignment win, so a test can
    // still choose another host. It goes in unquoted, so that one string can hold several
    // assignments.
    return command_run(dir, "env -u BRIVANE_INPUT -u BRIVANE_CAPTURE BRIVANE_HOST=headless " +
                                environment + " '" BRIVANE_LAUNCHER_PATH "' " + arguments);
}

}   // namespace

TEST(host_headless, malformed_script_stops_before_the_program_starts)
{
    scratch_directory dir;
    dir.write("tour.txt", "10 tap ESC\n20 press FOO\n");
    command_result r = launcher(dir, "BRIVANE_INPUT=tour.txt");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "brivane: tour.txt: line 2: no key is called 'FOO'\n");
}

TEST(host_headless, bad_settings_are_named)
{
    scratch_directory dir;
    EXPECT_EQ(launcher(dir, "BRIVANE_ADLIB=yes").err,
              "brivane: BRIVANE_ADLIB must be 0 or 1, not 'yes'\n");
    // This assignment overrides the headless one that launcher() puts in front of it.
    EXPECT_EQ(launcher(dir, "BRIVANE_HOST=tty").err,
              "brivane: BRIVANE_HOST must be window or headless, not 'tty'\n");
    // A valid script can still be refused: a shot needs a capture directory, and none is set here.
    // Only the name of the missing setting is looked for, not the full wording.
    dir.write("shots.txt", "5 shot a.png\n");
    command_result r = launcher(dir, "BRIVANE_INPUT=shots.txt");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("BRIVANE_CAPTURE"), std::string::npos) << r.err;
}

// A one-game collection in dir: its database and the program's font.
void collection_lay_out(const scratch_directory &dir)
{
    // The lines end in CR LF, as in a DOS text file. The diagnosis test starts from this layout
    // and takes away or spoils one file at a time.
    dir.write("DATABASE.TXT", "Alpha\r\n---ACTION--- Play\r\nALPHA.EXE\r\n---ENDGAME---\r\n");
    dir.write("VEVA12.CHR", file_read(BRIVANE_FONT_PATH));
}

TEST(host_headless, scripted_run_leaves_its_shots_sound_and_figures)
{
    scratch_directory dir;
    collection_lay_out(dir);
    // The shot comes ten frames before the Esc, so the menu is still on the screen when it is
    // taken.
    dir.write("tour.txt", "120 shot menu.png\n130 tap ESC\n");
    command_result r = launcher(dir, "BRIVANE_INPUT=tour.txt BRIVANE_CAPTURE=capture");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");

    // The menu as the default theme draws it: the checkerboard of #1133AA (3-3-2 0x06, DAC
    // 0, 9, 42) and #2255BB (0x2A: 9, 18, 42) outside the grid, and the status bar's edge
    // line #44AAEE (0x57: 18, 45, 63) on the first of its 15 rows at the bottom.
    png_picture shot = png_read(dir.path() + "/capture/menu.png");
    // Each colour byte comes from the top 3, 3 and 2 bits of red, green and blue. For #1133AA
    // these are 0, 1 and 2, which pack to 0x06; stretched to the DAC's 0 to 63 they give 0, 1 * 63
    // / 7 = 9 and 2 * 63 / 3 = 42.
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 200);
    EXPECT_EQ(shot.at(0, 0), shown(0, 9, 42));
    EXPECT_EQ(shot.at(1, 0), shown(9, 18, 42));
    EXPECT_EQ(shot.at(0, 1), shown(9, 18, 42));
    // The bar fills the last 15 of 200 rows, so its edge is row 185. The check of row 184 keeps a
    // bar that starts too high from passing.
    EXPECT_EQ(shot.at(5, 185), shown(18, 45, 63));
    EXPECT_NE(shot.at(5, 184), shown(18, 45, 63));

    // Effect 4 at start (0xA0 <- 0xF4, 0xB0 <- 0x35), effect 5 for leaving (0xA0 <- 0xC2).
    std::string opl = file_read(dir.path() + "/capture/opl.txt");
    // The leading space and the line end tie each match to a whole register and value at the end
    // of a line of the log.
    EXPECT_NE(opl.find(" A0 F4\n"), std::string::npos);
    EXPECT_NE(opl.find(" B0 35\n"), std::string::npos);
    EXPECT_NE(opl.find(" A0 C2\n"), std::string::npos);
    std::string frames = file_read(dir.path() + "/capture/frames.tsv");
    // A search with rfind from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(frames.rfind("frame\tvram_stores\tport_accesses\n", 0), 0u);
    std::string audio = file_read(dir.path() + "/capture/audio.wav");
    // 44 bytes is the size of a plain WAV header, so a larger file holds samples too. The lower
    // limit at the end is the sound of 130 frames at 70 a second, with 4 bytes for each stereo
    // sample: 130 * 49716 * 4 / 70 = 369318 bytes, dividing last to lose no precision.
    ASSERT_GT(audio.size(), 44u);
    EXPECT_EQ(audio.substr(0, 4), "RIFF");
    EXPECT_EQ(audio.substr(8, 8), "WAVEfmt ");
    // Well over 2 s of 16-bit stereo sound at 49716 Hz: the run ends some frames after the Esc.
    EXPECT_GT(audio.size(), 130 * 49716u * 4 / 70);
}

TEST(host_headless, poweroff_ends_the_run_at_once_with_exit_code_1)
{
    scratch_directory dir;
    collection_lay_out(dir);
    dir.write("off.txt", "30 poweroff\n");
    command_result r = launcher(dir, "BRIVANE_INPUT=off.txt BRIVANE_CAPTURE=capture");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");   // switched off in the menu: no banner
    EXPECT_FALSE(std::ifstream(dir.path() + "/BRIVANE.INI").good());
    std::string frames = file_read(dir.path() + "/capture/frames.tsv");
    // A row for frame 30 and none for 31 fix the last frame exactly. The line end before and the
    // tab after keep 30 from matching inside a longer number.
    EXPECT_NE(frames.find("\n30\t"), std::string::npos);
    EXPECT_EQ(frames.find("\n31\t"), std::string::npos);
}

TEST(host_headless, without_a_script_the_machine_goes_off_after_700_frames)
{
    scratch_directory dir;
    collection_lay_out(dir);
    command_result r = launcher(dir, "BRIVANE_CAPTURE=capture BRIVANE_ADLIB=0");
    EXPECT_EQ(r.status, 1);
    std::string frames = file_read(dir.path() + "/capture/frames.tsv");
    // At 70 frames a second, 700 frames are ten seconds of machine time.
    EXPECT_NE(frames.find("\n700\t"), std::string::npos);
    EXPECT_EQ(frames.find("\n701\t"), std::string::npos);
    EXPECT_EQ(file_read(dir.path() + "/capture/opl.txt"), "");   // no card, no writes
}

// What the program prints goes to the terminal and, while the BIOS is in text mode, onto the
// text screen: characters in plane 0, attributes in plane 1, one cell per even offset.
int printing_program(int, char **)
{
    std::printf("brivane\r\n");
    // There is no line end here, so the cursor stays right behind the text, at column 8 of the
    // second row. The test uses that cell afterwards.
    std::printf("%d games", 32);
    return 7;
}

TEST(host_console, printed_text_reaches_the_terminal_and_the_text_screen)
{
    stdout_capture out;
    host_settings settings;
    settings.kind = HOST_HEADLESS;
    // The arguments are writable char pointers ending in a null one, as main would get them; a
    // string literal could not be used directly.
    char name[] = "brivane";
    char *argv[] = {name, nullptr};
    EXPECT_EQ(host_run(settings, 1, argv, printing_program), 7);
    EXPECT_EQ(out.text(), "brivane\r\n32 games");
    const std::string rows[] = {"brivane", "32 games"};
    for (int row = 0; row < 2; row++) {
        for (size_t column = 0; column < rows[row].size(); column++) {
            // A cell is two addresses wide and a row has 80 cells, so row 1, column 3 is at 2 *
            // (80 + 3) = 166.
            uint16_t cell = static_cast<uint16_t>(2 * (80 * row + column));
            EXPECT_EQ(vga_plane_byte(0, cell), rows[row][column]) << row << "," << column;
            EXPECT_EQ(vga_plane_byte(1, cell), 0x07);
        }
    }

    // After the run stdout is the process's own again: the screen takes no more.
    stdout_capture after;
    std::printf("Z");
    EXPECT_EQ(after.text(), "Z");
    // This is the cell just behind "32 games", where the Z would have landed if printing still
    // reached the screen.
    EXPECT_EQ(vga_plane_byte(0, 2 * (80 + 8)), ' ');
}

TEST(host_options, help_and_version_are_the_hosts_and_every_other_command_line_the_programs)
{
    scratch_directory dir;
    for (const char *option : {"--help", "-h"}) {
        // The option takes the place of the default -WITHINBATCH argument. No collection is laid
        // out, so the help must come without one.
        command_result r = launcher(dir, "", option);
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_EQ(r.out.rfind("Usage: brivane -WITHINBATCH\n", 0), 0u) << r.out;
        for (const char *part : {"runbvane [COLLECTION-DIRECTORY]", "BRIVANE_HOST", "BRIVANE_INPUT",
                                 "BRIVANE_VOLUME", "<frame> poweroff", "Exit codes:", "  255 "})
            EXPECT_NE(r.out.find(part), std::string::npos) << option << ": " << part;
        EXPECT_EQ(r.err, "");
    }
    command_result version = launcher(dir, "", "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("brivane ", 0), 0u) << version.out;
    EXPECT_EQ(version.out.back(), '\n');

    // Anything else is the DOS program's: without its switch it says how to start it.
    command_result dos = launcher(dir, "", "-help");
    // With a single dash, -help is no option of the host, so it reaches the program, which answers
    // on standard output with a DOS line end and status 1.
    EXPECT_EQ(dos.status, 1);
    EXPECT_NE(dos.out.find("Please run brivane from the batch file RUNBVANE.BAT.\r\n"),
              std::string::npos)
        << dos.out;
}

TEST(host_window, a_window_that_cannot_open_ends_the_run_at_once_naming_the_display)
{
    scratch_directory dir;
    collection_lay_out(dir);
    // The environment member goes in among the arguments of env, and named is the part of the
    // message that must follow "cannot open a window".
    struct display_case {
        const char *environment;
        const char *named;
    } cases[] = {
        {"-u DISPLAY -u WAYLAND_DISPLAY",
         ": no display is set (DISPLAY and WAYLAND_DISPLAY are empty)"},
        {"-u WAYLAND_DISPLAY DISPLAY=:31999", " on display ':31999': "},
    };
    // The command is spelled out here because env takes -u options only before its first
    // assignment, and launcher() puts the environment text after one. A run that hangs is ended by
    // timeout, whose own status 124 then fails the check for 2.
    for (const display_case &c : cases) {
        // SDL's D-Bus library keeps a block LeakSanitizer cannot name.
        command_result r =
            command_run(dir, std::string("env -u SDL_VIDEODRIVER ") + c.environment +
                                 " LSAN_OPTIONS=suppressions=" BRIVANE_SOURCE_DIR
                                 "/tests/lsan.supp BRIVANE_HOST=window timeout 20 '" +
                                 BRIVANE_LAUNCHER_PATH "' -WITHINBATCH");
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(std::string("brivane: cannot open a window") + c.named),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("BRIVANE_HOST=headless"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << "the program ran";
    }
}

// The program's messages stay as they are on standard output; the host names the file, the
// directory and what to do, on standard error.
TEST(host_diagnosis, a_missing_or_unreadable_file_and_a_refused_dos_path_are_named)
{
    // An @ in said stands for the directory of the run, which is known only once the scratch
    // directory exists. lay_out gets a complete collection and changes just what its case is
    // about.
    struct diagnosis_case {
        const char *what;
        std::function<void(const scratch_directory &)> lay_out;
        const char *environment;
        const char *printed;   // the program's own line, on standard output
        const char *said;      // the host's, on standard error, after "brivane: "
    } cases[] = {
        {"no font",
         [](const scratch_directory &d) { std::filesystem::remove(d.path() + "/VEVA12.CHR"); }, "",
         "Initialisation error.\r\n", "VEVA12.CHR is missing in @ (the menu's font"},
        {"the font in lower case",
         [](const scratch_directory &d) {
             std::filesystem::rename(d.path() + "/VEVA12.CHR", d.path() + "/veva12.chr");
         },
         "", "Initialisation error.\r\n",
         "VEVA12.CHR is missing in @; veva12.chr is there, but the menu opens its files by their "
         "upper-case DOS names: rename it to VEVA12.CHR\n"},
        {"a font that is no font",
         [](const scratch_directory &d) { d.write("VEVA12.CHR", "not a font"); }, "",
         "Initialisation error.\r\n", "VEVA12.CHR in @ could not be loaded"},
        {"a DOS path without a drive", [](const scratch_directory &) {},
         "BRIVANE_DOS_PATH=BRIVANE.EXE", "Initialisation error.\r\n",
         "the DOS path 'BRIVANE.EXE' (BRIVANE_DOS_PATH) was refused: it does not start with a "
         "drive letter and a colon"},
        {"no database",
         [](const scratch_directory &d) { std::filesystem::remove(d.path() + "/DATABASE.TXT"); },
         "", "Error gathering items from database.\r\n", "DATABASE.TXT is missing in @ ("},
        {"the database in lower case",
         [](const scratch_directory &d) {
             std::filesystem::rename(d.path() + "/DATABASE.TXT", d.path() + "/database.txt");
         },
         "", "Error gathering items from database.\r\n",
         "DATABASE.TXT is missing in @; database.txt is there"},
        {"a directory for a database",
         [](const scratch_directory &d) {
             // The file has to go first, since a directory cannot be made while a file has its
             // name.
             std::filesystem::remove(d.path() + "/DATABASE.TXT");
             std::filesystem::create_directory(d.path() + "/DATABASE.TXT");
         },
         "", "Error gathering items from database.\r\n", "DATABASE.TXT in @ is not a file\n"},
        {"the settings in lower case",
         [](const scratch_directory &d) { d.write("brivane.ini", "[brivane]\n"); },
         "BRIVANE_INPUT=esc.txt", "",
         "brivane.ini in @ is not read: the menu reads and writes "
         "BRIVANE.INI, in upper case\n"},
    };
    for (const diagnosis_case &c : cases) {
        SCOPED_TRACE(c.what);
        scratch_directory dir;
        collection_lay_out(dir);
        // Written for every case, but read only by the one whose environment names it: there the
        // program starts normally and needs the Esc to end.
        dir.write("esc.txt", "100 tap ESC\n");
        c.lay_out(dir);
        command_result r = launcher(dir, c.environment);
        EXPECT_EQ(r.status, 1);
        // An empty printed text is found in any output, so the case about the settings checks
        // nothing here.
        EXPECT_NE(r.out.find(c.printed), std::string::npos) << r.out;
        std::string said = c.said;
        // The host names the resolved path, which differs from the scratch path when a symbolic
        // link lies on the way.
        const std::string where = std::filesystem::canonical(dir.path()).string();
        // Each text holds at most one @, so one replacement is enough; the refused DOS path has
        // none and stays as it is.
        if (size_t at = said.find('@'); at != std::string::npos)
            said.replace(at, 1, where);
        EXPECT_NE(r.err.find("brivane: " + said), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Initialisation error"), std::string::npos) << r.err;
    }

    // A run that goes well has nothing to add.
    scratch_directory dir;
    collection_lay_out(dir);
    dir.write("esc.txt", "100 tap ESC\n");
    EXPECT_EQ(launcher(dir, "BRIVANE_INPUT=esc.txt").err, "");
}

TEST(host_window_state, is_kept_under_the_xdg_config_directory_else_under_home)
{
    struct path_case {
        const char *config;   // XDG_CONFIG_HOME, nullptr for unset
        const char *home;     // HOME, nullptr for unset
        const char *path;
    } cases[] = {
        {"/cfg", "/home/me", "/cfg/brivane/window.conf"},
        {nullptr, "/home/me", "/home/me/.config/brivane/window.conf"},
        // A relative XDG_CONFIG_HOME is passed over, as the XDG rule has it.
        {"cfg", "/home/me", "/home/me/.config/brivane/window.conf"},
        {"", nullptr, ""},
    };
    const char *config_was = std::getenv("XDG_CONFIG_HOME");
    const char *home_was = std::getenv("HOME");
    const std::string config = config_was ? config_was : "";
    const std::string home = home_was ? home_was : "";
    const bool config_set = config_was != nullptr;
    const bool home_set = home_was != nullptr;
    for (const path_case &c : cases) {
        c.config ? setenv("XDG_CONFIG_HOME", c.config, 1) : unsetenv("XDG_CONFIG_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(window_state_path(), c.path) << (c.config ? c.config : "(unset)");
    }
    config_set ? setenv("XDG_CONFIG_HOME", config.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    home_set ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");

    scratch_directory dir;
    const std::string path = dir.path() + "/new/brivane/window.conf";
    window_state state;
    EXPECT_FALSE(window_state_read(path, &state));
    std::string why;
    ASSERT_TRUE(window_state_write(path, {true, 1280, 960}, &why)) << why;
    window_state back;
    ASSERT_TRUE(window_state_read(path, &back));
    EXPECT_TRUE(back.full_screen);
    EXPECT_EQ(back.width, 1280);
    EXPECT_EQ(back.height, 960);
    EXPECT_EQ(names_in(dir.path() + "/new/brivane"), std::vector<std::string>{"window.conf"});
}

namespace {

// Runs body in a child process under a time limit: body's exit code, or -1 when the child
// ended otherwise (the limit's signal among it), as a call that hangs would.
int child_run(const std::function<int()> &body)
{
    constexpr unsigned CHILD_SECONDS_MOST = 20;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        alarm(CHILD_SECONDS_MOST);
        std::_Exit(body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}   // namespace

// Fixed fault: a FIFO at window.conf, or at the name the new file used to take beside it, held
// the window host up for good, and a link there had its target overwritten.
TEST(host_window_state, a_fifo_a_device_or_a_link_in_its_place_neither_hangs_nor_is_written_through)
{
    namespace fs = std::filesystem;
    struct hostile_case {
        const char *what;
        std::function<void(const std::string &conf, const std::string &victim)> lay_out;
        bool read;           // window_state_read succeeds
        bool written;        // window_state_write succeeds
        bool conf_is_file;   // window.conf is then a regular file of ours
    } cases[] = {
        {"a FIFO as window.conf",
         [](const std::string &conf, const std::string &) { mkfifo(conf.c_str(), 0600); }, false,
         false, false},
        {"a link to a device as window.conf",
         [](const std::string &conf, const std::string &) {
             fs::create_symlink("/dev/zero", conf);
         },
         false, true, true},
        {"a link to another file as window.conf",
         [](const std::string &conf, const std::string &victim) {
             fs::create_symlink(victim, conf);
         },
         true, true, true},
        {"FIFOs and a link at the names a new file could take",
         [](const std::string &conf, const std::string &victim) {
             for (const char *end : {".new", ".new0", ".tmp"})
                 mkfifo((conf + end).c_str(), 0600);
             fs::create_symlink(victim, conf + ".new1");
         },
         false, true, true},
    };
    for (const hostile_case &c : cases) {
        SCOPED_TRACE(c.what);
        scratch_directory dir;
        const std::string conf = dir.path() + "/window.conf";
        const std::string victim = dir.write("victim", "fullscreen=1\nwidth=1000\nheight=800\n");
        c.lay_out(conf, victim);
        std::vector<std::string> expected = names_in(dir.path());
        if (!fs::exists(fs::symlink_status(conf))) {
            expected.push_back("window.conf");
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(child_run([&] {
                      window_state state;
                      return window_state_read(conf, &state) ? 1 : 0;
                  }),
                  c.read ? 1 : 0)
            << "read";
        EXPECT_EQ(child_run([&] {
                      std::string why;
                      return window_state_write(conf, {false, 640, 480}, &why) ? 1 : 0;
                  }),
                  c.written ? 1 : 0)
            << "write";
        EXPECT_EQ(file_read(victim), "fullscreen=1\nwidth=1000\nheight=800\n");
        EXPECT_EQ(fs::is_regular_file(fs::symlink_status(conf)), c.conf_is_file);
        if (c.conf_is_file) {
            EXPECT_EQ(file_read(conf), "# brivane's window as it was last left; written when the "
                                       "window closes.\nfullscreen=0\nwidth=640\nheight=480\n");
        }
        EXPECT_EQ(names_in(dir.path()), expected)
            << "a new file was left, or one that was there taken away";
    }

    // The user's mode of the file stays.
    scratch_directory dir;
    const std::string conf = dir.write("window.conf", "fullscreen=1\n");
    fs::permissions(conf, fs::perms::owner_read | fs::perms::owner_write);
    std::string why;
    ASSERT_TRUE(window_state_write(conf, {true, 640, 480}, &why)) << why;
    EXPECT_EQ(fs::status(conf).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// One rule for every setting: a value the variable does not take is named, in the host's own
// words, and the host stops before the program runs (exit code 2), whichever host it is.
TEST(host_settings, a_value_a_variable_does_not_take_stops_the_host_before_the_program)
{
    scratch_directory dir;
    collection_lay_out(dir);
    struct bad_case {
        const char *assignment;
        const char *said;
    } cases[] = {
        {"BRIVANE_ADLIB=yes", "BRIVANE_ADLIB must be 0 or 1, not 'yes'"},
        {"BRIVANE_JOYSTICK=2", "BRIVANE_JOYSTICK must be 0 or 1, not '2'"},
        {"BRIVANE_HOST=tty", "BRIVANE_HOST must be window or headless, not 'tty'"},
        {"BRIVANE_SCALE=40", "BRIVANE_SCALE must be a whole number from 1 to 16, not '40'"},
        {"BRIVANE_SCALE=0", "BRIVANE_SCALE must be a whole number from 1 to 16, not '0'"},
        {"BRIVANE_VOLUME=loud", "BRIVANE_VOLUME must be a whole number from 0 to 800, not 'loud'"},
        {"BRIVANE_FULLSCREEN=yes", "BRIVANE_FULLSCREEN must be 0 or 1, not 'yes'"},
        {"BRIVANE_SQUARE_PIXELS=2", "BRIVANE_SQUARE_PIXELS must be 0 or 1, not '2'"},
    };
    for (const bad_case &c : cases) {
        SCOPED_TRACE(c.assignment);
        command_result r = launcher(dir, c.assignment);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string("brivane: ") + c.said + "\n");
        EXPECT_EQ(r.out, "") << "the program ran";
    }
}

// The readers' rule, value by value: decimal digits with an optional minus sign and nothing
// around them; unset and empty are the default.
TEST(host_settings, whole_numbers_and_flags_are_read_by_one_rule)
{
    struct number_case {
        const char *value;   // nullptr: unset
        bool taken;
        int read;   // what *out holds after: the value, or the default 7 kept
    } numbers[] = {
        {nullptr, true, 7}, {"", true, 7},     {"1", true, 1},
        {"16", true, 16},   {"-2", true, -2},  {"007", true, 7},
        {"17", false, 7},   {"-3", false, 7},  {"+3", false, 7},
        {" 3", false, 7},   {"3 ", false, 7},  {"3x", false, 7},
        {"-", false, 7},    {"0x3", false, 7}, {"99999999999999999999", false, 7},
    };
    for (const number_case &c : numbers) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        c.value ? setenv("BRIVANE_TEST_NUMBER", c.value, 1) : unsetenv("BRIVANE_TEST_NUMBER");
        int n = 7;
        std::string error;
        EXPECT_EQ(environment_integer_read("BRIVANE_TEST_NUMBER", -2, 16, &n, &error), c.taken);
        EXPECT_EQ(n, c.read);
        EXPECT_EQ(error.empty(), c.taken) << error;
    }
    struct flag_case {
        const char *value;
        bool taken;
        bool read;
    } flags[] = {
        {nullptr, true, true}, {"0", true, false},    {"1", true, true},
        {"01", false, true},   {"true", false, true}, {"1 ", false, true},
    };
    for (const flag_case &c : flags) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        c.value ? setenv("BRIVANE_TEST_FLAG", c.value, 1) : unsetenv("BRIVANE_TEST_FLAG");
        bool f = true;
        std::string error;
        EXPECT_EQ(environment_flag_read("BRIVANE_TEST_FLAG", &f, &error), c.taken);
        EXPECT_EQ(f, c.read);
    }
    unsetenv("BRIVANE_TEST_NUMBER");
    unsetenv("BRIVANE_TEST_FLAG");
}

// Where the window host would show nothing, the default host is the headless one, and the
// window host refuses: one check, one list of SDL's drivers that show nothing.
TEST(host_settings, a_window_is_only_the_default_where_it_would_be_seen)
{
    struct display_case {
        const char *display;   // DISPLAY
        const char *driver;    // SDL_VIDEODRIVER
        const char *chosen;    // the driver SDL took, nullptr before it started
        const char *problem;   // "" for none
    } cases[] = {
        {":0", nullptr, nullptr, ""},
        {":0", nullptr, "x11", ""},
        {":0", nullptr, "offscreen", "the display cannot be reached"},
        {":0", nullptr, "evdev", "the display cannot be reached"},
        {nullptr, nullptr, nullptr, "no display is set (DISPLAY and WAYLAND_DISPLAY are empty)"},
        {":0", "dummy", nullptr,
         "SDL_VIDEODRIVER names 'dummy', a video driver that shows nothing"},
        {nullptr, "offscreen", nullptr,
         "SDL_VIDEODRIVER names 'offscreen', a video driver that shows nothing"},
        {nullptr, "kmsdrm", nullptr, ""},
    };
    const std::string display_was = environment_text_read("DISPLAY");
    const std::string driver_was = environment_text_read("SDL_VIDEODRIVER");
    const std::string wayland_was = environment_text_read("WAYLAND_DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    for (const display_case &c : cases) {
        SCOPED_TRACE(std::string(c.display ? c.display : "-") + " " + (c.driver ? c.driver : "-"));
        c.display ? setenv("DISPLAY", c.display, 1) : unsetenv("DISPLAY");
        c.driver ? setenv("SDL_VIDEODRIVER", c.driver, 1) : unsetenv("SDL_VIDEODRIVER");
        EXPECT_EQ(environment_display_problem(c.chosen), c.problem);
        if (c.chosen)
            continue;
        host_settings settings;
        std::string error;
        unsetenv("BRIVANE_HOST");
        ASSERT_TRUE(host_settings_from_environment(&settings, &error)) << error;
        EXPECT_EQ(settings.kind == HOST_WINDOW, std::string(c.problem).empty());
    }
    auto restore = [](const char *name, const std::string &was) {
        was.empty() ? unsetenv(name) : setenv(name, was.c_str(), 1);
    };
    restore("DISPLAY", display_was);
    restore("SDL_VIDEODRIVER", driver_was);
    restore("WAYLAND_DISPLAY", wayland_was);
}

namespace {

// The launcher in a window on SDL's stand-in video driver, in dir, with the environment given.
command_result window_launcher(const scratch_directory &dir, const std::string &environment)
{
    // The stand-in driver shows nothing, but the window host runs on it as on a display; SDL's
    // D-Bus library keeps a block LeakSanitizer cannot name.
    return command_run(dir, "env -u DISPLAY -u WAYLAND_DISPLAY -u BRIVANE_CAPTURE -u "
                            "BRIVANE_QUIET_NO_SOUND BRIVANE_HOST=window SDL_VIDEODRIVER=dummy "
                            "XDG_CONFIG_HOME='" +
                                dir.path() + "' " + environment +
                                " LSAN_OPTIONS=suppressions=" BRIVANE_SOURCE_DIR
                                "/tests/lsan.supp timeout 60 '" BRIVANE_LAUNCHER_PATH
                                "' -WITHINBATCH");
}

}   // namespace

// A start on a collection without its database, as from the desktop entry: the window stays on
// the message, the host's line under the program's, until a key (the script's Esc at frame
// 60); the terminal gets both as before.
TEST(host_window, a_missing_database_is_shown_in_the_window_until_a_key)
{
    scratch_directory dir;
    collection_lay_out(dir);
    std::filesystem::remove(dir.path() + "/DATABASE.TXT");
    dir.write("keys.txt", "40 shot held.png\n60 tap ESC\n80 shot after.png\n");
    command_result r = window_launcher(
        dir, "SDL_AUDIODRIVER=dummy BRIVANE_INPUT=keys.txt BRIVANE_CAPTURE=capture");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("Error gathering items from database.\r\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("brivane: DATABASE.TXT is missing in "), std::string::npos) << r.err;
    const png_picture held = png_read(dir.path() + "/capture/held.png");
    ASSERT_EQ(held.width, 640) << "the window did not stay on the text screen";
    // Text rows of 16 lines: the program's banner and message first, the host's line after a
    // blank row; every row of the host's has letters in it.
    auto row_drawn = [&](int row) {
        for (int y = row * 16; y < row * 16 + 16; y++)
            for (int x = 0; x < held.width; x++)
                if (held.at(x, y) != held.at(0, 399))
                    return true;
        return false;
    };
    int last_drawn = -1;
    for (int row = 0; row < 25; row++)
        if (row_drawn(row))
            last_drawn = row;
    EXPECT_GE(last_drawn, 4) << "no lines under the program's";
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/capture/after.png"))
        << "the window stayed after the key";
}

// runbvane says that there is no sound once, at the first menu, and sets BRIVANE_QUIET_NO_SOUND
// for the menus after it.
TEST(host_window, no_sound_is_said_unless_brivane_quiet_no_sound_is_1)
{
    scratch_directory dir;
    collection_lay_out(dir);
    dir.write("off.txt", "30 poweroff\n");
    struct quiet_case {
        const char *assignment;
        bool said;
    } cases[] = {
        {"", true}, {"BRIVANE_QUIET_NO_SOUND=0", true}, {"BRIVANE_QUIET_NO_SOUND=1", false}};
    for (const quiet_case &c : cases) {
        SCOPED_TRACE(c.assignment);
        // A sound driver SDL does not have: no output can be opened.
        command_result r = window_launcher(dir, std::string("SDL_AUDIODRIVER=none-such ") +
                                                    c.assignment + " BRIVANE_INPUT=off.txt");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err.find("brivane: no sound: no sound device could be opened\n") !=
                      std::string::npos,
                  c.said)
            << r.err;
    }
}

// The messages name the README and the font where they are: beside an installed launcher (at
// whatever prefix), and the source tree's README for the launcher of the build tree.
TEST(host_diagnosis, the_readme_and_the_font_are_named_where_the_launcher_finds_them)
{
    namespace fs = std::filesystem;
    scratch_directory prefix;
    fs::create_directories(prefix.path() + "/bin");
    fs::copy_file(BRIVANE_LAUNCHER_PATH, prefix.path() + "/bin/brivane");
    fs::create_directories(prefix.path() + "/share/doc/brivane");
    prefix.write("share/doc/brivane/README.md", "# brivane\n");
    fs::create_directories(prefix.path() + "/share/brivane");
    fs::copy_file(BRIVANE_FONT_PATH, prefix.path() + "/share/brivane/VEVA12.CHR");
    struct where_case {
        const char *what;
        std::string launcher;
        std::string readme;
        std::string font;
    } cases[] = {
        {"installed", prefix.path() + "/bin/brivane",
         prefix.path() + "/share/doc/brivane/README.md",
         prefix.path() + "/share/brivane/VEVA12.CHR"},
        {"in the build tree", BRIVANE_LAUNCHER_PATH, BRIVANE_SOURCE_DIR "/README.md",
         fs::path(BRIVANE_FONT_PATH).lexically_normal().string()},
    };
    for (const where_case &c : cases) {
        SCOPED_TRACE(c.what);
        scratch_directory dir;
        command_result r =
            command_run(dir, "env -u BRIVANE_INPUT -u BRIVANE_CAPTURE BRIVANE_HOST=headless '" +
                                 c.launcher + "' -WITHINBATCH");
        EXPECT_NE(r.err.find("(the menu's font: copy it there from " + c.font + ")"),
                  std::string::npos)
            << r.err;
        dir.write("VEVA12.CHR", file_read(BRIVANE_FONT_PATH));
        r = command_run(dir, "env -u BRIVANE_INPUT -u BRIVANE_CAPTURE BRIVANE_HOST=headless '" +
                                 c.launcher + "' -WITHINBATCH");
        EXPECT_NE(r.err.find("(the list of the collection's games: see " + c.readme + ")"),
                  std::string::npos)
            << r.err;
    }
}

namespace {

// Every word of text that starts with prefix (letters, digits, _ and - after it).
std::vector<std::string> words_starting(const std::string &text, const std::string &prefix)
{
    std::vector<std::string> words;
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
        size_t end = at + prefix.size();
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                                     text[end] == '_' || text[end] == '-'))
            end++;
        if (at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1])))
            words.push_back(text.substr(at, end - at));
    }
    return words;
}

// text as roff writes it: "\-" for each "-".
std::string roff(const std::string &text)
{
    std::string out;
    for (char c : text)
        out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

}   // namespace

// What cmake --install lays out beside the programs for a desktop: the entry that starts the
// wrapper on the user's collection, its icon at each size, the manual pages, which name every
// option and setting the programs' --help names, and the README the messages name.
TEST(host_install, the_desktop_entry_icons_manual_pages_and_readme_are_installed)
{
    namespace fs = std::filesystem;
    scratch_directory dir;
    const std::string build = fs::path(BRIVANE_LAUNCHER_PATH).parent_path().parent_path().string();
    const std::string prefix = dir.path() + "/prefix";
    command_result r =
        command_run(dir, "cmake --install '" + build + "' --prefix '" + prefix + "'");
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    const std::string entry = file_read(prefix + "/share/applications/brivane.desktop");
    // The wrapper by its installed path: a desktop session's PATH may not hold it.
    const std::string exec = "\nExec=\"" + prefix + "/bin/runbvane\" --desktop\n";
    for (const std::string &line :
         std::vector<std::string>{"[Desktop Entry]\n", "\nType=Application\n", exec,
                                  "\nIcon=brivane\n", "\nTerminal=false\n"})
        EXPECT_NE(entry.find(line), std::string::npos) << line;
    for (int size : {48, 256}) {
        const std::string icon = prefix + "/share/icons/hicolor/" + std::to_string(size) + "x" +
                                 std::to_string(size) + "/apps/brivane.png";
        const png_picture picture = png_read(icon);
        EXPECT_EQ(picture.width, size) << icon;
        EXPECT_EQ(picture.height, size) << icon;
    }

    struct page_case {
        const char *page;
        std::string help_command;
        std::vector<std::string> prefixes;   // the words of --help the page must name
    } pages[] = {
        {"brivane", "'" + prefix + "/bin/brivane' --help", {"BRIVANE_", "--"}},
        {"runbvane", "'" + prefix + "/bin/runbvane' --help", {"BRIVANE_", "--"}},
        {"brivane-tool", "'" + prefix + "/bin/brivane-tool' --help", {"--"}},
    };
    for (const page_case &p : pages) {
        SCOPED_TRACE(p.page);
        const std::string page =
            file_read(prefix + "/share/man/man1/" + std::string(p.page) + ".1");
        ASSERT_FALSE(page.empty());
        EXPECT_EQ(page.find("@PROJECT_VERSION@"), std::string::npos);
        r = command_run(dir, p.help_command);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const std::string &prefix_word : p.prefixes)
            for (const std::string &word : words_starting(r.out, prefix_word))
                if (word.size() > prefix_word.size()) {
                    EXPECT_NE(page.find(roff(word)), std::string::npos) << word;
                }
    }
    // The tool's commands, each a line of its --help.
    r = command_run(dir, "'" + prefix + "/bin/brivane-tool' --help");
    const std::string tool_page = file_read(prefix + "/share/man/man1/brivane-tool.1");
    for (const char *command : {"scan", "check", "font", "tile", "untile", "sheet"}) {
        EXPECT_NE(r.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
        EXPECT_NE(tool_page.find(std::string(".B ") + command + " "), std::string::npos) << command;
    }

    // The README is where the installed launcher's message names it.
    ASSERT_TRUE(fs::is_regular_file(prefix + "/share/doc/brivane/README.md"));
    EXPECT_TRUE(fs::is_regular_file(prefix + "/share/doc/brivane/docs/screenshots/grid.png"));
    dir.write("VEVA12.CHR", file_read(BRIVANE_FONT_PATH));
    r = command_run(dir, "env -u BRIVANE_INPUT -u BRIVANE_CAPTURE BRIVANE_HOST=headless '" +
                             prefix + "/bin/brivane' -WITHINBATCH");
    EXPECT_NE(r.err.find("see " + prefix + "/share/doc/brivane/README.md)"), std::string::npos)
        << r.err;
}
