/*
 * Does quaternion arithmetic on 16-bit components, where 16384 is 1.0, and converts between that
 * form, float quaternions and 4 by 4 fixed-point matrices. Products, quick normalising and
 * rotating vectors by a given inverse work on the stored units, while inversion, alignment and the
 * twist split go to float, compute there and truncate back. Vectors are rotated by multiplying
 * each one, as a quaternion, between the rotation and its inverse. uq_multmatrix works on the top
 * of the shared matrix stack, which must be allocated first, and keeps its last quaternion and
 * matrix in file-level state between calls.
 */
#include "uq_quaternion.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "em_error_mgr.h"
#include "fr_fraction.h"
#include "qt_quaternion.h"
#include "um_matrix.h"

namespace {

// The quaternion whose matrix uq_multmatrix keeps, and that matrix. The zero
// quaternion's matrix is the identity, so the pair starts consistent.
uq_quaternion last_q = {0, {0, 0, 0}};
int16_t last_matrix[4][4] = {{16384, 0, 0, 0}, {0, 16384, 0, 0}, {0, 0, 16384, 0}, {0, 0, 0, 16384}};

// The fraction product of fr_mult_init, written here so that it inlines on the
// per-joint path.
inline int16_t mult(int16_t a, int16_t b)
{
    // The shift rounds toward minus infinity, so mult(-1, 1) is -1, not 0. A factor of 16384 gives
    // the other factor back exactly.
    return int16_t((int32_t(a) * int32_t(b)) >> 14);
}

inline coord3 unit_to_float(const UN_COORD3& c)
{
    return coord3{uq_unit_to_float_f(c.x), uq_unit_to_float_f(c.y), uq_unit_to_float_f(c.z)};
}

// Rotation parts from the sine and cosine of the half angle, each first a float.
inline un_unit_type unit_cos(float half)
{
    return uq_float_to_unit_f(float(std::cos(double(half))));
}

inline un_unit_type unit_sin(float half)
{
    return uq_float_to_unit_f(float(std::sin(double(half))));
}

}  // namespace

// 0.5 becomes 8192 and 1.0 becomes 16384, but 2.0 scales to 32768 and wraps to -32768. Only values
// from -2.0 to just under 2.0 keep their sign and size.
un_unit_type uq_float_to_unit_f(float value)
{
    float scaled = value * fr_1_float;
    // Truncation toward zero, then the low 16 bits; values past any integer size
    // (and NaN) have no low bits worth keeping and give 0.
    if (!(std::fabs(scaled) < 9.0e18f)) return 0;
    return un_unit_type(uint16_t(uint64_t(int64_t(scaled))));
}

// A 16-bit value over 16384 fits a float exactly, so converting to float and back returns the same
// units.
float uq_unit_to_float_f(un_unit_type value)
{
    return float(value / 16384.0);
}

uq_quaternion* uq_convert_float_to_unit(uq_quaternion* r, quaternion* q)
{
    quaternion c = *q;
    r->w = uq_float_to_unit_f(c.w);
    r->axis.x = uq_float_to_unit_f(c.axis.x);
    r->axis.y = uq_float_to_unit_f(c.axis.y);
    r->axis.z = uq_float_to_unit_f(c.axis.z);
    return r;
}

quaternion* uq_convert_unit_to_float(quaternion* r, uq_quaternion* q)
{
    uq_quaternion c = *q;
    r->w = uq_unit_to_float_f(c.w);
    r->axis = unit_to_float(c.axis);
    return r;
}

