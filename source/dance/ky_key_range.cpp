// Range edits over all key arrays of one dancer.
#include "ky_key_range.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dt_data_ordered.h"
#include "dt_shared.h"
#include "dtu_undo.h"
#include "em_error_mgr.h"
#include "jtm_joint_maps.h"
#include "ky_key_frame.h"
#include "sjv_joints_values.h"
#include "sk_skeleton.h"

namespace {

// Bytes in front of a key's payload. A body-angle key holds (element_size - kHeaderSize) /
// sizeof(UQ_QUATERNION) joints, the form used wherever such keys are read or written below.
constexpr int32_t kHeaderSize = int32_t(sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT));

// The key arrays of a dancer in child order. Taken before an edit starts, so that
// arrays an edit adds are not walked twice.
std::vector<DT_DATA_HEADER_TYPE_STRUCT**> kyr_key_arrays(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    std::vector<DT_DATA_HEADER_TYPE_STRUCT**> arrays;
    // A null dancer or one that is no directory gives an empty list, so the edits that loop over
    // it change nothing and a lookup by kind finds no array.
    if (!dancer || !dt_data_is_directory_f(dancer)) return arrays;
    const int32_t n = dt_data_element_count_get_f(dancer);
    for (int32_t i = 0; i < n; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(dancer, i);
        if (child && ky_key_array_check_f(child)) arrays.push_back(child);
    }
    return arrays;
}

// The first array of the kind in child order wins. Null means the dancer has none, which callers
// must test.
DT_DATA_HEADER_TYPE_STRUCT** kyr_key_array_of_kind(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind)
{
    for (DT_DATA_HEADER_TYPE_STRUCT** array : kyr_key_arrays(dancer))
        if ((*array)->kind == kind) return array;
    return nullptr;
}

// The stamp and selection fields may be touched only when this holds: both recorded sizes must
// reach DT_DATA_HEADER_SIZE, since a shorter header has no room for them.
bool kyr_full_header(DT_DATA_HEADER_TYPE_STRUCT** array)
{
    return (*array)->data_header_size >= DT_DATA_HEADER_SIZE && (*array)->fixed_size >= DT_DATA_HEADER_SIZE;
}

// Returns a snapshot, so changing it does not reach the array; ids are written back through
// kyr_id_set. The index is not checked here and must name an existing element.
DT_ELEMENT_HEADER_TYPE_STRUCT kyr_header(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t index)
{
    DT_ELEMENT_HEADER_TYPE_STRUCT header;
    std::memcpy(&header, dt_data_element_index_ptr_get_f(array, index), sizeof header);
    return header;
}

// Overwrites only the start of the element, where the id lies, and leaves the rest of the header
// and the payload alone. Nothing is re-sorted, so the caller has to leave the ids ascending.
void kyr_id_set(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t index, int32_t id)
{
    std::memcpy(dt_data_element_index_ptr_get_f(array, index), &id, sizeof id);
}

// A key counts only with an id other than -1 and no deletion stamp. Walks by plain index need this
// test, because they come past such elements too.
bool kyr_live(const DT_ELEMENT_HEADER_TYPE_STRUCT& header)
{
    return header.id != -1 && header.deleted_stamp == 0;
}

// The delete or clear of the record store over every active key array.
bool kyr_delete_walk(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp,
                     const DT_SELECTION_TYPE_STRUCT* range,
                     DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active, bool shift)
{
    // Without a range nothing is edited; the answer then only tells whether an error was already
    // pending.
    if (!range) return em_error_occurred_f();
    for (DT_DATA_HEADER_TYPE_STRUCT** array : kyr_key_arrays(dancer)) {
        if (!ac_data_active_get_f(active, (*array)->kind)) continue;
        // The record store gets a fresh copy for each array through a non-const pointer, so
        // whatever it does to the selection cannot reach the next array or the caller's range.
        DT_SELECTION_TYPE_STRUCT selection = *range;
        const bool failed = shift ? dt_data_undoable_delete_e(array, stamp, &selection)
                                  : dt_data_undoable_clear_e(array, stamp, &selection);
        // The first failure ends the walk. Arrays handled before it keep their edit under the same
        // stamp.
        if (failed) return true;
    }
    return em_error_occurred_f();
}

