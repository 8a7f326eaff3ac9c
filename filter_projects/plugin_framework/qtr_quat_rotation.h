// Joint rotations built inside a plug-in, for readers that turn every angle of a motion
// file into a quaternion: the rotation about one axis, the product and the normalisation
// give exactly the floats the host's qt_rotatex/y/z, qt_multiply and qt_normalize give
// (the same operations in the same order, no contraction), without a call through a
// bound pointer per angle.
//
// The host takes a half angle's sine and cosine in double precision from the C library
// and rounds them to float. Here they come from a polynomial on the angle brought within
// an eighth of a turn, whose double result lies within a few units in the last place of
// the true value, as the library's does. Both then round to the same float unless the
// true value lies next to the midpoint between two floats; where the polynomial's result
// comes within 2^-48 of its own size to such a midpoint (about one angle in sixteen
// million), or the angle is beyond the polynomial's range, the library gives the value.
#pragma once

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tvh_host_records.h"

// Half angles up to this size (about 460 degrees of a joint's turn either way) are
// brought within [-pi/4, pi/4] by at most five quarter turns.
constexpr double kQtrNearLimit = 4.0;

// sin(x) and cos(x) in double, each within a few units in the last place, for
// |x| <= kQtrNearLimit.
[[gnu::always_inline]] inline void qtr_sin_cos_near(double x, double* s, double* c)
{
    // A quarter turn in two parts: the first has 33 significant bits, so k times it is
    // exact and x less that is exact too; the second is the rest to double precision.
    constexpr double kQuarterHigh = 0x1.921fb544p+0;
    constexpr double kQuarterLow = 0x1.0b4611a626331p-34;
    constexpr double kQuartersPerRadian = 0x1.45f306dc9c883p-1;   // 2 / pi
    // The nearest whole number of quarter turns, rounded as the processor rounds.
    constexpr double kRoundingShift = 0x1.8p52;
    const double k = (x * kQuartersPerRadian + kRoundingShift) - kRoundingShift;
    const double r = (x - k * kQuarterHigh) - k * kQuarterLow;
    const double r2 = r * r;
    // Taylor series to the 17th and 18th powers, within 2^-62 of the values on
    // [-pi/4, pi/4]: sin r = r - r^3 ps(r^2), cos r = 1 - r^2 pc(r^2). The two are
    // evaluated side by side, the same steps in both lanes (ps has one term fewer: its
    // first coefficient is 0).
    static constexpr double kSeries[9][2] = {
        {0.0, 1.0 / 6402373705728000.0},                             // 1/18!
        {-1.0 / 355687428096000.0, -1.0 / 20922789888000.0},          // 1/17!, 1/16!
        {1.0 / 1307674368000.0, 1.0 / 87178291200.0},                // 1/15!, 1/14!
        {-1.0 / 6227020800.0, -1.0 / 479001600.0},                   // 1/13!, 1/12!
        {1.0 / 39916800.0, 1.0 / 3628800.0},                         // 1/11!, 1/10!
        {-1.0 / 362880.0, -1.0 / 40320.0},                           // 1/9!, 1/8!
        {1.0 / 5040.0, 1.0 / 720.0},                                 // 1/7!, 1/6!
        {-1.0 / 120.0, -1.0 / 24.0},                                 // 1/5!, 1/4!
        {1.0 / 6.0, 0.5},                                            // 1/3!, 1/2!
    };
    double sr, cr;
#if defined(__SSE2__)
    const __m128d z = _mm_set1_pd(r2);
    auto step = [&](__m128d p, int i) { return _mm_add_pd(_mm_mul_pd(p, z), _mm_loadu_pd(kSeries[i])); };
    const __m128d p = step(step(step(step(step(step(step(step(_mm_loadu_pd(kSeries[0]), 1), 2), 3), 4), 5), 6), 7), 8);
    // [r - (r r^2) ps, 1 - r^2 pc]
    const __m128d v = _mm_sub_pd(_mm_set_pd(1.0, r), _mm_mul_pd(_mm_set_pd(r2, r * r2), p));
    sr = _mm_cvtsd_f64(v);
    cr = _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
#else
    double ps = kSeries[0][0], pc = kSeries[0][1];
    for (int i = 1; i < 9; ++i) {
        ps = ps * r2 + kSeries[i][0];
        pc = pc * r2 + kSeries[i][1];
    }
    sr = r - (r * r2) * ps;
    cr = 1.0 - r2 * pc;
#endif
    switch (int(k) & 3) {
    case 0: *s = sr, *c = cr; break;
    case 1: *s = cr, *c = -sr; break;
    case 2: *s = -sr, *c = -cr; break;
    default: *s = -cr, *c = sr; break;
    }
}

// The float v rounds to, when every value within 2^-48 of v's size rounds to it too.
[[gnu::always_inline]] inline bool qtr_float_settled(double v, float* out)
{
    const double margin = std::fabs(v) * 0x1p-48;
    const float low = float(v - margin), high = float(v + margin);
    *out = low;
    return low == high;
}

// float(sin(double(half))) and float(cos(double(half))) as the C library gives them.
[[gnu::always_inline]] inline void qtr_half_angle_sin_cos(float half, float* s, float* c)
{
    const double x = double(half);
    if (x == 0.0) {
        // The series would lose the sign of -0; the library keeps it.
        *s = half;
        *c = 1.0f;
        return;
    }
    if (std::fabs(x) <= kQtrNearLimit) {
        double sd, cd;
        qtr_sin_cos_near(x, &sd, &cd);
        if (qtr_float_settled(sd, s) && qtr_float_settled(cd, c)) return;
    }
    *s = float(std::sin(x));
    *c = float(std::cos(x));
}

// The rotation by `angle` radians about axis 0 (x), 1 (y) or 2 (z): qt_rotatex/y/z.
[[gnu::always_inline]] inline tvh_quaternion qtr_axis_rotation(int axis, float angle)
{
    const float half = angle / 2.0f;
    float s, c;
    qtr_half_angle_sin_cos(half, &s, &c);
    tvh_quaternion q {c, 0.0f, 0.0f, 0.0f};
    if (axis == 0) q.x = s;
    else if (axis == 1) q.y = s;
    else q.z = s;
    return q;
}

// a × b: qt_multiply.
[[gnu::always_inline]] inline tvh_quaternion qtr_multiply(const tvh_quaternion& a, const tvh_quaternion& b)
{
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z, a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x};
}

// Unit length, as qt_normalize leaves it: unchanged near length 0 or 1, and a w of
// magnitude 1 or more made the identity.
[[gnu::always_inline]] inline void qtr_normalize(tvh_quaternion* q)
{
    constexpr double kTolerance = 1e-4;   // the host's QT_TOLERANCE
    const float n = q->w * q->w + (q->x * q->x + q->y * q->y + q->z * q->z);
    if (std::fabs(double(n)) > kTolerance && std::fabs(double(n) - 1.0) > kTolerance) {
        const double length = std::sqrt(double(n));
        q->w = float(q->w / length);
        q->x = float(q->x / length);
        q->y = float(q->y / length);
        q->z = float(q->z / length);
    }
    if (q->w >= 1.0f || q->w <= -1.0f) *q = {1.0f, 0.0f, 0.0f, 0.0f};
}
