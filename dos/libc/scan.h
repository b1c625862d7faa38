// scan: the sscanf subset the program reads its settings with, apart from where the results go
// so that a host test can hold it against the system's sscanf.
#pragma once

#include <cstdarg>

// Reads text like vsscanf: white space in the format takes any run of white space (or none),
// other characters must match, and the conversions d i u x X o (with lengths hh h l), s, c,
// [set] (with ^, ranges and a leading ]), n and %% take widths and * as the host's C library
// does. An integer is read as strtol (d i) or strtoul (u x o) reads it, clamped to the limits
// of a long, and then cut to the argument's type. Returns the number of conversions stored,
// or -1 (EOF) when the text ends before any was stored. Cannot fail otherwise.
int scan_text(const char *text, const char *format, va_list args);
