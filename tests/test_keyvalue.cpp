// Tests of the key/value list: order, exact keys, set-once values, release, the walk, and
// running out of memory.
#include "keyvalue.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "memory.h"
#include "support.h"

namespace {

// Exercises an insertion-ordered list that copies its keys but stores values as bare pointers.
// Most tests add entries through the fixture's list and look them up again, or walk it with a
// callback that logs each visit. Values are borrowed unless a release function is passed when
// freeing, so the fixture frees with a null one. Allocation failures are provoked by a countdown,
// and failed assertions are observed in a child process.
struct visit {
    std::string key;
    void *value;
};

// Passed to record as the opaque parameter, so each walk has its own log and stopping point. The
// default stop_at is an index no walk reaches.
struct walk {
    std::vector<visit> seen;
    size_t stop_at = SIZE_MAX;   // index of the call that returns 0
};

int16_t record(const char *key, void *value, void *parameter)
{
    walk *w = static_cast<walk *>(parameter);
    w->seen.push_back({key, value});
    // After the push, size() - 1 is the index of the current call. With stop_at = 1 the second
    // call returns 0, leaving two visits logged.
    return w->seen.size() - 1 == w->stop_at ? 0 : 1;
}

// Needs non-null keys in the list, because record builds a std::string from each one.
std::vector<std::string> keys(keyvalue *kv)
{
    walk w;
    keyvalue_for_each_parameter(kv, record, &w);
    std::vector<std::string> k;
    for (const visit &v : w.seen)
        k.push_back(v.key);
    return k;
}

// Only the addresses matter, as three distinguishable values. They are not heap memory and must
// not reach a release function that frees.
int p, q, r;

// In the dying child the assertion report goes to standard error, where the death test
// looks for the module and the expression.
void report_on_stderr()
{
    // Flushes first, so that output already buffered goes to the old stdout and not into the text
    // the death test matches.
    std::fflush(stdout);
    dup2(2, 1);
}

}   // namespace

class keyvalue_test : public fresh_state {
protected:
    keyvalue *kv = nullptr;
    void SetUp() override
    {
        fresh_state::SetUp();
        kv = keyvalue_allocate();
        ASSERT_NE(kv, nullptr);
    }
    void TearDown() override
    {
        keyvalue_free(kv, nullptr);
        fresh_state::TearDown();
    }
};

TEST_F(keyvalue_test, new_list_finds_nothing_and_walks_nothing)
{
    EXPECT_EQ(keyvalue_get_llist_item(kv, "red"), nullptr);
    EXPECT_EQ(keyvalue_get_item(kv, "red"), nullptr);
    EXPECT_EQ(keyvalue_get_value(kv, "red"), nullptr);
    walk w;
    EXPECT_EQ(keyvalue_for_each_parameter(kv, record, &w), 1);
    EXPECT_TRUE(w.seen.empty());
}

TEST_F(keyvalue_test, entries_keep_the_order_of_first_addition)
{
    keyvalue_item *red = keyvalue_add_item(kv, "red");
    ASSERT_NE(red, nullptr);
    EXPECT_STREQ(red->key, "red");
    EXPECT_EQ(red->value, nullptr);
    ASSERT_NE(keyvalue_add_item(kv, "green"), nullptr);
    ASSERT_NE(keyvalue_add_item(kv, "blue"), nullptr);
    red->value = &p;
    // Adding a present key returns the existing entry, with its value and place unchanged, so the
    // walk below still starts with red.
    EXPECT_EQ(keyvalue_add_item(kv, "red"), red);
    EXPECT_EQ(red->value, &p);
    EXPECT_EQ(keys(kv), (std::vector<std::string>{"red", "green", "blue"}));
    EXPECT_EQ(llist_length(&kv->items), 3u);
    EXPECT_EQ(keyvalue_get_llist_item(kv, "green"), kv->items.first->next);
    // A node's data points to the entry itself, which is what the item lookup returns.
    EXPECT_EQ(keyvalue_get_item(kv, "blue"), kv->items.first->next->next->data);
}

