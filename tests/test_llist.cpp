// Tests of the linked list: order, removal, iteration, and a failed append.
#include "llist.h"

#include <vector>

#include "memory.h"
#include "support.h"

namespace {

// Reads the list through its own iteration rather than by following links, so each order check
// also tests llist_for_all_items_parameter. The lambda captures nothing, because it has to convert
// to a plain function pointer; the vector reaches it through the void pointer parameter instead.
std::vector<void *> contents(llist *list)
{
    std::vector<void *> seen;
    llist_for_all_items_parameter(
        list, [](void *data, void *p) { static_cast<std::vector<void *> *>(p)->push_back(data); },
        &seen);
    return seen;
}

// Only the addresses of these serve as data; their values are never read.
int p, q, r;

}   // namespace

// Gives each test an empty list and clears whatever nodes remain afterwards. The data are often
// addresses of static ints, so clearing the list must never release the data themselves.
class llist_test : public fresh_state {
protected:
    llist list{};
    void SetUp() override
    {
        fresh_state::SetUp();
        llist_initialise(&list);
    }
    void TearDown() override
    {
        llist_remove_item_all(&list);
        fresh_state::TearDown();
    }
};

TEST_F(llist_test, new_list_is_empty_and_iteration_calls_nothing)
{
    EXPECT_EQ(llist_length(&list), 0u);
    EXPECT_EQ(llist_is_empty(&list), 1);
    EXPECT_EQ(llist_locate_llist_item_pointer(&list, &p), nullptr);
    // FAIL() returns from the function it stands in, which therefore has to return void, as this
    // lambda does.
    llist_for_all_items(&list, [](void *) { FAIL(); });
    EXPECT_TRUE(contents(&list).empty());
    llist_remove_item_all(&list);
    EXPECT_EQ(list.first, nullptr);
}

TEST_F(llist_test, appended_data_come_back_in_order)
{
    for (void *d : {&p, &q, &r})
        ASSERT_EQ(llist_append_item_end(&list, d), 1);
    EXPECT_EQ(contents(&list), (std::vector<void *>{&p, &q, &r}));
    EXPECT_EQ(llist_length(&list), 3u);
    EXPECT_EQ(llist_is_empty(&list), 0);
}

TEST_F(llist_test, locate_gives_the_link_that_points_at_the_node)
{
    llist_append_item_end(&list, &p);
    llist_append_item_end(&list, &q);
    // The result is the address of the link, not of the node: list.first for the first node, the
    // previous node's next for a later one. A removal can then overwrite that link the same way in
    // either place.
    EXPECT_EQ(llist_locate_llist_item_pointer(&list, &p), &list.first);
    EXPECT_EQ(llist_locate_llist_item_pointer(&list, &q), &list.first->next);
    EXPECT_EQ(llist_locate_llist_item_pointer(&list, &r), nullptr);
}

TEST_F(llist_test, removal_unlinks_first_middle_and_last_nodes)
{
    struct removal_case {
        int *removed;
        std::vector<void *> left;
    };
    const removal_case cases[] = {
        {&p, {&q, &r}},
        {&q, {&p, &r}},
        {&r, {&p, &q}},
    };
    for (const removal_case &c : cases) {
        // Drops the three nodes the previous case left; on the first pass the list is already
        // empty.
        llist_remove_item_all(&list);
        for (void *d : {&p, &q, &r})
            llist_append_item_end(&list, d);
        llist_remove_item(&list, c.removed);
        EXPECT_EQ(contents(&list), c.left);
        EXPECT_EQ(llist_append_item_end(&list, &p), 1);   // the last link is null again
        EXPECT_EQ(llist_length(&list), 3u);
    }
}

// From p, q, p the result must be q, p; taking the later node would leave p, q.
TEST_F(llist_test, removing_a_twice_appended_datum_removes_the_earlier_node)
{
    llist_append_item_end(&list, &p);
    llist_append_item_end(&list, &q);
    llist_append_item_end(&list, &p);
    llist_remove_item(&list, &p);
    EXPECT_EQ(contents(&list), (std::vector<void *>{&q, &p}));
}

