// Tests of the configuration: reading the settings file line by line, the key/value lines and
// their character set, getters and setters, writing, and running out of memory.
#include "config.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "memory.h"
#include "support.h"

namespace {

// The characters of names, keys and values; everything else ends a name.
const std::string NAME_CHARACTERS =
    " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-+_#'(){}<>.,!?*\"";

// The set has no =, :, ;, backslash, square bracket or tab. That is why = ends a key, ] ends a
// header name and a DOS path stops after its drive letter. The blank is in the set, so names may
// hold spaces.
bool in_name_characters(char ch) { return NAME_CHARACTERS.find(ch) != std::string::npos; }

// Passes the text through a temporary file, which is opened in binary, so CR LF arrives unchanged.
// The rewind is needed between writing and reading the same stream. The result is whatever
// configuration_fread gave: c itself, or for a null c a new configuration that the caller must
// free.
configuration *read_text(configuration *c, const std::string &text)
{
    FILE *f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    configuration *read = configuration_fread(c, f);
    std::fclose(f);
    return read;
}

// Gives the exact bytes the configuration is written as, line endings included; the tests compare
// whole configurations through this text. The position after writing is the length to read back,
// so it must be taken before the rewind.
std::string written(configuration *c)
{
    FILE *f = std::tmpfile();
    EXPECT_EQ(configuration_fwrite(c, f), 1);
    std::string bytes(static_cast<size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    bytes.resize(n);
    return bytes;
}

// In the dying child the assertion report goes to standard error, where the death test
// looks for the module and the expression.
void report_on_stderr()
{
    // Text still buffered for the old standard output has to leave before descriptor 1 changes, or
    // it would come out on standard error too.
    std::fflush(stdout);
    dup2(2, 1);
}

}   // namespace

// Gives each test an empty configuration c. The base class is set up before c is allocated and
// torn down after c is freed. Tests that go through a table mostly make a fresh configuration for
// each row instead, so that one row's groups don't show up in the next.
class config_test : public fresh_state {
protected:
    configuration *c = nullptr;
    void SetUp() override
    {
        fresh_state::SetUp();
        c = configuration_allocate();
        ASSERT_NE(c, nullptr);
    }
    void TearDown() override
    {
        configuration_free(c);
        fresh_state::TearDown();
    }
};

// file is the text to read and rewritten what writing gives afterwards. In the test of unreadable
// lines both are fragments: file is put between two good pieces, and rewritten is just what the
// fragment adds to group g.
struct file_case {
    const char *what;
    std::string file;
    std::string rewritten;
};

// Writing brings every input to one form: CR LF endings, no comments, no blanks around keys and
// values, an empty line after each group. For path=C:\GAMES\DOOM the value stops at the colon,
// giving path=C, and the next line is still read: leftovers after a value are no error. The
// 255-character line is 2 for a= plus 253.
TEST_F(config_test, file_read_and_written_again_keeps_groups_and_items_in_order)
{
    const file_case cases[] = {
        {"empty file", "", ""},
        {"comments and blank lines are skipped",
         "; settings\r\n\r\n \t \r\n[g]\r\n  ; indented\r\n\ta=1\r\n", "[g]\r\na=1\r\n\r\n"},
        {"items before any header are the unnamed group's", "a=1\r\n[g]\r\nb=2\r\n",
         "[]\r\na=1\r\n\r\n[g]\r\nb=2\r\n\r\n"},
        {"[] selects the unnamed group, also indented", "[g]\r\na=1\r\n  []\r\nb=2\r\n",
         "[g]\r\na=1\r\n\r\n[]\r\nb=2\r\n\r\n"},
        {"blanks around key, = and value go, inner spaces stay",
         " \t two words \t=\t some value  \r\n", "[]\r\ntwo words=some value\r\n\r\n"},
        {"LF endings and a last line without one", "[g]\na=1\nb=2", "[g]\r\na=1\r\nb=2\r\n\r\n"},
        {"a DOS path is cut at the colon", "path=C:\\GAMES\\DOOM\r\nnext=1\r\n",
         "[]\r\npath=C\r\nnext=1\r\n\r\n"},
        {"a value is cut at a backslash", "dir=GAMES\\DOOM\r\n", "[]\r\ndir=GAMES\r\n\r\n"},
        {"the rest after the value is ignored", "a=1 ; one\r\n", "[]\r\na=1\r\n\r\n"},
        {"spaces inside a header stay", "[ my group ]\r\na=1\r\n", "[ my group ]\r\na=1\r\n\r\n"},
        {"a header needs no closing bracket", "[g\r\na=1\r\n", "[g]\r\na=1\r\n\r\n"},
        {"words after the header are ignored", "[g] and more\r\na=1\r\n", "[g]\r\na=1\r\n\r\n"},
        {"a header name ends outside the set", "[g:x]\r\na=1\r\n", "[g]\r\na=1\r\n\r\n"},
        {"a header without items makes no group", "[empty]\r\n[g]\r\na=1\r\n",
         "[g]\r\na=1\r\n\r\n"},
        {"a repeated key keeps its place and its last value", "[g]\r\na=1\r\nb=2\r\na=3\r\n",
         "[g]\r\na=3\r\nb=2\r\n\r\n"},
        {"a repeated header continues its group",
         "[g]\r\na=1\r\n[h]\r\nx=1\r\n[g]\r\nb=2\r\na=4\r\n",
         "[g]\r\na=4\r\nb=2\r\n\r\n[h]\r\nx=1\r\n\r\n"},
        {"names differ by case", "[G]\r\na=1\r\nA=2\r\n[g]\r\na=3\r\n",
         "[G]\r\na=1\r\nA=2\r\n\r\n[g]\r\na=3\r\n\r\n"},
        {"a line of 255 characters is read whole", "a=" + std::string(253, 'x') + "\r\nb=2\r\n",
         "[]\r\na=" + std::string(253, 'x') + "\r\nb=2\r\n\r\n"},
    };
    for (const file_case &fc : cases) {
        SCOPED_TRACE(fc.what);
        configuration *fresh = configuration_allocate();
        ASSERT_EQ(read_text(fresh, fc.file), fresh);
        EXPECT_EQ(written(fresh), fc.rewritten);
        EXPECT_EQ(fresh->read_incomplete, 0);
        configuration_free(fresh);
    }
}

// What was read before the bad line stays, and nothing after it is taken, so group h must be
// missing from the output. The call still returns the configuration; read_incomplete is the sign
// that the file was not read to its end.
TEST_F(config_test, reading_stops_at_the_first_line_it_cannot_read)
{
    const std::string before = "[g]\r\na=1\r\n";
    const std::string after = "[h]\r\nz=9\r\n";
    // The long line has 302 characters. Its first 255 are b= and 253 x, which are stored; the
    // other 47 have no = and stop the reading.
    const file_case cases[] = {
        {"empty value", "b=\r\n", ""},
        {"value of blanks only", "b= \t \r\n", ""},
        {"value outside the set", "b=:1\r\n", ""},
        {"line beginning with =", "=3\r\n", ""},
        {"indented line beginning with =", "  =3\r\n", ""},
        {"line without =", "just words\r\n", ""},
        {"key with a colon", "c:d=3\r\n", ""},
        {"key going on after a tab", "c\td=3\r\n", ""},
        {"header beginning outside the set", "[:g]\r\n", ""},
        {"header beginning with a tab", "[\tg]\r\n", ""},
        {"bracket alone", "[\r\n", ""},
        // The piece after the first 255 characters is a line of its own, without "=".
        {"line longer than 255 characters", "b=" + std::string(300, 'x') + "\r\n",
         "b=" + std::string(253, 'x') + "\r\n"},
    };
    for (const file_case &fc : cases) {
        SCOPED_TRACE(fc.what);
        configuration *fresh = configuration_allocate();
        ASSERT_EQ(read_text(fresh, before + fc.file + after), fresh);
        // The last line break is the empty line that closes group g, so a row's rewritten text
        // falls inside that group.
        EXPECT_EQ(written(fresh), "[g]\r\na=1\r\n" + fc.rewritten + "\r\n");
        EXPECT_EQ(fresh->read_incomplete, 1);
        configuration_free(fresh);
    }
}

TEST_F(config_test, reading_adds_to_what_the_configuration_holds)
{
    configuration_set_value(c, "g", "a", "0");
    configuration_set_value(c, "g", "keep", "k");
    EXPECT_EQ(read_text(c, ""), c);
    EXPECT_EQ(written(c), "[g]\r\na=0\r\nkeep=k\r\n\r\n");
    // The new a replaces the old one in its place, while b goes behind keep and h behind g. An
    // existing group is extended, not replaced.
    EXPECT_EQ(read_text(c, "[g]\r\nb=1\r\na=2\r\n[h]\r\nx=3\r\n"), c);
    EXPECT_EQ(written(c), "[g]\r\na=2\r\nkeep=k\r\nb=1\r\n\r\n[h]\r\nx=3\r\n\r\n");
}

TEST_F(config_test, reading_without_a_configuration_makes_one_unless_memory_is_exhausted)
{
    configuration *made = read_text(nullptr, "[g]\r\na=1\r\n");
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(configuration_get_value(made, "g", "a"), "1");
    configuration_free(made);
    // The configuration and its group list.
    for (unsigned long n = 1; n <= 2; n++) {
        // n picks which of the coming allocations fails, counted from 1.
        memory_fail_allocation(n);
        EXPECT_EQ(read_text(nullptr, "[g]\r\na=1\r\n"), nullptr) << n;
    }
}

// Fails each allocation of the reading in turn until one run gets through the whole file. The
// result must be one of the states in prefixes, so a group or an item is stored completely or not
// at all, and a later failure must never keep less than an earlier one.
TEST_F(config_test, running_out_of_memory_while_reading_keeps_the_lines_before)
{
    const std::string file = "[g]\r\na=1\r\nb=2\r\n[h]\r\nc=3\r\n";
    // No state shows [h] without an item: when c=3 cannot be stored, the group made for it must
    // not remain either.
    const std::vector<std::string> prefixes = {
        "",
        "[g]\r\na=1\r\n\r\n",
        "[g]\r\na=1\r\nb=2\r\n\r\n",
        "[g]\r\na=1\r\nb=2\r\n\r\n[h]\r\nc=3\r\n\r\n",
    };
    size_t reached = 0;
    for (unsigned long n = 1; reached + 1 < prefixes.size(); n++) {
        SCOPED_TRACE(n);
        // Ends the test if the whole file is never read, which would otherwise keep the loop
        // going.
        ASSERT_LT(n, 100u);
        configuration *fresh = configuration_allocate();
        memory_fail_allocation(n);
        read_text(fresh, file);
        // Turned off before writing, so that the failure can hit the reading alone.
        memory_fail_allocation(0);
        std::string out = written(fresh);
        // Finds which state the output matches; i equal to prefixes.size() means none of them,
        // such as a group without its item.
        size_t i = 0;
        while (i < prefixes.size() && prefixes[i] != out)
            i++;
        ASSERT_LT(i, prefixes.size()) << out;
        EXPECT_GE(i, reached);
        // Only the whole file counts as read; a line dropped for want of memory is lost.
        EXPECT_EQ(fresh->read_incomplete, i + 1 < prefixes.size() ? 1 : 0);
        reached = i;
        configuration_free(fresh);
    }
}

TEST_F(config_test, read_error_marks_the_reading_incomplete_and_a_later_whole_file_keeps_it)
{
    // A directory opens as a stream on this C library, and its first read fails.
    scratch_directory dir;
    // The stream opens, so the fault first shows at the read. Without the flag this would look the
    // same as an empty file, since configuration_fread returns c for both.
    FILE *f = std::fopen(dir.path().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(configuration_fread(c, f), c);
    std::fclose(f);
    EXPECT_EQ(c->read_incomplete, 1);
    read_text(c, "[g]\r\na=1\r\n");
    EXPECT_EQ(c->read_incomplete, 1);
    EXPECT_STREQ(configuration_get_value(c, "g", "a"), "1");
}

// stored is the result expected from the parser, 1 or 0; key and value are null in the rows that
// are refused.
struct line_case {
    const char *input;
    int16_t stored;
    const char *key;
    const char *value;
};

TEST_F(config_test, key_value_line_is_stored_with_its_blanks_trimmed_or_refused)
{
    // 2 + 253 = 255 characters is the longest line taken. One more and the whole line is refused,
    // whereas reading a file would store the first 255 and treat the rest as another line.
    const std::string longest = "k=" + std::string(253, 'v');
    const std::string too_long = longest + "v";
    // In a=1=2 the second = ends a value that has already begun, leaving 1. In a==1 it stands
    // where the value should begin, so there is no value and the line is refused.
    const line_case cases[] = {
        {"a=1", 1, "a", "1"},
        {"  a  =  1  ", 1, "a", "1"},
        {"a b = c d \r\n", 1, "a b", "c d"},
        {"\"q\" = (x, y)!?\r\n", 1, "\"q\"", "(x, y)!?"},
        {"a=1=2", 1, "a", "1"},
        {longest.c_str(), 1, "k", longest.c_str() + 2},
        {too_long.c_str(), 0, nullptr, nullptr},
        {"=1", 0, nullptr, nullptr},
        {" =1", 0, nullptr, nullptr},
        {"a", 0, nullptr, nullptr},
        {"a=", 0, nullptr, nullptr},
        {"a=  \t\r\n", 0, nullptr, nullptr},
        {"a==1", 0, nullptr, nullptr},
        {"a:b=1", 0, nullptr, nullptr},
        {"a=:1", 0, nullptr, nullptr},
    };
    for (const line_case &lc : cases) {
        SCOPED_TRACE(lc.input);
        configuration *fresh = configuration_allocate();
        EXPECT_EQ(configuration_parse_apply_keyvalue_string(fresh, "g", lc.input), lc.stored);
        if (lc.stored) {
            EXPECT_STREQ(configuration_get_value(fresh, "g", lc.key), lc.value);
            EXPECT_EQ(llist_length(&configuration_get_group(fresh, "g")->items->items), 1u);
        } else {
            // A refused line must not leave an empty group behind.
            EXPECT_EQ(configuration_get_group(fresh, "g"), nullptr);
        }
        configuration_free(fresh);
    }
}

TEST_F(config_test, names_keys_and_values_are_made_of_exactly_the_name_characters)
{
    // Starts at 1 because a zero byte would end the C string. Each byte is placed between a and b,
    // where trimming cannot remove it.
    for (int byte = 1; byte < 256; byte++) {
        const char ch = static_cast<char>(byte);
        SCOPED_TRACE(byte);
        const bool in_set = in_name_characters(ch);
        configuration *fresh = configuration_allocate();

        // A character outside the set cuts the value but does not refuse the line: a:b is stored
        // as a.
        const std::string value_line = std::string("v=a") + ch + "b";
        EXPECT_EQ(configuration_parse_apply_keyvalue_string(fresh, "g", value_line.c_str()), 1);
        EXPECT_STREQ(configuration_get_value(fresh, "g", "v"),
                     (in_set ? std::string("a") + ch + "b" : std::string("a")).c_str());

        // "a=b=1" is the key a with the value b.
        if (ch != '=') {
            // A key is stricter than a value: an outside character between its letters makes the
            // line refused, not the key shorter.
            const std::string key_line = std::string("a") + ch + "b=1";
            EXPECT_EQ(configuration_parse_apply_keyvalue_string(fresh, "g", key_line.c_str()),
                      in_set ? 1 : 0);
            if (in_set) {
                const std::string key = std::string("a") + ch + "b";
                EXPECT_STREQ(configuration_get_value(fresh, "g", key.c_str()), "1");
            }
        }

        // A line break inside the brackets would end the header line.
        if (ch != '\r' && ch != '\n') {
            read_text(fresh, std::string("[a") + ch + "b]\r\nk=1\r\n");
            // A header name is cut like a value, so [a:b] selects group a and the item below it
            // still lands there.
            const std::string group = in_set ? std::string("a") + ch + "b" : std::string("a");
            EXPECT_STREQ(configuration_get_value(fresh, group.c_str(), "k"), "1");
        }
        configuration_free(fresh);
    }
}

TEST_F(config_test, getters_give_null_or_the_default_for_a_missing_group_or_key)
{
    configuration_set_value(c, "g", "a", "1");
    const char *fallback = "fallback";
    EXPECT_STREQ(configuration_get_value(c, "g", "a"), "1");
    EXPECT_EQ(configuration_get_value(c, "h", "a"), nullptr);
    EXPECT_EQ(configuration_get_value(c, "g", "b"), nullptr);
    // These compare pointers, not text: the default comes back as the very pointer passed in, and
    // a null default is allowed.
    EXPECT_EQ(configuration_get_value_default(c, "h", "a", fallback), fallback);
    EXPECT_EQ(configuration_get_value_default(c, "g", "b", fallback), fallback);
    EXPECT_EQ(configuration_get_value_default(c, "g", "b", nullptr), nullptr);
    EXPECT_EQ(configuration_get_value_default(c, "g", "a", fallback),
              configuration_get_value(c, "g", "a"));
    // The 77 shows that a failed lookup leaves the caller's number alone, so a default can be put
    // there beforehand.
    int32_t number = 77;
    EXPECT_EQ(configuration_get_value_long_int(c, "h", "a", &number), nullptr);
    EXPECT_EQ(configuration_get_value_long_int(c, "g", "b", &number), nullptr);
    EXPECT_EQ(number, 77);
}

struct number_case {
    const char *text;
    bool read;
    int32_t number;
};

// Reading takes the longest decimal start and ignores the rest, so 12abc is 12 and 0x10 is 0. The
// range check has to come before narrowing to 32 bits: 4294967297 is 2^32 + 1 and would wrap to 1.
TEST_F(config_test, value_reads_as_a_number_only_when_it_starts_with_one_in_range)
{
    const number_case cases[] = {
        {"-5", true, -5},
        {"42", true, 42},
        {"  7", true, 7},
        {"+8", true, 8},
        {"12abc", true, 12},
        {"1x", true, 1},
        {"007", true, 7},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"abc", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"x1", false, 0},
        // Too big for 32 bits: a wrapped number would be wrong.
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"4294967297", false, 0},
        {"99999999999999999999999", false, 0},
        // Out of range is no number on both builds, whether their long has 32 bits or 64.
        {"99999999999", false, 0},
        {"-99999999999", false, 0},
        {"9223372036854775808", false, 0},
        {"+2147483647", true, INT32_MAX},
        {"\t-9", true, -9},
        {"9-+", true, 9},
        {"+-1", false, 0},
        {"0x10", true, 0},
    };
    for (const number_case &nc : cases) {
        SCOPED_TRACE(nc.text);
        // Set directly, because a key and value line would refuse the empty and blank texts.
        ASSERT_EQ(configuration_set_value(c, "g", "n", nc.text), 1);
        int32_t number = 1234;
        const char *text = configuration_get_value_long_int(c, "g", "n", &number);
        if (nc.read) {
            // Success gives back the stored text itself, so the result serves both as the flag and
            // as the string.
            EXPECT_EQ(text, configuration_get_value(c, "g", "n"));
            EXPECT_EQ(number, nc.number);
        } else {
            EXPECT_EQ(text, nullptr);
            EXPECT_EQ(number, 1234);
        }
    }
}

