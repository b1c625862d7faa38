// convert: the integer readers of strtol, strtoul and sscanf.
#include "convert.h"

#include <cerrno>
#include <climits>

namespace {

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The value of c as a digit of any base up to 36, or 36 when it is none.
int digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 36;
}

bool base_valid(int base) { return base == 0 || (base >= 2 && base <= 36); }

const char *text_skip_spaces(const char *text)
{
    while (is_space(*text))
        text++;
    return text;
}

}   // namespace

bool convert_digits_read(const char *text, int width, int base, convert_number *number,
                         bool *bare_prefix)
{
    const char *p = text;
    // Characters still allowed; a width of 0 sets no limit.
    long room = width > 0 ? width : LONG_MAX;
    bool negative = false;
    if (room > 0 && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        p++;
        room--;
    }
    bool prefix = false;
    if ((base == 0 || base == 16) && room >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        room -= 2;
        base = 16;
        prefix = true;
    } else if (base == 0) {
        base = room > 0 && p[0] == '0' ? 8 : 10;
    }
    unsigned long value = 0;
    bool overflow = false;
    bool digits = false;
    for (; room > 0; p++, room--) {
        int digit = digit_value(*p);
        if (digit >= base)
            break;
        unsigned long b = static_cast<unsigned long>(base);
        unsigned long d = static_cast<unsigned long>(digit);
        if (value > (ULONG_MAX - d) / b) {
            overflow = true;
            value = ULONG_MAX;
        } else if (!overflow) {
            value = value * b + d;
        }
        digits = true;
    }
    if (!digits && !prefix)
        return false;
    if (bare_prefix)
        *bare_prefix = prefix && !digits;
    number->negative = negative;
    number->overflow = overflow;
    number->magnitude = value;
    number->end = p;
    return true;
}

long convert_number_signed(const convert_number &number, bool *range_error)
{
    constexpr unsigned long LIMIT = static_cast<unsigned long>(LONG_MAX);
    *range_error = false;
    if (!number.negative) {
        if (number.overflow || number.magnitude > LIMIT) {
            *range_error = true;
            return LONG_MAX;
        }
        return static_cast<long>(number.magnitude);
    }
    if (number.overflow || number.magnitude > LIMIT + 1) {
        *range_error = true;
        return LONG_MIN;
    }
    // LIMIT + 1 has no positive long: step around it.
    return number.magnitude == 0 ? 0 : -static_cast<long>(number.magnitude - 1) - 1;
}

unsigned long convert_number_unsigned(const convert_number &number, bool *range_error)
{
    *range_error = number.overflow;
    if (number.overflow)
        return ULONG_MAX;
    return number.negative ? 0UL - number.magnitude : number.magnitude;
}

namespace {

// The number of text for strtol and strtoul: *error 0, or EINVAL for a base C does not know;
// false with *end at text when no digit is there. Else *end (when not null) is set by the
// caller from number->end, which then stands after the digits (at the x of a bare "0x").
bool text_number_read(const char *text, char **end, int base, int *error, convert_number *number)
{
    *error = 0;
    bool bare_prefix = false;
    const char *start = text_skip_spaces(text);
    if (!base_valid(base) || !convert_digits_read(start, 0, base, number, &bare_prefix)) {
        if (!base_valid(base))
            *error = EINVAL;
        if (end)
            *end = const_cast<char *>(text);
        return false;
    }
    if (bare_prefix)
        number->end--;
    return true;
}

}   // namespace

long convert_text_to_long(const char *text, char **end, int base, int *error)
{
    convert_number number;
    if (!text_number_read(text, end, base, error, &number))
        return 0;
    bool range_error;
    long value = convert_number_signed(number, &range_error);
    if (range_error)
        *error = ERANGE;
    if (end)
        *end = const_cast<char *>(number.end);
    return value;
}

unsigned long convert_text_to_unsigned_long(const char *text, char **end, int base, int *error)
{
    convert_number number;
    if (!text_number_read(text, end, base, error, &number))
        return 0;
    bool range_error;
    unsigned long value = convert_number_unsigned(number, &range_error);
    if (range_error)
        *error = ERANGE;
    if (end)
        *end = const_cast<char *>(number.end);
    return value;
}
