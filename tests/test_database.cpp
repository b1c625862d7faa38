// Tests of the database: line analysis, the reader and its messages, grid placement, search.
#include "database/database.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "memory.h"
#include "support.h"

namespace {

void item_free(void *item) { brivane_item_free(static_cast<brivane_item *>(item)); }

// A picture text of n characters of 'A' (all zero bits): 3649 make a black raw picture.
std::string zero_picture(size_t n) { return std::string(n, 'A'); }

// The reader's result and what it printed.
struct read_result {
    std::vector<brivane_item *> games;
    std::string printed;
};

class database_test : public fresh_state {
protected:
    scratch_directory dir;
    llist games{};

    read_result read(const std::string &text)
    {
        std::string path = dir.write("DATABASE.TXT", text);
        release();
        stdout_capture out;
        games = brivane_database_extract_items_from_file(path.c_str());
        read_result r;
        r.printed = out.text();
        for (llist_item *n = games.first; n; n = n->next)
            r.games.push_back(static_cast<brivane_item *>(n->data));
        return r;
    }

    void release()
    {
        llist_for_all_items(&games, item_free);
        llist_remove_item_all(&games);
    }

    void TearDown() override
    {
        release();
        fresh_state::TearDown();
    }
};

std::vector<std::string> strings(const llist &list)
{
    std::vector<std::string> s;
    for (llist_item *n = list.first; n; n = n->next)
        s.push_back(static_cast<const char *>(n->data));
    return s;
}

std::vector<std::string> action_names(const brivane_item *game)
{
    std::vector<std::string> s;
    for (llist_item *n = game->actions.first; n; n = n->next)
        s.push_back(static_cast<brivane_action *>(n->data)->name);
    return s;
}

brivane_action *action_at(const brivane_item *game, int index)
{
    llist_item *n = game->actions.first;
    while (index-- > 0)
        n = n->next;
    return static_cast<brivane_action *>(n->data);
}

}   // namespace

TEST(database_strip, removes_cr_lf_tab_and_space_from_both_ends_only)
{
    const std::pair<const char *, const char *> cases[] = {
        {"  \t name \t\r\n", "name"},       {"a b", "a b"}, {" \r\n\t ", ""}, {"", ""},
        {"\tCD \\GAMES\r\n", "CD \\GAMES"}, {"x\n", "x"},
    };
    for (const auto &[in, out] : cases) {
        char line[32];
        std::strcpy(line, in);
        string_whitespace_strip_in_place(line);
        EXPECT_STREQ(line, out) << '"' << in << '"';
    }
}

TEST(database_analysis, classifies_each_kind_of_line)
{
    struct analysis_case {
        const char *line;
        line_kind kind;
        int column;
        int row;
        const char
            *rest;   // the line afterwards: slot and action lines are stripped after the marker
    };
    const analysis_case cases[] = {
        {"Example Game", LINE_KIND_TEXT, 0, 0, "Example Game"},
        {"--", LINE_KIND_TEXT, 0, 0, "--"},
        {"-- x", LINE_KIND_TEXT, 0, 0, "-- x"},
        {"---", LINE_KIND_COMMENT, 0, 0, "---"},
        {"-----------", LINE_KIND_COMMENT, 0, 0, "-----------"},
        {"--- a remark", LINE_KIND_COMMENT, 0, 0, "--- a remark"},
        {"---GRAPHICS", LINE_KIND_COMMENT, 0, 0, "---GRAPHICS"},
        {"---SLOTS B3", LINE_KIND_COMMENT, 0, 0, "---SLOTS B3"},
        {"---SLOT--- B3", LINE_KIND_SLOT, 1, 2, "---SLOT---B3"},
        {"---SLOT---    C9  ", LINE_KIND_SLOT, 2, 8, "---SLOT---C9"},
        {"---SLOT---A1", LINE_KIND_SLOT, 0, 0, "---SLOT---A1"},
        {"---SLOT---Z9", LINE_KIND_SLOT, 25, 8, "---SLOT---Z9"},
        {"---SLOT--- b3", LINE_KIND_INVALID, 0, 0, "---SLOT---b3"},
        {"---SLOT--- B0", LINE_KIND_INVALID, 0, 0, "---SLOT---B0"},
        {"---SLOT--- AB", LINE_KIND_INVALID, 0, 0, "---SLOT---AB"},
        {"---SLOT--- A10", LINE_KIND_INVALID, 0, 0, "---SLOT---A10"},
        {"---SLOT--- B 3", LINE_KIND_INVALID, 0, 0, "---SLOT---B 3"},
        {"---SLOT---", LINE_KIND_INVALID, 0, 0, "---SLOT---"},
        {"---ACTION--- Play", LINE_KIND_ACTION, 0, 0, "---ACTION---Play"},
        {"---ACTION---Setup sound ", LINE_KIND_ACTION, 0, 0, "---ACTION---Setup sound"},
        {"---ACTION---", LINE_KIND_INVALID, 0, 0, "---ACTION---"},
        {"---ACTION---  \t", LINE_KIND_INVALID, 0, 0, "---ACTION---"},
        {"---GRAPHIC---", LINE_KIND_GRAPHIC, 0, 0, "---GRAPHIC---"},
        {"---GRAPHIC--- x", LINE_KIND_INVALID, 0, 0, "---GRAPHIC--- x"},
        {"---ENDGAME---", LINE_KIND_ENDGAME, 0, 0, "---ENDGAME---"},
        {"---ENDGAME------", LINE_KIND_INVALID, 0, 0, "---ENDGAME------"},
    };
    for (const analysis_case &c : cases) {
        char line[64];
        std::strcpy(line, c.line);
        line_analysis a = brivane_database_line_analyse_for_dashes(line);
        EXPECT_EQ(a.kind, c.kind) << c.line;
        EXPECT_STREQ(line, c.rest) << c.line;
        if (c.kind == LINE_KIND_SLOT) {
            EXPECT_EQ(a.column, c.column) << c.line;
            EXPECT_EQ(a.row, c.row) << c.line;
        }
        if (c.kind == LINE_KIND_ACTION) {
            EXPECT_EQ(a.action_name, line + std::strlen("---ACTION---")) << c.line;
        }
    }
}

