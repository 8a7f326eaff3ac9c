// The paste of key frames and its steps.
#include "dep_dance_edit_paste.h"

#include <algorithm>
#include <cstring>

#include "chn_channels.h"
#include "dc_documents.h"
#include "de_dance_edit.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "drf_dancer_frame.h"
#include "dt_shared.h"
#include "dtu_undo.h"
#include "em_error_mgr.h"
#include "ky_key_frame.h"
#include "ky_key_range.h"
#include "kye_key_transform.h"
#include "qt_euler.h"
#include "sjm_skeleton_joint_maps.h"
#include "sk_skeleton.h"
#include "snp_snap.h"

namespace {

// Euler order whose second angle is the turn about the vertical axis.
constexpr int16_t kHeadingEulerOrder = 102;

// Decides between the two paste routes, and also makes adjust_timing_f stretch the clipboard to
// the length of the destination selection.
bool joint_subset(const PSP_PASTE_PARAM_TYPE_STRUCT& parameters)
{
    return parameters.selected_joints_only || parameters.group_selection != PSP_NO_GROUP;
}

// Without location keys there is no path to work on, so the scale and rotate steps treat such a
// dancer as done and return true.
bool has_locations(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    return dt_data_field_hndl_get_f(dancer, KY_DATA_KIND_LOCATIONS) != nullptr;
}

// The dancer's entry of the selection as a range; false when it has none.
bool entry_range(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t dancer_id, DT_SELECTION_TYPE_STRUCT* range)
{
    int32_t start = 0, end = 0;
    // On false the range is left as the caller set it. On true the plain and the real bounds are
    // the same.
    if (!dn_dance_selection_get_f(selection, dancer_id, &start, &end)) return false;
    *range = DT_SELECTION_TYPE_STRUCT{start, end, start, end};
    return true;
}

// Keeps the child's state for the open bracket; true without one.
bool snapshot(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind)
{
    DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_field_hndl_get_f(dancer, kind);
    // A dancer without this child has nothing to keep, so false means only that keeping an
    // existing child failed.
    return !child || dtu_data_undo_add_f(dancer, child);
}

// The heading in degrees along the floor path segment (k1, k2) of location keys, or
// KYE_NO_HEADING when there is no such segment.
float segment_heading(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t k1, int32_t k2)
{
    // The key searches give a negative id when they find nothing, and callers pass it straight on,
    // so a missing neighbour ends up here.
    if (k1 < 0 || k2 < 0) return KYE_NO_HEADING;
    return kye_key_frame_line_angle_get_f(dancer, k1, k2);
}

// The reference's heading at f along its path (facing mode 2).
float path_heading_at(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t f, int32_t e)
{
    DT_DATA_HEADER_TYPE_STRUCT** locations = dt_data_field_hndl_get_f(dancer, KY_DATA_KIND_LOCATIONS);
    const int32_t next = sdt_sparse_data_next_real_element_id_get_f(locations, f);
    const int32_t previous = sdt_sparse_data_previous_real_element_id_get_f(locations, f);
    // The search returns f itself only when f holds a location key.
    const bool here = sdt_sparse_data_equal_or_greater_real_element_id_get_f(locations, f) == f;
    // A range longer than one frame looks ahead. With keys at 10, 20 and 30, f = 20 and e = 30 use
    // the segment 20 to 30, and f = 15 with e = 30 uses 10 to 20.
    if (e - f > 1 && next >= 0) return segment_heading(dancer, here ? f : previous, next);
    // No key lies before f, so the first segment at or after it has to serve: with keys at 10 and
    // 20, f = 5 and e = 6 use 10 to 20.
    if (previous < 0) {
        if (here) return segment_heading(dancer, f, next);
        return segment_heading(dancer, next, next < 0 ? -1 : sdt_sparse_data_next_real_element_id_get_f(locations, next));
    }
    // Looks back along the segment that arrives at f. With keys at 10, 20 and 30, f = e = 20 gives
    // 10 to 20, the direction in which the motion comes in, not the one in which it goes on.
    if (here) return segment_heading(dancer, previous, f);
    // f lies between or behind keys, so the last complete segment before it is used: with keys at
    // 10 and 20, f = 25 gives 10 to 20.
    return segment_heading(dancer, sdt_sparse_data_previous_real_element_id_get_f(locations, previous), previous);
}

// The moved dancer's heading at the range start along its path (facing mode 2): the
// first location key at or after the start and the key after it.
float path_heading_from(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t start)
{
    DT_DATA_HEADER_TYPE_STRUCT** locations = dt_data_field_hndl_get_f(dancer, KY_DATA_KIND_LOCATIONS);
    const int32_t first = sdt_sparse_data_equal_or_greater_real_element_id_get_f(locations, start);
    if (first < 0) return KYE_NO_HEADING;
    // Does not look back: with keys at 10, 20 and 30, a start of 12 gives 20 to 30. When the first
    // key found is also the last, the next id is negative and there is no heading.
    return segment_heading(dancer, first, sdt_sparse_data_next_real_element_id_get_f(locations, first));
}

// The turn about the vertical axis of the root joint at the frame, the dancer's facing
// included.
float root_heading(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    const int16_t root = skeleton ? sk_skeleton_root_joint_get_f(skeleton) : int16_t(0);
    QUATERNION q{1.0f, {0.0f, 0.0f, 0.0f}};
    drf_dancer_frame_joint_orientation_get(dancer, float(frame), root, &q, 1);
    coord3 angles{0.0f, 0.0f, 0.0f};
    qta_quat_to_angles(&angles, &q, kHeadingEulerOrder);
    return angles.y;
}

// The follow-on range: behind the pasted stretch to the destination's last key.
DT_SELECTION_TYPE_STRUCT follow_on_range(DT_DATA_HEADER_TYPE_STRUCT** destination, int32_t start)
{
    // Range ends are exclusive, so the last key needs the extra 1: a last key at 50 and a start of
    // 40 give 40 to 51.
    const int32_t end = ky_key_frame_last_key_get_f(destination) + 1;
    return DT_SELECTION_TYPE_STRUCT{start, end, start, end};
}

}  // namespace

