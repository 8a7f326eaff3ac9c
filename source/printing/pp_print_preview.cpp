// The print preview window of a dance.
#include "pp_print_preview.h"

#include <cstring>

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "dp_dance_print.h"
#include "dw_dance_window.h"
#include "dwc_dance_window.h"
#include "em_error_mgr.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "pt_print.h"
#include "vi_view_item.h"
#include "vw_view_window.h"
#include "wa_window_arrange.h"

namespace {

DP_DANCE_PRINT_TYPE* print_of(int32_t document)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = dp_print_data_get_f(document);
    // Null passes through for a dance without a print record, so the result has to be tested
    // before use.
    return record ? reinterpret_cast<DP_DANCE_PRINT_TYPE*>(*record) : nullptr;
}

// The preview follows its dance: new frames or dancers change its scroll range, and
// any change of the dance redraws its pages.
class pp_print_preview_window_class : public dwc_dance_window_class {
public:
    // The count passed in is not needed: rescale has the number of pages worked out afresh from
    // the dance.
    void number_of_frames_changed(int32_t) override { rescale(); }
    void dancer_count_changed() override { rescale(); }
    void dance_update(bool, DS_DANCE_SELECTION_TYPE_STRUCT**, DS_DANCE_SELECTION_TYPE_STRUCT**,
                      DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT**) override
    {
        // The range is set before the redraw is asked for, since a change of the dance can alter
        // the number of pages or the column width.
        rescale();
        if (ve_view_class* view = child_find_f(PP_ITEM_VIEW)) view->touch(nullptr);
    }

private:
    void rescale()
    {
        // The view can be absent, as when create could not make it; then there is no range to set.
        if (ve_view_class* view = child_find_f(PP_ITEM_VIEW)) pp_print_preview_scroll_max_set(view);
    }
};

vwc_view_window_class* preview_class_new_f()
{
    return new pp_print_preview_window_class;
}

void create(vwc_view_window_class* window, void*)
{
    const int32_t index = vw_id_get_f(window);
    ve_view_class* view = vi_view_item_create_f(index, PP_ITEM_VIEW, PP_ITEM_KIND, 0, 0, -16, -16, 0, 0, 1, 1, 1, 0, "");
    if (!view) return;
    DP_DANCE_PRINT_TYPE* p = print_of(window->document_id_get_f());
    // One horizontal step is one column of the score, or a single pixel when there is no usable
    // width.
    const int16_t step_h = p && p->cell_width > 0 ? p->cell_width : 1;
    if (vi_view_item_scroll_initialize_e(view, PP_ITEM_SCROLL_V, 1, 0, -16, -14, 0, 0, 0, 0, 200, 0, PP_STEP_V, 0))
        return;
    if (vi_view_item_scroll_initialize_e(view, PP_ITEM_SCROLL_H, 0, -16, 0, 0, -14, 0, 0, 0, 200, 0, step_h, 0))
        return;
    // Comes last because it sets the maximum of both scroll bars, which must exist by then.
    pp_print_preview_scroll_max_set(view);
}

const FN_TABLE_RECORD_TYPE _pp_window_function_table[] = {
    {VW_MESSAGE_CREATE, reinterpret_cast<fn_function_ptr_type>(&create)},
    {-1, nullptr},
};

// Adapts the drawing function, which returns nothing, to a table entry that returns a number.
int32_t view_draw(ve_view_class* item, void* block)
{
    pp_view_function_draw(item, block);
    return 0;
}

const FN_TABLE_RECORD_TYPE _pp_print_preview_view_item_function_table[] = {
    {VI_MESSAGE_DRAW, reinterpret_cast<fn_function_ptr_type>(&view_draw)},
    {-1, nullptr},
};

