// A stage frame: a stage window of 800 x 600 holding a dance of ten reference-figure
// dancers (keys of body angles, floor place and turn every 10 frames), each iteration
// moved to the next frame and drawn whole by the projected 2D path into the window's
// backing image: the floor, the ten skeletons, the bars and the info strip. A second
// case draws the stage view alone, to show its share of the frame. Items are frames.
#include <benchmark/benchmark.h>


#include <random>
#include <vector>

#include "bench_dance_windows.h"
#include "ctl_control_class.h"
#include "da_dance_animate.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "dn_dance_types.h"
#include "dn_hooks.h"
#include "dr_dancer.h"
#include "dt_data_walk.h"
#include "dw_dance_window.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "hms_human_skeleton.h"
#include "ky_key_frame.h"
#include "o3d_object_draw.h"
#include "pf_preferences.h"
#include "pl_window.h"
#include "qt_quaternion.h"
#include "sc_scroll_bar.h"
#include "sf_stage_floor.h"
#include "sg_stage_window.h"
#include "sv_stage_view.h"
#include "uq_quaternion.h"
#include "vw_redraw_interrupt.h"
#include "vw_view_window.h"
#include "vwh_view_window_hooks.h"

namespace {

constexpr int kDancers = 10;
constexpr int16_t kWidth = 800;
constexpr int16_t kHeight = 600;
constexpr int32_t kKeySpacing = 10;
constexpr int32_t kFrames = 300;

int32_t stage_window_open(int32_t doc)
{
    gm_2d_rect_type rect{40, 60, int16_t(40 + kHeight), int16_t(60 + kWidth)};
    const int32_t w = vw_view_window_create_f(DW_KIND_STAGE, doc, &rect, 0, "Stage");
    if (w != -1) vw_view_window_show(w);
    return w;
}

// The stage view's rectangle of the window's backing image, copied out.
std::vector<uint32_t> view_pixels(int32_t w, gm_2d_rect_type* bounds)
{
    sg_stage_view_get_f(w)->bounds_get(bounds);
    const pl::PixelBuffer b = pl::window_backing(vw_window_id_get_f(vw_view_window_obj_get_f(w)));
    std::vector<uint32_t> out;
    for (int y = bounds->top; y < bounds->bottom && y < b.height; ++y)
        for (int x = bounds->left; x < bounds->right && x < b.width; ++x)
            out.push_back(reinterpret_cast<const uint32_t*>(b.pixels + size_t(y) * size_t(b.row_bytes))[x]);
    return out;
}

// Whether a frame of the dance really drew dancers: its stage view differs, in more
// than a scattering of pixels, from the same frame of a window of the same size over an
// empty dance.
bool dancers_drawn(int32_t w, int64_t* differing)
{
    const int32_t empty_doc = bench_dance_make(0, kFrames, kKeySpacing);
    if (empty_doc < 0) return false;
    const int32_t empty = stage_window_open(empty_doc);
    if (empty == -1) return false;
    sg_stage_current_frame_set(w, 5);
    vw_view_window_draw(w, 1);
    vw_view_window_draw(empty, 1);
    gm_2d_rect_type with_bounds{}, without_bounds{};
    const std::vector<uint32_t> with = view_pixels(w, &with_bounds);
    const std::vector<uint32_t> without = view_pixels(empty, &without_bounds);
    vw_view_window_dispose(empty);
    if (with.empty() || with.size() != without.size()) return false;
    *differing = 0;
    for (size_t i = 0; i < with.size(); ++i)
        if (with[i] != without[i]) ++*differing;
    // Ten skeletons outlined at this size touch well over a thousand pixels.
    return *differing > 1000;
}

void stage_frames(benchmark::State& state, bool whole_window)
{
    if (!bench_dance_windows_ready()) {
        state.SkipWithError("the program's resources or the reference figure could not be read");
        return;
    }
    const int32_t doc = bench_dance_make(kDancers, kFrames, kKeySpacing);
    if (doc < 0) {
        state.SkipWithError("the dance could not be made");
        return;
    }
    const int32_t w = stage_window_open(doc);
    if (w == -1 || !sg_stage_view_get_f(w)) {
        state.SkipWithError("no stage window");
        return;
    }
    int64_t differing = 0;
    if (!dancers_drawn(w, &differing)) {
        state.SkipWithError("the stage frame drew no dancers");
        vw_view_window_dispose(w);
        return;
    }
    svc_stage_view_class* view = sg_stage_view_get_f(w);
    gm_2d_rect_type view_bounds{};
    view->bounds_get(&view_bounds);
    const int32_t frames = dn_dance_number_of_frames_get_f(doc);
    int32_t frame = 0;
    for (auto _ : state) {
        frame = frame + 1 < frames ? frame + 1 : 0;
        sg_stage_current_frame_set(w, frame);
        if (whole_window)
            vw_view_window_draw(w, 1);
        else
            view->update(1);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["dancers"] = kDancers;
    state.counters["width"] = kWidth;
    state.counters["height"] = kHeight;
    state.counters["view_w"] = view_bounds.right - view_bounds.left;
    state.counters["view_h"] = view_bounds.bottom - view_bounds.top;
    state.counters["dancer_px"] = double(differing);
    vw_view_window_dispose(w);
    em_error_reset();
}

void BM_StageFrameWholeWindow(benchmark::State& state)
{
    stage_frames(state, true);
}
void BM_StageFrameViewOnly(benchmark::State& state)
{
    stage_frames(state, false);
}

} // namespace

BENCHMARK(BM_StageFrameWholeWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageFrameViewOnly)->Unit(benchmark::kMillisecond);
