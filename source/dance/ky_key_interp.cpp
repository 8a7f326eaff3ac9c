// The interpolation drivers, their callbacks and the body-angle entry points.
#include "ky_key_interp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dr_dancer.h"
#include "dt_data_ordered.h"
#include "em_error_mgr.h"
#include "fr_fraction.h"
#include "ky_fast_interp.h"
#include "ky_key_frame.h"
#include "qt_quaternion.h"
#include "sjv_joints_values.h"
#include "sk_joint_geometry.h"
#include "sk_skeleton.h"
#include "uq_interp.h"
#include "uq_quaternion.h"

namespace {

// A key element is this header followed by its values, so the bytes of values per key are the
// array's element_size less this constant.
constexpr int32_t kElementHeaderSize = int32_t(sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT));
constexpr int32_t kQuaternionSize = int32_t(sizeof(UQ_QUATERNION));

// The contents pointer points into the array's own block and goes bad when the array is resized,
// so a ky_key is kept no longer than one driver call. The defaults mean "no key": an empty ky_key
// hands id -1 and null contents straight to a callback, which is how callbacks learn that a
// neighbour is missing.
struct ky_key {
    int32_t index = -1;
    int32_t id = -1;
    char* contents = nullptr;
};

// Element `index` of a record, read in place as dt_data_slot_hndl_get reads a slot: the
// drivers run for every sample of playback, where the store's out-of-line accessors were
// a good part of a sample's cost.
inline char* ky_element(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t index)
{
    // The index is widened to 64 bits before the multiplication, so a large array cannot overflow
    // the offset. Nothing here checks the index against element_count; that is left to the caller.
    return reinterpret_cast<char*>(*array) + (*array)->fixed_size + int64_t(index) * (*array)->element_size;
}

// The element header of index, which the caller knows to lie in the ordered array.
inline DT_ELEMENT_HEADER_TYPE_STRUCT ky_element_header(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t index)
{
    // Copied out bytewise, so the element needs no particular alignment and the caller holds no
    // pointer into the block.
    DT_ELEMENT_HEADER_TYPE_STRUCT header;
    std::memcpy(&header, ky_element(array, index), sizeof header);
    return header;
}

// A negative index gives the empty key, so the -1 of a failed search can be passed in without a
// test. An index from 0 up must come from a search of this same array.
ky_key ky_key_at(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t index)
{
    ky_key key;
    if (index < 0) return key;
    char* element = ky_element(array, index);
    key.index = index;
    std::memcpy(&key.id, element, sizeof key.id);
    key.contents = element + kElementHeaderSize;
    return key;
}

// A key's contents into the output, as far as both reach.
void ky_copy_key(DT_DATA_HEADER_TYPE_STRUCT** array, const ky_key& key, char* out, int32_t out_size)
{
    // The shorter of the key and the output decides the length, and output past a shorter key
    // keeps what it held. With room for 20 quaternions and a key of 18, the last two stay as they
    // were.
    if (!key.contents || !out) return;
    const int32_t payload = (*array)->element_size - kElementHeaderSize;
    const int32_t bytes = std::min(payload, out_size);
    if (bytes > 0) std::memmove(out, key.contents, size_t(bytes));
}

// Holds the array locked for the length of a driver call.
class ky_array_lock {
public:
    // The destructor gives the lock back on whichever return path the driver takes, including the
    // early one for an array with no live key.
    explicit ky_array_lock(DT_DATA_HEADER_TYPE_STRUCT** array) : array_(array) { dt_data_lock(array_); }
    ~ky_array_lock() { dt_data_unlock(array_); }

private:
    DT_DATA_HEADER_TYPE_STRUCT** array_;
};

// The key a search of the array last found: playback asks for frame after frame, so the
// key it wants next is most often that one or the one after it. Per thread, so that a
// search elsewhere never hands this one half of its hint; a hint is only ever a guess,
// checked against the array before it is used.
struct ky_search_hint {
    DT_DATA_HEADER_TYPE_STRUCT** array = nullptr;
    int32_t index = -1;
};

// Nothing clears this when keys are added, deleted or undone. It can stay stale because
// ky_last_key_to tests the bounds, the deleted stamp and the ids of both neighbours before it
// believes the index; any new use of the hint has to do the same.
thread_local ky_search_hint ky_hint;

// The id of the key at index, which the caller knows to be live.
inline int32_t ky_id(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t index)
{
    int32_t id;
    std::memcpy(&id, ky_element(array, index), sizeof id);
    return id;
}

// The id of the live key at index of the ordered array, or -1 when there is none there
// (out of the array or deleted): dt_data_element_live_f, the array known to be ordered.
inline int32_t ky_live_id(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t index)
{
    // The bounds come first, since the header is read in place with no check of its own. Because
    // -1 means "none" here, the scheme relies on key ids being frames from 0 up.
    if (index < 0 || index >= (*array)->element_count) return -1;
    const DT_ELEMENT_HEADER_TYPE_STRUCT header = ky_element_header(array, index);
    return header.deleted_stamp == 0 ? header.id : -1;
}

// dt_data_element_next_get_f of the ordered array: the element right after index is
// looked at in place first, as it nearly always is the next live one.
inline int32_t ky_next(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t index)
{
    // The store's search takes over when the neighbour is deleted or past the end, and for a
    // negative index. If element 5 is deleted, asking from 4 fails the quick look and the store
    // finds the next live key or answers -1.
    if (index >= 0 && ky_live_id(array, index + 1) != -1) return index + 1;
    return dt_data_element_next_get_f(array, index);
}

// dt_data_element_previous_get_f of the ordered array, the element right before index
// looked at in place first.
inline int32_t ky_previous(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t index)
{
    // An index equal to element_count is allowed, as the element looked at is the one before it.
    // Index 0 has no predecessor to read and goes to the store.
    if (index > 0 && index <= (*array)->element_count && ky_live_id(array, index - 1) != -1) return index - 1;
    return dt_data_element_previous_get_f(array, index);
}

