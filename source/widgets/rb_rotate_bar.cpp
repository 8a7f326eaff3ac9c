// The rotate and zoom bars: layout, drawing, arrow steps and thumb drags.
#include "rb_rotate_bar.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "clr_color.h"
#include "em_error_mgr.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "ut_utilities.h"
#include "v3c_view_3d.h"
#include "vi_view_item.h"
#include "vw_redraw_interrupt.h"
#include "vwo_view_window_old.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int16_t kPatternSolid = 1, kPatternWedge = 22, kPatternBand = 38;
constexpr int32_t kEscape = 50;  // a drag farther than this outside the bar is taken back

// Swaps the two directions of a rectangle. The layout code is written for an upright bar: a
// horizontal bar is flipped on the way in and its parts are flipped back on the way out.
gm_2d_rect_type flipped(gm_2d_rect_type r)
{
    gm_2d_rect_flip(&r);
    return r;
}

// Waits for the next tick, so that a held arrow steps at most once a tick whatever the
// speed of the machine.
void next_tick(int32_t* last)
{
    // The release of the button also ends the wait, so letting go is noticed without waiting for
    // the tick. If a step took longer than a tick there is no wait at all, and ticks missed
    // meanwhile are not made up for.
    while (ut_ticks_get_f() == *last && gm_mouse_still_down_f())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    *last = ut_ticks_get_f();
}

// Gives 0 when the point is on neither arrow; the tracking loop uses that as "nothing pressed".
// The copies are there because the hit test takes pointers to non-const data.
int16_t part_at(const gm_2d_point_type& p, const gm_2d_rect_type& first, const gm_2d_rect_type& second)
{
    gm_2d_point_type q = p;
    gm_2d_rect_type a = first, b = second;
    if (gm_2d_point_in_rect(&q, &a)) return RB_PART_FIRST_ARROW;
    if (gm_2d_point_in_rect(&q, &b)) return RB_PART_SECOND_ARROW;
    return 0;
}

// A part of either bar, for the tracking both share.
void part_draw(rb_rotate_bar_class* bar, int16_t part, bool pressed) { bar->rb_rotate_bar_draw(part, pressed); }
void part_draw(zb_zoom_bar_class* bar, int16_t part, bool pressed) { bar->zb_zoom_bar_draw(part, pressed); }

// Follows a press on a bar's arrows until the button comes up: the arrow under the
// mouse shows pressed and steps once a tick. False when the press is on neither arrow.
template <class Bar>
bool arrows_track(Bar* bar, gm_2d_point_type point, const gm_2d_rect_type& first, const gm_2d_rect_type& second)
{
    // Holds the arrow now drawn as pressed, or 0 while the mouse is off both. The press must start
    // on an arrow, but afterwards the mouse may slide off, which pauses the stepping, or on to the
    // other arrow, which then steps instead.
    int16_t shown = part_at(point, first, second);
    if (shown == 0) return false;
    int32_t tick = ut_ticks_get_f();
    bar->current_view_push_set();
    part_draw(bar, shown, true);
    bar->current_view_pop();
    for (;;) {
        // The step comes before the button is looked at, so even the shortest click moves the bar
        // once.
        if (shown != 0) bar->arrow_step(shown);
        if (!gm_mouse_still_down_f()) break;
        next_tick(&tick);
        gm_2d_point_type now{};
        gm_mouse_get(&now);
        const int16_t under = part_at(now, first, second);
        if (under != shown) {
            // The view is pushed just around the drawing and popped before the next step, because
            // arrow_step pushes the view itself and then runs the owner's code.
            bar->current_view_push_set();
            if (shown) part_draw(bar, shown, false);
            if (under) part_draw(bar, under, true);
            bar->current_view_pop();
            shown = under;
        }
    }
    bar->current_view_push_set();
    if (shown) part_draw(bar, shown, false);
    bar->current_view_pop();
    return true;
}

// Shows a dragged thumb at its new place and lets the owner follow: a changed value is
// passed on, an unchanged one only finishes the owner's interrupted redraw. True when
// this redraw was interrupted in turn.
template <class Bar>
bool thumb_moved_show(Bar* bar, gm_2d_point_type now, bool changed)
{
    // The bar is drawn before the owner is called, so the thumb keeps up with the pointer even if
    // the owner's view takes long to draw.
    bar->current_view_push_set();
    part_draw(bar, RB_PART_ALL, false);
    bar->current_view_pop();
    // The interrupt is armed with the pointer's present place before the owner draws. Its result
    // is read before it is cleared, and the drag loops keep it so that a redraw cut short is taken
    // up again.
    vw_view_window_interupt_redraw_set(&now, 10);
    if (changed)
        bar->owner_update();
    else if (ve_view_class* owner = bar->owner_item_get_f())
        owner->update(1);
    const bool interrupted = vw_view_window_interupt_redraw() != 0;
    vw_view_window_interupt_redraw_clear();
    return interrupted;
}

