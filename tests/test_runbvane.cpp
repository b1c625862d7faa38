// Tests of hosts/runbvane, the wrapper that loops between the menu and DOSBox, run with a fake
// launcher and a fake dosbox that log what they were given.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

namespace fs = std::filesystem;

const std::string RUNBVANE = BRIVANE_SOURCE_DIR "/hosts/runbvane";

// Time limits of a run of the wrapper: with the fakes, and with the real DOSBox on a loaded
// machine under the sanitizers.
constexpr int WRAPPER_SECONDS = 60;
constexpr int DOSBOX_SECONDS = 120;

// The fake launcher ends with the codes of file "codes", one a line, one per run; it logs each
// run's directory and arguments and, when it ends with 0, writes a VANERUN.BAT naming the run.
// It notes BRIVANE_QUIET_NO_SOUND in file "quiet", and in its first run runs the commands of
// INSIDE (another runbvane, say), noting what they said and their exit code in file "inside".
constexpr const char *FAKE_LAUNCHER = R"sh(#!/bin/sh
n=$(($(cat "$STATE/count" 2>/dev/null || echo 0) + 1))
echo "$n" >"$STATE/count"
printf 'launcher %s in %s as %s\n' "$*" "$(pwd -P)" "$BRIVANE_DOS_PATH" >>"$STATE/log"
printf '%s\n' "${BRIVANE_QUIET_NO_SOUND-unset}" >>"$STATE/quiet"
if [ "$n" = 1 ] && [ -n "${INSIDE-}" ]; then
    inside=$INSIDE
    INSIDE= sh -c "$inside" >>"$STATE/inside" 2>&1
    echo "ended with $?" >>"$STATE/inside"
fi
code=$(sed -n "${n}p" "$STATE/codes")
if [ "$code" = 0 ]; then printf 'ECHO RUN%s\r\n' "$n" >VANERUN.BAT; fi
exit "$code"
)sh";

// The fake dosbox logs its arguments, one in brackets a line, with runbvane's scratch directory
// (drive Y:) as WORK, then the batch file Y:\RUN.BAT and the VANERUN.BAT it calls. Like DOSBox
// 0.74 it runs only the first 11 -c commands: it says so when it is given more. It plays the
// short-game files as DOSBox would: STARTED made as the game starts; QUICK looked at after the
// game, which lasts until QUICK is gone when GAME_LASTS is set (for ten seconds at most); it
// logs whether DOSBox would show the notice. The errorlevels of LEVELS come back through the
// LEVEL files; INSIDE is run as in the fake launcher.
constexpr const char *FAKE_DOSBOX = R"sh(#!/bin/sh
printf 'dosbox in %s\n' "$(pwd -P)" >>"$STATE/log"
work=
commands=0
for a; do
    case $a in 'mount y "'*) work=${a#mount y \"}; work=${work%\"} ;; -c) commands=$((commands + 1)) ;; esac
done
hide() { if [ -n "$work" ]; then sed "s|$work|WORK|g"; else cat; fi; }
for a; do printf '[%s]\n' "$a"; done | hide >>"$STATE/log"
if [ "$commands" -gt 11 ]; then echo "DOSBox drops the -c commands after the 11th" >>"$STATE/log"; fi
batch=$work/RUN.BAT
if [ -z "$work" ] || [ ! -f "$batch" ]; then echo "no Y:\\RUN.BAT" >>"$STATE/log"; exit 0; fi
tr -d '\r' <"$batch" | hide >>"$STATE/log"
if grep -q '^call vanerun.bat' "$batch" && [ -f VANERUN.BAT ]; then
    tr -d '\r' <VANERUN.BAT >>"$STATE/log"
fi
if [ -n "${INSIDE-}" ]; then
    inside=$INSIDE
    INSIDE= sh -c "$inside" >>"$STATE/inside" 2>&1
    echo "ended with $?" >>"$STATE/inside"
fi
if grep -q 'Y:.STARTED' "$batch"; then
    : >"$work/STARTED"
    i=0
    while [ -n "${GAME_LASTS-}" ] && [ -e "$work/QUICK" ] && [ "$i" -lt 200 ]; do
        sleep 0.05
        i=$((i + 1))
    done
    if [ -e "$work/QUICK" ]; then echo "notice shown" >>"$STATE/log"; else echo "no notice" >>"$STATE/log"; fi
fi
if grep -q 'errorlevel' "$batch" && [ -n "${LEVELS-}" ]; then
    for l in 1 2 255; do : >"$work/LEVEL$l"; done
    for l in $LEVELS; do echo "$l" >"$work/LEVEL$l"; done
fi
)sh";

