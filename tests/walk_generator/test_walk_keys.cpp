// Walk frames to key frames on a dancer of the reference figure: which frames are
// keyed, the ankle's special cases, the heading turned over a step, the floor path of
// a straight walk, joints the walk does not move, and the body angles against
// rotations built independently.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dn_test_dance.h"
#include "dnd_dance_document.h"
#include "drf_dancer_frame.h"
#include "fp_file_path.h"
#include "gtc_gaitor.h"
#include "hms_human_skeleton.h"
#include "loco_walk_keys.h"
#include "qt_quaternion.h"
#include "sjv_joints_values.h"
#include "skj_joint_data.h"
#include "tv_test_support.h"
#include "uq_quaternion.h"
#include "walk_test_figure.h"

using namespace dn_test;
using namespace gtm;

namespace {

// Fixture for the tests that need a dancer: a fresh document with one dancer on the reference
// figure, a gaitor, and a pose at the origin. A test calls walking_step first to fill the walk
// frames, then hands them to loco_wlk2dancer, and reads the keys back through the helpers below.
class WalkKeys : public DanceTest {
protected:
    void SetUp() override
    {
        dc_test_reset();
        DanceTest::SetUp();
        root_ = tv_test_temp_dir();
        walk_reference_figure_use(root_);
        human = hms_human_skeleton_get_f();
        ASSERT_NE(human, nullptr);
        document = new_dance();
        dancer = dn_dancer_add_from_skeleton_file_f(document, nullptr);
        ASSERT_NE(dancer, nullptr);
        gaitor = new gtc_gaitor_class;
        gaitor->gaitor_init_f();
        // Position zero and the identity quaternion (w 1, axis 0), so a walk starts at the origin
        // with no heading unless the test changes the pose.
        pose = walk_pose{{0, 0, 0}, {0, 0, 0}, {1, {0, 0, 0}}};
    }
    void TearDown() override
    {
        gaitor->dispose();
        // Goes through all document ids, not just the fixture's own, so a document that a test
        // adds is disposed too. Ids with no document behind them are skipped.
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            if (dc_document_hndl_get_f(id)) dc_document_dispose(id);
        walk_reference_figure_done();
        dc_test_reset();
        em_error_reset();
        DanceTest::TearDown();
    }

    // One walking step at 110 steps per minute, left in the walk frames.
    void walking_step()
    {
        // The order matters: the rate is set before the start, and the frames are there to read
        // after steps_f has run.
        gaitor->old_parameters_set_f(0, 0, 110);
        gaitor->start_f();
        gaitor->steps_f(1);
    }

    // Body angles, floor locations and turns are keyed separately, so the kind has to be given and
    // a frame can be asked about for each.
    bool keyed(int32_t frame, int32_t kind)
    {
        return drf_dancer_frame_is_key_f(dancer, frame, kind);
    }

    // A negative id means the name was not found, so callers check the result before using it as a
    // joint index.
    int16_t joint_named(const char* name)
    {
        return skj_joint_id_get_by_internal_name_f(human, name);
    }

    // Reads a joint's orientation from the key at the frame. The joints values are disposed here,
    // after the quaternion has been copied out. If there are none, the test is marked as failed
    // and the identity is returned, because a fatal assertion cannot be used in a function that
    // returns a value.
    quaternion key_orientation(int32_t frame, int16_t joint)
    {
        DT_DATA_HEADER_TYPE_STRUCT** values = ky_key_frame_joints_values_get_f(dancer, frame);
        EXPECT_NE(values, nullptr);
        quaternion q{1, {0, 0, 0}};
        if (!values) return q;
        sjv_joint_orientation_float_get(values, joint, &q);
        sjv_joints_values_dispose(values);
        return q;
    }