// The wait for the pointer ends at the button's release with the point where it came
// up. A press, a move and the release may all be waiting by the time the press is
// handled (a quick drag, or one made while a view was being drawn): the moves were
// never seen, so the thumb still has to follow to the release point once.
bool released_elsewhere(const gm_2d_point_type& last, const gm_2d_point_type& release)
{
    return release.x != last.x || release.y != last.y;
}

// Null when there is no owner or the owner is not a 3D view; the callers then fall back to sending
// a message to the owner item.
v3c_view_3d_class* owner_view_of(vic_view_item_class* bar)
{
    return dynamic_cast<v3c_view_3d_class*>(bar->owner_item_get_f());
}

int32_t window_of(vic_view_item_class* bar) { return vi_view_item_owner_window_id_get_f(bar); }

void arrow_button(gm_2d_rect_type r, int16_t icon, bool pressed)
{
    if (cl_controls_3d_f()) {
        cl_arrow_rect_hilite(&r, pressed ? 1 : 0);
        cl_arrow_rect_draw(&r);
        gm_small_icon_plot(icon, &r);
    } else {
        // Flat look: the inner frame is drawn in colour 0 unless the arrow is pressed, so a press
        // shows as a second frame inside the outer one. Foreground 1 is put back for the outer
        // frame.
        gm_2d_rect_type inner = r;
        gm_2d_rect_inset(&inner, 1, 1);
        if (!pressed) gm_color_foreground_set(0);
        gm_2d_rect_frame(&inner);
        gm_small_icon_plot(icon, &r);
        gm_color_foreground_set(1);
    }
    gm_2d_rect_frame(&r);
}

}   // namespace

// ---- arithmetic ----

uint16_t rb_rotate_bar_stepped_f(uint16_t value, int16_t step, bool first_arrow)
{
    // The value is an angle with 65536 units to the turn, so it wraps instead of stopping: 100
    // less a step of 200 gives 65436.
    return uint16_t((int32_t(value) + (first_arrow ? step : -step)) & 0xFFFF);
}

void rb_rotate_bar_sine_cosine_get(uint16_t value, int16_t* sine, int16_t* cosine)
{
    // 32768 units are half a turn, and results are scaled so that 16384 stands for 1. A value of
    // 16384, a quarter turn, gives sine 16384 and cosine 0.
    const double a = double(value) * kPi / 32768.0;
    *sine = int16_t(std::sin(a) * 16384.0);
    *cosine = int16_t(std::cos(a) * 16384.0);
}

void rb_rotate_bar_rect_calculate(RB_ROTATE_BAR_TYPE* bar, gm_2d_rect_type bounds)
{
    // A bar at the top edge is laid out from -1, and the adjusted rectangle is what gets stored in
    // the bar, so it can differ from the item's own bounds_.
    if (bounds.top == 0) bounds.top = -1;
    bar->bounds = bounds;
    bar->horizontal = (bounds.bottom - bounds.top) <= (bounds.right - bounds.left) ? 1 : 0;
    const gm_2d_rect_type b = bar->horizontal ? flipped(bounds) : bounds;
    // Here w is the bar's width and span the free travel: the length less two arrows and one
    // thumb, each w long.
    const int32_t w = b.right - b.left, len = b.bottom - b.top, span = len - 3 * w;
    // The front thumb's distance from its first position: 0 at sine 1, half the span at sine 0,
    // the full span at sine -1. With a span of 100 and a sine of 8192 (one half) o is 25, and the
    // back thumb, placed at span - o, sits at 75. The two marks so move in opposite directions,
    // like marks on the near and far side of a drum.
    const int32_t o = span * (16384 - bar->sine) / 32768;
    gm_2d_rect_type first{b.top, b.left, int16_t(b.top + w), b.right};
    gm_2d_rect_type second{int16_t(b.bottom - w), b.left, b.bottom, b.right};
    gm_2d_rect_type front;
    front.top = int16_t(b.top + o + w);
    front.left = int16_t(b.left + 1);
    front.bottom = int16_t(front.top + w);
    // The front thumb leaves half the width free on the right and the back thumb half on the left,
    // so both can still be seen and hit when they stand at the same place.
    front.right = int16_t(b.right - w / 2);
    gm_2d_rect_type back;
    back.top = int16_t(b.top + span - o + w);
    back.left = int16_t(b.left + w / 2);
    back.bottom = int16_t(back.top + w);
    back.right = int16_t(b.right - 1);
    const int32_t fc = front.top + w / 2, bc = back.top + w / 2;
    // The band joins the middles of the two thumbs. When they coincide it is made one unit long so
    // that it does not become empty.
    gm_2d_rect_type band{int16_t(fc < bc ? fc : bc), b.left, int16_t((fc > bc ? fc : bc) + (fc == bc ? 1 : 0)),
                         b.right};
    // The track overlaps each arrow by one unit, so their borders fall on the same line.
    gm_2d_rect_type track{int16_t(b.top + w - 1), b.left, int16_t(b.bottom - w + 1), b.right};
    if (bar->horizontal) {
        for (gm_2d_rect_type* r : {&first, &second, &front, &back, &band, &track}) gm_2d_rect_flip(r);
    }
    bar->first_arrow = first;
    bar->second_arrow = second;
    bar->front_thumb = front;
    bar->back_thumb = back;
    bar->band = band;
    bar->track = track;
}

