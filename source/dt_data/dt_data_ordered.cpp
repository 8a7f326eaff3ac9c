// Ordered undoable element arrays: lookups over the live elements, the stamped edits
// (delete, clear, insert, replace), their commit and the one-level undo and redo, and
// copies of a selection.
#include "dt_data_ordered.h"

#include <climits>

#include "dt_data_ordered_internal.h"
#include "dt_data_walk.h"
#include "dtd_dictionary.h"
#include "em_error_mgr.h"

// ---- searches over the live elements ----

int32_t dto_live_forward(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t from, int32_t limit)
{
    for (int32_t i = from; i < limit; ++i)
        if (dto_live(record, i)) return i;
    return -1;
}

int32_t dto_live_backward(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t from, int32_t limit)
{
    for (int32_t i = from; i >= limit; --i)
        if (dto_live(record, i)) return i;
    return -1;
}

// Both searches halve [lo, hi) by index. A probe that lands on non-live elements steps
// to the nearest live one inside the range; the elements stepped over are outside
// every later range, so each is looked at once at most.
int32_t dto_live_first_from_id(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t id, bool strictly)
{
    int32_t lo = 0;
    int32_t hi = (*record)->element_count;
    int32_t best = -1;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        int32_t live = dto_live_forward(record, mid, hi);
        if (live < 0) {
            hi = mid;
            continue;
        }
        int32_t found = dto_id(record, live);
        if (strictly ? found <= id : found < id) {
            lo = live + 1;
        } else {
            best = live;
            hi = mid;
        }
    }
    return best;
}

int32_t dto_live_last_to_id(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t id, bool strictly)
{
    int32_t lo = 0;
    int32_t hi = (*record)->element_count;
    int32_t best = -1;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        int32_t live = dto_live_backward(record, mid, lo);
        if (live < 0) {
            lo = mid + 1;
            continue;
        }
        int32_t found = dto_id(record, live);
        if (strictly ? found >= id : found > id) {
            hi = live;
        } else {
            best = live;
            lo = mid + 1;
        }
    }
    return best;
}

namespace {

bool dto_ordered(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return record && dt_data_ordered_f(record);
}

bool dto_selection_ok(const DT_SELECTION_TYPE_STRUCT* selection)
{
    return selection && selection->selection_start <= selection->selection_end;
}

// Whether a stamped edit may write the record's header: the last action's stamp and
// the selections must lie in the fixed part. Posts the parameter error when not.
bool dto_edit_allowed(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    dt_live(record);
    if (dto_full_header(record)) return true;
    dt_parameter_error();
    return false;
}

int32_t dto_payload_size(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return (*record)->element_size - DTO_ELEMENT_HEADER_SIZE;
}

// The real bounds of the header's selection after the last action, set anew.
void dto_after_real_bounds_set(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    DT_SELECTION_TYPE_STRUCT after = (*record)->selection_after;
    dt_data_real_selection_get(record, &after);
    (*record)->selection_after = after;
}

// Adds without overflow trouble: ids out of every sane range wrap like the 32-bit
// arithmetic the stored files were made with.
int32_t dto_id_add(int32_t id, int64_t delta)
{
    return int32_t(uint32_t(int64_t(id) + delta));
}

} // namespace

// ---- lookups ----

unsigned char dt_data_ordered_undoable_check_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return dto_ordered(record);
}

unsigned char dt_data_ordered_undoable_valid_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return dto_ordered(record);
}

int32_t dt_data_element_count_real_get_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!dto_ordered(record)) return 0;
    int32_t live = 0;
    for (int32_t i = 0; i < (*record)->element_count; ++i)
        if (dto_live(record, i)) ++live;
    return live;
}

int32_t dt_data_element_index_equal_get_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t id)
{
    if (!dto_ordered(record)) return -1;
    int32_t index = dto_live_first_from_id(record, id, false);
    return index >= 0 && dto_id(record, index) == id ? index : -1;
}

int32_t dt_data_element_index_equal_or_less_get_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                  int32_t id)
{
    if (!dto_ordered(record)) return -1;
    return dto_live_last_to_id(record, id, false);
}

int32_t dt_data_element_index_equal_or_greater_get_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                     int32_t id)
{
    if (!dto_ordered(record)) return -1;
    return dto_live_first_from_id(record, id, false);
}

int32_t dt_data_element_index_get_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t id)
{
    if (!dto_ordered(record)) return -1;
    int32_t index = dto_live_last_to_id(record, id, false);
    if (index < 0) index = dto_live_forward(record, 0, (*record)->element_count);
    return index < 0 ? 0 : index;
}

