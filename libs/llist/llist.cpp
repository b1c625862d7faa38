// llist: a singly linked list of untyped pointers, the one container of the program.
#define BRIVANE_SOURCE_PATH "LLIST/LLIST"
#include "llist.h"

#include "assertion.h"
#include "memory.h"

namespace {

unsigned long nodes_visited = 0;

llist_item *item_allocate()
{
    llist_item *item = static_cast<llist_item *>(memory_allocate(sizeof(llist_item)));
    if (item) {
        item->next = nullptr;
        item->data = nullptr;
    }
    return item;
}

void item_free(llist_item *item) { memory_release(item); }

}   // namespace

// Forgets the nodes of a list without releasing them; only for a list that holds none
// or whose nodes have another owner.
void llist_initialise(llist *list)
{
    BRIVANE_ASSERT(list);
    list->first = nullptr;
}

// The number of nodes, counted by walking the list. Cannot fail.
size_t llist_length(const llist *list)
{
    BRIVANE_ASSERT(list);
    size_t n = 0;
    for (const llist_item *i = list->first; i; i = i->next)
        n++;
    nodes_visited += n;
    return n;
}

// 1 when the list has no nodes, else 0.
int16_t llist_is_empty(const llist *list)
{
    BRIVANE_ASSERT(list);
    return list->first == nullptr ? 1 : 0;
}

// The link that points at the first node holding data (compared as pointers), or null
// when no node holds it. The link stays valid until that node is removed.
llist_item **llist_locate_llist_item_pointer(llist *list, const void *data)
{
    BRIVANE_ASSERT(list);
    for (llist_item **link = &list->first; *link; link = &(*link)->next) {
        nodes_visited++;
        if ((*link)->data == data)
            return link;
    }
    return nullptr;
}

// Unlinks and releases the first node holding data; the data are not touched. The datum
// must be in the list.
void llist_remove_item(llist *list, const void *data)
{
    BRIVANE_ASSERT(list);
    llist_item **link = llist_locate_llist_item_pointer(list, data);
    if (!link) {
        BRIVANE_ASSERT(0);
        return;
    }
    llist_item *found = *link;
    *link = found->next;
    item_free(found);
}

// Appends data as the last node. Returns 1, or 0 with the list unchanged when no node
// can be allocated.
int16_t llist_append_item_end(llist *list, void *data)
{
    BRIVANE_ASSERT(list);
    llist_item *item = item_allocate();
    if (!item)
        return 0;
    item->data = data;
    llist_item **link = &list->first;
    for (; *link; link = &(*link)->next)
        nodes_visited++;
    *link = item;
    return 1;
}

// Puts data in a new node right after the node after, or first in the list when after is
// null, and gives the new node: a caller that keeps the last node so appends without walking
// the list. after must be a node of list. Null, with the list unchanged, when no node can be
// allocated.
llist_item *llist_append_item_after(llist *list, llist_item *after, void *data)
{
    BRIVANE_ASSERT(list);
    llist_item *item = item_allocate();
    if (!item)
        return nullptr;
    item->data = data;
    llist_item **link = after ? &after->next : &list->first;
    item->next = *link;
    *link = item;
    return item;
}

// Releases every node and leaves the list empty; the data are not touched.
void llist_remove_item_all(llist *list)
{
    BRIVANE_ASSERT(list);
    llist_item *item = list->first;
    while (item) {
        llist_item *next = item->next;
        item_free(item);
        item = next;
    }
    list->first = nullptr;
}

// Calls data_action with every datum, first to last. The successor is read after the
// call, so the action may release its datum, but it must not change the list.
void llist_for_all_items(llist *list, llist_data_action data_action)
{
    BRIVANE_ASSERT(list);
    BRIVANE_ASSERT(data_action);
    for (llist_item *item = list->first; item;) {
        llist_item *current = item;
        data_action(current->data);
        item = current->next;
    }
}

// As llist_for_all_items, passing the same parameter with every datum.
void llist_for_all_items_parameter(llist *list, llist_data_parameter_action data_action,
                                   void *parameter)
{
    BRIVANE_ASSERT(list);
    BRIVANE_ASSERT(data_action);
    for (llist_item *item = list->first; item;) {
        llist_item *current = item;
        data_action(current->data, parameter);
        item = current->next;
    }
}

// The first node of the list, or null when it is empty: with llist_item_next, a walk that may
// stop early or that only reads. The node stays valid until it is removed.
const llist_item *llist_item_first(const llist *list)
{
    BRIVANE_ASSERT(list);
    return list->first;
}

// The node after item, or null after the last.
const llist_item *llist_item_next(const llist_item *item)
{
    BRIVANE_ASSERT(item);
    return item->next;
}

// Nodes that llist_length, llist_locate_llist_item_pointer (and so llist_remove_item) and
// llist_append_item_end passed over since the program started. Cannot fail.
unsigned long llist_nodes_visited() { return nodes_visited; }
