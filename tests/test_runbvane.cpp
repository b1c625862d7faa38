// Tests of hosts/runbvane, the wrapper that loops between the menu and DOSBox, run with a fake
// launcher and a fake dosbox that log what they were given.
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
printf 'launcher %s in %s\n' "$*" "$(pwd -P)" >>"$STATE/log"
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
        fs::create_directory(collection);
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
        return command_run(dir, "env -u BRIVANE_LAUNCHER -u BRIVANE_DOSBOX -u BRIVANE_MOUNT STATE='" +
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

// What the fake dosbox logs for one run of the batch file from the mounted directory.
std::string dosbox_run(const std::string &where, const std::string &mount, int run)
{
    return "dosbox in " + where + "\n[-c]\n[mount c \"" + mount +
           "\"]\n[-c]\n[c:]\n[-c]\n[call vanerun.bat]\n[-c]\n[exit]\nECHO RUN" +
           std::to_string(run) + "\n";
}

} // namespace

TEST(runbvane, runs_each_chosen_batch_file_in_dosbox_until_the_menu_ends_otherwise)
{
    wrapper_setup s("games", {0, 0, 1});
    // No argument: the current directory is the collection.
    command_result r = s.run(s.fakes(), "cd games && \"$0\"", RUNBVANE);
    EXPECT_EQ(r.status, 1);
    std::string launcher = "launcher -WITHINBATCH in " + s.collection + "\n";
    EXPECT_EQ(s.log(), launcher + dosbox_run(s.collection, s.collection, 1) + launcher +
                           dosbox_run(s.collection, s.collection, 2) + launcher);
}

TEST(runbvane, ends_with_the_menus_exit_code_without_running_dosbox)
{
    for (int code : {255, 2}) {
        wrapper_setup s("games", {code});
        command_result r = s.run(s.fakes(), "\"$0\" games", RUNBVANE);
        EXPECT_EQ(r.status, code);
        EXPECT_EQ(s.log(), "launcher -WITHINBATCH in " + s.collection + "\n");
    }
}

TEST(runbvane, without_dosbox_names_the_package_and_the_setting_before_the_menu_runs)
{
    wrapper_setup s("games", {0, 1});
    command_result r = s.run("BRIVANE_LAUNCHER='" + s.bin + "/brivane' BRIVANE_DOSBOX=no-dosbox-here",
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
    std::string launcher = "launcher -WITHINBATCH in " + s.collection + "\n";
    EXPECT_EQ(s.log(), launcher + dosbox_run(s.collection, s.collection, 1) + launcher);
}

TEST(runbvane, mounts_the_directory_the_setting_names)
{
    wrapper_setup s("games", {0, 1});
    command_result r = s.run(s.fakes() + " BRIVANE_MOUNT='/srv/dos games'", "\"$0\" games", RUNBVANE);
    EXPECT_EQ(r.status, 1) << r.err;
    std::string launcher = "launcher -WITHINBATCH in " + s.collection + "\n";
    EXPECT_EQ(s.log(), launcher + dosbox_run(s.collection, "/srv/dos games", 1) + launcher);
}

TEST(runbvane, finds_the_launcher_installed_beside_it)
{
    wrapper_setup s("games", {3});
    fs::copy_file(RUNBVANE, s.bin + "/runbvane");
    fs::permissions(s.bin + "/runbvane", fs::perms::owner_all, fs::perm_options::add);
    command_result r = s.run("BRIVANE_DOSBOX='" + s.bin + "/dosbox'", "\"$0\" games",
                             s.bin + "/runbvane");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(s.log(), "launcher -WITHINBATCH in " + s.collection + "\n");
}
