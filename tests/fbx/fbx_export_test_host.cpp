/*
 * Drives dance exports and imports against a host set up inside the test process. The start
 * function brings the host up and installs the plug-ins, and it has to succeed before the filters
 * can be found. For an export, a directory of options is built and handed over with a document and
 * a path; imports need only a path. Both turn the path into a file identifier, answer -1 when that
 * fails, and otherwise pass the host's answer on unchanged. The error stack is shared by all of
 * them: the imports clear it first, the export does not.
 */
#include "fbx_export_test_host.h"

#include <cstdlib>

#include "plugin_test_host.h"
#include "dc_documents.h"
#include "dn_dance_types.h"
#include "dn_hooks.h"
#include "dnd_dance_document.h"
#include "ef_export_file.h"
#include "efo_export_file_options.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "fp_file_path.h"
#include "fr_fraction.h"
#include "ief_image_file_write.h"
#include "iif_image_files.h"
#include "ky_fast_interp.h"
#include "mdh_model_file_hooks.h"
#include "pl_libraries.h"
#include "sdc_skeleton_document.h"
#include "skd_skeleton_draw.h"
#include "sk_skeleton.h"
#include "um_matrix.h"


namespace {
// Besides naming the filter kind in lookups, this is the id the FBX options record is stored
// under.
const int32_t kExport = 1;
const int32_t kImport = 4;
} // namespace

bool fbx_export_test_host_start(const std::string& root, bool with_import)
{
    // When the host does not start, nothing is registered or installed.
    if (!plugin_test_host_start(root, TV_TEST_FIGURES_DIR)) return false;
    iif_image_import_filters_register();
    qtg_export_file_formats_register_f();
#ifdef TV_TEST_FBX_PLUGIN
    // With the imports: the FBX import, and the BVH import where the build gives its place.
    const bool installed =
        with_import ? plugin_test_host_plugins_install(root, {{TV_TEST_FBX_EXPORT_PLUGIN, "fbx_export.so"},
                                                              {TV_TEST_FBX_EXPORT_RESOURCES, "fbx_export.json"},
                                                              {TV_TEST_FBX_PLUGIN, "fbx_import.so"},
                                                              {TV_TEST_FBX_RESOURCES, "fbx_import.json"},
#ifdef TV_TEST_BVH_PLUGIN
                                                              {TV_TEST_BVH_PLUGIN, "bvh_import.so"},
                                                              {TV_TEST_BVH_RESOURCES, "bvh_import.json"},
#endif
                                                             })
                    : plugin_test_host_plugins_install(root, {{TV_TEST_FBX_EXPORT_PLUGIN, "fbx_export.so"},
                                                              {TV_TEST_FBX_EXPORT_RESOURCES, "fbx_export.json"}});
#else
    // Built without the import's place (the benchmarks): the export alone.
    if (with_import) return false;
    const bool installed = plugin_test_host_plugins_install(root, {{TV_TEST_FBX_EXPORT_PLUGIN, "fbx_export.so"},
                                                                   {TV_TEST_FBX_EXPORT_RESOURCES, "fbx_export.json"}});
#endif
    // Copying the plug-ins in is not enough: both export formats must also be in the registry. Of
    // the imports only the binary FBX format is looked up, and only when with_import is set, so a
    // missing BVH or text import does not make the start fail.
    return installed && (!with_import || flt_filter_format_data_hndl_get_f(kImport, FBX_TEST_FORMAT_BINARY)) &&
           flt_filter_format_data_hndl_get_f(kExport, FBX_TEST_FORMAT_BINARY) &&
           flt_filter_format_data_hndl_get_f(kExport, FBX_TEST_FORMAT_ASCII);
}

void fbx_export_test_documents_dispose()
{
    plugin_test_host_documents_dispose();
}

void fbx_export_test_host_stop()
{
    plugin_test_host_stop();
    // The drawing keeps its work points between calls; their memory went with the host,
    // so the next host's first import must not resize them.
    skd_test_reset();
}

// Null when the directory cannot be made. The frame range is given with all_frames at 0, so first
// 10 and last 20 ask for that stretch and not the whole dance.
DT_DATA_DIRECTORY_TYPE_STRUCT** fbx_export_test_options_create(int32_t format, int32_t first, int32_t last)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = ef_export_file_options_directory_create_f();
    if (!directory) return nullptr;
    efo_options_hndl options = ef_export_file_options_hndl_get_f(directory);
    (*options)->initialized = 1;
    (*options)->all_frames = 0;
    (*options)->start_frame = first;
    (*options)->end_frame = last;
    (*options)->file_format = format;
    DT_DATA_DIRECTORY_TYPE_STRUCT** record = dt_data_directory_create_f(format);
    // Format and kExport together are the key fbx_export_test_fbx_options_get searches with;
    // change one here and the lookup must follow.
    dt_data_id_set(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(record), kExport);
    dt_data_element_hndl_insert_e(directory, reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(record), -1);
    return directory;
}

DT_DATA_DIRECTORY_TYPE_STRUCT** fbx_export_test_fbx_options_get(DT_DATA_DIRECTORY_TYPE_STRUCT** options,
                                                                 int32_t format)
{
    // The record was created as a directory and cast to a plain header for insertion; this casts
    // it back.
    return reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(fdt_filter_data_get_f(options, format, kExport));
}

// Errors from earlier calls stay on the stack here, so a caller that reads the error text
// afterwards should clear them first.
int32_t fbx_export_test_export(int32_t document, const std::string& path, DT_DATA_DIRECTORY_TYPE_STRUCT** options)
{
    FM_FILE_IDENTIFIER_TYPE file {};
    if (!fm_file_identifier_from_path_f(&file, path.c_str())) return -1;
    return ef_export_file_f(document, -1, &file, options);
}

// The document word is set to -99 before the filter runs, which shows whether the filter wrote to
// it. With an answer of -1 from a bad path it keeps the caller's value.
int32_t fbx_export_test_import(const std::string& path, int32_t format, int32_t* document)
{
    em_error_reset();
    FM_FILE_IDENTIFIER_TYPE file {};
    if (!fm_file_identifier_from_path_f(&file, path.c_str())) return -1;
    *document = -99;
    // The two ones are plain numbers carried in pointer arguments, not addresses; the BVH import
    // passes null in their places.
    return flt_filter_load_and_call_f(kImport, format, int32_t(fourcc("IMPA")), nullptr, &file, document,
                                      reinterpret_cast<void*>(intptr_t(1)), reinterpret_cast<void*>(intptr_t(1)),
                                      nullptr, nullptr, nullptr);
}

int32_t fbx_export_test_bvh_import(const std::string& path, int32_t* document)
{
    em_error_reset();
    FM_FILE_IDENTIFIER_TYPE file {};
    if (!fm_file_identifier_from_path_f(&file, path.c_str())) return -1;
    *document = -99;
    return flt_filter_load_and_call_f(kImport, int32_t(fourcc("BVHF")), int32_t(fourcc("IMPA")), nullptr, &file,
                                      document, nullptr, nullptr, nullptr, nullptr, nullptr);
}

std::string fbx_export_test_error_text()
{
    char text[512] = "";
    // Without an error the buffer keeps its empty start value, and the size passed along bounds
    // the text to 512 bytes.
    if (em_error_occurred_f()) em_error_message_get(text, sizeof text);
    return text;
}
