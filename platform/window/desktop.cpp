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

#include <cstdlib>

#include "pl_window.h"

namespace pl {

namespace {

bool g_scripted = false;
bool g_scripted_service = false;
std::vector<PostedNotification> g_posted;

} // namespace

bool desktop_session_available()
{
    start(0, nullptr);
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return false;
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

bool present_notification(const std::string& title, const std::string& body, std::string* error)
{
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
    QDBusReply<uint> reply = service.call(QStringLiteral("Notify"), QString::fromStdString(title), uint(0), QString(),
                                          QString::fromStdString(title), QString::fromStdString(body), QStringList(),
                                          QVariantMap(), int(-1));
    if (!reply.isValid()) {
        if (error) *error = "the notification service refused: " + reply.error().message().toStdString();
        return false;
    }
    return true;
}

bool launch_detached(const std::string& program, const std::vector<std::string>& arguments, std::string* error)
{
    if (!desktop_session_available()) {
        if (error) *error = "there is no desktop session to start programs in";
        return false;
    }
    QStringList list;
    for (const std::string& a : arguments) list << QString::fromStdString(a);
    if (!QProcess::startDetached(QString::fromStdString(program), list)) {
        if (error) *error = "the program " + program + " could not be started";
        return false;
    }
    return true;
}

void notifications_use_script(bool service_available)
{
    g_scripted = true;
    g_scripted_service = service_available;
    g_posted.clear();
}

std::vector<PostedNotification> notifications_posted()
{
    return g_posted;
}

} // namespace pl
