// libc_targets: the bodies of the DOS library's differential fuzz targets, shared by the
// libFuzzer programs and the test that replays their committed corpora. Each turns the input
// into calls that the library and the host's C library both answer (printf's and sscanf's
// formats are built only from what both define) and returns "" when every answer agreed, else
// what differed. The heap's body checks the blocks' contents and places instead.
#pragma once

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "convert.h"
#include "dos_libc_string.h"
#include "format.h"
#include "heap.h"
#include "scan.h"

namespace libc_fuzz {

// The input read front to back; past its end every byte is 0.
struct input {
    // The bytes are borrowed, not copied, so they must outlive the reader.
    const uint8_t *data;
    size_t size;
    // Index of the next byte to read. Only byte() moves it, and only while it is below size, so it
    // never passes size.
    size_t at = 0;
    bool more() const { return at < size; }
    // Running out is no error, so a loop that only calls byte() needs a bound of its own or a test
    // of more().
    uint8_t byte() { return at < size ? data[at++] : 0; }
    // The first byte read ends up highest: an input of 01 02 and nothing more gives
    // 0x0102000000000000.
    uint64_t word()
    {
        uint64_t v = 0;
        for (int i = 0; i < 8; i++)
            v = v << 8 | byte();
        return v;
    }
    // Up to limit bytes without NUL.
    std::string text(size_t limit)
    {
        std::string t;
        // One byte sets how many bytes are taken: with limit 4, a 9 gives 9 % 5 = 4. Dropped NULs
        // count towards n, so the text may be shorter than n.
        size_t n = byte() % (limit + 1);
        for (size_t i = 0; i < n && more(); i++) {
            char c = static_cast<char>(byte());
            if (c)
                t += c;
        }
        return t;
    }
};

// Makes a text printable for a report: a newline becomes \x0A. The backslash is escaped too, so
// that a real one can't be mistaken for the start of an escape.
inline std::string shown(const std::string &s)
{
    std::string out;
    // Read as unsigned char, since a negative char would be widened with its sign and print as
    // FFFFFF80 instead of 80.
    for (unsigned char c : s) {
        if (c >= 32 && c < 127 && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// --- printf ---

inline int ours_print(char *text, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    // The library's function takes a va_list. Going through a variadic wrapper gives its arguments
    // the same default promotions that snprintf's get.
    int length = format_print_buffer(text, size, format, args);
    va_end(args);
    return length;
}

template <class... A> std::string print_compare(const std::string &format, size_t size, A... args)
{
    // One byte more than the size both printers are told, so that a write just past the end shows
    // as a lost '#'. It also leaves a byte to compare when size is 0.
    std::vector<char> ours(size + 1, '#');
    std::vector<char> theirs(size + 1, '#');
    int a = ours_print(ours.data(), size, format.c_str(), args...);
    int b = std::snprintf(theirs.data(), size, format.c_str(), args...);
    // The whole buffers are compared, including what follows the terminator, so both must leave
    // the same bytes untouched. The returned length counts the untruncated text: "hello" in 3
    // bytes stores "he" and returns 5.
    if (a == b && ours == theirs)
        return "";
    // The buffers are shown at full length, so the report includes the terminator and the '#'
    // bytes after it.
    return "format \"" + shown(format) + "\" in " + std::to_string(size) + ": ours " +
           std::to_string(a) + " \"" + shown(std::string(ours.data(), ours.size())) + "\", host " +
           std::to_string(b) + " \"" + shown(std::string(theirs.data(), theirs.size())) + "\"";
}

// With the * arguments the conversion asked for in front of the value.
template <class V>
std::string print_with_stars(const std::string &format, size_t size, int stars, int width,
                             int precision, V value)
{
    // Bit 0 of stars stands for a * width and bit 1 for a * precision. C takes the width first,
    // then the precision, then the value, so the arguments must keep that order.
    switch (stars) {
    case 3: return print_compare(format, size, width, precision, value);
    case 1: return print_compare(format, size, width, value);
    case 2: return print_compare(format, size, precision, value);
    default: return print_compare(format, size, value);
    }
}

// One conversion at a time between literal text, each in its own buffer size: flags, width
// and precision (digits or *), length and conversion, only in the combinations C defines.
inline std::string format(const uint8_t *data, size_t size)
{
    input in{data, size};
    std::string strings[4];
    for (int conversion = 0; conversion < 6 && in.more(); conversion++) {
        std::string format;
        // A literal '%' is doubled, or it would start a conversion that has no argument.
        for (char c : in.text(4))
            format += c == '%' ? std::string("%%") : std::string(1, c);
        format += '%';
        const char kinds[] = "diuxXocsp%";
        uint8_t flags = in.byte();
        uint8_t sizes = in.byte();
        uint8_t shape = in.byte();
        // The shape byte picks two things: its last decimal digit the conversion, the tens the
        // length. 31 gives kinds[1] = 'i' and 31 / 10 % 5 = 3, "l", hence %li.
        char kind = kinds[shape % 10];
        bool integer = std::strchr("diuxXo", kind) != nullptr;
        if (flags & 1)
            format += '-';
        // C leaves the 0 flag undefined for c, s and p, so only the integer conversions get it.
        if ((flags & 2) && integer)
            format += '0';
        if (flags & 4)
            format += '+';
        if (flags & 8)
            format += ' ';
        // Of the integer conversions here, C defines # for x, X and o alone.
        if ((flags & 16) && std::strchr("xXo", kind))
            format += '#';
        int stars = 0;
        int width = 0;
        int precision = 0;
        // The two low bits of sizes choose the width and the next two the precision. 9 is 1 + 2 *
        // 4: a width in digits and a precision by *.
        switch (sizes % 4) {
        case 1: format += std::to_string(in.byte() % 40); break;
        case 2:
            format += '*';
            stars |= 1;
            // From -49 to 49, as the remainder keeps the sign. C reads a negative * width as the -
            // flag followed by the positive width.
            width = static_cast<int8_t>(in.byte()) % 50;
            break;
        default: break;
        }
        // A precision has no defined meaning for c and p, and %% takes none.
        if (kind != 'c' && kind != 'p' && kind != '%') {
            switch (sizes / 4 % 4) {
            case 1: format += "." + std::to_string(in.byte() % 30); break;
            case 2:
                format += ".*";
                stars |= 2;
                // From -39 to 39. A negative * precision counts as if none had been given.
                precision = static_cast<int8_t>(in.byte()) % 40;
                break;
            // A lone '.' means precision 0, with which an integer 0 prints no digits at all.
            case 3: format += "."; break;
            default: break;
            }
        }
        const char *lengths[] = {"", "hh", "h", "l", "z"};
        int length = integer ? shape / 10 % 5 : 0;
        format += lengths[length];
        format += kind;
        // From 0 to 47, smaller than the widest field of 49, so truncation and the size 0, where
        // nothing may be stored, both come up.
        size_t buffer = in.byte() % 48;
        // Eight bytes are taken whatever the conversion, even where the value goes unused.
        uint64_t value = in.word();
        std::string found;
        bool is_signed = kind == 'd' || kind == 'i';
        if (kind == '%') {
            found = print_compare(format, buffer, 0);   // an argument nothing takes
        } else if (kind == 's') {
            // The text is held outside the branch, so the pointer from c_str() stays valid through
            // both printers' calls.
            strings[conversion % 4] = in.text(24);
            found = print_with_stars(format, buffer, stars, width, precision,
                                     strings[conversion % 4].c_str());
        } else if (kind == 'p') {
            // The pointer is only printed, never followed, so any number will do. C leaves the
            // form of %p to the implementation; here the host's form is the measure.
            found = print_with_stars(format, buffer, stars, width, precision,
                                     reinterpret_cast<void *>(static_cast<uintptr_t>(value)));
        } else if (kind == 'c' || length == 1 || length == 2 || length == 0) {
            // hh and h values travel as int, as the promotions require, and the printer narrows
            // them itself: 0x1FF under %hhu must print 255.
            int v = static_cast<int>(static_cast<uint32_t>(value));
            if (is_signed || kind == 'c')
                found = print_with_stars(format, buffer, stars, width, precision, v);
            else
                found = print_with_stars(format, buffer, stars, width, precision,
                                         static_cast<unsigned>(v));
        } else if (length == 3) {
            if (is_signed)
                found = print_with_stars(format, buffer, stars, width, precision,
                                         static_cast<long>(value));
            else
                found = print_with_stars(format, buffer, stars, width, precision,
                                         static_cast<unsigned long>(value));
        } else {
            found = print_with_stars(format, buffer, stars, width, precision,
                                     static_cast<size_t>(value));
        }
        // The first difference ends the run; later conversions are not tried.
        if (!found.empty())
            return found;
    }
    return "";
}

// --- sscanf ---

constexpr int SCAN_SLOTS = 8;
// The longest store is an unbounded %s or %[ that takes the whole text: 200 characters and a NUL,
// 201 bytes. Raising the text's limit in scan() means checking this size again.
constexpr size_t SCAN_SLOT_SIZE = 320;

struct scan_outcome {
    int count;
    // 320 is a multiple of 16, so each slot, not just the first, is aligned for whatever integer
    // type a conversion stores.
    alignas(16) unsigned char slots[SCAN_SLOTS][SCAN_SLOT_SIZE];
};

inline int ours_scan(const char *text, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int count = scan_text(text, format, args);
    va_end(args);
    return count;
}

inline std::string scan_compare(const std::string &text, const std::string &format)
{
    // Static, so the slots are reused from call to call. Both are refilled below before each use,
    // and two calls must not run at once.
    static scan_outcome ours;
    static scan_outcome theirs;
    // The same pattern on both sides exposes a store of the wrong width: %hhd must change one byte
    // and leave the next at A5.
    std::memset(&ours, 0xA5, sizeof ours);
    std::memset(&theirs, 0xA5, sizeof theirs);
    auto *o = ours.slots;
    auto *t = theirs.slots;
    // All eight slots are passed whatever the format uses; C ignores arguments left over.
    ours.count =
        ours_scan(text.c_str(), format.c_str(), o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7]);
    theirs.count =
        std::sscanf(text.c_str(), format.c_str(), t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]);
    if (ours.count == theirs.count && std::memcmp(ours.slots, theirs.slots, sizeof ours.slots) == 0)
        return "";
    // Stays empty when only the counts differ; otherwise the first slot that differs is named.
    std::string slot = "";
    for (int i = 0; i < SCAN_SLOTS; i++)
        if (std::memcmp(o[i], t[i], SCAN_SLOT_SIZE) != 0) {
            slot = " (slot " + std::to_string(i) + " differs)";
            break;
        }
    return "scan \"" + shown(text) + "\" with \"" + shown(format) + "\": ours " +
           std::to_string(ours.count) + ", host " + std::to_string(theirs.count) + slot;
}

// A format of white space, literals, %% and up to eight conversions of the kinds both define,
// and a text of at most 200 characters (a conversion's widest store fits a slot).
inline std::string scan(const uint8_t *data, size_t size)
{
    input in{data, size};
    std::string format;
    int pointers = 0;
    // From 1 to 10 directives. The loop doesn't test more(): past the input's end each directive
    // reads as 0 and adds a space.
    size_t directives = in.byte() % 10 + 1;
    for (size_t d = 0; d < directives; d++) {
        uint8_t b = in.byte();
        switch (b % 8) {
        case 0: format += " \t\n"[b / 8 % 3]; continue;
        case 1: {
            char c = static_cast<char>(in.byte());
            // A NUL would end the format, a '%' would start a conversion, and white space is a
            // directive of its own, made by case 0.
            if (c == '\0' || c == '%' || c == ' ' || (c >= '\t' && c <= '\r'))
                c = 'x';
            format += c;
            continue;
        }
        case 2: format += "%%"; continue;
        default: break;
        }
        const char kinds[] = "diuxXoscn[";
        uint8_t shape = in.byte();
        char kind = kinds[shape % 10];
        // The top bit of shape asks for assignment suppression. C leaves %*n undefined, so n never
        // gets the star.
        bool suppress = kind != 'n' && (shape & 0x80);
        // A ninth storing conversion would have no slot to write to, so the format ends here.
        // Suppressed conversions take no slot and may still follow the eighth.
        if (!suppress && pointers == SCAN_SLOTS)
            break;
        format += '%';
        if (suppress)
            format += '*';
        else
            pointers++;
        uint8_t w = in.byte();
        // Widths start at 1, since C allows no width of 0. A w of 4 gives 4 / 3 % 40 + 1 = 2; a w
        // of 254 takes the other branch and gives 254 / 3 + 1 = 85.
        if (kind != 'n' && w % 3 == 1)
            format += std::to_string(w / 3 % 40 + 1);
        else if (kind != 'n' && w % 3 == 2)
            format += std::to_string(w / 3 + 1);
        if (std::strchr("diuxXon", kind)) {
            // The tens of shape are used again for the length: 33 gives 'x' with "l", hence %lx.
            const char *lengths[] = {"", "hh", "h", "l"};
            format += lengths[shape / 10 % 4];
        }
        format += kind;
        if (kind == '[') {
            if (in.byte() & 1)
                format += '^';
            size_t members = in.byte() % 8 + 1;
            for (size_t m = 0; m < members; m++) {
                char c = static_cast<char>(in.byte());
                // A ']' later than first would close the set, a '^' first would negate it.
                if (c == '\0' || (c == ']' && m > 0) || (c == '^' && m == 0))
                    c = '-';
                // A '-' can land between two members. C leaves its meaning there to the
                // implementation, so the library is held to the host's reading.
                format += c;
            }
            format += ']';
        }
    }
    std::string text;
    // Whatever input is left becomes the text. NULs are skipped and don't count towards the 200.
    while (in.more() && text.size() < 200) {
        char c = static_cast<char>(in.byte());
        if (c)
            text += c;
    }
    return scan_compare(text, format);
}

// --- strtol, strtoul ---

inline std::string convert(const uint8_t *data, size_t size)
{
    input in{data, size};
    while (in.more()) {
        // The base is 0 or from 2 to 35. 1 is no valid base, so it becomes 0, which lets the
        // text's prefix decide.
        int base = in.byte() % 36;
        if (base == 1)
            base = 0;
        std::string text = in.text(40);
        char *end;
        int ours_error;
        // strtol sets errno on failure but doesn't clear it on success, so an error from an
        // earlier round would otherwise be taken for this one.
        errno = 0;
        long a = convert_text_to_long(text.c_str(), &end, base, &ours_error);
        // The offset is saved at once because the host's call below reuses end.
        long a_end = end - text.c_str();
        long b = std::strtol(text.c_str(), &end, base);
        long b_end = end - text.c_str();
        int b_error = errno;
        if (a != b || a_end != b_end || ours_error != b_error)
            return "strtol \"" + shown(text) + "\" base " + std::to_string(base) + ": ours " +
                   std::to_string(a) + " end " + std::to_string(a_end) + " errno " +
                   std::to_string(ours_error) + ", host " + std::to_string(b) + " end " +
                   std::to_string(b_end) + " errno " + std::to_string(b_error);
        // Cleared again, or an overflow in strtol would be counted against strtoul.
        errno = 0;
        unsigned long u = convert_text_to_unsigned_long(text.c_str(), &end, base, &ours_error);
        a_end = end - text.c_str();
        unsigned long v = std::strtoul(text.c_str(), &end, base);
        b_end = end - text.c_str();
        b_error = errno;
        if (u != v || a_end != b_end || ours_error != b_error)
            return "strtoul \"" + shown(text) + "\" base " + std::to_string(base) + ": ours " +
                   std::to_string(u) + " end " + std::to_string(a_end) + " errno " +
                   std::to_string(ours_error) + ", host " + std::to_string(v) + " end " +
                   std::to_string(b_end) + " errno " + std::to_string(b_error);
    }
    return "";
}

// --- The string functions ---

inline int sign(long v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

inline std::string string(const uint8_t *data, size_t size)
{
    input in{data, size};
    std::string a = in.text(24);
    std::string b = in.text(8);
    // Up to 31, so n can exceed both texts and the bounded functions must stop at the terminator
    // by themselves.
    size_t n = in.byte() % 32;
    // From -299 to 299, beyond what a char holds, to test the narrowing: 256 must find the
    // terminator, and -159 is the same character as 97, 'a'.
    int c = static_cast<int>(static_cast<int16_t>(in.byte() | in.byte() << 8)) % 300;
    const char *x = a.c_str();
    const char *y = b.c_str();
    std::string what = "\"" + shown(a) + "\", \"" + shown(b) + "\", n " + std::to_string(n) +
                       ", c " + std::to_string(c) + ": ";
    // C fixes only the sign of a comparison's result, so the two values themselves may differ.
    if (sign(dos_strcmp(x, y)) != sign(std::strcmp(x, y)))
        return what + "strcmp";
    if (sign(dos_strncmp(x, y, n)) != sign(std::strncmp(x, y, n)))
        return what + "strncmp";
    // The shorter text and its terminator, the most that can be read from both: lengths 5 and 2
    // give 3 bytes.
    size_t common = std::min(a.size(), b.size()) + 1;
    if (sign(dos_memcmp(x, y, common)) != sign(std::memcmp(x, y, common)))
        return what + "memcmp";
    if (dos_strlen(x) != std::strlen(x))
        return what + "strlen";
    // Both search the same x, so equal pointers mean the same place, or that neither found
    // anything.
    if (dos_strchr(x, c) != std::strchr(x, c))
        return what + "strchr";
    if (dos_strrchr(x, c) != std::strrchr(x, c))
        return what + "strrchr";
    if (dos_memchr(x, c, a.size() + 1) != std::memchr(x, c, a.size() + 1))
        return what + "memchr";
    if (dos_strstr(x, y) != std::strstr(x, y))
        return what + "strstr";
    if (dos_strspn(x, y) != std::strspn(x, y))
        return what + "strspn";
    if (dos_strcspn(x, y) != std::strcspn(x, y))
        return what + "strcspn";
    if (dos_strpbrk(x, y) != std::strpbrk(x, y))
        return what + "strpbrk";
    // Copies into a buffer that holds a, at offsets that overlap for the moves.
    char ours[80];
    char theirs[80];
    // Run before each writing function, so that each starts from a's text followed by '#' and a
    // stray write anywhere in the 80 bytes shows.
    auto reset = [&] {
        std::memset(ours, '#', sizeof ours);
        std::memset(theirs, '#', sizeof theirs);
        std::memcpy(ours, x, a.size() + 1);
        std::memcpy(theirs, x, a.size() + 1);
    };
    // Offsets reach 15 and n reaches 31, so moves and fills stay below byte 46. Either offset may
    // be the larger, so overlaps occur in both directions.
    size_t from = in.byte() % 16;
    size_t to = in.byte() % 16;
    reset();
    dos_memmove(ours + to, ours + from, n);
    std::memmove(theirs + to, theirs + from, n);
    if (std::memcmp(ours, theirs, sizeof ours) != 0)
        return what + "memmove from " + std::to_string(from) + " to " + std::to_string(to);
    reset();
    // From 40, at most 31 bytes end before 71. strncpy pads a short text with NULs up to n and
    // adds no terminator to one of n or more characters; the '#' bytes show both.
    dos_strncpy(ours + 40, y, n);
    std::strncpy(theirs + 40, y, n);
    if (std::memcmp(ours, theirs, sizeof ours) != 0)
        return what + "strncpy";
    reset();
    // At most 24 + 8 characters and a NUL, 33 bytes, which fit. The same bound holds for strcat
    // below.
    dos_strncat(ours, y, n);
    std::strncat(theirs, y, n);
    if (std::memcmp(ours, theirs, sizeof ours) != 0)
        return what + "strncat";
    reset();
    dos_strcat(ours, y);
    std::strcat(theirs, y);
    if (std::memcmp(ours, theirs, sizeof ours) != 0)
        return what + "strcat";
    reset();
    dos_memset(ours + from, c, n);
    std::memset(theirs + from, c, n);
    if (std::memcmp(ours, theirs, sizeof ours) != 0)
        return what + "memset";
    return "";
}

// --- The heap ---

// Random allocations, releases, resizes and zeroed allocations in a small arena. Every live
// block keeps the pattern written into it, lies inside the arena, aligned and apart from the
// others; a resize keeps the smaller size's bytes; with everything released the arena is one
// free block again.
inline std::string heap(const uint8_t *data, size_t size)
{
    // Kept between calls with whatever earlier inputs wrote, so zeroed allocations meet memory
    // that is really dirty.
    static std::vector<unsigned char> memory(1 << 16);
    heap_arena arena;
    input in{data, size};
    // Starts the arena at any offset within 16 bytes, so heap_init has to cope with an unaligned
    // start. The end stays where it is.
    size_t skew = in.byte() % 16;
    heap_init(&arena, memory.data() + skew, memory.size() - skew);
    // Measured before any allocation, as the figure the arena must return to at the end.
    const size_t whole = heap_free_bytes(&arena);
    struct block {
        unsigned char *data;
        size_t size;
        unsigned char fill;
    };
    std::vector<block> live;
    unsigned char next_fill = 1;
    auto fill = [&](block &b) {
        // Each fill takes the next value, wrapping from 255 to 0, so blocks filled close together
        // in time hold different bytes and a write into a neighbour is noticed.
        b.fill = next_fill++;
        std::memset(b.data, b.fill, b.size);
    };
    auto request = [&] {
        uint8_t kind = in.byte();
        size_t s = static_cast<size_t>(in.byte() | in.byte() << 8);
        switch (kind % 8) {
        case 0: return s % 16;
        case 1: return s % 256;
        // Sizes just below the top of size_t, where adding anything for bookkeeping could wrap to
        // a small number.
        case 2: return SIZE_MAX - s;
        default: return s;
        }
    };
    for (int step = 0; in.more() && step < 400; step++) {
        uint8_t op = in.byte();
        std::string what = "step " + std::to_string(step) + ": ";
        // With nothing live every operation becomes an allocation; the others need a block, and %
        // live.size() would divide by zero.
        if (op % 4 == 0 || live.empty()) {
            size_t s = request();
            block b{static_cast<unsigned char *>(heap_allocate(&arena, s)), s, 0};
            // A null is accepted as a refusal at any size. A block of size 0 that is not null
            // still goes live and must be released.
            if (b.data) {
                fill(b);
                live.push_back(b);
            }
        } else if (op % 4 == 1) {
            size_t i = in.byte() % live.size();
            heap_release(&arena, live[i].data);
            live.erase(live.begin() + static_cast<long>(i));
        } else if (op % 4 == 2) {
            size_t i = in.byte() % live.size();
            size_t s = request();
            block &b = live[i];
            // A null for a size other than 0 changes nothing in b, so the checks at the end of the
            // step demand that the old block is still intact.
            auto *moved = static_cast<unsigned char *>(heap_reallocate(&arena, b.data, s));
            if (s == 0) {
                if (moved)
                    return what + "a resize to 0 gave a block";
                // A resize to 0 counts as the release, so the block is dropped without
                // heap_release. The erase invalidates b.
                live.erase(live.begin() + static_cast<long>(i));
            } else if (moved) {
                // Growing 40 to 100 or shrinking 100 to 40 both check 40 bytes. The check must
                // come before fill(), which replaces the old pattern.
                size_t kept = std::min(b.size, s);
                for (size_t k = 0; k < kept; k++)
                    if (moved[k] != b.fill)
                        return what + "a resize lost byte " + std::to_string(k);
                b.data = moved;
                b.size = s;
                fill(b);
            }
        } else {
            size_t count = in.byte() % 64;
            size_t s = request();
            auto *zeroed = static_cast<unsigned char *>(heap_allocate_zeroed(&arena, count, s));
            // Dividing avoids computing a product that wraps: for count 2 and s SIZE_MAX - 7,
            // SIZE_MAX / s is 1, and 2 > 1 means overflow. Past this test count * s is exact.
            if (zeroed && s != 0 && count > SIZE_MAX / s)
                return what + "calloc gave a block for an overflowing product";
            if (zeroed) {
                for (size_t k = 0; k < count * s; k++)
                    if (zeroed[k] != 0)
                        return what + "calloc gave a byte that is not zero";
                block b{zeroed, count * s, 0};
                fill(b);
                live.push_back(b);
            }
        }
        // Sorted by address, so comparing each block with the one before it is enough to find an
        // overlap.
        std::map<unsigned char *, size_t> places;
        for (const block &b : live) {
            if (reinterpret_cast<uintptr_t>(b.data) % (2 * sizeof(void *)) != 0)
                return what + "a block is not aligned";
            if (b.data < arena.begin || b.data + b.size > arena.end)
                return what + "a block lies outside the arena";
            for (size_t k = 0; k < b.size; k++)
                if (b.data[k] != b.fill)
                    return what + "a block's byte " + std::to_string(k) + " changed";
            // An empty block counts as one byte, so it too needs an address that no other block
            // covers.
            places[b.data] = std::max<size_t>(b.size, 1);
        }
        unsigned char *end = nullptr;
        for (const auto &[at, length] : places) {
            // After a block at 100 of length 32, the next may start at 132 but not before.
            if (end && at < end)
                return what + "two blocks overlap";
            end = at + length;
        }
        // Blocks at the same address fall on one key of the map, which the walk above can't see;
        // the count gives them away.
        if (places.size() != live.size())
            return what + "two blocks share a place";
    }
    for (const block &b : live)
        heap_release(&arena, b.data);
    // Space lost along the way, for instance by a resize that moved a block and kept the old one,
    // shows up here as a smaller figure.
    if (heap_free_bytes(&arena) != whole)
        return "the arena is not whole again after every block was released";
    return "";
}

}   // namespace libc_fuzz
