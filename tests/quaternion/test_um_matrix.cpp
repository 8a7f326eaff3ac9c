// The fixed-point matrix stack and its point transforms.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "um_matrix.h"
#include "uq_quaternion.h"
#include "tv_test_support.h"

namespace {

// Exercises a stack of 4 x 4 matrices of 16-bit integers in which 16384 stands for 1.0 and row 3
// holds the translation. Tests alter the top matrix by rotating, translating, multiplying or
// loading, read it back with um_get(), and send points through it. Results are compared with
// literal tables or with reference_xform(), which repeats the arithmetic in plain form. SetUp
// resets the program state first and then creates the stack, so each test starts on the identity
// at index 0.
class FixedMatrixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tv_test_reset_program_state();
        um_initialize();
    }
};

// The transform of one point written out from the rules, for comparison.
UN_COORD3 reference_xform(const int16_t (*m)[4], UN_COORD3 p)
{
    // The point is a row vector, so output j uses column j. Each product is shifted down before
    // the sum, and that order matters: two products of 8192 give 0 + 0 = 0, while shifting their
    // sum would give 16384 >> 14 = 1. The cast keeps the low 16 bits.
    auto col = [&](int j) {
        return int16_t(((p.x * m[0][j]) >> 14) + ((p.y * m[1][j]) >> 14) + ((p.z * m[2][j]) >> 14) + m[3][j]);
    };
    return UN_COORD3{col(0), col(1), col(2)};
}

bool last_error_is(const char* text)
{
    char message[256];
    // The message is fetched only once an error is known to be posted, and must match in full.
    return em_error_occurred_f() && strcmp(em_error_message_get(message, sizeof message), text) == 0;
}

std::vector<UN_COORD3> random_points(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> d(-20000, 20000);
    std::vector<UN_COORD3> pts(n);
    // Coordinates fit 16 bits, but a turn can bring a long vector near one axis, up to about
    // 34641, beyond 32767. The reference wraps such sums through its cast.
    for (auto& p : pts) p = UN_COORD3{int16_t(d(gen)), int16_t(d(gen)), int16_t(d(gen))};
    return pts;
}

TEST_F(FixedMatrixTest, StartsWithTheIdentityThatCopiesPoints)
{
    EXPECT_EQ(um_top_of_stack_get_f(), 0);
    int16_t m[4][4];
    um_get(m);
    EXPECT_EQ(0, memcmp(m, um_id_matrix, sizeof m));
    auto pts = random_points(50, 1);
    std::vector<UN_COORD3> out(pts.size());
    um_xform(out.data(), int32_t(pts.size()), pts.data());
    EXPECT_EQ(0, memcmp(out.data(), pts.data(), pts.size() * sizeof(UN_COORD3)));
}

TEST_F(FixedMatrixTest, PushPopLimits)
{
    // From index 0, 99 pushes reach index 99, the last of 100 slots. The next push must leave the
    // index there and post one error.
    for (int i = 0; i < 99; ++i) um_push();
    EXPECT_FALSE(em_error_occurred_f());
    um_push();
    EXPECT_EQ(um_top_of_stack_get_f(), 99);
    EXPECT_EQ(em_error_count_get_f(), 1);
    EXPECT_TRUE(last_error_is("Matrix stack overflow"));

    em_error_reset();
    um_top_of_stack_set(0);
    um_pop();
    EXPECT_EQ(um_top_of_stack_get_f(), 0);
    EXPECT_TRUE(last_error_is("Matrix stack underflow"));

    em_error_reset();
    // Index 100 is one past the last slot; the request is refused and the index stays 0.
    um_top_of_stack_set(100);
    EXPECT_EQ(um_top_of_stack_get_f(), 0);
    EXPECT_TRUE(em_error_occurred_f());

    // A push copies the top; a pop brings back the one below.
    em_error_reset();
    um_translate(5, 6, 7);
    um_push();
    um_translate(1, 1, 1);
    // Transforming the origin reads the translation row directly, as the rotation part multiplies
    // zeros.
    UN_COORD3 origin{0, 0, 0}, out;
    um_xform_one(&out, &origin);
    EXPECT_EQ(out.x, 6);
    um_pop();
    um_xform_one(&out, &origin);
    EXPECT_EQ(out.x, 5);
    EXPECT_EQ(out.z, 7);
}

