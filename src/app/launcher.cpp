// launcher: VANERUN.BAT for a chosen action, ended by the commands that bring the wrapper back
// to the program's own drive and directory.
#define BRIVANE_SOURCE_PATH "SRC/MAIN"
#include "app/launcher.h"

#include <cstdio>
#include <cstring>

#include "assertion.h"
#include "filerepl.h"
#include "helpers.h"
#include "app/fade.h"
#include "llist.h"
#include "memory.h"
#include "app/banner.h"
#include "app/status_bar.h"

namespace {

// Written whole beside the old one and renamed over it (filerepl), so a failed write never
// leaves half a command list behind, nor destroys the previous file.
constexpr char BATCH_FILE[] = "VANERUN.BAT";
constexpr char LINE_END[] = "\r\n";

// Between the drive letter and the directory: the end of the drive line and the CD command.
constexpr char EPILOGUE_DRIVE_TO_DIRECTORY[] = ":\r\nCD ";
constexpr size_t EPILOGUE_DRIVE_TO_DIRECTORY_LENGTH = sizeof EPILOGUE_DRIVE_TO_DIRECTORY - 1;
// The drive letter, the six above, CR, LF and the terminator around the directory.
constexpr size_t EPILOGUE_FRAME_BYTES = 1 + EPILOGUE_DRIVE_TO_DIRECTORY_LENGTH + 3;
static_assert(EPILOGUE_FRAME_BYTES == 10);
// "X:" ahead of the directory; a backslash at this index is the root's and is kept.
constexpr size_t DRIVE_PREFIX_LENGTH = 2;
constexpr char PERCENT = '%';

bool drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Characters that would make the CD line do more than change directory: line ends and other
// control characters start or cut a command (Ctrl-Z ends a batch file); '|', '<' and '>'
// pipe and redirect; '&' separates commands in cmd and 4NT, '^' in 4DOS.
bool batch_unsafe(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F || c == '|' || c == '<' || c == '>' || c == '&' || c == '^';
}

// Writes the action's lines, each ended by CR LF, and then the epilogue; false when a write
// failed (a full disk shows only when the file is finished, in filerepl_commit).
bool batch_file_write(FILE *file, const brivane_action *a, const char *epilogue)
{
    bool ok = true;
    for (const llist_item *item = llist_item_first(&a->body_lines); ok && item;
         item = llist_item_next(item)) {
        ok = std::fputs(static_cast<const char *>(item->data), file) >= 0 &&
             std::fputs(LINE_END, file) >= 0;
    }
    return ok && std::fputs(epilogue, file) >= 0;
}

}   // namespace

// Makes the two commands that end every VANERUN.BAT: the drive of the program's path, then CD
// to the path's directory (with its backslash when it is a root). Leading CR, LF, TAB and
// spaces of the path are skipped. Returns a new heap string that the caller releases with
// memory_release, or null when the path does not start with a drive letter and a colon, has
// no backslash after them, holds in its directory a character that a batch line would take
// for more than a name (control characters, '|', '<', '>', '&', '^'), or memory runs out.
// A '%' of the directory is written as "%%", which a batch file reads as one '%'.
char *brivane_batch_ruzaro_epilogue_commands_generate(const char *brivane_application_fullpath)
{
    BRIVANE_ASSERT(brivane_application_fullpath);
    if (!brivane_application_fullpath)
        return nullptr;
    const char *path = brivane_application_fullpath;
    while (char_is_blank(*path))
        path++;
    if (!drive_letter(path[0]) || path[1] != ':')
        return nullptr;
    const char *last_backslash = std::strrchr(path + DRIVE_PREFIX_LENGTH, '\\');
    if (!last_backslash)
        return nullptr;
    size_t n = static_cast<size_t>(last_backslash - path);
    if (n == DRIVE_PREFIX_LENGTH)
        n = DRIVE_PREFIX_LENGTH + 1;

    size_t percents = 0;
    for (size_t i = DRIVE_PREFIX_LENGTH; i < n; i++) {
        if (batch_unsafe(path[i]))
            return nullptr;
        if (path[i] == PERCENT)
            percents++;
    }

    char *epilogue = static_cast<char *>(memory_allocate(n + EPILOGUE_FRAME_BYTES + percents));
    if (!epilogue)
        return nullptr;
    char *out = epilogue;
    *out++ = path[0];
    std::memcpy(out, EPILOGUE_DRIVE_TO_DIRECTORY, EPILOGUE_DRIVE_TO_DIRECTORY_LENGTH);
    out += EPILOGUE_DRIVE_TO_DIRECTORY_LENGTH;
    for (size_t i = 0; i < n; i++) {
        if (path[i] == PERCENT)
            *out++ = PERCENT;
        *out++ = path[i];
    }
    *out++ = '\r';
    *out++ = '\n';
    *out = '\0';
    return epilogue;
}

