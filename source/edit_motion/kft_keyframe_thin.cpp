// Joint statistics of a dance: the dancer statistics averaged over the selected dancers.
#include "cjs_collect_joint_stats.h"

#include "dn_dance.h"
#include "dr_dancer.h"

bool collectJointStatistics(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection, float* result)
{
    double sum = 0.0;
    int32_t measured = 0;
    const int32_t count = dn_dancer_count_get_f(document);
    for (int32_t i = 0; i < count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        if (!dancer) continue;
        DT_SELECTION_TYPE_STRUCT range{0, 0, 0, 0};
        if (!dn_dance_selection_get_f(selection, dr_dancer_id_get_f(dancer), &range.selection_start,
                                      &range.selection_end))
            continue;
        range.real_selection_start = range.selection_start;
        range.real_selection_end = range.selection_end;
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