// ---- the steps ----

bool adjust_timing_f(int32_t, const PSP_PASTE_PARAM_TYPE_STRUCT* parameters, int32_t destination_document,
                     DS_DANCE_SELECTION_TYPE_STRUCT** destination_selection, int32_t source_document,
                     DS_DANCE_SELECTION_TYPE_STRUCT** source_selection, DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT**)
{
    const float destination_rate = float(dn_dance_frame_rate_get_f(destination_document));
    float source_rate = float(dn_dance_frame_rate_get_f(source_document));
    // A clipboard without a rate has no time scale to convert from (and would divide by 0).
    if (source_rate <= 0.0f) return false;
    float factor = 1.0f;
    // A rate of 1 on either side counts as having no time scale, so the factor stays 1 and no
    // frames are converted.
    if (destination_rate == 1.0f)
        source_rate = 1.0f;
    else if (source_rate == 1.0f)
        source_rate = destination_rate;
    else if (source_rate != destination_rate)
        factor = destination_rate / source_rate;
    // Either side can give way. With a destination at 30 and a source at 15, the clipboard is
    // brought to 30 when adjust_clipboard is set; otherwise the destination is brought to 15.
    if (factor != 1.0f) {
        if (parameters->adjust_clipboard)
            de_dance_edit_frame_rate_change_e(source_document, source_selection, int32_t(destination_rate));
        else
            de_dance_edit_frame_rate_change_e(destination_document, destination_selection, int32_t(source_rate));
        if (em_error_occurred_f()) return false;
    }
    // A paste of some joints has to fill the selected stretch exactly, so the source is also
    // stretched or squeezed to its length. Empty selections on either side skip this.
    if (joint_subset(*parameters) && dn_dance_selection_size_get_f(source_selection) > 0 &&
        dn_dance_selection_size_get_f(destination_selection) > 0) {
        const int32_t source_length =
            dn_dance_selection_end_get_f(source_selection) - dn_dance_selection_start_get_f(source_selection);
        if (source_length == 0) return false;
        // Kept as a double so that the ratio below is not cut to a whole number: 60 destination
        // frames over 40 source frames give 1.5.
        const double destination_length = double(dn_dance_selection_end_get_f(destination_selection)) -
                                          dn_dance_selection_start_get_f(destination_selection);
        if (de_dance_edit_compress_expand_e(source_document, source_selection, destination_length / source_length,
                                            nullptr))
            return false;
    }
    return true;
}

