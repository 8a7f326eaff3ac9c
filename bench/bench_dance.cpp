// Body-angle interpolation of a 60-joint dancer through the dancer-level entry point,
// at fractional playback times, in the two shapes a dance takes: a key at every frame
// (motion capture, two samples per key) and keys every 30 frames (choreography, one
// sample per frame). Items are joint-samples.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench_chain.h"
#include "bench_vector_level.h"
#include "dn_dance_types.h"
#include "dr_dancer.h"
#include "dt_data_walk.h"
#include "em_error_mgr.h"
#include "fr_fraction.h"
#include "ky_key_frame.h"
#include "ky_key_interp.h"
#include "mm_memory_mgr.h"
#include "qt_quaternion.h"
#include "sjv_joints_values.h"
#include "sk_skeleton.h"
#include "um_matrix.h"
#include "uq_quaternion.h"

namespace {

constexpr int16_t kJoints = 60;

// A dancer with keys every `spacing` frames over `frames` frames: random rotations of
// up to about 40 degrees from one key to the next.
DT_DATA_HEADER_TYPE_STRUCT** dancer_with_keys(int32_t frames, int32_t spacing, char mode)
{
    mm_memory_mgr_initialize();
    fr_fraction_math_init_e();
    um_initialize();
    dn_dance_types_register();
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dr_dancer_create_f(0, 'A', bench_chain_skeleton(kJoints));
    dr_dancer_joint_angles_interp_mode_set(dancer, mode);
    DT_DATA_HEADER_TYPE_STRUCT** keys = dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_BODY_ANGLES);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<quaternion> pose(kJoints, quaternion{1.0f, {0.0f, 0.0f, 0.0f}});
    std::vector<UQ_QUATERNION> units(kJoints);
    for (int32_t frame = 0; frame <= frames; frame += spacing) {
        for (int j = 0; j < kJoints; ++j) {
            quaternion step{1.0f, {0.35f * u(random), 0.35f * u(random), 0.35f * u(random)}};
            qt_normalize(&step);
            quaternion next;
            qt_multiply(&next, &pose[size_t(j)], &step);
            qt_normalize(&next);
            pose[size_t(j)] = next;
            uq_convert_float_to_unit(&units[size_t(j)], &next);
        }
        sdt_sparse_data_element_set_f(keys, frame, units.data());
    }
    return dancer;
}

void run(benchmark::State& state, int32_t spacing, int samples_per_frame, char mode)
{
    const int32_t frames = 3000;
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_with_keys(frames, spacing, mode);
    DT_DATA_HEADER_TYPE_STRUCT** pose = ky_key_frame_joints_values_create_f(dancer);
    state.SetLabel(bench_vector_level_apply());
    for (auto _ : state) {
        for (int32_t frame = 0; frame < frames; ++frame) {
            for (int s = 0; s < samples_per_frame; ++s) {
                const double time = frame + (s + 0.5) / samples_per_frame;
                benchmark::DoNotOptimize(ky_key_frame_interp_angles_get_f(dancer, time, pose));
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kJoints) * frames * samples_per_frame);
    sjv_joints_values_dispose(pose);
    dt_data_dispose(dancer);
}

void BM_DancerLinearKeyEveryFrame(benchmark::State& state)
{
    run(state, 1, 2, 0);
}
void BM_DancerLinearKeysEvery30(benchmark::State& state)
{
    run(state, 30, 1, 0);
}
void BM_DancerSplineKeysEvery30(benchmark::State& state)
{
    run(state, 30, 1, 2);
}

} // namespace

BENCHMARK(BM_DancerLinearKeyEveryFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DancerLinearKeysEvery30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DancerSplineKeysEvery30)->Unit(benchmark::kMillisecond);