// A scratch directory holding the fakes under "fake bin/" and a collection directory.
struct wrapper_setup {
    scratch_directory dir;
    std::string root = fs::canonical(dir.path()).string();
    std::string bin = root + "/fake bin";
    std::string collection;

    explicit wrapper_setup(const std::string &collection_name, const std::vector<int> &codes)
        : collection(root + "/" + collection_name)
    {
        fs::create_directory(bin);
        fs::create_directories(collection);
        executable(bin + "/brivane", FAKE_LAUNCHER);
        executable(bin + "/dosbox", FAKE_DOSBOX);
        std::string lines;
        for (int c : codes)
            lines += std::to_string(c) + "\n";
        dir.write("codes", lines);
    }

    static void executable(const std::string &path, const std::string &text)
    {
        std::ofstream(path) << text;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
    }

    // Runs the commands (shell syntax, no single quotes; "$0" is the wrapper) in the scratch
    // directory, with the settings cleared and then the given ones set, for seconds at most
    // (status 124 when they ran longer).
    command_result run(const std::string &settings, const std::string &commands,
                       const std::string &wrapper, int seconds = WRAPPER_SECONDS)
    {
        return command_run(
            dir, "env -u BRIVANE_LAUNCHER -u BRIVANE_DOSBOX -u BRIVANE_MOUNT -u "
                 "BRIVANE_DOS_PATH -u BRIVANE_DOS_DIR -u BRIVANE_FULLSCREEN -u "
                 "BRIVANE_SHORT_GAME_SECONDS -u BRIVANE_HOST -u BRIVANE_QUIET_NO_SOUND -u "
                 "XDG_DATA_HOME XDG_CONFIG_HOME='" +
                     root + "/config' HOME='" + root + "/home' STATE='" + root + "' " + settings +
                     " timeout -k 5 " + std::to_string(seconds) + " sh -c '" + commands + "' '" +
                     wrapper + "'");
    }

    // The usual settings: both fakes by their paths, no short-game notice, and a host named.
    std::string fakes() const
    {
        return "BRIVANE_LAUNCHER='" + bin + "/brivane' BRIVANE_DOSBOX='" + bin +
               "/dosbox' BRIVANE_SHORT_GAME_SECONDS=0 BRIVANE_HOST=headless";
    }

    std::string dosbox_conf() const { return root + "/config/brivane/dosbox-runbvane.conf"; }

    std::string log() const { return fs::exists(root + "/log") ? file_read(root + "/log") : ""; }
};

// What the fake launcher logs for one run in the directory, with the DOS path it was given.
std::string launcher_run(const std::string &where, const std::string &dos_path = "C:\\BRIVANE.EXE")
{
    return "launcher -WITHINBATCH in " + where + " as " + dos_path + "\n";
}

// What the fake dosbox logs for one run of Y:\RUN.BAT, which runs the lines given from the
// collection's directory on the mounted drive.
std::string dosbox_batch_run(const std::string &where, const std::string &mount,
                             const std::string &dos_directory, const std::string &config,
                             const std::string &lines)
{
    return "dosbox in " + where + "\n[-conf]\n[" + config +
           "/config/brivane/dosbox-runbvane.conf]\n[-c]\n[@echo off]\n[-c]\n[mount y "
           "\"WORK\"]\n[-c]\n[Y:\\RUN.BAT]\n@echo off\nmount c \"" +
           mount + "\"\nc:\ncd " + dos_directory + "\ncls\n" + lines + "exit\n";
}

// The same for a run of the menu's choice, without the short-game notice.
std::string dosbox_run(const std::string &where, const std::string &mount, int run,
                       const std::string &dos_directory, const std::string &config)
{
    return dosbox_batch_run(where, mount, dos_directory, config, "call vanerun.bat\n@echo off\n") +
           "ECHO RUN" + std::to_string(run) + "\n";
}

}   // namespace

TEST(runbvane, runs_each_chosen_batch_file_in_dosbox_until_the_menu_ends_otherwise)
{
    wrapper_setup s("games", {0, 0, 1});
    // No argument: the current directory is the collection.
    command_result r = s.run(s.fakes(), "cd games && \"$0\"", RUNBVANE);
    EXPECT_EQ(r.status, 1);
    std::string launcher = launcher_run(s.collection);
    EXPECT_EQ(s.log(), launcher + dosbox_run(s.collection, s.collection, 1, "\\", s.root) +
                           launcher + dosbox_run(s.collection, s.collection, 2, "\\", s.root) +
                           launcher);
    // The menu tells of no sound in its first run only.
    EXPECT_EQ(file_read(s.root + "/quiet"), "unset\n1\n1\n");
}

