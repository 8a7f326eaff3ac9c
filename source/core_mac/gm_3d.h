// The integer 3D projection of the 2D figure drawing: model points map to window
// pixels by a scale that grows with depth, around a view origin the caller sets before
// each drawing pass; also the extreme-point searches and standing point sets on the floor.
#pragma once

#include <cstdint>

#include "gm_2d_types.h"
#include "qt_types.h"

// A scale of this much maps one model unit to one pixel.
constexpr int32_t GM_3D_PROJECTION_SCALE = 16000;
// Point arrays are worked through in blocks of this many points.
constexpr int32_t GM_3D_BLOCK_POINTS = 32000;

extern int32_t gm_3d_origin_x;
extern int32_t gm_3d_origin_y;
extern int32_t gm_3d_origin_z;
extern int16_t gm_3d_scale_divisor_x_y;
extern int16_t gm_3d_scale_divisor_z;
extern int16_t gm_3d_scale_shift_z;

void gm_3d_view_origin_set(int32_t x, int32_t y, int32_t z);
void gm_3d_view_origin_point_get(gm_3d_point_type* point);
void gm_3d_view_origin_point_set(gm_3d_point_type* point);
void gm_3d_scale_x_y_set(int16_t divisor);
// Stores the divisor; the shift becomes its bit length (1 for 0 and 1).
void gm_3d_scale_z_set(int16_t divisor);

void gm_3d_project_one(gm_2d_point_type* out, gm_3d_point_type* in);
void gm_3d_to_2d_project(gm_2d_point_type* out, gm_3d_point_type* in, int32_t count);
// A screen point back to x and y at the point's own depth (z unchanged). With a zero
// scale at that depth (or a zero origin z below) the point is left unchanged.
void gm_3d_inverse_project_one(gm_3d_point_type* point, gm_2d_point_type* screen);
// A screen position (held in `screen`'s x and y) to a point on the floor (y = 0).
void gm_3d_screen_to_point_project(gm_3d_point_type* out, gm_3d_point_type* screen, int16_t unused);

int16_t gm_3d_index_min_z_get_f(gm_3d_point_type* points, int16_t count);
int32_t gm_3d_min_y_find(gm_3d_point_type* points, int32_t count);
int32_t gm_3d_max_y_find(gm_3d_point_type* points, int32_t count);
// Moves the points down (or up) so that the lowest stands on y = 0; answers the amount
// subtracted (never more than 16384).
int32_t gm_3d_floor_y(gm_3d_point_type* points, int32_t count);

// The projection state as it is at start (tests).
void gm_3d_test_reset();
