// The exporters' quaternion-to-Euler converter: known decompositions in the six axis
// orders, gimbal lock, the two solutions, continuity across half a turn and random
// rotations recomposed by Eigen, which builds the rotations independently.
#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "ecb_external_callback.h"
#include "qte_quat_to_euler.h"

const uint32_t ecb_binding_family = TVH_BIND_OTHER;

ecb_function_type qte_test_lookup(void*, const char* name, ecb_function_type fallback);

namespace {

class QuatToEulerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int list_head;
        ecb_external_callback_initialize(qte_test_lookup, &list_head, nullptr);
        ASSERT_TRUE(ect_external_callback_function_implemented_f(reinterpret_cast<const void*>(qt_to_mx)));
    }
};

const int16_t kOrders[6] = {12, 21, 102, 120, 201, 210};
const double kRad = 0.017453292519943295;

// The axes of an order, the one that turns a point first coming first.
void axes_of(int16_t order, int axes[3])
{
    axes[0] = order / 100;
    axes[1] = (order / 10) % 10;
    axes[2] = order % 10;
}

Eigen::Vector3d unit_axis(int axis)
{
    return axis == 0 ? Eigen::Vector3d::UnitX() : axis == 1 ? Eigen::Vector3d::UnitY() : Eigen::Vector3d::UnitZ();
}

double angle_about(const QTE::dcoord3& a, int axis)
{
    return axis == 0 ? a.x : axis == 1 ? a.y : a.z;
}

// The rotation the angles describe in `order`: the first axis turns a point first.
Eigen::Quaterniond recompose(const QTE::dcoord3& angles, int16_t order)
{
    int axes[3];
    axes_of(order, axes);
    Eigen::Quaterniond q = Eigen::Quaterniond::Identity();
    for (int axis : axes) q = Eigen::Quaterniond(Eigen::AngleAxisd(angle_about(angles, axis) * kRad, unit_axis(axis))) * q;
    return q;
}

QTE::quaternion to_host(const Eigen::Quaterniond& q)
{
    return {float(q.w()), {float(q.x()), float(q.y()), float(q.z())}};
}

// The angle between two rotations in radians (q and -q are one rotation).
double apart(const Eigen::Quaterniond& a, const Eigen::Quaterniond& b)
{
    return a.angularDistance(b);
}

QTE::dcoord3 as_double(const QTE::coord3& c)
{
    return {c.x, c.y, c.z};
}

void expect_angles(const QTE::dcoord3& got, double x, double y, double z, double tol)
{
    EXPECT_NEAR(got.x, x, tol);
    EXPECT_NEAR(got.y, y, tol);
    EXPECT_NEAR(got.z, z, tol);
}

TEST_F(QuatToEulerTest, IdentityIsZeroInEveryOrder)
{
    for (int16_t order : kOrders) {
        SCOPED_TRACE(order);
        QTE::QuatToEulerConverter converter(1, order, 0);
        QTE::quaternion q = {1.0f, {0.0f, 0.0f, 0.0f}};
        QTE::coord3 angles = {7.0f, 7.0f, 7.0f};
        ASSERT_TRUE(converter.quatToAngles(&angles, &q, 0, 1));
        expect_angles(as_double(angles), 0.0, 0.0, 0.0, 1e-9);
    }
}

