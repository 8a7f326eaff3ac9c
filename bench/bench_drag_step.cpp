// One step of an IK chain drag in a skeleton edit view of 640 x 480 holding the
// reference figure (51 joints): the goal from the mouse ray, one CCD pass over the
// shoulder-elbow-wrist chain, the moving joints drawn into the drag track's frame
// buffer and the changed rectangles copied to the window's backing image. The mouse
// goes back and forth over 80 pixels. Items are drag steps.
#include <benchmark/benchmark.h>

#include "bench_dance_windows.h"
#include "em_error_mgr.h"
#include "fvt_figure_edit_view_track.h"
#include "hms_human_skeleton.h"
#include "sev_skeleton_edit_view.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"

namespace {

constexpr int16_t kWidth = 640;
constexpr int16_t kHeight = 480;
// The right arm of the 51-joint layout: shoulder, elbow, wrist.
constexpr int16_t kChain[] = {10, 11, 12};

// The owner of the drag hears its messages and does nothing with them.
class QuietView : public sev_skeleton_edit_view_class {
public:
    int32_t parent_message_send_f(int32_t, int32_t) override { return 1; }
};

void BM_SkeletonEditViewDragStep(benchmark::State& state)
{
    if (!bench_dance_windows_ready()) {
        state.SkipWithError("the reference figure or the window layer is not available");
        return;
    }
    auto* window = new vwc_view_window_class;
    gm_2d_rect_type r{40, 60, int16_t(40 + kHeight), int16_t(60 + kWidth)};
    const int32_t index = window->init_view_window(2, -1, &r, 0, "Drag", 1, 0, 0, VW_WINDOW_LAYER_DOCUMENT);
    auto* view = new QuietView;
    if (index == -1 || view->init_skeleton_edit_view_e(window, 1, 0, 0, kHeight, kWidth, V3C_VIEW_3D_KIND, nullptr)) {
        state.SkipWithError("the view could not be made");
        return;
    }
    vw_view_window_select(index);
    view->skeleton_set_e(hms_human_skeleton_get_f());
    JTS_JOINTS_SELECTION_TYPE_STRUCT** selection = jts_joint_selection_create_f(view->skeleton_get_f());
    for (int16_t j : kChain) jts_joint_selection_set(selection, j, 1);
    view->joints_selection_set_e(selection);
    jts_joint_selection_dispose(selection);
    view->drag_joint_set(kChain[2]);
    gm_2d_point_type grab{};
    view->joint_extent_point_2d_get(kChain[2], &grab);
    if (!view->start_joint_tracker() || !view->ik_start_drag(&grab, kChain[2])) {
        state.SkipWithError("the drag could not start");
        return;
    }
    int64_t step = 0;
    for (auto _ : state) {
        const int16_t t = int16_t(step % 80 < 40 ? step % 80 : 80 - step % 80);
        gm_2d_point_type at{int16_t(grab.y - t), int16_t(grab.x + 2 * t)};
        view->ik_do_drag(&at);
        view->joint_track();
        ++step;
    }
    // The last step drew the arm: its rectangle (grown by 5 pixels) is more than the
    // growth alone.
    const gm_2d_rect_type drawn = view->joint_tracker_get_f()->rectangle_get(false, 0);
    state.counters["drawn_width"] = double(drawn.right - drawn.left);
    state.counters["drawn_height"] = double(drawn.bottom - drawn.top);
    if (drawn.right - drawn.left <= 10 || drawn.bottom - drawn.top <= 10) state.SkipWithError("nothing was drawn");
    view->ik_end_drag();
    view->end_joint_tracker();
    state.SetItemsProcessed(state.iterations());
    vw_view_window_dispose(index);
    em_error_reset();
}

}  // namespace

BENCHMARK(BM_SkeletonEditViewDragStep)->Unit(benchmark::kMicrosecond);