// Writes VANERUN.BAT in the current directory: each of the action's lines as stored followed
// by CR LF, then the epilogue, in binary. Returns 1 when the file holds exactly that; 0 when
// VANERUN.BAT is there but cannot be both read and written (read-only, unreadable, a
// directory, a device), or when the new file cannot be created, written, flushed, closed or
// put in place. On 0 any earlier VANERUN.BAT is as it was and the new file is gone (unless a
// DOS library refused the rename after the old file was removed: then there is no VANERUN.BAT,
// and the exit code tells the wrapper so). The action stays the caller's.
int16_t brivane_write_batch_ruzaro_file_for_action(brivane_menu *menu, brivane_action *a)
{
    BRIVANE_ASSERT(menu);
    BRIVANE_ASSERT(a);
    BRIVANE_ASSERT(menu->batch_ruzaro_epilogue_commands);
    BRIVANE_ASSERT(!llist_is_empty(&(a->body_lines)));
    if (!a || llist_is_empty(&a->body_lines))
        return 0;
    // Checked before anything is created, so a broken action leaves no file.
    for (const llist_item *item = llist_item_first(&a->body_lines); item;
         item = llist_item_next(item)) {
        const char *body_line = static_cast<const char *>(item->data);
        BRIVANE_ASSERT(body_line);
    }

    filerepl replacement;
    if (!filerepl_begin(&replacement, BATCH_FILE))
        return 0;
    if (!batch_file_write(replacement.file, a, menu->batch_ruzaro_epilogue_commands)) {
        filerepl_abandon(&replacement);
        return 0;
    }
    return filerepl_commit(&replacement);
}

// Launches action a: writes VANERUN.BAT and starts the fade-out that ends the program with
// exit kind launch; returns LAUNCH_WRITTEN. Returns LAUNCH_REFUSED, with "Selected action is
// empty" in the status bar, for an action without lines; nothing is written. Returns
// LAUNCH_FAILED when the file cannot be written: the screen is then in text mode with the banner
// and the error printed, and the program is set to quit at the top of the next frame without a
// fade. The caller plays the acceptance sound on LAUNCH_WRITTEN.
int16_t brivane_action_launch(brivane_menu *menu, brivane_action *a)
{
    BRIVANE_ASSERT(menu);
    BRIVANE_ASSERT(a);
    if (llist_is_empty(&a->body_lines)) {
        brivane_status_bar_update(&menu->status_bar, "Selected action is empty",
                                  &menu->font_palette_status_bar_error_text);
        return LAUNCH_REFUSED;
    }
    if (brivane_write_batch_ruzaro_file_for_action(menu, a)) {
        menu->fade_step = 0;
        menu->screen_state = SCREEN_STATE_FADE_OUT_MENU;
        menu->exit_kind = EXIT_KIND_LAUNCH;
        return LAUNCH_WRITTEN;
    }
    menu->quit_requested = 1;
    menu->exit_kind = EXIT_KIND_QUIT;
    brivane_video_leave_menu_mode();
    brivane_banner_print();
    std::printf("Error: Couldn't write to %s. Is it read-only?\r\n", BATCH_FILE);
    return LAUNCH_FAILED;
}
