// Key interpolation: the drivers around a frame, the value callbacks, the body-angle
// entry point in each mode, the Laban hold, and the kept-segment linear step against
// the plain fixed-point slerp.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ky_key_interp.h"
#include "sjv_joints_values.h"
#include "qt_quaternion.h"
#include "qt_vector_level.h"
#include "uq_interp.h"
#include "uq_quaternion.h"

#include "dn_test_dance.h"

using namespace dn_test;

namespace {

class KeyInterpolation : public DanceTest {
protected:
    // The widest vector step the processor has, again for the tests that follow.
    void TearDown() override
    {
        kyf_test_vector_level_set(2);
        DanceTest::TearDown();
    }
};

// The kept linear step without vectors, four joints at a time and eight at a time (each
// as far as the processor has it: a level it lacks runs the widest it has).
const int kVectorLevels[] = {0, 1, 2};

UQ_QUATERNION q(int16_t w, int16_t x, int16_t y, int16_t z)
{
    return UQ_QUATERNION{w, {x, y, z}};
}

UQ_QUATERNION joint_at(DT_DATA_HEADER_TYPE_STRUCT** dancer, double frame, int16_t joint, int16_t* result)
{
    DT_DATA_HEADER_TYPE_STRUCT** pose = ky_key_frame_joints_values_create_f(dancer);
    sjv_joints_values_default_set(pose, nullptr);
    *result = ky_key_frame_interp_angles_get_f(dancer, frame, pose);
    UQ_QUATERNION out;
    sjv_joint_orientation_get(pose, joint, &out);
    sjv_joints_values_dispose(pose);
    return out;
}

bool same(const UQ_QUATERNION& a, const UQ_QUATERNION& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A fresh spline array's step without vector steps: what every level must give.
void plain_spline_interp(DT_DATA_HEADER_TYPE_STRUCT** fresh, UQ_QUATERNION* out, int16_t step)
{
    const int level = qt_vector_level;
    kyf_test_vector_level_set(0);
    uq_spline_interp(fresh, out, step);
    kyf_test_vector_level_set(level);
}

// A random rotation in the unit form: random components, normalised.
UQ_QUATERNION random_unit_of(std::mt19937& random)
{
    std::uniform_int_distribution<int> component(-16384, 16384);
    QUATERNION f{float(component(random)), {float(component(random)), float(component(random)),
                                            float(component(random))}};
    qt_normalize(&f);
    UQ_QUATERNION u;
    uq_convert_float_to_unit(&u, &f);
    return u;
}

// The kept linear step at every vector level against the plain slerp of the same keys,
// at each fraction; `what` names the case in a failure, which ends the comparison.
void expect_kept_step_is_plain(std::vector<UQ_QUATERNION>& start, std::vector<UQ_QUATERNION>& end,
                               const std::vector<int16_t>& fractions, const std::string& what)
{
    const int32_t n = int32_t(start.size());
    DT_DATA_HEADER_TYPE_STRUCT** plain = uq_linear_interp_data_create_f(n);
    uq_linear_interp_initialize(plain, start.data(), end.data());
    for (int16_t t : fractions) {
        std::vector<UQ_QUATERNION> a(start.size());
        uq_linear_interp(plain, a.data(), t);
        for (int level : kVectorLevels) {
            const int used = kyf_test_vector_level_set(level);
            std::vector<UQ_QUATERNION> b(start.size());
            const bool done = kyf_linear_pose_interp_f(start.data(), end.data(), n, t, b.data());
            if (!done || std::memcmp(a.data(), b.data(), sizeof(UQ_QUATERNION) * size_t(n)) != 0) {
                ADD_FAILURE() << what << " fraction " << t << " vector level " << used
                              << (done ? "" : ": the kept step failed");
                dt_data_dispose(plain);
                return;
            }
        }
    }
    dt_data_dispose(plain);
}

} // namespace

TEST_F(KeyInterpolation, OneKeyHoldsEverywhereInEveryMode)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = lone_dancer(2);
    const UQ_QUATERNION key = q(11585, 0, 11585, 0);
    put_angles(dancer, 10, {key, key});
    for (char mode : {0, 1, 2, 3}) {
        dr_dancer_joint_angles_interp_mode_set(dancer, mode);
        struct Case {
            double frame;
            int16_t result;
        };
        for (const Case& c : {Case{3, 1}, Case{10, 2}, Case{15.5, 1}}) {
            SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " frame " << c.frame);
            int16_t result = -1;
            EXPECT_TRUE(same(joint_at(dancer, c.frame, 1, &result), key));
            EXPECT_EQ(result, c.result);
        }
    }
    dt_data_dispose(dancer);
}

TEST_F(KeyInterpolation, NoKeysGiveTheDefaultPose)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = lone_dancer(2);
    int16_t result = -1;
    UQ_QUATERNION out = joint_at(dancer, 4.0, 0, &result);
    EXPECT_EQ(result, 0);
    UQ_QUATERNION expected;
    skj_joint_orientation_default_get_e(ky_key_frame_skeleton_get_f(dancer), 0, &expected);
    EXPECT_TRUE(same(out, expected));
    dt_data_dispose(dancer);
}

TEST_F(KeyInterpolation, LinearBodyAnglesBetweenTwoKeys)
{
    EXPECT_EQ(ky_interp_fraction_get_f(5.5, 0, 10), 9011);
    EXPECT_EQ(ky_interp_fraction_get_f(5.0, 0, 10), 8192);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = lone_dancer(1);
    // Identity to a quarter turn about y: halfway is an eighth of a turn,
    // (cos 22.5°, 0, sin 22.5°, 0) = (0.92388, 0, 0.38268, 0).
    put_angles(dancer, 0, {q(16384, 0, 0, 0)});
    put_angles(dancer, 10, {q(11585, 0, 11585, 0)});
    int16_t result = -1;
    UQ_QUATERNION half = joint_at(dancer, 5.0, 0, &result);
    EXPECT_EQ(result, 1);
    EXPECT_NEAR(half.w, 15137, 3);
    EXPECT_NEAR(half.axis.y, 6270, 3);
    EXPECT_EQ(half.axis.x, 0);
    joint_at(dancer, 5.5, 0, &result);
    EXPECT_EQ(result, 1);
    UQ_QUATERNION end = joint_at(dancer, 10.0, 0, &result);
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(same(end, q(11585, 0, 11585, 0)));
    dt_data_dispose(dancer);
}

TEST_F(KeyInterpolation, HoldModeRoundsTheFrameDown)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = lone_dancer(1);
    put_angles(dancer, 0, {q(16384, 0, 0, 0)});
    put_angles(dancer, 8, {q(0, 16384, 0, 0)});
    dr_dancer_joint_angles_interp_mode_set(dancer, 1);
    int16_t result = -1;
    EXPECT_TRUE(same(joint_at(dancer, 7.9, 0, &result), q(16384, 0, 0, 0)));
    EXPECT_EQ(result, 1);
    dt_data_dispose(dancer);
}

TEST_F(KeyInterpolation, TurnsTakeTheShorterWayAcrossZero)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = lone_dancer(1);
    put_turn(dancer, 0, ky_turn_degrees_to_angle_f(350.0f));
    put_turn(dancer, 10, ky_turn_degrees_to_angle_f(10.0f));
    DT_DATA_HEADER_TYPE_STRUCT** turns = keys_of(dancer, DT_DATA_KIND_KEY_TURNS);
    uint16_t angle = 0;
    EXPECT_EQ(ky_key_frame_interp_get_f(turns, 5, reinterpret_cast<char*>(&angle), 2,
                                        ky_key_frame_interp_function_turn_f, nullptr),
              1);
    EXPECT_EQ(angle, 65535);
    EXPECT_EQ(ky_key_frame_interp_between_key_get_f(turns, 5.0, reinterpret_cast<char*>(&angle), 2,
                                                    ky_key_frame_interp_between_function_turn_f,
                                                    nullptr, 0),
              1);
    EXPECT_EQ(angle, 65535);
    EXPECT_EQ(ky_key_frame_interp_get_f(turns, 12, reinterpret_cast<char*>(&angle), 2,
                                        ky_key_frame_interp_function_turn_f, nullptr),
              1);
    EXPECT_EQ(angle, 1820) << "after the last key, the last key";
    dt_data_dispose(dancer);
}

// The keys a between-key driver hands its callback.
struct SeenKeys {
    int32_t first = -2, second = -2;
};

