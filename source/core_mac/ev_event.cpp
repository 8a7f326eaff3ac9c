// One pass of the event loop and everything it dispatches. The view windows are
// reached through the registry's calls (vwh_hooks); with none installed there are no
// view windows, so clicks and keys find no target and idle time is not wanted.
#include "ev_event.h"

#include <cstring>

#include "aeh_apple_events.h"
#include "cm_command_mgr.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "swh_switcher_hooks.h"
#include "gm_graphic_mgr.h"
#include "mn_menus.h"
#include "pl_clock.h"
#include "ut_events.h"
#include "vwh_view_window_hooks.h"

namespace {

// The event of the last pass: where its wait returned is where the next mouse region lies.
pl::Event g_event;

// A click in a window of this kind skips the select call in content_click, but it still moves the
// keyboard focus and reaches the window's mouse-down call.
constexpr int16_t kWindowKindNoSelectOnClick = 8;

// Fixed keys, taken before the target window sees them.
struct fixed_key {
    uint8_t key_code;
    int16_t command;
};
// A match here decides the command before the target window is asked, so F1 always ends as command
// 12 and the window never receives the key. Home, End and forward delete are the exception while a
// text field is being edited.
constexpr fixed_key kFixedKeys[] = {
    {pl::key_f1, 12}, {pl::key_f2, 13}, {pl::key_f3, 14}, {pl::key_f4, 15},
    {pl::key_home, 22}, {pl::key_end, 53}, {pl::key_help, 59},
    {pl::key_keypad_clear, 94}, {pl::key_forward_delete, 94},
};
constexpr char kCharRightArrow = 0x1D, kCharLeftArrow = 0x1C;

// The fixed keys that a text field uses to edit.
bool fixed_key_edits_text(uint8_t key_code)
{
    return key_code == pl::key_home || key_code == pl::key_end || key_code == pl::key_forward_delete;
}
constexpr int16_t kCommandNextFrame = 23, kCommandPreviousFrame = 24;

// Answers -1 when the registry has no finder installed, the same value its callers read as "no
// such window", so they need no check of their own.
int32_t front_window(int16_t kind, int16_t layer, bool visible_only)
{
    return vwh_hooks.front_window_find ? vwh_hooks.front_window_find(kind, layer, visible_only) : -1;
}

// The index is tested before the registry is asked, so -1 may be passed freely. Code that calls
// out to a window asks this again afterwards, because the call may have closed the window.
bool view_window_exists(int32_t index) { return index >= 0 && vwh_hooks.exists && vwh_hooks.exists(index); }

// Without a registry call each window counts as a document window, and content_click then leaves
// the focus at -1.
int16_t window_layer(int32_t index) { return vwh_hooks.layer_get ? vwh_hooks.layer_get(index) : VW_LAYER_DOCUMENT; }

// The view window of a platform window (its reference is the window index), -1 when
// the platform window shows no view window.
int32_t view_window_of(int32_t platform_window)
{
    if (platform_window <= 0 || !pl::window_exists(platform_window)) return -1;
    int32_t index = int32_t(pl::window_reference(platform_window));
    if (!view_window_exists(index)) return -1;
    // The reference is only a number stored on the platform window, so it can match a valid index
    // by chance. The registry must name this same platform window in return before the index is
    // believed.
    if (!vwh_hooks.platform_window_get || vwh_hooks.platform_window_get(index) != platform_window) return -1;
    return index;
}

gm_2d_point_type to_gm(pl::Point p) { return gm_2d_point_type{p.v, p.h}; }

void idle_pass()
{
    if (vwh_hooks.idle) vwh_hooks.idle();
    // Errors raised by idle work are dropped here, so they do not turn up as the pending error
    // that event_pass answers at its end.
    em_error_reset();
}

void layer_maintain()
{
    if (vwh_hooks.layer_maintain) vwh_hooks.layer_maintain();
}

// A command reached by a key runs only as the menu choice of its mapped item.
void command_as_menu_choice(int16_t command)
{
    int16_t menu, item;
    // A command that has no menu item does nothing when its key is pressed.
    if (cm_command_menu_find_f(command, &menu, &item)) mn_menu_selection_handle(menu, item);
}

} // namespace

ev_event_filter_type ev_event_filter;
bool (*ev_text_field_editing_hook)() = nullptr;

namespace {
// Points at a buffer on the stack of the key call in progress, so the text must not be kept after
// that call returns.
const char* g_key_text = "";
} // namespace

const char* ev_key_text_get()
{
    return g_key_text;
}

