/*
 * Draws a small picture of a turned axis and, if asked, the circle around its rotation axis, and
 * writes a rotation out as three angles. The axis display keeps an orientation with its inverse;
 * draw applies the orientation to the axis and leaves the circle to plane_draw, which works
 * through the shared matrix stack. The angle view paints nothing in its own draw, so its readout
 * appears only when the owner calls draw_angles. Both factories dispose of a half-made item and
 * return null on failure.
 */
#include "axd_axis_display.h"

#include <cmath>

#include "em_error_mgr.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "mx_matrix.h"
#include "qt_euler.h"
#include "qt_quaternion.h"
#include "st_strings.h"

namespace {

// A disabled plane is drawn grey where the screen has colours, else patterned.
constexpr uint32_t kFewColours = 4;
constexpr int16_t kPlaneSegments = 24;
constexpr int16_t kPatternGrey = 4;
constexpr int16_t kPatternSolid = 1;

// Nearest whole number, halves away from zero.
int16_t rounded(float v) { return int16_t(std::lround(v)); }

} // namespace

axd_axis_display_class* axd_axis_display_class::axis_display_create_f(ve_view_class* parent, int16_t id,
                                                                      int16_t top, int16_t left, int16_t bottom,
                                                                      int16_t right, unsigned char show_plane,
                                                                      int16_t axis_index)
{
    auto* display = new axd_axis_display_class;
    if (display->axis_display_init_e(parent, id, top, left, bottom, right, show_plane, axis_index) ||
        em_error_occurred_f()) {
        display->dispose();
        return nullptr;
    }
    return display;
}

bool axd_axis_display_class::axis_display_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                 int16_t bottom, int16_t right, unsigned char show_plane,
                                                 int16_t axis_index)
{
    show_plane_ = show_plane;
    axis_ = coord3{1, 0, 0};
    transform_ = quaternion{1, {0, 0, 0}};
    // The identity is its own inverse, so nothing needs inverting here.
    inverse_ = transform_;
    axis_index_ = axis_index;
    return init_view_item_e(parent, id, AXD_VIEW_KIND, top, left, bottom, right, 0, nullptr);
}

void axd_axis_display_class::transforms_set(const quaternion& rotation)
{
    transform_ = rotation;
    // Both rotations change together here, so the inverse handed out matches the orientation
    // drawn.
    qt_invert(&inverse_, &transform_);
    update(1);
}

void axd_axis_display_class::draw()
{
    current_view_push_set();
    const int16_t r = int16_t((bounds_.bottom - bounds_.top) / 2);
    gm_color_rgb_foreground_set(&axis_colour_);
    coord3 axis = axis_;
    coord3 v{};
    qt_xform(&transform_, &v, 1, &axis);
    const int16_t h = int16_t(bounds_.left + r + 1);
    const int16_t top = int16_t(bounds_.top + r);
    gm_2d_circle_fill(h, top, 2);
    gm_2d_move_to(h, top);
    gm_2d_line(int16_t(r * v.x), int16_t(-(r * v.y)));
    if (show_plane_) plane_draw(r);
    gm_line_size_set(1, 1);
    // Takes back the grey or the pattern that plane_draw sets for a disabled item. The colour test
    // has to match the one there, or the pattern would stay set.
    if (!enable_get_f()) {
        if (gm_colors_available_current_get_f() > kFewColours) {
            gm_color_type black{0, 0, 0, 0};
            gm_color_rgb_foreground_set(&black);
        } else {
            gm_pattern_and_line_style_set(kPatternSolid);
        }
    }
    current_view_pop();
}

void axd_axis_display_class::plane_draw(int16_t r)
{
    if (enable_get_f()) {
        gm_color_foreground_set(1);
    } else if (gm_colors_available_current_get_f() > kFewColours) {
        gm_color_type grey{40000, 40000, 40000, 0};
        gm_color_rgb_foreground_set(&grey);
    } else {
        gm_pattern_and_line_style_set(kPatternGrey);
    }
    // The circle is 2 smaller than the reach of the axis line: 7 against 9 in an item 18 high.
    const float r2 = float(r - 2);
    const int16_t ch = int16_t(bounds_.left + r);
    const int16_t cv = int16_t(bounds_.top + r);
    // A vector perpendicular to the rotation axis.
    static const coord3 kBase[3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    // An index outside 0 to 2 takes the first vector, which keeps the table access in range.
    coord3 base = kBase[axis_index_ >= 0 && axis_index_ < 3 ? axis_index_ : 0];
    float m[4][4];
    quaternion q = transform_;
    qt_to_mx(m, &q);
    mx_push();
    mx_load(m);
    // The 24 segments need 25 points, 15 degrees apart; the last, at 360, falls on the first and
    // closes the circle.
    for (int16_t i = 0; i <= kPlaneSegments; ++i) {
        // Each point starts again from the joint's orientation; without this inner push and pop
        // the rotations would add up from point to point.
        mx_push();
        mx_rotate(360.0f / kPlaneSegments * i, axis_index_);
        coord3 p{};
        mx_xform(&p, 1, &base);
        mx_pop();
        const int16_t x = rounded(p.x * r2);
        const int16_t y = rounded(p.y * r2);
        if (i == 0)
            gm_2d_move_to(int16_t(ch + x), int16_t(cv - y));
        else
            gm_2d_line_to(int16_t(ch + x), int16_t(cv - y));
    }
    // Balances the outer push, so the caller's matrix is back in force.
    mx_pop();
}

anv_angle_view* anv_angle_view::create_angle_view_f(ve_view_class* parent, int16_t id, int16_t kind, int16_t top,
                                                    int16_t left, int16_t bottom, int16_t right, const char* title)
{
    auto* view = new anv_angle_view;
    if (view->init_view_item_e(parent, id, kind, top, left, bottom, right, 0, title) || em_error_occurred_f()) {
        view->dispose();
        return nullptr;
    }
    return view;
}

uint8_t anv_angle_view::click_f(gm_2d_point_type*, int32_t, int32_t)
{
    update(1);
    return 1;
}

// The position moves down before each line is drawn: starting at 10 with a step of 12, the lines
// stand at 22, 34 and 46, and *vertical is left at 46.
void anv_angle_view::draw_angles(const uq_quaternion& rotation, int16_t* vertical, int16_t horizontal, int16_t order,
                                 int16_t step)
{
    static const int32_t kFormats[3] = {AXD_TEXT_ANGLE_X, AXD_TEXT_ANGLE_Y, AXD_TEXT_ANGLE_Z};
    coord3 angles{};
    uq_quaternion q = rotation;
    uq_to_angles(&angles, &q, order);
    const float values[3] = {angles.x, angles.y, angles.z};
    for (int i = 0; i < 3; ++i) {
        char format[ST_STRING_SIZE];
        char text[ST_STRING_SIZE];
        // If no format can be had, the text stays empty and the line blank, but the lines below
        // keep their places.
        text[0] = 0;
        if (st_format_string_get_f(format, kFormats[i], "double"))
            st_nprintf_f(text, ST_STRING_SIZE, format, double(values[i]));
        *vertical = int16_t(*vertical + step);
        gm_2d_move_to(horizontal, *vertical);
        gm_2d_str_draw(text);
    }
}
