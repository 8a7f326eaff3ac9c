/*
 * Reads and writes what a dancer does at one frame: joint orientations, floor location, height,
 * turn, notes, and the geometry that follows from them. Getters interpolate between the keys in
 * the dancer's arrays, and frame -1 stands for the default pose with zero location, height and
 * turn. Joint orientations live either in one body key per frame or in separate channels per
 * joint, so the pose code asks which layout applies before it touches a key. Setters that take a
 * stamp go through the undoable replace, while the ones named without undo write the arrays
 * directly where they can. The geometry at the end builds a temporary pose, adds the turn at the
 * root joint, then scales and moves the result to the dancer's place.
 */
#include "drf_dancer_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "chn_channels.h"
#include "dr_dancer.h"
#include "dt_data_ordered.h"
#include "dt_data_walk.h"
#include "em_error_mgr.h"
#include "jts_joint_selection.h"
#include "kfd_key_frame_data.h"
#include "ky_key_frame.h"
#include "ky_key_interp.h"
#include "pob_part_object.h"
#include "sjv_joints_values.h"
#include "sk_skeleton.h"
#include "skd_skeleton_draw.h"
#include "skq_skeleton_quick_draw.h"
#include "uq_quaternion.h"

namespace {

// Element types handed over when a missing key array has to be made, together with a count per
// key: kTypeFloat with 2 is the x and z pair of a location, kTypeChar with 256 the text of a note.
constexpr int32_t kTypeChar = 0;
constexpr int32_t kTypeShort = 2;
constexpr int32_t kTypeFloat = 4;
// The largest finite float. An empty box starts with its low corner here and its high corner at
// the negative, so the first point taken in replaces both.
constexpr float kEmptyLow = 3.4028235e38f;

DT_DATA_HEADER_TYPE_STRUCT** keys(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind)
{
    return dancer ? dt_data_field_hndl_get_f(dancer, kind) : nullptr;
}

// True only for a key at exactly this frame. A value interpolated between two neighbours does not
// count, and a missing array has no keys.
bool live_key(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t frame)
{
    return array && dt_data_element_index_equal_get_f(array, frame) >= 0;
}

DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton_of(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    return dancer ? ky_key_frame_skeleton_get_f(dancer) : nullptr;
}

void position_at(DT_DATA_HEADER_TYPE_STRUCT** dancer, float frame, bool with_lift, coord3* out)
{
    // The fraction is dropped, so 12.7 reads frame 12. The box and joint position code below
    // truncates the frame for the pose in the same way, which keeps the figure and its place at
    // the same frame.
    const float f = float(int32_t(frame));
    float x = 0, z = 0, y = 0;
    drf_dancer_frame_location_get(dancer, f, &x, &z);
    // With the lift the y includes the floor correction of a pinned dancer; without it, only the
    // height channel.
    if (with_lift) y = drf_dancer_frame_value_get_f(dancer, f, DRF_CHANNEL_VERTICAL);
    else drf_dancer_frame_altitude_get(dancer, f, &y);
    *out = {x, y, z};
}

// Writes the key at the frame without undo: a live key there is overwritten, else a new
// key goes in id order; the array is made (typed) when missing. Arrays whose elements do
// not hold the value are left alone.
void key_set_without_undo(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind, int32_t type, int32_t count,
                          int32_t frame, const void* value, int32_t size)
{
    DT_DATA_HEADER_TYPE_STRUCT** array = keys(dancer, kind);
    if (!array) array = kfd_key_frame_data_hndl_add_if_not_found_f(dancer, kind, type, count);
    if (!array) return;
    // Each element begins with a 16 byte header, and the rest is the value. An array with room for
    // less than the value is refused here, before anything is copied.
    const int32_t payload = dt_data_element_size_get_f(array) - 16;
    if (payload < size) return;
    // The buffer is as large as the element's payload, not the value, because the whole payload is
    // written. Any bytes past the value become zero.
    std::vector<char> bytes(size_t(payload), 0);
    std::memcpy(bytes.data(), value, size_t(size));
    sdt_sparse_data_element_set_f(array, frame, bytes.data());
}

} // namespace

// ---- orientation and pose ----