void ev_event_handle_key_down(const pl::Event& event)
{
    char character = char(pl::event_char(event));
    uint8_t key_code = pl::event_key_code(event);
    int32_t modifiers = event.modifiers;
    // Control alone differs from Command: a Control key the menus do not take goes on to the
    // windows, while a Command key stops at the next test.
    if (modifiers & (pl::mod_command | pl::mod_control)) {
        if (mn_menu_select_key(character, modifiers)) return;
    }
    // With Command, a key never reaches a window.
    if (modifiers & pl::mod_command) return;
    if (mn_menu_bar_key_f(character, key_code, modifiers)) return;

    int32_t target = front_window(-1, VW_LAYER_MODAL, true);
    bool to_focus = false;
    // The focus window is considered only when no modal window is up. An id whose window has gone
    // is cleared here, and the key then falls to the front document window.
    if (target < 0 && focus_view_window_id >= 0) {
        if (view_window_exists(focus_view_window_id)) {
            target = focus_view_window_id;
            to_focus = true;
        } else {
            focus_view_window_id = -1;
        }
    }
    if (target < 0) target = front_window(-1, VW_LAYER_DOCUMENT, true);
    // This comes before the fixed keys are looked up, so with no window to aim at even F1 or Home
    // runs nothing.
    if (target < 0) return;

    auto key = [&](int32_t index) {
        if (!vwh_hooks.key) return false;
        // The event's text stays readable for the one call (the event outlives it).
        char text[sizeof event.text + 1] = {};
        // The buffer has one byte more than the event's text and starts as zeros, so the copy ends
        // in a zero even when the text fills its field.
        std::memcpy(text, event.text, sizeof event.text);
        // The earlier text is put back rather than cleared, so that a key handled inside another
        // key's call leaves the outer call's text readable.
        const char* outer = g_key_text;
        g_key_text = text;
        const bool handled = vwh_hooks.key(index, character, char(key_code), modifiers, int32_t(event.when));
        g_key_text = outer;
        return handled;
    };
    int16_t command = -1;
    for (const fixed_key& fixed : kFixedKeys)
        if (fixed.key_code == key_code) command = fixed.command;
    // A field being edited takes its own editing keys before they step frames.
    if (command >= 0 && fixed_key_edits_text(key_code) && ev_text_field_editing_hook &&
        ev_text_field_editing_hook() && key(target))
        return;
    if (command < 0) {
        // The window has first claim on the arrows. If it leaves a right arrow, command becomes 23
        // and runs as a menu choice below; a left arrow gives 24.
        if (!key(target)) {
            if (character == kCharRightArrow)
                command = kCommandNextFrame;
            else if (character == kCharLeftArrow)
                command = kCommandPreviousFrame;
            else if (to_focus) {
                // Only a key refused by the focus window gets this second try at the front
                // document window. One refused by a modal window goes no further.
                int32_t document_window = front_window(-1, VW_LAYER_DOCUMENT, true);
                if (document_window >= 0) key(document_window);
            }
        }
    }
    if (command >= 0) command_as_menu_choice(command);
}

