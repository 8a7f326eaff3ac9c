// Folders of the test's own with the test container in them, and what the container
// reports of the host's calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "em_error_mgr.h"
#include "kca_containers.h"
#include "pl_libraries.h"
#include "tv_test_support.h"

namespace container_test {

namespace fs = std::filesystem;

// Gives an empty list when the file can't be opened, so a log that was never written, or was just
// cleared, reads as no events instead of an error.
inline std::vector<std::string> lines_of(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Compares whole lines, and each match adds 1. "initialize" therefore doesn't count a line such as
// "Test Import dialog_initialize 11 4".
inline size_t count_of(const std::vector<std::string>& lines, const std::string& line)
{
    size_t count = 0;
    for (const std::string& each : lines) count += each == line;
    return count;
}

class ContainerTest : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = tv_test_temp_dir();
        plugins_ = root_ + "/plug-ins";
        renderers_ = root_ + "/renderers";
        fs::create_directories(plugins_);
        fs::create_directories(renderers_);
        pl::plugins_dir_set_for_tests(plugins_);
        pl::renderers_dir_set_for_tests(renderers_);
        events_ = root_ + "/container events";
        // The test container finds its log through this variable, so it must be set before a
        // container is loaded.
        setenv("TV_TEST_CONTAINER_LOG", events_.c_str(), 1);
    }

    void TearDown() override
    {
        kca_component_manager_test_reset();
        kca_hooks = {};
        unsetenv("TV_TEST_CONTAINER_LOG");
        pl::plugins_dir_set_for_tests("");
        pl::renderers_dir_set_for_tests("");
    }

    static void copy(const std::string& from, const std::string& to)
    {
        // copy_file doesn't make missing folders, so the target's parent is created first.
        fs::create_directories(fs::path(to).parent_path());
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    }

    std::vector<std::string> events() const { return lines_of(events_); }
    // Removing a log that isn't there is no error, so this may be called before anything was
    // written.
    void events_clear() const { fs::remove(events_); }

    static std::string start_up_log() { return std::string(em_log_folder_get()) + "/OV log 2"; }

public:
    std::string root_, plugins_, renderers_, events_;
};

} // namespace container_test
