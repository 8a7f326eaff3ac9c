// Joint geometry: pivots, zero orientations and scales edited and read back, the
// ancestors' object scales, model offsets, twist axes, sticks and the float-point pass.
#include <cmath>
#include <vector>

#include "sk_joint_geometry.h"
#include "sk_skeleton_copy.h"
#include "sk_test_figure.h"

using namespace sk_test;

namespace {

// Edits joint geometry on small figures and compares what is stored with values worked out by
// hand. A joint's offset is held twice, as floats and as 16-bit units of 1/16384, and its part
// object likewise has float and unit forms, so several tests check both. The small readers below
// fetch an offset, a box or a point list, and put_object gives a joint a box of known size.
// Scaling tests also depend on the as-built copy of the skeleton: what is changed before that copy
// is made counts as the original shape. A test builds and disposes its own skeleton.
class JointGeometry : public SkeletonTest {};

// The tolerance is absolute and applies to one component at a time. All three are checked even if
// the first fails, so a message shows which axes are off.
void expect_near(coord3 actual, coord3 expected, const char* what, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Two opposite corners, the smallest and the largest coordinates, in the order in which
// o3_object_bounds_get fills its array.
struct Box {
    coord3 low;
    coord3 high;
};

// Reads the float bounds of the joint's part object, so the joint must have one. The box is in the
// joint's own frame and does not contain the joint's offset.
Box float_box(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    coord3 box[2];
    o3_object_bounds_get(skj_joint_object_3d_get_f(skeleton, joint), box);
    return {box[0], box[1]};
}

coord3 offset_of(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    coord3 offset;
    skj_joint_offset_get_e(skeleton, joint, &offset);
    return offset;
}

// The fixed-point twin of offset_of: 16384 units are 1.0. Expected values are cut toward zero, not
// rounded, so 0.4 becomes 6553 and not 6554.
UN_COORD3 units_offset_of(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    UN_COORD3 offset;
    skj_joint_offset_units_get_e(skeleton, joint, &offset);
    return offset;
}

// The assertion sits in a void helper, so a failure ends the helper and not the test that called
// it. The box is not disposed here or by the tests once the joint has it.
void put_object(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, coord3 low, coord3 high)
{
    ASSERT_FALSE(skj_joint_object_3d_set_e(skeleton, joint, box_object(low, high)));
}

// Half of 90 degrees has equal sine and cosine, both the root of 0.5. The turn takes (x, y) to
// (-y, x), which the expected boxes below rely on.
quaternion quarter_turn_about_z()
{
    float h = std::sqrt(0.5f);
    return {h, {0.0f, 0.0f, h}};
}

// With the last argument 0, only the part object moves. The pivot goes from 0 to y = 1, so the box
// shifts by the difference, from -1..1 to 0..2 in y, and neither the joint's offset nor its
// child's changes.
TEST_F(JointGeometry, MovingThePivotMovesThePartObject)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(true);
    put_object(skeleton, CHEST, {-1, -1, -1}, {1, 1, 1});
    coord3 pivot;
    EXPECT_TRUE(skj_pivot_point_get_f(skeleton, CHEST, &pivot));
    expect_near(pivot, {0, 0, 0}, "centred box");
    coord3 point = {0, 1, 0};
    skj_joint_pivot_point_set(skeleton, CHEST, &point, 0);
    Box box = float_box(skeleton, CHEST);
    expect_near(box.low, {-1, 0, -1}, "low");
    expect_near(box.high, {1, 2, 1}, "high");
    skj_pivot_point_get_f(skeleton, CHEST, &pivot);
    expect_near(pivot, point, "pivot read back");
    expect_near(offset_of(skeleton, CHEST), kFigure[CHEST].offset, "joint stays");
    expect_near(offset_of(skeleton, NECK), kFigure[NECK].offset, "child stays");
    EXPECT_FALSE(em_error_occurred_f());
    sk_skeleton_hndl_dispose(skeleton);
}

// With the last argument 1, the joint's offset loses the shift d = (0, 1, 0) and its direct
// children gain it, so the sums from the parent down to the children stay as they were. For CHEST
// y goes from 0.15 to -0.85, and for NECK from 0.2 to 1.2.
TEST_F(JointGeometry, MovingThePivotWithTheJointShiftsItsOffsetToTheChildren)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(true);
    // Small enough for the units to hold the moved box, whose top is at 1.25. A box reaching y = 2
    // would need 32768 units, one more than 16 bits can hold.
    put_object(skeleton, CHEST, {-0.25f, -0.25f, -0.25f}, {0.25f, 0.25f, 0.25f});
    coord3 point = {0, 1, 0};
    skj_joint_pivot_point_set(skeleton, CHEST, &point, 1);
    expect_near(offset_of(skeleton, CHEST), {0.0f, 0.15f - 1.0f, 0.0f}, "joint loses d");
    // -0.85 times 16384 is -13926.4, cut to -13926. The cast goes through int32_t, as a float is
    // not converted straight to a short.
    EXPECT_EQ(units_offset_of(skeleton, CHEST).y, int16_t(int32_t((0.15f - 1.0f) * 16384.0f)));
    for (int16_t child : {NECK, L_SHOULDER, R_SHOULDER}) {
        coord3 expected = kFigure[child].offset;
        expected.y += 1.0f;
        expect_near(offset_of(skeleton, child), expected, "child gains d");
        EXPECT_EQ(units_offset_of(skeleton, child).y, int16_t(int32_t(expected.y * 16384.0f)));
        EXPECT_EQ(units_offset_of(skeleton, child).x, int16_t(int32_t(expected.x * 16384.0f)));
    }
    // HEAD hangs from NECK, and its offset is relative to NECK, so the shift must not be applied a
    // second time further down.
    expect_near(offset_of(skeleton, HEAD), kFigure[HEAD].offset, "grandchild stays");
    // The unit box moved with the float box.
    UN_COORD3 units[2];
    o3_object_unit_bounds_get(skj_joint_object_3d_get_f(skeleton, CHEST), units);
    // 0.75 and 1.25 in units: 0.75 x 16384 = 12288 and 1.25 x 16384 = 20480.
    EXPECT_EQ(units[0].y, 12288);
    EXPECT_EQ(units[1].y, 20480);
    // A joint without a part object has no pivot to move.
    DT_DATA_DIRECTORY_TYPE_STRUCT** bare = make_figure(false);
    skj_joint_pivot_point_set(bare, CHEST, &point, 1);
    // Reads into the same variable that held (0, 1, 0), so the zeros expected next were written by
    // this call and are not a leftover.
    skj_pivot_point_get_f(bare, CHEST, &point);
    expect_near(point, {0, 0, 0}, "no part object");
    expect_near(offset_of(bare, CHEST), kFigure[CHEST].offset, "untouched");
    sk_skeleton_hndl_dispose(bare);
    sk_skeleton_hndl_dispose(skeleton);
}

