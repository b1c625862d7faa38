// split: a collection larger than one grid as menus of menus. Each sub-menu is a directory under
// MENUS of the root with a DATABASE.TXT of its own (and the font, so that the menu starts
// there); the root's tile for it runs CALL \RUNBVANE.BAT \MENUS\NAME, which RUNBVANE.BAT (and
// runbvane) take as "show that menu until Esc". A comment line in each sub-menu's file says
// which games belong there, so that a later scan adds new ones to the right one.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "render/filechr.h"
#include "tool.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t GRID = static_cast<size_t>(DATABASE_GRID_SLOTS);
constexpr const char *MENUS = "MENUS";
constexpr const char *OPENER = "CALL \\RUNBVANE.BAT";
constexpr const char *TAG = "--- split: ";
constexpr const char *OTHER_GENRE = "Other";
constexpr const char *FAVOURITES = "Favourites";
// A range's ends are told by up to this many characters of the names.
constexpr int PREFIX_LEVELS = 3;
constexpr int TILE_W = 76;
constexpr int TILE_H = 36;

std::string upper(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// What a name sorts by: its letters and digits in upper case.
std::string key_of(const std::string &name)
{
    std::string key;
    for (unsigned char c : name) {
        if (std::isalnum(c))
            key += static_cast<char>(std::toupper(c));
    }
    return key;
}

std::string prefix(const std::string &key, int level) { return key.substr(0, level); }

// A prefix as a label shows it: "AX" as "Ax".
std::string shown(const std::string &p)
{
    std::string s = p;
    for (size_t i = 1; i < s.size(); i++)
        s[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
    return s.empty() ? "#" : s;
}

// Which games a sub-menu holds: those of its group whose key is from lo on (up to the next
// sub-menu's lo).
struct group_tag {
    bool favourites = false;
    std::string genre;   // empty: every genre
    std::string lo;
};

std::string tag_line(const group_tag &t)
{
    std::string line = TAG;
    if (t.favourites)
        line += "favourites";
    else if (!t.genre.empty())
        line += "genre \"" + t.genre + "\"";
    else
        line += "letters";
    return line + " from \"" + t.lo + "\"";
}

bool tag_parse(const std::string &line, group_tag *out)
{
    if (line.rfind(TAG, 0) != 0)
        return false;
    std::string rest = line.substr(std::strlen(TAG));
    group_tag t;
    if (rest.rfind("favourites ", 0) == 0) {
        t.favourites = true;
        rest.erase(0, 11);
    } else if (rest.rfind("letters ", 0) == 0) {
        rest.erase(0, 8);
    } else if (rest.rfind("genre \"", 0) == 0) {
        const size_t end = rest.find('"', 7);
        if (end == std::string::npos)
            return false;
        t.genre = rest.substr(7, end - 7);
        rest.erase(0, end + 2);
    } else {
        return false;
    }
    if (rest.rfind("from \"", 0) != 0 || rest.size() < 7 || rest.back() != '"')
        return false;
    t.lo = rest.substr(6, rest.size() - 7);
    *out = t;
    return true;
}

bool same_group(const group_tag &a, const group_tag &b)
{
    return a.favourites == b.favourites && upper(a.genre) == upper(b.genre);
}

// One sub-menu, there already or to be made.
struct submenu {
    std::string dos_path;   // \MENUS\A-C
    fs::path dir;
    std::string label;   // the root tile's name
    group_tag tag;
    bool tagged = false;
    bool made = false;   // new in this run
    std::string bytes;   // its DATABASE.TXT as it is
    std::vector<tool_game_expected> games;
    std::vector<std::string> blocks;   // what this run appends
    std::vector<const tool_scan_game *> added;
};

// The entry of dir named name in any case; empty when none.
std::string name_in(const fs::path &dir, const std::string &name)
{
    struct stat st {};
    if (lstat((dir / name).c_str(), &st) == 0)
        return name;
    std::string found;
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *e = readdir(d)) {
            if (upper(e->d_name) == upper(name)) {
                found = e->d_name;
                break;
            }
        }
        closedir(d);
    }
    return found;
}