// The reverse of the layout above: turns a thumb's distance from the end of the first arrow into
// an angle. Offset 25, length 116 and thumb 16 give s = 16384 - 8192 = 8192, an angle of 30
// degrees and the value 5461. The same offset on the back thumb negates s and takes the angle from
// half a turn, which gives 210 degrees and 38229.
void rb_rotate_bar_thumb_value_get(int32_t offset, int32_t length, int32_t thumb, bool back, uint16_t* value,
                                   int16_t* sine, int16_t* cosine)
{
    // When the thumb fills the whole length there is no travel to divide by, and the sine is taken
    // as 1. The limits that follow keep the argument of asin within -1 to 1, outside which it
    // would return NaN.
    int32_t s = (length == thumb) ? 16384 : 16384 - offset * 32768 / (length - thumb);
    if (s > 16384) s = 16384;
    if (s < -16384) s = -16384;
    if (back) s = -s;
    // asin covers just the half turn from -90 to 90 degrees, which is the front thumb's range; the
    // back thumb supplies the other half. Negative angles are wrapped by the mask, so -30 degrees
    // becomes 60075.
    double angle = std::asin(double(s) / 16384.0);
    if (back) angle = kPi - angle;
    *cosine = int16_t(std::cos(angle) * 16384.0);
    *value = uint16_t(int32_t(angle * 32768.0 / kPi) & 0xFFFF);
    *sine = back ? int16_t(std::sin(angle) * 16384.0) : int16_t(s);
}

// The size of one arrow step, growing with the square of the value's share of the range, so that
// movement is fine at small values and coarse at large ones. For a range of 0 to 60000 and a step
// of 100, the value 30000 gives 100 * 0.25 * 2 = 50, while 3000 falls to the floor of 5. The
// result is at least 1, except for an empty range, which gives 0.
int32_t zb_zoom_bar_step_get_f(int32_t value, int32_t minimum, int32_t maximum, int32_t step)
{
    if (maximum <= minimum) return 0;
    int32_t s = step;
    if (s > 1) {
        const double r = double(value) / double(maximum - minimum);
        // The last factor is a whole-number division: a range under 30000 makes it 0, and the
        // floor of a twentieth of the step then applies.
        s = int32_t(double(s) * r * r * double((maximum - minimum) / 30000));
        if (s < double(step) * 0.05) s = int32_t(double(step) * 0.05);
    }
    if (s < 1) s = 1;
    return s;
}

void zb_zoom_bar_rect_calculate(ZB_ZOOM_BAR_TYPE* bar, gm_2d_rect_type bounds)
{
    bar->bounds = bounds;
    bar->horizontal = (bounds.bottom - bounds.top) <= (bounds.right - bounds.left) ? 1 : 0;
    const gm_2d_rect_type b = bar->horizontal ? flipped(bounds) : bounds;
    const int32_t w = b.right - b.left, len = b.bottom - b.top, span = len - 3 * w;
    // A negative minimum is shifted to zero first: for a range of -1000 to 1000 the value 0 has a
    // base of 1000, half of 2000, and the thumb stands in the middle of its travel. The product
    // below is taken in 64 bits because span times base can exceed 32.
    const int32_t base = bar->minimum < 0 ? bar->value - bar->minimum : bar->value;
    // A bar without a range keeps its thumb at the start.
    const int64_t offset = bar->maximum > bar->minimum ? int64_t(span) * base / (bar->maximum - bar->minimum) : 0;
    gm_2d_rect_type first{b.top, b.left, int16_t(b.top + w), b.right};
    gm_2d_rect_type second{int16_t(b.bottom - w), b.left, b.bottom, b.right};
    gm_2d_rect_type thumb;
    thumb.top = int16_t(b.top + w + offset);
    thumb.left = int16_t(b.left + 1);
    thumb.bottom = int16_t(thumb.top + w);
    thumb.right = b.right;
    gm_2d_rect_type track{int16_t(b.top + w - 1), b.left, int16_t(b.bottom - w + 1), b.right};
    if (bar->horizontal) {
        for (gm_2d_rect_type* r : {&first, &second, &thumb, &track}) gm_2d_rect_flip(r);
    }
    bar->first_arrow = first;
    bar->second_arrow = second;
    bar->thumb = thumb;
    bar->track = track;
}

// ---- the rotate bar ----

rb_rotate_bar_class* rb_rotate_bar_class::rotate_bar_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                              int16_t left, int16_t bottom, int16_t right,
                                                              int16_t axis, float degrees)
{
    auto* bar = new rb_rotate_bar_class;
    // The init method returns true on failure. The half-made bar is then disposed of here, so the
    // caller gets either a usable bar or null and has nothing to clean up.
    if (bar->rotate_bar_init_e(parent, id, top, left, bottom, right, axis, degrees)) {
        bar->dispose();
        return nullptr;
    }
    return bar;
}

