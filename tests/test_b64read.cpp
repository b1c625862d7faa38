// Tests of the base64 bit reader and the tile picture decoder. Texts are built bit by bit
// with a small writer, so each test shows the stream it decodes.
#include "database/b64read.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support.h"

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Collects bits most significant first and spells them as base64 characters, six bits a
// character, the last one filled up with zero bits.
class bit_writer {
public:
    void put(unsigned value, int count)
    {
        for (int i = count - 1; i >= 0; i--)
            bits.push_back((value >> i) & 1);
    }
    void put_zeros(int count) { bits.insert(bits.end(), static_cast<size_t>(count), 0); }
    size_t size() const { return bits.size(); }
    std::string text() const
    {
        std::string t;
        for (size_t i = 0; i < bits.size(); i += 6) {
            unsigned v = 0;
            for (size_t j = i; j < i + 6; j++)
                v = (v << 1) | (j < bits.size() ? bits[j] : 0);
            t += ALPHABET[v];
        }
        return t;
    }

private:
    std::vector<unsigned> bits;
};

// Where the k-th pixel a mode reads goes: down each column in mode 1, along each row in
// mode 2, always stored at x * 36 + y.
int index_of_pixel(int mode, int k)
{
    if (mode == TILE_GRAPHIC_ENCODING_COLUMN_RUNS)
        return k;
    int x = k % TILE_GRAPHIC_WIDTH;
    int y = k / TILE_GRAPHIC_WIDTH;
    return x * TILE_GRAPHIC_HEIGHT + y;
}

using colour_of_pixel = std::function<uint8_t(int x, int y)>;

// A run-encoded picture: the first colour, then per pixel a 0 flag to repeat the colour or
// a 1 flag and the new colour.
bit_writer run_text(int mode, const colour_of_pixel &colour)
{
    bit_writer w;
    w.put(static_cast<unsigned>(mode), 6);
    int current = -1;
    for (int k = 0; k < TILE_GRAPHIC_SIZE; k++) {
        int i = index_of_pixel(mode, k);
        uint8_t c = colour(i / TILE_GRAPHIC_HEIGHT, i % TILE_GRAPHIC_HEIGHT);
        if (k == 0) {
            w.put(c, 8);
        } else if (c == current) {
            w.put(0, 1);
        } else {
            w.put(1, 1);
            w.put(c, 8);
        }
        current = c;
    }
    return w;
}

// The shortest run text of a picture in one colour: 6 + 8 + 2735 bits.
bit_writer single_colour_text(uint8_t colour)
{
    bit_writer w;
    w.put(TILE_GRAPHIC_ENCODING_COLUMN_RUNS, 6);
    w.put(colour, 8);
    w.put_zeros(TILE_GRAPHIC_SIZE - 1);
    return w;
}

constexpr uint8_t UNWRITTEN = 0xEE;

}   // namespace

TEST(b64_bit_reader, starts_at_the_first_character_with_no_bits_taken)
{
    const char text[] = "gB";
    b64_bit_reader r = b64_bit_reader_init(text, 2);
    EXPECT_EQ(r.input, text);
    EXPECT_EQ(r.input_remaining, 2);
    EXPECT_EQ(r.current_sextet, 0);
    EXPECT_EQ(r.bits_left, 0);
    EXPECT_EQ(r.exhausted, 0);
}

