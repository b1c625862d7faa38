// Tests of brivane-tool sheet: the grid's size, the pictures from the file and the ones made
// from names, the vacant slots and the checkerboard, the reader's errors.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support.h"

namespace {

constexpr const char *BASE64_ALPHABET =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A ---GRAPHIC--- section of a picture all in one 3-3-2 colour, written as column runs: the
// mode (1) in 6 bits, the first pixel's 8 bits, then a 0 bit for each of the other pixels.
std::string one_colour_section(uint8_t colour)
{
    std::string bits = "000001";
    for (int i = 7; i >= 0; i--)
        bits += (colour >> i & 1) ? '1' : '0';
    bits += std::string(76 * 36 - 1, '0');
    while (bits.size() % 6)
        bits += '0';
    std::string text;
    for (size_t at = 0; at < bits.size(); at += 6)
        text += BASE64_ALPHABET[std::stoi(bits.substr(at, 6), nullptr, 2)];
    std::string section = "---GRAPHIC---\n";
    for (size_t at = 0; at < text.size(); at += 76)
        section += text.substr(at, 76) + "\n";
    return section;
}

command_result tool(const scratch_directory &dir, const std::string &arguments)
{
    return command_run(dir, "timeout 60 '" BRIVANE_TOOL_PATH "' sheet " + arguments);
}

// A pictured game in A1 and one without a picture in B2, so A2 and B1 stand vacant.
std::string two_games()
{
    return "Red Game\n---SLOT--- A1\n" + one_colour_section(0xE0) +
           "---ENDGAME---\n"
           "Named Game\n---SLOT--- B2\n---ENDGAME---\n";
}

// The launcher's colours as the monitor shows them: 3-3-2 levels times 9, 9 and 21 in the DAC.
const uint32_t RED = shown(63, 0, 0);              // 0xE0
const uint32_t DEFAULT_BG = shown(0, 9, 42);       // #113088: levels 0, 1, 2
const uint32_t DEFAULT_TEXT = shown(54, 63, 63);   // #CCFFFF: levels 6, 7, 3
const uint32_t VACANT = shown(9, 9, 21);           // #202030: levels 1, 1, 1
const uint32_t CHECKER_EVEN = shown(0, 9, 42);     // #1133AA: levels 0, 1, 2
const uint32_t CHECKER_ODD = shown(9, 18, 42);     // #2255BB: levels 1, 2, 2

}   // namespace