void drf_dancer_frame_joint_orientation_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, float frame, int16_t joint,
                                            QUATERNION* out, uint8_t include_facing)
{
    *out = QUATERNION{1.0f, {0.0f, 0.0f, 0.0f}};
    // The result was set to identity first, so a dancer without a skeleton, or a joint out of
    // range at frame -1, still gives a usable orientation.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_of(dancer);
    if (!skeleton) return;
    // The default pose comes from the skeleton and not from keys. It is fetched for all joints at
    // once, in fixed point where 16384 is 1.0, and one joint is converted.
    if (frame == -1.0f) {
        const int16_t n = skj_joint_count_get_f(skeleton);
        if (joint < 0 || joint >= n) return;
        std::vector<uq_quaternion> defaults(size_t(n), uq_quaternion{16384, {0, 0, 0}});
        sjv_joints_orientation_default_get(skeleton, defaults.data(), nullptr);
        uq_convert_unit_to_float(out, &defaults[size_t(joint)]);
    } else if (chn_channels_orientation_separate_check_f(dancer)) {
        chn_channel_joint_orientation_get(dancer, frame, joint, out);
    } else {
        itm_frame_joint_orientation_get(dancer, frame, joint, out);
    }
    // Only the root joint carries the dancer's turn. At frame -1 the turn reads as 0, so the
    // product below leaves the default orientation as it was.
    if (include_facing && joint == sk_skeleton_root_joint_get_f(skeleton)) {
        float degrees = 0;
        drf_dancer_frame_turn_get(dancer, frame, &degrees);
        // A quaternion holds half the angle: a turn of 90 degrees gives cos 45 and sin 45, so w
        // and y are both about 0.707.
        const double half = degrees * M_PI / 180.0 / 2.0;
        const QUATERNION r = {float(std::cos(half)), {0.0f, float(std::sin(half)), 0.0f}};
        // A copy is needed because each line below reads several old components while overwriting
        // the result. The turn stands on the left, so it applies after the joint's own
        // orientation.
        const QUATERNION q = *out;
        // r x q
        out->w = r.w * q.w - r.axis.y * q.axis.y;
        out->axis.x = r.w * q.axis.x + r.axis.y * q.axis.z;
        out->axis.y = r.w * q.axis.y + r.axis.y * q.w;
        out->axis.z = r.w * q.axis.z - r.axis.y * q.axis.x;
    }
}

// Fills a pose the caller owns, without the turn. Defaults go in first, so frame -1 can stop
// there, and otherwise the channels or the body keys write over them.
void drf_dance_frame_joints_values_retrieve_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, double frame,
                                              DT_DATA_HEADER_TYPE_STRUCT** pose)
{
    if (!pose) return;
    sjv_joints_values_default_set(pose, nullptr);
    if (frame == -1.0) return;
    if (chn_channels_orientation_separate_check_f(dancer)) {
        chn_channel_joint_values_get(dancer, frame, pose);
        return;
    }
    // The pose stays locked while the interpolated angles are written into it. The channel branch
    // above returns before this point and takes no lock here.
    sjv_joints_values_lock(pose);
    ky_key_frame_interp_angles_get_f(dancer, frame, pose);
    sjv_joints_values_unlock(pose);
}

// Creates the pose and hands it to the caller, who must dispose of it. Null means there was no
// dancer or the pose could not be made.
DT_DATA_HEADER_TYPE_STRUCT** drf_dance_frame_joints_values_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, double frame)
{
    DT_DATA_HEADER_TYPE_STRUCT** pose = dancer ? ky_key_frame_joints_values_create_f(dancer) : nullptr;
    if (!pose) return nullptr;
    drf_dance_frame_joints_values_retrieve_f(dancer, frame, pose);
    return pose;
}

// The same pose with the dancer's turn worked into the root joint, again owned by the caller. Use
// it for geometry and not for writing keys back, or the turn would be stored in the root's key and
// then applied a second time on reading.
DT_DATA_HEADER_TYPE_STRUCT** drf_dance_frame_joints_values_get_include_facing_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                                                double frame)
{
    DT_DATA_HEADER_TYPE_STRUCT** pose = drf_dance_frame_joints_values_get_f(dancer, frame);
    if (!pose) return nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_of(dancer);
    const int16_t root = sk_skeleton_root_joint_get_f(skeleton);
    // A root index outside the pose leaves it unturned, and the pose is still returned.
    if (root >= 0 && root < sjv_joints_values_orientation_count_get_f(pose)) {
        float degrees = 0;
        drf_dancer_frame_turn_get(dancer, float(frame), &degrees);
        uq_quaternion q;
        sjv_joint_orientation_get(pose, root, &q);
        sk_skeleton_root_orientation_calc(skeleton, &q, degrees, &q);
        sjv_joint_orientation_set(pose, root, &q);
    }
    return pose;
}

// On false the output has not been written. The temporary pose is disposed of here, so the caller
// owns nothing afterwards.
bool drf_dancer_frame_joint_total_xfms_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, double frame, int16_t joint,
                                             QUATERNION* out)
{
    DT_DATA_HEADER_TYPE_STRUCT** pose = drf_dance_frame_joints_values_get_include_facing_f(dancer, frame);
    if (!pose) return false;
    sjv_joint_total_xfms_get(pose, joint, out);
    sjv_joints_values_dispose(pose);
    return true;
}

