/*
 * Runs a slider in one of two modes, settled in slider_view_init_e and remembered in control_:
 * non-zero hands drawing and tracking to the window layer's control, zero makes the code here do
 * both from bounds_. In the self-drawn mode thumb_rect_get turns a value into a rectangle, and
 * value_from_rect_f turns a dragged rectangle back into a value. Both modes report a drag through
 * a callback, and the parent receives the value as the first message argument. The create
 * functions end in slv_finish, so a caller gets either an initialised view or null.
 */
#include "slv_slider_view.h"

#include <cstring>

#include "clr_color.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "gm_2d.h"
#include "pl_controls.h"
#include "pl_graphics.h"
#include "ven_view_enclosure.h"
#include "wt_wait.h"

namespace {

constexpr int16_t kSlvThumbSize = 12;

// The init methods return true on failure. A pending error counts as failure too, even when init
// returned false, and the half-built view is disposed here, so callers have nothing to release.
slv_slider_view_class* slv_finish(slv_slider_view_class* view, bool failed)
{
    if (failed || em_error_occurred_f()) {
        view->dispose();
        return nullptr;
    }
    return view;
}

} // namespace

int16_t slv_slider_view_class::slider_definition_f(int16_t ticks, SLV_POINTS_TYPE points)
{
    // The base number depends on tick marks and the offset on the thumb's direction; points 1 adds
    // nothing. Five ticks with points 2 give 51 + 4 = 55, no ticks with points 0 give 49 + 8 = 57.
    int16_t definition = ticks != 0 ? 51 : 49;
    if (points == 0) definition = int16_t(definition + 8);
    else if (points == 2 || points == 3) definition = int16_t(definition + 4);
    return definition;
}

slv_slider_view_class* slv_slider_view_class::slider_view_create_extended_f(ve_view_class* parent, int16_t id,
                                                                            int16_t top, int16_t left,
                                                                            int16_t bottom, int16_t right,
                                                                            const char* title, int16_t ticks,
                                                                            SLV_POINTS_TYPE points)
{
    auto* view = new slv_slider_view_class;
    if (!view) return nullptr;
    return slv_finish(view, view->slider_view_init_e(parent, id, top, left, bottom, right, title, ticks, points));
}

slv_slider_view_class* slv_slider_view_class::slider_view_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                                   int16_t left, int16_t bottom, int16_t right,
                                                                   const char* title)
{
    return slider_view_create_extended_f(parent, id, top, left, bottom, right, title, 0, 0);
}

slv_slider_view_class* slv_slider_view_class::slider_view_create_from_template_f(
    ven_view_enclosure_class* enclosure, int16_t id)
{
    gm_2d_rect_type r;
    char title[257] = {};
    if (!enclosure || !enclosure->template_item_bounds_get_f(id, &r)) return nullptr;
    if (!enclosure->template_item_title_get_f(id, title)) return nullptr;
    return slider_view_create_f(enclosure, id, r.top, r.left, r.bottom, r.right, title);
}

bool slv_slider_view_class::slider_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                               int16_t bottom, int16_t right, const char* title, int16_t ticks,
                                               SLV_POINTS_TYPE points)
{
    if (!appearance_f()) {
        control_ = 0;
        // With no control behind the view, values are kept unscaled.
        value_scale_ = 1;
        return control_view_init_e(parent, id, top, left, bottom, right, title, value_);
    }
    // The control's thumb stands above the item's top edge.
    const int16_t control_top = top < 5 ? int16_t(0) : int16_t(top - 4);
    // The title is dropped in this mode. The tick count travels in the argument just ahead of the
    // minimum and maximum, which both start at 0 and have to be set by the caller later.
    return control_init_e(parent, id, control_top, left, bottom, right, "", slider_definition_f(ticks, points),
                          ticks, 0, 0, 0);
}