// Writes the selections an edit leaves for undo, when the array can keep them.
void kyr_selections_set(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t stamp,
                        const DT_SELECTION_TYPE_STRUCT& before, const DT_SELECTION_TYPE_STRUCT& after)
{
    if (!kyr_full_header(array)) return;
    (*array)->last_action_stamp = stamp;
    (*array)->selection_before = before;
    (*array)->selection_after = after;
}

// Swaps two whole elements through a small buffer on the stack.
void kyr_elements_swap(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t a, int32_t b)
{
    // Both pointers are taken once and stay in use through the loop, so nothing in it may resize
    // the array. The indexes must differ, because memcpy does not allow overlapping memory.
    char* pa = dt_data_element_index_ptr_get_f(array, a);
    char* pb = dt_data_element_index_ptr_get_f(array, b);
    char buffer[256];
    // Works in pieces of at most 256 bytes, so any element size fits: 600 bytes go as 256, 256 and
    // 88.
    for (int32_t done = 0, size = (*array)->element_size; done < size;) {
        const size_t n = size_t(std::min<int32_t>(int32_t(sizeof buffer), size - done));
        std::memcpy(buffer, pa + done, n);
        std::memcpy(pa + done, pb + done, n);
        std::memcpy(pb + done, buffer, n);
        done += int32_t(n);
    }
}

} // namespace

// Opens a gap of `frames` frames at the range in each active array without adding keys. True means
// failure, as in the other bool edits here.
bool ky_key_frame_selection_insert_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp,
                                     const DT_SELECTION_TYPE_STRUCT* range, int32_t frames,
                                     DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    if (!range) return em_error_occurred_f();
    for (DT_DATA_HEADER_TYPE_STRUCT** array : kyr_key_arrays(dancer)) {
        if (!ac_data_active_get_f(active, (*array)->kind)) {
            // Inactive arrays note the range too; one this stamp has already changed
            // keeps its own selections, which its undo depends on.
            if (kyr_full_header(array) && (*array)->last_action_stamp != stamp)
                (*array)->selection_before = *range;
            continue;
        }
        DT_SELECTION_TYPE_STRUCT at = *range;
        // With no elements given, this selection carries only the length of the gap: 10 frames
        // give {0, 10, 0, 10}.
        DT_SELECTION_TYPE_STRUCT gap = {0, frames, 0, frames};
        if (dt_data_undoable_insert_e(array, stamp, &at, nullptr, &gap, 0)) return true;
    }
    return em_error_occurred_f();
}

// Shares its walk with the clear below; the true passed for `shift` selects the undoable delete of
// the record store.
bool ky_key_frame_selection_delete(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp,
                                   const DT_SELECTION_TYPE_STRUCT* range,
                                   DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    return kyr_delete_walk(dancer, stamp, range, active, true);
}

// The false passed for `shift` selects the undoable clear instead of the delete; range, active
// kinds and error handling are the same.
bool ky_key_frame_selection_clear(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp,
                                  const DT_SELECTION_TYPE_STRUCT* range,
                                  DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    return kyr_delete_walk(dancer, stamp, range, active, false);
}

