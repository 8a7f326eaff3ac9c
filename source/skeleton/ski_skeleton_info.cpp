// Skeleton-info files: writing the geometry-free figures of a dance, and copying what
// they carry onto equal skeletons.
#include "ski_skeleton_info.h"

#include "dc_documents.h"
#include "dsk_document_skeletons.h"
#include "em_error_mgr.h"
#include "mdf_model_files.h"
#include "pob_part_object.h"
#include "rsc_resource_ids.h"
#include "sdc_skeleton_document.h"
#include "sjm_skeleton_joint_maps.h"
#include "sk_skeleton.h"
#include "sk_skeleton_copy.h"
#include "skc_skeleton_compare.h"
#include "skj_joint_data.h"
#include "st_strings.h"

namespace {

// Part-object geometry and joint attributes, left out of an info skeleton.
const int32_t kGeometryKinds[] = {
    O3_DATA_KIND_GEOM_INFO,     O3_DATA_KIND_POINTS,           O3_DATA_KIND_UNIT_POINTS,
    O3_DATA_KIND_CONTOUR_POINTS, O3_DATA_KIND_CONTOUR_GEOM_INFO, O3_DATA_KIND_OUTLINE_POINTS,
    O3_DATA_KIND_OUTLINE_GEOM_INFO, SK_DATA_KIND_JOINT_ATTRIBUTES,
};

// Looks a dancer's skeleton up through the installed hook. Null means either that no hook is
// installed or that the hook reported failure. The callers here pass the result straight on and do
// not dispose it. Saving treats null as a failure, while copying just refuses that dancer.
DT_DATA_DIRECTORY_TYPE_STRUCT** dancer_skeleton_get(int32_t dance, int32_t index)
{
    if (!sdc_hooks.dancer_get) return nullptr;
    char name[ST_STRING_SIZE] = "";
    DT_DATA_HEADER_TYPE_STRUCT** skeleton = nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** colors = nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** attributes = nullptr;
    if (!sdc_hooks.dancer_get(dance, index, name, &skeleton, &colors, &attributes)) return nullptr;
    return skeleton;
}

// Without the hook a dance counts as having no dancers, so the loops that use this do nothing.
int32_t info_dancer_count(int32_t dance)
{
    return sdc_hooks.dancer_count ? sdc_hooks.dancer_count(dance) : 0;
}

// The info file's skeletons, or null when it holds none.
DT_DATA_HEADER_TYPE_STRUCT** info_skeletons_get(const FM_FILE_IDENTIFIER_TYPE* file)
{
    // A list that is returned belongs to the caller, who must dispose it. One without skeletons is
    // disposed here, so callers need only test for null.
    DT_DATA_HEADER_TYPE_STRUCT** list = file ? dsk_document_file_skeletons_get_f(file) : nullptr;
    if (list && sk_skeleton_list_skeleton_count_get_f(list) > 0) return list;
    dt_data_dispose(list);
    return nullptr;
}

} // namespace

void ski_skeleton_info_format_register()
{
    // An existing extension table means the format is already registered, which makes repeated
    // calls harmless. The extension is set only once the format itself has been added.
    if (ffr_file_format_extension_table_hndl_get_f(SKI_SKELETON_INFO_FORMAT)) return;
    char name[ST_STRING_SIZE] = "";
    st_string_get_f(name, RSC_TEXT_SKELETON_INFO_FORMAT_NAME);
    if (!ffr_file_format_add_f(SKI_SKELETON_INFO_FORMAT, name)) return;
    ffr_file_format_extension_set_f(SKI_SKELETON_INFO_FORMAT, SKI_SKELETON_INFO_EXTENSION);
}

DT_DATA_HEADER_TYPE_STRUCT** ski_skeleton_info_duplicate_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    if (!skeleton) return nullptr;
    // The count comes from the table itself, so a kind added there is left out too with no change
    // here.
    return dt_data_duplicate_partial_f(skeleton, int16_t(std::size(kGeometryKinds)), kGeometryKinds);
}

unsigned char ski_skeleton_info_save_f(int32_t document, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    DT_DATA_HEADER_TYPE_STRUCT** duplicate = ski_skeleton_info_duplicate_f(skeleton);
    if (!duplicate) return 0;
    // The duplicate is disposed whatever the hook returns, so an installed hook must not hold on
    // to the handle it was given.
    DT_DATA_HEADER_TYPE_STRUCT** dancer = mdf_hooks.dancer_add ? mdf_hooks.dancer_add(document, duplicate) : nullptr;
    dt_data_dispose(duplicate);
    // An error pending from earlier work also makes this fail, even when the dancer was added.
    return dancer && !em_error_occurred_f() ? 1 : 0;
}

