// Float quaternion interpolation: the calculus against Eigen, slerp and squad by their
// defining properties, the spline through keys and its per-track state.
#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "qt_interpolate.h"
#include "qt_quaternion.h"
#include "qt_vector_level.h"
#include "uq_quaternion.h"
#include "tv_test_support.h"

namespace {

class InterpolateTest : public ::testing::Test {
protected:
    void SetUp() override { tv_test_reset_program_state(); }
};

Eigen::Quaterniond to_eigen(const quaternion& q)
{
    return Eigen::Quaterniond(q.w, q.axis.x, q.axis.y, q.axis.z);
}

quaternion from_eigen(const Eigen::Quaterniond& e)
{
    return quaternion{float(e.w()), {float(e.x()), float(e.y()), float(e.z())}};
}

quaternion about(double degrees, const Eigen::Vector3d& axis)
{
    return from_eigen(Eigen::Quaterniond(Eigen::AngleAxisd(degrees * M_PI / 180.0, axis.normalized())));
}

double length(const quaternion& q)
{
    return to_eigen(q).norm();
}

double dot(const quaternion& a, const quaternion& b)
{
    return to_eigen(a).coeffs().dot(to_eigen(b).coeffs());
}

// The angle between the rotations, q and -q being the same one.
double rotation_distance(const quaternion& a, const quaternion& b)
{
    return to_eigen(a).normalized().angularDistance(to_eigen(b).normalized());
}

void expect_same_quaternion(const quaternion& got, const quaternion& want, double tol)
{
    EXPECT_NEAR(got.w, want.w, tol);
    EXPECT_NEAR(got.axis.x, want.axis.x, tol);
    EXPECT_NEAR(got.axis.y, want.axis.y, tol);
    EXPECT_NEAR(got.axis.z, want.axis.z, tol);
}

std::vector<quaternion> random_rotations(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<quaternion> out;
    for (int i = 0; i < n; ++i) out.push_back(from_eigen(Eigen::Quaterniond(d(gen), d(gen), d(gen), d(gen)).normalized()));
    return out;
}

TEST_F(InterpolateTest, ExponentialAndLogarithmAreAngleAxisHalves)
{
    std::mt19937 gen(2);
    std::uniform_real_distribution<double> d(-1.2, 1.2);
    for (int k = 0; k < 30; ++k) {
        quaternion v{0.7f, {float(d(gen)), float(d(gen)), float(d(gen))}};  // w is ignored
        quaternion e;
        EXPECT_EQ(qt_exp(&e, &v), &e);
        const Eigen::Vector3d axis(v.axis.x, v.axis.y, v.axis.z);
        const Eigen::Quaterniond expected(Eigen::AngleAxisd(2.0 * axis.norm(), axis.normalized()));
        expect_same_quaternion(e, from_eigen(expected), 2e-6);

        quaternion back;
        qt_log(&back, &e);
        EXPECT_EQ(back.w, 0.0f);
        expect_same_quaternion(back, quaternion{0.0f, v.axis}, 2e-6);
    }
    quaternion tiny{0.0f, {1e-6f, 0.0f, 0.0f}}, e;
    qt_exp(&e, &tiny);
    expect_same_quaternion(e, quaternion{1.0f, {1e-6f, 0.0f, 0.0f}}, 1e-9);
    quaternion identity{1.0f, {0.0f, 0.0f, 0.0f}}, l;
    qt_log(&l, &identity);
    expect_same_quaternion(l, quaternion{0.0f, {0.0f, 0.0f, 0.0f}}, 0.0);
}

TEST_F(InterpolateTest, ExponentialTakesTheLibrarysSineAndCosineBitForBit)
{
    // The exponential takes its sine and cosine from one sincos, which must give the very
    // bits of the library's sin and cos: over the angles a spline's control points meet
    // (tangent sums up to a few radians), the tiny ones where the sine is not used, and
    // far beyond.
    const struct {
        double low, high;
    } ranges[] = {{0.0, 1e-4}, {0.0, 0.1}, {0.0, M_PI}, {M_PI, 8.0}, {8.0, 1e3}, {1e3, 1e12}};
    std::mt19937_64 random(7);
    for (const auto& range : ranges) {
        std::uniform_real_distribution<double> angle(range.low, range.high);
        for (int i = 0; i < 200000; ++i) {
            const double x = angle(random);
            double sine, cosine;
            ::sincos(x, &sine, &cosine);
            const double library_sine = std::sin(x), library_cosine = std::cos(x);
            ASSERT_EQ(std::memcmp(&sine, &library_sine, sizeof sine), 0) << x;
            ASSERT_EQ(std::memcmp(&cosine, &library_cosine, sizeof cosine), 0) << x;
        }
        // And the exponential of vectors of such lengths is the one made by the library.
        std::uniform_real_distribution<double> direction(-1.0, 1.0);
        for (int i = 0; i < 2000; ++i) {
            const Eigen::Vector3d axis = Eigen::Vector3d(direction(random), direction(random), direction(random));
            const double scale = angle(random) / axis.norm();
            quaternion v{0.0f, {float(axis.x() * scale), float(axis.y() * scale), float(axis.z() * scale)}}, e;
            qt_exp(&e, &v);
            const double theta = std::sqrt(double(v.axis.x) * v.axis.x + double(v.axis.y) * v.axis.y +
                                           double(v.axis.z) * v.axis.z);
            const double f = theta <= QT_TOLERANCE ? 1.0 : std::sin(theta) / theta;
            const quaternion want{float(std::cos(theta)),
                                  {float(v.axis.x * f), float(v.axis.y * f), float(v.axis.z * f)}};
            ASSERT_EQ(std::memcmp(&e, &want, sizeof e), 0) << theta;
        }
    }
}

TEST_F(InterpolateTest, NeighbourPutsBOnAsHemisphere)
{
    quaternion a{1.0f, {0.0f, 0.0f, 0.0f}};
    quaternion b{-0.6f, {0.8f, 0.0f, 0.0f}};
    EXPECT_EQ(qt_neighbour(&a, &b), 0);
    expect_same_quaternion(b, quaternion{0.6f, {-0.8f, 0.0f, 0.0f}}, 0.0);
    EXPECT_EQ(qt_neighbour(&a, &b), 1);

    quaternion perpendicular{0.0f, {0.0f, 1.0f, 0.0f}};
    EXPECT_EQ(qt_neighbour(&a, &perpendicular), 1);
    expect_same_quaternion(perpendicular, quaternion{0.0f, {0.0f, 1.0f, 0.0f}}, 0.0);
}

TEST_F(InterpolateTest, DiffAndTangentAreTheRelativeRotation)
{
    auto qs = random_rotations(20, 3);
    for (size_t i = 0; i + 1 < qs.size(); ++i) {
        quaternion d, t;
        qt_diff(&d, &qs[i], &qs[i + 1]);
        const Eigen::Quaterniond expected = to_eigen(qs[i]).conjugate() * to_eigen(qs[i + 1]);
        expect_same_quaternion(d, from_eigen(expected), 2e-6);
        EXPECT_EQ(qt_tangent(&t, &qs[i], &qs[i + 1]), &t);
        quaternion back;
        qt_exp(&back, &t);
        expect_same_quaternion(back, d, 2e-6);
    }
}

TEST_F(InterpolateTest, SlerpStepsAlongTheArcFromAToB)
{
    const quaternion a = about(10, {1, 2, 0}), b = about(100, {0, 1, 3});
    ASSERT_GT(dot(a, b), 0.0);
    quaternion qa = a, qb = b, r[5];
    EXPECT_EQ(qt_slerp(r, &qa, &qb, 0.0f, 0.25f, 5), 5);
    expect_same_quaternion(r[0], a, 0.0);
    for (int i = 1; i < 5; ++i) {
        const Eigen::Quaterniond expected = to_eigen(a).slerp(0.25 * i, to_eigen(b));
        expect_same_quaternion(r[i], from_eigen(expected), 2e-6);
    }
    expect_same_quaternion(r[4], b, 2e-6);

    // Started at 0.5 with one output: only the midpoint is written.
    quaternion mid[2];
    mid[1] = quaternion{9.0f, {9.0f, 9.0f, 9.0f}};
    EXPECT_EQ(qt_slerp(mid, &qa, &qb, 0.5f, 0.5f, 1), 1);
    expect_same_quaternion(mid[0], from_eigen(to_eigen(a).slerp(0.5, to_eigen(b))), 2e-6);
    EXPECT_EQ(mid[1].w, 9.0f);

    EXPECT_EQ(qt_slerp(mid, &qa, &qb, 0.0f, 0.5f, 0), 0);
    EXPECT_EQ(mid[1].w, 9.0f);
}

TEST_F(InterpolateTest, SlerpMakesNoHemisphereChoice)
{
    // b on the far hemisphere: the long way round at constant speed, ending at b.
    const quaternion a = about(0, {0, 0, 1});
    quaternion b = about(90, {0, 0, 1});
    b = quaternion{-b.w, {-b.axis.x, -b.axis.y, -b.axis.z}};
    quaternion qa = a, r[9];
    qt_slerp(r, &qa, &b, 0.0f, 0.125f, 9);
    const double step = std::acos(dot(r[0], r[1]));
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(length(r[i]), 1.0, 1e-6);
    for (int i = 1; i < 9; ++i) EXPECT_NEAR(std::acos(std::min(1.0, dot(r[i - 1], r[i]))), step, 1e-5);
    EXPECT_NEAR(step * 8, std::acos(dot(a, b)), 1e-5);
    expect_same_quaternion(r[8], b, 2e-6);
}

TEST_F(InterpolateTest, SlerpOfNearlyEqualQuaternionsBlendsLinearly)
{
    quaternion a = about(20, {1, 0, 0}), b = about(22, {1, 0, 0}), r[3];
    ASSERT_GT(dot(a, b), 0.999);
    qt_slerp(r, &a, &b, 0.0f, 0.5f, 3);
    for (int i = 0; i < 3; ++i) {
        const double t = 0.5 * i;
        const quaternion blend{float(a.w * (1 - t) + b.w * t),
                               {float(a.axis.x * (1 - t) + b.axis.x * t), 0.0f, 0.0f}};
        expect_same_quaternion(r[i], blend, 1e-7);
    }
}

TEST_F(InterpolateTest, SlerpBetweenOppositeQuaternionsStaysOnTheUnitSphere)
{
    // a and -a are one orientation with no arc between them: the path must still start
    // at a, end at b, blend every component and never leave the unit sphere.
    for (const quaternion& a : random_rotations(10, 4)) {
        quaternion qa = a;
        quaternion b{-a.w, {-a.axis.x, -a.axis.y, -a.axis.z}};
        quaternion r[11];
        qt_slerp(r, &qa, &b, 0.0f, 0.1f, 11);
        expect_same_quaternion(r[0], a, 0.0);
        expect_same_quaternion(r[10], b, 1e-6);
        for (int i = 0; i < 11; ++i) EXPECT_NEAR(length(r[i]), 1.0, 1e-5);
        for (int i = 1; i < 11; ++i) EXPECT_NEAR(std::acos(std::clamp(dot(r[i - 1], r[i]), -1.0, 1.0)), 0.1 * M_PI, 1e-4);
        EXPECT_NEAR(dot(r[5], a), 0.0, 1e-5);
        EXPECT_NE(r[3].w, r[7].w);
    }
    // Nearly opposite: still unit length throughout and ending exactly at b.
    quaternion a = about(30, {0, 1, 0});
    quaternion b = about(30.5, {0, 1, 0.05});
    b = quaternion{-b.w, {-b.axis.x, -b.axis.y, -b.axis.z}};
    ASSERT_LT(std::fabs(dot(a, b) + 1.0), 0.001);
    quaternion r[5];
    qt_slerp(r, &a, &b, 0.0f, 0.25f, 5);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(length(r[i]), 1.0, 0.01);
    expect_same_quaternion(r[4], b, 1e-6);
}

TEST_F(InterpolateTest, SingleSlerpTakesTheShortestArc)
{
    auto qs = random_rotations(20, 6);
    for (size_t i = 0; i + 1 < qs.size(); ++i) {
        for (float t : {0.2f, 0.5f, 0.9f}) {
            quaternion r;
            qt_slerp1(&qs[i], &qs[i + 1], t, &r);
            const Eigen::Quaterniond expected = to_eigen(qs[i]).slerp(t, to_eigen(qs[i + 1]));
            EXPECT_LT(rotation_distance(r, from_eigen(expected)), 1e-5);
            EXPECT_NEAR(length(r), 1.0, 1e-5);
        }
    }
    quaternion a = qs[0], minus_a{-a.w, {-a.axis.x, -a.axis.y, -a.axis.z}}, r;
    qt_slerp1(&a, &minus_a, 0.5f, &r);
    expect_same_quaternion(r, a, 1e-7);
    qt_slerp1(&a, &minus_a, 0.0f, &r);
    expect_same_quaternion(r, a, 0.0);
    qt_slerp1(&a, &minus_a, 1.0f, &r);
    expect_same_quaternion(r, minus_a, 0.0);
}

TEST_F(InterpolateTest, SquadWithControlsAtItsKeysIsSlerp)
{
    quaternion p = about(15, {1, 1, 0}), q = about(80, {0, 1, 1});
    quaternion a = p, b = q;
    std::vector<quaternion> r(9);
    // No workspace was made first: squad sizes it itself.
    EXPECT_EQ(qt_squad(r.data(), &p, &a, &b, &q, 0.125f, 8), &r[8]);
    quaternion line[8];
    qt_slerp(line, &p, &q, 0.0f, 0.125f, 8);
    for (int j = 0; j < 8; ++j) expect_same_quaternion(r[j], line[j], 2e-6);
    expect_same_quaternion(r[0], p, 0.0);
    expect_same_quaternion(r[8], q, 0.0);
}

TEST_F(InterpolateTest, SquadBlendsTheKeyArcWithTheControlArc)
{
    quaternion p = about(0, {0, 0, 1}), q = about(90, {0, 0, 1});
    quaternion a = about(20, {1, 0, 0}), b = about(70, {0, 1, 0});
    quaternion r[5];
    qt_squad(r, &p, &a, &b, &q, 0.25f, 4);
    for (int j = 1; j < 4; ++j) {
        const double t = 0.25 * j;
        const Eigen::Quaterniond keys = to_eigen(p).slerp(t, to_eigen(q));
        const Eigen::Quaterniond controls = to_eigen(a).slerp(t, to_eigen(b));
        const Eigen::Quaterniond expected = keys.slerp(2 * t * (1 - t), controls);
        EXPECT_LT(rotation_distance(r[j], from_eigen(expected)), 1e-5) << j;
    }
}

TEST_F(InterpolateTest, WorkspaceThatCannotGrowIsReported)
{
    mm_test_fail_after(1);
    EXPECT_EQ(qt_interp_init(10), 0);
    EXPECT_TRUE(em_error_occurred_f());
    mm_test_fail_after(0);
    em_error_reset();

    ASSERT_EQ(qt_interp_init(4), 1);
    quaternion p = about(0, {0, 0, 1}), q = about(40, {0, 0, 1});
    quaternion r[33];
    r[0] = quaternion{7.0f, {7.0f, 7.0f, 7.0f}};
    mm_test_fail_after(1);
    EXPECT_EQ(qt_squad(r, &p, &p, &q, &q, 1.0f / 32, 32), nullptr);
    EXPECT_EQ(r[0].w, 7.0f);
    mm_test_fail_after(0);
    // The old workspace is still there.
    EXPECT_NE(qt_squad(r, &p, &p, &q, &q, 0.25f, 4), nullptr);
}

// Keys every 30 degrees about one axis: all tangents cancel, the controls are the keys
// and the spline turns at constant speed.
std::vector<quaternion> coaxial_keys(int n, double first, double spacing, const Eigen::Vector3d& axis)
{
    std::vector<quaternion> keys;
    for (int i = 0; i < n; ++i) keys.push_back(about(first + spacing * i, axis));
    return keys;
}

TEST_F(InterpolateTest, SplineThroughEvenlySpacedKeysTurnsUniformly)
{
    const Eigen::Vector3d axis(0.3, -1.0, 0.5);
    auto keys = coaxial_keys(5, 0, 30, axis);
    int32_t counts[4] = {4, 4, 4, 4};
    std::vector<quaternion> out(2 * 5 + 1 + 1);
    out.back() = quaternion{5.0f, {5.0f, 5.0f, 5.0f}};
    qt_interpolate(out.data(), keys.data(), 5, counts);
    for (int k = 0; k <= 10; ++k)
        EXPECT_LT(rotation_distance(out[k], about(30 + 6.0 * k, axis)), 1e-5) << k;
    EXPECT_EQ(out.back().w, 5.0f);  // Σ(counts + 1) + 1 outputs, no more
    expect_same_quaternion(out[0], keys[1], 0.0);
    expect_same_quaternion(out[5], keys[2], 0.0);
    expect_same_quaternion(out[10], keys[3], 0.0);
}

TEST_F(InterpolateTest, SplineIgnoresWhichSignAKeyIsStoredWith)
{
    auto keys = random_rotations(6, 9);
    // Neighbouring keys within a quarter turn of each other, as animation keys are.
    for (size_t i = 1; i < keys.size(); ++i) {
        Eigen::Quaterniond step(Eigen::AngleAxisd(0.6, Eigen::Vector3d(i, 1, -2.0 * i).normalized()));
        keys[i] = from_eigen(to_eigen(keys[i - 1]) * step);
    }
    int32_t counts[5] = {3, 5, 2, 6, 4};
    auto flipped = keys;
    for (size_t i : {0u, 2u, 3u, 5u}) flipped[i] = quaternion{-keys[i].w, {-keys[i].axis.x, -keys[i].axis.y, -keys[i].axis.z}};
    const int total = (5 + 1) + (2 + 1) + (6 + 1) + 1;
    std::vector<quaternion> out(total), out_flipped(total);
    qt_interpolate(out.data(), keys.data(), 6, counts);
    qt_interpolate(out_flipped.data(), flipped.data(), 6, counts);
    for (int k = 0; k < total; ++k) EXPECT_LT(rotation_distance(out[k], out_flipped[k]), 1e-5) << k;
    // The keys themselves come out at the segment boundaries.
    EXPECT_LT(rotation_distance(out[0], keys[1]), 1e-6);
    EXPECT_LT(rotation_distance(out[6], keys[2]), 1e-6);
    EXPECT_LT(rotation_distance(out[9], keys[3]), 1e-6);
    EXPECT_LT(rotation_distance(out[16], keys[4]), 1e-6);
    // A flipped key of the segment run is put on its predecessor's hemisphere in place.
    EXPECT_GE(dot(flipped[1], flipped[2]), 0.0);
}

TEST_F(InterpolateTest, SplineSegmentsWithoutInBetweenFramesOrTurn)
{
    auto keys = coaxial_keys(5, 10, 20, Eigen::Vector3d::UnitX());
    keys[3] = keys[2];  // the second segment does not turn
    int32_t counts[4] = {0, 0, 0, 0};
    quaternion out[3];
    qt_interpolate(out, keys.data(), 5, counts);
    for (const quaternion& q : out) EXPECT_FALSE(std::isnan(q.w));
    expect_same_quaternion(out[0], keys[1], 0.0);
    expect_same_quaternion(out[1], keys[2], 0.0);
    expect_same_quaternion(out[2], keys[3], 0.0);

    int32_t bad[4] = {2, -1, 2, 2};
    quaternion untouched[3] = {{4, {4, 4, 4}}, {4, {4, 4, 4}}, {4, {4, 4, 4}}};
    qt_interpolate(untouched, keys.data(), 5, bad);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(untouched[0].w, 4.0f);
}

TEST_F(InterpolateTest, TrackStateStepsFromStartToEnd)
{
    auto keys = random_rotations(4, 12);
    for (size_t i = 1; i < keys.size(); ++i) {
        Eigen::Quaterniond step(Eigen::AngleAxisd(0.5 + 0.1 * i, Eigen::Vector3d(1, i, 2).normalized()));
        keys[i] = from_eigen(to_eigen(keys[i - 1]) * step);
    }
    quaternion end_negated{-keys[2].w, {-keys[2].axis.x, -keys[2].axis.y, -keys[2].axis.z}};
    QTS_INTERP_DATA_TYPE s{};
    int32_t counts[3] = {6, 6, 6};
    ASSERT_EQ(qts_interp_init(&s, keys[0], keys[1], end_negated, keys[3], counts, 4), 1);
    EXPECT_EQ(int32_t(s.steps), 6);  // packed members are read by value
    EXPECT_EQ(s.constant, 0);
    quaternion out;
    qts_interpolate(&s, &out, 0);
    expect_same_quaternion(out, keys[1], 0.0);
    qts_interpolate(&s, &out, 6);
    expect_same_quaternion(out, keys[2], 0.0);  // on start's hemisphere
    qts_interpolate(&s, &out, 99);
    expect_same_quaternion(out, keys[2], 0.0);
    qts_interpolate(&s, &out, -3);
    expect_same_quaternion(out, keys[1], 0.0);

    // Its first and last in-between steps are the squad's of the same segment.
    std::vector<quaternion> spline(7);
    int32_t in_between[3] = {5, 5, 5};
    auto copy = keys;
    qt_interpolate(spline.data(), copy.data(), 4, in_between);
    qts_interpolate(&s, &out, 1);
    EXPECT_LT(rotation_distance(out, spline[1]), 2e-5);
    qts_interpolate(&s, &out, 5);
    EXPECT_LT(rotation_distance(out, spline[5]), 2e-5);

    // A later preparation with fewer steps keeps the block.
    quaternion* block = s.path;
    const int32_t capacity = s.capacity;
    int32_t fewer[3] = {3, 3, 3};
    ASSERT_EQ(qts_interp_init(&s, keys[0], keys[1], keys[2], keys[3], fewer, 4), 1);
    EXPECT_EQ(static_cast<quaternion*>(s.path), block);
    EXPECT_EQ(int32_t(s.capacity), capacity);
    mm_pointer_dispose(reinterpret_cast<char*>(s.path));
}

TEST_F(InterpolateTest, TrackStateOfEqualKeysIsConstant)
{
    quaternion k = about(33, {1, 2, 3});
    QTS_INTERP_DATA_TYPE s{};
    int32_t counts[3] = {4, 4, 4};
    ASSERT_EQ(qts_interp_init(&s, k, k, k, k, counts, 4), 1);
    EXPECT_EQ(s.constant, 1);
    for (int step = 0; step <= 4; ++step) {
        quaternion out;
        qts_interpolate(&s, &out, step);
        expect_same_quaternion(out, k, 0.0);
    }
    mm_pointer_dispose(reinterpret_cast<char*>(s.path));
}

TEST_F(InterpolateTest, TrackStateRefusals)
{
    quaternion k = about(10, {0, 0, 1});
    QTS_INTERP_DATA_TYPE s{};
    int32_t counts[3] = {4, 4, 4};
    EXPECT_EQ(qts_interp_init(nullptr, k, k, k, k, counts, 4), 0);
    EXPECT_EQ(qts_interp_init(&s, k, k, k, k, counts, 3), 0);
    int32_t no_steps[3] = {4, 0, 4};
    EXPECT_EQ(qts_interp_init(&s, k, k, k, k, no_steps, 4), 0);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(static_cast<quaternion*>(s.path), nullptr);
    em_error_reset();
    mm_test_fail_after(1);
    EXPECT_EQ(qts_interp_init(&s, k, k, k, k, counts, 4), 0);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(static_cast<quaternion*>(s.path), nullptr);
}

TEST_F(InterpolateTest, TwistIndependentInterpolationSeparatesTwistFromSwing)
{
    coord3 axis{0.0f, 1.0f, 0.0f};
    const quaternion a = about(25, {1, 0, 1});
    // b turns a purely about the axis: only the twist moves.
    quaternion b = from_eigen(to_eigen(a) * to_eigen(about(120, {0, 1, 0})));
    quaternion qa = a, out;
    qt_twist_independant_interp(&qa, &b, &axis, 0.25f, &out);
    EXPECT_LT(rotation_distance(out, from_eigen(to_eigen(a) * to_eigen(about(30, {0, 1, 0})))), 1e-5);

    // Purely a swing: the plain slerp of it.
    quaternion c = from_eigen(to_eigen(a) * to_eigen(about(80, {1, 0, 0})));
    qt_twist_independant_interp(&qa, &c, &axis, 0.5f, &out);
    EXPECT_LT(rotation_distance(out, from_eigen(to_eigen(a) * to_eigen(about(40, {1, 0, 0})))), 1e-5);

    // Both: the swing and the twist each go the same fraction.
    const quaternion swing = about(60, {0, 0, 1}), twist = about(-90, {0, 1, 0});
    quaternion d = from_eigen(to_eigen(a) * to_eigen(swing) * to_eigen(twist));
    qt_twist_independant_interp(&qa, &d, &axis, 0.5f, &out);
    EXPECT_LT(rotation_distance(out, from_eigen(to_eigen(a) * to_eigen(about(30, {0, 0, 1})) *
                                                to_eigen(about(-45, {0, 1, 0})))),
              1e-5);

    qt_twist_independant_interp(&qa, &d, &axis, 0.0f, &out);
    expect_same_quaternion(out, a, 0.0);
    qt_twist_independant_interp(&qa, &d, &axis, 1.0f, &out);
    expect_same_quaternion(out, d, 0.0);
}

}  // namespace

