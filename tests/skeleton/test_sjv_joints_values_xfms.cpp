// Products of a pose along the hierarchy. World rotations, bone vectors, boxes and joint
// matrices on the test figure are checked against Eigen, an independent implementation
// of the same quaternion and affine algebra; the joint matrix is also checked against
// the slow construction on the stack (a translation and a quaternion multiplication per
// joint, parents first) that its single multiplication replaces. Then twist and swing.
#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "mx_matrix.h"
#include "qt_quaternion.h"
#include "sjr_joint_ranges.h"
#include "sjv_joints_values.h"
#include "sk_test_figure.h"
#include "uq_quaternion.h"

using namespace sk_test;

namespace {

uq_quaternion rotation(float degrees, coord3 axis)
{
    float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    float half = float(degrees * QT_DEGREES_TO_RADIANS / 2.0);
    quaternion q = {std::cos(half),
                    {axis.x / length * std::sin(half), axis.y / length * std::sin(half),
                     axis.z / length * std::sin(half)}};
    uq_quaternion unit;
    uq_convert_float_to_unit(&unit, &q);
    return unit;
}

Eigen::Quaterniond eigen_of(const quaternion& q)
{
    return Eigen::Quaterniond(q.w, q.axis.x, q.axis.y, q.axis.z);
}

Eigen::Vector3d eigen_of(const coord3& v)
{
    return Eigen::Vector3d(v.x, v.y, v.z);
}

::testing::AssertionResult close(const quaternion& q, const Eigen::Quaterniond& e, double tolerance)
{
    double d = std::max({std::fabs(q.w - e.w()), std::fabs(q.axis.x - e.x()), std::fabs(q.axis.y - e.y()),
                         std::fabs(q.axis.z - e.z())});
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << q.w << ", " << q.axis.x << ", " << q.axis.y << ", " << q.axis.z
                                         << ") vs (" << e.w() << ", " << e.x() << ", " << e.y() << ", " << e.z()
                                         << ")";
}

::testing::AssertionResult close(const coord3& v, const Eigen::Vector3d& e, double tolerance)
{
    double d = (eigen_of(v) - e).cwiseAbs().maxCoeff();
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z << ") vs (" << e.x() << ", "
                                         << e.y() << ", " << e.z() << ")";
}

double matrix_distance(float (*a)[4], float (*b)[4])
{
    double d = 0.0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) d = std::max(d, double(std::fabs(a[i][j] - b[i][j])));
    return d;
}

class PoseProducts : public SkeletonTest {
protected:
    void SetUp() override
    {
        SkeletonTest::SetUp();
        skeleton = make_figure(true);
        pose = sjv_joints_values_create_f(skeleton);
        ASSERT_NE(pose, nullptr);
        // A different turn about a different axis on every joint, so that any change in
        // the order of a product shows.
        for (int16_t j = 0; j < JOINT_COUNT; ++j) {
            uq_quaternion q = rotation(float(17 + 23 * j), {std::sin(float(j)), std::cos(float(j)), 0.4f});
            sjv_joint_orientation_set(pose, j, &q);
        }
    }
    void TearDown() override
    {
        sjv_joints_values_dispose(pose);
        if (skeleton) sk_skeleton_hndl_dispose(skeleton);
        EXPECT_FALSE(em_error_occurred_f());
    }

    quaternion q(int16_t joint) const
    {
        quaternion f;
        sjv_joint_orientation_float_get(pose, joint, &f);
        return f;
    }
    int16_t parent(int16_t joint) const { return kFigure[joint].parent; }

