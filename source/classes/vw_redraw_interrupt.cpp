#include "vw_redraw_interrupt.h"

#include "ev_event.h"
#include "os_off_screen.h"

uint8_t vw_user_interupt_redraw_flag = 0;

namespace {

vw_interupt_redraw_function_type g_vw_interupt_function = nullptr;

} // namespace

uint8_t vw_view_window_interupt_redraw()
{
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
}

void vw_redraw_interrupt_test_reset()
{
    vw_view_window_interupt_redraw_clear();
}
