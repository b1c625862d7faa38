// Tests of replacing a file whole: the new file beside the old one under a name of its own,
// what counts as absent, writable or the user's to keep, and failures that leave all as it was.
#include "filerepl.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "disk_full.h"
#include "support.h"

namespace {

const std::string TARGET = "VANERUN.BAT";

}   // namespace

class filerepl_test : public fresh_state {
protected:
    scratch_directory dir;
    scratch_directory elsewhere;
    std::string home;

    void SetUp() override
    {
        fresh_state::SetUp();
        home = std::filesystem::current_path().string();
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(home.c_str()), 0);
        fresh_state::TearDown();
    }

    // Replaces TARGET with text; the result of the commit, or 0 when it cannot begin.
    int16_t replace(const std::string &text)
    {
        filerepl r;
        if (!filerepl_begin(&r, TARGET.c_str()))
            return 0;
        std::fputs(text.c_str(), r.file);
        return filerepl_commit(&r);
    }
};

TEST_F(filerepl_test, new_file_takes_the_place_of_the_old_one_and_nothing_else_stays)
{
    EXPECT_EQ(replace("FIRST\r\n"), 1);
    EXPECT_EQ(file_read(TARGET), "FIRST\r\n");
    dir.write(TARGET, std::string(5000, 'X'));
    EXPECT_EQ(replace("SECOND\r\n"), 1);
    EXPECT_EQ(file_read(TARGET), "SECOND\r\n");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{TARGET});
    // The size read back after the close is checked: many buffers' worth, and nothing at all.
    const std::string many(100000, 'Y');
    EXPECT_EQ(replace(many), 1);
    EXPECT_EQ(file_read(TARGET), many);
    EXPECT_EQ(replace(""), 1);
    EXPECT_EQ(file_read(TARGET), "");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{TARGET});
}

// Fixed faults: the new file had one fixed name, so a second launcher truncated the first
// one's file under way and its rename then failed; and a link at that name was followed,
// writing over whatever it pointed to. Every name held by something is now passed over and
// left as it is, and the new file is created where nothing was.
TEST_F(filerepl_test, names_held_by_anything_are_passed_over_and_left_alone)
{
    const std::string victim = elsewhere.write("victim.txt", "precious");
    std::filesystem::create_directory("VANERUN.~00");
    ASSERT_EQ(symlink(victim.c_str(), "VANERUN.~01"), 0);
    dir.write("VANERUN.~02", "another launcher's file under way");
    ASSERT_EQ(symlink("/nonexistent/dangling", "VANERUN.~03"), 0);
    ASSERT_EQ(symlink(victim.c_str(), "VANERUN.NEW"), 0);

    EXPECT_EQ(replace("GAME.EXE\r\n"), 1);
    EXPECT_EQ(file_read(TARGET), "GAME.EXE\r\n");
    EXPECT_EQ(file_read(victim), "precious");
    EXPECT_TRUE(std::filesystem::is_directory("VANERUN.~00"));
    EXPECT_TRUE(std::filesystem::is_symlink("VANERUN.~01"));
    EXPECT_EQ(file_read("VANERUN.~02"), "another launcher's file under way");
    EXPECT_TRUE(std::filesystem::is_symlink("VANERUN.~03"));
    EXPECT_EQ(names_in(dir.path()),
              (std::vector<std::string>{TARGET, "VANERUN.NEW", "VANERUN.~00", "VANERUN.~01",
                                        "VANERUN.~02", "VANERUN.~03"}));
}

TEST_F(filerepl_test, two_replacements_under_way_at_once_both_complete)
{
    dir.write(TARGET, "OLD\r\n");
    filerepl first, second;
    ASSERT_EQ(filerepl_begin(&first, TARGET.c_str()), 1);
    ASSERT_EQ(filerepl_begin(&second, TARGET.c_str()), 1);
    EXPECT_STRNE(first.temporary, second.temporary);
    std::fputs("FIRST\r\n", first.file);
    std::fputs("SECOND\r\n", second.file);
    EXPECT_EQ(filerepl_commit(&first), 1);
    EXPECT_EQ(file_read(TARGET), "FIRST\r\n");
    EXPECT_EQ(filerepl_commit(&second), 1);
    EXPECT_EQ(file_read(TARGET), "SECOND\r\n");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{TARGET});
}

