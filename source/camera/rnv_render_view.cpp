// The render view, and the renderer's view hooks over the view framework.
#include "rnv_render_view.h"

#include "em_error_mgr.h"
#include "rvw_view_hooks.h"
#include "wt_wait.h"

namespace {

constexpr int32_t kAnotherPass = 2;

bool view_bounds_get(ve_view_class* view, gm_2d_rect_type* bounds)
{
    if (!view) return false;
    view->bounds_get(bounds);
    return true;
}

// Zero stands for both a missing view and a view without a window: any id of zero or below is
// turned into 0.
int32_t view_window_get(ve_view_class* view)
{
    if (!view) return 0;
    const int32_t window = view->window_id_find_f();
    return window > 0 ? window : 0;
}

} // namespace

void rnv_view_hooks_install()
{
    rvw_view_hooks.bounds_get = view_bounds_get;
    rvw_view_hooks.window_get = view_window_get;
}

bool rnv_render_view_class::render_view_init(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                             int16_t bottom, int16_t right)
{
    // The member has no initial value in the class, so until this line runs renderer_get_f answers
    // an undefined pointer.
    renderer_ = nullptr;
    return !init_view_3d(parent, id, V3C_VIEW_3D_KIND, top, left, bottom, right, nullptr);
}

bool rnv_render_view_class::objects_submit_f() { return true; }

bool rnv_render_view_class::submit_f()
{
    llri_low_level_renderer_intf* renderer = renderer_get_f();
    if (!renderer) return false;
    wt_wait_on();
    int32_t status = renderer->rendering_start_f();
    if (status == 0) {
        bool more = false;
        // Objects are submitted at least once. Another round needs both a true answer from
        // objects_submit_f and status 2; if submission answers false while the status is 2, the
        // pass ends and counts as failed.
        do {
            more = objects_submit_f();
            status = renderer->rendering_stop_f();
        } while (more && status == kAnotherPass);
    }
    wt_wait_off();
    return status == 0;
}
