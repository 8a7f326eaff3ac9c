// The stance palette document without its windows: the stored kinds, create, open with
// its checks, the stance and name accessors and the palettes made from a figure. A
// palette file comes from outside, so open refuses a tree that is not a palette before
// anything here walks it.
#include "sn_stance_palette_document.h"

#include <cstring>
#include <iterator>

#include "dc_documents.h"
#include "dn_dance.h"
#include "dnd_dance_document.h"
#include "dr_dancer.h"
#include "dt_data_ordered.h"
#include "dt_data_walk.h"
#include "dtd_dictionary.h"
#include "em_error_mgr.h"
#include "fm_files.h"
#include "hms_human_skeleton.h"
#include "ky_key_frame.h"
#include "rsc_resource_ids.h"
#include "sdc_skeleton_document.h"
#include "sk_skeleton.h"
#include "sk_skeleton_copy.h"
#include "skj_joint_data.h"
#include "st_strings.h"

namespace {

constexpr dtd_field_entry_type end_entry = {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr};

// The rows follow the order of the fields in the stored record. The drawing style comes last, so a
// record too short to hold it can still be read up to there; sn_stance_drawing_style_get_f
// supplies the default in that case.
const dtd_field_entry_type SN_STANCE_PALETTE_INFO_dtd_table[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {1, short_dtd_type, "short", "selected_stance", nullptr},
    {1, short_dtd_type, "short", "stance_width", nullptr},
    {1, short_dtd_type, "short", "stance_height", nullptr},
    {1, char_dtd_type, "char", "stance_view", nullptr},
    {1, boolean_dtd_type, "boolean", "show_names", nullptr},
    {1, short_dtd_type, "short", "number_of_columns", nullptr},
    {1, short_dtd_type, "short", "number_of_rows", nullptr},
    {1, short_dtd_type, "short", "drawing_style", nullptr},
    end_entry,
};

const dtd_field_entry_type SN_STANCE_NAME_dtd_table[] = {
    {1, DT_ELEMENT_HEADER_TYPE_dtd_type, "DT_ELEMENT_HEADER_TYPE", "header", nullptr},
    {40, char_dtd_type, "char", "name", nullptr},
    end_entry,
};
const dtd_field_entry_type SN_STANCE_NAME_ARRAY_dtd_table[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, SN_STANCE_NAME_dtd_table, "SN_STANCE_NAME_TYPE", "name_array", nullptr},
    end_entry,
};

const dtd_type_table_entry sn_type_tables[] = {
    {"SN_STANCE_PALLETE_TYPE", DT_DATA_DIRECTORY_TYPE_dtd_type},
    {"SN_STANCE_PALETTE_INFO_TYPE", SN_STANCE_PALETTE_INFO_dtd_table},
    {"SN_STANCE_KEY_FRAMES_TYPE", DT_DATA_DIRECTORY_TYPE_dtd_type},
    {"SN_STANCE_NAME_ARRAY_TYPE", SN_STANCE_NAME_ARRAY_dtd_table},
};

// Holds the same document functions as the full table in the window module, without the title and
// window entries, so palettes can be read and saved where no palette window exists.
const FN_TABLE_RECORD_TYPE sn_stance_palette_reading_function_table[] = {
    {DC_FUNCTION_CREATE, reinterpret_cast<fn_function_ptr_type>(&sn_stance_palette_document_create)},
    {DC_FUNCTION_OPEN, reinterpret_cast<fn_function_ptr_type>(&sn_stance_palette_document_open)},
    {DC_FUNCTION_SAVE, reinterpret_cast<fn_function_ptr_type>(&dnd_dance_document_save_e)},
    {DC_FUNCTION_DISPOSE, reinterpret_cast<fn_function_ptr_type>(&dc_data_document_function_dispose)},
    {-1, nullptr},
};

constexpr int32_t kHeaderSize = int32_t(sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT));

SN_STANCE_PALETTE_INFO_TYPE_STRUCT* info_fields(DT_DATA_HEADER_TYPE_STRUCT** info)
{
    return reinterpret_cast<SN_STANCE_PALETTE_INFO_TYPE_STRUCT*>(*info);
}

