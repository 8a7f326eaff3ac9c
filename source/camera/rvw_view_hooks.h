// What a renderer needs of the view it is bound to: the view's bounds and the window
// that shows it. Views live in a library above the renderer, so they are reached
// through these hooks, which the view layer installs at start-up (rnv_view_hooks_install)
// and tests install with views of their own.
#pragma once

#include <cstdint>

#include "gm_2d_types.h"

class ve_view_class;

struct rvw_view_hooks_type {
    // The view's bounds in its window's port coordinates. Not installed: false (the
    // renderer then cannot bind to the view and says so on the error stack).
    bool (*bounds_get)(ve_view_class* view, gm_2d_rect_type* bounds);
    // The platform window that shows the view, 0 for none: frames then stay in the
    // renderer's buffer (read back, never shown). Not installed: 0.
    int32_t (*window_get)(ve_view_class* view);
};
extern rvw_view_hooks_type rvw_view_hooks;
