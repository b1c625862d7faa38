// Tests of the sample collection's own DOS programs (examples/dos/, built into GAMES/): each
// fits a .COM, every action of the sample's DATABASE.TXT runs one of them (or one of DOS's own
// commands), and in real DOSBox each action's program, with the action's own arguments, draws
// its first frame with /ONCE and returns to DOS with errorlevel 0.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support.h"

namespace {

namespace fs = std::filesystem;

// A .COM is loaded whole into one 64 KiB segment after the 256-byte PSP.
constexpr std::uintmax_t COM_SIZE_LIMIT = 0x10000 - 0x100;

// DOSBox starts in under a second here and each program ends after one frame; a program that
// waits for a key despite /ONCE holds the run until the limit, and timeout then ends with this
// code.
constexpr const char *DOSBOX_TIME_LIMIT = "120";
constexpr int TIMED_OUT = 124;

const std::string SAMPLE = BRIVANE_SOURCE_DIR "/examples/collection/DATABASE.TXT";

// The built programs, as GAMES/<folder>/<file>.
std::vector<std::string> programs_built()
{
    std::vector<std::string> found;
    for (const auto &e : fs::recursive_directory_iterator(BRIVANE_DOS_PROGRAMS_DIR "/GAMES")) {
        if (e.path().extension() == ".COM")
            found.push_back(fs::relative(e.path(), BRIVANE_DOS_PROGRAMS_DIR).string());
    }
    return found;
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

}   // namespace

TEST(dos_programs, each_is_a_com_file_and_every_action_of_the_sample_finds_its_program)
{
    const std::vector<std::string> programs = programs_built();
    EXPECT_GE(programs.size(), 32u);
    for (const std::string &p : programs) {
        const std::uintmax_t size = fs::file_size(fs::path(BRIVANE_DOS_PROGRAMS_DIR) / p);
        EXPECT_GT(size, 0u) << p;
        EXPECT_LT(size, COM_SIZE_LIMIT) << p;
    }
    // The tool follows each action's CD lines through the built collection.
    scratch_directory dir;
    command_result r =
        command_run(dir, "'" BRIVANE_TOOL_PATH "' check --strict --root '" +
                             std::string(BRIVANE_DOS_PROGRAMS_DIR) + "' '" + SAMPLE + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("32 games on a 7 by 6 grid"), std::string::npos) << r.out;
}

TEST(dos_programs, every_action_runs_its_program_in_dosbox_which_returns_errorlevel_0_with_once)
{
    ASSERT_EQ(std::system("command -v dosbox >/dev/null 2>&1"), 0)
        << "DOSBox is needed: install the package dosbox";
    // One batch file runs every action of the sample in turn, each program with the action's
    // own arguments and /ONCE, and notes each errorlevel 0; TYPE and PAUSE are DOS's own and
    // would wait.
    const std::vector<std::string> lines = lines_of(file_read(SAMPLE));
    std::string batch = "@ECHO OFF\r\n";
    std::vector<std::string> expected;
    bool in_action = false;
    for (const std::string &line : lines) {
        if (line.rfind("---", 0) == 0) {
            in_action = line.rfind("---ACTION---", 0) == 0;
            continue;
        }
        if (!in_action || line.empty() || line.rfind("TYPE ", 0) == 0 || line == "PAUSE")
            continue;
        if (line.rfind("CD ", 0) == 0) {
            batch += line + "\r\n";
            continue;
        }
        batch += line + " /ONCE\r\nIF NOT ERRORLEVEL 1 ECHO " + line + ">>C:\\DONE.TXT\r\n";
        expected.push_back(line);
    }
    batch += "CD \\\r\n";
    EXPECT_GE(expected.size(), 38u);

    // DOSBox writes its configuration under HOME, apart from the drive it mounts.
    scratch_directory dir;
    const std::string drive = dir.path() + "/c";
    fs::copy(BRIVANE_DOS_PROGRAMS_DIR, drive, fs::copy_options::recursive);
    fs::create_directory(dir.path() + "/home");
    dir.write("c/ALL.BAT", batch);
    const std::string command = std::string("HOME='") + dir.path() +
                                "/home' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout " +
                                DOSBOX_TIME_LIMIT + " dosbox -c 'mount c \"" + drive +
                                "\"' -c c: -c \"CALL ALL.BAT\" -c exit";
    command_result r = command_run(dir, command);
    EXPECT_NE(r.status, TIMED_OUT) << "a program waited instead of ending after one frame";
    // DOSBox's IF makes the redirection's file even when the condition fails: only the text
    // shows that the ECHO ran.
    std::string done;
    for (const std::string &e : expected)
        done += e + "\r\n";
    EXPECT_EQ(file_read(drive + "/DONE.TXT"), done) << "DOSBox said:\n" << r.out << r.err;
}
