// The cyclic-coordinate-descent solver: one pass visits the joints leaves first and turns
// each about each of its free axes by the angle that best closes the weighted gap of all
// handles the joint moves. It allocates nothing and rebuilds no transform inside a pass.
#include <cmath>
#include <cstdio>

#include "ik_skel.h"
#include "ik_skel_internal.h"
#include "qt_quaternion.h"
#include "qt_interpolate.h"

namespace {

// Below this a cross product, a turn or an error counts as nothing.
constexpr double kNegligible = 1e-4;
constexpr double kRadiansPerDegree = 0.01745329252133956;

// Off until skel_ccd_converge sets it; it only controls the warning in ccd_error, not the
// solution.
unsigned char m_ccd_converge_flag = 0;

inline float dot(const COORD3& a, const COORD3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline COORD3 cross(const COORD3& a, const COORD3& b)
{
    return COORD3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline COORD3 minus(const COORD3& a, const COORD3& b)
{
    return COORD3{a.x - b.x, a.y - b.y, a.z - b.z};
}

inline COORD3 scaled(const COORD3& a, float f)
{
    return COORD3{a.x * f, a.y * f, a.z * f};
}

inline float length(const COORD3& a)
{
    return std::sqrt(dot(a, a));
}

// Views the first three floats of a matrix row as a vector, which needs COORD3 to be three packed
// floats. Rows 0 to 2 are read as axes and row 3 as the pivot.
inline const COORD3& row(const float (*m)[4], int r)
{
    return *reinterpret_cast<const COORD3*>(m[r]);
}

// One bit per joint, 32 to a word: joint 37 is bit 5 of word 1.
bool handle_on_joint(const IK_HANDLE* h, sk_joint_id_type j)
{
    return (uint32_t(h->mask[j / 32]) >> (j % 32)) & 1u;
}

// The three sums of one axis over the joint's handles: the weighted projections whose
// ratio gives the best turn about that axis.
void axis_sums(IK_HANDLE* const* handles, int n, sk_joint_id_type j, const COORD3& pivot,
               const COORD3& a, double* k1, double* k2, double* k3)
{
    *k1 = *k2 = *k3 = 0.0;
    for (int i = 0; i < n; ++i) {
        IK_HANDLE* h = handles[i];
        if (!handle_on_joint(h, j)) continue;
        const COORD3 g = minus(h->pod.goal_position, pivot);
        const COORD3 e = minus(h->pod.current_position, pivot);
        COORD3 c = cross(g, e);
        double w = 0.0;
        // Parallel arms, or an arm of no length, give no usable position pull and keep weight 0.
        // Otherwise the weight grows with how alike the arms are: lengths 1 and 4 give 1.25 times
        // position_weight, equal lengths give twice.
        if (length(c) > kNegligible) {
            const float lg = length(g), le = length(e);
            const float shorter = lg < le ? lg : le, longer = lg < le ? le : lg;
            w = h->pod.position_weight * (1.0 + shorter / longer);
        }
        // position_error is a squared distance, so this cuts in at a gap of 0.01. The value must
        // be current, which is why ccd_error runs before the walk and after each turn.
        if (std::fabs(h->pod.position_error) <= kNegligible) w = 0.0;
        *k1 += double(dot(g, a)) * w * double(dot(e, a));
        *k2 += double(dot(g, e)) * w;
        c = scaled(c, float(w));
        COORD3 s{0.0f, 0.0f, 0.0f};
        const float ow = h->pod.orientation_weight;
        // The frame's three rows act as extra arms, goal row against current row, weighted by
        // orientation_weight alone.
        if (ow > 0.0f) {
            double s1 = 0.0, s2 = 0.0;
            for (int r = 0; r < 3; ++r) {
                const COORD3& G = row(h->pod.goal_frame, r);
                const COORD3& C = row(h->pod.current_frame, r);
                s1 += double(dot(G, a)) * double(dot(C, a));
                s2 += dot(G, C);
                const COORD3 gc = cross(G, C);
                s = COORD3{s.x + gc.x, s.y + gc.y, s.z + gc.z};
            }
            *k1 += ow * s1;
            *k2 += ow * s2;
            s = scaled(s, ow);
        }
        *k3 += dot(a, COORD3{s.x + c.x, s.y + c.y, s.z + c.z});
    }
}

// Carries a handle along a turn R of the joint about the world pivot.
void handle_turn(IK_HANDLE* h, QUATERNION* r, const COORD3& pivot)
{
    // Only the arm from the pivot is rotated; the pivot is then added back. Position, frame and
    // error are all brought up to date, so the next axis or joint works from the handle's new
    // place without rebuilding the skeleton.
    COORD3 arm = minus(h->pod.current_position, pivot), turned;
    qt_xform(r, &turned, 1, &arm);
    h->pod.current_position = COORD3{turned.x + pivot.x, turned.y + pivot.y, turned.z + pivot.z};
    QUATERNION frame, product;
    mx_to_qt(&frame, h->pod.current_frame);
    qt_multiply(&product, r, &frame);
    qt_to_mx(h->pod.current_frame, &product);
    ccd_error(&h->pod);
}

// Turns one joint about its free axes in succession. Each turn moves the handles at once, but the
// joint's value is written a single time at the end, so the world axes and the pivot all come from
// the matrix as it stood at the start. At most ten handles are used, and ids that find no handle
// are skipped.
void ccd_solve(IK_SKEL* skel, sk_joint_id_type j, const IK_JOINT_INFO& info)
{
    IK_HANDLE* handles[10];
    int n = 0;
    for (int i = 0; i < info.handle_count && i < 10; ++i)
        if (IK_HANDLE* h = skel_find_handle(info.handle_ids[i])) handles[n++] = h;

    SKELDOF q0;
    skel_get_value(skel, j, &q0);
    QUATERNION total{1.0f, {0.0f, 0.0f, 0.0f}};
    bool changed = false;

    // The clamp compares with the angles as they stood when the step began.
    QUATERNION log;
    qt_log(&log, &q0);
    // A quaternion carries half its angle, so the logarithm's axis part is doubled before it
    // becomes degrees: 0.7854 gives about 90.
    const double angle[3] = {2.0 * log.axis.x / kRadiansPerDegree, 2.0 * log.axis.y / kRadiansPerDegree,
                             2.0 * log.axis.z / kRadiansPerDegree};

    const float(*m)[4] = skel->dof_xforms[j];
    const COORD3 pivot = row(m, 3);
    int16_t ids[3];
    float mins[3], maxs[3];
    const int16_t dofs = skel_get_dofs(skel, j, ids, mins, maxs);
    for (int k = 0; k < dofs; ++k) {
        const int16_t axis = ids[k];
        COORD3 a = row(m, axis);
        COORD3 u{0.0f, 0.0f, 0.0f};
        (&u.x)[axis] = 1.0f;
        double k1, k2, k3;
        axis_sums(handles, n, j, pivot, a, &k1, &k2, &k3);
        if (std::fabs(k1) <= kNegligible && std::fabs(k2) <= kNegligible && std::fabs(k3) <= kNegligible)
            continue;
        double t = 0.0;
        // k3 is the sine part and k2 - k1 the cosine part of the best turn. For a goal at (0,1,0),
        // a handle at (1,0,0), axis z and position weight 1, k3 is -2 and the others 0, so t is
        // minus a quarter turn and step, with the sign reversed, is +90 degrees.
        if (std::fabs(k3) > kNegligible) t = std::atan2(float(k3), float(k2 - k1));
        if (std::fabs(t) <= kNegligible) continue;
        double step = -t / kRadiansPerDegree;
        if (skel_is_limited()) {
            double next = angle[axis] + step;
            // Limits are in degrees and bind the resulting angle, not the step: from 80 with a
            // step of 30 and a maximum of 90, next becomes 90 and step 10. The handles below are
            // turned by this shortened step, so they stay in line with the joint.
            if (!(next > mins[k])) next = mins[k];
            if (!(maxs[k] > next)) next = maxs[k];
            step = next - angle[axis];
        }
        const float radians = float(step * kRadiansPerDegree);
        QUATERNION r;
        qt_rotate(&r, radians, &a);
        for (int i = 0; i < n; ++i) handle_turn(handles[i], &r, pivot);
        QUATERNION local, product;
        qt_rotate(&local, radians, &u);
        // The newer turn goes on the left because its axis is taken in the frame before any turn
        // of this step. Swapping the operands would make the joint disagree with the handles once
        // two axes have turned.
        qt_multiply(&product, &local, &total);
        total = product;
        changed = true;
    }
    if (!changed) return;
    QUATERNION value;
    qt_multiply(&value, &q0, &total);
    qt_normalize(&value);
    skel_set_value(skel, j, &value);
}

void node_handler(int16_t message, IK_SKEL* skel, sk_joint_id_type joint, void*)
{
    // Only message 0 does work. The range test must come before the mask is read, since joint
    // indexes it. Joints outside solve_mask or without handles keep their value.
    if (message != 0 || joint < 0 || joint >= IK_MAX_JOINTS) return;
    if (!((uint32_t(skel->solve_mask[joint / 32]) >> (joint % 32)) & 1u)) return;
    IK_JOINT_INFO info;
    if (!skel_get_joint(skel, joint, &info) || info.handle_count < 1) return;
    ccd_solve(skel, joint, info);
}

}  // namespace

// Sets both parts of the error and returns their unweighted sum. Position counts as squared
// distance. Each pair of unit rows adds the square of its dot product minus 1: aligned frames give
// 0, a half turn about one frame axis gives 4 + 4 = 8. The orientation weight only decides whether
// that part is counted.
float ccd_error(PODATA* pod)
{
    const COORD3 d = minus(pod->current_position, pod->goal_position);
    pod->position_error = dot(d, d);
    float orientation = 0.0f;
    if (pod->orientation_weight > 0.0f) {
        for (int r = 0; r < 3; ++r) {
            const float term = dot(row(pod->goal_frame, r), row(pod->current_frame, r)) - 1.0f;
            orientation += term * term;
        }
    }
    pod->orientation_error = orientation;
    const float total = pod->position_error + pod->orientation_error;
    // last_error still holds the total of the previous call here, so this test must precede the
    // store below.
    if (m_ccd_converge_flag && double(total) - double(pod->last_error) > kNegligible)
        std::fprintf(stderr, "Warning: not converging...( %g > %g )\n", double(total),
                     double(pod->last_error));
    pod->last_error = total;
    return total;
}

float skel_ccd_error(IK_SKEL*, int16_t id)
{
    // An id without a handle reports 0, the same as a handle at its goal.
    IK_HANDLE* h = skel_find_handle(id);
    return h ? ccd_error(&h->pod) : 0.0f;
}

void skel_ccd_converge(unsigned char on)
{
    m_ccd_converge_flag = on;
}

void skel_ccd_solve(IK_SKEL* skel)
{
    // axis_sums reads position_error before any handle has been turned, so the errors are computed
    // first.
    for (IK_HANDLE* h = skel->handles; h; h = h->next) ccd_error(&h->pod);
    skel_sync_handles(skel);
    // No ancestor of a joint moves before the joint is visited, so the matrices built
    // here stay right for every joint of the walk.
    skel_dof_xforms(skel, 0);
    skel_traverse(skel, node_handler, 1);
}
