#include <gtest/gtest.h>

#include <cstring>
#include <unordered_map>
#include <vector>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "tv_types.h"

namespace {

// The one error on the stack, or {0, -1} when there is none or more than one.
std::pair<int32_t, int16_t> single_error()
{
    if (em_error_count_get_f() != 1) return {0, -1};
    return {em_error_stack[0].code, em_error_stack[0].error_class};
}

TEST(Pointers, CreateClearReallocAndDispose)
{
    char* block = mm_pointer_realloc(nullptr, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(mm_pointer_size_get_f(block), 100);
    std::memset(block, 'a', 100);
    char* smaller = mm_pointer_realloc(block, 10);
    ASSERT_NE(smaller, nullptr);
    EXPECT_EQ(mm_pointer_size_get_f(smaller), 10);
    EXPECT_EQ(std::string(smaller, 10), std::string(10, 'a'));
    mm_pointer_dispose(smaller);
    mm_pointer_dispose(nullptr);

    char* clear = mm_pointer_create_clear_f(64);
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(std::vector<char>(clear, clear + 64), std::vector<char>(64, 0));
    mm_pointer_dispose(clear);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST(Pointers, FailedReallocLeavesTheBlockAndPostsOneError)
{
    char* block = mm_pointer_create(8);
    std::memcpy(block, "abcdefgh", 8);
    mm_test_byte_limit_set(mm_test_live_bytes_get() + 1000);
    EXPECT_EQ(mm_pointer_realloc(block, 1 << 20), nullptr);
    EXPECT_EQ(single_error(), std::make_pair(int32_t(-108), int16_t(0)));
    EXPECT_EQ(std::string(block, 8), "abcdefgh");
    mm_test_byte_limit_set(-1);
    mm_pointer_dispose(block);
}

TEST(Memory, MoveHandlesOverlapAndIgnoresNegativeLengths)
{
    char text[] = "abcdefgh";
    mm_memory_move(text, text + 2, 5);
    EXPECT_STREQ(text, "ababcdeh");
    mm_memory_move(text + 2, text, -3);
    EXPECT_STREQ(text, "ababcdeh");
    mm_memory_move(text + 2, text, 0);
    EXPECT_STREQ(text, "ababcdeh");
}

TEST(Memory, AllocationBeyondWhatExistsFailsWithOneClassZeroError)
{
    mm_test_byte_limit_set(mm_test_live_bytes_get() + 50000);
    EXPECT_EQ(mm_handle_create_f(1 << 24), nullptr);
    EXPECT_EQ(single_error(), std::make_pair(int32_t(-108), int16_t(0)));
    em_error_reset();
    EXPECT_EQ(mm_pointer_create_clear_f(1 << 24), nullptr);
    EXPECT_EQ(single_error(), std::make_pair(int32_t(-41), int16_t(0)));
    em_error_reset();
    EXPECT_EQ(mm_handle_create_clear_f(1 << 24), nullptr);
    EXPECT_EQ(single_error(), std::make_pair(int32_t(-41), int16_t(0)));
}

TEST(Memory, NegativeSizesAreRefused)
{
    EXPECT_EQ(mm_handle_create_f(-1), nullptr);
    EXPECT_EQ(single_error(), std::make_pair(int32_t(-108), int16_t(0)));
    em_error_reset();
    EXPECT_EQ(mm_pointer_create(-5), nullptr);
    EXPECT_TRUE(em_error_occurred_f());
}

TEST(Memory, TheReserveCarriesTheProgramThroughAShortage)
{
    // At the limit, a request the reserve can cover succeeds by giving the reserve up;
    // the next check cannot re-grow it, fails, and every allocation then fails at once.
    mm_test_byte_limit_set(mm_test_live_bytes_get() + 1000);
    char** handle = mm_handle_create_f(15000);
    ASSERT_NE(handle, nullptr);
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_TRUE(mm_out_of_memory_f());
    EXPECT_FALSE(mm_memory_check_f());
    EXPECT_EQ(single_error(), std::make_pair(int32_t(-108), int16_t(0)));
    em_error_reset();
    EXPECT_EQ(mm_pointer_create(1), nullptr);
    EXPECT_TRUE(em_error_occurred_f());

    // Once memory comes back, the reserve is made whole again.
    mm_handle_dispose(handle);
    em_error_reset();
    EXPECT_TRUE(mm_memory_check_f());
    EXPECT_FALSE(mm_out_of_memory_f());
    EXPECT_FALSE(em_error_occurred_f());
}

TEST(Memory, OutOfMemoryPostsTheMemoryError)
{
    mm_out_of_memory();
    EXPECT_EQ(single_error(), std::make_pair(int32_t(-108), int16_t(0)));
}

TEST(Memory, InjectedFailureAfterNRequests)
{
    mm_test_fail_after(3);
    char** a = mm_handle_create_f(10);
    char** b = mm_handle_create_f(10);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(mm_handle_create_f(10), nullptr);
    EXPECT_TRUE(em_error_occurred_f());
    mm_test_fail_after(0);
    em_error_reset();
    EXPECT_TRUE(mm_memory_check_f());
    EXPECT_NE(mm_handle_create_f(10), nullptr);
}

TEST(Handles, CreateSizeAndContents)
{
    char** handle = mm_handle_create_clear_f(32);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(mm_handle_size_get_f(handle), 32);
    EXPECT_EQ(std::vector<char>(*handle, *handle + 32), std::vector<char>(32, 0));
    EXPECT_NE(mm_handle_number_get_f(handle), 0u);
    EXPECT_EQ(mm_handle_from_number_f(mm_handle_number_get_f(handle)), handle);
    EXPECT_TRUE(mm_handle_valid_f(handle));
    mm_handle_dispose(handle);
    mm_handle_dispose(nullptr);
    EXPECT_EQ(mm_handle_size_get_f(nullptr), 0);
    EXPECT_EQ(mm_handle_number_get_f(nullptr), 0u);
    EXPECT_EQ(mm_handle_from_number_f(0), nullptr);
}

TEST(Handles, GrowKeepsLeadingBytesAndMayMoveAnUnlockedBlock)
{
    char** handle = mm_handle_from_ptr_f("header", 6);
    ASSERT_NE(handle, nullptr);
    EXPECT_FALSE(mm_handle_size_set_e(handle, 1 << 20));
    EXPECT_EQ(std::string(*handle, 6), "header");
    EXPECT_FALSE(mm_handle_size_set_e(handle, 3));
    EXPECT_EQ(mm_handle_size_get_f(handle), 3);
    EXPECT_EQ(std::string(*handle, 3), "hea");
    mm_handle_dispose(handle);
}

TEST(Handles, ALockedBlockNeverMoves)
{
    char** handle = mm_handle_create_f(64);
    mm_handle_lock(handle);
    EXPECT_TRUE(mm_handle_locked_f(handle));
    char* where = *handle;
    EXPECT_TRUE(mm_handle_size_set_e(handle, 1 << 20));
    EXPECT_EQ(single_error(), std::make_pair(int32_t(-108), int16_t(0)));
    EXPECT_EQ(*handle, where);
    EXPECT_EQ(mm_handle_size_get_f(handle), 64);
    em_error_reset();

    // Shrinking and growing back within the block is allowed in place.
    EXPECT_FALSE(mm_handle_size_set_e(handle, 16));
    EXPECT_FALSE(mm_handle_size_set_e(handle, 64));
    EXPECT_EQ(*handle, where);

    mm_handle_unlock(handle);
    EXPECT_FALSE(mm_handle_size_set_e(handle, 1 << 20));
    mm_handle_dispose(handle);
}

TEST(Handles, StateByteRoundTrip)
{
    char** handle = mm_handle_create_f(8);
    int16_t state = 1;
    mm_handle_state_get(handle, &state);
    EXPECT_EQ(state, 0);
    mm_handle_lock(handle);
    mm_handle_purge_set(handle, 1);
    mm_handle_state_get(handle, &state);
    EXPECT_EQ(state, int16_t(int8_t(0xC0)));  // sign-extended
    mm_handle_unlock(handle);
    mm_handle_purge_set(handle, 0);
    int16_t cleared;
    mm_handle_state_get(handle, &cleared);
    EXPECT_EQ(cleared, 0);
    mm_handle_state_set(handle, state);
    EXPECT_TRUE(mm_handle_locked_f(handle));
    mm_handle_lock_permenent(handle);
    EXPECT_TRUE(mm_handle_locked_f(handle));
    mm_handle_unlock(nullptr);
}

TEST(Handles, ShrinkingDoesNotRunTheReserveCheck)
{
    char** handle = mm_handle_create_f(100);
    mm_test_byte_limit_set(mm_test_live_bytes_get());
    mm_test_fail_after(1);  // the reserve cannot be re-grown, nor anything allocated
    EXPECT_FALSE(mm_handle_size_set_e(handle, 10));
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_EQ(mm_handle_size_get_f(handle), 10);
}

TEST(Handles, DisposedHandleReadsDeadAndIsQuarantined)
{
    char** handle = mm_handle_create_f(84);
    uint32_t number = mm_handle_number_get_f(handle);
    mm_handle_dispose(handle);
    EXPECT_TRUE(mm_handle_dead_f(handle));
    EXPECT_FALSE(mm_handle_valid_f(handle));
    EXPECT_EQ(mm_handle_size_get_f(handle), 0);
    uint32_t kind;
    std::memcpy(&kind, *handle + 24, sizeof kind);  // where a record keeps its kind
    EXPECT_EQ(kind, fourcc("DEAD"));
    mm_handle_dispose(handle);  // a second dispose is harmless

    // New handles do not take the slot while it waits in quarantine.
    for (int i = 0; i < 100; ++i) EXPECT_NE(mm_handle_number_get_f(mm_handle_create_f(4)), number);
    EXPECT_TRUE(mm_handle_size_set_e(handle, 10));
    EXPECT_EQ(single_error(), std::make_pair(int32_t(-109), int16_t(0)));
}

// Disposed slots wait in a list that wraps around and grows while wrapped; through that a
// slot still comes back only once 16,384 newer ones wait behind it, and slots come back
// in the order they were disposed.
TEST(Handles, DisposedSlotsComeBackOldestFirstAndOnlyAfterTheQuarantine)
{
    constexpr int64_t kWaiting = 16384;
    std::unordered_map<uint32_t, int64_t> disposed_at;  // a number's latest disposal
    int64_t disposals = 0;
    int64_t last_back = -1;  // the disposal that the latest slot to come back had
    int64_t came_back = 0;
    std::vector<char**> made;
    auto make = [&](int n) {
        for (int i = 0; i < n; ++i) {
            char** handle = mm_handle_create_f(4);
            ASSERT_NE(handle, nullptr);
            auto found = disposed_at.find(mm_handle_number_get_f(handle));
            if (found != disposed_at.end()) {
                EXPECT_GT(found->second, last_back);
                EXPECT_GE(disposals - 1 - found->second, kWaiting);
                last_back = found->second;
                ++came_back;
                disposed_at.erase(found);
            }
            made.push_back(handle);
        }
    };
    auto dispose_all = [&] {
        for (char** handle : made) {
            disposed_at[mm_handle_number_get_f(handle)] = disposals++;
            mm_handle_dispose(handle);
        }
        made.clear();
    };
    make(20000);
    dispose_all();
    make(10000);  // takes the oldest waiting slots: the list's front moves on
    dispose_all();
    make(30000);  // the list, wrapped, grows past its first size as these are disposed
    dispose_all();
    came_back = 0;
    make(60000);
    // The list held the 16,384 left waiting before the last 30,000 disposals and those:
    // all but the newest 16,384 came back.
    EXPECT_EQ(came_back, kWaiting + 30000 - kWaiting);
    dispose_all();
    EXPECT_FALSE(em_error_occurred_f());
}

TEST(Handles, ConcatFromPtrDuplicate)
{
    char** handle = mm_handle_from_ptr_f("ab", 2);
    EXPECT_FALSE(mm_handle_ptr_concat_e(handle, "cd", 2));
    EXPECT_EQ(std::string(*handle, 4), "abcd");
    // Appending bytes of the block itself works although the block moves as it grows.
    EXPECT_FALSE(mm_handle_ptr_concat_e(handle, *handle, 4));
    EXPECT_EQ(std::string(*handle, 8), "abcdabcd");
    char** copy = mm_handle_duplicate_f(handle);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, handle);
    EXPECT_EQ(std::string(*copy, size_t(mm_handle_size_get_f(copy))), "abcdabcd");
    EXPECT_TRUE(mm_handle_ptr_concat_e(handle, "x", -1));
}

TEST(Handles, CopyEmptiesTheDestinationFirst)
{
    char** source = mm_handle_from_ptr_f("source", 6);
    char** destination = mm_handle_from_ptr_f("a much longer destination", 25);
    mm_handle_lock(source);
    EXPECT_FALSE(mm_handle_copy_e(source, destination));
    EXPECT_EQ(std::string(*destination, size_t(mm_handle_size_get_f(destination))), "source");
    EXPECT_TRUE(mm_handle_locked_f(source));  // the source's state is restored

    // When the reserve check fails the destination is left empty.
    mm_test_byte_limit_set(mm_test_live_bytes_get() + 100);
    mm_handle_create_f(10000);  // gives the reserve up
    em_error_reset();
    EXPECT_TRUE(mm_handle_copy_e(source, destination));
    EXPECT_EQ(mm_handle_size_get_f(destination), 0);
    bool has_41 = false;
    for (int i = 0; i < em_error_count_get_f(); ++i) has_41 |= em_error_stack[i].code == -41;
    EXPECT_TRUE(has_41);
}

TEST(Handles, CopyToChecksItsRange)
{
    char** handle = mm_handle_from_ptr_f("0123456789", 10);
    mm_handle_copy_to(handle, "ab", 8, 2);
    EXPECT_EQ(std::string(*handle, 10), "01234567ab");
    EXPECT_FALSE(em_error_occurred_f());
    struct Case {
        int32_t offset, count;
    } bad[] = {{9, 2}, {-1, 1}, {0, -1}, {0x7fffffff, 1}};
    for (const auto& c : bad) {
        em_error_reset();
        mm_handle_copy_to(handle, "zz", c.offset, c.count);
        EXPECT_EQ(single_error(), std::make_pair(int32_t(-50), int16_t(0))) << c.offset;
    }
    EXPECT_EQ(std::string(*handle, 10), "01234567ab");
}

TEST(Memory, FreeAndStackSpaceAreSensible)
{
    EXPECT_GT(mm_memory_free_get_f(), 0);
    EXPECT_GT(mm_stack_space_get_f(), 4096);
    EXPECT_GT(em_stack_space_check(), 4096);
    mm_test_byte_limit_set(mm_test_live_bytes_get() + 12345);
    EXPECT_EQ(mm_memory_free_get_f(), 12345);
}

} // namespace
