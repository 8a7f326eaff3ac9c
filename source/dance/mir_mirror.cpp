// The mirror of a dancer's motion and its settings directory.
#include "mir_mirror.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "dc_documents.h"
#include "de_dance_edit.h"
#include "dn_dance.h"
#include "drf_dancer_frame.h"
#include "ds_dance_selection.h"
#include "dtd_dictionary.h"
#include "dt_data_ordered.h"
#include "dtu_undo.h"
#include "em_error_mgr.h"
#include "jtm_joint_maps.h"
#include "jts_joint_selection.h"
#include "ky_key_frame.h"
#include "pf_preferences.h"
#include "qt_euler.h"
#include "qt_quaternion.h"
#include "sjm_skeleton_joint_maps.h"
#include "sjv_joints_values.h"
#include "sk_skeleton.h"
#include "sk_skeleton_copy.h"
#include "snp_snap.h"

namespace {

// Closes a field table. The registered entry for a table holds just its name and a pointer, so the
// DTD_COUNT_END row is what marks where the fields stop.
constexpr dtd_field_entry_type end_entry = {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr};

// Describes the settings record to the data dictionary, one row per field with its count, type and
// name. The rows with count 3 hold one value per location entry, in the order of kEntryChannel: x,
// height, z.
const dtd_field_entry_type MIR_MIRROW_INFO_dtd_table[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {3, boolean_dtd_type, "boolean", "mirror_location", nullptr},
    {3, float_dtd_type, "float", "around", nullptr},
    {3, char_dtd_type, "mir_around_kind_type", "around_kind", nullptr},
    {3, boolean_dtd_type, "boolean", "adjust_following_location", nullptr},
    {1, boolean_dtd_type, "boolean", "mirror_snap", nullptr},
    {1, boolean_dtd_type, "boolean", "mirror_facing", nullptr},
    {1, boolean_dtd_type, "boolean", "mirror_joints", nullptr},
    {1, boolean_dtd_type, "boolean", "selected_joints_only", nullptr},
    {1, boolean_dtd_type, "boolean", "snap_rotate_z", nullptr},
    {1, char_dtd_type, "grs_group_selection_id_type", "group_selection", nullptr},
    end_entry,
};
const dtd_type_table_entry mir_type_tables[] = {
    {"MIR_MIRROW_INFO_ARRAY_TYPE", MIR_MIRROW_INFO_dtd_table},
};

// Serves both as the size a new record is created with and as the least size info_get accepts. If
// the struct grows, records stored at the old size count as damaged, and mir_mirror_default_get_f
// replaces them with the defaults.
constexpr int32_t kInfoSize = int32_t(sizeof(MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT));
constexpr int32_t kSkeletonKind = DT_DATA_KIND_SKELETON;
// Order code of the Euler angles the facing is read in; the second angle is the turn.
constexpr int16_t kFacingEulerOrder = 12;

// The channels of the three location entries: x, height, z.
constexpr int32_t kEntryChannel[3] = {DRF_CHANNEL_X, DRF_CHANNEL_VERTICAL, DRF_CHANNEL_Z};

// Gives a new record its starting values: snap, facing and joints are mirrored, no location entry
// is, and the joints are not limited to a selection or group.
void defaults_set(MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT* s)
{
    // Clearing starts after the data header, because the header already carries the size and kind
    // set when the element was added, and info_get relies on that size.
    std::memset(reinterpret_cast<char*>(s) + sizeof(DT_DATA_HEADER_TYPE_STRUCT), 0,
                sizeof *s - sizeof(DT_DATA_HEADER_TYPE_STRUCT));
    s->mirror_snap = 1;
    s->mirror_facing = 1;
    s->mirror_joints = 1;
    s->group_selection = MIR_NO_GROUP;
}

// A copy of the settings record, or false when the directory has no whole one.
bool info_get(mir_mirror_directory_hndl_type** directory, MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT* out)
{
    MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT** info = mir_mirror_info_hndl_get_f(directory);
    // A record shorter than the struct would be read past its end by the copy below, so it is
    // treated like a missing one.
    if (!info || (*info)->data_header.size < kInfoSize) return false;
    *out = **info;
    return true;
}

// Replaces the directory's child of the kind by the record (hold handed over).
bool child_replace(mir_mirror_directory_hndl_type** directory, int32_t kind, DT_DATA_HEADER_TYPE_STRUCT** record)
{
    // The record belongs to this function from the call on, so each failing path disposes it. A
    // null record usually comes from a failed duplicate, so a new error is reported just when none
    // is pending.
    if (!directory || !record) {
        dt_data_dispose(record);
        if (!em_error_occurred_f()) em_error_report_with_string("mir_mirror - record == NULL");
        return true;
    }
    // The old child goes first, because the getters look a child up by kind alone and two of one
    // kind would be ambiguous.
    if (DT_DATA_HEADER_TYPE_STRUCT** old = dt_data_field_hndl_get_f(directory, kind))
        dt_data_element_data_hndl_delete(directory, old);
    if (dt_data_element_hndl_insert_e(directory, record, -1)) {
        dt_data_dispose(record);
        return true;
    }
    return em_error_occurred_f();
}

// Saves the dancer's array of this kind for undo. The mirror writes through the "without undo"
// setters or straight into key memory, so this has to run before the first change to the array.
void snapshot(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind)
{
    dtu_data_undo_add_f(dancer, dt_data_field_hndl_get_f(dancer, kind));
}

// A frame counts when it has a body angles key or a turn key, since the facing depends on both the
// root joint's orientation and the turn.
bool is_orientation_key(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame)
{
    return drf_dancer_frame_is_key_f(dancer, frame, DT_DATA_KIND_KEY_BODY_ANGLES) ||
           drf_dancer_frame_is_key_f(dancer, frame, DT_DATA_KIND_KEY_TURNS);
}

// The joints the shape mirror takes: null for all; else a selection the caller disposes.
// `none` is set when nothing may be mirrored (a stored selection without its skeleton).
JTS_JOINTS_SELECTION_TYPE_STRUCT** shape_joints_get(const MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT& s,
                                                    mir_mirror_directory_hndl_type** settings,
                                                    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, bool* none)
{
    *none = false;
    // Null means every joint, which is why the case of nothing to mirror needs its own flag in
    // `none`.
    if (!s.selected_joints_only) return nullptr;
    // A group is resolved on the dancer's own skeleton, so it needs no joint map and takes
    // precedence over the stored selection. If the group cannot be resolved, the result is null
    // and all joints are mirrored.
    if (s.group_selection != MIR_NO_GROUP) {
        JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = jts_joint_selection_create_f(skeleton);
        if (joints && grs_group_selection_get_f(grs_group_selection_id_type(s.group_selection), skeleton, joints))
            return joints;
        jts_joint_selection_dispose(joints);
        return nullptr;
    }
    // A stored selection refers to joints of the skeleton it was made on. Without that skeleton
    // its joints cannot be matched to this dancer's, so nothing is mirrored rather than the wrong
    // joints.
    DT_DATA_HEADER_TYPE_STRUCT** stored = mir_mirror_joints_selected_get_f(settings);
    DT_DATA_DIRECTORY_TYPE_STRUCT** stored_skeleton = mir_mirror_joints_selected_skeleton_get_f(settings);
    if (!stored || !stored_skeleton) {
        *none = true;
        return nullptr;
    }
    // When both skeletons number their joints alike, a duplicate is enough. It is a duplicate and
    // not the stored selection itself because the caller disposes what it gets.
    if (!jtm_joint_mapping_needed_f(stored_skeleton, skeleton)) return jts_joint_selection_duplicate_f(stored);
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = jts_joint_selection_create_f(skeleton);
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = sjm_skeleton_joint_map_best_duplicate_get_f(stored_skeleton, skeleton);
    if (joints && map) jtm_joints_selection_map_f(map, stored_skeleton, stored, skeleton, joints);
    dt_data_dispose(map);
    return joints;
}

// The value a channel is mirrored from: the stored height for the height channel.
float mirrored_value_read(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int32_t channel)
{
    return drf_dancer_frame_value_get_f(dancer, float(frame),
                                        channel == DRF_CHANNEL_VERTICAL ? DRF_CHANNEL_HEIGHT : channel);
}

// Writes the reflection of d about `around` at the frame, when forced or a key.
bool frame_value_mirror(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int32_t channel, float around,
                        unsigned char force, float d)
{
    // Without force just existing keys are changed, so the mirror adds no keys. With force each
    // frame handed in becomes a key.
    if (!force && !drf_dancer_frame_value_is_key_f(dancer, frame, channel)) return em_error_occurred_f();
    // This is 2 * around - d: with around 2 and d 5 the distance is 3, and the result is 2 - 3 =
    // -1. Mirroring -1 about 2 gives 5 again.
    float value = around - (d - around);
    // A pinned dancer is lifted onto the floor again when drawn: the lift is not stored.
    if (channel == DRF_CHANNEL_VERTICAL) value -= drf_dancer_frame_floor_y_get_f(dancer, float(frame));
    return drf_dancer_frame_value_set_without_undo_e(dancer, frame, channel, value);
}

} // namespace