TEST(runbvane, ends_with_the_menus_exit_code_without_running_dosbox)
{
    for (int code : {255, 2}) {
        wrapper_setup s("games", {code});
        command_result r = s.run(s.fakes(), "\"$0\" games", RUNBVANE);
        EXPECT_EQ(r.status, code);
        EXPECT_EQ(s.log(), launcher_run(s.collection));
    }
}

TEST(runbvane, without_dosbox_names_the_package_and_the_setting_before_the_menu_runs)
{
    wrapper_setup s("games", {0, 1});
    command_result r =
        s.run("BRIVANE_LAUNCHER='" + s.bin + "/brivane' BRIVANE_DOSBOX=no-dosbox-here",
              "\"$0\" games", RUNBVANE);
    EXPECT_EQ(r.status, 127);
    EXPECT_NE(r.err.find("package dosbox"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("BRIVANE_DOSBOX"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no-dosbox-here"), std::string::npos) << r.err;
    EXPECT_EQ(s.log(), "");
}

TEST(runbvane, quotes_directories_with_spaces_for_the_shell_and_for_dosbox)
{
    wrapper_setup s("my games", {0, 1});
    command_result r = s.run(s.fakes(), "\"$0\" \"my games\"", RUNBVANE);
    EXPECT_EQ(r.status, 1) << r.err;
    std::string launcher = launcher_run(s.collection);
    EXPECT_EQ(s.log(),
              launcher + dosbox_run(s.collection, s.collection, 1, "\\", s.root) + launcher);
}

TEST(runbvane, a_collection_below_the_mounted_directory_is_reached_by_its_dos_names)
{
    wrapper_setup s("games", {0, 1});
    command_result r = s.run(s.fakes() + " BRIVANE_MOUNT=.", "\"$0\" games", RUNBVANE);
    EXPECT_EQ(r.status, 1) << r.err;
    std::string launcher = launcher_run(s.collection, "C:\\GAMES\\BRIVANE.EXE");
    EXPECT_EQ(s.log(),
              launcher + dosbox_run(s.collection, s.root, 1, "\\GAMES", s.root) + launcher);

    // A DOS path of the user's own stands.
    wrapper_setup own("games", {3});
    r = own.run(own.fakes() + " BRIVANE_MOUNT=. BRIVANE_DOS_PATH=D:\\\\MENU.EXE", "\"$0\" games",
                RUNBVANE);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(own.log(), launcher_run(own.collection, "D:\\MENU.EXE"));
}

TEST(runbvane, refuses_a_mount_dosbox_could_not_run_the_batch_file_from)
{
    struct refusal {
        const char *collection;
        const char *mount;
        const char *reason;
    } cases[] = {
        {"games", "games/sub", "is not inside the directory mounted as C:"},
        {"games", "gam", "no such directory to mount"},
        {"long games/x", ".", "'long games' below"},
        {"collection", ".", "'collection' below"},
        {"games.text", ".", "not a DOS name"},
    };
    for (const refusal &c : cases) {
        wrapper_setup s(c.collection, {0, 1});
        fs::create_directories(s.root + "/games/sub");
        command_result r = s.run(s.fakes() + " BRIVANE_MOUNT='" + c.mount + "'",
                                 std::string("\"$0\" \"") + c.collection + "\"", RUNBVANE);
        EXPECT_EQ(r.status, 2) << c.collection;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(s.log(), "") << c.collection;
    }
}

TEST(runbvane, finds_the_launcher_installed_beside_it)
{
    wrapper_setup s("games", {3});
    fs::copy_file(RUNBVANE, s.bin + "/runbvane");
    fs::permissions(s.bin + "/runbvane", fs::perms::owner_all, fs::perm_options::add);
    command_result r =
        s.run("BRIVANE_DOSBOX='" + s.bin + "/dosbox'", "\"$0\" games", s.bin + "/runbvane");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(s.log(), launcher_run(s.collection));
}

namespace {

// The real launcher, run headless: the first time it chooses the one game's action, after that
// it leaves with Esc.
constexpr const char *SCRIPTED_LAUNCHER = R"sh(#!/bin/sh
n=$(($(cat "$STATE/count" 2>/dev/null || echo 0) + 1))
echo "$n" >"$STATE/count"
if [ "$n" = 1 ]; then script=choose.txt; else script=leave.txt; fi
BRIVANE_HOST=headless BRIVANE_INPUT="$STATE/$script" exec "$REAL_LAUNCHER" "$@"
)sh";

// Real DOSBox, with one command put in the wrapper's batch file before its closing EXIT: it
// leaves a file in whatever directory the game's batch file ended in.
constexpr const char *MARKING_DOSBOX = R"sh(#!/bin/sh
for a; do
    case $a in 'mount y "'*) work=${a#mount y \"}; work=${work%\"} ;; esac
done
sed -i 's/^exit\r$/ECHO back>BACK.TXT\r\nexit\r/' "$work/RUN.BAT"
exec dosbox "$@"
)sh";

bool dosbox_installed() { return std::system("command -v dosbox >/dev/null 2>&1") == 0; }

}   // namespace

// The drive's directory may hold a % of its own: DOSBox would read %PATH% in the mount line as
// its variable and mount nothing, so the batch file would run nowhere (a fixed fault).
TEST(runbvane_dosbox, a_chosen_game_runs_in_dosbox_and_its_batch_file_returns_to_the_menu)
{
    if (!dosbox_installed())
        GTEST_SKIP() << "DOSBox is not installed (apt-get install dosbox)";
    for (const std::string drive : {"drive", "a%PATH%b 100%"}) {
        SCOPED_TRACE(drive);
        // The drive C: holds the menu's collection in MENU and the game in GAMES.
        wrapper_setup s(drive + "/MENU", {});
        const std::string c = s.root + "/" + drive;
        fs::create_directory(c + "/GAMES");
        wrapper_setup::executable(s.bin + "/launcher", SCRIPTED_LAUNCHER);
        wrapper_setup::executable(s.bin + "/dosbox", MARKING_DOSBOX);
        s.dir.write("choose.txt", "60 tap RETURN\n");
        s.dir.write("leave.txt", "60 tap ESC\n");
        s.dir.write(drive + "/MENU/DATABASE.TXT", "Alpha\r\n---ACTION--- Play\r\nCD \\GAMES\r\n"
                                                  "ECHO played>PLAYED.TXT\r\n---ENDGAME---\r\n");
        s.dir.write(drive + "/MENU/VEVA12.CHR", file_read(BRIVANE_FONT_PATH));

        // HOME: DOSBox keeps its configuration there, in the scratch directory.
        // SDL_VIDEODRIVER, SDL_AUDIODRIVER: DOSBox runs without a display or a sound device.
        // BRIVANE_LAUNCHER: the real menu with a script of keys, as above.
        // BRIVANE_DOSBOX: the real DOSBox, marking where the game's batch file ended.
        // BRIVANE_MOUNT: the drive holding the menu and the game is what is tested.
        // BRIVANE_SHORT_GAME_SECONDS: the game ends at once, and the notice would wait for a key
        // (the whole loop with the defaults is tested on the desktop, under Xvfb).
        command_result r = s.run(
            "HOME='" + s.root + "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy REAL_LAUNCHER='" +
                BRIVANE_LAUNCHER_PATH + "' BRIVANE_LAUNCHER='" + s.bin +
                "/launcher' BRIVANE_DOSBOX='" + s.bin + "/dosbox' BRIVANE_MOUNT=\"" + drive +
                "\" BRIVANE_SHORT_GAME_SECONDS=0",
            "\"$0\" \"" + drive + "/MENU\"", RUNBVANE, DOSBOX_SECONDS);
        EXPECT_EQ(r.status, 1) << r.err;   // the second menu was left with Esc
        EXPECT_EQ(file_read(s.root + "/count"), "2\n");
        EXPECT_EQ(file_read(c + "/MENU/VANERUN.BAT"),
                  "CD \\GAMES\r\nECHO played>PLAYED.TXT\r\nC:\r\nCD C:\\MENU\r\n");
        EXPECT_TRUE(fs::exists(c + "/GAMES/PLAYED.TXT")) << "the game did not run";
        EXPECT_EQ(file_read(c + "/GAMES/PLAYED.TXT"), "played\r\n");
        EXPECT_EQ(file_read(c + "/MENU/BACK.TXT"), "back\r\n");
        EXPECT_FALSE(fs::exists(c + "/GAMES/BACK.TXT"));
    }
}

TEST(runbvane, help_is_printed_before_the_launcher_or_dosbox_is_looked_for)
{
    wrapper_setup s("games", {});
    for (const char *option : {"--help", "-h"}) {
        command_result r = s.run("BRIVANE_LAUNCHER=/no/brivane BRIVANE_DOSBOX=/no/dosbox",
                                 std::string("\"$0\" ") + option, RUNBVANE);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.rfind("Usage: runbvane [--dos] [--desktop] [COLLECTION-DIRECTORY]", 0), 0u)
            << r.out;
        for (const char *part :
             {"DOSBox", "BRIVANE_MOUNT", "BRIVANE_DOSBOX", "BRIVANE_LAUNCHER", "DOS name", "--dos",
              "--desktop", ".local/share/brivane/collection", "BRIVANE_QUIET_NO_SOUND", "in use",
              "Ctrl+F9", "CONFIG -set", "Exit codes"})
            EXPECT_NE(r.out.find(part), std::string::npos) << part;
        EXPECT_EQ(r.err, "");
    }
    command_result r = s.run(s.fakes(), "\"$0\" --frobnicate", RUNBVANE);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown option '--frobnicate'"), std::string::npos) << r.err;
}

