// Model files: the model-file path of a skeleton, reading a file's figures through the
// program's documents and the model-import filters, and an image as a flat figure.
#include "mdf_model_files.h"

#include <cstring>
#include <string>

#include "dc_documents.h"
#include "dsk_document_skeletons.h"
#include "em_error_mgr.h"
#include "fp_file_path.h"
#include "pl_media.h"
#include "pob_part_object.h"
#include "rsc_resource_ids.h"
#include "sk_joint_geometry.h"
#include "sk_skeleton.h"
#include "skc_skeleton_compare.h"
#include "ski_skeleton_info.h"
#include "skj_joint_data.h"
#include "st_strings.h"

// Turns files into skeletons and keeps in each skeleton a record of the file it came from. A read
// tries its sources in a fixed order (documents, import filters, animation readers, then the
// Swivel reader) and ends at the first that gives a list, which the caller then owns. The lists
// feed the comparison with a skeleton in memory and the new dance document; an image instead
// becomes a flat figure built point by point. The layers above are reached through one shared hook
// table that starts out null, so each hook is tested before its call. Failures travel as null
// results and pending errors.
mdf_hooks_type mdf_hooks {};

namespace {

// Takes over the list: one without skeletons is disposed here and becomes null, so the caller can
// test the pointer alone and go on to its next source.
DT_DATA_HEADER_TYPE_STRUCT** list_or_null_if_empty(DT_DATA_HEADER_TYPE_STRUCT** list)
{
    if (list && sk_skeleton_list_skeleton_count_get_f(list) > 0) return list;
    dt_data_dispose(list);
    return nullptr;
}

DT_DATA_HEADER_TYPE_STRUCT** swivel_file_read(const FM_FILE_IDENTIFIER_TYPE* file, unsigned char geometry,
                                              const char* name)
{
    if (mdf_hooks.swivel_file_read) return mdf_hooks.swivel_file_read(file, geometry, name);
    em_log_printf("a Swivel 3D model is not read: no reader is installed");
    return nullptr;
}

// The sidecar "<base>.<extension of 'OVI '>" beside the model file, applied with every
// copy kind. It is optional: whatever it raises is dropped.
void sidecar_apply(DT_DATA_DIRECTORY_TYPE_STRUCT** list, const FM_FILE_IDENTIFIER_TYPE* file)
{
    char base[ST_STRING_SIZE];
    fme_file_extension_remove(file->file_name, base, sizeof base);
    char extension[FM_EXTENSION_SIZE] = "";
    if (ffr_file_format_extension_default_get_f(SKI_SKELETON_INFO_FORMAT, extension) && extension[0]) {
        char name[ST_STRING_SIZE];
        // A model file horse.obj with the default extension ovi gives horse.ovi. Only the name in
        // the copied identifier changes, so the caller's identifier still names the model file.
        st_nprintf_f(name, sizeof name, "%s.%s", base, extension);
        FM_FILE_IDENTIFIER_TYPE sidecar = *file;
        if (fmi_file_identifier_name_set_f(&sidecar, name) == 0 && dir_file_exists_f(&sidecar))
            ski_skeleton_info_get_from_file_to_skeleton_list_f(list, &sidecar, SKI_COPY_ALL);
    }
    // The reset clears all pending errors, not just those of the sidecar, so this may run only
    // when none was pending before; mdf_model_file_read_f tests for that.
    em_error_reset();
}

// The end of building a figure: the editing bracket's end (sizes, unitizing), contours and
// outlines, and the float geometry dropped.
bool figure_complete(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    // Closes the bracket that image_figure_build opened. The error test after each step keeps a
    // half-finished figure from going on to the next one, and the float geometry goes last, once
    // nothing here needs it.
    sk_skeleton_hndl_edit_end_f(skeleton);
    if (em_error_occurred_f()) return false;
    sk_skeleton_contours_add_e(skeleton);
    if (em_error_occurred_f()) return false;
    for (int16_t j = 0; j < skj_joint_count_get_f(skeleton); ++j)
        if (DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, j))
            o3_object_floating_point_geometry_remove(object);
    return !em_error_occurred_f();
}

