/*
 * Keeps one angle between a lower and an upper limit, draws them as an arc with a bar, and turns
 * mouse drags into changes of them. A press goes through drag_kind_at, which picks the part that
 * was hit, then drag_begin, repeated drag_step calls and drag_end, each of which tells the parent.
 * The setters hold the rule minimum <= value <= maximum, so drawing and hit testing can use the
 * fields as they are. Both of these also rely on the centre and radius that resize works out from
 * the bounds. The last limits set are shared by all dials, so setting a limit on one dial affects
 * how another reads a crossing of +-180.
 */
#include "anw_angle_widget.h"

#include <cmath>

#include "em_error_mgr.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"

namespace {

// Degrees to radians as the dial has always converted them.
constexpr double kRadiansPerDegree = 0.01745329252133956;
// Past this many radii from the centre a drag lets go of what it changed.
constexpr int32_t kFarRadii = 3;

// The last limits set on any dial: a limit carried across +-180 is recognised by
// the sign of the one set before it.
float g_last_max = 1.0f;
float g_last_min = -1.0f;

// The remainder keeps the sign of its input and is then pinned, not wrapped: 370 becomes 10, but
// 190 becomes 180 and not -170.
float reduced_and_pinned(float degrees)
{
    float r = std::fmod(degrees, 360.0f);
    if (r > 180.0f) r = 180.0f;
    if (r < -180.0f) r = -180.0f;
    return r;
}

// Truncated to whole units; since points are whole numbers, 0 comes out only for the centre
// itself.
int32_t distance_from(const gm_2d_point_type& centre, const gm_2d_point_type& p)
{
    const double dv = double(p.y) - centre.y;
    const double dh = double(p.x) - centre.x;
    return int32_t(std::sqrt(dv * dv + dh * dh));
}

} // namespace

void anw_angle_widget::shared_limits_test_reset()
{
    g_last_max = 1.0f;
    g_last_min = -1.0f;
}

float anw_angle_widget::last_max_get_f() { return g_last_max; }
float anw_angle_widget::last_min_get_f() { return g_last_min; }

anw_angle_widget::anw_angle_widget(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                                   int16_t right)
{
    // A true result means failure: the dial then keeps its default fields, with both limits and
    // the radius at 0.
    if (control_view_init_e(parent, id, top, left, bottom, right, nullptr, 0)) return;
    // All three fields start at 0, so 90 passes the check against the minimum and -90 the one
    // against the maximum. These calls also set the shared last limits to 90 and -90.
    float_max_set(90);
    float_min_set(-90);
    float_value_set(0);
    resize();
}

// The cosine goes to the vertical and the sine to the horizontal, which puts 0 at the bottom and
// 90 at the right. Offsets are truncated towards the centre: radius 20 at 45 degrees gives 14 down
// and 14 right.
gm_2d_point_type anw_angle_widget::angle_point_get(float degrees) const
{
    const double a = double(degrees) * kRadiansPerDegree;
    return gm_2d_point_type{int16_t(centre_v_ + int32_t(radius_ * std::cos(a))),
                            int16_t(centre_h_ + int32_t(radius_ * std::sin(a)))};
}

// The inverse of angle_point_get, hence the horizontal distance as the first argument of atan2. A
// point 10 right of and 10 below the centre gives 45; the distance from the centre does not
// matter.
float anw_angle_widget::point_angle_get_f(const gm_2d_point_type& point) const
{
    return float(std::atan2(double(point.x - centre_h_), double(point.y - centre_v_)) / kRadiansPerDegree);
}

void anw_angle_widget::float_value_set(float value)
{
    // The value is not reduced by whole turns first: with limits of -90 and 90, 350 becomes 90 and
    // not -10.
    if (value > max_deg_) value = max_deg_;
    if (value < min_deg_) value = min_deg_;
    value_deg_ = value;
    update(1);
}