// The host directory of a DOS path from the root, followed in any case; empty when a part is
// not there.
fs::path host_dir_of(const fs::path &root, const std::string &dos_path)
{
    fs::path at = root;
    size_t from = 1;
    while (from <= dos_path.size()) {
        size_t end = dos_path.find('\\', from);
        if (end == std::string::npos)
            end = dos_path.size();
        const std::string part = dos_path.substr(from, end - from);
        from = end + 1;
        if (part.empty())
            continue;
        if (part == "..")
            return {};
        const std::string found = name_in(at, part);
        if (found.empty())
            return {};
        at /= found;
    }
    return at;
}

fs::path root_of(const std::string &into)
{
    const fs::path parent = fs::path(into).parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// A root game: its tile name, the byte range of its lines, and what it opens or changes to.
struct root_game {
    int index;
    std::string name;
    size_t start, end;
    std::string opens;              // the sub-menu it opens, or empty
    std::vector<std::string> cds;   // the DOS folders its CD lines change to
};

std::vector<root_game> root_games_of(const std::string &bytes)
{
    std::vector<root_game> games;
    for (const tool_database_line &l : tool_database_lines(bytes)) {
        if (l.game < 0)
            continue;
        if (l.role == TOOL_LINE_NAME)
            games.push_back({l.game, l.text, l.offset, l.offset, "", {}});
        if (games.empty() || games.back().index != l.game)
            continue;
        root_game &g = games.back();
        g.end = l.offset + l.length;
        if (l.role == TOOL_LINE_COMMAND) {
            const std::string opened = tool_split_submenu_of(l.text);
            if (!opened.empty() && g.opens.empty())
                g.opens = opened;
            const std::string cd = tool_cd_target(l.text);
            if (!cd.empty())
                g.cds.push_back(cd);
        }
    }
    return games;
}

bool read_file(const fs::path &p, std::string *bytes)
{
    std::string error;
    return tool_file_read(p.string(), bytes, &error);
}

// The sub-menus the root's tiles open, read with their files. False with the reason.
bool submenus_read(const fs::path &root, const std::vector<root_game> &games,
                   std::vector<submenu> *out, std::string *error)
{
    for (const root_game &g : games) {
        if (g.opens.empty())
            continue;
        submenu s;
        s.dos_path = g.opens;
        s.label = g.name;
        s.dir = host_dir_of(root, g.opens);
        if (s.dir.empty())
            continue;   // a tile whose directory is gone opens nothing scan can add to
        const fs::path file = s.dir / "DATABASE.TXT";
        const std::string found = name_in(s.dir, "DATABASE.TXT");
        if (found.empty())
            continue;
        if (!read_file(s.dir / found, &s.bytes)) {
            *error = "cannot read " + file.string();
            return false;
        }
        const std::vector<tool_database_line> lines = tool_database_lines(s.bytes);
        bool fault = false, any_name = false;
        for (const tool_database_line &l : lines) {
            fault = fault || l.role == TOOL_LINE_FAULT;
            any_name = any_name || l.role == TOOL_LINE_NAME;
            if (!s.tagged && l.role == TOOL_LINE_COMMENT)
                s.tagged = tag_parse(l.text, &s.tag);
        }
        llist read = tool_database_read((s.dir / found).c_str());
        s.games = tool_games_expected_of(&read);
        brivane_database_items_free(&read);
        if (fault || (s.games.empty() && any_name)) {
            *error = (s.dir / found).string() +
                     " does not read (see the reader's message above): mend it first, "
                     "brivane-tool check tells what the launcher makes of it";
            return false;
        }
        out->push_back(std::move(s));
    }
    return true;
}

// A game to place: one scan added, or one of the root's that moves.
struct placed {
    std::string key;
    std::string name;
    std::string genre;
    bool favourite;
    std::string block;
    tool_game_expected expected;
};

// The games of one group cut into runs of at most a grid each, at a change of the first
// letter where the run stays at least half full, else of the first two, else three.
struct run {
    size_t from, to;
    int level_before, level_after;
};

std::vector<run> runs_of(const std::vector<const placed *> &games)
{
    std::vector<run> runs;
    size_t i = 0;
    int level_before = 1;
    while (i < games.size()) {
        const size_t limit = std::min(games.size(), i + GRID);
        size_t j = limit;
        int level = 1;
        if (limit < games.size()) {
            j = 0;
            for (level = 1; level <= PREFIX_LEVELS && !j; level++) {
                for (size_t k = limit; k > i; k--) {
                    if (prefix(games[k - 1]->key, level) != prefix(games[k]->key, level)) {
                        if (k - i >= GRID / 2 || level == PREFIX_LEVELS)
                            j = k;
                        break;
                    }
                }
            }
            level--;
            if (!j) {
                j = limit;
                level = PREFIX_LEVELS;
            }
        }
        runs.push_back({i, j, level_before, level});
        level_before = level;
        i = j;
    }
    return runs;
}

// A DOS name for a sub-menu's directory from its label, not yet used under MENUS.
std::string dir_name_make(const std::string &label, std::set<std::string> *taken)
{
    std::string base;
    for (unsigned char c : label) {
        if (std::isalnum(c) || c == '-')
            base += static_cast<char>(std::toupper(c));
    }
    if (base.empty())
        base = "MENU";
    base.resize(std::min<size_t>(base.size(), 8));
    std::string name = base;
    for (int n = 1; taken->count(name); n++) {
        const std::string suffix = "~" + std::to_string(n);
        name = base.substr(0, 8 - suffix.size()) + suffix;
    }
    taken->insert(name);
    return name;
}

// The label's text drawn in the font at scale into rgb (TILE_W x TILE_H), centred at y_centre.
void label_draw(const chr_font *font, const std::string &label, int scale, int y_centre,
                std::vector<uint8_t> *rgb)
{
    const int space = chr_font_space_advance(font);
    int width = 0;
    for (unsigned char c : label)
        width += (c >= CHR_FONT_FIRST_GLYPH && c < CHR_FONT_FIRST_GLYPH + CHR_FONT_GLYPHS)
                     ? font->file_image[2 + 3 * (c - CHR_FONT_FIRST_GLYPH)] + 1
                     : space;
    int x = (TILE_W - width * scale) / 2;
    const int top = y_centre - chr_font_line_height(font) * scale / 2;
    for (unsigned char c : label) {
        if (c < CHR_FONT_FIRST_GLYPH || c >= CHR_FONT_FIRST_GLYPH + CHR_FONT_GLYPHS) {
            x += space * scale;
            continue;
        }
        const int g = c - CHR_FONT_FIRST_GLYPH;
        const uint8_t *d = font->file_image + 2 + 3 * g;
        const uint8_t *bitmap = font->glyph_bitmaps[g];
        for (int i = 0; i < d[0]; i++) {
            for (int r = 0; r < d[2]; r++) {
                if (!bitmap[i * d[2] + r])
                    continue;
                for (int sy = 0; sy < scale; sy++) {
                    for (int sx = 0; sx < scale; sx++) {
                        for (int shadow = 1; shadow >= 0; shadow--) {
                            const int px = x + i * scale + sx + shadow;
                            const int py = top + (d[1] + r) * scale + sy + shadow;
                            if (px < 0 || py < 0 || px >= TILE_W || py >= TILE_H)
                                continue;
                            uint8_t *p = rgb->data() + 3 * (py * TILE_W + px);
                            const uint8_t v = shadow ? 0 : 255;
                            p[0] = p[1] = p[2] = v;
                        }
                    }
                }
            }
        }
        x += (d[0] + 1) * scale;
    }
}

// The tile of a sub-menu: its label large on a colour of its own, over small copies of the
// pictures of its first games; made into a ---GRAPHIC--- section as tile makes one from an
// image. False with the reason when it cannot be made.
bool tile_picture_make(const std::string &label, int hue, const std::vector<placed> &games,
                       const std::vector<size_t> &members, const std::string &font_path,
                       const std::string &line_end, std::string *section,
                       std::vector<uint8_t> *pixels, std::string *error)
{
    static const uint8_t HUES[][3] = {{0x20, 0x40, 0xA0}, {0x90, 0x30, 0x30}, {0x20, 0x80, 0x40},
                                      {0x80, 0x50, 0x10}, {0x60, 0x20, 0x80}, {0x10, 0x70, 0x80}};
    const uint8_t *colour = HUES[hue % 6];
    std::vector<uint8_t> rgb(3 * TILE_W * TILE_H);
    for (int y = 0; y < TILE_H; y++) {
        for (int x = 0; x < TILE_W; x++) {
            uint8_t *p = rgb.data() + 3 * (y * TILE_W + x);
            for (int c = 0; c < 3; c++)
                p[c] = static_cast<uint8_t>(colour[c] * (TILE_H + 12 - y / 2) / (TILE_H + 12));
        }
    }
    // Three pictures of 24 by 12, each pixel the middle one of its 3 by 3 of the tile.
    int shown_pictures = 0;
    for (size_t m : members) {
        const std::vector<uint8_t> &picture = games[m].expected.picture;
        if (picture.size() != static_cast<size_t>(TILE_GRAPHIC_SIZE) || shown_pictures == 3)
            continue;
        const int x0 = 1 + 25 * shown_pictures++;
        for (int y = 0; y < 12; y++) {
            for (int x = 0; x < 24; x++) {
                uint8_t shade[3];
                tool_colour332_shown(picture[static_cast<size_t>((3 * x + 1) * TILE_H + 3 * y + 1)],
                                     shade);
                std::memcpy(rgb.data() + 3 * ((TILE_H - 12 + y) * TILE_W + x0 + x), shade, 3);
            }
        }
    }
    chr_font *font = chr_font_load(font_path.c_str());
    if (!font) {
        *error = "cannot load the font " + font_path;
        return false;
    }
    auto width_of = [&](const std::string &text) {
        int width = 0;
        for (unsigned char c : text)
            width += (c >= CHR_FONT_FIRST_GLYPH && c < CHR_FONT_FIRST_GLYPH + CHR_FONT_GLYPHS)
                         ? font->file_image[2 + 3 * (c - CHR_FONT_FIRST_GLYPH)] + 1
                         : chr_font_space_advance(font);
        return width;
    };
    const int centre = shown_pictures ? (TILE_H - 12) / 2 : TILE_H / 2;
    const size_t space = label.rfind(' ');
    if (width_of(label) * 2 <= TILE_W - 4) {
        label_draw(font, label, 2, centre, &rgb);
    } else if (width_of(label) <= TILE_W - 4 || space == std::string::npos) {
        label_draw(font, label, 1, centre, &rgb);
    } else {
        // Too long for one line: two, split at the last space ("Role-Playing" over "A-L").
        const int half = chr_font_line_height(font) / 2;
        label_draw(font, label.substr(0, space), 1, centre - half, &rgb);
        label_draw(font, label.substr(space + 1), 1, centre + half, &rgb);
    }
    chr_font_free(font);

    std::vector<uint8_t> png;
    if (!picture_png_encode(TILE_W, TILE_H, rgb.data(), &png)) {
        *error = "the picture of " + label + " does not encode";
        return false;
    }
    const char *tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/brivane-tile-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        *error = "cannot make a picture file in " + std::string(tmp && *tmp ? tmp : "/tmp") + ": " +
                 std::strerror(errno);
        return false;
    }
    const bool written = write(fd, png.data(), png.size()) == static_cast<ssize_t>(png.size());
    close(fd);
    const bool made = written && tool_tile_section_make(name, TOOL_TILE_MODE_BEST, false, line_end,
                                                        section, pixels, error);
    if (!written)
        *error = "cannot write a picture file in " + std::string(tmp && *tmp ? tmp : "/tmp");
    unlink(name.c_str());
    return made;
}

