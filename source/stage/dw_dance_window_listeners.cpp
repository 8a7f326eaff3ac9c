// The listeners of the dances: a list in registration order, walked over a copy so that
// a listener may register or unregister listeners while it is being told.
#include "dw_dance_window_listeners.h"

#include <algorithm>
#include <vector>

namespace {

// Passes dance notices on to pointers kept in one shared list. Each notice function wraps its
// arguments in a lambda, and one template walks the list and calls it. The list neither owns nor
// deletes its listeners, so an object must be removed before it is destroyed.
std::vector<dw_dance_listener_intf*> g_listeners;

bool registered(dw_dance_listener_intf* listener)
{
    return std::find(g_listeners.begin(), g_listeners.end(), listener) != g_listeners.end();
}

template <typename Notice>
void tell_each(Notice notice)
{
    const std::vector<dw_dance_listener_intf*> listeners = g_listeners;
    // If A removes B while being told, B is still in the copy but fails this check, so its pointer
    // is not used. A listener added meanwhile is missing from the copy and hears the next notice.
    for (dw_dance_listener_intf* listener : listeners)
        if (registered(listener)) notice(listener);
}

} // namespace

void dw_dance_listener_add(dw_dance_listener_intf* listener)
{
    if (listener && !registered(listener)) g_listeners.push_back(listener);
}

void dw_dance_listener_remove(dw_dance_listener_intf* listener)
{
    g_listeners.erase(std::remove(g_listeners.begin(), g_listeners.end(), listener), g_listeners.end());
}

void dw_dance_listeners_reset() { g_listeners.clear(); }

void dw_dance_listeners_frame_changed(int32_t document, int32_t window, int32_t frame)
{
    tell_each([&](dw_dance_listener_intf* l) { l->frame_changed(document, window, frame); });
}

void dw_dance_listeners_selection_changed(int32_t document, int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    tell_each([&](dw_dance_listener_intf* l) { l->selection_changed(document, window, selection); });
}

void dw_dance_listeners_dancers_changed(int32_t document)
{
    tell_each([&](dw_dance_listener_intf* l) { l->dancers_changed(document); });
}

void dw_dance_listeners_number_of_frames_changed(int32_t document, int32_t count)
{
    tell_each([&](dw_dance_listener_intf* l) { l->number_of_frames_changed(document, count); });
}

bool dw_dance_listeners_playback_frame_shown(int32_t frame)
{
    bool shown = false;
    // The call stands left of || so it runs even when shown is already true; swapped, later
    // listeners would miss the frame.
    tell_each([&](dw_dance_listener_intf* l) { shown = l->playback_frame_shown(frame) || shown; });
    return shown;
}
