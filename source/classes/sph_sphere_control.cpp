/*
 * Turns mouse points into directions on a unit sphere and draws the sphere with its current
 * direction. The three mouse methods share one path: the point is scaled to the circle's plane,
 * lifted onto the sphere, stored, and announced to the parent by a message. Mouse handling and
 * drawing take the circle from the same dimensions method, so what is drawn and what is hit agree.
 * The control does not ask for a redraw while tracking; that is left to the parent.
 */
#include "sph_sphere_control.h"

#include <cmath>

#include "em_error_mgr.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"

sph_sphere_control_class* sph_sphere_control_class::sphere_control_create_f(ve_view_class* parent, int16_t id,
                                                                           int16_t top, int16_t left, int16_t bottom,
                                                                           int16_t right, const char* title,
                                                                           unsigned char far)
{
    auto* sphere = new sph_sphere_control_class();
    // Initialisation answers true on failure. A pending error also counts as failure, even if
    // initialisation itself succeeded.
    if (sphere->sphere_control_init_e(parent, id, top, left, bottom, right, title, far) || em_error_occurred_f()) {
        sphere->dispose();
        return nullptr;
    }
    return sphere;
}

bool sph_sphere_control_class::sphere_control_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                     int16_t bottom, int16_t right, const char* title,
                                                     unsigned char far)
{
    far_hemisphere_ = far;
    return control_view_init_e(parent, id, top, left, bottom, right, title, 0);
}

void sph_sphere_control_class::sphere_dimensions_get(int16_t* h, int16_t* v, int16_t* radius)
{
    const int16_t width = int16_t(bounds_.right - bounds_.left);
    const int16_t height = int16_t(bounds_.bottom - bounds_.top);
    // The smaller side sets the circle. Bounds with top 10, left 0, bottom 90, right 200 give size
    // 80, radius 40, and a centre at h 160, v 50.
    const int16_t size = width < height ? width : height;
    *radius = int16_t(size / 2);
    *h = int16_t(bounds_.right - *radius);
    *v = int16_t(bounds_.top + *radius);
}

uint8_t sph_sphere_control_class::sphere_from_screen_f(coord3* out, const sph_coord2_type* in, unsigned char far)
{
    float x = in->x, y = in->y;
    const double d = double(x) * double(x) + double(y) * double(y);
    // The point (3, 4) has d = 25 and length 5, so it goes to (0.6, 0.8, 0). On the rim z is 0 and
    // the hemisphere makes no difference.
    if (d > 1.0) {
        // Outside the circle: onto the rim.
        const double length = std::sqrt(d);
        out->x = float(x / length);
        out->y = float(y / length);
        out->z = 0.0f;
    } else {
        out->x = x;
        out->y = y;
        // Here d is at most 1, so the root is real: (0.6, 0) gives z 0.8, or -0.8 on the far side.
        const float z = float(std::sqrt(1.0 - d));
        out->z = far ? -z : z;
    }
    return 1;
}

uint8_t sph_sphere_control_class::sphere_from_mouse_position_f(coord3* out, const gm_2d_point_type* point,
                                                              unsigned char far)
{
    int16_t h, v, radius;
    sphere_dimensions_get(&h, &v, &radius);
    // Guards the divisions below.
    if (radius == 0) return 0;
    // Screen v grows downward, hence the minus for y. With the centre at 160, 50 and radius 40,
    // the point h 180, v 30 becomes (0.5, 0.5).
    const sph_coord2_type plane = {float(point->x - h) / float(radius), -float(point->y - v) / float(radius)};
    return sphere_from_screen_f(out, &plane, far);
}

void sph_sphere_control_class::lift_and_send(gm_2d_point_type* point, int32_t message, bool take)
{
    coord3 lifted;
    if (sphere_from_mouse_position_f(&lifted, point, far_hemisphere_)) {
        // Vector and point are stored before the message goes out, so the parent can read both
        // while it handles it.
        if (take) vector_ = lifted;
        message_point_ = *point;
        parent_message_send_f(message, 1);
    } else {
        parent_message_send_f(message, 0);
    }
}

int32_t sph_sphere_control_class::mouse_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (!enable_get_f()) return VE_MOUSE_NOT_HANDLED;
    // Saved before the press overwrites the vector, and not touched by moves, so it keeps the
    // direction from before the drag.
    previous_vector_ = vector_;
    lift_and_send(point, SPH_MESSAGE_PRESS, true);
    ctv_control_view::mouse_down_f(point, modifiers, when);
    return VE_MOUSE_TRACK;
}

int32_t sph_sphere_control_class::mouse_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    lift_and_send(point, SPH_MESSAGE_MOVE, true);
    ctv_control_view::mouse_move_f(point, modifiers, when);
    return VE_MOUSE_TRACK;
}

int32_t sph_sphere_control_class::mouse_up_f(gm_2d_point_type* point, int32_t, int32_t)
{
    // The release reports its point but leaves the vector as the last press or move set it.
    lift_and_send(point, SPH_MESSAGE_RELEASE, false);
    return VE_MOUSE_HANDLED;
}

void sph_sphere_control_class::activate()
{
    ctv_control_view::activate();
    update(1);
}

void sph_sphere_control_class::deactivate()
{
    ctv_control_view::deactivate();
    touch(nullptr);
}

void sph_sphere_control_class::draw()
{
    int16_t h, v, radius;
    sphere_dimensions_get(&h, &v, &radius);
    const bool live = active_get_f() && enable_get_f();
    current_view_push_set();
    gm_color_type black = {0, 0, 0, 0};
    gm_color_type grey = {32768, 32768, 32768, 0};
    gm_color_rgb_foreground_set(live ? &black : &grey);
    gm_2d_circle_frame(h, v, radius);
    if (live) {
        constexpr double pi = 3.14159265358979323846;
        for (int i = 1; i <= 2; ++i) {
            // The angles are 30 and 60 degrees, giving ovals of about 0.5 and 0.87 of the radius,
            // cut to whole pixels: for radius 40 the second is 34.
            const int16_t b = int16_t(radius * std::sin(i / 3.0 * pi / 2.0));
            gm_2d_oval_frame(h, v, b, radius);
            gm_2d_oval_frame(h, v, radius, b);
        }
        gm_2d_move_to(h, int16_t(v - radius));
        gm_2d_line_to(h, int16_t(v + radius));
        gm_2d_move_to(int16_t(h - radius), v);
        gm_2d_line_to(int16_t(h + radius), v);
    }
    char title[VIC_TITLE_SIZE + 1] = {};
    title_get(title);
    int16_t ascent, descent, leading;
    gm_text_style_set(1);
    gm_text_info_get(&ascent, &descent, &leading);
    gm_2d_move_to(int16_t(bounds_.left + 2), int16_t(bounds_.bottom - descent - 3));
    gm_2d_str_draw(title);
    gm_text_style_set(0);
    // Unlike the grid, the direction is drawn even when the view is not active.
    if (enable_get_f() && active_sphere_) {
        gm_color_rgb_foreground_set(&vector_color_);
        gm_2d_move_to(h, v);
        gm_line_size_set(2, 2);
        // The line is relative to the centre: (0.5, 0.5) with radius 40 draws 20 right and 20 up.
        // z is not used, so near and far directions look alike.
        gm_2d_line(int16_t(vector_.x * radius), int16_t(-vector_.y * radius));
        gm_line_size_set(1, 1);
    }
    current_view_pop();
}
