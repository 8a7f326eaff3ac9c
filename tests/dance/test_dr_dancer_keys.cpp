// A dancer's height set with its positions scaled, and its keys reversed in time.
#include <array>
#include <vector>

#include "dtu_undo.h"

#include "dn_test_keys.h"

using namespace dn_test;

namespace {

// Each test gets one dancer outside any document, 1.7 tall, with keys at known frames. The fixture
// owns the dancer and disposes of it.
class DancerKeys : public DanceTest {
protected:
    void SetUp() override
    {
        DanceTest::SetUp();
        // Undo state is global, so it is reset before and after each test.
        dtu_test_reset();
        dancer_ = lone_dancer(3);
        ASSERT_NE(dancer_, nullptr);
        dr_dancer_height_set(dancer_, 1.7f);
        put_location(dancer_, 0, 1.0f, -2.0f);
        put_location(dancer_, 40, 3.0f, 0.5f);
        put_height(dancer_, 10, 0.25f);
        put_height(dancer_, 40, -1.0f);
        put_turn(dancer_, 50, 123);
    }
    void TearDown() override
    {
        dt_data_dispose(dancer_);
        dtu_test_reset();
        em_error_reset();
        DanceTest::TearDown();
    }
    DT_DATA_HEADER_TYPE_STRUCT** dancer_ = nullptr;
};

TEST_F(DancerKeys, DoublingTheHeightDoublesEveryLocationAndHeightKey)
{
    // A snapshot of the live records, so later comparisons cover everything in it and not just the
    // keys checked one by one.
    const std::string before = live_image(dancer_);
    ASSERT_TRUE(dtu_data_undo_save_begin_f(4));
    // The factor is the new height over the old, 3.4 / 1.7 = 2. The 4 matches the one given to the
    // undo bracket and to the undo below.
    EXPECT_TRUE(dr_dancer_height_set_and_positions_scale_f(dancer_, 3.4f, 4));
    dtu_data_undo_save_end_f();
    EXPECT_FLOAT_EQ(dr_dancer_height_get_f(dancer_), 3.4f);
    EXPECT_EQ(location_at(dancer_, 0), (std::array<float, 2>{2.0f, -4.0f}));
    EXPECT_EQ(location_at(dancer_, 40), (std::array<float, 2>{6.0f, 1.0f}));
    EXPECT_EQ(payload_at<float>(keys_of(dancer_, KY_DATA_KIND_HEIGHTS), 10), 0.5f);
    EXPECT_EQ(payload_at<float>(keys_of(dancer_, KY_DATA_KIND_HEIGHTS), 40), -2.0f);
    // The keys come back with the bracket's undo.
    ASSERT_TRUE(dtu_data_undo_f(dancer_, 4));
    EXPECT_EQ(live_image(dancer_), before);
}

TEST_F(DancerKeys, TheSameHeightChangesNothingAndNoHeightIsRefused)
{
    const std::string before = live_image(dancer_);
    EXPECT_TRUE(dr_dancer_height_set_and_positions_scale_f(dancer_, 1.7f, 4));
    EXPECT_EQ(live_image(dancer_), before);
    // Zero and negative heights are refused with an error before any key or the height itself is
    // touched.
    for (float height : {0.0f, -1.7f}) {
        EXPECT_FALSE(dr_dancer_height_set_and_positions_scale_f(dancer_, height, 4));
        EXPECT_TRUE(em_error_occurred_f());
        em_error_reset();
        EXPECT_EQ(live_image(dancer_), before);
        EXPECT_FLOAT_EQ(dr_dancer_height_get_f(dancer_), 1.7f);
    }
}

TEST_F(DancerKeys, ReverseMirrorsTheRangeInTimeAndAgainRestoresIt)
{
    const std::string before = live_image(dancer_);
    // The end is exclusive, so frame f moves to 40 - f: locations at 0 and 40 trade places, and
    // heights at 10 and 40 move to 30 and 0. The turn at 50 is outside the range and stays.
    dr_dancer_reverse(dancer_, 0, 41);
    EXPECT_EQ(live_ids(dancer_, KY_DATA_KIND_LOCATIONS), (std::vector<int32_t>{0, 40}));
    EXPECT_EQ(location_at(dancer_, 0), (std::array<float, 2>{3.0f, 0.5f}));
    EXPECT_EQ(live_ids(dancer_, KY_DATA_KIND_HEIGHTS), (std::vector<int32_t>{0, 30}));
    EXPECT_EQ(live_ids(dancer_, DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{50}));
    dr_dancer_reverse(dancer_, 0, 41);
    EXPECT_EQ(live_image(dancer_), before);
}

} // namespace