// Scales the source keys in place, axis by axis, to suit the destination's figure. True also means
// that there was nothing to do: no location keys on one side, no axis asking for a scale, or
// factors that are all 1. Once an axis asks, a height of 0 on either figure fails the step, even
// if the axis brings its own factor.
bool selection_scale_to_match_f(int32_t stamp, const PSP_PASTE_PARAM_TYPE_STRUCT* parameters,
                                DT_DATA_HEADER_TYPE_STRUCT** destination,
                                const DT_SELECTION_TYPE_STRUCT* destination_range,
                                DT_DATA_HEADER_TYPE_STRUCT** source, const DT_SELECTION_TYPE_STRUCT* source_range,
                                bool mapped)
{
    if (!has_locations(destination) || !has_locations(source)) return true;
    const int16_t kinds[3] = {parameters->scale_x_kind, parameters->scale_y_kind, parameters->scale_z_kind};
    bool any = false;
    for (int16_t kind : kinds) any = any || kind == PSP_SCALE_BY_SIZE || kind == PSP_SCALE_BY_FACTOR;
    if (!any) return true;
    const float destination_height = dr_dancer_height_get_f(destination);
    const float source_height = dr_dancer_height_get_f(source);
    if (destination_height == 0.0f || source_height == 0.0f) return false;
    // Without a map the ratio is that of the heights: a destination of 180 and a source of 150
    // give 1.2. With one, the key frames of both ranges are taken into account too.
    const float ratio = mapped ? kys_key_frame_scale_get_f(source, destination, source_range, destination_range,
                                                           source_height, destination_height)
                               : destination_height / source_height;
    const float given[3] = {parameters->scale_x, parameters->scale_y, parameters->scale_z};
    float factor[3];
    for (int axis = 0; axis < 3; ++axis)
        factor[axis] = kinds[axis] == PSP_SCALE_BY_SIZE     ? ratio
                       : kinds[axis] == PSP_SCALE_BY_FACTOR ? given[axis]
                                                            : 1.0f;
    // Leaves the source keys untouched when scaling would change nothing.
    if (factor[0] == 1.0f && factor[1] == 1.0f && factor[2] == 1.0f) return true;
    kys_key_frame_selection_scale_e(source, stamp, source_range, factor[0], factor[1], factor[2], 0.0f, 0.0f, 0.0f);
    return !em_error_occurred_f();
}

// Shifts the moved dancer's range over the floor so that its first frame stands where the
// reference stands at the given frame. A reference at x = 10 and a start at x = 4 give a shift of
// 6. The height shift is fixed at 0, so a difference in altitude stays.
bool selection_translate_to_match_f(int32_t stamp, DT_DATA_HEADER_TYPE_STRUCT** reference, int32_t frame,
                                    DT_DATA_HEADER_TYPE_STRUCT** moved, const DT_SELECTION_TYPE_STRUCT* range)
{
    const float dx = drf_dancer_frame_value_get_f(reference, float(frame), DRF_CHANNEL_X) -
                     drf_dancer_frame_value_get_f(moved, float(range->selection_start), DRF_CHANNEL_X);
    const float dz = drf_dancer_frame_value_get_f(reference, float(frame), DRF_CHANNEL_Z) -
                     drf_dancer_frame_value_get_f(moved, float(range->selection_start), DRF_CHANNEL_Z);
    if (dx == 0.0f && dz == 0.0f) return true;
    if (!snapshot(reference, KY_DATA_KIND_LOCATIONS)) return false;
    kyt_key_frame_selection_translate_e(moved, stamp, range, dx, 0.0f, dz);
    return !em_error_occurred_f();
}