TEST_F(database_test, reads_games_actions_lines_and_slots_in_file_order)
{
    read_result r = read("Example Game\r\n"
                         "  ---SLOT---   B3  \r\n"
                         "---ACTION--- Play\r\n"
                         "\tCD \\GAMES\\EXAMPLE \r\n"
                         "--- a remark inside the action\r\n"
                         "\r\n"
                         "EXAMPLE.EXE\r\n"
                         "---ACTION---Setup\r\n"
                         "SETUP.EXE\r\n"
                         "---ENDGAME---\r\n"
                         "Second\n"
                         "---ENDGAME---\n");
    EXPECT_EQ(r.printed, "");
    ASSERT_EQ(r.games.size(), 2u);
    const brivane_item *game = r.games[0];
    EXPECT_STREQ(game->name, "Example Game");
    EXPECT_EQ(game->declared_slot_x, 1);
    EXPECT_EQ(game->declared_slot_y, 2);
    EXPECT_EQ(action_names(game), (std::vector<std::string>{"Play", "Setup"}));
    EXPECT_EQ(strings(action_at(game, 0)->body_lines),
              (std::vector<std::string>{"CD \\GAMES\\EXAMPLE", "EXAMPLE.EXE"}));
    EXPECT_EQ(strings(action_at(game, 1)->body_lines), (std::vector<std::string>{"SETUP.EXE"}));
    EXPECT_EQ(game->tile_graphic_missing, 1);

    const brivane_item *second = r.games[1];
    EXPECT_STREQ(second->name, "Second");
    EXPECT_EQ(second->declared_slot_x, -1);
    EXPECT_EQ(second->declared_slot_y, -1);
    EXPECT_TRUE(llist_is_empty(&second->actions));
}

// Reading stays linear in the file however long an action or a game's list of actions grows:
// appending a line or an action never walks the list it goes into (an action of 80,000 lines
// once took seconds, one of 20 MB never finished on DOS).
TEST_F(database_test, long_actions_and_many_actions_are_read_without_walking_their_lists)
{
    constexpr int LINES = 20000;
    constexpr int ACTIONS = 2000;
    std::string text = "Long\n---ACTION--- Play\n";
    for (int i = 0; i < LINES; i++)
        text += "ECHO " + std::to_string(i) + "\n";
    for (int i = 0; i < ACTIONS; i++)
        text += "---ACTION--- A" + std::to_string(i) + "\nRUN\n";
    text += "---ENDGAME---\nNext\n---ACTION--- Play\nNEXT.EXE\n";

    const unsigned long visited = llist_nodes_visited();
    read_result r = read(text);
    const unsigned long walked = llist_nodes_visited() - visited;
    EXPECT_EQ(r.printed, "");
    ASSERT_EQ(r.games.size(), 2u);
    const std::vector<std::string> lines = strings(action_at(r.games[0], 0)->body_lines);
    ASSERT_EQ(lines.size(), static_cast<size_t>(LINES));
    EXPECT_EQ(lines.front(), "ECHO 0");
    EXPECT_EQ(lines.back(), "ECHO " + std::to_string(LINES - 1));
    const std::vector<std::string> names = action_names(r.games[0]);
    ASSERT_EQ(names.size(), static_cast<size_t>(ACTIONS + 1));
    EXPECT_EQ(names[1], "A0");
    EXPECT_EQ(names.back(), "A" + std::to_string(ACTIONS - 1));
    EXPECT_EQ(strings(action_at(r.games[1], 0)->body_lines),
              (std::vector<std::string>{"NEXT.EXE"}));
    // A walk per line would pass some 200 million nodes; a few for the whole file is the most
    // a linear reader can account for.
    EXPECT_LT(walked, 100u);
}

