// Snap range operations: settings changed over a range of frames and the range snapped
// again: automatic snapping, the location, height, keyframes-only and adjust-following
// options, same as next and same as previous, snapping to a joint of the reference human
// skeleton, and the re-mapping of settings that a paste copied into another dancer.
#include <cstring>

#include "dn_dance.h"
#include "drf_dancer_frame.h"
#include "ds_dance_selection.h"
#include "em_error_mgr.h"
#include "hms_human_skeleton.h"
#include "jtm_joint_maps.h"
#include "ky_key_frame.h"
#include "sjm_skeleton_joint_maps.h"
#include "sjv_joints_values.h"
#include "sk_skeleton.h"
#include "skq_skeleton_quick_draw.h"
#include "snp_snap.h"

namespace {

// The point set whose lowest joint automatic snapping takes.
constexpr int16_t kLowestPointStyle = 4;

// Human end joints and the parent each falls back on.
struct end_joint_fallback {
    int16_t end;
    int16_t parent;
};
constexpr end_joint_fallback kEndJoints[] = {{13, 12}, {18, 17}, {39, 38}, {43, 42}};

// Runs the per-dancer step over every selected dancer in dance order; false at the first
// dancer whose step fails or leaves an error.
template <typename Step>
bool each_selected(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection, Step step)
{
    for (int32_t i = 0; i < dn_dancer_count_get_f(dance); ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(dance, i);
        int32_t from = 0, to = 0;
        // A dancer outside the selection is passed over and does not count as a failure.
        if (!snp_snap_figure_selection_get_f(selection, dancer, &from, &to)) continue;
        // The error state is tested besides the result because a step may return true with an
        // error pending, as automatic snapping does after it breaks out of its loop. Dancers
        // already handled keep their changes and the later ones are not reached.
        if (!step(dancer, from, to) || em_error_occurred_f()) return false;
    }
    return !em_error_occurred_f();
}

// The location or height option: `x_and_z` chooses which flags the option sets.
bool snap_option_set(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from, int32_t to,
                     unsigned char on, int32_t stamp, bool x_and_z)
{
    // Only frames that already have settings are edited, so the option never creates a snap. All
    // records are changed before anything is snapped, since a planted frame is placed from the key
    // before it.
    for (int32_t f = from; f < to; ++f) {
        SNP_SNAP_INFO_TYPE_STRUCT s;
        if (!snp_snap_info_get_f(dancer, f, &s)) continue;
        // The x flag alone stands for the x and z pair, which this option writes together.
        const bool was_on = x_and_z ? s.snap_location_x : s.snap_location_y;
        // Switching off drops the keys that the snap had written. The clear also removes the
        // frame's settings, so it has to come before the store below, which puts the edited copy
        // back; in the other order the new settings would be lost. The height flag is 1 for both
        // options, so height keys go with the location keys in either case.
        if (was_on && !on && !snp_snap_data_clear_f(dancer, f, f + 1, 1, stamp)) return false;
        if (x_and_z) {
            s.snap_location_x = on;
            s.snap_location_z = on;
        } else {
            s.snap_location_y = on;
        }
        if (!snp_snap_info_set_f(dancer, f, &s, stamp) || em_error_occurred_f()) return false;
    }
    // The snap runs over the whole range, including frames without settings, because the
    // displacement is carried from frame to frame.
    return snp_snap_figure_snap_e(dance, dancer, from, to, stamp);
}

} // namespace

