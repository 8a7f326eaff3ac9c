// Measures and guesses: the rest-pose box and branch size, unitizing, mirror twins, the
// axis guesses (shape and children), sides, and a joint's geometry.
#include <cmath>
#include <vector>

#include "sk_test_figure.h"

using namespace sk_test;

namespace {

class Measures : public SkeletonTest {};

const coord3 kCube = {0.1f, 0.1f, 0.1f};

TEST_F(Measures, ASkeletonWithoutPartObjectsMeasuresZero)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(false);
    sk_skeleton_height_calculate(skeleton);
    EXPECT_EQ(sk_skeleton_default_height_get_f(skeleton), 0.0f);
    EXPECT_EQ(sk_skeleton_default_width_get_f(skeleton), 0.0f);
    EXPECT_EQ(sk_skeleton_default_depth_get_f(skeleton), 0.0f);
    // The branch size sums offsets alone; a skeleton of one joint at the origin has none.
    DT_DATA_DIRECTORY_TYPE_STRUCT** single = sk_skeleton_hndl_create_f();
    add_joint(single, -1, {0, 0, 0});
    sk_skeleton_height_calculate(single);
    EXPECT_EQ(sk_skeleton_max_height_depth_width_get_f(single), 0.0f);
    // Unitizing by a size of 0 leaves the skeleton as it was, without dividing by it.
    sk_skeleton_unitize(single);
    EXPECT_EQ(float(sk_skeleton_info_ptr_get_f(single)->unitize_scale_factor), 0.0f);
    EXPECT_EQ(sk_skeleton_unitize_scale_factor_get_f(single), 1.0f);
    coord3 offset;
    skj_joint_offset_get_e(single, 0, &offset);
    EXPECT_FALSE(std::isnan(offset.x));
    sk_skeleton_hndl_dispose(skeleton);
    sk_skeleton_hndl_dispose(single);
}

TEST_F(Measures, ATwoJointChainIsMeasuredAndUnitized)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    add_joint(skeleton, -1, {0, 0, 0});
    add_joint(skeleton, 0, {0, 1, 0});
    skj_joint_object_3d_set_e(skeleton, 0, centred_box(kCube));
    skj_joint_object_3d_set_e(skeleton, 1, centred_box(kCube));
    sk_skeleton_height_calculate(skeleton);
    EXPECT_FLOAT_EQ(sk_skeleton_default_height_get_f(skeleton), 1.2f);
    EXPECT_FLOAT_EQ(sk_skeleton_default_width_get_f(skeleton), 0.2f);
    EXPECT_FLOAT_EQ(sk_skeleton_default_depth_get_f(skeleton), 0.2f);
    EXPECT_FLOAT_EQ(sk_skeleton_max_height_depth_width_get_f(skeleton), 1.4f);
    EXPECT_FLOAT_EQ(float(sk_skeleton_info_ptr_get_f(skeleton)->max_width), 1.4f);
    sk_skeleton_unitize(skeleton);
    EXPECT_FLOAT_EQ(sk_skeleton_unitize_scale_factor_get_f(skeleton), 1.4f);
    coord3 offset;
    skj_joint_offset_get_e(skeleton, 1, &offset);
    EXPECT_FLOAT_EQ(offset.y, 1.0f / 1.4f);
    UN_COORD3 units;
    skj_joint_offset_units_get_e(skeleton, 1, &units);
    EXPECT_EQ(units.y, 11702);
    UN_COORD3 box[2];
    o3_object_unit_bounds_get(skj_joint_object_3d_get_f(skeleton, 1), box);
    EXPECT_EQ(box[1].y, int16_t(int32_t(0.1 / 1.4 * 16384.0)));
    // Measured again after unitizing, the box is given back in model units.
    sk_skeleton_height_calculate(skeleton);
    EXPECT_NEAR(sk_skeleton_default_height_get_f(skeleton), 1.2f, 1e-5);
    sk_skeleton_hndl_dispose(skeleton);
}

TEST_F(Measures, TheRestPoseBoxFollowsDefaultOrientations)
{
    // A child turned a quarter about z lays its tall box flat.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    add_joint(skeleton, -1, {0, 0, 0});
    add_joint(skeleton, 0, {0, 0, 0});
    skj_joint_object_3d_set_e(skeleton, 1, centred_box({0.1f, 1.0f, 0.1f}));
    uq_quaternion quarter = {11585, {0, 0, 11585}};
    skj_joint_orientation_default_set_e(skeleton, 1, &quarter);
    sk_skeleton_height_calculate(skeleton);
    EXPECT_NEAR(sk_skeleton_default_width_get_f(skeleton), 2.0f, 1e-3);
    EXPECT_NEAR(sk_skeleton_default_height_get_f(skeleton), 0.2f, 1e-3);
    sk_skeleton_hndl_dispose(skeleton);
}

