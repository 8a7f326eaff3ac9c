// The time view's mouse edits: selecting with a rubber band, dragging the current frame
// marker and the selection's fades, moving the selected keys in time and stretching or
// squeezing them with the grow handle. Every drag follows the pointer with outlines in
// an inverting pen and changes the dance once, at the release, as one undoable command.
#include <algorithm>
#include <cfloat>

#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "de_dance_edit.h"
#include "deb_dance_enter_body.h"
#include "dn_dance.h"
#include "dsg_dance_selection_grid.h"
#include "dt_data.h"
#include "dw_dance_window.h"
#include "dwn_dance_window_notes.h"
#include "em_error_mgr.h"
#include "few_figure_editor_window.h"
#include "fnv_frame_number_view.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "tl_timeline_window.h"
#include "tv_time_view.h"
#include "ut_events.h"
#include "ut_utilities.h"
#include "vi_view_item.h"
#include "vw_view_window.h"

namespace {

// The view sets this size before it handles a click; tv_time_view_layout_get_f is described as
// taking its line height and ascent at the same size 9.
constexpr int16_t kTextSize = 9;
constexpr int16_t kModeCopy = 8;
// Used for outlines that follow the pointer. Drawing the same shape a second time in this mode
// removes it, so each tracked outline must be redrawn in exactly its old place before it changes.
constexpr int16_t kModeInvert = 10;
constexpr int16_t kModeHighlight = 50;
constexpr int16_t kPatternNormal = 1;
constexpr int16_t kPatternTracking = 4;
// Side in pixels of the square fade handles. It does not scale with the cell width, so with narrow
// columns a handle covers several frames.
constexpr int16_t kFadeHandle = 14;
// Width in pixels of the grow handle; its height follows the row instead.
constexpr int16_t kGrowHandle = 10;
// How long a press on the selection may rest before it counts as a drag.
constexpr int32_t kHoldTicks = 30;
// The rest of the dance, for the region a squeeze or stretch makes undoable.
constexpr int32_t kRestOfDance = 1000000;

// Undo names of the drags.
enum : int16_t { kCommandInsert = 59, kCommandMove = 166, kCommandSqueeze = 167, kCommandStretch = 168 };

// cursor_get_f returns these values and cursor_set hands them to gm_cursor_set unchanged, so they
// are cursor ids and cannot be renumbered freely.
enum : int16_t {
    kCursorArrow = 0,
    kCursorText = 1,
    kCursorPlus = 3,
    kCursorNoteResize = 1700,
    kCursorMove = 1701,
    kCursorGrow = 1702,
    kCursorFadeIn = 1703,
    kCursorFadeOut = 1704,
};

// Limits a coordinate before it is narrowed to 16 bits. Without the clamp a cell far outside the
// window would wrap to the other side: 40000 would turn into -25536, while here it becomes 32000
// and stays off the right edge.
int16_t s16(int32_t v) { return int16_t(std::clamp<int32_t>(v, -32000, 32000)); }

// Draws in whatever mode, pattern and line size are current, so the caller sets the pen first.
void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    gm_2d_move_to(s16(x1), s16(y1));
    gm_2d_line_to(s16(x2), s16(y2));
}

// Division that rounds down for negative values as well, for a positive b. One pixel left of the
// content gives floor_div(-1, 10) = -((1 + 9) / 10) = -1, whereas plain division would give 0 and
// count the pixel as part of the first visible column.
int32_t floor_div(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

} // namespace

// ---- geometry and hit zones ----

int32_t tv_time_view_class::column_at_f(const gm_2d_point_type* point)
{
    // Without a cell width there is nothing to divide by, so the first visible column stands for
    // any point.
    if (cell_width_ <= 0) return scroll_value_get_f(0);
    // With the scroll at 20 and columns 10 wide, a point 25 pixels into the content is column 22
    // and one pixel left of it is column 19. At scroll 0 the result can be negative, and it has no
    // upper limit; callers clamp it where they need to.
    return scroll_value_get_f(0) + floor_div(point->x - (bounds_.left + margin_left_), cell_width_);
}

// The counterpart of column_at_f for rows. The result is not checked against the row count, so a
// point in the header lines gives a row above the first visible one and a point under the last
// dancer gives a row that has no dancer.
int32_t tv_time_view_class::row_at_f(const gm_2d_point_type* point)
{
    if (cell_height_ <= 0) return scroll_value_get_f(1);
    return scroll_value_get_f(1) + floor_div(point->y - (bounds_.top + margin_top_), cell_height_);
}

bool tv_time_view_class::fades_editable_f()
{
    const int32_t document = document_get_f();
    if (document < 0) return false;
    // The search resumes behind the window found last, so the loop visits the document's figure
    // editors one by one until one of them edits ranges or a negative id ends it.
    for (int32_t w = vw_view_window_find_f(document, DW_KIND_FIGURE_EDITOR, VW_FIND_FROM_START, 1); w >= 0;
         w = vw_view_window_find_f(document, DW_KIND_FIGURE_EDITOR, w, 1)) {
        // The cast gives null when the window's object is missing or of another class, and such a
        // window is passed over.
        auto* editor = dynamic_cast<few_figure_editor_window*>(vw_view_window_obj_get_f(w));
        if (editor && editor->range_edit_on_f()) return true;
    }
    return false;
}

