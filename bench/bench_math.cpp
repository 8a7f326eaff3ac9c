// The rotation math on the drawing and playing paths: quaternion-to-matrix conversion
// (once per joint per drawn frame), the fixed-point transform of a figure's points and
// the interpolation of every joint between key frames.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "dt_data.h"
#include "fr_fraction.h"
#include "mm_memory_mgr.h"
#include "qt_quaternion.h"
#include "bench_vector_level.h"
#include "um_matrix.h"
#include "uq_interp.h"
#include "uq_quaternion.h"

namespace {

// Float quaternion to 4×4 matrix, over 1,000 joint orientations per iteration.
void BM_QuaternionToMatrix(benchmark::State& state)
{
    const int joints = int(state.range(0));
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<quaternion> qs(joints);
    for (auto& q : qs) {
        q = quaternion{d(gen), {d(gen), d(gen), d(gen)}};
        qt_normalize(&q);
    }
    float m[4][4];
    for (auto _ : state) {
        for (auto& q : qs) {
            qt_to_mx(m, &q);
            benchmark::DoNotOptimize(m);
        }
    }
    state.SetItemsProcessed(state.iterations() * joints);
}
BENCHMARK(BM_QuaternionToMatrix)->Arg(1000);

// The fixed-point form, as the figure drawing uses it.
void BM_UnitQuaternionToMatrix(benchmark::State& state)
{
    const int joints = int(state.range(0));
    std::mt19937 gen(4);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<uq_quaternion> qs(joints);
    for (auto& u : qs) {
        quaternion q{d(gen), {d(gen), d(gen), d(gen)}};
        qt_normalize(&q);
        uq_convert_float_to_unit(&u, &q);
    }
    int16_t m[4][4];
    for (auto _ : state) {
        for (auto& q : qs) {
            uq_to_mx(m, &q);
            benchmark::DoNotOptimize(m);
        }
    }
    state.SetItemsProcessed(state.iterations() * joints);
}
BENCHMARK(BM_UnitQuaternionToMatrix)->Arg(1000);

// um_xform of n fixed-point points (70,000: three chunks of 32,000, 32,000 and 6,000).
void BM_UmXform(benchmark::State& state)
{
    mm_memory_mgr_initialize();
    um_initialize();
    um_rotate(30, 0);
    um_rotate(-45, 1);
    um_translate(100, 200, -300);
    const int32_t n = int32_t(state.range(0));
    std::mt19937 gen(5);
    std::uniform_int_distribution<int> d(-16384, 16384);
    std::vector<UN_COORD3> in(n), out(n);
    for (auto& p : in) p = UN_COORD3{int16_t(d(gen)), int16_t(d(gen)), int16_t(d(gen))};
    for (auto _ : state) {
        um_xform(out.data(), n, in.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * n * int64_t(sizeof(UN_COORD3)));
    um_cleanup();
}
BENCHMARK(BM_UmXform)->Arg(70000);

// `keys` key frames of `joints` tracks: random orientations near the rest pose, so that
// consecutive keys are a moderate turn apart, as a dance's are.
std::vector<std::vector<uq_quaternion>> bench_keys(int joints, int keys, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<std::vector<uq_quaternion>> out(keys, std::vector<uq_quaternion>(joints));
    for (int k = 0; k < keys; ++k)
        for (int j = 0; j < joints; ++j) {
            quaternion q{1.0f + 2.0f * std::fabs(d(gen)), {d(gen), d(gen), d(gen)}};
            qt_normalize(&q);
            uq_convert_float_to_unit(&out[k][j], &q);
        }
    return out;
}

// Playback's fixed-point interpolation: 60 joints over 10,000 frames, a key every 30
// frames; each segment is prepared once and then evaluated at every frame of it.
// Items are joint samples (joints x frames).
void BM_UqLinearInterp(benchmark::State& state)
{
    mm_memory_mgr_initialize();
    fr_fraction_math_init_e();
    const int joints = int(state.range(0));
    const int frames = int(state.range(1));
    const int spacing = 30;
    const int segments = (frames + spacing - 1) / spacing;
    auto keys = bench_keys(joints, segments + 1, 6);
    UQ_INTERP_DATA_ARRAY_TYPE** h = uq_linear_interp_data_create_f(joints);
    std::vector<uq_quaternion> out(joints);
    state.SetLabel(bench_vector_level_apply());
    for (auto _ : state) {
        for (int f = 0; f < frames; ++f) {
            const int segment = f / spacing, step = f % spacing;
            if (step == 0) uq_linear_interp_initialize(h, keys[segment].data(), keys[segment + 1].data());
            uq_linear_interp(h, out.data(), int16_t(step * 16384 / spacing));
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(joints) * frames);
    dt_data_dispose(h);
}
BENCHMARK(BM_UqLinearInterp)->Args({60, 10000})->Unit(benchmark::kMillisecond);

// The same run through the spline arrays (float state per track, stepped per frame).
void BM_UqSplineInterp(benchmark::State& state)
{
    mm_memory_mgr_initialize();
    fr_fraction_math_init_e();
    const int joints = int(state.range(0));
    const int frames = int(state.range(1));
    const int spacing = 30;
    const int segments = (frames + spacing - 1) / spacing;
    auto keys = bench_keys(joints, segments + 3, 7);
    UQ_SPLINE_INTERP_DATA_ARRAY_TYPE** h = uq_spline_interp_data_create_f(joints);
    int32_t counts[3] = {spacing, spacing, spacing};
    std::vector<uq_quaternion> out(joints);
    state.SetLabel(bench_vector_level_apply());
    for (auto _ : state) {
        for (int f = 0; f < frames; ++f) {
            const int segment = f / spacing, step = f % spacing;
            if (step == 0)
                uq_spline_interp_initialize(h, keys[segment].data(), keys[segment + 1].data(),
                                            keys[segment + 2].data(), keys[segment + 3].data(), counts);
            uq_spline_interp(h, out.data(), int16_t(step));
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(joints) * frames);
    uq_spline_interp_data_dispose(h);
}
BENCHMARK(BM_UqSplineInterp)->Args({60, 10000})->Unit(benchmark::kMillisecond);

}  // namespace
