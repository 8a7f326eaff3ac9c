// Walk frames to keys of a dancer.
#include "loco_walk_keys.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "drf_dancer_frame.h"
#include "em_error_mgr.h"
#include "hms_human_skeleton.h"
#include "jtm_joint_maps.h"
#include "ky_key_frame.h"
#include "mx_matrix.h"
#include "qt_euler.h"
#include "qt_quaternion.h"
#include "sjm_skeleton_joint_maps.h"
#include "sjv_joints_values.h"
#include "skj_joint_data.h"
#include "st_strings.h"
#include "uq_quaternion.h"

namespace {

constexpr double kDegreesToRadians = 0.01745329252133956;
constexpr float kQuarterTurn = 1.5707964f;   // the walk's x axis onto the dancer's forward

// Which walk fields a joint takes.
enum joint_kind : uint8_t {
    kNone, kPelvis, kCervical, kRightShoulder, kLeftShoulder, kRightElbow, kLeftElbow, kThorax, kLumbar,
    kRightHip, kLeftHip, kRightKnee, kLeftKnee, kRightAnkle, kLeftAnkle, kRightToes, kLeftToes,
};

struct joint_row {
    joint_kind kind;
    int8_t index;   // the vertebra for the spine rows, counted from 0
};

// A spine name "<prefix>_<k>" with k in 1..count.
bool spine_index(const char* name, const char* prefix, int count, int8_t* index)
{
    size_t length = std::strlen(prefix);
    if (std::strncmp(name, prefix, length) != 0 || name[length] != '_') return false;
    char* end = nullptr;
    long k = std::strtol(name + length + 1, &end, 10);
    // Rejects a name with no digits, with text after the number, or with a vertebra outside
    // 1..count. *index is written on success alone: with count 7, "cervical_7" gives 6, while
    // "cervical_8" and "cervical_3x" fail.
    if (end == name + length + 1 || *end != 0 || k < 1 || k > count) return false;
    *index = int8_t(k - 1);
    return true;
}

// Tries the exact names first, then the numbered spine names. A failed spine_index leaves
// row.index at 0, so the attempts can share one row: "lumbar_2" ends as {kLumbar, 1}, an unmatched
// name as {kNone, 0}.
joint_row joint_row_of(const char* name)
{
    static const struct {
        const char* name;
        joint_kind kind;
    } fixed[] = {
        {"pelvis", kPelvis},           {"right shoulder", kRightShoulder}, {"left shoulder", kLeftShoulder},
        {"right elbow", kRightElbow},  {"left elbow", kLeftElbow},         {"right hip", kRightHip},
        {"left hip", kLeftHip},        {"right knee", kRightKnee},         {"left knee", kLeftKnee},
        {"right ankle", kRightAnkle},  {"left ankle", kLeftAnkle},         {"right toes", kRightToes},
        {"left toes", kLeftToes},
    };
    for (const auto& row : fixed)
        if (std::strcmp(name, row.name) == 0) return joint_row{row.kind, 0};
    joint_row row{kNone, 0};
    if (spine_index(name, "cervical", 7, &row.index)) row.kind = kCervical;
    else if (spine_index(name, "thorax", 12, &row.index)) row.kind = kThorax;
    else if (spine_index(name, "lumbar", 5, &row.index)) row.kind = kLumbar;
    return row;
}

// Takes the first angle from -90 degrees and negates the other two: {-100, 5, 3} becomes (10, -5,
// -3). Results of exactly -180 in x or 180 in z are replaced by 0.
coord3 ankle_angles(const float* ankle)
{
    float x = -90 - ankle[0];
    float z = -ankle[2];
    return coord3{x == -180 ? 0.0f : x, -ankle[1], z == 180 ? 0.0f : z};
}

// Works in degrees. Hips, knees and toes change sign, shoulders and elbows do not. k needs no
// check because spine_index keeps it below 7, 12 or 5 for the three spine kinds.
coord3 row_angles(joint_row row, const walk_data& w)
{
    int k = row.index;
    switch (row.kind) {
    case kPelvis: return coord3{0, -w.pelvis_rotation, w.pelvis_list};
    case kCervical: return coord3{w.cervical_x[k], w.cervical_y[k], 0};
    case kRightShoulder: return coord3{w.right_shoulder[0], w.right_shoulder[1], w.right_shoulder[2]};
    case kLeftShoulder: return coord3{w.left_shoulder[0], w.left_shoulder[1], w.left_shoulder[2]};
    case kRightElbow: return coord3{w.right_elbow, 0, 0};
    case kLeftElbow: return coord3{w.left_elbow, 0, 0};
    case kThorax: return coord3{0, w.thorax_y[k], 0};
    case kLumbar: return coord3{w.lumbar_x[k], w.lumbar_y[k], w.lumbar_z[k]};
    case kRightHip: return coord3{-w.right_hip[0], -w.right_hip[1], -w.right_hip[2]};
    case kLeftHip: return coord3{-w.left_hip[0], -w.left_hip[1], -w.left_hip[2]};
    case kRightKnee: return coord3{-w.right_knee, 0, 0};
    case kLeftKnee: return coord3{-w.left_knee, 0, 0};
    case kRightAnkle: return ankle_angles(w.right_ankle);
    case kLeftAnkle: return ankle_angles(w.left_ankle);
    case kRightToes: return coord3{-w.right_toes, 0, 0};
    case kLeftToes: return coord3{-w.left_toes, 0, 0};
    case kNone: break;
    }
    return coord3{0, 0, 0};
}

// The joint's orientation from its angles: the pelvis turns about X, then Y, then Z;
// every other joint about Z, then Y, then X.
uq_quaternion joint_orientation(joint_kind kind, const coord3& angles)
{
    float m[4][4];
    // Builds on a pushed identity so that nothing already on the matrix stack enters the result;
    // the pop restores the caller's matrix. The second argument of mx_rotate is the axis, 0 to 2
    // for x to z.
    mx_push();
    mx_identity();
    if (kind == kPelvis) {
        mx_rotate(angles.x, 0);
        mx_rotate(angles.y, 1);
        mx_rotate(angles.z, 2);
    } else {
        mx_rotate(angles.z, 2);
        mx_rotate(angles.y, 1);
        mx_rotate(angles.x, 0);
    }
    mx_get(m);
    mx_pop();
    quaternion q;
    mx_to_qt(&q, m);
    qt_normalize(&q);
    uq_quaternion unit;
    uq_convert_float_to_unit(&unit, &q);
    return unit;
}

// With `important` zero each frame is keyed. Otherwise the first, the last and the gait model's
// event frames are; an event frame at or past n is never reached.
bool keyed_frame(int32_t i, int32_t n, uint8_t important)
{
    if (!important) return true;
    return i == 0 || i == n - 1 || i == gtm::frnum_endsw1 / 2 || i == gtm::frnum_endsw1 || i == gtm::frnum_endsw2 ||
           i == gtm::frnum_endds;
}

} // namespace