TEST_F(database_test, blank_and_comment_lines_alone_give_no_games)
{
    read_result r = read("\r\n   \r\n---\r\n------ heading ------\r\n\t\r\n---ENDGAME---\r\n");
    EXPECT_EQ(r.printed, "");
    EXPECT_TRUE(r.games.empty());
    EXPECT_TRUE(read("").games.empty());
}

TEST_F(database_test, games_without_a_slot_line_take_the_last_slot_seen_as_hint)
{
    read_result r = read("First\n---ENDGAME---\n"
                         "Slotted\n---SLOT--- D5\n---ENDGAME---\n"
                         "After\n---ENDGAME---\n"
                         "Last");
    ASSERT_EQ(r.games.size(), 4u);
    EXPECT_EQ(r.games[0]->slot_x, 0);
    EXPECT_EQ(r.games[0]->slot_y, 0);
    EXPECT_EQ(r.games[1]->slot_x, 3);
    EXPECT_EQ(r.games[1]->slot_y, 4);
    for (int i : {2, 3}) {
        EXPECT_EQ(r.games[i]->slot_x, 3);
        EXPECT_EQ(r.games[i]->slot_y, 4);
        EXPECT_EQ(r.games[i]->declared_slot_x, -1);
    }
    EXPECT_STREQ(r.games[3]->name, "Last");   // the last game may leave out ---ENDGAME---
}

TEST_F(database_test, picture_section_is_decoded_when_a_marker_ends_it)
{
    std::string picture = zero_picture(DATABASE_PICTURE_TEXT_LIMIT);
    // The text may be split over lines of any length; it is joined without separators.
    read_result r =
        read("Pictured\n---GRAPHIC---\n" + picture.substr(0, 89) + "\n" + picture.substr(89, 1000) +
             "\n" + picture.substr(1089) + "\n---ACTION--- Play\nPLAY\n---ENDGAME---\n");
    EXPECT_EQ(r.printed, "");
    ASSERT_EQ(r.games.size(), 1u);
    EXPECT_EQ(r.games[0]->tile_graphic_missing, 0);
    EXPECT_EQ(action_names(r.games[0]), (std::vector<std::string>{"Play"}));
}

TEST_F(database_test, second_picture_section_decodes_over_the_first)
{
    // Mode 1 (B), first colour 0xFF, then zero flags: a white picture; then a black raw one.
    std::string white = "B/w" + std::string(456, 'A');
    read_result r = read("G\n---GRAPHIC---\n" + white + "\n---GRAPHIC---\n" +
                         zero_picture(DATABASE_PICTURE_TEXT_LIMIT) + "\n---ENDGAME---\n");
    EXPECT_EQ(r.printed, "");
    ASSERT_EQ(r.games.size(), 1u);
    EXPECT_EQ(r.games[0]->tile_graphic[0], 0);
    EXPECT_EQ(r.games[0]->tile_graphic[TILE_GRAPHIC_SIZE - 1], 0);

    r = read("G\n---GRAPHIC---\n" + white + "\n---ENDGAME---\n");
    ASSERT_EQ(r.games.size(), 1u);
    EXPECT_EQ(r.games[0]->tile_graphic[0], 0xFF);
    EXPECT_EQ(r.games[0]->tile_graphic[TILE_GRAPHIC_SIZE - 1], 0xFF);
}

TEST_F(database_test, picture_still_open_at_the_end_of_the_file_is_not_decoded)
{
    read_result r = read("G\n---GRAPHIC---\n" + zero_picture(DATABASE_PICTURE_TEXT_LIMIT));
    EXPECT_EQ(r.printed, "");
    ASSERT_EQ(r.games.size(), 1u);
    EXPECT_EQ(r.games[0]->tile_graphic_missing, 1);
}