// Known decompositions, worked out by hand: a turn about one axis is that angle alone in
// every order, and q = (1/2, 1/2, 1/2, 1/2), 120 degrees about (1, 1, 1), which maps X to
// Y, Y to Z and Z to X, is two quarter turns in each order; in three orders its middle
// angle is 90 degrees, where the outer angle that is left is 0.
TEST_F(QuatToEulerTest, KnownDecompositionsInEachOrder)
{
    const double h = std::sqrt(0.5);
    const double s15 = std::sin(15.0 * kRad), c15 = std::cos(15.0 * kRad);
    struct known {
        int16_t order;
        double w, x, y, z;
        double ex, ey, ez;
    };
    const known cases[] = {
        {12, 0.5, 0.5, 0.5, 0.5, 90, 0, 90},
        {21, 0.5, 0.5, 0.5, 0.5, 90, 0, 90},
        {102, 0.5, 0.5, 0.5, 0.5, 90, 90, 0},
        {120, 0.5, 0.5, 0.5, 0.5, 90, 90, 0},
        {201, 0.5, 0.5, 0.5, 0.5, 0, 90, 90},
        {210, 0.5, 0.5, 0.5, 0.5, 90, 90, 0},
        {12, c15, s15, 0, 0, 30, 0, 0},
        {21, c15, 0, s15, 0, 0, 30, 0},
        {102, c15, 0, 0, s15, 0, 0, 30},
        {120, c15, -s15, 0, 0, -30, 0, 0},
        {201, c15, 0, -s15, 0, 0, -30, 0},
        {210, c15, 0, 0, -s15, 0, 0, -30},
        {102, h, h, 0, 0, 90, 0, 0},
        {102, h, 0, h, 0, 0, 90, 0},
    };
    for (const known& k : cases) {
        SCOPED_TRACE(testing::Message() << "order " << k.order << " q " << k.w << " " << k.x << " " << k.y << " " << k.z);
        QTE::quaternion q = {float(k.w), {float(k.x), float(k.y), float(k.z)}};
        QTE::dcoord3 two[2];
        ASSERT_TRUE(QTE::quat_to_eulers(two, &q, k.order));
        expect_angles(two[0], k.ex, k.ey, k.ez, 1e-4);
    }
}

// A quarter turn about the middle axis locks the other two axes together: one solution,
// written twice, with the order's chosen outer angle at 0, and it is still the rotation.
TEST_F(QuatToEulerTest, QuarterTurnAboutTheMiddleAxisIsSingular)
{
    struct lock {
        int16_t order;
        int middle;
        int zeroed;
    };
    const lock locks[] = {{12, 1, 2}, {21, 2, 1}, {102, 0, 2}, {120, 2, 0}, {201, 0, 1}, {210, 1, 2}};
    for (const lock& l : locks) {
        for (double middle : {90.0, -90.0}) {
            for (double outer : {0.0, 35.0, -120.0, 170.0}) {
                SCOPED_TRACE(testing::Message() << "order " << l.order << " middle " << middle << " outer " << outer);
                // The middle turn, with one outer axis turned too (the one that is kept).
                int axes[3];
                axes_of(l.order, axes);
                const int kept = axes[0] == l.zeroed ? axes[2] : axes[0];
                QTE::dcoord3 angles = {0, 0, 0};
                (l.middle == 0 ? angles.x : l.middle == 1 ? angles.y : angles.z) = middle;
                (kept == 0 ? angles.x : kept == 1 ? angles.y : angles.z) = outer;
                const Eigen::Quaterniond want = recompose(angles, l.order);
                QTE::quaternion q = to_host(want);
                QTE::dcoord3 two[2];
                ASSERT_TRUE(QTE::quat_to_eulers(two, &q, l.order));
                EXPECT_EQ(std::memcmp(&two[0], &two[1], sizeof two[0]), 0);
                EXPECT_EQ(angle_about(two[0], l.zeroed), 0.0);
                EXPECT_NEAR(angle_about(two[0], l.middle), middle, 1e-3);
                EXPECT_LT(apart(recompose(two[0], l.order), want), 1e-5);
            }
        }
    }
}

