// The dance document kind: create, open with its checks and repairs, save, dispose,
// and the 16-bit copies of the location and height keys.
#include "dnd_dance_document.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "dc_documents.h"
#include "dn_dance.h"
#include "dn_hooks.h"
#include "dr_dancer.h"
#include "dt_data_walk.h"
#include "em_error_mgr.h"
#include "kfd_key_frame_data.h"
#include "ky_key_frame.h"
#include "rsc_resource_ids.h"
#include "sdc_skeleton_document.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "st_strings.h"
#include "vr_version.h"

namespace {

// Connects dance documents to the document layer through a table of handlers that ends at the
// entry with id -1. Opening reads the tree, refuses it unless its structure holds up, then repairs
// it in a fixed order: key arrays are validated, 16-bit keys become floats, out-of-order elements
// go, and figures are bound last. Saving runs the other way, adding version records and 16-bit
// copies to the tree before it is written. The steps share the document's data tree and the
// pending-error state, which most of them test to decide whether to go on. Action stamps on the
// key arrays decide at open whether the floats or their copies win.
const FN_TABLE_RECORD_TYPE dc_dance_document_function_table[] = {
    {DC_FUNCTION_CREATE, reinterpret_cast<fn_function_ptr_type>(&dn_dance_function_create)},
    {DC_FUNCTION_SAVE, reinterpret_cast<fn_function_ptr_type>(&dnd_dance_document_save_e)},
    {DC_FUNCTION_SIZE, reinterpret_cast<fn_function_ptr_type>(&dc_data_document_function_size_get_f)},
    {DC_FUNCTION_OPEN, reinterpret_cast<fn_function_ptr_type>(&dn_dance_function_open)},
    {DC_FUNCTION_DISPOSE, reinterpret_cast<fn_function_ptr_type>(&dn_dance_document_function_dispose)},
    {DC_FUNCTION_WINDOW_TITLE, reinterpret_cast<fn_function_ptr_type>(&dn_dance_window_title_get)},
    {DC_FUNCTION_OPEN_WINDOWS, reinterpret_cast<fn_function_ptr_type>(&dn_dance_function_windows_open_f)},
    {-1, nullptr},
};

// Record kinds of older versions that this one neither reads nor writes.
const int32_t kObsoleteKinds[] = {
    int32_t(fourcc("GDCL")), int32_t(fourcc("GDCI")), int32_t(fourcc("GDC1")), int32_t(fourcc("GDCP")),
    int32_t(fourcc("GDCD")), int32_t(fourcc("GDCT")), int32_t(fourcc("GDCS")), int32_t(fourcc("GDCV")),
    int32_t(fourcc("GDCM")), int32_t(fourcc("GDCF")), int32_t(fourcc("KYLF")), int32_t(fourcc("KYHF")),
    int32_t(fourcc("SNAP")), int32_t(fourcc("SNAp")),
};

// The w of an identity quaternion in the fixed-point form that body-angle keys use.
constexpr int16_t kFixedOne = 16384;
constexpr int32_t kFloatElementType = 4;

// Null when the document has no data yet, so callers test the result before they walk it.
DT_DATA_HEADER_TYPE_STRUCT** dance_root(int32_t document)
{
    char** data = dc_document_data_hndl_get_f(document);
    return data ? dt_data_hndl(data) : nullptr;
}

// Looks the tree up through the document, so the data must already be attached; without a tree
// nothing is recorded. A text id of 0 gives the record an empty text.
void version_add(int32_t document, int32_t id, const VR_VERSION_TYPE_STRUCT& version, int32_t text_id)
{
    DT_DATA_HEADER_TYPE_STRUCT** root = dance_root(document);
    if (!root) return;
    char text[256] = "";
    if (text_id) st_string_get_f(text, text_id);
    dtvr_data_version_add_f(root, id, &version, text);
}

VR_VERSION_TYPE_STRUCT program_version()
{
    VR_VERSION_TYPE_STRUCT version {};
    vr_version_get_f(&version);
    return version;
}

// Whether the tree read from a file is a dance every other module may walk: a dance
// root with its info, a dancers array holding only dancers with sound info, and every
// figure a dancer carries of its own sound.
bool tree_sound(DT_DATA_HEADER_TYPE_STRUCT** root)
{
    // Order matters here: the kind and the directory test come before any field lookup, since the
    // lookups below presume a directory.
    if (!root || dt_data_kind_get_f(root) != DT_DATA_KIND_DANCE || !dt_data_is_directory_f(root)) return false;
    DT_DATA_HEADER_TYPE_STRUCT** info = dt_data_field_hndl_get_f(root, DT_DATA_KIND_DANCE_INFO);
    // The open function later casts this record to the info struct and writes to it. A shorter
    // record would put those fields outside the block.
    if (!info || (*info)->fixed_size < int32_t(sizeof(DN_DANCE_INFO_TYPE_STRUCT))) return false;
    DT_DATA_HEADER_TYPE_STRUCT** dancers = dt_data_field_hndl_get_f(root, DT_DATA_KIND_DANCERS_ARRAY);
    if (!dancers || !dt_data_is_directory_f(dancers)) return false;
    // An empty dancers array passes; one bad dancer refuses the whole tree.
    for (int32_t i = 0; i < dt_data_element_count_get_f(dancers); ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dt_data_element_hndl_get_f(dancers, i);
        if (!dancer || dt_data_kind_get_f(dancer) != DT_DATA_KIND_DANCER || !dt_data_is_directory_f(dancer))
            return false;
        DT_DATA_HEADER_TYPE_STRUCT** dancer_info = dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_DANCER_INFO);
        if (!dancer_info || (*dancer_info)->fixed_size < int32_t(sizeof(DR_DANCER_INFO_TYPE_STRUCT))) return false;
        DT_DATA_HEADER_TYPE_STRUCT** skeleton = dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_SKELETON);
        // The skeleton is optional: a dancer without one is accepted, but one that is present must
        // verify.
        if (skeleton && sk_skeleton_verify_e(skeleton) != 0) return false;
    }
    return true;
}

