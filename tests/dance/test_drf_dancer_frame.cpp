// A dancer read and written at one frame: value channels, defaults at frame -1, facing,
// keys, notes, the floor lift and bounding boxes.
#include <cmath>
#include <cstring>

#include "chn_channels.h"
#include "dn_test_dance.h"
#include "dn_test_figure.h"
#include "drf_dancer_frame.h"
#include "skd_skeleton_draw.h"
#include "uq_quaternion.h"

namespace {

class FrameAccess : public dn_test::DanceTest {
protected:
    void SetUp() override
    {
        DanceTest::SetUp();
        skd_test_reset();
    }
};

TEST_F(FrameAccess, ChannelsReadAndWriteTheirKeyArrays)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_test::lone_dancer(3);
    ASSERT_NE(dancer, nullptr);
    dr_dancer_pin_to_floor_set(dancer, false);
    // A new dancer has location and turn keys; take the height array away.
    if (DT_DATA_HEADER_TYPE_STRUCT** h = dn_test::keys_of(dancer, KY_DATA_KIND_HEIGHTS))
        dt_data_element_data_hndl_delete(dancer, h);
    EXPECT_EQ(drf_dancer_frame_value_get_f(dancer, 4.0f, DRF_CHANNEL_HEIGHT), 0.0f);
    drf_dancer_frame_altitude_set(dancer, 4, 2.0f, 1);
    EXPECT_EQ(dn_test::keys_of(dancer, KY_DATA_KIND_HEIGHTS), nullptr);  // nothing to write into
    EXPECT_FALSE(drf_dancer_frame_value_set_without_undo_e(dancer, 4, DRF_CHANNEL_HEIGHT, 0.75f));
    DT_DATA_HEADER_TYPE_STRUCT** heights = dn_test::keys_of(dancer, KY_DATA_KIND_HEIGHTS);
    ASSERT_NE(heights, nullptr);
    EXPECT_EQ(dt_data_element_count_real_get_f(heights), 1);
    EXPECT_FLOAT_EQ(drf_dancer_frame_value_get_f(dancer, 4.0f, DRF_CHANNEL_HEIGHT), 0.75f);

    // x and z are written into one location key, each keeping the other.
    EXPECT_FALSE(drf_dancer_frame_value_set_without_undo_e(dancer, 10, DRF_CHANNEL_X, 1.5f));
    EXPECT_FALSE(drf_dancer_frame_value_set_without_undo_e(dancer, 10, DRF_CHANNEL_Z, -2.25f));
    EXPECT_FLOAT_EQ(drf_dancer_frame_value_get_f(dancer, 10.0f, DRF_CHANNEL_X), 1.5f);
    EXPECT_FLOAT_EQ(drf_dancer_frame_value_get_f(dancer, 10.0f, DRF_CHANNEL_Z), -2.25f);
    // Half way to a key of 1.5 from none before: the location holds at the key's value
    // before it (nothing earlier), so read at the key itself.
    EXPECT_TRUE(drf_dancer_frame_value_is_key_f(dancer, 10, DRF_CHANNEL_X));
    EXPECT_FALSE(drf_dancer_frame_value_is_key_f(dancer, 11, DRF_CHANNEL_Z));
    // Turns in degrees: 90 stored as 16383 and read back within a step.
    drf_dancer_frame_value_set_without_undo_e(dancer, 10, DRF_CHANNEL_TURN, 90.0f);
    EXPECT_NEAR(drf_dancer_frame_value_get_f(dancer, 10.0f, DRF_CHANNEL_TURN), 90.0f, 0.006f);
    // Unknown channels read 0 and write nothing.
    EXPECT_EQ(drf_dancer_frame_value_get_f(dancer, 10.0f, 7), 0.0f);
    EXPECT_FALSE(drf_dancer_frame_value_is_key_f(dancer, 10, 7));
    dt_data_dispose(dancer);
}

TEST_F(FrameAccess, FrameMinusOneIsTheDefaultState)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_test::lone_dancer(3);
    ASSERT_NE(dancer, nullptr);
    drf_dancer_frame_value_set_without_undo_e(dancer, 0, DRF_CHANNEL_X, 3.0f);
    drf_dancer_frame_value_set_without_undo_e(dancer, 0, DRF_CHANNEL_HEIGHT, 1.0f);
    drf_dancer_frame_value_set_without_undo_e(dancer, 0, DRF_CHANNEL_TURN, 45.0f);
    float x = 9, z = 9, h = 9, t = 9;
    drf_dancer_frame_location_get(dancer, -1.0f, &x, &z);
    drf_dancer_frame_altitude_get(dancer, -1.0f, &h);
    drf_dancer_frame_turn_get(dancer, -1.0f, &t);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(z, 0.0f);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(t, 0.0f);
    QUATERNION q;
    drf_dancer_frame_joint_orientation_get(dancer, -1.0f, 1, &q, 0);
    EXPECT_FLOAT_EQ(q.w, 1.0f);
    dt_data_dispose(dancer);
}

