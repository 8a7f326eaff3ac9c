/*
 * Joins a view to a control of the window layer, so that the view's calls for showing, activating,
 * sizing and values reach both. The control is made in control_init_e and released in dispose; in
 * between, control_ may be 0, and the methods then skip the control or fall back on the base view.
 * Values are 32 bits in the view but 16 in the control, and value_scale_ converts between them.
 * The end of the code is a separate part: functions that make the right view for a dialog template
 * item, reached through veh_hooks.
 */
#include "ctl_control_class.h"

#include <cstring>
#include <string>

#include "btn_button.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "veh_view_hooks.h"
#include "pl_controls.h"
#include "st_strings.h"
#include "txv_text_view.h"
#include "dgt_dialog_template.h"
#include "ven_view_enclosure.h"

namespace {

// Keeps the low 16 bits without clamping: 40000 becomes -25536. Larger numbers therefore have to
// be divided by the scale first.
int16_t ctl_cut16(int32_t value)
{
    return int16_t(value);
}

pl::Rect ctl_to_pl(const gm_2d_rect_type& r)
{
    return pl::Rect{r.top, r.left, r.bottom, r.right};
}

} // namespace

bool ctl_control_class::appearance_f()
{
    return en_appearance_version > 0;
}

// Returns true on failure. A view that is in no window gets no control, and that alone is not an
// error: the result then depends only on the error stack.
bool ctl_control_class::control_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                       int16_t bottom, int16_t right, const char* title, int16_t procedure,
                                       int32_t value, int32_t minimum, int32_t maximum, int32_t reference)
{
    // Both fields are set before the base init, so that a view which fails early can still go
    // through dispose and the value methods.
    value_scale_ = 1;
    control_ = 0;
    if (control_view_init_e(parent, id, top, left, bottom, right, title, value)) return true;
    const int32_t window = window_id_find_f();
    if (window <= 0) return em_error_occurred_f();
    gm_2d_rect_type r = bounds_;
    r.top = int16_t(r.top + 1);
    control_ = pl::control_create(window, ctl_to_pl(r), std::string(), visable_get_f() != 0, ctl_cut16(value),
                                  ctl_cut16(minimum), ctl_cut16(maximum), procedure, reference);
    if (!control_) return em_error_occurred_f();
    // Replaces the reference passed at creation with the view's address, which lets an action
    // procedure that is given only the control find its view.
    pl::control_reference_set(control_, reinterpret_cast<intptr_t>(this));
    if (title && title[0]) pl::control_title_set(control_, title);
    return em_error_occurred_f();
}

// The control goes before the base view does, and the zero keeps a second call from releasing it
// twice.
void ctl_control_class::dispose()
{
    if (control_) pl::control_dispose(control_);
    control_ = 0;
    ctv_control_view::dispose();
}

void ctl_control_class::clear(gm_2d_rect_type* rect)
{
    ctv_control_view::clear(rect);
}

void ctl_control_class::update(unsigned char)
{
    // The control draws straight into its window, never into an off-screen copy.
    ctv_control_view::update(0);
}

void ctl_control_class::draw()
{
    if (control_ && visable_f()) pl::control_draw(control_);
}

// The parent clears and touches the area the control covered, so that what lies under it is drawn
// again. The rectangle is taken before the base view is hidden.
void ctl_control_class::hide()
{
    if (control_) pl::control_hide(control_);
    if (ve_view_class* parent = parent_get_f()) {
        gm_2d_rect_type r;
        clip_rect_get(&r);
        parent->clear(&r);
        parent->touch(&r);
    }
    ctv_control_view::hide();
}

void ctl_control_class::show()
{
    if (control_) {
        // activate skips hidden views, so a control whose view became active while hidden is
        // caught up here, before it shows.
        if (active_get_f() && !pl::control_active(control_)) pl::control_activate(control_);
        pl::control_show(control_);
    }
    ctv_control_view::show();
}

// A disabled view becomes active without its control looking so; enable_change lights the control
// later, once the view is enabled.
void ctl_control_class::activate()
{
    ven_view_enclosure_class::activate();
    if (!control_ || !visable_f()) return;
    if (appearance_f() && enable_get_f()) pl::control_activate(control_);
    if (enable_get_f()) pl::control_hilite(control_, pl::control_hilite_none);
}

void ctl_control_class::deactivate()
{
    ven_view_enclosure_class::deactivate();
    if (!control_ || !visable_f()) return;
    if (appearance_f()) pl::control_deactivate(control_);
    pl::control_hilite(control_, pl::control_hilite_inactive);
}

// Only tracks the pointer and reports whether it was released on a part. It changes no value and
// sends no message; that is left to the subclasses.
uint8_t ctl_control_class::click_f(gm_2d_point_type* point, int32_t, int32_t)
{
    if (!control_) return 0;
    if (!visable_f() || !enable_get_f() || !appearance_f()) return 0;
    const pl::Point p{point->y, point->x};
    if (pl::control_find_part(control_, p) == pl::control_part_none) return 0;
    return pl::control_track(control_, p, nullptr, nullptr) != pl::control_part_none ? 1 : 0;
}

