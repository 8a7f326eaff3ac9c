// A frame rendered and read back: 10 figures of 50 boxes each (every box in its own
// group, placed by a translation, a rotation and a scale, under its pick id), drawn by
// the built-in renderer into a 1280 x 720 view and read back every frame, as movie
// recording does. Work size: 500 boxes, 3000 quadrilaterals, 921,600 pixels a frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "dip_device_independent_pxmp.h"
#include "dt_data.h"
#include "mm_memory_mgr.h"
#include "pl_gl.h"
#include "pob_part_object.h"
#include "rgl_renderer_opengl.h"
#include "rvw_view_hooks.h"

namespace {

constexpr int16_t kWidth = 1280;
constexpr int16_t kHeight = 720;
constexpr int kFigures = 10;
constexpr int kBoxesPerFigure = 50;

gm_2d_rect_type g_bounds{0, 0, kHeight, kWidth};

bool bench_bounds(ve_view_class*, gm_2d_rect_type* bounds)
{
    *bounds = g_bounds;
    return true;
}

struct placed_box {
    coord3 offset;
    quaternion turn;
    coord3 scale;
    int32_t pick_id;
};

void frames_with_read_back(benchmark::State& state)
{
    mm_memory_mgr_initialize();
    rvw_view_hooks.bounds_get = bench_bounds;
    rvw_view_hooks.window_get = nullptr;
    auto* renderer = new rgl_renderer_opengl_class(nullptr);
    if (renderer->initialize_f() != 0 ||
        renderer->view_set_f(reinterpret_cast<ve_view_class*>(&g_bounds)) != 0) {
        state.SkipWithError("no OpenGL context");
        delete renderer;
        return;
    }
    state.SetLabel(pl::gl_renderer_name());
    colour4f white{1, 1, 1, 1};
    colour4f grey{0.2f, 0.2f, 0.25f, 1};
    colour4f skin{0.8f, 0.6f, 0.5f, 1};
    coord3 sun{0.3f, 1.0f, -0.5f};
    renderer->ambient_light_create_f(0.3f, &white);
    renderer->dir_light_create_f(0.8f, &white, &sun, 0);
    renderer->camera_translate_f(LLR_AXIS_Z, -12.0f);
    renderer->color_background_set(grey);

    // One box shape for every joint, placed differently for each.
    O3_OBJECT_3D_TYPE_STRUCT** box = o3_object_create_f();
    const coord3 corners[2] = {{-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}};
    o3_object_bounds_set(box, corners);
    std::vector<placed_box> joints;
    for (int f = 0; f < kFigures; ++f)
        for (int j = 0; j < kBoxesPerFigure; ++j) {
            const float angle = 0.1f * float(j);
            joints.push_back({{0.0f, 0.06f * float(j) - 1.5f, 0.02f * float(j % 5)},
                              {std::cos(angle / 2), {0.0f, std::sin(angle / 2), 0.0f}},
                              {1.0f, 0.6f + 0.01f * float(j), 0.8f},
                              f * 32000 + j});
        }

    int64_t bytes = 0;
    for (auto _ : state) {
        renderer->rendering_start_f();
        renderer->color_diffuse_set(skin);
        for (int f = 0; f < kFigures; ++f) {
            coord3 place{-9.0f + 2.0f * float(f), 0.0f, 0.0f};
            renderer->group_begin_f();
            renderer->translate_f(&place);
            for (int j = 0; j < kBoxesPerFigure; ++j) {
                placed_box& joint = joints[size_t(f * kBoxesPerFigure + j)];
                renderer->group_begin_f();
                renderer->translate_f(&joint.offset);
                renderer->quaternion_transform_f(&joint.turn);
                renderer->scale_f(&joint.scale);
                renderer->id_set(joint.pick_id);
                renderer->box_submit_f(box, nullptr);
                renderer->id_clear();
                renderer->group_end_f();
            }
            renderer->group_end_f();
        }
        renderer->rendering_stop_f();
        DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* frame = renderer->pixmap_get_f();
        if (!frame) {
            state.SkipWithError("read-back failed");
            break;
        }
        benchmark::DoNotOptimize(frame->pixels);
        bytes += int64_t(frame->row_bytes) * frame->height;
    }
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["boxes"] = kFigures * kBoxesPerFigure;
    state.SetBytesProcessed(bytes);
    renderer->exit_f();
    delete renderer;
    dt_data_dispose(box);
}

} // namespace

BENCHMARK(frames_with_read_back)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
