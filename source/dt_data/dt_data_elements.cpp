// Reading and changing a record's elements and fixed data, growing and shrinking the
// element array, and finding children in directory slots. Every index, count, length
// and offset is checked against the record before a byte moves: one that reaches
// outside the element array (negative ones included) is refused.
#include <climits>
#include <cstring>

#include "dt_data_growth.h"
#include "dt_data_internal.h"
#include "em_error_mgr.h"
#include "mm_handle_growth.h"

namespace {

// Whether [first, first + n) lies within the element array.
bool dt_range_ok(const DT_DATA_HEADER_TYPE_STRUCT* header, int64_t first, int64_t n)
{
    // The sum is taken in 64 bits, so a large first plus a large n cannot wrap back into range. An
    // empty range at the very end passes: with 5 elements, first 5 and n 0 is accepted, first 5
    // and n 1 is not.
    return first >= 0 && n >= 0 && first + n <= header->element_count;
}

// Whether [offset, offset + length) lies within one element.
bool dt_part_ok(const DT_DATA_HEADER_TYPE_STRUCT* header, int32_t offset, int32_t length)
{
    // A part may end exactly at the element's end: with 12-byte elements, offset 8 and length 4
    // passes, offset 8 and length 5 does not.
    return offset >= 0 && length >= 0 && int64_t(offset) + length <= header->element_size;
}

// Resizes the block; the size field follows only when the resize posted nothing new.
bool dt_block_resize(DT_DATA_HEADER_TYPE_STRUCT** record, int64_t size, bool growing = false)
{
    // A smaller block could not hold the small header, and the size field written below lies in
    // that header.
    if (size < DT_DATA_SMALL_HEADER_SIZE) {
        dt_parameter_error();
        return false;
    }
    // Sizes arrive in 64 bits so that a product too large for the 32-bit size field is caught
    // here, before the casts below narrow it.
    if (size > INT32_MAX) {
        em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
        return false;
    }
    // The error count is compared, not the pending flag: an error posted before this call must not
    // make a successful resize look failed.
    int16_t errors_before = em_error_count_get_f();
    if (growing)
        mm_handle_size_grow_e(dt_data_mm_hndl(record), int32_t(size));
    else
        mm_handle_size_set_e(dt_data_mm_hndl(record), int32_t(size));
    // On failure the size field keeps its old value, so callers change their counts and fixed
    // sizes only after a true result.
    if (em_error_count_get_f() != errors_before) return false;
    (*record)->size = int32_t(size);
    // The block may now lie elsewhere, so a header pointer fetched before the call must be read
    // again through the record.
    return true;
}

} // namespace

// ---- finding children ----

DT_DATA_HEADER_TYPE_STRUCT** dt_data_element_hndl_get_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                        int32_t index)
{
    // The index has to be checked here because dt_slot_get reads the slot without a check.
    // Elements wider than 4 bytes are accepted too; the handle number is then their first 4 bytes.
    if (!record || !dt_has_slots(*record) || !dt_range_ok(*record, index, 1)) return nullptr;
    return dt_slot_get(record, index);
}

namespace {

// The first child in slot order for which `match` holds; empty slots are skipped.
template <typename Match>
DT_DATA_HEADER_TYPE_STRUCT** dt_child_find(DT_DATA_HEADER_TYPE_STRUCT** record, Match match)
{
    for (int32_t i = 0; i < (*record)->element_count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_slot_get(record, i);
        if (child && match(*child)) return child;
    }
    return nullptr;
}

} // namespace

DT_DATA_HEADER_TYPE_STRUCT** dt_data_element_hndl_find_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                         int32_t kind, int32_t id)
{
    // The directory test also answers false for a null record, so no separate null check is needed
    // before the search dereferences it.
    if (!dt_data_is_directory_f(record)) return nullptr;
    return dt_child_find(record, [&](const DT_DATA_HEADER_TYPE_STRUCT* child) {
        return child->kind == kind && child->id == id;
    });
}

