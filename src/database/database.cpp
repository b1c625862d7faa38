// database: the games of DATABASE.TXT, their actions and pictures, read from the file and
// placed on the grid of 26 columns by 9 rows, with the search by first letter.
#define BRIVANE_SOURCE_PATH "SRC/DATABASE"
#include "database/database.h"

#include <cstdio>
#include <cstring>

#include "assertion.h"
#include "helpers.h"
#include "memory.h"
#include "pc.h"

namespace {

constexpr char MARKER_SLOT[] = "---SLOT---";
constexpr char MARKER_ACTION[] = "---ACTION---";
constexpr char MARKER_GRAPHIC[] = "---GRAPHIC---";
constexpr char MARKER_ENDGAME[] = "---ENDGAME---";

// A character at a time against the marker's own text: the terminator of a shorter line
// differs from the marker's character there.
bool starts_with(const char *line, const char *prefix)
{
    for (; *prefix; line++, prefix++) {
        if (*line != *prefix)
            return false;
    }
    return true;
}

// brivane_database_line_analyse_for_dashes, with the text lines that make most of a file
// told without a call.
line_analysis line_analyse(char *line)
{
    if (line[0] != '-')
        return {LINE_KIND_TEXT, 0, 0, nullptr};
    return brivane_database_line_analyse_for_dashes(line);
}

// Strips line in place as string_whitespace_strip_in_place does and gives its length.
size_t strip_in_place(char *line)
{
    size_t leading = 0;
    while (char_is_blank(line[leading]))
        leading++;
    size_t n = std::strlen(line + leading);
    if (leading > 0)
        std::memmove(line, line + leading, n + 1);
    for (; n > 0 && char_is_blank(line[n - 1]); n--)
        line[n - 1] = '\0';
    return n;
}

bool is_marker(line_kind kind)
{
    return kind == LINE_KIND_SLOT || kind == LINE_KIND_ACTION || kind == LINE_KIND_GRAPHIC ||
           kind == LINE_KIND_ENDGAME;
}

void item_free(void *item) { brivane_item_free(static_cast<brivane_item *>(item)); }
void action_free(void *action) { brivane_action_free(static_cast<brivane_action *>(action)); }

enum parser_state {
    STATE_EXPECTING_GAME = 0,
    STATE_IN_GAME = 1,
    STATE_IN_ACTION = 2,
    STATE_IN_PICTURE = 3,
};

// A picture left to decode once the grid is known: the game, and where the text of its last
// picture section starts in the file.
struct late_picture {
    brivane_item *game;
    long offset;
};

// The pictures of games read after the grid's 234 cells, which the grid may drop: they are
// only checked as they are read (so that a bad one gives its message just where decoding it
// would), and decoded from the file again if their game is placed.
struct late_pictures {
    late_picture *notes;
    size_t count;
    size_t capacity;
};

// While the grid is read, what decides which games can still find a cell: a cell's first
// declarer always gets it, then later declarers of a taken cell walk on from it in file
// order, then the games without a slot line; the cells are counted out in that order.
struct grid_outlook {
    brivane_item *first_declarer[DATABASE_GRID_COLUMNS][DATABASE_GRID_ROWS];
    int cells_declared;   // cells with a first declarer
    size_t taken_total;   // games whose declared cell was taken, released ones included
    size_t taken_kept;
    size_t undeclared_kept;
};

// The last nodes of the lists being filled, so that appending never walks a list: a file may
// hold thousands of games, and an action tens of thousands of lines.
struct parser {
    llist games;
    llist_item *games_last;   // the last node of games
    size_t games_read;
    brivane_item *game;
    llist_item *actions_last;   // the last node of the game's actions; null for none yet
    brivane_action *action;
    llist_item *lines_last;   // the last node of the action's lines; null for none yet
    // The picture section's lines so far (picture_length characters, none while 0), in one
    // buffer of the largest text a picture may have, taken at the first picture of the file.
    char *picture_text;
    size_t picture_length;
    int16_t last_slot_x;
    int16_t last_slot_y;
    parser_state state;
    std::FILE *file;
    late_pictures *late;     // null: every picture is decoded as it is read
    long section_offset;     // where the open picture section's text starts; -1 to decode it
    grid_outlook *outlook;   // null: every game is kept
};

// A picture section starts (its marker, or a slot line within it, was just read): the text of
// a game past the grid's cells is noted by where it starts in the file.
void picture_section_start(parser *p)
{
    p->section_offset = -1;
    if (p->late && p->games_read > static_cast<size_t>(DATABASE_GRID_SLOTS))
        p->section_offset = std::ftell(p->file);
}

// Notes the game's picture for later, replacing the note of its own earlier section. False
// when no memory is left for the note: the picture is then decoded at once.
bool late_note(parser *p)
{
    late_pictures *late = p->late;
    if (late->count > 0 && late->notes[late->count - 1].game == p->game) {
        late->notes[late->count - 1].offset = p->section_offset;
        return true;
    }
    if (late->count == late->capacity) {
        const size_t capacity = late->capacity ? 2 * late->capacity : 64;
        late_picture *notes = static_cast<late_picture *>(
            memory_reallocate(late->notes, capacity * sizeof(late_picture)));
        if (!notes)
            return false;
        late->notes = notes;
        late->capacity = capacity;
    }
    late->notes[late->count++] = {p->game, p->section_offset};
    return true;
}

// Decodes the picture text gathered so far into the current game, or checks it and notes it
// for later (see late_pictures), and forgets it. A section that gathered no text has no
// picture to decode and counts as a failed decode.
bool picture_end(parser *p)
{
    const uint16_t length = static_cast<uint16_t>(p->picture_length);
    bool decoded = false;
    bool later = false;
    if (length > 0 && p->section_offset >= 0) {
        decoded = brivane_tile_graphic_base64_check(p->picture_text, length) != 0;
        later = decoded && late_note(p);
    }
    if (length > 0 && !later)
        decoded = brivane_tile_graphic_from_base64(p->game->tile_graphic, p->picture_text, length);
    p->picture_length = 0;
    if (!decoded) {
        std::printf("Failure decoding base64 encoded image for %s.\r\n", p->game->name);
        return false;
    }
    if (!later)
        p->game->tile_graphic_missing = 0;
    return true;
}

bool action_line_add(parser *p, const char *line)
{
    if (!p->action) {
        std::printf("Unexpected state.\r\n");
        return false;
    }
    char *copy = memory_string_copy(line);
    llist_item *node =
        copy ? llist_append_item_after(&p->action->body_lines, p->lines_last, copy) : nullptr;
    if (!node) {
        memory_release(copy);
        std::printf("Out of memory reading action line.\r\n");
        return false;
    }
    p->lines_last = node;
    return true;
}

// line_length: the line's, the reader's count.
bool picture_line_add(parser *p, const char *line, size_t line_length)
{
    size_t length = p->picture_length + line_length;
    if (length > static_cast<size_t>(DATABASE_PICTURE_TEXT_LIMIT)) {
        std::printf("Base64 encoded text exceeds known sanity limits for %s.\r\n", p->game->name);
        return false;
    }
    if (!p->picture_text) {
        p->picture_text = static_cast<char *>(
            memory_allocate(static_cast<size_t>(DATABASE_PICTURE_TEXT_LIMIT) + 1));
        if (!p->picture_text) {
            std::printf("Memory failure during concatenating base64 string.\r\n");
            return false;
        }
    }
    std::memcpy(p->picture_text + p->picture_length, line, line_length + 1);
    p->picture_length = length;
    return true;
}

// Makes a game's or an action's record that holds name (null when no memory is left), and
// releases one with its name.
using named_allocate = void *(*)(char *name);
using named_release = void (*)(void *record);

void *game_named(char *name)
{
    brivane_item *game = brivane_item_allocate();
    if (game)
        game->name = name;
    return game;
}

void *action_named(char *name)
{
    brivane_action *action = brivane_action_allocate();
    if (action)
        action->name = name;
    return action;
}

// A new record of the kind what ("game", "action") named with a copy of name, appended to
// list after *last, which then is its node. Null once the message of what ran out of memory
// was printed; nothing is left allocated then and the list is as it was.
void *named_append(llist *list, llist_item **last, const char *name, const char *what,
                   named_allocate allocate, named_release release)
{
    char *copy = memory_string_copy(name);
    if (!copy) {
        std::printf("Out of memory reading %s name.\r\n", what);
        return nullptr;
    }
    void *record = allocate(copy);
    if (!record) {
        std::printf("Out of memory handling new %s.\r\n", what);
        memory_release(copy);
        return nullptr;
    }
    llist_item *node = llist_append_item_after(list, *last, record);
    if (!node) {
        std::printf("Out of memory handling new %s.\r\n", what);
        release(record);
        return nullptr;
    }
    *last = node;
    return record;
}

bool game_open(parser *p, const char *line)
{
    brivane_item *game = static_cast<brivane_item *>(
        named_append(&p->games, &p->games_last, line, "game", game_named, item_free));
    if (!game)
        return false;
    game->slot_x = p->last_slot_x;
    game->slot_y = p->last_slot_y;
    p->games_read++;
    p->game = game;
    p->actions_last = nullptr;
    p->state = STATE_IN_GAME;
    return true;
}

bool action_open(parser *p, const char *action_name)
{
    brivane_action *action = static_cast<brivane_action *>(named_append(
        &p->game->actions, &p->actions_last, action_name, "action", action_named, action_free));
    if (!action)
        return false;
    p->action = action;
    p->lines_last = nullptr;
    p->state = STATE_IN_ACTION;
    return true;
}

bool slot_set(parser *p, const line_analysis &a)
{
    if (p->game->declared_slot_x != -1) {
        std::printf("%s has too many ---SLOT--- lines.\r\n", p->game->name);
        return false;
    }
    p->game->declared_slot_x = p->game->slot_x = p->last_slot_x = a.column;
    p->game->declared_slot_y = p->game->slot_y = p->last_slot_y = a.row;
    return true;
}

enum game_standing {
    STANDING_FIRST_DECLARER,
    STANDING_DECLARED_TAKEN,
    STANDING_UNDECLARED,
};

game_standing standing_of(const grid_outlook *o, const brivane_item *game)
{
    if (game->declared_slot_x == -1)
        return STANDING_UNDECLARED;
    return o->first_declarer[game->declared_slot_x][game->declared_slot_y] == game
               ? STANDING_FIRST_DECLARER
               : STANDING_DECLARED_TAKEN;
}

// Releases the last game read that stands as standing (one does): it can no longer find a
// cell. Its noted picture goes with it.
void game_drop_last(parser *p, game_standing standing)
{
    brivane_item *game = nullptr;
    for (const llist_item *node = llist_item_first(&p->games); node; node = llist_item_next(node)) {
        brivane_item *candidate = static_cast<brivane_item *>(node->data);
        if (candidate != p->game && standing_of(p->outlook, candidate) == standing)
            game = candidate;
    }
    BRIVANE_ASSERT(game);
    llist_remove_item(&p->games, game);
    p->games_last = nullptr;
    for (llist_item *node = p->games.first; node; node = node->next)
        p->games_last = node;
    late_pictures *late = p->late;
    size_t kept = 0;
    for (size_t i = 0; i < late->count; i++) {
        if (late->notes[i].game != game)
            late->notes[kept++] = late->notes[i];
    }
    late->count = kept;
    brivane_item_free(game);
}

// The game just ended: games that can no longer find a cell, whatever follows in the file,
// are released, so that a long file keeps no more than the grid's games.
void game_close(parser *p)
{
    grid_outlook *o = p->outlook;
    brivane_item *game = p->game;
    if (!o || !game)
        return;
    if (game->declared_slot_x == -1) {
        o->undeclared_kept++;
    } else if (!o->first_declarer[game->declared_slot_x][game->declared_slot_y]) {
        o->first_declarer[game->declared_slot_x][game->declared_slot_y] = game;
        o->cells_declared++;
    } else {
        o->taken_total++;
        o->taken_kept++;
    }
    p->game = nullptr;
    const size_t open_cells = static_cast<size_t>(DATABASE_GRID_SLOTS - o->cells_declared);
    for (; o->taken_kept > open_cells; o->taken_kept--)
        game_drop_last(p, STANDING_DECLARED_TAKEN);
    const size_t taken_placed = o->taken_total < open_cells ? o->taken_total : open_cells;
    for (; o->undeclared_kept > open_cells - taken_placed; o->undeclared_kept--)
        game_drop_last(p, STANDING_UNDECLARED);
}

// Takes one stripped, non-empty line of line_length characters. False once a message has
// been printed and the parse must fail.
bool line_handle(parser *p, char *line, size_t line_length)
{
    line_analysis a = line_analyse(line);
    if (a.kind == LINE_KIND_COMMENT)
        return true;
    if (a.kind == LINE_KIND_INVALID) {
        std::printf("Unexpected text near: %s. Please check syntax.\r\n", line);
        return false;
    }
    if (is_marker(a.kind)) {
        if (p->state == STATE_IN_ACTION)
            p->action = nullptr;
        else if (p->state == STATE_IN_PICTURE && !picture_end(p))
            return false;
    }
    if (a.kind == LINE_KIND_TEXT && p->state == STATE_IN_ACTION)
        return action_line_add(p, line);
    if (a.kind == LINE_KIND_TEXT && p->state == STATE_IN_PICTURE)
        return picture_line_add(p, line, line_length);

    if (a.kind == LINE_KIND_ENDGAME) {
        game_close(p);
        p->game = nullptr;
        p->action = nullptr;
        p->state = STATE_EXPECTING_GAME;
        return true;
    }
    if (p->state == STATE_EXPECTING_GAME) {
        if (a.kind == LINE_KIND_TEXT)
            return game_open(p, line);
        std::printf("Unexpected text near: %s. Expected game name.\r\n", line);
        return false;
    }
    switch (a.kind) {
    case LINE_KIND_TEXT: std::printf("Unexpected text near: %s.\r\n", line); return false;
    case LINE_KIND_SLOT:
        // Within a picture section the text that follows starts a new picture.
        if (p->state == STATE_IN_PICTURE)
            picture_section_start(p);
        return slot_set(p, a);
    case LINE_KIND_ACTION: return action_open(p, a.action_name);
    case LINE_KIND_GRAPHIC:
        p->state = STATE_IN_PICTURE;
        picture_section_start(p);
        return true;
    default: BRIVANE_ASSERT(0); return false;
    }
}

// The next cell in the walking order over a grid of w columns by h rows: down the column,
// then on at the top of the next one, wrapping after the last.
void cell_next(int16_t *x, int16_t *y, int16_t w, int16_t h)
{
    if (++*y >= h) {
        *y = 0;
        if (++*x >= w)
            *x = 0;
    }
}

struct grid_assembly {
    brivane_database *db;
    llist *games;
    size_t games_to_assign;
    int free_slots;
    int16_t greatest_filled_x;
    int16_t greatest_filled_y;
};

void game_place(grid_assembly *g, brivane_item *game, int16_t x, int16_t y)
{
    g->db->grid[x][y] = game;
    game->slot_x = x;
    game->slot_y = y;
    if (g->greatest_filled_x < x)
        g->greatest_filled_x = x;
    if (g->greatest_filled_y < y)
        g->greatest_filled_y = y;
    llist_remove_item(g->games, game);
    g->games_to_assign--;
    g->free_slots--;
}

// Places game in the first vacant cell from (x, y) on, that cell first. A free slot
// remains whenever this runs, so the walk ends.
void game_place_from(grid_assembly *g, brivane_item *game, int16_t x, int16_t y)
{
    while (g->db->grid[x][y])
        cell_next(&x, &y, DATABASE_GRID_COLUMNS, DATABASE_GRID_ROWS);
    game_place(g, game, x, y);
}

enum grid_pass {
    PASS_DECLARED_FREE,
    PASS_DECLARED_TAKEN,
    PASS_UNDECLARED,
};

void grid_pass_run(grid_assembly *g, grid_pass pass)
{
    for (const llist_item *node = llist_item_first(g->games);
         node && g->games_to_assign && g->free_slots;) {
        const llist_item *next = llist_item_next(node);
        brivane_item *game = static_cast<brivane_item *>(node->data);
        bool declared = game->declared_slot_x != -1 && game->declared_slot_y != -1;
        if (pass == PASS_DECLARED_FREE && declared &&
            !g->db->grid[game->declared_slot_x][game->declared_slot_y])
            game_place(g, game, game->declared_slot_x, game->declared_slot_y);
        else if (pass == PASS_DECLARED_TAKEN && declared)
            game_place_from(g, game, game->declared_slot_x, game->declared_slot_y);
        else if (pass == PASS_UNDECLARED)
            game_place_from(g, game, game->slot_x, game->slot_y);
        node = next;
    }
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ascii_letter_or_digit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The next piece of a line of file (at most DATABASE_LINE_PIECE characters, into line of one
// more) that is not blank, stripped, and its length in *length. False at the end of the file; false
// with *error set when the file cannot be read or a piece starts with a NUL: that piece is no text,
// and no blank line either, or an endless run of them would never end the reading. The reader and
// the second reading of late pictures both take the file's lines through here, so they agree.
bool line_next(std::FILE *file, char *line, size_t *length, bool *error)
{
    for (;;) {
        std::memset(line, 0, DATABASE_LINE_PIECE + 1);
        const bool read = std::fgets(line, DATABASE_LINE_PIECE + 1, file) != nullptr;
        if (std::ferror(file) || (read && line[0] == '\0')) {
            *error = true;
            return false;
        }
        if (!read)
            return false;
        *length = strip_in_place(line);
        if (*length > 0)
            return true;
    }
}

// The games of filename as brivane_database_extract_items_from_file reads them; with late
// not null, the pictures of games past the grid's cells are only checked and noted there, and
// a game that can no longer find a cell is released as soon as it ends.
llist items_read(const char *filename, late_pictures *late)
{
    grid_outlook outlook{};
    parser p{};
    if (late)
        p.outlook = &outlook;
    llist_initialise(&p.games);
    p.state = STATE_EXPECTING_GAME;
    p.late = late;
    p.section_offset = -1;

    // A device (or, on a host, a directory or a pipe) is no file to read: it may never end.
    std::FILE *file = pc_dos_name_is_device(filename) ? nullptr : std::fopen(filename, "rb");
    if (!file) {
        std::printf("Couldn't acquire file %s.\r\n", filename);
        return p.games;
    }
    p.file = file;
    char line[DATABASE_LINE_PIECE + 1];
    size_t length = 0;
    bool failed = false;
    bool error = false;
    while (!failed && line_next(file, line, &length, &error))
        failed = !line_handle(&p, line, length);
    if (error) {
        line[DATABASE_LINE_PIECE] = '\0';
        std::printf("Error reading near %s.\r\n", line);
        failed = true;
    }
    std::fclose(file);
    // A picture section still open at the end of the file is not decoded.
    memory_release(p.picture_text);
    if (failed) {
        brivane_database_items_free(&p.games);
        if (late)
            late->count = 0;
    }
    return p.games;
}

// The text of the picture section that starts at offset, read as the parser read it: pieces
// of lines, stripped, blank and comment lines skipped, up to the next marker. Null when it
// cannot be read again (the file changed or memory ran out); the caller releases it.
char *late_text_read(std::FILE *file, long offset, uint16_t *length)
{
    if (std::fseek(file, offset, SEEK_SET) != 0)
        return nullptr;
    char *text = nullptr;
    size_t text_length = 0;
    char line[DATABASE_LINE_PIECE + 1];
    size_t line_length = 0;
    bool error = false;
    while (line_next(file, line, &line_length, &error)) {
        const line_analysis a = line_analyse(line);
        if (a.kind == LINE_KIND_COMMENT)
            continue;
        if (a.kind != LINE_KIND_TEXT)
            break;
        if (text_length + line_length > static_cast<size_t>(DATABASE_PICTURE_TEXT_LIMIT))
            break;
        char *longer = static_cast<char *>(memory_reallocate(text, text_length + line_length + 1));
        if (!longer)
            break;
        text = longer;
        std::memcpy(text + text_length, line, line_length + 1);
        text_length += line_length;
    }
    *length = static_cast<uint16_t>(text_length);
    return text;
}

// Decodes the noted pictures of the games the grid placed (a placed game stands in the cell
// its slot names), reading their text from filename again. A picture that cannot be read again
// leaves its game flagged as missing one, to be generated. Cannot fail.
void late_pictures_decode(const char *filename, const brivane_database *db,
                          const late_pictures *late)
{
    std::FILE *file = nullptr;
    for (size_t i = 0; i < late->count; i++) {
        brivane_item *game = late->notes[i].game;
        if (db->grid[game->slot_x][game->slot_y] != game)
            continue;
        if (!file && !pc_dos_name_is_device(filename))
            file = std::fopen(filename, "rb");
        if (!file)
            return;
        uint16_t length = 0;
        char *text = late_text_read(file, late->notes[i].offset, &length);
        if (text && length > 0 &&
            brivane_tile_graphic_from_base64(game->tile_graphic, text, length))
            game->tile_graphic_missing = 0;
        memory_release(text);
    }
    if (file)
        std::fclose(file);
}

}   // namespace

// Removes the characters CR, LF, TAB and space from both ends of line, in place. Cannot fail.
void string_whitespace_strip_in_place(char *line)
{
    BRIVANE_ASSERT(line);
    strip_in_place(line);
}

// Classifies a stripped line. For slot and action lines the rest after the marker is
// stripped in place, and an action's name points into line. Cannot fail.
line_analysis brivane_database_line_analyse_for_dashes(char *line)
{
    BRIVANE_ASSERT(line);
    line_analysis a{LINE_KIND_TEXT, 0, 0, nullptr};
    // Shorter than three characters, the terminator stands among the first three.
    if (line[0] != '-' || line[1] != '-' || line[2] != '-')
        return a;
    if (starts_with(line, MARKER_SLOT)) {
        char *rest = line + sizeof MARKER_SLOT - 1;
        bool valid = strip_in_place(rest) == 2 && rest[0] >= 'A' && rest[0] <= 'Z' &&
                     rest[1] >= '1' && rest[1] <= '9';
        a.kind = valid ? LINE_KIND_SLOT : LINE_KIND_INVALID;
        if (valid) {
            a.column = static_cast<int16_t>(rest[0] - 'A');
            a.row = static_cast<int16_t>(rest[1] - '1');
        }
    } else if (starts_with(line, MARKER_ACTION)) {
        char *rest = line + sizeof MARKER_ACTION - 1;
        strip_in_place(rest);
        a.kind = *rest ? LINE_KIND_ACTION : LINE_KIND_INVALID;
        if (*rest)
            a.action_name = rest;
    } else if (starts_with(line, MARKER_GRAPHIC)) {
        a.kind = std::strcmp(line, MARKER_GRAPHIC) == 0 ? LINE_KIND_GRAPHIC : LINE_KIND_INVALID;
    } else if (starts_with(line, MARKER_ENDGAME)) {
        a.kind = std::strcmp(line, MARKER_ENDGAME) == 0 ? LINE_KIND_ENDGAME : LINE_KIND_INVALID;
    } else {
        a.kind = LINE_KIND_COMMENT;
    }
    return a;
}

// A database with every cell vacant and grid_w, grid_h unset; null when memory runs out.
// Released with brivane_database_free.
brivane_database *brivane_database_allocate()
{
    brivane_database *db = static_cast<brivane_database *>(memory_allocate(sizeof *db));
    if (db)
        std::memset(db, 0, sizeof *db);
    return db;
}

// Releases every game in the grid, then the database.
void brivane_database_free(brivane_database *db)
{
    BRIVANE_ASSERT(db);
    for (auto &column : db->grid) {
        for (brivane_item *game : column) {
            if (game)
                brivane_item_free(game);
        }
    }
    memory_release(db);
}

// A game with no name yet, no slot, a blank picture flagged missing and no actions; null
// when memory runs out. Once it has a name, brivane_item_free releases it.
brivane_item *brivane_item_allocate()
{
    brivane_item *i = static_cast<brivane_item *>(memory_allocate(sizeof *i));
    if (!i)
        return nullptr;
    std::memset(i, 0, sizeof *i);
    i->declared_slot_x = -1;
    i->declared_slot_y = -1;
    i->tile_graphic_missing = 1;
    llist_initialise(&i->actions);
    return i;
}

// Releases the game's name, its actions and the game.
void brivane_item_free(brivane_item *i)
{
    BRIVANE_ASSERT(i);
    BRIVANE_ASSERT(i->name);
    memory_release(i->name);
    llist_for_all_items(&i->actions, action_free);
    llist_remove_item_all(&i->actions);
    memory_release(i);
}

// Releases every game of a list of extracted games and then the list's nodes; the list is
// left empty. Cannot fail.
void brivane_database_items_free(llist *games)
{
    BRIVANE_ASSERT(games);
    llist_for_all_items(games, item_free);
    llist_remove_item_all(games);
}

// An action with no name yet and no lines; null when memory runs out. Once it has a name,
// brivane_action_free releases it.
brivane_action *brivane_action_allocate()
{
    brivane_action *a = static_cast<brivane_action *>(memory_allocate(sizeof *a));
    if (!a)
        return nullptr;
    a->name = nullptr;
    llist_initialise(&a->body_lines);
    return a;
}

// Releases the action's name, its lines and the action.
void brivane_action_free(brivane_action *a)
{
    BRIVANE_ASSERT(a);
    BRIVANE_ASSERT(a->name);
    memory_release(a->name);
    llist_for_all_items(&a->body_lines, memory_release);
    llist_remove_item_all(&a->body_lines);
    memory_release(a);
}

// Reads the games of filename in file order. Every fault of the file, and a failed
// allocation, prints its message on standard output and gives an empty list: nothing read
// before it survives. The caller owns the games and the nodes of the list returned.
llist brivane_database_extract_items_from_file(const char *filename)
{
    BRIVANE_ASSERT(filename);
    return items_read(filename, nullptr);
}

// Places the games of extracted_items on a new grid: first every free declared slot, then
// the declared slots that were taken, walking on from them, then the games without a slot
// line, walking on from their hint. Placed games leave the list and belong to the database;
// games that found no cell (more than 234) stay in the list for the caller. Null, with the
// list untouched, when the list is empty or memory runs out.
brivane_database *brivane_database_assemble_grid(llist *extracted_items)
{
    BRIVANE_ASSERT(extracted_items);
    size_t games_to_assign = llist_length(extracted_items);
    if (games_to_assign == 0)
        return nullptr;
    grid_assembly g{
        brivane_database_allocate(), extracted_items, games_to_assign, DATABASE_GRID_SLOTS, -1, -1};
    if (!g.db)
        return nullptr;
    grid_pass_run(&g, PASS_DECLARED_FREE);
    grid_pass_run(&g, PASS_DECLARED_TAKEN);
    grid_pass_run(&g, PASS_UNDECLARED);
    BRIVANE_ASSERT(g.greatest_filled_x != -1);
    BRIVANE_ASSERT(g.greatest_filled_y != -1);
    g.db->grid_w = static_cast<int16_t>(g.greatest_filled_x + 1);
    g.db->grid_h = static_cast<int16_t>(g.greatest_filled_y + 1);
    BRIVANE_ASSERT(g.games_to_assign == llist_length(extracted_items));
    return g.db;
}

// Reads filename and places its games on the grid; games beyond the 234 cells are
// released. The file is read as brivane_database_extract_items_from_file reads it, with the
// same messages, but only the pictures of placed games are decoded, so that a long file costs
// a check per picture past the grid's size. Null when the file yields no games (the reader
// has printed why, if it failed) or memory runs out. The caller releases the result with
// brivane_database_free.
brivane_database *brivane_database_extract_grid_from_file(const char *filename)
{
    BRIVANE_ASSERT(filename);
    late_pictures late{};
    llist games = items_read(filename, &late);
    brivane_database *db = brivane_database_assemble_grid(&games);
    if (db)
        late_pictures_decode(filename, db, &late);
    memory_release(late.notes);
    brivane_database_items_free(&games);
    return db;
}

// The next game after (start_x, start_y) in the walking order over the used rectangle whose
// name starts with character, letters in either case; the start cell is looked at last.
// Null when none does or the character is no ASCII letter or digit.
brivane_item *brivane_database_alphabetic_search(const brivane_database *db, char character,
                                                 int16_t start_x, int16_t start_y)
{
    BRIVANE_ASSERT(db);
    BRIVANE_ASSERT(db->grid_w && db->grid_h);
    BRIVANE_ASSERT(start_x >= 0 && start_x < db->grid_w && start_y >= 0 && start_y < db->grid_h);
    if (!ascii_letter_or_digit(character))
        return nullptr;
    char wanted = ascii_lower(character);
    int16_t x = start_x;
    int16_t y = start_y;
    do {
        cell_next(&x, &y, db->grid_w, db->grid_h);
        brivane_item *game = db->grid[x][y];
        if (game && game->name && ascii_lower(game->name[0]) == wanted)
            return game;
    } while (x != start_x || y != start_y);
    return nullptr;
}
