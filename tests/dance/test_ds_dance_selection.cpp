// The dance selection: fades of new entries, fades clamped into changed ranges, entry
// order, moves and comparison.
#include "dn_test_dance.h"
#include "ds_dance_selection.h"

using namespace dn_test;

namespace {

// Exercises a selection of dancers, where an entry pairs a dancer id with a frame range and a
// fade-in and fade-out frame. The fixture gives each test a fresh, empty selection and disposes of
// it before the base class tears down. Tests insert or set entries by dancer id, then read them
// back by id, by position or through whole-selection calls such as start, size and move.
class DanceSelection : public DanceTest {
protected:
    void SetUp() override
    {
        DanceTest::SetUp();
        selection = dn_dance_selection_create_f();
        ASSERT_NE(selection, nullptr);
    }
    void TearDown() override
    {
        dn_dance_selection_dispose(selection);
        DanceTest::TearDown();
    }
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = nullptr;
};

} // namespace

// A span of more than 10 frames puts the fades 5 frames inside either end, so 0..11 gives 5 and 6;
// at 10 or less they sit on the ends. Dancer 3 is reused, and 0..11 expects 6 rather than the old
// 15 clamped to 11, so setting works out new fades.
TEST_F(DanceSelection, NewEntriesFadeFiveFramesInsideTheirRange)
{
    struct Case {
        int32_t start, end, fade_in, fade_out;
    };
    const Case cases[] = {{0, 20, 5, 15}, {0, 11, 5, 6}, {0, 10, 0, 10}, {4, 5, 4, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        ASSERT_FALSE(dn_dance_selection_set_e(selection, 3, c.start, c.end));
        EXPECT_EQ(dn_dance_selection_fade_in_get_f(selection, 3), c.fade_in);
        EXPECT_EQ(dn_dance_selection_fade_out_get_f(selection, 3), c.fade_out);
    }
}

TEST_F(DanceSelection, StaleFadesAreClampedIntoTheCurrentRange)
{
    dn_dance_selection_insert_e(selection, 1, 0, 20);
    dn_dance_selection_insert_e(selection, 1, 0, 3);
    EXPECT_EQ(dn_dance_selection_count_get_f(selection), 1);
    // Inserting the same dancer again replaces its range but keeps the fades 5 and 15 from 0..20.
    // Read against 0..3, the fade-in is held one frame before the end and the fade-out at the end.
    EXPECT_EQ(dn_dance_selection_fade_in_get_f(selection, 1), 2);
    EXPECT_EQ(dn_dance_selection_fade_out_get_f(selection, 1), 3);
    EXPECT_EQ(dn_dance_selection_fade_in_get_f(selection, 9), -1);
    EXPECT_FALSE(dn_dance_selection_fade_in_set(selection, 9, 4));
}

TEST_F(DanceSelection, SelectAllPutsTheLastDancerFirst)
{
    const int32_t doc = new_dance();
    for (int i = 0; i < 3; ++i) ASSERT_NE(dn_dancer_add_f(doc, chain_skeleton(2)), nullptr);
    ASSERT_FALSE(dn_dance_select_all_dancers_e(selection, doc, 0, 8));
    ASSERT_EQ(dn_dance_selection_count_get_f(selection), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dn_dance_selection_dancer_id_get_f(selection, i), 2 - i);
    dn_dance_selection_insert_e(selection, 2, 4, 6);
    // The answers are dancer 2's own range, 6 - 4 = 2 frames long, not the span of all three
    // entries.
    EXPECT_EQ(dn_dance_selection_start_get_f(selection), 4);
    EXPECT_EQ(dn_dance_selection_size_get_f(selection), 2);
}

TEST_F(DanceSelection, MoveShiftsRangesAndFadesWithoutClamping)
{
    dn_dance_selection_insert_e(selection, 0, 0, 20);
    dn_dance_selection_move(selection, -5);
    int32_t start = 0, end = 0;
    ASSERT_TRUE(dn_dance_selection_get_f(selection, 0, &start, &end));
    EXPECT_EQ(start, -5);
    EXPECT_EQ(end, 15);
    // The fades 5 and 15 shift by -5 along with the range, whose start may go below frame 0.
    EXPECT_EQ(dn_dance_selection_fade_in_get_f(selection, 0), 0);
    EXPECT_EQ(dn_dance_selection_fade_out_get_f(selection, 0), 10);
}

TEST_F(DanceSelection, EmptySelectionAnswers)
{
    EXPECT_EQ(dn_dance_selection_start_get_f(selection), 0);
    EXPECT_EQ(dn_dance_selection_end_get_f(selection), -1);
    EXPECT_EQ(dn_dance_selection_size_get_f(selection), 0);
    EXPECT_FALSE(dn_dance_selection_fade_in_out_active_f(selection));
    EXPECT_EQ(dn_dance_selection_dancer_id_get_f(selection, 0), -1);
    EXPECT_EQ(dn_dance_selection_dancer_id_get_f(nullptr, 0), -1);
    dn_dance_selection_set_all_e(selection, 0, 10);
    EXPECT_EQ(dn_dance_selection_count_get_f(selection), 0);
}

TEST_F(DanceSelection, FadeRampsNeedMoreThanFiveFrames)
{
    dn_dance_selection_insert_e(selection, 0, 10, 16);
    EXPECT_TRUE(dn_dance_selection_fade_in_out_active_f(selection));
    // Resizing keeps the start at 10 and moves the end from 16 to 15; a length of 6 has ramps, 5
    // has none.
    dn_dance_selection_size_set(selection, 5);
    EXPECT_FALSE(dn_dance_selection_fade_in_out_active_f(selection));
    EXPECT_EQ(dn_dance_selection_end_get_f(selection), 15);
}

TEST_F(DanceSelection, EqualityIgnoresOrderAndFades)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** other = dn_dance_selection_create_f();
    dn_dance_selection_insert_e(selection, 0, 0, 20);
    dn_dance_selection_insert_e(selection, 1, 2, 4);
    dn_dance_selection_insert_e(other, 1, 2, 4);
    dn_dance_selection_insert_e(other, 0, 0, 20);
    // Dancer 0's fade-in starts at 5 for 0..20, so 9 makes the two selections differ in a fade as
    // well as in order.
    dn_dance_selection_fade_in_set(other, 0, 9);
    EXPECT_TRUE(dn_dance_selection_equal_f(selection, other));
    dn_dance_selection_insert_e(other, 1, 2, 5);
    EXPECT_FALSE(dn_dance_selection_equal_f(selection, other));
    EXPECT_FALSE(dn_dance_selection_delete(other, 1));
    EXPECT_FALSE(dn_dance_selection_equal_f(selection, other));
    dn_dance_selection_dispose(other);
}
