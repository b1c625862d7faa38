// common: what the tool's commands share besides writing files: reading a --scale, the colours
// the launcher's palette shows, the default font, and the database read as the launcher reads
// it, whole (its message after the line it stopped at), line by line, or back after a write.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "regular_file.h"
#include "tool.h"

namespace {

constexpr const char *WHITESPACE = "\r\n\t ";

std::string stripped(const std::string &piece)
{
    std::string text(piece.c_str());   // the reader's string ends at a NUL
    size_t first = text.find_first_not_of(WHITESPACE);
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(WHITESPACE) - first + 1);
}

// The reader's states (see the database module): what a text line is depends on them.
enum walk_state { EXPECTING_GAME, IN_GAME, IN_ACTION, IN_PICTURE };

struct walk {
    walk_state state = EXPECTING_GAME;
    int game = -1;
    int games = 0;
    bool action_open = false;
    bool slot_declared = false;
    std::string picture;   // the open picture section's text
    bool failed = false;
};

bool picture_decodes(const std::string &text)
{
    uint8_t pixels[TILE_GRAPHIC_SIZE];
    return !text.empty() && brivane_tile_graphic_from_base64(pixels, text.c_str(),
                                                             static_cast<uint16_t>(text.size()));
}

// The role of one stripped, non-empty piece, as the reader's line handling gives it.
tool_line_role role_of(walk *w, const std::string &text, std::string *action_name)
{
    std::string copy = text;
    line_analysis a = brivane_database_line_analyse_for_dashes(copy.data());
    if (a.kind == LINE_KIND_COMMENT)
        return TOOL_LINE_COMMENT;
    if (a.kind == LINE_KIND_INVALID)
        return TOOL_LINE_FAULT;
    const bool marker = a.kind != LINE_KIND_TEXT;
    if (marker && w->state == IN_ACTION)
        w->action_open = false;
    // Every marker in a picture section decodes the text gathered since the last one: none at
    // all is a failure, as in the reader.
    if (marker && w->state == IN_PICTURE) {
        bool decoded = picture_decodes(w->picture);
        w->picture.clear();
        if (!decoded)
            return TOOL_LINE_FAULT;
    }
    if (!marker && w->state == IN_ACTION)
        return w->action_open ? TOOL_LINE_COMMAND : TOOL_LINE_FAULT;
    if (!marker && w->state == IN_PICTURE) {
        if (w->picture.size() + text.size() > static_cast<size_t>(DATABASE_PICTURE_TEXT_LIMIT))
            return TOOL_LINE_FAULT;
        w->picture += text;
        return TOOL_LINE_PICTURE;
    }
    if (a.kind == LINE_KIND_ENDGAME) {
        w->state = EXPECTING_GAME;
        w->action_open = false;
        return TOOL_LINE_ENDGAME;
    }
    if (w->state == EXPECTING_GAME) {
        if (marker)
            return TOOL_LINE_FAULT;
        w->state = IN_GAME;
        w->game = w->games++;
        w->slot_declared = false;
        return TOOL_LINE_NAME;
    }
    switch (a.kind) {
    case LINE_KIND_SLOT:
        if (w->slot_declared)
            return TOOL_LINE_FAULT;
        w->slot_declared = true;
        return TOOL_LINE_SLOT;
    case LINE_KIND_ACTION:
        *action_name = a.action_name;
        w->state = IN_ACTION;
        w->action_open = true;
        return TOOL_LINE_ACTION;
    case LINE_KIND_GRAPHIC:
        w->state = IN_PICTURE;
        w->picture.clear();
        return TOOL_LINE_GRAPHIC;
    default: return TOOL_LINE_FAULT;   // a text line in a game outside any section
    }
}

// True when the games read are those expected; else false with the first difference in *error.
bool games_match(const std::vector<tool_game_expected> &read,
                 const std::vector<tool_game_expected> &expected, std::string *error)
{
    if (read.size() != expected.size()) {
        *error = "the launcher reads " + std::to_string(read.size()) + " games where " +
                 std::to_string(expected.size()) + " were meant";
        return false;
    }
    for (size_t i = 0; i < read.size(); i++) {
        const tool_game_expected &r = read[i], &e = expected[i];
        if (r.name != e.name)
            *error = "game " + std::to_string(i + 1) + " reads as \"" + r.name + "\", not \"" +
                     e.name + "\"";
        else if (r.actions != e.actions)
            *error = "\"" + e.name + "\" reads with " + std::to_string(r.actions) +
                     " actions, not " + std::to_string(e.actions);
        else if (r.picture != e.picture)
            *error = "the picture of \"" + e.name + "\" reads otherwise";
        else
            continue;
        return false;
    }
    return true;
}

// The line the reader stops at with its message: the first that the walk of the file as the
// reader takes it finds at fault; 0 when there is none (the file is not there, or memory ran
// out).
int fault_line_of(const char *filename)
{
    std::string bytes, error;
    if (!tool_file_read(filename, &bytes, &error))
        return 0;
    for (const tool_database_line &l : tool_database_lines(bytes)) {
        if (l.role == TOOL_LINE_FAULT)
            return l.number;
    }
    return 0;
}

}   // namespace

// A whole number from 1 to maximum, nothing after it; *out is untouched on failure.
bool tool_scale_parse(const char *text, long maximum, long *out)
{
    errno = 0;
    char *end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || value < 1 || value > maximum)
        return false;
    *out = value;
    return true;
}

