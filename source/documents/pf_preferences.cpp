// The preferences document: start-up and repair, the general record and its
// defaults, the accessors by kind, the recent places and the units factor.
#include "pf_preferences.h"

#include <cmath>
#include <cstring>
#include <string>

#include "dc_documents.h"
#include "dc_resume.h"
#include "dtd_dictionary.h"
#include "dts_swap.h"
#include "em_error_mgr.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"

// Keeps the user's settings in one document whose root is a directory of records, found by kind or
// by kind and id. pf_preferences_initialize_e comes first: it takes a document already open, else
// reads a settings file and brings its general record up to size, else builds defaults and tries
// to save them. The document layer reaches create, open, save and dispose through the function
// table. The accessors look the document up again on each call and return nothing, zero or a
// default when there is none. The dialog and program exit are reached through hooks that may be
// unset.
pf_hooks_type pf_hooks;

namespace {

// The preferences records as the disk image converts them.
const dtd_field_entry_type GM_2D_RECT_SHORT_TYPE_dtd_type[] = {
    {4, short_dtd_type, "short", "top_left_bottom_right", nullptr},
    {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr},
};
// The rows follow the record's layout in order, and one row can cover a run of like fields: the 12
// booleans begin at stage_to_use_whole_screen. A field added to the record needs its row at the
// same place, or the conversion would take the bytes after it at the wrong offsets.
const dtd_field_entry_type PF_PREFERENCES_TYPE_dtd_type[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {1, GM_2D_RECT_SHORT_TYPE_dtd_type, "GM_2D_RECT_SHORT_TYPE", "control_panel_rect", nullptr},
    {1, short_dtd_type, "short", "close_animations_on_open_and_create", nullptr},
    {12, boolean_dtd_type, "boolean", "stage_to_use_whole_screen", nullptr},
    {1, long_dtd_type, "long", "frame_rate", nullptr},
    {1, float_dtd_type, "float", "tempo", nullptr},
    {1, en_short_double_type_dtd_type, "en_short_double_type", "units", nullptr},
    {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr},
};

}   // namespace

void pf_preferences_types_register()
{
    dtd_type_table_register("PF_PREFERENCES_TYPE", PF_PREFERENCES_TYPE_dtd_type);
    // The directory has no fields of its own, so it shares the table common to all data
    // directories.
    dtd_type_table_register("PF_PREFERENCES_DIRECTORY_TYPE", DT_DATA_DIRECTORY_TYPE_dtd_type);
}

// The casts hide the real signatures from the compiler: a function whose parameters change here
// still builds, so its callers must be changed with it. The entry with -1 ends the table.
const FN_TABLE_RECORD_TYPE pf_preferences_document_function_table[] = {
    {DC_FUNCTION_CREATE, reinterpret_cast<fn_function_ptr_type>(&pf_preferences_document_create)},
    {DC_FUNCTION_OPEN, reinterpret_cast<fn_function_ptr_type>(&pf_preferences_document_open)},
    {DC_FUNCTION_SAVE, reinterpret_cast<fn_function_ptr_type>(&pf_preferences_document_save)},
    {DC_FUNCTION_DISPOSE, reinterpret_cast<fn_function_ptr_type>(&pf_preferences_document_dispose)},
    {-1, nullptr},
};