bool rb_rotate_bar_class::rotate_bar_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                            int16_t bottom, int16_t right, int16_t axis, float degrees)
{
    bar_ = RB_ROTATE_BAR_TYPE{};
    bar_.axis = axis;
    bar_.step = RB_STEP;
    // Needed because value16_set returns at once when the value is unchanged: a bar created at 0
    // degrees would otherwise keep a cosine of 0 instead of 16384.
    rb_rotate_bar_sine_cosine_get(0, &bar_.sine, &bar_.cosine);
    if (init_view_item_e(parent, id, RB_ITEM_KIND, top, left, bottom, right, 0, "")) return true;
    // 182.04443 is 65536 / 360, the units in a degree. The mask wraps negative angles: -1 degree
    // becomes -182 and then 65354.
    value16_set(uint16_t(int32_t(degrees * 182.04443f) & 0xFFFF));
    rb_rotate_bar_rect_calculate(&bar_, bounds_);
    return em_error_occurred_f();
}

void rb_rotate_bar_class::value16_set(uint16_t value)
{
    // Setting the present value again causes no redraw. A new one marks the item for drawing but
    // does not tell the owner, so a view that reports its rotation to the bar is not called back
    // by it. The part rectangles stay as they were until the next layout.
    if (value == bar_.value) return;
    rb_rotate_bar_sine_cosine_get(value, &bar_.sine, &bar_.cosine);
    bar_.value = value;
    touch(nullptr);
}

void rb_rotate_bar_class::float_value_set(float degrees)
{
    value16_set(uint16_t(int32_t(degrees * 182.04443f) & 0xFFFF));
}

void rb_rotate_bar_class::owner_items_view_changed(int32_t kind)
{
    if (kind != V3C_CHANGE_ROTATION) return;
    if (v3c_view_3d_class* view = owner_view_of(this)) float_value_set(view->rotate_get_f(bar_.axis));
}

void rb_rotate_bar_class::owner_update()
{
    if (v3c_view_3d_class* view = owner_view_of(this)) {
        // The factor is 360 / 65536, back from units to degrees, so 32768 is passed on as about
        // 180.
        view->rotate_track_do(this, float(bar_.value) * 0.00549316f, bar_.axis);
    } else if (owner_item_id_get_f() != -1) {
        VW_FUNCTION_PARAMETER_TYPE block{};
        block.rotation.values[0] = bar_.axis;
        // The message field is a signed 16-bit number, so values from 32768 up arrive negative:
        // 49152 is sent as -16384.
        block.rotation.values[1] = int16_t(bar_.value);
        block.rotation.values[2] = bar_.cosine;
        block.rotation.values[3] = bar_.sine;
        vi_view_item_send(window_of(this), owner_item_id_get_f(), RB_MESSAGE_ROTATION, &block);
    }
    color_setup();
}

void rb_rotate_bar_class::resize()
{
    vic_view_item_class::resize();
    rb_rotate_bar_rect_calculate(&bar_, bounds_);
}

void rb_rotate_bar_class::activate()
{
    vic_view_item_class::activate();
    touch(nullptr);
}

void rb_rotate_bar_class::deactivate()
{
    vic_view_item_class::deactivate();
    update(1);
}

void rb_rotate_bar_class::draw()
{
    // Laid out afresh because value16_set changes the sine and cosine without moving the
    // rectangles.
    rb_rotate_bar_rect_calculate(&bar_, bounds_);
    current_view_push_set();
    if (active_get_f()) {
        rb_rotate_bar_draw(RB_PART_ALL, false);
    } else {
        gm_color_background_set(0);
        gm_2d_rect_clear(&bar_.bounds);
        gm_2d_rect_frame(&bar_.bounds);
    }
    current_view_pop();
}

void rb_rotate_bar_class::rb_rotate_bar_draw(int16_t part, bool pressed)
{
    gm_color_background_set(0);
    if (part == RB_PART_ALL) cl_control_thumb_background_rect_fill(&bar_.bounds);
    gm_2d_rect_frame(&bar_.bounds);
    if (part == RB_PART_ALL || part == RB_PART_FIRST_ARROW)
        arrow_button(bar_.first_arrow, bar_.horizontal ? RB_ICON_FIRST_HORIZONTAL : RB_ICON_FIRST_VERTICAL,
                     pressed && part == RB_PART_FIRST_ARROW);
    if (part == RB_PART_ALL || part == RB_PART_SECOND_ARROW)
        arrow_button(bar_.second_arrow, bar_.horizontal ? RB_ICON_SECOND_HORIZONTAL : RB_ICON_SECOND_VERTICAL,
                     pressed && part == RB_PART_SECOND_ARROW);
    if (part == RB_PART_ALL || part == RB_PART_TRACK) {
        if (part == RB_PART_TRACK) {
            gm_2d_rect_type inner = bar_.track;
            gm_2d_rect_inset(&inner, 1, 1);
            cl_control_thumb_background_rect_fill(&inner);
        }
        // The thumb on the far side first, plain; the near one last, raised.
        gm_2d_rect_type hidden = bar_.cosine < 0 ? bar_.front_thumb : bar_.back_thumb;
        // A negative cosine means the angle lies in the far half turn, where the back thumb is the
        // one that stands for the value.
        gm_2d_rect_type shown = bar_.cosine < 0 ? bar_.back_thumb : bar_.front_thumb;
        cl_draw_thumb_rect_draw(&hidden, 0);
        if (gm_colors_available_current_get_f() > 15) {
            gm_color_background_set(2);
            gm_color_foreground_set(3);
        }
        gm_2d_rect_type band = bar_.band;
        if (bar_.horizontal)
            band.left = int16_t(band.left + 1);
        else
            band.top = int16_t(band.top + 1);
        gm_pattern_and_line_style_set(kPatternBand);
        gm_2d_rect_fill(&band);
        gm_pattern_and_line_style_set(kPatternSolid);
        gm_2d_rect_frame(&band);
        gm_color_background_set(0);
        gm_color_foreground_set(1);
        cl_draw_thumb_rect_draw(&shown, 1);
    }
}