TEST(runbvane, a_mount_with_a_line_end_is_refused_and_a_percent_is_doubled_for_dosbox)
{
    wrapper_setup s("games", {0, 1});
    fs::create_directories(s.root + "/new\nline/games");
    command_result r = s.run(s.fakes(), "\"$0\" \"new\nline/games\"", RUNBVANE);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("may not contain a line end"), std::string::npos) << r.err;
    EXPECT_EQ(s.log(), "");

    wrapper_setup p("100%/games", {0, 1});
    r = p.run(p.fakes(), "\"$0\" 100%/games", RUNBVANE);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(p.log().find("\nmount c \"" + p.root + "/100%%/games\"\n"), std::string::npos)
        << p.log();
}

TEST(runbvane, a_game_that_ends_at_once_keeps_dosbox_open_on_its_last_lines)
{
    struct short_case {
        const char *settings;
        const char *seen;
    } cases[] = {
        // Ended well within its minute: DOSBox shows the notice and waits for a key.
        {"BRIVANE_SHORT_GAME_SECONDS=60", "notice shown\n"},
        // Ran for its second: no notice.
        {"BRIVANE_SHORT_GAME_SECONDS=1 GAME_LASTS=1", "no notice\n"},
    };
    for (const short_case &c : cases) {
        SCOPED_TRACE(c.settings);
        wrapper_setup s("games", {0, 1});
        command_result r = s.run(s.fakes() + " " + c.settings, "\"$0\" games", RUNBVANE);
        EXPECT_EQ(r.status, 1) << r.err;
        const std::string log = s.log();
        EXPECT_NE(log.find("\ncls\necho started>Y:\\STARTED\ncall vanerun.bat\n@echo off\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("\nif exist Y:\\QUICK pause\nexit\nECHO RUN1\n" + std::string(c.seen)),
                  std::string::npos)
            << log;
    }
    wrapper_setup s("games", {0, 1});
    command_result r =
        s.run(s.fakes() + " BRIVANE_SHORT_GAME_SECONDS=soon", "\"$0\" games", RUNBVANE);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("BRIVANE_SHORT_GAME_SECONDS"), std::string::npos) << r.err;
}

