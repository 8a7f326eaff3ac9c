// The one way to make the built-in OpenGL renderer: callers see only the low-level
// renderer interface, never the class, so the renderer can change behind it.
#pragma once

#include "llri_low_level_renderer.h"

// A new built-in renderer with no references held and no container; null when it
// cannot be made. Its owner frees it by taking and dropping one reference.
llri_low_level_renderer_intf* rgl_renderer_opengl_create_f();