// Runs once with the children left alone and once with them turned along. The part object and the
// stored quaternion must come out the same in both runs; only the offset of L_ELBOW differs.
TEST_F(JointGeometry, ZeroOrientationTurnsThePartObjectAndOptionallyTheChildren)
{
    quaternion turn = quarter_turn_about_z();
    for (unsigned char children : {0, 1}) {
        SCOPED_TRACE(int(children));
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(true);
        put_object(skeleton, L_SHOULDER, {0.0f, -0.5f, -0.1f}, {0.1f, 0.0f, 0.1f});
        quaternion stored;
        // False means that no zero orientation is stored yet. The change below then has to create
        // one, after which the same call returns true.
        EXPECT_FALSE(skj_joint_zero_orientation_get_f(skeleton, L_SHOULDER, &stored));
        EXPECT_FALSE(skj_joint_zero_orientation_change_e(skeleton, L_SHOULDER, &turn, children));
        ASSERT_TRUE(skj_joint_zero_orientation_get_f(skeleton, L_SHOULDER, &stored));
        EXPECT_NEAR(stored.w, turn.w, 1e-6f);
        EXPECT_NEAR(stored.axis.z, turn.axis.z, 1e-6f);
        // The box hanging down now points along +x.
        Box box = float_box(skeleton, L_SHOULDER);
        // x 0..0.1 and y -0.5..0 become x 0..0.5 and y 0..0.1 under (x, y) to (-y, x). The wider
        // tolerance of 2e-4 is a little over three steps of 1/16384.
        expect_near(box.low, {0.0f, 0.0f, -0.1f}, "low", 2e-4f);
        expect_near(box.high, {0.5f, 0.1f, 0.1f}, "high", 2e-4f);
        coord3 elbow = offset_of(skeleton, L_ELBOW);
        if (children) {
            expect_near(elbow, {0.3f, 0.0f, 0.0f}, "child turned");
            EXPECT_EQ(units_offset_of(skeleton, L_ELBOW).x, int16_t(int32_t(elbow.x * 16384.0f)));
            // Exactly 0 even if the float turn leaves a tiny remainder in y, since anything below
            // 1/16384 is cut off.
            EXPECT_EQ(units_offset_of(skeleton, L_ELBOW).y, 0);
        } else {
            expect_near(elbow, kFigure[L_ELBOW].offset, "child kept");
        }
        // A second turn follows the first: half a turn in all.
        skj_joint_zero_orientation_change_e(skeleton, L_SHOULDER, &turn, children);
        // The product of two equal quarter turns has w = 0.5 - 0.5 = 0 and z = 0.5 + 0.5 = 1. A
        // change that replaced the stored turn would still read 0.7071 in both.
        skj_joint_zero_orientation_get_f(skeleton, L_SHOULDER, &stored);
        EXPECT_NEAR(stored.w, 0.0f, 1e-6f);
        EXPECT_NEAR(stored.axis.z, 1.0f, 1e-6f);
        EXPECT_FALSE(em_error_occurred_f());
        sk_skeleton_hndl_dispose(skeleton);
    }
}