int16_t see_keys(double, int32_t k1, int32_t k2, char*, char*, char*, void* user1, intptr_t)
{
    auto* seen = static_cast<SeenKeys*>(user1);
    seen->first = k1;
    seen->second = k2;
    return KY_INTERP_VALUE_WRITTEN;
}

// Playback asks for frame after frame, and the driver finds each frame's keys from the
// ones it found last: forward, back, at a key, past the last, before the first, with
// keys added and deleted between two asks and with two arrays asked in turn. Every ask
// must hand over the keys about the frame as they are at that moment.
TEST_F(KeyInterpolation, BetweenKeyDriverFollowsPlaybackAndEdits)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = lone_dancer(1);
    DT_DATA_HEADER_TYPE_STRUCT** other = lone_dancer(1);
    DT_DATA_HEADER_TYPE_STRUCT** heights = keys_of(dancer, KY_DATA_KIND_HEIGHTS);
    DT_DATA_HEADER_TYPE_STRUCT** others = keys_of(other, KY_DATA_KIND_HEIGHTS);
    const float height = 1.0f;
    for (int32_t frame : {0, 10, 20, 30}) ASSERT_GE(sdt_sparse_data_element_set_f(heights, frame, &height), 0);
    for (int32_t frame : {4, 8}) ASSERT_GE(sdt_sparse_data_element_set_f(others, frame, &height), 0);
    enum Edit { kNone, kAdd5, kDelete10, kDelete5, kAdd25 };
    struct Ask {
        Edit edit;
        DT_DATA_HEADER_TYPE_STRUCT** array;
        double frame;
        int32_t first, second;
        int16_t result;
    };
    // Deleting a key's frame moves the keys behind it one frame earlier.
    const Ask asks[] = {
        {kNone, heights, 2.5, 0, 10, KY_INTERP_BETWEEN},
        {kNone, heights, 7.5, 0, 10, KY_INTERP_BETWEEN},
        {kNone, heights, 12.5, 10, 20, KY_INTERP_BETWEEN},
        {kNone, heights, 20.0, 20, -1, KY_INTERP_AT_KEY},
        {kNone, heights, 20.5, 20, 30, KY_INTERP_AT_KEY},  // the whole frame holds a key
        {kNone, heights, 35.0, 30, -1, KY_INTERP_BETWEEN},
        {kNone, heights, 3.0, 0, 10, KY_INTERP_BETWEEN},   // back to the start
        {kNone, heights, -3.0, 0, -1, KY_INTERP_BETWEEN},  // before the first key
        {kNone, heights, 3.0, 0, 10, KY_INTERP_BETWEEN},
        {kAdd5, heights, 3.0, 0, 5, KY_INTERP_BETWEEN},      // keys 0 5 10 20 30
        {kNone, heights, 7.0, 5, 10, KY_INTERP_BETWEEN},
        {kDelete10, heights, 7.0, 5, 19, KY_INTERP_BETWEEN},  // keys 0 5 19 29
        {kNone, heights, 15.0, 5, 19, KY_INTERP_BETWEEN},
        {kDelete5, heights, 15.0, 0, 18, KY_INTERP_BETWEEN},  // keys 0 18 28: the one found last gone
        {kNone, others, 6.0, 4, 8, KY_INTERP_BETWEEN},        // another array in turn
        {kNone, heights, 16.0, 0, 18, KY_INTERP_BETWEEN},
        {kNone, others, 9.0, 8, -1, KY_INTERP_BETWEEN},
        {kNone, heights, 21.0, 18, 28, KY_INTERP_BETWEEN},
        {kAdd25, heights, 22.0, 18, 25, KY_INTERP_BETWEEN},   // keys 0 18 25 28
        {kNone, heights, 26.0, 25, 28, KY_INTERP_BETWEEN},
    };
    int32_t stamp = 1;
    for (const Ask& ask : asks) {
        switch (ask.edit) {
        case kNone: break;
        case kAdd5: ASSERT_GE(sdt_sparse_data_element_set_f(heights, 5, &height), 0); break;
        case kAdd25: ASSERT_GE(sdt_sparse_data_element_set_f(heights, 25, &height), 0); break;
        case kDelete10: dt_data_undoable_element_delete_e(heights, stamp++, 10); break;
        case kDelete5: dt_data_undoable_element_delete_e(heights, stamp++, 5); break;
        }
        SeenKeys seen;
        float out = 0.0f;
        const int16_t result = ky_key_frame_interp_between_key_get_f(
            ask.array, ask.frame, reinterpret_cast<char*>(&out), 4, see_keys, &seen, 0);
        EXPECT_EQ(result, ask.result) << "frame " << ask.frame;
        EXPECT_EQ(seen.first, ask.first) << "frame " << ask.frame;
        EXPECT_EQ(seen.second, ask.second) << "frame " << ask.frame;
    }
    dt_data_dispose(other);
    dt_data_dispose(dancer);
}

TEST_F(KeyInterpolation, LocationsAndHeightsAreLinear)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = lone_dancer(1);
    DT_DATA_HEADER_TYPE_STRUCT** locations = keys_of(dancer, KY_DATA_KIND_LOCATIONS);
    const float a[2] = {1.0f, 2.0f}, b[2] = {3.0f, 6.0f};
    sdt_sparse_data_element_set_f(locations, 0, a);
    sdt_sparse_data_element_set_f(locations, 10, b);
    float out[2] = {};
    EXPECT_EQ(ky_key_frame_interp_between_key_get_f(locations, 2.5, reinterpret_cast<char*>(out), 8,
                                                    ky_key_frame_interp_between_function_location_f,
                                                    nullptr, 0),
              1);
    EXPECT_FLOAT_EQ(out[0], 1.5f);
    EXPECT_FLOAT_EQ(out[1], 3.0f);
    float height = -1.0f;
    EXPECT_EQ(ky_key_frame_interp_get_f(keys_of(dancer, KY_DATA_KIND_HEIGHTS), 3,
                                        reinterpret_cast<char*>(&height), 4,
                                        ky_key_frame_interp_function_height_f, nullptr),
              0);
    EXPECT_EQ(height, 0.0f) << "no height key: 0";
    dt_data_dispose(dancer);
}

TEST_F(KeyInterpolation, HeldKeyIsCopiedNoFurtherThanTheOutput)
{
    // A location array whose keys are larger than two floats (a damaged file).
    DT_DATA_HEADER_TYPE_STRUCT** array = dt_data_create_without_template_f(
        KY_DATA_KIND_LOCATIONS, 108, 16 + 64, DT_ELEMENT_KIND_ORDERED_UNDOABLE);
    std::vector<float> big(16, 9.0f);
    sdt_sparse_data_element_set_f(array, 4, big.data());
    float out[3] = {0.0f, 0.0f, -7.0f};
    EXPECT_EQ(ky_key_frame_interp_get_f(array, 4, reinterpret_cast<char*>(out), 8,
                                        ky_key_frame_interp_function_location_f, nullptr),
              2);
    EXPECT_EQ(out[0], 9.0f);
    EXPECT_EQ(out[1], 9.0f);
    EXPECT_EQ(out[2], -7.0f) << "nothing written past the output";
    dt_data_dispose(array);
}