TEST_F(FrameAccess, FacingTurnsOnlyTheRoot)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_test::lone_dancer(3);
    ASSERT_NE(dancer, nullptr);
    dn_test::put_angles(dancer, 0, std::vector<UQ_QUATERNION>(3, UQ_QUATERNION{16384, {0, 0, 0}}));
    drf_dancer_frame_value_set_without_undo_e(dancer, 0, DRF_CHANNEL_TURN, 90.0f);
    QUATERNION root, other;
    drf_dancer_frame_joint_orientation_get(dancer, 0.0f, 0, &root, 1);
    drf_dancer_frame_joint_orientation_get(dancer, 0.0f, 1, &other, 1);
    // A quarter turn about y: (cos 45, 0, sin 45, 0).
    EXPECT_NEAR(root.w, 0.70711f, 1e-3f);
    EXPECT_NEAR(root.axis.y, 0.70711f, 1e-3f);
    EXPECT_NEAR(other.w, 1.0f, 1e-4f);
    EXPECT_NEAR(other.axis.y, 0.0f, 1e-4f);
    // Channel 2 counts a body key as a key.
    EXPECT_TRUE(drf_dancer_frame_value_is_key_f(dancer, 0, DRF_CHANNEL_VERTICAL));
    EXPECT_FALSE(drf_dancer_frame_value_is_key_f(dancer, 0, DRF_CHANNEL_HEIGHT));
    dt_data_dispose(dancer);
}

TEST_F(FrameAccess, PinnedDancerLiftedByItsLowestPointReadsHeightPlusLift)
{
    // The root's box reaches 1638 units (0.1 of the unit height, truncated) below it.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dn_test::two_sticks(-1638);
    const float d = sk_skeleton_default_height_get_f(skeleton);
    ASSERT_GT(d, 0.0f);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dr_dancer_create_f(0, 'A', skeleton);
    ASSERT_NE(dancer, nullptr);
    dr_dancer_height_set(dancer, d);
    ASSERT_TRUE(dr_dancer_pin_to_floor_get_f(dancer));
    drf_dancer_frame_value_set_without_undo_e(dancer, 0, DRF_CHANNEL_HEIGHT, 0.5f);
    EXPECT_NEAR(drf_dancer_frame_floor_y_get_f(dancer, 0.0f), 1638.0f / 16384.0f, 1e-5f);
    EXPECT_NEAR(drf_dancer_frame_value_get_f(dancer, 0.0f, DRF_CHANNEL_VERTICAL), 0.6f, 1e-3f);
    // Writing the vertical channel stores the value itself as the height key.
    drf_dancer_frame_value_set(dancer, 0, DRF_CHANNEL_VERTICAL, 0.6f, 2);
    EXPECT_FLOAT_EQ(drf_dancer_frame_value_get_f(dancer, 0.0f, DRF_CHANNEL_HEIGHT), 0.6f);
    // Unpinned there is no lift.
    dr_dancer_pin_to_floor_set(dancer, false);
    EXPECT_EQ(drf_dancer_frame_floor_y_get_f(dancer, 0.0f), 0.0f);
    // The joint box: the root's box from -0.1 to 0.25 up, scaled by the dancer, at its
    // location and height key.
    coord3 box[2];
    ASSERT_TRUE(drf_dancer_frame_bounding_box_get_f(dancer, 0.0f, box));
    EXPECT_NEAR(box[0].y, 0.6f - 1638.0f / 16384.0f, 1e-3f);
    EXPECT_NEAR(box[1].y, 0.6f + 6144.0f / 16384.0f, 1e-3f);
    dt_data_dispose(dancer);
}

TEST_F(FrameAccess, ADancerWithoutPartObjectsHasNoBox)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_test::lone_dancer(3);
    ASSERT_NE(dancer, nullptr);
    coord3 box[2];
    EXPECT_FALSE(drf_dancer_frame_bounding_box_get_f(dancer, 0.0f, box));
    EXPECT_EQ(box[0].x, 3.4028235e38f);
    EXPECT_EQ(box[1].y, -3.4028235e38f);
    dt_data_dispose(dancer);
}

TEST_F(FrameAccess, NotesKeepTheirTextAndNumber)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_test::lone_dancer(2);
    ASSERT_NE(dancer, nullptr);
    char text[256] = {};
    int32_t value = 0;
    EXPECT_FALSE(drf_dancer_frame_note_get_f(dancer, 3, text, &value));
    drf_dancer_frame_note_set_e(dancer, 3, "step left", 12, 1);
    ASSERT_FALSE(em_error_occurred_f());
    ASSERT_TRUE(drf_dancer_frame_note_get_f(dancer, 3, text, &value));
    EXPECT_STREQ(text, "step left");
    EXPECT_EQ(value, 12);
    EXPECT_FALSE(drf_dancer_frame_note_get_f(dancer, 4, text, &value));
    dt_data_dispose(dancer);
}

