// format: the printf family's conversions over a sink of character runs.
#include "format.h"

#include <cerrno>
#include <cstddef>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// Turns a format string and its arguments into runs of characters for a format_sink. format_print
// copies literal text through and, at a '%', has conversion_read fill a conversion record; it then
// fetches the value and passes it with that record to emit_number or emit_padded. Output goes
// through emit, which keeps the count that is returned. Arguments come off one shared va_list, so
// they must be taken in the order of the format: a '*' width, a '*' precision, then the value.
// format_print_buffer runs the same path into a bounded array.
enum : unsigned {
    FLAG_LEFT = 1,        // '-': pad on the right
    FLAG_ZERO = 2,        // '0': pad numbers with zeros after the sign
    FLAG_PLUS = 4,        // '+': a sign on positive numbers too
    FLAG_SPACE = 8,       // ' ': a space where a positive number's sign would be
    FLAG_ALTERNATE = 16   // '#': 0x before hexadecimal, 0 before octal
};

enum length_modifier { LENGTH_INT, LENGTH_CHAR, LENGTH_SHORT, LENGTH_LONG, LENGTH_SIZE };

struct conversion {
    unsigned flags;
    int width;
    int precision;   // -1 when none was given
    length_modifier length;
};

// The count is an int, as printf's result: a result longer than INT_MAX characters, or a
// width or precision beyond it, is an overflow, and the call returns -1 with EOVERFLOW.
struct counting_sink {
    format_sink *sink;
    int count;
    bool overflow;
};

// Whether length more characters still fit the count; marks the overflow when not.
bool room_for(counting_sink *out, size_t length)
{
    if (out->overflow || length > static_cast<size_t>(INT_MAX - out->count)) {
        out->overflow = true;
        return false;
    }
    return true;
}

void emit(counting_sink *out, const char *text, size_t length)
{
    if (length == 0 || !room_for(out, length))
        return;
    out->sink->write(out->sink, text, length);
    out->count += static_cast<int>(length);
}

void emit_repeated(counting_sink *out, char character, int times)
{
    if (times <= 0 || !room_for(out, static_cast<size_t>(times)))
        return;
    char run[16];
    std::memset(run, character, sizeof run);
    while (times > 0) {
        int part = times < static_cast<int>(sizeof run) ? times : static_cast<int>(sizeof run);
        emit(out, run, static_cast<size_t>(part));
        times -= part;
    }
}

// Pads text to the conversion's width on the side its flags choose.
void emit_padded(counting_sink *out, const conversion &c, const char *text, size_t length)
{
    // Negative when the text is longer than the width, since a width never cuts text: "%3s" of
    // "hello" gives -2 and no padding.
    int padding = c.width - static_cast<int>(length);
    if (!(c.flags & FLAG_LEFT))
        emit_repeated(out, ' ', padding);
    emit(out, text, length);
    if (c.flags & FLAG_LEFT)
        emit_repeated(out, ' ', padding);
}

// A number as sign or prefix, zeros and digits: precision gives the fewest digits, the zero
// flag (without a precision or the left flag) fills the width with zeros after the prefix.
void emit_number(counting_sink *out, const conversion &c, uintmax_t magnitude, bool negative,
                 unsigned base, bool upper, bool is_signed)
{
    const char *digits_of = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[24];
    int count = 0;
    // 32-bit steps where the value allows: a 386 divides 64 bits only in software.
    uintmax_t m = magnitude;
    for (; m > 0xFFFFFFFFu; m /= base)
        digits[count++] = digits_of[m % base];
    for (uint32_t small = static_cast<uint32_t>(m); small != 0; small /= base)
        digits[count++] = digits_of[small % base];
    int precision = c.precision < 0 ? 1 : c.precision;
    char prefix[3];
    int prefix_length = 0;
    if (is_signed) {
        if (negative)
            prefix[prefix_length++] = '-';
        else if (c.flags & FLAG_PLUS)
            prefix[prefix_length++] = '+';
        else if (c.flags & FLAG_SPACE)
            prefix[prefix_length++] = ' ';
    }
    if ((c.flags & FLAG_ALTERNATE) && base == 16 && magnitude != 0) {
        prefix[prefix_length++] = '0';
        prefix[prefix_length++] = upper ? 'X' : 'x';
    }
    int zeros = precision > count ? precision - count : 0;
    // '#' with octal: the first digit shown is a 0.
    if ((c.flags & FLAG_ALTERNATE) && base == 8 && zeros == 0 && (count > 0 || precision == 0))
        zeros = 1;
    // Wider than an int when the precision is near INT_MAX: the count then overflows.
    long long body = static_cast<long long>(prefix_length) + zeros + count;
    int padding = c.width > body ? static_cast<int>(c.width - body) : 0;
    bool zero_fill = (c.flags & FLAG_ZERO) && !(c.flags & FLAG_LEFT) && c.precision < 0;
    if (!(c.flags & FLAG_LEFT) && !zero_fill)
        emit_repeated(out, ' ', padding);
    emit(out, prefix, static_cast<size_t>(prefix_length));
    if (zero_fill)
        emit_repeated(out, '0', padding);
    emit_repeated(out, '0', zeros);
    for (int i = count - 1; i >= 0; i--)
        emit(out, &digits[i], 1);
    if (c.flags & FLAG_LEFT)
        emit_repeated(out, ' ', padding);
}

