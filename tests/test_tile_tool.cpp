// Tests of brivane-tool tile and untile: pictures made from images read back through the
// launcher's own database reader, each encoding, the scaling and colours, the errors.
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "picture_write.h"
#include "support.h"

namespace {

// The size of a tile in pixels. The lengths of encoded text expected below follow from these 76 *
// 36 = 2736 pixels.
constexpr int W = 76;
constexpr int H = 36;
constexpr const char *COLLECTION = BRIVANE_SOURCE_DIR "/examples/collection/DATABASE.TXT";

// The channels are ints, so they can be summed and printed as numbers; values are meant to stay
// within 0 to 255, because bytes_of casts them to bytes.
struct rgb {
    int r, g, b;
    bool operator==(const rgb &) const = default;
    // Compares red first, then green, then blue, which gives std::set the strict order it needs:
    // {1, 9, 0} comes before {2, 0, 0}.
    bool operator<(const rgb &o) const { return r != o.r ? r < o.r : g != o.g ? g < o.g : b < o.b; }
};

// Lets googletest print a colour in a failure as (219, 73, 170).
std::ostream &operator<<(std::ostream &os, const rgb &c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A picture read from or for a file, row by row.
struct picture {
    int width = 0;
    int height = 0;
    std::vector<rgb> pixels;
    // There is no range check, so x and y must lie inside the picture; an empty picture has no
    // valid position at all. In a picture 76 wide, (5, 2) is pixel 2 * 76 + 5 = 157.
    rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Calls colour_at from left to right and from the top row down. This is the order at() and
// bytes_of rely on, so the loops can't be swapped.
picture picture_make(int width, int height, const std::function<rgb(int, int)> &colour_at)
{
    picture p{width, height, {}};
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            p.pixels.push_back(colour_at(x, y));
    return p;
}

// Packs three bytes a pixel with no padding between rows, which fits the 3 channels and the row
// length of width * 3 passed to the PNG writer.
std::vector<uint8_t> bytes_of(const picture &p)
{
    std::vector<uint8_t> bytes;
    for (const rgb &c : p.pixels) {
        bytes.push_back(static_cast<uint8_t>(c.r));
        bytes.push_back(static_cast<uint8_t>(c.g));
        bytes.push_back(static_cast<uint8_t>(c.b));
    }
    return bytes;
}

// Writes the picture under dir as PNG, BMP or JPEG by the name's ending, and gives the name.
std::string picture_write(const scratch_directory &dir, const std::string &name, const picture &p)
{
    std::string path = dir.path() + "/" + name;
    std::vector<uint8_t> bytes = bytes_of(p);
    const picture_format format = name.ends_with(".bmp")   ? PICTURE_BMP
                                  : name.ends_with(".jpg") ? PICTURE_JPEG
                                                           : PICTURE_PNG;
    EXPECT_TRUE(picture_file_write(path, format, p.width, p.height, bytes.data())) << path;
    return name;
}

picture picture_read(const std::string &path)
{
    const png_picture png = png_read(path);
    if (png.width == 0) {
        ADD_FAILURE() << "cannot read " << path;
        return picture{};
    }
    return picture_make(png.width, png.height, [&](int x, int y) {
        const uint32_t c = png.at(x, y);
        return rgb{static_cast<int>(c >> 16), static_cast<int>(c >> 8 & 0xFF),
                   static_cast<int>(c & 0xFF)};
    });
}

picture solid(int width, int height, rgb c)
{
    return picture_make(width, height, [&](int, int) { return c; });
}

// The levels the launcher shows: 0, 36, 73, 109, 146, 182, 219, 255 for red and green and
// 0, 85, 170, 255 for blue.
int level(int l, int max) { return (2 * 255 * l + max) / (2 * max); }

// A colour the launcher shows exactly, chosen by number.
rgb level_colour(unsigned n)
{
    // The lowest three bits of n pick red, the next three green and the next two blue, so 0 to 255
    // give 256 different colours and then they repeat. For n = 174 the levels are 6, 5 and 2,
    // which is {219, 182, 170}: level 5 of 7 is (2550 + 7) / 14 = 182, rounded to the nearest by
    // the added 7.
    return {level(static_cast<int>(n % 8), 7), level(static_cast<int>(n / 8 % 8), 7),
            level(static_cast<int>(n / 64 % 4), 3)};
}

// The tool's path is quoted for the shell but the arguments are not, so a caller must quote a game
// name that contains blanks.
command_result tool(const scratch_directory &dir, const std::string &arguments)
{
    return command_run(dir, "'" BRIVANE_TOOL_PATH "' " + arguments);
}

// The base64 text of a printed section; records a failure when the section is not the marker
// line followed by full lines of 76 characters and a last line of at most 76.
std::string section_text(const std::string &section)
{
    std::istringstream in(section);
    std::string line, text;
    // getline drops the line end, which is why the section's final newline needs its own check at
    // the end of the function.
    std::getline(in, line);
    EXPECT_EQ(line, "---GRAPHIC---");
    std::vector<std::string> lines;
    while (std::getline(in, line))
        lines.push_back(line);
    EXPECT_FALSE(lines.empty());
    for (size_t i = 0; i < lines.size(); i++) {
        if (i + 1 < lines.size())
            EXPECT_EQ(lines[i].size(), 76u) << "line " << i + 2;
        else
            EXPECT_TRUE(!lines[i].empty() && lines[i].size() <= 76) << "last line " << lines[i];
        text += lines[i];
    }
    EXPECT_TRUE(section.ends_with("\n"));
    return text;
}

// The picture the launcher decodes from a printed section, through untile.
picture picture_of_section(const scratch_directory &dir, const std::string &section)
{
    // untile takes a database and not a bare section, so the section is wrapped in a small game.
    // The section's own newline puts the ---ENDGAME--- marker at the start of a line.
    dir.write("PICTURE.TXT",
              "Picture\n---ACTION--- Play\nPLAY.EXE\n" + section + "---ENDGAME---\n");
    command_result r = tool(dir, "untile PICTURE.TXT Picture decoded.png");
    EXPECT_EQ(r.status, 0) << r.err;
    // Stops before reading decoded.png: tests call this repeatedly with one directory, and a file
    // left by an earlier call would pass for this result.
    if (r.status != 0)
        return {};
    return picture_read(dir.path() + "/decoded.png");
}

// Tiles an image with the arguments and gives the printed section; records a failure when
// the tool does not succeed.
std::string tile(const scratch_directory &dir, const std::string &arguments)
{
    // Used where success is expected. Tests of failures call tool() directly, since a nonzero
    // status or any text on stderr is recorded as a failure here.
    command_result r = tool(dir, "tile " + arguments);
    EXPECT_EQ(r.status, 0) << arguments << ": " << r.err;
    EXPECT_EQ(r.err, "") << arguments;
    return r.out;
}

// Duplicates fall away in the set, so comparing it with only(c) asks whether every pixel has the
// colour c.
std::set<rgb> colours_of(const picture &p) { return {p.pixels.begin(), p.pixels.end()}; }

std::set<rgb> only(rgb c) { return {c}; }

// A tile-sized picture in launcher colours whose every pixel differs from its neighbours.
picture speckled()
{
    // A step to the right changes the number by 37 + y, which is 37 to 72, and a step down by 101
    // + x, which is 101 to 176. Neither is a multiple of 256, where level_colour repeats, so the
    // colour changes at each step and run encodings gain nothing.
    return picture_make(W, H, [](int x, int y) {
        return level_colour(static_cast<unsigned>(x * 37 + y * 101 + x * y));
    });
}

// untile of a game of the sample collection, with the rest of the arguments.
std::string untile_arguments(const std::string &game, const std::string &rest)
{
    // The single quotes keep a game name with blanks as one argument, so the name itself must not
    // contain a single quote.
    return std::string("untile '") + COLLECTION + "' '" + game + "' " + rest;
}

}   // namespace

TEST(tile_tool, a_solid_colour_of_any_size_gives_one_colour_in_the_459_character_column_runs)
{
    scratch_directory dir;
    // Levels 6, 2 and 2 exactly, so dithering, which is on by default, has no error to spread and
    // the picture stays one colour.
    const rgb colour{219, 73, 170};
    // From a single pixel through the tile's own size to larger and taller images, so enlarging
    // and shrinking are both covered.
    const int sizes[][2] = {{1, 1}, {3, 2}, {76, 36}, {500, 300}, {40, 90}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
        picture_write(dir, "solid.png", solid(size[0], size[1], colour));
        std::string section = tile(dir, "solid.png");
        std::string text = section_text(section);
        // 6 bits of mode, 8 of colour and one for each of the other 2735 pixels make 2749 bits,
        // which fill 459 characters of 6 bits.
        EXPECT_EQ(text.size(), 459u);
        // The mode fills the first character on its own, and B is 1 in base64: column runs. In the
        // same way A is 0, raw, and C is 2, row runs.
        EXPECT_EQ(text[0], 'B');
        picture decoded = picture_of_section(dir, section);
        EXPECT_EQ(decoded.width, W);
        EXPECT_EQ(decoded.height, H);
        EXPECT_EQ(colours_of(decoded), only(colour));
    }
}

TEST(tile_tool, every_mode_decodes_to_the_same_pixels_of_a_picture_in_launcher_colours)
{
    scratch_directory dir;
    // Blocks of 8 x 6 pixels in 48 colours, and a speckled corner.
    picture original = picture_make(W, H, [](int x, int y) {
        // The corner is only 16 x 8 pixels: it tests short runs, yet leaves the run encodings
        // short enough to be accepted, since tile() expects every mode to succeed here.
        if (x >= 60 && y >= 28)
            return level_colour(static_cast<unsigned>(x * 7 + y * 13));
        // The integer divisions give one number to a whole block. At (20, 13) they give 2 and 2,
        // so 10 + 22 = 32, times 5 is 160: levels 0, 4 and 2, or {0, 146, 170}.
        return level_colour(static_cast<unsigned>(x / 8 * 5 + y / 6 * 11) % 48 * 5);
    });
    picture_write(dir, "blocks.png", original);
    // Without a mode the tool chooses as with best. That is C here, because the blocks are wider
    // than they are high and the colour changes less often along a row than down a column.
    // Dithering makes no difference, as the colours are exact levels.
    const struct {
        const char *arguments;
        char mode;
    } cases[] = {
        {"--mode raw", 'A'},
        {"--mode columns", 'B'},
        {"--mode rows", 'C'},
        {"--mode best", 'C'},
        {"--mode raw --no-dither", 'A'},
        {"--no-dither --mode columns", 'B'},
        {"", 'C'},
        {"--no-dither", 'C'},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string section = tile(dir, std::string("blocks.png ") + c.arguments);
        std::string text = section_text(section);
        EXPECT_EQ(text[0], c.mode);
        if (c.mode == 'A') {
            // The raw length does not depend on the picture: 6 + 2736 * 8 = 21894 bits, which is
            // 3649 characters.
            EXPECT_EQ(text.size(), 3649u);
        }
        picture decoded = picture_of_section(dir, section);
        EXPECT_TRUE(decoded.pixels == original.pixels);
    }
}

TEST(tile_tool, best_takes_the_shortest_encoding)
{
    scratch_directory dir;
    // The colour depends on x alone, so each column is a single run and column runs come out
    // shortest. The next picture is the same turned on its side and favours rows.
    picture_write(dir, "across.png", picture_make(W, H, [](int x, int) {
                      return level_colour(static_cast<unsigned>(x));
                  }));
    picture_write(dir, "down.png", picture_make(W, H, [](int, int y) {
                      return level_colour(static_cast<unsigned>(y));
                  }));
    picture_write(dir, "speckled.png", speckled());
    const struct {
        const char *image;
        char mode;
    } cases[] = {{"across.png", 'B'}, {"down.png", 'C'}, {"speckled.png", 'A'}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.image);
        std::string best = section_text(tile(dir, c.image));
        EXPECT_EQ(best[0], c.mode);
        for (const char *mode : {"raw", "columns", "rows"}) {
            command_result r = tool(dir, std::string("tile ") + c.image + " --mode " + mode);
            // The run encodings of the speckled picture are refused, so only modes that succeed
            // are compared. The comparison allows equality because best is itself one of the
            // three.
            if (r.status == 0) {
                EXPECT_LE(best.size(), section_text(r.out).size()) << mode;
            }
        }
    }
}

TEST(tile_tool, runs_longer_than_the_launcher_reads_fail_and_print_nothing)
{
    scratch_directory dir;
    // With a new colour at each neighbour there are hardly any repeats to shorten, so the runs
    // grow past 3649 characters, the length of a raw picture.
    picture_write(dir, "speckled.png", speckled());
    for (const char *mode : {"columns", "rows"}) {
        command_result r = tool(dir, std::string("tile speckled.png --no-dither --mode ") + mode);
        EXPECT_EQ(r.status, 1) << mode;
        // Nothing may reach stdout on failure, or a redirected output would hold part of a
        // section.
        EXPECT_EQ(r.out, "") << mode;
        EXPECT_NE(r.err.find("3649"), std::string::npos) << r.err;
    }
}

TEST(tile_tool, no_dither_gives_the_nearest_colour_and_dithering_mixes_levels_to_the_colour)
{
    scratch_directory dir;
    // A level comes through as itself; between two levels the nearer wins, a half going down.
    const struct {
        // The tie is 91, which is 18 away from both 73 and 109 and gives 73, while 92 gives 109.
        // Blue has wider gaps: 42 is nearer to 0 and 43 nearer to 85, so the two last rows fall on
        // either side of the middle.
        rgb colour, shown;
    } nearest[] = {
        {{146, 182, 85}, {146, 182, 85}},  {{0, 255, 170}, {0, 255, 170}},
        {{100, 100, 100}, {109, 109, 85}}, {{128, 128, 128}, {146, 146, 170}},
        {{90, 91, 42}, {73, 73, 0}},       {{92, 36, 43}, {109, 36, 85}},
    };
    for (const auto &c : nearest) {
        picture_write(dir, "level.png", solid(30, 20, c.colour));
        EXPECT_EQ(colours_of(picture_of_section(dir, tile(dir, "level.png --no-dither"))),
                  only(c.shown))
            << c.colour;
    }

    // 100 lies between the levels 73 and 109 of red and green, and 85 and 170 of blue.
    picture_write(dir, "between.png", solid(30, 20, {100, 100, 100}));

    picture dithered = picture_of_section(dir, tile(dir, "between.png"));
    // The averages below divide by the full tile size, so a picture that failed to decode has to
    // end the test here.
    ASSERT_EQ(dithered.pixels.size(), static_cast<size_t>(W * H));
    double sum[3] = {0, 0, 0};
    std::set<int> reds;
    for (const rgb &c : dithered.pixels) {
        sum[0] += c.r;
        sum[1] += c.g;
        sum[2] += c.b;
        reds.insert(c.r);
        EXPECT_TRUE(c.r == 73 || c.r == 109) << c;
        EXPECT_TRUE(c.b == 85 || c.b == 170) << c;
    }
    // The mean of the stored values must stay at 100. For red and green that takes about three
    // pixels in four at 109, since 73 + 0.75 * 36 = 100; for blue about 18 in 100 at 170 and the
    // rest at 85.
    for (double s : sum)
        EXPECT_NEAR(s / (W * H), 100.0, 1.0);
    EXPECT_EQ(reds.size(), 2u);
}

TEST(tile_tool, shrinking_averages_fine_detail_to_its_brightness)
{
    scratch_directory dir;
    // Black and white pixels in a checkerboard, two by two to each tile pixel: half the light,
    // which is sRGB 188 (red and green level 5, blue level 2), not the 128 of the mean value.
    picture_write(dir, "checker.png", picture_make(2 * W, 2 * H, [](int x, int y) {
                      // Each block of 2 x 2 holds two black and two white pixels wherever it
                      // starts, so every tile pixel averages to the same value.
                      return (x + y) % 2 ? rgb{255, 255, 255} : rgb{0, 0, 0};
                  }));
    // Averaging the plain values would give 128 and so {146, 146, 170}; red and green tell the two
    // ways apart, blue does not. Dithering is off because it would mix levels around 188.
    EXPECT_EQ(colours_of(picture_of_section(dir, tile(dir, "checker.png --no-dither"))),
              only({182, 182, 170}));
}

TEST(tile_tool, the_whole_image_is_scaled_to_the_tile_without_cropping)
{
    scratch_directory dir;
    const rgb red{255, 0, 0}, blue{0, 0, 255};
    // Ten image columns go into each tile column, so the border at 380 falls exactly between tile
    // columns 37 and 38 and neither may be a blend. The height shrinks by 2.5 instead, so the
    // proportions are not kept.
    picture_write(dir, "halves.png",
                  picture_make(760, 90, [&](int x, int) { return x < 380 ? red : blue; }));
    picture decoded = picture_of_section(dir, tile(dir, "halves.png"));
    ASSERT_EQ(decoded.pixels.size(), static_cast<size_t>(W * H));
    // All rows are checked, so bars left above or below the image would be noticed.
    for (int y = 0; y < H; y++) {
        EXPECT_EQ(decoded.at(0, y), red);
        EXPECT_EQ(decoded.at(37, y), red);
        EXPECT_EQ(decoded.at(38, y), blue);
        EXPECT_EQ(decoded.at(75, y), blue);
    }

    // Enlarged from two pixels: black at the left edge, white at the right, brighter on the way.
    picture_write(dir, "two.png", picture_make(2, 1, [](int x, int) {
                      return x ? rgb{255, 255, 255} : rgb{0, 0, 0};
                  }));
    // Dithering is off, as its mixing of levels would break the rule below that brightness never
    // falls from left to right.
    decoded = picture_of_section(dir, tile(dir, "two.png --no-dither"));
    ASSERT_EQ(decoded.pixels.size(), static_cast<size_t>(W * H));
    EXPECT_EQ(decoded.at(0, 0), (rgb{0, 0, 0}));
    EXPECT_EQ(decoded.at(75, 35), (rgb{255, 255, 255}));
    for (int x = 1; x < W; x++)
        EXPECT_GE(decoded.at(x, 17).g, decoded.at(x - 1, 17).g) << x;
    // Copying the nearest pixel would pass the checks above with just two colours; more than four
    // show that the values in between are interpolated.
    EXPECT_GT(colours_of(decoded).size(), 4u);
}

// BMP has no maintained reader at hand, so it is refused with a word on what to do.
TEST(tile_tool, reads_jpeg_as_well_as_png_but_not_bmp)
{
    scratch_directory dir;
    picture_write(dir, "solid.jpg", solid(64, 32, {219, 73, 170}));
    std::string section = tile(dir, "solid.jpg --no-dither");
    // JPEG may shift the values a little. Without dithering each goes to its nearest level, so a
    // small shift still gives the exact colour.
    EXPECT_EQ(colours_of(picture_of_section(dir, section)), only({219, 73, 170}));
    picture_write(dir, "solid.bmp", solid(64, 32, {219, 73, 170}));
    command_result r = tool(dir, "tile solid.bmp");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("BMP pictures are not read"), std::string::npos) << r.err;
}