namespace {

// A random orientation, stored in 16-bit units as a dance stores it and read back.
quaternion random_key(std::mt19937& random)
{
    std::normal_distribution<double> g(0.0, 1.0);
    Eigen::Quaterniond e(g(random), g(random), g(random), g(random));
    e.normalize();
    quaternion q = from_eigen(e);
    uq_quaternion units;
    uq_convert_float_to_unit(&units, &q);
    uq_convert_unit_to_float(&q, &units);
    return q;
}

// `count` runs of n random keys: a run a key frame, a key a track.
std::vector<std::vector<quaternion>> random_key_runs(int count, int n, std::mt19937& random)
{
    std::vector<std::vector<quaternion>> runs(static_cast<size_t>(count));
    for (auto& keys : runs)
        for (int j = 0; j < n; ++j) keys.push_back(random_key(random));
    return runs;
}

quaternion negated(const quaternion& q)
{
    return quaternion{-q.w, {-q.axis.x, -q.axis.y, -q.axis.z}};
}

// Compares every step of the track state, as the fixed-point array turns it into units,
// with the library-only evaluation. The conversion truncates the scaled float, so a
// component may differ by one unit only where the library result lies within 1/1000 of
// a unit (a few float places) of a whole unit.
void expect_same_units(const quaternion keys[4], int32_t counts[3], const char* what)
{
    QTS_INTERP_DATA_TYPE fast{}, plain{};
    ASSERT_EQ(qts_interp_init(&fast, keys[0], keys[1], keys[2], keys[3], counts, 4), 1) << what;
    ASSERT_EQ(qts_interp_init_plain(&plain, keys[0], keys[1], keys[2], keys[3], counts, 4), 1)
        << what;
    for (int32_t step = 0; step <= counts[1]; ++step) {
        quaternion f, p;
        qts_interpolate(&fast, &f, step);
        qts_interpolate_plain(&plain, &p, step);
        qt_normalize(&f);
        qt_normalize(&p);
        uq_quaternion fu, pu;
        uq_convert_float_to_unit(&fu, &f);
        uq_convert_float_to_unit(&pu, &p);
        const int16_t fast_units[4] = {fu.w, fu.axis.x, fu.axis.y, fu.axis.z};
        const int16_t plain_units[4] = {pu.w, pu.axis.x, pu.axis.y, pu.axis.z};
        const float plain_float[4] = {p.w, p.axis.x, p.axis.y, p.axis.z};
        for (int c = 0; c < 4; ++c) {
            if (fast_units[c] == plain_units[c]) continue;
            const double scaled = double(plain_float[c]) * 16384.0;
            EXPECT_LE(std::abs(fast_units[c] - plain_units[c]), 1) << what << " step " << step;
            EXPECT_LT(std::fabs(scaled - std::round(scaled)), 1e-3)
                << what << " step " << step << " component " << c << " at " << scaled;
        }
    }
    // Steps asked for out of order (playback skips most, a scrub goes back) give what
    // steps asked for in order gave.
    QTS_INTERP_DATA_TYPE scrub{};
    ASSERT_EQ(qts_interp_init(&scrub, keys[0], keys[1], keys[2], keys[3], counts, 4), 1);
    std::vector<int32_t> order;
    for (int32_t step = 3; step <= counts[1]; step += 7) order.push_back(step);
    for (int32_t step = counts[1]; step >= 0; --step) order.push_back(step);
    for (int32_t step : order) {
        quaternion in_order, out_of_order;
        qts_interpolate(&fast, &in_order, step);
        qts_interpolate(&scrub, &out_of_order, step);
        expect_same_quaternion(out_of_order, in_order, 0.0);
    }
    mm_pointer_dispose(reinterpret_cast<char*>(scrub.path));
    mm_pointer_dispose(reinterpret_cast<char*>(fast.path));
    mm_pointer_dispose(reinterpret_cast<char*>(plain.path));
}

}  // namespace

