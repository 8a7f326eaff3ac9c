// One frame of a figure read and written through the host API.
#include "fgf_frame_api.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "chn_channels.h"
#include "dr_dancer.h"
#include "dn_dance_types.h"
#include "drf_dancer_frame.h"
#include "dt_data_ordered.h"
#include "dt_data_walk.h"
#include "em_error_mgr.h"
#include "qt_quaternion.h"
#include "sjv_joints_values.h"
#include "sk_skeleton.h"
#include "ky_key_frame.h"
#include "uq_quaternion.h"

namespace {

// API setters write outside any command: their keys carry no command stamp.
constexpr int32_t FGF_NO_STAMP = 0;

bool fgf_joint_valid(fig_figure_hndl figure, int16_t joint)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = figure ? dr_dancer_skeleton_get_f(figure) : nullptr;
    return skeleton && joint >= 0 && joint < skj_joint_count_get_f(skeleton);
}

} // namespace

int32_t fgf_channel_id_to_dancer_frame_value_id(int32_t channel)
{
    switch (channel) {
    case FGF_CHANNEL_POSITION_X: return DRF_CHANNEL_X;
    case FGF_CHANNEL_POSITION_Z: return DRF_CHANNEL_Z;
    case FGF_CHANNEL_HEIGHT: return DRF_CHANNEL_VERTICAL;
    case FGF_CHANNEL_ALTITUDE: return DRF_CHANNEL_HEIGHT;
    case FGF_CHANNEL_TURN: return DRF_CHANNEL_TURN;
    default: return -1;
    }
}

float fgf_frame_value_get_f(fig_figure_hndl figure, int32_t frame, int32_t channel)
{
    const int32_t value = fgf_channel_id_to_dancer_frame_value_id(channel);
    if (!figure || value < 0) return 0.0f;
    return drf_dancer_frame_value_get_f(figure, float(frame), value);
}

namespace {

// Keys a location or altitude value where the keys at the frame are plain to read: the
// key there, or the last live key when the frame comes after it (what an importer
// writing frame after frame meets), or no key at all. There the value the dancer's
// writer would read back is that key's (or nothing), and the key is written as it writes
// it, with the array looked up once. Answers false, having written nothing, where the
// dancer's writer must do it: no array yet, a frame between keys, or one a float does
// not hold exactly (the writer reads back at the frame as a float).
bool fgf_value_key_write(fig_figure_hndl figure, int32_t frame, int32_t id, float value)
{
    constexpr int32_t kExactFrames = 1 << 24;
    if (id == DRF_CHANNEL_TURN || frame < 0 || frame >= kExactFrames) return false;
    const bool location = id == DRF_CHANNEL_X || id == DRF_CHANNEL_Z;
    DT_DATA_HEADER_TYPE_STRUCT** array =
        dt_data_field_hndl_get_f(figure, location ? KY_DATA_KIND_LOCATIONS : KY_DATA_KIND_HEIGHTS);
    if (!array || !dt_data_ordered_f(array)) return false;
    const int32_t payload = dt_data_element_size_get_f(array) - 16;
    float values[2] = {value, 0.0f};
    const int32_t size = location ? int32_t(sizeof values) : int32_t(sizeof value);
    // The dancer's writer leaves an array of smaller keys alone.
    if (payload < size) return true;
    if (location) {
        values[0] = values[1] = 0.0f;
        const int32_t count = dt_data_element_count_get_f(array);
        int32_t index = -1;
        if (count > 0) {
            DT_ELEMENT_HEADER_TYPE_STRUCT last;
            std::memcpy(&last, dt_data_element_index_ptr_get_f(array, count - 1), sizeof last);
            if (last.deleted_stamp == 0 && last.id != -1 && last.id <= frame) index = count - 1;
            else if ((index = dt_data_element_index_equal_get_f(array, frame)) < 0) return false;
        }
        if (index >= 0) std::memcpy(values, dt_data_element_index_ptr_get_f(array, index) + 16, sizeof values);
        values[id == DRF_CHANNEL_X ? 0 : 1] = value;
    }
    // The key's payload as the dancer's writer fills it: the values, then zeros.
    char small[64];
    std::vector<char> large;
    char* bytes = small;
    if (size_t(payload) > sizeof small) {
        large.resize(size_t(payload));
        bytes = large.data();
    }
    std::memset(bytes, 0, size_t(payload));
    std::memcpy(bytes, values, size_t(size));
    sdt_sparse_data_element_set_f(array, frame, bytes);
    return true;
}

} // namespace

