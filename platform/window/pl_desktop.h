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

// Test controls: from now on notifications are recorded instead of posted, and answer
// whether a service is there.
void notifications_use_script(bool service_available);
struct PostedNotification {
    std::string title;
    std::string body;
};
std::vector<PostedNotification> notifications_posted();

} // namespace pl
