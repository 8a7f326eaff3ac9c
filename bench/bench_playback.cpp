// The per-frame function of playback for ten dancers of the reference figure, keys of
// body angles, floor place and turn every 10 frames, playing from a counter (one tick a
// call, no clock) with nothing drawn: frames played a second, linear and spline. Items
// are frames; the work size is dancers x joints x frames.
#include <benchmark/benchmark.h>

#include "bench_figure.h"


#include <cmath>
#include <random>
#include <vector>

#include "da_dance_animate.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "dn_dance_types.h"
#include "dr_dancer.h"
#include "dt_data_walk.h"
#include "em_error_mgr.h"
#include "hms_human_skeleton.h"
#include "ky_key_frame.h"
#include "qt_quaternion.h"
#include "uq_quaternion.h"

namespace {

// Makes a document with ten randomly keyed dancers, then plays it from start to end once per
// benchmark iteration by calling the frame function until it stops reporting a drawn frame. The
// linear and spline runs share all of this code and differ only in the mode set for joint angles.
// The figure and the dance types must be ready before a dance is made, which play checks first.
constexpr int kDancers = 10;
constexpr int32_t kKeySpacing = 10;
constexpr int32_t kFrames = 3000;

// Handed over by address as the raw element of a locations key, so it must stay two adjacent
// floats in this order.
struct Location {
    float x, z;
};

bool program_ready()
{
    // Both benchmarks share this one attempt: a failure is remembered too, and the types are
    // registered only once the figure is ready.
    static bool ready = [] {
        if (!bench_reference_figure_ready()) return false;
        dn_dance_types_register();
        return true;
    }();
    return ready;
}

// A dance of ten reference-figure dancers with random keys every 10 frames.
int32_t dance_make(char mode)
{
    const int32_t doc = dc_document_allocate_f(0);
    DT_DATA_HEADER_TYPE_STRUCT** dance = dn_dance_create_f(doc);
    dc_document_data_hndl_set(doc, dt_data_mm_hndl(dance));
    // The fixed seed gives both modes the same keys, so their times can be compared.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int d = 0; d < kDancers; ++d) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(doc, hms_human_skeleton_get_f());
        dr_dancer_joint_angles_interp_mode_set(dancer, mode);
        const int16_t joints = ky_key_frame_joint_count_get_f(dancer);
        DT_DATA_HEADER_TYPE_STRUCT** angles = dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_BODY_ANGLES);
        std::vector<quaternion> pose(static_cast<size_t>(joints), quaternion{1.0f, {0.0f, 0.0f, 0.0f}});
        std::vector<UQ_QUATERNION> units(static_cast<size_t>(joints));
        // The end is inclusive: 0, 10, ... 3000 makes 301 keys per track, with the last one on the
        // final frame.
        for (int32_t frame = 0; frame <= kFrames; frame += kKeySpacing) {
            for (int j = 0; j < joints; ++j) {
                // Each key turns the joint a little from its previous pose. With every component
                // at its 0.3 limit, the turn is 2 x atan(0.52), about 55 degrees, so neighbouring
                // keys stay moderately close.
                quaternion step{1.0f, {0.3f * u(random), 0.3f * u(random), 0.3f * u(random)}};
                qt_normalize(&step);
                quaternion next;
                qt_multiply(&next, &pose[size_t(j)], &step);
                // Normalising at each key keeps rounding from building up over the 301 products;
                // the walk continues in floats, and the fixed-point copy is only stored.
                qt_normalize(&next);
                pose[size_t(j)] = next;
                uq_convert_float_to_unit(&units[size_t(j)], &next);
            }
            sdt_sparse_data_element_set_f(angles, frame, units.data());
            Location at{u(random), u(random)};
            sdt_sparse_data_element_set_f(dt_data_field_hndl_get_f(dancer, KY_DATA_KIND_LOCATIONS), frame, &at);
            // Keeps the low 16 bits, so a turn can be any value from 0 to 65535.
            uint16_t turn = uint16_t(random());
            sdt_sparse_data_element_set_f(dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_TURNS), frame, &turn);
        }
    }
    return doc;
}

void play(benchmark::State& state, char mode)
{
    if (!program_ready()) {
        state.SkipWithError("the reference figure could not be read");
        return;
    }
    const int32_t doc = dance_make(mode);
    const int32_t joints = ky_key_frame_joint_count_get_f(dn_dancer_hndl_indexed_get_f(doc, 0));
    int64_t frames = 0;
    for (auto _ : state) {
        // Each iteration needs a fresh record, since the loop below plays it to its end. Creating
        // and disposing it are part of the measured time.
        DT_DATA_HEADER_TYPE_STRUCT** record = dn_dance_animate_initialize_f(doc, nullptr, nullptr, 0, kFrames, nullptr, false);
        DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(record);
        fields->head.use_timer = 0;
        fields->frame_number_updates = 0;
        // One frame per call: 3600 ticks a minute.
        da_dance_animate_frame_rate_set(record, 3600, 1.0f);
        // Seeded with the drawn result so that the first call is made.
        int16_t result = DA_FRAME_DRAWN;
        while (result == DA_FRAME_DRAWN) {
            result = daf_dance_animate_frame_f(record, nullptr, daf_current_time_get_f(record));
            ++frames;
        }
        da_dance_animate_data_dispose(record);
    }
    // Counts frame calls over all iterations, since one iteration is a whole run and not a frame.
    state.SetItemsProcessed(frames);
    state.counters["dancers"] = kDancers;
    state.counters["joints"] = joints;
    state.counters["frames"] = double(kFrames);
    // Clears the error state so that nothing posted here carries over to a later benchmark in the
    // same process.
    em_error_reset();
}

void BM_PlaybackLinear(benchmark::State& state)
{
    play(state, 0);
}
void BM_PlaybackSpline(benchmark::State& state)
{
    play(state, 2);
}

} // namespace

BENCHMARK(BM_PlaybackLinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaybackSpline)->Unit(benchmark::kMillisecond);
