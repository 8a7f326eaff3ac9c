/*
 * Builds the three kinds of button on top of ctl_control_class, which owns the window layer's
 * control. The create functions all end in an init method and btn_finish, so a caller gets either
 * a finished view or null. Template and indexed-string variants only gather bounds and title
 * before calling the plain create function. Clicks and keys end in parent_message_send_f, and
 * check boxes and radio buttons store their new value before that message goes out. Push buttons
 * also keep a kind, which decides the keys they take and whether their bounds make room for a
 * ring.
 */
#include "btn_button.h"

#include "em_error_mgr.h"
#include "en_environment.h"
#include "pl_controls.h"
#include "pl_graphics.h"
#include "st_strings.h"
#include "ut_utilities.h"
#include "ven_view_enclosure.h"
#include "vwc_view_window.h"
#include "vw_view_window.h"

namespace {

// Character codes that the key method compares with; Return and the keypad's Enter arrive as
// different characters, 13 and 3.
constexpr int32_t kBtnReturn = 13;
constexpr int32_t kBtnEnter = 3;
constexpr int32_t kBtnEscape = 27;
constexpr int32_t kBtnPeriod = '.';
// Room for the default ring around a default button.
constexpr int16_t kBtnRing = 4;

// Buttons of document and modal windows are push buttons; those of floating windows
// small bevel buttons.
int16_t btn_procedure_f(ve_view_class* parent, uint8_t window_font)
{
    // A null parent, or one whose root is no vwc_view_window_class, counts as a document window
    // and so gets the push button.
    int16_t layer = VW_WINDOW_LAYER_DOCUMENT;
    if (parent)
        if (auto* window = dynamic_cast<vwc_view_window_class*>(parent->root_get_f()))
            layer = window->window_layer_get_f();
    const bool plain = layer == VW_WINDOW_LAYER_DOCUMENT || layer == VW_WINDOW_LAYER_MODAL;
    // The procedure number is a base of 0 or 32 plus 8 for the window font, so a button in a
    // floating window that uses the window font gets 40.
    return int16_t((plain ? 0 : 32) + (window_font ? 8 : 0));
}

// Runs while a repeating button is being tracked. Calls for another part send nothing. The view is
// found through the control's reference, which control_init_e sets to the view's own address.
void btn_button_action_proc_pas(int32_t control, int16_t part, void*)
{
    if (part != pl::control_part_button) return;
    auto* view = reinterpret_cast<ve_view_class*>(pl::control_reference(control));
    if (view) view->parent_message_send_f(0, 0);
}

// The init methods return true on failure, and an error may also wait on the error stack; either
// one disposes the half-made view through its own dispose, which releases the control too.
template <class T>
T* btn_finish(T* view, bool failed)
{
    if (failed || em_error_occurred_f()) {
        view->dispose();
        return nullptr;
    }
    return view;
}

} // namespace

// ---------------------------------------------------------------------------------
// Push button

btn_button_class* btn_button_class::button_create_f(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                    int16_t bottom, int16_t right, const char* title, uint8_t kind,
                                                    uint8_t window_font)
{
    auto* view = new btn_button_class;
    if (!view) return nullptr;
    return btn_finish(view, view->button_init_e(parent, id, top, left, bottom, right, title, kind, window_font));
}

// The enclosure serves both as the source of bounds and title and as the new button's parent. If
// either lookup fails, null is returned before a view is made.
btn_button_class* btn_button_class::button_create_from_template_f(ven_view_enclosure_class* enclosure, int16_t id,
                                                                  uint8_t kind, uint8_t window_font)
{
    gm_2d_rect_type r;
    char title[VIC_TITLE_SIZE + 1];
    if (!enclosure->template_item_bounds_get_f(id, &r) || !enclosure->template_item_title_get_f(id, title))
        return nullptr;
    return button_create_f(enclosure, id, r.top, r.left, r.bottom, r.right, title, kind, window_font);
}

btn_button_class* btn_button_class::button_create_with_indexed_str_title_f(ve_view_class* parent, int16_t id,
                                                                           int16_t top, int16_t left,
                                                                           int16_t bottom, int16_t right,
                                                                           int16_t list, int16_t index, uint8_t kind,
                                                                           uint8_t window_font)
{
    // Starts as an empty string, so the title is terminated even if the lookup writes nothing.
    char title[VIC_TITLE_SIZE + 1] = {};
    st_indexed_str_get_f(list, index, title);
    return button_create_f(parent, id, top, left, bottom, right, title, kind, window_font);
}