int32_t dt_data_element_indexed_index_get_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t n)
{
    if (!dto_ordered(record) || n < 0) return -1;
    for (int32_t i = 0; i < (*record)->element_count; ++i)
        if (dto_live(record, i) && n-- == 0) return i;
    return -1;
}

int32_t dt_data_element_next_get_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index)
{
    if (!dto_ordered(record)) return -1;
    int64_t from = int64_t(index) + 1;
    if (from < 0) from = 0;
    if (from >= (*record)->element_count) return -1;
    return dto_live_forward(record, int32_t(from), (*record)->element_count);
}

int32_t dt_data_element_previous_get_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index)
{
    if (!dto_ordered(record)) return -1;
    int64_t from = int64_t(index) - 1;
    if (from >= (*record)->element_count) from = int64_t((*record)->element_count) - 1;
    if (from < 0) return -1;
    return dto_live_backward(record, int32_t(from), 0);
}

char* dt_data_element_next_ptr_get_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index)
{
    int32_t next = dt_data_element_next_get_f(record, index);
    return next < 0 ? nullptr : dto_element(record, next);
}

char* dt_data_element_ptr_get_by_id_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t id)
{
    if (!dto_ordered(record)) return nullptr;
    int32_t above = dto_live_first_from_id(record, id, true);
    if (above < 0) above = (*record)->element_count;
    for (int32_t i = above - 1; i >= 0; --i)
        if (dto_field_get(record, i, DTO_DELETED_OFFSET) == 0) return dto_element(record, i);
    return dto_element(record, 0);
}

void dt_data_real_selection_get(DT_DATA_HEADER_TYPE_STRUCT** record,
                                DT_SELECTION_TYPE_STRUCT* selection)
{
    if (!dto_ordered(record) || !selection) return;
    if ((*record)->element_count == 0) {
        selection->real_selection_start = 0;
        selection->real_selection_end = 0;
        return;
    }
    selection->real_selection_start =
        dto_id(record, dt_data_element_index_get_f(record, selection->selection_start));
    selection->real_selection_end =
        dto_id(record, dt_data_element_index_get_f(record, selection->selection_end));
}

int32_t dt_data_undoable_element_data_get_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t n,
                                            void* out, int32_t length)
{
    if (!dto_ordered(record) || length != dto_payload_size(record)) return -1;
    int32_t index = dt_data_element_indexed_index_get_f(record, n);
    if (index < 0) return -1;
    if (length > 0)
        std::memcpy(out, dto_element(record, index) + DTO_ELEMENT_HEADER_SIZE, size_t(length));
    return index;
}

// ---- commit ----

bool dt_data_deletion_commit_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t stamp)
{
    if (!dto_ordered(record) || dt_live(record)->element_count == 0)
        return em_error_occurred_f();
    const int32_t count = (*record)->element_count;
    const size_t size = size_t((*record)->element_size);
    int32_t kept = 0;
    bool have_live = false;
    int32_t last_live_id = 0;
    // Whether the kept live ids ascend, found on the same walk: a second walk over a
    // large array for every key made keying each frame quadratic and slow.
    bool ordered = true;
    for (int32_t i = 0; i < count; ++i) {
        DT_ELEMENT_HEADER_TYPE_STRUCT element = dto_header_get(record, i);
        bool live = dto_header_live(element);
        bool drop = (element.deleted_stamp != 0 && element.deleted_stamp < stamp) ||
                    element.id < 0 || (live && have_live && element.id == last_live_id);
        if (drop) continue;
        if (live) {
            if (have_live && element.id < last_live_id) ordered = false;
            have_live = true;
            last_live_id = element.id;
        }
        if (kept != i) std::memmove(dto_element(record, kept), dto_element(record, i), size);
        ++kept;
    }
    // Shrinking never fails.
    if (kept != count) dt_data_element_count_set_e(record, kept);
    if (!ordered) sdt_sparse_data_sort_f(record);
    return em_error_occurred_f();
}

// ---- delete and clear ----

