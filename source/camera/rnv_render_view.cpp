// The renderer's view hooks over the view framework.
#include "rnv_render_view.h"

#include "rvw_view_hooks.h"
#include "ve_view.h"

namespace {

bool view_bounds_get(ve_view_class* view, gm_2d_rect_type* bounds)
{
    if (!view) return false;
    view->bounds_get(bounds);
    return true;
}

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
