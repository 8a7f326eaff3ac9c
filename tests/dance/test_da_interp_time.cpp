// The playback time between two keys, and the Laban step of a playing dancer.
#include <cstring>
#include <vector>

#include "da_interp_time.h"
#include "ky_key_interp.h"
#include "sjv_joints_values.h"

#include "dn_test_dance.h"

using namespace dn_test;

namespace {

// These tests check how a time in ticks becomes a position between two keys, and how that position
// blends a dancer's pose. The fixture supplies a playback record holding the speed, and a cursor
// standing between keys at frames 10 and 20. The first test passes the cursor directly to the time
// function. The second adds key pointers and places it in a dancer's element, whose orientations
// receive the blended pose.
class PlaybackTime : public DanceTest {
protected:
    void SetUp() override
    {
        DanceTest::SetUp();
        playback = dt_data_create_without_template_f(8, 238, 284, DT_ELEMENT_KIND_GENERIC);
        // Stops the setup here on failure, since head() dereferences the handle.
        ASSERT_NE(playback, nullptr);
        head()->rate_x_tempo = 180;
        cursor.previous_index = 0;
        cursor.next_index = 1;
        cursor.previous_frame = 10;
        cursor.next_frame = 20;
        // The previous key lies at tick 0, so the times in the tests count from that key.
        cursor.previous_time = 0;
    }
    void TearDown() override
    {
        dt_data_dispose(playback);
        DanceTest::TearDown();
    }
    // Reads the handle anew on each call instead of keeping a pointer into the record.
    DA_ANIMATE_DATA_HEAD_TYPE_STRUCT* head()
    {
        return reinterpret_cast<DA_ANIMATE_DATA_HEAD_TYPE_STRUCT*>(*playback);
    }
    DT_DATA_HEADER_TYPE_STRUCT** playback = nullptr;
    DA_KEY_DATA_TYPE_STRUCT cursor{};
};

} // namespace

TEST_F(PlaybackTime, FractionOfTheTimeBetweenTwoKeys)
{
    struct Case {
        int32_t time;
        int16_t fraction;
    };
    // Keys at 10 and 20 at 180 frames a minute: 200 ticks apart.
    const Case cases[] = {{0, 0}, {100, 8192}, {50, 4096}, {200, 16384}, {250, 16384}, {-40, -3276}};
    // Times past the next key are held at 16384, but times before the previous key go negative:
    // -40 / 200 x 16384 = -3276.8, cut towards zero to -3276.
    for (const Case& c : cases) EXPECT_EQ(da_interp_time_get_f(c.time, &cursor, playback), c.fraction) << c.time;
    head()->rate_x_tempo = 360;
    // At 360 a frame lasts 10 ticks, so the keys are 100 ticks apart and 50 is halfway.
    EXPECT_EQ(da_interp_time_get_f(50, &cursor, playback), 8192) << "twice the tempo";
    cursor.next_frame = cursor.previous_frame;
    EXPECT_EQ(da_interp_time_get_f(50, &cursor, playback), 16384) << "no span to divide by";
}

TEST_F(PlaybackTime, LabanStepBetweenTheCursorsKeys)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = lone_dancer(2);
    put_angles(dancer, 10, {UQ_QUATERNION{16384, {0, 0, 0}}, UQ_QUATERNION{16384, {0, 0, 0}}});
    put_angles(dancer, 20, {UQ_QUATERNION{11585, {0, 11585, 0}}, UQ_QUATERNION{16384, {0, 0, 0}}});
    DT_DATA_HEADER_TYPE_STRUCT** keys = keys_of(dancer, DT_DATA_KIND_KEY_BODY_ANGLES);
    DA_DANCER_ANIMATE_DATA_TYPE_STRUCT element{};
    element.dancer = dancer;
    element.joint_values = ky_key_frame_joints_values_create_f(dancer);
    element.interp_data = lli_laban_linear_interp_data_create_f(2);
    sjv_joints_values_lock(element.joint_values);
    element.orientations = sjv_joints_values_orientation_ptr_get_f(element.joint_values);
    // Must come before the pointers into the key array are taken, and last until the final
    // interpolation has used them.
    dt_data_lock(keys);
    cursor.keys = keys;
    cursor.previous_key = dt_data_element_index_ptr_get_f(keys, 0) + 16;
    cursor.next_key = dt_data_element_index_ptr_get_f(keys, 1) + 16;
    cursor.changed = 1;
    // Stores a copy, so later changes have to go to the element and not to the fixture's cursor.
    element.key_data[DA_KEY_BODY_ANGLES] = cursor;

    EXPECT_FALSE(lli_joint_angles_laban_linear_interp(100, &element, playback));
    // Halfway to a 90 degree turn is 45 degrees: cos 22.5 x 16384 = 15137 and sin 22.5 x 16384 =
    // 6270.
    EXPECT_NEAR(element.orientations[0].w, 15137, 4);
    EXPECT_NEAR(element.orientations[0].axis.y, 6270, 4);
    EXPECT_EQ(element.orientations[1].w, 16384);

    // An index of -1 means no later key. The previous key pointer still names the key at frame 10,
    // the identity, so w is expected to be 16384 and not 11585.
    element.key_data[DA_KEY_BODY_ANGLES].next_index = -1;
    EXPECT_TRUE(lli_joint_angles_laban_linear_interp(300, &element, playback));
    EXPECT_EQ(element.orientations[0].w, 16384) << "after the last key: the last key";

    dt_data_unlock(keys);
    sjv_joints_values_unlock(element.joint_values);
    sjv_joints_values_dispose(element.joint_values);
    dt_data_dispose(element.interp_data);
    dt_data_dispose(dancer);
}
