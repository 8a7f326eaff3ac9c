/*
 * Turns mouse presses on a dancer-by-frame grid into a dance selection and draws that selection
 * back over the grid. A press fixes an anchor cell; each later mouse cell rebuilds a working
 * selection between the two, which is copied into the caller's selection before a scroll and at
 * the end. Drawing inverts pixels, so a frame is erased by drawing the same selection again with
 * the same geometry and scroll values. Rows are dancer indexes, frame ranges have an exclusive
 * end, and a range with equal start and end is an insertion point.
 */
#include "dsg_dance_selection_grid.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dn_dance.h"
#include "dr_dancer.h"
#include "dw_dance_window.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "ky_key_frame.h"
#include "ve_view.h"
#include "vi_view_item.h"
#include "vw_view_window.h"
#include "vwo_view_window_old.h"

namespace {

constexpr int16_t kModeHighlight = 50;
constexpr int16_t kModeCopy = 8;
constexpr int16_t kStyleCondensed = 32;

int32_t document_of(ve_view_class* item)
{
    return vw_view_window_document_id_get_f(vi_view_item_owner_window_id_get_f(item));
}

// Positions are computed in 32 bits and can leave the int16_t range on a large dance. Clamping
// keeps them on the correct side: 40000 becomes 32000, where a plain cast would wrap to -25536.
int16_t clamp16(int32_t v)
{
    return int16_t(std::clamp<int32_t>(v, -32000, 32000));
}

// The rebuilt working selection for the rows between the anchor and r.
void rebuild(DS_DANCE_SELECTION_TYPE_STRUCT** work, int32_t document, int32_t anchor_frame, int32_t anchor_row,
             int32_t f, int32_t r, bool whole_rows, bool whole_columns)
{
    // The working selection is emptied and refilled on every change, so rows and frames the drag
    // has moved back from drop out.
    dn_dance_selection_clear(work);
    const int32_t count = dn_dancer_count_get_f(document);
    int32_t first = std::min(anchor_row, r), last = std::max(anchor_row, r);
    // Whole rows replace the anchor and mouse rows by all dancers. With no dancers last is -1 and
    // the loop below does not run.
    if (whole_rows) first = 0, last = count - 1;
    // Insert from the last row so that the first row ends as the first entry.
    for (int32_t row = last; row >= first; --row) {
        if (row < 0 || row >= count) continue;
        // The end is exclusive and either side may be the anchor: anchor 7 and mouse frame 4 give
        // start 4, end 7, which covers frames 4 to 6. Equal values give an insertion point.
        int32_t start = std::min(anchor_frame, f), end = std::max(anchor_frame, f);
        // With whole columns alone every row ends at its own dancer's last key frame, plus one for
        // the exclusive end, so rows can differ in length. With whole rows as well, one end taken
        // from the dance serves them all.
        if (whole_columns) {
            start = 0;
            end = whole_rows ? dn_dance_last_key_frame_get_f(document)
                             : ky_key_frame_last_get_f(dn_dancer_hndl_indexed_get_f(document, row)) + 1;
            if (end < 0) end = 0;
        }
        dn_dance_selection_insert_e(work, row, start, end);
    }
}

} // namespace

DS_DANCE_SELECTION_TYPE_STRUCT** ds_dance_selection_get_f(int32_t window)
{
    DW_DANCE_WINDOW_DATA_TYPE* data = dw_dance_window_data_hndl_get_f(window);
    return data ? data->dance_selection : nullptr;
}

void ds_dance_selection_window_function_selection_size_get(vwc_view_window_class* window, void* parameter)
{
    // A window that is no dance window, or has no data or selection, still writes 0, so the caller
    // reads a defined size whenever it passed a block.
    auto* block = static_cast<VW_FUNCTION_PARAMETER_TYPE*>(parameter);
    if (!block) return;
    auto* dance_window = dynamic_cast<dwc_dance_window_class*>(window);
    DW_DANCE_WINDOW_DATA_TYPE* data = dance_window ? dance_window->dance_window_data_get_f() : nullptr;
    block->selection_size.size =
        data && data->dance_selection ? dn_dance_selection_size_get_f(data->dance_selection) : 0;
}