TEST(b64_bit_reader, takes_the_bits_of_each_character_most_significant_first)
{
    b64_bit_reader r = b64_bit_reader_init("gB", 2);   // 32 and 1
    std::vector<int> bits;
    for (int i = 0; i < 12; i++)
        bits.push_back(b64_bit_reader_next_bit(&r));
    EXPECT_EQ(bits, (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(r.exhausted, 0);
}

TEST(b64_bit_reader, every_alphabet_character_reads_as_its_value)
{
    b64_bit_reader r = b64_bit_reader_init(ALPHABET, 64);
    for (int v = 0; v < 64; v++)
        EXPECT_EQ(b64_bit_reader_next_sextet(&r), v) << ALPHABET[v];
    EXPECT_EQ(r.exhausted, 0);
}

// Each odd character is followed by "/": it reads as 0 and still takes its six bits.
TEST(b64_bit_reader, any_other_character_reads_as_zero_without_being_skipped)
{
    const char odd[] = {'=', ' ', '\t', '\r', '\n', '-', '_', '.', '\0', '\x7f', '\x80', '\xff'};
    for (char c : odd) {
        const char text[] = {c, '/'};
        b64_bit_reader r = b64_bit_reader_init(text, 2);
        EXPECT_EQ(b64_bit_reader_next_sextet(&r), 0) << static_cast<int>(c);
        EXPECT_EQ(b64_bit_reader_next_sextet(&r), 63) << static_cast<int>(c);
    }
}

TEST(b64_bit_reader, bytes_and_sextets_run_across_character_boundaries)
{
    bit_writer w;
    w.put(1, 1);
    w.put(0xA5, 8);
    w.put(0x2B, 6);
    w.put(0x3C, 8);
    w.put(0xFF, 8);
    std::string text = w.text();
    b64_bit_reader r = b64_bit_reader_init(text.data(), static_cast<int32_t>(text.size()));
    EXPECT_EQ(b64_bit_reader_next_bit(&r), 1);
    EXPECT_EQ(b64_bit_reader_next_byte(&r), 0xA5);
    EXPECT_EQ(b64_bit_reader_next_sextet(&r), 0x2B);
    EXPECT_EQ(b64_bit_reader_next_byte(&r), 0x3C);
    EXPECT_EQ(b64_bit_reader_next_byte(&r), 0xFF);
    EXPECT_EQ(r.exhausted, 0);
}

TEST(b64_bit_reader, taking_the_last_bit_is_fine_and_one_more_exhausts_the_reader)
{
    b64_bit_reader r = b64_bit_reader_init("/", 1);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(b64_bit_reader_next_bit(&r), 1);
    EXPECT_EQ(r.exhausted, 0);
    EXPECT_EQ(b64_bit_reader_next_bit(&r), 0);
    EXPECT_EQ(r.exhausted, 1);
    EXPECT_EQ(b64_bit_reader_next_sextet(&r), 0);
    EXPECT_EQ(b64_bit_reader_next_byte(&r), 0);
    EXPECT_EQ(r.exhausted, 1);
}

// The text goes on with "/" beyond the given length: the length, not the terminator, ends it.
TEST(b64_bit_reader, a_read_that_runs_past_the_length_gives_0_though_its_bits_were_ones)
{
    b64_bit_reader bytes = b64_bit_reader_init("//////", 2);
    EXPECT_EQ(b64_bit_reader_next_byte(&bytes), 0xFF);
    EXPECT_EQ(b64_bit_reader_next_byte(&bytes), 0);   // four ones, then nothing
    EXPECT_EQ(bytes.exhausted, 1);

    b64_bit_reader sextets = b64_bit_reader_init("//////", 2);
    EXPECT_EQ(b64_bit_reader_next_sextet(&sextets), 63);
    EXPECT_EQ(b64_bit_reader_next_bit(&sextets), 1);
    EXPECT_EQ(b64_bit_reader_next_sextet(&sextets), 0);   // five ones, then nothing
    EXPECT_EQ(sextets.exhausted, 1);
}

// Guards a fault: a negative length never counted down to 0, so reading ran past the text.
TEST(b64_bit_reader, a_negative_length_is_a_text_with_nothing_to_read)
{
    const char text[] = "////";
    b64_bit_reader r = b64_bit_reader_init(text, -1);
    EXPECT_EQ(r.exhausted, 1);
    EXPECT_EQ(b64_bit_reader_next_byte(&r), 0);
    EXPECT_EQ(r.input, text);
}

class tile_graphic_test : public fresh_state {
protected:
    std::array<uint8_t, TILE_GRAPHIC_SIZE> picture{};
    void SetUp() override
    {
        fresh_state::SetUp();
        picture.fill(UNWRITTEN);
    }
    int16_t decode(const std::string &text, size_t length)
    {
        return brivane_tile_graphic_from_base64(picture.data(), text.data(),
                                                static_cast<uint16_t>(length));
    }
    int16_t decode(const std::string &text) { return decode(text, text.size()); }
    int pixels_of(uint8_t colour) const
    {
        int n = 0;
        for (uint8_t b : picture)
            n += b == colour ? 1 : 0;
        return n;
    }
};

// A raw picture takes 6 + 2736 * 8 bits, exactly 3649 characters; with one less the last
// pixel runs short, yet every pixel is still written.
TEST_F(tile_graphic_test, raw_text_of_3649_A_is_all_black_and_one_less_fails)
{
    const std::string text(3649, 'A');
    EXPECT_EQ(decode(text, 3649), 1);
    EXPECT_EQ(pixels_of(0), TILE_GRAPHIC_SIZE);
    picture.fill(UNWRITTEN);
    EXPECT_EQ(decode(text, 3648), 0);
    EXPECT_EQ(pixels_of(0), TILE_GRAPHIC_SIZE);
}

TEST_F(tile_graphic_test, raw_bytes_fill_the_picture_down_each_column)
{
    bit_writer w;
    w.put(TILE_GRAPHIC_ENCODING_RAW, 6);
    for (int i = 0; i < TILE_GRAPHIC_SIZE; i++)
        w.put(static_cast<unsigned>(i * 7 + i / 256) & 0xFF, 8);
    ASSERT_EQ(w.text().size(), 3649u);
    ASSERT_EQ(decode(w.text()), 1);
    for (int i = 0; i < TILE_GRAPHIC_SIZE; i++)
        ASSERT_EQ(picture[i], (i * 7 + i / 256) & 0xFF) << "index " << i;
}

struct run_case {
    const char *what;
    int mode;
    char first_character;
    colour_of_pixel colour;
};

TEST_F(tile_graphic_test, run_modes_put_pixel_x_y_at_x_times_36_plus_y)
{
    const run_case cases[] = {
        {"columns, a new colour every pixel", TILE_GRAPHIC_ENCODING_COLUMN_RUNS, 'B',
         [](int x, int y) { return static_cast<uint8_t>(x * 3 + y * 7); }},
        {"rows, a new colour every pixel", TILE_GRAPHIC_ENCODING_ROW_RUNS, 'C',
         [](int x, int y) { return static_cast<uint8_t>(x * 3 + y * 7); }},
        {"columns, blocks", TILE_GRAPHIC_ENCODING_COLUMN_RUNS, 'B',
         [](int x, int y) { return static_cast<uint8_t>((x / 10) * 16 + y / 6); }},
        {"rows, blocks", TILE_GRAPHIC_ENCODING_ROW_RUNS, 'C',
         [](int x, int y) { return static_cast<uint8_t>((x / 10) * 16 + y / 6); }},
    };
    for (const run_case &c : cases) {
        std::string text = run_text(c.mode, c.colour).text();
        ASSERT_EQ(text[0], c.first_character) << c.what;
        picture.fill(UNWRITTEN);
        ASSERT_EQ(decode(text), 1) << c.what;
        for (int x = 0; x < TILE_GRAPHIC_WIDTH; x++) {
            for (int y = 0; y < TILE_GRAPHIC_HEIGHT; y++)
                ASSERT_EQ(picture[x * 36 + y], c.colour(x, y))
                    << c.what << " x " << x << " y " << y;
        }
    }
}

// A colour set on the last pixel of the first column (mode 1) or row (mode 2) goes on
// through the rest of the picture on zero flags alone.
TEST_F(tile_graphic_test, the_current_colour_carries_over_into_the_next_column_or_row)
{
    for (int mode : {TILE_GRAPHIC_ENCODING_COLUMN_RUNS, TILE_GRAPHIC_ENCODING_ROW_RUNS}) {
        const int line =
            mode == TILE_GRAPHIC_ENCODING_COLUMN_RUNS ? TILE_GRAPHIC_HEIGHT : TILE_GRAPHIC_WIDTH;
        bit_writer w;
        w.put(static_cast<unsigned>(mode), 6);
        w.put(0x11, 8);
        w.put_zeros(line - 2);
        w.put(1, 1);
        w.put(0x22, 8);
        w.put_zeros(TILE_GRAPHIC_SIZE - line);
        picture.fill(UNWRITTEN);
        ASSERT_EQ(decode(w.text()), 1) << "mode " << mode;
        for (int k = 0; k < TILE_GRAPHIC_SIZE; k++)
            ASSERT_EQ(picture[index_of_pixel(mode, k)], k < line - 1 ? 0x11 : 0x22)
                << "mode " << mode << " pixel " << k;
    }
}

TEST_F(tile_graphic_test, one_colour_and_zero_flags_fill_the_picture_in_459_characters)
{
    const std::string text = single_colour_text(0x9C).text();
    ASSERT_EQ(text.size(), 459u);
    EXPECT_EQ(decode(text), 1);
    EXPECT_EQ(pixels_of(0x9C), TILE_GRAPHIC_SIZE);
}

TEST_F(tile_graphic_test, a_short_run_text_fails_but_the_rest_repeats_the_current_colour)
{
    bit_writer w;
    w.put(TILE_GRAPHIC_ENCODING_ROW_RUNS, 6);
    w.put(0x40, 8);
    w.put(1, 1);
    w.put(0x5A, 8);
    EXPECT_EQ(decode(w.text()), 0);
    EXPECT_EQ(picture[0], 0x40);
    EXPECT_EQ(pixels_of(0x5A), TILE_GRAPHIC_SIZE - 1);

    picture.fill(UNWRITTEN);
    const std::string one_short = single_colour_text(0x9C).text();
    EXPECT_EQ(decode(one_short, one_short.size() - 1), 0);
    EXPECT_EQ(pixels_of(0x9C), TILE_GRAPHIC_SIZE);
}

TEST_F(tile_graphic_test, an_unknown_mode_fails_at_once_and_writes_no_pixel)
{
    for (char mode : {'D', 'E', 'g', '/'}) {
        std::string text(3649, 'B');
        text[0] = mode;
        EXPECT_EQ(decode(text), 0) << mode;
        EXPECT_EQ(pixels_of(UNWRITTEN), TILE_GRAPHIC_SIZE) << mode;
    }
}

TEST_F(tile_graphic_test, characters_after_the_picture_are_ignored)
{
    const std::string text = std::string(3649, 'A') + "////";
    EXPECT_EQ(decode(text), 1);
    EXPECT_EQ(pixels_of(0), TILE_GRAPHIC_SIZE);
}

// "=" is read as zero bits: harmless after a complete picture, and within one it supplies
// the zero flags that were missing.
TEST_F(tile_graphic_test, padding_reads_as_zero_bits_after_or_inside_the_picture)
{
    const std::string text = single_colour_text(0x9C).text();
    EXPECT_EQ(decode(text + "=="), 1);
    EXPECT_EQ(pixels_of(0x9C), TILE_GRAPHIC_SIZE);

    picture.fill(UNWRITTEN);
    const std::string shortened = text.substr(0, text.size() - 1) + "=";
    EXPECT_EQ(decode(shortened), 1);
    EXPECT_EQ(pixels_of(0x9C), TILE_GRAPHIC_SIZE);
}

// "B8AA..." is mode 1 with the colour 0xF0 and zero flags. A space after the mode makes the
// colour 000000 11 (0x03); the remaining "1100" of "8" then reads as a 1 flag and the start
// of the colour 100 00000 (0x80).
TEST_F(tile_graphic_test, a_space_is_read_as_zero_and_shifts_every_later_bit)
{
    const std::string text = single_colour_text(0xF0).text();
    ASSERT_EQ(text.substr(0, 3), "B8A");
    EXPECT_EQ(decode(text), 1);
    EXPECT_EQ(pixels_of(0xF0), TILE_GRAPHIC_SIZE);

    picture.fill(UNWRITTEN);
    const std::string spaced = "B " + text.substr(1);
    EXPECT_EQ(decode(spaced), 1);
    EXPECT_EQ(picture[0], 0x03);
    EXPECT_EQ(pixels_of(0x80), TILE_GRAPHIC_SIZE - 1);

    const std::array<uint8_t, TILE_GRAPHIC_SIZE> with_space = picture;
    picture.fill(UNWRITTEN);
    EXPECT_EQ(decode("BA" + text.substr(1)), 1);
    EXPECT_EQ(picture, with_space);
}

TEST_F(tile_graphic_test, decoding_without_text_fails_the_assertion)
{
    EXPECT_EXIT(brivane_tile_graphic_from_base64(picture.data(), nullptr, 4),
                ::testing::ExitedWithCode(255), "");
}

namespace {

// The decoder as the format states it, a bit at a time through the record's reader.
int16_t decode_bit_by_bit(uint8_t *picture, const std::string &text)
{
    b64_bit_reader r = b64_bit_reader_init(text.data(), static_cast<int32_t>(text.size()));
    const uint16_t mode = b64_bit_reader_next_sextet(&r);
    if (mode > TILE_GRAPHIC_ENCODING_ROW_RUNS)
        return 0;
    uint8_t colour = 0;
    for (int k = 0; k < TILE_GRAPHIC_SIZE; k++) {
        if (mode == TILE_GRAPHIC_ENCODING_RAW || k == 0 || b64_bit_reader_next_bit(&r))
            colour = static_cast<uint8_t>(b64_bit_reader_next_byte(&r));
        picture[mode == TILE_GRAPHIC_ENCODING_RAW ? k : index_of_pixel(mode, k)] = colour;
    }
    return r.exhausted ? 0 : 1;
}

}   // namespace

// Texts of every mode, from runs of a few long stretches to a colour change at every pixel,
// cut short at many lengths and spoilt with characters outside the alphabet: the decoder
// that takes whole words gives every pixel and every result the bit-by-bit reading gives,
// and the check without a picture gives the same result.
TEST(tile_graphic_words, decode_and_check_agree_with_reading_bit_by_bit)
{
    uint32_t seed = 12345;
    auto next_random = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    int cases = 0;
    for (int mode = 0; mode <= 3; mode++) {
        for (int stretch : {1, 2, 7, 40, 500, 3000}) {
            const colour_of_pixel colour = [&, stretch](int x, int y) {
                const int k = x * TILE_GRAPHIC_HEIGHT + y;
                return static_cast<uint8_t>((k / stretch) * 37 + (k * 7 / 3 == 5 ? 1 : 0));
            };
            std::string full;
            if (mode == TILE_GRAPHIC_ENCODING_RAW) {
                bit_writer w;
                w.put(0, 6);
                for (int k = 0; k < TILE_GRAPHIC_SIZE; k++)
                    w.put(colour(k / TILE_GRAPHIC_HEIGHT, k % TILE_GRAPHIC_HEIGHT), 8);
                full = w.text();
            } else {
                full = run_text(mode == 3 ? 1 : mode, colour).text();
                if (mode == 3)
                    full[0] = 'D';   // an unknown mode
            }
            std::vector<size_t> lengths = {
                1, 2, 3, 4, 5, full.size() - 1, full.size(), full.size() + 9};
            for (int i = 0; i < 12; i++)
                lengths.push_back(1 + next_random() % (full.size() + 8));
            for (size_t length : lengths) {
                std::string text = full;
                text.resize(length, '=');
                if (length % 3 == 0 && length > 10)
                    text[next_random() % (length - 1) + 1] = ' ';
                std::array<uint8_t, TILE_GRAPHIC_SIZE> words, bits;
                words.fill(UNWRITTEN);
                bits.fill(UNWRITTEN);
                const int16_t expected = decode_bit_by_bit(bits.data(), text);
                const int16_t got = brivane_tile_graphic_from_base64(
                    words.data(), text.data(), static_cast<uint16_t>(text.size()));
                ASSERT_EQ(got, expected)
                    << "mode " << mode << " stretch " << stretch << " length " << length;
                ASSERT_EQ(brivane_tile_graphic_base64_check(text.data(),
                                                            static_cast<uint16_t>(text.size())),
                          expected)
                    << "mode " << mode << " stretch " << stretch << " length " << length;
                if (mode <= TILE_GRAPHIC_ENCODING_ROW_RUNS) {
                    ASSERT_EQ(words, bits)
                        << "mode " << mode << " stretch " << stretch << " length " << length;
                }
                cases++;
            }
        }
    }
    EXPECT_GT(cases, 400);
}

TEST(b64_bit_reader, bytes_taken_at_once_leave_the_reader_as_bits_taken_one_at_a_time)
{
    const std::string text = "Zm9vYmFy+/09";
    for (int first = 0; first < 6; first++) {
        b64_bit_reader a = b64_bit_reader_init(text.data(), static_cast<int32_t>(text.size()));
        b64_bit_reader b = a;
        for (int i = 0; i < first; i++) {
            b64_bit_reader_next_bit(&a);
            b64_bit_reader_next_bit(&b);
        }
        for (int round = 0; round < 12; round++) {
            const bool byte = round % 2 == 0;
            uint16_t one_at_a_time = 0;
            for (int i = 0; i < (byte ? 8 : 6); i++)
                one_at_a_time =
                    static_cast<uint16_t>(one_at_a_time << 1 | b64_bit_reader_next_bit(&b));
            if (b.exhausted)
                one_at_a_time = 0;
            const uint16_t at_once =
                byte ? b64_bit_reader_next_byte(&a) : b64_bit_reader_next_sextet(&a);
            ASSERT_EQ(at_once, one_at_a_time) << first << " " << round;
            ASSERT_EQ(a.input, b.input);
            ASSERT_EQ(a.input_remaining, b.input_remaining);
            ASSERT_EQ(a.current_sextet, b.current_sextet);
            ASSERT_EQ(a.bits_left, b.bits_left);
            ASSERT_EQ(a.exhausted, b.exhausted);
        }
    }
}
