// The event loop: one pass waits for the next event with a sleep time and a one-pixel
// mouse region, routes it (mouse, keys, updates, activation, suspend and resume, open
// requests, menu choices) to the view windows and the commands, gives idle time when
// nothing came, and ends with the upkeep that other code only marked during the pass.
#pragma once

#include <cstdint>

#include "pl_window.h"

// Sleep times in ticks.
constexpr int32_t EV_SLEEP_ACTIVE = 3;
constexpr int32_t EV_SLEEP_INACTIVE = 10;
constexpr int32_t EV_SLEEP_NO_IDLE = 600;

// The floating window that holds the keyboard focus, -1 for none.
extern int32_t focus_view_window_id;
// The window being redrawn by an update event, -1 outside one.
extern int32_t vw_update_window_id;

// A modal loop's event filter: it sees each event of a pass before it is dispatched,
// and an event it turns into a null event is not dispatched. The loop that sets one
// puts the previous one back when it ends.
struct ev_event_filter_type {
    void (*filter)(pl::Event* event, void* data) = nullptr;
    void* data = nullptr;
};
extern ev_event_filter_type ev_event_filter;

// One pass; whether an error is pending (main then shows and resets it). The flag is
// handed to the dispatcher and has no effect there.
bool ev_event_handle_e(uint8_t flag);
// The same pass without waiting for an event: for work that looks at events between its
// own steps (a progress window's Cancel), which must never sleep when nothing happens.
bool ev_event_handle_no_wait_e(uint8_t flag);
// Dispatches one event; true for the kinds the program handles.
bool ev_event_dispatch_f(pl::Event* event, uint8_t flag);
// A key-down or auto-key event: the menus' shortcuts first, then the target window
// (the front modal window, else the focus window, else the front document window),
// with the fixed function keys and the arrows' frame steps as menu choices.
void ev_event_handle_key_down(const pl::Event& event);
// Whether the window that takes the keys has a text field being edited; then the keys
// that edit text (Home, End, forward delete; the arrows always do) go to that window first
// and run their commands only when it leaves them. Installed by the text fields; null
// means no field is ever being edited.
extern bool (*ev_text_field_editing_hook)();
// While a key event is handed to the windows: the UTF-8 text the key produced (an
// input method's or a dead key's composed text among them); empty at any other time.
const char* ev_key_text_get();
// Sets the cursor for the event's location.
void ev_cursor_maintain(const pl::Event* event);
// Whether a mouse-down or key-down is waiting; a click in the content of the window
// being redrawn (when it is highlighted) does not count.
bool ev_user_event_available_f();
// The command keys of view windows, their last resort: Escape runs 21, the tilde 57,
// the grave accent 20. 1 for these keys, 0 otherwise.
uint8_t ckd_command_key_dispatch_f(char character, char key_code, int32_t modifiers, int32_t when);

// The sleep time of the next wait (what the pass uses; tests read it).
int32_t ev_sleep_ticks_get_f();

// Back to the start state (tests).
void ev_test_reset();
