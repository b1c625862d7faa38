// Tests of where brivane-tool's output goes: files replaced whole, devices, pipes and links
// written through, and a standard output that cannot take what is printed.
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
