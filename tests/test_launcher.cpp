// Tests of the batch launcher: the epilogue made from the program's path, VANERUN.BAT byte for
// byte, the files that cannot be written, and what a launch does to the menu and the screen.
#include "app/launcher.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "llist.h"
#include "machine.h"
#include "memory.h"
#include "app/banner.h"
#include "disk_full.h"
#include "support.h"
#include "hardware/video.h"

namespace {

const std::string BATCH = "VANERUN.BAT";
// Where the module writes the whole file first, when nothing holds that name.
const std::string BATCH_NEW = "VANERUN.~00";
const std::string WRITE_ERROR = "Error: Couldn't write to VANERUN.BAT. Is it read-only?\r\n";

struct action_release {
    void operator()(brivane_action *a) const { brivane_action_free(a); }
};
using action_ptr = std::unique_ptr<brivane_action, action_release>;

action_ptr action_new(const std::vector<std::string> &lines)
{
    action_ptr a(brivane_action_allocate());
    a->name = memory_string_copy("Play");
    for (const std::string &line : lines)
        llist_append_item_end(&a->body_lines, memory_string_copy(line.c_str()));
    return a;
}

struct epilogue_release {
    void operator()(char *s) const { memory_release(s); }
};
using epilogue_ptr = std::unique_ptr<char, epilogue_release>;

epilogue_ptr epilogue_of(const char *path)
{
    return epilogue_ptr(brivane_batch_ruzaro_epilogue_commands_generate(path));
}

std::string banner_text()
{
    stdout_capture out;
    brivane_banner_print();
    return out.text();
}

std::vector<uint16_t> video_modes_set()
{
    std::vector<uint16_t> modes;
    for (const machine_call &c : machine_calls())
        if (c.kind == MACHINE_CALL_BIOS_SET_VIDEO_MODE)
            modes.push_back(c.argument);
    return modes;
}

}   // namespace

struct epilogue_case {
    const char *path;
    const char *epilogue;
};

TEST(launcher_epilogue, returns_to_the_programs_drive_and_directory)
{
    const epilogue_case cases[] = {
        {"C:\\BRIVANE.EXE", "C:\r\nCD C:\\\r\n"},
        {"D:\\GAMES\\MENU\\BRIVANE.EXE", "D:\r\nCD D:\\GAMES\\MENU\r\n"},
        {"C:\\TOOLS\\MENU\\MENU.EXE", "C:\r\nCD C:\\TOOLS\\MENU\r\n"},
        {"d:\\X.EXE", "d:\r\nCD d:\\\r\n"},
        {" \t\r\n C:\\TOOLS\\MENU.EXE", "C:\r\nCD C:\\TOOLS\r\n"},
        // No backslash right after the colon: the directory is relative to the drive's own.
        {"E:GAMES\\BRIVANE.EXE", "E:\r\nCD E:GAMES\r\n"},
        // What follows the last backslash is not written, whatever it holds.
        {"C:\\GAMES\\A&B|C.EXE", "C:\r\nCD C:\\GAMES\r\n"},
        // A batch file reads "%%" as one '%', so the CD line names the directory as it is.
        {"C:\\100%\\B%C\\BRIVANE.EXE", "C:\r\nCD C:\\100%%\\B%%C\r\n"},
    };
    for (const epilogue_case &c : cases) {
        epilogue_ptr e = epilogue_of(c.path);
        ASSERT_NE(e, nullptr) << c.path;
        EXPECT_STREQ(e.get(), c.epilogue) << c.path;
    }
}

TEST(launcher_epilogue, needs_a_drive_letter_colon_and_backslash)
{
    for (const char *path :
         {"BRIVANE.EXE", "GAMES\\BRIVANE.EXE", "\\GAMES\\BRIVANE.EXE", "C:BRIVANE.EXE",
          "1:\\BRIVANE.EXE", "@:\\BRIVANE.EXE", "CC:\\BRIVANE.EXE", "C\\BRIVANE.EXE",
          "/usr/bin/brivane", "", " \r\n\t"})
        EXPECT_EQ(epilogue_of(path), nullptr) << path;
}