TEST_F(config_test, number_is_stored_as_decimal_text_and_reads_back)
{
    // INT32_MIN is the hard one: its magnitude, 2147483648, does not fit in an int32_t.
    for (int32_t n : {-5, 0, 1, INT32_MAX, INT32_MIN}) {
        ASSERT_EQ(configuration_set_value_long_int(c, "g", "n", n), 1);
        EXPECT_STREQ(configuration_get_value(c, "g", "n"), std::to_string(n).c_str());
        int32_t back = 0;
        EXPECT_NE(configuration_get_value_long_int(c, "g", "n", &back), nullptr);
        EXPECT_EQ(back, n);
    }
}

TEST_F(config_test, set_value_copies_replaces_and_creates_groups_and_keys_in_order)
{
    char text[] = "one";
    EXPECT_EQ(configuration_set_value(c, "g", "a", text), 1);
    // Changing the caller's buffer after the call shows that the configuration kept a copy.
    text[0] = 'X';
    EXPECT_STREQ(configuration_get_value(c, "g", "a"), "one");
    EXPECT_EQ(configuration_set_value(c, "", "z", "0"), 1);
    EXPECT_EQ(configuration_set_value(c, "g", "b", "two"), 1);
    // The replaced value is released; LeakSanitizer would report it otherwise.
    EXPECT_EQ(configuration_set_value(c, "g", "a", "uno"), 1);
    // Groups are written in the order they were made, so the unnamed group follows g, and the
    // replaced a stays ahead of b.
    EXPECT_EQ(written(c), "[g]\r\na=uno\r\nb=two\r\n\r\n[]\r\nz=0\r\n\r\n");
}

