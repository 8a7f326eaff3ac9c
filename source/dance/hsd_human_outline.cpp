#include "hsd_human_outline.h"

#include <cmath>

#include "bd_body_dots.h"
#include "gm_3d.h"
#include "gm_graphic_mgr.h"
#include "os_off_screen.h"
#include "pc_points_cache.h"
#include "skd_skeleton_draw.h"
#include "skj_joint_data.h"
#include "sk_skeleton.h"
#include "ub_unit_body.h"
#include "um_matrix.h"

namespace {

// The dots the transform places; the last of the 102 is replaced by the first.
constexpr int32_t kPlacedPoints = UB_DOTS_SHOWN - 1;
// Degrees per unit of a turn (65536 a full turn), as a float.
constexpr float kDegreesPerTurnUnit = 0.00549316f;
// The divisor of the body's fixed-point points for a figure one unit high.
constexpr double kBodyScaleAtUnitHeight = 172.72727272727275;

unsigned char outline_draw(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* pose, coord3* location,
                           uint16_t turn, float height, int16_t line_size, unsigned char pin,
                           gm_2d_rect_type* bounds)
{
    gm_line_size_set(line_size, line_size);
    return hsd_human_skeleton_outline_draw(skeleton, pose, location, turn, height, pin, bounds, 1, 0);
}

} // namespace

void hms_outline_points_get(uq_quaternion* pose, gm_3d_point_type* points, uint8_t use_cache, uint8_t unit_body)
{
    if (use_cache) pc_point_cache_body_points_get_f(pose, points, unit_body);
    else if (unit_body) bd_unit_body_dot_points_get(pose, points);
    else bd_body_dot_points_get(pose, points);
}

bool hsd_outline_2d_polygon_transform(gm_2d_polygon_type** polygon, gm_3d_point_type* points, coord3* location,
                                      uint16_t turn, float height, uint8_t pin)
{
    // A height of 0 or less has no size to draw at, and would divide by nothing below.
    if (!polygon || !points || !(height > 0.0f) || !std::isfinite(height)) return false;
    const coord3 at = location ? *location : coord3{0, 0, 0};
    gm_3d_point_type origin = {int32_t(at.x * 100.0f), int32_t(at.y * 100.0f), int32_t(at.z * 100.0f)};
    um_xform(&origin, 1, &origin);
    if (pin) gm_3d_floor_y(points, kPlacedPoints);
    // The turn about the vertical axis alone: the points already carry the caller's
    // matrix, which must not be applied twice.
    um_push();
    um_identity();
    um_rotate(float(turn) * kDegreesPerTurnUnit, 1);
    um_xform(points, UB_DOTS_SHOWN, points);
    um_pop();
    const int32_t d = gm_3d_scale_divisor_x_y != 0 ? gm_3d_scale_divisor_x_y : 1;
    // A very tall figure would make the divisor 0: it draws at one unit per pixel.
    const double scaled = kBodyScaleAtUnitHeight / double(height) * double(d);
    const int32_t s = scaled >= 1.0 ? (scaled < 2.0e9 ? int32_t(scaled) : 2000000000) : 1;
    origin = {origin.x / d, origin.y / d, origin.z / d};
    for (int32_t i = 0; i < kPlacedPoints; ++i) {
        gm_3d_point_type& p = points[i];
        p = {origin.x + p.x / s, -p.y / s - origin.y, -p.z / s - origin.z};
    }
    if (gm_2d_polygon_count_f(polygon) != UB_DOTS_SHOWN) gm_2d_polygon_size_set(polygon, UB_DOTS_SHOWN);
    gm_2d_point_type* out = gm_2d_polygon_points_f(polygon);
    gm_3d_to_2d_project(out, points, UB_DOTS_SHOWN);
    out[UB_DOTS_SHOWN - 1] = out[0];
    gm_2d_polygon_rect_calc(polygon);
    return true;
}

uint8_t hsd_human_skeleton_outline_draw(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* pose,
                                        coord3* location, uint16_t turn, float height, uint8_t pin,
                                        gm_2d_rect_type* bounds, uint8_t use_cache, uint8_t unit_body)
{
    if (!pose || !bd_body_ready_f()) return 0;
    // The dots read the orientations of the body's first 44 joints.
    if (skeleton && skj_joint_count_get_f(skeleton) < BD_POSE_JOINTS_READ) return 0;
    if (!(height > 0.0f) || !std::isfinite(height)) return 0;
    gm_3d_point_type points[UB_DOTS_SHOWN];
    hms_outline_points_get(pose, points, use_cache, unit_body);
    if (!hsd_outline_2d_polygon_transform(bd_body_dot_polygon, points, location, turn, height, pin)) return 0;
    od_off_screen_polygon_frame(bd_body_dot_polygon);
    if (bounds) *bounds = (*bd_body_dot_polygon)->bounds;
    return 1;
}

void hsd_human_outline_install()
{
    skd_body_outline_draw_function = outline_draw;
}
