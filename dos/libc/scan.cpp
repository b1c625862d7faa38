// scan: sscanf's conversions for decimal numbers, words, characters and scan sets.
#include "scan.h"

#include <climits>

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

enum length_modifier { LENGTH_INT, LENGTH_SHORT, LENGTH_LONG };

// Whether c is in the set between set and its closing ']'; end receives the character after
// the ']'. A ']' right after '[' or '[^' belongs to the set.
bool set_contains(const char *set, char c, const char **end)
{
    const char *p = set;
    bool negated = false;
    if (*p == '^') {
        negated = true;
        p++;
    }
    bool found = false;
    const char *first = p;
    while (*p && (*p != ']' || p == first)) {
        // A '-' makes a range only with a character on both sides. In "[a-]" the ']' follows it,
        // so a and - are single members.
        if (p[1] == '-' && p[2] && p[2] != ']') {
            // Compared as unsigned so that characters above 127 keep their order where char is
            // signed.
            unsigned char low = static_cast<unsigned char>(p[0]);
            unsigned char high = static_cast<unsigned char>(p[2]);
            unsigned char u = static_cast<unsigned char>(c);
            if (u >= low && u <= high)
                found = true;
            p += 3;
        } else {
            // The walk goes on after a match, because end is known only once the ']' is reached.
            if (*p == c)
                found = true;
            p++;
        }
    }
    // A set without its ']' ends at the format's terminator, which is not stepped over.
    if (end)
        *end = *p ? p + 1 : p;
    return negated ? !found : found;
}

// A decimal number of at most width characters (0: no limit) with an optional sign. Returns
// false when no digit was read; the magnitude saturates at limit.
bool number_read(const char **text, int width, bool *negative, unsigned long *magnitude,
                 unsigned long limit)
{
    const char *p = *text;
    int taken = 0;
    *negative = false;
    // The sign uses up part of the width: "-12" with width 2 reads as -1.
    if ((*p == '-' || *p == '+') && (width == 0 || taken < width)) {
        *negative = *p == '-';
        p++;
        taken++;
    }
    unsigned long value = 0;
    bool digits = false;
    while (*p >= '0' && *p <= '9' && (width == 0 || taken < width)) {
        unsigned digit = static_cast<unsigned>(*p - '0');
        // Tested before multiplying, so value cannot overflow. With limit 32768, 3276 followed by
        // 8 fits exactly; followed by 9 it is above 3275 and becomes 32768. Further digits leave
        // it there but are still consumed.
        if (value > (limit - digit) / 10)
            value = limit;
        else
            value = value * 10 + digit;
        digits = true;
        p++;
        taken++;
    }
    // The caller's text pointer has not moved, so a failed number consumes nothing, not even its
    // sign.
    if (!digits)
        return false;
    *text = p;
    *magnitude = value;
    return true;
}

}   // namespace