void rb_rotate_bar_class::arrow_step(int16_t part)
{
    // Kept from before the step, as the comparison below needs the sign on both sides of it.
    const int16_t old_cosine = bar_.cosine;
    bar_.value = rb_rotate_bar_stepped_f(bar_.value, bar_.step, part == RB_PART_FIRST_ARROW);
    rb_rotate_bar_sine_cosine_get(bar_.value, &bar_.sine, &bar_.cosine);
    rb_rotate_bar_rect_calculate(&bar_, bounds_);
    current_view_push_set();
    if ((old_cosine < 0) != (bar_.cosine < 0)) {
        // The marks swap sides: the whole bar once.
        rb_rotate_bar_draw(RB_PART_ALL, false);
        // The full redraw has just painted both arrows as released, so the held one is shown
        // pressed again.
        rb_rotate_bar_draw(part, true);
    }
    rb_rotate_bar_draw(RB_PART_TRACK, false);
    current_view_pop();
    // Comes after the bar's own drawing and after the pop, so the owner draws with its own view
    // and the bar answers the press first.
    owner_update();
}

uint8_t rb_rotate_bar_class::click_f(gm_2d_point_type* point, int32_t, int32_t)
{
    // The hit tests below need rectangles that match the present value, and a value set since the
    // last draw has not moved them yet.
    rb_rotate_bar_rect_calculate(&bar_, bounds_);
    if (gm_2d_point_in_rect(point, &bar_.front_thumb) || gm_2d_point_in_rect(point, &bar_.back_thumb)) {
        thumb_track_f(point);
        return 1;
    }
    // A press on the track beside the thumbs falls through to here and is accepted without doing
    // anything.
    if (!arrows_track(this, *point, bar_.first_arrow, bar_.second_arrow)) return 1;
    // Sent once, after the button is up; during the press the owner was told of each step through
    // owner_update.
    if (v3c_view_3d_class* view = owner_view_of(this))
        view->rotate_track_end(this, float(bar_.value) * 0.00549316f, bar_.axis);
    else if (owner_item_id_get_f() != -1)
        vi_view_item_send(window_of(this), owner_item_id_get_f(), RB_MESSAGE_PRESS_ENDED, nullptr);
    return 1;
}

bool rb_rotate_bar_class::thumb_track_f(gm_2d_point_type* point)
{
    // The state at the press. Each pass of the loop starts from it, so moving too far outside the
    // bar restores the exact old value instead of one worked out again from pixels, and coming
    // back inside resumes the drag.
    const RB_ROTATE_BAR_TYPE saved = bar_;
    // Where the two thumbs overlap the back one is taken. The choice holds for the whole drag, so
    // a drag covers the half turn of the thumb it began on.
    const bool back = gm_2d_point_in_rect(point, &bar_.back_thumb);
    if (!back && !gm_2d_point_in_rect(point, &bar_.front_thumb)) return false;
    const bool h = bar_.horizontal != 0;
    auto along = [h](const gm_2d_point_type& p) { return int32_t(h ? p.x : p.y); };
    auto start_of = [h](const gm_2d_rect_type& r) { return int32_t(h ? r.left : r.top); };
    auto end_of = [h](const gm_2d_rect_type& r) { return int32_t(h ? r.right : r.bottom); };
    const gm_2d_rect_type thumb0 = back ? bar_.back_thumb : bar_.front_thumb;
    const int32_t first = end_of(bar_.first_arrow), second = start_of(bar_.second_arrow);
    const int32_t thumb_length = end_of(thumb0) - start_of(thumb0);
    gm_2d_rect_type limit = bar_.bounds;
    gm_2d_rect_inset(&limit, -kEscape, -kEscape);
    gm_2d_point_type last = *point, now{};
    bool interrupted = false;
    for (bool held = true; held;) {
        held = gm_mouse_change_wait(&last, &now) != 0;
        if (!held && !released_elsewhere(last, now)) break;
        last = now;
        RB_ROTATE_BAR_TYPE next = saved;
        if (gm_2d_point_in_rect(&now, &limit)) {
            // Measured from the thumb's place at the press plus the whole distance moved since.
            // The thumb does not jump to the pointer, and rounding does not add up from pass to
            // pass.
            int32_t top = start_of(thumb0) + along(now) - along(*point);
            if (top < first) top = first;
            if (top > second - thumb_length) top = second - thumb_length;
            rb_rotate_bar_thumb_value_get(top - first, second - first, thumb_length, back, &next.value, &next.sine,
                                          &next.cosine);
        }
        const bool changed = next.value != bar_.value || next.sine != bar_.sine || next.cosine != bar_.cosine;
        // After an interrupted redraw the pass goes on even with an unchanged value, so that the
        // owner gets to finish its drawing.
        if (!changed && !interrupted) continue;
        bar_.value = next.value;
        bar_.sine = next.sine;
        bar_.cosine = next.cosine;
        rb_rotate_bar_rect_calculate(&bar_, bounds_);
        interrupted = thumb_moved_show(this, now, changed);
    }
    // The last redraw may have been cut short just as the button came up; no further pass would
    // complete it.
    if (interrupted)
        if (ve_view_class* owner = owner_item_get_f()) owner->update(1);
    return true;
}