    // Eigen's world rotation with the pose's own (not quite unit) values.
    Eigen::Quaterniond world(int16_t joint) const
    {
        Eigen::Quaterniond own = eigen_of(q(joint));
        return parent(joint) < 0 ? own : world(parent(joint)) * own;
    }
    // Eigen's placement of a joint's frame in figure space: the root turned in place,
    // every other joint moved by its offset and turned, parents first.
    Eigen::Affine3d frame(int16_t joint) const
    {
        Eigen::Affine3d own(eigen_of(q(joint)).normalized());
        if (parent(joint) < 0) return own;
        return frame(parent(joint)) * Eigen::Translation3d(eigen_of(kFigure[joint].offset)) * own;
    }
    // The construction the single multiplication replaces.
    void slow_setup(int16_t joint) const
    {
        if (parent(joint) >= 0) slow_setup(parent(joint));
        if (joint != sk_skeleton_root_joint_get_f(skeleton)) {
            coord3 offset;
            skj_joint_offset_get_e(skeleton, joint, &offset);
            mx_translate(offset.x, offset.y, offset.z);
        }
        quaternion own = q(joint);
        qt_multmatrix(&own);
    }
    void matrix_of(int16_t joint, float (*m)[4], bool slow) const
    {
        mx_push();
        mx_identity();
        if (slow)
            slow_setup(joint);
        else
            sjv_joint_transform_matrix_setup(pose, joint);
        mx_get(m);
        mx_pop();
    }

    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = nullptr;
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = nullptr;
};

TEST_F(PoseProducts, WorldRotationsAreTheProductsFromTheRootDown)
{
    for (int16_t j = 0; j < JOINT_COUNT; ++j) {
        quaternion total, same;
        sjv_joint_total_xfms_get(pose, j, &total);
        sjv_joint_orientation_xfms_get(pose, j, &same);
        EXPECT_TRUE(close(total, world(j), 1e-5)) << j;
        EXPECT_TRUE(close(same, world(j), 1e-5)) << j;
    }
    // The root's is its own orientation, exactly.
    quaternion root, own = q(PELVIS);
    sjv_joint_total_xfms_get(pose, PELVIS, &root);
    EXPECT_EQ(std::memcmp(&root, &own, sizeof root), 0);
}

TEST_F(PoseProducts, TheParentProductSkipsTheRootAndTheJointItself)
{
    struct Case {
        int16_t joint;
        std::vector<int16_t> factors;  // nearest the root first
    };
    const Case cases[] = {
        {PELVIS, {}},
        {SPINE, {}},
        {L_HIP, {}},
        {CHEST, {SPINE}},
        {HEAD, {SPINE, CHEST, NECK}},
        {L_HAND, {SPINE, CHEST, L_SHOULDER, L_ELBOW}},
        {R_KNEE, {R_HIP}},
    };
    for (const Case& c : cases) {
        Eigen::Quaterniond expected = Eigen::Quaterniond::Identity();
        for (int16_t f : c.factors) expected = expected * eigen_of(q(f));
        quaternion out;
        sjv_joint_orientation_parent_xfms_get(pose, c.joint, &out);
        EXPECT_TRUE(close(out, expected, 1e-5)) << c.joint;
        if (c.factors.empty()) {
            EXPECT_EQ(out.w, 1.0f) << c.joint;
            EXPECT_EQ(out.axis.x, 0.0f) << c.joint;
        }
    }
}

TEST_F(PoseProducts, ARangesWorldRotationIsItsAncestorsTimesItsGatheredRotation)
{
    struct Case {
        JTR_JOINT_RANGE_TYPE range;
        std::vector<int16_t> ancestors;  // nearest the root first
    };
    const Case cases[] = {
        {{SPINE, NECK}, {PELVIS}},
        {{L_ELBOW, L_HAND}, {PELVIS, SPINE, CHEST, L_SHOULDER}},
        {{PELVIS, CHEST}, {}},
        {{R_KNEE, -1}, {PELVIS, R_HIP}},
    };
    for (const Case& c : cases) {
        JTR_JOINT_RANGE_TYPE range = c.range;
        uq_quaternion gathered;
        sjv_skeleton_joints_values_range_orientations_gather(pose, &range, &gathered);
        quaternion g;
        uq_convert_unit_to_float(&g, &gathered);
        Eigen::Quaterniond expected = Eigen::Quaterniond::Identity();
        for (int16_t a : c.ancestors) expected = expected * eigen_of(q(a));
        expected = expected * eigen_of(g);
        quaternion out;
        sjv_skeleton_joints_values_range_xfms_get(pose, &range, &out);
        EXPECT_TRUE(close(out, expected, 1e-5)) << c.range.start_joint << ".." << c.range.end_joint;
    }
    JTR_JOINT_RANGE_TYPE empty = {-1, -1};
    quaternion out;
    sjv_skeleton_joints_values_range_xfms_get(pose, &empty, &out);
    EXPECT_TRUE(close(out, Eigen::Quaterniond::Identity(), 0.0));
}