TEST_F(InterpolateTest, TrackStateMatchesTheLibraryOnlyEvaluation)
{
    std::mt19937 random(20);
    std::uniform_int_distribution<int32_t> short_or_long(0, 3);
    std::uniform_int_distribution<int32_t> long_steps(4, 300);
    std::uniform_real_distribution<double> small(-0.2, 0.2);
    for (int trial = 0; trial < 400; ++trial) {
        quaternion keys[4];
        for (auto& k : keys) k = random_key(random);
        const int32_t pick = short_or_long(random);
        int32_t counts[3] = {long_steps(random), pick == 0 ? 1 + trial % 3 : long_steps(random),
                             pick == 1 ? 0 : long_steps(random)};
        expect_same_units(keys, counts, "random keys");

        // Keys a small turn apart, each on its own side of no turn at all.
        const Eigen::Vector3d axis = Eigen::Vector3d(small(random), small(random), 1.0).normalized();
        quaternion across[4];
        for (int k = 0; k < 4; ++k) across[k] = from_eigen(Eigen::Quaterniond(
            Eigen::AngleAxisd((k - 1.5) * (2.0 + 10.0 * std::fabs(small(random))) * M_PI / 180.0,
                              axis)));
        expect_same_units(across, counts, "turn across zero");

        // Equal keys, a key and its negation, and a neighbour opposite its key.
        const quaternion q = keys[1];
        const quaternion equal[4] = {q, q, q, q};
        expect_same_units(equal, counts, "equal keys");
        const quaternion opposite[4] = {keys[0], q, negated(q), keys[3]};
        expect_same_units(opposite, counts, "opposite keys");
        const quaternion half_turn[4] = {negated(keys[2]), q, keys[2], negated(q)};
        expect_same_units(half_turn, counts, "opposite neighbours");
    }
}