// dt_data_element_index_equal_or_less_get_f(array, id), with the live key after it in
// *next (-1 for none). The last key found, and the one after it, are tried first: a key
// whose id is at most id and whose next live key lies past id is the one the search
// finds, since the keys are in order of id.
__attribute__((always_inline)) inline int32_t ky_last_key_to(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t id, int32_t* next)
{
    // Example with keys at frames 0, 10 and 20 and the hint on index 0: for frame 12 the first try
    // sees that the next key, 10, is not past 12 and steps to index 1; the second try sees 20 past
    // 12 and returns index 1 with *next = 2. A longer jump forward falls through to the full
    // search.
    if (ky_hint.array == array && ky_hint.index >= 0) {
        int32_t candidate = ky_hint.index;
        // Only the hint itself needs its liveness checked: the next live key after it is
        // live.
        int32_t found = ky_live_id(array, candidate);
        for (int tries = 0; tries < 2 && candidate >= 0; ++tries) {
            // A hint that is deleted or out of the array gives -1, and one past the wanted frame
            // means playback went backwards. Neither can be mended by stepping forward, so the
            // full search decides.
            if (found < 0 || found > id) break;
            const int32_t after = ky_next(array, candidate);
            const int32_t after_id = after < 0 ? -1 : ky_id(array, after);
            if (after < 0 || after_id > id) {
                // The hint moves along with playback, so the next frame usually succeeds on the
                // first try.
                ky_hint.index = candidate;
                *next = after;
                return candidate;
            }
            candidate = after;
            found = after_id;
        }
    }
    const int32_t index = dt_data_element_index_equal_or_less_get_f(array, id);
    // A failed search stores -1 too, which turns the quick path off until some search finds a key
    // again.
    ky_hint = {array, index};
    *next = index >= 0 ? dt_data_element_next_get_f(array, index) : -1;
    return index;
}

int16_t ky_driver_result(const ky_key& k1, int32_t frame)
{
    // The test for id >= 0 keeps an empty key, whose id is -1, from matching a frame of -1. A
    // frame before the first key has an empty k1 and therefore reports KY_INTERP_BETWEEN, although
    // its value is a plain copy of the first key.
    return k1.id >= 0 && k1.id == frame ? KY_INTERP_AT_KEY : KY_INTERP_BETWEEN;
}

int16_t ky_skeleton_joints(void* user)
{
    auto** skeleton = static_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(user);
    // Without a skeleton the count is 0, so the pose callbacks ask for no joints at all.
    return skeleton ? skj_joints_orientation_active_count_get_f(skeleton) : 0;
}

int16_t ky_default_pose(void* user, char* out)
{
    auto** skeleton = static_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(user);
    // The output's size is not known here: the caller must supply one quaternion per joint of the
    // skeleton. With no skeleton or no output nothing is written, yet the code returned is the
    // same.
    if (skeleton && out)
        sjv_joints_orientation_default_get(skeleton, reinterpret_cast<UQ_QUATERNION*>(out), nullptr);
    return KY_INTERP_DEFAULT_WRITTEN;
}

UQ_QUATERNION ky_joint_default(void* user, int16_t joint)
{
    // Starts as a quaternion with a zero axis part, which is no rotation, so a missing skeleton or
    // a joint it does not have still gives a usable value.
    UQ_QUATERNION q{16384, {0, 0, 0}};
    auto** skeleton = static_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(user);
    if (skeleton && skj_joint_valid_f(skeleton, joint)) skj_joint_orientation_default_get_e(skeleton, joint, &q);
    return q;
}

// Quaternion of a single-joint callback's key: j of a body-angle key, 0 of a channel key.
UQ_QUATERNION ky_single_quaternion(const char* contents, int16_t joint)
{
    UQ_QUATERNION q;
    // Joint 3 reads the fourth quaternion of a body-angle key, while -3 marks a channel key and
    // reads its only one. Joint 0 needs no sign, since both layouts have it at offset 0. The
    // caller must know that the key is long enough.
    std::memcpy(&q, contents + (joint >= 0 ? joint : 0) * kQuaternionSize, sizeof q);
    return q;
}

float ky_linear_t(double frame, int32_t k1, int32_t k2)
{
    // Guards the division when both ids are the same frame. Otherwise frame 12.5 between keys 10
    // and 20 gives 0.25. The subtraction is done in double, so the fraction of a high frame number
    // is not lost before narrowing.
    if (k2 == k1) return 0.0f;
    return float(frame - double(k1)) / float(k2 - k1);
}

bool ky_within_one(const UQ_QUATERNION& a, const UQ_QUATERNION& b)
{
    // A difference of one unit per component is treated as rounding, not as motion. The test
    // compares components as they stand, so a quaternion and its negation count as different
    // although they are the same rotation.
    return std::abs(a.w - b.w) <= 1 && std::abs(a.axis.x - b.axis.x) <= 1 &&
           std::abs(a.axis.y - b.axis.y) <= 1 && std::abs(a.axis.z - b.axis.z) <= 1;
}

UQ_QUATERNION ky_twist_interp(const UQ_QUATERNION& a, const UQ_QUATERNION& b, coord3 axis, float t)
{
    // Local copies are needed because the converters take pointers to non-const quaternions.
    UQ_QUATERNION s = a, e = b, out;
    quaternion from, to, r;
    uq_convert_unit_to_float(&from, &s);
    uq_convert_unit_to_float(&to, &e);
    // Unit quaternions are rounded to integers and so are rarely of length one exactly; both ends
    // are normalised before the twist is separated from the rest.
    qt_normalize(&from);
    qt_normalize(&to);
    qt_twist_independant_interp(&from, &to, &axis, t, &r);
    uq_convert_float_to_unit(&out, &r);
    return out;
}

// ky_interp_fraction_get_f, inline for the callbacks of every sample.
inline int16_t ky_fraction(double frame, int32_t k1, int32_t k2)
{
    // Two keys on one frame would divide by zero; the first key's value is meant then, so the
    // fraction is 0. Otherwise the result is truncated: frame 12.5 between 10 and 20 gives a
    // quarter of fr_1_float. The frame must lie between the keys, as nothing clamps it to the
    // range of int16_t.
    if (k2 == k1) return 0;
    const float f = float(frame - double(k1)) / float(k2 - k1) * fr_1_float;
    return int16_t(int32_t(f));
}

} // namespace

int16_t ky_interp_fraction_get_f(double frame, int32_t k1, int32_t k2)
{
    return ky_fraction(frame, k1, k2);
}

// ---- drivers ----

int16_t ky_key_frame_interp_get_f(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t frame, char* out,
                                  int32_t out_size, ky_interp_function_type callback, void* user)
{
    // Ids of -1 with null contents ask the callback for its default. On this path the caller gets
    // the callback's own code, such as KY_INTERP_DEFAULT_WRITTEN, instead of the at-key or between
    // answer given when keys exist.
    if (!array || !dt_data_ordered_f(array)) return callback(frame, -1, -1, nullptr, nullptr, out, user);
    ky_array_lock lock(array);
    ky_key k1 = ky_key_at(array, dt_data_element_index_equal_or_less_get_f(array, frame));
    ky_key k2;
    ky_key only;
    if (k1.index >= 0) {
        // On an exact hit k2 stays empty, so the key is copied bit for bit below and never passes
        // through the arithmetic of a callback.
        if (k1.id != frame) k2 = ky_key_at(array, dt_data_element_next_get_f(array, k1.index));
        only = k1;
    } else {
        // Before the first key its value is held backwards, so the earliest live key stands in for
        // the missing one.
        only = ky_key_at(array, dt_data_element_index_equal_or_greater_get_f(array, frame));
    }
    if (only.index < 0) return callback(frame, -1, -1, nullptr, nullptr, out, user);
    // Copying is the starting assumption, and the callback runs only with a key on both sides.
    // With keys at 10 and 20, frames 5 and 10 copy the first key, 25 copies the second, and only
    // 15 reaches the callback.
    int16_t code = KY_INTERP_COPY_FIRST;
    if (k1.index >= 0 && k2.index >= 0)
        code = callback(frame, k1.id, k2.id, k1.contents, k2.contents, out, user);
    if (code == KY_INTERP_COPY_FIRST) ky_copy_key(array, only, out, out_size);
    return ky_driver_result(k1, frame);
}

