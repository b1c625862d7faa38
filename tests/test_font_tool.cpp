// Tests of brivane-tool font: the program's font it makes keeps the CHR file's rules and sits in
// the status bar's message line; fonts at other sizes, the preview, the errors and the help.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "support.h"

namespace {

constexpr const char *DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// 284 is two bytes for the line height and the space's advance, then three (width, top row,
// height) for each of the 94 glyphs: 2 + 3 * 94.
constexpr size_t HEADER_BYTES = 284;
constexpr size_t MAXIMUM_FILE_BYTES = 65158;
constexpr int GLYPHS = 94;

// Runs brivane-tool with the arguments (already quoted for the shell) in directory dir.
command_result tool(const scratch_directory &dir, const std::string &arguments)
{
    // A tool that hangs is ended after 60 seconds with timeout's own status 124, so it fails the
    // status checks instead of stalling the test run.
    return command_run(dir, "timeout 60 '" BRIVANE_TOOL_PATH "' " + arguments);
}

// out goes in unquoted, so it must be a name the shell leaves alone; callers may append further
// options to the result.
std::string font_arguments(int pixels, const std::string &out)
{
    return std::string("font '") + DEJAVU_SANS + "' " + std::to_string(pixels) + " " + out;
}

// What the rules of the CHR file say of a font image, and where its glyphs' ink lies.
struct chr_check {
    std::string faults;   // empty when the file keeps every rule
    int line_height = 0;
    int ink_top = 0;   // the highest and the lowest inked row of any glyph in the line
    int ink_bottom = 0;
};

// Walks the glyph table and the bitmaps behind it in step, adding each broken rule to faults
// rather than stopping at the first. The ink rows describe the whole font only when faults is
// empty.
chr_check chr_examine(const std::string &file)
{
    chr_check c;
    // Through uint8_t because char may be signed: a byte of 0xFF would otherwise read as -1.
    auto byte = [&](size_t i) { return static_cast<uint8_t>(file[i]); };
    // The table reads below need the whole header. A file of exactly 284 bytes is refused too, as
    // it holds no bitmap.
    if (file.size() <= HEADER_BYTES) {
        c.faults = "only " + std::to_string(file.size()) + " bytes";
        return c;
    }
    c.line_height = byte(0);
    if (c.line_height < 3)
        c.faults += "line height below 3; ";
    if (byte(1) == 0)
        c.faults += "space advance 0; ";
    // Start values beyond either end of the line, so that the first inked pixel replaces both.
    c.ink_top = c.line_height;
    c.ink_bottom = -1;
    size_t offset = HEADER_BYTES;
    for (int i = 0; i < GLYPHS; i++) {
        const std::string name = std::string("'") + static_cast<char>(33 + i) + "' ";
        // Glyph 0 ('!', code 33) has its entry at bytes 2 to 4, glyph 93 ('~', code 126) at 281 to
        // 283, the last of the header.
        int w = byte(2 + 3 * i), top = byte(3 + 3 * i), h = byte(4 + 3 * i);
        if (w == 0 || h == 0)
            c.faults += name + "has no size; ";
        if (top + h > c.line_height)
            c.faults += name + "reaches below its line; ";
        // Bitmaps have no offsets of their own: each starts where the one before ends. Stopping
        // here keeps the pixel reads below inside the file.
        if (offset + static_cast<size_t>(w * h) > file.size())
            break;
        bool ink_left = false, ink_right = false, ink_above = false, ink_below = false;
        int largest = 0;
        for (int x = 0; x < w; x++) {
            for (int y = 0; y < h; y++) {
                // Pixels are stored column by column: in a glyph 3 wide and 5 high, x = 2, y = 1
                // is byte 2 * 5 + 1 = 11 of its bitmap.
                uint8_t v = byte(offset + static_cast<size_t>(x * h + y));
                largest = std::max(largest, static_cast<int>(v));
                if (v == 0)
                    continue;
                // Each flag records ink on one edge of the box. A tightly cropped glyph sets all
                // four, and a single pixel may set several.
                ink_left |= x == 0;
                ink_right |= x == w - 1;
                ink_above |= y == 0;
                ink_below |= y == h - 1;
                // y counts from the glyph's own top, so top is added to get a row of the line.
                c.ink_top = std::min(c.ink_top, top + y);
                c.ink_bottom = std::max(c.ink_bottom, top + y);
            }
        }
        // Pixel values run from 0, no ink, to 6.
        if (largest > 6)
            c.faults += name + "has a pixel of " + std::to_string(largest) + "; ";
        if (!(ink_left && ink_right && ink_above && ink_below))
            c.faults += name + "is not cropped to its ink; ";
        offset += static_cast<size_t>(w * h);
    }
    // After the last glyph offset is the exact size the file must have, so stray bytes at the end
    // are a fault as well.
    if (file.size() != offset)
        c.faults += "file of " + std::to_string(file.size()) + " bytes for bitmaps ending at " +
                    std::to_string(offset) + "; ";
    if (file.size() > MAXIMUM_FILE_BYTES)
        c.faults += "larger than the launcher loads; ";
    return c;
}

// The files in dir other than the captured output of the command.
std::set<std::string> files_in(const scratch_directory &dir)
{
    // A set, because the directory is listed in no particular order; comparisons then depend on
    // the names alone.
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
        std::string name = entry.path().filename().string();
        if (name != "stdout" && name != "stderr")
            names.insert(name);
    }
    return names;
}

}   // namespace