// The element header at the index; a zeroed header (id 0, not deleted) never comes
// back for an index outside the array because the copy refuses it.
bool element_header(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t index, DT_ELEMENT_HEADER_TYPE_STRUCT* header)
{
    return dt_data_element_get_partial_f(array, header, index, int16_t(kHeaderSize), 0) != 0;
}

// A deleted element stays in its array with a nonzero stamp until the deletion is committed, which
// is why array index and stance index differ: with keys 0, 1 (deleted) and 2, stance index 1 is
// array index 2.
bool live(const DT_ELEMENT_HEADER_TYPE_STRUCT& header)
{
    return header.deleted_stamp == 0 && header.id != -1;
}

// The array index of the index-th live key, -1 when there are fewer.
int32_t live_element_index(DT_DATA_HEADER_TYPE_STRUCT** keys, int32_t index)
{
    if (!keys || index < 0) return -1;
    const int32_t count = dt_data_element_count_get_f(keys);
    for (int32_t k = 0, seen = 0; k < count; ++k) {
        DT_ELEMENT_HEADER_TYPE_STRUCT header{};
        if (!element_header(keys, k, &header) || !live(header)) continue;
        if (seen++ == index) return k;
    }
    return -1;
}

// The array index of the live name element of the stance id, -1 when it has no name.
int32_t name_element_index(DT_DATA_HEADER_TYPE_STRUCT** names, int32_t id)
{
    // Elements too small for the 40 name bytes after the header count as having no name, so
    // name_of_element is not asked to copy bytes that are not there.
    if (!names || dt_data_element_size_get_f(names) < int32_t(sizeof(SN_STANCE_NAME_TYPE_STRUCT))) return -1;
    const int32_t count = dt_data_element_count_get_f(names);
    for (int32_t k = 0; k < count; ++k) {
        DT_ELEMENT_HEADER_TYPE_STRUCT header{};
        if (element_header(names, k, &header) && live(header) && header.id == id) return k;
    }
    return -1;
}

// The name of the element, always ended within its 40 bytes.
void name_of_element(DT_DATA_HEADER_TYPE_STRUCT** names, int32_t k, char* text)
{
    char stored[40] = {};
    // The buffer starts zeroed, so a refused copy leaves an empty name. At most 39 bytes are
    // taken, which leaves room for the ending zero in the caller's 40-byte text.
    dt_data_element_get_partial_f(names, stored, k, int16_t(sizeof stored), int16_t(kHeaderSize));
    size_t length = strnlen(stored, SN_STANCE_NAME_MAX);
    std::memcpy(text, stored, length);
    text[length] = 0;
}

