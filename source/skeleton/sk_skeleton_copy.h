// Copies of a skeleton: the as-built copy kept inside the skeleton (id 0), the light
// bounding-box copy whose part objects are boxes (id 'SKBB', a counted reference shared
// between the skeleton and its users), the hierarchy duplicate without geometry handed to
// the caller, and the copies of one joint property between two skeletons of one joint
// count.
//
// The nested copies are made on first request and never refreshed: the as-built copy
// keeps the figure as it was built, which the figure editor compares and resets against
// and joint scaling rebuilds part objects from.
#pragma once

#include <cstdint>

#include "dt_data.h"

constexpr int32_t SK_SKELETON_ID_UNMODIFIED = 0;
constexpr int32_t SK_SKELETON_ID_BOUNDING_BOX = int32_t(fourcc("SKBB"));

// Kinds the copies name.
constexpr int32_t SK_DATA_KIND_JOINT_ATTRIBUTES = int32_t(fourcc("JATA"));
constexpr int32_t SK_DATA_KIND_QUICK_DRAW = int32_t(fourcc("SKQ "));
constexpr int32_t SK_DATA_KIND_JOINT_MAPS = int32_t(fourcc("SKDM"));
constexpr int32_t SK_DATA_KIND_SKSM = int32_t(fourcc("SKSM"));
constexpr int32_t SK_DATA_KIND_OBJECT_DEFORM_DIRECTORY = int32_t(fourcc("odfd"));
constexpr int32_t SK_DATA_KIND_OBJECT_DEFORM_DIRECTORY_FLOAT = int32_t(fourcc("odfD"));
constexpr int32_t SK_DATA_KIND_OBJECT_DEFORM_LIST = int32_t(fourcc("odfl"));
constexpr int32_t SK_DATA_KIND_FACE_SET_CACHE = int32_t(fourcc("IFSC"));

// The as-built copy, owned by the skeleton; made on the first request. Null (error
// pending) when it cannot be made.
DT_DATA_DIRECTORY_TYPE_STRUCT** sk_skeleton_unmodified_get_or_create_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// The bounding-box copy with one hold for the caller, who disposes it; the skeleton keeps
// its own hold. Null (error pending) on failure.
DT_DATA_DIRECTORY_TYPE_STRUCT** sk_skeleton_bounding_box_duplicate_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// A new copy without part objects, names, colours and joint maps, owned by the caller.
// Its joints' object ids point nowhere: part objects are never asked of it.
DT_DATA_DIRECTORY_TYPE_STRUCT** sk_skeleton_hierarchy_duplicate_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);

// The property copies refuse (false, nothing changed) the same skeleton on both sides
// and skeletons of different joint counts; true when done.
unsigned char sk_skeleton_joint_limits_copy_f(DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                              DT_DATA_DIRECTORY_TYPE_STRUCT** destination);
unsigned char sk_skeleton_joint_orientation_default_copy_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** source, DT_DATA_DIRECTORY_TYPE_STRUCT** destination);
// Twins are set on both sides.
unsigned char sk_skeleton_joint_mirror_copy_f(DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                              DT_DATA_DIRECTORY_TYPE_STRUCT** destination);
unsigned char sk_skeleton_joint_axis_copy_f(DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                            DT_DATA_DIRECTORY_TYPE_STRUCT** destination);
// Equal skeletons (skc_skeletons_equal_f) of one joint count whose joints have the same
// axis codes.
unsigned char sk_skeleton_joint_axis_equal_f(DT_DATA_DIRECTORY_TYPE_STRUCT** a,
                                             DT_DATA_DIRECTORY_TYPE_STRUCT** b);