void slv_slider_view_class::draw()
{
    if (control_) {
        ctl_control_class::draw();
        return;
    }
    if (!visable_f()) return;
    current_view_push_set();
    color_setup();
    gm_2d_rect_type track = bounds_;
    // The track is only as thick as the thumb plus one pixel on each side, however large bounds_
    // is: a horizontal slider with top 10 gets a track from 10 to 24.
    if (direction_get_f() == 2) track.right = int16_t(track.left + thumb_rect_width_get_f() + 2);
    else track.bottom = int16_t(track.top + thumb_rect_height_get_f() + 2);
    gm_2d_rect_frame(&track);
    if (cl_controls_3d_f()) {
        cl_arrow_rect_draw(&track);
        cl_arrow_rect_hilite(&track, 1);
    }
    // A disabled slider, or one whose range is empty, shows the bare track without a thumb.
    if (enable_get_f() && max_get_f() - min_get_f() > 0) thumb_rect_draw(value_get_f(), 1);
    current_view_pop();
}

void slv_slider_view_class::thumb_rect_draw(int32_t value, unsigned char)
{
    gm_2d_rect_type thumb;
    thumb_rect_get(&thumb, value);
    if (cl_controls_3d_f()) {
        thumb.top = int16_t(thumb.top + 1);
        cl_draw_thumb_rect_draw(&thumb, 1);
    } else {
        gm_2d_rect_fill(&thumb);
    }
}

void slv_slider_view_class::thumb_rect_get(gm_2d_rect_type* rect, int32_t value)
{
    const bool vertical = direction_get_f() == 2;
    gm_2d_rect_type limit;
    thumb_limit_rect_get(&limit);
    int16_t length = thumb_rect_width_get_f(), thickness = thumb_rect_height_get_f();
    if (vertical) {
        // The position is worked out along the horizontal axis only; a vertical slider is flipped
        // into that frame here and the result flipped back at the end.
        gm_2d_rect_flip(&limit);
        std::swap(length, thickness);
    }
    const int32_t start = limit.left + 1;
    const int32_t span = max_get_f() - min_get_f();
    // Multiplying before dividing keeps the fraction, and an empty range parks the thumb at the
    // start instead of dividing by zero. With limit 0 to 114, length 12 and range 0 to 100, start
    // is 1 and travel 101, so value 50 lands at 51 and value 100 at 102, its far edge touching
    // 114.
    const int32_t position =
        span != 0 ? (value - min_get_f()) * (limit.right - start - length) / span + start : start;
    *rect = gm_2d_rect_type{limit.top, int16_t(position), int16_t(limit.top + thickness),
                            int16_t(position + length)};
    if (vertical) gm_2d_rect_flip(rect);
}

int16_t slv_slider_view_class::thumb_rect_width_get_f()
{
    return kSlvThumbSize;
}

int16_t slv_slider_view_class::thumb_rect_height_get_f()
{
    return kSlvThumbSize;
}

void slv_slider_view_class::thumb_limit_rect_get(gm_2d_rect_type* rect)
{
    *rect = bounds_;
}

int16_t slv_slider_view_class::direction_get_f()
{
    return bounds_.right - bounds_.left < bounds_.bottom - bounds_.top ? 2 : 1;
}

int32_t slv_slider_view_class::value_from_rect_f(gm_2d_rect_type* thumb)
{
    // The height of bounds_ stands in for the thumb's length. For a slider 112 wide and 12 high,
    // travel is 100, so with a range of 0 to 200 a thumb 50 pixels in reads as 100.
    const int32_t travel = (bounds_.right - bounds_.left) - (bounds_.bottom - bounds_.top);
    if (travel == 0) return max_get_f();
    const int32_t value = (thumb->left - bounds_.left) * (max_get_f() - min_get_f()) / travel + min_get_f();
    // Bounds taller than the thumb make travel shorter than the real path, so the far end can
    // compute past the maximum.
    return value > max_get_f() ? max_get_f() : value;
}

