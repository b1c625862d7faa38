// sheet: the whole grid of a database as the menu draws its tiles, the pictures the menu makes
// for games without one included, in one PNG.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "machine.h"
#include "memory.h"
#include "core/menu.h"
#include "render/filechr.h"
#include "render/tilegen.h"
#include "regular_file.h"
#include "tool.h"

namespace {

constexpr const char *SHEET_USAGE =
    "usage: brivane-tool sheet [DATABASE.TXT] OUT.png [--scale N] [--font FILE]\n"
    "\n"
    "Reads the database (default: DATABASE.TXT in this directory) with the launcher's own\n"
    "reader and writes the whole grid to OUT.png as the menu draws its tiles: each game's\n"
    "picture, and for a game without a ---GRAPHIC--- section the picture the menu makes\n"
    "from its name, made by the launcher's own code. The tiles stand 79 x 39 pixels apart\n"
    "on the menu's default checkerboard, vacant slots in the default vacant colour, with a\n"
    "margin of 10 pixels, in the colours the launcher shows.\n"
    "\n"
    "  --scale N     enlarge each pixel to N x N pixels (1 to 8; default 2)\n"
    "  --font FILE   the font of the made pictures (default: VEVA12.CHR beside the\n"
    "                database, else the one installed with the tool, in\n"
    "                share/brivane beside its bin directory)\n"
    "\n"
    "OUT.png is first written to a temporary file beside it and then renamed into place.\n"
    "When the database does not read, the reader's own message, the one the launcher\n"
    "prints before it stops, is printed and the exit code is 1; other errors go to standard\n"
    "error with exit code 1; wrong arguments give exit code 2.\n";

constexpr int W = TILE_GRAPHIC_WIDTH;
constexpr int H = TILE_GRAPHIC_HEIGHT;
constexpr int PITCH_X = 79;
constexpr int PITCH_Y = 39;
constexpr int MARGIN = 10;
constexpr long MAXIMUM_SCALE = 8;
constexpr long DEFAULT_SCALE = 2;
constexpr const char *FONT_NAME = "VEVA12.CHR";

int usage_error(const std::string &message)
{
    std::fprintf(stderr, "brivane-tool sheet: %s\n\n%s", message.c_str(), SHEET_USAGE);
    return 2;
}

int failure(const std::string &message)
{
    std::fprintf(stderr, "brivane-tool sheet: %s\n", message.c_str());
    return 1;
}

uint8_t colour_from_hex(uint32_t hex)
{
    return colour332_from_rgb(static_cast<uint8_t>(hex >> 16), static_cast<uint8_t>(hex >> 8),
                              static_cast<uint8_t>(hex));
}

std::string font_beside(const std::string &database)
{
    size_t slash = database.rfind('/');
    return slash == std::string::npos ? FONT_NAME : database.substr(0, slash + 1) + FONT_NAME;
}

// Whether a regular file stands at path: a FIFO under the font's name (a collection from a
// stranger) would keep the font's reader waiting for a writer.
bool regular_file_there(const std::string &path, std::string *error)
{
    std::FILE *f = tool_regular_file_open(path, error);
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

bool any_picture_missing(const brivane_database *db)
{
    for (int x = 0; x < db->grid_w; x++) {
        for (int y = 0; y < db->grid_h; y++) {
            if (db->grid[x][y] && db->grid[x][y]->tile_graphic_missing)
                return true;
        }
    }
    return false;
}

// Makes the pictures of the games without one with the launcher's own tile maker, on the
// virtual PC in mode X as the menu sets it. Takes db for the time it runs and gives it back;
// false with the reason in *error when the font does not load.
bool pictures_make(brivane_database *db, const std::string &font_path, std::string *error)
{
    std::string why;
    chr_font *font =
        regular_file_there(font_path, &why) ? chr_font_load(font_path.c_str()) : nullptr;
    if (!font) {
        *error = "cannot load the font " + font_path + (why.empty() ? "" : " (" + why + ")");
        return false;
    }
    auto *menu = static_cast<brivane_menu *>(memory_allocate(sizeof(brivane_menu)));
    if (!menu) {
        chr_font_free(font);
        *error = "out of memory";
        return false;
    }
    std::memset(menu, 0, sizeof(*menu));
    menu->db = db;
    menu->font = font;
    menu->colour_scrolling_screen_tile_slot_default_bg = colour_from_hex(0x113088);
    menu->colour_scrolling_screen_tile_slot_default_text = colour_from_hex(0xCCFFFF);
    machine_reset();
    video_mode_modex_320_200(320);
    brivane_database_render_missing_tile_graphics(menu);
    chr_font_free(font);
    memory_release(menu);
    return true;
}

// The sheet in 8-bit red, green and blue, rows top to bottom, each pixel scale x scale.
std::vector<uint8_t> sheet_draw(const brivane_database *db, int scale, int *width, int *height)
{
    const int w = 2 * MARGIN + PITCH_X * (db->grid_w - 1) + W;
    const int h = 2 * MARGIN + PITCH_Y * (db->grid_h - 1) + H;
    const uint8_t checker[2] = {colour_from_hex(0x1133AA), colour_from_hex(0x2255BB)};
    const uint8_t vacant = colour_from_hex(0x202030);
    std::vector<uint8_t> colours(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++)
            colours[static_cast<size_t>(y) * w + x] = checker[(x + y) & 1];
    }
    for (int i = 0; i < db->grid_w; i++) {
        for (int j = 0; j < db->grid_h; j++) {
            const brivane_item *game = db->grid[i][j];
            const int tx = MARGIN + PITCH_X * i, ty = MARGIN + PITCH_Y * j;
            for (int x = 0; x < W; x++) {
                for (int y = 0; y < H; y++) {
                    colours[static_cast<size_t>(ty + y) * w + tx + x] =
                        game ? game->tile_graphic[x * H + y] : vacant;
                }
            }
        }
    }
    *width = w * scale;
    *height = h * scale;
    std::vector<uint8_t> rgb(static_cast<size_t>(*width) * *height * 3);
    for (int y = 0; y < *height; y++) {
        for (int x = 0; x < *width; x++) {
            tool_colour332_shown(colours[static_cast<size_t>(y / scale) * w + x / scale],
                                 &rgb[(static_cast<size_t>(y) * *width + x) * 3]);
        }
    }
    return rgb;
}

}   // namespace

