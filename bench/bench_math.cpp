// The rotation math on the drawing path: quaternion-to-matrix conversion (once per
// joint per drawn frame) and the fixed-point transform of a figure's points.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "mm_memory_mgr.h"
#include "qt_quaternion.h"
#include "um_matrix.h"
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

}  // namespace