// A root with a part object and two children at the given x with equal boxes.
DT_DATA_DIRECTORY_TYPE_STRUCT** pair_at(float left, float right)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    add_joint(skeleton, -1, {0, 0, 0});
    add_joint(skeleton, 0, {left, 0, 0});
    add_joint(skeleton, 0, {right, 0, 0});
    for (int16_t j = 0; j < 3; ++j) skj_joint_object_3d_set_e(skeleton, j, centred_box(kCube));
    sk_skeleton_info_ptr_get_f(skeleton)->reset_width = 1.0f;
    return skeleton;
}

TEST_F(Measures, TwinsArePairedWithinTheTolerance)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** near = pair_at(-0.3f, 0.3f);
    sk_joints_mirror_guess(near);
    EXPECT_EQ(skj_joint_mirror_get_f(near, 1), 2);
    EXPECT_EQ(skj_joint_mirror_get_f(near, 2), 1);
    DT_DATA_DIRECTORY_TYPE_STRUCT** far = pair_at(-0.3f, 0.45f);
    sk_joints_mirror_guess(far);
    EXPECT_EQ(skj_joint_mirror_get_f(far, 1), 1);
    EXPECT_EQ(skj_joint_mirror_get_f(far, 2), 2);
    // Boxes of different sizes are no twins.
    DT_DATA_DIRECTORY_TYPE_STRUCT** odd = pair_at(-0.3f, 0.3f);
    skj_joint_object_3d_set_e(odd, 2, centred_box({0.1f, 0.3f, 0.1f}));
    sk_joints_mirror_guess(odd);
    EXPECT_EQ(skj_joint_mirror_get_f(odd, 1), 1);
    // Nothing is paired when the root has no part object.
    DT_DATA_DIRECTORY_TYPE_STRUCT** bare = pair_at(-0.3f, 0.3f);
    skj_joint_ptr_get_f(bare, 0)->object_id = -1;
    sk_joints_mirror_guess(bare);
    EXPECT_EQ(skj_joint_mirror_get_f(bare, 1), 1);
    for (auto s : {near, far, odd, bare}) sk_skeleton_hndl_dispose(s);
}

TEST_F(Measures, TheShapePassFindsTheAxisAlongWhichAnObjectLies)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    add_joint(skeleton, -1, {0, 0, 0});
    add_joint(skeleton, 0, {0, 0.3f, 0});
    add_joint(skeleton, 0, {0.3f, 0, 0});
    // A long box along y, square in x and z, above the joint.
    skj_joint_object_3d_set_e(skeleton, 1, box_object({-0.05f, 0.0f, -0.05f}, {0.05f, 0.5f, 0.05f}));
    // A long box along x lying on the negative side.
    skj_joint_object_3d_set_e(skeleton, 2, box_object({-0.5f, -0.05f, -0.05f}, {0.0f, 0.05f, 0.05f}));
    skj_joint_axis_set_e(skeleton, 1, SK_JOINT_AXIS_POS_Z);
    skj_joint_axis_set_e(skeleton, 2, SK_JOINT_AXIS_POS_Z);
    sk_joints_axis_guess(skeleton);
    EXPECT_EQ(skj_joint_axis_get_f(skeleton, 1), SK_JOINT_AXIS_POS_Y);
    // offset 0.3 x (4915) + min -8192 + max 0 is below 0.
    EXPECT_EQ(skj_joint_axis_get_f(skeleton, 2), SK_JOINT_AXIS_NEG_X);
    EXPECT_EQ(skj_joint_axis_guess_f(skeleton, 1), SK_JOINT_AXIS_POS_Y);
    EXPECT_EQ(skj_joint_axis_guess_f(skeleton, 2), SK_JOINT_AXIS_NEG_X);
    EXPECT_EQ(skj_joint_axis_guess_f(skeleton, 0), skj_joint_axis_get_f(skeleton, 0));
    sk_skeleton_hndl_dispose(skeleton);
}

