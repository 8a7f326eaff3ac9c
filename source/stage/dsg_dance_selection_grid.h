// A dance laid out as a grid, one row per dancer and one column per frame: selecting a
// block of dancers and frames with a press (extending a selection, whole rows, whole
// columns), drawing a selection over the grid as an inverted frame with a label of its
// frame range, and scrolling the grid so that the selection shows. The timeline and the
// stance edit window share these; the caller gives the grid's geometry on every call.
#pragma once

#include <cstdint>

#include "ds_dance_selection.h"
#include "gm_2d_types.h"

class ve_view_class;
class vwc_view_window_class;

// The geometry of the grid: frame width, row height, the x where frame column 0 starts
// unscrolled and the y where row 0 starts; the view's scroll value on axis 0 is the
// first visible frame, on axis 1 the first visible row.
struct DSG_GRID_TYPE {
    int16_t frame_width;
    int16_t row_height;
    int16_t frames_left;
    int16_t rows_top;
};

// The window's dance selection (its dance window data), null without one.
DS_DANCE_SELECTION_TYPE_STRUCT** ds_dance_selection_get_f(int32_t window);
// Old-window message 10: the selection's size into the block's first long (0 without).
void ds_dance_selection_window_function_selection_size_get(vwc_view_window_class* window, void* parameter);

// Tracks a press at `point` on `item` while the button is held; the window's selection
// is replaced in place. True when it changed. `label` may be null.
bool ds_dance_selection_click_f(ve_view_class* item, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                gm_2d_point_type* point, const DSG_GRID_TYPE* grid, gm_2d_rect_type* bounds,
                                bool extend, gm_2d_rect_type* label);
// Draws the selection inverted (drawing it again removes it) and its label.
void ds_dance_selection_draw(ve_view_class* item, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                             const DSG_GRID_TYPE* grid, gm_2d_rect_type* bounds, gm_2d_rect_type* label);
// The frame the selection is drawn as: false when no dancer row of it is in the dance.
bool ds_dance_selection_frame_rect_get_f(ve_view_class* item, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                         int32_t dancer_count, const DSG_GRID_TYPE* grid,
                                         const gm_2d_rect_type* bounds, gm_2d_rect_type* rect);
// The label text: "8" for an insertion point at frame 7, "8:10" for frames 7 to 9.
void ds_dance_selection_label_get(DS_DANCE_SELECTION_TYPE_STRUCT** selection, char* text, int16_t size);
// Scrolls the item so that the selection's start frame and first dancer show.
void ds_dance_selection_show(ve_view_class* item, int16_t frame_width, int16_t row_height, int16_t left_margin,
                             int16_t right_margin, int16_t margin_a, int16_t margin_b);
