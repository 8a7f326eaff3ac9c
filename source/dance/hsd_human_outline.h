// The built-in human body drawn flat as one closed outline: its 102 visible dots for a
// pose (from the body points cache or computed), turned, scaled to the figure's height,
// placed at its location and framed in the off-screen buffer. Drawn in place of the
// per-joint walk when a built-in-body figure is drawn in the outline style with the
// body-outline option.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "gm_2d.h"
#include "qt_types.h"

// The body's 102 outline points for `pose` on top of the current matrix: from the body
// points cache with `use_cache`, otherwise computed (through the explicit frame stack
// with `unit_body`, else on the matrix stack).
void hms_outline_points_get(uq_quaternion* pose, gm_3d_point_type* points, uint8_t use_cache, uint8_t unit_body);

// Turns the 102 outline points into `polygon` (102 points, the last equal to the first)
// for a figure at `location`, turned by `turn` (65536 a full turn), `height` high; with
// `pin` the body stands on y = 0 first. The points are changed in place. False, polygon
// untouched, for a height that is not a positive number.
bool hsd_outline_2d_polygon_transform(gm_2d_polygon_type** polygon, gm_3d_point_type* points, coord3* location,
                                      uint16_t turn, float height, uint8_t pin);

// Draws the body's outline with the current pen and puts its rectangle in `bounds` (may
// be null); whether it drew. Nothing is drawn while the body tables are not made, for a
// pose of fewer joints than the dots read, or for a height that is not positive.
uint8_t hsd_human_skeleton_outline_draw(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* pose,
                                        coord3* location, uint16_t turn, float height, uint8_t pin,
                                        gm_2d_rect_type* bounds, uint8_t use_cache, uint8_t unit_body);

// Hands the outline drawing to the 2D skeleton drawing.
void hsd_human_outline_install();
