/*
 * Puts drag handles round a view to move or resize it, and tracks which child of a container is
 * selected. Each handle has a position code per axis: 0 spans the axis, 1 is the near edge, 2 the
 * middle and 3 the far edge. The pair of codes decides both where the handle lies and what
 * dragging it changes. The free functions at the end store no selection: a child counts as
 * selected while its handle enclosure is visible.
 */
#include "hdv_handle_view.h"

#include "clr_color.h"
#include "em_error_mgr.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"

hdv_handle_enclosure_view_class* hdv_handle_enclosure_view_class::handles_add_f(
    ve_view_class* parent, int16_t id, ve_view_class* target, ve_view_class* other, unsigned char middle,
    unsigned char, unsigned char, int16_t size, unsigned char clip, unsigned char flag)
{
    auto* enclosure = new hdv_handle_enclosure_view_class();
    if (!enclosure->init_view_item_e(parent, int16_t(HDV_HANDLE_ENCLOSURE_ID), HDV_HANDLE_ENCLOSURE_KIND, 0, 0, 0, 0,
                                     0, "")) {
        // Walks the 4 by 4 grid of position codes. Without middle it makes eight handles: four
        // side bars such as (0, 1), along the top, and four corners such as (3, 3). With middle
        // the edge centres (1, 2), (3, 2), (2, 1) and (2, 3) are added, twelve in all.
        for (int32_t x = 0; x <= 3; ++x) {
            for (int32_t y = 0; y <= 3; ++y) {
                if ((x == 2 || y == 2) && !middle) continue;
                if ((x == 0 || x == 2) && (y == 0 || y == 2)) continue;
                // Bars are half as thick as the square handles: size 8 gives bars of 4.
                const bool bar = x == 0 || y == 0;
                if (!hdv_handle_view_class::handle_view_create_f(enclosure, id, target, other, x, y,
                                                                 int16_t(bar ? size / 2 : size), clip, flag))
                    break;
            }
            // The break above leaves only the y loop, so a recorded error has to stop the x loop
            // here.
            if (em_error_occurred_f()) break;
        }
        enclosure->activate();
    }
    if (em_error_occurred_f()) {
        enclosure->dispose();
        return nullptr;
    }
    return enclosure;
}

hdv_handle_view_class* hdv_handle_view_class::handle_view_create_f(ve_view_class* parent, int16_t id,
                                                                   ve_view_class* target, ve_view_class* other,
                                                                   hdv_handle_position_x_type x,
                                                                   hdv_handle_position_y_type y, int16_t size,
                                                                   unsigned char clip, unsigned char flag)
{
    // The four zeros are the given anchors, which matter only on an axis with code 2, where
    // bounds_calc replaces them once there is a parent.
    return handle_view_create_more_power_f(parent, id, 0, 0, 0, 0, target, other, x, y, size, clip, flag);
}

hdv_handle_view_class* hdv_handle_view_class::handle_view_create_more_power_f(
    ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom, int16_t right,
    ve_view_class* target, ve_view_class* other, hdv_handle_position_x_type x, hdv_handle_position_y_type y,
    int16_t size, unsigned char clip, unsigned char flag)
{
    auto* handle = new hdv_handle_view_class();
    if (handle->handle_view_init_e(parent, id, top, left, bottom, right, target, other, x, y, size, clip, flag) ||
        em_error_occurred_f()) {
        handle->dispose();
        return nullptr;
    }
    return handle;
}

namespace {

// The anchors of one axis: before (top or left) and after (bottom or right).
void hdv_axis_anchors(int32_t position, int16_t size, int16_t given_before, int16_t given_after, int16_t* before,
                      int16_t* after)
{
    // For size 8, code 1 gives 0 to 8, code 3 gives -8 to 0, and code 0 gives 0 to 0, which
    // stretches over the whole axis because an after anchor of 0 means the parent's far edge.
    switch (position) {
    case 1: *before = 0; *after = size; break;
    case 2: *before = given_before; *after = given_after; break;
    case 3: *before = int16_t(-size); *after = 0; break;
    default: *before = 0; *after = 0; break;
    }
}

} // namespace

