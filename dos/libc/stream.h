// stream: C's FILE over DOS file handles, with one buffer per stream for reading or writing.
// The DOS calls come through a table (stream_system), so that a host test can run the same
// layer over POSIX calls that behave like DOS's.
#pragma once

#include <cstddef>

// The file calls of INT 21h. Each returns 0 or a DOS error code (2 file not found, 5 access
// denied ...); handles are DOS handles.
struct stream_system {
    int (*open)(const char *path, int access,
                int *handle);                           // AH=3Dh: access 0 read, 1 write, 2 both
    int (*create)(const char *path, int *handle);       // AH=3Ch: new or truncated, read-write
    int (*create_new)(const char *path, int *handle);   // AH=5Bh: fails (80) when it exists
    int (*read)(int handle, void *data, unsigned size, unsigned *done);          // AH=3Fh
    int (*write)(int handle, const void *data, unsigned size, unsigned *done);   // AH=40h
    int (*seek)(int handle, long offset, int whence, long *position);   // AH=42h, whence 0/1/2
    int (*close)(int handle);                                           // AH=3Eh
    int (*remove)(const char *path);                                    // AH=41h
    int (*rename)(const char *from, const char *to);   // AH=56h: fails when to exists
};

constexpr int STREAM_BUFFER = 320;
constexpr int STREAM_LIMIT = 12;   // streams open at once, the three standard ones included

struct stream {
    int handle;   // -1 for a free slot
    int readable;
    int writable;
    int append;   // every write goes to the end first
    int end_of_file;
    int error;
    int unbuffered;      // stderr: writes go straight to the handle
    long position;       // the file position of buffer[0]
    int buffer_length;   // bytes valid in buffer (reading) or waiting in it (writing)
    int buffer_offset;   // the next byte read out of buffer
    int writing;         // buffer holds bytes to write
    unsigned char buffer[STREAM_BUFFER];
};

// Sets the DOS calls every stream uses and opens standard input, output and error on handles
// 0, 1 and 2. Call once before any other operation; calling again forgets every open stream.
void stream_startup(const stream_system *system);

// The standard streams made by stream_startup (0 input, 1 output, 2 error).
stream *stream_standard(int which);

// fopen: modes r, w, a with an optional + and b in any order, and x after w (the file must
// not exist yet). Null when the mode is not one of those, every slot is in use or DOS refuses
// (no such file, read-only, a directory), with errno set as C does (ENOENT, EACCES, EEXIST,
// EMFILE, EINVAL).
stream *stream_open(const char *path, const char *mode);

// fclose: writes what is buffered and closes the handle. Returns 0, or -1 when the write or
// the close failed; the stream is released in either case.
int stream_close(stream *s);

// fread and fwrite: the number of whole items done; a short count sets end of file or error.
size_t stream_read(stream *s, void *data, size_t size, size_t count);
size_t stream_write(stream *s, const void *data, size_t size, size_t count);

// fgets: at most size - 1 bytes up to and including a newline, then a terminator (for size 1
// only the terminator, as the host's library gives it). Null for a size below 1, at end of
// file with nothing read, or on an error; text is then unchanged or undefined as in C.
char *stream_gets(stream *s, char *text, int size);

// fgetc: the next byte, or -1 at end of file or on an error.
int stream_getc(stream *s);

// fflush: writes what is buffered; for a reading stream it drops the read-ahead and moves the
// handle back to the stream's position. Returns 0, or -1 after a failed write.
int stream_flush(stream *s);

// fseek and ftell: whence 0 (set), 1 (current), 2 (end). Seek returns 0 and clears end of
// file, or -1 with errno set (EINVAL for another whence or a position before the start) and
// the position as it was; tell returns the position.
int stream_seek(stream *s, long offset, int whence);
long stream_tell(stream *s);

// fflush(NULL): writes what every open stream has buffered. Returns 0, or -1 when a write
// failed.
int stream_flush_all();

// Writes and closes every open stream, for the exit.
void stream_close_all();

// remove and rename as the C library gives them: 0, or -1 with errno set. rename replaces an
// existing file of the new name (DOS's own rename refuses to), and leaves both as they were
// when from is missing.
int stream_remove(const char *path);
int stream_rename(const char *from, const char *to);