// Input and output may be the same array, and the callers below rely on that. If no pose can be
// made, the output keeps its old content.
void drf_dancer_frame_joint_coord_transform(DT_DATA_HEADER_TYPE_STRUCT** dancer, double frame, int16_t joint,
                                            coord3* in, coord3* out, int32_t count)
{
    DT_DATA_HEADER_TYPE_STRUCT** pose = drf_dance_frame_joints_values_get_include_facing_f(dancer, frame);
    if (!pose) return;
    sjv_joint_coord_transform(pose, joint, in, out, count);
    sjv_joints_values_dispose(pose);
}

// Undoable write of one joint; true means an error is pending. With body keys a key holds all
// joints, so the full pose at the frame is read, the one joint replaced, and the result handed on
// with a selection naming that joint. The pose is read without the turn, because the root's key
// must not contain it.
bool drf_dancer_frame_joint_orientation_set_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, float frame, int16_t joint,
                                              QUATERNION* orientation, int32_t stamp)
{
    const int32_t key = int32_t(frame);
    if (chn_channels_orientation_separate_check_f(dancer)) {
        chn_channel_joint_orientation_set(dancer, stamp, key, joint, orientation);
        return em_error_occurred_f();
    }
    DT_DATA_HEADER_TYPE_STRUCT** pose = drf_dance_frame_joints_values_get_f(dancer, frame);
    if (!pose) return em_error_occurred_f();
    uq_quaternion q;
    uq_convert_float_to_unit(&q, orientation);
    sjv_joint_orientation_set(pose, joint, &q);
    JTS_JOINTS_SELECTION_TYPE_STRUCT** one = jts_joint_selection_create_f(skeleton_of(dancer));
    if (one) {
        jts_joint_selection_set(one, joint, 1);
    } else {
        em_error_reset();  // the whole pose is written instead, with the same values
    }
    ky_key_frame_angles_assume_e(dancer, key, stamp, pose, one);
    if (one) jts_joint_selection_dispose(one);
    sjv_joints_values_dispose(pose);
    return em_error_occurred_f();
}

namespace {

// Whether a key may be written in place or added without undo marks and leave the
// array as a replace under `stamp` would: with no stamp the replace leaves nothing to
// undo, and when the array's last action has no stamp either there is no other
// command's undo for the replace to take away. Otherwise the replace is used.
bool in_place_keeps_undo(DT_DATA_HEADER_TYPE_STRUCT** keys, int32_t stamp)
{
    // A header shorter than DT_DATA_HEADER_SIZE fails before last_action_stamp is looked at, and
    // the caller then takes the undoable way.
    return stamp == 0 && (*keys)->fixed_size >= DT_DATA_HEADER_SIZE && (*keys)->last_action_stamp == 0;
}

} // namespace

// Tries the cheapest write that fits and falls back to the undoable setter otherwise. With body
// keys, an existing key is patched in place whatever the stamp, while a new key is added directly
// only if in_place_keeps_undo allows it. True means an error, as in the undoable setter.
bool drf_dancer_frame_joint_orientation_set_without_undo_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, float frame,
                                                           int16_t joint, QUATERNION* orientation, int32_t stamp)
{
    if (chn_channels_orientation_separate_check_f(dancer)) {
        // The joint's own key array: the key is written in place, or added, without undo
        // marks; an undoable replace walks the whole array twice for every key.
        DT_DATA_HEADER_TYPE_STRUCT** channel = chn_channel_orientation_hndl_get_f(dancer, joint);
        // The element must be exactly a 16 byte header plus one quaternion, since the write below
        // hands over just that much.
        if (channel && orientation && int32_t(frame) >= 0 && in_place_keeps_undo(channel, stamp) &&
            dt_data_element_size_get_f(channel) == 16 + int32_t(sizeof(uq_quaternion))) {
            uq_quaternion q;
            uq_convert_float_to_unit(&q, orientation);
            sdt_sparse_data_element_set_f(channel, int32_t(frame), &q);
            return em_error_occurred_f();
        }
        chn_channel_joint_orientation_set(dancer, stamp, int32_t(frame), joint, orientation);
        return em_error_occurred_f();
    }
    DT_DATA_HEADER_TYPE_STRUCT** body = keys(dancer, DT_DATA_KIND_KEY_BODY_ANGLES);
    const int32_t index = body ? dt_data_element_index_equal_get_f(body, int32_t(frame)) : -1;
    // The number of joints a body key holds, at 8 bytes each: an element of 176 bytes gives (176 -
    // 16) / 8 = 20. Without an array it is 0.
    const int32_t per_key = body ? (dt_data_element_size_get_f(body) - 16) / 8 : 0;
    // The order of these tests matters. With no body array per_key is 0, so the joint test already
    // decides for the fallback and in_place_keeps_undo never gets a null array.
    if (joint < 0 || joint >= per_key || (index < 0 && (int32_t(frame) < 0 || !in_place_keeps_undo(body, stamp))))
        return drf_dancer_frame_joint_orientation_set_e(dancer, frame, joint, orientation, stamp);
    uq_quaternion q;
    uq_convert_float_to_unit(&q, orientation);
    if (index >= 0) {
        // Skips the element header and the joints before this one: joint 3 starts at byte 16 + 3 *
        // 8 = 40. The other joints of the key keep their values.
        std::memcpy(dt_data_element_index_ptr_get_f(body, index) + 16 + joint * 8, &q, sizeof q);
        return em_error_occurred_f();
    }
    // A new key: the pose the keys give at that frame with this joint turned, added
    // without undo marks. An importer keys every frame one after another, so this must
    // not walk the whole array the way an undoable edit does.
    DT_DATA_HEADER_TYPE_STRUCT** current = ky_key_frame_joints_values_get_f(dancer, int32_t(frame));
    // Without a pose there is nothing to fill the other joints with, so no key is added and the
    // call reports failure.
    if (!current) return true;
    // The key may hold more joints than the pose. Those left over stay at identity, and the
    // smaller of the two counts limits the copy.
    std::vector<uq_quaternion> values(size_t(per_key), uq_quaternion{16384, {0, 0, 0}});
    const int32_t given = std::min<int32_t>(per_key, sjv_joints_values_orientation_count_get_f(current));
    sjv_joints_values_lock(current);
    if (given > 0)
        std::memcpy(values.data(), sjv_joints_values_orientation_ptr_get_f(current), size_t(given) * sizeof q);
    sjv_joints_values_unlock(current);
    sjv_joints_values_dispose(current);
    // The new orientation goes in after the copy, which would otherwise overwrite it with the
    // interpolated one.
    values[size_t(joint)] = q;
    sdt_sparse_data_element_set_f(body, int32_t(frame), values.data());
    return em_error_occurred_f();
}

