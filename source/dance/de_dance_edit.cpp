// The edit layer of a dance document: transactions, undo, and the edits over a dance
// selection.
#include "de_dance_edit.h"

#include <algorithm>
#include <cstring>

#include "dc_documents.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "ds_dance_selection.h"
#include "dt_data_ordered.h"
#include "dt_shared.h"
#include "dtu_undo.h"
#include "em_error_mgr.h"
#include "kye_key_transform.h"
#include "ky_key_frame.h"
#include "ky_key_range.h"
#include "psp_paste_params.h"
#include "st_strings.h"

// Starts empty. The code here tests a hook before calling it, so edits and undo also work with
// nothing installed.
de_hooks_type de_hooks = {};

namespace {

// The document keeps its undo data as a plain memory handle; this gives it back as a data record,
// or null when the document has none.
DT_DATA_HEADER_TYPE_STRUCT** de_undo_record(int32_t document)
{
    char** data = dc_document_undo_data_get_f(document);
    return data ? dt_data_hndl(data) : nullptr;
}

// Calls the function for every selected dancer of the document in dancer order with its
// range. A missing dance or dancer is reported under the operation's name (when one is
// given) and ends the walk with true; the function ends it by returning true.
template <typename Function>
bool de_selected_dancers_walk(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                              const char* operation, Function function)
{
    if (!dn_dance_data_hndl_get_f(document)) {
        if (operation) em_error_report_with_string("%s - dance_hndl == NULL", operation);
        return true;
    }
    const int32_t count = dn_dancer_count_get_f(document);
    for (int32_t i = 0; i < count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        if (!dancer) {
            if (operation) em_error_report_with_string("%s - dancer_hndl == NULL", operation);
            return true;
        }
        int32_t start = 0;
        int32_t end = 0;
        // Dancers outside the selection are passed over without ending the walk, so a selection
        // that matches nobody also finishes with false.
        if (!dn_dance_selection_get_f(selection, dt_data_id_get_f(dancer), &start, &end)) continue;
        // A fresh range for this dancer: what the function changes in it does not reach the
        // selection or the next dancer. The start belongs to the range and the end does not.
        DT_SELECTION_TYPE_STRUCT range = {start, end, 0, 0};
        if (function(dancer, range)) return true;
    }
    return false;
}

void de_each_dancer(int32_t document, void (*function)(DT_DATA_HEADER_TYPE_STRUCT**, int32_t), int32_t stamp)
{
    // Goes over the whole document whatever is selected, and passes over a missing dancer instead
    // of reporting it.
    const int32_t count = dn_dancer_count_get_f(document);
    for (int32_t i = 0; i < count; ++i)
        if (DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i)) function(dancer, stamp);
}

// Closes an edit that went well: the stamp is what undo will look for, and the document counts as
// changed.
void de_record(int32_t document, int32_t stamp)
{
    dc_document_undo_set(document, stamp);
    dc_document_changed_set(document);
}


// Exchanges the contents of two records of the same kind.
void de_swap(DT_DATA_HEADER_TYPE_STRUCT** current, DT_DATA_HEADER_TYPE_STRUCT** saved)
{
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_f(saved);
    if (!copy) return;
    // The saved record takes the current contents first, then the current one takes the copy of
    // the old saved contents. If the first step fails, the current record is left as it was.
    // Afterwards the saved record holds the other state, so the same exchange serves redo.
    if (!dt_data_copy_e(current, saved)) dt_data_copy_e(copy, current);
    dt_data_dispose(copy);
}

} // namespace

// Takes back a failed edit on every dancer, also on those that had already succeeded. The pending
// errors are set aside so that the rollback runs without them, then put back so that the caller
// still sees the failure. The undo entry is cleared, since nothing of the edit is left to undo.
void de_dance_edit_failed(int32_t document)
{
    const int16_t errors = em_error_count_get_f();
    em_error_count_set(0);
    de_dance_edit_rollback(document);
    dc_document_undo_clear(document);
    dc_document_undo_command_name_set(int16_t(document));
    em_error_count_set(errors);
}

// ---- transactions ----

bool de_dance_edit_begin_f(int32_t document)
{
    // The next stamp is read here but not advanced by this code. The edits and the closing call
    // read it again, and they must get the same number for their changes to belong to this
    // transaction.
    const int32_t stamp = dc_document_command_stamp_next_get_f(document);
    if (!dtu_data_undo_save_begin_f(stamp)) return false;
    // What an earlier command kept in the dance is removed before this one starts to keep its own.
    if (DT_DATA_HEADER_TYPE_STRUCT** dance = dn_dance_data_hndl_get_f(document)) dtu_data_undo_remove_f(dance);
    return true;
}

