// Ordered records used as sparse arrays by id: set and read by id without undo marks,
// the element order and its repair, and copies of a range of ids.
#include <algorithm>

#include "dt_data_ordered.h"
#include "dt_data_ordered_internal.h"
#include "dt_data_walk.h"
#include "em_error_mgr.h"

namespace {

bool sdt_ordered(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return record && dt_data_ordered_f(record);
}

} // namespace

DT_DATA_HEADER_TYPE_STRUCT** sdt_sparse_data_selection_duplicate_f(
    DT_DATA_HEADER_TYPE_STRUCT** record, DT_SELECTION_TYPE_STRUCT* selection)
{
    if (!sdt_ordered(record) || !selection) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_without_elements_f(record);
    if (!copy) return nullptr;
    int32_t first = dto_live_first_from_id(record, selection->selection_start, false);
    if (first >= 0) {
        int32_t end = dto_live_first_from_id(record, selection->selection_end, false);
        if (end < 0) end = (*record)->element_count;
        if (end > first && dt_data_elements_merge_e(record, first, copy, 0, end - first)) {
            dt_data_dispose(copy);
            return nullptr;
        }
    }
    if (dt_data_deletion_commit_e(copy, SDT_COMMIT_ALL_STAMP)) {
        dt_data_dispose(copy);
        return nullptr;
    }
    return copy;
}

int sdt_sparse_data_sort_compare_function_f(const void* a, const void* b)
{
    DT_ELEMENT_HEADER_TYPE_STRUCT first;
    DT_ELEMENT_HEADER_TYPE_STRUCT second;
    std::memcpy(&first, a, sizeof first);
    std::memcpy(&second, b, sizeof second);
    if (!dto_header_live(first) || !dto_header_live(second) || first.id == second.id) return 0;
    return first.id > second.id ? 1 : -1;
}

namespace {

// A live element and the deleted or invalid elements that follow it up to the next
// live one: they move together, so a deleted element stays beside its neighbour.
struct sdt_group_type {
    int32_t first;
    int32_t count;
};

// Copies the groups, in their new order, over the elements from `lead` on.
bool sdt_groups_rewrite(DT_DATA_HEADER_TYPE_STRUCT** record, const sdt_group_type* groups,
                        int32_t group_count, int32_t lead)
{
    const int64_t size = (*record)->element_size;
    const int64_t bytes = (int64_t((*record)->element_count) - lead) * size;
    char* buffer = mm_pointer_create(int32_t(bytes));
    if (!buffer) return false;
    char* out = buffer;
    for (int32_t g = 0; g < group_count; ++g) {
        size_t length = size_t(groups[g].count * size);
        std::memcpy(out, dto_element(record, groups[g].first), length);
        out += length;
    }
    std::memcpy(dto_element(record, lead), buffer, size_t(bytes));
    mm_pointer_dispose(buffer);
    return true;
}

} // namespace

unsigned char sdt_sparse_data_sort_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!sdt_ordered(record)) return 1;
    const int32_t count = dt_live(record)->element_count;
    // Elements before the first live one have no live neighbour to follow: they stay.
    const int32_t lead = dto_live_forward(record, 0, count);
    if (lead < 0) return 1;
    const int64_t bytes = int64_t(count) * int32_t(sizeof(sdt_group_type));
    if (bytes > INT32_MAX) {
        em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
        return 1;
    }
    auto* groups = reinterpret_cast<sdt_group_type*>(mm_pointer_create(int32_t(bytes)));
    if (!groups) return 1;
    int32_t group_count = 0;
    for (int32_t i = lead; i < count; ++i) {
        if (dto_live(record, i))
            groups[group_count++] = {i, 1};
        else
            groups[group_count - 1].count++;
    }
    dt_data_lock(record);
    // Between live elements the comparison is an ordering by id; a stable sort keeps
    // equal ids in their order.
    std::stable_sort(groups, groups + group_count,
                     [record](const sdt_group_type& a, const sdt_group_type& b) {
                         return sdt_sparse_data_sort_compare_function_f(
                                    dto_element(record, a.first),
                                    dto_element(record, b.first)) < 0;
                     });
    sdt_groups_rewrite(record, groups, group_count, lead);
    dt_data_unlock(record);
    mm_pointer_dispose(reinterpret_cast<char*>(groups));
    return 1;
}

unsigned char sdt_sparse_data_order_valid_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!sdt_ordered(record)) return 1;
    int32_t previous = 0;
    for (int32_t i = 0; i < (*record)->element_count; ++i) {
        if (!dto_live(record, i)) continue;
        int32_t id = dto_id(record, i);
        if (id < previous) return 0;
        previous = id;
    }
    return 1;
}

unsigned char sdt_sparse_data_element_ids_adjust_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                   int32_t, const DT_SELECTION_TYPE_STRUCT* range,
                                                   int32_t delta)
{
    if (!sdt_ordered(record) || !range) return 1;
    dt_live(record);
    for (int32_t i = 0; i < (*record)->element_count; ++i) {
        if (!dto_live(record, i)) continue;
        int32_t id = dto_id(record, i);
        if (id >= range->selection_start && id < range->selection_end)
            dto_field_set(record, i, DTO_ID_OFFSET, int32_t(uint32_t(id) + uint32_t(delta)));
    }
    return 1;
}