// Turns the moved dancer's range so that its heading at the start equals the reference's at f,
// pivoting on the reference's position at f. Callers translate first: the range then starts on the
// pivot and the turn leaves that point in place. The step can also add keys to the reference, and
// it keeps undo state for the reference only, so a caller that moves destination keys has to keep
// theirs itself.
bool selection_rotate_to_match_f(int32_t stamp, DT_DATA_HEADER_TYPE_STRUCT** reference, int32_t f, int32_t e,
                                 DT_DATA_HEADER_TYPE_STRUCT** moved, const DT_SELECTION_TYPE_STRUCT* range,
                                 char facing_mode)
{
    if (!has_locations(reference) || !has_locations(moved)) return true;
    const bool by_path = facing_mode == PSP_FACING_MODE_USE_PATH_DIRECTION;
    float reference_heading = by_path ? path_heading_at(reference, f, e) : KYE_NO_HEADING;
    // Each side falls back to its root joint by itself, so a path heading on one side may be
    // compared with a body heading on the other.
    if (reference_heading == KYE_NO_HEADING) reference_heading = root_heading(reference, f);
    float moved_heading = by_path ? path_heading_from(moved, range->selection_start) : KYE_NO_HEADING;
    if (moved_heading == KYE_NO_HEADING) moved_heading = root_heading(moved, range->selection_start);
    // A reference at 90 degrees and a moved dancer at 30 give a turn of 60. The difference is
    // passed on as it is, without being brought into a fixed range.
    const float d = reference_heading - moved_heading;
    if (d == 0.0f) return true;

    const float px = drf_dancer_frame_value_get_f(reference, float(f), DRF_CHANNEL_X);
    const float py = drf_dancer_frame_value_get_f(reference, float(f), DRF_CHANNEL_HEIGHT);
    const float pz = drf_dancer_frame_value_get_f(reference, float(f), DRF_CHANNEL_Z);
    // Has to come before the pinning below, which may add keys to both of these children.
    if (!snapshot(reference, KY_DATA_KIND_LOCATIONS) || !snapshot(reference, DT_DATA_KIND_KEY_TURNS)) return false;
    // Pin the reference's path up to its last pose before f.
    DT_DATA_HEADER_TYPE_STRUCT** angles = dt_data_field_hndl_get_f(reference, DT_DATA_KIND_KEY_BODY_ANGLES);
    // The last body pose before f, or -1 when there is none; then nothing needs pinning.
    const int32_t b = (f > 0 && angles) ? sdt_sparse_data_previous_real_element_id_get_f(angles, f) : -1;
    if (b >= 0) {
        for (int32_t kind : {int32_t(DT_DATA_KIND_KEY_TURNS), KY_DATA_KIND_LOCATIONS}) {
            DT_DATA_HEADER_TYPE_STRUCT** keys = dt_data_field_hndl_get_f(reference, kind);
            const int32_t last = keys ? sdt_sparse_data_previous_real_element_id_get_f(keys, f) : -1;
            // A key is added at b only where the last one is older. With f = 100, poses up to 90
            // and turns up to 60, turns get a key at 90, while locations already keyed at 90 are
            // left alone. A missing child counts as -1 and so also gets one.
            if (last < b && ky_key_frame_key_frame_e(reference, b, kind, stamp)) return false;
        }
    }
    kyr_key_frame_selection_rotate_e(moved, stamp, range, d, px, py, pz);
    return !em_error_occurred_f();
}

// Pastes whole poses of one dancer. The source keys are first fitted in place to the destination's
// start, then pasted, and the destination's later keys are then fitted to the end of the source. A
// step that fails stops the rest, with the earlier changes still made; the undo state is what can
// bring them back.
bool keyframes_paste_f(int32_t stamp, const PSP_PASTE_PARAM_TYPE_STRUCT* parameters, int32_t source_document,
                       DS_DANCE_SELECTION_TYPE_STRUCT** source_selection, int32_t destination_document,
                       DS_DANCE_SELECTION_TYPE_STRUCT** destination_selection,
                       DT_DATA_HEADER_TYPE_STRUCT** destination, const DT_SELECTION_TYPE_STRUCT* destination_range,
                       DT_DATA_HEADER_TYPE_STRUCT** source, const DT_SELECTION_TYPE_STRUCT* source_range,
                       DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active, JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                       bool mapping_needed)
{
    const int32_t length = source_range->selection_end - source_range->selection_start;
    const int32_t start = destination_range->selection_start;
    // Scaling comes first because it changes the distances in the path, and the translation has to
    // measure the scaled positions. The turn comes last, about the point where the start then
    // stands.
    if (!selection_scale_to_match_f(stamp, parameters, destination, destination_range, source, source_range,
                                    mapping_needed))
        return false;
    if (!parameters->location_absolute &&
        !selection_translate_to_match_f(stamp, destination, start, source, source_range))
        return false;
    if (parameters->facing_mode != PSP_FACING_MODE_ABSOLUTE &&
        !selection_rotate_to_match_f(stamp, destination, start, destination_range->selection_end, source,
                                     source_range, parameters->facing_mode))
        return false;
    // The keys behind the pasted stretch are moved and turned in place below; their
    // arrays are kept as they were, so that undo brings them back.
    if (parameters->facing_mode != PSP_FACING_MODE_ABSOLUTE &&
        (!snapshot(destination, KY_DATA_KIND_LOCATIONS) || !snapshot(destination, DT_DATA_KIND_KEY_TURNS)))
        return false;
    if (ky_key_frame_selection_paste_e(destination, stamp, destination_range, source, source_range, active, map) ||
        em_error_occurred_f())
        return false;

    // The keys behind the pasted stretch continue from where, and in the direction in
    // which, the pasted motion ends.
    const DT_SELECTION_TYPE_STRUCT follow = follow_on_range(destination, start + length);
    // With absolute facing the later keys keep their place and direction, even when the location
    // is relative.
    if (parameters->facing_mode != PSP_FACING_MODE_ABSOLUTE) {
        // The roles swap here: the source is now the reference and the destination's later keys
        // are moved. For a source range of 0 to 40 pasted at 100, source frame 40 is matched with
        // destination frame 140.
        const int32_t end = source_range->selection_end;
        if (!selection_translate_to_match_f(stamp, source, end, destination, &follow)) return false;
        // Passing end twice makes the range empty, so path_heading_at takes the segment arriving
        // at end, the direction in which the pasted motion leaves off.
        if (!selection_rotate_to_match_f(stamp, source, end, end, destination, &follow, parameters->facing_mode))
            return false;
    }
    // Snaps are carried over only if the active array asks for them, and after the later keys have
    // been settled; the figure is then snapped over the pasted stretch alone.
    if (ac_data_active_get_f(active, PSP_DATA_KIND_SNAP)) {
        snp_figure_snaps_map_e(source_document, source, destination_document, destination, start, start + length,
                               stamp, source_selection, destination_selection);
        if (em_error_occurred_f()) return false;
        snp_snap_figure_snap_e(destination_document, destination, start, start + length, stamp);
    }
    return !em_error_occurred_f();
}

