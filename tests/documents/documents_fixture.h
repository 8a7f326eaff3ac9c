// A private folder per test, the document table emptied before and after, and
// scripted windows, alerts and file dialogs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dc_documents.h"
#include "fm_files.h"

class DocumentsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    FM_FILE_IDENTIFIER_TYPE file_in_dir(const std::string& name) const;
    std::string path_of(const std::string& name) const { return dir_ + "/" + name; }
    std::string read_bytes(const std::string& name) const;
    void write_bytes(const std::string& name, const std::string& bytes) const;
    std::vector<std::string> folder_names() const;

    // A generic record document holding a small tree (a preferences directory with
    // its general record), without a file.
    int32_t generic_document_make();
    // Saves a generic document into a new file of the folder; its id.
    int32_t generic_document_saved(const std::string& name);

    // The code and class of the newest error; 0, -1 when there is none.
    std::pair<int32_t, int16_t> last_error() const;
    // The error stack's messages, for failure reports.
    static std::string error_text();

    std::string dir_;
    // Scripted answers of the save-changes question, in order (2 Cancel when none left).
    std::vector<int16_t> answers_;
    std::vector<std::string> asked_;           // the names the question was asked about
    std::vector<int32_t> windows_of_;          // documents that have a window
    std::vector<int32_t> disposed_windows_of_;
    std::vector<std::string> notices_;
};
