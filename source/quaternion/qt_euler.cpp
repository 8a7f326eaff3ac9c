#include "qt_euler.h"

#include <cmath>
#include <cstring>

#include "mx_matrix.h"
#include "qt_quaternion.h"
#include "um_matrix.h"
#include "uq_quaternion.h"

namespace {

const int16_t kOrderCodes[6] = {12, 21, 102, 120, 201, 210};

inline double degrees_of(double y, double x)
{
    return std::atan2(y, x) / QT_DEGREES_TO_RADIANS;
}

// The rotation matrix of q (row vectors, m[row][column]) in double precision. The
// gimbal test compares the cosine of the middle angle with 1e-4, and a single-precision
// matrix element near 1 alone carries more rounding than that: a rotation built at
// exactly 90 degrees would miss the locked branch, its outer angles would be read from
// elements that are mostly rounding noise, and they would not rebuild the rotation.
struct Rotation {
    double m[3][3];
};

Rotation rotation_of(const quaternion* q)
{
    const double w = q->w, x = q->axis.x, y = q->axis.y, z = q->axis.z;
    Rotation r = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const double n = w * w + x * x + y * y + z * z;
    if (n == 0.0) return r;
    const double s = 2.0 / n;
    r.m[0][0] = 1.0 - s * (y * y + z * z);
    r.m[0][1] = s * (x * y + w * z);
    r.m[0][2] = s * (x * z - w * y);
    r.m[1][0] = s * (x * y - w * z);
    r.m[1][1] = 1.0 - s * (x * x + z * z);
    r.m[1][2] = s * (y * z + w * x);
    r.m[2][0] = s * (x * z + w * y);
    r.m[2][1] = s * (y * z - w * x);
    r.m[2][2] = 1.0 - s * (x * x + y * y);
    return r;
}

// The sine of the middle angle and its cosine from sin^2 + cos^2 = 1; a cosine this
// small means the first and last axes coincide (gimbal lock).
struct Middle {
    double s;
    double c;
    bool locked() const { return !(std::fabs(c) > QT_TOLERANCE); }
    float degrees() const { return float(degrees_of(s, c)); }
};

Middle middle_of(double s)
{
    return Middle{s, qta_sqrt_f(1.0 - s * s)};
}

// The float stack's matrix of the code's rotations, built on a pushed identity and
// popped again. False when the stack has no room left for the push. While it has room,
// the same matrix is made without the stack where it can be: an import turns every key
// through here, and most of the stack's work is on its fourth row and column.
bool rotation_matrix_build(float (*m)[4], coord3* angles, int16_t code)
{
    float r[3][3];
    if (mx_top_of_stack_get_f() < MX_STACK_LEVELS - 1 && mx_rotation_triple_get(r, angles, code)) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m[i][j] = r[i][j];
            m[i][3] = 0.0f;
            m[3][i] = 0.0f;
        }
        m[3][3] = 1.0f;
        return true;
    }
    const int16_t level = mx_top_of_stack_get_f();
    mx_push();
    if (mx_top_of_stack_get_f() == level) return false;
    float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    mx_load(identity);
    mx_rotate_triple(angles, code);
    mx_get(m);
    mx_pop();
    return true;
}

// The quaternion of the code's rotations, normalised when asked; the identity when the
// stack is full.
void angles_quaternion_build(quaternion* q, coord3* angles, int16_t code, bool normalize)
{
    float m[4][4];
    if (!rotation_matrix_build(m, angles, code)) {
        *q = quaternion{1.0f, {0.0f, 0.0f, 0.0f}};
        return;
    }
    mx_to_qt(q, m);
    if (normalize) qt_normalize(q);
}

}  // namespace

int16_t uq_axis_index_to_order_f(int16_t index)
{
    if (index < 0 || index > 5) return -1;
    return kOrderCodes[index];
}

int16_t uq_axis_order_to_index_f(int16_t code)
{
    for (int16_t i = 0; i < 6; ++i)
        if (kOrderCodes[i] == code) return i;
    return -1;
}

void qt_angles_to_quat(quaternion* q, coord3* angles, int16_t code)
{
    angles_quaternion_build(q, angles, code, true);
}

void uq_angles_to_quat(uq_quaternion* q, coord3* angles, int16_t code)
{
    quaternion f;
    angles_quaternion_build(&f, angles, code, true);
    uq_convert_float_to_unit(q, &f);
}

void angles_to_qt(quaternion* q, coord3* angles)
{
    angles_quaternion_build(q, angles, 210, false);
}

