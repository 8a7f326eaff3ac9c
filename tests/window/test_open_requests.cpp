// Open requests from the command line and from a second start over the local socket.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pl_window.h"

namespace {

using pl::Event;

// A second start of the program as the running one sees it: a client on the socket.
std::string send_as_second_start(const std::string& message)
{
    // Failures on this side come back as texts without a line end, so they cannot be mistaken for
    // the "ok\n" or "refused\n" that the running program sends.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return "no socket";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = pl::open_requests_socket_path();
    // The struct was zeroed and the copy stops one byte short, so the path stays terminated even
    // when it fills the field.
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return "no connection";
    }
    // A peer that is turned away may close first: that is an answer, not a signal.
    if (send(fd, message.data(), message.size(), MSG_NOSIGNAL) != ssize_t(message.size())) {
        close(fd);
        return "write failed";
    }
    // The answer may arrive in pieces, so it is collected until the peer closes the connection.
    // The read blocks until then, so the program's side has to run elsewhere, in another thread or
    // process.
    std::string answer;
    char buffer[64];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof(buffer))) > 0) answer.append(buffer, size_t(n));
    close(fd);
    return answer;
}

// Each test calls open_requests_start itself, or plays the running program with a socket of its
// own; the fixture only brings up the window layer and takes the listener down afterwards.
class OpenRequests : public testing::Test {
protected:
    void SetUp() override
    {
        pl::start(0, nullptr);
        pl::window_layer_reset();
    }
    void TearDown() override
    {
        pl::open_requests_stop();
        pl::window_layer_reset();
    }

    // Runs the program's side (pumping) while a client talks to it.
    static std::string exchange(const std::string& message)
    {
        std::string answer;
        std::thread client([&] { answer = send_as_second_start(message); });
        Event e;
        // Mask 0 lets the layer serve the socket without taking an event, so the request that
        // results is still queued when the caller looks for it.
        for (int i = 0; i < 200 && answer.empty(); ++i) pl::wait_next_event(0, &e, 1, nullptr);
        // The thread writes into a local of this function by reference, so it has to be finished
        // before that local is returned.
        client.join();
        return answer;
    }
};

TEST_F(OpenRequests, CommandLineFilesBecomeTheLaunchRequest)
{
    // argv[0] is the program's own name and must not count as a file: three arguments give two
    // files. The relative name is completed with the current folder, and the order of the
    // arguments is kept.
    char a0[] = "tervaly", a1[] = "dance.ova", a2[] = "/abs/figure.ovs";
    char* argv[] = {a0, a1, a2, nullptr};
    std::string message;
    ASSERT_EQ(pl::open_requests_start(3, argv, &message), pl::LaunchResult::first_instance) << message;
    Event e;
    ASSERT_TRUE(pl::wait_next_event(pl::mask_high_level, &e, 6, nullptr));
    EXPECT_EQ(e.message, pl::request_open_documents);
    pl::OpenRequest r;
    // The event tells just the kind of request; the file names are fetched separately with the
    // event as the key.
    ASSERT_TRUE(pl::open_request_take(e, &r));
    ASSERT_EQ(r.files.size(), 2u);
    EXPECT_EQ(r.files[0], std::filesystem::current_path().string() + "/dance.ova");
    EXPECT_EQ(r.files[1], "/abs/figure.ovs");
}

TEST_F(OpenRequests, PrintAndPlainStart)
{
    char a0[] = "tervaly", a1[] = "--print", a2[] = "/abs/dance.ova";
    char* argv[] = {a0, a1, a2, nullptr};
    std::string message;
    ASSERT_EQ(pl::open_requests_start(3, argv, &message), pl::LaunchResult::first_instance);
    Event e;
    ASSERT_TRUE(pl::wait_next_event(pl::mask_high_level, &e, 6, nullptr));
    EXPECT_EQ(e.message, pl::request_print_documents);
    // Without this stop the second start below would meet the listener of the first and could not
    // be the first instance again.
    pl::open_requests_stop();

    char* plain[] = {a0, nullptr};
    ASSERT_EQ(pl::open_requests_start(1, plain, &message), pl::LaunchResult::first_instance);
    ASSERT_TRUE(pl::wait_next_event(pl::mask_high_level, &e, 6, nullptr));
    // A start without files still queues a request, of its own kind, so the program always learns
    // how it was started.
    EXPECT_EQ(e.message, pl::request_open_application);
}

