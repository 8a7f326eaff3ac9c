// Key interpolation during playback: each dancer's five key cursors step forward with
// the frames, and its pose, floor place, height and turn are taken between the keys
// around the playback time.
#include <cstring>

#include "da_dance_animate.h"
#include "dr_dancer.h"
#include "dt_data_ordered.h"
#include "fr_fraction.h"
#include "ky_key_interp.h"
#include "sjv_joints_values.h"
#include "uq_interp.h"

namespace {

// Spline segments are stepped in tenths of a frame.
constexpr int32_t kSplineStepsPerFrame = 10;

// Works out one dancer's state for one frame. daf_key_data_initialize must run first: it sets the
// key pointers, changed flags and previous_time that the interpolators rely on. The pose then goes
// to element->orientations, place and height to element->location, and the turn to the turns
// cursor's scratch element, where daf_turn_get_f finds it for drawing. The bool answers say
// whether a track has come to rest, and the frame loop combines them to learn whether the play is
// over. Key pointers lead straight into the arrays, which therefore stay locked during playback.
int32_t element_frame(DT_DATA_HEADER_TYPE_STRUCT** keys, int32_t index)
{
    return reinterpret_cast<DT_ELEMENT_HEADER_TYPE_STRUCT*>(dt_data_element_index_ptr_get_f(keys, index))->id;
}

// The result points into the array itself, past the element header, so it must be taken again
// whenever the array is replaced or may have moved.
char* element_data(DT_DATA_HEADER_TYPE_STRUCT** keys, int32_t index)
{
    return dt_data_element_index_ptr_get_f(keys, index) + sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT);
}

// Index and pointer are both tested because the interpolators read the key's bytes through the
// pointer with no further check.
bool has_previous(const DA_KEY_DATA_TYPE_STRUCT& cursor)
{
    return cursor.previous_index >= 0 && cursor.previous_key;
}

bool has_next(const DA_KEY_DATA_TYPE_STRUCT& cursor)
{
    return cursor.next_index >= 0 && cursor.next_key;
}

// Derives the pointers from the indices, with null for an index of -1. The caller locks the arrays
// first, so that the addresses stay good.
void cursor_pointers_set(DA_KEY_DATA_TYPE_STRUCT& cursor)
{
    cursor.previous_key = cursor.previous_index >= 0 ? element_data(cursor.keys, cursor.previous_index) : nullptr;
    cursor.next_key = cursor.next_index >= 0 ? element_data(cursor.keys, cursor.next_index) : nullptr;
    cursor.scratch_key = cursor.scratch ? element_data(cursor.scratch, 0) : nullptr;
}

// A dancer's key array of the cursor's kind as the dance holds it now.
DT_DATA_HEADER_TYPE_STRUCT** current_keys(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t index)
{
    // The order must match the DA_KEY_ enum, because a cursor's position in key_data picks its
    // kind here.
    static const int32_t kinds[DA_KEY_COUNT] = {DT_DATA_KIND_KEY_BODY_ANGLES, KY_DATA_KIND_LOCATIONS,
                                                DT_DATA_KIND_KEY_TURNS, KY_DATA_KIND_HEIGHTS,
                                                DT_DATA_KIND_DANCER_NOTES};
    if (kinds[index] == DT_DATA_KIND_DANCER_NOTES) return dr_dancer_info_get_f(dancer, kinds[index]);
    return dt_data_field_hndl_get_f(dancer, kinds[index]);
}

const DA_ANIMATE_DATA_HEAD_TYPE_STRUCT& head_of(da_animate_data_hndl_type record)
{
    return da_animate_data_get(record)->head;
}

// The quaternions a body-angle key holds, and how many of them the pose can take.
int32_t pose_joints(const DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element, int32_t* stored)
{
    const DA_KEY_DATA_TYPE_STRUCT& keys = element->key_data[DA_KEY_BODY_ANGLES];
    const int32_t joints = sjv_joints_values_orientation_count_get_f(element->joint_values);
    *stored = keys.keys ? (dt_data_element_size_get_f(keys.keys) - int32_t(sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT))) /
                              int32_t(sizeof(UQ_QUATERNION))
                        : 0;
    // The two counts may differ: a plain copy takes the smaller, and blending needs stored to be
    // at least joints.
    return joints;
}

