// Renderers bound to views made of nothing but bounds (and, where a test needs one, a
// platform window), and part objects that are plain boxes.
#pragma once

#include <memory>

#include "dip_device_independent_pxmp.h"
#include "dt_data.h"
#include "pob_part_object.h"
#include "rgl_renderer_opengl.h"
#include "rvw_view_hooks.h"

struct test_view {
    gm_2d_rect_type bounds{0, 0, 0, 0};
    int32_t window = 0;
};

inline ve_view_class* as_view(test_view* view) { return reinterpret_cast<ve_view_class*>(view); }

inline void test_view_hooks_install()
{
    rvw_view_hooks.bounds_get = [](ve_view_class* view, gm_2d_rect_type* bounds) {
        *bounds = reinterpret_cast<test_view*>(view)->bounds;
        return true;
    };
    rvw_view_hooks.window_get = [](ve_view_class* view) { return reinterpret_cast<test_view*>(view)->window; };
}

// A renderer bound to a view of that size at (top, left), lights and parameters as made.
struct bound_renderer {
    test_view view;
    std::unique_ptr<rgl_renderer_opengl_class> r;
    int32_t bind_status = -1;

    bound_renderer(int16_t width, int16_t height, int32_t window = 0, int16_t top = 0, int16_t left = 0)
    {
        test_view_hooks_install();
        view.bounds = {top, left, int16_t(top + height), int16_t(left + width)};
        view.window = window;
        r = std::make_unique<rgl_renderer_opengl_class>(nullptr);
        if (r->initialize_f() == 0) bind_status = r->view_set_f(as_view(&view));
    }
    ~bound_renderer() { r->exit_f(); }
};

// One pixel of a read-back pixmap (top-left origin) as B, G, R, A.
struct bgra {
    int b, g, r, a;
};
inline bgra pixel_at(const DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap, int32_t x, int32_t y)
{
    const uint8_t* p = static_cast<const uint8_t*>(pixmap->pixels) + y * pixmap->row_bytes + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A part object whose bounds are the box from (x0, y0, z0) to (x1, y1, z1).
struct box_object {
    O3_OBJECT_3D_TYPE_STRUCT** object;
    box_object(float x0, float y0, float z0, float x1, float y1, float z1)
    {
        object = o3_object_create_f();
        const coord3 box[2] = {{x0, y0, z0}, {x1, y1, z1}};
        o3_object_bounds_set(object, box);
    }
    ~box_object() { dt_data_dispose(object); }
};
