// The snap engine: the 'SNap' settings record and its storage, the per-frame planted and
// attached snap, the range snap with adjust following, storing and clearing settings over
// a range, and the undo preparation of a snap edit.
#include "snp_snap.h"

#include <cstring>
#include <iterator>

#include "chn_channels.h"
#include "dn_dance.h"
#include "drf_dancer_frame.h"
#include "ds_dance_selection.h"
#include "dtd_dictionary.h"
#include "dtu_undo.h"
#include "em_error_mgr.h"
#include "kfd_key_frame_data.h"
#include "ky_key_frame.h"
#include "ky_key_range.h"
#include "kye_key_transform.h"
#include "qt_quaternion.h"
#include "sk_skeleton.h"

namespace {

// Closes each field table below. The tables are handed on as bare pointers without a length, so
// the end has to be marked inside the table itself.
constexpr dtd_field_entry_type end_entry = {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr};

const dtd_field_entry_type snp_COORD3_dtd_table[] = {
    {1, float_dtd_type, "float", "x", nullptr},
    {1, float_dtd_type, "float", "y", nullptr},
    {1, float_dtd_type, "float", "z", nullptr},
    end_entry,
};
const dtd_field_entry_type snp_QUATERNION_dtd_table[] = {
    {1, float_dtd_type, "float", "w", nullptr},
    {1, snp_COORD3_dtd_table, "COORD3", "axis", nullptr},
    end_entry,
};
// The record is stored as one block of bytes, and this table is what names its fields and their
// types. A field added to or moved in the record has to be repeated here.
const dtd_field_entry_type SNP_SNAP_INFO_dtd_table[] = {
    {1, boolean_dtd_type, "boolean", "snap_location_x", nullptr},
    {1, boolean_dtd_type, "boolean", "snap_location_y", nullptr},
    {1, boolean_dtd_type, "boolean", "snap_location_z", nullptr},
    {1, boolean_dtd_type, "boolean", "snap_rotate_x", nullptr},
    {1, boolean_dtd_type, "boolean", "snap_rotate_y", nullptr},
    {1, boolean_dtd_type, "boolean", "snap_rotate_z", nullptr},
    {1, boolean_dtd_type, "boolean", "adjust_following_location_x", nullptr},
    {1, boolean_dtd_type, "boolean", "adjust_following_location_y", nullptr},
    {1, boolean_dtd_type, "boolean", "adjust_following_location_z", nullptr},
    {1, boolean_dtd_type, "boolean", "automatic", nullptr},
    {1, boolean_dtd_type, "boolean", "keyframes_only", nullptr},
    {1, char_dtd_type, "char", "alignment", nullptr},
    {1, short_dtd_type, "skl_joint_id_type", "joint_id", nullptr},
    {1, snp_COORD3_dtd_table, "COORD3", "offset", nullptr},
    {1, snp_QUATERNION_dtd_table, "QUATERNION", "orientation", nullptr},
    {1, float_dtd_type, "float", "position_on_joint_axis", nullptr},
    {1, long_dtd_type, "long", "anchor_figure_id", nullptr},
    {1, short_dtd_type, "skl_joint_id_type", "anchor_joint_id", nullptr},
    {1, snp_COORD3_dtd_table, "COORD3", "anchor_offset", nullptr},
    end_entry,
};
const dtd_field_entry_type SNP_SNAP_INFO_ELEMENT_dtd_table[] = {
    {1, DT_ELEMENT_HEADER_TYPE_dtd_type, "DT_ELEMENT_HEADER_TYPE", "header", nullptr},
    {1, SNP_SNAP_INFO_dtd_table, "SNP_SNAP_INFO_TYPE", "snap_info", nullptr},
    end_entry,
};
const dtd_field_entry_type SNP_SNAP_INFO_ARRAY_dtd_table[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {1, KFD_HEADER_INFO_dtd_table, "KFD_KEY_FRAME_DATA_HEADER_INFO_TYPE", "header_info", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, SNP_SNAP_INFO_ELEMENT_dtd_table, "SNP_SNAP_INFO_ELEMENT_TYPE", "elements", nullptr},
    end_entry,
};
const dtd_type_table_entry snp_type_tables[] = {
    {"SNP_SNAP_INFO_ARRAY_TYPE", SNP_SNAP_INFO_ARRAY_dtd_table},
};

// Reading, writing and creating the snap array all pass this size, so the three have to keep using
// the same constant.
constexpr int32_t kSnapBytes = int32_t(sizeof(SNP_SNAP_INFO_TYPE_STRUCT));

// One flag is enough: the axes are not told apart. A figure snap then replaces the whole root
// orientation, and the undo set-up covers the body angles and turns as well.
bool rotates(const SNP_SNAP_INFO_TYPE_STRUCT& s)
{
    return s.snap_rotate_x || s.snap_rotate_y || s.snap_rotate_z;
}

// An exact test without tolerance: a displacement of 0.00001 still counts as movement and is
// passed on to later keys.
bool is_zero(const coord3& c)
{
    return c.x == 0.0f && c.y == 0.0f && c.z == 0.0f;
}

// The dancer's position: location and stored height at the whole frame, no floor lift.
coord3 position_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, double frame)
{
    // The fraction is cut off, so frame 12.7 reads the location and height stored for frame 12.
    const float f = float(int32_t(frame));
    coord3 p{0, 0, 0};
    drf_dancer_frame_location_get(dancer, f, &p.x, &p.z);
    drf_dancer_frame_altitude_get(dancer, f, &p.y);
    return p;
}