TEST_F(KeyInterpolation, SplineSeesFourKeysAndTheirSpacings)
{
    DT_DATA_HEADER_TYPE_STRUCT** array = dt_data_create_without_template_f(
        DT_DATA_KIND_KEY_TURNS, 84, 18, DT_ELEMENT_KIND_ORDERED_UNDOABLE);
    for (int32_t frame : {0, 10, 20}) {
        const uint16_t angle = uint16_t(frame);
        sdt_sparse_data_element_set_f(array, frame, &angle);
    }
    static int32_t seen[4];
    auto record = [](int32_t, int32_t k0, int32_t k1, int32_t k2, int32_t k3, char*, char*, char*, char*,
                     char*, void*) -> int16_t {
        seen[0] = k0;
        seen[1] = k1;
        seen[2] = k2;
        seen[3] = k3;
        return 1;
    };
    char out[2];
    EXPECT_EQ(ky_key_frame_interp_spline_get_f(array, 15, out, 2, record, nullptr), 1);
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(seen[1], 10);
    EXPECT_EQ(seen[2], 20);
    EXPECT_EQ(seen[3], 20);
    EXPECT_EQ(ky_key_frame_interp_spline_get_f(array, 5, out, 2, record, nullptr), 1);
    EXPECT_EQ(seen[0], 0) << "no key before the first: the first again";
    EXPECT_EQ(seen[3], 20);
    dt_data_dispose(array);

    // Through the dancer: the spline passes through its keys.
    DT_DATA_HEADER_TYPE_STRUCT** dancer = lone_dancer(1);
    dr_dancer_joint_angles_interp_mode_set(dancer, 2);
    put_angles(dancer, 0, {q(16384, 0, 0, 0)});
    put_angles(dancer, 10, {q(11585, 0, 11585, 0)});
    put_angles(dancer, 20, {q(0, 0, 16384, 0)});
    int16_t result = -1;
    EXPECT_TRUE(same(joint_at(dancer, 10, 0, &result), q(11585, 0, 11585, 0)));
    EXPECT_EQ(result, 2);
    UQ_QUATERNION mid = joint_at(dancer, 15, 0, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(mid.axis.x, 0);
    EXPECT_GT(mid.axis.y, 11585);
    EXPECT_LT(mid.w, 11585);
    dt_data_dispose(dancer);
}

// The spline driver starts from the key it found last, as the between-key driver does:
// edits and asks of another array in between must not mislead it.
TEST_F(KeyInterpolation, SplineDriverFollowsPlaybackAndEdits)
{
    auto turns = [] {
        return dt_data_create_without_template_f(DT_DATA_KIND_KEY_TURNS, 84, 18, DT_ELEMENT_KIND_ORDERED_UNDOABLE);
    };
    DT_DATA_HEADER_TYPE_STRUCT** array = turns();
    DT_DATA_HEADER_TYPE_STRUCT** other = turns();
    const uint16_t angle = 0;
    for (int32_t frame : {0, 10, 20, 30}) ASSERT_GE(sdt_sparse_data_element_set_f(array, frame, &angle), 0);
    for (int32_t frame : {4, 8}) ASSERT_GE(sdt_sparse_data_element_set_f(other, frame, &angle), 0);
    static int32_t seen[4];
    auto record = [](int32_t, int32_t k0, int32_t k1, int32_t k2, int32_t k3, char*, char*, char*, char*,
                     char*, void*) -> int16_t {
        seen[0] = k0;
        seen[1] = k1;
        seen[2] = k2;
        seen[3] = k3;
        return KY_INTERP_VALUE_WRITTEN;
    };
    enum Edit { kNone, kAdd5, kDelete10, kDelete5, kAdd25 };
    struct Ask {
        Edit edit;
        DT_DATA_HEADER_TYPE_STRUCT** array;
        int32_t frame;
        int32_t k0, k1, k2, k3;  // all -9 where the callback is not asked (at a key)
        int16_t result;
    };
    // Deleting a key's frame moves the keys behind it one frame earlier.
    const Ask asks[] = {
        {kNone, array, 15, 0, 10, 20, 30, KY_INTERP_BETWEEN},
        {kNone, array, 25, 10, 20, 30, 30, KY_INTERP_BETWEEN},
        {kNone, array, 5, 0, 0, 10, 20, KY_INTERP_BETWEEN},
        {kNone, array, 20, -9, -9, -9, -9, KY_INTERP_AT_KEY},
        {kAdd5, array, 7, 0, 5, 10, 20, KY_INTERP_BETWEEN},       // keys 0 5 10 20 30
        {kDelete10, array, 7, 0, 5, 19, 29, KY_INTERP_BETWEEN},   // keys 0 5 19 29
        {kNone, other, 6, 4, 4, 8, 8, KY_INTERP_BETWEEN},         // another array in turn
        {kNone, array, 20, 5, 19, 29, 29, KY_INTERP_BETWEEN},
        {kDelete5, array, 20, 0, 18, 28, 28, KY_INTERP_BETWEEN},  // keys 0 18 28
        {kAdd25, array, 22, 0, 18, 25, 28, KY_INTERP_BETWEEN},    // keys 0 18 25 28
        {kNone, array, 26, 18, 25, 28, 28, KY_INTERP_BETWEEN},
    };
    int32_t stamp = 1;
    for (const Ask& ask : asks) {
        switch (ask.edit) {
        case kNone: break;
        case kAdd5: ASSERT_GE(sdt_sparse_data_element_set_f(array, 5, &angle), 0); break;
        case kAdd25: ASSERT_GE(sdt_sparse_data_element_set_f(array, 25, &angle), 0); break;
        case kDelete10: dt_data_undoable_element_delete_e(array, stamp++, 10); break;
        case kDelete5: dt_data_undoable_element_delete_e(array, stamp++, 5); break;
        }
        for (int32_t& k : seen) k = -9;
        char out[2];
        EXPECT_EQ(ky_key_frame_interp_spline_get_f(ask.array, ask.frame, out, 2, record, nullptr), ask.result)
            << "frame " << ask.frame;
        EXPECT_EQ(seen[0], ask.k0) << "frame " << ask.frame;
        EXPECT_EQ(seen[1], ask.k1) << "frame " << ask.frame;
        EXPECT_EQ(seen[2], ask.k2) << "frame " << ask.frame;
        EXPECT_EQ(seen[3], ask.k3) << "frame " << ask.frame;
    }
    dt_data_dispose(other);
    dt_data_dispose(array);
}

TEST_F(KeyInterpolation, LabanHoldsAJointWhoseKeysDifferByOneUnit)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = lone_dancer(2);
    dr_dancer_joint_angles_interp_mode_set(dancer, 3);
    const UQ_QUATERNION first = q(11585, 0, 11585, 0);
    const UQ_QUATERNION nudged = q(11586, 1, 11584, -1);
    put_angles(dancer, 0, {q(16384, 0, 0, 0), first});
    put_angles(dancer, 10, {q(11585, 0, 11585, 0), nudged});
    for (double frame : {1.0, 5.0, 9.5}) {
        int16_t result = -1;
        EXPECT_TRUE(same(joint_at(dancer, frame, 1, &result), first)) << frame;
        EXPECT_EQ(result, 1);
    }
    // The moving joint turns about y all the way from identity to the quarter turn.
    int16_t result = -1;
    UQ_QUATERNION half = joint_at(dancer, 5.0, 0, &result);
    EXPECT_NEAR(half.w, 15137, 4);
    EXPECT_NEAR(half.axis.y, 6270, 4);
    dt_data_dispose(dancer);
}

TEST_F(KeyInterpolation, SingleJointAndChannelOrientation)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = lone_dancer(2);
    put_angles(dancer, 0, {q(16384, 0, 0, 0), q(16384, 0, 0, 0)});
    put_angles(dancer, 10, {q(16384, 0, 0, 0), q(11585, 0, 11585, 0)});
    QUATERNION out;
    itm_frame_joint_orientation_get(dancer, 5.0, 1, &out);
    EXPECT_NEAR(out.w, 0.92388f, 3e-4);
    EXPECT_NEAR(out.axis.y, 0.38268f, 3e-4);
    UQ_QUATERNION channel;
    EXPECT_EQ(chn_channel_joint_unit_orientation_get(dancer, 5.0, 1, &channel), 0) << "no channel";
    UQ_QUATERNION expected;
    skj_joint_orientation_default_get_e(ky_key_frame_skeleton_get_f(dancer), 1, &expected);
    EXPECT_TRUE(same(channel, expected));
    dt_data_dispose(dancer);
}

TEST_F(KeyInterpolation, KeptSegmentStepMatchesThePlainSlerpBitForBit)
{
    std::mt19937 random(20);
    std::uniform_int_distribution<int> component(-16384, 16384);
    constexpr int32_t n = 60;
    for (int round = 0; round < 40; ++round) {
        std::vector<UQ_QUATERNION> start(n), end(n);
        for (int32_t j = 0; j < n; ++j) {
            start[size_t(j)] = random_unit_of(random);
            switch (j % 5) {
            case 0: end[size_t(j)] = start[size_t(j)]; break;  // equal keys
            case 1: {  // the opposite quaternion: the same rotation
                const UQ_QUATERNION& s = start[size_t(j)];
                end[size_t(j)] = q(int16_t(-s.w), int16_t(-s.axis.x), int16_t(-s.axis.y), int16_t(-s.axis.z));
                break;
            }
            case 2: {  // a turn across 0° about y
                end[size_t(j)] = q(16380, 0, int16_t(component(random) / 200), 0);
                start[size_t(j)] = q(16380, 0, int16_t(-component(random) / 200), 0);
                break;
            }
            case 3:  // a key far from unit length, as a damaged file may hold: squares wrap
                if (round % 2) end[size_t(j)] = q(int16_t(30000 - round), -29000, 27000, int16_t(-31000 + round));
                else end[size_t(j)] = random_unit_of(random);
                break;
            default: end[size_t(j)] = random_unit_of(random);
            }
        }
        // Every fraction in a few rounds, a handful in the rest.
        std::vector<int16_t> fractions = {0, 1, 4095, 8192, 9011, 16383, 16384};
        if (round < 4)
            for (int32_t t = 2; t < 16383; t += 1 + (t % 3)) fractions.push_back(int16_t(t));
        expect_kept_step_is_plain(start, end, fractions, "round " + std::to_string(round));
        if (HasFailure()) return;
    }
}

