// console: the program's standard output, shown on the virtual PC's text screen as DOS would
// show it, and passed on to the process's own standard output as well.
#pragma once

#include <string>

// Puts a stream in the place of stdout whose every write goes both to file descriptor 1 and
// to the machine's BIOS teletype (which writes only while the BIOS is in text mode). What the
// old stdout held is flushed first. False, with stdout left as it was, when the stream cannot
// be made; true at once when it is attached already.
bool console_attach();

// Flushes the stream and gives stdout back; nothing happens when console_attach did not
// attach.
void console_detach();

// What the program printed through the stream since it was last attached (its last 64 KiB),
// for the host to read after the run; empty before the first attach.
const std::string &console_printed();