void ctl_control_class::enable_change(unsigned char enable)
{
    // Compares with the old state, so the base method, which takes the new one, has to come last.
    if (control_ && enable != enable_get_f()) {
        // Enabling a control in an inactive view leaves it dimmed; activate lights it later.
        const bool on = enable && active_get_f();
        if (appearance_f()) {
            if (on) {
                pl::control_activate(control_);
                pl::control_hilite(control_, pl::control_hilite_none);
            } else {
                pl::control_deactivate(control_);
            }
        } else {
            pl::control_hilite(control_, on ? pl::control_hilite_none : pl::control_hilite_inactive);
        }
    }
    ctv_control_view::enable_change(enable);
}

void ctl_control_class::resize()
{
    if (!control_) {
        ctv_control_view::resize();
        return;
    }
    // The old area is touched before the base method changes it, so the place the control leaves
    // is redrawn as well.
    if (visable_f()) touch(nullptr);
    ctv_control_view::resize();
    bounds_calc();
    pl::control_move(control_, bounds_.left, bounds_.top);
    pl::control_size(control_, int16_t(bounds_.right - bounds_.left), int16_t(bounds_.bottom - bounds_.top));
}

// Whatever the scale divided away is lost: with a scale of 4, setting 100003 stores 25000 and
// reads back as 100000.
int32_t ctl_control_class::value_get_f()
{
    if (!control_) return ctv_control_view::value_get_f();
    return int32_t(pl::control_value(control_)) * value_scale_;
}

void ctl_control_class::value_set(int32_t value)
{
    if (!control_) {
        ctv_control_view::value_set(value);
        return;
    }
    pl::control_value_set(control_, ctl_cut16(value / value_scale_));
}

// Divides by the scale in force at the time, and max_set does not convert the minimum again. For a
// range beyond 32767, set the maximum first.
void ctl_control_class::min_set(int32_t min)
{
    if (min == min_get_f()) return;
    if (control_) pl::control_minimum_set(control_, ctl_cut16(min / value_scale_));
    ctv_control_view::min_set(min);
}

void ctl_control_class::max_set(int32_t max)
{
    if (max == max_get_f()) return;
    if (control_) {
        // A maximum of 100000 gives 100000 / 32767 + 1 = 4, so the control runs to 25000 and
        // values move in steps of 4. The scale changes before the new maximum is divided by it;
        // the control's current value is not converted.
        value_scale_ = max <= 32767 ? 1 : max / 32767 + 1;
        pl::control_maximum_set(control_, ctl_cut16(max / value_scale_));
    }
    ctv_control_view::max_set(max);
}

// `size` counts the terminator. Without a control the text comes back empty, and with a size of 0
// or less the buffer is not touched.
void ctl_control_class::string_get(char* text, int16_t size)
{
    if (size <= 0) return;
    text[0] = 0;
    if (!control_) return;
    const std::string title = pl::control_title(control_);
    // Cuts a long title at a whole UTF-8 character, so the copy may end a few bytes short of the
    // limit.
    const int32_t length = st_utf8_prefix_length(title.c_str(), size - 1);
    std::memcpy(text, title.data(), size_t(length));
    text[length] = 0;
}

// Null clears the title. True means that an error is waiting on the stack.
bool ctl_control_class::string_set_e(char* text)
{
    if (control_) pl::control_title_set(control_, text ? text : "");
    return em_error_occurred_f();
}

// ---------------------------------------------------------------------------------
// The view classes of template items

namespace {

// Answers 1 when a view was made. Buttons made here are plain; a default or cancel button comes
// from ctl_template_button_create, which takes the kind. A type without a view class is logged and
// answers 0.
uint8_t ctl_template_item_create(void* enclosure_object, int16_t type, int16_t item)
{
    auto* enclosure = static_cast<ven_view_enclosure_class*>(enclosure_object);
    switch (type) {
    case DGT_ITEM_BUTTON:
        return btn_button_class::button_create_from_template_f(enclosure, item, BTN_KIND_PLAIN, 0) ? 1 : 0;
    case DGT_ITEM_CHECK_BOX:
        return cbc_check_box_class::check_box_create_from_template_f(enclosure, item, 0) ? 1 : 0;
    case DGT_ITEM_RADIO_BUTTON:
        return rdb_radio_button_class::radio_button_create_from_template_f(enclosure, item, 0) ? 1 : 0;
    case DGT_ITEM_STATIC_TEXT:
        return txv_text_view::text_view_create_from_template_f(enclosure, item) ? 1 : 0;
    default:
        em_log_printf("Template %d item %d of type %d: no view class for it\n", int(enclosure->template_id_get_f()),
                      int(item), int(type));
        return 0;
    }
}

uint8_t ctl_template_button_create(void* enclosure_object, int16_t item, uint8_t kind)
{
    auto* enclosure = static_cast<ven_view_enclosure_class*>(enclosure_object);
    return btn_button_class::button_create_from_template_f(enclosure, item, kind, 0) ? 1 : 0;
}

} // namespace

// Passes plain function pointers, with the enclosure as an untyped pointer, so code using the
// hooks need not know the button and text classes. What it passes must be a
// ven_view_enclosure_class, since both functions cast it back unchecked.
void ctl_template_hooks_install()
{
    veh_hooks.template_item_create = ctl_template_item_create;
    veh_hooks.template_button_create = ctl_template_button_create;
}