// Drops every key array of the dancers that a key operation could not trust, telling
// the user once per array without failing the open: the rest of the dance is sound.
void key_arrays_validate(int32_t document)
{
    // Errors that were pending before are set aside, so the display and the reset below concern
    // only what the validation itself reported.
    em_error_stack_aside aside;
    int32_t removed = 0;
    for (int32_t i = 0; i < dn_dancer_count_get_f(document); ++i)
        removed += kfd_key_frame_arrays_validate_f(dn_dancer_hndl_indexed_get_f(document, i));
    if (removed) em_error_display();
    em_error_reset();
}

// Goes through the handle on each call instead of keeping a pointer, because a resize may move the
// block. Call float_fixed_sound first: the cast itself checks nothing.
KY_KEY_FLOAT_ARRAY_FIXED* float_fixed(DT_DATA_HEADER_TYPE_STRUCT** keys)
{
    return reinterpret_cast<KY_KEY_FLOAT_ARRAY_FIXED*>(*keys);
}

// Must hold before header_info or saved_change_stamp is touched; with a shorter fixed part those
// fields would lie outside it.
bool float_fixed_sound(DT_DATA_HEADER_TYPE_STRUCT** keys)
{
    return (*keys)->fixed_size >= int32_t(sizeof(KY_KEY_FLOAT_ARRAY_FIXED));
}

// Here count is the number of floats in one key, 2 for a location and 1 for a height, not the
// number of keys. The caller must have checked the size of the fixed part.
void float_head_fill(DT_DATA_HEADER_TYPE_STRUCT** keys, int32_t count)
{
    KFD_KEY_FRAME_DATA_HEADER_INFO_TYPE& head = float_fixed(keys)->header_info;
    head.header_size = int32_t(sizeof(KFD_KEY_FRAME_DATA_HEADER_INFO_TYPE));
    head.signature = KFD_SIGNATURE;
    head.element_type_count = 1;
    head.element_type = kFloatElementType;
    head.count = count;
}

// A float key value as the 16-bit copy holds it: x 100, truncated, kept inside the range
// a short can hold so that a far-away key cannot turn into an undefined conversion.
int16_t to_short(float value)
{
    // Truncation goes toward zero: 1.239 becomes 123 and -1.239 becomes -123. A value of 400
    // scales to 40000 and is held at 32767.
    float scaled = std::trunc(value * 100.0f);
    // Only NaN differs from itself. It has to be caught before the range tests, which are both
    // false for NaN and would let it reach the conversion.
    if (!(scaled == scaled)) return 0;
    if (scaled > float(SHRT_MAX)) return SHRT_MAX;
    if (scaled < float(SHRT_MIN)) return SHRT_MIN;
    return int16_t(scaled);
}