namespace {

// The drivers' bodies, for a callback known where they are used. kLocked holds the array
// locked while the callback runs, as the public drivers do for any callback; the
// body-angle entry points pass callbacks of this file that never resize the keys, and
// skip the lock pair that every sample of playback would otherwise pay.
template <bool kLocked, typename Callback>
__attribute__((always_inline)) inline int16_t ky_between_key_drive(DT_DATA_HEADER_TYPE_STRUCT** array, double frame, char* out, int32_t out_size,
                             Callback&& callback)
{
    // This return comes before the lock, so it needs no unlock.
    if (!array || !dt_data_ordered_f(array)) return callback(frame, -1, -1, nullptr, nullptr, out);
    // There is no guard object here, so every path from this line has to reach the unlock at the
    // end; an early return in between would leave the array locked.
    if (kLocked) dt_data_lock(array);
    // Key ids are whole frames, so for a frame from 0 up, the last key at or before the whole part
    // is also the last one at or before the frame itself.
    const int32_t whole = int32_t(frame);
    int32_t next = -1;
    ky_key k1 = ky_key_at(array, ky_last_key_to(array, whole, &next));
    ky_key k2;
    ky_key previous = k1;
    if (k1.index >= 0) {
        // Compared with the full frame, not the whole part: at 10.5 the key at 10 still needs its
        // successor, while exactly 10.0 leaves k2 empty and so holds the key.
        if (double(k1.id) != frame) k2 = ky_key_at(array, next);
    } else {
        previous = ky_key_at(array, dt_data_element_index_equal_or_greater_get_f(array, whole));
    }
    int16_t result;
    if (previous.index < 0) {
        result = callback(frame, -1, -1, nullptr, nullptr, out);
    } else {
        // Unlike ky_key_frame_interp_get_f, this driver also calls back with only one key, passing
        // k2 as -1 and null contents. That happens on a key, after the last one and before the
        // first. A callback must test for k2 == -1 before it reads the second key.
        const int16_t code = callback(frame, previous.id, k2.id, previous.contents, k2.contents, out);
        if (code == KY_INTERP_COPY_FIRST) ky_copy_key(array, previous, out, out_size);
        // Judged by the whole part: with a key at 10, frame 10.5 answers KY_INTERP_AT_KEY although
        // its value was interpolated.
        result = ky_driver_result(k1, whole);
    }
    if (kLocked) dt_data_unlock(array);
    return result;
}

template <bool kLocked, typename Callback>
__attribute__((always_inline)) inline int16_t ky_spline_drive(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t frame, char* out, int32_t out_size,
                        Callback&& callback)
{
    if (!array || !dt_data_ordered_f(array))
        return callback(frame, -1, -1, -1, -1, nullptr, nullptr, nullptr, nullptr, out);
    if (kLocked) dt_data_lock(array);
    // This value stands when the frame lies before the first key, where the first key is copied
    // without asking the callback.
    int16_t result = KY_INTERP_BETWEEN;
    int32_t next = -1;
    ky_key k1 = ky_key_at(array, ky_last_key_to(array, frame, &next));
    if (k1.index < 0) {
        ky_key first = ky_key_at(array, dt_data_element_index_equal_or_greater_get_f(array, frame));
        if (first.index < 0) result = callback(frame, -1, -1, -1, -1, nullptr, nullptr, nullptr, nullptr, out);
        else ky_copy_key(array, first, out, out_size);
    } else {
        ky_key k0 = ky_key_at(array, ky_previous(array, k1.index));
        // A missing outer key is replaced by its inner neighbour, so the callback gets four valid
        // contents pointers. With keys at 0, 10 and 20, frame 5 passes 0, 0, 10, 20 and frame 15
        // passes 0, 10, 20, 20.
        if (k0.index < 0) k0 = k1;
        ky_key k2, k3;
        // On a key, k2 and k3 stay empty, which skips the callback below and copies k1 exactly.
        // After the last key the same happens, because next is -1.
        if (k1.id != frame) {
            k2 = ky_key_at(array, next);
            if (k2.index >= 0) k3 = ky_key_at(array, ky_next(array, k2.index));
            if (k3.index < 0) k3 = k2;
        }
        int16_t code = KY_INTERP_COPY_FIRST;
        if (k2.index >= 0)
            code = callback(frame, k0.id, k1.id, k2.id, k3.id, k0.contents, k1.contents, k2.contents, k3.contents,
                            out);
        if (code == KY_INTERP_COPY_FIRST) ky_copy_key(array, k1, out, out_size);
        result = ky_driver_result(k1, frame);
    }
    if (kLocked) dt_data_unlock(array);
    return result;
}

} // namespace

int16_t ky_key_frame_interp_between_key_get_f(DT_DATA_HEADER_TYPE_STRUCT** array, double frame,
                                              char* out, int32_t out_size,
                                              ky_interp_between_function_type callback,
                                              void* user1, intptr_t user2)
{
    // The caller's callback is unknown here and receives pointers into the keys, so the array is
    // locked while it runs. The lambda only adds the two user values, which the driver's body
    // knows nothing of.
    return ky_between_key_drive<true>(array, frame, out, out_size,
                                      [&](double f, int32_t k1, int32_t k2, char* c1, char* c2, char* o) {
                                          return callback(f, k1, k2, c1, c2, o, user1, user2);
                                      });
}

int16_t ky_key_frame_interp_spline_get_f(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t frame,
                                         char* out, int32_t out_size,
                                         ky_interp_spline_function_type callback, void* user)
{
    // Locked for the same reason as the two-key driver: the callback is handed four pointers into
    // the array's block.
    return ky_spline_drive<true>(array, frame, out, out_size,
                                 [&](int32_t f, int32_t k0, int32_t k1, int32_t k2, int32_t k3, char* c0, char* c1,
                                     char* c2, char* c3, char* o) {
                                     return callback(f, k0, k1, k2, k3, c0, c1, c2, c3, o, user);
                                 });
}

