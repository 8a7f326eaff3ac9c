// Paste of key frames: a clipboard dancer of 51 joints with a key of every kind (body
// angles, location, height, turn) at each of its 20,000 frames, pasted into the middle
// (frame 10,000) of a destination dancer of the same figure with its own 20,000 frames
// of keys, as one undoable command. The paste places and turns the clipboard to match
// the destination and then moves and turns the destination's 10,000 frames of keys
// behind the pasted stretch; the clipboard's figure is 1.2 high and the destination's
// 1.8, so the clipboard's path is scaled by 1.5 first. Items are the pasted key frames (20,000 a paste).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_chain.h"
#include "dc_documents.h"
#include "de_dance_edit.h"
#include "dep_dance_edit_paste.h"
#include "dn_dance.h"
#include "dn_dance_types.h"
#include "dr_dancer.h"
#include "ds_dance_selection.h"
#include "dt_data_walk.h"
#include "em_error_mgr.h"
#include "fr_fraction.h"
#include "ky_key_frame.h"
#include "mm_memory_mgr.h"
#include "psp_paste_params.h"
#include "um_matrix.h"

namespace {

constexpr int16_t kJoints = 51;
constexpr int32_t kFrames = 20000;

// A dance with one dancer keyed at every frame, walking along x and turning slowly.
int32_t keyed_dance(float x0, float height)
{
    const int32_t document = dc_document_allocate_f(0);
    dc_document_data_hndl_set(document, dt_data_mm_hndl(dn_dance_create_f(document)));
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(document, bench_chain_skeleton(kJoints));
    dr_dancer_height_set(dancer, height);
    std::vector<UQ_QUATERNION> pose(kJoints, UQ_QUATERNION{16384, {0, 0, 0}});
    DT_DATA_HEADER_TYPE_STRUCT** angles = dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_BODY_ANGLES);
    DT_DATA_HEADER_TYPE_STRUCT** locations = dt_data_field_hndl_get_f(dancer, KY_DATA_KIND_LOCATIONS);
    DT_DATA_HEADER_TYPE_STRUCT** heights = dt_data_field_hndl_get_f(dancer, KY_DATA_KIND_HEIGHTS);
    DT_DATA_HEADER_TYPE_STRUCT** turns = dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_TURNS);
    for (int32_t f = 0; f < kFrames; ++f) {
        const float location[2] = {x0 + 0.01f * float(f), 0.5f};
        const float altitude = 0.1f;
        const uint16_t turn = uint16_t(f * 3);
        sdt_sparse_data_element_set_f(angles, f, pose.data());
        sdt_sparse_data_element_set_f(locations, f, location);
        sdt_sparse_data_element_set_f(heights, f, &altitude);
        sdt_sparse_data_element_set_f(turns, f, &turn);
    }
    return document;
}

void BM_PasteTwentyThousandFrames(benchmark::State& state)
{
    mm_memory_mgr_initialize();
    fr_fraction_math_init_e();
    um_initialize();
    dn_dance_types_register();
    psp_paste_params_types_register();
    dc_initialize();
    psp_paste_param_dir_type** parameters = create_paste_params_dir();
    PSP_PASTE_PARAM_TYPE_STRUCT& p = **psp_paste_params_get_f(parameters);
    p.facing_mode = PSP_FACING_MODE_RELATIVE;
    p.location_absolute = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int32_t destination = keyed_dance(3.0f, 1.8f);
        const int32_t source = keyed_dance(-7.0f, 1.2f);
        DS_DANCE_SELECTION_TYPE_STRUCT** to = dn_dance_selection_create_f();
        DS_DANCE_SELECTION_TYPE_STRUCT** from = dn_dance_selection_create_f();
        dn_dance_selection_insert_e(to, dt_data_id_get_f(dn_dancer_hndl_indexed_get_f(destination, 0)), 10000, 10000);
        dn_dance_selection_insert_e(from, dt_data_id_get_f(dn_dancer_hndl_indexed_get_f(source, 0)), 0, kFrames);
        state.ResumeTiming();

        de_dance_edit_begin_f(destination);
        const bool pasted = dep_dance_edit_paste_f(destination, to, source, from, parameters);
        de_dance_edit_end_f(destination, 99);

        state.PauseTiming();
        const bool whole = pasted && !em_error_occurred_f() &&
                           ky_key_frame_last_key_get_f(dn_dancer_hndl_indexed_get_f(destination, 0)) == 2 * kFrames - 1;
        dn_dance_selection_dispose(to);
        dn_dance_selection_dispose(from);
        dc_document_dispose(source);
        dc_document_dispose(destination);
        if (!whole) {
            state.SkipWithError("the paste did not paste every frame");
            break;
        }
        state.ResumeTiming();
    }
    dt_data_dispose(parameters);
    state.SetItemsProcessed(state.iterations() * int64_t(kFrames));
}

}  // namespace

BENCHMARK(BM_PasteTwentyThousandFrames)->Unit(benchmark::kMillisecond);
