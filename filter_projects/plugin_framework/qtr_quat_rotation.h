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

#include <climits>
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
    const double z = r * r;
    // Taylor series to the 17th and 18th powers, within 2^-62 of the values on
    // [-pi/4, pi/4]: sin r = r - r^3 ps(r^2), cos r = 1 - r^2 pc(r^2), each polynomial
    // taken in pairs of terms and then pairs of pairs (a short chain of dependent steps
    // rather than one step a term). The two are worked out side by side, the same steps
    // in both lanes; ps has one term fewer, its last coefficient 0.
    static constexpr double kSeries[9][2] = {
        {1.0 / 6.0, 0.5},                                            // 1/3!, 1/2!
        {-1.0 / 120.0, -1.0 / 24.0},                                 // 1/5!, 1/4!
        {1.0 / 5040.0, 1.0 / 720.0},                                 // 1/7!, 1/6!
        {-1.0 / 362880.0, -1.0 / 40320.0},                           // 1/9!, 1/8!
        {1.0 / 39916800.0, 1.0 / 3628800.0},                         // 1/11!, 1/10!
        {-1.0 / 6227020800.0, -1.0 / 479001600.0},                   // 1/13!, 1/12!
        {1.0 / 1307674368000.0, 1.0 / 87178291200.0},                // 1/15!, 1/14!
        {-1.0 / 355687428096000.0, -1.0 / 20922789888000.0},          // 1/17!, 1/16!
        {0.0, 1.0 / 6402373705728000.0},                             // 1/18!
    };
    double sr, cr;
#if defined(__SSE2__)
    const __m128d z1 = _mm_set1_pd(z), z2 = _mm_mul_pd(z1, z1), z4 = _mm_mul_pd(z2, z2), z8 = _mm_mul_pd(z4, z4);
    auto a = [](int i) { return _mm_loadu_pd(kSeries[i]); };
    auto pair = [](__m128d low, __m128d high, __m128d power) { return _mm_add_pd(low, _mm_mul_pd(high, power)); };
    const __m128d p = pair(pair(pair(pair(a(0), a(1), z1), pair(a(2), a(3), z1), z2),
                                pair(pair(a(4), a(5), z1), pair(a(6), a(7), z1), z2), z4),
                           a(8), z8);
    // [r - (r z) ps, 1 - z pc]
    const __m128d v = _mm_sub_pd(_mm_set_pd(1.0, r), _mm_mul_pd(_mm_set_pd(z, r * z), p));
    sr = _mm_cvtsd_f64(v);
    cr = _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
#else
    double p[2];
    const double z2 = z * z, z4 = z2 * z2, z8 = z4 * z4;
    for (int l = 0; l < 2; ++l) {
        auto a = [l](int i) { return kSeries[i][l]; };
        p[l] = (((a(0) + a(1) * z) + (a(2) + a(3) * z) * z2) + ((a(4) + a(5) * z) + (a(6) + a(7) * z) * z2) * z4) +
               a(8) * z8;
    }
    sr = r - (r * z) * p[0];
    cr = 1.0 - z * p[1];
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
#if defined(__SSE2__)
        // Both settled at once, as qtr_float_settled settles each.
        const __m128d v = _mm_set_pd(cd, sd);
        const __m128d margin = _mm_mul_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), v), _mm_set1_pd(0x1p-48));
        const __m128 low = _mm_cvtpd_ps(_mm_sub_pd(v, margin)), high = _mm_cvtpd_ps(_mm_add_pd(v, margin));
        if ((_mm_movemask_ps(_mm_cmpeq_ps(low, high)) & 3) == 3) {
            *s = _mm_cvtss_f32(low);
            *c = _mm_cvtss_f32(_mm_shuffle_ps(low, low, 1));
            return;
        }
#else
        if (qtr_float_settled(sd, s) && qtr_float_settled(cd, c)) return;
#endif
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
#if defined(__SSE2__)
    // The four sums side by side, each lane the host's sum in the host's order; a term
    // the host subtracts in the middle of a sum is added negated, which is the same
    // operation.
    const __m128 va = _mm_loadu_ps(&a.w), vb = _mm_loadu_ps(&b.w);
    const __m128 first_negated = _mm_castsi128_ps(_mm_set_epi32(0, 0, 0, INT32_MIN));
    const __m128 t1 = _mm_mul_ps(_mm_shuffle_ps(va, va, _MM_SHUFFLE(0, 0, 0, 0)), vb);
    const __m128 t2 = _mm_xor_ps(
        _mm_mul_ps(_mm_shuffle_ps(va, va, _MM_SHUFFLE(3, 2, 1, 1)), _mm_shuffle_ps(vb, vb, _MM_SHUFFLE(0, 0, 0, 1))),
        first_negated);
    const __m128 t3 = _mm_xor_ps(
        _mm_mul_ps(_mm_shuffle_ps(va, va, _MM_SHUFFLE(1, 3, 2, 2)), _mm_shuffle_ps(vb, vb, _MM_SHUFFLE(2, 1, 3, 2))),
        first_negated);
    const __m128 t4 =
        _mm_mul_ps(_mm_shuffle_ps(va, va, _MM_SHUFFLE(2, 1, 3, 3)), _mm_shuffle_ps(vb, vb, _MM_SHUFFLE(1, 3, 2, 3)));
    tvh_quaternion r;
    _mm_storeu_ps(&r.w, _mm_sub_ps(_mm_add_ps(_mm_add_ps(t1, t2), t3), t4));
    return r;
#else
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z, a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x};
#endif
}

// Unit length, as qt_normalize leaves it: unchanged near length 0 or 1, and a w of
// magnitude 1 or more made the identity.
[[gnu::always_inline]] inline void qtr_normalize(tvh_quaternion* q)
{
    constexpr double kTolerance = 1e-4;   // the host's QT_TOLERANCE
    const float n = q->w * q->w + (q->x * q->x + q->y * q->y + q->z * q->z);
    if (std::fabs(double(n)) > kTolerance && std::fabs(double(n) - 1.0) > kTolerance) {
        const double length = std::sqrt(double(n));
#if defined(__SSE2__)
        // Each value to double, divided and rounded back, two at a time.
        const __m128d l = _mm_set1_pd(length);
        const __m128 v = _mm_loadu_ps(&q->w);
        const __m128 wx = _mm_cvtpd_ps(_mm_div_pd(_mm_cvtps_pd(v), l));
        const __m128 yz = _mm_cvtpd_ps(_mm_div_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), l));
        _mm_storeu_ps(&q->w, _mm_movelh_ps(wx, yz));
#else
        q->w = float(q->w / length);
        q->x = float(q->x / length);
        q->y = float(q->y / length);
        q->z = float(q->z / length);
#endif
    }
    if (q->w >= 1.0f || q->w <= -1.0f) *q = {1.0f, 0.0f, 0.0f, 0.0f};
}
