// Tests of the allocation layer and its failure hook.
#include "memory.h"

#include <cstring>

#include "support.h"

using memory_test = fresh_state;

TEST_F(memory_test, hook_fails_exactly_the_chosen_allocation_once)
{
    // The argument counts allocations from 1, starting after this call: 3 lets two through and
    // fails the third. The hook then disarms itself, so the fourth succeeds.
    memory_fail_allocation(3);
    void *first = memory_allocate(8);
    void *second = memory_allocate(8);
    void *third = memory_allocate(8);
    void *fourth = memory_allocate(8);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(third, nullptr);
    EXPECT_NE(fourth, nullptr);
    memory_release(first);
    memory_release(second);
    memory_release(fourth);
}

TEST_F(memory_test, every_kind_of_allocation_counts_for_the_hook)
{
    // The count is compared as a difference, so allocations made before this point do not matter.
    unsigned long before = memory_allocation_count();
    char *copy = memory_string_copy("DOS");
    // Reallocating null acts as a plain allocation and counts as one.
    void *block = memory_reallocate(nullptr, 4);
    EXPECT_EQ(memory_allocation_count(), before + 2);
    EXPECT_STREQ(copy, "DOS");
    memory_release(copy);
    memory_release(block);
}

TEST_F(memory_test, failed_reallocation_keeps_the_block)
{
    char *block = memory_string_copy("keep");
    // Armed after the copy is made, so that the failure falls on the reallocation.
    memory_fail_allocation(1);
    EXPECT_EQ(memory_reallocate(block, 100), nullptr);
    EXPECT_STREQ(block, "keep");
    // A failed reallocation leaves the old block with the caller, who must still release it.
    memory_release(block);
}

TEST_F(memory_test, failed_string_copy_gives_null)
{
    memory_fail_allocation(1);
    EXPECT_EQ(memory_string_copy("x"), nullptr);
    memory_release(nullptr);
}

TEST_F(memory_test, blocks_outstanding_counts_what_is_given_out_and_not_released)
{
    const unsigned long before = memory_blocks_outstanding();
    void *block = memory_allocate(8);
    char *copy = memory_string_copy("DOS");
    void *from_null = memory_reallocate(nullptr, 4);
    EXPECT_EQ(memory_blocks_outstanding(), before + 3);

    // Resizing keeps one block, and so does a resize that fails.
    block = memory_reallocate(block, 4096);
    // The old pointer has been overwritten by now, so the test cannot go on with a null here.
    ASSERT_NE(block, nullptr);
    memory_fail_allocation(1);
    EXPECT_EQ(memory_reallocate(copy, 64), nullptr);
    EXPECT_EQ(memory_blocks_outstanding(), before + 3);

    // Failed allocations and the release of null change nothing.
    memory_fail_allocation(1);
    // The hook fires once per arming, which is why each of these three failures arms it again.
    EXPECT_EQ(memory_allocate(8), nullptr);
    memory_fail_allocation(1);
    EXPECT_EQ(memory_reallocate(nullptr, 8), nullptr);
    memory_fail_allocation(1);
    EXPECT_EQ(memory_string_copy("x"), nullptr);
    memory_release(nullptr);
    EXPECT_EQ(memory_blocks_outstanding(), before + 3);

    memory_release(block);
    memory_release(copy);
    memory_release(from_null);
    EXPECT_EQ(memory_blocks_outstanding(), before);
}
