/*
 * Makes a stepper in one of two forms, settled at init by appearance_f: a native control, or one
 * with control_ at 0 that is drawn and tracked here. From then on draw and click_f choose their
 * path by control_. Either way a click that is taken sends a press, then steps, then a release,
 * through parent_message_send_f, which picks the parent or the owner as receiver. In the native
 * form the steps come from the action procedure, in the other from a polling loop.
 */
#include "udc_up_down_control.h"

#include "clr_color.h"
#include "em_error_mgr.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "pl_controls.h"
#include "ut_utilities.h"
#include "ven_view_enclosure.h"
#include "wt_wait.h"

namespace {

// The window layer's little arrows.
constexpr int16_t UDC_LITTLE_ARROWS = 96;
// The self-drawn stepper waits this long between steps of a held arrow.
constexpr int32_t UDC_FALLBACK_STEP_TICKS = 10;

} // namespace

udc_up_down_control_class* udc_up_down_control_class::up_down_control_create_f(ve_view_class* parent, int16_t id,
                                                                             int16_t top, int16_t left,
                                                                             int16_t bottom, int16_t right)
{
    auto* stepper = new udc_up_down_control_class();
    if (stepper->up_down_control_init_e(parent, id, top, left, bottom, right)) {
        stepper->dispose();
        return nullptr;
    }
    return stepper;
}

udc_up_down_control_class* udc_up_down_control_class::up_down_control_create_from_template_f(
    ven_view_enclosure_class* enclosure, int16_t id)
{
    gm_2d_rect_type r;
    char title[256] = {};
    // The title is read just to make sure the item has one; the stepper itself is made without a
    // title.
    if (!enclosure || !enclosure->template_item_bounds_get_f(id, &r) || !enclosure->template_item_title_get_f(id, title))
        return nullptr;
    return up_down_control_create_f(enclosure, id, r.top, r.left, r.bottom, r.right);
}

udc_up_down_control_class* udc_up_down_control_class::up_down_control_create_and_attach_f(
    ve_view_class* parent, int16_t id, vic_view_item_class* owner, unsigned char send_to_owner)
{
    if (!owner) return nullptr;
    gm_2d_rect_type o;
    owner->bounds_get(&o);
    // An owner ending at 100 puts the stepper from 105 to 118. The vertical place is taken after
    // bounds_calc, from the bounds read again.
    const int16_t left = int16_t(o.right + offset_from_owner_get_f());
    const int16_t right = int16_t(left + fixed_width_get_f());
    owner->bounds_calc();
    owner->bounds_get(&o);
    // The difference may be negative: an owner from 10 to 30 is lower than the stepper's 23, which
    // then runs from 9 to 32.
    const int16_t top = int16_t(o.top + (o.bottom - o.top - fixed_height_get_f()) / 2);
    const int16_t bottom = int16_t(top + fixed_height_get_f());
    udc_up_down_control_class* stepper = up_down_control_create_f(parent, id, top, left, bottom, right);
    if (!stepper) return nullptr;
    stepper->send_messages_to_control_owner_set(send_to_owner);
    // Until this succeeds the stepper is still this method's to dispose of.
    if (owner->control_add_e(stepper)) {
        stepper->dispose();
        return nullptr;
    }
    return stepper;
}

bool udc_up_down_control_class::up_down_control_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                       int16_t bottom, int16_t right)
{
    send_to_owner_ = 0;
    if (appearance_f())
        return control_init_e(parent, id, top, left, bottom, right, "", UDC_LITTLE_ARROWS, 0, -32000, 32000, 0);
    control_ = 0;
    value_scale_ = 1;
    return control_view_init_e(parent, id, top, left, bottom, right, "", value_);
}

int32_t udc_up_down_control_class::parent_message_send_f(int32_t message, int32_t argument)
{
    if (!send_to_owner_) return ctl_control_class::parent_message_send_f(message, argument);
    vic_view_item_class* owner = owner_item_get_f();
    // With the owner asked for but absent, the message is dropped and answered with 0; it does not
    // fall back to the parent.
    return owner ? owner->childs_message_f(this, message, argument) : 0;
}

