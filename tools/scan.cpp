// scan: a folder of DOS games made into DATABASE.TXT blocks: each game folder's name, its Play
// and Setup actions in DOS terms and its picture, appended to a database without touching
// what is already there.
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
#include <string>
#include <system_error>
#include <vector>

#include "import.h"
#include "regular_file.h"
#include "tool.h"

namespace {

namespace fs = std::filesystem;

constexpr const char *SCAN_USAGE =
    "usage: brivane-tool scan DIR [--into FILE] [--pictures PICDIR] [--dry-run]\n"
    "                         [--import FILE]... [--no-import] [--split [genre]]\n"
    "\n"
    "Makes a DATABASE.TXT block for every game in DIR. DIR lies inside the collection's\n"
    "root, the directory DOSBox mounts as C: (where DATABASE.TXT lives): the directory of\n"
    "FILE with --into, else the current directory. The games' commands reach them by\n"
    "their DOS paths from there (CD \\GAMES\\KEEN). One grid holds 234 games: the\n"
    "launcher shows the first 234 of a longer file.\n"
    "\n"
    "A game is a folder directly inside DIR that holds a program (.EXE, .COM or .BAT) at\n"
    "its top, or else in one folder inside it (its commands then change into that\n"
    "folder). Other folders are skipped, and named on standard error with the reason: no\n"
    "program, programs in several folders inside, or a path DOS cannot reach: every\n"
    "folder on the way must have a DOS name, up to 8 characters, a dot and up to 3 more,\n"
    "of letters, digits and ! # $ & ' ( ) - @ ^ _ ` { } ~ (no spaces; no %, which a\n"
    "batch file reads as a variable; no device name such as CON or NUL). Upper and lower\n"
    "case are one to DOS, which shows names in upper case, as the commands write them.\n"
    "Folders and files whose names start with a dot are left out.\n"
    "\n"
    "The game's name: the first line of its FILE_ID.DIZ (the description file DOS\n"
    "archives carry) with a letter or digit on it, without the bytes the menu's font\n"
    "cannot draw, cut to the 89 characters the launcher reads in a line; else the\n"
    "folder's name in title case (BATGAME: Batgame). A name that another game has\n"
    "already gets its folder's name after it, in brackets.\n"
    "\n"
    "Its actions, each changing to the game's folder first (CD \\GAMES\\KEEN):\n"
    "  Play    runs the main program, the first of these that there is:\n"
    "            1. the only program that is not a setup program;\n"
    "            2. the program named like its folder, or like the folder inside it\n"
    "               that holds the programs (KEEN.COM, KEEN.EXE or KEEN.BAT, in the\n"
    "               order DOS tries them);\n"
    "            3. START.BAT, PLAY.BAT, RUN.BAT or GO.BAT, in that order;\n"
    "            4. the largest .EXE; then the largest .COM; then the first .BAT.\n"
    "          A batch file is run with CALL, so that DOS comes back to the menu after it.\n"
    "  Setup   runs the setup program, when there is one: SETUP (or a name starting with\n"
    "          it), INSTALL, SETSOUND, SOUND, SOUNDSET, SNDSETUP, SETSND, CONFIG or\n"
    "          CONFIGUR, the first of these found. A game with only setup programs gets\n"
    "          only this action.\n"
    "\n"
    "Its picture: PICDIR/<folder>.<png|jpg|jpeg|gif|bmp> with --pictures, else an image\n"
    "in the game's folder: one named like the folder, else COVER, TITLE or SCREEN...,\n"
    "else the largest. It becomes the tile as 'brivane-tool tile' makes it (the shortest\n"
    "encoding, dithered). An image that does not read (a BMP, when the tool's reader\n"
    "takes none) is reported and the next one tried; a game without one gets the\n"
    "picture the menu makes from its name.\n"
    "\n"
    "  --into FILE     add the new games to the database FILE (made when it is not\n"
    "                  there). A game counts as there already when one of its actions\n"
    "                  changes to the game's folder (or a folder inside it); those games\n"
    "                  are kept exactly as they are, with every other byte of FILE, and\n"
    "                  the new ones are appended, in the file's own line ends. FILE is\n"
    "                  written beside itself and renamed into place once whole and read\n"
    "                  back, so a failure leaves it as it was; with nothing new it is not\n"
    "                  written at all. It keeps its mode and owner (a file of several\n"
    "                  links is written where it is); a read-only FILE is refused. FILE\n"
    "                  must read without error first.\n"
    "                  Without --into the new blocks are printed on standard output.\n"
    "  --pictures DIR  look for each game's picture in DIR first, by the folder's name\n"
    "  --dry-run       write nothing: print one line per game that would be added, its\n"
    "                  DOS folder and name, and for a game the metadata describes its\n"
    "                  genre and 'favourite' after them (with --split: a line per\n"
    "                  sub-menu that would get games)\n"
    "  --import FILE   read what FILE says of the games: an ES-DE gamelist.xml, a\n"
    "                  LaunchBox platform file (Data/Platforms/MS-DOS.xml), a Pegasus\n"
    "                  metadata.pegasus.txt or a FreeDOS package description (.LSM);\n"
    "                  may be given more than once, the first file to name a thing wins.\n"
    "                  Without it (and without --no-import) scan reads those it finds\n"
    "                  where the front-ends keep them: DIR/gamelist.xml,\n"
    "                  DIR/metadata.pegasus.txt, Data/Platforms/MS-DOS.xml of the root\n"
    "                  and APPINFO/*.LSM of the root and of each game folder. A game's\n"
    "                  imported name, picture and program win over what scan finds; a\n"
    "                  hidden game is skipped; a game's DOSBox settings file is copied\n"
    "                  to its folder as DOSBOX.CONF when it has none. Paths that leave\n"
    "                  the collection are refused. What a file says that cannot be used\n"
    "                  is named as FILE:LINE on standard error; a file that does not read\n"
    "                  stops the scan, and nothing is written.\n"
    "  --no-import     read no metadata files but those --import names\n"
    "  --split [genre] with --into: when the games do not fit one grid (234), put them\n"
    "                  in sub-menus of at most 234 under MENUS of the root, by ranges of\n"
    "                  their names (A-C ...) or, with genre, by the genre the metadata\n"
    "                  gives (Other without one), and favourites once more in\n"
    "                  Favourites; FILE gets a tile for each sub-menu, which runs\n"
    "                  CALL \\RUNBVANE.BAT \\MENUS\\NAME. The root's games of DIR move\n"
    "                  into the sub-menus at the first split, their lines as they are;\n"
    "                  later scans add new games to the sub-menu their name (or genre)\n"
    "                  belongs to, by the 'split:' line at its top.\n"
    "\n"
    "It ends with a summary on standard error: games added, kept (already in FILE) and\n"
    "skipped; on a terminal a progress line counts the folders. Exit code 0 when it ran\n"
    "(skipped folders included), 1 when DIR, FILE or a metadata file cannot be read or\n"
    "FILE (or a sub-menu) written, 2 on wrong arguments.\n";

// Compared with an entry's dos_name, so it has to stay in upper case; the file on the host may be
// in any case.
constexpr const char *DIZ_NAME = "FILE_ID.DIZ";
// Only the first 65536 bytes are searched for a name, so a huge file under this name costs no more
// memory than that.
constexpr size_t DIZ_READ_LIMIT = 64 * 1024;
// DOS keeps the current directory in 64 bytes: a drive, a colon and a backslash aside, 63
// characters of path and the terminator.
constexpr size_t DOS_PATH_LIMIT = 63;

// The position here is the rank extension_rank gives, and that function counts to exactly three: a
// new extension needs its loop changed too.
const char *const PROGRAM_EXTENSIONS[] = {"COM", "EXE", "BAT"};   // the order DOS tries them
// The order is the preference, since setup_program ranks by position. SETUP has to stay first,
// because longer names that start with it are given rank 0 as well.
const char *const SETUP_NAMES[] = {"SETUP",    "INSTALL", "SETSOUND", "SOUND",   "SOUNDSET",
                                   "SNDSETUP", "SETSND",  "CONFIG",   "CONFIGUR"};
// Tried in this order by main_program, and only with the extension BAT: GO.EXE does not match
// here.
const char *const START_BATCHES[] = {"START", "PLAY", "RUN", "GO"};
const char *const PICTURE_EXTENSIONS[] = {"PNG", "JPG", "JPEG", "GIF", "BMP"};
// Matched as beginnings of a name, so SCREEN01 counts as SCREEN. pictures_of ranks them 1 to 3 by
// position, with a loop that counts to three.
const char *const PICTURE_NAMES[] = {"COVER", "TITLE", "SCREEN"};
// Held against the part before the first dot only, so NUL.TXT is refused just as NUL is.
const char *const DEVICE_NAMES[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                    "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};

// Changes the letters a to z alone, whatever the locale; other bytes pass through as they are.
// Names are compared in this form throughout.
std::string upper(std::string s)
{
    for (char &c : s) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

bool one_of(const std::string &s, const char *const *names, size_t count)
{
    return std::any_of(names, names + count, [&](const char *n) { return s == n; });
}

// Takes the count from the array's own type, so a table can grow without a length to keep in step.
template <size_t N> bool one_of(const std::string &s, const char *const (&names)[N])
{
    return one_of(s, names, N);
}

// Why DOS cannot use name as a file or folder name; empty when it can.
std::string dos_name_fault(const std::string &name)
{
    // Splits at the first dot: KEEN.EXE gives KEEN and EXE, while A.B.C gives A and B.C, which the
    // check for a second dot refuses further down.
    const size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    for (unsigned char c : name) {
        if (c == ' ')
            return "holds a space, which DOS names cannot";
        if (c == '%')
            return "holds a %, which a batch file would read as a variable";
        if (c < 32 || c > 126)
            return "holds bytes outside ASCII, which DOS would show otherwise";
        // The dot passes here wherever it stands; how many there are, and where, is judged after
        // the loop.
        if (!std::isalnum(c) && !std::strchr("!#$&'()-@^_`{}~.", c))
            return std::string("holds '") + static_cast<char>(c) + "', which DOS names cannot";
    }
    // The search for a second dot is needed beside the lengths: in A.B.C the extension B.C is
    // three characters long and would pass by size. A dot with nothing after it, as in KEEN., is
    // refused too.
    if (base.empty() || base.size() > 8 || extension.size() > 3 ||
        extension.find('.') != std::string::npos || (dot != std::string::npos && extension.empty()))
        return "is not a DOS 8.3 name (up to 8 characters, a dot and up to 3)";
    if (one_of(upper(base), DEVICE_NAMES))
        return "is the name of a DOS device";
    return "";
}

// Takes the last dot where stem_of takes the first. For a name that passed dos_name_fault the two
// are the same; a picture's name is not held to that, so MY.COVER.PNG has the extension PNG and
// the stem MY.
std::string extension_of(const std::string &dos_name)
{
    size_t dot = dos_name.rfind('.');
    return dot == std::string::npos ? "" : dos_name.substr(dot + 1);
}

std::string stem_of(const std::string &dos_name) { return dos_name.substr(0, dos_name.find('.')); }

// One directory entry under both its names. The size is 0 for a directory and for an entry that
// stat could not look at.
struct entry {
    std::string name;       // as on the host
    std::string dos_name;   // upper case
    bool directory;
    uintmax_t size;
};

// The entries of a directory by DOS name order, hidden ones (a leading dot) left out, each
// looked at through a link as DOSBox does. False when the directory cannot be read. Read with
// opendir rather than std::filesystem, whose iterators end the program when memory runs out.
bool entries_list(const fs::path &dir, std::vector<entry> *out)
{
    DIR *d = opendir(dir.c_str());
    if (!d)
        return false;
    std::vector<entry> found;
    for (;;) {
        errno = 0;   // readdir's end and its failure differ only in errno
        const dirent *e = readdir(d);
        if (!e)
            break;
        const std::string name = e->d_name;
        if (name.empty() || name[0] == '.')
            continue;
        struct stat st {};
        // A failing stat, as on a link that leads nowhere, does not end the listing: the entry
        // stays, as a non-directory of size 0.
        const bool known = stat((dir / name).c_str(), &st) == 0;
        const bool directory = known && S_ISDIR(st.st_mode);
        found.push_back({name, upper(name), directory,
                         known && !directory ? static_cast<uintmax_t>(st.st_size) : 0});
    }
    // Taken before closedir, which may set errno itself.
    const bool read = errno == 0;
    closedir(d);
    if (!read)
        return false;
    // Two host names that are one to DOS, such as KEEN and Keen, are ordered by their host names,
    // so the result does not depend on the order readdir gives.
    std::sort(found.begin(), found.end(), [](const entry &a, const entry &b) {
        return a.dos_name != b.dos_name ? a.dos_name < b.dos_name : a.name < b.name;
    });
    // Appends, and only once the whole directory has been read: after a failure *out is as it was,
    // and a caller that wants one listing must pass an empty vector.
    out->insert(out->end(), found.begin(), found.end());
    return true;
}

// The whole name has to be one DOS can use, since it goes into a command line as it is: a file
// named MY GAME.EXE does not count as a program.
bool is_program(const entry &e)
{
    return !e.directory && dos_name_fault(e.name).empty() &&
           one_of(extension_of(e.dos_name), PROGRAM_EXTENSIONS);
}

// Only SETUP matches as a beginning: SETUPSB is a setup program, while SOUNDFX is not, as the
// other names must match in full.
bool is_setup(const entry &e)
{
    const std::string stem = stem_of(e.dos_name);
    return stem.rfind("SETUP", 0) == 0 || one_of(stem, SETUP_NAMES);
}

// Where a program's extension comes in the order DOS tries them.
int extension_rank(const entry &e)
{
    // Gives 0 for COM, 1 for EXE, 2 for BAT and 3 for anything else; the lower rank wins.
    const std::string ext = extension_of(e.dos_name);
    for (int i = 0; i < 3; i++) {
        if (ext == PROGRAM_EXTENSIONS[i])
            return i;
    }
    return 3;
}

// Of several programs with this stem the lowest extension rank wins: KEEN.COM is taken before
// KEEN.EXE. Null when no stem matches. The pointer leads into the caller's listing and lives as
// long as that does.
const entry *named(const std::vector<const entry *> &programs, const std::string &stem)
{
    const entry *found = nullptr;
    for (const entry *p : programs) {
        if (stem_of(p->dos_name) == stem && (!found || extension_rank(*p) < extension_rank(*found)))
            found = p;
    }
    return found;
}

const entry *largest(const std::vector<const entry *> &programs, const char *extension)
{
    const entry *found = nullptr;
    for (const entry *p : programs) {
        // Only a strictly larger file replaces the one found, so among equal sizes the first in
        // DOS name order stays.
        if (extension_of(p->dos_name) == extension && (!found || p->size > found->size))
            found = p;
    }
    return found;
}

// The main program by the rule scan --help gives; null when every program is a setup one.
const entry *main_program(const std::vector<entry> &entries, const std::string &folder,
                          const std::string &inner_folder)
{
    // Setup programs are left out before any rule is tried, so a SETUP.EXE larger than the game
    // itself cannot be taken for it.
    std::vector<const entry *> others;
    for (const entry &e : entries) {
        if (is_program(e) && !is_setup(e))
            others.push_back(&e);
    }
    if (others.size() <= 1)
        return others.empty() ? nullptr : others[0];
    // When the programs lie at the top, both names are the same and the second round finds nothing
    // new.
    for (const std::string &stem : {folder, inner_folder}) {
        if (const entry *p = named(others, stem))
            return p;
    }
    // The names form the outer loop, so that START.BAT wins over GO.BAT although GO.BAT comes
    // first in the sorted listing.
    for (const char *stem : START_BATCHES) {
        for (const entry *p : others) {
            if (stem_of(p->dos_name) == stem && extension_of(p->dos_name) == "BAT")
                return p;
        }
    }
    for (const char *extension : {"EXE", "COM", "BAT"}) {
        if (const entry *p = largest(others, extension))
            return p;
    }
    return nullptr;
}

const entry *setup_program(const std::vector<entry> &entries)
{
    std::vector<const entry *> setups;
    for (const entry &e : entries) {
        if (is_program(e) && is_setup(e))
            setups.push_back(&e);
    }
    const entry *found = nullptr;
    // The rank is the position in SETUP_NAMES: with INSTALL.EXE (1) and CONFIG.COM (7) the choice
    // is INSTALL.EXE. The extension decides only between equal ranks, and after that the first in
    // DOS name order stays.
    auto rank = [](const entry *e) {
        const std::string stem = stem_of(e->dos_name);
        for (size_t i = 0; i < std::size(SETUP_NAMES); i++) {
            if (stem == SETUP_NAMES[i])
                return static_cast<int>(i);
        }
        return 0;   // SETUP followed by more: with SETUP itself
    };
    for (const entry *e : setups) {
        if (!found || rank(e) < rank(found) ||
            (rank(e) == rank(found) && extension_rank(*e) < extension_rank(*found)))
            found = e;
    }
    return found;
}

// A folder's name as a game's name: folders are named in DOS's upper case, and BATGAME reads
// as a name in the menu as Batgame. Each word's first letter upper case, the others lower; a
// word starts after anything but a letter or a digit.
std::string title_case(const std::string &name)
{
    std::string out = name;
    bool word_start = true;
    for (char &c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 128 && std::isalpha(u))
            c = static_cast<char>(word_start ? std::toupper(u) : std::tolower(u));
        word_start = u >= 128 || !std::isalnum(u);
    }
    return out;
}

// The menu's font draws the bytes from space to '~'.
bool drawable(unsigned char c) { return c >= 32 && c <= 126; }

// A line of FILE_ID.DIZ as a name: ANSI colour sequences and bytes the font cannot draw taken
// out, runs of spaces made one, no hyphens at the start (three would make it a comment line),
// cut to what the reader keeps of a line. Empty when no letter or digit is left.
std::string diz_line_name(const std::string &line)
{
    std::string text;
    for (size_t i = 0; i < line.size(); i++) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        // Skips from the escape to the letter that ends the sequence: in ESC [1;33mKEEN the inner
        // loop stops at m, the outer loop's step passes it, and KEEN is what remains.
        if (c == 0x1B && i + 1 < line.size() && line[i + 1] == '[') {
            i += 2;
            while (i < line.size() && !std::isalpha(static_cast<unsigned char>(line[i])))
                i++;
            continue;
        }
        if (c == '\t')
            c = ' ';
        // A space is kept only after some other character, which drops leading spaces and makes
        // each run a single one. Tabs have become spaces just before, or they would be dropped and
        // join two words.
        if (!drawable(c) || (c == ' ' && (text.empty() || text.back() == ' ')))
            continue;
        text += static_cast<char>(c);
    }
    // Only the start is stripped: "--- Commander Keen ---" becomes "Commander Keen ---".
    size_t first = text.find_first_not_of("- ");
    text = first == std::string::npos ? "" : text.substr(first);
    if (text.size() > static_cast<size_t>(DATABASE_LINE_PIECE))
        text.resize(DATABASE_LINE_PIECE);
    // Comes after the cut, because the cut can leave a space at the end.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    // A ruled line such as "======" gives an empty name, which makes diz_name go on to the next
    // line.
    bool shows =
        std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
    return shows ? text : "";
}

// The name in the folder's FILE_ID.DIZ; empty when there is none, and when it does not read,
// with the reason in *error.
std::string diz_name(const fs::path &folder, const std::vector<entry> &entries, std::string *error)
{
    for (const entry &e : entries) {
        if (e.directory || e.dos_name != DIZ_NAME)
            continue;
        // A FIFO under the name (a collection from a stranger) would wait for a writer.
        std::FILE *f = tool_regular_file_open((folder / e.name).string(), error);
        if (!f)
            return "";
        std::string text(DIZ_READ_LIMIT, '\0');
        text.resize(std::fread(text.data(), 1, text.size(), f));
        std::fclose(f);
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find_first_of("\r\n", at);
            if (end == std::string::npos)
                end = text.size();
            std::string name = diz_line_name(text.substr(at, end - at));
            if (!name.empty())
                return name;
            at = end + 1;
        }
    }
    return "";
}