TEST_F(PoseProducts, JointMatricesPlaceEachJointAsEigenDoes)
{
    for (int16_t j = 0; j < JOINT_COUNT; ++j) {
        float m[4][4];
        matrix_of(j, m, false);
        Eigen::Matrix4d expected = frame(j).matrix();
        // The stack works on row vectors: its matrix is the transpose of Eigen's.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(m[c][r], expected(r, c), 2e-3) << j << " " << r << c;
    }
}

TEST_F(PoseProducts, JointMatricesMatchTheSlowConstructionOnTheStack)
{
    for (int16_t j = 0; j < JOINT_COUNT; ++j) {
        float fast[4][4], slow[4][4];
        matrix_of(j, fast, false);
        matrix_of(j, slow, true);
        EXPECT_LT(matrix_distance(fast, slow), 1e-5) << j;
    }
    // What the caller already has on the stack acts after the joint's transform.
    mx_identity();
    mx_scale(2.0f, 2.0f, 2.0f);
    mx_translate(0.0f, 0.0f, 5.0f);
    mx_push();
    sjv_joint_transform_matrix_setup(pose, L_HAND);
    float fast[4][4];
    mx_get(fast);
    mx_pop();
    mx_push();
    slow_setup(L_HAND);
    float slow[4][4];
    mx_get(slow);
    mx_pop();
    EXPECT_LT(matrix_distance(fast, slow), 1e-4);
}

TEST_F(PoseProducts, TheRootMatrixTurnsWithoutMoving)
{
    float m[4][4];
    matrix_of(PELVIS, m, false);
    EXPECT_EQ(m[3][0], 0.0f);
    EXPECT_EQ(m[3][1], 0.0f);
    EXPECT_EQ(m[3][2], 0.0f);
    Eigen::Matrix3d turn = eigen_of(q(PELVIS)).normalized().toRotationMatrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[c][r], turn(r, c), 1e-3);
}

TEST_F(PoseProducts, PointsOfAJointFrameLandInFigureSpace)
{
    int16_t level = mx_top_of_stack_get_f();
    coord3 in[2] = {{0, 0, 0}, {0.1f, -0.2f, 0.3f}};
    for (int16_t j : {PELVIS, HEAD, L_HAND, R_KNEE}) {
        coord3 out[2];
        sjv_joint_coord_transform(pose, j, in, out, 2);
        for (int k = 0; k < 2; ++k) EXPECT_TRUE(close(out[k], frame(j) * eigen_of(in[k]), 2e-3)) << j << " " << k;
    }
    EXPECT_EQ(mx_top_of_stack_get_f(), level);
}

TEST_F(PoseProducts, BoneVectorsJoinTheParentToTheJoint)
{
    for (int16_t j = 0; j < JOINT_COUNT; ++j) {
        coord3 bone;
        sjv_joint_transformed_offset_get(pose, j, &bone);
        Eigen::Quaterniond turn = parent(j) < 0 ? eigen_of(q(j)) : world(parent(j));
        EXPECT_TRUE(close(bone, turn.normalized() * eigen_of(kFigure[j].offset), 1e-3)) << j;
        if (parent(j) < 0) continue;
        // The same vector as the difference of the two joints' places.
        coord3 origin = {0, 0, 0}, here, there;
        sjv_joint_coord_transform(pose, j, &origin, &here, 1);
        sjv_joint_coord_transform(pose, parent(j), &origin, &there, 1);
        EXPECT_TRUE(close(bone, eigen_of(here) - eigen_of(there), 2e-3)) << j;
    }
}

