// Joint ranges: a chain of joints from a start joint down to an end joint that is edited
// and keyed as one joint. A skeleton keeps its ranges newest first in 'SJR '; every
// lookup takes the first range that holds the joint. 'SJRT' keeps, per joint, the start
// of the range that holds it (or the joint itself).
#pragma once

#include <cstddef>
#include <cstdint>

#include "dt_data.h"

constexpr int32_t SJR_DATA_KIND_JOINT_RANGES = int32_t(fourcc("SJR "));
constexpr int32_t SJR_DATA_KIND_START_JOINT_TABLE = int32_t(fourcc("SJRT"));

#pragma pack(push, 2)
struct JTR_JOINT_RANGE_TYPE {
    int16_t start_joint;
    int16_t end_joint;
};
static_assert(sizeof(JTR_JOINT_RANGE_TYPE) == 4);
#pragma pack(pop)

// The range of the two joints when one is the other or above it (the upper one starts
// it); false, with the range unchanged, for joints on different branches.
unsigned char jtr_joint_range_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                    JTR_JOINT_RANGE_TYPE* range, int16_t a, int16_t b);
int16_t jtr_joint_range_joint_count_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                          JTR_JOINT_RANGE_TYPE* range);
unsigned char jtr_joint_range_contains_joint_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                               JTR_JOINT_RANGE_TYPE* range, int16_t joint);

// Adds the range of the two joints first in the list; nothing for joints on different
// branches (false). The error flag otherwise.
unsigned char sjr_skeleton_joint_range_add_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t a,
                                             int16_t b);
unsigned char sjr_skeleton_joint_range_delete_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                int16_t joint);
unsigned char sjr_skeleton_joint_range_find_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                              int16_t joint, JTR_JOINT_RANGE_TYPE* range);
// The length of a joint as the inverse kinematics sees it: a leaf's from its part
// object, a joint of a range the whole range's down to the end's child, any other the
// longest offset of its children.
float sjr_joint_length_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint);
// The start table, built and appended; null without a range list or on failure.
DT_DATA_HEADER_TYPE_STRUCT** sjr_joint_range_start_joint_table_create_e(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
int16_t sjr_joint_range_start_joint_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint);
// The names a joint-map editor lists for a range (each 30 bytes).
unsigned char sjr_skeleton_joint_range_name_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                  JTR_JOINT_RANGE_TYPE* range, char* start_name,
                                                  char* end_name);

// ---- ranges as one joint in selections ----
typedef DT_DATA_HEADER_TYPE_STRUCT JTS_JOINTS_SELECTION_TYPE_STRUCT;

// The first selected joint, replaced by its range's start; -1 when nothing is selected.
int16_t sjr_joint_selected_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                 JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
// Selects (or deselects) the whole range holding the joint and returns its start; a
// joint outside ranges is set alone and returned.
int16_t sjr_skeleton_joint_range_select_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                          JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, unsigned char on);
// Widens every selected joint to its whole range.
void sjr_skeleton_joint_ranges_selection_gather(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
// The number of selected joints, a selection covering exactly one range counting 1.
int16_t sjr_skeleton_joint_ranges_selected_count_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                       JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