void mir_mirror_types_register()
{
    dtd_type_tables_register(mir_type_tables, int32_t(std::size(mir_type_tables)));
}

// ---- settings ----

mir_mirror_directory_hndl_type** mir_mirror_directory_create_f()
{
    mir_mirror_directory_hndl_type** directory = dt_data_directory_create_f(MIR_DATA_KIND_DIRECTORY);
    if (!directory) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** info =
        dt_data_element_add_without_template_f(directory, 0, MIR_DATA_KIND_INFO, kInfoSize, 0, 0);
    if (!info) {
        dt_data_dispose(directory);
        return nullptr;
    }
    defaults_set(reinterpret_cast<MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT*>(*info));
    return directory;
}

// Returns the settings directory held in the preferences, first replacing it when its record is
// missing or too short. The result belongs to the preferences, so callers do not dispose it.
mir_mirror_directory_hndl_type** mir_mirror_default_get_f()
{
    mir_mirror_directory_hndl_type** stored = pf_preferences_hndl_get_f(MIR_DATA_KIND_DIRECTORY);
    MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT whole;
    if (stored && info_get(stored, &whole)) return stored;
    // A missing or damaged set is replaced by the defaults.
    if (mir_mirror_directory_hndl_type** fresh = mir_mirror_directory_create_f()) {
        // The damaged set is removed before the fresh one is stored, so that the lookup by kind
        // cannot find it again.
        if (stored) dt_data_element_data_hndl_delete(pf_preferences_directory_hndl_get_f(), stored);
        pf_preferences_hndl_set_e(fresh);
        dt_data_dispose(fresh);
    }
    // Looked up again because `fresh` has been disposed and `stored` may have been deleted. If no
    // new set could be made, this returns whatever the preferences still hold, possibly null.
    return pf_preferences_hndl_get_f(MIR_DATA_KIND_DIRECTORY);
}

MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT** mir_mirror_info_hndl_get_f(mir_mirror_directory_hndl_type** directory)
{
    return directory ? reinterpret_cast<MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT**>(
                           dt_data_field_hndl_get_f(directory, MIR_DATA_KIND_INFO))
                     : nullptr;
}

DT_DATA_HEADER_TYPE_STRUCT** mir_mirror_joints_selected_get_f(mir_mirror_directory_hndl_type** directory)
{
    return directory ? dt_data_field_hndl_get_f(directory, JTS_DATA_KIND_JOINTS_SELECTION) : nullptr;
}

DT_DATA_DIRECTORY_TYPE_STRUCT** mir_mirror_joints_selected_skeleton_get_f(mir_mirror_directory_hndl_type** directory)
{
    return directory ? dt_data_field_hndl_get_f(directory, kSkeletonKind) : nullptr;
}

// Stores a duplicate, so the caller keeps its own selection. A null selection leaves the stored
// one in place. The skeleton it was made on must be set as well, since shape_joints_get mirrors no
// joints when either is missing.
bool mir_mirror_joints_selected_set_e(mir_mirror_directory_hndl_type** directory,
                                      DT_DATA_HEADER_TYPE_STRUCT** joint_selection)
{
    if (!joint_selection) return em_error_occurred_f();
    return child_replace(directory, JTS_DATA_KIND_JOINTS_SELECTION, jts_joint_selection_duplicate_f(joint_selection));
}