TEST_F(InterpolateTest, TracksPreparedTogetherMatchEachPreparedAlone)
{
    // Segment after segment of a run of tracks, as playback moves through keys: the
    // tracks prepared together, in place from the key arrays, keep the state and the
    // memos each track prepared alone keeps, bit for bit (memo taken or not: every
    // fourth track's next key moves between segments, and some keys change sign).
    std::mt19937 random(53);
    constexpr int n = 13;
    std::vector<std::vector<quaternion>> run = random_key_runs(6, n, random);
    std::vector<QTS_INTERP_DATA_TYPE> alone(n), together(n);
    std::vector<qts_tangent_memo> memo_alone(n), memo_together(n);
    for (int k = 1; k + 2 < 6; ++k) {
        for (int j = 0; j < n; j += 4) run[k + 1][size_t(j)] = random_key(random);
        if (k == 2) run[k][5] = negated(run[k][5]);
        int32_t counts[3] = {k + 3, 30, 2 * k};
        for (int j = 0; j < n; ++j)
            ASSERT_EQ(qts_interp_init_memo(&alone[size_t(j)], run[k - 1][size_t(j)], run[k][size_t(j)],
                                           run[k + 1][size_t(j)], run[k + 2][size_t(j)], counts, 4,
                                           &memo_alone[size_t(j)]),
                      1);
        const quaternion* const keys[4] = {run[k - 1].data(), run[k].data(), run[k + 1].data(), run[k + 2].data()};
        ASSERT_EQ(qts_interp_init_tracks(together.data(), n, keys, counts, memo_together.data()), n);
        for (int j = 0; j < n; ++j) {
            const QTS_INTERP_DATA_TYPE &a = alone[size_t(j)], &b = together[size_t(j)];
            // The state's fields are packed: read by value, never bound by reference.
            ASSERT_EQ(float(a.blend), float(b.blend)) << "segment " << k << " track " << j;
            ASSERT_EQ(int(a.constant), int(b.constant));
            ASSERT_EQ(int(a.spare), int(b.spare));
            ASSERT_EQ(int32_t(a.steps), int32_t(b.steps));
            ASSERT_EQ(std::memcmp(&a.start, &b.start, 2 * sizeof(quaternion)), 0);
            const qts_tangent_memo &ma = memo_alone[size_t(j)], &mb = memo_together[size_t(j)];
            ASSERT_EQ(std::memcmp(&ma.from, &mb.from, 3 * sizeof(quaternion)), 0);
            ASSERT_EQ(std::memcmp(&ma.length, &mb.length, sizeof ma.length), 0);
            ASSERT_EQ(ma.kept, mb.kept);
            // The paths, started at preparation, step alike.
            for (int32_t step = 0; step <= counts[1]; ++step) {
                quaternion want, got;
                qts_interpolate(&alone[size_t(j)], &want, step);
                qts_interpolate(&together[size_t(j)], &got, step);
                ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "segment " << k << " track " << j;
            }
        }
    }
    // A block that cannot be had stops the run at its track; those before are prepared.
    int32_t longer[3] = {4, 300, 4};
    const quaternion* const keys[4] = {run[0].data(), run[1].data(), run[2].data(), run[3].data()};
    mm_test_fail_after(3);
    EXPECT_EQ(qts_interp_init_tracks(together.data(), n, keys, longer, memo_together.data()), 2);
    mm_test_fail_after(0);
    EXPECT_TRUE(em_error_occurred_f());
    em_error_reset();
    EXPECT_EQ(int32_t(together[1].steps), 300);
    EXPECT_EQ(int32_t(together[2].steps), 30);
    for (int j = 0; j < n; ++j) {
        mm_pointer_dispose(reinterpret_cast<char*>(alone[size_t(j)].path));
        mm_pointer_dispose(reinterpret_cast<char*>(together[size_t(j)].path));
    }
}

