/*
 * Keeps a program-wide stack of 4×4 matrices and offers free-standing 4×4 and 3×3 matrix
 * arithmetic beside it. Translations, scales and axis rotations each build a small matrix and hand
 * it to mx_multiply, which puts it in front of the top level; mx_xform then carries points through
 * that top. Callers bracket their changes with a push and a pop, and all of them share the one
 * stack and its level index. The 3×3 functions leave the stack alone and change the matrix they
 * are given, with the new transform acting last.
 */
#include "mx_matrix.h"

#include <cmath>
#include <cstring>

#include "em_error_mgr.h"
#include "qt_quaternion.h"

// Level 0 starts as the identity, so multiplying works before any call to mx_identity.
float mx_stack[MX_STACK_LEVELS][4][4] = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
// Index of the current level. The functions here keep it within 0 to MX_STACK_LEVELS - 1, and
// mx_top relies on that without checking.
int16_t mx_topofstack = 0;

namespace {

const float kIdentity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

inline float (*mx_top())[4]
{
    return mx_stack[mx_topofstack];
}

void mx_set_identity(float (*m)[4])
{
    std::memcpy(m, kIdentity, sizeof kIdentity);
}

// The rotation of an angle in degrees about axis 0 X, 1 Y or 2 Z, for row vectors;
// any other axis gives the identity.
void mx_rotation_build(float (*r)[4], float degrees, int16_t axis)
{
    // Only four elements are written below, so the rest must already be the identity's. At 90
    // degrees about Z, row 0 becomes about (0, 1, 0), which sends X to Y; about Y the sines swap
    // signs, so Z goes to X.
    mx_set_identity(r);
    double a = double(degrees) * QT_DEGREES_TO_RADIANS;
    float c = float(std::cos(a));
    float s = float(std::sin(a));
    switch (axis) {
    case 2: r[0][0] = c; r[0][1] = s; r[1][0] = -s; r[1][1] = c; break;
    case 1: r[0][0] = c; r[0][2] = -s; r[2][0] = s; r[2][2] = c; break;
    case 0: r[1][1] = c; r[1][2] = s; r[2][1] = -s; r[2][2] = c; break;
    default: break;
    }
}

// The 3×3 minor of m without row i and column j.
double mx_minor(const double m[4][4], int i, int j)
{
    double s[3][3];
    for (int r = 0, rr = 0; r < 4; ++r) {
        if (r == i) continue;
        for (int c = 0, cc = 0; c < 4; ++c) {
            if (c == j) continue;
            s[rr][cc++] = m[r][c];
        }
        // Advances only for rows that are kept, so the skipped row leaves no gap in s.
        ++rr;
    }
    return s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) -
           s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
           s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
}

}  // namespace

// A full stack reports an error and keeps its level, so no pop may follow a failed push. Callers
// can notice by comparing the level before and after, as rotation_matrix_build does.
void mx_push()
{
    if (mx_topofstack >= MX_STACK_LEVELS - 1) {
        em_error_report_with_string("Matrix stack overflow");
        return;
    }
    mx_topofstack += 1;
    std::memcpy(mx_stack[mx_topofstack], mx_stack[mx_topofstack - 1], sizeof mx_stack[0]);
}

void mx_pop()
{
    mx_topofstack -= 1;
    if (mx_topofstack < 0) {
        em_error_report_with_string("Matrix stack underflow");
        // An extra pop stays at level 0 and leaves its matrix as it was.
        mx_topofstack = 0;
    }
}

int16_t mx_top_of_stack_get_f()
{
    return mx_topofstack;
}

// Moves the index only and copies nothing: the chosen level shows whatever matrix it last held.
void mx_top_of_stack_set(int16_t level)
{
    // A level outside the stack would make every later operation write past it.
    if (level < 0 || level >= MX_STACK_LEVELS) {
        em_error_report_with_string("Matrix stack level %d is outside the stack", int(level));
        return;
    }
    mx_topofstack = level;
}