// The dancer's previous key before the frame among the given kinds; -1 when none or
// when the kinds cannot be chosen.
int32_t previous_key_of(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, const int32_t* kinds, int count,
                        bool next)
{
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = chn_channels_data_active_create_f(dancer);
    // The array made here belongs to this helper, which disposes of it once the search is done.
    // The kinds switched on in it limit which keys the search can stop at.
    if (!active) return -1;
    for (int i = 0; i < count; ++i) ac_data_active_set_e(active, kinds[i], 1);
    // With next set the search runs forward instead, so one helper serves both the next and the
    // previous lookup below.
    const int32_t key = next ? ky_key_frame_next_key_id_get_f(dancer, frame, active)
                             : ky_key_frame_previous_key_id_get_f(dancer, frame, active);
    dt_data_dispose(active);
    return key;
}

// Null stands both for no dancer and for a dancer that has no snap array yet. Nothing is created
// here, so lookups can use it without changing the dancer.
DT_DATA_HEADER_TYPE_STRUCT** snap_array(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    return dancer ? dt_data_field_hndl_get_f(dancer, SNP_DATA_KIND_SNAP) : nullptr;
}

// Writes the channels the settings snap, without undo; the error flag.
bool snapped_channels_write(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, const SNP_SNAP_INFO_TYPE_STRUCT& s,
                            const coord3& p)
{
    // True means failure. The axes are written one after another and the first failure stops the
    // rest, so x may already be changed when the height fails.
    if (s.snap_location_x && drf_dancer_frame_value_set_without_undo_e(dancer, frame, DRF_CHANNEL_X, p.x))
        return true;
    if (s.snap_location_y && drf_dancer_frame_value_set_without_undo_e(dancer, frame, DRF_CHANNEL_VERTICAL, p.y))
        return true;
    if (s.snap_location_z && drf_dancer_frame_value_set_without_undo_e(dancer, frame, DRF_CHANNEL_Z, p.z))
        return true;
    return em_error_occurred_f();
}

} // namespace

void snp_snap_types_register()
{
    dtd_type_tables_register(snp_type_tables, int32_t(std::size(snp_type_tables)));
}

// ---- settings and their storage ----