// Asks nothing of the stem, unlike is_program: a picture is opened here by its host name and never
// named in a DOS command, so spaces do no harm.
bool is_picture(const entry &e)
{
    return !e.directory && one_of(extension_of(e.dos_name), PICTURE_EXTENSIONS);
}

// The pictures of a folder in the order they are tried: named like the folder, then COVER,
// TITLE, SCREEN..., then the rest by size, largest first.
std::vector<fs::path> pictures_of(const fs::path &dir, const std::vector<entry> &entries,
                                  const std::string &folder)
{
    std::vector<const entry *> all;
    for (const entry &e : entries) {
        if (is_picture(e))
            all.push_back(&e);
    }
    // Lower is tried sooner: 0 for the folder's own name, 1 to 3 for the known beginnings, 4 for
    // the rest.
    auto rank = [&](const entry *e) {
        const std::string stem = stem_of(e->dos_name);
        if (stem == folder)
            return 0;
        for (int i = 0; i < 3; i++) {
            if (stem.rfind(PICTURE_NAMES[i], 0) == 0)
                return i + 1;
        }
        return 4;
    };
    // Size counts only within rank 4, and the stable sort leaves other ties in DOS name order. For
    // folder KEEN, the files A.GIF (10 KB), B.GIF (20 KB), COVER.JPG and KEEN.PNG are tried as
    // KEEN.PNG, COVER.JPG, B.GIF, A.GIF.
    std::stable_sort(all.begin(), all.end(), [&](const entry *a, const entry *b) {
        int ra = rank(a), rb = rank(b);
        return ra != rb ? ra < rb : (ra == 4 && a->size > b->size);
    });
    std::vector<fs::path> paths;
    for (const entry *e : all)
        paths.push_back(dir / e->name);
    return paths;
}