void anw_angle_widget::float_max_set(float value)
{
    float max = reduced_and_pinned(value);
    // With a minimum of -90 and a last maximum of 170, a reading of -175 counts as carried over
    // the top and gives 180. With a last maximum of -20 and a minimum of -30, a reading of -40
    // stops at -30.
    if (max < min_deg_) max = (g_last_max > 0 && max < 0) ? 180.0f : min_deg_;
    max_deg_ = max;
    if (value_deg_ > max_deg_) value_deg_ = max_deg_;
    // The limit as it ended up is kept, not the one asked for: after pinning at 180 the sign stays
    // positive, so further negative readings below the minimum pin at 180 too.
    g_last_max = max_deg_;
    update(1);
}

void anw_angle_widget::float_min_set(float value)
{
    float min = reduced_and_pinned(value);
    // The mirror of the maximum's rule: with a maximum of 90 and a last minimum of -170, a reading
    // of 175 gives -180.
    if (min > max_deg_) min = (g_last_min < 0 && min > 0) ? -180.0f : max_deg_;
    min_deg_ = min;
    if (value_deg_ < min_deg_) value_deg_ = min_deg_;
    g_last_min = min_deg_;
    update(1);
}

void anw_angle_widget::enable_limits()
{
    handles_enabled_ = 1;
    update(1);
}

void anw_angle_widget::disable_limits()
{
    // The limits go on binding the value; only dragging them stops, and their discs take the arc's
    // colour.
    handles_enabled_ = 0;
    update(1);
}

void anw_angle_widget::resize()
{
    ctv_control_view::resize();
    const int16_t w = int16_t(bounds_.right - bounds_.left);
    const int16_t h = int16_t(bounds_.bottom - bounds_.top);
    // The disc radius is taken off so that discs centred on the circle stay inside the bounds: 40
    // x 40 with discs of 3 gives a radius of 17.
    radius_ = int16_t((w < h ? w : h) / 2 - handle_radius_);
    centre_v_ = int16_t(bounds_.top + h / 2);
    centre_h_ = int16_t(bounds_.left + w / 2);
    update(1);
}

void anw_angle_widget::draw()
{
    current_view_push_set();
    gm_line_size_set(1, 1);
    if (enable_get_f()) {
        gm_color_rgb_foreground_set(&arc_colour_);
        gm_2d_arc_frame(centre_h_, centre_v_, radius_, max_deg_, min_deg_);
        gm_color_type handle = handles_enabled_ ? bar_colour_ : arc_colour_;
        gm_color_rgb_foreground_set(&handle);
        const gm_2d_point_type top = angle_point_get(max_deg_);
        const gm_2d_point_type bottom = angle_point_get(min_deg_);
        gm_2d_circle_fill(top.x, top.y, handle_radius_);
        gm_2d_circle_fill(bottom.x, bottom.y, handle_radius_);
        gm_color_rgb_foreground_set(&bar_colour_);
        gm_line_size_set(bar_width_, bar_width_);
        const gm_2d_point_type tip = angle_point_get(value_deg_);
        gm_2d_move_to(centre_h_, centre_v_);
        gm_2d_line_to(tip.x, tip.y);
        gm_line_size_set(1, 1);
    } else {
        gm_color_rgb_foreground_set(&disabled_colour_);
        gm_2d_circle_frame(centre_h_, centre_v_, radius_);
        // A disabled dial shows neither value nor limits, just a whole circle with one disc at the
        // top.
        gm_2d_circle_fill(centre_h_, int16_t(centre_v_ - radius_), handle_radius_);
    }
    gm_color_type black{0, 0, 0, 0};
    gm_color_rgb_foreground_set(&black);
    current_view_pop();
}

void anw_angle_widget::activate()
{
    ctv_control_view::activate();
    update(1);
}

void anw_angle_widget::deactivate()
{
    ctv_control_view::deactivate();
    touch(nullptr);
}

anw_angle_widget::Drag anw_angle_widget::drag_kind_at(gm_2d_point_type* point)
{
    // The discs are tested before the bar, because the bar's tip lies on the same circle: when the
    // value equals a limit, a press there drags the limit.
    if (handles_enabled_) {
        const gm_2d_point_type top = angle_point_get(max_deg_);
        gm_2d_circle_type upper{top.y, top.x, handle_radius_};
        if (gm_2d_point_in_circle(point, &upper)) return Drag::maximum;
        const gm_2d_point_type bottom = angle_point_get(min_deg_);
        gm_2d_circle_type lower{bottom.y, bottom.x, handle_radius_};
        if (gm_2d_point_in_circle(point, &lower)) return Drag::minimum;
    }
    gm_2d_point_type centre = centre_get();
    gm_2d_point_type tip = angle_point_get(value_deg_);
    if (gm_2d_point_on_line_f(&centre, &tip, point, bar_width_)) return Drag::bar;
    return Drag::none;
}

