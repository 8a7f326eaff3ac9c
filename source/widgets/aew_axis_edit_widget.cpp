/*
 * Edits one bounded number with a dial, a text field and a stepper, next to a lock icon and a
 * small axis display. The dial holds the value that the getters report; the field shows it as text
 * and keeps its own copy of the limits, which clamps typed and stepped input. Child messages
 * arrive in childs_message_f, whose handlers bring dial and field into step before telling the
 * parent, so a parent that reads the value on a message gets the new one. Locking parks value and
 * limits in saved members and zeroes the dial until unlocking.
 */
#include "aew_axis_edit_widget.h"

#include <cstring>

#include "anw_angle_widget.h"
#include "axd_axis_display.h"
#include "bdv_border_view.h"
#include "em_error_mgr.h"
#include "fte_number_fields.h"
#include "smc_small_controls.h"
#include "st_strings.h"
#include "udc_up_down_control.h"

namespace {

constexpr int16_t kTextFont = 1;
constexpr int16_t kTextSize = 9;
// The field shows values with one decimal; stepping shows two.
constexpr int16_t kDigits = 1;
// One decimal cannot show the 0.25 that step_ starts with, hence two while stepping.
constexpr int16_t kStepDigits = 2;

// The field's rectangle follows from the text field's border inset (-2) and focus
// ring (4): d = -6; top d - 16, left 3 - d, bottom d - 3, right clear of the stepper.
constexpr int16_t kFieldInset = -2 - 4;
// With d = -6 the field gets top -22, left 9 and bottom -9, so it is 13 high; kDialBottom becomes
// -22 - 6 + 4 = -24, two above the field.
constexpr int16_t kFieldTop = kFieldInset - 16;
constexpr int16_t kFieldLeft = 3 - kFieldInset;
constexpr int16_t kFieldBottom = kFieldInset - 3;
constexpr int16_t kFieldRight = -(13 + 5 + 5);
// The dial ends just above the field.
constexpr int16_t kDialBottom = kFieldTop + kFieldInset + 4;

// Indexed by axis number: 0 red, 1 green, 2 blue, each at the full 16-bit intensity.
const gm_color_type kAxisColours[3] = {{65535, 0, 0, 0}, {0, 65535, 0, 0}, {0, 0, 65535, 0}};

} // namespace

// Returns null on failure, with the half-made widget already disposed. The error manager is asked
// as well as the init result, so an error that was only recorded there also counts as failure.
aew_axis_edit_widget* aew_axis_edit_widget::aew_axis_edit_widget_create_f(ve_view_class* parent, int16_t id,
                                                                          int16_t top, int16_t left, int16_t bottom,
                                                                          int16_t right, const char* title,
                                                                          const gm_color_type& colour, int16_t axis)
{
    auto* widget = new aew_axis_edit_widget;
    if (widget->aew_axis_edit_widget_init_e(parent, id, top, left, bottom, right, title, colour, axis) ||
        em_error_occurred_f()) {
        widget->dispose();
        return nullptr;
    }
    return widget;
}

aew_axis_edit_widget* aew_axis_edit_widget::axis_edit_widget_create_from_template_f(
    ven_view_enclosure_class* enclosure, int16_t item, int16_t axis)
{
    gm_2d_rect_type r;
    char title[AEW_TITLE_SIZE + 1] = {};
    if (!enclosure->template_item_bounds_get_f(item, &r)) return nullptr;
    if (!enclosure->template_item_title_get_f(item, title)) return nullptr;
    // An axis outside 0 to 2 takes the first colour, which keeps the table index in range; the
    // axis number itself is passed on unchanged.
    const gm_color_type colour = kAxisColours[axis >= 0 && axis < 3 ? axis : 0];
    return aew_axis_edit_widget_create_f(enclosure, item, r.top, r.left, r.bottom, r.right, title, colour, axis);
}