// Replaces the destination range of one key kind by the source dancer's keys of the source range:
// an undoable delete, then an undoable insert under the same stamp. If either dancer lacks an
// array of the kind, nothing changes.
bool ky_key_frame_selection_set_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp,
                                  DT_DATA_HEADER_TYPE_STRUCT** source_dancer, int32_t kind,
                                  const DT_SELECTION_TYPE_STRUCT* source_range,
                                  const DT_SELECTION_TYPE_STRUCT* destination_range)
{
    if (!source_range || !destination_range) return em_error_occurred_f();
    DT_DATA_HEADER_TYPE_STRUCT** target = kyr_key_array_of_kind(dancer, kind);
    DT_DATA_HEADER_TYPE_STRUCT** source = kyr_key_array_of_kind(source_dancer, kind);
    if (!target || !source) return em_error_occurred_f();
    // Keys are copied as raw bytes, header included, so both arrays must have the same element
    // size. The test comes before the delete, so a mismatch leaves the target untouched.
    if ((*source)->element_size != (*target)->element_size) {
        em_error_report_with_string("ky_key_frame_selection_set_e - key sizes differ");
        return true;
    }
    DT_SELECTION_TYPE_STRUCT removed = *destination_range;
    if (dt_data_undoable_delete_e(target, stamp, &removed)) return true;

    // The source's live keys of the range, gathered whole.
    std::vector<char> keys;
    const int32_t size = (*source)->element_size;
    int32_t n = 0;
    // A negative index means no key at or after the start; the loop then does not run and n stays
    // 0.
    const int32_t first = dt_data_element_index_equal_or_greater_get_f(source, source_range->selection_start);
    for (int32_t i = first; i >= 0; i = dt_data_element_next_get_f(source, i)) {
        // The range end is exclusive: 10 to 20 takes keys 10 through 19. Ids ascend, so the first
        // key at or past the end finishes the walk.
        if (kyr_header(source, i).id >= source_range->selection_end) break;
        const char* element = dt_data_element_index_ptr_get_f(source, i);
        keys.insert(keys.end(), element, element + size);
        ++n;
    }
    DT_SELECTION_TYPE_STRUCT at = *destination_range;
    DT_SELECTION_TYPE_STRUCT from = *source_range;
    // An empty range passes null instead of the vector's data. The source range still goes along,
    // so its length is known to the insert even without keys.
    if (dt_data_undoable_insert_e(target, stamp, &at, n ? keys.data() : nullptr, &from, n)) return true;
    kyr_selections_set(target, stamp, *source_range, *destination_range);
    return em_error_occurred_f();
}

