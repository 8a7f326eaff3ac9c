// Float quaternions, checked against Eigen where an independent result exists.
#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "em_error_mgr.h"
#include "mx_matrix.h"
#include "qt_quaternion.h"
#include "tv_test_support.h"

namespace {

class QuaternionTest : public ::testing::Test {
protected:
    // Runs before each TEST_F body. The matrix set by mx_load is held outside the fixture, so a
    // fresh fixture object alone does not isolate one test from the next.
    void SetUp() override { tv_test_reset_program_state(); }
};

// Eigen's constructor takes w first but stores x, y, z, w, so the components are passed one by one
// rather than copied as memory. Nothing is normalised here.
Eigen::Quaternionf to_eigen(const quaternion& q)
{
    return Eigen::Quaternionf(q.w, q.axis.x, q.axis.y, q.axis.z);
}

// Compares component by component, so q and -q count as different. A NaN component fails too,
// because EXPECT_NEAR needs the difference to compare as within tol.
void expect_quaternion_near(const quaternion& q, float w, float x, float y, float z, float tol = 1e-6f)
{
    EXPECT_NEAR(q.w, w, tol);
    EXPECT_NEAR(q.axis.x, x, tol);
    EXPECT_NEAR(q.axis.y, y, tol);
    EXPECT_NEAR(q.axis.z, z, tol);
}

// The same rotation: q or -q.
void expect_same_rotation(const quaternion& q, const Eigen::Quaternionf& e, float tol = 1e-5f)
{
    // The sign of the four-component dot product says which of e and -e lies nearer to q. For q =
    // (-1, 0, 0, 0) against the identity the dot is -1, so e is negated and the two match.
    float sign = (q.w * e.w() + q.axis.x * e.x() + q.axis.y * e.y() + q.axis.z * e.z()) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(q.w, sign * e.w(), tol);
    EXPECT_NEAR(q.axis.x, sign * e.x(), tol);
    EXPECT_NEAR(q.axis.y, sign * e.y(), tol);
    EXPECT_NEAR(q.axis.z, sign * e.z(), tol);
}

// Random unit quaternions from a fixed seed, and a few telling ones.
std::vector<quaternion> sample_rotations()
{
    std::vector<quaternion> out = {
        {1, {0, 0, 0}}, {0, {1, 0, 0}}, {0, {0, 1, 0}}, {0, {0, 0, 1}},
        {float(M_SQRT1_2), {0, 0, float(M_SQRT1_2)}}, {0.5f, {0.5f, 0.5f, 0.5f}},
        {-0.5f, {0.5f, -0.5f, 0.5f}}, {0.001f, {0.999f, 0.04f, 0.0f}},
    };
    // The same build draws the same values each run, but the standard leaves the distribution's
    // algorithm to the library, so expected results must be computed from the samples, never
    // hard-coded.
    std::mt19937 gen(1234);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (int i = 0; i < 40; ++i) {
        Eigen::Quaternionf e(d(gen), d(gen), d(gen), d(gen));
        e.normalize();
        out.push_back({e.w(), {e.x(), e.y(), e.z()}});
    }
    // The hand-written entries are only roughly unit: (0.001, 0.999, 0.04, 0) has squared length
    // 0.999602. Tests compare against unit results, so each sample is normalised here.
    for (auto& q : out) {
        Eigen::Quaternionf e = to_eigen(q).normalized();
        q = {e.w(), {e.x(), e.y(), e.z()}};
    }
    return out;
}

TEST_F(QuaternionTest, MultiplyIsTheHamiltonProductAndMayWriteIntoAnInput)
{
    auto samples = sample_rotations();
    // Pairs each sample with its neighbour. Writing i + 1 < size() avoids the unsigned wrap that
    // size() - 1 would give on an empty list.
    for (size_t i = 0; i + 1 < samples.size(); ++i) {
        quaternion a = samples[i], b = samples[i + 1];
        quaternion r;
        qt_multiply(&r, &a, &b);
        Eigen::Quaternionf e = to_eigen(a) * to_eigen(b);
        expect_quaternion_near(r, e.w(), e.x(), e.y(), e.z(), 1e-6f);

        // The output is the first factor here and the second factor below. Both must equal the
        // separate-output result byte for byte, which fails if a component is overwritten before
        // its last read.
        quaternion in_a = a;
        qt_multiply(&in_a, &in_a, &b);
        quaternion in_b = b;
        qt_multiply(&in_b, &a, &in_b);
        EXPECT_EQ(0, memcmp(&in_a, &r, sizeof r));
        EXPECT_EQ(0, memcmp(&in_b, &r, sizeof r));
    }
}

TEST_F(QuaternionTest, ProductRotatesByTheSecondFactorFirst)
{
    quaternion a, b, ab;
    qt_rotatez(&a, float(M_PI / 2));
    qt_rotatex(&b, float(M_PI / 2));
    // The order matters: with Z first, (0,1,0) would go to (-1,0,0) and X would leave it there, so
    // the checks below tell the two orders apart.
    qt_multiply(&ab, &a, &b);
    coord3 p{0, 1, 0}, out;
    qt_xform(&ab, &out, 1, &p);
    // X first: (0,1,0) -> (0,0,1); then Z leaves it.
    EXPECT_NEAR(out.x, 0, 1e-6);
    EXPECT_NEAR(out.y, 0, 1e-6);
    EXPECT_NEAR(out.z, 1, 1e-6);
}

TEST_F(QuaternionTest, NormalizeSnapsAndLeavesZero)
{
    // A zero quaternion has no direction and must stay zero rather than become NaN. -1 with a zero
    // axis must come out as +1, and (0, 0, 3, 4) is divided by its length 5.
    struct Case {
        quaternion in;
        quaternion want;
    } cases[] = {
        {{-1, {0, 0, 0}}, {1, {0, 0, 0}}},
        {{0, {0, 0, 0}}, {0, {0, 0, 0}}},
        {{2, {0, 0, 0}}, {1, {0, 0, 0}}},
        {{0, {0, 3, 4}}, {0, {0, 0.6f, 0.8f}}},
        // Already unit within the tolerance: left exactly as it was.
        {{0.6f, {0.8f, 0.00001f, 0}}, {0.6f, {0.8f, 0.00001f, 0}}},
    };
    for (const auto& c : cases) {
        quaternion q = c.in;
        qt_normalize(&q);
        expect_quaternion_near(q, c.want.w, c.want.axis.x, c.want.axis.y, c.want.axis.z, 1e-7f);
    }
}

TEST_F(QuaternionTest, InvertIsTheNormalisedConjugate)
{
    // The length is 2, so the conjugate (0, 0, 0, -2) divided by the length gives -1. The
    // algebraic inverse would divide by the squared length, 4, and give -0.5.
    quaternion q{0, {0, 0, 2}}, r;
    qt_invert(&r, &q);
    expect_quaternion_near(r, 0, 0, 0, -1);
    for (auto s : sample_rotations()) {
        qt_invert(&q, &s);
        quaternion p;
        qt_multiply(&p, &s, &q);
        expect_same_rotation(p, Eigen::Quaternionf::Identity(), 1e-6f);
    }
}

TEST_F(QuaternionTest, RotationsFromAnglesMatchEigen)
{
    // Already a unit vector: 0.2304 + 0.36 + 0.4096 = 1. Eigen's AngleAxis needs that and does not
    // normalise the axis itself.
    coord3 axis{0.48f, 0.6f, 0.64f};
    // 5.0 is more than half a turn, so w = cos(2.5), about -0.80. The sign-sensitive comparison
    // means the functions must keep that negative w.
    for (float angle : {0.0f, 0.3f, -1.2f, float(M_PI), 5.0f}) {
        Eigen::Quaternionf e(Eigen::AngleAxisf(angle, Eigen::Vector3f(axis.x, axis.y, axis.z)));
        quaternion q;
        qt_rotate(&q, angle, &axis);
        expect_quaternion_near(q, e.w(), e.x(), e.y(), e.z(), 1e-6f);
        qta_angle_axis_to_quat(&q, &axis, angle);
        expect_quaternion_near(q, e.w(), e.x(), e.y(), e.z(), 1e-6f);
        // Takes the sine of the half angle before the cosine.
        qt_quickrot(&q, std::sin(angle / 2), std::cos(angle / 2), &axis);
        expect_quaternion_near(q, e.w(), e.x(), e.y(), e.z(), 1e-6f);

        Eigen::Quaternionf ex(Eigen::AngleAxisf(angle, Eigen::Vector3f::UnitX()));
        Eigen::Quaternionf ey(Eigen::AngleAxisf(angle, Eigen::Vector3f::UnitY()));
        Eigen::Quaternionf ez(Eigen::AngleAxisf(angle, Eigen::Vector3f::UnitZ()));
        // The result is read through the returned pointer, so these three must return the
        // quaternion as well as fill it.
        expect_quaternion_near(*qt_rotatex(&q, angle), ex.w(), ex.x(), ex.y(), ex.z());
        expect_quaternion_near(*qt_rotatey(&q, angle), ey.w(), ey.x(), ey.y(), ey.z());
        expect_quaternion_near(*qt_rotatez(&q, angle), ez.w(), ez.x(), ez.y(), ez.z());
    }
}

TEST_F(QuaternionTest, AngleAxisHasANonNegativeXAndASignedAngle)
{
    coord3 axis;
    // A start value that no correct result leaves in place, so the check for 0 proves the angle
    // was written. The identity has no axis of its own; X is the expected choice.
    double angle = 99;
    quaternion q{1, {0, 0, 0}};
    qta_quat_to_angle_axis(&axis, &angle, &q);
    EXPECT_EQ(angle, 0.0);
    EXPECT_EQ(axis.x, 1.0f);
    EXPECT_EQ(axis.y, 0.0f);
    EXPECT_EQ(axis.z, 0.0f);

    coord3 minus_x{-1, 0, 0};
    // A quarter turn about -X is also a turn of -pi/2 about +X. The second form is expected, since
    // the axis must have a non-negative x.
    qt_rotate(&q, float(M_PI / 2), &minus_x);
    qta_quat_to_angle_axis(&axis, &angle, &q);
    EXPECT_NEAR(angle, -M_PI / 2, 1e-6);
    EXPECT_NEAR(axis.x, 1, 1e-6);

    // Any rotation: the axis and angle rebuild the same rotation as Eigen's.
    for (auto s : sample_rotations()) {
        qta_quat_to_angle_axis(&axis, &angle, &s);
        Eigen::Quaternionf e(Eigen::AngleAxisf(float(angle), Eigen::Vector3f(axis.x, axis.y, axis.z)));
        expect_same_rotation(s, e, 2e-5f);
    }
}

TEST_F(QuaternionTest, ScalarMultiplyRaisesToAPower)
{
    quaternion q;
    qt_rotatez(&q, 1.2f);
    // Scaling the exponent scales the angle: 1.2 * 0.5 = 0.6 radians about the same axis.
    qt_scalar_multiply(&q, 0.5f);
    Eigen::Quaternionf e(Eigen::AngleAxisf(0.6f, Eigen::Vector3f::UnitZ()));
    expect_same_rotation(q, e, 1e-6f);

    // A w a hair above 1 gives the identity, not NaN.
    quaternion over{1.0000001f, {0, 0, 0}};
    // The literal rounds to the next float above 1, about 1.00000012, which is outside the domain
    // of acos.
    qt_scalar_multiply(&over, 3.0f);
    EXPECT_FALSE(std::isnan(over.w));
    expect_quaternion_near(over, 1, 0, 0, 0);
    // A negative input must give 0, where std::sqrt would give NaN.
    EXPECT_EQ(qta_sqrt_f(-4), 0.0);
    EXPECT_EQ(qta_sqrt_f(4), 2.0);
}

TEST_F(QuaternionTest, MatrixConversionsMatchEigenForRowVectors)
{
    for (auto s : sample_rotations()) {
        float m[4][4];
        qt_to_mx(m, &s);
        // Row vectors: our matrix is the transpose of Eigen's column-vector matrix.
        Eigen::Matrix3f r = to_eigen(s).toRotationMatrix();
        // A quarter turn about Z takes the row vector (1,0,0) to (0,1,0), so m[0][1] is 1, while
        // Eigen holds that 1 at r(1, 0).
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[i][j], r(j, i), 2e-6f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(m[3][i], 0.0f);
            EXPECT_EQ(m[i][3], 0.0f);
        }
        EXPECT_EQ(m[3][3], 1.0f);

        quaternion back;
        mx_to_qt(&back, m);
        // q and -q give the same matrix, so the sign is lost on the way and only the rotation can
        // be compared.
        expect_same_rotation(back, to_eigen(s), 2e-6f);
    }
}

