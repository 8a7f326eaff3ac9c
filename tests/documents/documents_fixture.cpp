/*
 * Sets up and clears away the world each document test runs in. SetUp resets the modules under
 * test, makes a private folder under /tmp and installs hooks that answer for windows and alerts
 * from the fixture's vectors, so that no user is needed. A test fills answers_ and windows_of_
 * beforehand and afterwards reads what the hooks recorded in asked_, disposed_windows_of_ and
 * notices_. The helpers build and save a small document, and read back files, folder names and
 * errors. TearDown empties the document table before it resets the modules and removes the folder.
 */
#include "documents_fixture.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dc_resume.h"
#include "dt_data.h"
#include "em_error_mgr.h"
#include "fid_file_identifier_display.h"
#include "fmd_file_dialogs.h"
#include "fp_file_path.h"
#include "pf_preferences.h"
#include "pl_presenters.h"
#include "pl_window.h"

namespace {
// The hook lambdas capture nothing, so they reach the running test through this pointer. It must
// be set whenever a hook can run, which is why TearDown clears it last.
DocumentsTest* g_test = nullptr;
}

void DocumentsTest::SetUp()
{
    pl::start(0, nullptr);
    pl::window_layer_reset();
    pl::presenters_use_script();
    dc_test_reset();
    dc_initialize();
    fmd_test_reset();
    rf_test_reset();
    pf_test_reset();
    fid_test_reset();
    ffr_test_reset();
    fm_file_kind_formats_register();
    fp_file_path_initialize();
    // mkdtemp writes the real name over the X's, so the pattern has to be a writable array and not
    // a literal.
    char pattern[] = "/tmp/tervaly-documents-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    g_test = this;
    dc_hooks.save_changes_alert = [](uint8_t, const char* name, const char*) {
        g_test->asked_.push_back(name);
        if (g_test->answers_.empty()) return int16_t(2);
        int16_t answer = g_test->answers_.front();
        g_test->answers_.erase(g_test->answers_.begin());
        return answer;
    };
    dc_hooks.document_windows_get = [](int32_t document, int32_t* indexes, int16_t* kinds, int32_t max) {
        const auto& with = g_test->windows_of_;
        if (max < 1 || std::find(with.begin(), with.end(), document) == with.end()) return 0;
        // The index is made up from the id: document 3 gets window 103, so windows of different
        // documents stay distinct.
        indexes[0] = 100 + document;
        kinds[0] = 1;
        return 1;
    };
    dc_hooks.document_windows_dispose = [](int32_t document) {
        g_test->disposed_windows_of_.push_back(document);
        // Once its windows are disposed, the document drops out of windows_of_, and
        // document_windows_get then reports 0 for it.
        auto& with = g_test->windows_of_;
        with.erase(std::remove(with.begin(), with.end(), document), with.end());
    };
    dc_hooks.alert_error_message = [](const char* text) { g_test->notices_.push_back(text); };
    // Keeps the resume file of a quit or a launch inside the private folder.
    FM_FILE_IDENTIFIER_TYPE resume = file_in_dir("Resume");
    rf_resume_file_identifier = resume;
}

void DocumentsTest::TearDown()
{
    // A document may hold several references, and one dispose drops one of them, so the inner loop
    // repeats until none is left.
    for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
        while (dc_document_hndl_get_f(id) && dc_document_dispose_f(id, 0) > 0) {
        }
    dc_test_reset();
    fmd_test_reset();
    rf_test_reset();
    pf_test_reset();
    fid_test_reset();
    pl::window_layer_reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    g_test = nullptr;
}

FM_FILE_IDENTIFIER_TYPE DocumentsTest::file_in_dir(const std::string& name) const
{
    FM_FILE_IDENTIFIER_TYPE file;
    fmi_file_identifier_null_set(&file);
    EXPECT_TRUE(fm_file_identifier_from_path_f(&file, path_of(name).c_str())) << name;
    return file;
}

std::string DocumentsTest::read_bytes(const std::string& name) const
{
    std::ifstream in(path_of(name), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void DocumentsTest::write_bytes(const std::string& name, const std::string& bytes) const
{
    std::ofstream(path_of(name), std::ios::binary) << bytes;
}

std::vector<std::string> DocumentsTest::folder_names() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.push_back(entry.path().filename());
    // The directory iterator promises no order; sorting lets tests compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

int32_t DocumentsTest::generic_document_make()
{
    int32_t id = -1;
    EXPECT_EQ(dc_document_create_e(DC_DOCUMENT_KIND_GENERIC, &id), 0);
    DT_DATA_HEADER_TYPE_STRUCT** tree = dt_data_create_f(DT_DATA_KIND_PREFERENCES_DIRECTORY, id, 0);
    EXPECT_NE(tree, nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** general = dt_data_element_add_if_not_found_f(tree, DT_DATA_KIND_PREFERENCES);
    EXPECT_NE(general, nullptr);
    // Tests look for this 3.3 after a save and a reopening.
    reinterpret_cast<PF_PREFERENCES_TYPE*>(*general)->units = 3.3;
    dc_document_data_hndl_set(id, dt_data_mm_hndl(tree));
    return id;
}

int32_t DocumentsTest::generic_document_saved(const std::string& name)
{
    int32_t id = generic_document_make();
    FM_FILE_IDENTIFIER_TYPE file = file_in_dir(name);
    EXPECT_EQ(dc_document_save_as_file_e(id, &file), 0);
    return id;
}

std::pair<int32_t, int16_t> DocumentsTest::last_error() const
{
    int32_t code = 0;
    int16_t error_class = -1, level = 0;
    if (!em_error_get(&code, &error_class, &level)) return {0, -1};
    return {code, error_class};
}

std::string DocumentsTest::error_text()
{
    std::string text;
    int32_t code = 0;
    int16_t error_class = 0, level = 0;
    if (em_error_get(&code, &error_class, &level))
        text = "error " + std::to_string(code) + " of class " + std::to_string(error_class) + ": ";
    char message[512];
    text += em_error_message_get(message, sizeof message);
    return text;
}