bool hdv_handle_view_class::handle_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                               int16_t bottom, int16_t right, ve_view_class* target,
                                               ve_view_class* other, hdv_handle_position_x_type x,
                                               hdv_handle_position_y_type y, int16_t size, unsigned char clip,
                                               unsigned char flag)
{
    position_x_ = x;
    position_y_ = y;
    size_ = size;
    layout_against_clip_ = clip;
    flag_ = flag;
    target_ = target;
    other_ = other;
    int16_t t, l, b, r;
    hdv_axis_anchors(y, size, top, bottom, &t, &b);
    hdv_axis_anchors(x, size, left, right, &l, &r);
    return init_view_item_e(parent, id, HDV_HANDLE_KIND, t, l, b, r, 0, "");
}

uint8_t hdv_handle_view_class::parent_bounds_get_f(gm_2d_rect_type* rect)
{
    ve_view_class* parent = parent_get_f();
    if (!parent) return 0;
    if (layout_against_clip_)
        parent->clip_rect_get(rect);
    else
        parent->bounds_get(rect);
    return 1;
}

void hdv_handle_view_class::bounds_calc()
{
    gm_2d_rect_type a;
    bound_relative_get(&a);
    gm_2d_rect_type p;
    // The centre is worked out again at each call, so the handle follows a parent that changes
    // size. In a parent 100 wide, a handle of size 8 gets left 46 and right 54.
    if ((position_x_ == 2 || position_y_ == 2) && parent_bounds_get_f(&p)) {
        if (position_x_ == 2) {
            a.left = int16_t((p.right - p.left - size_) / 2);
            a.right = int16_t(a.left + size_);
        }
        if (position_y_ == 2) {
            a.top = int16_t((p.bottom - p.top - size_) / 2);
            a.bottom = int16_t(a.top + size_);
        }
        bound_relative_ = a;
    }
    vic_view_item_class::bounds_calc();
}

void hdv_handle_view_class::activate()
{
    if (active_get_f()) return;
    vic_view_item_class::activate();
    update(1);
}

int32_t hdv_handle_view_class::mouse_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    vic_view_item_class::mouse_down_f(point, modifiers, when);
    return VE_MOUSE_TRACK;
}

int32_t hdv_handle_view_class::mouse_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (!parent_get_f() || !target_) return VE_MOUSE_TRACK;
    gm_2d_point_type previous;
    mouse_previous_position_get(&previous);
    const int16_t dx = int16_t(point->x - previous.x);
    const int16_t dy = int16_t(point->y - previous.y);
    gm_2d_rect_type a;
    target_->bound_relative_get(&a);
    int16_t h, v;
    target_->bounds_origin_get(&h, &v);
    // The smallest right and bottom that a resize leaves, 16 for size 8.
    const int16_t min = int16_t(2 * size_);
    if (position_x_ == 0 || position_y_ == 0) {
        // A side bar moves the target.
        h = int16_t(h + dx);
        v = int16_t(v + dy);
    } else {
        if (position_x_ == 1 || position_x_ == 3) {
            // A right of 0 or less is no distance from the origin, so the current width replaces
            // it before the step is applied.
            if (a.right <= 0) a.right = target_->width_get_f();
            if (position_x_ == 1) {
                // The size loses what the origin gains, so above the minimum the far edge stays
                // put: with right 100 and dx 10, right becomes 90 and h grows by 10.
                a.right = int16_t(a.right - dx);
                h = int16_t(h + dx);
            } else {
                a.right = int16_t(a.right + dx);
            }
        }
        if (position_y_ == 1 || position_y_ == 3) {
            if (a.bottom <= 0) a.bottom = target_->height_get_f();
            if (position_y_ == 1) {
                a.bottom = int16_t(a.bottom - dy);
                v = int16_t(v + dy);
            } else {
                a.bottom = int16_t(a.bottom + dy);
            }
        }
        if (a.bottom < min) a.bottom = min;
        if (a.right < min) a.right = min;
    }
    target_->bounds_origin_set(h, v);
    target_->bound_relative_set(a.top, a.left, a.bottom, a.right);
    // Item clearing is off only for this resize; the flag is 1 afterwards, whatever it was before.
    target_->clear_items_on_resize_set(0);
    target_->resize();
    target_->clear_items_on_resize_set(1);
    if (other_) other_->update(1);
    vic_view_item_class::mouse_move_f(point, modifiers, when);
    return VE_MOUSE_TRACK;
}