// Pastes the chosen joints of one dancer and leaves the choice of joints and the active array as
// the caller's. The matching steps run only for the location, altitude and facing that were asked
// for. The joint orientations are separated in both dancers around the paste and united
// afterwards, and figures that differ go through a scratch dancer.
bool selected_joints_paste_f(int32_t stamp, const PSP_PASTE_PARAM_TYPE_STRUCT* parameters,
                             DT_DATA_HEADER_TYPE_STRUCT** destination,
                             const DT_SELECTION_TYPE_STRUCT* destination_range, DT_DATA_HEADER_TYPE_STRUCT** source,
                             const DT_SELECTION_TYPE_STRUCT* source_range, DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active,
                             JTS_JOINTS_SELECTION_TYPE_STRUCT** joints, JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    const int32_t start = destination_range->selection_start;
    // Altitude alone is reason enough to scale, as heights depend on the figure's size too.
    if ((parameters->location || parameters->altitude) &&
        !selection_scale_to_match_f(stamp, parameters, destination, destination_range, source, source_range,
                                    map != nullptr))
        return false;
    if (parameters->location && !parameters->location_absolute) {
        if (!snapshot(destination, KY_DATA_KIND_LOCATIONS)) return false;
        selection_translate_to_match_f(stamp, destination, start, source, source_range);
    }
    if (parameters->location && parameters->facing_mode != PSP_FACING_MODE_ABSOLUTE) {
        if (!snapshot(destination, KY_DATA_KIND_LOCATIONS) || !snapshot(destination, DT_DATA_KIND_KEY_TURNS))
            return false;
        selection_rotate_to_match_f(stamp, destination, start, destination_range->selection_end, source,
                                    source_range, parameters->facing_mode);
    }

    // The chosen joints are written into this copy, so the caller's array stays usable for the
    // next dancer.
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** working = active ? dt_data_duplicate_f(active) : ac_data_active_create_f();
    if (!working) return false;
    if (!snapshot(destination, DT_DATA_KIND_KEY_BODY_ANGLES)) {
        dt_data_dispose(working);
        return false;
    }

    DT_DATA_DIRECTORY_TYPE_STRUCT** source_skeleton = dr_dancer_skeleton_get_f(source);
    DT_DATA_DIRECTORY_TYPE_STRUCT** destination_skeleton = dr_dancer_skeleton_get_f(destination);
    const bool mapping = jtm_joint_mapping_needed_f(source_skeleton, destination_skeleton);
    JTS_JOINTS_SELECTION_TYPE_STRUCT** chosen = nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** from = nullptr;
    bool ok = true;
    if (mapping) {
        JTM_JOINTS_MAPS_TYPE_STRUCT** best = sjm_skeleton_joint_map_best_duplicate_get_f(source_skeleton,
                                                                                          destination_skeleton);
        chosen = best ? jts_joint_selection_create_f(destination_skeleton) : nullptr;
        // The choice names joints of the source's skeleton, while the paste works on the
        // destination's, so the choice goes through the same map as the motion.
        if (chosen) jtm_joints_selection_map_f(best, source_skeleton, joints, destination_skeleton, chosen);
        // A scratch dancer of the destination's figure holding the source motion carried
        // through the map.
        const DT_SELECTION_TYPE_STRUCT none{0, 0, 0, 0};
        from = chosen ? ky_key_frame_selection_duplicate_f(destination, 1, &none) : nullptr;
        if (from) {
            // The motion lands in the scratch dancer at its own frame numbers, so the source range
            // below also fits it.
            const DT_SELECTION_TYPE_STRUCT range = *source_range;
            if (ky_key_frame_selection_paste_e(from, stamp, &range, source, source_range, nullptr, best) ||
                em_error_occurred_f())
                ok = false;
        } else {
            ok = false;
        }
        if (best) dt_data_dispose(best);
    } else {
        // Both branches leave a handle of their own in chosen and from, so one clean-up at the end
        // serves both.
        chosen = dtr_data_reference_duplicate_f(joints);
        from = dtr_data_reference_duplicate_f(source);
    }

    DT_SELECTION_TYPE_STRUCT range = *source_range;
    // In the mapped case, ok still being true implies that both chosen and from exist.
    if (ok) {
        jts_joint_selection_to_data_active_array(chosen, destination_skeleton, working);
        chn_channels_orientation_separate_e(from, from);
        if (!em_error_occurred_f()) chn_channels_orientation_separate_e(destination, destination);
        ok = !em_error_occurred_f();
    }
    if (ok) {
        // The range is only ever lengthened, to reach the last frame of from: a source range of 0
        // to 40 with a last frame of 60 becomes 0 to 61. The follow-on start below is counted from
        // this longer range.
        const int32_t last = ky_key_frame_last_get_f(from) + 1;
        if (range.selection_end < last) range.selection_end = range.real_selection_end = last;
        if (ky_key_frame_selection_paste_e(destination, stamp, destination_range, from, &range, working, nullptr))
            ok = false;
        // Runs even after a failed paste, so the destination is not left with separated
        // orientations.
        chn_channels_orientation_unite_e(destination, destination);
        // The scratch dancer of the mapped case is disposed of below and need not be united.
        if (!mapping) chn_channels_orientation_unite_e(from, from);
        ok = ok && !em_error_occurred_f();
    }
    if (ok) {
        // Taken after the lengthening above, so that the later keys continue from the frame where
        // the motion handed to the paste ends.
        const int32_t end = range.selection_end;
        const DT_SELECTION_TYPE_STRUCT follow =
            follow_on_range(destination, start + (range.selection_end - range.selection_start));
        if (parameters->location && !parameters->location_absolute &&
            !selection_translate_to_match_f(stamp, from, end, destination, &follow))
            ok = false;
        if (ok && parameters->location && parameters->facing_mode != PSP_FACING_MODE_ABSOLUTE &&
            !selection_rotate_to_match_f(stamp, from, end, end, destination, &follow, parameters->facing_mode))
            ok = false;
    }
    // The clean-up runs on success and failure alike, and either handle may be null after a failed
    // mapping.
    if (from) dt_data_dispose(from);
    if (chosen) dt_data_dispose(chosen);
    dt_data_dispose(working);
    return ok && !em_error_occurred_f();
}

