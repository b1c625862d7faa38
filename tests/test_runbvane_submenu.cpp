// Tests of runbvane on a collection of menus of menus, with a fake launcher that writes the
// VANERUN.BAT a plan gives and a fake dosbox that logs what it was given: a sub-menu opens in
// place of DOSBox, its games run in DOSBox from its directory with their own DOSBOX.CONF after
// the user's settings, and Esc there brings back the menu that opened it.
#include <filesystem>
#include <fstream>
#include <string>

#include "support.h"

namespace {

namespace fs = std::filesystem;

const std::string RUNBVANE = BRIVANE_SOURCE_DIR "/hosts/runbvane";

// Bounds a run of the wrapper with the fakes.
constexpr int WRAPPER_SECONDS = 60;

// The fake launcher takes line n of file "plan" for its n-th run: an exit code and, for 0, the
// action's lines separated by '|', which it writes to VANERUN.BAT with the two lines that
// return to the menu. It logs the directory of each run.
constexpr const char *FAKE_LAUNCHER = R"sh(#!/bin/sh
n=$(($(cat "$STATE/count" 2>/dev/null || echo 0) + 1))
echo "$n" >"$STATE/count"
printf 'menu in %s\n' "$(pwd -P)" >>"$STATE/log"
line=$(sed -n "${n}p" "$STATE/plan")
code=${line%% *}
if [ "$code" = 0 ]; then
    printf '%s\n' "${line#* }" | tr '|' '\n' | sed 's/$/\r/' >VANERUN.BAT
    printf 'C:\r\nCD C:\\\r\n' >>VANERUN.BAT
fi
exit "$code"
)sh";

// The fake dosbox logs its -conf files (runbvane's scratch directory as WORK), the lines of
// Y:\RUN.BAT that change directory and run the game, and the settings of a game's own file.
constexpr const char *FAKE_DOSBOX = R"sh(#!/bin/sh
work=
for a; do case $a in 'mount y "'*) work=${a#mount y \"}; work=${work%\"} ;; esac; done
printf 'dosbox' >>"$STATE/log"
previous=
for a; do
    if [ "$previous" = -conf ]; then printf ' %s' "$(printf '%s' "$a" | sed "s|$work|WORK|; s|$STATE|STATE|")" >>"$STATE/log"; fi
    previous=$a
done
echo >>"$STATE/log"
tr -d '\r' <"$work/RUN.BAT" | grep -i '^cd \|vanerun' >>"$STATE/log"
if [ -f "$work/game.conf" ]; then sed 's/^/  /' "$work/game.conf" >>"$STATE/log"; fi
)sh";

struct setup {
    scratch_directory dir;
    std::string root = fs::canonical(dir.path()).string();
    std::string collection = root + "/games";

    explicit setup(const std::string &plan)
    {
        fs::create_directories(root + "/bin");
        fs::create_directories(collection + "/MENUS/A-C");
        fs::create_directories(collection + "/GAMES/KEEN/KEEN4");
        dir.write("games/DATABASE.TXT", "A-C\r\n");
        dir.write("games/MENUS/A-C/DATABASE.TXT", "Keen\r\n");
        dir.write("plan", plan);
        for (const auto &[name, text] :
             {std::pair{"brivane", FAKE_LAUNCHER}, std::pair{"dosbox", FAKE_DOSBOX}}) {
            std::ofstream(root + "/bin/" + name) << text;
            fs::permissions(root + "/bin/" + name, fs::perms::owner_all, fs::perm_options::add);
        }
    }