// The eight-joint step multiplies its 16-bit factors with the pairs' multiply-add: the
// arc sines by the key components, and the quotients' magnitudes by themselves for the
// squared lengths. Every product it can meet must be the exact 32-bit product: each
// entry of the sine table (and the ends of the 16-bit range, for tables of any values)
// by every 16-bit component, and every magnitude up to 23170 (the largest the step
// squares without the 16-bit wraps) by itself.
TEST_F(KeyInterpolation, StepProductsAreExactForEverySineByEveryComponentAndEverySquare)
{
    std::vector<int16_t> sines(fr_sin_table_ptr, fr_sin_table_ptr + FR_SIN_TABLE_ENTRIES);
    for (int16_t edge : {int16_t(-32768), int16_t(-16385), int16_t(-16384), int16_t(-1), int16_t(0), int16_t(1),
                         int16_t(16384), int16_t(16385), int16_t(32767)})
        sines.push_back(edge);
    std::sort(sines.begin(), sines.end());
    sines.erase(std::unique(sines.begin(), sines.end()), sines.end());
    std::vector<int16_t> x(65536), y(65536);
    std::vector<int32_t> out(65536);
    for (int32_t k = 0; k < 65536; ++k) y[size_t(k)] = int16_t(k - 32768);
    for (int16_t sine : sines) {
        std::fill(x.begin(), x.end(), sine);
        if (!kyf_test_products(x.data(), y.data(), 65536, out.data())) {
            GTEST_SKIP() << "no eight-joint step at this vector level";
        }
        for (int32_t k = 0; k < 65536; ++k)
            if (out[size_t(k)] != int32_t(sine) * int32_t(y[size_t(k)])) {
                ADD_FAILURE() << "sine " << sine << " by " << y[size_t(k)] << " gave " << out[size_t(k)];
                return;
            }
    }
    constexpr int32_t kLargest = 23170;
    std::vector<int16_t> magnitudes((kLargest + 8) & ~7);
    for (size_t m = 0; m < magnitudes.size(); ++m) magnitudes[m] = int16_t(std::min<size_t>(m, kLargest));
    out.assign(magnitudes.size(), 0);
    ASSERT_TRUE(kyf_test_products(magnitudes.data(), magnitudes.data(), int32_t(magnitudes.size()), out.data()));
    for (size_t m = 0; m < magnitudes.size(); ++m)
        ASSERT_EQ(out[m], int32_t(magnitudes[m]) * int32_t(magnitudes[m])) << "the square of " << magnitudes[m];
}

// Keys of any length, as a damaged or hand-made file may hold: the slerped samples'
// squared lengths then spread over the whole 16-bit range, short, long and wrapped, and
// the kept step must still normalise them exactly as the plain slerp does.
TEST_F(KeyInterpolation, KeptSegmentStepMatchesThePlainSlerpForKeysOfAnyLength)
{
    std::mt19937 random(33);
    struct Range {
        int low, high;
    };
    // Components drawn from these ranges: tiny, about unit, long, and the whole 16 bits.
    const Range ranges[] = {{-300, 300}, {-16384, 16384}, {-26000, 26000}, {-32768, 32767}};
    constexpr int32_t n = 61;  // not a multiple of four or eight: spare lanes are filled
    for (const Range& range : ranges) {
        std::uniform_int_distribution<int> component(range.low, range.high);
        auto raw = [&]() {
            return q(int16_t(component(random)), int16_t(component(random)), int16_t(component(random)),
                     int16_t(component(random)));
        };
        for (int round = 0; round < 30; ++round) {
            std::vector<UQ_QUATERNION> start(n), end(n);
            for (int32_t j = 0; j < n; ++j) {
                start[size_t(j)] = raw();
                end[size_t(j)] = raw();
            }
            std::vector<int16_t> fractions;
            for (int32_t t = 1; t < 16384; t += 811) fractions.push_back(int16_t(t));
            expect_kept_step_is_plain(start, end, fractions,
                                      "range " + std::to_string(range.high) + " round " + std::to_string(round));
            if (HasFailure()) return;
        }
    }
}

// The vector steps leave the 16-bit wraps of the slerp's sums, quotients and squares out
// while no quotient passes 23170, and take a sample where one does again with the wraps.
// Keys whose components lie within 16383 of zero give quotients about that bound with
// the sine table as built; with its middle entries raised (still within 16384) long keys'
// quotients pass it in some samples and not in others. Long keys, such keys in one eight
// of joints only (the whole sample is taken again), and a component of 16384 must each
// give what the plain slerp gives from the same table.
TEST_F(KeyInterpolation, KeptSegmentStepMatchesThePlainSlerpForLongKeysJustWithinSixteenBits)
{
    struct Case {
        const char* what;
        double length;      // the keys' length, in units
        int32_t long_from;  // the joints from here to long_to are long, the rest of unit length
        int32_t long_to;
        bool edge;          // one start component set to 16384
    };
    const Case cases[] = {
        {"unit keys", 1.0, 0, 0, false},
        {"long keys", 1.4, 0, 60, false},
        {"longer keys", 1.8, 0, 60, false},
        {"keys of twice unit length", 2.0, 0, 60, false},
        {"one eight of long keys", 1.9, 24, 32, false},
        {"one long key in the last eight", 1.9, 59, 60, false},
        {"unit keys with a component of 16384", 1.0, 0, 0, true},
        {"long keys with a component of 16384", 1.6, 0, 60, true},
    };
    constexpr int32_t n = 60;
    std::vector<int16_t> fractions;
    for (int32_t t = 0; t <= 16384; t += 97) fractions.push_back(int16_t(t));
    int16_t* const kept_table = fr_sin_table_ptr;
    std::vector<int16_t> raised(kept_table, kept_table + FR_SIN_TABLE_ENTRIES);
    for (int32_t i = 256; i <= 768; ++i) raised[size_t(i)] = int16_t(std::min(16383, raised[size_t(i)] + 2500));
    for (int table = 0; table < 2; ++table)
    for (const Case& c : cases) {
        fr_sin_table_ptr = table == 0 ? kept_table : raised.data();
        kyf_linear_interp_cache_reset();
        std::mt19937 random(71);
        for (int round = 0; round < 12; ++round) {
            std::vector<UQ_QUATERNION> start(n), end(n);
            for (int32_t j = 0; j < n; ++j) {
                const double length = j >= c.long_from && j < c.long_to ? c.length : 1.0;
                // Components scaled and then held within 16383, as the bound asks.
                auto scaled = [&](UQ_QUATERNION u) {
                    auto one = [&](int16_t x) { return int16_t(std::clamp(int32_t(x * length), -16383, 16383)); };
                    return q(one(u.w), one(u.axis.x), one(u.axis.y), one(u.axis.z));
                };
                start[size_t(j)] = scaled(random_unit_of(random));
                end[size_t(j)] = scaled(random_unit_of(random));
            }
            if (c.edge) start[size_t(round % n)].axis.y = 16384;
            expect_kept_step_is_plain(start, end, fractions,
                                      std::string(c.what) + (table ? ", raised table," : "") + " round " +
                                          std::to_string(round));
            if (HasFailure()) break;
        }
        if (HasFailure()) break;
    }
    fr_sin_table_ptr = kept_table;
    kyf_linear_interp_cache_reset();
}

