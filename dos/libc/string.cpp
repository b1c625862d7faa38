// string: the memory and string functions. The compiler may call memcpy, memmove, memset and
// memcmp on its own, so they keep their C names and must not be built from themselves.
#include <cstring>

#include <cstdint>

extern "C" {

// Four bytes a step, then the last one to three: a 386 moves a double word in the time of a
// byte, and DOSBox charges each step of a REP string instruction alike.
void *memcpy(void *to, const void *from, size_t size)
{
    void *result = to;
    size_t words = size >> 2;
    size_t rest = size & 3;
    asm volatile("cld; rep movsl; movl %k3, %%ecx; rep movsb"
                 : "+D"(to), "+S"(from), "+c"(words)
                 : "r"(rest)
                 : "memory");
    return result;
}

void *memmove(void *to, const void *from, size_t size)
{
    unsigned char *t = static_cast<unsigned char *>(to);
    const unsigned char *f = static_cast<const unsigned char *>(from);
    // A forward copy works when the destination starts at or below the source, or past its end. A
    // size of 0 always takes this path, so size - 1 below cannot wrap.
    if (t <= f || t >= f + size)
        return memcpy(to, from, size);
    // Overlapping with the destination above: copy from the end down.
    const unsigned char *f_end = f + size - 1;
    unsigned char *t_end = t + size - 1;
    // With to two bytes above from, a forward copy would overwrite source bytes before reading
    // them. The closing cld restores the state that compiled code expects.
    asm volatile("std; rep movsb; cld" : "+D"(t_end), "+S"(f_end), "+c"(size) : : "memory");
    return to;
}

void *memset(void *to, int value, size_t size)
{
    void *result = to;
    const uint32_t four = static_cast<unsigned char>(value) * uint32_t{0x01010101};
    size_t words = size >> 2;
    size_t rest = size & 3;
    asm volatile("cld; rep stosl; movl %k3, %%ecx; rep stosb"
                 : "+D"(to), "+c"(words)
                 : "a"(four), "r"(rest)
                 : "memory");
    return result;
}

int memcmp(const void *a, const void *b, size_t size)
{
    const unsigned char *x = static_cast<const unsigned char *>(a);
    const unsigned char *y = static_cast<const unsigned char *>(b);
    // Bytes compare as unsigned, so 0x80 sorts above 0x7F.
    for (size_t i = 0; i < size; i++)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    return 0;
}
}

// The scans are one string instruction each: a 386 runs REPNE SCASB in a few clocks a byte,
// a loop of compares and jumps in several times that.
void *memchr(const void *data, int value, size_t size)
{
    if (size == 0)
        return nullptr;
    const unsigned char *p = static_cast<const unsigned char *>(data);
    asm volatile("cld; repne scasb" : "+D"(p), "+c"(size) : "a"(value) : "memory", "cc");
    // The scan stops one past the byte that matched, or past the last one.
    if (p[-1] != static_cast<unsigned char>(value))
        return nullptr;
    return const_cast<unsigned char *>(p - 1);
}

size_t strlen(const char *text)
{
    const char *p = text;
    size_t left = ~size_t{0};
    asm volatile("cld; repne scasb" : "+D"(p), "+c"(left) : "a"(0) : "memory", "cc");
    return static_cast<size_t>(p - text) - 1;
}

// a's length by one scan, then both compared by REPE CMPSB up to and with a's terminator:
// two string steps a character where a loop takes several instructions. b is read no further
// than its own terminator, where it differs from a or both end.
int strcmp(const char *a, const char *b)
{
    size_t size = strlen(a) + 1;
    const unsigned char *x = reinterpret_cast<const unsigned char *>(a);
    const unsigned char *y = reinterpret_cast<const unsigned char *>(b);
    asm volatile("cld; repe cmpsb" : "+S"(x), "+D"(y), "+c"(size) : : "memory", "cc");
    // The compare stops one past the pair that differed, or past the terminators.
    return x[-1] - y[-1];
}

int strncmp(const char *a, const char *b, size_t size)
{
    for (size_t i = 0; i < size; i++) {
        // Stops at a shared terminator too, so nothing past the end of equal strings is read.
        if (a[i] != b[i] || !a[i])
            return static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
    }
    return 0;
}

char *strcpy(char *to, const char *from)
{
    char *p = to;
    while ((*p++ = *from++))
        ;
    return to;
}

// Fills exactly size bytes: the rest is zeroed, but a from of size or more characters gets no
// terminator. "abcdef" with size 3 leaves just "abc".
char *strncpy(char *to, const char *from, size_t size)
{
    size_t i = 0;
    for (; i < size && from[i]; i++)
        to[i] = from[i];
    for (; i < size; i++)
        to[i] = '\0';
    return to;
}

char *strcat(char *to, const char *from)
{
    strcpy(to + strlen(to), from);
    return to;
}

char *strncat(char *to, const char *from, size_t size)
{
    char *p = to + strlen(to);
    size_t i = 0;
    for (; i < size && from[i]; i++)
        p[i] = from[i];
    // Comes on top of the size characters, so to needs room for size + 1 bytes after its old text.
    p[i] = '\0';
    return to;
}

char *strchr(const char *text, int character)
{
    char c = static_cast<char>(character);
    for (;; text++) {
        // Tested before the end check, so searching for 0 finds the terminator.
        if (*text == c)
            return const_cast<char *>(text);
        if (!*text)
            return nullptr;
    }
}

char *strrchr(const char *text, int character)
{
    char c = static_cast<char>(character);
    const char *found = nullptr;
    for (;; text++) {
        if (*text == c)
            found = text;
        if (!*text)
            return const_cast<char *>(found);
    }
}

char *strstr(const char *text, const char *part)
{
    size_t length = strlen(part);
    for (; *text; text++)
        if (strncmp(text, part, length) == 0)
            return const_cast<char *>(text);
    // Reached with an empty part only when text is empty too; otherwise the first comparison, of
    // length 0, has already matched.
    return length == 0 ? const_cast<char *>(text) : nullptr;
}

size_t strspn(const char *text, const char *accept)
{
    size_t n = 0;
    // The end test is needed: strchr would find the terminator in accept and the count would run
    // past the text.
    while (text[n] && strchr(accept, text[n]))
        n++;
    return n;
}

size_t strcspn(const char *text, const char *reject)
{
    size_t n = 0;
    while (text[n] && !strchr(reject, text[n]))
        n++;
    return n;
}

char *strpbrk(const char *text, const char *accept)
{
    text += strcspn(text, accept);
    return *text ? const_cast<char *>(text) : nullptr;
}
