// The Window menu's commands: show and hide windows, clone the front window, and tile
// or stack the open windows (the floating palettes cascade into a column at one side
// of the screen, the document windows take the rest).
#pragma once

#include <cstdint>

#include "gm_2d_types.h"

// The number of visible windows matching (registry order; -1 matches any document,
// kind or layer; `after` -2 starts from the first slot).
int16_t wc_view_window_count(int32_t document, int16_t kind, int32_t after, int16_t layer);
// The visible matching window with the largest screen width (the first of equal
// widths; a width of 0 never counts), or -1.
int32_t wc_view_window_find_widest(int32_t document, int16_t kind, int32_t after, int16_t layer);
// Cascades the visible windows of a layer in `rect`, front to back from the bottom left
// upwards, `dx` right and `dy` up per window, wrapping after `max_count` windows.
// Windows 9 pixels tall or less (collapsed) stay where they are.
void wc_windows_stack(int16_t layer, const gm_2d_rect_type* rect, int16_t max_count, int16_t dx, int16_t dy);

// Command functions: mode 0 answers whether the command is enabled, mode 1 runs it,
// a mode above 1 answers 255. `target` is the target window's registry index.
uint8_t wc_window_command_function_show_all(int16_t command, intptr_t document, int32_t target, char mode);
uint8_t wc_window_command_function_hide_all(int16_t command, intptr_t document, int32_t target, char mode);
uint8_t wc_window_command_function_hide_all_but_top(int16_t command, intptr_t document, int32_t target, char mode);
uint8_t wc_window_command_function_hide_top(int16_t command, intptr_t document, int32_t target, char mode);
uint8_t wc_window_command_function_clone(int16_t command, intptr_t document, int32_t target, char mode);
// Command 103 tiles, 104 stacks.
uint8_t wc_window_command_function_arrange(int16_t command, intptr_t document, int32_t target, char mode);

// Cloning a window goes through the placement records, which stand above this module.
// `window_clone` opens a clone of a window 10 pixels right and 20 down and answers its
// index, or -1 with the reason on the error stack. Until it is installed no window can
// be cloned and the clone command is disabled.
struct wc_hooks_type {
    int32_t (*window_clone)(int32_t window) = nullptr;
};
extern wc_hooks_type wc_hooks;

// Binds the command functions by name in the command tables.
void wc_window_commands_install();
void wc_test_reset();
