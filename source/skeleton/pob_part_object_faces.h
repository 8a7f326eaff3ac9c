// Faces of a part object read as an indexed face set: polygons become one face each,
// meshes one quadrilateral per grid cell (closing rows and columns included). The
// points are the object's fixed-point points multiplied by a scale; the indexed reader
// merges points that coincide exactly into one shared point.
#pragma once

#include <cstdint>

#include "pob_indexed_face_set.h"
#include "pob_part_object.h"

// Shares equal points: `unique` receives each distinct point once, in first-seen order,
// `index_map` the unique index of every input point. Points compare exactly (x, then y,
// then z), with no tolerance. 1.
int32_t pob_create_indexed_list(const COORD3* points, COORD3* unique, int32_t n, int32_t* unique_count,
                                int32_t* index_map);

// A new array of the object's fixed-point points times `scale` (null without points or
// memory). An object still being built, whose fixed-point points have not been made from
// its float points yet, is read from its float points (16384 units to one).
COORD3* pob_float_points_with_scale_get_f(O3_OBJECT_3D_TYPE_STRUCT** object, float scale);

// Appends the faces of the object's geometries to the set, each corner mapped through
// `index_map` (null: the identity). `keep_winding` 0 reverses every face. 0 when a run
// lies outside the points or memory ran out (the set keeps what was made).
int32_t pob_part_object_faces_get_f(O3_OBJECT_3D_TYPE_STRUCT** object, pob_indexed_face_set_type* set,
                                    const COORD3* points, const int32_t* index_map, unsigned char keep_winding);

// Fills the caller's empty set with the object's faces over shared points (points times
// `scale`). An object without geometries gives an empty set and 1; a null set gives 0.
// On failure the partly filled set is left to the caller.
int32_t pob_indexed_faces_with_scale_get_f(O3_OBJECT_3D_TYPE_STRUCT** object, float scale,
                                           pob_indexed_face_set_type* set, unsigned char keep_winding);

// The same without sharing: every point of the object is its own vertex, in the
// object's point order (so that per-point values such as texture coordinates fit).
int32_t pob_faces_with_scale_get_f(O3_OBJECT_3D_TYPE_STRUCT** object, float scale, pob_indexed_face_set_type* set,
                                   unsigned char keep_winding);

// Writes the point_count of the geometry elements from `first_element` on, by the rule of
// o3_object_geom_point_count_set; earlier elements keep theirs. For faces appended after
// that element's predecessor was counted: only what was added is looked at. The number
// of elements.
int32_t o3_object_geom_point_count_set_from(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t first_element);