// Folds only A to Z and ignores the locale: the bytes of other UTF-8 characters compare as they
// stand, so é and É count as different.
unsigned char fold(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_case(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (fold(static_cast<unsigned char>(*a)) != fold(static_cast<unsigned char>(*b))) return false;
    // The loop stops at the end of the shorter text; the two are equal only when both end there,
    // so "Sit" does not match "Sitting".
    return *a == *b;
}

// Whether the tree read from a file is a palette this module and the windows may walk:
// the root with its info, a dancers array holding one stance record with its body keys
// and its names, and a figure of its own that is sound.
bool tree_sound(DT_DATA_HEADER_TYPE_STRUCT** root)
{
    // The order matters: fields are looked up only once the handle is known to be a directory of
    // the right kind, and the later steps rely on the earlier ones.
    if (!root || dt_data_kind_get_f(root) != DT_DATA_KIND_STANCE_PALETTE || !dt_data_is_directory_f(root)) return false;
    DT_DATA_HEADER_TYPE_STRUCT** info = dt_data_field_hndl_get_f(root, DT_DATA_KIND_STANCE_PALETTE_INFO);
    if (!info || (*info)->fixed_size < SN_STANCE_PALETTE_INFO_OLD_SIZE) return false;
    DT_DATA_HEADER_TYPE_STRUCT** dancers = dt_data_field_hndl_get_f(root, DT_DATA_KIND_DANCERS_ARRAY);
    // Exactly one element is accepted, as sn_stance_key_frames_get_f takes element 0 and nothing
    // here looks at a second.
    if (!dancers || !dt_data_is_directory_f(dancers) || dt_data_element_count_get_f(dancers) != 1) return false;
    DT_DATA_HEADER_TYPE_STRUCT** stances = dt_data_element_hndl_get_f(dancers, 0);
    if (!stances || dt_data_kind_get_f(stances) != DT_DATA_KIND_STANCE_KEY_FRAMES || !dt_data_is_directory_f(stances))
        return false;
    DT_DATA_HEADER_TYPE_STRUCT** keys = dt_data_field_hndl_get_f(stances, DT_DATA_KIND_KEY_BODY_ANGLES);
    if (!keys || !dt_data_ordered_f(keys)) return false;
    // The division drops a remainder, so rebuilding the size from the count and comparing catches
    // an element that ends in part of a quaternion.
    const int32_t quaternions = (dt_data_element_size_get_f(keys) - kHeaderSize) / int32_t(sizeof(UQ_QUATERNION));
    if (dt_data_element_size_get_f(keys) != KY_BODY_ANGLES_ELEMENT_SIZE(quaternions)) return false;
    DT_DATA_HEADER_TYPE_STRUCT** names = dt_data_field_hndl_get_f(stances, DT_DATA_KIND_STANCE_NAME_ARRAY);
    if (!names || !dt_data_ordered_f(names) ||
        dt_data_element_size_get_f(names) != int32_t(sizeof(SN_STANCE_NAME_TYPE_STRUCT)))
        return false;
    DT_DATA_HEADER_TYPE_STRUCT** skeleton = dt_data_field_hndl_get_f(stances, DT_DATA_KIND_SKELETON);
    // A tree without a figure passes, because that is how a palette for the built-in body is
    // stored. The verify call returns 0 for a sound figure.
    return !skeleton || sk_skeleton_verify_e(skeleton) == 0;
}

// The range of a selected index that names a live stance.
bool selected_valid(SN_STANCE_PALETTE_INFO_TYPE_STRUCT* fields, int32_t count)
{
    // The selection is an index among the live stances, not an id, with -1 for none. With three
    // stances, 0 to 2 are valid; a 3 left over after a deletion counts as no selection.
    return fields->selected_stance >= 0 && fields->selected_stance < count;
}

// The skeleton a palette copies: none for the built-in body (it is drawn with the
// reference human skeleton), else a duplicate without joint attributes, which a
// palette never uses.
DT_DATA_DIRECTORY_TYPE_STRUCT** palette_skeleton_copy(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    // A null result has two meanings, no copy needed and a failed duplicate; callers tell them
    // apart by asking em_error_occurred_f afterwards.
    if (!skeleton || sk_skeleton_model_creator_get_f(skeleton) == SK_MODEL_CREATOR_MALE) return nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** copy = dt_data_duplicate_f(skeleton);
    if (!copy) return nullptr;
    // Runs from the end so that a deletion does not shift the children still to be visited.
    for (int32_t k = dt_data_element_count_get_f(copy) - 1; k >= 0; --k) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(copy, k);
        if (child && dt_data_kind_get_f(child) == SK_DATA_KIND_JOINT_ATTRIBUTES) dt_data_element_data_hndl_delete(copy, child);
    }
    return copy;
}

int32_t new_palette()
{
    int32_t document = DC_DOCUMENT_NONE;
    if (dc_document_create_e(DC_DOCUMENT_KIND_STANCE_PALETTE, &document) || document == DC_DOCUMENT_NONE) return -1;
    // The create function returns nothing, so a failed build shows only as a document without a
    // palette; that document is disposed rather than handed on.
    if (!sn_stance_palette_get_f(document)) {
        dc_document_dispose(document);
        return -1;
    }
    return document;
}

} // namespace

void sn_stance_palette_types_register()
{
    dtd_type_tables_register(sn_type_tables, int32_t(std::size(sn_type_tables)));
}

void sn_stance_palette_document_reading_install()
{
    // Installs only the document functions; sn_stance_palette_types_register has to be called
    // separately, whereas sn_stance_palette_install does both.
    dc_document_kind_functions_set(DC_DOCUMENT_KIND_STANCE_PALETTE, sn_stance_palette_reading_function_table);
}

// ---- create and open ----

