/*
 * Implements a scrolling list of text cells, and a variant whose cells are drawn by a hook. The
 * strings lie row by row in one vector in list_, beside the cell sizes, the cell area and the one
 * selected cell; the vertical bar's value is the index of the top row. Edits change that state,
 * then redraw through cell_update or touch while the list is visible. Clicks and keys move the
 * selection and then notify through cell_selected, while a double-click or Return goes out through
 * chosen_send. Initialization must come first: without list_ the queries answer 0 or -1.
 */
#include "lvc_list_view.h"

#include <cstring>

#include "clr_color.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "ev_event.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "pl_text_edit.h"
#include "sc_scroll_bar.h"
#include "st_strings.h"
#include "ut_events.h"

namespace {

// The id of a list's own scroll bars: outside every template's item numbers.
constexpr int16_t kLvcScrollBarId = -2;
// Where a text cell's text starts inside the cell.
constexpr int16_t kLvcTextIndent = 4;

// Restores the current view on every path out.
class lvc_drawing_context {
public:
    explicit lvc_drawing_context(ve_view_class* view) { view->current_view_push_set(); }
    ~lvc_drawing_context() { ve_view_class::current_view_pop(); }
    // A copy would pop the view stack a second time and leave the wrong view current.
    lvc_drawing_context(const lvc_drawing_context&) = delete;
    lvc_drawing_context& operator=(const lvc_drawing_context&) = delete;
};

bool lvc_appearance_f()
{
    // Chooses between the style's frame and background and the plain ones; draw and color_setup
    // must agree on it.
    return en_appearance_version > 0;
}

// Null when the axis has no scroll bar, so callers can test the result instead of the handle.
sc_scroll_bar_class* lvc_bar(vic_scroll_info_type** info)
{
    return info ? (*info)->scroll_bar : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------
// Creation and disposal

lvc_list_view_class::~lvc_list_view_class()
{
    delete list_;
    list_ = nullptr;
}

// Returns true on failure. The order matters: the item must exist before its bounds and font can
// be read, and list_ must be set before the bars are made, because scroll_range_update works on it
// and dispose frees it if a bar fails.
bool lvc_list_view_class::list_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                           int16_t bottom, int16_t right, int32_t rows, int32_t columns,
                                           unsigned char has_horizontal_scroll_bar,
                                           unsigned char has_vertical_scroll_bar, int16_t definition_id)
{
    list_ = nullptr;
    if (init_view_item_e(parent, id, LVC_ITEM_KIND, top, left, bottom, right, 0, nullptr)) return true;
    if (rows < 0) rows = 0;
    // At least one column is kept, so column 0, which row_selected_set selects and row_string_get
    // reads, exists in each row.
    if (columns < 1) columns = 1;

    bounds_calc();
    gm_2d_rect_type r = bounds_;
    if (has_vertical_scroll_bar) r.right = int16_t(r.right - LVC_SCROLL_BAR_WIDTH);
    if (has_horizontal_scroll_bar) r.bottom = int16_t(r.bottom - LVC_SCROLL_BAR_WIDTH);
    // One pixel on each side is left for the frame that draw puts around the cells.
    gm_2d_rect_inset(&r, 1, 1);
    r.bottom = int16_t(r.bottom - 1);

    auto* list = new lvc_list_type;
    if (!list) {
        em_error_report(LVC_ERROR_NO_LIST, EM_CLASS_PLATFORM);
        return true;
    }
    list->rows = rows;
    list->columns = columns;
    // Cells are stored row by row: with 3 columns, row 2 column 1 is at index 2 * 3 + 1 = 7. Code
    // that changes the row count must keep the size at rows * columns.
    list->cells.assign(size_t(rows) * size_t(columns), std::string());
    list->view = r;
    list->definition = definition_id;
    list->has_vertical_bar = has_vertical_scroll_bar ? 1 : 0;
    list->has_horizontal_bar = has_horizontal_scroll_bar ? 1 : 0;
    list->cell_width = int16_t(r.right - r.left);
    {
        // The default cell height is the line height of the item's font.
        lvc_drawing_context context(this);
        int16_t ascent = 0, descent = 0, leading = 0;
        gm_text_info_get(&ascent, &descent, &leading);
        list->cell_height = int16_t(ascent + descent + leading);
        // A font that reports no height would otherwise give a height of 0, by which the row
        // arithmetic could not divide.
        if (list->cell_height < 1) list->cell_height = 16;
    }
    list_ = list;

    // The bars lie along the item's right and bottom edges, anchored as the item is.
    if (has_vertical_scroll_bar &&
        scroll_initialize_e(kLvcScrollBarId, 1, top, int16_t(right - LVC_SCROLL_BAR_WIDTH),
                            int16_t(has_horizontal_scroll_bar ? bottom - LVC_SCROLL_BAR_WIDTH : bottom), right, 0, 0,
                            0, list->cell_height))
        return true;
    // When both bars exist, each stops short of the corner by the width of the other, so they do
    // not overlap.
    if (has_horizontal_scroll_bar &&
        scroll_initialize_e(kLvcScrollBarId, 0, int16_t(bottom - LVC_SCROLL_BAR_WIDTH), left, bottom,
                            int16_t(has_vertical_scroll_bar ? right - LVC_SCROLL_BAR_WIDTH : right), 0, 0, 0,
                            list->cell_width))
        return true;
    scroll_range_update();
    return em_error_occurred_f();
}

void lvc_list_view_class::dispose()
{
    // The list goes before the item's own disposal. Clearing the pointer makes later queries
    // answer as for an empty list and lets the destructor delete again without harm.
    delete list_;
    list_ = nullptr;
    vic_view_item_class::dispose();
}

// ---------------------------------------------------------------------------------
// Queries and edits

int32_t lvc_list_view_class::row_count_get_f() const
{
    return list_ ? list_->rows : 0;
}

int32_t lvc_list_view_class::row_selected_get_f() const
{
    return list_ ? list_->selected_row : -1;
}

int32_t lvc_list_view_class::column_selected_get_f() const
{
    return list_ ? list_->selected_column : -1;
}

int16_t lvc_list_view_class::cell_height_get_f()
{
    return list_ ? list_->cell_height : 0;
}

int16_t lvc_list_view_class::cell_width_get_f()
{
    return list_ ? list_->cell_width : 0;
}

int32_t lvc_list_view_class::top_row_get_f() const
{
    // Axis 1 is the vertical one; its bar counts in rows, not pixels.
    return scroll_value_get_f(1);
}

int32_t lvc_list_view_class::visible_rows_get_f() const
{
    if (!list_ || list_->cell_height <= 0) return 0;
    // Counts whole rows only: an area 100 pixels high with cells of 16 gives 6, and the strip of 4
    // pixels left over belongs to a seventh, cut-off row that the drawing code handles itself.
    const int32_t rows = (list_->view.bottom - list_->view.top) / list_->cell_height;
    return rows > 0 ? rows : 0;
}

// Gives the cell's place relative to the current top row, not clipped to the cell area. With the
// area's top at 10, cells of 16 and top row 5, row 7 starts at 10 + 2 * 16 = 42, and row 4 lies
// above the area at -6.
void lvc_list_view_class::cell_rect_get(int32_t column, int32_t row, gm_2d_rect_type* rect) const
{
    *rect = {0, 0, 0, 0};
    if (!list_) return;
    const int32_t top = list_->view.top + (row - top_row_get_f()) * list_->cell_height;
    const int32_t left = list_->view.left + column * list_->cell_width;
    rect->top = int16_t(top);
    rect->left = int16_t(left);
    rect->bottom = int16_t(top + list_->cell_height);
    rect->right = int16_t(left + list_->cell_width);
}

void lvc_list_view_class::scroll_range_update()
{
    if (!list_ || !scroll_v_) return;
    // The largest scroll value is the one that puts the last row at the bottom: 20 rows with 6
    // visible allow top rows 0 to 14. A list that fits gets 0.
    int32_t hidden = list_->rows - visible_rows_get_f();
    if (hidden < 0) hidden = 0;
    sc_scroll_max_set(scroll_v_, hidden);
    (*scroll_v_)->increment = list_->cell_height > 0 ? list_->cell_height : 1;
    // After rows are removed or the area grows, the old top row may be past the new limit. The
    // previous value is set as well, so that the correction is not taken for a scroll still to be
    // carried out.
    if ((*scroll_v_)->value > hidden) {
        sc_scroll_value_set(scroll_v_, hidden);
        (*scroll_v_)->previous_value = hidden;
    }
}

// Discards the text of all cells and the selection, even when the count stays the same, so callers
// must fill the cells again. The lost selection is not announced through cell_selected.
bool lvc_list_view_class::row_count_set_e(int32_t count)
{
    if (!list_) return em_error_occurred_f();
    if (count < 0) count = 0;
    {
        lvc_drawing_context context(this);
        color_setup();
        list_->rows = count;
        list_->cells.assign(size_t(count) * size_t(list_->columns), std::string());
        list_->selected_row = list_->selected_column = -1;
        // Forgetting the last clicked cell keeps a click made before the change from counting as
        // half of a double-click afterwards.
        list_->last_click_row = list_->last_click_column = -1;
        scroll_range_update();
    }
    if (list_->drawing && visable_f()) touch(nullptr);
    return em_error_occurred_f();
}

// Returns the index really used, or -1 without a list. Positions out of range are clamped to the
// first or the end position, and the new row's cells are empty.
int32_t lvc_list_view_class::row_insert_f(int32_t at)
{
    if (!list_) return -1;
    if (at < 0) at = 0;
    if (at > list_->rows) at = list_->rows;
    // One empty string per column goes in at the row's first cell, which moves the later rows down
    // as a block and keeps the size at rows * columns.
    list_->cells.insert(list_->cells.begin() + ptrdiff_t(at) * list_->columns, size_t(list_->columns),
                        std::string());
    ++list_->rows;
    // The selection stays on its row, which moved down.
    if (list_->selected_row >= at) ++list_->selected_row;
    scroll_range_update();
    if (list_->drawing && visable_f()) touch(nullptr);
    return at;
}

int32_t lvc_list_view_class::row_append_f()
{
    // The large index is clamped to the row count by row_insert_f: with 5 rows the new one gets
    // index 5.
    return row_insert_f(32000);
}

// Copies exactly `length` bytes, so the data needs no terminating zero. Null data empties the
// cell, and a cell outside the list is ignored.
void lvc_list_view_class::cell_data_set(int32_t column, int32_t row, const char* data, int32_t length)
{
    if (!list_ || row < 0 || row >= list_->rows || column < 0 || column >= list_->columns) return;
    if (length < 0) length = 0;
    list_->cells[size_t(row) * size_t(list_->columns) + size_t(column)] =
        data ? std::string(data, size_t(length)) : std::string();
    cell_update(column, row);
}

void lvc_list_view_class::cell_str_set(int32_t column, int32_t row, const char* text)
{
    cell_data_set(column, row, text, text ? int32_t(std::strlen(text)) : 0);
}

// Reads column 0. Text that is too long is cut to size - 1 bytes and terminated, which the
// type-ahead in key uses to compare beginnings. A row outside the list gives an empty string and
// still returns 1; 0 means that the buffer cannot be used.
uint8_t lvc_list_view_class::row_string_get(int32_t row, char* buffer, int32_t size)
{
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    if (!list_ || row < 0 || row >= list_->rows) return 1;
    const std::string& cell = list_->cells[size_t(row) * size_t(list_->columns)];
    size_t n = cell.size();
    if (n > size_t(size - 1)) n = size_t(size - 1);
    std::memcpy(buffer, cell.data(), n);
    buffer[n] = 0;
    return 1;
}

void lvc_list_view_class::text_attributes_changed()
{
    if (!list_) return;
    int16_t ascent = 0, descent = 0, leading = 0;
    {
        // The font measured is that of the current view, so the list must be current here.
        lvc_drawing_context context(this);
        gm_text_info_get(&ascent, &descent, &leading);
    }
    cell_height_change(int16_t(ascent + descent + leading));
}

void lvc_list_view_class::cell_height_change(int16_t height)
{
    if (!list_) return;
    list_->cell_height = height;
    // Done here as well as in view_adjust, which returns at once while the list is hidden; the
    // scroll range must follow the new height in either case.
    scroll_range_update();
    view_adjust();
}

// Works out the cell area again from the bounds, then the scroll range from the new area, and
// redraws everything. A hidden list is skipped; show catches up by calling resize.
void lvc_list_view_class::view_adjust()
{
    if (!list_ || !visable_f()) return;
    {
        lvc_drawing_context context(this);
        // The bars keep their strips: the cells end where they begin.
        gm_2d_rect_type r = bounds_;
        if (list_->has_vertical_bar) r.right = int16_t(r.right - LVC_SCROLL_BAR_WIDTH);
        if (list_->has_horizontal_bar) r.bottom = int16_t(r.bottom - LVC_SCROLL_BAR_WIDTH);
        gm_2d_rect_inset(&r, 1, 1);
        list_->view = r;
        scroll_range_update();
    }
    if (visable_f()) touch(nullptr);
}

// ---------------------------------------------------------------------------------
// Selection

void lvc_list_view_class::row_selected_set(int32_t row)
{
    // Rows past the end select the last row and a negative row clears the selection. cell_selected
    // is not called here, so a change made by code stays silent; key announces its own changes
    // after this returns.
    if (!list_ || list_->rows == 0) return;
    lvc_drawing_context context(this);
    color_setup();
    if (row > list_->rows - 1) row = list_->rows - 1;
    const int32_t old_row = list_->selected_row;
    if (row == old_row) return;
    const int32_t old_column = list_->selected_column;
    // cell_update decides on the highlight by comparing with the selection, so the selection is
    // cleared before the old cell is redrawn and set before the new one is.
    list_->selected_row = -1;
    list_->selected_column = -1;
    if (old_row >= 0) cell_update(old_column, old_row);
    if (row >= 0) {
        list_->selected_row = row;
        list_->selected_column = 0;
        cell_update(0, row);
        auto_scroll();
    }
}

void lvc_list_view_class::auto_scroll()
{
    if (!list_ || list_->selected_row < 0 || !scroll_v_) return;
    const int32_t top = top_row_get_f();
    const int32_t shown = visible_rows_get_f() > 0 ? visible_rows_get_f() : 1;
    // Scrolls by the least amount that shows the row. With top row 10 and 5 rows shown, selecting
    // row 17 gives 17 - 5 + 1 = 13, so rows 13 to 17 show; selecting row 8 makes 8 the top row.
    int32_t wanted = top;
    if (list_->selected_row < top) wanted = list_->selected_row;
    else if (list_->selected_row >= top + shown) wanted = list_->selected_row - shown + 1;
    if (wanted != top && scroll_value_set_f(1, wanted) == 1) scroll();
}

void lvc_list_view_class::cell_selected(int32_t, int32_t, int32_t, int32_t)
{
    // The old and new cells are ignored: the receiver gets the list itself and can ask it for the
    // selection.
    selection_changed(this, 0);
}

void lvc_list_view_class::chosen_send()
{
    // With nothing selected both values are -1, so the parent must be ready for that.
    parent_message_send_f(column_selected_get_f(), row_selected_get_f());
}

// ---------------------------------------------------------------------------------
// Drawing

void lvc_list_view_class::cell_definition_draw(int32_t column, int32_t row, gm_2d_rect_type* rect,
                                               unsigned char selected)
{
    gm_2d_rect_clear(rect);
    const std::string& cell = list_->cells[size_t(row) * size_t(list_->columns) + size_t(column)];
    if (!cell.empty()) {
        int16_t ascent = 0, descent = 0, leading = 0;
        gm_text_info_get(&ascent, &descent, &leading);
        // Text is placed by its baseline, so the ascent is added: a cell at 40 with an ascent of
        // 12 draws at 52.
        gm_2d_move_to(int16_t(rect->left + kLvcTextIndent), int16_t(rect->top + ascent));
        std::string text = cell;
        // The length is passed as a 16-bit number, so longer text is cut at 32767 bytes.
        gm_2d_text_draw(text.data(), int16_t(text.size() > 32767 ? 32767 : text.size()));
    }
    // The highlight comes last because it works on the finished cell; clearing or drawing after it
    // would spoil it.
    if (selected) gm_2d_rect_hilite(rect);
}

// Redraws a single cell at once, without waiting for an update. It does nothing while drawing is
// off, while the list is hidden or when the cell is out of view, so callers need not check.
void lvc_list_view_class::cell_update(int32_t column, int32_t row)
{
    if (!list_ || !list_->drawing || !visable_f()) return;
    if (row < 0 || row >= list_->rows || column < 0 || column >= list_->columns) return;
    const int32_t top = top_row_get_f();
    // The row at top + visible is let through because it may show in part at the bottom edge.
    if (row < top || row > top + visible_rows_get_f()) return;
    lvc_drawing_context context(this);
    gm_2d_rect_type rect;
    cell_rect_get(column, row, &rect);
    gm_2d_rect_type shown;
    // The cell is drawn with its full rectangle but clipped to the part inside the cell area, so a
    // cut-off row does not paint over the frame.
    if (!gm_2d_rect_intersect(&rect, &list_->view, &shown)) return;
    gm_clip_set(&shown);
    cell_definition_draw(column, row, &rect,
                         (row == list_->selected_row && column == list_->selected_column) ? 1 : 0);
    // Puts back the view's normal clip; otherwise later drawing would stay confined to this cell.
    clip_set();
}

// Erases nothing; draw calls the item class's clear directly when it needs the background.
void lvc_list_view_class::clear(gm_2d_rect_type*) {}

void lvc_list_view_class::update(unsigned char)
{
    vic_view_item_class::update(0);
}

void lvc_list_view_class::draw()
{
    if (!visable_f()) return;
    color_setup();
    vic_view_item_class::clear(&bounds_);
    color_setup();
    // The frame goes first: the style's frame shades a pixel inside its edge, which
    // the cells, one pixel in, then cover.
    ve_view_class* parent = parent_get_f();
    const bool focused = parent && parent->keyboard_child_get_f() == this;
    if (lvc_appearance_f()) {
        const int32_t window = window_id_find_f();
        if (window > 0)
            pl::text_field_frame_draw(window, pl::Rect{bounds_.top, bounds_.left, bounds_.bottom, bounds_.right},
                                      focused, active_get_f() != 0);
    } else {
        frame();
    }
    if (list_ && list_->drawing) {
        const int32_t top = top_row_get_f();
        const int32_t last = top + visible_rows_get_f();
        // The loop below also draws the cut-off row at the bottom, and this clip keeps that row
        // off the frame.
        gm_clip_set(&list_->view);
        for (int32_t row = top; row <= last && row < list_->rows; ++row)
            for (int32_t column = 0; column < list_->columns; ++column) {
                gm_2d_rect_type rect;
                cell_rect_get(column, row, &rect);
                cell_definition_draw(column, row, &rect,
                                     (row == list_->selected_row && column == list_->selected_column) ? 1 : 0);
            }
        clip_set();
    }
    // The bars lie inside the item, which was just cleared: they are drawn again.
    if (list_ && list_->drawing) {
        if (sc_scroll_bar_class* bar = lvc_bar(scroll_v_)) bar->draw();
        if (sc_scroll_bar_class* bar = lvc_bar(scroll_h_)) bar->draw();
    }
}

// Draws the frame with or without its focus ring. When the focus leaves, the ring's old pixels are
// erased first, since drawing the unfocused frame would not remove them.
void lvc_list_view_class::focus_rect_draw(unsigned char has_focus)
{
    const int32_t window = window_id_find_f();
    if (window <= 0) return;
    ve_view_class* parent = parent_get_f();
    if (!has_focus && parent) {
        // The ring lies outside the item, over the parent: the band is erased in the
        // parent's context and colours.
        lvc_drawing_context context(parent);
        parent->color_setup();
        gm_2d_rect_type band = bounds_;
        gm_2d_rect_inset(&band, -3, -3);
        // Four strips around the item cover the 3-pixel band without touching the cells: the top
        // and bottom ones take the corners, the side ones fill the height between.
        gm_2d_rect_type strips[4] = {
            {band.top, band.left, bounds_.top, band.right},
            {bounds_.bottom, band.left, band.bottom, band.right},
            {bounds_.top, band.left, bounds_.bottom, bounds_.left},
            {bounds_.top, bounds_.right, bounds_.bottom, band.right},
        };
        for (gm_2d_rect_type& strip : strips) gm_2d_rect_clear(&strip);
    }
    lvc_drawing_context context(this);
    color_setup();
    pl::text_field_frame_draw(window, pl::Rect{bounds_.top, bounds_.left, bounds_.bottom, bounds_.right},
                              has_focus != 0, active_get_f() != 0);
}

// Must run before cells are cleared or drawn, because the style's list background differs from the
// item's own.
void lvc_list_view_class::color_setup()
{
    vic_view_item_class::color_setup();
    if (lvc_appearance_f()) clr_window_background_set(29);
}

// ---------------------------------------------------------------------------------
// Scrolling, size, visibility and activation

void lvc_list_view_class::origin_get(int16_t* h, int16_t* v)
{
    // Takes the base view's origin directly. cell_rect_get already allows for the top row, so the
    // scroll position must not be applied again through the origin.
    ve_view_class::origin_get(h, v);
}

void lvc_list_view_class::scroll()
{
    // Marks the movement on both axes as carried out. No pixels are shifted; the whole list is
    // drawn again from the new top row.
    for (int16_t axis = 0; axis < 2; ++axis)
        if (vic_scroll_info_type** info = scroll_info_get_f(axis)) (*info)->previous_value = (*info)->value;
    if (visable_f()) update(0);
}

void lvc_list_view_class::resize()
{
    if (!list_ || !visable_f()) {
        vic_view_item_class::resize();
        return;
    }
    vic_view_item_class::resize();
    {
        lvc_drawing_context context(this);
        // The 2 pixels are the one-pixel inset on the left and right. An item 200 wide with a
        // vertical bar of 15 gives cells 183 wide.
        int16_t width = int16_t(width_get_f() - 2);
        if (list_->has_vertical_bar) width = int16_t(width - LVC_SCROLL_BAR_WIDTH);
        if (width < 0) width = 0;
        list_->cell_width = width;
    }
    view_adjust();
}

void lvc_list_view_class::hide()
{
    if (list_) {
        list_->drawing_mode_off = 1;
        // Drawing is switched off before anything is hidden, so changes made meanwhile or later do
        // not paint on the screen.
        list_->drawing = 0;
        if (sc_scroll_bar_class* bar = lvc_bar(scroll_h_)) bar->hide();
        if (sc_scroll_bar_class* bar = lvc_bar(scroll_v_)) bar->hide();
    }
    vic_view_item_class::hide();
}

void lvc_list_view_class::show()
{
    if (!list_) {
        vic_view_item_class::show();
        return;
    }
    {
        lvc_drawing_context context(this);
        list_->drawing_mode_off = 0;
        list_->drawing = 1;
        // The item must be visible before resize is called, because resize and view_adjust skip
        // the cell sizes of a hidden list. This is where changes made while hidden are caught up.
        vic_view_item_class::show();
        resize();
        if (sc_scroll_bar_class* bar = lvc_bar(scroll_h_)) bar->show();
        if (sc_scroll_bar_class* bar = lvc_bar(scroll_v_)) bar->show();
    }
    activate();
}

void lvc_list_view_class::activate()
{
    vic_view_item_class::activate();
    if (list_ && visable_f()) {
        list_->active = 1;
        touch(nullptr);
    }
}

void lvc_list_view_class::deactivate()
{
    vic_view_item_class::deactivate();
    if (list_ && visable_f()) list_->active = 0;
}

uint8_t lvc_list_view_class::keyboard_enabled_f()
{
    return (enable_get_f() && visable_f()) ? 1 : 0;
}

uint8_t lvc_list_view_class::keyboard_focus_set_f()
{
    // The item class's answer is dropped: the list reports that it accepts the focus.
    vic_view_item_class::keyboard_focus_set_f();
    return 1;
}

uint8_t lvc_list_view_class::keyboard_focus_clear_f(unsigned char force)
{
    vic_view_item_class::keyboard_focus_clear_f(force);
    return 1;
}

// ---------------------------------------------------------------------------------
// Mouse and keys

int32_t lvc_list_view_class::mouse_down_f(gm_2d_point_type*, int32_t, int32_t)
{
    // Leaves the press to the default handling; click_f does the list's work and calls the
    // enclosure's mouse_down_f itself.
    return VE_MOUSE_DEFAULT;
}

// Finds out whether a bar or a cell was hit, moves the selection, then either announces the change
// or tests for a double-click. The time of this press is stored last, because the test needs that
// of the press before.
uint8_t lvc_list_view_class::click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    keyboard_focus_set_f();
    if (!list_) {
        ven_view_enclosure_class::mouse_down_f(point, modifiers, when);
        last_click_time_ = when;
        return 1;
    }
    bool on_bar = false;
    {
        lvc_drawing_context context(this);
        const int32_t old_column = list_->selected_column;
        const int32_t old_row = list_->selected_row;
        color_setup();

        // A press on one of the list's bars is the bar's; it is never a double-click.
        for (vic_scroll_info_type** info : {scroll_h_, scroll_v_}) {
            sc_scroll_bar_class* bar = lvc_bar(info);
            // Once a bar has taken the press the other is not asked, so one press moves one bar at
            // most.
            if (!bar || on_bar) continue;
            gm_2d_rect_type r;
            bar->bounds_get(&r);
            if (gm_2d_point_in_rect(point, &r)) {
                on_bar = true;
                bar->click_f(point, modifiers, when);
            }
        }

        if (!on_bar) {
            // The cell under the point becomes the one selected cell; a press past the
            // last row or outside the cells selects nothing.
            int32_t row = -1, column = -1;
            if (gm_2d_point_in_rect(point, &list_->view) && list_->cell_height > 0 && list_->cell_width > 0) {
                // The offset in the cell area is divided by the cell size: 35 pixels down with
                // cells of 16 and top row 4 gives 4 + 2 = 6.
                row = top_row_get_f() + (point->y - list_->view.top) / list_->cell_height;
                column = (point->x - list_->view.left) / list_->cell_width;
                // Row and column become -1 together, so testing the row alone tells whether a cell
                // was hit.
                if (row >= list_->rows || column >= list_->columns) row = column = -1;
            }
            list_->last_click_row = row;
            list_->last_click_column = column;
            if (row != old_row || column != old_column) {
                // The same order as in row_selected_set: the old cell is redrawn while nothing is
                // selected, which removes its highlight.
                list_->selected_row = -1;
                list_->selected_column = -1;
                if (old_row >= 0) cell_update(old_column, old_row);
                list_->selected_row = row;
                list_->selected_column = column;
                if (row >= 0) cell_update(column, row);
            }
        }

        const int32_t new_column = list_->selected_column;
        const int32_t new_row = list_->selected_row;
        // A press that changes the selection is only announced, never taken as a choice. The
        // second press of a double-click finds the cell already selected and so reaches the other
        // branch.
        if (new_column != old_column || new_row != old_row) {
            cell_selected(new_column, new_row, old_column, old_row);
        } else {
            gm_2d_point_type previous;
            mouse_previous_position_get(&previous);
            const bool same_point = previous.x == point->x && previous.y == point->y;
            if (!on_bar && list_->last_click_column >= 0 && new_column >= 0 && same_point &&
                ut_double_click_check_f(last_click_time_, when))
                chosen_send();
        }
    }
    ven_view_enclosure_class::mouse_down_f(point, modifiers, when);
    last_click_time_ = when;
    return 1;
}

