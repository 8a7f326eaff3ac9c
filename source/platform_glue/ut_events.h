// Keyboard and event checks, full-screen mode and the menu bar, and opening web links:
// small services over the windows-and-events layer that many modules share.
#pragma once

#include <cstdint>

#include "gm_2d_types.h"

// Whether the key is held now.
bool ut_command_key_down_f();
bool ut_shift_key_down_f();
bool ut_option_key_down_f();
bool ut_control_key_down_f();

// Whether a mouse-down, key-down or auto-key event is waiting (it stays queued).
bool ut_user_event_available_f();
bool ut_event_mouse_or_key_available_f();
// Whether any event is waiting.
bool ut_event_available_f();
// The next key-down or auto-key event: its character, key code, modifiers and time;
// true when there is one and the command key is not held in it. The get form takes
// the event from the queue.
bool ut_event_available_key_f(char* character, char* key_code, int32_t* modifiers, int32_t* when);
bool ut_event_get_key_f(char* character, char* key_code, int32_t* modifiers, int32_t* when);
// Whether a mouse-down is waiting, and where (global); the get form takes it.
bool ut_event_available_mouse_down_f(gm_2d_point_type* where);
bool ut_event_get_mouse_down_f(gm_2d_point_type* where);
// True when second >= first and they are less than the double-click time apart.
bool ut_double_click_check_f(int32_t first_ticks, int32_t second_ticks);
// The character of a key code (bits 0-6) with the modifiers in bits 8-15.
int8_t ut_key_char_get_f(int32_t key, int32_t unused);

// Full-screen mode on the display that shows most of `area`, whose bounds go to
// `screen`; false when already in full-screen mode or on failure.
bool ut_full_screen_start_f(gm_2d_rect_type* area, gm_2d_rect_type* screen);
void ut_full_screen_end();
void ut_menu_bar_show();
void ut_menu_bar_restore();
// Full-screen mode on the main display, when not yet in it.
void ut_menu_bar_hide();
void ut_menu_bar_draw();
void ut_menu_bar_print(char* text);

// Hands a web link to the desktop's handler for it; 0 when it was handed on, else the
// low byte of the error (-1: refused, or not a web link).
int8_t ut_url_open_f(char* url);
int8_t ut_url_open_from_string_resource_f(int32_t id);

// Test control: leaves full-screen mode state behind.
void ut_events_reset();