// ---- value callbacks ----

namespace {

int16_t ky_floats(double frame, int32_t k1, int32_t k2, const char* c1, const char* c2, char* out,
                  int n)
{
    // The buffers hold two floats, so n may be 1 or 2 and no more. Working in them also allows the
    // byte pointers to be unaligned and the output to overlap a key.
    float first[2], second[2], value[2];
    // Must come before the copies, since c1 and c2 are null when there is no key. A dancer without
    // such keys stands at zero.
    if (k1 == -1) {
        std::memset(out, 0, size_t(n) * sizeof(float));
        return KY_INTERP_DEFAULT_WRITTEN;
    }
    std::memcpy(first, c1, size_t(n) * sizeof(float));
    std::memcpy(second, c2, size_t(n) * sizeof(float));
    const float t = ky_linear_t(frame, k1, k2);
    // With 2.0 at frame 10 and 6.0 at frame 20, frame 12.5 has t = 0.25 and gives 3.0.
    for (int i = 0; i < n; ++i) value[i] = first[i] + (second[i] - first[i]) * t;
    std::memcpy(out, value, size_t(n) * sizeof(float));
    return KY_INTERP_VALUE_WRITTEN;
}

int16_t ky_turn(double frame, int32_t k1, int32_t k2, const char* c1, const char* c2, char* out)
{
    un_unit_angle_type a1, a2;
    if (k1 == -1) {
        const un_unit_angle_type zero = 0;
        std::memcpy(out, &zero, sizeof zero);
        return KY_INTERP_DEFAULT_WRITTEN;
    }
    std::memcpy(&a1, c1, sizeof a1);
    std::memcpy(&a2, c2, sizeof a2);
    // The difference wraps at a full turn and is then read as signed, which picks the shorter way
    // round. From 65000 to 500 it is +1036, so the dancer turns on through zero instead of back
    // through almost a whole turn; halfway is about 65518. A difference of exactly half a turn
    // becomes -32768 and goes the negative way.
    const int16_t step = int16_t(uint16_t(a2 - a1));
    const un_unit_angle_type value =
        un_unit_angle_type(a1 + uint16_t(fr_angle_mult(ky_interp_fraction_get_f(frame, k1, k2), step)));
    std::memcpy(out, &value, sizeof value);
    return KY_INTERP_VALUE_WRITTEN;
}

} // namespace

int16_t ky_key_frame_interp_function_location_f(int32_t frame, int32_t k1, int32_t k2, char* c1,
                                                char* c2, char* out, void*)
{
    // No test for k2 == -1 is needed here, since ky_key_frame_interp_get_f calls back with both
    // keys or with neither. A driver that passes a single key needs the "between" form of this
    // callback.
    return ky_floats(frame, k1, k2, c1, c2, out, 2);
}

int16_t ky_key_frame_interp_function_height_f(int32_t frame, int32_t k1, int32_t k2, char* c1,
                                              char* c2, char* out, void*)
{
    return ky_floats(frame, k1, k2, c1, c2, out, 1);
}

int16_t ky_key_frame_interp_function_turn_f(int32_t frame, int32_t k1, int32_t k2, char* c1,
                                            char* c2, char* out, void*)
{
    return ky_turn(frame, k1, k2, c1, c2, out);
}

int16_t ky_key_frame_interp_between_function_location_f(double frame, int32_t k1, int32_t k2,
                                                        char* c1, char* c2, char* out, void*,
                                                        intptr_t)
{
    // The between driver may pass a lone key with null second contents, which ky_floats would
    // read. Asking for a copy holds that key's value instead.
    if (k1 != -1 && k2 == -1) return KY_INTERP_COPY_FIRST;
    return ky_floats(frame, k1, k2, c1, c2, out, 2);
}

int16_t ky_key_frame_interp_between_function_height_f(double frame, int32_t k1, int32_t k2,
                                                      char* c1, char* c2, char* out, void*,
                                                      intptr_t)
{
    if (k1 != -1 && k2 == -1) return KY_INTERP_COPY_FIRST;
    return ky_floats(frame, k1, k2, c1, c2, out, 1);
}

int16_t ky_key_frame_interp_between_function_turn_f(double frame, int32_t k1, int32_t k2, char* c1,
                                                    char* c2, char* out, void*, intptr_t)
{
    // As for the location: without this, ky_turn would read its second angle through a null
    // pointer.
    if (k1 != -1 && k2 == -1) return KY_INTERP_COPY_FIRST;
    return ky_turn(frame, k1, k2, c1, c2, out);
}

// ---- pose callbacks ----

int16_t ky_key_frame_interp_function_angles_none_f(int32_t, int32_t k1, int32_t, char*, char*,
                                                   char* out, void* user)
{
    // The pose is stepped, not blended: with keys at 10 and 20, frame 19 still shows the pose of
    // 10. This callback writes output itself only when there are no keys.
    if (k1 == -1) return ky_default_pose(user, out);
    return KY_INTERP_COPY_FIRST;
}

namespace {

// The spline callback with the skeleton's joint count, counted once by the caller.
int16_t ky_angles_spline_counted(int32_t frame, int32_t k0, int32_t k1, int32_t k2, int32_t k3, char* c0, char* c1,
                                 char* c2, char* c3, char* out, void* user, int16_t n)
{
    if (k1 == -1) return ky_default_pose(user, out);
    // The lengths in frames of the three spans between the four keys; an outer span is 0 where an
    // end key was doubled. Keys at 0, 10 and 20 with frame 5 give 0, 10, 10, 0 and an offset of 5
    // into the middle span.
    const int32_t counts[4] = {k1 - k0, k2 - k1, k3 - k2, 0};
    // When the spline reports that it gave no pose, the driver is asked to hold the pose of k1.
    if (!kyf_spline_pose_interp_f(reinterpret_cast<UQ_QUATERNION*>(c0), reinterpret_cast<UQ_QUATERNION*>(c1),
                                  reinterpret_cast<UQ_QUATERNION*>(c2), reinterpret_cast<UQ_QUATERNION*>(c3),
                                  n, counts, int16_t(frame - k1), reinterpret_cast<UQ_QUATERNION*>(out)))
        return KY_INTERP_COPY_FIRST;
    return KY_INTERP_VALUE_WRITTEN;
}

} // namespace

int16_t ky_key_frame_interp_function_angles_spline_f(int32_t frame, int32_t k0, int32_t k1,
                                                     int32_t k2, int32_t k3, char* c0, char* c1,
                                                     char* c2, char* c3, char* out, void* user)
{
    // Answered before the joints are counted, as the default pose does not need the count.
    if (k1 == -1) return ky_default_pose(user, out);
    return ky_angles_spline_counted(frame, k0, k1, k2, k3, c0, c1, c2, c3, out, user, ky_skeleton_joints(user));
}