void snp_snap_info_initialize(SNP_SNAP_INFO_TYPE_STRUCT* settings)
{
    // The defaults plant a figure in the floor plane: x and z are snapped and later motion follows
    // in x and z, while the height and the rotation stay as they are.
    if (!settings) return;
    // Every byte is defined, keyframes_only and the alignment byte included: a stored
    // record must never carry whatever the caller's buffer held.
    std::memset(settings, 0, sizeof *settings);
    settings->snap_location_x = 1;
    settings->snap_location_z = 1;
    settings->adjust_following_location_x = 1;
    settings->adjust_following_location_z = 1;
    // With joint -1 the settings name no joint, and snp_snap_figure_frame_snap_e treats such a
    // frame as one without settings of its own.
    settings->joint_id = -1;
    // The identity rotation has to be set by hand, since the cleared bytes would leave a
    // quaternion of length 0, which is no rotation.
    settings->orientation = QUATERNION{1.0f, {0.0f, 0.0f, 0.0f}};
    // Figure -1 selects the planted snap against the dancer's own previous key. 0 would not do as
    // the empty value, because ids from 0 up are looked up as real figures.
    settings->anchor_figure_id = -1;
    settings->anchor_joint_id = -1;
}

bool snp_snap_info_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, SNP_SNAP_INFO_TYPE_STRUCT* settings)
{
    if (!settings || !snap_array(dancer)) return false;
    // The record is read into a local first, so the caller's settings stay untouched when the
    // frame has none. snp_snap_figure_frame_snap_e relies on this to keep the settings carried
    // from earlier frames.
    SNP_SNAP_INFO_TYPE_STRUCT found;
    if (kfd_key_frame_data_get_f(dancer, SNP_DATA_KIND_SNAP, frame, &found, SNP_DATA_TYPE_BYTES, kSnapBytes) !=
        KFD_RESULT_DONE)
        return false;
    *settings = found;
    return true;
}

bool snp_snap_info_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, SNP_SNAP_INFO_TYPE_STRUCT* settings,
                         int32_t)
{
    // True means success here, unlike the frame functions further down, where true reports an
    // error. An error already pending before the call also makes the result false.
    if (!dancer || !settings) return false;
    return kfd_key_frame_data_set_without_undo_f(dancer, SNP_DATA_KIND_SNAP, frame, settings, SNP_DATA_TYPE_BYTES,
                                                 kSnapBytes) == KFD_RESULT_DONE &&
           !em_error_occurred_f();
}

// Only body angle and turn keys count. A frame that has just a location key is not snapable, so
// with keyframes_only set it is cleared inside a range.
bool snp_snapable_keyframe_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame)
{
    return drf_dancer_frame_is_key_f(dancer, frame, DT_DATA_KIND_KEY_BODY_ANGLES) ||
           drf_dancer_frame_is_key_f(dancer, frame, DT_DATA_KIND_KEY_TURNS);
}

bool snp_snap_figure_selection_get_f(DS_DANCE_SELECTION_TYPE_STRUCT** selection, DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                     int32_t* start, int32_t* end)
{
    if (!selection || !dancer) return false;
    int32_t s = 0, e = 0;
    if (!dn_dance_selection_get_f(selection, dt_data_id_get_f(dancer), &s, &e)) return false;
    // The end is exclusive, as the loops over it run while f < to. A selection of a single point
    // is widened to one frame: 10 to 10 becomes 10 to 11.
    if (e <= s) e = s + 1;
    if (start) *start = s;
    if (end) *end = e;
    return true;
}