// The float array and its 16-bit copy; `components` is 2 for locations, 1 for heights.
bool to_short_copy(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t float_kind, int32_t short_kind, int components)
{
    // The result is an error flag: true means failure, false means done or nothing to do. A dancer
    // without usable float keys counts as nothing to do.
    DT_DATA_HEADER_TYPE_STRUCT** keys = dt_data_field_hndl_get_f(dancer, float_kind);
    if (!keys || !float_fixed_sound(keys)) return false;
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_element_add_if_not_found_f(dancer, short_kind);
    if (!copy) return true;
    const int32_t count = dt_data_element_count_get_f(keys);
    // A copy that could not be sized is removed rather than left behind, because a later open
    // might take its keys for the real ones.
    if (dt_data_element_count_set_e(copy, count)) {
        dt_data_element_data_hndl_delete(dancer, copy);
        return true;
    }
    // Marks the floats as current for to_float_copy, which compares saved_change_stamp with the
    // array's own stamp. With a float stamp of 40 both become 40, and open keeps the floats.
    const int32_t stamp = (*keys)->last_action_stamp;
    float_fixed(keys)->saved_change_stamp = stamp;
    // The copy may carry a later stamp from being made just now, which would look like a newer
    // edit at open. A copy at 43 is lowered to 40; an earlier stamp stays as it is.
    if ((*copy)->last_action_stamp > stamp) (*copy)->last_action_stamp = stamp;
    // The element sizes come from the arrays themselves and may be smaller than the components
    // need, so each access below is tested against them.
    const int32_t float_size = dt_data_element_size_get_f(keys);
    const int32_t short_size = dt_data_element_size_get_f(copy);
    for (int32_t i = 0; i < count; ++i) {
        const char* from = dt_data_element_index_ptr_get_f(keys, i);
        char* to = dt_data_element_index_ptr_get_f(copy, i);
        // The element header is taken over whole, so key i of the copy keeps the same header as
        // key i of the floats.
        std::memcpy(to, from, sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT));
        for (int c = 0; c < components; ++c) {
            float value = 0.0f;
            // Both layouts start after the element header: component 1 lies 4 bytes behind it in
            // the float array and 2 bytes behind it in the copy.
            const size_t at = sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT) + size_t(c) * sizeof(float);
            // A component that does not fit in the element is stored as 0. The memcpy also avoids
            // any demand on alignment.
            if (int32_t(at + sizeof(float)) <= float_size) std::memcpy(&value, from + at, sizeof value);
            const int16_t stored = to_short(value);
            const size_t short_at = sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT) + size_t(c) * sizeof(int16_t);
            if (int32_t(short_at + sizeof(int16_t)) <= short_size) std::memcpy(to + short_at, &stored, sizeof stored);
        }
    }
    // Reports any pending error, including one raised before this call.
    return em_error_occurred_f();
}