namespace {

void update(const pl::Event& event)
{
    int32_t platform_window = event.window;
    // The window may have been closed between the posting of the update and its arrival here.
    if (!pl::window_exists(platform_window)) return;
    int32_t index = view_window_of(platform_window);
    if (index < 0) {
        // Nobody draws this window; its update area is taken so that it is not
        // handed out again on every wait.
        pl::window_begin_update(platform_window);
        pl::window_end_update(platform_window);
        return;
    }
    pl::window_begin_update(platform_window);
    if (vwh_hooks.invalid_items_queue) vwh_hooks.invalid_items_queue(index);
    // Set only around the drawing: ev_user_event_available_f compares waiting clicks with this
    // window, and a value left behind would make it ignore clicks after the redraw.
    vw_update_window_id = index;
    if (vwh_hooks.draw) vwh_hooks.draw(index, 1);
    vw_update_window_id = -1;
    pl::window_end_update(platform_window);
    if (pl::window_hilited(platform_window) && vwh_hooks.invalid_items_queue) vwh_hooks.invalid_items_queue(index);
    em_error_reset();
}

// Follows the mouse after a down operation that asked for it; the up operation gets
// the last point unless the window went away.
void mouse_track(int32_t index, int32_t platform_window, int16_t button, const pl::Event& down)
{
    pl::Point last = down.where;
    for (;;) {
        // A one-pixel region around the last point: v 40, h 60 gives 40, 60, 41, 61, so leaving
        // that pixel can end the wait. The wait also ends after one tick, which keeps move calls
        // coming while the mouse rests.
        pl::Rect still{last.v, last.h, int16_t(last.v + 1), int16_t(last.h + 1)};
        pl::Event next;
        bool got = pl::wait_next_event(pl::mask_mouse_up | pl::mask_os, &next, 1, &still);
        // If the window went away during the wait, tracking ends with no mouse-up call, since
        // nothing is left to receive it.
        if (!view_window_exists(index) || !pl::window_exists(platform_window)) return;
        if (got && next.what == pl::event_mouse_up) {
            last = next.where;
            break;
        }
        // Ends the loop when the button is already up but no mouse-up event arrived; without it,
        // tracking would go on after the release.
        if (!pl::still_down()) {
            last = pl::mouse_global();
            break;
        }
        last = got && next.what == pl::event_os ? next.where : pl::mouse_global();
        if (vwh_hooks.mouse_move)
            vwh_hooks.mouse_move(index, button, to_gm(pl::global_to_local(platform_window, last)), down.modifiers,
                                 int32_t(pl::ticks()));
        // The move call itself may have closed the window, so both checks are repeated before the
        // next round. Moves and the final up call carry the modifiers of the original press, not
        // the current ones.
        if (!view_window_exists(index) || !pl::window_exists(platform_window)) return;
    }
    if (vwh_hooks.mouse_up)
        vwh_hooks.mouse_up(index, button, to_gm(pl::global_to_local(platform_window, last)), down.modifiers,
                           int32_t(pl::ticks()));
}

// The wheel's turn not yet handed over: fine-grained wheels and touch pads send parts
// of a notch, which add up to whole notches.
int32_t g_wheel_rest = 0;
constexpr int32_t kWheelNotch = 120;

// A wheel turn goes to the view window under the mouse (not behind a modal window), in
// whole notches; the horizontal part is not used.
void wheel(const pl::Event& event)
{
    const pl::FoundWindow found = pl::find_window(event.where);
    const int32_t index = found.part == pl::part_content ? view_window_of(found.window) : -1;
    if (index < 0 || !vwh_hooks.mouse_wheel) return;
    const int32_t modal = front_window(-1, VW_LAYER_MODAL, true);
    if (modal >= 0 && modal != index) return;
    g_wheel_rest += int16_t(event.message >> 16);
    // The division drops the fraction toward zero and the remainder stays for the next event. A
    // rest of 90 plus a turn of 50 makes 140: one notch is sent and 20 is kept. In the other
    // direction, -140 sends -1 and keeps -20.
    const int32_t notches = g_wheel_rest / kWheelNotch;
    g_wheel_rest -= notches * kWheelNotch;
    if (notches == 0) return;
    vwh_hooks.mouse_wheel(index, to_gm(pl::global_to_local(found.window, event.where)), notches);
}

void content_click(const pl::Event& event, int32_t platform_window, int32_t index, int32_t modal)
{
    // While a modal window is up, a click in another view window only beeps: it neither selects
    // that window nor moves the focus.
    if (modal >= 0 && index != modal) {
        pl::beep();
        return;
    }
    int16_t kind = vwh_hooks.kind_get ? vwh_hooks.kind_get(index) : -1;
    if (kind != kWindowKindNoSelectOnClick && vwh_hooks.select) vwh_hooks.select(index);

    if (index != focus_view_window_id) {
        int32_t losing = focus_view_window_id;
        // When no floating window held the focus, the keys were going to the front document
        // window, so that is the one that must give up its keyboard child when a non-document
        // window is clicked.
        if (losing < 0 && window_layer(index) != VW_LAYER_DOCUMENT) losing = front_window(-1, VW_LAYER_DOCUMENT, true);
        if (losing >= 0 && view_window_exists(losing) && vwh_hooks.keyboard_child_clear)
            vwh_hooks.keyboard_child_clear(losing);
        // Only non-document windows are recorded. A click in a document window sets -1, which
        // sends later keys back to the front document window.
        focus_view_window_id = window_layer(index) != VW_LAYER_DOCUMENT ? index : -1;
    }

    // Option is tested first, so a click with both Option and Command held counts as button 1, not
    // 2.
    int16_t button = (event.modifiers & pl::mod_option) ? 1 : (event.modifiers & pl::mod_command) ? 2 : 0;
    gm_2d_point_type local = to_gm(pl::global_to_local(platform_window, event.where));
    if (!vwh_hooks.mouse_down) return;
    int16_t result = vwh_hooks.mouse_down(index, button, local, event.modifiers, int32_t(event.when));
    // Only an answer of 1 starts tracking; any other answer means the window gets no move or up
    // calls for this press. The handler may also have closed the window, hence the check.
    if (result == 1 && view_window_exists(index)) mouse_track(index, platform_window, button, event);
}

void mouse_down(const pl::Event& event)
{
    // The program counts as active from the click on, even if no activation event has come yet, so
    // the next pass already uses the active sleep time and mouse region.
    en_active_set(1);
    ev_cursor_maintain(&event);
    int32_t modal = front_window(-1, VW_LAYER_MODAL, true);
    pl::FoundWindow found = pl::find_window(event.where);
    int32_t platform_window = found.window;
    int32_t index = view_window_of(platform_window);
    switch (found.part) {
    case pl::part_menu_bar: {
        gm_2d_point_type point = {event.where.v, event.where.h};
        mn_menu_select_mouse(&point);
        break;
    }
    case pl::part_system_window:
        cm_commands_enable_handle();
        break;
    case pl::part_drag:
        if (index >= 0 && vwh_hooks.select)
            vwh_hooks.select(index);
        else
            pl::window_select(platform_window);
        if (pl::window_track_drag(platform_window, event.where) && index >= 0 && vwh_hooks.moved)
            vwh_hooks.moved(index);
        break;
    case pl::part_grow: {
        gm_2d_rect_type limits{};
        if (index >= 0 && vwh_hooks.resizable && vwh_hooks.resizable(index, &limits)) {
            int16_t width = 0, height = 0;
            // A size of 0 by 0 is taken as no change, so the window is not resized.
            if (pl::window_track_grow(platform_window, event.where, limits.left, limits.top, limits.right,
                                      limits.bottom, &width, &height) &&
                (width || height) && vwh_hooks.resize)
                vwh_hooks.resize(index, width, height);
        } else if (index >= 0) {
            // A window that cannot be resized has no use for its grow area, so a press there is
            // handled as a click in its content.
            content_click(event, platform_window, index, modal);
        }
        break;
    }
    case pl::part_content:
        if (index >= 0) content_click(event, platform_window, index, modal);
        break;
    case pl::part_close:
        if (index >= 0 && pl::window_track_box(platform_window, event.where, pl::part_close)) {
            // The option close is tried only when its call is installed; otherwise an Option click
            // closes the window the ordinary way.
            if ((event.modifiers & pl::mod_option) && vwh_hooks.close_option)
                vwh_hooks.close_option(index);
            else if (vwh_hooks.close)
                vwh_hooks.close(index, 1);
        }
        break;
    case pl::part_zoom_in:
    case pl::part_zoom_out: {
        gm_2d_rect_type limits{};
        if (index >= 0 && vwh_hooks.resizable && vwh_hooks.resizable(index, &limits) &&
            pl::window_track_box(platform_window, event.where, found.part) && vwh_hooks.zoom)
            vwh_hooks.zoom(index, found.part);
        break;
    }
    default:
        break;
    }
}

} // namespace

