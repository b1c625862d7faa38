// The frame driver over a whole scripted tour of the real menu on a full collection: every
// frame's picture, as the virtual PC scans it out, is the picture of a second run of the same
// tour in which each frame is drawn whole into a page that shows nothing, and a frame whose
// picture both pages already showed stores nothing.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/main.h"
#include "app/scrolling_screen.h"
#include "collection_gen.h"
#include "database/database.h"
#include "interrup.h"
#include "key_send.h"
#include "keyboard.h"
#include "machine.h"
#include "render/vram_target_page.h"
#include "support.h"

namespace {

// The oracle: each frame drawn whole. The page's record is emptied first, so that the page
// shows nothing as far as the frame knows: every part of both views is exposed and drawn from
// the menu alone, and none of the driver's choices of what a page may keep comes into play.
void whole_frame_draw(brivane_menu *menu)
{
    menu->page_states[menu->vram_target_page != 0 ? 1 : 0] = page_state{};
    brivane_modex_draw_vram_target_page(menu);
}

// --- the tour ---

struct key_event {
    uint32_t frame;
    uint8_t key;
};

// The tour, in frames of the machine: the opening wave with the cursor blinking, steps that
// scroll the view right and down, the pane opened on both sides with its cursor moved down
// and up, letters that jump across the grid, a rest, and Esc.
std::vector<key_event> tour_build()
{
    std::vector<key_event> taps;
    uint32_t at = 150;
    auto tap = [&](uint8_t key, uint32_t gap) {
        taps.push_back({at, key});
        at += gap;
    };
    for (int i = 0; i < 5; i++)
        tap(KEY_NUM_RIGHT, 12);
    for (int i = 0; i < 6; i++)
        tap(KEY_NUM_DOWN, 9);
    tap(KEY_LSHIFT, 20);
    tap(KEY_NUM_DOWN, 10);
    tap(KEY_NUM_DOWN, 10);
    tap(KEY_NUM_UP, 10);
    tap(KEY_ESC, 20);
    for (int i = 0; i < 5; i++)
        tap(KEY_NUM_LEFT, 7);
    tap(KEY_NUM_UP, 12);
    tap(KEY_LSHIFT, 20);
    tap(KEY_NUM_DOWN, 6);
    tap(KEY_ESC, 20);
    for (uint8_t letter : {KEY_Z, KEY_A, KEY_M, KEY_Q})
        tap(letter, 25);
    at += 60;
    tap(KEY_ESC, 0);
    return taps;
}

struct frame_seen {
    uint32_t number;
    uint32_t stores;
    size_t picture;   // a hash of the scanned-out picture
};

// The menu from start-up to its end with the given frame driver, on the collection in the
// current directory: each frame's stores and picture.
std::vector<frame_seen> tour_run(brivane_frame_draw draw)
{
    stdout_capture banner;   // what the program prints at its start and end
    machine_reset();
    const std::vector<key_event> taps = tour_build();
    std::vector<frame_seen> frames;
    size_t next = 0;
    machine_set_frame_handler([&](const machine_frame &f) {
        const vga_picture &p = machine_frame_picture();
        frames.push_back({f.number, f.vram_stores,
                          std::hash<std::string_view>{}(std::string_view(
                              reinterpret_cast<const char *>(p.rgb.data()), p.rgb.size()))});
        while (next < 2 * taps.size()) {
            const key_event &e = taps[next / 2];
            const bool down = next % 2 == 0;
            if (e.frame + (down ? 0 : 1) > f.number)
                break;
            key_send(e.key, down);
            next++;
        }
    });
    interrupt_array_init();
    brivane_menu *menu = brivane_new("C:\\BRIVANE.EXE");
    EXPECT_NE(menu, nullptr);
    if (!menu)
        return frames;
    menu->db = brivane_database_extract_grid_from_file("DATABASE.TXT");
    EXPECT_NE(menu->db, nullptr);
    if (menu->db) {
        brivane_scrolling_screen_init(menu);
        while (!menu->quit_requested && frames.size() < 5000)
            brivane_frame_run(menu, draw);
    }
    brivane_free(menu);
    machine_set_frame_handler(nullptr);
    banner.text();
    return frames;
}

class redraw_tour_test : public fresh_state {
protected:
    scratch_directory dir;
    std::string here;

