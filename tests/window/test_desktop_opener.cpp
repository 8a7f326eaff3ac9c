// The desktop's opener with a recording stand-in first on PATH: the document reaches it
// as one argument untouched by any shell, its exit status says whether a program took
// the document, the wait is bounded, and a missing opener is a clear error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pl_desktop.h"
#include "tv_test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs pl::document_open against a small shell script that stands in for xdg-open and writes its
// arguments to a file. SetUp points PATH at an empty folder, and a test that needs an opener
// writes one there with a chosen ending. The tests then compare the returned result, the error
// text and the recorded arguments. TearDown puts back the PATH value and withdraws the headless
// allowance, since both outlive a single test.
class DesktopOpener : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = tv_test_temp_dir();
        bin_ = root_ + "/bin";
        fs::create_directories(bin_);
        record_ = root_ + "/opened";
        const char* path = std::getenv("PATH");
        saved_path_ = path ? path : "";
        // PATH is replaced, not extended, so an xdg-open installed on the machine can't be picked
        // up in place of the script.
        setenv("PATH", bin_.c_str(), 1);
        pl::document_open_headless_allow(true);
    }

    void TearDown() override
    {
        setenv("PATH", saved_path_.c_str(), 1);
        pl::document_open_headless_allow(false);
    }

    // An opener that writes each argument on a line of its own and ends as told.
    void opener_write(const std::string& ending) const
    {
        const std::string script = bin_ + "/xdg-open";
        // The stream is a temporary, so the script is written out and closed before it is made
        // executable and run.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << record_
                              << "'\n" << ending << "\n";
        fs::permissions(script, fs::perms::owner_all);
    }

    std::string recorded() const
    {
        // When no opener ran, the file is missing and the result is an empty string.
        std::ifstream in(record_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string root_, bin_, record_, saved_path_;
};

TEST_F(DesktopOpener, TheDocumentIsOneArgumentAndTheExitStatusSaysWhetherAProgramTookIt)
{
    struct open_case {
        const char* target;
        const char* ending;
        pl::document_open_result result;
    };
    const open_case cases[] = {
        {"/home/ana/help/index one.html", "exit 0", pl::document_open_result::opened},
        {"/tmp/a; touch /tmp/pwned $(id) `id` \"q\".pdf", "exit 0", pl::document_open_result::opened},
        {"https://example.org/guide?a=1&b=2", "exit 0", pl::document_open_result::opened},
        {"/home/ana/manual.pdf", "exit 3", pl::document_open_result::refused},
    };
    for (const open_case& each : cases) {
        SCOPED_TRACE(each.target);
        // The script appends, so a record left from the previous case would add its lines to this
        // one.
        fs::remove(record_);
        opener_write(each.ending);
        std::string error;
        EXPECT_EQ(pl::document_open(each.target, 5000, &error), each.result);
        // A target split at its spaces would give several lines: "index one.html" would end one
        // line at "index".
        EXPECT_EQ(recorded(), std::string(each.target) + "\n");
        EXPECT_EQ(error.empty(), each.result == pl::document_open_result::opened) << error;
    }
    EXPECT_FALSE(fs::exists("/tmp/pwned"));
}

TEST_F(DesktopOpener, AnOpenerThatStaysIsLeftRunningAfterTheWait)
{
    // Sleep needs its full path because PATH holds only the test's folder. The 3 second limit lies
    // between the 200 ms wait and the 5 second sleep, so waiting for the opener to end would fail.
    opener_write("exec /bin/sleep 5");
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(pl::document_open("/home/ana/help.html", 200, nullptr), pl::document_open_result::running);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
}

TEST_F(DesktopOpener, WithoutAnOpenerOrASessionNothingIsStarted)
{
    std::string error;
    EXPECT_EQ(pl::document_open("/home/ana/help.html", 1000, &error), pl::document_open_result::no_opener);
    EXPECT_NE(error.find("xdg-open"), std::string::npos);

    opener_write("exit 0");
    pl::document_open_headless_allow(false);
    // On a machine with a desktop session the refusal can't be provoked, so the check is skipped
    // there.
    if (!pl::desktop_session_available()) {
        EXPECT_EQ(pl::document_open("/home/ana/help.html", 1000, &error), pl::document_open_result::no_session);
        EXPECT_FALSE(fs::exists(record_));
    }
}

} // namespace
