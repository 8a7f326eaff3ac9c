/*
 * Places the bars and the orthogonal strip around a view and attaches them to it. Both layout
 * functions work alike: they read the view's bounds, move a running position along the right edge,
 * and hand each rectangle to a small helper that creates the control and passes it to attach().
 * The scroll bars take another path, since they are asked of the view itself. A failure ends the
 * layout at once with 0, so a caller has to treat 0 as a possibly half built set of controls.
 */
#include "skv_utils.h"

#include <algorithm>

#include "gm_2d.h"
#include "orv_orthogonal_view.h"
#include "rb_rotate_bar.h"
#include "vic_view_item_class.h"

namespace {

constexpr int16_t kBar = SKV_CONTROL_THICKNESS;
constexpr int16_t kNone = -1;

// The fixed settings of the plain layout.
constexpr int32_t kZoomValue = 5000, kZoomMin = 400, kZoomMax = 40000, kZoomStep = 400;
// Both scroll bars of the fixed layout start at the middle of a range that reaches equally far
// either way.
constexpr int32_t kScrollMin = -2000, kScrollMax = 2000, kScrollValue = 0;
constexpr int32_t kScrollLastV = 6, kScrollLastH = 1;

// Attaches a control just made; false when it was not made or could not be attached.
bool attach(vic_view_item_class* view, vic_view_item_class* control)
{
    // control_add_e answers nonzero on an error, hence the negation; the null test has to come
    // first.
    return control && !view->control_add_e(control);
}

bool ortho_add(vic_view_item_class* view, ve_view_class* parent, int16_t id, int16_t top, int16_t left,
               int16_t bottom, int16_t right)
{
    return attach(view, orv_orthogonal_view::create_orthogonal_view_f(parent, id, ORV_VIEW_KIND, top, left, bottom,
                                                                      right, ""));
}

bool rotate_add(vic_view_item_class* view, ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                int16_t bottom, int16_t right, int16_t axis, float degrees)
{
    return attach(view, rb_rotate_bar_class::rotate_bar_create_f(parent, id, top, left, bottom, right, axis, degrees));
}

bool zoom_add(vic_view_item_class* view, ve_view_class* parent, int16_t id, int16_t top, int16_t left,
              int16_t bottom, int16_t right, int32_t value, int32_t minimum, int32_t maximum, int32_t step)
{
    return attach(view, zb_zoom_bar_class::zoom_bar_create_f(parent, id, top, left, bottom, right, value, minimum,
                                                             maximum, step));
}

}  // namespace

uint8_t skv_joint_select_view_controls_add_f(vic_view_item_class* view, int16_t v_scroll_id, int16_t h_scroll_id,
                                             int16_t x_bar_id, int16_t y_bar_id, int16_t zoom_id,
                                             int16_t ortho_id)
{
    if (!view) return 0;
    ve_view_class* parent = view->parent_get_f();
    gm_2d_rect_type b;
    view->bounds_get(&b);
    const int16_t T = b.top, L = b.left, B = b.bottom, R = b.right;
    const int16_t W = int16_t(R - L), H = int16_t(B - T);
    // For a view 300 wide and 240 high this is min(80, 100) = 80, and third is 100. The x bar then
    // covers T to T + 80, the zoom bar T + 80 to T + 160, and the vertical scroll bar the last 80
    // pixels.
    const int16_t bar = int16_t(std::min<int32_t>(H / 3, SKV_CONTROL_MAX_BAR));
    const int16_t third = int16_t(W / 3);

    // The strip's height is not limited here, so the view needs a third of its width free above
    // it.
    if (ortho_id != kNone && !ortho_add(view, parent, ortho_id, int16_t(T - third), L, T, int16_t(R + 1))) return 0;
    // The next free top on the right edge.
    int16_t t = T;
    if (x_bar_id != kNone) {
        if (!rotate_add(view, parent, x_bar_id, T, R, int16_t(T + bar), int16_t(R + kBar), 0, 0.0f)) return 0;
        t = int16_t(T + bar);
    }
    if (y_bar_id != kNone &&
        !rotate_add(view, parent, y_bar_id, B, L, int16_t(B + kBar), int16_t(L + third), 1, 0.0f))
        return 0;
    if (zoom_id != kNone) {
        if (!zoom_add(view, parent, zoom_id, t, R, int16_t(t + bar), int16_t(R + kBar), kZoomValue, kZoomMin, kZoomMax,
                      kZoomStep))
            return 0;
        t = int16_t(t + bar);
    }
    // Starts where the last bar ended; with both bars left out it runs the full height from T to
    // B.
    if (v_scroll_id != kNone && view->scroll_initialize_e(v_scroll_id, 1, t, R, B, int16_t(R + kBar), kScrollMin,
                                                          kScrollMax, kScrollValue, kScrollLastV))
        return 0;
    // Starts a third of the way along even when the y bar is left out, so its place does not
    // depend on y_bar_id.
    if (h_scroll_id != kNone && view->scroll_initialize_e(h_scroll_id, 0, B, int16_t(L + third), int16_t(B + kBar), R,
                                                          kScrollMin, kScrollMax, kScrollValue, kScrollLastH))
        return 0;
    return 1;
}

