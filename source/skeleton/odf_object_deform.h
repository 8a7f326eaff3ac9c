// Part object deformation across joint ranges: a spine or a tail modelled as one part
// object on the first joint of a range is cut into slabs along that joint's y axis, one
// slab per joint of the range, and each slab's points move with their own joint while
// the figure is drawn, so that the one object bends with the chain.
//
// A deformation list ('odfl') is the ascending indexes of the object's points in one
// slab. Fixed-point lists live in the object's 'odfd' directory (stored with the
// object, each list's id the joint that moves it); float lists live in an 'odfD'
// directory that the renderer builds, keeps beside the object and frees.
//
// The deformers walk the skeleton's quick-draw joint entries (the renderer's cache of
// the joints in push/pop traversal order) through a cursor and write each listed point
// at its own index from the output cursor's base.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dt_data.h"
#include "pob_part_object.h"
#include "qt_types.h"
#include "sk_skeleton.h"

constexpr int32_t ODF_DATA_KIND_LIST = int32_t(fourcc("odfl"));
constexpr int32_t ODF_DATA_KIND_DIRECTORY = int32_t(fourcc("odfd"));
constexpr int32_t ODF_DATA_KIND_DIRECTORY_FLOAT = int32_t(fourcc("odfD"));
// The id a fixed-point directory takes whenever a list is added to it.
constexpr int32_t ODF_DIRECTORY_ID_UPDATED = int32_t(fourcc("odfu"));

#pragma pack(push, 2)

// One deformation list: the slab's bounds (fixed-point lists only), then the point
// indexes as 4-byte elements.
struct ODF_OBJECT_3D_DEFORM_TYPE {
    DT_DATA_SMALL_HEADER_TYPE_STRUCT data_header;
    UN_COORD3 offset_1;      // lower bound point of the slab
    UN_COORD3 offset_2;      // upper bound point of the slab
    COORD3 float_offset_1;   // 0
    COORD3 float_offset_2;   // 0
};
static_assert(sizeof(ODF_OBJECT_3D_DEFORM_TYPE) == DT_DATA_SMALL_HEADER_SIZE + 36);
static_assert(offsetof(ODF_OBJECT_3D_DEFORM_TYPE, offset_2) == DT_DATA_SMALL_HEADER_SIZE + 6);
static_assert(offsetof(ODF_OBJECT_3D_DEFORM_TYPE, float_offset_1) == DT_DATA_SMALL_HEADER_SIZE + 12);
static_assert(offsetof(ODF_OBJECT_3D_DEFORM_TYPE, float_offset_2) == DT_DATA_SMALL_HEADER_SIZE + 24);

// One joint entry of the renderer's quick-draw cache of a skeleton ('SKQ '), which lists
// the joints in push/pop traversal order. The deformers read `id`, `surfaces_base_joint_id`,
// `transforms_index`, `unit_offset`, `push` and `pop_count`.
struct SKQ_JOINT_INFO_TYPE {
    sk_joint_id_type id;
    int16_t object_id;
    sk_joint_id_type surfaces_base_joint_id;  // first joint of the deformed range, -1 for none
    int16_t transforms_index;                 // position of the joint's list, -1 for none
    UN_COORD3 unit_offset;                    // the joint's offset from its parent
    uint8_t push;                             // push the matrix stack before the joint
    uint8_t extents_box;                      // 1: corner i takes x, y and z from corners
                                              // i & 1, i & 2 and i & 4 (a box's corners)
    int16_t pop_count;                        // levels dropped after the joint
    int32_t start_point_index[6];
    int32_t number_of_points[6];
    UN_COORD3 extents[8];
    UN_COORD3 sticks[2];
};
static_assert(sizeof(SKQ_JOINT_INFO_TYPE) == 126);
static_assert(offsetof(SKQ_JOINT_INFO_TYPE, unit_offset) == 8);
static_assert(offsetof(SKQ_JOINT_INFO_TYPE, push) == 14);
static_assert(offsetof(SKQ_JOINT_INFO_TYPE, pop_count) == 16);
static_assert(offsetof(SKQ_JOINT_INFO_TYPE, start_point_index) == 18);

#pragma pack(pop)

