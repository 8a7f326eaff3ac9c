// The built-in body's outline dots for a pose: the 102 shown dots of the unit body's
// 114, each placed in its joint's frame, walked in the table's order.
#pragma once

#include <cstdint>

#include "gm_2d.h"
#include "qt_types.h"

// Joints whose orientation the dots read: every dot hangs on one of the first 44.
constexpr int16_t BD_POSE_JOINTS_READ = 44;

// The shown dots' positions for `pose` (one orientation per unit-body joint, 51), on
// top of the current matrix of the fixed-point stack; `points` receives 102 points.
void bd_body_dot_points_get(uq_quaternion* pose, gm_3d_point_type* points);
// The same positions through an explicit stack of joint frames (accumulated
// orientation and position), with the current matrix applied to the result.
void bd_unit_body_dot_points_get(uq_quaternion* pose, gm_3d_point_type* points);

// ---- the built-in body tables, made at start-up ----

// Bytes of the contour table that building a skeleton from the unit body fills.
constexpr int32_t BD_BODY_CONTOURS_BYTES = 26820;

// The tables: 51 joints (ub_body_joint), 114 dots (ub_body_dot), the contour table and
// the 102-point polygon that receives the outline. Null until bd_body_initialize has
// made them and again after bd_body_free.
extern char** bd_body_joints_hndl;
extern char** bd_body_dots_hndl;
extern char** bd_body_contours_hndl;
extern gm_2d_polygon_type** bd_body_dot_polygon;

// Makes the tables: the contour table, the joints and the dots, the unit body (which
// needs its parts container), the copies of its joint and dot tables, and the dot
// polygon. Stops at the first step that fails, with its error pending; whether an error
// is pending. What was made before the failure stays until bd_body_free.
bool bd_body_initialize();
// Frees the four tables and clears their references.
void bd_body_free();
// Whether the outline can be drawn: every table made.
bool bd_body_ready_f();
