// The renderer's hooks into the view layer; empty until the view layer installs them.
#include "rvw_view_hooks.h"

rvw_view_hooks_type rvw_view_hooks = {};