struct setting_case {
    const char *what;
    const char *group;
    const char *key;
};

// Fails the first allocation, then the second and so on, until a call succeeds. The three rows
// need different allocations: a group with its item, an item alone, or just a new value.
TEST_F(config_test, set_value_out_of_memory_leaves_the_configuration_as_it_was)
{
    const setting_case cases[] = {
        {"new group", "h", "x"},
        {"new key in a present group", "g", "b"},
        {"present key", "g", "a"},
    };
    for (const setting_case &sc : cases) {
        SCOPED_TRACE(sc.what);
        configuration *fresh = configuration_allocate();
        configuration_set_value(fresh, "g", "a", "1");
        // Kept as a pointer, so that the check below also notices a value that was released and
        // stored again with the same text. It is not used after the successful call, which may
        // replace that value.
        const char *old = configuration_get_value(fresh, "g", "a");
        const std::string before = written(fresh);
        unsigned long n = 1;
        for (;; n++) {
            ASSERT_LT(n, 100u);
            memory_fail_allocation(n);
            const int16_t stored = configuration_set_value_long_int(fresh, sc.group, sc.key, 2);
            memory_fail_allocation(0);
            if (stored)
                break;
            EXPECT_EQ(written(fresh), before) << n;
            EXPECT_EQ(configuration_get_value(fresh, "g", "a"), old) << n;
        }
        // At least one call must have failed, or the checks in the loop never ran.
        EXPECT_GT(n, 1u);
        EXPECT_STREQ(configuration_get_value(fresh, sc.group, sc.key), "2");
        configuration_free(fresh);
    }
}

