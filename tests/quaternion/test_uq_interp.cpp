// Fixed-point interpolation arrays: the table-driven slerp against the float slerp, the
// cases the fixed-point path treats apart, and the spline arrays with their blocks.
#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "dt_data.h"
#include "em_error_mgr.h"
#include "fr_fraction.h"
#include "mm_memory_mgr.h"
#include "qt_interpolate.h"
#include "qt_quaternion.h"
#include "uq_interp.h"
#include "uq_quaternion.h"
#include "tv_test_support.h"

namespace {

// Tests interpolation between orientations held as 16-bit quaternions, with 16384 for 1.0. A
// linear array is prepared from start and end keys and then sampled for all its tracks at one t
// from 0 to 16384; a spline array takes four keys per track and is sampled at whole steps.
// Expected values come from Eigen rotations, the float routines or the keys themselves. SetUp must
// reset the state and then initialise the fraction math before a test converts or interpolates
// anything.
class UqInterpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tv_test_reset_program_state();
        ASSERT_FALSE(fr_fraction_math_init_e());
    }
};

uq_quaternion unit_of(const Eigen::Quaterniond& e)
{
    // The conversion takes a float quaternion, so the double goes through one; w comes first, then
    // the axis.
    quaternion f{float(e.w()), {float(e.x()), float(e.y()), float(e.z())}};
    uq_quaternion u;
    uq_convert_float_to_unit(&u, &f);
    return u;
}

uq_quaternion about(double degrees, const Eigen::Vector3d& axis)
{
    // The axis may have any length but zero, as it is normalised here, and the angle is in
    // degrees.
    return unit_of(Eigen::Quaterniond(Eigen::AngleAxisd(degrees * M_PI / 180.0, axis.normalized())));
}

// Gives the same rotation with the opposite sign. Unit quaternions keep their components within
// 16384 of zero, so negating them cannot overflow 16 bits.
uq_quaternion negated(const uq_quaternion& q)
{
    return uq_quaternion{int16_t(-q.w), {int16_t(-q.axis.x), int16_t(-q.axis.y), int16_t(-q.axis.z)}};
}

// The fixed-point dot product as the arrays form it.
int uq_quaternion_dot(const uq_quaternion& a, const uq_quaternion& b)
{
    // Each product is shifted down separately, so the result may lie up to almost 4 units below
    // the exact value. A test that predicts the sign of a nearly zero dot product has to round in
    // the same way.
    return ((a.w * b.w) >> 14) + ((a.axis.x * b.axis.x) >> 14) + ((a.axis.y * b.axis.y) >> 14) +
           ((a.axis.z * b.axis.z) >> 14);
}

// Compares component by component, so q and -q count as far apart here, unlike in
// rotation_distance().
int max_difference(const uq_quaternion& a, const uq_quaternion& b)
{
    return std::max({std::abs(a.w - b.w), std::abs(a.axis.x - b.axis.x), std::abs(a.axis.y - b.axis.y),
                     std::abs(a.axis.z - b.axis.z)});
}

// The rotation distance in radians (q and -q alike).
double rotation_distance(const uq_quaternion& a, const uq_quaternion& b)
{
    // The integer components are in units of 1/16384, hence the normalising. The angle returned is
    // that of the rotation between the two, twice the arc between the quaternions: turns of 30 and
    // 33 degrees about one axis are 3 degrees apart.
    Eigen::Quaterniond ea(a.w, a.axis.x, a.axis.y, a.axis.z), eb(b.w, b.axis.x, b.axis.y, b.axis.z);
    return ea.normalized().angularDistance(eb.normalized());
}

UQ_INTERP_DATA_TYPE entry_of(UQ_INTERP_DATA_ARRAY_TYPE** h, int32_t i)
{
    UQ_INTERP_DATA_TYPE e;
    EXPECT_TRUE(dt_data_element_get_f(h, &e, i, int16_t(sizeof e)));
    return e;
}

