// Joint statistics of a dancer and of a dance, on a two-joint chain keyed every frame.
#include <cmath>
#include <vector>

#include "cjs_collect_joint_stats.h"
#include "dn_test_dance.h"
#include "ds_dance_selection.h"

using namespace dn_test;

namespace {

const UQ_QUATERNION kIdentity{16384, {0, 0, 0}};
const UQ_QUATERNION kHalfTurnX{0, {16384, 0, 0}};

class JointStatistics : public DanceTest {
protected:
    // Joint 0 alternates between rest and a half turn about X on every frame 0..7 when
    // moving; joint 1 stays at rest.
    DT_DATA_HEADER_TYPE_STRUCT** add_dancer(int32_t document, bool moving)
    {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(document, chain_skeleton(2));
        EXPECT_NE(dancer, nullptr);
        for (int32_t f = 0; f < 8; ++f)
            put_angles(dancer, f, {moving && f % 2 ? kHalfTurnX : kIdentity, kIdentity});
        return dancer;
    }
};

// Joint 0's w and x take 1, 0, 1, 0 ... : mean 1/2, sample deviation sqrt(n / (4 (n - 1))).
double alternating_deviation(int n)
{
    return std::sqrt(double(n) / (4.0 * (n - 1)));
}

}  // namespace

TEST_F(JointStatistics, DancerStatisticsAreTheMeanComponentDeviation)
{
    const int32_t document = new_dance();
    DT_DATA_HEADER_TYPE_STRUCT** moving = add_dancer(document, true);
    DT_DATA_HEADER_TYPE_STRUCT** still = add_dancer(document, false);
    struct Case {
        DT_DATA_HEADER_TYPE_STRUCT** dancer;
        int32_t start, end;
        bool ok;
        double expected;  // two of the eight components move
    } cases[] = {
        {moving, 0, 4, true, 2.0 * alternating_deviation(4) / 8.0},
        {moving, 2, 8, true, 2.0 * alternating_deviation(6) / 8.0},
        {still, 0, 8, true, 0.0},
        {moving, 3, 4, false, 0.0},  // one frame
        {moving, 5, 5, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        DT_SELECTION_TYPE_STRUCT range{c.start, c.end, c.start, c.end};
        float result = -1.0f;
        ASSERT_EQ(cjs_collect_joint_statistics(c.dancer, &range, &result), c.ok);
        if (c.ok)
            EXPECT_NEAR(result, c.expected, 1e-6);
        else
            EXPECT_EQ(result, -1.0f);
    }
}

TEST_F(JointStatistics, DanceStatisticsAverageOverTheDancersMeasured)
{
    const int32_t document = new_dance();
    DT_DATA_HEADER_TYPE_STRUCT** moving = add_dancer(document, true);
    DT_DATA_HEADER_TYPE_STRUCT** still = add_dancer(document, false);
    add_dancer(document, true);  // not selected: it must not count
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = dn_dance_selection_create_f();
    ASSERT_NE(selection, nullptr);

    float result = -1.0f;
    EXPECT_FALSE(collectJointStatistics(document, selection, &result));
    EXPECT_EQ(result, -1.0f);

    ASSERT_FALSE(dn_dance_selection_insert_e(selection, dr_dancer_id_get_f(moving), 0, 4));
    ASSERT_FALSE(dn_dance_selection_insert_e(selection, dr_dancer_id_get_f(still), 0, 8));
    ASSERT_TRUE(collectJointStatistics(document, selection, &result));
    EXPECT_NEAR(result, (2.0 * alternating_deviation(4) / 8.0) / 2.0, 1e-6);

    // A selected dancer whose range is one frame fails the whole measure.
    ASSERT_FALSE(dn_dance_selection_set_e(selection, dr_dancer_id_get_f(still), 2, 3));
    EXPECT_FALSE(collectJointStatistics(document, selection, &result));
    dn_dance_selection_dispose(selection);
}