    // runbvane on the collection with the fakes; the short-game notice off, as it would start
    // a clock the fakes do not need; a host named, as there is no display.
    command_result run()
    {
        return command_run(dir, "env -u BRIVANE_MOUNT -u BRIVANE_DOS_PATH -u BRIVANE_FULLSCREEN "
                                "XDG_CONFIG_HOME='" +
                                    root + "/config' HOME='" + root + "' STATE='" + root +
                                    "' BRIVANE_LAUNCHER='" + root +
                                    "/bin/brivane' "
                                    "BRIVANE_DOSBOX='" +
                                    root +
                                    "/bin/dosbox' BRIVANE_SHORT_GAME_SECONDS=0 "
                                    "BRIVANE_HOST=headless timeout -k 5 " +
                                    std::to_string(WRAPPER_SECONDS) + " sh '" + RUNBVANE +
                                    "' games");
    }

    std::string log() const { return fs::exists(root + "/log") ? file_read(root + "/log") : ""; }
};

}   // namespace

// The root opens A-C; a game there runs in DOSBox from A-C's directory, with the game folder's
// DOSBOX.CONF (its autoexec left out) after the user's settings; A-C comes back; Esc there
// brings back the root, and Esc there ends runbvane with 1.
TEST(runbvane_submenu, a_sub_menu_opens_without_dosbox_and_its_games_come_back_to_it)
{
    setup s("0 CALL \\RUNBVANE.BAT \\MENUS\\A-C\n"
            "0 CD \\GAMES\\KEEN\\KEEN4|KEEN4E.EXE\n"
            "1\n"
            "1\n");
    s.dir.write("games/GAMES/KEEN/DOSBOX.CONF", "[cpu]\r\ncycles=8000\r\n[autoexec]\r\n"
                                                "mount c D:\\eXo\r\nKEEN4E\r\n[sblaster]\r\n"
                                                "irq=5\r\n");
    fs::create_directories(s.root + "/config/brivane");
    s.dir.write("config/brivane/dosbox.conf", "[cpu]\ncycles=max\n");
    command_result r = s.run();
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string root = "menu in " + s.collection + "\n";
    const std::string sub = "menu in " + s.collection + "/MENUS/A-C\n";
    EXPECT_EQ(s.log(), root + sub +
                           "dosbox STATE/config/brivane/dosbox-runbvane.conf "
                           "STATE/config/brivane/dosbox.conf WORK/game.conf\n"
                           "cd \\MENUS\\A-C\ncall vanerun.bat\n"
                           "  [cpu]\r\n  cycles=8000\r\n  [sblaster]\r\n  irq=5\r\n" +
                           sub + root);
    EXPECT_EQ(file_read(s.collection + "/MENUS/A-C/VANERUN.BAT"),
              "CD \\GAMES\\KEEN\\KEEN4\r\nKEEN4E.EXE\r\nC:\r\nCD C:\\\r\n");
}

// A line that only looks like a sub-menu runs in DOSBox as it is: a directory that is not
// there (said so), one that climbs out with "..", and a sub-menu line among other lines.
TEST(runbvane_submenu, what_opens_no_sub_menu_of_the_collection_runs_in_dosbox)
{
    const struct {
        const char *action;
        const char *said;   // on standard error, or ""
    } CASES[] = {
        {"CALL \\RUNBVANE.BAT \\MENUS\\GONE", "the sub-menu \\MENUS\\GONE is not a directory"},
        {"CALL \\RUNBVANE.BAT \\MENUS\\..\\..", "the sub-menu \\MENUS\\..\\.. is not a directory"},
        {"ECHO first|CALL \\RUNBVANE.BAT \\MENUS\\A-C", ""},
    };
    for (const auto &c : CASES) {
        setup s(std::string("0 ") + c.action + "\n1\n");
        command_result r = s.run();
        EXPECT_EQ(r.status, 1) << c.action << r.err;
        const std::string root = "menu in " + s.collection + "\n";
        EXPECT_EQ(s.log(), root +
                               "dosbox STATE/config/brivane/dosbox-runbvane.conf\n"
                               "cd \\\ncall vanerun.bat\n" +
                               root)
            << c.action;
        if (*c.said)
            EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        else
            EXPECT_EQ(r.err.find("sub-menu"), std::string::npos) << r.err;
    }
}