void sn_stance_palette_document_create(int32_t document)
{
    if (em_error_occurred_f()) return;
    DT_DATA_HEADER_TYPE_STRUCT** palette = dt_data_create_f(DT_DATA_KIND_STANCE_PALETTE, document, 0);
    if (!palette) return;
    DT_DATA_HEADER_TYPE_STRUCT** stances = dt_data_create_f(DT_DATA_KIND_STANCE_KEY_FRAMES, 0, 0);
    DT_DATA_HEADER_TYPE_STRUCT** dancers = dt_data_field_hndl_get_f(palette, DT_DATA_KIND_DANCERS_ARRAY);
    // Until the insert succeeds the stance record and the root are two separate trees, so a
    // failure disposes both. Afterwards the root owns the record, and disposing the root is
    // enough. The dancers array is part of the root from the start and needs no disposal of its
    // own.
    if (!stances || !dancers || dt_data_element_hndl_insert_e(dancers, stances, -1)) {
        if (stances) dt_data_dispose(stances);
        dt_data_dispose(palette);
        return;
    }
    dc_document_data_hndl_set(document, dt_data_mm_hndl(palette));
    if (DT_DATA_HEADER_TYPE_STRUCT** info = sn_stance_info_get_f(palette)) {
        SN_STANCE_PALETTE_INFO_TYPE_STRUCT* fields = info_fields(info);
        fields->stance_width = SN_STANCE_DEFAULT_SIZE;
        fields->stance_height = SN_STANCE_DEFAULT_SIZE;
        // -1 means that no stance is selected; a zero would name the first stance as soon as one
        // is added.
        fields->selected_stance = -1;
        fields->stance_view = 0;
        fields->drawing_style = SN_STANCE_DEFAULT_DRAWING_STYLE;
    }
}

uint8_t sn_stance_palette_document_open(int32_t document, int32_t file_reference)
{
    // Returns 0 on success and 1 on failure. A failed open disposes nothing here; the document and
    // whatever it has read stay with the caller.
    if (dc_document_data_read_e(document, file_reference) || em_error_occurred_f()) return 1;
    DT_DATA_HEADER_TYPE_STRUCT** palette = sn_stance_palette_get_f(document);
    if (!tree_sound(palette)) {
        em_error_report_with_string_resource(RSC_TEXT_STANCE_PALETTE_FILE_DAMAGED);
        return 1;
    }
    DT_DATA_HEADER_TYPE_STRUCT** stances = sn_stance_key_frames_get_f(palette);
    // The stance record stands where a dancer would; the dance windows know it by id 0.
    dt_data_id_set(stances, 0);
    // Keys that break the frame order would make index and id disagree between readers.
    sdt_sparse_data_wacko_elements_delete_f(sn_stance_body_keys_get_f(palette), 0);
    sdt_sparse_data_wacko_elements_delete_f(sn_stance_names_get_f(palette), 0);
    // What earlier sessions deleted is gone for good: no undo reaches back past a save.
    ky_key_frame_deletion_commit(stances, INT32_MAX);
    // Checked before the figure is bound, because the reset further down clears the error state:
    // an error from trimming the arrays would otherwise be lost and the palette opened.
    if (em_error_occurred_f()) return 1;
    if (ky_key_frame_skeleton_bind_e(stances)) return 1;
    // A figure that could not be resolved is drawn with its stand-in; the palette opens.
    em_error_reset();
    return 0;
}

// ---- access ----

DT_DATA_HEADER_TYPE_STRUCT** sn_stance_palette_get_f(int32_t document)
{
    char** data = dc_document_data_hndl_get_f(document);
    DT_DATA_HEADER_TYPE_STRUCT** palette = data ? dt_data_hndl(data) : nullptr;
    // The id may belong to another kind of document, a dance for example; only a palette root
    // comes back, so callers need no test of the document kind.
    return palette && dt_data_kind_get_f(palette) == DT_DATA_KIND_STANCE_PALETTE ? palette : nullptr;
}

DT_DATA_HEADER_TYPE_STRUCT** sn_stance_info_get_f(DT_DATA_HEADER_TYPE_STRUCT** palette)
{
    DT_DATA_HEADER_TYPE_STRUCT** info = palette ? dt_data_field_hndl_get_f(palette, DT_DATA_KIND_STANCE_PALETTE_INFO) : nullptr;
    // Refusing a short record here spares callers a size check for the older fields; only the
    // drawing style, at the end, needs one more.
    return info && (*info)->fixed_size >= SN_STANCE_PALETTE_INFO_OLD_SIZE ? info : nullptr;
}