int32_t fgf_frame_value_set_f(fig_figure_hndl figure, int32_t frame, int32_t channel, float value)
{
    const int32_t id = fgf_channel_id_to_dancer_frame_value_id(channel);
    if (!figure || id < 0) return -1;
    if (fgf_value_key_write(figure, frame, id == DRF_CHANNEL_VERTICAL ? DRF_CHANNEL_HEIGHT : id, value))
        return channel;
    // The height channel is keyed as the altitude, as given.
    drf_dancer_frame_value_set_without_undo_e(figure, frame, id == DRF_CHANNEL_VERTICAL ? DRF_CHANNEL_HEIGHT : id,
                                              value);
    return channel;
}

uint8_t fgf_frame_value_key_f(fig_figure_hndl figure, int32_t frame, int32_t channel)
{
    if (!figure) return 0;
    switch (channel) {
    case FGF_CHANNEL_POSITION_X:
    case FGF_CHANNEL_POSITION_Z: return drf_dancer_frame_value_is_key_f(figure, frame, DRF_CHANNEL_X) ? 1 : 0;
    case FGF_CHANNEL_HEIGHT:
        return drf_dancer_frame_value_is_key_f(figure, frame, DRF_CHANNEL_HEIGHT) ||
                       drf_dancer_frame_is_key_f(figure, frame, DT_DATA_KIND_KEY_BODY_ANGLES)
                   ? 1
                   : 0;
    case FGF_CHANNEL_ALTITUDE: return drf_dancer_frame_value_is_key_f(figure, frame, DRF_CHANNEL_HEIGHT) ? 1 : 0;
    case FGF_CHANNEL_TURN: return drf_dancer_frame_value_is_key_f(figure, frame, DRF_CHANNEL_TURN) ? 1 : 0;
    case FGF_CHANNEL_NOTE: {
        char text[256];
        return drf_dancer_frame_note_get_f(figure, frame, text, nullptr) ? 1 : 0;
    }
    default: return 0;
    }
}

void fgf_frame_position_get(fig_figure_hndl figure, int32_t frame, COORD3* out)
{
    if (!out) return;
    *out = {0.0f, 0.0f, 0.0f};
    if (!figure) return;
    drf_dancer_frame_location_get(figure, float(frame), &out->x, &out->z);
    drf_dancer_frame_altitude_get(figure, float(frame), &out->y);
}

void fgf_frame_joint_orientation_get(fig_figure_hndl figure, int32_t frame, int16_t joint, QUATERNION* out,
                                     uint8_t with_turn)
{
    if (!out) return;
    *out = {1.0f, 0.0f, 0.0f, 0.0f};
    if (!fgf_joint_valid(figure, joint)) return;
    drf_dancer_frame_joint_orientation_get(figure, float(frame), joint, out, with_turn);
}