// Fixed fault: the directory was copied into the CD line as it stood, so a path holding a
// line end or a pipe, redirection or command separator ran commands of its own.
TEST(launcher_epilogue, refuses_a_directory_that_would_add_commands)
{
    for (const char *path : {"C:\\A\r\nDEL *.*\r\n\\BRIVANE.EXE", "C:\\A\nECHO\\BRIVANE.EXE",
                             "C:\\A&DEL\\X.EXE", "C:\\A|DEL\\X.EXE", "C:\\A>NUL\\X.EXE",
                             "C:\\A<IN\\X.EXE", "C:\\A^DEL\\X.EXE", "C:\\A\tB\\X.EXE",
                             "C:\\A\x1A"
                             "B\\X.EXE",
                             "C:\\A\x7F\\X.EXE"})
        EXPECT_EQ(epilogue_of(path), nullptr) << path;
}

TEST(launcher_epilogue, gives_null_when_memory_runs_out)
{
    memory_fail_allocation(1);
    EXPECT_EQ(epilogue_of("D:\\GAMES\\MENU\\BRIVANE.EXE"), nullptr);
    memory_fail_allocation(0);
}

TEST(launcher_epilogue_death, asserts_the_path)
{
    EXPECT_EXIT(brivane_batch_ruzaro_epilogue_commands_generate(nullptr),
                ::testing::ExitedWithCode(255), "");
}

// Each test runs in a scratch directory of its own, where VANERUN.BAT is written, with a
// zeroed menu record that holds an epilogue and a recognisable error palette.
class launcher_test : public fresh_state {
protected:
    scratch_directory dir;
    std::string home;
    std::unique_ptr<brivane_menu> menu;

    void SetUp() override
    {
        fresh_state::SetUp();
        home = std::filesystem::current_path().string();
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        menu = std::make_unique<brivane_menu>();
        menu->exit_kind = EXIT_KIND_QUIT;
        for (int i = 0; i < CHR_FONT_PALETTE_LENGTH; i++)
            menu->font_palette_status_bar_error_text.entries[i].colour332 =
                static_cast<uint8_t>(0xE0 + i);
        use_program_path("C:\\TOOLS\\MENU\\MENU.EXE");
    }
    void TearDown() override
    {
        memory_release(menu->batch_ruzaro_epilogue_commands);
        EXPECT_EQ(chdir(home.c_str()), 0);
        fresh_state::TearDown();
    }

    void use_program_path(const char *path)
    {
        memory_release(menu->batch_ruzaro_epilogue_commands);
        menu->batch_ruzaro_epilogue_commands =
            brivane_batch_ruzaro_epilogue_commands_generate(path);
        ASSERT_NE(menu->batch_ruzaro_epilogue_commands, nullptr);
    }

    int16_t write(const std::vector<std::string> &lines)
    {
        action_ptr a = action_new(lines);
        return brivane_write_batch_ruzaro_file_for_action(menu.get(), a.get());
    }
};

struct batch_case {
    const char *program_path;
    std::vector<std::string> lines;
    std::string file;
};

TEST_F(launcher_test, batch_file_holds_the_lines_then_the_epilogue)
{
    const batch_case cases[] = {
        {"C:\\TOOLS\\MENU\\MENU.EXE",
         {"CD \\GAMES\\PINBALL", "PINBALL.EXE"},
         "CD \\GAMES\\PINBALL\r\nPINBALL.EXE\r\nC:\r\nCD C:\\TOOLS\\MENU\r\n"},
        {"C:\\BRIVANE.EXE", {"KEEN4"}, "KEEN4\r\nC:\r\nCD C:\\\r\n"},
        // Lines go out as stored: inner and trailing spaces, '%' and '>' untouched, an empty
        // line as a bare CR LF.
        {"D:\\GAMES\\MENU\\BRIVANE.EXE",
         {"  ECHO 100% done > LOG.TXT ", "", "GAME %1"},
         "  ECHO 100% done > LOG.TXT \r\n\r\nGAME %1\r\nD:\r\nCD D:\\GAMES\\MENU\r\n"},
    };
    for (const batch_case &c : cases) {
        SCOPED_TRACE(c.program_path);
        use_program_path(c.program_path);
        EXPECT_EQ(write(c.lines), 1);
        EXPECT_EQ(file_read(BATCH), c.file);
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{BATCH});
    }
}

