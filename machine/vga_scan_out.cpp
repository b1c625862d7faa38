// vga_scan_out: what the monitor shows, made from the VGA's planes and registers as its
// CRTC, attribute controller and DAC make it: the CRTC's address and row counters walk the
// scan lines, the attribute controller turns plane bytes into colour indices, the DAC into
// colours.
//
// What scan-out reads:
//   sequencer 0x00 reset, 0x01 screen off (a black picture), 0x03 character maps (text)
//   CRTC 0x07-0x09 line compare, preset row scan, scan lines per row, double scan; 0x0A-0x0B
//        the text cursor's shape, 0x0C-0x0F start address and cursor location; 0x13 offset;
//        0x14 and 0x17 byte, word or dword addressing and counting by 2 or 4; 0x18 line compare
//   attribute 0x00-0x0F palette (text), 0x10 mode control (graphics, blink, panning below the
//        split, palette bits 5-4), 0x11 overscan, 0x12 plane enable, 0x13 panning, 0x14 colour
//        select; index bit 5, the palette address source (0: overscan colour only)
//   DAC entries and the pel mask
//
// The pictures of the last two register states are kept, each with those registers, the DAC's
// change count and the blocks of memory each of its rows fetched from (vga_picture_current). A
// kept picture is given again while its registers and DAC are as they were, after making again
// the rows that fetched from a block a store has changed since. A program that shows two pages
// in turn is served from the two, and a change to one costs the rows it shows on.
#include <bit>
#include <cstring>

#include "vga_state.h"

namespace {

constexpr int SCAN_LINES = 400;   // both BIOS modes display 400 scan lines at 70 Hz
constexpr int GRAPHICS_WIDTH_PIXELS = 320;
constexpr int GRAPHICS_HEIGHT = 200;
constexpr int GRAPHICS_CHARACTER_CLOCKS = 80;
constexpr int GLYPH_WIDTH = 8;   // 8-dot cells: 640 pixels across
constexpr int TEXT_WIDTH_PIXELS = VGA_TEXT_COLUMNS * GLYPH_WIDTH;
constexpr int TEXT_HEIGHT = SCAN_LINES;

// Blocks of memory, one bit a block.
struct block_set {
    std::array<uint64_t, VGA_BLOCKS / 64> bits{};

