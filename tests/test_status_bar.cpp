// Tests of the status message: replacing the text and palette, the selected game's name, and
// the easing step.
#include "app/status_bar.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/menu.h"
#include "helpers.h"
#include "support.h"

namespace {

// Each entry gets its own pair of bytes: palette_of(0x10) starts {0x10, 0x80}, {0x11, 0x81}. The
// second byte is the same whatever first is, so two palettes differ only in the first byte of
// their entries.
chr_font_palette palette_of(uint8_t first)
{
    chr_font_palette p{};
    for (int i = 0; i < CHR_FONT_PALETTE_LENGTH; i++)
        p.entries[i] = {static_cast<uint8_t>(first + i), static_cast<uint8_t>(0x80 + i)};
    return p;
}

// Compares the bytes of the whole struct, so one entry left uncopied is enough to fail.
bool same_palette(const chr_font_palette &a, const chr_font_palette &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}   // namespace

using status_test = fresh_state;

TEST_F(status_test, message_is_cut_to_127_characters_and_always_terminated)
{
    // 127 and 128 stand on either side of the limit: the first is kept whole, the second loses its
    // last character.
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"Welcome to brivane!", "Welcome to brivane!"},
        {std::string(127, 'x'), std::string(127, 'x')},
        {std::string(128, 'y'), std::string(127, 'y')},
        {std::string(300, 'z'), std::string(127, 'z')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.size());
        brivane_status_bar bar;
        // Filled with a nonzero byte so that the terminator and text_changed must come from the
        // update, not from memory that was zero already.
        std::memset(&bar, 0x55, sizeof bar);
        const chr_font_palette palette = palette_of(0x10);
        brivane_status_bar_update(&bar, c.text.c_str(), &palette);
        EXPECT_EQ(std::string(bar.text), c.shown);
        // Checked for the short texts too: after the 0x55 fill, even the empty message must have
        // this byte written.
        EXPECT_EQ(bar.text[STATUS_BAR_TEXT_LENGTH - 1], '\0');
        EXPECT_TRUE(same_palette(bar.palette, palette));
        EXPECT_EQ(bar.text_changed, 1);
    }
}

TEST_F(status_test, new_message_replaces_the_whole_text_and_palette_of_the_last)
{
    brivane_status_bar bar{};
    const chr_font_palette error = palette_of(0x20);
    const chr_font_palette welcome = palette_of(0x40);
    brivane_status_bar_update(&bar, "No actions defined for this item", &error);
    // Cleared so that the second update has to raise it again itself.
    bar.text_changed = 0;
    brivane_status_bar_update(&bar, "Hi", &welcome);
    EXPECT_STREQ(bar.text, "Hi");
    EXPECT_TRUE(same_palette(bar.palette, welcome));
    EXPECT_EQ(bar.text_changed, 1);
    // Showing the bar's own text again keeps it.
    brivane_status_bar_update(&bar, bar.text, &error);
    // Here the source is the destination, so an update that emptied the text before copying would
    // lose it.
    EXPECT_STREQ(bar.text, "Hi");
}

TEST_F(status_test, selected_game_name_is_shown_in_the_game_name_palette_or_empty_when_vacant)
{
    brivane_menu *menu = static_cast<brivane_menu *>(std::calloc(1, sizeof(brivane_menu)));
    ASSERT_NE(menu, nullptr);
    menu->font_palette_status_bar_game_name_text = palette_of(0x60);
    menu->font_palette_status_bar_error_text = palette_of(0x70);
    // The bar starts with another text and the error palette, so the checks below cannot pass on a
    // bar left untouched.
    brivane_status_bar_update(&menu->status_bar, "No item in this slot",
                              &menu->font_palette_status_bar_error_text);

    char name[] = "Commander Keen";
    brivane_item game{};
    game.name = name;
    menu->selected_item = &game;
    menu->status_bar.text_changed = 0;
    brivane_status_bar_update_show_selected_item_game_name(menu);
    EXPECT_STREQ(menu->status_bar.text, "Commander Keen");
    EXPECT_TRUE(
        same_palette(menu->status_bar.palette, menu->font_palette_status_bar_game_name_text));
    EXPECT_EQ(menu->status_bar.text_changed, 1);

    // With nothing selected the old name must go, yet the palette is still the game name's and the
    // change is still flagged.
    menu->selected_item = nullptr;
    menu->status_bar.text_changed = 0;
    brivane_status_bar_update_show_selected_item_game_name(menu);
    EXPECT_STREQ(menu->status_bar.text, "");
    EXPECT_TRUE(
        same_palette(menu->status_bar.palette, menu->font_palette_status_bar_game_name_text));
    EXPECT_EQ(menu->status_bar.text_changed, 1);
    std::free(menu);
}

TEST_F(status_test, value_approach_moves_by_step_and_lands_on_the_target)
{
    const struct {
        int16_t from;
        int16_t target;
        int16_t step;
        // The value expected after each call in turn. From 0 to 20 by 9, the call at 18 has only 2
        // left and gives 20, not 27; the repeated 20 shows that it then stays.
        std::vector<int16_t> steps;
    } cases[] = {
        {0, 20, 9, {9, 18, 20, 20}},
        {20, 0, 9, {11, 2, 0, 0}},
        {5, 5, 3, {5}},
        {0, 9, 9, {9, 9}},
        {9, 0, 9, {0}},
        {-4, 4, 4, {0, 4}},
        // Far apart: the distance does not wrap into the wrong direction.
        {-30000, 30000, 20000, {-10000, 10000, 30000}},
        {30000, -30000, 20000, {10000, -10000, -30000}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.target << " by " << c.step);
        int16_t v = c.from;
        for (int16_t expected : c.steps) {
            // Each result is the next call's input. From -30000 to 30000 the distance is 60000,
            // which would be -5536 in 16 bits and send the value downwards.
            v = value_approach(v, c.target, c.step);
            EXPECT_EQ(v, expected);
        }
    }
}

TEST_F(status_test, message_without_text_fails_the_assertion)
{
    // The statement runs in a child process, and the pattern is matched against its stderr alone.
    // So stdout is redirected there, after a flush that keeps text buffered earlier out of the
    // match.
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            dup2(2, 1);
            brivane_status_bar bar{};
            chr_font_palette palette{};
            brivane_status_bar_update(&bar, nullptr, &palette);
        },
        ::testing::ExitedWithCode(255), "SRC/MAIN \\([0-9]+\\) s : brivane_status_bar_update");
}