int32_t uq_convert_float_to_unit_array(uq_quaternion* r, quaternion* q, int32_t n)
{
#if defined(__SSE2__)
    // A quaternion at a time, its four values scaled and truncated side by side. Where
    // every truncation fits 32 bits its low 16 bits are those of the 64-bit one; a value
    // beyond (or NaN, which the processor gives as the same out-of-range pattern) sends
    // the quaternion through the value-by-value rule.
    static_assert(sizeof(quaternion) == 4 * sizeof(float) && sizeof(uq_quaternion) == 4 * sizeof(int16_t));
    const __m128 scale = _mm_set1_ps(fr_1_float);
    const __m128i out_of_range = _mm_set1_epi32(INT32_MIN);
    for (int32_t i = 0; i < n; ++i) {
        const __m128i whole = _mm_cvttps_epi32(_mm_mul_ps(_mm_loadu_ps(&q[i].w), scale));
        // A scaled value of exactly INT32_MIN matches as well; the value-by-value rule gives it
        // the same low bits.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(whole, out_of_range)) != 0) {
            uq_convert_float_to_unit(&r[i], &q[i]);
            continue;
        }
        // The low 16 bits, sign-extended so that the saturating pack keeps them as they are.
        const __m128i low = _mm_srai_epi32(_mm_slli_epi32(whole, 16), 16);
        // 2.5 scales to 40960, whose low 16 bits read as -24576; packed without the sign extension
        // it would be clamped to 32767. The store writes 8 bytes, one quaternion.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&r[i]), _mm_packs_epi32(low, low));
    }
#else
    for (int32_t i = 0; i < n; ++i) uq_convert_float_to_unit(&r[i], &q[i]);
#endif
    return n;
}

int32_t uq_convert_unit_to_float_array(quaternion* r, uq_quaternion* q, int32_t n)
{
    // The arrays must not share memory: a float quaternion is twice the size of a stored one, so
    // writing r[0] would cover q[1] before it is read.
    for (int32_t i = 0; i < n; ++i) uq_convert_unit_to_float(&r[i], &q[i]);
    return n;
}

int16_t (*uq_to_mx(int16_t (*m)[4], uq_quaternion* q))[4]
{
    // Clears the fourth row and column, which the rotation rows leave alone. q is read after this,
    // so it must not lie inside m.
    std::memset(m, 0, 16 * sizeof(int16_t));
    int16_t r[3][3];
    uq_rotation_rows_get(*q, r);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = r[i][j];
    m[3][3] = 16384;
    return m;
}

uq_quaternion* um_to_qt(uq_quaternion* r, int16_t (*m)[4])
{
    double v[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) v[i][j] = m[i][j] / 16384.0;
    double w = 0, x = 0, y = 0, z = 0;
    // For a rotation matrix this is w squared, since the diagonal sums to 4ww - 1. The root is
    // taken as positive, so a quaternion and its negative come back as the same one.
    double c = (v[0][0] + 1 + v[1][1] + v[2][2]) * 0.25;
    if (c > QT_TOLERANCE) {
        w = std::sqrt(c);
        double k = 4 * w;
        x = (v[1][2] - v[2][1]) / k;
        y = (v[2][0] - v[0][2]) / k;
        z = (v[0][1] - v[1][0]) / k;
    } else {
        // With w near 0 this is x squared. A half turn about x has the diagonal 1, -1, -1, so c is
        // 0, e is 1 and x is 1. Dividing by w here would blow up, so y and z come from the
        // products with x.
        double e = -0.5 * (v[1][1] + v[2][2]);
        if (e > QT_TOLERANCE) {
            x = std::sqrt(e);
            y = v[0][1] / (2 * x);
            z = v[0][2] / (2 * x);
        } else {
            // With w and x both near 0 this is y squared. If it is negligible too, only a half
            // turn about z is left, hence z = 1 below.
            double h = 0.5 * (1 - v[2][2]);
            if (h > QT_TOLERANCE) {
                y = std::sqrt(h);
                z = v[1][2] / (2 * y);
            } else {
                z = 1;
            }
        }
    }
    r->w = uq_float_to_unit_f(float(w));
    r->axis.x = uq_float_to_unit_f(float(x));
    r->axis.y = uq_float_to_unit_f(float(y));
    r->axis.z = uq_float_to_unit_f(float(z));
    return r;
}

