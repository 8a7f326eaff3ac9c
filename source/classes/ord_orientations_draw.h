// Orientations written as Euler angle text at a pen position: the time view shows the
// angle values of key frames with it.
#pragma once

#include <cstdint>

#include "qt_types.h"

// The orientation's three angles in degrees for the order code (12, 21, 102, 120, 201,
// 210), formatted by `format` (three floating-point arguments: the angles about X, Y
// and Z; at most 256 characters) and drawn with the pen moved to (x, y).
void ord_angles_draw(uq_quaternion* orientation, int16_t x, int16_t y, int16_t order, const char* format);
// The angles of orientations 0 to count - 1, the pen advancing by (dx, dy) after each.
void ord_orientations_angles_draw(uq_quaternion* orientations, int32_t count, int16_t x, int16_t y, int16_t dx,
                                  int16_t dy, int16_t order, const char* format);
