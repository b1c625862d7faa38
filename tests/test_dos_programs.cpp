// Tests of the sample collection's own DOS programs (examples/dos/, built into GAMES/): each
// fits a .COM, is what its game's action starts, and in real DOSBox draws its first frame with
// /ONCE and returns to DOS with errorlevel 0.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "support.h"

namespace {

namespace fs = std::filesystem;

// A .COM is loaded whole into one 64 KiB segment after the 256-byte PSP.
constexpr std::uintmax_t COM_SIZE_LIMIT = 0x10000 - 0x100;

// DOSBox starts in under a second here; a program that waits for a key despite /ONCE is
// killed at the limit, and timeout then ends with this code.
constexpr const char *DOSBOX_TIME_LIMIT = "60";
constexpr int TIMED_OUT = 124;

struct dos_program {
    const char *game;        // its name in the sample's DATABASE.TXT
    const char *directory;   // under GAMES
    const char *file;
    const char *once;   // the switch as typed: any case will do
};

const dos_program PROGRAMS[] = {
    {"Starfield Patrol", "PATROL", "PATROL.COM", "/ONCE"},
    {"Moonlit Hills", "HILLS", "HILLS.COM", "/once"},
    {"Harbour Lights", "HARBOUR", "HARBOUR.COM", "/Once"},
    {"Pebble and Pike", "PEBBLE", "PEBBLE.COM", "/ONCE"},
};

std::string built(const dos_program &p)
{
    return std::string(BRIVANE_DOS_PROGRAMS_DIR) + "/GAMES/" + p.directory + "/" + p.file;
}

// The lines of the game's block in the sample's DATABASE.TXT, from its name to its end.
std::string game_block(const std::string &database, const std::string &game)
{
    const std::size_t start = database.find("\r\n" + game + "\r\n");
    if (start == std::string::npos)
        return "";
    const std::size_t end = database.find("---ENDGAME---", start);
    return database.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}   // namespace

TEST(dos_programs, each_is_a_com_file_that_its_games_play_action_starts)
{
    const std::string database = file_read(BRIVANE_SOURCE_DIR "/examples/collection/DATABASE.TXT");
    ASSERT_FALSE(database.empty());
    for (const dos_program &p : PROGRAMS) {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(built(p), error);
        ASSERT_FALSE(error) << built(p) << ": " << error.message();
        EXPECT_GT(size, 0u) << p.file;
        EXPECT_LT(size, COM_SIZE_LIMIT) << p.file;

        const std::string block = game_block(database, p.game);
        ASSERT_FALSE(block.empty()) << p.game;
        const std::string play = std::string("---ACTION--- Play\r\nCD \\GAMES\\") + p.directory +
                                 "\r\n" + p.file + "\r\n";
        EXPECT_NE(block.find(play), std::string::npos) << p.game << ":" << block.substr(0, 200);
    }
}

TEST(dos_programs, each_draws_a_frame_in_dosbox_and_returns_errorlevel_0_with_once)
{
    ASSERT_EQ(std::system("command -v dosbox >/dev/null 2>&1"), 0)
        << "DOSBox is needed: install the package dosbox";
    for (const dos_program &p : PROGRAMS) {
        // DOSBox writes its configuration under HOME, apart from the drive it mounts.
        scratch_directory dir;
        const std::string drive = dir.path() + "/c";
        const fs::path games = fs::path(drive) / "GAMES" / p.directory;
        fs::create_directories(games);
        fs::create_directory(dir.path() + "/home");
        fs::copy_file(built(p), games / p.file);

        const std::string command =
            std::string("HOME='") + dir.path() +
            "/home' SDL_VIDEODRIVER=dummy "
            "SDL_AUDIODRIVER=dummy timeout " +
            DOSBOX_TIME_LIMIT + " dosbox -c 'mount c \"" + drive + "\"' -c c: -c 'CD \\GAMES\\" +
            p.directory + "' -c '" + p.file + " " + p.once +
            "' -c 'CD \\' -c 'IF NOT ERRORLEVEL 1 ECHO ok>DONE.TXT' -c exit";
        command_result r = command_run(dir, command);
        EXPECT_NE(r.status, TIMED_OUT) << p.file << " waited instead of ending after one frame";
        // DOSBox's IF makes the redirection's file even when the condition fails: only the
        // text shows that the ECHO ran.
        EXPECT_EQ(file_read(drive + "/DONE.TXT"), "ok\r\n")
            << p.file << " did not end with errorlevel 0; DOSBox said:\n"
            << r.out << r.err;
    }
}