void uq_normalize_quick(uq_quaternion* q)
{
    // The squares are summed in 32 bits: a 16-bit sum wraps negative for quaternions
    // longer than about 1.4, and its square root would be no number.
    int32_t s = int32_t(mult(q->axis.x, q->axis.x)) + mult(q->axis.y, q->axis.y) +
                mult(q->axis.z, q->axis.z) + mult(q->w, q->w);
    // Within one unit of length 1 there is nothing worth correcting, and a zero quaternion has no
    // direction to scale, so both stay as they are.
    if ((s >= -1 && s <= 1) || (s >= 16383 && s <= 16385)) return;
    // With w = 8192 and a zero axis, s is 4096, the length is 8192, and w scales to 16384.
    int32_t length = int32_t(std::sqrt(s / 16384.0) * 16384);
    if (length == 0) return;
    auto scale = [length](int16_t c) { return int16_t((int32_t(c) * 16384) / length); };
    q->w = scale(q->w);
    q->axis.x = scale(q->axis.x);
    q->axis.y = scale(q->axis.y);
    q->axis.z = scale(q->axis.z);
}

void uq_normalize(uq_quaternion* q)
{
    quaternion f;
    uq_convert_unit_to_float(&f, q);
    qt_scale_to_unit_length(f);
    uq_convert_float_to_unit(q, &f);
}

// Gives a times b, in that order. Both inputs are read before r is written, so r may be either of
// them. The tests on b skip work without changing the result, as a product with 16384 is exact and
// one with 0 is 0.
uq_quaternion* uq_multiply(uq_quaternion* r, uq_quaternion* a, uq_quaternion* b)
{
    const int16_t aw = a->w, ax = a->axis.x, ay = a->axis.y, az = a->axis.z;
    const int16_t bw = b->w, bx = b->axis.x, by = b->axis.y, bz = b->axis.z;
    int16_t w, x, y, z;
    if (bw == 16384) {
        w = aw, x = ax, y = ay, z = az;
    } else {
        w = mult(aw, bw), x = mult(ax, bw), y = mult(ay, bw), z = mult(az, bw);
    }
    if (bx != 0) {
        w = int16_t(w - mult(ax, bx));
        x = int16_t(x + mult(aw, bx));
        y = int16_t(y + mult(az, bx));
        z = int16_t(z - mult(ay, bx));
    }
    if (by != 0) {
        w = int16_t(w - mult(ay, by));
        x = int16_t(x - mult(az, by));
        y = int16_t(y + mult(aw, by));
        z = int16_t(z + mult(ax, by));
    }
    if (bz != 0) {
        w = int16_t(w - mult(az, bz));
        x = int16_t(x + mult(ay, bz));
        y = int16_t(y - mult(ax, bz));
        z = int16_t(z + mult(aw, bz));
    }
    r->w = w;
    r->axis = UN_COORD3{x, y, z};
    return r;
}

uq_quaternion* uq_invert(uq_quaternion* r, uq_quaternion* q)
{
    quaternion f;
    uq_convert_unit_to_float(&f, q);
    float n = f.w * f.w + (f.axis.x * f.axis.x + f.axis.y * f.axis.y + f.axis.z * f.axis.z);
    if (n == 0.0f) {
        em_error_report_with_string("A zero quaternion has no inverse");
        *r = uq_quaternion{16384, {0, 0, 0}};
        return r;
    }
    float k = 1.0f / n;
    // The conjugate is divided by the squared length, so inputs that are not of unit length invert
    // too: w = 1.5 alone gives 1.5 / 2.25, stored as 10922.
    quaternion inverse{f.w * k, {-f.axis.x * k, -f.axis.y * k, -f.axis.z * k}};
    uq_convert_float_to_unit(r, &inverse);
    return r;
}

// The angle is in radians and the axis should have unit length, or the quaternion will not. A
// quarter turn about z gives w and z of 11585 each, the cosine and sine of an eighth turn.
uq_quaternion* uq_rotate(uq_quaternion* q, float angle, UN_COORD3* axis)
{
    UN_COORD3 n = *axis;
    float half = angle / 2;
    int16_t s = unit_sin(half);
    q->w = unit_cos(half);
    q->axis = UN_COORD3{mult(n.x, s), mult(n.y, s), mult(n.z, s)};
    return q;
}

// Takes the sine, then the cosine, of the half angle, not of the full angle, and so needs no
// trigonometry of its own.
void uq_quickrot(uq_quaternion* q, int16_t s, int16_t c, UN_COORD3* axis)
{
    UN_COORD3 n = *axis;
    q->w = c;
    q->axis = UN_COORD3{mult(n.x, s), mult(n.y, s), mult(n.z, s)};
}

