// GL contexts over EGL: one share group of compatibility-profile desktop OpenGL
// contexts, the hardware device first and Mesa's surfaceless platform when there is
// none, and per view a context of that group drawing into a framebuffer object sized
// to the view. A frame reaches the screen by being copied into a window's backing
// image; the same buffer is read back for picking checks, recording and tests, so on
// screen, headless and in tests it is one path. No EGL or GL type leaks out of here.
#pragma once

#include <cstdint>
#include <string>

namespace pl {

// Sets EGL up and makes the share group's first context, once; later calls answer the
// first one's result until gl_terminate. False when no compatibility-profile desktop
// context can be made anywhere; gl_failure_text then says why.
bool gl_initialize();
bool gl_initialized();
// Why the last gl_initialize or view operation failed; empty after a success.
std::string gl_failure_text();
// Takes the text of the last failure of a view operation (empty: none) and clears it.
std::string gl_error_take();

// What the share context reports (empty before a successful gl_initialize).
std::string gl_renderer_name();
std::string gl_vendor_name();
std::string gl_version_text();
// "device", "default" or "surfaceless": where the contexts were made.
std::string gl_platform_name();
// The EGL version of the display (0.0 before a successful gl_initialize).
void gl_egl_version(int32_t* major, int32_t* minor);
// Hardware-accelerated: anything but Mesa's software rasterisers (llvmpipe, softpipe).
bool gl_accelerated();
// The address of a GL function, extension functions included (null when unknown).
void* gl_function_address(const char* name);

// Destroys the share context and terminates EGL; every view must be gone.
void gl_terminate();

// A view's drawing target: its own context in the share group and its framebuffer.
struct GlView;

// A new target of that size (at least 1 x 1), current afterwards; null on failure.
GlView* gl_view_create(int32_t width, int32_t height);
// Destroys the target (null is ignored); nothing is current afterwards when it was.
void gl_view_dispose(GlView* view);
// Makes the target's context current with its framebuffer bound for drawing.
bool gl_view_make_current(GlView* view);
// Leaves no context current.
bool gl_release_current();
// The target current now, or null.
GlView* gl_current_view();
// Sizes the framebuffer to the view (the contents are undefined afterwards).
bool gl_view_resize(GlView* view, int32_t width, int32_t height);
void gl_view_size(const GlView* view, int32_t* width, int32_t* height);
// Asks for a multisampled framebuffer of up to `samples` samples (0 or 1: none); fewer
// are accepted when the implementation offers fewer. Returns the number granted.
int32_t gl_view_samples_set(GlView* view, int32_t samples);
int32_t gl_view_samples(const GlView* view);
// Reads `width` x `height` pixels from (x, y), GL's lower-left origin, as BGRA bytes,
// rows bottom to top, tightly packed. A multisampled frame is resolved first. The
// target must be current; it stays bound for drawing.
bool gl_view_read(GlView* view, int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* bgra);
// Copies the frame into the backing image of the platform window at (left, top) of
// its content, rows flipped to the image's top-to-bottom order and made opaque,
// clipped to both, and asks the window to present that area.
bool gl_view_present(GlView* view, int32_t window, int32_t left, int32_t top);

// Test controls. Platforms tried, in order, from "device", "default", "surfaceless";
// an empty list makes every later gl_initialize fail as a machine without EGL would.
// Takes effect at the next gl_initialize (after gl_terminate).
void gl_test_platforms_set(const std::string& platforms_comma_separated);
// -1 as reported; 0 or 1 forces the accelerated answer.
void gl_test_accelerated_set(int32_t forced);

} // namespace pl
