// The built-in body's outline dots for a pose: the 102 shown dots of the unit body's
// 114, each placed in its joint's frame, walked in the table's order.
#pragma once

#include <cstdint>

#include "qt_types.h"

// Joints whose orientation the dots read: every dot hangs on one of the first 44.
constexpr int16_t BD_POSE_JOINTS_READ = 44;

// The shown dots' positions for `pose` (one orientation per unit-body joint, 51), on
// top of the current matrix of the fixed-point stack; `points` receives 102 points.
void bd_body_dot_points_get(uq_quaternion* pose, gm_3d_point_type* points);
// The same positions through an explicit stack of joint frames (accumulated
// orientation and position), with the current matrix applied to the result.
void bd_unit_body_dot_points_get(uq_quaternion* pose, gm_3d_point_type* points);
