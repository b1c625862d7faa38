// tool: the commands of brivane-tool, each a function of its arguments that returns the exit code,
// and what the commands share: the database read as the launcher reads it, line by line as it
// stands in the file, tile pictures made from images, files replaced whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "database/database.h"
#include "picture_write.h"

// check [FILE] [--root DIR] [--strict]: reads a database as the launcher does, lists where its
// games stand and warns of what the launcher would not say.
int tool_check(int argc, char **argv);
// font TTF PIXELS OUT.CHR [--preview OUT.png]: makes a CHR font from a TrueType font.
int tool_font(int argc, char **argv);
// tile IMAGE [--mode MODE] [--no-dither] [--into FILE GAME]: prints an image as a tile
// picture's ---GRAPHIC--- section, or puts it into a game of a database.
int tool_tile(int argc, char **argv);
// untile FILE GAME OUT.png [--scale N]: writes a game's tile picture to a PNG.
int tool_untile(int argc, char **argv);
// sheet [FILE] OUT.png [--scale N] [--font FILE]: writes the grid as the menu draws it to a PNG.
int tool_sheet(int argc, char **argv);
// scan DIR [--into FILE] [--pictures PICDIR] [--dry-run]: makes the blocks of the games in DIR.
int tool_scan(int argc, char **argv);

// A look at the new file, whole on disk at path, before it takes the old one's place: true when
// it may; false with the reason in *error.
using tool_file_check = std::function<bool(const std::string &path, std::string *error)>;

// Writes bytes to path through a new file beside it that is renamed over path at the end, so
// that a failure at any point, or a check that fails, leaves what was at path untouched and no
// temporary file behind (a link to a file: its target). The file keeps its mode and, where the
// user may give it, its owner; one with several links is written in place; one the user may
// not write, or nobody may, is refused. A device or a pipe at path is written through,
// unchecked. False with the reason in *error.
bool tool_file_write_replacing(const std::string &path, const std::vector<uint8_t> &bytes,
                               std::string *error, const tool_file_check &check = nullptr);

// Flushes standard output at the end of a command; a failed write is reported on standard
// error and makes the exit code 1. Gives the exit code to return.
int tool_standard_output_finish(int code);

// A --scale value: a whole number from 1 to maximum into *out; false (and *out untouched) for
// anything else.
bool tool_scale_parse(const char *text, long maximum, long *out);

// The 8-bit red, green and blue the monitor shows for a 3-3-2 colour of the launcher's palette.
void tool_colour332_shown(uint8_t colour, uint8_t rgb[3]);

// The font the tool draws with when none is named or lies beside the database: the one
// installed with the tool (share/brivane/VEVA12.CHR beside the directory of the executable),
// else the one of the build that made it.
std::string tool_font_default_path();

// The whole file at path into *bytes; false with the reason in *error (*bytes untouched).
bool tool_file_read(const std::string &path, std::string *bytes, std::string *error);

// Runs read, a call of the launcher's database reader on filename that gives whether it read,
// with the reader's message (as the launcher prints it, byte for byte) sent to messages, after
// FILE:LINE: when the reader stopped at a line of the file.
void tool_reader_run(const char *filename, std::FILE *messages, const std::function<bool()> &read);

// The games of a database read with the launcher's reader, its message (as the launcher prints
// it, byte for byte) sent to messages, after FILE:LINE: when the reader stopped at a line of
// the file. An empty list when it does not read; the caller releases the games with
// brivane_database_items_free.
llist tool_database_read_to(const char *filename, std::FILE *messages);
// The same with the messages on standard error, where they are errors like the tool's own.
llist tool_database_read(const char *filename);

// What the read-back check holds a game to: its name, its number of actions and its picture.
struct tool_game_expected {
    std::string name;
    size_t actions;
    std::vector<uint8_t> picture;   // TILE_GRAPHIC_SIZE pixels as the reader decodes them; empty
                                    // when the game has none
};

// The games of a list as the read-back check expects them again. Cannot fail.
std::vector<tool_game_expected> tool_games_expected_of(const llist *games);

// Reads the database at path with the launcher's reader: true when it gives exactly the games
// expected, in order. False with the first difference in *error (the reader's own message, if
// any, already on standard error).
bool tool_database_reads_back(const std::string &path,
                              const std::vector<tool_game_expected> &expected, std::string *error);

// How tile pictures are written: every pixel, runs down the columns or along the rows, or
// the shortest of the three.
enum tool_tile_mode {
    TOOL_TILE_MODE_RAW,
    TOOL_TILE_MODE_COLUMNS,
    TOOL_TILE_MODE_ROWS,
    TOOL_TILE_MODE_BEST,
};

