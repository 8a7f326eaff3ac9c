// Joint statistics of a dance: the dancer statistics averaged over the selected dancers;
// and key-frame thinning.
#include "kft_keyframe_thin.h"

#include <algorithm>

#include "cjs_collect_joint_stats.h"
#include "dc_documents.h"
#include "em_error_mgr.h"
#include "ky_key_frame.h"
#include "ky_key_range.h"

#include "dn_dance.h"
#include "dr_dancer.h"

namespace {

// The dancer's selected frames as a range whose real bounds are its bounds; false when
// the selection holds none of the dancer's frames.
bool dancer_range_get(DS_DANCE_SELECTION_TYPE_STRUCT** selection, DT_DATA_HEADER_TYPE_STRUCT** dancer,
                      DT_SELECTION_TYPE_STRUCT* range)
{
    *range = DT_SELECTION_TYPE_STRUCT{0, 0, 0, 0};
    if (!dn_dance_selection_get_f(selection, dr_dancer_id_get_f(dancer), &range->selection_start,
                                  &range->selection_end))
        return false;
    range->real_selection_start = range->selection_start;
    range->real_selection_end = range->selection_end;
    return true;
}

} // namespace

bool collectJointStatistics(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection, float* result)
{
    double sum = 0.0;
    int32_t measured = 0;
    const int32_t count = dn_dancer_count_get_f(document);
    for (int32_t i = 0; i < count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        if (!dancer) continue;
        DT_SELECTION_TYPE_STRUCT range;
        if (!dancer_range_get(selection, dancer, &range)) continue;
        float one = 0.0f;
        if (!cjs_collect_joint_statistics(dancer, &range, &one)) return false;
        sum += one;
        measured += 1;
    }
    // The mean is over the dancers measured: dancers outside the selection add nothing.
    if (measured == 0) return false;
    *result = float(sum / measured);
    return true;
}

// ---------------------------------------------------------------------------------
// Thinning

bool thinKeyframesForDancer(DT_DATA_HEADER_TYPE_STRUCT** keys, DT_SELECTION_TYPE_STRUCT* range, int32_t step)
{
    // A step of 0 would never leave the first kept frame, a negative one would walk back.
    if (!keys || !range || step < 1) return false;
    const int64_t start = range->selection_start;
    const int64_t end = range->selection_end;
    if (step == 1) return true;
    // 64-bit frame counters: a range close to the top of the 32-bit frame numbers must
    // not wrap while the next kept frame is computed.
    for (int64_t kept = start; kept < end; kept += step) {
        const int64_t last = std::min<int64_t>(kept + step, end);
        if (kept + 1 >= last) continue;
        const DT_SELECTION_TYPE_STRUCT between{int32_t(kept + 1), int32_t(last), int32_t(kept + 1), int32_t(last)};
        if (ky_key_frame_selection_clear(keys, 1, &between, nullptr)) return false;
        if (em_error_occurred_f()) return false;
    }
    return true;
}

bool thinKeyframes(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t step)
{
    if (!selection || step < 1) return false;
    const int32_t stamp = dc_document_command_stamp_next_get_f(document);
    const int32_t count = dn_dancer_count_get_f(document);
    for (int32_t i = 0; i < count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        if (!dancer) continue;
        DT_SELECTION_TYPE_STRUCT range;
        if (!dancer_range_get(selection, dancer, &range) || range.selection_start >= range.selection_end) continue;
        DT_DATA_HEADER_TYPE_STRUCT** copy = ky_key_frame_selection_duplicate_f(dancer, stamp, &range);
        if (!copy) return false;
        // The copy holds only the range's keys, so nothing outside it can be touched.
        if (!thinKeyframesForDancer(copy, &range, step)) {
            dt_data_dispose(copy);
            return false;
        }
        ky_key_frame_deletion_commit(dancer, stamp + 1);
        const bool failed = ky_key_frame_selection_paste_e(dancer, stamp, &range, copy, &range, nullptr, nullptr);
        dt_data_dispose(copy);
        if (failed || em_error_occurred_f()) return false;
    }
    return true;
}
