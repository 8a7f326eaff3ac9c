// The sphere control: a trackball-like item with which the user points a 3D direction.
// A press or drag inside the drawn circle is lifted onto the unit sphere, on the
// hemisphere facing the viewer or, for a far-side control, on the one facing away; a
// point outside the circle goes to the rim. The active sphere draws its direction as a
// thick line from the centre. The parent hears message 0 at a press, 3 at each move and
// 1 at the release, and redraws the control itself when it answers them.
#pragma once

#include <cstdint>

#include "ctv_control_view.h"
#include "qt_types.h"

// A point of the sphere's screen plane: x to the right, y upward, one unit a radius.
struct sph_coord2_type {
    float x;
    float y;
};

enum : int32_t {
    SPH_MESSAGE_PRESS = 0,
    SPH_MESSAGE_RELEASE = 1,
    SPH_MESSAGE_MOVE = 3,
};

class sph_sphere_control_class : public ctv_control_view {
public:
    // Null (nothing left behind) when an error is pending afterwards.
    static sph_sphere_control_class* sphere_control_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                             int16_t left, int16_t bottom, int16_t right,
                                                             const char* title, unsigned char far);
    bool sphere_control_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                               int16_t right, const char* title, unsigned char far);

    uint8_t far_hemisphere_get_f() const { return far_hemisphere_; }
    void vector_get(coord3* vector) const { *vector = vector_; }
    void vector_set(const coord3* vector) { vector_ = *vector; }
    void previous_vector_get(coord3* vector) const { *vector = previous_vector_; }
    void vector_color_get(gm_color_type* color) const { *color = vector_color_; }
    void vector_color_set(const gm_color_type* color) { vector_color_ = *color; }
    void set_as_active_sphere(unsigned char active) { active_sphere_ = active; }
    uint8_t is_active_sphere() const { return active_sphere_; }
    // The mouse point of the last message sent with a non-zero argument. A message's
    // argument is 32 bits wide, too narrow for the point's address, so a lifted point is
    // reported as 1 and read here; 0 still means the point could not be lifted.
    void message_point_get(gm_2d_point_type* point) const { *point = message_point_; }

    // The sphere sits in the top-right square of the bounds.
    void sphere_dimensions_get(int16_t* h, int16_t* v, int16_t* radius);
    // Lifts a point of the screen plane onto the unit sphere; always 1.
    static uint8_t sphere_from_screen_f(coord3* out, const sph_coord2_type* in, unsigned char far);
    // Lifts a mouse point; 0 (out untouched) when the sphere has no size.
    uint8_t sphere_from_mouse_position_f(coord3* out, const gm_2d_point_type* point, unsigned char far);

    void draw() override;
    void activate() override;
    void deactivate() override;
    int32_t mouse_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;

private:
    // Lifts the point; on success the vector becomes it (when `take`) and the message
    // goes out with 1, else with 0.
    void lift_and_send(gm_2d_point_type* point, int32_t message, bool take);

    uint8_t far_hemisphere_;
    coord3 vector_;
    coord3 previous_vector_;
    gm_color_type vector_color_;
    uint8_t active_sphere_;
    gm_2d_point_type message_point_;
};