DT_DATA_HEADER_TYPE_STRUCT** dt_data_field_hndl_get_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                      int32_t kind)
{
    // This variant insists on a real directory and tolerates null. The one it hands over to
    // dereferences the record at once and looks at the element size alone, not at the element
    // kind.
    if (!dt_data_is_directory_f(record)) return nullptr;
    return dt_data_field_hndl_get_q_f(record, kind);
}

DT_DATA_HEADER_TYPE_STRUCT** dt_data_field_hndl_get_q_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                        int32_t kind)
{
    // The record must not be null here. Elements under 4 bytes are turned away because reading a
    // handle number from the last one would run past the array.
    if (!dt_has_slots(*record)) return nullptr;
    return dt_child_find(record,
                         [&](const DT_DATA_HEADER_TYPE_STRUCT* child) { return child->kind == kind; });
}

int32_t dt_data_element_data_hndl_index_get_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                              DT_DATA_HEADER_TYPE_STRUCT** child)
{
    // Children are compared by handle, not by kind and id, so a different record with the same
    // kind and id is not a match. A null child gives -1 even when the record has empty slots.
    if (!record || !child || !dt_has_slots(*record)) return -1;
    for (int32_t i = 0; i < (*record)->element_count; ++i)
        if (dt_slot_get(record, i) == child) return i;
    return -1;
}

// ---- element bytes ----

char* dt_data_element_index_ptr_get_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index)
{
    // The pointer goes straight into the block and goes stale once a resize moves it. With a fixed
    // size of 84 and 12-byte elements, index 3 is at byte 84 + 3 * 12 = 120.
    return dt_bytes(record) + dt_element_offset(*record, index);
}

char* dt_debug_get_ptr_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index)
{
    return dt_data_element_index_ptr_get_f(record, index);
}

unsigned char dt_data_element_valid_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index,
                                      const char*)
{
    return dt_range_ok(*record, index, 1);
}

unsigned char dt_data_element_get_f(DT_DATA_HEADER_TYPE_STRUCT** record, void* out,
                                    int32_t index, int16_t length)
{
    const DT_DATA_HEADER_TYPE_STRUCT* header = *record;
    // The length must equal the element size exactly, so a caller whose structure differs from the
    // stored element gets 0 and an untouched buffer. Part of an element is read with
    // dt_data_element_get_partial_f.
    if (!dt_range_ok(header, index, 1) || length != header->element_size) return 0;
    std::memcpy(out, dt_bytes(record) + dt_element_offset(header, index), size_t(length));
    return 1;
}

unsigned char dt_data_elements_get_f(DT_DATA_HEADER_TYPE_STRUCT** record, void* out,
                                     int32_t first, int32_t n, int32_t length)
{
    const DT_DATA_HEADER_TYPE_STRUCT* header = *record;
    // Here length is the total for the whole range: 3 elements of 12 bytes need 36. The product is
    // formed in 64 bits so that a wrapped value cannot match by accident.
    if (!dt_range_ok(header, first, n) || int64_t(length) != int64_t(n) * header->element_size)
        return 0;
    // An empty range succeeds without touching the buffer, so out may be null then.
    if (length > 0) std::memcpy(out, dt_bytes(record) + dt_element_offset(header, first), size_t(length));
    return 1;
}

unsigned char dt_data_element_get_partial_f(DT_DATA_HEADER_TYPE_STRUCT** record, void* out,
                                            int32_t index, int16_t length, int16_t offset)
{
    const DT_DATA_HEADER_TYPE_STRUCT* header = *record;
    if (!dt_range_ok(header, index, 1) || !dt_part_ok(header, offset, length)) return 0;
    std::memcpy(out, dt_bytes(record) + dt_element_offset(header, index) + offset, size_t(length));
    return 1;
}

