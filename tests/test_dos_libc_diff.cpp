// The DOS build's C library held to the host's on the same inputs, function by function: scan
// sets and integer conversions of sscanf, the conversions of printf, strtol and strtoul, the
// string functions, and the heap's answers where C and the host's malloc fix them.
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "convert.h"
#include "dos_libc_string.h"
#include "format.h"
#include "heap.h"
#include "libc_targets.h"
#include "scan.h"
#include "support.h"

namespace {

// --- sscanf ---

// Every conversion writes into a slot of its own, big enough for any of them; the slots start
// as the same bytes on both sides, so comparing them whole compares what each stored and how
// wide (a %hd stores two bytes, a %ld eight here).
constexpr int SLOTS = 8;
constexpr size_t SLOT_SIZE = 320;

struct scan_outcome {
    int count;
    alignas(16) unsigned char slots[SLOTS][SLOT_SIZE];
    bool operator==(const scan_outcome &o) const
    {
        return count == o.count && std::memcmp(slots, o.slots, sizeof slots) == 0;
    }
};

int ours_vscan(const char *text, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int count = scan_text(text, format, args);
    va_end(args);
    return count;
}

scan_outcome scan_with(bool library, const char *text, const char *format)
{
    scan_outcome r;
    std::memset(&r, 0xA5, sizeof r);
    auto *s = r.slots;
    if (library)
        r.count = ours_vscan(text, format, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
    else
        r.count = std::sscanf(text, format, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
    return r;
}

std::string shown(const char *text)
{
    std::string out;
    for (const char *p = text; *p; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

void expect_scan_matches(const char *text, const char *format)
{
    scan_outcome ours = scan_with(true, text, format);
    scan_outcome theirs = scan_with(false, text, format);
    EXPECT_EQ(ours.count, theirs.count) << '"' << shown(text) << "\" with " << shown(format);
    EXPECT_TRUE(ours == theirs) << '"' << shown(text) << "\" with " << shown(format);
}

// The members of a scan set, asked one character at a time: a character is in the set when
// %[set] takes it and the %n after it says so.
TEST(dos_libc_diff_scan, every_character_is_in_a_scan_set_exactly_when_the_host_says_so)
{
    const char *sets[] = {
        // The settings reader's own set: "9-+" is no range, all three are members.
        " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-+_#'(){}<>.,!?*\"",
        "9-+",
        "0-9-+",
        "a-c-e",
        "a-e-c",
        "a-c-a",
        "z-a",
        "a-a",
        "+--",
        "!--",
        "--/",
        "---",
        "-a",
        "a-",
        "-",
        "--a",
        "a--",
        "]a",
        "]-a",
        "]-",
        "^-a",
        "^]a",
        "^]-a",
        "^a-z",
        "^9-+",
        "^]",
        "a-z-A-Z",
        "\x01-\x1f",
        "a-\x80",
        "\x80-\xff",
        "\xff-\x01",
        "\x7f-\x81",
        " -~",
    };
    for (const char *set : sets) {
        std::string format = std::string("%[") + set + "]%n";
        for (int c = 1; c < 256; c++) {
            const char text[] = {static_cast<char>(c), c == 'Q' ? 'R' : 'Q', '\0'};
            expect_scan_matches(text, format.c_str());
        }
    }
}

TEST(dos_libc_diff_scan, conversions_widths_and_failures_match_the_host)
{
    struct row {
        const char *text;
        const char *format;
    };
    const row rows[] = {
        // Integers are read as strtol and strtoul read them, then cut to their type.
        {"2147483647 2147483648 -2147483649", "%d %d %d"},
        {"99999999999 -99999999999", "%d %d"},
        {"99999999999999999999 -99999999999999999999", "%ld %ld"},
        {"9223372036854775807 -9223372036854775808", "%ld %ld"},
        {"70000 -70000 40000", "%hd %hd %hu"},
        {"300 -129 255 256", "%hhd %hhd %hhu %hhu"},
        {"-1 -1 -1 -1", "%u %hu %hhu %lu"},
        {"4294967296 18446744073709551615 18446744073709551616", "%u %lu %lu"},
        {"+5 -0 +0 007", "%d %d %d %d"},
        {"+ 5", "%d"},
        {"-", "%d"},
        {"+5", "%1d"},
        {"+5", "%2d"},
        {"-12345", "%3d%d"},
        // %i takes C's prefixes; a 0x that no digit follows is the number 0.
        {"0x1f 010 08 -0x1F 0X", "%i %i %i %i %i"},
        {"0x", "%i%n"},
        {"0xg", "%i%n"},
        {"0x1f", "%1i%n"},
        {"0x1f", "%2i%n"},
        {"0x1f", "%3i%n"},
        {"-0x1f", "%3i%n"},
        {"0xffffffffffffffffff", "%i"},
        {"1f 0x1F -0x1f 0X ffffffffffffffffff", "%x %X %x %x %lx"},
        {"17 -17 0x17 8", "%o %o %o%n %o"},
        {"x", "%x"},
        // Words, characters and sets with widths; %c takes white space.
        {"hello world", "%s %s"},
        {"abcdefgh", "%3s%2s%s"},
        {" a b", "%c%c%c%c"},
        {"abcdef", "%3c%2c"},
        {"ab", "%3c%n"},
        {"abc", "%0s"},
        {"abc", "%0c"},
        {"", "%c"},
        {"a", "%c%c"},
        {"abc]def", "%[]a-c]%s"},
        {"hello world", "%[^ ] %[^\n]"},
        {"ab", "%[^a]"},
        {"aaab", "%2[a]%[a]%c"},
        // The counts of what was read, in each length.
        {"12 abc", "%d%n %n%hn%hhn%ln%s%n"},
        {"   ", " %n"},
        {"", "%n"},
        // Literals, white space and %%.
        {"100%5", "100%%%d"},
        {" %", "%%%n"},
        {"1 , 2", "%d ,%d"},
        {"1,2", "%d , %d"},
        {"1;2", "%d,%d"},
        {"12 ", "%d x"},
        {"\t\n\v\f\r 7", "%d"},
        // EOF only when the text ends before anything was stored, suppressed ones included.
        {"", "%d"},
        {"   ", "%d"},
        {"", "x"},
        {"", "%%"},
        {"12", "%*d %d"},
        {"12", "%*d x"},
        {"ab", "%*c%c"},
        {"ab", "%*2c%c"},
        {"ab", "%*s%s"},
        {"", "%n%d"},
        {"5", "%d%d"},
        {"x", "%*d"},
    };
    for (const row &r : rows)
        expect_scan_matches(r.text, r.format);
}

// --- printf ---

int ours_print(char *text, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int length = format_print_buffer(text, size, format, args);
    va_end(args);
    return length;
}

std::string ours_format(size_t size, const char *format, ...)
{
    std::vector<char> buffer(size + 1, '#');
    va_list args;
    va_start(args, format);
    int length = format_print_buffer(buffer.data(), size, format, args);
    va_end(args);
    return std::to_string(length) + ":" + std::string(buffer.data(), buffer.size());
}

template <class... A> std::string theirs_format(size_t size, const char *format, A... args)
{
    std::vector<char> buffer(size + 1, '#');
    int length = std::snprintf(buffer.data(), size, format, args...);
    return std::to_string(length) + ":" + std::string(buffer.data(), buffer.size());
}

// Each row's arguments differ in type, so each is a line of its own; every size of buffer
// from none to more than enough.
#define EXPECT_FORMAT(...)                                                                         \
    for (size_t size : {0, 1, 2, 7, 80})                                                           \
    EXPECT_EQ(ours_format(size, __VA_ARGS__), theirs_format(size, __VA_ARGS__))                    \
        << #__VA_ARGS__ << " in " << size

TEST(dos_libc_diff_format, flags_widths_precisions_and_extremes_match_the_host)
{
    EXPECT_FORMAT("%d|%i|%d|%d", 0, -1, INT_MAX, INT_MIN);
    EXPECT_FORMAT("%ld|%ld|%lu|%lx|%lo", LONG_MAX, LONG_MIN, ULONG_MAX, ULONG_MAX, ULONG_MAX);
    EXPECT_FORMAT("%u|%x|%X|%o", UINT_MAX, UINT_MAX, 0xABCDEFu, UINT_MAX);
    EXPECT_FORMAT("%hd|%hu|%hhd|%hhu|%hx", 70000, 70000, 300, 300, -1);
    EXPECT_FORMAT("%zu|%zx|%zd", SIZE_MAX, SIZE_MAX, static_cast<size_t>(5));
    EXPECT_FORMAT("%+d|% d|%+ d|% +d|%+u|% x", 5, 5, 5, 5, 5u, 5u);
    EXPECT_FORMAT("%+d|% d|%+.0d|% .0d|%.0d|%+.0u", 0, 0, 0, 0, 0, 0u);
    EXPECT_FORMAT("%#x|%#X|%#o|%#.0o|%#.0x|%#5o|%#05x|%#-8x|", 0u, 0u, 0u, 0u, 0u, 8u, 10u, 10u);
    EXPECT_FORMAT("%#x|%#X|%#o|%#.5o|%#8.3x|%#08X", 255u, 255u, 8u, 8u, 255u, 255u);
    EXPECT_FORMAT("%08d|%-08d|%08.3d|%+08d|% 08d|%08d", -42, -42, -42, 42, 42, INT_MIN);
    EXPECT_FORMAT("%.10d|%.10ld|%12.10d|%-12.10d|", -42, LONG_MIN, 42, 42);
    EXPECT_FORMAT("%*d|%-*d|%*d|%.*d|%.*d|%*.*d", 5, 1, 5, 1, -5, 1, 3, 1, -3, 1, 6, 3, 1);
    EXPECT_FORMAT("%c|%5c|%-5c|%c|%c", 'a', 'b', 'c', 0xE9, 'a' + 256);
    EXPECT_FORMAT("%s|%5s|%-5s|%.2s|%.0s|%5.1s|%-5.9s|", "abc", "abc", "abc", "abc", "abc", "abc",
                  "abc");
    EXPECT_FORMAT("%.*s|%.*s|%*s|", 2, "abcdef", -1, "abc", -4, "ab");
    EXPECT_FORMAT("%s", "");
    const char *none = nullptr;
    EXPECT_FORMAT("%.3s|%.6s|%s|%8.2s|%-7s|%.0s", none, none, none, none, none, none);
    EXPECT_FORMAT("%%|%5%|%-5%|100%%");
    EXPECT_FORMAT("%p|%20p|%-20p|", reinterpret_cast<void *>(0x1234),
                  reinterpret_cast<void *>(0xBEEF), reinterpret_cast<void *>(0xBEEF));
    EXPECT_FORMAT("%p|%10p|%-10p|", static_cast<void *>(nullptr), static_cast<void *>(nullptr),
                  static_cast<void *>(nullptr));
    EXPECT_FORMAT("%-+5d|%-+5d|%- 5d|%0-5d|", 1, -1, 1, 1);
    EXPECT_FORMAT("%3d|%3d|%1d|%0d", 12345, -12345, -1, 7);
}

// A width or precision beyond INT_MAX, or a result longer than that, is -1 with EOVERFLOW
// (what reached the buffer before is not fixed by C, and is not compared).
TEST(dos_libc_diff_format, a_result_or_width_beyond_int_max_is_an_overflow)
{
    auto ours = [](const char *format, int a, int b) {
        char buffer[8];
        errno = 0;
        int n = ours_print(buffer, sizeof buffer, format, a, b);
        return std::to_string(n) + " errno " + std::to_string(errno);
    };
    auto theirs = [](const char *format, int a, int b) {
        char buffer[8];
        errno = 0;
        int n = std::snprintf(buffer, sizeof buffer, format, a, b);
        return std::to_string(n) + " errno " + std::to_string(errno);
    };
    const struct {
        const char *format;
        int a, b;
    } rows[] = {
        {"ab%2147483648dcd", 5, 0},
        {"ab%.2147483648dcd", 5, 0},
        {"ab%99999999999999d", 5, 0},
        {"%.*d", INT_MIN, 5},
    };
    for (const auto &r : rows)
        EXPECT_EQ(ours(r.format, r.a, r.b), theirs(r.format, r.a, r.b)) << r.format;
    // The host's library takes seconds over these, writing the padding before it finds the
    // overflow: its answer, checked once, is held here.
    EXPECT_EQ(ours("ab%2147483647dcd", 5, 0), "-1 errno 75");
    EXPECT_EQ(ours("ab%*dcd", INT_MIN, 5), "-1 errno 75");
}

// --- strtol, strtoul ---

struct conversion_outcome {
    long signed_value;
    unsigned long unsigned_value;
    long signed_end;
    long unsigned_end;
    int signed_error;
    int unsigned_error;
    bool operator==(const conversion_outcome &) const = default;
};

conversion_outcome convert_ours(const char *text, int base)
{
    conversion_outcome r;
    char *end;
    r.signed_value = convert_text_to_long(text, &end, base, &r.signed_error);
    r.signed_end = end - text;
    r.unsigned_value = convert_text_to_unsigned_long(text, &end, base, &r.unsigned_error);
    r.unsigned_end = end - text;
    return r;
}

conversion_outcome convert_theirs(const char *text, int base)
{
    conversion_outcome r;
    char *end;
    errno = 0;
    r.signed_value = std::strtol(text, &end, base);
    r.signed_error = errno;
    r.signed_end = end - text;
    errno = 0;
    r.unsigned_value = std::strtoul(text, &end, base);
    r.unsigned_error = errno;
    r.unsigned_end = end - text;
    return r;
}

TEST(dos_libc_diff_convert, strtol_and_strtoul_match_the_host_in_every_base)
{
    const char *texts[] = {
        "0",
        "42",
        "-42",
        "+42",
        " \t\n\v\f\r42",
        "  -  1",
        "+-1",
        "-+1",
        "",
        " ",
        "-",
        "+",
        "007",
        "08",
        "0x",
        "0X",
        "0xg",
        "-0x",
        "0x1F",
        "0XaBc",
        "-0x1f",
        "0x0x1",
        "z",
        "Z1",
        "zz",
        "1z",
        "12abc",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775808",
        "-9223372036854775809",
        "18446744073709551615",
        "18446744073709551616",
        "-18446744073709551615",
        "-18446744073709551616",
        "99999999999999999999999",
        "-99999999999999999999999",
        "0x7fffffffffffffff",
        "0x8000000000000000",
        "0xffffffffffffffff",
        "0x10000000000000000",
        "01777777777777777777777",
        "02000000000000000000000",
        "1111111111111111111111111111111111",
        "-1",
        "2147483647",
        "2147483648",
        "4294967295",
        "4294967296",
        "0000000000000000000000001",
    };
    const int bases[] = {0, 2, 8, 10, 16, 36, 7, 35};
    for (const char *text : texts)
        for (int base : bases)
            EXPECT_TRUE(convert_ours(text, base) == convert_theirs(text, base))
                << '"' << shown(text) << "\" in base " << base;
}

// C leaves other bases undefined; both give 0 and EINVAL (where the end goes is not fixed).
TEST(dos_libc_diff_convert, a_base_outside_2_to_36_gives_zero_and_einval)
{
    for (int base : {1, -1, 37, 100}) {
        conversion_outcome ours = convert_ours("123", base);
        conversion_outcome theirs = convert_theirs("123", base);
        EXPECT_EQ(ours.signed_value, theirs.signed_value) << base;
        EXPECT_EQ(ours.signed_error, theirs.signed_error) << base;
        EXPECT_EQ(ours.unsigned_value, theirs.unsigned_value) << base;
        EXPECT_EQ(ours.unsigned_error, theirs.unsigned_error) << base;
        EXPECT_EQ(ours.signed_end, 0) << base;
    }
}

// --- The string functions ---

int sign(long v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

TEST(dos_libc_diff_string, comparisons_searches_and_spans_match_the_host)
{
    const char *texts[] = {"",
                           "a",
                           "abc",
                           "abd",
                           "ab",
                           "abcabc",
                           "\xff",
                           "\x80"
                           "a",
                           "a\xff",
                           "hello world",
                           "aaa",
                           "bab"};
    for (const char *a : texts) {
        for (const char *b : texts) {
            SCOPED_TRACE(shown(a) + " / " + shown(b));
            EXPECT_EQ(sign(dos_strcmp(a, b)), sign(std::strcmp(a, b)));
            for (size_t n : {0, 1, 2, 3, 20})
                EXPECT_EQ(sign(dos_strncmp(a, b, n)), sign(std::strncmp(a, b, n))) << n;
            size_t common = std::min(std::strlen(a), std::strlen(b)) + 1;
            EXPECT_EQ(sign(dos_memcmp(a, b, common)), sign(std::memcmp(a, b, common)));
            EXPECT_EQ(dos_strstr(a, b), std::strstr(a, b));
            EXPECT_EQ(dos_strspn(a, b), std::strspn(a, b));
            EXPECT_EQ(dos_strcspn(a, b), std::strcspn(a, b));
            EXPECT_EQ(dos_strpbrk(a, b), std::strpbrk(a, b));
        }
        EXPECT_EQ(dos_strlen(a), std::strlen(a));
        for (int c : std::initializer_list<int>{0, 'a', 'b', 'c', 0xFF, -1, 0x80, 'a' + 256}) {
            EXPECT_EQ(dos_strchr(a, c), std::strchr(a, c)) << shown(a) << ' ' << c;
            EXPECT_EQ(dos_strrchr(a, c), std::strrchr(a, c)) << shown(a) << ' ' << c;
            size_t length = std::strlen(a) + 1;
            EXPECT_EQ(dos_memchr(a, c, length), std::memchr(a, c, length)) << shown(a) << ' ' << c;
        }
    }
}

TEST(dos_libc_diff_string, copies_fills_and_moves_leave_the_same_bytes_as_the_host)
{
    auto both = [](auto &&operation) {
        char ours[32];
        char theirs[32];
        std::memset(ours, '#', sizeof ours);
        std::memset(theirs, '#', sizeof theirs);
        std::strcpy(ours, "base");
        std::strcpy(theirs, "base");
        operation(ours, true);
        operation(theirs, false);
        return std::string(ours, sizeof ours) == std::string(theirs, sizeof theirs);
    };
    for (size_t n : {0, 1, 3, 4, 5, 9}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(both([n](char *b, bool o) {
            o ? dos_strncpy(b + 1, "abcd", n) : std::strncpy(b + 1, "abcd", n);
        }));
        EXPECT_TRUE(both(
            [n](char *b, bool o) { o ? dos_strncat(b, "abcd", n) : std::strncat(b, "abcd", n); }));
        EXPECT_TRUE(both([n](char *b, bool o) {
            o ? dos_memset(b + 2, 0x1FF, n) : std::memset(b + 2, 0x1FF, n);
        }));
        // Overlapping both ways.
        EXPECT_TRUE(both(
            [n](char *b, bool o) { o ? dos_memmove(b + 1, b, n) : std::memmove(b + 1, b, n); }));
        EXPECT_TRUE(both(
            [n](char *b, bool o) { o ? dos_memmove(b, b + 1, n) : std::memmove(b, b + 1, n); }));
        EXPECT_TRUE(both(
            [n](char *b, bool o) { o ? dos_memcpy(b + 10, b, n) : std::memcpy(b + 10, b, n); }));
    }
    EXPECT_TRUE(both([](char *b, bool o) { o ? dos_strcat(b, "xyz") : std::strcat(b, "xyz"); }));
    EXPECT_TRUE(both([](char *b, bool o) { o ? dos_strcpy(b + 8, b) : std::strcpy(b + 8, b); }));
    char buffer[8];
    EXPECT_EQ(dos_strcpy(buffer, "x"), buffer);
    EXPECT_EQ(dos_strcat(buffer, "y"), buffer);
    EXPECT_EQ(dos_memmove(buffer, buffer + 1, 2), buffer);
    EXPECT_EQ(dos_memset(buffer, 0, 3), buffer);
}

// --- The heap ---

struct heap_diff : ::testing::Test {
    std::vector<unsigned char> memory = std::vector<unsigned char>(1 << 16);
    heap_arena arena{};
    void SetUp() override { heap_init(&arena, memory.data(), memory.size()); }
};

// As the host's malloc, a request of no bytes gets a block of its own, and realloc of null is
// malloc; calloc refuses a product that overflows and zeroes what it gives.
TEST_F(heap_diff, zero_sizes_and_calloc_answer_as_the_host_does)
{
    void *a = heap_allocate(&arena, 0);
    void *b = heap_allocate(&arena, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    void *c = heap_reallocate(&arena, nullptr, 0);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(heap_reallocate(&arena, c, 0), nullptr);
    heap_release(&arena, a);
    heap_release(&arena, b);

    EXPECT_EQ(heap_allocate_zeroed(&arena, SIZE_MAX / 2 + 2, 2), nullptr);
    EXPECT_EQ(heap_allocate_zeroed(&arena, 2, SIZE_MAX / 2 + 2), nullptr);
    EXPECT_EQ(heap_allocate_zeroed(&arena, SIZE_MAX, SIZE_MAX), nullptr);
    std::memset(memory.data(), 0xEE, memory.size());
    heap_init(&arena, memory.data(), memory.size());
    auto *zeroed = static_cast<unsigned char *>(heap_allocate_zeroed(&arena, 100, 3));
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 300; i++)
        ASSERT_EQ(zeroed[i], 0) << i;
    EXPECT_NE(heap_allocate_zeroed(&arena, 0, 5), nullptr);
    EXPECT_NE(heap_allocate_zeroed(&arena, 5, 0), nullptr);
}

// The assertion's report goes to standard output; the death test reads standard error.
void report_to_stderr()
{
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

constexpr char RELEASED[] = "LIBC/HEAP \\([0-9]+\\) block_used\\(b\\)";

TEST_F(heap_diff, a_block_released_twice_or_not_from_the_heap_fails_the_assertion)
{
    // Released alone, merged into the free block above it, and into the one below it.
    EXPECT_EXIT(
        {
            report_to_stderr();
            void *a = heap_allocate(&arena, 32);
            void *keep = heap_allocate(&arena, 32);
            heap_release(&arena, a);
            heap_release(&arena, a);
            (void)keep;
        },
        ::testing::ExitedWithCode(255), RELEASED);
    EXPECT_EXIT(
        {
            report_to_stderr();
            void *a = heap_allocate(&arena, 32);
            heap_release(&arena, a);
            heap_release(&arena, a);
        },
        ::testing::ExitedWithCode(255), RELEASED);
    EXPECT_EXIT(
        {
            report_to_stderr();
            void *a = heap_allocate(&arena, 32);
            void *b = heap_allocate(&arena, 32);
            void *keep = heap_allocate(&arena, 32);
            heap_release(&arena, a);
            heap_release(&arena, b);
            heap_release(&arena, b);
            (void)keep;
        },
        ::testing::ExitedWithCode(255), RELEASED);
    EXPECT_EXIT(
        {
            report_to_stderr();
            void *a = heap_allocate(&arena, 32);
            heap_release(&arena, a);
            heap_reallocate(&arena, a, 64);
        },
        ::testing::ExitedWithCode(255), RELEASED);
    EXPECT_EXIT(
        {
            report_to_stderr();
            static unsigned char elsewhere[64];
            heap_release(&arena, elsewhere + 32);
        },
        ::testing::ExitedWithCode(255), "LIBC/HEAP \\([0-9]+\\) header >= arena->begin");
}

// --- The fuzz targets' committed inputs ---

// Each input the fuzz targets kept (and each difference they found, once mended) still gives
// the same answers on both.
TEST(dos_libc_diff_corpus, every_committed_fuzz_input_answers_as_the_host_does)
{
    const struct {
        const char *name;
        std::string (*body)(const uint8_t *, size_t);
    } targets[] = {
        {"libc_format", libc_fuzz::format},   {"libc_scan", libc_fuzz::scan},
        {"libc_convert", libc_fuzz::convert}, {"libc_string", libc_fuzz::string},
        {"libc_heap", libc_fuzz::heap},
    };
    for (const auto &t : targets) {
        const std::string dir = std::string(BRIVANE_FUZZ_CORPUS_DIR) + "/" + t.name;
        const std::vector<std::string> names = names_in(dir);
        EXPECT_FALSE(names.empty()) << t.name;
        for (const std::string &name : names) {
            const std::string bytes = file_read(dir + "/" + name);
            EXPECT_EQ(t.body(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()), "")
                << t.name << "/" << name;
        }
    }
}

// The same bodies built for 32-bit x86 against the host's 32-bit library: a long of 32 bits
// as in BRIVANE.EXE, where a number beyond it reaches the limits.
TEST(dos_libc_diff_corpus, at_32_bits_every_input_answers_as_the_host_32_bit_library_does)
{
    scratch_directory dir;
    command_result r = command_run(dir, "timeout 60 '" BRIVANE_DOS_LIBC_DIFF32_PATH "' '" +
                                            std::string(BRIVANE_FUZZ_CORPUS_DIR) + "'");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.substr(r.out.size() < 20 ? 0 : r.out.size() - 20),
              std::string("0 difference(s)\n").substr(0, 20))
        << r.out;
}

}   // namespace
