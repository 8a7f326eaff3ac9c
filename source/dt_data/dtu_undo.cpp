// Snapshot undo directories ('DTUD'): the bracket, keeping children before a command
// changes them, the undo and redo pass that exchanges them back, and the commit and
// rollback that end a command's snapshots.
//
// A snapshot directory's memory-only long is the done flag of an undo pass: a pass that
// reaches the same snapshot twice (through a shared child) exchanges it once.
#include "dtu_undo.h"

#include "dt_data_internal.h"
#include "dt_data_ordered.h"
#include "em_error_mgr.h"

namespace {

// The stamp of the open bracket; 0 when none is open.
int32_t g_dtu_save_stamp = 0;

// The snapshot's entry for a child of that kind and id, or null.
DT_DATA_HEADER_TYPE_STRUCT** dtu_entry_find(DT_DATA_DIRECTORY_TYPE_STRUCT** snapshot,
                                            DT_DATA_HEADER_TYPE_STRUCT** child)
{
    return dt_data_element_hndl_find_f(snapshot, (*child)->kind, (*child)->id);
}

// Puts `child` into slot `index` of the directory in place of what was there; the
// hold moves with the slot.
void dtu_slot_replace(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, int32_t index,
                      DT_DATA_HEADER_TYPE_STRUCT** child)
{
    dt_slot_put(directory, dt_element_offset(*directory, index), child);
}

// Toggles the marks of an ordered record whose last action is the stamp.
void dtu_ordered_toggle(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t stamp)
{
    if (dt_data_ordered_f(record) && (*record)->fixed_size >= DT_DATA_HEADER_SIZE &&
        (*record)->last_action_stamp == stamp)
        dt_data_undo(record, stamp);
}

// Step 2 of the pass: every entry of the snapshot changes places with what the record
// holds now.
void dtu_entries_exchange(DT_DATA_DIRECTORY_TYPE_STRUCT** record,
                          DT_DATA_DIRECTORY_TYPE_STRUCT** snapshot, int32_t stamp)
{
    for (int32_t k = 0; k < (*snapshot)->element_count; ++k) {
        DT_DATA_HEADER_TYPE_STRUCT** kept = dt_data_element_hndl_get_f(snapshot, k);
        if (!kept) continue;
        // A child the command added: it leaves the record (the snapshot keeps a hold).
        if (dt_data_element_data_hndl_index_get_f(record, kept) >= 0) {
            dt_data_element_data_hndl_delete(record, kept);
            continue;
        }
        // A child the command changed: the kept state goes back into its slot.
        DT_DATA_HEADER_TYPE_STRUCT** current =
            dt_data_element_hndl_find_f(record, (*kept)->kind, (*kept)->id);
        if (current && current != snapshot) {
            dtu_slot_replace(record, dt_data_element_data_hndl_index_get_f(record, current), kept);
            dtu_slot_replace(snapshot, k, current);
            // The ordered record the command edited carries the stamp's marks: undone
            // while it rests in the snapshot, redone when it comes back.
            dtu_ordered_toggle(current, stamp);
            dtu_ordered_toggle(kept, stamp);
            continue;
        }
        // A child the command removed: it comes back at the end.
        dt_data_element_reference_insert_f(record, kept, -1,
                                           DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK);
    }
}

} // namespace

// ---- the bracket ----

unsigned char dtu_data_undo_save_begin_f(int32_t stamp)
{
    if (g_dtu_save_stamp != 0) return 0;
    if (stamp <= 0) {
        dt_parameter_error();
        return 0;
    }
    g_dtu_save_stamp = stamp;
    return 1;
}

unsigned char dtu_data_undo_save_end_f()
{
    g_dtu_save_stamp = 0;
    return 1;
}

unsigned char dtu_data_undo_save_active_f()
{
    return g_dtu_save_stamp != 0;
}

void dtu_test_reset()
{
    g_dtu_save_stamp = 0;
}

// ---- keeping children ----

DT_DATA_DIRECTORY_TYPE_STRUCT** dtu_data_undo_directory_get_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory)
{
    return dt_data_field_hndl_get_f(directory, DT_DATA_KIND_UNDO_DIRECTORY);
}

