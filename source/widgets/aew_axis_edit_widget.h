// The axis edit widget: a small panel that edits one rotation axis of a joint, an
// angle in degrees between a lower and an upper limit. It holds an angle dial, a
// number field with a stepper, a lock toggle, a small display of the axis in 3D and a
// titled border. It stores nothing in any record: it shows the values it is given and
// tells its parent what the user changed.
//
// Messages to the parent (message, argument): 0/1/2 a lower-limit drag on the dial
// starts (the limit, truncated), steps (the mouse point) and ends (the limit); 3/4/5
// the same for the upper limit; 6/7/8 a change of the value starts, goes on and ends
// (from the dial its value truncated, resp. the mouse point; from the field or the
// stepper 0); 9 the lock was toggled (the new locked flag). While locked the dial, the
// field and the stepper send nothing.
#pragma once

#include <cstdint>

#include "pnl_panel.h"
#include "qt_types.h"

class anw_angle_widget;
class fte_float_edit_view_class;
class udc_up_down_control_class;
class siv_small_icon_view;
class bdv_border_view;
class axd_axis_display_class;
class ven_view_enclosure_class;

constexpr int16_t AEW_VIEW_KIND = 29;
constexpr int32_t AEW_MESSAGE_LOCK = 9;
// The lock toggle's icons: unlocked, then locked.
constexpr int16_t AEW_ICON_LOCK = 1100;
constexpr int32_t AEW_TITLE_SIZE = 256;

// Children by their id inside the panel.
enum : int32_t {
    AEW_CHILD_DIAL = 0,
    AEW_CHILD_FIELD = 1,
    AEW_CHILD_STEPPER = 2,
    AEW_CHILD_LOCK = 3,
    AEW_CHILD_BORDER = 4,
    AEW_CHILD_AXIS = 5,
};

class aew_axis_edit_widget : public pnl_panel_class {
public:
    // Null (nothing left behind) when it could not be made.
    static aew_axis_edit_widget* aew_axis_edit_widget_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                               int16_t left, int16_t bottom, int16_t right,
                                                               const char* title, const gm_color_type& colour,
                                                               int16_t axis);
    // Title and bounds from the enclosure's template item; colour red, green or blue by
    // the axis. Null when the item has no bounds or no text.
    static aew_axis_edit_widget* axis_edit_widget_create_from_template_f(ven_view_enclosure_class* enclosure,
                                                                         int16_t item, int16_t axis);
    bool aew_axis_edit_widget_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                                     int16_t right, const char* title, const gm_color_type& colour, int16_t axis);

    // The lock slots mean that the axis is locked: the dial goes to 0 and the widget
    // is disabled but for the lock; unlocking restores what the dial held.
    void lock() override;
    void unlock() override;
    void hide() override;
    void show() override;
    void bounds_calc() override;
    void enable_change(unsigned char enable) override;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    void resize() override;
    bool create_e() override;

    // Values in degrees.
    float float_value_get_f();
    float float_min_get_f();
    float float_max_get_f();
    // Clamped to the dial's range, shown in the field.
    void float_value_set(float value);
    // The dial's limit by the dial's rules; the field accepts up to `value` unchanged.
    void float_min_set(float value);
    void float_max_set(float value);
    void reference_axis_set(const coord3& vector);
    void axis_colour_set(const gm_color_type& colour);
    void axis_transforms_set(const quaternion& rotation);
    void enable_limits();
    void disable_limits();
    int16_t axis() const { return axis_; }
    uint8_t locked_get_f() const { return locked_; }

    anw_angle_widget* dial_get_f() const { return dial_; }
    fte_float_edit_view_class* field_get_f() const { return field_; }
    udc_up_down_control_class* stepper_get_f() const { return stepper_; }
    siv_small_icon_view* lock_icon_get_f() const { return lock_icon_; }
    axd_axis_display_class* axis_display_get_f() const { return axis_display_; }

private:
    void dial_message(int32_t message, int32_t argument);
    void field_edited();
    void stepper_message(int32_t message, int32_t argument);
    void field_show(float value, int16_t digits);

    anw_angle_widget* dial_ = nullptr;
    fte_float_edit_view_class* field_ = nullptr;
    udc_up_down_control_class* stepper_ = nullptr;
    siv_small_icon_view* lock_icon_ = nullptr;
    bdv_border_view* border_ = nullptr;
    axd_axis_display_class* axis_display_ = nullptr;
    gm_color_type colour_{0, 0, 0, 0};
    uint8_t locked_ = 0;
    float saved_value_ = 0;
    float saved_max_ = 0;
    float saved_min_ = 0;
    float step_ = 0.25f;
    char title_[AEW_TITLE_SIZE] = {};
    int16_t axis_ = 0;
};