uint8_t slv_slider_view_class::track_rect_f(gm_2d_rect_type* thumb, unsigned char inside)
{
    if (!inside) return 0;
    const int32_t value = value_from_rect_f(thumb);
    // Mouse moves that map to the current value end here, so the parent hears only about changes.
    if (value == value_get_f()) return 0;
    value_change(value);
    parent_message_send_f(value, 0);
    return 1;
}

uint8_t slv_slider_view_class::click_f(gm_2d_point_type* point, int32_t, int32_t)
{
    if (control_) {
        if (!visable_f() || !enable_get_f()) return 0;
        current_view_push_set();
        const pl::Point p{point->y, point->x};
        uint8_t handled = 0;
        // The action procedure reports while the thumb moves; the message after tracking delivers
        // the final value, and also covers parts the procedure ignores.
        if (pl::control_find_part(control_, p) != pl::control_part_none &&
            pl::control_track(control_, p, slv_slider_view_action_proc_pas, this) != pl::control_part_none) {
            parent_message_send_f(value_get_f(), 0);
            handled = 1;
        }
        current_view_pop();
        return handled;
    }
    if (!enable_get_f() || !visable_f()) return 0;
    // Read and placed along the horizontal axis, as the track is drawn for a
    // horizontal slider.
    gm_2d_rect_type limit = bounds_;
    if (direction_get_f() == 2) limit.right = int16_t(limit.left + thumb_rect_width_get_f());
    else limit.bottom = int16_t(limit.top + thumb_rect_height_get_f());
    gm_2d_rect_type slop = {int16_t(bounds_.top - 10), int16_t(bounds_.left - 10), int16_t(bounds_.bottom + 10),
                            int16_t(bounds_.right + 10)};
    if (max_get_f() > 0) {
        gm_2d_rect_type thumb;
        thumb_rect_get(&thumb, value_get_f());
        const bool inside = point->x >= thumb.left && point->x < thumb.right && point->y >= thumb.top &&
                            point->y < thumb.bottom;
        // A press beside the thumb first centres it on the pointer, then pushes it back inside the
        // limit. With limit 0 to 114 and width 12, a press at 110 gives 104 to 116, which becomes
        // 102 to 114.
        if (!inside) {
            const int16_t width = int16_t(thumb.right - thumb.left);
            int16_t l = int16_t(point->x - width / 2);
            if (l < limit.left) l = limit.left;
            int16_t r = int16_t(l + width);
            if (r > limit.right) {
                r = limit.right;
                l = int16_t(r - width);
            }
            thumb.left = l;
            thumb.right = r;
        }
        current_view_push_set();
        // The view travels as an integer to slv_slider_track_function, which reports during the
        // drag. The closing track_rect_f settles the final rectangle and sends nothing if that
        // value was already reported.
        if (gm_2d_rect_track_f(&thumb, &limit, &slop, point, slv_slider_track_function,
                               reinterpret_cast<intptr_t>(this)))
            track_rect_f(&thumb, 1);
        current_view_pop();
    }
    touch(nullptr);
    return 1;
}

void slv_slider_view_action_proc_pas(int32_t control, int16_t part, void* user)
{
    if (part != pl::control_part_thumb) return;
    auto* slider = static_cast<slv_slider_view_class*>(user);
    // The control's reference must still name this slider before the pointer is used to send
    // anything.
    if (!slider || pl::control_reference(control) != reinterpret_cast<intptr_t>(slider)) return;
    // The parent's handler may leave another port current, while the control tracking that called
    // this still needs its own.
    pl::Port* saved = pl::current_port();
    wt_wait_off();
    slider->parent_message_send_f(slider->value_get_f(), 0);
    slider->color_setup();
    pl::set_port(saved);
}

void slv_slider_track_function(gm_2d_rect_type* rect, unsigned char inside, intptr_t slider)
{
    if (slider) reinterpret_cast<slv_slider_view_class*>(slider)->track_rect_f(rect, inside);
}
