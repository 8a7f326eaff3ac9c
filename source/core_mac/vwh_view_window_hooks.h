// What the shell asks of the view-window registry: the command manager's targets and
// enabling, and the event loop's routing of clicks, keys, updates and idle time.
// The registry sits above the shell and installs these calls at start-up; tests
// install scripted ones. A null member is not installed, which means "no view
// windows": searches find none, idle time is not wanted, and nothing is routed.
#pragma once

#include <cstdint>

#include "gm_2d_types.h"

// Window layers: smaller is further in front.
constexpr int16_t VW_LAYER_MODAL = 1;
constexpr int16_t VW_LAYER_DOCUMENT = 32000;

struct vwh_view_window_hooks_type {
    // The front window (front to back) of a window kind and a layer (-1: any), only
    // visible ones when asked; its window index, -1 when none.
    int32_t (*front_window_find)(int16_t window_kind, int16_t layer, uint8_t visible_only);
    // The front visible window of a document in a layer (-1: any); -1 when none.
    int32_t (*document_front_window_find)(int32_t document_id, int16_t layer);
    // Whether a window index holds a window; its kind, layer, document (-1 none) and
    // platform window (0 none).
    uint8_t (*exists)(int32_t index);
    int16_t (*kind_get)(int32_t index);
    int16_t (*layer_get)(int32_t index);
    int32_t (*platform_window_get)(int32_t index);
    // The window behind a window index in front-to-back order (-2: the front-most);
    // -1 after the last. Every view window, hidden ones included.
    int32_t (*next_get)(int32_t after);
    // The window's document (-1: none).
    int32_t (*document_get)(int32_t index);
    // Whether the window is the active (highlighted) one.
    uint8_t (*active_get)(int32_t index);
    // The size of the window's selection (0: empty).
    int32_t (*selection_size_get)(int32_t index);

    // Upkeep: mark the layering for re-checking; re-check it now if marked; let every
    // view window update its own enabled controls after a recomputation.
    void (*layer_maintain)();
    void (*layer_maintain_do)();
    void (*enable_handle)();

    // Idle time: the number of visible windows that want it, and one idle pass.
    int32_t (*idle_count)();
    void (*idle)();

    // Events routed to one window.
    void (*select)(int32_t index);
    void (*moved)(int32_t index);
    void (*draw)(int32_t index, uint8_t everything);
    // Queues the window's invalid items for redraw.
    void (*invalid_items_queue)(int32_t index);
    // Whether the window took the key.
    uint8_t (*key)(int32_t index, char character, char key_code, int32_t modifiers, int32_t when);
    void (*cursor_set)(int32_t index, gm_2d_point_type local, int32_t modifiers, int32_t when);
    // The size limits of a resizable window (false: not resizable), and a new size.
    uint8_t (*resizable)(int32_t index, gm_2d_rect_type* limits);
    void (*resize)(int32_t index, int16_t width, int16_t height);
    // Zooms the window in (7) or out (8) and lays it out.
    void (*zoom)(int32_t index, int16_t part);
    // Closes the window (asking to save when ask is 1); whether it closed.
    uint8_t (*close)(int32_t index, uint8_t ask);
    // Closes with Option held: every window of kind 8 for such a window, every
    // document of the window's document kind for a document window.
    void (*close_option)(int32_t index);
    // Clears the keyboard child of a window that loses the keyboard focus.
    void (*keyboard_child_clear)(int32_t index);

    // Mouse operations of the window's view tree; button 0 the plain click, 1 the
    // Option (middle-button) operations, 2 the Command (right-button) ones. The down
    // operation answers the view's mouse result: 1 keeps tracking.
    int16_t (*mouse_down)(int32_t index, int16_t button, gm_2d_point_type local, int32_t modifiers, int32_t when);
    void (*mouse_move)(int32_t index, int16_t button, gm_2d_point_type local, int32_t modifiers, int32_t when);
    void (*mouse_up)(int32_t index, int16_t button, gm_2d_point_type local, int32_t modifiers, int32_t when);
    // The wheel turned over the window's view tree by `notches` (positive away from the
    // user); the view under the point zooms or scrolls.
    void (*mouse_wheel)(int32_t index, gm_2d_point_type local, int32_t notches);
};

extern vwh_view_window_hooks_type vwh_hooks;

// Forgets the installed calls (tests).
void vwh_test_reset();