// ---- location, height, turn ----

void drf_dancer_frame_location_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, float frame, float* x, float* z)
{
    // Stays at zero for frame -1 and for a dancer without location keys. Either output pointer may
    // be null when only one coordinate is wanted.
    float xz[2] = {0, 0};
    if (frame != -1.0f)
        if (DT_DATA_HEADER_TYPE_STRUCT** a = keys(dancer, KY_DATA_KIND_LOCATIONS))
            ky_key_frame_interp_between_key_get_f(a, frame, reinterpret_cast<char*>(xz), int32_t(sizeof xz),
                                                  ky_key_frame_interp_between_function_location_f, nullptr, 0);
    if (x) *x = xz[0];
    if (z) *z = xz[1];
}

void drf_dancer_frame_altitude_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, float frame, float* height)
{
    float y = 0;
    if (frame != -1.0f)
        if (DT_DATA_HEADER_TYPE_STRUCT** a = keys(dancer, KY_DATA_KIND_HEIGHTS))
            ky_key_frame_interp_between_key_get_f(a, frame, reinterpret_cast<char*>(&y), int32_t(sizeof y),
                                                  ky_key_frame_interp_between_function_height_f, nullptr, 0);
    if (height) *height = y;
}

void drf_dancer_frame_turn_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, float frame, float* degrees)
{
    // The turn is interpolated as an unsigned 16 bit angle in which 65536 steps make a full
    // circle, and only then converted: 16384 times 0.00549316 is about 90 degrees.
    uint16_t angle = 0;
    if (frame != -1.0f)
        if (DT_DATA_HEADER_TYPE_STRUCT** a = keys(dancer, DT_DATA_KIND_KEY_TURNS))
            ky_key_frame_interp_between_key_get_f(a, frame, reinterpret_cast<char*>(&angle), int32_t(sizeof angle),
                                                  ky_key_frame_interp_between_function_turn_f, nullptr, 0);
    if (degrees) *degrees = float(angle) * 0.00549316f;
}

void drf_dancer_frame_location_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, float x, float z, int32_t stamp)
{
    DT_DATA_HEADER_TYPE_STRUCT** a = keys(dancer, KY_DATA_KIND_LOCATIONS);
    // Unlike the setter without undo, this one does not make a missing array: with no array, or
    // elements too small for two floats, nothing is written and no result tells the caller. The
    // height and turn setters below do the same.
    if (!a || dt_data_element_size_get_f(a) < 16 + 8) return;
    const float xz[2] = {x, z};
    dt_data_undoable_element_replace_data_e(a, stamp, reinterpret_cast<const char*>(xz), frame);
}

void drf_dancer_frame_altitude_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, float height, int32_t stamp)
{
    DT_DATA_HEADER_TYPE_STRUCT** a = keys(dancer, KY_DATA_KIND_HEIGHTS);
    if (!a || dt_data_element_size_get_f(a) < 16 + 4) return;
    dt_data_undoable_element_replace_data_e(a, stamp, reinterpret_cast<const char*>(&height), frame);
}

