// The solver's numerics: the Runge-Kutta step, the quality-controlled step and its
// driver, the decomposition and its back-substitution, and how they fail.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dfm_recipes.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"

namespace {

// Every message on the error stack, one after the other.
std::string last_error()
{
    std::string all;
    // The messages are joined without a separator, so a search in the result finds a text wherever
    // it sits on the stack, not just in the newest message.
    for (int16_t k = 0; k < em_number_of_errors; ++k) all += em_error_stack[k].message;
    return all;
}

// The right-hand side y' = y, in the solver's 1-based convention: element 0 of both arrays is
// never touched, which is why the tests pad their arrays with a leading 0.
void grow(float, float* y, float* dydx)
{
    dydx[1] = y[1];
}

// The right-hand side y' = -y, whose exact solution from 1 is exp(-t), so the driver's result has
// a closed form to compare with.
void decay(float, float* y, float* dydx)
{
    dydx[1] = -y[1];
}

// A zero slope for two values. Every stage of a step then sees the same slope, so one full step
// and two half steps agree exactly and the error estimate is exactly 0, not just small.
void still(float, float* y, float* dydx)
{
    dydx[1] = 0.0f * y[1];
    dydx[2] = 0.0f;
}

// A 1-based matrix over a row-major store.
struct Matrix1 {
    int rows, cols;
    std::vector<float> store;
    std::vector<float*> row_pointers;
    Matrix1(int r, int c) : rows(r), cols(c), store(size_t(r * c)), row_pointers(size_t(r + 1))
    {
        // Each row pointer is set one element before its row, so that index 1 lands on the first
        // value. With c = 4, row 2 points at store + 3 and m[2][1] is store[4]. Entry 0 stays
        // null. The pointers refer to this object's own store, so a copy of a Matrix1 would still
        // point into the original.
        for (int i = 1; i <= r; ++i) row_pointers[size_t(i)] = store.data() + (i - 1) * c - 1;
    }
    float** m() { return row_pointers.data(); }
    float& at(int i, int j) { return row_pointers[size_t(i)][j]; }
};

class RecipesTest : public ::testing::Test {
protected:
    void SetUp() override { dfm_recipes_reset(); }
    void TearDown() override
    {
        // A test may have armed an allocation failure, so the setting goes back to 0 before the
        // other cleanup calls run.
        mm_test_fail_after(0);
        dfm_recipes_reset();
        em_error_reset();
    }
};

TEST_F(RecipesTest, Rk4GivesTheClassicalFourthOrderStepOfExponentialGrowth)
{
    float y[2] = {0.0f, 1.0f};
    float d[2] = {0.0f, 1.0f};
    // The same array is passed as start and result, so this also covers a step in place: the start
    // values must not be overwritten while later stages still need them.
    ASSERT_TRUE(rk4(y, d, 1, 0.0f, 0.1f, y, grow));
    // 1 + h + h²/2 + h³/6 + h⁴/24 at h = 0.1.
    EXPECT_NEAR(y[1], 1.105170833f, 2.0e-7f);
}

TEST_F(RecipesTest, Rk4WithoutItsWorkVectorsFailsAndLeavesTheResultAlone)
{
    float y[2] = {0.0f, 1.0f};
    float d[2] = {0.0f, 1.0f};
    // The -7 is a marker that no step from 1 could produce, so finding it afterwards shows that
    // the result was not written.
    float out[2] = {0.0f, -7.0f};
    mm_test_fail_after(1);
    EXPECT_FALSE(rk4(y, d, 1, 0.0f, 0.1f, out, grow));
    EXPECT_EQ(out[1], -7.0f);
    EXPECT_NE(last_error().find("allocation failure in vector()"), std::string::npos) << last_error();
    EXPECT_NE(last_error().find("Numerical Recipes run-time error..."), std::string::npos);
}

TEST_F(RecipesTest, VectorIsValidForItsOwnIndexRange)
{
    // Five floats addressed as v[3] to v[7]. The pointer is offset from its storage, so
    // free_vector needs the same bounds to find the block again.
    float* v = vector(3, 7);
    ASSERT_NE(v, nullptr);
    for (int i = 3; i <= 7; ++i) v[i] = float(i);
    EXPECT_EQ(v[3] + v[7], 10.0f);
    free_vector(v, 3, 7);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(RecipesTest, AZeroErrorEstimateAcceptsAtOnceAndSuggestsFourTimesTheStep)
{
    float y[3] = {0.0f, 2.0f, -1.0f};
    float d[3] = {0.0f, 0.0f, 0.0f};
    float scale[3] = {0.0f, 180.0f, 180.0f};
    float t = 0.0f, hdid = 0.0f, hnext = 0.0f;
    // The suggested step is 4 x 0.25 = 1. The comparisons can be exact because these step sizes
    // are powers of two and a zero slope adds nothing to the state.
    ASSERT_TRUE(dfm_rkqc(y, d, 2, &t, 0.25f, 0.01f, scale, &hdid, &hnext, still));
    EXPECT_EQ(hdid, 0.25f);
    EXPECT_EQ(hnext, 1.0f);
    EXPECT_EQ(t, 0.25f);
    EXPECT_EQ(y[1], 2.0f);
    EXPECT_EQ(y[2], -1.0f);
}

TEST_F(RecipesTest, TheDriverReachesTheEndOfDecayInOneGoodStep)
{
    float y[2] = {0.0f, 1.0f};
    // Starting both counters at -1 makes a driver that never writes them fail the checks below.
    int16_t good = -1, bad = -1;
    // The first step tried is 1, the whole interval from 0 to 1, so a single accepted step
    // finishes the integration. The expected value is about 0.3679.
    ASSERT_TRUE(odestepper(y, 1, 0.0f, 1.0f, 0.01f, 1.0f, 0.01f, &good, &bad, decay, dfm_rkqc));
    EXPECT_NEAR(y[1], std::exp(-1.0f), 1.0e-3f);
    EXPECT_EQ(good, 1);
    EXPECT_EQ(bad, 0);
}

// A stepper that creeps: every call moves t by a millionth and the state by one.
bool creep(float* y, float*, int16_t n, float* t, float htry, float, float*, float* hdid, float* hnext,
           dfm_derivs_function)
{
    // Ten thousand of these calls move t by only about 0.01, far short of the end at 1, so the
    // driver runs into its step limit. The next step suggested is the one tried, which keeps a too
    // small step from ending the run first.
    for (int i = 1; i <= n; ++i) y[i] += 1.0f;
    *t += 1.0e-6f;
    *hdid = 1.0e-6f;
    *hnext = htry;
    return true;
}

TEST_F(RecipesTest, TooManyStepsLeaveTheCallersStateUntouched)
{
    float y[2] = {0.0f, 5.0f};
    int16_t good = 0, bad = 0;
    EXPECT_FALSE(odestepper(y, 1, 0.0f, 1.0f, 0.01f, 0.5f, 0.001f, &good, &bad, decay, creep));
    // The stepper has added 1 on each call by now, so a 5 here means that the driver worked on its
    // own copy and did not write it back on failure.
    EXPECT_EQ(y[1], 5.0f);
    EXPECT_EQ(int32_t(good) + bad, 10000);
}

TEST_F(RecipesTest, TheAdaptiveStepRefusesMoreValuesThanItsWorkVectorsHold)
{
    // One value too many needs the indices 1 to DFM_RKQC_MAX_STATE + 1, and the unused element 0
    // makes that DFM_RKQC_MAX_STATE + 2 elements.
    std::vector<float> y(DFM_RKQC_MAX_STATE + 2, 1.0f), d(y.size(), 0.0f), scale(y.size(), 180.0f);
    float t = 0.0f, hdid = 0.0f, hnext = 0.0f;
    EXPECT_FALSE(dfm_rkqc(y.data(), d.data(), int16_t(DFM_RKQC_MAX_STATE + 1), &t, 0.1f, 0.01f, scale.data(), &hdid,
                          &hnext, still));
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(t, 0.0f);
}

struct SvdCase {
    const char* name;
    int rows, cols;
    std::vector<float> values;  // row-major
};

TEST_F(RecipesTest, TheDecompositionReconstructsTheMatrixWithOrthonormalFactors)
{
    const std::vector<SvdCase> cases = {
        {"6 x 4", 6, 4, {2, -1, 0, 3, 1, 4, -2, 0, 0.5f, 0, 1, -1, 3, 2, 2, 1, -1, 0, 0, 2, 1, 1, 1, 1}},
        // Rank 3: the last two rows repeat combinations of the first ones.
        {"rank-deficient 5 x 5",
         5,
         5,
         {1, 2, 0, -1, 3, 0, 1, 1, 2, -1, 2, 0, 1, 1, 0, 1, 3, 1, 1, 2, 2, 1, 2, 3, -1}},
        {"1 x 1", 1, 1, {-3}},
    };
    for (const SvdCase& c : cases) {
        SCOPED_TRACE(c.name);
        // svdcmp overwrites its input with U, so the original values stay in c.values for the
        // comparison afterwards.
        Matrix1 a(c.rows, c.cols), v(c.cols, c.cols);
        std::vector<float> w(size_t(c.cols + 1));
        for (int i = 0; i < c.rows; ++i)
            for (int j = 0; j < c.cols; ++j) a.at(i + 1, j + 1) = c.values[size_t(i * c.cols + j)];
        ASSERT_TRUE(svdcmp(a.m(), c.rows, c.cols, w.data(), v.m()));
        EXPECT_FALSE(em_error_occurred_f());
        // The check runs in double, so its own rounding stays far below the 1e-5 allowed for the
        // float results.
        Eigen::MatrixXd U(c.rows, c.cols), V(c.cols, c.cols), A(c.rows, c.cols);
        Eigen::VectorXd W(c.cols);
        for (int i = 0; i < c.rows; ++i)
            for (int j = 0; j < c.cols; ++j) {
                U(i, j) = a.at(i + 1, j + 1);
                A(i, j) = c.values[size_t(i * c.cols + j)];
            }
        for (int i = 0; i < c.cols; ++i) {
            W(i) = w[size_t(i + 1)];
            // Singular values are never negative. For the 1 x 1 matrix -3 the value must come out
            // as 3, with the sign moved into U or V.
            EXPECT_GE(W(i), 0.0);
            for (int j = 0; j < c.cols; ++j) V(i, j) = v.at(i + 1, j + 1);
        }
        EXPECT_LT((U * W.asDiagonal() * V.transpose() - A).cwiseAbs().maxCoeff(), 1.0e-5);
        // The product alone would not prove a decomposition, since scaling could be shifted
        // between the factors. Both must also have orthonormal columns, even those that belong to
        // a zero singular value.
        EXPECT_LT((V.transpose() * V - Eigen::MatrixXd::Identity(c.cols, c.cols)).cwiseAbs().maxCoeff(), 1.0e-5);
        EXPECT_LT((U.transpose() * U - Eigen::MatrixXd::Identity(c.cols, c.cols)).cwiseAbs().maxCoeff(), 1.0e-5);
    }
}

TEST_F(RecipesTest, TheRankDeficientMatrixHasAsManyZeroSingularValuesAsItLacksRank)
{
    Matrix1 a(5, 5), v(5, 5);
    // The fourth row is the first plus the second and the fifth is the second plus the third,
    // which leaves rank 3 and so 5 - 3 = 2 zero singular values.
    const float values[25] = {1, 2, 0, -1, 3, 0, 1, 1, 2, -1, 2, 0, 1, 1, 0, 1, 3, 1, 1, 2, 2, 1, 2, 3, -1};
    for (int i = 0; i < 25; ++i) a.at(i / 5 + 1, i % 5 + 1) = values[i];
    float w[6];
    ASSERT_TRUE(svdcmp(a.m(), 5, 5, w, v.m()));
    int zero = 0;
    // Rounding may leave a tiny value in place of an exact 0, so anything below 1e-5 counts as
    // zero.
    for (int j = 1; j <= 5; ++j) zero += w[j] < 1.0e-5f ? 1 : 0;
    EXPECT_EQ(zero, 2);
}

TEST_F(RecipesTest, AWideMatrixPostsTheAugmentMessageAndStillDecomposes)
{
    Matrix1 a(2, 3), v(3, 3);
    const float values[6] = {1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 6; ++i) a.at(i / 3 + 1, i % 3 + 1) = values[i];
    float w[4];
    ASSERT_TRUE(svdcmp(a.m(), 2, 3, w, v.m()));
    EXPECT_NE(last_error().find("SVDCMP: You must augment A with extra zero rows"), std::string::npos) << last_error();
    // A matrix of two rows has at most two nonzero singular values, so one of the three must be 0,
    // and it is expected in the last place.
    EXPECT_EQ(w[3], 0.0f);
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 3; ++j) {
            float sum = 0.0f;
            for (int k = 1; k <= 3; ++k) sum += a.at(i, k) * w[k] * v.at(j, k);
            EXPECT_NEAR(sum, values[(i - 1) * 3 + j - 1], 1.0e-5f);
        }
}

TEST_F(RecipesTest, BackSubstitutionLeavesOutZeroSingularValues)
{
    // By hand: U = V = I, w = (2, 0, 1): x = (b1 / 2, 0, b3).
    Matrix1 u(3, 3), v(3, 3);
    // The store starts out as zeros, so setting the diagonal is enough to make both identity
    // matrices.
    for (int i = 1; i <= 3; ++i) u.at(i, i) = v.at(i, i) = 1.0f;
    float w[4] = {0.0f, 2.0f, 0.0f, 1.0f};
    float b[4] = {0.0f, 4.0f, 5.0f, 6.0f};
    float x[4] = {};
    ASSERT_TRUE(svbksb(u.m(), w, v.m(), 3, 3, b, x));
    EXPECT_FLOAT_EQ(x[1], 2.0f);
    EXPECT_FLOAT_EQ(x[2], 0.0f);
    EXPECT_FLOAT_EQ(x[3], 6.0f);
}

TEST_F(RecipesTest, BackSubstitutionOfASingularSystemGivesTheSmallestLeastSquaresAnswer)
{
    // The second row is twice the first, but the right-hand sides are 1 and -1 instead of 1 and 2.
    // No exact solution exists, and the missing rank leaves one direction free, so the answer has
    // to be the shortest of the least-squares ones.
    const float values[9] = {1, 2, 3, 2, 4, 6, 1, 0, 1};  // rank 2
    const float rhs[3] = {1.0f, -1.0f, 2.0f};
    Matrix1 a(3, 3), v(3, 3);
    Eigen::Matrix3d A;
    for (int i = 0; i < 9; ++i) {
        a.at(i / 3 + 1, i % 3 + 1) = values[i];
        A(i / 3, i % 3) = values[i];
    }
    float w[4];
    ASSERT_TRUE(svdcmp(a.m(), 3, 3, w, v.m()));
    float wmax = 0.0f;
    for (int j = 1; j <= 3; ++j) wmax = std::max(wmax, w[j]);
    // A singular value that should be 0 can come out as a tiny number, and dividing by it would
    // swamp the answer. Only an exact 0 is left out by svbksb, so small values are cleared here,
    // relative to the largest.
    for (int j = 1; j <= 3; ++j)
        if (w[j] < 1.0e-4f * wmax) w[j] = 0.0f;
    float b[4] = {0.0f, rhs[0], rhs[1], rhs[2]};
    float x[4] = {};
    ASSERT_TRUE(svbksb(a.m(), w, v.m(), 3, 3, b, x));
    const Eigen::Vector3d expected =
        A.completeOrthogonalDecomposition().pseudoInverse() * Eigen::Vector3d(rhs[0], rhs[1], rhs[2]);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(x[j + 1], expected(j), 1.0e-5);
}

}  // namespace