bool ds_dance_selection_click_f(ve_view_class* item, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                gm_2d_point_type* point, const DSG_GRID_TYPE* grid, gm_2d_rect_type* bounds,
                                bool extend, gm_2d_rect_type* label)
{
    // The loop divides by both cell sizes, so they must be positive. A refused press counts as no
    // change.
    if (!item || !selection || !grid || grid->frame_width <= 0 || grid->row_height <= 0) return false;
    // The drag builds its block apart from the caller's selection, which is still needed on the
    // first pass to find the extend anchor and to erase the frame on screen. It is disposed before
    // the final return.
    DS_DANCE_SELECTION_TYPE_STRUCT** work = dn_dance_selection_create_f();
    if (!work) return false;
    const int32_t document = document_of(item);
    const int16_t w = grid->frame_width, h = grid->row_height, x0 = grid->frames_left, y0 = grid->rows_top;
    bool first = true, whole_columns = false, whole_rows = false, entered = false, changed = false;
    int32_t last_frame = -1, last_row = -1, anchor_frame = 0, anchor_row = 0;
    int32_t scroll_h = vi_item_scroll_value_get_f(item, 0), scroll_v = vi_item_scroll_value_get_f(item, 1);
    gm_2d_point_type p = *point;
    // One pass per poll while the button is held, and a last one at the release point,
    // so that a quick click ends the same way as a press held without moving.
    bool releasing = false;
    for (;;) {
        int32_t dx = 0, dy = 0;
        if (p.x > bounds->right) dx = 1;
        if (p.y > bounds->bottom) dy = 1;
        // Only the press itself can choose whole columns or whole rows. Later passes beyond the
        // same edges scroll back instead, and only once the mouse has been right of x0, so a drag
        // that starts in the margin does not scroll at once.
        if (p.x < x0) {
            if (first) whole_columns = true;
            else if (scroll_h != 0 && entered) dx = -1;
        }
        if (p.y < y0) {
            if (first) whole_rows = true;
            else if (scroll_v != 0 && entered) dy = -1;
        }
        if (p.x > x0) entered = true;
        // The release pass does not scroll, so letting go outside the grid does not move the view
        // one more cell.
        if ((dx != 0 || dy != 0) && !releasing) {
            // The block so far goes into the window's selection before the view moves, so a redraw
            // from that selection shows it. On the first pass the working selection is still empty
            // and must not replace the old one.
            if (!first) dwc_dance_selection_copy_into(selection, work);
            vi_item_scroll_value_add_f(item, 1, dy);
            vi_item_scroll_value_add_f(item, 0, dx);
            vi_view_item_scroll(item);
            scroll_h = vi_item_scroll_value_get_f(item, 0);
            scroll_v = vi_item_scroll_value_get_f(item, 1);
        }
        // With rows_top 20, row height 16 and scroll 3, a mouse y of 55 gives 3 + 35 / 16 = row 5.
        // Positions above row 0 are held at 0.
        const int32_t r = std::max<int32_t>(0, scroll_v + (p.y - y0) / h);
        int32_t f = std::max<int32_t>(0, scroll_h + (p.x - x0) / w);
        if (r < dn_dancer_count_get_f(document)) {
            // The press takes the frame it falls in, but a drag rounds to the nearest frame
            // boundary because the end is exclusive. With width 10, x0 0 and no scroll, a press at
            // x 37 anchors at 3 and a drag to x 76 gives 81 / 10 = 8, so frames 3 to 7 are
            // selected.
            if (!first) f = std::max<int32_t>(0, scroll_h + (p.x + w / 2 - x0) / w);
            if (f != last_frame || r != last_row) {
                last_row = r;
                changed = true;
                if (first) {
                    // Extending keeps the far side of the old selection. With frames 10 to 20
                    // selected, a press at 5 anchors at 20, while a press at 15 or 25 anchors at
                    // 10; rows work the same way from the first and last dancer.
                    if (extend && dn_dance_selection_count_get_f(selection) > 0) {
                        const int32_t s = dn_dance_selection_start_get_f(selection);
                        anchor_frame = f < s ? dn_dance_selection_end_get_f(selection) : s;
                        const int32_t first_dancer = dn_dance_selection_dancer_id_get_f(selection, 0);
                        const int32_t last_dancer =
                            dn_dance_selection_dancer_id_get_f(selection, dn_dance_selection_count_get_f(selection) - 1);
                        anchor_row = r < first_dancer ? last_dancer : first_dancer;
                    } else {
                        anchor_frame = f;
                        anchor_row = r;
                    }
                }
                // This draw erases the frame on screen: the caller's selection on the first pass,
                // the working one afterwards. It must come before the rebuild, since only the same
                // ranges cancel out.
                ds_dance_selection_draw(item, first ? selection : work, grid, bounds, label);
                rebuild(work, document, anchor_frame, anchor_row, f, r, whole_rows, whole_columns);
                last_frame = f;
                ds_dance_selection_draw(item, work, grid, bounds, label);
            }
        }
        first = false;
        if (releasing) break;
        if (!gm_mouse_still_down_f()) releasing = true;
        gm_mouse_get(&p);
    }
    gm_color_foreground_set(1);
    if (changed) dwc_dance_selection_copy_into(selection, work);
    dn_dance_selection_dispose(work);
    return changed;
}