// True means success here, unlike the edit functions, which answer true for an error. The decision
// rests on the pending errors alone, so an error left from before the transaction also rolls it
// back.
bool de_dance_edit_end_f(int32_t document, int16_t command)
{
    const int32_t stamp = dc_document_command_stamp_next_get_f(document);
    if (!em_error_occurred_f()) {
        dc_document_undo_set(document, stamp);
        dc_document_changed_set(document);
        dc_document_command_set(document, command);
        dtu_data_undo_save_end_f();
        return true;
    }
    // With errors set aside, the arrays kept whole are put back first and the changes stamped key
    // by key are taken back after them, the same order as in undo. The save bracket stays open
    // until both are done, and the errors return last.
    const int16_t errors = em_error_count_get_f();
    em_error_count_set(0);
    if (DT_DATA_HEADER_TYPE_STRUCT** dance = dn_dance_data_hndl_get_f(document)) {
        dtu_data_changes_rollback_f(dance);
        // Dancers the rollback put back are the kept copies, which come without figures.
        dn_dance_figures_bind_e(dance, false);
    }
    de_dance_edit_rollback(document);
    dc_document_undo_clear(document);
    dc_document_undo_command_name_set(int16_t(document));
    dtu_data_undo_save_end_f();
    em_error_count_set(errors);
    return false;
}

void de_dance_edit_rollback(int32_t document)
{
    const int32_t stamp = dc_document_command_stamp_next_get_f(document);
    // The undo runs under the failed command's stamp and the deletion commit under the one after
    // it: with a next stamp of 7, undo gets 7 and the commit 8.
    de_each_dancer(document, ky_key_frame_undo, stamp);
    de_each_dancer(document, ky_key_frame_deletion_commit, stamp + 1);
}

void de_dance_deletion_commit(int32_t document)
{
    // Passes the same bound as the rollback, one past the next stamp, but takes nothing back
    // first.
    de_each_dancer(document, ky_key_frame_deletion_commit, dc_document_command_stamp_next_get_f(document) + 1);
}

// ---- the undo record ----

void de_dance_edit_undo_data_set(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                 DT_DATA_HEADER_TYPE_STRUCT** second)
{
    if (!dc_document_hndl_get_f(document)) return;
    // The new record is made before the old one is touched, so when it cannot be made the document
    // keeps its former undo data.
    DN_DANCE_UNDO_DATA_TYPE** record = dt_data_create_f(DT_DATA_KIND_DANCE_UNDO_DATA, 0, 0);
    if (!record) return;
    DT_DATA_HEADER_TYPE_STRUCT** old = de_undo_record(document);
    dc_document_undo_data_set(document, dt_data_mm_hndl(record));
    if (selection) {
        // The selection becomes element 0 and the second record element 1; undo of the dancer
        // attributes counts on this order. A second record without a selection is not stored.
        dt_data_element_insert_duplicate_e(record, selection, -1);
        if (second) dt_data_element_insert_duplicate_e(record, second, -1);
    }
    // The old record is disposed last, after the copies are made, because the selection passed in
    // may lie inside it.
    dt_data_dispose(old);
}

DS_DANCE_SELECTION_TYPE_STRUCT** de_dance_edit_undo_selection_get_f(int32_t document)
{
    // The handle returned lies inside the undo record and dies with it when the undo data is next
    // replaced; duplicate it to keep it longer.
    DT_DATA_HEADER_TYPE_STRUCT** record = de_undo_record(document);
    return record ? dt_data_field_hndl_get_f(record, DT_DATA_KIND_DANCE_SELECTION) : nullptr;
}

DT_DATA_HEADER_TYPE_STRUCT** de_dance_edit_undo_data_active_array_get_f(int32_t document)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = de_undo_record(document);
    return record ? dt_data_field_hndl_get_f(record, DT_DATA_KIND_DATA_ACTIVE) : nullptr;
}

