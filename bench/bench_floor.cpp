// The lowest-point search that pins a figure to the floor (run every frame for every
// pinned dancer): a 51-point human layout whose joints each carry a tube of three rings
// of eight points, in a posed frame. Items are searches.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "fr_fraction.h"
#include "mm_memory_mgr.h"
#include "pob_part_object.h"
#include "sk_skeleton.h"
#include "skq_skeleton_quick_draw.h"
#include "ub_unit_body.h"
#include "um_matrix.h"

namespace {

// Places rings at the start, middle and end of the given vector, each with a radius of 400 units.
// The rings lie in the XZ plane whatever the vector's direction.
DT_DATA_HEADER_TYPE_STRUCT** tube(UB_COORD3_TYPE along)
{
    DT_DATA_HEADER_TYPE_STRUCT** object = o3_object_create_f();
    o3_object_points_count_set_e(object, 24);
    // Fetched only after the count is set to 3 × 8 = 24, the number of points the loops fill.
    UN_COORD3* units = o3_object_unit_points_get_f(object);
    for (int ring = 0; ring < 3; ++ring)
        for (int k = 0; k < 8; ++k) {
            const double a = k * M_PI / 4.0;
            // Multiplying before halving matters in integers: for -600, the rings sit at 0, -300
            // and -600, whereas ring / 2 alone would put the middle one at 0.
            units[ring * 8 + k] = {int16_t(along.x * ring / 2 + 400 * std::cos(a)), int16_t(along.y * ring / 2),
                                   int16_t(along.z * ring / 2 + 400 * std::sin(a))};
        }
    // The bounds depend on the points, so they are worked out after the last one is written.
    o3_object_bounds_calc(object);
    return object;
}

DT_DATA_DIRECTORY_TYPE_STRUCT** human_layout()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    // All joints are created first, so any parent index in the table exists when it is set.
    for (int16_t j = 0; j < UB_JOINT_COUNT; ++j) skj_joint_create_f(skeleton);
    for (int16_t j = 0; j < UB_JOINT_COUNT; ++j) {
        const UB_UNIT_BODY_JOINT_ROW_TYPE& row = ub_joints[j];
        skj_joint_parent_set_e(skeleton, j, row.parent);
        UN_COORD3 units = {row.offset.x, row.offset.y, row.offset.z};
        skj_joint_offset_units_set_e(skeleton, j, &units);
        coord3 offset = {units.x / 16384.0f, units.y / 16384.0f, units.z / 16384.0f};
        skj_joint_offset_set_e(skeleton, j, &offset);
    }
    sk_skeleton_hndl_edit_end_f(skeleton);
    // Each joint's tube runs toward its first child (or down a little for an end).
    for (int16_t j = 0; j < UB_JOINT_COUNT; ++j) {
        UB_COORD3_TYPE along = {0, -600, 0};
        for (int16_t c = 0; c < UB_JOINT_COUNT; ++c)
            if (ub_joints[c].parent == j) {
                along = ub_joints[c].offset;
                break;
            }
        skj_joint_object_3d_set_e(skeleton, j, tube(along));
    }
    return skeleton;
}

void BM_LowestPointPosedHuman(benchmark::State& state)
{
    mm_memory_mgr_initialize();
    fr_fraction_math_init_e();
    um_initialize();
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = human_layout();
    // The fixed seed repeats the same pose in every run, which keeps timings comparable.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> angle(-0.6, 0.6);
    std::vector<uq_quaternion> pose(UB_JOINT_COUNT);
    for (uq_quaternion& q : pose) {
        const double half = angle(random) / 2.0;
        // One is 16384 here too. The largest half angle, 0.3 radians, gives about 15652 and 4841,
        // well within 16 bits.
        q = {int16_t(16384 * std::cos(half)), {int16_t(16384 * std::sin(half)), 0, 0}};
    }
    int16_t joint = -1;
    int64_t sum = 0;
    for (auto _ : state) {
        // Adding up the results and showing the sum to the benchmark library keeps the search from
        // being optimised away.
        sum += skq_skeleton_pin_to_floor_y_get_f(skeleton, pose.data(), SKQ_STYLE_GEOMETRY, &joint);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["lowest_joint"] = joint;
}

} // namespace

BENCHMARK(BM_LowestPointPosedHuman)->Unit(benchmark::kMicrosecond);
