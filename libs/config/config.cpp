// config: settings as named groups of string key/value pairs, read from and written to an
// INI-like text file.
#define BRIVANE_SOURCE_PATH "CONFIG/CONFIG"
#include "config.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "assertion.h"
#include "memory.h"

// The characters of group names, keys and values, shared by both scan formats. The '-'
// between '9' and '+' stands for itself: a descending pair is no range to the scanner.
#define CONFIGURATION_NAME_CHARACTERS                                                              \
    " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-+_#'(){}<>.,!?*\""

namespace {

// The read buffer holds 255 characters and a terminator; longer lines come in pieces. The
// name, key and value buffers have the same size, and the widths below keep scans inside.
constexpr int LINE_BUFFER = 256;
// A decimal long with its sign and terminator fits many times over.
constexpr int NUMBER_BUFFER = 36;

// No closing bracket is required and whatever follows the name is ignored.
constexpr char HEADER_FORMAT[] = " [%255[" CONFIGURATION_NAME_CHARACTERS "]] ";
// The value ends at the first character outside the set, normally the line's CR or LF.
constexpr char KEYVALUE_FORMAT[] =
    " %255[" CONFIGURATION_NAME_CHARACTERS "] = %255[" CONFIGURATION_NAME_CHARACTERS "] ";

// A group with no comment and no items; null when memory is exhausted.
configuration_group *group_allocate()
{
    configuration_group *g =
        static_cast<configuration_group *>(memory_allocate(sizeof(configuration_group)));
    if (!g)
        return nullptr;
    g->comment = nullptr;
    g->items = keyvalue_allocate();
    if (!g->items) {
        memory_release(g);
        return nullptr;
    }
    return g;
}

void group_release(void *g) { configuration_group_free(static_cast<configuration_group *>(g)); }

int16_t group_write_action(const char *name, void *g, void *ofile)
{
    return configuration_group_write(name, static_cast<const configuration_group *>(g),
                                     static_cast<FILE *>(ofile));
}

int16_t item_write_action(const char *key, void *value, void *ofile)
{
    return configuration_item_fwrite(key, static_cast<const char *>(value),
                                     static_cast<FILE *>(ofile));
}

// Only spaces: the scan sets hold no other white space.
void trailing_spaces_remove(char *text)
{
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ')
        text[--n] = '\0';
}

}   // namespace

#undef CONFIGURATION_NAME_CHARACTERS

// A new configuration without groups, owned by the caller, who releases it with
// configuration_free; null when memory is exhausted.
configuration *configuration_allocate()
{
    configuration *c = static_cast<configuration *>(memory_allocate(sizeof(configuration)));
    if (!c)
        return nullptr;
    c->groups = keyvalue_allocate();
    if (!c->groups) {
        memory_release(c);
        return nullptr;
    }
    c->read_incomplete = 0;
    return c;
}

// Releases the configuration with every group, item and string in it; every pointer it
// handed out becomes invalid.
void configuration_free(configuration *c)
{
    BRIVANE_ASSERT(c);
    keyvalue_free(c->groups, group_release);
    memory_release(c);
}

// Releases one group that is no longer in a configuration: its items with their values,
// its comment, and the group.
void configuration_group_free(configuration_group *g)
{
    BRIVANE_ASSERT(g);
    BRIVANE_ASSERT(g->items);
    keyvalue_free(g->items, memory_release);
    memory_release(g->comment);
    memory_release(g);
}

// The group called name, or null. The group stays the configuration's.
configuration_group *configuration_get_group(configuration *c, const char *name)
{
    BRIVANE_ASSERT(c);
    BRIVANE_ASSERT(name);
    return static_cast<configuration_group *>(keyvalue_get_value(c->groups, name));
}

// The group called name: the existing one, or a new empty last group under a copy of the
// name. Null when memory is exhausted, and then the configuration is unchanged.
configuration_group *configuration_add_group(configuration *c, const char *name)
{
    BRIVANE_ASSERT(c);
    BRIVANE_ASSERT(name);
    configuration_group *g = configuration_get_group(c, name);
    if (g)
        return g;
    g = group_allocate();
    if (!g)
        return nullptr;
    if (!keyvalue_set_value(c->groups, name, g)) {
        configuration_group_free(g);
        return nullptr;
    }
    return g;
}