namespace {

// The state and memo of a track prepared in a run of tracks against those of the same track
// prepared alone, field by field and step by step, bit for bit.
void expect_same_prepared_track(QTS_INTERP_DATA_TYPE& alone, QTS_INTERP_DATA_TYPE& together,
                                const qts_tangent_memo& memo_alone, const qts_tangent_memo& memo_together,
                                const std::string& what)
{
    // The state's fields are packed: read by value, never bound by reference.
    ASSERT_EQ(std::memcmp(&alone.start, &together.start, 2 * sizeof(quaternion)), 0) << what;
    ASSERT_EQ(int(alone.constant), int(together.constant)) << what;
    ASSERT_EQ(int(alone.spare), int(together.spare)) << what;
    ASSERT_EQ(int32_t(alone.steps), int32_t(together.steps)) << what;
    const float blend_alone = alone.blend, blend_together = together.blend;
    ASSERT_EQ(std::memcmp(&blend_alone, &blend_together, sizeof blend_alone), 0) << what;
    ASSERT_EQ(std::memcmp(&memo_alone.from, &memo_together.from, 3 * sizeof(quaternion)), 0) << what;
    ASSERT_EQ(std::memcmp(&memo_alone.length, &memo_together.length, sizeof memo_alone.length), 0) << what;
    ASSERT_EQ(memo_alone.kept, memo_together.kept) << what;
    for (int32_t step = 0; step <= alone.steps; ++step) {
        quaternion want, got;
        qts_interpolate(&alone, &want, step);
        qts_interpolate(&together, &got, step);
        ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << what << " step " << step;
    }
}

quaternion scaled(const quaternion& q, float f)
{
    return quaternion{q.w * f, {q.axis.x * f, q.axis.y * f, q.axis.z * f}};
}

}  // namespace