bool mir_mirror_joints_selected_skeleton_set_e(mir_mirror_directory_hndl_type** directory,
                                               DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    if (!skeleton) return em_error_occurred_f();
    return child_replace(directory, kSkeletonKind, sk_skeleton_hierarchy_duplicate_f(skeleton));
}

// ---- the mirror ----

float mir_mirror_dancer_around_value_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t start, int32_t end,
                                           int32_t frame, int32_t channel, char around_kind, float other)
{
    // Gives the value the reflection is taken about. With 1 at the start and 3 at the end, the
    // middle kind gives 2. An unknown kind gives 0, the origin. The dancer's values must still be
    // unmirrored when this is called, or the centre itself would have moved.
    switch (around_kind) {
    case MIR_AROUND_START: return drf_dancer_frame_value_get_f(dancer, float(start), channel);
    case MIR_AROUND_MIDDLE:
        return (drf_dancer_frame_value_get_f(dancer, float(start), channel) +
                drf_dancer_frame_value_get_f(dancer, float(end), channel)) /
               2.0f;
    case MIR_AROUND_END: return drf_dancer_frame_value_get_f(dancer, float(end), channel);
    case MIR_AROUND_CURRENT_FRAME: return drf_dancer_frame_value_get_f(dancer, float(frame), channel);
    case MIR_AROUND_OTHER: return other;
    default: return 0.0f;
    }
}

// Mirrors one channel at one frame, reading and writing in a single step and saving no snapshot.
// Over a range with force, the values have to be read ahead as mir_mirror_dancer_location_e does.
bool mir_mirror_frame_value_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int32_t channel, float around,
                              unsigned char force)
{
    return frame_value_mirror(dancer, frame, channel, around, force, mirrored_value_read(dancer, frame, channel));
}

void mir_mirror_dancer_keyframe_y(DT_DATA_HEADER_TYPE_STRUCT** dancer, const DT_SELECTION_TYPE_STRUCT* range)
{
    if (!dancer || !range) return;
    // The height keys made here are new: keep the array as it was first, so that undo
    // takes them away again.
    snapshot(dancer, KY_DATA_KIND_HEIGHTS);
    // Writes each keyed frame's height back as its own value, which turns it into an explicit
    // height key. mir_mirror_dancer_e calls this before the shape and facing change, so the
    // heights kept are those of the unmirrored dancer.
    for (int32_t f = range->selection_start; f < range->selection_end && !em_error_occurred_f(); ++f)
        if (drf_dancer_frame_value_is_key_f(dancer, f, DRF_CHANNEL_VERTICAL))
            drf_dancer_frame_value_set_without_undo_e(dancer, f, DRF_CHANNEL_HEIGHT,
                                                      drf_dancer_frame_value_get_f(dancer, float(f), DRF_CHANNEL_HEIGHT));
}

bool mir_mirror_dancer_location_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, const DT_SELECTION_TYPE_STRUCT* range,
                                  int32_t frame, mir_mirror_directory_hndl_type** settings, unsigned char force)
{
    MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT s;
    if (!dancer || !range || !info_get(settings, &s)) return em_error_occurred_f();
    // All three centres are fixed before the first write. Reading them during the loop would pick
    // up start, end or current frame values that had already been mirrored.
    float around[3];
    for (int e = 0; e < 3; ++e)
        around[e] = mir_mirror_dancer_around_value_get_f(dancer, range->selection_start, range->selection_end, frame,
                                                         kEntryChannel[e], s.around_kind[e], s.around[e]);
    // The x and z entries share the locations array while the height has its own, so either
    // horizontal entry saves the one and the height entry saves the other.
    if (s.mirror_location[0] || s.mirror_location[2]) snapshot(dancer, KY_DATA_KIND_LOCATIONS);
    if (s.mirror_location[1]) snapshot(dancer, KY_DATA_KIND_HEIGHTS);
    // Every value is read before any is written: a forced frame written first would
    // otherwise become a key that the frames after it interpolate toward.
    const int32_t start = range->selection_start;
    // The end frame is not included: a range of 10 to 20 gives 10 frames, 10 to 19. An inverted
    // range gives zero instead of a negative size for the vector.
    const int32_t count = std::max(0, range->selection_end - start);
    // Holds three values per frame, so entry e of frame start + i is at i * 3 + e. For the height
    // (e = 1) of the third frame (i = 2) that is index 7. Entries that are not mirrored stay 0 and
    // are not read.
    std::vector<float> values(size_t(count) * 3, 0.0f);
    for (int32_t i = 0; i < count; ++i)
        for (int e = 0; e < 3; ++e)
            if (s.mirror_location[e])
                values[size_t(i) * 3 + size_t(e)] = mirrored_value_read(dancer, start + i, kEntryChannel[e]);
    for (int32_t i = 0; i < count; ++i)
        for (int e = 0; e < 3; ++e)
            if (s.mirror_location[e] && frame_value_mirror(dancer, start + i, kEntryChannel[e], around[e], force,
                                                           values[size_t(i) * 3 + size_t(e)]))
                return true;
    return em_error_occurred_f();
}

