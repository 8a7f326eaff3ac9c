#include "wsp_document_preview.h"

#include "dc_documents.h"
#include "fmp_file_preview.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"

void wsp_document_preview_add(int32_t document, const int16_t* kinds, int32_t kind_count)
{
    FM_FILE_IDENTIFIER_TYPE file{};
    if (!kinds || !dc_document_file_identifier_get_f(document, &file)) return;
    for (int32_t k = 0; k < kind_count; ++k) {
        const int32_t window = vw_view_window_find_f(document, kinds[k], VW_FIND_FROM_START, 1);
        if (window < 0) continue;
        vwc_view_window_class* w = vw_view_window_obj_get_f(window);
        if (ve_view_class* item = w && w->child_count_get_f() > 0 ? w->child_get_f(0) : nullptr) {
            fmp_file_preview_add(&file, item);
            return;
        }
    }
}
