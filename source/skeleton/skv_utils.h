// The standard controls around a skeleton view: an orthogonal view strip above it, the
// two rotate bars, the zoom bar and the two scroll bars. Each control is made only when
// the caller gives it an item id (-1 leaves it out); the controls are made in the view's
// parent and attached to the view, which they then drive.
#pragma once

#include <cstdint>

class vic_view_item_class;

// Thickness of every bar the layouts place.
constexpr int16_t SKV_CONTROL_THICKNESS = 16;
// The rotate and zoom bars of the fixed layout are a third of the view's height, at most
// this long.
constexpr int16_t SKV_CONTROL_MAX_BAR = 100;

// The fixed layout: the orthogonal strip directly above the view (a third of its width
// high), the x rotate bar and the zoom bar down the right edge, the vertical scroll bar
// below them, the y rotate bar at the left of the bottom edge and the horizontal scroll
// bar to its right. 1, or 0 as soon as a control could not be made (those made before
// it stay attached).
uint8_t skv_joint_select_view_controls_add_f(vic_view_item_class* view, int16_t v_scroll_id, int16_t h_scroll_id,
                                             int16_t x_bar_id, int16_t y_bar_id, int16_t zoom_id,
                                             int16_t ortho_id);

// The layout with the caller's settings, offset by (dx, dy) in the parent: the
// orthogonal strip above the view (never above the parent's top), then the given right
// edge controls (x rotate bar, zoom bar, vertical scroll bar) share the right edge from
// the strip's top down, and the given bottom edge controls (y rotate bar, horizontal
// scroll bar) share the bottom edge. 1, or 0 as soon as a control could not be made.
uint8_t skv_view_controls_add_init_f(vic_view_item_class* view, int16_t v_scroll_id, int16_t h_scroll_id,
                                     int16_t x_bar_id, int16_t y_bar_id, int16_t zoom_id, int16_t ortho_id,
                                     int32_t zoom_value, int32_t zoom_min, int32_t zoom_max, int32_t zoom_step,
                                     int32_t scroll_value, int32_t scroll_min, int32_t scroll_max,
                                     int32_t scroll_last, float y_bar_angle, float x_bar_angle, int16_t dy,
                                     int16_t dx);