bool de_dance_edit_undo(int32_t document)
{
    // Serves undo and redo alike: the last command picks the method and the state tells the
    // direction. Whichever branch runs, even one that finds no saved data and does nothing, the
    // state is turned round at the end. True means an error is pending.
    const int16_t command = dc_document_command_get_f(document);
    const int16_t state = dc_document_undo_state_get_f(document);
    DT_DATA_HEADER_TYPE_STRUCT** record = de_undo_record(document);
    DS_DANCE_SELECTION_TYPE_STRUCT** saved = de_dance_edit_undo_selection_get_f(document);
    switch (command) {
    case DE_COMMAND_DANCER_COLOR:
    case DE_COMMAND_LINE_WIDTH:
    case DE_COMMAND_TRANSFER_MODE: {
        if (!record || !saved) break;
        // The saved infos follow the selection in dancer order; each swap is its own undo.
        int32_t element = 1;
        const int32_t count = dn_dancer_count_get_f(document);
        // The element number advances just for selected dancers that have an info. With dancers 0
        // and 2 selected, element 1 goes to dancer 0 and element 2 to dancer 2, so the command
        // must have saved its infos by the same rule.
        for (int32_t i = 0; i < count && element < dt_data_element_count_get_f(record); ++i) {
            DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
            if (!dancer || !dr_dancer_selection_get_f(saved, dt_data_id_get_f(dancer))) continue;
            DT_DATA_HEADER_TYPE_STRUCT** info = dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_DANCER_INFO);
            if (!info) continue;
            DT_DATA_HEADER_TYPE_STRUCT** kept = dt_data_element_hndl_get_f(record, element++);
            if (kept && dt_data_kind_get_f(kept) == DT_DATA_KIND_DANCER_INFO) de_swap(info, kept);
        }
        if (de_hooks.dance_windows_attributes_update) de_hooks.dance_windows_attributes_update(document, saved);
        break;
    }
    case DE_COMMAND_RETROGRADE: {
        if (!saved) break;
        // Reversal is its own inverse; the saved copies are used, as the edit replaces
        // the undo record it reads them from.
        DS_DANCE_SELECTION_TYPE_STRUCT** selection = dt_data_duplicate_f(saved);
        DT_DATA_HEADER_TYPE_STRUCT** kept_active = de_dance_edit_undo_data_active_array_get_f(document);
        DT_DATA_HEADER_TYPE_STRUCT** active = kept_active ? dt_data_duplicate_f(kept_active) : nullptr;
        // When an active array was kept but could not be copied, the reversal is left out; running
        // it with null would use a different choice of data from the first time.
        if (selection && (active || !kept_active)) de_dance_edit_retrograde_e(document, selection, active);
        dt_data_dispose(selection);
        dt_data_dispose(active);
        break;
    }
    case DE_COMMAND_JOINT_COLORS:
    case DE_COMMAND_JOINT_COLORS_OTHER: {
        if (!record || !saved) break;
        // Joint colours are edited for one dancer, the first in the saved selection.
        DT_DATA_HEADER_TYPE_STRUCT** dancer =
            dn_dancer_hndl_get_f(document, dn_dance_selection_dancer_id_get_f(saved, 0));
        // A dancer keeps its joint colours as a joint-colour map or as its colour table;
        // the undo data holds a copy of whichever was changed.
        DT_DATA_HEADER_TYPE_STRUCT** table = dancer ? dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_JOINT_COLOR) : nullptr;
        DT_DATA_HEADER_TYPE_STRUCT** kept = dt_data_field_hndl_get_f(record, DT_DATA_KIND_JOINT_COLOR);
        // The dancer's table and the kept copy must be of the same kind. If either joint-colour
        // map is missing, both are looked up again as colour tables, so that a map is not
        // exchanged with a table.
        if (!table || !kept) {
            table = dancer ? dt_data_field_hndl_get_f(dancer, DR_DATA_KIND_COLOR_TABLE) : nullptr;
            kept = dt_data_field_hndl_get_f(record, DR_DATA_KIND_COLOR_TABLE);
        }
        if (table && kept) de_swap(table, kept);
        if (de_hooks.dance_windows_attributes_update) de_hooks.dance_windows_attributes_update(document, saved);
        break;
    }
    default: {
        // The last stamp, not the next: the command being undone has already been given its
        // number.
        const int32_t stamp = dc_document_command_stamp_last_get_f(document);
        // An array kept whole by the command and also changed key by key under its stamp
        // must come back in the state it was kept in: undo swaps the kept array in before
        // the stamped changes are toggled, redo toggles them back before swapping out.
        const bool redo = state == DC_UNDO_STATE_REDO;
        if (redo) de_each_dancer(document, ky_key_frame_undo, stamp);
        if (DT_DATA_HEADER_TYPE_STRUCT** dance = dn_dance_data_hndl_get_f(document)) {
            dtu_data_undo_f(dance, stamp);
            // Dancers the undo put back are the kept copies, which come without figures.
            dn_dance_figures_bind_e(dance, false);
        }
        // Figure edits keep what they changed outside the dance's tree.
        if (de_hooks.figure_edit_undo) de_hooks.figure_edit_undo(document, stamp);
        if (!redo) de_each_dancer(document, ky_key_frame_undo, stamp);
        break;
    }
    }
    // Turning the state round makes the next call go the other way.
    dc_document_undo_state_set(document, state == DC_UNDO_STATE_REDO ? DC_UNDO_STATE_UNDO : DC_UNDO_STATE_REDO);
    dc_document_undo_command_name_set(int16_t(document));
    return em_error_occurred_f();
}

// ---- edits ----

bool de_dance_selection_undoable_make_e(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                        DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    // Saves the selected keys under the next stamp, so that an edit that follows under the same
    // stamp can be undone. If the walk is cut short, the document's undo stamp is not set.
    const int32_t stamp = dc_document_command_stamp_next_get_f(document);
    const bool stopped = de_selected_dancers_walk(
        document, selection, "de_dance_selection_undoable_make_e",
        [&](DT_DATA_HEADER_TYPE_STRUCT** dancer, DT_SELECTION_TYPE_STRUCT& range) {
            kye_key_frame_selection_undoable_make_e(dancer, stamp, &range, active);
            return false;
        });
    if (stopped) return true;
    dc_document_undo_set(document, stamp);
    return em_error_occurred_f();
}

