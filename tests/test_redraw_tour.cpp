// The frame driver over a whole scripted tour of the real menu on a full collection: every
// frame's picture, as the virtual PC scans it out, is the picture of a reference driver that
// redraws every dirty region the way the driver first did (the whole old cursor boxes, both
// cursors every frame, every slot tried), and a frame whose picture both pages already showed
// stores nothing.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/actions_pane.h"
#include "app/calibration.h"
#include "app/fade.h"
#include "app/input.h"
#include "app/main.h"
#include "app/scrolling_screen.h"
#include "collection_gen.h"
#include "database/database.h"
#include "hardware/video.h"
#include "interrup.h"
#include "keyboard.h"
#include "machine.h"
#include "render/actions_pane_draw.h"
#include "core/region2d.h"
#include "render/screen_layout.h"
#include "render/scrolling_screen_draw.h"
#include "render/status_bar_draw.h"
#include "render/vram_target_page.h"
#include "support.h"

namespace {

// --- the reference: every dirty region redrawn as the driver first did it ---

constexpr int16_t REF_PANE_CURSOR_LEFT = 4;
constexpr int16_t REF_PANE_CURSOR_ABOVE = 4;
constexpr int16_t REF_PANE_CURSOR_WIDTH = 140;
constexpr int16_t REF_PANE_CURSOR_EXTRA_HEIGHT = 6;

void ref_exposed_add(invalidation_region2d_list *dirty, const region2d *view, const region2d *basis)
{
    region2d parts[REGION2D_SUBTRACT_MAX_RESULTS];
    const int16_t count = region2d_subtract(parts, view, basis);
    for (int i = count - 1; i >= 0; i--)
        invalidation_region2d_list_add_region2d(dirty, &parts[i]);
}

void ref_box_add(invalidation_region2d_list *dirty, const region2d *box, const region2d *view)
{
    region2d part;
    if (region2d_intersection(&part, box, view))
        invalidation_region2d_list_add_region2d(dirty, &part);
}

bool ref_drawable(const region2d &r) { return r.w > 0 && r.h > 0; }

region2d ref_grid_draw(brivane_menu *menu, page_state *s)
{
    const brivane_actions_pane &pane = menu->actions_pane;
    const brivane_scrolling_screen &screen = menu->scrolling_screen;
    invalidation_region2d_list dirty;
    invalidation_region2d_list_init(&dirty);
    const region2d view =
        region2d_make(screen.scroll_x + (pane.side == ACTIONS_PANE_SIDE_RIGHT ? pane.slide : 0),
                      screen.scroll_y, SCREEN_VIEW_WIDTH - pane.slide, SCREEN_VIEW_HEIGHT);
    ref_exposed_add(&dirty, &view, &s->scrolling_region);
    for (int x = 0; x < menu->db->grid_w; x++) {
        for (int y = 0; y < menu->db->grid_h; y++) {
            uint8_t &drawn = s->reveal_levels[x * DATABASE_GRID_ROWS + y];
            const uint8_t level = screen.reveal_levels[x][y];
            if (drawn == level)
                continue;
            const region2d tile = brivane_scrolling_screen_get_absolute_region_for_tile_slot(
                menu, static_cast<int16_t>(x), static_cast<int16_t>(y));
            region2d part;
            if (region2d_intersection(&part, &tile, &view) &&
                invalidation_region2d_list_add_region2d(&dirty, &part))
                drawn = level;
        }
    }
    const region2d old_cursor =
        region2d_make(s->cursor_x, s->cursor_y, CURSOR_BOX_WIDTH, CURSOR_BOX_HEIGHT);
    ref_box_add(&dirty, &old_cursor, &view);
    invalidation_region2d_list_simplify(&dirty);
    for (const region2d &r : dirty.regions) {
        if (ref_drawable(r))
            brivane_modex_draw_scrolling_screen(menu, &r);
    }
    brivane_modex_draw_scrolling_screen_cursor(menu, &view);
    return view;
}

region2d ref_pane_draw(brivane_menu *menu, page_state *s)
{
    const brivane_actions_pane &pane = menu->actions_pane;
    invalidation_region2d_list dirty;
    invalidation_region2d_list_init(&dirty);
    const region2d view = region2d_make(
        pane.side == ACTIONS_PANE_SIDE_LEFT ? pane.x + ACTIONS_PANE_WIDTH - pane.slide : pane.x,
        menu->scrolling_screen.scroll_y, pane.slide, SCREEN_VIEW_HEIGHT);
    if (pane.scroll_y != s->pane_scroll_y)
        s->pane_region.w = 0;
    ref_exposed_add(&dirty, &view, &s->pane_region);
    const int old_cursor_top = pane.y + s->pane_cursor_y - pane.scroll_y - REF_PANE_CURSOR_ABOVE;
    const region2d old_cursor =
        region2d_make(pane.x + REF_PANE_CURSOR_LEFT, old_cursor_top, REF_PANE_CURSOR_WIDTH,
                      s->pane_cursor_h + REF_PANE_CURSOR_EXTRA_HEIGHT);
    ref_box_add(&dirty, &old_cursor, &view);
    invalidation_region2d_list_simplify(&dirty);
    for (const region2d &r : dirty.regions) {
        if (ref_drawable(r))
            brivane_modex_draw_actions_pane(menu, &r);
    }
    if (ref_drawable(view))
        brivane_modex_draw_actions_pane_cursor(menu, &view);
    return view;
}

void reference_draw(brivane_menu *menu)
{
    page_state *s = &menu->page_states[menu->vram_target_page != 0 ? 1 : 0];
    const region2d grid_view = ref_grid_draw(menu, s);
    const region2d pane_view = ref_pane_draw(menu, s);
    s->pane_region = pane_view;
    s->pane_cursor_y = menu->actions_pane.cursor_y;
    s->pane_cursor_h = menu->actions_pane.cursor_h;
    s->pane_scroll_y = menu->actions_pane.scroll_y;
    s->scrolling_region = grid_view;
    s->cursor_x = menu->scrolling_screen.cursor_x;
    s->cursor_y = menu->scrolling_screen.cursor_y;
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

void key_send(uint8_t key, bool down)
{
    const uint8_t code = static_cast<uint8_t>((key & 0x7F) | (down ? 0 : 0x80));
    const uint8_t bytes[2] = {0xE0, code};
    if (key & 0x80)
        machine_queue_scan_bytes(bytes, 2);
    else
        machine_queue_scan_bytes(bytes + 1, 1);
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
    const std::vector<frame_seen> reference = tour_run_with(reference_draw, settings);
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
    // The tour shows many pictures, and the driver gets them with far fewer stores.
    EXPECT_GT(pictures, 300u);
    EXPECT_LT(stores * 2, reference_stores);
}

}   // namespace

TEST_F(redraw_tour_test, every_frame_shows_what_redrawing_every_dirty_region_shows)
{
    tours_compare("");
}

// Square tiles and cursor without borders, no opening wave, and a dark phase whose exterior
// colour is the interior's, so that the cursor's outline is one pixel deep in that phase.
TEST_F(redraw_tour_test, the_plain_theme_shows_what_redrawing_every_dirty_region_shows)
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
