// The desktop around the program: notifications while the program may not talk to
// the user, and starting other programs. Neither goes through a shell. Without a
// desktop session (no display, or the offscreen platform) each answers false with a
// reason.
#pragma once

#include <string>
#include <vector>

namespace pl {

// Whether a desktop session is there to show notifications and start programs.
bool desktop_session_available();

// Posts a notification through the desktop's notification service (freedesktop
// notifications over the session bus). False, with `error` saying why, when no service
// took it.
bool present_notification(const std::string& title, const std::string& body, std::string* error);

// Starts `program` with the argument list, detached from the program. False with the
// reason when it could not be started.
bool launch_detached(const std::string& program, const std::vector<std::string>& arguments, std::string* error);

// What became of a document handed to the desktop's opener.
enum class document_open_result {
    opened,      // the opener answered that a program took it
    refused,     // the opener answered that no program takes it
    running,     // the opener had not answered within the wait: a program is showing it
    no_opener,   // there is no opener on PATH
    no_session,  // there is no desktop session to open documents in
    failed,      // the opener could not be started
};

// Hands a document (a path or a web address) to the desktop's opener, "xdg-open" found
// on PATH, as its one argument; no shell sees it. Waits at most `wait_ms` for the
// opener's exit status, which says whether a program took the document. `error` says
// why for every answer but opened and running.
document_open_result document_open(const std::string& target, int wait_ms, std::string* error);

// Test control: run the opener also without a desktop session (a recording opener put
// first on PATH stands in for the desktop's).
void document_open_headless_allow(bool allow);

// Test controls: from now on notifications are recorded instead of posted, and answer
// whether a service is there.
void notifications_use_script(bool service_available);
struct PostedNotification {
    std::string title;
    std::string body;
};
std::vector<PostedNotification> notifications_posted();

} // namespace pl
