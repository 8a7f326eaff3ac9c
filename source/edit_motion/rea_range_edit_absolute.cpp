// The absolute range edit, and the frame that both range edits share.
#include "rea_range_edit_absolute.h"

#include "chn_channels.h"
#include "dc_documents.h"
#include "de_dance_edit.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "em_error_mgr.h"
#include "ky_key_frame.h"
#include "ky_key_range.h"
#include "rea_range_edit_frame.h"
#include "vw_view_window.h"

// Sets the chosen joints of one dancer to a given pose over a frame range, and supplies the frame
// that runs such an edit as a callback. The entry points pack their arguments into a context and
// hand it to the run routine, which duplicates the dancer's keys in the range, lets the callback
// change that copy, and pastes it back over the same frames. One command stamp ties the duplicate,
// the edit, the paste and the undo record together. The document's undo, command and changed state
// are set after the paste has succeeded.
rea_hooks_type rea_hooks = {};

namespace {

// Travels through the run routine as an untyped context. It borrows its three handles and lives on
// the caller's stack, which suffices because the callback runs before the run routine returns.
struct AbsoluteEdit {
    DS_DANCE_SELECTION_TYPE_STRUCT** selection;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints;
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose;
};

// Writes the dancer's own interpolated pose at the frame as a full body-angle key of the
// copy, so that the motion outside the edit stays pinned.
bool rea_pin(DT_DATA_HEADER_TYPE_STRUCT** dancer, DT_DATA_HEADER_TYPE_STRUCT** copy, int32_t stamp, int32_t frame)
{
    // The pose is read from the dancer, not the copy, so keys already changed in the copy cannot
    // influence it.
    SJV_JOINTS_VALUES_TYPE_STRUCT** old_pose = ky_key_frame_joints_values_get_f(dancer, double(frame));
    if (!old_pose) return false;
    const bool failed = ky_key_frame_angles_assume_e(copy, frame, stamp, old_pose, nullptr);
    sjv_joints_values_dispose(old_pose);
    return !failed;
}

bool rea_absolute_copy_edit(void* context, DT_DATA_HEADER_TYPE_STRUCT** dancer, DT_DATA_HEADER_TYPE_STRUCT** copy,
                            int32_t stamp, const DT_SELECTION_TYPE_STRUCT&)
{
    const AbsoluteEdit& edit = *static_cast<AbsoluteEdit*>(context);
    const int32_t start = dn_dance_selection_start_get_f(edit.selection);
    const int32_t end = dn_dance_selection_end_get_f(edit.selection);
    // The end is exclusive, so the last pinned frame is end - 1. Pinning must come before the pose
    // is set: with a fade-in equal to the start, the new pose lands on the pinned frame, and the
    // reverse order would overwrite it with the old one.
    if (!rea_pin(dancer, copy, stamp, start) || !rea_pin(dancer, copy, stamp, end - 1)) return false;
    return setJointChannelsForDancer(copy, stamp, edit.selection, edit.joints, edit.pose);
}

}  // namespace

bool rea_range_edit_run_f(int32_t document, int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                          int32_t dancer_id, int16_t command, rea_copy_edit_type edit, void* context)
{
    // Found by id: after a deletion ids and places in the dancer array differ.
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_get_f(document, dancer_id);
    if (!dancer || !selection) return false;
    DT_SELECTION_TYPE_STRUCT range{0, 0, 0, 0};
    // A dancer the selection does not hold has nothing to edit: nothing is recorded, so
    // no empty undo step replaces the last real one.
    if (!dn_dance_selection_get_f(selection, dancer_id, &range.selection_start, &range.selection_end)) return false;
    if (range.selection_start >= range.selection_end) return false;
    range.real_selection_start = range.selection_start;
    range.real_selection_end = range.selection_end;

    const int32_t stamp = dc_document_command_stamp_next_get_f(document);
    DT_DATA_HEADER_TYPE_STRUCT** copy = ky_key_frame_selection_duplicate_f(dancer, stamp, &range);
    if (!copy) return false;
    // Up to here the paste has not run, so a failed edit just drops the copy.
    if (!edit(context, dancer, copy, stamp, range)) {
        dt_data_dispose(copy);
        return false;
    }
    // Source and destination range are the same, so the keys return to the frames they were taken
    // from.
    const bool failed = ky_key_frame_selection_paste_e(dancer, stamp, &range, copy, &range, nullptr, nullptr);
    dt_data_dispose(copy);
    if (failed || em_error_occurred_f()) {
        de_dance_edit_failed(document);
        return false;
    }
    dc_document_undo_set(document, stamp);
    dc_document_command_set(document, command);
    dc_document_changed_set(document);
    de_dance_edit_undo_data_set(document, selection, nullptr);
    if (rea_hooks.dance_windows_update_minimal)
        rea_hooks.dance_windows_update_minimal(document, window, selection, selection);
    return true;
}

