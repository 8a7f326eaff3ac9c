// Holds, disposal and copies of records and whole trees. A directory slot owns one hold
// on its child; a copy shares the children that were already shared and copies those
// held once.
#include <cstring>

#include "dt_data_internal.h"
#include "em_error_mgr.h"

namespace {

// Whether the block holds a record whose size field describes it.
bool dt_block_is_record(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    int32_t block_size = mm_handle_size_get_f(dt_data_mm_hndl(record));
    return block_size >= DT_DATA_SMALL_HEADER_SIZE && block_size == (*record)->size;
}

// Whether every slot of the record lies inside its block.
bool dt_slots_inside(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    const DT_DATA_HEADER_TYPE_STRUCT* header = *record;
    return header->element_kind == DT_ELEMENT_KIND_DATA_HNDL && dt_has_slots(header) &&
           header->element_count >= 0 && header->fixed_size >= DT_DATA_SMALL_HEADER_SIZE &&
           dt_element_offset(header, header->element_count) <= header->size;
}

// Disposes every child of a directory, in slot order.
void dt_children_dispose(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    for (int32_t i = 0; i < (*record)->element_count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_slot_get(record, i);
        if (child) dt_data_dispose(child);
    }
}

// A fresh block of the small header's size with a fresh memory-only part.
DT_DATA_HEADER_TYPE_STRUCT** dt_empty_record_new()
{
    DT_DATA_HEADER_TYPE_STRUCT** record =
        dt_data_hndl(mm_handle_create_clear_f(DT_DATA_SMALL_HEADER_SIZE));
    if (record) dt_data_memory_only_header_initialize(record);
    return record;
}

} // namespace

// ---- holds and disposal ----

void dt_data_dispose(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!record) return;
    DT_DATA_HEADER_TYPE_STRUCT* header = dt_live(record);
    if (--header->reference_count > 0) return;
    if (dt_block_is_record(record)) {
        dtm_memory_only_field_release(record);
        if (dt_slots_inside(record)) dt_children_dispose(record);
        (*record)->kind = DT_DATA_KIND_DEAD;
    }
    mm_handle_dispose(dt_data_mm_hndl(record));
}

DT_DATA_HEADER_TYPE_STRUCT** dt_data_element_reference_insert_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory, DT_DATA_HEADER_TYPE_STRUCT** child, int32_t at,
    dt_ref_kind_type kind)
{
    dt_data_reference_add_f(child, kind);
    if (dt_data_element_hndl_insert_e(directory, child, at)) {
        dt_data_dispose(child);
        return nullptr;
    }
    return child;
}

void dt_data_element_data_hndl_delete(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                      DT_DATA_HEADER_TYPE_STRUCT** child)
{
    int32_t index = dt_data_element_data_hndl_index_get_f(directory, child);
    if (index < 0) return;
    dt_data_element_deallocate_e(directory, index, 1);
    dt_data_dispose(child);
}

// ---- copies ----

namespace {

// Step 5 of a tree copy: each slot of the copy gets a copy of a child held once, or the
// same child with one more hold when it was already shared.
void dt_copy_children(DT_DATA_HEADER_TYPE_STRUCT** target)
{
    for (int32_t i = 0; i < (*target)->element_count; ++i) {
        // The slot still holds the source's child number.
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_slot_get(target, i);
        DT_DATA_HEADER_TYPE_STRUCT** copy = nullptr;
        if (child && !em_error_occurred_f()) {
            if ((*child)->reference_count == 1)
                copy = dt_data_duplicate_f(child);
            else
                copy = dt_data_reference_add_f(
                    child, dt_ref_kind_type((*child)->store_references_on_disk));
        }
        dt_slot_put(target, dt_element_offset(*target, i), copy);
    }
}

// Deeper trees than this are taken as cycles by the search below.
constexpr int kMaxTreeDepth = 1000;

// Whether `record` lies in the tree below `root`.
bool dt_tree_holds(DT_DATA_HEADER_TYPE_STRUCT** root, DT_DATA_HEADER_TYPE_STRUCT** record,
                   int depth)
{
    if (depth > kMaxTreeDepth || !dt_block_is_record(root) || !dt_slots_inside(root)) return false;
    for (int32_t i = 0; i < (*root)->element_count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_slot_get(root, i);
        if (child == record || (child && dt_tree_holds(child, record, depth + 1))) return true;
    }
    return false;
}

// The tree copy itself; the public entry has checked the pair.
bool dt_tree_copy(DT_DATA_HEADER_TYPE_STRUCT** source, DT_DATA_HEADER_TYPE_STRUCT** target)
{
    // Hold the source while the target lets go of its children: the source may be one.
    (*source)->reference_count++;
    if (dt_data_directory_validate_f(target, nullptr)) dt_children_dispose(target);
    // What the target's memory-only field held goes with the target's old contents.
    if (dt_block_is_record(target)) dtm_memory_only_field_release(target);
    int32_t reference_count = (*target)->reference_count;
    int32_t size = mm_handle_size_get_f(dt_data_mm_hndl(source));
    int16_t errors_before = em_error_count_get_f();
    mm_handle_size_set_e(dt_data_mm_hndl(target), size);
    if (em_error_count_get_f() != errors_before) {
        // No stale child may be disposed later.
        if (mm_handle_size_get_f(dt_data_mm_hndl(target)) >= DT_DATA_SMALL_HEADER_SIZE)
            (*target)->element_count = 0;
        dt_data_dispose(source);
        return true;
    }
    std::memcpy(dt_bytes(target), dt_bytes(source), size_t(size));
    (*target)->locked_count = 0;
    dt_data_memory_only_header_initialize(target);
    (*target)->reference_count = reference_count;
    if (dt_slots_inside(target)) dt_copy_children(target);
    dt_data_dispose(source);
    return em_error_occurred_f();
}

} // namespace