// ---- the paste ----

bool dep_dance_edit_paste_f(int32_t destination_document, DS_DANCE_SELECTION_TYPE_STRUCT** destination_selection,
                            int32_t source_document, DS_DANCE_SELECTION_TYPE_STRUCT** source_selection,
                            psp_paste_param_dir_type** parameters)
{
    if (!parameters || !source_selection || !destination_selection) return false;
    de_dance_edit_undo_data_set(destination_document, destination_selection, nullptr);
    // One stamp is passed to all steps and dancers, which marks their edits as one command.
    const int32_t stamp = dc_document_command_stamp_next_get_f(destination_document);

    PSP_PASTE_PARAM_TYPE_STRUCT** stored = psp_paste_params_get_f(parameters);
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = psp_data_active_array_get_f(parameters);
    if (!stored || !active) return false;
    PSP_PASTE_PARAM_TYPE_STRUCT work;
    // The steps may switch settings off while they run; working on a copy keeps the stored
    // parameters as they were.
    std::memcpy(&work, *stored, sizeof work);

    if (dn_dance_selection_count_get_f(destination_selection) == 0) {
        // Nothing to paste into: the source dancers join the destination dance.
        const bool fitted = adjust_timing_f(stamp, &work, destination_document, destination_selection,
                                            source_document, source_selection, active);
        if (fitted) de_dance_edit_dances_merge_e(destination_document, dn_dance_data_hndl_get_f(source_document));
        return fitted;
    }
    // Timing is settled before any dancer's range is read in the loop below.
    if (work.adjust_timing && !adjust_timing_f(stamp, &work, destination_document, destination_selection,
                                               source_document, source_selection, active))
        return false;
    const bool subset = joint_subset(work);
    if (subset) {
        const int32_t size = dn_dance_selection_size_get_f(destination_selection);
        const int32_t source_size = dn_dance_selection_size_get_f(source_selection);
        // A destination of at most one frame is a mere position, so it is widened to the source's
        // size: 1 against 40 becomes 40, while 10 against 40 stays 10.
        if (size <= 1 && size < source_size) dn_dance_selection_size_set(destination_selection, source_size);
    }

    const int32_t sources = dn_dancer_count_get_f(source_document);
    // True when there are more selected destination dancers than clipboard dancers, so that some
    // source is used more than once.
    const bool duplicate_sources = dn_dance_selection_count_get_f(destination_selection) > sources;
    int32_t longest = 0;
    int32_t next_source = 0;
    const int32_t destinations = dn_dancer_count_get_f(destination_document);
    for (int32_t j = 0; j < destinations && !em_error_occurred_f(); ++j) {
        DT_DATA_HEADER_TYPE_STRUCT** destination = dn_dancer_hndl_indexed_get_f(destination_document, j);
        DT_SELECTION_TYPE_STRUCT destination_range{0, 0, 0, 0};
        if (!destination || !entry_range(destination_selection, dr_dancer_id_get_f(destination), &destination_range))
            continue;
        if (sources <= 0) break;
        // Sources are dealt out in turn: 2 sources over 5 destinations give 0, 1, 0, 1, 0. Dancers
        // outside the destination selection use up no turn. A source outside its own selection
        // does, and its destination is then passed over.
        if (next_source == sources) next_source = 0;
        DT_DATA_HEADER_TYPE_STRUCT** source = dn_dancer_hndl_indexed_get_f(source_document, next_source++);
        DT_SELECTION_TYPE_STRUCT source_range{0, 0, 0, 0};
        if (!source || !entry_range(source_selection, dr_dancer_id_get_f(source), &source_range)) continue;
        // More destinations than clipboard dancers: each pastes from an unchanged copy,
        // as the matching steps change the source keys in place.
        DT_DATA_HEADER_TYPE_STRUCT** copy = nullptr;
        if (duplicate_sources) {
            copy = ky_key_frame_selection_duplicate_f(source, stamp, &source_range);
            if (!copy || em_error_occurred_f()) {
                if (copy) dt_data_dispose(copy);
                break;
            }
            source = copy;
        }
        // Remembered to move the selection past the longest pasted stretch at the end.
        longest = std::max(longest, source_range.selection_end - source_range.selection_start);

        DT_DATA_DIRECTORY_TYPE_STRUCT** source_skeleton = dr_dancer_skeleton_get_f(source);
        DT_DATA_DIRECTORY_TYPE_STRUCT** destination_skeleton = dr_dancer_skeleton_get_f(destination);
        const bool mapping_needed = jtm_joint_mapping_needed_f(source_skeleton, destination_skeleton);
        JTM_JOINTS_MAPS_TYPE_STRUCT** map =
            mapping_needed ? sjm_skeleton_joint_map_best_duplicate_get_f(source_skeleton, destination_skeleton)
                           : nullptr;
        // Failures are noted in these flags instead of returning at once, so that the map and the
        // copy are released first.
        bool go_on = true;
        bool no_joints = false;
        if (subset) {
            JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = nullptr;
            // A named group takes precedence over the stored joint selection.
            if (work.group_selection != PSP_NO_GROUP) {
                joints = jts_joint_selection_create_f(source_skeleton);
                if (joints) {
                    grs_group_selection_get_f(grs_group_selection_id_type(work.group_selection), source_skeleton,
                                              joints);
                    // A group without the root never moves, lifts or turns the figure.
                    if (!jts_joint_selection_get_f(joints, sk_skeleton_root_joint_get_f(source_skeleton))) {
                        // The active array stops the paste of these keys; clearing location and
                        // altitude in work also stops the scaling and matching steps of
                        // selected_joints_paste_f. Its turning depends on location too, so that
                        // flag covers it.
                        ac_data_active_set_e(active, KY_DATA_KIND_LOCATIONS, 0);
                        ac_data_active_set_e(active, KY_DATA_KIND_HEIGHTS, 0);
                        ac_data_active_set_e(active, DT_DATA_KIND_KEY_TURNS, 0);
                        work.location = work.altitude = work.facing = 0;
                    }
                }
            } else if (DT_DATA_HEADER_TYPE_STRUCT** stored_joints = psp_joints_selection_get_f(parameters)) {
                // Gives this loop a handle of its own, so the dispose below suits a stored
                // selection as well as a newly built group.
                joints = dtr_data_reference_duplicate_f(stored_joints);
            }
            if (!joints) {
                no_joints = true;
            } else {
                // Snaps are switched off for a paste of some joints, whatever the parameters say.
                ac_data_active_set_e(active, PSP_DATA_KIND_SNAP, 0);
                go_on = selected_joints_paste_f(stamp, &work, destination, &destination_range, source,
                                                &source_range, active, joints, map);
                dt_data_dispose(joints);
            }
        } else {
            go_on = keyframes_paste_f(stamp, &work, source_document, source_selection, destination_document,
                                      destination_selection, destination, &destination_range, source,
                                      &source_range, active, map, mapping_needed);
        }
        if (map) dt_data_dispose(map);
        if (copy) dt_data_dispose(copy);
        if (no_joints) return false;
        // A step that could not be done (a figure of no height cannot be scaled to
        // another) fails the paste: the caller reports it and records no command.
        if (!go_on) return false;
    }
    if (!em_error_occurred_f()) {
        // The destination selection ends up empty and further on by the longest source length:
        // from 100 with a longest stretch of 40 it goes to 140. After an error it is not moved.
        dn_dance_selection_size_set(destination_selection, 0);
        dn_dance_selection_move(destination_selection, longest);
    }
    return true;
}

