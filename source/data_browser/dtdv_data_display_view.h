// The data browser's two views of a record tree; both only read the records.
// The data display view lists every field of one record, one row per field, from the
// record store's type dictionary: the field's type, its name (with the count of an
// array), and its index and formatted value. A field whose value has a text of its own
// shows that one row; an array or a structure shows its parts below it, one level in.
// The data hierarchy view draws the whole tree as boxes, one column per depth and one
// row per leaf, labelled with the record's index, kind, size, type and handle; a click
// on a box tells the parent which record it was (it keeps the record; a message word
// cannot carry a handle).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dt_data_walk.h"
#include "dts_swap.h"
#include "ltv_list_view.h"

class dtdv_data_display_view_class;

constexpr int16_t DTDV_VIEW_KIND = 1000;
constexpr int16_t DTDV_TEXT_SIZE = 9;
constexpr int16_t DTDV_CELL_HEIGHT = 16;
// The rows before the first field are left empty.
constexpr int32_t DTDV_FIRST_ROW = 4;
// No suppression.
constexpr int32_t DTDV_SUPPRESS_NONE = 1000000;
// The indent of column 0 per level of depth.
constexpr int16_t DTDV_INDENT = 5;

// One row of the field list: its three columns' texts, or a bold element heading.
struct dtdv_row_type {
    int32_t row = 0;
    int32_t depth = 0;
    bool heading = false;
    std::string type;
    std::string name;
    std::string value;
};

// Walks one record's fields and gives each its row. With a view, the rows inside the
// view's bounds are drawn; every row taken is kept in `rows`.
class dtdv_data_traverse_class : public dttr_data_traverse_using_table_class {
public:
    explicit dtdv_data_traverse_class(dtdv_data_display_view_class* view) : view_(view) {}

    int node_do_f(const dtd_field_entry_type* entry, char* value, int32_t index) override;
    int element_begin_f(const dtd_field_entry_type* table, char* element, int32_t index) override;

    int32_t next_row = DTDV_FIRST_ROW;
    int32_t suppress_depth = DTDV_SUPPRESS_NONE;
    std::vector<dtdv_row_type> rows;

private:
    void row_draw(const dtdv_row_type& row);
    dtdv_data_display_view_class* view_;
};

class dtdv_data_display_view_class : public ltv_list_view_class {
public:
    // A view item of kind 1000 with cells 16 high and a third of its width wide; null
    // when it cannot be made.
    static dtdv_data_display_view_class* create_data_display_view_f(ve_view_class* parent, int16_t id, int16_t top,
                                                                    int16_t left, int16_t bottom, int16_t right);

    void data_hndl_set(DT_DATA_HEADER_TYPE_STRUCT** record);
    DT_DATA_HEADER_TYPE_STRUCT** data_hndl_get_f() const { return record_; }

    void draw() override;
    void color_setup() override;

    // The rows of the record shown, without drawing (tests, and the scroll range).
    std::vector<dtdv_row_type> rows_get_f();

private:
    DT_DATA_HEADER_TYPE_STRUCT** record_ = nullptr;
};

// ---- the tree of boxes ----

constexpr int16_t DTHV_CELL_WIDTH = 195;
constexpr int16_t DTHV_CELL_HEIGHT = 30;
constexpr int16_t DTHV_GAP = 2;
// Sent to the parent (argument 0) after a click on a box; the record is clicked_get_f().
constexpr int32_t DTHV_MESSAGE_CLICKED = int32_t(fourcc("DTHC"));

class dthv_data_hierarchical_view_class;

// Draws each record's framed and labelled box.
class dthv_data_hierarchy_rects_traverse_draw_class : public dttr_data_hierarchy_rects_traverse_class {
public:
    unsigned char node_do_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index, gm_2d_rect_type* rect) override;
};

// Keeps the last record whose box holds the point.
class dthv_data_hierarchy_rects_traverse_hit_test_class : public dttr_data_hierarchy_rects_traverse_class {
public:
    unsigned char node_do_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index, gm_2d_rect_type* rect) override;
    gm_2d_point_type point = {0, 0};  // y, x
    DT_DATA_HEADER_TYPE_STRUCT** found = nullptr;
};

// The label lines of a record's box: two when its kind has a declaration, else one.
std::vector<std::string> dthv_box_label_get_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index);

class dthv_data_hierarchical_view_class : public ltv_list_view_class {
public:
    static dthv_data_hierarchical_view_class* create_data_hierarchical_view_f(ve_view_class* parent, int16_t id,
                                                                              int16_t top, int16_t left,
                                                                              int16_t bottom, int16_t right);

    // A record also sets the scroll ranges from the tree's width and depth and scrolls
    // back to the start.
    void data_hndl_set(DT_DATA_HEADER_TYPE_STRUCT** record);
    DT_DATA_HEADER_TYPE_STRUCT** data_hndl_get_f() const { return record_; }

    void draw() override;
    void color_setup() override;
    // Keeps the record whose box holds the point and tells the parent.
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;

    // The record whose box holds the point (in the view's drawing coordinates); null
    // between boxes.
    DT_DATA_HEADER_TYPE_STRUCT** record_hit_get_f(const gm_2d_point_type* point);
    DT_DATA_HEADER_TYPE_STRUCT** clicked_get_f() const { return clicked_; }
    int32_t vertical_range_get_f() const { return vertical_range_; }
    int32_t horizontal_range_get_f() const { return horizontal_range_; }

private:
    void layout_set(dttr_data_hierarchy_rects_traverse_class* walk);
    DT_DATA_HEADER_TYPE_STRUCT** record_ = nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** clicked_ = nullptr;
    int32_t vertical_range_ = 0;
    int32_t horizontal_range_ = 0;
};

// ---- the browser's typed handle value ----

// The hexadecimal value of a text: 'A'-'F' and 'a'-'f' are 10 to 15, '0'-'9' their
// digit, any other character 0; each character shifts the value by one digit. At most
// 16 characters are read.
uint64_t dtbw_handle_value_parse_f(const char* text);
// The record the value names when it is the handle of a live record, else null; the
// value is looked up among the memory manager's handles, never read through.
DT_DATA_HEADER_TYPE_STRUCT** dtbw_live_record_get_f(uint64_t value);