// Digits as a width or precision; false when the number is beyond INT_MAX.
bool decimal_read(const char **p, int *value)
{
    bool fits = true;
    int v = 0;
    for (; **p >= '0' && **p <= '9'; (*p)++) {
        int digit = **p - '0';
        if (v > (INT_MAX - digit) / 10)
            fits = false;
        else
            v = v * 10 + digit;
    }
    *value = v;
    return fits;
}

// Reads flags, width, precision and length; null when the width or precision is beyond INT_MAX.
const char *conversion_read(const char *p, conversion *c, va_list *args)
{
    c->flags = 0;
    for (;; p++) {
        if (*p == '-')
            c->flags |= FLAG_LEFT;
        else if (*p == '0')
            c->flags |= FLAG_ZERO;
        else if (*p == '+')
            c->flags |= FLAG_PLUS;
        else if (*p == ' ')
            c->flags |= FLAG_SPACE;
        else if (*p == '#')
            c->flags |= FLAG_ALTERNATE;
        else
            break;
    }
    c->width = 0;
    if (*p == '*') {
        c->width = va_arg(*args, int);
        if (c->width == INT_MIN)
            return nullptr;
        if (c->width < 0) {
            c->flags |= FLAG_LEFT;
            c->width = -c->width;
        }
        p++;
    } else if (!decimal_read(&p, &c->width)) {
        return nullptr;
    }
    c->precision = -1;
    if (*p == '.') {
        p++;
        c->precision = 0;
        if (*p == '*') {
            c->precision = va_arg(*args, int);
            if (c->precision < 0)
                c->precision = -1;
            p++;
        } else if (!decimal_read(&p, &c->precision)) {
            return nullptr;
        }
    }
    c->length = LENGTH_INT;
    if (*p == 'h') {
        p++;
        c->length = LENGTH_SHORT;
        if (*p == 'h') {
            p++;
            c->length = LENGTH_CHAR;
        }
    } else if (*p == 'l') {
        p++;
        c->length = LENGTH_LONG;
    } else if (*p == 'z') {
        p++;
        c->length = LENGTH_SIZE;
    }
    return p;
}

intmax_t signed_argument(const conversion &c, va_list *args)
{
    switch (c.length) {
    case LENGTH_LONG: return va_arg(*args, long);
    // The signed type of size_t's width: on a 32-bit build a size_t widened to intmax_t
    // would never be negative.
    case LENGTH_SIZE: return static_cast<ptrdiff_t>(va_arg(*args, size_t));
    case LENGTH_CHAR: return static_cast<signed char>(va_arg(*args, int));
    case LENGTH_SHORT: return static_cast<short>(va_arg(*args, int));
    default: return va_arg(*args, int);
    }
}

