// check: reads a database as the launcher does and lists where its games stand on the grid,
// then warns of what reads but will not work as meant: programs that are not there, games that
// swallow the next one, bytes the font cannot draw or a batch file cannot hold.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "tool.h"

namespace {

namespace fs = std::filesystem;

constexpr const char *CHECK_USAGE =
    "usage: brivane-tool check [FILE] [--root DIR] [--strict]\n"
    "\n"
    "Reads FILE (default: DATABASE.TXT in this directory) with the launcher's own reader\n"
    "and places its games on the grid as the menu will.\n"
    "\n"
    "On success it prints one line per game in the grid's walking order (down each\n"
    "column, then on to the next), the slot first, as the database writes it:\n"
    "  A1 First Game\n"
    "  A2 Second Game\n"
    "then '<n> games on a <w> by <h> grid', and exits 0. Games that found no cell\n"
    "(a grid holds 234) are named on standard error.\n"
    "\n"
    "On failure it prints the reader's own message, the one the launcher prints before\n"
    "it stops, after FILE:LINE: when it stopped at a line, and exits 1.\n"
    "\n"
    "Either way it then warns, on standard error, of what the launcher reads without a\n"
    "word but that will not work as meant, each warning as FILE:LINE: warning: ...\n"
    "  - a byte-order mark at the start (it becomes part of the first line);\n"
    "  - a game's or an action's name with bytes the font cannot draw (only space to '~'):\n"
    "    it shows with letters missing;\n"
    "  - control bytes in a command line (Ctrl-Z ends a batch file for DOS);\n"
    "  - two games of one name;\n"
    "  - a game with no ---ACTION--- (nothing to choose in its pane);\n"
    "  - a line that reads like a game's name among a game's commands, or after the end\n"
    "    of its picture, just before a marker: a ---ENDGAME--- seems missing, and the\n"
    "    next game is swallowed;\n"
    "  - a picture line with characters that are not base64, which shift the picture;\n"
    "  - with --root DIR, the directory DOSBox mounts as C:: each action's commands are\n"
    "    followed from the database's own directory (or DIR's top), CD lines and all, and\n"
    "    every program they run (.COM, .EXE or .BAT, tried in that order when a line names\n"
    "    none) must be there; DOS's and DOSBox's own commands need nothing. A batch file\n"
    "    run without CALL is named too: DOS would not come back from it to the lines that\n"
    "    return to the menu. Lines on another drive are not followed. A tile that opens a\n"
    "    sub-menu (CALL \\RUNBVANE.BAT \\MENUS\\NAME) is followed into it: that menu's\n"
    "    DATABASE.TXT is checked as this one is, its listing after a line naming it, and\n"
    "    it must have the font VEVA12.CHR beside it.\n"
    "\n"
    "  --root DIR   look for the programs the actions run under DIR\n"
    "  --strict     warnings fail the check: exit code 1\n";

// What COMMAND.COM (and DOSBox's shell) does itself, and what DOSBox keeps on its drive Z:.
const char *const INTERNAL_COMMANDS[] = {
    "BREAK", "CALL",     "CD",    "CHDIR",    "CHCP",  "CHOICE", "CLS",     "COPY",   "CTTY",
    "DATE",  "DEL",      "DIR",   "ECHO",     "ERASE", "EXIT",   "FOR",     "GOTO",   "IF",
    "LH",    "LOADHIGH", "MD",    "MKDIR",    "PATH",  "PAUSE",  "PROMPT",  "RD",     "REM",
    "REN",   "RENAME",   "RMDIR", "SET",      "SHIFT", "TIME",   "TYPE",    "VER",    "VERIFY",
    "VOL",   "ATTRIB",   "MOUNT", "IMGMOUNT", "MEM",   "CONFIG", "LOADFIX", "RESCAN", "INTRO",
    "BOOT",  "KEYB",     "MIXER", "LOADROM",
};

// The list does two jobs: it gives the endings to try for a bare name, first match winning, and it
// decides what counts as a program. A file with another ending, such as RUN.TXT, is reported as
// not there even when it exists.
const char *const PROGRAM_EXTENSIONS[] = {"COM", "EXE", "BAT"};   // the order DOS tries them

// Includes '=' because padding ends a picture's text. Blanks are not in it, but lines come here
// stripped, so only a blank inside a line is reported.
constexpr const char *BASE64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

// Warnings are gathered and not printed at once, because those about programs are found in a
// second pass and must be sorted in among the others by line. Their number also decides the exit
// code under --strict.
struct warning {
    int line;
    std::string text;
};

// Folds ASCII letters only, whatever the locale. Bytes from 128 up stay as they are, so two names
// with accented letters match only when those bytes are equal.
std::string upper(std::string s)
{
    for (char &c : s) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

// Compares the whole word in any case: "cd" matches CD, while "CDPLAY" matches nothing and is
// taken for a program. Both name_like and action_follow rely on this answer.
bool is_internal(const std::string &word)
{
    const std::string u = upper(word);
    return std::any_of(std::begin(INTERNAL_COMMANDS), std::end(INTERNAL_COMMANDS),
                       [&](const char *c) { return u == c; });
}

// The bytes of text the font cannot draw, as hex.
std::string undrawable(const std::string &text)
{
    std::string list;
    // Unsigned, so that a byte such as 0xC3 reaches snprintf as 195; a signed char would be
    // negative and print as FFFFFFC3, cut off by the small buffer.
    for (unsigned char c : text) {
        if (c < 32 || c > 126) {
            // The longest piece is a blank, "0x" and two digits, 5 characters and the NUL, so 8
            // bytes hold it. The bytes C3 A9 give "0xC3 0xA9".
            char hex[8];
            std::snprintf(hex, sizeof hex, "%s0x%02X", list.empty() ? "" : " ", c);
            list += hex;
        }
    }
    return list;
}

// Looser than undrawable, as command lines are not drawn by the font: a tab and bytes from 128 up
// pass, and only the other bytes below 32 and the byte 127 are listed.
std::string controls(const std::string &text)
{
    std::string list;
    for (unsigned char c : text) {
        if ((c < 32 && c != '\t') || c == 127) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%s0x%02X", list.empty() ? "" : " ", c);
            list += hex;
        }
    }
    return list;
}

// The first word of a command: up to what COMMAND.COM takes as the end of a command's name.
std::string first_word(const std::string &line)
{
    // Backslash, dot and colon are not among the ends, so a path stays in one piece:
    // "GAMES\RUN.EXE /S" gives "GAMES\RUN.EXE", and "RUN/S" gives "RUN". With no end found, substr
    // takes the whole line.
    size_t end = line.find_first_of(" \t/,;=<>|");
    return line.substr(0, end);
}

// A line that looks like what people write as a game's name, and not like a DOS command: both
// upper and lower case letters, none of the characters of paths, switches and redirections,
// and no internal command first.
bool name_like(const std::string &line)
{
    // "First Game" passes, having both cases and no such character. "RUN FAST" fails for want of a
    // lower-case letter, "Run.exe" for its dot, and "Copy Files" because COPY is an internal
    // command. It is a guess, so callers also look at the line that follows.
    bool lower = false, upper_case = false;
    for (unsigned char c : line) {
        lower |= c >= 'a' && c <= 'z';
        upper_case |= c >= 'A' && c <= 'Z';
        if (std::strchr("\\:./<>|%=", c))
            return false;
    }
    return lower && upper_case && !is_internal(first_word(line));
}

// ---ENDGAME--- is left out on purpose. A swallowed name is followed by its own game's slot,
// action or picture marker, while a mixed-case command just before ---ENDGAME--- is simply the
// last command of its game.
bool is_marker(tool_line_role r)
{
    return r == TOOL_LINE_SLOT || r == TOOL_LINE_ACTION || r == TOOL_LINE_GRAPHIC;
}

// The drive DOSBox mounts as C:, looked up as DOSBox does: each name in any case.
struct dos_drive {
    fs::path root;
    // Keyed by host folder, then by upper-case name; the pair holds the name as the host spells it
    // and whether it is a folder. The host spelling is needed to build paths on a file system that
    // tells cases apart.
    std::map<std::string, std::map<std::string, std::pair<std::string, bool>>> listings;