void pose_copy(DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element, const char* key, int32_t joints, int32_t stored)
{
    // The smaller count keeps the read inside the key and the write inside the pose. With 15
    // stored and 20 joints, 15 are copied and the last 5 keep their earlier values.
    const int32_t n = stored < joints ? stored : joints;
    if (n > 0 && reinterpret_cast<const char*>(element->orientations) != key)
        std::memmove(element->orientations, key, size_t(n) * sizeof(UQ_QUATERNION));
}

// The pose before the first key, after the last and without keys; true when one of
// those applies (the track is then static).
bool pose_outside_keys(DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element, int32_t joints, int32_t stored)
{
    const DA_KEY_DATA_TYPE_STRUCT& keys = element->key_data[DA_KEY_BODY_ANGLES];
    // Once this answers false, the caller may use both key pointers without testing them.
    if (has_previous(keys) && has_next(keys)) return false;
    if (has_previous(keys)) pose_copy(element, keys.previous_key, joints, stored);
    else if (has_next(keys)) pose_copy(element, keys.next_key, joints, stored);
    else sjv_joints_orientation_default_get(sjv_skeleton_hndl_get_f(element->joint_values), element->orientations, nullptr);
    return true;
}

// Tells when the work data must be set up again: the pair of keys is new, or playback restarts. On
// other frames the earlier setup is reused.
bool segment_starts(const DA_KEY_DATA_TYPE_STRUCT& keys, da_animate_data_hndl_type record)
{
    return keys.changed || head_of(record).restart;
}

} // namespace

// Brings the cursors to the current frame. True only when all five tracks have keys and none has a
// key still ahead.
bool daf_key_data_initialize(DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element, da_animate_data_hndl_type record)
{
    const DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(record);
    const DA_ANIMATE_DATA_HEAD_TYPE_STRUCT& head = fields->head;
    const int32_t frame = head.current_frame;
    const bool locked = fields->keys_locked;
    // Tracks are looked up again only on a restart or on the first, still unlocked frame.
    // keys_locked is set by the frame loop after all the dancers are done, so the first frame
    // takes this path for each of them.
    if (head.restart || !locked) {
        if (!locked) {
            sjv_joints_values_lock(element->joint_values);
            element->orientations = sjv_joints_values_orientation_ptr_get_f(element->joint_values);
        }
        for (int k = 0; k < DA_KEY_COUNT; ++k) {
            DA_KEY_DATA_TYPE_STRUCT& cursor = element->key_data[k];
            DT_DATA_HEADER_TYPE_STRUCT** keys = current_keys(element->dancer, k);
            if (keys == cursor.keys || !keys) continue;
            // The track was replaced (an edit, an undo): take the new one where the
            // playback stands.
            if (locked) {
                // The lock passes from the old array to the new one, which keeps locks and unlocks
                // paired. When nothing is locked yet, the loop below takes the locks instead.
                if (cursor.keys) dt_data_unlock(cursor.keys);
                dt_data_lock(keys);
            }
            cursor.keys = keys;
            cursor.kind = dt_data_kind_get_f(keys);
            // With keys at 10, 20 and 40, frame 25 gives 20 as previous and 40 as next. Frame 5
            // has no previous key, so the search in the else branch gives 10 as next.
            cursor.previous_index = dt_data_element_index_equal_or_less_get_f(keys, frame);
            if (cursor.previous_index >= 0) {
                cursor.previous_frame = element_frame(keys, cursor.previous_index);
                cursor.next_index = dt_data_element_next_get_f(keys, cursor.previous_index);
            } else {
                cursor.next_index = dt_data_element_index_equal_or_greater_get_f(keys, frame);
            }
            if (cursor.next_index >= 0) cursor.next_frame = element_frame(keys, cursor.next_index);
        }
        for (DA_KEY_DATA_TYPE_STRUCT& cursor : element->key_data) {
            if (!cursor.keys) continue;
            if (!locked) {
                dt_data_lock(cursor.keys);
                if (cursor.scratch) dt_data_lock(cursor.scratch);
            }
            // Comes after the locks, and also for tracks that kept their array. Setting changed
            // makes the interpolators prepare their segment afresh.
            cursor_pointers_set(cursor);
            cursor.changed = 1;
        }
    } else {
        // The flag describes a single frame; left set, it would repeat the segment setup on each
        // following frame.
        for (DA_KEY_DATA_TYPE_STRUCT& cursor : element->key_data) cursor.changed = 0;
    }
    bool no_next = true;
    for (DA_KEY_DATA_TYPE_STRUCT& cursor : element->key_data) {
        // A loop, because late frames are skipped and several keys may pass at once. With keys at
        // 10, 12 and 14 and a jump from frame 9 to 13, the cursor ends between 12 and 14. A key
        // exactly on the frame becomes the previous one.
        while (cursor.next_index >= 0 && cursor.next_frame <= frame) {
            cursor.previous_index = cursor.next_index;
            cursor.previous_frame = cursor.next_frame;
            cursor.previous_key = cursor.next_key;
            cursor.next_index = dt_data_element_next_get_f(cursor.keys, cursor.next_index);
            if (cursor.next_index >= 0) {
                cursor.next_frame = element_frame(cursor.keys, cursor.next_index);
                cursor.next_key = element_data(cursor.keys, cursor.next_index);
            } else {
                cursor.next_key = nullptr;
            }
            cursor.changed = 1;
        }
        // Converts the key's frame to clock ticks, counted from the frame at the time origin. With
        // origin 100, base frame 30 and rate_x_tempo 1800, a key at frame 15 falls at 100 - 15 *
        // 3600 / 1800 = 70. A play that starts inside a segment so begins at the right fraction of
        // it.
        if (cursor.changed || head.restart)
            cursor.previous_time = int32_t(head.time_origin + int64_t(cursor.previous_frame - head.base_frame) * 3600 /
                                                                 head.rate_x_tempo);
        // A dancer without one of its key tracks is never finished.
        if (cursor.next_index >= 0 || !cursor.keys) no_next = false;
    }
    return no_next;
}

