// The cell-grid list view: a grid of equal cells that the program draws itself, with a
// strip of row headers on the left and of column headers on top, scrolled by the
// item's two scroll records (horizontal in columns, vertical in rows). It only does
// geometry: where rows and columns lie, which cell a point hits, the rectangle of a
// range of cells, clipping to the cells and the selection frame. The views that derive
// from it (the timeline's time view, the data browser's views) draw their own cells.
#pragma once

#include <cstdint>

#include "vic_view_item_class.h"

// Clamps a 32-bit coordinate to -32000 ... 32000, the range a rectangle field holds.
int16_t clip_coord(int32_t value);

class ltv_list_view_class : public vic_view_item_class {
public:
    ~ltv_list_view_class() override = default;

    // ---- overrides ----
    // Drags are highlighted over the cells only.
    void drag_hilite_rect_get(gm_2d_rect_type* rect) override;
    // One cell plus the margins.
    void min_size_get(int16_t* width, int16_t* height) override;

    // ---- sizes ----
    int16_t cell_width_get_f() const { return cell_width_; }
    void cell_width_set(int16_t width) { cell_width_ = width; }
    // Sets the width and redraws the item at once.
    void cell_width_update(int16_t width);
    int16_t cell_height_get_f() const { return cell_height_; }
    void cell_height_set(int16_t height) { cell_height_ = height; }
    int16_t margin_left_get_f() const { return margin_left_; }
    void margin_left_set(int16_t margin) { margin_left_ = margin; }
    int16_t margin_top_get_f() const { return margin_top_; }
    void margin_top_set(int16_t margin) { margin_top_ = margin; }
    void selection_rect_frame_width_set(int16_t width) { selection_frame_width_ = width; }
    // The width set, while the cells are wider than 3 pixels and the item is active;
    // 1 otherwise, so that a thick frame never hides a narrow cell.
    int16_t selection_rect_frame_width_get_f() const;

    // ---- areas ----
    // The bounds less the two margins.
    void content_rect_get(gm_2d_rect_type* rect) const;
    // The row header strip: the bounds up to left + margin_left.
    void margin_rect_left_get(gm_2d_rect_type* rect) const;
    // The column header strip: the bounds down to top + margin_top.
    void margin_rect_top_get(gm_2d_rect_type* rect) const;
    // Clips drawing to the content rectangle.
    void content_clip_set();

    // ---- positions, in the item's drawing coordinates ----
    int32_t column_left_get_f(int32_t column) const;
    int32_t column_right_get_f(int32_t column) const;
    int32_t row_top_get_f(int32_t row) const;
    int32_t row_bottom_get_f(int32_t row) const;

    // ---- hit tests, points in the coordinates of the item's bounds ----
    // The column or row under the point, counted from the scroll position; truncated
    // toward zero, so a point less than a cell before the first visible one hits that
    // one. 0 when the cell size is 0.
    int32_t column_hit_f(const gm_2d_point_type* point) const;
    int32_t row_hit_f(const gm_2d_point_type* point) const;

    // ---- ranges: rows first_row .. last_row, columns [first_column, end_column) ----
    // Only the horizontal edges are clamped to the coordinate range.
    void cell_range_rect_get(int32_t first_row, int32_t first_column, int32_t last_row, int32_t end_column,
                             gm_2d_rect_type* rect) const;
    uint8_t cell_selection_hit_test_f(int32_t first_row, int32_t first_column, int32_t last_row,
                                      int32_t end_column, gm_2d_point_type* point) const;
    // The range's frame with the current pen; an empty column range (first equals
    // end) is an insertion point and draws a vertical line at its left edge.
    void cell_selection_draw(int32_t first_row, int32_t first_column, int32_t last_row, int32_t end_column);

protected:
    int16_t cell_width_ = 0;
    int16_t cell_height_ = 0;
    int16_t margin_left_ = 0;
    int16_t margin_top_ = 0;
    int16_t selection_frame_width_ = 0;
};
