// The base view: its defaults, its layout and clipping, focus, help texts, mouse
// bookkeeping and the current-view stack.
#include "ve_view.h"

#include <cstring>

#include "gm_2d.h"
#include "veh_view_hooks.h"
#include "st_strings.h"
#include "ut_utilities.h"
#include "wm_current_window.h"

// Implements the default behaviour of a node in a tree of views, where visibility, window id,
// colours, help texts and messages are resolved by following parent links. Layout runs downwards:
// bounds_calc turns edges relative to the parent into absolute bounds, bounds_set stores them, and
// clip_calc narrows the clip and passes on to the children. Drawing happens between
// current_view_push_set and current_view_pop, which work on one static stack shared by all views,
// so the two calls must pair on every path. Many operations are empty or give a neutral answer,
// leaving the behaviour to derived views.
ve_view_class* ve_view_class::view_stack[VE_VIEW_STACK_SIZE];
int16_t ve_view_class::stack_top = -1;

namespace {

// Whether each stack entry's push set the drawing context up (a nested push of the
// view already on top does not). Kept beside the entries so that a pop tears down
// exactly what its push set up, even after the entry's view was disposed.
bool g_ve_stack_set_up[VE_VIEW_STACK_SIZE];
// Pushes refused because the stack was full; their pops are ignored.
int32_t g_ve_stack_refused = 0;

// Excludes the terminator, for which help_string_get_f adds one byte to its buffer.
constexpr int32_t kHelpTextSize = 256;

bool ve_rect_equal(const gm_2d_rect_type& a, const gm_2d_rect_type& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

} // namespace

// ---------------------------------------------------------------------------------
// Initialisation and disposal

bool ve_view_class::init_view(int16_t kind, int32_t id, gm_2d_rect_type* rect)
{
    // Only a record that could not be made fails the view: an error reported before it
    // (a file that did not open at launch, still to be shown) must not leave a window
    // registered under another slot's id.
    init_tree_e();
    // True means failure, and the fields below are then left unset.
    if (!data_hndl_get_f()) return true;
    enable_ = 1;
    kind_ = kind;
    id_set(id);
    bounds_ = *rect;
    idle_flag_ = 0;
    draw_flag_ = 1;
    fore_color_.red = fore_color_.green = fore_color_.blue = 0;
    back_color_.red = back_color_.green = back_color_.blue = 65535;
    // -1 means the view has no window id of its own; window_id_find_f then takes the nearest
    // ancestor's.
    window_id_ = -1;
    active_ = 0;
    visable_ = 1;
    invalid_ = 0;
    // The same rectangle serves as absolute bounds and as the parent-relative layout until
    // bounds_calc resolves the latter.
    bound_relative_ = *rect;
    bounds_origin_h_ = 0;
    bounds_origin_v_ = 0;
    return false;
}

void ve_view_class::dispose()
{
    // A disposed view may still be on the current-view stack: its entries are cleared,
    // so that their pops restore the port without calling into freed memory.
    for (int16_t i = stack_top; i >= 0; --i)
        if (view_stack[i] == this) view_stack[i] = nullptr;
    // This needs the parent link, so it comes before the tree disposal; otherwise the parent could
    // keep a focus pointer to a disposed child.
    if (ve_view_class* parent = parent_get_f()) parent->child_forget(this);
    trc_tree_class::dispose();
}

void ve_view_class::child_forget(ve_view_class* child)
{
    if (keyboard_child_ == child) keyboard_child_ = nullptr;
}

// ---------------------------------------------------------------------------------
// Drawing, erasing, invalidation

void ve_view_class::clear(gm_2d_rect_type* rect)
{
    if (!drawing_enabled_f()) return;
    // Null means the whole view.
    gm_2d_rect_type area = rect ? *rect : bounds_;
    current_view_push_set();
    gm_2d_rect_clear(&area);
    current_view_pop();
}

void ve_view_class::update(unsigned char) {}

void ve_view_class::draw() {}

// Null is replaced by this view's bounds at the first step, so the ancestors receive that
// rectangle and not their own. The base only passes the request up; an ancestor that overrides
// touch has to act on it.
void ve_view_class::touch(gm_2d_rect_type* rect)
{
    if (ve_view_class* parent = parent_get_f()) parent->touch(rect ? rect : &bounds_);
}

void ve_view_class::untouch(gm_2d_rect_type* rect)
{
    if (ve_view_class* parent = parent_get_f()) parent->untouch(rect ? rect : &bounds_);
}

void ve_view_class::hide()
{
    if (!visable_) return;
    current_view_push_set();
    // The area is erased in the parent's colours, since the parent is what shows once the view is
    // gone. The push inside clear finds this view already on top and sets nothing up, so these
    // colours are still in force when it erases.
    if (ve_view_class* parent = parent_get_f()) parent->color_setup();
    ve_view_class::clear(nullptr);
    current_view_pop();
    visable_ = 0;
    touch(nullptr);
}

void ve_view_class::show()
{
    if (visable_) return;
    visable_ = 1;
    touch(nullptr);
}

void ve_view_class::idle() {}

uint8_t ve_view_class::key(int32_t, int32_t, int32_t, int32_t)
{
    return 0;
}

// The request climbs until an override or the root answers it, so a view without colours of its
// own takes those of its surroundings.
void ve_view_class::color_setup()
{
    if (ve_view_class* parent = parent_get_f()) {
        parent->color_setup();
        return;
    }
    // At a root: black on the standard window background (entry 5 of the colour table).
    gm_color_foreground_set(1);
    gm_color_background_set(5);
}

void ve_view_class::fore_color_set(const gm_color_type* color)
{
    if (color) {
        fore_color_ = *color;
        return;
    }
    fore_color_.red = fore_color_.green = fore_color_.blue = 0;
}

void ve_view_class::back_color_set(const gm_color_type* color)
{
    if (color) {
        back_color_ = *color;
        return;
    }
    // Null restores white: 65535 is the full value of a 16-bit channel.
    back_color_.red = back_color_.green = back_color_.blue = 65535;
}

// ---------------------------------------------------------------------------------
// Bounds, layout and clipping

void ve_view_class::bounds_get(gm_2d_rect_type* rect)
{
    *rect = bounds_;
}

// The children get new clips but keep their own bounds; those change only when their layout is
// calculated again.
void ve_view_class::bounds_set(gm_2d_rect_type* rect)
{
    bounds_ = *rect;
    clip_calc();
}

// Resolves the relative edges against the parent. A root has nothing to resolve against and keeps
// its bounds.
void ve_view_class::bounds_calc()
{
    ve_view_class* parent = parent_get_f();
    if (!parent) return;
    gm_2d_rect_type p = {0, 0, 0, 0};
    parent_bounds_get_f(&p);
    // A parent whose contents are scrolled reports an origin other than its corner:
    // the children move with its contents.
    int16_t h = 0, v = 0;
    parent->origin_get(&h, &v);
    // Moves the parent's rectangle, size unchanged, so that its corner lies at the reported
    // origin. With a left edge of 20 and an origin of -80, everything shifts 100 to the left.
    gm_2d_rect_offset(&p, int16_t(h - p.left), int16_t(v - p.top));
    const gm_2d_rect_type& a = bound_relative_;
    gm_2d_rect_type r;
    // A negative edge counts back from the parent's far side. In a parent with top 10, left 20,
    // bottom 110 and right 220, the relative edges top 5, left -50, bottom 0, right 0 give top 15,
    // left 170, bottom 110, right 220.
    r.top = int16_t(a.top >= 0 ? p.top + a.top : p.bottom + a.top);
    r.left = int16_t(a.left >= 0 ? p.left + a.left : p.right + a.left);
    // Zero belongs to the far side here, unlike for top and left, so a bottom or right of 0 lies
    // flush with the parent's edge.
    r.bottom = int16_t(a.bottom > 0 ? p.top + a.bottom : p.bottom + a.bottom);
    r.right = int16_t(a.right > 0 ? p.left + a.right : p.right + a.right);
    // The view's own offset is added last and so moves it without changing its size.
    gm_2d_rect_offset(&r, bounds_origin_h_, bounds_origin_v_);
    bounds_set(&r);
}

uint8_t ve_view_class::parent_bounds_get_f(gm_2d_rect_type* rect)
{
    ve_view_class* parent = parent_get_f();
    if (!parent) return 0;
    parent->bounds_get(rect);
    return 1;
}

// Each stored clip is already cut by the parent's, and so by those of all ancestors; drawing needs
// only this one rectangle. That is why the parent's clip must be settled before its children's, as
// the recursion at the end does.
void ve_view_class::clip_calc()
{
    if (ve_view_class* parent = parent_get_f()) {
        gm_2d_rect_type parent_clip;
        parent->clip_rect_get(&parent_clip);
        gm_2d_rect_type meet;
        if (gm_2d_rect_intersect(&bounds_, &parent_clip, &meet)) {
            clip_rect_ = meet;
        } else {
            // Outside the parent: nothing of the view shows.
            clip_rect_ = gm_2d_rect_type{0, 0, 0, 0};
        }
    } else {
        clip_rect_ = bounds_;
    }
    const int32_t count = child_count_get_f();
    for (int32_t i = 0; i < count; ++i)
        if (ve_view_class* child = child_get_f(i)) child->clip_calc();
}

void ve_view_class::clip_rect_get(gm_2d_rect_type* rect)
{
    // A root answers with its bounds, so its children do not depend on its stored clip being up to
    // date.
    if (parent_get_f()) *rect = clip_rect_;
    else bounds_get(rect);
}

void ve_view_class::clip_set()
{
    gm_clip_set(&clip_rect_);
}

void ve_view_class::clip_push_set()
{
    gm_clip_push_set(&clip_rect_);
}

void ve_view_class::clip_pop()
{
    gm_clip_pop();
}

// Recalculates the bounds and invalidates both the old and the new place. A view that is hidden,
// itself or through an ancestor, still gets its new bounds but causes no redrawing.
void ve_view_class::resize()
{
    if (!parent_get_f()) return;
    gm_2d_rect_type old_bounds = bounds_;
    bounds_calc();
    gm_2d_rect_type new_bounds = bounds_;
    if (!visable_f() || ve_rect_equal(old_bounds, new_bounds)) return;
    // Only a shift of the top left corner counts as a move; a change of size alone does not erase
    // the old area.
    const bool moved = old_bounds.top != new_bounds.top || old_bounds.left != new_bounds.left;
    for (ve_view_class* ancestor = parent_get_f(); ancestor; ancestor = ancestor->parent_get_f()) {
        ancestor->current_view_push_set();
        ancestor->touch(&old_bounds);
        if (clear_items_on_resize_ && moved) {
            ancestor->color_setup();
            // The qualified call erases with the base method even if the ancestor overrides clear.
            ancestor->ve_view_class::clear(&old_bounds);
        }
        ancestor->touch(&new_bounds);
        // The stack is static, so this takes off the ancestor's entry although it is called
        // through this view.
        current_view_pop();
    }
}

// Keeps the top left corner. The relative layout is not updated, so the next bounds_calc replaces
// this size.
void ve_view_class::size_set(int16_t width, int16_t height)
{
    gm_2d_rect_type r = {bounds_.top, bounds_.left, int16_t(bounds_.top + height), int16_t(bounds_.left + width)};
    bounds_set(&r);
}

void ve_view_class::bound_relative_set(int16_t top, int16_t left, int16_t bottom, int16_t right)
{
    bound_relative_ = gm_2d_rect_type{top, left, bottom, right};
    gm_2d_rect_type provisional = bound_relative_;
    // The relative numbers stand in as absolute bounds until bounds_calc runs; for a root they
    // remain the bounds.
    bounds_set(&provisional);
}

void ve_view_class::bound_relative_change(int16_t top, int16_t left, int16_t bottom, int16_t right)
{
    // The old place must be touched before bound_relative_set overwrites the bounds, because
    // resize then takes the provisional rectangle for the old one.
    if (visable_) touch(nullptr);
    bound_relative_set(top, left, bottom, right);
    resize();
    // resize returns early when the calculated bounds equal the provisional ones, as for positive
    // edges in a parent at 0, 0, so the new place is touched here in any case.
    if (visable_f()) touch(nullptr);
}

// Takes effect at the next bounds_calc.
void ve_view_class::bounds_origin_set(int16_t h, int16_t v)
{
    bounds_origin_h_ = h;
    bounds_origin_v_ = v;
}

void ve_view_class::bounds_origin_get(int16_t* h, int16_t* v) const
{
    *h = bounds_origin_h_;
    *v = bounds_origin_v_;
}

// The default is the view's own corner, which means unscrolled contents. A view that scrolls
// reports a shifted origin here, and bounds_calc moves the children with it.
void ve_view_class::origin_get(int16_t* h, int16_t* v)
{
    *h = bounds_.left;
    *v = bounds_.top;
}

void ve_view_class::min_size_get(int16_t* width, int16_t* height)
{
    *width = 0;
    *height = 0;
}

// ---------------------------------------------------------------------------------
// States

void ve_view_class::activate()
{
    active_ = 1;
}

void ve_view_class::deactivate()
{
    active_ = 0;
}

void ve_view_class::enable_change(unsigned char enable)
{
    if (enable == enable_) return;
    enable_ = enable;
    touch(nullptr);
}

void ve_view_class::enable_handle() {}

void ve_view_class::idle_flag_set(unsigned char flag)
{
    // The time is taken on every call, whether the flag is switched on or off.
    idle_time_ = ut_ticks_get_f();
    idle_flag_ = flag;
}

// Returns the previous flag so that a caller can suspend drawing and afterwards put back what it
// found, even when such calls nest.
uint8_t ve_view_class::draw_flag_set_f(unsigned char flag)
{
    const uint8_t previous = draw_flag_;
    draw_flag_ = flag;
    return previous;
}

// The search starts with the view itself, and -1 means that no view up to the root has a window
// id.
int32_t ve_view_class::window_id_find_f()
{
    for (ve_view_class* view = this; view; view = view->parent_get_f())
        if (view->window_id_ != -1) return view->window_id_;
    return -1;
}

// One hidden ancestor is enough to hide the view, whatever its own flag says.
uint8_t ve_view_class::visable_f()
{
    for (ve_view_class* view = this; view; view = view->parent_get_f())
        if (!view->visable_) return 0;
    return 1;
}

uint8_t ve_view_class::drawing_enabled_f()
{
    for (ve_view_class* view = this; view; view = view->parent_get_f())
        if (!view->draw_flag_) return 0;
    return 1;
}

// ---------------------------------------------------------------------------------
// Hit tests, mouse and cursor

uint8_t ve_view_class::hit_test_f(gm_2d_point_type* point)
{
    return (visable_ && gm_2d_point_in_rect(point, &bounds_)) ? 1 : 0;
}

uint8_t ve_view_class::click_f(gm_2d_point_type*, int32_t, int32_t)
{
    return 0;
}

void ve_view_class::cursor_set(gm_2d_point_type*, int32_t, int32_t)
{
    gm_cursor_set(0, 0, 0);
}

// The press position stays fixed while moves update only the previous position, so a derived view
// can measure a drag from its start or from the last step.
int32_t ve_view_class::mouse_down_f(gm_2d_point_type* point, int32_t, int32_t when)
{
    mouse_down_position_ = *point;
    mouse_down_time_ = when;
    mouse_previous_position_ = *point;
    mouse_previous_time_ = when;
    return VE_MOUSE_DEFAULT;
}

int32_t ve_view_class::mouse_move_f(gm_2d_point_type* point, int32_t, int32_t when)
{
    mouse_previous_position_ = *point;
    mouse_previous_time_ = when;
    return VE_MOUSE_DEFAULT;
}

int32_t ve_view_class::mouse_up_f(gm_2d_point_type*, int32_t, int32_t)
{
    return VE_MOUSE_DEFAULT;
}

int32_t ve_view_class::mouse_right_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    // The qualified call does the bookkeeping without running a derived view's left-button
    // handler; the other right and middle button methods do the same.
    return ve_view_class::mouse_down_f(point, modifiers, when);
}

