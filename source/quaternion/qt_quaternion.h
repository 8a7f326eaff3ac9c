// Float unit quaternions: products, inverse, normalisation, construction from an
// angle and an axis, conversion to and from row-vector rotation matrices, rotating
// points, aligning vectors and frames, and the swing/twist split. Products are
// Hamilton products; a × b applied to a point rotates by b first, then by a.
// Angles are radians. Nothing here allocates or keeps state.
#pragma once

#include <cmath>

#include "qt_types.h"

// The arithmetic of qt_multiply, qt_normalize and qt_invert, in line for the loops that
// call them for every track: the functions below are these, so both give the same bits.
inline quaternion qt_product(const quaternion& a, const quaternion& b)
{
    const float aw = a.w, ax = a.axis.x, ay = a.axis.y, az = a.axis.z;
    const float bw = b.w, bx = b.axis.x, by = b.axis.y, bz = b.axis.z;
    return quaternion{aw * bw - ax * bx - ay * by - az * bz,
                      {aw * bx + ax * bw + ay * bz - az * by, aw * by + ay * bw + az * bx - ax * bz,
                       aw * bz + az * bw + ax * by - ay * bx}};
}

// q scaled to length 1, left as it is when within the tolerance of length 1 or of 0.
inline void qt_scale_to_unit_length(quaternion& q)
{
    float n = q.w * q.w + (q.axis.x * q.axis.x + q.axis.y * q.axis.y + q.axis.z * q.axis.z);
    if (std::fabs(double(n)) > QT_TOLERANCE && std::fabs(double(n) - 1.0) > QT_TOLERANCE) {
        double length = std::sqrt(double(n));
        q.w = float(q.w / length);
        q.axis.x = float(q.axis.x / length);
        q.axis.y = float(q.axis.y / length);
        q.axis.z = float(q.axis.z / length);
    }
}

inline void qt_normalize_in_place(quaternion& q)
{
    qt_scale_to_unit_length(q);
    if (q.w >= 1.0f || q.w <= -1.0f) q = quaternion{1.0f, {0.0f, 0.0f, 0.0f}};
}

inline quaternion qt_inverse(const quaternion& q)
{
    quaternion c{q.w, {-q.axis.x, -q.axis.y, -q.axis.z}};
    qt_normalize_in_place(c);
    return c;
}

quaternion* qt_multiply(quaternion* r, quaternion* a, quaternion* b);
void qt_invert(quaternion* r, quaternion* q);
void qt_normalize(quaternion* q);
void qt_scalar_multiply(quaternion* q, float f);
quaternion* qt_rotate(quaternion* q, float angle, coord3* axis);
quaternion* qt_quickrot(quaternion* q, float s, float c, coord3* axis);
quaternion* qt_rotatex(quaternion* q, float angle);
quaternion* qt_rotatey(quaternion* q, float angle);
quaternion* qt_rotatez(quaternion* q, float angle);
quaternion* qta_angle_axis_to_quat(quaternion* q, coord3* axis, double angle);
coord3* qta_quat_to_angle_axis(coord3* axis, double* angle, quaternion* q);
double qta_sqrt_f(double x);
float (*qt_to_mx(float (*m)[4], quaternion* q))[4];
void mx_to_qt(quaternion* q, float (*m)[4]);
int32_t qt_xform(quaternion* q, coord3* out, int32_t n, coord3* in);
int32_t qt_xformi(quaternion* q, quaternion* qi, coord3* out, int32_t n, coord3* in);
void qt_align(quaternion* r, coord3* a, coord3* b);
char qt_align2(quaternion* r, coord3* a, coord3* b);
void qt_twist(quaternion* twist, quaternion* swing, quaternion* q, coord3* axis);
void qt_multmatrix(quaternion* q);
// Scales (w, x, y, z) to unit length, as the rotation matrices are built from: left as
// it is when already of length 1 or of length 0.
void qt_unit_for_matrix(float& w, float& x, float& y, float& z);
void qt_print(quaternion* q);
