/*
 * Drives one import at a time through the filter registry inside a host that fbx_import_host_start
 * sets up and fbx_import_host_stop takes down. While the host runs, the error display hook points
 * at shown_record, so messages an import would show gather in g_shown until
 * fbx_import_shown_messages takes them. Each import clears the error stack first, so what is on it
 * afterwards belongs to that import.
 */
#include "fbx_import_host.h"

#include <cstdlib>

#include "plugin_test_host.h"
#include "dc_documents.h"
#include "dn_dance_types.h"
#include "dn_hooks.h"
#include "dnd_dance_document.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "fp_file_path.h"
#include "fr_fraction.h"
#include "hk_hooks.h"
#include "iif_image_files.h"
#include "jat_joint_attributes.h"
#include "pix_pixmap.h"
#include "ky_fast_interp.h"
#include "mdh_model_file_hooks.h"
#include "pl_libraries.h"
#include "sdc_skeleton_document.h"
#include "skd_skeleton_draw.h"
#include "sk_skeleton.h"
#include "um_matrix.h"


namespace {
const int32_t kImport = 4;
const int32_t kIMPA = int32_t(fourcc("IMPA"));
std::vector<std::string> g_shown;

// Copies the message out as the error is shown; the zeroed buffer makes a call that writes no text
// record an empty string.
int16_t shown_record()
{
    char text[512] = "";
    em_error_message_get(text, sizeof text);
    g_shown.emplace_back(text);
    return 1;
}
} // namespace

bool fbx_import_host_start(const std::string& root, bool with_bvh)
{
    if (!plugin_test_host_start(root, TV_TEST_FIGURES_DIR)) return false;
    hk_hooks.error_display = shown_record;
    // Messages left by an earlier host must not count as this one's.
    g_shown.clear();
    // Pictures, for the textures an import reads beside its file.
    pix_pixmap_types_register();
    jat_joint_attributes_types_register();
    iif_image_file_hooks_install();
    iif_image_import_filters_register();
    if (!with_bvh)
        return plugin_test_host_plugins_install(
            root, {{TV_TEST_FBX_PLUGIN, "fbx_import.so"}, {TV_TEST_FBX_RESOURCES, "fbx_import.json"}});
#ifdef TV_TEST_BVH_PLUGIN
    return plugin_test_host_plugins_install(root, {{TV_TEST_FBX_PLUGIN, "fbx_import.so"},
                                                   {TV_TEST_FBX_RESOURCES, "fbx_import.json"},
                                                   {TV_TEST_BVH_PLUGIN, "bvh_import.so"},
                                                   {TV_TEST_BVH_RESOURCES, "bvh_import.json"}});
#else
    return false;
#endif
}

int32_t fbx_import_bvh_file(const std::string& path, int32_t* document)
{
    em_error_reset();
    FM_FILE_IDENTIFIER_TYPE file {};
    // A path that yields no identifier answers -1 and leaves the document word untouched; past
    // this point it starts at -99, so a word the filter never wrote can be told from one it set.
    if (!fm_file_identifier_from_path_f(&file, path.c_str())) return -1;
    *document = -99;
    return flt_filter_load_and_call_f(kImport, int32_t(fourcc("BVHF")), kIMPA, nullptr, &file, document, nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

void fbx_import_documents_dispose()
{
    plugin_test_host_documents_dispose();
}

bool fbx_import_dance_open()
{
    // The handle is checked first, so the kind is asked only of ids that have a document.
    for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
        if (dc_document_hndl_get_f(id) && dc_document_kind_get_f(id) == DC_DOCUMENT_KIND_DANCE) return true;
    return false;
}

void fbx_import_host_stop()
{
    // Unhooked before the teardown, so errors shown while stopping are not recorded.
    hk_hooks.error_display = nullptr;
    plugin_test_host_stop();
    // The drawing keeps its work points between calls; their memory went with the host,
    // so the next host's first import must not resize them.
    skd_test_reset();
}

int32_t fbx_import_file(const std::string& path, int32_t format, int32_t* document, bool figures, bool animation)
{
    em_error_reset();
    FM_FILE_IDENTIFIER_TYPE file {};
    if (!fm_file_identifier_from_path_f(&file, path.c_str())) return -1;
    return fbx_import_file_at(file, format, document, figures, animation);
}

int32_t fbx_import_file_at(const FM_FILE_IDENTIFIER_TYPE& file, int32_t format, int32_t* document, bool figures,
                           bool animation)
{
    em_error_reset();
    // The registry call takes a pointer it could write through, so it gets a copy and the caller's
    // identifier stays as it was.
    FM_FILE_IDENTIFIER_TYPE given = file;
    *document = -99;
    // The two flags travel as pointer-sized words, not addresses: true arrives as 1, false as a
    // null pointer.
    return flt_filter_load_and_call_f(kImport, format, kIMPA, nullptr, &given, document,
                                      reinterpret_cast<void*>(intptr_t(figures)),
                                      reinterpret_cast<void*>(intptr_t(animation)), nullptr, nullptr, nullptr);
}

std::vector<std::string> fbx_import_shown_messages()
{
    std::vector<std::string> shown;
    // The swap hands over the list and leaves g_shown empty, so each message is returned once.
    shown.swap(g_shown);
    return shown;
}
