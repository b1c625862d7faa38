// import: what other front-ends and package descriptions already say about a collection's games
// (names, genres, pictures, favourites, the program to run, DOSBox settings), read from their
// own files for scan, every path they name held inside the collection.
#pragma once

#include <map>
#include <filesystem>
#include <string>
#include <vector>

// What the files say about one game folder; empty where they say nothing.
struct import_game {
    std::string name;
    std::string genre;                // the first genre it is given
    std::string image;                // a picture, as a host path inside the collection
    std::string program;              // the program to run, as a host path inside the folder
    std::string arguments;            // the program's command line
    std::string dosbox_conf;          // the game's DOSBox settings, a host path in the collection
    std::vector<std::string> notes;   // its description, in lines
    bool favourite = false;
    bool hidden = false;
    std::string where;   // FILE:LINE of the entry that named the game first
};

// Where the files' paths may lead: everything stays below root, and games are the folders
// directly inside games (both absolute, without links).
struct import_place {
    std::string root;
    std::string games;
};

// What the files said, by the game folder's host name.
struct import_set {
    std::map<std::string, import_game> games;
    std::vector<std::string> warnings;   // "FILE:LINE: what could not be used, and why"
};

// One entry of a file as its reader found it: text as written there, paths not yet followed.
struct import_entry {
    std::string file;
    int line = 0;
    std::string base;   // the directory the entry's relative paths count from
    std::string path;   // the game: its folder, or a file inside it
    std::string name;
    std::string genre;
    std::string image;
    std::string program;   // empty: path is the program when it names one
    std::string arguments;
    std::string dosbox_conf;
    std::string notes;
    bool favourite = false;
    bool hidden = false;
};

// Reads the file at path in the format its name tells: gamelist.xml (ES-DE), a LaunchBox
// platform file (*.xml whose top element is LaunchBox), metadata.pegasus.txt (or any
// *.pegasus.txt) or a FreeDOS package description (*.LSM). What it says is added to *set,
// where a field an earlier file gave stays; entries that cannot be used are added to
// set->warnings and left out. False with "FILE:LINE: reason" in *error, and *set as it was,
// when the file does not read or is of no known kind.
bool import_file_read(const std::string &path, const import_place &place, import_set *set,
                      std::string *error);

// The files found where the front-ends keep them, in the order they are read: gamelist.xml
// and metadata.pegasus.txt in the folder of games, Data/Platforms/MS-DOS.xml of the root (any
// case), and the FreeDOS descriptions APPINFO/*.LSM of the root and of each game folder.
// Cannot fail; a folder that does not read gives nothing.
std::vector<std::string> import_files_found(const import_place &place);

// The readers, each on the whole file's bytes; the same contract as import_file_read.
bool import_gamelist_read(const std::string &path, const std::string &bytes,
                          const import_place &place, import_set *set, std::string *error);
bool import_launchbox_read(const std::string &path, const std::string &bytes,
                           const import_place &place, import_set *set, std::string *error);
bool import_pegasus_read(const std::string &path, const std::string &bytes,
                         const import_place &place, import_set *set, std::string *error);
bool import_lsm_read(const std::string &path, const std::string &bytes, const import_place &place,
                     import_set *set, std::string *error);

// Follows an entry's paths and adds what it says to *set under its game folder; an entry whose
// game path leaves the collection, is not there or is no game folder of the folder of games
// adds a warning instead, and so does a picture, program or settings path that cannot be used
// (the rest of the entry is kept). Cannot fail.
void import_entry_take(const import_entry &entry, const import_place &place, import_set *set);

// Text from a file as the menu's font can show it: UTF-8 letters with accents as the letters
// without, typographic quotes and dashes as ASCII ones, every run of white space one space,
// other bytes left out.
std::string import_text_ascii(const std::string &utf8);

// s in lower case, and s without the white space (space, tab, CR, LF) at either end.
std::string import_text_lower(std::string s);
std::string import_text_trimmed(const std::string &s);

// The next line of bytes from *at on, without its '\n', into *line, and *at past it; false when
// no byte is left.
bool import_line_next(const std::string &bytes, size_t *at, std::string *line);

// The names in dir (no . and ..), sorted; empty when it does not read.
std::vector<std::string> import_names_in(const std::filesystem::path &dir);

// The line of bytes that offset falls in, from 1.
int import_line_of(const std::string &bytes, size_t offset);

// The host name of the game folder named name in any case; empty when there is none.
std::string import_folder_of(const import_place &place, const std::string &name);

// "true", "yes" or "1" in any case.
bool import_flag_of(const std::string &text);
