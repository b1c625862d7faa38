// Tests of where brivane-tool's output goes: files replaced whole with their mode and links,
// read-only ones refused, devices, pipes and links written through, and a standard output that
// cannot take what is printed.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support.h"

namespace {

constexpr const char *DATABASE = "Alpha\n---ACTION--- Play\nALPHA.EXE\n---ENDGAME---\n";
constexpr const char *PNG_SIGNATURE = "\x89PNG";

command_result tool(const scratch_directory &dir, const std::string &arguments)
{
    return command_run(dir, "timeout 60 '" BRIVANE_TOOL_PATH "' " + arguments);
}

bool is_png(const std::string &bytes) { return bytes.rfind(PNG_SIGNATURE, 0) == 0; }

}   // namespace

// Fixed fault: the output was written beside the path and renamed over it whatever stood
// there, so a link lost its place to a file and, as root, a device was replaced by one.
TEST(tool_output, links_devices_and_pipes_are_written_through_not_replaced)
{
    scratch_directory dir;
    scratch_directory elsewhere;
    dir.write("DATABASE.TXT", DATABASE);
    const std::string real = elsewhere.path() + "/real.png";
    elsewhere.write("real.png", "old");
    ASSERT_EQ(symlink(real.c_str(), (dir.path() + "/link.png").c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", (dir.path() + "/null.png").c_str()), 0);

    command_result r = tool(dir, "sheet DATABASE.TXT link.png");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + "/link.png"));
    EXPECT_TRUE(is_png(file_read(real)));
    EXPECT_EQ(std::filesystem::directory_iterator(elsewhere.path())->path(), real);

    r = tool(dir, "sheet DATABASE.TXT null.png");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + "/null.png"));

    // A device node of the collection's own (root may make one), and a pipe with a reader.
    const std::string device = dir.path() + "/device.png";
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        r = tool(dir, "sheet DATABASE.TXT device.png");
        EXPECT_EQ(r.status, 0) << r.err;
        struct stat st;
        ASSERT_EQ(lstat(device.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    ASSERT_EQ(mkfifo((dir.path() + "/pipe.png").c_str(), 0666), 0);
    r = command_run(dir, "(timeout 60 '" BRIVANE_TOOL_PATH "' sheet DATABASE.TXT pipe.png & "
                         "timeout 60 cat pipe.png > through.png; wait)");
    EXPECT_TRUE(is_png(file_read(dir.path() + "/through.png")));
    EXPECT_EQ(r.err, "");
}

TEST(tool_output, full_device_fails_with_a_message)
{
    scratch_directory dir;
    dir.write("DATABASE.TXT", DATABASE);
    command_result r = tool(dir, "sheet DATABASE.TXT /dev/full");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("/dev/full"), std::string::npos) << r.err;
    struct stat st;
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// Fixed fault: what a command printed was never checked, so a listing lost to a full disk
// ended with 0 and no word.
TEST(tool_output, standard_output_that_cannot_be_written_fails_with_a_message)
{
    scratch_directory dir;
    dir.write("DATABASE.TXT", DATABASE);
    for (const char *arguments : {"check", "--help"}) {
        SCOPED_TRACE(arguments);
        command_result r = command_run(dir, "(timeout 60 '" BRIVANE_TOOL_PATH "' " +
                                                std::string(arguments) + " >/dev/full)");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("brivane-tool: cannot write standard output"), std::string::npos)
            << r.err;
    }
    command_result fine = tool(dir, "check");
    EXPECT_EQ(fine.status, 0);
    EXPECT_EQ(fine.err, "");
}

// Fixed faults: a file the tool replaces came out 0644 whatever it was: a read-only (0444) one
// was replaced with exit code 0, a private (0600) one was opened to all, and a file of two
// links was split from its other name.
TEST(tool_output, a_replaced_file_keeps_its_mode_and_links_and_a_read_only_one_is_refused)
{
    const struct {
        const char *arguments;
        const char *target;
    } COMMANDS[] = {
        {"scan GAMES --into DATABASE.TXT", "DATABASE.TXT"},
        {"tile blue.png --into DATABASE.TXT Alpha", "DATABASE.TXT"},
        {"untile DATABASE.TXT Alpha OUT.png", "OUT.png"},
    };
    const uint8_t red[3] = {255, 0, 0}, blue[3] = {0, 0, 255};
    // A fresh collection for each run: a game with a red picture, a folder of a new game, a
    // blue picture and an old OUT.png.
    auto collection = [&](const scratch_directory &dir) {
        ASSERT_TRUE(png_write(dir.path() + "/red.png", 1, 1, red));
        ASSERT_TRUE(png_write(dir.path() + "/blue.png", 1, 1, blue));
        command_result section = tool(dir, "tile red.png");
        ASSERT_EQ(section.status, 0) << section.err;
        dir.write("DATABASE.TXT",
                  "Alpha\n---ACTION--- Play\nALPHA.EXE\n" + section.out + "---ENDGAME---\n");
        std::filesystem::create_directories(dir.path() + "/GAMES/NEW");
        dir.write("GAMES/NEW/NEW.EXE", "x");
        dir.write("OUT.png", "old");
    };
    for (const auto &c : COMMANDS) {
        for (mode_t mode : {0600, 0640, 0444}) {
            SCOPED_TRACE(std::string(c.arguments) + " on mode " + std::to_string(mode));
            scratch_directory dir;
            collection(dir);
            const std::string target = dir.path() + "/" + c.target;
            const std::string before = file_read(target);
            ASSERT_EQ(chmod(target.c_str(), mode), 0);
            // Root may give a file to another: the owner stays too.
            constexpr uid_t NOBODY = 65534;
            const bool given = geteuid() == 0 && chown(target.c_str(), NOBODY, NOBODY) == 0;
            command_result r = tool(dir, c.arguments);
            struct stat st;
            ASSERT_EQ(stat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, mode);
            if (given) {
                EXPECT_EQ(st.st_uid, NOBODY);
            }
            if (mode == 0444) {
                // Refused even where root may write anything: it was made read-only.
                EXPECT_EQ(r.status, 1);
                EXPECT_NE(r.err.find("cannot write " + std::string(c.target)), std::string::npos)
                    << r.err;
                EXPECT_NE(r.err.find("(mode 0444)"), std::string::npos) << r.err;
                EXPECT_EQ(file_read(target), before);
            } else {
                EXPECT_EQ(r.status, 0) << r.err;
                EXPECT_NE(file_read(target), before);
            }
        }
        SCOPED_TRACE(std::string(c.arguments) + " on a file of two links");
        scratch_directory dir;
        collection(dir);
        const std::string target = dir.path() + "/" + c.target;
        const std::string other = dir.path() + "/other name";
        ASSERT_EQ(link(target.c_str(), other.c_str()), 0);
        const std::string before = file_read(target);
        command_result r = tool(dir, c.arguments);
        EXPECT_EQ(r.status, 0) << r.err;
        struct stat a, b;
        ASSERT_EQ(stat(target.c_str(), &a), 0);
        ASSERT_EQ(stat(other.c_str(), &b), 0);
        EXPECT_EQ(a.st_ino, b.st_ino);
        EXPECT_EQ(a.st_nlink, 2u);
        EXPECT_NE(file_read(other), before);
        EXPECT_EQ(file_read(other), file_read(target));
        // The complete copy written beside it first is gone again.
        EXPECT_EQ(names_in(dir.path()),
                  (std::vector<std::string>{"DATABASE.TXT", "GAMES", "OUT.png", "blue.png",
                                            "other name", "red.png", "stderr", "stdout"}));
    }
}
