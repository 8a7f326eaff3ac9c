// Joint channels: body angles split into one key array per joint and united again.
#include <cmath>

#include "chn_channels.h"
#include "dn_test_dance.h"
#include "uq_quaternion.h"

namespace {

using dn_test::DanceTest;

// These tests split a dancer's body angles into per-joint key channels, check or edit single
// channels, then mostly unite them and compare the resulting body keys. Each test builds its own
// lone dancer, passes it as both arguments so that the work happens in place, and disposes of it
// at the end. Angles are quaternions in 16-bit integers where 16384 stands for 1.0. The edge cases
// are a dancer with no body angle array and a dancer with one channel removed.
class JointChannels : public DanceTest {};

// Needs s within -16384 to 16384, or the root is taken of a negative number. The sign of s is lost
// in the square, so w is positive for turns either way.
UQ_QUATERNION turn_x(int16_t s)
{
    // A unit quaternion about x with sine s (14 bits) and the matching cosine.
    const double c = std::sqrt(16384.0 * 16384.0 - double(s) * s);
    // The cast drops the fraction: s = 8000 gives 14298.09, stored as 14298.
    return UQ_QUATERNION{int16_t(c), {s, 0, 0}};
}

// A missing key array is reported with EXPECT, because ASSERT cannot be used in a function that
// returns a value; the caller then gets all-zero quaternions.
std::vector<UQ_QUATERNION> body_key(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int16_t joints)
{
    std::vector<UQ_QUATERNION> q(static_cast<size_t>(joints));
    DT_DATA_HEADER_TYPE_STRUCT** keys = dn_test::keys_of(dancer, DT_DATA_KIND_KEY_BODY_ANGLES);
    EXPECT_NE(keys, nullptr);
    if (keys) {
        // The size is passed in bytes: four 16-bit parts make 8 bytes a joint, so 32 for four
        // joints.
        EXPECT_TRUE(sdt_sparse_data_element_data_get_f(keys, frame, q.data(), int32_t(q.size() * 8)));
    }
    return q;
}

TEST_F(JointChannels, SplitThenUniteGivesBackTheSameKeys)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_test::lone_dancer(4);
    ASSERT_NE(dancer, nullptr);
    const int16_t n = ky_key_frame_joint_count_get_f(dancer);
    ASSERT_EQ(n, 4);
    std::vector<UQ_QUATERNION> a(4, UQ_QUATERNION{16384, {0, 0, 0}}), b = a;
    a[1] = turn_x(4000);
    b[1] = turn_x(-3000);
    b[3] = turn_x(8000);
    dn_test::put_angles(dancer, 0, a);
    dn_test::put_angles(dancer, 10, b);
    EXPECT_FALSE(chn_channels_orientation_separate_check_f(dancer));

    chn_channels_orientation_separate_e(dancer, dancer);
    ASSERT_FALSE(em_error_occurred_f());
    EXPECT_TRUE(chn_channels_orientation_separate_check_f(dancer));
    for (int16_t j = 0; j < 4; ++j) {
        DT_DATA_HEADER_TYPE_STRUCT** channel = chn_channel_orientation_hndl_get_f(dancer, j);
        ASSERT_NE(channel, nullptr) << j;
        // Joints 0 and 2 hold the identity in both keys and still get two keys each: splitting
        // does not drop keys that change nothing.
        EXPECT_EQ(dt_data_element_count_get_f(channel), 2);
        EXPECT_TRUE(chn_channel_joint_orientation_is_key_f(dancer, 10, j));
        EXPECT_FALSE(chn_channel_joint_orientation_is_key_f(dancer, 5, j));
    }
    UQ_QUATERNION stored;
    ASSERT_TRUE(sdt_sparse_data_element_data_get_f(chn_channel_orientation_hndl_get_f(dancer, 3), 10, &stored, 8));
    EXPECT_EQ(stored.axis.x, b[3].axis.x);

    chn_channels_orientation_unite_e(dancer, dancer);
    ASSERT_FALSE(em_error_occurred_f());
    EXPECT_FALSE(chn_channels_orientation_separate_check_f(dancer));
    // Uniting removes the channels as well as rebuilding the body keys, so channel handles fetched
    // before it must not be used afterwards.
    EXPECT_EQ(chn_channel_orientation_hndl_get_f(dancer, 0), nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** keys = dn_test::keys_of(dancer, DT_DATA_KIND_KEY_BODY_ANGLES);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(dt_data_element_count_real_get_f(keys), 2);
    const std::vector<UQ_QUATERNION> a2 = body_key(dancer, 0, 4), b2 = body_key(dancer, 10, 4);
    for (int j = 0; j < 4; ++j) {
        // Compares all 8 bytes without tolerance: the round trip may not renormalize or round any
        // part.
        EXPECT_EQ(std::memcmp(&a2[size_t(j)], &a[size_t(j)], 8), 0) << j;
        EXPECT_EQ(std::memcmp(&b2[size_t(j)], &b[size_t(j)], 8), 0) << j;
    }
    dt_data_dispose(dancer);
}

TEST_F(JointChannels, KeyingOneJointBetweenKeysGivesABodyKeyThereWithTheOthersInterpolated)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_test::lone_dancer(4);
    ASSERT_NE(dancer, nullptr);
    std::vector<UQ_QUATERNION> a(4, UQ_QUATERNION{16384, {0, 0, 0}}), b = a;
    b[1] = turn_x(8000);
    dn_test::put_angles(dancer, 0, a);
    dn_test::put_angles(dancer, 10, b);
    chn_channels_orientation_separate_e(dancer, dancer);
    QUATERNION q3 = {0.0f, {0.0f, 1.0f, 0.0f}};  // half a turn about y
    ASSERT_TRUE(chn_channel_joint_orientation_set(dancer, 1, 7, 3, &q3));
    EXPECT_TRUE(chn_channel_joint_orientation_is_key_f(dancer, 7, 3));
    // Keying joint 3 leaves joint 1's channel with its own keys at 0 and 10.
    EXPECT_FALSE(chn_channel_joint_orientation_is_key_f(dancer, 7, 1));
    // A joint without a channel is refused.
    EXPECT_FALSE(chn_channel_joint_orientation_set(dancer, 1, 7, 9, &q3));