// A game folder's findings.
struct game {
    std::string dos_path;    // \GAMES\KEEN: the folder its actions change to
    std::string game_path;   // the game folder's own DOS path, to know it in FILE
    std::string name;
    std::string play;   // the command lines that run it; empty when none
    std::string setup;
    std::string section;                     // the ---GRAPHIC--- section; empty when none
    std::vector<uint8_t> picture;            // its pixels as the launcher decodes them
    const import_game *imported = nullptr;   // what the metadata says of it, if anything
    std::string folder;                      // the game folder's host name
};

// The extension stays in the line, so that DOS runs this very file when KEEN.COM and KEEN.EXE lie
// side by side.
std::string run_line(const entry &program)
{
    return extension_of(program.dos_name) == "BAT" ? "CALL " + program.dos_name : program.dos_name;
}

std::string block_of(const game &g, const std::string &e)
{
    std::string block = g.name + e;
    if (g.imported) {
        for (const std::string &note : g.imported->notes)
            block += "--- " + note + e;
    }
    if (!g.play.empty())
        block += "---ACTION--- Play" + e + "CD " + g.dos_path + e + g.play + e;
    if (!g.setup.empty())
        block += "---ACTION--- Setup" + e + "CD " + g.dos_path + e + g.setup + e;
    return block + g.section + "---ENDGAME---" + e;
}