// Stores one record per frame, differing only in the joint, and snaps nothing itself: locations
// stay as they are until a range snap is run over the stored settings.
bool snp_snap_figure_automatic_snap_keys_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from, int32_t to,
                                               int32_t stamp, SNP_SNAP_INFO_TYPE_STRUCT* given)
{
    if (!given) return false;
    SNP_SNAP_INFO_TYPE_STRUCT s;
    // Starting from the defaults instead of copying the given record keeps its anchor, offset and
    // rotation flags out, so the stored snaps are planted and do not rotate.
    snp_snap_info_initialize(&s);
    s.snap_location_x = given->snap_location_x;
    s.snap_location_y = given->snap_location_y;
    s.snap_location_z = given->snap_location_z;
    s.adjust_following_location_x = given->adjust_following_location_x;
    s.adjust_following_location_z = given->adjust_following_location_z;
    // Height is not followed, whatever the given settings ask for.
    s.adjust_following_location_y = 0;
    s.automatic = 1;
    // One pose buffer is made here and refilled for each frame in the loop; this function owns it
    // and disposes of it at the end.
    DT_DATA_HEADER_TYPE_STRUCT** pose = drf_dance_frame_joints_values_get_f(dancer, from);
    if (!pose) return false;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    for (int32_t f = from; f < to; ++f) {
        // A skipped frame keeps any settings it already had; nothing is cleared here.
        if (given->keyframes_only && !snp_snapable_keyframe_f(dancer, f)) continue;
        drf_dance_frame_joints_values_retrieve_f(dancer, f, pose);
        // Reset for each frame so that the joint found for the previous frame cannot carry over;
        // -1 in a stored record means no snap at that frame.
        int16_t lowest = -1;
        // Only the joint is wanted from this call; its return value is dropped.
        skq_skeleton_pin_to_floor_y_get_f(skeleton, sjv_joints_values_orientation_ptr_get_f(pose), kLowestPointStyle,
                                          &lowest);
        s.joint_id = lowest;
        // Leaves the loop rather than the function so that the pose is still disposed of. The
        // result stays true, so a caller has to look at the error state too.
        if (!snp_snap_info_set_f(dancer, f, &s, stamp) || em_error_occurred_f()) break;
    }
    sjv_joints_values_dispose(pose);
    return true;
}

bool snp_snap_animation_auto_snap_f(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                    SNP_SNAP_INFO_TYPE_STRUCT* settings, int32_t stamp)
{
    return each_selected(dance, selection, [&](DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from, int32_t to) {
        return snp_snap_figure_automatic_snap_keys_set_f(dancer, from, to, stamp, settings);
    });
}

bool snp_snap_figure_location_set_f(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from, int32_t to,
                                    unsigned char on, int32_t stamp)
{
    return snap_option_set(dance, dancer, from, to, on, stamp, true);
}

bool snp_snap_figure_altitude_set_f(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from, int32_t to,
                                    unsigned char on, int32_t stamp)
{
    return snap_option_set(dance, dancer, from, to, on, stamp, false);
}

// Changes the stored flags for x and z and leaves the height flag as it was. Since no snap is run,
// the new flags first take effect when the range is next snapped.
bool snp_snap_figure_adjust_following_set_f(int32_t, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from, int32_t to,
                                            unsigned char on, int32_t stamp)
{
    for (int32_t f = from; f < to; ++f) {
        SNP_SNAP_INFO_TYPE_STRUCT s;
        if (!snp_snap_info_get_f(dancer, f, &s)) continue;
        s.adjust_following_location_x = on;
        s.adjust_following_location_z = on;
        if (!snp_snap_info_set_f(dancer, f, &s, stamp) || em_error_occurred_f()) return false;
    }
    return true;
}

