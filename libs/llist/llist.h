// llist: a singly linked list of untyped pointers, the one container of the program.
// The list owns its nodes, never the data: owners release the data first, then the nodes.
#pragma once

#include <cstddef>
#include <cstdint>

struct llist_item {
    llist_item *next;   // null at the end of the list
    void *data;         // the caller's; never interpreted or released by the list
};

// No tail pointer and no count: a plain value, embedded in records and returned by value.
struct llist {
    llist_item *first;   // null when the list is empty
};

// A link is the list's first field or a node's next field; both come first in their
// records and have one type, so removal needs no special case for the head.
static_assert(offsetof(llist, first) == 0 && offsetof(llist_item, next) == 0);

using llist_data_action = void (*)(void *data);
using llist_data_parameter_action = void (*)(void *data, void *parameter);

void llist_initialise(llist *list);
size_t llist_length(const llist *list);
int16_t llist_is_empty(const llist *list);
llist_item **llist_locate_llist_item_pointer(llist *list, const void *data);
void llist_remove_item(llist *list, const void *data);
int16_t llist_append_item_end(llist *list, void *data);
llist_item *llist_append_item_after(llist *list, llist_item *after, void *data);
void llist_remove_item_all(llist *list);
void llist_for_all_items(llist *list, llist_data_action data_action);
void llist_for_all_items_parameter(llist *list, llist_data_parameter_action data_action,
                                   void *parameter);
const llist_item *llist_item_first(const llist *list);
const llist_item *llist_item_next(const llist_item *item);

// The nodes the list's own searches have passed over since the program started: a caller that
// appends or looks up again and again shows here whether it walks the whole list each time.
unsigned long llist_nodes_visited();
