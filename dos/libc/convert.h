// convert: integers read from text as strtol, strtoul and sscanf's integer conversions read
// them, apart from errno, so that a host test can hold them against the system's.
#pragma once

#include <cstddef>

// What convert_digits_read found: the sign, the magnitude (saturated at ULONG_MAX, with
// overflow set when it did not fit) and where the number ends.
struct convert_number {
    bool negative;
    bool overflow;
    unsigned long magnitude;
    const char *end;
};

// Reads an optional sign, base's prefix and digits at text, taking at most width characters
// (0: no limit); white space before the number is not skipped. base is 2 to 36, or 0 for
// C's choice by prefix (0x: 16, 0: 8, else 10); bases 0 and 16 take an optional 0x or 0X.
// A prefix that no digit follows counts as the number 0: sscanf takes it so, strtol backs up
// to its 0 (see bare_prefix). Returns false, and leaves number as it was, when no digit came.
bool convert_digits_read(const char *text, int width, int base, convert_number *number,
                         bool *bare_prefix);

// number as a long: C's strtol limits, with range_error set when it was clamped to them.
long convert_number_signed(const convert_number &number, bool *range_error);

// number as an unsigned long: C's strtoul, a negative number wrapped, one beyond the type
// clamped to ULONG_MAX with range_error set.
unsigned long convert_number_unsigned(const convert_number &number, bool *range_error);

// strtol and strtoul without errno: leading white space, then convert_digits_read. end (when
// not null) receives where the number ends, or text when there is none. error receives 0,
// ERANGE when the value was clamped, or EINVAL for a base outside 0 and 2 to 36 (the result
// is then 0).
long convert_text_to_long(const char *text, char **end, int base, int *error);
unsigned long convert_text_to_unsigned_long(const char *text, char **end, int base, int *error);