TEST(runbvane, dosbox_gets_the_menus_full_screen_and_size_and_then_the_users_own_settings)
{
    wrapper_setup s("games", {0, 1});
    fs::create_directories(s.root + "/config/brivane");
    s.dir.write("config/brivane/window.conf", "fullscreen=1\nwidth=640\nheight=480\n");
    command_result r = s.run(s.fakes(), "\"$0\" games", RUNBVANE);
    EXPECT_EQ(r.status, 1) << r.err;
    std::string conf = file_read(s.dosbox_conf());
    EXPECT_NE(
        conf.find("[sdl]\nfullscreen=true\nfullresolution=desktop\nwindowresolution=640x480\n"),
        std::string::npos)
        << conf;
    EXPECT_NE(conf.find("[render]\naspect=true\n"), std::string::npos) << conf;

    // The user's dosbox.conf comes after runbvane's; BRIVANE_FULLSCREEN wins over the window's.
    wrapper_setup own("games", {0, 1});
    fs::create_directories(own.root + "/config/brivane");
    own.dir.write("config/brivane/window.conf", "fullscreen=1\n");
    own.dir.write("config/brivane/dosbox.conf", "[cpu]\ncycles=9000\n");
    r = own.run(own.fakes() + " BRIVANE_FULLSCREEN=0", "\"$0\" games", RUNBVANE);
    EXPECT_EQ(r.status, 1) << r.err;
    conf = file_read(own.dosbox_conf());
    EXPECT_NE(conf.find("fullscreen=false\n"), std::string::npos) << conf;
    EXPECT_NE(conf.find("windowresolution=original\n"), std::string::npos) << conf;
    EXPECT_NE(own.log().find("[-conf]\n[" + own.dosbox_conf() + "]\n[-conf]\n[" + own.root +
                             "/config/brivane/dosbox.conf]\n[-c]\n[@echo off]\n"),
              std::string::npos)
        << own.log();
}

