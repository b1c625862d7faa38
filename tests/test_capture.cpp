// Tests of the capture directory at the end of a run: what the program did after its last
// retrace is kept.
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

constexpr const char *ONE_GAME = "Alpha\r\n---ACTION--- Play\r\nALPHA.EXE\r\n---ENDGAME---\r\n";

struct opl_line {
    unsigned frame;
    std::string reg;
    std::string value;
};

std::vector<opl_line> opl_lines(const std::string &text)
{
    std::vector<opl_line> lines;
    std::istringstream in(text);
    opl_line l;
    while (in >> l.frame >> l.reg >> l.value)
        lines.push_back(l);
    return lines;
}

unsigned last_frame(const std::string &frames)
{
    std::istringstream in(frames);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty())
            last = line;
    return static_cast<unsigned>(std::stoul(last));
}

}   // namespace

// Fixed fault: the card is silenced at exit, after the last retrace, and those writes were
// never collected, so opl.txt ended with the card still sounding.
TEST(capture, card_silenced_at_exit_ends_opl_txt)
{
    scratch_directory dir;
    dir.write("VEVA12.CHR", file_read(BRIVANE_FONT_PATH));
    dir.write("DATABASE.TXT", ONE_GAME);
    dir.write("script.txt", "60 tap ESC\n");
    command_result r =
        command_run(dir, "env -u BRIVANE_DOS_PATH BRIVANE_HOST=headless BRIVANE_ADLIB=1 "
                         "BRIVANE_INPUT=script.txt BRIVANE_CAPTURE=capture '" BRIVANE_LAUNCHER_PATH
                         "' -WITHINBATCH");
    ASSERT_EQ(r.status, 1) << r.err;
    const unsigned last = last_frame(file_read(dir.path() + "/capture/frames.tsv"));
    const std::vector<opl_line> lines = opl_lines(file_read(dir.path() + "/capture/opl.txt"));
    ASSERT_GE(lines.size(), 256u);
    // Every register from 0x00 to 0xFF set to 0, in order, after the last frame.
    for (int reg = 0; reg < 256; reg++) {
        const opl_line &l = lines[lines.size() - 256 + reg];
        char expected[3];
        std::snprintf(expected, sizeof expected, "%02X", reg);
        EXPECT_EQ(l.frame, last + 1) << reg;
        EXPECT_EQ(l.reg, expected);
        EXPECT_EQ(l.value, "00");
    }
}
