/*
 * Gives a view what items share: flicker-free redraw, a title, attached controls that hear of
 * changes, and a scroll record for each of two axes. init_view_item_e has to run first, as it
 * clears the pointers that the other methods test before use. Scrolling takes two steps: a value
 * setter stores the new and the previous value, then scroll turns their difference into pixels,
 * lays out the children and redraws, while origin_get shifts the drawing origin by the same
 * values. Changes travel from an item to its controls and up to its parent, skipping the view that
 * started them.
 */
#include "vic_view_item_class.h"
#include <algorithm>

#include "veh_view_hooks.h"

#include <cstring>

#include "cm_command_mgr.h"
#include "em_error_mgr.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "mm_memory_mgr.h"
#include "obc_object.h"
#include "os_off_screen.h"
#include "st_strings.h"
#include "vi_view_item.h"

namespace {

// Selects the notification in changed_pass_on, so that one loop serves all three; a value other
// than the first two is treated there as a selection change.
enum : int16_t { VIC_CHANGE_VIEW = 0, VIC_CHANGE_CONTENTS = 1, VIC_CHANGE_SELECTION = 2 };

// Operations that take an axis treat 1 as vertical and anything else as horizontal.
bool vic_axis_vertical(int16_t axis)
{
    return axis == 1;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Initialisation and disposal

bool vic_view_item_class::init_view_item_e(ve_view_class* parent, int16_t id, int16_t kind, int16_t top,
                                           int16_t left, int16_t bottom, int16_t right, int32_t user_data,
                                           const char* title)
{
    // The base view starts with an empty rectangle because the real bounds are relative and are
    // worked out further down, once the item has its parent. Throughout this method true means
    // failure, and the clean-up is left to the caller.
    gm_2d_rect_type none = {0, 0, 0, 0};
    if (init_view(kind, id, &none)) return true;
    user_data_set(user_data);

    // The pointers are cleared before the title allocation and the later steps that can fail, so
    // that dispose finds null and not leftovers after a failed start.
    scroll_h_ = nullptr;
    scroll_v_ = nullptr;
    owner_item_id_ = -1;
    command_number_ = -1;
    action_function_ = nullptr;
    control_list_ = nullptr;
    owner_item_ = nullptr;
    item_data_ = 0;
    title_hndl_ = nullptr;

    // The text settings are copied once; this class does not follow later changes of the parent's
    // settings.
    if (parent) {
        text_size_set(parent->text_size_get());
        text_font_set(parent->text_font_get());
        text_style_set(parent->text_style_get());
    }

    // The length counts the ending zero, so "Zoom" takes 5 bytes. An item made with a null title
    // keeps no handle, and title_set then ignores later titles.
    if (title) {
        const int32_t length = int32_t(std::strlen(title)) + 1;
        title_hndl_ = mm_handle_create_f(length);
        if (!title_hndl_) {
            em_error_report(VIC_ERROR_NOT_MADE, EM_CLASS_VIEW_ITEM);
            return true;
        }
        std::memcpy(*title_hndl_, title, size_t(length));
    }

    bound_relative_set(top, left, bottom, right);
    max_h_ = 32000;
    max_v_ = 32000;

    // Joining the parent comes before bounds_calc, which needs the parent to turn the relative
    // bounds into real ones.
    if (parent && parent->child_add_e(this)) return true;

    bounds_calc();
    // Creation runs when parent and bounds are in place, and the resize after it lays out whatever
    // was created. The last test catches errors raised by steps that return nothing.
    if (create_e()) return true;
    resize();
    return em_error_occurred_f();
}

void vic_view_item_class::dispose()
{
    // A control disposed later follows owner_item_ to detach itself, so a link left standing would
    // lead it into this freed item. The comparison with this spares a control that has since been
    // given another owner.
    if (control_list_) {
        // The list does not own the controls: they stay, only their link goes.
        for (int32_t i = 0; i < control_count_get_f(); ++i)
            if (vic_view_item_class* control = control_get_f(i))
                if (control->owner_item_ == this) control->owner_item_ = nullptr;
        control_list_->dispose();
        control_list_ = nullptr;
    }
    // The reverse case, where this item is itself a control: it leaves its owner's list so that
    // changed_pass_on does not call a disposed item. The owner still exists here, since an owner
    // that goes first clears this link.
    if (owner_item_) {
        if (owner_item_->control_list_) owner_item_->control_list_->element_detach(this);
        owner_item_ = nullptr;
    }
    // Looping over the addresses of the two fields lets the fields themselves be set to null,
    // after which origin_get and the scroll methods see no axis.
    for (vic_scroll_info_type*** info : {&scroll_h_, &scroll_v_}) {
        if (*info) scroll_info_dispose(*info);
        *info = nullptr;
    }
    if (title_hndl_) mm_handle_dispose(title_hndl_);
    title_hndl_ = nullptr;
    // The base view detaches the item from its parent; the enclosure disposes the
    // children last first.
    ven_view_enclosure_class::dispose();
}

bool vic_view_item_class::create_e()
{
    // The default creates nothing and reports success.
    return false;
}

// ---------------------------------------------------------------------------------
// Drawing

void vic_view_item_class::update(unsigned char erase)
{
    if (!updatable_f() || !visable_f()) return;
    ve_view_class* root = root_get_f();
    // While drawing is switched off at the root, the area is only marked as needing an update, so
    // the redraw is put off and not lost.
    if (root && !root->draw_flag_get_f()) {
        touch(nullptr);
        return;
    }
    gm_2d_rect_type r = bounds_;
    current_view_push_set();
    if (gm_rect_needs_updating_f(&r)) {
        // The count is put back after drawing, so that drawing neither adds to errors already
        // pending nor clears them.
        const int16_t errors = em_error_count_get_f();
        char** buffer = nullptr;
        if (erase) {
            gm_2d_rect_type update_area = r;  // kept when no port is current
            gm_update_rect_get(&update_area);
            gm_2d_rect_type bounds = r;
            // Narrows r to what really needs drawing, which also keeps the buffer small: bounds
            // from 0 to 100 and an update area from 40 to 60 leave a strip from 40 to 60.
            gm_2d_rect_intersect(&bounds, &update_area, &r);
            buffer = os_off_screen_allocate(&r);
            // With a buffer, erasing and drawing happen out of sight and arrive in one copy. If
            // none can be had, the same steps draw straight to the screen, which may flicker but
            // shows the same result.
            if (buffer) os_off_screen_drawing_set(buffer);
            clear(&r);
        }
        // Set again even after clear, because drawing the children in there may have changed the
        // colours; without erase this is the one setup.
        color_setup();
        draw();
        if (erase && buffer) {
            // Drawing has to be switched back to the screen before the copy, and the clip is set
            // to r so that the copy can fill exactly that area.
            os_off_screen_drawing_clear(buffer);
            gm_clip_set(&r);
            os_off_screen_copy(buffer, &r);
            os_off_screen_deallocate(buffer);
        }
        // Marks the area as drawn; left out, it would stay pending and be drawn again.
        untouch(nullptr);
        // Errors raised while drawing are dropped.
        em_error_count_set(errors);
    }
    current_view_pop();
}

void vic_view_item_class::clear(gm_2d_rect_type* rect)
{
    if (!visable_) return;
    current_view_push_set();
    color_setup();
    ven_view_enclosure_class::clear(rect);
    // An item's erase never leaves its children blank.
    ven_view_enclosure_class::draw();
    // Drawing the children may leave the clip set for one of them, so the item's own clip is
    // restored for the drawing that follows.
    clip_set();
    current_view_pop();
}

void vic_view_item_class::frame()
{
    gm_2d_rect_type r = bounds_;
    gm_2d_rect_frame(&r);
}

void vic_view_item_class::touch(gm_2d_rect_type* rect)
{
    // A set invalid_ overrides the rectangle passed in: the whole item is marked once, and the
    // flag is then reset so that later calls can mark a part again.
    if (invalid_) ve_view_class::touch(&bounds_);
    else ve_view_class::touch(rect ? rect : &bounds_);
    invalid_ = 0;
}

uint8_t vic_view_item_class::updatable_f()
{
    return 1;
}

// ---------------------------------------------------------------------------------
// States and simple defaults

void vic_view_item_class::enable_handle()
{
    // An item tied to a command takes its enabled state from the command manager; -1 means no
    // command and leaves the decision to the enclosure.
    if (command_number_ == -1) ven_view_enclosure_class::enable_handle();
    else enable_change(cm_command_enable_get_f(command_number_));
}

void vic_view_item_class::origin_get(int16_t* h, int16_t* v)
{
    ve_view_class::origin_get(h, v);
    // Scrolling moves the origin against the value, in units of the increment: with h at 20, value
    // 3 and increment 16 the origin becomes 20 - 48 = -28, so contents further right come into
    // view.
    if (scroll_h_) *h = int16_t(*h - (*scroll_h_)->value * (*scroll_h_)->increment);
    if (scroll_v_) *v = int16_t(*v - (*scroll_v_)->value * (*scroll_v_)->increment);
}

void vic_view_item_class::resize()
{
    ven_view_enclosure_class::resize();
}

void vic_view_item_class::min_size_get(int16_t* width, int16_t* height)
{
    *width = 0;
    *height = 0;
}

uint8_t vic_view_item_class::keyboard_enabled_f()
{
    return 0;
}

uint8_t vic_view_item_class::keyboard_focus_set_f()
{
    return ve_view_class::keyboard_focus_set_f();
}

uint8_t vic_view_item_class::keyboard_focus_clear_f(unsigned char)
{
    return 1;
}

void vic_view_item_class::select_default() {}

void vic_view_item_class::idle_change(unsigned char flag)
{
    // The flag is stored before the parent recomputes its own, which would otherwise work from the
    // old state.
    idle_flag_set(flag);
    if (auto* parent = dynamic_cast<ven_view_enclosure_class*>(parent_get_f())) parent->idle_change();
}

void vic_view_item_class::track(gm_2d_point_type*) {}

void vic_view_item_class::max_set(int16_t h, int16_t v)
{
    max_h_ = h;
    max_v_ = v;
}

void vic_view_item_class::max_get(int16_t* h, int16_t* v) const
{
    *h = max_h_;
    *v = max_v_;
}

// ---------------------------------------------------------------------------------
// Title

void vic_view_item_class::title_set(const char* title)
{
    if (!title_hndl_ || !title) return;
    // An unchanged title costs no redraw.
    if (std::strcmp(*title_hndl_, title) == 0) return;
    const int32_t length = int32_t(std::strlen(title)) + 1;
    // The copy follows the resize, because the text may need more room and resizing can move the
    // block; *title_hndl_ is therefore read afresh. On failure the new text is not stored.
    if (mm_handle_size_set_e(title_hndl_, length)) return;
    std::memcpy(*title_hndl_, title, size_t(length));
    // Redrawn with erase, so that nothing of a longer old title remains.
    update(1);
}

void vic_view_item_class::title_set_indexed_string(int16_t list, int16_t index)
{
    // The buffer starts empty, so a lookup that writes nothing leads to an empty title.
    char text[VIC_TITLE_SIZE] = {};
    st_indexed_str_get_f(list, index, text);
    title_set(text);
}

void vic_view_item_class::title_get(char* title) const
{
    title[0] = 0;
    if (!title_hndl_) return;
    std::strncpy(title, *title_hndl_, VIC_TITLE_SIZE - 1);
    // strncpy leaves a text that fills its limit without an ending zero, so one is put in the last
    // byte. Longer titles come back cut, although title_set stores them whole.
    title[VIC_TITLE_SIZE - 1] = 0;
}

// ---------------------------------------------------------------------------------
// Attached controls and changes

bool vic_view_item_class::control_add_e(vic_view_item_class* control)
{
    // The list is made for the first control, so an item without controls has none and
    // control_count_get_f answers 0.
    if (!control_list_) {
        control_list_ = clc_control_list_class::control_list_create_f();
        if (!control_list_) return true;
    }
    control_list_->element_append(control);
    if (em_error_occurred_f()) return true;
    // Linked only after the append has succeeded, so a control that is not in the list does not
    // point back to this item.
    control->owner_item_ = this;
    return false;
}

int32_t vic_view_item_class::control_count_get_f() const
{
    return control_list_ ? control_list_->element_count_get_f() : 0;
}

vic_view_item_class* vic_view_item_class::control_get_f(int32_t index) const
{
    if (!control_list_) return nullptr;
    // The cast rests on control_add_e, which puts nothing but items into the list.
    return static_cast<vic_view_item_class*>(control_list_->element_get_f(index));
}

vic_view_item_class* vic_view_item_class::control_find_f(int32_t kind) const
{
    const int32_t count = control_count_get_f();
    for (int32_t i = 0; i < count; ++i) {
        vic_view_item_class* control = control_get_f(i);
        // With several controls of one kind the first one attached is found.
        if (control && control->kind_get_f() == kind) return control;
    }
    return nullptr;
}

void vic_view_item_class::changed_pass_on(int16_t which, ve_view_class* originator, int32_t argument)
{
    const int32_t count = control_count_get_f();
    for (int32_t i = 0; i < count; ++i) {
        vic_view_item_class* control = control_get_f(i);
        // The originator is passed over here and at the parent, so a change does not come back to
        // the view that began it: a control that reports through its owner reaches the other
        // controls and the parent, but not itself.
        if (!control || control == originator) continue;
        if (which == VIC_CHANGE_VIEW) control->owner_items_view_changed(argument);
        else if (which == VIC_CHANGE_CONTENTS) control->owner_items_contents_changed(argument);
        else control->owner_items_selection_changed(argument);
    }
    ve_view_class* parent = parent_get_f();
    if (!parent || parent == originator) return;
    // childs_view_changed is reached through the enclosure class, hence the cast, while the other
    // two notices go to a parent of any view class. The parent gets this item as the child and the
    // originator unchanged.
    if (which == VIC_CHANGE_VIEW) {
        if (auto* enclosure = dynamic_cast<ven_view_enclosure_class*>(parent))
            enclosure->childs_view_changed(this, originator, argument);
    } else if (which == VIC_CHANGE_CONTENTS) {
        parent->childs_contents_changed(this, originator, argument);
    } else {
        parent->childs_selection_changed(this, originator, argument);
    }
}

void vic_view_item_class::view_changed(ve_view_class* originator, int32_t argument)
{
    changed_pass_on(VIC_CHANGE_VIEW, originator, argument);
}

void vic_view_item_class::contents_changed(ve_view_class* originator, int32_t argument)
{
    changed_pass_on(VIC_CHANGE_CONTENTS, originator, argument);
}

void vic_view_item_class::selection_changed(ve_view_class* originator, int32_t argument)
{
    changed_pass_on(VIC_CHANGE_SELECTION, originator, argument);
}

void vic_view_item_class::owner_items_view_changed(int32_t) {}
void vic_view_item_class::owner_items_contents_changed(int32_t) {}
void vic_view_item_class::owner_items_selection_changed(int32_t) {}

// ---------------------------------------------------------------------------------
// Scrolling

void vic_view_item_class::scroll_info_dispose(vic_scroll_info_type** info)
{
    // The axis's bar goes with its record, so that no bar reads a freed record.
    if ((*info)->scroll_bar && veh_hooks.scroll_bar_dispose) veh_hooks.scroll_bar_dispose((*info)->scroll_bar);
    // The caller's slot still holds the old pointer afterwards, so dispose sets it to null and
    // scroll_initialize_e overwrites it.
    mm_handle_dispose(reinterpret_cast<char**>(info));
}

bool vic_view_item_class::scroll_initialize_e(int16_t bar_id, int16_t axis, int16_t top, int16_t left,
                                              int16_t bottom, int16_t right, int32_t min, int32_t max, int32_t value,
                                              int32_t increment)
{
    // The new record is completed before the axis slot is touched, so a failure leaves the axis's
    // earlier record and bar working.
    auto** info = reinterpret_cast<vic_scroll_info_type**>(mm_handle_create_clear_f(sizeof(vic_scroll_info_type)));
    if (!info) return true;
    vic_scroll_info_type& s = **info;
    s.min = min;
    s.max = max;
    s.value = value;
    // Equal to the value, so that a scroll right after this moves nothing.
    s.previous_value = value;
    s.increment = increment;
    s.reserved_2 = 0;
    s.axis = axis;
    s.owner_item = this;
    s.scroll_bar = nullptr;
    // A bar id of -1 makes an axis that scrolls without a visible bar.
    if (bar_id != -1) {
        void* bar = veh_hooks.scroll_bar_create
                        ? veh_hooks.scroll_bar_create(this, bar_id, top, left, bottom, right, info)
                        : nullptr;
        // A bar that was asked for and not made counts as failure even if nobody reported one; the
        // error raised here sends the code into the clean-up below. The record is reached through
        // info again, as creating the bar may have moved the block.
        if (!bar && !em_error_occurred_f()) em_error_report(VIC_ERROR_NOT_MADE, EM_CLASS_VIEW_ITEM);
        (*info)->scroll_bar = static_cast<sc_scroll_bar_class*>(bar);
    }
    if (em_error_occurred_f()) {
        if ((*info)->scroll_bar && veh_hooks.scroll_bar_dispose) veh_hooks.scroll_bar_dispose((*info)->scroll_bar);
        mm_handle_dispose(reinterpret_cast<char**>(info));
        return true;
    }
    // The slot follows the axis, 0 for horizontal and 1 for vertical. Setting up an axis again
    // replaces its old record together with that bar.
    vic_scroll_info_type**& slot = axis != 0 ? scroll_v_ : scroll_h_;
    if (slot) scroll_info_dispose(slot);
    slot = info;
    return false;
}

void vic_view_item_class::scroll_setup(int32_t, int32_t) {}

uint8_t vic_view_item_class::scroll_value_set_f(int16_t axis, int32_t value)
{
    vic_scroll_info_type** info = scroll_info_get_f(vic_axis_vertical(axis) ? 1 : 0);
    if (!info) return 2;
    vic_scroll_info_type& s = **info;
    // Remembers the value from just before this call, which scroll measures from; each changing
    // call should therefore be followed by scroll, or the distance covers just the last change.
    s.previous_value = s.value;
    // The upper limit is applied last and wins if the two ever cross.
    if (value < s.min) value = s.min;
    if (value > s.max) value = s.max;
    if (value == s.value) return 0;
    s.value = value;
    if (s.scroll_bar && veh_hooks.scroll_bar_value_set) veh_hooks.scroll_bar_value_set(info, value);
    return 1;
}

uint8_t vic_view_item_class::scroll_value_add_f(int16_t axis, int32_t delta)
{
    vic_scroll_info_type** info = scroll_info_get_f(vic_axis_vertical(axis) ? 1 : 0);
    if (!info) return 2;
    // Widened, so that a delta near the limits cannot wrap past the clamp.
    int64_t value = int64_t((*info)->value) + delta;
    if (value < (*info)->min) value = (*info)->min;
    if (value > (*info)->max) value = (*info)->max;
    // After the clamp the value lies at or between two 32-bit limits, so narrowing loses nothing:
    // value 5 plus 100 with max 9 passes on 9.
    return scroll_value_set_f(axis, int32_t(value));
}

namespace {
// How far one notch of the wheel scrolls an item, in pixels.
constexpr int32_t kVicWheelPixels = 40;
} // namespace

int32_t vic_view_item_class::mouse_wheel_move_f(gm_2d_point_type* point, int32_t notches, int32_t unused)
{
    const int32_t routed = ven_view_enclosure_class::mouse_wheel_move_f(point, notches, unused);
    // The children get the wheel first; this item scrolls only if they did not use it and it has a
    // vertical axis.
    if (routed == VE_MOUSE_HANDLED || routed == VE_MOUSE_TRACK || !scroll_v_) return routed;
    // An increment below 1 counts as 1, which keeps the division below from dividing by zero.
    const int32_t increment = std::max<int32_t>(1, (*scroll_v_)->increment);
    // An increment of 16 gives 40 / 16 = 2 steps a notch; one of 60 gives 0, raised to 1 so that
    // the wheel still moves something.
    const int32_t steps = std::max<int32_t>(1, kVicWheelPixels / increment);
    // Positive notches lower the value: one notch at value 5 with 2 steps gives 3. At the limit
    // nothing changes and no redraw is made, yet the wheel still counts as handled.
    if (scroll_value_add_f(1, -notches * steps) == 1) scroll();
    return VE_MOUSE_HANDLED;
}

void vic_view_item_class::scroll()
{
    // The pixel distance of each axis' change since the last scroll.
    int32_t moved[2] = {0, 0};
    for (int16_t axis = 0; axis < 2; ++axis) {
        vic_scroll_info_type** info = scroll_info_get_f(axis);
        if (!info) continue;
        // A value going from 4 to 7 with increment 16 gives 48 pixels. Making the previous value
        // equal afterwards keeps a second call from moving the contents again.
        moved[axis] = ((*info)->value - (*info)->previous_value) * (*info)->increment;
        (*info)->previous_value = (*info)->value;
    }
    // Drawing is held back while the children are laid out, and switched back before either way of
    // redrawing below, which would otherwise be held back too.
    const uint8_t was = draw_flag_set_f(0);
    const int32_t count = child_count_get_f();
    for (int32_t i = 0; i < count; ++i) {
        ve_view_class* child = child_get_f(i);
        if (!child) continue;
        // Keeps a child from erasing during its resize, as the pixels already drawn may be moved
        // and reused below.
        child->clear_items_on_resize_set(0);
        child->resize();
        child->clear_items_on_resize_set(1);
    }
    draw_flag_set_f(was);
    // With a vertical bar the scroll bar layer moves the drawn pixels and draws what
    // was uncovered; otherwise the whole item is redrawn.
    if (scroll_v_ && (*scroll_v_)->scroll_bar && veh_hooks.view_item_scroll) {
        veh_hooks.view_item_scroll(this, moved[0], moved[1]);
        return;
    }
    // This path also serves an item with just a horizontal bar.
    update(1);
}

int32_t vic_view_item_class::scroll_value_get_f(int16_t axis) const
{
    vic_scroll_info_type** info = scroll_info_get_f(vic_axis_vertical(axis) ? 1 : 0);
    return info ? (*info)->value : 0;
}

int32_t vic_view_item_class::scroll_min_get_f(int16_t axis) const
{
    vic_scroll_info_type** info = scroll_info_get_f(vic_axis_vertical(axis) ? 1 : 0);
    return info ? (*info)->min : 0;
}

int32_t vic_view_item_class::scroll_max_get_f(int16_t axis) const
{
    vic_scroll_info_type** info = scroll_info_get_f(vic_axis_vertical(axis) ? 1 : 0);
    return info ? (*info)->max : 0;
}

int32_t vic_view_item_class::scroll_increment_get_f(int16_t axis) const
{
    vic_scroll_info_type** info = scroll_info_get_f(vic_axis_vertical(axis) ? 1 : 0);
    // The neutral answer is 1 and not 0, so a caller can multiply or divide by it without a check.
    return info ? (*info)->increment : 1;
}

void vic_view_item_class::scroll_increment_set(int16_t axis, int32_t increment)
{
    // The origin depends on this product at once, but nothing is redrawn here; that is up to the
    // caller.
    if (vic_scroll_info_type** info = scroll_info_get_f(vic_axis_vertical(axis) ? 1 : 0))
        (*info)->increment = increment;
}

void vic_view_item_class::scroll_min_set(int16_t axis, int32_t min)
{
    vic_scroll_info_type** info = scroll_info_get_f(vic_axis_vertical(axis) ? 1 : 0);
    if (!info) return;
    (*info)->min = min;
    // Raising the minimum past the value pulls the value along: value 2 with min 5 becomes 5, and
    // scroll moves the contents by three increments.
    if ((*info)->value < min) {
        vi_item_scroll_value_set_f(this, axis, min);
        scroll();
    }
}

void vic_view_item_class::scroll_max_set(int16_t axis, int32_t count)
{
    vic_scroll_info_type** info = scroll_info_get_f(vic_axis_vertical(axis) ? 1 : 0);
    if (!info) return;
    // Positions count from 0, so count 10 gives max 9; a count of 0 or less is stored as it is. A
    // value of 12 would then be pulled back to 9.
    const int32_t max = count > 0 ? count - 1 : count;
    (*info)->max = max;
    if ((*info)->value > max) {
        vi_item_scroll_value_set_f(this, axis, max);
        // No displacement is pending: the item is redrawn whole instead of scrolled.
        (*info)->previous_value = (*info)->value;
        touch(nullptr);
    }
}
