// The relative range edit: the selected joints' keys in the range turned by the edit's
// rotation at the current frame, weighted by where each key lies on the fade ramps.
#include "rer_range_edit_relative.h"

#include "chn_channels.h"
#include "dr_dancer.h"
#include "em_error_mgr.h"
#include "ky_key_frame.h"
#include "qt_interpolate.h"
#include "qt_quaternion.h"
#include "rea_range_edit_frame.h"
#include "sk_skeleton.h"
#include "uq_quaternion.h"
#include "vw_view_window.h"

namespace {

// Carries what rea_copy_edit_type has no parameters for through its context pointer. It lives on
// the stack of rer_range_edit_relative_document_f, so it is valid only until that function
// returns.
struct RelativeEdit {
    DS_DANCE_SELECTION_TYPE_STRUCT** selection;
    int32_t frame;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints;
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose;
};

// Ignores the dancer and the range it is handed: the edit reads the range and the dancer's fades
// again from the selection.
bool rer_relative_copy_edit(void* context, DT_DATA_HEADER_TYPE_STRUCT**, DT_DATA_HEADER_TYPE_STRUCT** copy,
                            int32_t stamp, const DT_SELECTION_TYPE_STRUCT&)
{
    const RelativeEdit& edit = *static_cast<RelativeEdit*>(context);
    return addRelativeOffsetsToKeyframes(copy, stamp, edit.frame, edit.selection, edit.joints, edit.pose);
}

}  // namespace

bool rer_range_edit_relative_document_f(int32_t document, int32_t window,
                                        DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t frame,
                                        int32_t dancer, JTS_JOINTS_SELECTION_TYPE_STRUCT** joints,
                                        SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    // The joints and the pose reach the shared frame only inside the context, so they are checked
    // here.
    if (!selection || !joints || !pose) return false;
    RelativeEdit edit{selection, frame, joints, pose};
    return rea_range_edit_run_f(document, window, selection, dancer, RER_COMMAND_RANGE_EDIT_RELATIVE,
                                rer_relative_copy_edit, &edit);
}

bool rer_range_edit_relative_joint_values(int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                          int32_t frame, int32_t dancer,
                                          JTS_JOINTS_SELECTION_TYPE_STRUCT** joints,
                                          SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    return rer_range_edit_relative_document_f(vw_view_window_document_id_get_f(window), window, selection, frame,
                                              dancer, joints, pose);
}

bool addRelativeOffsetsToKeyframes(DT_DATA_HEADER_TYPE_STRUCT** keys, int32_t stamp, int32_t frame,
                                   DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                   JTS_JOINTS_SELECTION_TYPE_STRUCT** joints,
                                   SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    if (!keys || !selection || !joints || !pose) return false;
    // Split in place so that one joint's orientation can be set alone; the unite call at the end
    // is the counterpart.
    chn_channels_orientation_separate_e(keys, keys);
    if (em_error_occurred_f()) return false;
    // Owned here and disposed of below. From this point a failure is carried in ok instead of
    // returning, so that the array is freed and the channels are united on every path.
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = chn_channels_data_active_create_f(keys);
    if (!active) return false;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(keys);
    jts_joint_selection_to_data_active_array(joints, skeleton, active);
    bool ok = !em_error_occurred_f();

    const int32_t start = dn_dance_selection_start_get_f(selection);
    const int32_t end = dn_dance_selection_end_get_f(selection);
    const int16_t count = skeleton ? skj_joints_orientation_active_count_get_f(skeleton) : 0;
    const int16_t posed = sjv_joints_values_orientation_count_get_f(pose);
    for (int16_t i = 0; ok && i < count; ++i) {
        if (!jts_joint_selection_get_f(joints, i)) continue;
        // A pose with fewer joints than the skeleton ends the loop without failing: the joints
        // beyond it keep their keys.
        if (i >= posed) break;
        QUATERNION edited;
        sjv_joint_orientation_float_get(pose, i, &edited);
        UQ_QUATERNION unit{16384, {0, 0, 0}};
        chn_channel_joint_unit_orientation_get(keys, double(frame), i, &unit);
        QUATERNION old;
        uq_convert_unit_to_float(&old, &unit);
        // edited = offset × old
        QUATERNION offset;
        // Worked out before any key of this joint is turned. The loop below may rewrite the key at
        // the current frame, and an offset taken after that would be measured from the turned
        // value.
        qt_diff2(&offset, &old, &edited);

        // Begins one frame early because the search gives the key after the frame passed in. With
        // start 10, searching from 9 finds a key lying on 10.
        int32_t key = ky_key_frame_next_key_id_get_f(keys, start - 1, active);
        // Nothing to turn: the edit fails rather than record a change that is none.
        if (key == -1) ok = false;
        for (; ok && key != -1 && key <= end; key = ky_key_frame_next_key_id_get_f(keys, key, active)) {
            QUATERNION k;
            chn_channel_joint_orientation_get(keys, double(key), i, &k);
            // A fresh copy for each key, since calculateCurrentFrameOrientation normalises and
            // scales it in place; a shared one would pile up the weights of earlier keys.
            QUATERNION d = offset;
            calculateCurrentFrameOrientation(&k, &d, key, selection, keys);
            ok = chn_channel_joint_orientation_set(keys, stamp, key, i, &k);
        }
    }
    dt_data_dispose(active);
    chn_channels_orientation_unite_e(keys, keys);
    return ok && !em_error_occurred_f();
}

void calculateCurrentFrameOrientation(QUATERNION* orientation, QUATERNION* offset, int32_t frame,
                                      DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                      DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    // With start 10, fade-in 20, fade-out 30 and end 40, frame 15 weighs 5/10 = 0.5, frame 25
    // weighs 1 and frame 35 weighs 1 - 5/10 = 0.5.
    const int32_t start = dn_dance_selection_start_get_f(selection);
    const int32_t end = dn_dance_selection_end_get_f(selection);
    const int32_t dancer_id = dr_dancer_id_get_f(dancer);
    const int32_t fade_in = dn_dance_selection_fade_in_get_f(selection, dancer_id);
    const int32_t fade_out = dn_dance_selection_fade_out_get_f(selection, dancer_id);
    qt_normalize(offset);
    double weight = 1.0;
    // A fade of no length is left out, which avoids a division by zero: with the fade-in on the
    // start frame, the key there takes the whole turn.
    if (start <= frame && frame <= fade_in && fade_in != start)
        weight = double(frame - start) / double(fade_in - start);
    else if (fade_out <= frame && frame <= end && fade_out != end)
        weight = 1.0 - double(frame - fade_out) / double(end - fade_out);
    if (weight != 1.0) qt_scalar_multiply(offset, float(weight));
    // The old value is copied because the product is written over it. The offset stands on the
    // left, as in edited = offset × old, so at weight 1 the current frame's orientation becomes
    // the edited one.
    QUATERNION key = *orientation;
    qt_multiply(orientation, offset, &key);
    qt_normalize(orientation);
}
