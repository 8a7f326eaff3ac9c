/*
 * Moves a dancer's joint orientations between two layouts, one body-angle array holding whole
 * poses and one key array per joint, and reads and writes poses through the joint arrays. Whether
 * a body-angle array exists is the sole mark of the layout, so splitting deletes that array last.
 * Uniting makes a new one, samples the joint arrays at their key frames and then deletes them.
 * Active arrays tell the key search which kinds of data count as keys.
 */
#include "chn_channels.h"

#include <cstring>
#include <vector>

#include "dr_dancer.h"
#include "dt_data_ordered.h"
#include "em_error_mgr.h"
#include "kfd_key_frame_data.h"
#include "ky_key_frame.h"
#include "sjv_joints_values.h"
#include "sk_skeleton.h"
#include "uq_quaternion.h"

namespace {

// An element is this header followed by its values, so a payload starts kHeaderSize bytes in.
constexpr int32_t kHeaderSize = int32_t(sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT));
constexpr int32_t kQuaternionSize = int32_t(sizeof(uq_quaternion));
constexpr int32_t kTypeShort = 2;

// 0 without a skeleton, which makes the joint loops here do nothing and keeps a body-angle array
// from being created.
int16_t active_joints(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    return skeleton ? skj_joints_orientation_active_count_get_f(skeleton) : 0;
}

void channels_delete(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joints)
{
    for (int16_t j = 0; j < joints; ++j)
        if (DT_DATA_HEADER_TYPE_STRUCT** channel = chn_channel_orientation_hndl_get_f(dancer, j))
            dt_data_element_data_hndl_delete(dancer, channel);
}

} // namespace

bool chn_channels_orientation_separate_check_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    return !dancer || !dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_BODY_ANGLES);
}

DT_DATA_HEADER_TYPE_STRUCT** chn_channel_orientation_hndl_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint)
{
    if (!dancer || joint < 0) return nullptr;
    return dt_data_field_hndl_get_f(dancer, CHN_CHANNEL_KIND_BASE + joint);
}

DT_DATA_HEADER_TYPE_STRUCT** chn_channel_joint_orientation_create_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                                    int16_t joint)
{
    if (!dancer || joint < 0) return nullptr;
    return kfd_key_frame_data_hndl_add_if_not_found_f(dancer, CHN_CHANNEL_KIND_BASE + joint, kTypeShort, 4);
}

// The element width follows the skeleton: four shorts a joint, so 20 active joints give 80 values
// a key. An array that is already there is returned as it is.
DT_DATA_HEADER_TYPE_STRUCT** chn_channel_body_angles_create_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    const int16_t joints = active_joints(dancer);
    if (!dancer || joints <= 0) return nullptr;
    return kfd_key_frame_data_hndl_add_if_not_found_f(dancer, DT_DATA_KIND_KEY_BODY_ANGLES, kTypeShort,
                                                      4 * int32_t(joints));
}

void chn_channels_orientation_separate_e(DT_DATA_HEADER_TYPE_STRUCT** source,
                                         DT_DATA_HEADER_TYPE_STRUCT** destination)
{
    DT_DATA_HEADER_TYPE_STRUCT** body = source ? dt_data_field_hndl_get_f(source, DT_DATA_KIND_KEY_BODY_ANGLES) : nullptr;
    if (!body || !destination) return;
    // Deletions are settled before the count is taken, because that one count sizes the channels
    // and indexes both arrays.
    if (dt_data_deletion_commit_e(body, 0)) return;
    const int16_t joints = active_joints(source);
    const int32_t element_size = dt_data_element_size_get_f(body);
    // The number of quaternions a key really holds. It can differ from the skeleton's count: with
    // 18 in the key and 20 active joints, joints 18 and 19 get the default orientation.
    const int32_t per_key = (element_size - kHeaderSize) / kQuaternionSize;
    const int32_t keys = dt_data_element_count_get_f(body);
    for (int16_t j = 0; j < joints; ++j) {
        DT_DATA_HEADER_TYPE_STRUCT** channel = chn_channel_joint_orientation_create_f(destination, j);
        if (!channel || dt_data_element_count_set_e(channel, keys)) return;
        for (int32_t k = 0; k < keys; ++k) {
            const char* key = dt_data_element_index_ptr_get_f(body, k);
            char* out = dt_data_element_index_ptr_get_f(channel, k);
            // The whole element header is copied, so key k of the channel has the same frame as
            // key k of the body array.
            std::memcpy(out, key, size_t(kHeaderSize));
            uq_quaternion q = {16384, {0, 0, 0}};
            if (j < per_key) std::memcpy(&q, key + kHeaderSize + j * kQuaternionSize, sizeof q);
            std::memcpy(out + kHeaderSize, &q, sizeof q);
        }
    }
    // Comes last: a return above leaves the body-angle array in place, and the dancer still counts
    // as united.
    if (DT_DATA_HEADER_TYPE_STRUCT** own = dt_data_field_hndl_get_f(destination, DT_DATA_KIND_KEY_BODY_ANGLES))
        dt_data_element_data_hndl_delete(destination, own);
}

