// Interrupting long redraws: drawing code polls between children and stops when the
// user wants something else (a pending press or key) or an installed test says so.
// The flag stays set until it is cleared, so that an update that was interrupted
// leaves the rest of the window marked for drawing later.
#pragma once

#include <cstdint>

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
// Removes the test and clears the flag.
void vw_view_window_interupt_redraw_clear();

void vw_redraw_interrupt_test_reset();