// ---- the zoom bar ----

zb_zoom_bar_class* zb_zoom_bar_class::zoom_bar_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                        int16_t left, int16_t bottom, int16_t right, int32_t value,
                                                        int32_t minimum, int32_t maximum, int32_t step)
{
    auto* bar = new zb_zoom_bar_class;
    bar->bar_ = ZB_ZOOM_BAR_TYPE{};
    bar->bar_.value = value;
    bar->bar_.minimum = minimum;
    bar->bar_.maximum = maximum;
    bar->bar_.step = step;
    if (bar->init_view_item_e(parent, id, ZB_ITEM_KIND, top, left, bottom, right, 0, "") || em_error_occurred_f()) {
        bar->dispose();
        return nullptr;
    }
    // The value is held twice, in bar_ for layout and drawing and in the control's own value_.
    // Code that changes one has to change the other, as value_set, arrow_step and thumb_track_f
    // do.
    bar->value_ = value;
    bar->min_ = minimum;
    bar->max_ = maximum;
    zb_zoom_bar_rect_calculate(&bar->bar_, bar->bounds_);
    return bar;
}

// The value is stored as given, without being limited to the range, so the caller has to keep it
// between minimum and maximum or the thumb is laid out beyond its travel. As with the rotate bar
// the owner is not told.
void zb_zoom_bar_class::value_set(int32_t value)
{
    bar_.value = value;
    value_ = value;
    zb_zoom_bar_rect_calculate(&bar_, bounds_);
    touch(nullptr);
}

void zb_zoom_bar_class::owner_items_view_changed(int32_t kind)
{
    if (kind != V3C_CHANGE_DEPTH) return;
    if (v3c_view_3d_class* view = owner_view_of(this)) value_set(view->origin_get_f(2));
}

void zb_zoom_bar_class::owner_update()
{
    if (v3c_view_3d_class* view = owner_view_of(this)) {
        view->origin_track_do(this, bar_.value, 2);
    } else if (owner_item_id_get_f() != -1) {
        VW_FUNCTION_PARAMETER_TYPE block{};
        block.zoom.value = bar_.value;
        block.zoom.minimum = bar_.minimum;
        block.zoom.maximum = bar_.maximum;
        block.zoom.extra = bar_.step;
        vi_view_item_send(window_of(this), owner_item_id_get_f(), ZB_MESSAGE_ZOOM, &block);
    }
    color_setup();
}

void zb_zoom_bar_class::resize()
{
    ctv_control_view::resize();
    zb_zoom_bar_rect_calculate(&bar_, bounds_);
}

void zb_zoom_bar_class::activate()
{
    ctv_control_view::activate();
    touch(nullptr);
}

void zb_zoom_bar_class::deactivate()
{
    ctv_control_view::deactivate();
    touch(nullptr);
}

void zb_zoom_bar_class::draw()
{
    zb_zoom_bar_rect_calculate(&bar_, bounds_);
    current_view_push_set();
    if (active_get_f()) {
        zb_zoom_bar_draw(RB_PART_ALL, false);
    } else {
        gm_color_background_set(0);
        gm_2d_rect_frame(&bar_.bounds);
    }
    current_view_pop();
}