// Copies the points into a vector, so the snapshot stays valid when a later scaling rebuilds the
// part object. The joint must have a part object.
std::vector<UN_COORD3> unit_points(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint);
    const UN_COORD3* points = o3_object_unit_points_get_f(object);
    return std::vector<UN_COORD3>(points, points + o3_object_points_count_get_f(object));
}

// Exact integer comparison, with no tolerance, and the order of the points matters.
bool same_points(const std::vector<UN_COORD3>& a, const std::vector<UN_COORD3>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) return false;
    return true;
}

// Scales CHEST three times: by 2, by 2 again, then by 1 with y doubled. The part object has to
// match the last scale applied to the original shape, never the product of all of them, and the
// children's offsets have to follow in step.
TEST_F(JointGeometry, ScalingRebuildsThePartObjectFromTheAsBuiltShape)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(true);
    coord3 one = {1, 1, 1};
    ASSERT_FALSE(skj_joint_scale_e(skeleton, CHEST, 2.0f, &one, 1));
    // The as-built copy is stored as an element inside the skeleton itself, found by its kind and
    // id. The test did not ask for it, so the scaling call must have made it before changing the
    // shape.
    ASSERT_NE(dt_data_element_hndl_find_f(skeleton, DT_DATA_KIND_SKELETON, SK_SKELETON_ID_UNMODIFIED),
              nullptr)
        << "the as-built copy is made on the way";
    std::vector<UN_COORD3> once = unit_points(skeleton, CHEST);
    Box box = float_box(skeleton, CHEST);
    // The half sizes 0.15, 0.1, 0.1 times 2.
    expect_near(box.high, {0.3f, 0.2f, 0.2f}, "doubled");
    expect_near(offset_of(skeleton, NECK), {0.0f, 0.4f, 0.0f}, "children doubled");
    expect_near(offset_of(skeleton, L_SHOULDER), {-0.4f, 0.3f, 0.0f}, "children doubled");
    EXPECT_EQ(units_offset_of(skeleton, NECK).y, int16_t(int32_t(0.4f * 16384.0f)));
    float uniform = 0;
    coord3 scale;
    EXPECT_TRUE(skj_joint_uniform_scale_get_f(skeleton, CHEST, &uniform));
    EXPECT_EQ(uniform, 2.0f);
    EXPECT_TRUE(skj_joint_scale_get_f(skeleton, CHEST, &scale));
    expect_near(scale, one, "per-axis scale stored");

    ASSERT_FALSE(skj_joint_scale_e(skeleton, CHEST, 2.0f, &one, 1));
    // Scaling the current points instead of the original ones would give four times the size here.
    EXPECT_TRUE(same_points(unit_points(skeleton, CHEST), once)) << "not scaled twice";
    expect_near(offset_of(skeleton, NECK), {0.0f, 0.4f, 0.0f}, "children keep their offsets");

    // Another scale starts again from the as-built shape.
    coord3 tall = {1, 2, 1};
    ASSERT_FALSE(skj_joint_scale_e(skeleton, CHEST, 1.0f, &tall, 1));
    box = float_box(skeleton, CHEST);
    expect_near(box.low, {-0.15f, -0.2f, -0.1f}, "low");
    expect_near(box.high, {0.15f, 0.2f, 0.1f}, "high");
    // The full factor on an axis is the uniform scale times that axis's own. It was 2 x 1 on all
    // axes and is now 1 x 2 on y and 1 x 1 on x, so y keeps its doubled offset while x returns
    // from -0.4 to -0.2.
    expect_near(offset_of(skeleton, NECK), {0.0f, 0.4f, 0.0f}, "y kept: 2 x 1 after 1 x 2");
    expect_near(offset_of(skeleton, L_SHOULDER), {-0.2f, 0.3f, 0.0f}, "x back to 1");
    sk_skeleton_hndl_dispose(skeleton);
}

