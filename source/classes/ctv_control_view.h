// The value control view: the base of every item that shows and changes one number
// (sliders, scroll bars, buttons, check boxes, pop-up menus, indicator bars). It keeps
// a 32-bit value over a 32-bit range and, beside it, the same value in user units over
// a float range, so that a control can be driven in user units while it works in
// whole numbers. A click on a bare value control reports its value to the parent.
#pragma once

#include <cstdint>

#include "vic_view_item_class.h"

constexpr int16_t CTV_VIEW_KIND = 100;

class ctv_control_view : public vic_view_item_class {
public:
    // Initialises the item (kind 100, no user data) and the fields: value as given,
    // range 0..0, float value 0, float range 0..1, no repeat. Whether an error is pending.
    bool control_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                             int16_t right, const char* title, int32_t value);

    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;

    // ---- value operations ----
    int32_t value_get_f() override;
    // Stores the value and recomputes the float value; no redraw.
    void value_set(int32_t value) override;
    // value_set, then a redraw.
    virtual void value_change(int32_t value);
    virtual void value_increment(int32_t delta);
    virtual int32_t min_get_f();
    virtual int32_t max_get_f();
    virtual void min_set(int32_t min);
    virtual void max_set(int32_t max);
    // Maximum, minimum, value = minimum, then one redraw.
    virtual void range_change(int32_t min, int32_t max);

    // ---- the float view ----
    float float_value_get_f();
    void float_value_set(float value);
    void float_value_change(float value);
    float float_min_get_f() const { return float_min_; }
    float float_max_get_f() const { return float_max_; }
    void float_min_set(float value);
    void float_max_set(float value);
    void max_increment(int32_t delta);
    uint8_t repeat_get_f() const { return repeat_; }
    void repeat_set(uint8_t repeat) { repeat_ = repeat; }

protected:
    // The long-to-float map over 0..max.
    void float_value_from_long(int32_t value);

    int32_t value_;
    int32_t max_;
    int32_t min_;
    float float_value_;
    float float_max_;
    float float_min_;
    uint8_t repeat_;
};