// Inserts the source's live keys of the range into one ordered array. Body-angle keys go through
// the joint map when one is given, other keys are copied as bytes. A null source inserts the range
// without keys.
bool ky_key_frame_undoable_insert_e(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t stamp,
                                    const DT_SELECTION_TYPE_STRUCT* insertion,
                                    DT_DATA_HEADER_TYPE_STRUCT** source,
                                    const DT_SELECTION_TYPE_STRUCT* source_range,
                                    JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                    DT_DATA_DIRECTORY_TYPE_STRUCT** source_skeleton,
                                    DT_DATA_DIRECTORY_TYPE_STRUCT** destination_skeleton)
{
    if (!array || !dt_data_ordered_f(array) || !insertion || !source_range) return em_error_occurred_f();
    const int32_t size = (*array)->element_size;
    // Only body-angle keys can be mapped between skeletons. A mapped key is rebuilt in the
    // destination's size, which is why the size check below leaves mapped sources out.
    const bool mapped = map && source && (*array)->kind == DT_DATA_KIND_KEY_BODY_ANGLES;
    if (source && !dt_data_ordered_f(source)) source = nullptr;
    if (source && !mapped && (*source)->element_size != size) {
        em_error_report_with_string("ky_key_frame_undoable_insert_e - key sizes differ");
        return true;
    }

    // The source keys of the range. Keys outside it would land out of order among the
    // destination's keys, so a source that holds more than the range gives only these.
    std::vector<char> keys;
    int32_t n = 0;
    SJV_JOINTS_VALUES_TYPE_STRUCT** from_pose = nullptr;
    SJV_JOINTS_VALUES_TYPE_STRUCT** to_pose = nullptr;
    if (mapped) {
        // The second pose is made only if the first succeeded, so on failure at most from_pose
        // exists and it alone is disposed. Both are reused for every key of the loop.
        from_pose = sjv_joints_values_create_f(source_skeleton);
        to_pose = from_pose ? sjv_joints_values_create_f(destination_skeleton) : nullptr;
        if (!from_pose || !to_pose) {
            sjv_joints_values_dispose(from_pose);
            return true;
        }
    }
    const int32_t source_count = source ? dt_data_element_count_get_f(source) : 0;
    for (int32_t i = 0; i < source_count; ++i) {
        DT_ELEMENT_HEADER_TYPE_STRUCT header = kyr_header(source, i);
        // Skipped keys do not end the loop, since this walk goes by plain index. The end is
        // exclusive: with a range of 10 to 20 a key at 20 stays out.
        if (!kyr_live(header) || header.id < source_range->selection_start ||
            header.id >= source_range->selection_end)
            continue;
        const size_t at = keys.size();
        // Growing with zeros leaves any joints the mapped pose does not fill as zero bytes. The
        // element pointer is taken after the resize, because growing may move the buffer.
        keys.resize(at + size_t(size), 0);
        char* element = keys.data() + at;
        if (mapped) {
            // A mapped key keeps only its frame; the other header fields start at zero instead of
            // carrying over the source's values. The unmapped branch copies the header whole.
            DT_ELEMENT_HEADER_TYPE_STRUCT cleared = {header.id, 0, 0, 0};
            std::memcpy(element, &cleared, sizeof cleared);
            const char* key = dt_data_element_index_ptr_get_f(source, i) + kHeaderSize;
            // Counted from the source's element size, not from `size`, because the two may differ
            // when a map is used.
            const int32_t key_joints = ((*source)->element_size - kHeaderSize) / int32_t(sizeof(UQ_QUATERNION));
            sjv_joints_values_lock(from_pose);
            const int16_t from_n = sjv_joints_values_orientation_count_get_f(from_pose);
            // The smaller count bounds the copy on both sides: a pose of 60 joints and a key of 52
            // copy 52, so neither the key is read nor the pose written past its end.
            std::memcpy(sjv_joints_values_orientation_ptr_get_f(from_pose), key,
                        size_t(std::min<int32_t>(from_n, key_joints)) * sizeof(UQ_QUATERNION));
            sjv_joints_values_unlock(from_pose);
            // The pose is reused, so it goes back to its defaults before each mapping; otherwise
            // joints the map does not write would keep the previous key's values.
            sjv_joints_values_default_set(to_pose, nullptr);
            jtm_joints_values_map(map, from_pose, to_pose, nullptr);
            sjv_joints_values_lock(to_pose);
            const int16_t to_n = sjv_joints_values_orientation_count_get_f(to_pose);
            // Bounded by the destination key's own joint count, so a larger pose cannot run into
            // the next key in the buffer.
            std::memcpy(element + kHeaderSize, sjv_joints_values_orientation_ptr_get_f(to_pose),
                        size_t(std::min<int32_t>(to_n, (size - kHeaderSize) / int32_t(sizeof(UQ_QUATERNION)))) *
                            sizeof(UQ_QUATERNION));
            sjv_joints_values_unlock(to_pose);
        } else {
            std::memcpy(element, dt_data_element_index_ptr_get_f(source, i), size_t(size));
        }
        ++n;
    }
    sjv_joints_values_dispose(from_pose);
    sjv_joints_values_dispose(to_pose);

    DT_SELECTION_TYPE_STRUCT at = *insertion;
    DT_SELECTION_TYPE_STRUCT from = *source_range;
    return dt_data_undoable_insert_e(array, stamp, &at, n ? keys.data() : nullptr, &from, n);
}

