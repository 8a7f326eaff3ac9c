// Figure documents: the kind's open function, lookups, purging and file names.
#include "sdc_skeleton_document.h"

#include <cstring>
#include <vector>

#include "dc_documents.h"
#include "em_error_mgr.h"
#include "hms_human_skeleton.h"
#include "pob_part_object.h"
#include "rsc_resource_ids.h"
#include "sjr_joint_ranges.h"
#include "sk_skeleton.h"
#include "sk_skeleton_copy.h"
#include "skj_joint_data.h"
#include "st_strings.h"

// Keeps figure files as documents whose data is a skeleton. Opening reads the data, verifies links
// and ids, upgrades old versions and then drops a nested skeleton. The figure savers put a
// duplicate into a temporary document, save that and dispose of it, so the source skeleton is not
// edited. The dance side is reached through these shared hooks, which are tested before each call:
// without them, saving dancers writes nothing and importing reports an error. The two filters at
// the end turn selector requests into these operations.
sdc_hooks_type sdc_hooks;

namespace {

const int32_t kSelectorWrite = 6;
const int32_t kSelectorSizeFieldsShown = 5;
const int32_t kSelectorInBetweensHidden = 7;
const int32_t kSelectorFrameRangeShown = int32_t(fourcc("FLFR"));
const int32_t kSelectorImportAnimation = int32_t(fourcc("IMPA"));

// The pointers are stored under one common type, so each function must have the signature that its
// row's code is called with. The row with -1 ends the table.
const FN_TABLE_RECORD_TYPE sdc_skeleton_document_function_table[] = {
    {DC_FUNCTION_OPEN, reinterpret_cast<fn_function_ptr_type>(&sdc_skeleton_document_function_open_e)},
    {DC_FUNCTION_SAVE, reinterpret_cast<fn_function_ptr_type>(&dc_data_document_function_save_e)},
    {DC_FUNCTION_DISPOSE, reinterpret_cast<fn_function_ptr_type>(&dc_data_document_function_dispose)},
    {DC_FUNCTION_SIZE, reinterpret_cast<fn_function_ptr_type>(&dc_data_document_function_size_get_f)},
    {-1, nullptr},
};

// The longest dancer file name kept in the "<base> <dancer>.<extension>" form.
constexpr size_t kDancerFileNameMax = 30;

bool joint_valid(int32_t joint, int16_t count)
{
    return joint >= 0 && joint < count;
}

// Every stored joint id of the joint array, the ranges and the start table names a
// joint, every axis code is one of the six, and every part object's lists fit its points.
bool skeleton_ids_sound(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    int16_t count = skj_joint_count_get_f(skeleton);
    std::vector<SK_JOINT_TYPE_STRUCT> joints(size_t(count > 0 ? count : 0));
    if (count > 0 && !dt_data_elements_get_f(dt_data_element_hndl_get_f(skeleton, SK_SKELETON_JOINT_ARRAY_INDEX),
                                              joints.data(), 0, count, count * int32_t(sizeof(SK_JOINT_TYPE_STRUCT))))
        return false;
    for (int16_t j = 0; j < count; ++j) {
        const SK_JOINT_TYPE_STRUCT& joint = joints[size_t(j)];
        // Each id has to equal its position, which lets a joint id serve as an index. A mirror of
        // -1 is refused too, so a joint without a counterpart must still name a joint.
        if (joint.id != j || !joint_valid(joint.mirror, count) || joint.axis < 0 || joint.axis >= SK_JOINT_AXIS_COUNT)
            return false;
        if (joint.object_id >= 0) {
            DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, j);
            // The kind is compared first, since the cast is only meaningful for a part object
            // record.
            if (!object || dt_data_kind_get_f(object) != O3_DATA_KIND_OBJECT ||
                !o3_object_verify_f(reinterpret_cast<O3_OBJECT_3D_TYPE_STRUCT**>(object)))
                return false;
        }
    }
    if (DT_DATA_HEADER_TYPE_STRUCT** ranges = dt_data_field_hndl_get_f(skeleton, SJR_DATA_KIND_JOINT_RANGES)) {
        if (dt_data_element_size_get_f(ranges) != int32_t(sizeof(JTR_JOINT_RANGE_TYPE))) return false;
        for (int32_t i = 0; i < dt_data_element_count_get_f(ranges); ++i) {
            JTR_JOINT_RANGE_TYPE range {};
            // The order of the tests matters: both ids are known to be in range before the
            // ancestor check uses them. A range of one joint, such as 5 to 5, needs no ancestry.
            if (!dt_data_element_get_f(ranges, &range, i, sizeof range) || !joint_valid(range.start_joint, count) ||
                !joint_valid(range.end_joint, count) ||
                (range.start_joint != range.end_joint &&
                 skj_joint_ancestor_check_f(skeleton, range.end_joint, range.start_joint) <= 0))
                return false;
        }
    }
    if (DT_DATA_HEADER_TYPE_STRUCT** starts = dt_data_field_hndl_get_f(skeleton, SJR_DATA_KIND_START_JOINT_TABLE)) {
        if (dt_data_element_size_get_f(starts) != 2) return false;
        for (int32_t i = 0; i < dt_data_element_count_get_f(starts); ++i) {
            int16_t start = 0;
            if (!dt_data_element_get_f(starts, &start, i, 2) || !joint_valid(start, count)) return false;
        }
    }
    return true;
}

