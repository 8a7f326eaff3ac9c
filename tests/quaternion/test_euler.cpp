// Euler angles in the six axis orders. Rotations are checked against Eigen, which
// composes the same angles independently of the matrix stack.
#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "em_error_mgr.h"
#include "mx_matrix.h"
#include "qt_euler.h"
#include "qt_quaternion.h"
#include "um_matrix.h"
#include "uq_quaternion.h"
#include "tv_test_support.h"

namespace {

// Builds quaternions from angle triples, reads triples back and compares both with independent
// results: Eigen's composition in double precision, the matrix stack, and exact fixed-point units.
// The small helpers split a three-digit axis code into axis numbers, pick the matching angle and
// let Eigen compose the turns, so the expected rotation uses none of the library's own arithmetic.
// A round trip needs two codes: a triple built with one code is read back with its digits
// reversed. Results that should agree to rounding are compared as rotations or within a tolerance,
// while the stack comparisons work on raw bits. The stack level and the error flag are shared
// state, which several tests check at their end.
class EulerTest : public ::testing::Test {
protected:
    // The tests below count on level 0 and no pending error when they start, so one that fails
    // halfway must not pass its state on to the next.
    void SetUp() override { tv_test_reset_program_state(); }
};

// The position in this table is the index the library gives the code, so the order matters: 120
// stands at index 3. Codes below 100 have a leading zero, so 12 means axes 0, 1, 2.
const int16_t kCodes[6] = {12, 21, 102, 120, 201, 210};

// Reverses the three digits, leading zero included: 21 is 0, 2, 1 and becomes 1, 2, 0, which is
// 120. The default branch serves 210, so an unknown code would also give 12.
int16_t reversed(int16_t code)
{
    switch (code) {
    case 12: return 210;
    case 21: return 120;
    case 102: return 201;
    case 120: return 21;
    case 201: return 102;
    default: return 12;
    }
}

// The axes of a code in call order.
std::vector<int> digits(int16_t code)
{
    // Integer division keeps the leading zero as axis 0: 12 gives 0, 1, 2 and 201 gives 2, 0, 1.
    return {code / 100, (code / 10) % 10, code % 10};
}

// Axes are numbered 0 to 2 for x, y and z; any other number falls through to z.
float angle_about(const coord3& a, int axis)
{
    return axis == 0 ? a.x : axis == 1 ? a.y : a.z;
}

Eigen::Vector3d unit_axis(int axis)
{
    return axis == 0 ? Eigen::Vector3d::UnitX() : axis == 1 ? Eigen::Vector3d::UnitY()
                                                            : Eigen::Vector3d::UnitZ();
}

// The rotation a builder of `code` makes: each call pre-multiplies the row-vector top,
// so the last axis of the code turns a point first; as column-vector rotations the calls
// compose left to right.
Eigen::Quaterniond eigen_build(const coord3& angles, int16_t code)
{
    // For code 12 the loop forms X * Y * Z, so Z reaches a column vector first. The factor
    // converts the degrees of the triple to radians, in double.
    Eigen::Quaterniond q = Eigen::Quaterniond::Identity();
    for (int axis : digits(code))
        q = q * Eigen::Quaterniond(Eigen::AngleAxisd(
                    double(angle_about(angles, axis)) * 0.01745329252133956, unit_axis(axis)));
    return q;
}

// Eigen's constructor takes w first. Normalising lets results of builders that skip that step be
// compared, because the angular distance is meaningful only for unit quaternions.
Eigen::Quaterniond to_eigen(const quaternion& q)
{
    return Eigen::Quaterniond(q.w, q.axis.x, q.axis.y, q.axis.z).normalized();
}

// The angle between two rotations, in radians (q and -q are the same rotation).
double rotation_distance(const Eigen::Quaterniond& a, const Eigen::Quaterniond& b)
{
    return a.angularDistance(b);
}

// Compares plain numbers without wrapping, so -180 and 180 count as 360 apart. Callers therefore
// keep their angles clear of the half turn.
void expect_angles_near(const coord3& got, const coord3& want, float tol)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

TEST_F(EulerTest, OrderCodesAndIndicesMapBothWays)
{
    for (int16_t i = 0; i < 6; ++i) {
        EXPECT_EQ(uq_axis_index_to_order_f(i), kCodes[i]);
        EXPECT_EQ(uq_axis_order_to_index_f(kCodes[i]), i);
    }
    // Literal pairs hold the mapping down even if the table above were reordered together with the
    // library's. An index or code outside the six answers -1.
    EXPECT_EQ(uq_axis_index_to_order_f(3), 120);
    EXPECT_EQ(uq_axis_order_to_index_f(201), 4);
    EXPECT_EQ(uq_axis_index_to_order_f(6), -1);
    EXPECT_EQ(uq_axis_order_to_index_f(123), -1);
}

TEST_F(EulerTest, BuildersComposeTheCodesRotationsInCallOrder)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> d(-179.0f, 179.0f);
    for (int16_t code : kCodes) {
        for (int k = 0; k < 20; ++k) {
            // A braced list is evaluated left to right, so the fixed seed gives x, y and z the
            // same draws on each run.
            coord3 angles{d(gen), d(gen), d(gen)};
            quaternion q;
            qt_angles_to_quat(&q, &angles, code);
            EXPECT_NEAR(std::sqrt(q.w * q.w + q.axis.x * q.axis.x + q.axis.y * q.axis.y +
                                  q.axis.z * q.axis.z),
                        1.0, 1e-6);
            EXPECT_LT(rotation_distance(to_eigen(q), eigen_build(angles, code)), 1e-5)
                << "code " << code;

            quaternion raw;
            // The push keeps the caller's top intact, and the identity replaces the copy it made,
            // so the product holds these three rotations and nothing older.
            mx_push();
            mx_identity();
            mx_rotate_triple(&angles, code);
            float m[4][4];
            mx_get(m);
            mx_pop();
            mx_to_qt(&raw, m);
            EXPECT_LT(rotation_distance(to_eigen(raw), to_eigen(q)), 1e-6);
        }
    }
    // Each push above must have met its pop, or the level would have climbed with every round.
    EXPECT_EQ(mx_top_of_stack_get_f(), 0);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(EulerTest, ExtractingWithTheReversedCodeReturnsTheBuiltAngles)
{
    // The worked example first: built with 210, read with 12.
    coord3 example{20.0f, -35.0f, 50.0f};
    quaternion q;
    qt_angles_to_quat(&q, &example, 210);
    coord3 back{};
    qta_quat_to_angles(&back, &q, 12);
    expect_angles_near(back, example, 1e-3f);

    std::mt19937 gen(11);
    // These ranges make the triple unique. With a middle angle beyond 90 degrees the same rotation
    // has a second triple with a smaller middle one, and the extractor would return that instead.
    std::uniform_real_distribution<float> outer(-179.0f, 179.0f);
    std::uniform_real_distribution<float> middle(-89.0f, 89.0f);
    for (int16_t code : kCodes) {
        const int mid = digits(code)[1];
        for (int k = 0; k < 50; ++k) {
            // All three angles are drawn from the wide range first, then the middle one of the
            // code is overwritten from the narrow range.
            coord3 angles{outer(gen), outer(gen), outer(gen)};
            (mid == 0 ? angles.x : mid == 1 ? angles.y : angles.z) = middle(gen);
            qt_angles_to_quat(&q, &angles, code);
            qta_quat_to_angles(&back, &q, reversed(code));
            // The tolerance is looser than for the example because near a middle angle of 89
            // degrees the outer angles are poorly determined: rounding errors grow by about 1 /
            // cos 89, some 57 times.
            expect_angles_near(back, angles, 2e-3f);
        }
    }
}

TEST_F(EulerTest, ExtractedAnglesRebuildTheRotationIndependently)
{
    // Any rotation, not only built ones: the extracted triple, composed by Eigen in the
    // reversed code's order, is the rotation itself.
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    for (int16_t code : kCodes) {
        for (int k = 0; k < 40; ++k) {
            Eigen::Quaterniond e(d(gen), d(gen), d(gen), d(gen));
            e.normalize();
            quaternion q{float(e.w()), {float(e.x()), float(e.y()), float(e.z())}};
            coord3 angles{};
            qta_quat_to_angles(&angles, &q, code);
            const int mid = digits(code)[1];
            // The extractor picks the triple whose middle angle lies within a quarter turn either
            // way; the outer two may take any value.
            EXPECT_LE(std::fabs(angle_about(angles, mid)), 90.0f);
            EXPECT_LT(rotation_distance(eigen_build(angles, reversed(code)), e), 2e-5)
                << "code " << code;
        }
    }
}

// Guards against calling the extractor with the builder's own code. The angles differ by more than
// a degree in sum, so the mistake is not hidden by a tolerance.
TEST_F(EulerTest, ExtractingWithTheSameCodeIsNotAnInverse)
{
    coord3 angles{20.0f, -35.0f, 50.0f};
    quaternion q;
    qt_angles_to_quat(&q, &angles, 12);
    coord3 back{};
    qta_quat_to_angles(&back, &q, 12);
    EXPECT_GT(std::fabs(back.x - angles.x) + std::fabs(back.y - angles.y) +
                  std::fabs(back.z - angles.z),
              1.0f);
}

// Middle angle at exactly +-90: the outer axes coincide, the listed angle is 0 and the
// other carries the whole turn about them.
struct GimbalCase {
    int16_t build;
    int16_t extract;
    // Listed by hand because no single rule gives it: it is the first axis of the build code in
    // five cases, but the last one for build code 12.
    int zero_axis;
};

TEST_F(EulerTest, GimbalLockSetsTheListedAngleToZeroAndKeepsTheRotation)
{
    const GimbalCase cases[] = {
        {210, 12, 2}, {120, 21, 1}, {201, 102, 2}, {21, 120, 0}, {102, 201, 1}, {12, 210, 2},
    };
    for (const GimbalCase& c : cases) {
        const int mid = digits(c.build)[1];
        for (float middle : {90.0f, -90.0f}) {
            for (auto outer : {std::pair{30.0f, 40.0f}, std::pair{-120.0f, 75.0f}}) {
                // The first axis of the code keeps this value; the next two lines replace the last
                // and the middle. Build code 210 with middle 90 and the pair 30, 40 gives z 30, y
                // 90, x 40.
                coord3 angles{outer.first, outer.first, outer.first};
                const int last = digits(c.build)[2];
                (last == 0 ? angles.x : last == 1 ? angles.y : angles.z) = outer.second;
                (mid == 0 ? angles.x : mid == 1 ? angles.y : angles.z) = middle;
                quaternion q;
                qt_angles_to_quat(&q, &angles, c.build);
                coord3 back{};
                qta_quat_to_angles(&back, &q, c.extract);
                SCOPED_TRACE(testing::Message() << "build " << c.build << " middle " << middle);
                // The outer angles cannot be expected back as given, since only their combination
                // is fixed. With code 210, z 30, y 90, x 40 is the same rotation as z 0, y 90, x
                // 10; with y at -90 it is x 70.
                EXPECT_EQ(angle_about(back, c.zero_axis), 0.0f);
                EXPECT_NEAR(angle_about(back, mid), middle, 1e-3f);
                quaternion rebuilt;
                qt_angles_to_quat(&rebuilt, &back, c.build);
                EXPECT_LT(rotation_distance(to_eigen(rebuilt), to_eigen(q)), 1e-5);
                // Eigen rebuilds both triples as well, so an error shared by the library's builder
                // and extractor would still show.
                EXPECT_LT(rotation_distance(eigen_build(back, c.build), eigen_build(angles, c.build)),
                          1e-5);
            }
        }
    }
}

TEST_F(EulerTest, CodesOutsideTheTable)
{
    coord3 angles{10.0f, 20.0f, 30.0f};
    // Starts away from the identity, so a builder that left its output alone for an unknown code
    // would fail here.
    quaternion q{0.3f, {0.1f, -0.2f, 0.5f}};
    qt_angles_to_quat(&q, &angles, 123);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.axis.x, 0.0f);
    EXPECT_EQ(q.axis.y, 0.0f);
    EXPECT_EQ(q.axis.z, 0.0f);

