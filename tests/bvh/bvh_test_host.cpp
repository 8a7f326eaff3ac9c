#include "bvh_test_host.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <unistd.h>

#include "plugin_test_host.h"
#include "dc_documents.h"
#include "dn_dance_types.h"
#include "dn_hooks.h"
#include "dnd_dance_document.h"
#include "dt_data.h"
#include "efo_export_file_options.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "fp_file_path.h"
#include "fr_fraction.h"
#include "gm_graphic_mgr.h"
#include "hk_hooks.h"
#include "hms_human_skeleton.h"
#include "ky_fast_interp.h"
#include "mdh_model_file_hooks.h"
#include "pl_libraries.h"
#include "sdc_skeleton_document.h"
#include "sk_skeleton.h"
#include "stw_status_window.h"
#include "tv_assert.h"
#include "um_matrix.h"


namespace fs = std::filesystem;

namespace {
const int32_t kImport = 4;
const int32_t kBvh = int32_t(fourcc("BVHF"));
const int32_t kIMPA = int32_t(fourcc("IMPA"));
std::vector<std::string> g_shown;

int16_t shown_record()
{
    char text[512] = "";
    em_error_message_get(text, sizeof text);
    g_shown.emplace_back(text);
    return 1;
}
} // namespace

std::vector<std::string> bvh_test_shown_messages()
{
    std::vector<std::string> shown;
    shown.swap(g_shown);
    return shown;
}

bool bvh_test_host_start(const std::string& root, bool with_export)
{
    if (!plugin_test_host_start(root, TV_TEST_FIGURES_DIR)) return false;
    // The graphic manager keeps the palette it read until the program ends; each test's
    // memory is freed under it, so the next test must read the palette afresh.
    gm_test_reset();
    hk_hooks.error_display = shown_record;
    g_shown.clear();
#ifdef TV_TEST_BVH_EXPORT_PLUGIN
    const bool installed =
        with_export ? plugin_test_host_plugins_install(root, {{TV_TEST_BVH_PLUGIN, "bvh_import.so"},
                                                             {TV_TEST_BVH_RESOURCES, "bvh_import.json"},
                                                             {TV_TEST_BVH_EXPORT_PLUGIN, "bvh_export.so"},
                                                             {TV_TEST_BVH_EXPORT_RESOURCES, "bvh_export.json"}})
                    : plugin_test_host_plugins_install(root, {{TV_TEST_BVH_PLUGIN, "bvh_import.so"},
                                                             {TV_TEST_BVH_RESOURCES, "bvh_import.json"}});
#else
    if (with_export) return false;
    const bool installed = plugin_test_host_plugins_install(
        root, {{TV_TEST_BVH_PLUGIN, "bvh_import.so"}, {TV_TEST_BVH_RESOURCES, "bvh_import.json"}});
#endif
    const int32_t kExport = 1;
    return installed && flt_filter_count_get_f(kImport) == 1 &&
           flt_filter_count_get_f(kExport) == (with_export ? 1 : 0);
}

void bvh_test_documents_dispose()
{
    plugin_test_host_documents_dispose();
}

void bvh_test_host_stop()
{
    hk_hooks.error_display = nullptr;
    plugin_test_host_stop();
}