// The value string stored under group_name and key, or null when either is missing. The
// string stays the configuration's and is valid until the value is replaced or the
// configuration released.
const char *configuration_get_value(configuration *c, const char *group_name, const char *key)
{
    BRIVANE_ASSERT(c);
    BRIVANE_ASSERT(group_name);
    BRIVANE_ASSERT(key);
    configuration_group *g = configuration_get_group(c, group_name);
    if (!g)
        return nullptr;
    return static_cast<const char *>(keyvalue_get_value(g->items, key));
}

// As configuration_get_value, but default_value itself (may be null; never copied nor
// stored) when the group or the key is missing.
const char *configuration_get_value_default(configuration *c, const char *group_name,
                                            const char *key, const char *default_value)
{
    BRIVANE_ASSERT(c);
    BRIVANE_ASSERT(group_name);
    BRIVANE_ASSERT(key);
    const char *text = configuration_get_value(c, group_name, key);
    return text ? text : default_value;
}

// Reads the stored value as a decimal number (leading white space, a sign, digits, anything
// after ignored), stores it through value and returns the value string. Returns null and
// leaves *value untouched when the value is missing, holds no number or holds one outside
// the signed 32-bit range.
const char *configuration_get_value_long_int(configuration *c, const char *group_name,
                                             const char *key, int32_t *value)
{
    BRIVANE_ASSERT(c);
    BRIVANE_ASSERT(group_name);
    BRIVANE_ASSERT(key);
    BRIVANE_ASSERT(value);
    const char *text = configuration_get_value(c, group_name, key);
    if (!text)
        return nullptr;
    // strtol, not sscanf: C leaves a number too large for sscanf's type undefined, while
    // strtol reports it. A long is 32 bits on DOS and 64 here; ERANGE and the check of the
    // 32-bit range together make every out-of-range number no number on both.
    const int saved_errno = errno;
    errno = 0;
    char *end = nullptr;
    const long number = std::strtol(text, &end, 10);
    const bool out_of_range = errno == ERANGE || number < INT32_MIN || number > INT32_MAX;
    errno = saved_errno;
    if (end == text || out_of_range)
        return nullptr;
    *value = static_cast<int32_t>(number);
    return text;
}

// Stores a copy of value under group_name and key, creating the group and the item when
// missing and releasing a value it replaces. Returns 1, or 0 when memory is exhausted, and
// then the configuration is as it was: no new group, no new item, the old value in place.
int16_t configuration_set_value(configuration *c, const char *group_name, const char *key,
                                const char *value)
{
    BRIVANE_ASSERT(c);
    BRIVANE_ASSERT(group_name);
    BRIVANE_ASSERT(key);
    BRIVANE_ASSERT(value);
    // The copy comes first so that no step after the item exists can fail: an item left
    // with a null value would be written as "key=", which stops the next reading.
    char *copy = memory_string_copy(value);
    if (!copy)
        return 0;
    configuration_group *g = configuration_get_group(c, group_name);
    const bool new_group = g == nullptr;
    if (new_group) {
        g = group_allocate();
        if (!g) {
            memory_release(copy);
            return 0;
        }
    }
    // A new group is registered only once its item exists, so that failing leaves no empty
    // group behind.
    keyvalue_item *item = keyvalue_add_item(g->items, key);
    if (!item || (new_group && !keyvalue_set_value(c->groups, group_name, g))) {
        memory_release(copy);
        if (new_group)
            configuration_group_free(g);
        return 0;
    }
    memory_release(item->value);
    item->value = copy;
    return 1;
}

// Stores value as decimal text through configuration_set_value and returns its result.
int16_t configuration_set_value_long_int(configuration *c, const char *group_name, const char *key,
                                         int32_t value)
{
    BRIVANE_ASSERT(c);
    BRIVANE_ASSERT(group_name);
    BRIVANE_ASSERT(key);
    char text[NUMBER_BUFFER];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
    return configuration_set_value(c, group_name, key, text);
}