void tv_time_view_class::dance_selection_grow_rect_get(int32_t row, int32_t start, int32_t end,
                                                       gm_2d_rect_type* rect)
{
    gm_2d_rect_type r{};
    // An end before the start is treated as an empty range at the start, so the cell rectangle is
    // never asked for with its columns reversed.
    cell_range_rect_get(row, start, row, std::max(end, start), &r);
    // The cell rectangle is relative to the view; the offset by the view's bounds puts it into the
    // window coordinates that mouse points use.
    gm_2d_rect_offset(&r, bounds_.left, bounds_.top);
    // The handle stands just outside the range, against its right edge, so it does not cover the
    // cells that start a move. For an empty range it stands one pixel right of the insertion line.
    // It takes the middle half of the row: in a row 40 high it runs from 10 below the top to 10
    // above the bottom.
    const int32_t left = (start == end ? r.left : r.right) + (start == end ? 1 : 0);
    *rect = {s16(r.top + cell_height_ / 4), s16(left), s16(r.bottom - cell_height_ / 4), s16(left + kGrowHandle)};
}

void tv_time_view_class::fade_in_rect_get(int32_t row, int32_t frame, gm_2d_rect_type* rect)
{
    // The box begins at the left edge of the frame's column and extends to the right, into the
    // range between the two fades.
    const int32_t top = bounds_.top + row_top_get_f(row), left = bounds_.left + column_left_get_f(frame);
    *rect = {s16(top), s16(left), s16(top + kFadeHandle), s16(left + kFadeHandle)};
}

void tv_time_view_class::fade_out_rect_get(int32_t row, int32_t frame, gm_2d_rect_type* rect)
{
    // Here the left edge of the frame's column is the right side of the box, so the handle reaches
    // back towards the fade-in. When the fades are close together the two boxes can overlap, and
    // then the callers' order of testing decides.
    const int32_t top = bounds_.top + row_top_get_f(row), right = bounds_.left + column_left_get_f(frame);
    *rect = {s16(top), s16(right - kFadeHandle), s16(top + kFadeHandle), s16(right)};
}

bool tv_time_view_class::current_frame_rect_test_f(gm_2d_point_type* point)
{
    gm_2d_rect_type r{};
    current_frame_rect_get(current_frame_get_f(), &r);
    return gm_2d_point_in_rect(point, &r);
}

namespace {

// The row whose fade-in (or fade-out) handle holds the point, -1 for none.
int32_t fade_rect_test(tv_time_view_class* view, gm_2d_point_type* point, bool fade_in)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = view->selection_get_f();
    // Without active fades, or with no figure editor working on ranges, there are no handles to
    // hit, and a press there is left to the other zones.
    if (!selection || !dn_dance_selection_fade_in_out_active_f(selection) || !view->fades_editable_f()) return -1;
    const int32_t rows = view->row_count_get_f();
    // Row numbers serve directly as dancer ids when the selection is asked for its fades.
    for (int32_t row = 0; row < rows; ++row) {
        const int32_t frame = fade_in ? dn_dance_selection_fade_in_get_f(selection, row)
                                      : dn_dance_selection_fade_out_get_f(selection, row);
        // A row without this fade reports -1, which must not be turned into a rectangle.
        if (frame == -1) continue;
        gm_2d_rect_type r{};
        if (fade_in) view->fade_in_rect_get(row, frame, &r);
        else view->fade_out_rect_get(row, frame, &r);
        // The first matching row wins, so if handles overlap the upper dancer takes the press.
        if (gm_2d_point_in_rect(point, &r)) return row;
    }
    return -1;
}

} // namespace

int32_t tv_time_view_class::fade_in_rect_test_f(gm_2d_point_type* point) { return fade_rect_test(this, point, true); }

int32_t tv_time_view_class::fade_out_rect_test_f(gm_2d_point_type* point) { return fade_rect_test(this, point, false); }

int32_t tv_time_view_class::dance_selection_hit_test_f(gm_2d_point_type* point)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = selection_get_f();
    gm_2d_rect_type content{};
    content_rect_get(&content);
    // Cells that are scrolled out of the content still have rectangles, for example under the
    // names column. The test against the content keeps a press there from grabbing them.
    if (!selection || !gm_2d_point_in_rect(point, &content)) return -1;
    const int32_t rows = row_count_get_f();
    for (int32_t row = 0; row < rows; ++row) {
        int32_t s = 0, e = 0;
        // An empty range has no cells to take hold of. It can still be dragged by its grow handle,
        // which dance_selection_grow_rect_test_f tests without this condition.
        if (!dn_dance_selection_get_f(selection, row, &s, &e) || s >= e) continue;
        gm_2d_rect_type r{};
        cell_range_rect_get(row, s, row, e, &r);
        gm_2d_rect_offset(&r, bounds_.left, bounds_.top);
        if (gm_2d_point_in_rect(point, &r)) return row;
    }
    return -1;
}

int32_t tv_time_view_class::dance_selection_grow_rect_test_f(gm_2d_point_type* point)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = selection_get_f();
    gm_2d_rect_type content{};
    content_rect_get(&content);
    if (!selection || !gm_2d_point_in_rect(point, &content)) return -1;
    const int32_t rows = row_count_get_f();
    for (int32_t row = 0; row < rows; ++row) {
        int32_t s = 0, e = 0;
        // A range with s equal to e is kept here on purpose: dragging the handle of an insertion
        // point inserts frames in compress_expand_drag_end_f.
        if (!dn_dance_selection_get_f(selection, row, &s, &e)) continue;
        gm_2d_rect_type r{};
        dance_selection_grow_rect_get(row, s, e, &r);
        if (gm_2d_point_in_rect(point, &r)) return row;
    }
    return -1;
}

// ---- drawing what drags track ----