coord3 loco_joint_angles_get(const char* internal_name, const walk_data& frame)
{
    return row_angles(joint_row_of(internal_name), frame);
}

// Poses the reference skeleton from each keyed walk frame, maps that pose over if the dancer's
// skeleton needs it, and writes it with location and turn at one key. `pose` and `key` are updated
// in place, so consecutive steps must be passed in walking order with the same two.
void loco_wlk2dancer(DT_DATA_HEADER_TYPE_STRUCT** dancer, const walk_data* frames, int32_t n, int32_t* key,
                     walk_pose* pose, float rotation, uint8_t important)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** human = hms_human_skeleton_get_f();
    if (!human || !dancer || n < 1) return;
    SJV_JOINTS_VALUES_TYPE_STRUCT** walk_pose_values = sjv_joints_values_create_f(human);
    if (!walk_pose_values) return;
    sjv_joints_values_default_set(walk_pose_values, nullptr);

    JTM_JOINTS_MAPS_TYPE_STRUCT** map = nullptr;
    SJV_JOINTS_VALUES_TYPE_STRUCT** dancer_pose = nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    if (jtm_joint_mapping_needed_f(human, skeleton)) {
        map = sjm_skeleton_joint_map_find_f(human, skeleton, 0);
        // The short circuit creates dancer_pose once a map is found. Past this point a non-null
        // map implies a non-null dancer_pose, which the frame loop relies on.
        if (!map || !(dancer_pose = sjv_joints_values_create_f(skeleton))) {
            sjv_joints_values_dispose(walk_pose_values);
            return;
        }
        sjv_joints_values_default_set(dancer_pose, nullptr);
        jtm_joints_values_map(map, walk_pose_values, dancer_pose, nullptr);
    }

    // The joints' rows are found by name once for the whole step.
    int16_t joints = sjv_joints_values_orientation_count_get_f(walk_pose_values);
    std::vector<joint_row> rows(size_t(joints > 0 ? joints : 0));
    for (int16_t j = 0; j < joints; ++j) {
        char name[ST_STRING_SIZE] = "";
        skj_joint_internal_name_get_e(human, j, name);
        rows[size_t(j)] = joint_row_of(name);
    }

    if (!em_error_occurred_f()) {
        float degrees = float(rotation / kDegreesToRadians);
        for (int32_t i = 0; i < n; ++i) {
            // Spreads the turn over the n - 1 gaps: 0.4 radians over 5 frames adds 0.1 before each
            // of frames 1 to 4. It must also run for frames without a key, or the heading would
            // fall short at the next keyed one.
            if (degrees != 0 && i > 0 && n > 1) {
                quaternion turn{1, {0, 0, 0}};
                qt_rotatey(&turn, float((degrees / (n - 1)) * kDegreesToRadians));
                quaternion heading;
                qt_multiply(&heading, &turn, &pose->orientation);
                pose->orientation = heading;
            }
            if (keyed_frame(i, n, important)) {
                const walk_data& w = frames[i];
                int32_t k = *key;
                coord3 pelvis{w.pelvis_x, w.pelvis_y, w.pelvis_z};
                // At the dancer's frame 0 the displacement becomes zero, so the walk begins
                // exactly at pose->position. A later start keeps the reference carried in `pose`.
                if (k == 0) pose->reference = pelvis;

                coord3 d{pelvis.x - pose->reference.x, pelvis.y - pose->reference.y, pelvis.z - pose->reference.z};
                quaternion forward{1, {0, 0, 0}};
                qt_rotatey(&forward, kQuarterTurn);
                quaternion heading;
                qt_multiply(&heading, &pose->orientation, &forward);
                coord3 moved;
                qt_xform(&heading, &moved, 1, &d);
                // Adds the pelvis travel since the reference, turned into the current heading, to
                // the carried position. The location key takes x and z; y is only carried on.
                coord3 floor{pose->position.x + moved.x, pose->position.y + moved.y, pose->position.z + moved.z};
                drf_dancer_frame_location_set(dancer, k, floor.x, floor.z, 0);

                coord3 euler;
                quaternion orientation = pose->orientation;
                qt_to_angles_yxz(&euler, &orientation);
                drf_dancer_frame_turn_set(dancer, k, euler.y, 0);

                // In a turning step each keyed frame becomes the new reference, so a later heading
                // bends just the travel after it. Without this the whole path since the old
                // reference would swing round with every turn.
                if (rotation != 0) {
                    pose->reference = pelvis;
                    pose->position = floor;
                }

                sjv_joints_values_lock(walk_pose_values);
                uq_quaternion* orientations = sjv_joints_values_orientation_ptr_get_f(walk_pose_values);
                for (int16_t j = 0; j < joints; ++j)
                    orientations[j] = joint_orientation(rows[size_t(j)].kind, row_angles(rows[size_t(j)], w));
                sjv_joints_values_unlock(walk_pose_values);

                if (map) {
                    jtm_joints_values_map(map, walk_pose_values, dancer_pose, nullptr);
                    ky_key_frame_angles_assume_e(dancer, k, 0, dancer_pose, nullptr);
                } else {
                    ky_key_frame_angles_assume_e(dancer, k, 0, walk_pose_values, nullptr);
                }
                // Leaves before the increment, so *key still names the failed frame: from 10, an
                // error at i == 2 leaves 12. Frames without a key do advance it, which keeps walk
                // frame i at the starting key plus i.
                if (em_error_occurred_f()) break;
            }
            *key += 1;
        }
    }
    sjv_joints_values_dispose(walk_pose_values);
    if (dancer_pose) sjv_joints_values_dispose(dancer_pose);
}

phrase_list* phraselist_alloc()
{
    // Zeroed memory is a valid empty list: count 0 and a null array, which the first realloc in
    // loco_insert_phrase treats as a fresh allocation.
    auto* list = static_cast<phrase_list*>(std::calloc(1, sizeof(phrase_list)));
    return list;
}

int32_t loco_insert_phrase(phrase_list* list, const loco_phrase* phrase)
{
    if (!list || !phrase) return 0;
    // Uses a separate pointer so that the list keeps its old array when realloc fails. The array
    // may move on success, so `phrase` must not point into it.
    auto* grown = static_cast<loco_phrase*>(std::realloc(list->phrases, sizeof(loco_phrase) * size_t(list->count + 1)));
    if (!grown) return 0;
    list->phrases = grown;
    list->phrases[list->count] = *phrase;
    list->count += 1;
    return 1;
}

void phraselist_dispose(phrase_list* list)
{
    if (!list) return;
    std::free(list->phrases);
    std::free(list);
}