int32_t sdt_sparse_data_element_set_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t id,
                                      const void* payload)
{
    if (!sdt_ordered(record)) return -1;
    dt_live(record);
    // A negative id would be an invalid element or break the order of the live ones.
    if (id < 0) {
        dt_parameter_error();
        return -1;
    }
    // Imports and recordings write ids in ascending order: an id past that of the last
    // element, when it is live, goes at the end, which is where both searches below
    // would put it (live ids ascend, so none is as large).
    const int32_t count = (*record)->element_count;
    const bool appended = count == 0 || (dto_live(record, count - 1) && dto_id(record, count - 1) < id);
    int32_t index = appended ? -1 : dt_data_element_index_equal_get_f(record, id);
    int32_t payload_size = (*record)->element_size - DTO_ELEMENT_HEADER_SIZE;
    if (index < 0) {
        index = appended ? count : dto_live_last_to_id(record, id, true) + 1;
        if (dt_data_element_allocate_e(record, index, 1)) return -1;
        // A new element starts cleared; what the payload is about to fill is not cleared
        // first (imports write millions of keys into fresh memory).
        const bool filled = payload && payload_size > 0;
        std::memset(dto_element(record, index), 0, size_t(filled ? DTO_ELEMENT_HEADER_SIZE : (*record)->element_size));
        dto_field_set(record, index, DTO_ID_OFFSET, id);
    }
    if (payload && payload_size > 0)
        std::memmove(dto_element(record, index) + DTO_ELEMENT_HEADER_SIZE, payload,
                     size_t(payload_size));
    return index;
}

unsigned char sdt_sparse_data_element_data_get_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                 int32_t id, void* out, int32_t length)
{
    if (!sdt_ordered(record) || length < 0 ||
        int64_t(DTO_ELEMENT_HEADER_SIZE) + length > (*record)->element_size)
        return 0;
    int32_t index = dt_data_element_index_equal_get_f(record, id);
    if (index < 0) return 0;
    if (length > 0)
        std::memcpy(out, dto_element(record, index) + DTO_ELEMENT_HEADER_SIZE, size_t(length));
    return 1;
}

int32_t sdt_sparse_data_previous_real_element_id_get_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                       int32_t id)
{
    if (!sdt_ordered(record)) return -1;
    int32_t index = dto_live_last_to_id(record, id, true);
    return index < 0 ? -1 : dto_id(record, index);
}

int32_t sdt_sparse_data_next_real_element_id_get_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                   int32_t id)
{
    if (!sdt_ordered(record)) return -1;
    int32_t index = dto_live_first_from_id(record, id, true);
    return index < 0 ? -1 : dto_id(record, index);
}

int32_t sdt_sparse_data_equal_or_greater_real_element_id_get_f(
    DT_DATA_HEADER_TYPE_STRUCT** record, int32_t id)
{
    if (!sdt_ordered(record)) return -1;
    int32_t index = dto_live_first_from_id(record, id, false);
    return index < 0 ? -1 : dto_id(record, index);
}

// ---- repair ----

namespace {

// Ids further than this beyond the rest make a last element suspect.
constexpr int64_t kMaxLastIdLead = 1000000;

// The largest live id below `id` anywhere in the array; false when there is none.
bool sdt_largest_live_id_below(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t id, int32_t* found)
{
    bool any = false;
    for (int32_t i = 0; i < (*record)->element_count; ++i) {
        if (!dto_live(record, i)) continue;
        int32_t other = dto_id(record, i);
        if (other < id && (!any || other > *found)) {
            *found = other;
            any = true;
        }
    }
    return any;
}

// One walk over the live elements; true when it found nothing wrong. Unless
// `check_only`, each fault found removes one element.
bool sdt_repair_pass(DT_DATA_HEADER_TYPE_STRUCT** record, bool check_only)
{
    bool sound = true;
    int32_t previous = -1;  // the previous live element considered
    int32_t i = 0;
    while (i < (*record)->element_count) {
        if (!dto_live(record, i)) {
            ++i;
            continue;
        }
        int32_t id = dto_id(record, i);
        if (id < 0) {
            sound = false;
            if (!check_only) {
                // The element that moves into its place is looked at next.
                dt_data_element_deallocate_e(record, i, 1);
                continue;
            }
        } else if (previous >= 0 && id < dto_id(record, previous)) {
            sound = false;
            if (!check_only) {
                // The previous element, with the larger id, goes.
                dt_data_element_deallocate_e(record, previous, 1);
                --i;
            }
        }
        previous = i;
        ++i;
    }
    if (previous >= 0) {
        int32_t last_id = dto_id(record, previous);
        int32_t below = 0;
        if (sdt_largest_live_id_below(record, last_id, &below) &&
            int64_t(last_id) - below > kMaxLastIdLead) {
            sound = false;
            if (!check_only) dt_data_element_deallocate_e(record, previous, 1);
        }
    }
    return sound;
}

} // namespace

unsigned char sdt_sparse_data_wacko_elements_delete_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                      unsigned char check_only)
{
    if (!sdt_ordered(record)) return 1;
    dt_live(record);
    bool sound = sdt_repair_pass(record, check_only);
    // One walk may leave the order broken (an element far below several before it);
    // walk again until the array is sound. Each unsound walk removes an element.
    if (!sound && !check_only)
        while (!sdt_repair_pass(record, false)) {
        }
    return sound;
}