namespace {

// Looked for only when no file of the current name exists. Fresh defaults go to the current name,
// not to this one.
constexpr const char* kOlderFileName = "Orvanta 3.0 Preferences";
constexpr int16_t kPreferencesFileKind = 18;
// A general record shorter than this comes from an older layout, and general_record refuses it
// until general_record_update has lengthened it.
constexpr int32_t kCurrentRecordSize = int32_t(sizeof(PF_PREFERENCES_TYPE));

// Sets only the fields listed and leaves the others as they are, so it suits a record just created
// and does not fully reset a used one.
void defaults_set(PF_PREFERENCES_TYPE* preferences)
{
    preferences->close_animations_on_open_and_create = 2;
    preferences->stage = 1;
    preferences->timeline = 1;
    preferences->edit_body = 1;
    preferences->edit_palette = 1;
    preferences->palette_edit_body = 1;
    preferences->palettes_on_second_screen = 1;
    preferences->units = 1.0;
}

// Null when there is no document, no general record or one too short to hold every field. The
// pointer goes through the record's handle, so fetch it again after anything that may resize or
// replace the record.
PF_PREFERENCES_TYPE* general_record()
{
    DT_DATA_HEADER_TYPE_STRUCT** record = pf_preferences_hndl_get_f(DT_DATA_KIND_PREFERENCES);
    if (!record || (*record)->size < kCurrentRecordSize) return nullptr;
    return reinterpret_cast<PF_PREFERENCES_TYPE*>(*record);
}

// Brings a general record read from an older file up to the current size.
void general_record_update(int32_t document)
{
    char** data = dc_document_data_hndl_get_f(document);
    if (!data) return;
    DT_DATA_HEADER_TYPE_STRUCT** root = dt_data_hndl(data);
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_field_hndl_get_f(root, DT_DATA_KIND_PREFERENCES);
    if (!record) {
        // Settings without their general record take its defaults, as new settings do;
        // only into a directory that holds records (a file may give it plain values,
        // where the new record would be lost).
        if (dt_data_kind_get_f(root) != DT_DATA_KIND_PREFERENCES_DIRECTORY ||
            dt_data_element_kind_get_f(root) != DT_ELEMENT_KIND_DATA_HNDL)
            return;
        record = dt_data_element_add_if_not_found_f(root, DT_DATA_KIND_PREFERENCES);
        if (record) defaults_set(reinterpret_cast<PF_PREFERENCES_TYPE*>(*record));
        return;
    }
    // The size is read before the record grows, because the branches below depend on how many
    // bytes the file supplied.
    int32_t old_size = (*record)->size;
    if (old_size <= kCurrentRecordSize - 1 && dt_data_fixed_size_change_e(record, kCurrentRecordSize)) return;
    // Taken only after the resize, which may have moved the block.
    auto* preferences = reinterpret_cast<PF_PREFERENCES_TYPE*>(*record);
    constexpr int32_t kUnitsOffset = int32_t(offsetof(PF_PREFERENCES_TYPE, units));
    if (old_size <= kUnitsOffset) {
        preferences->units = 1.0;
    } else if (old_size < kCurrentRecordSize) {
        // A record cut inside the units kept their leading bytes as stored, which the
        // file's conversion could not take for a whole value: complete them with zeros
        // and convert them now.
        char* units = reinterpret_cast<char*>(*record) + kUnitsOffset;
        // If the old record ended 3 bytes into the 8-byte units, those 3 bytes stay and the 5
        // after them become zero. The conversion then works in place on all 8.
        std::memset(units + (old_size - kUnitsOffset), 0, size_t(kCurrentRecordSize - old_size));
        dtb_swap_bytes_using_table(units, units, en_short_double_type_dtd_type, 1, sizeof(double));
    }
    // A factor of 0.00005 becomes 1.0, while -2.54 stays, since only its magnitude counts. NaN
    // needs the separate test because it compares false with 1e-4.
    if (!em_error_occurred_f() && (!std::isfinite(preferences->units) || std::fabs(preferences->units) < 1e-4))
        preferences->units = 1.0;
}

// Whether the tree holds a whole general record once it is brought up to date: a file
// may list one that it does not hold.
bool general_record_whole(DT_DATA_HEADER_TYPE_STRUCT** root)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_field_hndl_get_f(root, DT_DATA_KIND_PREFERENCES);
    return record && (*record)->size >= kCurrentRecordSize;
}

// The exit hook may be unset or may return, so the caller must still be ready for
// DC_DOCUMENT_NONE. Failure is judged by the pending error, since the create function of the
// document returns nothing.
int32_t create_or_exit()
{
    int32_t id = DC_DOCUMENT_NONE;
    dc_document_create_e(DC_DOCUMENT_KIND_PREFERENCES, &id);
    if (em_error_occurred_f()) {
        em_error_display();
        if (pf_hooks.program_exit) pf_hooks.program_exit();
        return DC_DOCUMENT_NONE;
    }
    return id;
}

// The directory gets its own copy and the caller still owns the record passed in. Without use_id
// the first record of the same kind is overwritten; with it the id must match too, so several
// records of one kind can stand side by side. The result is the directory's handle, or null on
// failure.
DT_DATA_HEADER_TYPE_STRUCT** stored_set(DT_DATA_HEADER_TYPE_STRUCT** record, bool use_id)
{
    DT_DATA_HEADER_TYPE_STRUCT** directory = pf_preferences_directory_hndl_get_f();
    if (!directory || !record) return nullptr;
    int32_t kind = dt_data_kind_get_f(record);
    DT_DATA_HEADER_TYPE_STRUCT** stored = use_id ? dt_data_element_hndl_find_f(directory, kind, dt_data_id_get_f(record))
                                                 : dt_data_field_hndl_get_f(directory, kind);
    if (stored) return dt_data_copy_e(record, stored) ? nullptr : stored;
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_f(record);
    if (!copy) return nullptr;
    // Inserting at the current count appends. If that fails the directory has not taken the copy,
    // so it is disposed of here.
    if (dt_data_element_hndl_insert_e(directory, copy, dt_data_element_count_get_f(directory))) {
        dt_data_dispose(copy);
        return nullptr;
    }
    return copy;
}

}   // namespace

