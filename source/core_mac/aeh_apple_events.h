// The program's answers to the requests the desktop sends it: open the program, open
// or print documents, quit. The open-request layer delivers each as a high-level event
// (from the command line, a second start of the program, or the workspace's close
// request); handlers installed by request class and id answer it.
#pragma once

#include <cstdint>

#include "tv_types.h"

namespace pl {
struct Event;
}

// Every request of the layer comes in this class; its id is the request's kind
// ('oapp', 'odoc', 'pdoc', 'quit', 'term').
constexpr uint32_t AEH_CLASS_CORE_EVENTS = fourcc("aevt");
// Installed for a class or an id, this matches any.
constexpr uint32_t AEH_ANY = fourcc("****");
// What the sender hears when no handler takes the request.
constexpr int16_t AEH_STATUS_EVENT_NOT_HANDLED = -1708;

// A request's handler: the files of the request in order, and the reference given at
// installation. Answers the status for the sender (0: done).
typedef int16_t (*aeh_event_handler_type)(uint32_t event_class, uint32_t event_id, const char* const* files,
                                          int32_t count, intptr_t reference);

// Start-up: when requests are available (en_mac_apple_events), installs the program's
// handler for every class and id. False, with the error posted, when it cannot.
bool aeh_apple_event_initailize_e();
// Installs `handler` for the class and id (either may be AEH_ANY), replacing the one
// installed for the same pair. A null handler, or no room left, posts the memory error
// in class 0 and answers false. `system` is kept for the caller's sake: this program
// has no system-wide handlers.
bool aeh_event_handler_install_e(uint32_t event_class, uint32_t event_id, aeh_event_handler_type handler,
                                 intptr_t reference, uint8_t system);
// The event loop's high-level event: files dropped on a window go to it (else they are
// opened); any other request goes to the handler installed for its class and id: the
// exact pair first, then the id for any class, the class for any id, and any for both
// last. Answers the
// handler's status, AEH_STATUS_EVENT_NOT_HANDLED when none took it. Nothing happens
// while requests are unavailable.
int16_t aeh_apple_event_do(const pl::Event& event);
// May the user be asked something now: always outside a request; during one, when the
// request's interaction was granted. The desktop's request has already brought the
// workspace forward, so the first ask during a request is granted and remembered.
bool aeh_apple_event_interation_allowed_f();
// True while a request is being handled.
bool aeh_apple_event_current_f();

// Back to no handlers and no request (tests).
void aeh_test_reset();