TEST_F(database_test, stray_endgame_and_a_game_without_actions_are_accepted)
{
    read_result r = read("---ENDGAME---\nLonely\n---ENDGAME---\n---ENDGAME---\nNext\n");
    EXPECT_EQ(r.printed, "");
    ASSERT_EQ(r.games.size(), 2u);
    EXPECT_TRUE(llist_is_empty(&r.games[0]->actions));
}

TEST_F(database_test, each_fault_prints_its_message_and_gives_no_games)
{
    struct fault_case {
        std::string text;
        std::string message;
    };
    const std::string name100 = std::string(89, 'N') + std::string(11, 'x');
    const fault_case cases[] = {
        {"Good\n---ENDGAME---\nG\n---SLOT--- a1\n",
         "Unexpected text near: ---SLOT---a1. Please check syntax.\r\n"},
        {"G\n---SLOT--- A0\n", "Unexpected text near: ---SLOT---A0. Please check syntax.\r\n"},
        {"G\n---GRAPHIC--- now\n",
         "Unexpected text near: ---GRAPHIC--- now. Please check syntax.\r\n"},
        {"G\n---ACTION---\n", "Unexpected text near: ---ACTION---. Please check syntax.\r\n"},
        {"G\n---ACTION--- Play\n---SLOT--- A1\nPLAY.EXE\n", "Unexpected state.\r\n"},
        {"G\n---GRAPHIC---\nD" + zero_picture(100) + "\n---ENDGAME---\n",
         "Failure decoding base64 encoded image for G.\r\n"},
        {"G\n---GRAPHIC---\n" + zero_picture(3648) + "\n---ENDGAME---\n",
         "Failure decoding base64 encoded image for G.\r\n"},
        // A picture section that gathered no text has nothing to decode.
        {"G\n---GRAPHIC---\n---ENDGAME---\n", "Failure decoding base64 encoded image for G.\r\n"},
        {"G\n---GRAPHIC---\n" + zero_picture(DATABASE_PICTURE_TEXT_LIMIT) +
             "\n---SLOT--- A1\n---ENDGAME---\n",
         "Failure decoding base64 encoded image for G.\r\n"},
        {"G\n---GRAPHIC---\n" + zero_picture(3600) + "\n" + zero_picture(50) + "\n",
         "Base64 encoded text exceeds known sanity limits for G.\r\n"},
        {"---SLOT--- A1\n", "Unexpected text near: ---SLOT---A1. Expected game name.\r\n"},
        {"---ACTION--- Play\n", "Unexpected text near: ---ACTION---Play. Expected game name.\r\n"},
        {"---GRAPHIC---\n", "Unexpected text near: ---GRAPHIC---. Expected game name.\r\n"},
        {"G\nstray words\n", "Unexpected text near: stray words.\r\n"},
        {"First\nSecond\n", "Unexpected text near: Second.\r\n"},
        {name100 + "\n", "Unexpected text near: xxxxxxxxxxx.\r\n"},
        {"G\n---SLOT--- A1\n---ACTION--- Play\n---SLOT--- B2\n",
         "G has too many ---SLOT--- lines.\r\n"},
    };
    for (const fault_case &c : cases) {
        read_result r = read(c.text);
        EXPECT_EQ(r.printed, c.message) << c.text.substr(0, 60);
        EXPECT_TRUE(r.games.empty()) << c.text.substr(0, 60);
    }
}

TEST_F(database_test, picture_text_of_exactly_the_limit_is_accepted)
{
    read_result r = read("G\n---GRAPHIC---\n" + zero_picture(3600) + "\n" + zero_picture(49) +
                         "\n---ENDGAME---\n");
    EXPECT_EQ(r.printed, "");
    ASSERT_EQ(r.games.size(), 1u);
    EXPECT_EQ(r.games[0]->tile_graphic_missing, 0);
}

// Fixed fault: a directory was opened and read as an empty line, and a device such as
// /dev/zero was read for ever; what is no regular file now cannot be acquired, as on DOS.
TEST_F(database_test, files_that_cannot_be_read_are_reported)
{
    stdout_capture out;
    llist missing = brivane_database_extract_items_from_file("/nonexistent/DATABASE.TXT");
    llist directory = brivane_database_extract_items_from_file(dir.path().c_str());
    llist device = brivane_database_extract_items_from_file("/dev/zero");
    EXPECT_EQ(out.text(), "Couldn't acquire file /nonexistent/DATABASE.TXT.\r\n"
                          "Couldn't acquire file " +
                              dir.path() + ".\r\nCouldn't acquire file /dev/zero.\r\n");
    EXPECT_TRUE(llist_is_empty(&missing));
    EXPECT_TRUE(llist_is_empty(&directory));
    EXPECT_TRUE(llist_is_empty(&device));
}

