// Skin meshes: one polygon mesh of a figure's body bound to the joints of its skeleton,
// as an import plug-in reads it: control points, faces as runs of control-point indexes,
// attribute layers (material maps, texture coordinates) and, per joint, a link group
// with the control points that follow the joint and the joint's bind transforms.
//
// A mesh is a 'GEOM' directory whose children are found by kind and id. Its arrays are
// plain element arrays; the face arrays hold, per face, its first entry in the face
// index array ('geos') and its corner count ('geo#'), and the face index array ('geof')
// holds the control-point index of every corner.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dt_data.h"
#include "pob_indexed_face_set.h"
#include "qt_types.h"

typedef int32_t gmt_index_type;
typedef int32_t gmt_count_type;

constexpr int32_t GMT_DATA_KIND_GEOMETRY = int32_t(fourcc("GEOM"));
constexpr int32_t GMT_DATA_KIND_COORD3_ARRAY = int32_t(fourcc("GEOC"));
constexpr int32_t GMT_DATA_KIND_INDEX_ARRAY = int32_t(fourcc("GEOI"));
constexpr int32_t GMT_DATA_KIND_COUNT_ARRAY = int32_t(fourcc("GEO#"));
constexpr int32_t GMT_DATA_KIND_FLOAT_ARRAY = int32_t(fourcc("GEOF"));
constexpr int32_t GMT_DATA_KIND_LAYER_DIRECTORY = int32_t(fourcc("GMLD"));
constexpr int32_t GMT_DATA_KIND_LAYER = int32_t(fourcc("GMLY"));
constexpr int32_t GMT_DATA_KIND_JOINT_LINK_SET = int32_t(fourcc("gela"));
constexpr int32_t GMT_DATA_KIND_JOINT_LINK_GROUP = int32_t(fourcc("gelg"));
constexpr int32_t GMT_DATA_KIND_JOINT_LINK_INFO = int32_t(fourcc("gegi"));
constexpr int32_t GMT_DATA_KIND_MATERIAL_MAP = int32_t(fourcc("MATM"));
constexpr int32_t GMT_DATA_KIND_TEXTURE_MAP = int32_t(fourcc("MATU"));

// Ids of the mesh's own arrays and of a link group's children.
constexpr int32_t GMT_ID_CONTROL_POINTS = int32_t(fourcc("geoc"));
constexpr int32_t GMT_ID_FACE_STARTS = int32_t(fourcc("geos"));
constexpr int32_t GMT_ID_FACE_POINT_COUNTS = int32_t(fourcc("geo#"));
constexpr int32_t GMT_ID_FACE_INDEXES = int32_t(fourcc("geof"));
constexpr int32_t GMT_ID_JOINT_LINK_INDEXES = int32_t(fourcc("gefi"));
constexpr int32_t GMT_ID_JOINT_LINK_WEIGHTS = int32_t(fourcc("gefw"));

#pragma pack(push, 2)

// The bind transforms of one joint's link group. Matrices are 16 floats, row by row,
// for row vectors (translation in the last row).
struct GMT_GEOMETRY_JOINT_LINK_INFO_TYPE {
    DT_DATA_SMALL_HEADER_TYPE_STRUCT data_header;
    int32_t mode;
    char name[256];
    float transform_matrix[4][4];
    COORD3 transform_translation;
    COORD3 transform_rotation;
    COORD3 transform_scaling;
    float transform_link_matrix[4][4];  // the joint's world matrix when the mesh was bound
    COORD3 transform_link_translation;  // the joint's bind position
    COORD3 transform_link_rotation;
    COORD3 transform_link_scaling;
    char associate_model_name[256];
    float associate_model_matrix[4][4];
    COORD3 associate_model_translation;
    COORD3 associate_model_rotation;
    COORD3 associate_model_scaling;
};

#pragma pack(pop)

