// Small platform services of the user interface: the screen that holds a point or the
// mouse, where a window goes to be centred on the screen the user looks at, waiting
// for the next event, the value a scroll bar's thumb would take under the mouse, and
// opening a document in another program.
#pragma once

#include <cstdint>

#include "gm_2d_types.h"
#include "pl_window.h"


// The screen holding the point (global); the main screen when none does.
void mu_point_screen_rect_get(gm_2d_point_type point, gm_2d_rect_type* rect);
void mu_mouse_screen_rect_get(gm_2d_rect_type* rect);
// The top-left corner that centres `rect` horizontally on the screen under the mouse
// with a third of the free height below the menu bar above it.
void mu_find_left_top_for_centered_rect(const gm_2d_rect_type* rect, int16_t* left, int16_t* top);
// Moves a window of the window layer there, not bringing it to the front.
void mu_window_center(int32_t window);
void mu_rect_center(gm_2d_rect_type* rect);
// Waits up to `sleep` ticks for an event of the mask; returns early with a mouse-moved
// event when the mouse leaves `mouse_region` (null: never). Whether one came.
bool mu_event_next_wait_f(uint16_t mask, pl::Event* event, int32_t sleep, const gm_2d_rect_type* mouse_region);
// The value a scroll bar control of the window layer would have with its thumb under the mouse.
int16_t mu_thumb_value_find_f(int32_t control);
bool mu_color_port_f();
void mu_transfer();