void pf_preferences_document_create(int32_t id)
{
    DT_DATA_HEADER_TYPE_STRUCT** directory = dt_data_create_f(DT_DATA_KIND_PREFERENCES_DIRECTORY, id, 0);
    if (!directory) return;
    // The directory is handed to the document before it is filled, so it already has an owner if
    // adding the general record fails.
    dc_document_data_hndl_set(id, dt_data_mm_hndl(directory));
    DT_DATA_HEADER_TYPE_STRUCT** general = dt_data_element_add_if_not_found_f(directory, DT_DATA_KIND_PREFERENCES);
    if (general) defaults_set(reinterpret_cast<PF_PREFERENCES_TYPE*>(*general));
}

// Only reads the tree. Lengthening an older general record and checking the result are left to
// pf_preferences_initialize_e.
uint8_t pf_preferences_document_open(int32_t id, int32_t file_reference)
{
    return dc_document_data_read_e(id, file_reference);
}

uint8_t pf_preferences_document_save(int32_t id, int32_t file_reference)
{
    return dc_data_document_function_save_e(id, file_reference);
}

void pf_preferences_document_dispose(int32_t id)
{
    dc_data_document_function_dispose(id);
}

namespace {

// The folder of a file, for messages.
std::string folder_of(const FM_FILE_IDENTIFIER_TYPE* file)
{
    char path[1024];
    if (!fm_file_identifier_path_get_f(file, path, sizeof path)) return std::string();
    std::string text = path;
    size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(0, slash);
}

// Writes fresh settings to the preferences file; a folder that does not take them is
// said once, and the settings of this run are kept in memory only.
void defaults_save(int32_t id, const FM_FILE_IDENTIFIER_TYPE* file)
{
    // Clears any earlier error before the save. The second reset drops the save's own error, so an
    // unwritable folder does not make start-up fail.
    em_error_reset();
    if (!dc_document_save_as_file_e(id, file)) return;
    em_error_reset();
    dc_start_notice(RSC_TEXT_SETTINGS_FOLDER_NOT_WRITABLE, folder_of(file).c_str());
}

}   // namespace

uint8_t pf_preferences_initialize_e()
{
    int32_t id = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_PREFERENCES);
    // The settings file is sought in the folder of the resume file: its identifier is copied and
    // only the name and kind are replaced.
    FM_FILE_IDENTIFIER_TYPE file = rf_resume_file_identifier;
    char name[256];
    st_string_get_f(name, RSC_TEXT_PREFERENCES_FILE);
    fmi_file_identifier_name_set_f(&file, name);
    file.file_kind = kPreferencesFileKind;

    bool from_file = false;
    // The file that was read, or could not be read.
    const FM_FILE_IDENTIFIER_TYPE* source = nullptr;
    FM_FILE_IDENTIFIER_TYPE older = file;
    fmi_file_identifier_name_set_f(&older, kOlderFileName);
    // With a document already open no file is looked for, so source stays null and later tells a
    // damaged tree in memory from a damaged file.
    if (id == DC_DOCUMENT_NONE) {
        if (fm_file_exists_f(&file)) source = &file;
        else if (fm_file_exists_f(&older)) source = &older;
        if (source) {
            id = dc_document_open(source, DC_OPEN_READ_WRITE);
            if (id < 0) {
                // A file that cannot be opened for writing may still be readable. The first
                // attempt's error is cleared so that it does not carry over into the second.
                em_error_reset();
                id = dc_document_open(source, DC_OPEN_READ_ONLY);
            }
            from_file = id >= 0;
        }
    }
    // A failed open is remembered through source and from_file instead. An error left pending
    // would make general_record_update skip its units check and make this function report failure.
    em_error_reset();
    if (from_file) general_record_update(id);

    bool damaged = source && !from_file;
    if (id >= 0) {
        char** data = dc_document_data_hndl_get_f(id);
        // A tree of another kind holds no settings: the file is damaged.
        if (!data || dt_data_kind_get_f(dt_data_hndl(data)) != DT_DATA_KIND_PREFERENCES_DIRECTORY ||
            !dt_data_verify_f(dt_data_hndl(data), "pf_preferences_initialize_e") ||
            !general_record_whole(dt_data_hndl(data))) {
            // Disposed of before a new one is created, because the accessors take the first
            // preferences document they find and could otherwise still reach this one.
            dc_document_dispose(id);
            em_error_reset();
            id = DC_DOCUMENT_NONE;
            damaged = true;
        }
    }
    if (id < 0) {
        id = create_or_exit();
        if (id < 0) return 1;
        if (damaged && source) {
            // The damaged file is kept for the user; the defaults take its place.
            char kept[256];
            // The damaged file must be put aside before defaults are written. If that fails
            // nothing is saved, so the user's file is not overwritten and the defaults last for
            // this run only.
            if (dc_damaged_file_keep_f(source, kept, sizeof kept)) {
                dc_start_notice(RSC_TEXT_PREFERENCES_FILE_DAMAGED, kept);
                defaults_save(id, &file);
            } else {
                em_error_reset();
                dc_start_notice(RSC_TEXT_SETTINGS_FOLDER_NOT_WRITABLE, folder_of(&file).c_str());
            }
        } else if (damaged) {
            // A damaged tree that no file holds: defaults for this run.
            dc_start_notice(RSC_TEXT_PREFERENCES_DAMAGED, nullptr);
        } else {
            defaults_save(id, &file);
        }
    }
    dc_document_changed_view_set(id);
    dc_document_remember_resume_file_set(id, 0);
    return em_error_occurred_f();
}