constexpr size_t GMT_LINK_INFO_FIELDS = sizeof(DT_DATA_SMALL_HEADER_TYPE_STRUCT);
static_assert(sizeof(GMT_GEOMETRY_JOINT_LINK_INFO_TYPE) == GMT_LINK_INFO_FIELDS + 816);
static_assert(offsetof(GMT_GEOMETRY_JOINT_LINK_INFO_TYPE, mode) == GMT_LINK_INFO_FIELDS + 0);
static_assert(offsetof(GMT_GEOMETRY_JOINT_LINK_INFO_TYPE, name) == GMT_LINK_INFO_FIELDS + 4);
static_assert(offsetof(GMT_GEOMETRY_JOINT_LINK_INFO_TYPE, transform_matrix) == GMT_LINK_INFO_FIELDS + 260);
static_assert(offsetof(GMT_GEOMETRY_JOINT_LINK_INFO_TYPE, transform_translation) == GMT_LINK_INFO_FIELDS + 324);
static_assert(offsetof(GMT_GEOMETRY_JOINT_LINK_INFO_TYPE, transform_rotation) == GMT_LINK_INFO_FIELDS + 336);
static_assert(offsetof(GMT_GEOMETRY_JOINT_LINK_INFO_TYPE, transform_scaling) == GMT_LINK_INFO_FIELDS + 348);
static_assert(offsetof(GMT_GEOMETRY_JOINT_LINK_INFO_TYPE, transform_link_matrix) == GMT_LINK_INFO_FIELDS + 360);
static_assert(offsetof(GMT_GEOMETRY_JOINT_LINK_INFO_TYPE, transform_link_translation) == GMT_LINK_INFO_FIELDS + 424);
static_assert(offsetof(GMT_GEOMETRY_JOINT_LINK_INFO_TYPE, transform_link_rotation) == GMT_LINK_INFO_FIELDS + 436);
static_assert(offsetof(GMT_GEOMETRY_JOINT_LINK_INFO_TYPE, transform_link_scaling) == GMT_LINK_INFO_FIELDS + 448);
static_assert(offsetof(GMT_GEOMETRY_JOINT_LINK_INFO_TYPE, associate_model_name) == GMT_LINK_INFO_FIELDS + 460);
static_assert(offsetof(GMT_GEOMETRY_JOINT_LINK_INFO_TYPE, associate_model_matrix) == GMT_LINK_INFO_FIELDS + 716);
static_assert(offsetof(GMT_GEOMETRY_JOINT_LINK_INFO_TYPE, associate_model_translation) == GMT_LINK_INFO_FIELDS + 780);
static_assert(offsetof(GMT_GEOMETRY_JOINT_LINK_INFO_TYPE, associate_model_rotation) == GMT_LINK_INFO_FIELDS + 792);
static_assert(offsetof(GMT_GEOMETRY_JOINT_LINK_INFO_TYPE, associate_model_scaling) == GMT_LINK_INFO_FIELDS + 804);

// The arrays of a mesh are plain element arrays used through their record handles.
typedef DT_DATA_HEADER_TYPE_STRUCT GMT_COORD3_ARRAY_TYPE_STRUCT;
typedef DT_DATA_HEADER_TYPE_STRUCT GMT_INDEX_ARRAY_TYPE_STRUCT;
typedef DT_DATA_HEADER_TYPE_STRUCT GMT_COUNT_ARRAY_TYPE_STRUCT;
typedef DT_DATA_HEADER_TYPE_STRUCT GMT_FLOAT_ARRAY_TYPE_STRUCT;
typedef DT_DATA_HEADER_TYPE_STRUCT GMT_GEOMETRY_JOINT_LINK_INFO_TYPE_STRUCT;

// Hands the mesh arrays' and the link info's field tables to the type dictionary (and
// those of the mapped arrays kept in layers). Safe to call again.
void gmt_geometry_types_register();

// ---- mesh and arrays ----

// A new mesh with empty 'geoc', 'geos', 'geo#' and 'geof' arrays and the name as its
// property name; null, with nothing left behind, when a step failed.
DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_geometry_mesh_create_f(const char* name);
void gmt_geometry_dispose(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh);
DT_DATA_HEADER_TYPE_STRUCT** gmt_geometry_array_hndl_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                                          int32_t kind, int32_t id,
                                                          int32_t element_size);
// The name is not stored.
DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_geometry_hndl_array_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                                             int32_t kind, int32_t id,
                                                             const char* name);
DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_geometry_group_hndl_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                                             int32_t kind, int32_t id,
                                                             const char* name);
DT_DATA_HEADER_TYPE_STRUCT** gmt_geometry_element_hndl_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                                            int32_t kind, int32_t id);
// The mesh's arrays; null when missing or not of their element size.
GMT_COORD3_ARRAY_TYPE_STRUCT** gmt_geometry_control_points_hndl_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh);
GMT_INDEX_ARRAY_TYPE_STRUCT** gmt_geometry_mesh_face_start_index_array_hndl_get_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh);
GMT_COUNT_ARRAY_TYPE_STRUCT** gmt_geometry_mesh_face_point_count_array_hndl_get_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh);
GMT_INDEX_ARRAY_TYPE_STRUCT** gmt_geometry_mesh_faces_control_point_index_hndl_get_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh);
int32_t gmt_geometry_control_points_count_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh);
// Inserts the points at the front of the control points; false without a 'geoc' array
// or when an error is pending.
bool gmt_geometry_control_points_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh, const coord3* points,
                                       int32_t count);
// Plain-pointer copies that the caller frees (mm_pointer_dispose); null on failure.
coord3* gmt_geometry_control_points_array_create_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh);
char* gmt_geometry_array_create_from_hndl_f(DT_DATA_HEADER_TYPE_STRUCT** array);
bool gmt_array_size_set_f(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t count);
// Element n of an array of the named type; null for another element size or an index
// outside the array.
float* gmt_geometry_float_array_element_ptr_get_f(GMT_FLOAT_ARRAY_TYPE_STRUCT** array, int32_t index);
coord3* gmt_geometry_coord3_array_element_ptr_get_f(GMT_COORD3_ARRAY_TYPE_STRUCT** array,
                                                   int32_t index);