void zb_zoom_bar_class::zb_zoom_bar_draw(int16_t part, bool pressed)
{
    gm_color_background_set(0);
    const uint8_t vertical = bar_.horizontal ? 0 : 1;
    if (part == RB_PART_ALL) {
        cl_control_thumb_background_rect_fill(&bar_.bounds);
        gm_2d_rect_frame(&bar_.bounds);
    }
    auto arrow = [&](gm_2d_rect_type r, uint8_t toward_start, bool down) {
        cl_arrow_rect_hilite(&r, down ? 1 : 0);
        cl_arrow_rect_draw(&r);
        gm_2d_rect_type inner = r;
        gm_2d_rect_inset(&inner, 2, 2);
        inner.bottom = int16_t(inner.bottom + 1);
        ar_arrow_draw(&inner, vertical, toward_start, down ? 1 : 0);
    };
    if (part == RB_PART_ALL || part == RB_PART_FIRST_ARROW)
        arrow(bar_.first_arrow, 1, pressed && part == RB_PART_FIRST_ARROW);
    if (part == RB_PART_ALL || part == RB_PART_SECOND_ARROW)
        arrow(bar_.second_arrow, 0, pressed && part == RB_PART_SECOND_ARROW);
    if (part == RB_PART_ALL || part == RB_PART_TRACK) {
        // Filling the inside of the track wipes out the thumb's old place while leaving the border
        // alone.
        gm_2d_rect_type inner = bar_.track;
        gm_2d_rect_inset(&inner, 1, 1);
        cl_control_thumb_background_rect_fill(&inner);
        // A wedge, narrow at the near end.
        gm_2d_rect_type t = bar_.horizontal ? flipped(bar_.track) : bar_.track;
        gm_2d_polygon_type** wedge = gm_2d_polygon_create_f(5);
        if (!wedge) return;
        gm_2d_point_type* p = gm_2d_polygon_points_f(wedge);
        // Points are written y first, for an upright bar. With a track from 10 to 26 across, the
        // first end runs from 14 to 21 and the last from 10 to 25. The fifth point repeats the
        // first to close the outline.
        p[0] = {t.top, int16_t(t.left + 4)};
        p[1] = {int16_t(t.bottom - 1), t.left};
        p[2] = {int16_t(t.bottom - 1), int16_t(t.right - 1)};
        p[3] = {t.top, int16_t(t.right - 5)};
        p[4] = p[0];
        if (bar_.horizontal)
            for (int i = 0; i < 5; ++i) p[i] = {p[i].x, p[i].y};
        // The points were written straight into the polygon, so its enclosing rectangle has to be
        // worked out again before it is filled.
        gm_2d_polygon_rect_calc(wedge);
        gm_pattern_and_line_style_set(kPatternWedge);
        gm_2d_polygon_fill(wedge);
        gm_pattern_and_line_style_set(kPatternSolid);
        gm_2d_rect_type thumb = bar_.thumb;
        if (bar_.horizontal)
            thumb.left = int16_t(thumb.left + 1);
        else
            thumb.top = int16_t(thumb.top + 1);
        // The thumb is the wedge filled once more through a clip, so its sides slant with the
        // wedge. The smaller clip further down repeats this with a pattern and leaves a solid rim.
        gm_clip_push_set(&thumb);
        gm_2d_polygon_fill(wedge);
        gm_clip_pop();
        gm_2d_rect_type mark = thumb;
        gm_2d_rect_inset(&mark, 1, 1);
        if (bar_.horizontal)
            mark.right = int16_t(mark.right - 1);
        else
            mark.bottom = int16_t(mark.bottom - 1);
        if (gm_colors_available_current_get_f() > 15) {
            gm_color_background_set(2);
            gm_color_foreground_set(3);
        }
        gm_clip_push_set(&mark);
        gm_pattern_and_line_style_set(kPatternBand);
        gm_2d_polygon_fill(wedge);
        gm_pattern_and_line_style_set(kPatternSolid);
        gm_clip_pop();
        gm_color_background_set(0);
        gm_color_foreground_set(1);
        gm_2d_polygon_frame(wedge);
        // The polygon is made anew for each drawing of the track and has to be released here, or a
        // held arrow would leak one at every step.
        gm_2d_polygon_dispose(wedge);
    }
}

void zb_zoom_bar_class::arrow_step(int16_t part)
{
    const int32_t s = zb_zoom_bar_step_get_f(bar_.value, bar_.minimum, bar_.maximum, bar_.step);
    // The first arrow lowers the value here, whereas on the rotate bar it raises it. The value
    // stops at the ends of the range instead of wrapping, and the owner is still told when it was
    // already there.
    if (part == RB_PART_FIRST_ARROW) {
        bar_.value -= s;
        if (bar_.value < bar_.minimum) bar_.value = bar_.minimum;
    } else {
        bar_.value += s;
        if (bar_.value > bar_.maximum) bar_.value = bar_.maximum;
    }
    value_ = bar_.value;
    zb_zoom_bar_rect_calculate(&bar_, bounds_);
    current_view_push_set();
    zb_zoom_bar_draw(RB_PART_TRACK, false);
    current_view_pop();
    color_setup();
    owner_update();
}

uint8_t zb_zoom_bar_class::click_f(gm_2d_point_type* point, int32_t, int32_t)
{
    zb_zoom_bar_rect_calculate(&bar_, bounds_);
    if (gm_2d_point_in_rect(point, &bar_.thumb)) {
        // No end notice follows in this branch, because the zoom bar's thumb_track_f sends its
        // own.
        thumb_track_f(point);
        return 1;
    }
    if (!arrows_track(this, *point, bar_.first_arrow, bar_.second_arrow)) return 1;
    if (v3c_view_3d_class* view = owner_view_of(this))
        view->origin_track_end(this, bar_.value, 2);
    else if (owner_item_id_get_f() != -1)
        vi_view_item_send(window_of(this), owner_item_id_get_f(), RB_MESSAGE_PRESS_ENDED, nullptr);
    return 1;
}