DT_DATA_HEADER_TYPE_STRUCT** sn_stance_palette_info_hndl_get_f(int32_t document)
{
    return sn_stance_info_get_f(sn_stance_palette_get_f(document));
}

DT_DATA_HEADER_TYPE_STRUCT** sn_stance_key_frames_get_f(DT_DATA_HEADER_TYPE_STRUCT** palette)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancers = palette ? dt_data_field_hndl_get_f(palette, DT_DATA_KIND_DANCERS_ARRAY) : nullptr;
    if (!dancers || dt_data_element_count_get_f(dancers) < 1) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** stances = dt_data_element_hndl_get_f(dancers, 0);
    return stances && dt_data_kind_get_f(stances) == DT_DATA_KIND_STANCE_KEY_FRAMES ? stances : nullptr;
}

DT_DATA_HEADER_TYPE_STRUCT** sn_stance_body_keys_get_f(DT_DATA_HEADER_TYPE_STRUCT** palette)
{
    DT_DATA_HEADER_TYPE_STRUCT** stances = sn_stance_key_frames_get_f(palette);
    return stances ? dt_data_field_hndl_get_f(stances, DT_DATA_KIND_KEY_BODY_ANGLES) : nullptr;
}

DT_DATA_HEADER_TYPE_STRUCT** sn_stance_names_get_f(DT_DATA_HEADER_TYPE_STRUCT** palette)
{
    DT_DATA_HEADER_TYPE_STRUCT** stances = sn_stance_key_frames_get_f(palette);
    return stances ? dt_data_field_hndl_get_f(stances, DT_DATA_KIND_STANCE_NAME_ARRAY) : nullptr;
}

int32_t sn_stance_count_get_f(DT_DATA_HEADER_TYPE_STRUCT** palette)
{
    DT_DATA_HEADER_TYPE_STRUCT** keys = sn_stance_body_keys_get_f(palette);
    // A palette without usable info counts as empty even if it holds keys, so no selection is
    // valid in it.
    if (!keys || !sn_stance_info_get_f(palette)) return 0;
    int32_t n = 0;
    const int32_t count = dt_data_element_count_get_f(keys);
    for (int32_t k = 0; k < count; ++k) {
        DT_ELEMENT_HEADER_TYPE_STRUCT header{};
        if (element_header(keys, k, &header) && live(header)) ++n;
    }
    return n;
}

int32_t sn_stance_index_to_id_f(DT_DATA_HEADER_TYPE_STRUCT** palette, int32_t index)
{
    DT_DATA_HEADER_TYPE_STRUCT** keys = sn_stance_body_keys_get_f(palette);
    // With live keys 0, 3 and 7, index 2 gives id 7 and index 3 gives -1.
    const int32_t k = live_element_index(keys, index);
    DT_ELEMENT_HEADER_TYPE_STRUCT header{};
    return k >= 0 && element_header(keys, k, &header) ? header.id : -1;
}

int32_t sn_stance_id_to_index_f(DT_DATA_HEADER_TYPE_STRUCT** palette, int32_t id)
{
    DT_DATA_HEADER_TYPE_STRUCT** keys = sn_stance_body_keys_get_f(palette);
    if (!keys || id < 0) return -1;
    const int32_t count = dt_data_element_count_get_f(keys);
    // The index moves only past live keys, so with keys 0, 3 (deleted) and 7 the id 7 gives index
    // 1, and the deleted id 3 gives -1.
    for (int32_t k = 0, index = 0; k < count; ++k) {
        DT_ELEMENT_HEADER_TYPE_STRUCT header{};
        if (!element_header(keys, k, &header) || !live(header)) continue;
        if (header.id == id) return index;
        ++index;
    }
    return -1;
}

DT_DATA_DIRECTORY_TYPE_STRUCT** sn_stance_skeleton_get_f(DT_DATA_HEADER_TYPE_STRUCT** palette)
{
    DT_DATA_HEADER_TYPE_STRUCT** stances = sn_stance_key_frames_get_f(palette);
    // Asks whether a figure is bound before fetching it: an unbound record gives null, and then
    // sn_stance_joints_values_get_f gives no pose either.
    return stances && ky_key_frame_skeleton_bound_f(stances) ? ky_key_frame_skeleton_get_f(stances) : nullptr;
}