namespace {

// What keying joints of one figure needs, looked up once however many keys are written.
struct fgf_joint_keys {
    fig_figure_hndl figure = nullptr;
    bool separate = false;                         // orientations split into channels
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** body = nullptr;  // the body-angle keys; null when split into channels
    int16_t channel_joint = -1;                    // the joint whose channel is held
    DT_DATA_HEADER_TYPE_STRUCT** channel = nullptr; // its own key array when split into channels
    int32_t payload = 0;                           // bytes a key holds after its element header
    int32_t per_key = 0;                           // whole quaternions among them
    std::vector<char> key;                         // the values of the key being written
    std::vector<uq_quaternion> pose;               // the pose the keys give at a new key's frame
};

fgf_joint_keys fgf_joint_keys_get(fig_figure_hndl figure)
{
    fgf_joint_keys keys;
    keys.figure = figure;
    keys.separate = chn_channels_orientation_separate_check_f(figure);
    if (keys.separate) return keys;
    keys.body = dt_data_field_hndl_get_f(figure, DT_DATA_KIND_KEY_BODY_ANGLES);
    if (keys.body) {
        keys.skeleton = ky_key_frame_skeleton_get_f(figure);
        keys.payload = std::max<int32_t>(dt_data_element_size_get_f(keys.body) - 16, 0);
        keys.per_key = keys.payload / int32_t(sizeof(uq_quaternion));
    }
    return keys;
}

// A key written without undo marks leaves the array as an undoable replace without a
// stamp would only while no command's undo rests on the array.
bool fgf_in_place_keeps_undo(DT_DATA_HEADER_TYPE_STRUCT** body)
{
    return (*body)->fixed_size >= DT_DATA_HEADER_SIZE && (*body)->last_action_stamp == 0;
}

// Keys one joint: into the key at the frame when there is one, in its place, else into
// a new key made of the pose the keys give there, through the key store's setter; no
// pose record is made.
void fgf_joint_key_write(fgf_joint_keys& keys, int32_t frame, int16_t joint, QUATERNION* q)
{
    if (keys.separate) {
        if (keys.channel_joint != joint) {
            keys.channel = chn_channel_orientation_hndl_get_f(keys.figure, joint);
            keys.channel_joint = joint;
        }
        // Written as the dancer's writer does, without finding the joint's array again.
        DT_DATA_HEADER_TYPE_STRUCT** channel = keys.channel;
        const int32_t at = int32_t(float(frame));
        if (channel && at >= 0 && fgf_in_place_keeps_undo(channel) &&
            dt_data_element_size_get_f(channel) == 16 + int32_t(sizeof(uq_quaternion))) {
            uq_quaternion value;
            uq_convert_float_to_unit(&value, q);
            sdt_sparse_data_element_set_f(channel, at, &value);
            return;
        }
        drf_dancer_frame_joint_orientation_set_without_undo_e(keys.figure, float(frame), joint, q, FGF_NO_STAMP);
        // The dancer's writer makes the joint's array when there was none.
        if (!channel) keys.channel_joint = -1;
        return;
    }
    DT_DATA_HEADER_TYPE_STRUCT** body = keys.body;
    const int32_t index = body ? dt_data_element_index_equal_get_f(body, frame) : -1;
    if (!body || joint >= keys.per_key || (index < 0 && (frame < 0 || !fgf_in_place_keeps_undo(body)))) {
        // Split channels, a joint the keys do not hold, or an array under a command's undo:
        // the dancer's own writer keeps those right.
        drf_dancer_frame_joint_orientation_set_without_undo_e(keys.figure, float(frame), joint, q, FGF_NO_STAMP);
        // The dancer's writer makes the key array when there was none: the keys after
        // this one go straight into it.
        if (!body && !keys.separate) keys = fgf_joint_keys_get(keys.figure);
        return;
    }
    uq_quaternion value;
    uq_convert_float_to_unit(&value, q);
    if (index >= 0 && frame >= 0 && frame < KY_FRAME_AFTER_ALL) {
        // The joint's place in the key there, written where it lies: the key store's
        // setter would copy the key out, change this one quaternion and copy it back.
        std::memcpy(dt_data_element_index_ptr_get_f(body, index) + 16 + size_t(joint) * sizeof value, &value,
                    sizeof value);
        return;
    }
    keys.key.assign(size_t(keys.payload), 0);
    if (index >= 0) {
        std::memcpy(keys.key.data(), dt_data_element_index_ptr_get_f(body, index) + 16, keys.key.size());
    } else {
        const uq_quaternion identity{16384, {0, 0, 0}};
        for (int32_t j = 0; j < keys.per_key; ++j)
            std::memcpy(keys.key.data() + size_t(j) * sizeof identity, &identity, sizeof identity);
        const int16_t given = ky_key_frame_angles_values_get_f(keys.figure, keys.skeleton, body, frame, keys.pose);
        const size_t n = size_t(std::clamp<int32_t>(given, 0, keys.per_key));
        if (n) std::memcpy(keys.key.data(), keys.pose.data(), n * sizeof(uq_quaternion));
    }
    std::memcpy(keys.key.data() + size_t(joint) * sizeof value, &value, sizeof value);
    ky_key_frame_key_values_set_f(body, frame, keys.key.data(), int32_t(keys.key.size()));
}

} // namespace

void fgf_frame_joint_orientation_set(fig_figure_hndl figure, int32_t frame, int16_t joint, QUATERNION* q)
{
    if (!q || !fgf_joint_valid(figure, joint)) return;
    fgf_joint_keys keys = fgf_joint_keys_get(figure);
    fgf_joint_key_write(keys, frame, joint, q);
}