TEST(tile_tool, untile_of_the_collections_pictures_tiles_back_to_the_same_text)
{
    scratch_directory dir;
    // Holds the file's text as it stands, for comparison with what the tool prints further down.
    std::string database = file_read(COLLECTION);
    ASSERT_FALSE(database.empty());
    // One picture in each encoding, and the oldest one.
    for (const char *game :
         {"Static Garden", "Skyline Couriers", "Harbour Lights", "Moonlit Hills"}) {
        SCOPED_TRACE(game);
        command_result r = tool(dir, untile_arguments(game, "out.png"));
        ASSERT_EQ(r.status, 0) << r.err;
        picture untiled = picture_read(dir.path() + "/out.png");
        ASSERT_EQ(untiled.width, W);
        ASSERT_EQ(untiled.height, H);

        // Dithering is off and the mode is left to the tool, so the text can match only if the
        // tool picks the encoding that the file uses.
        std::string section = tile(dir, "out.png --no-dither");
        EXPECT_TRUE(picture_of_section(dir, section).pixels == untiled.pixels);
        // The file has DOS line ends.
        std::string in_file = database.substr(database.find(std::string(game) + "\r\n"));
        // Cuts from the game's name to its picture and then to the end marker, in that order, so
        // that markers of earlier games are not found. This relies on each listed game having a
        // picture, with nothing between it and ---ENDGAME---.
        in_file = in_file.substr(in_file.find("---GRAPHIC---"));
        in_file = in_file.substr(0, in_file.find("---ENDGAME---"));
        // The tool prints plain newlines, so the carriage returns must go before the texts are
        // compared.
        std::erase(in_file, '\r');
        EXPECT_EQ(in_file, section);
    }
}