unsigned char dt_data_element_set_partial_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                            const void* in, int32_t index, int16_t length,
                                            int16_t offset)
{
    // Unlike the readers, a writer goes through dt_live, which stops on a null or disposed record
    // before a byte is written.
    const DT_DATA_HEADER_TYPE_STRUCT* header = dt_live(record);
    if (!dt_range_ok(header, index, 1) || !dt_part_ok(header, offset, length)) return 0;
    // The source may be bytes of this same record, for instance another part of the element, so
    // the copy has to cope with overlap.
    std::memmove(dt_bytes(record) + dt_element_offset(header, index) + offset, in, size_t(length));
    return 1;
}

void dt_data_elements_set(DT_DATA_HEADER_TYPE_STRUCT** record, const void* in, int32_t first,
                          int32_t n)
{
    const DT_DATA_HEADER_TYPE_STRUCT* header = dt_live(record);
    // A refused range leaves the record as it was and posts no error. A caller that needs to know
    // checks the index first with dt_data_element_valid_f.
    if (!dt_range_ok(header, first, n)) return;
    std::memmove(dt_bytes(record) + dt_element_offset(header, first), in,
                 size_t(int64_t(n) * header->element_size));
}

void dt_data_element_set(DT_DATA_HEADER_TYPE_STRUCT** record, const char* in, int32_t index)
{
    dt_data_elements_set(record, in, index, 1);
}

void dt_data_set(DT_DATA_HEADER_TYPE_STRUCT** record, const char* in, int32_t first, int32_t n)
{
    // Elements past the end are never written: a range that does not fit is refused whole.
    dt_data_elements_set(record, in, first, n);
}

// ---- the fixed data ----

int32_t dt_data_fixed_size_data_get_f(DT_DATA_HEADER_TYPE_STRUCT** record, void* out,
                                      int32_t length)
{
    // The result is the full size of the fixed data, not the number of bytes copied. With a header
    // of 84 and a fixed size of 100, asking for 10 bytes copies 10 and returns 16, so the caller
    // can tell that more is there.
    const DT_DATA_HEADER_TYPE_STRUCT* header = *record;
    int32_t fixed_data = header->fixed_size - header->data_header_size;
    // A record whose fixed part is shorter than its header size has no fixed data.
    if (fixed_data < 0) fixed_data = 0;
    // The bytes the block has behind its header are a second limit, in case the fixed size field
    // claims more than the size field does. A zero or negative length copies nothing and still
    // returns the size.
    int64_t held = int64_t(header->size) - header->data_header_size;
    int64_t count = length;
    if (count > fixed_data) count = fixed_data;
    if (count > held) count = held;
    if (count > 0) std::memcpy(out, dt_bytes(record) + header->data_header_size, size_t(count));
    return fixed_data;
}

int32_t dt_data_fixed_size_data_set_f(DT_DATA_HEADER_TYPE_STRUCT** record, const void* in,
                                      int32_t length)
{
    DT_DATA_HEADER_TYPE_STRUCT* header = dt_live(record);
    // Elements begin where the fixed part ends, so growing it under existing elements would shift
    // their offsets without moving their bytes. Records with an element size are therefore
    // refused.
    if (header->element_size != 0 || length < 0) return 0;
    // Taken before any growth, because the return value is the size held before the call: going
    // from 16 to 24 bytes of data returns 16.
    int32_t before = header->fixed_size - header->data_header_size;
    int64_t needed = int64_t(header->data_header_size) + length;
    // The fixed part grows to fit but never shrinks here. Shorter data overwrites the front and
    // leaves the bytes behind it in place.
    if (header->fixed_size < needed) {
        if (!dt_block_resize(record, needed)) return 0;
        (*record)->fixed_size = int32_t(needed);
    }
    // The destination is worked out from the record again, since the resize above may have moved
    // the block away from the header pointer.
    if (length > 0) std::memmove(dt_bytes(record) + (*record)->data_header_size, in, size_t(length));
    return before < 0 ? 0 : before;
}

// ---- resizing ----

