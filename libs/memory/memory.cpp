// memory: the program's one way to the heap, with a test hook that fails a chosen allocation.
#include "memory.h"

#include <cstdlib>
#include <cstring>

#include "assertion.h"

namespace {

unsigned long allocations;
unsigned long failing_allocation;   // the allocation count that fails; 0 for none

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

} // namespace

void *memory_allocate(size_t size)
{
    BRIVANE_ASSERT(size > 0);
    if (allocation_fails())
        return nullptr;
    return std::malloc(size);
}

void *memory_reallocate(void *block, size_t size)
{
    BRIVANE_ASSERT(size > 0);
    if (allocation_fails())
        return nullptr;
    return std::realloc(block, size);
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

void memory_release(void *block) { std::free(block); }

void memory_fail_allocation(unsigned long n)
{
    failing_allocation = n == 0 ? 0 : allocations + n;
}

unsigned long memory_allocation_count() { return allocations; }