// The first argument is not used; the channels are read from the destination. Call it for a split
// dancer, since a body-angle array found there is deleted unread and not merged.
void chn_channels_orientation_unite_e(DT_DATA_HEADER_TYPE_STRUCT**, DT_DATA_HEADER_TYPE_STRUCT** destination)
{
    if (!destination) return;
    ky_key_frame_deletion_commit(destination, 1);
    if (em_error_occurred_f()) return;
    // Must go before the create call, which would otherwise hand back this array with its old
    // width and keys.
    if (DT_DATA_HEADER_TYPE_STRUCT** old = dt_data_field_hndl_get_f(destination, DT_DATA_KIND_KEY_BODY_ANGLES))
        dt_data_element_data_hndl_delete(destination, old);
    DT_DATA_HEADER_TYPE_STRUCT** body = chn_channel_body_angles_create_f(destination);
    if (!body) return;
    const int16_t joints = active_joints(destination);
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = chn_channels_data_active_create_f(destination);
    DT_DATA_HEADER_TYPE_STRUCT** pose = active ? ky_key_frame_joints_values_create_f(destination) : nullptr;
    if (!active || !pose) {
        // The dancer stays split: the new, still empty body-angle array goes again.
        if (active) dt_data_dispose(active);
        dt_data_element_data_hndl_delete(destination, body);
        return;
    }
    // Just the joint channels are switched on, so keys of the dancer's other data do not become
    // body-angle keys.
    chn_channel_orientation_data_active_set_all_e(destination, active, 1);
    std::vector<char> payload(size_t(joints) * kQuaternionSize);
    // Visits each frame at which some joint has a key. With joint 0 keyed at 0 and 10 and joint 1
    // at 0 and 5, the body gets keys at 0, 5 and 10, and each of them holds both joints' values at
    // that frame.
    for (int32_t frame = ky_key_frame_next_key_id_get_f(destination, -1, active); frame >= 0;
         frame = ky_key_frame_next_key_id_get_f(destination, frame, active)) {
        chn_channel_joint_values_get(destination, frame, pose);
        sjv_joints_values_lock(pose);
        const uq_quaternion* q = sjv_joints_values_orientation_ptr_get_f(pose);
        const int16_t n = sjv_joints_values_orientation_count_get_f(pose);
        for (int16_t j = 0; j < joints; ++j) {
            uq_quaternion value = j < n ? q[j] : uq_quaternion{16384, {0, 0, 0}};
            std::memcpy(payload.data() + j * kQuaternionSize, &value, sizeof value);
        }
        // The raw pointer into the pose is finished with here; the values now lie in the payload,
        // so storing the key does not depend on the lock.
        sjv_joints_values_unlock(pose);
        if (sdt_sparse_data_element_set_f(body, frame, payload.data()) < 0 || em_error_occurred_f()) break;
    }
    // The channels can go once the walk is over, as the walk both finds its frames and reads its
    // values in them.
    channels_delete(destination, joints);
    dt_data_dispose(active);
    sjv_joints_values_dispose(pose);
}

