// Joint statistics of one dancer: two passes over the range's poses (means, then the
// deviations from them) and the corrected two-pass variance.
#include "cjs_collect_joint_stats.h"

#include <cmath>
#include <initializer_list>

#include "dr_dancer.h"
#include "drf_dancer_frame.h"
#include "mm_memory_mgr.h"
#include "sjv_joints_values.h"
#include "sk_skeleton.h"

namespace {

// The three per-joint arrays of four components, released on every path.
struct Sums {
    float* means = nullptr;
    float* squares = nullptr;
    float* deviations = nullptr;
    // Reserves 16 bytes a joint for each array, so 320 for 20 joints. The visits add to the sums
    // without setting them first, so the blocks have to start zeroed. If one request fails, the
    // destructor still releases the others.
    bool allocate(int32_t joints)
    {
        const int32_t size = int32_t(sizeof(float)) * 4 * joints;
        means = reinterpret_cast<float*>(mm_pointer_create_clear_f(size));
        squares = reinterpret_cast<float*>(mm_pointer_create_clear_f(size));
        deviations = reinterpret_cast<float*>(mm_pointer_create_clear_f(size));
        return means && squares && deviations;
    }
    ~Sums()
    {
        for (float* p : {means, squares, deviations})
            if (p) mm_pointer_dispose(reinterpret_cast<char*>(p));
    }
};

float component(const QUATERNION& q, int c)
{
    // Component 0 is w, and 1 to 3 are x, y and z, reached by stepping on from axis.x. This needs
    // the three floats to lie side by side in that order.
    return c == 0 ? q.w : (&q.axis.x)[c - 1];
}

// Calls visit(joint, component, value) for every joint component of the frame's pose.
template <typename Visit>
bool pose_visit(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int32_t joints, Visit visit)
{
    // The pose is this call's to release, which it does after the last visit, so only one pose is
    // held at a time.
    DT_DATA_HEADER_TYPE_STRUCT** pose = drf_dance_frame_joints_values_get_f(dancer, double(frame));
    if (!pose) return false;
    for (int32_t j = 0; j < joints; ++j) {
        QUATERNION q;
        sjv_joint_orientation_float_get(pose, int16_t(j), &q);
        for (int c = 0; c < 4; ++c) visit(j, c, component(q, c));
    }
    sjv_joints_values_dispose(pose);
    return true;
}

}  // namespace

bool cjs_collect_joint_statistics(DT_DATA_HEADER_TYPE_STRUCT** dancer, DT_SELECTION_TYPE_STRUCT* range,
                                  float* result)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(dancer);
    if (!skeleton || !range) return false;
    const int32_t joints = skj_joint_count_get_f(skeleton);
    if (joints <= 0) return false;
    Sums sums;
    if (!sums.allocate(joints)) return false;
    const int32_t start = range->selection_start;
    // The end is exclusive: 10 to 13 gives 3 frames. Widening before the subtraction keeps
    // far-apart bounds from overflowing.
    const int64_t frames = int64_t(range->selection_end) - start;
    // A variance needs two samples.
    if (frames <= 1) return false;
    const float n = float(frames);

    for (int32_t f = start; f < range->selection_end; ++f) {
        if (!pose_visit(dancer, f, joints, [&](int32_t j, int c, float v) { sums.means[j * 4 + c] += v; }))
            return false;
    }
    for (int32_t i = 0; i < joints * 4; ++i) sums.means[i] /= n;
    // The poses are fetched a second time because the deviations need the finished means.
    for (int32_t f = start; f < range->selection_end; ++f) {
        const bool ok = pose_visit(dancer, f, joints, [&](int32_t j, int c, float v) {
            const float s = v - sums.means[j * 4 + c];
            sums.deviations[j * 4 + c] += s;
            sums.squares[j * 4 + c] += s * s;
        });
        if (!ok) return false;
    }
    double total = 0.0;
    for (int32_t i = 0; i < joints * 4; ++i) {
        const double d = sums.deviations[i];
        // With exact means d would be 0; the d * d / n term takes out the rounding error left in
        // them. Values 1, 2 and 3 have mean 2, squares 2 and d 0, so the variance is 2 / 2 = 1.
        const double variance = (double(sums.squares[i]) - d * d / n) / (n - 1.0);
        // Rounding can leave a motionless component a hair below zero.
        total += variance > 0.0 ? std::sqrt(variance) : 0.0;
    }
    *result = float(total / (4.0 * joints));
    return true;
}