int16_t ky_key_frame_interp_between_key_function_angles_f(double frame, int32_t k1, int32_t k2,
                                                          char* c1, char* c2, char* out,
                                                          void* user1, intptr_t)
{
    if (k1 == -1) return ky_default_pose(user1, out);
    // Has to precede the interpolation, because c2 is null when the between driver found only one
    // key.
    if (k2 == -1) return KY_INTERP_COPY_FIRST;
    const int16_t n = ky_skeleton_joints(user1);
    if (!kyf_linear_pose_interp_f(reinterpret_cast<const UQ_QUATERNION*>(c1),
                                  reinterpret_cast<const UQ_QUATERNION*>(c2), n,
                                  ky_interp_fraction_get_f(frame, k1, k2),
                                  reinterpret_cast<UQ_QUATERNION*>(out)))
        return KY_INTERP_COPY_FIRST;
    return KY_INTERP_VALUE_WRITTEN;
}

namespace {

// The whole-pose linear callback with the skeleton's joint count, counted once by the
// caller, in user2. Inline in the sample's path.
__attribute__((always_inline)) inline int16_t ky_angles_linear_counted(double frame, int32_t k1, int32_t k2, char* c1,
                                                                       char* c2, char* out,
                                 void* user1, intptr_t joints)
{
    // The rules match ky_key_frame_interp_between_key_function_angles_f and the two should change
    // together. The joint count is used as given: ky_angles_values_get has already compared it
    // with the keys and the output.
    if (k1 == -1) return ky_default_pose(user1, out);
    if (k2 == -1) return KY_INTERP_COPY_FIRST;
    if (!kyf_linear_pose_interp_f(reinterpret_cast<const UQ_QUATERNION*>(c1),
                                  reinterpret_cast<const UQ_QUATERNION*>(c2), int32_t(joints),
                                  ky_fraction(frame, k1, k2),
                                  reinterpret_cast<UQ_QUATERNION*>(out)))
        return KY_INTERP_COPY_FIRST;
    return KY_INTERP_VALUE_WRITTEN;
}

} // namespace

int16_t lli_laban_linear_interp_between_key_function_angles_f(double frame, int32_t k1, int32_t k2,
                                                              char* c1, char* c2, char* out,
                                                              void* user1, intptr_t)
{
    if (k1 == -1) return ky_default_pose(user1, out);
    if (k2 == -1) return KY_INTERP_COPY_FIRST;
    auto** skeleton = static_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(user1);
    // The work record lives for this one sample. If it cannot be made, the earlier key's pose is
    // held.
    DT_DATA_HEADER_TYPE_STRUCT** work = lli_laban_linear_interp_data_create_f(ky_skeleton_joints(user1));
    if (!work) return KY_INTERP_COPY_FIRST;
    // This fills the entries that the next call reads, so the order is fixed. The skeleton
    // supplies the joint ranges here and the twist axes there.
    lli_laban_linear_interp_initialize(work, reinterpret_cast<UQ_QUATERNION*>(c1),
                                       reinterpret_cast<UQ_QUATERNION*>(c2), skeleton);
    lli_laban_linear_interp(skeleton, work, reinterpret_cast<UQ_QUATERNION*>(out),
                            ky_interp_fraction_get_f(frame, k1, k2));
    dt_data_dispose(work);
    return KY_INTERP_VALUE_WRITTEN;
}

int16_t ky_key_frame_interp_between_key_function_single_angle_f(double frame, int32_t k1,
                                                                int32_t k2, char* c1, char* c2,
                                                                char* out, void* user1,
                                                                intptr_t user2)
{
    // The sign tells the key layout apart: from 0 up it is a joint within a body-angle key, below
    // 0 it is a channel key of one quaternion. The skeleton is asked for the absolute value, the
    // real joint number.
    const int16_t joint = int16_t(user2);
    UQ_QUATERNION q = ky_joint_default(user1, int16_t(std::abs(joint)));
    if (k1 == -1) {
        std::memcpy(out, &q, sizeof q);
        return KY_INTERP_DEFAULT_WRITTEN;
    }
    UQ_QUATERNION start = ky_single_quaternion(c1, joint);
    // The lone key's quaternion is written here and not left to KY_INTERP_COPY_FIRST, since the
    // driver copies from the start of the key and would deliver joint 0 for any joint of a
    // body-angle key.
    if (k2 == -1) {
        std::memcpy(out, &start, sizeof start);
        return KY_INTERP_VALUE_WRITTEN;
    }
    UQ_QUATERNION end = ky_single_quaternion(c2, joint);
    DT_DATA_HEADER_TYPE_STRUCT** work = uq_linear_interp_data_create_f(1);
    if (!work) return KY_INTERP_COPY_FIRST;
    uq_linear_interp_initialize(work, &start, &end);
    uq_linear_interp(work, &q, ky_interp_fraction_get_f(frame, k1, k2));
    dt_data_dispose(work);
    std::memcpy(out, &q, sizeof q);
    return KY_INTERP_VALUE_WRITTEN;
}

int16_t lli_laban_linear_interp_function_single_angle_f(double frame, int32_t k1, int32_t k2,
                                                        char* c1, char* c2, char* out,
                                                        void* user1, intptr_t user2)
{
    const int16_t joint = int16_t(user2);
    const int16_t which = int16_t(std::abs(joint));
    UQ_QUATERNION q = ky_joint_default(user1, which);
    if (k1 == -1) {
        std::memcpy(out, &q, sizeof q);
        return KY_INTERP_DEFAULT_WRITTEN;
    }
    const UQ_QUATERNION start = ky_single_quaternion(c1, joint);
    // Written directly for the same reason as in the linear single-joint callback: the driver's
    // copy knows nothing of the joint's place in the key.
    if (k2 == -1) {
        std::memcpy(out, &start, sizeof start);
        return KY_INTERP_VALUE_WRITTEN;
    }
    const UQ_QUATERNION end = ky_single_quaternion(c2, joint);
    // Practically equal keys give the first one unchanged, so a held joint does not flicker by a
    // unit from conversion and rounding.
    if (ky_within_one(start, end)) {
        q = start;
    } else {
        // This axis is used when the skeleton is missing or does not have the joint; otherwise the
        // call below replaces it.
        coord3 axis{0.0f, 1.0f, 0.0f};
        auto** skeleton = static_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(user1);
        if (skeleton && skj_joint_valid_f(skeleton, which)) skj_joint_twist_axis_float_get(skeleton, which, &axis);
        // The time goes through the integer fraction and back, so it has the same rounding as in
        // lli_laban_linear_interp and a joint sampled alone uses the same t as in the whole pose.
        q = ky_twist_interp(start, end, axis, float(ky_interp_fraction_get_f(frame, k1, k2)) / fr_1_float);
    }
    std::memcpy(out, &q, sizeof q);
    return KY_INTERP_VALUE_WRITTEN;
}

