// The CCD solver: chains pulled to reachable goals, joint limits and locks, handles that
// have nothing to do, joint ranges, and a root drag that holds five pivots in place.
#include <cstring>
#include <vector>

#include "ik_test_fixture.h"
#include "qt_interpolate.h"
#include "sjr_joint_ranges.h"
#include "skj_joint_data.h"

using namespace ik_test;

namespace {

// A vertical chain of three unit links: joints 0 (the root, at the origin), 1 and 2, and
// the chain's tip one unit above joint 2.
class ChainTest : public SkeletonTest {
protected:
    void SetUp() override
    {
        SkeletonTest::SetUp();
        skel_handle_ids_reset(0);
        skeleton = sk_skeleton_hndl_create_f();
        add_joint(skeleton, -1, {0.0f, 0.0f, 0.0f});
        add_joint(skeleton, 0, {0.0f, 1.0f, 0.0f});
        add_joint(skeleton, 1, {0.0f, 1.0f, 0.0f});
        pose = sjv_joints_values_create_f(skeleton);
        ASSERT_NE(pose, nullptr);
        uq_quaternion identity{16384, {0, 0, 0}};
        for (int16_t j = 0; j < 3; ++j) sjv_joint_orientation_set(pose, j, &identity);
        ik = std::make_unique<IK_SKEL>();
        ASSERT_TRUE(ik_skel_build_f(ik.get(), skeleton, pose, 0));
    }
    void TearDown() override
    {
        ik_skel_release(ik.get());
        skel_limits(nullptr, 1);
        sjv_joints_values_dispose(pose);
        sk_skeleton_hndl_dispose(skeleton);
    }

    int16_t tip_handle(int16_t anchor, COORD3 goal)
    {
        skel_set_anchor(ik.get(), anchor);
        COORD3 point{0.0f, 1.0f, 0.0f};
        const int16_t id = skel_make_handle(ik.get(), IK_HANDLE_CCD, 2, &point);
        EXPECT_GT(id, 0);
        skel_set_handle_goal(id, &goal, nullptr, nullptr, nullptr);
        return id;
    }

    COORD3 tip()
    {
        COORD3 p{0.0f, 1.0f, 0.0f};
        skel_locate(ik.get(), 2, &p);
        return p;
    }

    std::vector<uq_quaternion> raw_pose()
    {
        std::vector<uq_quaternion> out(3);
        for (int16_t j = 0; j < 3; ++j) sjv_joint_orientation_get(pose, j, &out[size_t(j)]);
        return out;
    }

    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = nullptr;
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = nullptr;
    std::unique_ptr<IK_SKEL> ik;
};

bool same(const std::vector<uq_quaternion>& a, const std::vector<uq_quaternion>& b)
{
    return std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
}

// The joint's rotation-vector angle about one axis, in degrees.
double angle_of(QUATERNION q, int axis)
{
    QUATERNION log;
    qt_log(&log, &q);
    return 2.0 * (&log.axis.x)[axis] * 180.0 / M_PI;
}

}  // namespace

TEST_F(ChainTest, RepeatedPassesReachAReachableGoal)
{
    const COORD3 goals[] = {{1.5f, 1.5f, 0.5f}, {-0.8f, 2.2f, -0.9f}, {0.3f, -1.2f, 1.1f}};
    for (const COORD3& goal : goals) {
        SCOPED_TRACE(distance(goal, {0, 0, 0}));
        ASSERT_TRUE(ik_skel_build_f(ik.get(), skeleton, pose, 0));
        const int16_t id = tip_handle(IK_PHANTOM_JOINT, goal);
        for (int pass = 0; pass < 100; ++pass) skel_ccd_solve(ik.get());
        // The solver stops pulling once the squared distance is negligible (1e-4).
        EXPECT_LT(distance(tip(), goal), 0.0101);
        EXPECT_LE(skel_ccd_error(ik.get(), id), 1.0001e-4);
        // The handle's own record of where it is agrees with the pose.
        skel_sync_handles(ik.get());
        EXPECT_LT(distance(skel_find_handle(id)->pod.current_position, tip()), 1e-5);
        skel_delete_handle(id);
    }
}