// Switching on thins the settings out to the range ends and the key frames; switching off fills
// the gaps again. Both ways end in a snap of the whole range.
bool snp_snap_figure_keyframes_only_set_f(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from,
                                          int32_t to, unsigned char on, int32_t stamp)
{
    if (on) {
        for (int32_t f = from; f < to; ++f) {
            SNP_SNAP_INFO_TYPE_STRUCT s;
            if (!snp_snap_info_get_f(dancer, f, &s)) continue;
            // The first and last frames keep their settings even when they are no key frames, so
            // the snap still spans the range. For [10, 20) with a body-angle key at 14 and
            // settings throughout, 10, 14 and 19 stay and the others are cleared.
            if (f == from || f == to - 1 || snp_snapable_keyframe_f(dancer, f)) {
                s.keyframes_only = 1;
                if (!snp_snap_info_set_f(dancer, f, &s, stamp)) return false;
            } else if (!snp_snap_data_clear_f(dancer, f, f + 1, s.snap_location_y, stamp)) {
                return false;
            }
            if (em_error_occurred_f()) return false;
        }
    } else {
        // Walking back, the inner frames keyframes-only had emptied take the settings of
        // the snap key after them again, up to the nearest key frame without settings.
        bool carry = false;
        SNP_SNAP_INFO_TYPE_STRUCT recent;
        snp_snap_info_initialize(&recent);
        // With settings at 0, 4 and 9 of [0, 10) and a key frame without settings at 6, frames 8
        // and 7 take those of 9, frame 6 ends the carry, 5 stays empty, and 3 to 1 take those of
        // 4.
        for (int32_t f = to - 1; f >= from; --f) {
            SNP_SNAP_INFO_TYPE_STRUCT s;
            if (snp_snap_info_get_f(dancer, f, &s)) {
                recent = s;
                carry = true;
            } else if (snp_snapable_keyframe_f(dancer, f)) {
                carry = false;
            }
            if (!carry) continue;
            // Frames that had settings are written back too, with the flag taken off, so the whole
            // run agrees.
            SNP_SNAP_INFO_TYPE_STRUCT written = recent;
            written.keyframes_only = 0;
            if (!snp_snap_info_set_f(dancer, f, &written, stamp) || em_error_occurred_f()) return false;
        }
    }
    return snp_snap_figure_snap_e(dance, dancer, from, to, stamp);
}

bool snp_snap_animation_location_set_e(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection, unsigned char on,
                                       int32_t stamp)
{
    return each_selected(dance, selection, [&](DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from, int32_t to) {
        return snp_snap_figure_location_set_f(dance, dancer, from, to, on, stamp);
    });
}

bool snp_snap_animation_altitude_set_e(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection, unsigned char on,
                                       int32_t stamp)
{
    return each_selected(dance, selection, [&](DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from, int32_t to) {
        return snp_snap_figure_altitude_set_f(dance, dancer, from, to, on, stamp);
    });
}

bool snp_snap_animation_keyframes_only_set_e(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                             unsigned char on, int32_t stamp)
{
    return each_selected(dance, selection, [&](DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from, int32_t to) {
        return snp_snap_figure_keyframes_only_set_f(dance, dancer, from, to, on, stamp);
    });
}

bool snp_snap_animation_adjust_following_set_e(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                               unsigned char on, int32_t stamp)
{
    return each_selected(dance, selection, [&](DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from, int32_t to) {
        return snp_snap_figure_adjust_following_set_f(dance, dancer, from, to, on, stamp);
    });
}

// Places the dancer at the range start so that the snap point already lies where it will be at the
// next snap key, then lets planted snapping hold it there through the following frames.
bool snp_snap_figure_same_as_next_set_f(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from,
                                        int32_t to, int32_t stamp)
{
    SNP_SNAP_INFO_TYPE_STRUCT n;
    // Searching from the last frame of the range lets a snap key exactly at its end count as the
    // next one.
    const int32_t next = snp_snap_figure_next_get_f(dancer, to - 1, &n);
    if (next < 0) return false;
    // Without keyframes-only the settings run on to the next key so that no gap is left. For [10,
    // 20) and a next key at 25, frames 10 to 24 are filled; with keyframes-only the work stops at
    // 19.
    const int32_t end = n.keyframes_only ? to : next;
    coord3 p{0, 0, 0};
    // The settings are packed: the point is passed as a copy.
    coord3 offset = n.offset;
    snp_snap_figure_frame_snap_position_get(dance, dancer, from, n.joint_id, &offset, dancer, next, n.joint_id,
                                            &offset, &p);
    // Makes up for a different floor height at the two frames: a floor of 2 at the next key and
    // 0.5 at the start adds 1.5.
    p.y += drf_dancer_frame_floor_y_get_f(dancer, float(next)) - drf_dancer_frame_floor_y_get_f(dancer, float(from));
    // With no axis followed, the snap below does not shift the keys after the range, so the next
    // snap key, which the position was computed from, stays in place.
    n.adjust_following_location_x = 0;
    n.adjust_following_location_y = 0;
    n.adjust_following_location_z = 0;
    const bool stored = snp_snap_figure_snap_keys_set_f(dancer, from, end, &n, stamp);
    // The start frame gives up the settings just stored and its location keys, and becomes a plain
    // position that the later frames are planted from. This must come before the values are
    // written, or it would remove them again.
    snp_snap_data_clear_f(dancer, from, from + 1, 0, stamp);
    if (n.snap_location_x) drf_dancer_frame_value_set_without_undo_e(dancer, from, DRF_CHANNEL_X, p.x);
    if (n.snap_location_y) drf_dancer_frame_value_set_without_undo_e(dancer, from, DRF_CHANNEL_VERTICAL, p.y);
    if (n.snap_location_z) drf_dancer_frame_value_set_without_undo_e(dancer, from, DRF_CHANNEL_Z, p.z);
    if (stored && !em_error_occurred_f()) snp_snap_figure_snap_e(dance, dancer, from, end, stamp);
    return stored && !em_error_occurred_f();
}