void drf_dancer_frame_turn_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, float degrees, int32_t stamp)
{
    DT_DATA_HEADER_TYPE_STRUCT** a = keys(dancer, DT_DATA_KIND_KEY_TURNS);
    if (!a || dt_data_element_size_get_f(a) < 16 + 2) return;
    // Converted to the 16 bit form the keys hold, since the turn getter reads those two bytes back
    // as an unsigned angle.
    const uint16_t angle = ky_turn_degrees_to_angle_f(degrees);
    dt_data_undoable_element_replace_data_e(a, stamp, reinterpret_cast<const char*>(&angle), frame);
}

// ---- value channels ----

float drf_dancer_frame_value_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, float frame, int32_t channel)
{
    float x = 0, z = 0, y = 0;
    switch (channel) {
    case DRF_CHANNEL_X:
        drf_dancer_frame_location_get(dancer, frame, &x, &z);
        return x;
    case DRF_CHANNEL_Z:
        drf_dancer_frame_location_get(dancer, frame, &x, &z);
        return z;
    case DRF_CHANNEL_VERTICAL:
        drf_dancer_frame_altitude_get(dancer, frame, &y);
        // The floor lift is 0 unless the dancer is pinned to the floor, so for other dancers this
        // equals the height channel. For a pinned one it costs a full pose evaluation.
        return y + drf_dancer_frame_floor_y_get_f(dancer, frame);
    case DRF_CHANNEL_HEIGHT:
        drf_dancer_frame_altitude_get(dancer, frame, &y);
        return y;
    case DRF_CHANNEL_TURN:
        drf_dancer_frame_turn_get(dancer, frame, &y);
        return y;
    default: return 0.0f;
    }
}

void drf_dancer_frame_value_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int32_t channel, float value,
                                int32_t stamp)
{
    float x = 0, z = 0;
    switch (channel) {
    case DRF_CHANNEL_X:
    case DRF_CHANNEL_Z:
        // A location key holds x and z together, so the other coordinate is read first and written
        // back. Setting x between two keys therefore also fixes z at that frame to its
        // interpolated value.
        drf_dancer_frame_location_get(dancer, float(frame), &x, &z);
        if (channel == DRF_CHANNEL_X) x = value;
        else z = value;
        drf_dancer_frame_location_set(dancer, frame, x, z, stamp);
        break;
    case DRF_CHANNEL_VERTICAL:
    case DRF_CHANNEL_HEIGHT: drf_dancer_frame_altitude_set(dancer, frame, value, stamp); break;
    case DRF_CHANNEL_TURN: drf_dancer_frame_turn_set(dancer, frame, value, stamp); break;
    default: break;
    }
}

bool drf_dancer_frame_value_set_without_undo_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int32_t channel,
                                               float value)
{
    float xz[2] = {0, 0};
    switch (channel) {
    case DRF_CHANNEL_X:
    case DRF_CHANNEL_Z:
        // The pair is completed from the current location, as in the undoable setter, because the
        // key replaces both coordinates.
        drf_dancer_frame_location_get(dancer, float(frame), &xz[0], &xz[1]);
        xz[channel == DRF_CHANNEL_X ? 0 : 1] = value;
        key_set_without_undo(dancer, KY_DATA_KIND_LOCATIONS, kTypeFloat, 2, frame, xz, int32_t(sizeof xz));
        break;
    case DRF_CHANNEL_VERTICAL:
    case DRF_CHANNEL_HEIGHT:
        key_set_without_undo(dancer, KY_DATA_KIND_HEIGHTS, kTypeFloat, 1, frame, &value, int32_t(sizeof value));
        break;
    case DRF_CHANNEL_TURN: {
        // The array is made with a signed type but the bits are the same: an angle of 49152 is
        // held as -16384, and the getter reads it as 49152 again, about 270 degrees.
        const int16_t angle = int16_t(ky_turn_degrees_to_angle_f(value));
        key_set_without_undo(dancer, DT_DATA_KIND_KEY_TURNS, kTypeShort, 1, frame, &angle, int32_t(sizeof angle));
        break;
    }
    default: break;
    }
    return em_error_occurred_f();
}

bool drf_dancer_frame_value_is_key_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int32_t channel)
{
    switch (channel) {
    case DRF_CHANNEL_X:
    case DRF_CHANNEL_Z: return live_key(keys(dancer, KY_DATA_KIND_LOCATIONS), frame);
    case DRF_CHANNEL_VERTICAL:
        // The vertical position of a pinned dancer also depends on the pose through the floor
        // lift, so a body key at the frame counts as well as a height key.
        return live_key(keys(dancer, KY_DATA_KIND_HEIGHTS), frame) ||
               live_key(keys(dancer, DT_DATA_KIND_KEY_BODY_ANGLES), frame);
    case DRF_CHANNEL_HEIGHT: return live_key(keys(dancer, KY_DATA_KIND_HEIGHTS), frame);
    case DRF_CHANNEL_TURN: return live_key(keys(dancer, DT_DATA_KIND_KEY_TURNS), frame);
    default: return false;
    }
}