// Owns the array's handle, so it is released even when a failed ASSERT leaves the test early.
struct LinearArray {
    explicit LinearArray(int32_t n) : h(uq_linear_interp_data_create_f(n)) {}
    ~LinearArray() { dt_data_dispose(h); }
    UQ_INTERP_DATA_ARRAY_TYPE** h;
};

TEST_F(UqInterpTest, ArraysAreMemoryRecordsOfTheirKinds)
{
    LinearArray linear(7);
    ASSERT_NE(linear.h, nullptr);
    // Kinds and sizes are written as literals on purpose of comparison: a change to the record
    // layout shows up here instead of following the structs silently.
    EXPECT_EQ(dt_data_kind_get_f(linear.h), 9);
    EXPECT_EQ(dt_data_element_count_get_f(linear.h), 7);
    EXPECT_EQ(dt_data_element_size_get_f(linear.h), 24);
    EXPECT_EQ((*linear.h)->fixed_size, 84);

    UQ_SPLINE_INTERP_DATA_ARRAY_TYPE** spline = uq_spline_interp_data_create_f(3);
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(uint32_t(dt_data_kind_get_f(spline)), fourcc("uqsd"));
    EXPECT_EQ(dt_data_element_count_get_f(spline), 3);
    EXPECT_EQ((*spline)->fixed_size, 44);
    EXPECT_EQ(dt_data_element_size_get_f(spline), int32_t(sizeof(QTS_INTERP_DATA_TYPE)));
    uq_spline_interp_data_dispose(spline);

    // The next allocation fails, and creation must then return null with the error posted.
    mm_test_fail_after(1);
    EXPECT_EQ(uq_linear_interp_data_create_f(5), nullptr);
    EXPECT_TRUE(em_error_occurred_f());
}

TEST_F(UqInterpTest, QuarterTurnMidpointIsAnEighthTurn)
{
    LinearArray a(1);
    // The end key is a quarter turn about Z, as 11585 is the cosine and sine of 45 degrees in
    // these units; t = 8192 is halfway.
    uq_quaternion start{16384, {0, 0, 0}}, end{11585, {0, 0, 11585}}, out;
    uq_linear_interp_initialize(a.h, &start, &end);
    uq_linear_interp(a.h, &out, 8192);
    // Pins the exact integers that the table arithmetic yields; the two checks further down allow
    // one unit around the true values.
    EXPECT_EQ(out.w, 15138);
    EXPECT_EQ(out.axis.x, 0);
    EXPECT_EQ(out.axis.y, 0);
    EXPECT_EQ(out.axis.z, 6269);
    // An eighth turn about Z is (cos 22.5, 0, 0, sin 22.5) = (15137.0, 0, 0, 6269.9).
    EXPECT_LE(std::abs(out.w - 15137), 1);
    EXPECT_LE(std::abs(out.axis.z - 6270), 1);
}

TEST_F(UqInterpTest, EndpointsGiveTheKeys)
{
    std::mt19937 gen(21);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    const int n = 40;
    std::vector<uq_quaternion> start(n), end(n), out(n);
    for (int i = 0; i < n; ++i) {
        // The compiler may evaluate the four draws in any order, so the keys can differ between
        // platforms and the checks must hold for whatever keys come out.
        start[i] = unit_of(Eigen::Quaterniond(d(gen), d(gen), d(gen), d(gen)).normalized());
        end[i] = unit_of(Eigen::Quaterniond(d(gen), d(gen), d(gen), d(gen)).normalized());
    }
    LinearArray a(n);
    uq_linear_interp_initialize(a.h, start.data(), end.data());
    // The spherical weights are read from the tables and divided by the arc's sine, so
    // one unit lost in a product grows to 16384 / sine units.
    auto bound = [&](int i) {
        const UQ_INTERP_DATA_TYPE e = entry_of(a.h, i);
        // With a sine of 4096 the allowance is 16384 / 4096 + 2 = 6 units. Blended, constant and
        // empty arcs get 1, and testing for them first keeps an empty arc out of the division.
        return e.linear || e.constant || e.angle == 0 ? 1 : 16384 / std::abs(int(e.sine)) + 2;
    };
    uq_linear_interp(a.h, out.data(), 0);
    for (int i = 0; i < n; ++i) EXPECT_LE(max_difference(out[i], start[i]), bound(i)) << i;
    uq_linear_interp(a.h, out.data(), 16384);
    for (int i = 0; i < n; ++i) {
        const UQ_INTERP_DATA_TYPE e = entry_of(a.h, i);
        // Flipping the end key when the dot product is negative leaves a cosine of zero or more.
        EXPECT_GE(e.cosine, 0);
        // The end is kept on start's hemisphere: the caller's, or its negation.
        const bool as_given = max_difference(e.end, end[i]) == 0;
        EXPECT_TRUE(as_given || max_difference(e.end, negated(end[i])) == 0) << i;
        EXPECT_EQ(as_given, uq_quaternion_dot(start[i], end[i]) >= 0) << i;
        // Compared with the stored end, not the caller's, because the output follows the key after
        // any flip.
        EXPECT_LE(max_difference(out[i], e.end), bound(i)) << i;
    }
}

