// Part objects: the body geometry hung on one joint of a skeleton. A part object is a
// directory record of kind 'O3NL' whose fixed part holds a float box and a fixed-point
// box, and whose seven children, addressed by position, hold the geometry list with its
// float and fixed-point (unit) points, the contour points and list, and the outline
// points and list. Lists cut their point arrays into polygons, meshes and polylines.
//
// The program draws, deforms and edits the unit points (16384 = 1.0 in the skeleton's
// units); the float points are the geometry as built or imported.
//
// Also here: the outline clean-up that turns the many short polylines of a section into
// few long strokes (o3s_*).
#pragma once

#include <cstddef>
#include <cstdint>

#include "dt_data.h"
#include "qt_types.h"

// ---- kinds ----

constexpr int32_t O3_DATA_KIND_OBJECT = int32_t(fourcc("O3NL"));
constexpr int32_t O3_DATA_KIND_GEOM_INFO = int32_t(fourcc("03PM"));  // digit zero
constexpr int32_t O3_DATA_KIND_POINTS = int32_t(fourcc("03MP"));     // digit zero
constexpr int32_t O3_DATA_KIND_UNIT_POINTS = int32_t(fourcc("O3UP"));
constexpr int32_t O3_DATA_KIND_CONTOUR_POINTS = int32_t(fourcc("O3CP"));
constexpr int32_t O3_DATA_KIND_CONTOUR_GEOM_INFO = int32_t(fourcc("O3CI"));
constexpr int32_t O3_DATA_KIND_OUTLINE_POINTS = int32_t(fourcc("O3OP"));
constexpr int32_t O3_DATA_KIND_OUTLINE_GEOM_INFO = int32_t(fourcc("O3OI"));

// Positions of the children of a part object.
enum : int32_t {
    O3_POSITION_GEOM_INFO = 0,
    O3_POSITION_POINTS,
    O3_POSITION_UNIT_POINTS,
    O3_POSITION_CONTOUR_POINTS,
    O3_POSITION_CONTOUR_GEOM_INFO,
    O3_POSITION_OUTLINE_POINTS,
    O3_POSITION_OUTLINE_GEOM_INFO,
    O3_POSITION_COUNT,
};

// ---- stored layouts ----

typedef char O3_OBJECT_GEOM_KIND_TYPE;
enum : char {
    O3_OBJECT_GEOM_KIND_POLY_MESH = 0,  // kind 4 is read like 0
    O3_OBJECT_GEOM_KIND_POLYGON = 2,
    O3_OBJECT_GEOM_KIND_POLY_MESH_OLD = 4,
};

#pragma pack(push, 2)

// The shape of a mesh element: nu rows of nv points, row after row.
struct POLY_MESH_GEOM_INFO_TYPE {
    int32_t nu;
    int32_t nv;
    uint8_t uclosed;  // each row wraps from its last point to its first
    uint8_t vclosed;  // the last row joins the first
};
static_assert(sizeof(POLY_MESH_GEOM_INFO_TYPE) == 10);

struct O3_OBJECT_GEOM_INFO_UNION_TYPE {
    POLY_MESH_GEOM_INFO_TYPE mesh_info;
};

// One element of a geometry, contour or outline list: the run of points from
// point_index on.
struct O3_OBJECT_GEOM_TYPE {
    O3_OBJECT_GEOM_KIND_TYPE kind;
    char pad;
    int32_t point_index;
    int32_t point_count;
    O3_OBJECT_GEOM_INFO_UNION_TYPE geom_info;
};
static_assert(sizeof(O3_OBJECT_GEOM_TYPE) == 20);
static_assert(offsetof(O3_OBJECT_GEOM_TYPE, point_index) == 2);
static_assert(offsetof(O3_OBJECT_GEOM_TYPE, point_count) == 6);
static_assert(offsetof(O3_OBJECT_GEOM_TYPE, geom_info) == 10);

// The part object record: the small header, then the two boxes; the child slots follow.
struct O3_OBJECT_3D_TYPE {
    DT_DATA_SMALL_HEADER_TYPE_STRUCT data_header;
    COORD3 bounds[2];          // float box: minimum, maximum
    UN_COORD3 unit_bounds[2];  // fixed-point box
};
static_assert(sizeof(O3_OBJECT_3D_TYPE) == 80);
static_assert(offsetof(O3_OBJECT_3D_TYPE, bounds) == 44);
static_assert(offsetof(O3_OBJECT_3D_TYPE, unit_bounds) == 68);

#pragma pack(pop)

