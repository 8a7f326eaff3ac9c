// The render view: the 3D view that holds one renderer and runs a render pass through
// it, submitting its objects again while the renderer asks for another pass. Derived
// views submit their objects (objects_submit_f) or run a pass of their own (submit_f).
// The view never owns its renderer: whoever set it releases it.
#pragma once

#include <cstdint>

#include "llri_low_level_renderer.h"
#include "v3c_view_3d.h"

class rnv_render_view_class : public v3c_view_3d_class {
public:
    // Initialises the 3D view (kind 1000, no title); true when no error was posted.
    bool render_view_init(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                          int16_t right);

    llri_low_level_renderer_intf* renderer_get_f() const { return renderer_; }
    // Stores the renderer; no reference is added.
    void renderer_set(llri_low_level_renderer_intf* renderer) { renderer_ = renderer; }

    // One render pass; true when it succeeded. Without a renderer nothing is drawn.
    virtual bool submit_f();
    // Submits the view's objects; true to go on. The base submits nothing.
    virtual bool objects_submit_f();

protected:
    llri_low_level_renderer_intf* renderer_;
};

// Installs the renderer's view hooks over the view framework (a view's bounds and its
// platform window); the program does it at start-up.
void rnv_view_hooks_install();