// Returns true on failure, like the other init methods. The control is made first with a range of
// 0 to 1, and only then is it fitted to the kind.
bool btn_button_class::button_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                                     int16_t right, const char* title, uint8_t kind, uint8_t window_font)
{
    if (control_init_e(parent, id, top, left, bottom, right, title, btn_procedure_f(parent, window_font), 0, 0, 1,
                       0))
        return true;
    // Has to be stored before bounds_calc below, which reads it to decide whether to add the ring.
    button_kind_ = kind;
    if (kind == BTN_KIND_DEFAULT || kind == BTN_KIND_DEFAULT_CANCEL) {
        // The bounds now hold the ring; the control follows them.
        bounds_calc();
        if (control_) {
            pl::control_move(control_, bounds_.left, bounds_.top);
            pl::control_size(control_, int16_t(bounds_.right - bounds_.left), int16_t(bounds_.bottom - bounds_.top));
            // With the appearance support the control shows its default state itself; without it,
            // draw frames the ring by hand.
            if (appearance_f()) pl::control_default_set(control_, true);
        }
    }
    return em_error_occurred_f();
}

void btn_button_class::draw()
{
    // The ring is a frame 3 pixels thick along the widened bounds. The pen goes back to 1 by 1 so
    // that later drawing is not thick, and the control is drawn after the ring.
    if (!appearance_f() && (button_kind_ == BTN_KIND_DEFAULT || button_kind_ == BTN_KIND_DEFAULT_CANCEL) && visable_f()) {
        current_view_push_set();
        pl::pen_size_set(3, 3);
        pl::frame_rect(pl::Rect{bounds_.top, bounds_.left, bounds_.bottom, bounds_.right});
        pl::pen_size_set(1, 1);
        current_view_pop();
    }
    ctl_control_class::draw();
}

// Returns 1 only when the key was used. A disabled or hidden button returns 0 and sends nothing,
// even for a key of its kind, which leaves the key to others. A kind 3 button passes both tests
// below and so answers to Return, Enter, Escape and command-period.
uint8_t btn_button_class::key(int32_t character, int32_t, int32_t modifiers, int32_t)
{
    bool taken = false;
    const bool defaults = button_kind_ == BTN_KIND_DEFAULT || button_kind_ == BTN_KIND_DEFAULT_CANCEL;
    const bool cancels = button_kind_ == BTN_KIND_CANCEL || button_kind_ == BTN_KIND_DEFAULT_CANCEL;
    if (defaults) taken = character == kBtnReturn || character == kBtnEnter;
    // A period counts only with the command key down; without it the character is not taken.
    if (cancels && !taken)
        taken = character == kBtnEscape || (character == kBtnPeriod && ut_command_key_down_check_f(modifiers));
    if (!taken || !enable_get_f() || !visable_f()) return 0;
    // Shows the button pressed while the parent handles the message, as a click would.
    if (control_) pl::control_hilite(control_, 1);
    parent_message_send_f(0, 0);
    // A dialog that stays open (its values refused) shows the button released again.
    if (control_) pl::control_hilite(control_, enable_get_f() && active_get_f() ? 0 : pl::control_hilite_inactive);
    return 1;
}

// Relies on the base class working out bounds_ afresh first; otherwise the ring would be added
// again at each call. A default button at top 100, left 50, bottom 120, right 130 becomes 97, 46,
// 124, 134: the top grows by 3, the other sides by 4.
void btn_button_class::bounds_calc()
{
    ctl_control_class::bounds_calc();
    if (button_kind_ != BTN_KIND_DEFAULT && button_kind_ != BTN_KIND_DEFAULT_CANCEL) return;
    bounds_.top = int16_t(bounds_.top - kBtnRing + 1);
    bounds_.left = int16_t(bounds_.left - kBtnRing);
    bounds_.bottom = int16_t(bounds_.bottom + kBtnRing);
    bounds_.right = int16_t(bounds_.right + kBtnRing);
}

// Extends the clip by 4 pixels at the bottom only, and does so for every kind, not just the
// default ones.
void btn_button_class::clip_calc()
{
    ctl_control_class::clip_calc();
    clip_rect_.bottom = int16_t(clip_rect_.bottom + kBtnRing);
}

// The base class skips a hidden control; setting the highlight again here covers that case too, so
// an enabled button does not keep its inactive look from before.
void btn_button_class::activate()
{
    ctl_control_class::activate();
    if (control_ && enable_get_f()) pl::control_hilite(control_, 0);
}

// As in activate, the highlight is set even when the button is hidden, which the base class does
// not do.
void btn_button_class::deactivate()
{
    ctl_control_class::deactivate();
    if (control_) pl::control_hilite(control_, pl::control_hilite_inactive);
}

// Replaces the base method instead of calling it, so a push button can be clicked without the
// appearance support. The event point is turned around for the window layer, which takes the
// vertical coordinate first.
uint8_t btn_button_class::click_f(gm_2d_point_type* point, int32_t, int32_t)
{
    if (!enable_get_f() || !control_ || !visable_f()) return 0;
    const pl::Point p{point->y, point->x};
    if (pl::control_find_part(control_, p) != pl::control_part_button) return 0;
    // With repeat on, the action procedure sends messages during tracking, and a release inside
    // the button sends one more below. A release outside ends with 0, but messages already sent
    // while the button was held stand.
    const int16_t part = pl::control_track(control_, p, repeat_get_f() ? btn_button_action_proc_pas : nullptr, nullptr);
    if (part == pl::control_part_none) return 0;
    parent_message_send_f(0, 0);
    return 1;
}

