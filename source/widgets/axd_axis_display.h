// The axis display: an 18 x 18 item in the corner of an axis edit widget that shows a
// joint's reference axis as a line from the centre, seen through the joint's
// orientation in the view, and optionally the circle in which the widget's rotation
// axis turns things, so that the user sees which way the dial turns the joint.
//
// The angle view is a text item that shows a rotation as three angles; it draws
// nothing by itself and its owner calls draw_angles.
#pragma once

#include <cstdint>

#include "qt_types.h"
#include "vic_view_item_class.h"

constexpr int16_t AXD_VIEW_KIND = 1000;
// Texts of the angle readout, one per axis: a double in degrees each.
constexpr int32_t AXD_TEXT_ANGLE_X = 18120, AXD_TEXT_ANGLE_Y = 18121, AXD_TEXT_ANGLE_Z = 18122;

class axd_axis_display_class : public vic_view_item_class {
public:
    // Null when the display could not be made (nothing left behind).
    static axd_axis_display_class* axis_display_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                         int16_t left, int16_t bottom, int16_t right,
                                                         unsigned char show_plane, int16_t axis_index);
    bool axis_display_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                             int16_t right, unsigned char show_plane, int16_t axis_index);

    void draw() override;

    // Setters other than transforms_set do not redraw.
    void axis_set(const coord3& vector) { axis_ = vector; }
    void axis_get(coord3* vector) const { *vector = axis_; }
    void axis_color_set(const gm_color_type& colour) { axis_colour_ = colour; }
    void show_plane_set(unsigned char flag) { show_plane_ = flag; }
    uint8_t show_plane_get_f() const { return show_plane_; }
    int16_t axis_index_get_f() const { return axis_index_; }
    // The rotation and its inverse; redraws.
    void transforms_set(const quaternion& rotation);
    void transforms_get(quaternion* rotation) const { *rotation = transform_; }
    void inverse_transforms_get(quaternion* rotation) const { *rotation = inverse_; }

private:
    void plane_draw(int16_t r);

    quaternion transform_{1, {0, 0, 0}};
    quaternion inverse_{1, {0, 0, 0}};
    gm_color_type axis_colour_{0, 0, 0, 0};
    uint8_t show_plane_ = 0;
    coord3 axis_{1, 0, 0};
    int16_t axis_index_ = 0;
};

class anv_angle_view : public vic_view_item_class {
public:
    static anv_angle_view* create_angle_view_f(ve_view_class* parent, int16_t id, int16_t kind, int16_t top,
                                               int16_t left, int16_t bottom, int16_t right, const char* title);

    void draw() override {}
    // Redraws; always handled.
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;

    // Draws the rotation (16-bit units) as three lines "x ...°", "y ...°", "z ...°" in
    // the Euler order `order`, each `step` below the last, starting below *vertical;
    // *vertical ends at the last line.
    void draw_angles(const uq_quaternion& rotation, int16_t* vertical, int16_t horizontal, int16_t order,
                     int16_t step);
};
