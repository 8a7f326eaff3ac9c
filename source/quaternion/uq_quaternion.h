// Fixed-point unit quaternions (14 fraction bits, 16384 = 1.0): the stored form of
// every joint orientation. A product of two values is (a × b) >> 14 with an
// arithmetic shift, each product shifted on its own; sums wrap in 16 bits as the
// stored values do. A float becomes fixed point as value × 16384 in single precision
// truncated toward zero, its low 16 bits kept. Where precision matters an operation
// goes through the float quaternions and converts back.
#pragma once

#include "qt_types.h"

// One float value to fixed point and back, by the rules above.
un_unit_type uq_float_to_unit_f(float value);
float uq_unit_to_float_f(un_unit_type value);

uq_quaternion* uq_convert_float_to_unit(uq_quaternion* r, quaternion* q);
quaternion* uq_convert_unit_to_float(quaternion* r, uq_quaternion* q);
int32_t uq_convert_float_to_unit_array(uq_quaternion* r, quaternion* q, int32_t n);
int32_t uq_convert_unit_to_float_array(quaternion* r, uq_quaternion* q, int32_t n);
int16_t (*uq_to_mx(int16_t (*m)[4], uq_quaternion* q))[4];
// The rotation part of that matrix (rows and columns 0 to 2), inline for per-joint loops
// that need nothing else.
inline void uq_rotation_rows_get(const uq_quaternion& q, int16_t (*r)[3])
{
    auto mult = [](int16_t a, int16_t b) { return int16_t((int32_t(a) * int32_t(b)) >> 14); };
    auto twice = [](int32_t v) { return int16_t(uint16_t(uint32_t(v) << 1)); };
    const int16_t w = q.w, x = q.axis.x, y = q.axis.y, z = q.axis.z;
    const int16_t e = mult(x, x), f = mult(y, y), g = mult(z, z);
    r[0][0] = twice(int16_t(8192 - f - g));
    r[1][1] = twice(int16_t(8192 - e - g));
    r[2][2] = twice(int16_t(8192 - e - f));
    r[0][1] = twice(int16_t(mult(x, y) + mult(z, w)));
    r[1][0] = twice(int16_t(mult(x, y) - mult(z, w)));
    r[1][2] = twice(int16_t(mult(y, z) + mult(x, w)));
    r[2][1] = twice(int16_t(mult(y, z) - mult(x, w)));
    r[2][0] = twice(int16_t(mult(x, z) + mult(y, w)));
    r[0][2] = twice(int16_t(mult(x, z) - mult(y, w)));
}
uq_quaternion* um_to_qt(uq_quaternion* r, int16_t (*m)[4]);
void uq_normalize_quick(uq_quaternion* q);
void uq_normalize(uq_quaternion* q);
uq_quaternion* uq_multiply(uq_quaternion* r, uq_quaternion* a, uq_quaternion* b);
// A zero quaternion has no inverse: it gives the identity and reports an error.
uq_quaternion* uq_invert(uq_quaternion* r, uq_quaternion* q);
uq_quaternion* uq_rotate(uq_quaternion* q, float angle, UN_COORD3* axis);
void uq_quickrot(uq_quaternion* q, int16_t s, int16_t c, UN_COORD3* axis);
uq_quaternion* uq_rotatex(uq_quaternion* q, float angle);
uq_quaternion* uq_rotatey(uq_quaternion* q, float angle);
uq_quaternion* uq_rotatez(uq_quaternion* q, float angle);
void uq_align(uq_quaternion* r, UN_COORD3* a, UN_COORD3* b);
void uq_twist(uq_quaternion* twist, uq_quaternion* swing, uq_quaternion* q, UN_COORD3* axis);
void uq_xform(uq_quaternion* q, UN_COORD3* out, int16_t n, UN_COORD3* in);
void uq_xformi(uq_quaternion* q, uq_quaternion* qi, UN_COORD3* out, int16_t n, UN_COORD3* in);
// Pre-multiplies the top of the fixed-point matrix stack by q's rotation, keeping the
// matrix of the last quaternion seen.
void uq_multmatrix(uq_quaternion* q);
uq_quaternion* uq_print(uq_quaternion* q);

// Clean program state for tests: forgets the kept matrix.
void uq_test_reset();
