// Tests of hosts/runbvane, the wrapper that loops between the menu and DOSBox, run with a fake
// launcher and a fake dosbox that log what they were given.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

namespace fs = std::filesystem;

const std::string RUNBVANE = BRIVANE_SOURCE_DIR "/hosts/runbvane";

// The fake launcher ends with the codes of file "codes", one a line, one per run; it logs each
// run's directory and arguments and, when it ends with 0, writes a VANERUN.BAT naming the run.
constexpr const char *FAKE_LAUNCHER = R"sh(#!/bin/sh
n=$(($(cat "$STATE/count" 2>/dev/null || echo 0) + 1))
echo "$n" >"$STATE/count"
printf 'launcher %s in %s as %s\n' "$*" "$(pwd -P)" "$BRIVANE_DOS_PATH" >>"$STATE/log"
code=$(sed -n "${n}p" "$STATE/codes")
if [ "$code" = 0 ]; then printf 'ECHO RUN%s\r\n' "$n" >VANERUN.BAT; fi
exit "$code"
)sh";

// The fake dosbox logs its arguments, one in brackets a line, and the batch file it finds.
constexpr const char *FAKE_DOSBOX = R"sh(#!/bin/sh
printf 'dosbox in %s\n' "$(pwd -P)" >>"$STATE/log"
for a; do printf '[%s]\n' "$a"; done >>"$STATE/log"
tr -d '\r' <VANERUN.BAT >>"$STATE/log"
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
    // directory, with the settings cleared and then the given ones set.
    command_result run(const std::string &settings, const std::string &commands,
                       const std::string &wrapper)
    {
        return command_run(dir, "env -u BRIVANE_LAUNCHER -u BRIVANE_DOSBOX -u BRIVANE_MOUNT -u "
                                "BRIVANE_DOS_PATH STATE='" +
                                    root + "' " + settings + " sh -c '" + commands + "' '" +
                                    wrapper + "'");
    }

    // The usual settings: both fakes by their paths.
    std::string fakes() const
    {
        return "BRIVANE_LAUNCHER='" + bin + "/brivane' BRIVANE_DOSBOX='" + bin + "/dosbox'";
    }

    std::string log() const { return fs::exists(root + "/log") ? file_read(root + "/log") : ""; }
};

// What the fake launcher logs for one run in the directory, with the DOS path it was given.
std::string launcher_run(const std::string &where, const std::string &dos_path = "C:\\BRIVANE.EXE")
{
    return "launcher -WITHINBATCH in " + where + " as " + dos_path + "\n";
}

// What the fake dosbox logs for one run of the batch file from the collection's directory on
// the mounted drive.
std::string dosbox_run(const std::string &where, const std::string &mount, int run,
                       const std::string &dos_directory = "\\")
{
    return "dosbox in " + where + "\n[-c]\n[mount c \"" + mount + "\"]\n[-c]\n[c:]\n[-c]\n[cd " +
           dos_directory + "]\n[-c]\n[call vanerun.bat]\n[-c]\n[exit]\nECHO RUN" +
           std::to_string(run) + "\n";
}

}   // namespace

TEST(runbvane, runs_each_chosen_batch_file_in_dosbox_until_the_menu_ends_otherwise)
{
    wrapper_setup s("games", {0, 0, 1});
    // No argument: the current directory is the collection.
    command_result r = s.run(s.fakes(), "cd games && \"$0\"", RUNBVANE);
    EXPECT_EQ(r.status, 1);
    std::string launcher = launcher_run(s.collection);
    EXPECT_EQ(s.log(), launcher + dosbox_run(s.collection, s.collection, 1) + launcher +
                           dosbox_run(s.collection, s.collection, 2) + launcher);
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
    EXPECT_EQ(s.log(), launcher + dosbox_run(s.collection, s.collection, 1) + launcher);
}

TEST(runbvane, a_collection_below_the_mounted_directory_is_reached_by_its_dos_names)
{
    wrapper_setup s("games", {0, 1});
    command_result r = s.run(s.fakes() + " BRIVANE_MOUNT=.", "\"$0\" games", RUNBVANE);
    EXPECT_EQ(r.status, 1) << r.err;
    std::string launcher = launcher_run(s.collection, "C:\\GAMES\\BRIVANE.EXE");
    EXPECT_EQ(s.log(), launcher + dosbox_run(s.collection, s.root, 1, "\\GAMES") + launcher);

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

// Real DOSBox, with one command put in before the last (the wrapper's EXIT): it leaves a file in
// whatever directory the batch file ended in.
constexpr const char *MARKING_DOSBOX = R"sh(#!/bin/sh
n=$#
i=0
for a; do
    i=$((i + 1))
    if [ "$i" = $((n - 1)) ]; then set -- "$@" -c "ECHO back>BACK.TXT"; fi
    set -- "$@" "$a"
done
shift "$n"
exec dosbox "$@"
)sh";

bool dosbox_installed() { return std::system("command -v dosbox >/dev/null 2>&1") == 0; }

}   // namespace

TEST(runbvane_dosbox, a_chosen_game_runs_in_dosbox_and_its_batch_file_returns_to_the_menu)
{
    if (!dosbox_installed())
        GTEST_SKIP() << "DOSBox is not installed (apt-get install dosbox)";
    // The drive C: holds the menu's collection in MENU and the game in GAMES.
    wrapper_setup s("MENU", {});
    fs::create_directory(s.root + "/GAMES");
    wrapper_setup::executable(s.bin + "/launcher", SCRIPTED_LAUNCHER);
    wrapper_setup::executable(s.bin + "/dosbox", MARKING_DOSBOX);
    s.dir.write("choose.txt", "60 tap RETURN\n");
    s.dir.write("leave.txt", "60 tap ESC\n");
    s.dir.write("MENU/DATABASE.TXT", "Alpha\r\n---ACTION--- Play\r\nCD \\GAMES\r\n"
                                     "ECHO played>PLAYED.TXT\r\n---ENDGAME---\r\n");
    s.dir.write("MENU/VEVA12.CHR", file_read(BRIVANE_FONT_PATH));

    // DOSBox keeps its configuration under HOME and needs no display or sound device this way.
    command_result r =
        s.run("HOME='" + s.root + "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy REAL_LAUNCHER='" +
                  BRIVANE_LAUNCHER_PATH + "' BRIVANE_LAUNCHER='" + s.bin +
                  "/launcher' BRIVANE_DOSBOX='" + s.bin + "/dosbox' BRIVANE_MOUNT=. timeout 120",
              "\"$0\" MENU", RUNBVANE);
    EXPECT_EQ(r.status, 1) << r.err;   // the second menu was left with Esc
    EXPECT_EQ(file_read(s.root + "/count"), "2\n");
    EXPECT_EQ(file_read(s.root + "/MENU/VANERUN.BAT"),
              "CD \\GAMES\r\nECHO played>PLAYED.TXT\r\nC:\r\nCD C:\\MENU\r\n");
    EXPECT_EQ(file_read(s.root + "/GAMES/PLAYED.TXT"), "played\r\n");
    EXPECT_EQ(file_read(s.root + "/MENU/BACK.TXT"), "back\r\n");
    EXPECT_FALSE(fs::exists(s.root + "/GAMES/BACK.TXT"));
}