// The kept step divides by the arc's sines in integers where they lie within 1 .. 16384,
// as the tables give them. A sine table with entries past either end (here negated, and
// raised past 16384, over parts of the quarter turn the arcs take) must still give what
// the plain slerp gives from the same table, at every vector width.
TEST_F(KeyInterpolation, KeptSegmentStepMatchesThePlainSlerpWithSinesOutsideTheUsualRange)
{
    int16_t* const kept_table = fr_sin_table_ptr;
    for (int variant = 0; variant < 2; ++variant) {
        std::vector<int16_t> table(kept_table, kept_table + FR_SIN_TABLE_ENTRIES);
        // Entries 1 .. 1024 hold the arcs from 0 to a quarter turn.
        for (int32_t i = 300; i <= 1024; i += 2)
            table[size_t(i)] =
                variant == 0 ? int16_t(-table[size_t(i)]) : int16_t(std::min(32767, table[size_t(i)] + 9000));
        fr_sin_table_ptr = table.data();
        kyf_linear_interp_cache_reset();
        std::mt19937 random(51 + variant);
        constexpr int32_t n = 37;
        std::vector<int16_t> fractions;
        for (int32_t t = 0; t <= 16384; t += 257) fractions.push_back(int16_t(t));
        for (int round = 0; round < 20; ++round) {
            std::vector<UQ_QUATERNION> start(n), end(n);
            for (int32_t j = 0; j < n; ++j) {
                start[size_t(j)] = random_unit_of(random);
                end[size_t(j)] = random_unit_of(random);
            }
            expect_kept_step_is_plain(start, end, fractions,
                                      "variant " + std::to_string(variant) + " round " + std::to_string(round));
        }
    }
    fr_sin_table_ptr = kept_table;
    kyf_linear_interp_cache_reset();
}

// The quick normalisation leaves a sample alone when its squared length (summed from
// 16-bit squares) is within one of 0 or of 16384, or below 0; the vector steps read a
// division for every sample instead, by 16384 for the squared lengths left alone and
// for those below 0 at 0's. Samples whose squares wrap to a sum of exactly -1 (keys far
// from unit length, as a damaged file may hold, at these fractions) and samples of tiny
// keys (sums of 0, 1 and 2) must come out as the plain slerp gives them.
TEST_F(KeyInterpolation, KeptSegmentLeavesSamplesOfSquaredLengthMinusOneAndNearZeroAsThePlainSlerp)
{
    struct Sample {
        UQ_QUATERNION start, end;
        int16_t fraction;
    };
    const Sample wrapped[] = {
        {q(28542, 12298, 29536, -30118), q(17342, -774, 5342, -20153), 13483},
        {q(-15128, 5288, -28866, -9077), q(27971, -18745, -18317, 23700), 9118},
        {q(7132, -28540, 6388, -4170), q(20907, 1968, 26899, 11306), 14162},
        {q(8436, 13342, 25054, -10527), q(-26211, -27201, 11760, -11581), 10476},
        {q(2130, -29188, -15067, -7415), q(-14194, 10052, -21629, -3962), 2619},
    };
    std::vector<UQ_QUATERNION> start, end;
    std::vector<int16_t> fractions;
    for (const Sample& sample : wrapped) {
        start.push_back(sample.start);
        end.push_back(sample.end);
        fractions.push_back(sample.fraction);
    }
    for (int16_t k = 1; k < 40; ++k) {
        start.push_back(q(int16_t(3 * k), 0, 0, 0));
        end.push_back(q(0, int16_t(2 * k), int16_t(k), 0));
    }
    for (int32_t t = 1; t < 16384; t += 1021) fractions.push_back(int16_t(t));
    expect_kept_step_is_plain(start, end, fractions, std::to_string(start.size()) + " joints");
}

// Joints on the edges of the preparation's choices, each one a joint of one pose: held
// (equal, a unit apart, cosine at or past 1, opposite), blended linearly or slerped on
// either side of the short-arc limit, cosines that wrap in 16 bits, and components of
// -32768 whose negation wraps. The kept segment must prepare them as the plain
// preparation does, at every vector width; 19 joints leave a part-filled last eight.
TEST_F(KeyInterpolation, KeptSegmentPreparesEdgeJointsAsThePlainSlerp)
{
    struct Pair {
        UQ_QUATERNION start, end;
    };
    const Pair pairs[] = {
        {q(16384, 0, 0, 0), q(16384, 0, 0, 0)},          // equal
        {q(11585, 11585, 0, 0), q(11586, 11584, 1, -1)},  // a unit apart everywhere: held
        {q(11585, 11585, 0, 0), q(11587, 11585, 0, 0)},   // two units apart: moves
        {q(16384, 0, 0, 0), q(16284, 1800, 0, 0)},        // cosine 16284: linear
        {q(16384, 0, 0, 0), q(16283, 1810, 0, 0)},        // cosine 16283: spherical
        {q(16384, 0, 0, 0), q(-16284, -1800, 0, 0)},      // the same, on the other side
        {q(16384, 0, 0, 0), q(-16283, -1810, 0, 0)},
        {q(16384, 0, 0, 0), q(16390, 0, 0, 0)},           // cosine past 1: held
        {q(16384, 0, 0, 0), q(16384, 0, 0, 9)},           // cosine exactly 1: held
        {q(16384, 0, 0, 0), q(-16384, 0, 0, 0)},          // opposite
        {q(30000, 30000, 0, 0), q(30000, 29990, 0, 0)},   // the dot wraps in 16 bits
        {q(30000, 20000, 0, 0), q(26000, 26000, 0, 0)},
        {q(-32768, 0, 0, 0), q(100, -32768, 0, 0)},       // -32768 components
        {q(-32768, 0, 0, 0), q(-32768, 200, 0, 0)},
        {q(200, -32768, 0, 0), q(-100, -32768, 3000, 0)},
        {q(11585, 0, 11585, 0), q(-11585, 0, 11585, 0)},  // a right angle
        {q(0, 16384, 0, 0), q(0, 0, 16384, 0)},
        {q(16384, 0, 0, 0), q(15137, 0, 6270, 0)},        // plain turns
        {q(15137, 0, 6270, 0), q(-15137, 0, 6270, 0)},
    };
    constexpr int32_t n = int32_t(sizeof pairs / sizeof pairs[0]);
    static_assert(n % 8 != 0);
    std::vector<UQ_QUATERNION> start, end;
    for (const Pair& pair : pairs) {
        start.push_back(pair.start);
        end.push_back(pair.end);
    }
    DT_DATA_HEADER_TYPE_STRUCT** plain = uq_linear_interp_data_create_f(n);
    uq_linear_interp_initialize(plain, start.data(), end.data());
    for (int level : kVectorLevels) {
        // A fresh segment at each width: the preparation itself is what is checked.
        kyf_linear_interp_cache_reset();
        const int used = kyf_test_vector_level_set(level);
        for (int16_t t : {int16_t(1), int16_t(4096), int16_t(9011), int16_t(16383)}) {
            std::vector<UQ_QUATERNION> a(n), b(n);
            uq_linear_interp(plain, a.data(), t);
            ASSERT_TRUE(kyf_linear_pose_interp_f(start.data(), end.data(), n, t, b.data()));
            for (int32_t j = 0; j < n; ++j)
                EXPECT_TRUE(same(a[size_t(j)], b[size_t(j)]))
                    << "joint " << j << " fraction " << t << " vector level " << used;
        }
    }
    dt_data_dispose(plain);
}