// ---- entry points ----

bool ky_key_frame_angles_key_copy_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame,
                                    DT_DATA_HEADER_TYPE_STRUCT** pose, int32_t* hint)
{
    // A shortcut for frames that fall exactly on a key. False means that nothing was written and
    // the caller has to interpolate; the hint is also left alone then. The hint is the index of
    // the key copied last, and -1 starts a fresh search.
    if (!dancer || !pose || !hint) return false;
    DT_DATA_HEADER_TYPE_STRUCT** array = dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_BODY_ANGLES);
    DT_DATA_HEADER_TYPE_STRUCT** orientations = sjv_joints_values_orientation_hndl_get_f(pose);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_hndl_get_f(pose);
    if (!array || !orientations || !skeleton || !dt_data_ordered_f(array)) return false;
    const int32_t count = dt_data_element_count_get_f(orientations);
    const int32_t joints = skj_joints_orientation_active_count_get_f(skeleton);
    const int32_t payload = dt_data_element_size_get_f(array) - kElementHeaderSize;
    // The interpolation leaves the pose at its defaults when the keys or the pose are too
    // short for the skeleton, and keeps the defaults past a key that is shorter than the
    // pose: neither is a whole copy.
    if (count <= 0 || count > INT16_MAX || joints > count || int64_t(joints) * kQuaternionSize > payload ||
        int64_t(count) * kQuaternionSize > payload)
        return false;
    // Live keys ascend by id, so the one at `frame` is the only live key with that id.
    int32_t index = *hint >= 0 && *hint < dt_data_element_count_get_f(array) ? dt_data_element_next_get_f(array, *hint)
                                                                             : -1;
    // Reading frames in order, the wanted key is usually the live one after the hint. Anything
    // else, including a hint that the array has outgrown or shrunk below, goes to the exact
    // search.
    if (index < 0 || ky_id(array, index) != frame) index = dt_data_element_index_equal_get_f(array, frame);
    if (index < 0) return false;
    *hint = index;
    // Only the pose is locked, as it is the record being written through a raw pointer.
    dt_data_lock(orientations);
    std::memmove(dt_data_element_index_ptr_get_f(orientations, 0),
                 dt_data_element_index_ptr_get_f(array, index) + kElementHeaderSize,
                 size_t(count) * size_t(kQuaternionSize));
    dt_data_unlock(orientations);
    return true;
}

namespace {

// The dancer's body-angle keys and info record, found in one walk of its children: the
// first child of each kind, as dt_data_field_hndl_get_f finds them one at a time.
struct ky_dancer_records {
    DT_DATA_HEADER_TYPE_STRUCT** keys = nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** info = nullptr;
};

inline ky_dancer_records ky_dancer_records_get(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    ky_dancer_records found;
    // Anything that is not a directory has no children to walk; both members stay null and the
    // callers deal with that.
    if (!dt_data_is_directory_f(dancer)) return found;
    const int32_t children = (*dancer)->element_count;
    // The walk ends as soon as both records are found, so children after them cost nothing.
    for (int32_t i = 0; i < children && !(found.keys && found.info); ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_slot_hndl_get(dancer, i);
        if (!child) continue;
        const int32_t kind = (*child)->kind;
        // The test for an empty member keeps the first child of a kind when there are several, so
        // that all look-ups of a dancer agree on the same record.
        if (kind == DT_DATA_KIND_KEY_BODY_ANGLES && !found.keys) found.keys = child;
        else if (kind == DT_DATA_KIND_DANCER_INFO && !found.info) found.info = child;
    }
    return found;
}

// The child in slot `index` of a record when it is of `kind` with elements of
// `element_size`, else null: the look-ups every sample makes in the pose and its
// skeleton, read in place. Where this finds nothing the accessors take over, with their
// own checks and reports.
inline DT_DATA_HEADER_TYPE_STRUCT** ky_child_of_kind(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index, int32_t kind,
                                                     int32_t element_size)
{
    const DT_DATA_HEADER_TYPE_STRUCT* header = *record;
    // A record whose elements are smaller than a slot cannot hold child links, so its bytes must
    // not be read as one. The index is checked here as well, since the slot read is direct.
    if (header->element_size < DT_DATA_SLOT_SIZE || index < 0 || index >= header->element_count) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_slot_hndl_get(record, index);
    return child && (*child)->kind == kind && (*child)->element_size == element_size ? child : nullptr;
}

// sjv_joints_values_orientation_hndl_get_f.
inline DT_DATA_HEADER_TYPE_STRUCT** ky_pose_orientations(DT_DATA_HEADER_TYPE_STRUCT** pose)
{
    DT_DATA_HEADER_TYPE_STRUCT** array =
        ky_child_of_kind(pose, SJV_ORIENTATION_ARRAY_INDEX, SJV_DATA_KIND_ORIENTATIONS, kQuaternionSize);
    // A pose laid out differently from what the quick look expects is still handled, only more
    // slowly.
    return array ? array : sjv_joints_values_orientation_hndl_get_f(pose);
}

// sjv_skeleton_hndl_get_f.
inline DT_DATA_DIRECTORY_TYPE_STRUCT** ky_pose_skeleton(DT_DATA_HEADER_TYPE_STRUCT** pose)
{
    const DT_DATA_HEADER_TYPE_STRUCT* header = *pose;
    // The record must be long enough to contain the skeleton field before that field is read. The
    // field holds the handle as a number, and what it leads to is accepted only if its kind says
    // skeleton.
    if (header->kind == SJV_DATA_KIND_JOINTS_VALUES && header->fixed_size >= int32_t(sizeof(SJV_JOINTS_VALUES_TYPE))) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton =
            dt_data_hndl(mm_handle_from_number_f(reinterpret_cast<const SJV_JOINTS_VALUES_TYPE*>(header)->skeleton));
        if (skeleton && (*skeleton)->kind == DT_DATA_KIND_SKELETON) return skeleton;
    }
    return sjv_skeleton_hndl_get_f(pose);
}

// skj_joints_orientation_active_count_get_f.
inline int16_t ky_skeleton_joint_count(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    DT_DATA_HEADER_TYPE_STRUCT** joints = ky_child_of_kind(skeleton, SK_SKELETON_JOINT_ARRAY_INDEX,
                                                           DT_DATA_KIND_JOINT_ARRAY, int32_t(sizeof(SK_JOINT_TYPE_STRUCT)));
    return joints ? int16_t((*joints)->element_count) : skj_joints_orientation_active_count_get_f(skeleton);
}