// The first child of kind 'SKEL', whatever its id.
DT_DATA_HEADER_TYPE_STRUCT** nested_skeleton_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    for (int32_t i = 0; i < dt_data_element_count_get_f(skeleton); ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(skeleton, i);
        if (child && dt_data_kind_get_f(child) == DT_DATA_KIND_SKELETON) return child;
    }
    return nullptr;
}

// The pointer leads into the block behind the handle, so it should not be held across calls that
// may resize or move that block.
SK_SKELETON_INFO_FIELDS_TYPE_STRUCT* info_of(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    DT_DATA_HEADER_TYPE_STRUCT** info = dt_data_element_hndl_get_f(skeleton, SK_SKELETON_INFO_INDEX);
    return &reinterpret_cast<SK_SKELETON_INFO_TYPE_STRUCT*>(*info)->info;
}

// The steps run in sequence: a version 1 file gets its offsets and colours first, then goes on to
// the second step for its sizes.
void skeleton_upgrade(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    int16_t version = sk_skeleton_version_get_f(skeleton);
    if (version <= 1) {
        sk_skeleton_version_set(skeleton, 2);
        for (int16_t j = 0; j < skj_joint_count_get_f(skeleton); ++j) {
            UN_COORD3 units {};
            skj_joint_offset_units_get_e(skeleton, j, &units);
            // Offsets in units become floats at 16384 to one, so 8192 gives 0.5.
            coord3 offset {float(units.x) / 16384.0f, float(units.y) / 16384.0f, float(units.z) / 16384.0f};
            skj_joint_offset_set_e(skeleton, j, &offset);
        }
        hms_human_skeleton_default_color_set(skeleton);
    }
    if (sk_skeleton_version_get_f(skeleton) <= 2) {
        sk_skeleton_version_set(skeleton, SK_SKELETON_VERSION_CURRENT);
        SK_SKELETON_INFO_FIELDS_TYPE_STRUCT* info = info_of(skeleton);
        info->max_height = info->max_width = info->max_depth = SDC_UPGRADE_MAX_SIZE;
        info->reset_width = info->reset_depth = SDC_UPGRADE_RESET_SIZE;
    }
}

// A dancer's name is outside input as far as the file system goes: one that is empty
// (a name of NUL), climbs ("..") or names another folder ('/') or holds a control
// character would put the file somewhere else or under an unreadable name.
bool name_changes_place(const char* name)
{
    if (!name[0] || std::strstr(name, "..")) return true;
    // Without the cast, a byte such as 0xE9 would be -23 where char is signed and would be taken
    // for a control character.
    for (const char* c = name; *c; ++c)
        if (*c == '/' || static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f) return true;
    return false;
}

}   // namespace

void sdc_skeleton_document_kind_install()
{
    dc_document_kind_functions_set(DC_DOCUMENT_KIND_SKELETON, sdc_skeleton_document_function_table);
}