uint8_t skv_view_controls_add_init_f(vic_view_item_class* view, int16_t v_scroll_id, int16_t h_scroll_id,
                                     int16_t x_bar_id, int16_t y_bar_id, int16_t zoom_id, int16_t ortho_id,
                                     int32_t zoom_value, int32_t zoom_min, int32_t zoom_max, int32_t zoom_step,
                                     int32_t scroll_value, int32_t scroll_min, int32_t scroll_max,
                                     int32_t scroll_last, float y_bar_angle, float x_bar_angle, int16_t dy,
                                     int16_t dx)
{
    if (!view) return 0;
    ve_view_class* parent = view->parent_get_f();
    gm_2d_rect_type b;
    view->bounds_get(&b);
    gm_2d_rect_type p = {0, 0, 0, 0};
    if (parent) parent->bounds_get(&p);
    // Makes the bounds relative to the parent's corner, then adds the caller's shift: a view at
    // left 120 in a parent at left 100 with dx 5 ends up at 25. Without a parent p stays zero and
    // just the shift applies.
    gm_2d_rect_offset(&b, int16_t(dx - p.left), int16_t(dy - p.top));
    int16_t T = b.top, B = b.bottom, R = b.right;
    const int16_t L = b.left;
    const int16_t W = int16_t(R - L);
    int16_t H = int16_t(B - T);

    if (ortho_id != kNone) {
        // The strip never rises above the parent's top.
        const int16_t h = int16_t(std::max<int32_t>(0, std::min<int32_t>(W / 3, T)));
        if (!ortho_add(view, parent, ortho_id, int16_t(T - h), L, T, R)) return 0;
        // From here T and H include the strip, so the right edge controls run beside it too. With
        // W 300 and T 60, h is min(100, 60) = 60: the strip covers 0 to 60, T becomes 0 and H
        // grows by 60.
        T = int16_t(T - h);
        H = int16_t(H + h);
    }
    // The bars start one pixel inside the right and bottom edges. This comes after the strip,
    // which still reaches the full R.
    R = int16_t(R - 1);
    B = int16_t(B - 1);

    const int n_right = (x_bar_id != kNone) + (zoom_id != kNone) + (v_scroll_id != kNone);
    const int n_bottom = (y_bar_id != kNone) + (h_scroll_id != kNone);
    // The test keeps an edge without controls from dividing by zero. With H 200 and three controls
    // each gets 66; the vertical scroll bar ends at B instead of t + right_length and so takes up
    // the remainder.
    const int16_t right_length = n_right ? int16_t(H / n_right) : 0;
    const int16_t bottom_length = n_bottom ? int16_t(W / n_bottom) : 0;
    int16_t t = T;  // the next right-edge top
    int16_t l = L;  // the next bottom-edge left

    if (x_bar_id != kNone) {
        if (!rotate_add(view, parent, x_bar_id, t, R, int16_t(t + right_length), int16_t(R + kBar), 0, x_bar_angle))
            return 0;
        t = int16_t(t + right_length);
    }
    if (y_bar_id != kNone) {
        if (!rotate_add(view, parent, y_bar_id, B, l, int16_t(B + kBar), int16_t(l + bottom_length), 1, y_bar_angle))
            return 0;
        l = int16_t(l + bottom_length);
    }
    if (zoom_id != kNone) {
        if (!zoom_add(view, parent, zoom_id, t, R, int16_t(t + right_length), int16_t(R + kBar), zoom_value, zoom_min,
                      zoom_max, zoom_step))
            return 0;
        t = int16_t(t + right_length);
    }
    if (v_scroll_id != kNone && view->scroll_initialize_e(v_scroll_id, 1, t, R, B, int16_t(R + kBar), scroll_min,
                                                          scroll_max, scroll_value, scroll_last))
        return 0;
    if (h_scroll_id != kNone && view->scroll_initialize_e(h_scroll_id, 0, B, l, int16_t(B + kBar), R, scroll_min,
                                                          scroll_max, scroll_value, scroll_last))
        return 0;
    return 1;
}