TEST(tile_tool, untile_enlarges_by_whole_pixels)
{
    scratch_directory dir;
    command_result r = tool(dir, untile_arguments("Moonlit Hills", "one.png"));
    ASSERT_EQ(r.status, 0) << r.err;
    r = tool(dir, untile_arguments("Moonlit Hills", "three.png --scale 3"));
    ASSERT_EQ(r.status, 0) << r.err;
    picture one = picture_read(dir.path() + "/one.png");
    picture three = picture_read(dir.path() + "/three.png");
    ASSERT_EQ(three.width, 3 * W);
    ASSERT_EQ(three.height, 3 * H);
    // Integer division sends columns 0, 1 and 2 of the large picture to column 0 of the small one.
    // ASSERT stops at the first wrong pixel, where EXPECT could report 24624 of them.
    for (int y = 0; y < three.height; y++)
        for (int x = 0; x < three.width; x++)
            ASSERT_EQ(three.at(x, y), one.at(x / 3, y / 3)) << x << ", " << y;
}

TEST(tile_tool, untile_reports_a_missing_game_a_game_without_picture_and_a_bad_database)
{
    scratch_directory dir;
    dir.write("DATABASE.TXT", "Plain Game\n---ACTION--- Play\nPLAY.EXE\n---ENDGAME---\n");
    // Not a picture on purpose: if its text is still there after a failure, the tool has not
    // touched the output file.
    dir.write("keep.png", "old");
    // 'Plain' is only the start of the game's name, so the first case shows that a name has to
    // match in full.
    const struct {
        const char *arguments;
        const char *message;
    } cases[] = {
        {"untile DATABASE.TXT 'Plain' keep.png", "no game named \"Plain\""},
        {"untile DATABASE.TXT 'Plain Game' keep.png", "has no picture"},
        {"untile missing.txt 'Plain Game' keep.png", "Couldn't acquire file missing.txt."},
    };
    for (const auto &c : cases) {
        command_result r = tool(dir, c.arguments);
        EXPECT_EQ(r.status, 1) << c.arguments;
        // The reader's messages arrive on stderr here, also for the missing file; the sheet
        // command prints them on stdout.
        EXPECT_EQ(r.out, "") << c.arguments;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(file_read(dir.path() + "/keep.png"), "old");
    }
    dir.write("BAD.TXT", "G\n---SLOT--- a1\n");
    command_result r = tool(dir, "untile BAD.TXT G keep.png");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Unexpected text near: ---SLOT---a1. Please check syntax."),
              std::string::npos)
        << r.err;
}

