// Tests of the DOS build's C library (dos/libc) built for the host against the system's: its
// formatting, scanning and heap, and its streams over POSIX calls that answer as DOS's INT 21h
// functions do (error codes, read-only files, rename refusing an existing name).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format.h"
#include "heap.h"
#include "scan.h"
#include "stream.h"
#include "support.h"

namespace {

// --- Formatting ---

std::string ours(size_t size, const char *format, ...)
{
    // The extra byte gives data() something to point at when size is 0. The '#' fill makes a byte
    // that was not written show up in the text instead of passing for a terminator.
    std::vector<char> buffer(size + 1, '#');
    va_list args;
    va_start(args, format);
    int length = format_print_buffer(buffer.data(), size, format, args);
    va_end(args);
    // Length and stored text are joined so that one comparison checks both: size 5 with "hello %s"
    // and "world" gives "11:hell". At size 0 nothing may be stored, not even a terminator, so the
    // buffer must not be measured.
    return std::to_string(length) + ":" +
           std::string(buffer.data(), size ? std::strlen(buffer.data()) : 0);
}

// A template, because snprintf takes the arguments themselves where format_print_buffer takes a
// va_list. The result must be laid out exactly as in ours.
template <class... A> std::string theirs(size_t size, const char *format, A... args)
{
    std::vector<char> buffer(size + 1, '#');
    int length = std::snprintf(buffer.data(), size, format, args...);
    return std::to_string(length) + ":" +
           std::string(buffer.data(), size ? std::strlen(buffer.data()) : 0);
}

// The arguments are evaluated twice, once for each library, so they must have no side effects. The
// rows below all fit in 64 bytes with their terminator; cutting short is left to the next test.
#define EXPECT_FORMAT(...) EXPECT_EQ(ours(64, __VA_ARGS__), theirs(64, __VA_ARGS__)) << #__VA_ARGS__

TEST(dos_libc_format, conversions_flags_and_widths_match_the_c_library)
{
    EXPECT_FORMAT("plain text");
    EXPECT_FORMAT("%s|%s", "game", "");
    EXPECT_FORMAT("[%s]\r\n", "brivane");
    EXPECT_FORMAT("%d %d %d", 0, 7, -7);
    EXPECT_FORMAT("%d %d", INT_MAX, INT_MIN);
    // The sign counts towards the width: -5 in "%04d" is "-005", not "-0005".
    EXPECT_FORMAT("%04d,%04d", 12, -5);
    EXPECT_FORMAT("%04d,%04d", -32768, 32767);
    // A width is a minimum, so six digits in a field of four are all printed.
    EXPECT_FORMAT("%04d", 123456);
    EXPECT_FORMAT("%ld %ld %ld", 0L, LONG_MAX, LONG_MIN);
    EXPECT_FORMAT("%lu %u", ULONG_MAX, UINT_MAX);
    // The # flag puts a prefix on 255 ("0xff") but none on 0, which stays "0".
    EXPECT_FORMAT("%x %X %#x %#X %#x", 0xBEEFu, 0xBEEFu, 255u, 255u, 0u);
    EXPECT_FORMAT("%o %#o %#o", 8u, 8u, 0u);
    EXPECT_FORMAT("%c%c%c", 'A', ' ', 'z');
    EXPECT_FORMAT("100%%");
    EXPECT_FORMAT("|%5d|%-5d|%05d|%+d|% d|%+5d|", 42, 42, 42, 42, 42, -42);
    EXPECT_FORMAT("|%8s|%-8s|%.2s|%8.3s|", "abc", "abc", "abc", "abcdef");
    // Each * takes an int ahead of the value it applies to: 6 is a width for 1, and 2 is a
    // precision that cuts "xyz" to "xy".
    EXPECT_FORMAT("|%*d|%-*d|%.*s|", 6, 1, 6, 1, 2, "xyz");
    // A precision counts digits without the sign, so -7 in "%5.3d" is " -007". Zero with precision
    // 0 prints no digits at all, and the - flag overrides the 0 flag.
    EXPECT_FORMAT("|%.3d|%.0d|%5.3d|%-05d|", 7, 0, -7, 3);
    // The length modifiers cut the int back to the smaller type: 300 becomes 44 as a char, and
    // 70000 becomes 4464 as a short.
    EXPECT_FORMAT("%hhd %hd %hu", 300, 70000, 70000);
    EXPECT_FORMAT("%zu", static_cast<size_t>(123456789));
    EXPECT_FORMAT("%02X%02X%02X", 0xA0u, 0x0Bu, 0u);
}

TEST(dos_libc_format, a_small_buffer_keeps_a_terminated_prefix_and_the_full_length_is_returned)
{
    // "hello world" has 11 characters, so size 11 loses the last one to the terminator and 12 is
    // the first size that holds it all. Size 0 must leave the buffer alone and still return 11.
    for (size_t size : {0, 1, 2, 5, 11, 12, 40}) {
        EXPECT_EQ(ours(size, "hello %s", "world"), theirs(size, "hello %s", "world")) << size;
        EXPECT_EQ(ours(size, "%d|%s", -1234, "ab"), theirs(size, "%d|%s", -1234, "ab")) << size;
    }
}

TEST(dos_libc_format, a_sink_receives_every_character_in_order)
{
    // The callback captures nothing. It finds its string by casting the sink pointer back to
    // collect, which is valid because collect derives from format_sink.
    struct collect : format_sink {
        std::string text;
    } sink;
    sink.write = [](format_sink *s, const char *text, size_t length) {
        static_cast<collect *>(s)->text.append(text, length);
    };
    auto run = [&](const char *format, ...) {
        va_list args;
        va_start(args, format);
        int length = format_print(&sink, format, args);
        va_end(args);
        return length;
    };
    // Longer than any internal run of padding.
    EXPECT_EQ(run("%40s|%-33d|", "x", 5), 75);
    // The 75 is 40 + 1 + 33 + 1. Because the callback appends, a piece delivered late, twice or
    // not at all changes this text even where the returned length is right.
    EXPECT_EQ(sink.text, std::string(39, ' ') + "x|5" + std::string(32, ' ') + "|");
}

// --- Scanning ---

struct scan_result {
    int count;
    long numbers[2];
    // Room for the widest set used below, 255 characters and a terminator, with spare bytes behind
    // it that show a write past the width.
    char texts[2][300];
    // The defaulted comparison covers the arrays whole, including bytes behind a terminator and
    // slots that no conversion stored to.
    bool operator==(const scan_result &) const = default;
};

int scan_call(const char *input, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int count = scan_text(input, format, args);
    va_end(args);
    return count;
}

// kinds: 0 two numbers, 1 two texts, 2 a text then a number.
scan_result scan_ours(const char *input, const char *format, int kinds)
{
    scan_result r;
    // Slots that a failed or suppressed conversion leaves alone keep this pattern, so a stray
    // store shows as a difference. scan_theirs must fill with the same value or untouched slots
    // would differ.
    std::memset(&r, 0x5A, sizeof r);
    // The kind has to agree with the conversions in the format, since it alone decides which
    // pointer types are passed. A format with a single conversion leaves the second pointer
    // unused.
    if (kinds == 0)
        r.count = scan_call(input, format, &r.numbers[0], &r.numbers[1]);
    else if (kinds == 1)
        r.count = scan_call(input, format, r.texts[0], r.texts[1]);
    else
        r.count = scan_call(input, format, r.texts[0], &r.numbers[0]);
    return r;
}

scan_result scan_theirs(const char *input, const char *format, int kinds)
{
    scan_result r;
    std::memset(&r, 0x5A, sizeof r);
    if (kinds == 0)
        r.count = std::sscanf(input, format, &r.numbers[0], &r.numbers[1]);
    else if (kinds == 1)
        r.count = std::sscanf(input, format, r.texts[0], r.texts[1]);
    else
        r.count = std::sscanf(input, format, r.texts[0], &r.numbers[0]);
    return r;
}

// The settings reader's own formats, as libs/config/config.cpp spells them.
#define NAME_CHARACTERS                                                                            \
    " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-+_#'(){}<>.,!?*\""
// The first ] after the characters ends the set and the second is a literal. The count is already
// 1 once the name is stored, so "[name" without its closing bracket returns 1 as well.
constexpr char HEADER_FORMAT[] = " [%255[" NAME_CHARACTERS "]] ";
// The set contains the space, so blanks before the = stay in the key and blanks after the value
// stay in the value: "  fading_enabled = 1 \r\n" stores "fading_enabled " and "1 ". Just the
// blanks ahead of each are skipped by the format.
constexpr char KEYVALUE_FORMAT[] = " %255[" NAME_CHARACTERS "] = %255[" NAME_CHARACTERS "] ";

TEST(dos_libc_scan, numbers_scan_sets_literals_and_spaces_match_the_c_library)
{
    struct row {
        const char *input;
        const char *format;
        int kinds;
    };
    // The rows pair near misses. "x" returns 0 where "" returns EOF. "1, 2" gives two numbers, but
    // "1 ,2" stops at the blank, as a literal comma skips no white space while %ld does. "12345"
    // with "%3ld%ld" splits into 123 and 45, and "%*ld %ld" stores its one result in the first
    // slot. In "%[]a-c]" the leading ] is a member, so "abc]def" splits into "abc]" and "def".
    const row rows[] = {
        {"42", "%ld", 0},
        {"  -17", "%ld", 0},
        {"+8 9", "%ld %ld", 0},
        {"12abc", "%ld", 0},
        {"x", "%ld", 0},
        {"-", "%ld", 0},
        {"", "%ld", 0},
        {"   ", "%ld", 0},
        {"2147483647", "%ld", 0},
        {"-2147483648", "%ld", 0},
        {"9223372036854775807", "%ld", 0},
        {"99999999999999999999999", "%ld", 0},
        {"-99999999999999999999999", "%ld", 0},
        {"1,2", "%ld,%ld", 0},
        {"1 ,2", "%ld,%ld", 0},
        {"1, 2", "%ld,%ld", 0},
        {"1;2", "%ld,%ld", 0},
        {"12345", "%3ld%ld", 0},
        {"5 6", "%*ld %ld", 0},
        {"[brivane]", HEADER_FORMAT, 1},
        {"  [brivane_theme]  \r\n", HEADER_FORMAT, 1},
        {"[two words]", HEADER_FORMAT, 1},
        {"[]", HEADER_FORMAT, 1},
        {"[", HEADER_FORMAT, 1},
        {"", HEADER_FORMAT, 1},
        {"  \r\n", HEADER_FORMAT, 1},
        {"[name", HEADER_FORMAT, 1},
        {"key=value\r\n", KEYVALUE_FORMAT, 1},
        {"  fading_enabled = 1 \r\n", KEYVALUE_FORMAT, 1},
        {"colour=#FF8000", KEYVALUE_FORMAT, 1},
        {"key=", KEYVALUE_FORMAT, 1},
        {"=value", KEYVALUE_FORMAT, 1},
        {"key value", KEYVALUE_FORMAT, 1},
        {"k=v;comment", KEYVALUE_FORMAT, 1},
        // Nines and signs belong to names and values: "9-+" in the set is no range.
        {"scrolling_screen.cursor_slot_x=9\r\n", KEYVALUE_FORMAT, 1},
        {"scrolling_screen.cursor_slot_x=19", KEYVALUE_FORMAT, 1},
        {"fading_enabled=-2147483648", KEYVALUE_FORMAT, 1},
        {"key9-+ = +9-", KEYVALUE_FORMAT, 1},
        {"9=+", KEYVALUE_FORMAT, 1},
        {"[group-9+]", HEADER_FORMAT, 1},
        {"abc]def", "%[]a-c]%s", 1},
        {"a-b-c=d", "%[a-]%s", 1},
        {"hello world", "%[^ ]%s", 1},
        {"abcdefgh", "%3[a-z]%s", 1},
        {"word 12", "%s %ld", 2},
        {"x", "%c%ld", 2},
        {"100%5", "100%%%ld", 0},
    };
    for (const row &r : rows) {
        scan_result a = scan_ours(r.input, r.format, r.kinds);
        scan_result b = scan_theirs(r.input, r.format, r.kinds);
        // The count is compared by itself first, so that a failure tells a wrong return value from
        // a wrong store.
        EXPECT_EQ(a.count, b.count) << '"' << r.input << "\" with " << r.format;
        EXPECT_TRUE(a == b) << '"' << r.input << "\" with " << r.format;
    }
}

TEST(dos_libc_scan, a_width_keeps_a_long_value_inside_its_buffer)
{
    std::string long_value = "k=" + std::string(300, 'v');
    char key[256];
    char value[257];
    // The value may take 255 characters and a terminator, which fill indexes 0 to 255. Index 256
    // is a guard that must come through unchanged.
    value[256] = 'X';
    int n = scan_call(long_value.c_str(), KEYVALUE_FORMAT, key, value);
    // The 45 characters left over do not lower the count: both conversions have stored, and the
    // trailing blank in the format matches nothing without failing.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(std::strlen(value), 255u);
    EXPECT_EQ(value[256], 'X');
}

// --- The heap ---

struct arena_fixture : ::testing::Test {
    // The arena keeps pointers into this vector, so it must not be resized while a test runs.
    std::vector<unsigned char> memory = std::vector<unsigned char>(1 << 20);
    heap_arena arena{};
    // Starting three bytes in hands over an unaligned region, so alignment has to come from the
    // heap and not from the vector. The size shrinks by the same three bytes to stay inside the
    // memory.
    void SetUp() override { heap_init(&arena, memory.data() + 3, memory.size() - 3); }
    // Taken from the arena's own bounds, as aligning may leave less than the size passed in. The
    // tests expect exactly this many free bytes once everything is released.
    size_t whole() const { return static_cast<size_t>(arena.end - arena.begin); }
};

// Fixed fault: a list's strings released in order, each between two of the list's nodes still in
// use, walked the whole free list every time; leaving a menu of a long action took minutes.
TEST_F(arena_fixture, releasing_in_address_order_between_used_blocks_walks_no_list)
{
    constexpr int LINES = 4000;
    std::vector<void *> strings, nodes;
    // Each node sits between two strings and stays in use, so a released string finds no free
    // neighbour to merge with and the free list grows to thousands of entries.
    for (int i = 0; i < LINES; i++) {
        strings.push_back(heap_allocate(&arena, 40));
        nodes.push_back(heap_allocate(&arena, 8));
        ASSERT_NE(strings.back(), nullptr);
        ASSERT_NE(nodes.back(), nullptr);
    }
    const unsigned long before = arena.insert_steps;
    for (void *string : strings)
        heap_release(&arena, string);
    // Less than one step per release on average. Walking the whole list each time would take about
    // 4000 * 3999 / 2, or eight million steps.
    EXPECT_LT(arena.insert_steps - before, static_cast<unsigned long>(LINES));
    // The nodes then join every block back into one.
    for (void *node : nodes)
        heap_release(&arena, node);
    EXPECT_EQ(heap_free_bytes(&arena), whole());
    // The 64 bytes held back leave room for the heap's own bookkeeping. The request can succeed
    // only if the free space is one block, not merely the right total.
    EXPECT_EQ(heap_allocate(&arena, whole() - 64) != nullptr, true);
}

TEST_F(arena_fixture, blocks_are_aligned_disjoint_and_all_come_back_merged)
{
    // A fixed seed replays the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(16);
    struct block {
        unsigned char *data;
        size_t size;
        unsigned char fill;
    };
    std::vector<block> live;
    for (int step = 0; step < 20000; step++) {
        int action = static_cast<int>(random() % 10);
        // Out of ten actions five allocate, three release and two reallocate. With no live block
        // an allocation is forced, because the other branches take a remainder by live.size(),
        // which would then divide by zero.
        if (action < 5 || live.empty()) {
            // About one request in eight may reach 20000 bytes and the others stay within 200,
            // which mixes large and small holes.
            size_t size = 1 + random() % (random() % 8 == 0 ? 20000 : 200);
            auto *data = static_cast<unsigned char *>(heap_allocate(&arena, size));
            // A full arena is a legitimate answer here, so the step is skipped.
            if (!data)
                continue;
            // Two pointers' size is 16 bytes on a 64-bit host.
            ASSERT_EQ(reinterpret_cast<uintptr_t>(data) % (2 * sizeof(void *)), 0u);
            unsigned char fill = static_cast<unsigned char>(random());
            std::memset(data, fill, size);
            live.push_back({data, size, fill});
        } else if (action < 8) {
            size_t i = random() % live.size();
            // The whole block is checked before release, so a neighbour's write or the heap's own
            // bookkeeping straying into it is caught while the block is still live.
            for (size_t k = 0; k < live[i].size; k++)
                ASSERT_EQ(live[i].data[k], live[i].fill) << "a block was overwritten";
            heap_release(&arena, live[i].data);
            live.erase(live.begin() + static_cast<long>(i));
        } else {
            size_t i = random() % live.size();
            size_t size = 1 + random() % 3000;
            auto *data = static_cast<unsigned char *>(heap_reallocate(&arena, live[i].data, size));
            // A failed reallocation leaves the old block valid, so its entry stays in the list
            // unchanged.
            if (!data)
                continue;
            // Contents are kept up to the smaller of the two sizes; bytes gained by growing hold
            // nothing defined.
            for (size_t k = 0; k < std::min(size, live[i].size); k++)
                ASSERT_EQ(data[k], live[i].fill) << "realloc lost contents";
            // Filling the new size again gives the grown tail the pattern that later checks expect
            // over the whole block.
            std::memset(data, live[i].fill, size);
            live[i].data = data;
            live[i].size = size;
        }
    }
    for (const block &b : live)
        heap_release(&arena, b.data);
    // An exact match shows that splitting, merging and reallocating lost no bytes, bookkeeping
    // included.
    EXPECT_EQ(heap_free_bytes(&arena), whole());
    // Merged into one block again: the whole arena can be taken at once.
    EXPECT_NE(heap_allocate(&arena, whole() - 4 * sizeof(void *)), nullptr);
}

TEST_F(arena_fixture, growing_a_block_uses_its_free_neighbour_in_place)
{
    void *a = heap_allocate(&arena, 100);
    void *b = heap_allocate(&arena, 100);
    heap_release(&arena, b);
    // Releasing b joins it to the free space behind it, so a can grow from 100 to 5000 bytes where
    // it stands. The unchanged pointer proves that nothing was moved.
    EXPECT_EQ(heap_reallocate(&arena, a, 5000), a);
    EXPECT_EQ(heap_reallocate(&arena, a, 10), a);
    heap_release(&arena, a);
    EXPECT_EQ(heap_free_bytes(&arena), whole());
}

TEST_F(arena_fixture, a_request_that_does_not_fit_fails_and_leaves_the_block_as_it_was)
{
    // The arena starts three bytes into the memory, so a request for the full size cannot fit.
    EXPECT_EQ(heap_allocate(&arena, memory.size()), nullptr);
    // Adding a header or rounding up would wrap this size round to a small number: SIZE_MAX + 16
    // is 15. The heap has to refuse it before such a sum is used.
    EXPECT_EQ(heap_allocate(&arena, SIZE_MAX), nullptr);
    auto *a = static_cast<unsigned char *>(heap_allocate(&arena, 64));
    void *guard = heap_allocate(&arena, 64);   // keeps a from growing in place
    std::memset(a, 0xC3, 64);
    EXPECT_EQ(heap_reallocate(&arena, a, memory.size()), nullptr);
    for (int i = 0; i < 64; i++)
        ASSERT_EQ(a[i], 0xC3);
    // Size 0 releases the block and returns null, so null does not mean failure here and a must
    // not be released again below.
    EXPECT_EQ(heap_reallocate(&arena, a, 0), nullptr);   // released
    heap_release(&arena, guard);
    heap_release(&arena, nullptr);
    EXPECT_EQ(heap_free_bytes(&arena), whole());
}

TEST(dos_libc_heap, an_arena_too_small_for_a_block_gives_nothing)
{
    // Eight bytes are less than even one 16-byte alignment step of a 64-bit host, so setting up
    // must leave an empty arena and not compute a negative size.
    unsigned char memory[8];
    heap_arena arena;
    heap_init(&arena, memory, sizeof memory);
    EXPECT_EQ(heap_allocate(&arena, 1), nullptr);
    EXPECT_EQ(heap_free_bytes(&arena), 0u);
}

// --- Streams over DOS-like calls ---

constexpr int DOS_FILE_NOT_FOUND = 2;
constexpr int DOS_ACCESS_DENIED = 5;
constexpr int DOS_FILE_EXISTS = 80;

// Bytes a write may still put on the "disk"; negative for no limit.
long disk_room = -1;

// Must be called straight after the failing call, before anything else can change errno. Errors
// without a case of their own are reported as access denied.
int dos_code()
{
    switch (errno) {
    case ENOENT: return DOS_FILE_NOT_FOUND;
    case EEXIST: return DOS_FILE_EXISTS;
    default: return DOS_ACCESS_DENIED;
    }
}

// DOS refuses to open a read-only file or a directory for writing, whoever asks.
bool dos_read_only(const char *path)
{
    struct stat s;
    // The mode bits are read instead of asking access(), which would grant root the write. A
    // missing path gives false, so creating a new file can go ahead.
    return stat(path, &s) == 0 && (S_ISDIR(s.st_mode) || !(s.st_mode & S_IWUSR));
}

int fake_open(const char *path, int access, int *handle)
{
    struct stat s;
    // POSIX would open a directory for reading, so it has to be refused here for every access
    // mode.
    if (stat(path, &s) == 0 && S_ISDIR(s.st_mode))
        return DOS_ACCESS_DENIED;
    if (access != 0 && dos_read_only(path))
        return DOS_ACCESS_DENIED;
    // Access is 0 for reading, 1 for writing and 2 for both. The handle is stored on success
    // alone.
    int fd = open(path, access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR);
    if (fd < 0)
        return dos_code();
    *handle = fd;
    return 0;
}

int fake_create(const char *path, int *handle)
{
    // Checked before open, because O_TRUNC would already have emptied a file that root may write.
    if (dos_read_only(path))
        return DOS_ACCESS_DENIED;
    int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return dos_code();
    *handle = fd;
    return 0;
}

int fake_create_new(const char *path, int *handle)
{
    // O_EXCL makes the test for an existing file and the creation one step. Its EEXIST reaches the
    // streams as a code of its own, apart from access denied.
    int fd = open(path, O_RDWR | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return dos_code();
    *handle = fd;
    return 0;
}

int fake_read(int handle, void *data, unsigned size, unsigned *done)
{
    // At the end of the file read returns 0, which is passed on as success with nothing done; the
    // streams have to take their end of file from that count.
    ssize_t n = read(handle, data, size);
    if (n < 0)
        return DOS_ACCESS_DENIED;
    *done = static_cast<unsigned>(n);
    return 0;
}

// A full disk takes what fits and reports a short count, as DOS does.
int fake_write(int handle, const void *data, unsigned size, unsigned *done)
{
    // With room for 10 a write of 16 puts down 10 and returns success, and the next one puts down
    // 0. The caller can learn of the full disk only by comparing *done with the size it asked for.
    if (disk_room >= 0 && size > disk_room)
        size = static_cast<unsigned>(disk_room);
    // No disk here holds a file of 2 GB: a write beyond that finds it full.
    if (lseek(handle, 0, SEEK_CUR) >= off_t{1} << 31)
        size = 0;
    ssize_t n = write(handle, data, size);
    if (n < 0)
        return DOS_ACCESS_DENIED;
    if (disk_room >= 0)
        disk_room -= n;
    *done = static_cast<unsigned>(n);
    return 0;
}

// DOS keeps positions in 32 bits and takes one before the start as one far beyond the end.
int fake_seek(int handle, long offset, int whence, long *position)
{
    // The current position or the end is looked up first, so the target is known before the file
    // moves and can be tested for lying before the start.
    off_t base = whence == 0 ? 0 : lseek(handle, 0, whence == 1 ? SEEK_CUR : SEEK_END);
    off_t target = base + offset;
    // An offset of -100 from the start becomes 4294967196. The seek then succeeds, so the EINVAL
    // that the cases below compare has to come from the streams and not from this call.
    if (target < 0)
        target += off_t{1} << 32;
    off_t p = lseek(handle, target, SEEK_SET);
    if (p < 0)
        return 25;   // seek error
    *position = static_cast<long>(p);
    return 0;
}

int fake_close(int handle) { return close(handle) == 0 ? 0 : 6; }

int fake_remove(const char *path)
{
    // POSIX lets a read-only file be unlinked when its directory is writable, so the refusal is
    // made here. A missing file passes this test and gets its code from unlink.
    if (dos_read_only(path))
        return DOS_ACCESS_DENIED;
    return unlink(path) == 0 ? 0 : dos_code();
}

// DOS's rename refuses an existing new name with access denied.
int fake_rename(const char *from, const char *to)
{
    // The source is tested first, so a missing source with an existing target reports file not
    // found, not access denied.
    if (access(from, F_OK) != 0)
        return DOS_FILE_NOT_FOUND;
    // POSIX rename would silently replace the target. Refusing it here leaves the replacing to
    // stream_rename.
    if (access(to, F_OK) == 0)
        return DOS_ACCESS_DENIED;
    return rename(from, to) == 0 ? 0 : dos_code();
}

// The entries are matched by position. fake_create and fake_create_new have the same type, so
// swapping them would still compile.
constexpr stream_system fake_dos = {fake_open, fake_create, fake_create_new, fake_read,  fake_write,
                                    fake_seek, fake_close,  fake_remove,     fake_rename};

// Each case runs once on the system's FILE in one directory and once on the DOS streams in
// another; the files left and the results logged must be the same.
struct file_api {
    // The void pointers let one case body drive either library. A file must be used and closed
    // through the table that opened it.
    void *(*open)(const char *, const char *);
    int (*close)(void *);
    size_t (*read)(void *, size_t, size_t, void *);
    size_t (*write)(const void *, size_t, size_t, void *);
    char *(*gets)(char *, int, void *);
    int (*seek)(void *, long, int);
    long (*tell)(void *);
    int (*eof)(void *);
    int (*error)(void *);
    int (*flush)(void *);
    int (*remove)(const char *);
    int (*rename)(const char *, const char *);
};

// The entries follow the member order of file_api. End of file and error are folded to 1 or 0, as
// C promises no more than a nonzero value and the logs are compared as text.
const file_api system_api = {
    [](const char *p, const char *m) -> void * { return std::fopen(p, m); },
    [](void *f) { return std::fclose(static_cast<FILE *>(f)); },
    [](void *d, size_t s, size_t c, void *f) {
        return std::fread(d, s, c, static_cast<FILE *>(f));
    },
    [](const void *d, size_t s, size_t c, void *f) {
        return std::fwrite(d, s, c, static_cast<FILE *>(f));
    },
    [](char *t, int n, void *f) { return std::fgets(t, n, static_cast<FILE *>(f)); },
    [](void *f, long o, int w) { return std::fseek(static_cast<FILE *>(f), o, w); },
    [](void *f) { return std::ftell(static_cast<FILE *>(f)); },
    [](void *f) { return std::feof(static_cast<FILE *>(f)) ? 1 : 0; },
    [](void *f) { return std::ferror(static_cast<FILE *>(f)) ? 1 : 0; },
    [](void *f) { return std::fflush(static_cast<FILE *>(f)); },
    [](const char *p) { return std::remove(p); },
    [](const char *a, const char *b) { return std::rename(a, b); },
};

const file_api dos_api = {
    [](const char *p, const char *m) -> void * { return stream_open(p, m); },
    [](void *f) { return stream_close(static_cast<stream *>(f)); },
    [](void *d, size_t s, size_t c, void *f) {
        return stream_read(static_cast<stream *>(f), d, s, c);
    },
    [](const void *d, size_t s, size_t c, void *f) {
        return stream_write(static_cast<stream *>(f), d, s, c);
    },
    [](char *t, int n, void *f) { return stream_gets(static_cast<stream *>(f), t, n); },
    [](void *f, long o, int w) { return stream_seek(static_cast<stream *>(f), o, w); },
    [](void *f) { return stream_tell(static_cast<stream *>(f)); },
    [](void *f) { return static_cast<stream *>(f)->end_of_file ? 1 : 0; },
    [](void *f) { return static_cast<stream *>(f)->error ? 1 : 0; },
    [](void *f) { return stream_flush(static_cast<stream *>(f)); },
    [](const char *p) { return stream_remove(p); },
    [](const char *a, const char *b) { return stream_rename(a, b); },
};

struct stream_case {
    const char *name;
    // Runs in the current directory, which holds a.txt ("line one\r\nline two\r\nlast") and
    // ro.txt (read-only); returns a log of what each call gave.
    std::string (*run)(const file_api &api);
};

// The trailing blank keeps neighbouring numbers apart, so that 1 and 23 do not log the same as 12
// and 3.
std::string number(long value) { return std::to_string(value) + " "; }

const stream_case stream_cases[] = {
    {"lines_through_a_small_buffer",
     [](const file_api &api) {
         std::string log;
         void *f = api.open("a.txt", "rb");
         // Six bytes hold five characters and the terminator, so "line one\r\n" arrives as "line "
         // and "one\r\n". The last piece, "last", ends at the end of the file without a newline.
         char text[6];
         while (api.gets(text, sizeof text, f))
             log += std::string("[") + text + "]";
         log += number(api.eof(f)) + number(api.error(f));
         api.close(f);
         return log;
     }},
    {"a_short_read_counts_whole_items_and_sets_end_of_file",
     [](const file_api &api) {
         std::string log;
         void *f = api.open("a.txt", "rb");
         char data[64] = {};
         // The file has 24 bytes, so asking for 16 items of 4 returns 6 and sets end of file. The
         // zeroed array ends the text behind them.
         log += number(static_cast<long>(api.read(data, 4, 16, f)));
         log += number(api.eof(f)) + std::string(data);
         log += number(static_cast<long>(api.read(data, 1, 1, f))) + number(api.eof(f));
         api.close(f);
         return log;
     }},
    {"seek_and_tell_from_each_origin_while_reading_and_writing",
     [](const file_api &api) {
         std::string log;
         void *f = api.open("a.txt", "r+b");
         char data[8] = {};
         log += number(api.seek(f, 5, SEEK_SET)) + number(api.tell(f));
         api.read(data, 1, 3, f);
         log += std::string(data) + number(api.tell(f));
         log += number(api.seek(f, -2, SEEK_CUR)) + number(api.tell(f));
         // C requires a positioning call between reading and writing on an update stream. The read
         // left off at 8 and the seek went back to 6, so "XY" replaces bytes 6 and 7 and the
         // position is 8 again.
         log += number(api.seek(f, 0, SEEK_CUR));
         api.write("XY", 1, 2, f);
         log += number(api.tell(f));
         // Four before the end is 20, where "END!" replaces "last" exactly and the file stays 24
         // bytes long.
         log += number(api.seek(f, -4, SEEK_END)) + number(api.tell(f));
         api.write("END!", 1, 4, f);
         log += number(api.tell(f));
         log += number(api.seek(f, 0, SEEK_END)) + number(api.tell(f));
         log += number(api.seek(f, -100, SEEK_SET));
         api.seek(f, 0, SEEK_SET);
         // Seven bytes are read next, so clearing all eight keeps a terminator behind them.
         std::memset(data, 0, sizeof data);
         api.read(data, 1, 7, f);
         log += data;
         api.close(f);
         return log;
     }},
    {"a_seek_before_the_start_fails_with_einval_and_the_position_stays",
     [](const file_api &api) {
         std::string log;
         void *f = api.open("a.txt", "r+b");
         char data[8] = {};
         api.read(data, 1, 3, f);
         // One call a statement: the operands of + come in no fixed order.
         for (int whence : {SEEK_SET, SEEK_CUR, SEEK_END, 7}) {
             errno = 0;
             // Origin 7 is paired with offset 0 so that the origin alone is at fault. From the
             // start, from 3 and from 24, going back 100 lands before the file, and the position
             // must stay at 3.
             int result = whence == 7 ? api.seek(f, 0, whence) : api.seek(f, -100, whence);
             log += number(result);
             log += number(errno);
             log += number(api.tell(f));
         }
         // Continues at 3 with "e o", which shows that the failed seeks did not disturb the
         // buffered data either.
         api.read(data, 1, 3, f);
         log += std::string(data) + number(api.tell(f));
         // While writing: the bytes buffered are written, the position stays after them.
         api.seek(f, 0, SEEK_CUR);
         api.write("WXYZ", 1, 4, f);
         // The four bytes went to 6 and the position is 10, so going back 50 fails. The "!" that
         // follows must land at 10.
         log += number(api.seek(f, -50, SEEK_CUR));
         log += number(api.tell(f));
         api.write("!", 1, 1, f);
         log += number(api.seek(f, -1, SEEK_END));
         log += number(api.tell(f));
         api.close(f);
         return log;
     }},
    {"fgets_with_room_for_the_terminator_only_or_none",
     [](const file_api &api) {
         std::string log;
         void *f = api.open("a.txt", "rb");
         // With room for one byte there is space for a terminator and no character. Starting from
         // "abc" shows whether that terminator was really stored.
         char text[4] = "abc";
         log += number(api.gets(text, 1, f) == text);
         log += number(text[0]);
         log += number(api.gets(text, 0, f) == nullptr);
         log += number(api.tell(f));
         log += number(api.eof(f));
         log += number(api.error(f));
         api.close(f);
         return log;
     }},
    {"tell_and_seek_in_append_mode_and_items_of_no_size",
     [](const file_api &api) {
         std::string log;
         void *f = api.open("a.txt", "a+b");
         // C leaves the position before the first append open, so the host's answer decides what
         // is expected.
         log += number(api.tell(f));
         api.write("xy", 1, 2, f);
         log += number(api.tell(f));
         // Seeking moves where the next read starts, but append mode still puts written bytes at
         // the end of the file.
         log += number(api.seek(f, 0, SEEK_SET));
         char data[8] = {};
         log += number(static_cast<long>(api.read(data, 1, 4, f)));
         log += std::string(data);
         log += number(api.tell(f));
         api.write("z", 1, 1, f);
         log += number(api.tell(f));
         // A size or a count of 0 must return 0 without touching the file, its end-of-file mark or
         // its error mark.
         log += number(static_cast<long>(api.write("q", 0, 5, f)));
         log += number(static_cast<long>(api.read(data, 5, 0, f)));
         log += number(api.eof(f));
         log += number(api.error(f));
         api.close(f);
         return log;
     }},
    {"write_truncates_and_append_adds_at_the_end",
     [](const file_api &api) {
         void *f = api.open("a.txt", "wb");
         api.write("new", 1, 3, f);
         api.close(f);
         // Appending to the freshly truncated file gives "new+more"; text left over from the
         // original 24 bytes would show in the listing.
         f = api.open("a.txt", "ab");
         api.write("+more", 1, 5, f);
         api.close(f);
         f = api.open("b.txt", "a");
         std::string big(5000, 'z');
         std::string log = number(static_cast<long>(api.write(big.data(), 1, big.size(), f)));
         // Three bytes of "bee" and 5000 more make 5003.
         log += number(api.tell(f));
         api.close(f);
         return log;
     }},
    {"opening_fails_as_the_c_library_says",
     [](const file_api &api) {
         std::string log;
         errno = 0;
         log += number(api.open("missing.txt", "rb") == nullptr) + number(errno);
         errno = 0;
         log += number(api.open("missing.txt", "r+b") == nullptr) + number(errno);
         errno = 0;
         // The x mode refuses a file that exists, and the listing afterwards shows whether a.txt
         // was emptied on the way.
         log += number(api.open("a.txt", "wx") == nullptr) + number(errno);
         // A directory: EISDIR here, EACCES on DOS; either way it is there, not ENOENT.
         errno = 0;
         log += number(api.open("sub", "r+b") == nullptr) + number(errno == ENOENT);
         // Stays behind as an empty file, so the listing also proves that it was created.
         void *f = api.open("fresh.txt", "wx");
         log += number(f != nullptr);
         if (f)
             api.close(f);
         return log;
     }},
    {"rename_replaces_an_existing_file_and_keeps_both_when_the_source_is_missing",
     [](const file_api &api) {
         std::string log;
         void *f = api.open("new.txt", "wb");
         api.write("fresh", 1, 5, f);
         api.close(f);
         // The listing must show a.txt holding "fresh" and no new.txt.
         log += number(api.rename("new.txt", "a.txt"));
         errno = 0;
         // The target must survive a missing source, so it may not be removed before the source is
         // known to exist.
         log += number(api.rename("nothing.txt", "a.txt")) + number(errno);
         errno = 0;
         log += number(api.remove("nothing.txt")) + number(errno);
         log += number(api.remove("b.txt"));
         return log;
     }},
};

// The directory's files, each as name=contents, in name order.
std::string directory_listing(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so without sorting equal directories could give
    // different listings.
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const std::string &name : names)
        listing += name + "=" + file_read(dir + "/" + name) + "\n";
    return listing;
}

std::string case_run(const stream_case &c, const file_api &api, const std::string &dir)
{
    // Each temporary stream is closed at the end of its statement, so the contents are in the file
    // before the case opens it.
    std::ofstream(dir + "/a.txt", std::ios::binary) << "line one\r\nline two\r\nlast";
    std::ofstream(dir + "/b.txt", std::ios::binary) << "bee";
    std::filesystem::create_directory(dir + "/sub");
    char previous[4096];
    EXPECT_NE(getcwd(previous, sizeof previous), nullptr);
    // The cases use bare file names. The working directory belongs to the whole process, so it is
    // put back before the listing and for the tests that follow.
    EXPECT_EQ(chdir(dir.c_str()), 0);
    std::string log = c.run(api);
    EXPECT_EQ(chdir(previous), 0);
    return log + "\n" + directory_listing(dir);
}

TEST(dos_libc_stream, each_case_leaves_the_same_files_and_results_as_the_c_library)
{
    // The calls have to be installed before the first stream is opened.
    stream_startup(&fake_dos);
    for (const stream_case &c : stream_cases) {
        // Fresh directories for each case and each library keep files left by one run out of the
        // next comparison.
        scratch_directory system_dir;
        scratch_directory dos_dir;
        std::string expected = case_run(c, system_api, system_dir.path());
        std::string got = case_run(c, dos_api, dos_dir.path());
        EXPECT_EQ(got, expected) << c.name;
    }
}

TEST(dos_libc_stream, a_read_only_file_opens_for_reading_only_and_is_not_replaced_by_rename)
{
    stream_startup(&fake_dos);
    scratch_directory dir;
    std::string ro = dir.write("RO.TXT", "keep");
    std::string fresh = dir.write("NEW.TXT", "new");
    chmod(ro.c_str(), 0444);
    errno = 0;
    EXPECT_EQ(stream_open(ro.c_str(), "r+b"), nullptr);
    EXPECT_EQ(errno, EACCES);
    // Opening with "wb" would empty the file, so the check further down that it still holds "keep"
    // covers this refusal too.
    EXPECT_EQ(stream_open(ro.c_str(), "wb"), nullptr);
    stream *f = stream_open(ro.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(stream_close(f), 0);
    // The rename must fail as a whole: neither the target's contents nor the source file may be
    // lost.
    EXPECT_EQ(stream_rename(fresh.c_str(), ro.c_str()), -1);
    EXPECT_EQ(file_read(ro), "keep");
    EXPECT_EQ(file_read(fresh), "new");
}

TEST(dos_libc_stream, a_write_the_disk_cannot_take_is_an_error_at_the_flush_and_the_close)
{
    stream_startup(&fake_dos);
    scratch_directory dir;
    std::string path = dir.path() + "/FULL.TXT";
    stream *f = stream_open(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Set after opening and shared by the whole program, so it has to return to -1 or later writes
    // would run out of room too.
    disk_room = 10;
    EXPECT_EQ(stream_write(f, "0123456789abcdef", 1, 16), 16u);   // buffered so far
    // Ten of the sixteen bytes fit. The short count turns into a failed flush, and the error mark
    // stays set on the stream.
    EXPECT_EQ(stream_flush(f), -1);
    EXPECT_EQ(f->error, 1);
    EXPECT_EQ(stream_write(f, std::string(3000, 'x').data(), 1, 3000), 0u);
    EXPECT_EQ(stream_close(f), 0);   // nothing left buffered
    disk_room = -1;
    // The ten bytes that fitted are on the disk, and nothing of the 3000 written later.
    EXPECT_EQ(file_read(path), "0123456789");

    f = stream_open(path.c_str(), "wb");
    disk_room = 2;
    stream_write(f, "abc", 1, 3);
    // Three bytes are buffered and two fit. No flush comes before the close, so its result is the
    // caller's one chance to learn of the loss.
    EXPECT_EQ(stream_close(f), -1);
    disk_room = -1;
}

TEST(dos_libc_stream, every_slot_in_use_gives_null_with_emfile)
{
    stream_startup(&fake_dos);
    scratch_directory dir;
    std::string path = dir.write("A.TXT", "a");
    std::vector<stream *> open;
    // Counting from 3 treats three slots as already taken, so STREAM_LIMIT - 3 opens must succeed
    // and the next must fail.
    for (int i = 3; i < STREAM_LIMIT; i++) {
        open.push_back(stream_open(path.c_str(), "rb"));
        ASSERT_NE(open.back(), nullptr);
    }
    errno = 0;
    EXPECT_EQ(stream_open(path.c_str(), "rb"), nullptr);
    EXPECT_EQ(errno, EMFILE);
    EXPECT_EQ(stream_open(path.c_str(), "rq"), nullptr);
    // The streams are closed so that their slots are free again for whatever runs afterwards in
    // this process.
    for (stream *s : open)
        stream_close(s);
}

}   // namespace