// The first selected row sets the left and right edges and the last one sets the bottom. Rows
// between them lie inside the frame even when not selected, and a different range in a later row
// does not show.
bool ds_dance_selection_frame_rect_get_f(ve_view_class* item, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                         int32_t dancer_count, const DSG_GRID_TYPE* grid,
                                         const gm_2d_rect_type* bounds, gm_2d_rect_type* rect)
{
    const int32_t scroll_h = vi_item_scroll_value_get_f(item, 0), scroll_v = vi_item_scroll_value_get_f(item, 1);
    const int16_t w = grid->frame_width, h = grid->row_height;
    bool found = false;
    int32_t y = grid->rows_top - h * scroll_v;
    for (int32_t row = 0; row < dancer_count; ++row, y += h) {
        int32_t s = 0, e = 0;
        if (!dn_dance_selection_get_f(selection, row, &s, &e)) continue;
        if (!found) {
            int32_t left = (s - scroll_h) * w + grid->frames_left;
            int32_t right = (e - scroll_h) * w + grid->frames_left;
            // An edge outside the bounds is parked 10 pixels beyond them, so clipping hides that
            // side of the frame while the sides in view are still drawn.
            if (left > bounds->right) left = bounds->right + 10;
            if (left < bounds->left) left = bounds->left - 10;
            if (right > bounds->right) right = bounds->right + 10;
            if (right < bounds->left) right = bounds->left - 10;
            *rect = {clamp16(y), clamp16(left), clamp16(y + h), clamp16(right)};
            found = true;
        } else {
            rect->bottom = clamp16(y + h);
        }
    }
    return found;
}

void ds_dance_selection_label_get(DS_DANCE_SELECTION_TYPE_STRUCT** selection, char* text, int16_t size)
{
    text[0] = 0;
    if (!selection || dn_dance_selection_count_get_f(selection) == 0) return;
    const int32_t s = dn_dance_selection_start_get_f(selection), e = dn_dance_selection_end_get_f(selection);
    char a[32] = {}, b[32] = {};
    dn_dance_frame_number_to_string(s, a);
    if (s == e) {
        std::snprintf(text, size_t(size), "%s", a);
    } else {
        // The stored end is exclusive, so the last frame named is end - 1: start 7 and end 10
        // convert frames 7 and 9.
        dn_dance_frame_number_to_string(e - 1, b);
        std::snprintf(text, size_t(size), "%s:%s", a, b);
    }
}