    // The host names in a folder by their upper-case names, with whether each is a folder.
    const std::map<std::string, std::pair<std::string, bool>> &listing(const fs::path &dir)
    {
        // Each folder is read once and kept for as long as the drive object lives, as many actions
        // look in the same few folders. Files that appear afterwards are not seen.
        auto found = listings.find(dir.string());
        if (found != listings.end())
            return found->second;
        // opendir rather than std::filesystem, whose iterators end the program when memory
        // runs out; a folder that does not read holds nothing.
        std::map<std::string, std::pair<std::string, bool>> names;
        if (DIR *d = opendir(dir.c_str())) {
            while (const dirent *e = readdir(d)) {
                const std::string name = e->d_name;
                struct stat st {};
                // stat follows links, so a link to a folder counts as a folder and CD can lead
                // through it.
                const bool folder = stat((dir / name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
                // emplace keeps the first entry, so when two host names differ only in case, the
                // one readdir gives first stands for both.
                names.emplace(upper(name), std::make_pair(name, folder));
            }
            closedir(d);
        }
        // The reference handed out points into the map. A std::map does not move its elements when
        // others are added, so it stays good while find goes on to list further folders.
        return listings[dir.string()] = names;
    }

    // The host path of the DOS path parts (from the root); false when a part is not there or
    // is not of the kind wanted (a folder for all but the last unless last_is_file).
    bool find(const std::vector<std::string> &parts, bool last_is_file, fs::path *out)
    {
        fs::path at = root;
        for (size_t i = 0; i < parts.size(); i++) {
            const auto &names = listing(at);
            auto it = names.find(parts[i]);
            // For GAMES, RUN.EXE with last_is_file set, i = 0 wants a folder and i = 1 a file. A
            // folder called RUN.EXE is therefore not taken for the program, and without
            // last_is_file each part must be a folder.
            const bool want_folder = !(last_is_file && i + 1 == parts.size());
            if (it == names.end() || it->second.second != want_folder)
                return false;
            at /= it->second.first;
        }
        *out = at;
        return true;
    }
};

// Puts a backslash before each part: GAMES, FOO gives \GAMES\FOO. No parts means the top of the
// drive, written as a lone backslash.
std::string dos_path_text(const std::vector<std::string> &parts)
{
    std::string text;
    for (const std::string &p : parts)
        text += "\\" + p;
    return text.empty() ? "\\" : text;
}

// The DOS path parts of path taken from cwd: absolute from a leading backslash, with . and ..
bool dos_path_resolve(const std::vector<std::string> &cwd, const std::string &path,
                      std::vector<std::string> *out)
{
    // From the folder GAMES\FOO, the path ..\BAR drops FOO and adds BAR, giving GAMES\BAR, while
    // \BAR starts from nothing and gives BAR. An empty path gives cwd back.
    std::vector<std::string> parts =
        path.size() && path[0] == '\\' ? std::vector<std::string>{} : cwd;
    size_t at = 0;
    // The test is <= so that the part after the last backslash is taken too. It may be empty, as
    // in "GAMES\", and empty parts are skipped below.
    while (at <= path.size()) {
        size_t end = path.find('\\', at);
        if (end == std::string::npos)
            end = path.size();
        // Parts are kept in upper case because dos_drive looks them up by its upper-case keys.
        std::string part = upper(path.substr(at, end - at));
        if (part == "..") {
            // A step above the top of the drive fails and leaves *out as the caller had it.
            if (parts.empty())
                return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    *out = parts;
    return true;
}

// Follows one action's commands on the drive: where its CD lines lead and whether each
// program it runs is there.
void action_follow(dos_drive *drive, const std::vector<std::string> &start,
                   const std::string &root_name,
                   const std::vector<const tool_database_line *> &commands,
                   const std::string &action, std::vector<warning> *out)
{
    std::vector<std::string> cwd = start;
    bool elsewhere = false, lost = false;
    for (const tool_database_line *l : commands) {
        std::string line = l->text;
        line.erase(0, line.find_first_not_of("@ \t"));
        const std::string u = upper(line);
        if (u.size() == 2 && u[1] == ':' && u[0] >= 'A' && u[0] <= 'Z') {
            elsewhere = u[0] != 'C';
            if (elsewhere)
                out->push_back({l->number, "\"" + action + "\" changes to drive " + u +
                                               ", which --root does not hold: its lines are not "
                                               "followed"});
            continue;
        }
        if (elsewhere || lost || line.empty() || line[0] == ':')
            continue;
        // The wrapper opens a sub-menu: what is in it is checked on its own.
        if (!tool_split_submenu_of(line).empty())
            continue;
        // CD, CD\PATH and CD.. are all CD to COMMAND.COM.
        size_t cd = u.rfind("CHDIR", 0) == 0 ? 5 : u.rfind("CD", 0) == 0 ? 2 : 0;
        if (cd && (cd == u.size() || std::strchr(" \t\\.", u[cd]))) {
            std::string path = line.substr(cd);
            path.erase(0, path.find_first_not_of(" \t"));
            path = path.substr(0, path.find_first_of(" \t"));
            if (path.size() >= 2 && path[1] == ':') {
                if (upper(path.substr(0, 1)) != "C")
                    continue;   // another drive's current folder: not where the lines run
                path.erase(0, 2);
            }
            if (path.empty())
                continue;
            std::vector<std::string> target;
            fs::path host;
            if (!dos_path_resolve(cwd, path, &target) || !drive->find(target, false, &host)) {
                out->push_back({l->number, "\"" + action + "\" changes to " +
                                               dos_path_text(target.empty() ? cwd : target) +
                                               ", which is not a folder under " + root_name});
                lost = true;
                continue;
            }
            cwd = target;
            continue;
        }
        size_t from = 0;
        while (from <= line.size()) {
            size_t bar = line.find('|', from);
            std::string segment =
                line.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
            from = bar == std::string::npos ? line.size() + 1 : bar + 1;
            segment.erase(0, segment.find_first_not_of("@ \t"));
            std::string word = first_word(segment);
            bool called = false;
            if (upper(word) == "CALL" || upper(word) == "LH" || upper(word) == "LOADHIGH") {
                called = upper(word) == "CALL";
                segment.erase(0, word.size());
                segment.erase(0, segment.find_first_not_of(" \t"));
                word = first_word(segment);
            } else if (upper(word) == "IF" || upper(word) == "FOR") {
                break;   // conditions and loops are not followed
            }
            if (word.empty() || is_internal(word))
                continue;
            std::string program = upper(word);
            if (program.size() >= 2 && program[1] == ':') {
                if (program[0] != 'C')
                    continue;
                program.erase(0, 2);
            }
            size_t slash = program.rfind('\\');
            std::vector<std::string> folder;
            if (!dos_path_resolve(
                    cwd, slash == std::string::npos ? "" : program.substr(0, slash + 1), &folder))
                folder = cwd;
            if (slash == std::string::npos)
                folder = cwd;
            const std::string name = program.substr(slash == std::string::npos ? 0 : slash + 1);
            std::vector<std::string> tried;
            if (name.find('.') != std::string::npos) {
                tried.push_back(name);
            } else {
                for (const char *e : PROGRAM_EXTENSIONS)
                    tried.push_back(name + "." + e);
            }
            std::string found;
            for (const std::string &t : tried) {
                std::vector<std::string> parts = folder;
                parts.push_back(t);
                fs::path host;
                std::string ext = t.substr(t.rfind('.') + 1);
                if (drive->find(parts, true, &host) &&
                    std::any_of(std::begin(PROGRAM_EXTENSIONS), std::end(PROGRAM_EXTENSIONS),
                                [&](const char *e) { return ext == e; })) {
                    found = t;
                    break;
                }
            }
            if (found.empty()) {
                out->push_back({l->number, "\"" + action + "\" runs " + word +
                                               ", which is not in " + dos_path_text(folder) +
                                               " under " + root_name});
            } else if (!called && found.size() > 4 && found.substr(found.size() - 4) == ".BAT") {
                out->push_back({l->number, "\"" + action + "\" runs the batch file " + found +
                                               " without CALL: DOS does not come back from it to "
                                               "the lines that return to the menu"});
            }
        }
    }
}

// The warnings of the file's lines, in line order.
std::vector<warning> warnings_of(const std::string &bytes, const std::string &filename,
                                 const char *root)
{
    std::vector<warning> out;
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        out.push_back({1, "the file starts with a byte-order mark (EF BB BF), which the "
                          "launcher reads as part of the first line"});
    const std::vector<tool_database_line> lines = tool_database_lines(bytes);
    std::map<std::string, int> names;
    std::vector<std::string> game_names;
    std::string picture;        // the open picture section's text before the line
    std::vector<bool> acting;   // by game: whether it has an action
    for (const tool_database_line &l : lines) {
        if (l.role == TOOL_LINE_ACTION && l.game >= 0) {
            acting.resize(std::max(acting.size(), static_cast<size_t>(l.game) + 1));
            acting[static_cast<size_t>(l.game)] = true;
        }
    }
    for (size_t i = 0; i < lines.size(); i++) {
        const tool_database_line &l = lines[i];
        // The next line that counts: no blank line or comment.
        const tool_database_line *next = nullptr;
        for (size_t j = i + 1; j < lines.size() && !next; j++) {
            if (lines[j].role != TOOL_LINE_BLANK && lines[j].role != TOOL_LINE_COMMENT)
                next = &lines[j];
        }
        const std::string game = l.game >= 0 && static_cast<size_t>(l.game) < game_names.size()
                                     ? game_names[static_cast<size_t>(l.game)]
                                     : "";
        switch (l.role) {
        case TOOL_LINE_NAME: {
            game_names.push_back(l.text);
            const bool acts =
                static_cast<size_t>(l.game) < acting.size() && acting[static_cast<size_t>(l.game)];
            if (!acts)
                out.push_back({l.number, "\"" + l.text +
                                             "\" has no ---ACTION---: the menu shows it, but "
                                             "its pane has nothing to choose"});
            std::string bad = undrawable(l.text);
            if (!bad.empty())
                out.push_back({l.number, "the name \"" + l.text +
                                             "\" has bytes the font cannot "
                                             "draw (" +
                                             bad + "): it shows with letters missing"});
            auto first = names.emplace(l.text, l.number);
            if (!first.second)
                out.push_back({l.number, "a second game named \"" + l.text +
                                             "\" (the first is at line " +
                                             std::to_string(first.first->second) + ")"});
            break;
        }
        case TOOL_LINE_ACTION: {
            std::string bad = undrawable(l.action_name);
            if (!bad.empty())
                out.push_back({l.number, "the action \"" + l.action_name +
                                             "\" has bytes the font cannot draw (" + bad +
                                             "): it shows with letters missing"});
            break;
        }
        case TOOL_LINE_COMMAND: {
            std::string bad = controls(l.text);
            if (!bad.empty())
                out.push_back({l.number, "control bytes (" + bad + ") in a command line of \"" +
                                             game + "\""});
            if (next && is_marker(next->role) && name_like(l.text))
                out.push_back({l.number, "\"" + l.text +
                                             "\" reads like a game's name among the "
                                             "commands of \"" +
                                             game + "\": is a ---ENDGAME--- missing before it?"});
            break;
        }
        case TOOL_LINE_GRAPHIC: picture.clear(); break;
        case TOOL_LINE_PICTURE: {
            // The reader ignores text after a complete picture: a name there is a game lost.
            // Only a line that reads like a name before a marker is decoded up to: decoding
            // at every line made a long file's check take minutes.
            uint8_t pixels[TILE_GRAPHIC_SIZE];
            const bool suspect = next && is_marker(next->role) && name_like(l.text);
            const bool complete =
                suspect && !picture.empty() &&
                brivane_tile_graphic_from_base64(pixels, picture.c_str(),
                                                 static_cast<uint16_t>(picture.size()));
            picture += l.text;
            if (complete)
                out.push_back({l.number, "\"" + l.text +
                                             "\" reads like a game's name after the "
                                             "end of the picture of \"" +
                                             game + "\": is a ---ENDGAME--- missing before it?"});
            else if (l.text.find_first_not_of(BASE64) != std::string::npos)
                out.push_back({l.number, "a line of the picture of \"" + game +
                                             "\" holds characters that are not base64, which "
                                             "shift the picture"});
            break;
        }
        default: break;
        }
    }
    if (root) {
        dos_drive drive{fs::path(root), {}};
        // The batch file runs where the launcher runs: the database's directory.
        std::vector<std::string> start;
        std::error_code e;
        fs::path base = fs::canonical(fs::path(filename).parent_path().empty()
                                          ? fs::path(".")
                                          : fs::path(filename).parent_path(),
                                      e);
        fs::path relative = base.lexically_relative(fs::canonical(root, e));
        if (!e && !relative.empty() && *relative.begin() != "..") {
            for (const fs::path &p : relative) {
                if (p != ".")
                    start.push_back(upper(p.string()));
            }
        }
        for (size_t i = 0; i < lines.size(); i++) {
            if (lines[i].role != TOOL_LINE_ACTION)
                continue;
            std::vector<const tool_database_line *> commands;
            for (size_t j = i + 1; j < lines.size() && lines[j].role != TOOL_LINE_FAULT; j++) {
                if (lines[j].role == TOOL_LINE_COMMAND)
                    commands.push_back(&lines[j]);
                else if (lines[j].role != TOOL_LINE_BLANK && lines[j].role != TOOL_LINE_COMMENT)
                    break;
            }
            action_follow(&drive, start, root, commands, lines[i].action_name, &out);
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const warning &a, const warning &b) { return a.line < b.line; });
    return out;
}

// The menus open on the way to the one being checked, so that a sub-menu that opens one of
// them is named rather than followed round.
std::vector<std::string> menus_open;

// With --root, each sub-menu the file's tiles open (CALL \RUNBVANE.BAT \MENUS\NAME) is checked
// as the file is, its listing after a line naming it; one that is not there, has no font or
// opens a menu open already is a warning of the file. Gives the worst exit code.
int submenus_check(const std::string &bytes, const std::string &filename, const char *root,
                   bool strict)
{
    int code = 0;
    dos_drive drive{fs::path(root), {}};
    std::vector<warning> out;
    for (const tool_database_line &l : tool_database_lines(bytes)) {
        if (l.role != TOOL_LINE_COMMAND)
            continue;
        const std::string dir = tool_split_submenu_of(l.text);
        if (dir.empty())
            continue;
        std::vector<std::string> parts;
        fs::path host, file;
        if (!dos_path_resolve({}, dir, &parts) || !drive.find(parts, false, &host)) {
            out.push_back({l.number, "the sub-menu " + dir + " is not a folder under " + root});
            continue;
        }
        parts.push_back("DATABASE.TXT");
        if (!drive.find(parts, true, &file)) {
            out.push_back({l.number, "the sub-menu " + dir + " has no DATABASE.TXT"});
            continue;
        }
        parts.back() = "VEVA12.CHR";
        fs::path font;
        if (!drive.find(parts, true, &font))
            out.push_back({l.number, "the sub-menu " + dir +
                                         " has no VEVA12.CHR: the menu does not start there"});
        std::error_code e;
        const std::string real = fs::canonical(file, e).string();
        if (std::find(menus_open.begin(), menus_open.end(), real) != menus_open.end()) {
            out.push_back({l.number, "the sub-menu " + dir +
                                         " is a menu open already on the "
                                         "way here: it would open itself"});
            continue;
        }
        std::fflush(stderr);
        std::printf("%s:\n", file.c_str());
        std::fflush(stdout);
        std::string path = file.string(), root_text = root;
        char strict_text[] = "--strict", root_option[] = "--root";
        char *args[] = {path.data(), root_option, root_text.data(), strict_text};
        menus_open.push_back(real);
        code = std::max(code, tool_check(strict ? 4 : 3, args));
        menus_open.pop_back();
    }
    for (const warning &w : out)
        std::fprintf(stderr, "%s:%d: warning: %s\n", filename.c_str(), w.line, w.text.c_str());
    if (strict && !out.empty())
        code = 1;
    return code;
}

}   // namespace

// check [FILE] [--root DIR] [--strict]: gives 0 when the launcher reads the file (its listing on
// standard output), 1 with the reader's message when it does not, or when --strict meets a
// warning; 2 on wrong arguments. Warnings go to standard error either way.
int tool_check(int argc, char **argv)
{
    const char *filename = nullptr;
    const char *root = nullptr;
    bool strict = false;
    for (int i = 0; i < argc; i++) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(CHECK_USAGE, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--root") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "brivane-tool check: --root needs a directory\n\n%s",
                             CHECK_USAGE);
                return 2;
            }
            root = argv[++i];
        } else if (std::strcmp(argv[i], "--strict") == 0) {
            strict = true;
        } else if (std::strncmp(argv[i], "--", 2) == 0) {
            std::fprintf(stderr, "brivane-tool check: no option '%s'\n\n%s", argv[i], CHECK_USAGE);
            return 2;
        } else if (filename) {
            std::fprintf(stderr, "brivane-tool check: one file at most\n\n%s", CHECK_USAGE);
            return 2;
        } else {
            filename = argv[i];
        }
    }
    if (!filename)
        filename = "DATABASE.TXT";
    if (root && !fs::is_directory(root)) {
        std::fprintf(stderr, "brivane-tool check: --root %s is no directory\n", root);
        return 2;
    }

