// font: makes the launcher's bitmap font (a CHR file) from a TrueType font with FreeType, and
// on request a picture of sample text drawn with it the way the menu lays text out.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "regular_file.h"
#include "tool.h"

namespace {

constexpr const char *FONT_USAGE =
    "usage: brivane-tool font TTF PIXELS OUT.CHR [--preview OUT.png]\n"
    "\n"
    "Makes a bitmap font for the launcher (it reads VEVA12.CHR) from the TrueType font\n"
    "TTF at PIXELS pixels per em, a whole number from 6 to 40.\n"
    "\n"
    "OUT.CHR holds the glyphs \"!\" to \"~\", hinted to whole pixels and anti-aliased in\n"
    "six shades (1 faintest to 6 full, 0 transparent), each cropped to its inked pixels,\n"
    "and the advance of a space. The launcher puts one blank column after every glyph.\n"
    "The line height is the font's own line spacing, but at most 12 rows while the\n"
    "glyphs fit in them: the status bar shows its message in a line of 12 rows, and the\n"
    "glyphs are placed to sit in the middle of the bar. A larger font is made all the\n"
    "same, with a warning, and the status bar cuts its glyphs.\n"
    "\n"
    "  --preview OUT.png   also write a picture, 4 times enlarged, of text laid out as the\n"
    "                      menu lays it out: the status bar's welcome message, game names\n"
    "                      one line apart, every glyph, and generated tile pictures; first\n"
    "                      with the six shades as a plain white-on-blue ramp, then in the\n"
    "                      colours the menu's default theme draws them in\n"
    "\n"
    "Each file is first written to a temporary file in the same directory and then\n"
    "renamed into place, so a failure leaves an existing file as it was. Errors go to\n"
    "standard error with exit code 1; wrong arguments give exit code 2.\n";

constexpr int FIRST_CODE = 33;                      // "!"
constexpr int GLYPH_COUNT = 94;                     // "!" to "~"
constexpr int HEADER_BYTES = 2 + 3 * GLYPH_COUNT;   // 284: line height, space, descriptors
constexpr size_t MAXIMUM_FILE_BYTES = 65158;        // the loader's block must stay below 64 KiB
constexpr int MINIMUM_LINE_HEIGHT = 3;
constexpr int MINIMUM_PIXELS = 6;    // below this no letter is legible
constexpr int MAXIMUM_PIXELS = 40;   // a fifth of the screen's height
constexpr uint8_t FULL_SHADE = 6;    // the derived font palettes fill 1 to 6

// The status bar draws its message with the top at row 3 of its 15-row strip and clips it
// to rows 3 to 14; the launcher never draws a glyph outside its line, so the line height
// must not exceed these rows for the message to show whole.
constexpr int MESSAGE_LINE_ROWS = 12;
// Below its edge row the strip is filled in rows 1 to 14, two rows above the message line.
constexpr int STATUS_BAR_FILL_ROWS = 14;
constexpr int MESSAGE_LINE_OFFSET = 2;

// Pixels that FreeType covers less than this (of 255) stay transparent. The palettes the
// menu derives draw shade 1 only two levels of 3-3-2 colour away from the text, about 70%
// of the way from the background, so a faint fringe drawn in it would smear the letters;
// below a third of coverage a pixel reads better as background.
constexpr int INK_THRESHOLD = 80;

// Hinted as for a one-bit screen: the font's own hints then put stems and heights on whole
// pixels, and the outline rendered in grey keeps its shades to curves and diagonals. Hinting
// for grey output leaves stems across two columns, which six shades (three colours in the
// menu's palettes) show as blurred, tinted letters.
constexpr FT_Int32 LOAD_FLAGS = FT_LOAD_TARGET_MONO;

// A glyph as FreeType rendered it, already in shades: rows above the baseline of its first
// inked row, and its inked rows and columns.
struct rendered_glyph {
    int ascent = 0;   // rows of ink above the baseline (negative: starts below it)
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;   // column by column
};

struct freetype_font {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~freetype_font()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

void report(const std::string &message)
{
    std::fprintf(stderr, "brivane-tool font: %s\n", message.c_str());
}

int usage_error(const std::string &message)
{
    std::fprintf(stderr, "brivane-tool font: %s\n\n%s", message.c_str(), FONT_USAGE);
    return 2;
}

// The whole argument must be a decimal number; gives false for anything else.
bool pixels_parse(const char *text, long *out)
{
    errno = 0;
    char *end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE)
        return false;
    *out = value;
    return true;
}

// Coverage 0 to 255 to a shade: transparent below the threshold, then six equal steps of
// what is left, full coverage giving full shade.
uint8_t shade_of_coverage(int coverage)
{
    if (coverage < INK_THRESHOLD)
        return 0;
    int shade = 1 + (coverage - INK_THRESHOLD) * FULL_SHADE / (256 - INK_THRESHOLD);
    return static_cast<uint8_t>(shade > FULL_SHADE ? FULL_SHADE : shade);
}

// Renders one character and crops it to its inked pixels. A glyph with no ink at all becomes
// one transparent pixel on the baseline row, so that every glyph has a size.
bool glyph_render(FT_Face face, int code, rendered_glyph *out, std::string *error)
{
    FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
    if (index == 0) {
        *error = std::string("the font has no glyph for '") + static_cast<char>(code) + "'";
        return false;
    }
    if (FT_Load_Glyph(face, index, LOAD_FLAGS) ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL)) {
        *error = std::string("FreeType cannot render '") + static_cast<char>(code) + "'";
        return false;
    }
    const FT_Bitmap &bitmap = face->glyph->bitmap;
    const int rows = static_cast<int>(bitmap.rows);
    const int columns = static_cast<int>(bitmap.width);
    auto coverage = [&](int x, int y) -> int {
        const unsigned char *row = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
            return (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
        return row[x];
    };
    int left = columns, right = -1, first = rows, last = -1;
    for (int y = 0; y < rows; y++) {
        for (int x = 0; x < columns; x++) {
            if (shade_of_coverage(coverage(x, y)) == 0)
                continue;
            left = x < left ? x : left;
            right = x > right ? x : right;
            first = y < first ? y : first;
            last = y > last ? y : last;
        }
    }
    if (right < 0) {
        out->ascent = 0;
        out->width = 1;
        out->height = 1;
        out->pixels.assign(1, 0);
        return true;
    }
    out->ascent = face->glyph->bitmap_top - first;
    out->width = right - left + 1;
    out->height = last - first + 1;
    out->pixels.clear();
    for (int x = left; x <= right; x++) {
        for (int y = first; y <= last; y++)
            out->pixels.push_back(shade_of_coverage(coverage(x, y)));
    }
    return true;
}

// Makes the whole file image, or gives false with the reason.
bool chr_make(const char *ttf, long pixels, std::vector<uint8_t> *out, std::string *error)
{
    freetype_font font;
    if (FT_Init_FreeType(&font.library)) {
        *error = "FreeType cannot start";
        return false;
    }
    // Looked at as a regular file first: FreeType would wait on a FIFO for a writer.
    std::FILE *probe = tool_regular_file_open(ttf, error);
    if (!probe)
        return false;
    std::fclose(probe);
    if (FT_New_Face(font.library, ttf, 0, &font.face)) {
        *error = std::string(ttf) + " is not a font FreeType can read";
        return false;
    }
    if (!FT_IS_SCALABLE(font.face) ||
        FT_Set_Pixel_Sizes(font.face, 0, static_cast<FT_UInt>(pixels))) {
        *error = std::string(ttf) + " cannot be scaled to " + std::to_string(pixels) + " pixels";
        return false;
    }

    std::vector<rendered_glyph> glyphs(GLYPH_COUNT);
    int ascent = 0, descent = 0;   // of the ink of all glyphs, around the baseline
    for (int i = 0; i < GLYPH_COUNT; i++) {
        rendered_glyph &g = glyphs[i];
        if (!glyph_render(font.face, FIRST_CODE + i, &g, error))
            return false;
        ascent = g.ascent > ascent ? g.ascent : ascent;
        descent = g.height - g.ascent > descent ? g.height - g.ascent : descent;
    }

    FT_UInt space = FT_Get_Char_Index(font.face, ' ');
    if (space == 0 || FT_Load_Glyph(font.face, space, LOAD_FLAGS)) {
        *error = "the font has no space character";
        return false;
    }
    long space_advance = (font.face->glyph->advance.x + 32) >> 6;
    space_advance = space_advance < 1 ? 1 : space_advance;

    // The font's own line spacing, kept to the message line when the ink allows; the ink
    // itself always fits, since the launcher cuts what lies outside a line.
    const FT_Size_Metrics &metrics = font.face->size->metrics;
    int natural = static_cast<int>((metrics.ascender - metrics.descender + 32) >> 6);
    int ink = ascent + descent;
    int line_height = natural < MESSAGE_LINE_ROWS ? natural : MESSAGE_LINE_ROWS;
    line_height = line_height < ink ? ink : line_height;
    line_height = line_height < MINIMUM_LINE_HEIGHT ? MINIMUM_LINE_HEIGHT : line_height;
    // The ink is centred in the status bar's fill as far as the line allows; what the line
    // has to spare below the ink is the leading between wrapped lines.
    int spare = line_height - ink;
    int above = (STATUS_BAR_FILL_ROWS - ink) / 2 - MESSAGE_LINE_OFFSET;
    above = above < 0 ? 0 : above > spare ? spare : above;
    int baseline = above + ascent;   // rows of the line above the baseline

    out->clear();
    out->push_back(static_cast<uint8_t>(line_height));
    out->push_back(static_cast<uint8_t>(space_advance));
    for (const rendered_glyph &g : glyphs) {
        if (g.width > 255 || line_height > 255 || space_advance > 255) {
            *error = "glyphs this large do not fit the CHR format";
            return false;
        }
        out->push_back(static_cast<uint8_t>(g.width));
        out->push_back(static_cast<uint8_t>(baseline - g.ascent));
        out->push_back(static_cast<uint8_t>(g.height));
    }
    for (const rendered_glyph &g : glyphs)
        out->insert(out->end(), g.pixels.begin(), g.pixels.end());
    if (out->size() > MAXIMUM_FILE_BYTES) {
        *error = "at " + std::to_string(pixels) + " pixels the font takes " +
                 std::to_string(out->size()) + " bytes, more than the launcher loads (" +
                 std::to_string(MAXIMUM_FILE_BYTES) + ")";
        return false;
    }
    if (line_height > MESSAGE_LINE_ROWS) {
        report("warning: lines are " + std::to_string(line_height) +
               " rows high; the status "
               "bar shows " +
               std::to_string(MESSAGE_LINE_ROWS) + " and cuts the rest");
    }
    return true;
}

// The preview: text laid out as the launcher lays it out, from the file image itself.

struct rgb {
    uint8_t r, g, b;
};

struct canvas {
    int width, height;
    std::vector<rgb> pixels;
};

// The colours of shades 1 to 6 (entry 0 unused) and the two colours of the checkerboard under
// the text (pixel (x, y) takes the first when x + y is even, as the launcher's fill).
struct paint {
    rgb shades[7];
    rgb even, odd;
};

struct rectangle {
    int x, y, w, h;
};

struct chr_view {
    const std::vector<uint8_t> *image;
    std::vector<size_t> offsets;   // of each glyph's bitmap in the image