bool sn_stance_skeleton_set_e(int32_t document, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    DT_DATA_HEADER_TYPE_STRUCT** stances = sn_stance_key_frames_get_f(sn_stance_palette_get_f(document));
    // The skeleton belongs to this call from the start; with no stance record to take it, it is
    // disposed here, so callers must not use or free it afterwards.
    if (!stances) {
        if (skeleton) dt_data_dispose(skeleton);
        return false;
    }
    return ky_key_frame_skeleton_set_e(stances, skeleton);
}

int16_t sn_stance_drawing_style_get_f(DT_DATA_HEADER_TYPE_STRUCT** info)
{
    if (!info || (*info)->fixed_size < int32_t(sizeof(SN_STANCE_PALETTE_INFO_TYPE_STRUCT))) return SN_STANCE_DEFAULT_DRAWING_STYLE;
    const int16_t style = info_fields(info)->drawing_style;
    // A zero stored in a full-size record also gives the default.
    return style ? style : SN_STANCE_DEFAULT_DRAWING_STYLE;
}

SJV_JOINTS_VALUES_TYPE_STRUCT** sn_stance_joints_values_get_f(DT_DATA_HEADER_TYPE_STRUCT** palette, int32_t index)
{
    // The stance id doubles as the frame number of its key, so a stance index has to become an id
    // before it is used as a time.
    const int32_t id = sn_stance_index_to_id_f(palette, index);
    DT_DATA_HEADER_TYPE_STRUCT** stances = sn_stance_key_frames_get_f(palette);
    if (id < 0 || !sn_stance_skeleton_get_f(palette)) return nullptr;
    // At a key's own frame the interpolation gives the key itself.
    return ky_key_frame_joints_values_get_f(stances, double(id));
}

int32_t sn_stance_selected_index_get_f(DT_DATA_HEADER_TYPE_STRUCT** palette)
{
    DT_DATA_HEADER_TYPE_STRUCT** info = sn_stance_info_get_f(palette);
    if (!info) return -1;
    SN_STANCE_PALETTE_INFO_TYPE_STRUCT* fields = info_fields(info);
    return selected_valid(fields, sn_stance_count_get_f(palette)) ? fields->selected_stance : -1;
}

SJV_JOINTS_VALUES_TYPE_STRUCT** sn_stance_joints_values_get_from_document_f(int32_t document)
{
    DT_DATA_HEADER_TYPE_STRUCT** palette = sn_stance_palette_get_f(document);
    const int32_t index = sn_stance_selected_index_get_f(palette);
    return index < 0 ? nullptr : sn_stance_joints_values_get_f(palette, index);
}

int32_t sn_stance_last_body_id_get_f(int32_t document)
{
    DT_DATA_HEADER_TYPE_STRUCT** keys = sn_stance_body_keys_get_f(sn_stance_palette_get_f(document));
    if (!keys) return 0;
    // Starts at -1 so that an array without live keys gives 0. The result is the id for the next
    // stance: 0, 2 and 5 give 6. Ids above the limit are passed over, so one huge id cannot push
    // the result beyond the limit plus one. Deleted keys do not count, so the id of a deleted last
    // stance can be given again.
    int32_t last = -1;
    const int32_t count = dt_data_element_count_get_f(keys);
    for (int32_t k = 0; k < count; ++k) {
        DT_ELEMENT_HEADER_TYPE_STRUCT header{};
        if (element_header(keys, k, &header) && live(header) && header.id <= SN_STANCE_LAST_ID_LIMIT && header.id > last)
            last = header.id;
    }
    return last + 1;
}

// ---- names ----

char* sn_stance_name_get_f(DT_DATA_HEADER_TYPE_STRUCT** palette, int32_t id, char* text)
{
    // Emptied first, so the buffer is a valid string even when the result is null. The caller's
    // buffer needs 40 bytes.
    text[0] = 0;
    DT_DATA_HEADER_TYPE_STRUCT** names = sn_stance_names_get_f(palette);
    const int32_t k = name_element_index(names, id);
    if (k < 0) return nullptr;
    name_of_element(names, k, text);
    return text;
}