// Fixed fault: a piece that starts with a NUL counted as a blank line, so a run of NULs as
// long as a sparse file's was read to its end. Such a piece is now a read error; a NUL later
// in a piece still ends that piece's text.
TEST_F(database_test, piece_that_starts_with_a_nul_is_a_read_error)
{
    const std::string nul_first("G\n---ACTION--- Play\n\0PLAY\n", 26);
    const std::string nul_later("G\n---ACTION--- Play\nPLAY\0 -X\n", 29);
    read_result first = read(nul_first);
    EXPECT_EQ(first.printed, "Error reading near .\r\n");
    EXPECT_TRUE(first.games.empty());
    read_result later = read(nul_later);
    EXPECT_EQ(later.printed, "");
    EXPECT_EQ(later.games.size(), 1u);
}

TEST_F(database_test, each_failed_allocation_gives_its_message)
{
    // The file makes its allocations in this order: the game's name, the game, its node in
    // the list of games, the action's name, the action, its node, the line, its node, the
    // picture text.
    const std::string text = "G\n---ACTION--- Play\nPLAY\n---GRAPHIC---\nAAAA\n";
    const char *messages[] = {
        "Out of memory reading game name.\r\n",
        "Out of memory handling new game.\r\n",
        "Out of memory handling new game.\r\n",
        "Out of memory reading action name.\r\n",
        "Out of memory handling new action.\r\n",
        "Out of memory handling new action.\r\n",
        "Out of memory reading action line.\r\n",
        "Out of memory reading action line.\r\n",
        "Memory failure during concatenating base64 string.\r\n",
    };
    for (unsigned long n = 1; n <= std::size(messages); n++) {
        memory_fail_allocation(n);
        read_result r = read(text);
        EXPECT_EQ(r.printed, messages[n - 1]) << "allocation " << n;
        EXPECT_TRUE(r.games.empty()) << "allocation " << n;
    }
    memory_fail_allocation(std::size(messages) + 1);
    read_result r = read(text);
    EXPECT_EQ(r.printed, "");
    EXPECT_EQ(r.games.size(), 1u);
}

TEST_F(database_test, null_file_name_fails_the_assertion)
{
    EXPECT_EXIT(brivane_database_extract_items_from_file(nullptr), ::testing::ExitedWithCode(255),
                "");
}

// Grid placement: each game's cell, written as the database writes slots.
class grid_test : public fresh_state {
protected:
    scratch_directory dir;
    brivane_database *db = nullptr;

    // Places the games of text; each game is a name and an optional slot.
    std::string place(const std::string &text)
    {
        if (db)
            brivane_database_free(db);
        std::string path = dir.write("DATABASE.TXT", text);
        db = brivane_database_extract_grid_from_file(path.c_str());
        if (!db)
            return "(none)";
        std::string cells;
        for (int x = 0; x < DATABASE_GRID_COLUMNS; x++) {
            for (int y = 0; y < DATABASE_GRID_ROWS; y++) {
                const brivane_item *game = db->grid[x][y];
                if (!game)
                    continue;
                EXPECT_EQ(game->slot_x, x);
                EXPECT_EQ(game->slot_y, y);
                cells += std::string(cells.empty() ? "" : " ") + game->name + "=" +
                         static_cast<char>('A' + x) + static_cast<char>('1' + y);
            }
        }
        return cells;
    }

    void TearDown() override
    {
        if (db)
            brivane_database_free(db);
        fresh_state::TearDown();
    }
};

// One game per entry: "name" or "name@B3" for a game with a slot line.
std::string games_file(const std::vector<std::string> &games)
{
    std::string text;
    for (const std::string &g : games) {
        size_t at = g.find('@');
        text += g.substr(0, at) + "\n";
        if (at != std::string::npos)
            text += "---SLOT--- " + g.substr(at + 1) + "\n";
        text += "---ENDGAME---\n";
    }
    return text;
}

