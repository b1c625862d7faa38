// collection_gen: a generated full collection of 234 games, every slot of the 26 by 9 grid
// filled, each game with a picture in one of the three encodings and one or two actions.
#pragma once

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "database/b64read.h"

constexpr int COLLECTION_COLUMNS = 26;
constexpr int COLLECTION_ROWS = 9;
constexpr int COLLECTION_GAMES = COLLECTION_COLUMNS * COLLECTION_ROWS;

namespace collection_gen {

constexpr int BASE64_LINE = 64;   // well below the reader's 89 characters a line

// One word for each first letter, so that every letter jump has nine games to find.
const char *const NAME_WORDS[26] = {
    "Asteroid", "Brimstone", "Cavern", "Dungeon", "Eclipse",   "Fortress", "Galaxy",
    "Harbour",  "Iceberg",   "Jungle", "Kingdom", "Labyrinth", "Meteor",   "Nebula",
    "Outpost",  "Pyramid",   "Quasar", "Rampart", "Starship",  "Tempest",  "Undersea",
    "Volcano",  "Wasteland", "Xenon",  "Yonder",  "Zeppelin"};

// Packs bits most significant first into base64 text, as the tile picture decoder reads them.
struct bit_writer {
    std::string text;
    uint32_t sextet = 0;
    int bits = 0;

    void put(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; i--) {
            sextet = (sextet << 1) | ((value >> i) & 1);
            if (++bits == 6) {
                static const char alphabet[] =
                    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
                text += alphabet[sextet];
                sextet = 0;
                bits = 0;
            }
        }
    }

    std::string finish()
    {
        while (bits != 0)
            put(0, 1);
        return text;
    }
};

using picture = std::vector<uint8_t>;   // TILE_GRAPHIC_SIZE bytes, column by column

inline picture picture_of_game(int game)
{
    picture p(TILE_GRAPHIC_SIZE);
    const uint8_t ground = static_cast<uint8_t>(game * 37 + 5);
    const uint8_t figure = static_cast<uint8_t>(~ground);
    const uint8_t band = static_cast<uint8_t>(game * 11 + 0x90);
    for (int x = 0; x < TILE_GRAPHIC_WIDTH; x++) {
        for (int y = 0; y < TILE_GRAPHIC_HEIGHT; y++) {
            uint8_t c = ground;
            switch (game % 3) {
            case 0:   // a box on a plain ground: two colour changes a column
                if (x >= 8 + game % 10 && x < 60 && y >= 6 && y < 28)
                    c = figure;
                break;
            case 1:   // bands across and a bar down: a few changes a row
                c = (y / 6) % 2 ? band : ground;
                if (x >= 30 && x < 46)
                    c = figure;
                break;
            default:   // a shaded picture that only the raw encoding holds
                c = static_cast<uint8_t>((x * 7 / TILE_GRAPHIC_WIDTH) << 5 |
                                         (y * 7 / TILE_GRAPHIC_HEIGHT) << 2 | ((x + y + game) & 3));
                break;
            }
            p[x * TILE_GRAPHIC_HEIGHT + y] = c;
        }
    }
    return p;
}

// The picture in the encoding its kind suits: column runs, row runs or raw.
inline std::string picture_encode(const picture &p, tile_graphic_encoding encoding)
{
    bit_writer w;
    w.put(encoding, 6);
    if (encoding == TILE_GRAPHIC_ENCODING_RAW) {
        for (uint8_t c : p)
            w.put(c, 8);
        return w.finish();
    }
    std::vector<int> order;
    for (int i = 0; i < TILE_GRAPHIC_SIZE; i++) {
        if (encoding == TILE_GRAPHIC_ENCODING_COLUMN_RUNS)
            order.push_back(i);
        else
            order.push_back((i % TILE_GRAPHIC_WIDTH) * TILE_GRAPHIC_HEIGHT +
                            i / TILE_GRAPHIC_WIDTH);
    }
    uint8_t current = p[order[0]];
    w.put(current, 8);
    for (size_t i = 1; i < order.size(); i++) {
        uint8_t c = p[order[i]];
        if (c == current) {
            w.put(0, 1);
        } else {
            w.put(1, 1);
            w.put(c, 8);
            current = c;
        }
    }
    return w.finish();
}

}   // namespace collection_gen

// The full collection's DATABASE.TXT: game i stands at column i / 9, row i % 9; its name
// starts with the letter i % 26. A longer collection goes on round the grid from A1 again,
// so every game past the 234th asks for a slot that is taken and the grid drops it.
inline std::string collection_database_generate(int games = COLLECTION_GAMES)
{
    using namespace collection_gen;
    static const tile_graphic_encoding encodings[3] = {TILE_GRAPHIC_ENCODING_COLUMN_RUNS,
                                                       TILE_GRAPHIC_ENCODING_ROW_RUNS,
                                                       TILE_GRAPHIC_ENCODING_RAW};
    std::ostringstream out;
    for (int i = 0; i < games; i++) {
        char id[16];
        std::snprintf(id, sizeof id, "G%03d", i);
        const int slot = i % COLLECTION_GAMES;
        out << NAME_WORDS[i % 26] << " Quest " << i + 1 << "\r\n";
        out << "---SLOT--- " << static_cast<char>('A' + slot / COLLECTION_ROWS)
            << slot % COLLECTION_ROWS + 1 << "\r\n";
        out << "---ACTION--- Play\r\nCD \\GAMES\\" << id << "\r\n" << id << ".EXE\r\n";
        if (i % 2 == 0)
            out << "---ACTION--- Set up sound\r\nCD \\GAMES\\" << id << "\r\nSETUP.EXE\r\n";
        out << "---GRAPHIC---\r\n";
        std::string text = picture_encode(picture_of_game(i), encodings[i % 3]);
        for (size_t at = 0; at < text.size(); at += BASE64_LINE)
            out << text.substr(at, BASE64_LINE) << "\r\n";
        out << "---ENDGAME---\r\n";
    }
    return out.str();
}