namespace {

// Appends the leading keys of a batch to the joint's own key array, as one key written
// after another would add them, and answers how many. A key goes at the end of the array
// when the array is empty or its last element is a live key of an earlier frame, so the
// run is the keys of ascending frames after that one. An importer's whole batch is such
// a run: it is added at once instead of growing the array key by key.
int32_t fgf_channel_keys_append(fgf_joint_keys& keys, int16_t joint, int32_t count, const int32_t* frames,
                                QUATERNION* orientations)
{
    DT_DATA_HEADER_TYPE_STRUCT** channel = chn_channel_orientation_hndl_get_f(keys.figure, joint);
    constexpr int32_t kElementSize = 16 + int32_t(sizeof(uq_quaternion));
    if (!channel || !dt_data_ordered_f(channel) || !fgf_in_place_keeps_undo(channel) ||
        dt_data_element_size_get_f(channel) != kElementSize)
        return 0;
    const int32_t before = dt_data_element_count_get_f(channel);
    int64_t last = -1;  // below every frame: an empty array takes any
    if (before > 0) {
        DT_ELEMENT_HEADER_TYPE_STRUCT header;
        std::memcpy(&header, dt_data_element_index_ptr_get_f(channel, before - 1), sizeof header);
        if (header.deleted_stamp != 0 || header.id == -1) return 0;
        last = header.id;
    }
    int32_t run = 0;
    for (; run < count && before + int64_t(run) < INT32_MAX; ++run) {
        if (frames[run] < 0 || frames[run] >= KY_FRAME_AFTER_ALL) break;
        // The frame as the single-key writer takes it.
        const int32_t at = int32_t(float(frames[run]));
        if (at <= last) break;
        last = at;
    }
    if (run == 0 || dt_data_element_allocate_e(channel, before, run)) return 0;
    for (int32_t i = 0; i < run; ++i) {
        char* element = dt_data_element_index_ptr_get_f(channel, before + i);
        const DT_ELEMENT_HEADER_TYPE_STRUCT header{int32_t(float(frames[i])), 0, 0, 0};
        uq_quaternion value;
        uq_convert_float_to_unit(&value, &orientations[i]);
        std::memcpy(element, &header, sizeof header);
        std::memcpy(element + sizeof header, &value, sizeof value);
    }
    return run;
}

} // namespace

int32_t fgf_frame_joint_orientations_set(fig_figure_hndl figure, int16_t joint, int32_t count, int32_t* frames,
                                         QUATERNION* orientations)
{
    if (!frames || !orientations || !fgf_joint_valid(figure, joint)) return 0;
    fgf_joint_keys keys = fgf_joint_keys_get(figure);
    int32_t done = 0;
    while (done < count) {
        if (keys.separate) {
            done += fgf_channel_keys_append(keys, joint, count - done, frames + done, orientations + done);
            if (done == count) break;
        }
        fgf_joint_key_write(keys, frames[done], joint, &orientations[done]);
        ++done;
    }
    return done;
}

void fgf_frame_all_joints_orientation_set(fig_figure_hndl figure, float frame, QUATERNION* orientations)
{
    if (!figure || !orientations) return;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(figure);
    // As many orientations as a pose of the skeleton holds, in joint order.
    const int16_t count =
        skeleton && sk_skeleton_validate_f(skeleton) ? skj_joints_orientation_active_count_get_f(skeleton) : 0;
    DT_DATA_HEADER_TYPE_STRUCT** keys = dt_data_field_hndl_get_f(figure, DT_DATA_KIND_KEY_BODY_ANGLES);
    if (count <= 0 || !keys || dt_data_element_size_get_f(keys) != KY_BODY_ANGLES_ELEMENT_SIZE(count)) return;
    // A frame is truncated toward zero; one that is no frame at all writes nothing.
    if (!(frame > -1.0f && frame < float(KY_FRAME_AFTER_ALL))) return;
    // One buffer a thread, kept from pose to pose: an import writes one a frame.
    thread_local std::vector<uq_quaternion> values;
    values.resize(static_cast<size_t>(count));
    uq_convert_float_to_unit_array(values.data(), orientations, count);
    // The whole pose is the key's payload, written without undo marks.
    ky_key_frame_key_values_set_f(keys, int32_t(frame), values.data(), int32_t(values.size() * sizeof(uq_quaternion)));
}

uint8_t fgf_frame_joint_orientation_key_f(fig_figure_hndl figure, int32_t frame, int16_t, uint8_t with_turn)
{
    if (!figure) return 0;
    if (drf_dancer_frame_is_key_f(figure, frame, DT_DATA_KIND_KEY_BODY_ANGLES)) return 1;
    return with_turn && drf_dancer_frame_value_is_key_f(figure, frame, DRF_CHANNEL_TURN) ? 1 : 0;
}

void fgf_frame_note_set(fig_figure_hndl figure, int32_t frame, char* text, int32_t value)
{
    if (!figure || !text) return;
    // Notes hold up to 256 bytes.
    char note[256];
    std::strncpy(note, text, sizeof note - 1);
    note[sizeof note - 1] = 0;
    drf_dancer_frame_note_set_e(figure, frame, note, value, FGF_NO_STAMP);
}

int32_t fgf_frame_note_get_f(fig_figure_hndl figure, int32_t frame, char* out, int32_t* value)
{
    if (!figure || !out) return 0;
    return drf_dancer_frame_note_get_f(figure, frame, out, value) ? 1 : 0;
}