int32_t ve_view_class::mouse_right_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    return ve_view_class::mouse_move_f(point, modifiers, when);
}

int32_t ve_view_class::mouse_right_up_f(gm_2d_point_type*, int32_t, int32_t)
{
    return VE_MOUSE_DEFAULT;
}

int32_t ve_view_class::mouse_mid_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    return ve_view_class::mouse_down_f(point, modifiers, when);
}

int32_t ve_view_class::mouse_mid_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    return ve_view_class::mouse_move_f(point, modifiers, when);
}

int32_t ve_view_class::mouse_mid_up_f(gm_2d_point_type*, int32_t, int32_t)
{
    return VE_MOUSE_DEFAULT;
}

int32_t ve_view_class::mouse_wheel_move_f(gm_2d_point_type*, int32_t, int32_t)
{
    return VE_MOUSE_DEFAULT;
}

// ---------------------------------------------------------------------------------
// Drawing context

void ve_view_class::view_set()
{
    gm_text_font_set(text_font_);
    gm_text_size_set(text_size_);
    gm_text_style_set(text_style_);
}

// Runs last in the teardown, after clip and window are restored and before the view underneath is
// set again.
void ve_view_class::view_pop() {}

// Runs once window and clip are in place and before view_set. A nested push of the same view does
// not call it.
void ve_view_class::view_push() {}

