// b64read: the bit reader over base64 text and the decoder of 76 x 36 tile pictures.
// A picture's text is one bit stream (a 6-bit mode, then pixel bytes and repeat flags),
// packed across character boundaries, so it is read one bit at a time.
#define BRIVANE_SOURCE_PATH "SRC/B64READ"
#include "database/b64read.h"

#include "assertion.h"

namespace {

struct sextet_table {
    uint8_t value[256];
};

// Every character outside the alphabet, "=" and white space included, counts as 0: the
// stream is positional, so nothing may be skipped.
constexpr sextet_table sextet_table_build()
{
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    sextet_table t{};
    for (int i = 0; i < 64; i++)
        t.value[static_cast<unsigned char>(alphabet[i])] = static_cast<uint8_t>(i);
    return t;
}

constexpr sextet_table SEXTETS = sextet_table_build();

uint16_t next_bits(b64_bit_reader *r, int count)
{
    if (r->exhausted)
        return 0;
    uint16_t value = 0;
    for (int i = 0; i < count; i++)
        value = static_cast<uint16_t>((value << 1) | b64_bit_reader_next_bit(r));
    return r->exhausted ? 0 : value;
}

// Modes 1 and 2: the first pixel is a plain byte; every later pixel is a flag, 1 for a new
// colour in the next 8 bits, 0 to repeat the current one. The colour carries on from one
// column or row to the next.
uint8_t next_run_colour(b64_bit_reader *r, uint8_t current)
{
    if (b64_bit_reader_next_bit(r))
        return static_cast<uint8_t>(b64_bit_reader_next_byte(r));
    return current;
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
        r->current_sextet = SEXTETS.value[static_cast<unsigned char>(*r->input)];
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
    b64_bit_reader r = b64_bit_reader_init(data, length);
    uint16_t mode = b64_bit_reader_next_sextet(&r);
    if (mode == TILE_GRAPHIC_ENCODING_RAW) {
        for (int i = 0; i < TILE_GRAPHIC_SIZE; i++)
            tile_graphic[i] = static_cast<uint8_t>(b64_bit_reader_next_byte(&r));
    } else if (mode == TILE_GRAPHIC_ENCODING_COLUMN_RUNS) {
        uint8_t colour = static_cast<uint8_t>(b64_bit_reader_next_byte(&r));
        tile_graphic[0] = colour;
        for (int i = 1; i < TILE_GRAPHIC_SIZE; i++) {
            colour = next_run_colour(&r, colour);
            tile_graphic[i] = colour;
        }
    } else if (mode == TILE_GRAPHIC_ENCODING_ROW_RUNS) {
        uint8_t colour = static_cast<uint8_t>(b64_bit_reader_next_byte(&r));
        for (int y = 0; y < TILE_GRAPHIC_HEIGHT; y++) {
            for (int x = 0; x < TILE_GRAPHIC_WIDTH; x++) {
                if (x != 0 || y != 0)
                    colour = next_run_colour(&r, colour);
                tile_graphic[x * TILE_GRAPHIC_HEIGHT + y] = colour;
            }
        }
    } else {
        return 0;
    }
    return r.exhausted ? 0 : 1;
}