void hdv_handle_view_class::draw()
{
    if (!active_get_f()) return;
    gm_2d_rect_type r;
    bounds_get(&r);
    // An edge lying at 0 is drawn one unit further out. Bounds of 0 to 8 give an outline from -1
    // to 8 and, after the inset, a shadow border from 0 to 7.
    if (r.top == 0) r.top = -1;
    if (r.left == 0) r.left = -1;
    current_view_push_set();
    gm_2d_rect_inset(&r, 1, 1);
    gm_color_type dark = {35845, 35845, 35845, 0};
    gm_color_type light = {61166, 61166, 61166, 0};
    cl_shadow_rect_border_draw(&r, &dark, &light);
    gm_2d_rect_inset(&r, -1, -1);
    gm_color_foreground_set(1);
    gm_2d_rect_frame(&r);
    current_view_pop();
}

namespace {

ve_view_class* hdv_handles_of(ve_view_class* child)
{
    return child ? child->child_find_f(HDV_HANDLE_ENCLOSURE_ID) : nullptr;
}

} // namespace

void hdv_child_items_unselect(ve_view_class* container)
{
    if (!container) return;
    const int32_t count = container->child_count_get_f();
    // Handles are hidden, not removed, so selecting the child again only has to show them.
    for (int32_t i = 0; i < count; ++i)
        if (ve_view_class* handles = hdv_handles_of(container->child_get_f(i))) handles->hide();
}

ve_view_class* hdv_child_item_selected_get_f(ve_view_class* container)
{
    if (!container) return nullptr;
    const int32_t count = container->child_count_get_f();
    for (int32_t i = 0; i < count; ++i) {
        ve_view_class* child = container->child_get_f(i);
        ve_view_class* handles = hdv_handles_of(child);
        // The first child with visible handles wins; hdv_child_item_select_f keeps it to one by
        // hiding the others first.
        if (handles && handles->visable_get_f()) return child;
    }
    return nullptr;
}

uint8_t hdv_child_item_mouse_down_f(vic_view_item_class* container, gm_2d_point_type* point, int32_t modifiers,
                                    int32_t when)
{
    ve_view_class* selected = hdv_child_item_selected_get_f(container);
    // The qualified call goes straight to ven_view_enclosure_class and bypasses the container's
    // own override, which would recurse if it called this function.
    if (selected && selected->hit_test_f(point) &&
        container->ven_view_enclosure_class::mouse_down_f(point, modifiers, when) != VE_MOUSE_NOT_HANDLED)
        return 1;
    // Reached when the press missed the selected child or was not handled: the selection is
    // dropped and 0 leaves the press to the caller.
    hdv_child_items_unselect(container);
    return 0;
}

ve_view_class* hdv_child_item_select_f(ven_view_enclosure_class* container, gm_2d_point_type* point, int32_t,
                                       int32_t)
{
    ve_view_class* child = container ? container->child_hit_get_f(point) : nullptr;
    // A point that hits no child leaves the current selection alone.
    if (!child) return nullptr;
    hdv_child_items_unselect(container);
    // Shows child 0 without checking its id, so the handle enclosure must be the child's first
    // subview.
    if (ve_view_class* handles = child->child_get_f(0)) handles->show();
    return child;
}