bool chn_channel_joint_orientation_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp, int32_t frame,
                                       int16_t joint, QUATERNION* orientation)
{
    DT_DATA_HEADER_TYPE_STRUCT** channel = chn_channel_orientation_hndl_get_f(dancer, joint);
    if (!channel || !orientation) return false;
    uq_quaternion q;
    uq_convert_float_to_unit(&q, orientation);
    return !dt_data_undoable_element_replace_data_e(channel, stamp, reinterpret_cast<const char*>(&q), frame);
}

// A null selection means all joints of the pose. Joints before the one that fails have already
// been written when this returns false.
bool chn_channel_joint_values_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp, double frame,
                                  DT_DATA_HEADER_TYPE_STRUCT** pose, JTS_JOINTS_SELECTION_TYPE_STRUCT** joints)
{
    if (!pose) return false;
    const int16_t n = sjv_joints_values_orientation_count_get_f(pose);
    for (int16_t j = 0; j < n; ++j) {
        if (joints && !jts_joint_selection_get_f(joints, j)) continue;
        QUATERNION q;
        sjv_joint_orientation_float_get(pose, j, &q);
        if (!chn_channel_joint_orientation_set(dancer, stamp, int32_t(frame), j, &q)) return false;
    }
    return true;
}

void chn_channel_joint_values_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, double frame, DT_DATA_HEADER_TYPE_STRUCT** pose)
{
    if (!pose) return;
    const int16_t joints = active_joints(dancer);
    const int16_t n = sjv_joints_values_orientation_count_get_f(pose);
    for (int16_t j = 0; j < joints && j < n; ++j) {
        uq_quaternion q;
        // The pose's present value is loaded first, so a joint for which the channel read writes
        // nothing keeps what the pose held.
        sjv_joint_orientation_get(pose, j, &q);
        chn_channel_joint_unit_orientation_get(dancer, frame, j, &q);
        sjv_joint_orientation_set(pose, j, &q);
    }
}

void chn_channel_joint_orientation_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, double frame, int16_t joint,
                                       QUATERNION* out)
{
    // The default returned when the channel read writes nothing.
    uq_quaternion q = {16384, {0, 0, 0}};
    chn_channel_joint_unit_orientation_get(dancer, frame, joint, &q);
    uq_convert_unit_to_float(out, &q);
}

bool chn_channel_joint_orientation_is_key_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int16_t joint)
{
    DT_DATA_HEADER_TYPE_STRUCT** channel = chn_channel_orientation_hndl_get_f(dancer, joint);
    // Asks for a key at exactly this frame; a value that exists between two keys does not count.
    return channel && dt_data_element_index_equal_get_f(channel, frame) >= 0;
}

void chn_channel_orientation_data_active_set_all_e(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                   DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active, unsigned char flag)
{
    // Goes by the skeleton's joints, not by the channels present. It stops at the first failure,
    // which the caller learns of through the pending error.
    const int16_t joints = active_joints(dancer);
    for (int16_t j = 0; j < joints; ++j)
        if (ac_data_active_set_e(active, CHN_CHANNEL_KIND_BASE + j, flag)) return;
}

void chn_channel_data_active_set_all_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active,
                                       unsigned char flag)
{
    if (!dancer) return;
    // Goes by the arrays the dancer has at this moment; a channel added later has to be set
    // separately.
    const int32_t children = dt_data_element_count_get_f(dancer);
    for (int32_t i = 0; i < children; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(dancer, i);
        if (child && ac_data_active_set_e(active, (*child)->kind, flag)) return;
    }
}

DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** chn_channels_data_active_create_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = ac_data_active_create_f();
    if (!active) return nullptr;
    chn_channel_data_active_set_all_e(dancer, active, 0);
    // An error that was pending before the call also ends here with null, so callers settle
    // earlier errors first.
    if (em_error_occurred_f()) {
        dt_data_dispose(active);
        return nullptr;
    }
    return active;
}
