// The frame-animation driver: frames per second with 10 moving 40 x 40 objects over a
// 640 x 480 window, double-buffered (each frame: the objects drawn off screen, their
// old and new rectangles copied to the window, the background restored under them).
// One iteration is one animation of 120 frames, buffers and records included; the
// rate reported as items per second is frames per second.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "an_animate.h"
#include "pl_graphics.h"
#include "pl_window.h"

namespace {

constexpr int16_t kWidth = 640, kHeight = 480;
constexpr int32_t kObjects = 10;
constexpr int kFrames = 120;

struct Run {
    int frame = 0;
};

gm_2d_rect_type object_at(int32_t i, int frame)
{
    const int16_t left = int16_t((20 + i * 57 + frame * 3) % (kWidth - 40));
    const int16_t top = int16_t(10 + i * 45);
    return gm_2d_rect_type{top, left, int16_t(top + 40), int16_t(left + 40)};
}

int16_t foreground(intptr_t parameter, AN_OBJECT_RECTS_TYPE** current)
{
    Run& run = *reinterpret_cast<Run*>(parameter);
    pl::fore_color_set(pl::Rgb16{0, 0, 0});
    for (int32_t i = 0; i < kObjects; ++i) {
        const gm_2d_rect_type r = object_at(i, run.frame);
        pl::paint_rect(pl::Rect{r.top, r.left, r.bottom, r.right});
        an_object_rect_set(current, i, r);
    }
    return ++run.frame == kFrames ? AN_FRAME_LAST : AN_FRAME_SHOW;
}

void background(intptr_t, gm_2d_rect_type* rect)
{
    pl::fore_color_set(pl::Rgb16{20000, 40000, 60000});
    pl::paint_rect(pl::Rect{rect->top, rect->left, rect->bottom, rect->right});
}

void BM_AnimateTenObjects(benchmark::State& state)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    pl::start(0, nullptr);
    const int32_t window = pl::window_create(pl::Rect{60, 40, int16_t(60 + kHeight), int16_t(40 + kWidth)},
                                             "Animation", true, pl::WindowStyle{}, 0);
    pl::set_port(pl::window_port(window));
    gm_2d_rect_type rect{0, 0, kHeight, kWidth};
    for (auto _ : state) {
        Run run;
        const int16_t code =
            an_animate_f(&rect, kObjects, foreground, background, reinterpret_cast<intptr_t>(&run), 0, nullptr);
        benchmark::DoNotOptimize(code);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["objects"] = kObjects;
    state.counters["frames"] = kFrames;
    pl::window_dispose(window);
}
BENCHMARK(BM_AnimateTenObjects)->Unit(benchmark::kMillisecond);

} // namespace