// Follows the _e convention: true means failure. create_e reads colour_, axis_ and title_, so they
// are stored before the panel is initialised.
bool aew_axis_edit_widget::aew_axis_edit_widget_init_e(ve_view_class* parent, int16_t id, int16_t top,
                                                       int16_t left, int16_t bottom, int16_t right, const char* title,
                                                       const gm_color_type& colour, int16_t axis)
{
    locked_ = 0;
    step_ = 0.25f;
    colour_ = colour;
    axis_ = axis;
    st_str_copy_f(title_, title ? title : "", AEW_TITLE_SIZE);
    return init_panel_e(parent, id, AEW_VIEW_KIND, top, left, bottom, right, nullptr);
}

// Builds the children and returns true at the first one that fails. Children made later are still
// null then, which is why the other methods test their pointers.
bool aew_axis_edit_widget::create_e()
{
    text_font_set(kTextFont);
    text_size_set(kTextSize);
    const int16_t h = height_get_f();
    lock_icon_ = siv_small_icon_view::small_icon_view_create_f(this, AEW_CHILD_LOCK, 15, -17, 26, -5, AEW_ICON_LOCK,
                                                               1, 0);
    if (!lock_icon_) return true;
    stepper_ = udc_up_down_control_class::up_down_control_create_f(this, AEW_CHILD_STEPPER, -28, -18, -5, -5);
    if (!stepper_) return true;
    field_ = fte_float_edit_view_class::float_edit_view_create_f(this, AEW_CHILD_FIELD, kFieldTop, kFieldLeft,
                                                                 kFieldBottom, kFieldRight, "", 1);
    if (!field_) return true;
    axis_display_ = axd_axis_display_class::axis_display_create_f(this, AEW_CHILD_AXIS, 18, 5, 36, 23, 1, axis_);
    if (!axis_display_) return true;
    // The right edge comes from the panel's height, not its width, so the dial keeps its
    // proportions in a wider panel: a height of 100 puts it at 86. A constructor returns no
    // result, so failure is read from the error manager, and dial_ is assigned only after that
    // check so that it never points to a disposed dial.
    auto* dial = new anw_angle_widget(this, AEW_CHILD_DIAL, 14, 23, kDialBottom, int16_t(h - 14));
    if (em_error_occurred_f()) {
        dial->dispose();
        return true;
    }
    dial_ = dial;
    dial_->angle_bar_colour_set(colour_);
    border_ = bdv_border_view::create_border_view_f(this, AEW_CHILD_BORDER, 6, 2, -2, -2, title_);
    if (!border_) return true;
    field_show(dial_->float_value_get_f(), kDigits);
    return em_error_occurred_f();
}

void aew_axis_edit_widget::field_show(float value, int16_t digits)
{
    if (field_) field_->float_set(value, digits);
}

float aew_axis_edit_widget::float_value_get_f() { return dial_ ? dial_->float_value_get_f() : 0; }
float aew_axis_edit_widget::float_min_get_f() { return dial_ ? dial_->float_min_get_f() : 0; }
float aew_axis_edit_widget::float_max_get_f() { return dial_ ? dial_->float_max_get_f() : 0; }

// Clamps to the dial's limits and sends the parent no message. With limits -90 and 90, a value of
// 120 is stored and shown as 90. The minimum is tested last, so it wins if the limits are crossed.
void aew_axis_edit_widget::float_value_set(float value)
{
    if (!dial_) return;
    if (value > dial_->float_max_get_f()) value = dial_->float_max_get_f();
    if (value < dial_->float_min_get_f()) value = dial_->float_min_get_f();
    dial_->float_value_set(value);
    field_show(value, kDigits);
}

// The limit goes to both children because float_value_set clamps against the dial's, while typing
// and stepping clamp against the field's.
void aew_axis_edit_widget::float_min_set(float value)
{
    if (dial_) dial_->float_min_set(value);
    if (field_) field_->float_min_set(value);
}

void aew_axis_edit_widget::float_max_set(float value)
{
    if (dial_) dial_->float_max_set(value);
    if (field_) field_->float_max_set(value);
}

