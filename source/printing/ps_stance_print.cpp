// The stance palettes' pages.
#include "ps_stance_print.h"

#include <string>
#include <vector>

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "dt_data.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "pt_print.h"
#include "sn_stance_grid.h"
#include "sn_stance_palette_document.h"
#include "sn_stance_palette_window.h"
#include "vw_view_window.h"

namespace {

// Space kept free inside the page's left and right edges, and above the first name.
constexpr int16_t kInsetH = 4;
constexpr int16_t kInsetV = 6;
// Between a palette's column and the next.
constexpr int16_t kColumnGap = 8;
constexpr int16_t kNameSize = 9;
constexpr int16_t kStyleBold = 1;
constexpr int16_t kStyleBoldCondensed = 33;
constexpr int16_t kNameGap = 2;

struct column {
    int32_t document;
    int32_t page;
    int16_t x;
    int16_t width;
};

// Every open palette that has its window, placed on its page. A column wider than the
// page still starts a page of its own rather than leaving an empty one before it.
std::vector<column> layout(const gm_2d_rect_type& page_rect)
{
    std::vector<column> columns;
    int32_t page = 0;
    int16_t x = int16_t(page_rect.left + kInsetH);
    for (int32_t document = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_STANCE_PALETTE); document >= 0;
         document = dc_document_find_f(document, DC_DOCUMENT_KIND_STANCE_PALETTE)) {
        const int32_t window = vw_view_window_find_f(document, SN_WINDOW_KIND_STANCE_PALETTE, VW_FIND_FROM_START, 1);
        if (window < 0) continue;
        gm_2d_rect_type screen{};
        vw_view_window_screen_rect_get(window, &screen);
        const int16_t width = int16_t(screen.right - screen.left + kColumnGap);
        const bool first_on_page = x == page_rect.left + kInsetH;
        if (!first_on_page && x + width > page_rect.right - kInsetH) {
            ++page;
            x = int16_t(page_rect.left + kInsetH);
        }
        columns.push_back({document, page, x, width});
        x = int16_t(x + width);
    }
    return columns;
}

} // namespace

void ps_stance_print_install()
{
    ct_command_function_install_f("ps_command_function_print", ps_command_function_print);
}

int32_t ps_stance_print_page_count_get_f(const gm_2d_rect_type* page_rect)
{
    if (!page_rect) return 0;
    const std::vector<column> columns = layout(*page_rect);
    return columns.empty() ? 0 : columns.back().page + 1;
}

void ps_stance_print(int32_t document, int32_t, int16_t x, int16_t y, const gm_2d_rect_type* update_rect,
                     int16_t column_width)
{
    gm_text_size_set(kNameSize);
    gm_text_style_set(kStyleBold);
    int16_t ascent = 0, descent = 0, leading = 0;
    gm_text_info_get(&ascent, &descent, &leading);
    char name[256] = "";
    dc_document_name_get(document, name);
    if (gm_2d_str_measure_f(name) > column_width) gm_text_style_set(kStyleBoldCondensed);
    gm_2d_move_to(x, int16_t(y + ascent));
    gm_2d_str_draw(name);
    gm_text_style_set(0);
    DT_DATA_HEADER_TYPE_STRUCT** palette = sn_stance_palette_get_f(document);
    if (palette && sn_stance_count_get_f(palette) > 0)
        sn_stance_draw(palette, x, int16_t(y + ascent + descent + leading + kNameGap), true, update_rect);
}

bool ps_stance_print_page(int32_t, int32_t page, const gm_2d_rect_type* page_rect, const gm_2d_rect_type* update_rect)
{
    if (!page_rect || !update_rect) return true;
    const std::vector<column> columns = layout(*page_rect);
    const int32_t count = columns.empty() ? 0 : columns.back().page + 1;
    if (page >= count) return true;
    for (const column& c : columns)
        if (c.page == page)
            ps_stance_print(c.document, page, c.x, int16_t(page_rect->top + kInsetV), update_rect, c.width);
    return page + 1 >= count;
}

uint8_t ps_command_function_print(int16_t, intptr_t, int32_t document, char mode)
{
    if (mode > CM_MODE_EXECUTE) return CM_MODE_NOT_SUPPORTED;
    if (document < 0 || !dc_document_hndl_get_f(document)) return 0;
    if (mode == CM_MODE_ENABLE) return 1;
    // A record of this print only: it holds the margins and the page format the page
    // setup accepts, so that the print uses that format.
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_without_template_f(
        PS_DATA_KIND_PRINT_STANCE, int32_t(sizeof(PT_PRINT_DATA_HEADER_TYPE)), 4, DT_ELEMENT_KIND_DATA_HNDL);
    if (!record) return 0;
    if (pt_print_page_setup_f(record, document)) pt_print_document_f(document, record, ps_stance_print_page);
    dt_data_dispose(record);
    return 1;
}