typedef SKQ_JOINT_INFO_TYPE SKQ_JOINT_INFO_TYPE_STRUCT;
typedef DT_DATA_HEADER_TYPE_STRUCT ODF_OBJECT_3D_DEFORM_TYPE_STRUCT;
typedef DT_DATA_DIRECTORY_TYPE_STRUCT** odf_list_directory_hndl_type;
typedef DT_DATA_DIRECTORY_TYPE_STRUCT** odf_list_directory_float_hndl_type;

// ---- the lists of a part object ----

// The object's 'odfd' child, or null.
DT_DATA_DIRECTORY_TYPE_STRUCT** odf_object_deform_directory_get_f(O3_OBJECT_3D_TYPE_STRUCT** object);
// That directory, created empty and appended after the object's arrays when missing;
// null (nothing left behind) on failure.
DT_DATA_DIRECTORY_TYPE_STRUCT** odf_object_deform_directory_get_or_create_f(
    O3_OBJECT_3D_TYPE_STRUCT** object);
// Lists in the directory; 0 without one.
int32_t odf_object_deform_joint_count_get_f(O3_OBJECT_3D_TYPE_STRUCT** object);
// List n, or null (also for a child that is not a list).
ODF_OBJECT_3D_DEFORM_TYPE_STRUCT** odf_object_deform_hndl_get_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                                                int32_t n);
// The first list whose id is the joint, or null.
ODF_OBJECT_3D_DEFORM_TYPE_STRUCT** odf_object_deform_hndl_get_by_id_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                                                      int32_t joint);

// ---- building lists ----
// A slab holds the points whose y lies in [lower y, upper y) of the two bound points
// (the one with the smaller y is the lower, a when equal); only y decides.

// A fixed-point list of the object's unit points in the slab, appended to its 'odfd'
// directory (whose id becomes 'odfu'); the list, or null with the error pending.
ODF_OBJECT_3D_DEFORM_TYPE_STRUCT** odf_object_deform_index_list_build_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                                                        UN_COORD3* a, UN_COORD3* b);
// A new float list of the given points in the slab (no bounds kept), or null.
ODF_OBJECT_3D_DEFORM_TYPE_STRUCT** odf_object_deform_index_list_build_float_f(coord3* points,
                                                                              int32_t count,
                                                                              coord3* a, coord3* b);
// A new 'odfD' directory of the float lists of the range that starts at `first`: the
// points behind the first joint, one slab per following entry of the same range, and
// the points beyond the last; null on failure. The caller disposes it.
DT_DATA_DIRECTORY_TYPE_STRUCT** odf_draw_transform_setup_float_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                 SKQ_JOINT_INFO_TYPE_STRUCT* first,
                                                                 coord3* points, int32_t count,
                                                                 float scale);

// ---- deforming ----

// Moves the object's unit points through its fixed-point lists on the fixed-point matrix
// stack, one entry per list; the number of points written. Both cursors advance.
// A listed index outside the object's points is skipped and reported.
int32_t odf_object_deform_range_deform_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                         SKQ_JOINT_INFO_TYPE_STRUCT** entry_cursor,
                                         gm_3d_point_type** output_cursor, uq_quaternion* pose);
// The same in floats over `source` through the lists of an 'odfD' directory; the pose
// may be null (no rotations). The first and the last list stay with the range's ends.
int32_t odf_object_deform_range_deform_float_f(DT_DATA_HEADER_TYPE_STRUCT** directory, coord3* source,
                                               SKQ_JOINT_INFO_TYPE_STRUCT** entry_cursor,
                                               coord3** output_cursor, uq_quaternion* pose,
                                               float scale);
// output[i] = (points[i] - origin) x matrix for each listed i: 16-bit differences, each
// product shifted right 14 bits, summed in 32 bits, plus the translation row.
void odf_deform_points_deform(UN_COORD3* points, int32_t* indexes, int32_t count,
                              gm_3d_point_type* output, UN_COORD3* origin, int16_t (*matrix)[4]);
void odf_deform_points_deform_float(coord3* points, int32_t* indexes, int32_t count, coord3* output,
                                    coord3* origin, float (*matrix)[4]);
