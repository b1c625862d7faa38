// b64read: the bit reader over base64 text and the decoder of 76 x 36 tile pictures.
#pragma once

#include <cstdint>

constexpr int TILE_GRAPHIC_WIDTH = 76;
constexpr int TILE_GRAPHIC_HEIGHT = 36;
// One 3-3-2 colour byte per pixel, column by column: pixel (x, y) is at x * 36 + y.
constexpr int TILE_GRAPHIC_SIZE = TILE_GRAPHIC_WIDTH * TILE_GRAPHIC_HEIGHT;

enum tile_graphic_encoding {
    TILE_GRAPHIC_ENCODING_RAW = 0,
    TILE_GRAPHIC_ENCODING_COLUMN_RUNS = 1,
    TILE_GRAPHIC_ENCODING_ROW_RUNS = 2,
};

// A plain value on the caller's stack; the text it reads is the caller's.
struct b64_bit_reader {
    const char *input;         // next character to read
    int32_t input_remaining;   // characters not yet read
    uint16_t current_sextet;   // the character being consumed; its next bit is bit 5
    uint16_t bits_left;        // bits of current_sextet not yet taken, 0 to 6
    uint16_t exhausted;        // 1 once a bit was wanted beyond the text; then reads give 0
};

b64_bit_reader b64_bit_reader_init(const char *input_data_bytes, int32_t input_data_bytes_length);
uint16_t b64_bit_reader_next_bit(b64_bit_reader *r);
uint16_t b64_bit_reader_next_sextet(b64_bit_reader *r);
uint16_t b64_bit_reader_next_byte(b64_bit_reader *r);

// Decodes length characters of data into the TILE_GRAPHIC_SIZE bytes at tile_graphic.
// Returns 1, or 0 when the mode is unknown or the text holds too few bits; on failure the
// picture may be partly overwritten.
int16_t brivane_tile_graphic_from_base64(uint8_t *tile_graphic, const char *data, uint16_t length);

// Whether the text would decode, as brivane_tile_graphic_from_base64 tells, with no picture
// written: for pictures that will not be shown.
int16_t brivane_tile_graphic_base64_check(const char *data, uint16_t length);