TEST_F(JointGeometry, ScalingKeepsThePivotAndTheZeroOrientation)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(true);
    // Must come before the as-built copy on the next line, so that this box, and not the figure's
    // own, is the shape that scaling starts from. Its corner lies at the joint.
    put_object(skeleton, HEAD, {0.0f, 0.0f, 0.0f}, {0.2f, 0.4f, 0.2f});
    ASSERT_NE(sk_skeleton_unmodified_get_or_create_f(skeleton), nullptr);
    coord3 one = {1, 1, 1};
    ASSERT_FALSE(skj_joint_scale_e(skeleton, HEAD, 2.0f, &one, 0));
    Box box = float_box(skeleton, HEAD);
    // A corner at the origin stays there only if the scaling is about the joint. Scaling about the
    // box's centre would put y at -0.2..0.6 instead of 0..0.8.
    expect_near(box.low, {0, 0, 0}, "scaled about the joint");
    expect_near(box.high, {0.4f, 0.8f, 0.4f}, "scaled about the joint");
    expect_near(offset_of(skeleton, HEAD), kFigure[HEAD].offset, "no children flag, joint kept");

    // A turned joint gets its turn back on the rebuilt shape.
    quaternion turn = quarter_turn_about_z();
    skj_joint_zero_orientation_change_e(skeleton, HEAD, &turn, 0);
    // Taken after the turn and before the rescaling, as the expected result. The same scale is
    // applied again, so a rebuild that lost the turn would bring back the upright box.
    Box turned = float_box(skeleton, HEAD);
    ASSERT_FALSE(skj_joint_scale_e(skeleton, HEAD, 2.0f, &one, 0));
    box = float_box(skeleton, HEAD);
    expect_near(box.low, turned.low, "low", 2e-4f);
    expect_near(box.high, turned.high, "high", 2e-4f);
    sk_skeleton_hndl_dispose(skeleton);
}