// Records are used through their handles; the children are plain element arrays.
typedef DT_DATA_HEADER_TYPE_STRUCT O3_OBJECT_3D_TYPE_STRUCT;
typedef DT_DATA_HEADER_TYPE_STRUCT O3_OBJECT_GEOM_INFO_TYPE_STRUCT;
typedef DT_DATA_HEADER_TYPE_STRUCT O3_OBJECT_POINTS_TYPE_STRUCT;
typedef DT_DATA_HEADER_TYPE_STRUCT O3_OBJECT_UNIT_POINTS_TYPE_STRUCT;

// Hands the part object's field tables to the type dictionary (needed before part
// objects are written or read). Safe to call more than once.
void pob_part_object_types_register();

// ---- creation and presence ----

// A new part object with its seven empty children, or null (nothing left behind).
O3_OBJECT_3D_TYPE_STRUCT** o3_object_create_f();
bool o3_object_geom_exists_f(O3_OBJECT_3D_TYPE_STRUCT** object);
bool o3_object_contours_exists_f(O3_OBJECT_3D_TYPE_STRUCT** object);
bool o3_object_outline_exists_f(O3_OBJECT_3D_TYPE_STRUCT** object);
bool o3_object_floating_point_geometry_remove(O3_OBJECT_3D_TYPE_STRUCT** object);
// Whether every list element of the object lies inside its point array and every child
// has the element size of its position; posts an error when not. Objects read from files
// are checked with it before their points are used.
bool o3_object_verify_f(O3_OBJECT_3D_TYPE_STRUCT** object);

// ---- counts ----

int32_t o3_object_geom_count_get_f(O3_OBJECT_3D_TYPE_STRUCT** object);
int32_t o3_object_contour_geom_count_get_f(O3_OBJECT_3D_TYPE_STRUCT** object);
int32_t o3_object_outline_geom_count_get_f(O3_OBJECT_3D_TYPE_STRUCT** object);
// The unit point count when the object has unit points, else the float point count.
int32_t o3_object_points_count_get_f(O3_OBJECT_3D_TYPE_STRUCT** object);
int32_t o3_object_contour_points_count_get_f(O3_OBJECT_3D_TYPE_STRUCT** object);
int32_t o3_object_outline_points_count_get_f(O3_OBJECT_3D_TYPE_STRUCT** object);
// Sets both the float and the unit point counts, or neither.
bool o3_object_points_count_set_e(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t count);
bool o3_object_contour_points_count_set_e(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t count);
bool o3_object_outline_points_count_set_e(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t count);
// Points of element n: up to the next element's first point, the last one up to the end
// of the points the list indexes (never below 0).
int32_t o3_object_geom_points_count_get_f(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t element);
int32_t o3_object_contour_geom_points_count_get_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                                  int32_t element);
int32_t o3_object_outline_geom_points_count_get_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                                  int32_t element);
// Writes every element's point_count by the rule above; the number of elements.
int32_t o3_object_geom_point_count_set(O3_OBJECT_3D_TYPE_STRUCT** object);
int32_t o3_object_contour_point_count_set(O3_OBJECT_3D_TYPE_STRUCT** object);
int32_t o3_object_outline_point_count_set(O3_OBJECT_3D_TYPE_STRUCT** object);

// ---- geometry lists ----
// An element index outside the list posts a parameter error and changes nothing.

bool o3_object_geom_add_e(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t point_index, char kind);
bool o3_object_contour_geom_add_e(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t point_index);
bool o3_object_outline_geom_add_e(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t point_index);
// Grows the geometry list by n zeroed elements: the index of the first, -1 when it failed.
int32_t o3_object_geom_allocate_f(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t n);
void o3_object_geom_set(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t element, int32_t point_index,
                        char kind);
char o3_object_geom_kind_get_f(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t element);
// `out` and `in` are POLY_MESH_GEOM_INFO_TYPE buffers.
void o3_object_geom_info_get(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t element, void* out);
void o3_object_geom_info_set(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t element, const void* in);

// ---- points and locks ----
// A pointer stays valid while its array is locked.

coord3* o3_object_points_get_f(O3_OBJECT_3D_TYPE_STRUCT** object);
UN_COORD3* o3_object_unit_points_get_f(O3_OBJECT_3D_TYPE_STRUCT** object);
UN_COORD3* o3_object_contour_points_get_f(O3_OBJECT_3D_TYPE_STRUCT** object);
UN_COORD3* o3_object_outline_points_get_f(O3_OBJECT_3D_TYPE_STRUCT** object);
// Null when the element or its first point lies outside the arrays.
coord3* o3_object_geom_points_get_f(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t element);
UN_COORD3* o3_object_geom_unit_points_get_f(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t element);
void o3_object_points_lock(O3_OBJECT_3D_TYPE_STRUCT** object);
void o3_object_points_unlock(O3_OBJECT_3D_TYPE_STRUCT** object);
void o3_object_unit_points_lock(O3_OBJECT_3D_TYPE_STRUCT** object);
void o3_object_unit_points_unlock(O3_OBJECT_3D_TYPE_STRUCT** object);
void o3_object_contour_points_lock(O3_OBJECT_3D_TYPE_STRUCT** object);
void o3_object_contour_points_unlock(O3_OBJECT_3D_TYPE_STRUCT** object);
void o3_object_outline_points_lock(O3_OBJECT_3D_TYPE_STRUCT** object);
void o3_object_outline_points_unlock(O3_OBJECT_3D_TYPE_STRUCT** object);