TEST_F(UqInterpTest, FixedPointSlerpFollowsTheFloatSlerp)
{
    // Within what the tables resolve: angles in steps of pi/2048.
    std::mt19937 gen(22);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    const int n = 60;
    std::vector<uq_quaternion> start(n), end(n), out(n);
    for (int i = 0; i < n; ++i) {
        start[i] = unit_of(Eigen::Quaterniond(d(gen), d(gen), d(gen), d(gen)).normalized());
        end[i] = unit_of(Eigen::Quaterniond(d(gen), d(gen), d(gen), d(gen)).normalized());
    }
    LinearArray a(n);
    uq_linear_interp_initialize(a.h, start.data(), end.data());
    for (int16_t t : {int16_t(2000), int16_t(8192), int16_t(12000)}) {
        uq_linear_interp(a.h, out.data(), t);
        for (int i = 0; i < n; ++i) {
            quaternion fs, fe, expected;
            uq_convert_unit_to_float(&fs, &start[i]);
            // The float routine gets the end key as the caller gave it, so both paths have to
            // choose the shorter arc themselves.
            uq_convert_unit_to_float(&fe, &end[i]);
            qt_slerp1(&fs, &fe, float(t) / 16384.0f, &expected);
            uq_quaternion fixed_expected;
            uq_convert_float_to_unit(&fixed_expected, &expected);
            // Four table steps are about 0.006 radians. Measuring the rotation makes a difference
            // in overall sign irrelevant.
            EXPECT_LT(rotation_distance(out[i], fixed_expected), 4 * M_PI / 2048) << i << " at " << t;
        }
    }
}

TEST_F(UqInterpTest, EqualKeysAreConstant)
{
    LinearArray a(1);
    uq_quaternion q = about(37, {1, -2, 0.5}), other = q, out;
    other.axis.y = int16_t(other.axis.y + 1);  // within one unit is still the same key
    uq_linear_interp_initialize(a.h, &q, &other);
    EXPECT_EQ(entry_of(a.h, 0).constant, 1);
    for (int16_t t : {int16_t(0), int16_t(3000), int16_t(16384)}) {
        uq_linear_interp(a.h, &out, t);
        // At each t the output is the start key to the unit, even at 16384, where the end key
        // differs by one in y.
        EXPECT_EQ(max_difference(out, q), 0);
    }
}