uint8_t sdc_skeleton_document_function_open_e(int32_t document, int32_t file_reference)
{
    if (dc_document_data_read_e(document, file_reference)) return 1;
    dc_document_remember_resume_file_set(document, 0);
    DT_DATA_HEADER_TYPE_STRUCT** skeleton = sdc_skeleton_document_skeleton_get_f(document);
    if (!skeleton) return em_error_occurred_f();
    // A figure file comes from outside: every link and id is checked before anything
    // walks the skeleton, so a damaged file is refused instead of read out of bounds.
    if (dt_data_kind_get_f(skeleton) != DT_DATA_KIND_SKELETON || sk_skeleton_verify_e(skeleton) != 0 ||
        !skeleton_ids_sound(skeleton)) {
        em_error_report_with_string_resource(RSC_TEXT_FIGURE_FILE_DAMAGED);
        return 1;
    }
    // Runs only after the checks, since it loops over the joints and writes to the info record.
    skeleton_upgrade(skeleton);
    if (DT_DATA_HEADER_TYPE_STRUCT** nested = nested_skeleton_get(skeleton))
        dt_data_element_data_hndl_delete(skeleton, nested);
    return em_error_occurred_f();
}

DT_DATA_HEADER_TYPE_STRUCT** sdc_skeleton_document_skeleton_get_f(int32_t document)
{
    char** data = dc_document_data_hndl_get_f(document);
    return data ? dt_data_hndl(data) : nullptr;
}

// The savers below treat the document as the skeleton's owner from this call on: afterwards they
// dispose of the document alone.
void sdc_skeleton_document_skeleton_set(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** skeleton)
{
    dc_document_data_hndl_set(document, dt_data_mm_hndl(skeleton));
}

int32_t sdc_skeleton_document_find_f()
{
    return dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_SKELETON);
}

// Finds the file among the open documents or opens it. No reference is added to the skeleton
// returned, so a caller that keeps it needs one of its own, or the purge below may close the
// document.
DT_DATA_HEADER_TYPE_STRUCT** sdc_skeleton_get_by_file_identifier_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    int32_t id = dc_document_find_by_file_idenitier_f(file);
    if (id == DC_DOCUMENT_NONE) {
        id = dc_document_open(file, DC_OPEN_READ_WRITE);
        if (id == DC_DOCUMENT_NONE) {
            // The error left by the read-write attempt is cleared, so that a file that opens
            // read-only does not carry it along.
            em_error_reset();
            id = dc_document_open(file, DC_OPEN_READ_ONLY);
        }
        if (id == DC_DOCUMENT_NONE) return nullptr;
    }
    if (dc_document_kind_get_f(id) != DC_DOCUMENT_KIND_SKELETON) return nullptr;
    dc_document_remember_resume_file_set(id, 0);
    DT_DATA_HEADER_TYPE_STRUCT** skeleton = sdc_skeleton_document_skeleton_get_f(id);
    if (skeleton && !hms_human_skeleton_check_f(skeleton)) dc_document_changed_view_set(id);
    return skeleton;
}

void sdc_skeleton_documents_unused_purge()
{
    for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id) {
        if (!dc_document_hndl_get_f(id) || dc_document_kind_get_f(id) != DC_DOCUMENT_KIND_SKELETON) continue;
        DT_DATA_HEADER_TYPE_STRUCT** skeleton = sdc_skeleton_document_skeleton_get_f(id);
        // A count of 1 means that the document itself is the one holder left; any further
        // reference keeps the document open.
        if (skeleton && dt_data_reference_count_get_f(skeleton) == 1) dc_document_close_f(id, 0);
    }
}

uint8_t sdc_skeleton_file_save_e(DT_DATA_HEADER_TYPE_STRUCT** skeleton, const FM_FILE_IDENTIFIER_TYPE* file)
{
    int32_t id = DC_DOCUMENT_NONE;
    if (dc_document_create_e(DC_DOCUMENT_KIND_SKELETON, &id) || id == DC_DOCUMENT_NONE) return 1;
    // A separate copy, so that disposing of the temporary document leaves the caller's skeleton
    // alone.
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_even_if_reference_f(skeleton);
    if (!copy) {
        dc_document_dispose(id);
        return 1;
    }
    sdc_skeleton_document_skeleton_set(id, copy);
    uint8_t failed = dc_document_save_as_file_e(id, file);
    if (!failed) failed = fm_file_type_and_creator_set_e(file, SDC_FIGURE_FILE_FORMAT, SDC_FIGURE_FILE_CREATOR);
    dc_document_dispose(id);
    return failed || em_error_occurred_f();
}

