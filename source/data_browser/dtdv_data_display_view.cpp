/*
 * Shows a record as a list of field rows and as a tree of boxes, and turns clicks and typed values
 * back into records. For the list, a table-driven walk calls node_do_f and element_begin_f, which
 * number and keep one row at a time and draw it if there is a view; rows_get_f runs the same walk
 * without one. Drawing the tree and finding the box under a click are two walks over one layout,
 * so both take their geometry from layout_set. A typed value is parsed as hexadecimal and passes
 * only if the memory manager knows it as a live handle.
 */
#include "dtdv_data_display_view.h"

#include <cstring>

#include "dt_image.h"
#include "dtd_dictionary.h"
#include "em_error_mgr.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "mm_memory_mgr.h"
#include "st_strings.h"

namespace {

constexpr int16_t kBold = 1;
constexpr int16_t kValueSize = 256;
constexpr int32_t kHexDigitsAtMost = 16;

// Both views are three columns wide in the item's bounds, with the browser's cell height
// and text size; null (and the view disposed) when the item could not be made.
template <class View>
View* view_made(View* view, ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                int16_t right)
{
    if (view->init_view_item_e(parent, id, DTDV_VIEW_KIND, top, left, bottom, right, 0, nullptr)) {
        view->dispose();
        return nullptr;
    }
    view->cell_height_set(DTDV_CELL_HEIGHT);
    view->cell_width_set(int16_t((right - left) / 3));
    view->text_size_set(DTDV_TEXT_SIZE);
    return view;
}

std::string printed(const char* format, long value)
{
    char text[64];
    st_nprintf_f(text, sizeof text, format, value);
    return text;
}

// A text drawn from a point, cut to the width.
void text_at(const std::string& text, int32_t h, int32_t v, int32_t width, bool cut)
{
    // The draw calls get a copy because they take writable text. A width of zero or less is drawn
    // uncut, and headings ask for that so they can run past their column.
    if (text.empty()) return;
    gm_2d_move_to(clip_coord(h), clip_coord(v));
    std::string copy = text;
    if (cut && width > 0)
        gm_2d_str_draw_to_fit(copy.data(), int16_t(width), 1);
    else
        gm_2d_str_draw(copy.data());
}

}  // namespace

// ---------------------------------------------------------------------------------
// The field rows

int dtdv_data_traverse_class::node_do_f(const dtd_field_entry_type* entry, char* value, int32_t index)
{
    // The parts of a field already shown by its value take no rows.
    if (depth > suppress_depth) return 1;
    // A field with a value at depth 1 sets suppress_depth to 1, so entries at depth 2 and deeper
    // return above without using up a row number. The next entry at depth 1 or less lifts the
    // limit here.
    suppress_depth = DTDV_SUPPRESS_NONE;
    dtdv_row_type row;
    row.row = next_row++;
    row.depth = depth;
    if (entry->type_name) row.type = entry->type_name;
    if (entry->field_name) row.name = entry->field_name;
    // An array field's repetitions; a leaf's count is its width, not a repetition.
    const bool leaf = entry->table == nullptr;
    if (!leaf && entry->count > 1) row.name += printed("[%ld]", long(entry->count));
    // Only an index above 1 is marked, so index 2 with the value abc reads [2]abc, while the count
    // of a repeated field goes to its name, as in name[3].
    if (index > 1) row.value = printed("[%ld]", long(index));
    char text[kValueSize] = {};
    const bool has_value = field_value_string_get_f(entry, value, text, kValueSize) && text[0];
    if (has_value) {
        // A repeated field that has a table keeps the rows of its parts even when it has a value;
        // other fields with a value hide theirs.
        row.value += text;
        // One row for a field of a named type: its own type's parts stay hidden.
        if (leaf || entry->count <= 1) suppress_depth = depth;
    }
    // Drawn before the move, which may leave the row's strings empty.
    row_draw(row);
    rows.push_back(std::move(row));
    return 1;
}

int dtdv_data_traverse_class::element_begin_f(const dtd_field_entry_type*, char*, int32_t index)
{
    dtdv_row_type row;
    row.row = next_row++;
    row.depth = depth;
    row.heading = true;
    row.type = printed("Element %ld", long(index));
    row_draw(row);
    rows.push_back(std::move(row));
    return 1;
}

