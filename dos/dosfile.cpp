// dosfile: INT 21h file functions for the streams.
#include "dosfile.h"

#include <cstring>

#include "gate.h"

namespace {

// A name with its terminating zero has to fit, so the longest one accepted has 255 characters. For
// a rename the second name starts at this offset.
constexpr uint32_t NAME_LIMIT = 256;   // room for each of two names in the transfer buffer

// Registers for one call, all zero but AX. The callers rely on the zeros: with DS set to the
// transfer segment, DX = 0 already points at the start of the buffer.
gate_registers dos_call(uint32_t ax)
{
    gate_registers regs;
    std::memset(&regs, 0, sizeof regs);
    regs.eax = ax;
    return regs;
}

// Makes the call and reduces its outcome to DOS's error code, or 0 when carry is clear. The
// registers stay in regs, so the caller can pick the results out of them after a 0.
int dos_result(gate_registers *regs)
{
    gate_interrupt(0x21, regs);
    return (regs->flags & GATE_CARRY) ? static_cast<int>(regs->eax & 0xFFFF) : 0;
}

// Read-ahead: every read asks DOS for a whole transfer buffer, and what the caller did not
// want stays there for the same handle's next reads: a trip to real mode and back costs far
// more than the copy, and a stream reads a kilobyte at a time. DOS's file pointer then stands
// ahead of the reader's by what is left; whatever else needs the transfer buffer, or the
// handle's pointer, first puts the pointer back (ahead_forget).
struct read_ahead {
    int handle;        // -1: nothing kept
    uint32_t offset;   // the next byte kept, in the transfer buffer
    uint32_t left;     // bytes kept from there
};

read_ahead ahead = {-1, 0, 0};

// Puts DOS's pointer of the handle back where its reader stands and forgets the bytes.
void ahead_forget()
{
    if (ahead.handle == -1)
        return;
    const int handle = ahead.handle;
    const uint32_t left = ahead.left;
    ahead.handle = -1;
    if (left == 0)
        return;
    gate_registers regs = dos_call(0x4201);
    regs.ebx = static_cast<uint32_t>(handle);
    const uint32_t back = 0u - left;
    regs.ecx = back >> 16;
    regs.edx = back & 0xFFFF;
    dos_result(&regs);
}

// Copies a name into the transfer buffer at offset; false when it is too long for DOS.
bool name_place(const char *path, uint32_t offset)
{
    ahead_forget();
    size_t length = std::strlen(path);
    if (length >= NAME_LIMIT)
        return false;
    std::memcpy(gate_transfer() + offset, path, length + 1);
    return true;
}

// Also returned for a name that is too long, in which case DOS is not called at all.
constexpr int DOS_PATH_NOT_FOUND = 3;
constexpr uint32_t DEVICE_BIT = 0x80;   // IOCTL device information: a character device

// The open and create functions: the name at DS:DX (offset 0 of the transfer buffer), the
// handle back in AX; DOS's error code, or 0 with *handle set.
int handle_call(uint32_t ax, const char *path, int *handle)
{
    if (!name_place(path, 0))
        return DOS_PATH_NOT_FOUND;
    gate_registers regs = dos_call(ax);
    regs.ds = gate_transfer_segment();
    int code = dos_result(&regs);
    if (code == 0)
        *handle = static_cast<int>(regs.eax & 0xFFFF);
    return code;
}

// The access mode goes into AL: access 2 makes AX = 3D02h.
int file_open(const char *path, int access, int *handle)
{
    return handle_call(0x3D00 | static_cast<uint32_t>(access), path, handle);
}

// Function 3Ch empties a file that already exists. CX stays 0, which asks for a file with normal
// attributes.
int file_create(const char *path, int *handle) { return handle_call(0x3C00, path, handle); }

// Function 5Bh differs from 3Ch in that it fails when the name already exists.
int file_create_new(const char *path, int *handle) { return handle_call(0x5B00, path, handle); }

// Short of size only at the end of the file.
int file_read(int handle, void *data, unsigned size, unsigned *done)
{
    *done = 0;
    if (ahead.handle != handle)
        ahead_forget();
    if (ahead.handle == handle) {
        const unsigned part = size < ahead.left ? size : ahead.left;
        std::memcpy(data, gate_transfer() + ahead.offset, part);
        ahead.offset += part;
        ahead.left -= part;
        *done = part;
        if (ahead.left == 0)
            ahead.handle = -1;
    }
    while (*done < size) {
        const unsigned part = size - *done;
        gate_registers regs = dos_call(0x3F00);
        regs.ebx = static_cast<uint32_t>(handle);
        regs.ecx = gate_transfer_size();
        regs.ds = gate_transfer_segment();
        int code = dos_result(&regs);
        if (code != 0)
            return code;
        const unsigned got = regs.eax & 0xFFFF;
        const unsigned taken = got < part ? got : part;
        std::memcpy(static_cast<uint8_t *>(data) + *done, gate_transfer(), taken);
        *done += taken;
        if (got > taken)
            ahead = {handle, taken, got - taken};
        if (got < gate_transfer_size())
            break;   // the end of the file
    }
    return 0;
}

int file_write(int handle, const void *data, unsigned size, unsigned *done)
{
    ahead_forget();
    *done = 0;
    while (*done < size) {
        unsigned part = size - *done;
        if (part > gate_transfer_size())
            part = gate_transfer_size();
        std::memcpy(gate_transfer(), static_cast<const uint8_t *>(data) + *done, part);
        gate_registers regs = dos_call(0x4000);
        regs.ebx = static_cast<uint32_t>(handle);
        regs.ecx = part;
        regs.ds = gate_transfer_segment();
        int code = dos_result(&regs);
        if (code != 0)
            return code;
        unsigned put = regs.eax & 0xFFFF;
        *done += put;
        if (put < part)
            break;   // the disk is full: a short count, which the stream takes as an error
    }
    return 0;
}

int file_seek(int handle, long offset, int whence, long *position)
{
    // From the start or the end the pointer goes where asked; from the current position it
    // starts where the reader stands, before what is kept. A seek DOS refuses leaves the
    // pointer, and so what is kept, as it was.
    const read_ahead kept = ahead;
    if (ahead.handle == handle) {
        if (whence == 1)
            offset -= static_cast<long>(ahead.left);
        ahead.handle = -1;
    }
    gate_registers regs = dos_call(0x4200 | static_cast<uint32_t>(whence));
    regs.ebx = static_cast<uint32_t>(handle);
    regs.ecx = static_cast<uint32_t>(offset) >> 16;
    regs.edx = static_cast<uint32_t>(offset) & 0xFFFF;
    int code = dos_result(&regs);
    if (code == 0)
        *position = static_cast<long>(((regs.edx & 0xFFFF) << 16) | (regs.eax & 0xFFFF));
    else
        ahead = kept;
    return code;
}

int file_close(int handle)
{
    if (ahead.handle == handle)
        ahead.handle = -1;
    gate_registers regs = dos_call(0x3E00);
    regs.ebx = static_cast<uint32_t>(handle);
    return dos_result(&regs);
}

int file_remove(const char *path)
{
    if (!name_place(path, 0))
        return DOS_PATH_NOT_FOUND;
    gate_registers regs = dos_call(0x4100);
    regs.ds = gate_transfer_segment();
    return dos_result(&regs);
}

int file_rename(const char *from, const char *to)
{
    // DOS needs both names at once, so they lie side by side in the buffer: the old one at DS:0,
    // the new one at ES:NAME_LIMIT.
    if (!name_place(from, 0) || !name_place(to, NAME_LIMIT))
        return DOS_PATH_NOT_FOUND;
    gate_registers regs = dos_call(0x5600);
    regs.ds = gate_transfer_segment();
    regs.es = gate_transfer_segment();
    regs.edi = NAME_LIMIT;
    return dos_result(&regs);
}

// Filled in by position, so the order here has to follow the members of stream_system.
constexpr stream_system system_calls = {file_open,  file_create, file_create_new,
                                        file_read,  file_write,  file_seek,
                                        file_close, file_remove, file_rename};

}   // namespace

const stream_system *dosfile_system() { return &system_calls; }

int16_t dosfile_name_is_device(const char *name)
{
    int handle;
    if (file_open(name, 0, &handle) != 0)
        return 0;
    gate_registers regs = dos_call(0x4400);
    regs.ebx = static_cast<uint32_t>(handle);
    int code = dos_result(&regs);
    // The handle is closed whatever the query returned. file_close works on registers of its own,
    // so code and regs.edx still hold the query's answer below.
    file_close(handle);
    return code == 0 && (regs.edx & DEVICE_BIT) ? 1 : 0;
}