// The lock is decided on the middle cosine of the float matrix: the largest sine below 1
// a float holds still leaves two distinct solutions that both give the rotation back,
// a sine of 1 or (rounded) just above it gives one.
TEST_F(QuatToEulerTest, GimbalThresholdOnTheFloatMatrix)
{
    // Order 102 reads the sine of X from element 6. A rotation of X near 90 with Y = 20,
    // Z = 0: rows of the row-vector matrix.
    auto build = [](float sine) {
        const double s = double(sine), c = std::sqrt(std::max(0.0, 1.0 - s * s));
        const double sy = std::sin(20.0 * 0.017453292519943295), cy = std::cos(20.0 * 0.017453292519943295);
        // R = Rx(x) Ry(y) in column form; the host's matrix is its transpose.
        Eigen::Matrix3d rx, ry;
        rx << 1, 0, 0, 0, c, -s, 0, s, c;
        ry << cy, 0, sy, 0, 1, 0, -sy, 0, cy;
        const Eigen::Matrix3d r = rx * ry;
        struct holder {
            float m[4][4];
        } h {};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) h.m[i][j] = float(r(j, i));
        h.m[3][3] = 1.0f;
        h.m[1][2] = sine;
        return h;
    };
    const float below = std::nextafter(1.0f, 0.0f);
    auto regular = build(below);
    QTE::dcoord3 two[2];
    QTE::mx_to_eulers_yxz(two, regular.m);
    EXPECT_NE(two[0].x, two[1].x);
    EXPECT_NEAR(two[0].x, 90.0, 0.05);
    EXPECT_NEAR(two[0].y + two[0].z, 20.0, 0.5);

    for (float sine : {1.0f, std::nextafter(1.0f, 2.0f)}) {
        auto locked = build(sine);
        QTE::mx_to_eulers_yxz(two, locked.m);
        EXPECT_EQ(std::memcmp(&two[0], &two[1], sizeof two[0]), 0);
        expect_angles(two[0], 90.0, 20.0, 0.0, 1e-4);
    }
}

// Random unit rotations: in every order both solutions give the rotation back.
TEST_F(QuatToEulerTest, BothSolutionsRecomposeRandomRotations)
{
    std::mt19937 rng(20261217);
    std::normal_distribution<double> normal;
    for (int16_t order : kOrders) {
        SCOPED_TRACE(order);
        for (int i = 0; i < 500; ++i) {
            Eigen::Quaterniond want(normal(rng), normal(rng), normal(rng), normal(rng));
            want.normalize();
            QTE::quaternion q = to_host(want);
            const Eigen::Quaterniond held = Eigen::Quaterniond(q.w, q.axis.x, q.axis.y, q.axis.z).normalized();
            QTE::dcoord3 two[2];
            ASSERT_TRUE(QTE::quat_to_eulers(two, &q, order));
            EXPECT_LT(apart(recompose(two[0], order), held), 1e-5);
            EXPECT_LT(apart(recompose(two[1], order), held), 1e-5);
        }
    }
}

// Euler angles to a quaternion and back: the first solution is the angles that went in
// while the middle angle stays inside the quarter turns and the outer ones inside half turns.
TEST_F(QuatToEulerTest, EulerToQuaternionAndBack)
{
    const QTE::dcoord3 cases[] = {{10, 20, 30}, {-170, 45, 95}, {120, -80, -45}, {0.5, -0.25, 179}};
    for (int16_t order : kOrders) {
        int axes[3];
        axes_of(order, axes);
        for (const QTE::dcoord3& c : cases) {
            // The middle angle of each case is its y; move it to the order's middle axis.
            QTE::dcoord3 angles = c;
            double* slot[3] = {&angles.x, &angles.y, &angles.z};
            std::swap(*slot[1], *slot[axes[1]]);
            SCOPED_TRACE(testing::Message() << "order " << order << " angles " << angles.x << " " << angles.y << " "
                                            << angles.z);
            QTE::quaternion q = to_host(recompose(angles, order));
            QTE::dcoord3 two[2];
            ASSERT_TRUE(QTE::quat_to_eulers(two, &q, order));
            expect_angles(two[0], angles.x, angles.y, angles.z, 1e-3);
        }
    }
}