bool rea_range_edit_absolute_document_f(int32_t document, int32_t window,
                                        DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t dancer,
                                        JTS_JOINTS_SELECTION_TYPE_STRUCT** joints,
                                        SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    if (!selection || !joints || !pose) return false;
    // An insertion point is widened to one frame in the caller's own selection; otherwise the run
    // routine would refuse the empty range.
    if (dn_dance_selection_size_get_f(selection) == 0) dn_dance_selection_size_set(selection, 1);
    AbsoluteEdit edit{selection, joints, pose};
    return rea_range_edit_run_f(document, window, selection, dancer, REA_COMMAND_RANGE_EDIT_ABSOLUTE,
                                rea_absolute_copy_edit, &edit);
}

bool rea_range_edit_absolute_joint_values(int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                          int32_t dancer, JTS_JOINTS_SELECTION_TYPE_STRUCT** joints,
                                          SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    return rea_range_edit_absolute_document_f(vw_view_window_document_id_get_f(window), window, selection,
                                              dancer, joints, pose);
}

bool setJointChannelsForDancer(DT_DATA_HEADER_TYPE_STRUCT** keys, int32_t stamp,
                               DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                               JTS_JOINTS_SELECTION_TYPE_STRUCT** joints, SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    if (!keys || !selection || !joints || !pose) return false;
    chn_channels_orientation_separate_e(keys, keys);
    if (em_error_occurred_f()) return false;
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = chn_channels_data_active_create_f(keys);
    if (!active) return false;
    jts_joint_selection_to_data_active_array(joints, dr_dancer_skeleton_get_f(keys), active);
    bool ok = !em_error_occurred_f();

    const int32_t start = dn_dance_selection_start_get_f(selection);
    const int32_t end = dn_dance_selection_end_get_f(selection);
    // The keys at the range's ends hold the unchanged motion and stay.
    if (ok && start + 1 < end - 1) {
        // For start 10 and end 20 this clears frames 11 to 18 and keeps 10 and 19. A range of two
        // frames or fewer has nothing inside to clear.
        const DT_SELECTION_TYPE_STRUCT inside{start + 1, end - 1, start + 1, end - 1};
        ok = !ky_key_frame_selection_clear(keys, stamp, &inside, active);
    }
    dt_data_dispose(active);
    const int32_t dancer_id = dr_dancer_id_get_f(keys);
    const int32_t fade_in = dn_dance_selection_fade_in_get_f(selection, dancer_id);
    const int32_t fade_out = dn_dance_selection_fade_out_get_f(selection, dancer_id);
    if (fade_in == -1 || fade_out == -1) ok = false;
    // With fade-in 12 and fade-out 18 the pose is keyed at frames 12 and 17, leaving 10 to 12 and
    // 17 to 19 as transitions from and to the pinned motion.
    if (ok && start <= fade_in) ok = chn_channel_joint_values_set(keys, stamp, double(fade_in), pose, joints);
    if (ok && fade_out <= end) ok = chn_channel_joint_values_set(keys, stamp, double(fade_out - 1), pose, joints);
    // Reached after a failed clear or key write too, so the separated orientation channels are
    // joined again before the result is answered.
    chn_channels_orientation_unite_e(keys, keys);
    return ok && !em_error_occurred_f();
}
