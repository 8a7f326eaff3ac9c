// The File commands and application dialogs on the real window registry, toolbox and
// dance documents: a private folder per test, the program's own resources, scripted
// file dialogs, and alerts answered by keys posted before they open.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "dc_resume.h"
#include "di_dialogs.h"
#include "dn_dance_types.h"
#include "dn_hooks.h"
#include "dnd_dance_document.h"
#include "fc_file_commands.h"
#include "flt_filters.h"
#include "fmd_file_dialogs.h"
#include "fp_file_path.h"
#include "fr_fraction.h"
#include "ky_fast_interp.h"
#include "pf_preferences.h"
#include "pl_presenters.h"
#include "rm_resources.h"
#include "toolbox_fixture.h"
#include "um_matrix.h"

// TearDown lets go of the windows, then the documents, before it resets the registries. A test
// drives the real managers and checks the outcome through the helpers, which read files in dir_,
// window titles, open dance documents and the error stack.
class ShellCommandsTest : public ToolboxTest {
protected:
    void SetUp() override
    {
        en_test_reset();
        ToolboxTest::SetUp();
        // The _e calls return an error code, so false means success. A failed assertion here
        // leaves SetUp at once and skips the test body, yet TearDown still runs.
        ASSERT_FALSE(rm_program_resource_files_open_e());
        pl::presenters_use_script();
        kyf_test_reset();
        dn_hooks_reset();
        dn_dance_types_register();
        ASSERT_FALSE(fr_fraction_math_init_e());
        um_initialize();
        dc_test_reset();
        dc_initialize();
        // The registry answers the documents' calls again after their reset.
        vw_view_window_hooks_install();
        fmd_test_reset();
        rf_test_reset();
        pf_test_reset();
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        cm_test_reset();
        ct_command_tables_reset();
        dnd_dance_document_kind_install();
        fc_test_reset();
        di_test_reset();
        // Installing the application's dialogs turns the confirmations on.
        dm_confirm_with_user_set(false);
        fc_file_commands_install();
        // Calling the exit hook now does nothing, so a command that reaches it returns to the
        // test. It is set after en_test_reset, which therefore cannot undo it.
        en_exit_hook = [] {};
        // mkdtemp replaces the six X characters in place, which is why the pattern is a writable
        // array and dir_ is copied only after the call.
        char pattern[] = "/tmp/tervaly-shell-commands-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        FM_FILE_IDENTIFIER_TYPE resume = file(dir_ + "/Resume");
        rf_resume_file_identifier = resume;
        // Errors left by the setup would otherwise be what first_error reports.
        em_error_reset();
    }
    void TearDown() override
    {
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        // One dispose may not release a document, so it is repeated while the handle exists. A
        // result of zero or less ends the loop, so a document that will not go cannot hang the
        // teardown.
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            while (dc_document_hndl_get_f(id) && dc_document_dispose_f(id, 0) > 0) {
            }
        dc_test_reset();
        // The filter registry's records go before the next test's reset kills them.
        flt_test_reset();
        pf_test_reset();
        rf_test_reset();
        fmd_test_reset();
        cm_test_reset();
        ct_command_tables_reset();
        en_test_reset();
        ToolboxTest::TearDown();
        // With an error code argument, remove_all does not throw on a file system error, so a
        // folder that cannot be deleted does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    static FM_FILE_IDENTIFIER_TYPE file(const std::string& path)
    {
        FM_FILE_IDENTIFIER_TYPE f;
        fmi_file_identifier_null_set(&f);
        EXPECT_TRUE(fm_file_identifier_from_path_f(&f, path.c_str())) << path;
        return f;
    }
    std::string path_of(const std::string& name) const { return dir_ + "/" + name; }
    void write_text(const std::string& name, const std::string& text) const
    {
        // The temporary stream closes at the end of the statement, so the text is written out
        // before the caller goes on. An existing file is replaced.
        std::ofstream(path_of(name), std::ios::binary) << text;
    }
    // A missing file reads as an empty string, the same as an empty one.
    std::string read_bytes(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // A saved dance file of the folder (its document closed again).
    std::string dance_file(const std::string& name)
    {
        int32_t id = -1;
        EXPECT_EQ(dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &id), 0);
        FM_FILE_IDENTIFIER_TYPE f = file(path_of(name));
        EXPECT_EQ(dc_document_save_as_file_e(id, &f), 0);
        dc_document_dispose(id);
        EXPECT_FALSE(em_error_occurred_f());
        return path_of(name);
    }

    static int dance_count()
    {
        int n = 0;
        for (int32_t id = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_DANCE); id >= 0;
             id = dc_document_find_f(id, DC_DOCUMENT_KIND_DANCE))
            ++n;
        return n;
    }
    // The titles of the open view windows of a document, in slot order.
    static std::vector<std::string> window_titles(int32_t document)
    {
        std::vector<std::string> titles;
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) {
            vwc_view_window_class* w = vw_view_window_obj_get_f(i);
            if (!w || vw_view_window_document_id_get_f(i) != document) continue;
            char title[256] = "";
            w->title_get(title);
            titles.push_back(title);
        }
        return titles;
    }
    // With an empty error stack the pair is {0, -1}; the level is read but not returned.
    static std::pair<int32_t, int16_t> first_error()
    {
        int32_t code = 0;
        int16_t error_class = -1, level = 0;
        if (!em_error_first_get(&code, &error_class, &level)) return {0, -1};
        return {code, error_class};
    }
    static std::string error_message()
    {
        char text[256] = "";
        return em_error_message_get(text, sizeof text);
    }

    std::string dir_;
};