// Keys are kept in 16 bits: a stored quaternion falls short of unit length by up to a
// few units of 2^-14 in each part. Every joint matrix is built from the unit rotation,
// so that the limbs below keep their lengths: the bones joining the joints' places are
// as long as the offsets, far within what the 16 bits of a turn explain.
TEST_F(PoseProducts, ShortStoredQuaternionsLeaveTheLimbsTheirLengths)
{
    auto shorter = [](int16_t part) { return int16_t(part > 0 ? part - 2 : part < 0 ? part + 2 : 0); };
    for (int16_t j = 0; j < JOINT_COUNT; ++j) {
        uq_quaternion q = rotation(float(17 + 23 * j), {std::sin(float(j)), std::cos(float(j)), 0.4f});
        q.w = shorter(q.w);
        q.axis.x = shorter(q.axis.x);
        q.axis.y = shorter(q.axis.y);
        q.axis.z = shorter(q.axis.z);
        sjv_joint_orientation_set(pose, j, &q);
    }
    for (int16_t j = 0; j < JOINT_COUNT; ++j) {
        if (parent(j) < 0) continue;
        coord3 origin = {0, 0, 0}, here, there;
        sjv_joint_coord_transform(pose, j, &origin, &here, 1);
        sjv_joint_coord_transform(pose, parent(j), &origin, &there, 1);
        const double length = (eigen_of(here) - eigen_of(there)).norm();
        const double offset = eigen_of(kFigure[j].offset).norm();
        EXPECT_NEAR(length, offset, 2e-6 + 1e-6 * offset) << j;
        // And the place itself, against Eigen's unit rotations.
        EXPECT_TRUE(close(here, frame(j) * Eigen::Vector3d::Zero(), 1e-5)) << j;
    }
}

TEST_F(PoseProducts, ARootTurnedAWholeTurnLeavesTheBonesWhereTheyAre)
{
    // (-1, 0, 0, 0) is the same rotation as the identity.
    const uq_quaternion whole_turn = {-16384, {0, 0, 0}};
    sjv_joint_orientation_set(pose, PELVIS, &whole_turn);
    coord3 bone;
    sjv_joint_transformed_offset_get(pose, SPINE, &bone);
    EXPECT_TRUE(close(bone, eigen_of(kFigure[SPINE].offset), 1e-6));
    coord3 corners[2];
    sjv_joint_transformed_bounds_get(pose, L_HIP, corners);
    const coord3 half = kFigure[L_HIP].half_size;
    EXPECT_TRUE(close(corners[1], Eigen::Vector3d(half.x, half.y, half.z), 1e-6));
}

TEST_F(PoseProducts, BoxCornersTurnWithTheBoneAndStayInTheirOrder)
{
    for (int16_t j : {SPINE, L_ELBOW, R_KNEE}) {
        coord3 corners[2];
        sjv_joint_transformed_bounds_get(pose, j, corners);
        Eigen::Quaterniond turn = world(parent(j)).normalized();
        const coord3 half = kFigure[j].half_size;
        EXPECT_TRUE(close(corners[0], turn * Eigen::Vector3d(-half.x, -half.y, -half.z), 1e-3)) << j;
        EXPECT_TRUE(close(corners[1], turn * Eigen::Vector3d(half.x, half.y, half.z), 1e-3)) << j;
    }
    // A joint without a part object has an empty box at its origin.
    DT_DATA_DIRECTORY_TYPE_STRUCT** bare = make_figure(false);
    SJV_JOINTS_VALUES_TYPE_STRUCT** bare_pose = sjv_joints_values_create_f(bare);
    sjv_joints_values_default_set(bare_pose, nullptr);
    coord3 corners[2] = {{9, 9, 9}, {9, 9, 9}};
    sjv_joint_transformed_bounds_get(bare_pose, HEAD, corners);
    EXPECT_TRUE(close(corners[0], Eigen::Vector3d::Zero(), 0.0));
    EXPECT_TRUE(close(corners[1], Eigen::Vector3d::Zero(), 0.0));
    sjv_joints_values_dispose(bare_pose);
    sk_skeleton_hndl_dispose(bare);
}