// ---- bounds and extents ----

// Stores the box with each axis ordered (minimum first).
void o3_object_bounds_set(O3_OBJECT_3D_TYPE_STRUCT** object, const coord3* box);
void o3_object_bounds_get(O3_OBJECT_3D_TYPE_STRUCT** object, coord3* out);
// Stores both corners as given.
void o3_object_unit_bounds_set(O3_OBJECT_3D_TYPE_STRUCT** object, const UN_COORD3* box);
void o3_object_unit_bounds_get(O3_OBJECT_3D_TYPE_STRUCT** object, UN_COORD3* out);
// Corner i takes x from the maximum when bit 0 of i is set, y for bit 1, z for bit 2.
void o3_object_extents_get(O3_OBJECT_3D_TYPE_STRUCT** object, UN_COORD3* out);
// The corners of the float box, the z = min face walked around, then the z = max face.
void o3_object_float_extents_get(O3_OBJECT_3D_TYPE_STRUCT** object, coord3* out);
// Both boxes from the unit points; nothing changes without unit points.
void o3_object_bounds_calc(O3_OBJECT_3D_TYPE_STRUCT** object);
// Whether the float boxes have about the same size on every axis.
bool o3_object_compare(O3_OBJECT_3D_TYPE_STRUCT** a, O3_OBJECT_3D_TYPE_STRUCT** b);
// The float box's size on each axis, and the rule o3_object_compare applies to two such sizes
// (for callers that compare many objects and read each box once).
void o3_object_size_get(O3_OBJECT_3D_TYPE_STRUCT** object, double size[3]);
bool o3_object_sizes_alike(const double a[3], const double b[3]);

// ---- transforms (unit, contour and outline points and the boxes; never float points) ----

void o3_part_object_translate(O3_OBJECT_3D_TYPE_STRUCT** object, const coord3* delta);
void o3_part_object_scale(O3_OBJECT_3D_TYPE_STRUCT** object, const coord3* factors);
void o3_part_object_rotate(O3_OBJECT_3D_TYPE_STRUCT** object, const quaternion* q);
int32_t o3_object_points_translate(O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points,
                                   const coord3* delta);
int32_t o3_object_points_scale(O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points, const coord3* factors);
void o3_object_points_rotate(O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points, const quaternion* q);
// Unit box and unit points from the float ones divided by `scale`. Where the float and
// unit arrays differ in length only their common length is converted.
void o3_object_unitize(O3_OBJECT_3D_TYPE_STRUCT** object, double scale);

// ---- outline clean-up ----

// Tolerance, in unit coordinates, within which outline ends are joined.
constexpr int16_t O3S_OUTLINE_TOLERANCE = 20;

int32_t o3s_object_outline_simplify_e(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t first,
                                      int32_t last);
// 0 when first equals last (nothing done), else 1.
int32_t o3s_object_polygon_simplify_f(O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points,
                                      O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list, int32_t first,
                                      int32_t last, int16_t tolerance);
void o3s_geom_closed_polygons_open(O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list, int32_t first,
                                   int32_t last, O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points);
void o3s_geom_closed_polygon_open(O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list, int32_t element,
                                  O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points);
bool o3s_geom_backtracking_remove_f(O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list,
                                    O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points, int32_t element);
bool o3s_geom_connect_f(O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list, int32_t a, int32_t b,
                        O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points, int16_t tolerance);
bool o3s_geom_merge_e(O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list,
                      O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points, int32_t a, int32_t b,
                      unsigned char reverse);
void o3s_geom_points_remove(O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list, int32_t element,
                            int32_t first, int32_t count,
                            O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points);
void o3s_geom_remove(O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list, int32_t element,
                     O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points);
bool o3_geom_points_insert_e(O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list, int32_t element,
                             O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points, const UN_COORD3* in,
                             int32_t count);
void o3_geom_start_point_get(O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list, int32_t element,
                             O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points, UN_COORD3* out);
void o3_geom_end_point_get(O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list, int32_t element,
                           O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points, UN_COORD3* out);
