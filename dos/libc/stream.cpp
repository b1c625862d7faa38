// stream: buffered C streams over DOS handles.
#include "stream.h"

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

constexpr int ACCESS_READ = 0;
constexpr int ACCESS_WRITE = 1;
constexpr int ACCESS_BOTH = 2;
constexpr int DOS_FILE_NOT_FOUND = 2;
constexpr int DOS_PATH_NOT_FOUND = 3;
constexpr int DOS_TOO_MANY_OPEN = 4;
constexpr int DOS_ACCESS_DENIED = 5;
constexpr int DOS_SHARING_VIOLATION = 32;
constexpr int DOS_FILE_EXISTS = 80;
// A single DOS read or write moves at most this much (the transfer buffer below 1 MB).
constexpr unsigned DOS_CHUNK = 16384;

// Set by stream_startup and used without a check from then on, so that call must come first.
const stream_system *dos;
// A slot is free exactly when its handle is -1. Static zeroing alone would make each one look
// taken by handle 0, which is why stream_startup marks them first.
stream streams[STREAM_LIMIT];

// errno for a DOS error code; returns the code so that callers can pass it on.
int error_set(int code)
{
    switch (code) {
    case DOS_FILE_NOT_FOUND:
    case DOS_PATH_NOT_FOUND: errno = ENOENT; break;
    case DOS_TOO_MANY_OPEN: errno = EMFILE; break;
    case DOS_ACCESS_DENIED:
    case DOS_SHARING_VIOLATION: errno = EACCES; break;
    case DOS_FILE_EXISTS: errno = EEXIST; break;
    default: errno = EIO; break;
    }
    return code;
}

stream *slot_take(int handle, int readable, int writable)
{
    for (stream &s : streams) {
        if (s.handle != -1)
            continue;
        // Leaves out the buffer's bytes, which relies on buffer being the last member. The handle
        // is set after the clear, which would zero it.
        std::memset(&s, 0, sizeof s - sizeof s.buffer);
        s.handle = handle;
        s.readable = readable;
        s.writable = writable;
        return &s;
    }
    return nullptr;
}

// Writes everything in the buffer. On failure the error flag is set and the bytes are
// dropped, so that a later flush does not write them out of order.
int buffer_write_out(stream *s)
{
    if (!s->writing)
        return 0;
    int result = 0;
    int done_total = 0;
    while (done_total < s->buffer_length) {
        unsigned done = 0;
        int code = dos->write(s->handle, s->buffer + done_total,
                              static_cast<unsigned>(s->buffer_length - done_total), &done);
        // DOS may take fewer bytes than asked, and the loop goes on with the rest. A write that
        // takes none counts as a failure, or the loop would not end.
        if (code != 0 || done == 0) {
            s->error = 1;
            result = -1;
            break;
        }
        done_total += static_cast<int>(done);
    }
    // position is the file offset of the buffer's first byte, so it moves on by what DOS took.
    // writing is cleared below: a caller that goes on writing must set it again.
    s->position += done_total;
    s->buffer_length = 0;
    s->buffer_offset = 0;
    s->writing = 0;
    return result;
}

// Drops read-ahead bytes and puts the handle back at the stream's own position.
int read_ahead_drop(stream *s)
{
    if (s->writing)
        return 0;
    // While reading, the handle stands at the buffer's end, not at the stream's place. With
    // position 100, 50 bytes buffered and 20 of them used, the handle is at 150 and goes back to
    // 120.
    long position = s->position + s->buffer_offset;
    if (s->buffer_offset != s->buffer_length) {
        long moved = 0;
        if (dos->seek(s->handle, position, 0, &moved) != 0) {
            s->error = 1;
            return -1;
        }
    }
    s->position = position;
    s->buffer_length = 0;
    s->buffer_offset = 0;
    return 0;
}

