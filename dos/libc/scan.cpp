// scan: sscanf's conversions for integers, words, characters and scan sets.
#include "scan.h"

#include "convert.h"

namespace {

// Reads values out of a text as a format directs and stores them through the pointers in a
// va_list. scan_text walks format and text side by side: it matches white space and literal
// characters itself, leaves numbers to number_read and tests scan sets with set_contains. stored
// counts the values written, while converted also notes suppressed conversions and so decides
// between a count and -1 when the text runs out. Once result is no longer -2 the loop ends, and
// values stored before that point stay stored.
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

enum length_modifier { LENGTH_INT, LENGTH_CHAR, LENGTH_SHORT, LENGTH_LONG };

// The end of the scan set that starts at set (just after the '['): the character after its
// closing ']', or null when the format ends first. A ']' first (after an optional '^') is a
// member.
const char *set_end(const char *set)
{
    const char *p = set;
    if (*p == '^')
        p++;
    if (*p == ']')
        p++;
    while (*p && *p != ']')
        p++;
    return *p ? p + 1 : nullptr;
}

// Whether c is in the scan set that starts at set. A '-' between two characters stands for
// the characters from the one before it up to the one after it, in the order of their codes;
// a '-' that is first, last or between a higher and a lower character stands for itself. The
// second end of a range may begin the next one ("a-c-e" is a to e).
bool set_contains(const char *set, char c)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(set);
    unsigned char u = static_cast<unsigned char>(c);
    bool negated = *p == '^';
    if (negated)
        p++;
    const unsigned char *first = p;
    bool found = false;
    if (*p == ']') {
        found = u == ']';
        p++;
    }
    for (; *p && *p != ']'; p++) {
        if (*p == '-' && p != first && p[1] && p[1] != ']' && p[-1] <= p[1]) {
            // The range's ends are members through their own steps.
            if (u >= p[-1] && u < p[1])
                found = true;
        } else if (*p == u) {
            found = true;
        }
    }
    return negated ? !found : found;
}

// Stores value through the next argument, in the type the length names.
void signed_store(va_list *args, length_modifier length, long value)
{
    switch (length) {
    case LENGTH_LONG: *va_arg(*args, long *) = value; break;
    case LENGTH_SHORT: *va_arg(*args, short *) = static_cast<short>(value); break;
    case LENGTH_CHAR: *va_arg(*args, signed char *) = static_cast<signed char>(value); break;
    default: *va_arg(*args, int *) = static_cast<int>(value); break;
    }
}

void unsigned_store(va_list *args, length_modifier length, unsigned long value)
{
    switch (length) {
    case LENGTH_LONG: *va_arg(*args, unsigned long *) = value; break;
    case LENGTH_SHORT: *va_arg(*args, unsigned short *) = static_cast<unsigned short>(value); break;
    case LENGTH_CHAR: *va_arg(*args, unsigned char *) = static_cast<unsigned char>(value); break;
    default: *va_arg(*args, unsigned *) = static_cast<unsigned>(value); break;
    }
}

}   // namespace

// The va_list is walked through a pointer so that helpers can take arguments from it.
int scan_text(const char *text, const char *format, va_list args)
{
    va_list walk;
    va_copy(walk, args);
    const char *in = text;
    const char *f = format;
    int stored = 0;
    // The end of the text before anything was stored is EOF; a mismatch is the count.
    enum { SCANNING, INPUT_ENDED, MISMATCH } state = SCANNING;
    while (*f && state == SCANNING) {
        if (is_space(*f)) {
            while (is_space(*f))
                f++;
            while (is_space(*in))
                in++;
            continue;
        }
        if (*f != '%' || f[1] == '%') {
            char expected = *f;
            f += *f == '%' ? 2 : 1;
            if (expected == '%')
                while (is_space(*in))
                    in++;
            if (*in == '\0')
                state = INPUT_ENDED;
            else if (*in != expected)
                state = MISMATCH;
            else
                in++;
            continue;
        }
        f++;
        bool suppress = false;
        if (*f == '*') {
            suppress = true;
            f++;
        }
        int width = 0;
        while (*f >= '0' && *f <= '9') {
            int digit = *f++ - '0';
            // A width beyond any text is no limit at all.
            width = width > (0x7FFFFFFF - digit) / 10 ? 0x7FFFFFFF : width * 10 + digit;
        }
        length_modifier length = LENGTH_INT;
        if (*f == 'h') {
            length = LENGTH_SHORT;
            if (*++f == 'h') {
                length = LENGTH_CHAR;
                f++;
            }
        } else if (*f == 'l') {
            length = LENGTH_LONG;
            f++;
        }
        char kind = *f ? *f++ : '\0';
        const char *set = f;
        if (kind == '[') {
            f = set_end(set);
            if (!f) {
                state = MISMATCH;
                break;
            }
        }
        if (kind == 'n') {
            if (!suppress)
                signed_store(&walk, length, static_cast<long>(in - text));
            continue;
        }
        if (kind != 'c' && kind != '[')
            while (is_space(*in))
                in++;
        if (*in == '\0') {
            state = INPUT_ENDED;
            break;
        }
        switch (kind) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            // Read as strtol or strtoul would (their limits, a negative unsigned wrapped),
            // then cut to the argument's type.
            int base = kind == 'i' ? 0 : kind == 'o' ? 8 : (kind == 'x' || kind == 'X') ? 16 : 10;
            convert_number number;
            if (!convert_digits_read(in, width, base, &number, nullptr)) {
                state = MISMATCH;
                break;
            }
            in = number.end;
            if (suppress)
                break;
            bool range_error;
            if (kind == 'd' || kind == 'i')
                signed_store(&walk, length, convert_number_signed(number, &range_error));
            else
                unsigned_store(&walk, length, convert_number_unsigned(number, &range_error));
            stored++;
            break;
        }
        case 's':
        case 'c':
        case '[': {
            int limit = width ? width : (kind == 'c' ? 1 : 0);
            char *out = suppress ? nullptr : va_arg(walk, char *);
            int taken = 0;
            while (*in && (limit == 0 || taken < limit)) {
                char c = *in;
                if (kind == 's' && is_space(c))
                    break;
                if (kind == '[' && !set_contains(set, c))
                    break;
                if (out)
                    out[taken] = c;
                taken++;
                in++;
            }
            // A %c cut short by the end of the text still counts; the next directive finds
            // the end.
            if (taken == 0) {
                state = MISMATCH;
                break;
            }
            if (out) {
                if (kind != 'c')
                    out[taken] = '\0';
                stored++;
            }
            break;
        }
        default: state = MISMATCH; break;
        }
    }
    va_end(walk);
    return state == INPUT_ENDED && stored == 0 ? -1 : stored;
}