bool snp_snap_undo_setup_f(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                           SNP_SNAP_INFO_TYPE_STRUCT* settings)
{
    // Without settings the edit could touch anything, so null counts as rotating and all four
    // channel kinds are recorded.
    const bool with_rotation = !settings || rotates(*settings);
    for (int32_t i = 0; i < dn_dancer_count_get_f(dance) && !em_error_occurred_f(); ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(dance, i);
        if (!snp_snap_figure_selection_get_f(selection, dancer, nullptr, nullptr)) continue;
        int32_t kinds[4] = {KY_DATA_KIND_LOCATIONS, KY_DATA_KIND_HEIGHTS, DT_DATA_KIND_KEY_BODY_ANGLES,
                            DT_DATA_KIND_KEY_TURNS};
        // The order of the list matters: the first two kinds are location and height, which are
        // recorded for each selected dancer, and the last two are added only when rotation is
        // involved.
        for (int k = 0; k < (with_rotation ? 4 : 2); ++k)
            dtu_data_undo_add_f(dancer, dt_data_field_hndl_get_f(dancer, kinds[k]));
        // The array is created before it is recorded, so a dancer that is snapped for the first
        // time also has a handle to give to the undo.
        DT_DATA_HEADER_TYPE_STRUCT** snaps =
            kfd_key_frame_data_hndl_add_if_not_found_f(dancer, SNP_DATA_KIND_SNAP, SNP_DATA_TYPE_BYTES, kSnapBytes);
        if (!snaps) {
            if (!em_error_occurred_f()) em_error_report_with_string("snp_snap_undo_setup_f - snap_hndl == NULL");
            // The loop is left after the error has been reported, and the return below turns the
            // pending error into false.
            break;
        }
        dtu_data_undo_add_f(dancer, snaps);
        kye_key_frame_kind_destructive_compressable_set(dancer, SNP_DATA_KIND_SNAP);
    }
    return !em_error_occurred_f();
}

// Removes the snap settings together with the location keys and saved positions of the range,
// since a snap writes into those same channels. Heights go only when the caller asks;
// snp_snap_figure_snap_keys_set_f asks when the settings snap y.
bool snp_snap_data_clear_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from, int32_t to, unsigned char height,
                           int32_t stamp)
{
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = chn_channels_data_active_create_f(dancer);
    if (!active) return false;
    ac_data_active_set_e(active, KY_DATA_KIND_LOCATIONS, 1);
    ac_data_active_set_e(active, SNP_DATA_KIND_POSITIONS, 1);
    ac_data_active_set_e(active, SNP_DATA_KIND_SNAP, 1);
    if (height) ac_data_active_set_e(active, KY_DATA_KIND_HEIGHTS, 1);
    const DT_SELECTION_TYPE_STRUCT range{from, to, 0, 0};
    ky_key_frame_selection_clear(dancer, stamp, &range, active);
    dt_data_dispose(active);
    return true;
}

bool snp_snap_figure_snap_keys_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from, int32_t to,
                                     SNP_SNAP_INFO_TYPE_STRUCT* settings, int32_t stamp)
{
    if (!settings) return false;
    for (int32_t f = from; f < to; ++f) {
        // With keyframes_only set, the first and last frame of the range get settings whatever
        // keys they have. For 10 to 20, frames 10 and 19 are stored, frames 11 to 18 only where
        // they are snapable, and the others are cleared, so settings from an earlier edit do not
        // survive between them.
        if (settings->keyframes_only && f != from && f != to - 1 && !snp_snapable_keyframe_f(dancer, f)) {
            if (!snp_snap_data_clear_f(dancer, f, f + 1, settings->snap_location_y, stamp)) return false;
        } else if (!snp_snap_info_set_f(dancer, f, settings, stamp)) {
            return false;
        }
        if (em_error_occurred_f()) return false;
    }
    return true;
}

int32_t snp_snap_figure_next_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame,
                                   SNP_SNAP_INFO_TYPE_STRUCT* settings)
{
    DT_DATA_HEADER_TYPE_STRUCT** snaps = snap_array(dancer);
    // -1 means that there are no settings to find. The caller's settings are filled only for a
    // frame that was found, so the returned frame has to be checked before they are used.
    if (!snaps) return -1;
    const int32_t next = sdt_sparse_data_next_real_element_id_get_f(snaps, frame);
    if (next >= 0 && settings) snp_snap_info_get_f(dancer, next, settings);
    return next;
}

int32_t snp_snap_figure_previous_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame,
                                       SNP_SNAP_INFO_TYPE_STRUCT* settings)
{
    DT_DATA_HEADER_TYPE_STRUCT** snaps = snap_array(dancer);
    if (!snaps) return -1;
    const int32_t previous = sdt_sparse_data_previous_real_element_id_get_f(snaps, frame);
    if (previous >= 0 && settings) snp_snap_info_get_f(dancer, previous, settings);
    return previous;
}

