// import: the readers' common ground: which reader a file needs, where the front-ends keep
// their files, the paths of an entry followed inside the collection (in any case, as the
// files come from systems whose names have none) and what they say merged per game folder.
#include "import.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "tool.h"

namespace {

namespace fs = std::filesystem;

// Host file names in any case, as the files of a system without case name them.
std::string upper(std::string s)
{
    // The cast to unsigned char comes first because toupper is undefined for the negative values a
    // plain char can hold, such as the bytes of UTF-8 names.
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The length test must come first: with s shorter than end, the subtraction would wrap around and
// compare would throw.
bool ends_with(const std::string &s, const std::string &end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// stat follows links, so a link to a folder counts as one; a path that cannot be looked up counts
// as no folder.
bool is_folder(const fs::path &p)
{
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_plain_file(const fs::path &p)
{
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The entry of dir named name in any case: the exact one first. Empty when there is none.
std::string name_in(const fs::path &dir, const std::string &name)
{
    // lstat does not follow the link, so even a broken one counts as there; path_follow judges
    // later where it leads.
    struct stat st {};
    if (lstat((dir / name).c_str(), &st) == 0)
        return name;
    const std::string wanted = upper(name);
    // The names come sorted, so when several differ only in case and none is exact, the same one
    // wins on every run.
    for (const std::string &n : import_names_in(dir)) {
        if (upper(n) == wanted)
            return n;
    }
    return "";
}

// Compares the names alone, without the disk: /c/games/doom against /c/games gives doom, while
// /c/other gives ../other. A path equal to root gives "." and counts as inside, so callers that
// must tell it apart compare the two first.
bool inside(const fs::path &p, const fs::path &root)
{
    const fs::path relative = p.lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

// The host path that text names, relative paths counting from base, followed in any case;
// false with the reason in *why when it is empty, a drive's path from another system, leaves
// the collection (by "..", from the start or through a link) or is not there.
bool path_follow(const std::string &text, const std::string &base, const import_place &place,
                 fs::path *out, std::string *why)
{
    std::string t = text;
    std::replace(t.begin(), t.end(), '\\', '/');
    // On text of white space alone the first search gives npos and empties t; the second then
    // gives npos + 1, which is 0, so erase stays in range and the empty test below answers.
    t.erase(0, t.find_first_not_of(" \t\r\n"));
    t.erase(t.find_last_not_of(" \t\r\n") + 1);
    if (t.empty()) {
        *why = "an empty path";
        return false;
    }
    // C:\GAMES\DOOM would otherwise be taken for a relative path and looked for under base.
    if (t.size() >= 2 && std::isalpha(static_cast<unsigned char>(t[0])) && t[1] == ':') {
        *why = "the path " + text + " is on a drive of another system, outside the collection";
        return false;
    }
    const fs::path root(place.root);
    // Normalising resolves each ".." before the check below: with the root /c, /c/games/../../x
    // becomes /x and is refused before any folder is searched.
    const fs::path wanted = (t[0] == '/' ? fs::path(t) : fs::path(base) / t).lexically_normal();
    if (wanted != root && !inside(wanted, root)) {
        *why = "the path " + text + " leaves the collection (" + place.root + "): refused";
        return false;
    }
    fs::path at = root;
    // Walks down from root one name at a time, swapping each for its spelling on disk. The root
    // itself gives "." and a trailing slash gives an empty part; neither names an entry.
    for (const fs::path &part : wanted.lexically_relative(root)) {
        if (part == "." || part.empty())
            continue;
        const std::string found = name_in(at, part.string());
        if (found.empty()) {
            *why = "the path " + text + " is not there";
            return false;
        }
        at /= found;
    }
    std::error_code e;
    // The check above saw only names, so the links are resolved here and the result is held to
    // root again. This is why root must itself be free of links: otherwise nothing real would lie
    // inside it.
    const fs::path real = fs::canonical(at, e);
    if (e || (real != root && !inside(real, root))) {
        *why = e ? "the path " + text + " does not read"
                 : "the path " + text + " leads out of the collection through a link: refused";
        return false;
    }
    *out = at;
    // The caller gets the path as walked, not the resolved one, so a game folder that is a link
    // keeps its name inside the collection.
    return true;
}

// The picture, program or settings path of an entry into *field, or a warning.
void field_follow(const import_entry &entry, const std::string &what, const std::string &text,
                  const import_place &place, const fs::path &within, std::string *field,
                  import_set *set)
{
    // A field already filled stays, and its later rivals are not even checked. A path that fails
    // below leaves the field empty, so a later entry can still fill it.
    if (text.empty() || !field->empty())
        return;
    fs::path p;
    std::string why;
    const std::string where = entry.file + ":" + std::to_string(entry.line) + ": ";
    if (!path_follow(text, entry.base, place, &p, &why)) {
        set->warnings.push_back(where + "the " + what + ": " + why);
        return;
    }
    if (!is_plain_file(p)) {
        set->warnings.push_back(where + "the " + what + " " + text + " is not a file");
        return;
    }
    // An empty within sets no limit beyond the collection; only the program is held to its game's
    // folder.
    if (!within.empty() && !inside(p, within)) {
        set->warnings.push_back(where + "the " + what + " " + text + " is not inside " +
                                within.string());
        return;
    }
    *field = p.string();
}

// The description in lines of at most width characters.
std::vector<std::string> lines_wrapped(const std::string &text, size_t width, size_t most)
{
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    // After this each character is one byte and words are one space apart, so sizes are widths and
    // no word is empty.
    const std::string flat = import_text_ascii(text);
    while (at < flat.size() && lines.size() < most) {
        size_t end = flat.find(' ', at);
        if (end == std::string::npos)
            end = flat.size();
        // A word longer than width is cut, not carried on: of 80 letters at width 72 the last 8
        // are lost.
        std::string word = flat.substr(at, std::min(end - at, width));
        at = end + 1;
        // The 1 is the joining space: at width 72 a line of 66 takes a word of 5 (66 + 1 + 5 =
        // 72), but not one of 6.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty() && lines.size() < most)
        lines.push_back(line);
    return lines;
}

// What U+00C0 to U+00FF become: the letter without its accent, or nothing.
constexpr const char *LATIN1_LETTERS =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";

}   // namespace

// The description keeps to five lines of 72 characters, which read as comment lines.
constexpr size_t NOTES_WIDTH = 72;
constexpr size_t NOTES_LINES = 5;

// The game's path is settled first, and a failure there drops the whole entry with one warning.
// After that, fields are merged one by one, so calling order decides: the first entry to give a
// value keeps it.
void import_entry_take(const import_entry &entry, const import_place &place, import_set *set)
{
    const std::string where = entry.file + ":" + std::to_string(entry.line);
    fs::path game;
    std::string why;
    if (!path_follow(entry.path, entry.base, place, &game, &why)) {
        set->warnings.push_back(where + ": the game " + entry.name + ": " + why);
        return;
    }
    const fs::path games(place.games);
    const fs::path relative = game.lexically_relative(games);
    // The folder of games itself passes inside() as ".", so it is ruled out by the comparison.
    if (game == games || !inside(game, games)) {
        set->warnings.push_back(where + ": the game " + entry.name + " (" + entry.path +
                                ") is not in " + place.games);
        return;
    }
    // The first part below games names the game: games/DOOM/BIN/DOOM.EXE belongs to DOOM.
    const std::string folder = relative.begin()->string();
    if (!is_folder(games / folder)) {
        set->warnings.push_back(where + ": the game " + entry.name + " (" + entry.path +
                                ") is a file of its own, not a game folder");
        return;
    }
    // This creates the game when it is new, so it comes after the checks; a refused entry leaves
    // no blank game in the set.
    import_game &g = set->games[folder];
    if (g.where.empty())
        g.where = where;
    if (g.name.empty())
        g.name = import_text_trimmed(entry.name);
    // Front-ends give several genres in one field: "Action; Platform", "Action / Platform".
    if (g.genre.empty())
        g.genre = import_text_ascii(
            import_text_trimmed(entry.genre.substr(0, entry.genre.find_first_of(";,/"))));
    // Flags add up instead of keeping the first value: one entry saying yes is enough, and a later
    // no does not undo it.
    g.favourite = g.favourite || entry.favourite;
    g.hidden = g.hidden || entry.hidden;
    if (g.notes.empty())
        g.notes = lines_wrapped(entry.notes, NOTES_WIDTH, NOTES_LINES);
    field_follow(entry, "picture", entry.image, place, {}, &g.image, set);
    field_follow(entry, "DOSBox settings", entry.dosbox_conf, place, {}, &g.dosbox_conf, set);
    // The game's path is its program when it names a file.
    const std::string program = !entry.program.empty()   ? entry.program
                                : game != games / folder ? entry.path
                                                         : "";
    // Arguments are taken only together with a program accepted from the same entry, so one
    // entry's command line never ends up on another's program.
    if (g.program.empty() && !program.empty()) {
        field_follow(entry, "program", program, place, games / folder, &g.program, set);
        if (!g.program.empty())
            g.arguments = import_text_trimmed(entry.arguments);
    }
}

// Decodes one UTF-8 sequence at a time, then maps its code to ASCII. For the bytes C3 A9, 3
// shifted by 6 plus 0x29 is 0xE9, which is place 41 in LATIN1_LETTERS: e.
std::string import_text_ascii(const std::string &utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        uint32_t code = c;
        size_t length = 1;
        if (c >= 0xC0 && c < 0xE0)
            length = 2, code = c & 0x1Fu;
        else if (c >= 0xE0 && c < 0xF0)
            length = 3, code = c & 0x0Fu;
        else if (c >= 0xF0 && c < 0xF8)
            length = 4, code = c & 0x07u;
        // A byte of 0x80 or more that starts no sequence still has length 1, which marks it
        // invalid.
        bool valid = c < 0x80 || length > 1;
        for (size_t k = 1; k < length && valid; k++) {
            const unsigned char n =
                i + k < utf8.size() ? static_cast<unsigned char>(utf8[i + k]) : 0;
            // Following bytes must look like 10xxxxxx. The 0 put in for bytes past the end fails
            // this, so a sequence cut short at the end is dropped.
            valid = (n & 0xC0) == 0x80;
            code = (code << 6) | (n & 0x3Fu);
        }
        // An invalid start skips just its own byte, so in C3 41 the letter A survives.
        i += valid ? length : 1;
        if (!valid)
            continue;
        std::string piece;
        if (code == '\t' || code == '\r' || code == '\n' || code == 0xA0)
            piece = " ";
        else if (code >= 32 && code <= 126)
            piece = static_cast<char>(code);
        else if (code >= 0xC0 && code <= 0xFF)
            piece = LATIN1_LETTERS[code - 0xC0];
        else if (code == 0x2018 || code == 0x2019 || code == 0xB4)
            piece = "'";
        else if (code == 0x201C || code == 0x201D)
            piece = "\"";
        else if (code == 0x2013 || code == 0x2014)
            piece = "-";
        else if (code == 0x2026)
            piece = "...";
        // Dropping a space at the start or after another one also joins the spaces around a
        // character that was left out.
        if (piece == " " && (out.empty() || out.back() == ' '))
            continue;
        out += piece;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

int import_line_of(const std::string &bytes, size_t offset)
{
    offset = std::min(offset, bytes.size());
    return 1 + static_cast<int>(
                   std::count(bytes.begin(), bytes.begin() + static_cast<long>(offset), '\n'));
}

std::string import_folder_of(const import_place &place, const std::string &name)
{
    const std::string found = name_in(place.games, name);
    // A plain file of that name gives the empty string too.
    return !found.empty() && is_folder(fs::path(place.games) / found) ? found : "";
}

bool import_flag_of(const std::string &text)
{
    const std::string t = upper(import_text_trimmed(text));
    return t == "TRUE" || t == "YES" || t == "1";
}

// The order of the result matters when the files are read in turn, since import_entry_take keeps
// the first value given.
std::vector<std::string> import_files_found(const import_place &place)
{
    std::vector<std::string> found;
    const fs::path games(place.games), root(place.root);
    for (const char *name : {"gamelist.xml", "metadata.pegasus.txt"}) {
        const std::string n = name_in(games, name);
        if (!n.empty() && is_plain_file(games / n))
            found.push_back((games / n).string());
    }
    fs::path at = root;
    for (const char *part : {"Data", "Platforms", "MS-DOS.xml"}) {
        const std::string n = name_in(at, part);
        if (n.empty()) {
            // An empty path marks the chain as broken, so the test after the loop does not take a
            // folder reached halfway for the file.
            at.clear();
            break;
        }
        at /= n;
    }
    if (!at.empty() && is_plain_file(at))
        found.push_back(at.string());
    auto descriptions = [&](const fs::path &dir) {
        const std::string appinfo = name_in(dir, "APPINFO");
        if (appinfo.empty() || !is_folder(dir / appinfo))
            return;
        for (const std::string &n : import_names_in(dir / appinfo)) {
            if (ends_with(upper(n), ".LSM") && is_plain_file(dir / appinfo / n))
                found.push_back((dir / appinfo / n).string());
        }
    };
    descriptions(root);
    for (const std::string &folder : import_names_in(games)) {
        // Folders whose names start with a dot are passed over.
        if (folder[0] != '.' && is_folder(games / folder))
            descriptions(games / folder);
    }
    return found;
}

bool import_file_read(const std::string &path, const import_place &place, import_set *set,
                      std::string *error)
{
    if (!is_plain_file(path)) {
        *error = path + ": not a file that reads";
        return false;
    }
    std::string bytes;
    std::string why;
    if (!tool_file_read(path, &bytes, &why)) {
        *error = path + ": cannot be read";
        return false;
    }
    // The reader works on a copy, which replaces *set only on success; a file that fails halfway
    // leaves neither games nor warnings behind.
    import_set copy = *set;
    const std::string name = upper(fs::path(path).filename().string());
    bool read;
    if (ends_with(name, ".LSM")) {
        read = import_lsm_read(path, bytes, place, &copy, error);
    } else if (ends_with(name, ".PEGASUS.TXT")) {
        read = import_pegasus_read(path, bytes, place, &copy, error);
    } else if (name == "GAMELIST.XML") {
        // This must be tested before the general .XML case, which would match it as well.
        read = import_gamelist_read(path, bytes, place, &copy, error);
    } else if (ends_with(name, ".XML")) {
        read = import_launchbox_read(path, bytes, place, &copy, error);
    } else {
        *error = path + ": of no kind scan reads (gamelist.xml, a LaunchBox platform .xml, "
                        "metadata.pegasus.txt or a .LSM)";
        return false;
    }
    if (read)
        *set = std::move(copy);
    return read;
}

// These cannot fail; a directory that does not read has no names.
std::string import_text_lower(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string import_text_trimmed(const std::string &s)
{
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    // A character that is not white space exists here, so the second search cannot fail.
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// An empty line is returned as one, but a final newline adds no extra line: "a\n" gives just "a".
// A '\r' before the newline stays in the line.
bool import_line_next(const std::string &bytes, size_t *at, std::string *line)
{
    if (*at >= bytes.size())
        return false;
    size_t end = bytes.find('\n', *at);
    if (end == std::string::npos)
        end = bytes.size();
    *line = bytes.substr(*at, end - *at);
    *at = end + 1;
    return true;
}

std::vector<std::string> import_names_in(const fs::path &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        closedir(d);
    }
    // readdir gives names in no fixed order; sorting makes the order of reading, and so which
    // value comes first, repeatable.
    std::sort(names.begin(), names.end());
    return names;
}
