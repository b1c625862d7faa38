// targets: the body of each fuzz target, one function per reader of a file the user edits or
// copies, shared by the libFuzzer programs and the test that replays the committed corpora.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "database/b64read.h"
#include "config.h"
#include "database/database.h"
#include "render/filechr.h"
#include "core/menu.h"
#include "script.h"
#include "window_state.h"
#include "app/settings.h"
#include "app/main.h"
#include "image.h"
#include "import.h"
#include "tool.h"
#include "keyboard.h"
#include "machine.h"

namespace fuzz {

// A directory of this process's own, made on first use and kept until it ends, where the
// targets write the input as the file the reader opens.
inline const std::string &scratch()
{
    // Kept in a plain array too: the string is destroyed before the handler that removes
    // the directory at exit runs.
    static char removed_at_exit[4096];
    static const std::string dir = [] {
        const char *base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/brivane-fuzz-XXXXXX";
        if (pattern.size() >= sizeof removed_at_exit || !mkdtemp(pattern.data()))
            std::abort();
        std::memcpy(removed_at_exit, pattern.c_str(), pattern.size() + 1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removed_at_exit, ignored);
        });
        return pattern;
    }();
    return dir;
}

inline void file_write(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (size && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
}

// The database reader on a whole DATABASE.TXT; the grid it gives is released.
inline void database(const uint8_t *data, size_t size)
{
    const std::string path = scratch() + "/DATABASE.TXT";
    file_write(path, data, size);
    brivane_database *db = brivane_database_extract_grid_from_file(path.c_str());
    if (db)
        brivane_database_free(db);
}

// The settings reader: the library on the bytes as a stream, written back to /dev/null, then
// the launcher's load and save of BRIVANE.INI in the scratch directory with a zeroed record.
inline void settings(const uint8_t *data, size_t size)
{
    static FILE *null_out = std::fopen("/dev/null", "wb");
    if (size > 0) {
        // A copy of exactly size bytes, so that a read past the input is caught.
        uint8_t *copy = static_cast<uint8_t *>(std::malloc(size));
        std::memcpy(copy, data, size);
        FILE *in = fmemopen(copy, size, "rb");
        if (in) {
            configuration *c = configuration_allocate();
            if (c) {
                configuration_fread(c, in);
                configuration_fwrite(c, null_out);
                configuration_free(c);
            }
            std::fclose(in);
        }
        std::free(copy);
    }

    char home[4096];
    if (!getcwd(home, sizeof home) || chdir(scratch().c_str()) != 0)
        std::abort();
    file_write("BRIVANE.INI", data, size);
    brivane_menu *menu = static_cast<brivane_menu *>(std::calloc(1, sizeof(brivane_menu)));
    if (brivane_configuration_load_apply(menu))
        brivane_configuration_save(menu);
    if (menu->configuration)
        configuration_free(menu->configuration);
    std::free(menu);
    if (chdir(home) != 0)
        std::abort();
}

// The font loader on a whole CHR file; a font that loads measures and word-wraps a text.
inline void filechr(const uint8_t *data, size_t size)
{
    const std::string path = scratch() + "/VEVA12.CHR";
    file_write(path, data, size);
    chr_font *font = chr_font_load(path.c_str());
    if (!font)
        return;
    static const char text[] = "Commander Keen 4: Secret of the Oracle\n~{|}` !\"#$%&'()*+,-./ "
                               "\x7f\x80\xff\t wide-words-without-any-break-at-all end";
    (void)chr_font_line_height(font);
    (void)chr_font_space_advance(font);
    (void)chr_font_string_width(font, text, 1);
    const int16_t boxes[] = {1, 60, 148, 320, 32767};
    for (int16_t box : boxes) {
        char wrapped[sizeof text];
        std::memcpy(wrapped, text, sizeof text);
        int16_t w = 0, h = 0, violation = 0;
        chr_font_string_bounding_box_wordwrap(font, wrapped, 1, 1, 2, box, &w, &h, &violation);
        (void)chr_font_string_width(font, wrapped, 0);
    }
    chr_font_free(font);
}

// The picture decoder on the input as base64 text, at most 65535 characters; an empty text
// is outside the decoder's contract (its callers decode only text they gathered).
inline void b64read(const uint8_t *data, size_t size)
{
    const uint16_t length = static_cast<uint16_t>(std::min<size_t>(size, 65535));
    if (length == 0)
        return;
    // Exactly the text, no terminator, and the picture on the heap: a read or write past
    // either is caught.
    char *text = static_cast<char *>(std::malloc(length));
    std::memcpy(text, data, length);
    uint8_t *picture = static_cast<uint8_t *>(std::malloc(TILE_GRAPHIC_SIZE));
    const int16_t decoded = brivane_tile_graphic_from_base64(picture, text, length);
    // The check without a picture must tell what decoding tells, for pictures not shown.
    if (brivane_tile_graphic_base64_check(text, length) != decoded)
        std::abort();
    // Both as the format reads, a bit at a time through the record's reader.
    b64_bit_reader r = b64_bit_reader_init(text, length);
    const uint16_t mode = b64_bit_reader_next_sextet(&r);
    if (mode <= TILE_GRAPHIC_ENCODING_ROW_RUNS) {
        uint8_t colour = 0;
        for (int k = 0; k < TILE_GRAPHIC_SIZE; k++) {
            if (mode == TILE_GRAPHIC_ENCODING_RAW || k == 0 || b64_bit_reader_next_bit(&r))
                colour = static_cast<uint8_t>(b64_bit_reader_next_byte(&r));
            const int at =
                mode == TILE_GRAPHIC_ENCODING_ROW_RUNS
                    ? k % TILE_GRAPHIC_WIDTH * TILE_GRAPHIC_HEIGHT + k / TILE_GRAPHIC_WIDTH
                    : k;
            if (picture[at] != colour)
                std::abort();
        }
    }
    if (decoded != (mode <= TILE_GRAPHIC_ENCODING_ROW_RUNS && !r.exhausted ? 1 : 0))
        std::abort();
    std::free(picture);
    std::free(text);
}

// The host's reader of input scripts.
inline void script(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    ::script out;
    std::string error;
    script_parse(text, &out, &error);
}

// The window host's reader of window.conf, which runbvane reads too; what it keeps must come
// back the same from the file it writes.
inline void window_conf(const uint8_t *data, size_t size)
{
    const std::string path = scratch() + "/window.conf";
    file_write(path, data, size);
    window_state state;
    if (!window_state_read(path, &state))
        return;
    std::string why;
    if (!window_state_write(path, state, &why))
        std::abort();
    window_state again;
    if (!window_state_read(path, &again) || again.full_screen != state.full_screen ||
        again.width != state.width || again.height != state.height)
        std::abort();
}

// The tool's picture reader on a whole file (it knows a picture by its first bytes).
inline void image(const uint8_t *data, size_t size)
{
    const std::string path = scratch() + "/picture";
    file_write(path, data, size);
    tool_image out;
    std::string error;
    tool_image_read(path, &out, &error);
}

// A folder of games for scan: records separated by a line of five '%', each a relative path
// on its first line and the file's bytes after it (a path ending in '/' is a folder). At most
// 48 records; a path with "..", an absolute one or an empty part is dropped.
constexpr char SCAN_SEPARATOR[] = "\n%%%%%\n";
constexpr size_t SCAN_RECORDS_MAX = 48;

inline bool scan_path_usable(const std::string &path)
{
    if (path.empty() || path[0] == '/' || path.size() > 200)
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if ((part.empty() && end != path.size()) || part == "." || part == ".." ||
            part.find('\0') != std::string::npos)
            return false;
        start = end + 1;
    }
    return true;
}