// Back from the 16-bit copy when the float keys are not current. Heights make their
// float array before the test, locations only after it.
bool to_float_copy(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t float_kind, int32_t short_kind, int components,
                   bool create_first)
{
    DT_DATA_HEADER_TYPE_STRUCT** keys = create_first ? dt_data_element_add_if_not_found_f(dancer, float_kind)
                                                     : dt_data_field_hndl_get_f(dancer, float_kind);
    // As in to_short_copy, true means failure.
    if (create_first && !keys) return true;
    // Without room for the saved stamp there is no telling which side is newer, so the array is
    // left untouched.
    if (keys && !float_fixed_sound(keys)) return false;
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_field_hndl_get_f(dancer, short_kind);
    if (keys) {
        // The floats win only if they have not changed since their stamp was saved and the copy is
        // not later. With 40 saved and 40 on the floats, a copy at 40 or below leaves them alone,
        // while a copy at 45 replaces them.
        const int32_t stamp = (*keys)->last_action_stamp;
        if (float_fixed(keys)->saved_change_stamp == stamp && (!copy || (*copy)->last_action_stamp <= stamp))
            return false;
    } else {
        // The dancer has no float array, so there is nothing to compare and the copy is used if
        // there is one.
        keys = dt_data_element_add_if_not_found_f(dancer, float_kind);
        if (!keys) return true;
    }
    // Nothing to convert from; the float array stays as it is, which may mean newly added and
    // empty.
    if (!copy) return false;
    const int32_t count = dt_data_element_count_get_f(copy);
    // On failure the copy is kept, so its keys are not lost along with the conversion.
    if (dt_data_element_count_set_e(keys, count)) return true;
    const int32_t float_size = dt_data_element_size_get_f(keys);
    const int32_t short_size = dt_data_element_size_get_f(copy);
    for (int32_t i = 0; i < count; ++i) {
        const char* from = dt_data_element_index_ptr_get_f(copy, i);
        char* to = dt_data_element_index_ptr_get_f(keys, i);
        std::memcpy(to, from, sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT));
        for (int c = 0; c < components; ++c) {
            int16_t stored = 0;
            const size_t short_at = sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT) + size_t(c) * sizeof(int16_t);
            if (int32_t(short_at + sizeof(int16_t)) <= short_size) std::memcpy(&stored, from + short_at, sizeof stored);
            // Undoes the scaling but not the truncation: 1.239 was stored as 123 and comes back as
            // 1.23.
            const float value = float(stored / 100.0);
            const size_t at = sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT) + size_t(c) * sizeof(float);
            if (int32_t(at + sizeof(float)) <= float_size) std::memcpy(to + at, &value, sizeof value);
        }
    }
    (*keys)->last_action_stamp = (*copy)->last_action_stamp;
    // Only now may the copy go, since its stamp was read just above. Deleting it leaves the floats
    // as the one source of these keys.
    dt_data_element_data_hndl_delete(dancer, copy);
    return em_error_occurred_f();
}

// ---- what the figure files need of dances ----

int32_t hook_dancer_count(int32_t dance)
{
    return dn_dancer_count_get_f(dance);
}

// False means there is no such dancer, and the output arguments are then untouched. The name
// buffer must hold SKJ_JOINT_NAME_SIZE characters.
bool hook_dancer_get(int32_t dance, int32_t index, char* name, DT_DATA_HEADER_TYPE_STRUCT*** skeleton,
                     DT_DATA_HEADER_TYPE_STRUCT*** colors, DT_DATA_HEADER_TYPE_STRUCT*** attributes)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(dance, index);
    if (!dancer) return false;
    char full[256] = "";
    dr_dancer_name_get(dancer, full);
    // strncpy writes no terminator when the name fills the space, so the next line sets one;
    // longer names are cut.
    std::strncpy(name, full, SKJ_JOINT_NAME_SIZE - 1);
    name[SKJ_JOINT_NAME_SIZE - 1] = 0;
    *skeleton = dr_dancer_skeleton_get_f(dancer);
    *colors = dr_dancer_info_get_f(dancer, DR_DATA_KIND_COLOR_TABLE);
    *attributes = dr_dancer_joints_attributes_hndl_get_f(dancer);
    return true;
}

int32_t hook_dance_with_figure_create(DT_DATA_HEADER_TYPE_STRUCT** skeleton)
{
    int32_t id = DC_DOCUMENT_NONE;
    // The skeleton is disposed of when no document could be made, so the caller must not use it
    // after this failure.
    if (dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &id) || id == DC_DOCUMENT_NONE) {
        dt_data_dispose(skeleton);
        return DC_DOCUMENT_NONE;
    }
    if (!dn_dancer_add_f(id, skeleton)) {
        // Adds a general error only when none is pending, so a more exact one is not covered and a
        // failure never goes unreported here.
        if (!em_error_occurred_f()) em_error_report(DC_ERROR_NOT_MADE, EM_CLASS_DOCUMENT);
        dc_document_dispose(id);
        return DC_DOCUMENT_NONE;
    }
    return id;
}

}   // namespace

// The hooks let the figure files list dancers and make a dance through function pointers. They are
// set here, so this has to run before those files use them.
void dnd_dance_document_kind_install()
{
    dc_document_kind_functions_set(DC_DOCUMENT_KIND_DANCE, dc_dance_document_function_table);
    sdc_hooks.dancer_count = &hook_dancer_count;
    sdc_hooks.dancer_get = &hook_dancer_get;
    sdc_hooks.dance_with_figure_create = &hook_dance_with_figure_create;
}

// ---- create, open, save, dispose ----