TEST_F(grid_test, games_are_placed_in_their_slot_or_the_next_vacant_cell)
{
    struct placement_case {
        std::vector<std::string> games;
        std::string cells;   // in walking order
        int w, h;
    };
    const placement_case cases[] = {
        {{"one"}, "one=A1", 1, 1},
        {{"a@B3", "b@B3"}, "a=B3 b=B4", 2, 4},
        {{"x@B9", "a@B9"}, "x=B9 a=C1", 3, 9},
        {{"z@Z9", "a@Z9"}, "a=A1 z=Z9", 26, 9},
        {{"p@A1", "q@A1", "r@A2"}, "p=A1 r=A2 q=A3", 1, 3},
        {{"a", "b", "c"}, "a=A1 b=A2 c=A3", 1, 3},
        {{"d@D5", "e", "f"}, "d=D5 e=D6 f=D7", 4, 7},
        {{"d@D9", "e", "f"}, "d=D9 e=E1 f=E2", 5, 9},
        // The hint is the earlier slot line even when its cell went to another game.
        {{"p@A1", "q@A1", "r"}, "p=A1 q=A2 r=A3", 1, 3},
        {{"d@D5", "a@A1"}, "a=A1 d=D5", 4, 5},
        // A slot line comes into force for the games after it, not the ones before.
        {{"a", "b@B2", "c"}, "a=A1 b=B2 c=B3", 2, 3},
    };
    for (const placement_case &c : cases) {
        EXPECT_EQ(place(games_file(c.games)), c.cells) << c.cells;
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(db->grid_w, c.w) << c.cells;
        EXPECT_EQ(db->grid_h, c.h) << c.cells;
    }
}

TEST_F(grid_test, games_beyond_the_full_grid_are_dropped)
{
    std::vector<std::string> games;
    for (int i = 0; i < 240; i++)
        games.push_back("game" + std::to_string(i));
    std::string cells = place(games_file(games));
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->grid_w, 26);
    EXPECT_EQ(db->grid_h, 9);
    EXPECT_NE(cells.find("game0=A1 game1=A2"), std::string::npos);
    EXPECT_NE(cells.find("game233=Z9"), std::string::npos);
    EXPECT_EQ(cells.find("game234"), std::string::npos);   // released, under LeakSanitizer
}

TEST_F(grid_test, no_games_and_faulty_files_give_no_database)
{
    stdout_capture out;
    EXPECT_EQ(place("--- nothing here\n"), "(none)");
    EXPECT_EQ(place("G\n---SLOT--- A1\n---SLOT--- A2\n"), "(none)");
    EXPECT_EQ(out.text(), "G has too many ---SLOT--- lines.\r\n");
}

TEST_F(grid_test, failed_database_allocation_releases_the_games)
{
    // Three allocations per game (name, record, node), then the database itself.
    memory_fail_allocation(7);
    EXPECT_EQ(place(games_file({"a", "b"})), "(none)");
}

TEST_F(grid_test, assembly_leaves_the_games_that_do_not_fit_in_the_list)
{
    std::vector<std::string> names;
    for (int i = 0; i < 236; i++)
        names.push_back("g" + std::to_string(i));
    std::string path = dir.write("DATABASE.TXT", games_file(names));
    llist games = brivane_database_extract_items_from_file(path.c_str());
    db = brivane_database_assemble_grid(&games);
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(llist_length(&games), 2u);
    EXPECT_STREQ(static_cast<brivane_item *>(games.first->data)->name, "g234");
    llist_for_all_items(&games, item_free);
    llist_remove_item_all(&games);
}

TEST_F(grid_test, search_finds_the_next_game_by_first_letter_in_walking_order)
{
    // A1 Kings, A2 apple, A3 kiwi; B1 Zebra, B2 9 Lives; B3 stays vacant.
    place(games_file({"Kings@A1", "apple@A2", "kiwi@A3", "Zebra@B1", "9 Lives@B2"}));
    ASSERT_NE(db, nullptr);
    struct search_case {
        char character;
        int16_t x, y;
        const char *found;   // null for none
    };
    const search_case cases[] = {
        {'k', 0, 0, "kiwi"},    // the cursor cell is looked at last
        {'K', 0, 2, "Kings"},   // wraps from B3 past the end to A1
        {'a', 0, 1, "apple"},   // the only match is under the cursor
        {'z', 0, 0, "Zebra"}, {'9', 1, 0, "9 Lives"}, {'q', 0, 0, nullptr},
        {' ', 0, 0, nullptr}, {'!', 1, 1, nullptr},
    };
    for (const search_case &c : cases) {
        brivane_item *found = brivane_database_alphabetic_search(db, c.character, c.x, c.y);
        if (c.found) {
            ASSERT_NE(found, nullptr) << c.character;
            EXPECT_STREQ(found->name, c.found) << c.character;
        } else {
            EXPECT_EQ(found, nullptr) << c.character;
        }
    }
}