bool is_at_or_below(const std::string &path, const std::string &folder)
{
    // The backslash added to folder keeps neighbours apart: \GAMES\KEEN2 is not below \GAMES\KEEN,
    // but \GAMES\KEEN\BIN is.
    return path == folder || path.rfind(folder + "\\", 0) == 0;
}

// The progress line goes to a terminal only, and away before any other message.
struct progress {
    bool shown = isatty(STDERR_FILENO) != 0;
    bool drawn = false;

    void update(size_t done, size_t total)
    {
        if (!shown)
            return;
        // Starts with a carriage return and ends without a newline, so each call draws over the
        // last one; other output to standard error needs clear first.
        std::fprintf(stderr, "\rbrivane-tool scan: %zu of %zu folders", done, total);
        std::fflush(stderr);
        drawn = true;
    }
    void clear()
    {
        // Nothing is sent unless a line was drawn, so no escape bytes end up in a log when
        // standard error is not a terminal.
        if (drawn)
            std::fprintf(stderr, "\r\033[K");
        drawn = false;
    }
};

// A message as it may reach a terminal: the names in it come from folders, which may hold
// control bytes (an escape sequence, a newline that would split the message), shown as \xNN.
std::string escaped(const std::string &message)
{
    std::string out;
    for (unsigned char c : message) {
        if (c < 32 || c == 127) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void message_print(const std::string &message)
{
    std::fprintf(stderr, "brivane-tool scan: %s\n", escaped(message).c_str());
}

int usage_error(const std::string &message)
{
    std::fprintf(stderr, "brivane-tool scan: %s\n\n%s", escaped(message).c_str(), SCAN_USAGE);
    return 2;
}

int failure(const std::string &message)
{
    message_print(message);
    return 1;
}

// DIR's DOS path from the collection's root (the directory of FILE with --into, else the
// current directory): "" for the root itself, else \GAMES or deeper. False with the reason in
// *error.
bool dir_dos_path(const std::string &dir, const char *into, std::string *dos_path,
                  std::string *error)
{
    std::error_code e;
    const fs::path parent = into ? fs::path(into).parent_path() : fs::path();
    const fs::path root = fs::canonical(parent.empty() ? fs::current_path(e) : parent, e);
    if (e) {
        *error = "cannot read the folder " + parent.string() + " that " + into + " goes in";
        return false;
    }
    const fs::path target = fs::canonical(dir, e);
    if (e || !fs::is_directory(target)) {
        *error = "cannot read the folder " + dir;
        return false;
    }
    const fs::path relative = target.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..") {
        *error = into ? dir + " is not inside " +
                            (parent.empty() ? std::string("this directory") : parent.string()) +
                            ", the collection's root (the directory of " + into +
                            ", which DOSBox mounts as C:): the games' commands could not reach it"
                      : dir + " is not inside this directory, the collection's root (the "
                              "directory DOSBox mounts as C:): run scan there, or name the "
                              "collection's database with --into";
        return false;
    }
    dos_path->clear();
    for (const fs::path &part : relative) {
        if (part == ".")
            continue;
        std::string fault = dos_name_fault(part.string());
        if (!fault.empty()) {
            *error = dir + ": \"" + part.string() + "\" " + fault + ", so DOS cannot reach it";
            return false;
        }
        *dos_path += "\\" + upper(part.string());
    }
    return true;
}

struct scan_options {
    const char *dir = nullptr;
    const char *into = nullptr;
    const char *pictures = nullptr;
    bool dry_run = false;
    std::vector<const char *> imports;
    bool no_import = false;
    bool split = false;
    tool_split_kind split_kind = TOOL_SPLIT_LETTERS;
};

// The options scan takes: one with a value names what the value is, a flag has none.
struct scan_option {
    const char *name;
    const char *value;   // "a file", "a folder"; null for a flag
    const char *scan_options::*text;
    bool scan_options::*flag;
};

constexpr scan_option SCAN_OPTIONS[] = {
    {"--into", "a file", &scan_options::into, nullptr},
    {"--pictures", "a folder", &scan_options::pictures, nullptr},
    {"--dry-run", nullptr, nullptr, &scan_options::dry_run},
    {"--no-import", nullptr, nullptr, &scan_options::no_import},
};

// The options that take more than one form: --import FILE, again and again; --split with an
// optional kind after it. Gives the arguments taken, 0 for another argument, -1 (the
// message printed) when one is wrong.
int option_more_parse(int argc, char **argv, int i, scan_options *o)
{
    if (std::strcmp(argv[i], "--import") == 0) {
        if (i + 1 >= argc)
            return -1;
        o->imports.push_back(argv[i + 1]);
        return 2;
    }
    if (std::strcmp(argv[i], "--split") != 0)
        return 0;
    o->split = true;
    if (i + 1 < argc && std::strcmp(argv[i + 1], "genre") == 0) {
        o->split_kind = TOOL_SPLIT_GENRE;
        return 2;
    }
    if (i + 1 < argc && std::strcmp(argv[i + 1], "letters") == 0)
        return 2;
    return 1;
}

// Gives RUN_ON with *o filled in, or the exit code to end with: 0 after --help, 2 (with the
// reason and the usage on standard error) on wrong arguments.
constexpr int RUN_ON = -1;

int options_parse(int argc, char **argv, scan_options *o)
{
    for (int i = 0; i < argc; i++) {
        const char *a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::fputs(SCAN_USAGE, stdout);
            return 0;
        }
        const int more = option_more_parse(argc, argv, i, o);
        if (more < 0)
            return usage_error(std::string(a) + " needs a file");
        if (more > 0) {
            i += more - 1;
            continue;
        }
        const scan_option *option = nullptr;
        for (const scan_option &s : SCAN_OPTIONS) {
            if (std::strcmp(a, s.name) == 0)
                option = &s;
        }
        if (option && option->flag) {
            o->*option->flag = true;
        } else if (option) {
            if (i + 1 >= argc)
                return usage_error(std::string(a) + " needs " + option->value);
            o->*option->text = argv[++i];
        } else if (std::strncmp(a, "--", 2) == 0) {
            return usage_error(std::string("no option '") + a + "'");
        } else if (o->dir) {
            return usage_error("one folder of games at a time");
        } else {
            o->dir = a;
        }
    }
    if (!o->dir)
        return usage_error("needs the folder that holds the games");
    if (o->split && !o->into)
        return usage_error("--split needs --into: the sub-menus are made beside FILE");
    return RUN_ON;
}

