// Fixed-point quaternions: exact results where the arithmetic rules fix them, and
// agreement with the float quaternions within a few units elsewhere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "em_error_mgr.h"
#include "qt_quaternion.h"
#include "um_matrix.h"
#include "uq_quaternion.h"
#include "tv_test_support.h"

namespace {

// Checks quaternion arithmetic on 16-bit parts in which 16384 stands for 1.0, so a part runs from
// -2 to just under 2. Where the rounding rules settle a result, the tests ask for it to the unit
// through expect_uq. Elsewhere sample_rotations supplies unit quaternions, and the float functions
// or a round trip give the values to come near, within a tolerance in units. The program state is
// reset before each test, so an error raised in one should not decide another.
class UnitQuaternionTest : public ::testing::Test {
protected:
    void SetUp() override { tv_test_reset_program_state(); }
};

// Arguments are raw units, not floats. A mismatch is reported at the lines in here, so a failing
// call has to be found by its test and values.
void expect_uq(const uq_quaternion& q, int w, int x, int y, int z)
{
    EXPECT_EQ(q.w, w);
    EXPECT_EQ(q.axis.x, x);
    EXPECT_EQ(q.axis.y, y);
    EXPECT_EQ(q.axis.z, z);
}

// The tolerance is in units and holds for each part separately, not for the length of the
// difference.
void expect_uq_near(const uq_quaternion& q, int w, int x, int y, int z, int tol)
{
    EXPECT_NEAR(q.w, w, tol);
    EXPECT_NEAR(q.axis.x, x, tol);
    EXPECT_NEAR(q.axis.y, y, tol);
    EXPECT_NEAR(q.axis.z, z, tol);
}

// The fixed seed repeats the same 40 unit quaternions on every run, with w of either sign.
std::vector<quaternion> sample_rotations()
{
    std::vector<quaternion> out;
    std::mt19937 gen(77);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (int i = 0; i < 40; ++i) {
        quaternion q{d(gen), {d(gen), d(gen), d(gen)}};
        float n = std::sqrt(q.w * q.w + q.axis.x * q.axis.x + q.axis.y * q.axis.y + q.axis.z * q.axis.z);
        out.push_back({q.w / n, {q.axis.x / n, q.axis.y / n, q.axis.z / n}});
    }
    return out;
}

TEST_F(UnitQuaternionTest, FloatConversionTruncatesTowardZeroAndWraps)
{
    // A value is scaled by 16384, cut toward zero and kept to its low 16 bits: 0.99999 gives
    // 16383.8 and so 16383, while 3.0 gives 49152, which wraps to 49152 - 65536 = -16384.
    struct Case {
        float value;
        int16_t unit;
    } cases[] = {{1.0f, 16384}, {-0.99999f, -16383}, {2.0f, -32768}, {-1.0f, -16384}, {0.5f, 8192},
                 {0.99999f, 16383}, {-0.00001f, 0}, {1.99999f, 32767}, {3.0f, -16384}, {NAN, 0}};
    for (auto c : cases) EXPECT_EQ(uq_float_to_unit_f(c.value), c.unit) << c.value;
    EXPECT_EQ(uq_unit_to_float_f(16384), 1.0f);
    EXPECT_EQ(uq_unit_to_float_f(-8192), -0.5f);

    quaternion f[2] = {{1, {0, 0, 0}}, {-0.99999f, {2.0f, 0.5f, -0.25f}}};
    uq_quaternion u[2];
    EXPECT_EQ(uq_convert_float_to_unit_array(u, f, 2), 2);
    expect_uq(u[0], 16384, 0, 0, 0);
    expect_uq(u[1], -16383, -32768, 8192, -4096);
    quaternion back[2];
    EXPECT_EQ(uq_convert_unit_to_float_array(back, u, 2), 2);
    EXPECT_EQ(back[0].w, 1.0f);
    // The 2.0 that went in comes back as -2.0, because 32768 had already wrapped to -32768.
    EXPECT_EQ(back[1].axis.x, -2.0f);
    EXPECT_EQ(back[1].axis.z, -0.25f);
}

// The array conversion takes whole quaternions at a time; every value must still come
// out as the value-by-value rule gives it, beyond 32 bits and NaN included, whatever
// its neighbours in the quaternion are.
TEST_F(UnitQuaternionTest, ArrayConversionGivesEveryValueAsTheValueByValueRule)
{
    // The values crowd the integer limits after scaling: 131072 × 16384 is exactly 2^31, and 2^63
    // lies between 5.6e14 and 5.7e14 times 16384.
    const float awkward[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.99999f, -0.00001f, 2.0f, 3.0f, 4.0f, -4.0f,
                             131071.99f, 131072.0f, -131072.0f, 131072.01f, 1.0e9f, -1.0e9f, 5.0e14f,
                             -5.0e14f, 5.6e14f, 5.7e14f, 1.0e30f, -1.0e30f, INFINITY, -INFINITY, NAN,
                             std::nextafter(131072.0f, 0.0f), std::nextafter(-131072.0f, 0.0f), 1.0e-40f};
    std::vector<quaternion> f;
    // Every pair of awkward values shares a quaternion, so a value that needs special handling
    // sits beside ordinary ones and other awkward ones.
    for (float a : awkward)
        for (float b : awkward) f.push_back({a, {b, a == b ? 0.5f : -b, 0.25f}});
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> d(-2.5f, 2.5f);
    for (int i = 0; i < 4000; ++i) f.push_back({d(gen), {d(gen), d(gen), d(gen)}});
    std::vector<uq_quaternion> u(f.size());
    ASSERT_EQ(uq_convert_float_to_unit_array(u.data(), f.data(), int32_t(f.size())), int32_t(f.size()));
    for (size_t i = 0; i < f.size(); ++i) {
        const float v[4] = {f[i].w, f[i].axis.x, f[i].axis.y, f[i].axis.z};
        const int16_t got[4] = {u[i].w, u[i].axis.x, u[i].axis.y, u[i].axis.z};
        // ASSERT stops at the first wrong value, which keeps one broken rule from printing
        // thousands of failures.
        for (int k = 0; k < 4; ++k) ASSERT_EQ(got[k], uq_float_to_unit_f(v[k])) << v[k] << " in quaternion " << i;
    }
}

TEST_F(UnitQuaternionTest, MultiplyFollowsTheFixedPointRules)
{
    uq_quaternion identity{16384, {0, 0, 0}}, r;
    // Not a unit quaternion on purpose: multiplying by 16384 and shifting right by 14 must give
    // back any part unchanged, whatever the length.
    uq_quaternion odd{-12345, {321, -7, 16001}};
    uq_multiply(&r, &odd, &identity);
    expect_uq(r, -12345, 321, -7, 16001);

    uq_quaternion quarter{11585, {0, 0, 11585}};
    uq_multiply(&r, &quarter, &quarter);
    // Each product is shifted before the sum: 11585 × 11585 >> 14 is 8191, and twice that is
    // 16382. Adding first and shifting once would give 16383.
    expect_uq(r, 0, 0, 0, 16382);

    // Each product rounds toward minus infinity: -1 × 16383 >> 14 is -1, not 0.
    uq_quaternion a{-1, {1, 0, 0}}, b{16383, {0, 0, 0}};
    uq_multiply(&r, &a, &b);
    // The x part, 1 × 16383 >> 14, falls to 0 under the same rule that takes the w part to -1.
    expect_uq(r, -1, 0, 0, 0);

    // The output may be either input.
    uq_quaternion p{11585, {11585, 0, 0}}, q{11585, {0, 0, 11585}}, separate;
    // The result in a separate output is the reference for both in-place calls; writing a part
    // before all the inputs were read would make them differ.
    uq_multiply(&separate, &p, &q);
    uq_quaternion in_a = p, in_b = q;
    uq_multiply(&in_a, &in_a, &q);
    uq_multiply(&in_b, &p, &in_b);
    EXPECT_EQ(0, memcmp(&in_a, &separate, sizeof separate));
    EXPECT_EQ(0, memcmp(&in_b, &separate, sizeof separate));

    // The Hamilton product, as the float one gives it, within the rounding.
    auto samples = sample_rotations();
    for (size_t i = 0; i + 1 < samples.size(); ++i) {
        uq_quaternion ua, ub;
        uq_convert_float_to_unit(&ua, &samples[i]);
        uq_convert_float_to_unit(&ub, &samples[i + 1]);
        quaternion fa, fb, fr;
        // The float factors are made from the rounded units, so the comparison measures only the
        // multiplication and not the loss in conversion.
        uq_convert_unit_to_float(&fa, &ua);
        uq_convert_unit_to_float(&fb, &ub);
        qt_multiply(&fr, &fa, &fb);
        uq_multiply(&r, &ua, &ub);
        // Four products a part, each off by less than one unit, and the cast's own truncation of
        // less than one keep the difference under 5.
        expect_uq_near(r, int(fr.w * 16384), int(fr.axis.x * 16384), int(fr.axis.y * 16384),
                       int(fr.axis.z * 16384), 5);
    }
}

TEST_F(UnitQuaternionTest, NormalizeQuickAndThroughFloat)
{
    struct Case {
        uq_quaternion in, want;
    } quick[] = {
        {{0, {0, 0, 0}}, {0, {0, 0, 0}}},
        {{16384, {0, 0, 1}}, {16384, {0, 0, 1}}},
        {{8192, {0, 0, 0}}, {16384, {0, 0, 0}}},
        {{1, {1, 0, 0}}, {1, {1, 0, 0}}},  // the squares vanish: treated as zero
        {{0, {0, 0, -8192}}, {0, {0, 0, -16384}}},
        // Longer than about 1.4: a 16-bit sum of the squares would wrap negative.
        {{20000, {20000, 0, 0}}, {11585, {11585, 0, 0}}},
    };
    // Only the over-long case has a tolerance. Its squares come to 24414 + 24414 = 48828, past the
    // 16-bit limit of 32767, and its length of about 1.73 brings 20000 down to 11585.
    for (const auto& c : quick) {
        uq_quaternion q = c.in;
        uq_normalize_quick(&q);
        expect_uq_near(q, c.want.w, c.want.axis.x, c.want.axis.y, c.want.axis.z, c.in.w == 20000 ? 2 : 0);
    }

    uq_quaternion q{8192, {0, 0, 0}};
    uq_normalize(&q);
    expect_uq(q, 16384, 0, 0, 0);
    // No snap of a negative w as the float form has.
    q = {-16384, {0, 0, 0}};
    uq_normalize(&q);
    expect_uq(q, -16384, 0, 0, 0);
    // A zero quaternion has no direction to scale, so it must stay zero and not be divided by its
    // length.
    q = {0, {0, 0, 0}};
    uq_normalize(&q);
    expect_uq(q, 0, 0, 0, 0);
}

TEST_F(UnitQuaternionTest, InvertAndTheZeroQuaternion)
{
    uq_quaternion q{11585, {0, 0, 11585}}, r;
    uq_invert(&r, &q);
    expect_uq(r, 11585, 0, 0, -11585);
    // Inverted in place, so the output is also the input.
    uq_quaternion half{0, {16384, 0, 0}};
    uq_invert(&half, &half);
    expect_uq(half, 0, -16384, 0, 0);
    // Must come before the zero case below, which sets the error.
    EXPECT_FALSE(em_error_occurred_f());

    uq_quaternion zero{0, {0, 0, 0}};
    // Zero has no inverse: the caller gets the identity as a usable result, and the error tells
    // that it was not a real one.
    uq_invert(&r, &zero);
    expect_uq(r, 16384, 0, 0, 0);
    EXPECT_TRUE(em_error_occurred_f());
}

TEST_F(UnitQuaternionTest, RotationsFromAngles)
{
    uq_quaternion q;
    // The parts come from half the angle: a turn of π gives cos 90° = 0 and sin 90° = 16384.
    uq_rotatez(&q, float(M_PI));
    expect_uq(q, 0, 0, 0, 16384);
    uq_rotatex(&q, float(M_PI / 2));
    expect_uq(q, 11585, 11585, 0, 0);
    uq_rotatey(&q, float(-M_PI / 2));
    // sin(-45°) is -11585.24 units and must give -11585; rounding down, as the products do, would
    // give -11586.
    expect_uq(q, 11585, 0, -11585, 0);
    uq_rotatez(&q, 0);
    expect_uq(q, 16384, 0, 0, 0);

    UN_COORD3 z{0, 0, 16384};
    uq_rotate(&q, float(M_PI), &z);
    expect_uq(q, 0, 0, 0, 16384);
    UN_COORD3 diagonal{11585, 0, -11585};
    uq_rotate(&q, float(M_PI / 2), &diagonal);
    // sin 45° is 11585; 11585 × 11585 >> 14 = 8191, and the negative one rounds down.
    expect_uq(q, 11585, 8191, 0, -8192);

    UN_COORD3 y{0, 16384, 0};
    // The two numbers are already the cosine and sine of the half angle, here 45°, so the result
    // is a quarter turn about y.
    uq_quickrot(&q, 11585, 11585, &y);
    expect_uq(q, 11585, 0, 11585, 0);
}

TEST_F(UnitQuaternionTest, MatrixOfAQuaternion)
{
    int16_t m[4][4];
    uq_quaternion identity{16384, {0, 0, 0}};
    uq_to_mx(m, &identity);
    EXPECT_EQ(0, memcmp(m, um_id_matrix, sizeof m));

    uq_quaternion quarter{11585, {0, 0, 11585}};
    uq_to_mx(m, &quarter);
    // With each product at 8191, the diagonal is 16384 - 2 × 8191 = 2 and the off-diagonal 2 ×
    // 8191 = 16382. The positive one stands in row 0, so the rows hold the turned axes.
    const int16_t want[4][4] = {{2, 16382, 0, 0}, {-16382, 2, 0, 0}, {0, 0, 16384, 0}, {0, 0, 0, 16384}};
    EXPECT_EQ(0, memcmp(m, want, sizeof m));

    // The layout of the float matrix, within the rounding.
    for (auto s : sample_rotations()) {
        uq_quaternion u;
        uq_convert_float_to_unit(&u, &s);
        quaternion f;
        uq_convert_unit_to_float(&f, &u);
        float fm[4][4];
        qt_to_mx(fm, &f);
        uq_to_mx(m, &u);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(m[i][j], fm[i][j] * 16384, 8) << i << j;
    }
}

TEST_F(UnitQuaternionTest, QuaternionOfAMatrix)
{
    // In a half turn the diagonal sums to -16384, which makes w zero. The axis cannot then be
    // found by dividing by w, and each of these cases has a different largest axis part.
    struct Case {
        int16_t diagonal[3];
        uq_quaternion want;
    } half_turns[] = {
        {{16384, 16384, 16384}, {16384, {0, 0, 0}}},
        {{16384, -16384, -16384}, {0, {16384, 0, 0}}},
        {{-16384, 16384, -16384}, {0, {0, 16384, 0}}},
        {{-16384, -16384, 16384}, {0, {0, 0, 16384}}},
    };
    for (const auto& c : half_turns) {
        int16_t m[4][4] = {};
        for (int i = 0; i < 3; ++i) m[i][i] = c.diagonal[i];
        m[3][3] = 16384;
        uq_quaternion r;
        um_to_qt(&r, m);
        expect_uq(r, c.want.w, c.want.axis.x, c.want.axis.y, c.want.axis.z);
    }

    for (auto s : sample_rotations()) {
        // A quaternion and its negative make the same matrix, so the sign is lost; the samples are
        // turned to positive w, the one the conversion gives back.
        if (s.w < 0) s = {-s.w, {-s.axis.x, -s.axis.y, -s.axis.z}};
        // The first branch divides by 4w: keep w large enough that the matrix's
        // rounding stays within a few units.
        if (s.w < 0.5f) continue;
        uq_quaternion u, r;
        uq_convert_float_to_unit(&u, &s);
        int16_t m[4][4];
        uq_to_mx(m, &u);
        um_to_qt(&r, m);
        expect_uq_near(r, u.w, u.axis.x, u.axis.y, u.axis.z, 8);
    }
}

TEST_F(UnitQuaternionTest, AlignTwistAndXform)
{
    UN_COORD3 x{16384, 0, 0}, y{0, 16384, 0};
    uq_quaternion r;
    uq_align(&r, &x, &y);
    // The shortest turn from x to y is 90° about z, so w and z are both the 45° value, 11585.
    expect_uq(r, 11585, 0, 0, 11585);
    UN_COORD3 minus_x{-16384, 0, 0};
    // Opposite directions have no single shortest turn. Any axis at right angles to x would serve,
    // so the test asks for a half turn without fixing which of y or z it uses.
    uq_align(&r, &x, &minus_x);
    EXPECT_EQ(r.w, 0);
    EXPECT_EQ(r.axis.x, 0);
    EXPECT_EQ(std::abs(r.axis.y) + std::abs(r.axis.z), 16384);

    uq_quaternion q, twist, swing;
    uq_rotatey(&q, 0.7f);
    uq_twist(&twist, &swing, &q, &y);
    // The turn is wholly about y, so the twist takes all of it and the swing is left as the
    // identity.
    expect_uq_near(swing, 16384, 0, 0, 0, 1);
    expect_uq_near(twist, q.w, q.axis.x, q.axis.y, q.axis.z, 1);

    uq_quaternion tilted{14189, {4096, 6000, 4000}};
    uq_normalize(&tilted);
    uq_twist(&twist, &swing, &tilted, &y);
    uq_quaternion product;
    // The order matters: swing times twist rebuilds the rotation, with the twist the right-hand
    // factor.
    uq_multiply(&product, &swing, &twist);
    expect_uq_near(product, tilted.w, tilted.axis.x, tilted.axis.y, tilted.axis.z, 4);
    EXPECT_NEAR(twist.axis.x, 0, 1);
    EXPECT_NEAR(twist.axis.z, 0, 1);

    UN_COORD3 pts[3] = {{16384, 0, 0}, {-123, 4567, 8910}, {0, 0, 0}};
    UN_COORD3 out[3];
    uq_quaternion identity{16384, {0, 0, 0}};
    uq_xform(&identity, out, 3, pts);
    EXPECT_EQ(0, memcmp(out, pts, sizeof pts));

    uq_quaternion quarter_z{11585, {0, 0, 11585}};
    UN_COORD3 in_place[3];
    memcpy(in_place, pts, sizeof pts);
    // A quarter turn about z takes (x, y) to (-y, x), so (-123, 4567, 8910) becomes about (-4567,
    // -123, 8910).
    uq_xform(&quarter_z, out, 3, pts);
    uq_xform(&quarter_z, in_place, 3, in_place);
    EXPECT_EQ(0, memcmp(out, in_place, sizeof out));
    EXPECT_NEAR(out[0].x, 0, 4);
    EXPECT_NEAR(out[0].y, 16384, 4);
    EXPECT_NEAR(out[1].x, -4567, 4);
    EXPECT_NEAR(out[1].y, -123, 4);
    EXPECT_NEAR(out[1].z, 8910, 4);
    uq_quaternion qi;
    uq_invert(&qi, &quarter_z);
    // Given the inverse ready-made, this form must match uq_xform byte for byte, not just closely.
    uq_xformi(&quarter_z, &qi, in_place, 3, pts);
    EXPECT_EQ(0, memcmp(out, in_place, sizeof out));
}

TEST_F(UnitQuaternionTest, MultmatrixKeepsTheLastMatrixAndTheTranslation)
{
    um_initialize();
    // The halved y row shows up a product taken in the wrong order, and the last row is a
    // translation to be preserved.
    const int16_t start[4][4] = {{16384, 0, 0, 0}, {0, 8192, 0, 0}, {0, 0, 16384, 0}, {100, -200, 300, 16384}};
    // The same quaternion comes twice running, then another, then the first again, so a matrix
    // kept from an earlier call must not be used for a different quaternion.
    uq_quaternion qs[] = {{11585, {0, 0, 11585}}, {11585, {0, 0, 11585}}, {14189, {8192, 0, 0}},
                          {11585, {0, 0, 11585}}, {16384, {0, 0, 0}}};
    for (auto q : qs) {
        um_load(const_cast<int16_t (*)[4]>(start));
        uq_multmatrix(&q);
        int16_t got[4][4];
        um_get(got);

        int16_t r[4][4];
        uq_to_mx(r, &q);
        um_load(const_cast<int16_t (*)[4]>(start));
        um_multiply(r);
        int16_t want[4][4];
        um_get(want);
        EXPECT_EQ(0, memcmp(got, want, sizeof got));
        // The rotation's own last row is 0, 0, 0, 16384, so multiplying it onto the loaded matrix
        // leaves that matrix's translation as it was.
        EXPECT_EQ(0, memcmp(got[3], start[3], sizeof got[3]));
    }
}

}  // namespace
