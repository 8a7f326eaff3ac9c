// Pictures: drawing recorded on the current port into a handle, picture resources,
// and drawing a picture scaled into a rectangle.
#include <cstring>

#include "em_error_mgr.h"
#include "gm_graphic_mgr.h"
#include "mm_memory_mgr.h"
#include "pl_graphics.h"
#include "rm_resources.h"
#include "tv_types.h"

namespace {

// The handle that receives the recording when it closes.
char** g_recording = nullptr;

} // namespace

char** pic_picture_open_f(gm_2d_rect_type* frame)
{
    // The handle starts at header size; closing the recording grows or shrinks it to fit the
    // finished block.
    char** picture = mm_handle_create_clear_f(int32_t(pl::picture_header_size));
    if (!picture) return nullptr;
    // If recording can't start, the new handle is freed here and g_recording keeps its former
    // value.
    if (!pl::picture_open(pl::Rect{frame->top, frame->left, frame->bottom, frame->right})) {
        mm_handle_dispose(picture);
        return nullptr;
    }
    g_recording = picture;
    return picture;
}

void pic_picture_close(void*)
{
    // The argument is ignored: the result goes to g_recording. Recording ends and g_recording is
    // cleared before the early returns, so a second close finds null and copies nothing.
    std::vector<char> block = pl::picture_close();
    char** picture = g_recording;
    g_recording = nullptr;
    if (!picture || block.empty() || !mm_handle_valid_f(picture)) return;
    // Resizing can move the block, so the handle is dereferenced for the copy only afterwards.
    if (mm_handle_size_set_e(picture, int32_t(block.size()))) return;  // true: it failed
    std::memcpy(*picture, block.data(), block.size());
}

char** pic_picture_create_f(gm_2d_rect_type* frame)
{
    char** picture = pic_picture_open_f(frame);
    if (picture) pic_picture_close(picture);
    return picture;
}

char** pic_picture_resource_load_f(int16_t id)
{
    return rm_get_resource_f(fourcc("PICT"), id);
}

void pic_picture_draw(void* picture, gm_2d_rect_type* rect)
{
    char** handle = static_cast<char**>(picture);
    if (!handle || !*handle) return;
    // The lock keeps the block in place while draw_picture reads it through a raw pointer.
    mm_handle_lock(handle);
    pl::draw_picture(*handle, size_t(mm_handle_size_get_f(handle)),
                     pl::Rect{rect->top, rect->left, rect->bottom, rect->right});
    mm_handle_unlock(handle);
}

void pic_picture_dispose(void* picture)
{
    char** handle = static_cast<char**>(picture);
    if (!handle) return;
    // Disposing of the picture being recorded must end the recording too and discard its block;
    // otherwise g_recording would keep a freed handle.
    if (handle == g_recording) {
        pl::picture_close();
        g_recording = nullptr;
    }
    mm_handle_dispose(handle);
}