TEST(tool_sheet, draws_each_slot_of_the_grid_at_its_pitch_on_the_checkerboard)
{
    scratch_directory dir;
    dir.write("DATABASE.TXT", two_games());
    command_result r = tool(dir, "--scale 1 sheet.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    png_picture sheet = png_read(dir.path() + "/sheet.png");
    // Two tiles of 76 x 36 a pitch of 79 x 39 apart and a margin of 10 around them.
    EXPECT_EQ(sheet.width, 10 + 79 + 76 + 10);
    EXPECT_EQ(sheet.height, 10 + 39 + 36 + 10);

    EXPECT_EQ(sheet.at(0, 0), CHECKER_EVEN);
    EXPECT_EQ(sheet.at(1, 0), CHECKER_ODD);
    EXPECT_EQ(sheet.at(10 + 76, 11), CHECKER_ODD);   // the gap after A1
    EXPECT_EQ(sheet.at(10, 10), RED);
    EXPECT_EQ(sheet.at(10 + 75, 10 + 35), RED);
    EXPECT_EQ(sheet.at(10, 10 + 39), VACANT);        // A2
    EXPECT_EQ(sheet.at(10 + 79 + 75, 10), VACANT);   // B1

    // B2's picture is made from its name: the default background with the text in it.
    const int bx = 10 + 79, by = 10 + 39;
    EXPECT_EQ(sheet.at(bx, by), DEFAULT_BG);
    EXPECT_EQ(sheet.at(bx + 75, by + 35), DEFAULT_BG);
    int text_pixels = 0;
    for (int x = 0; x < 76; x++) {
        for (int y = 0; y < 36; y++)
            text_pixels += sheet.at(bx + x, by + y) == DEFAULT_TEXT;
    }
    EXPECT_GT(text_pixels, 20);
}

TEST(tool_sheet, scales_every_pixel_two_times_unless_told_otherwise)
{
    scratch_directory dir;
    dir.write("games.txt", two_games());
    ASSERT_EQ(tool(dir, "games.txt sheet.png").status, 0);
    png_picture sheet = png_read(dir.path() + "/sheet.png");
    EXPECT_EQ(sheet.width, 2 * 175);
    EXPECT_EQ(sheet.height, 2 * 95);
    EXPECT_EQ(sheet.at(2 * 10, 2 * 10), RED);
    EXPECT_EQ(sheet.at(2 * 10 - 1, 2 * 10), CHECKER_ODD);   // pixel (9, 10) shown twice wide
    EXPECT_EQ(sheet.at(2 * 10, 2 * (10 + 39) + 1), VACANT);

    ASSERT_EQ(tool(dir, "games.txt sheet.png --scale 3").status, 0);
    EXPECT_EQ(png_read(dir.path() + "/sheet.png").width, 3 * 175);
    EXPECT_EQ(tool(dir, "games.txt sheet.png --scale 9").status, 2);
}

TEST(tool_sheet, a_faulty_database_gives_the_readers_message_and_no_picture)
{
    scratch_directory dir;
    dir.write("DATABASE.TXT", "G\n---SLOT--- a1\n");
    command_result r = tool(dir, "sheet.png");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "DATABASE.TXT:2: Unexpected text near: ---SLOT---a1. Please check syntax.\r\n");
    EXPECT_NE(r.err.find("no games"), std::string::npos) << r.err;
    EXPECT_EQ(png_read(dir.path() + "/sheet.png").width, 0);

    r = tool(dir, "missing.txt sheet.png");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Couldn't acquire file missing.txt.\r\n");
}

// The build's own tree is there as well, so the installed font is made unreadable to show that
// the installed tool takes it, not the build's.
TEST(tool_sheet, an_installed_tool_draws_with_the_font_installed_beside_it)
{
    namespace fs = std::filesystem;
    scratch_directory dir;
    const std::string build = fs::path(BRIVANE_TOOL_PATH).parent_path().parent_path().string();
    const std::string prefix = dir.path() + "/prefix";
    command_result r =
        command_run(dir, "cmake --install '" + build + "' --prefix '" + prefix + "'");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string installed = prefix + "/bin/brivane-tool";
    dir.write("DATABASE.TXT", two_games());
    r = command_run(dir, "'" + installed + "' sheet out.png");
    EXPECT_EQ(r.status, 0) << r.err;
    dir.write("prefix/share/brivane/VEVA12.CHR", "no font");
    r = command_run(dir, "'" + installed + "' sheet out.png");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot load the font " + prefix + "/share/brivane/VEVA12.CHR"),
              std::string::npos)
        << r.err;

    // The installed sample collection finds every program its games start.
    const std::string collection = prefix + "/share/brivane/collection";
    r = command_run(dir, "'" + installed + "' check --strict --root '" + collection + "' '" +
                             collection + "/DATABASE.TXT'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

// Fixed fault: a FIFO under the font's name, beside the database or given with --font, kept
// sheet waiting for a writer.
TEST(tool_sheet, a_font_that_is_no_regular_file_is_passed_over_or_refused_without_waiting)
{
    scratch_directory dir;
    dir.write("DATABASE.TXT", "Alpha\n---ACTION--- Play\nA.EXE\n---ENDGAME---\n");
    ASSERT_EQ(mkfifo((dir.path() + "/VEVA12.CHR").c_str(), 0644), 0);
    command_result r = tool(dir, "sheet.png");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(png_read(dir.path() + "/sheet.png").width, 0);
    r = tool(dir, "DATABASE.TXT other.png --font VEVA12.CHR");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot load the font VEVA12.CHR (cannot read VEVA12.CHR: it is not a "
                         "regular file)"),
              std::string::npos)
        << r.err;
}