TEST(font_tool, the_built_font_keeps_the_rules_of_the_chr_file)
{
    chr_check c = chr_examine(file_read(BRIVANE_FONT_PATH));
    EXPECT_EQ(c.faults, "");
}

TEST(font_tool, the_built_font_sits_in_the_middle_of_the_status_bar_message_line)
{
    // The message line is rows 3 to 14 of the bar; below the edge row the fill is rows 1 to 14.
    chr_check c = chr_examine(file_read(BRIVANE_FONT_PATH));
    // The ink rows used below mean nothing for a font that was not walked to its end.
    ASSERT_EQ(c.faults, "");
    EXPECT_LE(c.line_height, 12);
    // With ink in line rows 1 to 9, the ink covers bar rows 4 to 12: 3 + 1 - 1 = 3 fill rows above
    // (1 to 3) and 14 - 12 = 2 below (13 and 14).
    int rows_above = 3 + c.ink_top - 1, rows_below = 14 - (3 + c.ink_bottom);
    EXPECT_GE(rows_above, 1);
    EXPECT_GE(rows_below, 1);
    // One row of difference is allowed because ink of an odd height cannot be centred evenly in 14
    // rows.
    EXPECT_LE(std::abs(rows_above - rows_below), 1)
        << rows_above << " above, " << rows_below << " below";
}

