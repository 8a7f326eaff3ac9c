// The registry's calls, empty until the view windows install them.
#include "vwh_view_window_hooks.h"

vwh_view_window_hooks_type vwh_hooks;

void vwh_test_reset()
{
    vwh_hooks = vwh_view_window_hooks_type{};
}
