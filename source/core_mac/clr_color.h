// Colours of the program's views by small indexes (5 views, 9 and 19 text active and
// inactive, 10 and 11 foreground, 13 and 14 highlight, 15 control background, 25 and
// 26 dialogs, 27 and 28 browser and stage windows, 29 and 30 list background and sort
// column), turned into the fixed palette's theme colours with the program's own look,
// or fixed greys without it; and the drawing of placards, arrow boxes, thumbs and
// shadow borders in 3D greys (above 255 colours) or flat.
#pragma once

#include <cstdint>

#include "gm_2d_types.h"
#include "gm_graphic_mgr.h"

// The index's fixed grey: true and the colour; false and black for an index without one.
bool clr_color_get_f(int16_t index, gm_color_type* color);
// The background for drawing: the theme brush of the index with the program's own
// look, else its grey, else white.
void clr_window_background_set(int16_t index);
// The grey as foreground, black without one.
void clr_foreground_color_set(int16_t index);
// Indexes 9 and 19 take the theme's active and inactive text colours; others their grey.
void clr_text_color_set(int16_t index);
// The colour clr_window_background_set would set (tests and the window layer).
bool clr_window_background_get_f(int16_t index, gm_color_type* color);

bool cl_controls_3d_f();
void cl_control_back_color_get(gm_color_type* color);
void cl_control_background_rect_fill(gm_2d_rect_type* rect);
void cl_shadow_rect_border_draw(gm_2d_rect_type* rect, gm_color_type* top_left, gm_color_type* bottom_right);
void cl_shadow_rect_draw(gm_2d_rect_type* rect, gm_color_type* top_left, gm_color_type* bottom_right,
                         gm_color_type* fourth);
// A placard: with the program's own look the window header of the fixed look, state 2
// pressed, 1 active, 0 inactive; without it light and dark greys framed in black.
void cl_placard_draw(gm_2d_rect_type* rect, int16_t state);
// The window header of the fixed look, nothing without the program's own look.
void cl_placard_draw_mac(gm_2d_rect_type* rect, int16_t state);
// A list header's background; the drawing state then back to black on white.
void cl_list_header_draw(gm_2d_rect_type* rect, int16_t state);
// Nothing: a list draws its own background.
void cl_list_background_draw(gm_2d_rect_type* rect, int16_t state);
// A bevel button's face in the state.
void cl_button_rect_draw(gm_2d_rect_type* rect, int16_t state);
void cl_arrow_rect_draw(gm_2d_rect_type* rect);
void cl_arrow_rect_hilite(gm_2d_rect_type* rect, uint8_t pressed);
void cl_control_thumb_background_rect_fill(gm_2d_rect_type* rect);
void cl_draw_thumb_rect_draw(gm_2d_rect_type* rect, uint8_t grip);
// Parts 13 (light) and 14 (dark) and others of the accent colours; always true.
bool cl_control_color_get_f(int16_t part, gm_color_type* color);
bool cl_control_color_tinge_get_f(gm_color_type* light, gm_color_type* dark);
// A control colour table: int16 entry count less one, then entries of an int16 part
// and a colour of three uint16. The first entry of the part; false when none.
bool cl_color_table_lookup_f(const char* table, int16_t part, gm_color_type* color);

// Arrows: a triangle scaled to the square of the rectangle's smaller side, anchored at
// the top-left towards the start (up, left) or the bottom-right towards the end.
void ar_arrow_draw(gm_2d_rect_type* rect, uint8_t vertical, uint8_t toward_start, uint8_t pressed);
// The corner points of that triangle (three points, then the first again).
void ar_arrow_points_get(const gm_2d_rect_type* rect, uint8_t vertical, uint8_t toward_start,
                         gm_2d_point_type points[4]);
void ar_polygon_draw(const gm_2d_point_type* points, int16_t count, gm_2d_rect_type* rect, uint8_t vertical,
                     int16_t direction, uint8_t filled);