TEST_F(QuaternionTest, MatrixToQuaternionTakesTheFirstCandidateReachingHalf)
{
    // A half turn about X: the first candidate is 0, the second 4.
    quaternion q{0, {1, 0, 0}}, back;
    float m[4][4];
    qt_to_mx(m, &q);
    // The candidates sum to 4, so the largest is at least 1 and one of them always reaches a half
    // for a real rotation.
    mx_to_qt(&back, m);
    expect_quaternion_near(back, 0, 1, 0, 0);
    // Half turns about Y and Z go to the third and fourth candidates.
    q = {0, {0, 1, 0}};
    // Nesting the calls relies on qt_to_mx returning the matrix it has just filled.
    mx_to_qt(&back, qt_to_mx(m, &q));
    expect_quaternion_near(back, 0, 0, 1, 0);
    q = {0, {0, 0, 1}};
    mx_to_qt(&back, qt_to_mx(m, &q));
    expect_quaternion_near(back, 0, 0, 0, 1);
    // No candidate (only a matrix of NaNs, the four always sum to 4): the identity.
    float nans[4][4];
    for (auto& row : nans)
        for (float& v : row) v = NAN;
    // Every ordered comparison with NaN is false, so no candidate can be accepted.
    mx_to_qt(&back, nans);
    expect_quaternion_near(back, 1, 0, 0, 0);
}

