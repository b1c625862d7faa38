// import_lsm: a FreeDOS package description (APPINFO/NAME.LSM): "Begin3", then "Key: value"
// lines (a value going on over indented lines), then "End". Its Title names the game, its
// Description describes it and the first of its Keywords that says more than "game" is taken
// as its genre. The game is the folder of games' folder of the file's own name (NAME), or,
// for a file in APPINFO inside a game folder, that folder.
#include <cctype>
#include <filesystem>

#include "import.h"

namespace {

namespace fs = std::filesystem;

// Keywords that every game package has, which tell no genre.
const char *const GENERIC_KEYWORDS[] = {"game", "games", "dos", "freedos", "fun", "play"};

std::string genre_of(const std::string &keywords)
{
    size_t at = 0;
    while (at <= keywords.size()) {
        size_t end = keywords.find_first_of(",;", at);
        if (end == std::string::npos)
            end = keywords.size();
        std::string k = import_text_trimmed(keywords.substr(at, end - at));
        at = end + 1;
        bool generic = k.empty();
        for (const char *g : GENERIC_KEYWORDS)
            generic = generic || import_text_lower(k) == g;
        if (!generic) {
            k[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(k[0])));
            return k;
        }
    }
    return "";
}

}   // namespace

bool import_lsm_read(const std::string &path, const std::string &bytes, const import_place &place,
                     import_set *set, std::string *error)
{
    import_entry e;
    e.file = path;
    e.line = 1;
    e.base = place.games;
    const fs::path file(path);
    const fs::path appinfo = file.parent_path();
    // APPINFO inside a game folder describes that folder; the root's names it by the file.
    // A FreeDOS drive's APPINFO describes every package, most of them no game: those without a
    // folder of their name among the games are passed over without a word.
    if (fs::path(appinfo.parent_path()).parent_path() == fs::path(place.games)) {
        e.path = appinfo.parent_path().filename().string();
    } else {
        e.path = file.stem().string();
        if (import_folder_of(place, e.path).empty())
            return true;
    }
    std::string keywords, key;
    std::string *value = nullptr;
    bool begun = false, ended = false;
    size_t at = 0;
    int number = 0;
    std::string line;
    while (!ended && import_line_next(bytes, &at, &line)) {
        number++;
        const std::string text = import_text_trimmed(line);
        if (text.empty())
            continue;
        if (!begun) {
            if (import_text_lower(text).rfind("begin", 0) != 0) {
                *error = path + ":" + std::to_string(number) +
                         ": a package description starts with Begin3 (found \"" + text + "\")";
                return false;
            }
            begun = true;
            continue;
        }
        if (import_text_lower(text) == "end") {
            ended = true;
            continue;
        }
        if ((line[0] == ' ' || line[0] == '\t') && value) {
            *value += " " + text;
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            set->warnings.push_back(path + ":" + std::to_string(number) +
                                    ": not a \"Key: value\" line: left out");
            value = nullptr;
            continue;
        }
        key = import_text_lower(import_text_trimmed(line.substr(0, colon)));
        const std::string v = import_text_trimmed(line.substr(colon + 1));
        value = key == "title"         ? &e.name
                : key == "description" ? &e.notes
                : key == "keywords"    ? &keywords
                                       : nullptr;
        if (value)
            *value = v;
    }
    if (!begun) {
        *error = path + ":1: an empty package description (no Begin3)";
        return false;
    }
    e.genre = genre_of(keywords);
    import_entry_take(e, place, set);
    return true;
}