// Runs of slerped joints broken by held ones at chosen places: eight joints that follow
// one another are written together, any other eight one by one, and the spare lanes of
// the last eight repeat its last joint. Each pose must come out as the plain slerp's, and
// nothing past the pose's last joint may be written.
TEST_F(KeyInterpolation, KeptSegmentWritesRunsOfJointsAsThePlainSlerp)
{
    struct Layout {
        int32_t n;
        std::vector<int32_t> held;
    };
    const Layout layouts[] = {
        {16, {}},         // two whole eights
        {15, {}},         // the last eight part-filled
        {8, {6}},         // seven slerped joints spanning eight places: 0 .. 5 and 7
        {9, {0}},         // one eight from joint 1 on
        {17, {8}},        // a gap between two eights
        {24, {3, 12, 21}},
        {20, {19}},       // the last joint held
        {11, {1, 2, 3}},  // a linear-free gap of three
    };
    const UQ_QUATERNION from = q(16384, 0, 0, 0);
    const UQ_QUATERNION guard = q(-7, -7, -7, -7);
    for (const Layout& layout : layouts) {
        const int32_t n = layout.n;
        std::vector<UQ_QUATERNION> start(static_cast<size_t>(n), from), end(static_cast<size_t>(n));
        for (int32_t j = 0; j < n; ++j) {
            // A turn about a different axis for each joint, each far past the linear limit.
            end[size_t(j)] = q(int16_t(13000 - 97 * j), int16_t(8000 + 53 * j), int16_t(-4000 + 311 * j),
                               int16_t(2500 - 17 * j));
        }
        for (int32_t j : layout.held) end[size_t(j)] = from;
        DT_DATA_HEADER_TYPE_STRUCT** plain = uq_linear_interp_data_create_f(n);
        uq_linear_interp_initialize(plain, start.data(), end.data());
        for (int level : kVectorLevels) {
            kyf_linear_interp_cache_reset();
            const int used = kyf_test_vector_level_set(level);
            for (int16_t t : {int16_t(1), int16_t(5000), int16_t(8192), int16_t(16383)}) {
                std::vector<UQ_QUATERNION> a(static_cast<size_t>(n));
                uq_linear_interp(plain, a.data(), t);
                std::vector<UQ_QUATERNION> b(size_t(n) + 8, guard);
                ASSERT_TRUE(kyf_linear_pose_interp_f(start.data(), end.data(), n, t, b.data()));
                for (int32_t j = 0; j < n + 8; ++j)
                    EXPECT_TRUE(same(j < n ? a[size_t(j)] : guard, b[size_t(j)]))
                        << n << " joints, joint " << j << " fraction " << t << " vector level " << used;
            }
        }
        dt_data_dispose(plain);
    }
}

TEST_F(KeyInterpolation, KeptSplineSegmentMatchesAFreshSpline)
{
    std::mt19937 random(11);
    // Thirteen tracks: a run of eight and a remainder, with tracks that do not turn,
    // tracks whose key arc is nearly straight or turns to the opposite orientation, and
    // tracks whose path and control quaternions nearly agree.
    constexpr int32_t n = 13;
    const UQ_QUATERNION identity{16384, {0, 0, 0}}, about_x{0, {16384, 0, 0}};
    for (int level : kVectorLevels) {
        const int used = kyf_test_vector_level_set(level);
        for (int round = 0; round < 6; ++round) {
            kyf_linear_interp_cache_reset();
            std::vector<UQ_QUATERNION> keys[4];
            for (auto& k : keys)
                for (int32_t j = 0; j < n; ++j) k.push_back(random_unit_of(random));
            for (auto& k : keys) k[3] = identity;                    // no turn at all
            keys[2][5] = UQ_QUATERNION{int16_t(-keys[1][5].w),       // the same orientation
                                       {int16_t(-keys[1][5].axis.x), int16_t(-keys[1][5].axis.y),
                                        int16_t(-keys[1][5].axis.z)}};
            keys[1][7] = identity;                                   // a half turn about x
            keys[2][7] = about_x;
            keys[2][9] = UQ_QUATERNION{int16_t(keys[1][9].w), {int16_t(keys[1][9].axis.x + 3),
                                                               keys[1][9].axis.y, keys[1][9].axis.z}};
            for (int k = 0; k < 4; ++k) keys[k][11] = keys[1][11];   // keys all alike but one
            keys[3][11] = random_unit_of(random);
            // Even turns about one axis: the control arc lies along the key arc, and the
            // final blend is a straight one.
            for (int k = 0; k < 4; ++k)
                keys[k][12] = UQ_QUATERNION{int16_t(std::lround(16384 * std::cos(0.2 * k))),
                                            {0, 0, int16_t(std::lround(16384 * std::sin(0.2 * k)))}};
            int32_t counts[4] = {round % 3 == 0 ? 0 : 7, 10 + round, round % 2 ? 0 : 12, 0};
            DT_DATA_HEADER_TYPE_STRUCT** fresh = uq_spline_interp_data_create_f(n);
            uq_spline_interp_initialize(fresh, keys[0].data(), keys[1].data(), keys[2].data(), keys[3].data(),
                                        counts);
            // Every step forward, then back over some (the kept angles start again), then
            // beyond the ends.
            std::vector<int16_t> steps;
            for (int16_t step = 0; step <= counts[1]; ++step) steps.push_back(step);
            for (int16_t step : {int16_t(5), int16_t(2), int16_t(9), int16_t(1), int16_t(-3), int16_t(40)})
                steps.push_back(step);
            for (int16_t step : steps) {
                std::vector<UQ_QUATERNION> a(n), b(n);
                plain_spline_interp(fresh, a.data(), step);
                ASSERT_TRUE(kyf_spline_pose_interp_f(keys[0].data(), keys[1].data(), keys[2].data(),
                                                     keys[3].data(), n, counts, step, b.data()));
                ASSERT_EQ(std::memcmp(a.data(), b.data(), sizeof(UQ_QUATERNION) * n), 0)
                    << "round " << round << " step " << step << " vector level " << used;
            }
            uq_spline_interp_data_dispose(fresh);
        }
    }
}

TEST_F(KeyInterpolation, KeptSplineSegmentsAlongADanceMatchFreshSplines)
{
    // A dancer's worth of joints (not a whole number of eights) played segment after
    // segment through a run of keys, every step of each: turns from a few degrees to
    // nearly a half turn between keys (so the sines and arccosines reach both ends of
    // their tables), held joints, keys stored with either sign, and segments of their
    // own lengths; then segments out of order (a seek back, a skip ahead). Each step must
    // be what a fresh spline array of the same four keys gives.
    std::mt19937 random(23);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int32_t> spacing(1, 36);
    constexpr int32_t n = 61;
    constexpr int kKeys = 9;
    std::vector<UQ_QUATERNION> keys[kKeys];
    std::vector<QUATERNION> pose(n, QUATERNION{1.0f, {0.0f, 0.0f, 0.0f}});
    for (int k = 0; k < kKeys; ++k) {
        for (int32_t j = 0; j < n; ++j) {
            // Joint j turns by up to about (j % 6) x 30 degrees a key; every ninth is held.
            const double reach = j % 9 == 4 ? 0.0 : 0.26 * (j % 6) + 0.02;
            QUATERNION turn{1.0f, {float(reach * unit(random)), float(reach * unit(random)),
                                   float(reach * unit(random))}};
            qt_normalize(&turn);
            QUATERNION next;
            qt_multiply(&next, &pose[size_t(j)], &turn);
            qt_normalize(&next);
            pose[size_t(j)] = next;
            UQ_QUATERNION u;
            uq_convert_float_to_unit(&u, &next);
            // Every seventh key of a joint stored with the other sign.
            if ((j + k) % 7 == 0) u = q(int16_t(-u.w), int16_t(-u.axis.x), int16_t(-u.axis.y), int16_t(-u.axis.z));
            keys[k].push_back(u);
        }
    }
    int32_t at[kKeys];
    at[0] = 0;
    for (int k = 1; k < kKeys; ++k) at[k] = at[k - 1] + spacing(random);
    std::vector<int> segments;
    for (int k = 1; k + 2 < kKeys; ++k) segments.push_back(k);
    for (int k : {4, 2, 3, 6, 1, 2, 5}) segments.push_back(k);
    for (int level : kVectorLevels) {
        const int used = kyf_test_vector_level_set(level);
        kyf_linear_interp_cache_reset();
        for (int k : segments) {
            int32_t counts[4] = {at[k] - at[k - 1], at[k + 1] - at[k], at[k + 2] - at[k + 1], 0};
            DT_DATA_HEADER_TYPE_STRUCT** fresh = uq_spline_interp_data_create_f(n);
            ASSERT_NE(fresh, nullptr);
            uq_spline_interp_initialize(fresh, keys[k - 1].data(), keys[k].data(), keys[k + 1].data(),
                                        keys[k + 2].data(), counts);
            for (int16_t step = 0; step <= counts[1]; ++step) {
                std::vector<UQ_QUATERNION> want(n), got(n);
                plain_spline_interp(fresh, want.data(), step);
                ASSERT_TRUE(kyf_spline_pose_interp_f(keys[k - 1].data(), keys[k].data(), keys[k + 1].data(),
                                                     keys[k + 2].data(), n, counts, step, got.data()));
                for (int32_t j = 0; j < n; ++j)
                    ASSERT_TRUE(same(got[size_t(j)], want[size_t(j)]))
                        << "segment " << k << " step " << step << " joint " << j << " vector level " << used;
            }
            uq_spline_interp_data_dispose(fresh);
        }
    }
}