unsigned char ski_skeleton_info_save_to_file_f(int32_t dance, const FM_FILE_IDENTIFIER_TYPE* file)
{
    int32_t document = DC_DOCUMENT_NONE;
    if (dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &document) || document == DC_DOCUMENT_NONE) {
        // Creation can report an error and still have set a document, which then has to be
        // disposed here.
        if (document != DC_DOCUMENT_NONE) dc_document_dispose_f(document, 0);
        return 0;
    }
    // A figure that could not be added leaves no partial file, error or not.
    bool complete = true;
    const int32_t count = info_dancer_count(dance);
    // Stops at the first failure: if the second of three dancers cannot be added, the third is not
    // tried and no file is written.
    for (int32_t i = 0; i < count && complete; ++i)
        complete = ski_skeleton_info_save_f(document, dancer_skeleton_get(dance, i)) != 0;
    // Type and creator are set only after the save has succeeded, because they apply to the
    // written file.
    if (complete && !em_error_occurred_f() && !dc_document_save_as_file_e(document, file))
        fm_file_type_and_creator_set_e(file, SKI_SKELETON_INFO_FORMAT, SDC_FIGURE_FILE_CREATOR);
    // The document only serves to build the file, so it is disposed after success and failure
    // alike.
    dc_document_dispose_f(document, 0);
    return complete && !em_error_occurred_f() ? 1 : 0;
}

unsigned char ski_skeleton_info_copy_from_skeleton_f(DT_DATA_DIRECTORY_TYPE_STRUCT** info,
                                                     DT_DATA_DIRECTORY_TYPE_STRUCT** target, int16_t kind)
{
    switch (kind) {
    case SKI_COPY_ALL: {
        // Every copy is made, each on its own.
        bool any = false;
        // The call stands left of the "or" so that an earlier success cannot skip it: with
        // orientations copied and axes refused, the result stays true and mirrors are still tried.
        // The list must not contain SKI_COPY_ALL, or the recursion would not end.
        for (int16_t one : {SKI_COPY_ORIENTATIONS, SKI_COPY_AXES, SKI_COPY_MIRRORS, SKI_COPY_JOINT_MAPS,
                            SKI_COPY_LIMITS})
            any = ski_skeleton_info_copy_from_skeleton_f(info, target, one) != 0 || any;
        return any ? 1 : 0;
    }
    case SKI_COPY_MIRRORS: return sk_skeleton_joint_mirror_copy_f(info, target);
    case SKI_COPY_JOINT_MAPS: return sjm_skeleton_joints_maps_copy_f(info, target);
    case SKI_COPY_ORIENTATIONS: return sk_skeleton_joint_orientation_default_copy_f(info, target);
    case SKI_COPY_AXES: return sk_skeleton_joint_axis_copy_f(info, target);
    case SKI_COPY_LIMITS: return sk_skeleton_joint_limits_copy_f(info, target);
    default: return 0;
    }
}

// Walks the list in order and stops at the first skeleton that both compares as wanted and copies
// something. If entries compare as 1, 0, 0 with 0 wanted, the first is skipped; should the second
// copy nothing, the third is tried.
unsigned char ski_skeleton_info_copy_match_f(DT_DATA_DIRECTORY_TYPE_STRUCT** list,
                                             DT_DATA_DIRECTORY_TYPE_STRUCT** target, int16_t kind, int16_t wanted)
{
    if (!list || !target) return 0;
    for (int32_t i = 0; i < sk_skeleton_list_skeleton_count_get_f(list); ++i) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** info = sk_skeleton_list_skeleton_get_f(list, i);
        if (!info || skc_skeleton_compare_include_names_f(info, target) != wanted) continue;
        if (ski_skeleton_info_copy_from_skeleton_f(info, target, kind)) return 1;
    }
    return 0;
}

unsigned char ski_skeleton_info_copy_f(DT_DATA_DIRECTORY_TYPE_STRUCT** list, DT_DATA_DIRECTORY_TYPE_STRUCT** target,
                                       int16_t kind)
{
    // The lock is tested here and not in the matching function, so a direct call to that one also
    // changes a locked skeleton.
    if (!target || sk_skeleton_lock_get_f(target)) return 0;
    return ski_skeleton_info_copy_match_f(list, target, kind, 0);
}

unsigned char ski_skeleton_info_get_from_file_to_skeleton_list_f(DT_DATA_DIRECTORY_TYPE_STRUCT** list,
                                                                 const FM_FILE_IDENTIFIER_TYPE* file, int16_t kind)
{
    DT_DATA_HEADER_TYPE_STRUCT** info = info_skeletons_get(file);
    if (!info) return 0;
    unsigned char result = 0;
    // The file is read once and its skeletons serve every target; a target without a match does
    // not stop the loop.
    for (int32_t i = 0; i < sk_skeleton_list_skeleton_count_get_f(list); ++i)
        result = ski_skeleton_info_copy_f(info, sk_skeleton_list_skeleton_get_f(list, i), kind);
    dt_data_dispose(info);
    return result;
}

unsigned char ski_skeleton_info_get_from_file_to_document_f(int32_t dance, const FM_FILE_IDENTIFIER_TYPE* file,
                                                            void* selection, int16_t kind)
{
    DT_DATA_HEADER_TYPE_STRUCT** info = info_skeletons_get(file);
    if (!info) return 0;
    unsigned char result = 0;
    const int32_t count = info_dancer_count(dance);
    for (int32_t i = 0; i < count; ++i) {
        // A null selection means all dancers. With a selection but no hook to ask, every dancer is
        // skipped and nothing is copied.
        if (selection && !(mdf_hooks.dancer_selected && mdf_hooks.dancer_selected(selection, dance, i))) continue;
        result = ski_skeleton_info_copy_f(info, dancer_skeleton_get(dance, i), kind);
    }
    dt_data_dispose(info);
    return result;
}
