/*
 * Moves flavoured bytes between memory handles and the desktop clipboard, and turns a view item
 * into a picture handle or a PNG. The two ways to a picture differ: one draws the item again into
 * an open picture, the other reads the pixels its window already holds. Putting an item on the
 * clipboard goes the second way and passes the PNG through a temporary handle to the ordinary put.
 */
#include "sr_scrap.h"

#include <cstring>
#include <string>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "gm_graphic_mgr.h"
#include "pl_text_edit.h"
#include "pl_window.h"
#include "tv_types.h"
#include "vi_view_item.h"
#include "vwc_view_window.h"
#include "wm_window_mgr.h"

namespace {
// The clipboard could not be written.
constexpr int32_t kSrScrapPutFailed = -102;
}

bool sr_scrap_available_f(int32_t flavor)
{
    return pl::clipboard_has(uint32_t(flavor));
}

void sr_scrap_zero()
{
    pl::clipboard_clear();
}

void sr_scrap_put_e(char** handle, int32_t flavor)
{
    if (!handle) return;
    const int32_t size = mm_handle_size_get_f(handle);
    if (!pl::clipboard_put(uint32_t(flavor), *handle, size_t(size > 0 ? size : 0)))
        em_error_report(kSrScrapPutFailed, 0);
}

char** sr_scrap_get_f(int32_t flavor)
{
    std::string bytes;
    if (!pl::clipboard_get(uint32_t(flavor), &bytes)) return nullptr;
    char** handle = mm_handle_create_f(int32_t(bytes.size()));
    if (!handle) return nullptr;
    // A flavour that is there but empty gives a handle of size 0, not null; there is then nothing
    // to copy.
    if (!bytes.empty()) std::memcpy(*handle, bytes.data(), bytes.size());
    return handle;
}

namespace {

// The frame of an item's picture: its bounds with the left edge one pixel in.
gm_2d_rect_type picture_frame(ve_view_class* item)
{
    gm_2d_rect_type frame{};
    vi_view_item_bounds_get(item, &frame);
    // Bounds from 10 to 50 across become 11 to 50, one pixel narrower.
    frame.left = int16_t(frame.left + 1);
    return frame;
}

} // namespace

char** vs_view_item_to_picture_e(ve_view_class* item)
{
    if (!item || !mm_memory_check_f()) return nullptr;
    vi_current_item_push_set(item);
    gm_2d_rect_type frame = picture_frame(item);
    char** picture = pic_picture_open_f(&frame);
    if (picture) {
        vi_view_item_clear(item, nullptr);
        vi_view_item_draw(item, 0);
        pic_picture_close(picture);
        vi_view_item_touch(item, &frame);
    }
    // Popped before the second memory test, so that the push is undone on the early return as
    // well.
    vi_current_item_pop();
    if (picture && !mm_memory_check_f()) {
        mm_handle_dispose(picture);
        return nullptr;
    }
    return picture;
}

bool vs_view_item_to_png_f(ve_view_class* item, std::string* png)
{
    // A null item and a root that is not a view window both end as null here.
    auto* window = item ? dynamic_cast<vwc_view_window_class*>(item->root_get_f()) : nullptr;
    if (!window || !png) return false;
    const gm_2d_rect_type frame = picture_frame(item);
    return pl::window_backing_png(wm_window_ptr_get_f(window->wm_id_get_f()),
                                  pl::Rect{frame.top, frame.left, frame.bottom, frame.right}, png);
}

void vs_view_item_to_scrap_e(ve_view_class* item)
{
    std::string png;
    if (!vs_view_item_to_png_f(item, &png)) return;
    char** handle = mm_handle_create_f(int32_t(png.size()));
    if (!handle) return;
    std::memcpy(*handle, png.data(), png.size());
    sr_scrap_put_e(handle, int32_t(fourcc("PICT")));
    mm_handle_dispose(handle);
}