TEST_F(config_test, add_group_returns_the_present_group_or_a_new_empty_one)
{
    configuration_set_value(c, "g", "a", "1");
    configuration_group *g = configuration_get_group(c, "g");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(configuration_add_group(c, "g"), g);

    // Unlike a header without items in a file, this call makes the group at once, and it is
    // written as a header followed by an empty line.
    configuration_group *h = configuration_add_group(c, "h");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(configuration_get_group(c, "h"), h);
    EXPECT_EQ(h->comment, nullptr);
    EXPECT_EQ(llist_is_empty(&h->items->items), 1);
    EXPECT_EQ(written(c), "[g]\r\na=1\r\n\r\n[h]\r\n\r\n");
}

TEST_F(config_test, add_group_out_of_memory_leaves_nothing_behind)
{
    configuration_set_value(c, "g", "a", "1");
    const std::string before = written(c);
    unsigned long n = 1;
    // After each failure the group must be neither findable nor written. The call that succeeds
    // ends the loop, and its group is freed with c.
    for (;; n++) {
        ASSERT_LT(n, 100u);
        memory_fail_allocation(n);
        configuration_group *h = configuration_add_group(c, "h");
        memory_fail_allocation(0);
        if (h)
            break;
        EXPECT_EQ(configuration_get_group(c, "h"), nullptr);
        EXPECT_EQ(written(c), before);
    }
    EXPECT_GT(n, 1u);
}

