// Named joint selections kept with a skeleton.
#include "ssl_skeleton_selections.h"

#include "em_error_mgr.h"

ssl_skeleton_selection_list_hndl_type ssl_skeleton_selection_list_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    if (!skeleton || !dt_data_is_directory_f(skeleton)) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** list = dt_data_field_hndl_get_f(skeleton, SSL_DATA_KIND_SELECTION_LIST);
    // A record of the kind that is no directory (a damaged file) is not a list.
    if (!list || !dt_data_is_directory_f(list)) return nullptr;
    return list;
}

// Does not look for an existing list, so call ssl_skeleton_selection_list_get_f first to avoid
// adding a second one.
ssl_skeleton_selection_list_hndl_type ssl_skeleton_selection_list_add_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    if (!skeleton || !dt_data_is_directory_f(skeleton)) return nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** list = dt_data_directory_create_f(SSL_DATA_KIND_SELECTION_LIST);
    if (!list) return nullptr;
    // A nonzero answer means the insert failed and the list still belongs to this function, so it
    // is disposed here. After a success the skeleton holds it and the caller merely borrows the
    // handle.
    if (dt_data_element_hndl_insert_e(skeleton, list, -1)) {
        dt_data_dispose(list);
        return nullptr;
    }
    return list;
}

JTS_JOINTS_SELECTION_TYPE_STRUCT** ssl_skeleton_selection_add_duplicate_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                          JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    if (!selection) return nullptr;
    // A null or non-directory skeleton needs no test of its own: both list functions answer null
    // for it.
    ssl_skeleton_selection_list_hndl_type list = ssl_skeleton_selection_list_get_f(skeleton);
    if (!list) list = ssl_skeleton_selection_list_add_e(skeleton);
    if (!list) return nullptr;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** copy = jts_joint_selection_duplicate_f(selection);
    if (!copy) return nullptr;
    // The list owns the copy once it is inserted, so the caller must not dispose the returned
    // handle; its own selection stays its own.
    if (dt_data_element_hndl_insert_e(list, copy, -1)) {
        jts_joint_selection_dispose(copy);
        return nullptr;
    }
    return copy;
}
