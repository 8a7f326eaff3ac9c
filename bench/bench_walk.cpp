// A walk generated and keyed: 100 steps at 110 steps per minute of the default walker
// written as body-angle, floor and turn keys on every frame of a reference-figure
// dancer, the work of one preview in the walk dialog. Throughput in walk frames keyed a
// second; the model alone beside it.
#include <benchmark/benchmark.h>

#include "bench_figure.h"
#include "bench_vector_level.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "dn_dance_types.h"
#include "dt_data.h"
#include "em_error_mgr.h"
#include "gtc_gaitor.h"
#include "hms_human_skeleton.h"
#include "loco_walk_keys.h"

namespace {

constexpr int32_t kSteps = 100;

// The reference figure and the dance's stored types, once per run.
bool dancer_figure_ready()
{
    static const bool types = (dn_dance_types_register(), true);
    return types && bench_reference_figure_ready();
}

// The engine keying each step onto a dancer as it is computed.
class keying_gaitor : public gtc_gaitor_class {
public:
    int32_t state_do_f() override
    {
        gtc_gaitor_class::state_do_f();
        if (!dancer) return 0;
        walk_pose pose{pose_distance_, pose_position_, pose_orientation_};
        int32_t key = current_frame_;
        loco_wlk2dancer(dancer, gtm::walk, gtm::frnum_impact, &key, &pose, rotation_, important_frames_only_);
        frames += key - current_frame_;
        current_frame_ = key;
        pose_distance_ = pose.reference;
        pose_position_ = pose.position;
        pose_orientation_ = pose.orientation;
        return em_error_occurred_f() ? 1 : 0;
    }
    DT_DATA_HEADER_TYPE_STRUCT** dancer = nullptr;
    int64_t frames = 0;
};

int32_t walk_onto(keying_gaitor* gaitor, DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    gaitor->dancer = dancer;
    gaitor->pose_reset();
    gaitor->old_parameters_set_f(0, 0, 110);
    gaitor->step_count_set(kSteps);
    gaitor->include_start_step_set(1);
    gaitor->include_end_step_set(1);
    gaitor->important_frames_only_set(0);
    return gaitor->walk_do_f();
}

void BM_WalkKeyed(benchmark::State& state)
{
    bench_vector_level_apply();
    if (!dancer_figure_ready()) {
        state.SkipWithError("the reference figure cannot be read");
        return;
    }
    auto* gaitor = new keying_gaitor;
    gaitor->gaitor_init_f();
    for (auto _ : state) {
        state.PauseTiming();
        const int32_t doc = dc_document_allocate_f(0);
        DT_DATA_HEADER_TYPE_STRUCT** dance = dn_dance_create_f(doc);
        dc_document_data_hndl_set(doc, dt_data_mm_hndl(dance));
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(doc, hms_human_skeleton_get_f());
        state.ResumeTiming();
        if (walk_onto(gaitor, dancer) != 0) {
            state.SkipWithError("the walk stopped");
            break;
        }
        state.PauseTiming();
        dc_document_dispose(doc);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(gaitor->frames);
    state.counters["frames per walk"] = double(gaitor->frames) / double(state.iterations());
    gaitor->dispose();
}
BENCHMARK(BM_WalkKeyed)->Unit(benchmark::kMillisecond);

// The gait model alone: the same walk without keys.
void BM_WalkModelOnly(benchmark::State& state)
{
    auto* gaitor = new keying_gaitor;
    gaitor->gaitor_init_f();
    int64_t frames = 0;
    for (auto _ : state) {
        walk_onto(gaitor, nullptr);
        frames += int64_t(kSteps) * gtm::frnum_impact;
    }
    state.SetItemsProcessed(frames);
    gaitor->dispose();
}
BENCHMARK(BM_WalkModelOnly)->Unit(benchmark::kMillisecond);

} // namespace
