// The window switcher's keys. Control+Tab cycles the document windows one by one,
// keeping the others in their order, until Control is released; Shift+Tab (or
// Option+Tab) brings the next document forward, as a quick press of the switcher does.
#pragma once

#include <cstdint>

// The window that Control+Tab brings to front next; -1 when no cycle runs.
extern int32_t next_to_front;

// One Control+Tab step.
void adt_window_tab();
// Run after every event pass: the cycle ends once Control is up.
void adt_window_tab_reset_check();
// Called first by every window's key routing; whether the key was taken.
uint8_t atd_animation_tab_dialog_handle_f(int32_t character, int32_t modifiers);
// Installs the two calls above into the event loop and the windows (start-up).
void atd_animation_tab_dialog_install();