TEST(runbvane, without_a_display_it_says_the_menu_runs_headless_and_why)
{
    wrapper_setup s("games", {1, 1});
    const std::string fakes = "BRIVANE_LAUNCHER='" + s.bin + "/brivane' BRIVANE_DOSBOX='" + s.bin +
                              "/dosbox' DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER=";
    command_result r = s.run(fakes, "\"$0\" games", RUNBVANE);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("runbvane: no display (DISPLAY and WAYLAND_DISPLAY are not set): the menu "
                         "runs headless"),
              std::string::npos)
        << r.err;
    // Asked for, it is no news.
    r = s.run(fakes + " BRIVANE_HOST=headless", "\"$0\" games", RUNBVANE);
    EXPECT_EQ(r.err, "");
}

namespace {

// A directory of the DOS build as the installation lays it out, with a stand-in BRIVANE.EXE.
void dos_build_lay_out(const wrapper_setup &s, const std::string &exe)
{
    fs::create_directories(s.root + "/share/brivane/dos");
    s.dir.write("share/brivane/dos/BRIVANE.EXE", exe);
    s.dir.write("share/brivane/dos/RUNBVANE.BAT",
                file_read(BRIVANE_SOURCE_DIR "/examples/collection/RUNBVANE.BAT"));
    s.dir.write("share/brivane/dos/VEVA12.CHR", file_read(BRIVANE_FONT_PATH));
}

}   // namespace

TEST(runbvane, dos_runs_the_whole_loop_in_one_dosbox_and_passes_its_errorlevel_back)
{
    wrapper_setup s("games", {});
    dos_build_lay_out(s, "MZ new");
    s.dir.write("games/BRIVANE.EXE", "MZ old");
    s.dir.write("games/RUNBVANE.BAT", "REM the user's own\r\n");
    struct level_case {
        const char *levels;   // the thresholds DOS found reached
        int code;
    } cases[] = {{"", 0}, {"1", 1}, {"1 2", 2}, {"1 2 255", 255}};
    for (const level_case &c : cases) {
        SCOPED_TRACE(c.levels);
        fs::remove(s.root + "/log");
        command_result r =
            s.run(s.fakes() + " BRIVANE_DOS_DIR=share/brivane/dos LEVELS='" + c.levels + "'",
                  "\"$0\" --dos games", RUNBVANE);
        EXPECT_EQ(r.status, c.code) << r.err;
        EXPECT_EQ(s.log(), dosbox_batch_run(s.collection, s.collection, "\\", s.root,
                                            "call RUNBVANE.BAT\n"
                                            "if errorlevel 1 echo 1>Y:\\LEVEL1\n"
                                            "if errorlevel 2 echo 2>Y:\\LEVEL2\n"
                                            "if errorlevel 255 echo 255>Y:\\LEVEL255\n"));
    }
    // The build's BRIVANE.EXE takes the old one's place; the user's RUNBVANE.BAT stays; the
    // font that was missing is copied.
    EXPECT_EQ(file_read(s.collection + "/BRIVANE.EXE"), "MZ new");
    EXPECT_EQ(file_read(s.collection + "/RUNBVANE.BAT"), "REM the user's own\r\n");
    EXPECT_TRUE(file_read(s.collection + "/VEVA12.CHR") == file_read(BRIVANE_FONT_PATH));

    // Installed, runbvane finds the DOS build under share/brivane/dos beside its bin/.
    wrapper_setup installed("games", {});
    dos_build_lay_out(installed, "MZ installed");
    fs::create_directories(installed.root + "/bin");
    fs::copy_file(RUNBVANE, installed.root + "/bin/runbvane");
    command_result r =
        installed.run(installed.fakes(), "\"$0\" --dos games", installed.root + "/bin/runbvane");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file_read(installed.collection + "/BRIVANE.EXE"), "MZ installed");
    EXPECT_NE(r.err.find("copied RUNBVANE.BAT into " + installed.collection), std::string::npos)
        << r.err;

    // Without the DOS build it says where it looked.
    wrapper_setup none("games", {});
    r = none.run(none.fakes(), "\"$0\" --dos games", RUNBVANE);
    EXPECT_EQ(r.status, 127);
    EXPECT_NE(r.err.find("BRIVANE.EXE, which is not in " + none.collection), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("BRIVANE_DOS_DIR"), std::string::npos) << r.err;
}

namespace {

// The DOS build of this tree, when it has been made: beside bin/ in the build directory.
std::string dos_build_exe()
{
    const fs::path launcher = BRIVANE_LAUNCHER_PATH;
    const fs::path exe = launcher.parent_path().parent_path() / "dos" / "BRIVANE.EXE";
    return fs::exists(exe) ? exe.string() : "";
}

}   // namespace

