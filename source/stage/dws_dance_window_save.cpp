#include "dws_dance_window_save.h"

#include "ds_dance_selection.h"
#include "dt_data_walk.h"
#include "dw_dance_window.h"
#include "em_error_mgr.h"
#include "vw_view_window.h"

namespace {

constexpr int32_t kNotesKind = 33;

bool child_add_e(DT_DATA_HEADER_TYPE_STRUCT** record, DT_DATA_HEADER_TYPE_STRUCT** original)
{
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_f(original);
    if (!copy) return true;
    if (dt_data_element_hndl_insert_e(record, copy, 0)) {
        dt_data_dispose(copy);
        return true;
    }
    return em_error_occurred_f();
}

} // namespace

bool dw_dance_window_save(int32_t window, DT_DATA_HEADER_TYPE_STRUCT** record)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = dn_dance_window_selection_get(window);
    if (!record || !selection) return em_error_occurred_f();
    if (child_add_e(record, selection)) return true;
    if (DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = dw_dance_window_data_active_get_f(window))
        if (child_add_e(record, active)) return true;
    return em_error_occurred_f();
}

void dw_dance_window_restore(int32_t window, DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!record) return;
    DS_DANCE_SELECTION_TYPE_STRUCT** own = dn_dance_window_selection_get(window);
    DT_DATA_HEADER_TYPE_STRUCT** saved = dt_data_field_hndl_get_f(record, DT_DATA_KIND_DANCE_SELECTION);
    if (own && saved) {
        dn_dance_selection_clear(own);
        // Entries are newest first: taken from the oldest, the order stays.
        for (int32_t i = dn_dance_selection_count_get_f(saved) - 1; i >= 0; --i) {
            const int32_t id = dn_dance_selection_dancer_id_get_f(saved, i);
            int32_t start = 0, end = 0;
            dn_dance_selection_get_f(saved, id, &start, &end);
            if (dn_dance_selection_insert_e(own, id, start, end)) break;
            dn_dance_selection_fade_in_set(own, id, dn_dance_selection_fade_in_get_f(saved, id));
            dn_dance_selection_fade_out_set(own, id, dn_dance_selection_fade_out_get_f(saved, id));
        }
        vw_view_window_selection_changed(window);
    }
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = dw_dance_window_data_active_get_f(window);
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** kinds = dt_data_field_hndl_get_f(record, DT_DATA_KIND_DATA_ACTIVE);
    if (active && kinds && (*kinds)->element_size == int32_t(sizeof(DT_DATA_ACTIVE_TYPE_STRUCT))) {
        for (int32_t i = 0; i < dt_data_element_count_get_f(kinds); ++i) {
            const auto* e = reinterpret_cast<const DT_DATA_ACTIVE_TYPE_STRUCT*>(dt_data_element_index_ptr_get_f(kinds, i));
            if (ac_data_active_set_e(active, e->kind, e->active)) break;
        }
    }
    if (active) ac_data_active_set_e(active, kNotesKind, 1);
}