TEST_F(QuaternionTest, ZeroQuaternionGivesTheIdentityMatrix)
{
    quaternion q{0, {0, 0, 0}};
    float m[4][4];
    // Normalising a zero quaternion would divide zero by zero, so the expected identity is checked
    // exactly, last row and column included.
    qt_to_mx(m, &q);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(m[i][j], i == j ? 1.0f : 0.0f);
}

TEST_F(QuaternionTest, AWholeTurnLeavesPointsWhereTheyAre)
{
    // (-1, 0, 0, 0) is the same rotation as the identity.
    quaternion whole{-1.0f, {0.0f, 0.0f, 0.0f}};
    coord3 p{0.5f, -2.0f, 3.0f};
    coord3 out{};
    qt_xform(&whole, &out, 1, &p);
    // Compared exactly, with no tolerance: a turn with a zero axis must add no rounding error.
    EXPECT_EQ(out.x, p.x);
    EXPECT_EQ(out.y, p.y);
    EXPECT_EQ(out.z, p.z);
}

TEST_F(QuaternionTest, XformRotatesPointsInPlace)
{
    std::vector<coord3> pts = {{1, 0, 0}, {0.5f, -2, 3}, {0, 0, 0}, {-7, 1.5f, 0.25f}};
    for (auto s : sample_rotations()) {
        std::vector<coord3> out(pts.size()), in_place = pts;
        // The return value is the number of points. The literal 4 here and in the qt_xformi checks
        // below must change along with pts.
        EXPECT_EQ(qt_xform(&s, out.data(), int32_t(pts.size()), const_cast<coord3*>(pts.data())), 4);
        qt_xform(&s, in_place.data(), int32_t(in_place.size()), in_place.data());
        for (size_t i = 0; i < pts.size(); ++i) {
            Eigen::Vector3f e = to_eigen(s) * Eigen::Vector3f(pts[i].x, pts[i].y, pts[i].z);
            EXPECT_NEAR(out[i].x, e.x(), 1e-5f);
            EXPECT_NEAR(out[i].y, e.y(), 1e-5f);
            EXPECT_NEAR(out[i].z, e.z(), 1e-5f);
            // Turning points in place must give the same bytes as writing to a separate array.
            EXPECT_EQ(0, memcmp(&out[i], &in_place[i], sizeof(coord3)));
        }
        quaternion qi;
        qt_invert(&qi, &s);
        std::vector<coord3> with_inverse(pts.size());
        // The caller supplies the inverse, and the result must match qt_xform to the last bit.
        qt_xformi(&s, &qi, with_inverse.data(), 4, const_cast<coord3*>(pts.data()));
        EXPECT_EQ(0, memcmp(with_inverse.data(), out.data(), sizeof(coord3) * 4));
    }
}