// The program the metadata names for the game, when DOS can run it from where it lies in the
// folder: its folder and command line into *g. A command line that would do more than give
// the program its arguments (a pipe, a redirection, a batch file's variable, a control byte)
// is refused, and the program run without it. False when the metadata names none DOS can run.
bool imported_program_apply(const import_game &m, const fs::path &folder_path, game *g,
                            progress *bar)
{
    if (m.program.empty())
        return false;
    std::error_code e;
    const fs::path relative = fs::path(m.program).lexically_relative(fs::canonical(folder_path, e));
    std::string dos_path = g->game_path;
    std::vector<std::string> parts;
    for (const fs::path &part : relative)
        parts.push_back(part.string());
    for (size_t i = 0; i < parts.size(); i++) {
        if (!dos_name_fault(parts[i]).empty())
            return false;
        if (i + 1 < parts.size())
            dos_path += "\\" + upper(parts[i]);
    }
    if (parts.empty())
        return false;
    const entry program{parts.back(), upper(parts.back()), false, 0};
    if (!is_program(program) || dos_path.size() - 1 > DOS_PATH_LIMIT)
        return false;
    std::string arguments = m.arguments;
    if (arguments.find_first_of("|<>%") != std::string::npos ||
        std::any_of(arguments.begin(), arguments.end(),
                    [](unsigned char c) { return c < 32 || c > 126; })) {
        bar->clear();
        std::fprintf(stderr,
                     "brivane-tool scan: %s: the command line \"%s\" would do more than give the "
                     "program its arguments (| < > %% or a control byte): the program runs without "
                     "it\n",
                     m.where.c_str(), import_text_ascii(arguments).c_str());
        arguments.clear();
    }
    g->dos_path = dos_path;
    g->play = run_line(program) + (arguments.empty() ? "" : " " + arguments);
    return true;
}