// The real BRIVANE.EXE in real DOSBox through RUNBVANE.BAT: a collection without its database
// stops the menu with its message and errorlevel 1, which comes back as runbvane's exit code.
TEST(runbvane_dosbox, dos_runs_the_real_build_through_runbvane_bat_and_returns_its_errorlevel)
{
    if (!dosbox_installed())
        GTEST_SKIP() << "DOSBox is not installed (apt-get install dosbox)";
    const std::string exe = dos_build_exe();
    if (exe.empty())
        GTEST_SKIP() << "the DOS build (dos/BRIVANE.EXE in the build directory) is not there";
    wrapper_setup s("MENU", {});
    dos_build_lay_out(s, file_read(exe));
    // HOME: DOSBox keeps its configuration there, in the scratch directory.
    // SDL_VIDEODRIVER, SDL_AUDIODRIVER: DOSBox runs without a display or a sound device.
    // BRIVANE_DOS_DIR: the DOS build of this tree, not an installed one.
    command_result r = s.run("HOME='" + s.root +
                                 "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "
                                 "BRIVANE_DOS_DIR=share/brivane/dos",
                             "\"$0\" --dos MENU", RUNBVANE, DOSBOX_SECONDS);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(file_read(s.collection + "/BRIVANE.EXE") == file_read(exe));
    EXPECT_FALSE(fs::exists(s.collection + "/VANERUN.BAT"));
}

// A DOSBox that ends at once, before the game could start, with runbvane's TERM ignored from
// its start as some session managers leave it: the short game's clock ends by itself, so no
// round waits for a signal to reach it (it once waited forever).
TEST(runbvane, a_dosbox_that_ends_at_once_never_keeps_the_loop_waiting)
{
    constexpr int ROUNDS = 12;
    std::vector<int> codes(ROUNDS, 0);
    codes.push_back(1);
    wrapper_setup s("games", codes);
    // The default short time; no fakes but the launcher.
    command_result r = s.run("BRIVANE_LAUNCHER='" + s.bin +
                                 "/brivane' BRIVANE_DOSBOX=/bin/true BRIVANE_HOST=headless",
                             "env --ignore-signal=TERM \"$0\" games", RUNBVANE);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(file_read(s.root + "/count"), std::to_string(ROUNDS + 1) + "\n");
}

// DOSBox's settings are replaced the safe way, and what the menu's window remembers is read
// only from a regular file: a FIFO at either name once kept runbvane waiting for a writer, and
// a link at dosbox-runbvane.conf had its target overwritten.
TEST(runbvane, a_fifo_or_a_link_in_the_settings_neither_hangs_nor_is_written_through)
{
    struct odd_case {
        const char *name;   // under config/brivane/
        const char *kind;
    } cases[] = {
        {"dosbox-runbvane.conf", "fifo"},
        {"dosbox-runbvane.conf", "link"},
        {"window.conf", "fifo"},
    };
    for (const odd_case &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.name);
        wrapper_setup s("games", {0, 1});
        const std::string config = s.root + "/config/brivane";
        fs::create_directories(config);
        const std::string path = config + "/" + c.name;
        s.dir.write("target.txt", "the user's own file\n");
        if (std::string(c.kind) == "fifo")
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        else
            fs::create_symlink(s.root + "/target.txt", path);
        command_result r = s.run(s.fakes(), "\"$0\" games", RUNBVANE);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(file_read(s.root + "/target.txt"), "the user's own file\n");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(s.dosbox_conf())));
        EXPECT_NE(file_read(s.dosbox_conf()).find("windowresolution=original\n"),
                  std::string::npos);
        // Nothing of runbvane's is left beside it.
        EXPECT_EQ(names_in(config).size(), std::string(c.name) == "window.conf" ? 2u : 1u);
    }
}

// A second runbvane started on a collection in use, the plain way or with --dos, says so and
// leaves it alone; once the first has ended the collection is free again.
TEST(runbvane, a_second_runbvane_on_a_collection_in_use_is_refused)
{
    for (const char *option : {"", "--dos "}) {
        SCOPED_TRACE(option);
        wrapper_setup s("games", {0, 1});
        dos_build_lay_out(s, "MZ");
        const std::string start = "\"" + RUNBVANE + "\" " + option + "\"" + s.collection + "\"";
        const std::string dos_dir = " BRIVANE_DOS_DIR=\"" + s.root + "/share/brivane/dos\"";
        // With --dos the second one starts from inside the first one's DOSBox, without it from
        // inside its menu.
        command_result r = s.run(s.fakes() + dos_dir + " INSIDE='" + start + "'",
                                 "\"$0\" " + std::string(option) + "games", RUNBVANE);
        EXPECT_EQ(r.status, *option ? 0 : 1) << r.err;
        const std::string inside = file_read(s.root + "/inside");
        EXPECT_NE(inside.find("runbvane: the collection " + s.collection +
                              " is in use by another runbvane"),
                  std::string::npos)
            << inside;
        EXPECT_NE(inside.find("ended with 2\n"), std::string::npos) << inside;
        // The second one ran neither the menu nor DOSBox.
        EXPECT_EQ(fs::exists(s.root + "/count"), !*option);

        fs::remove(s.root + "/count");
        r = s.run(s.fakes() + dos_dir, start, RUNBVANE);
        EXPECT_EQ(r.status, *option ? 0 : 1) << r.err;
    }
}

