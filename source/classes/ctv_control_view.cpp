/*
 * Keeps one number in two forms, a whole value and a float in user units, with the whole value as
 * the master. Setting the float converts it to a whole value, and value_set then derives the float
 * again, so both end on the same step. The _set methods store without drawing themselves, while
 * the _change methods store and then redraw.
 */
#include "ctv_control_view.h"

#include "em_error_mgr.h"

bool ctv_control_view::control_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                           int16_t bottom, int16_t right, const char* title, int32_t value)
{
    if (init_view_item_e(parent, id, CTV_VIEW_KIND, top, left, bottom, right, 0, title)) return true;
    value_ = value;
    max_ = 0;
    min_ = 0;
    float_value_ = 0.0f;
    float_max_ = 1.0f;
    float_min_ = 0.0f;
    repeat_ = 0;
    return em_error_occurred_f();
}

uint8_t ctv_control_view::click_f(gm_2d_point_type*, int32_t, int32_t)
{
    if (!enable_get_f() || !visable_f()) return 0;
    parent_message_send_f(value_get_f(), 0);
    return 1;
}

int32_t ctv_control_view::value_get_f()
{
    return value_;
}

void ctv_control_view::float_value_from_long(int32_t value)
{
    // A range still at 0..0, as after creation, would divide by zero here. Otherwise value 25 of
    // maximum 100 over floats 0..1 gives 0.25.
    if (max_ == 0) {
        float_value_ = 0.0f;
        return;
    }
    float_value_ = float_min_ + (float(value) / float(max_)) * (float_max_ - float_min_);
}

void ctv_control_view::value_set(int32_t value)
{
    value_ = value;
    float_value_from_long(value);
}

void ctv_control_view::value_change(int32_t value)
{
    value_set(value);
    update(1);
}

void ctv_control_view::value_increment(int32_t delta)
{
    value_change(value_get_f() + delta);
}

int32_t ctv_control_view::min_get_f()
{
    return min_;
}

int32_t ctv_control_view::max_get_f()
{
    return max_;
}

void ctv_control_view::min_set(int32_t min)
{
    min_ = min;
}

void ctv_control_view::max_set(int32_t max)
{
    max_ = max;
}

void ctv_control_view::range_change(int32_t min, int32_t max)
{
    // The maximum goes in before the value because value_set scales the float by it.
    max_set(max);
    min_set(min);
    value_set(min);
    update(1);
}

void ctv_control_view::max_increment(int32_t delta)
{
    max_set(max_get_f() + delta);
}

float ctv_control_view::float_value_get_f()
{
    // max_set and the float limits leave the stored float as it was, so it is derived afresh on
    // reading.
    float_value_from_long(value_get_f());
    return float_value_;
}

void ctv_control_view::float_value_set(float value)
{
    // Stored before the limits are widened: float_max_set and float_min_set compare with this
    // field, and finding it equal to the new limit they do not call back into this method.
    float_value_ = value;
    if (value > float_max_) float_max_set(value);
    else if (value < float_min_) float_min_set(value);
    const float d = float_max_ - float_min_;
    if (d == 0.0f) {
        value_set(0);
        return;
    }
    const int32_t min = min_get_f(), max = max_get_f();
    // The cast drops the fraction: 0.5 over floats 0..1 and range 0..3 gives 1.5, stored as 1, and
    // value_set then turns the float into about 0.333.
    value_set(int32_t(float(min) + (value - float_min_) / d * float(max - min)));
}

void ctv_control_view::float_value_change(float value)
{
    float_value_set(value);
    update(1);
}

void ctv_control_view::float_min_set(float value)
{
    float_min_ = value;
    if (value > float_value_) float_value_change(value);
}

void ctv_control_view::float_max_set(float value)
{
    float_max_ = value;
    if (value < float_value_) float_value_change(value);
}