using configuration_allocate_test = fresh_state;

// Uses the plain base fixture, since config_test would already allocate a configuration of its
// own. The two allocations are the configuration and its group list.
TEST_F(configuration_allocate_test, gives_null_when_memory_is_exhausted)
{
    for (unsigned long n = 1; n <= 2; n++) {
        memory_fail_allocation(n);
        EXPECT_EQ(configuration_allocate(), nullptr) << n;
    }
}

TEST_F(config_test, written_file_has_each_group_header_items_and_an_empty_line)
{
    configuration_set_value(c, "g1", "a", "1");
    configuration_set_value(c, "g1", "b", "2");
    configuration_set_value(c, "g2", "x", "3");
    EXPECT_EQ(written(c), "[g1]\r\na=1\r\nb=2\r\n\r\n[g2]\r\nx=3\r\n\r\n");
}

// The comment is written as it stands, so it has to bring its own semicolon and line break. An
// item added by key alone has a null value and is written as unset= with nothing after it.
TEST_F(config_test, written_group_has_its_comment_first_and_null_values_empty)
{
    configuration_group *g = configuration_add_group(c, "g");
    g->comment = memory_string_copy("; made by hand\r\n");
    keyvalue_add_item(g->items, "unset");
    configuration_set_value(c, "g", "a", "1");
    EXPECT_EQ(written(c), "; made by hand\r\n[g]\r\nunset=\r\na=1\r\n\r\n");
}

