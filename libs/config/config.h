// config: settings as named groups of string key/value pairs, read from and written to an
// INI-like text file. The configuration owns its groups, and each group its keys and values.
#pragma once

#include <cstdint>
#include <cstdio>

#include "keyvalue.h"

// Values are heap strings owned by the group; keys are the item list's own copies.
struct configuration_group {
    char *comment;     // written verbatim before the header; null for none, never read
    keyvalue *items;   // key -> value string, in order of first creation
};

// Group names and keys are compared exactly; "" names the unnamed group, which holds what
// stands before the first header of a file and is written as "[]".
struct configuration {
    keyvalue *groups;   // name -> configuration_group, in order of first creation
    // 1 once a reading stopped before the end of its file (a line that could not be read or
    // stored, a NUL byte, or a read error): the configuration lacks what followed, so writing it
    // over that file would lose it. Set by configuration_fread, and by a caller that found the
    // file there but could not read it; never cleared.
    int16_t read_incomplete;
};

configuration *configuration_allocate();
void configuration_free(configuration *c);
void configuration_group_free(configuration_group *g);
configuration_group *configuration_get_group(configuration *c, const char *name);
configuration_group *configuration_add_group(configuration *c, const char *name);
const char *configuration_get_value(configuration *c, const char *group_name, const char *key);
const char *configuration_get_value_default(configuration *c, const char *group_name,
                                            const char *key, const char *default_value);
const char *configuration_get_value_long_int(configuration *c, const char *group_name,
                                             const char *key, int32_t *value);
int16_t configuration_set_value(configuration *c, const char *group_name, const char *key,
                                const char *value);
int16_t configuration_set_value_long_int(configuration *c, const char *group_name, const char *key,
                                         int32_t value);
int16_t configuration_parse_apply_keyvalue_string(configuration *c, const char *group_name,
                                                  const char *input);
configuration *configuration_fread(configuration *c, FILE *ifile);
int16_t configuration_fwrite(configuration *c, FILE *ofile);
int16_t configuration_group_write(const char *name, const configuration_group *g, FILE *ofile);
int16_t configuration_item_fwrite(const char *key, const char *value, FILE *ofile);
