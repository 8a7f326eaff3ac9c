// Image files to pixmaps, and pixmaps to joint textures.
#include "iif_image_files.h"

#include <cctype>
#include <string>

#include "dtu_undo.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "ief_image_file_write.h"
#include "jat_dancer_attributes.h"
#include "jat_joint_attributes.h"
#include "mdf_model_files.h"
#include "pl_media.h"
#include "rsc_resource_ids.h"

namespace {

template <typename T>
DT_DATA_HEADER_TYPE_STRUCT** rec(T** handle)
{
    return reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(handle);
}

// A new 32-bit pixmap of the image's pixels (alpha, red, green, blue bytes, rows top
// down). The alpha is cleared, as for every picture taken from the platform. Null with the
// error pending when it cannot be made.
pix_pixmap_hndl pixmap_from_pixels(int32_t width, int32_t height, int32_t row_bytes, const uint8_t* pixels)
{
    pix_pixmap_hndl pixmap = pix_pixmap_create_f();
    if (!pixmap) return nullptr;
    if (!pix_pixmap_set(pixmap, width, height, 32, 0) ||
        !pix_pixmap_image_data_set_f(pixmap, pixels, row_bytes, 1) || em_error_occurred_f()) {
        pix_pixmap_dispose(pixmap);
        return nullptr;
    }
    return pixmap;
}

bool hook_joint_texture_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint, const MDL_IMAGE_TYPE* image,
                            int32_t frame, int16_t mapping_type)
{
    if (!dancer || !image || joint < 0) return false;
    if (!mdl_image_size_valid_f(image->width, image->height, image->row_bytes, int64_t(image->pixels.size()))) {
        em_error_report_with_string_resource(RSC_TEXT_IMAGE_SIZE_DAMAGED, "");
        return false;
    }
    pix_pixmap_hndl pixmap = pixmap_from_pixels(image->width, image->height, image->row_bytes, image->pixels.data());
    if (!pixmap) return false;
    // Held here across the insert, so that a failed insert (which disposes the texture
    // with what it holds) leaves nothing to free twice.
    dt_data_reference_add_f(rec(pixmap), DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK);
    pix_pixmap_frame_start_set_e(pixmap, frame);
    bool done = !em_error_occurred_f() &&
                jot_texture_create_and_add_f(jat_attributes_array_get_or_create_f(dancer), pixmap, joint);
    if (done) {
        jot_joint_texture_hndl texture = jot_joint_texture_get_from_dancer_f(dancer, joint);
        done = texture != nullptr;
        if (done) (*texture)->mapping_type = char(mapping_type);
    }
    pix_pixmap_dispose(pixmap);
    return done && !em_error_occurred_f();
}

} // namespace

pix_pixmap_hndl iif_image_file_read_using_filter_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!file) return nullptr;
    pix_pixmap_hndl pixmap = nullptr;
    const int32_t answer = flt_filter_load_and_call_all_filters_f(
        IIF_FILTER_KIND_IMAGE_IMPORT, IIF_SELECTOR_IMAGE_IMPORT, nullptr, const_cast<FM_FILE_IDENTIFIER_TYPE*>(file),
        &pixmap, nullptr, nullptr, nullptr, nullptr, nullptr, 1);
    if (answer != 0) {
        // A filter that failed after making a pixmap does not hand it on.
        if (pixmap) pix_pixmap_dispose(pixmap);
        return nullptr;
    }
    return pixmap;
}

pix_pixmap_hndl iif_image_file_read_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    pix_pixmap_hndl pixmap = iif_image_file_read_using_filter_f(file);
    if (!pixmap) return nullptr;
    if (!pix_pixmap_file_path_set_f(pixmap, file)) {
        pix_pixmap_dispose(pixmap);
        return nullptr;
    }
    return pixmap;
}

int32_t iif_image_import_filter_f(int32_t selector, void*, void* a2, void* a3, void*, void*, void*, void*, void*)
{
    if (selector != IIF_SELECTOR_IMAGE_IMPORT) return FLT_NOT_HANDLED;
    auto* file = static_cast<const FM_FILE_IDENTIFIER_TYPE*>(a2);
    auto* out = static_cast<pix_pixmap_hndl*>(a3);
    if (!file || !out) return 2;
    char path[1000] = "";
    if (!fm_file_identifier_path_get_f(file, path, sizeof path)) return em_error_occurred_f() ? 4 : 2;
    pl::still_image still;
    std::string reason;
    // A file no reader takes for its own is simply not this format: no error, so that
    // other import filters may try it. One a reader recognises but cannot decode (a
    // truncated picture) is a damaged picture, and says so.
    bool recognised = false;
    if (!pl::still_image_read(path, still, reason, &recognised)) {
        if (!recognised) return 2;
        em_error_report_with_string_resource(RSC_TEXT_IMAGE_UNREADABLE, path, reason.c_str());
        return 4;
    }
    *out = pixmap_from_pixels(still.width, still.height, still.row_bytes, still.pixels.data());
    if (em_error_occurred_f()) return 4;
    return *out ? 0 : 2;
}

void iif_image_import_filters_register()
{
    for (const pl::still_image_format_group& group : pl::still_image_format_groups(false)) {
        const int32_t format = ief_image_format_code_f(group.names.front());
        if (flt_filter_format_data_hndl_get_f(IIF_FILTER_KIND_IMAGE_IMPORT, format)) continue;
        flt_filter_format_register_e(IIF_FILTER_KIND_IMAGE_IMPORT, format, 0, 0, group.description.c_str(),
                                     iif_image_import_filter_f, 0, 0, nullptr);
        ief_image_file_format_register(format, group.description, group.extensions);
    }
}

pix_pixmap_hndl jot_joint_texture_set_from_file_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint,
                                                  const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (em_error_occurred_f()) return nullptr;
    if (!dancer || joint < 0 || !file) return nullptr;
    jat_joint_attrib_group_array_hndl_type group =
        jat_attrib_group_get_or_create_f(jat_attributes_array_get_or_create_f(dancer), joint);
    if (!group) return nullptr;
    jot_joint_texture_hndl texture = jot_joint_texture_get_f(group);
    if (!texture) {
        texture = jot_joint_texture_create_f();
        if (!texture) return nullptr;
        if (!jat_attrib_group_add_texture_f(group, texture)) {
            jot_joint_texture_dispose_f(texture);
            return nullptr;
        }
    }
    if (!jom_joint_material_get_f(group)) {
        jom_joint_material_hndl material = jom_joint_material_create_f();
        if (!material) return nullptr;
        if (!jom_material_hndl_insert_f(material, dancer, joint)) {
            jom_joint_material_dispose_f(material);
            return nullptr;
        }
    }
    pix_pixmap_hndl pixmap = iif_image_file_read_f(file);
    if (!pixmap) return nullptr;
    auto* texture_directory = reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(texture);
    // The pixmap being replaced is kept too, so that undoing brings the old picture back
    // rather than leaving the texture without one.
    if (pix_pixmap_hndl old = pix_pixmap_get_f(rec(texture))) dtu_data_undo_add_f(texture_directory, rec(old));
    dtu_data_undo_insert_f(texture_directory, rec(pixmap));
    if (!jot_joint_texture_set_pixmap(texture, pixmap)) {
        pix_pixmap_dispose(pixmap);
        return nullptr;
    }
    ++(*texture)->changed_stamp;
    return pixmap;
}

void iif_image_file_hooks_install()
{
    mdf_hooks.joint_texture_set = &hook_joint_texture_set;
}