TEST_F(PoseProducts, APoseWithoutSkeletonHasNoHierarchy)
{
    sk_skeleton_hndl_dispose(skeleton);
    skeleton = nullptr;
    quaternion out = {5, {5, 5, 5}};
    sjv_joint_total_xfms_get(pose, HEAD, &out);
    EXPECT_TRUE(close(out, Eigen::Quaterniond::Identity(), 0.0));
    sjv_joint_orientation_parent_xfms_get(pose, HEAD, &out);
    EXPECT_TRUE(close(out, Eigen::Quaterniond::Identity(), 0.0));
    coord3 bone = {5, 5, 5};
    sjv_joint_transformed_offset_get(pose, HEAD, &bone);
    EXPECT_TRUE(close(bone, Eigen::Vector3d::Zero(), 0.0));
    mx_identity();
    mx_scale(3.0f, 3.0f, 3.0f);
    float before[4][4], after[4][4];
    mx_get(before);
    sjv_joint_transform_matrix_setup(pose, HEAD);
    mx_get(after);
    EXPECT_EQ(matrix_distance(before, after), 0.0);
}

// ---- twist and swing ----

TEST_F(PoseProducts, TwistAndSwingRebuildTheRotation)
{
    struct Case {
        const char* what;
        uq_quaternion orientation;
        char axis;
        bool twist_is_identity;
    };
    const Case cases[] = {
        {"about the axis itself", rotation(50, {0, 1, 0}), SK_JOINT_AXIS_POS_Y, false},
        {"about the negative axis", rotation(50, {0, 1, 0}), SK_JOINT_AXIS_NEG_Y, false},
        {"square to the axis", rotation(70, {1, 0, 0}), SK_JOINT_AXIS_POS_Y, true},
        {"a mixed turn", rotation(80, {1, 2, 0.5f}), SK_JOINT_AXIS_POS_Z, false},
        {"the identity", {16384, {0, 0, 0}}, SK_JOINT_AXIS_POS_X, true},
    };
    for (const Case& c : cases) {
        uq_quaternion o = c.orientation;
        sjv_joint_orientation_set(pose, L_KNEE, &o);
        quaternion twist, swing;
        sjv_joint_orientation_decompose_axis(pose, L_KNEE, &twist, &swing, c.axis);
        quaternion f;
        uq_convert_unit_to_float(&f, &o);
        // Exact but for a twist of no turn made exactly none, which drops the few
        // parts in 10,000 by which the fixed-point value misses unit length.
        EXPECT_TRUE(close(f, eigen_of(swing) * eigen_of(twist), 2e-4)) << c.what;
        coord3 axis;
        skj_reference_axis_get(c.axis, &axis);
        // The twist turns about the axis only.
        Eigen::Vector3d turned_axis = eigen_of(twist).normalized() * eigen_of(axis);
        EXPECT_TRUE(close(coord3{float(turned_axis.x()), float(turned_axis.y()), float(turned_axis.z())},
                          eigen_of(axis), 1e-4))
            << c.what;
        if (c.twist_is_identity) {
            EXPECT_EQ(twist.w, 1.0f) << c.what;
            EXPECT_EQ(twist.axis.x, 0.0f) << c.what;
            EXPECT_EQ(twist.axis.y, 0.0f) << c.what;
            EXPECT_EQ(twist.axis.z, 0.0f) << c.what;
        }
    }
}