// Each navigation key sets a candidate row, and the common part at the end selects it and
// announces a change. The result is 1 when the key was used, 0 when typed text matched no row.
uint8_t lvc_list_view_class::key(int32_t character, int32_t key_code, int32_t, int32_t when)
{
    const int32_t old_column = column_selected_get_f();
    const int32_t old_row = row_selected_get_f();
    int32_t candidate = old_row;
    const int32_t count = row_count_get_f();

    if (character == LVC_KEY_RETURN || character == LVC_KEY_ENTER) {
        chosen_send();
        return 1;
    }
    bool handled = false;
    if (character == LVC_KEY_DOWN) {
        // With nothing selected the candidate is -1, so Down goes to row 0; in an empty list it
        // stays at -1 and nothing is selected.
        if (candidate < count - 1) ++candidate;
        handled = true;
    } else if (character == LVC_KEY_UP) {
        if (candidate > 0) --candidate;
        handled = true;
    } else if (key_code == LVC_KEY_CODE_END) {
        candidate = count - 1;
        handled = true;
    } else if (key_code == LVC_KEY_CODE_HOME) {
        candidate = 0;
        handled = true;
    } else {
        // Type-ahead: keys in quick succession spell the start of a row's text. A key
        // that composed a character beyond ASCII types all of its UTF-8 bytes.
        const char* composed = ev_key_text_get();
        bool non_ascii = false;
        for (const char* c = composed; *c; ++c)
            if (uint8_t(*c) >= 0x80) non_ascii = true;
        const char single[2] = {char(character), 0};
        const char* typed = non_ascii ? composed : single;
        // A key that typed nothing is no part of a word.
        if (!*typed) return 0;
        // type_ahead_length_ is the index of the last byte, not a count. Typing "b" and soon after
        // "e" stores them at 0 and 1. The pause is tested only on a key's first byte, so the
        // further bytes of one character always stay together.
        for (const char* c = typed; *c; ++c) {
            // A time of 0 means no word is being typed (none yet, or the last key
            // matched nothing), even in the first half second of the clock.
            if (c == typed && (type_ahead_time_ == 0 || when - type_ahead_time_ > LVC_TYPE_AHEAD_TICKS))
                type_ahead_length_ = 0;
            else ++type_ahead_length_;
            // A word that would outgrow the buffer starts over with this byte, which leaves room
            // for the terminating zero.
            if (type_ahead_length_ > LVC_TYPE_AHEAD_SIZE - 1) type_ahead_length_ = 0;
            type_ahead_buffer_[type_ahead_length_] = *c;
            type_ahead_buffer_[type_ahead_length_ + 1] = 0;
        }
        type_ahead_time_ = 0;
        char text[LVC_TYPE_AHEAD_SIZE + 2];
        for (int32_t row = 0; row < count; ++row) {
            // Reads just as many bytes as were typed: after "be" the index is 1, so the size is 3
            // and "Berlin" arrives as "Be", which matches without regard to case. The first
            // matching row from the top wins.
            if (!row_string_get(row, text, type_ahead_length_ + 2)) continue;
            if (st_str_equal_ignore_case_f(text, type_ahead_buffer_)) {
                candidate = row;
                handled = true;
                type_ahead_time_ = when;
                break;
            }
        }
    }
    if (handled) {
        row_selected_set(candidate);
        const int32_t new_column = column_selected_get_f();
        const int32_t new_row = row_selected_get_f();
        if (new_column != old_column || new_row != old_row) cell_selected(new_column, new_row, old_column, old_row);
    }
    return handled ? 1 : 0;
}