// The rectangle of the image: (-w, h), (w, h), (w, -h), (-w, -h) in the x-y plane.
DT_DATA_HEADER_TYPE_STRUCT** rectangle_object(float w, float h)
{
    // Until it is returned the object belongs to this function, so each failure after its creation
    // disposes it. The calls ending in _e answer nonzero when they fail.
    DT_DATA_HEADER_TYPE_STRUCT** object = o3_object_create_f();
    if (!object) return nullptr;
    if (o3_object_points_count_set_e(object, 4)) {
        dt_data_dispose(object);
        return nullptr;
    }
    // The arguments are half extents: w = 2 and h = 1 give a rectangle 4 wide and 2 high around
    // the origin. The corners go round the outline, so the polygon's edges do not cross.
    const coord3 corners[4] = {{-w, h, 0.0f}, {w, h, 0.0f}, {w, -h, 0.0f}, {-w, -h, 0.0f}};
    o3_object_points_lock(object);
    coord3* points = o3_object_points_get_f(object);
    for (int k = 0; k < 4; ++k) points[k] = corners[k];
    o3_object_points_unlock(object);
    if (o3_object_geom_add_e(object, 0, O3_OBJECT_GEOM_KIND_POLYGON)) {
        dt_data_dispose(object);
        return nullptr;
    }
    o3_object_geom_point_count_set(object);
    const coord3 box[2] = {{-w, -h, 0.0f}, {w, h, 0.0f}};
    o3_object_bounds_set(object, box);
    return object;
}

DT_DATA_DIRECTORY_TYPE_STRUCT** image_figure_build(FM_FILE_IDENTIFIER_TYPE* file, int32_t width, int32_t height)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    if (!skeleton) return nullptr;
    sk_skeleton_hndl_edit_begin_f(skeleton);
    sk_skeleton_model_file_set_e(skeleton, file);
    // Setting the model file returns nothing, so its failure shows only as a pending error. That
    // is turned into joint -1 here to share the cleanup of a failed joint creation.
    int16_t joint = em_error_occurred_f() ? int16_t(-1) : skj_joint_create_f(skeleton);
    if (joint < 0) {
        dt_data_dispose(skeleton);
        return nullptr;
    }
    char name[SKJ_JOINT_NAME_SIZE];
    st_str_copy_f(name, MDL_IMAGE_JOINT_NAME, sizeof name);
    skj_joint_name_set_e(skeleton, joint, name);
    // An image of 200 x 100 pixels gives w = 2 and h = 1. As these are half sizes the rectangle
    // measures 4 x 2 units, twice the constant for each pixel.
    const float w = float(width) * MDL_IMAGE_UNITS_PER_PIXEL;
    const float h = float(height) * MDL_IMAGE_UNITS_PER_PIXEL;
    DT_DATA_HEADER_TYPE_STRUCT** object = rectangle_object(w, h);
    if (!object || skj_joint_object_3d_set_e(skeleton, joint, object)) {
        // A failed set may still have left the object with the joint. It is disposed by itself
        // only when the joint does not hold it; otherwise it goes with the skeleton, and disposing
        // it here too would free it twice.
        if (object && skj_joint_object_3d_get_f(skeleton, joint) != object) dt_data_dispose(object);
        dt_data_dispose(skeleton);
        return nullptr;
    }
    coord3 offset {0.0f, 0.0f, 0.0f};
    UN_COORD3 units {0, 0, 0};
    // The answers of these setters are not looked at one by one. Whatever they raise, from the
    // joint's name on, is caught by the single error test before figure_complete runs.
    skj_joint_offset_set_e(skeleton, joint, &offset);
    skj_joint_offset_units_set_e(skeleton, joint, &units);
    uint16_t black[4] = {0, 0, 0, 0};
    skj_skeleton_joint_data_set_e(skeleton, joint, SKJ_DATA_KIND_COLOR, SKJ_COLOR_SIZE, black);
    if (em_error_occurred_f() || !figure_complete(skeleton)) {
        dt_data_dispose(skeleton);
        return nullptr;
    }
    return skeleton;
}

} // namespace