DT_DATA_DIRECTORY_TYPE_STRUCT** dtu_data_undo_directory_get_or_add_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory)
{
    if (!dt_data_is_directory_f(directory)) {
        dt_parameter_error();
        return nullptr;
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** snapshot = dtu_data_undo_directory_get_f(directory);
    // A snapshot of an earlier bracket that nobody committed can no longer be undone
    // (any pass with this bracket's stamp would drop it); it must not hide this
    // bracket's first states.
    if (snapshot && g_dtu_save_stamp != 0 && (*snapshot)->last_action_stamp != g_dtu_save_stamp) {
        dt_data_element_data_hndl_delete(directory, snapshot);
        snapshot = nullptr;
    }
    if (snapshot) return snapshot;
    snapshot = dt_data_element_add_without_template_f(directory, -1, DT_DATA_KIND_UNDO_DIRECTORY,
                                                      DT_DATA_HEADER_SIZE, DT_DATA_SLOT_SIZE,
                                                      DT_ELEMENT_KIND_DATA_HNDL);
    if (!snapshot) return nullptr;
    dt_data_memory_only_set(snapshot, 1);
    (*snapshot)->last_action_stamp = g_dtu_save_stamp;
    dtm_data_memory_only_field_long_set_f(snapshot, 0);
    return snapshot;
}

unsigned char dtu_data_undo_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                  DT_DATA_HEADER_TYPE_STRUCT** child)
{
    if (g_dtu_save_stamp == 0 || !child) return 1;
    DT_DATA_DIRECTORY_TYPE_STRUCT** snapshot = dtu_data_undo_directory_get_or_add_f(directory);
    if (!snapshot) return 0;
    if (dtu_entry_find(snapshot, child)) return 1;
    return dt_data_element_insert_duplicate_e(snapshot, child, -1) != nullptr;
}

unsigned char dtu_data_undo_insert_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                     DT_DATA_HEADER_TYPE_STRUCT** child)
{
    if (g_dtu_save_stamp == 0 || !child) return 1;
    DT_DATA_DIRECTORY_TYPE_STRUCT** snapshot = dtu_data_undo_directory_get_or_add_f(directory);
    if (!snapshot) return 0;
    if (dtu_entry_find(snapshot, child)) return 1;
    return dt_data_element_reference_insert_f(snapshot, child, -1,
                                              DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK) != nullptr;
}

// ---- undo and redo ----

unsigned char dtu_data_undo_recursive_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t stamp)
{
    if (!dt_data_is_directory_f(record)) return 0;
    DT_DATA_DIRECTORY_TYPE_STRUCT** snapshot = dtu_data_undo_directory_get_f(record);
    if (snapshot && (*snapshot)->last_action_stamp != stamp) {
        dt_data_element_data_hndl_delete(record, snapshot);
        snapshot = nullptr;
    }
    if (snapshot && dt_data_is_directory_f(snapshot) &&
        dtm_data_memory_only_field_long_get_f(snapshot) == 0) {
        dtm_data_memory_only_field_long_set_f(snapshot, 1);
        dtu_entries_exchange(record, snapshot, stamp);
    }
    for (int32_t i = (*record)->element_count - 1; i >= 0; --i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(record, i);
        if (child) dtu_data_undo_recursive_f(child, stamp);
    }
    return 1;
}

void dtu_memory_only_field_clear(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!dt_data_is_directory_f(record)) return;
    DT_DATA_DIRECTORY_TYPE_STRUCT** snapshot = dtu_data_undo_directory_get_f(record);
    if (snapshot) dtm_data_memory_only_field_long_set_f(snapshot, 0);
    for (int32_t i = 0; i < (*record)->element_count; ++i)
        dtu_memory_only_field_clear(dt_data_element_hndl_get_f(record, i));
}

unsigned char dtu_data_undo_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t stamp)
{
    unsigned char result = dtu_data_undo_recursive_f(record, stamp);
    dtu_memory_only_field_clear(record);
    return result;
}

// ---- commit and rollback ----

unsigned char dtu_data_undo_remove_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!dt_data_is_directory_f(record)) return 1;
    while (DT_DATA_DIRECTORY_TYPE_STRUCT** snapshot = dtu_data_undo_directory_get_f(record))
        dt_data_element_data_hndl_delete(record, snapshot);
    for (int32_t i = 0; i < (*record)->element_count; ++i)
        dtu_data_undo_remove_f(dt_data_element_hndl_get_f(record, i));
    return 1;
}

unsigned char dtu_data_changes_commit_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return dtu_data_undo_remove_f(record);
}

unsigned char dtu_data_changes_rollback_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    dtu_data_undo_f(record, g_dtu_save_stamp);
    return dtu_data_undo_remove_f(record);
}