TEST_F(OpenRequests, SecondStartHandsItsFilesOver)
{
    char a0[] = "tervaly";
    char* argv[] = {a0, nullptr};
    std::string message;
    ASSERT_EQ(pl::open_requests_start(1, argv, &message), pl::LaunchResult::first_instance);
    // Starting queues a request of its own, as the plain start above shows. It is thrown away here
    // so that the next high-level event can only come from the client.
    pl::flush_events(pl::mask_every, 0);
    const uint32_t raised = pl::test_workspace_raise_count();

    // A request is a word, one path to a line, and an empty line as its end. A space does not
    // separate paths: "b c.ova" arrives as one file.
    EXPECT_EQ(exchange("odoc\n/home/u/a.ova\n/home/u/b c.ova\n\n"), "ok\n");
    // The user started the program again: the running workspace comes forward.
    EXPECT_EQ(pl::test_workspace_raise_count(), raised + 1);
    Event e;
    ASSERT_TRUE(pl::wait_next_event(pl::mask_high_level, &e, 6, nullptr));
    EXPECT_EQ(e.message, pl::request_open_documents);
    pl::OpenRequest r;
    ASSERT_TRUE(pl::open_request_take(e, &r));
    EXPECT_EQ(r.files, (std::vector<std::string>{"/home/u/a.ova", "/home/u/b c.ova"}));
}

TEST_F(OpenRequests, MalformedRequestsAreRefused)
{
    char a0[] = "tervaly";
    char* argv[] = {a0, nullptr};
    std::string message;
    ASSERT_EQ(pl::open_requests_start(1, argv, &message), pl::LaunchResult::first_instance);
    pl::flush_events(pl::mask_every, 0);
    const uint32_t raised = pl::test_workspace_raise_count();
    const char* bad[] = {
        "odoc\nrelative/path.ova\n\n",  // paths must be absolute
        "exec\n/bin/sh\n\n",            // unknown request
        "odoc\n/a\xff\xfe.ova\n\n",     // not UTF-8
    };
    // The three go to the same listener one after another, so a refusal must also leave it able to
    // answer the next client.
    for (const char* m : bad) EXPECT_EQ(exchange(m), "refused\n") << m;
    // A refused request may have no effect at all: the workspace is not raised, and no event is
    // queued.
    EXPECT_EQ(pl::test_workspace_raise_count(), raised);
    Event e;
    EXPECT_FALSE(pl::wait_next_event(pl::mask_high_level, &e, 0, nullptr));
}

