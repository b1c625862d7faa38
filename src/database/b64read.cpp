// b64read: the bit reader over base64 text and the decoder of 76 x 36 tile pictures.
// A picture's text is one bit stream (a 6-bit mode, then pixel bytes and repeat flags),
// packed across character boundaries. The decoder takes it a machine word at a time: four
// characters at once into a 32-bit window, and a run of repeat flags (zero bits) counted in
// one step.
#define BRIVANE_SOURCE_PATH "SRC/B64READ"
#include "database/b64read.h"

#include <bit>
#include <cstring>

#include "assertion.h"

namespace {

// Each character's sextet, and for the four characters of a group of raw pixels the bits it
// gives each of the group's three bytes, in the order of the bytes in memory: a group is then
// three loads, three ORs and one store.
struct sextet_table {
    uint8_t value[256];
    uint32_t bytes[4][256];   // bytes[k][c]: c as the k-th character of a group
};

// Every character outside the alphabet, "=" and white space included, counts as 0: the
// stream is positional, so nothing may be skipped.
constexpr sextet_table sextet_table_build()
{
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    sextet_table t{};
    for (uint32_t s = 0; s < 64; s++) {
        const unsigned char c = static_cast<unsigned char>(alphabet[s]);
        t.value[c] = static_cast<uint8_t>(s);
        // The group's 24 bits, first character at the top, are the bytes b0 b1 b2.
        t.bytes[0][c] = s << 2;
        t.bytes[1][c] = s >> 4 | (s & 0xF) << 12;
        t.bytes[2][c] = (s >> 2) << 8 | (s & 0x3) << 22;
        t.bytes[3][c] = s << 16;
    }
    return t;
}

constexpr sextet_table SEXTETS = sextet_table_build();

// The 24 bits of four characters, the first one's at the top.
inline uint32_t group_bits(const unsigned char *c)
{
    return static_cast<uint32_t>(SEXTETS.value[c[0]]) << 18 |
           static_cast<uint32_t>(SEXTETS.value[c[1]]) << 12 |
           static_cast<uint32_t>(SEXTETS.value[c[2]]) << 6 | SEXTETS.value[c[3]];
}

// The three bytes of four characters: b0 in bits 0 to 7, b1 in 8 to 15, b2 in 16 to 23.
inline uint32_t group_bytes(const unsigned char *c)
{
    return SEXTETS.bytes[0][c[0]] | SEXTETS.bytes[1][c[1]] | SEXTETS.bytes[2][c[2]] |
           SEXTETS.bytes[3][c[3]];
}

// Whether the four characters are "AAAA", 24 zero bits. Other characters read as zero too;
// they take the way of any other group.
inline bool group_is_zeros(const unsigned char *c)
{
    uint32_t four;
    __builtin_memcpy(&four, c, sizeof four);
    return four == 0x41414141;
}

uint16_t sextet_of(char c) { return SEXTETS.value[static_cast<unsigned char>(c)]; }

// The mode and a byte for every pixel.
constexpr int32_t TILE_GRAPHIC_RAW_BITS = 6 + 8 * TILE_GRAPHIC_SIZE;

// count bits, most significant first, as many at a time as the current character holds; the
// reader ends as count calls of next_bit would leave it.
uint16_t next_bits(b64_bit_reader *r, int count)
{
    if (r->exhausted)
        return 0;
    uint16_t value = 0;
    while (count > 0) {
        if (r->bits_left == 0) {
            if (r->input_remaining <= 0) {
                r->exhausted = 1;
                return 0;
            }
            r->input_remaining--;
            r->current_sextet = sextet_of(*r->input);
            r->input++;
            r->bits_left = 6;
        }
        const int take = count < r->bits_left ? count : r->bits_left;
        const uint16_t chunk =
            static_cast<uint16_t>((r->current_sextet >> (6 - take)) & ((1u << take) - 1));
        value = static_cast<uint16_t>((value << take) | chunk);
        r->current_sextet = static_cast<uint16_t>(r->current_sextet << take);
        r->bits_left = static_cast<uint16_t>(r->bits_left - take);
        count -= take;
    }
    return value;
}

// The decoder's reader: the stream's next bits at the top of a 32-bit window, the bits below
// them zero. Reads past the text give 0 and set exhausted, as the record's reader does. A
// machine word of a 386 keeps the shifts and the count of zeros single instructions there.
// The decoder keeps it in a local and its operations inline, so that it stays in registers.
struct bit_window {
    const unsigned char *input;
    int32_t input_remaining;
    uint32_t bits;
    int count;   // bits of the window that hold the stream, from its top
    bool exhausted;
};

// Four characters at once while they fit, then one at a time: at least 27 bits afterwards,
// or all the text holds.
inline void window_fill(bit_window *w)
{
    while (w->count <= 8 && w->input_remaining >= 4) {
        w->bits |= group_bits(w->input) << (8 - w->count);
        w->count += 24;
        w->input += 4;
        w->input_remaining -= 4;
    }
    while (w->count <= 26 && w->input_remaining > 0) {
        w->bits |= static_cast<uint32_t>(SEXTETS.value[*w->input]) << (26 - w->count);
        w->count += 6;
        w->input++;
        w->input_remaining--;
    }
}

inline void window_drop(bit_window *w, int n)
{
    w->bits = n >= 32 ? 0 : w->bits << n;
    w->count -= n;
}

// The next n bits (1 to 16), or 0 with the reader exhausted when the text holds fewer.
inline uint32_t window_take(bit_window *w, int n)
{
    if (w->count < n)
        window_fill(w);
    if (w->count < n) {
        w->exhausted = true;
        w->bits = 0;
        w->count = 0;
        w->input_remaining = 0;
        return 0;
    }
    const uint32_t value = w->bits >> (32 - n);
    window_drop(w, n);
    return value;
}

// Where the pixels go: nowhere (a check), in storage order (mode 1), or row by row (mode 2).
enum pixel_sink { SINK_NONE, SINK_COLUMNS, SINK_ROWS };

// The next pixel's place in mode 2: its column and its byte in the picture, one column
// (TILE_GRAPHIC_HEIGHT bytes) further for each pixel of a row.
struct row_place {
    int x;
    uint8_t *at;
    uint8_t *row;
};

// Runs this long and longer go to memset, whose double-word stores beat a loop of bytes.
constexpr int FILL_LONG = 12;

// Writes count pixels of colour from pixel number next of the stream on. Runs are mostly
// short, so a short run is a plain loop; a row's run steps a column at a time, four pixels
// a turn.
template <pixel_sink SINK>
inline void pixels_put(uint8_t *picture, row_place *place, int next, int count, uint8_t colour)
{
    if constexpr (SINK == SINK_COLUMNS) {
        uint8_t *p = picture + next;
        if (count >= FILL_LONG) {
            std::memset(p, colour, static_cast<size_t>(count));
            return;
        }
        for (int i = 0; i < count; i++)
            p[i] = colour;
    } else if constexpr (SINK == SINK_ROWS) {
        while (count > 0) {
            const int left = TILE_GRAPHIC_WIDTH - place->x;
            const int part = count < left ? count : left;
            uint8_t *at = place->at;
            int n = part;
            for (; n >= 4; n -= 4, at += 4 * TILE_GRAPHIC_HEIGHT) {
                at[0] = colour;
                at[TILE_GRAPHIC_HEIGHT] = colour;
                at[2 * TILE_GRAPHIC_HEIGHT] = colour;
                at[3 * TILE_GRAPHIC_HEIGHT] = colour;
            }
            for (; n > 0; n--, at += TILE_GRAPHIC_HEIGHT)
                *at = colour;
            count -= part;
            if (part == left) {
                place->x = 0;
                place->at = ++place->row;
            } else {
                place->x += part;
                place->at = at;
            }
        }
    }
}

// The flag bit and the byte of a new colour.
constexpr int NEW_COLOUR_BITS = 9;

// Modes 1 and 2: the first pixel is a plain byte; every later pixel is a flag, 1 for a new
// colour in the next 8 bits, 0 to repeat the current one. The colour carries on from one
// column or row to the next. A run of zero flags is counted at once, and a colour's pixels
// are written in one go when its run ends: at the next 1, or at the picture's end.
template <pixel_sink SINK> void runs_decode(bit_window *reader, uint8_t *picture)
{
    bit_window window = *reader;
    bit_window *w = &window;
    row_place place{0, picture, picture};
    uint8_t colour = static_cast<uint8_t>(window_take(w, 8));
    int next = 0;      // pixels written
    int pending = 1;   // pixels of colour after those, not yet written
    while (next + pending < TILE_GRAPHIC_SIZE) {
        if (w->count == 0)
            window_fill(w);
        if (w->count == 0) {
            // A flag beyond the text reads 0: the rest repeats the current colour.
            w->exhausted = true;
            break;
        }
        if (w->bits == 0) {
            // The window holds only zero flags, and so does each group of four "A" after it:
            // a long run is counted four characters a step, and the window filled after it.
            pending += w->count;
            w->count = 0;
            while (next + pending < TILE_GRAPHIC_SIZE && w->input_remaining >= 4 &&
                   group_is_zeros(w->input)) {
                pending += 24;
                w->input += 4;
                w->input_remaining -= 4;
            }
            continue;
        }
        const int zeros = std::countl_zero(w->bits);
        pending += zeros;
        window_drop(w, zeros);
        // The run reaches the picture's end, or a 1 is next.
        if (next + pending >= TILE_GRAPHIC_SIZE)
            continue;
        pixels_put<SINK>(picture, &place, next, pending, colour);
        next += pending;
        if (w->count < NEW_COLOUR_BITS)
            window_fill(w);
        if (w->count < NEW_COLOUR_BITS) {
            // The flag is there, its byte is not: it reads as 0.
            window_drop(w, 1);
            colour = static_cast<uint8_t>(window_take(w, 8));
        } else {
            colour = static_cast<uint8_t>(w->bits >> (32 - NEW_COLOUR_BITS));
            window_drop(w, NEW_COLOUR_BITS);
        }
        pending = 1;
    }
    pixels_put<SINK>(picture, &place, next, TILE_GRAPHIC_SIZE - next, colour);
    *reader = window;
}

// Mode 0: a byte for every pixel. Four characters hold three pixels exactly, and the mode
// takes one character, so once the window is empty the rest goes three pixels at a time
// straight from the text; what does not fill a group goes through the window.
void raw_decode(bit_window *w, uint8_t *picture)
{
    constexpr int GROUP_PIXELS = 3;
    constexpr int GROUP_CHARACTERS = 4;
    int i = 0;
    while (i < TILE_GRAPHIC_SIZE) {
        if (w->count == 0 && !w->exhausted) {
            const int groups_text = w->input_remaining / GROUP_CHARACTERS;
            const int groups_picture = (TILE_GRAPHIC_SIZE - i) / GROUP_PIXELS;
            const int groups = groups_text < groups_picture ? groups_text : groups_picture;
            const unsigned char *c = w->input;
            uint8_t *p = picture + i;
            uint8_t *const end = p + groups * GROUP_PIXELS;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            // A group's bytes in one store of four; the fourth is the next group's first,
            // written again by it, so the picture's last group goes byte by byte.
            uint8_t *const last = picture + TILE_GRAPHIC_SIZE - GROUP_PIXELS;
            uint8_t *const stores_end = end <= last ? end : last;
            for (; p < stores_end; c += GROUP_CHARACTERS, p += GROUP_PIXELS) {
                const uint32_t four = group_bytes(c);
                __builtin_memcpy(p, &four, sizeof four);
            }
#endif
            for (; p != end; c += GROUP_CHARACTERS, p += GROUP_PIXELS) {
                const uint32_t three = group_bytes(c);
                p[0] = static_cast<uint8_t>(three);
                p[1] = static_cast<uint8_t>(three >> 8);
                p[2] = static_cast<uint8_t>(three >> 16);
            }
            i += groups * GROUP_PIXELS;
            w->input = c;
            w->input_remaining -= groups * GROUP_CHARACTERS;
            if (i == TILE_GRAPHIC_SIZE)
                break;
        }
        picture[i++] = static_cast<uint8_t>(window_take(w, 8));
    }
}

// Decodes (into picture, or only checks when it is null) the length characters of data.
int16_t picture_decode(uint8_t *picture, const char *data, uint16_t length)
{
    bit_window w{reinterpret_cast<const unsigned char *>(data), length, 0, 0, false};
    const uint32_t mode = window_take(&w, 6);
    if (mode == TILE_GRAPHIC_ENCODING_RAW && !picture) {
        // Every pixel takes 8 bits whatever they hold: only the length decides.
        return 6 * int32_t{length} >= TILE_GRAPHIC_RAW_BITS ? 1 : 0;
    }
    if (mode == TILE_GRAPHIC_ENCODING_RAW) {
        raw_decode(&w, picture);
    } else if (mode == TILE_GRAPHIC_ENCODING_COLUMN_RUNS ||
               mode == TILE_GRAPHIC_ENCODING_ROW_RUNS) {
        if (!picture)
            runs_decode<SINK_NONE>(&w, picture);
        else if (mode == TILE_GRAPHIC_ENCODING_ROW_RUNS)
            runs_decode<SINK_ROWS>(&w, picture);
        else
            runs_decode<SINK_COLUMNS>(&w, picture);
    } else {
        return 0;
    }
    return w.exhausted ? 0 : 1;
}

}   // namespace