bool snp_snap_figure_same_as_previous_set_f(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from,
                                            int32_t to, int32_t stamp)
{
    SNP_SNAP_INFO_TYPE_STRUCT r;
    const int32_t previous = snp_snap_figure_previous_get_f(dancer, from, &r);
    if (previous < 0) return false;
    // For a previous key at 5 and the range [10, 20), frames 6 to 19 are filled; with
    // keyframes-only the storing starts at 10.
    const int32_t start = r.keyframes_only ? from : previous + 1;
    const bool stored = snp_snap_figure_snap_keys_set_f(dancer, start, to, &r, stamp);
    // The snap starts right after the previous key in both cases, so the frames between it and the
    // range are passed through too. The follow flags are kept here, unlike in same as next, so
    // later keys may move.
    if (stored && !em_error_occurred_f()) snp_snap_figure_snap_e(dance, dancer, previous + 1, to, stamp);
    return stored && !em_error_occurred_f();
}

bool snp_snap_animation_same_as_next_e(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t stamp)
{
    return each_selected(dance, selection, [&](DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from, int32_t to) {
        return snp_snap_figure_same_as_next_set_f(dance, dancer, from, to, stamp);
    });
}

bool snp_snap_animation_same_as_previous_e(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                           int32_t stamp)
{
    return each_selected(dance, selection, [&](DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from, int32_t to) {
        return snp_snap_figure_same_as_previous_set_f(dance, dancer, from, to, stamp);
    });
}

int16_t snp_snap_human_joint_map_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t human_joint)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** human = hms_human_skeleton_get_f();
    if (!human || !skeleton) return -1;
    const int16_t mapped = sjm_skeleton_joint_map_f(human, human_joint, skeleton);
    // A direct counterpart wins; the fallback table is consulted only when there is none.
    if (mapped >= 0) return mapped;
    for (const end_joint_fallback& end : kEndJoints) {
        if (end.end != human_joint) continue;
        const int16_t parent = sjm_skeleton_joint_map_f(human, end.parent, skeleton);
        // Only onto an end joint: a joint with children is not where the end would be.
        if (parent >= 0 && skj_first_child_get_f(skeleton, parent) == -1) return parent;
    }
    return -1;
}

// Only stores settings, with the joint looked up for each dancer because skeletons may differ; the
// snap itself is left to the caller.
bool snp_snap_animation_snap_to_human_joint_e(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                              SNP_SNAP_INFO_TYPE_STRUCT* settings, int16_t human_joint,
                                              int32_t stamp)
{
    if (!settings) return false;
    return each_selected(dance, selection, [&](DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from, int32_t to) {
        const int16_t joint = snp_snap_human_joint_map_f(ky_key_frame_skeleton_get_f(dancer), human_joint);
        // A dancer without such a joint is left unchanged. Returning true lets the remaining
        // dancers be handled, where false would end the run.
        if (joint < 0) return true;
        SNP_SNAP_INFO_TYPE_STRUCT s = *settings;
        s.joint_id = joint;
        return snp_snap_figure_snap_keys_set_f(dancer, from, to, &s, stamp);
    });
}

