// Interrupting long redraws: drawing code polls between children and stops when the
// user wants something else (a pending press or key) or an installed test says so.
// The flag stays set until it is cleared, so that an update that was interrupted
// leaves the rest of the window marked for drawing later.
#pragma once

#include <cstdint>

#include "gm_2d_types.h"

// Set when a redraw was interrupted; cleared by the window's update at its end, by
// installing a test function and by vw_view_window_interupt_redraw_clear.
extern uint8_t vw_user_interupt_redraw_flag;

typedef uint8_t (*vw_interupt_redraw_function_type)();

// Whether the redraw should stop now: 0 at once when no test is installed and no
// update event is being handled. Otherwise, with off-screen drawing switched off
// around the test, the installed test, or without one a pending mouse-down or
// key-down that is not a click into the window being updated.
uint8_t vw_view_window_interupt_redraw();
// Installs the test (null: none) and clears the flag.
void vw_view_window_interupt_redraw_function_set(vw_interupt_redraw_function_type function);
// Removes the test and clears the flag; the timer's expiry goes back to 0.
void vw_view_window_interupt_redraw_clear();
void vw_view_window_interupt_redraw_timer_clear();
// Installs the timer test, true once the expiry (now + ticks) is past; the expiry.
int32_t vw_view_window_interupt_redraw_timer_set(int32_t ticks);
// The timer as above; with a point (local to the current view) the test becomes true
// only when the timer has expired and the mouse has left that point.
void vw_view_window_interupt_redraw_set(gm_2d_point_type* point, int32_t ticks);
// The mouse-moved test's start point, given in the current view's local coordinates
// and kept in global ones; whether the mouse is elsewhere now.
void vw_view_window_interupt_redraw_function_mouse_moved_start_point_set(gm_2d_point_type* point);
uint8_t vw_view_window_interupt_redraw_function_mouse_moved_f();

void vw_redraw_interrupt_test_reset();