// Replaces the destination range by the source range in every kind that takes part, first adding
// the kinds the destination lacks. Kinds left out only move their later keys, and only when the
// pasted frames are longer than the range.
bool ky_key_frame_selection_paste_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp,
                                    const DT_SELECTION_TYPE_STRUCT* destination_range,
                                    DT_DATA_HEADER_TYPE_STRUCT** source_dancer,
                                    const DT_SELECTION_TYPE_STRUCT* source_range,
                                    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active,
                                    JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    if (!dancer || !destination_range || !source_range) return em_error_occurred_f();
    // Kinds the destination lacks get an empty array, so the source's keys have a place.
    for (DT_DATA_HEADER_TYPE_STRUCT** array : kyr_key_arrays(source_dancer)) {
        if (kyr_key_array_of_kind(dancer, (*array)->kind)) continue;
        DT_DATA_HEADER_TYPE_STRUCT** empty = dt_data_duplicate_without_elements_f(array);
        if (!empty) return true;
        // Until the insert succeeds the new array belongs to nobody, so a failure has to dispose
        // it here.
        if (dt_data_element_hndl_insert_e(dancer, empty, -1)) {
            dt_data_dispose(empty);
            return true;
        }
        // Inside a transaction the new array leaves again when the edit is undone.
        dtu_data_undo_insert_f(dancer, empty);
    }
    // The skeletons serve only the joint mapping, so without a map they are not looked up.
    DT_DATA_DIRECTORY_TYPE_STRUCT** source_skeleton = map ? ky_key_frame_skeleton_get_f(source_dancer) : nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** destination_skeleton = map ? ky_key_frame_skeleton_get_f(dancer) : nullptr;
    const int32_t s = destination_range->selection_start;
    const int32_t e = destination_range->selection_end;
    // Taken in 64 bits, because the difference of two 32-bit frames can overflow 32 bits.
    const int64_t length = int64_t(e) - s;
    const int64_t source_length = int64_t(source_range->selection_end) - source_range->selection_start;
    // The list is taken anew, so the empty arrays added above receive their keys as well. A null
    // `active` lets every kind take part.
    for (DT_DATA_HEADER_TYPE_STRUCT** array : kyr_key_arrays(dancer)) {
        if (active && !ac_data_active_get_f(active, (*array)->kind)) {
            // For example, range 100 to 120 with a 30-frame source: length 20, source length 30,
            // so 10 extra frames go in at 120 and the selection after is 100 to 130. A source of
            // equal or shorter length leaves the inactive array as it is.
            if (length < source_length) {
                // The pasted frames are longer than the range: the inactive kind gets the
                // extra frames as a gap at the range end.
                DT_SELECTION_TYPE_STRUCT at = {e, e, e, e};
                const int32_t extra = int32_t(source_length - length);
                DT_SELECTION_TYPE_STRUCT gap = {0, extra, 0, extra};
                if (dt_data_undoable_insert_e(array, stamp, &at, nullptr, &gap, 0)) return true;
                DT_SELECTION_TYPE_STRUCT after = {s, int32_t(s + source_length), 0, 0};
                kyr_selections_set(array, stamp, *destination_range, after);
            }
            continue;
        }
        DT_SELECTION_TYPE_STRUCT removed = *destination_range;
        if (dt_data_undoable_delete_e(array, stamp, &removed)) return true;
        // Null when the source dancer lacks this kind. The insert then still takes the source
        // range, only without keys, so this array stays in step with the others.
        DT_DATA_HEADER_TYPE_STRUCT** source = kyr_key_array_of_kind(source_dancer, (*array)->kind);
        // The insertion point is the whole destination range: its selection before ends
        // at the range end and its selection after at start + the source length, so one
        // undo moves the later keys back by exactly what the paste moved them, whether
        // the source is shorter or longer than the range.
        if (ky_key_frame_undoable_insert_e(array, stamp, destination_range, source, source_range,
                                           (*array)->kind == DT_DATA_KIND_KEY_BODY_ANGLES ? map : nullptr,
                                           source_skeleton, destination_skeleton))
            return true;
    }
    return em_error_occurred_f();
}