    // The launcher's own path in two steps, so the games that do not fit can be named.
    int code = 0;
    llist games = tool_database_read_to(filename, stdout);
    if (llist_is_empty(&games)) {
        std::fflush(stdout);
        std::fprintf(stderr,
                     "brivane-tool check: no games read from %s; the launcher would "
                     "stop with \"Error gathering items from database.\"\n",
                     filename);
        code = 1;
    } else if (brivane_database *db = brivane_database_assemble_grid(&games)) {
        int placed = 0;
        for (int x = 0; x < db->grid_w; x++) {
            for (int y = 0; y < db->grid_h; y++) {
                const brivane_item *game = db->grid[x][y];
                if (game) {
                    std::printf("%c%c %s\n", 'A' + x, '1' + y, game->name);
                    placed++;
                }
            }
        }
        std::printf("%d games on a %d by %d grid\n", placed, db->grid_w, db->grid_h);
        std::fflush(stdout);
        for (const llist_item *node = llist_item_first(&games); node;
             node = llist_item_next(node)) {
            std::fprintf(stderr, "brivane-tool check: the grid is full, left out: %s\n",
                         static_cast<const brivane_item *>(node->data)->name);
        }
        brivane_database_items_free(&games);
        brivane_database_free(db);
    } else {
        brivane_database_items_free(&games);
        std::fprintf(stderr, "brivane-tool check: out of memory\n");
        return 1;
    }

    // Only a plain file is read again: the reader has refused anything else.
    std::string bytes, error;
    std::error_code e;
    if (!fs::is_regular_file(filename, e) || !tool_file_read(filename, &bytes, &error))
        return code;
    const std::vector<warning> warnings = warnings_of(bytes, filename, root);
    for (const warning &w : warnings)
        std::fprintf(stderr, "%s:%d: warning: %s\n", filename, w.line, w.text.c_str());
    if (strict && !warnings.empty() && code == 0) {
        std::fprintf(stderr, "brivane-tool check: %zu warning%s, and --strict makes %s fail\n",
                     warnings.size(), warnings.size() == 1 ? "" : "s",
                     warnings.size() == 1 ? "it" : "them");
        code = 1;
    }
    if (root) {
        std::error_code e;
        const bool top = menus_open.empty();
        if (top)
            menus_open.push_back(fs::canonical(filename, e).string());
        code = std::max(code, submenus_check(bytes, filename, root, strict));
        if (top)
            menus_open.clear();
    }
    return code;
}