void ve_view_class::text_font_set(int16_t font)
{
    text_font_ = font;
}

void ve_view_class::text_size_set(int16_t size)
{
    text_size_ = size;
}

void ve_view_class::text_style_set(int16_t style)
{
    text_style_ = style;
}

void ve_view_class::current_view_push_set()
{
    // stack_top is the index of the top entry, -1 when empty, so the test asks whether the next
    // index would still fit.
    if (stack_top + 1 > VE_VIEW_STACK_SIZE - 1) {
        // The stack is full: the view is not made current, and the matching pop is
        // ignored, so that it does not take the enclosing push's entry.
        ++g_ve_stack_refused;
        return;
    }
    ++stack_top;
    view_stack[stack_top] = this;
    g_ve_stack_set_up[stack_top] = false;
    // A nested push of the view already current sets nothing up again.
    if (stack_top > 0 && view_stack[stack_top - 1] == this) return;
    g_ve_stack_set_up[stack_top] = true;
    // The window is pushed before the clip, and current_view_pop gives them back in the opposite
    // order. Both must change together.
    wm_current_window_push_set(window_id_find_f());
    clip_push_set();
    view_push();
    view_set();
}

void ve_view_class::current_view_pop()
{
    // Pushes are refused only while the stack is full, so the refused ones are the innermost and
    // their pops arrive first. After two refusals the next two pops only count down, and the third
    // removes a real entry.
    if (g_ve_stack_refused > 0) {
        --g_ve_stack_refused;
        return;
    }
    // A pop on an empty stack does nothing.
    if (stack_top < 0) return;
    ve_view_class* top = view_stack[stack_top];
    if (g_ve_stack_set_up[stack_top]) {
        // The clip stack is the graphics manager's: an entry whose view was disposed
        // still gives back the clip its push took.
        if (top) top->clip_pop();
        else gm_clip_pop();
        wm_current_window_pop();
        if (top) top->view_pop();
    }
    view_stack[stack_top] = nullptr;
    g_ve_stack_set_up[stack_top] = false;
    --stack_top;
    // The view underneath needs only its drawing settings again, as its clip and window came back
    // with the pops above. This also runs after a nested push that set nothing up; an entry
    // cleared by dispose is skipped.
    if (stack_top >= 0 && view_stack[stack_top]) view_stack[stack_top]->view_set();
}

