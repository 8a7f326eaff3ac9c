// Growable null-terminated pointer arrays.
#include <gtest/gtest.h>

#include <vector>

#include "em_error_mgr.h"
#include "gen_eptr.h"
#include "mm_memory_mgr.h"
#include "tv_test_support.h"

namespace {

// Arrays built through make are remembered in made_ and released in TearDown, so a test that stops
// at a failed ASSERT still gives them back. The program state is reset before each test because
// the error flag and the allocation failure setting are global.
class EptrTest : public ::testing::Test {
protected:
    void SetUp() override { tv_test_reset_program_state(); }
    void TearDown() override
    {
        // The item array goes before its record, since e->items cannot be read once e is disposed.
        // What the items point to is left alone: it may be the address of a plain int.
        for (eptr* e : made_) {
            mm_pointer_dispose(reinterpret_cast<char*>(e->items));
            mm_pointer_dispose(reinterpret_cast<char*>(e));
        }
    }
    // A new array given back at the end of the test.
    eptr* make(int32_t n)
    {
        eptr* e = eptr_create(n);
        // A null result is not recorded, so TearDown can dereference each entry without a check.
        if (e) made_.push_back(e);
        return e;
    }

private:
    std::vector<eptr*> made_;
};

// Copies count items and leaves the terminator out, so a test can compare with a plain list of
// pointers.
std::vector<void*> contents(const eptr* e)
{
    return std::vector<void*>(e->items, e->items + e->count);
}

int A, B, C, D;

// Negative, zero or positive as the key is below, equal to or above the item. The subtraction
// cannot overflow for the small values used here.
int32_t compare_ints(void* key, void* item)
{
    return *static_cast<int*>(key) - *static_cast<int*>(item);
}

TEST_F(EptrTest, CreateGivesAnEmptyTerminatedArray)
{
    eptr* e = make(4);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->count, 0);
    EXPECT_EQ(e->capacity, 4);
    EXPECT_EQ(e->items[0], nullptr);
    // The block has one slot more than the capacity, for the terminating null: 4 + 1 pointers.
    EXPECT_EQ(mm_pointer_size_get_f(reinterpret_cast<char*>(e->items)), int32_t(5 * sizeof(void*)));
}

TEST_F(EptrTest, FailedAllocationsLeaveTheArrayAsItWas)
{
    // The record, then its array: either failing gives null (and frees the record).
    for (int32_t failing : {1, 2}) {
        mm_test_fail_after(0);
        em_error_reset();
        // Taken with failures switched off. When the second allocation fails the record already
        // exists, so a record left behind would show as a higher count at the end.
        int64_t live = mm_test_live_bytes_get();
        mm_test_fail_after(failing);
        EXPECT_EQ(eptr_create(4), nullptr);
        EXPECT_TRUE(em_error_occurred_f());
        mm_test_fail_after(0);
        mm_memory_check_f();  // the failure gave up the reserve: make it whole again
        EXPECT_EQ(mm_test_live_bytes_get(), live);
    }

    mm_test_fail_after(0);
    em_error_reset();
    eptr* e = make(1);
    ASSERT_NE(e, nullptr);
    void* src[2] = {&A, &B};
    // This fills the array to its capacity of 1, so both calls below need a larger block and run
    // into the failure.
    ASSERT_EQ(eptrnapp_p(e, src, 1, 0), 1);
    void** items = e->items;
    mm_test_fail_after(1);
    EXPECT_EQ(eptrnapp_p(e, src, 2, 5), 0);
    EXPECT_EQ(eptr_insert(e, 0, &C, 3), 0);
    EXPECT_TRUE(em_error_occurred_f());
    // The same block, count and terminator show that a failed grow does not touch the array before
    // the new block is in hand.
    EXPECT_EQ(e->items, items);
    EXPECT_EQ(e->count, 1);
    EXPECT_EQ(e->capacity, 1);
    EXPECT_EQ(contents(e), (std::vector<void*>{&A}));
    EXPECT_EQ(e->items[1], nullptr);
    mm_test_fail_after(0);

    // A size beyond a 32-bit block fails cleanly, without allocating.
    eptr f{};
    // f lives on the stack and its items stay null, so there is nothing to give back.
    EXPECT_EQ(eptr_alloc(&f, INT32_MAX), 0);
    EXPECT_EQ(f.items, nullptr);
}

TEST_F(EptrTest, InsertAppendAndGrow)
{
    eptr* e = make(2);
    void* src[2] = {&A, &B};
    ASSERT_EQ(eptrnapp_p(e, src, 2, 0), 1);
    ASSERT_EQ(eptr_insert(e, 0, &C, 3), 1);  // full: grows by 3
    EXPECT_EQ(contents(e), (std::vector<void*>{&C, &A, &B}));
    EXPECT_EQ(e->items[3], nullptr);
    // Insert adds its grow to the old capacity, 2 + 3 = 5, while the append below adds it to the
    // count it needs.
    EXPECT_EQ(e->capacity, 5);
    ASSERT_EQ(eptr_insert(e, 3, &D, 1), 1);  // at the end
    EXPECT_EQ(contents(e), (std::vector<void*>{&C, &A, &B, &D}));
    EXPECT_EQ(e->items[4], nullptr);

    ASSERT_EQ(eptrnapp_p(e, src, 2, 10), 1);  // needs 6 of 5: capacity 6 + 10
    EXPECT_EQ(e->capacity, 16);
    EXPECT_EQ(e->count, 6);
    EXPECT_EQ(e->items[5], &B);
    EXPECT_EQ(e->items[6], nullptr);

    // A grow of 0 on a full array still makes room instead of writing past it.
    eptr* full = make(0);
    ASSERT_EQ(eptr_insert(full, 0, &A, 0), 1);
    EXPECT_EQ(full->capacity, 1);
    EXPECT_EQ(full->items[1], nullptr);
}