// ---- the callers' helpers ----

void dep_paste_params_fix(psp_paste_param_dir_type** parameters)
{
    PSP_PASTE_PARAM_TYPE_STRUCT** record = parameters ? psp_paste_params_get_f(parameters) : nullptr;
    if (!record) return;
    PSP_PASTE_PARAM_TYPE_STRUCT& p = **record;
    // With shape switched off no joint choice may remain, or joint_subset would send the paste
    // down the route for chosen joints.
    if (!p.shape) {
        p.group_selection = PSP_NO_GROUP;
        p.selected_joints_only = 0;
    }
    // keyframes_paste_f looks only at the absolute settings, not at the location and facing flags,
    // so a flag that is off has to be turned into its absolute setting here.
    if (!p.location) p.location_absolute = 1;
    if (!p.facing) p.facing_mode = PSP_FACING_MODE_ABSOLUTE;
}

// Keeps the state of the children listed below for each selected dancer. It has to run before the
// paste, while they still hold the old keys, and with an undo bracket open.
bool dep_paste_undo_setup_f(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection, psp_paste_param_dir_type**)
{
    const int32_t count = dn_dancer_count_get_f(document);
    for (int32_t i = 0; i < count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        // A negative index means that the selection has no entry for this dancer.
        if (!dancer || dn_dance_selection_index_get_f(selection, dr_dancer_id_get_f(dancer)) < 0) continue;
        for (int32_t kind : {KY_DATA_KIND_LOCATIONS, KY_DATA_KIND_HEIGHTS, int32_t(DT_DATA_KIND_KEY_BODY_ANGLES),
                             int32_t(DT_DATA_KIND_KEY_TURNS), int32_t(DT_DATA_KIND_DANCER_NOTES), PSP_DATA_KIND_SNAP}) {
            snapshot(dancer, kind);
            if (em_error_occurred_f()) return false;
        }
        kye_key_frame_kind_destructive_compressable_set(dancer, PSP_DATA_KIND_SNAP);
    }
    return !em_error_occurred_f();
}