void sdc_dancer_file_name_make(const char* file_name, const char* dancer_name, int32_t index, char* out)
{
    char extension[256] = "";
    fme_file_extension_get_f(file_name, extension);
    // The formats below put in their own dot, so one that came with the extension is skipped.
    const char* dot_extension = extension[0] == '.' ? extension + 1 : extension;
    char base[256];
    fme_file_extension_remove(file_name, base, sizeof base);
    // Base Duet, name Anna, index 1 and extension abc give "Duet Anna.abc"; the fallback below
    // gives "Duet1.abc".
    st_nprintf_f(out, 256, "%s %s.%s", base, dancer_name, dot_extension);
    // Measures the whole name, extension included. A result cut off at the buffer size is still
    // over 30 and takes the fallback, which holds nothing of the dancer's name.
    if (std::strlen(out) > kDancerFileNameMax || name_changes_place(dancer_name))
        st_nprintf_f(out, 256, "%s%d.%s", base, int(index), dot_extension);
}

// ---- writing dancers' figures ----

namespace {

void child_remove(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t kind, int32_t id)
{
    if (DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_find_f(skeleton, kind, id))
        dt_data_element_data_hndl_delete(skeleton, child);
}

// Copies `from` over `onto` when both exist.
void record_copy_over(DT_DATA_HEADER_TYPE_STRUCT** from, DT_DATA_HEADER_TYPE_STRUCT** onto)
{
    if (from && onto) dt_data_copy_e(from, onto);
}

}   // namespace

uint8_t sdc_skeleton_document_dancer_save_e(int32_t dance, int32_t index, const FM_FILE_IDENTIFIER_TYPE* file)
{
    char name[SKJ_JOINT_NAME_SIZE] = "";
    DT_DATA_HEADER_TYPE_STRUCT** skeleton = nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** colors = nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** attributes = nullptr;
    // A dancer without data or skeleton counts as nothing to save: the result is 0 and no file is
    // written.
    if (!sdc_hooks.dancer_get || !sdc_hooks.dancer_get(dance, index, name, &skeleton, &colors, &attributes) ||
        !skeleton)
        return 0;
    int32_t id = DC_DOCUMENT_NONE;
    if (dc_document_create_e(DC_DOCUMENT_KIND_SKELETON, &id) || id == DC_DOCUMENT_NONE) return 1;
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_even_if_reference_f(skeleton);
    if (!copy) {
        dc_document_dispose(id);
        return 1;
    }
    child_remove(copy, DT_DATA_KIND_SKELETON, SK_SKELETON_ID_UNMODIFIED);
    child_remove(copy, DT_DATA_KIND_SKELETON, SK_SKELETON_ID_BOUNDING_BOX);
    // The dancer's own colours and attributes replace those that came with the duplicated
    // skeleton; where one is null, the duplicated record stays.
    record_copy_over(colors, skj_skeleton_joints_color_table_get_f(copy));
    record_copy_over(attributes, dt_data_field_hndl_get_f(copy, SK_DATA_KIND_JOINT_ATTRIBUTES));
    // The copy does not belong to the document yet, so both are disposed of here; once it has been
    // set below, disposing of the document is enough.
    if (em_error_occurred_f()) {
        dc_document_dispose(id);
        dt_data_dispose(copy);
        return 1;
    }
    sdc_skeleton_document_skeleton_set(id, copy);
    uint8_t failed = dc_document_save_as_file_e(id, file);
    if (!failed) failed = fm_file_type_and_creator_set_e(file, SDC_FIGURE_FILE_FORMAT, SDC_FIGURE_FILE_CREATOR);
    dc_document_dispose(id);
    return failed || em_error_occurred_f();
}

