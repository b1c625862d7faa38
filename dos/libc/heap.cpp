// heap: first-fit allocation with boundary tags over one arena.
#define BRIVANE_SOURCE_PATH "LIBC/HEAP"
#include "heap.h"

#include <cstdint>
#include <cstring>

#include "assertion.h"

// Every block begins with its size and its lower neighbour's size; the low bit of size marks a
// block in use. A free block keeps its list links in what would be its data.
struct heap_block {
    size_t size;   // the whole block, header included, a multiple of ALIGNMENT; bit 0: in use
    size_t previous_size;   // the block just below, 0 for the first block of the arena
    heap_block *next_free;
    heap_block *previous_free;
};

namespace {

constexpr size_t ALIGNMENT = 2 * sizeof(void *);
constexpr size_t HEADER = 2 * sizeof(size_t);
constexpr size_t USED = 1;
// The smallest block holds its header and the two list links.
constexpr size_t MINIMUM_BLOCK = (sizeof(heap_block) + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;

static_assert(HEADER % (ALIGNMENT / 2) == 0);

size_t block_size(const heap_block *b) { return b->size & ~USED; }
bool block_used(const heap_block *b) { return (b->size & USED) != 0; }

heap_block *block_next(const heap_arena *arena, heap_block *b)
{
    unsigned char *next = reinterpret_cast<unsigned char *>(b) + block_size(b);
    return next < arena->end ? reinterpret_cast<heap_block *>(next) : nullptr;
}

heap_block *block_previous(heap_block *b)
{
    if (b->previous_size == 0)
        return nullptr;
    return reinterpret_cast<heap_block *>(reinterpret_cast<unsigned char *>(b) - b->previous_size);
}

void *block_data(heap_block *b) { return reinterpret_cast<unsigned char *>(b) + HEADER; }

// The block of data, which must lie in the arena and be in use: a block released twice is
// free already, and merging it again would corrupt the free list.
heap_block *block_in_use(const heap_arena *arena, void *data)
{
    unsigned char *header = static_cast<unsigned char *>(data) - HEADER;
    BRIVANE_ASSERT(header >= arena->begin && header < arena->end);
    heap_block *b = reinterpret_cast<heap_block *>(header);
    BRIVANE_ASSERT(block_used(b));
    return b;
}

// The block size that holds size bytes of data (the smallest block for 0), or 0 when that
// cannot be represented.
size_t request_size(size_t size)
{
    if (size > SIZE_MAX - HEADER - ALIGNMENT)
        return 0;
    size_t total = (size + HEADER + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;
    return total < MINIMUM_BLOCK ? MINIMUM_BLOCK : total;
}

void free_list_remove(heap_arena *arena, heap_block *b)
{
    if (arena->last_inserted == b)
        arena->last_inserted = b->previous_free;
    if (b->previous_free)
        b->previous_free->next_free = b->next_free;
    else
        arena->first_free = b->next_free;
    if (b->next_free)
        b->next_free->previous_free = b->previous_free;
}

// Inserted in address order, which keeps first fit low in the arena.
void free_list_insert(heap_arena *arena, heap_block *b)
{
    heap_block *previous = nullptr;
    heap_block *next = arena->first_free;
    if (arena->last_inserted && arena->last_inserted < b) {
        previous = arena->last_inserted;
        next = previous->next_free;
    }
    while (next && next < b) {
        previous = next;
        next = next->next_free;
        arena->insert_steps++;
    }
    arena->last_inserted = b;
    b->previous_free = previous;
    b->next_free = next;
    if (previous)
        previous->next_free = b;
    else
        arena->first_free = b;
    if (next)
        next->previous_free = b;
}

void block_size_set(heap_arena *arena, heap_block *b, size_t size, bool used)
{
    b->size = size | (used ? USED : 0);
    heap_block *next = block_next(arena, b);
    if (next)
        next->previous_size = size;
}

// Cuts b (in use) down to size and frees the rest when the rest can be a block of its own.
void block_trim(heap_arena *arena, heap_block *b, size_t size)
{
    size_t total = block_size(b);
    if (total - size < MINIMUM_BLOCK)
        return;
    block_size_set(arena, b, size, true);
    heap_block *rest = reinterpret_cast<heap_block *>(reinterpret_cast<unsigned char *>(b) + size);
    rest->previous_size = size;
    block_size_set(arena, rest, total - size, false);
    heap_block *after = block_next(arena, rest);
    if (after && !block_used(after)) {
        free_list_remove(arena, after);
        block_size_set(arena, rest, total - size + block_size(after), false);
    }
    free_list_insert(arena, rest);
}

}   // namespace

void heap_init(heap_arena *arena, void *base, size_t size)
{
    uintptr_t start = reinterpret_cast<uintptr_t>(base);
    uintptr_t aligned = (start + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;
    arena->first_free = nullptr;
    arena->last_inserted = nullptr;
    arena->insert_steps = 0;
    arena->begin = reinterpret_cast<unsigned char *>(aligned);
    arena->end = arena->begin;
    if (size < aligned - start + MINIMUM_BLOCK)
        return;
    size_t usable = (size - (aligned - start)) / ALIGNMENT * ALIGNMENT;
    arena->end = arena->begin + usable;
    heap_block *b = reinterpret_cast<heap_block *>(arena->begin);
    b->previous_size = 0;
    b->size = usable;
    b->next_free = nullptr;
    b->previous_free = nullptr;
    arena->first_free = b;
}

void *heap_allocate(heap_arena *arena, size_t size)
{
    size_t need = request_size(size);
    if (need == 0)
        return nullptr;
    for (heap_block *b = arena->first_free; b; b = b->next_free) {
        const size_t total = block_size(b);
        if (total < need)
            continue;
        if (total - need < MINIMUM_BLOCK) {
            free_list_remove(arena, b);
            b->size |= USED;
            return block_data(b);
        }
        // The rest stands where b stood in the address order: it takes b's place in the list
        // instead of a walk to find it again. b's neighbours are in use, or they would have
        // merged with it, so the rest merges with none.
        heap_block *rest =
            reinterpret_cast<heap_block *>(reinterpret_cast<unsigned char *>(b) + need);
        rest->previous_free = b->previous_free;
        rest->next_free = b->next_free;
        if (rest->previous_free)
            rest->previous_free->next_free = rest;
        else
            arena->first_free = rest;
        if (rest->next_free)
            rest->next_free->previous_free = rest;
        arena->last_inserted = rest;
        b->size = need | USED;
        rest->previous_size = need;
        block_size_set(arena, rest, total - need, false);
        return block_data(b);
    }
    return nullptr;
}

void *heap_allocate_zeroed(heap_arena *arena, size_t count, size_t size)
{
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    void *block = heap_allocate(arena, count * size);
    if (block)
        std::memset(block, 0, count * size);
    return block;
}

void heap_release(heap_arena *arena, void *data)
{
    if (!data)
        return;
    heap_block *b = block_in_use(arena, data);
    size_t size = block_size(b);
    // Its own header says free even when it merges into the block below, whose header then
    // covers it: a second release of it still finds the mark.
    b->size = size;
    heap_block *next = block_next(arena, b);
    if (next && !block_used(next)) {
        free_list_remove(arena, next);
        size += block_size(next);
    }
    heap_block *previous = block_previous(b);
    if (previous && !block_used(previous)) {
        free_list_remove(arena, previous);
        size += block_size(previous);
        b = previous;
    }
    block_size_set(arena, b, size, false);
    free_list_insert(arena, b);
}

void *heap_reallocate(heap_arena *arena, void *data, size_t size)
{
    if (!data)
        return heap_allocate(arena, size);
    if (size == 0) {
        heap_release(arena, data);
        return nullptr;
    }
    heap_block *b = block_in_use(arena, data);
    size_t need = request_size(size);
    if (need == 0)
        return nullptr;
    size_t have = block_size(b);
    if (need <= have) {
        block_trim(arena, b, need);
        return data;
    }
    heap_block *next = block_next(arena, b);
    if (next && !block_used(next) && have + block_size(next) >= need) {
        free_list_remove(arena, next);
        block_size_set(arena, b, have + block_size(next), true);
        block_trim(arena, b, need);
        return data;
    }
    void *moved = heap_allocate(arena, size);
    if (!moved)
        return nullptr;
    std::memcpy(moved, data, have - HEADER);
    heap_release(arena, data);
    return moved;
}

size_t heap_free_bytes(const heap_arena *arena)
{
    size_t total = 0;
    for (const heap_block *b = arena->first_free; b; b = b->next_free)
        total += block_size(b);
    return total;
}