void tv_time_view_class::fade_marker_draw(int32_t row, int32_t frame, bool fade_in, int16_t w)
{
    gm_2d_rect_type r{};
    const int32_t top = bounds_.top + row_top_get_f(row);
    // The marker is a long stroke down the row at the fade's frame plus two sides of the small
    // handle. The insets grow with the pen width w. To remove a marker the same row, frame and w
    // must be given again, since a different width would cover other pixels.
    if (fade_in) {
        fade_in_rect_get(row, frame, &r);
        line(r.left + w, top + w, r.left + w, top + cell_height_ - 2 * w);
        line(r.right - w, top + w, r.right - w, r.bottom - w);
        line(r.right - w, r.bottom - w, r.left + 2 * w, r.bottom - w);
    } else {
        // The mirror image of the fade-in: the long stroke runs near the right side and the
        // handle's open sides lie to the left.
        fade_out_rect_get(row, frame, &r);
        line(r.right - 2 * w, top + w, r.right - 2 * w, top + cell_height_ - 2 * w);
        line(r.left - 2, top + w, r.left - 2, r.bottom - w);
        line(r.left + w - 2, r.bottom - w, r.right - 3 * w, r.bottom - w);
    }
}

void tv_time_view_class::dance_selection_draw_track(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    // The null check lets dance_selection_drag_end_f call this even when no tracking copy exists.
    if (!selection || cell_width_ <= 0) return;
    const int32_t window = vi_view_item_owner_window_id_get_f(this);
    vwc_view_window_class* owner = vw_view_window_obj_get_f(window);
    // The frame readout of the same window shows the tracked range as numbers while the drag goes
    // on; a window that has no such item is simply left without it.
    if (auto* readout = owner ? dynamic_cast<fnv_frame_number_view*>(owner->child_find_f(TL_ITEM_FRAME_READOUT)) : nullptr)
        readout->selection_draw(selection, -1);
    current_view_push_set();
    gm_2d_rect_type content{};
    content_rect_get(&content);
    // Keeps the outline out of the headers and the names column. The clip and the current view are
    // stacked, so they are popped below in the reverse order.
    gm_clip_push_set(&content);
    gm_mode_set(kModeInvert);
    gm_pattern_and_line_style_set(kPatternTracking);
    gm_line_size_set(1, 1);
    const int32_t rows = row_count_get_f();
    for (int32_t row = 0; row < rows; ++row) {
        int32_t s = 0, e = 0;
        if (!dn_dance_selection_get_f(selection, row, &s, &e)) continue;
        gm_2d_rect_type r{};
        cell_range_rect_get(row, s, row, std::max(e, s), &r);
        gm_2d_rect_offset(&r, bounds_.left, bounds_.top);
        // An empty range is tracked as one vertical line at its frame, because its rectangle has
        // no selected cells to surround.
        if (s >= e) line(r.left, r.top, r.left, r.bottom - 1);
        else gm_2d_rect_frame(&r);
    }
    // The pen is put back because later drawing would otherwise inherit the inverting mode and the
    // tracking pattern.
    gm_mode_set(kModeCopy);
    gm_pattern_and_line_style_set(kPatternNormal);
    gm_clip_pop();
    current_view_pop();
}

// ---- the following loop ----

bool tv_time_view_class::drag_autoscroll_f(gm_2d_point_type* point)
{
    gm_2d_rect_type content{};
    content_rect_get(&content);
    int32_t dx = 0;
    // Only the horizontal position counts. Scrolling right is not limited here, while scrolling
    // left stops at column 0.
    if (point->x > content.right) dx = 1;
    else if (point->x < content.left && scroll_value_get_f(0) > 0) dx = -1;
    if (dx == 0) return false;
    // A drag may have left an inverting or highlighting mode set, and cells painted during the
    // scroll must not be combined with what is already on the screen.
    gm_mode_set(kModeCopy);
    // Axis 0 is the column axis, as in scroll_value_get_f(0); axis 1 is the rows.
    vi_item_scroll_value_add_f(this, 0, dx);
    vi_view_item_scroll(this);
    return true;
}

void tv_time_view_class::drag_follow(gm_2d_point_type* point, void (tv_time_view_class::*step)(gm_2d_point_type*),
                                     void (tv_time_view_class::*end)(gm_2d_point_type*))
{
    // The first step runs at the point passed in, before any waiting, so a movement made while the
    // press was still being judged is not lost.
    gm_2d_point_type last = *point, now = *point;
    current_view_push_set();
    (this->*step)(&now);
    current_view_pop();
    // Runs one step for each reported change of the pointer and ends when the wait returns false
    // at the release. `now` then holds the point given to the end function, which is called
    // exactly once.
    while (gm_mouse_change_wait(&last, &now)) {
        // Anything drawn meanwhile may have left another port current.
        current_view_push_set();
        (this->*step)(&now);
        current_view_pop();
        last = now;
    }
    current_view_push_set();
    (this->*end)(&now);
    current_view_pop();
}

// ---- the current frame ----

void tv_time_view_class::current_frame_drag_start_f()
{
    // -1 can never equal the clamped column in current_frame_drag_f, so the first step always sets
    // the frame, even if the pointer is still in its old column.
    drag_last = -1;
    drag_origin = current_frame_get_f();
}