TEST_F(launcher_test, batch_file_replaces_an_older_longer_one_whole)
{
    dir.write(BATCH, std::string(10000, 'X'));
    EXPECT_EQ(write({"DOOM"}), 1);
    EXPECT_EQ(file_read(BATCH), "DOOM\r\nC:\r\nCD C:\\TOOLS\\MENU\r\n");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{BATCH});
}

// Fixed fault: a full disk fails only the flush at the close, whose result was not looked at,
// so a truncated VANERUN.BAT was reported as written; and a failure part way left the old
// file cut short. Now the old file stays whole and nothing else is left behind.
TEST_F(launcher_test, failed_write_leaves_the_old_file_whole)
{
    const std::string old = "OLD\r\nC:\r\nCD C:\\\r\n";
    const struct {
        const char *what;
        std::vector<std::string> lines;
    } cases[] = {
        {"full disk, the lines fit the stream's buffer", {"PINBALL.EXE"}},
        {"full disk, a line's write fails", std::vector<std::string>(2000, std::string(80, 'L'))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dir.write(BATCH, old);
        {
            disk_full full;
            EXPECT_EQ(write(c.lines), 0);
        }
        EXPECT_EQ(file_read(BATCH), old);
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{BATCH});
    }
}

// Fixed fault: two launchers at once both wrote VANERUN.NEW, and the one whose rename then
// found it gone removed VANERUN.BAT, so a launcher could end with 0 and no file to run. Two
// processes now write side by side, each checking after every write that it returned 1 only
// with a whole file of one of the two in place.
TEST_F(launcher_test, two_launchers_at_once_always_leave_a_whole_file)
{
    constexpr int ROUNDS = 300;
    const std::string mine[] = {"FIRST.EXE\r\nC:\r\nCD C:\\TOOLS\\MENU\r\n",
                                "SECOND.EXE\r\nC:\r\nCD C:\\TOOLS\\MENU\r\n"};
    std::fflush(nullptr);
    pid_t children[2];
    for (int who = 0; who < 2; who++) {
        children[who] = fork();
        ASSERT_GE(children[who], 0);
        if (children[who] == 0) {
            int lost = 0;
            for (int round = 0; round < ROUNDS; round++) {
                if (write({who == 0 ? "FIRST.EXE" : "SECOND.EXE"}) != 1) {
                    lost++;
                    continue;
                }
                const std::string now = file_read(BATCH);
                if (now != mine[0] && now != mine[1])
                    lost++;
            }
            _exit(lost == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{BATCH});
}

// Fixed fault: the file at the name the launcher writes first was followed when a link,
// writing the commands into the file it pointed to. Now it is passed over.
TEST_F(launcher_test, link_at_the_name_written_first_is_never_followed)
{
    scratch_directory elsewhere;
    const std::string victim = elsewhere.write("AUTOEXEC.BAT", "PATH C:\\DOS\r\n");
    for (const char *name : {"VANERUN.NEW", "VANERUN.~00"})
        ASSERT_EQ(symlink(victim.c_str(), name), 0);
    EXPECT_EQ(write({"PINBALL.EXE"}), 1);
    EXPECT_EQ(file_read(BATCH), "PINBALL.EXE\r\nC:\r\nCD C:\\TOOLS\\MENU\r\n");
    EXPECT_EQ(file_read(victim), "PATH C:\\DOS\r\n");
}

TEST_F(launcher_test, batch_file_name_held_by_a_directory_is_left_alone)
{
    std::filesystem::create_directory(BATCH);
    EXPECT_EQ(write({"PINBALL.EXE"}), 0);
    EXPECT_TRUE(std::filesystem::is_directory(BATCH));
    EXPECT_TRUE(std::filesystem::is_empty(BATCH));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{BATCH});
}

TEST_F(launcher_test, directory_that_cannot_be_written_gets_no_file)
{
    ASSERT_EQ(chdir("/proc"), 0);
    EXPECT_EQ(write({"PINBALL.EXE"}), 0);
    EXPECT_FALSE(std::filesystem::exists("/proc/" + BATCH));
    EXPECT_FALSE(std::filesystem::exists("/proc/" + BATCH_NEW));
}

// A read-only file is the user's: writing beside it and renaming would replace it. Root
// writes through the read-only bit, so the write runs in a child that gives up root.
// Fixed fault: one that could not be opened at all (mode 000) was taken for absent and
// replaced.
TEST_F(launcher_test, read_only_or_unreadable_batch_file_is_left_unchanged)
{
    const std::string old = "OLD\r\n";
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    for (mode_t mode : {0444, 0000, 0200}) {
        SCOPED_TRACE(mode);
        dir.write(BATCH, old);
        ASSERT_EQ(chmod(BATCH.c_str(), mode), 0);
        const int code = run_without_root([&] { return write({"PINBALL.EXE"}); });
        if (code < 0)
            GTEST_SKIP() << "cannot give up root here";
        EXPECT_EQ(code, 0);
        ASSERT_EQ(chmod(BATCH.c_str(), 0644), 0);
        EXPECT_EQ(file_read(BATCH), old);
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{BATCH});
    }
}