TEST_F(FixedMatrixTest, RotateTranslateAndMultiply)
{
    um_rotate(90, 2);
    UN_COORD3 x{16384, 0, 0}, out;
    um_xform_one(&out, &x);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 16384);
    EXPECT_EQ(out.z, 0);

    // Expected matrices for each axis. The cosine of 30 degrees is 14188.96 in these units and is
    // held as 14188, so values are cut, not rounded to the nearest. Axis 7 is not an axis and
    // leaves the identity.
    struct Case {
        float degrees;
        int16_t axis;
        int16_t want[4][4];
    } rotations[] = {
        {30, 0, {{16384, 0, 0, 0}, {0, 14188, 8192, 0}, {0, -8192, 14188, 0}, {0, 0, 0, 16384}}},
        {-90, 1, {{0, 0, 16384, 0}, {0, 16384, 0, 0}, {-16384, 0, 0, 0}, {0, 0, 0, 16384}}},
        {45, 2, {{11585, 11585, 0, 0}, {-11585, 11585, 0, 0}, {0, 0, 16384, 0}, {0, 0, 0, 16384}}},
        {45, 7, {{16384, 0, 0, 0}, {0, 16384, 0, 0}, {0, 0, 16384, 0}, {0, 0, 0, 16384}}},
    };
    for (const auto& c : rotations) {
        // Starts each case afresh, because um_rotate() multiplies into the top and the turns would
        // add up.
        um_identity();
        um_rotate(c.degrees, c.axis);
        int16_t m[4][4];
        um_get(m);
        EXPECT_EQ(0, memcmp(m, c.want, sizeof m)) << c.degrees << " about " << c.axis;
    }

    um_identity();
    um_translate(100, 0, 0);
    int16_t m[4][4];
    um_get(m);
    const int16_t translated[4] = {100, 0, 0, 16384};
    EXPECT_EQ(0, memcmp(m[3], translated, sizeof translated));
    UN_COORD3 p{-50, 3, 4};
    um_xform_one(&out, &p);
    EXPECT_EQ(out.x, 50);
    EXPECT_EQ(out.y, 3);

    // Translation goes through the top's rotation: after a quarter turn about Z the
    // translation (100, 0, 0) lands in y.
    um_identity();
    um_rotate(90, 2);
    um_translate(100, 0, 0);
    um_get(m);
    EXPECT_EQ(m[3][0], 0);
    EXPECT_EQ(m[3][1], 100);

    // Each product rounds toward minus infinity.
    int16_t small[4][4] = {{3, 0, 0, 0}, {0, 16384, 0, 0}, {0, 0, 16384, 0}, {0, 0, 0, 16384}};
    um_load(small);
    int16_t negate[4][4] = {{-1, 0, 0, 0}, {0, 16384, 0, 0}, {0, 0, 16384, 0}, {0, 0, 0, 16384}};
    // 3 * -1 = -3, and -3 >> 14 is -1, where a division that truncates would give 0.
    um_multiply(negate);
    um_get(m);
    EXPECT_EQ(m[0][0], -1);

    int16_t copy[4][4];
    um_copy(copy, m);
    EXPECT_EQ(0, memcmp(copy, m, sizeof m));
}

