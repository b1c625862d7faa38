// big_collection: a made-up collection of many game folders as the big collections come:
// names over every letter and digit, a tenth with pictures (half in the folder, half in
// LaunchBox's image folders), half described in ES-DE's gamelist.xml and half in LaunchBox's
// Data/Platforms/MS-DOS.xml, with genres and a few favourites.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture_write.h"

namespace big_collection {

// One word for each first letter and digit, so that the names spread over all of them.
const char *const WORDS[36] = {
    "Asteroid", "Brimstone", "Cavern",   "Dungeon",  "Eclipse",  "Fortress", "Galaxy",    "Harbour",
    "Iceberg",  "Jungle",    "Kingdom",  "Maze",     "Meteor",   "Nebula",   "Outpost",   "Pyramid",
    "Quasar",   "Rampart",   "Starship", "Tempest",  "Undersea", "Volcano",  "Wasteland", "Xenon",
    "Yonder",   "Zeppelin",  "1942",     "2nd Wave", "3D Run",   "4th Gate", "5 Towers",  "6 Moons",
    "7 Seas",   "8 Ball",    "9 Lives",  "0 Hour"};
const char *const SECOND_WORDS[8] = {"Quest",   "Raiders", "Tycoon", "Escape",
                                     "Legends", "Racer",   "Wars",   "Mystery"};
const char *const GENRES[5] = {"Action", "Adventure", "Puzzle", "Strategy", "Sports"};

struct made {
    int games = 0;
    int pictures = 0;
    int favourites = 0;
};

inline void file_put(const std::filesystem::path &p, const std::string &bytes)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string xml_escaped(const std::string &s)
{
    std::string out;
    for (char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
    return out;
}

// Game i: its folder's name (a DOS name: a letter and five base-36 digits) and its title.
inline std::string folder_of(int i)
{
    static const char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string name = "G";
    for (int n = i, k = 0; k < 5; k++, n /= 36)
        name += DIGITS[n % 36];
    return name;
}

inline std::string title_of(int i)
{
    return std::string(WORDS[(i * 7) % 36]) + " " + SECOND_WORDS[(i / 36) % 8] + " " +
           std::to_string(i);
}

// Makes count game folders under root/GAMES with their metadata; gives what it made.
inline made collection_make(const std::filesystem::path &root, int count)
{
    made m;
    std::string gamelist = "<?xml version=\"1.0\"?>\n<gameList>\n";
    std::string launchbox = "<?xml version=\"1.0\" standalone=\"yes\"?>\n<LaunchBox>\n";
    for (int i = 0; i < count; i++) {
        const std::string folder = folder_of(i);
        const std::string title = title_of(i);
        const std::filesystem::path dir = root / "GAMES" / folder;
        file_put(dir / (folder + ".EXE"), "MZ game " + std::to_string(i));
        if (i % 3 == 0)
            file_put(dir / "SETUP.EXE", "MZ setup");
        const bool favourite = i % 97 == 0;
        m.favourites += favourite;
        const std::string genre = GENRES[i % 5];
        if (i % 10 == 0) {
            // A picture of a colour of its own: in the folder, or where LaunchBox keeps it.
            std::vector<uint8_t> rgb(3 * 38 * 18);
            for (size_t p = 0; p < rgb.size(); p += 3) {
                rgb[p] = static_cast<uint8_t>(i * 37);
                rgb[p + 1] = static_cast<uint8_t>(i * 91);
                rgb[p + 2] = static_cast<uint8_t>(i * 53);
            }
            std::vector<uint8_t> png;
            picture_png_encode(38, 18, rgb.data(), &png);
            const std::filesystem::path at =
                i % 20 == 0 ? dir / "COVER.PNG"
                            : root / "Images" / "MS-DOS" / "Box - Front" / (title + "-01.png");
            file_put(at, std::string(png.begin(), png.end()));
            m.pictures++;
        }
        if (i % 2 == 0) {
            gamelist += "  <game>\n    <path>./" + folder + "</path>\n    <name>" +
                        xml_escaped(title) + "</name>\n    <genre>" + genre + "</genre>\n" +
                        (favourite ? "    <favorite>true</favorite>\n" : "") + "  </game>\n";
        } else {
            launchbox += "  <Game>\n    <Title>" + xml_escaped(title) +
                         "</Title>\n    <ApplicationPath>GAMES\\" + folder + "\\" + folder +
                         ".EXE</ApplicationPath>\n    <Genre>" + genre +
                         "; Arcade</Genre>\n    <Platform>MS-DOS</Platform>\n    <Favorite>" +
                         (favourite ? "true" : "false") + "</Favorite>\n  </Game>\n";
        }
        m.games++;
    }
    file_put(root / "GAMES" / "gamelist.xml", gamelist + "</gameList>\n");
    file_put(root / "Data" / "Platforms" / "MS-DOS.xml", launchbox + "</LaunchBox>\n");
    return m;
}

}   // namespace big_collection