bool meets(const gm_2d_rect_type& a, const gm_2d_rect_type& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

// Ties the window kind, the item kind and the command's name to the functions here, so it has to
// run before the first preview window is opened.
void pp_print_preview_install()
{
    vw_class_function_new_set(DW_KIND_PRINT_PREVIEW, preview_class_new_f);
    vw_function_table_set(DW_KIND_PRINT_PREVIEW, _pp_window_function_table);
    vi_function_table_set(PP_ITEM_KIND, _pp_print_preview_view_item_function_table);
    ct_command_function_install_f("pp_command_function_print_preview", pp_command_function_print_preview);
}

int32_t pp_print_preview_window_find_f(int32_t document)
{
    return vw_view_window_find_f(document, DW_KIND_PRINT_PREVIEW, VW_FIND_FROM_START, 1);
}

uint8_t pp_command_function_print_preview(int16_t command, intptr_t, int32_t document, char mode)
{
    if (mode > CM_MODE_EXECUTE) return CM_MODE_NOT_SUPPORTED;
    if (document < 0 || !dc_document_hndl_get_f(document)) return 0;
    // Looked up in every mode, because the check mark set at the end depends on it. A dance has
    // one preview: running the command again selects the open window.
    int32_t window = pp_print_preview_window_find_f(document);
    if (mode == CM_MODE_EXECUTE) {
        if (window == -1) {
            if (!dp_print_data_get_f(document)) return 1;
            gm_2d_rect_type rect{30, 80, 300, 500};
            // Not under the panels at the workspace's left edge.
            gm_2d_rect_type area{};
            wa_window_arrange_background_layer_rect_get(&area);
            // Shifts the whole rectangle and keeps its width: with a workspace starting at 120,
            // left moves from 80 to 120 and right from 500 to 540.
            if (rect.left < area.left) gm_2d_rect_offset(&rect, int16_t(area.left - rect.left), 0);
            window = vw_view_window_create_f(DW_KIND_PRINT_PREVIEW, document, &rect, 0, "");
            if (window != -1) {
                vw_view_window_show(window);
                dc_document_window_titles_update_f(document);
            }
        } else {
            vw_view_window_select(window);
        }
    }
    cm_command_check_set(command, window != -1 ? 1 : 0);
    return 1;
}

void pp_print_preview_scroll_max_set(ve_view_class* item)
{
    const int32_t document = vi_view_item_document_id_get_f(item);
    DT_DATA_HEADER_TYPE_STRUCT** record = document >= 0 ? dp_print_data_get_f(document) : nullptr;
    gm_2d_rect_type page{}, paper{};
    if (!record || !pt_print_rects_get(record, &page, &paper)) return;
    const DP_DANCE_PRINT_TYPE* p = reinterpret_cast<DP_DANCE_PRINT_TYPE*>(*record);
    // A column width of 0 or less has no layout and scrolls by single pixels; the page
    // count itself never divides by zero.
    const int32_t cell = p->cell_width > 0 ? p->cell_width : 1;
    // Frames are fitted into the printable width, but the pages lie side by side at the full paper
    // width, so the two widths must not be exchanged.
    const int32_t pages = dp_dance_print_page_count_get_f(document, int16_t(page.right - page.left));
    const int32_t paper_width = paper.right - paper.left;
    // Rounds up to whole columns so that the end of the last page can be reached: 4 pages of 612
    // with columns of 50 give (2448 + 49) / 50 = 49. The vertical value rounds down, and the 1
    // added below covers its remainder.
    const int32_t h_max = (pages * paper_width + cell - 1) / cell;
    const int32_t v_max = (paper.bottom - paper.top) / PP_STEP_V;
    vi_item_scroll_max_set(item, 0, h_max + 1);
    vi_item_scroll_max_set(item, 1, v_max + 1);
    // The drawing multiplies the scroll value by this same column width, so the increment has to
    // follow when the width changes.
    vi_item_scroll_increment_set(item, 0, cell);
}

void pp_view_function_draw(ve_view_class* item, void*)
{
    gm_2d_rect_type bounds{}, update{};
    vi_view_item_bounds_get(item, &bounds);
    gm_update_rect_get(&update);
    gm_2d_rect_type area{};
    if (!gm_2d_rect_intersect(&update, &bounds, &area)) return;
    const int32_t document = vi_view_item_document_id_get_f(item);
    DT_DATA_HEADER_TYPE_STRUCT** record = document >= 0 ? dp_print_data_get_f(document) : nullptr;
    gm_2d_rect_type page{}, paper{};
    // Without page rectangles the view shows the current error message near its bottom edge
    // instead of a page.
    if (!record || !pt_print_rects_get(record, &page, &paper)) {
        char message[256] = "";
        em_error_message_get(message, sizeof message);
        gm_2d_move_to(bounds.left, int16_t(bounds.bottom - 10));
        gm_2d_str_draw(message);
        return;
    }
    const DP_DANCE_PRINT_TYPE* p = reinterpret_cast<DP_DANCE_PRINT_TYPE*>(*record);
    // The paper's top-left corner at the view's, moved by the scroll values.
    const int16_t to_h = int16_t(bounds.left - paper.left), to_v = int16_t(bounds.top - paper.top);
    gm_2d_rect_offset(&page, to_h, to_v);
    gm_2d_rect_offset(&paper, to_h, to_v);
    const int32_t v = vi_item_scroll_value_get_f(item, 1), h = vi_item_scroll_value_get_f(item, 0);
    gm_2d_rect_offset(&page, 0, int16_t(-PP_STEP_V * v));
    gm_2d_rect_offset(&paper, 0, int16_t(-PP_STEP_V * v));
    const int32_t width = paper.right - paper.left;
    // The width is a divisor below and the step of the loop, which would never end with a width of
    // 0.
    if (width <= 0) return;
    const int32_t offset = int32_t(p->cell_width > 0 ? p->cell_width : 1) * h;
    // Finds the first visible page and how far it is scrolled off to the left. With paper 612
    // wide, columns of 50 and a scroll value of 13, the offset is 650: page 1, shifted left by 38.
    int32_t index = offset / width;
    gm_2d_rect_offset(&page, int16_t(-(offset % width)), 0);
    gm_2d_rect_offset(&paper, int16_t(-(offset % width)), 0);
    while (page.left < area.right) {
        gm_pattern_and_line_style_set(1);
        gm_color_foreground_set(0);
        gm_2d_rect_fill(&paper);
        gm_color_foreground_set(1);
        // The visible area goes in as the update rectangle, so a page outside it is only tested
        // for being past the end. True stops the row of pages.
        if (dp_dance_print_page(document, index, &page, &area)) break;
        if (meets(paper, area)) {
            gm_2d_rect_type edge = paper;
            // One wider, so that the right border falls on the left border of the next paper.
            ++edge.right;
            vi_current_item_pattern_set(39);
            gm_2d_rect_frame(&edge);
            vi_current_item_pattern_set(1);
        }
        // Both rectangles move by the paper's width, which keeps the printable part at the same
        // place on each sheet.
        gm_2d_rect_offset(&page, int16_t(width), 0);
        gm_2d_rect_offset(&paper, int16_t(width), 0);
        ++index;
    }
}