// Reads the game folder; false with the reason it is skipped in *why.
bool game_read(const fs::path &path, const entry &folder, const std::string &dir_dos,
               const std::map<std::string, fs::path> &picdir, const std::string &line_end,
               progress *bar, const import_game *imported, game *g, std::string *why)
{
    g->imported = imported;
    g->folder = folder.name;
    if (imported && imported->hidden) {
        *why = "hidden in " + imported->where;
        return false;
    }
    std::vector<entry> top;
    if (!entries_list(path, &top)) {
        *why = "cannot be read";
        return false;
    }
    g->game_path = dir_dos + "\\" + folder.dos_name;
    g->dos_path = g->game_path;
    const std::vector<entry> *programs = &top;
    std::vector<entry> inner;
    fs::path program_dir = path;
    std::string program_folder = folder.dos_name;
    if (std::none_of(top.begin(), top.end(), is_program)) {
        std::vector<std::string> holding;
        for (const entry &e : top) {
            std::vector<entry> listed;
            if (!e.directory || !dos_name_fault(e.name).empty() ||
                !entries_list(path / e.name, &listed) ||
                std::none_of(listed.begin(), listed.end(), is_program))
                continue;
            holding.push_back(e.name);
            if (holding.size() == 1) {
                inner = std::move(listed);
                program_dir = path / e.name;
                program_folder = e.dos_name;
            }
        }
        if (holding.empty()) {
            *why = "no program (.EXE, .COM or .BAT) at its top or in a folder inside it";
            return false;
        }
        if (holding.size() > 1) {
            std::string list;
            for (const std::string &h : holding)
                list += (list.empty() ? "" : ", ") + h;
            *why = "programs in several folders inside it (" + list +
                   "): make each a game folder of its own, or write its block by hand";
            return false;
        }
        programs = &inner;
        g->dos_path += "\\" + program_folder;
    }
    if (g->dos_path.size() - 1 > DOS_PATH_LIMIT) {
        *why = "its DOS path " + g->dos_path + " is longer than the " +
               std::to_string(DOS_PATH_LIMIT) + " characters DOS keeps";
        return false;
    }
    const entry *main = main_program(*programs, folder.dos_name, program_folder);
    const entry *setup = setup_program(*programs);
    g->play = main ? run_line(*main) : "";
    g->setup = setup ? run_line(*setup) : "";
    const std::string found_path = g->dos_path;
    if (imported && imported_program_apply(*imported, path, g, bar) && g->dos_path != found_path)
        g->setup.clear();   // the setup program found lies in another folder

    std::string diz_error;
    g->name = diz_name(path, top, &diz_error);
    if (g->name.empty() && programs == &inner)
        g->name = diz_name(program_dir, inner, &diz_error);
    if (g->name.empty() && !diz_error.empty()) {
        bar->clear();
        message_print(folder.name + ": " + diz_error + "; the name comes from the folder");
    }
    // A folder's name may start with hyphens, which would make the line a comment.
    if (g->name.empty())
        g->name = diz_line_name(title_case(folder.name));
    if (g->name.empty())
        g->name = "Game in " + g->game_path;
    if (imported && !diz_line_name(import_text_ascii(imported->name)).empty())
        g->name = diz_line_name(import_text_ascii(imported->name));

    std::vector<fs::path> candidates;
    if (imported && !imported->image.empty())
        candidates.push_back(imported->image);
    auto own = picdir.find(folder.dos_name);
    if (own != picdir.end())
        candidates.push_back(own->second);
    for (const fs::path &p : pictures_of(path, top, folder.dos_name))
        candidates.push_back(p);
    if (programs == &inner) {
        for (const fs::path &p : pictures_of(program_dir, inner, program_folder))
            candidates.push_back(p);
    }
    for (const fs::path &p : candidates) {
        std::string error;
        if (tool_tile_section_make(p.string(), TOOL_TILE_MODE_BEST, true, line_end, &g->section,
                                   &g->picture, &error))
            break;
        bar->clear();
        message_print(folder.name + ": the picture " + p.filename().string() + " does not read (" +
                      error + ")");
    }
    return true;
}

// PICDIR's pictures by the upper-case stem of their names, the first by name order for each.
bool picdir_read(const char *dir, std::map<std::string, fs::path> *out)
{
    std::vector<entry> entries;
    if (!entries_list(dir, &entries))
        return false;
    for (const entry &e : entries) {
        // emplace leaves an earlier entry alone, so of KEEN.GIF and KEEN.PNG the GIF is kept,
        // being first by name.
        if (is_picture(e))
            out->emplace(stem_of(e.dos_name), fs::path(dir) / e.name);
    }
    return true;
}

// What FILE holds already: its bytes, its games and the folders their actions change to.
struct database_before {
    std::string bytes;
    std::vector<tool_game_expected> games;
    std::vector<std::string> present;   // the DOS folders its CD lines change to
    std::map<std::string, int> names;   // the games' names, so that no two are the same
    bool game_open_at_end = false;      // the last game has no ---ENDGAME---
};

// The reader decodes a picture at the marker after it, so the picture of a last game that
// ends with the file is not decoded at all until scan closes the game: false, with the reason,
// when it would not decode then.
bool last_picture_decodes(const char *into, const database_before &before,
                          const std::vector<tool_database_line> &lines, std::string *error)
{
    if (!before.game_open_at_end)
        return true;
    std::string closed = before.bytes;
    const std::string e = tool_line_end_of(closed);
    if (!closed.empty() && closed.back() != '\n')
        closed += e;
    closed += "---ENDGAME---" + e;
    const std::vector<tool_database_line> after = tool_database_lines(closed);
    if (std::none_of(after.begin(), after.end(),
                     [](const tool_database_line &l) { return l.role == TOOL_LINE_FAULT; }))
        return true;
    std::string name;
    int graphic = 0;
    for (const tool_database_line &l : lines) {
        if (l.role == TOOL_LINE_NAME)
            name = l.text;
        if (l.role == TOOL_LINE_GRAPHIC)
            graphic = l.number;
    }
    *error = std::string(into) + ":" + std::to_string(graphic) +
             ": the picture of its last game, \"" + name +
             "\", does not decode; the launcher passes over it while that game ends the "
             "file, but would stop at it once a game follows: mend it or take it out first";
    return false;
}