DT_DATA_HEADER_TYPE_STRUCT** de_dance_edit_copy_f(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                                  DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT**)
{
    DT_DATA_HEADER_TYPE_STRUCT** dance = dn_dance_data_hndl_get_f(document);
    if (!dance || !selection) return nullptr;
    // The count is remembered so that the check below notices just the errors added while the
    // frame of the copy is built.
    const int16_t errors = em_error_count_get_f();
    const int32_t stamp = dc_document_command_stamp_last_get_f(document);
    // The copy starts as an empty dance and receives the info and the floor, where present, then
    // the selection, and last a dancers array holding just the selected dancers.
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_without_elements_f(dance);
    if (!copy) return nullptr;
    for (int32_t kind : {int32_t(DT_DATA_KIND_DANCE_INFO), int32_t(DT_DATA_KIND_STAGE_FLOOR)})
        if (DT_DATA_HEADER_TYPE_STRUCT** part = dt_data_field_hndl_get_f(dance, kind))
            dt_data_element_insert_duplicate_e(copy, part, -1);
    dt_data_element_insert_duplicate_e(copy, selection, -1);
    DT_DATA_HEADER_TYPE_STRUCT** dancers = dt_data_field_hndl_get_f(dance, DT_DATA_KIND_DANCERS_ARRAY);
    DT_DATA_HEADER_TYPE_STRUCT** copied = dancers ? dt_data_duplicate_without_elements_f(dancers) : nullptr;
    if (!copied || em_error_count_get_f() != errors || dt_data_element_hndl_insert_e(copy, copied, -1)) {
        // A failed insert may or may not have put the array into the copy. It is disposed on its
        // own only when the copy does not hold it; otherwise disposing the copy frees it, and it
        // must not be freed twice.
        if (copied && dt_data_element_data_hndl_index_get_f(copy, copied) < 0) dt_data_dispose(copied);
        dt_data_dispose(copy);
        return nullptr;
    }
    char name[256] = "";
    dc_document_name_get(document, name);
    psp_paste_param_dir_type** defaults = psp_default_params_get_f();
    PSP_PASTE_PARAM_TYPE_STRUCT** params = psp_paste_params_get_f(defaults);
    // Notes are written unless the paste parameters forbid them; without parameters they are
    // written.
    const bool comment = !params || !(*params)->don_t_comment;
    bool failed = false;
    de_selected_dancers_walk(document, selection, "de_dance_edit_copy_f",
                             [&](DT_DATA_HEADER_TYPE_STRUCT** dancer, DT_SELECTION_TYPE_STRUCT& range) {
                                 DT_DATA_HEADER_TYPE_STRUCT** part = ky_key_frame_selection_duplicate_f(dancer, stamp, &range);
                                 // Sets the flag and ends the walk at once. The flag is needed
                                 // because the walk's own result is not looked at here.
                                 if (!part) return failed = true;
                                 if (comment) {
                                     char letter[DR_DANCER_SHORT_NAME_SIZE + 1] = "";
                                     dr_dancer_short_name_get(dancer, letter);
                                     char text[256];
                                     // Gives, for a document Waltz, a dancer with short name A and
                                     // stamp 12, the text Waltz:A:12, which tells where a pasted
                                     // passage came from.
                                     st_nprintf_f(text, sizeof text, "%s:%s:%ld", name, letter, long(stamp));
                                     de_dancer_range_notes_add(part, text, range.selection_start, range.selection_end, 0);
                                 }
                                 if (dt_data_element_hndl_insert_e(copied, part, -1)) {
                                     // The part was not taken over by the array, so it is freed
                                     // here; parts inserted earlier go with the copy.
                                     dt_data_dispose(part);
                                     return failed = true;
                                 }
                                 return false;
                             });
    if (failed || em_error_occurred_f()) {
        dt_data_dispose(copy);
        return nullptr;
    }
    return copy;
}

DT_DATA_HEADER_TYPE_STRUCT** de_dance_edit_cut_f(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                                 DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    // Nothing is deleted unless the copy succeeded. The active array limits the deletion but not
    // the copy, which takes no notice of it.
    DT_DATA_HEADER_TYPE_STRUCT** copy = de_dance_edit_copy_f(document, selection, active);
    if (copy) de_dance_edit_delete(document, selection, active);
    return copy;
}

namespace {

bool de_remove(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
               DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active, bool shift)
{
    if (!dn_dance_data_hndl_get_f(document)) return em_error_occurred_f();
    // Saved before the edit because a delete shrinks the selection to nothing below, and undo
    // needs its original extent.
    de_dance_edit_undo_data_set(document, selection, nullptr);
    const int32_t stamp = dc_document_command_stamp_next_get_f(document);
    de_selected_dancers_walk(document, selection, nullptr,
                             [&](DT_DATA_HEADER_TYPE_STRUCT** dancer, DT_SELECTION_TYPE_STRUCT& range) {
                                 if (shift) ky_key_frame_selection_delete(dancer, stamp, &range, active);
                                 else ky_key_frame_selection_clear(dancer, stamp, &range, active);
                                 return false;
                             });
    // The stamp is recorded even when an error is pending, so what was removed up to then can
    // still be undone.
    de_record(document, stamp);
    // A delete takes the frames themselves out, leaving an empty selection at its start; a clear
    // leaves the selection as it is.
    if (shift) dn_dance_selection_size_set(selection, 0);
    return em_error_occurred_f();
}

} // namespace

bool de_dance_edit_delete(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                          DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    return de_remove(document, selection, active, true);
}