TEST_F(UqInterpTest, OppositeKeysAreTheSameOrientation)
{
    // end = -start is not "constant" (the test compares the keys as given), its cosine
    // is exactly 1.0, which has no arccosine table entry: the arc must come out empty.
    LinearArray a(2);
    // The first track's cosine is exact, 16384 * 16384 >> 14 = 16384. The second has several
    // components in whole units and floors each product, so its cosine may fall a few units short.
    uq_quaternion start[2] = {{16384, {0, 0, 0}}, about(50, {0, 1, 1})};
    uq_quaternion end[2] = {negated(start[0]), negated(start[1])};
    uq_linear_interp_initialize(a.h, start, end);
    for (int i = 0; i < 2; ++i) {
        const UQ_INTERP_DATA_TYPE e = entry_of(a.h, i);
        EXPECT_EQ(e.constant, 0);
        EXPECT_GE(e.cosine, 16380);
        // The negated end has a negative dot product with start, so it is flipped back and equals
        // start again.
        EXPECT_EQ(max_difference(e.end, start[i]), 0);
    }
    EXPECT_EQ(entry_of(a.h, 0).cosine, 16384);
    EXPECT_EQ(entry_of(a.h, 0).angle, 0);
    uq_quaternion out[2];
    for (int16_t t : {int16_t(0), int16_t(5000), int16_t(8192), int16_t(16384)}) {
        uq_linear_interp(a.h, out, t);
        for (int i = 0; i < 2; ++i) EXPECT_LE(max_difference(out[i], start[i]), 1) << t;
    }
}

TEST_F(UqInterpTest, ShortArcsBlendLinearlyWithoutRenormalising)
{
    LinearArray a(1);
    // 5 degrees of rotation are an arc of 2.5 degrees between quaternions, with a cosine near
    // 16368 and so above the 16284 checked below. The 60 degree key makes an arc of 25 degrees,
    // with a cosine near 14849.
    uq_quaternion start = about(10, {1, 0, 0}), end = about(15, {1, 0, 0}), out;
    uq_linear_interp_initialize(a.h, &start, &end);
    const UQ_INTERP_DATA_TYPE e = entry_of(a.h, 0);
    ASSERT_GE(e.cosine, 16284);
    EXPECT_EQ(e.linear, 1);
    uq_linear_interp(a.h, &out, 8192);
    // Both weights are 8192 and each product is cut on its own. Normalising the sum afterwards
    // could change these integers.
    auto half = [](int s, int f) { return int16_t(((8192 * s) >> 14) + ((8192 * f) >> 14)); };
    EXPECT_EQ(out.w, half(start.w, end.w));
    EXPECT_EQ(out.axis.x, half(start.axis.x, end.axis.x));
    EXPECT_EQ(out.axis.y, 0);

    // A wider arc is spherical.
    uq_quaternion wide = about(60, {1, 0, 0});
    uq_linear_interp_initialize(a.h, &start, &wide);
    EXPECT_EQ(entry_of(a.h, 0).linear, 0);
}

// Releases through the spline's own dispose call, because the tracks hold blocks besides the
// record itself.
struct SplineArray {
    explicit SplineArray(int32_t n) : h(uq_spline_interp_data_create_f(n)) {}
    ~SplineArray() { uq_spline_interp_data_dispose(h); }
    UQ_SPLINE_INTERP_DATA_ARRAY_TYPE** h;
};

TEST_F(UqInterpTest, SplineStepsRunFromStartToEndKeys)
{
    const Eigen::Vector3d axis(0.2, 1.0, -0.4);
    // Track 0: evenly spaced keys on one axis, which the spline turns through uniformly.
    // Track 1: unrelated keys, its end stored with the other sign.
    uq_quaternion prev[2] = {about(0, axis), about(-20, {1, 0, 0})};
    uq_quaternion start[2] = {about(30, axis), about(10, {1, 1, 0})};
    uq_quaternion end[2] = {about(60, axis), negated(about(50, {0, 1, 1}))};
    uq_quaternion next[2] = {about(90, axis), about(70, {0, 0, 1})};
    // All counts are 10, so step 0 lies on the start key and step 10 on the end key.
    int32_t counts[3] = {10, 10, 10};
    SplineArray s(2);
    uq_spline_interp_initialize(s.h, prev, start, end, next, counts);
    EXPECT_FALSE(em_error_occurred_f());
    uq_quaternion out[2];
    uq_spline_interp(s.h, out, 0);
    EXPECT_LE(max_difference(out[0], start[0]), 1);
    EXPECT_LE(max_difference(out[1], start[1]), 1);
    uq_spline_interp(s.h, out, 10);
    EXPECT_LE(max_difference(out[0], end[0]), 1);
    // Track 1's end was passed with the other sign and is brought to start's hemisphere, so the
    // output matches its negation.
    EXPECT_LE(max_difference(out[1], negated(end[1])), 1);
    for (int16_t step = 1; step < 10; ++step) {
        uq_spline_interp(s.h, out, step);
        // The 30 degrees between the keys are split into 10 steps of 3: step 1 lies at 33 degrees.
        // The tolerance is about 0.017 degrees.
        EXPECT_LT(rotation_distance(out[0], about(30 + 3 * step, axis)), 3e-4) << step;
    }
}