// Reads the next buffer-full. Returns the bytes now waiting, 0 at end of file or on an error.
int buffer_fill(stream *s)
{
    // Callers come here with the buffer used up, so the next byte belongs right behind it, where
    // the handle already stands.
    s->position += s->buffer_length;
    s->buffer_length = 0;
    s->buffer_offset = 0;
    unsigned done = 0;
    if (dos->read(s->handle, s->buffer, STREAM_BUFFER, &done) != 0) {
        s->error = 1;
        return 0;
    }
    if (done == 0)
        s->end_of_file = 1;
    s->buffer_length = static_cast<int>(done);
    return s->buffer_length;
}

// Turns the stream to reading. Pending output goes out first, which empties the buffer and leaves
// the handle where the next read starts.
bool reading_begin(stream *s)
{
    if (!s->readable) {
        s->error = 1;
        return false;
    }
    if (s->writing && buffer_write_out(s) != 0)
        return false;
    return true;
}

bool writing_begin(stream *s)
{
    if (!s->writable) {
        s->error = 1;
        return false;
    }
    // Coming from reading, the handle is ahead by the unread bytes; it must go back before the
    // buffer is reused for output, or the data would land too far on.
    if (!s->writing) {
        if (read_ahead_drop(s) != 0)
            return false;
        s->writing = 1;
        s->buffer_length = 0;
        s->buffer_offset = 0;
    }
    // Appended data goes to the end of the file whatever seek or read came before. With bytes
    // already waiting the seek is left out: they were placed at the end when the first of them
    // came in.
    if (s->append && s->buffer_length == 0) {
        long end = 0;
        if (dos->seek(s->handle, 0, 2, &end) != 0) {
            s->error = 1;
            return false;
        }
        s->position = end;
    }
    return true;
}

// Writes size bytes straight to the handle, in chunks DOS can take.
size_t direct_write(stream *s, const unsigned char *data, size_t size)
{
    size_t total = 0;
    while (total < size) {
        size_t left = size - total;
        // 40000 bytes go out as 16384, 16384 and 7232.
        unsigned part = left < DOS_CHUNK ? static_cast<unsigned>(left) : DOS_CHUNK;
        unsigned done = 0;
        if (dos->write(s->handle, data + total, part, &done) != 0 || done == 0) {
            s->error = 1;
            break;
        }
        total += done;
        s->position += done;
        // DOS reports a full disk as a short count without an error code, so a short part is a
        // failure here.
        if (done < part) {
            s->error = 1;
            break;
        }
    }
    return total;
}

// Tests by opening for reading, so a file that cannot be opened counts as absent.
bool file_exists(const char *path)
{
    int handle;
    if (dos->open(path, ACCESS_READ, &handle) != 0)
        return false;
    dos->close(handle);
    return true;
}

}   // namespace

void stream_startup(const stream_system *system)
{
    dos = system;
    for (stream &s : streams)
        s.handle = -1;
    // The order matters: with all slots free these land in slots 0, 1 and 2, which stream_standard
    // takes as indexes.
    slot_take(0, 1, 0);
    slot_take(1, 0, 1);
    stream *error = slot_take(2, 0, 1);
    error->unbuffered = 1;
}

stream *stream_standard(int which) { return &streams[which]; }

