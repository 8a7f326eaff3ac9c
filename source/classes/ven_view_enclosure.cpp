// The view enclosure: routing to children, drawing and state changes over the
// subtree, minimum size, templates and the item accessors.
#include "ven_view_enclosure.h"

#include <algorithm>
#include <cstring>

#include "bdv_border_view.h"
#include "dgt_dialog_template.h"
#include "em_error_mgr.h"
#include "gm_2d.h"
#include "veh_view_hooks.h"
#include "st_strings.h"
#include "ut_utilities.h"
#include "vw_redraw_interrupt.h"

namespace {

// Tab is taken out in key before the focus child or the other children are offered the character,
// so that moving the focus is decided in key_tab_f.
constexpr int32_t kVenTab = 9;

// Button and phase together select which of the nine child mouse operations a routed event
// becomes. In both routing methods the middle button is the final else branch, so a new button
// value would need a branch of its own.
enum : int16_t { kVenButtonLeft = 0, kVenButtonRight = 1, kVenButtonMid = 2 };
enum : int16_t { kVenPhaseMove = 0, kVenPhaseUp = 1 };

// Pushes a view as the current view for the life of the guard.
class ven_current_view_guard {
public:
    // The push and the pop are tied to a scope, so an early return between them cannot leave the
    // stack unbalanced. The view is used only for the push: the pop takes whatever is on top, so
    // code inside the scope must pop exactly what it pushes.
    explicit ven_current_view_guard(ve_view_class* view) { view->current_view_push_set(); }
    ~ven_current_view_guard() { ve_view_class::current_view_pop(); }
    // A copy would pop a second time for a single push, so copying is ruled out.
    ven_current_view_guard(const ven_current_view_guard&) = delete;
    ven_current_view_guard& operator=(const ven_current_view_guard&) = delete;
};

// Answers null both for a null view and for a view that is not an enclosure. Callers rely on this
// to skip plain views, which lack the value and text operations, and to stop at a root whose
// parent is null.
ven_view_enclosure_class* ven_as_enclosure(ve_view_class* view)
{
    return dynamic_cast<ven_view_enclosure_class*>(view);
}

// The five item types whose template text is handed out as a title. template_item_title_get_f
// accepts the border type in addition.
bool ven_is_text_type(int16_t type)
{
    return type == DGT_ITEM_BUTTON || type == DGT_ITEM_CHECK_BOX || type == DGT_ITEM_RADIO_BUTTON ||
           type == DGT_ITEM_STATIC_TEXT || type == DGT_ITEM_EDIT_TEXT;
}

} // namespace

// ---------------------------------------------------------------------------------
// Disposal

void ven_view_enclosure_class::dispose()
{
    // Views made after others (scroll bars after their items, borders after their
    // groups) go first.
    for (int32_t i = child_count_get_f() - 1; i >= 0; --i) {
        // Going from the last index down means that an entry leaving the array does not shift the
        // ones still to be visited. A null entry has no view to dispose, so its slot is deleted
        // directly.
        if (ve_view_class* child = child_get_f(i)) child->dispose();
        else element_delete(i);
    }
    // The template is released before the base disposal, while this object's fields can still be
    // used.
    template_unload();
    ve_view_class::dispose();
}

// Extends the base's forgetting to the two routing targets kept here. Without it, a child disposed
// in the middle of a mouse or drag sequence would still be called by the next move or release.
void ven_view_enclosure_class::child_forget(ve_view_class* child)
{
    ve_view_class::child_forget(child);
    if (mouse_child_ == child) mouse_child_ = nullptr;
    if (drag_child_ == child) drag_child_ = nullptr;
}

// ---------------------------------------------------------------------------------
// Hit tests and mouse routing

ve_view_class* ven_view_enclosure_class::child_hit_get_f(gm_2d_point_type* point)
{
    // Children added later lie on top.
    for (int32_t i = child_count_get_f() - 1; i >= 0; --i) {
        // The point is passed on unchanged, because all views of a window share the window's local
        // coordinates. Null entries are skipped.
        ve_view_class* child = child_get_f(i);
        if (child && child->hit_test_f(point)) return child;
    }
    return nullptr;
}

// Delivers a press to the topmost child under the point and decides who gets the following moves
// and release. Only the answer VE_MOUSE_TRACK makes the child the tracking target. A left press
// that the child leaves at 2 or 3 is retried through click_f, which turns the answer into 0 or 2,
// so such a click does not start tracking.
int32_t ven_view_enclosure_class::mouse_press_route_f(int16_t button, gm_2d_point_type* point, int32_t modifiers,
                                                      int32_t when)
{
    ve_view_class* child = child_hit_get_f(point);
    if (!child) return VE_MOUSE_NOT_HANDLED;
    int32_t result;
    {
        ven_current_view_guard current(child);
        if (button == kVenButtonLeft) {
            result = child->mouse_down_f(point, modifiers, when);
            // A press the child did nothing particular with is offered as a click.
            if (result == VE_MOUSE_DEFAULT || result == VE_MOUSE_NOT_HANDLED)
                result = child->click_f(point, modifiers, when) ? VE_MOUSE_HANDLED : VE_MOUSE_NOT_HANDLED;
        } else if (button == kVenButtonRight) {
            result = child->mouse_right_down_f(point, modifiers, when);
        } else {
            result = child->mouse_mid_down_f(point, modifiers, when);
        }
    }
    // Set on each press that hits a child, so a target left over from an earlier press is replaced
    // or cleared here. A press that hits no child returns earlier and leaves the target as it was.
    mouse_child_ = result == VE_MOUSE_TRACK ? child : nullptr;
    return result;
}