// Finishes for the facing what the shape mirror began. That mirror takes no axis, so the axis
// makes its difference here: (1, 2, 3) reflected in x is (-1, 2, 3); a half turn about the
// vertical then gives (1, 2, -3), the reflection in z, and a half turn about z gives (1, -2, 3),
// the reflection in y.
bool mir_mirror_frame_facing_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, mir_axis_flags_type axis,
                               unsigned char)
{
    // Frames with neither kind of key are left alone even under force, whose parameter is unused
    // here.
    if (!is_orientation_key(dancer, frame)) return em_error_occurred_f();
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    if (!skeleton) return em_error_occurred_f();
    const int16_t root = sk_skeleton_root_joint_get_f(skeleton);
    const float t = drf_dancer_frame_value_get_f(dancer, float(frame), DRF_CHANNEL_TURN);
    if (axis.x || axis.z) {
        QUATERNION facing, twist, swing;
        drf_dancer_frame_joint_orientation_get(dancer, float(frame), root, &facing, 1);
        coord3 up{0.0f, 1.0f, 0.0f};
        // Splits the root's orientation into its rotation about the vertical and the rest. Just
        // the vertical part is converted to angles, so leaning or bending does not enter the angle
        // read below.
        qt_twist(&twist, &swing, &facing, &up);
        coord3 angles{0, 0, 0};
        qta_quat_to_angles(&angles, &twist, kFacingEulerOrder);
        const float a = angles.y;
        // The angle a cancels out, leaving -t for x and 180 - t for z. A turn of 30 becomes -30 or
        // 150, whatever the root's own angle is.
        const float turn = axis.x ? (a - t) + (-a) : (a - t) + (180.0f - a);
        if (drf_dancer_frame_value_set_without_undo_e(dancer, frame, DRF_CHANNEL_TURN, turn)) return true;
    }
    if (axis.y) {
        QUATERNION q, half_turn, r;
        drf_dancer_frame_joint_orientation_get(dancer, float(frame), root, &q, 0);
        // The half turn is given in radians here, while the turn channel above is in degrees.
        qt_rotatez(&half_turn, float(M_PI));
        qt_multiply(&r, &q, &half_turn);
        // Brings the product back to unit length, so that rounding does not build up in the stored
        // key when it is mirrored repeatedly.
        qt_normalize(&r);
        if (drf_dancer_frame_joint_orientation_set_without_undo_e(dancer, float(frame), root, &r, 0)) return true;
    }
    return em_error_occurred_f();
}