TEST_F(InterpolateTest, TracksPreparedFourAtATimeMatchEachPreparedAloneForEveryKindOfKey)
{
    // Every kind of key a lane of four may hold, each kind in every lane over the tracks:
    // keys off unit length (scaled on inversion or left as they are), whole turns that
    // invert to the identity, keys that do not turn, nearly equal keys (paths made whole),
    // a key and its negation, opposite neighbours, small turns across zero, and memos kept
    // from the last segment, stale ones and empty ones side by side. At every level.
    const int before = qt_vector_level;
    const Eigen::Vector3d axis(0.3, -0.5, 0.8);
    constexpr int kinds = 11;
    constexpr int n = 4 * kinds + 3;
    for (int asked : {QT_VECTOR_LEVEL_PLAIN, QT_VECTOR_LEVEL_AVX2, QT_VECTOR_LEVEL_AVX512}) {
        const int level = qt_vector_level_set(asked);
        std::mt19937 random(61);
        std::vector<quaternion> run[5];
        for (auto& keys : run) keys.resize(n);
        for (int j = 0; j < n; ++j) {
            quaternion k[5];
            for (auto& q : k) q = random_key(random);
            switch ((j + j / kinds) % kinds) {
            case 1: for (auto& q : k) q = scaled(q, 1.004f); break;      // scaled on inversion
            case 2: for (auto& q : k) q = scaled(q, 1.00002f); break;    // within the tolerance of 1
            case 3: for (auto& q : k) q = quaternion{1.0f, {0.0f, 0.0f, 0.0f}}; break;
            case 4: k[1] = k[2] = quaternion{-1.0f, {0.0f, 0.0f, 0.0f}}; k[3] = quaternion{1.0f, {0.0f, 0.0f, 0.0f}}; break;
            case 5: for (int m = 0; m < 5; ++m) k[m] = about(0.01 * m, axis); break;
            case 6: k[2] = negated(k[1]); break;
            case 7: k[0] = negated(k[2]); k[3] = negated(k[1]); break;
            case 8: for (int m = 0; m < 5; ++m) k[m] = about((m - 2) * 3.0, axis); break;
            case 9: for (auto& q : k) q = scaled(q, 0.002f); break;      // within the tolerance of 0
            case 10: k[0] = k[1] = k[2] = k[3] = k[4]; break;
            default: break;
            }
            for (int m = 0; m < 5; ++m) run[m][size_t(j)] = k[m];
        }
        std::vector<QTS_INTERP_DATA_TYPE> alone(n), together(n);
        std::vector<qts_tangent_memo> memo_alone(n), memo_together(n);
        // Two segments, the second moving on from the first; between them some tracks' keys
        // move (their memos go stale) and some memos are emptied.
        for (int k = 1; k <= 2; ++k) {
            if (k == 2)
                for (int j = 0; j < n; j += 3) {
                    if (j % 2) run[2][size_t(j)] = random_key(random);
                    else memo_alone[size_t(j)] = memo_together[size_t(j)] = qts_tangent_memo{};
                }
            int32_t counts[3] = {k == 1 ? 0 : 7, k == 1 ? 1 : 30, 2 * k};
            const quaternion* const keys[4] = {run[k - 1].data(), run[k].data(), run[k + 1].data(),
                                               run[k + 2].data()};
            for (int j = 0; j < n; ++j)
                ASSERT_EQ(qts_interp_init_memo(&alone[size_t(j)], keys[0][j], keys[1][j], keys[2][j], keys[3][j],
                                               counts, 4, &memo_alone[size_t(j)]),
                          1);
            ASSERT_EQ(qts_interp_init_tracks(together.data(), n, keys, counts, memo_together.data()), n);
            for (int j = 0; j < n; ++j)
                ASSERT_NO_FATAL_FAILURE(expect_same_prepared_track(
                    alone[size_t(j)], together[size_t(j)], memo_alone[size_t(j)], memo_together[size_t(j)],
                    std::string("level ") + qt_vector_level_name(level) + " segment " + std::to_string(k) +
                        " track " + std::to_string(j)));
        }
        for (int j = 0; j < n; ++j) {
            mm_pointer_dispose(reinterpret_cast<char*>(alone[size_t(j)].path));
            mm_pointer_dispose(reinterpret_cast<char*>(together[size_t(j)].path));
        }
    }
    qt_vector_level_set(before);
}

TEST_F(InterpolateTest, TracksPreparedFourAtATimeStopAtTheTrackWhoseBlockCannotBeHad)
{
    // A block that cannot be had, at each place of a four in turn: the answer is the
    // track's, as one track at a time gives it; the tracks before it are prepared as
    // alone, it and those after are left as they were.
    std::mt19937 random(67);
    constexpr int n = 9;
    const std::vector<std::vector<quaternion>> run = random_key_runs(4, n, random);
    const quaternion* const keys[4] = {run[0].data(), run[1].data(), run[2].data(), run[3].data()};
    int32_t counts[3] = {4, 30, 4};
    const int before = qt_vector_level;
    std::vector<int32_t> answers;
    for (int asked : {QT_VECTOR_LEVEL_PLAIN, QT_VECTOR_LEVEL_AVX2, QT_VECTOR_LEVEL_AVX512}) {
        const int level = qt_vector_level_set(asked);
        for (int fails = 1; fails <= 2 * n; ++fails) {
            std::vector<QTS_INTERP_DATA_TYPE> alone(n), together(n);
            std::vector<qts_tangent_memo> memo_alone(n), memo_together(n);
            mm_test_fail_after(fails);
            const int32_t ready = qts_interp_init_tracks(together.data(), n, keys, counts, memo_together.data());
            mm_test_fail_after(0);
            if (asked == QT_VECTOR_LEVEL_PLAIN) answers.push_back(ready);
            EXPECT_EQ(ready, answers[size_t(fails - 1)]) << qt_vector_level_name(level) << " failing " << fails;
            EXPECT_EQ(em_error_occurred_f(), ready < n);
            em_error_reset();
            for (int j = 0; j < n; ++j) {
                if (j < ready) {
                    ASSERT_EQ(qts_interp_init_memo(&alone[size_t(j)], keys[0][j], keys[1][j], keys[2][j], keys[3][j],
                                                   counts, 4, &memo_alone[size_t(j)]),
                              1);
                    ASSERT_NO_FATAL_FAILURE(expect_same_prepared_track(
                        alone[size_t(j)], together[size_t(j)], memo_alone[size_t(j)], memo_together[size_t(j)],
                        std::string("level ") + qt_vector_level_name(level) + " track " + std::to_string(j)));
                } else {
                    EXPECT_EQ(int32_t(together[size_t(j)].steps), 0) << qt_vector_level_name(level) << " track " << j;
                    EXPECT_EQ(memo_together[size_t(j)].kept, 0);
                }
                mm_pointer_dispose(reinterpret_cast<char*>(alone[size_t(j)].path));
                mm_pointer_dispose(reinterpret_cast<char*>(together[size_t(j)].path));
            }
        }
    }
    // The failures fell on every place of a four.
    for (int32_t place = 0; place < 4; ++place)
        EXPECT_TRUE(std::any_of(answers.begin(), answers.end(), [place](int32_t a) { return a < n && a % 4 == place; }))
            << place;
    qt_vector_level_set(before);
}