void dn_dance_function_create(int32_t document)
{
    DT_DATA_HEADER_TYPE_STRUCT** dance = dn_dance_create_f(document);
    if (!dance) return;
    // The tree is attached before the version record is added, because version_add finds its root
    // through the document.
    dc_document_data_hndl_set(document, dt_data_mm_hndl(dance));
    if (dn_hooks.print_data_initialize) {
        // A dance without print defaults still opens; the page setup writes them later.
        em_error_count_guard keep_earlier_errors;
        dn_hooks.print_data_initialize(document);
    }
    version_add(document, DND_VERSION_CREATED, program_version(), RSC_TEXT_DANCE_VERSION_CREATED);
}

// Nonzero means refused. The steps depend on each other: structure first, then ids, then keys,
// with the figures bound at the end.
uint8_t dn_dance_function_open(int32_t document, int32_t file_reference)
{
    if (dc_document_data_read_e(document, file_reference) || em_error_occurred_f()) return 1;
    // Nothing may walk the tree before this test; the code below relies on what it established,
    // such as the size of the info record.
    if (!tree_sound(dance_root(document))) {
        em_error_report_with_string_resource(RSC_TEXT_DANCE_FILE_DAMAGED);
        return 1;
    }
    // Dancer ids are positions in the dancers array; a file is not trusted to keep that.
    dr_dancer_ids_adjust(document);
    dn_dance_data_add_e(document, DT_DATA_KIND_DANCER_NOTES);
    dn_dance_data_add_e(document, DT_DATA_KIND_JOINT_COLOR);
    for (int32_t kind : kObsoleteKinds) dn_dance_data_delete_e(document, kind);
    if (em_error_occurred_f()) return 1;
    // Runs before the first key operations below, so that they meet only arrays which passed
    // validation.
    key_arrays_validate(document);
    // What earlier sessions deleted is gone for good: no undo reaches back past a save.
    for (int32_t i = 0; i < dn_dancer_count_get_f(document); ++i)
        ky_key_frame_deletion_commit(dn_dancer_hndl_indexed_get_f(document, i), INT32_MAX);
    // Comes before the order repair, so float arrays rebuilt from their copies are among the
    // children that repair looks at.
    dcv_dance_locations_and_altitude_to_float(document);
    // The cast is covered by tree_sound, which has already refused a tree whose info record is too
    // small.
    if (DT_DATA_HEADER_TYPE_STRUCT** info = dt_data_field_hndl_get_f(dance_root(document), DT_DATA_KIND_DANCE_INFO)) {
        auto* fields = reinterpret_cast<DN_DANCE_INFO_TYPE_STRUCT*>(*info);
        if (fields->tempo == 0.0f) fields->tempo = 1.0f;
        // Every frame-to-time conversion divides by the rate.
        if (fields->frame_rate <= 0) fields->frame_rate = DN_DEFAULT_FRAME_RATE;
    }
    dnd_dance_document_fix_f(document, false);
    dnd_dance_quaternions_fix_f(document);
    if (DT_DATA_HEADER_TYPE_STRUCT** floor = dn_dance_stage_floor_get_f(document)) {
        // A floor already at 136 bytes keeps its own units. A 128-byte one is enlarged, and the
        // four bytes from offset 128 are set to 1.0.
        if ((*floor)->fixed_size != DND_STAGE_FLOOR_SIZE) {
            if (dt_data_fixed_size_change_e(floor, DND_STAGE_FLOOR_SIZE)) return 1;
            // The size is read again because the call can return without an error and still leave
            // the size unchanged.
            if ((*floor)->fixed_size != DND_STAGE_FLOOR_SIZE) {
                // A floor with elements is no floor this program wrote.
                em_error_report_with_string_resource(RSC_TEXT_DANCE_FILE_DAMAGED);
                return 1;
            }
            const float units = 1.0f;
            std::memcpy(reinterpret_cast<char*>(*floor) + DND_STAGE_FLOOR_OLD_SIZE, &units, sizeof units);
        }
    }
    if (em_error_occurred_f()) return 1;
    // Every figure is bound here, once, on the repaired keys: a model file that moved is
    // told now, and no draw or key read resolves anything later.
    dn_dance_figures_bind_e(dance_root(document), true);
    return em_error_occurred_f();
}