    std::string root_;
    DT_DATA_DIRECTORY_TYPE_STRUCT** human = nullptr;
    int32_t document = -1;
    DT_DATA_HEADER_TYPE_STRUCT** dancer = nullptr;
    // Made with new but ended through its own dispose, not with delete.
    gtc_gaitor_class* gaitor = nullptr;
    // Passed by address to loco_wlk2dancer, so a test that compares against the starting pose must
    // copy it first.
    walk_pose pose{};
};

// The same rotation as a quaternion, built with Eigen about the axes in the order the
// joint table gives (degrees).
Eigen::Quaternionf expected_rotation(bool pelvis, const coord3& degrees)
{
    using Eigen::AngleAxisf;
    using Eigen::Vector3f;
    // Eigen's AngleAxis takes radians, while the joint table answers degrees.
    const float k = float(M_PI / 180);
    AngleAxisf x(degrees.x * k, Vector3f::UnitX()), y(degrees.y * k, Vector3f::UnitY()),
        z(degrees.z * k, Vector3f::UnitZ());
    // Each rotation on the matrix stack acts before those already there: the pelvis
    // (X, then Y, then Z on the stack) turns a point about Z first, every other joint
    // about X first.
    return pelvis ? Eigen::Quaternionf(x * y * z) : Eigen::Quaternionf(z * y * x);
}

// Gives 0 for the same rotation and grows with the angle between the two: 1 minus the cosine of
// half that angle. One degree apart gives about 0.00004. The absolute value is needed because q
// and -q are the same rotation.
double rotation_distance(const quaternion& a, const Eigen::Quaternionf& b)
{
    // The dot product of two unit quaternions can come out slightly above 1 by rounding; the min
    // below keeps the distance from going negative.
    double dot = std::fabs(a.w * b.w() + a.axis.x * b.x() + a.axis.y * b.y() + a.axis.z * b.z());
    return 1 - std::min(dot, 1.0);
}

} // namespace

TEST_F(WalkKeys, ImportantFramesOnlyKeysSixFramesAndCountsSixteen)
{
    walking_step();
    // The calls below pass 16 as the frame count, so the step must really have produced 16 frames.
    ASSERT_EQ(frnum_impact, 16);
    // Past the keys a new dancer starts with.
    int32_t key = 100;
    loco_wlk2dancer(dancer, walk, 16, &key, &pose, 0, 1);
    // The key counter moves on by the frames walked, not by the keys written: 100 + 16 = 116
    // although six frames are keyed.
    EXPECT_EQ(key, 116);
    std::vector<int32_t> body, floor, turns;
    // Looks four frames past the end of the walk, so a key written at 116 to 119 would show up in
    // the lists.
    for (int32_t f = 0; f < 20; ++f) {
        if (keyed(100 + f, DT_DATA_KIND_KEY_BODY_ANGLES)) body.push_back(f);
        if (keyed(100 + f, KY_DATA_KIND_LOCATIONS)) floor.push_back(f);
        if (keyed(100 + f, DT_DATA_KIND_KEY_TURNS)) turns.push_back(f);
    }
    // The first and last frames of the step are among the six, so the whole step is spanned by
    // keys.
    const std::vector<int32_t> expected{0, 4, 5, 10, 14, 15};
    EXPECT_EQ(body, expected);
    EXPECT_EQ(floor, expected);
    EXPECT_EQ(turns, expected);
}

// With the last argument 0 the 16 frames from 30 to 45 all get a key. The frames on both sides, 29
// and 46, must stay without one, which catches a range that is off by one.
TEST_F(WalkKeys, EveryFrameIsKeyedWithoutImportantFramesOnly)
{
    walking_step();
    int32_t key = 30;
    loco_wlk2dancer(dancer, walk, 16, &key, &pose, 0, 0);
    EXPECT_EQ(key, 46);
    for (int32_t f = 30; f < 46; ++f) EXPECT_TRUE(keyed(f, DT_DATA_KIND_KEY_BODY_ANGLES)) << f;
    EXPECT_FALSE(keyed(29, DT_DATA_KIND_KEY_BODY_ANGLES));
    EXPECT_FALSE(keyed(46, DT_DATA_KIND_KEY_BODY_ANGLES));
}

