#include "wm_current_window.h"

#include "os_off_screen.h"
#include "pl_graphics.h"
#include "pl_window.h"

namespace {

// The remembered ports, and the window each belonged to (0: none or off-screen), so
// that a port whose window was closed in between is never made current again.
pl::Port* g_wm_port_stack[WM_PORT_STACK_SIZE];
int32_t g_wm_port_stack_window[WM_PORT_STACK_SIZE];
int16_t g_wm_port_stack_top = -1;
// Pushes refused because the stack was full; their pops are ignored.
int32_t g_wm_port_stack_refused = 0;

} // namespace

void wm_current_window_push_set(int32_t id)
{
    if (g_wm_port_stack_top + 1 >= WM_PORT_STACK_SIZE) {
        ++g_wm_port_stack_refused;
        return;
    }
    pl::Port* previous = pl::current_port();
    ++g_wm_port_stack_top;
    g_wm_port_stack[g_wm_port_stack_top] = previous;
    g_wm_port_stack_window[g_wm_port_stack_top] = previous ? pl::port_window(previous) : 0;
    if (id <= 0 || !pl::window_exists(id)) return;
    pl::Port* port = pl::window_port(id);
    if (!port) return;
    if (os_off_screen_drawing_flag) {
        if (pl::Port* world = os_off_screen_port_get_f(port)) port = world;
    }
    pl::set_port(port);
}

void wm_current_window_pop()
{
    if (g_wm_port_stack_refused > 0) {
        --g_wm_port_stack_refused;
        return;
    }
    if (g_wm_port_stack_top < 0) return;
    pl::Port* port = g_wm_port_stack[g_wm_port_stack_top];
    const int32_t window = g_wm_port_stack_window[g_wm_port_stack_top];
    --g_wm_port_stack_top;
    pl::set_port((window != 0 && !pl::window_exists(window)) ? nullptr : port);
}

namespace {

// The port a window draws into now: its off-screen port while off-screen drawing is on.
pl::Port* wm_window_target(int32_t id)
{
    if (id <= 0 || !pl::window_exists(id)) return nullptr;
    pl::Port* port = pl::window_port(id);
    if (port && os_off_screen_drawing_flag) {
        if (pl::Port* world = os_off_screen_port_get_f(port)) port = world;
    }
    return port;
}

} // namespace

void wm_current_window_set(int32_t id)
{
    pl::Port* port = wm_window_target(id);
    if (!port) return;
    pl::set_port(port);
    if (g_wm_port_stack_top >= 0 && g_wm_port_stack_refused == 0) {
        g_wm_port_stack[g_wm_port_stack_top] = port;
        g_wm_port_stack_window[g_wm_port_stack_top] = id;
    }
}

bool wm_current_window_verify_f(int32_t id)
{
    if (id <= 0 || !pl::window_exists(id)) return false;
    pl::Port* current = pl::current_port();
    pl::Port* own = pl::window_port(id);
    return current != nullptr && (current == own || current == os_off_screen_port_get_f(own));
}

int16_t wm_current_window_depth_get_f()
{
    return int16_t(g_wm_port_stack_top + 1 + g_wm_port_stack_refused);
}

void wm_current_window_test_reset()
{
    g_wm_port_stack_top = -1;
    g_wm_port_stack_refused = 0;
}