    void SetUp() override
    {
        fresh_state::SetUp();
        here = std::filesystem::current_path().string();
        std::ofstream(dir.path() + "/DATABASE.TXT", std::ios::binary)
            << collection_database_generate();
        std::filesystem::copy_file(BRIVANE_FONT_PATH, dir.path() + "/VEVA12.CHR");
        std::filesystem::current_path(dir.path());
    }
    void TearDown() override
    {
        std::filesystem::current_path(here);
        fresh_state::TearDown();
    }
};

}   // namespace

namespace {

// Both runs start from the same settings file; the program writes it back at its end.
std::vector<frame_seen> tour_run_with(brivane_frame_draw draw, const std::string &settings)
{
    std::ofstream("BRIVANE.INI", std::ios::binary) << settings;
    return tour_run(draw);
}

void tours_compare(const std::string &settings)
{
    const std::vector<frame_seen> drawn =
        tour_run_with(brivane_modex_draw_vram_target_page, settings);
    const std::vector<frame_seen> reference = tour_run_with(whole_frame_draw, settings);
    ASSERT_GT(drawn.size(), 500u);
    ASSERT_EQ(drawn.size(), reference.size());
    uint64_t stores = 0;
    uint64_t reference_stores = 0;
    size_t pictures = 0;
    for (size_t i = 0; i < drawn.size(); i++) {
        ASSERT_EQ(drawn[i].picture, reference[i].picture) << "frame " << drawn[i].number;
        stores += drawn[i].stores;
        reference_stores += reference[i].stores;
        if (i > 0 && drawn[i].picture != drawn[i - 1].picture)
            pictures++;
    }
    // The tour shows many pictures, and the driver gets them with far fewer stores than
    // drawing each frame whole.
    EXPECT_GT(pictures, 300u);
    EXPECT_LT(stores * 2, reference_stores);
}

}   // namespace

TEST_F(redraw_tour_test, every_frame_shows_what_drawing_the_frame_whole_shows)
{
    tours_compare("");
}

// Square tiles and cursor without borders, no opening wave, and a dark phase whose exterior
// colour is the interior's, so that the cursor's outline is one pixel deep in that phase.
TEST_F(redraw_tour_test, the_plain_theme_shows_what_drawing_the_frame_whole_shows)
{
    tours_compare("[brivane]\r\nopening_animation_enabled=0\r\n[brivane_theme]\r\n"
                  "scrolling_screen_cursor_rounded=0\r\nscrolling_screen_tiles_rounded=0\r\n"
                  "scrolling_screen_tiles_bordered=0\r\n"
                  "colour_scrolling_screen_cursor_exterior_dark=#999999\r\n"
                  "colour_actions_pane_cursor_exterior_dark=#000000\r\n"
                  "colour_actions_pane_cursor_interior_dark=#000000\r\n");
}

TEST_F(redraw_tour_test, a_frame_whose_picture_both_pages_already_show_stores_nothing)
{
    const std::vector<frame_seen> drawn = tour_run(brivane_modex_draw_vram_target_page);
    ASSERT_GT(drawn.size(), 500u);
    size_t unchanged = 0;
    for (size_t i = 2; i < drawn.size(); i++) {
        if (drawn[i].picture != drawn[i - 1].picture || drawn[i].picture != drawn[i - 2].picture)
            continue;
        unchanged++;
        EXPECT_EQ(drawn[i].stores, 0u) << "frame " << drawn[i].number;
    }
    EXPECT_GT(unchanged, 50u);
}
