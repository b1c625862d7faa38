// heap: malloc's memory, a first-fit list of free blocks with boundary tags over one arena (on
// DOS the extended memory the loader hands over), so that neighbours merge when released.
#pragma once

#include <cstddef>

struct heap_block;

// One arena. The record itself lives outside the arena.
struct heap_arena {
    heap_block *first_free;   // free blocks in address order
    // The block the last release put into the list, or null: a walk for the next one starts
    // there when it lies above, so that releasing many blocks in address order (a list's
    // strings, between the list's nodes) stays linear.
    heap_block *last_inserted;
    unsigned char *begin;
    unsigned char *end;
    unsigned long insert_steps;   // free blocks the inserts have walked past: their cost
};

// Makes [base, base + size) one free block. An arena too small for a block holds nothing, and
// every allocation from it fails. Cannot fail otherwise.
void heap_init(heap_arena *arena, void *base, size_t size);

// A block of at least size bytes aligned to twice a pointer's size, or null when no free block
// is large enough. Size 0 gives a block of its own too, as the host's malloc does. The caller
// owns it until heap_release.
void *heap_allocate(heap_arena *arena, size_t size);

// Like heap_allocate for count * size bytes, all zero; null also when the product overflows.
void *heap_allocate_zeroed(heap_arena *arena, size_t count, size_t size);

// The block resized to size, its contents kept up to the smaller size: in place when the block
// or its free neighbour allows, else moved. Null block: like heap_allocate. Size 0 releases the
// block and returns null, as the host's realloc does. Null when there is no room: the block is then
// as it was.
void *heap_reallocate(heap_arena *arena, void *block, size_t size);

// Returns block to the free list, merging it with free neighbours. Null does nothing; block
// must be one heap_allocate or heap_reallocate gave and not yet released (asserted).
void heap_release(heap_arena *arena, void *block);

// The bytes in free blocks, headers included: the whole arena when everything is released.
size_t heap_free_bytes(const heap_arena *arena);