// Sends moves and releases to the child that asked to track, wherever the point now lies; no hit
// test is made. A drag that starts in a scroll bar and leaves its rectangle therefore still
// reaches that scroll bar. Without a tracking child the answer is 2.
int32_t ven_view_enclosure_class::mouse_follow_route_f(int16_t button, int16_t phase, gm_2d_point_type* point,
                                                       int32_t modifiers, int32_t when)
{
    if (!mouse_child_) return VE_MOUSE_NOT_HANDLED;
    // Kept in a local because the call below may change mouse_child_, for example through
    // child_forget when a view is disposed.
    ve_view_class* child = mouse_child_;
    int32_t result;
    {
        ven_current_view_guard current(child);
        if (phase == kVenPhaseMove) {
            if (button == kVenButtonLeft) result = child->mouse_move_f(point, modifiers, when);
            else if (button == kVenButtonRight) result = child->mouse_right_move_f(point, modifiers, when);
            else result = child->mouse_mid_move_f(point, modifiers, when);
        } else {
            if (button == kVenButtonLeft) result = child->mouse_up_f(point, modifiers, when);
            else if (button == kVenButtonRight) result = child->mouse_right_up_f(point, modifiers, when);
            else result = child->mouse_mid_up_f(point, modifiers, when);
        }
    }
    // The release ends the tracking; a move answered "handled" ends it too.
    if (phase == kVenPhaseUp || result == VE_MOUSE_HANDLED) {
        // Cleared only if it is still the same child. If the handler caused another target to be
        // stored in the meantime, that one must survive.
        if (mouse_child_ == child) mouse_child_ = nullptr;
    }
    return result;
}

int32_t ven_view_enclosure_class::mouse_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    // With no children there is nothing to route to. The base still sees the press, but its answer
    // is replaced by 2, so that the caller can offer the press elsewhere, for instance as a click.
    if (child_count_get_f() == 0) {
        ve_view_class::mouse_down_f(point, modifiers, when);
        return VE_MOUSE_NOT_HANDLED;
    }
    return mouse_press_route_f(kVenButtonLeft, point, modifiers, when);
}

int32_t ven_view_enclosure_class::mouse_right_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (child_count_get_f() == 0) return ve_view_class::mouse_right_down_f(point, modifiers, when);
    return mouse_press_route_f(kVenButtonRight, point, modifiers, when);
}

int32_t ven_view_enclosure_class::mouse_mid_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (child_count_get_f() == 0) return ve_view_class::mouse_mid_down_f(point, modifiers, when);
    return mouse_press_route_f(kVenButtonMid, point, modifiers, when);
}

int32_t ven_view_enclosure_class::mouse_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    // The base sees the move first and its answer is dropped. The result comes from the tracking
    // child alone.
    ve_view_class::mouse_move_f(point, modifiers, when);
    return mouse_follow_route_f(kVenButtonLeft, kVenPhaseMove, point, modifiers, when);
}

int32_t ven_view_enclosure_class::mouse_right_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    ve_view_class::mouse_right_move_f(point, modifiers, when);
    return mouse_follow_route_f(kVenButtonRight, kVenPhaseMove, point, modifiers, when);
}

int32_t ven_view_enclosure_class::mouse_mid_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    ve_view_class::mouse_mid_move_f(point, modifiers, when);
    return mouse_follow_route_f(kVenButtonMid, kVenPhaseMove, point, modifiers, when);
}

int32_t ven_view_enclosure_class::mouse_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    ve_view_class::mouse_up_f(point, modifiers, when);
    return mouse_follow_route_f(kVenButtonLeft, kVenPhaseUp, point, modifiers, when);
}

int32_t ven_view_enclosure_class::mouse_right_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    ve_view_class::mouse_right_up_f(point, modifiers, when);
    return mouse_follow_route_f(kVenButtonRight, kVenPhaseUp, point, modifiers, when);
}

int32_t ven_view_enclosure_class::mouse_mid_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    return mouse_follow_route_f(kVenButtonMid, kVenPhaseUp, point, modifiers, when);
}

int32_t ven_view_enclosure_class::mouse_wheel_move_f(gm_2d_point_type* point, int32_t delta, int32_t unused)
{
    ve_view_class::mouse_wheel_move_f(point, delta, unused);
    // The wheel goes to the child under the pointer and not to mouse_child_, so turning it during
    // a drag can reach a different view from the one that is tracking.
    ve_view_class* child = child_hit_get_f(point);
    if (!child) return VE_MOUSE_NOT_HANDLED;
    ven_current_view_guard current(child);
    return child->mouse_wheel_move_f(point, delta, unused);
}

// Answers whether a child took the click. A nested enclosure repeats the search among its own
// children, so the click travels down to the innermost view under the point. A hidden enclosure
// refuses it before looking at any child.
uint8_t ven_view_enclosure_class::click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (!visable_) return 0;
    ve_view_class* child = child_hit_get_f(point);
    if (!child) return 0;
    ven_current_view_guard current(child);
    return child->click_f(point, modifiers, when);
}

void ven_view_enclosure_class::cursor_set(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    // The child under the pointer decides the cursor. The base's choice applies only where no
    // child is hit, such as in the gaps between items.
    if (ve_view_class* child = child_hit_get_f(point)) child->cursor_set(point, modifiers, when);
    else ve_view_class::cursor_set(point, modifiers, when);
}

// ---------------------------------------------------------------------------------
// Keys and the keyboard focus