TEST_F(PoseProducts, ATwistOfNextToNoTurnIsExactlyNone)
{
    const uq_quaternion cases[] = {
        {16384, {0, 1, 0}},   // about 0.007 degrees: every axis part below 1e-4
        {-16384, {0, 1, 0}},  // w near -1 with tiny axis parts
        {16384, {0, 66, 0}},  // w still at least 0.99999
    };
    for (const uq_quaternion& c : cases) {
        uq_quaternion o = c;
        sjv_joint_orientation_set(pose, NECK, &o);
        quaternion twist, swing;
        sjv_joint_orientation_decompose_axis(pose, NECK, &twist, &swing, SK_JOINT_AXIS_POS_Y);
        EXPECT_EQ(twist.w, 1.0f) << c.w << " " << c.axis.y;
        EXPECT_EQ(twist.axis.y, 0.0f) << c.w << " " << c.axis.y;
    }
    // A real twist stays.
    uq_quaternion o = rotation(3, {0, 1, 0});
    sjv_joint_orientation_set(pose, NECK, &o);
    quaternion twist, swing;
    sjv_joint_orientation_decompose_axis(pose, NECK, &twist, &swing, SK_JOINT_AXIS_POS_Y);
    EXPECT_GT(std::fabs(twist.axis.y), 0.02f);
}

TEST_F(PoseProducts, AQuaternionAndItsNegativeSplitAlike)
{
    struct Case {
        const char* what;
        uq_quaternion orientation;
    };
    const Case cases[] = {
        {"a turn", rotation(50, {0.3f, 1, 0.2f})},
        {"a whole turn: no rotation at all", {-16384, {0, 0, 0}}},
        {"next to a whole turn", {-16383, {0, 2, 0}}},
    };
    for (const Case& c : cases) {
        uq_quaternion o = c.orientation;
        uq_quaternion negative = {int16_t(-o.w), {int16_t(-o.axis.x), int16_t(-o.axis.y), int16_t(-o.axis.z)}};
        quaternion twist, swing, negative_twist, negative_swing;
        sjv_joint_orientation_set(pose, NECK, &o);
        sjv_joint_orientation_decompose_axis(pose, NECK, &twist, &swing, SK_JOINT_AXIS_POS_Y);
        sjv_joint_orientation_set(pose, NECK, &negative);
        sjv_joint_orientation_decompose_axis(pose, NECK, &negative_twist, &negative_swing, SK_JOINT_AXIS_POS_Y);
        // The swing is the same rotation either way; never a half turn for no turn.
        EXPECT_TRUE(close(swing, eigen_of(negative_swing), 1e-6)) << c.what;
        EXPECT_GT(std::fabs(swing.w), 0.5f) << c.what;
        Eigen::Quaterniond a = eigen_of(twist), b = eigen_of(negative_twist);
        EXPECT_NEAR(std::fabs(a.dot(b)), a.norm() * b.norm(), 1e-6) << c.what;
    }
}

TEST_F(PoseProducts, AJointOfARangeSplitsTheWholeRangesRotation)
{
    ASSERT_EQ(sjr_skeleton_joint_range_add_e(skeleton, L_SHOULDER, L_HAND), 0);
    ASSERT_EQ(skj_joint_axis_get_f(skeleton, L_ELBOW), SK_JOINT_AXIS_POS_Y);
    uq_quaternion whole = rotation(60, {0, 1, 0});
    sjv_skeleton_joints_values_orientation_spread(pose, L_ELBOW, &whole);
    quaternion twist, swing;
    sjv_joint_orientation_decompose(pose, L_ELBOW, &twist, &swing);
    Eigen::Quaterniond expected(Eigen::AngleAxisd(60 * QT_DEGREES_TO_RADIANS, Eigen::Vector3d::UnitY()));
    EXPECT_TRUE(close(twist, expected, 2e-3));
    EXPECT_TRUE(close(swing, Eigen::Quaterniond::Identity(), 2e-3));

    // The axis-code form of the same split, and the joint's own orientation alone.
    sjv_joint_range_orientation_gather_decompose_axis(pose, L_ELBOW, &twist, &swing, SK_JOINT_AXIS_POS_Y);
    EXPECT_TRUE(close(twist, expected, 2e-3));
    sjv_joint_orientation_decompose_axis(pose, L_ELBOW, &twist, &swing, SK_JOINT_AXIS_POS_Y);
    EXPECT_TRUE(close(twist, Eigen::Quaterniond(Eigen::AngleAxisd(20 * QT_DEGREES_TO_RADIANS,
                                                                  Eigen::Vector3d::UnitY())),
                      2e-3));
}

} // namespace