stream *stream_open(const char *path, const char *mode)
{
    char kind = mode[0];
    bool plus = false;
    bool exclusive = false;
    for (const char *m = mode + 1; *m; m++) {
        if (*m == '+')
            plus = true;
        else if (*m == 'x' && kind == 'w')
            exclusive = true;
        else if (*m != 'b') {
            errno = EINVAL;
            return nullptr;
        }
    }
    if (kind != 'r' && kind != 'w' && kind != 'a') {
        errno = EINVAL;
        return nullptr;
    }
    // Checked before DOS is called, so that no file is created for a stream that has no slot;
    // slot_take below then cannot return null.
    bool free_slot = false;
    for (stream &s : streams)
        free_slot = free_slot || s.handle == -1;
    if (!free_slot) {
        errno = EMFILE;
        return nullptr;
    }
    int handle = -1;
    int code;
    if (kind == 'r') {
        code = dos->open(path, plus ? ACCESS_BOTH : ACCESS_READ, &handle);
    } else if (kind == 'w') {
        code = exclusive ? dos->create_new(path, &handle) : dos->create(path, &handle);
    } else {
        // Opens first so that existing contents stay, and creates the file when DOS finds none.
        // The move to the end is left to writing_begin.
        code = dos->open(path, plus ? ACCESS_BOTH : ACCESS_WRITE, &handle);
        if (code == DOS_FILE_NOT_FOUND)
            code = dos->create(path, &handle);
    }
    if (code != 0) {
        error_set(code);
        return nullptr;
    }
    stream *s = slot_take(handle, kind == 'r' || plus, kind != 'r' || plus);
    s->append = kind == 'a';
    return s;
}

int stream_flush(stream *s)
{
    if (s->writing)
        return buffer_write_out(s);
    if (s->readable)
        return read_ahead_drop(s);
    return 0;
}

int stream_close(stream *s)
{
    // A failed flush still closes the handle and frees the slot, but the result stays -1.
    int result = stream_flush(s);
    if (dos->close(s->handle) != 0)
        result = -1;
    s->handle = -1;
    return result;
}

int stream_flush_all()
{
    int result = 0;
    for (stream &s : streams)
        if (s.handle != -1 && stream_flush(&s) != 0)
            result = -1;
    return result;
}

void stream_close_all()
{
    for (stream &s : streams) {
        if (s.handle == -1)
            continue;
        // The standard handles 0 to 2 are flushed but stay open.
        if (s.handle <= 2)
            stream_flush(&s);
        else
            stream_close(&s);
    }
}

size_t stream_read(stream *s, void *data, size_t size, size_t count)
{
    if (size == 0 || count == 0)
        return 0;
    if (!reading_begin(s))
        return 0;
    size_t want = size * count;
    unsigned char *out = static_cast<unsigned char *>(data);
    size_t got = 0;
    while (got < want) {
        if (s->buffer_offset == s->buffer_length && buffer_fill(s) == 0)
            break;
        size_t waiting = static_cast<size_t>(s->buffer_length - s->buffer_offset);
        size_t part = want - got < waiting ? want - got : waiting;
        std::memcpy(out + got, s->buffer + s->buffer_offset, part);
        s->buffer_offset += static_cast<int>(part);
        got += part;
    }
    // Whole items alone are counted: 10 bytes read with size 4 give 2, though all 10 are consumed.
    return got / size;
}

int stream_getc(stream *s)
{
    unsigned char c;
    return stream_read(s, &c, 1, 1) == 1 ? c : -1;
}

char *stream_gets(stream *s, char *text, int size)
{
    if (size <= 0 || !reading_begin(s))
        return nullptr;
    // Room for the terminator only: nothing is read, and that is no end of file.
    if (size == 1) {
        text[0] = '\0';
        return text;
    }
    // An error flag left from an earlier call must not make this line fail.
    int error_before = s->error;
    int length = 0;
    // What is buffered goes a part at a time: up to the line's end, the room left or the
    // buffer's end, found by memchr and copied by memcpy rather than a character at a time.
    while (length < size - 1) {
        if (s->buffer_offset == s->buffer_length && buffer_fill(s) == 0)
            break;
        const unsigned char *from = s->buffer + s->buffer_offset;
        const int waiting = s->buffer_length - s->buffer_offset;
        const int room = size - 1 - length;
        const int most = waiting < room ? waiting : room;
        const void *end = std::memchr(from, '\n', static_cast<size_t>(most));
        // The newline belongs to the line: found at offset 4, it makes a part of 5 bytes.
        const int part =
            end ? static_cast<int>(static_cast<const unsigned char *>(end) - from) + 1 : most;
        std::memcpy(text + length, from, static_cast<size_t>(part));
        s->buffer_offset += part;
        length += part;
        if (end)
            break;
    }
    if (length == 0 || (s->error && !error_before))
        return nullptr;
    text[length] = '\0';
    return text;
}