int32_t snp_snap_next_keyframe_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, unsigned char)
{
    // Only location keys end the forward search, while the backward one below also stops at body
    // angle and turn keys.
    const int32_t kinds[] = {KY_DATA_KIND_LOCATIONS};
    return previous_key_of(dancer, frame, kinds, 1, true);
}

int32_t snp_snap_previous_keyframe_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, unsigned char)
{
    const int32_t kinds[] = {DT_DATA_KIND_KEY_BODY_ANGLES, KY_DATA_KIND_LOCATIONS, DT_DATA_KIND_KEY_TURNS};
    return previous_key_of(dancer, frame, kinds, 3, false);
}

// Returns the key frame data result, not an error flag: the caller compares it with
// KFD_RESULT_DONE. The saved position is what snp_snap_figure_frame_snap_e later measures the
// frame's displacement against.
int16_t snp_snap_figure_position_save_e(int32_t, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int32_t)
{
    const coord3 p = position_get(dancer, frame);
    return kfd_key_frame_data_set_without_undo_f(dancer, SNP_DATA_KIND_POSITIONS, frame, &p, SNP_DATA_TYPE_BYTES,
                                                 SNP_POSITION_BYTES);
}

// ---- the snap ----

void snp_snap_figure_frame_snap_position_get(int32_t, DT_DATA_HEADER_TYPE_STRUCT** dancer_a, double frame_a,
                                             int16_t joint_a, coord3* point_a, DT_DATA_HEADER_TYPE_STRUCT** dancer_b,
                                             double frame_b, int16_t joint_b, coord3* point_b, coord3* out)
{
    // Finds where dancer a has to stand so that its point falls on dancer b's point. Nothing is
    // moved, and out is left unwritten when a pointer is null.
    if (!out || !point_a || !point_b) return;
    coord3 wb{0, 0, 0}, wa{0, 0, 0};
    drf_dancer_frame_joint_position_get(dancer_b, float(frame_b), joint_b, point_b, &wb);
    drf_dancer_frame_joint_position_get(dancer_a, float(frame_a), joint_a, point_a, &wa);
    // The point's distance from the dancer's own location is kept and taken off the target, which
    // holds as long as the pose does not change. With the location at x 2, the point at 2.5 and
    // the target at 4, the result is 4 - (2.5 - 2) = 3.5.
    const coord3 la = position_get(dancer_a, frame_a);
    *out = {wb.x - (wa.x - la.x), wb.y - (wa.y - la.y), wb.z - (wa.z - la.z)};
}

void snp_snap_figure_frame_local_offset_get(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer_a, double frame_a,
                                            int16_t joint_a, coord3* point_a, DT_DATA_HEADER_TYPE_STRUCT** dancer_b,
                                            double frame_b, int16_t joint_b, coord3* point_b, coord3* out)
{
    if (!out) return;
    // Out holds the unrotated position from here on. The early returns below leave it that way,
    // for instance for a joint without a parent.
    snp_snap_figure_frame_snap_position_get(dance, dancer_a, frame_a, joint_a, point_a, dancer_b, frame_b, joint_b,
                                            point_b, out);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer_a);
    if (!skeleton || !skj_skeleton_joint_valid_f(skeleton, joint_a)) return;
    int16_t parent = -1;
    if (skj_joint_parent_get_e(skeleton, joint_a, &parent) || parent < 0) return;
    QUATERNION q;
    if (!drf_dancer_frame_joint_total_xfms_get_f(dancer_a, frame_a, parent, &q)) return;
    QUATERNION qi;
    // The inverse of the parent's total rotation takes the result from world axes into the parent
    // joint's axes.
    qt_invert(&qi, &q);
    // The input is copied because the result is written over out.
    coord3 in = *out;
    qt_xformi(&qi, &q, out, 1, &in);
}