// A reader at the first of length characters of text; neither is copied, so text must
// outlive the reader. With no text (null or a length of 0 or less) the reader starts
// exhausted and every read gives 0.
b64_bit_reader b64_bit_reader_init(const char *input_data_bytes, int32_t input_data_bytes_length)
{
    BRIVANE_ASSERT(input_data_bytes);
    BRIVANE_ASSERT(input_data_bytes_length);
    b64_bit_reader r{};
    r.input = input_data_bytes;
    r.input_remaining = input_data_bytes_length;
    if (!input_data_bytes || input_data_bytes_length <= 0) {
        r.input_remaining = 0;
        r.exhausted = 1;
    }
    return r;
}

// The next bit of the stream, 0 or 1, taking the bits of each character from bit 5 down.
// Asking for a bit beyond the text sets exhausted and gives 0, as does every later read;
// taking exactly the last bit does not.
uint16_t b64_bit_reader_next_bit(b64_bit_reader *r)
{
    BRIVANE_ASSERT(r);
    if (r->exhausted)
        return 0;
    if (r->bits_left == 0) {
        if (r->input_remaining <= 0) {
            r->exhausted = 1;
            return 0;
        }
        r->input_remaining--;
        r->current_sextet = sextet_of(*r->input);
        r->input++;
        r->bits_left = 6;
    }
    uint16_t bit = (r->current_sextet >> 5) & 1;
    r->current_sextet = static_cast<uint16_t>(r->current_sextet << 1);
    r->bits_left--;
    return bit;
}