gmt_count_type* gmt_geometry_count_array_element_ptr_get_f(GMT_COUNT_ARRAY_TYPE_STRUCT** array,
                                                          int32_t index);
gmt_index_type* gmt_geometry_index_array_element_ptr_get_f(GMT_INDEX_ARRAY_TYPE_STRUCT** array,
                                                          int32_t index);

// ---- layers ----
// A layer's position in the layer directory is its number: asking for a layer beyond the
// next free position adds the missing layers before it.

DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_geometry_layer_directory_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh);
DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_geometry_layer_directory_get_or_add_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh);
DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_layer_directory_layer_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** layers,
                                                               int32_t n);
DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_geometry_layer_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh, int32_t n);
DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_geometry_layer_get_or_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh,
                                                               int32_t n);
DT_DATA_HEADER_TYPE_STRUCT** gmt_geometry_layer_data_find_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh,
                                                           int32_t n, int32_t kind);
// The layer owns the record when this succeeds; the caller keeps it when it fails.
bool gmt_geometry_data_add_to_layer_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh, int32_t n,
                                      DT_DATA_HEADER_TYPE_STRUCT** record);
DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_layer_material_directory_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** layer);

// ---- joint links ----
// Readers use the first link set found, whatever its number.

DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_geometry_joint_link_group_get_or_add_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh, int32_t set, int16_t joint, const char* name);
// Each call appends another index array to the joint's group; readers use the first.
GMT_INDEX_ARRAY_TYPE_STRUCT** gmt_geometry_joint_link_control_point_index_array_add_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh, int32_t set, int16_t joint, const char* name);
// The link info when it holds all its fields, else null.
GMT_GEOMETRY_JOINT_LINK_INFO_TYPE_STRUCT** gmt_geometry_joint_link_group_info_get_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** group);
GMT_GEOMETRY_JOINT_LINK_INFO_TYPE_STRUCT** gmt_geometry_joint_link_group_info_get_or_add_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** group);
int32_t gmt_geometry_joint_link_count_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh);
DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_geometry_joint_link_group_get_by_index_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh, int32_t n);
DT_DATA_DIRECTORY_TYPE_STRUCT** gmt_geometry_joint_link_group_get_by_joint_id_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh, int16_t joint);
int16_t gmt_geometry_joint_link_group_joint_id_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** group);
GMT_INDEX_ARRAY_TYPE_STRUCT** gmt_geometry_joint_link_index_array_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** group);
GMT_FLOAT_ARRAY_TYPE_STRUCT** gmt_geometry_joint_link_weight_array_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** group);

// ---- indexed face sets ----
// Sets and face arrays handed out belong to the caller (pob_delete_indexed_face_set,
// pob_free_face_type). A face whose run does not lie inside the face index array is a
// damaged mesh: the operation posts an error and gives nothing for it.

pob_indexed_face_set_type* gmt_geometry_mesh_index_face_set_create_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh);
// Puts the set's points in front of the control points and makes its faces the mesh's
// faces; the caller keeps the set.
bool gmt_geometry_mesh_index_face_set_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh,
                                            const pob_indexed_face_set_type* set);
// The faces whose entry in the layer's material map is `material_id`.
bool gmt_geometry_mesh_material_faces_create_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh,
                                               DT_DATA_DIRECTORY_TYPE_STRUCT** layer,
                                               int32_t material_id, pob_indexed_face_type** faces,
                                               int32_t* count);
// The texture coordinates of those faces' corners, one pair per corner in the order the
// faces and their corners come from gmt_geometry_mesh_material_faces_create_f, read from
// the layer's texture map by its mapping and reference modes. False (nothing made) when
// the layer has no texture map or an item of it falls outside its arrays.
bool gmt_geometry_mesh_material_uv_create_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh,
                                            DT_DATA_DIRECTORY_TYPE_STRUCT** layer, int32_t material_id,
                                            COORD2** uv, int32_t* count);
// A new set of the faces that touch the index list (whole_faces true, all their corners
// kept) or lie wholly inside it (false); null when none does.
pob_indexed_face_set_type* gmt_index_face_set_intersection_f(const pob_indexed_face_set_type* set,
                                                             const int32_t* indexes, int32_t count,
                                                             unsigned char whole_faces);
// The source entries found among the values, in source order with repeats; false (null,
// 0) when none is found.
bool gmt_index_array_intersection_get_f(const int32_t* source, int32_t source_count,
                                        const int32_t* values, int32_t value_count, int32_t** out,
                                        int32_t* out_count);