TEST(tile_tool, errors_exit_1_wrong_arguments_exit_2_and_help_explains)
{
    scratch_directory dir;
    dir.write("not-an-image.png", "hello");
    command_result r = tool(dir, "tile not-an-image.png");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("cannot read not-an-image.png"), std::string::npos) << r.err;
    r = tool(dir, "tile missing.png");
    EXPECT_EQ(r.status, 1);

    // None of the files named here exist, so status 2 and not 1 shows that the arguments are
    // judged before any file is opened.
    for (const char *arguments :
         {"tile", "tile a.png b.png", "tile a.png --mode", "tile a.png --mode diagonal",
          "tile a.png --dither", "untile", "untile DATABASE.TXT Game", "untile D G o.png --scale 0",
          "untile D G o.png --scale", "untile D G o.png --scale 2x"}) {
        r = tool(dir, arguments);
        EXPECT_EQ(r.status, 2) << arguments;
        EXPECT_NE(r.err.find("usage: brivane-tool"), std::string::npos) << arguments;
    }
    // Help that was asked for goes to stdout with status 0, while the usage text after wrong
    // arguments goes to stderr.
    const struct {
        const char *arguments;
        const char *text;
    } help[] = {{"tile --help", "--no-dither"},
                {"untile --help", "--scale N"},
                {"--help", "tile IMAGE"},
                {"--help", "untile FILE GAME OUT.png"}};
    for (const auto &h : help) {
        r = tool(dir, h.arguments);
        EXPECT_EQ(r.status, 0) << h.arguments;
        EXPECT_NE(r.out.find(h.text), std::string::npos) << h.arguments;
    }
}

