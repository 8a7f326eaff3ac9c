// The reference axes view: for the joint selected in a skeleton view, how its frame
// lies on the screen. The cardinal axes x, y and z are coloured, labelled lines from
// the centre and the joint's reference axis a double-pointed glyph, all turned by one
// rotation that the owner sets and drawn back to front; the joint's name sits in the
// top-left corner. It does not react to the mouse. Setters do not redraw: the owner
// invalidates the item.
#pragma once

#include <cstdint>

#include "qt_types.h"
#include "vic_view_item_class.h"

constexpr int16_t RAV_VIEW_KIND = 101;
constexpr int32_t RAV_TITLE_SIZE = 100;

class rav_reference_axes_view : public vic_view_item_class {
public:
    rav_reference_axes_view() = default;
    // Initialises the item; test em_error_occurred_f afterwards.
    rav_reference_axes_view(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                            int16_t right);

    void draw() override;
    void resize() override;

    // Longer texts are cut on a character boundary.
    void title_set(const char* title) override;
    const char* title_get_f() const { return title_; }
    void transform_set(quaternion* rotation);
    void transform_set(float (*matrix)[4]);
    void reference_axis_set(const coord3& axis) { reference_axis_ = axis; }
    void reference_axis_colour_set(const gm_color_type& colour) { reference_axis_colour_ = colour; }
    void title_colour_set(const gm_color_type& colour) { title_colour_ = colour; }

    int16_t radius_get_f() const { return radius_; }
    gm_2d_point_type centre_get() const { return gm_2d_point_type{centre_y_, centre_x_}; }

    void draw_axes();
    void draw_cardinal_axis(const coord3& v, int16_t axis);
    void draw_reference_axis(const coord3& v);
    // Indexes 0..3 sorted by descending z, the reference axis (3) after a cardinal axis
    // of equal z.
    static void calculate_order(const coord3* vectors, int16_t* order);

private:
    void geometry_calc();

    coord3 reference_axis_{0, 0, 0};
    int16_t centre_y_ = 0;
    int16_t centre_x_ = 0;
    int16_t height_ = 0;
    int16_t width_ = 0;
    int16_t line_width_ = 2;
    int16_t radius_ = 0;
    gm_color_type axis_colours_[3] = {{65535, 0, 0, 0}, {0, 65535, 0, 0}, {0, 0, 65535, 0}};
    gm_color_type reference_axis_colour_{0, 0, 0, 0};
    gm_color_type title_colour_{0, 0, 0, 0};
    char title_[RAV_TITLE_SIZE] = {};
    float transform_[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};
