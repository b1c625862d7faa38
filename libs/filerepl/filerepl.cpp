// filerepl: a file replaced whole. The new contents go into a file of their own beside the old
// one, which takes the old one's place only once complete, so no failure leaves half a file.
#define BRIVANE_SOURCE_PATH "FILEREPL/FILEREPL"
#include "filerepl.h"

#include <cerrno>
#include <cstring>

#include "assertion.h"
#include "pc.h"

namespace {

// The new file is named after the old one's base with an extension of '~' and two digits,
// the first of them that nothing holds: another launcher's file under way, a file left by a
// run that was stopped, or anything else (a link is never followed). A DOS name in the same
// directory, so the rename stays on one drive.
constexpr int BASE_LENGTH_MAX = 8;
constexpr int TEMPORARY_NAMES = 100;

void temporary_name(const char *target, int number, char *out)
{
    size_t base = std::strcspn(target, ".");
    BRIVANE_ASSERT(base > 0 && base <= BASE_LENGTH_MAX);
    std::memcpy(out, target, base);
    out[base] = '.';
    out[base + 1] = '~';
    out[base + 2] = static_cast<char>('0' + number / 10);
    out[base + 3] = static_cast<char>('0' + number % 10);
    out[base + 4] = '\0';
}

// Writes out what is buffered and closes the file; false when a write, the flush or the close
// failed. Buffered writes fail only at the flush or the close when the disk fills.
bool file_finish(FILE *file)
{
    bool ok = std::fflush(file) == 0;
    ok = !std::ferror(file) && ok;
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

// Whether the closed file at name holds size bytes, as the drive reports it when opened anew.
// A drive may take in every write and the close and still lose the bytes: DOSBox's own drives
// buffer each file on the host and drop the host's error at the close when its disk is full.
bool file_size_is(const char *name, long size)
{
    FILE *file = std::fopen(name, "rb");
    if (!file)
        return false;
    const bool same = std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) == size;
    std::fclose(file);
    return same;
}

}   // namespace

// What stands at target: FILEREPL_TARGET_ABSENT when nothing does, FILEREPL_TARGET_WRITABLE
// for a file that opens for reading and writing, FILEREPL_TARGET_KEPT for anything else that
// is there (read-only or unreadable, a directory, a device). Opening for update neither
// creates nor truncates; only "no such file" counts as absent.
filerepl_target_state filerepl_target_check(const char *target)
{
    BRIVANE_ASSERT(target);
    if (pc_dos_name_is_device(target))
        return FILEREPL_TARGET_KEPT;
    errno = 0;
    FILE *probe = std::fopen(target, "r+b");
    if (probe) {
        std::fclose(probe);
        return FILEREPL_TARGET_WRITABLE;
    }
    return errno == ENOENT ? FILEREPL_TARGET_ABSENT : FILEREPL_TARGET_KEPT;
}

// Starts replacing target, a DOS name (at most eight characters before its dot) in the current
// directory: creates the new file, exclusively, under a name of its own beside it, and opens it
// in r->file for the caller's writes. Returns 1; or 0, having created nothing, when target is
// the user's to keep (FILEREPL_TARGET_KEPT) or no new file can be created. r keeps the pointer
// target, which must stay valid until the replacement ends.
int16_t filerepl_begin(filerepl *r, const char *target)
{
    BRIVANE_ASSERT(r);
    BRIVANE_ASSERT(target);
    r->target = target;
    r->file = nullptr;
    r->temporary[0] = '\0';
    if (filerepl_target_check(target) == FILEREPL_TARGET_KEPT)
        return 0;
    for (int number = 0; number < TEMPORARY_NAMES; number++) {
        temporary_name(target, number, r->temporary);
        errno = 0;
        // Binary, as the files are written byte for byte; 'x' (C11) creates or fails, and never
        // opens what is there, not even through a link.
        r->file = std::fopen(r->temporary, "wbx");
        if (r->file)
            return 1;
        // Taken: try the next name. Anything else (a read-only directory, a full one) would
        // refuse every name alike.
        if (errno != EEXIST)
            break;
    }
    r->temporary[0] = '\0';
    return 0;
}

// Closes the new file, which the caller wrote from its start to its end, checks that the drive
// holds every byte of it, and puts it in the place of the target. Returns 1 when it is there.
// On 0 the target is as it was and the new file is gone, except in one case: where the library
// cannot rename onto an existing file (DOS refuses; POSIX replaces in one step), the old file
// is removed first, and should the rename fail after that the new file stays under its own
// name, the only copy of its contents. The record is finished either way.
int16_t filerepl_commit(filerepl *r)
{
    BRIVANE_ASSERT(r);
    BRIVANE_ASSERT(r->file);
    const long size = std::ftell(r->file);
    const bool written = file_finish(r->file) && size >= 0 && file_size_is(r->temporary, size);
    r->file = nullptr;
    if (!written) {
        std::remove(r->temporary);
        return 0;
    }
    errno = 0;
    if (std::rename(r->temporary, r->target) == 0)
        return 1;
    // Only a refusal because the target exists is DOS's; a target that went away meanwhile,
    // or any other failure, leaves everything as it is.
    if (errno != EEXIST && errno != EACCES) {
        std::remove(r->temporary);
        return 0;
    }
    if (std::remove(r->target) != 0) {
        std::remove(r->temporary);
        return 0;
    }
    return std::rename(r->temporary, r->target) == 0 ? 1 : 0;
}

// Ends a replacement that will not be committed: the new file is closed and removed, the
// target is untouched.
void filerepl_abandon(filerepl *r)
{
    BRIVANE_ASSERT(r);
    if (!r->file)
        return;
    std::fclose(r->file);
    r->file = nullptr;
    std::remove(r->temporary);
}
