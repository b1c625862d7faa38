// stdlib: malloc over the heap core, the exit through the loader's gate, number conversions
// over the convert core.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "convert.h"
#include "gate.h"
#include "heap.h"
#include "libc.h"
#include "stream.h"

// Supplies the program's C runtime on top of one static heap arena, a short stack of exit
// functions and the stream layer. libc_startup has to run before the allocation calls, as they
// work on the arena it sets up. At the end, exit runs the registered functions, closes the streams
// and hands the errorlevel to the gate. The signed number parsers go through strtoul.
int errno;

namespace {

heap_arena arena;
// The fewest C requires.
constexpr int ATEXIT_LIMIT = 32;
void (*exit_functions[ATEXIT_LIMIT])();
int exit_function_count;

}   // namespace

void libc_startup(void *heap, size_t size, const stream_system *system)
{
    heap_init(&arena, heap, size);
    stream_startup(system);
    stdin = stream_standard(0);
    stdout = stream_standard(1);
    stderr = stream_standard(2);
}

// No memory is ENOMEM, as POSIX asks and the host's library does.
void *malloc(size_t size)
{
    void *block = heap_allocate(&arena, size);
    if (!block)
        errno = ENOMEM;
    return block;
}

void *calloc(size_t count, size_t size)
{
    void *block = heap_allocate_zeroed(&arena, count, size);
    if (!block)
        errno = ENOMEM;
    return block;
}

// A size of 0 releases the block and gives null without an error.
void *realloc(void *block, size_t size)
{
    void *moved = heap_reallocate(&arena, block, size);
    if (!moved && (size != 0 || !block))
        errno = ENOMEM;
    return moved;
}
void free(void *block) { heap_release(&arena, block); }

int atexit(void (*function)())
{
    if (exit_function_count == ATEXIT_LIMIT)
        return -1;
    exit_functions[exit_function_count++] = function;
    return 0;
}

// Open files are written and closed, as C's exit does; the errorlevel is status's low byte.
void exit(int status)
{
    // Last registered runs first. The count drops before the call, so a function that itself calls
    // exit is not run again.
    while (exit_function_count > 0)
        exit_functions[--exit_function_count]();
    // Comes after the exit functions, which may still write files.
    stream_close_all();
    gate_exit(static_cast<uint8_t>(status & 0xFF));
}

void abort() { gate_exit(3); }

// The most negative value has no positive one; it comes back as itself, as on the host.
int abs(int value)
{
    return value < 0 ? static_cast<int>(0U - static_cast<unsigned>(value)) : value;
}
long labs(long value)
{
    return value < 0 ? static_cast<long>(0UL - static_cast<unsigned long>(value)) : value;
}

// errno changes only when the conversion reports an error, as C's do.
long strtol(const char *text, char **end, int base)
{
    int error;
    long value = convert_text_to_long(text, end, base, &error);
    if (error)
        errno = error;
    return value;
}

unsigned long strtoul(const char *text, char **end, int base)
{
    int error;
    unsigned long value = convert_text_to_unsigned_long(text, end, base, &error);
    if (error)
        errno = error;
    return value;
}

int atoi(const char *text) { return static_cast<int>(strtol(text, nullptr, 10)); }
long atol(const char *text) { return strtol(text, nullptr, 10); }
char *getenv(const char *) { return nullptr; }
