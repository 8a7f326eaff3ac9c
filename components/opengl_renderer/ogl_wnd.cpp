// The renderer's drawing context over the GL layer, the OpenGL library manager and
// the GL helpers.
#include "ogl_wnd.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <string>

#include "em_error_mgr.h"
#include "pl_gl.h"
#include "pl_window.h"

// ---- OglWnd ----

OglWnd::OglWnd() = default;

OglWnd::~OglWnd() { CloseOpengl(); }

// Only records the window. SwapBuffers and PortHeight look it up when they run, so it may be set
// before or after SetupOpengl.
OglWnd& OglWnd::SetWindow(int32_t window)
{
    window_ = window;
    return *this;
}

OglWnd& OglWnd::SetDepthBits(int16_t bits)
{
    depth_bits_ = bits;
    return *this;
}

OglWnd& OglWnd::SetStencilBits(int16_t bits)
{
    stencil_bits_ = bits;
    return *this;
}

OglWnd& OglWnd::SetColorBits(int16_t bits)
{
    color_bits_ = bits;
    return *this;
}

// Takes effect at the next SetupOpengl; a framebuffer that already exists keeps its size until
// Resize. Resize also overwrites the width and height stored here.
OglWnd& OglWnd::SetDimensions(int32_t width, int32_t height, bool full_window)
{
    width_ = width;
    height_ = height;
    full_window_ = full_window;
    return *this;
}

bool OglWnd::ErrorReport()
{
    const std::string text = pl::gl_error_take();
    if (text.empty()) return true;
    em_debug_printf("%s", text.c_str());
    return false;
}

// A second call replaces the context, since the old view is disposed of before the new one is
// made. The accelerated flag is updated only on success, so after a failure it keeps its earlier
// value.
bool OglWnd::SetupOpengl()
{
    // The depth, stencil and colour sizes asked for do not change the buffers: 24-bit
    // depth and 8-bit colour channels serve every request.
    if (view_) CloseOpengl();
    view_ = pl::gl_view_create(width_, height_);
    if (!view_) {
        ErrorReport();
        return false;
    }
    accelerated_ = pl::gl_accelerated();
    return true;
}

bool OglWnd::Enable()
{
    if (!view_) {
        em_debug_printf("%s", "no OpenGL context to make current");
        return false;
    }
    return pl::gl_view_make_current(view_) || ErrorReport();
}

bool OglWnd::Disable()
{
    if (!pl::gl_release_current()) return ErrorReport();
    return true;
}

// Clearing the pointer makes a repeated close do nothing, so the destructor may follow an explicit
// close.
bool OglWnd::CloseOpengl()
{
    if (!view_) return true;
    pl::gl_view_dispose(view_);
    view_ = nullptr;
    return ErrorReport();
}

// Views count down from the port's top, GL counts up from its bottom, so y comes from the view's
// bottom edge. In a port 300 high, a view with left 20, top 10, right 220 and bottom 110 gives
// {20, 190, 200, 100}.
void OglWnd::BufferRectCompute(const gm_2d_rect_type& view, int32_t port_height, int32_t out[4])
{
    out[0] = view.left;
    out[1] = port_height - view.bottom;
    out[2] = view.right - view.left;
    out[3] = view.bottom - view.top;
}

int32_t OglWnd::PortHeight(const gm_2d_rect_type& rect) const
{
    // Without a window the view is its own port.
    if (!window_ || !pl::window_exists(window_)) return rect.bottom;
    const pl::Rect port = pl::window_port_bounds(window_);
    return port.bottom - port.top;
}

// The rectangle and size are stored even without a context, so a later SetupOpengl starts at this
// size.
bool OglWnd::Resize(const gm_2d_rect_type& rect)
{
    BufferRectCompute(rect, PortHeight(rect), buffer_rect_);
    width_ = buffer_rect_[2];
    height_ = buffer_rect_[3];
    if (!view_) return true;
    // A view collapsed to nothing still gets a framebuffer of 1 x 1, while width_ and height_ keep
    // the real values.
    if (!pl::gl_view_resize(view_, std::max<int32_t>(1, width_), std::max<int32_t>(1, height_)))
        return ErrorReport();
    return true;
}

bool OglWnd::Moved() { return true; }

bool OglWnd::SwapBuffers()
{
    if (!view_) return ErrorReport();
    if (!window_) return true;
    // The buffer rectangle counts from the port's lower left; the backing image from
    // its upper left.
    gm_2d_rect_type port_probe{0, 0, int16_t(buffer_rect_[1] + buffer_rect_[3]), 0};
    // The port's height is asked for on each frame. The probe's bottom counts only if the window
    // no longer exists: PortHeight then returns it and top becomes 0.
    const int32_t port_height = PortHeight(port_probe);
    // Undoes BufferRectCompute: port height 300, y 190 and height 100 give top 10 again.
    const int32_t top = port_height - buffer_rect_[1] - buffer_rect_[3];
    if (!pl::gl_view_present(view_, window_, buffer_rect_[0], top)) return ErrorReport();
    return true;
}