TEST_F(keyvalue_test, keys_are_copied_and_compared_exactly)
{
    char key[] = "Red";
    keyvalue_set_value(kv, key, &p);
    // Changes the caller's buffer after the call. A list that kept the pointer would now hold
    // "red" and fail the lookups of "Red".
    key[0] = 'r';
    EXPECT_EQ(keyvalue_get_value(kv, "Red"), &p);
    EXPECT_EQ(keyvalue_get_item(kv, "red"), nullptr);
    EXPECT_EQ(keyvalue_get_item(kv, "Re"), nullptr);
    EXPECT_EQ(keyvalue_get_item(kv, "Redd"), nullptr);
    EXPECT_EQ(keyvalue_set_value(kv, "red", &q), 1);
    EXPECT_EQ(keyvalue_get_value(kv, "red"), &q);
    EXPECT_EQ(keyvalue_get_value(kv, "Red"), &p);
}

TEST_F(keyvalue_test, set_value_stores_once_and_never_replaces)
{
    EXPECT_EQ(keyvalue_set_value(kv, "red", &p), 1);
    EXPECT_EQ(keyvalue_get_value(kv, "red"), &p);
    // Returns 0 for the refusal. A caller that hands over ownership of a value still has to
    // release it in this case.
    EXPECT_EQ(keyvalue_set_value(kv, "red", &q), 0);
    EXPECT_EQ(keyvalue_get_value(kv, "red"), &p);
    EXPECT_EQ(llist_length(&kv->items), 1u);
}

TEST_F(keyvalue_test, set_value_refuses_a_present_key_even_when_its_value_is_null)
{
    keyvalue_add_item(kv, "red");
    // Presence of the key decides, not its value: an entry made by keyvalue_add_item already
    // blocks a later set_value.
    EXPECT_EQ(keyvalue_set_value(kv, "red", &p), 0);
    EXPECT_EQ(keyvalue_get_value(kv, "red"), nullptr);
}

TEST_F(keyvalue_test, get_item_tells_a_null_value_from_a_missing_key)
{
    keyvalue_add_item(kv, "red");
    EXPECT_EQ(keyvalue_get_value(kv, "red"), nullptr);
    EXPECT_EQ(keyvalue_get_value(kv, "green"), nullptr);
    EXPECT_NE(keyvalue_get_item(kv, "red"), nullptr);
    EXPECT_EQ(keyvalue_get_item(kv, "green"), nullptr);
}

TEST_F(keyvalue_test, entry_with_a_null_key_is_never_found)
{
    keyvalue_add_item(kv, "red");
    keyvalue_item *kvi = keyvalue_get_item(kv, "red");
    char *key = kvi->key;
    kvi->key = nullptr;
    EXPECT_EQ(keyvalue_get_item(kv, ""), nullptr);
    EXPECT_EQ(keyvalue_get_item(kv, "red"), nullptr);
    // Puts the key back so that TearDown can release the copy, which would otherwise leak.
    kvi->key = key;
}

TEST_F(keyvalue_test, walk_passes_key_value_and_parameter_and_stops_at_a_zero)
{
    keyvalue_set_value(kv, "red", &p);
    keyvalue_set_value(kv, "green", &q);
    keyvalue_set_value(kv, "blue", &r);

    walk all;
    EXPECT_EQ(keyvalue_for_each_parameter(kv, record, &all), 1);
    ASSERT_EQ(all.seen.size(), 3u);
    EXPECT_EQ(all.seen[0].key, "red");
    EXPECT_EQ(all.seen[0].value, &p);
    EXPECT_EQ(all.seen[2].key, "blue");
    EXPECT_EQ(all.seen[2].value, &r);

    walk stopped;
    stopped.stop_at = 1;
    EXPECT_EQ(keyvalue_for_each_parameter(kv, record, &stopped), 0);
    EXPECT_EQ(stopped.seen.size(), 2u);
}

TEST_F(keyvalue_test, free_releases_values_only_when_given_a_release_function)
{
    // Under LeakSanitizer a value left alone by the first list or kept by the second leaks;
    // one released twice is reported as a double free.
    char *shared = memory_string_copy("kept");
    keyvalue *borrowing = keyvalue_allocate();
    keyvalue_set_value(borrowing, "a", shared);
    keyvalue_set_value(borrowing, "b", nullptr);
    keyvalue_free(borrowing, nullptr);

    keyvalue *owning = keyvalue_allocate();
    keyvalue_set_value(owning, "a", shared);
    keyvalue_set_value(owning, "b", memory_string_copy("owned"));
    // Leaves a null value in the owning list, so freeing must also cope with an entry that has
    // nothing to release.
    keyvalue_add_item(owning, "c");
    keyvalue_free(owning, memory_release);
}

