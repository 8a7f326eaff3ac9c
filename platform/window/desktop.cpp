// Notifications over the freedesktop service on the session bus, and detached
// program starts with an argument list.
#include "pl_desktop.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QGuiApplication>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

extern char** environ;

#include "pl_window.h"

namespace pl {

namespace {

// Waives the session check of document_open alone; launch_detached still asks for a session.
bool g_open_headless = false;
// Once notifications_use_script sets this, nothing here clears it, so later notifications go to
// g_posted and not to the bus.
bool g_scripted = false;
bool g_scripted_service = false;
std::vector<PostedNotification> g_posted;

} // namespace

bool desktop_session_available()
{
    // Qt knows its platform name only once the application object exists, so the start must come
    // before the question.
    start(0, nullptr);
    const QString platform = QGuiApplication::platformName();
    // These two Qt platforms show nothing on a screen, so they count as no session even when
    // DISPLAY is set.
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return false;
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

// The error pointer may be null. It is written on failure only, so a caller must go by the result
// and not by the text.
bool present_notification(const std::string& title, const std::string& body, std::string* error)
{
    // The scripted case is settled before Qt is started or the bus is touched, so it works where
    // neither is available.
    if (g_scripted) {
        if (!g_scripted_service) {
            if (error) *error = "no notification service is running";
            return false;
        }
        g_posted.push_back(PostedNotification{title, body});
        return true;
    }
    start(0, nullptr);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (error) *error = "there is no session bus to post notifications on";
        return false;
    }
    QDBusInterface service(QStringLiteral("org.freedesktop.Notifications"),
                           QStringLiteral("/org/freedesktop/Notifications"),
                           QStringLiteral("org.freedesktop.Notifications"), bus);
    if (!service.isValid()) {
        if (error) *error = "no notification service is running";
        return false;
    }
    // The argument types make up the call's D-Bus signature, hence the explicit uint(0) and
    // int(-1): a plain 0 would go out as a signed number. The title is passed twice, first as the
    // application's name and then as the headline. The call waits for the service's answer.
    QDBusReply<uint> reply = service.call(QStringLiteral("Notify"), QString::fromStdString(title), uint(0), QString(),
                                          QString::fromStdString(title), QString::fromStdString(body), QStringList(),
                                          QVariantMap(), int(-1));
    if (!reply.isValid()) {
        if (error) *error = "the notification service refused: " + reply.error().message().toStdString();
        return false;
    }
    return true;
}

// True means that the program was started. Nothing here follows it afterwards, so its exit status
// is never known.
bool launch_detached(const std::string& program, const std::vector<std::string>& arguments, std::string* error)
{
    if (!desktop_session_available()) {
        if (error) *error = "there is no desktop session to start programs in";
        return false;
    }
    QStringList list;
    // Each argument stays one list entry and no shell splits it, so "my file.txt" reaches the
    // program as a single argument.
    for (const std::string& a : arguments) list << QString::fromStdString(a);
    if (!QProcess::startDetached(QString::fromStdString(program), list)) {
        if (error) *error = "the program " + program + " could not be started";
        return false;
    }
    return true;
}

namespace {

// The first executable file of that name in the folders of PATH; empty when none.
std::string path_program_find(const std::string& name)
{
    // An unset PATH becomes an empty string; the loop then has no folder to try and the result is
    // empty.
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // With PATH "/usr/local/bin::/usr/bin" the empty middle entry is passed over and two
        // candidates are tried, in that order.
        if (folder.empty()) continue;
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

} // namespace

document_open_result document_open(const std::string& target, int wait_ms, std::string* error)
{
    // The checks run from the general to the particular, and each has its own result, so the
    // caller can tell a missing session from a missing opener or a document nobody takes.
    if (!g_open_headless && !desktop_session_available()) {
        if (error) *error = "there is no desktop session to open documents in";
        return document_open_result::no_session;
    }
    const std::string opener = path_program_find("xdg-open");
    if (opener.empty()) {
        if (error) *error = "the desktop's opener xdg-open is not installed";
        return document_open_result::no_opener;
    }
    // The opener's own argument list: the document is one argument, whatever it holds.
    std::string argument = target;
    // posix_spawn takes pointers to non-const characters, hence the cast and the writable copy of
    // the target. The closing null marks the end of the list.
    char* arguments[] = {const_cast<char*>(opener.c_str()), argument.data(), nullptr};
    pid_t child = 0;
    // posix_spawn does not search PATH, which is why the opener was looked up as a full path
    // first.
    if (::posix_spawn(&child, opener.c_str(), nullptr, nullptr, arguments, environ) != 0) {
        if (error) *error = "the desktop's opener could not be started";
        return document_open_result::failed;
    }
    // The steady clock keeps the deadline right when the system time is changed during the wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    int status = 0;
    for (;;) {
        // WNOHANG makes this a poll: 0 while the opener runs, its process id once it has ended,
        // and -1 when there is no such child left to wait for.
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (done < 0) {
            if (error) *error = "the desktop's opener was lost";
            return document_open_result::failed;
        }
        // The deadline is tested after the poll, so even a wait_ms of 0 looks at the child once
        // before answering running.
        if (std::chrono::steady_clock::now() >= until) {
            // Some openers stay until the program they started ends; it is left to run
            // and reaped when it does.
            std::thread([child] {
                // The status is dropped because the caller has already been told running. The
                // thread holds its own copy of the process id, as the function has returned by
                // then.
                int ignored = 0;
                ::waitpid(child, &ignored, 0);
            }).detach();
            return document_open_result::running;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The exit status means something only after a normal exit, so WIFEXITED is asked first. An
    // opener ended by a signal counts as refused, like one with a nonzero status.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return document_open_result::opened;
    if (error) *error = "no program on this desktop opens " + target;
    return document_open_result::refused;
}

void document_open_headless_allow(bool allow)
{
    g_open_headless = allow;
}

// Each call starts a fresh record, so a test sees only what was posted after its latest call.
void notifications_use_script(bool service_available)
{
    g_scripted = true;
    g_scripted_service = service_available;
    g_posted.clear();
}

// Returns a copy; notifications posted later do not show up in it.
std::vector<PostedNotification> notifications_posted()
{
    return g_posted;
}

} // namespace pl