namespace {
// Imports the file the identifier names.
int32_t bvh_import_at(const FM_FILE_IDENTIFIER_TYPE& file, int32_t* document)
{
    FM_FILE_IDENTIFIER_TYPE given = file;
    *document = -99;
    return flt_filter_load_and_call_f(kImport, kBvh, kIMPA, nullptr, &given, document, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}
} // namespace

int32_t bvh_test_import(const std::string& path, const std::string& bytes, int32_t* document)
{
    em_error_reset();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    FM_FILE_IDENTIFIER_TYPE file {};
    if (!fm_file_identifier_from_path_f(&file, path.c_str())) return -1;
    return bvh_import_at(file, document);
}

namespace {
// One input through the file the identifier names (at path): see fuzz_bvh_import_one.
// The bytes go through `fd` when it is an open descriptor of that file.
int fuzz_bvh_import_at(const std::string& path, const FM_FILE_IDENTIFIER_TYPE& file, const uint8_t* data,
                       size_t size, int fd = -1)
{
    const std::array<bool, DC_DOCUMENT_COUNT> open_before = plugin_test_host_open_documents();
    int32_t document = -99;
    em_error_reset();
    TV_ASSERT(fd >= 0 ? plugin_test_host_bytes_put(fd, data, size) : plugin_test_host_bytes_write(path, data, size),
              "the input file could not be written");
    const int32_t answer = bvh_import_at(file, &document);
    TV_ASSERT(answer == 0 || answer == 2 || answer == 3 || answer == 4, "the import gave an unknown answer");
    const std::array<bool, DC_DOCUMENT_COUNT> open_after = plugin_test_host_open_documents();
    if (answer == 0) {
        TV_ASSERT(document >= 0 && dc_document_hndl_get_f(document), "a finished import gave no dance");
    } else {
        TV_ASSERT(document == -1, "a failed import left a document word");
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            TV_ASSERT(!open_after[size_t(id)] || dc_document_kind_get_f(id) != DC_DOCUMENT_KIND_DANCE,
                      "a failed import left a dance open");
    }
    // What the import opened goes; what was open before (the reference figure a fuzz
    // run keeps) stays.
    plugin_test_host_documents_dispose_new(open_before, open_after);
    em_error_reset();
    return 0;
}
} // namespace

int fuzz_bvh_import_one(const std::string& root, const uint8_t* data, size_t size)
{
    const std::string path = root + "/fuzz.bvh";
    FM_FILE_IDENTIFIER_TYPE file {};
    TV_ASSERT(fm_file_identifier_from_path_f(&file, path.c_str()), "the input file has no identifier");
    return fuzz_bvh_import_at(path, file, data, size);
}

#ifdef TV_FUZZ_ENTRY
namespace {
std::string g_root;
// The input file and its identifier, the same for every input of the run: forming the
// identifier from the path looked the folder up again for each one.
std::string g_path;
FM_FILE_IDENTIFIER_TYPE g_file {};
int g_fd = -1;
}
// The host starts before the fuzzer does, with the plug-in's code loaded for good, so
// that the fuzzer sees the plug-in's coverage from the first input on.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Each input is written to a file that the import opens: in a folder in memory when
    // there is one, where writing a file on disk for every input took a sixth of a run.
    std::error_code ignored;
    const fs::path base = fs::is_directory("/dev/shm", ignored) ? fs::path("/dev/shm") : fs::temp_directory_path();
    g_root = (base / ("fuzz_bvh_" + std::to_string(getpid()))).string();
    fs::create_directories(g_root);
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(g_root, ignored);
    });
    TV_ASSERT(plugin_test_host_program_prepare(g_root, TV_TEST_RESOURCE_DIR), "the resource files did not open");
    TV_ASSERT(plugin_test_host_plugin_pin(g_root, {TV_TEST_BVH_PLUGIN, "bvh_import.so"}),
              "the BVH plug-in did not load");
    TV_ASSERT(bvh_test_host_start(g_root), "the BVH plug-in did not register");
    // The filter stays loaded for the whole run: each import's load then only counts,
    // where binding the plug-in and reading its resource file again took a fifth of an
    // input's time.
    TV_ASSERT(flt_filter_load_f(kImport, kBvh), "the BVH filter did not load");
    // No progress window: making one per input through the window layer cost more than
    // most imports, and the window is no part of what the fuzzer reads.
    stw_status_mode_set(0);
    // The reference figure every import maps its skeletons onto, opened once and held as
    // a dancer holds its figure, so that closing a dance does not close it with the other
    // unused figures: opening it again from its file for every input cost more than most
    // imports.
    DT_DATA_HEADER_TYPE_STRUCT** human = hms_human_skeleton_get_f();
    TV_ASSERT(human, "the reference figure did not open");
    dt_data_reference_add_f(human, DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK);
    // One whole import first, so that what the program builds once and keeps (the
    // reference figure and its caches) exists before the leak check counts an input.
    std::ifstream seed(TV_TEST_BVH_DATA "/six_channel_walk.bvh", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(seed)), std::istreambuf_iterator<char>());
    TV_ASSERT(!bytes.empty(), "the warm-up motion did not open");
    fuzz_bvh_import_one(g_root, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    g_path = g_root + "/fuzz.bvh";
    TV_ASSERT(fm_file_identifier_from_path_f(&g_file, g_path.c_str()), "the input file has no identifier");
    g_fd = ::open(g_path.c_str(), O_WRONLY | O_CLOEXEC);
    TV_ASSERT(g_fd >= 0, "the input file did not open");
    return 0;
}
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_bvh_import_at(g_path, g_file, data, size, g_fd);
    // The messages the import showed are kept for the tests that read them; a fuzz run
    // reads none, and a list that grows with every input makes each run look like a
    // leak to the fuzzer, which then scans the whole heap after it.
    bvh_test_shown_messages();
    return 0;
}
#endif