void aew_axis_edit_widget::reference_axis_set(const coord3& vector)
{
    if (axis_display_) axis_display_->axis_set(vector);
}

void aew_axis_edit_widget::axis_colour_set(const gm_color_type& colour)
{
    if (axis_display_) axis_display_->axis_color_set(colour);
}

void aew_axis_edit_widget::axis_transforms_set(const quaternion& rotation)
{
    if (axis_display_) axis_display_->transforms_set(rotation);
}

void aew_axis_edit_widget::enable_limits()
{
    if (dial_) dial_->enable_limits();
}

void aew_axis_edit_widget::disable_limits()
{
    if (dial_) dial_->disable_limits();
}

// While locked, messages from dial, field and stepper are dropped; the lock icon is still heard,
// since it is the way back.
int32_t aew_axis_edit_widget::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    if (!child) return 0;
    switch (child_relative_id_get_f(child->id_get_f())) {
    case AEW_CHILD_DIAL:
        if (!locked_) dial_message(message, argument);
        break;
    case AEW_CHILD_FIELD:
        if (!locked_) field_edited();
        break;
    case AEW_CHILD_STEPPER:
        if (!locked_) stepper_message(message, argument);
        break;
    case AEW_CHILD_LOCK:
        // lock() and unlock() look at the flag themselves, so they decide on it first.
        if (argument)
            lock();
        else
            unlock();
        // Sent after the switch, so the parent receives the new state.
        parent_message_send_f(AEW_MESSAGE_LOCK, locked_);
        break;
    default:
        break;
    }
    return 0;
}

// While a limit is being dragged the field shows that limit instead of the value. The end message
// puts the value back and copies the finished limit to the field. Messages not listed here return
// early and are not forwarded.
void aew_axis_edit_widget::dial_message(int32_t message, int32_t argument)
{
    const float value = dial_->float_value_get_f();
    const float max = dial_->float_max_get_f();
    const float min = dial_->float_min_get_f();
    switch (message) {
    case ANW_MESSAGE_MIN_BEGIN:
    case ANW_MESSAGE_MIN_STEP: field_show(min, kDigits); break;
    case ANW_MESSAGE_MIN_END:
        field_show(value, kDigits);
        field_->float_min_set(min);
        break;
    case ANW_MESSAGE_MAX_BEGIN:
    case ANW_MESSAGE_MAX_STEP: field_show(max, kDigits); break;
    case ANW_MESSAGE_MAX_END:
        field_show(value, kDigits);
        field_->float_max_set(max);
        break;
    case ANW_MESSAGE_VALUE_BEGIN:
    case ANW_MESSAGE_VALUE_STEP:
    case ANW_MESSAGE_VALUE_END: field_show(value, kDigits); break;
    default: return;
    }
    parent_message_send_f(message, argument);
}

void aew_axis_edit_widget::field_edited()
{
    float v = 0;
    field_->float_get_f(&v);
    const float lo = field_->float_min_get_f();
    const float hi = field_->float_max_get_f();
    // Orders the limits first, so a reversed pair still clamps: lo = 10 and hi = -10 give the
    // range -10 to 10.
    const float a = hi > lo ? lo : hi;
    const float b = hi > lo ? hi : lo;
    if (v < a) v = a;
    if (v > b) v = b;
    dial_->float_value_set(v);
    // An entry out of range is replaced by the limit it passed.
    if (v == lo || v == hi) field_show(v, kDigits);
    // A typed entry has no duration, so the full begin, step, end sequence is sent at once,
    // matching what a parent gets from a dial drag.
    parent_message_send_f(ANW_MESSAGE_VALUE_BEGIN, 0);
    parent_message_send_f(ANW_MESSAGE_VALUE_STEP, 0);
    parent_message_send_f(ANW_MESSAGE_VALUE_END, 0);
}