bool dt_data_copy_e(DT_DATA_HEADER_TYPE_STRUCT** source, DT_DATA_HEADER_TYPE_STRUCT** target)
{
    if (!source || !target || source == target) return em_error_occurred_f();
    if ((*source)->element_kind == DT_DATA_ELEMENT_KIND_REFERENCE ||
        (*target)->element_kind == DT_DATA_ELEMENT_KIND_REFERENCE)
        return em_error_occurred_f();
    dt_live(source);
    dt_live(target);
    // A record copied over one of its own descendants would have to copy the record it
    // is overwriting, without end: refused, nothing changed.
    if (dt_tree_holds(source, target, 0)) {
        dt_parameter_error();
        return true;
    }
    return dt_tree_copy(source, target);
}

DT_DATA_HEADER_TYPE_STRUCT** dt_data_duplicate_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!record || (*record)->element_kind == DT_DATA_ELEMENT_KIND_REFERENCE) return nullptr;
    dt_live(record);
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_empty_record_new();
    if (!copy) return nullptr;
    // A source that could not be copied leaves the new block without a record in it.
    if (dt_tree_copy(record, copy) || !dt_block_is_record(copy)) {
        if (dt_block_is_record(copy))
            dt_data_dispose(copy);
        else
            mm_handle_dispose(dt_data_mm_hndl(copy));
        return nullptr;
    }
    return copy;
}

DT_DATA_HEADER_TYPE_STRUCT** dt_data_duplicate_even_if_reference_f(
    DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return dt_data_duplicate_f(record);
}

DT_DATA_HEADER_TYPE_STRUCT** dt_data_elements_duplicate_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                          int32_t first, int32_t n)
{
    const DT_DATA_HEADER_TYPE_STRUCT* header = dt_live(record);
    int32_t block_size = mm_handle_size_get_f(dt_data_mm_hndl(record));
    if (first < 0 || n < 0 || int64_t(first) + n > header->element_count ||
        header->fixed_size < DT_DATA_SMALL_HEADER_SIZE || header->element_size < 0 ||
        dt_element_offset(header, int64_t(first) + n) > block_size) {
        dt_parameter_error();
        return nullptr;
    }
    int32_t fixed_size = header->fixed_size;
    int64_t bytes = int64_t(n) * header->element_size;
    DT_DATA_HEADER_TYPE_STRUCT** copy =
        dt_data_hndl(mm_handle_create_f(int32_t(fixed_size + bytes)));
    if (!copy) return nullptr;
    header = *record;
    std::memcpy(dt_bytes(copy), dt_bytes(record), size_t(fixed_size));
    if (bytes > 0)
        std::memcpy(dt_bytes(copy) + fixed_size, dt_bytes(record) + dt_element_offset(header, first),
                    size_t(bytes));
    dt_data_memory_only_header_initialize(copy);
    (*copy)->size = int32_t(fixed_size + bytes);
    (*copy)->element_count = n;
    (*copy)->locked_count = 0;
    return copy;
}

DT_DATA_HEADER_TYPE_STRUCT** dt_data_duplicate_without_elements_f(
    DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return dt_data_elements_duplicate_f(record, 0, 0);
}

DT_DATA_HEADER_TYPE_STRUCT** dt_data_element_insert_duplicate_e(
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory, DT_DATA_HEADER_TYPE_STRUCT** child, int32_t at)
{
    if (!directory || !child || em_error_occurred_f()) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_f(child);
    if (!copy) return nullptr;
    if (dt_data_element_hndl_insert_e(directory, copy, at)) {
        dt_data_dispose(copy);
        return nullptr;
    }
    return copy;
}

unsigned char dt_kind_look_up(int32_t kind, int16_t n, const int32_t* kinds)
{
    for (int16_t i = 0; i < n; ++i)
        if (kinds[i] == kind) return 1;
    return 0;
}

DT_DATA_HEADER_TYPE_STRUCT** dt_data_duplicate_partial_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                         int16_t n, const int32_t* kinds)
{
    if (!record) return nullptr;
    if (!dt_slots_inside(record)) return dt_data_duplicate_f(record);
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_without_elements_f(record);
    if (!copy) return nullptr;
    for (int32_t i = 0; i < (*record)->element_count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_slot_get(record, i);
        if (!child || dt_kind_look_up((*child)->kind, n, kinds)) continue;
        DT_DATA_HEADER_TYPE_STRUCT** child_copy = dt_data_duplicate_partial_f(child, n, kinds);
        if (!child_copy) break;
        if (dt_data_element_hndl_insert_e(copy, child_copy, -1)) {
            dt_data_dispose(child_copy);
            break;
        }
    }
    if (em_error_occurred_f()) {
        dt_data_dispose(copy);
        return nullptr;
    }
    return copy;
}