ve_view_class* ve_view_class::current_view_get_f()
{
    return stack_top >= 0 ? view_stack[stack_top] : nullptr;
}

int16_t ve_view_class::current_view_depth_get_f()
{
    return int16_t(stack_top + 1);
}

// Forgets the entries without giving back the clips and windows their pushes took.
void ve_view_class::current_view_test_reset()
{
    for (int16_t i = 0; i < VE_VIEW_STACK_SIZE; ++i) {
        view_stack[i] = nullptr;
        g_ve_stack_set_up[i] = false;
    }
    stack_top = -1;
    g_ve_stack_refused = 0;
}

// ---------------------------------------------------------------------------------
// Children, messages and notifications

ve_view_class* ve_view_class::child_find_f(int32_t id)
{
    // The cast relies on the nodes of the tree being views.
    return static_cast<ve_view_class*>(child_find_by_id_f(id));
}

// The message climbs with the original child unchanged until an override handles it; 0 is the
// answer when none does.
int32_t ve_view_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    ve_view_class* parent = parent_get_f();
    return parent ? parent->childs_message_f(child, message, argument) : 0;
}

// Unlike messages, these notifications stop here: a parent that wants its own parent to hear of a
// change must override this and pass it on.
void ve_view_class::childs_contents_changed(ve_view_class*, ve_view_class*, int32_t) {}