uint8_t ven_view_enclosure_class::key_tab_f(int32_t character, int32_t key_code, int32_t modifiers, int32_t when)
{
    const int32_t count = child_count_get_f();
    // The key event's own modifiers say whether Shift was held when Tab was pressed.
    const bool backwards = ut_shift_key_down_check_f(modifiers);
    const int32_t step = backwards ? -1 : 1;
    // The end from which a fresh search begins. With 3 children it is index 0 going forwards and
    // index 2 going backwards. With no children, going backwards, it is -1, which the search
    // rejects at once.
    const int32_t start = backwards ? count - 1 : 0;

    ve_view_class* focus = keyboard_child_;
    // A focus child that has children of its own moves the focus inside itself first. When it
    // answers 0, the search below continues with its neighbour at this level.
    if (focus && focus->child_count_get_f() > 0 && focus->key(character, key_code, modifiers, when)) return 1;
    int32_t from = focus ? focus->index_get_f() + step : start;

    // Walks from index in the direction of step until a child accepts the keyboard. An index
    // outside 0 to count - 1 gives null at once, so from may point one past either end.
    auto search = [&](int32_t index) -> ve_view_class* {
        for (; index >= 0 && index < count; index += step) {
            ve_view_class* child = child_get_f(index);
            if (child && child->keyboard_enabled_f()) return child;
        }
        return nullptr;
    };
    ve_view_class* target = search(from);
    if (!target) {
        // The focus leaves a nested enclosure for its parent's next child; at the
        // window root it wraps around.
        if (parent_get_f()) return 0;
        // With 3 children and the focus on index 2, Tab gives from = 3, which finds nothing, and
        // the search restarts at index 0. Going backwards from index 0, from is -1 and the restart
        // is at index 2.
        target = search(start);
    }
    // When the wrap comes back to the child that already has the focus, nothing is set again, but
    // the Tab still counts as handled.
    if (target && target != focus) {
        target->keyboard_focus_set_f();
        // Tab into an enclosure gives the focus to its first (or last) field.
        if (target->child_count_get_f() > 0) target->key(character, key_code, modifiers, when);
        // Comes last, after the focus has settled inside a nested enclosure, so that the default
        // selection applies to the field that finally has it.
        target->select_default();
    }
    return 1;
}

uint8_t ven_view_enclosure_class::key(int32_t character, int32_t key_code, int32_t modifiers, int32_t when)
{
    if (!visable_) return 0;
    if (character == kVenTab) return key_tab_f(character, key_code, modifiers, when);
    // The focus child gets the first chance at a key. If it declines, the children are asked in
    // order until one takes the key, which is how a button can react to Return while a text field
    // has the focus.
    if (keyboard_child_ && keyboard_child_->key(character, key_code, modifiers, when)) return 1;
    const int32_t count = child_count_get_f();
    for (int32_t i = 0; i < count; ++i) {
        ve_view_class* child = child_get_f(i);
        if (child && child->key(character, key_code, modifiers, when)) return 1;
    }
    return 0;
}

// The request climbs to the ancestors before this view acts. If the parent refuses, the answer is
// 0 and this view's own focus child stays as it was.
uint8_t ven_view_enclosure_class::keyboard_child_clear_f(unsigned char force)
{
    ve_view_class* parent = parent_get_f();
    if (parent && !parent->keyboard_child_clear_f(force)) return 0;
    return ve_view_class::keyboard_child_clear_f(force);
}

// ---------------------------------------------------------------------------------
// Drawing and updates

void ven_view_enclosure_class::draw()
{
    if (!visable_) return;
    // The enclosure stays on the stack beneath each child, so popping the child brings back the
    // enclosure's drawing context before the next one is pushed. Children are drawn in index
    // order, so later ones end up on top, matching the order of the hit test.
    ven_current_view_guard current(this);
    const int32_t count = child_count_get_f();
    for (int32_t i = 0; i < count; ++i) {
        ve_view_class* child = child_get_f(i);
        if (!child) continue;
        ven_current_view_guard child_current(child);
        child->draw();
    }
}

void ven_view_enclosure_class::clear(gm_2d_rect_type* rect)
{
    // The view must be current before its colours are set and the area is erased, since the push
    // selects the port and clip that both work on.
    ven_current_view_guard current(this);
    color_setup();
    ve_view_class::clear(rect);
}

void ven_view_enclosure_class::color_setup()
{
    ve_view_class::color_setup();
}

// Draws the children of the subtree without calling draw on nested enclosures that have children:
// for those it calls itself. With push 0 the caller must already have set up the drawing context,
// since nothing is pushed on the way down.
void ven_view_enclosure_class::child_views_draw(unsigned char push)
{
    if (!visable_) return;
    // This push comes after the visibility test, so the early return has nothing to pop. From here
    // on each push is matched by the pop at the end of the loop body or of the method.
    if (push) current_view_push_set();
    const int32_t count = child_count_get_f();
    for (int32_t i = 0; i < count; ++i) {
        ve_view_class* child = child_get_f(i);
        if (!child) continue;
        if (push) child->current_view_push_set();
        ven_view_enclosure_class* enclosure = ven_as_enclosure(child);
        if (enclosure && child->child_count_get_f() > 0) enclosure->child_views_draw(push);
        else child->draw();
        if (push) current_view_pop();
    }
    if (push) current_view_pop();
}

