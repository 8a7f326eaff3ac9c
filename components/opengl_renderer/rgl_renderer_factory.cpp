// The built-in OpenGL renderer's factory.
#include "rgl_renderer_factory.h"

#include <new>

#include "rgl_renderer_opengl.h"

llri_low_level_renderer_intf* rgl_renderer_opengl_create_f()
{
    return new (std::nothrow) rgl_renderer_opengl_class(nullptr);
}