TEST_F(EptrTest, InsertOutsideTheArrayIsRefused)
{
    eptr* e = make(4);
    // An index may run from 0 to count, so with an empty array index 1 is already outside.
    EXPECT_EQ(eptr_insert(e, 1, &A, 1), 0);
    EXPECT_EQ(eptr_insert(e, -1, &A, 1), 0);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(e->count, 0);
}

TEST_F(EptrTest, DeleteByPointerAndByRange)
{
    eptr* e = make(4);
    void* src[3] = {&A, &B, &C};
    eptrnapp_p(e, src, 3, 0);
    // A pointer that is not in the array changes nothing. eptrdel drops the pointer without
    // disposing it, which these static ints depend on.
    eptrdel(e, &D);
    EXPECT_EQ(contents(e), (std::vector<void*>{&A, &B, &C}));
    eptrdel(e, &B);
    EXPECT_EQ(contents(e), (std::vector<void*>{&A, &C}));
    EXPECT_EQ(e->items[2], nullptr);

    // eptrndel disposes what it removes: the pointers must come from the memory manager.
    eptr* owned = make(3);
    void* blocks[3] = {mm_pointer_create_clear_f(8), mm_pointer_create_clear_f(8),
                       mm_pointer_create_clear_f(8)};
    eptrnapp_p(owned, blocks, 3, 0);
    int64_t live = mm_test_live_bytes_get();
    // The arguments are a position counted from 1 and a number of items. A number of 0 removes
    // nothing and returns 0; otherwise the result is the count that remains, so removing one of
    // three gives 2.
    EXPECT_EQ(eptrndel(owned, 1, 0), 0);
    EXPECT_EQ(owned->count, 3);
    EXPECT_EQ(eptrndel(owned, 1, 1), 2);
    EXPECT_LT(mm_test_live_bytes_get(), live);
    EXPECT_EQ(contents(owned), (std::vector<void*>{blocks[1], blocks[2]}));
    EXPECT_EQ(owned->items[2], nullptr);

    // A range past the end disposes nothing.
    live = mm_test_live_bytes_get();
    // Positions 2 and 3 are asked for but there are two items, and position 0 lies before the
    // first. Both calls are refused and return the unchanged count, 2.
    EXPECT_EQ(eptrndel(owned, 2, 2), 2);
    EXPECT_EQ(eptrndel(owned, 0, 1), 2);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(mm_test_live_bytes_get(), live);
    EXPECT_EQ(eptrndel(owned, 2, 1), 1);
    EXPECT_EQ(contents(owned), (std::vector<void*>{blocks[1]}));
    EXPECT_EQ(eptrndel(owned, 1, 1), 0);
}

TEST_F(EptrTest, SearchFindsEqualOrLastBefore)
{
    int ten = 10, twenty = 20, thirty = 30;
    eptr* e = make(3);
    void* src[3] = {&ten, &twenty, &thirty};
    eptrnapp_p(e, src, 3, 0);
    struct Case {
        int key;
        int want_index;  // -1: null
    } cases[] = {{25, 1}, {35, 2}, {5, -1}, {10, 0}, {20, 1}, {30, 2}, {11, 0}};
    // For 25 the items 10 and 20 are not above the key, so the slot of 20, index 1, is returned.
    // For 5 no item qualifies and the result is null.
    for (auto c : cases) {
        int key = c.key;
        void** slot = eptr_search(e, &key, compare_ints);
        if (c.want_index < 0)
            EXPECT_EQ(slot, nullptr) << key;
        else
            EXPECT_EQ(slot, &e->items[c.want_index]) << key;
    }
    eptr* empty = make(1);
    int key = 1;
    EXPECT_EQ(eptr_search(empty, &key, compare_ints), nullptr);

    // A longer array: every key lands on its own slot or the one before.
    std::vector<int> values;
    for (int i = 0; i < 50; ++i) values.push_back(i * 3);
    eptr* many = make(50);
    // The addresses are taken after the vector is complete, since a later push_back could move the
    // values.
    for (auto& v : values) {
        void* p = &v;
        eptrnapp_p(many, &p, 1, 0);
    }
    for (int k = 0; k < 150; ++k) {
        void** slot = eptr_search(many, &k, compare_ints);
        ASSERT_NE(slot, nullptr);
        // The values are 0, 3, 6 up to 147, so key 7 lands on 6 at index 2 and key 149 on 147 at
        // index 49.
        EXPECT_EQ(slot - many->items, k / 3) << k;
    }
}

TEST_F(EptrTest, CopyTakesTheSourceCount)
{
    eptr* src = make(8);
    void* items[3] = {&A, &B, &C};
    eptrnapp_p(src, items, 3, 0);
    eptr* dst = make(1);
    ASSERT_EQ(eptr_copy(dst, src), 1);
    EXPECT_EQ(contents(dst), contents(src));
    // The capacity becomes the source's count of 3, not its capacity of 8.
    EXPECT_EQ(dst->capacity, 3);
    EXPECT_EQ(dst->items[3], nullptr);
    // A record without an array is a valid destination. It is not in made_, so its items are
    // disposed by hand below.
    eptr none{};
    ASSERT_EQ(eptr_copy(&none, src), 1);
    EXPECT_EQ(contents(&none), contents(src));
    mm_pointer_dispose(reinterpret_cast<char*>(none.items));
}

}  // namespace
