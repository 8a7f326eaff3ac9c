// The simple 3D views: six fixed viewing directions of a 3D view (0 the default,
// 1 to 5 the views from the other sides), as rotation angles in degrees.
#pragma once

#include <cstdint>

constexpr int16_t SV3_SIMPLE_VIEW_COUNT = 6;
// What degrees_to_view answers for angles that are no simple view.
constexpr int16_t SV3_SIMPLE_VIEW_NONE = 6;

// The rotation of a simple view: axis 0 and axis 1 in degrees, axis 2 always 0; a
// number that is no simple view gives (0, 0).
void sv3_simple_view_3d_to_degrees(int16_t view, float* axis0, float* axis1, float* axis2);
// The simple view whose angles are exactly these (axis 2 is not looked at), else
// SV3_SIMPLE_VIEW_NONE.
int16_t sv3_simple_view_3d_degrees_to_view(float axis0, float axis1, float axis2);
// The name of simple view `view` (6: a free rotation) into `name` (at least 256
// bytes); a number outside 0..6 names the free rotation. Whether an error is pending.
bool sv3_simple_view_3d_name_get_e(int16_t view, char* name);