    // The extractor leaves the angles alone but still normalises the caller's quaternion.
    quaternion long_q{2.0f, {0.0f, 0.0f, 2.0f}};
    coord3 kept{1.0f, 2.0f, 3.0f};
    qta_quat_to_angles(&kept, &long_q, 11);
    // With a tolerance of zero this asks for the exact old values.
    expect_angles_near(kept, coord3{1.0f, 2.0f, 3.0f}, 0.0f);
    // The length was 2 * sqrt(2), so each 2 becomes 1 / sqrt(2), about 0.7071.
    EXPECT_NEAR(long_q.w, M_SQRT1_2, 1e-6);
    EXPECT_NEAR(long_q.axis.z, M_SQRT1_2, 1e-6);
}

// What the builders made on the float stack before they could skip it: the code's
// rotations pushed onto an identity and read back, turned into a quaternion.
float (*stack_matrix(coord3 angles, int16_t code))[4]
{
    // Each call overwrites this one array and returns a pointer to it, so a result must be used
    // before the next call.
    static float m[4][4];
    float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    mx_push();
    mx_load(identity);
    mx_rotate_triple(&angles, code);
    mx_get(m);
    mx_pop();
    return m;
}

quaternion stack_build(coord3 angles, int16_t code, bool normalize)
{
    // The flag follows the builder being matched: qt_angles_to_quat normalises its result,
    // angles_to_qt does not.
    quaternion q;
    mx_to_qt(&q, stack_matrix(angles, code));
    if (normalize) qt_normalize(&q);
    return q;
}

