// Tree measures and the rectangle layout of the data browser, the search for records
// of a kind, and active arrays.
#include "dt_data_walk.h"

#include <algorithm>

#include "dt_data_internal.h"
#include "em_error_mgr.h"

// ---- tree measures and layout ----

int32_t dttr_data_tree_max_width_get_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!dt_data_is_directory_f(record)) return 1;
    // The sum is kept in 64 bits because each child may already answer INT32_MAX; the result is
    // capped only on return.
    int64_t width = 1;
    for (int32_t i = 0; i < (*record)->element_count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(record, i);
        if (child) width += dttr_data_tree_max_width_get_f(child);
    }
    // The slot count wins only when enough slots are empty: five slots with one leaf child give
    // max(1 + 1, 5) = 5, while two slots with two leaf children give max(3, 2) = 3.
    width = std::max<int64_t>(width, (*record)->element_count);
    return int32_t(std::min<int64_t>(width, INT32_MAX));
}

int32_t dttr_data_tree_depth_get_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t depth)
{
    if (!dt_data_is_directory_f(record)) return depth;
    int32_t deepest = depth;
    for (int32_t i = 0; i < (*record)->element_count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(record, i);
        // An empty directory answers its own depth. Starting at 0, a root that holds a directory
        // with one leaf answers 2.
        if (child) deepest = std::max(deepest, dttr_data_tree_depth_get_f(child, depth + 1));
    }
    return deepest;
}

namespace {

// Window coordinates are 16-bit: a cell far outside the window is pinned to its edge.
int16_t dttr_coordinate(int64_t value)
{
    return int16_t(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

} // namespace

void dttr_data_hierarchy_rects_traverse_class::data_tree_rects_traverse_f(
    DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index, int32_t depth, int32_t* row)
{
    if (!record || !row) return;
    // Both products are taken in 64 bits and pinned to 16 bits afterwards. With rect_top 10 and
    // row_step 20, row 3 starts at 70; with rect_left 5 and column_step 100, depth 2 starts at
    // 205.
    int64_t top = int64_t(rect_top) + int64_t(*row) * row_step;
    int64_t left = int64_t(rect_left) + int64_t(depth) * column_step;
    gm_2d_rect_type rect = {dttr_coordinate(top), dttr_coordinate(left),
                            dttr_coordinate(top + cell_height), dttr_coordinate(left + cell_width)};
    // The record is handed over before its children, while the row still is the one its first leaf
    // will use.
    node_do_f(record, index, &rect);
    if (dt_data_is_directory_f(record)) {
        for (int32_t j = 0; j < (*record)->element_count; ++j) {
            DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(record, j);
            if (child) data_tree_rects_traverse_f(child, j, depth + 1, row);
        }
    } else {
        // The row counter is shared by the whole walk through the pointer. A directory with leaves
        // A and B lies in row 0 with A, B takes row 1, and the next leaf after them gets row 2.
        ++*row;
    }
}

// ---- search ----

bool dts_data_search_recursive_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t kind,
                                 DT_DATA_DIRECTORY_TYPE_STRUCT** result,
                                 unsigned char as_references)
{
    if (!record || !result) return em_error_occurred_f();
    if ((*record)->kind == kind) {
        // A reference takes a hold that is dropped again if the insertion fails. A plain entry
        // takes no hold, so a direct caller must not dispose the result while its element kind
        // still makes it the owner of its children.
        if (as_references)
            dt_data_element_reference_insert_f(result, record, -1,
                                               DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK);
        else
            dt_data_element_hndl_insert_e(result, record, -1);
        return em_error_occurred_f();
    }
    if (!dt_data_is_directory_f(record)) return em_error_occurred_f();
    for (int32_t i = 0; i < (*record)->element_count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(record, i);
        // True means an error is pending, even one from before the search, and it ends the loops
        // of all the levels above.
        if (child && dts_data_search_recursive_e(child, kind, result, as_references)) return true;
    }
    return em_error_occurred_f();
}

DT_DATA_DIRECTORY_TYPE_STRUCT** dts_data_search_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                  int32_t kind, unsigned char as_references)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** result = dt_data_directory_create_f(DT_DATA_KIND_SEARCH_RESULT);
    if (!result) return nullptr;
    dts_data_search_recursive_e(record, kind, result, as_references);
    // A plain list does not own what it lists: disposing it must not dispose them.
    if (!as_references) (*result)->element_kind = DT_ELEMENT_KIND_GENERIC;
    // Asked only after the element kind is settled: dt_data_dispose follows slots of the
    // child-handle kind alone, so dropping a failed plain list leaves the listed records
    // untouched.
    if (em_error_occurred_f()) {
        dt_data_dispose(result);
        return nullptr;
    }
    return result;
}

// ---- active arrays ----

namespace {

// The index of the first element of the kind, -1 when there is none.
int32_t ac_index_of(DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** array, int32_t kind)
{
    for (int32_t i = 0; i < dt_data_element_count_get_f(array); ++i) {
        int32_t listed;
        // Only the kind field is fetched, and `listed` is compared only when the fetch succeeded,
        // since it has no value before that.
        if (dt_data_element_get_partial_f(array, &listed, i, sizeof listed,
                                          offsetof(DT_DATA_ACTIVE_TYPE_STRUCT, kind)) &&
            listed == kind)
            return i;
    }
    return -1;
}

bool ac_flag_set(DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** array, int32_t index, unsigned char active)
{
    uint8_t flag = active ? 1 : 0;
    return dt_data_element_set_partial_f(array, &flag, index, sizeof flag,
                                         offsetof(DT_DATA_ACTIVE_TYPE_STRUCT, active));
}

} // namespace

DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** ac_data_active_create_f()
{
    return dt_data_create_f(DT_DATA_KIND_DATA_ACTIVE, 0, 0);
}

unsigned char ac_data_active_get_f(DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** array, int32_t kind)
{
    if (!array) return 1;
    int32_t index = ac_index_of(array, kind);
    // Kinds are active unless an element says otherwise, so an array needs entries only for the
    // kinds to switch off.
    if (index < 0) return 1;
    uint8_t flag = 1;
    dt_data_element_get_partial_f(array, &flag, index, sizeof flag,
                                  offsetof(DT_DATA_ACTIVE_TYPE_STRUCT, active));
    return flag;
}

bool ac_data_active_set_e(DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** array, int32_t kind,
                          unsigned char active)
{
    if (!array) {
        dt_parameter_error();
        return true;
    }
    // Elements of another size would be read and written past their ends.
    if ((*array)->element_size != int32_t(sizeof(DT_DATA_ACTIVE_TYPE_STRUCT))) {
        dt_parameter_error();
        return true;
    }
    // An existing element is changed in place, so setting a kind twice through here does not list
    // it twice. Any nonzero `active` is stored as 1.
    int32_t index = ac_index_of(array, kind);
    if (index >= 0) {
        ac_flag_set(array, index, active);
        return em_error_occurred_f();
    }
    DT_DATA_ACTIVE_TYPE_STRUCT element = {kind, uint8_t(active ? 1 : 0), 0};
    return dt_data_elements_insert_e(array, &element, -1, 1);
}

bool ac_data_active_set_all_e(DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** array, unsigned char active)
{
    if (!array) {
        dt_parameter_error();
        return true;
    }
    // Only kinds already listed are changed. After setting all to 0, ac_data_active_get_f still
    // answers 1 for a kind that has no element.
    for (int32_t i = 0; i < (*array)->element_count; ++i) ac_flag_set(array, i, active);
    return em_error_occurred_f();
}