namespace {

// Delete (`shift`: the ids behind the selection close the gap) or clear (nothing
// moves, the selection after the action is the whole selection).
bool dto_delete(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t stamp,
                DT_SELECTION_TYPE_STRUCT* selection, bool shift)
{
    if (!dto_ordered(record)) return em_error_occurred_f();
    if (!dto_edit_allowed(record)) return true;
    if (!dto_selection_ok(selection)) {
        dt_parameter_error();
        return true;
    }
    dt_data_deletion_commit_e(record, stamp);
    dt_data_real_selection_get(record, selection);

    DT_DATA_HEADER_TYPE_STRUCT* header = *record;
    header->last_action_stamp = stamp;
    header->selection_before = *selection;
    header->selection_after = *selection;
    if (shift) header->selection_after.selection_end = selection->selection_start;
    dto_after_real_bounds_set(record);

    const int32_t start = selection->selection_start;
    const int32_t end = selection->selection_end;
    if (start == end) return em_error_occurred_f();
    const int64_t length = int64_t(end) - start;
    // The commit above left the live ids ascending (unless its sort ran out of memory):
    // the live elements below the selection are the ones before the first live id at
    // or after its start, and nothing there changes.
    int32_t first = em_error_occurred_f() ? 0 : dto_live_first_from_id(record, start, false);
    if (first < 0) return em_error_occurred_f();
    for (int32_t i = first; i < (*record)->element_count; ++i) {
        DT_ELEMENT_HEADER_TYPE_STRUCT element = dto_header_get(record, i);
        if (element.id == -1 || element.deleted_stamp != 0) continue;
        if (element.id >= start && element.id < end)
            element.deleted_stamp = stamp;
        else if (shift && element.id >= end)
            element.id = dto_id_add(element.id, -length);
        else
            continue;
        dto_header_put(record, i, element);
    }
    return em_error_occurred_f();
}

} // namespace

bool dt_data_undoable_delete_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t stamp,
                               DT_SELECTION_TYPE_STRUCT* selection)
{
    return dto_delete(record, stamp, selection, true);
}

bool dt_data_undoable_clear_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t stamp,
                              DT_SELECTION_TYPE_STRUCT* selection)
{
    return dto_delete(record, stamp, selection, false);
}

// ---- insert ----

namespace {

// Where new elements go: before the first live element at or after the insertion
// point's start.
int32_t dto_insertion_index(DT_DATA_HEADER_TYPE_STRUCT** record, DT_SELECTION_TYPE_STRUCT* at)
{
    if ((*record)->element_count == 0) {
        at->real_selection_start = 0;
        at->real_selection_end = 0;
        return 0;
    }
    dt_data_real_selection_get(record, at);
    int32_t index = dt_data_element_index_get_f(record, at->real_selection_start);
    if (dto_id(record, index) < at->selection_start) {
        int32_t next = dt_data_element_next_get_f(record, index);
        index = next < 0 ? (*record)->element_count : next;
    }
    return index;
}

// Stamps the n new elements at `first` and moves their ids to the insertion point.
void dto_new_elements_stamp(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t first, int32_t n,
                            bool given, int32_t stamp, int64_t id_offset)
{
    for (int32_t j = first; j < first + n; ++j) {
        DT_ELEMENT_HEADER_TYPE_STRUCT element;
        if (given) {
            element = dto_header_get(record, j);
            if (element.id == -1) continue;
            if (element.deleted_stamp != 0) {
                // An element that arrives deleted must stay hidden: with the inserted
                // stamp an undo and redo would bring it to life. As an invalid element
                // no toggle or shift touches it and the next commit removes it.
                element.id = -1;
            } else {
                element.inserted_stamp = stamp;
                element.id = dto_id_add(element.id, id_offset);
            }
        } else {
            // A fresh element starts zeroed: no user data, no payload.
            std::memset(dto_element(record, j), 0, size_t((*record)->element_size));
            element = {};
            element.id = dto_id_add(0, id_offset + (j - first));
            element.inserted_stamp = stamp;
        }
        dto_header_put(record, j, element);
    }
}

} // namespace

bool dt_data_undoable_insert_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t stamp,
                               DT_SELECTION_TYPE_STRUCT* at, const char* elements,
                               DT_SELECTION_TYPE_STRUCT* source, int32_t n)
{
    if (!dto_ordered(record)) return em_error_occurred_f();
    if (!dto_edit_allowed(record)) return true;
    if (!dto_selection_ok(at) || !dto_selection_ok(source) || n < 0) {
        dt_parameter_error();
        return true;
    }
    dt_data_deletion_commit_e(record, stamp);
    int32_t first = dto_insertion_index(record, at);
    if (dt_data_element_allocate_e(record, first, n)) return true;

    const int64_t source_length = int64_t(source->selection_end) - source->selection_start;
    DT_DATA_HEADER_TYPE_STRUCT* header = *record;
    header->last_action_stamp = stamp;
    header->selection_before = *at;
    header->selection_after = *at;
    header->selection_after.selection_end = dto_id_add(at->selection_start, source_length);

    if (elements && n > 0)
        std::memmove(dto_element(record, first), elements,
                     size_t(int64_t(n) * (*record)->element_size));
    dto_new_elements_stamp(record, first, n, elements != nullptr, stamp,
                           int64_t(at->selection_start) - source->selection_start);
    for (int32_t i = first + n; i < (*record)->element_count; ++i)
        if (dto_live(record, i))
            dto_field_set(record, i, DTO_ID_OFFSET, dto_id_add(dto_id(record, i), source_length));
    return em_error_occurred_f();
}