TEST_F(OpenRequests, WhereTheSocketCannotBeMadeTheStartFailsWithOneMessage)
{
    // A state folder that cannot be made: its parent is a plain file.
    const std::string blocker = testing::TempDir() + "/state-is-a-file";
    { FILE* f = std::fopen(blocker.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    const char* old = std::getenv("XDG_STATE_HOME");
    // The value is copied because setenv may invalidate the pointer that getenv gave. The pointer
    // itself is kept to tell an unset variable from an empty one when the setting is put back.
    const std::string saved = old ? old : "";
    setenv("XDG_STATE_HOME", blocker.c_str(), 1);
    char a0[] = "tervaly", a1[] = "/abs/one.ova";
    char* argv[] = {a0, a1, nullptr};
    std::string message;
    // The result is kept and the environment restored before anything is checked, so a failing
    // check cannot leave the changed folder to later tests.
    const pl::LaunchResult result = pl::open_requests_start(2, argv, &message);
    if (old) setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else unsetenv("XDG_STATE_HOME");
    std::remove(blocker.c_str());

    EXPECT_EQ(result, pl::LaunchResult::failed);
    EXPECT_NE(message.find(blocker + "/tervaly/instance.socket"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << "one line: " << message;
    // No workspace of its own: the files are not taken.
    Event e;
    EXPECT_FALSE(pl::wait_next_event(pl::mask_high_level, &e, 0, nullptr));
}

TEST_F(OpenRequests, OtherUsersCannotReachTheSocket)
{
    if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    char a0[] = "tervaly";
    char* argv[] = {a0, nullptr};
    std::string message;
    ASSERT_EQ(pl::open_requests_start(1, argv, &message), pl::LaunchResult::first_instance);
    pl::flush_events(pl::mask_every, 0);
    pid_t child = fork();
    if (child == 0) {
        // The group goes first: once the user is no longer root, the process may not change its
        // group any more.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        std::string answer = send_as_second_start("odoc\n/tmp/x.ova\n\n");
        // The child reports through its exit code: 1 when it was served, 2 when it could not
        // change user, 0 otherwise. _exit keeps it from running the exit handlers and destructors
        // it inherited from the test process.
        _exit(answer == "ok\n" ? 1 : 0);
    }
    int status = -1;
    // The listener lives in this process, so the parent has to keep pumping while it polls for the
    // child; a blocking wait would leave the client without an answer.
    for (int i = 0; i < 3000; ++i) {
        Event e;
        pl::wait_next_event(0, &e, 1, nullptr);
        if (waitpid(child, &status, WNOHANG) == child) break;
    }
    // If the child never ended, status is still -1, which does not count as a normal exit, so the
    // test fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // Even with the socket open to everyone, a peer of another user is turned away.
    std::string path = pl::open_requests_socket_path();
    std::vector<std::string> folders;  // the private folders down to the socket, opened up
    // Walks up from the socket's folder and stops at /tmp or at a very short path: "/tmp/x/y/s"
    // gives "/tmp/x/y" and "/tmp/x". Another user needs search permission on all of them to reach
    // the socket.
    for (std::string f = path.substr(0, path.rfind('/')); f.size() > 5 && f != "/tmp"; f = f.substr(0, f.rfind('/')))
        folders.push_back(f);
    for (const auto& f : folders) ASSERT_EQ(chmod(f.c_str(), 0755), 0);
    // Connecting to a local socket needs write permission on its file, so with 0666 the file mode
    // no longer keeps anyone out and the check of the peer itself is what is tested.
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        std::string answer = send_as_second_start("odoc\n/tmp/x.ova\n\n");
        // Here a failed connection gets its own code, 3: it would mean that the modes still did
        // the work and the peer check was not reached.
        _exit(answer == "no connection" ? 3 : answer == "ok\n" ? 1 : 0);
    }
    status = -1;
    for (int i = 0; i < 3000; ++i) {
        Event e;
        pl::wait_next_event(0, &e, 1, nullptr);
        if (waitpid(child, &status, WNOHANG) == child) break;
    }
    // The folders are made private again before the checks, which may leave the test early.
    for (const auto& f : folders) chmod(f.c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);  // connected, and refused
    Event e;
    EXPECT_FALSE(pl::wait_next_event(pl::mask_high_level, &e, 0, nullptr));
}

TEST_F(OpenRequests, ASecondStartHandsOverToTheRunningOne)
{
    // The running program, played by a plain socket server.
    std::string path = pl::open_requests_socket_path();
    // bind fails on a name that exists, so a socket file left from before has to go first.
    unlink(path.c_str());
    int server = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    // Listening begins before the second start, so its connection is queued even if the thread has
    // not reached accept yet.
    ASSERT_EQ(listen(server, 1), 0);
    std::string received;
    std::thread running([&] {
        int c = accept(server, nullptr, nullptr);
        char buffer[256];
        ssize_t n;
        // One read may bring just part of the request; the empty line marks its end, since the
        // client keeps the connection open for the answer.
        while (received.find("\n\n") == std::string::npos && (n = read(c, buffer, sizeof(buffer))) > 0)
            received.append(buffer, size_t(n));
        ssize_t w = write(c, "ok\n", 3);
        (void)w;
        close(c);
    });
    char a0[] = "tervaly", a1[] = "/abs/one.ova";
    char* argv[] = {a0, a1, nullptr};
    std::string message;
    EXPECT_EQ(pl::open_requests_start(2, argv, &message), pl::LaunchResult::handed_over) << message;
    // After the join the thread no longer writes to received, and it can be compared.
    running.join();
    close(server);
    // Closing a local socket leaves its file behind, so it is removed by hand.
    unlink(path.c_str());
    EXPECT_EQ(received, "odoc\n/abs/one.ova\n\n");
    Event e;
    EXPECT_FALSE(pl::wait_next_event(pl::mask_high_level, &e, 0, nullptr));  // nothing for this start
}

} // namespace
