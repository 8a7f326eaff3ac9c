// The tension-continuity-bias spline: segment coefficients, single values, the
// in-betweens of a segment and of a whole key sequence.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ctb_spline.h"

namespace {

constexpr float kSentinel = -12345.0f;

float cubic(const float* coef, float s)
{
    return ((coef[0] * s + coef[1]) * s + coef[2]) * s + coef[3];
}

} // namespace

TEST(CtbSpline, BiasLeansTowardTheLongerNeighbour)
{
    struct Case { float p0, p1, p2, bias; };
    const Case cases[] = {
        {0, 0, 1, 1},     // nothing behind: all the tangent comes from ahead
        {0, 1, 1, -1},    // nothing ahead
        {0, 1, 2, 0},     // even spacing
        {0, 1, 4, 0.5f},  // 1 - 2 * 1 / 4
        {2, 2, 2, 0},     // no difference at all: no lean, and no 0/0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p0 << ", " << c.p1 << ", " << c.p2);
        EXPECT_FLOAT_EQ(ctb_bias(c.p0, c.p1, c.p2), c.bias);
    }
}

TEST(CtbSpline, HermiteCoefficientsCarryTensionContinuityBiasAndFrameWeights)
{
    struct Case {
        const char* what;
        float p[4];
        int32_t n[3];
        float c1, c2, t1, t2, b1, b2;
        float a, b, c, d;
    };
    // Keys 0, 1, 3, 4 with even counts: both tangents are 1.5.
    const Case cases[] = {
        {"plain", {0, 1, 3, 4}, {1, 1, 1}, 0, 0, 0, 0, 0, 0, -1, 1.5f, 1.5f, 1},
        // The segment before has three times the frames: the first tangent is halved.
        {"frame weights", {0, 1, 3, 4}, {3, 1, 1}, 0, 0, 0, 0, 0, 0, -1.75f, 3, 0.75f, 1},
        // Full tension flattens the first tangent.
        {"tension", {0, 1, 3, 4}, {1, 1, 1}, 0, 0, 1, 0, 0, 0, -2.5f, 4.5f, 0, 1},
        // Continuity 1 at p1 takes the incoming side twice and the outgoing not at all.
        {"continuity", {0, 1, 3, 4}, {1, 1, 1}, 1, 0, 0, 0, 0, 0, -1.5f, 2.5f, 1, 1},
        // Bias 1 at p2 takes only the incoming difference (2) there.
        {"bias", {0, 1, 3, 4}, {1, 1, 1}, 0, 0, 0, 0, 0, 1, -0.5f, 1, 1.5f, 1},
        // Two empty neighbouring segments give no tangent instead of dividing by zero.
        {"empty counts", {0, 1, 3, 4}, {0, 0, 0}, 0, 0, 0, 0, 0, 0, -4, 6, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float coef[4];
        ctb_hermite_coef(coef, c.p, c.n, c.c1, c.c2, c.t1, c.t2, c.b1, c.b2);
        EXPECT_FLOAT_EQ(coef[0], c.a);
        EXPECT_FLOAT_EQ(coef[1], c.b);
        EXPECT_FLOAT_EQ(coef[2], c.c);
        EXPECT_FLOAT_EQ(coef[3], c.d);
        // Whatever the shape, the segment runs from p1 to p2.
        EXPECT_FLOAT_EQ(cubic(coef, 0), c.p[1]);
        EXPECT_FLOAT_EQ(cubic(coef, 1), c.p[2]);
    }
}

TEST(CtbSpline, EvalOfAStepBetweenFlatNeighboursIsTheSmoothStep)
{
    const float p[4] = {0, 0, 1, 1};
    const int32_t n[3] = {1, 1, 1};
    // Both tangents vanish, so the value is 3 s^2 - 2 s^3.
    for (float s : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        SCOPED_TRACE(s);
        EXPECT_NEAR(ctb_eval(p, n, s), 3 * s * s - 2 * s * s * s, 1e-6);
    }
    EXPECT_FLOAT_EQ(ctb_eval(p, n, 0.5f), 0.5f);
}

TEST(CtbSpline, EvalOfAFlatSegmentStaysAtItsFirstKey)
{
    const float p[4] = {-3, 2, 2.00005f, 9};
    const int32_t n[3] = {4, 4, 4};
    for (float s : {0.0f, 0.3f, 1.0f, 2.0f})
        EXPECT_EQ(ctb_eval(p, n, s), 2.0f) << s;
}

TEST(CtbSpline, SegmentInBetweensAreWrittenAtEvenStepsWithoutTheKeys)
{
    const float p[4] = {0, 1, 3, 4};
    const int32_t n[3] = {1, 3, 1};
    std::vector<float> out(5, kSentinel);
    ctb(out.data(), p, n, 0, 0, 0, 0, 0.2f, -0.4f);
    // By hand: the segment of 3 frames between segments of 1 weighs both tangents by
    // 1.5, so g1 = 0.75 (1.2 x 1 + 0.8 x 2) = 2.1 and g2 = 0.75 (0.6 x 2 + 1.4 x 1) =
    // 1.95; the cubic is 0.05 s^3 - 0.15 s^2 + 2.1 s + 1, taken at s = 1/4, 1/2, 3/4.
    EXPECT_FLOAT_EQ(out[0], 1.51640625f);
    EXPECT_FLOAT_EQ(out[1], 2.01875f);
    EXPECT_FLOAT_EQ(out[2], 2.51171875f);
    EXPECT_EQ(out[3], kSentinel);

    // No in-betweens for an empty or negative count (and no division by zero).
    for (int32_t count : {0, -1, -5}) {
        const int32_t none[3] = {1, count, 1};
        std::vector<float> untouched(2, kSentinel);
        ctb(untouched.data(), p, none, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(untouched[0], kSentinel) << count;
    }
}

TEST(CtbSpline, InterpolateWritesKeysAndInBetweensOfTheInnerSegments)
{
    const float p[5] = {0, 1, 2, 4, 5};
    const int32_t n[5] = {2, 2, 2, 2, 2};
    std::vector<float> out(9, kSentinel);
    EXPECT_EQ(ctb_interpolate(out.data(), p, 5, n), 7);
    // By hand, with every count 2 (weights 1) and in-betweens at s = 1/3 and 2/3:
    // the segment 1 -> 2 has biases 0 and 1/3, tangents 1 and 4/3, so the cubic
    // s^3/3 - s^2/3 + s + 1; the segment 2 -> 4 starts with the bias carried from the
    // end of the first (1/3), ends with -1/3, tangents 4/3 and 4/3: -4/3 s^3 + 2 s^2
    // + 4/3 s + 2.
    const float expected[7] = {1, 106.0f / 81, 131.0f / 81, 2, 212.0f / 81, 274.0f / 81, 4};
    for (int i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
    EXPECT_EQ(out[7], kSentinel);
}

TEST(CtbSpline, InterpolateHoldsAFlatSegmentAndCarriesFullBiasPastIt)
{
    const float p[5] = {0, 1, 1, 3, 4};
    const int32_t n[5] = {3, 3, 3, 3, 3};
    std::vector<float> out(10, kSentinel);
    EXPECT_EQ(ctb_interpolate(out.data(), p, 5, n), 9);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], 1.0f) << i;
    // After the flat segment the bias is 1: the outgoing tangent at 1 is 0, the other
    // 4/3, so the cubic is -8/3 s^3 + 14/3 s^2 + 1 at s = 1/4, 1/2, 3/4.
    EXPECT_FLOAT_EQ(out[5], 1.25f);
    EXPECT_FLOAT_EQ(out[6], 11.0f / 6);
    EXPECT_FLOAT_EQ(out[7], 2.5f);
    EXPECT_EQ(out[8], 3.0f);
    EXPECT_EQ(out[9], kSentinel);
}