bool mir_mirror_dancer_facing_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, const DT_SELECTION_TYPE_STRUCT* range,
                                int32_t, mir_mirror_directory_hndl_type** settings, unsigned char force,
                                mir_axis_flags_type axis)
{
    MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT s;
    if (!dancer || !range || !info_get(settings, &s)) return em_error_occurred_f();
    snapshot(dancer, DT_DATA_KIND_KEY_TURNS);
    // The root's orientation is written just for the y axis, which mir_mirror_dancer_e passes when
    // the height entry is on. The other axes change turn keys alone.
    if (s.mirror_location[1]) snapshot(dancer, DT_DATA_KIND_KEY_BODY_ANGLES);
    // Gives body angles keys without a turn key one holding their present turn, before any turn is
    // mirrored. Otherwise such a frame would take its turn from neighbouring keys, some of them
    // already mirrored, and be mirrored from a wrong value in the loop below.
    if (s.mirror_location[0] || s.mirror_location[2]) {
        for (int32_t f = range->selection_start; f < range->selection_end; ++f)
            if (drf_dancer_frame_is_key_f(dancer, f, DT_DATA_KIND_KEY_BODY_ANGLES) &&
                !drf_dancer_frame_is_key_f(dancer, f, DT_DATA_KIND_KEY_TURNS) &&
                drf_dancer_frame_value_set_without_undo_e(
                    dancer, f, DRF_CHANNEL_TURN, drf_dancer_frame_value_get_f(dancer, float(f), DRF_CHANNEL_TURN)))
                return true;
    }
    for (int32_t f = range->selection_start; f < range->selection_end; ++f)
        if (mir_mirror_frame_facing_e(dancer, f, axis, force)) return true;
    return em_error_occurred_f();
}

bool mir_mirror_dancer_shape_mirror_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, const DT_SELECTION_TYPE_STRUCT* range,
                                      mir_mirror_directory_hndl_type** settings, unsigned char force, int32_t stamp)
{
    MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT s;
    if (!dancer || !range || !info_get(settings, &s)) return em_error_occurred_f();
    // Saved before the forced start key is added below, so that undo removes that key as well as
    // restoring the mirrored ones.
    snapshot(dancer, DT_DATA_KIND_KEY_BODY_ANGLES);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    DT_DATA_HEADER_TYPE_STRUCT** angles = dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_BODY_ANGLES);
    if (!skeleton || !angles) return em_error_occurred_f();
    bool none = false;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = shape_joints_get(s, settings, skeleton, &none);
    if (none) return em_error_occurred_f();
    const int32_t start = range->selection_start;
    // With force, a start frame without a key gets one from the pose the dancer has there, so that
    // the mirrored shape begins at the start of the range. Force adds no body angles keys at the
    // later frames.
    if (force && !drf_dancer_frame_is_key_f(dancer, start, DT_DATA_KIND_KEY_BODY_ANGLES)) {
        if (DT_DATA_HEADER_TYPE_STRUCT** pose = drf_dance_frame_joints_values_get_f(dancer, start)) {
            ky_key_frame_angles_assume_e(dancer, start, stamp, pose, joints);
            sjv_joints_values_dispose(pose);
        }
    }
    const int32_t joint_count = ky_key_frame_joint_count_get_f(dancer);
    // The keys hold as many orientations as the dancer's joint count, while the mirror works by
    // the skeleton's joints. Keys that hold more joints than the skeleton has are not touched.
    if (!em_error_occurred_f() && joint_count > 0 && joint_count <= skj_joint_count_get_f(skeleton)) {
        for (int32_t i = dt_data_element_next_get_f(angles, -1); i >= 0; i = dt_data_element_next_get_f(angles, i)) {
            char* element = dt_data_element_index_ptr_get_f(angles, i);
            int32_t id;
            std::memcpy(&id, element, sizeof id);
            // The id at the front of a key is its frame number. Each key is tested on its own and
            // the walk goes on past the range, so the loop does not depend on the keys being in
            // frame order.
            if (id < start || id >= range->selection_end) continue;
            // The orientations start 16 bytes into the key, after its leading fields, and are
            // mirrored in place. This offset has to follow the key's layout.
            sjv_joints_orientation_mirror(skeleton, reinterpret_cast<uq_quaternion*>(element + 16), joints);
        }
    }
    jts_joint_selection_dispose(joints);
    return em_error_occurred_f();
}

