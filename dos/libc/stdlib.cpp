// stdlib: malloc over the heap core, the exit through the loader's gate, number conversions.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
constexpr int ATEXIT_LIMIT = 8;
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

void *malloc(size_t size) { return heap_allocate(&arena, size); }

void *calloc(size_t count, size_t size)
{
    // The product could wrap to a small block: with a 32-bit size_t, 0x10000 items of 0x10000
    // bytes multiply to 0.
    if (size != 0 && count > static_cast<size_t>(-1) / size)
        return nullptr;
    void *block = heap_allocate(&arena, count * size);
    if (block)
        std::memset(block, 0, count * size);
    return block;
}

void *realloc(void *block, size_t size) { return heap_reallocate(&arena, block, size); }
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

int abs(int value) { return value < 0 ? -value : value; }
long labs(long value) { return value < 0 ? -value : value; }

unsigned long strtoul(const char *text, char **end, int base)
{
    const char *p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        p++;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        // The leading 0 stays in the text as a digit, so "0" alone still counts as a number.
        base = p[0] == '0' ? 8 : 10;
    }
    unsigned long value = 0;
    const char *digits_start = p;
    for (;; p++) {
        int digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (*p >= 'a' && *p <= 'z')
            digit = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'Z')
            digit = *p - 'A' + 10;
        else
            break;
        // In base 8, "19" gives 1 and stops at the 9.
        if (digit >= base)
            break;
        value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit);
    }
    if (end)
        *end = const_cast<char *>(p == digits_start ? text : p);
    // Wraps for a minus sign; strtol's cast then turns "-5" into -5.
    return negative ? 0UL - value : value;
}

long strtol(const char *text, char **end, int base)
{
    return static_cast<long>(strtoul(text, end, base));
}

int atoi(const char *text) { return static_cast<int>(strtol(text, nullptr, 10)); }
long atol(const char *text) { return strtol(text, nullptr, 10); }
char *getenv(const char *) { return nullptr; }