// Passes an update down to the children and lets it stop part way. While an interruption is
// flagged, the loop does not end: it runs on to record for each remaining child whether it still
// needs drawing and, if this enclosure is itself marked invalid, which part.
// invalid_children_touch later turns these records into new invalidations.
void ven_view_enclosure_class::update(unsigned char)
{
    if (!visable_) {
        // A hidden view has nothing left to redraw, so a mark from an earlier interrupted update
        // is dropped.
        invalid_ = 0;
        return;
    }
    if (!draw_flag_) {
        // Drawing is suspended: the area is drawn later.
        touch(nullptr);
        return;
    }
    const int32_t count = child_count_get_f();
    for (int32_t i = 0; i < count; ++i) {
        ve_view_class* child = child_get_f(i);
        if (!child) continue;
        // The check is repeated before each child, so an interruption takes effect between
        // children and a child already being updated is not cut off here.
        if (!vw_view_window_interupt_redraw()) child->update(1);
        if (!vw_user_interupt_redraw_flag) continue;
        // Interrupted: the child remembers what of it the update did not reach.
        gm_2d_rect_type r;
        child->bounds_get(&r);
        // The child is made current so that the test and the update rectangle below are taken in
        // its port and clip.
        ven_current_view_guard child_current(child);
        child->invalid_set(gm_rect_needs_updating_f(&r));
        if (invalid_) {
            gm_2d_rect_type update_rect = {0, 0, 0, 0};
            gm_update_rect_get(&update_rect);
            gm_2d_rect_type meet = {0, 0, 0, 0};
            // A child outside the update area gets the zero rectangle. With the child at {0, 0,
            // 50, 50} and an update area of {30, 0, 100, 50}, the stored part is {30, 0, 50, 50}.
            if (!gm_2d_rect_intersect(&r, &update_rect, &meet)) meet = gm_2d_rect_type{0, 0, 0, 0};
            child->invalid_rect_set(&meet);
        }
    }
}

// Picks up what an interrupted update left over: each child marked invalid has its remembered
// rectangle touched. The child's own mark is not cleared here; this view's mark is cleared in any
// case, even when the view is hidden.
void ven_view_enclosure_class::invalid_children_touch()
{
    if (visable_ && invalid_) {
        const int32_t count = child_count_get_f();
        for (int32_t i = 0; i < count; ++i) {
            ve_view_class* child = child_get_f(i);
            if (!child || !child->invalid_get_f()) continue;
            gm_2d_rect_type r;
            child->invalid_rect_get(&r);
            child->touch(&r);
        }
    }
    invalid_ = 0;
}

// ---------------------------------------------------------------------------------
// State changes over the subtree

void ven_view_enclosure_class::activate()
{
    // The children are told only on a real change of state, but the leftovers of an interrupted
    // redraw are picked up even when the view was already active.
    if (!active_) {
        ve_view_class::activate();
        const int32_t count = child_count_get_f();
        for (int32_t i = 0; i < count; ++i) {
            ve_view_class* child = child_get_f(i);
            if (!child) continue;
            ven_current_view_guard current(child);
            child->activate();
        }
    }
    invalid_children_touch();
}

void ven_view_enclosure_class::deactivate()
{
    // Guards against a repeated call, so the children get one deactivate for each change of state.
    if (!active_) return;
    ve_view_class::deactivate();
    const int32_t count = child_count_get_f();
    for (int32_t i = 0; i < count; ++i) {
        ve_view_class* child = child_get_f(i);
        if (!child) continue;
        ven_current_view_guard current(child);
        child->deactivate();
    }
}

void ven_view_enclosure_class::enable_handle()
{
    const int32_t count = child_count_get_f();
    for (int32_t i = 0; i < count; ++i)
        if (ve_view_class* child = child_get_f(i)) child->enable_handle();
}

void ven_view_enclosure_class::idle()
{
    // The flag stands for the whole subtree: if it is 0, no child gets idle time. A child whose
    // flag changes therefore needs idle_change called on its enclosure.
    if (!idle_flag_) return;
    const int32_t count = child_count_get_f();
    for (int32_t i = 0; i < count; ++i)
        if (ve_view_class* child = child_get_f(i)) child->idle();
}

void ven_view_enclosure_class::children_hide()
{
    const int32_t count = child_count_get_f();
    for (int32_t i = 0; i < count; ++i) {
        ve_view_class* child = child_get_f(i);
        if (!child) continue;
        // The child is current during the call, so whatever it draws or erases while hiding goes
        // to its own port and clip.
        ven_current_view_guard current(child);
        child->hide();
    }
}

void ven_view_enclosure_class::children_show()
{
    const int32_t count = child_count_get_f();
    for (int32_t i = 0; i < count; ++i) {
        ve_view_class* child = child_get_f(i);
        if (!child) continue;
        ven_current_view_guard current(child);
        child->show();
    }
}

void ven_view_enclosure_class::childs_view_changed(ve_view_class*, ve_view_class*, int32_t) {}

void ven_view_enclosure_class::children_move(int16_t h, int16_t v)
{
    const int32_t count = child_count_get_f();
    for (int32_t i = 0; i < count; ++i) {
        ve_view_class* child = child_get_f(i);
        if (!child) continue;
        gm_2d_rect_type b;
        child->bounds_get(&b);
        clear(&b);
        child->bound_relative_change(int16_t(b.top + v), int16_t(b.left + h), int16_t(b.bottom + v),
                                     int16_t(b.right + h));
        child->touch(nullptr);
    }
    bounds_calc();
}

ve_view_class* ven_view_enclosure_class::main_child_get_f()
{
    return static_cast<ve_view_class*>(child_find_by_id_f(0));
}

void ven_view_enclosure_class::resize()
{
    ve_view_class::resize();
    resize_contents();
}