// A tile picture made from the image file at image_path (read with tool_image_read): the
// ---GRAPHIC--- line and the base64 text in lines of 76 characters, each line ended with
// line_end, into *section, and its pixels as the launcher decodes them into *pixels (may be
// null). False with the reason in *error, and nothing written, when the image does not read or
// the mode's text would be longer than the launcher reads.
bool tool_tile_section_make(const std::string &image_path, tool_tile_mode mode, bool dither,
                            const std::string &line_end, std::string *section,
                            std::vector<uint8_t> *pixels, std::string *error);

// What a line of a database is to the launcher's reader, which reads the file in pieces of
// DATABASE_LINE_PIECE characters.
enum tool_line_role {
    TOOL_LINE_BLANK,
    TOOL_LINE_COMMENT,
    TOOL_LINE_NAME,   // opens a game
    TOOL_LINE_SLOT,
    TOOL_LINE_ACTION,    // opens an action
    TOOL_LINE_COMMAND,   // a command line of the open action
    TOOL_LINE_GRAPHIC,   // opens a picture section
    TOOL_LINE_PICTURE,   // base64 text of the open picture section
    TOOL_LINE_ENDGAME,
    TOOL_LINE_FAULT,   // the reader stops here with its message; every later line too
};

// One piece of the file as the reader takes it.
struct tool_database_line {
    size_t offset;      // where the piece starts in the file
    size_t length;      // its bytes, the LF that ends it included
    int number;         // the line of the file it is part of, from 1
    std::string text;   // as the reader sees it: up to a NUL, stripped
    tool_line_role role;
    int game;                  // the game it belongs to (from 0, in file order); -1 outside
    std::string action_name;   // for TOOL_LINE_ACTION
};

// The file's pieces in order, each with its role, following the launcher's reader line for
// line (a picture section's text is decoded where it ends, as the reader does). Cannot fail.
std::vector<tool_database_line> tool_database_lines(const std::string &bytes);

// The line end a file uses: CR LF when its first line ends so or it has none, else LF.
std::string tool_line_end_of(const std::string &bytes);

// A game scan has made, as a split places it.
struct tool_scan_game {
    std::string game_path;   // the game folder's DOS path (\GAMES\KEEN)
    std::string name;
    std::string genre;   // empty when the metadata gives none
    bool favourite = false;
    std::string block;   // its lines, in the line ends of the file it goes into
    tool_game_expected expected;
};

// What the metadata says of a game a database holds already, by its folder's DOS path.
struct tool_split_tags {
    std::string genre;
    bool favourite = false;
};

// How --split groups the games: by their names' first letters, or by genre first.
enum tool_split_kind {
    TOOL_SPLIT_LETTERS,
    TOOL_SPLIT_GENRE,
};

// The sub-menus the root database into opens (its tiles that CALL \RUNBVANE.BAT with a
// directory): adds the DOS folders their games change to to *present and their games' names
// to *names. False with the reason in *error when a sub-menu's DATABASE.TXT does not read.
bool tool_split_present(const std::string &into, const std::string &root_bytes,
                        std::vector<std::string> *present, std::map<std::string, int> *names,
                        std::string *error);

// Gives TOOL_SPLIT_NOT_NEEDED when the root has no sub-menus and its games and the added ones
// fit one grid; the caller then adds them to the root as usual.
constexpr int TOOL_SPLIT_NOT_NEEDED = -1;

// Puts the added games, and the root's games of the folder dir_dos, into sub-menus of at most
// DATABASE_GRID_SLOTS games under MENUS of into's directory, the root getting a tile for each
// new sub-menu; with dry_run it only prints where each would go. Every file is read back
// before any is written, the sub-menus before the root. Gives the exit code (1 with the reason
// on standard error, and nothing written), or TOOL_SPLIT_NOT_NEEDED.
int tool_split_write(const std::string &into, const std::string &root_bytes, tool_split_kind kind,
                     const std::string &dir_dos, const std::map<std::string, tool_split_tags> &tags,
                     const std::vector<tool_scan_game> &added, const std::string &line_end,
                     bool dry_run);

// The sub-menu a command line opens: the directory of CALL \RUNBVANE.BAT DIR, upper case,
// from the root (\MENUS\A-C); empty for any other line.
std::string tool_split_submenu_of(const std::string &line);

// The DOS folder a CD or CHDIR command line changes to, from the root, upper case, with no
// backslash at the end; empty for any other line. A relative path counts from the root, where
// the launcher's batch file starts.
std::string tool_cd_target(const std::string &line);
