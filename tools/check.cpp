// check: reads a database as the launcher does and lists where its games stand on the grid.
#include <cstdio>
#include <cstring>

#include "database/database.h"
#include "tool.h"

namespace {

constexpr const char *CHECK_USAGE =
    "usage: brivane-tool check [FILE]\n"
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
    "it stops, and exits 1.\n";

}   // namespace

int tool_check(int argc, char **argv)
{
    const char *filename = "DATABASE.TXT";
    if (argc > 0 && (std::strcmp(argv[0], "--help") == 0 || std::strcmp(argv[0], "-h") == 0)) {
        std::fputs(CHECK_USAGE, stdout);
        return 0;
    }
    if (argc > 1) {
        std::fprintf(stderr, "brivane-tool check: one file at most\n\n%s", CHECK_USAGE);
        return 2;
    }
    if (argc == 1)
        filename = argv[0];

    // The launcher's own path in two steps, so the games that do not fit can be named.
    llist games = brivane_database_extract_items_from_file(filename);
    if (llist_is_empty(&games)) {
        std::fflush(stdout);
        std::fprintf(stderr,
                     "brivane-tool check: no games read from %s; the launcher would "
                     "stop with \"Error gathering items from database.\"\n",
                     filename);
        return 1;
    }
    brivane_database *db = brivane_database_assemble_grid(&games);
    if (!db) {
        brivane_database_items_free(&games);
        std::fprintf(stderr, "brivane-tool check: out of memory\n");
        return 1;
    }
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
    for (const llist_item *node = llist_item_first(&games); node; node = llist_item_next(node)) {
        std::fprintf(stderr, "brivane-tool check: the grid is full, left out: %s\n",
                     static_cast<const brivane_item *>(node->data)->name);
    }
    brivane_database_items_free(&games);
    brivane_database_free(db);
    return 0;
}