void tv_time_view_class::current_frame_drag_f(gm_2d_point_type* point)
{
    // Scrolling comes before the column is read, because column_at_f depends on the scroll value:
    // a pointer held outside the content then reaches one more column with each step.
    drag_autoscroll_f(point);
    const int32_t column = std::max<int32_t>(0, column_at_f(point));
    // Small movements inside one column do not make the dance windows redraw.
    if (column == drag_last) return;
    drag_last = column;
    dw_dance_window_current_frame_set_all(vi_view_item_owner_window_id_get_f(this), column);
}

void tv_time_view_class::current_frame_drag_end_f(gm_2d_point_type* point)
{
    const int32_t window = vi_view_item_owner_window_id_get_f(this);
    // Taken from the release point instead of drag_last, since the pointer may have changed column
    // after the last step.
    const int32_t frame = std::max<int32_t>(0, column_at_f(point));
    tl_time_line_current_frame_set(window, frame);
    // The window's own timeline was set by the line above, so it is left out here and does not get
    // the frame twice.
    dw_dance_window_current_frame_set_all_except(window, frame);
    drag_last = -1;
}

// ---- fades ----

namespace {

// A fade-in stays before the fade-out and inside the selection; a fade-out after the
// fade-in and inside it too.
int32_t fade_limit(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t row, int32_t column, bool fade_in)
{
    if (fade_in) {
        // With fades at 10 and 20 and a selection from 5 to 30, dragging the fade-in to 25 stops
        // at 19 and dragging it to 2 stops at 5. The selection's bound is applied last and so wins
        // if the two conflict. That bound belongs to the selection as a whole, not to the row.
        column = std::min(column, dn_dance_selection_fade_out_get_f(selection, row) - 1);
        return std::max(column, dn_dance_selection_start_get_f(selection));
    }
    // With the same numbers, dragging the fade-out to 8 stops at 11 and dragging it to 40 stops at
    // 30.
    column = std::max(column, dn_dance_selection_fade_in_get_f(selection, row) + 1);
    return std::min(column, dn_dance_selection_end_get_f(selection));
}

} // namespace

// Called after fade_in_rect_test_f has found a handle, which guarantees the selection that is read
// here without a check. drag_origin keeps the old frame, because fade_drag_end needs it to remove
// the old highlight marker.
void tv_time_view_class::fade_in_drag_start_f(gm_2d_point_type* point)
{
    drag_row = row_at_f(point);
    drag_last = -1;
    drag_origin = dn_dance_selection_fade_in_get_f(selection_get_f(), drag_row);
}

void tv_time_view_class::fade_out_drag_start_f(gm_2d_point_type* point)
{
    drag_row = row_at_f(point);
    // -1 tells fade_step that no tracked marker is on the screen yet, so its first call draws
    // without removing one.
    drag_last = -1;
    drag_origin = dn_dance_selection_fade_out_get_f(selection_get_f(), drag_row);
}

namespace {

void fade_step(tv_time_view_class* view, gm_2d_point_type* point, bool fade_in)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = view->selection_get_f();
    int32_t column = view->column_at_f(point);
    // A quick exit when the pointer is still in the column tracked last; the test is repeated
    // after limiting.
    if (!selection || column == view->drag_last) return;
    column = fade_limit(selection, view->drag_row, column, fade_in);
    // Beyond a limit different columns give the same frame: if the limit is 19, moving from 25 to
    // 26 changes nothing, and the marker is not redrawn.
    if (column == view->drag_last) return;
    gm_mode_set(kModeHighlight);
    gm_pattern_and_line_style_set(kPatternTracking);
    gm_line_size_set(1, 1);
    // Removes the marker at the last frame and draws the one at the new frame. drag_last must be
    // updated only afterwards, since it tells where the marker on the screen stands.
    view->fade_marker_track(view->drag_last, column, fade_in);
    view->drag_last = column;
    gm_mode_set(kModeCopy);
    gm_pattern_and_line_style_set(kPatternNormal);
}

} // namespace

// Expects the caller to have set the highlight mode, the tracking pattern and a line size of 1,
// both for drawing and for removing. The row comes from drag_row, which the drag's start has set.
void tv_time_view_class::fade_marker_track(int32_t removed, int32_t drawn, bool fade_in)
{
    gm_2d_rect_type content{};
    content_rect_get(&content);
    gm_clip_push_set(&content);
    if (removed != -1) fade_marker_draw(drag_row, removed, fade_in, 1);
    if (drawn != -1) fade_marker_draw(drag_row, drawn, fade_in, 1);
    gm_clip_pop();
}

void tv_time_view_class::fade_in_drag_f(gm_2d_point_type* point) { fade_step(this, point, true); }
void tv_time_view_class::fade_out_drag_f(gm_2d_point_type* point) { fade_step(this, point, false); }

void tv_time_view_class::fade_drag_end(gm_2d_point_type* point, bool fade_in)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = selection_get_f();
    if (!selection) return;
    gm_mode_set(kModeHighlight);
    gm_pattern_and_line_style_set(kPatternTracking);
    gm_line_size_set(1, 1);
    // The thin tracked marker has to go first, with the same pen it was drawn with, before the pen
    // changes to the highlight's width.
    fade_marker_track(drag_last, -1, fade_in);
    // Limited in the same way as during the drag, so the stored frame obeys the same bounds as the
    // marker the user followed.
    const int32_t frame = fade_limit(selection, drag_row, column_at_f(point), fade_in);
    // The highlight's marker moves from where the drag began to the new frame.
    const int16_t w = selection_rect_frame_width_get_f();
    gm_pattern_and_line_style_set(kPatternNormal);
    gm_line_size_set(w, w);
    gm_2d_rect_type content{};
    content_rect_get(&content);
    gm_clip_push_set(&content);
    // The first call removes the highlight's marker at the old frame and the second draws it at
    // the new one. If the fade ends where it began, the two calls cancel and the highlight stays
    // as it was.
    fade_marker_draw(drag_row, drag_origin, fade_in, w);
    fade_marker_draw(drag_row, frame, fade_in, w);
    gm_clip_pop();
    gm_mode_set(kModeCopy);
    gm_pattern_and_line_style_set(kPatternNormal);
    gm_line_size_set(1, 1);
    // Stores the fade in the selection. The dance itself is not changed, so no undo data is made
    // and edit_end is not called.
    if (fade_in) dn_dance_selection_fade_in_set(selection, drag_row, frame);
    else dn_dance_selection_fade_out_set(selection, drag_row, frame);
    drag_last = -1;
}

