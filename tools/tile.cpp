// tile: makes a game's tile picture, the ---GRAPHIC--- section of DATABASE.TXT, from an image,
// and writes a game's tile picture back out as a PNG.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "database/database.h"
#include "image.h"
#include "tool.h"

namespace {

constexpr const char *TILE_USAGE =
    "usage: brivane-tool tile IMAGE [--mode raw|columns|rows|best] [--no-dither]\n"
    "       brivane-tool tile IMAGE --into FILE GAME [--mode ...] [--no-dither]\n"
    "\n"
    "Makes a game's tile picture from IMAGE (PNG, JPEG or GIF, not BMP; of a GIF the first\n"
    "frame) and prints it as a ---GRAPHIC--- section to paste into DATABASE.TXT: the\n"
    "marker line, then the picture as base64 text in lines of 76 characters.\n"
    "\n"
    "With --into FILE GAME the picture goes straight into the database FILE as the\n"
    "picture of the game named GAME (the whole name, exactly as the file has it): it\n"
    "takes the place of the game's ---GRAPHIC--- section, or, when the game has none, is\n"
    "put in before its ---ENDGAME--- (a last game that ends with the file gets one after\n"
    "the picture, which the launcher decodes only at a marker line after it). Every other\n"
    "byte of the file stays as it was, its line ends included, comments between the\n"
    "picture's lines too. The file is written beside FILE and renamed over it once whole\n"
    "and read back with the launcher's reader, so a failure leaves FILE as it was; it\n"
    "keeps its mode and owner (a file of several links is written where it is), and a\n"
    "read-only FILE is refused. FILE must read without error and hold exactly one game\n"
    "of that name.\n"
    "\n"
    "The whole image is scaled to the tile's 76 x 36 pixels, without cropping: draw it at\n"
    "about that shape (2.1 : 1) or it is stretched. Shrinking averages the pixels each\n"
    "tile pixel covers, enlarging interpolates between the nearest four; both in linear\n"
    "light, so fine detail keeps its brightness. Transparent parts become black.\n"
    "The colours are then mapped to the launcher's 3-3-2 colours (8 levels of red and of\n"
    "green, 4 of blue) with Floyd-Steinberg error diffusion, which mixes neighbouring\n"
    "levels to show the colours between them.\n"
    "\n"
    "  --mode MODE   how the picture is written:\n"
    "                  raw      every pixel (always 3649 characters)\n"
    "                  columns  runs of one colour down each column\n"
    "                  rows     runs of one colour along each row\n"
    "                  best     the shortest of the three (the default; on a tie columns,\n"
    "                           then rows, then raw)\n"
    "                The launcher reads at most 3649 characters, so a picture with many\n"
    "                changes of colour can only be written raw; columns or rows then fail.\n"
    "  --no-dither   each pixel takes the nearest 3-3-2 colour: flat areas stay flat and\n"
    "                the text is shorter, gradients show bands\n"
    "\n"
    "Errors go to standard error with exit code 1; wrong arguments give exit code 2.\n";

constexpr const char *UNTILE_USAGE =
    "usage: brivane-tool untile FILE GAME OUT.png [--scale N]\n"
    "\n"
    "Reads the database FILE with the launcher's own reader and writes the tile picture\n"
    "of the game named GAME (the whole name, exactly as the file has it; the first such\n"
    "game) to OUT.png, in the colours the launcher shows, 76 x 36 pixels.\n"
    "\n"
    "  --scale N   enlarge each pixel to N x N pixels (1 to 16; default 1)\n"
    "\n"
    "OUT.png is first written to a temporary file beside it and then renamed into place,\n"
    "so a failure leaves an existing file as it was. A game without a ---GRAPHIC---\n"
    "section is an error: the launcher makes its picture from its name. Errors (the\n"
    "reader's messages among them) go to standard error with exit code 1; wrong arguments\n"
    "give exit code 2.\n";

constexpr int W = TILE_GRAPHIC_WIDTH;
constexpr int H = TILE_GRAPHIC_HEIGHT;
constexpr int RED_MAX = 7;
constexpr int GREEN_MAX = 7;
constexpr int BLUE_MAX = 3;
constexpr int TEXT_LINE = 76;   // the database reads 89 characters a line; this leaves room
constexpr long MAXIMUM_SCALE = 16;

constexpr char BASE64_ALPHABET[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The picture in the database's layout: one 3-3-2 byte per pixel, column by column.
using tile_pixels = std::vector<uint8_t>;

// Red, green and blue of each pixel, row by row, in floating point.
struct float_image {
    int width = 0;
    int height = 0;
    std::vector<float> rgb;
    float *at(int x, int y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

int usage_error(const char *command, const std::string &message, const char *usage)
{
    std::fprintf(stderr, "brivane-tool %s: %s\n\n%s", command, message.c_str(), usage);
    return 2;
}

int failure(const char *command, const std::string &message)
{
    std::fprintf(stderr, "brivane-tool %s: %s\n", command, message.c_str());
    return 1;
}

bool is_help(const char *argument)
{
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

// The 8-bit value (0 to 255) the launcher's palette shows for level l of a field whose top
// level is max, rounded: the palette spreads the levels evenly from black to full.
int level_value(int l, int max) { return (2 * 255 * l + max) / (2 * max); }

// The nearest level of a field to an 8-bit value, as the launcher converts its theme colours.
int level_of(int v, int max) { return (max * v + 127) / 255; }

float srgb_to_linear(float v)
{
    v /= 255.0f;
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

float linear_to_srgb(float v)
{
    float s = v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    return s * 255.0f;
}

// One output pixel of a resampled line: the source pixels it draws on and their weights,
// which add up to 1.
struct tap {
    int index;
    float weight;
};

// The taps of each of the m output pixels of a line of n source pixels. Shrinking gives each
// output pixel the average of the source span it covers, partly covered pixels by the part
// they lie in it; otherwise it interpolates between the two nearest source pixel centres,
// holding the edge pixels beyond the ends. At n equal to m each pixel maps to itself.
std::vector<std::vector<tap>> taps_make(int n, int m)
{
    std::vector<std::vector<tap>> taps(static_cast<size_t>(m));
    const double ratio = static_cast<double>(n) / m;
    for (int i = 0; i < m; i++) {
        std::vector<tap> &t = taps[static_cast<size_t>(i)];
        if (n > m) {
            double from = i * ratio, to = (i + 1) * ratio;
            for (int s = static_cast<int>(from); s < n && s < to; s++) {
                double covered = std::fmin(to, s + 1.0) - std::fmax(from, static_cast<double>(s));
                if (covered > 0)
                    t.push_back({s, static_cast<float>(covered / ratio)});
            }
        } else {
            double centre = (i + 0.5) * ratio - 0.5;
            if (centre < 0)
                centre = 0;
            if (centre > n - 1)
                centre = n - 1;
            int s = static_cast<int>(centre);
            float f = static_cast<float>(centre - s);
            t.push_back({s, 1.0f - f});
            if (f > 0 && s + 1 < n)
                t.push_back({s + 1, f});
        }
    }
    return taps;
}

// Scales the RGBA image (8 bits a channel, row by row) to the tile's size, in linear light
// and over black where it is transparent. The result is in 8-bit sRGB values, unrounded.
float_image picture_scale(const uint8_t *rgba, int width, int height)
{
    float to_linear[256];
    for (int v = 0; v < 256; v++)
        to_linear[v] = srgb_to_linear(static_cast<float>(v));

    // Across first, so that the intermediate image has only W columns however large the source.
    std::vector<std::vector<tap>> across = taps_make(width, W), down = taps_make(height, H);
    float_image narrow{W, height, std::vector<float>(static_cast<size_t>(W) * height * 3)};
    for (int y = 0; y < height; y++) {
        const uint8_t *row = rgba + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < W; x++) {
            float *out = narrow.at(x, y);
            for (const tap &t : across[static_cast<size_t>(x)]) {
                const uint8_t *p = row + static_cast<size_t>(t.index) * 4;
                float w = t.weight * (p[3] / 255.0f);
                for (int c = 0; c < 3; c++)
                    out[c] += w * to_linear[p[c]];
            }
        }
    }
    float_image tile{W, H, std::vector<float>(static_cast<size_t>(W) * H * 3)};
    for (int y = 0; y < H; y++) {
        for (int x = 0; x < W; x++) {
            float *out = tile.at(x, y);
            for (const tap &t : down[static_cast<size_t>(y)]) {
                const float *p = narrow.at(x, t.index);
                for (int c = 0; c < 3; c++)
                    out[c] += t.weight * p[c];
            }
            for (int c = 0; c < 3; c++)
                out[c] = linear_to_srgb(out[c]);
        }
    }
    return tile;
}

int clamp_byte(float v)
{
    int i = static_cast<int>(std::lround(v));
    return i < 0 ? 0 : i > 255 ? 255 : i;
}

// The 3-3-2 colours of the tile. With dithering, each pixel's difference from the colour it
// gets is spread over its neighbours still to come, 7/16 ahead, 3/16, 5/16 and 1/16 on the
// next row, which is walked the other way (serpentine order keeps the error from drifting to
// one side). A pixel exactly on a level has no difference, so such pictures come through
// unchanged either way.
tile_pixels picture_quantise(float_image image, bool dither)
{
    const int max[3] = {RED_MAX, GREEN_MAX, BLUE_MAX};
    tile_pixels tile(TILE_GRAPHIC_SIZE);
    for (int y = 0; y < H; y++) {
        const bool forward = !dither || y % 2 == 0;
        const int step = forward ? 1 : -1;
        for (int i = 0; i < W; i++) {
            const int x = forward ? i : W - 1 - i;
            float *p = image.at(x, y);
            int level[3];
            for (int c = 0; c < 3; c++) {
                int v = clamp_byte(p[c]);
                level[c] = level_of(v, max[c]);
                if (!dither)
                    continue;
                float wanted = p[c] < 0 ? 0.0f : p[c] > 255 ? 255.0f : p[c];
                float error = wanted - static_cast<float>(level_value(level[c], max[c]));
                auto spread = [&](int dx, int dy, float share) {
                    int nx = x + dx * step, ny = y + dy;
                    if (nx >= 0 && nx < W && ny < H)
                        image.at(nx, ny)[c] += error * share;
                };
                spread(1, 0, 7.0f / 16);
                spread(-1, 1, 3.0f / 16);
                spread(0, 1, 5.0f / 16);
                spread(1, 1, 1.0f / 16);
            }
            tile[static_cast<size_t>(x) * H + y] =
                static_cast<uint8_t>(level[0] << 5 | level[1] << 2 | level[2]);
        }
    }
    return tile;
}

// Bits into base64 characters, the first bit the most significant of its character; the
// last character is filled up with zero bits.
struct bit_writer {
    std::string text;
    unsigned sextet = 0;
    int bits = 0;

    void put(unsigned value, int count)
    {
        for (int i = count - 1; i >= 0; i--) {
            sextet = sextet << 1 | (value >> i & 1u);
            if (++bits == 6) {
                text += BASE64_ALPHABET[sextet];
                sextet = 0;
                bits = 0;
            }
        }
    }

    std::string finish()
    {
        if (bits > 0)
            put(0, 6 - bits);
        return text;
    }
};

// The picture's text in one encoding: the 6-bit mode, then every pixel's 8 bits (raw), or the
// first pixel's 8 bits and for each further pixel a flag, 1 and the 8 bits of a new colour or
// 0 to repeat the one before (column runs down the columns, row runs along the rows).
std::string picture_encode(const tile_pixels &tile, tile_graphic_encoding mode)
{
    bit_writer out;
    out.put(mode, 6);
    uint8_t current = 0;
    for (int k = 0; k < TILE_GRAPHIC_SIZE; k++) {
        int index = k;
        if (mode == TILE_GRAPHIC_ENCODING_ROW_RUNS)
            index = (k % W) * H + k / W;
        uint8_t pixel = tile[static_cast<size_t>(index)];
        if (mode == TILE_GRAPHIC_ENCODING_RAW || k == 0) {
            out.put(pixel, 8);
        } else if (pixel == current) {
            out.put(0, 1);
        } else {
            out.put(1, 1);
            out.put(pixel, 8);
        }
        current = pixel;
    }
    return out.finish();
}

bool encoding_parse(const char *text, tool_tile_mode *out)
{
    static const struct {
        const char *name;
        tool_tile_mode mode;
    } NAMES[] = {{"raw", TOOL_TILE_MODE_RAW},
                 {"columns", TOOL_TILE_MODE_COLUMNS},
                 {"rows", TOOL_TILE_MODE_ROWS},
                 {"best", TOOL_TILE_MODE_BEST}};
    for (const auto &n : NAMES) {
        if (std::strcmp(text, n.name) == 0) {
            *out = n.mode;
            return true;
        }
    }
    return false;
}

// The text of the picture in the mode chosen; for best the shortest (on a tie columns, then
// rows, then raw), which always fits since raw never exceeds the limit.
std::string picture_text(const tile_pixels &tile, tool_tile_mode mode)
{
    switch (mode) {
    case TOOL_TILE_MODE_RAW: return picture_encode(tile, TILE_GRAPHIC_ENCODING_RAW);
    case TOOL_TILE_MODE_COLUMNS: return picture_encode(tile, TILE_GRAPHIC_ENCODING_COLUMN_RUNS);
    case TOOL_TILE_MODE_ROWS: return picture_encode(tile, TILE_GRAPHIC_ENCODING_ROW_RUNS);
    case TOOL_TILE_MODE_BEST: break;
    }
    std::string text;
    for (tile_graphic_encoding e : {TILE_GRAPHIC_ENCODING_COLUMN_RUNS,
                                    TILE_GRAPHIC_ENCODING_ROW_RUNS, TILE_GRAPHIC_ENCODING_RAW}) {
        std::string candidate = picture_encode(tile, e);
        if (text.empty() || candidate.size() < text.size())
            text = candidate;
    }
    return text;
}

// The game of that name among games: its index in file order, -1 when there is none, -2
// when there are several.
int game_index_of(const llist *games, const char *name)
{
    int index = 0, found = -1;
    for (const llist_item *node = llist_item_first(games); node; node = llist_item_next(node)) {
        if (std::strcmp(static_cast<const brivane_item *>(node->data)->name, name) == 0)
            found = found == -1 ? index : -2;
        index++;
    }
    return found;
}

// The file's bytes with the game's picture sections replaced by section: the first takes
// the place of its ---GRAPHIC--- line and its lines of text, later ones go; the comments and
// blank lines between their lines stay, as does every other byte. A game without one gets it
// before its ---ENDGAME---, or at the end of the file, with the ---ENDGAME--- the reader needs
// to decode it, when the game ends with the file.
std::string picture_put(const std::string &bytes, int game, const std::string &section,
                        const std::string &line_end)
{
    std::vector<tool_database_line> lines = tool_database_lines(bytes);
    // The lines that go (each a piece of the file), the first section's marker first of them.
    std::vector<const tool_database_line *> gone;
    size_t endgame = std::string::npos;
    size_t picture_end = 0;   // where the first section's last line ends
    int sections = 0;
    bool in_picture = false;
    for (const tool_database_line &l : lines) {
        if (l.game != game)
            continue;
        if (l.role == TOOL_LINE_ENDGAME)
            endgame = l.offset;
        const bool text = in_picture && l.role == TOOL_LINE_PICTURE;
        if (l.role == TOOL_LINE_GRAPHIC || text) {
            sections += l.role == TOOL_LINE_GRAPHIC;
            in_picture = true;
            gone.push_back(&l);
            if (sections == 1)
                picture_end = l.offset + l.length;
        } else if (l.role != TOOL_LINE_BLANK && l.role != TOOL_LINE_COMMENT) {
            in_picture = false;
        }
    }
    // The reader decodes a picture at the marker after it: a game that ends with the file
    // gets its ---ENDGAME--- when nothing else would follow the picture.
    const bool marker_after = std::any_of(lines.begin(), lines.end(), [&](const auto &l) {
        return l.game == game && !gone.empty() && l.offset >= picture_end &&
               (l.role == TOOL_LINE_SLOT || l.role == TOOL_LINE_ACTION ||
                l.role == TOOL_LINE_GRAPHIC);
    });
    const std::string closed = endgame == std::string::npos && !marker_after
                                   ? section + "---ENDGAME---" + line_end
                                   : section;
    if (gone.empty()) {
        if (endgame != std::string::npos)
            return bytes.substr(0, endgame) + section + bytes.substr(endgame);
        std::string out = bytes;
        if (!out.empty() && out.back() != '\n')
            out += line_end;
        return out + closed;
    }
    std::string out;
    size_t at = 0;
    for (const tool_database_line *l : gone) {
        out += bytes.substr(at, l->offset - at);
        if (l == gone.front())
            out += closed;
        at = l->offset + l->length;
    }
    return out + bytes.substr(at);
}

// tile IMAGE --into FILE GAME: the picture put into the file in place of the game's own.
int picture_into(const char *filename, const char *name, const std::string &image_path,
                 tool_tile_mode mode, bool dither)
{
    std::string bytes, error;
    if (!tool_file_read(filename, &bytes, &error))
        return failure("tile", error);
    llist games = tool_database_read(filename);
    if (llist_is_empty(&games))
        return failure("tile", std::string("no games read from ") + filename);
    const int index = game_index_of(&games, name);
    if (index < 0) {
        brivane_database_items_free(&games);
        return failure("tile", index == -1
                                   ? std::string("no game named \"") + name + "\" in " + filename
                                   : std::string("several games are named \"") + name + "\" in " +
                                         filename + "; rename one first");
    }
    const std::string line_end = tool_line_end_of(bytes);
    std::string section;
    std::vector<uint8_t> pixels;
    if (!tool_tile_section_make(image_path, mode, dither, line_end, &section, &pixels, &error)) {
        brivane_database_items_free(&games);
        return failure("tile", error);
    }
    const std::string result = picture_put(bytes, index, section, line_end);
    std::vector<tool_game_expected> expected = tool_games_expected_of(&games);
    brivane_database_items_free(&games);
    expected[static_cast<size_t>(index)].picture = pixels;
    if (result == bytes)
        return 0;
    const tool_file_check reads_back = [&](const std::string &path, std::string *why) {
        if (tool_database_reads_back(path, expected, why))
            return true;
        *why = std::string("the picture would not read back as the picture of \"") + name + "\" (" +
               *why + "); " + filename + " is left as it was";
        return false;
    };
    if (!tool_file_write_replacing(filename, std::vector<uint8_t>(result.begin(), result.end()),
                                   &error, reads_back))
        return failure("tile", error);
    return 0;
}

}   // namespace

// The image scaled, mapped to 3-3-2 colours and encoded; false with the reason in *error and
// the outputs untouched when the image does not read or the mode's text is too long.
bool tool_tile_section_make(const std::string &image_path, tool_tile_mode mode, bool dither,
                            const std::string &line_end, std::string *section,
                            std::vector<uint8_t> *pixels, std::string *error)
{
    tool_image image;
    if (!tool_image_read(image_path, &image, error))
        return false;
    tile_pixels tile =
        picture_quantise(picture_scale(image.rgba.data(), image.width, image.height), dither);
    std::string text = picture_text(tile, mode);
    if (text.size() > static_cast<size_t>(DATABASE_PICTURE_TEXT_LIMIT)) {
        *error = "the picture takes " + std::to_string(text.size()) +
                 " characters in this mode, more than the " +
                 std::to_string(DATABASE_PICTURE_TEXT_LIMIT) +
                 " the launcher reads; use --mode raw or best";
        return false;
    }
    *section = "---GRAPHIC---" + line_end;
    for (size_t at = 0; at < text.size(); at += TEXT_LINE)
        *section += text.substr(at, TEXT_LINE) + line_end;
    if (pixels)
        *pixels = tile;
    return true;
}

// tile IMAGE [--mode MODE] [--no-dither] [--into FILE GAME]: prints the image's ---GRAPHIC---
// section on standard output, or puts it into the game GAME of FILE, and gives 0; gives 1 with
// the reason on standard error, and nothing printed or changed, when the image cannot be read,
// the chosen encoding exceeds what the launcher reads or (with --into) the file does not read,
// has no single game of that name or cannot be written; 2 on wrong arguments.
int tool_tile(int argc, char **argv)
{
    const char *image_path = nullptr;
    const char *into = nullptr, *game = nullptr;
    tool_tile_mode mode = TOOL_TILE_MODE_BEST;
    bool dither = true;
    for (int i = 0; i < argc; i++) {
        if (is_help(argv[i])) {
            std::fputs(TILE_USAGE, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--mode") == 0) {
            if (i + 1 >= argc)
                return usage_error("tile", "--mode needs raw, columns, rows or best", TILE_USAGE);
            if (!encoding_parse(argv[++i], &mode))
                return usage_error("tile", std::string("no mode '") + argv[i] + "'", TILE_USAGE);
        } else if (std::strcmp(argv[i], "--no-dither") == 0) {
            dither = false;
        } else if (std::strcmp(argv[i], "--into") == 0) {
            if (i + 2 >= argc)
                return usage_error("tile", "--into needs a database and a game's name", TILE_USAGE);
            into = argv[++i];
            game = argv[++i];
        } else if (std::strncmp(argv[i], "--", 2) == 0) {
            return usage_error("tile", std::string("no option '") + argv[i] + "'", TILE_USAGE);
        } else if (image_path) {
            return usage_error("tile", "one image at a time", TILE_USAGE);
        } else {
            image_path = argv[i];
        }
    }
    if (!image_path)
        return usage_error("tile", "needs an image", TILE_USAGE);
    if (into)
        return picture_into(into, game, image_path, mode, dither);

    std::string section, error;
    if (!tool_tile_section_make(image_path, mode, dither, "\n", &section, nullptr, &error))
        return failure("tile", error);
    std::fputs(section.c_str(), stdout);
    return 0;
}

// untile FILE GAME OUT.png [--scale N]: writes the game's tile picture to OUT.png and gives 0;
// gives 1 with the reason on standard error when the database does not read, has no game of
// that name, the game has no picture or the file cannot be written (an existing OUT.png then
// stays as it was); 2 on wrong arguments.
int tool_untile(int argc, char **argv)
{
    std::vector<const char *> positional;
    long scale = 1;
    for (int i = 0; i < argc; i++) {
        if (is_help(argv[i])) {
            std::fputs(UNTILE_USAGE, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--scale") == 0) {
            if (i + 1 >= argc || !tool_scale_parse(argv[i + 1], MAXIMUM_SCALE, &scale))
                return usage_error("untile",
                                   "--scale needs a whole number from 1 to " +
                                       std::to_string(MAXIMUM_SCALE),
                                   UNTILE_USAGE);
            i++;
        } else if (std::strncmp(argv[i], "--", 2) == 0) {
            return usage_error("untile", std::string("no option '") + argv[i] + "'", UNTILE_USAGE);
        } else {
            positional.push_back(argv[i]);
        }
    }
    if (positional.size() != 3)
        return usage_error("untile", "needs a database, a game's name and an output file",
                           UNTILE_USAGE);
    const char *filename = positional[0], *name = positional[1], *out_path = positional[2];

    llist games = tool_database_read(filename);
    if (llist_is_empty(&games))
        return failure("untile", std::string("no games read from ") + filename);
    const brivane_item *game = nullptr;
    for (const llist_item *node = llist_item_first(&games); node && !game;
         node = llist_item_next(node)) {
        const auto *g = static_cast<const brivane_item *>(node->data);
        if (std::strcmp(g->name, name) == 0)
            game = g;
    }
    tile_pixels tile;
    if (game && !game->tile_graphic_missing)
        tile.assign(game->tile_graphic, game->tile_graphic + TILE_GRAPHIC_SIZE);
    const bool found = game != nullptr;
    brivane_database_items_free(&games);
    if (!found)
        return failure("untile", std::string("no game named \"") + name + "\" in " + filename);
    if (tile.empty())
        return failure("untile", std::string("\"") + name +
                                     "\" has no picture (no ---GRAPHIC--- section); the "
                                     "launcher makes one from its name");

    const int s = static_cast<int>(scale), w = W * s, h = H * s;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            uint8_t c = tile[static_cast<size_t>(x / s) * H + y / s];
            uint8_t *p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<uint8_t>(level_value(c >> 5 & RED_MAX, RED_MAX));
            p[1] = static_cast<uint8_t>(level_value(c >> 2 & GREEN_MAX, GREEN_MAX));
            p[2] = static_cast<uint8_t>(level_value(c & BLUE_MAX, BLUE_MAX));
        }
    }
    std::vector<uint8_t> png;
    if (!picture_png_encode(w, h, rgb.data(), &png))
        return failure("untile", "cannot make the PNG picture");
    std::string error;
    if (!tool_file_write_replacing(out_path, png, &error))
        return failure("untile", error);
    return 0;
}