bool itm_joint_angles_interp(int32_t time, DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element,
                             da_animate_data_hndl_type record)
{
    // Values other than 1, 2 and 3 blend linearly. Mode 1 needs no work data, and a refreshed
    // dancer in that mode is given none.
    switch (dr_dancer_joint_angles_interp_mode_get_f(element->dancer)) {
    case 1: return daf_joint_angles_none_interp(time, element, record);
    case 2: return daf_joint_angles_spline_interp(time, element, record);
    case 3: return lli_joint_angles_laban_linear_interp(time, element, record);
    default: return daf_joint_angles_linear_interp(time, element, record);
    }
}

bool daf_joint_angles_none_interp(int32_t, DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element, da_animate_data_hndl_type)
{
    int32_t stored;
    const int32_t joints = pose_joints(element, &stored);
    if (pose_outside_keys(element, joints, stored)) return true;
    // Holds the earlier key until the next is reached: with keys at 0 and 20, frames 0 to 19 show
    // the first. The answer is false because a change is still ahead.
    pose_copy(element, element->key_data[DA_KEY_BODY_ANGLES].previous_key, joints, stored);
    return false;
}

bool daf_joint_angles_linear_interp(int32_t time, DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element,
                                    da_animate_data_hndl_type record)
{
    int32_t stored;
    const int32_t joints = pose_joints(element, &stored);
    if (pose_outside_keys(element, joints, stored)) return true;
    DA_KEY_DATA_TYPE_STRUCT& keys = element->key_data[DA_KEY_BODY_ANGLES];
    // Keys shorter than the pose cannot be blended joint for joint: hold the earlier one.
    if (!element->interp_data || stored < joints) {
        pose_copy(element, keys.previous_key, joints, stored);
        return false;
    }
    auto* previous = reinterpret_cast<uq_quaternion*>(keys.previous_key);
    auto* next = reinterpret_cast<uq_quaternion*>(keys.next_key);
    // Must come before the first blend of a segment, since uq_linear_interp gets only the work
    // data and the fraction, not the keys.
    if (segment_starts(keys, record)) uq_linear_interp_initialize(element->interp_data, previous, next);
    int16_t fraction = da_interp_time_get_f(time, &keys, record);
    uq_linear_interp(element->interp_data, element->orientations, fraction);
    return false;
}