void tv_time_view_class::fade_in_drag_end_f(gm_2d_point_type* point) { fade_drag_end(point, true); }
void tv_time_view_class::fade_out_drag_end_f(gm_2d_point_type* point) { fade_drag_end(point, false); }

// ---- move and grow ----

bool tv_time_view_class::dance_selection_drag_start_f(gm_2d_point_type* point)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = selection_get_f();
    if (!selection) return false;
    drag_origin = column_at_f(point);
    // Disposes of a copy that an earlier drag may have left, since the view owns
    // tracking_selection and holds one at a time.
    if (tracking_selection) dn_dance_selection_dispose(tracking_selection);
    // The drag changes this copy only. The real selection keeps its old range until the release,
    // when the edit needs it to find the keys.
    tracking_selection = dt_data_duplicate_f(selection);
    // Nothing has been drawn at this point, so a failed copy leaves no outline behind and the
    // press can be handled as a plain click.
    if (!tracking_selection) return false;
    drag_offset = 0;
    dance_selection_draw_track(tracking_selection);
    // Limits how far the range may move. ids_adjust_drag_f uses these values; the grow drag has
    // its own checks and does not read them.
    de_dance_edit_ids_adjust_limits_get_f(document_get_f(), selection, &move_limit_low, &move_limit_high, nullptr);
    return true;
}

void tv_time_view_class::ids_adjust_drag_f(gm_2d_point_type* point)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = selection_get_f();
    if (!selection || !tracking_selection) return;
    // The distance from the column of the press, not from the last step, so the range returns
    // exactly to its place when the pointer does.
    int32_t d = column_at_f(point) - drag_origin;
    const int32_t s = dn_dance_selection_start_get_f(selection), e = dn_dance_selection_end_get_f(selection);
    // For a selection from 10 to 20 with limits 5 and 40, a drag by -8 is cut to -5 and one by 25
    // is cut to 20. The upper limit is tested last and wins if both apply.
    if (s + d <= move_limit_low) d = move_limit_low - s;
    if (e + d > move_limit_high) d = move_limit_high - e;
    if (d == drag_offset) return;
    // The outline must be removed before the copy moves, because the second drawing has to hit the
    // same pixels as the first.
    dance_selection_draw_track(tracking_selection);
    // The copy already stands at drag_offset, so it moves by the difference alone: going from 3 to
    // 5 moves it by 2.
    dn_dance_selection_move(tracking_selection, d - drag_offset);
    dance_selection_draw_track(tracking_selection);
    drag_offset = d;
}

// The release point is not used. The keys move by the offset of the last step, which is the place
// the outline showed.
void tv_time_view_class::ids_adjust_drag_end_f(gm_2d_point_type*)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = selection_get_f();
    const int32_t document = document_get_f();
    // Stays true even if the edit below fails, so the windows are redrawn in that case too.
    const bool changed = selection && drag_offset != 0;
    if (changed) {
        de_dance_edit_undo_data_set(document, selection, nullptr);
        // The old and the new place together are what undo restores.
        DS_DANCE_SELECTION_TYPE_STRUCT** region = dt_data_duplicate_f(selection);
        if (region) {
            const int32_t size = dn_dance_selection_size_get_f(region);
            // A selection from 10 to 20 moved by 3 needs the region 10 to 23. Moved by -4 it needs
            // 6 to 20, so the region's start moves back first and its size then grows from 10 to
            // 14.
            if (drag_offset < 0) dn_dance_selection_move(region, drag_offset);
            dn_dance_selection_size_set(region, size + std::abs(drag_offset));
            // The region is made undoable before the keys move, and the move runs only if that
            // raised no error. These functions return true on failure, and the command gets its
            // name only after both have succeeded.
            if (!de_dance_selection_undoable_make_e(document, region, nullptr) && !em_error_occurred_f() &&
                !de_dance_edit_ids_adjust_e(document, selection, drag_offset, nullptr))
                dc_document_command_set(document, kCommandMove);
            dn_dance_selection_dispose(region);
        }
    }
    dance_selection_drag_end_f(changed);
}

namespace {

// The factor that makes the first range s..e last e + d - s frames.
double grow_factor(int32_t s, int32_t e, int32_t d)
{
    // An empty range has no ratio. DBL_MAX stands for growing out of nothing; being above 1 it
    // skips the squeeze check in compress_expand_drag_f.
    if (e == s) return d == 0 ? 1.0 : DBL_MAX;
    // For a range from 10 to 20, a drag by 5 gives 1.5 and a drag by -5 gives 0.5.
    return double(e + d - s) / double(e - s);
}

} // namespace