TEST_F(llist_test, null_datum_is_an_ordinary_datum)
{
    llist_append_item_end(&list, nullptr);
    // A stored null still yields a non-null link, which keeps it distinct from the null that means
    // not found.
    EXPECT_EQ(llist_locate_llist_item_pointer(&list, nullptr), &list.first);
    llist_remove_item(&list, nullptr);
    EXPECT_EQ(list.first, nullptr);
}

TEST_F(llist_test, failed_append_leaves_the_list_as_it_was)
{
    llist_append_item_end(&list, &p);
    llist_item *only = list.first;
    // Armed only after p has its node, so the allocation that fails is the one for q.
    memory_fail_allocation(1);
    EXPECT_EQ(llist_append_item_end(&list, &q), 0);
    EXPECT_EQ(list.first, only);
    EXPECT_EQ(only->next, nullptr);
}

TEST_F(llist_test, appending_after_a_kept_node_puts_data_there_and_a_failure_changes_nothing)
{
    // A null node means the front of the list, which in an empty list makes this the first node.
    llist_item *last = llist_append_item_after(&list, nullptr, &p);
    ASSERT_NE(last, nullptr);
    last = llist_append_item_after(&list, last, &q);
    ASSERT_NE(last, nullptr);
    // r lands between p and q, giving p, r, q; the null node on the next line then puts another r
    // in front, giving r, p, r, q.
    EXPECT_EQ(llist_append_item_after(&list, list.first, &r), list.first->next);
    EXPECT_NE(llist_append_item_after(&list, nullptr, &r), nullptr);
    EXPECT_EQ(contents(&list), (std::vector<void *>{&r, &p, &r, &q}));
    EXPECT_EQ(last->next, nullptr);
    memory_fail_allocation(1);
    EXPECT_EQ(llist_append_item_after(&list, last, &p), nullptr);
    EXPECT_EQ(contents(&list), (std::vector<void *>{&r, &p, &r, &q}));
}

// The count the database reader's linear reading is checked by: each search passes the nodes
// before its place, and appending after a kept node passes none.
TEST_F(llist_test, searches_count_the_nodes_they_pass_and_appending_after_a_node_none)
{
    ASSERT_TRUE(llist_append_item_end(&list, &p));
    ASSERT_TRUE(llist_append_item_end(&list, &q));
    // The counter is a running total, so only differences between two readings mean anything.
    unsigned long before = llist_nodes_visited();
    ASSERT_TRUE(llist_append_item_end(&list, &r));
    EXPECT_EQ(llist_nodes_visited() - before, 2u);
    before = llist_nodes_visited();
    EXPECT_EQ(llist_length(&list), 3u);
    EXPECT_NE(llist_locate_llist_item_pointer(&list, &q), nullptr);
    // Three nodes for the length, then two for the search, which counts q's own node as well as
    // p's.
    EXPECT_EQ(llist_nodes_visited() - before, 3u + 2u);
    before = llist_nodes_visited();
    // Follows the links by hand, since a search would add to the count.
    llist_item *last = list.first->next->next;
    ASSERT_NE(llist_append_item_after(&list, last, &p), nullptr);
    EXPECT_EQ(llist_nodes_visited(), before);
}

TEST_F(llist_test, action_may_release_the_datum_it_is_given)
{
    for (int i = 0; i < 3; i++)
        llist_append_item_end(&list, memory_string_copy("owned"));
    // Each node holds a dangling pointer from here on, so the clearing that follows must not look
    // at the data.
    llist_for_all_items(&list, memory_release);
    llist_remove_item_all(&list);
    EXPECT_EQ(llist_is_empty(&list), 1);
}

TEST_F(llist_test, removing_a_datum_not_in_the_list_fails_the_assertion)
{
    llist_append_item_end(&list, &p);
    // The call runs in a child process, so this process still has its list intact for TearDown.
    EXPECT_EXIT(llist_remove_item(&list, &q), ::testing::ExitedWithCode(255), "");
}
