// One joint's part object drawn flat or hit-tested for the 2D skeleton walk, in the
// box, stick, polygon (meshes and polygons), contour and outline styles, from points
// the walk has already transformed. Drawing goes to the off-screen buffer and extends
// the walk's bounds; hit testing answers whether the walk's hit point touches the part.
#pragma once

#include "skd_skeleton_draw.h"

unsigned char o3d_object_extents_do(DT_DATA_HEADER_TYPE_STRUCT** object, gm_3d_point_type* points,
                                    SKD_PARAMS_TYPE_STRUCT* parameters);
unsigned char o3d_object_sticks_do(DT_DATA_HEADER_TYPE_STRUCT** object, gm_3d_point_type* points,
                                   SKD_PARAMS_TYPE_STRUCT* parameters);
unsigned char o3d_object_geom_do(DT_DATA_HEADER_TYPE_STRUCT** object, gm_3d_point_type* points,
                                 SKD_PARAMS_TYPE_STRUCT* parameters);
unsigned char o3d_object_contours_do(DT_DATA_HEADER_TYPE_STRUCT** object, gm_3d_point_type* points,
                                     SKD_PARAMS_TYPE_STRUCT* parameters);
unsigned char o3d_object_outline_do(DT_DATA_HEADER_TYPE_STRUCT** object, gm_3d_point_type* points,
                                    SKD_PARAMS_TYPE_STRUCT* parameters);

// Hands the five functions to the 2D skeleton walk.
void o3d_object_draw_install();
// Frees the working storage (tests, quitting).
void o3d_object_draw_free();
