/*
 * Decides whether a long redraw should stop early. Drawing code polls
 * vw_view_window_interupt_redraw, and the first poll that says yes sets a flag which answers the
 * later ones. The test itself is one replaceable function pointer; the timer and mouse tests are
 * installed through the same setter, which also clears the flag. Their expiry and start point are
 * kept beside the pointer and are stored before the test that reads them is installed.
 */
#include "vw_redraw_interrupt.h"

#include "ev_event.h"
#include "os_off_screen.h"
#include "pl_window.h"
#include "ut_utilities.h"
#include "ve_view.h"
#include "wm_window_mgr.h"

uint8_t vw_user_interupt_redraw_flag = 0;

namespace {

vw_interupt_redraw_function_type g_vw_interupt_function = nullptr;
int32_t g_vw_interupt_expiry = 0;
gm_2d_point_type g_vw_mouse_moved_start = {0, 0};

uint8_t timer_expired_f()
{
    // The comparison is strict: with an expiry of 100 the test is still false at tick 100 and
    // first true at 101.
    return g_vw_interupt_expiry < ut_ticks_get_f() ? 1 : 0;
}

uint8_t timer_and_mouse_moved_f()
{
    return timer_expired_f() && vw_view_window_interupt_redraw_function_mouse_moved_f() ? 1 : 0;
}

} // namespace

uint8_t vw_view_window_interupt_redraw()
{
    // This test precedes the flag, so with no test installed and no update running the answer is 0
    // even if the flag is still set.
    if (!g_vw_interupt_function && vw_update_window_id == -1) return 0;
    if (vw_user_interupt_redraw_flag) return 1;
    // The test may look at the window (the mouse, pending clicks into it): it must
    // see the window, not a buffer being drawn.
    const bool drawing_off_screen = os_off_screen_drawing_flag != 0;
    os_off_screen_drawing_turn_off();
    if (g_vw_interupt_function) vw_user_interupt_redraw_flag = g_vw_interupt_function() ? 1 : 0;
    else vw_user_interupt_redraw_flag = ev_user_event_available_f() ? 1 : 0;
    if (drawing_off_screen) os_off_screen_drawing_turn_on();
    return vw_user_interupt_redraw_flag;
}

void vw_view_window_interupt_redraw_function_set(vw_interupt_redraw_function_type function)
{
    g_vw_interupt_function = function;
    vw_user_interupt_redraw_flag = 0;
}

void vw_view_window_interupt_redraw_clear()
{
    vw_view_window_interupt_redraw_function_set(nullptr);
    g_vw_interupt_expiry = 0;
}

void vw_view_window_interupt_redraw_timer_clear()
{
    vw_view_window_interupt_redraw_clear();
}

int32_t vw_view_window_interupt_redraw_timer_set(int32_t ticks)
{
    g_vw_interupt_expiry = ut_ticks_get_f() + ticks;
    vw_view_window_interupt_redraw_function_set(timer_expired_f);
    return g_vw_interupt_expiry;
}

void vw_view_window_interupt_redraw_set(gm_2d_point_type* point, int32_t ticks)
{
    vw_view_window_interupt_redraw_timer_set(ticks);
    if (!point) return;
    // Replaces the timer test installed just above; the expiry set with it stays and is used by
    // the combined test.
    vw_view_window_interupt_redraw_function_mouse_moved_start_point_set(point);
    vw_view_window_interupt_redraw_function_set(timer_and_mouse_moved_f);
}

void vw_view_window_interupt_redraw_function_mouse_moved_start_point_set(gm_2d_point_type* point)
{
    // Stored as given first: without a current view in a window there is nothing to convert by,
    // and the point is then compared as if it were global.
    g_vw_mouse_moved_start = *point;
    ve_view_class* view = ve_view_class::current_view_get_f();
    const int32_t window = view ? view->window_id_find_f() : -1;
    if (window <= 0) return;
    // Views keep their rectangles in their window's coordinates.
    g_vw_mouse_moved_start = wm_window_local_to_global_f(wm_window_id_of_f(window), *point);
}

uint8_t vw_view_window_interupt_redraw_function_mouse_moved_f()
{
    const pl::Point mouse = pl::mouse_global();
    return mouse.v != g_vw_mouse_moved_start.y || mouse.h != g_vw_mouse_moved_start.x ? 1 : 0;
}

void vw_redraw_interrupt_test_reset()
{
    vw_view_window_interupt_redraw_timer_clear();
}
