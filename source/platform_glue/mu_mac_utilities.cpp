/*
 * Adapts the window layer's screen, mouse, event and control calls to the program's own rectangle
 * and point types. The centring functions form a chain: the mouse position picks a screen, the
 * screen gives a top-left corner, and that corner moves either a window or a plain rectangle. No
 * state is kept between calls, so each result reflects the mouse and screens at that moment.
 */
#include "mu_mac_utilities.h"

#include <cstdlib>
#include <vector>

#include "pl_controls.h"

namespace {

gm_2d_rect_type mu_gm(const pl::Rect& r)
{
    return gm_2d_rect_type{r.top, r.left, r.bottom, r.right};
}

} // namespace

void mu_point_screen_rect_get(gm_2d_point_type point, gm_2d_rect_type* rect)
{
    const std::vector<pl::Rect> screens = pl::screens();
    // With no screen at all the result is a zero rectangle, which also keeps front() below off an
    // empty list.
    if (screens.empty()) {
        *rect = gm_2d_rect_type{0, 0, 0, 0};
        return;
    }
    for (const pl::Rect& s : screens)
        if (pl::rect_contains(s, pl::Point{point.y, point.x})) {
            *rect = mu_gm(s);
            return;
        }
    *rect = mu_gm(screens.front());
}

void mu_mouse_screen_rect_get(gm_2d_rect_type* rect)
{
    const pl::Point mouse = pl::mouse_global();
    mu_point_screen_rect_get(gm_2d_point_type{mouse.v, mouse.h}, rect);
}

void mu_find_left_top_for_centered_rect(const gm_2d_rect_type* rect, int16_t* left, int16_t* top)
{
    gm_2d_rect_type s;
    mu_mouse_screen_rect_get(&s);
    // On a 1440 by 900 screen at the origin with a 24-high menu bar, a 400 by 300 rectangle gets
    // left 520 and top 24 + 576 / 3 = 216.
    const int32_t m = pl::menu_bar_height();
    const int32_t width = rect->right - rect->left, height = rect->bottom - rect->top;
    *left = int16_t(s.left + ((s.right - s.left) - width) / 2);
    *top = int16_t(s.top + m + ((s.bottom - s.top) - height - m) / 3);
}

void mu_window_center(int32_t window)
{
    if (!pl::window_exists(window)) return;
    const gm_2d_rect_type r = mu_gm(pl::window_content_global(window));
    int16_t left, top;
    mu_find_left_top_for_centered_rect(&r, &left, &top);
    pl::window_move(window, left, top);
}

void mu_rect_center(gm_2d_rect_type* rect)
{
    int16_t left, top;
    mu_find_left_top_for_centered_rect(rect, &left, &top);
    // Both shifts are taken before any edge changes, so width and height are kept.
    const int16_t dh = int16_t(left - rect->left), dv = int16_t(top - rect->top);
    rect->left = int16_t(rect->left + dh);
    rect->right = int16_t(rect->right + dh);
    rect->top = int16_t(rect->top + dv);
    rect->bottom = int16_t(rect->bottom + dv);
}

bool mu_event_next_wait_f(uint16_t mask, pl::Event* event, int32_t sleep, const gm_2d_rect_type* mouse_region)
{
    pl::Rect region;
    if (mouse_region) region = pl::Rect{mouse_region->top, mouse_region->left, mouse_region->bottom, mouse_region->right};
    return pl::wait_next_event(mask, event, sleep, mouse_region ? &region : nullptr);
}

int16_t mu_thumb_value_find_f(int32_t control)
{
    const pl::Rect b = pl::control_bounds(control);
    const int32_t window = pl::control_window(control);
    const pl::Point mouse = pl::global_to_local(window, pl::mouse_global());
    // A square control counts as vertical.
    const bool horizontal = (b.right - b.left) > (b.bottom - b.top);
    const int32_t t = horizontal ? b.bottom - b.top : b.right - b.left;
    const int32_t length = horizontal ? b.right - b.left : b.bottom - b.top;
    const int32_t start = horizontal ? b.left : b.top, end = horizontal ? b.right : b.bottom;
    int32_t c = horizontal ? mouse.h : mouse.v;
    if (c < start + t) c = start + t;
    if (c > end - t) c = end - t;
    const int32_t minimum = pl::control_minimum(control), maximum = pl::control_maximum(control);
    const int32_t span = std::abs(length - 3 * t);
    // A length of exactly three thicknesses would divide by zero below.
    if (span == 0) return int16_t(minimum);
    // Multiplying first keeps the fraction: 80 past start + t, with span 160 and values 0 to 100,
    // gives 50.
    return int16_t(std::abs(c - start - t) * (maximum - minimum) / span + minimum);
}

bool mu_color_port_f()
{
    return true;
}

void mu_transfer() {}