// ---- single elements ----

bool dt_data_undoable_element_delete_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t stamp,
                                       int32_t id)
{
    DT_SELECTION_TYPE_STRUCT selection = {id, dto_id_add(id, 1), id, dto_id_add(id, 1)};
    return dt_data_undoable_delete_e(record, stamp, &selection);
}

bool dt_data_undoable_element_insert_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t stamp,
                                       DT_ELEMENT_HEADER_TYPE_STRUCT* element, int32_t id)
{
    if (!dto_ordered(record)) return em_error_occurred_f();
    // Undo moves the keys behind back by the insertion point's length less the source
    // length. Right after the element delete of this id in the same command (a
    // replace) the point is [id, id + 1), so that the delete's shift and this one
    // cancel; on its own it is [id, id), so that undo takes back the shift it makes.
    const int32_t next = dto_id_add(id, 1);
    bool after_delete = false;
    if (dto_full_header(record)) {
        const DT_DATA_HEADER_TYPE_STRUCT* header = *record;
        after_delete = header->last_action_stamp == stamp &&
                       header->selection_before.selection_start == id &&
                       header->selection_before.selection_end == next &&
                       header->selection_after.selection_start == id &&
                       header->selection_after.selection_end == id;
    }
    DT_SELECTION_TYPE_STRUCT at = {id, after_delete ? next : id, id, next};
    DT_SELECTION_TYPE_STRUCT source = {0, 1, 0, 1};
    // The element's ids count from the source range's start, so it lands on `id`.
    if (element) element->id = 0;
    return dt_data_undoable_insert_e(record, stamp, &at, reinterpret_cast<const char*>(element),
                                     &source, 1);
}

bool dt_data_undoable_element_replace_data_e(DT_DATA_HEADER_TYPE_STRUCT** record,
                                             int32_t stamp, const char* payload, int32_t id)
{
    // With an error already pending the insertion would be refused after the old
    // element was hidden: leave the record alone instead.
    if (!dto_ordered(record) || em_error_occurred_f()) return em_error_occurred_f();
    if (dt_data_undoable_element_delete_e(record, stamp, id)) return true;
    if (dt_data_undoable_element_insert_e(record, stamp, nullptr, id)) return true;
    if (payload && dto_payload_size(record) > 0)
        std::memmove(dt_data_element_ptr_get_by_id_f(record, id) + DTO_ELEMENT_HEADER_SIZE,
                     payload, size_t(dto_payload_size(record)));
    return em_error_occurred_f();
}

bool dt_data_undoable_element_replace_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t stamp,
                                        DT_ELEMENT_HEADER_TYPE_STRUCT* element, int32_t id)
{
    if (!dto_ordered(record) || em_error_occurred_f()) return em_error_occurred_f();
    if (dt_data_undoable_element_delete_e(record, stamp, id)) return true;
    return dt_data_undoable_element_insert_e(record, stamp, element, id);
}

// ---- undo and redo ----

void dt_data_undo(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t stamp)
{
    if (!dto_ordered(record) || !dto_edit_allowed(record)) return;
    DT_DATA_HEADER_TYPE_STRUCT* header = *record;
    const int32_t a = header->selection_before.selection_end;
    const int32_t b = header->selection_after.selection_end;
    // Stamps are positive: a record no command has touched yet has no marks to toggle.
    if (stamp > 0 && stamp == header->last_action_stamp) {
        for (int32_t i = 0; i < header->element_count; ++i) {
            DT_ELEMENT_HEADER_TYPE_STRUCT element = dto_header_get(record, i);
            if (element.id == -1) continue;
            if (a != b && element.deleted_stamp != stamp && element.id >= b)
                element.id = dto_id_add(element.id, int64_t(a) - b);
            if (element.deleted_stamp == stamp) {
                element.inserted_stamp = stamp;
                element.deleted_stamp = 0;
            } else if (element.inserted_stamp == stamp) {
                element.inserted_stamp = 0;
                element.deleted_stamp = stamp;
            }
            dto_header_put(record, i, element);
        }
    }
    DT_SELECTION_TYPE_STRUCT before = header->selection_before;
    header->selection_before = header->selection_after;
    header->selection_after = before;
}

