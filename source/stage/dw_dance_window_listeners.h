// Listeners of the dances: windows that follow a dance without being dance windows (the
// control panel) hear here what the dance window protocol changed, in the order it
// changed it, instead of the protocol calling them by name. A listener is told of every
// document; it looks at the ones it follows.
#pragma once

#include <cstdint>

#include "ds_dance_selection.h"

class dw_dance_listener_intf {
public:
    virtual ~dw_dance_listener_intf() = default;
    // A window of the document moved to the frame, or came to the front showing it.
    virtual void frame_changed(int32_t document, int32_t window, int32_t frame) = 0;
    // The window made the selection and the dance's windows were given it; the selection
    // stays the caller's and is valid only during the call.
    virtual void selection_changed(int32_t document, int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** selection) = 0;
    // The document's dancers changed: one was added, removed or deleted.
    virtual void dancers_changed(int32_t document) = 0;
    // The document's number of frames became `count`.
    virtual void number_of_frames_changed(int32_t document, int32_t count) = 0;
    // A playing view showed the frame; true when this listener showed it (the control
    // panel's frame field). Listeners that do not follow playback keep the default.
    virtual bool playback_frame_shown(int32_t frame) { return false; }
};

// Registers the listener (once: a second registration is ignored); it is told of
// changes from then on, after the listeners registered before it.
void dw_dance_listener_add(dw_dance_listener_intf* listener);
// Unregisters it; from then on it is told nothing, also in a notice going on now.
void dw_dance_listener_remove(dw_dance_listener_intf* listener);
// Forgets every listener (tests).
void dw_dance_listeners_reset();

// The notices, to every registered listener in turn.
void dw_dance_listeners_frame_changed(int32_t document, int32_t window, int32_t frame);
void dw_dance_listeners_selection_changed(int32_t document, int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** selection);
void dw_dance_listeners_dancers_changed(int32_t document);
void dw_dance_listeners_number_of_frames_changed(int32_t document, int32_t count);
// Every listener hears of the frame a playing view showed; true when one showed it.
bool dw_dance_listeners_playback_frame_shown(int32_t frame);
