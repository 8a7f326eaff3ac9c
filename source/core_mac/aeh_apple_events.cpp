// Requests from the desktop, dispatched to the handlers installed for them.
#include "aeh_apple_events.h"

#include <vector>

#include "em_error_mgr.h"
#include "en_environment.h"
#include "mm_memory_mgr.h"
#include "pl_window.h"

namespace {

struct installed_handler {
    uint32_t event_class;
    uint32_t event_id;
    aeh_event_handler_type handler;
    intptr_t reference;
};

// A handful of pairs at most; a full table means something installs in a loop.
constexpr size_t kHandlersMax = 32;
std::vector<installed_handler> g_handlers;

// The request being handled (the program handles one at a time).
struct current_event {
    uint32_t event_class;
    uint32_t event_id;
    bool granted;  // once granted, later asks of the same request need not ask again
};
current_event* g_current = nullptr;

const installed_handler* handler_find(uint32_t event_class, uint32_t event_id)
{
    const std::pair<uint32_t, uint32_t> tries[] = {
        {event_class, event_id}, {AEH_ANY, event_id}, {event_class, AEH_ANY}, {AEH_ANY, AEH_ANY}};
    for (const auto& [c, i] : tries)
        for (const auto& h : g_handlers)
            if (h.event_class == c && h.event_id == i) return &h;
    return nullptr;
}

// The program's handler: every request goes to the open-request handling of the shell.
int16_t apple_event_handler(uint32_t event_class, uint32_t event_id, const char* const* files, int32_t count,
                            intptr_t)
{
    if (event_class != AEH_CLASS_CORE_EVENTS) return AEH_STATUS_EVENT_NOT_HANDLED;
    switch (event_id) {
    case pl::request_open_application:
    case pl::request_open_documents:
    case pl::request_print_documents:
    case pl::request_quit:
    case pl::request_terminate:
        // Program errors stay on the error stack for the event loop to show; the
        // sender hears only whether the request was taken.
        en_open_request_handle_e(event_id, files, count);
        return 0;
    default:
        return AEH_STATUS_EVENT_NOT_HANDLED;
    }
}

} // namespace

bool aeh_apple_event_initailize_e()
{
    if (!en_mac_apple_events) return true;
    return aeh_event_handler_install_e(AEH_ANY, AEH_ANY, apple_event_handler, 0, 0);
}

bool aeh_event_handler_install_e(uint32_t event_class, uint32_t event_id, aeh_event_handler_type handler,
                                 intptr_t reference, uint8_t)
{
    if (handler) {
        for (auto& h : g_handlers) {
            if (h.event_class == event_class && h.event_id == event_id) {
                h.handler = handler;
                h.reference = reference;
                return true;
            }
        }
        if (g_handlers.size() < kHandlersMax) {
            g_handlers.push_back({event_class, event_id, handler, reference});
            return true;
        }
    }
    em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
    return false;
}

int16_t aeh_apple_event_do(const pl::Event& event)
{
    if (!en_mac_apple_events) return AEH_STATUS_EVENT_NOT_HANDLED;
    pl::OpenRequest request;
    if (!pl::open_request_take(event, &request)) return AEH_STATUS_EVENT_NOT_HANDLED;
    std::vector<const char*> files;
    for (const auto& file : request.files) files.push_back(file.c_str());
    if (request.kind == pl::request_drop_files) {
        // A drop is the drag layer's, not a request: the window under it takes the files.
        if (in_hooks.files_drop &&
            in_hooks.files_drop(request.window, files.data(), int32_t(files.size()), request.where.h, request.where.v))
            return 0;
        en_open_request_handle_e(pl::request_open_documents, files.data(), int32_t(files.size()));
        return 0;
    }
    const installed_handler* found = handler_find(AEH_CLASS_CORE_EVENTS, request.kind);
    if (!found) return AEH_STATUS_EVENT_NOT_HANDLED;
    // Copied: a handler may install others while it runs.
    installed_handler handler = *found;
    current_event current{AEH_CLASS_CORE_EVENTS, request.kind, false};
    current_event* outer = g_current;
    g_current = &current;
    int16_t status =
        handler.handler(AEH_CLASS_CORE_EVENTS, request.kind, files.data(), int32_t(files.size()), handler.reference);
    g_current = outer;
    return status;
}

bool aeh_apple_event_interation_allowed_f()
{
    if (!g_current) return true;
    // The layer raised the workspace when the request arrived, so the ask succeeds.
    g_current->granted = true;
    return true;
}

bool aeh_apple_event_current_f() { return g_current != nullptr; }

void aeh_test_reset()
{
    g_handlers.clear();
    g_current = nullptr;
}