void tv_time_view_class::compress_expand_drag_f(gm_2d_point_type* point)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = selection_get_f();
    if (!selection || !tracking_selection) return;
    gm_2d_rect_type content{};
    content_rect_get(&content);
    // The outline is taken off before the scroll and drawn again after it. Otherwise it would stay
    // at the old scroll position, and the next removal would draw a stray outline instead. If
    // nothing scrolls, the two drawings cancel.
    if (point->x > content.right || point->x < content.left) {
        dance_selection_draw_track(tracking_selection);
        drag_autoscroll_f(point);
        dance_selection_draw_track(tracking_selection);
    }
    int32_t d = column_at_f(point) - drag_origin;
    const int32_t s = dn_dance_selection_start_get_f(selection), e = dn_dance_selection_end_get_f(selection);
    // The end may come back to the start but not pass it: for 10 to 20, a drag by -15 is held at
    // -10, which leaves a size of 0.
    if (e + d - s < 0) d = s - e;
    if (d == drag_offset) return;
    const double f = grow_factor(s, e, d);
    // A squeeze that the dance cannot take is ignored, and the outline stays at the last accepted
    // size. drag_offset stays with it, so the release applies that size.
    if (f < 1.0 && !de_dance_edit_compress_check_f(document_get_f(), selection, f, nullptr)) return;
    dance_selection_draw_track(tracking_selection);
    // The size is set outright from the original range, so unlike the move it does not depend on
    // the previous step.
    dn_dance_selection_size_set(tracking_selection, e + d - s);
    dance_selection_draw_track(tracking_selection);
    drag_offset = d;
}

// As with the move, the release point is ignored and the last accepted drag_offset is applied.
void tv_time_view_class::compress_expand_drag_end_f(gm_2d_point_type*)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = selection_get_f();
    const int32_t document = document_get_f();
    const bool changed = selection && drag_offset != 0;
    if (changed) {
        const int32_t s = dn_dance_selection_start_get_f(selection), e = dn_dance_selection_end_get_f(selection);
        // Dragging the handle of an insertion point inserts frames. drag_offset is positive here,
        // because the drag does not let the end go before the start and an offset of 0 counts as
        // no change.
        if (s == e) {
            if (!de_dance_edit_insert_f(document, selection, drag_offset, nullptr))
                dc_document_command_set(document, kCommandInsert);
        } else {
            de_dance_edit_undo_data_set(document, selection, nullptr);
            const double f = grow_factor(s, e, drag_offset);
            DS_DANCE_SELECTION_TYPE_STRUCT** region = dt_data_duplicate_f(selection);
            if (region) {
                // The region keeps the selection's start but reaches far past its end, so undo
                // covers the frames behind the stretched range and not just the range itself.
                dn_dance_selection_size_set(region, kRestOfDance);
                if (!de_dance_selection_undoable_make_e(document, region, nullptr) && !em_error_occurred_f() &&
                    !de_dance_edit_compress_expand_e(document, selection, f, nullptr))
                    dc_document_command_set(document, f < 1.0 ? kCommandSqueeze : kCommandStretch);
                dn_dance_selection_dispose(region);
            }
        }
    }
    dance_selection_drag_end_f(changed);
}

void tv_time_view_class::dance_selection_drag_end_f(bool changed)
{
    // After an edit the view is invalidated and repainted, which also clears the outline. Without
    // one the outline is still on the screen and has to be drawn once more to remove it, which
    // needs the copy, so it is disposed of afterwards.
    if (changed) edit_end();
    else dance_selection_draw_track(tracking_selection);
    if (tracking_selection) dn_dance_selection_dispose(tracking_selection);
    tracking_selection = nullptr;
    drag_offset = 0;
}

// ---- after a selection change and after an edit ----

void tv_time_view_class::selection_change(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    // Runs before the test for an empty selection, because losing the selection also changes which
    // commands apply.
    cm_commands_enable_handle();
    // An empty selection is not passed to the other windows and leaves the current frame alone.
    if (!selection || dn_dance_selection_count_get_f(selection) == 0) return;
    const int32_t window = vi_view_item_owner_window_id_get_f(this);
    dw_dance_windows_selection_synchonize(document_get_f(), window, selection, -1);
    const int32_t size = dn_dance_selection_size_get_f(selection);
    const int32_t start = dn_dance_selection_start_get_f(selection);
    // An insertion point or a single frame takes the current frame to its start.
    int32_t frame = start;
    if (size > 1) {
        // A longer range moves the frame only while a figure editor works on ranges:
        // to the middle of the fades, or of the range.
        if (!fades_editable_f()) return;
        if (dn_dance_selection_fade_in_out_active_f(selection)) {
            // The first selected dancer's fades stand for the whole selection. With fades at 10
            // and 20 the frame becomes 10 + 10 / 2 = 15.
            const int32_t dancer = dn_dance_selection_dancer_id_get_f(selection, 0);
            const int32_t in = dn_dance_selection_fade_in_get_f(selection, dancer);
            frame = in + (dn_dance_selection_fade_out_get_f(selection, dancer) - in) / 2;
        } else {
            // A range that starts at 10 and is 20 frames long gives frame 20.
            frame = start + size / 2;
        }
    }
    dw_dance_window_current_frame_set_all(window, frame);
}

void tv_time_view_class::edit_end()
{
    const int32_t window = vi_view_item_owner_window_id_get_f(this);
    const int32_t document = document_get_f();
    touch(nullptr);
    vw_view_window_selection_changed(window);
    // The view has been refreshed by now; what follows needs a document.
    if (document < 0) return;
    dc_document_changed_set(document);
    cm_commands_enable_handle();
    // The frame count is brought up to date before the windows are told to update, since a move,
    // an insertion or a stretch can change the length of the dance.
    de_dance_edit_number_of_frames_update_f(document);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = selection_get_f();
    dn_dance_windows_update(document, -1, selection, selection, -1);
}