void dt_data_stamp_forget(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t stamp)
{
    if (!dto_ordered(record) || stamp <= 0) return;
    DT_DATA_HEADER_TYPE_STRUCT* header = *record;
    for (int32_t i = 0; i < header->element_count; ++i) {
        DT_ELEMENT_HEADER_TYPE_STRUCT element = dto_header_get(record, i);
        if (element.inserted_stamp != stamp) continue;
        element.inserted_stamp = 0;
        dto_header_put(record, i, element);
    }
    if (header->last_action_stamp == stamp) header->last_action_stamp = 0;
}

// ---- copies of a selection ----

bool dt_data_selection_to_hndl_copy_e(DT_DATA_HEADER_TYPE_STRUCT** record,
                                      DT_SELECTION_TYPE_STRUCT* selection, char** handle)
{
    if (!dto_ordered(record)) return em_error_occurred_f();
    dt_live(record);
    if (!dto_selection_ok(selection) || !handle) {
        dt_parameter_error();
        return true;
    }
    dt_data_real_selection_get(record, selection);
    const int32_t count = (*record)->element_count;
    int32_t first = dto_live_first_from_id(record, selection->selection_start, false);
    int32_t n = 0;
    if (first >= 0) {
        int32_t end = dto_live_first_from_id(record, selection->selection_end, false);
        if (end < 0) end = count;
        n = end > first ? end - first : 0;
    }
    const int32_t fixed_size = (*record)->fixed_size;
    const int64_t part_size = int64_t(n) * (*record)->element_size;
    const int64_t image_size = fixed_size + part_size;
    const int64_t start = mm_handle_size_get_f(handle);
    if (start + image_size > INT32_MAX) {
        em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
        return true;
    }
    // The handle grows once; nothing is appended when it cannot.
    int16_t errors_before = em_error_count_get_f();
    mm_handle_size_set_e(handle, int32_t(start + image_size));
    if (em_error_count_get_f() != errors_before) return true;
    char* image = *handle + start;
    std::memcpy(image, dt_bytes(record), size_t(fixed_size));
    if (part_size > 0)
        std::memcpy(image + fixed_size, dto_element(record, first), size_t(part_size));
    int32_t size = int32_t(image_size);
    std::memcpy(image + offsetof(DT_DATA_HEADER_TYPE_STRUCT, size), &size, sizeof size);
    std::memcpy(image + offsetof(DT_DATA_HEADER_TYPE_STRUCT, element_count), &n, sizeof n);
    std::memset(image + offsetof(DT_DATA_HEADER_TYPE_STRUCT, locked_count), 0, sizeof(int16_t));
    if (fixed_size >= DT_DATA_HEADER_SIZE) {
        std::memcpy(image + offsetof(DT_DATA_HEADER_TYPE_STRUCT, selection_before), selection,
                    sizeof *selection);
        std::memcpy(image + offsetof(DT_DATA_HEADER_TYPE_STRUCT, selection_after), selection,
                    sizeof *selection);
    }
    return em_error_occurred_f();
}

DT_DATA_HEADER_TYPE_STRUCT** dt_data_selection_duplicate(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                         DT_SELECTION_TYPE_STRUCT* selection)
{
    if (!dto_ordered(record) || !selection) return nullptr;
    dt_live(record);
    if (!dtt_data_template_get_f((*record)->kind)) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_create_f((*record)->kind, (*record)->id, 0);
    if (!copy) return nullptr;
    // Elements are copied byte for byte: the template must give them the same size.
    if ((*copy)->element_size != (*record)->element_size) {
        dt_data_dispose(copy);
        dt_parameter_error();
        return nullptr;
    }
    // An empty array has no element to copy, whatever the bounds say.
    if ((*record)->element_count > 0) {
        int32_t first = dt_data_element_index_get_f(record, selection->real_selection_start);
        int32_t last = dt_data_element_index_get_f(record, selection->real_selection_end);
        if (last >= first &&
            dt_data_elements_merge_e(record, first, copy, 0, last - first + 1)) {
            dt_data_dispose(copy);
            return nullptr;
        }
    }
    if (dto_full_header(copy)) {
        (*copy)->selection_before = *selection;
        (*copy)->selection_after = *selection;
    }
    return copy;
}