void ven_view_enclosure_class::resize_contents()
{
    const int32_t count = child_count_get_f();
    for (int32_t i = 0; i < count; ++i) {
        ve_view_class* child = child_get_f(i);
        if (!child) continue;
        child->resize();
        // A child's resize may leave other colours set, so the enclosure makes itself current and
        // sets its own again before the next child is handled.
        ven_current_view_guard current(this);
        color_setup();
    }
}

// Saves the children in index order and stops at the first that reports an error. restore_e walks
// the same order, so a record is read back correctly only if the children were added in the same
// order as when it was saved.
bool ven_view_enclosure_class::save_e(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    const int32_t count = child_count_get_f();
    for (int32_t i = 0; i < count; ++i) {
        ve_view_class* child = child_get_f(i);
        if (child && child->save_e(record)) return true;
    }
    return em_error_occurred_f();
}

bool ven_view_enclosure_class::restore_e(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    const int32_t count = child_count_get_f();
    for (int32_t i = 0; i < count; ++i) {
        ve_view_class* child = child_get_f(i);
        if (child && child->restore_e(record)) return true;
    }
    return em_error_occurred_f();
}

// Finds the smallest size that holds the children, from their anchors. Positive anchors extend it
// to the right and down, negative ones count from the far edge and extend top and left below 0. A
// child with top -50 and bottom -10 is 40 high and ends 10 above the bottom edge, so it needs a
// height of 50.
void ven_view_enclosure_class::min_size_get(int16_t* width, int16_t* height)
{
    int32_t top = 0, bottom = 0, left = 0, right = 0;
    const int32_t count = child_count_get_f();
    for (int32_t i = 0; i < count; ++i) {
        ve_view_class* child = child_get_f(i);
        if (!child) continue;
        gm_2d_rect_type a;
        child->bound_relative_get(&a);
        int16_t w = 0, h = 0;
        child->min_size_get(&w, &h);
        if (a.top <= 0) top = std::min<int32_t>(top, a.top);
        // A positive bottom anchor gives the needed extent directly. A negative one says nothing
        // about the child's height, so its minimum height is used: top 10, bottom -5 and a minimum
        // of 30 need 40. The horizontal pair below works in the same way.
        if (a.bottom >= 0) bottom = std::max<int32_t>(bottom, a.bottom);
        else if (a.top >= 0) bottom = std::max<int32_t>(bottom, a.top + h);
        if (a.left <= 0) left = std::min<int32_t>(left, a.left);
        if (a.right >= 0) right = std::max<int32_t>(right, a.right);
        else if (a.left >= 0) right = std::max<int32_t>(right, a.left + w);
    }
    *width = int16_t(right - left);
    *height = int16_t(bottom - top);
}

// ---------------------------------------------------------------------------------
// Idle

uint8_t ven_view_enclosure_class::children_idle_get_f()
{
    const int32_t count = child_count_get_f();
    for (int32_t i = 0; i < count; ++i) {
        ve_view_class* child = child_get_f(i);
        if (child && child->idle_flag_get_f()) return 1;
    }
    return 0;
}

// Recomputes the flag from the children and then has the parent do the same, up to the first
// parent that is not an enclosure. The child's flag must be set before this is called.
void ven_view_enclosure_class::idle_change()
{
    idle_flag_set(children_idle_get_f());
    if (ven_view_enclosure_class* parent = ven_as_enclosure(parent_get_f())) parent->idle_change();
}

// ---------------------------------------------------------------------------------
// Drag routing

ve_view_class* ven_view_enclosure_class::drag_child_get_f(void*, gm_2d_point_type* point)
{
    ven_current_view_guard current(this);
    return child_hit_get_f(point);
}

void ven_view_enclosure_class::drag_tracking_enter(void*)
{
    // A drag arrives with no child entered. The first drag_track finds the child under the pointer
    // and enters it.
    drag_child_ = nullptr;
}

// Keeps enter and leave paired for the children. The old child is left before the new one is
// entered, and a new child gets drag_track only from the next move on. A child that declines is
// not remembered, so it is asked again on each further move, and its answer may differ by point.
void ven_view_enclosure_class::drag_track(void* drag, gm_2d_point_type* point)
{
    ve_view_class* under = drag_child_get_f(drag, point);
    if (under == drag_child_) {
        if (drag_child_) drag_child_->drag_track(drag, point);
        return;
    }
    if (drag_child_) drag_child_->drag_tracking_leave(drag);
    if (under && under->drag_acceptable_f(drag, point)) {
        drag_child_ = under;
        under->drag_tracking_enter(drag);
    } else {
        drag_child_ = nullptr;
    }
}

void ven_view_enclosure_class::drag_tracking_leave(void* drag)
{
    if (!drag_child_) return;
    ve_view_class* child = drag_child_;
    // Cleared before the call, so that code run by the child's leave operation no longer finds it
    // as the drag target.
    drag_child_ = nullptr;
    child->drag_tracking_leave(drag);
}

uint8_t ven_view_enclosure_class::drag_acceptable_f(void* drag, gm_2d_point_type* point)
{
    if (ve_view_class* child = child_hit_get_f(point)) return child->drag_acceptable_f(drag, point);
    return ve_view_class::drag_acceptable_f(drag, point);
}

uint8_t ven_view_enclosure_class::drag_data_acceptable_f(void* drag, gm_2d_point_type* point, int32_t kind)
{
    ve_view_class* child = drag_child_get_f(drag, point);
    return child ? child->drag_data_acceptable_f(drag, point, kind) : 0;
}