uq_quaternion* uq_rotatex(uq_quaternion* q, float angle)
{
    float half = angle / 2;
    *q = uq_quaternion{unit_cos(half), {unit_sin(half), 0, 0}};
    return q;
}

uq_quaternion* uq_rotatey(uq_quaternion* q, float angle)
{
    float half = angle / 2;
    *q = uq_quaternion{unit_cos(half), {0, unit_sin(half), 0}};
    return q;
}

uq_quaternion* uq_rotatez(uq_quaternion* q, float angle)
{
    float half = angle / 2;
    *q = uq_quaternion{unit_cos(half), {0, 0, unit_sin(half)}};
    return q;
}

void uq_align(uq_quaternion* r, UN_COORD3* a, UN_COORD3* b)
{
    coord3 fa = unit_to_float(*a), fb = unit_to_float(*b);
    quaternion f;
    qt_align(&f, &fa, &fb);
    uq_convert_float_to_unit(r, &f);
}

void uq_twist(uq_quaternion* twist, uq_quaternion* swing, uq_quaternion* q, UN_COORD3* axis)
{
    coord3 along = unit_to_float(*axis);
    quaternion fq;
    uq_convert_unit_to_float(&fq, q);
    coord3 v;
    qt_xform(&fq, &v, 1, &along);
    quaternion fswing, inverse, ftwist;
    // The swing is the alignment of the axis with its image under q. The twist is the inverse
    // swing times q, what remains of q once the swing is removed.
    qt_align(&fswing, &along, &v);
    qt_invert(&inverse, &fswing);
    qt_multiply(&ftwist, &inverse, &fq);
    uq_convert_float_to_unit(swing, &fswing);
    uq_convert_float_to_unit(twist, &ftwist);
}

// qi must be the inverse of q. Each vector is read before its result is written, so out and in may
// be the same array.
void uq_xformi(uq_quaternion* q, uq_quaternion* qi, UN_COORD3* out, int16_t n, UN_COORD3* in)
{
    uq_quaternion rot = *q, inv = *qi;
    for (int16_t i = 0; i < n; ++i) {
        uq_quaternion p{0, in[i]};
        uq_quaternion tmp;
        uq_multiply(&tmp, &p, &inv);
        uq_multiply(&p, &rot, &tmp);
        out[i] = p.axis;
    }
}

void uq_xform(uq_quaternion* q, UN_COORD3* out, int16_t n, UN_COORD3* in)
{
    uq_quaternion qi;
    // Inverts once for the whole batch. A zero q reports an error here, and the vectors then come
    // out as zero because the rotation itself is still zero.
    uq_invert(&qi, q);
    uq_xformi(q, &qi, out, n, in);
}

void uq_multmatrix(uq_quaternion* q)
{
    if (!um_stack_ptr) {
        em_error_report_with_string("The fixed-point matrix stack is not allocated");
        return;
    }
    uq_quaternion c = *q;
    if (c.w != last_q.w || c.axis.x != last_q.axis.x || c.axis.y != last_q.axis.y ||
        c.axis.z != last_q.axis.z) {
        uq_to_mx(last_matrix, &c);
        last_q = c;
    }
    int16_t (*top)[4] = um_stack_ptr[um_topofstack];
    // Built aside because every new row needs all three old ones. The fourth row of the top matrix
    // takes no part and stays unchanged.
    int16_t rows[3][4];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            rows[i][j] = int16_t(mult(last_matrix[i][0], top[0][j]) + mult(last_matrix[i][1], top[1][j]) +
                                 mult(last_matrix[i][2], top[2][j]));
    std::memcpy(top, rows, sizeof rows);
}

uq_quaternion* uq_print(uq_quaternion* q)
{
    return q;
}

// The zero quaternion converts to the identity, as each diagonal entry is 8192 doubled, so the
// kept pair matches again.
void uq_test_reset()
{
    last_q = uq_quaternion{0, {0, 0, 0}};
    uq_to_mx(last_matrix, &last_q);
}
