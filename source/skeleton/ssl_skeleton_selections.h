// Named joint selections kept with a skeleton: the joint selection menus offer them.
// The list is a child directory of the skeleton of kind 'SSL ' whose elements are joint
// selections ('JTS ') owned by the list, saved and read with the skeleton.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "jts_joint_selection.h"

constexpr int32_t SSL_DATA_KIND_SELECTION_LIST = int32_t(fourcc("SSL "));

typedef DT_DATA_DIRECTORY_TYPE_STRUCT** ssl_skeleton_selection_list_hndl_type;

// The skeleton's list, or null.
ssl_skeleton_selection_list_hndl_type ssl_skeleton_selection_list_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// Appends a new empty list to the skeleton and returns it; null on failure.
ssl_skeleton_selection_list_hndl_type ssl_skeleton_selection_list_add_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// Appends a duplicate of the selection to the skeleton's list, made when missing; the
// duplicate, or null (nothing left behind) on failure.
JTS_JOINTS_SELECTION_TYPE_STRUCT** ssl_skeleton_selection_add_duplicate_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                          JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