bool drf_dancer_frame_is_key_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int32_t kind)
{
    return live_key(keys(dancer, kind), frame);
}

// Turns the value the channel reads at the frame into a key there, without undo. A frame that
// already has a key for the channel is left alone.
void drf_dancer_frame_key_frame(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int32_t channel)
{
    if (drf_dancer_frame_value_is_key_f(dancer, frame, channel)) return;
    drf_dancer_frame_value_set_without_undo_e(dancer, frame, channel,
                                              drf_dancer_frame_value_get_f(dancer, float(frame), channel));
}

// ---- notes ----

bool drf_dancer_frame_note_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, char* text, int32_t* value)
{
    DT_DATA_HEADER_TYPE_STRUCT** notes = keys(dancer, DT_DATA_KIND_DANCER_NOTES);
    // Elements larger than the note structure are accepted, since only its own size is copied out.
    // On false neither output has been touched.
    if (!notes || dt_data_element_size_get_f(notes) < int32_t(sizeof(DR_DANCER_FRAME_NOTE_TYPE))) return false;
    const int32_t index = dt_data_element_index_equal_get_f(notes, frame);
    if (index < 0) return false;
    DR_DANCER_FRAME_NOTE_TYPE note;
    std::memcpy(&note, dt_data_element_index_ptr_get_f(notes, index), sizeof note);
    // Forces an end on the text even if the stored bytes have none. The whole 256 byte field is
    // then copied, so the caller's buffer must be that large.
    note.note_text[255] = 0;
    if (text) std::memcpy(text, note.note_text, sizeof note.note_text);
    if (value) *value = note.header.user_data;
    return true;
}

void drf_dancer_frame_note_set_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, const char* text, int32_t value,
                                 int32_t stamp)
{
    // Starts as zeros and takes at most 255 characters, so longer text is cut and still ends with
    // a zero. Null text stores an empty note.
    char buffer[256] = {};
    if (text) std::strncpy(buffer, text, sizeof buffer - 1);
    DT_DATA_HEADER_TYPE_STRUCT** notes = keys(dancer, DT_DATA_KIND_DANCER_NOTES);
    if (!notes) notes = kfd_key_frame_data_hndl_add_if_not_found_f(dancer, DT_DATA_KIND_DANCER_NOTES, kTypeChar, 256);
    // The size must match exactly here, because the replace takes its data from this 256 byte
    // buffer.
    if (!notes || dt_data_element_size_get_f(notes) != int32_t(sizeof(DR_DANCER_FRAME_NOTE_TYPE))) return;
    if (dt_data_undoable_element_replace_data_e(notes, stamp, buffer, frame)) return;
    // The element is looked up after the replace, which may just have added it. The value lives in
    // the element's header, outside the data the replace was given, so it is stored separately.
    const int32_t index = dt_data_element_index_equal_get_f(notes, frame);
    if (index >= 0)
        reinterpret_cast<DT_ELEMENT_HEADER_TYPE_STRUCT*>(dt_data_element_index_ptr_get_f(notes, index))->user_data = value;
}

// ---- geometry ----

float drf_dancer_frame_floor_y_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, float frame)
{
    // Tested before the pose is created, so a dancer that is not pinned costs nothing. Callers
    // asking for many frames can keep one pose and use the variant below.
    if (!dancer || !dr_dancer_pin_to_floor_get_f(dancer)) return 0.0f;
    DT_DATA_HEADER_TYPE_STRUCT** pose = ky_key_frame_joints_values_create_f(dancer);
    const float lift = drf_dancer_frame_floor_y_with_pose_get_f(dancer, frame, pose);
    if (pose) sjv_joints_values_dispose(pose);
    return lift;
}