    void block_add(int block) { bits[block >> 6] |= uint64_t{1} << (block & 63); }
    void add(uint16_t address) { block_add(address >> VGA_BLOCK_SHIFT); }
    bool meets(const block_set &other) const
    {
        uint64_t common = 0;
        for (size_t i = 0; i < bits.size(); i++)
            common |= bits[i] & other.bits[i];
        return common != 0;
    }
    bool empty() const { return !meets(*this); }
    void merge(const block_set &other)
    {
        for (size_t i = 0; i < bits.size(); i++)
            bits[i] |= other.bits[i];
    }
};

// What each row of a picture fetched (a row per scan line in text, per pair in graphics).
using row_sets = std::array<block_set, SCAN_LINES>;

struct rgb_lookup {
    uint8_t rgb[256][3];
};

uint8_t dac_expand(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

void lookup_build(rgb_lookup *lookup)
{
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++)
            lookup->rgb[i][c] = dac_expand(vga.dac[i & vga.pel_mask][c]);
}

// How the CRTC turns its address counter into a plane offset.
struct crtc_addressing {
    int shift;         // 0 byte mode, 1 word mode, 2 dword mode
    int wrap_bit;      // word mode: the counter bit that becomes address bit 0
    int count_shift;   // the counter advances every 1, 2 or 4 character clocks
};

crtc_addressing addressing_current()
{
    const auto &c = vga.crtc;
    crtc_addressing a{};
    if (c[VGA_CRTC_UNDERLINE] & VGA_CRTC_UNDERLINE_DWORD)
        a.shift = 2;
    else if (c[VGA_CRTC_MODE_CONTROL] & VGA_CRTC_MODE_BYTE)
        a.shift = 0;
    else
        a.shift = 1;
    a.wrap_bit = (c[VGA_CRTC_MODE_CONTROL] & VGA_CRTC_MODE_ADDRESS_WRAP) ? 15 : 13;
    if (c[VGA_CRTC_UNDERLINE] & VGA_CRTC_UNDERLINE_COUNT_BY_4)
        a.count_shift = 2;
    else if (c[VGA_CRTC_MODE_CONTROL] & VGA_CRTC_MODE_COUNT_BY_2)
        a.count_shift = 1;
    return a;
}

// In word and dword mode the counter's top bits come round into the low address bits, so
// every counter value names an offset inside the plane.
uint16_t plane_address(const crtc_addressing &a, uint16_t counter)
{
    switch (a.shift) {
    case 0: return counter;
    case 1: return static_cast<uint16_t>((counter << 1) | ((counter >> a.wrap_bit) & 1));
    default: return static_cast<uint16_t>((counter << 2) | (counter >> 14));
    }
}

struct scan_line {
    int number;           // 0 to SCAN_LINES - 1
    uint16_t row_start;   // the address counter at the row's first character clock
    int row_scan;         // the scan line within the character row
    bool below_split;
};

// Walks the displayed scan lines as the CRTC's counters do. Each character row lasts
// (maximum scan line + 1) scan lines, twice that with double scan; at the end of a row the
// row start advances by twice the offset. On the line-compare scan line the line itself is
// shown as usual, and from the next line on the address counter and the row scan counter
// start again at 0: the split screen. A line compare beyond the last displayed line never
// matches.
template <typename Line> void scan_lines_walk(Line &&line)
{
    const auto &c = vga.crtc;
    uint16_t start = static_cast<uint16_t>((c[VGA_CRTC_START_HIGH] << 8 | c[VGA_CRTC_START_LOW]) +
                                           ((c[VGA_CRTC_PRESET_ROW_SCAN] >> 5) & 3));
    int last_row_scan = c[VGA_CRTC_MAX_SCAN_LINE] & VGA_CRTC_MAX_SCAN_COUNT;
    bool double_scan = (c[VGA_CRTC_MAX_SCAN_LINE] & VGA_CRTC_MAX_SCAN_DOUBLE) != 0;
    int line_compare = c[VGA_CRTC_LINE_COMPARE] |
                       (c[VGA_CRTC_OVERFLOW] & VGA_CRTC_OVERFLOW_LINE_COMPARE_8) << 4 |
                       (c[VGA_CRTC_MAX_SCAN_LINE] & VGA_CRTC_MAX_SCAN_LINE_COMPARE_9) << 3;
    uint16_t row_advance = static_cast<uint16_t>(2 * c[VGA_CRTC_OFFSET]);

    scan_line s{0, start, c[VGA_CRTC_PRESET_ROW_SCAN] & VGA_CRTC_MAX_SCAN_COUNT, false};
    bool repeat = false;
    for (; s.number < SCAN_LINES; s.number++) {
        line(s);
        if (s.number == line_compare) {
            s.row_start = 0;
            s.row_scan = 0;
            s.below_split = true;
            repeat = false;
            continue;
        }
        if (double_scan && !repeat) {
            repeat = true;
            continue;
        }
        repeat = false;
        if (s.row_scan >= last_row_scan) {
            s.row_scan = 0;
            s.row_start = static_cast<uint16_t>(s.row_start + row_advance);
        } else {
            s.row_scan++;
        }
    }
}

void picture_fill(vga_picture *out, const uint8_t rgb[3])
{
    for (size_t i = 0; i < out->rgb.size(); i += 3) {
        out->rgb[i] = rgb[0];
        out->rgb[i + 1] = rgb[1];
        out->rgb[i + 2] = rgb[2];
    }
}

// 256-colour scan-out: each character clock fetches the word at the counter's plane address,
// four pixels from planes 0 to 3. One picture row is produced per pair of scan lines, from the
// second line of the pair (row y shows scan line 2y + 1), so a split that starts on the first
// line of a pair begins in that row, and one that starts on its second line as well.
void scan_out_graphics(vga_picture *out, const rgb_lookup &lookup, row_sets *rows,
                       const block_set *stale)
{
    const crtc_addressing addressing = addressing_current();
    const int pan = (vga.attribute[VGA_ATTR_PANNING] & 0x07) >> 1;
    const bool pan_reset =
        (vga.attribute[VGA_ATTR_MODE_CONTROL] & VGA_ATTR_MODE_PANNING_RESET) != 0;
    uint8_t pixels[(GRAPHICS_CHARACTER_CLOCKS + 1) * 4];
    uint8_t *rgb = out->rgb.data();

    scan_lines_walk([&](const scan_line &line) {
        if ((line.number & 1) == 0)
            return;
        block_set &read = (*rows)[line.number / 2];
        if (stale && !read.meets(*stale))
            return;
        read = {};
        for (int clock = 0; clock <= GRAPHICS_CHARACTER_CLOCKS; clock++) {
            uint16_t counter =
                static_cast<uint16_t>(line.row_start + (clock >> addressing.count_shift));
            const uint16_t address = plane_address(addressing, counter);
            read.add(address);
            uint32_t word = vga.memory[address];
            std::memcpy(&pixels[clock * 4], &word, 4);   // little-endian: plane 0 first
        }
        const uint8_t *from = pixels + (line.below_split && pan_reset ? 0 : pan);
        uint8_t *to = rgb + static_cast<size_t>(line.number / 2) * GRAPHICS_WIDTH_PIXELS * 3;
        for (int x = 0; x < GRAPHICS_WIDTH_PIXELS; x++, to += 3)
            std::memcpy(to, lookup.rgb[from[x]], 3);
    });
}

// The DAC index of a 4-bit text colour: colour plane enable, the palette register, then the
// colour select bits above it.
uint8_t text_colour_index(uint8_t colour)
{
    const auto &a = vga.attribute;
    uint8_t entry = a[colour & a[VGA_ATTR_PLANE_ENABLE] & 0x0F];
    uint8_t select = a[VGA_ATTR_COLOUR_SELECT];
    if (a[VGA_ATTR_MODE_CONTROL] & VGA_ATTR_MODE_PALETTE_54)
        entry = static_cast<uint8_t>((entry & 0x0F) | (select & 0x03) << 4);
    return static_cast<uint8_t>((entry & 0x3F) | (select & 0x0C) << 4);
}

// The offset of a character map in plane 2, from its three select bits.
uint16_t font_map_offset(int select)
{
    constexpr uint16_t offsets[8] = {0x0000, 0x4000, 0x8000, 0xC000,
                                     0x2000, 0x6000, 0xA000, 0xE000};
    return offsets[select & 7];
}

// Text scan-out: 80 character clocks a scan line, each fetching character (plane 0) and
// attribute (plane 1) at the counter's plane address and the glyph row from plane 2; the
// cursor fills its scan lines of the cell at the cursor location. Blinking is not animated:
// blinking characters show steadily.
void scan_out_text(vga_picture *out, const rgb_lookup &lookup, row_sets *rows,
                   const block_set *stale)
{
    const crtc_addressing addressing = addressing_current();
    const auto &c = vga.crtc;
    const auto &a = vga.attribute;
    const uint8_t map_select = vga.sequencer[VGA_SEQ_CHARACTER_MAP];
    const uint16_t font_a = font_map_offset((map_select >> 2 & 3) | (map_select >> 3 & 4));
    const uint16_t font_b = font_map_offset((map_select & 3) | (map_select >> 2 & 4));
    const bool blink = (a[VGA_ATTR_MODE_CONTROL] & VGA_ATTR_MODE_BLINK) != 0;
    const bool cursor_on = (c[VGA_CRTC_CURSOR_START] & VGA_CRTC_CURSOR_OFF) == 0;
    const int cursor_first = c[VGA_CRTC_CURSOR_START] & 0x1F;
    const int cursor_last = c[VGA_CRTC_CURSOR_END] & 0x1F;
    const uint16_t cursor =
        static_cast<uint16_t>(c[VGA_CRTC_CURSOR_HIGH] << 8 | c[VGA_CRTC_CURSOR_LOW]);
    uint8_t colours[16];
    for (int i = 0; i < 16; i++)
        colours[i] = text_colour_index(static_cast<uint8_t>(i));
    uint8_t *rgb = out->rgb.data();

    scan_lines_walk([&](const scan_line &line) {
        block_set &read = (*rows)[line.number];
        if (stale && !read.meets(*stale))
            return;
        read = {};
        uint8_t *to = rgb + static_cast<size_t>(line.number) * TEXT_WIDTH_PIXELS * 3;
        for (int column = 0; column < VGA_TEXT_COLUMNS; column++) {
            uint16_t counter =
                static_cast<uint16_t>(line.row_start + (column >> addressing.count_shift));
            const uint16_t address = plane_address(addressing, counter);
            read.add(address);
            uint32_t word = vga.memory[address];
            uint8_t character = static_cast<uint8_t>(word);
            uint8_t attribute = static_cast<uint8_t>(word >> 8);
            uint16_t font = (attribute & 0x08) ? font_a : font_b;
            uint8_t bits = 0;
            if (line.row_scan < VGA_FONT_BYTES_PER_GLYPH) {
                const uint16_t glyph_row = static_cast<uint16_t>(
                    font + character * VGA_FONT_BYTES_PER_GLYPH + line.row_scan);
                read.add(glyph_row);
                bits = static_cast<uint8_t>(vga.memory[glyph_row] >> 16);
            }
            if (cursor_on && counter == cursor && line.row_scan >= cursor_first &&
                line.row_scan <= cursor_last)
                bits = 0xFF;
            const uint8_t *fg = lookup.rgb[colours[attribute & 0x0F]];
            const uint8_t *bg = lookup.rgb[colours[(attribute >> 4) & (blink ? 0x07 : 0x0F)]];
            for (int x = 0; x < GLYPH_WIDTH; x++, to += 3)
                std::memcpy(to, (bits & (0x80 >> x)) ? fg : bg, 3);
        }
    });
}

uint64_t scans = 0;   // scan-outs since power-on

// Fills out with the picture, noting in *rows the blocks of memory each row was made from.
// With stale, out and rows hold a picture made from the registers and DAC of now, and only
// the rows that fetched from a block in stale are made again.
void picture_make(vga_picture *out, row_sets *rows, const block_set *stale)
{
    const bool graphics = (vga.attribute[VGA_ATTR_MODE_CONTROL] & VGA_ATTR_MODE_GRAPHICS) != 0;
    if (!stale) {
        out->width = graphics ? GRAPHICS_WIDTH_PIXELS : TEXT_WIDTH_PIXELS;
        out->height = graphics ? GRAPHICS_HEIGHT : TEXT_HEIGHT;
        out->rgb.resize(static_cast<size_t>(out->width) * out->height * 3);
        rows->fill({});
    }
    scans++;

    rgb_lookup lookup;
    lookup_build(&lookup);
    if ((vga.sequencer[VGA_SEQ_RESET] & VGA_SEQ_RESET_RUNNING) != VGA_SEQ_RESET_RUNNING ||
        (vga.sequencer[VGA_SEQ_CLOCKING_MODE] & VGA_SEQ_CLOCKING_SCREEN_OFF)) {
        const uint8_t black[3] = {0, 0, 0};
        picture_fill(out, black);
    } else if (!(vga.attribute_index & VGA_ATTR_INDEX_PALETTE_SOURCE)) {
        picture_fill(out, lookup.rgb[vga.attribute[VGA_ATTR_OVERSCAN]]);
    } else if (graphics) {
        scan_out_graphics(out, lookup, rows, stale);
    } else {
        scan_out_text(out, lookup, rows, stale);
    }
}

// Everything of the registers and the DAC that a picture is made from (a superset: all of
// the CRTC and attribute files): two states with equal keys and the same memory show the same.
struct display_key {
    uint8_t reset;
    uint8_t clocking_mode;
    uint8_t character_map;
    uint8_t palette_source;
    std::array<uint8_t, 32> crtc;
    std::array<uint8_t, 32> attribute;
    uint64_t dac_changes;