std::string header_of(const std::string &label, const group_tag &tag, const std::string &e)
{
    return "--- " + label + ": a sub-menu of the collection, made by brivane-tool scan --split." +
           e + "--- Esc in it goes back to the menu that opened it. A later scan adds new" + e +
           "--- games to the sub-menu the line below names them for: keep it." + e + tag_line(tag) +
           e + e;
}

// bytes with blocks after them, its last game closed first.
std::string appended(const std::string &bytes, const std::vector<std::string> &blocks,
                     const std::string &e)
{
    std::string result = bytes;
    if (!result.empty() && result.back() != '\n')
        result += e;
    bool open = false;
    for (const tool_database_line &l : tool_database_lines(result)) {
        if (l.role != TOOL_LINE_BLANK && l.role != TOOL_LINE_COMMENT)
            open = l.role != TOOL_LINE_ENDGAME;
    }
    if (open && !blocks.empty())
        result += "---ENDGAME---" + e;
    for (const std::string &b : blocks) {
        const bool after_blank =
            result.empty() || result.size() < e.size() * 2 ||
            result.compare(result.size() - 2 * e.size(), 2 * e.size(), e + e) == 0;
        result += (after_blank ? "" : e) + b;
    }
    return result;
}

std::string font_of(const fs::path &root)
{
    const std::string found = name_in(root, "VEVA12.CHR");
    return found.empty() ? tool_font_default_path() : (root / found).string();
}

