// database: the games of DATABASE.TXT, their actions and pictures, read from the file and
// placed on the grid of 26 columns by 9 rows, with the search by first letter.
#pragma once

#include <cstdint>

#include "database/b64read.h"
#include "llist.h"

constexpr int DATABASE_GRID_COLUMNS = 26;   // written A to Z in the file
constexpr int DATABASE_GRID_ROWS = 9;       // written 1 to 9
constexpr int DATABASE_GRID_SLOTS = DATABASE_GRID_COLUMNS * DATABASE_GRID_ROWS;
// The read buffer holds 89 characters and a terminator; longer lines come in pieces.
constexpr int DATABASE_LINE_PIECE = 89;
// A picture in raw mode: 6 + 2736 * 8 bits, exactly 3649 base64 characters.
constexpr int DATABASE_PICTURE_TEXT_LIMIT = 3649;

// One way of starting a game. Owns its name and its lines.
struct brivane_action {
    char *name;
    llist body_lines;   // heap strings, one command line each, in file order
};

// One game. Owns its name and its actions.
struct brivane_item {
    char *name;
    int16_t declared_slot_x;   // the game's own slot line; -1 when it has none
    int16_t declared_slot_y;
    int16_t slot_x;   // while reading: the placement hint; after placing: the cell
    int16_t slot_y;
    uint8_t tile_graphic[TILE_GRAPHIC_SIZE];
    uint16_t tile_graphic_missing;   // 1 until a picture has been decoded or generated
    llist actions;                   // brivane_action, in file order
};

// The grid owns every game in it; null cells are vacant.
struct brivane_database {
    brivane_item *grid[DATABASE_GRID_COLUMNS][DATABASE_GRID_ROWS];
    int16_t grid_w;   // columns in use: one more than the greatest filled column
    int16_t grid_h;   // rows in use
};

enum line_kind {
    LINE_KIND_INVALID = -1,
    LINE_KIND_TEXT = 0,
    LINE_KIND_COMMENT = 1,
    LINE_KIND_SLOT = 2,
    LINE_KIND_ACTION = 3,
    LINE_KIND_GRAPHIC = 4,
    LINE_KIND_ENDGAME = 5,
};

// What a line is; for a slot its column and row, for an action its name, which points
// into the analysed line.
struct line_analysis {
    line_kind kind;
    int16_t column;
    int16_t row;
    char *action_name;
};

void string_whitespace_strip_in_place(char *line);
line_analysis brivane_database_line_analyse_for_dashes(char *line);

brivane_database *brivane_database_allocate();
void brivane_database_free(brivane_database *db);
brivane_item *brivane_item_allocate();
void brivane_item_free(brivane_item *i);
void brivane_database_items_free(llist *games);
brivane_action *brivane_action_allocate();
void brivane_action_free(brivane_action *a);

llist brivane_database_extract_items_from_file(const char *filename);
brivane_database *brivane_database_assemble_grid(llist *extracted_items);
brivane_database *brivane_database_extract_grid_from_file(const char *filename);
brivane_item *brivane_database_alphabetic_search(const brivane_database *db, char character,
                                                 int16_t start_x, int16_t start_y);
