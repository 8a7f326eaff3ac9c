#include "tv_test_support.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "dt_data.h"
#include "dtu_undo.h"
#include "em_error_mgr.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "fr_fraction.h"
#include "hk_hooks.h"
#include "mm_memory_mgr.h"
#include "mx_matrix.h"
#include "pl_clock.h"
#include "pl_files.h"
#include "um_matrix.h"
#include "uq_quaternion.h"
#include "pl_resources.h"
#include "qt_interpolate.h"
#include "rm_resources.h"
#include "ut_utilities.h"

void tv_test_reset_program_state()
{
    hk_hooks_reset();
    dt_data_test_reset();
    dtu_test_reset();
    pl::clock_use_fake(false);
    pl::files_test_reset();
    ffr_test_reset();
    fp_file_path_test_reset();
    em_test_reset();
    fr_test_reset();
    rm_test_reset();
    ut_test_reset();
    um_test_reset();
    uq_test_reset();
    qt_interp_test_reset();
    mm_test_reset();
    mx_test_reset();
    pl::res_reset();
    if (rm_program_resource_files_open_e())
        throw std::runtime_error("test set-up: the resource files in " TV_TEST_RESOURCE_DIR
                                 " could not be opened");
    mm_memory_mgr_initialize();
    em_error_reset();
}

namespace {

// One private folder per test run, removed when the run ends; every test's folder
// lies inside it.
std::string tv_test_run_dir()
{
    // Kept on the heap so that it outlives the exit handler that removes the folder.
    static const std::string* root = [] {
        std::string pattern =
            std::filesystem::temp_directory_path().string() + "/tervaly-test-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        auto* folder = new std::string(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*root, ignored);
        });
        return folder;
    }();
    return *root;
}

} // namespace

std::string tv_test_temp_dir()
{
    std::string pattern = tv_test_run_dir() + "/XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

std::string tv_test_source_dir()
{
    return TV_TEST_SOURCE_DIR;
}