// ---- the model-file path ----

DT_DATA_HEADER_TYPE_STRUCT** sk_skeleton_model_file_path_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    if (!skeleton) return nullptr;
    return dt_data_element_hndl_find_f(skeleton, DT_DATA_KIND_FILE_PATH, SK_MODEL_FILE_PATH_ID);
}

void sk_skeleton_model_file_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!skeleton || !file) return;
    // The new record is made and filled before the old one is touched, so the early returns leave
    // the remembered path in place.
    fp_file_path_hndl path = fp_file_path_create_f();
    if (!path) return;
    auto** record = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(path);
    dt_data_id_set(record, SK_MODEL_FILE_PATH_ID);
    fp_file_path_set_e(path, file);
    if (em_error_occurred_f()) {
        dt_data_dispose(record);
        return;
    }
    // Lookups take the first path: one remembered before would hide the new file.
    if (DT_DATA_HEADER_TYPE_STRUCT** old = sk_skeleton_model_file_path_get_f(skeleton))
        dt_data_element_data_hndl_delete(skeleton, old);
    // Inserting at the current count puts the record last. The skeleton owns it from then on; it
    // is disposed here only when the insertion fails.
    if (dt_data_element_hndl_insert_e(skeleton, record, dt_data_element_count_get_f(skeleton)))
        dt_data_dispose(record);
}

unsigned char sk_skeleton_in_model_file_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t)
{
    auto path = reinterpret_cast<fp_file_path_hndl>(sk_skeleton_model_file_path_get_f(skeleton));
    if (!path) return 0;
    FM_FILE_IDENTIFIER_TYPE file {};
    fp_file_identifier_set_e(path, &file);
    if (em_error_occurred_f()) return 0;
    char name[ST_STRING_SIZE] = "";
    sk_skeleton_name_get(skeleton, name);
    // The animation readers are allowed too, so a skeleton that came from an animation file can be
    // matched. Errors left by a failed read are not cleared here, even though the answer is just
    // 0.
    DT_DATA_HEADER_TYPE_STRUCT** list = mdf_model_file_read_e(&file, 0, name, 1);
    if (!list) return 0;
    unsigned char equal = 0;
    // Only the first skeleton is compared, however many the list holds. It is reached through the
    // list, so the list must outlive the comparison.
    if (sk_skeleton_list_skeleton_count_get_f(list) > 0)
        equal = skc_skeletons_equal_f(sk_skeleton_list_skeleton_get_f(list, 0), skeleton) ? 1 : 0;
    dt_data_dispose(list);
    return equal;
}

int16_t sk_skeleton_model_file_locate_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t, unsigned char)
{
    auto path = reinterpret_cast<fp_file_path_hndl>(sk_skeleton_model_file_path_get_f(skeleton));
    if (!path) return 0;
    // The remembered path is tried first; the search, which can be cancelled, runs only when that
    // does not succeed.
    if (fp_file_path_update_e(path) == FP_FOUND) return FP_FOUND;
    return fp_file_path_locate_file_f(path);
}

// ---- reading model files ----