TEST_F(filerepl_test, every_name_taken_creates_nothing)
{
    for (int i = 0; i < 100; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "VANERUN.~%02d", i);
        dir.write(name, "");
    }
    filerepl r;
    EXPECT_EQ(filerepl_begin(&r, TARGET.c_str()), 0);
    EXPECT_EQ(names_in(dir.path()).size(), 100u);
}

TEST_F(filerepl_test, what_stands_at_the_name_is_absent_writable_or_kept)
{
    const struct {
        const char *what;
        std::function<void()> arrange;
        filerepl_target_state state;
    } cases[] = {
        {"nothing", [] {}, FILEREPL_TARGET_ABSENT},
        {"a link to nothing", [] { ASSERT_EQ(symlink("/nonexistent/x", TARGET.c_str()), 0); },
         FILEREPL_TARGET_ABSENT},
        {"a file", [&] { dir.write(TARGET, "X"); }, FILEREPL_TARGET_WRITABLE},
        {"a directory", [] { std::filesystem::create_directory(TARGET); }, FILEREPL_TARGET_KEPT},
        {"a link to a device", [] { ASSERT_EQ(symlink("/dev/null", TARGET.c_str()), 0); },
         FILEREPL_TARGET_KEPT},
        {"a pipe", [] { ASSERT_EQ(mkfifo(TARGET.c_str(), 0666), 0); }, FILEREPL_TARGET_KEPT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        EXPECT_EQ(filerepl_target_check(TARGET.c_str()), c.state);
        filerepl r;
        EXPECT_EQ(filerepl_begin(&r, TARGET.c_str()), c.state == FILEREPL_TARGET_KEPT ? 0 : 1);
        filerepl_abandon(&r);
        std::filesystem::remove_all(TARGET);
        EXPECT_TRUE(names_in(dir.path()).empty());
    }
}

// Fixed fault: a file that is there but cannot be opened (mode 000, or another user's 600) was
// taken for absent and replaced. Root opens any file, so the check runs as another user.
TEST_F(filerepl_test, file_that_cannot_be_opened_is_kept_not_taken_for_absent)
{
    dir.write(TARGET, "THEIRS\r\n");
    ASSERT_EQ(chmod(TARGET.c_str(), 0000), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const int code = run_without_root([&] {
        if (filerepl_target_check(TARGET.c_str()) != FILEREPL_TARGET_KEPT)
            return 1;
        return replace("MINE\r\n") == 0 ? 0 : 2;
    });
    if (code < 0)
        GTEST_SKIP() << "cannot give up root here";
    EXPECT_EQ(code, 0);
    ASSERT_EQ(chmod(TARGET.c_str(), 0644), 0);
    EXPECT_EQ(file_read(TARGET), "THEIRS\r\n");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{TARGET});
}

TEST_F(filerepl_test, full_disk_or_abandoned_replacement_leaves_the_old_file_and_no_other)
{
    dir.write(TARGET, "OLD\r\n");
    {
        disk_full full;
        EXPECT_EQ(replace(std::string(100000, 'L')), 0);
        EXPECT_EQ(replace("SHORT\r\n"), 0);
    }
    filerepl r;
    ASSERT_EQ(filerepl_begin(&r, TARGET.c_str()), 1);
    std::fputs("NEVER\r\n", r.file);
    filerepl_abandon(&r);
    EXPECT_EQ(file_read(TARGET), "OLD\r\n");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{TARGET});
}

TEST_F(filerepl_test, directory_that_cannot_be_written_gets_no_file)
{
    ASSERT_EQ(chdir("/proc"), 0);
    EXPECT_EQ(replace("X\r\n"), 0);
    EXPECT_FALSE(std::filesystem::exists("/proc/" + TARGET));
}
