// The CCD solver on the reference figure (51 joints) during a root drag that holds five
// pivots (wrists, head and ankles): one pass a mouse step per pivot handle. Items are
// passes; a second case times the whole mouse step (a pull and a pass per pivot handle,
// then the pivot alignment).
#include <benchmark/benchmark.h>

#include "bench_figure.h"


#include <memory>
#include <vector>

#include "hms_human_skeleton.h"
#include "ik_skel.h"
#include "sjv_joints_values.h"
#include "sk_skeleton.h"

namespace {

// Wrists, head and ankles of the 51-joint layout.
constexpr int16_t kPivots[] = {12, 17, 1, 38, 42};


struct RootDrag {
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = nullptr;
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = nullptr;
    std::unique_ptr<IK_SKEL> ik = std::make_unique<IK_SKEL>();
    std::vector<int16_t> handles;
    COORD3 origin{};

    bool start()
    {
        skeleton = hms_human_skeleton_get_f();
        pose = sjv_joints_values_create_f(skeleton);
        if (!pose) return false;
        const int16_t joints = skj_joint_count_get_f(skeleton);
        for (int16_t j = 0; j < joints; ++j) {
            uq_quaternion rest;
            skj_joint_orientation_default_get_e(skeleton, j, &rest);
            sjv_joint_orientation_set(pose, j, &rest);
        }
        if (!ik_skel_build_f(ik.get(), skeleton, pose, 1)) return false;
        skel_set_anchor(ik.get(), skel_get_root(ik.get()));
        for (int16_t j : kPivots) {
            skel_toggle_pivot(ik.get(), j);
            COORD3 tip{0.0f, 0.05f, 0.0f};
            const int16_t id = skel_make_handle(ik.get(), IK_HANDLE_CCD, j, &tip);
            if (id < 0) return false;
            skel_lock(id, 1.0f, 1.0f, nullptr);
            handles.push_back(id);
        }
        skel_update_pivots(ik.get());
        skel_get_location(ik.get(), &origin);
        return true;
    }

    // The hips follow the mouse back and forth over a few centimetres.
    void move(int64_t step)
    {
        const float t = float(step % 40 < 20 ? step % 40 : 40 - step % 40) * 0.002f;
        COORD3 location{origin.x + t, origin.y - 0.5f * t, origin.z};
        skel_set_location(ik.get(), &location);
    }

    ~RootDrag()
    {
        ik_skel_release(ik.get());
        if (pose) sjv_joints_values_dispose(pose);
    }
};

void ccd_pass(benchmark::State& state)
{
    if (!bench_reference_figure_ready()) {
        state.SkipWithError("the reference figure could not be read");
        return;
    }
    RootDrag drag;
    if (!drag.start()) {
        state.SkipWithError("the drag could not start");
        return;
    }
    int64_t step = 0;
    for (auto _ : state) {
        drag.move(step++);
        skel_ccd_solve(drag.ik.get());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["joints"] = skj_joint_count_get_f(drag.skeleton);
}

void root_drag_step(benchmark::State& state)
{
    if (!bench_reference_figure_ready()) {
        state.SkipWithError("the reference figure could not be read");
        return;
    }
    RootDrag drag;
    if (!drag.start()) {
        state.SkipWithError("the drag could not start");
        return;
    }
    int64_t step = 0;
    for (auto _ : state) {
        drag.move(step++);
        for (int16_t id : drag.handles) {
            skel_pull_handle(id, nullptr);
            skel_ccd_solve(drag.ik.get());
        }
        skel_align_pivots(drag.ik.get(), 0);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(drag.handles.size()));
}

}  // namespace

BENCHMARK(ccd_pass);
BENCHMARK(root_drag_step);
