// List views: a one-selection list of rows inside a view item, scrolled vertically by
// the item's old scroll bar. The rows, their cells, the selection, the last clicked
// cell, the cell size and the first visible row live in the list record the view
// owns (the program's own list, not a platform widget). The view routes clicks and
// keys to it, adds arrows, Home, End and type-ahead, tells its owner when the
// selected cell changes and sends the chosen-row message on a double-click, Return
// or Enter. The custom list view draws no text of its own: every cell is drawn by
// its `cell_draw`, which the file lists, the data and icon lists and the joint-map
// list override.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vic_view_item_class.h"

class lvc_list_view_class;

// The list record. Cells are row-major, `columns` per row; a row or column of -1
// means none.
struct lvc_list_type {
    int32_t rows = 0;
    int32_t columns = 0;
    std::vector<std::string> cells;
    int32_t selected_row = -1;
    int32_t selected_column = -1;
    int32_t last_click_row = -1;
    int32_t last_click_column = -1;
    int16_t cell_width = 0;
    int16_t cell_height = 0;
    gm_2d_rect_type view = {0, 0, 0, 0};  // where the cells are drawn
    int16_t definition = 0;               // 0 the text list, -1 the custom list
    uint8_t drawing = 0;
    uint8_t active = 1;
    uint8_t drawing_mode_off = 0;         // set while the item is hidden
    uint8_t has_vertical_bar = 0;
    uint8_t has_horizontal_bar = 0;
    lvc_list_view_class* user = nullptr;  // the view, read by the custom definition
};

// Item kind and the error posted when no list can be made.
constexpr int16_t LVC_ITEM_KIND = 100;
constexpr int32_t LVC_ERROR_NO_LIST = -41;
// Width of a list's scroll bar.
constexpr int16_t LVC_SCROLL_BAR_WIDTH = 15;
// Keys the list understands besides type-ahead.
constexpr int32_t LVC_KEY_RETURN = 13;
constexpr int32_t LVC_KEY_ENTER = 3;
constexpr int32_t LVC_KEY_UP = 30;
constexpr int32_t LVC_KEY_DOWN = 31;
constexpr int32_t LVC_KEY_CODE_HOME = 115;
constexpr int32_t LVC_KEY_CODE_END = 119;
// A key more than this many ticks after the last matching one starts a new word.
constexpr int32_t LVC_TYPE_AHEAD_TICKS = 29;
constexpr int16_t LVC_TYPE_AHEAD_SIZE = 256;

class lvc_list_view_class : public vic_view_item_class {
public:
    ~lvc_list_view_class() override;

    // A list drawn by list definition `definition_id` (0: text). Whether an error is
    // pending; the caller then disposes the view.
    bool list_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                          int16_t right, int32_t rows, int32_t columns, unsigned char has_horizontal_scroll_bar,
                          unsigned char has_vertical_scroll_bar, int16_t definition_id);

    // ---- overrides of the item ----
    void dispose() override;
    void clear(gm_2d_rect_type* rect) override;
    void update(unsigned char erase) override;
    void draw() override;
    void hide() override;
    void show() override;
    uint8_t key(int32_t character, int32_t key_code, int32_t modifiers, int32_t when) override;
    void color_setup() override;
    void activate() override;
    void deactivate() override;
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    // A press is left to click_f, which records it after comparing it with the
    // previous one (the double-click rule needs the earlier position).
    int32_t mouse_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    void resize() override;
    uint8_t keyboard_enabled_f() override;
    uint8_t keyboard_focus_set_f() override;
    uint8_t keyboard_focus_clear_f(unsigned char force) override;
    // The list places its rows from its first visible row itself: its origin does
    // not move with the scroll value.
    void origin_get(int16_t* h, int16_t* v) override;
    void scroll() override;

    // ---- operations the list view adds ----
    virtual void text_attributes_changed();
    // The notification of a changed selection; tells the owner and siblings.
    virtual void cell_selected(int32_t new_column, int32_t new_row, int32_t old_column, int32_t old_row);
    virtual void cell_height_change(int16_t height);
    virtual int16_t cell_height_get_f();
    virtual int16_t cell_width_get_f();
    // Replaces all rows by `count` empty rows. Whether an error is pending.
    virtual bool row_count_set_e(int32_t count);
    // Copies the text of the row's cell in column 0, at most size - 1 bytes, terminated.
    virtual uint8_t row_string_get(int32_t row, char* buffer, int32_t size);

    // ---- non-virtual operations ----
    lvc_list_type* list_get_f() const { return list_; }
    int32_t row_count_get_f() const;
    int32_t row_selected_get_f() const;
    int32_t column_selected_get_f() const;
    // Selects the row (clamped to the last row; below 0 clears the selection) and
    // scrolls it into view; no notification.
    void row_selected_set(int32_t row);
    void cell_update(int32_t column, int32_t row);
    void view_adjust();
    void cell_data_set(int32_t column, int32_t row, const char* data, int32_t length);
    void cell_str_set(int32_t column, int32_t row, const char* text);
    // Inserts a row before `at` (past the end: appended); the new row's index.
    int32_t row_insert_f(int32_t at);
    int32_t row_append_f();
    void focus_rect_draw(unsigned char has_focus);

    // The first visible row and how many rows fit (tests and subclasses).
    int32_t top_row_get_f() const;
    int32_t visible_rows_get_f() const;
    // The rectangle of a cell in the item's drawing coordinates.
    void cell_rect_get(int32_t column, int32_t row, gm_2d_rect_type* rect) const;

    int32_t last_click_time_get_f() const { return last_click_time_; }
    int32_t type_ahead_time_get_f() const { return type_ahead_time_; }

protected:
    // Draws one cell through the list's definition.
    virtual void cell_definition_draw(int32_t column, int32_t row, gm_2d_rect_type* rect, unsigned char selected);
    // Scrolls so that the selected row shows.
    void auto_scroll();
    // Keeps the vertical scroll range in step with the rows and the view.
    void scroll_range_update();
    // The chosen-row message to the parent.
    void chosen_send();

    int32_t last_click_time_ = 0;
    int32_t type_ahead_time_ = 0;
    int16_t type_ahead_length_ = 0;
    char type_ahead_buffer_[LVC_TYPE_AHEAD_SIZE + 1] = {};
    lvc_list_type* list_ = nullptr;
};

// The custom list: every cell, selected or not, is drawn by `cell_draw`.
class clv_custom_list_view : public lvc_list_view_class {
public:
    ~clv_custom_list_view() override;

    bool custom_list_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                                 int16_t right, int32_t rows, int32_t columns,
                                 unsigned char has_horizontal_scroll_bar, unsigned char has_vertical_scroll_bar);

    void resize() override;

    // Draws nothing.
    virtual void cell_draw(int32_t column, int32_t row, gm_2d_rect_type* rect, unsigned char selected);
    // Highlights the rectangle in the highlight colour.
    virtual void cell_hilite(int32_t column, int32_t row, gm_2d_rect_type* rect, unsigned char selected);

protected:
    void cell_definition_draw(int32_t column, int32_t row, gm_2d_rect_type* rect, unsigned char selected) override;
};

// The custom list definition: messages 1 (draw) and 2 (highlight) call the view's
// cell_draw; 0 (initialise) and 3 (close) do nothing.
void clv_custom_list_function(int16_t message, unsigned char selected, gm_2d_rect_type* cell_rectangle,
                              int32_t cell_column, int32_t cell_row, int16_t data_offset, int16_t data_length,
                              lvc_list_type* list);