void dtdv_data_traverse_class::row_draw(const dtdv_row_type& row)
{
    if (!view_) return;
    gm_2d_rect_type bounds{};
    view_->bounds_get(&bounds);
    // The grid's positions count from the view's own corner.
    const int32_t top = bounds.top + view_->row_top_get_f(row.row);
    const int32_t bottom = bounds.top + view_->row_bottom_get_f(row.row);
    // Rows outside the view still count, but are not drawn.
    if (bottom < bounds.top || top > bounds.bottom) return;
    int16_t ascent = 0, descent = 0, leading = 0;
    gm_text_info_get(&ascent, &descent, &leading);
    const int32_t baseline = bottom - descent - 1;
    const int32_t width = view_->cell_width_get_f();
    // The indent shifts only the type column and is taken off its width, so the text still ends at
    // the column's edge: an indent of 16 in a width of 93 leaves 77.
    const int32_t indent = DTDV_INDENT * row.depth;
    if (row.heading) {
        gm_text_style_set(kBold);
        text_at(row.type, bounds.left + view_->column_left_get_f(0) + 1, baseline, 0, false);
        gm_text_style_set(0);
        return;
    }
    text_at(row.type, bounds.left + view_->column_left_get_f(0) + indent, baseline, width - indent, true);
    text_at(row.name, bounds.left + view_->column_left_get_f(1) + 1, baseline, width - 1, true);
    text_at(row.value, bounds.left + view_->column_left_get_f(2) + 1, baseline, width - 1, true);
}

dtdv_data_display_view_class* dtdv_data_display_view_class::create_data_display_view_f(ve_view_class* parent,
                                                                                        int16_t id, int16_t top,
                                                                                        int16_t left, int16_t bottom,
                                                                                        int16_t right)
{
    return view_made(new dtdv_data_display_view_class, parent, id, top, left, bottom, right);
}

// The view keeps the pointer without owning the record, so it must be given another record or null
// before this one is freed.
void dtdv_data_display_view_class::data_hndl_set(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    record_ = record;
    touch(nullptr);
}

void dtdv_data_display_view_class::color_setup()
{
    gm_color_foreground_set(1);
    gm_color_background_set(0);
}

void dtdv_data_display_view_class::draw()
{
    if (!visable_f() || !record_) return;
    gm_text_size_set(DTDV_TEXT_SIZE);
    dtdv_data_traverse_class rows(this);
    dttr_data_traverse_shallow_using_table_f(record_, &rows);
}

std::vector<dtdv_row_type> dtdv_data_display_view_class::rows_get_f()
{
    dtdv_data_traverse_class rows(nullptr);
    if (record_) dttr_data_traverse_shallow_using_table_f(record_, &rows);
    return rows.rows;
}

// ---------------------------------------------------------------------------------
// The tree of boxes

std::vector<std::string> dthv_box_label_get_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index)
{
    // A kind with a declaration gives two lines, such as "2 NAME, ABCD  120" above the type name
    // and handle; a kind without one gives a single line. The drawing walk picks its layout from
    // that count.
    const int32_t kind = dt_data_kind_get_f(record);
    char four[5] = {char(kind >> 24), char(kind >> 16), char(kind >> 8), char(kind), 0};
    const long size = long(dt_data_file_size_needed_get_f(record));
    em_error_reset();
    char line[300];
    if (const dtd_kind_record_type* declaration = dttr_data_declaration_kind_table_find_f(record)) {
        std::vector<std::string> out;
        st_nprintf_f(line, sizeof line, "%ld %s, %.4s  %ld", long(index),
                     declaration->kind_name ? declaration->kind_name : "", four, size);
        out.emplace_back(line);
        st_nprintf_f(line, sizeof line, "%s, %p", declaration->type_name ? declaration->type_name : "",
                     static_cast<void*>(record));
        out.emplace_back(line);
        return out;
    }
    st_nprintf_f(line, sizeof line, "%ld %p, %.4s  %ld", long(index), static_cast<void*>(record), four, size);
    return {line};
}

unsigned char dthv_data_hierarchy_rects_traverse_draw_class::node_do_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                                       int32_t index, gm_2d_rect_type* rect)
{
    gm_2d_rect_frame(rect);
    const std::vector<std::string> lines = dthv_box_label_get_f(record, index);
    const int32_t width = rect->right - rect->left - 1;
    if (lines.size() == 2) {
        text_at(lines[0], rect->left + 1, rect->bottom - 15, width, true);
        text_at(lines[1], rect->left + 1, rect->bottom - 2, width, true);
    } else {
        text_at(lines[0], rect->left + 1, rect->bottom - 2, 0, false);
    }
    return 1;
}

unsigned char dthv_data_hierarchy_rects_traverse_hit_test_class::node_do_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                                           int32_t, gm_2d_rect_type* rect)
{
    // The left and top edges belong to the box, the right and bottom do not: a box from 10 to 60
    // takes x from 10 to 59, and a point in the gap between boxes matches none.
    if (point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom)
        found = record;
    return 1;
}

dthv_data_hierarchical_view_class* dthv_data_hierarchical_view_class::create_data_hierarchical_view_f(
    ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom, int16_t right)
{
    return view_made(new dthv_data_hierarchical_view_class, parent, id, top, left, bottom, right);
}