uint8_t sdc_dance_skeleton_files_save_e(int32_t dance, const FM_FILE_IDENTIFIER_TYPE* file)
{
    // Without the hook there are no dancers, which ends as success without files.
    int32_t count = sdc_hooks.dancer_count ? sdc_hooks.dancer_count(dance) : 0;
    if (count <= 0) return 0;
    // A lone dancer gets the file name as chosen; names are made up only for two or more.
    if (count == 1) return sdc_skeleton_document_dancer_save_e(dance, 0, file);
    for (int32_t i = 0; i < count; ++i) {
        char name[SKJ_JOINT_NAME_SIZE] = "";
        DT_DATA_HEADER_TYPE_STRUCT** skeleton = nullptr;
        DT_DATA_HEADER_TYPE_STRUCT** colors = nullptr;
        DT_DATA_HEADER_TYPE_STRUCT** attributes = nullptr;
        // A dancer that cannot be had is skipped, and the others keep their own index.
        if (!sdc_hooks.dancer_get || !sdc_hooks.dancer_get(dance, i, name, &skeleton, &colors, &attributes)) continue;
        // Ends the string whatever the hook wrote, before it is formatted and searched.
        name[SKJ_JOINT_NAME_SIZE - 1] = 0;
        char file_name[256];
        sdc_dancer_file_name_make(file->file_name, name, i, file_name);
        // Only the name in this copy is changed, so each file is meant for the same folder as the
        // chosen one.
        FM_FILE_IDENTIFIER_TYPE beside = *file;
        if (fmi_file_identifier_name_set_f(&beside, file_name) != 0) return 1;
        // The first failure ends the run; files already written stay.
        if (sdc_skeleton_document_dancer_save_e(dance, i, &beside)) return 1;
    }
    return 0;
}

// ---- the figure-file filters ----

int32_t skf_skeleton_file_output_filter_f(int32_t selector, void*, void* a2, void* a3, void*, void*, void*, void*,
                                          void*)
{
    if (selector == kSelectorWrite) {
        // The dance id travels in a pointer-sized argument. The answer below says that the request
        // was taken, whatever the save returned.
        sdc_dance_skeleton_files_save_e(int32_t(reinterpret_cast<intptr_t>(a2)),
                                        static_cast<const FM_FILE_IDENTIFIER_TYPE*>(a3));
        return SKF_FILTER_DONE;
    }
    if (selector == kSelectorSizeFieldsShown || selector == kSelectorFrameRangeShown) return 0;
    if (selector == kSelectorInBetweensHidden) return SKF_FILTER_YES;
    return SKF_FILTER_NOT_HANDLED;
}

int32_t skf_skeleton_file_input_filter_f(int32_t selector, void*, void* a2, void* a3, void*, void*, void*, void*,
                                         void*)
{
    if (selector == kSelectorInBetweensHidden) return SKF_FILTER_YES;
    if (selector == kSelectorSizeFieldsShown) return 0;
    if (selector != kSelectorImportAnimation) return SKF_FILTER_NOT_HANDLED;
    const auto* file = static_cast<const FM_FILE_IDENTIFIER_TYPE*>(a2);
    auto* new_document = static_cast<int32_t*>(a3);
    // Tested before opening, so a file of another format is turned down without a document being
    // made for it.
    if (ffr_file_format_get_f(file) != SDC_FIGURE_FILE_FORMAT) return SKF_FILTER_NOT_THIS_FORMAT;
    int32_t figure = dc_document_open_without_windows_f(file, DC_OPEN_READ_ONLY);
    if (figure == DC_DOCUMENT_NONE) return SKF_FILTER_DONE;
    DT_DATA_HEADER_TYPE_STRUCT** skeleton = sdc_skeleton_document_skeleton_get_f(figure);
    if (skeleton && dc_document_kind_get_f(figure) == DC_DOCUMENT_KIND_SKELETON) {
        if (!sdc_hooks.dance_with_figure_create) {
            // Without the dance subsystem there is nothing to import into.
            em_error_report(DC_ERROR_KIND_UNKNOWN, EM_CLASS_DOCUMENT);
        } else if (DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_f(skeleton)) {
            // The dance gets a duplicate because the figure's document is disposed of below.
            int32_t dance = sdc_hooks.dance_with_figure_create(copy);
            // Written only on success, so the caller's value stands otherwise; the pointer may be
            // null.
            if (dance != DC_DOCUMENT_NONE && new_document) *new_document = dance;
        }
    }
    // Reached on each path once the figure has opened, also when it was of the wrong kind or
    // nothing was imported.
    dc_document_dispose_f(figure, 0);
    return SKF_FILTER_DONE;
}