void ve_view_class::childs_selection_changed(ve_view_class*, ve_view_class*, int32_t) {}

int32_t ve_view_class::parent_message_send_f(int32_t message, int32_t argument)
{
    ve_view_class* parent = parent_get_f();
    return parent ? parent->childs_message_f(this, message, argument) : 0;
}

void ve_view_class::contents_changed(ve_view_class* originator, int32_t argument)
{
    ve_view_class* parent = parent_get_f();
    // The parent that caused the change does not hear of it again.
    if (parent && originator != parent) parent->childs_contents_changed(this, originator, argument);
}

void ve_view_class::selection_changed(ve_view_class* originator, int32_t argument)
{
    ve_view_class* parent = parent_get_f();
    if (parent && originator != parent) parent->childs_selection_changed(this, originator, argument);
}

// ---------------------------------------------------------------------------------
// Keyboard focus

uint8_t ve_view_class::keyboard_focus_set_f()
{
    ve_view_class* parent = parent_get_f();
    if (!parent) return 1;
    // The current holder of the focus may refuse, since 0 does not force it. This view is asked
    // too if it is the holder.
    if (!parent->keyboard_child_clear_f(0)) return 0;
    if (!parent->keyboard_focus_set_f()) return 0;
    // Recorded only after the ancestors have agreed, so the links lead from the root down to this
    // view.
    parent->keyboard_child_ = this;
    return 1;
}