int32_t focus_view_window_id = -1;
int32_t vw_update_window_id = -1;

int32_t ev_sleep_ticks_get_f()
{
    int32_t sleep = en_active_get_f() ? EV_SLEEP_ACTIVE : EV_SLEEP_INACTIVE;
    // This overrides both values above: with no window wanting idle time, an active program sleeps
    // 600 ticks instead of 3.
    if (!vwh_hooks.idle_count || vwh_hooks.idle_count() == 0) sleep = EV_SLEEP_NO_IDLE;
    return sleep;
}

namespace {

bool event_pass(uint8_t flag, int32_t sleep)
{
    // Read before the wait, so an activation or suspension dispatched in this pass changes the
    // mouse region and idle cursor handling only from the next pass.
    bool active = en_active_get_f();
    pl::Rect region{g_event.where.v, g_event.where.h, int16_t(g_event.where.v + 1), int16_t(g_event.where.h + 1)};
    pl::Event event;
    bool got = pl::wait_next_event(pl::mask_every, &event, sleep, active ? &region : nullptr);
    if (got && ev_event_filter.filter) ev_event_filter.filter(&event, ev_event_filter.data);
    if (got && event.what != pl::event_null) {
        g_event = event;
        ev_event_dispatch_f(&g_event, flag);
    } else if (got) {
        // A null event, such as one the filter swallowed, is neither dispatched nor given idle
        // time, but its location still sets the next mouse region.
        g_event = event;
    } else {
        g_event = event;
        // After an empty wait the mouse's present position is used, so that the next region
        // surrounds where the mouse really is.
        g_event.where = pl::mouse_global();
        if (active) ev_cursor_maintain(&g_event);
        idle_pass();
    }
    // Upkeep that code only marked during the pass, and the end of a Control+Tab cycle
    // once Control is up.
    if (swh_hooks.reset_check) swh_hooks.reset_check();
    if (vwh_hooks.layer_maintain_do) vwh_hooks.layer_maintain_do();
    cm_commands_enable_handle_do();
    mn_window_menu_build_do();
    // The answer covers any error still pending, whether this pass raised it or it was there
    // before.
    return em_error_occurred_f();
}

} // namespace