// Builds a new dancer with only the keys of the range, which the caller owns and must dispose.
// Null means failure or unusable arguments. The stamp parameter is unnamed because nothing here
// uses it.
DT_DATA_HEADER_TYPE_STRUCT** ky_key_frame_selection_duplicate_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                                int32_t,
                                                                const DT_SELECTION_TYPE_STRUCT* range)
{
    if (!dancer || !range || !dt_data_is_directory_f(dancer)) return nullptr;
    // The count is kept because several inserts below do not have their results tested. A change
    // in it stops the loop and makes the check at the end discard the copy.
    const int16_t errors = em_error_count_get_f();
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_without_elements_f(dancer);
    if (!copy) return nullptr;
    const int32_t n = dt_data_element_count_get_f(dancer);
    for (int32_t i = 0; i < n && em_error_count_get_f() == errors; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(dancer, i);
        if (!child) continue;
        const int32_t kind = (*child)->kind;
        if (dt_data_ordered_f(child)) {
            DT_SELECTION_TYPE_STRUCT selection = *range;
            DT_DATA_HEADER_TYPE_STRUCT** keys = sdt_sparse_data_selection_duplicate_f(child, &selection);
            // The keys belong to the copy only once inserted; if that fails they are disposed
            // here. Null keys are passed over, and an error behind them shows in the count.
            if (keys && dt_data_element_hndl_insert_e(copy, keys, -1)) dt_data_dispose(keys);
        } else if (kind == DT_DATA_KIND_SKELETON) {
            // The skeleton, like the joint attributes below, is linked by reference rather than
            // duplicated, so the copy works with the same record as the original dancer.
            dtr_data_reference_element_insert_f(copy, child, -1);
        } else if (kind == DR_DATA_KIND_JOINT_ATTRIBUTES) {
            dt_data_element_reference_insert_f(copy, child, -1, DT_REF_KIND_STORE_REFERENCES_ON_DISK);
        } else {
            dt_data_element_insert_duplicate_e(copy, child, -1);
        }
    }
    // The binding is shared last and, through the short circuit, only when everything before it
    // succeeded. Any failure drops the whole copy, so callers never get a partly filled dancer.
    if (em_error_count_get_f() != errors || em_error_occurred_f() ||
        ky_key_frame_skeleton_binding_share_e(copy, dancer)) {
        dt_data_dispose(copy);
        return nullptr;
    }
    return copy;
}

// Duplicates the range and pastes it back onto itself, so its keys pass through the undoable
// delete and insert with their values kept. Both ranges are equal, so no inactive kind gets a gap,
// and no joint map is needed.
bool kye_key_frame_selection_undoable_make_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp,
                                             const DT_SELECTION_TYPE_STRUCT* range,
                                             DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    DT_DATA_HEADER_TYPE_STRUCT** copy = ky_key_frame_selection_duplicate_f(dancer, stamp, range);
    if (!copy) return true;
    const bool failed = ky_key_frame_selection_paste_e(dancer, stamp, range, copy, range, active, nullptr);
    // The result is saved first, because the temporary dancer has to go whether the paste
    // succeeded or not.
    dt_data_dispose(copy);
    return failed;
}

