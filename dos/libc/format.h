// format: the printf family's conversions, independent of where the characters go, so that the
// DOS build's printf, fprintf and snprintf share one implementation and a host test can check it.
#pragma once

#include <cstdarg>
#include <cstddef>

// Where formatted characters go: write receives each run of characters in order.
struct format_sink {
    void (*write)(format_sink *sink, const char *text, size_t length);
};

// Formats like vprintf: flags - 0 + space #, width and precision (digits or *), lengths hh h l
// z, conversions d i u x X o c s p and %%. Returns the number of characters produced; a
// conversion it does not know is copied as written. Returns -1 with errno EOVERFLOW when the
// result would be longer than INT_MAX characters or a width or precision is beyond INT_MAX;
// the sink then has what came before. Cannot fail otherwise.
int format_print(format_sink *sink, const char *format, va_list args);

// Like vsnprintf: writes at most size - 1 characters and a terminator into text (nothing when
// size is 0) and returns the length the whole result would have, or -1 as format_print.
int format_print_buffer(char *text, size_t size, const char *format, va_list args);