bool snp_snap_figure_frame_snap_to_joint_position_get_f(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                        int32_t frame, int32_t, coord3& out,
                                                        SNP_SNAP_INFO_TYPE_STRUCT& settings)
{
    int32_t previous = snp_snap_previous_keyframe_get_f(dancer, frame, 0);
    // Without an earlier key, frame 0 serves as the reference.
    if (previous < 0) previous = 0;
    // Frame 0 has nothing before it to be planted against, so the dancer keeps its present
    // position.
    if (frame <= 0) {
        out = position_get(dancer, frame);
        return true;
    }
    coord3 point = settings.offset;
    // A value other than 0 places the point along the joint by scaling its geometry offset: 0.5
    // halves each coordinate. At 0 the stored offset is used as it is.
    if (settings.position_on_joint_axis != 0.0f) {
        skj_joint_offset_from_geometry_get(ky_key_frame_skeleton_get_f(dancer), settings.joint_id, &point);
        point = {point.x * settings.position_on_joint_axis, point.y * settings.position_on_joint_axis,
                 point.z * settings.position_on_joint_axis};
    }
    coord3 same = point;
    // The same joint point is compared at two frames of one dancer. If it was at x 1.0 at the
    // previous key and is at 1.3 now with the location at 0.8, the result is 1.0 - (1.3 - 0.8) =
    // 0.5, which takes the figure back by 0.3.
    snp_snap_figure_frame_snap_position_get(dance, dancer, frame, settings.joint_id, &point, dancer, previous,
                                            settings.joint_id, &same, &out);
    // Stored heights leave the floor lift out, so the difference between the two frames is added.
    // A lift of 0.2 at the previous key and 0.05 here raises the result by 0.15.
    out.y += drf_dancer_frame_floor_y_get_f(dancer, float(previous)) - drf_dancer_frame_floor_y_get_f(dancer, float(frame));
    return true;
}

bool snp_snap_figure_frame_snap_to_figure_position_get_f(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                         int32_t frame, int32_t stamp, coord3& out,
                                                         SNP_SNAP_INFO_TYPE_STRUCT& settings)
{
    DT_DATA_HEADER_TYPE_STRUCT** anchor =
        settings.anchor_figure_id >= 0 ? dn_dancer_hndl_get_f(dance, settings.anchor_figure_id) : nullptr;
    // False tells the caller to write no position. It is given when the anchor figure, its
    // skeleton or its joint cannot be found.
    if (!anchor) return false;
    DT_DATA_DIRECTORY_TYPE_STRUCT** anchor_skeleton = ky_key_frame_skeleton_get_f(anchor);
    if (!anchor_skeleton || !skj_skeleton_joint_valid_f(anchor_skeleton, settings.anchor_joint_id)) return false;
    if (rotates(settings)) {
        QUATERNION own, q;
        if (!drf_dancer_frame_joint_total_xfms_get_f(dancer, frame, settings.joint_id, &own)) return false;
        if (!drf_dancer_frame_joint_total_xfms_get_f(anchor, frame, settings.anchor_joint_id, &q)) return false;
        // The turn is zeroed so that the root orientation set below carries the whole rotation.
        // The anchor's rotation has already been read by then, so this write cannot affect it.
        drf_dancer_frame_value_set(dancer, frame, DRF_CHANNEL_TURN, 0.0f, stamp);
        // The settings are packed: their quaternion and points are read through copies.
        QUATERNION orientation = settings.orientation;
        QUATERNION root;
        // The stored orientation is relative to the anchor joint, so it is combined with that
        // joint's total rotation at this frame. The product goes to the root joint, not to the
        // snapped joint.
        qt_multiply(&root, &orientation, &q);
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
        drf_dancer_frame_joint_orientation_set_e(dancer, float(frame), sk_skeleton_root_joint_get_f(skeleton), &root,
                                                 stamp);
    }
    coord3 offset = settings.offset;
    coord3 anchor_offset = settings.anchor_offset;
    // This has to follow the rotation, because a new root orientation moves the snapped point
    // relative to the dancer's location.
    snp_snap_figure_frame_snap_position_get(dance, dancer, frame, settings.joint_id, &offset, anchor, frame,
                                            settings.anchor_joint_id, &anchor_offset, &out);
    out.y += drf_dancer_frame_floor_y_get_f(anchor, float(frame)) - drf_dancer_frame_floor_y_get_f(dancer, float(frame));
    return true;
}