// Reads FILE, when there is one, into *out; false with the reason in *error when it does not
// read as the launcher reads it.
bool database_before_read(const char *into, database_before *out, std::string *error)
{
    if (!into || access(into, F_OK) != 0)
        return true;
    if (!tool_file_read(into, &out->bytes, error))
        return false;
    llist games = tool_database_read(into);
    out->games = tool_games_expected_of(&games);
    brivane_database_items_free(&games);
    std::vector<tool_database_line> lines = tool_database_lines(out->bytes);
    auto any = [&](tool_line_role role) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const tool_database_line &l) { return l.role == role; });
    };
    if (any(TOOL_LINE_FAULT) || (out->games.empty() && any(TOOL_LINE_NAME))) {
        *error = std::string(into) +
                 " does not read (see the reader's message above): mend it first, "
                 "brivane-tool check tells what the launcher makes of it";
        return false;
    }
    for (const tool_database_line &l : lines) {
        if (l.role == TOOL_LINE_COMMAND) {
            std::string target = tool_cd_target(l.text);
            if (!target.empty())
                out->present.push_back(target);
        }
        if (l.role == TOOL_LINE_NAME)
            out->names[l.text]++;
        if (l.role != TOOL_LINE_BLANK && l.role != TOOL_LINE_COMMENT)
            out->game_open_at_end = l.role != TOOL_LINE_ENDGAME;
    }
    return last_picture_decodes(into, *out, lines, error);
}

// What the walk over DIR found.
struct scan_found {
    std::vector<game> added;
    size_t kept = 0;
    size_t skipped = 0;
};

// A name taken already (two folders of one game's parts, say) gets its folder's name after it.
void name_make_unique(game *g, const std::string &folder, std::map<std::string, int> *names)
{
    if ((*names)[g->name]++ == 0)
        return;
    const std::string suffix = " (" + folder + ")";
    std::string base =
        g->name.substr(0, std::min(g->name.size(), DATABASE_LINE_PIECE - suffix.size()));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    g->name = base + suffix;
    (*names)[g->name]++;
}

// Walks the folders of DIR: those FILE has are kept, the others read as games or skipped with
// the reason on standard error. False when DIR cannot be read.
bool games_gather(const scan_options &o, const std::string &dir_dos,
                  const std::map<std::string, fs::path> &picdir, const import_set &imports,
                  database_before *before, const std::string &line_end, scan_found *found)
{
    std::vector<entry> folders;
    if (!entries_list(o.dir, &folders))
        return false;
    progress bar;
    size_t done = 0, directories = 0;
    for (const entry &f : folders)
        directories += f.directory;
    std::map<std::string, std::string> dos_names;   // DOS name -> the folder that has it
    auto skip = [&](const std::string &folder, const std::string &why) {
        bar.clear();
        message_print("skipped " + (fs::path(o.dir) / folder).string() + ": " + why);
        found->skipped++;
    };
    for (const entry &f : folders) {
        if (!f.directory)
            continue;
        bar.update(++done, directories);
        std::string fault = dos_name_fault(f.name);
        if (!fault.empty()) {
            skip(f.name, "\"" + f.name + "\" " + fault + ", so DOS cannot reach it");
            continue;
        }
        auto same = dos_names.emplace(f.dos_name, f.name);
        if (!same.second) {
            skip(f.name, "DOS sees it as " + f.dos_name + ", the name of " + same.first->second +
                             " as well");
            continue;
        }
        const std::string game_path = dir_dos + "\\" + f.dos_name;
        if (std::any_of(before->present.begin(), before->present.end(),
                        [&](const std::string &p) { return is_at_or_below(p, game_path); })) {
            found->kept++;
            continue;
        }
        game g;
        std::string why;
        const auto imported = imports.games.find(f.name);
        if (!game_read(fs::path(o.dir) / f.name, f, dir_dos, picdir, line_end, &bar,
                       imported == imports.games.end() ? nullptr : &imported->second, &g, &why)) {
            skip(f.name, why);
            continue;
        }
        name_make_unique(&g, f.name, &before->names);
        found->added.push_back(std::move(g));
    }
    bar.clear();
    return true;
}

// FILE's bytes with the new games' blocks after them, the last game of before closed first.
std::string database_after(const database_before &before, const std::vector<game> &added,
                           const std::string &e)
{
    std::string result = before.bytes;
    if (!result.empty() && result.back() != '\n')
        result += e;
    if (before.game_open_at_end)
        result += "---ENDGAME---" + e;
    for (const game &g : added)
        result += (result.empty() ? "" : e) + block_of(g, e);
    return result;
}

// Adds the new games to FILE once the whole result reads back as it should; gives the exit
// code, FILE untouched on failure.
int database_add(const char *into, const database_before &before, const std::vector<game> &added,
                 const std::string &e)
{
    const std::string result = database_after(before, added, e);
    std::vector<tool_game_expected> expected = before.games;
    for (const game &g : added) {
        expected.push_back({g.name, static_cast<size_t>(!g.play.empty() + !g.setup.empty()),
                            g.section.empty() ? std::vector<uint8_t>{} : g.picture});
    }
    std::string error;
    const tool_file_check reads_back = [&](const std::string &path, std::string *why) {
        if (tool_database_reads_back(path, expected, why))
            return true;
        *why = "the new blocks would not read back as written (" + *why + "); " + into +
               " is left as it was";
        return false;
    };
    if (!tool_file_write_replacing(into, std::vector<uint8_t>(result.begin(), result.end()), &error,
                                   reads_back))
        return failure(error);
    return 0;
}

void summary_print(const scan_options &o, const scan_found &found, size_t games_before)
{
    std::fprintf(stderr, "brivane-tool scan: %zu added, %zu kept, %zu skipped%s\n",
                 found.added.size(), found.kept, found.skipped,
                 o.dry_run ? " (a dry run: nothing written)" : "");
    const size_t total = games_before + found.added.size();
    if (total > static_cast<size_t>(DATABASE_GRID_SLOTS))
        std::fprintf(stderr,
                     "brivane-tool scan: %zu games, and one grid holds %d: the launcher shows "
                     "the first %d and leaves out the other %zu (brivane-tool check names them)\n",
                     total, DATABASE_GRID_SLOTS, DATABASE_GRID_SLOTS, total - DATABASE_GRID_SLOTS);
}

// What the metadata gave a game beyond its name, for a dry run's line: a tab and its genre,
// then a tab and "favourite" for one; empty without metadata.
std::string imported_of(const game &g)
{
    if (!g.imported)
        return "";
    return "\t" + import_text_ascii(g.imported->genre) +
           (g.imported->favourite ? "\tfavourite" : "");
}

// The collection's root, where the metadata's paths must stay: the directory of FILE, else
// the current one.
import_place import_place_of(const scan_options &o)
{
    std::error_code e;
    const fs::path root = o.into && !fs::path(o.into).parent_path().empty()
                              ? fs::path(o.into).parent_path()
                              : fs::current_path(e);
    return {fs::canonical(root, e).string(), fs::canonical(o.dir, e).string()};
}