// Looks the document up afresh on each call, so callers need not track its id. Null before
// start-up has made one.
DT_DATA_HEADER_TYPE_STRUCT** pf_preferences_directory_hndl_get_f()
{
    int32_t id = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_PREFERENCES);
    if (id < 0) return nullptr;
    char** data = dc_document_data_hndl_get_f(id);
    return data ? dt_data_hndl(data) : nullptr;
}

DT_DATA_HEADER_TYPE_STRUCT** pf_preferences_hndl_get_f(int32_t kind)
{
    DT_DATA_HEADER_TYPE_STRUCT** directory = pf_preferences_directory_hndl_get_f();
    return directory ? dt_data_field_hndl_get_f(directory, kind) : nullptr;
}

DT_DATA_HEADER_TYPE_STRUCT** pf_preferences_hndl_find_f(int32_t kind, int32_t id)
{
    DT_DATA_HEADER_TYPE_STRUCT** directory = pf_preferences_directory_hndl_get_f();
    return directory ? dt_data_element_hndl_find_f(directory, kind, id) : nullptr;
}

DT_DATA_HEADER_TYPE_STRUCT** pf_preferences_hndl_set_e(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return stored_set(record, false);
}

DT_DATA_HEADER_TYPE_STRUCT** pf_preferences_hndl_set_use_id_e(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return stored_set(record, true);
}

// The length counts the data without its header: a new record for 12 bytes is created with 12 plus
// DT_DATA_SMALL_HEADER_SIZE. An existing record is not resized here. Returns 0 when there is no
// document, the length is negative or the record cannot be added.
int32_t pf_preferences_data_set_f(int32_t kind, const void* block, int32_t length)
{
    DT_DATA_HEADER_TYPE_STRUCT** directory = pf_preferences_directory_hndl_get_f();
    if (!directory || length < 0) return 0;
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_field_hndl_get_f(directory, kind);
    if (!record) {
        record = dt_data_element_add_without_template_f(directory, -1, kind, length + DT_DATA_SMALL_HEADER_SIZE, 0,
                                                        DT_ELEMENT_KIND_NULL);
        if (!record) return 0;
    }
    return dt_data_fixed_size_data_set_f(record, block, length);
}

// Returns 0 and leaves the block untouched when no record of this kind exists, so a caller can
// fill it with defaults beforehand.
int32_t pf_preferences_data_get_f(int32_t kind, void* block, int32_t length)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = pf_preferences_hndl_get_f(kind);
    if (!record) return 0;
    return dt_data_fixed_size_data_get_f(record, block, length);
}

DT_DATA_HEADER_TYPE_STRUCT** pf_preferences_recent_places_directory_hndl_get_or_create_f()
{
    if (!pf_preferences_directory_hndl_get_f()) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** places = pf_preferences_hndl_get_f(PF_RECENT_PLACES_KIND);
    if (places) return places;
    DT_DATA_DIRECTORY_TYPE_STRUCT** local = dt_data_directory_create_f(PF_RECENT_PLACES_KIND);
    if (!local) return nullptr;
    places = pf_preferences_hndl_set_e(local);
    // The set call stored a duplicate, so the local directory is disposed of whether or not that
    // worked. The handle returned is the stored one.
    dt_data_dispose(local);
    return places;
}