bool daf_joint_angles_spline_interp(int32_t time, DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element,
                                    da_animate_data_hndl_type record)
{
    int32_t stored;
    const int32_t joints = pose_joints(element, &stored);
    if (pose_outside_keys(element, joints, stored)) return true;
    DA_KEY_DATA_TYPE_STRUCT& keys = element->key_data[DA_KEY_BODY_ANGLES];
    if (!element->interp_data || stored < joints) {
        pose_copy(element, keys.previous_key, joints, stored);
        return false;
    }
    // The segment's length in spline steps, which is also the scale of the tween: keys at frames
    // 20 and 50 give 300 steps.
    const int32_t steps = (keys.next_frame - keys.previous_frame) * kSplineStepsPerFrame;
    if (segment_starts(keys, record)) {
        // The keys around the segment; at either end of the track the segment's own key
        // stands in, with an interval of 0.
        const int32_t before = dt_data_element_previous_get_f(keys.keys, keys.previous_index);
        const int32_t after = dt_data_element_next_get_f(keys.keys, keys.next_index);
        char* before_key = before >= 0 ? element_data(keys.keys, before) : keys.previous_key;
        char* after_key = after >= 0 ? element_data(keys.keys, after) : keys.next_key;
        // Intervals before, within and after the segment. For keys at 0, 20, 50 and 60, with the
        // segment from 20 to 50, they are 200, 300 and 100.
        int32_t counts[4] = {
            before >= 0 ? (keys.previous_frame - element_frame(keys.keys, before)) * kSplineStepsPerFrame : 0,
            steps,
            after >= 0 ? (element_frame(keys.keys, after) - keys.next_frame) * kSplineStepsPerFrame : 0,
            0,
        };
        uq_spline_interp_initialize(element->interp_data, reinterpret_cast<uq_quaternion*>(before_key),
                                    reinterpret_cast<uq_quaternion*>(keys.previous_key),
                                    reinterpret_cast<uq_quaternion*>(keys.next_key),
                                    reinterpret_cast<uq_quaternion*>(after_key), counts);
    }
    // The spline takes its position in steps, not as a Q14 fraction, so the same step count must
    // serve the setup and the tween.
    uq_spline_interp(element->interp_data, element->orientations,
                     daf_spline_interp_tween_get_f(time, &keys, record, steps));
    return false;
}

int16_t daf_spline_interp_tween_get_f(int32_t time, const DA_KEY_DATA_TYPE_STRUCT* cursor,
                                      da_animate_data_hndl_type record, int32_t steps)
{
    const DA_ANIMATE_DATA_HEAD_TYPE_STRUCT& head = head_of(record);
    const int64_t span = int64_t(cursor->next_frame) - cursor->previous_frame;
    // Keys on the same frame leave no span to divide by; the answer is then the segment's end.
    if (span == 0) return int16_t(steps > 32767 ? 32767 : steps);
    // Unlike da_interp_time_float_get_f, this does not cap the fraction at 1. With 300 steps over
    // 30 frames, rate_x_tempo 1800 and 30 ticks elapsed, it is 0.5 and the position 150.
    const float f = float((int64_t(time) - cursor->previous_time) * head.rate_x_tempo) / float(span * 3600);
    const double position = double(steps) * double(f);
    // Limited before the cast, because converting a floating-point value outside the range of
    // int16_t is undefined in C++.
    if (position >= 32767.0) return 32767;
    if (position <= -32768.0) return -32768;
    return int16_t(position);
}