TEST_F(FixedMatrixTest, SeventyThousandPointsInChunksEqualOnePass)
{
    um_rotate(33, 0);
    um_rotate(-71, 1);
    um_translate(120, -340, 5);
    int16_t m[4][4];
    um_get(m);
    auto pts = random_points(70000, 5);
    std::vector<UN_COORD3> out(pts.size());
    // 70000 points do not fit a 16-bit count, so a counter of that width would stop early or wrap.
    um_xform(out.data(), int32_t(pts.size()), pts.data());
    for (size_t i = 0; i < pts.size(); ++i) {
        UN_COORD3 want = reference_xform(m, pts[i]);
        // ASSERT ends the test at the first differing point instead of reporting thousands.
        ASSERT_EQ(0, memcmp(&out[i], &want, sizeof want)) << i;
    }
    // The same array transformed in place gives the same points.
    std::vector<UN_COORD3> in_place = pts;
    // Fails if a point's new x is stored before the old x has been used for y and z.
    um_xform(in_place.data(), int32_t(in_place.size()), in_place.data());
    EXPECT_EQ(0, memcmp(in_place.data(), out.data(), out.size() * sizeof(UN_COORD3)));
}

TEST_F(FixedMatrixTest, WideAndPartialTransforms)
{
    um_rotate(90, 2);
    um_translate(-1000, 0, 2000);
    int16_t m[4][4];
    um_get(m);
    auto pts = random_points(10, 9);

    std::vector<gm_3d_point_type> wide(pts.size());
    um_xform(wide.data(), int32_t(pts.size()), pts.data());
    for (size_t i = 0; i < pts.size(); ++i) {
        UN_COORD3 want = reference_xform(m, pts[i]);
        // The reference is cut to 16 bits, so the wide results are compared in their low 16 bits.
        EXPECT_EQ(int16_t(wide[i].x), want.x);
        EXPECT_EQ(int16_t(wide[i].y), want.y);
        EXPECT_EQ(int16_t(wide[i].z), want.z);
    }

    // 32-bit points beyond 16 bits keep their size.
    gm_3d_point_type big[2] = {{1000000, -2000000, 3}, {-40000, 0, 40000}};
    gm_3d_point_type big_out[2];
    um_identity();
    um_translate(7, 0, 0);
    // Here -2000000 * 16384 is far outside 32 bits, so the products need a wider type even though
    // the results fit.
    um_xform(big_out, 2, big);
    EXPECT_EQ(big_out[0].x, 1000007);
    EXPECT_EQ(big_out[0].y, -2000000);
    EXPECT_EQ(big_out[1].z, 40000);
    um_xform(big, 2, big);
    EXPECT_EQ(0, memcmp(big, big_out, sizeof big));

    // Only y is written.
    um_load(m);
    // The three fill values are markers: a write to x or z would replace 111 or 333.
    std::vector<UN_COORD3> ys(pts.size(), UN_COORD3{111, 222, 333});
    um_xform_y(ys.data(), int32_t(pts.size()), pts.data());
    std::vector<gm_3d_point_type> wide_ys(pts.size(), gm_3d_point_type{111, 222, 333});
    um_xform_y(wide_ys.data(), int32_t(pts.size()), pts.data());
    for (size_t i = 0; i < pts.size(); ++i) {
        EXPECT_EQ(ys[i].x, 111);
        EXPECT_EQ(ys[i].z, 333);
        EXPECT_EQ(ys[i].y, reference_xform(m, pts[i]).y);
        EXPECT_EQ(wide_ys[i].x, 111);
        EXPECT_EQ(wide_ys[i].y, wide[i].y);
    }

    coord3 fp{1.0f, 0.5f, -0.25f}, fout;
    um_identity();
    // For float points the matrix is read with 16384 as 1.0, so this shift moves x from 1.0 to
    // 2.0.
    um_translate(16384, 0, 0);
    um_xform_one_float(&fout, &fp);
    EXPECT_FLOAT_EQ(fout.x, 2.0f);
    EXPECT_FLOAT_EQ(fout.y, 0.5f);
    EXPECT_FLOAT_EQ(fout.z, -0.25f);
}

