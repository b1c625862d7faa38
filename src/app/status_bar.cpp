// status_bar: the status bar's one-line message with the font palette of its kind.
#define BRIVANE_SOURCE_PATH "SRC/MAIN"
#include "app/status_bar.h"

#include <cstring>

#include "assertion.h"

namespace {

constexpr size_t TEXT_LONGEST = STATUS_BAR_TEXT_LENGTH - 1;   // room for the terminator

}   // namespace

// Replaces the message with at most 127 characters of s and the 16 bytes of palette, and
// marks it changed for the drawing. s may be the bar's own text. Both stay the caller's.
void brivane_status_bar_update(brivane_status_bar *status, const char *s,
                               const chr_font_palette *palette)
{
    BRIVANE_ASSERT(status);
    BRIVANE_ASSERT(s);
    BRIVANE_ASSERT(palette);
    size_t n = 0;
    while (n < TEXT_LONGEST && s[n] != '\0')
        n++;
    std::memmove(status->text, s, n);
    std::memset(status->text + n, 0, STATUS_BAR_TEXT_LENGTH - n);
    status->palette = *palette;
    status->text_changed = 1;
}

// Shows the selected game's name, or an empty message when the slot under the cursor is
// vacant, in the game-name palette.
void brivane_status_bar_update_show_selected_item_game_name(brivane_menu *menu)
{
    BRIVANE_ASSERT(menu);
    const char *name = menu->selected_item ? menu->selected_item->name : "";
    brivane_status_bar_update(&menu->status_bar, name,
                              &menu->font_palette_status_bar_game_name_text);
}