// scan of GAMES in a root with an old DATABASE.TXT (the record "DATABASE.TXT", when there is
// one): a dry run, then the blocks added to the database with the pictures of PICS.
inline void scan(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    const std::string root = scratch() + "/scan";
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    std::filesystem::create_directories(root + "/GAMES");
    const std::string separator = SCAN_SEPARATOR;
    size_t start = 0;
    for (size_t records = 0; start < input.size() && records < SCAN_RECORDS_MAX; records++) {
        size_t end = input.find(separator, start);
        if (end == std::string::npos)
            end = input.size();
        const std::string record = input.substr(start, end - start);
        start = end + separator.size();
        const size_t line_end = record.find('\n');
        const std::string path = record.substr(0, line_end);
        if (!scan_path_usable(path))
            continue;
        const std::filesystem::path at = std::filesystem::path(root) / path;
        std::filesystem::create_directories(at.parent_path(), ignored);
        if (path.back() == '/') {
            std::filesystem::create_directories(at, ignored);
        } else {
            const std::string bytes =
                line_end == std::string::npos ? "" : record.substr(line_end + 1);
            std::FILE *f = std::fopen(at.c_str(), "wb");
            if (f) {
                std::fwrite(bytes.data(), 1, bytes.size(), f);
                std::fclose(f);
            }
        }
    }
    char home[4096];
    if (!getcwd(home, sizeof home) || chdir(root.c_str()) != 0)
        std::abort();
    char command[] = "GAMES";
    char dry[] = "--dry-run";
    char into[] = "--into";
    char database[] = "DATABASE.TXT";
    char pictures[] = "--pictures";
    char picdir[] = "PICS";
    char *dry_run[] = {command, dry, nullptr};
    tool_scan(2, dry_run);
    char *append[] = {command, into, database, pictures, picdir, nullptr};
    tool_scan(5, append);
    if (chdir(home) != 0)
        std::abort();
}