bool ven_view_enclosure_class::drag_receive_begin_e(void* drag, gm_2d_point_type* point)
{
    ve_view_class* child = drag_child_get_f(drag, point);
    return child ? child->drag_receive_begin_e(drag, point) : false;
}

bool ven_view_enclosure_class::drag_receive_end_e(void* drag, gm_2d_point_type* point)
{
    ve_view_class* child = drag_child_get_f(drag, point);
    return child ? child->drag_receive_end_e(drag, point) : false;
}

bool ven_view_enclosure_class::drag_data_receive_kind_e(void* drag, gm_2d_point_type* point, int32_t kind,
                                                        void* data, int32_t size)
{
    ve_view_class* child = drag_child_get_f(drag, point);
    return child ? child->drag_data_receive_kind_e(drag, point, kind, data, size) : false;
}

uint8_t ven_view_enclosure_class::drag_file_acceptable_f(void* drag, gm_2d_point_type* point,
                                                         FM_FILE_IDENTIFIER_TYPE* file)
{
    ve_view_class* child = drag_child_get_f(drag, point);
    return child ? child->drag_file_acceptable_f(drag, point, file) : 0;
}

bool ven_view_enclosure_class::drag_file_receive_e(void* drag, gm_2d_point_type* point, FM_FILE_IDENTIFIER_TYPE* file)
{
    ve_view_class* child = drag_child_get_f(drag, point);
    return child ? child->drag_file_receive_e(drag, point, file) : false;
}

int32_t ven_view_enclosure_class::drag_data_preferred_kind_f(void* drag, gm_2d_point_type* point)
{
    ve_view_class* child = drag_child_get_f(drag, point);
    return child ? child->drag_data_preferred_kind_f(drag, point) : ve_view_class::drag_data_preferred_kind_f(drag, point);
}

// ---------------------------------------------------------------------------------
// Value and text operations: neutral for a view that is no control.

int32_t ven_view_enclosure_class::value_get_f()
{
    // This and the operations after it are the neutral answers for an enclosure that holds no
    // value. Controls override them, and the item accessors call them through the item's id.
    return 0;
}

void ven_view_enclosure_class::value_set(int32_t) {}

// Leaves the buffer untouched, so a caller must give it a valid content beforehand. The same holds
// for the numbers in long_get_f and float_get_f, whose answer of 0 says that nothing was written.
void ven_view_enclosure_class::string_get(char*, int16_t) {}

bool ven_view_enclosure_class::string_set_e(char*)
{
    return em_error_occurred_f();
}

void ven_view_enclosure_class::float_set(float, int16_t) {}

void ven_view_enclosure_class::long_set(int32_t) {}

uint8_t ven_view_enclosure_class::long_get_f(int32_t*)
{
    return 0;
}

uint8_t ven_view_enclosure_class::float_get_f(float*)
{
    return 0;
}

// ---------------------------------------------------------------------------------
// Item accessors

ven_view_enclosure_class* ven_view_enclosure_class::item_enclosure_get_f(int32_t id)
{
    // An id that is not found and an id that belongs to a plain view both give null. The accessors
    // below then do nothing or answer 0.
    return ven_as_enclosure(child_find_f(id));
}

int32_t ven_view_enclosure_class::item_value_get_f(int32_t id)
{
    ven_view_enclosure_class* item = item_enclosure_get_f(id);
    return item ? item->value_get_f() : 0;
}

bool ven_view_enclosure_class::item_value_set_e(int32_t id, int32_t value)
{
    if (ven_view_enclosure_class* item = item_enclosure_get_f(id)) item->value_set(value);
    // Reports the pending error state and not whether the item exists: setting a value on an
    // unknown id is silently ignored.
    return em_error_occurred_f();
}

void ven_view_enclosure_class::item_string_get(int32_t id, char* text, int16_t size)
{
    if (ven_view_enclosure_class* item = item_enclosure_get_f(id)) item->string_get(text, size);
}

bool ven_view_enclosure_class::item_string_set_e(int32_t id, char* text)
{
    if (ven_view_enclosure_class* item = item_enclosure_get_f(id)) return item->string_set_e(text);
    return em_error_occurred_f();
}

bool ven_view_enclosure_class::item_float_set_e(int32_t id, float value, int16_t digits)
{
    if (ven_view_enclosure_class* item = item_enclosure_get_f(id)) item->float_set(value, digits);
    return em_error_occurred_f();
}

bool ven_view_enclosure_class::item_long_set_e(int32_t id, int32_t value)
{
    if (ven_view_enclosure_class* item = item_enclosure_get_f(id)) item->long_set(value);
    return em_error_occurred_f();
}

uint8_t ven_view_enclosure_class::item_long_get_f(int32_t id, int32_t* value)
{
    ven_view_enclosure_class* item = item_enclosure_get_f(id);
    return item ? item->long_get_f(value) : 0;
}

uint8_t ven_view_enclosure_class::item_float_get_f(int32_t id, float* value)
{
    ven_view_enclosure_class* item = item_enclosure_get_f(id);
    return item ? item->float_get_f(value) : 0;
}

void ven_view_enclosure_class::item_hide(int16_t id)
{
    if (ve_view_class* item = child_find_f(id)) item->hide();
}

void ven_view_enclosure_class::item_show(int16_t id)
{
    if (ve_view_class* item = child_find_f(id)) item->show();
}

void ven_view_enclosure_class::item_disable(int16_t id)
{
    item_enable_change(id, 0);
}

void ven_view_enclosure_class::item_enable(int16_t id)
{
    item_enable_change(id, 1);
}

