/*
 * Converts between the cells of a scrolled grid and coordinates, in both directions. Positions are
 * worked out in 32 bits from the scroll values and narrowed to 16 bits when a range's rectangle is
 * filled. They start at the margins and leave out the corner of bounds_, while the hit tests for
 * columns and rows subtract that corner. Testing and drawing a selection share one range
 * rectangle, so they agree on its edges.
 */
#include "ltv_list_view.h"

#include "gm_2d.h"
#include "gm_graphic_mgr.h"

int16_t clip_coord(int32_t value)
{
    if (value < -32000) return -32000;
    if (value > 32000) return 32000;
    return int16_t(value);
}

void ltv_list_view_class::drag_hilite_rect_get(gm_2d_rect_type* rect)
{
    content_rect_get(rect);
}

void ltv_list_view_class::min_size_get(int16_t* width, int16_t* height)
{
    *width = int16_t(cell_width_ + margin_left_);
    *height = int16_t(cell_height_ + margin_top_);
}

void ltv_list_view_class::cell_width_update(int16_t width)
{
    cell_width_ = width;
    update(1);
}

int16_t ltv_list_view_class::selection_rect_frame_width_get_f() const
{
    return (cell_width_ > 3 && active_) ? selection_frame_width_ : int16_t(1);
}

void ltv_list_view_class::content_rect_get(gm_2d_rect_type* rect) const
{
    *rect = bounds_;
    rect->left = int16_t(rect->left + margin_left_);
    rect->top = int16_t(rect->top + margin_top_);
}

void ltv_list_view_class::margin_rect_left_get(gm_2d_rect_type* rect) const
{
    *rect = bounds_;
    // The strip begins at the top of the bounds, so it overlaps the column header strip in the top
    // left corner.
    rect->right = int16_t(rect->left + margin_left_);
}

void ltv_list_view_class::margin_rect_top_get(gm_2d_rect_type* rect) const
{
    *rect = bounds_;
    rect->bottom = int16_t(rect->top + margin_top_);
}

void ltv_list_view_class::content_clip_set()
{
    gm_2d_rect_type rect;
    content_rect_get(&rect);
    gm_clip_set(&rect);
}

int32_t ltv_list_view_class::column_left_get_f(int32_t column) const
{
    // With cells 20 wide, a left margin of 50 and a scroll value of 3, column 5 starts at 90.
    // Column 2 starts at 30, which lies in the header strip.
    return (column - scroll_value_get_f(0)) * cell_width_ + margin_left_;
}

int32_t ltv_list_view_class::column_right_get_f(int32_t column) const
{
    return column_left_get_f(column) + cell_width_;
}

int32_t ltv_list_view_class::row_top_get_f(int32_t row) const
{
    return (row - scroll_value_get_f(1)) * cell_height_ + margin_top_;
}

int32_t ltv_list_view_class::row_bottom_get_f(int32_t row) const
{
    return row_top_get_f(row) + cell_height_;
}

int32_t ltv_list_view_class::column_hit_f(const gm_2d_point_type* point) const
{
    if (cell_width_ == 0) return 0;
    // With bounds_.left 10, margin 50, width 20 and scroll value 3, x = 105 gives 3 + 45 / 20 = 5.
    // There is no upper limit, so the result can lie past the last column.
    return scroll_value_get_f(0) + (point->x - margin_left_ - bounds_.left) / cell_width_;
}

int32_t ltv_list_view_class::row_hit_f(const gm_2d_point_type* point) const
{
    if (cell_height_ == 0) return 0;
    return scroll_value_get_f(1) + (point->y - margin_top_ - bounds_.top) / cell_height_;
}

void ltv_list_view_class::cell_range_rect_get(int32_t first_row, int32_t first_column, int32_t last_row,
                                              int32_t end_column, gm_2d_rect_type* rect) const
{
    rect->top = int16_t(row_top_get_f(first_row));
    rect->left = clip_coord(column_left_get_f(first_column));
    rect->bottom = int16_t(row_bottom_get_f(last_row));
    // The end column is not part of the range, so the right edge is that of the column before it.
    // When first and end are equal, left and right coincide.
    rect->right = clip_coord(column_right_get_f(end_column - 1));
}

uint8_t ltv_list_view_class::cell_selection_hit_test_f(int32_t first_row, int32_t first_column, int32_t last_row,
                                                       int32_t end_column, gm_2d_point_type* point) const
{
    gm_2d_rect_type rect;
    // This rectangle leaves out the bounds corner, so the point must be in drawing coordinates,
    // unlike the one given to column_hit_f().
    cell_range_rect_get(first_row, first_column, last_row, end_column, &rect);
    return gm_2d_point_in_rect(point, &rect);
}

void ltv_list_view_class::cell_selection_draw(int32_t first_row, int32_t first_column, int32_t last_row,
                                              int32_t end_column)
{
    gm_2d_rect_type rect;
    cell_range_rect_get(first_row, first_column, last_row, end_column, &rect);
    if (first_column == end_column) {
        gm_2d_move_to(rect.left, rect.top);
        gm_2d_line_to(rect.left, rect.bottom);
    } else {
        gm_2d_rect_frame(&rect);
    }
}
