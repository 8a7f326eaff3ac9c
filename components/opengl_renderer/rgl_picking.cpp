// Picking (one frame drawn in GL's selection mode) and reading the last frame back.
#include "rgl_renderer_opengl.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstring>

#include "dip_device_independent_pxmp.h"
#include "mm_memory_mgr.h"
#include "rvw_view_hooks.h"

namespace {

// Side, in pixels, of the square around the click that counts as a hit. click_f narrows the
// projection to it, so a thin line or a point need not be struck exactly.
constexpr GLdouble kPickRegion = 5.0;

} // namespace

// A pick runs in a fixed order: this call, click_f to narrow the projection, a frame drawn between
// rendering_start_f and rendering_stop_f, then selection_end_f, which pops the matrix and the name
// pushed here. If Enable fails, selection mode is never entered.
int32_t rgl_renderer_opengl_class::selection_start_f()
{
    if (!wnd_.Enable()) return 1;
    std::memset(selection_buffer_, 0xFF, sizeof selection_buffer_);
    // GL wants the buffer before it enters GL_SELECT and ignores name-stack calls outside that
    // mode, so buffer, mode and names must stay in this order.
    glSelectBuffer(RGL_SELECTION_BUFFER_SIZE, selection_buffer_);
    glRenderMode(GL_SELECT);
    glInitNames();
    // glLoadName can only replace a name that is already on the stack, so one is pushed to start
    // with.
    glPushName(GLuint(LLRI_PICK_ID_NONE));
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    selecting_ = true;
    glMatrixMode(GL_MODELVIEW);
    return ogl_is_error();
}

int32_t rgl_renderer_opengl_class::click_f(int16_t x, int16_t y, uint16_t, uint16_t)
{
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    gm_2d_rect_type bounds{};
    if (!view_bounds_get(&bounds)) return 1;
    if (bounds.bottom != bounds.top) aspect_ = double(bounds.right - bounds.left) / double(bounds.bottom - bounds.top);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The pick matrix must be multiplied in before the perspective to cut the small square out of
    // the finished view. GL counts y from the bottom: in a viewport 600 high starting at 0, a
    // click 100 below the view's top becomes 500.
    gluPickMatrix(GLdouble(x - bounds.left), GLdouble(viewport[1] + viewport[3] - (y - bounds.top)), kPickRegion,
                  kPickRegion, viewport);
    gluPerspective(field_of_view_, aspect_, near_, far_);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    return ogl_is_error();
}

int32_t rgl_renderer_opengl_class::selection_end_f(int32_t* count, int32_t** names)
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopName();
    glFlush();
    glFinish();
    glMatrixMode(GL_MODELVIEW);
    // Leaving selection mode returns the number of hit records. The name is popped before this
    // because name-stack calls do nothing in render mode.
    const GLint hits = glRenderMode(GL_RENDER);
    selecting_ = false;
    *count = 0;
    *names = nullptr;
    // A buffer overflow gives a negative count: no hit.
    GLuint kept = 0xFFFFFFFFu;
    int32_t at = 0;
    for (GLint hit = 0; hit < hits; ++hit) {
        // A record holds its name count, nearest depth, farthest depth and then the names. For {2,
        // 100, 200, 7, 9} at goes from 0 to 3 to 5 and the result is 9. A record that would run
        // past the buffer ends the scan.
        if (at + 3 > RGL_SELECTION_BUFFER_SIZE) break;
        const GLuint name_count = selection_buffer_[at];
        const GLuint minimum = selection_buffer_[at + 1];
        at += 3;
        if (name_count > GLuint(RGL_SELECTION_BUFFER_SIZE - at)) break;
        // Equal depth included: among hits at the same nearest depth the later wins.
        if (minimum <= kept && name_count > 0) {
            kept = minimum;
            // One integer is allocated at the first named hit and overwritten by nearer ones; with
            // no such hit the caller gets a null pointer and a count of 0.
            if (!*names) *names = reinterpret_cast<int32_t*>(mm_pointer_create(int32_t(sizeof(int32_t))));
            if (*names) {
                // The block ends with the record's last name, the pick id in force.
                for (GLuint i = 0; i < name_count; ++i) (*names)[0] = int32_t(selection_buffer_[at + int32_t(i)]);
                *count = 1;
            }
        } else if (minimum <= kept) {
            kept = minimum;
        }
        at += int32_t(name_count);
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    resize();
    glMatrixMode(GL_MODELVIEW);
    return ogl_is_error();
}

void rgl_renderer_opengl_class::offscreen_pixmap_use() {}
void rgl_renderer_opengl_class::offscreen_pixmap_release() {}
int32_t rgl_renderer_opengl_class::pixmap_lock_f() { return 0; }
int32_t rgl_renderer_opengl_class::pixmap_unlock_f() { return 0; }
int32_t rgl_renderer_opengl_class::pixmap_set_f(DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE*) { return 1; }

int32_t rgl_renderer_opengl_class::pixmap_release_f(DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap)
{
    if (!pixmap) return 0;
    mm_pointer_dispose(static_cast<char*>(pixmap->pixels));
    dip_device_independent_pixmap_dispose(pixmap);
    return 0;
}

DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* rgl_renderer_opengl_class::pixmap_get_f()
{
    gm_2d_rect_type bounds{};
    if (!view_bounds_get(&bounds) || !wnd_.HasContext()) return nullptr;
    const int32_t width = bounds.right - bounds.left;
    const int32_t height = bounds.bottom - bounds.top;
    if (width <= 0 || height <= 0) return nullptr;
    // Computed in 64 bits so the size check itself cannot overflow: 30000 by 20000 pixels needs
    // 2,400,000,000 bytes and is refused.
    const int64_t needed = int64_t(width) * 4 * int64_t(height);
    if (needed > INT32_MAX) return nullptr;
    // The buffer only grows, so a smaller view reuses it. The size is zeroed before the new
    // allocation, so a failure leaves no stale size behind.
    if (!pixels_ || pixels_size_ < needed) {
        if (pixels_) mm_pointer_dispose(reinterpret_cast<char*>(pixels_));
        pixels_size_ = 0;
        pixels_ = reinterpret_cast<uint8_t*>(mm_pointer_create(int32_t(needed)));
        if (!pixels_) return nullptr;
        pixels_size_ = int32_t(needed);
    }
    if (!pixmap_) {
        pixmap_ = dip_device_independent_pixmap_create_f(width, height, width * 4, 32, DIP_FORMAT_32_ARGB, 1, 0,
                                                          pixels_);
        if (!pixmap_) return nullptr;
    }
    // Filled in on each call, because a record kept from an earlier call may describe another size
    // or a replaced buffer.
    pixmap_->width = width;
    pixmap_->height = height;
    pixmap_->row_bytes = width * 4;
    pixmap_->pixel_size = 32;
    pixmap_->format = DIP_FORMAT_32_ARGB;
    pixmap_->mark_1 = 1;
    pixmap_->mark_2 = 0;
    pixmap_->pixels = pixels_;
    glFlush();
    glFinish();
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The frame drawn is read from the framebuffer itself, whether or not it was
    // shown since: nothing of a swap can have spoilt it.
    if (!wnd_.ReadPixels(viewport[0], viewport[1], width, height, pixels_)) return nullptr;
    // GL delivers the bottom row first; the flip puts the top row first.
    ogl_flip_y(pixels_, width, height);
    return pixmap_;
}
