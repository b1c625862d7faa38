// import_pegasus: Pegasus's metadata.pegasus.txt: "key: value" lines, a value going on over the
// indented lines after it (a line of a single "." is an empty one), # comments, and a block per
// game opened by "game:". Of a game it takes file (or the first of files), genre (or the first
// of genres), description, summary and the box-front or screenshot picture among its assets.
// Relative paths count from the file's own folder, as Pegasus counts them.
#include <cctype>
#include <filesystem>

#include "import.h"

namespace {

namespace fs = std::filesystem;

// The picture keys of a game's assets, in the order one is taken.
const char *const PICTURE_KEYS[] = {"assets.boxfront",   "assets.box_front",   "assets.titlescreen",
                                    "assets.screenshot", "assets.screenshots", "assets.logo"};

struct block {
    import_entry entry;
    int picture_rank = 99;
    bool open = false;
};

// The value as one line; a multi-line value's lines are kept for what reads them as a list.
void value_set(block *b, const std::string &key, const std::vector<std::string> &lines)
{
    std::string joined;
    for (const std::string &l : lines)
        joined += (joined.empty() ? "" : " ") + l;
    const std::string first = lines.empty() ? "" : lines[0];
    import_entry &e = b->entry;
    if (key == "file" || key == "files") {
        if (e.path.empty())
            e.path = first;
    } else if (key == "genre" || key == "genres") {
        if (e.genre.empty())
            e.genre = first;
    } else if (key == "description" || (key == "summary" && e.notes.empty())) {
        e.notes = joined;
    } else if (key == "favorite" || key == "favourite") {
        e.favourite = import_flag_of(first);
    } else {
        for (int i = 0; i < static_cast<int>(std::size(PICTURE_KEYS)); i++) {
            if (key == PICTURE_KEYS[i] && i < b->picture_rank) {
                b->picture_rank = i;
                e.image = first;
            }
        }
    }
}

}   // namespace

bool import_pegasus_read(const std::string &path, const std::string &bytes,
                         const import_place &place, import_set *set, std::string *error)
{
    (void)error;   // every line reads as something: what is not used is a warning
    const std::string base = fs::path(path).parent_path().string();
    block b;
    std::string key;
    std::vector<std::string> value;
    int key_line = 0;
    auto key_end = [&]() {
        if (key.empty())
            return;
        if (key == "game") {
            if (b.open) {
                if (b.entry.path.empty())
                    set->warnings.push_back(path + ":" + std::to_string(b.entry.line) +
                                            ": the game " + b.entry.name +
                                            " has no file: left out");
                else
                    import_entry_take(b.entry, place, set);
            }
            b = block{};
            b.open = true;
            b.entry.file = path;
            b.entry.line = key_line;
            b.entry.base = base.empty() ? "." : base;
            b.entry.name = value.empty() ? "" : value[0];
        } else if (key == "collection") {
            if (b.open && !b.entry.path.empty())
                import_entry_take(b.entry, place, set);
            b = block{};   // the collection's own keys follow, until the next game
        } else if (b.open) {
            value_set(&b, key, value);
        }
        key.clear();
        value.clear();
    };
    size_t at = 0;
    int number = 0;
    std::string line;
    while (import_line_next(bytes, &at, &line)) {
        number++;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        const std::string text = import_text_trimmed(line);
        if (text.empty() || text[0] == '#')
            continue;
        if (line[0] == ' ' || line[0] == '\t') {
            if (key.empty()) {
                set->warnings.push_back(path + ":" + std::to_string(number) +
                                        ": an indented line with no key before it: left out");
                continue;
            }
            value.push_back(text == "." ? "" : text);
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            set->warnings.push_back(path + ":" + std::to_string(number) +
                                    ": not a \"key: value\" line: left out");
            continue;
        }
        key_end();
        key = import_text_lower(import_text_trimmed(line.substr(0, colon)));
        key_line = number;
        const std::string v = import_text_trimmed(line.substr(colon + 1));
        if (!v.empty())
            value.push_back(v);
    }
    key_end();
    if (b.open) {
        if (b.entry.path.empty())
            set->warnings.push_back(path + ":" + std::to_string(b.entry.line) + ": the game " +
                                    b.entry.name + " has no file: left out");
        else
            import_entry_take(b.entry, place, set);
    }
    return true;
}