bool dt_data_size_change_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t size)
{
    // Called for its checks alone; the header is not needed.
    dt_live(record);
    // Only the block and its size field change. The fixed size and element count stay, so
    // dt_data_hndl_validate_f rejects the record until they add up to the new size again.
    dt_block_resize(record, size);
    return em_error_occurred_f();
}

bool dt_data_fixed_size_change_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t size)
{
    if (dt_live(record)->element_size == 0 && dt_block_resize(record, size))
        (*record)->fixed_size = size;
    return em_error_occurred_f();
}

unsigned char dt_data_fixed_size_expand_if_needed_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                    int32_t size)
{
    DT_DATA_HEADER_TYPE_STRUCT* header = dt_live(record);
    int32_t old_size = header->size;
    // The result 1 means that the record really grew. A record already large enough gives 0, and
    // so does one with elements.
    if (header->element_size != 0 || old_size >= size) return 0;
    if (!dt_block_resize(record, size)) return 0;
    // The old size was saved beforehand because the resize overwrites the size field. Growing from
    // 84 to 100 clears the 16 bytes from offset 84 on.
    std::memset(dt_bytes(record) + old_size, 0, size_t(size - old_size));
    (*record)->fixed_size = size;
    return 1;
}

bool dt_data_element_count_set_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t count)
{
    const DT_DATA_HEADER_TYPE_STRUCT* header = dt_live(record);
    if (count < 0) {
        dt_parameter_error();
        return true;
    }
    // The count is written after the block can hold it, so a failed growth leaves the old count
    // valid. Ten 12-byte elements behind a fixed size of 84 need 204 bytes.
    if (dt_block_resize(record, dt_element_offset(header, count))) (*record)->element_count = count;
    return em_error_occurred_f();
}

bool dt_data_element_count_grow_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t count)
{
    const DT_DATA_HEADER_TYPE_STRUCT* header = dt_live(record);
    if (count < 0) {
        dt_parameter_error();
        return true;
    }
    // Spare room is asked for when the count rises; an equal or lower count is set exactly. The
    // size field takes the size asked for, without the spare room.
    if (dt_block_resize(record, dt_element_offset(header, count), count > header->element_count))
        (*record)->element_count = count;
    return em_error_occurred_f();
}

bool dt_data_element_append_grow_e(DT_DATA_HEADER_TYPE_STRUCT** record, const char* in)
{
    // The growing call returns the pending flag, so with an old error it would report failure
    // after the count had already risen. Stopping here keeps a failed append from adding anything.
    if (em_error_occurred_f()) return true;
    const int32_t count = dt_live(record)->element_count;
    if (count == INT32_MAX) {
        em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
        return true;
    }
    if (dt_data_element_count_grow_e(record, count + 1)) return true;
    // The old count is the index of the element just added.
    dt_data_element_set(record, in, count);
    return false;
}

bool dt_data_element_allocate_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t at, int32_t n)
{
    const DT_DATA_HEADER_TYPE_STRUCT* header = dt_live(record);
    if (em_error_occurred_f()) return true;
    // An index equal to the count is allowed and opens the gap at the end.
    if (at < 0 || at > header->element_count || n < 0) {
        dt_parameter_error();
        return true;
    }
    if (n == 0) return false;
    int32_t count = header->element_count;
    int64_t new_count = int64_t(count) + n;
    if (new_count > INT32_MAX) {
        em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
        return true;
    }
    // Keys arrive one after another (an importer keys every frame): an ordered record
    // grows with room to spare.
    if (!dt_block_resize(record, dt_element_offset(header, new_count), dt_data_ordered_f(record))) return true;
    header = *record;  // the block may have moved
    // Elements from the insertion index on move up by n. With 5 elements, at 2 and n 3, elements 2
    // to 4 go to 5 to 7 and the count becomes 8. The gap is not cleared; the caller fills it.
    int64_t from = dt_element_offset(header, at);
    int64_t to = dt_element_offset(header, int64_t(at) + n);
    int64_t tail = dt_element_offset(header, count) - from;
    if (tail > 0) std::memmove(dt_bytes(record) + to, dt_bytes(record) + from, size_t(tail));
    (*record)->element_count = int32_t(new_count);
    return false;
}