TEST(tile_tool, into_puts_the_picture_into_the_game_and_leaves_every_other_byte)
{
    scratch_directory dir;
    picture_write(dir, "red.png", solid(76, 36, {255, 0, 0}));
    picture_write(dir, "blue.png", solid(76, 36, {0, 0, 255}));
    std::string red = tile(dir, "red.png");
    std::string blue = tile(dir, "blue.png");
    auto dos = [](std::string text) {
        std::string out;
        for (char c : text)
            out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return out;
    };
    // DOS line ends; a picture with a comment after it, a game with none, and a last game
    // that ends with the file, without a line end.
    const std::string alpha_head = "--- mine\r\nAlpha\r\n---SLOT--- B2\r\n---ACTION--- Play\r\n"
                                   "ALPHA.EXE\r\n";
    const std::string alpha_tail = "--- drawn by hand\r\n---ENDGAME---\r\n\r\n";
    const std::string beta = "Beta\r\n---ACTION--- Play\r\nBETA.EXE\r\n";
    const std::string gamma = "Gamma\r\n---ACTION--- Play\r\nGAMMA.EXE";
    const std::string before =
        alpha_head + dos(blue) + alpha_tail + beta + "---ENDGAME---\r\n" + gamma;
    dir.write("DATABASE.TXT", before);

    command_result r = tool(dir, "tile red.png --into DATABASE.TXT Alpha");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    std::string after = alpha_head + dos(red) + alpha_tail + beta + "---ENDGAME---\r\n" + gamma;
    EXPECT_EQ(file_read(dir.path() + "/DATABASE.TXT"), after);

    r = tool(dir, "tile blue.png --into DATABASE.TXT Beta");
    EXPECT_EQ(r.status, 0) << r.err;
    after = alpha_head + dos(red) + alpha_tail + beta + dos(blue) + "---ENDGAME---\r\n" + gamma;
    EXPECT_EQ(file_read(dir.path() + "/DATABASE.TXT"), after);

    r = tool(dir, "tile red.png --into DATABASE.TXT Gamma");
    EXPECT_EQ(r.status, 0) << r.err;
    // The reader decodes a picture only at a marker after it.
    after += "\r\n" + dos(red) + "---ENDGAME---\r\n";
    EXPECT_EQ(file_read(dir.path() + "/DATABASE.TXT"), after);
    for (const char *game : {"Alpha", "Gamma"}) {
        r = tool(dir, std::string("untile DATABASE.TXT ") + game + " shown.png");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(colours_of(picture_read(dir.path() + "/shown.png")), only({255, 0, 0}));
    }

    // A game that is not there, or twice, a file that does not read, an image that does not:
    // nothing changes.
    dir.write("TWICE.TXT", "Alpha\n---ENDGAME---\nAlpha\n");
    dir.write("BAD.TXT", "Alpha\n---SLOT--- a1\n");
    const struct {
        const char *arguments;
        const char *message;
    } FAILURES[] = {
        {"tile red.png --into DATABASE.TXT Delta", "no game named \"Delta\""},
        {"tile red.png --into TWICE.TXT Alpha", "several games are named \"Alpha\""},
        {"tile red.png --into BAD.TXT Alpha", "BAD.TXT:2: Unexpected text near: ---SLOT---a1."},
        {"tile missing.png --into DATABASE.TXT Alpha", "cannot read missing.png"},
        {"tile red.png --into MISSING.TXT Alpha", "cannot read MISSING.TXT"},
    };
    for (const auto &f : FAILURES) {
        r = tool(dir, f.arguments);
        EXPECT_EQ(r.status, 1) << f.arguments;
        EXPECT_NE(r.err.find(f.message), std::string::npos) << f.arguments << "\n" << r.err;
    }
    EXPECT_EQ(file_read(dir.path() + "/DATABASE.TXT"), after);
    EXPECT_EQ(file_read(dir.path() + "/TWICE.TXT"), "Alpha\n---ENDGAME---\nAlpha\n");
    EXPECT_EQ(tool(dir, "tile red.png --into DATABASE.TXT").status, 2);
}

