// Presenting a window's changed area at once, for loops that draw frame after frame
// and look at the events only now and then (the animation loop, GL frames).
#pragma once

#include <cstdint>

#include "pl_window.h"

namespace pl {

// Shows a changed area of the window's backing image on screen before it returns,
// without running any event (window_present() waits for the events to run).
void window_present_now(int32_t id, const Rect& local);

// How often the workspace was painted (on screen, or into an image for a test).
uint32_t test_workspace_paint_count();

} // namespace pl
