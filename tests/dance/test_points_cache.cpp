// The body points cache: hits and misses, the 10-second replacement rule on the fake
// clock, and answers that equal a fresh computation under any matrix and either body.
#include <gtest/gtest.h>

#include <cstring>

#include "bd_body_dots.h"
#include "dt_data.h"
#include "em_error_mgr.h"
#include "pc_points_cache.h"
#include "pl_clock.h"
#include "ub_unit_body.h"
#include "um_matrix.h"
#include "uq_quaternion.h"

namespace {

// One fixed array, so a pose copies with a plain assignment and its quaternions lie in one block
// that can be summed as raw bytes.
struct Pose {
    uq_quaternion q[UB_JOINT_COUNT];
};

// Unit quaternions in fixed point: w = 16384 stands for 1.0, with a zero axis, so no joint is
// turned.
Pose identity_pose()
{
    Pose p;
    for (auto& q : p.q) q = uq_quaternion{16384, {0, 0, 0}};
    return p;
}

// Joint `joint` bent by `degrees` about x.
Pose bent_pose(int16_t joint, float degrees)
{
    // Starting from the identity means the result differs from it, and from other poses made here,
    // only in the joints named.
    Pose p = identity_pose();
    uq_rotatex(&p.q[joint], degrees);
    return p;
}

bool same_points(const gm_3d_point_type* a, const gm_3d_point_type* b)
{
    // Compares bit for bit, with no tolerance: a point taken from the cache must equal a freshly
    // computed one to the last unit.
    return std::memcmp(a, b, sizeof(gm_3d_point_type) * PC_POINTS) == 0;
}

// The matrix stack, the cache, the clock and the error state outlive a single test, so each test
// starts from a reset matrix and cache on a fake clock that moves only when told to, and hands
// back the real clock.
class PointsCacheTest : public testing::Test {
protected:
    void SetUp() override
    {
        um_test_reset();
        um_initialize();
        pc_point_cache_test_reset();
        pl::clock_use_fake(true);
        pl::clock_advance(1000);  // past the first 600 ticks, so a miss can be stored
    }
    void TearDown() override
    {
        pc_point_cache_test_reset();
        pl::clock_use_fake(false);
        um_test_reset();
        em_error_reset();
    }
};

// If a dot hung on a joint at or past PC_POSE_JOINTS, two poses differing only in that joint would
// look the same to the cache, and the second would get the first one's points. Only the tables are
// read, so no fixture is needed.
TEST(BodyDots, EveryDotHangsOnAJointTheCacheKeyCovers)
{
    int16_t shown = 0, deepest = 0;
    for (const ub_body_dot& dot : ub_parts_dot) {
        shown = int16_t(shown + (dot.shown ? 1 : 0));
        // Hidden dots count here too, although they add nothing to the number shown.
        if (dot.joint > deepest) deepest = dot.joint;
    }
    EXPECT_EQ(shown, PC_POINTS);
    EXPECT_LT(deepest, PC_POSE_JOINTS);
}

TEST_F(PointsCacheTest, TheIdentityPoseStandsAndTheTwoWalksAgree)
{
    Pose pose = identity_pose();
    gm_3d_point_type a[PC_POINTS], b[PC_POINTS];
    um_identity();
    bd_body_dot_points_get(pose.q, a);
    bd_unit_body_dot_points_get(pose.q, b);
    // Seeded from a real dot rather than from 0, so the range spans the dots alone.
    int32_t min_y = a[0].y, max_y = a[0].y;
    for (int i = 0; i < PC_POINTS; ++i) {
        EXPECT_NEAR(a[i].x, b[i].x, 4) << i;
        EXPECT_NEAR(a[i].y, b[i].y, 4) << i;
        EXPECT_NEAR(a[i].z, b[i].z, 4) << i;
        min_y = std::min(min_y, a[i].y);
        max_y = std::max(max_y, a[i].y);
    }
    // The unit body is one body height (16384) tall, give or take the outline's dots.
    EXPECT_GT(max_y - min_y, 14000);
    EXPECT_LT(max_y - min_y, 17500);
}

// A translation of the caller's matrix moves every dot by exactly that much, once, in
// both walks, whatever the pose; under a turn and a shift the two walks still agree.
TEST_F(PointsCacheTest, ACallersTranslationMovesEveryDotOnce)
{
    using Walk = void (*)(uq_quaternion*, gm_3d_point_type*);
    // Both walks share a signature, so one loop puts them through the same checks.
    const Walk walks[2] = {bd_body_dot_points_get, bd_unit_body_dot_points_get};
    // The second pose also turns joint 0 and bends joint 20; a shift wrongly carried through the
    // joints' turns would show up there as a changed direction.
    Pose poses[2] = {identity_pose(), bent_pose(16, -30)};
    uq_rotatey(&poses[1].q[0], 25);
    uq_rotatex(&poses[1].q[20], 50);
    for (int w = 0; w < 2; ++w) {
        for (Pose& pose : poses) {
            gm_3d_point_type still[PC_POINTS], moved[PC_POINTS];
            um_identity();
            walks[w](pose.q, still);
            // The translation below changes the current matrix in place, so it has to start from
            // the identity again or shifts would pile up from one pose to the next.
            um_identity();
            um_translate(1000, 2000, -500);
            walks[w](pose.q, moved);
            for (int i = 0; i < PC_POINTS; ++i) {
                // A shift applied twice would give 2000 here and a lost one 0; the 1 unit allowed
                // covers rounding only.
                ASSERT_NEAR(moved[i].x - still[i].x, 1000, 1) << "walk " << w << " dot " << i;
                ASSERT_NEAR(moved[i].y - still[i].y, 2000, 1) << "walk " << w << " dot " << i;
                ASSERT_NEAR(moved[i].z - still[i].z, -500, 1) << "walk " << w << " dot " << i;
            }
        }
    }
    gm_3d_point_type a[PC_POINTS], b[PC_POINTS];
    um_identity();
    um_translate(-700, 300, 1200);
    um_rotate(35, 1);
    walks[0](poses[1].q, a);
    walks[1](poses[1].q, b);
    for (int i = 0; i < PC_POINTS; ++i) {
        EXPECT_NEAR(a[i].x, b[i].x, 8) << i;
        EXPECT_NEAR(a[i].y, b[i].y, 8) << i;
        EXPECT_NEAR(a[i].z, b[i].z, 8) << i;
    }
}

TEST_F(PointsCacheTest, ASecondLookupIsAHitWithTheSamePointsAndTheCountersSaySo)
{
    Pose pose = bent_pose(11, 40);
    gm_3d_point_type first[PC_POINTS], second[PC_POINTS], fresh[PC_POINTS];
    // The lookup returns 1 when the points came from the cache and 0 when they were computed. This
    // one misses because the entries hold the identity pose after set-up.
    EXPECT_EQ(pc_point_cache_body_points_get_f(pose.q, first, 0), 0);
    EXPECT_EQ(pc_point_cache_body_points_get_f(pose.q, second, 0), 1);
    bd_body_dot_points_get(pose.q, fresh);
    EXPECT_TRUE(same_points(first, fresh));
    EXPECT_TRUE(same_points(second, fresh));
    // The counters are copied before the identity lookup below, which would add another hit.
    const PC_POINT_CACHE_COUNTERS_TYPE c = pc_point_cache_counters_get();
    EXPECT_EQ(c.hits, 1);
    EXPECT_EQ(c.misses, 1);
    EXPECT_EQ(c.misses_not_stored, 0);
    // Right after set-up every entry holds the identity pose.
    Pose identity = identity_pose();
    EXPECT_EQ(pc_point_cache_body_points_get_f(identity.q, second, 0), 1);
}

TEST_F(PointsCacheTest, PosesWithEqualCheckSumsAreToldApart)
{
    // Swapping two 16-bit words keeps the sum and changes the pose.
    Pose a = bent_pose(11, 40);
    Pose b = a;
    // For 40 degrees about x, w is about 15396 and x about 5604 in size; exchanged, they describe
    // a turn of 140 degrees.
    std::swap(b.q[11].axis.x, b.q[11].w);
    // Checks the premise: without equal sums, the miss below would not show that the poses
    // themselves are compared.
    EXPECT_EQ(pc_point_cache_check_sum_calc_f(reinterpret_cast<char*>(a.q), PC_POSE_BYTES),
              pc_point_cache_check_sum_calc_f(reinterpret_cast<char*>(b.q), PC_POSE_BYTES));
    gm_3d_point_type pa[PC_POINTS], pb[PC_POINTS], fresh[PC_POINTS];
    pc_point_cache_body_points_get_f(a.q, pa, 0);
    EXPECT_EQ(pc_point_cache_body_points_get_f(b.q, pb, 0), 0);
    bd_body_dot_points_get(b.q, fresh);
    EXPECT_TRUE(same_points(pb, fresh));
    EXPECT_FALSE(same_points(pa, pb));
}

TEST_F(PointsCacheTest, OnePoseUnderTwoMatricesOrTwoBodiesGivesEachItsOwnPoints)
{
    Pose pose = bent_pose(16, -30);
    gm_3d_point_type plain[PC_POINTS], turned[PC_POINTS], fresh[PC_POINTS], unit[PC_POINTS];
    um_identity();
    pc_point_cache_body_points_get_f(pose.q, plain, 0);
    // The pushed copy takes the turn, so the pop further down brings back exactly the matrix under
    // which the plain points were stored.
    um_push();
    um_rotate(90, 1);
    EXPECT_EQ(pc_point_cache_body_points_get_f(pose.q, turned, 0), 0);
    bd_body_dot_points_get(pose.q, fresh);
    EXPECT_TRUE(same_points(turned, fresh));
    EXPECT_FALSE(same_points(turned, plain));
    EXPECT_EQ(pc_point_cache_body_points_get_f(pose.q, turned, 0), 1);
    EXPECT_TRUE(same_points(turned, fresh));
    um_pop();
    // Still a hit after the pop: storing the turned points did not push out the plain ones.
    EXPECT_EQ(pc_point_cache_body_points_get_f(pose.q, fresh, 0), 1);
    EXPECT_TRUE(same_points(fresh, plain));
    // The unit body's walk is its own key.
    EXPECT_EQ(pc_point_cache_body_points_get_f(pose.q, unit, 1), 0);
    bd_unit_body_dot_points_get(pose.q, fresh);
    EXPECT_TRUE(same_points(unit, fresh));
}

TEST_F(PointsCacheTest, WhenEveryEntryWasUsedWithinTenSecondsANewPoseIsNotStored)
{
    // The smallest cache lets a short loop fill every entry.
    pc_point_cache_test_entries_set(PC_ENTRIES_MIN);
    gm_3d_point_type points[PC_POINTS];
    for (int16_t i = 0; i < PC_ENTRIES_MIN; ++i) {
        // Degrees start at 1, because a bend of 0 would be the identity pose, which the entries
        // hold from set-up, and would count as a hit.
        Pose p = bent_pose(11, float(i + 1));
        EXPECT_EQ(pc_point_cache_body_points_get_f(p.q, points, 0), 0);
    }
    EXPECT_EQ(pc_point_cache_counters_get().misses_not_stored, 0);
    // The clock stood still during the loop, so all entries are now 100 ticks old, too young to be
    // replaced.
    pl::clock_advance(100);
    Pose fresh_pose = bent_pose(12, 33);
    EXPECT_EQ(pc_point_cache_body_points_get_f(fresh_pose.q, points, 0), 0);
    // The same pose misses again, which shows that the first result was handed out without being
    // kept.
    EXPECT_EQ(pc_point_cache_body_points_get_f(fresh_pose.q, points, 0), 0);
    EXPECT_EQ(pc_point_cache_counters_get().misses_not_stored, 2);
    // Ten seconds later the oldest entry makes room.
    pl::clock_advance(PC_REPLACE_AFTER_TICKS);
    // Still 0, since the points must be computed once more, but this time they are stored and the
    // next lookup hits.
    EXPECT_EQ(pc_point_cache_body_points_get_f(fresh_pose.q, points, 0), 0);
    EXPECT_EQ(pc_point_cache_body_points_get_f(fresh_pose.q, points, 0), 1);
    EXPECT_EQ(pc_point_cache_counters_get().misses_not_stored, 2);
}

TEST_F(PointsCacheTest, AFreedCacheComputesEveryLookup)
{
    Pose pose = bent_pose(11, 20);
    gm_3d_point_type points[PC_POINTS], fresh[PC_POINTS];
    pc_point_cache_body_points_get_f(pose.q, points, 0);
    pc_point_cache_free();
    EXPECT_EQ(pc_point_cache_body_points_get_f(pose.q, points, 0), 0);
    // Asked twice, because a first miss alone would not show that nothing is stored after the
    // free.
    EXPECT_EQ(pc_point_cache_body_points_get_f(pose.q, points, 0), 0);
    bd_body_dot_points_get(pose.q, fresh);
    EXPECT_TRUE(same_points(points, fresh));
}

} // namespace
