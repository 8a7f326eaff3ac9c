// The current-port stack of the platform windows: making a window's port the current
// one for a while and giving the previous one back. Views make their window current
// this way before they draw, erase or measure.
#pragma once

#include <cstdint>

constexpr int16_t WM_PORT_STACK_SIZE = 40;

// Makes the port of platform window `id` current (its off-screen port while
// off-screen drawing into that window is on) and remembers the port that was current.
// An id without a window changes no port but is remembered all the same, so that
// every push is undone by exactly one pop. Pushes past the 40th change nothing and
// their pops do nothing.
void wm_current_window_push_set(int32_t id);
// Restores the port remembered by the last push; nothing on an empty stack.
void wm_current_window_pop();
// Makes the window's port current as a push does, without a new level: the last push's
// level now holds the window, so that its pop comes back to it.
void wm_current_window_set(int32_t id);
// Whether the current port is the window's own or its off-screen port.
bool wm_current_window_verify_f(int32_t id);
// The number of pushes not yet popped (tests).
int16_t wm_current_window_depth_get_f();

// Empties the stack (tests).
void wm_current_window_test_reset();