// A whole session's input: DATABASE.TXT, then BRIVANE.INI, then an input script, each part
// ended by a line of five '#' (a missing part is an empty file; the settings part, when the
// input has no separator at all, no file).
constexpr char SESSION_SEPARATOR[] = "\n#####\n";
// Events after this frame are dropped, so that every input runs a bounded session.
constexpr uint32_t SESSION_SCRIPT_FRAMES = 900;
// After the script: every key and button up, then Esc every so often until the program has
// left (it closes the pane, cancels the calibration, leaves the grid, or waits for a fade).
constexpr uint32_t SESSION_ESCAPE_EVERY = 40;
// A program still running this long after the script has hung.
constexpr uint32_t SESSION_FRAMES_TO_LEAVE = 5000;

struct session_run {
    std::vector<script_event> events;
    size_t next = 0;
    uint32_t end_of_script = 0;
    bool released = false;
    bool down[256] = {};   // keys the script left down
};

// The script's lines one by one, so that a malformed line loses only itself; events in frame
// order, none after SESSION_SCRIPT_FRAMES, and no shots or power switch (the session ends on
// its own).
inline std::vector<script_event> session_events(const std::string &text)
{
    std::vector<script_event> events;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        ::script one;
        std::string error;
        if (script_parse(text.substr(start, end - start), &one, &error)) {
            for (const script_event &e : one.events) {
                if (e.frame <= SESSION_SCRIPT_FRAMES && e.kind != SCRIPT_SHOT &&
                    e.kind != SCRIPT_POWEROFF)
                    events.push_back(e);
            }
        }
        start = end + 1;
    }
    std::stable_sort(
        events.begin(), events.end(),
        [](const script_event &a, const script_event &b) { return a.frame < b.frame; });
    return events;
}

inline void session_key_send(uint8_t key, bool down)
{
    const std::vector<uint8_t> bytes = script_key_bytes(key, down);
    machine_queue_scan_bytes(bytes.data(), bytes.size());
}

inline void session_frame(session_run *run, const machine_frame &frame)
{
    while (run->next < run->events.size() && run->events[run->next].frame <= frame.number) {
        const script_event &e = run->events[run->next++];
        switch (e.kind) {
        case SCRIPT_KEY_DOWN:
        case SCRIPT_KEY_UP:
            session_key_send(e.key, e.kind == SCRIPT_KEY_DOWN);
            run->down[e.key] = e.kind == SCRIPT_KEY_DOWN;
            break;
        case SCRIPT_AXIS: machine_set_joystick_axis(e.index, static_cast<int16_t>(e.value)); break;
        case SCRIPT_BUTTON: machine_set_joystick_button(e.index, e.value != 0); break;
        default: break;
        }
    }
    if (frame.number <= run->end_of_script)
        return;
    if (!run->released) {
        for (int key = 0; key < 256; key++)
            if (run->down[key])
                session_key_send(static_cast<uint8_t>(key), false);
        for (int button = 0; button < 4; button++)
            machine_set_joystick_button(button, false);
        for (int axis = 0; axis < 4; axis++)
            machine_set_joystick_axis(axis, 0);
        run->released = true;
    }
    const uint32_t after = frame.number - run->end_of_script;
    if (after > SESSION_FRAMES_TO_LEAVE) {
        std::fprintf(stderr, "fuzz session: the program did not leave by frame %u\n", frame.number);
        std::abort();
    }
    if (after % SESSION_ESCAPE_EVERY == 0)
        session_key_send(KEY_ESC, true);
    else if (after % SESSION_ESCAPE_EVERY == 1)
        session_key_send(KEY_ESC, false);
}

