// The 3D views' side of rendering: how a renderer reaches the view it is bound to.
#pragma once

// Installs the renderer's view hooks over the view framework (bounds and window of a
// view); the program does it at start-up.
void rnv_view_hooks_install();