namespace {

// The lowest point is looked for in the outline style, with the pin-to-floor option.
constexpr skd_drawing_style_type kFloorStyle = 257;

// The lift in metres that puts a lowest point at y (fixed point) on the floor.
float lift_of(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, float height, int16_t y)
{
    // The lift is the lowest point negated: y of -8192 gives 8192, or 0.5 in units. With a scale
    // factor of 1, a dancer at the default height and 2 units per metre, that is 0.25 metres.
    const int16_t lift = int16_t(-y);
    const float d = sk_skeleton_default_height_get_f(skeleton);
    const float u = sk_skeleton_units_per_meter_get_f(skeleton);
    // Both are divisors below. Written this way, the test also catches a value that is not a
    // number, and the lift is then 0.
    if (!(d > 0.0f) || !(u > 0.0f)) return 0.0f;
    return float(lift) / 16384.0f * sk_skeleton_unitize_scale_factor_get_f(skeleton) * (height / d) / u;
}

// The lift of a pinned dancer in the pose it already holds.
float pose_floor_y(DT_DATA_HEADER_TYPE_STRUCT** dancer, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                   DT_DATA_HEADER_TYPE_STRUCT** pose)
{
    const float height = dr_dancer_height_get_f(dancer);
    coord3 origin = {0, 0, 0};
    // The lock covers the time the orientation pointer is in use. Callers must hand over the pose
    // unlocked and already filled.
    sjv_joints_values_lock(pose);
    const int16_t y = skd_skeleton_floor_y_get_f(skeleton, sjv_joints_values_orientation_ptr_get_f(pose), &origin, 0,
                                                 height, kFloorStyle);
    sjv_joints_values_unlock(pose);
    return lift_of(skeleton, height, y);
}

} // namespace

// The pose is only working space: its content is replaced by the dancer's pose at the frame, and
// the caller keeps ownership.
float drf_dancer_frame_floor_y_with_pose_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, float frame,
                                               DT_DATA_HEADER_TYPE_STRUCT** pose)
{
    if (!dancer || !dr_dancer_pin_to_floor_get_f(dancer)) return 0.0f;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_of(dancer);
    if (!skeleton || !pose) return 0.0f;
    drf_dance_frame_joints_values_retrieve_f(dancer, frame, pose);
    return pose_floor_y(dancer, skeleton, pose);
}

float drf_dancer_frame_floor_y_at_key_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame,
                                            DT_DATA_HEADER_TYPE_STRUCT** pose, int32_t* hint)
{
    if (!dancer || !dr_dancer_pin_to_floor_get_f(dancer)) return 0.0f;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_of(dancer);
    if (!skeleton || !pose) return 0.0f;
    // The frame goes through a float on the general path: only frames a float holds
    // exactly name the same key on both.
    constexpr int32_t kExactFrames = 1 << 24;
    // If the frame is a body key, its angles are copied straight into the pose and interpolation
    // is skipped. A failed copy, separate channels or a frame too large lead to the general path.
    // The limit is 16777216, because 16777217 as a float would already become its neighbour.
    if (frame >= 0 && frame < kExactFrames && !chn_channels_orientation_separate_check_f(dancer) &&
        ky_key_frame_angles_key_copy_f(dancer, frame, pose, hint))
        return pose_floor_y(dancer, skeleton, pose);
    return drf_dancer_frame_floor_y_with_pose_get_f(dancer, float(frame), pose);
}

void drf_dancer_frame_floor_y_at_keys_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, const int32_t* frames, int32_t count,
                                            DT_DATA_HEADER_TYPE_STRUCT** const* poses, int32_t* hint, float* lifts)
{
    // The arrays sized by the first constant are passed to a search that works on the second
    // number of lanes, so the two have to stay equal.
    static_assert(DRF_FLOOR_FRAMES == SKQ_FLOOR_LANES);
    if (count <= 0) return;
    // Without a skeleton or the pin setting nothing is marked as copied, and the last loop gives
    // each frame its 0.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton =
        dancer && dr_dancer_pin_to_floor_get_f(dancer) ? skeleton_of(dancer) : nullptr;
    bool copied[DRF_FLOOR_FRAMES] = {};
    int32_t keyed = 0;
    if (skeleton && count <= DRF_FLOOR_FRAMES && !chn_channels_orientation_separate_check_f(dancer)) {
        constexpr int32_t kExactFrames = 1 << 24;
        for (int32_t i = 0; i < count; ++i) {
            copied[i] = poses[i] && frames[i] >= 0 && frames[i] < kExactFrames &&
                        ky_key_frame_angles_key_copy_f(dancer, frames[i], poses[i], hint);
            if (copied[i]) ++keyed;
        }
    }
    // The frames read directly as keys are searched side by side; the others, or all
    // where the search cannot take them together, one by one as at a single frame.
    if (keyed > 0) {
        const float height = dr_dancer_height_get_f(dancer);
        uq_quaternion* orientations[DRF_FLOOR_FRAMES];
        int32_t lane_of[DRF_FLOOR_FRAMES];
        int32_t lanes = 0;
        // Packs the copied poses into consecutive lanes and remembers where each came from. If the
        // first and third of three frames are keys, lane_of is 0, 2 and the result of lane 1
        // belongs to lifts[2].
        for (int32_t i = 0; i < count; ++i) {
            if (!copied[i]) continue;
            sjv_joints_values_lock(poses[i]);
            orientations[lanes] = sjv_joints_values_orientation_ptr_get_f(poses[i]);
            lane_of[lanes++] = i;
        }
        int16_t lowest[DRF_FLOOR_FRAMES];
        const bool together = skd_skeleton_floor_y_lanes_get_f(skeleton, orientations, lanes, kFloorStyle, lowest);
        // Unlocked before the results are used, because pose_floor_y locks the pose again when the
        // lanes could not be searched together.
        for (int32_t l = 0; l < lanes; ++l) sjv_joints_values_unlock(poses[lane_of[l]]);
        for (int32_t l = 0; l < lanes; ++l) {
            const int32_t i = lane_of[l];
            // The pose still holds the copied key, so the single search can run without reading
            // the key again.
            lifts[i] = together ? lift_of(skeleton, height, lowest[l]) : pose_floor_y(dancer, skeleton, poses[i]);
        }
    }
    for (int32_t i = 0; i < count; ++i)
        if (!copied[i]) lifts[i] = drf_dancer_frame_floor_y_at_key_get_f(dancer, frames[i], poses[i], hint);
}

