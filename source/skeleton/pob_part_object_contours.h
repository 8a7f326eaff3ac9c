// Sections of part objects: the fast drawing styles show a part object as a few plane
// sections through its unit geometry rather than as the geometry itself. Contours are a
// stack of parallel sections across the joint's axis; outlines are three sections at
// right angles, cleaned up into few long strokes.
//
// A section cuts every face and mesh of the geometry list with an axis-aligned plane
// (axis 0 x, 1 y, 2 z; coordinates in unit points, 16384 = 1.0), collects the cut
// segments in a buffer shared by all part objects, and chains them into polylines
// written to the object's contour list and points or its outline list and points. A
// closed section ends with its first point repeated.
//
// The segment buffer and the choice of target list are process-wide: these operations
// run on the main thread only and do not nest. An error pending on the stack stops a
// section where it is; the `_e`-like results below are the error flag after the call.
#pragma once

#include <cstdint>

#include "pob_part_object.h"

// ---- entry operations ----
// `width`, `height` and `depth` are the skeleton's rest-pose sizes over its largest
// dimension, in 16384ths; only the automatic count of contours reads them.

// Replaces the object's contours by `count` parallel sections across the axis of the
// joint axis code (0 to 5; count 0 chooses from 1 to 10 by the object's proportions).
// An object flat on any axis, or an axis code outside 0 to 5, is left without contours.
// A geometry list that does not fit its points is refused before anything changes.
unsigned char o3_object_geom_to_contours_given_count(int16_t width, int16_t height, int16_t depth,
                                                     char axis_code,
                                                     O3_OBJECT_3D_TYPE_STRUCT** object,
                                                     int16_t count);
unsigned char o3_object_geom_to_contours(int16_t width, int16_t height, int16_t depth,
                                         char axis_code, O3_OBJECT_3D_TYPE_STRUCT** object);
// Replaces the object's contours by the one section across the axis through `point`.
unsigned char o3_object_geom_to_one_contour_given_offset(int16_t width, int16_t height,
                                                         int16_t depth, char axis_code,
                                                         O3_OBJECT_3D_TYPE_STRUCT** object,
                                                         UN_COORD3* point);
// Appends the object's outline (the list is not emptied): sections across x, y and z
// through the middle of the unit box, each simplified on its own.
unsigned char o3_object_geom_to_outline(int16_t width, int16_t height, int16_t depth,
                                        O3_OBJECT_3D_TYPE_STRUCT** object);

// ---- the steps of a section ----

// Cuts every face and mesh of the geometry list with the plane axis = value and chains
// the cuts into polylines of the current target list.
unsigned char o3_object_calculate_contour(int16_t axis, int16_t value,
                                          O3_OBJECT_3D_TYPE_STRUCT** object);
// Cuts one mesh element (kind 0 or 4) into the segment buffer.
void o3_geom_mesh_to_contour(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t element, int16_t axis,
                             int16_t value);
// Cuts one polygon element (kind 2, 3 to 98 points) into the segment buffer.
void o3_geom_list_to_contour(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t element, int16_t axis,
                             int16_t value);
// Cuts the closed polygon of `n` + 1 points (the first repeated at the end) and adds one
// segment to the buffer when it crosses the plane at exactly two distinct points.
void o3_object_polygon_plane_intersects(O3_OBJECT_3D_TYPE_STRUCT** object, int16_t axis,
                                        int16_t value, UN_COORD3* points, int16_t n);
// True, with the crossing point in `out`, when the segment p to q meets the plane (a
// segment that ends on the plane meets it).
unsigned char o3_intersect(UN_COORD3* out, int16_t axis, int16_t value, UN_COORD3* p,
                           UN_COORD3* q);
// Chains the buffer's segments into polylines of the current target list.
void o3_setup_contour(O3_OBJECT_3D_TYPE_STRUCT** object);

// ---- for tests and measures ----

// The number of points (two per segment) the segment buffer holds now.
int32_t o3_contour_segment_points_count_get_f();
// Forgets the segment buffer and the target, as at start-up (tests: after the memory
// manager has released every block).
void o3_contour_test_reset();
