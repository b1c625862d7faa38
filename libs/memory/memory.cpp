// memory: the program's one way to the heap, with a test hook that fails a chosen allocation.
#define BRIVANE_SOURCE_PATH "MEMORY/MEMORY"
#include "memory.h"

#include <cstdlib>
#include <cstring>

#include "assertion.h"

namespace {

unsigned long allocations;
unsigned long failing_allocation;   // the allocation count that fails; 0 for none
unsigned long blocks_outstanding;   // given out and not yet released

// Counts one allocation attempt and tells whether the hook makes it fail.
bool allocation_fails()
{
    allocations++;
    if (failing_allocation != 0 && allocations == failing_allocation) {
        failing_allocation = 0;
        return true;
    }
    return false;
}

}   // namespace

void *memory_allocate(size_t size)
{
    BRIVANE_ASSERT(size > 0);
    if (allocation_fails())
        return nullptr;
    void *block = std::malloc(size);
    if (block)
        blocks_outstanding++;
    return block;
}

void *memory_reallocate(void *block, size_t size)
{
    BRIVANE_ASSERT(size > 0);
    if (allocation_fails())
        return nullptr;
    void *resized = std::realloc(block, size);
    // Resizing keeps the one block; from null it is a new one.
    if (resized && !block)
        blocks_outstanding++;
    return resized;
}

char *memory_string_copy(const char *text)
{
    BRIVANE_ASSERT(text);
    size_t size = std::strlen(text) + 1;
    char *copy = static_cast<char *>(memory_allocate(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

void memory_release(void *block)
{
    if (!block)
        return;
    blocks_outstanding--;
    std::free(block);
}

void memory_fail_allocation(unsigned long n) { failing_allocation = n == 0 ? 0 : allocations + n; }

unsigned long memory_allocation_count() { return allocations; }

unsigned long memory_blocks_outstanding() { return blocks_outstanding; }