// Rewrites settings already present in the destination and runs no snap. The frame numbers are
// those of the destination dancer.
void snp_figure_snaps_map_e(int32_t source_dance, DT_DATA_HEADER_TYPE_STRUCT** source_dancer,
                            int32_t destination_dance, DT_DATA_HEADER_TYPE_STRUCT** destination_dancer, int32_t from,
                            int32_t to, int32_t stamp, DS_DANCE_SELECTION_TYPE_STRUCT** source_selection,
                            DS_DANCE_SELECTION_TYPE_STRUCT** destination_selection)
{
    if (!source_dancer || !destination_dancer) return;
    DT_DATA_DIRECTORY_TYPE_STRUCT** source_skeleton = ky_key_frame_skeleton_get_f(source_dancer);
    DT_DATA_DIRECTORY_TYPE_STRUCT** destination_skeleton = ky_key_frame_skeleton_get_f(destination_dancer);
    // Stays null when the skeletons need no mapping, and the snap joints then keep their ids.
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = nullptr;
    if (source_skeleton && destination_skeleton && jtm_joint_mapping_needed_f(source_skeleton, destination_skeleton))
        map = sjm_skeleton_joint_map_best_duplicate_get_f(source_skeleton, destination_skeleton);
    const bool by_place = dn_dance_selection_count_get_f(source_selection) >= 2 &&
                          dn_dance_selection_count_get_f(destination_selection) >= 2;
    // A pending error ends the loop instead of returning, so that the map is still disposed of.
    for (int32_t f = from; f < to && !em_error_occurred_f(); ++f) {
        SNP_SNAP_INFO_TYPE_STRUCT s;
        if (!snp_snap_info_get_f(destination_dancer, f, &s)) continue;
        bool changed = false;
        if (map) {
            s.joint_id = jtm_joint_map_dest_start_joint_get_f(map, source_skeleton, s.joint_id);
            // A record without a joint would snap nothing, so the frame's settings and location
            // keys go; its height keys stay, as the flag is 0.
            if (s.joint_id == -1) {
                snp_snap_data_clear_f(destination_dancer, f, f + 1, 0, stamp);
                continue;
            }
            changed = true;
        }
        if (s.anchor_figure_id != -1 && destination_skeleton &&
            skj_skeleton_joint_valid_f(destination_skeleton, s.joint_id) && by_place) {
            // The place in the source selection links the two dancers: an anchor that is third
            // there is replaced by the third dancer of the destination selection.
            const int32_t index = dn_dance_selection_index_get_f(source_selection, s.anchor_figure_id);
            const int32_t id = dn_dance_selection_dancer_id_get_f(destination_selection, index);
            DT_DATA_HEADER_TYPE_STRUCT** old_anchor = dn_dancer_hndl_get_f(source_dance, s.anchor_figure_id);
            DT_DATA_HEADER_TYPE_STRUCT** new_anchor =
                id >= 0 && id < dn_dancer_count_get_f(destination_dance) ? dn_dancer_hndl_get_f(destination_dance, id)
                                                                         : nullptr;
            // A dancer is never anchored to itself. When this test fails, the anchor id and joint
            // stay as pasted.
            if (new_anchor && new_anchor != destination_dancer && old_anchor) {
                DT_DATA_DIRECTORY_TYPE_STRUCT** old_skeleton = ky_key_frame_skeleton_get_f(old_anchor);
                DT_DATA_DIRECTORY_TYPE_STRUCT** new_skeleton = ky_key_frame_skeleton_get_f(new_anchor);
                // The anchor joint is carried over with the skeletons of the two anchors, not with
                // the map above, which belongs to the snapped dancer.
                if (old_skeleton && new_skeleton && jtm_joint_mapping_needed_f(old_skeleton, new_skeleton))
                    s.anchor_joint_id = sjm_skeleton_joint_map_f(old_skeleton, s.anchor_joint_id, new_skeleton);
                s.anchor_figure_id = id;
                changed = true;
            }
        }
        // Records that nothing touched are not stored again.
        if (changed) snp_snap_info_set_f(destination_dancer, f, &s, stamp);
    }
    if (map) dt_data_dispose(map);
}