// Holds for texts made of name characters, as the others would be cut on reading. The blanks
// around the group name survive because headers are not trimmed; at the ends of a key or value
// they would be lost.
TEST_F(config_test, written_file_reads_back_to_the_same_configuration)
{
    configuration_set_value(c, "", "top", "level");
    configuration_set_value(c, " spaced group ", "two words", "a \"quoted\" (value), 1+1!");
    configuration_set_value_long_int(c, "brivane", "n", -12);
    const std::string first = written(c);
    configuration *again = read_text(nullptr, first);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(written(again), first);
    configuration_free(again);
}

// Each call runs in a child process, which must exit with 255 and report the argument's name. The
// reports are regular expressions, so the bracket before the name is escaped; it closes the number
// in the report.
TEST_F(config_test, null_arguments_fail_the_assertion_naming_the_argument)
{
    struct death_case {
        std::function<void()> call;
        const char *report;
    };
    const death_case cases[] = {
        {[] { configuration_free(nullptr); }, "CONFIG/CONFIG \\([0-9]+\\) c : configuration_free"},
        {[this] { configuration_get_group(c, nullptr); }, "\\) name : "},
        {[this] { configuration_get_value(c, nullptr, "k"); }, "\\) group_name : "},
        {[this] { configuration_set_value(c, "g", nullptr, "v"); }, "\\) key : "},
        {[this] { configuration_set_value(c, "g", "k", nullptr); }, "\\) value : "},
        {[this] { configuration_get_value_long_int(c, "g", "k", nullptr); }, "\\) value : "},
        {[this] { configuration_parse_apply_keyvalue_string(c, "g", nullptr); }, "\\) input : "},
        {[this] { configuration_fread(c, nullptr); }, "\\) ifile : "},
        {[this] { configuration_fwrite(c, nullptr); }, "\\) ofile : "},
        {[] { configuration_group_write("g", nullptr, stdout); }, "\\) g : "},
        {[] {
             // The group itself is not null here, so the check on g passes and the one on its
             // items is reached.
             configuration_group bare{nullptr, nullptr};
             configuration_group_write("g", &bare, stdout);
         },
         "\\) g->items : "},
        {[] { configuration_group_free(nullptr); }, "\\) g : configuration_group_free"},
    };
    for (const death_case &dc : cases) {
        // The redirection happens inside the statement, so it changes the child's output and not
        // that of the test program.
        EXPECT_EXIT(
            {
                report_on_stderr();
                dc.call();
            },
            ::testing::ExitedWithCode(255), dc.report);
    }
}