// Moves each snap in the range to the joint on the other side, so that a snap of the left hand
// becomes one of the right hand. The rest of the snap record is written back as it was read.
bool mir_mirror_dancer_snap_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, const DT_SELECTION_TYPE_STRUCT* range, int32_t,
                              mir_mirror_directory_hndl_type** settings, unsigned char)
{
    MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT s;
    if (!dancer || !range || !info_get(settings, &s) || !s.mirror_snap) return em_error_occurred_f();
    snapshot(dancer, SNP_DATA_KIND_SNAP);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    if (!skeleton) return em_error_occurred_f();
    for (int32_t f = range->selection_start; f < range->selection_end && !em_error_occurred_f(); ++f) {
        SNP_SNAP_INFO_TYPE_STRUCT info;
        // A joint id of -1 means that the frame's record snaps no joint, so there is nothing to
        // swap.
        if (!snp_snap_info_get_f(dancer, f, &info) || info.joint_id == -1) continue;
        if (!skj_skeleton_joint_valid_f(skeleton, info.joint_id)) continue;
        const int16_t twin = skj_joint_mirror_get_f(skeleton, info.joint_id);
        // A joint without a mirror twin keeps its snap unchanged.
        if (twin < 0) continue;
        info.joint_id = twin;
        snp_snap_info_set_f(dancer, f, &info, 0);
    }
    return em_error_occurred_f();
}

// Mirrors one dancer over the range: heights are keyed first, then shape and facing are reflected,
// then locations, then snaps. Any step that fails ends the work and returns true, with the earlier
// steps already applied.
bool mir_mirror_dancer_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, const DT_SELECTION_TYPE_STRUCT* range, int32_t frame,
                         mir_mirror_directory_hndl_type** settings, unsigned char force, int32_t stamp)
{
    MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT s;
    if (!dancer || !range || !info_get(settings, &s)) return em_error_occurred_f();
    if (s.mirror_location[1]) mir_mirror_dancer_keyframe_y(dancer, range);
    // Each location entry is one reflection: the shape and facing are reflected once per
    // entry set, and once about x when none is.
    const mir_axis_flags_type x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    // The entries add up. With x and z both on, a turn of 30 becomes -30 and then 180 - (-30) =
    // 210, a half turn from where it began, and the joints are mirrored twice. The last row
    // applies just when no location entry is set.
    const struct {
        bool on;
        mir_axis_flags_type axis;
    } reflections[] = {
        {bool(s.mirror_location[0]), x},
        {bool(s.mirror_location[2]), z},
        {bool(s.mirror_location[1]), y},
        {!s.mirror_location[0] && !s.mirror_location[1] && !s.mirror_location[2], x},
    };
    for (const auto& reflection : reflections) {
        if (!reflection.on) continue;
        if (s.mirror_joints && mir_mirror_dancer_shape_mirror_e(dancer, range, settings, force, stamp)) return true;
        if (s.mirror_facing && mir_mirror_dancer_facing_e(dancer, range, frame, settings, force, reflection.axis))
            return true;
    }
    // Runs once, outside the loop, because it handles all three entries itself. It follows the
    // shape mirror so that the floor height it subtracts is read from the mirrored pose.
    if (mir_mirror_dancer_location_e(dancer, range, frame, settings, force)) return true;
    return mir_mirror_dancer_snap_e(dancer, range, frame, settings, force);
}

bool mir_mirror_dance_e(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t frame,
                        mir_mirror_directory_hndl_type** settings, unsigned char force)
{
    if (!dn_dance_data_hndl_get_f(document)) {
        em_error_report_with_string("de_dance_edit_mirror_e - dance_hndl == NULL");
        return true;
    }
    // Taken once before the loop, so that the changes to all selected dancers carry the same stamp
    // and belong to one command.
    const int32_t stamp = dc_document_command_stamp_next_get_f(document);
    for (int32_t i = 0; i < dn_dancer_count_get_f(document); ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        if (!dancer) {
            em_error_report_with_string("de_dance_edit_mirror_e - dancer_hndl == NULL");
            return true;
        }
        int32_t start = 0, end = 0;
        // Dancers that are not in the selection are skipped; each of the others is mirrored over
        // its own frame range, and its start, middle and end centres come from that range.
        if (!dn_dance_selection_get_f(selection, dt_data_id_get_f(dancer), &start, &end)) continue;
        const DT_SELECTION_TYPE_STRUCT range{start, end, 0, 0};
        if (mir_mirror_dancer_e(dancer, &range, frame, settings, force, stamp)) return true;
    }
    dc_document_changed_set(document);
    de_dance_edit_undo_data_set(document, selection, nullptr);
    return em_error_occurred_f();
}