// Inline in both entry points: a sample's calls are few enough that their entries and
// exits show in its cost.
__attribute__((always_inline)) inline int16_t ky_angles_values_get(DT_DATA_HEADER_TYPE_STRUCT** array, char mode,
                                                                   double frame,
                                                                   DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                   UQ_QUATERNION* values, int16_t count);

__attribute__((always_inline)) inline int16_t ky_dancer_angles_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, double frame,
                                                                   DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                   UQ_QUATERNION* values, int16_t count)
{
    if (!dancer) return KY_INTERP_NO_KEY;
    // Playback asks for every frame: the dancer's records are found in one walk here and
    // what is read from them is handed on, rather than found again by every helper.
    const ky_dancer_records records = ky_dancer_records_get(dancer);
    // With no body-angle array, records.keys is null and the callee answers KY_INTERP_NO_KEY
    // without writing.
    return ky_angles_values_get(records.keys, dr_dancer_info_joint_angles_interp_mode_get_f(records.info), frame,
                                skeleton, values, count);
}

} // namespace

int16_t ky_key_frame_interp_angles_values_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, double frame,
                                                DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, UQ_QUATERNION* values,
                                                int16_t count)
{
    return ky_dancer_angles_get(dancer, frame, skeleton, values, count);
}

int16_t ky_key_frame_interp_angles_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, double frame,
                                         DT_DATA_HEADER_TYPE_STRUCT** pose)
{
    // KY_INTERP_NO_KEY leaves the pose as it was, so a caller that wants defaults in that case
    // must have set them beforehand.
    if (!dancer || !pose) return KY_INTERP_NO_KEY;
    DT_DATA_HEADER_TYPE_STRUCT** orientations = ky_pose_orientations(pose);
    if (!orientations) return KY_INTERP_NO_KEY;
    // Blocks move only when their own record is resized, and nothing below resizes the
    // pose's orientations: the pointer stays good without a lock pair every sample.
    const int16_t count = int16_t((*orientations)->element_count);
    auto* out = reinterpret_cast<UQ_QUATERNION*>(ky_element(orientations, 0));
    return ky_dancer_angles_get(dancer, frame, ky_pose_skeleton(pose), out, count);
}

int16_t ky_key_frame_interp_angles_values_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                DT_DATA_HEADER_TYPE_STRUCT** array, double frame,
                                                DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, UQ_QUATERNION* values,
                                                int16_t count)
{
    // For callers that already hold the key array; only the interpolation mode is still looked up
    // from the dancer. The array has to belong to that dancer, which is not checked.
    if (!dancer) return KY_INTERP_NO_KEY;
    return ky_angles_values_get(array, dr_dancer_joint_angles_interp_mode_get_f(dancer), frame, skeleton, values,
                                count);
}

namespace {

int16_t ky_angles_values_get(DT_DATA_HEADER_TYPE_STRUCT** array, char mode, double frame,
                             DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, UQ_QUATERNION* values, int16_t count)
{
    // A null skeleton is counted as 0 joints only to avoid reading it; the combined test below
    // rejects it.
    const int16_t joints = skeleton ? ky_skeleton_joint_count(skeleton) : 0;
    // Joints a key holds: its contents are one quaternion per joint.
    const int32_t payload = array ? (*array)->element_size - kElementHeaderSize : 0;
    // A part of a quaternion at the end of a key is not counted, and an element no larger than its
    // header counts as no joints.
    const int32_t key_joints = payload > 0 ? payload / kQuaternionSize : 0;
    // The callbacks read and write one quaternion per joint of the pose's skeleton: keys
    // or a pose with fewer would be read or written past their end.
    if (!array || !skeleton || joints > count || joints > key_joints) return KY_INTERP_NO_KEY;
    char* out = reinterpret_cast<char*>(values);
    // Sized by the pose, not by the skeleton. Where a key is held instead of interpolated, this
    // lets the copy also fill entries beyond the skeleton's joints, as far as the key reaches.
    const int32_t out_size = int32_t(count) * kQuaternionSize;
    int16_t result;
    // Modes 1 and 2 drop the fraction of the frame, so 12.5 is sampled as 12. Mode 3 and the
    // default keep it and move between whole frames.
    switch (mode) {
    case 2:
        // The callbacks here write only the pose: the keys need no lock.
        result = ky_spline_drive<false>(array, int32_t(frame), out, out_size,
                                        [skeleton, joints](int32_t f, int32_t k0, int32_t k1, int32_t k2, int32_t k3,
                                                           char* c0, char* c1, char* c2, char* c3, char* o) {
                                            return ky_angles_spline_counted(f, k0, k1, k2, k3, c0, c1, c2, c3, o,
                                                                            skeleton, joints);
                                        });
        break;
    case 1:
        // The stepped mode goes through the public driver, where the callback only ever asks for
        // the default or for a copy of the earlier key.
        result = ky_key_frame_interp_get_f(array, int32_t(frame), out, out_size,
                                           ky_key_frame_interp_function_angles_none_f, skeleton);
        break;
    case 3:
        result = ky_key_frame_interp_between_key_get_f(
            array, frame, out, out_size, lli_laban_linear_interp_between_key_function_angles_f, skeleton, 0);
        break;
    default:
        // Any mode other than 1, 2 or 3 ends up here and is interpolated linearly.
        result = ky_between_key_drive<false>(array, frame, out, out_size,
                                             [skeleton, joints](double f, int32_t k1, int32_t k2, char* c1, char* c2,
                                                                char* o) {
                                                 return ky_angles_linear_counted(f, k1, k2, c1, c2, o, skeleton,
                                                                                 joints);
                                             });
        break;
    }
    return result;
}

} // namespace

void itm_frame_joint_orientation_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, double frame,
                                     int16_t joint, QUATERNION* out)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    // The default is loaded first and remains the answer if the dancer has no body-angle keys or
    // the joint is out of range.
    UQ_QUATERNION q = ky_joint_default(skeleton, joint);
    DT_DATA_HEADER_TYPE_STRUCT** array =
        dancer ? dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_BODY_ANGLES) : nullptr;
    // The range has to be checked here, because the callback reads at the joint's offset within
    // the key without knowing the key's length.
    if (array && joint >= 0 && joint < ky_key_frame_joint_count_get_f(dancer))
        ky_key_frame_interp_between_key_get_f(array, frame, reinterpret_cast<char*>(&q), kQuaternionSize,
                                              ky_key_frame_interp_between_key_function_single_angle_f,
                                              skeleton, joint);
    uq_convert_unit_to_float(out, &q);
}