TEST_F(keyvalue_test, item_free_calls_the_release_function_with_the_value)
{
    keyvalue_item *kvi = keyvalue_add_item(kv, "red");
    kvi->value = &p;
    // Unlinks the entry before it is freed by hand; otherwise TearDown would free it a second
    // time. The argument is the entry, not its node.
    llist_remove_item(&kv->items, kvi);
    // Static so that the lambda can reach it without a capture, which keeps the lambda convertible
    // to a plain function pointer. The reset below matters when the test is repeated in one
    // process.
    static void *released;
    released = nullptr;
    keyvalue_item_free(kvi, [](void *value) { released = value; });
    EXPECT_EQ(released, &p);
}

TEST_F(keyvalue_test, running_out_of_memory_leaves_the_list_as_it_was)
{
    keyvalue_set_value(kv, "red", &p);
    // An entry takes three allocations: the entry, the key copy and the node.
    for (unsigned long n = 1; n <= 3; n++) {
        SCOPED_TRACE(n);
        // Makes the nth allocation from here fail. With n = 2 the entry exists when the key copy
        // fails, and with n = 3 both exist when the node fails; each must be given back. The
        // countdown is set again for the second call.
        memory_fail_allocation(n);
        EXPECT_EQ(keyvalue_add_item(kv, "green"), nullptr);
        memory_fail_allocation(n);
        EXPECT_EQ(keyvalue_set_value(kv, "green", &q), 0);
        EXPECT_EQ(keys(kv), (std::vector<std::string>{"red"}));
        EXPECT_EQ(keyvalue_get_value(kv, "red"), &p);
    }
    // A successful add makes only three allocations, so a failure set for the fourth does not
    // touch it.
    memory_fail_allocation(4);
    EXPECT_EQ(keyvalue_set_value(kv, "green", &q), 1);
    EXPECT_EQ(keys(kv), (std::vector<std::string>{"red", "green"}));
}

TEST_F(keyvalue_test, adding_a_present_key_needs_no_memory)
{
    keyvalue_item *red = keyvalue_add_item(kv, "red");
    // The very next allocation would fail, so getting the entry back shows that none was
    // attempted.
    memory_fail_allocation(1);
    EXPECT_EQ(keyvalue_add_item(kv, "red"), red);
}

using keyvalue_allocate_test = fresh_state;

TEST_F(keyvalue_allocate_test, gives_null_when_memory_is_exhausted)
{
    // Uses the plain base fixture, as keyvalue_test would already have allocated a list in SetUp.
    memory_fail_allocation(1);
    EXPECT_EQ(keyvalue_allocate(), nullptr);
}

TEST_F(keyvalue_test, null_arguments_fail_the_assertion_naming_the_argument)
{
    struct death_case {
        // A std::function rather than a function pointer, because some of the calls capture this
        // to reach the fixture's list.
        std::function<void()> call;
        const char *report;
    };
    const death_case cases[] = {
        {[] { keyvalue_get_value(nullptr, "red"); }, "KEYVALUE/KEYVALUE \\([0-9]+\\) kv : "},
        {[this] { keyvalue_add_item(kv, nullptr); }, "KEYVALUE/KEYVALUE \\([0-9]+\\) key : "},
        {[] { keyvalue_item_free(nullptr, nullptr); }, "\\) kvi : keyvalue_item_free\\(\\)"},
        {[this] { keyvalue_for_each_parameter(kv, nullptr, nullptr); },
         "\\) action : keyvalue_for_each_parameter\\(\\)"},
    };
    for (const death_case &c : cases) {
        // The report patterns are regular expressions matched against the child's stderr, hence
        // the redirect before the call and the escaped parentheses. The redirect ends with the
        // child.
        EXPECT_EXIT(
            {
                report_on_stderr();
                c.call();
            },
            ::testing::ExitedWithCode(255), c.report);
    }
}