uq_quaternion* uq_angles_to_qt(uq_quaternion* q, UN_COORD3* angles)
{
    const UN_COORD3 a = *angles;
    um_identity();
    um_rotate(float(a.z), 2);
    um_rotate(float(a.y), 1);
    um_rotate(float(a.x), 0);
    // Without the stack (error posted) the identity is read back, never stale bytes.
    int16_t m[4][4];
    std::memcpy(m, um_id_matrix, sizeof m);
    um_get(m);
    return um_to_qt(q, m);
}

void qt_to_angles_xyz(coord3* angles, quaternion* q)
{
    const Rotation r = rotation_of(q);
    const auto& m = r.m;
    Middle mid = middle_of(-m[0][2]);
    angles->y = mid.degrees();
    if (!mid.locked()) {
        angles->x = float(degrees_of(m[1][2], m[2][2]));
        angles->z = float(degrees_of(m[0][1], m[0][0]));
    } else {
        angles->z = 0.0f;
        angles->x = float(degrees_of(-m[2][1], m[1][1]));
    }
}

void qt_to_angles_xzy(coord3* angles, quaternion* q)
{
    const Rotation r = rotation_of(q);
    const auto& m = r.m;
    Middle mid = middle_of(m[0][1]);
    angles->z = mid.degrees();
    if (!mid.locked()) {
        angles->x = float(degrees_of(-m[2][1], m[1][1]));
        angles->y = float(degrees_of(-m[0][2], m[0][0]));
    } else {
        angles->y = 0.0f;
        angles->x = float(degrees_of(m[1][2], m[2][2]));
    }
}

void qt_to_angles_yxz(coord3* angles, quaternion* q)
{
    const Rotation r = rotation_of(q);
    const auto& m = r.m;
    Middle mid = middle_of(m[1][2]);
    angles->x = mid.degrees();
    if (!mid.locked()) {
        angles->y = float(degrees_of(-m[0][2], m[2][2]));
        angles->z = float(degrees_of(-m[1][0], m[1][1]));
    } else {
        angles->z = 0.0f;
        angles->y = float(degrees_of(m[2][0], m[0][0]));
    }
}

void qt_to_angles_yzx(coord3* angles, quaternion* q)
{
    const Rotation r = rotation_of(q);
    const auto& m = r.m;
    Middle mid = middle_of(-m[1][0]);
    angles->z = mid.degrees();
    if (!mid.locked()) {
        angles->x = float(degrees_of(m[1][2], m[1][1]));
        angles->y = float(degrees_of(m[2][0], m[0][0]));
    } else {
        angles->x = 0.0f;
        angles->y = float(degrees_of(-m[0][2], m[2][2]));
    }
}

void qt_to_angles_zxy(coord3* angles, quaternion* q)
{
    const Rotation r = rotation_of(q);
    const auto& m = r.m;
    Middle mid = middle_of(-m[2][1]);
    angles->x = mid.degrees();
    if (!mid.locked()) {
        angles->y = float(degrees_of(m[2][0], m[2][2]));
        angles->z = float(degrees_of(m[0][1], m[1][1]));
    } else {
        angles->y = 0.0f;
        angles->z = float(degrees_of(-m[1][0], m[0][0]));
    }
}

void qt_to_angles_zyx(coord3* angles, quaternion* q)
{
    const Rotation r = rotation_of(q);
    const auto& m = r.m;
    Middle mid = middle_of(m[2][0]);
    angles->y = mid.degrees();
    if (!mid.locked()) {
        angles->x = float(degrees_of(-m[2][1], m[2][2]));
        angles->z = float(degrees_of(-m[1][0], m[0][0]));
    } else {
        angles->z = 0.0f;
        angles->x = float(degrees_of(m[1][2], m[1][1]));
    }
}

void qt_to_angles(coord3* angles, quaternion* q)
{
    qt_to_angles_xyz(angles, q);
}

void qta_quat_to_angles(coord3* angles, quaternion* q, int16_t code)
{
    qt_normalize(q);
    switch (code) {
    case 12: qt_to_angles_xyz(angles, q); break;
    case 21: qt_to_angles_xzy(angles, q); break;
    case 102: qt_to_angles_yxz(angles, q); break;
    case 120: qt_to_angles_yzx(angles, q); break;
    case 201: qt_to_angles_zxy(angles, q); break;
    case 210: qt_to_angles_zyx(angles, q); break;
    default: break;
    }
}

void uq_to_angles(coord3* angles, uq_quaternion* q, int16_t code)
{
    quaternion f;
    uq_convert_unit_to_float(&f, q);
    qta_quat_to_angles(angles, &f, code);
}