// Reverses the order of the keys within the range for each active kind, by giving each key its
// mirrored frame and swapping the elements so that ids stay ascending.
bool ky_key_frame_selection_retrograde_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t,
                                         const DT_SELECTION_TYPE_STRUCT* range,
                                         DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    if (!range) return em_error_occurred_f();
    const int32_t start = range->selection_start;
    const int32_t end = range->selection_end;
    // Frame f moves to mirror - f. For range 10 to 20 the mirror is 29, so 10 becomes 19 and 12
    // becomes 17; the -1 belongs to the exclusive end. The sum is 64-bit because two large frames
    // can overflow 32 bits.
    const int64_t mirror = int64_t(start) + end - 1;
    for (DT_DATA_HEADER_TYPE_STRUCT** array : kyr_key_arrays(dancer)) {
        if (!ac_data_active_get_f(active, (*array)->kind)) continue;
        int32_t b = dt_data_element_index_equal_or_greater_get_f(array, start);
        int32_t c = dt_data_element_index_equal_or_less_get_f(array, end - 1);
        // Negative means no key on that side. When the range holds no key but both sides have one,
        // b lies after c, and neither the loop nor the last step does anything.
        if (b < 0 || c < 0) continue;
        // Works from both ends inward. Keys 10, 12, 15 with mirror 29: the outer pair becomes 19
        // and 14 and is swapped, then 12 becomes 17, which leaves 14, 17, 19.
        while (b < c) {
            const int32_t id_b = kyr_header(array, b).id;
            const int32_t id_c = kyr_header(array, c).id;
            // Ids are changed before the swap, so each new id travels with its own payload. Both
            // old ids were read beforehand.
            kyr_id_set(array, b, int32_t(mirror - id_b));
            kyr_id_set(array, c, int32_t(mirror - id_c));
            kyr_elements_swap(array, b, c);
            b = dt_data_element_next_get_f(array, b);
            c = dt_data_element_previous_get_f(array, c);
            if (b < 0 || c < 0) break;
        }
        // With an odd number of keys the middle one has no partner to swap with, but its frame
        // still has to be mirrored.
        if (b >= 0 && b == c) kyr_id_set(array, b, int32_t(mirror - kyr_header(array, b).id));
    }
    return em_error_occurred_f();
}

// Mirrors the body-angle keys of the range in place; other key kinds are not touched. With
// `key_start` a key is first made at the range start if there is none.
bool ky_key_frame_selection_mirror_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp,
                                     const DT_SELECTION_TYPE_STRUCT* range, bool key_start)
{
    if (!range) return em_error_occurred_f();
    DT_DATA_HEADER_TYPE_STRUCT** angles = kyr_key_array_of_kind(dancer, DT_DATA_KIND_KEY_BODY_ANGLES);
    if (!angles) return em_error_occurred_f();
    // Without a key at the start, the frames up to the first key in the range would run from an
    // unmirrored key to a mirrored one. This comes before the loop below, so the new key is
    // mirrored with the rest.
    if (key_start && dt_data_element_index_equal_get_f(angles, range->selection_start) < 0) {
        DT_DATA_HEADER_TYPE_STRUCT** pose = ky_key_frame_joints_values_get_f(dancer, range->selection_start);
        if (!pose) return true;
        const bool failed = ky_key_frame_angles_assume_e(dancer, range->selection_start, stamp, pose, nullptr);
        // The pose is only a temporary for making the key and is released before the result is
        // tested, so a failure does not leak it.
        sjv_joints_values_dispose(pose);
        if (failed) return true;
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    if (!skeleton) return em_error_occurred_f();
    const int32_t key_joints = ((*angles)->element_size - kHeaderSize) / int32_t(sizeof(UQ_QUATERNION));
    // The mirror reads one orientation per joint of the skeleton; a key holding fewer is
    // mirrored in a buffer of the skeleton's size.
    std::vector<UQ_QUATERNION> pose(size_t(std::max<int32_t>(key_joints, skj_joint_count_get_f(skeleton))),
                                    UQ_QUATERNION{16384, {0, 0, 0}});
    for (int32_t i = dt_data_element_index_equal_or_greater_get_f(angles, range->selection_start); i >= 0;
         i = dt_data_element_next_get_f(angles, i)) {
        if (kyr_header(angles, i).id >= range->selection_end) break;
        char* key = dt_data_element_index_ptr_get_f(angles, i) + kHeaderSize;
        std::memcpy(pose.data(), key, size_t(key_joints) * sizeof(UQ_QUATERNION));
        sjv_joints_orientation_mirror(skeleton, pose.data(), nullptr);
        // Only the joints the key really holds are written back; the buffer may be longer, and
        // copying all of it would overrun into the next key.
        std::memcpy(key, pose.data(), size_t(key_joints) * sizeof(UQ_QUATERNION));
    }
    return em_error_occurred_f();
}