void mx_load(float (*m)[4])
{
    std::memmove(mx_top(), m, sizeof mx_stack[0]);
}

void mx_get(float (*m)[4])
{
    std::memmove(m, mx_top(), sizeof mx_stack[0]);
}

void mx_identity()
{
    mx_set_identity(mx_top());
}

void mx_multiply(float (*m)[4])
{
    float (*top)[4] = mx_top();
    // The product m × top needs its own storage, since every row of the result reads all rows of
    // the old top.
    float r[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i][j] = m[i][0] * top[0][j] + m[i][1] * top[1][j] + m[i][2] * top[2][j] +
                      m[i][3] * top[3][j];
    std::memcpy(top, r, sizeof r);
}

// The shift acts before what the top holds: with a scale by 2 on top, translating by 3 sends x = 1
// to (1 + 3) × 2 = 8.
void mx_translate(float x, float y, float z)
{
    float t[4][4];
    mx_set_identity(t);
    t[3][0] = x;
    t[3][1] = y;
    t[3][2] = z;
    mx_multiply(t);
}

void mx_scale(float x, float y, float z)
{
    float s[4][4];
    mx_set_identity(s);
    s[0][0] = x;
    s[1][1] = y;
    s[2][2] = z;
    mx_multiply(s);
}

void mx_rotate(float degrees, int16_t axis)
{
    float r[4][4];
    mx_rotation_build(r, degrees, axis);
    mx_multiply(r);
}

// Takes radians, unlike mx_rotate, which takes degrees.
void mx_arbitrary_rotate(float radians, coord3* axis)
{
    quaternion q;
    qt_rotate(&q, radians, axis);
    qt_multmatrix(&q);
}

namespace {

// The axes an order code turns about, in call order; false for a code outside the table.
bool mx_triple_axes(int16_t code, int16_t (&axes)[3])
{
    // The decimal digits of a code name the axes in call order, with 12 read as 012. As each call
    // pre-multiplies, the last axis called turns a point first: code 12 turns it about Z, then Y,
    // then X.
    switch (code) {
    case 12: axes[0] = 0; axes[1] = 1; axes[2] = 2; return true;
    case 21: axes[0] = 0; axes[1] = 2; axes[2] = 1; return true;
    case 102: axes[0] = 1; axes[1] = 0; axes[2] = 2; return true;
    case 120: axes[0] = 1; axes[1] = 2; axes[2] = 0; return true;
    case 201: axes[0] = 2; axes[1] = 0; axes[2] = 1; return true;
    case 210: axes[0] = 2; axes[1] = 1; axes[2] = 0; return true;
    default: return false;
    }
}

inline float mx_angle_about(coord3 const* angles, int16_t axis)
{
    return axis == 0 ? angles->x : axis == 1 ? angles->y : angles->z;
}

}  // namespace

void mx_rotate_triple(coord3 const* angles, int16_t code)
{
    int16_t axes[3];
    // An unknown code leaves the top unchanged and reports nothing.
    if (!mx_triple_axes(code, axes)) return;
    for (int16_t axis : axes) mx_rotate(mx_angle_about(angles, axis), axis);
}

namespace {

// The top times mx_rotation_build's matrix about Axis, as mx_multiply sums it. That
// matrix's axis row is the identity's; rows k1 and k2 hold (c, e) and (-e, c) in columns
// k1 and k2, where e is s, but -s about Y. The terms that multiply by one of its zeros are
// left out: such a term is a signed zero, which leaves any other sum as it is. The
// fourth term there, r[i][3] x top[3][j], is +0 x +0 for finite rotations on an
// identity; adding +0 last turns a zero sum +0 as it does there.
template <int Axis> void mx_turn(float (&t)[3][3], float s, float c)
{
    // The two rows that change: 1 and 2 about X, 0 and 2 about Y, 0 and 1 about Z.
    constexpr int k1 = Axis == 0 ? 1 : 0, k2 = Axis == 2 ? 1 : 2;
    const float e = Axis == 1 ? -s : s;
    for (int j = 0; j < 3; ++j) {
        // Both old values are read before either row is written, because each new row mixes the
        // two.
        const float a = t[k1][j], b = t[k2][j];
        t[k1][j] = c * a + e * b + 0.0f;
        t[k2][j] = -e * a + c * b + 0.0f;
        t[Axis][j] = t[Axis][j] + 0.0f;
    }
}

}  // namespace

