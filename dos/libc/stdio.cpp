// stdio: the standard names of files and formatted output over the stream and format cores.
#include <cstdio>

#include "format.h"
#include "libc.h"
#include "scan.h"
#include "stream.h"

// Null until libc_startup points them at the stream core's first three slots, so output needs that
// call first.
FILE *stdin;
FILE *stdout;
FILE *stderr;

namespace {

// A format_sink with its destination behind it. sink must stay the first member: stream_sink_write
// gets a pointer to it alone and casts that back to the whole record.
struct stream_sink {
    format_sink sink;
    FILE *file;
};

void stream_sink_write(format_sink *sink, const char *text, size_t length)
{
    stream_sink *s = reinterpret_cast<stream_sink *>(sink);
    // The count written is dropped here; a failure sets the stream's error flag, which vfprintf
    // looks at afterwards.
    stream_write(s->file, text, 1, length);
}

// The console shows each call's output at once, before a mode switch can hide it.
void console_flush(FILE *file)
{
    if (file == stdout)
        stream_flush(file);
}

}   // namespace

FILE *fopen(const char *path, const char *mode) { return stream_open(path, mode); }
int fclose(FILE *file) { return stream_close(file); }

size_t fread(void *data, size_t size, size_t count, FILE *file)
{
    return stream_read(file, data, size, count);
}

size_t fwrite(const void *data, size_t size, size_t count, FILE *file)
{
    size_t done = stream_write(file, data, size, count);
    console_flush(file);
    return done;
}

char *fgets(char *text, int size, FILE *file) { return stream_gets(file, text, size); }

int fputs(const char *text, FILE *file)
{
    size_t length = 0;
    while (text[length])
        length++;
    size_t done = stream_write(file, text, 1, length);
    console_flush(file);
    return done == length ? 0 : EOF;
}

int fputc(int character, FILE *file)
{
    // Going through unsigned char keeps a written 0xFF apart from EOF: fputc(-1, file) writes that
    // byte and returns 255, not -1.
    unsigned char c = static_cast<unsigned char>(character);
    size_t done = stream_write(file, &c, 1, 1);
    console_flush(file);
    return done == 1 ? c : EOF;
}

int putc(int character, FILE *file) { return fputc(character, file); }
int fgetc(FILE *file) { return stream_getc(file); }
int getc(FILE *file) { return stream_getc(file); }
int putchar(int character) { return fputc(character, stdout); }

int puts(const char *text)
{
    if (fputs(text, stdout) == EOF)
        return EOF;
    return fputc('\n', stdout) == EOF ? EOF : 0;
}

// Set once a read gets no bytes from DOS, so reading exactly up to the last byte leaves it 0 until
// the next read.
int feof(FILE *file) { return file->end_of_file; }
int ferror(FILE *file) { return file->error; }

void clearerr(FILE *file)
{
    file->end_of_file = 0;
    file->error = 0;
}

int fflush(FILE *file)
{
    // Null stands for all open streams. On a stream being read, a flush gives up the read-ahead
    // and moves the handle back to the stream's position.
    if (!file)
        return stream_flush_all() == 0 ? 0 : EOF;
    return stream_flush(file) == 0 ? 0 : EOF;
}

int fseek(FILE *file, long offset, int whence) { return stream_seek(file, offset, whence); }
long ftell(FILE *file) { return stream_tell(file); }

void rewind(FILE *file)
{
    // The seek clears end_of_file when it succeeds but leaves error alone. Clearing error
    // afterwards also wipes one that the seek's own flush has just set.
    stream_seek(file, 0, SEEK_SET);
    file->error = 0;
}

int remove(const char *path) { return stream_remove(path); }
int rename(const char *from, const char *to) { return stream_rename(from, to); }

int vfprintf(FILE *file, const char *format, va_list args)
{
    stream_sink sink = {{stream_sink_write}, file};
    // The flag stays set from earlier calls, so a change from clear to set is what marks this call
    // as failed. console_flush runs before the check so that a failed write of stdout's buffer
    // gives -1 too.
    int error_before = file->error;
    int length = format_print(&sink.sink, format, args);
    console_flush(file);
    return file->error && !error_before ? -1 : length;
}

int vprintf(const char *format, va_list args) { return vfprintf(stdout, format, args); }

int printf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int length = vfprintf(stdout, format, args);
    va_end(args);
    return length;
}

int fprintf(FILE *file, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int length = vfprintf(file, format, args);
    va_end(args);
    return length;
}

int vsnprintf(char *text, size_t size, const char *format, va_list args)
{
    return format_print_buffer(text, size, format, args);
}

int snprintf(char *text, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int length = format_print_buffer(text, size, format, args);
    va_end(args);
    return length;
}

int sprintf(char *text, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    // The caller gives no size, so the limit is half of size_t's range, 2147483647 in a 32-bit
    // build.
    int length = format_print_buffer(text, static_cast<size_t>(-1) / 2, format, args);
    va_end(args);
    return length;
}

int vsscanf(const char *text, const char *format, va_list args)
{
    return scan_text(text, format, args);
}

int sscanf(const char *text, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int count = scan_text(text, format, args);
    va_end(args);
    return count;
}