// ---- the click and the cursor ----

bool tv_time_view_class::drag_zones_f(gm_2d_point_type* point, gm_2d_point_type* moved, int32_t when)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = selection_get_f();
    // The order of the tests sets the priority. The fade handles lie on the selected cells, so
    // they must be tested before the selection's body or every press on them would start a move.
    if (current_frame_rect_test_f(point)) {
        current_frame_drag_start_f();
        // The zone is chosen by the point of the press, but the drag begins at `moved`, where the
        // pointer had got to by the time the press counted as a drag.
        drag_follow(moved, &tv_time_view_class::current_frame_drag_f, &tv_time_view_class::current_frame_drag_end_f);
        return true;
    }
    if (fade_in_rect_test_f(point) >= 0) {
        fade_in_drag_start_f(point);
        drag_follow(moved, &tv_time_view_class::fade_in_drag_f, &tv_time_view_class::fade_in_drag_end_f);
        return true;
    }
    if (fade_out_rect_test_f(point) >= 0) {
        fade_out_drag_start_f(point);
        drag_follow(moved, &tv_time_view_class::fade_out_drag_f, &tv_time_view_class::fade_out_drag_end_f);
        return true;
    }
    if (dance_selection_hit_test_f(point) >= 0) {
        // The time is stored here because click_f returns straight after a drag and does not reach
        // the place where it stores it itself.
        dn_dance_selection_last_click_set(selection, when);
        // Returning false sends the press back to click_f, which then treats it as an ordinary
        // click.
        if (!dance_selection_drag_start_f(point)) return false;
        drag_follow(moved, &tv_time_view_class::ids_adjust_drag_f, &tv_time_view_class::ids_adjust_drag_end_f);
        return true;
    }
    if (dance_selection_grow_rect_test_f(point) >= 0) {
        dn_dance_selection_last_click_set(selection, when);
        if (!dance_selection_drag_start_f(point)) return false;
        drag_follow(moved, &tv_time_view_class::compress_expand_drag_f,
                    &tv_time_view_class::compress_expand_drag_end_f);
        return true;
    }
    return false;
}

uint8_t tv_time_view_class::click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (!visable_get_f() || !enable_get_f()) return 0;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = selection_get_f();
    const int32_t window = vi_view_item_owner_window_id_get_f(this);
    const int32_t document = document_get_f();
    if (!selection || document < 0) return 0;
    // From here on each way out must pop the view again, including the early returns below.
    current_view_push_set();
    gm_text_size_set(kTextSize);
    if (notes_menu_do_f(point, modifiers)) {
        current_view_pop();
        return 1;
    }
    const bool shift = ut_shift_key_down_check_f(modifiers);
    // A press on the selection that neither lets go at once nor is a double click starts
    // a drag of what it is on.
    if (dn_dance_selection_count_get_f(selection) > 0 &&
        !ut_double_click_check_f(dn_dance_selection_last_click_get_f(selection), when) && !shift) {
        gm_2d_point_type moved = *point;
        // A result of 2 is the quick release, which goes on to the click handling below. For other
        // results the zones are tried, and a press outside all of them also goes on as a click.
        if (gm_mouse_still_down_and_not_moved_and_not_too_much_time_f(point, &moved, 1, 1, kHoldTicks) != 2 &&
            drag_zones_f(point, &moved, when)) {
            current_view_pop();
            return 1;
        }
    }
    uint8_t handled = 1;
    // The resize box is tried first. If it does not take the press, note_click_f runs even when
    // the press is not on a note, because a press elsewhere is what ends a note edit.
    if (note_frame_resize_f(point) || note_click_f(point, modifiers)) {
        // A note took the click: the selection gives way to the edit.
        dance_selection_draw_hiliting(selection);
        // Cleared after the highlight has been drawn away, since that drawing reads the ranges
        // from the selection.
        dn_dance_selection_clear(selection);
        cm_commands_enable_handle();
        touch(nullptr);
    } else {
        // The first dancer and the time of the last click are read before the click changes the
        // selection. The double click test below compares against them.
        const int32_t first_before =
            dn_dance_selection_count_get_f(selection) > 0 ? dn_dance_selection_dancer_id_get_f(selection, 0) : -1;
        const int32_t click_before = dn_dance_selection_last_click_get_f(selection);
        gm_2d_rect_type content{};
        content_rect_get(&content);
        // Gives the shared selection code the cell size and the content's top left corner, so that
        // it can turn points into rows and frames.
        const DSG_GRID_TYPE grid{cell_width_, cell_height_, content.left, content.top};
        if (ds_dance_selection_click_f(this, selection, point, &grid, &content, shift, nullptr)) {
            touch(nullptr);
            vw_view_window_selection_changed(window);
            selection_change(selection);
        }
        if (dn_dance_selection_count_get_f(selection) > 0) {
            // A second quick click opens the body entry only if the first selected dancer is still
            // the same. Two quick clicks on different dancers remain two selections.
            if (dn_dance_selection_dancer_id_get_f(selection, 0) == first_before &&
                ut_double_click_check_f(click_before, when)) {
                dn_dance_enter_body_e(document, window, selection, false, true);
                // Read again because the body entry works on the window's selection, and the time
                // is stored in it just below.
                selection = selection_get_f();
            }
            dn_dance_selection_last_click_set(selection, when);
        }
    }
    current_view_pop();
    return handled;
}

