// The angle dial: one angle and its allowed range on a circle. An arc runs from the
// lower to the upper limit with a small disc at each limit, and a bar from the centre
// points at the angle. Dragging the bar changes the angle; with the limit handles
// enabled, dragging a disc changes that limit. Angles are degrees in [-180, 180]: 0
// points straight down, 90 right, -90 left and +-180 up.
//
// Messages to the parent (message, argument): 0/1/2 a lower-limit drag starts (the
// minimum, truncated), steps (the mouse point packed as v << 16 | h) and ends (the
// minimum); 3/4/5 the same for the upper limit; 6/7/8 the same for the bar (the value).
#pragma once

#include <cstdint>

#include "ctv_control_view.h"

enum : int32_t {
    ANW_MESSAGE_MIN_BEGIN = 0,
    ANW_MESSAGE_MIN_STEP = 1,
    ANW_MESSAGE_MIN_END = 2,
    ANW_MESSAGE_MAX_BEGIN = 3,
    ANW_MESSAGE_MAX_STEP = 4,
    ANW_MESSAGE_MAX_END = 5,
    ANW_MESSAGE_VALUE_BEGIN = 6,
    ANW_MESSAGE_VALUE_STEP = 7,
    ANW_MESSAGE_VALUE_END = 8,
};

// A mouse point as a message argument.
inline int32_t anw_point_argument(const gm_2d_point_type& p)
{
    return int32_t((uint32_t(uint16_t(p.y)) << 16) | uint16_t(p.x));
}

class anw_angle_widget : public ctv_control_view {
public:
    // Not yet initialised; the constructor with bounds does that.
    anw_angle_widget() = default;
    // A dial over [-90, 90] at 0 with its handles disabled; test em_error_occurred_f
    // afterwards and dispose the dial when it failed.
    anw_angle_widget(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom, int16_t right);

    void draw() override;
    void activate() override;
    void deactivate() override;
    // Always handled; a disabled dial does nothing.
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    void resize() override;

    virtual float float_value_get_f() { return value_deg_; }
    virtual float float_min_get_f() { return min_deg_; }
    virtual float float_max_get_f() { return max_deg_; }
    // The value clamped into [minimum, maximum]; redraws.
    virtual void float_value_set(float value);
    // Reduced modulo 360 and pinned to [-180, 180]; a minimum carried past 180 or a
    // maximum carried past -180 pins at the end it crossed (by the last limit set on
    // any dial), otherwise the limit stops at the other one. The value follows.
    virtual void float_min_set(float value);
    virtual void float_max_set(float value);

    void angle_bar_colour_set(const gm_color_type& colour) { bar_colour_ = colour; }
    void angle_arc_colour_set(const gm_color_type& colour) { arc_colour_ = colour; }
    void enable_limits();
    void disable_limits();
    uint8_t limits_enabled_get_f() const { return handles_enabled_; }

    // Geometry: the point of an angle on the dial's circle, and the angle of a point.
    gm_2d_point_type angle_point_get(float degrees) const;
    float point_angle_get_f(const gm_2d_point_type& point) const;
    int16_t radius_get_f() const { return radius_; }
    gm_2d_point_type centre_get() const { return gm_2d_point_type{centre_v_, centre_h_}; }

    // One drag as its three steps; click_f runs them over the mouse.
    enum class Drag { none, minimum, maximum, bar };
    // Which drag a press at the point starts (the upper handle wins where both hit).
    Drag drag_kind_at(gm_2d_point_type* point);
    void drag_begin(Drag drag);
    void drag_step(Drag drag, const gm_2d_point_type& point);
    void drag_end(Drag drag);

    // The last limits set on any dial (program-wide), back to 1 and -1 (tests).
    static void shared_limits_test_reset();
    static float last_max_get_f();
    static float last_min_get_f();

private:
    int16_t centre_v_ = 0;
    int16_t centre_h_ = 0;
    int16_t radius_ = 0;
    int16_t handle_radius_ = 3;
    gm_color_type bar_colour_{65535, 0, 0, 0};
    gm_color_type arc_colour_{0, 0, 0, 0};
    gm_color_type disabled_colour_{32768, 32768, 32768, 0};
    int16_t bar_width_ = 2;
    float value_deg_ = 0;
    float max_deg_ = 0;
    float min_deg_ = 0;
    float saved_value_ = 0;
    float saved_max_ = 0;
    float saved_min_ = 0;
    uint8_t handles_enabled_ = 0;
};