// sheet [DATABASE.TXT] OUT.png [--scale N] [--font FILE]: writes the grid's sheet to OUT.png
// and gives 0; gives 1 when the database does not read (the reader's message printed as the
// launcher prints it), the font does not load or the file cannot be written (an existing
// OUT.png then stays as it was); 2 on wrong arguments.
int tool_sheet(int argc, char **argv)
{
    std::vector<const char *> positional;
    long scale = DEFAULT_SCALE;
    const char *font_option = nullptr;
    for (int i = 0; i < argc; i++) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(SHEET_USAGE, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--scale") == 0) {
            if (i + 1 >= argc || !tool_scale_parse(argv[i + 1], MAXIMUM_SCALE, &scale))
                return usage_error("--scale needs a whole number from 1 to " +
                                   std::to_string(MAXIMUM_SCALE));
            i++;
        } else if (std::strcmp(argv[i], "--font") == 0) {
            if (i + 1 >= argc)
                return usage_error("--font needs a file");
            font_option = argv[++i];
        } else if (std::strncmp(argv[i], "--", 2) == 0) {
            return usage_error(std::string("no option '") + argv[i] + "'");
        } else {
            positional.push_back(argv[i]);
        }
    }
    if (positional.empty() || positional.size() > 2)
        return usage_error("needs an output file, and a database before it at most");
    const char *filename = positional.size() == 2 ? positional[0] : "DATABASE.TXT";
    const char *out_path = positional.back();

    brivane_database *db = nullptr;
    tool_reader_run(filename, stdout, [&] {
        db = brivane_database_extract_grid_from_file(filename);
        return db != nullptr;
    });
    if (!db) {
        // The reader has printed its message on standard output, as the launcher shows it.
        std::fflush(stdout);
        return failure(std::string("no games read from ") + filename +
                       "; the launcher would stop with \"Error gathering items from "
                       "database.\"");
    }
    std::string error;
    if (any_picture_missing(db)) {
        std::string font_path = font_option ? font_option : font_beside(filename);
        if (!font_option && !regular_file_there(font_path, &error))
            font_path = tool_font_default_path();
        if (!pictures_make(db, font_path, &error)) {
            brivane_database_free(db);
            return failure(error);
        }
    }
    int width = 0, height = 0;
    std::vector<uint8_t> rgb = sheet_draw(db, static_cast<int>(scale), &width, &height);
    brivane_database_free(db);

    std::vector<uint8_t> bytes;
    if (!picture_png_encode(width, height, rgb.data(), &bytes))
        return failure("cannot make the PNG picture");
    if (!tool_file_write_replacing(out_path, bytes, &error))
        return failure(error);
    return 0;
}