// The launcher's palette gives a 3-3-2 colour the 6-bit DAC levels 9 r, 9 g and 21 b; the
// monitor shows a 6-bit level v as (v << 2) | (v >> 4).
void tool_colour332_shown(uint8_t colour, uint8_t rgb[3])
{
    auto shown = [](int v) { return static_cast<uint8_t>(v << 2 | v >> 4); };
    rgb[0] = shown(9 * (colour >> 5));
    rgb[1] = shown(9 * (colour >> 2 & 7));
    rgb[2] = shown(21 * (colour & 3));
}

// The executable's own path comes from /proc/self/exe, so an installed tool finds the font
// installed beside it wherever the prefix is; the build's font is the fallback. Cannot fail:
// the path given may name a file that is not there.
std::string tool_font_default_path()
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string exe(self, static_cast<size_t>(n));
        size_t slash = exe.rfind('/');
        std::string installed =
            std::filesystem::path(exe.substr(0, slash + 1) + BRIVANE_FONT_FROM_BINDIR)
                .lexically_normal()
                .string();
        if (access(installed.c_str(), R_OK) == 0)
            return installed;
    }
    return BRIVANE_FONT_PATH;
}

// The file's bytes, whole; false with the reason in *error and *bytes untouched. Only a
// regular file is read: a FIFO under the name would wait for a writer.
bool tool_file_read(const std::string &path, std::string *bytes, std::string *error)
{
    std::FILE *file = tool_regular_file_open(path, error);
    if (!file)
        return false;
    std::string text;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        *error = "cannot read " + path;
        return false;
    }
    *bytes = std::move(text);
    return true;
}

// The database reader reports on standard output, as the launcher does before its screen is
// set up; its message is caught in a file in memory, to go to the stream asked for after the
// line it stopped at.
void tool_reader_run(const char *filename, std::FILE *messages, const std::function<bool()> &read)
{
    std::fflush(stdout);
    const int caught = memfd_create("brivane-tool", MFD_CLOEXEC);
    const int saved = caught >= 0 ? dup(STDOUT_FILENO) : -1;
    if (saved < 0) {
        if (caught >= 0)
            close(caught);
        read();   // the message said on standard output, without its line
        return;
    }
    dup2(caught, STDOUT_FILENO);
    const bool done = read();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string message;
    char buffer[4096];
    ssize_t n;
    for (off_t at = 0; (n = pread(caught, buffer, sizeof buffer, at)) > 0; at += n)
        message.append(buffer, static_cast<size_t>(n));
    close(caught);
    if (message.empty())
        return;
    const int line = done ? 0 : fault_line_of(filename);
    if (line > 0)
        std::fprintf(messages, "%s:%d: ", filename, line);
    std::fwrite(message.data(), 1, message.size(), messages);
    std::fflush(messages);
}

llist tool_database_read_to(const char *filename, std::FILE *messages)
{
    llist games{};
    tool_reader_run(filename, messages, [&] {
        games = brivane_database_extract_items_from_file(filename);
        return !llist_is_empty(&games);
    });
    return games;
}

llist tool_database_read(const char *filename) { return tool_database_read_to(filename, stderr); }

std::vector<tool_game_expected> tool_games_expected_of(const llist *games)
{
    std::vector<tool_game_expected> out;
    for (const llist_item *n = llist_item_first(games); n; n = llist_item_next(n)) {
        const auto *g = static_cast<const brivane_item *>(n->data);
        tool_game_expected e{g->name, llist_length(&g->actions), {}};
        if (!g->tile_graphic_missing)
            e.picture.assign(g->tile_graphic, g->tile_graphic + TILE_GRAPHIC_SIZE);
        out.push_back(std::move(e));
    }
    return out;
}

bool tool_database_reads_back(const std::string &path,
                              const std::vector<tool_game_expected> &expected, std::string *error)
{
    llist games = tool_database_read(path.c_str());
    const std::vector<tool_game_expected> read = tool_games_expected_of(&games);
    brivane_database_items_free(&games);
    return games_match(read, expected, error);
}

// Every piece of bytes with its role, as the reader's state machine gives it; after the piece
// where the reader would stop, every piece is a fault. Cannot fail.
std::vector<tool_database_line> tool_database_lines(const std::string &bytes)
{
    std::vector<tool_database_line> lines;
    walk w;
    int number = 1;
    for (size_t at = 0; at < bytes.size();) {
        // As fgets fills the reader's buffer: up to DATABASE_LINE_PIECE bytes, or through LF.
        size_t end = at;
        while (end < bytes.size() && end - at < static_cast<size_t>(DATABASE_LINE_PIECE)) {
            if (bytes[end++] == '\n')
                break;
        }
        tool_database_line line{at, end - at, number, "", TOOL_LINE_BLANK, -1, ""};
        const std::string piece = bytes.substr(at, end - at);
        line.text = stripped(piece);
        const bool game_open = w.state != EXPECTING_GAME;
        if (w.failed || piece[0] == '\0') {
            line.role = TOOL_LINE_FAULT;
        } else if (!line.text.empty()) {
            line.role = role_of(&w, line.text, &line.action_name);
        }
        if (line.role == TOOL_LINE_FAULT)
            w.failed = true;
        // A game's lines run from its name to its ---ENDGAME---, that line included.
        if (line.role == TOOL_LINE_ENDGAME)
            line.game = game_open ? w.game : -1;
        else if (line.role != TOOL_LINE_FAULT && w.state != EXPECTING_GAME)
            line.game = w.game;
        lines.push_back(line);
        if (bytes[end - 1] == '\n')
            number++;
        at = end;
    }
    return lines;
}

// CR LF unless the file's first line ends in a lone LF. Cannot fail.
std::string tool_line_end_of(const std::string &bytes)
{
    size_t lf = bytes.find('\n');
    return lf == std::string::npos || (lf > 0 && bytes[lf - 1] == '\r') ? "\r\n" : "\n";
}