    bool operator==(const display_key &) const = default;
};

display_key key_current()
{
    return {vga.sequencer[VGA_SEQ_RESET],
            vga.sequencer[VGA_SEQ_CLOCKING_MODE],
            vga.sequencer[VGA_SEQ_CHARACTER_MAP],
            static_cast<uint8_t>(vga.attribute_index & VGA_ATTR_INDEX_PALETTE_SOURCE),
            vga.crtc,
            vga.attribute,
            vga.dac_changes};
}

// A picture made earlier, with what it was made from. A program that shows two pages in turn
// shows two pictures in turn, so two are kept.
struct kept_picture {
    bool valid = false;
    display_key key{};
    uint64_t epoch = 0;   // the epoch it was made in: blocks stamped later changed since
    row_sets rows{};
    block_set read{};   // all the rows'
    vga_picture picture;
    uint64_t content = 0;   // equal numbers, equal pictures
    uint64_t used = 0;      // when it was last given out, for replacing the older one
};

struct picture_cache {
    kept_picture kept[2];
    // The rows of a kept picture about to be made again, as they were, while it is made again
    // in part: only those rows can differ from it afterwards.
    vga_picture before;
    std::array<bool, SCAN_LINES> remade{};
    uint64_t contents = 0;   // content numbers given out
    uint64_t uses = 0;
    // The picture given out last and vga.writes then: with no write since, it is given again
    // without a look at the registers or the memory.
    kept_picture *given = nullptr;
    uint64_t given_writes = 0;
};

picture_cache cache;
row_sets scratch_rows;   // vga_scan_out's

// The blocks the kept picture was made from that a store changed since.
block_set stale_blocks(const kept_picture &k)
{
    block_set stale;
    for (size_t i = 0; i < k.read.bits.size(); i++)
        for (uint64_t bits = k.read.bits[i]; bits != 0; bits &= bits - 1) {
            const int block = static_cast<int>(i * 64) + std::countr_zero(bits);
            if (vga.block_stamps[block] > k.epoch)
                stale.block_add(block);
        }
    return stale;
}

bool pictures_equal(const vga_picture &a, const vga_picture &b)
{
    return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

// Keeps in cache.before the rows of k that fetched from a block in stale, and notes them in
// cache.remade: the rows a partial scan-out makes again.
void rows_before_keep(const kept_picture &k, const block_set &stale)
{
    picture_cache &c = cache;
    const size_t row_bytes = static_cast<size_t>(k.picture.width) * 3;
    c.before.width = k.picture.width;
    c.before.height = k.picture.height;
    c.before.rgb.resize(k.picture.rgb.size());
    for (int y = 0; y < k.picture.height; y++) {
        c.remade[y] = k.rows[y].meets(stale);
        if (c.remade[y])
            std::memcpy(&c.before.rgb[y * row_bytes], &k.picture.rgb[y * row_bytes], row_bytes);
    }
}

// Whether k, made again in part after rows_before_keep, shows what it showed before.
bool rows_before_equal(const kept_picture &k)
{
    const picture_cache &c = cache;
    const size_t row_bytes = static_cast<size_t>(k.picture.width) * 3;
    for (int y = 0; y < k.picture.height; y++)
        if (c.remade[y] && std::memcmp(&c.before.rgb[y * row_bytes], &k.picture.rgb[y * row_bytes],
                                       row_bytes) != 0)
            return false;
    return true;
}

// Records k as made now from the registers of key, numbered content.
void kept_settle(kept_picture *k, const display_key &key, uint64_t content)
{
    k->read = {};
    for (const block_set &row : k->rows)
        k->read.merge(row);
    k->key = key;
    k->epoch = vga.epoch;
    k->content = content;
    k->valid = true;
    // Stores from now on change memory after this picture was made.
    vga.epoch++;
}

}   // namespace

// Fills out with the picture the registers and memory make now: 320 x 200 when the attribute
// controller is in graphics mode, else 640 x 400 text. Black while the sequencer is in reset
// or the screen is off, the overscan colour while the palette address source is 0. out keeps
// its storage from frame to frame.
void vga_scan_out(vga_picture *out) { picture_make(out, &scratch_rows, nullptr); }

// The picture vga_scan_out would give now. A kept picture whose registers and DAC are the
// present ones is given again, its rows that fetched from a block of memory a store changed
// since made again first; otherwise the picture is scanned out whole and replaces the kept one
// given out longer ago. A store that changes nothing, a register written with its value or an
// index write keeps a picture current. *content, when content is not null, numbers what the
// picture shows: the number of the picture given out last when the pixels are the same,
// another when they differ. The picture stays valid until the next call or vga_reset. Cannot
// fail.
const vga_picture &vga_picture_current(uint64_t *content)
{
    picture_cache &c = cache;
    if (c.given && vga.writes == c.given_writes) {
        c.given->used = ++c.uses;
        if (content)
            *content = c.given->content;
        return c.given->picture;
    }
    const display_key key = key_current();
    kept_picture *found = nullptr;
    for (kept_picture &k : c.kept)
        if (k.valid && k.key == key)
            found = &k;
    kept_picture *last = &c.kept[c.kept[0].used >= c.kept[1].used ? 0 : 1];
    if (found) {
        const block_set stale = stale_blocks(*found);
        if (!stale.empty()) {
            // The new picture is numbered against the one given out last, which may be this
            // one as it was: then only the rows made again can differ.
            if (found == last)
                rows_before_keep(*found, stale);
            picture_make(&found->picture, &found->rows, &stale);
            const bool same = found == last
                                  ? rows_before_equal(*found)
                                  : last->valid && pictures_equal(found->picture, last->picture);
            kept_settle(found, key, same ? last->content : ++c.contents);
        }
    } else {
        found = last == &c.kept[0] ? &c.kept[1] : &c.kept[0];
        picture_make(&found->picture, &found->rows, nullptr);
        const bool same = last->valid && pictures_equal(found->picture, last->picture);
        kept_settle(found, key, same ? last->content : ++c.contents);
    }
    found->used = ++c.uses;
    c.given = found;
    c.given_writes = vga.writes;
    if (content)
        *content = found->content;
    return found->picture;
}

// Scan-outs since power-on: each vga_scan_out and each vga_picture_current that scanned out
// a picture whole or in part.
uint64_t vga_scan_out_count() { return scans; }

// Drops the kept pictures (their storage stays for the next) and the scan-out count.
// Cannot fail.
void vga_scan_out_reset()
{
    for (kept_picture &k : cache.kept) {
        k.valid = false;
        k.used = 0;
    }
    cache.contents = 0;
    cache.uses = 0;
    cache.given = nullptr;
    scans = 0;
}