// The kept segments are set up from the keys the dancer holds when a sample is asked
// for: a key changed between two samples of one segment is seen at the next sample, in
// the linear and the spline mode.
TEST_F(KeyInterpolation, KeyChangedBetweenTwoSamplesIsSeen)
{
    constexpr int16_t n = 3;
    const std::vector<UQ_QUATERNION> first = {q(16384, 0, 0, 0), q(11585, 11585, 0, 0), q(15137, 0, 6270, 0)};
    const std::vector<UQ_QUATERNION> last = {q(11585, 0, 11585, 0), q(16384, 0, 0, 0), q(11585, 0, 0, 11585)};
    // The last key with its first joint turned about x instead of y.
    const std::vector<UQ_QUATERNION> changed = {q(11585, 11585, 0, 0), q(16384, 0, 0, 0), q(11585, 0, 0, 11585)};
    for (char mode : {0, 2}) {
        SCOPED_TRACE(testing::Message() << "mode " << int(mode));
        DT_DATA_HEADER_TYPE_STRUCT** dancer = lone_dancer(n);
        dr_dancer_joint_angles_interp_mode_set(dancer, mode);
        put_angles(dancer, 0, first);
        put_angles(dancer, 10, last);
        int16_t result = -1;
        const UQ_QUATERNION before = joint_at(dancer, 4.5, 0, &result);
        // Turning about y only: the x part stays 0 and y grows.
        EXPECT_EQ(before.axis.x, 0);
        EXPECT_GT(before.axis.y, 1000);
        // Changed in place, the same frames: the kept segment's keys are those of
        // before in everything but their contents.
        put_angles(dancer, 10, changed);
        const UQ_QUATERNION after = joint_at(dancer, 5.5, 0, &result);
        EXPECT_EQ(after.axis.y, 0);
        EXPECT_GT(after.axis.x, 1000);
        // Asked again at the first time, the changed key gives what a segment set up
        // afresh from the new keys gives.
        const UQ_QUATERNION again = joint_at(dancer, 4.5, 0, &result);
        kyf_linear_interp_cache_reset();
        const UQ_QUATERNION fresh = joint_at(dancer, 4.5, 0, &result);
        EXPECT_TRUE(same(again, fresh));
        EXPECT_FALSE(same(again, before));
        dt_data_dispose(dancer);
    }
}

// A dancer of many joints has its kept keys compared many bytes at a time: a change in
// place to any key the segment reads, in its first joint, one in the middle or its last,
// is seen at the next sample, at every vector level, in the linear and the spline mode.
TEST_F(KeyInterpolation, AChangeAnywhereInAManyJointKeyIsSeen)
{
    constexpr int16_t n = 60;
    const int32_t frames[] = {0, 10, 20, 30};
    std::mt19937 random(11);
    std::vector<std::vector<UQ_QUATERNION>> keys(4, std::vector<UQ_QUATERNION>(size_t(n)));
    for (auto& key : keys)
        for (auto& joint : key) joint = random_unit_of(random);
    const UQ_QUATERNION other = q(11585, 0, 0, 11585);
    for (int level : kVectorLevels) {
        const int used = kyf_test_vector_level_set(level);
        for (char mode : {0, 2})
            for (int k = 0; k < 4; ++k)
                for (int16_t joint : {int16_t(0), int16_t(37), int16_t(n - 1)}) {
                    // The linear segment 10 -> 20 reads its two keys only.
                    if (mode == 0 && (k == 0 || k == 3)) continue;
                    SCOPED_TRACE(testing::Message() << "level " << used << " mode " << int(mode) << " key " << k
                                                    << " joint " << joint);
                    DT_DATA_HEADER_TYPE_STRUCT** dancer = lone_dancer(n);
                    dr_dancer_joint_angles_interp_mode_set(dancer, mode);
                    for (int i = 0; i < 4; ++i) put_angles(dancer, frames[i], keys[size_t(i)]);
                    kyf_linear_interp_cache_reset();
                    int16_t result = -1;
                    joint_at(dancer, 14.5, joint, &result);
                    const UQ_QUATERNION before = joint_at(dancer, 15.5, joint, &result);
                    std::vector<UQ_QUATERNION> changed = keys[size_t(k)];
                    changed[size_t(joint)] = other;
                    put_angles(dancer, frames[k], changed);
                    const UQ_QUATERNION after = joint_at(dancer, 15.5, joint, &result);
                    kyf_linear_interp_cache_reset();
                    const UQ_QUATERNION fresh = joint_at(dancer, 15.5, joint, &result);
                    EXPECT_TRUE(same(after, fresh));
                    EXPECT_FALSE(same(fresh, before));
                    dt_data_dispose(dancer);
                }
    }
}

TEST_F(KeyInterpolation, PlaybackWorkDataFollowsTheMode)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = lone_dancer(4);
    struct Case {
        char mode;
        int32_t kind;
    };
    const Case cases[] = {{0, UQ_INTERP_DATA_ARRAY_KIND}, {2, UQ_SPLINE_INTERP_DATA_ARRAY_KIND},
                          {3, LLI_INTERP_DATA_KIND}, {7, UQ_INTERP_DATA_ARRAY_KIND}};
    for (const Case& c : cases) {
        dr_dancer_joint_angles_interp_mode_set(dancer, c.mode);
        DT_DATA_HEADER_TYPE_STRUCT** work = itm_dancer_interpolation_data_create_f(dancer);
        ASSERT_NE(work, nullptr) << int(c.mode);
        EXPECT_EQ(dt_data_kind_get_f(work), c.kind);
        EXPECT_EQ(dt_data_element_count_get_f(work), 4);
        if (c.kind == UQ_SPLINE_INTERP_DATA_ARRAY_KIND) uq_spline_interp_data_dispose(work);
        else dt_data_dispose(work);
    }
    dr_dancer_joint_angles_interp_mode_set(dancer, 1);
    EXPECT_EQ(itm_dancer_interpolation_data_create_f(dancer), nullptr);
    EXPECT_FALSE(em_error_occurred_f());
    dt_data_dispose(dancer);
}

// The entry point reads one quaternion per joint of the pose's skeleton from each key and
// writes as many into the pose: where the keys or the pose's orientations hold fewer, it
// answers that there is no key and leaves the pose as it was; where the keys hold more,
// the pose's joints get what the keys' own dancer gets for them.
TEST_F(KeyInterpolation, PoseAndKeysOfDifferentJointCounts)
{
    const UQ_QUATERNION marker = q(0, 0, 16384, 0);
    struct Case {
        int16_t key_joints;
        int16_t pose_joints;
        int32_t orientations;  // the pose's orientation count, cut down where below the skeleton's
        bool written;
    };
    const Case cases[] = {{3, 4, 4, false}, {4, 3, 3, true}, {3, 3, 2, false}, {3, 3, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "keys of " << c.key_joints << ", pose of " << c.pose_joints << " with "
                                        << c.orientations);
        DT_DATA_HEADER_TYPE_STRUCT** dancer = lone_dancer(c.key_joints);
        DT_DATA_HEADER_TYPE_STRUCT** other = lone_dancer(c.pose_joints);
        const std::vector<UQ_QUATERNION> all_first = {q(16384, 0, 0, 0), q(11585, 11585, 0, 0), q(15137, 0, 6270, 0),
                                                      q(16384, 0, 0, 0)};
        const std::vector<UQ_QUATERNION> all_last = {q(11585, 0, 11585, 0), q(16384, 0, 0, 0), q(11585, 0, 0, 11585),
                                                     q(15137, 6270, 0, 0)};
        put_angles(dancer, 0, std::vector<UQ_QUATERNION>(all_first.begin(), all_first.begin() + c.key_joints));
        put_angles(dancer, 10, std::vector<UQ_QUATERNION>(all_last.begin(), all_last.begin() + c.key_joints));
        DT_DATA_HEADER_TYPE_STRUCT** pose = ky_key_frame_joints_values_create_f(other);
        ASSERT_NE(pose, nullptr);
        DT_DATA_HEADER_TYPE_STRUCT** orientations = sjv_joints_values_orientation_hndl_get_f(pose);
        if (c.orientations < c.pose_joints) {
            ASSERT_FALSE(dt_data_element_count_set_e(orientations, c.orientations));
        }
        auto* out = reinterpret_cast<UQ_QUATERNION*>(dt_data_element_index_ptr_get_f(orientations, 0));
        for (int32_t j = 0; j < c.orientations; ++j) out[j] = marker;
        const int16_t result = ky_key_frame_interp_angles_get_f(dancer, 4.5, pose);
        out = reinterpret_cast<UQ_QUATERNION*>(dt_data_element_index_ptr_get_f(orientations, 0));
        if (!c.written) {
            EXPECT_EQ(result, KY_INTERP_NO_KEY);
            for (int32_t j = 0; j < c.orientations; ++j) EXPECT_TRUE(same(out[j], marker)) << "joint " << j;
        } else {
            EXPECT_EQ(result, KY_INTERP_BETWEEN);
            for (int16_t j = 0; j < c.pose_joints; ++j) {
                int16_t own = -1;
                const UQ_QUATERNION expected = joint_at(dancer, 4.5, j, &own);
                EXPECT_TRUE(same(out[j], expected)) << "joint " << j;
                EXPECT_FALSE(same(out[j], marker)) << "joint " << j;
            }
        }
        EXPECT_FALSE(em_error_occurred_f());
        sjv_joints_values_dispose(pose);
        dt_data_dispose(other);
        dt_data_dispose(dancer);
    }
}

