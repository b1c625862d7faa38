// keyvalue: an ordered list of entries, each a string key and an untyped value, the building
// block of the settings. Each entry owns a copy of its key; the values belong to the owner of
// the list, who says at release time whether they go too.
#pragma once

#include <cstdint>

#include "llist.h"

// One entry. Keys are compared exactly, byte for byte; an entry whose key is null is never
// found by a lookup.
struct keyvalue_item {
    char *key;     // heap copy owned by the entry
    void *value;   // stored as passed, never interpreted; null for a new entry
};

// Every node's data is a keyvalue_item. Entries keep the order in which their keys were
// first added, and no key has two entries.
struct keyvalue {
    llist items;
};

using keyvalue_release = void (*)(void *value);
// Returns non-zero to go on, 0 to stop the walk.
using keyvalue_action = int16_t (*)(const char *key, void *value, void *parameter);

keyvalue *keyvalue_allocate();
llist_item *keyvalue_get_llist_item(keyvalue *kv, const char *key);
keyvalue_item *keyvalue_get_item(keyvalue *kv, const char *key);
void *keyvalue_get_value(keyvalue *kv, const char *key);
keyvalue_item *keyvalue_add_item(keyvalue *kv, const char *key);
int16_t keyvalue_set_value(keyvalue *kv, const char *key, void *value);
void keyvalue_item_free(keyvalue_item *kvi, keyvalue_release release);
void keyvalue_free(keyvalue *kv, keyvalue_release release);
int16_t keyvalue_for_each_parameter(keyvalue *kv, keyvalue_action action, void *parameter);