bool zb_zoom_bar_class::thumb_track_f(gm_2d_point_type* point)
{
    const int32_t start = bar_.value;
    const bool h = bar_.horizontal != 0;
    // The pointer distance that runs through the whole range: the bar's long side less its short
    // one. For a bar 148 by 16 this is 132, so moving 66 over a range of 0 to 60000 changes the
    // value by 30000.
    const int32_t length = h ? (bar_.bounds.right - bar_.bounds.left) - (bar_.bounds.bottom - bar_.bounds.top)
                             : (bar_.bounds.bottom - bar_.bounds.top) - (bar_.bounds.right - bar_.bounds.left);
    gm_2d_rect_type limit = bar_.bounds;
    gm_2d_rect_inset(&limit, -kEscape, -kEscape);
    gm_2d_point_type last = *point, now{};
    bool interrupted = false;
    for (bool held = true; held;) {
        held = gm_mouse_change_wait(&last, &now) != 0;
        if (!held && !released_elsewhere(last, now)) break;
        last = now;
        int32_t value = start;
        // An empty range or a bar no longer than it is wide would give a zero or negative divisor;
        // the value then stays where the drag began, as it does when the pointer has left the
        // limit.
        if (gm_2d_point_in_rect(&now, &limit) && length > 0 && bar_.maximum > bar_.minimum) {
            const int32_t d = h ? now.x - point->x : now.y - point->y;
            value = int32_t(start + int64_t(bar_.maximum - bar_.minimum) * d / length);
            if (value < bar_.minimum) value = bar_.minimum;
            if (value > bar_.maximum) value = bar_.maximum;
        }
        const bool changed = value != bar_.value;
        if (!changed && !interrupted) continue;
        bar_.value = value;
        value_ = value;
        zb_zoom_bar_rect_calculate(&bar_, bounds_);
        interrupted = thumb_moved_show(this, now, changed);
    }
    if (interrupted)
        if (ve_view_class* owner = owner_item_get_f()) owner->update(1);
    // Follows any unfinished redraw, so the owner hears of the end after its picture is up to
    // date. It is sent even if the drag changed nothing.
    if (v3c_view_3d_class* view = owner_view_of(this))
        view->origin_track_end(this, bar_.value, 2);
    else if (owner_item_id_get_f() != -1)
        vi_view_item_send(window_of(this), owner_item_id_get_f(), RB_MESSAGE_PRESS_ENDED, nullptr);
    return true;
}

// ---- the item tables: values by message ----

namespace {

// The value is both returned and written to the block, when there is one. An item that is not a
// rotate bar reads as 0.
int32_t rb_value_get(ve_view_class* item, void* block)
{
    auto* bar = dynamic_cast<rb_rotate_bar_class*>(item);
    const int32_t value = bar ? bar->value_get16_f() : 0;
    if (block) static_cast<VW_FUNCTION_PARAMETER_TYPE*>(block)->value.value = value;
    return value;
}

int32_t rb_value_set(ve_view_class* item, void* block)
{
    auto* bar = dynamic_cast<rb_rotate_bar_class*>(item);
    // The message value is cut to 16 bits, so 65537 sets 1; whole turns drop out.
    if (bar && block) bar->value16_set(uint16_t(static_cast<VW_FUNCTION_PARAMETER_TYPE*>(block)->value.value));
    return 0;
}

int32_t zb_value_get(ve_view_class* item, void* block)
{
    auto* bar = dynamic_cast<zb_zoom_bar_class*>(item);
    const int32_t value = bar ? bar->value_get_f() : 0;
    if (block) static_cast<VW_FUNCTION_PARAMETER_TYPE*>(block)->value.value = value;
    return value;
}

int32_t zb_value_set(ve_view_class* item, void* block)
{
    auto* bar = dynamic_cast<zb_zoom_bar_class*>(item);
    // Passed on in full 32 bits and, as value_set does not limit it, the sender has to stay within
    // the bar's range.
    if (bar && block) bar->value_set(static_cast<VW_FUNCTION_PARAMETER_TYPE*>(block)->value.value);
    return 0;
}

// The entry with -1 ends the table and must stay last. The casts keep the compiler from checking
// the handlers, so a new one needs the same parameters and return type as those here.
const FN_TABLE_RECORD_TYPE rb_rotate_bar_item_function_table[] = {
    {VI_MESSAGE_VALUE_GET, reinterpret_cast<fn_function_ptr_type>(&rb_value_get)},
    {VI_MESSAGE_VALUE_SET, reinterpret_cast<fn_function_ptr_type>(&rb_value_set)},
    {-1, nullptr},
};
const FN_TABLE_RECORD_TYPE zb_zoom_bar_item_function_table[] = {
    {VI_MESSAGE_VALUE_GET, reinterpret_cast<fn_function_ptr_type>(&zb_value_get)},
    {VI_MESSAGE_VALUE_SET, reinterpret_cast<fn_function_ptr_type>(&zb_value_set)},
    {-1, nullptr},
};

}   // namespace

void rb_zb_item_tables_install()
{
    vi_function_table_set(RB_ITEM_KIND, rb_rotate_bar_item_function_table);
    vi_function_table_set(ZB_ITEM_KIND, zb_zoom_bar_item_function_table);
}