void dthv_data_hierarchical_view_class::data_hndl_set(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    record_ = record;
    // The last click may name a record of the old tree, perhaps about to be freed, so it is
    // forgotten.
    clicked_ = nullptr;
    if (record) {
        // The tree grows sideways: depth takes columns and breadth takes rows. A tree 3 deep and 5
        // at its widest gives ranges of 5 columns and 7 rows.
        vertical_range_ = dttr_data_tree_max_width_get_f(record) + 2;
        horizontal_range_ = dttr_data_tree_depth_get_f(record, 0) + 2;
        scroll_max_set(1, vertical_range_);
        scroll_max_set(0, horizontal_range_);
        scroll_value_set_f(1, 0);
        scroll_value_set_f(0, 0);
    }
    touch(nullptr);
}

void dthv_data_hierarchical_view_class::color_setup()
{
    gm_color_foreground_set(1);
    gm_color_background_set(0);
}

void dthv_data_hierarchical_view_class::layout_set(dttr_data_hierarchy_rects_traverse_class* walk)
{
    int16_t h = 0, v = 0;
    origin_get(&h, &v);
    gm_2d_rect_type bounds{};
    bounds_get(&bounds);
    // The origin follows the scroll bars: whole columns and rows.
    walk->rect_left = bounds.left - scroll_value_get_f(0) * cell_width_get_f();
    // Scrolling shifts the start of the walk by whole cells. Across, a left edge of 305, cells 195
    // wide and a scroll value of 2 put the start at -85; the top works the same way with rows.
    walk->rect_top = bounds.top - scroll_value_get_f(1) * cell_height_get_f();
    walk->column_step = cell_width_get_f();
    walk->row_step = cell_height_get_f();
    walk->cell_width = cell_width_get_f() - DTHV_GAP;
    walk->cell_height = cell_height_get_f() - DTHV_GAP;
}

void dthv_data_hierarchical_view_class::draw()
{
    if (!visable_f() || !record_) return;
    gm_text_size_set(DTDV_TEXT_SIZE);
    dthv_data_hierarchy_rects_traverse_draw_class walk;
    layout_set(&walk);
    // Each walk needs its own count starting at 0. record_hit_get_f starts the same way, so the
    // boxes it tests are the ones drawn here.
    int32_t leaves = 0;
    walk.data_tree_rects_traverse_f(record_, 0, 0, &leaves);
}

DT_DATA_HEADER_TYPE_STRUCT** dthv_data_hierarchical_view_class::record_hit_get_f(const gm_2d_point_type* point)
{
    if (!record_ || !point) return nullptr;
    dthv_data_hierarchy_rects_traverse_hit_test_class walk;
    layout_set(&walk);
    walk.point = *point;
    int32_t leaves = 0;
    walk.data_tree_rects_traverse_f(record_, 0, 0, &leaves);
    return walk.found;
}

// Returns 1 even when no box was hit; clicked_ then keeps its value and no message goes out. On a
// hit clicked_ is set first, since the parent reads it while handling the message.
uint8_t dthv_data_hierarchical_view_class::click_f(gm_2d_point_type* point, int32_t, int32_t)
{
    if (!visable_f() || !record_) return 0;
    if (DT_DATA_HEADER_TYPE_STRUCT** hit = record_hit_get_f(point)) {
        clicked_ = hit;
        parent_message_send_f(DTHV_MESSAGE_CLICKED, 0);
    }
    return 1;
}

// ---------------------------------------------------------------------------------
// Typed handle values

uint64_t dtbw_handle_value_parse_f(const char* text)
{
    // Characters that are not hex digits count as zero instead of ending the number, so 0x1F runs
    // through 0, 0, 1 and 31, and a handle printed with that prefix can be read back. Sixteen
    // digits of four bits fill the 64-bit value exactly, so nothing overflows; a prefix uses up
    // two of those places.
    uint64_t value = 0;
    if (!text) return 0;
    for (int32_t i = 0; i < kHexDigitsAtMost && text[i]; ++i) {
        const char c = text[i];
        uint64_t digit = 0;
        if (c >= 'A' && c <= 'F') digit = uint64_t(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f') digit = uint64_t(c - 'a' + 10);
        else if (c >= '0' && c <= '9') digit = uint64_t(c - '0');
        value = value * 16 + digit;
    }
    return value;
}

DT_DATA_HEADER_TYPE_STRUCT** dtbw_live_record_get_f(uint64_t value)
{
    // Zero is what null or empty text parses to, and an odd value cannot be the address of an
    // aligned pointer.
    if (value == 0 || (value & 1) != 0) return nullptr;
    auto** handle = reinterpret_cast<char**>(uintptr_t(value));
    // Known to the memory manager as live before anything is read through it.
    if (!mm_handle_valid_f(handle)) return nullptr;
    if (!*handle || (reinterpret_cast<uintptr_t>(*handle) & 1) != 0) return nullptr;
    // A block shorter than the small header could not be read as a record without running past its
    // end.
    if (mm_handle_size_get_f(handle) < DT_DATA_SMALL_HEADER_SIZE) return nullptr;
    return reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(handle);
}