TEST_F(Measures, TheChildrenPassVotesForTheAxisOfACentredJoint)
{
    // A cube centred on the joint whose only child lies at (0, 0, -0.5).
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    add_joint(skeleton, -1, {0, 0, 0});
    add_joint(skeleton, 0, {0, 0, -0.5f});
    skj_joint_object_3d_set_e(skeleton, 0, centred_box(kCube));
    sk_joints_axis_guess(skeleton);
    EXPECT_EQ(skj_joint_axis_get_f(skeleton, 0), SK_JOINT_AXIS_NEG_Z);
    sk_skeleton_hndl_dispose(skeleton);

    // Twinned children below a symmetric joint vote together: their offsets add to -Y.
    skeleton = sk_skeleton_hndl_create_f();
    add_joint(skeleton, -1, {0, 0, 0});
    add_joint(skeleton, 0, {-0.2f, -0.5f, 0});
    add_joint(skeleton, 0, {0.2f, -0.5f, 0});
    add_joint(skeleton, 0, {0, 0.3f, 0.1f});  // two axes set: no vote
    skj_joint_mirror_set_e(skeleton, 1, 2);
    skj_joint_object_3d_set_e(skeleton, 0, centred_box(kCube));
    sk_joints_axis_guess(skeleton);
    EXPECT_EQ(skj_joint_axis_get_f(skeleton, 0), SK_JOINT_AXIS_NEG_Y);
    sk_skeleton_hndl_dispose(skeleton);

    // A joint whose object is off-centre on two axes takes no vote.
    skeleton = sk_skeleton_hndl_create_f();
    add_joint(skeleton, -1, {0, 0, 0});
    add_joint(skeleton, 0, {0, 0, -0.5f});
    skj_joint_object_3d_set_e(skeleton, 0, box_object({0, 0, -0.1f}, {0.2f, 0.2f, 0.1f}));
    skj_joint_axis_set_e(skeleton, 0, SK_JOINT_AXIS_POS_X);
    sk_joints_axis_guess(skeleton);
    EXPECT_NE(skj_joint_axis_get_f(skeleton, 0), SK_JOINT_AXIS_NEG_Z);
    sk_skeleton_hndl_dispose(skeleton);
}

TEST_F(Measures, SidesComeFromTheStartOfTheSideBranch)
{
    // Pelvis, spine central; left and right hips twins at -0.1 and 0.1; knees below.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(false);
    skj_joint_mirror_set_e(skeleton, L_HIP, R_HIP);
    skj_joint_mirror_set_e(skeleton, L_KNEE, R_KNEE);
    EXPECT_EQ(skj_joint_start_of_main_branch_get_f(skeleton, L_KNEE), L_HIP);
    EXPECT_EQ(skj_joint_start_of_main_branch_get_f(skeleton, SPINE), -1);
    EXPECT_EQ(skj_joint_start_of_main_branch_get_f(skeleton, -1), -1);
    EXPECT_EQ(skj_joint_side_guess_f(skeleton, L_KNEE), -1);
    EXPECT_EQ(skj_joint_side_guess_f(skeleton, R_KNEE), 1);
    EXPECT_EQ(skj_joint_side_guess_f(skeleton, SPINE), 0);
    sk_skeleton_rotate_y_set(skeleton, 180.0f);
    EXPECT_EQ(skj_joint_side_guess_f(skeleton, L_KNEE), 1);
    // A start whose offset does not tell takes its first child's side.
    coord3 zero = {0, 0, 0};
    skj_joint_offset_set_e(skeleton, L_SHOULDER, &zero);
    skj_joint_offset_set_e(skeleton, R_SHOULDER, &zero);
    skj_joint_mirror_set_e(skeleton, L_SHOULDER, R_SHOULDER);
    skj_joint_mirror_set_e(skeleton, L_ELBOW, R_ELBOW);
    coord3 left = {-0.1f, 0, 0};
    coord3 right = {0.1f, 0, 0};
    skj_joint_offset_set_e(skeleton, L_ELBOW, &left);
    skj_joint_offset_set_e(skeleton, R_ELBOW, &right);
    sk_skeleton_rotate_y_set(skeleton, 0.0f);
    EXPECT_EQ(skj_joint_side_guess_f(skeleton, L_ELBOW), -1);
    EXPECT_EQ(skj_joint_side_guess_f(skeleton, L_HAND), 0);  // its own twin: central
    sk_skeleton_hndl_dispose(skeleton);
}

TEST_F(Measures, AJointsGeometryReachesAlongItsAxis)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    add_joint(skeleton, -1, {0, 0, 0});
    skj_joint_object_3d_set_e(skeleton, 0, box_object({-0.1f, -0.5f, -0.1f}, {0.1f, 0.25f, 0.1f}));
    skj_joint_axis_set_e(skeleton, 0, SK_JOINT_AXIS_NEG_Y);
    coord3 offset;
    skj_joint_offset_from_geometry_get(skeleton, 0, &offset);
    EXPECT_FLOAT_EQ(offset.y, -0.5f);
    EXPECT_FLOAT_EQ(offset.x, 0.0f);
    EXPECT_FLOAT_EQ(skj_joint_length_from_geometry_get_f(skeleton, 0), 0.5f);
    skj_joint_axis_set_e(skeleton, 0, SK_JOINT_AXIS_POS_Y);
    EXPECT_FLOAT_EQ(skj_joint_length_from_geometry_get_f(skeleton, 0), 0.25f);
    add_joint(skeleton, 0, {0, 1, 0});
    EXPECT_EQ(skj_joint_length_from_geometry_get_f(skeleton, 1), 0.0f);
    sk_skeleton_hndl_dispose(skeleton);
}

} // namespace