bool mx_rotation_triple_get(float (*out)[3], coord3 const* angles, int16_t code)
{
    int16_t axes[3];
    if (!mx_triple_axes(code, axes)) return false;
    // A NaN or an infinity spreads through the stack's fourth row and column, which
    // this path leaves out: those angles take the stack.
    if (!std::isfinite(angles->x) || !std::isfinite(angles->y) || !std::isfinite(angles->z)) return false;
    float t[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int16_t axis : axes) {
        // mx_rotation_build's cosine and sine.
        const double a = double(mx_angle_about(angles, axis)) * QT_DEGREES_TO_RADIANS;
        const float c = float(std::cos(a));
        const float s = float(std::sin(a));
        if (axis == 0) mx_turn<0>(t, s, c);
        else if (axis == 1) mx_turn<1>(t, s, c);
        else mx_turn<2>(t, s, c);
    }
    // The result is copied only once complete, which keeps out untouched on the false returns
    // above.
    std::memcpy(out, t, sizeof t);
    return true;
}

int32_t mx_xform(coord3* out, int32_t n, coord3* in)
{
    float (*m)[4] = mx_top();
    for (int32_t i = 0; i < n; ++i) {
        // The point is held in locals, so out and in may be the same array. The fourth column is
        // not used and there is no division by w.
        const float x = in[i].x, y = in[i].y, z = in[i].z;
        out[i].x = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
        out[i].y = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
        out[i].z = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
    }
    return n;
}

char mx_invert(float (*out)[4], float (*in)[4])
{
    double m[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] = in[i][j];
    double cofactor[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) cofactor[i][j] = ((i + j) & 1 ? -1.0 : 1.0) * mx_minor(m, i, j);
    // Expansion down column 0, reusing the cofactors already computed.
    double det = 0.0;
    for (int i = 0; i < 4; ++i) det += m[i][0] * cofactor[i][0];
    // A determinant this small counts as singular: 0 is returned and out stays unwritten. The test
    // depends on scale: with the tolerance of 1e-4, a uniform scale of 0.04 (determinant 0.000064)
    // is refused, while 0.05 (0.000125) is inverted.
    if (std::fabs(det) <= QT_TOLERANCE) return 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out[i][j] = float(cofactor[j][i] / det);
    return 1;
}

void mx_copy(float (*dst)[4], float (*src)[4])
{
    std::memmove(dst, src, sizeof mx_stack[0]);
}

float (*mx_print(float (*m)[4]))[4]
{
    return m;
}