    chn_channels_orientation_unite_e(dancer, dancer);
    ASSERT_FALSE(em_error_occurred_f());
    DT_DATA_HEADER_TYPE_STRUCT** keys = dn_test::keys_of(dancer, DT_DATA_KIND_KEY_BODY_ANGLES);
    ASSERT_NE(keys, nullptr);
    // United keys fall on every frame where some channel has one: 0, 7 and 10.
    EXPECT_EQ(dt_data_element_count_real_get_f(keys), 3);
    const std::vector<UQ_QUATERNION> at7 = body_key(dancer, 7, 4);
    EXPECT_EQ(at7[3].w, 0);
    EXPECT_EQ(at7[3].axis.y, 16384);
    // Joint 1 is 7/10 of the way from the identity to its key at 10: a turn about x of
    // 0.7 x the key's angle. The key's half-angle is asin(8000/16384).
    const double half = std::asin(8000.0 / 16384.0) * 0.7;
    // The half-angle is about 0.510, and 0.7 of it is 0.357, which gives x near 5727 and w near
    // 15351. Scaling x alone would give 0.7 x 8000 = 5600, outside the tolerance of 40.
    EXPECT_NEAR(at7[1].axis.x, std::sin(half) * 16384.0, 40.0);
    EXPECT_NEAR(at7[1].w, std::cos(half) * 16384.0, 40.0);
    EXPECT_EQ(at7[0].w, 16384);
    dt_data_dispose(dancer);
}

TEST_F(JointChannels, ADancerThatNeverHadBodyAnglesCountsAsSplit)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_test::lone_dancer(3);
    ASSERT_NE(dancer, nullptr);
    // Removes the array only if the new dancer has one, so the test holds either way.
    if (DT_DATA_HEADER_TYPE_STRUCT** keys = dn_test::keys_of(dancer, DT_DATA_KIND_KEY_BODY_ANGLES))
        dt_data_element_data_hndl_delete(dancer, keys);
    EXPECT_TRUE(chn_channels_orientation_separate_check_f(dancer));
    // Splitting it does nothing.
    chn_channels_orientation_separate_e(dancer, dancer);
    // A dancer can thus count as split and still have no channels, so a true check does not spare
    // callers the null test on a channel handle.
    EXPECT_EQ(chn_channel_orientation_hndl_get_f(dancer, 0), nullptr);
    dt_data_dispose(dancer);
}

TEST_F(JointChannels, WritingSelectedJointsStopsAtTheFirstWithoutAChannel)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_test::lone_dancer(4);
    ASSERT_NE(dancer, nullptr);
    dn_test::put_angles(dancer, 0, std::vector<UQ_QUATERNION>(4, UQ_QUATERNION{16384, {0, 0, 0}}));
    chn_channels_orientation_separate_e(dancer, dancer);
    // Makes the gap: joints 0, 1 and 3 keep their channels.
    dt_data_element_data_hndl_delete(dancer, chn_channel_orientation_hndl_get_f(dancer, 2));
    DT_DATA_HEADER_TYPE_STRUCT** pose = ky_key_frame_joints_values_create_f(dancer);
    ASSERT_NE(pose, nullptr);
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = jts_joint_selection_create_f(ky_key_frame_skeleton_get_f(dancer));
    jts_joints_selection_set_all(joints, 1);
    // The fractional time 5.6 is keyed at frame 5, not rounded to 6. A false result does not mean
    // that nothing changed: joints written before the gap keep their new keys.
    EXPECT_FALSE(chn_channel_joint_values_set(dancer, 3, 5.6, pose, joints));
    EXPECT_TRUE(chn_channel_joint_orientation_is_key_f(dancer, 5, 1));  // written before the gap
    EXPECT_FALSE(chn_channel_joint_orientation_is_key_f(dancer, 5, 3));  // not after it
    jts_joint_selection_dispose(joints);
    sjv_joints_values_dispose(pose);
    dt_data_dispose(dancer);
}

} // namespace
