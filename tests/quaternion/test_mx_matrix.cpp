// The float matrix stack, the inverse (checked against Eigen), axis alignment and
// the 3×3 transforms.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <cstring>
#include <random>

#include "em_error_mgr.h"
#include "mx_matrix.h"
#include "qt_quaternion.h"
#include "tv_test_support.h"

namespace {

// Drives the shared float matrix stack and checks it mostly by where it sends points, since that
// exposes the order of multiplication. Matrices act on row vectors: a stack call puts its
// transform in front of the top, so the latest call reaches a point first, whereas the 3×3
// functions append theirs and act last. Refused calls must leave the level or the output as it
// was, and stack errors are read from the shared error manager. Inverses and alignments are
// verified with Eigen, and exact copies or aliased calls by comparing bytes.
class MatrixStackTest : public ::testing::Test {
protected:
    void SetUp() override { tv_test_reset_program_state(); }
};

// Shows where the current top sends one point, without changing the stack.
coord3 xform_one(coord3 p)
{
    coord3 out;
    mx_xform(&out, 1, &p);
    return out;
}

void expect_point_near(coord3 p, float x, float y, float z, float tol = 1e-6f)
{
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

// The message is fetched only when an error is pending; with none the answer is false. The text
// must match in full.
bool last_error_is(const char* text)
{
    char message[256];
    return em_error_occurred_f() && strcmp(em_error_message_get(message, sizeof message), text) == 0;
}

TEST_F(MatrixStackTest, StartsAtLevelZeroWithTheIdentity)
{
    EXPECT_EQ(mx_top_of_stack_get_f(), 0);
    float m[4][4];
    mx_get(m);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(m[i][j], i == j ? 1.0f : 0.0f);
}

TEST_F(MatrixStackTest, PushAndPopStopAtTheEndsWithOneReport)
{
    // A top that differs from the identity lets the check after the pushes tell a copied level
    // from a fresh one.
    mx_translate(1, 2, 3);
    // Level 0 is in use from the start, so 99 pushes reach level 99, the last of the 100.
    for (int i = 0; i < 99; ++i) mx_push();
    EXPECT_EQ(mx_top_of_stack_get_f(), 99);
    EXPECT_FALSE(em_error_occurred_f());
    expect_point_near(xform_one({0, 0, 0}), 1, 2, 3);  // each push copies the top

    mx_push();
    EXPECT_EQ(mx_top_of_stack_get_f(), 99);
    EXPECT_EQ(em_error_count_get_f(), 1);
    EXPECT_TRUE(last_error_is("Matrix stack overflow"));

    // Without this reset the underflow below would bring the count to 2.
    em_error_reset();
    mx_top_of_stack_set(0);
    mx_pop();
    EXPECT_EQ(mx_top_of_stack_get_f(), 0);
    EXPECT_EQ(em_error_count_get_f(), 1);
    EXPECT_TRUE(last_error_is("Matrix stack underflow"));
}

TEST_F(MatrixStackTest, PopRestoresThePreviousTop)
{
    mx_push();
    // The scale touches the pushed copy alone, which is why the pop brings the unscaled points
    // back.
    mx_scale(2, 2, 2);
    expect_point_near(xform_one({1, 1, 1}), 2, 2, 2);
    mx_pop();
    expect_point_near(xform_one({1, 1, 1}), 1, 1, 1);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(MatrixStackTest, LevelOutsideTheStackIsRefused)
{
    // Starting at level 1 tells a refusal from clamping: -1 clamped into range would give 0, and
    // 100 would give 99.
    mx_push();
    mx_top_of_stack_set(100);
    EXPECT_EQ(mx_top_of_stack_get_f(), 1);
    EXPECT_TRUE(em_error_occurred_f());
    // Clears the first error so that the second check can be met only by the call with -1.
    em_error_reset();
    mx_top_of_stack_set(-1);
    EXPECT_EQ(mx_top_of_stack_get_f(), 1);
    EXPECT_TRUE(em_error_occurred_f());
}

TEST_F(MatrixStackTest, NewTransformsActFirst)
{
    mx_translate(1, 2, 3);
    mx_rotate(90, 2);
    // The rotation acts first and leaves the origin in place, then the translation moves it to 1,
    // 2, 3.
    expect_point_near(xform_one({0, 0, 0}), 1, 2, 3);

    mx_identity();
    mx_rotate(90, 2);
    mx_translate(1, 2, 3);
    // Here the origin is first moved to 1, 2, 3, and the quarter turn about Z then takes x, y to
    // -y, x, which gives -2, 1, 3.
    expect_point_near(xform_one({0, 0, 0}), -2, 1, 3, 1e-6f);
}

TEST_F(MatrixStackTest, RotateMatchesTheQuaternionRotations)
{
    mx_rotate(90, 2);
    expect_point_near(xform_one({1, 0, 0}), 0, 1, 0);

    for (int16_t axis = 0; axis < 3; ++axis) {
        for (float degrees : {30.0f, -135.0f, 270.0f}) {
            mx_identity();
            mx_rotate(degrees, axis);
            float m[4][4];
            mx_get(m);
            quaternion q;
            // mx_rotate takes degrees, but the quaternion rotations take radians.
            float radians = float(degrees * QT_DEGREES_TO_RADIANS);
            if (axis == 0) qt_rotatex(&q, radians);
            if (axis == 1) qt_rotatey(&q, radians);
            if (axis == 2) qt_rotatez(&q, radians);
            float r[4][4];
            qt_to_mx(r, &q);
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) EXPECT_NEAR(m[i][j], r[i][j], 1e-6f);
        }
    }

    // Sixteen entries without symmetry make a stray write or a transpose visible. Axis 5 does not
    // exist, so the top must stay the same to the bit.
    float before[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 1, 2, 3}, {4, 5, 6, 7}};
    mx_load(before);
    mx_rotate(45, 5);
    float after[4][4];
    mx_get(after);
    EXPECT_EQ(0, memcmp(before, after, sizeof before));
}

TEST_F(MatrixStackTest, ArbitraryRotateAndTripleRotate)
{
    coord3 axis{0, 0, 1};
    // The angle is in radians here, unlike the degrees of mx_rotate and mx_rotate_triple.
    mx_arbitrary_rotate(float(M_PI / 2), &axis);
    expect_point_near(xform_one({1, 0, 0}), 0, 1, 0);

    // Code 12 applies X, then Y, then Z to the stack, so Z acts first on a point.
    coord3 angles{90, 90, 90};
    mx_identity();
    mx_rotate_triple(&angles, 12);
    float triple[4][4];
    mx_get(triple);
    mx_identity();
    mx_rotate(90, 0);
    mx_rotate(90, 1);
    mx_rotate(90, 2);
    float calls[4][4];
    mx_get(calls);
    // Compared by bytes, so the triple has to give the same rounding as the three single calls and
    // not merely a close result.
    EXPECT_EQ(0, memcmp(triple, calls, sizeof triple));

    mx_identity();
    // Code 13 reads as axes 0, 1, 3, which is not one of the six orders, so the identity stays on
    // top.
    mx_rotate_triple(&angles, 13);
    float none[4][4];
    mx_get(none);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(none[i][j], i == j ? 1.0f : 0.0f);
}

TEST_F(MatrixStackTest, XformMayWorkInPlace)
{
    mx_scale(2, 3, 4);
    mx_translate(1, 1, 1);
    coord3 pts[2] = {{1, 1, 1}, {0, -1, 2}};
    // Source and destination are the same array, so a point's coordinates must all be read before
    // its result is stored. The return value is the number of points.
    EXPECT_EQ(mx_xform(pts, 2, pts), 2);
    // The translation acts first: 1, 1, 1 becomes 2, 2, 2 and is then scaled by 2, 3, 4 to 4, 6,
    // 8.
    expect_point_near(pts[0], 4, 6, 8);
    expect_point_near(pts[1], 2, 0, 12);
}

TEST_F(MatrixStackTest, InvertMatchesEigenAndRefusesSingular)
{
    float scale[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}};
    float out[4][4];
    ASSERT_EQ(mx_invert(out, scale), 1);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(out[i][j], i == j ? (i < 3 ? 0.5f : 1.0f) : 0.0f);

