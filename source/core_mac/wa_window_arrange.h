// Arranging a dance's windows: the area left to document windows beside the floating
// palettes, and the fixed layout of a stage, a time line, a figure editor and a stance
// window inside it.
#pragma once

#include <cstdint>

#include "gm_2d_types.h"

// Starts `rect` as the main screen's rectangle and narrows it past every visible window
// of the layer more than 20 pixels tall (right down to its left edge, left up to its
// right edge). -1 matches any document or kind.
void wa_view_window_find_extremes(int32_t document, int16_t kind, int32_t after, int16_t layer,
                                  gm_2d_rect_type* rect);
// The screen less the column of floating windows (layer 4) at one side.
void wa_window_arrange_background_layer_rect_get(gm_2d_rect_type* rect);
// Lays out up to four windows (-1 for none) in `rect`.
void wa_windows_arrange(int32_t stage, int32_t time_line, int32_t figure_editor, int32_t stance_edit,
                        const gm_2d_rect_type* rect);