// One sample or fewer counts as none. Asking for 1 on a view that has 0 returns 0 without touching
// the framebuffer.
int32_t OglWnd::SamplesSet(int32_t samples)
{
    if (!view_) return 0;
    if (pl::gl_view_samples(view_) == (samples > 1 ? samples : 0)) return samples > 1 ? samples : 0;
    return pl::gl_view_samples_set(view_, samples);
}

bool OglWnd::ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* bgra)
{
    if (!view_) return false;
    return pl::gl_view_read(view_, x, y, width, height, bgra) || ErrorReport();
}

// ---- ogl_OpenGL_Library ----

namespace {

ogl_OpenGL_Library ogl_library;

} // namespace

ogl_OpenGL_Library* ogl_library_ptr = &ogl_library;

// EGL is left to the end of the process: terminating it from a static destructor
// would unload the driver while other statics may still hold its objects.
ogl_OpenGL_Library::~ogl_OpenGL_Library() { ready_ = false; }

bool ogl_OpenGL_Library::initialize_f() { return pl::gl_initialize(); }

void ogl_OpenGL_Library::exit_f()
{
    if (ready_) pl::gl_terminate();
}

// The question is marked as asked before the attempt, so a failed start is remembered and not
// tried again until test_reset.
bool ogl_OpenGL_Library::ready_f()
{
    if (!asked_) {
        asked_ = true;
        ready_ = initialize_f();
    }
    return ready_;
}

// Goes through ready_f, so asking for a version can itself be what starts EGL.
int16_t ogl_OpenGL_Library::major_version_get_f()
{
    if (!ready_f()) return 0;
    int32_t major = 0, minor = 0;
    pl::gl_egl_version(&major, &minor);
    return int16_t(major);
}

int16_t ogl_OpenGL_Library::minor_version_get_f()
{
    if (!ready_f()) return 0;
    int32_t major = 0, minor = 0;
    pl::gl_egl_version(&major, &minor);
    return int16_t(minor);
}

bool ogl_OpenGL_Library::version_get_f()
{
    return ready_f() && (major_version_get_f() != 0 || minor_version_get_f() != 0);
}

// exit_f lets go of EGL only after a successful start; the call after it covers a start that
// failed or was not asked for.
void ogl_OpenGL_Library::test_reset()
{
    exit_f();
    pl::gl_terminate();
    asked_ = false;
    ready_ = false;
}

void ogl_library_startup_log()
{
    if (ogl_library_ptr->ready_f())
        em_log_printf("OpenGL: %s, %s (%s, EGL %d.%d)", pl::gl_renderer_name().c_str(),
                      pl::gl_version_text().c_str(), pl::gl_platform_name().c_str(),
                      int(ogl_library_ptr->major_version_get_f()), int(ogl_library_ptr->minor_version_get_f()));
    else
        em_log_printf("OpenGL: none, 3D views will not draw: %s", pl::gl_failure_text().c_str());
}

// ---- helpers ----

int32_t ogl_error_report(uint32_t error)
{
    const GLubyte* text = gluErrorString(GLenum(error));
    em_debug_printf("%s", text ? reinterpret_cast<const char*>(text) : "unknown OpenGL error");
    return 1;
}

int32_t ogl_is_error()
{
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) return 0;
    return ogl_error_report(error);
}

// The quaternion is not normalised here. A quarter turn about z (w and z both 0.7071) gives m[0] =
// 0, m[1] = 1, m[4] = -1 and m[5] = 0, so the x axis turns onto y.
void ogl_q2mat(const quaternion& q, double m[16])
{
    const double w = q.w, x = q.axis.x, y = q.axis.y, z = q.axis.z;
    m[0] = 1.0 - 2.0 * y * y - 2.0 * z * z;
    m[1] = 2.0 * x * y + 2.0 * w * z;
    m[2] = 2.0 * x * z - 2.0 * w * y;
    m[3] = 0.0;
    m[4] = 2.0 * x * y - 2.0 * w * z;
    m[5] = 1.0 - 2.0 * x * x - 2.0 * z * z;
    m[6] = 2.0 * y * z + 2.0 * w * x;
    m[7] = 0.0;
    m[8] = 2.0 * x * z + 2.0 * w * y;
    m[9] = 2.0 * y * z - 2.0 * w * x;
    m[10] = 1.0 - 2.0 * x * x - 2.0 * y * y;
    m[11] = 0.0;
    m[12] = m[13] = m[14] = 0.0;
    m[15] = 1.0;
}

void _ogl_row_swap(uint8_t* a, uint8_t* b, int32_t bytes)
{
    std::swap_ranges(a, a + bytes, b);
}

// The middle row of an odd height stays where it is: height 5 swaps rows 0 and 4, then 1 and 3,
// and returns 2.
int32_t ogl_flip_y(uint8_t* pixels, int32_t width, int32_t height)
{
    const int32_t row = width * 4;
    int32_t swaps = 0;
    for (int32_t j = 0; j < height / 2; ++j, ++swaps)
        _ogl_row_swap(pixels + size_t(j) * size_t(row), pixels + size_t(height - 1 - j) * size_t(row), row);
    return swaps;
}

// The sign is kept, so a divisor does not change side. Zero is not below zero and becomes 0.001.
float ogl_clamp_zero(float value)
{
    if (value > -0.001f && value < 0.001f) return value < 0.0f ? -0.001f : 0.001f;
    return value;
}