uint8_t anw_angle_widget::click_f(gm_2d_point_type* point, int32_t, int32_t)
{
    if (!enable_get_f()) return 1;
    const Drag drag = drag_kind_at(point);
    if (drag == Drag::none) return 1;
    drag_begin(drag);
    gm_2d_point_type at = *point;
    gm_2d_point_type now = at;
    // Steps come from mouse changes alone, so a press without movement sends a begin and an end
    // with no step between.
    while (gm_mouse_change_wait(&at, &now)) {
        at = now;
        drag_step(drag, at);
        update(1);
    }
    drag_end(drag);
    return 1;
}

void anw_angle_widget::drag_begin(Drag drag)
{
    switch (drag) {
    case Drag::bar:
        saved_value_ = value_deg_;
        parent_message_send_f(ANW_MESSAGE_VALUE_BEGIN, int32_t(value_deg_));
        break;
    case Drag::maximum:
        saved_max_ = max_deg_;
        // The value is saved along with the limit because moving a limit can push the value.
        saved_value_ = value_deg_;
        parent_message_send_f(ANW_MESSAGE_MAX_BEGIN, int32_t(max_deg_));
        break;
    case Drag::minimum:
        saved_min_ = min_deg_;
        saved_value_ = value_deg_;
        parent_message_send_f(ANW_MESSAGE_MIN_BEGIN, int32_t(min_deg_));
        break;
    case Drag::none:
        break;
    }
}

void anw_angle_widget::drag_step(Drag drag, const gm_2d_point_type& point)
{
    const int32_t d = distance_from(centre_get(), point);
    const bool far = d > kFarRadii * radius_;
    switch (drag) {
    case Drag::bar:
        // The centre has no direction, so it stands for 0; with a radius of 17, a point more than
        // 51 away brings back the saved value.
        if (d == 0)
            float_value_set(0);
        else if (far)
            float_value_set(saved_value_);
        else
            float_value_set(point_angle_get_f(point));
        parent_message_send_f(ANW_MESSAGE_VALUE_STEP, anw_point_argument(point));
        break;
    case Drag::maximum:
        if (far) {
            // The limit goes back before the value, which would otherwise be clamped to the
            // dragged limit.
            float_max_set(saved_max_);
            float_value_set(saved_value_);
        } else {
            float_max_set(point_angle_get_f(point));
            // A limit pushed past the value holds it back only while it stays there.
            if (value_deg_ != saved_value_) float_value_set(saved_value_);
        }
        parent_message_send_f(ANW_MESSAGE_MAX_STEP, anw_point_argument(point));
        break;
    case Drag::minimum:
        if (far) {
            float_min_set(saved_min_);
            float_value_set(saved_value_);
        } else {
            float_min_set(point_angle_get_f(point));
            // With a value of -50, a minimum dragged to -30 takes the value to -30; dragged on to
            // -60 it would leave it there, and this brings back -50.
            if (value_deg_ != saved_value_) float_value_set(saved_value_);
        }
        parent_message_send_f(ANW_MESSAGE_MIN_STEP, anw_point_argument(point));
        break;
    case Drag::none:
        break;
    }
}

void anw_angle_widget::drag_end(Drag drag)
{
    saved_value_ = value_deg_;
    switch (drag) {
    // The argument drops the fraction, 45.7 going out as 45, so a parent that needs the exact
    // angle reads it with the getter.
    case Drag::bar: parent_message_send_f(ANW_MESSAGE_VALUE_END, int32_t(value_deg_)); break;
    case Drag::maximum: parent_message_send_f(ANW_MESSAGE_MAX_END, int32_t(max_deg_)); break;
    case Drag::minimum: parent_message_send_f(ANW_MESSAGE_MIN_END, int32_t(min_deg_)); break;
    case Drag::none: break;
    }
}