bool sn_stance_name_set_e(DT_DATA_HEADER_TYPE_STRUCT** palette, int32_t id, const char* name, int32_t stamp)
{
    DT_DATA_HEADER_TYPE_STRUCT** names = sn_stance_names_get_f(palette);
    if (!names || !name) return false;
    // The stored name is at most 39 bytes, zero-filled to 40: a shorter name is never
    // read past its end and a longer one is not cut inside a character.
    char payload[sizeof(SN_STANCE_NAME_TYPE_STRUCT::name)] = {};
    // A name of 38 plain letters followed by é, two bytes in UTF-8, would need 40 bytes and is
    // stored as the 38 letters.
    std::memcpy(payload, name, size_t(st_utf8_prefix_length(name, SN_STANCE_NAME_MAX)));
    return dt_data_undoable_element_replace_data_e(names, stamp, payload, id);
}

int32_t sn_stance_name_search_f(DT_DATA_HEADER_TYPE_STRUCT** palette, const char* text)
{
    DT_DATA_HEADER_TYPE_STRUCT** names = sn_stance_names_get_f(palette);
    if (!names || !text || dt_data_element_size_get_f(names) < int32_t(sizeof(SN_STANCE_NAME_TYPE_STRUCT))) return -1;
    const int32_t count = dt_data_element_count_get_f(names);
    for (int32_t k = 0; k < count; ++k) {
        DT_ELEMENT_HEADER_TYPE_STRUCT header{};
        if (!element_header(names, k, &header) || !live(header)) continue;
        char name[40];
        name_of_element(names, k, name);
        if (equal_ignoring_case(name, text)) return header.id;
    }
    return -1;
}

// ---- palettes made from a figure ----

int32_t sn_stance_create_from_skeleton_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    const int32_t document = new_palette();
    if (document < 0) return -1;
    // Tests the skeleton passed in, because the built-in body is not copied and the palette would
    // have nothing left to recognise it by.
    if (skeleton && sk_skeleton_model_creator_get_f(skeleton) == SK_MODEL_CREATOR_MALE)
        if (DT_DATA_HEADER_TYPE_STRUCT** info = sn_stance_palette_info_hndl_get_f(document))
            info_fields(info)->drawing_style = SN_STANCE_OUTLINE_DRAWING_STYLE;
    DT_DATA_DIRECTORY_TYPE_STRUCT** copy = palette_skeleton_copy(skeleton);
    // A null copy is normal, so the error state is asked first to catch a failed duplicate, and
    // again after the figure is set. Any failure disposes the new document, so the caller gets
    // either a finished palette or -1.
    if (em_error_occurred_f() || sn_stance_skeleton_set_e(document, copy) || em_error_occurred_f()) {
        dc_document_dispose(document);
        return -1;
    }
    return document;
}

int32_t sn_stance_create_from_dancer_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    const int32_t document = new_palette();
    if (document < 0) return -1;
    DT_DATA_HEADER_TYPE_STRUCT** stances = sn_stance_key_frames_get_f(sn_stance_palette_get_f(document));
    DT_DATA_DIRECTORY_TYPE_STRUCT** source = nullptr;
    FM_FILE_IDENTIFIER_TYPE file{};
    // A dancer whose figure comes from a file passes on the file's identity, and the source is
    // then the skeleton stored in the dancer itself; otherwise the figure the dancer uses is the
    // source. Without a dancer both branches are skipped and the palette gets no figure of its
    // own.
    if (dancer && ky_keyframe_skeleton_file_identifier_get_f(dancer, &file)) {
        if (!ky_keyframe_skeleton_file_set_f(stances, &file)) {
            // The figure may have moved: a reference figure of the same name stands in.
            em_error_reset();
            FM_FILE_IDENTIFIER_TYPE reference{};
            if (hms_human_skeleton_file_identifier_get_given_name_f(&reference, file.file_name))
                ky_keyframe_skeleton_file_set_f(stances, &reference);
            else
                ky_keyframe_skeleton_file_set_f(stances, &file);
        }
        source = dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_SKELETON);
    } else if (dancer) {
        source = dr_dancer_skeleton_get_f(dancer);
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** copy = em_error_occurred_f() ? nullptr : palette_skeleton_copy(source);
    if (em_error_occurred_f() || sn_stance_skeleton_set_e(document, copy) || em_error_occurred_f()) {
        dc_document_dispose(document);
        return -1;
    }
    return document;
}
