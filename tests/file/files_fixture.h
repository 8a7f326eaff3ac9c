// A private folder for each test, made the default folder and the temporary folder
// ($TMPDIR), with the texts of files and folders open; helpers that build identifiers and files in it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "em_error_mgr.h"
#include "fm_files.h"

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The identifier of name inside the test's folder (or inside a sub-folder path).
    FM_FILE_IDENTIFIER_TYPE in_dir(const std::string& name, const std::string& sub = "") const;
    // Writes a file of the given bytes at a path relative to the test's folder.
    void write_file(const std::string& relative, const std::string& bytes) const;
    std::string read_file(const std::string& relative) const;
    void make_dir(const std::string& relative) const;

    // The code and message of the most recent error on the stack.
    int32_t last_code() const;
    std::string last_message() const;

    std::string dir_;
    int16_t resources_ = -1;
    std::string tmp_;   // the temporary folder, beside the test's folder
    bool had_tmpdir_ = false;
    std::string old_tmpdir_;
};
