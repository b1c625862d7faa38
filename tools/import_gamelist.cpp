// import_gamelist: ES-DE's gamelist.xml, the games of one system: each <game> (or <folder>) with
// its path, name, genre, image, favorite and hidden flags and description. Relative paths
// count from the system's folder of games, as ES-DE counts them from its ROM folder.
#include <cctype>
#include <cstring>

#include "import.h"
#include "import_xml.h"

namespace {

// Turns the XML text into import_entry records, and holds the XML helpers that the LaunchBox
// reader calls too. The reader parses, checks the root element, then walks the root's direct
// children in file order: an entry with a path goes to import_entry_take, while an unusable
// element becomes a warning and the walk goes on. Only a failed parse or a wrong root gives false,
// and both are settled before set is touched.
bool same_name(const char *a, const char *b)
{
    for (; *a && *b; a++, b++) {
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b)))
            return false;
    }
    // The loop ends with the shorter name, so both must be at their terminator here: "game"
    // against "games" compares '\0' with 's' and fails.
    return *a == *b;
}

}   // namespace

bool import_xml_load(const std::string &path, const std::string &bytes,
                     pugi::xml_document *document, std::string *error)
{
    const pugi::xml_parse_result r = document->load_buffer(bytes.data(), bytes.size());
    if (!r) {
        *error = path + ":" + std::to_string(import_line_of(bytes, static_cast<size_t>(r.offset))) +
                 ": not well-formed XML (" + r.description() + ")";
        return false;
    }
    return true;
}

int import_xml_line(const std::string &bytes, const pugi::xml_node &node)
{
    const ptrdiff_t offset = node.offset_debug();
    // A negative offset must be caught before the cast, which would make it a huge position.
    return offset < 0 ? 0 : import_line_of(bytes, static_cast<size_t>(offset));
}

std::string import_xml_child_text(const pugi::xml_node &node, const char *name)
{
    // Walked by hand because pugixml's own child(name) minds case. The first match wins even when
    // it is empty, so <name/> before <name>X</name> gives "".
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && same_name(c.name(), name))
            return c.text().get();
    }
    return "";
}

bool import_gamelist_read(const std::string &path, const std::string &bytes,
                          const import_place &place, import_set *set, std::string *error)
{
    pugi::xml_document document;
    if (!import_xml_load(path, bytes, &document, error))
        return false;
    const pugi::xml_node list = document.document_element();
    if (!same_name(list.name(), "gameList")) {
        *error = path + ":" + std::to_string(import_xml_line(bytes, list)) +
                 ": no <gameList> at the top, as ES-DE writes it (found <" + list.name() + ">)";
        return false;
    }
    for (pugi::xml_node g = list.first_child(); g; g = g.next_sibling()) {
        // Stray text between the elements is a node as well, and is passed over without a warning.
        if (g.type() != pugi::node_element)
            continue;
        const int line = import_xml_line(bytes, g);
        if (!same_name(g.name(), "game") && !same_name(g.name(), "folder")) {
            set->warnings.push_back(path + ":" + std::to_string(line) + ": <" + g.name() +
                                    "> is no <game> or <folder>: left out");
            continue;
        }
        import_entry e;
        e.file = path;
        e.line = line;
        e.base = place.games;
        e.path = import_xml_child_text(g, "path");
        e.name = import_xml_child_text(g, "name");
        e.genre = import_xml_child_text(g, "genre");
        e.image = import_xml_child_text(g, "image");
        e.notes = import_xml_child_text(g, "desc");
        e.favourite = import_flag_of(import_xml_child_text(g, "favorite"));
        e.hidden = import_flag_of(import_xml_child_text(g, "hidden"));
        // A missing <path> and an empty one look alike here, since import_xml_child_text gives ""
        // for both.
        if (e.path.empty()) {
            set->warnings.push_back(path + ":" + std::to_string(line) + ": a <" + g.name() +
                                    "> without a <path>: left out");
            continue;
        }
        import_entry_take(e, place, set);
    }
    return true;
}