bool snp_snap_figure_adjust_frame_e(int32_t, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int32_t,
                                    coord3* offset, SNP_SNAP_INFO_TYPE_STRUCT* settings)
{
    // True means an error is pending. A zero displacement ends here, which leaves the frames
    // before the first snap of a range as they were.
    if (!offset || !settings || is_zero(*offset)) return em_error_occurred_f();
    const coord3 p = position_get(dancer, frame);
    // Only frames that already have a key are shifted, so the correction adds no keys to the
    // motion. The x key stands for both floor axes, while the height is tested on its own.
    const bool location_key = drf_dancer_frame_value_is_key_f(dancer, frame, DRF_CHANNEL_X);
    if (settings->adjust_following_location_x && location_key &&
        drf_dancer_frame_value_set_without_undo_e(dancer, frame, DRF_CHANNEL_X, p.x + offset->x))
        return true;
    if (settings->adjust_following_location_y && drf_dancer_frame_value_is_key_f(dancer, frame, DRF_CHANNEL_VERTICAL) &&
        drf_dancer_frame_value_set_without_undo_e(dancer, frame, DRF_CHANNEL_VERTICAL, p.y + offset->y))
        return true;
    if (settings->adjust_following_location_z && location_key &&
        drf_dancer_frame_value_set_without_undo_e(dancer, frame, DRF_CHANNEL_Z, p.z + offset->z))
        return true;
    return em_error_occurred_f();
}

bool snp_snap_figure_frame_snap_e(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int32_t stamp,
                                  coord3* offset, SNP_SNAP_INFO_TYPE_STRUCT* settings)
{
    if (!offset || !settings) return em_error_occurred_f();
    SNP_SNAP_INFO_TYPE_STRUCT own;
    // A frame without settings, or with no joint named, is shifted by the displacement of the last
    // snapped frame instead, using the settings that came with it.
    if (!snp_snap_info_get_f(dancer, frame, &own) || own.joint_id == -1)
        return snp_snap_figure_adjust_frame_e(dance, dancer, frame, stamp, offset, settings);
    *settings = own;
    coord3 p{0, 0, 0};
    bool write = true;
    if (own.anchor_figure_id == -1) {
        snp_snap_figure_frame_snap_to_joint_position_get_f(dance, dancer, frame, stamp, p, own);
        // Asked again because the position lookup replaces a missing key by frame 0, and here
        // nothing is to be pinned when there is none.
        const int32_t previous = snp_snap_previous_keyframe_get_f(dancer, frame, 0);
        if (previous >= 0) {
            // The previous key is pinned to its interpolated values, so moving this
            // frame does not move the point it is measured against.
            if (own.snap_location_x) drf_dancer_frame_key_frame(dancer, previous, DRF_CHANNEL_X);
            if (own.snap_location_y) drf_dancer_frame_key_frame(dancer, previous, DRF_CHANNEL_HEIGHT);
            if (own.snap_location_z) drf_dancer_frame_key_frame(dancer, previous, DRF_CHANNEL_Z);
        }
    } else {
        write = snp_snap_figure_frame_snap_to_figure_position_get_f(dance, dancer, frame, stamp, p, own);
    }
    if (em_error_occurred_f()) return true;
    if (write && snapped_channels_write(dancer, frame, own, p)) return true;
    coord3 saved;
    // The displacement is read back from the channels instead of being taken from the computed
    // position, so an axis that was not snapped adds nothing. Saved at x 1.0 and now at 1.25 gives
    // 0.25. Without a saved position the displacement is zero.
    if (kfd_key_frame_data_get_f(dancer, SNP_DATA_KIND_POSITIONS, frame, &saved, SNP_DATA_TYPE_BYTES,
                                 SNP_POSITION_BYTES) == KFD_RESULT_DONE) {
        const coord3 now = position_get(dancer, frame);
        *offset = {now.x - saved.x, now.y - saved.y, now.z - saved.z};
    } else {
        *offset = {0, 0, 0};
    }
    return em_error_occurred_f();
}

