// Building part objects, for the program's own figures and (under the same names,
// through the host API) for plug-ins: faces and generated primitives (box, sphere,
// cylinder, cone, bone) appended as polygons whose points are not shared, transforms
// of the float points, and the readers that give a part object back as an indexed face
// set over shared points.
//
// Ownership:
//   - a face set (pob_indexed_face_set_type) owns its face array, each face's index
//     array and its point array, all made with mm_pointer_create;
//     pob_delete_indexed_face_set frees all of them and the set record;
//   - the adders copy what they are given: the caller keeps its points, faces and sets;
//   - pob_indexed_faces_not_scaled_get_f (and the API's figure reader) free
//     the caller's set (with pob_delete_indexed_face_set, so it must be a record made
//     with mm_pointer_create) when they fail or the object has nothing to give; the
//     caller must not touch it after a 0;
//   - pob_indexed_faces_with_scale_get_f (pob_part_object_faces.h) leaves a partly
//     filled set to the caller on failure;
//   - pob_face_set_triangulate_f consumes its input when it answers 1 with a new set
//     (the input is freed), answers the input itself when it holds triangles only, and
//     leaves the input to the caller when it answers 0;
//   - point arrays the getters return are the caller's, freed with mm_pointer_dispose.
//
// Face indices from callers are checked against the points they index; a face set with
// an index outside them, or a face of no corners, is refused whole with an error.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "pob_indexed_face_set.h"
#include "pob_part_object.h"
#include "pob_part_object_faces.h"
#include "qt_types.h"

// ---- creation and bounds ----

// A new empty part object (the argument is not used); null on failure.
O3_OBJECT_3D_TYPE_STRUCT** pob_part_object_obj_create_f(int16_t unused);
void pob_part_object_obj_free(O3_OBJECT_3D_TYPE_STRUCT** object);
// The float box from the float points; nothing when there are none.
void pob_part_object_bounds_calc(O3_OBJECT_3D_TYPE_STRUCT** object);

// ---- adding faces: 1, or 0 for a null object, refused input or a record-store error ----

// Indices 0-based into the set's points.
int32_t pob_part_object_indexed_face_set_add_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                               pob_indexed_face_set_type* set);
// Indices 1-based into `points`, of which there are `point_count`.
int32_t pob_part_object_vertices_faces_add_f(O3_OBJECT_3D_TYPE_STRUCT** object, COORD3* points,
                                             int32_t point_count, pob_part_face_type* faces,
                                             int32_t face_count);
int32_t pob_part_object_polygon_add(O3_OBJECT_3D_TYPE_STRUCT** object, COORD3* points, int32_t n);
// One triangle over three of the three points, indices 1-based.
int32_t pob_part_object_triangle_add(O3_OBJECT_3D_TYPE_STRUCT** object, COORD3* points,
                                     int32_t* indices);
// A box of half-extents a, b, c (a value of 0 or less counts as 1).
int32_t pob_part_object_cube_add(O3_OBJECT_3D_TYPE_STRUCT** object, float a, float b, float c,
                                 int32_t unused);
// A geodesic sphere: 20 x 4^depth triangles; only the points it adds are scaled by
// the radius.
int32_t pob_part_object_sphere_add_f(O3_OBJECT_3D_TYPE_STRUCT** object, float radius,
                                     int32_t depth, uint8_t reverse);
int32_t pob_part_object_sphere_add(O3_OBJECT_3D_TYPE_STRUCT** object, float radius, int32_t depth);
// Along Y, centred on the origin; fewer than 1 segment makes 8.
int32_t pob_part_object_cylinder_add_f(O3_OBJECT_3D_TYPE_STRUCT** object, float radius,
                                       float height, uint8_t bottom_cap, uint8_t top_cap,
                                       int32_t segments, uint8_t reverse);
int32_t pob_part_object_cylinder_add(O3_OBJECT_3D_TYPE_STRUCT** object, float radius,
                                     float height, int32_t segments);
int32_t pob_part_object_cone_add_f(O3_OBJECT_3D_TYPE_STRUCT** object, float radius, float height,
                                   uint8_t base_cap, int32_t segments);
int32_t pob_part_object_cone_add(O3_OBJECT_3D_TYPE_STRUCT** object, float radius, float height,
                                 int32_t segments);
// A bone of the length from the origin towards the direction.
int32_t pob_part_object_bone_add(O3_OBJECT_3D_TYPE_STRUCT** object, float length, COORD3* direction);

// ---- transforming the float points (the bounds follow) ----

// 1, or 0 when the object has no points.
int32_t pob_part_object_scale(O3_OBJECT_3D_TYPE_STRUCT** object, COORD3 scale);
int32_t pob_part_object_offset(O3_OBJECT_3D_TYPE_STRUCT** object, COORD3 offset);
// Each point scaled, rotated by the orientation and moved by the centre.
int32_t pob_part_object_scale_center_orientation(O3_OBJECT_3D_TYPE_STRUCT** object, COORD3 scale,
                                                 COORD3 center, QUATERNION* orientation);
// Each point p becomes (p[ax], p[ay], p[az]), a component negated where its sign is
// negative. Axes outside 0..2 are refused with an error and nothing changes.
void pob_part_object_axis_map(O3_OBJECT_3D_TYPE_STRUCT** object, int16_t ax, int16_t ay, int16_t az,
                              int16_t sx, int16_t sy, int16_t sz);

// ---- reading faces ----

// The readers fill an empty set (all fields zero).
// The faces over shared points in skeleton units; 0 (set freed) without points or geometries, 0 for a null set.
int32_t pob_indexed_faces_not_scaled_get_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                           pob_indexed_face_set_type* set);
// Faces of n corners become the fan (c0, ck+1, ck+2); see the ownership rules above.
int32_t pob_face_set_triangulate_f(pob_indexed_face_set_type* in, pob_indexed_face_set_type** out);