TEST_F(UqInterpTest, SplineIgnoresTheSignOfTheNeighbourKeys)
{
    const Eigen::Vector3d axis(1, 0, 0);
    // Both tracks describe the same four rotations; in the second, the outer keys carry the
    // opposite sign. The outputs must still agree within a unit at each step.
    uq_quaternion prev[2] = {about(0, axis), negated(about(0, axis))};
    uq_quaternion start[2] = {about(30, axis), about(30, axis)};
    uq_quaternion end[2] = {about(60, axis), about(60, axis)};
    uq_quaternion next[2] = {about(100, axis), negated(about(100, axis))};
    int32_t counts[3] = {8, 8, 8};
    SplineArray s(2);
    uq_spline_interp_initialize(s.h, prev, start, end, next, counts);
    uq_quaternion out[2];
    for (int16_t step = 0; step <= 8; ++step) {
        uq_spline_interp(s.h, out, step);
        EXPECT_LE(max_difference(out[0], out[1]), 1) << step;
    }
}

TEST_F(UqInterpTest, SplinePreparationFailuresKeepTheEntries)
{
    uq_quaternion k[1] = {about(10, {0, 0, 1})}, k2[1] = {about(40, {0, 0, 1})};
    SplineArray s(1);
    int32_t counts[3] = {4, 4, 4};
    uq_spline_interp_initialize(s.h, k, k, k2, k2, counts);
    uq_quaternion before;
    // Keeps the result of a good preparation, step 2 of 4 between 10 and 40 degrees, as the
    // reference for what must survive the failures.
    uq_spline_interp(s.h, &before, 2);

    int32_t no_steps[3] = {4, 0, 4};
    uq_spline_interp_initialize(s.h, k2, k2, k, k, no_steps);
    EXPECT_TRUE(em_error_occurred_f());
    // Cleared so that the second failure has to post its own error.
    em_error_reset();
    // A larger segment needs a larger block, which cannot be had.
    int32_t more[3] = {40, 40, 40};
    mm_test_fail_after(1);
    uq_spline_interp_initialize(s.h, k2, k2, k, k, more);
    mm_test_fail_after(0);
    EXPECT_TRUE(em_error_occurred_f());
    uq_quaternion after;
    uq_spline_interp(s.h, &after, 2);
    // Had the last preparation taken hold, step 2 of 40 would lie close to the 40 degree key, far
    // from the 25 degrees sampled before.
    EXPECT_EQ(max_difference(before, after), 0);
}

TEST_F(UqInterpTest, DisposingASplineArrayFreesItsBlocks)
{
    const int64_t baseline = mm_test_live_bytes_get();
    // A bare handle rather than SplineArray, because the test decides itself when each dispose
    // happens.
    UQ_SPLINE_INTERP_DATA_ARRAY_TYPE** h = uq_spline_interp_data_create_f(5);
    std::vector<uq_quaternion> a(5, about(0, {0, 1, 0})), b(5, about(80, {0, 1, 0}));
    int32_t counts[3] = {30, 30, 30};
    uq_spline_interp_initialize(h, a.data(), a.data(), b.data(), b.data(), counts);
    // Being greater than the sum less one means at least 5 * 60 = 300 quaternions above the
    // baseline.
    EXPECT_GT(mm_test_live_bytes_get(), baseline + 5 * 60 * int64_t(sizeof(quaternion)) - 1);

    // Another holder keeps the record and its blocks alive.
    dt_data_reference_add_f(h, DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK);
    // Two holders exist now, so this drops one of them and the array must still give the halfway
    // turn of 40 degrees at step 15 of 30.
    uq_spline_interp_data_dispose(h);
    uq_quaternion out[5];
    uq_spline_interp(h, out, 15);
    EXPECT_LT(rotation_distance(out[0], about(40, {0, 1, 0})), 1e-3);

    uq_spline_interp_data_dispose(h);
    // The last holder is gone, and the byte count has to return exactly to the baseline: a block
    // left behind for one track would show.
    EXPECT_EQ(mm_test_live_bytes_get(), baseline);
}

}  // namespace

