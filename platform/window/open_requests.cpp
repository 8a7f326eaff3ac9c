// Open requests from the command line and from a second start of the program: the
// second start hands its files to the running one over a per-user local socket and
// ends. Only a peer of the same user is accepted; only absolute paths are taken.
#include "pl_window.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

#include <memory>

#include "pl_user_folders.h"
#include "pl_window_internal.h"

namespace pl {

namespace {

constexpr int k_connect_ms = 1000;
constexpr qint64 k_max_message = 1 << 20;  // a request longer than this is refused
constexpr int k_max_files = 4096;

QLocalServer* g_server = nullptr;

// The self-pipe of SIGTERM: the handler only writes a byte; the event loop reads it.
int g_signal_pipe[2] = {-1, -1};
QSocketNotifier* g_signal_notifier = nullptr;

void terminate_signal_handler(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signal_pipe[1], &byte, 1);
    errno = saved;
}

void terminate_signal_read()
{
    char bytes[16];
    while (::read(g_signal_pipe[0], bytes, sizeof bytes) > 0) {}
    detail::queue_open_request(request_terminate, {});
}

// One connection being read; the message ends with an empty line.
struct Reader : QObject {
    QByteArray data;
};

bool peer_is_same_user(QLocalSocket* s)
{
    struct ucred cred {};
    socklen_t len = sizeof(cred);
    const int fd = int(s->socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == getuid();
}

// "odoc\n" or "pdoc\n", then one absolute path per line, then an empty line.
bool parse_message(const QByteArray& data, uint32_t* kind, std::vector<std::string>* files)
{
    QList<QByteArray> lines = data.split('\n');
    if (lines.size() < 2 || !lines.last().isEmpty()) return false;
    lines.removeLast();  // after the final newline
    if (lines.isEmpty() || !lines.last().isEmpty()) return false;
    lines.removeLast();  // the empty line that ends the message
    if (lines.isEmpty()) return false;
    if (lines[0] == "odoc") *kind = request_open_documents;
    else if (lines[0] == "pdoc") *kind = request_print_documents;
    else if (lines[0] == "oapp") *kind = request_open_application;
    else return false;
    if (lines.size() - 1 > k_max_files) return false;
    for (int i = 1; i < lines.size(); ++i) {
        const QString path = QString::fromUtf8(lines[i]);
        if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.toUtf8() != lines[i]) return false;
        files->push_back(lines[i].toStdString());
    }
    return true;
}

void accept_connection()
{
    while (QLocalSocket* s = g_server->nextPendingConnection()) {
        QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        if (!peer_is_same_user(s)) {
            s->abort();
            continue;
        }
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(s, &QLocalSocket::readyRead, s, [s, buffer]() {
            buffer->append(s->readAll());
            if (buffer->size() > k_max_message) {
                s->abort();
                return;
            }
            if (!buffer->endsWith("\n\n")) return;
            uint32_t kind = 0;
            std::vector<std::string> files;
            if (parse_message(*buffer, &kind, &files)) {
                detail::queue_open_request(kind, std::move(files));
                // The user started the program again: the running one comes forward.
                detail::workspace_raise();
                s->write("ok\n");
            } else {
                s->write("refused\n");
            }
            s->flush();
            s->disconnectFromServer();
        });
    }
}

QByteArray message_of(uint32_t kind, const std::vector<std::string>& files)
{
    QByteArray m = kind == request_print_documents ? "pdoc\n" : files.empty() ? "oapp\n" : "odoc\n";
    for (const auto& f : files) m += QByteArray::fromStdString(f) + '\n';
    m += '\n';
    return m;
}

} // namespace

std::string open_requests_socket_path()
{
    return user_state_dir() + "/instance.socket";
}

LaunchResult open_requests_start(int argc, char** argv, std::string* message)
{
    start(argc, argv);
    message->clear();
    uint32_t kind = request_open_application;
    std::vector<std::string> files;
    // Qt takes its own options out of argv when it starts, ending the list early.
    for (int i = 1; i < argc && argv[i]; ++i) {
        const std::string arg = argv[i];
        if (arg == "--print") {
            kind = request_print_documents;
            continue;
        }
        if (arg.rfind("-", 0) == 0 && arg != "-") continue;  // Qt's own options and the like
        files.push_back(QFileInfo(QString::fromStdString(arg)).absoluteFilePath().toStdString());
    }
    if (kind == request_open_application && !files.empty()) kind = request_open_documents;

    const QString path = QString::fromStdString(open_requests_socket_path());
    {
        // A running instance of this user takes the files.
        QLocalSocket client;
        client.connectToServer(path);
        if (client.waitForConnected(k_connect_ms)) {
            client.write(message_of(kind, files));
            client.flush();
            while (client.bytesToWrite() > 0 && client.waitForBytesWritten(k_connect_ms)) {}
            if (client.bytesToWrite() == 0 && client.waitForReadyRead(5 * k_connect_ms)) {
                if (client.readAll().startsWith("ok")) return LaunchResult::handed_over;
                *message = "The running program refused the files.";
                return LaunchResult::failed;
            }
            *message = "The running program did not answer.";
            return LaunchResult::failed;
        }
    }
    open_requests_stop();
    g_server = new QLocalServer;
    g_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(path);  // a socket left by a program that ended abnormally
    if (!g_server->listen(path)) {
        // Without the socket a later start could not find this one and would open a second
        // workspace over it; so none starts.
        *message = "cannot start: the socket by which a later start finds the running program cannot be made at " +
                   path.toStdString() + " (" + g_server->errorString().toStdString() +
                   "); make that folder writable, or set XDG_STATE_HOME to one that is.";
        delete g_server;
        g_server = nullptr;
        return LaunchResult::failed;
    }
    ::chmod(path.toLocal8Bit().constData(), 0600);
    QObject::connect(g_server, &QLocalServer::newConnection, &accept_connection);
    terminate_signal_watch();
    detail::queue_open_request(kind, std::move(files));
    return LaunchResult::first_instance;
}

void terminate_signal_watch()
{
    if (g_signal_notifier) return;
    if (::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    g_signal_notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(g_signal_notifier, &QSocketNotifier::activated, [] { terminate_signal_read(); });
    struct sigaction action {};
    action.sa_handler = terminate_signal_handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

void open_requests_stop()
{
    if (!g_server) return;
    g_server->close();
    delete g_server;
    g_server = nullptr;
}

} // namespace pl
