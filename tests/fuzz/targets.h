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

#include "database/b64read.h"
#include "config.h"
#include "database/database.h"
#include "render/filechr.h"
#include "app/menu.h"
#include "script.h"
#include "app/settings.h"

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
    std::remove("BRIVANE.NEW");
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
    brivane_tile_graphic_from_base64(picture, text, length);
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

}   // namespace fuzz