void tv_time_view_class::cursor_set(gm_2d_point_type* point, int32_t, int32_t)
{
    gm_cursor_set(cursor_get_f(point), 0, 0);
}

int16_t tv_time_view_class::cursor_get_f(gm_2d_point_type* point)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = selection_get_f();
    if (selection && dn_dance_selection_count_get_f(selection) > 0) {
        // The fade handles come first, as in drag_zones_f, since they lie on cells that would
        // otherwise show the move cursor.
        if (fade_in_rect_test_f(point) >= 0) return kCursorFadeIn;
        if (fade_out_rect_test_f(point) >= 0) return kCursorFadeOut;
    }
    if (dance_selection_grow_rect_test_f(point) >= 0) return kCursorGrow;
    if (dance_selection_hit_test_f(point) >= 0) return kCursorMove;
    gm_2d_rect_type content{};
    content_rect_get(&content);
    const TV_TIME_VIEW_TYPE* s = settings_f();
    // This also protects the division by the cell height below, and the point being inside the
    // content keeps its operands from going negative.
    if (!s || !gm_2d_point_in_rect(point, &content) || cell_height_ <= 0) return kCursorArrow;
    const int32_t rows = row_count_get_f();
    const int32_t row = scroll_value_get_f(1) + (point->y - content.top) / cell_height_;
    if (row > rows) return kCursorArrow;
    // Asked before the general rules, so the edited note's own box and grow box decide the cursor
    // there; -1 lets the rules below apply.
    const int16_t note_cursor = note_cursor_get_f(point);
    if (note_cursor >= 0) return note_cursor;
    // The text cursor over the notes strips and on the lines between rows.
    const int32_t dy = (point->y - content.top) % cell_height_;
    // In rows 100 high with a note height of 24, the text cursor shows from 70 pixels below the
    // row's top down to its end, and on the first two pixels of a row. The second case also holds
    // for the line under the last dancer, where row equals rows.
    if ((point->y > content.top && dy >= cell_height_ - s->note_height - 6 && row < rows) || dy <= 1)
        return kCursorText;
    return row == rows ? kCursorArrow : kCursorPlus;
}

// ---- the frame around the note being edited ----

void tv_time_view_text_frame_grow_rect_get(const gm_2d_rect_type* rect, gm_2d_rect_type* grow)
{
    // The frame is the box grown by 1 on every side and 3 more on the right.
    const int32_t right = rect->right + 4, bottom = rect->bottom + 1;
    *grow = {s16(bottom - 5), s16(right - 4), s16(bottom + 1), s16(right + 2)};
}

bool tv_time_view_text_frame_do(const gm_2d_rect_type* rect, int16_t mode, const gm_2d_point_type* point)
{
    // A box with top 10, left 20, bottom 40 and right 80 gets the frame 9, 19, 41, 84, and its
    // grow box is 36, 80, 42, 86.
    gm_2d_rect_type frame{s16(rect->top - 1), s16(rect->left - 1), s16(rect->bottom + 1), s16(rect->right + 4)};
    gm_2d_rect_type grow{};
    tv_time_view_text_frame_grow_rect_get(rect, &grow);
    bool result = false;
    switch (mode) {
    case 0:
        // The frame and the filled grow box are both inverted, so a second call with the same
        // rectangle removes them. If the note's box changes, this has to be called with the old
        // box first.
        gm_mode_set(kModeInvert);
        gm_pattern_and_line_style_set(kPatternTracking);
        gm_2d_rect_frame(&frame);
        gm_pattern_and_line_style_set(kPatternNormal);
        gm_2d_rect_fill(&grow);
        break;
    case 7:
        // Returns at once, so a hit test leaves the pen as it was; a null point counts as a miss.
        // The cast is needed because gm_2d_point_in_rect takes a pointer that is not const.
        return point && gm_2d_point_in_rect(const_cast<gm_2d_point_type*>(point), &grow);
    case 12:
        // The area is invalidated in the view that is current, so the caller must have made the
        // right view current; with none current nothing happens.
        if (ve_view_class* item = ve_view_class::current_view_get_f()) {
            gm_2d_rect_type area{s16(frame.top - 1), s16(frame.left - 1), s16(frame.bottom + 1), s16(frame.right + 1)};
            item->touch(&area);
        }
        break;
    default:
        break;
    }
    gm_mode_set(kModeCopy);
    gm_pattern_and_line_style_set(kPatternNormal);
    return result;
}

bool tv_time_view_class::edited_note_rect_get_f(gm_2d_rect_type* rect)
{
    const int32_t window = vi_view_item_owner_window_id_get_f(this);
    DS_DANCE_SELECTION_TYPE_STRUCT** at = dw_dance_window_text_selection_hnld_get_f(window);
    // Both the edit and the selection that tells its place are needed. On false the rectangle is
    // left as the caller passed it.
    if (!dw_dance_window_text_edit_hndl_get_f(window) || !at) return false;
    tv_time_view_notes_rect_get(this, at, dw_dance_window_text_data_hndl_get_f(window), rect);
    return true;
}

int16_t tv_time_view_class::note_cursor_get_f(gm_2d_point_type* point)
{
    gm_2d_rect_type box{};
    if (!edited_note_rect_get_f(&box)) return -1;
    // The grow box starts at the right edge of the note's box, so it is tested separately and wins
    // over the text cursor.
    if (tv_time_view_text_frame_do(&box, 7, point)) return kCursorNoteResize;
    if (gm_2d_point_in_rect(point, &box)) return kCursorText;
    return -1;
}