uintmax_t unsigned_argument(const conversion &c, va_list *args)
{
    // Narrowing drops the bits that sign extension added, so -1 with "%hhu" gives 255.
    switch (c.length) {
    case LENGTH_LONG: return va_arg(*args, unsigned long);
    case LENGTH_SIZE: return va_arg(*args, size_t);
    case LENGTH_CHAR: return static_cast<unsigned char>(va_arg(*args, unsigned));
    case LENGTH_SHORT: return static_cast<unsigned short>(va_arg(*args, unsigned));
    default: return va_arg(*args, unsigned);
    }
}

// sink must stay the first member, because buffer_write turns the format_sink pointer it receives
// back into a buffer_sink. used never exceeds size.
struct buffer_sink {
    format_sink sink;
    char *text;
    size_t size;   // room for characters, the terminator excluded
    size_t used;
};

void buffer_write(format_sink *sink, const char *text, size_t length)
{
    buffer_sink *b = reinterpret_cast<buffer_sink *>(sink);
    size_t room = b->size - b->used;
    // What does not fit is dropped without an error; later calls then find no room and copy
    // nothing.
    size_t part = length < room ? length : room;
    std::memcpy(b->text + b->used, text, part);
    b->used += part;
}

}   // namespace

// The va_list is walked through a pointer so that helpers can take arguments from it.
int format_print(format_sink *sink, const char *format, va_list args)
{
    counting_sink out = {sink, 0, false};
    va_list walk;
    va_copy(walk, args);
    const char *p = format;
    while (*p && !out.overflow) {
        const char *run = p;
        while (*p && *p != '%')
            p++;
        emit(&out, run, static_cast<size_t>(p - run));
        if (!*p)
            break;
        const char *start = p++;
        conversion c;
        p = conversion_read(p, &c, &walk);
        if (!p) {
            out.overflow = true;
            break;
        }
        char kind = *p;
        if (kind)
            p++;
        switch (kind) {
        case 'd':
        case 'i': {
            intmax_t value = signed_argument(c, &walk);
            uintmax_t magnitude = value < 0
                                      ? static_cast<uintmax_t>(0) - static_cast<uintmax_t>(value)
                                      : static_cast<uintmax_t>(value);
            emit_number(&out, c, magnitude, value < 0, 10, false, true);
            break;
        }
        case 'u': emit_number(&out, c, unsigned_argument(c, &walk), false, 10, false, false); break;
        case 'x':
        case 'X':
            emit_number(&out, c, unsigned_argument(c, &walk), false, 16, kind == 'X', false);
            break;
        case 'o': emit_number(&out, c, unsigned_argument(c, &walk), false, 8, false, false); break;
        case 'p': {
            conversion pointer = c;
            pointer.flags |= FLAG_ALTERNATE;
            void *value = va_arg(walk, void *);
            if (!value) {
                emit_padded(&out, c, "(nil)", 5);
                break;
            }
            // Signed in the host's sense: a + or space flag puts its sign in front of the 0x.
            emit_number(&out, pointer, reinterpret_cast<uintptr_t>(value), false, 16, false, true);
            break;
        }
        case 'c': {
            char character = static_cast<char>(va_arg(walk, int));
            emit_padded(&out, c, &character, 1);
            break;
        }
        case 's': {
            const char *text = va_arg(walk, const char *);
            // As the host's library shows a null pointer: whole, or not at all when the
            // precision would cut it.
            if (!text)
                text = c.precision < 0 || c.precision >= 6 ? "(null)" : "";
            size_t length = 0;
            while (text[length] && (c.precision < 0 || length < static_cast<size_t>(c.precision)))
                length++;
            emit_padded(&out, c, text, length);
            break;
        }
        case '%': emit(&out, "%", 1); break;
        default: emit(&out, start, static_cast<size_t>(p - start)); break;
        }
    }
    va_end(walk);
    if (out.overflow) {
        errno = EOVERFLOW;
        return -1;
    }
    return out.count;
}

// The terminator always fits: size - 1 characters are the most that are kept.
int format_print_buffer(char *text, size_t size, const char *format, va_list args)
{
    // With size 4, "hello" keeps hel and returns 5. With size 0 nothing is stored, but the
    // characters are still counted.
    buffer_sink b = {{buffer_write}, text, size ? size - 1 : 0, 0};
    int length = format_print(&b.sink, format, args);
    if (size)
        text[b.used] = '\0';
    return length;
}