bool drf_dancer_frame_joint_bounding_box_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, float frame, int16_t joint,
                                               coord3* box)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_of(dancer);
    DT_DATA_HEADER_TYPE_STRUCT** object = skeleton ? skj_joint_object_3d_get_f(skeleton, joint) : nullptr;
    // A joint without a 3D object has no extent, and the box is left untouched.
    if (!object) return false;
    coord3 position;
    position_at(dancer, frame, true, &position);
    UN_COORD3 bounds[2];
    o3_object_unit_bounds_get(object, bounds);
    coord3 corners[2];
    // The object's bounds are fixed point with 16384 as 1.0, so a corner at 8192 becomes 0.5.
    for (int i = 0; i < 2; ++i)
        corners[i] = {bounds[i].x / 16384.0f, bounds[i].y / 16384.0f, bounds[i].z / 16384.0f};
    // Turned and placed within the skeleton first, in unit size. Scaling to the dancer and moving
    // to the floor position, lift included, come after, since the joint transform knows neither.
    drf_dancer_frame_joint_coord_transform(dancer, float(int32_t(frame)), joint, corners, corners, 2);
    const float s = dr_dancer_scale_get_f(dancer) * sk_skeleton_unitize_scale_factor_get_f(skeleton);
    for (int i = 0; i < 2; ++i)
        box[i] = {corners[i].x * s + position.x, corners[i].y * s + position.y, corners[i].z * s + position.z};
    return true;
}

bool drf_dancer_frame_bounding_box_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, float frame, coord3* box)
{
    // Left inverted when nothing is found, so the box means something only if the result is true.
    box[0] = {kEmptyLow, kEmptyLow, kEmptyLow};
    box[1] = {-kEmptyLow, -kEmptyLow, -kEmptyLow};
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_of(dancer);
    if (!skeleton) return false;
    bool any = false;
    const int16_t n = skj_joint_count_get_f(skeleton);
    for (int16_t j = 0; j < n; ++j) {
        coord3 c[2];
        if (!drf_dancer_frame_joint_bounding_box_get_f(dancer, frame, j, c)) continue;
        any = true;
        // Both corners go into the minimum and the maximum, because after the joint's rotation the
        // first corner need not be the lower one.
        for (const coord3& p : c) {
            box[0] = {std::fmin(box[0].x, p.x), std::fmin(box[0].y, p.y), std::fmin(box[0].z, p.z)};
            box[1] = {std::fmax(box[1].x, p.x), std::fmax(box[1].y, p.y), std::fmax(box[1].z, p.z)};
        }
    }
    return any;
}

void drf_dancer_frame_joint_position_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, float frame, int16_t joint,
                                         coord3* offset, coord3* out)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_of(dancer);
    if (!skeleton || !offset || !out) return;
    const float s = dr_dancer_scale_get_f(dancer) * sk_skeleton_unitize_scale_factor_get_f(skeleton);
    // The offset is divided by this scale, so zero, infinity or a value that is not a number ends
    // the call with the output unchanged.
    if (!(s != 0.0f) || !std::isfinite(s)) return;
    // The offset comes in at the dancer's size and is brought to the skeleton's units for the
    // transform, then scaled back: with a scale of 2, an offset of 1 enters as 0.5.
    coord3 p = {offset->x / s, offset->y / s, offset->z / s};
    drf_dancer_frame_joint_coord_transform(dancer, float(int32_t(frame)), joint, &p, &p, 1);
    coord3 position;
    // Taken without the floor lift, unlike the bounding box, so for a pinned dancer the two can
    // differ in y by that lift.
    position_at(dancer, frame, false, &position);
    *out = {p.x * s + position.x, p.y * s + position.y, p.z * s + position.z};
}
