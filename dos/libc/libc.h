// libc: the freestanding C library of the DOS build. Its portable cores (format, scan, heap,
// stream) are tested on the host; the rest binds them to the standard names.
#pragma once

#include <cstddef>

#include "stream.h"

// Gives malloc the arena [heap, heap + size) and the streams their DOS calls, opening the
// standard streams. Call once before anything else of the library.
void libc_startup(void *heap, size_t size, const stream_system *system);