// A zero in the uniform scale or on any one axis must be refused before anything is written. The
// scale stored first, 2 with (1, 1, 1), the points and the child's offset are all compared after
// each attempt.
TEST_F(JointGeometry, AZeroScaleIsRefusedAndChangesNothing)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(true);
    coord3 one = {1, 1, 1};
    ASSERT_FALSE(skj_joint_scale_e(skeleton, CHEST, 2.0f, &one, 1));
    std::vector<UN_COORD3> before = unit_points(skeleton, CHEST);
    struct Case {
        const char* what;
        float uniform;
        coord3 scale;
    };
    // The axis cases use a uniform scale of 3, different from the stored 2, so a call that stored
    // it before noticing the zero axis would be seen.
    const Case cases[] = {
        {"uniform 0", 0.0f, {1, 1, 1}},
        {"x 0", 3.0f, {0, 1, 1}},
        {"y 0", 3.0f, {1, 0, 1}},
        {"z 0", 3.0f, {1, 1, 0}},
    };
    for (Case c : cases) {
        EXPECT_TRUE(skj_joint_scale_e(skeleton, CHEST, c.uniform, &c.scale, 1)) << c.what;
        EXPECT_TRUE(em_error_occurred_f()) << c.what;
        // Without the reset, the error left by one case would satisfy the check of the next.
        em_error_reset();
        float uniform = 0;
        skj_joint_uniform_scale_get_f(skeleton, CHEST, &uniform);
        EXPECT_EQ(uniform, 2.0f) << c.what;
        coord3 scale;
        skj_joint_scale_get_f(skeleton, CHEST, &scale);
        expect_near(scale, one, c.what);
        EXPECT_TRUE(same_points(unit_points(skeleton, CHEST), before)) << c.what;
        expect_near(offset_of(skeleton, NECK), {0.0f, 0.4f, 0.0f}, c.what);
    }
    sk_skeleton_hndl_dispose(skeleton);
}

TEST_F(JointGeometry, AJointAddedAfterTheFigureWasBuiltKeepsItsPartObject)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(true);
    // The order matters: the copy is made first, so the joint added below has no counterpart in
    // it.
    ASSERT_NE(sk_skeleton_unmodified_get_or_create_f(skeleton), nullptr);
    int16_t extra = add_joint(skeleton, HEAD, {0.0f, 0.1f, 0.0f});
    put_object(skeleton, extra, {-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f});
    std::vector<UN_COORD3> before = unit_points(skeleton, extra);
    coord3 one = {1, 1, 1};
    // Still a success: the scale is stored although the part object cannot be rebuilt and keeps
    // its points.
    EXPECT_FALSE(skj_joint_scale_e(skeleton, extra, 2.0f, &one, 0));
    float uniform = 0;
    EXPECT_TRUE(skj_joint_uniform_scale_get_f(skeleton, extra, &uniform));
    EXPECT_EQ(uniform, 2.0f);
    EXPECT_TRUE(same_points(unit_points(skeleton, extra), before)) << "no as-built shape to rebuild";
    sk_skeleton_hndl_dispose(skeleton);
}

// The scales of the joints above are multiplied axis by axis. For L_HAND that is (2, 3, 4) from
// L_ELBOW times (1, 1, 0.5) from L_SHOULDER, giving (2, 3, 2); its own 9s must not appear.
TEST_F(JointGeometry, AbsoluteScaleMultipliesTheAncestorsObjectScales)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(false);
    coord3 parent = {2, 3, 4};
    coord3 grandparent = {1, 1, 0.5f};
    coord3 own = {9, 9, 9};
    skj_skeleton_joint_data_set_e(skeleton, L_ELBOW, SKJ_DATA_KIND_OBJECT_SCALE, sizeof parent, &parent);
    skj_skeleton_joint_data_set_e(skeleton, L_SHOULDER, SKJ_DATA_KIND_OBJECT_SCALE, sizeof grandparent,
                                  &grandparent);
    skj_skeleton_joint_data_set_e(skeleton, L_HAND, SKJ_DATA_KIND_OBJECT_SCALE, sizeof own, &own);
    struct Case {
        int16_t joint;
        coord3 expected;
    };
    const Case cases[] = {
        {L_HAND, {2, 3, 2}},   // the joint's own scale left out
        {L_ELBOW, {1, 1, 0.5f}},
        {L_SHOULDER, {1, 1, 1}},  // the zeros filled in below a stored scale are no scale
        {PELVIS, {1, 1, 1}},
        {R_HAND, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        coord3 scale;
        skj_joint_absolute_scale_get(skeleton, c.joint, &scale);
        expect_near(scale, c.expected, name_of(skeleton, c.joint).c_str());
    }
    sk_skeleton_hndl_dispose(skeleton);
}

