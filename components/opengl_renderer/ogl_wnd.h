// The OpenGL renderer's drawing context and the program's OpenGL library manager.
// OglWnd wraps one context of the GL layer: a context of the share group drawing into
// a framebuffer sized to the view, placed in its window by the buffer rectangle, and
// shown by copying the frame into the window's backing image. ogl_OpenGL_Library says
// whether OpenGL can be had at all. Plus the small GL helpers the renderer shares.
#pragma once

#include <cstdint>

#include "gm_2d_types.h"
#include "qt_types.h"

namespace pl {
struct GlView;
}

class OglWnd {
public:
    OglWnd();
    ~OglWnd();
    OglWnd(const OglWnd&) = delete;
    OglWnd& operator=(const OglWnd&) = delete;

    // The platform window that shows the frames (0: none, frames stay in the buffer).
    OglWnd& SetWindow(int32_t window);
    OglWnd& SetDepthBits(int16_t bits);
    OglWnd& SetStencilBits(int16_t bits);
    OglWnd& SetColorBits(int16_t bits);
    OglWnd& SetDimensions(int32_t width, int32_t height, bool full_window);

    // Makes the context and its framebuffer (at the dimensions) and makes it current.
    bool SetupOpengl();
    // Makes the context current with its framebuffer bound; false (reported) without one.
    bool Enable();
    // Leaves no context current.
    bool Disable();
    // Destroys the context; true when there was none.
    bool CloseOpengl();
    // Shows the frame: resolved and copied into the window's backing image at the
    // buffer rectangle, rows flipped; without a window the frame stays in the buffer.
    bool SwapBuffers();
    // rect: the view in its port's coordinates. Sets the buffer rectangle and sizes the
    // framebuffer to the view.
    bool Resize(const gm_2d_rect_type& rect);
    // Follows a move of the window: the next frame is copied where it is then.
    bool Moved();
    bool IsAccelerated() const { return accelerated_; }
    // Takes the layer's pending failure: none gives true; otherwise its text goes to
    // the debug output and the answer is false.
    bool ErrorReport();

    // The buffer rectangle of a view in a port of that height: x and y from the port's
    // lower-left corner, then width and height.
    static void BufferRectCompute(const gm_2d_rect_type& view, int32_t port_height, int32_t out[4]);
    const int32_t* BufferRect() const { return buffer_rect_; }
    bool HasContext() const { return view_ != nullptr; }
    int32_t Window() const { return window_; }
    // Multisampling for anti-aliasing (0: none); fewer samples than asked are accepted.
    int32_t SamplesSet(int32_t samples);
    // Reads pixels of the frame as BGRA rows bottom to top (GL's origin).
    bool ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* bgra);
    // Tests: the accelerated flag as another renderer would report it.
    void AcceleratedSet(bool accelerated) { accelerated_ = accelerated; }

private:
    int32_t PortHeight(const gm_2d_rect_type& rect) const;

    int32_t window_ = 0;
    pl::GlView* view_ = nullptr;
    int32_t width_ = 640;
    int32_t height_ = 480;
    int16_t depth_bits_ = 16;
    int16_t stencil_bits_ = 0;
    int16_t color_bits_ = 16;
    bool full_window_ = true;
    bool accelerated_ = false;
    int32_t buffer_rect_[4] = {0, 0, 0, 0};
};

// A library manager: six operations in this order.
class lmc_library_manager_class {
public:
    virtual bool initialize_f() = 0;
    virtual void exit_f() = 0;
    virtual bool ready_f() = 0;
    virtual int16_t major_version_get_f() = 0;
    virtual int16_t minor_version_get_f() = 0;
    virtual bool version_get_f() = 0;
    virtual ~lmc_library_manager_class() = default;
};

// OpenGL through EGL. Whether it is ready is decided at the first question (the start-up
// log asks it), once for the run.
class ogl_OpenGL_Library : public lmc_library_manager_class {
public:
    ogl_OpenGL_Library() = default;
    ~ogl_OpenGL_Library() override;
    bool initialize_f() override;
    void exit_f() override;
    bool ready_f() override;
    // EGL's version numbers when ready, else 0.
    int16_t major_version_get_f() override;
    int16_t minor_version_get_f() override;
    // Ready, and a version other than 0.0.
    bool version_get_f() override;
    // Tests: forgets the answer (and lets go of EGL) so that it is asked again.
    void test_reset();

private:
    bool asked_ = false;
    bool ready_ = false;
};

extern ogl_OpenGL_Library* ogl_library_ptr;

// Writes which OpenGL the program draws with (or why none) to the start-up log.
void ogl_library_startup_log();

// ---- helpers ----

// Takes one pending GL error: 1 when there was one (its text goes to the debug output).
int32_t ogl_is_error();
int32_t ogl_error_report(uint32_t error);
// The rotation matrix of a unit quaternion, column-major doubles.
void ogl_q2mat(const quaternion& q, double m[16]);
// Swaps row j with row height - 1 - j below height / 2 (rows of width x 4 bytes);
// returns the number of swaps.
int32_t ogl_flip_y(uint8_t* pixels, int32_t width, int32_t height);
void _ogl_row_swap(uint8_t* a, uint8_t* b, int32_t bytes);
// A value strictly between -0.001 and 0.001 becomes -0.001 or 0.001.
float ogl_clamp_zero(float value);
