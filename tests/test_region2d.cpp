// Tests of the rectangles: intersection, containment, subtraction into strips, and the
// dirty-rectangle list with its simplification.
#include "core/region2d.h"

#include <vector>

#include "support.h"

// Beside the record, where the standard algorithms and GoogleTest look for them.
static bool operator==(const region2d &a, const region2d &b)
{
    // The position counts even when the size is zero, so two empty rectangles at different places
    // are unequal. The list tests rely on this when they expect a cleared slot to be exactly {0,
    // 0, 0, 0}.
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

static void PrintTo(const region2d &r, std::ostream *os)
{
    *os << "{" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "}";
}

namespace {

// The left and top edges belong to the rectangle, the right and bottom edges do not: {3, 2, 8, 6}
// covers columns 3..10 and rows 2..7. A width or height of zero or less covers no pixel.
bool covers(const region2d &r, int px, int py)
{
    return px >= r.x && px < r.x + r.w && py >= r.y && py < r.y + r.h;
}

// Returns the strips as a vector, so that one comparison checks their number, order and contents.
std::vector<region2d> subtracted(const region2d &basis, const region2d &subtract)
{
    region2d result[REGION2D_SUBTRACT_MAX_RESULTS];
    int16_t n = region2d_subtract(result, &basis, &subtract);
    // GoogleTest's ASSERT_ macros need a function returning void, so the count is checked with
    // EXPECT_ here.
    EXPECT_GE(n, 0);
    EXPECT_LE(n, REGION2D_SUBTRACT_MAX_RESULTS);
    return std::vector<region2d>(result, result + n);
}

std::vector<region2d> live_slots(const invalidation_region2d_list &il)
{
    std::vector<region2d> live;
    for (const region2d &r : il.regions) {
        if (r.w != 0)
            live.push_back(r);
    }
    return live;
}

// Preset into an output to tell whether a function wrote to it. Its width and height are positive,
// so it can never pass for an empty result.
constexpr region2d UNTOUCHED{111, 222, 333, 444};

}   // namespace

struct intersection_case {
    region2d a, b;
    int16_t result;
    region2d out;   // compared only when result is 1
};

TEST(region2d_intersection, gives_the_shared_pixels_or_0)
{
    // In the first case the left and top edges are the larger ones, 5 and 3, and the right and
    // bottom the smaller ones, 10 and 10, which gives 5 x 7. In the last, 32700 + 1000 = 33700
    // does not fit in 16 bits; the right edge must still come out as 32767, for a width of 67.
    const intersection_case cases[] = {
        {{0, 0, 10, 10}, {5, 3, 10, 10}, 1, {5, 3, 5, 7}},
        {{5, 3, 10, 10}, {0, 0, 10, 10}, 1, {5, 3, 5, 7}},
        {{0, 0, 320, 200}, {10, 20, 30, 40}, 1, {10, 20, 30, 40}},
        {{-20, -10, 30, 30}, {0, 0, 320, 200}, 1, {0, 0, 10, 20}},
        {{0, 0, 10, 10}, {9, 9, 1, 1}, 1, {9, 9, 1, 1}},
        {{0, 0, 10, 10}, {10, 0, 10, 10}, 0, {}},   // touch edge to edge horizontally
        {{0, 0, 10, 10}, {0, 10, 10, 10}, 0, {}},   // and vertically
        {{0, 0, 10, 10}, {50, 50, 10, 10}, 0, {}},
        // Right edges beyond 32767 must not wrap.
        {{32000, 0, 767, 10}, {32700, 5, 1000, 10}, 1, {32700, 5, 67, 5}},
    };
    for (const intersection_case &c : cases) {
        region2d out = UNTOUCHED;
        EXPECT_EQ(region2d_intersection(&out, &c.a, &c.b), c.result);
        if (c.result == 1)
            EXPECT_EQ(out, c.out);
        else
            EXPECT_TRUE(out.w <= 0 || out.h <= 0) << ::testing::PrintToString(out);
    }
}

// Unlike rectangles that lie apart, an empty input must leave out unwritten. Zero and negative
// sizes both count as empty, and each is tried as first and as second argument.
TEST(region2d_intersection, with_an_empty_rectangle_leaves_out_untouched)
{
    const region2d full{0, 0, 100, 100};
    const region2d empties[] = {{10, 10, 0, 5}, {10, 10, 5, 0}, {10, 10, -3, 5}, {10, 10, 5, -1}};
    for (const region2d &e : empties) {
        region2d out = UNTOUCHED;
        EXPECT_EQ(region2d_intersection(&out, &full, &e), 0);
        EXPECT_EQ(region2d_intersection(&out, &e, &full), 0);
        EXPECT_EQ(out, UNTOUCHED);
    }
}

// Columns 2..5 are common to both, so the columns alone would give a width of 4. The width must be
// 0 all the same, so that code looking only at w, as live_slots does, sees an empty rectangle.
TEST(region2d_intersection, apart_only_vertically_leaves_out_with_no_width)
{
    const region2d a{0, 0, 10, 10};
    const region2d b{2, 40, 4, 4};
    region2d out = UNTOUCHED;
    EXPECT_EQ(region2d_intersection(&out, &a, &b), 0);
    EXPECT_EQ(out.w, 0);
}

// Guards a fault: a gap wider than 32767 used to wrap out.w to a positive width.
TEST(region2d_intersection, far_apart_rectangles_leave_out_with_no_positive_width)
{
    // The right edge of a is -32767 and the left edge of b is 32767. Their difference, -65534,
    // would become 2 if cut to 16 bits.
    const region2d a{-32768, 0, 1, 10};
    const region2d b{32767, 0, 1, 10};
    region2d out = UNTOUCHED;
    EXPECT_EQ(region2d_intersection(&out, &a, &b), 0);
    EXPECT_LE(out.w, 0);
}

// Clipping in place works with out being either the first or the second input, so no input field
// may be read after its counterpart in out has been overwritten.
TEST(region2d_intersection, may_write_into_one_of_its_inputs)
{
    region2d r{0, 0, 10, 10};
    const region2d clip{5, 3, 10, 10};
    EXPECT_EQ(region2d_intersection(&r, &r, &clip), 1);
    EXPECT_EQ(r, (region2d{5, 3, 5, 7}));
    region2d s{5, 3, 10, 10};
    const region2d other{0, 0, 10, 10};
    EXPECT_EQ(region2d_intersection(&s, &other, &s), 1);
    EXPECT_EQ(s, (region2d{5, 3, 5, 7}));
}

struct cover_case {
    region2d a, b;
    // -1 when a contains b, 1 when b contains a, 0 when neither does.
    int16_t result;
};

TEST(region2d_cover_test, tells_which_rectangle_contains_the_other)
{
    const cover_case cases[] = {
        {{0, 0, 10, 10}, {0, 0, 10, 10}, -1},   // equal: a wins
        {{0, 0, 10, 10}, {2, 2, 3, 3}, -1},
        {{0, 0, 10, 10}, {0, 5, 10, 5}, -1},   // sharing three edges
        {{2, 2, 3, 3}, {0, 0, 10, 10}, 1},
        {{0, 0, 10, 10}, {5, 5, 10, 10}, 0},
        {{0, 0, 10, 10}, {20, 0, 10, 10}, 0},
        {{0, 0, 10, 10}, {-1, 2, 5, 5}, 0},   // pokes out on the left only
        {{0, 0, 10, 10}, {2, 2, 5, 9}, 0},    // pokes out at the bottom only
    };
    for (const cover_case &c : cases) {
        EXPECT_EQ(region2d_cover_test(&c.a, &c.b), c.result)
            << ::testing::PrintToString(c.a) << " " << ::testing::PrintToString(c.b);
    }
}

struct subtract_case {
    const char *what;
    region2d basis, subtract;
    std::vector<region2d> result;
};

// The left and right strips take the full height of the basis; the top and bottom ones only fill
// the columns between them. A strip that would be empty is left out, and the later ones move up.
TEST(region2d_subtract, gives_the_strips_in_order_left_right_top_bottom)
{
    const region2d basis{10, 20, 100, 50};   // columns 10..109, rows 20..69
    // "inner" removes columns 30..49 and rows 30..39: the left strip is 20 wide, the right one
    // runs from 50 to 109, and between them remain 10 rows above and 30 below. "top-left corner"
    // leaves no left or top strip, so the right one comes first.
    const subtract_case cases[] = {
        {"inner",
         basis,
         {30, 30, 20, 10},
         {{10, 20, 20, 50}, {50, 20, 60, 50}, {30, 20, 20, 10}, {30, 40, 20, 30}}},
        {"empty subtract", basis, {30, 30, 0, 10}, {basis}},
        {"apart", basis, {200, 30, 20, 10}, {basis}},
        {"touching on the right", basis, {110, 20, 5, 5}, {basis}},
        {"touching on the top", basis, {10, 10, 5, 10}, {basis}},
        {"covering", basis, {0, 0, 200, 200}, {}},
        {"equal", basis, basis, {}},
        {"right half", basis, {60, 0, 100, 100}, {{10, 20, 50, 50}}},
        {"left half", basis, {0, 0, 60, 100}, {{60, 20, 50, 50}}},
        {"top-left corner", basis, {0, 0, 30, 30}, {{30, 20, 80, 50}, {10, 30, 20, 40}}},
        {"bottom band", basis, {0, 60, 200, 100}, {{10, 20, 100, 40}}},
        {"vertical bar", basis, {40, 0, 10, 100}, {{10, 20, 30, 50}, {50, 20, 60, 50}}},
    };
    for (const subtract_case &c : cases)
        EXPECT_EQ(subtracted(c.basis, c.subtract), c.result) << c.what;
}

// An empty basis yields no strips at all, whereas an empty rectangle to subtract gives the basis
// back whole.
TEST(region2d_subtract, of_an_empty_basis_gives_nothing)
{
    EXPECT_TRUE(subtracted({10, 10, 0, 10}, {0, 0, 5, 5}).empty());
    EXPECT_TRUE(subtracted({10, 10, 10, -1}, {0, 0, 5, 5}).empty());
}

// Every pixel of the basis outside the subtracted rectangle lies in exactly one strip, and
// no strip reaches outside the basis or into the subtracted rectangle, wherever it lies.
TEST(region2d_subtract, strips_tile_the_basis_outside_the_subtracted_rectangle)
{
    const region2d basis{3, 2, 8, 6};
    // The steps place the subtracted rectangle apart from the basis, across its edges, inside it
    // and, at -2, -2 with size 14 x 12, over all of it.
    for (int sx = -2; sx <= 12; sx += 2) {
        for (int sy = -2; sy <= 10; sy += 3) {
            for (int sw : {1, 3, 9, 14}) {
                for (int sh : {1, 4, 12}) {
                    const region2d s{static_cast<int16_t>(sx), static_cast<int16_t>(sy),
                                     static_cast<int16_t>(sw), static_cast<int16_t>(sh)};
                    std::vector<region2d> strips = subtracted(basis, s);
                    // The scan goes beyond the basis on all four sides, so a strip that sticks out
                    // is caught. A count of 2 means that strips overlap, and 0 where 1 is expected
                    // means a gap.
                    for (int py = -4; py < 16; py++) {
                        for (int px = -4; px < 16; px++) {
                            int hits = 0;
                            for (const region2d &r : strips)
                                hits += covers(r, px, py) ? 1 : 0;
                            int expected = covers(basis, px, py) && !covers(s, px, py) ? 1 : 0;
                            ASSERT_EQ(hits, expected) << "pixel " << px << "," << py << " subtract "
                                                      << ::testing::PrintToString(s);
                        }
                    }
                }
            }
        }
    }
}

// The first strip lands on the basis itself. If the basis were read again after that, its width
// would be 2 instead of 10 and the right strip {4, 0, 6, 10} would be lost.
TEST(region2d_subtract, may_write_over_its_basis)
{
    region2d area[REGION2D_SUBTRACT_MAX_RESULTS] = {{0, 0, 10, 10}};
    const region2d hole{2, 2, 2, 2};
    ASSERT_EQ(region2d_subtract(area, &area[0], &hole), 4);
    EXPECT_EQ(area[0], (region2d{0, 0, 2, 10}));
    EXPECT_EQ(area[1], (region2d{4, 0, 6, 10}));
    EXPECT_EQ(area[2], (region2d{2, 0, 2, 2}));
    EXPECT_EQ(area[3], (region2d{2, 4, 2, 6}));
}

class invalidation_list_test : public fresh_state {
protected:
    invalidation_region2d_list il{};
    void SetUp() override
    {
        fresh_state::SetUp();
        invalidation_region2d_list_init(&il);
    }
    // A failed ASSERT_ leaves only this helper; the test that called it goes on.
    void add(const region2d &r) { ASSERT_EQ(invalidation_region2d_list_add_region2d(&il, &r), 1); }
};

TEST_F(invalidation_list_test, init_clears_every_slot_and_the_count)
{
    // The fixture has already initialised the list, so it is filled with other values first;
    // otherwise an init that did nothing would pass.
    for (region2d &r : il.regions)
        r = UNTOUCHED;
    il.no_regions = 17;
    invalidation_region2d_list_init(&il);
    for (const region2d &r : il.regions)
        EXPECT_EQ(r, (region2d{0, 0, 0, 0}));
    EXPECT_EQ(il.no_regions, 0);
}

TEST_F(invalidation_list_test, rectangles_fill_the_slots_in_order)
{
    add({1, 2, 3, 4});
    add({5, 6, 7, 8});
    EXPECT_EQ(il.no_regions, 2);
    EXPECT_EQ(il.regions[0], (region2d{1, 2, 3, 4}));
    EXPECT_EQ(il.regions[1], (region2d{5, 6, 7, 8}));
    EXPECT_EQ(il.regions[2], (region2d{0, 0, 0, 0}));
}

// A return value of 1 therefore means accepted, not stored: neither the count nor any slot
// changes.
TEST_F(invalidation_list_test, empty_rectangles_are_accepted_without_taking_a_slot)
{
    add({1, 2, 3, 4});
    const invalidation_region2d_list before = il;
    for (const region2d &e : {region2d{5, 5, 0, 9}, region2d{5, 5, 9, 0}, region2d{5, 5, -4, 9}})
        add(e);
    EXPECT_EQ(il.no_regions, 1);
    for (int i = 0; i < INVALIDATION_REGION2D_LIST_MAX_REGIONS; i++)
        EXPECT_EQ(il.regions[i], before.regions[i]);
}

TEST_F(invalidation_list_test, a_full_list_refuses_any_further_rectangle)
{
    for (int i = 0; i < INVALIDATION_REGION2D_LIST_MAX_REGIONS; i++)
        add({static_cast<int16_t>(i), 0, 1, 1});
    const invalidation_region2d_list before = il;
    // Being full is all that matters: the big rectangle is refused although it contains stored
    // ones, so adding never makes room by dropping them.
    const region2d big{0, 0, 320, 200};
    const region2d tiny{7, 7, 1, 1};
    EXPECT_EQ(invalidation_region2d_list_add_region2d(&il, &big), 0);
    EXPECT_EQ(invalidation_region2d_list_add_region2d(&il, &tiny), 0);
    EXPECT_EQ(il.no_regions, INVALIDATION_REGION2D_LIST_MAX_REGIONS);
    for (int i = 0; i < INVALIDATION_REGION2D_LIST_MAX_REGIONS; i++)
        EXPECT_EQ(il.regions[i], before.regions[i]);
}

TEST_F(invalidation_list_test, simplify_keeps_a_large_rectangle_alone_over_those_inside_it)
{
    add({0, 0, 100, 100});
    add({10, 10, 5, 5});
    add({50, 0, 50, 100});
    add({99, 99, 1, 1});
    invalidation_region2d_list_simplify(&il);
    EXPECT_EQ(live_slots(il), (std::vector<region2d>{{0, 0, 100, 100}}));
    // The count still includes the slots that simplifying emptied. Code that walks the list must
    // skip those with a width of 0 rather than take the count as the number of live rectangles.
    EXPECT_EQ(il.no_regions, 4);
}

TEST_F(invalidation_list_test, simplify_drops_earlier_rectangles_a_later_one_contains)
{
    add({10, 10, 5, 5});
    add({60, 60, 5, 5});
    add({0, 0, 100, 100});
    add({20, 20, 5, 5});
    invalidation_region2d_list_simplify(&il);
    EXPECT_EQ(live_slots(il), (std::vector<region2d>{{0, 0, 100, 100}}));
    // The survivor stays in its own slot and is not moved down into the freed ones before it.
    EXPECT_EQ(il.regions[2], (region2d{0, 0, 100, 100}));
}

// The first and third are equal, and exactly one must go: dropping each for the other would lose
// the area altogether. Keeping the earlier agrees with region2d_cover_test, which answers -1 for
// equal rectangles.
TEST_F(invalidation_list_test, simplify_keeps_the_earlier_of_equal_rectangles)
{
    add({4, 4, 8, 8});
    add({0, 0, 2, 2});
    add({4, 4, 8, 8});
    invalidation_region2d_list_simplify(&il);
    EXPECT_EQ(il.regions[0].w, 8);
    EXPECT_EQ(il.regions[1].w, 2);
    EXPECT_EQ(il.regions[2].w, 0);
}

// Only full containment removes a rectangle. Partly overlapping ones stay as they are, so a pixel
// may lie in more than one live rectangle after simplifying.
TEST_F(invalidation_list_test, simplify_neither_merges_nor_splits_overlapping_rectangles)
{
    add({0, 0, 10, 10});
    add({5, 5, 10, 10});
    add({10, 0, 10, 10});   // with the first, it would make one 20 x 10 band
    const invalidation_region2d_list before = il;
    invalidation_region2d_list_simplify(&il);
    for (int i = 0; i < INVALIDATION_REGION2D_LIST_MAX_REGIONS; i++)
        EXPECT_EQ(il.regions[i], before.regions[i]);
}

TEST_F(invalidation_list_test, adding_a_null_rectangle_fails_the_assertion)
{
    // EXPECT_EXIT runs the call in a child process, so the failing assertion ends that process and
    // not the test program.
    EXPECT_EXIT(invalidation_region2d_list_add_region2d(&il, nullptr),
                ::testing::ExitedWithCode(255), "");
}