void ds_dance_selection_draw(ve_view_class* item, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                             const DSG_GRID_TYPE* grid, gm_2d_rect_type* bounds, gm_2d_rect_type* label)
{
    if (!item || !selection || !grid) return;
    gm_mode_set(kModeHighlight);
    gm_clip_push_set(bounds);
    bool drew = false;
    if (dn_dance_selection_count_get_f(selection) > 0) {
        const int32_t document = document_of(item);
        const int32_t count = dn_dancer_count_get_f(document);
        const int32_t scroll_v = vi_item_scroll_value_get_f(item, 1);
        gm_line_size_set(2, 2);
        gm_2d_rect_type rect{};
        drew = ds_dance_selection_frame_rect_get_f(item, selection, count, grid, bounds, &rect);
        if (drew) {
            // Insertion points get a line at the frame's left in each of their rows.
            int32_t y = grid->rows_top - grid->row_height * scroll_v;
            for (int32_t row = 0; row < count; ++row, y += grid->row_height) {
                int32_t s = 0, e = 0;
                // An insertion point makes the frame zero wide, so its rows are marked by a line
                // instead. Rows with a real range are left to the frame.
                if (!dn_dance_selection_get_f(selection, row, &s, &e) || s != e) continue;
                gm_2d_move_to(rect.left, clamp16(y));
                gm_2d_line_to(rect.left, clamp16(y + grid->row_height - 2));
            }
            gm_2d_rect_frame(&rect);
        }
        gm_line_size_set(1, 1);
    }
    gm_clip_pop();
    gm_mode_set(kModeCopy);
    // The label is cleared and rewritten in copy mode rather than inverted, so after an erasing
    // draw it holds the old text until the next draw replaces it. Without a drawn frame it stays
    // blank.
    if (label) {
        gm_2d_rect_type inset = *label;
        gm_2d_rect_inset(&inset, 1, 1);
        gm_clip_push_set(&inset);
        gm_2d_rect_clear(&inset);
        if (drew) {
            char text[80];
            ds_dance_selection_label_get(selection, text, sizeof text);
            int16_t a = 0, d = 0, g = 0;
            gm_text_info_get(&a, &d, &g);
            const int16_t style = gm_text_style_get_f();
            // Text wider than the inset label switches to the condensed style; the style saved
            // above is put back after drawing.
            if (gm_2d_str_measure_f(text) > inset.right - inset.left) gm_text_style_set(kStyleCondensed);
            gm_2d_move_to(int16_t(inset.left + 1), int16_t(label->top + a));
            gm_2d_str_draw(text);
            gm_text_style_set(style);
        }
        gm_clip_pop();
    }
}

void ds_dance_selection_show(ve_view_class* item, int16_t frame_width, int16_t row_height, int16_t left_margin,
                             int16_t right_margin, int16_t margin_a, int16_t margin_b)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = ds_dance_selection_get_f(vi_view_item_owner_window_id_get_f(item));
    if (!item || !selection || dn_dance_selection_count_get_f(selection) == 0) return;
    gm_2d_rect_type b{};
    item->bounds_get(&b);
    bool changed = false;
    const int32_t width = b.right - b.left - left_margin - right_margin;
    const int32_t s = dn_dance_selection_start_get_f(selection);
    const int32_t scroll_h = vi_item_scroll_value_get_f(item, 0);
    // The start frame must fit completely, otherwise it is scrolled to about the middle. With
    // frame width 10 and 300 pixels of room at scroll 0, frame 29 ends at 300 and stays put, while
    // frame 30 needs 310 and sets the scroll to 30 - 15 = 15.
    if (frame_width > 0 && width > 0 && (s < scroll_h || (s - scroll_h + 1) * frame_width > width))
        changed |= vi_item_scroll_value_set_f(item, 0, std::max<int32_t>(0, s - width / frame_width / 2)) == 1;
    const int32_t height = b.bottom - b.top - margin_a - margin_b;
    const int32_t row = dn_dance_selection_dancer_id_get_f(selection, 0);
    const int32_t scroll_v = vi_item_scroll_value_get_f(item, 1);
    if (row_height > 0 && height > 0 && (row < scroll_v || (row - scroll_v + 1) * row_height > height))
        changed |= vi_item_scroll_value_set_f(item, 1, std::max<int32_t>(0, row - height / row_height / 2)) == 1;
    // Both axes are set first, so the item scrolls once, and not at all when neither value
    // changed.
    if (changed) vi_view_item_scroll(item);
}