TEST_F(database_test, every_failed_allocation_of_the_sample_collection_ends_cleanly)
{
    std::string text = file_read(BRIVANE_SOURCE_DIR "/examples/collection/DATABASE.TXT");
    ASSERT_FALSE(text.empty());
    const std::string out_of_memory[] = {
        "Out of memory reading game name.\r\n",
        "Out of memory handling new game.\r\n",
        "Out of memory reading action name.\r\n",
        "Out of memory handling new action.\r\n",
        "Out of memory reading action line.\r\n",
        "Memory failure during concatenating base64 string.\r\n",
    };
    unsigned long n = 1;
    for (;; n++) {
        memory_fail_allocation(n);
        read_result r = read(text);
        if (r.printed.empty())
            break;   // the failing allocation lay beyond the reading
        EXPECT_NE(std::find(std::begin(out_of_memory), std::end(out_of_memory), r.printed),
                  std::end(out_of_memory))
            << "allocation " << n << ": " << r.printed;
        EXPECT_TRUE(r.games.empty()) << "allocation " << n;
    }
    memory_fail_allocation(0);
    EXPECT_EQ(read(text).games.size(), 32u);
    EXPECT_GT(n, 40u);
}

namespace {

// A picture in one colour, in column runs: the mode, the colour, then 2735 zero flags.
std::string one_colour_picture(uint8_t colour)
{
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    return std::string("B") + alphabet[colour >> 2] + alphabet[(colour & 3) << 4] +
           std::string(456, 'A');
}

// Game i is named g<i> and shown in colour i; its picture is split over lines of 40 and one
// line of it given by bad, when that is not empty.
std::string pictured_game(int i, const std::string &slot = "", const std::string &bad = "")
{
    std::string text = "g" + std::to_string(i) + "\n";
    if (!slot.empty())
        text += "---SLOT--- " + slot + "\n";
    text += "---ACTION--- Play\nGAME.EXE\n---GRAPHIC---\n";
    const std::string picture = bad.empty() ? one_colour_picture(static_cast<uint8_t>(i)) : bad;
    for (size_t at = 0; at < picture.size(); at += 40)
        text += picture.substr(at, 40) + "\n";
    return text + "---ENDGAME---\n";
}

bool picture_all(const brivane_item *game, uint8_t colour)
{
    return std::all_of(game->tile_graphic, game->tile_graphic + TILE_GRAPHIC_SIZE,
                       [colour](uint8_t b) { return b == colour; });
}

}   // namespace

// 240 games without slot lines, then ten more, one of which asks for Z9: the grid keeps it
// and drops the last games before it. The late game's picture (given in two sections, the
// first ended by its slot line, with a comment and a blank line inside) is decoded from the
// file once it is placed; the grid is the one the reader that decodes every picture gives.
TEST_F(grid_test, only_placed_games_have_their_pictures_decoded_the_late_ones_too)
{
    std::string text;
    for (int i = 0; i < 250; i++) {
        if (i != 245) {
            text += pictured_game(i);
            continue;
        }
        text += "g245\n---GRAPHIC---\n" + one_colour_picture(7).substr(0, 200) + "\n" +
                one_colour_picture(7).substr(200) + "\n---SLOT--- Z9\n";
        const std::string picture = one_colour_picture(245);
        text += picture.substr(0, 30) + "\n--- a remark\n\n" + picture.substr(30) + "\n";
        text += "---ENDGAME---\n";
    }
    std::string path = dir.write("DATABASE.TXT", text);
    stdout_capture out;
    db = brivane_database_extract_grid_from_file(path.c_str());
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(out.text(), "");
    ASSERT_NE(db->grid[25][8], nullptr);
    EXPECT_STREQ(db->grid[25][8]->name, "g245");

    llist games = brivane_database_extract_items_from_file(path.c_str());
    brivane_database *every = brivane_database_assemble_grid(&games);
    ASSERT_NE(every, nullptr);
    int placed = 0;
    for (int x = 0; x < DATABASE_GRID_COLUMNS; x++) {
        for (int y = 0; y < DATABASE_GRID_ROWS; y++) {
            const brivane_item *game = db->grid[x][y];
            const brivane_item *same = every->grid[x][y];
            ASSERT_NE(game, nullptr);
            ASSERT_NE(same, nullptr);
            EXPECT_STREQ(game->name, same->name);
            EXPECT_EQ(game->tile_graphic_missing, 0) << game->name;
            EXPECT_TRUE(picture_all(game, static_cast<uint8_t>(std::atoi(game->name + 1))))
                << game->name;
            EXPECT_EQ(std::memcmp(game->tile_graphic, same->tile_graphic, TILE_GRAPHIC_SIZE), 0);
            placed++;
        }
    }
    EXPECT_EQ(placed, 234);
    EXPECT_EQ(llist_length(&games), 16u);
    brivane_database_free(every);
    llist_for_all_items(&games, item_free);
    llist_remove_item_all(&games);
}