// A body key read directly fills the pose as the interpolation does at its frame, in
// every mode and whatever index the hint holds; a frame without its own key, or keys and
// a pose of different joint counts, are left to the interpolation.
TEST_F(KeyInterpolation, KeyCopyAtAKeyFrameIsTheInterpolatedPose)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = lone_dancer(3);
    const int32_t frames[] = {0, 5, 6, 20};
    std::mt19937 random(3);
    std::uniform_int_distribution<int> component(-9000, 9000);
    for (int32_t frame : frames) {
        std::vector<UQ_QUATERNION> key;
        for (int j = 0; j < 3; ++j) {
            UQ_QUATERNION k = q(12000, int16_t(component(random)), int16_t(component(random)), 0);
            uq_normalize_quick(&k);
            key.push_back(k);
        }
        put_angles(dancer, frame, key);
    }
    const UQ_QUATERNION marker = q(0, 0, 16384, 0);
    DT_DATA_HEADER_TYPE_STRUCT** pose = ky_key_frame_joints_values_create_f(dancer);
    ASSERT_NE(pose, nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** orientations = sjv_joints_values_orientation_hndl_get_f(pose);
    auto orientation = [&](int16_t j) {
        UQ_QUATERNION out;
        sjv_joint_orientation_get(pose, j, &out);
        return out;
    };
    struct Case {
        int32_t frame;
        int32_t hint;  // as the caller hands it in
        bool copied;
    };
    const Case cases[] = {{0, -1, true}, {5, 0, true},  {6, 1, true},   {20, 2, true}, {20, 0, true},
                          {5, 3, true},  {3, -1, false}, {7, 2, false}, {21, 3, false}, {-1, -1, false}};
    for (char mode : {0, 1, 2, 3}) {
        dr_dancer_joint_angles_interp_mode_set(dancer, mode);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " frame " << c.frame << " hint " << c.hint);
            for (int16_t j = 0; j < 3; ++j) sjv_joint_orientation_set(pose, j, &marker);
            int32_t hint = c.hint;
            ASSERT_EQ(ky_key_frame_angles_key_copy_f(dancer, c.frame, pose, &hint), c.copied);
            for (int16_t j = 0; j < 3; ++j) {
                if (!c.copied) {
                    EXPECT_TRUE(same(orientation(j), marker)) << "joint " << j;
                    continue;
                }
                int16_t result = 0;
                EXPECT_TRUE(same(orientation(j), joint_at(dancer, c.frame, j, &result))) << "joint " << j;
            }
            if (c.copied) {
                // The hint names the key read.
                int32_t id = -1;
                std::memcpy(&id, dt_data_element_index_ptr_get_f(keys_of(dancer, DT_DATA_KIND_KEY_BODY_ANGLES), hint),
                            sizeof id);
                EXPECT_EQ(id, c.frame);
            } else {
                EXPECT_EQ(hint, c.hint);
            }
        }
    }
    // Keys of two joints for a pose of three orientations, and keys of three for a pose
    // cut to two, are not whole copies.
    DT_DATA_HEADER_TYPE_STRUCT** shorter = lone_dancer(2);
    put_angles(shorter, 5, {marker, marker});
    DT_DATA_HEADER_TYPE_STRUCT** wide_pose = ky_key_frame_joints_values_create_f(dancer);
    int32_t hint = -1;
    EXPECT_FALSE(ky_key_frame_angles_key_copy_f(shorter, 5, wide_pose, &hint));
    ASSERT_FALSE(dt_data_element_count_set_e(orientations, 2));
    EXPECT_FALSE(ky_key_frame_angles_key_copy_f(dancer, 5, pose, &hint));
    EXPECT_FALSE(em_error_occurred_f());
    sjv_joints_values_dispose(wide_pose);
    sjv_joints_values_dispose(pose);
    dt_data_dispose(shorter);
    dt_data_dispose(dancer);
}

// One pose sampled again and again, as playback does, sees what changed between two
// samples in the dancer and in the pose: the dancer's mode, a new skeleton for the pose,
// an orientation array cut below the skeleton's joints. Each sample is what a pose made
// afresh gets, or, where the pose can take no sample, no key and the pose left alone.
TEST_F(KeyInterpolation, ASampleSeesChangesToTheDancerAndThePoseSinceTheLast)
{
    constexpr int16_t n = 3;
    const UQ_QUATERNION marker = q(0, 0, 16384, 0);
    enum Change { kMode, kSkeleton, kOrientationsCut };
    for (Change change : {kMode, kSkeleton, kOrientationsCut}) {
        SCOPED_TRACE(testing::Message() << "change " << int(change));
        DT_DATA_HEADER_TYPE_STRUCT** dancer = lone_dancer(n);
        put_angles(dancer, 0, {q(16384, 0, 0, 0), q(11585, 11585, 0, 0), q(15137, 0, 6270, 0)});
        put_angles(dancer, 10, {q(11585, 0, 11585, 0), q(16384, 0, 0, 0), q(11585, 0, 0, 11585)});
        DT_DATA_HEADER_TYPE_STRUCT** pose = ky_key_frame_joints_values_create_f(dancer);
        ASSERT_NE(pose, nullptr);
        EXPECT_EQ(ky_key_frame_interp_angles_get_f(dancer, 4.5, pose), KY_INTERP_BETWEEN);
        DT_DATA_HEADER_TYPE_STRUCT** orientations = sjv_joints_values_orientation_hndl_get_f(pose);
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_hndl_get_f(pose);
        switch (change) {
        case kMode: dr_dancer_joint_angles_interp_mode_set(dancer, 1); break;
        case kSkeleton: ASSERT_NE(sjv_skeleton_copy_insert_f(pose), nullptr); break;
        case kOrientationsCut: ASSERT_FALSE(dt_data_element_count_set_e(orientations, n - 1)); break;
        }
        if (change == kSkeleton) EXPECT_NE(sjv_skeleton_hndl_get_f(pose), skeleton);
        const int32_t count = dt_data_element_count_get_f(orientations);
        auto* out = reinterpret_cast<UQ_QUATERNION*>(dt_data_element_index_ptr_get_f(orientations, 0));
        for (int32_t j = 0; j < count; ++j) out[j] = marker;
        const int16_t result = ky_key_frame_interp_angles_get_f(dancer, 5.5, pose);
        out = reinterpret_cast<UQ_QUATERNION*>(dt_data_element_index_ptr_get_f(orientations, 0));
        if (change == kOrientationsCut) {
            EXPECT_EQ(result, KY_INTERP_NO_KEY);
            for (int32_t j = 0; j < count; ++j) EXPECT_TRUE(same(out[j], marker)) << "joint " << j;
        } else {
            EXPECT_EQ(result, KY_INTERP_BETWEEN);
            for (int16_t j = 0; j < n; ++j) {
                int16_t fresh_result = -1;
                const UQ_QUATERNION fresh = joint_at(dancer, 5.5, j, &fresh_result);
                EXPECT_EQ(fresh_result, result);
                EXPECT_TRUE(same(out[j], fresh)) << "joint " << j;
                EXPECT_FALSE(same(out[j], marker)) << "joint " << j;
            }
        }
        EXPECT_FALSE(em_error_occurred_f());
        sjv_joints_values_dispose(pose);
        dt_data_dispose(dancer);
    }
}