int scan_text(const char *text, const char *format, va_list args)
{
    va_list walk;
    va_copy(walk, args);
    const char *in = text;
    const char *f = format;
    int stored = 0;
    bool converted = false;   // a conversion (stored or suppressed) has been made
    int result = -2;          // set when the scan stops early
    while (*f && result == -2) {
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
            // "%%" skips white space first, as a conversion does; an ordinary literal must match
            // at once.
            if (expected == '%')
                while (is_space(*in))
                    in++;
            if (*in == '\0') {
                // "%*d %d" on "5" gives 0 rather than -1, because the suppressed conversion counts
                // as made.
                result = converted ? stored : -1;
            } else if (*in != expected) {
                result = stored;
            } else {
                in++;
            }
            continue;
        }
        f++;
        bool suppress = false;
        if (*f == '*') {
            suppress = true;
            f++;
        }
        int width = 0;
        while (*f >= '0' && *f <= '9')
            width = width * 10 + (*f++ - '0');
        length_modifier length = LENGTH_INT;
        if (*f == 'h') {
            length = LENGTH_SHORT;
            f++;
        } else if (*f == 'l') {
            length = LENGTH_LONG;
            f++;
        }
        // A format that ends inside a conversion gives kind 0 and leaves f on the terminator, so
        // nothing beyond it is read.
        char kind = *f ? *f++ : '\0';
        // Handled before the check for the end of the text, so "%d%n" on "12" still stores 2. It
        // changes neither stored nor converted.
        if (kind == 'n') {
            if (!suppress)
                *va_arg(walk, int *) = static_cast<int>(in - text);
            continue;
        }
        // For %c and %[ white space is data.
        if (kind != 'c' && kind != '[')
            while (is_space(*in))
                in++;
        if (*in == '\0') {
            result = converted ? stored : -1;
            break;
        }
        switch (kind) {
        case 'd':
        case 'i':
        case 'u': {
            bool negative;
            unsigned long magnitude;
            bool is_unsigned = kind == 'u';
            // The largest value the target type holds; number_read gets one more for signed types.
            unsigned long limit;
            if (length == LENGTH_LONG)
                limit = is_unsigned ? ULONG_MAX : static_cast<unsigned long>(LONG_MAX);
            else if (length == LENGTH_SHORT)
                limit = is_unsigned ? USHRT_MAX : SHRT_MAX;
            else
                limit = is_unsigned ? UINT_MAX : static_cast<unsigned long>(INT_MAX);
            // One more for the negative limit of a signed type.
            unsigned long read_limit = is_unsigned ? limit : limit + 1;
            if (!number_read(&in, width, &negative, &magnitude, read_limit)) {
                result = stored;
                break;
            }
            // Only a negative number may use the extra one: 2147483648 with "%d" is cut to
            // 2147483647, while -2147483648 is kept.
            if (!is_unsigned && !negative && magnitude > limit)
                magnitude = limit;
            converted = true;
            // Leaves before any va_arg, since a suppressed conversion has no pointer in the list.
            if (suppress)
                break;
            if (is_unsigned) {
                // A minus sign wraps around: "-1" with "%hu" stores 65535.
                unsigned long value = negative ? 0UL - magnitude : magnitude;
                if (length == LENGTH_LONG)
                    *va_arg(walk, unsigned long *) = value;
                else if (length == LENGTH_SHORT)
                    *va_arg(walk, unsigned short *) = static_cast<unsigned short>(value);
                else
                    *va_arg(walk, unsigned *) = static_cast<unsigned>(value);
            } else {
                // Negates magnitude - 1 and then subtracts 1, because the magnitude of the lowest
                // long does not fit in a long.
                long value =
                    negative ? -static_cast<long>(magnitude - 1) - 1 : static_cast<long>(magnitude);
                // For "-0" magnitude - 1 wraps around, so zero is set directly.
                if (negative && magnitude == 0)
                    value = 0;
                if (length == LENGTH_LONG)
                    *va_arg(walk, long *) = value;
                else if (length == LENGTH_SHORT)
                    *va_arg(walk, short *) = static_cast<short>(value);
                else
                    *va_arg(walk, int *) = static_cast<int>(value);
            }
            stored++;
            break;
        }
        case 's':
        case 'c':
        case '[': {
            const char *set = f;
            const char *after_set = f;
            // Called only to find the end of the set; the answer about the character is ignored.
            if (kind == '[')
                set_contains(set, '\0', &after_set);
            // Without a width %c takes one character; for %s and %[ a 0 means no limit.
            int limit = width ? width : (kind == 'c' ? 1 : 0);
            char *out = suppress ? nullptr : va_arg(walk, char *);
            int taken = 0;
            while (*in && (limit == 0 || taken < limit)) {
                char c = *in;
                if (kind == 's' && is_space(c))
                    break;
                if (kind == '[' && !set_contains(set, c, nullptr))
                    break;
                if (out)
                    out[taken] = c;
                taken++;
                in++;
            }
            if (kind == '[')
                f = after_set;
            if (taken == 0 || (kind == 'c' && taken < limit)) {
                // A short %c has stored what it read, but it counts as a failure.
                result = (taken == 0 && *in == '\0' && !converted) ? -1 : stored;
                break;
            }
            converted = true;
            if (out) {
                // %c stores bare characters. For %s and %[ the caller's array needs one more than
                // the width.
                if (kind != 'c')
                    out[taken] = '\0';
                stored++;
            }
            break;
        }
        default: result = stored; break;
        }
    }
    va_end(walk);
    return result == -2 ? stored : result;
}