void udc_up_down_control_action_proc_pas(int32_t control, int16_t part, void*)
{
    // The control item keeps its own address as the control's reference.
    auto* item = reinterpret_cast<ctl_control_class*>(pl::control_reference(control));
    // The reference is read as a ctl_control_class address, so this procedure must be given to
    // controls of that class alone. The cast then passes over those that are no stepper.
    auto* stepper = dynamic_cast<udc_up_down_control_class*>(item);
    if (!stepper) return;
    if (part == pl::control_part_up) {
        wt_wait_off();
        stepper->parent_message_send_f(UDC_MESSAGE_STEP, 1);
    } else if (part == pl::control_part_down) {
        wt_wait_off();
        stepper->parent_message_send_f(UDC_MESSAGE_STEP, -1);
    }
}

uint8_t udc_up_down_control_class::click_f(gm_2d_point_type* point, int32_t, int32_t)
{
    if (!control_) return fallback_click_f();
    current_view_push_set();
    parent_message_send_f(UDC_MESSAGE_PRESS, 0);
    // The window layer's point takes the vertical coordinate first.
    const pl::Point p{point->y, point->x};
    const int16_t part = pl::control_track(control_, p, udc_up_down_control_action_proc_pas, nullptr);
    parent_message_send_f(UDC_MESSAGE_RELEASE, 0);
    current_view_pop();
    // Tells where tracking ended, not whether steps were sent: these went out during
    // control_track.
    return (part == pl::control_part_up || part == pl::control_part_down) ? 1 : 0;
}

uint8_t udc_up_down_control_class::fallback_click_f()
{
    // A disabled or hidden stepper sends nothing, not even the press.
    if (!enable_get_f() || !visable_f()) return 0;
    gm_2d_rect_type r;
    bounds_get(&r);
    parent_message_send_f(UDC_MESSAGE_PRESS, 0);
    int16_t pressed = 0;
    gm_2d_point_type mouse;
    gm_mouse_get(&mouse);
    while (gm_mouse_still_down_f()) {
        // Dragging off the stepper pauses the steps and lifts the arrow; coming back with the
        // button still down resumes them.
        if (hit_test_f(&mouse)) {
            // The middle row counts as up: with bounds from 10 to 33 the middle is 21, so y = 21
            // steps +1 and y = 22 steps -1.
            const int16_t direction = (r.top + (r.bottom - r.top) / 2 < mouse.y) ? -1 : 1;
            ut_delay(UDC_FALLBACK_STEP_TICKS);
            // Redraws just when the direction changes. The update comes first, so the arrow
            // pressed before is drawn normal again.
            if (direction != pressed) {
                update(1);
                current_view_push_set();
                arrow_draw(direction == 1, 1);
                current_view_pop();
                pressed = direction;
            }
            parent_message_send_f(UDC_MESSAGE_STEP, direction);
            gm_mouse_get(&mouse);
        } else {
            if (pressed != 0) {
                update(1);
                pressed = 0;
            }
            gm_mouse_get(&mouse);
        }
    }
    parent_message_send_f(UDC_MESSAGE_RELEASE, 0);
    // Brings back both arrows unpressed, wherever the mouse was let go.
    update(1);
    return 1;
}

void udc_up_down_control_class::draw()
{
    if (control_) {
        ctl_control_class::draw();
        return;
    }
    if (!enable_get_f()) return;
    gm_2d_rect_type r;
    bounds_get(&r);
    current_view_push_set();
    gm_2d_rect_frame(&r);
    if (cl_controls_3d_f()) {
        cl_arrow_rect_draw(&r);
        cl_arrow_rect_hilite(&r, 0);
    } else {
        frame();
    }
    arrow_draw(1, 0);
    arrow_draw(0, 0);
    // Drawn after the arrows because their boxes reach across the middle.
    const int16_t m = int16_t(r.top + (r.bottom - r.top) / 2);
    gm_2d_move_to(r.left, m);
    gm_2d_line_to(r.right, m);
    current_view_pop();
}

void udc_up_down_control_class::arrow_draw(int16_t up, unsigned char pressed)
{
    gm_2d_rect_type box;
    bounds_get(&box);
    // The two boxes overlap around the middle. For bounds from 10 to 33, m is 21, the up box runs
    // from 10 to 27 and the down box from 13 to 33, before the inset.
    const int16_t m = int16_t(box.top + (box.bottom - box.top) / 2);
    box.right = int16_t(box.right + 1);
    if (up)
        box.bottom = int16_t(m + 6);
    else
        box.top = int16_t(m - 8);
    gm_2d_rect_inset(&box, 1, 1);
    ar_arrow_draw(&box, 1, up ? 1 : 0, pressed);
}