// A joint turning about Y by 10 degrees a frame across half a turn, order 102: without
// raw angles it keeps counting past 180, with them it wraps to -180.
TEST_F(QuatToEulerTest, SweepAcrossHalfATurn)
{
    for (unsigned char raw : {0, 1}) {
        SCOPED_TRACE(int(raw));
        QTE::QuatToEulerConverter converter(3, 102, raw);
        std::vector<float> ys;
        for (int frame = 0; frame < 40; ++frame) {
            const double degrees = 5.0 + 10.0 * frame;
            QTE::quaternion q = to_host(Eigen::Quaterniond(Eigen::AngleAxisd(degrees * kRad, Eigen::Vector3d::UnitY())));
            QTE::coord3 out;
            ASSERT_TRUE(converter.quatToAngles(&out, &q, 2, frame == 0));
            EXPECT_NEAR(out.x, 0.0, 1e-3);
            EXPECT_NEAR(out.z, 0.0, 1e-3);
            ys.push_back(out.y);
        }
        const float want_off[] = {165, 175, 185, 195};
        const float want_raw[] = {165, 175, -175, -165};
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(ys[16 + i], raw ? want_raw[i] : want_off[i], 1e-3) << "frame " << 16 + i;
        // Past a whole turn: 385 degrees, or its raw 25.
        EXPECT_NEAR(ys[38], raw ? 25.0f : 385.0f, 1e-3);
    }
}

// The choice follows the previous frame: after 100 degrees about X (order 12, past the
// quarter turn of the middle Y) the next rotation keeps the branch near the last.
TEST_F(QuatToEulerTest, NearerSolutionIsChosen)
{
    // About Y past 90 degrees: the first solution is (180, 80, 180) for 100 degrees, the
    // second (0, 100, 0); a joint that was at (0, 95, 0) stays on the second.
    QTE::QuatToEulerConverter converter(1, 12, 1);
    QTE::coord3 out;
    QTE::quaternion q = to_host(Eigen::Quaterniond(Eigen::AngleAxisd(95.0 * kRad, Eigen::Vector3d::UnitY())));
    ASSERT_TRUE(converter.quatToAngles(&out, &q, 0, 1));
    q = to_host(Eigen::Quaterniond(Eigen::AngleAxisd(100.0 * kRad, Eigen::Vector3d::UnitY())));
    ASSERT_TRUE(converter.quatToAngles(&out, &q, 0, 0));
    expect_angles(as_double(out), 0.0, 100.0, 0.0, 1e-3);
}

TEST_F(QuatToEulerTest, CallersQuaternionIsNormalised)
{
    QTE::QuatToEulerConverter converter(1, 102, 0);
    QTE::quaternion q = {2.0f, {0.0f, 2.0f, 0.0f}};
    QTE::coord3 out;
    ASSERT_TRUE(converter.quatToAngles(&out, &q, 0, 1));
    EXPECT_FLOAT_EQ(q.w, std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(q.axis.y, std::sqrt(0.5f));
    expect_angles(as_double(out), 0.0, 90.0, 0.0, 1e-3);
}

TEST_F(QuatToEulerTest, RefusesWhatItCannotConvert)
{
    QTE::quaternion q = {1.0f, {0.0f, 0.0f, 0.0f}};
    QTE::coord3 out = {5.0f, 6.0f, 7.0f};
    QTE::QuatToEulerConverter converter(2, 102, 0);
    EXPECT_FALSE(converter.quatToAngles(&out, &q, 2, 1));
    EXPECT_FALSE(converter.quatToAngles(&out, &q, -1, 1));
    QTE::QuatToEulerConverter bad_order(2, 13, 0);
    EXPECT_FALSE(bad_order.quatToAngles(&out, &q, 0, 1));
    QTE::QuatToEulerConverter empty(0, 102, 0);
    EXPECT_FALSE(empty.valid());
    EXPECT_FALSE(empty.quatToAngles(&out, &q, 0, 1));
    EXPECT_EQ(out.x, 5.0f);
    EXPECT_EQ(out.y, 6.0f);
    EXPECT_EQ(out.z, 7.0f);
    QTE::dcoord3 two[2] = {{1, 2, 3}, {4, 5, 6}};
    EXPECT_FALSE(QTE::quat_to_eulers(two, &q, 0));
    expect_angles(two[0], 1, 2, 3, 0.0);
}

} // namespace
