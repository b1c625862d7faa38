// dosfile: the stream layer's file calls (libc/stream.h) as INT 21h functions through the
// gate, with names and data passing through the transfer buffer below 1 MB.
#pragma once

#include <cstdint>

#include "stream.h"

// The table of DOS file calls. Static; valid for the whole run.
const stream_system *dosfile_system();

// INT 21h AX=4400h on the name opened for reading: 1 for a character device, 0 for a file and
// when nothing of that name opens.
int16_t dosfile_name_is_device(const char *name);