// Sets x and z only; y belongs to daf_height_interp. The frame loop runs both before it reads the
// location for depth sorting.
bool daf_location_interp(int32_t time, DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element,
                         da_animate_data_hndl_type record)
{
    const DA_KEY_DATA_TYPE_STRUCT& keys = element->key_data[DA_KEY_LOCATIONS];
    float x = 0.0f;
    float z = 0.0f;
    // A location key starts with two floats, x then z, copied bytewise so that no alignment is
    // assumed. Without a previous key both stay 0.
    if (has_previous(keys)) {
        std::memcpy(&x, keys.previous_key, sizeof x);
        std::memcpy(&z, keys.previous_key + sizeof x, sizeof z);
    }
    if (!has_next(keys)) {
        element->location.x = x;
        element->location.z = z;
        return true;
    }
    float nx, nz;
    std::memcpy(&nx, keys.next_key, sizeof nx);
    std::memcpy(&nz, keys.next_key + sizeof nx, sizeof nz);
    // Before the first key the dancer already stands at that key's place, but the track is not
    // finished.
    if (!has_previous(keys)) {
        element->location.x = nx;
        element->location.z = nz;
        return false;
    }
    // One fraction serves both axes, so the path is a straight line: x going from 2 to 6 is 3 at a
    // fraction of 0.25.
    const float f = da_interp_time_float_get_f(time, &keys, record);
    element->location.x = x + (nx - x) * f;
    element->location.z = z + (nz - z) * f;
    return false;
}

bool daf_height_interp(int32_t time, DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element, da_animate_data_hndl_type record)
{
    const DA_KEY_DATA_TYPE_STRUCT& keys = element->key_data[DA_KEY_HEIGHTS];
    float y = 0.0f;
    if (has_previous(keys)) std::memcpy(&y, keys.previous_key, sizeof y);
    // After the last key its height is kept; a track without keys gives 0.
    if (!has_next(keys)) {
        element->location.y = y;
        return true;
    }
    float ny;
    std::memcpy(&ny, keys.next_key, sizeof ny);
    // Between keys the height is blended, so 0 to 2 gives 1 halfway. Before the first key that
    // key's height is taken as it is.
    element->location.y = has_previous(keys) ? y + (ny - y) * da_interp_time_float_get_f(time, &keys, record) : ny;
    return false;
}

bool daf_rotation_interp(int32_t time, DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element,
                         da_animate_data_hndl_type record)
{
    DA_KEY_DATA_TYPE_STRUCT& keys = element->key_data[DA_KEY_TURNS];
    // Turns are unsigned 16-bit values and start at 0 when there is no previous key. Without a
    // next key the previous turn is held and the track counts as still.
    uint16_t p = 0;
    if (has_previous(keys)) std::memcpy(&p, keys.previous_key, sizeof p);
    uint16_t turn = p;
    bool still = true;
    if (has_next(keys)) {
        uint16_t n;
        std::memcpy(&n, keys.next_key, sizeof n);
        still = false;
        if (!has_previous(keys)) {
            turn = n;
        } else {
            // The signed 16-bit difference turns the dancer the shorter way round.
            const int16_t difference = int16_t(uint16_t(n - p));
            // The sum wraps at 65536 like the angle itself. From 65000 to 1000 the difference is
            // 1536; halfway adds 768 and gives 232, passing through zero instead of going back the
            // long way.
            turn = uint16_t(p + uint16_t(fr_angle_mult(da_interp_time_get_f(time, &keys, record), difference)));
        }
    }
    // The turn has no field of its own in the element, so it is kept in the scratch element until
    // the dancer is drawn.
    if (keys.scratch_key) std::memcpy(keys.scratch_key, &turn, sizeof turn);
    return still;
}

// Reads what daf_rotation_interp stored, so that must have run for the frame first. Without a
// scratch element the turn is 0.
uint16_t daf_turn_get_f(const DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element)
{
    uint16_t turn = 0;
    const DA_KEY_DATA_TYPE_STRUCT& keys = element->key_data[DA_KEY_TURNS];
    if (keys.scratch_key) std::memcpy(&turn, keys.scratch_key, sizeof turn);
    return turn;
}
