// Joint maps kept in the skeletons they connect, so that a map the user made or accepted
// is found again the next time a pose goes from the same source figure to the same
// destination figure. A skeleton has up to two map lists ('SKDM' directories): id 'SRC '
// holds the maps in which it is the source, each carrying a hierarchy copy of its
// destination (id 'DEST'); id 'DEST' holds those in which it is the destination, each
// carrying a copy of its source (id 'SRC '). A map stored for a pair lives in both
// skeletons as two independent records. Lists keep the newest map first.
//
// A stored map matches a live skeleton when the comparison of its copy with the skeleton
// grades at most the tolerance: 0 only equal skeletons, 1 also the same hierarchy with
// other offsets.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "jtm_joint_maps.h"

constexpr int32_t SJM_DATA_KIND_JOINTS_MAPS_LIST = int32_t(fourcc("SKDM"));

// Appends a new empty list of the direction; the list, or null (error pending).
DT_DATA_HEADER_TYPE_STRUCT** sjm_skeleton_joints_maps_list_add_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                 int32_t direction);
// The skeleton's list of the direction, added empty when it has none.
DT_DATA_HEADER_TYPE_STRUCT** sjm_skeleton_joints_maps_list_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                 int32_t direction);
// The first stored map of the skeleton's list whose copy of the other skeleton matches
// it within the tolerance (the stored record itself), or null.
JTM_JOINTS_MAPS_TYPE_STRUCT** sjm_joint_map_find_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                   DT_DATA_DIRECTORY_TYPE_STRUCT** other, int32_t direction,
                                                   int16_t tolerance);
// The better of the maps kept on the source and on the destination: the one with more
// mapped entries, the destination's on a tie. The stored record, or null.
JTM_JOINTS_MAPS_TYPE_STRUCT** sjm_skeleton_joint_map_find_f(DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                                            DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                                                            int16_t tolerance);
// A map for the pair that the caller owns: a copy of the best stored one, else a new map
// filled from a stored map of the other direction or guessed by names. Not stored.
JTM_JOINTS_MAPS_TYPE_STRUCT** sjm_skeleton_joint_map_best_duplicate_get_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** source, DT_DATA_DIRECTORY_TYPE_STRUCT** destination);
// The destination joint that corresponds to the source joint, -1 when none.
int16_t sjm_skeleton_joint_map_f(DT_DATA_DIRECTORY_TYPE_STRUCT** source, int16_t joint,
                                 DT_DATA_DIRECTORY_TYPE_STRUCT** destination);
// Stores a copy of the map, carrying a copy of the other skeleton, first in the
// skeleton's list of the direction, replacing a map stored for an equal counterpart. The
// error flag; the list is unchanged when the copy cannot be made.
unsigned char sjm_skeleton_joint_map_replace_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                               DT_DATA_DIRECTORY_TYPE_STRUCT** other,
                                               JTM_JOINTS_MAPS_TYPE_STRUCT** map, int32_t direction);
// Stores the map on the source ('SRC ') and on the destination ('DEST').
unsigned char sjm_skeletons_joint_map_store_e(DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                              DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                                              JTM_JOINTS_MAPS_TYPE_STRUCT** map);
// A copy of a map from source to destination kept in one of the skeletons of a skeleton
// list (one equal to the destination, or one equal to the source), or null.
JTM_JOINTS_MAPS_TYPE_STRUCT** sjm_skeleton_list_joint_map_search_tolorence_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** list, DT_DATA_DIRECTORY_TYPE_STRUCT** source,
    DT_DATA_DIRECTORY_TYPE_STRUCT** destination, int16_t tolerance);
// The search above exactly, then for the same hierarchy.
JTM_JOINTS_MAPS_TYPE_STRUCT** sjm_skeleton_list_joint_map_search_f(DT_DATA_DIRECTORY_TYPE_STRUCT** list,
                                                                    DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                                                    DT_DATA_DIRECTORY_TYPE_STRUCT** destination);
// Puts a copy of from's list of the direction into `to` in place of `to`'s own; the new
// list, or null when from has none (or the copy failed, `to` unchanged).
DT_DATA_HEADER_TYPE_STRUCT** sjm_skeleton_joints_maps_list_copy_f(DT_DATA_DIRECTORY_TYPE_STRUCT** from,
                                                                  DT_DATA_DIRECTORY_TYPE_STRUCT** to,
                                                                  int32_t direction);
// Copies both lists between skeletons of one joint count; false for the same skeleton or
// different joint counts.
unsigned char sjm_skeleton_joints_maps_copy_f(DT_DATA_DIRECTORY_TYPE_STRUCT** from,
                                              DT_DATA_DIRECTORY_TYPE_STRUCT** to);