bool snp_snap_figure_snap_e(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t from, int32_t to,
                            int32_t stamp)
{
    if (!dancer) return false;
    // Every displacement is measured against the motion as it was before any frame moved.
    for (int32_t f = from; f < to; ++f) {
        // A failure leaves the loop instead of the function, so the positions saved so far are
        // still deleted at the end. The pending error keeps the later steps from running.
        if (snp_snap_figure_position_save_e(dance, dancer, f, stamp) != KFD_RESULT_DONE || em_error_occurred_f()) {
            if (!em_error_occurred_f()) em_error_report_with_string("snp_snap_figure_snap_e - positions not saved");
            break;
        }
    }
    // Displacement and settings live across the whole loop: each snapped frame replaces them, and
    // each frame without settings uses them.
    coord3 offset{0, 0, 0};
    SNP_SNAP_INFO_TYPE_STRUCT settings;
    snp_snap_info_initialize(&settings);
    for (int32_t f = from; f < to && !em_error_occurred_f(); ++f)
        if (snp_snap_figure_frame_snap_e(dance, dancer, f, stamp, &offset, &settings)) break;
    if (!em_error_occurred_f() && !is_zero(offset)) {
        // The last displacement is carried to the motion after the range, but only on the axes
        // that the latest settings let follow.
        if (!settings.adjust_following_location_x) offset.x = 0;
        if (!settings.adjust_following_location_y) offset.y = 0;
        if (!settings.adjust_following_location_z) offset.z = 0;
        // The end is exclusive, hence the 1 added to the last key. With to at 20 and the last key
        // at 50, keys from 20 up to 50 move; with the last key at 18 the range is empty and the
        // step is skipped.
        const DT_SELECTION_TYPE_STRUCT later{to, ky_key_frame_last_key_get_f(dancer) + 1, 0, 0};
        if (later.selection_end > later.selection_start)
            kyt_key_frame_selection_translate_e(dancer, stamp, &later, offset.x, offset.y, offset.z);
    }
    // The saved positions serve only this one run and are removed after an error too, so the next
    // snap starts from fresh ones.
    if (DT_DATA_HEADER_TYPE_STRUCT** positions = dt_data_field_hndl_get_f(dancer, SNP_DATA_KIND_POSITIONS))
        dt_data_element_data_hndl_delete(dancer, positions);
    return !em_error_occurred_f();
}

bool snp_snap_animation_snap_e(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t stamp)
{
    for (int32_t i = 0; i < dn_dancer_count_get_f(dance); ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(dance, i);
        int32_t from = 0, to = 0;
        if (!snp_snap_figure_selection_get_f(selection, dancer, &from, &to)) continue;
        // The first dancer that fails ends the run, and dancers already snapped keep their changes
        // here. True means success, as in snp_snap_figure_snap_e.
        if (!snp_snap_figure_snap_e(dance, dancer, from, to, stamp)) return false;
    }
    return !em_error_occurred_f();
}

bool snp_snap_animation_snap_info_get_f(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                        SNP_SNAP_INFO_TYPE_STRUCT* settings)
{
    for (int32_t i = 0; i < dn_dancer_count_get_f(dance); ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(dance, i);
        int32_t from = 0;
        if (!snp_snap_figure_selection_get_f(selection, dancer, &from, nullptr)) continue;
        // Only the first selected dancer is asked, at the first frame of its selection. If it has
        // no settings there the answer is false, even when another selected dancer has some.
        return snp_snap_info_get_f(dancer, from, settings);
    }
    return false;
}