uint8_t ve_view_class::keyboard_child_clear_f(unsigned char force)
{
    if (!keyboard_child_) return 1;
    // The child is asked first even when forced, so that it can finish its work; force only
    // overrides a refusal.
    if (keyboard_child_->keyboard_focus_clear_f(force) || force) {
        keyboard_child_ = nullptr;
        return 1;
    }
    return 0;
}

uint8_t ve_view_class::keyboard_enabled_f()
{
    return 0;
}

uint8_t ve_view_class::keyboard_focus_clear_f(unsigned char)
{
    return 1;
}

void ve_view_class::select_default() {}

// ---------------------------------------------------------------------------------
// Help texts

int32_t ve_view_class::child_help_string_resource_id_get_f(ve_view_class* child, int16_t which)
{
    // Each child has four consecutive ids, chosen by its index and the kind of text: index 3 and
    // text 2 lie 4 * 3 + 2 = 14 past the start of the block. The ids depend on the order of the
    // children, and a text number above 3 would run into the next child's.
    return VE_HELP_STRING_CHILD_BASE + VE_HELP_STRING_KIND_BLOCK * int32_t(kind_) + 4 * child->index_get_f() +
           which;
}

int32_t ve_view_class::help_string_resource_id_get_f(int16_t which)
{
    ve_view_class* parent = parent_get_f();
    // The parent's kind selects the block, so the same view can have different texts in different
    // parents.
    if (parent) return parent->child_help_string_resource_id_get_f(this, which);
    return VE_HELP_STRING_BASE + VE_HELP_STRING_KIND_BLOCK * int32_t(kind_) + which;
}

uint8_t ve_view_class::help_string_get_f(ve_view_class* child, int16_t which, char* text, int16_t size)
{
    if (!text || size <= 0) return 0;
    char found[kHelpTextSize + 1];
    found[0] = 0;
    // On failure the caller's buffer is left untouched.
    if (!st_string_get_f(found, child_help_string_resource_id_get_f(child, which))) return 0;
    // The caller's buffer may be smaller than the text; a cut never splits a character.
    const int32_t length = st_utf8_prefix_length(found, int32_t(size) - 1);
    std::memcpy(text, found, size_t(length));
    text[length] = 0;
    return 1;
}

int32_t ve_view_class::child_help_description_get_f(ve_view_class* child, char* text, int16_t size,
                                                    gm_2d_point_type*)
{
    // Here 0 means a text was found and -1 none, whereas the other help calls answer 1 and 0.
    return help_string_get_f(child, VE_HELP_DESCRIPTION, text, size) ? 0 : -1;
}

uint8_t ve_view_class::child_help_name_get_f(ve_view_class* child, char* text, int16_t size)
{
    return help_string_get_f(child, VE_HELP_NAME, text, size);
}