void ven_view_enclosure_class::item_enable_change(int16_t id, unsigned char enable)
{
    if (ve_view_class* item = child_find_f(id)) item->enable_change(enable);
}

uint8_t ven_view_enclosure_class::item_is_visible_f(int16_t id)
{
    ve_view_class* item = child_find_f(id);
    // Asks visable_f, which includes the ancestors, so an item in a hidden group counts as hidden
    // even if its own flag is set. item_is_enabled_f below reads the item's own flag alone.
    return item ? item->visable_f() : 0;
}

uint8_t ven_view_enclosure_class::item_is_enabled_f(int16_t id)
{
    ve_view_class* item = child_find_f(id);
    return item ? item->enable_get_f() : 0;
}

void ven_view_enclosure_class::item_group_hide(int16_t first, int16_t last)
{
    // Both ends are included and missing ids are skipped. The counter is 32 bits wide because a
    // 16-bit one could never pass a last id of 32767, and the loop would not end.
    for (int32_t id = first; id <= last; ++id) item_hide(int16_t(id));
}

void ven_view_enclosure_class::item_group_show(int16_t first, int16_t last)
{
    for (int32_t id = first; id <= last; ++id) item_show(int16_t(id));
}

void ven_view_enclosure_class::item_group_disable(int16_t first, int16_t last)
{
    item_group_enable_change(first, last, 0);
}

void ven_view_enclosure_class::item_group_enable(int16_t first, int16_t last)
{
    item_group_enable_change(first, last, 1);
}

void ven_view_enclosure_class::item_group_enable_change(int16_t first, int16_t last, unsigned char enable)
{
    for (int32_t id = first; id <= last; ++id) item_enable_change(int16_t(id), enable);
}

// Unites the rectangles of the items that exist, in window coordinates. The first one found
// replaces the zero start value, which would otherwise pull the result to the window's corner.
// With no item found the result is the zero rectangle.
void ven_view_enclosure_class::item_group_bounds_get(int16_t first, int16_t last, gm_2d_rect_type* rect)
{
    bool found = false;
    gm_2d_rect_type united = {0, 0, 0, 0};
    for (int32_t id = first; id <= last; ++id) {
        ve_view_class* item = child_find_f(id);
        if (!item) continue;
        gm_2d_rect_type b;
        item->bounds_get(&b);
        if (found) gm_2d_rect_union(&united, &b, &united);
        else united = b;
        found = true;
    }
    *rect = united;
}

void ven_view_enclosure_class::childrens_bounds_get(gm_2d_rect_type* rect)
{
    const int32_t count = child_count_get_f();
    bool found = false;
    // The view's own bounds are the answer only when there are no children. The first child found
    // replaces them, so the result can be smaller than the view.
    gm_2d_rect_type united = bounds_;
    for (int32_t i = 0; i < count; ++i) {
        ve_view_class* child = child_get_f(i);
        if (!child) continue;
        gm_2d_rect_type b;
        child->bounds_get(&b);
        if (found) gm_2d_rect_union(&united, &b, &united);
        else united = b;
        found = true;
    }
    *rect = united;
}

// Frames a group of items. With the enclosure at {10, 20, 210, 320} and items covering {40, 50,
// 80, 220}, the frame grows to {32, 43, 87, 227}. Relative to the enclosure this is {22, 23, 77,
// 207}, and with the title's room the border's anchors are {19, 23, 77, 207}.
bdv_border_view* ven_view_enclosure_class::item_group_border_create_f(int16_t id, int16_t first, int16_t last,
                                                                     char* title)
{
    gm_2d_rect_type r;
    item_group_bounds_get(first, last, &r);
    gm_2d_rect_inset(&r, -7, -7);
    r.top = int16_t(r.top - 1);
    gm_2d_rect_type meet;
    // The frame lies inside when its overlap with the bounds is the frame itself. Otherwise the
    // enclosure is grown to take it in.
    const bool inside = gm_2d_rect_intersect(&r, &bounds_, &meet) && gm_2d_rect_equal_f(&meet, &r);
    if (!inside) {
        gm_2d_rect_type grown;
        gm_2d_rect_union(&bounds_, &r, &grown);
        bounds_set(&grown);
    }
    // Must follow the growth above: a frame reaching past the top or left edge moves the
    // enclosure's origin, and the anchors have to be relative to the new one.
    gm_2d_rect_offset(&r, int16_t(-bounds_.left), int16_t(-bounds_.top));
    // The title needs 3 more pixels above; a negative top anchor would count from the
    // bottom edge, so a border at the very top starts at the top edge instead.
    const int16_t top = int16_t(std::max(0, r.top - 3));
    return bdv_border_view::create_border_view_f(this, id, top, r.left, r.bottom, r.right, title);
}

bdv_border_view* ven_view_enclosure_class::item_group_border_create_f(int16_t id, int16_t first, int16_t last,
                                                                     int16_t list, int16_t index)
{
    char title[257];
    title[0] = 0;
    st_indexed_str_get_f(list, index, title);
    return item_group_border_create_f(id, first, last, title);
}

// ---------------------------------------------------------------------------------
// Templates

uint8_t ven_view_enclosure_class::template_set_f(int32_t id)
{
    // Releases the previous template first, so the view holds at most one. The id is stored before
    // the range test and the load, so template_id_ can name a template that was not loaded;
    // template_hndl_ tells whether there is one.
    template_unload();
    template_id_ = id;
    if (id < -32768 || id > 32767) return 0;
    template_hndl_ = dgt_dialog_template_load_f(int16_t(id));
    return template_hndl_ ? 1 : 0;
}