// Without a control nothing is done at all, whereas the base method would still resize the view.
void btn_button_class::resize()
{
    if (control_) ctl_control_class::resize();
}

// ---------------------------------------------------------------------------------
// Check box

cbc_check_box_class* cbc_check_box_class::check_box_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                             int16_t left, int16_t bottom, int16_t right,
                                                             const char* title, uint8_t window_font)
{
    auto* view = new cbc_check_box_class;
    if (!view) return nullptr;
    return btn_finish(view, view->check_box_init_e(parent, id, top, left, bottom, right, title, window_font));
}

// Works like the push button's template function: a missing item gives null before a view is made.
cbc_check_box_class* cbc_check_box_class::check_box_create_from_template_f(ven_view_enclosure_class* enclosure,
                                                                           int16_t id, uint8_t window_font)
{
    gm_2d_rect_type r;
    char title[VIC_TITLE_SIZE + 1];
    if (!enclosure->template_item_bounds_get_f(id, &r) || !enclosure->template_item_title_get_f(id, title))
        return nullptr;
    return check_box_create_f(enclosure, id, r.top, r.left, r.bottom, r.right, title, window_font);
}

cbc_check_box_class* cbc_check_box_class::check_box_create_with_indexed_str_title_f(
    ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t list,
    int16_t index, uint8_t window_font)
{
    char title[VIC_TITLE_SIZE + 1] = {};
    st_indexed_str_get_f(list, index, title);
    return check_box_create_f(parent, id, top, left, bottom, right, title, window_font);
}

bool cbc_check_box_class::check_box_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                           int16_t bottom, int16_t right, const char* title, uint8_t window_font)
{
    // Procedure 1 is the check box, and 9 adds the same 8 for the window font that push buttons
    // use. The value starts at 0 in a range of 0 to 1.
    return control_init_e(parent, id, top, left, bottom, right, title, int16_t(window_font ? 9 : 1), 0, 0, 1, 0);
}

// The base method only tracks the pointer and leaves the value alone, so the flip is done here. It
// comes before the message, so a parent that asks for the value gets the new one: a box at 0 is
// set to 1 and then reports (1, 0).
uint8_t cbc_check_box_class::click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (!ctl_control_class::click_f(point, modifiers, when)) return 0;
    const int32_t state = value_get_f() == 0 ? 1 : 0;
    value_set(state);
    parent_message_send_f(state, 0);
    return 1;
}

// ---------------------------------------------------------------------------------
// Radio button

rdb_radio_button_class* rdb_radio_button_class::radio_button_create_f(ve_view_class* parent, int16_t id,
                                                                      int16_t top, int16_t left, int16_t bottom,
                                                                      int16_t right, const char* title,
                                                                      uint8_t window_font)
{
    auto* view = new rdb_radio_button_class;
    if (!view) return nullptr;
    return btn_finish(view, view->radio_button_init_e(parent, id, top, left, bottom, right, title, window_font));
}

rdb_radio_button_class* rdb_radio_button_class::radio_button_create_from_template_f(
    ven_view_enclosure_class* enclosure, int16_t id, uint8_t window_font)
{
    gm_2d_rect_type r;
    char title[VIC_TITLE_SIZE + 1];
    if (!enclosure->template_item_bounds_get_f(id, &r) || !enclosure->template_item_title_get_f(id, title))
        return nullptr;
    return radio_button_create_f(enclosure, id, r.top, r.left, r.bottom, r.right, title, window_font);
}

rdb_radio_button_class* rdb_radio_button_class::radio_button_create_with_indexed_str_title_f(
    ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t list,
    int16_t index, uint8_t window_font)
{
    char title[VIC_TITLE_SIZE + 1] = {};
    st_indexed_str_get_f(list, index, title);
    return radio_button_create_f(parent, id, top, left, bottom, right, title, window_font);
}

bool rdb_radio_button_class::radio_button_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                 int16_t bottom, int16_t right, const char* title,
                                                 uint8_t window_font)
{
    // Procedure 2 is the radio button, or 10 with the window font; the button starts off.
    return control_init_e(parent, id, top, left, bottom, right, title, int16_t(window_font ? 10 : 2), 0, 0, 1, 0);
}

// Both the press and the release must be on the check box part, a stricter test than the base
// method's. Clicking a button that is already on returns 1, since the click was used, but sends no
// message.
uint8_t rdb_radio_button_class::click_f(gm_2d_point_type* point, int32_t, int32_t)
{
    if (!control_ || !visable_f() || !enable_get_f() || !appearance_f()) return 0;
    const pl::Point p{point->y, point->x};
    if (pl::control_find_part(control_, p) != pl::control_part_check_box) return 0;
    if (pl::control_track(control_, p, nullptr, nullptr) != pl::control_part_check_box) return 0;
    if (value_get_f() != 1) {
        value_set(1);
        parent_message_send_f(1, 0);
    }
    return 1;
}