// Works out which frames a paste fills: the source's entries, shifted to the destination's start
// and given the destination's dancers. The result must be an existing selection, as it is written
// over.
void dep_frames_pasted_selection_get(DS_DANCE_SELECTION_TYPE_STRUCT** destination,
                                     DS_DANCE_SELECTION_TYPE_STRUCT** source,
                                     DS_DANCE_SELECTION_TYPE_STRUCT** result)
{
    if (!destination || !source || !result) return;
    if (dt_data_copy_e(source, result)) return;
    // The shift is an offset, not a target: a destination start of 100 and a source start of 20
    // move the entries by 80. Lengths and the gaps between entries stay.
    dn_dance_selection_move(result, dn_dance_selection_start_get_f(destination) - dn_dance_selection_start_get_f(source));
    // Only pairs of entries count: 3 destination and 2 source dancers give 2 entries, and surplus
    // source entries are cut off.
    const int32_t count = std::min(dn_dance_selection_count_get_f(destination), dn_dance_selection_count_get_f(result));
    if (dt_data_element_count_set_e(result, count)) return;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = dn_dance_selection_dancer_id_get_f(destination, i);
        // Overwrites only the start of the element, so the dancer id has to be its first field;
        // the frame range behind it stays the one taken from the source.
        std::memcpy(dt_data_element_index_ptr_get_f(result, i), &id, sizeof id);
    }
}
