// The playback time as a fraction between two keys, and the Laban playback step.
#include "da_interp_time.h"

#include <cstring>

#include "ky_key_interp.h"
#include "sjv_joints_values.h"
#include "sk_skeleton.h"

namespace {

// Turns clock time into a position between two keys and applies it to a pose. The fraction comes
// from the cursor's key times and the speed in the record's head, which da_head hands out if the
// record is large enough to hold one. The Laban step sets up its work data when a new pair of keys
// begins, then blends with the Q14 fraction on each frame between them.
const DA_ANIMATE_DATA_HEAD_TYPE_STRUCT* da_head(DT_DATA_HEADER_TYPE_STRUCT** playback)
{
    if (!playback || (*playback)->fixed_size < int32_t(sizeof(DA_ANIMATE_DATA_HEAD_TYPE_STRUCT)))
        return nullptr;
    return reinterpret_cast<const DA_ANIMATE_DATA_HEAD_TYPE_STRUCT*>(*playback);
}

} // namespace

float da_interp_time_float_get_f(int32_t time, const DA_KEY_DATA_TYPE_STRUCT* cursor,
                                 DT_DATA_HEADER_TYPE_STRUCT** playback)
{
    const DA_ANIMATE_DATA_HEAD_TYPE_STRUCT* head = da_head(playback);
    const int64_t span = int64_t(cursor->next_frame) - cursor->previous_frame;
    if (!head || span == 0) return 1.0f;
    // Computed in 64 bits, since ticks times rate can outgrow 32. With keys 10 frames apart,
    // rate_x_tempo 1800 and 10 ticks elapsed: 18000 / 36000 = 0.5, or 8192 in Q14.
    const int64_t elapsed = (int64_t(time) - cursor->previous_time) * head->rate_x_tempo;
    const float f = float(elapsed) / float(span * 3600);
    return f > 1.0f ? 1.0f : f;
}

int16_t da_interp_time_get_f(int32_t time, const DA_KEY_DATA_TYPE_STRUCT* cursor,
                             DT_DATA_HEADER_TYPE_STRUCT** playback)
{
    return int16_t(int32_t(da_interp_time_float_get_f(time, cursor, playback) * 16384.0f));
}

bool lli_joint_angles_laban_linear_interp(int32_t time, DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element,
                                          DT_DATA_HEADER_TYPE_STRUCT** playback)
{
    DA_KEY_DATA_TYPE_STRUCT& keys = element->key_data[DA_KEY_BODY_ANGLES];
    const DA_ANIMATE_DATA_HEAD_TYPE_STRUCT* head = da_head(playback);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_hndl_get_f(element->joint_values);
    UQ_QUATERNION* out = element->orientations;
    int32_t joints = sjv_joints_values_orientation_count_get_f(element->joint_values);
    // A key holds as many quaternions as its elements have room for.
    if (keys.keys) {
        const int32_t stored = (dt_data_element_size_get_f(keys.keys) - 16) / int32_t(sizeof(UQ_QUATERNION));
        if (stored < joints) joints = stored > 0 ? stored : 0;
    }
    auto* previous = reinterpret_cast<UQ_QUATERNION*>(keys.previous_key);
    auto* next = reinterpret_cast<UQ_QUATERNION*>(keys.next_key);
    const bool have_previous = keys.previous_index >= 0 && previous;
    const bool have_next = keys.next_index >= 0 && next;
    // The setup depends on the pair of keys, not on the time, so it runs when the cursor moved or
    // playback restarts; the frames between reuse it.
    if ((keys.changed || (head && head->restart)) && have_previous && have_next && element->interp_data)
        lli_laban_linear_interp_initialize(element->interp_data, previous, next, skeleton);
    if (!have_next) {
        if (have_previous) std::memmove(out, previous, size_t(joints) * sizeof(UQ_QUATERNION));
        else if (skeleton) sjv_joints_orientation_default_get(skeleton, out, nullptr);
        return true;
    }
    // Before the first key its pose is held. The answer is true although a key is still to come;
    // daf_key_data_initialize answers false in that case, so the play does not end early.
    if (!have_previous) {
        std::memmove(out, next, size_t(joints) * sizeof(UQ_QUATERNION));
        return true;
    }
    int16_t fraction = da_interp_time_get_f(time, &keys, playback);
    if (fraction > 16384) fraction = 16384;
    if (element->interp_data) lli_laban_linear_interp(skeleton, element->interp_data, out, fraction);
    return false;
}