DT_DATA_HEADER_TYPE_STRUCT** mdf_model_file_read_e(FM_FILE_IDENTIFIER_TYPE* file, unsigned char geometry,
                                                   char* name, unsigned char animations)
{
    if (!file) return nullptr;
    // The identifier is updated in place, and the Swivel test at the end reads the file kind from
    // it.
    fm_file_identifier_file_kind_retrieve_e(file);
    if (ffr_file_format_get_f(file) == SKI_SKELETON_INFO_FORMAT) return nullptr;
    // A document without skeletons does not end the attempt: its empty list becomes null and the
    // filters get their turn.
    if (dc_file_document_kind_get_f(file) != -2) {
        if (DT_DATA_HEADER_TYPE_STRUCT** list = list_or_null_if_empty(dsk_document_file_skeletons_get_f(file)))
            return list;
    }
    if (DT_DATA_HEADER_TYPE_STRUCT** list = mdf_model_file_read_f(file, geometry, name)) return list;
    if (animations && mdf_hooks.animation_file_skeletons_get) {
        if (DT_DATA_HEADER_TYPE_STRUCT** list = mdf_hooks.animation_file_skeletons_get(file)) return list;
    }
    // The error count is set aside so that the Swivel reader starts with nothing pending. For
    // other files it is put back, so the caller still sees why the attempts failed.
    const int16_t count = em_error_count_get_f();
    em_error_reset();
    // The kind comes from the file's name only where the kind has an extension, which
    // Swivel 3D models lack: their type gives their format.
    if (file->file_kind == MDF_FILE_KIND_SWIVEL ||
        ffr_file_format_get_f(file) == fm_file_kind_format_get_f(MDF_FILE_KIND_SWIVEL))
        return swivel_file_read(file, geometry, name);
    em_error_count_set(count);
    return nullptr;
}

DT_DATA_HEADER_TYPE_STRUCT** mdf_model_file_read_f(FM_FILE_IDENTIFIER_TYPE* file, unsigned char geometry,
                                                   char* name)
{
    if (!file) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** list = sk_skeleton_list_create_f();
    if (!list) return nullptr;
    const int32_t format = ffr_file_format_get_f(file);
    int32_t probable = format;
    // This value stays when no filter hook is installed. Being nonzero, it takes the same way out
    // as filters that could not read the file.
    int32_t answer = 5;
    // The geometry flag travels as a number inside a pointer argument, so a filter has to cast it
    // back and must not dereference it. The hook writes to the copy in probable, which leaves
    // format unchanged for the creator set below.
    if (mdf_hooks.filters_call_with_probable_format)
        answer = mdf_hooks.filters_call_with_probable_format(MDF_FILTER_KIND_MODEL_IMPORT, &probable,
                                                             MDF_SELECTOR_IMPORT_MODEL, list, file,
                                                             reinterpret_cast<void*>(intptr_t(geometry)), name);
    // An answer of 0 is not enough: with an error pending the list, which may be partly filled, is
    // dropped as well.
    if (answer != 0 || em_error_occurred_f()) {
        dt_data_dispose(list);
        return nullptr;
    }
    for (int32_t i = 0; i < sk_skeleton_list_skeleton_count_get_f(list); ++i) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_list_skeleton_get_f(list, i);
        sk_skeleton_model_file_set_e(skeleton, file);
        sk_skeleton_model_creator_set(skeleton, format);
    }
    // The sidecar step ends by clearing errors, so it is skipped when remembering the file raised
    // one. The list is returned all the same, with that error still pending.
    if (!em_error_occurred_f()) sidecar_apply(list, file);
    return list;
}

int32_t mdf_model_file_read_using_filter_f(int32_t format, DT_DATA_DIRECTORY_TYPE_STRUCT** list,
                                           FM_FILE_IDENTIFIER_TYPE* file, unsigned char geometry, char* name)
{
    // Unlike mdf_model_file_read_f, this leaves the list with the caller whatever the answer, and
    // it neither records the model file in the skeletons nor applies the sidecar.
    if (!mdf_hooks.filter_call) return 1;
    return mdf_hooks.filter_call(MDF_FILTER_KIND_MODEL_IMPORT, format, MDF_SELECTOR_IMPORT_MODEL, list, file,
                                 reinterpret_cast<void*>(intptr_t(geometry)), name);
}

