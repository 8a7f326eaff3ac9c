// A timeline redraw: a timeline window of 1280 x 800 over a dance of ten reference-figure
// dancers (keys of body angles, floor place and turn every 10 frames), its columns 20
// pixels wide so that every body key is drawn as a figure, redrawn whole into the
// window's backing image each iteration. Items are redraws.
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
#include "tl_timeline_window.h"
#include "tv_time_view.h"
#include "uq_quaternion.h"
#include "vw_redraw_interrupt.h"
#include "vw_view_window.h"
#include "vwh_view_window_hooks.h"

namespace {

constexpr int kDancers = 10;
constexpr int16_t kWidth = 1280;
constexpr int16_t kHeight = 800;
constexpr int16_t kCellWidth = 20;
constexpr int32_t kKeySpacing = 10;
constexpr int32_t kFrames = 300;

int32_t timeline_open(int32_t doc)
{
    gm_2d_rect_type rect{40, 60, int16_t(40 + kHeight), int16_t(60 + kWidth)};
    const int32_t w = vw_view_window_create_f(DW_KIND_TIMELINE, doc, &rect, 0, "Timeline");
    if (w == -1) return -1;
    vw_view_window_show(w);
    if (tv_time_view_class* view = tl_time_view_get_f(w)) view->cell_width_change(kCellWidth);
    return w;
}

std::vector<uint32_t> content_pixels(int32_t w)
{
    tv_time_view_class* view = tl_time_view_get_f(w);
    gm_2d_rect_type c{};
    view->content_rect_get(&c);
    const pl::PixelBuffer b = pl::window_backing(vw_window_id_get_f(vw_view_window_obj_get_f(w)));
    std::vector<uint32_t> out;
    for (int y = c.top; y < c.bottom && y < b.height; ++y)
        for (int x = c.left; x < c.right && x < b.width; ++x)
            out.push_back(reinterpret_cast<const uint32_t*>(b.pixels + size_t(y) * size_t(b.row_bytes))[x]);
    return out;
}

// Whether the redraw really drew the dancers' rows: the grid differs, in far more than a
// scattering of pixels, from the same window over an empty dance.
bool figures_drawn(int32_t w, int64_t* differing)
{
    const int32_t bare_doc = bench_dance_make(0, kFrames, kKeySpacing);
    if (bare_doc < 0) return false;
    const int32_t bare = timeline_open(bare_doc);
    if (bare == -1) return false;
    vw_view_window_draw(w, 1);
    vw_view_window_draw(bare, 1);
    const std::vector<uint32_t> with = content_pixels(w);
    const std::vector<uint32_t> without = content_pixels(bare);
    vw_view_window_dispose(bare);
    if (with.empty() || with.size() != without.size()) return false;
    *differing = 0;
    for (size_t i = 0; i < with.size(); ++i)
        if (with[i] != without[i]) ++*differing;
    return *differing > 5000;
}

void BM_TimelineRedraw(benchmark::State& state)
{
    if (!bench_dance_windows_ready()) {
        state.SkipWithError("the program's resources or the reference figure could not be read");
        return;
    }
    const int32_t doc = bench_dance_make(kDancers, kFrames, kKeySpacing);
    const int32_t w = doc < 0 ? -1 : timeline_open(doc);
    if (w == -1 || !tl_time_view_get_f(w)) {
        state.SkipWithError("no timeline window");
        return;
    }
    int64_t differing = 0;
    if (!figures_drawn(w, &differing)) {
        state.SkipWithError("the timeline drew no dancers");
        vw_view_window_dispose(w);
        return;
    }
    tv_time_view_class* view = tl_time_view_get_f(w);
    for (auto _ : state) vw_view_window_draw(w, 1);
    state.SetItemsProcessed(state.iterations());
    state.counters["redraws/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["dancers"] = kDancers;
    state.counters["rows_shown"] = double(view->cell_height_get_f() > 0 ? (kHeight - 16) / view->cell_height_get_f() : 0);
    state.counters["figure_px"] = double(differing);
    vw_view_window_dispose(w);
    em_error_reset();
}

} // namespace

BENCHMARK(BM_TimelineRedraw)->Unit(benchmark::kMillisecond);
