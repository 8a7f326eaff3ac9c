// The graphics manager: the program's drawing state over the 2D drawing layer. Screen
// geometry and depth, colours by RGB value or by palette index, text font, size and
// face, pen pattern, size and mode, the clip stack, icons, the cursor, mouse polling,
// visibility tests, rotated text and recorded pictures. Everything acts on the current
// port; while an off-screen buffer is the drawing target it acts on the buffer, and
// what needs a window uses the buffer's owner window.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gm_2d_types.h"
#include "rsc_resource_ids.h"

typedef gm_2d_rect_type GM_2D_RECT_TYPE;
typedef gm_2d_point_type GM_2D_POINT_SHORT_TYPE;

// Resources the graphics manager reads.
constexpr int16_t GM_PALETTE_ID = RSC_PALETTE_APPLICATION;     // 'pltt'
constexpr int16_t GM_PATTERN_LIST_ID = RSC_PATTERN_LIST_PEN;   // 'PAT#'
constexpr int16_t GM_CLIP_STACK_SIZE = 40;

// Transfer modes the program uses.
enum : int16_t {
    GM_MODE_SRC_COPY = 0,
    GM_MODE_SRC_OR = 1,
    GM_MODE_PAT_COPY = 8,
    GM_MODE_PAT_XOR = 10,
    GM_MODE_HILITE = 50,
};

// Text faces.
enum : int16_t { GM_STYLE_PLAIN = 0, GM_STYLE_BOLD = 1, GM_STYLE_CONDENSED = 32 };

// State shared with the theme colours and the off-screen buffers.
extern gm_2d_rect_type gm_clip_stack[GM_CLIP_STACK_SIZE];
extern int16_t gm_clip_stack_top;             // -1 when empty
extern int16_t last_curor_id;                 // -1 at start
extern unsigned char gm_background_pattern_changed;
extern int16_t gm_mouse_adjust_x;
extern int16_t gm_mouse_adjust_y;

int16_t gm_initialize();
void gm_cleanup();

// Screen and depth.
void gm_screen_size_whole_get(int16_t* width, int16_t* height);
void gm_screen_size_get(int16_t* width, int16_t* height);
void gm_screen_rect_get(gm_2d_rect_type* rect);
// The screen a window belongs on; false when it is another screen than the main one
// (and no union was made).
unsigned char gm_screen_rect_largest_get_f(gm_2d_rect_type* out, gm_2d_rect_type* rect, unsigned char unite);
int16_t gm_screen_depth_current_get_f();
uint32_t gm_colors_available_current_get_f();
int16_t gm_screen_depth_get_f();
uint32_t gm_colors_available_get_f();
unsigned char gm_rect_needs_updating_f(gm_2d_rect_type* rect);
unsigned char gm_rect_visable_f(gm_2d_rect_type* rect);
void gm_update_rect_get(gm_2d_rect_type* rect);

// Colours.
void gm_color_rgb_foreground_set(gm_color_type* color);
void gm_color_rgb_background_set(gm_color_type* color);
void gm_color_foreground_set(int16_t index);
void gm_color_background_set(int16_t index);
int16_t gm_color_map_size_get_f();
void gm_color_map_get(int16_t index, gm_color_type* color);
void gm_color_map_set(int16_t index, gm_color_type* color);

// Text, pen and cursor.
void gm_text_font_set(int16_t font);
void gm_text_size_set(int16_t size);
void gm_text_style_set(int16_t style);
int16_t gm_text_font_get_f();
int16_t gm_text_size_get_f();
int16_t gm_text_style_get_f();
void gm_text_info_get(int16_t* ascent, int16_t* descent, int16_t* leading);
void gm_line_size_set(int16_t width, int16_t height);
// Pattern `index` (from 1) of the pattern list; nothing when it has no such pattern.
void gm_pattern_and_line_style_set(int16_t index);
void gm_pattern_and_line_style_aligned_set(int16_t index, int16_t h, int16_t v);
void gm_mode_set(int16_t mode);
void gm_cursor_set(int16_t id, int16_t unused_1, int16_t unused_2);
void gm_cursor_obscure();
void gm_show_mouse();
void gm_hide_mouse();
void gm_capture_mouse();
void gm_uncapture_mouse();

// Mouse.
void gm_mouse_get(gm_2d_point_type* point);
unsigned char gm_mouse_down_f();
unsigned char gm_mouse_still_down_f();
// 2 when the button was released, 0 when the mouse left the box, 1 when time ran out;
// `out` is the last mouse position (local).
int16_t gm_mouse_still_down_and_not_moved_and_not_too_much_time_f(gm_2d_point_type* point, gm_2d_point_type* out,
                                                                  int16_t dh, int16_t dv, int32_t ticks);
unsigned char gm_mouse_change_wait(gm_2d_point_type* point, gm_2d_point_type* out);

// Clip stack.
void gm_clip_push_set(gm_2d_rect_type* rect);
void gm_clip_pop();
void gm_clip_set(gm_2d_rect_type* rect);

// Icons: an icon record is a handle of four words {id, icon reference, type, colour
// icon}. This program registers no icon references: an icon is its colour icon.
char** gm_icon_get_f(int32_t id);
void gm_icon_draw(void* icon, gm_2d_rect_type* rect);
void gm_icon_dispose(void* icon);
int32_t gm_icon_id_get_f(void* icon);
char** gm_icon_data_hndle_get_f(void* icon);
void gm_small_icon_plot(int16_t id, gm_2d_rect_type* rect);

// Rotated text: drawn unrotated, between the text-rotation comments that a recorded
// picture keeps for devices that honour them.
void gm_rotated_text_draw(char* text, int16_t length, int16_t angle, int16_t justification, int16_t centre_y,
                          int16_t centre_x);
void gm_rotated_str_draw(char* text, int16_t angle, int16_t justification, int16_t centre_y, int16_t centre_x);

// Comment kinds of the rotated text.
enum : int16_t { GM_COMMENT_TEXT_BEGIN = 150, GM_COMMENT_TEXT_END = 151, GM_COMMENT_TEXT_CENTER = 154 };

unsigned char gm_points_equal_f(gm_2d_point_type* a, gm_2d_point_type* b);

// Pictures: handles of picture blocks (see the 2D drawing layer).
char** pic_picture_open_f(gm_2d_rect_type* frame);
void pic_picture_close(void* picture);
char** pic_picture_create_f(gm_2d_rect_type* frame);
char** pic_picture_resource_load_f(int16_t id);
void pic_picture_draw(void* picture, gm_2d_rect_type* rect);
void pic_picture_dispose(void* picture);

// Clean state for tests: empty clip stack, no cursor remembered, the palette reloaded.
void gm_test_reset();