// Copies from to to unless to is there; false with the reason.
bool copy_beside(const fs::path &from, const fs::path &to, std::string *error)
{
    std::error_code e;
    if (fs::exists(to, e) || !fs::exists(from, e))
        return true;
    std::string bytes;
    if (!tool_file_read(from.string(), &bytes, error))
        return false;
    return tool_file_write_replacing(to.string(), std::vector<uint8_t>(bytes.begin(), bytes.end()),
                                     error);
}

// Reads bytes back with the launcher's reader through a file of their own in the temporary
// directory: true when they give exactly the games expected. False with the reason.
bool bytes_read_back(const std::string &bytes, const std::vector<tool_game_expected> &expected,
                     std::string *error)
{
    const char *tmp = std::getenv("TMPDIR");
    const std::string dir = tmp && *tmp ? tmp : "/tmp";
    std::string name = dir + "/brivane-split-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        *error = "cannot make a file in " + dir + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    const bool written = close(fd) == 0 && done == bytes.size();
    const bool read = written && tool_database_reads_back(name, expected, error);
    if (!written)
        *error = "cannot write a file in " + dir + ": " + std::strerror(errno);
    unlink(name.c_str());
    return read;
}

// Directories made by this run, removed with what is in them unless kept.
struct directories_made {
    std::vector<fs::path> paths;
    bool kept = false;
    directories_made() = default;
    directories_made(const directories_made &) = delete;
    directories_made &operator=(const directories_made &) = delete;
    ~directories_made()
    {
        if (kept)
            return;
        for (auto p = paths.rbegin(); p != paths.rend(); ++p) {
            std::error_code ignored;
            fs::remove_all(*p, ignored);
        }
    }
};