TEST_F(JointGeometry, ModelOffsetsFollowTheUnitizeFactor)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(false);
    coord3 offset;
    EXPECT_FALSE(skj_joint_offset_model_get_e(skeleton, L_SHOULDER, &offset));
    expect_near(offset, kFigure[L_SHOULDER].offset, "not unitized: factor 1");
    // Written straight into the info record. The offset (-0.2, 0.15, 0) times 180 gives (-36, 27,
    // 0), and the tolerance is wider because the numbers are larger. The stored offset itself is
    // not changed.
    sk_skeleton_info_ptr_get_f(skeleton)->unitize_scale_factor = 180.0f;
    skj_joint_offset_model_get_e(skeleton, L_SHOULDER, &offset);
    expect_near(offset, {-36.0f, 27.0f, 0.0f}, "model units", 1e-4f);
    sk_skeleton_hndl_dispose(skeleton);
}

// The axis points along the first child's offset, made unit length; the joint's axis code is used
// only when there is no child or the child is practically at the joint. The limit lies between
// 0.00005 and 0.0002.
TEST_F(JointGeometry, TheTwistAxisFollowsTheFirstChild)
{
    struct Case {
        const char* what;
        char axis;
        bool child;
        coord3 child_offset;
        coord3 expected;
        UN_COORD3 expected_units;
    };
    // In the second case (0.3, 0.4, 0) has length 0.5, so the axis is (0.6, 0.8, 0), or 9830.4 and
    // 13107.2 units, cut to 9830 and 13107. In the last case the code says +x but the child lies
    // along -z, and the child wins.
    const Case cases[] = {
        {"child about at zero", SK_JOINT_AXIS_POS_Y, true, {0.00005f, 0, 0}, {0, 1, 0}, {0, 16384, 0}},
        {"child off the axis", SK_JOINT_AXIS_POS_Y, true, {0.3f, 0.4f, 0}, {0.6f, 0.8f, 0}, {9830, 13107, 0}},
        {"no child", SK_JOINT_AXIS_NEG_X, false, {}, {-1, 0, 0}, {-16384, 0, 0}},
        {"child just above the tolerance", SK_JOINT_AXIS_POS_X, true, {0, 0, -0.0002f}, {0, 0, -1}, {0, 0, -16384}},
    };
    for (const Case& c : cases) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
        // Parent -1 makes this the root, so the skeleton holds just this joint and, where the case
        // asks for one, its child.
        int16_t joint = add_joint(skeleton, -1, {0, 0, 0});
        skj_joint_axis_set_e(skeleton, joint, c.axis);
        if (c.child) add_joint(skeleton, joint, c.child_offset);
        coord3 axis;
        skj_joint_twist_axis_float_get(skeleton, joint, &axis);
        expect_near(axis, c.expected, c.what);
        UN_COORD3 units;
        skj_joint_twist_axis_get(skeleton, joint, &units);
        EXPECT_EQ(units.x, c.expected_units.x) << c.what;
        EXPECT_EQ(units.y, c.expected_units.y) << c.what;
        EXPECT_EQ(units.z, c.expected_units.z) << c.what;
        sk_skeleton_hndl_dispose(skeleton);
    }
}