// Stores one "key = value" line in the group called group_name: leading white space and
// the spaces around the key, around "=" and after the value are dropped, and the value
// ends at the first character outside the name characters. Returns 1 when stored; 0 when
// the line has no "=", begins with it, is longer than 255 characters, has no key or no
// value, or memory is exhausted, and then the configuration is unchanged.
int16_t configuration_parse_apply_keyvalue_string(configuration *c, const char *group_name,
                                                  const char *input)
{
    BRIVANE_ASSERT(c);
    BRIVANE_ASSERT(group_name);
    BRIVANE_ASSERT(input);
    if (input[0] == '=' || !std::strchr(input, '='))
        return 0;
    if (std::strlen(input) >= static_cast<size_t>(LINE_BUFFER))
        return 0;
    char key[LINE_BUFFER];
    char value[LINE_BUFFER];
    if (std::sscanf(input, KEYVALUE_FORMAT, key, value) != 2)
        return 0;
    trailing_spaces_remove(key);
    trailing_spaces_remove(value);
    return configuration_set_value(c, group_name, key, value);
}

// Reads settings from ifile (opened by the caller) into c, or into a new configuration when
// c is null. Blank lines and ";" comments are skipped and not kept; items before the first
// header go to the unnamed group. Reading stops silently at the end of the file or at the
// first header or key/value line that cannot be read or stored, at a line that starts with a
// NUL byte, or at a read error; what came before stays, and stopping before the end sets
// read_incomplete. Returns the configuration
// read into (the caller owns a new one), or null only when a new one cannot be allocated.
configuration *configuration_fread(configuration *c, FILE *ifile)
{
    BRIVANE_ASSERT(ifile);
    if (!c) {
        c = configuration_allocate();
        if (!c)
            return nullptr;
    }
    char line[LINE_BUFFER];
    char group_name[LINE_BUFFER] = "";
    while (std::fgets(line, sizeof line, ifile)) {
        // A line that starts with a NUL holds no text, yet it is no blank line either: an
        // endless run of them (a device, a sparse file) would never end the reading.
        if (line[0] == '\0') {
            c->read_incomplete = 1;
            break;
        }
        const char *p = line + std::strspn(line, " \t");
        if (*p == '\0' || *p == '\r' || *p == '\n' || *p == ';')
            continue;
        if (*p == '[') {
            // A group comes into being with its first item, not with its header.
            if (p[1] == ']')
                group_name[0] = '\0';
            else if (std::sscanf(p, HEADER_FORMAT, group_name) != 1) {
                c->read_incomplete = 1;
                break;
            }
            continue;
        }
        if (!configuration_parse_apply_keyvalue_string(c, group_name, p)) {
            c->read_incomplete = 1;
            break;
        }
    }
    // fgets gives null alike at the end and at a read error; only the error loses lines.
    if (std::ferror(ifile))
        c->read_incomplete = 1;
    return c;
}

// Writes every group in order to ofile (opened by the caller) and returns 1 when every group
// was written. Output errors are left to the caller, who checks the stream.
int16_t configuration_fwrite(configuration *c, FILE *ofile)
{
    BRIVANE_ASSERT(c);
    BRIVANE_ASSERT(ofile);
    return keyvalue_for_each_parameter(c->groups, group_write_action, ofile);
}

// Writes one group: its comment verbatim, the header "[name]", its items in order and an
// empty line, each line ended by CR LF. Returns 1 when every item was written.
int16_t configuration_group_write(const char *name, const configuration_group *g, FILE *ofile)
{
    BRIVANE_ASSERT(name);
    BRIVANE_ASSERT(g);
    BRIVANE_ASSERT(g->items);
    BRIVANE_ASSERT(ofile);
    if (g->comment)
        std::fprintf(ofile, "%s", g->comment);
    std::fprintf(ofile, "[%s]\r\n", name);
    int16_t written = keyvalue_for_each_parameter(g->items, item_write_action, ofile);
    std::fprintf(ofile, "\r\n");
    return written;
}

// Writes "key=value" and CR LF; a null value is written as empty. Always returns 1.
int16_t configuration_item_fwrite(const char *key, const char *value, FILE *ofile)
{
    BRIVANE_ASSERT(key);
    BRIVANE_ASSERT(ofile);
    std::fprintf(ofile, "%s=%s\r\n", key, value ? value : "");
    return 1;
}
