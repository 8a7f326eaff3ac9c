#include "fbx_import_host.h"

#include <cstdlib>
#include <filesystem>

#include "dc_documents.h"
#include "dn_dance_types.h"
#include "dn_hooks.h"
#include "dnd_dance_document.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "fp_file_path.h"
#include "fr_fraction.h"
#include "hk_hooks.h"
#include "ky_fast_interp.h"
#include "mdh_model_file_hooks.h"
#include "pl_libraries.h"
#include "sdc_skeleton_document.h"
#include "sk_skeleton.h"
#include "um_matrix.h"

namespace fs = std::filesystem;

namespace {
const int32_t kImport = 4;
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

bool fbx_import_host_start(const std::string& root)
{
    dc_test_reset();
    kyf_test_reset();
    dn_hooks_reset();
    dn_dance_types_register();
    if (fr_fraction_math_init_e()) return false;
    um_initialize();
    dc_initialize();
    const std::string data = root + "/data";
    fs::create_directories(data);
    setenv("TERVALY_FIGURES_DIR", TV_TEST_FIGURES_DIR, 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    fm_file_kind_formats_register();
    fp_file_path_initialize();
    sk_skeleton_types_register();
    sdc_skeleton_document_kind_install();
    dnd_dance_document_kind_install();
    flt_test_reset();
    mdh_model_file_hooks_install();
    hk_hooks.error_display = shown_record;
    g_shown.clear();
    const std::string folder = root + "/plug-ins";
    fs::create_directories(folder);
    fs::copy_file(TV_TEST_FBX_PLUGIN, folder + "/fbx_import.so", fs::copy_options::overwrite_existing);
    fs::copy_file(TV_TEST_FBX_RESOURCES, folder + "/fbx_import.json", fs::copy_options::overwrite_existing);
    pl::plugins_dir_set_for_tests(folder);
    FM_FILE_IDENTIFIER_TYPE folder_file {};
    DIR_DIRECTORY_IDENTIFIER_TYPE directory;
    if (!fm_file_identifier_from_path_f(&folder_file, folder.c_str()) ||
        !dir_file_to_directory_identifier_f(&folder_file, &directory))
        return false;
    flt_directory_filter_files_register(&directory);
    return !em_error_occurred_f();
}

void fbx_import_documents_dispose()
{
    for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
        while (dc_document_hndl_get_f(id) && dc_document_dispose_f(id, 0) > 0) {
        }
    em_error_reset();
}

bool fbx_import_dance_open()
{
    for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
        if (dc_document_hndl_get_f(id) && dc_document_kind_get_f(id) == DC_DOCUMENT_KIND_DANCE) return true;
    return false;
}

void fbx_import_host_stop()
{
    fbx_import_documents_dispose();
    hk_hooks.error_display = nullptr;
    pl::plugins_dir_set_for_tests("");
    flt_test_reset();
    dc_test_reset();
    em_error_reset();
    unsetenv("TERVALY_FIGURES_DIR");
    unsetenv("XDG_DATA_HOME");
    kyf_linear_interp_cache_reset();
}

int32_t fbx_import_file(const std::string& path, int32_t format, int32_t* document, bool figures, bool animation)
{
    em_error_reset();
    FM_FILE_IDENTIFIER_TYPE file {};
    if (!fm_file_identifier_from_path_f(&file, path.c_str())) return -1;
    *document = -99;
    return flt_filter_load_and_call_f(kImport, format, kIMPA, nullptr, &file, document,
                                      reinterpret_cast<void*>(intptr_t(figures)),
                                      reinterpret_cast<void*>(intptr_t(animation)), nullptr, nullptr, nullptr);
}

std::vector<std::string> fbx_import_shown_messages()
{
    std::vector<std::string> shown;
    shown.swap(g_shown);
    return shown;
}