// Fixed fault: a comment line between the lines of the picture that --into replaces went with
// them.
TEST(tile_tool, into_keeps_the_comments_and_blank_lines_between_the_lines_it_replaces)
{
    scratch_directory dir;
    picture_write(dir, "red.png", solid(76, 36, {255, 0, 0}));
    picture_write(dir, "blue.png", solid(76, 36, {0, 0, 255}));
    const std::string blue = section_text(tile(dir, "blue.png"));
    const std::string red = tile(dir, "red.png");
    // The blue picture's text in two lines with a comment and a blank line between them, and a
    // second picture section, which goes, with a comment inside that stays.
    const std::string head = "Alpha\n---ACTION--- Play\nALPHA.EXE\n";
    const std::string first_half = blue.substr(0, 200), second_half = blue.substr(200);
    dir.write("DATABASE.TXT", head + "---GRAPHIC---\n" + first_half + "\n--- the left half\n\n" +
                                  second_half + "\n---GRAPHIC---\n" + first_half + "\n--- again\n" +
                                  second_half + "\n---ENDGAME---\n");
    command_result r = tool(dir, "tile red.png --into DATABASE.TXT Alpha");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file_read(dir.path() + "/DATABASE.TXT"),
              head + red + "--- the left half\n\n--- again\n---ENDGAME---\n");
}

// Fixed fault: a FIFO given as the image kept tile waiting for a writer for good.
TEST(tile_tool, an_image_that_is_no_regular_file_is_refused_without_waiting)
{
    scratch_directory dir;
    ASSERT_EQ(mkfifo((dir.path() + "/pipe.png").c_str(), 0644), 0);
    command_result r = command_run(dir, "timeout 60 '" BRIVANE_TOOL_PATH "' tile pipe.png");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read pipe.png: it is not a regular file"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
}