TEST_F(ChainTest, AJointAtItsMaximumTakesNoPositiveStep)
{
    skel_limits(ik.get(), 1);
    // Joint 2 may not turn about +Z at all; the other axes are free.
    skj_joint_limits_set(skeleton, 2, 2, 0.0f, -90.0f);
    // A goal to the left wants joint 2 turned about +Z (which swings +Y toward -X).
    tip_handle(1, {-1.0f, 2.4f, 0.0f});
    for (int pass = 0; pass < 20; ++pass) {
        skel_ccd_solve(ik.get());
        SKELDOF q;
        skel_get_value(ik.get(), 2, &q);
        ASSERT_LE(angle_of(q, 2), 0.02) << pass;
    }
    // Turned the other way the same goal is reached with a negative Z step.
    skj_joint_limits_set(skeleton, 2, 2, 90.0f, 0.0f);
    skel_ccd_solve(ik.get());
    SKELDOF q;
    skel_get_value(ik.get(), 2, &q);
    EXPECT_GT(angle_of(q, 2), 1.0);
}

TEST_F(ChainTest, LockedAxesNeverTurn)
{
    for (char axis = 0; axis < 3; ++axis) skj_joint_angle_axis_lock_set(skeleton, 1, axis, 1);
    // Joint 2 keeps only its Z axis.
    skj_joint_angle_axis_lock_set(skeleton, 2, 0, 1);
    skj_joint_angle_axis_lock_set(skeleton, 2, 1, 1);
    uq_quaternion before;
    sjv_joint_orientation_get(pose, 1, &before);
    tip_handle(IK_PHANTOM_JOINT, {1.0f, 1.0f, 1.0f});
    for (int pass = 0; pass < 10; ++pass) skel_ccd_solve(ik.get());
    uq_quaternion after;
    sjv_joint_orientation_get(pose, 1, &after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    SKELDOF q;
    skel_get_value(ik.get(), 2, &q);
    EXPECT_NEAR(q.axis.x, 0.0f, 1e-4);
    EXPECT_NEAR(q.axis.y, 0.0f, 1e-4);
    EXPECT_GT(std::fabs(q.axis.z), 0.01);
}

TEST_F(ChainTest, HandlesWithNothingToDoLeaveThePoseBitIdentical)
{
    const std::vector<uq_quaternion> rest = raw_pose();
    struct Case {
        const char* what;
        int16_t anchor;
        COORD3 goal;
    } cases[] = {
        {"already at its goal", IK_PHANTOM_JOINT, {0.0f, 3.0f, 0.0f}},
        // Only joint 2 turns: its pivot lies halfway between the tip and the goal.
        {"goal exactly opposite", 1, {0.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ik_skel_build_f(ik.get(), skeleton, pose, 0));
        tip_handle(c.anchor, c.goal);
        for (int pass = 0; pass < 3; ++pass) skel_ccd_solve(ik.get());
        EXPECT_TRUE(same(raw_pose(), rest));
    }
}

TEST_F(ChainTest, LockingWithoutAGoalHoldsTheHandleWhereItIs)
{
    skel_set_anchor(ik.get(), IK_PHANTOM_JOINT);
    COORD3 point{0.0f, 1.0f, 0.0f};
    const int16_t id = skel_make_handle(ik.get(), IK_HANDLE_CCD, 2, &point);
    skel_lock(id, 1.0f, 1.0f, nullptr);
    const std::vector<uq_quaternion> rest = raw_pose();
    skel_ccd_solve(ik.get());
    EXPECT_TRUE(same(raw_pose(), rest));
    EXPECT_LT(skel_ccd_error(ik.get(), id), 1e-8);
}

TEST_F(IkTest, AJointInsideARangeIsNeverSolvedAndTheTopSpreadsItsTurn)
{
    skel_limits(ik.get(), 0);
    ASSERT_FALSE(sjr_skeleton_joint_range_add_e(skeleton, SPINE, NECK));
    ASSERT_TRUE(ik_skel_build_f(ik.get(), skeleton, pose, 0));
    skel_set_anchor(ik.get(), PELVIS);
    COORD3 point{0.0f, 0.1f, 0.0f};
    const int16_t id = skel_make_handle(ik.get(), IK_HANDLE_CCD, HEAD, &point);
    // Only the range (through its top joint) can bring the head forward and down.
    skj_joint_angle_axis_lock_set(skeleton, HEAD, 0, 1);
    skj_joint_angle_axis_lock_set(skeleton, HEAD, 1, 1);
    skj_joint_angle_axis_lock_set(skeleton, HEAD, 2, 1);
    COORD3 goal{0.0f, 1.5f, 0.3f};
    skel_set_handle_goal(id, &goal, nullptr, nullptr, nullptr);
    skel_ccd_solve(ik.get());
    const QUATERNION spine = pose_value(SPINE);
    EXPECT_GT(std::fabs(spine.axis.x), 0.01);
    for (int16_t j : {CHEST, NECK}) {
        const QUATERNION q = pose_value(j);
        EXPECT_NEAR(std::fabs(eigen_of(q).normalized().dot(eigen_of(spine).normalized())), 1.0, 1e-6) << j;
    }
}

TEST_F(IkTest, ARootDragWithFivePivotsKeepsEachPivotInPlace)
{
    skel_limits(ik.get(), 0);
    const int16_t l_ankle = add_joint(skeleton, L_KNEE, {0.0f, -0.45f, 0.0f});
    const int16_t r_ankle = add_joint(skeleton, R_KNEE, {0.0f, -0.45f, 0.0f});
    sjv_joints_values_dispose(pose);
    pose = sjv_joints_values_create_f(skeleton);
    for (int16_t j = 0; j <= r_ankle; ++j) set_pose_value(j, QUATERNION{1.0f, {0.0f, 0.0f, 0.0f}});
    // Knees and elbows bent, so that moving the hips a little keeps every limb in reach.
    for (int16_t j : {L_HIP, R_HIP}) set_pose_value(j, turn(-25.0, {1, 0, 0}));
    for (int16_t j : {L_KNEE, R_KNEE}) set_pose_value(j, turn(50.0, {1, 0, 0}));
    for (int16_t j : {L_ELBOW, R_ELBOW}) set_pose_value(j, turn(-60.0, {1, 0, 0}));
    ASSERT_TRUE(ik_skel_build_f(ik.get(), skeleton, pose, 0));

    skel_set_anchor(ik.get(), PELVIS);
    const int16_t pivots[] = {L_HAND, R_HAND, HEAD, l_ankle, r_ankle};
    std::vector<int16_t> handles;
    for (int16_t j : pivots) {
        skel_toggle_pivot(ik.get(), j);
        COORD3 tip{0.0f, 0.1f, 0.0f};
        const int16_t id = skel_make_handle(ik.get(), IK_HANDLE_CCD, j, &tip);
        ASSERT_GT(id, 0);
        skel_lock(id, 1.0f, 1.0f, nullptr);
        handles.push_back(id);
    }
    skel_update_pivots(ik.get());

    // The mouse moves the hips a millimetre a step from where the last step left them;
    // each step pulls every pivot handle with one pass, then the root is moved so the
    // pivots come back.
    COORD3 origin;
    skel_get_location(ik.get(), &origin);
    for (int step = 1; step <= 40; ++step) {
        COORD3 location;
        skel_get_location(ik.get(), &location);
        location.x += 0.0008f;
        location.y -= 0.0006f;
        skel_set_location(ik.get(), &location);
        for (int16_t id : handles) {
            skel_pull_handle(id, nullptr);
            skel_ccd_solve(ik.get());
        }
        skel_align_pivots(ik.get(), 0);
    }
    for (int i = 0; i < 5; ++i) {
        SKELPIVOT p;
        skel_get_pivot_data(ik.get(), i, &p);
        COORD3 now{0, 0, 0};
        skel_locate(ik.get(), p.joint, &now);
        EXPECT_LT(distance(now, p.location), 1e-4) << p.joint;
    }
    COORD3 moved;
    skel_get_location(ik.get(), &moved);
    EXPECT_LT(distance(moved, origin), 1e-4);
}
