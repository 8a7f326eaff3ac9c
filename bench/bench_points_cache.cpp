// A cache hit against computing the 102 outline points of a pose.
#include <benchmark/benchmark.h>

#include "bd_body_dots.h"
#include "pc_points_cache.h"
#include "pl_clock.h"
#include "ub_unit_body.h"
#include "um_matrix.h"
#include "uq_quaternion.h"

namespace {

struct Pose {
    uq_quaternion q[UB_JOINT_COUNT];
    Pose()
    {
        for (auto& j : q) j = uq_quaternion{16384, {0, 0, 0}};
        uq_rotatex(&q[11], 35);
        uq_rotatey(&q[37], -20);
    }
};

void BM_BodyDotsComputed(benchmark::State& state)
{
    um_initialize();
    Pose pose;
    gm_3d_point_type points[PC_POINTS];
    for (auto _ : state) {
        bd_body_dot_points_get(pose.q, points);
        benchmark::DoNotOptimize(points);
    }
}
BENCHMARK(BM_BodyDotsComputed);

void BM_BodyDotsCacheHit(benchmark::State& state)
{
    um_initialize();
    Pose pose;
    gm_3d_point_type points[PC_POINTS];
    // The table keeps a new pose only once its entries have gone 10 seconds unused.
    pl::clock_use_fake(true);
    pl::clock_advance(1000);
    pc_point_cache_body_points_get_f(pose.q, points, 0);
    if (!pc_point_cache_body_points_get_f(pose.q, points, 0)) state.SkipWithError("the pose was not kept");
    for (auto _ : state) {
        benchmark::DoNotOptimize(pc_point_cache_body_points_get_f(pose.q, points, 0));
    }
}
BENCHMARK(BM_BodyDotsCacheHit);

} // namespace