bool de_dance_edit_clear(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                         DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    return de_remove(document, selection, active, false);
}

bool de_dance_edit_insert_f(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t frames,
                            DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    // Keeps the selection as it was before the move at the end.
    de_dance_edit_undo_data_set(document, selection, nullptr);
    const int32_t stamp = dc_document_command_stamp_next_get_f(document);
    const bool stopped = de_selected_dancers_walk(
        document, selection, "de_dance_edit_insert",
        [&](DT_DATA_HEADER_TYPE_STRUCT** dancer, DT_SELECTION_TYPE_STRUCT& range) {
            // An empty range at the start of the selection: the frames go in there and the
            // selected keys are not replaced.
            DT_SELECTION_TYPE_STRUCT at = {range.selection_start, range.selection_start, 0, 0};
            return ky_key_frame_selection_insert_e(dancer, stamp, &at, frames, active);
        });
    if (stopped || em_error_occurred_f()) {
        de_dance_edit_failed(document);
        return true;
    }
    // The selection follows its poses: 10 to 20 with 5 frames inserted becomes 15 to 25.
    dn_dance_selection_move(selection, frames);
    de_record(document, stamp);
    return em_error_occurred_f();
}

bool de_dance_edit_retrograde_e(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    const int32_t stamp = dc_document_command_stamp_next_get_f(document);
    if (de_selected_dancers_walk(document, selection, "de_dance_edit_retrograde_e",
                                 [&](DT_DATA_HEADER_TYPE_STRUCT** dancer, DT_SELECTION_TYPE_STRUCT& range) {
                                     // The result is not looked at for each dancer; an error shows
                                     // in the value returned at the end.
                                     ky_key_frame_selection_retrograde_e(dancer, stamp, &range, active);
                                     return false;
                                 }))
        return true;
    dc_document_changed_set(document);
    // The active array is stored beside the selection, because undoing means reversing the same
    // data again. Reversal does not move the selection, so it can be saved after the edit.
    de_dance_edit_undo_data_set(document, selection, active);
    return em_error_occurred_f();
}

bool de_dance_edit_mirror_e(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection, uint8_t key_start)
{
    const int32_t stamp = dc_document_command_stamp_next_get_f(document);
    if (de_selected_dancers_walk(document, selection, "de_dance_edit_mirror_e",
                                 [&](DT_DATA_HEADER_TYPE_STRUCT** dancer, DT_SELECTION_TYPE_STRUCT& range) {
                                     // Any key_start other than 0 counts as set.
                                     ky_key_frame_selection_mirror_e(dancer, stamp, &range, key_start != 0);
                                     return false;
                                 }))
        return true;
    dc_document_changed_set(document);
    de_dance_edit_undo_data_set(document, selection, nullptr);
    return em_error_occurred_f();
}

bool de_dance_edit_key_frame_e(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t kind)
{
    const int32_t stamp = dc_document_command_stamp_next_get_f(document);
    const bool stopped = de_selected_dancers_walk(
        document, selection, "de_dance_edit_key_frame_e",
        [&](DT_DATA_HEADER_TYPE_STRUCT** dancer, DT_SELECTION_TYPE_STRUCT& range) {
            // Keys a single frame, the start of the dancer's range: for 10 to 20 that is frame 10.
            // A true result ends the walk and the whole edit is taken back.
            return ky_key_frame_key_frame_e(dancer, range.selection_start, kind, stamp);
        });
    if (stopped || em_error_occurred_f()) {
        de_dance_edit_failed(document);
        return true;
    }
    de_record(document, stamp);
    return false;
}

bool de_dance_edit_ids_adjust_e(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t frames,
                                DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    // Files the shift under the last stamp given out, not a new one, so it belongs to the command
    // already in progress or just done.
    const int32_t stamp = dc_document_command_stamp_last_get_f(document);
    if (de_selected_dancers_walk(document, selection, "de_dance_edit_ids_adjust_e",
                                 [&](DT_DATA_HEADER_TYPE_STRUCT** dancer, DT_SELECTION_TYPE_STRUCT& range) {
                                     kye_key_frame_element_ids_adjust_f(dancer, stamp, &range, frames, active);
                                     return false;
                                 }))
        return true;
    dc_document_changed_set(document);
    // The selection is saved where it was and then moved with its keys, so the order of these two
    // calls matters.
    de_dance_edit_undo_data_set(document, selection, nullptr);
    dn_dance_selection_move(selection, frames);
    return em_error_occurred_f();
}

int32_t de_dance_edit_ids_adjust_limits_get_f(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                              int32_t* first, int32_t* last,
                                              DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    // Finds the free room around the selection that holds for all selected dancers: the latest key
    // before it and the earliest key after it. For a selection of 10 to 20, with previous keys at
    // 4 and 7 and next keys at 25 and 30, first is 8, last is 25 and the result is 8.
    int32_t before = -1;
    int32_t after = KY_FRAME_AFTER_ALL;
    // Set in advance, so the caller has defined values even when the walk is cut short and 0 is
    // returned.
    if (first) *first = -1;
    if (last) *last = KY_FRAME_AFTER_ALL;
    if (de_selected_dancers_walk(document, selection, nullptr,
                                 [&](DT_DATA_HEADER_TYPE_STRUCT** dancer, DT_SELECTION_TYPE_STRUCT& range) {
                                     before = std::max(before, ky_key_frame_previous_key_id_get_f(
                                                                   dancer, range.selection_start, active));
                                     // The search starts at the last selected frame, so a key
                                     // exactly at the end of the range, which is outside it,
                                     // counts as the next key. A negative answer means no later
                                     // key and leaves the limit alone.
                                     const int32_t next =
                                         ky_key_frame_next_key_id_get_f(dancer, range.selection_end - 1, active);
                                     if (next >= 0) after = std::min(after, next);
                                     return false;
                                 }))
        return 0;
    // One past the previous key, so a shifted key cannot land on it. Without a previous key this
    // is -1 + 1, frame 0.
    if (first) *first = before + 1;
    if (last) *last = after;
    return before + 1;
}

int32_t de_dance_edit_previous_keyframe_get_f(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                              DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    // The latest key before the selection over the selected dancers; -1 when there is none or the
    // walk is cut short.
    int32_t before = -1;
    if (de_selected_dancers_walk(document, selection, nullptr,
                                 [&](DT_DATA_HEADER_TYPE_STRUCT** dancer, DT_SELECTION_TYPE_STRUCT& range) {
                                     before = std::max(before, ky_key_frame_previous_key_id_get_f(
                                                                   dancer, range.selection_start, active));
                                     return false;
                                 }))
        return -1;
    return before;
}

int32_t de_dance_edit_next_keyframe_get_f(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                          DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    // The earliest key after the selection over the selected dancers. KY_FRAME_AFTER_ALL stands
    // for none, and it lets the first key found win the minimum.
    int32_t after = KY_FRAME_AFTER_ALL;
    if (de_selected_dancers_walk(document, selection, nullptr,
                                 [&](DT_DATA_HEADER_TYPE_STRUCT** dancer, DT_SELECTION_TYPE_STRUCT& range) {
                                     const int32_t next =
                                         ky_key_frame_next_key_id_get_f(dancer, range.selection_end - 1, active);
                                     if (next >= 0) after = std::min(after, next);
                                     return false;
                                 }))
        return KY_FRAME_AFTER_ALL;
    return after;
}

bool de_dance_edit_compress_check_f(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                    double factor, DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    bool fits = true;
    if (de_selected_dancers_walk(document, selection, nullptr,
                                 [&](DT_DATA_HEADER_TYPE_STRUCT** dancer, DT_SELECTION_TYPE_STRUCT& range) {
                                     // The last argument asks for a trial that reports whether the
                                     // keys fit, as the compress edit also does before the real
                                     // run. The first dancer that does not fit ends the walk, and
                                     // one is enough to answer false.
                                     fits = kye_key_frame_selection_compress_f(dancer, 0, &range, active, factor, true);
                                     return !fits;
                                 }))
        return false;
    return fits;
}

bool de_dance_edit_compress_expand_e(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                     double factor, DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    const int32_t stamp = dc_document_command_stamp_last_get_f(document);
    DT_SELECTION_TYPE_STRUCT last = {0, 0, 0, 0};
    bool any = false;
    de_selected_dancers_walk(document, selection, nullptr,
                             [&](DT_DATA_HEADER_TYPE_STRUCT** dancer, DT_SELECTION_TYPE_STRUCT& range) {
                                 if (factor < 1.0) {
                                     // Decided for each dancer by itself: a trial first, then the
                                     // plain compression if the keys fit, else the destructive
                                     // one. One dancer may therefore lose keys while another keeps
                                     // them. A factor of exactly 1 takes the expand branch.
                                     if (kye_key_frame_selection_compress_f(dancer, stamp, &range, active, factor, true))
                                         kye_key_frame_selection_compress_f(dancer, stamp, &range, active, factor, false);
                                     else
                                         kye_key_frame_selection_compress_destructive_e(dancer, stamp, &range, active, factor);
                                 } else {
                                     kye_key_frame_selection_expand_e(dancer, stamp, &range, active, factor);
                                 }
                                 last = range;
                                 any = true;
                                 return false;
                             });
    // The new length comes from the last dancer walked and is set for the whole selection. The
    // small addend keeps the cut to an integer from losing a frame: 100 frames times 0.29 comes
    // out just under 29 in floating point and would become 28.
    if (any)
        dn_dance_selection_size_set(selection,
                                    int32_t((double(last.selection_end) - last.selection_start) * factor + 0.0001));
    dc_document_changed_set(document);
    return em_error_occurred_f();
}

bool de_dance_edit_select_all_e(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    if (!selection) return em_error_occurred_f();
    // Former entries are cleared first, then each dancer is entered from frame 0 to the dance's
    // number of frames.
    dn_dance_selection_clear(selection);
    return dn_dance_select_all_dancers_e(selection, document, 0, dn_dance_number_of_frames_get_f(document));
}

bool de_dance_edit_frame_rate_change_e(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                       int32_t rate)
{
    DT_DATA_HEADER_TYPE_STRUCT** dance = dn_dance_data_hndl_get_f(document);
    if (!dance) return em_error_occurred_f();
    if (rate <= 0) {
        // A rate of 0 or less would make every later division by the rate meaningless.
        em_error_report_with_string("de_dance_edit_frame_rate_change_e - frame rate %ld <= 0", long(rate));
        return true;
    }
    // The dance keeps its duration, so frame numbers scale with the rate: from 30 to 60 the factor
    // is 2.
    const double factor = double(rate) / double(dn_dance_frame_rate_get_f(document));
    if (selection && dn_dance_selection_count_get_f(selection) > 0) {
        // Start and end are both read before the move changes them. With factor 2, a selection of
        // 10 to 20 moves by 10 and grows to 20 frames, giving 20 to 40.
        const double start = dn_dance_selection_start_get_f(selection);
        const double end = dn_dance_selection_end_get_f(selection);
        dn_dance_selection_move(selection, int32_t(start * factor - start));
        dn_dance_selection_size_set(selection, int32_t((end - start) * factor));
    }
    // A temporary selection of the whole dance carries the rescaling, so the caller's own
    // selection is not resized a second time.
    DS_DANCE_SELECTION_TYPE_STRUCT** all = dn_dance_selection_create_f();
    if (!all) return true;
    if (!de_dance_edit_select_all_e(document, all)) de_dance_edit_compress_expand_e(document, all, factor, nullptr);
    dn_dance_selection_dispose(all);
    if (DT_DATA_HEADER_TYPE_STRUCT** info = dt_data_field_hndl_get_f(dance, DT_DATA_KIND_DANCE_INFO))
        dtu_data_undo_add_f(dance, info);
    dn_dance_frame_rate_set(document, rate);
    // Comes after the rescaling, since the keys have moved by then.
    dn_dance_number_of_frames_update_f(document);
    return em_error_occurred_f();
}

bool de_dance_edit_number_of_frames_update_f(int32_t document)
{
    return dn_dance_number_of_frames_update_f(document);
}

bool de_dance_edit_dances_merge_e(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** source)
{
    DT_DATA_HEADER_TYPE_STRUCT** dance = dn_dance_data_hndl_get_f(document);
    DT_DATA_HEADER_TYPE_STRUCT** from = source ? dt_data_field_hndl_get_f(source, DT_DATA_KIND_DANCERS_ARRAY) : nullptr;
    if (!dance || !from) return em_error_occurred_f();
    // Undoing the merge takes the new dancers out again: the bracket keeps the dancers
    // array as it was. (A snapshot kept inside the dancers array would read as a dancer.)
    if (DT_DATA_HEADER_TYPE_STRUCT** dancers = dt_data_field_hndl_get_f(dance, DT_DATA_KIND_DANCERS_ARRAY))
        if (!dtu_data_undo_add_f(dance, dancers)) return true;
    // Counted once before the loop, so dancers added on the way do not lengthen it.
    const int32_t n = dt_data_element_count_get_f(from);
    for (int32_t i = 0; i < n && !em_error_occurred_f(); ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_element_hndl_get_f(from, i);
        if (!record) continue;
        // A record with a dancer info is a complete dancer and is copied whole. One without it
        // supplies just a skeleton and body angles, and a new dancer is made around them.
        if (dt_data_field_hndl_get_f(record, DT_DATA_KIND_DANCER_INFO)) {
            DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_f(record);
            if (!copy) break;
            // The copy wears the figure the source was bound to.
            ky_key_frame_skeleton_binding_share_e(copy, record);
            DT_DATA_HEADER_TYPE_STRUCT** dancers = dt_data_field_hndl_get_f(dance, DT_DATA_KIND_DANCERS_ARRAY);
            if (dn_dancer_insert_e(document, copy)) {
                // If the failed insert left the copy in the dancers array, the array owns it;
                // otherwise it is freed here.
                if (!dancers || dt_data_element_data_hndl_index_get_f(dancers, copy) < 0) dt_data_dispose(copy);
                break;
            }
        } else {
            // The new dancer takes a hold of its own on the source's skeleton.
            DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dt_data_field_hndl_get_f(record, DT_DATA_KIND_SKELETON);
            if (skeleton) dtr_data_reference_duplicate_f(skeleton);
            if (dn_dancer_add_e(document, skeleton)) break;
            // The dancer just added is the last one, hence count - 1.
            DT_DATA_HEADER_TYPE_STRUCT** added = dn_dancer_hndl_indexed_get_f(document, dn_dancer_count_get_f(document) - 1);
            DT_DATA_HEADER_TYPE_STRUCT** angles = dt_data_field_hndl_get_f(record, DT_DATA_KIND_KEY_BODY_ANGLES);
            DT_DATA_HEADER_TYPE_STRUCT** target =
                added ? dt_data_field_hndl_get_f(added, DT_DATA_KIND_KEY_BODY_ANGLES) : nullptr;
            // The keys replace the new dancer's own; when either array is missing, the dancer
            // stays as it was created.
            if (angles && target) dt_data_copy_e(angles, target);
        }
    }
    return em_error_occurred_f();
}

bool dn_dance_frame_set_e(int32_t document, int32_t stamp, int32_t, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                          uint8_t, DT_DATA_HEADER_TYPE_STRUCT** source, int32_t kind)
{
    // Copies the source's keys into the dancers with the same ids. On failure the rollback works
    // with the document's next stamp, so the stamp passed in must be that one for the changes to
    // be found and taken back.
    DT_DATA_HEADER_TYPE_STRUCT** from = source ? dt_data_field_hndl_get_f(source, DT_DATA_KIND_DANCERS_ARRAY) : nullptr;
    const int32_t n = from ? dt_data_element_count_get_f(from) : 0;
    for (int32_t i = 0; i < n; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_element_hndl_get_f(from, i);
        if (!record) {
            em_error_report_with_string("dn_dance_frame_set - source_dancer_hndl == NULL");
            break;
        }
        // Matched by id, not by position, so the two dances may list their dancers in a different
        // order.
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_get_f(document, dt_data_id_get_f(record));
        if (!dancer) {
            em_error_report_with_string("dn_dance_frame_set - dancer_hndl == NULL");
            break;
        }
        int32_t start = 0;
        int32_t end = 0;
        if (!dn_dance_selection_get_f(selection, dt_data_id_get_f(dancer), &start, &end)) continue;
        DT_SELECTION_TYPE_STRUCT range = {start, end, 0, 0};
        // The same range is passed twice, for the record and for the dancer, so keys keep their
        // frame numbers.
        if (ky_key_frame_selection_set_e(dancer, stamp, record, kind, &range, &range)) break;
    }
    // A source without dancers leaves the document, its undo entry and its changed mark alone.
    if (n > 0) {
        if (em_error_occurred_f()) {
            de_dance_edit_failed(document);
        } else {
            de_record(document, stamp);
        }
    }
    return em_error_occurred_f();
}

SJV_JOINTS_VALUES_TYPE_STRUCT** de_dance_edit_first_body_angles_from_scrap_f(DT_DATA_HEADER_TYPE_STRUCT** clipboard)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancers =
        clipboard ? dt_data_field_hndl_get_f(clipboard, DT_DATA_KIND_DANCERS_ARRAY) : nullptr;
    // An empty clipboard, or one without dancers, gives null; otherwise the pose at frame 0 of the
    // first dancer is asked for.
    if (!dancers || dt_data_element_count_get_f(dancers) == 0) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dt_data_element_hndl_get_f(dancers, 0);
    return dancer ? ky_key_frame_joints_values_get_f(dancer, 0) : nullptr;
}

// ---- automatic notes ----

void de_dancer_range_notes_add(DT_DATA_HEADER_TYPE_STRUCT** dancer, const char* text, int32_t start, int32_t end,
                               uint8_t flag)
{
    // A range of fewer than two frames gets no notes, as first and last would fall on one frame.
    // The range 10 to 20 gets them at 10 and 19. The wider type keeps the subtraction from
    // overflowing.
    if (int64_t(end) - start < 2) return;
    de_dancer_note_add(dancer, text, start, flag, DE_NOTE_FORMAT_COPY_FIRST);
    de_dancer_note_add(dancer, text, end - 1, flag, DE_NOTE_FORMAT_COPY_LAST);
}

void de_dancer_note_add(DT_DATA_HEADER_TYPE_STRUCT** dancer, const char* text, int32_t frame, uint8_t,
                        int32_t format_id)
{
    if (!dancer || !text) return;
    char format[256];
    // The wording comes from the string table; without a usable format no note is written.
    if (!st_format_string_get_f(format, format_id, "string") || !format[0]) return;
    DT_DATA_HEADER_TYPE_STRUCT** notes = dt_data_element_add_if_not_found_f(dancer, DT_DATA_KIND_DANCER_NOTES);
    // The notes are read and written below through this structure, so an array whose elements have
    // another size is left untouched.
    if (!notes || dt_data_element_size_get_f(notes) != int32_t(sizeof(DR_DANCER_FRAME_NOTE_TYPE))) return;
    const int32_t existing = dt_data_element_index_equal_get_f(notes, frame);
    if (existing >= 0) {
        // A note counts as automatic when its text begins with the same character as the format.
        // Such a note is replaced by the new one.
        const auto* note = reinterpret_cast<const DR_DANCER_FRAME_NOTE_TYPE*>(
            dt_data_element_index_ptr_get_f(notes, existing));
        // A note of the user's own is left alone.
        if (note->note_text[0] != format[0]) return;
    }
    // Cleared first, so the bytes after the text are zero in the stored note.
    char note_text[256] = "";
    st_nprintf_f(note_text, sizeof note_text, format, text);
    const int32_t index = sdt_sparse_data_element_set_f(notes, frame, note_text);
    if (index < 0) return;
    // The pointer is fetched after the store, because adding an element may move the array. The
    // mark is written separately, as the store is given just the text.
    auto* note = reinterpret_cast<DR_DANCER_FRAME_NOTE_TYPE*>(dt_data_element_index_ptr_get_f(notes, index));
    note->header.user_data = DE_NOTE_KIND_AUTOMATIC;
}

// ---- host functions ----