// Needs no fixture, since the table works from a joint name and a walk_data alone. Fields not set
// below are zero, so an angle that strays into the wrong axis shows up as a non-zero value.
TEST(WalkJointTable, AnkleEdgesAndNamedRows)
{
    walk_data w{};
    w.right_ankle[0] = 90;     // -90 - 90 = -180 becomes 0
    w.right_ankle[2] = -180;   // 180 becomes 0
    // -90 - (-90) = 0, so this ankle reaches zero by plain subtraction and not through the 180
    // degree case.
    w.left_ankle[0] = -90;
    w.left_ankle[1] = 7;
    w.left_ankle[2] = 12;
    // Rotation goes to Y with its sign turned, 10 giving -10, while the list goes to Z unchanged.
    w.pelvis_rotation = 10;
    w.pelvis_list = 3;
    // The arrays count from 0 and the joint names from 1: index 4 is thorax_5, and index 6 below
    // is cervical_7.
    w.thorax_y[4] = 2.5f;
    w.cervical_x[6] = 1;
    w.cervical_y[6] = -1;
    w.right_knee = 40;
    struct {
        const char* name;
        coord3 angles;
    } const cases[] = {
        {"right ankle", {0, 0, 0}},
        {"left ankle", {0, -7, -12}},
        {"pelvis", {0, -10, 3}},
        {"thorax_5", {0, 2.5f, 0}},
        {"cervical_7", {1, -1, 0}},
        {"right knee", {-40, 0, 0}},
        {"head", {0, 0, 0}},
        {"thorax_13", {0, 0, 0}},
    };
    // The last two rows must answer zeros: head has no angles in the walk, and thorax_13 gets none
    // despite sharing its prefix with thorax_5. The comparisons are exact, but -0 still equals 0.
    for (const auto& c : cases) {
        coord3 a = loco_joint_angles_get(c.name, w);
        EXPECT_EQ(a.x, c.angles.x) << c.name;
        EXPECT_EQ(a.y, c.angles.y) << c.name;
        EXPECT_EQ(a.z, c.angles.z) << c.name;
    }
}

// Sixteen frames have 15 gaps between them, so a quarter turn is 90 / 15 = 6 degrees a frame. The
// first frame is at 0 and the last has the full 90. The turn goes in as radians and is read back
// in degrees.
TEST_F(WalkKeys, QuarterTurnOverSixteenFramesTurnsSixDegreesAFrame)
{
    walking_step();
    int32_t key = 0;
    loco_wlk2dancer(dancer, walk, 16, &key, &pose, float(M_PI / 2), 0);
    float previous = 0;
    drf_dancer_frame_turn_get(dancer, 0, &previous);
    EXPECT_NEAR(previous, 0, 1e-4);
    for (int32_t f = 1; f < 16; ++f) {
        float turn = 0;
        drf_dancer_frame_turn_get(dancer, float(f), &turn);
        EXPECT_NEAR(turn - previous, 6, 1e-2) << f;
        previous = turn;
    }
    EXPECT_NEAR(previous, 90, 0.05);
}