TEST_F(InterpolateTest, TracksSteppedTogetherMatchEachTrackAlone)
{
    // A dancer's worth of tracks, more than one block of them and a count that does not
    // fill whole groups of four, with every kind of segment side by side: random arcs,
    // equal keys, a key and its negation, a turn across zero, opposite neighbours, and
    // segments of their own lengths so that a step lies past the end of some.
    std::mt19937 random(31);
    std::uniform_int_distribution<int32_t> steps(1, 40);
    std::uniform_real_distribution<double> small(-0.2, 0.2);
    constexpr int n = 71;
    for (int round = 0; round < 12; ++round) {
        std::vector<QTS_INTERP_DATA_TYPE> alone(n), together(n);
        const bool plain_round = round % 4 == 3;
        int32_t longest = 0;
        for (int j = 0; j < n; ++j) {
            quaternion keys[4];
            for (auto& k : keys) k = random_key(random);
            const quaternion q = keys[1];
            switch (j % 5) {
            case 1: keys[0] = keys[2] = keys[3] = q; break;
            case 2: keys[2] = negated(q); break;
            case 3: {
                const Eigen::Vector3d axis = Eigen::Vector3d(small(random), small(random), 1.0).normalized();
                for (int k = 0; k < 4; ++k)
                    keys[k] = from_eigen(Eigen::Quaterniond(Eigen::AngleAxisd((k - 1.5) * 3.0 * M_PI / 180.0, axis)));
                break;
            }
            case 4: keys[0] = negated(keys[2]); keys[3] = negated(q); break;
            default: break;
            }
            int32_t counts[3] = {steps(random), round % 2 ? 30 : steps(random), steps(random)};
            longest = std::max(longest, counts[1]);
            // Tracks prepared either way step alike.
            const bool plain = plain_round && j % 2 == 0;
            auto init = plain ? qts_interp_init_plain : qts_interp_init;
            ASSERT_EQ(init(&alone[size_t(j)], keys[0], keys[1], keys[2], keys[3], counts, 4), 1);
            ASSERT_EQ(init(&together[size_t(j)], keys[0], keys[1], keys[2], keys[3], counts, 4), 1);
        }
        // Playback order, then a skip ahead, a scrub back and a revisit.
        std::vector<int32_t> order;
        for (int32_t s = 0; s <= longest + 1; ++s) order.push_back(s);
        for (int32_t s : {-1, 7, 3, 29, 2, 2, 17, 0}) order.push_back(s);
        if (round % 3 == 1) std::shuffle(order.begin(), order.end(), random);
        for (int32_t step : order) {
            std::vector<quaternion> want(n), got(n);
            for (int j = 0; j < n; ++j) qts_interpolate(&alone[size_t(j)], &want[size_t(j)], step);
            qts_interpolate_tracks(together.data(), n, got.data(), step);
            for (int j = 0; j < n; ++j)
                ASSERT_EQ(std::memcmp(&got[size_t(j)], &want[size_t(j)], sizeof(quaternion)), 0)
                    << "round " << round << " track " << j << " step " << step;
        }
        for (int j = 0; j < n; ++j) {
            mm_pointer_dispose(reinterpret_cast<char*>(alone[size_t(j)].path));
            mm_pointer_dispose(reinterpret_cast<char*>(together[size_t(j)].path));
        }
    }
}

namespace {

// Segments of one length side by side, as a dancer's tracks between two keys: random
// arcs, equal keys, a key and its negation, turns across zero (straight final blends),
// opposite neighbours, by track number moved on by `shift` (so that another segment has
// its still and straight tracks elsewhere). Prepared by qts_interp_init.
struct LaneSegment {
    static constexpr int32_t length = 30;
    int n;
    std::vector<quaternion> keys[4];
    std::vector<int32_t> outer[2];

    LaneSegment(int tracks, int shift, unsigned seed) : n(tracks)
    {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int32_t> steps(1, 40);
        std::uniform_real_distribution<double> small(-0.2, 0.2);
        for (int j = 0; j < n; ++j) {
            quaternion k[4];
            for (auto& q : k) q = random_key(random);
            switch ((j + shift) % 5) {
            case 1: k[0] = k[2] = k[3] = k[1]; break;
            case 2: k[2] = negated(k[1]); break;
            case 3: {
                const Eigen::Vector3d axis = Eigen::Vector3d(small(random), small(random), 1.0).normalized();
                for (int m = 0; m < 4; ++m)
                    k[m] = from_eigen(Eigen::Quaterniond(Eigen::AngleAxisd((m - 1.5) * 3.0 * M_PI / 180.0, axis)));
                break;
            }
            case 4: k[0] = negated(k[2]); k[3] = negated(k[1]); break;
            default: break;
            }
            for (int m = 0; m < 4; ++m) keys[m].push_back(k[m]);
            outer[0].push_back(steps(random));
            outer[1].push_back(steps(random));
        }
    }
    void prepare(std::vector<QTS_INTERP_DATA_TYPE>& tracks) const
    {
        tracks.assign(size_t(n), QTS_INTERP_DATA_TYPE{});
        for (size_t j = 0; j < size_t(n); ++j) {
            int32_t counts[3] = {outer[0][j], length, outer[1][j]};
            ASSERT_EQ(qts_interp_init(&tracks[j], keys[0][j], keys[1][j], keys[2][j], keys[3][j], counts, 4), 1);
        }
    }
    static void dispose(std::vector<QTS_INTERP_DATA_TYPE>& tracks)
    {
        for (auto& t : tracks) mm_pointer_dispose(reinterpret_cast<char*>(t.path));
    }
    // Playback order from `first` (a segment entered past its start), then scrubbed back.
    static std::vector<int32_t> order(int32_t first = 0)
    {
        std::vector<int32_t> steps;
        if (first > 0) steps.push_back(first);
        for (int32_t s = 0; s <= length + 1; ++s) steps.push_back(s);
        for (int32_t s : {-1, 7, 3, 29, 2, 2, 17, 0}) steps.push_back(s);
        return steps;
    }
};

// The lanes step to each track's own result, as floats and as units, at every step of
// the order.
void expect_lanes_step_as_tracks_alone(qts_track_lanes* lanes, std::vector<QTS_INTERP_DATA_TYPE>& together,
                                       std::vector<QTS_INTERP_DATA_TYPE>& alone, int level, const char* what,
                                       int32_t first = 0)
{
    const size_t n = alone.size();
    for (int32_t step : LaneSegment::order(first)) {
        std::vector<quaternion> got(n);
        std::vector<uq_quaternion> got_units(n);
        qts_track_lanes_step(lanes, together.data(), got.data(), step);
        qts_track_lanes_step_units(lanes, together.data(), got_units.data(), step);
        for (size_t j = 0; j < n; ++j) {
            quaternion want;
            qts_interpolate(&alone[j], &want, step);
            ASSERT_EQ(std::memcmp(&got[j], &want, sizeof want), 0)
                << what << " level " << qt_vector_level_name(level) << " track " << j << " step " << step;
            qt_normalize(&want);
            uq_quaternion want_units;
            uq_convert_float_to_unit(&want_units, &want);
            ASSERT_EQ(std::memcmp(&got_units[j], &want_units, sizeof want_units), 0)
                << what << " level " << qt_vector_level_name(level) << " track " << j << " step " << step;
        }
    }
}

}  // namespace