int failure(const std::string &message)
{
    std::fprintf(stderr, "brivane-tool scan: %s\n", message.c_str());
    return 1;
}

}   // namespace

std::string tool_split_submenu_of(const std::string &line)
{
    std::string u = upper(line);
    u.erase(0, u.find_first_not_of("@ \t"));
    const size_t opener = std::strlen(OPENER);
    if (u.rfind(OPENER, 0) != 0 || u.size() <= opener || (u[opener] != ' ' && u[opener] != '\t'))
        return "";
    std::string dir = u.substr(opener);
    dir.erase(0, dir.find_first_not_of(" \t"));
    dir = dir.substr(0, dir.find_first_of(" \t"));
    if (dir.size() >= 2 && dir[1] == ':')
        dir.erase(0, 2);
    if (dir.empty() || dir[0] != '\\')
        return "";
    while (dir.size() > 1 && dir.back() == '\\')
        dir.pop_back();
    return dir;
}

bool tool_split_present(const std::string &into, const std::string &root_bytes,
                        std::vector<std::string> *present, std::map<std::string, int> *names,
                        std::string *error)
{
    std::vector<submenu> submenus;
    if (!submenus_read(root_of(into), root_games_of(root_bytes), &submenus, error))
        return false;
    for (const submenu &s : submenus) {
        for (const tool_database_line &l : tool_database_lines(s.bytes)) {
            if (l.role == TOOL_LINE_COMMAND) {
                const std::string cd = tool_cd_target(l.text);
                if (!cd.empty())
                    present->push_back(cd);
            }
            // A favourite stands in its own sub-menu too: one name, one game.
            if (l.role == TOOL_LINE_NAME && !s.tag.favourites)
                (*names)[l.text]++;
        }
    }
    return true;
}

