// Quaternion-to-Euler conversion. Element i of the host's matrix is m[i / 4][i % 4];
// the matrix is the transpose of the column-vector rotation, so m[r][c] is R(c, r).
// Each order reads the sine of its middle angle from one element and the two outer
// angles from pairs of elements divided by the middle angle's cosine.
#include "qte_quat_to_euler.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "ecb_external_callback.h"

namespace QTE {

namespace {

// Degrees to radians as the rest of the program rounds it.
constexpr double k = 0.01745329252133956;

double deg_atan2(double a, double b)
{
    return std::atan2(a, b) / k;
}

double element(float matrix[4][4], int i)
{
    return double(matrix[i / 4][i % 4]);
}

// The middle angle's sine (its square clamped to 1) and cosine.
struct middle {
    double s, c;
};

middle middle_of(double s)
{
    double s2 = s * s;
    if (s2 > 1.0) s2 = 1.0;
    return {s, std::sqrt(1.0 - s2)};
}

// The second solution: the middle angle mirrored through 90 degrees, each outer angle
// turned by 180 (atan2(-a, -b) for atan2(a, b)).
void second_solution(dcoord3* two, int middle_axis, const middle& m, double a0, double b0, double a1, double b1)
{
    double outer0 = deg_atan2(-a0, -b0);
    double outer1 = deg_atan2(-a1, -b1);
    double mid = deg_atan2(m.s, -m.c);
    double* out[3] = {&two[1].x, &two[1].y, &two[1].z};
    int o = 0;
    for (int axis = 0; axis < 3; ++axis) {
        if (axis == middle_axis)
            *out[axis] = mid;
        else
            *out[axis] = o++ == 0 ? outer0 : outer1;
    }
}

void singular(dcoord3* two, double x, double y, double z)
{
    two[0] = {x, y, z};
    two[1] = two[0];
}

} // namespace

void mx_to_eulers_xyz(dcoord3* two, float mx[4][4])
{
    middle m = middle_of(-element(mx, 2));
    if (m.c > kGimbalCosine) {
        double c = m.c;
        double xa = element(mx, 6) / c, xb = element(mx, 10) / c;
        double za = element(mx, 1) / c, zb = element(mx, 0) / c;
        two[0] = {deg_atan2(xa, xb), deg_atan2(m.s, c), deg_atan2(za, zb)};
        second_solution(two, 1, m, xa, xb, za, zb);
    } else {
        singular(two, deg_atan2(-element(mx, 9), element(mx, 5)), deg_atan2(m.s, m.c), 0.0);
    }
}

void mx_to_eulers_xzy(dcoord3* two, float mx[4][4])
{
    middle m = middle_of(element(mx, 1));
    if (m.c > kGimbalCosine) {
        double c = m.c;
        double xa = -element(mx, 9) / c, xb = element(mx, 5) / c;
        double ya = -element(mx, 2) / c, yb = element(mx, 0) / c;
        two[0] = {deg_atan2(xa, xb), deg_atan2(ya, yb), deg_atan2(m.s, c)};
        second_solution(two, 2, m, xa, xb, ya, yb);
    } else {
        // With Y at 0 the third row of the rotation is (0, sin X, cos X); the pair in its
        // second row is scaled by the middle cosine and vanishes in the lock.
        singular(two, deg_atan2(element(mx, 6), element(mx, 10)), 0.0, deg_atan2(m.s, m.c));
    }
}

void mx_to_eulers_yxz(dcoord3* two, float mx[4][4])
{
    middle m = middle_of(element(mx, 6));
    if (m.c > kGimbalCosine) {
        double c = m.c;
        double ya = -element(mx, 2) / c, yb = element(mx, 10) / c;
        double za = -element(mx, 4) / c, zb = element(mx, 5) / c;
        two[0] = {deg_atan2(m.s, c), deg_atan2(ya, yb), deg_atan2(za, zb)};
        second_solution(two, 0, m, ya, yb, za, zb);
    } else {
        singular(two, deg_atan2(m.s, m.c), deg_atan2(element(mx, 8), element(mx, 0)), 0.0);
    }
}

void mx_to_eulers_yzx(dcoord3* two, float mx[4][4])
{
    middle m = middle_of(-element(mx, 4));
    if (m.c > kGimbalCosine) {
        double c = m.c;
        double xa = element(mx, 6) / c, xb = element(mx, 5) / c;
        double ya = element(mx, 8) / c, yb = element(mx, 0) / c;
        two[0] = {deg_atan2(xa, xb), deg_atan2(ya, yb), deg_atan2(m.s, c)};
        second_solution(two, 2, m, xa, xb, ya, yb);
    } else {
        // With X at 0 the third row of the rotation is (-sin Y, 0, cos Y); the pair in
        // its first row is scaled by the middle cosine and vanishes in the lock.
        singular(two, 0.0, deg_atan2(-element(mx, 2), element(mx, 10)), deg_atan2(m.s, m.c));
    }
}

void mx_to_eulers_zxy(dcoord3* two, float mx[4][4])
{
    middle m = middle_of(-element(mx, 9));
    if (m.c > kGimbalCosine) {
        double c = m.c;
        double ya = element(mx, 8) / c, yb = element(mx, 10) / c;
        double za = element(mx, 1) / c, zb = element(mx, 5) / c;
        two[0] = {deg_atan2(m.s, c), deg_atan2(ya, yb), deg_atan2(za, zb)};
        second_solution(two, 0, m, ya, yb, za, zb);
    } else {
        singular(two, deg_atan2(m.s, m.c), 0.0, deg_atan2(-element(mx, 4), element(mx, 0)));
    }
}

void mx_to_eulers_zyx(dcoord3* two, float mx[4][4])
{
    middle m = middle_of(element(mx, 8));
    if (m.c > kGimbalCosine) {
        double c = m.c;
        double xa = -element(mx, 9) / c, xb = element(mx, 10) / c;
        double za = -element(mx, 4) / c, zb = element(mx, 0) / c;
        two[0] = {deg_atan2(xa, xb), deg_atan2(m.s, c), deg_atan2(za, zb)};
        second_solution(two, 1, m, xa, xb, za, zb);
    } else {
        // With Z at 0 the second column of the rotation is (0, cos X, sin X): X itself,
        // where the negated pair would give X + 180.
        singular(two, deg_atan2(element(mx, 6), element(mx, 5)), deg_atan2(m.s, m.c), 0.0);
    }
}

bool quat_to_eulers(dcoord3* two_solutions, quaternion* rotation, int16_t order)
{
    void (*extract)(dcoord3*, float[4][4]) = nullptr;
    switch (order) {
    case 12: extract = mx_to_eulers_xyz; break;
    case 21: extract = mx_to_eulers_xzy; break;
    case 102: extract = mx_to_eulers_yxz; break;
    case 120: extract = mx_to_eulers_yzx; break;
    case 201: extract = mx_to_eulers_zxy; break;
    case 210: extract = mx_to_eulers_zyx; break;
    default: return false;
    }
    float matrix[4][4];
    qt_normalize(reinterpret_cast<intptr_t>(rotation));
    qt_to_mx(reinterpret_cast<intptr_t>(matrix), reinterpret_cast<intptr_t>(rotation));
    extract(two_solutions, matrix);
    return true;
}

namespace {

// How far apart two angles are, a difference beyond half a turn counted the short way.
double folded(double d)
{
    d = std::fabs(d);
    if (d > 360.0) return d - 360.0;
    if (d > 180.0) return 360.0 - d;
    return d;
}

double distance(const dcoord3& a, const dcoord3& b)
{
    return folded(a.x - b.x) + folded(a.y - b.y) + folded(a.z - b.z);
}

// Keeps one angle within half a turn of its previous output by moving a whole turn
// between the angle and its running offset (at most one turn a call).
void unwrap(float& angle, float& offset, float previous)
{
    if (angle - previous > 180.0f) {
        angle -= 360.0f;
        offset -= 360.0f;
    } else if (angle - previous < -180.0f) {
        angle += 360.0f;
        offset += 360.0f;
    }
}

} // namespace

QuatToEulerConverter::QuatToEulerConverter(int16_t joint_count, int16_t order, unsigned char raw_angles)
    : order_(order), joint_count_(joint_count), raw_angles_(raw_angles != 0)
{
    if (joint_count <= 0) return;
    // The three arrays share one zeroed block: the doubles first, for their alignment.
    const size_t n = size_t(joint_count);
    const size_t bytes = n * (sizeof(dcoord3) + 2 * sizeof(coord3));
    block_ = static_cast<unsigned char*>(std::calloc(bytes, 1));
    if (!block_) return;
    last_solution_ = reinterpret_cast<dcoord3*>(block_);
    turn_offsets_ = reinterpret_cast<coord3*>(block_ + n * sizeof(dcoord3));
    last_output_ = turn_offsets_ + n;
}

QuatToEulerConverter::~QuatToEulerConverter()
{
    if (block_) std::free(block_);
    block_ = nullptr;
    turn_offsets_ = nullptr;
    last_output_ = nullptr;
    last_solution_ = nullptr;
}

bool QuatToEulerConverter::quatToAngles(coord3* angles, quaternion* rotation, int16_t joint,
                                        unsigned char first_frame)
{
    if (!block_ || joint < 0 || joint >= joint_count_) return false;
    dcoord3 solutions[2];
    if (!quat_to_eulers(solutions, rotation, order_)) return false;

    // On a tie the second solution wins, so a locked rotation (two equal solutions) and
    // an exact half-way case behave alike.
    dcoord3& last = last_solution_[joint];
    const dcoord3& chosen = distance(solutions[0], last) < distance(solutions[1], last) ? solutions[0] : solutions[1];
    coord3 out = {float(chosen.x), float(chosen.y), float(chosen.z)};
    last = chosen;

    if (!raw_angles_) {
        coord3& offset = turn_offsets_[joint];
        coord3& previous = last_output_[joint];
        if (!first_frame) {
            out.x += offset.x;
            out.y += offset.y;
            out.z += offset.z;
            unwrap(out.x, offset.x, previous.x);
            unwrap(out.y, offset.y, previous.y);
            unwrap(out.z, offset.z, previous.z);
        }
        previous = out;
    }
    *angles = out;
    return true;
}

} // namespace QTE
