// Building a skeleton joint by joint: the steps the program's own figures (the stage
// floor, the hit-point marker) and the plug-in API's skeleton builders share, so that
// both build skeletons the same way without the program calling the plug-in API.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "qt_types.h"

struct gm_color_type;

// A new joint with no parent, named `name` (cut to the joint name size; null leaves it
// unnamed); -1 on failure or when the skeleton already holds 32,767 joints (an error is
// posted then: ids are 16-bit and -1 means none).
int16_t skj_joint_named_create_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, const char* name);
// Links the joint under `parent` (-1 for none). A joint under itself or one of its
// descendants is refused with an error: it would close a loop every walk follows for
// ever. 1 when nothing was linked (joints outside the skeleton, refused, failed), else 0.
unsigned char skj_joint_parent_link_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, int16_t parent);
// Stores the colour as the joint's 'COLR' per-joint data; 1 when nothing was stored.
unsigned char skj_joint_color_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                    const gm_color_type* colour);
// Finishes a built skeleton: ends the editing bracket, adds the contours and outlines
// and drops the float-point geometry, stopping at the first error. True when no error
// is pending.
bool sk_skeleton_build_complete_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// Metres per unit of the skeleton's fixed-point points before its unitize factor:
// 1 / 16384 / units per metre.
float sk_skeleton_scale_factor_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// The joint whose mesh the joint's vertices belong to (its 'SKDO' per-joint data); -1
// for none.
int16_t skj_joint_mesh_joint_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint);
// The weight (0 or 1) with which the joint moves a point of its mesh joint's mesh: 1
// when the point lies along the mesh joint's axis between the joint and its first
// child of the same mesh (or beyond the joint for the last), and for the mesh joint
// itself also before it.
float skj_joint_point_weight_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, const COORD3* point);