int16_t chn_channel_joint_unit_orientation_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, double frame,
                                               int16_t joint, UQ_QUATERNION* out)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    DT_DATA_HEADER_TYPE_STRUCT** array =
        dancer ? dt_data_field_hndl_get_f(dancer, CHN_CHANNEL_KIND_BASE + joint) : nullptr;
    // A channel key holds one quaternion.
    if (array && dt_data_element_size_get_f(array) < kElementHeaderSize + kQuaternionSize) array = nullptr;
    // Channels tell only mode 3 apart. In the stepped and spline modes a channel is still
    // interpolated linearly between its two keys.
    ky_interp_between_function_type callback =
        dr_dancer_joint_angles_interp_mode_get_f(dancer) == 3
            ? lli_laban_linear_interp_function_single_angle_f
            : ky_key_frame_interp_between_key_function_single_angle_f;
    // The negated joint marks the key as a channel key: for joint 3 the callback gets -3, reads
    // the key's single quaternion and takes the default of joint 3. A null array is allowed, as
    // the driver then asks the callback for that default.
    return ky_key_frame_interp_between_key_get_f(array, frame, reinterpret_cast<char*>(out),
                                                 kQuaternionSize, callback, skeleton, -joint);
}

DT_DATA_HEADER_TYPE_STRUCT** itm_dancer_interpolation_data_create_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    const int16_t n = skeleton ? skj_joints_orientation_active_count_get_f(skeleton) : 0;
    // The choice of record follows the modes of ky_angles_values_get. Mode 1 needs no work data,
    // so null is its normal answer; in mode 3 null can also mean that the record could not be
    // made, and the caller must tell the two apart by the mode.
    switch (dr_dancer_joint_angles_interp_mode_get_f(dancer)) {
    case 1: return nullptr;
    case 2: return uq_spline_interp_data_create_f(n);
    case 3: return lli_laban_linear_interp_data_create_f(n);
    default: return uq_linear_interp_data_create_f(n);
    }
}

// ---- Laban linear interpolation ----

DT_DATA_HEADER_TYPE_STRUCT** lli_laban_linear_interp_data_create_f(int32_t joints)
{
    DT_DATA_HEADER_TYPE_STRUCT** work = dt_data_create_without_template_f(
        LLI_INTERP_DATA_KIND, DT_DATA_HEADER_SIZE, int32_t(sizeof(LLI_INTERP_DATA_TYPE)),
        DT_ELEMENT_KIND_GENERIC);
    if (!work) return nullptr;
    // A nonzero result is a failure, and the half-made record is disposed of so that the caller
    // never gets one with too few entries. A count of 0 is no failure and gives an empty record.
    // The caller owns what is returned and disposes of it.
    if (joints > 0 && dt_data_element_count_set_e(work, joints)) {
        dt_data_dispose(work);
        return nullptr;
    }
    dt_data_memory_only_set(work, 1);
    return work;
}

void lli_laban_linear_interp_initialize(DT_DATA_HEADER_TYPE_STRUCT** work, UQ_QUATERNION* start,
                                        UQ_QUATERNION* end, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    // The work record alone sets the number of joints, so start and end must each hold at least
    // that many quaternions.
    const int32_t n = dt_data_element_count_get_f(work);
    dt_data_lock(work);
    auto* entries = reinterpret_cast<LLI_INTERP_DATA_TYPE*>(dt_data_element_index_ptr_get_f(work, 0));
    for (int32_t j = 0; j < n; ++j) {
        LLI_INTERP_DATA_TYPE& e = entries[j];
        // Every flag is set anew, so a record used before carries nothing over from its last pair
        // of keys.
        e.keys_equal = 0;
        e.in_range = 0;
        e.range_start = 0;
        e.range = {-1, -1};
        // A range covers joints of the whole pose, which a work record with a single entry does
        // not hold, so none is looked up for it.
        if (n > 1 && skeleton && sjr_skeleton_joint_range_find_f(skeleton, int16_t(j), &e.range))
            e.in_range = 1;
        // Joints in a range are left out on purpose. If the range's first joint were held because
        // it did not move, the motion of the others would be lost, since they are moved only
        // through that first joint.
        if (!e.in_range && ky_within_one(start[j], end[j])) {
            e.keys_equal = 1;
            e.held = start[j];
            continue;
        }
        uq_convert_unit_to_float(&e.start, &start[j]);
        uq_convert_unit_to_float(&e.end, &end[j]);
        // The first joint carries the orientation gathered from the whole range, which replaces
        // the single-joint values converted just above. The other members keep their flags and are
        // passed over when the pose is written.
        if (e.in_range && e.range.start_joint == j) {
            e.range_start = 1;
            sjv_joint_range_float_orientations_gather(skeleton, start, &e.range, &e.start);
            sjv_joint_range_float_orientations_gather(skeleton, end, &e.range, &e.end);
        }
        // Done after the gathering, so that a range's combined orientation is normalised as well
        // as a single joint's.
        qt_normalize(&e.start);
        qt_normalize(&e.end);
    }
    dt_data_unlock(work);
}

void lli_laban_linear_interp(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                             DT_DATA_HEADER_TYPE_STRUCT** work, UQ_QUATERNION* out,
                             int16_t fraction)
{
    const int32_t n = dt_data_element_count_get_f(work);
    // Turns the integer fraction back into a time, with fr_1_float as 1.0.
    const float t = float(fraction) / fr_1_float;
    dt_data_lock(work);
    auto* entries = reinterpret_cast<LLI_INTERP_DATA_TYPE*>(dt_data_element_index_ptr_get_f(work, 0));
    for (int32_t j = 0; j < n; ++j) {
        LLI_INTERP_DATA_TYPE& e = entries[j];
        if (e.keys_equal) {
            out[j] = e.held;
            continue;
        }
        // These entries of the output are written when the range's first joint is spread.
        // Computing them here too would overwrite their share with a separate interpolation.
        if (e.in_range && !e.range_start) continue;
        coord3 axis{0.0f, 1.0f, 0.0f};
        if (skeleton && skj_joint_valid_f(skeleton, int16_t(j))) skj_joint_twist_axis_float_get(skeleton, int16_t(j), &axis);
        quaternion r;
        qt_twist_independant_interp(&e.start, &e.end, &axis, t, &r);
        UQ_QUATERNION q;
        uq_convert_float_to_unit(&q, &r);
        out[j] = q;
        // Spreads the one interpolated orientation over the range's joints in the output. It comes
        // after out[j] is stored, so the first joint's full value does not replace the spread
        // result.
        if (e.range_start) sjv_joint_range_orientation_spread(skeleton, out, &e.range, &q);
    }
    dt_data_unlock(work);
}