bool dt_data_element_deallocate_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t first, int32_t n)
{
    const DT_DATA_HEADER_TYPE_STRUCT* header = dt_live(record);
    if (!dt_range_ok(header, first, n)) {
        dt_parameter_error();
        return true;
    }
    if (n == 0) return em_error_occurred_f();
    int32_t count = header->element_count;
    int64_t to = dt_element_offset(header, first);
    int64_t from = dt_element_offset(header, int64_t(first) + n);
    // The tail is what follows the removed range. With 8 elements, first 2 and n 3, elements 5 to
    // 7 move down to 2 to 4. This must happen before the block shrinks, or the tail would be cut
    // off.
    int64_t tail = dt_element_offset(header, count) - from;
    if (tail > 0) std::memmove(dt_bytes(record) + to, dt_bytes(record) + from, size_t(tail));
    (*record)->element_count = count - n;
    // Shrinking a block never fails; the size field follows the block.
    dt_block_resize(record, dt_element_offset(*record, count - n));
    return em_error_occurred_f();
}

bool dt_data_element_delete_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index)
{
    // An index of -1 means the last element. In an empty record it stays -1, which the range check
    // then refuses with a parameter error.
    if (index == -1) index = dt_live(record)->element_count - 1;
    return dt_data_element_deallocate_e(record, index, 1);
}

bool dt_data_elements_insert_e(DT_DATA_HEADER_TYPE_STRUCT** record, const void* in, int32_t at,
                               int32_t n)
{
    // Here -1 means behind the last element, not at it as in dt_data_element_delete_e.
    if (at == -1) at = dt_live(record)->element_count;
    if (dt_data_element_allocate_e(record, at, n)) return true;
    // With no source the new elements stay open for the caller to fill. The address is computed
    // afresh because making room may have moved the block.
    if (in && n > 0)
        std::memmove(dt_bytes(record) + dt_element_offset(*record, at), in,
                     size_t(int64_t(n) * (*record)->element_size));
    return em_error_occurred_f();
}

bool dt_data_element_insert_e(DT_DATA_HEADER_TYPE_STRUCT** record, const char* in, int32_t at)
{
    return dt_data_elements_insert_e(record, in, at, 1);
}

bool dt_data_element_hndl_insert_e(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                   DT_DATA_HEADER_TYPE_STRUCT** child, int32_t at)
{
    // A slot is one 4-byte handle number; any other element size would be overrun.
    if (dt_live(directory)->element_size != DT_DATA_SLOT_SIZE) {
        dt_parameter_error();
        return true;
    }
    // The slot stores the handle's number, which dt_slot_get turns back into a handle. The child's
    // reference count is not changed here.
    uint32_t number = mm_handle_number_get_f(dt_data_mm_hndl(child));
    return dt_data_elements_insert_e(directory, &number, at, 1);
}

bool dt_data_elements_merge_e(DT_DATA_HEADER_TYPE_STRUCT** source, int32_t first,
                              DT_DATA_HEADER_TYPE_STRUCT** target, int32_t at, int32_t n)
{
    const DT_DATA_HEADER_TYPE_STRUCT* from = dt_live(source);
    dt_live(target);
    // The elements must exist in the source and be of the target's size.
    if (!dt_range_ok(from, first, n) || from->element_size != (*target)->element_size) {
        dt_parameter_error();
        return true;
    }
    // The lock spans the growth of the target and is released below whether or not that growth
    // succeeds.
    dt_data_lock(source);
    if (at == -1) at = (*target)->element_count;
    if (!dt_data_element_allocate_e(target, at, n) && n > 0)
        std::memmove(dt_bytes(target) + dt_element_offset(*target, at),
                     dt_bytes(source) + dt_element_offset(*source, first),
                     size_t(int64_t(n) * (*target)->element_size));
    dt_data_unlock(source);
    return em_error_occurred_f();
}
