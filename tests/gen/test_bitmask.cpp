// Joint bitmasks: 21 words, 640 bits counted.
#include <gtest/gtest.h>

#include <cstring>

#include "em_error_mgr.h"
#include "gen_bitmask.h"
#include "tv_test_support.h"

namespace {

// Starts each test from a reset program state, so an error left by another test cannot be mistaken
// for one of its own.
class BitmaskTest : public ::testing::Test {
protected:
    void SetUp() override { tv_test_reset_program_state(); }
    // One guard word on each side catches a write outside the mask.
    int32_t words[BITMASK_WORDS + 2] = {};
    int32_t* mask = words + 1;
    void expect_guards_untouched()
    {
        EXPECT_EQ(words[0], 0);
        EXPECT_EQ(words[BITMASK_WORDS + 1], 0);
    }
};

TEST_F(BitmaskTest, AllSetsEveryWordButCountsOnly640)
{
    EXPECT_EQ(BM_NULL(mask), 1);
    BM_ALL(mask);
    EXPECT_EQ(BM_NULL(mask), 0);
    EXPECT_EQ(bitmask_count(mask), 640);
    // The 21 words hold 672 bits, so the last word is filled as well although the count stops
    // after bit 639.
    for (int i = 0; i < BITMASK_WORDS; ++i) EXPECT_EQ(mask[i], -1);
    expect_guards_untouched();

    // A bit beyond 639 makes the mask non-empty but is never counted.
    std::memset(mask, 0, BITMASK_WORDS * 4);
    // Bit 650 is bit 10 of the last word, since 20 words of 32 bits come before it.
    bitmask_setrange(mask, 650, 1);
    EXPECT_EQ(BM_NULL(mask), 0);
    EXPECT_EQ(bitmask_count(mask), 0);
    EXPECT_EQ(bitmask_nth(mask, 671), 0);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(BitmaskTest, WordOperations)
{
    int32_t other[BITMASK_WORDS] = {};
    bitmask_setrange(mask, 0, 3);    // 0 1 2
    bitmask_setrange(other, 2, 3);   // 2 3 4
    // A value in the last word shows that the operations run over the whole mask and not just its
    // first word.
    other[20] = 5;
    int32_t saved[BITMASK_WORDS];
    bitmask_copy(saved, mask);

    bitmask_or(mask, other);
    EXPECT_EQ(mask[0], 0x1f);
    EXPECT_EQ(mask[20], 5);
    bitmask_copy(mask, saved);
    bitmask_and(mask, other);
    EXPECT_EQ(mask[0], 0x04);
    bitmask_copy(mask, saved);
    bitmask_xor(mask, other);
    // Bits 0 to 2 are 0x07 and bits 2 to 4 are 0x1c. They share only bit 2, so combining them this
    // way leaves 0x1b.
    EXPECT_EQ(mask[0], 0x1b);
    bitmask_not(mask);
    EXPECT_EQ(mask[0], ~0x1b);
    EXPECT_EQ(mask[20], ~5);
    expect_guards_untouched();
}

TEST_F(BitmaskTest, SetRangeAcrossWordsAndNthCountsUpToN)
{
    bitmask_setrange(mask, 30, 4);  // 30 31 32 33
    EXPECT_EQ(uint32_t(mask[0]), 0xc0000000u);
    EXPECT_EQ(mask[1], 0x3);
    EXPECT_EQ(bitmask_count(mask), 4);
    EXPECT_EQ(bitmask_nth(mask, 0), 0);
    EXPECT_EQ(bitmask_nth(mask, 30), 1);
    // The result is the number of set bits from 0 up to and including the given one: 30, 31 and 32
    // make 3.
    EXPECT_EQ(bitmask_nth(mask, 32), 3);
    EXPECT_EQ(bitmask_nth(mask, 639), 4);
    bitmask_setrange(mask, 0, 1);
    EXPECT_EQ(bitmask_nth(mask, 0), 1);
    bitmask_setrange(mask, 5, 0);
    EXPECT_EQ(bitmask_count(mask), 5);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(BitmaskTest, BitsOutsideTheMaskAreReportedNotWritten)
{
    struct Case {
        int16_t first;
        int16_t n;
        int in_mask;  // bits of the range inside 0 ... 671
    } cases[] = {
        {670, 5, 2},      // runs past the end
        {-3, 5, 2},       // starts before bit 0
        {700, 10, 0},     // a joint id beyond the mask
        {32000, 32000, 0} // the 16-bit sum wraps: nothing to set, nothing reported
    };
    for (const auto& c : cases) {
        std::memset(words, 0, sizeof words);
        em_error_reset();
        bitmask_setrange(mask, c.first, c.n);
        int set = 0;
        // Counts by hand over every word, because bitmask_count would leave out bits 670 and 671.
        for (int i = 0; i < BITMASK_WORDS; ++i) set += __builtin_popcount(uint32_t(mask[i]));
        EXPECT_EQ(set, c.in_mask) << c.first;
        expect_guards_untouched();
        // 32000 + 32000 is 64000, which is -1536 in 16 bits and so less than the first bit. The
        // other rows do not wrap and must report an error.
        bool wraps = int16_t(c.first + c.n) < c.first;
        EXPECT_EQ(em_error_occurred_f(), !wraps) << c.first;
    }

    em_error_reset();
    BM_ALL(mask);
    // An index past the mask is reported but still gives the full count, while a negative one is
    // reported and gives 0.
    EXPECT_EQ(bitmask_nth(mask, 5000), 640);
    EXPECT_TRUE(em_error_occurred_f());
    em_error_reset();
    EXPECT_EQ(bitmask_nth(mask, -1), 0);
    EXPECT_TRUE(em_error_occurred_f());
}

TEST_F(BitmaskTest, DumpListsTheCountedBits)
{
    bitmask_setrange(mask, 3, 1);
    bitmask_setrange(mask, 33, 1);
    bitmask_setrange(mask, 660, 1);  // never listed
    testing::internal::CaptureStdout();
    bitmask_dump(mask, "pivots");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "pivots - bitmask has these bits set: 3 33 \n");
}

}  // namespace