void ven_view_enclosure_class::template_unload()
{
    // Can be called again without a loaded template: the handle is tested before the release and
    // set to null after it.
    template_id_ = 0;
    if (template_hndl_) dgt_dialog_template_unload_f(template_hndl_);
    template_hndl_ = nullptr;
}

uint8_t ven_view_enclosure_class::template_item_bounds_get_f(int32_t item, gm_2d_rect_type* rect)
{
    // Items count from 1, and the upper limit keeps the narrowing to 16 bits from turning a large
    // number into a different item.
    if (item < 1 || item > 32767) return 0;
    if (!dgt_dialog_template_item_get_f(template_hndl_, int16_t(item), rect, nullptr, nullptr)) return 0;
    // A template's rectangles are absolute, but a view's bottom or right of 0 or less
    // counts from its parent's far edge: an empty rectangle at the corner would grow to
    // the whole dialog and be drawn over every other item. It stays empty, a point at
    // least one pixel in, so that the item draws nothing.
    if (rect && (rect->bottom <= rect->top || rect->right <= rect->left)) {
        // An empty {0, 0, 0, 0} becomes {1, 1, 1, 1}, while {40, 10, 40, 90} keeps its corner and
        // becomes {40, 10, 40, 10}.
        const int16_t v = rect->top > 1 ? rect->top : int16_t(1);
        const int16_t h = rect->left > 1 ? rect->left : int16_t(1);
        *rect = gm_2d_rect_type{v, h, v, h};
    }
    return 1;
}

// Gives the text of the item types that have one and refuses the others, leaving title unchanged.
// The title buffer must have room for whatever fits the local one, up to 257 bytes with the
// terminator.
uint8_t ven_view_enclosure_class::template_item_title_get_f(int32_t item, char* title)
{
    if (item < 1 || item > 32767) return 0;
    char text[257];
    int16_t type = 0;
    if (!dgt_dialog_template_item_get_f(template_hndl_, int16_t(item), nullptr, text, &type)) return 0;
    if (!ven_is_text_type(type) && type != DGT_ITEM_BORDER) return 0;
    std::strcpy(title, text);
    return 1;
}

int16_t ven_view_enclosure_class::template_item_type_get_f(int32_t item)
{
    if (item < 1 || item > 32767) return 0;
    int16_t type = 0;
    if (!dgt_dialog_template_item_get_f(template_hndl_, int16_t(item), nullptr, nullptr, &type)) return 0;
    return type;
}

void ven_view_enclosure_class::template_bounds_get(gm_2d_rect_type* rect)
{
    const int16_t count = dgt_dialog_template_item_count_get_f(template_hndl_);
    // A template without items leaves the caller's rectangle as it was, so it should be
    // initialised before the call.
    if (count <= 0) return;
    gm_2d_rect_type united = {0, 0, 0, 0};
    for (int16_t item = 1; item <= count; ++item) {
        gm_2d_rect_type r;
        if (!dgt_dialog_template_item_get_f(template_hndl_, item, &r, nullptr, nullptr)) continue;
        if (item == 1) united = r;
        else gm_2d_rect_union(&united, &r, &united);
    }
    *rect = united;
}

// Makes one view from a template item. Borders are made here, while the five control types go
// through a hook, so that this class need not know the control classes. An invalid item number
// gives type 0 from the lookup.
uint8_t ven_view_enclosure_class::item_create_f(int16_t item)
{
    const int16_t type = template_item_type_get_f(item);
    switch (type) {
    case DGT_ITEM_BORDER:
        return bdv_border_view::border_view_create_from_template_f(this, item) ? 1 : 0;
    case DGT_ITEM_BUTTON:
    case DGT_ITEM_CHECK_BOX:
    case DGT_ITEM_RADIO_BUTTON:
    case DGT_ITEM_STATIC_TEXT:
    case DGT_ITEM_EDIT_TEXT:
        if (veh_hooks.template_item_create) return veh_hooks.template_item_create(this, type, item);
        em_log_printf("Template %d item %d of type %d: no view class for it is installed\n", int(template_id_),
                      int(item), int(type));
        return 0;
    default:
        // Other types are the business of derived classes.
        return 0;
    }
}

bool ven_view_enclosure_class::template_items_create_e()
{
    if (!template_hndl_) return false;
    const int16_t count = dgt_dialog_template_item_count_get_f(template_hndl_);
    for (int16_t item = 1; item <= count; ++item) {
        // The answer is not looked at: an item for which no view was made is passed over. Only a
        // pending error stops the loop, and the views made up to then stay in place as children.
        item_create_f(item);
        if (em_error_occurred_f()) return true;
    }
    return em_error_occurred_f();
}

uint8_t ven_view_enclosure_class::template_item_bounds_fit_to_screen_get_f(int32_t item, gm_2d_rect_type* rect,
                                                                           int16_t min_height, int16_t max_height)
{
    if (!template_item_bounds_get_f(item, rect)) return 0;
    gm_2d_rect_type screen;
    gm_screen_rect_get(&screen);
    // The template's own bottom is replaced. On a screen 768 high it becomes 708; with top 100 and
    // a max_height of 400 the item would be 608 high, so bottom is cut to 500.
    rect->bottom = int16_t(screen.bottom - screen.top - 60);
    if (rect->bottom - rect->top > max_height) rect->bottom = int16_t(rect->top + max_height);
    // The rectangle is filled in even when the answer is 0, which here means that less than
    // min_height is left. With top 650 and bottom 708 a min_height of 100 fails, since 58 remain.
    return (rect->bottom - rect->top >= min_height) ? 1 : 0;
}