namespace {

// An installation under the scratch directory: runbvane in bin/, the font and a sample
// collection (one game and its program under GAMES/) in share/brivane/.
std::string installation_lay_out(const wrapper_setup &s)
{
    fs::create_directories(s.root + "/bin");
    fs::create_directories(s.root + "/share/brivane/collection/GAMES/ONE");
    fs::copy_file(RUNBVANE, s.root + "/bin/runbvane");
    s.dir.write("share/brivane/VEVA12.CHR", file_read(BRIVANE_FONT_PATH));
    s.dir.write("share/brivane/collection/DATABASE.TXT", "One\r\n---ACTION--- Play\r\nONE\r\n");
    s.dir.write("share/brivane/collection/GAMES/ONE/ONE.COM", "\xC3");
    return s.root + "/bin/runbvane";
}

}   // namespace

// Started from the desktop entry (runbvane --desktop, in the home directory), the collection is
// the user's own, made from the installed sample the first time with one line saying so.
TEST(runbvane, from_the_desktop_the_users_own_collection_is_set_up_once_from_the_sample)
{
    wrapper_setup s("games", {1, 1, 1, 1, 1});
    const std::string runbvane = installation_lay_out(s);
    fs::create_directories(s.root + "/home");
    const std::string own = s.root + "/home/.local/share/brivane/collection";
    const std::string launcher = "BRIVANE_LAUNCHER='" + s.bin + "/brivane' BRIVANE_HOST=headless";

    command_result r = s.run(launcher, "cd home && \"$0\" --desktop", runbvane);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "runbvane: set up your collection in " + own +
                         " from the sample collection: put your games there (the README: "
                         "\"Starting a collection of your own\")\n");
    EXPECT_EQ(s.log(), launcher_run(own));
    EXPECT_EQ(file_read(own + "/DATABASE.TXT"), "One\r\n---ACTION--- Play\r\nONE\r\n");
    EXPECT_TRUE(file_read(own + "/VEVA12.CHR") == file_read(BRIVANE_FONT_PATH));
    EXPECT_EQ(file_read(own + "/GAMES/ONE/ONE.COM"), "\xC3");
    EXPECT_EQ(names_in(s.root + "/home/.local/share/brivane"),
              std::vector<std::string>{"collection"});

    // The next time it is there as the user left it, and nothing is said.
    s.dir.write("home/.local/share/brivane/collection/DATABASE.TXT", "Mine\r\n");
    fs::remove(s.root + "/log");
    r = s.run(launcher, "cd home && \"$0\" --desktop", runbvane);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(s.log(), launcher_run(own));
    EXPECT_EQ(file_read(own + "/DATABASE.TXT"), "Mine\r\n");

    // A collection in the current directory, or named, is the one used; XDG_DATA_HOME moves
    // the user's own.
    s.dir.write("games/DATABASE.TXT", "Here\r\n");
    struct start_case {
        const char *settings;
        const char *commands;
        std::string collection;
    } cases[] = {
        {"", "cd games && \"$0\" --desktop", s.collection},
        {"", "\"$0\" --desktop games", s.collection},
        {"XDG_DATA_HOME=\"$PWD/data\"", "cd home && \"$0\" --desktop",
         s.root + "/data/brivane/collection"},
    };
    for (const start_case &c : cases) {
        SCOPED_TRACE(c.commands);
        fs::remove(s.root + "/log");
        r = s.run(launcher + " " + c.settings, c.commands, runbvane);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(s.log(), launcher_run(c.collection));
    }
}

TEST(runbvane, from_the_desktop_without_the_sample_it_says_where_it_looked)
{
    wrapper_setup s("games", {1});
    fs::create_directories(s.root + "/home");
    command_result r = s.run("BRIVANE_LAUNCHER='" + s.bin + "/brivane' BRIVANE_HOST=headless",
                             "cd home && \"$0\" --desktop", RUNBVANE);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("there is no collection in " + s.root +
                         "/home/.local/share/brivane/collection, and the sample collection"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(s.log(), "");
    EXPECT_FALSE(fs::exists(s.root + "/home/.local"));
}