// The metadata files --import names, and those found where the front-ends keep them, read
// into *imports; what cannot be used is named on standard error. False (the reason there too)
// when a file does not read: then nothing is written.
bool imports_read(const scan_options &o, import_set *imports)
{
    const import_place place = import_place_of(o);
    std::vector<std::string> files(o.imports.begin(), o.imports.end());
    if (!o.no_import) {
        for (const std::string &f : import_files_found(place))
            files.push_back(f);
    }
    for (const std::string &f : files) {
        std::string error;
        if (!import_file_read(f, place, imports, &error)) {
            std::fprintf(stderr, "brivane-tool scan: %s\nbrivane-tool scan: nothing is written\n",
                         error.c_str());
            return false;
        }
    }
    for (const std::string &w : imports->warnings)
        std::fprintf(stderr, "brivane-tool scan: %s\n", w.c_str());
    return true;
}

// The games as the split takes them, with what the metadata says of those FILE has.
int split_write(const scan_options &o, const std::string &dir_dos, const import_set &imports,
                const database_before &before, const scan_found &found, const std::string &e)
{
    std::map<std::string, tool_split_tags> tags;
    for (const auto &[folder, m] : imports.games)
        tags[dir_dos + "\\" + upper(folder)] = {import_text_ascii(m.genre), m.favourite};
    std::vector<tool_scan_game> added;
    for (const game &g : found.added) {
        const bool picture = !g.section.empty();
        added.push_back({g.game_path,
                         g.name,
                         g.imported ? import_text_ascii(g.imported->genre) : "",
                         g.imported && g.imported->favourite,
                         block_of(g, e),
                         {g.name, static_cast<size_t>(!g.play.empty() + !g.setup.empty()),
                          picture ? g.picture : std::vector<uint8_t>{}}});
    }
    return tool_split_write(o.into, before.bytes, o.split_kind, dir_dos, tags, added, e, o.dry_run);
}

// A game's DOSBox settings that the metadata keeps elsewhere become the DOSBOX.CONF of its
// folder, which runbvane loads when it runs; one there already is kept. Cannot fail: a copy
// that cannot be made is named on standard error.
void dosbox_settings_copy(const scan_options &o, const scan_found &found)
{
    for (const game &g : found.added) {
        if (!g.imported || g.imported->dosbox_conf.empty())
            continue;
        const fs::path folder = fs::path(o.dir) / g.folder;
        const fs::path target = folder / "DOSBOX.CONF";
        std::vector<entry> listed;
        entries_list(folder, &listed);
        if (std::any_of(listed.begin(), listed.end(),
                        [](const entry &x) { return x.dos_name == "DOSBOX.CONF"; }))
            continue;
        std::string bytes, error;
        if (!tool_file_read(g.imported->dosbox_conf, &bytes, &error) ||
            !tool_file_write_replacing(target.string(),
                                       std::vector<uint8_t>(bytes.begin(), bytes.end()), &error))
            std::fprintf(stderr, "brivane-tool scan: %s: the DOSBox settings are not copied (%s)\n",
                         g.imported->where.c_str(), error.c_str());
    }
}

}   // namespace

// Cannot fail: a line that is no CD gives the empty folder.
std::string tool_cd_target(const std::string &line)
{
    std::string u = upper(line);
    size_t at = 0;
    if (u.rfind("CHDIR", 0) == 0)
        at = 5;
    else if (u.rfind("CD", 0) == 0)
        at = 2;
    else
        return "";
    if (at < u.size() && u[at] != ' ' && u[at] != '\t' && u[at] != '\\' && u[at] != '.')
        return "";
    std::string path = u.substr(at);
    path.erase(0, path.find_first_not_of(" \t"));
    if (path.size() >= 2 && path[1] == ':')
        path.erase(0, 2);
    if (path.empty())
        return "";
    if (path[0] != '\\')
        path = "\\" + path;
    while (path.size() > 1 && path.back() == '\\')
        path.pop_back();
    return path;
}

// scan DIR [--into FILE] [--pictures PICDIR] [--dry-run]: gives 0 once the games are written
// (to FILE or standard output; skipped folders named on standard error); 1 with the reason,
// FILE untouched, when DIR is not a reachable folder inside the root, FILE does not read or
// cannot be written, or the result would not read back; 2 on wrong arguments.
int tool_scan(int argc, char **argv)
{
    scan_options o;
    const int parsed = options_parse(argc, argv, &o);
    if (parsed != RUN_ON)
        return parsed;
    std::string dir_dos, error;
    if (!dir_dos_path(o.dir, o.into, &dir_dos, &error))
        return failure(error);
    std::map<std::string, fs::path> picdir;
    if (o.pictures && !picdir_read(o.pictures, &picdir))
        return failure(std::string("cannot read the folder ") + o.pictures);
    database_before before;
    if (!database_before_read(o.into, &before, &error))
        return failure(error);
    if (o.split &&
        !tool_split_present(o.into, before.bytes, &before.present, &before.names, &error))
        return failure(error);
    import_set imports;
    if (!imports_read(o, &imports))
        return 1;
    const std::string e = o.into ? tool_line_end_of(before.bytes) : "\r\n";
    scan_found found;
    if (!games_gather(o, dir_dos, picdir, imports, &before, e, &found))
        return failure(std::string("cannot read the folder ") + o.dir);
    if (o.split) {
        const int code = split_write(o, dir_dos, imports, before, found, e);
        if (code != TOOL_SPLIT_NOT_NEEDED) {
            if (code == 0 && !o.dry_run)
                dosbox_settings_copy(o, found);
            if (code == 0)
                std::fprintf(stderr, "brivane-tool scan: %zu added, %zu kept, %zu skipped%s\n",
                             found.added.size(), found.kept, found.skipped,
                             o.dry_run ? " (a dry run: nothing written)" : "");
            return code;
        }
    }

    if (o.dry_run) {
        for (const game &g : found.added)
            std::printf("%s\t%s%s\n", g.dos_path.c_str(), g.name.c_str(), imported_of(g).c_str());
    } else if (!o.into) {
        std::string text;
        for (const game &g : found.added)
            text += (text.empty() ? "" : e) + block_of(g, e);
        std::fputs(text.c_str(), stdout);
    } else if (!found.added.empty()) {
        const int code = database_add(o.into, before, found.added, e);
        if (code != 0)
            return code;
        dosbox_settings_copy(o, found);
    }
    summary_print(o, found, before.games.size());
    return 0;
}