// The next 6 bits, first bit most significant: 0 to 63. Gives 0 when the text ran out
// before the last of them.
uint16_t b64_bit_reader_next_sextet(b64_bit_reader *r)
{
    BRIVANE_ASSERT(r);
    return next_bits(r, 6);
}

// The next 8 bits, first bit most significant: 0 to 255. Gives 0 when the text ran out
// before the last of them.
uint16_t b64_bit_reader_next_byte(b64_bit_reader *r)
{
    BRIVANE_ASSERT(r);
    return next_bits(r, 8);
}

// An unknown mode writes no pixel. Otherwise every pixel is written even when the text
// runs short (the missing bits read as 0), and the result is 0 if it did; characters
// after the picture are ignored.
int16_t brivane_tile_graphic_from_base64(uint8_t *tile_graphic, const char *data, uint16_t length)
{
    BRIVANE_ASSERT(tile_graphic);
    BRIVANE_ASSERT(data);
    BRIVANE_ASSERT(length);
    if (!tile_graphic || !data || length == 0)
        return 0;
    return picture_decode(tile_graphic, data, length);
}

// What brivane_tile_graphic_from_base64 would return for the text, without a picture to
// write: 1 when it decodes, 0 when the mode is unknown or the text holds too few bits.
int16_t brivane_tile_graphic_base64_check(const char *data, uint16_t length)
{
    BRIVANE_ASSERT(data);
    BRIVANE_ASSERT(length);
    if (!data || length == 0)
        return 0;
    return picture_decode(nullptr, data, length);
}
