/*
 * Builds float quaternions from angles, axes, matrices and vector pairs, converts them back and
 * turns points with them. The products and inverses come from the header's inline functions.
 * qt_xform inverts its quaternion and hands both to qt_xformi, while qt_twist chains qt_xform,
 * qt_align and qt_invert to split a rotation in two. Many functions copy their inputs to locals
 * before writing, so a result may overwrite its own argument.
 */
#include "qt_quaternion.h"

#include <cmath>
#include <initializer_list>

#include "gen_geometry.h"
#include "mx_matrix.h"

namespace {

inline bool qt_near_zero(float v)
{
    return std::fabs(double(v)) <= QT_TOLERANCE;
}

}  // namespace

quaternion* qt_multiply(quaternion* r, quaternion* a, quaternion* b)
{
    *r = qt_product(*a, *b);
    return r;
}

// The result is the conjugate brought to unit length, so for a q that is not of unit length it
// undoes the rotation but not the scale.
void qt_invert(quaternion* r, quaternion* q)
{
    *r = qt_inverse(*q);
}

// A w at or beyond 1 or -1 after scaling becomes the exact identity, whatever is left in the axis.
// A zero quaternion stays zero.
void qt_normalize(quaternion* q)
{
    qt_normalize_in_place(*q);
}

// Scales the angle of the rotation and keeps its axis: a half turn has w = 0, so acos gives pi / 2
// and the angle pi, and f = 0.5 leaves a quarter turn with w near 0.7071.
void qt_scalar_multiply(quaternion* q, float f)
{
    coord3 axis = q->axis;
    vector_normalize(&axis);
    // Rounding may leave w a hair outside [-1, 1], where acos has no value.
    double w = q->w;
    if (w > 1.0) w = 1.0;
    if (w < -1.0) w = -1.0;
    double angle = 2.0 * std::acos(w);
    qt_rotate(q, float(f * angle), &axis);
}

quaternion* qt_rotate(quaternion* q, float angle, coord3* axis)
{
    // Copied first because axis may point into q, whose fields are overwritten below. It must be
    // of unit length for q to be so.
    coord3 n = *axis;
    float half = angle / 2.0f;
    float s = float(std::sin(double(half)));
    q->w = float(std::cos(double(half)));
    q->axis = coord3{n.x * s, n.y * s, n.z * s};
    return q;
}

// s and c are the sine and cosine of half the angle, for callers that have them already; they are
// stored without a check.
quaternion* qt_quickrot(quaternion* q, float s, float c, coord3* axis)
{
    coord3 n = *axis;
    q->w = c;
    q->axis = coord3{n.x * s, n.y * s, n.z * s};
    return q;
}

quaternion* qt_rotatex(quaternion* q, float angle)
{
    float half = angle / 2.0f;
    *q = quaternion{float(std::cos(double(half))), {float(std::sin(double(half))), 0.0f, 0.0f}};
    return q;
}

quaternion* qt_rotatey(quaternion* q, float angle)
{
    float half = angle / 2.0f;
    *q = quaternion{float(std::cos(double(half))), {0.0f, float(std::sin(double(half))), 0.0f}};
    return q;
}

quaternion* qt_rotatez(quaternion* q, float angle)
{
    float half = angle / 2.0f;
    *q = quaternion{float(std::cos(double(half))), {0.0f, 0.0f, float(std::sin(double(half)))}};
    return q;
}

quaternion* qta_angle_axis_to_quat(quaternion* q, coord3* axis, double angle)
{
    coord3 n = *axis;
    double half = angle / 2.0;
    double s = std::sin(half);
    q->w = float(std::cos(half));
    q->axis = coord3{float(n.x * s), float(n.y * s), float(n.z * s)};
    return q;
}

coord3* qta_quat_to_angle_axis(coord3* axis, double* angle, quaternion* q)
{
    quaternion c = *q;
    // The sign follows x so that the axis comes out with x at or above 0, the angle turning
    // negative instead. For w = 0.7071 and axis (-0.7071, 0, 0), y is -0.7071, the angle is -pi /
    // 2 and the axis (1, 0, 0).
    double sign = c.axis.x > 0.0f ? 1.0 : -1.0;
    double y = sign * std::sqrt(double(c.axis.x) * c.axis.x + double(c.axis.y) * c.axis.y +
                                double(c.axis.z) * c.axis.z);
    *angle = 2.0 * std::atan2(y, double(c.w));
    // Too short an axis part has no usable direction, and dividing by y could give NaNs, so the x
    // axis stands in.
    if (std::fabs(y) <= QT_TOLERANCE)
        *axis = coord3{1.0f, 0.0f, 0.0f};
    else
        *axis = coord3{float(c.axis.x / y), float(c.axis.y / y), float(c.axis.z / y)};
    return axis;
}

// Gives 0 for negative input, where std::sqrt would give NaN.
double qta_sqrt_f(double x)
{
    return x < 0.0 ? 0.0 : std::sqrt(x);
}