TEST_F(InterpolateTest, TrackLanesStepAsEachTrackAloneAtEveryVectorLevel)
{
    // 71 tracks fill neither whole fours nor whole eights. At every level the machine
    // has, the lanes step to each track's own result.
    const LaneSegment segment(71, 0, 41);
    std::vector<QTS_INTERP_DATA_TYPE> alone;
    segment.prepare(alone);
    const int before = qt_vector_level;
    for (int asked : {QT_VECTOR_LEVEL_PLAIN, QT_VECTOR_LEVEL_AVX2, QT_VECTOR_LEVEL_AVX512}) {
        const int level = qt_vector_level_set(asked);
        std::vector<QTS_INTERP_DATA_TYPE> together;
        segment.prepare(together);
        qts_track_lanes* lanes = qts_track_lanes_make(together.data(), segment.n);
        ASSERT_NE(lanes, nullptr);
        ASSERT_NO_FATAL_FAILURE(expect_lanes_step_as_tracks_alone(lanes, together, alone, level, "made"));
        qts_track_lanes_dispose(lanes);
        LaneSegment::dispose(together);
    }
    qt_vector_level_set(before);
    LaneSegment::dispose(alone);
}

TEST_F(InterpolateTest, TrackLanesOfKeysPastAnyUnitStepAsEachTrackAlone)
{
    // Keys with a component that is not a number, infinite or far past unit length, on
    // lanes among ordinary ones: their steps, as floats and as units, are each track's own
    // (the vector conversion hands such lanes to the plain one).
    std::mt19937 random(71);
    constexpr int n = 23;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const quaternion odd[] = {{nan, {0.1f, 0.2f, 0.3f}}, {0.5f, {inf, 0.1f, 0.0f}}, {3e19f, {-2e19f, 1e19f, 4e19f}},
                              {0.5f, {0.5f, -nan, 0.5f}}};
    std::vector<QTS_INTERP_DATA_TYPE> alone(n), together(n);
    for (int j = 0; j < n; ++j) {
        quaternion k[4];
        for (auto& q : k) q = random_key(random);
        if (j % 3 == 1) k[1 + j % 2] = odd[size_t(j / 3) % 4];
        if (j % 7 == 5) k[0] = odd[size_t(j) % 4];
        int32_t counts[3] = {5, LaneSegment::length, 9};
        ASSERT_EQ(qts_interp_init(&alone[size_t(j)], k[0], k[1], k[2], k[3], counts, 4), 1);
        ASSERT_EQ(qts_interp_init(&together[size_t(j)], k[0], k[1], k[2], k[3], counts, 4), 1);
    }
    const int before = qt_vector_level;
    for (int asked : {QT_VECTOR_LEVEL_PLAIN, QT_VECTOR_LEVEL_AVX2, QT_VECTOR_LEVEL_AVX512}) {
        const int level = qt_vector_level_set(asked);
        qts_track_lanes* lanes = qts_track_lanes_make(together.data(), n);
        ASSERT_NE(lanes, nullptr);
        for (int32_t step : LaneSegment::order()) {
            std::vector<quaternion> got(n);
            std::vector<uq_quaternion> got_units(n);
            qts_track_lanes_step(lanes, together.data(), got.data(), step);
            qts_track_lanes_step_units(lanes, together.data(), got_units.data(), step);
            for (size_t j = 0; j < size_t(n); ++j) {
                quaternion want;
                qts_interpolate(&alone[j], &want, step);
                // Which not-a-number a component is depends on the order of its operands,
                // which the paths need not share.
                const float w[4] = {want.w, want.axis.x, want.axis.y, want.axis.z};
                const float g[4] = {got[j].w, got[j].axis.x, got[j].axis.y, got[j].axis.z};
                for (int c = 0; c < 4; ++c) {
                    if (std::isnan(w[c]) && std::isnan(g[c])) continue;
                    ASSERT_EQ(std::memcmp(&g[c], &w[c], sizeof w[c]), 0)
                        << qt_vector_level_name(level) << " track " << j << " step " << step;
                }
                qt_normalize(&want);
                uq_quaternion want_units;
                uq_convert_float_to_unit(&want_units, &want);
                ASSERT_EQ(std::memcmp(&got_units[j], &want_units, sizeof want_units), 0)
                    << qt_vector_level_name(level) << " track " << j << " step " << step;
            }
        }
        qts_track_lanes_dispose(lanes);
    }
    qt_vector_level_set(before);
    LaneSegment::dispose(together);
    LaneSegment::dispose(alone);
}

TEST_F(InterpolateTest, TrackLanesKeptForTheNextSegmentStepAsNewOnes)
{
    // Segment after segment in one block, as playback through keys every so many frames
    // keeps it: each segment has its still, straight and opposite tracks on other lanes
    // than the one before (a lane the last segment stepped is left out of this one's
    // four-lane steps, and the other way round), and a dancer of fewer tracks in between
    // takes a new block. A segment is entered past the step the last one stopped at, as
    // playback that skips frames does.
    const int before = qt_vector_level;
    for (int asked : {QT_VECTOR_LEVEL_PLAIN, QT_VECTOR_LEVEL_AVX2, QT_VECTOR_LEVEL_AVX512}) {
        const int level = qt_vector_level_set(asked);
        qts_track_lanes* lanes = nullptr;
        const int shapes[][2] = {{71, 0}, {71, 1}, {71, 3}, {20, 2}, {71, 4}, {71, 2}};
        for (const auto& shape : shapes) {
            const LaneSegment segment(shape[0], shape[1], unsigned(43 + shape[1]));
            std::vector<QTS_INTERP_DATA_TYPE> alone, together;
            segment.prepare(alone);
            segment.prepare(together);
            lanes = qts_track_lanes_remake(lanes, together.data(), segment.n);
            ASSERT_NE(lanes, nullptr);
            ASSERT_NO_FATAL_FAILURE(expect_lanes_step_as_tracks_alone(lanes, together, alone, level, "kept", 19 + shape[1]));
            LaneSegment::dispose(together);
            LaneSegment::dispose(alone);
        }
        qts_track_lanes_dispose(lanes);
    }
    qt_vector_level_set(before);
}

TEST(VectorLevel, NamesAndCapHoldTheLevelWithinWhatIsFound)
{
    const struct {
        const char* name;
        int level;
    } names[] = {{"plain", QT_VECTOR_LEVEL_PLAIN}, {"avx2", QT_VECTOR_LEVEL_AVX2},
                 {"avx512", QT_VECTOR_LEVEL_AVX512}, {"sse", -1}, {"AVX2", -1}, {"", -1}, {nullptr, -1}};
    for (const auto& n : names) {
        EXPECT_EQ(qt_vector_level_parse(n.name), n.level) << (n.name ? n.name : "(null)");
        if (n.level >= 0) {
            EXPECT_STREQ(qt_vector_level_name(n.level), n.name);
        }
    }
    const int found = qt_vector_level_found(), in_use = qt_vector_level;
    EXPECT_EQ(qt_vector_level_set(-3), QT_VECTOR_LEVEL_PLAIN);
    EXPECT_EQ(qt_vector_level_set(9), found);
    // A cap lowers what is found for everyone after it; lifting it again finds no more
    // than the processor (or a cap set before this test) allows.
    EXPECT_EQ(qt_vector_level_cap(QT_VECTOR_LEVEL_PLAIN), QT_VECTOR_LEVEL_PLAIN);
    EXPECT_EQ(qt_vector_level_found(), QT_VECTOR_LEVEL_PLAIN);
    EXPECT_EQ(qt_vector_level_set(QT_VECTOR_LEVEL_AVX512), QT_VECTOR_LEVEL_PLAIN);
    EXPECT_EQ(qt_vector_level_cap(found), found);
    EXPECT_EQ(qt_vector_level_found(), found);
    qt_vector_level_set(in_use);
}
