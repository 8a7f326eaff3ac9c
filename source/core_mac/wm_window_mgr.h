// The window manager layer: the only holder of the window layer's windows. Everything
// above names a window by its window id, a slot 0 to 69 of this module's table, and
// asks it to create, show, hide, move, size, order, title, validate, invalidate and
// dispose it. New windows are fitted onto the screens. Each window carries as its
// reference value the registry index of the view window that owns it.
//
// An id outside 0..69 or an empty slot makes an operation do nothing (getters answer
// null, -1 or false).
#pragma once

#include <cstdint>

#include "gm_2d_types.h"
#include "gm_graphic_mgr.h"

constexpr int16_t WM_WINDOW_MAX = 70;

// Errors of class 10.
enum : int32_t {
    WM_ERROR_NO_TABLE = 1,
    WM_ERROR_NO_FREE_SLOT = 2,
    WM_ERROR_NOT_CREATED = 3,
    WM_ERROR_NO_PALETTE = 4,
};

// Whether an error was posted.
bool wm_initialize();
// The window's slot, or -1 with the error posted. `rect` is the content in global
// coordinates; it is fitted onto the screens first.
int16_t wm_window_create_f(const gm_2d_rect_type* rect, const char* title, bool visible, int16_t window_definition,
                           intptr_t reference, int16_t colour_count);
void wm_window_dispose(int16_t id);
void wm_window_show(int16_t id);
void wm_window_hide(int16_t id);
void wm_window_title_set(int16_t id, const char* title);
void wm_window_move(int16_t id, int16_t left, int16_t top);
void wm_window_size_set(int16_t id, int16_t width, int16_t height);
void wm_window_user_rect_set(int16_t id, const gm_2d_rect_type* rect);
void wm_window_user_rect_get(int16_t id, gm_2d_rect_type* rect);
void wm_window_bounds_rect_get(int16_t id, gm_2d_rect_type* rect);
bool wm_window_screen_rect_get(int16_t id, gm_2d_rect_type* rect);
// The frame's thickness on each side (top, left, bottom, right).
void wm_window_border_thickness_get(int16_t id, gm_2d_rect_type* rect);
void wm_window_touch(int16_t id, const gm_2d_rect_type* rect);
void wm_window_untouch(int16_t id, const gm_2d_rect_type* rect);
void wm_grow_box_draw(int16_t id);
// To the very front (before -1) or directly in front of window `before`.
void wm_window_select(int16_t id, int16_t before);
// Collapses a window to its title bar (its content height kept for expanding) or
// expands it again; a window already so is left alone. Bringing a collapsed window to
// the front with wm_window_select expands it.
void wm_window_collapse(int16_t id, bool collapse);
bool wm_window_collapsed_f(int16_t id);
void wm_window_das_behind_move(int16_t id);
int16_t wm_window_next_get_f(int16_t id);
void wm_window_active_set(int16_t id, bool active);
int32_t wm_view_window_id_get_f(int16_t id);
// The window of the window layer in the slot, 0 for none.
int32_t wm_window_ptr_get_f(int16_t id);
// The slot holding a window of the window layer, -1 for none.
int16_t wm_window_id_of_f(int32_t window);
void wm_window_color_set(int16_t id, const gm_color_type* colour, int16_t part);
void wm_window_color_title_bar_set(int16_t id, const gm_color_type* colour);
void wm_window_color_background_set(int16_t id, const gm_color_type* colour);
// The colour the window layer erases the content with; null for white.
void wm_window_back_rgb_set(int16_t id, const gm_color_type* colour);
// Directly behind window `other`, or to the very back for -1.
void wm_window_send_behind(int16_t id, int16_t other);
// Directly in front of window `other`.
void wm_window_in_front_of(int16_t id, int16_t other);
// The title bar's active look alone (no front-window rule).
void wm_window_hilite_set(int16_t id, bool hilited);
// The window of the window layer behind `window` (0: the frontmost), including windows
// no slot holds; 0 past the last.
int32_t wm_window_behind_any_f(int32_t window);
// Windows of the window layer that no slot holds, front to back.
void wm_window_foreign_behind_move(int16_t id);
// A point of the window's content in global coordinates.
gm_2d_point_type wm_window_local_to_global_f(int16_t id, gm_2d_point_type local);

// Forgets every slot (tests; the window layer has its own reset).
void wm_test_reset();