TEST_F(FrameAccess, KeyingOneJointKeepsTheOthersInterpolated)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_test::lone_dancer(3);
    ASSERT_NE(dancer, nullptr);
    std::vector<UQ_QUATERNION> a(3, UQ_QUATERNION{16384, {0, 0, 0}}), b = a;
    b[2] = UQ_QUATERNION{11585, {11585, 0, 0}};
    dn_test::put_angles(dancer, 0, a);
    dn_test::put_angles(dancer, 10, b);
    QUATERNION half_turn_y = {0.0f, {0.0f, 1.0f, 0.0f}};
    EXPECT_FALSE(drf_dancer_frame_joint_orientation_set_e(dancer, 5.0f, 1, &half_turn_y, 3));
    EXPECT_TRUE(drf_dancer_frame_is_key_f(dancer, 5, DT_DATA_KIND_KEY_BODY_ANGLES));
    QUATERNION j1, j2;
    drf_dancer_frame_joint_orientation_get(dancer, 5.0f, 1, &j1, 0);
    drf_dancer_frame_joint_orientation_get(dancer, 5.0f, 2, &j2, 0);
    EXPECT_NEAR(j1.axis.y, 1.0f, 1e-3f);
    // Joint 2 half way through a quarter turn about x: an eighth turn.
    EXPECT_NEAR(j2.w, std::cos(M_PI / 8), 2e-3);
    EXPECT_NEAR(j2.axis.x, std::sin(M_PI / 8), 2e-3);
    dt_data_dispose(dancer);
}

// An importer keys a 31-joint figure on every frame, one joint at a time, without undo:
// every key lands with its value, whether the figure keeps one body-angle array or one
// array per joint. A key an undoable command made just before keeps that command's undo
// taken away by the first write without undo, as a replace without a stamp does.
TEST_F(FrameAccess, KeyingEveryFrameJointByJointWithoutUndoKeepsEveryKey)
{
    constexpr int16_t kJoints = 31;
    constexpr int32_t kFrames = 3000;
    constexpr int32_t kCommand = 7;
    // A turn about x that differs for each joint and frame, in degrees.
    auto angle = [](int16_t j, int32_t f) { return 80.0 * std::sin(0.003 * f + 0.5 * j); };
    auto turn = [](double degrees) {
        const double half = degrees * M_PI / 360.0;
        return QUATERNION{float(std::cos(half)), {float(std::sin(half)), 0.0f, 0.0f}};
    };
    const struct {
        const char* what;
        bool split;
        bool command_first;
    } cases[] = {{"one body-angle array", false, false},
                 {"an array per joint", true, false},
                 {"one body-angle array after a command", false, true},
                 {"an array per joint after a command", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_test::lone_dancer(kJoints);
        ASSERT_NE(dancer, nullptr);
        if (c.split) {
            chn_channels_orientation_separate_e(dancer, dancer);
            ASSERT_TRUE(chn_channels_orientation_separate_check_f(dancer));
        }
        // The array joint 0's keys are in.
        auto array0 = [&] {
            return c.split ? chn_channel_orientation_hndl_get_f(dancer, 0)
                           : dn_test::keys_of(dancer, DT_DATA_KIND_KEY_BODY_ANGLES);
        };
        ASSERT_NE(array0(), nullptr);
        QUATERNION quarter = turn(90.0);
        if (c.command_first) {
            if (c.split)
                ASSERT_TRUE(chn_channel_joint_orientation_set(dancer, kCommand, 10, 0, &quarter));
            else
                ASSERT_FALSE(drf_dancer_frame_joint_orientation_set_e(dancer, 10.0f, 0, &quarter, kCommand));
        }
        for (int16_t j = 0; j < kJoints; ++j)
            for (int32_t f = 0; f < kFrames; ++f) {
                QUATERNION q = turn(angle(j, f));
                ASSERT_FALSE(drf_dancer_frame_joint_orientation_set_without_undo_e(dancer, float(f), j, &q, 0))
                    << "joint " << j << " frame " << f;
            }
        // The command's undo is gone: undoing it changes no key.
        if (c.command_first) dt_data_undo(array0(), kCommand);
        EXPECT_EQ(dt_data_element_count_real_get_f(array0()), kFrames);
        EXPECT_EQ(sdt_sparse_data_previous_real_element_id_get_f(array0(), INT32_MAX), kFrames - 1);
        for (int16_t j : {int16_t(0), int16_t(1), int16_t(15), int16_t(30)})
            for (int32_t f : {0, 1, 10, 1499, 2998, 2999}) {
                const QUATERNION want = turn(angle(j, f));
                QUATERNION got {};
                drf_dancer_frame_joint_orientation_get(dancer, float(f), j, &got, 0);
                EXPECT_NEAR(got.w, want.w, 2e-3) << "joint " << j << " frame " << f;
                EXPECT_NEAR(got.axis.x, want.axis.x, 2e-3) << "joint " << j << " frame " << f;
                EXPECT_NEAR(got.axis.y, 0.0f, 2e-3) << "joint " << j << " frame " << f;
            }
        EXPECT_FALSE(em_error_occurred_f());
        dt_data_dispose(dancer);
    }
}

} // namespace