// Nonzero means failure. What belongs in the file, from version records to window placements, has
// to be in the tree before the data is written.
uint8_t dnd_dance_document_save_e(int32_t document, int32_t file_reference)
{
    // Both stamps are the program's own version (the one About shows), so a dance this
    // program wrote never warns when this program opens it again.
    version_add(document, DND_VERSION_SAVED, program_version(), RSC_TEXT_DANCE_VERSION_SAVED);
    version_add(document, DND_VERSION_OLDEST_READER, program_version(), RSC_TEXT_DANCE_VERSION_OLDEST_READER);
    VR_VERSION_TYPE_STRUCT system {};
    vr_version_os_get_f(&system);
    if (DT_DATA_HEADER_TYPE_STRUCT** root = dance_root(document))
        dtvr_data_version_add_f(root, DND_VERSION_SYSTEM, &system, "Mac");
    // Also refreshes the stamps that the next open compares, so it must follow the last change to
    // the float keys.
    dcv_dance_locations_and_altitude_to_short(document);
    // The resets inside clear whatever is pending. Entering only without an error keeps a failed
    // conversion from being wiped out before the test that follows.
    if (dn_hooks.document_windows_save && !em_error_occurred_f()) {
        // Both arrays get the same placements; a failure there loses only the placements.
        dn_hooks.document_windows_save(document, 0);
        em_error_reset();
        dn_hooks.document_windows_save(document, DND_WINDOW_SAVE_ID);
        em_error_reset();
    }
    if (dc_data_document_function_save_e(document, file_reference) || em_error_occurred_f()) return 1;
    const int16_t kind = dc_document_kind_get_f(document);
    int16_t file_kind = dc_document_kind_file_kind_get_f(kind);
    // The kind's usual file kind is replaced when the version 1 check passes: a dance document
    // then gets 13 and any other kind using this function gets 14.
    if (dn_dance_version_1_check_f(document))
        file_kind = kind == DC_DOCUMENT_KIND_DANCE ? DND_FILE_KIND_DANCE_VERSION_1 : DND_FILE_KIND_STANCE_VERSION_1;
    if (dn_hooks.preview_add) {
        static const int16_t dance_kinds[] = {DND_WINDOW_STAGE, DND_WINDOW_CAMERA};
        static const int16_t palette_kinds[] = {DND_WINDOW_STANCE_PALETTE};
        DT_DATA_HEADER_TYPE_STRUCT** root = dance_root(document);
        // The tree stays locked while the preview hook works on it; the unlock below uses the same
        // root, and a null root skips both.
        if (root) dt_data_lock(root);
        if (kind == DC_DOCUMENT_KIND_DANCE) dn_hooks.preview_add(document, dance_kinds, 2, file_reference);
        else dn_hooks.preview_add(document, palette_kinds, 1, file_reference);
        if (root) dt_data_unlock(root);
    }
    DC_DOCUMENT_TYPE** handle = dc_document_hndl_get_f(document);
    // has_file is switched on only while the file kind is being set, then returns to its earlier
    // value.
    const uint8_t had_file = handle ? (*handle)->has_file : 0;
    if (handle) (*handle)->has_file = 1;
    dc_document_file_kind_set_e(document, file_kind);
    // The handle is fetched again after the call instead of relying on the one from before it.
    if ((handle = dc_document_hndl_get_f(document))) (*handle)->has_file = had_file;
    return em_error_occurred_f();
}

void dn_dance_document_function_dispose(int32_t document)
{
    // The undo tree is separate from the document's data and is released first. Clearing the
    // pointer keeps the general dispose below from finding a tree that is already gone.
    if (char** undo = dc_document_undo_data_get_f(document)) {
        dt_data_dispose(dt_data_hndl(undo));
        dc_document_undo_data_set(document, nullptr);
    }
    dc_data_document_function_dispose(document);
    // Comes last, once this dance has been disposed of and no longer counts as a user of a
    // skeleton document.
    sdc_skeleton_documents_unused_purge();
}

// ---- repairs ----

bool dnd_dance_document_fix_f(int32_t document, bool report_only)
{
    // One bad child makes the result false but does not end the walk, so the remaining children
    // are still repaired or reported.
    bool sound = true;
    for (int32_t i = 0; i < dn_dancer_count_get_f(document); ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        if (!dancer) continue;
        for (int32_t c = 0; c < dt_data_element_count_get_f(dancer); ++c) {
            DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(dancer, c);
            // Only ordered children have a frame order to check; the others are passed over.
            if (!child || !dt_data_ordered_f(child)) continue;
            if (!sdt_sparse_data_wacko_elements_delete_f(child, report_only ? 1 : 0)) sound = false;
        }
    }
    return sound;
}