// Press and release become the begin and end messages around the steps. An argument of 1 or more
// steps up, anything else down; with a maximum of 90, a step of 0.25 from 89.9 stops at 90 instead
// of 90.15.
void aew_axis_edit_widget::stepper_message(int32_t message, int32_t argument)
{
    switch (message) {
    case UDC_MESSAGE_STEP: {
        float value = dial_->float_value_get_f();
        if (argument >= 1) {
            value += step_;
            if (value > field_->float_max_get_f()) value = field_->float_max_get_f();
        } else {
            value -= step_;
            if (value < field_->float_min_get_f()) value = field_->float_min_get_f();
        }
        dial_->float_value_set(value);
        field_show(value, kStepDigits);
        parent_message_send_f(ANW_MESSAGE_VALUE_STEP, 0);
        break;
    }
    case UDC_MESSAGE_PRESS: parent_message_send_f(ANW_MESSAGE_VALUE_BEGIN, 0); break;
    case UDC_MESSAGE_RELEASE: parent_message_send_f(ANW_MESSAGE_VALUE_END, 0); break;
    default: break;
    }
}

// Saves the dial's state before zeroing it, and only on the change to locked, so a second call
// cannot overwrite the saved numbers with zeros. The field's own limits are left alone.
void aew_axis_edit_widget::lock()
{
    if (!locked_ && dial_) {
        locked_ = 1;
        saved_value_ = dial_->float_value_get_f();
        saved_max_ = dial_->float_max_get_f();
        saved_min_ = dial_->float_min_get_f();
        dial_->float_value_set(0);
        dial_->float_max_set(0);
        dial_->float_min_set(0);
        field_show(0, kDigits);
        if (lock_icon_) lock_icon_->value_change(1);
    }
    // This disables the lock icon along with the rest, so the icon must be enabled again
    // afterwards or the user could not unlock.
    enable_change(0);
    if (lock_icon_) lock_icon_->enable_change(1);
}

// The saved members hold meaningful numbers only while locked_ is set, hence the test before
// restoring them.
void aew_axis_edit_widget::unlock()
{
    if (locked_ && dial_) {
        locked_ = 0;
        if (lock_icon_) lock_icon_->value_change(0);
        dial_->float_value_set(saved_value_);
        dial_->float_max_set(saved_max_);
        dial_->float_min_set(saved_min_);
        field_show(saved_value_, kDigits);
    }
    enable_change(1);
}

// The axis display is hidden rather than disabled, and the field is blanked. Nothing is lost by
// that, because enabling writes the text again from the dial's value.
void aew_axis_edit_widget::enable_change(unsigned char enable)
{
    if (border_) border_->enable_change(enable);
    if (dial_) dial_->enable_change(enable);
    if (field_) field_->enable_change(enable);
    if (stepper_) stepper_->enable_change(enable);
    if (lock_icon_) lock_icon_->enable_change(enable);
    if (enable) {
        if (axis_display_) axis_display_->show();
        if (dial_) field_show(dial_->float_value_get_f(), kDigits);
    } else {
        if (axis_display_) axis_display_->hide();
        char blank[] = " ";
        if (field_) field_->string_set_e(blank);
    }
}

void aew_axis_edit_widget::hide()
{
    ve_view_class* children[] = {dial_, field_, stepper_, lock_icon_, border_, axis_display_};
    for (ve_view_class* child : children)
        if (child) child->hide();
    pnl_panel_class::hide();
}

void aew_axis_edit_widget::show()
{
    ve_view_class* children[] = {dial_, field_, stepper_, lock_icon_, border_, axis_display_};
    for (ve_view_class* child : children)
        if (child) child->show();
    pnl_panel_class::show();
}

void aew_axis_edit_widget::resize()
{
    pnl_panel_class::resize();
    if (lock_icon_) lock_icon_->update(1);
    if (axis_display_) axis_display_->update(1);
}

// Calls ve_view_class directly, bypassing the immediate base pnl_panel_class.
void aew_axis_edit_widget::bounds_calc()
{
    ve_view_class::bounds_calc();
}