TEST(font_tool, makes_a_font_at_any_size_in_its_range_and_warns_when_lines_outgrow_the_bar)
{
    scratch_directory dir;
    // 6 and 40 are the ends of the accepted range; the error cases further down try 5 and 41.
    command_result r = tool(dir, font_arguments(6, "small.chr"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    chr_check small = chr_examine(file_read(dir.path() + "/small.chr"));
    EXPECT_EQ(small.faults, "");

    r = tool(dir, font_arguments(40, "large.chr"));
    EXPECT_EQ(r.status, 0) << r.err;
    // Outgrowing the bar is only a warning: the status stays 0 and the font is still written.
    EXPECT_NE(r.err.find("warning"), std::string::npos) << r.err;
    chr_check large = chr_examine(file_read(dir.path() + "/large.chr"));
    EXPECT_EQ(large.faults, "");
    EXPECT_GT(large.line_height, 12);
    EXPECT_LT(small.line_height, large.line_height);
    EXPECT_EQ(r.out, "");
}

TEST(font_tool, replaces_an_existing_file_and_leaves_no_temporary_file)
{
    scratch_directory dir;
    dir.write("OUT.CHR", "an older font");
    command_result r = tool(dir, font_arguments(10, "OUT.CHR"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(chr_examine(file_read(dir.path() + "/OUT.CHR")).faults, "");
    // The exact set of names shows a leftover temporary file under whatever name it has.
    EXPECT_EQ(files_in(dir), std::set<std::string>{"OUT.CHR"});
}

TEST(font_tool, writes_a_preview_four_times_the_screen_width)
{
    scratch_directory dir;
    // The option is tried after the positional arguments and before them.
    for (const std::string &arguments :
         {font_arguments(10, "a.chr") + " --preview a.png",
          std::string("font --preview b.png '") + DEJAVU_SANS + "' 10 b.chr"}) {
        command_result r = tool(dir, arguments);
        EXPECT_EQ(r.status, 0) << arguments << "\n" << r.err;
    }
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"a.chr", "a.png", "b.chr", "b.png"}));
    std::string png = file_read(dir.path() + "/a.png");
    // Signature (8), chunk length (4), type (4), width (4) and height (4) make the 24 bytes read
    // below.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // IHDR follows the signature: width then height, big-endian.
    auto be32 = [&](size_t i) {
        // Each byte is made unsigned before it is widened, so none is sign-extended, and 32 bits
        // wide before the shift. The bytes 00 00 05 00 give 5 << 8 = 1280.
        return static_cast<uint32_t>(static_cast<uint8_t>(png[i])) << 24 |
               static_cast<uint32_t>(static_cast<uint8_t>(png[i + 1])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(png[i + 2])) << 8 |
               static_cast<uint8_t>(png[i + 3]);
    };
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(be32(16), 4u * 320u);
    EXPECT_EQ(be32(20) % 4, 0u);
    // The same font and size must give the same picture wherever the option stands.
    EXPECT_EQ(file_read(dir.path() + "/a.png"), file_read(dir.path() + "/b.png"));
}

TEST(font_tool, reports_what_went_wrong_with_exit_code_1_and_keeps_the_old_file)
{
    struct error_case {
        const char *what;
        std::string arguments;
        bool font_written;   // the preview fails only once the font is in place
    };
    const std::string font = std::string("'") + DEJAVU_SANS + "'";
    // Bad values are not usage errors: even -10, which looks like an option, must be reported as a
    // failure with status 1. The overflowing size is beyond 64 bits.
    const error_case cases[] = {
        {"missing font", "font missing.ttf 10 OUT.CHR", false},
        {"not a font", "font notafont.ttf 10 OUT.CHR", false},
        {"font is a directory", "font sub 10 OUT.CHR", false},
        {"pixels a word", "font " + font + " ten OUT.CHR", false},
        {"pixels with a unit", "font " + font + " 10px OUT.CHR", false},
        {"pixels empty", "font " + font + " '' OUT.CHR", false},
        {"pixels zero", "font " + font + " 0 OUT.CHR", false},
        {"pixels negative", "font " + font + " -10 OUT.CHR", false},
        {"pixels too small", "font " + font + " 5 OUT.CHR", false},
        {"pixels too large", "font " + font + " 41 OUT.CHR", false},
        {"pixels overflowing", "font " + font + " 99999999999999999999 OUT.CHR", false},
        {"output in a missing directory", "font " + font + " 10 missing/OUT.CHR", false},
        {"output is a directory", "font " + font + " 10 sub", false},
        {"preview in a missing directory", "font " + font + " 10 OUT.CHR --preview no/p.png", true},
    };
    for (const error_case &c : cases) {
        // A new directory for each case, so that no case sees what another wrote.
        scratch_directory dir;
        dir.write("notafont.ttf", "This is plain text, not a font.\n");
        dir.write("OUT.CHR", "an older font");
        std::filesystem::create_directory(dir.path() + "/sub");
        command_result r = tool(dir, c.arguments);
        EXPECT_EQ(r.status, 1) << c.what;
        // rfind from position 0 can match only at the start, so this asks for a prefix.
        EXPECT_EQ(r.err.rfind("brivane-tool font: ", 0), 0u) << c.what << ": " << r.err;
        EXPECT_EQ(r.err.find("usage:"), std::string::npos) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        std::string out = file_read(dir.path() + "/OUT.CHR");
        if (c.font_written)
            EXPECT_EQ(chr_examine(out).faults, "") << c.what;
        else
            EXPECT_EQ(out, "an older font") << c.what;
        // Exact again: neither a temporary file nor a partial preview may remain, and sub is
        // checked separately because the listing does not descend into it.
        std::set<std::string> expected{"OUT.CHR", "notafont.ttf", "sub"};
        EXPECT_EQ(files_in(dir), expected) << c.what;
        EXPECT_TRUE(std::filesystem::is_empty(dir.path() + "/sub")) << c.what;
    }
}

TEST(font_tool, wrong_arguments_show_the_usage_with_exit_code_2)
{
    scratch_directory dir;
    const std::string font = std::string("'") + DEJAVU_SANS + "'";
    // In turn: no arguments, no output name, one name too many, an unknown option, and --preview
    // without its file.
    for (const std::string &arguments :
         {std::string("font"), "font " + font + " 10", "font " + font + " 10 A.CHR B.CHR",
          "font " + font + " 10 A.CHR --frobnicate", "font " + font + " 10 A.CHR --preview"}) {
        command_result r = tool(dir, arguments);
        EXPECT_EQ(r.status, 2) << arguments;
        EXPECT_NE(r.err.find("usage: brivane-tool font"), std::string::npos) << arguments;
        EXPECT_EQ(r.out, "") << arguments;
    }
    // Some of these commands name an output file, yet nothing may be written once the arguments
    // are wrong.
    EXPECT_EQ(files_in(dir), std::set<std::string>{});
}

TEST(font_tool, explains_itself)
{
    scratch_directory dir;
    // The general --help must also show the font command's line and its preview option.
    for (const char *arguments : {"font --help", "font -h", "--help"}) {
        command_result r = tool(dir, arguments);
        EXPECT_EQ(r.status, 0) << arguments;
        EXPECT_NE(r.out.find("font TTF PIXELS OUT.CHR"), std::string::npos) << arguments;
        EXPECT_NE(r.out.find("--preview OUT.png"), std::string::npos) << arguments;
        EXPECT_EQ(r.err, "") << arguments;
    }
}

// Fixed fault: a FIFO given as the TrueType font kept font waiting for a writer.
TEST(font_tool, a_font_that_is_no_regular_file_is_refused_without_waiting)
{
    scratch_directory dir;
    // Opening a FIFO to read normally blocks until a writer comes. Mode 0644 lets the tool read
    // it, so the refusal is about its type, not its permissions.
    ASSERT_EQ(mkfifo((dir.path() + "/pipe.ttf").c_str(), 0644), 0);
    command_result r = tool(dir, "font pipe.ttf 10 OUT.CHR");
    // A tool that waited would end with timeout's 124 instead.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read pipe.ttf: it is not a regular file"), std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/OUT.CHR"));
}
