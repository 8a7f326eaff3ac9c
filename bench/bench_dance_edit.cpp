// Range edits and their undo over a dance of 5 dancers of 60 joints with 10,000 keys of
// every kind (body angles, locations, heights, turns): an edit near the start moves
// nearly every key of every array, and its undo moves them back. Items are keys moved,
// counting the edit and the undo.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_chain.h"
#include "dc_documents.h"
#include "de_dance_edit.h"
#include "dn_dance.h"
#include "dn_dance_types.h"
#include "dr_dancer.h"
#include "ds_dance_selection.h"
#include "dt_data_walk.h"
#include "fr_fraction.h"
#include "ky_key_frame.h"
#include "mm_memory_mgr.h"
#include "sk_skeleton.h"
#include "um_matrix.h"

namespace {

constexpr int16_t kJoints = 60;
constexpr int32_t kKeys = 10000;
constexpr int32_t kDancers = 5;
constexpr int32_t kArrays = 4;

// A dance document whose dancers hold a key of every kind at frames 0 to kKeys - 1,
// all selected over [from, to).
int32_t dance(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t from, int32_t to)
{
    mm_memory_mgr_initialize();
    fr_fraction_math_init_e();
    um_initialize();
    dn_dance_types_register();
    dc_initialize();
    const int32_t document = dc_document_allocate_f(0);
    dc_document_data_hndl_set(document, dt_data_mm_hndl(dn_dance_create_f(document)));
    std::vector<UQ_QUATERNION> pose(kJoints, UQ_QUATERNION{16384, {0, 0, 0}});
    const float location[2] = {1.0f, 2.0f};
    const float height = 0.5f;
    const uint16_t turn = 100;
    for (int32_t d = 0; d < kDancers; ++d) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(document, bench_chain_skeleton(kJoints));
        for (int32_t f = 0; f < kKeys; ++f) {
            sdt_sparse_data_element_set_f(dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_BODY_ANGLES), f,
                                          pose.data());
            sdt_sparse_data_element_set_f(dt_data_field_hndl_get_f(dancer, KY_DATA_KIND_LOCATIONS), f, location);
            sdt_sparse_data_element_set_f(dt_data_field_hndl_get_f(dancer, KY_DATA_KIND_HEIGHTS), f, &height);
            sdt_sparse_data_element_set_f(dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_TURNS), f, &turn);
        }
        dn_dance_selection_insert_e(selection, dt_data_id_get_f(dancer), from, to);
    }
    return document;
}

// Opens 10 frames at frame 100 in every dancer, then undoes it.
void BM_InsertAndUndo(benchmark::State& state)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = dn_dance_selection_create_f();
    const int32_t document = dance(selection, 100, 100);
    for (auto _ : state) {
        de_dance_edit_insert_f(document, selection, 10, nullptr);
        de_dance_edit_undo(document);
        dn_dance_selection_move(selection, -10);
    }
    state.SetItemsProcessed(state.iterations() * 2 * int64_t(kDancers) * kArrays * (kKeys - 100));
}

// Deletes frames [100, 200) of every dancer (the keys behind move up 100 frames), then
// undoes it.
void BM_DeleteAndUndo(benchmark::State& state)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = dn_dance_selection_create_f();
    const int32_t document = dance(selection, 100, 200);
    for (auto _ : state) {
        state.PauseTiming();
        dn_dance_selection_set_all_e(selection, 100, 200);
        state.ResumeTiming();
        de_dance_edit_delete(document, selection, nullptr);
        de_dance_edit_undo(document);
    }
    state.SetItemsProcessed(state.iterations() * 2 * int64_t(kDancers) * kArrays * (kKeys - 100));
}

} // namespace

BENCHMARK(BM_InsertAndUndo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteAndUndo)->Unit(benchmark::kMillisecond);