bool ev_event_handle_e(uint8_t flag)
{
    return event_pass(flag, ev_sleep_ticks_get_f());
}

bool ev_event_handle_no_wait_e(uint8_t flag)
{
    return event_pass(flag, 0);
}

bool ev_event_dispatch_f(pl::Event* event, uint8_t)
{
    if (en_active_get_f()) ev_cursor_maintain(event);
    switch (event->what) {
    case pl::event_mouse_down:
        mouse_down(*event);
        break;
    case pl::event_mouse_up:
        en_active_set(1);
        break;
    case pl::event_key_down:
    case pl::event_auto_key:
        ev_event_handle_key_down(*event);
        break;
    case pl::event_wheel:
        wheel(*event);
        break;
    case pl::event_key_up:
    case pl::event_disk:
        // These kinds need no action but count as handled, so the answer is still true.
        break;
    case pl::event_update:
        update(*event);
        em_error_reset();
        break;
    case pl::event_activate:
        en_active_set(1);
        layer_maintain();
        em_error_reset();
        break;
    case pl::event_os: {
        uint32_t kind = event->message >> 24;
        if (kind == pl::os_mouse_moved) {
            if (en_active_get_f()) ev_cursor_maintain(event);
            // While the mouse keeps moving, waits end with these events instead of running empty,
            // so idle time is given here too or the windows would get none.
            idle_pass();
        } else if (kind == pl::os_suspend_resume) {
            if (event->message & 1) {
                en_active_set(1);
            } else {
                en_active_set(0);
                ut_menu_bar_show();
            }
            layer_maintain();
        }
        break;
    }
    case pl::event_high_level:
        aeh_apple_event_do(*event);
        break;
    case pl::event_menu_choice:
        // The message packs the menu in its upper 16 bits and the item in its lower 16: 0x00210002
        // is item 2 of menu 33.
        mn_menu_selection_handle(int16_t(event->message >> 16), int16_t(event->message & 0xFFFF));
        break;
    default:
        return false;
    }
    return true;
}

void ev_cursor_maintain(const pl::Event* event)
{
    pl::FoundWindow found = pl::find_window(event->where);
    int32_t index = found.part == pl::part_content ? view_window_of(found.window) : -1;
    // Only a highlighted view window sets its own cursor. Over any other place, including a
    // background window's content, the call at the end applies.
    if (index >= 0 && pl::window_hilited(found.window) && vwh_hooks.cursor_set) {
        vwh_hooks.cursor_set(index, to_gm(pl::global_to_local(found.window, event->where)), event->modifiers,
                             int32_t(event->when));
        return;
    }
    gm_cursor_set(0, 0, 0);
}

bool ev_user_event_available_f()
{
    pl::Event event;
    if (!pl::event_available(pl::mask_mouse_down | pl::mask_key_down, &event)) return false;
    if (event.what == pl::event_mouse_down && vw_update_window_id >= 0) {
        pl::FoundWindow found = pl::find_window(event.where);
        int32_t platform_window = vwh_hooks.platform_window_get ? vwh_hooks.platform_window_get(vw_update_window_id) : 0;
        // Such a click does not count as a reason to interrupt the redraw of the very window it
        // lands in. A key-down, or a click anywhere else, does.
        if (found.part == pl::part_content && found.window == platform_window && pl::window_hilited(platform_window))
            return false;
    }
    return true;
}

uint8_t ckd_command_key_dispatch_f(char character, char, int32_t, int32_t)
{
    int16_t command;
    switch (static_cast<unsigned char>(character)) {
    case 27: command = 21; break;
    case 126: command = 57; break;
    case 96: command = 20; break;
    default: return 0;
    }
    // The command runs directly, not through a menu item as the fixed keys do, and the key counts
    // as used whatever the command answers.
    cm_command_execute(command);
    return 1;
}

void ev_test_reset()
{
    ev_text_field_editing_hook = nullptr;
    g_wheel_rest = 0;
    ev_event_filter = ev_event_filter_type{};
    g_event = pl::Event{};
    focus_view_window_id = -1;
    vw_update_window_id = -1;
}