    // The determinant is 1e-5, not zero, yet the matrix counts as singular.
    float tiny[4][4] = {{1e-5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    float untouched[4][4];
    // Known values from 0 to 15 show whether a refused inversion wrote anything to its output.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out[i][j] = untouched[i][j] = float(i * 4 + j);
    EXPECT_EQ(mx_invert(out, tiny), 0);
    EXPECT_EQ(0, memcmp(out, untouched, sizeof out));

    std::mt19937 gen(99);
    std::uniform_real_distribution<float> d(-3.0f, 3.0f);
    int checked = 0;
    while (checked < 30) {
        float m[4][4];
        Eigen::Matrix4f e;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) e(i, j) = m[i][j] = d(gen);
        // Matrices near singular are skipped without being counted, because their inverses magnify
        // rounding beyond the tolerance. The loop goes on until 30 have passed.
        if (std::fabs(e.determinant()) < 0.5f) continue;
        ASSERT_EQ(mx_invert(out, m), 1);
        Eigen::Matrix4f inv = e.inverse();
        // The tolerance grows with the entry: 1e-4 near zero, 5e-4 for an entry of 4.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(out[i][j], inv(i, j), 1e-4f * (1 + std::fabs(inv(i, j))));
        // In place too.
        float copy[4][4];
        mx_copy(copy, m);
        // With source and destination the same, the inverse must still match the separate call bit
        // for bit.
        ASSERT_EQ(mx_invert(copy, copy), 1);
        EXPECT_EQ(0, memcmp(copy, out, sizeof out));
        ++checked;
    }
}

TEST_F(MatrixStackTest, AlignPutsDirectionInTheAxisColumn)
{
    float m[4][4];
    coord3 z{0, 0, 1};
    mx_align(m, &z, 2);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(m[i][j], i == j ? 1.0f : 0.0f);

    mx_align(m, &z, -3);  // a half turn about X
    float half_x[4][4] = {{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(m[i][j], half_x[i][j]);

    // These are unit vectors, some lying along or against the target axis, where the shortest turn
    // is zero or has no unique axis.
    const coord3 dirs[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0.6f, 0.8f, 0}, {0.48f, -0.6f, 0.64f},
                           {-0.36f, 0.48f, 0.8f}};
    for (coord3 dir : dirs) {
        for (int axis : {0, 1, 2, -1, -2, -3}) {
            mx_align(m, &dir, axis);
            // A negative axis means the column holds the opposite direction. Counting starts at -1
            // because 0 has no sign: -1, -2 and -3 are columns 0, 1 and 2.
            int column = axis >= 0 ? axis : -axis - 1;
            float sign = axis >= 0 ? 1.0f : -1.0f;
            EXPECT_NEAR(m[0][column], sign * dir.x, 1e-6f);
            EXPECT_NEAR(m[1][column], sign * dir.y, 1e-6f);
            EXPECT_NEAR(m[2][column], sign * dir.z, 1e-6f);
            Eigen::Matrix3f r;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) r(i, j) = m[i][j];
            // The determinant of +1 rules out a mirror image, which the orthogonality check on the
            // next line would let through.
            EXPECT_NEAR(r.determinant(), 1.0f, 1e-5f) << "axis " << axis;
            EXPECT_TRUE((r * r.transpose()).isIdentity(1e-5f)) << "axis " << axis;
        }
    }
    // The loop left a different rotation in the matrix, so an unknown axis must write the identity
    // and not just return.
    mx_align(m, &z, 7);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(m[i][j], i == j ? 1.0f : 0.0f);
}

// Maps a 2D point by a 3×3 matrix of row vectors.
void map2(const float (*m)[3], float x, float y, float* ox, float* oy)
{
    *ox = x * m[0][0] + y * m[1][0] + m[2][0];
    *oy = x * m[0][1] + y * m[1][1] + m[2][1];
}

TEST_F(MatrixStackTest, ThreeByThreeTransformsActAfterTheExistingOne)
{
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float x, y;
    // The centre 1, 1 stays put, and 2, 1, one to its right, turns to one above it at 1, 2.
    mx3_rotate_about_point(m, float(M_PI / 2), 1, 1);
    map2(m, 1, 1, &x, &y);
    EXPECT_NEAR(x, 1, 1e-6f);
    EXPECT_NEAR(y, 1, 1e-6f);
    map2(m, 2, 1, &x, &y);
    EXPECT_NEAR(x, 1, 1e-6f);
    EXPECT_NEAR(y, 2, 1e-6f);

    float s[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    mx3_scale_about_point(s, 2, 3, 1, 1);
    map2(s, 1, 1, &x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    // Distances from the centre 1, 1 are scaled: 1 + 2 * 1 is 3 and 1 + 3 * 1 is 4.
    map2(s, 2, 2, &x, &y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);

    // Post-multiplication: translate, then scale acts on the translated point.
    float t[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    mx3_translate(t, 1, 2);
    // The origin has moved to 1, 2 and is scaled to 10, 200. Were the scale to act first, it would
    // end at 1, 2.
    mx3_scale(t, 10, 100);
    map2(t, 0, 0, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 200);
    mx3_rotate(t, float(M_PI));
    map2(t, 0, 0, &x, &y);
    EXPECT_NEAR(x, -10, 1e-4f);
    // A float pi is not an exact half turn, and floats near 200 are about 1.5e-5 apart, so y gets
    // more room than x.
    EXPECT_NEAR(y, -200, 1e-3f);

    float copy[3][3];
    // The source comes first here, the reverse of mx_copy, which takes the destination first.
    mx3_copy(t, copy);
    EXPECT_EQ(0, memcmp(copy, t, sizeof t));
    float product[3][3];
    mx3_multiply(product, s, t);
    // The entries of s are still needed while the product is formed, so the function must not
    // overwrite them early. The separate product above is the reference.
    mx3_multiply(s, s, t);  // into its own first operand
    EXPECT_EQ(0, memcmp(product, s, sizeof s));
}

}  // namespace