TEST_F(FixedMatrixTest, SmallestAndLargestY)
{
    UN_COORD3 high[3] = {{0, 17000, 0}, {5, 20000, 0}, {0, 30000, -3}};
    // The search for the least starts at 16384 and the search for the greatest at -16384. Points
    // that all lie above 16384 thus give 16384, not 17000, and an empty set gives the starting
    // value.
    EXPECT_EQ(um_xform_find_min_y(high, 3), 16384);
    EXPECT_EQ(um_xform_find_max_y(high, 3), 30000);
    UN_COORD3 low[2] = {{0, -17000, 0}, {0, -20000, 0}};
    EXPECT_EQ(um_xform_find_max_y(low, 2), -16384);
    EXPECT_EQ(um_xform_find_min_y(low, 2), -20000);
    EXPECT_EQ(um_xform_find_min_y(low, 0), 16384);
    EXPECT_EQ(um_xform_find_max_y(low, 0), -16384);
    um_translate(0, 100, 0);
    // The point is transformed before the comparison: -20000 + 100 = -19900.
    EXPECT_EQ(um_xform_find_min_y(low, 2), -19900);

    // Both from one pass give what the two passes give, under a turn and a shift too.
    UN_COORD3 mixed[4] = {{300, -4000, 12}, {-16000, 9000, 400}, {0, 0, -16000}, {16000, 16000, 16000}};
    struct {
        UN_COORD3* points;
        int32_t n;
    } sets[] = {{high, 3}, {low, 2}, {low, 0}, {mixed, 4}, {mixed, 1}};
    for (int turned = 0; turned < 2; ++turned) {
        if (turned) {
            // 11585 is the cosine and sine of 45 degrees in these units, so this is a quarter turn
            // about X, after which y is drawn from the points' z.
            uq_quaternion q{11585, {11585, 0, 0}};
            uq_multmatrix(&q);
            um_translate(-250, 40, 7);
        }
        for (const auto& s : sets) {
            // 1 is neither starting value, so an empty set shows whether the outputs are written
            // at all.
            int16_t least = 1, most = 1;
            um_xform_find_min_max_y(s.points, s.n, &least, &most);
            EXPECT_EQ(least, um_xform_find_min_y(s.points, s.n)) << s.n << " turned " << turned;
            EXPECT_EQ(most, um_xform_find_max_y(s.points, s.n)) << s.n << " turned " << turned;
        }
    }
}

TEST_F(FixedMatrixTest, WithoutTheStackNothingIsTouched)
{
    // Releases the stack and nulls its pointer; the calls below must notice that and fall back to
    // their starting values or leave the output alone.
    um_cleanup();
    EXPECT_EQ(um_stack_ptr, nullptr);
    um_push();
    EXPECT_TRUE(em_error_occurred_f());
    UN_COORD3 in{1, 2, 3}, out{9, 9, 9};
    um_xform(&out, 1, &in);
    EXPECT_EQ(out.x, 9);
    EXPECT_EQ(um_xform_find_min_y(&in, 1), 16384);
    int16_t least = 0, most = 0;
    um_xform_find_min_max_y(&in, 1, &least, &most);
    EXPECT_EQ(least, 16384);
    EXPECT_EQ(most, -16384);
    // Cleared so that uq_multmatrix() has to post an error of its own.
    em_error_reset();
    uq_quaternion q{11585, {0, 0, 11585}};
    uq_multmatrix(&q);
    EXPECT_TRUE(em_error_occurred_f());

    // A failed allocation leaves the pointer null with the memory error posted.
    em_error_reset();
    // Makes the next allocation fail. The stack was released above, so um_initialize() has to
    // allocate; the call with 0 afterwards switches the failure off again.
    mm_test_fail_after(1);
    um_initialize();
    EXPECT_EQ(um_stack_ptr, nullptr);
    EXPECT_TRUE(em_error_occurred_f());
    mm_test_fail_after(0);
}

}  // namespace