TEST_F(UqInterpTest, SplineArrayStepsAsEachTrackAlone)
{
    // More tracks than one block holds, not a whole number of fours, with random arcs,
    // still tracks and near half turns among them: each output is the track's own step,
    // normalised and stored in units.
    std::mt19937 random(5);
    // Four normal draws, normalised, spread the keys evenly over all orientations.
    std::normal_distribution<double> g(0.0, 1.0);
    // 75 = 4 * 18 + 3, so three tracks are left over after the groups of four.
    constexpr int32_t n = 75;
    std::vector<uq_quaternion> keys[4];
    for (auto& k : keys) k.resize(n);
    for (int32_t j = 0; j < n; ++j) {
        for (auto& k : keys) k[size_t(j)] = unit_of(Eigen::Quaterniond(g(random), g(random), g(random), g(random)).normalized());
        // keys[0] to keys[3] are previous, start, end and next. Here all four are equal, so the
        // track stands still; in the next case the end is start with its sign reversed, the same
        // orientation.
        if (j % 6 == 1) keys[0][size_t(j)] = keys[2][size_t(j)] = keys[3][size_t(j)] = keys[1][size_t(j)];
        if (j % 6 == 2) keys[2][size_t(j)] = negated(keys[1][size_t(j)]);
    }
    // Three different counts, so that a mix-up between them changes the results.
    int32_t counts[3] = {20, 24, 18};
    SplineArray s(n);
    uq_spline_interp_initialize(s.h, keys[0].data(), keys[1].data(), keys[2].data(), keys[3].data(), counts);
    ASSERT_FALSE(em_error_occurred_f());
    std::vector<QTS_INTERP_DATA_TYPE> alone(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) {
        quaternion q[4];
        // Starts from the same 16-bit keys as the array, so both sides work from identical floats.
        for (int k = 0; k < 4; ++k) uq_convert_unit_to_float(&q[k], &keys[k][size_t(j)]);
        ASSERT_EQ(qts_interp_init(&alone[size_t(j)], q[0], q[1], q[2], q[3], counts, 4), 1);
    }
    // Runs past the middle count of 24 and then back to 9 and 3: a step's result must not depend
    // on the step sampled before it.
    for (int16_t step : {0, 1, 2, 5, 12, 23, 24, 25, 9, 3}) {
        std::vector<uq_quaternion> out(static_cast<size_t>(n));
        uq_spline_interp(s.h, out.data(), step);
        for (int32_t j = 0; j < n; ++j) {
            quaternion f;
            qts_interpolate(&alone[size_t(j)], &f, step);
            // The order matters: normalising comes before the conversion to units, and the
            // comparison below allows no difference at all.
            qt_normalize(&f);
            uq_quaternion want;
            uq_convert_float_to_unit(&want, &f);
            const uq_quaternion& got = out[size_t(j)];
            ASSERT_TRUE(got.w == want.w && got.axis.x == want.axis.x && got.axis.y == want.axis.y &&
                        got.axis.z == want.axis.z)
                << "track " << j << " step " << step;
        }
    }
    // These tracks were prepared outside an array, so the test has to release their path blocks
    // itself.
    for (auto& a : alone) mm_pointer_dispose(reinterpret_cast<char*>(a.path));
}
