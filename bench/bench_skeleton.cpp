// The skeleton model's quadratic paths: joining the polylines of an outline section
// (every pair is tried again after each join) and cutting a skin mesh's faces by one
// joint's control points (every corner is looked up in the whole list).
#include <benchmark/benchmark.h>

#include <vector>

#include "em_error_mgr.h"
#include "gmt_geometry.h"
#include "mm_memory_mgr.h"
#include "pob_part_object.h"

namespace {

// An outline of `pieces` polylines of four points that chain end to start, stored in an
// order that makes the joins search: odd pieces first, then even ones.
void outline_fill(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t pieces)
{
    DT_DATA_HEADER_TYPE_STRUCT** points = dt_data_element_hndl_get_f(object, O3_POSITION_OUTLINE_POINTS);
    DT_DATA_HEADER_TYPE_STRUCT** list = dt_data_element_hndl_get_f(object, O3_POSITION_OUTLINE_GEOM_INFO);
    dt_data_element_count_set_e(points, 0);
    dt_data_element_count_set_e(list, 0);
    for (int32_t pass = 1; pass >= 0; --pass) {
        for (int32_t piece = pass; piece < pieces; piece += 2) {
            o3_object_outline_geom_add_e(object, dt_data_element_count_get_f(points));
            UN_COORD3 run[4];
            for (int16_t k = 0; k < 4; ++k) run[k] = {int16_t(piece * 30 + k * 10), int16_t(k & 1), 0};
            dt_data_elements_insert_e(points, run, -1, 4);
        }
    }
    o3_object_outline_point_count_set(object);
}

void BM_OutlineSimplify(benchmark::State& state)
{
    mm_memory_mgr_initialize();
    pob_part_object_types_register();
    const int32_t pieces = int32_t(state.range(0));
    O3_OBJECT_3D_TYPE_STRUCT** object = o3_object_create_f();
    for (auto _ : state) {
        state.PauseTiming();
        outline_fill(object, pieces);
        state.ResumeTiming();
        o3s_object_outline_simplify_e(object, 0, pieces - 1);
    }
    state.counters["strokes_left"] = o3_object_outline_geom_count_get_f(object);
    state.SetItemsProcessed(state.iterations() * pieces);
    dt_data_dispose(object);
    if (em_error_occurred_f()) state.SkipWithError("an error was posted");
}
BENCHMARK(BM_OutlineSimplify)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

// A strip of quads over a grid of `rows` x 100 control points, cut by the control points
// of a band of rows (about one joint's share).
void BM_FaceSetIntersection(benchmark::State& state)
{
    mm_memory_mgr_initialize();
    const int32_t rows = int32_t(state.range(0));
    const int32_t columns = 100;
    std::vector<pob_part_face_type> faces;
    std::vector<std::vector<int32_t>> corners;
    for (int32_t r = 0; r + 1 < rows; ++r)
        for (int32_t c = 0; c + 1 < columns; ++c)
            corners.push_back({r * columns + c, r * columns + c + 1, (r + 1) * columns + c + 1, (r + 1) * columns + c});
    for (auto& face : corners) faces.push_back({4, face.data()});
    std::vector<COORD3> points(size_t(rows * columns), COORD3{0, 0, 0});
    pob_indexed_face_set_type set = {int32_t(faces.size()), faces.data(), int32_t(points.size()), points.data()};
    std::vector<int32_t> band;
    for (int32_t i = 0; i < columns * rows / 5; ++i) band.push_back(columns * rows / 2 + i);
    for (auto _ : state) {
        pob_indexed_face_set_type* cut = gmt_index_face_set_intersection_f(&set, band.data(), int32_t(band.size()), 1);
        benchmark::DoNotOptimize(cut);
        pob_delete_indexed_face_set(cut);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(faces.size()));
    if (em_error_occurred_f()) state.SkipWithError("an error was posted");
}
BENCHMARK(BM_FaceSetIntersection)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace
