// The dance's walk command: the walk dialog for every selected dancer, under one undo.
#include <cstdint>

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "de_dance_edit.h"
#include "di_dialogs.h"
#include "dm_dialog_mgr.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "ds_dance_selection.h"
#include "dw_dance_window.h"
#include "em_error_mgr.h"
#include "fc_file_commands.h"
#include "gtd_gaitor_dialog.h"
#include "hms_human_skeleton.h"
#include "jtm_joint_maps.h"
#include "jts_joint_selection.h"
#include "sjm_skeleton_joint_maps.h"
#include "stw_status_window.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"

namespace {

constexpr int16_t kCommandStop = 21;
constexpr int16_t kTimelineWindowKind = 4;

int32_t document_of(int32_t window)
{
    // A negative window is never looked up. Both that and a window without an object give -1,
    // which the command takes as having no document.
    vwc_view_window_class* w = window >= 0 ? vw_view_window_obj_get_f(window) : nullptr;
    return w ? w->document_id_get_f() : -1;
}

// A dancer on another figure walks through a map from the reference figure: the
// joint-map editor, when the program has one, shows it first. False when the user
// cancels it.
bool walk_map_accepted(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** human = hms_human_skeleton_get_f();
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(dancer);
    // Nothing to ask counts as accepted: a missing skeleton, figures that need no map, no editor
    // or no map found all let the walk go on.
    if (!human || !skeleton || !jtm_joint_mapping_needed_f(human, skeleton)) return true;
    if (!jts_hooks.joint_map_editor_do) return true;
    // The map is a duplicate owned here. It is stored only when accepted and disposed of either
    // way, so storing must come before the dispose.
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = sjm_skeleton_joint_map_best_duplicate_get_f(human, skeleton);
    if (!map) return true;
    const bool accepted = jts_hooks.joint_map_editor_do(human, skeleton, map) != 0;
    if (accepted) sjm_skeletons_joint_map_store_e(human, skeleton, map);
    dt_data_dispose(map);
    return accepted;
}

uint8_t de_dance_edit_command_function_walk(int16_t command, intptr_t, int32_t window, char mode)
{
    // Mode 0 only answers whether the command can run, with 1 for yes, and changes nothing; mode 1
    // carries it out. Larger modes get 255.
    if (mode > 1) return 255;
    const int32_t document = document_of(window);
    if (document < 0 || dc_document_kind_get_f(document) != 0) return 0;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = dn_dance_window_selection_get(window);
    if (!selection || dn_dance_selection_count_get_f(selection) < 1) return 0;
    if (mode == 0) return 1;

    // The selection as it was before the edit, kept for the window update at the end. It belongs
    // to this function, so the cancel path must dispose of it too.
    DS_DANCE_SELECTION_TYPE_STRUCT** before =
        static_cast<DS_DANCE_SELECTION_TYPE_STRUCT**>(dt_data_duplicate_f(selection));
    if (dn_dance_frame_rate_get_f(document) < GTD_LOWEST_FRAME_RATE) {
        // Below 30 frames a second the walk's own frames would be lost: offer the rate.
        const int16_t button = dm_alert_note_do_f(GTD_ALERT_FRAME_RATE);
        // Button 2 gives up before anything is changed and button 1 raises the rate first. Any
        // other answer walks at the present rate.
        if (button == 2) {
            if (before) dt_data_dispose(before);
            return 0;
        }
        if (button == 1) de_dance_edit_frame_rate_change_e(document, selection, GTD_LOWEST_FRAME_RATE);
    }
    cm_command_do_f(kCommandStop, 0, window, 1);
    // Comes before the walk, so that the undo data describes the dance without it.
    de_dance_edit_undo_data_set(document, selection, nullptr);
    // The result is true for an error, not for success. A cancelled dialog is therefore no
    // failure, and the command is still recorded on the document.
    const bool failed = de_dance_edit_walk(document, selection, vw_view_window_kind_get_f(window) == kTimelineWindowKind);
    if (!failed) dc_document_command_set(document, command);
    // Runs after a failure as well, since some dancers may have walked before the error.
    dn_dance_windows_update_minimal(document, -1, before, selection, -1, nullptr);
    if (before) dt_data_dispose(before);
    de_dance_edit_number_of_frames_update_f(document);
    cm_commands_enable_handle();
    return failed ? 0 : 1;
}

} // namespace

bool de_dance_edit_walk(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection, bool from_timeline)
{
    // Taken once before the loop, so the walks of all selected dancers share one stamp and are
    // undone together.
    const int32_t stamp = dc_document_command_stamp_next_get_f(document);
    bool walked = false;
    const int32_t dancers = dn_dancer_count_get_f(document);
    for (int32_t index = 0; index < dancers; ++index) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, index);
        if (!dancer || dn_dance_selection_index_get_f(selection, dr_dancer_id_get_f(dancer)) < 0) continue;
        // Cancelling the map editor ends the command for the remaining dancers too, while those
        // already walked keep their walk.
        if (!walk_map_accepted(dancer)) break;
        // A dialog that returns false leaves walked as it was, and the loop goes on to the next
        // selected dancer.
        if (gtd_gaitor_dialog_class::do_f(document, dancer, selection, from_timeline)) walked = true;
        if (em_error_occurred_f()) break;
    }
    // Needs just one finished walk, even if a later dancer failed, so a partial result can still
    // be undone. With no walk the document is not marked as changed.
    if (walked) {
        dc_document_undo_set(document, stamp);
        dc_document_changed_set(document);
    }
    return em_error_occurred_f();
}

void gtd_walk_dialog_install()
{
    // The command function is local to this file, so this registration by name is how the rest of
    // the program reaches it.
    ct_command_function_install_f("de_dance_edit_command_function_walk", de_dance_edit_command_function_walk);
    // The walk code reaches the status window, the error alert and the creation of dance windows
    // through these hooks, so they should be set before a walk is run.
    gth_hooks.status_initialize = stw_status_initialize_e;
    gth_hooks.status_end = stw_status_end;
    gth_hooks.status_action_name_set = stw_status_action_name_set_e;
    gth_hooks.status_range_change = stw_status_range_change_e;
    gth_hooks.status_progress_update = stw_status_progress_update_e;
    gth_hooks.error_message = di_alert_error_message;
    gth_hooks.dance_windows_create = fc_file_command_dance_windows_create;
}