// Keeps the list newest first and free of duplicates. On success the directory owns the returned
// path; on failure the new path is disposed of and null comes back.
fp_file_path_hndl pf_preferences_recent_place_add_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    DT_DATA_HEADER_TYPE_STRUCT** places = pf_preferences_recent_places_directory_hndl_get_or_create_f();
    if (!places) return nullptr;
    fp_file_path_hndl path = fp_file_path_create_f();
    if (!path) return nullptr;
    auto record = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(path);
    fp_file_path_hndl old = fpd_file_path_directory_file_identifier_find_f(places, file);
    // Only a place not yet listed can push another out. Were the maximum 10, a tenth entry at
    // index 9 would be dropped to make room, while a place already listed just gives up its old
    // position.
    if (!old && dt_data_element_count_get_f(places) > PF_RECENT_PLACES_MAX - 1)
        old = reinterpret_cast<fp_file_path_hndl>(dt_data_element_hndl_get_f(places, PF_RECENT_PLACES_MAX - 1));
    if (old) dt_data_element_data_hndl_delete(places, reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(old));
    if (fp_file_path_set_e(path, file) || em_error_occurred_f() || dt_data_element_hndl_insert_e(places, record, 0)) {
        dt_data_dispose(record);
        return nullptr;
    }
    return path;
}

// The folder goes in first because each addition takes index 0: the file ends at 0 and its folder
// at 1. A folder that cannot be worked out or added does not keep the file from being added.
fp_file_path_hndl pf_preferences_recent_file_and_parent_add_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    DIR_DIRECTORY_IDENTIFIER_TYPE folder;
    FM_FILE_IDENTIFIER_TYPE folder_file;
    if (dir_file_identifier_directory_get_f(file, &folder) && dir_directory_to_file_identifier_f(&folder, &folder_file))
        pf_preferences_recent_place_add_f(&folder_file);
    return pf_preferences_recent_place_add_f(file);
}

// Repeats the start-up check because the setters can store another value later. Callers thus get a
// finite factor of at least 0.0001 in magnitude, and 1.0 when there is no usable record.
double pf_preferences_units_get_f()
{
    PF_PREFERENCES_TYPE* preferences = general_record();
    if (!preferences) return 1.0;
    double units = preferences->units;
    return !std::isfinite(units) || std::fabs(units) < 1e-4 ? 1.0 : units;
}

// The exact comparison works because the fallback is the literal 1.0: that factor picks the name
// at index 0, and another, such as 2.54, the name at index 1.
char* pf_preferences_units_name_get_f(char* out)
{
    return st_indexed_str_get_f(RSC_LIST_UNITS_NAMES, pf_preferences_units_get_f() == 1.0 ? 0 : 1, out);
}

// Mode 0 asks whether the command can be used and gets 1 or 0; mode 1 carries it out. Higher modes
// return 255 and do nothing.
uint8_t pf_preferences_command_function_dialog(int16_t command, int32_t, int32_t, char mode)
{
    if (mode > 1) return 255;
    // Without its dialog, or for one kind with no page to list, the command has nothing
    // to show: its items stay disabled.
    const int32_t filter_kind = command == 274 ? 4 : command == 276 ? 11 : -1;
    const uint8_t last_flag = command != 276;
    bool can_show = general_record() && pf_hooks.preferences_dialog_do;
    // Only commands 274 and 276 are limited to one kind, so only they ask whether it has pages.
    // With that hook unset the dialog counts as having something to show.
    if (can_show && filter_kind >= 0 && pf_hooks.preferences_dialog_has_pages)
        can_show = pf_hooks.preferences_dialog_has_pages(filter_kind, last_flag);
    if (mode == 0) return can_show ? 1 : 0;
    // Tested again because the command may be carried out without having been asked about first.
    // The title stays empty when no hook supplies a command name.
    if (can_show) {
        char title[256] = "";
        if (dc_hooks.command_name_get) dc_hooks.command_name_get(command, title);
        pf_hooks.preferences_dialog_do(pf_preferences_directory_hndl_get_f(), title, filter_kind, last_flag);
    }
    return 1;
}

// Clears the hooks only; an open preferences document stays as it is.
void pf_test_reset()
{
    pf_hooks = pf_hooks_type{};
}