int tool_split_write(const std::string &into, const std::string &root_bytes, tool_split_kind kind,
                     const std::string &dir_dos, const std::map<std::string, tool_split_tags> &tags,
                     const std::vector<tool_scan_game> &added, const std::string &e, bool dry_run)
{
    const fs::path root = root_of(into);
    const std::vector<root_game> games = root_games_of(root_bytes);
    std::vector<submenu> submenus;
    std::string error;
    if (!submenus_read(root, games, &submenus, &error))
        return failure(error);
    std::vector<tool_game_expected> root_expected;
    if (!games.empty()) {
        llist read = tool_database_read(into.c_str());
        root_expected = tool_games_expected_of(&read);
        brivane_database_items_free(&read);
    }

    // The root's games of the folder scanned move into the sub-menus, their lines as they are.
    std::vector<placed> all;
    std::vector<bool> moves(games.size(), false);
    const std::string below = dir_dos + "\\";
    for (size_t i = 0; i < games.size(); i++) {
        const root_game &g = games[i];
        auto in_dir = std::find_if(g.cds.begin(), g.cds.end(),
                                   [&](const std::string &cd) { return cd.rfind(below, 0) == 0; });
        // Only a root without sub-menus gives up its games: later, what stands there by hand
        // stays.
        if (!submenus.empty() || !g.opens.empty() || in_dir == g.cds.end())
            continue;
        moves[i] = true;
        const std::string rest = in_dir->substr(below.size());
        const auto tag = tags.find(below + rest.substr(0, rest.find('\\')));
        placed p{key_of(g.name),
                 g.name,
                 tag == tags.end() ? "" : tag->second.genre,
                 tag != tags.end() && tag->second.favourite,
                 root_bytes.substr(g.start, g.end - g.start),
                 static_cast<size_t>(g.index) < root_expected.size()
                     ? root_expected[static_cast<size_t>(g.index)]
                     : tool_game_expected{}};
        all.push_back(std::move(p));
    }
    if (submenus.empty() && games.size() + added.size() <= GRID)
        return TOOL_SPLIT_NOT_NEEDED;
    for (const tool_scan_game &g : added)
        all.push_back({key_of(g.name), g.name, g.genre, g.favourite, g.block, g.expected});

    // By genre only when the metadata gives some: else every game would be Other.
    if (kind == TOOL_SPLIT_GENRE && submenus.empty() &&
        std::none_of(all.begin(), all.end(), [](const placed &p) { return !p.genre.empty(); })) {
        std::fprintf(stderr, "brivane-tool scan: the metadata gives no genre: the games are "
                             "split by their names\n");
        kind = TOOL_SPLIT_LETTERS;
    }
    // Groups: every game by its genre (or all in one), favourites once more in their own.
    auto group_of = [&](const placed &p, bool favourites) {
        group_tag t;
        t.favourites = favourites;
        if (!favourites && kind == TOOL_SPLIT_GENRE)
            t.genre = p.genre.empty() ? OTHER_GENRE : p.genre;
        return t;
    };
    std::vector<std::pair<group_tag, std::vector<size_t>>> groups;
    auto group_add = [&](const group_tag &t, size_t i) {
        for (auto &[tag, members] : groups) {
            if (same_group(tag, t)) {
                members.push_back(i);
                return;
            }
        }
        groups.push_back({t, {i}});
    };
    for (size_t i = 0; i < all.size(); i++) {
        group_add(group_of(all[i], false), i);
        if (all[i].favourite)
            group_add(group_of(all[i], true), i);
    }
    std::sort(groups.begin(), groups.end(), [](const auto &a, const auto &b) {
        if (a.first.favourites != b.first.favourites)
            return a.first.favourites;
        return upper(a.first.genre) < upper(b.first.genre);
    });

    std::set<std::string> taken;
    const std::string menus_name = name_in(root, MENUS);
    const fs::path menus = root / (menus_name.empty() ? MENUS : menus_name);
    if (DIR *d = opendir(menus.c_str())) {
        while (const dirent *entry = readdir(d))
            taken.insert(upper(entry->d_name));
        closedir(d);
    }
    const std::string font = font_of(root);
    std::vector<std::string> tiles;   // the root's new tiles
    std::vector<tool_game_expected> tiles_expected;
    int hue = 0;
    for (auto &group : groups) {
        // Named, not bound: the lambdas below take them.
        const group_tag &tag = group.first;
        std::vector<size_t> &members = group.second;
        std::stable_sort(members.begin(), members.end(), [&](size_t a, size_t b) {
            return all[a].key != all[b].key ? all[a].key < all[b].key : all[a].name < all[b].name;
        });
        std::vector<submenu *> own;
        for (submenu &s : submenus) {
            if (s.tagged && same_group(s.tag, tag))
                own.push_back(&s);
        }
        std::stable_sort(own.begin(), own.end(),
                         [](const submenu *a, const submenu *b) { return a->tag.lo < b->tag.lo; });
        const std::string group_label = tag.favourites      ? FAVOURITES
                                        : tag.genre.empty() ? ""
                                                            : tag.genre;
        auto make = [&](const std::string &label, const std::string &lo) {
            submenu s;
            s.label = label;
            s.tag = tag;
            s.tag.lo = lo;
            s.tagged = true;
            s.made = true;
            const std::string dir = dir_name_make(label, &taken);
            s.dos_path = "\\" + std::string(MENUS) + "\\" + dir;
            s.dir = menus / dir;
            s.bytes = header_of(label, s.tag, e);
            submenus.push_back(std::move(s));
            return submenus.size() - 1;
        };
        if (own.empty()) {
            // A new group: its games cut into runs that each fit a grid.
            std::vector<const placed *> sorted;
            for (size_t m : members)
                sorted.push_back(&all[m]);
            const std::vector<run> runs = runs_of(sorted);
            for (size_t r = 0; r < runs.size(); r++) {
                const run &u = runs[r];
                // Both ends as finely as the finer cut needs: "Ma", "Me-Mz", not "M-Ma".
                const int level = std::max(u.level_before, u.level_after);
                const std::string first = prefix(sorted[u.from]->key, level);
                const std::string last = prefix(sorted[u.to - 1]->key, level);
                std::string range = shown(first) + (first == last ? "" : "-" + shown(last));
                std::string label = runs.size() == 1 && !group_label.empty() ? group_label
                                    : group_label.empty()                    ? range
                                                          : group_label + " " + range;
                const size_t at =
                    make(label, r == 0 ? "" : prefix(sorted[u.from]->key, u.level_before));
                for (size_t k = u.from; k < u.to; k++)
                    submenus[at].blocks.push_back(sorted[k]->block),
                        submenus[at].games.push_back(sorted[k]->expected);
            }
            continue;
        }
        for (size_t m : members) {
            // The last sub-menu whose range starts at or before the game, the first of those
            // with that start that has room; a new one beside them when all are full.
            size_t pick = 0;
            for (size_t k = 0; k < own.size(); k++) {
                if (own[k]->tag.lo <= all[m].key)
                    pick = k;
            }
            const std::string lo = own[pick]->tag.lo;
            submenu *target = nullptr;
            int same = 0;
            for (submenu *s : own) {
                if (s->tag.lo != lo)
                    continue;
                same++;
                if (!target && s->games.size() < GRID)
                    target = s;
            }
            if (!target) {
                const size_t at = make(own[pick]->label + " " + std::to_string(same + 1), lo);
                // own holds pointers into submenus, which may have moved.
                own.clear();
                for (submenu &s : submenus) {
                    if (s.tagged && same_group(s.tag, tag))
                        own.push_back(&s);
                }
                std::stable_sort(own.begin(), own.end(), [](const submenu *a, const submenu *b) {
                    return a->tag.lo < b->tag.lo;
                });
                target = &submenus[at];
            }
            target->blocks.push_back(all[m].block);
            target->games.push_back(all[m].expected);
        }
    }
    // The root: without the games that moved, with a tile for each new sub-menu.
    std::string root_after;
    size_t at = 0;
    for (size_t i = 0; i < games.size(); i++) {
        if (!moves[i])
            continue;
        root_after += root_bytes.substr(at, games[i].start - at);
        at = games[i].end;
        // The blank line after the game goes with it.
        while (at < root_bytes.size() && (root_bytes[at] == '\r' || root_bytes[at] == '\n'))
            at++;
    }
    root_after += root_bytes.substr(at);
    std::vector<tool_game_expected> expected_root;
    for (size_t i = 0; i < games.size(); i++) {
        if (!moves[i] && static_cast<size_t>(games[i].index) < root_expected.size())
            expected_root.push_back(root_expected[static_cast<size_t>(games[i].index)]);
    }
    for (submenu &s : submenus) {
        if (!s.made)
            continue;
        std::vector<size_t> members;
        std::vector<placed> pictures;
        for (const tool_game_expected &g : s.games)
            pictures.push_back({"", g.name, "", false, "", g});
        for (size_t k = 0; k < pictures.size(); k++)
            members.push_back(k);
        std::string section;
        std::vector<uint8_t> pixels;
        if (!tile_picture_make(s.label, hue++, pictures, members, font, e, &section, &pixels,
                               &error))
            return failure(error);
        tiles.push_back(s.label + e + "---ACTION--- Open" + e + OPENER + " " + s.dos_path + e +
                        section + "---ENDGAME---" + e);
        tiles_expected.push_back({s.label, 1, pixels});
    }
    if (expected_root.size() + tiles.size() > GRID)
        return failure("the root would hold " + std::to_string(expected_root.size()) +
                       " games and " + std::to_string(tiles.size()) +
                       " new sub-menus, more than the " + std::to_string(GRID) + " of a grid; " +
                       into + " is left as it was");

    if (dry_run) {
        for (const submenu &s : submenus) {
            if (!s.blocks.empty())
                std::printf("%s\t%s\t%zu games%s\n", s.dos_path.c_str(), s.label.c_str(),
                            s.games.size(), s.made ? " (new)" : "");
        }
        return 0;
    }

    // Every file as it will be, read back before any is written.
    std::vector<std::tuple<fs::path, std::string, std::vector<tool_game_expected>>> writes;
    for (submenu &s : submenus) {
        if (s.blocks.empty())
            continue;
        const std::string result = appended(s.bytes, s.blocks, e);
        if (!bytes_read_back(result, s.games, &error))
            return failure("the sub-menu " + s.dos_path + " would not read back as written (" +
                           error + "); nothing is written");
        writes.push_back({s.dir / "DATABASE.TXT", result, s.games});
    }
    expected_root.insert(expected_root.end(), tiles_expected.begin(), tiles_expected.end());
    const std::string root_result = appended(root_after, tiles, e);
    if (root_result != root_bytes && !bytes_read_back(root_result, expected_root, &error))
        return failure("the root would not read back as written (" + error + "); " + into +
                       " is left as it was");
    // The directories made for new sub-menus go again when a later step fails (out of memory
    // included): without the root's tiles they would be opened by nothing.
    directories_made made_here;
    for (const submenu &s : submenus) {
        if (!s.made)
            continue;
        std::error_code ec;
        if (!fs::exists(menus, ec))
            made_here.paths.push_back(menus);
        made_here.paths.push_back(s.dir);
        fs::create_directories(s.dir, ec);
        if (ec)
            return failure("cannot make the directory " + s.dir.string() + ": " + ec.message());
        if (!copy_beside(font, s.dir / "VEVA12.CHR", &error))
            return failure(error);
        // The settings (theme, calibration) carry over once; each menu then keeps its own.
        const std::string settings = name_in(root, "BRIVANE.INI");
        if (!settings.empty() && !copy_beside(root / settings, s.dir / "BRIVANE.INI", &error))
            return failure(error);
    }
    // Each file is read back once more where it is written, before it takes the old one's place.
    auto check_of = [](const std::vector<tool_game_expected> &expected) {
        return [&expected](const std::string &path, std::string *why) {
            return tool_database_reads_back(path, expected, why);
        };
    };
    for (const auto &[path, bytes, expected] : writes) {
        const std::string found = name_in(path.parent_path(), "DATABASE.TXT");
        const fs::path target = path.parent_path() / (found.empty() ? "DATABASE.TXT" : found);
        if (!tool_file_write_replacing(target.string(),
                                       std::vector<uint8_t>(bytes.begin(), bytes.end()), &error,
                                       check_of(expected)))
            return failure(error);
    }
    if (root_result != root_bytes &&
        !tool_file_write_replacing(into,
                                   std::vector<uint8_t>(root_result.begin(), root_result.end()),
                                   &error, check_of(expected_root)))
        return failure(error);
    made_here.kept = true;
    size_t changed = 0, made = 0;
    for (const submenu &s : submenus) {
        changed += !s.blocks.empty();
        made += s.made;
    }
    if (changed)
        std::fprintf(stderr,
                     "brivane-tool scan: %zu games placed in %zu sub-menus (%zu new) under %s\n",
                     all.size(), changed, made, menus.c_str());
    return 0;
}