// Builds a rotation that carries dir onto a coordinate axis: 0, 1, 2 mean +X, +Y, +Z and -1, -2,
// -3 mean -X, -Y, -Z. The column of the target axis holds dir, negated for a negative axis. dir
// must have unit length, as it is not normalised here; any other axis value gives the identity.
void mx_align(float (*m)[4], coord3* dir, int axis)
{
    mx_set_identity(m);
    const float x = dir->x, y = dir->y, z = dir->z;
    const float sign = axis < 0 ? -1.0f : 1.0f;
    auto small = [](float v) { return std::fabs(double(v)) <= QT_TOLERANCE; };
    switch (axis) {
    case 2:
    case -3: {
        float h = sign * y;
        // With dir almost along Y, f would be near zero and the divisions below meaningless, so a
        // quarter turn about X is used. The other two cases guard their own pole alike.
        if (small(x) && small(z)) {
            m[1][1] = m[2][2] = 0.0f;
            m[1][2] = h;
            m[2][1] = -h;
            break;
        }
        float f = float(std::sqrt(double(x) * x + double(z) * z));
        float g = sign * f;
        m[0][0] = z / f;
        m[2][0] = -x / f;
        m[0][1] = -(x / f) * h;
        m[1][1] = g;
        m[2][1] = -(z / f) * h;
        m[0][2] = (x / f) * g;
        m[1][2] = h;
        m[2][2] = (z / f) * g;
        break;
    }
    case 1:
    case -2: {
        float h = sign * x;
        if (small(y) && small(z)) {
            m[0][0] = m[1][1] = 0.0f;
            m[0][1] = h;
            m[1][0] = -h;
            break;
        }
        float f = float(std::sqrt(double(z) * z + double(y) * y));
        float g = sign * f;
        m[0][0] = g;
        m[0][1] = h;
        m[1][0] = -(y / f) * h;
        m[1][1] = (y / f) * g;
        m[1][2] = -z / f;
        m[2][0] = -(z / f) * h;
        m[2][1] = (z / f) * g;
        m[2][2] = y / f;
        break;
    }
    case 0:
    case -1: {
        float h = sign * z;
        if (small(x) && small(y)) {
            m[0][0] = m[2][2] = 0.0f;
            m[0][2] = -h;
            m[2][0] = h;
            break;
        }
        float f = float(std::sqrt(double(x) * x + double(y) * y));
        float g = sign * f;
        m[0][0] = (x / f) * g;
        m[0][1] = -y / f;
        m[0][2] = -(x / f) * h;
        m[1][0] = (y / f) * g;
        m[1][1] = x / f;
        m[1][2] = -(y / f) * h;
        m[2][0] = h;
        m[2][2] = g;
        break;
    }
    default: break;
    }
}

// The source comes first here, the reverse of mx_copy.
void mx3_copy(float const (*src)[3], float (*dst)[3])
{
    std::memmove(dst, src, 9 * sizeof(float));
}

void mx3_multiply(float (*r)[3], float const (*a)[3], float const (*b)[3])
{
    // The temporary lets r be a or b, which mx3_post_multiply depends on.
    float t[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    std::memcpy(r, t, sizeof t);
}

namespace {

void mx3_post_multiply(float (*m)[3], const float (*b)[3])
{
    mx3_multiply(m, m, b);
}

}  // namespace

void mx3_translate(float (*m)[3], float tx, float ty)
{
    const float b[3][3] = {{1, 0, 0}, {0, 1, 0}, {tx, ty, 1}};
    mx3_post_multiply(m, b);
}

void mx3_scale(float (*m)[3], float sx, float sy)
{
    const float b[3][3] = {{sx, 0, 0}, {0, sy, 0}, {0, 0, 1}};
    mx3_post_multiply(m, b);
}

void mx3_scale_about_point(float (*m)[3], float sx, float sy, float px, float py)
{
    // Row 2 holds the shift that keeps (px, py) fixed: with sx = 2 and px = 3 it is -3, and 3 × 2
    // - 3 = 3.
    const float b[3][3] = {{sx, 0, 0}, {0, sy, 0}, {(1 - sx) * px, (1 - sy) * py, 1}};
    mx3_post_multiply(m, b);
}

void mx3_rotate(float (*m)[3], float radians)
{
    float c = std::cos(radians), s = std::sin(radians);
    const float b[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
    mx3_post_multiply(m, b);
}

void mx3_rotate_about_point(float (*m)[3], float radians, float px, float py)
{
    float c = std::cos(radians), s = std::sin(radians);
    // Row 2 is the point minus its rotated self. A quarter turn about (1, 0) sends that point to
    // (0, 1), and the shift (1, -1) brings it back.
    const float b[3][3] = {{c, s, 0}, {-s, c, 0}, {(1 - c) * px + s * py, (1 - c) * py - s * px, 1}};
    mx3_post_multiply(m, b);
}

void mx_test_reset()
{
    std::memset(mx_stack, 0, sizeof mx_stack);
    // Must follow the clearing, since multiplying onto a zero matrix would leave it zero.
    mx_set_identity(mx_stack[0]);
    mx_topofstack = 0;
}
