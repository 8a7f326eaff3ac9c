// Euler angles in degrees for the six axis orders, for float and fixed-point
// quaternions. An order is coded by the axes (0 X, 1 Y, 2 Z) in the order a builder
// applies its rotate calls to the matrix stack, a leading 0 dropped: 12, 21, 102,
// 120, 201, 210. Each call pre-multiplies the top, so the last axis of the code turns
// a point first. The extractors are named after the order in which the rotations act
// on a point, and the extractor a code selects inverts the builder of the reversed
// code (12 with 210, 21 with 120, 102 with 201). Angles live in a COORD3 by axis (x
// holds the angle about X whatever the order) and convert with QT_DEGREES_TO_RADIANS.
#pragma once

#include <cstdint>

#include "qt_types.h"

// Index 0..5 (menus, stored settings) and code, both ways; -1 for a value not in the
// table.
int16_t uq_axis_index_to_order_f(int16_t index);
int16_t uq_axis_order_to_index_f(int16_t code);

// Builders: the code's three rotations on a pushed identity of the float stack, read
// back as a quaternion. A code not in the table gives the identity. The stack is left
// as it was.
void qt_angles_to_quat(quaternion* q, coord3* angles, int16_t code);
void uq_angles_to_quat(uq_quaternion* q, coord3* angles, int16_t code);
// Code 210 without the final normalisation.
void angles_to_qt(quaternion* q, coord3* angles);
// Code 210 on the fixed-point stack from whole degrees. The current top is overwritten
// and keeps the rotation's matrix.
uq_quaternion* uq_angles_to_qt(uq_quaternion* q, UN_COORD3* angles);

// Normalises q in place, then extracts with the code's extractor; a code not in the
// table leaves the angles as they were.
void qta_quat_to_angles(coord3* angles, quaternion* q, int16_t code);
// Extractors for a rotation that turns a point about the first named axis, then the
// second, then the third. The middle angle lies in [-90, 90]; at exactly ±90 (gimbal
// lock) one of the other two is set to 0.
void qt_to_angles_xyz(coord3* angles, quaternion* q);
void qt_to_angles_xzy(coord3* angles, quaternion* q);
void qt_to_angles_yxz(coord3* angles, quaternion* q);
void qt_to_angles_yzx(coord3* angles, quaternion* q);
void qt_to_angles_zxy(coord3* angles, quaternion* q);
void qt_to_angles_zyx(coord3* angles, quaternion* q);
// qt_to_angles_xyz on q as given, without normalising.
void qt_to_angles(coord3* angles, quaternion* q);
// The angles of a fixed-point quaternion, through a float copy; q is not changed.
void uq_to_angles(coord3* angles, uq_quaternion* q, int16_t code);