TEST_F(QuaternionTest, AlignTurnsOneVectorOntoAnother)
{
    coord3 x{1, 0, 0};
    quaternion r;
    qt_align(&r, &x, &x);
    expect_quaternion_near(r, 1, 0, 0, 0);

    coord3 y{0, 1, 0}, out;
    qt_align(&r, &x, &y);
    qt_xform(&r, &out, 1, &x);
    EXPECT_NEAR(out.x, 0, 1e-6);
    EXPECT_NEAR(out.y, 1, 1e-6);

    // Opposite vectors: a half turn about an axis perpendicular to a.
    struct Case {
        coord3 a;
    } opposite[] = {{{1, 0, 0}}, {{0, 0, 1}}, {{0.57735027f, 0.57735027f, 0.57735027f}},
                    {{0.6f, 0, -0.8f}}};
    for (const auto& c : opposite) {
        // Here a + b is zero and many perpendicular axes would do, so the checks ask only for w of
        // 0, unit length and a zero dot product with a.
        coord3 a = c.a, b{-a.x, -a.y, -a.z};
        qt_align(&r, &a, &b);
        EXPECT_EQ(r.w, 0.0f);
        EXPECT_NEAR(std::sqrt(r.axis.x * r.axis.x + r.axis.y * r.axis.y + r.axis.z * r.axis.z), 1.0f, 1e-6f);
        EXPECT_NEAR(r.axis.x * a.x + r.axis.y * a.y + r.axis.z * a.z, 0.0f, 1e-6f);
    }

    // Nearly opposite (a + b shorter than the tolerance): still a unit half turn
    // that takes a onto b.
    coord3 a{1, 0, 0}, b{-1, 0.00005f, 0};
    // The sum a + b is (0, 0.00005, 0), short but not zero, so this differs from the exact
    // opposites above.
    qt_align(&r, &a, &b);
    EXPECT_NEAR(r.w * r.w + r.axis.x * r.axis.x + r.axis.y * r.axis.y + r.axis.z * r.axis.z, 1.0f, 1e-6f);
    qt_xform(&r, &out, 1, &a);
    EXPECT_NEAR(out.x, -1, 1e-4);
}

