// keyvalue: an ordered list of entries, each a string key and an untyped value.
#define BRIVANE_SOURCE_PATH "KEYVALUE/KEYVALUE"
#include "keyvalue.h"

#include <cstring>

#include "assertion.h"
#include "memory.h"

namespace {

// The llist callback of keyvalue_free; the parameter points at the value release function,
// because a function pointer does not travel as a data pointer.
void item_release(void *data, void *parameter)
{
    keyvalue_item_free(static_cast<keyvalue_item *>(data),
                       *static_cast<keyvalue_release *>(parameter));
}

}   // namespace

// A new empty list, owned by the caller, who releases it with keyvalue_free; null when
// memory is exhausted.
keyvalue *keyvalue_allocate()
{
    keyvalue *kv = static_cast<keyvalue *>(memory_allocate(sizeof(keyvalue)));
    if (kv)
        llist_initialise(&kv->items);
    return kv;
}

// The node whose entry has this key, or null. Valid until that entry is removed.
llist_item *keyvalue_get_llist_item(keyvalue *kv, const char *key)
{
    BRIVANE_ASSERT(kv);
    BRIVANE_ASSERT(key);
    for (llist_item *node = kv->items.first; node; node = node->next) {
        const keyvalue_item *kvi = static_cast<const keyvalue_item *>(node->data);
        if (kvi->key && std::strcmp(kvi->key, key) == 0)
            return node;
    }
    return nullptr;
}

// The entry with this key, or null. The entry stays the list's.
keyvalue_item *keyvalue_get_item(keyvalue *kv, const char *key)
{
    BRIVANE_ASSERT(kv);
    BRIVANE_ASSERT(key);
    llist_item *node = keyvalue_get_llist_item(kv, key);
    return node ? static_cast<keyvalue_item *>(node->data) : nullptr;
}

// The value stored under key; null both when there is no entry and when its value is null
// (keyvalue_get_item tells the two apart).
void *keyvalue_get_value(keyvalue *kv, const char *key)
{
    BRIVANE_ASSERT(kv);
    BRIVANE_ASSERT(key);
    keyvalue_item *kvi = keyvalue_get_item(kv, key);
    return kvi ? kvi->value : nullptr;
}

// The entry for key: the existing one untouched, or a new last entry with a copy of the
// key and a null value. Null when memory is exhausted, and then the list is unchanged.
keyvalue_item *keyvalue_add_item(keyvalue *kv, const char *key)
{
    BRIVANE_ASSERT(kv);
    BRIVANE_ASSERT(key);
    keyvalue_item *kvi = keyvalue_get_item(kv, key);
    if (kvi)
        return kvi;
    kvi = static_cast<keyvalue_item *>(memory_allocate(sizeof(keyvalue_item)));
    if (!kvi)
        return nullptr;
    kvi->value = nullptr;
    kvi->key = memory_string_copy(key);
    if (!kvi->key) {
        memory_release(kvi);
        return nullptr;
    }
    if (!llist_append_item_end(&kv->items, kvi)) {
        memory_release(kvi->key);
        memory_release(kvi);
        return nullptr;
    }
    return kvi;
}

// Makes a new entry holding value itself (not a copy) and returns 1. Returns 0 and changes
// nothing when the key is already present (its value is never replaced) or memory is
// exhausted; the caller then still owns value.
int16_t keyvalue_set_value(keyvalue *kv, const char *key, void *value)
{
    BRIVANE_ASSERT(kv);
    BRIVANE_ASSERT(key);
    if (keyvalue_get_llist_item(kv, key))
        return 0;
    keyvalue_item *kvi = keyvalue_add_item(kv, key);
    if (!kvi)
        return 0;
    kvi->value = value;
    return 1;
}

// Releases one entry that is no longer in a list: its value through release when one is
// given, then the key copy and the entry.
void keyvalue_item_free(keyvalue_item *kvi, keyvalue_release release)
{
    BRIVANE_ASSERT(kvi);
    if (release)
        release(kvi->value);
    memory_release(kvi->key);
    memory_release(kvi);
}

// Releases every entry (with its value when release is given), the nodes and the list.
void keyvalue_free(keyvalue *kv, keyvalue_release release)
{
    BRIVANE_ASSERT(kv);
    llist_for_all_items_parameter(&kv->items, item_release, &release);
    llist_remove_item_all(&kv->items);
    memory_release(kv);
}

// Calls action with each entry's key, value and parameter in list order until one call
// returns 0. Returns 1 when no call did, else 0. The action must not change the list.
int16_t keyvalue_for_each_parameter(keyvalue *kv, keyvalue_action action, void *parameter)
{
    BRIVANE_ASSERT(kv);
    BRIVANE_ASSERT(action);
    for (llist_item *node = kv->items.first; node; node = node->next) {
        const keyvalue_item *kvi = static_cast<const keyvalue_item *>(node->data);
        if (!action(kvi->key, kvi->value, parameter))
            return 0;
    }
    return 1;
}
