/*
 * Gives each figure test its own folders and a fresh document system. SetUp resets and registers
 * the program's parts, then points the environment at a temporary root; TearDown disposes of what
 * is still open and removes those settings. Tests place figures with reference_ship and read
 * failures through error_message.
 */
#include "figures_fixture.h"

#include <stdlib.h>

#include <filesystem>

#include "dc_documents.h"
#include "em_error_mgr.h"
#include "fp_file_path.h"
#include "sdc_skeleton_document.h"
#include "sk_skeleton.h"
#include "tv_test_support.h"

void FiguresTest::SetUp()
{
    tv_test_reset_program_state();
    dc_test_reset();
    dc_initialize();
    ffr_test_reset();
    fm_file_kind_formats_register();
    fp_file_path_initialize();
    sk_skeleton_types_register();
    sdc_skeleton_document_kind_install();
    root_ = tv_test_temp_dir();
    shipped_ = root_ + "/program/Figures";
    data_ = root_ + "/data";
    // Only the path is set here; unlike the shipped folder, this one is not created.
    user_ = data_ + "/tervaly/Figures";
    std::filesystem::create_directories(shipped_);
    setenv("TERVALY_FIGURES_DIR", shipped_.c_str(), 1);
    setenv("XDG_DATA_HOME", data_.c_str(), 1);
}

void FiguresTest::TearDown()
{
    // Documents go before dc_test_reset, while their ids can still be looked up.
    for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
        if (dc_document_hndl_get_f(id)) dc_document_dispose(id);
    dc_test_reset();
    unsetenv("TERVALY_FIGURES_DIR");
    unsetenv("XDG_DATA_HOME");
    em_error_reset();
}

std::string FiguresTest::generated_figure_path()
{
    return std::string(TV_TEST_FIGURES_DIR) + "/" + kReferenceFileName;
}

void FiguresTest::reference_ship(const std::string& name)
{
    // Overwriting lets a test ship the same name twice.
    std::filesystem::copy_file(generated_figure_path(), shipped_ + "/" + name,
                               std::filesystem::copy_options::overwrite_existing);
}

FM_FILE_IDENTIFIER_TYPE FiguresTest::file_at(const std::string& path) const
{
    FM_FILE_IDENTIFIER_TYPE file {};
    EXPECT_TRUE(fm_file_identifier_from_path_f(&file, path.c_str())) << path;
    return file;
}

std::string FiguresTest::error_message()
{
    if (!em_error_occurred_f()) return "";
    char message[256] = "";
    em_error_message_get(message, sizeof message);
    return message;
}