// Long files whose games the reader releases as soon as no cell can be theirs: the grid is
// the one that keeping every game gives, whatever mix of free, taken and missing slot lines
// comes where. Each row draws its games from a seed: a share with slot lines over a few
// columns (so that cells are asked for twice), the rest without.
TEST_F(grid_test, releasing_games_that_cannot_be_placed_keeps_the_grid_of_keeping_them_all)
{
    struct mix_case {
        const char *what;
        int games;
        int declared_percent;
        int columns;       // slot lines name cells in the first columns only
        int plain_first;   // the games before this one have no slot line
        unsigned seed;
    };
    const mix_case cases[] = {
        {"no slot lines", 600, 0, 26, 0, 1},
        {"every game a slot line, cells asked for again", 700, 100, 26, 0, 2},
        {"a few columns asked for often", 500, 40, 3, 0, 3},
        {"slot lines late in the file push out earlier games", 400, 100, 26, 300, 4},
        {"just past the grid", 235, 50, 26, 0, 5},
    };
    for (const mix_case &c : cases) {
        std::vector<std::string> games;
        unsigned state = c.seed;
        auto next = [&state](unsigned bound) {
            state = state * 1103515245u + 12345u;
            return (state >> 16) % bound;
        };
        for (int i = 0; i < c.games; i++) {
            std::string name = "g" + std::to_string(i);
            if (i >= c.plain_first && static_cast<int>(next(100)) < c.declared_percent)
                name += std::string("@") +
                        static_cast<char>('A' + next(static_cast<unsigned>(c.columns))) +
                        static_cast<char>('1' + next(9));
            games.push_back(name);
        }
        std::string path = dir.write("DATABASE.TXT", games_file(games));
        db = brivane_database_extract_grid_from_file(path.c_str());
        ASSERT_NE(db, nullptr) << c.what;
        llist all = brivane_database_extract_items_from_file(path.c_str());
        brivane_database *every = brivane_database_assemble_grid(&all);
        ASSERT_NE(every, nullptr) << c.what;
        EXPECT_EQ(db->grid_w, every->grid_w) << c.what;
        EXPECT_EQ(db->grid_h, every->grid_h) << c.what;
        for (int x = 0; x < DATABASE_GRID_COLUMNS; x++) {
            for (int y = 0; y < DATABASE_GRID_ROWS; y++) {
                const brivane_item *game = db->grid[x][y];
                const brivane_item *same = every->grid[x][y];
                ASSERT_EQ(game == nullptr, same == nullptr) << c.what << " " << x << "," << y;
                if (game) {
                    EXPECT_STREQ(game->name, same->name) << c.what << " " << x << "," << y;
                }
            }
        }
        brivane_database_free(every);
        llist_for_all_items(&all, item_free);
        llist_remove_item_all(&all);
        brivane_database_free(db);
        db = nullptr;
    }
}

// A bad picture gives its message and ends the reading where it stands, whether or not the
// grid would have kept its game: the same output as decoding every picture gives.
TEST_F(grid_test, a_bad_picture_of_a_game_the_grid_would_drop_still_fails_the_reading)
{
    struct bad_case {
        int game;
        std::string text;
    };
    const bad_case cases[] = {
        {238, "D" + std::string(458, 'A')},            // an unknown mode
        {239, one_colour_picture(9).substr(0, 458)},   // one character short
        {236, std::string(3648, 'A')},                 // a raw picture one character short
        {3, one_colour_picture(3).substr(0, 100)},     // a game the grid keeps
    };
    for (const bad_case &c : cases) {
        std::string text;
        for (int i = 0; i < 242; i++)
            text += pictured_game(i, "", i == c.game ? c.text : "");
        text += "a line outside any section\n";
        std::string path = dir.write("DATABASE.TXT", text);
        std::string printed;
        {
            stdout_capture out;
            db = brivane_database_extract_grid_from_file(path.c_str());
            printed = out.text();
        }
        EXPECT_EQ(db, nullptr) << c.game;
        EXPECT_EQ(printed,
                  "Failure decoding base64 encoded image for g" + std::to_string(c.game) + ".\r\n");
        stdout_capture out;
        llist games = brivane_database_extract_items_from_file(path.c_str());
        EXPECT_EQ(out.text(), printed);
        EXPECT_EQ(games.first, nullptr);
    }
}