    int line_height() const { return (*image)[0]; }
    int space_advance() const { return (*image)[1]; }
    int width(int i) const { return (*image)[2 + 3 * i]; }
    int top(int i) const { return (*image)[3 + 3 * i]; }
    int height(int i) const { return (*image)[4 + 3 * i]; }
};

chr_view chr_view_of(const std::vector<uint8_t> &image)
{
    chr_view v{&image, {}};
    size_t offset = HEADER_BYTES;
    for (int i = 0; i < GLYPH_COUNT; i++) {
        v.offsets.push_back(offset);
        offset += static_cast<size_t>(v.width(i)) * static_cast<size_t>(v.height(i));
    }
    return v;
}

bool is_glyph(char c) { return c >= FIRST_CODE && c < FIRST_CODE + GLYPH_COUNT; }

// Width as the launcher measures it: every glyph and space followed by the spacing.
int text_width(const chr_view &font, const std::string &s, int spacing)
{
    int w = 0;
    for (char c : s) {
        if (c == ' ')
            w += font.space_advance() + spacing;
        else if (is_glyph(c))
            w += font.width(c - FIRST_CODE) + spacing;
    }
    return w;
}

void canvas_fill(canvas *cv, rectangle r, rgb even, rgb odd)
{
    for (int y = r.y; y < r.y + r.h; y++) {
        for (int x = r.x; x < r.x + r.w; x++) {
            if (x >= 0 && y >= 0 && x < cv->width && y < cv->height)
                cv->pixels[static_cast<size_t>(y) * cv->width + x] = (x + y) % 2 ? odd : even;
        }
    }
}

// One line with its top at y, cut to the clip rectangle and, as in the launcher, to its line.
void canvas_draw_text(canvas *cv, const chr_view &font, const paint &p, const std::string &s, int x,
                      int y, rectangle clip)
{
    const int spacing = 1;
    const int h = font.line_height();
    for (char c : s) {
        if (c == ' ') {
            x += font.space_advance() + spacing;
            continue;
        }
        if (!is_glyph(c))
            continue;
        int i = c - FIRST_CODE;
        const uint8_t *bitmap = font.image->data() + font.offsets[i];
        for (int col = 0; col < font.width(i); col++) {
            for (int row = 0; row < font.height(i); row++) {
                int px = x + col, line_row = font.top(i) + row, py = y + line_row;
                uint8_t v = bitmap[col * font.height(i) + row];
                if (v == 0 || line_row >= h || px < clip.x || px >= clip.x + clip.w ||
                    py < clip.y || py >= clip.y + clip.h || px >= cv->width || py >= cv->height)
                    continue;
                cv->pixels[static_cast<size_t>(py) * cv->width + px] = p.shades[v > 6 ? 6 : v];
            }
        }
        x += font.width(i) + spacing;
    }
}

// The lines a generated tile picture shows: the name flowed into lines of at most max_width
// pixels, breaking at spaces, measured as the launcher's word wrap measures them.
std::vector<std::string> text_wrap(const chr_view &font, const std::string &s, int max_width)
{
    const int spacing = 1;
    std::vector<std::string> lines;
    std::string line, word;
    int line_width = 0, word_width = 0;
    bool started = false;
    for (size_t k = 0; k <= s.size(); k++) {
        char c = k < s.size() ? s[k] : '\0';
        if (c == '\n')
            c = ' ';
        if (is_glyph(c)) {
            word_width += (word_width ? spacing : 0) + font.width(c - FIRST_CODE);
            word += c;
            continue;
        }
        if (c != ' ' && c != '\0')
            continue;
        int gap = started ? font.space_advance() + 2 * spacing : 0;
        int candidate = line_width + gap + word_width;
        if (candidate > max_width && started) {
            lines.push_back(line);
            line.clear();
            candidate = word_width;
        } else if (started) {
            line += ' ';
        }
        line += word;
        word.clear();
        line_width = candidate;
        word_width = 0;
        started = true;
    }
    lines.push_back(line);
    return lines;
}

rgb rgb_mix(rgb a, rgb b, int part, int whole)
{
    auto mix = [&](uint8_t x, uint8_t y) {
        return static_cast<uint8_t>((x * (whole - part) + y * part + whole / 2) / whole);
    };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

rgb rgb_of_hex(uint32_t hex)
{
    return {static_cast<uint8_t>(hex >> 16), static_cast<uint8_t>(hex >> 8),
            static_cast<uint8_t>(hex)};
}

// The menu's colours: a theme colour becomes a 3-3-2 byte, and the 3-3-2 palette shows it
// with DAC levels of 9 (red, green) and 21 (blue) per step.
uint8_t colour332_of(rgb c)
{
    int r = (7 * c.r + 127) / 255, g = (7 * c.g + 127) / 255, b = (3 * c.b + 127) / 255;
    return static_cast<uint8_t>(r << 5 | g << 2 | b);
}

rgb rgb_of_332(uint8_t c)
{
    uint8_t shown[3];
    tool_colour332_shown(c, shown);
    return {shown[0], shown[1], shown[2]};
}

// The shades as the menu derives a font palette for a text colour over a background: the
// edge shades step towards the background in whole levels of 3-3-2 colour. The tool does not
// link the program's colour module, so these few rules are repeated here.
paint paint_menu(uint32_t text_hex, uint32_t even_hex, uint32_t odd_hex)
{
    uint8_t t = colour332_of(rgb_of_hex(text_hex));
    uint8_t bg = colour332_of(rgb_of_hex(even_hex));
    int r = t >> 5, g = (t >> 2) & 7, b = t & 3;
    bool darker = r + g + b < (bg >> 5) + ((bg >> 2) & 7) + (bg & 3);
    auto shifted = [&](int dr, int dg, int db) {
        auto clamp = [](int v, int top) { return v < 0 ? 0 : v > top ? top : v; };
        return rgb_of_332(
            static_cast<uint8_t>(clamp(r + dr, 7) << 5 | clamp(g + dg, 7) << 2 | clamp(b + db, 3)));
    };
    paint p{};
    if (darker) {
        p.shades[1] = shifted(2, 2, 2);
        p.shades[2] = p.shades[3] = shifted(2, 2, 1);
        p.shades[4] = p.shades[5] = shifted(1, 1, 0);
    } else {
        p.shades[1] = shifted(-2, -2, -1);
        p.shades[2] = p.shades[3] = shifted(-1, -1, -1);
        p.shades[4] = p.shades[5] = rgb_of_332(t);
    }
    p.shades[6] = rgb_of_332(t);
    p.even = rgb_of_332(bg);
    p.odd = rgb_of_332(colour332_of(rgb_of_hex(odd_hex)));
    return p;
}

// Shades spread evenly from the background to white: the values as they are in the file.
paint paint_ramp(uint32_t background_hex)
{
    paint p{};
    rgb bg = rgb_of_hex(background_hex), white{255, 255, 255};
    for (int v = 1; v <= FULL_SHADE; v++)
        p.shades[v] = rgb_mix(bg, white, v, FULL_SHADE);
    p.even = p.odd = bg;
    return p;
}

// Names of every shape: capitals, descenders, digits and punctuation, one too long for a tile.
const char *const GAME_NAMES[] = {
    "Tower of Seven Bells: The Quiet Orchard", "Starfield Patrol", "Moonlit Hills (1992)",
    "Wyvern's Keep 2 & Jumping Quokka",        "Harbour Lights",   "Cavern Post - Deluxe Edition"};
const char *const TILE_NAMES[] = {"Cavern Post", "Starfield Patrol",
                                  "Tower of Seven Bells: Part Two", "Quiet Orchard"};

constexpr int SCREEN_WIDTH = 320;
constexpr int TILE_WIDTH = 76;
constexpr int TILE_HEIGHT = 36;
constexpr int STATUS_BAR_ROWS = 15;
constexpr int MESSAGE_TOP = 3;
constexpr int LIST_MARGIN = 3;
constexpr int PANEL_GAP = 4;
constexpr int PREVIEW_SCALE = 4;

// What a panel of samples is drawn in: the status bar's edge row and its message, the names
// of the list, the generated tile pictures.
struct sample_colours {
    rgb edge;
    paint bar, list, tile;
};

// The names listed one line step apart, as the actions pane lists its entries, then every
// glyph in three lines.
std::vector<std::string> list_lines()
{
    std::vector<std::string> lines(std::begin(GAME_NAMES), std::end(GAME_NAMES));
    std::string glyphs;
    for (int c = FIRST_CODE; c < FIRST_CODE + GLYPH_COUNT; c++) {
        glyphs += static_cast<char>(c);
        if (c == 'O' || c == 'o' || c == '~') {
            lines.push_back(glyphs);
            glyphs.clear();
        }
    }
    return lines;
}

int panel_rows(const chr_view &font)
{
    int list = static_cast<int>(list_lines().size()) * font.line_height() + 2 * LIST_MARGIN;
    return STATUS_BAR_ROWS + PANEL_GAP + list + PANEL_GAP + TILE_HEIGHT + 2 * PANEL_GAP;
}

// One panel of samples from row y, each laid out as the menu lays it out.
void preview_panel(canvas *cv, const chr_view &font, int y, const sample_colours &c)
{
    const int h = font.line_height();
    // The status bar: the edge row, the fill, the message centred on x = 160 from row 3.
    canvas_fill(cv, {0, y, SCREEN_WIDTH, 1}, c.edge, c.edge);
    canvas_fill(cv, {0, y + 1, SCREEN_WIDTH, STATUS_BAR_ROWS - 1}, c.bar.even, c.bar.odd);
    const std::string welcome = "Welcome to brivane!";
    canvas_draw_text(cv, font, c.bar, welcome, 160 - text_width(font, welcome, 1) / 2,
                     y + MESSAGE_TOP, {0, y + MESSAGE_TOP, SCREEN_WIDTH, MESSAGE_LINE_ROWS});
    y += STATUS_BAR_ROWS + PANEL_GAP;

    std::vector<std::string> lines = list_lines();
    int rows = static_cast<int>(lines.size()) * h + 2 * LIST_MARGIN;
    canvas_fill(cv, {0, y, SCREEN_WIDTH, rows}, c.list.even, c.list.odd);
    for (size_t k = 0; k < lines.size(); k++) {
        int top = y + LIST_MARGIN + static_cast<int>(k) * h;
        canvas_draw_text(cv, font, c.list, lines[k], 7, top, {7, top, SCREEN_WIDTH - 14, h});
    }
    y += rows + PANEL_GAP;

    // Generated tile pictures: the name wrapped to 74 pixels, each line centred on x = 38,
    // the block of lines centred on row 18 but starting at row 1 at the highest.
    int x = 0;
    for (const char *name : TILE_NAMES) {
        rectangle area{x, y, TILE_WIDTH, TILE_HEIGHT};
        canvas_fill(cv, area, c.tile.even, c.tile.odd);
        std::vector<std::string> wrapped = text_wrap(font, name, TILE_WIDTH - 2);
        int top = TILE_HEIGHT / 2 - static_cast<int>(wrapped.size()) * h / 2;
        top = top < 1 ? 1 : top;
        for (const std::string &line : wrapped) {
            if (top >= TILE_HEIGHT)
                break;
            canvas_draw_text(cv, font, c.tile, line, x + 38 - text_width(font, line, 1) / 2,
                             y + top, area);
            top += h;
        }
        x += TILE_WIDTH + PANEL_GAP;
    }
}

// The preview picture as PNG bytes: a panel in the plain ramp, then one in the menu's default
// theme colours, enlarged by whole pixels. Gives false when the encoder fails.
bool preview_make(const std::vector<uint8_t> &image, std::vector<uint8_t> *png)
{
    chr_view font = chr_view_of(image);
    const int rows = panel_rows(font);
    canvas cv{SCREEN_WIDTH, 2 * rows, {}};
    cv.pixels.assign(static_cast<size_t>(cv.width) * cv.height, rgb{0, 0, 0});

    paint ramp = paint_ramp(0x1144AA);
    preview_panel(&cv, font, 0, {{255, 255, 255}, ramp, ramp, ramp});
    // The default theme: the welcome text over the status bar, white action names over the
    // actions pane, the generated tiles' text over their background.
    sample_colours theme{
        rgb_of_332(colour332_of(rgb_of_hex(0x44AAEE))), paint_menu(0xAAFFFF, 0x2299DD, 0x1166DD),
        paint_menu(0xFFFFFF, 0x4477AA, 0x6699CC), paint_menu(0xCCFFFF, 0x113088, 0x113088)};
    preview_panel(&cv, font, rows, theme);

    const int w = cv.width * PREVIEW_SCALE, h = cv.height * PREVIEW_SCALE;
    std::vector<uint8_t> big(static_cast<size_t>(w) * h * 3);
    for (int py = 0; py < h; py++) {
        for (int px = 0; px < w; px++) {
            rgb c =
                cv.pixels[static_cast<size_t>(py / PREVIEW_SCALE) * cv.width + px / PREVIEW_SCALE];
            uint8_t *out = &big[(static_cast<size_t>(py) * w + px) * 3];
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
        }
    }
    return picture_png_encode(w, h, big.data(), png);
}

}   // namespace

// font TTF PIXELS OUT.CHR [--preview OUT.png]: gives 0 when every file asked for was written,
// 1 when the font cannot be read or made or a file cannot be written (the reason on standard
// error; files already there stay as they were), 2 on wrong arguments.
int tool_font(int argc, char **argv)
{
    std::vector<const char *> positional;
    const char *preview = nullptr;
    for (int i = 0; i < argc; i++) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(FONT_USAGE, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--preview") == 0) {
            if (i + 1 >= argc)
                return usage_error("--preview needs a file name");
            preview = argv[++i];
        } else if (std::strncmp(argv[i], "--", 2) == 0) {
            return usage_error(std::string("no option '") + argv[i] + "'");
        } else {
            positional.push_back(argv[i]);
        }
    }
    if (positional.size() != 3)
        return usage_error("needs a TrueType font, a size in pixels and an output file");

    long pixels = 0;
    if (!pixels_parse(positional[1], &pixels) || pixels < MINIMUM_PIXELS ||
        pixels > MAXIMUM_PIXELS) {
        report(std::string("PIXELS must be a whole number from ") + std::to_string(MINIMUM_PIXELS) +
               " to " + std::to_string(MAXIMUM_PIXELS) + ", not '" + positional[1] + "'");
        return 1;
    }

    std::string error;
    std::vector<uint8_t> image, png;
    if (!chr_make(positional[0], pixels, &image, &error)) {
        report(error);
        return 1;
    }
    if (preview && !preview_make(image, &png)) {
        report("cannot make the preview picture");
        return 1;
    }
    if (!tool_file_write_replacing(positional[2], image, &error) ||
        (preview && !tool_file_write_replacing(preview, png, &error))) {
        report(error);
        return 1;
    }
    return 0;
}
