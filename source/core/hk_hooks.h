// Hooks: the calls that go from the core upward to subsystems built later
// (the error alert, the debug alert, the alert templates, the unit body).
// The core declares each with a defined behaviour when nothing is installed;
// the upper subsystem installs it at start-up, tests install scripted ones.
//
// Every layer that calls upward keeps a table like this one beside its own code
// (dth_hooks of the record store, fmh_hooks of the file layer, dch_hooks of the
// documents, veh_hooks of the views, skh_hooks of the skeletons, ...); the program's
// start-up wiring fills them all, in one place, in the start-up order.
#pragma once

#include <cstdint>

struct hk_hooks_type {
    // Shows the error stack; returns the number of the button that closed the alert,
    // 1 when nothing was shown. Not installed: logs the first record's message, returns 1.
    int16_t (*error_display)();
    // Shows a text in the debug alert; returns the item hit.
    // Not installed: logs the text, returns 1.
    int16_t (*debug_alert)(const char* text);
    // Hands a text to the debugger-message service. Not installed: writes it to stderr.
    void (*debugger_message)(const char* text);
    // Readies an alert template so that it can be shown later without allocating.
    // Not installed: nothing to ready.
    void (*alert_prepare)(int16_t alert_id);
    // Frees the built-in unit body's geometry, which can be rebuilt. Not installed: nothing.
    void (*unit_body_free)();
};

// The installed hooks; a null member means "not installed".
extern hk_hooks_type hk_hooks;

// Forgets every installed hook (tests).
void hk_hooks_reset();
