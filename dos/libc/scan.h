// scan: the sscanf subset the program reads its settings with, apart from where the results go
// so that a host test can hold it against the system's sscanf.
#pragma once

#include <cstdarg>

// Reads text like vsscanf: white space in the format takes any run of white space (or none),
// other characters must match, and the conversions d i u ld li lu hd hu (decimal), s, c, [set]
// (with ^, ranges and a leading ]), n and %% take widths and * as the C library does. Returns
// the number of conversions stored, or -1 (EOF) when the text ends before the first one.
// Cannot fail otherwise; a number too large for its type is cut to the type's limit.
int scan_text(const char *text, const char *format, va_list args);