// ---------------------------------------------------------------------------------
// The custom list

clv_custom_list_view::~clv_custom_list_view() = default;

bool clv_custom_list_view::custom_list_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                   int16_t bottom, int16_t right, int32_t rows, int32_t columns,
                                                   unsigned char has_horizontal_scroll_bar,
                                                   unsigned char has_vertical_scroll_bar)
{
    if (list_view_init_e(parent, id, top, left, bottom, right, rows, columns, has_horizontal_scroll_bar,
                         has_vertical_scroll_bar, -1))
        return true;
    // clv_custom_list_function gets only the list and finds the view to call through this pointer,
    // so it must be set before the first drawing.
    list_->user = this;
    list_->drawing = 1;
    return false;
}

void clv_custom_list_view::resize()
{
    // Asks for a redraw before the size changes, while the old bounds still hold; view_adjust asks
    // again for the new ones.
    if (visable_f()) touch(nullptr);
    lvc_list_view_class::resize();
    bounds_calc();
    view_adjust();
}

// Draws nothing, so cells stay blank unless a derived class supplies the drawing.
void clv_custom_list_view::cell_draw(int32_t, int32_t, gm_2d_rect_type*, unsigned char) {}

void clv_custom_list_view::cell_hilite(int32_t, int32_t, gm_2d_rect_type* rect, unsigned char)
{
    gm_2d_rect_hilite(rect);
}

void clv_custom_list_view::cell_definition_draw(int32_t column, int32_t row, gm_2d_rect_type* rect,
                                                unsigned char selected)
{
    // Replaces the text drawing of the plain list: nothing is cleared or highlighted here, so
    // cell_draw has to do both, using the selected flag it is given.
    clv_custom_list_function(1, selected, rect, column, row, 0, 0, list_);
}

void clv_custom_list_function(int16_t message, unsigned char selected, gm_2d_rect_type* cell_rectangle,
                              int32_t cell_column, int32_t cell_row, int16_t, int16_t, lvc_list_type* list)
{
    // Messages 1 and 2 are treated alike and both draw the cell; others are ignored.
    if (!list || (message != 1 && message != 2)) return;
    // If the owner is null or of another type the cast gives null, and the cell is left undrawn.
    auto* view = dynamic_cast<clv_custom_list_view*>(list->user);
    if (view) view->cell_draw(cell_column, cell_row, cell_rectangle, selected);
}
