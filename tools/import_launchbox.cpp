// import_launchbox: a LaunchBox platform file (Data/Platforms/MS-DOS.xml, as the big collections
// ship it): each <Game> with its Title, ApplicationPath, CommandLine, DosBoxConfigurationPath,
// Genre (several, separated by ';'), Notes, Favorite and Hide. Paths count from LaunchBox's
// own folder, two above Data/Platforms; pictures come from its Images/<platform>/<kind>/
// folders by the title, as LaunchBox names them (the characters Windows names cannot hold as
// '_', then -01, -02 ...).
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>

#include "import.h"
#include "import_xml.h"

namespace {

namespace fs = std::filesystem;

// The kinds of picture, in the order one is taken: a tile shows a box or a title screen best.
const char *const IMAGE_KINDS[] = {
    "Box - Front",           "Box - Front - Reconstructed", "Screenshot - Game Title",
    "Screenshot - Gameplay", "Fanart - Box - Front",        "Clear Logo"};
const char *const IMAGE_EXTENSIONS[] = {".PNG", ".JPG", ".JPEG", ".GIF"};

std::string upper(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool is_folder(const fs::path &p)
{
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string entry_in(const fs::path &dir, const std::string &name)
{
    for (const std::string &n : import_names_in(dir)) {
        if (upper(n) == upper(name))
            return n;
    }
    return "";
}

// A title as LaunchBox makes it part of a picture's file name.
std::string title_file_name(const std::string &title)
{
    std::string out = title;
    for (char &c : out) {
        if (std::strchr(":'/\\*?\"<>|", c))
            c = '_';
    }
    return upper(out);
}

// The pictures of a platform by the title part of their names (upper case): for each title
// the first by kind, then by number, the kind's own folder before its region folders.
struct image_index {
    std::map<std::string, std::string> by_title;

    void add_folder(const fs::path &dir, int rank, std::map<std::string, int> *ranks)
    {
        for (const std::string &n : import_names_in(dir)) {
            const fs::path p = dir / n;
            if (is_folder(p)) {
                if (rank < 1000)
                    add_folder(p, rank + 100, ranks);
                continue;
            }
            const std::string u = upper(n);
            const size_t dot = u.rfind('.');
            if (dot == std::string::npos ||
                std::none_of(std::begin(IMAGE_EXTENSIONS), std::end(IMAGE_EXTENSIONS),
                             [&](const char *e) { return u.substr(dot) == e; }))
                continue;
            // TITLE-01.PNG: the number after the last hyphen.
            const size_t hyphen = u.rfind('-', dot);
            if (hyphen == std::string::npos)
                continue;
            const std::string number = u.substr(hyphen + 1, dot - hyphen - 1);
            if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const int r = rank + std::min(std::stoi(number.substr(0, 4)), 99);
            const std::string title = u.substr(0, hyphen);
            auto [it, added] = ranks->emplace(title, r);
            if (added || r < it->second) {
                it->second = r;
                by_title[title] = p.string();
            }
        }
    }
};

image_index images_of(const fs::path &launchbox, const std::string &platform)
{
    image_index index;
    std::map<std::string, int> ranks;
    const std::string images = entry_in(launchbox, "Images");
    if (images.empty())
        return index;
    const std::string folder = entry_in(launchbox / images, platform);
    if (folder.empty())
        return index;
    const fs::path at = launchbox / images / folder;
    int kind = 0;
    for (const char *k : IMAGE_KINDS) {
        const std::string n = entry_in(at, k);
        if (!n.empty())
            index.add_folder(at / n, 10000 * ++kind, &ranks);
    }
    return index;
}

}   // namespace

bool import_launchbox_read(const std::string &path, const std::string &bytes,
                           const import_place &place, import_set *set, std::string *error)
{
    pugi::xml_document document;
    if (!import_xml_load(path, bytes, &document, error))
        return false;
    const pugi::xml_node top = document.document_element();
    if (upper(top.name()) != "LAUNCHBOX") {
        *error = path + ":" + std::to_string(import_xml_line(bytes, top)) +
                 ": no <LaunchBox> at the top, as LaunchBox writes a platform's file (found <" +
                 top.name() + ">)";
        return false;
    }
    // Data/Platforms/NAME.xml lies two folders below LaunchBox's own.
    fs::path file = fs::path(path).lexically_normal();
    fs::path base = file.parent_path();
    if (upper(base.filename().string()) == "PLATFORMS" &&
        upper(base.parent_path().filename().string()) == "DATA")
        base = base.parent_path().parent_path();
    const std::string platform_default = file.stem().string();
    std::map<std::string, image_index> images;
    for (pugi::xml_node g = top.first_child(); g; g = g.next_sibling()) {
        if (g.type() != pugi::node_element || upper(g.name()) != "GAME")
            continue;   // the file holds the platform's other records too
        import_entry e;
        e.file = path;
        e.line = import_xml_line(bytes, g);
        e.base = base.string();
        e.name = import_xml_child_text(g, "Title");
        e.path = import_xml_child_text(g, "ApplicationPath");
        e.arguments = import_xml_child_text(g, "CommandLine");
        e.dosbox_conf = import_xml_child_text(g, "DosBoxConfigurationPath");
        e.genre = import_xml_child_text(g, "Genre");
        e.notes = import_xml_child_text(g, "Notes");
        e.favourite = import_flag_of(import_xml_child_text(g, "Favorite"));
        e.hidden = import_flag_of(import_xml_child_text(g, "Hide"));
        if (e.path.empty()) {
            set->warnings.push_back(path + ":" + std::to_string(e.line) + ": the game " + e.name +
                                    " has no ApplicationPath: left out");
            continue;
        }
        std::string platform = import_xml_child_text(g, "Platform");
        if (platform.empty())
            platform = platform_default;
        auto found = images.find(platform);
        if (found == images.end())
            found = images.emplace(platform, images_of(base, platform)).first;
        auto picture = found->second.by_title.find(title_file_name(e.name));
        if (picture != found->second.by_title.end())
            e.image = picture->second;
        import_entry_take(e, place, set);
    }
    return true;
}