uint8_t ve_view_class::child_help_disabled_reason_get_f(ve_view_class* child, char* text, int16_t size)
{
    return help_string_get_f(child, VE_HELP_DISABLED_REASON, text, size);
}

uint8_t ve_view_class::child_help_topic_get_f(ve_view_class* child, char* text, int16_t size)
{
    return help_string_get_f(child, VE_HELP_TOPIC, text, size);
}

// Help texts belong to the parent, so a view without one reports none.
int32_t ve_view_class::help_description_get_f(char* text, int16_t size, gm_2d_point_type* point)
{
    ve_view_class* parent = parent_get_f();
    return parent ? parent->child_help_description_get_f(this, text, size, point) : -1;
}

uint8_t ve_view_class::help_name_get_f(char* text, int16_t size)
{
    ve_view_class* parent = parent_get_f();
    return parent ? parent->child_help_name_get_f(this, text, size) : 0;
}

uint8_t ve_view_class::help_disabled_reason_get_f(char* text, int16_t size)
{
    ve_view_class* parent = parent_get_f();
    return parent ? parent->child_help_disabled_reason_get_f(this, text, size) : 0;
}

uint8_t ve_view_class::help_topic_get_f(char* text, int16_t size)
{
    ve_view_class* parent = parent_get_f();
    return parent ? parent->child_help_topic_get_f(this, text, size) : 0;
}

// ---------------------------------------------------------------------------------
// Drag and drop: a plain view accepts nothing and only shows its highlight.

uint8_t ve_view_class::drag_acceptable_f(void* drag, gm_2d_point_type* point)
{
    // The hook is optional; without it the drag is refused.
    return veh_hooks.drag_view_acceptable ? veh_hooks.drag_view_acceptable(drag, point, this) : 0;
}

uint8_t ve_view_class::drag_data_acceptable_f(void*, gm_2d_point_type*, int32_t)
{
    return 0;
}

bool ve_view_class::drag_receive_begin_e(void*, gm_2d_point_type*)
{
    return false;
}

bool ve_view_class::drag_receive_end_e(void*, gm_2d_point_type*)
{
    return false;
}

bool ve_view_class::drag_data_receive_kind_e(void*, gm_2d_point_type*, int32_t, void*, int32_t)
{
    return false;
}

uint8_t ve_view_class::drag_file_acceptable_f(void*, gm_2d_point_type*, FM_FILE_IDENTIFIER_TYPE*)
{
    return 0;
}

bool ve_view_class::drag_file_receive_e(void*, gm_2d_point_type*, FM_FILE_IDENTIFIER_TYPE*)
{
    return false;
}

void ve_view_class::drag_hilite_hide(void* drag)
{
    current_view_push_set();
    gm_2d_rect_type rect;
    drag_hilite_rect_get(&rect);
    if (veh_hooks.drag_hilite_hide) veh_hooks.drag_hilite_hide(drag, &rect);
    current_view_pop();
}

void ve_view_class::drag_hilite_show(void* drag)
{
    current_view_push_set();
    // The colours are set inside the push, once the window is current, so the hook draws the
    // highlight with them.
    color_setup();
    gm_2d_rect_type rect;
    drag_hilite_rect_get(&rect);
    if (veh_hooks.drag_hilite_show) veh_hooks.drag_hilite_show(drag, &rect);
    current_view_pop();
}

void ve_view_class::drag_hilite_rect_get(gm_2d_rect_type* rect)
{
    *rect = bounds_;
}

int32_t ve_view_class::drag_data_preferred_kind_f(void*, gm_2d_point_type*)
{
    return 0;
}

// Entering and leaving must come in pairs, since the highlight shown here is taken away only by
// the leave.
void ve_view_class::drag_tracking_enter(void* drag)
{
    drag_hilite_show(drag);
}

void ve_view_class::drag_track(void*, gm_2d_point_type*) {}

void ve_view_class::drag_tracking_leave(void* drag)
{
    drag_hilite_hide(drag);
}

// ---------------------------------------------------------------------------------
// Saving and restoring

bool ve_view_class::restore_e(DT_DATA_HEADER_TYPE_STRUCT**)
{
    // False means no error: a plain view has nothing to restore, and likewise nothing to save.
    return false;
}

bool ve_view_class::save_e(DT_DATA_HEADER_TYPE_STRUCT**)
{
    return false;
}