bool same_bits(const quaternion& a, const quaternion& b)
{
    // Stricter than == for zeros, since 0.0 and -0.0 differ in their sign bit, and able to match a
    // not-a-number with itself, which == never does.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(EulerTest, BuildersGiveTheStacksQuaternionBitForBit)
{
    // Angles where a product or sum comes out as a signed zero, at the axes, past a
    // turn, tiny, huge, and not numbers at all (those take the stack itself).
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Taken in threes below, these 19 values give 6859 triples. The two smallest magnitudes, 1e-38
    // and 1e-45, lie below the normal float range.
    const float special[] = {0.0f, -0.0f, 90.0f, -90.0f, 180.0f, -180.0f, 270.0f, 360.0f, 720.0f, 45.0f,
                             1e-30f, -1e-38f, 1e-45f, 89.99999f, 1e30f, -3.4e38f, inf, -inf, nan};
    std::vector<coord3> cases;
    for (float x : special)
        for (float y : special)
            for (float z : special) cases.push_back({x, y, z});
    // Ordinary angles, angles of many turns, and angles on the axes and a hair off
    // them, where sines and cosines come out as zeros, ones and the smallest numbers.
    std::mt19937 random(57);
    std::uniform_real_distribution<float> degrees(-400.0f, 400.0f);
    std::uniform_real_distribution<float> wide(-7.0e6f, 7.0e6f);
    std::uniform_int_distribution<int> quarter(-40, 40);
    std::uniform_real_distribution<float> hair(-1e-3f, 1e-3f);
    for (int i = 0; i < 20000; ++i) cases.push_back({degrees(random), degrees(random), degrees(random)});
    for (int i = 0; i < 5000; ++i) cases.push_back({wide(random), wide(random), degrees(random)});
    for (int i = 0; i < 5000; ++i)
        cases.push_back({90.0f * float(quarter(random)) + hair(random), 90.0f * float(quarter(random)),
                         90.0f * float(quarter(random)) + hair(random) * 1e-3f});
    const int16_t codes[] = {12, 21, 102, 120, 201, 210, 123};
    // Counting gives one failure with a total instead of a message for each of the many thousand
    // triples.
    int mismatches = 0;
    for (int16_t code : codes)
        for (coord3 angles : cases) {
            // This points into the shared array, so the rows must be compared before stack_build
            // runs further down and overwrites them.
            float (*stacked)[4] = stack_matrix(angles, code);
            float fast[3][3];
            // A zero answer means the shortcut declined. That is accepted for code 123 or an angle
            // that is not finite; for anything else it counts as a mismatch.
            if (mx_rotation_triple_get(fast, &angles, code)) {
                for (int i = 0; i < 3; ++i)
                    if (std::memcmp(fast[i], stacked[i], sizeof fast[i]) != 0) ++mismatches;
            } else if (std::isfinite(angles.x) && std::isfinite(angles.y) && std::isfinite(angles.z) && code != 123) {
                ++mismatches;
            }
            quaternion built{}, raw{};
            coord3 given = angles;
            qt_angles_to_quat(&built, &given, code);
            if (!same_bits(built, stack_build(angles, code, true))) ++mismatches;
            // angles_to_qt takes no code and always builds in the order of 210, so it has a
            // counterpart in this round alone.
            if (code == 210) {
                angles_to_qt(&raw, &given);
                if (!same_bits(raw, stack_build(angles, code, false))) ++mismatches;
            }
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_EQ(mx_top_of_stack_get_f(), 0);
}

TEST_F(EulerTest, AFullStackStillGivesTheIdentityAndItsError)
{
    // This is the last level, so there is no room for another push.
    mx_top_of_stack_set(MX_STACK_LEVELS - 1);
    coord3 angles{10.0f, 20.0f, 30.0f};
    quaternion q{0.3f, {0.1f, -0.2f, 0.5f}};
    qt_angles_to_quat(&q, &angles, 210);
    EXPECT_TRUE(same_bits(q, quaternion{1.0f, {0.0f, 0.0f, 0.0f}}));
    EXPECT_TRUE(em_error_occurred_f());
    em_error_reset();
    mx_top_of_stack_set(0);
}

TEST_F(EulerTest, UnnormalisedBuilderAndExtractorAreCode210And12)
{
    coord3 angles{-15.0f, 60.0f, 100.0f};
    quaternion raw, normalised;
    angles_to_qt(&raw, &angles);
    qt_angles_to_quat(&normalised, &angles, 210);
    EXPECT_LT(rotation_distance(to_eigen(raw), to_eigen(normalised)), 1e-6);
    // Three times the length is still the same rotation, so the angles must not change. Unlike
    // qta_quat_to_angles, this extractor leaves the caller's quaternion at its length.
    quaternion scaled{raw.w * 3, {raw.axis.x * 3, raw.axis.y * 3, raw.axis.z * 3}};
    coord3 back{};
    qt_to_angles(&back, &scaled);
    expect_angles_near(back, angles, 2e-3f);
    EXPECT_FLOAT_EQ(scaled.w, raw.w * 3);  // not normalised
}

TEST_F(EulerTest, FixedPointBuilderOnTheFixedPointStack)
{
    um_initialize();
    um_push();
    // Taken after the push, so the later check shows that the builder leaves the level where it
    // found it.
    const int16_t level = um_top_of_stack_get_f();
    UN_COORD3 angles{0, 0, 90};
    uq_quaternion q;
    EXPECT_EQ(uq_angles_to_qt(&q, &angles), &q);
    // One is 16384 in these units, and 16384 * cos 45 is 11585.24, stored as 11585.
    EXPECT_EQ(q.w, 11585);
    EXPECT_EQ(q.axis.x, 0);
    EXPECT_EQ(q.axis.y, 0);
    EXPECT_EQ(q.axis.z, 11585);
    EXPECT_EQ(um_top_of_stack_get_f(), level);
    // The quarter turn about Z stays in the top: X goes to Y.
    int16_t m[4][4];
    um_get(m);
    EXPECT_EQ(m[0][0], 0);
    EXPECT_EQ(m[0][1], 16384);
    // A row is the image of an axis, so Y goes to -X.
    EXPECT_EQ(m[1][0], -16384);
    EXPECT_EQ(m[2][2], 16384);
}

TEST_F(EulerTest, FixedPointQuaternionsConvertThroughFloat)
{
    coord3 angles{25.0f, -40.0f, 70.0f};
    uq_quaternion u;
    uq_angles_to_quat(&u, &angles, 201);
    quaternion f;
    qt_angles_to_quat(&f, &angles, 201);
    uq_quaternion expected;
    // The fixed-point builder must give exactly what the float builder gives after conversion, so
    // the units are compared without a tolerance.
    uq_convert_float_to_unit(&expected, &f);
    EXPECT_EQ(u.w, expected.w);
    EXPECT_EQ(u.axis.x, expected.axis.x);
    EXPECT_EQ(u.axis.y, expected.axis.y);
    EXPECT_EQ(u.axis.z, expected.axis.z);

    const uq_quaternion before = u;
    coord3 back{};
    uq_to_angles(&back, &u, 102);
    // A unit is 1/16384, which is worth several thousandths of a degree of turn, hence the wider
    // tolerance.
    expect_angles_near(back, angles, 0.05f);
    // The caller's fixed-point quaternion must come through the extraction unchanged.
    EXPECT_EQ(u.w, before.w);
    EXPECT_EQ(u.axis.z, before.axis.z);
}

}  // namespace