size_t stream_write(stream *s, const void *data, size_t size, size_t count)
{
    if (size == 0 || count == 0)
        return 0;
    if (!writing_begin(s))
        return 0;
    size_t want = size * count;
    const unsigned char *in = static_cast<const unsigned char *>(data);
    size_t done;
    if (s->unbuffered || want >= static_cast<size_t>(STREAM_BUFFER)) {
        // Bytes already buffered come before this data, so they must go out first.
        if (buffer_write_out(s) != 0)
            return 0;
        s->writing = 1;
        done = direct_write(s, in, want);
    } else {
        done = 0;
        while (done < want) {
            // A full buffer is written when the next byte needs room, not as soon as it fills.
            if (s->buffer_length == STREAM_BUFFER) {
                if (buffer_write_out(s) != 0)
                    break;
                s->writing = 1;
            }
            size_t room = static_cast<size_t>(STREAM_BUFFER - s->buffer_length);
            size_t part = want - done < room ? want - done : room;
            std::memcpy(s->buffer + s->buffer_length, in + done, part);
            s->buffer_length += static_cast<int>(part);
            done += part;
        }
    }
    return done / size;
}

// Every seek goes to DOS as a position from the start, checked first: DOS takes a position
// before the start as one far beyond the end. A failed seek leaves the stream where it was.
int stream_seek(stream *s, long offset, int whence)
{
    if (whence < 0 || whence > 2) {
        errno = EINVAL;
        return -1;
    }
    // Taken before the buffer is emptied; it is the base for whence 1 and the place to return to
    // on failure.
    const long here = stream_tell(s);
    if (s->writing ? buffer_write_out(s) != 0 : read_ahead_drop(s) != 0)
        return -1;
    long base = 0;
    if (whence == 1)
        base = here;
    int code = whence == 2 ? dos->seek(s->handle, 0, 2, &base) : 0;
    // Checks the sum without overflowing: 100 with offset -120 gives -20 and is refused, and a
    // positive offset is compared with the room left below LONG_MAX.
    bool valid = code == 0 && (offset < 0 ? base + offset >= 0 : base <= LONG_MAX - offset);
    long moved = 0;
    if (valid)
        code = dos->seek(s->handle, base + offset, 0, &moved);
    if (!valid || code != 0) {
        if (code != 0)
            error_set(code);
        else
            errno = EINVAL;
        // Back to where the stream was, for the handle too after a look at the end.
        if (whence == 2)
            dos->seek(s->handle, here, 0, &moved);
        return -1;
    }
    s->position = moved;
    s->buffer_length = 0;
    s->buffer_offset = 0;
    s->end_of_file = 0;
    return 0;
}

long stream_tell(stream *s)
{
    // Pending output ends at buffer_length; while reading, the place is buffer_offset.
    if (s->writing)
        return s->position + s->buffer_length;
    return s->position + s->buffer_offset;
}

int stream_remove(const char *path)
{
    int code = dos->remove(path);
    if (code == 0)
        return 0;
    error_set(code);
    return -1;
}

int stream_rename(const char *from, const char *to)
{
    int code = dos->rename(from, to);
    if (code == 0)
        return 0;
    // DOS refuses to rename onto an existing file with access denied. The target is removed for a
    // second try once both files are known to exist, so a missing source does not cost the target.
    if (code != DOS_ACCESS_DENIED || !file_exists(from) || !file_exists(to)) {
        error_set(code);
        return -1;
    }
    code = dos->remove(to);
    if (code == 0)
        code = dos->rename(from, to);
    if (code == 0)
        return 0;
    error_set(code);
    return -1;
}
