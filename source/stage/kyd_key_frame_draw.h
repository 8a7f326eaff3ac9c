// One dancer's key frames drawn along a row of frame columns: the pose of each body key
// as a small figure (an icon or a tick when the columns are narrow), the notes as text
// boxes spanning their frames, and the joint angles of each body key as lines of
// numbers. The column of frame i starts at x + (i - first frame) x w; drawing stops at
// the clip's right edge, skips cells outside the clip, and the figure and angle walks
// stop as soon as a redraw interrupt is pending.
#pragma once

#include <cstdint>

#include "dn_dance_types.h"
#include "gm_2d_types.h"

// The small icon of a body key.
constexpr int16_t KYD_ICON_BODY_KEY = 500;

// What a body key looks like at a column width: 0 a tick, 1 the icon, 2 the figure.
int16_t ky_key_frame_body_mark_get_f(int16_t w);

// The poses of the body keys from `first` to `last`. `floor_offset` is the figure's
// baseline below y; `view` a simple view code; `flags` the skeleton drawing style;
// with `extras` the heights and turns are drawn too.
void ky_key_frame_body_draw(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t first, int32_t last, int16_t x, int16_t y,
                            int16_t w, int16_t h, int16_t floor_offset, int16_t depth, int16_t view,
                            const gm_2d_rect_type* clip, float dancer_height, int16_t flags, bool extras);
// The elements of the data kind (the notes) as text boxes from `frame`; `excluded` is
// a frame not drawn (the note being edited), -1 for none.
void ky_key_frame_text_draw(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t data_kind, int32_t frame, int16_t x,
                            int16_t y, int32_t excluded, int16_t w, int16_t box_width, int16_t box_height,
                            const gm_2d_rect_type* clip);
// The x where the text walk starts for `frame`: a note begun less than 100 frames
// before it starts that many columns to the left. `start` receives the frame.
int32_t ky_key_frame_text_start_x_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t data_kind, int32_t frame,
                                        int32_t x, int16_t w, int32_t* start);
// The body keys' joint angles, one line per active joint, `line_step` apart.
void ky_key_frame_angle_values_draw(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int16_t x, int16_t y,
                                    int16_t w, const gm_2d_rect_type* clip, int16_t line_step, int16_t order,
                                    const char* format);