// A single child gives a stick from the joint to the child's offset. With no child or several, the
// stick runs through the middle of the part object's box along the joint's axis, from the low side
// to the high side even for a negative axis.
TEST_F(JointGeometry, SticksRunToTheOnlyChildOrThroughTheBox)
{
    struct Case {
        const char* what;
        int children;
        char axis;
        UN_COORD3 low, high;
        UN_COORD3 expected[2];
    };
    // In the third case the centre is (-5 + 4) / 2 = -0.5, cut to 0, in x and 2.5, cut to 2, in y,
    // while z runs over the whole 2..8. With one child the offset (0.1, 0.2, 0) is 1638.4 and
    // 3276.8 units, cut to 1638 and 3276; the box is there too but is not used.
    const Case cases[] = {
        {"two children, x axis", 2, SK_JOINT_AXIS_POS_X, {-100, -50, -20}, {300, 50, 20},
         {{-100, 0, 0}, {300, 0, 0}}},
        {"no child, -y axis", 0, SK_JOINT_AXIS_NEG_Y, {-100, -50, -20}, {300, 50, 20},
         {{100, -50, 0}, {100, 50, 0}}},
        {"centre truncated, z axis", 0, SK_JOINT_AXIS_POS_Z, {-5, 1, 2}, {4, 4, 8},
         {{0, 2, 2}, {0, 2, 8}}},
        {"one child", 1, SK_JOINT_AXIS_POS_X, {-100, -50, -20}, {300, 50, 20},
         {{0, 0, 0}, {1638, 3276, 0}}},
    };
    for (const Case& c : cases) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
        int16_t joint = add_joint(skeleton, -1, {0, 0, 0});
        skj_joint_axis_set_e(skeleton, joint, c.axis);
        for (int i = 0; i < c.children; ++i) add_joint(skeleton, joint, {0.1f, 0.2f, 0.0f});
        DT_DATA_HEADER_TYPE_STRUCT** object = o3_object_create_f();
        const UN_COORD3 bounds[2] = {c.low, c.high};
        // The bounds are set directly on an object that was given no points, so the stick can
        // depend only on these two corners.
        o3_object_unit_bounds_set(object, bounds);
        skj_joint_object_3d_set_e(skeleton, joint, object);
        UN_COORD3 stick[2];
        skj_joint_sticks_get(skeleton, joint, stick);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(stick[k].x, c.expected[k].x) << c.what << " end " << k;
            EXPECT_EQ(stick[k].y, c.expected[k].y) << c.what << " end " << k;
            EXPECT_EQ(stick[k].z, c.expected[k].z) << c.what << " end " << k;
        }
        sk_skeleton_hndl_dispose(skeleton);
    }
    // Neither a part object nor a single child: the output stays as it was.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(false);
    // Marker values. CHEST has three children and this figure has no part objects, so neither rule
    // applies and the caller's array must not be touched; callers have to fill it beforehand.
    UN_COORD3 stick[2] = {{7, 7, 7}, {8, 8, 8}};
    skj_joint_sticks_get(skeleton, CHEST, stick);
    EXPECT_EQ(stick[0].x, 7);
    EXPECT_EQ(stick[1].z, 8);
    sk_skeleton_hndl_dispose(skeleton);
}

TEST_F(JointGeometry, RemovingFloatPointsKeepsTheUnitPoints)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(true);
    skj_joint_ptr_get_f(skeleton, HEAD)->object_id = -1;  // a joint without a part object
    sk_skeleton_floating_point_objects_remove(skeleton);
    for (int16_t j = 0; j < JOINT_COUNT; ++j) {
        DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, j);
        if (!object) continue;
        // The list of float points stays in the object as an element with no entries, while the
        // unit points next to it keep all 24.
        EXPECT_EQ(dt_data_element_count_get_f(dt_data_element_hndl_get_f(object, O3_POSITION_POINTS)), 0) << j;
        EXPECT_EQ(dt_data_element_count_get_f(dt_data_element_hndl_get_f(object, O3_POSITION_UNIT_POINTS)), 24)
            << j;
    }
    EXPECT_FALSE(em_error_occurred_f());
    sk_skeleton_hndl_dispose(skeleton);
}

} // namespace
