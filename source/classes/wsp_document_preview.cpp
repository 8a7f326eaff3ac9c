/*
 * Picks the view item that stands for a document and turns view items into PNG thumbnails. The add
 * function looks up the document's file and hands it, with the first suitable item, to the file
 * preview code. The picture is made by the thumbnail function, which the hooks installer publishes
 * in dch_hooks, so the installer has to run before the hooks are used.
 */
#include "wsp_document_preview.h"

#include <cstring>
#include <string>

#include "dc_documents.h"
#include "em_error_mgr.h"
#include "fmp_file_preview.h"
#include "dch_document_hooks.h"
#include "mm_memory_mgr.h"
#include "pl_media.h"
#include "pl_window.h"
#include "ve_view.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"

void wsp_document_preview_add(int32_t document, const int16_t* kinds, int32_t kind_count)
{
    FM_FILE_IDENTIFIER_TYPE file{};
    if (!kinds || !dc_document_file_identifier_get_f(document, &file)) return;
    // Kinds are tried in array order, and a window without a child item does not end the search:
    // the next kind gets its turn.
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

char** wsp_view_item_thumbnail_get(void* view_item, int16_t max_size)
{
    auto* item = static_cast<ve_view_class*>(view_item);
    if (!item || max_size < 1) return nullptr;
    const int32_t window = item->window_id_find_f();
    if (window < 0) return nullptr;
    gm_2d_rect_type frame;
    item->bounds_get(&frame);
    // The edge moves before the empty test, so an item one pixel wide, left 10 and right 11,
    // becomes 11 to 11 and gives null.
    frame.left = int16_t(frame.left + 1);
    if (frame.bottom <= frame.top || frame.right <= frame.left) return nullptr;
    // Drawn afresh, so the thumbnail shows the item as it is now, not what the window
    // last showed of it.
    item->update(1);
    std::string png, thumbnail;
    if (!pl::window_backing_png(window, pl::Rect{frame.top, frame.left, frame.bottom, frame.right}, &png)) return nullptr;
    if (!pl::png_thumbnail(png, max_size, &thumbnail)) return nullptr;
    // The handle is exactly as long as the PNG data, with no terminator, so its size is the
    // picture's length.
    char** handle = mm_handle_create_f(int32_t(thumbnail.size()));
    if (!handle) return nullptr;
    std::memcpy(*handle, thumbnail.data(), thumbnail.size());
    return handle;
}

void wsp_preview_hooks_install()
{
    // The thumbnails are drawn and encoded by the program's own image layer, which is
    // always there.
    dch_hooks.media_available = []() -> uint8_t { return 1; };
    dch_hooks.view_item_thumbnail_get = wsp_view_item_thumbnail_get;
}