void dnd_dance_quaternions_fix_f(int32_t document)
{
    for (int32_t i = 0; i < dn_dancer_count_get_f(document); ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** keys =
            dr_dancer_info_get_f(dn_dancer_hndl_indexed_get_f(document, i), DT_DATA_KIND_KEY_BODY_ANGLES);
        if (!keys) continue;
        const int32_t size = dt_data_element_size_get_f(keys);
        // Integer division drops an incomplete quaternion at the end of a key, so the inner loop
        // stays inside the element. If the size leaves no room for a whole one, the loop does not
        // run.
        const int32_t per_key = (size - int32_t(sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT))) / int32_t(sizeof(UQ_QUATERNION));
        for (int32_t k = 0; k < dt_data_element_count_get_f(keys); ++k) {
            char* element = dt_data_element_index_ptr_get_f(keys, k) + sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT);
            for (int32_t q = 0; q < per_key; ++q) {
                UQ_QUATERNION value;
                // Copied out and back because the bytes of an element need not be aligned for the
                // struct.
                std::memcpy(&value, element + q * sizeof(UQ_QUATERNION), sizeof value);
                // One nonzero component is enough to leave a value alone. Only the zero
                // quaternion, which describes no rotation, gets w set while its axis stays 0.
                if (value.w || value.axis.x || value.axis.y || value.axis.z) continue;
                value.w = kFixedOne;
                std::memcpy(element + q * sizeof(UQ_QUATERNION), &value, sizeof value);
            }
        }
    }
}

// ---- 16-bit copies ----

bool dcv_dancer_locations_to_short_e(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    // The 2 is the number of values per key, and must agree with the count the float header gets
    // when saving.
    return to_short_copy(dancer, KY_DATA_KIND_LOCATIONS, DT_DATA_KIND_KEY_SHORT_LOCATIONS, 2);
}

bool dcv_dancer_altitudes_to_short_e(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    return to_short_copy(dancer, KY_DATA_KIND_HEIGHTS, DT_DATA_KIND_KEY_SHORT_HEIGHTS, 1);
}

bool dcv_dancer_convert_locations_to_float_e(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    return to_float_copy(dancer, KY_DATA_KIND_LOCATIONS, DT_DATA_KIND_KEY_SHORT_LOCATIONS, 2, false);
}

bool dcv_dancer_convert_altitude_to_float_e(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    return to_float_copy(dancer, KY_DATA_KIND_HEIGHTS, DT_DATA_KIND_KEY_SHORT_HEIGHTS, 1, true);
}

void dcv_dance_locations_and_altitude_to_short(int32_t document)
{
    // The results of the two conversions are not looked at; a failure stays pending and ends the
    // loop before the next dancer.
    for (int32_t i = 0; i < dn_dancer_count_get_f(document) && !em_error_occurred_f(); ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        if (!dancer) continue;
        DT_DATA_HEADER_TYPE_STRUCT** keys = dt_data_field_hndl_get_f(dancer, KY_DATA_KIND_LOCATIONS);
        // The header is filled even if making the copy fails afterwards; the size test keeps the
        // write inside the fixed part.
        if (keys && float_fixed_sound(keys)) float_head_fill(keys, 2);
        keys = dt_data_field_hndl_get_f(dancer, KY_DATA_KIND_HEIGHTS);
        if (keys && float_fixed_sound(keys)) float_head_fill(keys, 1);
        dcv_dancer_locations_to_short_e(dancer);
        dcv_dancer_altitudes_to_short_e(dancer);
    }
}

void dcv_dance_locations_and_altitude_to_float(int32_t document)
{
    // Stops at the first pending error, as the loop for saving does, so later dancers may still
    // hold their 16-bit copies.
    for (int32_t i = 0; i < dn_dancer_count_get_f(document) && !em_error_occurred_f(); ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        if (!dancer) continue;
        dcv_dancer_convert_locations_to_float_e(dancer);
        dcv_dancer_convert_altitude_to_float_e(dancer);
    }
}