// The launcher run in process on the headless machine (a stick connected, no sound computed)
// in the scratch directory, with the program's font beside the input's files.
inline void session(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    const std::string separator = SESSION_SEPARATOR;
    const size_t first = input.find(separator);
    const size_t second =
        first == std::string::npos ? first : input.find(separator, first + separator.size());
    const std::string database = input.substr(0, first);
    const bool has_settings = first != std::string::npos;
    const std::string settings =
        has_settings ? input.substr(first + separator.size(),
                                    second == std::string::npos ? std::string::npos
                                                                : second - first - separator.size())
                     : "";
    const std::string script_text =
        second == std::string::npos ? "" : input.substr(second + separator.size());

    static const std::string font = [] {
        std::FILE *f = std::fopen(BRIVANE_FONT_PATH, "rb");
        std::string bytes;
        if (!f)
            std::abort();
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            bytes.append(buffer, n);
        std::fclose(f);
        return bytes;
    }();
    const std::string dir = scratch() + "/session";
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    std::filesystem::create_directory(dir);
    file_write(dir + "/VEVA12.CHR", reinterpret_cast<const uint8_t *>(font.data()), font.size());
    file_write(dir + "/DATABASE.TXT", reinterpret_cast<const uint8_t *>(database.data()),
               database.size());
    if (has_settings)
        file_write(dir + "/BRIVANE.INI", reinterpret_cast<const uint8_t *>(settings.data()),
                   settings.size());

    session_run run;
    run.events = session_events(script_text);
    run.end_of_script = (run.events.empty() ? 0 : run.events.back().frame) + 60;

    char home[4096];
    if (!getcwd(home, sizeof home) || chdir(dir.c_str()) != 0)
        std::abort();
    machine_config config;
    config.joystick = true;
    config.sound = false;
    machine_power_on(config);
    machine_set_frame_handler([&run](const machine_frame &f) { session_frame(&run, f); });
    char path[] = "C:\\GAMES\\BRIVANE.EXE";
    char switch_[] = "-WITHINBATCH";
    char *argv[] = {path, switch_, nullptr};
    brivane_main(2, argv);
    machine_set_frame_handler(nullptr);
    if (chdir(home) != 0)
        std::abort();
}

// The readers of the front-ends' files: the first byte picks one (gamelist.xml, a LaunchBox
// platform file, metadata.pegasus.txt, a .LSM), the rest is the file, read in a root whose
// GAMES holds two game folders (one with an inner folder and a picture).
inline void import(const uint8_t *data, size_t size)
{
    const std::string root = scratch() + "/import";
    static const bool made = [&] {
        std::filesystem::create_directories(root + "/GAMES/KEEN/KEEN4");
        std::filesystem::create_directories(root + "/GAMES/DOOM");
        std::filesystem::create_directories(root + "/Data/Platforms");
        for (const char *f : {"/GAMES/KEEN/KEEN.EXE", "/GAMES/KEEN/KEEN4/KEEN4E.EXE",
                              "/GAMES/KEEN/COVER.PNG", "/GAMES/DOOM/DOOM.EXE"})
            file_write(root + f, reinterpret_cast<const uint8_t *>("x"), 1);
        return true;
    }();
    (void)made;
    if (size == 0)
        return;
    static const char *const NAMES[] = {"/GAMES/gamelist.xml", "/Data/Platforms/MS-DOS.xml",
                                        "/GAMES/metadata.pegasus.txt", "/GAMES/KEEN.LSM"};
    const std::string path = root + NAMES[data[0] % 4];
    file_write(path, data + 1, size - 1);
    import_set set;
    std::string error;
    const std::string real = std::filesystem::canonical(root).string();
    import_file_read(path, {real, real + "/GAMES"}, &set, &error);
}

}   // namespace fuzz