TEST_F(launcher_test, launch_writes_the_file_and_starts_the_fade_out)
{
    // A launch during the menu's fade-in restarts the count for the fade-out.
    menu->screen_state = SCREEN_STATE_FADE_IN_MENU;
    menu->fade_step = 5;
    action_ptr a = action_new({"CD \\GAMES\\PINBALL", "PINBALL.EXE"});
    const size_t modes_before = video_modes_set().size();
    stdout_capture out;
    EXPECT_EQ(brivane_action_launch(menu.get(), a.get()), 0);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(menu->screen_state, SCREEN_STATE_FADE_OUT_MENU);
    EXPECT_EQ(menu->fade_step, 0);
    EXPECT_EQ(menu->exit_kind, EXIT_KIND_LAUNCH);
    EXPECT_EQ(menu->quit_requested, 0);
    EXPECT_EQ(video_modes_set().size(), modes_before);
    EXPECT_EQ(file_read(BATCH),
              "CD \\GAMES\\PINBALL\r\nPINBALL.EXE\r\nC:\r\nCD C:\\TOOLS\\MENU\r\n");
}

TEST_F(launcher_test, launch_refuses_an_empty_action_with_a_message)
{
    menu->screen_state = SCREEN_STATE_RUNNING;
    action_ptr a = action_new({});
    EXPECT_EQ(brivane_action_launch(menu.get(), a.get()), 1);
    EXPECT_STREQ(menu->status_bar.text, "Selected action is empty");
    EXPECT_EQ(menu->status_bar.text_changed, 1);
    EXPECT_EQ(std::memcmp(&menu->status_bar.palette, &menu->font_palette_status_bar_error_text,
                          sizeof(chr_font_palette)),
              0);
    EXPECT_EQ(menu->screen_state, SCREEN_STATE_RUNNING);
    EXPECT_EQ(menu->exit_kind, EXIT_KIND_QUIT);
    EXPECT_EQ(menu->quit_requested, 0);
    EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST_F(launcher_test, launch_that_cannot_write_returns_to_text_mode_with_the_message)
{
    video_mode_modex_320_200(320);
    menu->screen_state = SCREEN_STATE_RUNNING;
    std::filesystem::create_directory(BATCH);
    action_ptr a = action_new({"PINBALL.EXE"});
    const std::string banner = banner_text();
    stdout_capture out;
    EXPECT_EQ(brivane_action_launch(menu.get(), a.get()), -1);
    EXPECT_EQ(out.text(), banner + WRITE_ERROR);
    EXPECT_EQ(menu->quit_requested, 1);
    EXPECT_EQ(menu->exit_kind, EXIT_KIND_QUIT);
    // No fade: the screen state is left to the loop, which ends at its next frame.
    EXPECT_EQ(menu->screen_state, SCREEN_STATE_RUNNING);
    ASSERT_FALSE(video_modes_set().empty());
    EXPECT_EQ(video_modes_set().back(), VIDEO_MODE_TEXT);
    EXPECT_TRUE(std::filesystem::is_directory(BATCH));
}