int32_t mdf_model_file_document_read_f(FM_FILE_IDENTIFIER_TYPE* file)
{
    int32_t document = DC_DOCUMENT_NONE;
    if (dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &document) || document == DC_DOCUMENT_NONE) {
        if (document != DC_DOCUMENT_NONE) dc_document_dispose_f(document, 0);
        return DC_DOCUMENT_NONE;
    }
    DT_DATA_HEADER_TYPE_STRUCT** list = mdf_model_file_read_e(file, 1, nullptr, 1);
    int32_t added = 0;
    for (int32_t i = 0; list && !em_error_occurred_f() && i < sk_skeleton_list_skeleton_count_get_f(list); ++i) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_list_skeleton_get_f(list, i);
        if (!mdf_hooks.dancer_add || !mdf_hooks.dancer_add(document, skeleton)) break;
        ++added;
    }
    // All or nothing: with 3 skeletons and the second refused, added is 1, so the document is
    // disposed along with its one dancer. The count is read before the list goes.
    const bool complete = list && added > 0 && added == sk_skeleton_list_skeleton_count_get_f(list);
    dt_data_dispose(list);
    if (!complete || em_error_occurred_f()) {
        dc_document_dispose_f(document, 0);
        return DC_DOCUMENT_NONE;
    }
    return document;
}

// ---- images as figures ----

bool mdl_image_size_valid_f(int32_t width, int32_t height, int32_t row_bytes, int64_t pixel_bytes)
{
    if (width <= 0 || height <= 0 || row_bytes <= 0 || pixel_bytes < 0) return false;
    // 32-bit values multiplied in 64 bits cannot overflow.
    if (int64_t(row_bytes) != int64_t(width) * 4) return false;
    return int64_t(row_bytes) * int64_t(height) <= pixel_bytes;
}

bool mdl_image_file_read_f(const FM_FILE_IDENTIFIER_TYPE* file, MDL_IMAGE_TYPE* image)
{
    char path[1000] = "";
    // The path call may have posted an error of its own. One is added here only when none is
    // pending, so a false answer comes with an error in each case.
    if (!file || !image || !fm_file_identifier_path_get_f(file, path, sizeof path)) {
        if (!em_error_occurred_f()) em_error_report_with_string_resource(RSC_TEXT_IMAGE_UNREADABLE,
                                                                         file ? file->file_name : "", "no path");
        return false;
    }
    pl::still_image still;
    std::string reason;
    if (!pl::still_image_read(path, still, reason)) {
        em_error_report_with_string_resource(RSC_TEXT_IMAGE_UNREADABLE, file->file_name, reason.c_str());
        return false;
    }
    if (!mdl_image_size_valid_f(still.width, still.height, still.row_bytes, int64_t(still.pixels.size()))) {
        em_error_report_with_string_resource(RSC_TEXT_IMAGE_SIZE_DAMAGED, file->file_name);
        return false;
    }
    // The caller's image is written only after the checks have passed, so a failed read leaves it
    // as it was. The pixels are moved, which spares a copy of the whole buffer.
    image->width = still.width;
    image->height = still.height;
    image->row_bytes = still.row_bytes;
    image->pixels = std::move(still.pixels);
    return true;
}

DT_DATA_HEADER_TYPE_STRUCT** mdl_model_texture_figure_import_f(FM_FILE_IDENTIFIER_TYPE* file, int32_t dance,
                                                               int32_t frame)
{
    MDL_IMAGE_TYPE image;
    if (!mdl_image_file_read_f(file, &image)) return nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = image_figure_build(file, image.width, image.height);
    if (!skeleton) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** dancer = mdf_hooks.dancer_add ? mdf_hooks.dancer_add(dance, skeleton) : nullptr;
    // The dancer holds the skeleton now, when there is one.
    dt_data_dispose(skeleton);
    if (!dancer) return nullptr;
    // The image is a local that ends with this call, so the hook must copy what it wants to keep.
    // When the hook fails, the dancer is taken out of the dance again before null is returned.
    if (mdf_hooks.joint_texture_set &&
        !mdf_hooks.joint_texture_set(dancer, 0, &image, frame, MDL_IMAGE_MAPPING_TYPE)) {
        if (mdf_hooks.dancer_remove) mdf_hooks.dancer_remove(dance, dancer);
        return nullptr;
    }
    return dancer;
}
