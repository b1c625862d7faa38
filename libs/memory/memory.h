// memory: the program's one way to the heap, with a test hook that fails a chosen allocation.
#pragma once

#include <cstddef>

// A block of size bytes (size > 0), uninitialised; null when the heap is exhausted or the
// hook fails this allocation. The caller releases it with memory_release.
void *memory_allocate(size_t size);

// Resizes block (null acts as memory_allocate) to size bytes (size > 0). Null on failure,
// and then block stays valid and unchanged. Counts as one allocation for the hook.
void *memory_reallocate(void *block, size_t size);

// A heap copy of the string text (not null); null on failure.
char *memory_string_copy(const char *text);

// Returns block to the heap; null is ignored.
void memory_release(void *block);

// Test hook: the n-th allocation from now fails (1 the next one), once; 0 fails none.
void memory_fail_allocation(unsigned long n);

// Allocations attempted since the program started, failed ones included.
unsigned long memory_allocation_count();

// Blocks given out by memory_allocate, memory_reallocate (from null) and memory_string_copy
// and not yet released: flat while the program runs means nothing leaks.
unsigned long memory_blocks_outstanding();