float (*qt_to_mx(float (*m)[4], quaternion* q))[4]
{
    const float w = q->w, x = q->axis.x, y = q->axis.y, z = q->axis.z;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] = i == j ? 1.0f : 0.0f;
    float n = w * w + x * x + y * y + z * z;
    // A zero quaternion has no rotation; it gives the identity rather than NaNs.
    if (n == 0.0f) return m;
    // Dividing by the squared length takes the scale of q out, so q need not be normalised first.
    float s = 2.0f / n;
    m[0][0] = 1.0f - s * (y * y + z * z);
    m[0][1] = s * (x * y + w * z);
    m[0][2] = s * (x * z - w * y);
    m[1][0] = s * (x * y - w * z);
    m[1][1] = 1.0f - s * (x * x + z * z);
    m[1][2] = s * (y * z + w * x);
    m[2][0] = s * (x * z + w * y);
    m[2][1] = s * (y * z - w * x);
    m[2][2] = 1.0f - s * (x * x + y * y);
    return m;
}

void mx_to_qt(quaternion* q, float (*m)[4])
{
    const float m00 = m[0][0], m01 = m[0][1], m02 = m[0][2];
    const float m10 = m[1][0], m11 = m[1][1], m12 = m[1][2];
    const float m20 = m[2][0], m21 = m[2][1], m22 = m[2][2];
    auto half_root = [](float value) { return float(0.5 * std::sqrt(double(value))); };

    // Each of the four values is four times the square of one component when m is a rotation. They
    // add up to 4, so at least one reaches 1 and passes the 0.5 test, which keeps the divisor k
    // away from zero. A half turn about x gives 0 here and 4 in the next test, hence x = 1 and k =
    // 0.25.
    float value = 1.0f + m00 + m11 + m22;
    if (value >= 0.5f) {
        float w = half_root(value), k = 0.25f / w;
        *q = quaternion{w, {(m12 - m21) * k, (m20 - m02) * k, (m01 - m10) * k}};
        return;
    }
    value = 1.0f + m00 - m11 - m22;
    if (value >= 0.5f) {
        float x = half_root(value), k = 0.25f / x;
        *q = quaternion{(m12 - m21) * k, {x, (m01 + m10) * k, (m20 + m02) * k}};
        return;
    }
    value = 1.0f - m00 + m11 - m22;
    if (value >= 0.5f) {
        float y = half_root(value), k = 0.25f / y;
        *q = quaternion{(m20 - m02) * k, {(m01 + m10) * k, y, (m12 + m21) * k}};
        return;
    }
    value = 1.0f - m00 - m11 + m22;
    if (value >= 0.5f) {
        float z = half_root(value), k = 0.25f / z;
        *q = quaternion{(m01 - m10) * k, {(m20 + m02) * k, (m12 + m21) * k, z}};
        return;
    }
    *q = quaternion{1.0f, {0.0f, 0.0f, 0.0f}};
}

// Computes q × p × qi with each point as a quaternion of w = 0. The caller supplies the matching
// inverse. A point is read before its result is stored, so out may be the same array as in.
int32_t qt_xformi(quaternion* q, quaternion* qi, coord3* out, int32_t n, coord3* in)
{
    quaternion rot = *q, inv = *qi;
    for (int32_t i = 0; i < n; ++i) {
        quaternion p{0.0f, in[i]};
        quaternion tmp;
        qt_multiply(&tmp, &p, &inv);
        qt_multiply(&p, &rot, &tmp);
        out[i] = p.axis;
    }
    return n;
}

int32_t qt_xform(quaternion* q, coord3* out, int32_t n, coord3* in)
{
    quaternion qi;
    qt_invert(&qi, q);
    // The inverse of a whole turn normalises to the identity; the turn itself must
    // too, or the pair would negate every point instead of leaving it.
    quaternion rot = *q;
    if (rot.w <= -1.0f) rot = quaternion{1.0f, {0.0f, 0.0f, 0.0f}};
    return qt_xformi(&rot, &qi, out, n, in);
}

