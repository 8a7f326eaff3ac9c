// Starting the program where it cannot run: it ends with one plain line and a failure
// code instead of Qt's abort.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// An exit code of -1 means that the pipe could not be made. A normal exit gives 0 to 255, and
// death by a signal 1000 plus its number, so an abort (signal 6) reads 1006.
struct Outcome {
    int exit_code = -1;
    std::string error_output;
};

// Runs the program with exactly the given environment, reading what it writes to stderr.
Outcome run_program(const std::vector<std::string>& environment)
{
    Outcome out;
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return out;
    pid_t child = fork();
    if (child == 0) {
        dup2(pipe_fds[1], 2);
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        close(pipe_fds[0]);
        // The pointers refer to the caller's strings, which stay alive until execve; the list must
        // end with a null pointer.
        std::vector<char*> envp;
        for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(TV_PROGRAM), nullptr};
        execve(TV_PROGRAM, argv, envp.data());
        // Reached only when execve fails; without it the child would go on as a second copy of the
        // test.
        _exit(127);
    }
    // The parent's copy of the write end must be closed, or the read below would never see the end
    // of the output.
    close(pipe_fds[1]);
    char buffer[512];
    ssize_t n;
    while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) out.error_output.append(buffer, size_t(n));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) out.exit_code = WEXITSTATUS(status);
    else out.exit_code = 1000 + WTERMSIG(status);  // killed: Qt's abort shows here
    return out;
}

TEST(ProgramStart, WithoutADisplayItSaysSoPlainlyAndFails)
{
    const std::string home = testing::TempDir() + "/no-display-home";
    struct Case {
        const char* what;
        std::vector<std::string> extra;
    } cases[] = {
        {"no display variables", {}},
        {"a display no server answers", {"DISPLAY=:9371"}},
        {"an empty display", {"DISPLAY="}},
        {"a Wayland socket that is not there", {"WAYLAND_DISPLAY=wayland-9371", "XDG_RUNTIME_DIR=/nonexistent"}},
    };
    for (const Case& c : cases) {
        // The environment is built from nothing, so a display of the desktop running the tests
        // cannot slip in.
        std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + home, "XDG_STATE_HOME=" + home + "/state",
                                        "XDG_CONFIG_HOME=" + home + "/config"};
        env.insert(env.end(), c.extra.begin(), c.extra.end());
        Outcome o = run_program(env);
        EXPECT_EQ(o.exit_code, 1) << c.what;
        // The whole output is compared, so an extra line from Qt fails the test too.
        EXPECT_EQ(o.error_output,
                  "tervaly: no display; run under a desktop, Xvfb, or QT_QPA_PLATFORM=offscreen\n")
            << c.what;
    }
}

} // namespace