TEST_F(QuaternionTest, Align2TurnsFrameOntoFrameAndRefusesBadFrames)
{
    coord3 same[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Filled with nines so that the identity check below fails if nothing is written.
    quaternion r{9, {9, 9, 9}};
    EXPECT_EQ(qt_align2(&r, same, same), 1);
    expect_quaternion_near(r, 1, 0, 0, 0);

    // Any rotated frame: each a[i] goes onto b[i].
    auto samples = sample_rotations();
    for (size_t k = 0; k + 1 < samples.size(); ++k) {
        coord3 a[3], b[3];
        // Rotating the standard axes gives a right-handed orthonormal frame, which qt_align2 must
        // accept.
        qt_xform(&samples[k], a, 3, same);
        qt_xform(&samples[k + 1], b, 3, same);
        ASSERT_EQ(qt_align2(&r, a, b), 1);
        coord3 turned[3];
        qt_xform(&r, turned, 3, a);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(turned[i].x, b[i].x, 1e-5f);
            EXPECT_NEAR(turned[i].y, b[i].y, 1e-5f);
            EXPECT_NEAR(turned[i].z, b[i].z, 1e-5f);
        }
    }

    quaternion untouched{2, {3, 4, 5}};
    // X cross Y is +Z, but this frame has -Z. It is a mirror image that no rotation can reach, so
    // it is refused on either side.
    coord3 left[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
    r = untouched;
    EXPECT_EQ(qt_align2(&r, same, left), 0);
    EXPECT_EQ(qt_align2(&r, left, same), 0);
    coord3 with_zero[3] = {{1, 0, 0}, {0, 0.00001f, 0}, {0, 0, 1}};
    EXPECT_EQ(qt_align2(&r, with_zero, same), 0);
    // One check covers the three refusals: none of them may have written to r.
    EXPECT_EQ(0, memcmp(&r, &untouched, sizeof r));
}

TEST_F(QuaternionTest, TwistSplitsIntoSwingAfterTwist)
{
    coord3 y{0, 1, 0};
    quaternion q, twist, swing;
    qt_rotatey(&q, 0.7f);
    // The whole turn is about Y, so all of it belongs to the twist and the swing is the identity.
    qt_twist(&twist, &swing, &q, &y);
    expect_quaternion_near(swing, 1, 0, 0, 0);
    expect_quaternion_near(twist, q.w, q.axis.x, q.axis.y, q.axis.z);

    for (auto s : sample_rotations()) {
        // Skips samples almost wholly along Y, such as the half turn (0, 0, 1, 0). Past 0.999 the
        // other three components together are shorter than about 0.045.
        if (std::fabs(s.axis.y) > 0.999f) continue;
        qt_twist(&twist, &swing, &s, &y);
        quaternion product;
        // The second factor acts first, so this product twists and then swings.
        qt_multiply(&product, &swing, &twist);
        expect_same_rotation(product, to_eigen(s), 1e-5f);
        // The twist turns about the axis only.
        EXPECT_NEAR(twist.axis.x, 0, 1e-5f);
        EXPECT_NEAR(twist.axis.z, 0, 1e-5f);
    }
}

TEST_F(QuaternionTest, MultmatrixPremultipliesTheRotation)
{
    // Not symmetric and with a translation in the last row, so a wrong multiplication order or a
    // lost translation shows up.
    float before[4][4] = {{1, 2, 3, 0}, {0, 1, 4, 0}, {5, 6, 0, 0}, {7, 8, 9, 1}};
    mx_load(before);
    quaternion identity{1, {0, 0, 0}};
    qt_multmatrix(&identity);
    float after[4][4];
    mx_get(after);
    EXPECT_EQ(0, memcmp(before, after, sizeof before));

    for (auto s : sample_rotations()) {
        mx_load(before);
        qt_multmatrix(&s);
        mx_get(after);
        float r[4][4];
        qt_to_mx(r, &s);
        // qt_multmatrix changed the current matrix, so it is loaded again before the same rotation
        // is applied through mx_multiply for the expected result.
        mx_load(before);
        mx_multiply(r);
        float want[4][4];
        mx_get(want);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(after[i][j], want[i][j], 1e-5f);
    }
}

}  // namespace
