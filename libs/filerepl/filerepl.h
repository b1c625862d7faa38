// filerepl: a file replaced whole. The new contents go into a file of their own beside the old
// one, which takes the old one's place only once complete, so no failure leaves half a file.
#pragma once

#include <cstdint>
#include <cstdio>

// What stands at the name to be replaced.
enum filerepl_target_state {
    FILEREPL_TARGET_ABSENT = 0,     // nothing: the new file will be the first
    FILEREPL_TARGET_WRITABLE = 1,   // a file that opens for reading and writing
    FILEREPL_TARGET_KEPT = 2,   // the user's to keep: read-only, unreadable, a directory, a device
};

// A DOS name: eight characters, a dot, three, and the terminator.
constexpr int FILEREPL_NAME_BUFFER = 13;

// One replacement under way, from filerepl_begin to filerepl_commit or filerepl_abandon.
struct filerepl {
    const char *target;                     // the caller's name, in the current directory
    char temporary[FILEREPL_NAME_BUFFER];   // the new file's own name while it is written
    FILE *file;                             // the new file, open for writing ("wbx")
};

filerepl_target_state filerepl_target_check(const char *target);
int16_t filerepl_begin(filerepl *r, const char *target);
int16_t filerepl_commit(filerepl *r);
void filerepl_abandon(filerepl *r);