TEST_F(WalkKeys, StraightWalkKeepsThePoseAndFollowsThePelvis)
{
    walking_step();
    pose.position = coord3{2, 0, -1};
    qt_rotatey(&pose.orientation, float(M_PI));   // facing back along the floor
    walk_pose before = pose;
    int32_t key = 0;
    loco_wlk2dancer(dancer, walk, 16, &key, &pose, 0, 0);
    // Compared byte by byte: a straight walk must leave the pose untouched, not merely close to
    // what it was.
    EXPECT_EQ(std::memcmp(&before.position, &pose.position, sizeof(coord3)), 0);
    EXPECT_EQ(std::memcmp(&before.orientation, &pose.orientation, sizeof(quaternion)), 0);
    for (int32_t f = 0; f < 16; ++f) {
        float x = 0, z = 0;
        drf_dancer_frame_location_get(dancer, float(f), &x, &z);
        // Measured from the first walk frame, so frame 0 must land exactly on the pose's position,
        // x 2 and z -1.
        float dx = walk[f].pelvis_x - walk[0].pelvis_x;
        float dz = walk[f].pelvis_z - walk[0].pelvis_z;
        // The walk's displacement turned a quarter onto the dancer's forward, then by
        // the heading.
        Eigen::Vector3f turned = (Eigen::AngleAxisf(float(M_PI), Eigen::Vector3f::UnitY()) *
                                  Eigen::AngleAxisf(1.5707964f, Eigen::Vector3f::UnitY())) *
                                 Eigen::Vector3f(dx, walk[f].pelvis_y - walk[0].pelvis_y, dz);
        // Eigen applies the right-hand factor first, so the quarter turn comes before the half
        // turn of the heading. Together they map (dx, dz) to (-dz, dx): with dx 0.5 and dz 0 the
        // dancer stands at x 2, z -0.5.
        EXPECT_NEAR(x, 2 + turned.x(), 2e-3) << f;
        EXPECT_NEAR(z, -1 + turned.z(), 2e-3) << f;
    }
}

TEST_F(WalkKeys, JointsTheWalkDoesNotMoveStayAtIdentity)
{
    walking_step();
    int32_t key = 0;
    loco_wlk2dancer(dancer, walk, 16, &key, &pose, 0, 0);
    int16_t joints = sjv_joints_values_orientation_count_get_f(ky_key_frame_joints_values_get_f(dancer, 0));
    int unnamed = 0;
    for (int16_t j = 0; j < joints; ++j) {
        char name[256] = "";
        skj_joint_internal_name_get_e(human, j, name);
        coord3 a = loco_joint_angles_get(name, walk[0]);
        // Mostly matched by substring, so one entry covers the left and right joints or a whole
        // run of vertebrae. What is left over must have no rotation.
        bool named = std::strcmp(name, "pelvis") == 0 || std::strstr(name, "cervical_") || std::strstr(name, "thorax_") ||
                     std::strstr(name, "lumbar_") || std::strstr(name, "shoulder") || std::strstr(name, "elbow") ||
                     std::strstr(name, " hip") || std::strstr(name, "knee") || std::strstr(name, "ankle") ||
                     std::strstr(name, "toes");
        if (named) continue;
        ++unnamed;
        EXPECT_EQ(a.x, 0);
        for (int32_t f : {0, 7, 15}) {
            quaternion q = key_orientation(f, j);
            // A w of 1 or -1 both mean no rotation, hence the absolute value.
            EXPECT_NEAR(std::fabs(q.w), 1, 1e-4) << name << " frame " << f;
        }
    }
    // Without this the test would pass with nothing checked if all joint names matched the list
    // above.
    EXPECT_GT(unnamed, 0);
}

TEST_F(WalkKeys, BodyAnglesMatchRotationsBuiltIndependently)
{
    walking_step();
    int32_t key = 0;
    loco_wlk2dancer(dancer, walk, 16, &key, &pose, 0, 0);
    // The pelvis is here for its own rotation order; the others share the second order in
    // expected_rotation.
    for (const char* name : {"pelvis", "right hip", "left knee", "right ankle", "lumbar_3", "left shoulder"}) {
        int16_t joint = joint_named(name);
        ASSERT_GE(joint, 0) << name;
        // Frame 12 has its own key because the important-frames argument is 0; it is not among the
        // six frames keyed otherwise.
        for (int32_t f : {0, 5, 12}) {
            // The angles are taken from loco_joint_angles_get, so this checks how they become a
            // rotation, not the angles themselves.
            coord3 degrees = loco_joint_angles_get(name, walk[f]);
            Eigen::Quaternionf expected = expected_rotation(std::strcmp(name, "pelvis") == 0, degrees);
            quaternion q = key_orientation(f, joint);
            // Fixed point keeps about four decimal places.
            EXPECT_LT(rotation_distance(q, expected), 2e-4) << name << " frame " << f << " angles " << degrees.x
                                                             << " " << degrees.y << " " << degrees.z;
        }
    }
}