// The unit vector h halfway between a and b makes half the angle with a, so a · h is the cosine
// and a × h the axis times the sine that a quaternion needs. For a = (1, 0, 0) and b = (0, 1, 0)
// this gives w = 0.7071 and axis (0, 0, 0.7071), a quarter turn about z. Both vectors must be of
// unit length.
void qt_align(quaternion* r, coord3* a, coord3* b)
{
    coord3 va = *a, vb = *b;
    coord3 h{va.x + vb.x, va.y + vb.y, va.z + vb.z};
    // When a and b are (nearly) opposite, a + b is too short to normalise and gives
    // no direction: take the half turn about an axis perpendicular to a instead.
    if (vector_normalize(&h) > QT_TOLERANCE) {
        r->w = h.x * va.x + h.y * va.y + h.z * va.z;
        if (r->w != 0.0f) {
            vector_cross(&r->axis, &va, &h);
            return;
        }
    }
    // b with its components moved round by one is a cheap second direction: b = (-1, 0, 0) gives
    // (0, -1, 0), which is perpendicular to a.
    coord3 p{vb.z, vb.x, vb.y};
    coord3 axis;
    vector_cross(&axis, &va, &p);
    if (vector_normalize(&axis) <= QT_TOLERANCE) {
        // b's components are all alike, so the turned copy lies along a as well: use
        // the unit axis least aligned with a.
        float ax = std::fabs(va.x), ay = std::fabs(va.y), az = std::fabs(va.z);
        coord3 e = ax <= ay && ax <= az ? coord3{1, 0, 0} : ay <= az ? coord3{0, 1, 0} : coord3{0, 0, 1};
        vector_cross(&axis, &va, &e);
        vector_normalize(&axis);
    }
    r->w = 0.0f;
    r->axis = axis;
}

// Finds the rotation that carries frame a onto frame b, three vectors each. Returns 0 with r
// untouched when a vector is near zero or a third vector is not the cross product of the first two
// within the tolerance.
char qt_align2(quaternion* r, coord3* a, coord3* b)
{
    for (int i = 0; i < 3; ++i) {
        if (qt_near_zero(a[i].x) && qt_near_zero(a[i].y) && qt_near_zero(a[i].z)) return 0;
        if (qt_near_zero(b[i].x) && qt_near_zero(b[i].y) && qt_near_zero(b[i].z)) return 0;
    }
    for (coord3* frame : {a, b}) {
        coord3 c;
        vector_cross(&c, &frame[0], &frame[1]);
        if (!qt_near_zero(c.x - frame[2].x) || !qt_near_zero(c.y - frame[2].y) ||
            !qt_near_zero(c.z - frame[2].z))
            return 0;
    }
    auto frame_quaternion = [](quaternion* q, coord3* frame) {
        float m[4][4] = {{frame[0].x, frame[0].y, frame[0].z, 0.0f},
                         {frame[1].x, frame[1].y, frame[1].z, 0.0f},
                         {frame[2].x, frame[2].y, frame[2].z, 0.0f},
                         {0.0f, 0.0f, 0.0f, 1.0f}};
        mx_to_qt(q, m);
    };
    quaternion qa, qb;
    frame_quaternion(&qa, a);
    frame_quaternion(&qb, b);
    quaternion qa_conjugate{qa.w, {-qa.axis.x, -qa.axis.y, -qa.axis.z}};
    // Right to left: the conjugate takes frame a back to the coordinate axes, then qb takes those
    // to frame b.
    qt_multiply(r, &qb, &qa_conjugate);
    return 1;
}

// Splits q so that q = swing × twist: the swing carries the axis to where q sends it, and the
// twist is what remains, a turn about the axis. When q already turns about the axis, the swing is
// the identity and the twist is q.
void qt_twist(quaternion* twist, quaternion* swing, quaternion* q, coord3* axis)
{
    quaternion rotation = *q;
    coord3 along = *axis;
    coord3 v;
    qt_xform(&rotation, &v, 1, &along);
    quaternion sw;
    qt_align(&sw, &along, &v);
    quaternion sw_inverse;
    qt_invert(&sw_inverse, &sw);
    quaternion tw;
    qt_multiply(&tw, &sw_inverse, &rotation);
    *swing = sw;
    *twist = tw;
}

void qt_unit_for_matrix(float& w, float& x, float& y, float& z)
{
    const float n = w * w + x * x + y * y + z * z;
    // Written as a negated test so that NaN is also left alone. There is no tolerance as in
    // qt_normalize: a squared length of 0.99995 is rescaled here but left there.
    if (!(n > 0.0f) || n == 1.0f || !std::isfinite(n)) return;
    const float s = 1.0f / std::sqrt(n);
    w *= s;
    x *= s;
    y *= s;
    z *= s;
}

void qt_multmatrix(quaternion* q)
{
    // The product below is |q|^2 times the rotation. Keys are stored in 16 bits, and
    // their quaternions come back a little short of unit length: unnormalised, every
    // matrix of a chain would shrink what it carries, and the limbs with it.
    float w = q->w, x = q->axis.x, y = q->axis.y, z = q->axis.z;
    qt_unit_for_matrix(w, x, y, z);
    // Neither matrix is a rotation alone; only their product is, so both must be multiplied in.
    float a[4][4] = {{w, z, -y, x}, {-z, w, x, y}, {y, -x, w, z}, {-x, -y, -z, w}};
    float b[4][4] = {{w, z, -y, -x}, {-z, w, x, -y}, {y, -x, w, -z}, {x, y, z, w}};
    mx_multiply(a);
    mx_multiply(b);
}

void qt_print(quaternion* q)
{
    (void)q;
}
