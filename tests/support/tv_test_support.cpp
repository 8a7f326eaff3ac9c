/*
 * Gives tests a known starting point and the files they work on. The reset puts the modules'
 * global state back, then reopens the resource files and starts the memory manager, so a test can
 * call it before it creates any data. Temporary folders hang under one root that is made on first
 * use and removed by an exit handler. The remaining helpers build a BMP image in memory and list a
 * folder in a fixed order.
 */
#include "tv_test_support.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "dch_document_hooks.h"
#include "dt_data.h"
#include "dth_data_hooks.h"
#include "dtu_undo.h"
#include "em_error_mgr.h"
#include "fm_files.h"
#include "fmh_file_hooks.h"
#include "fp_file_path.h"
#include "fr_fraction.h"
#include "hk_hooks.h"
#include "mm_memory_mgr.h"
#include "mx_matrix.h"
#include "pl_clock.h"
#include "pl_files.h"
#include "um_matrix.h"
#include "uq_quaternion.h"
#include "veh_view_hooks.h"
#include "pl_resources.h"
#include "qt_interpolate.h"
#include "rm_resources.h"
#include "skh_skeleton_hooks.h"
#include "ut_utilities.h"

void tv_test_reset_program_state()
{
    hk_hooks_reset();
    dth_hooks_reset();
    fmh_hooks_reset();
    dch_hooks_reset();
    veh_hooks_reset();
    skh_hooks_reset();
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
    // A true result means failure. Throwing stops the test here instead of letting it run on
    // without its resources.
    if (rm_program_resource_files_open_e())
        throw std::runtime_error("test set-up: the resource files in " TV_TEST_RESOURCE_DIR
                                 " could not be opened");
    mm_memory_mgr_initialize();
    // Comes last, so that an error recorded by the steps above does not show up in the test as its
    // own.
    em_error_reset();
}

namespace {

// One private folder per test run, removed when the run ends; every test's folder
// lies inside it.
std::string tv_test_run_dir()
{
    // Kept on the heap so that it outlives the exit handler that removes the folder.
    static const std::string* root = [] {
        // mkdtemp replaces the six X characters in place, so the string must be writable and
        // afterwards holds the real path.
        std::string pattern =
            std::filesystem::temp_directory_path().string() + "/tervaly-test-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        auto* folder = new std::string(pattern);
        // The handler can use root without capturing it because root is static, and it runs long
        // after the initialisation has finished. The error_code overload keeps a failed removal
        // from throwing during exit.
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
    // A call makes a new folder each time, so a test that needs the same one twice must keep the
    // returned path.
    std::string pattern = tv_test_run_dir() + "/XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

std::string tv_test_source_dir()
{
    return TV_TEST_SOURCE_DIR;
}

std::string tv_test_bmp_bytes(int32_t width, int32_t height, const std::vector<uint32_t>& rgb)
{
    // Rounds the row up to four bytes: a width of 3 needs 9 bytes and gets 12, a width of 4 needs
    // exactly 12.
    const int32_t row = (width * 3 + 3) / 4 * 4;
    const int32_t data = row * height;
    std::string out;
    // Writes the low byte first by shifting, so the result does not depend on the host's byte
    // order.
    auto u16 = [&](uint32_t v) { out += char(v & 0xFF); out += char((v >> 8) & 0xFF); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    out += "BM";
    // The pixels start at 54: a file header of 14 bytes and an information header of 40.
    u32(uint32_t(54 + data)); u32(0); u32(54);
    u32(40); u32(uint32_t(width)); u32(uint32_t(height)); u16(1); u16(24); u32(0); u32(uint32_t(data));
    u32(2835); u32(2835); u32(0); u32(0);
    for (int32_t y = height - 1; y >= 0; --y) {
        for (int32_t x = 0; x < width; ++x) {
            // The caller must supply at least width * height pixels; the index is not checked.
            const uint32_t p = rgb[size_t(y * width + x)];
            out += char(p & 0xFF);
            out += char((p >> 8) & 0xFF);
            out += char((p >> 16) & 0xFF);
        }
        for (int32_t pad = width * 3; pad < row; ++pad) out += char(0);
    }
    return out;
}

std::vector<std::string> tv_test_folder_files(const std::string& folder)
{
    std::vector<std::string> files;
    // Does not descend into subfolders, and throws if the folder cannot be opened. The iteration
    // order is unspecified, hence the sort.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}
