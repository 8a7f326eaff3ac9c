// The export options record, its directory in a dance document, and the option getters
// and setters offered to export plug-ins.
#include "efo_export_file_options.h"

#include <cstring>

#include "dc_documents.h"
#include "dn_dance.h"
#include "dtd_dictionary.h"
#include "em_error_mgr.h"
#include "fp_file_path.h"
#include "gm_graphic_mgr.h"
#include "pf_preferences.h"
#include "ve_view.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"

namespace {

// The rows stand in the order of the struct's fields, with the same counts and widths. After the
// 84-byte header they add up to 298 bytes: four single bytes, seven shorts, three longs, a short,
// 256 name bytes, a short, a long and a float. A field added to the struct needs its row at the
// same place, ahead of the DTD_COUNT_END row that closes the table.
const dtd_field_entry_type EFO_EXPORT_FILE_OPTIONS_dtd_table[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {1, boolean_dtd_type, "boolean", "initialized", nullptr},
    {1, boolean_dtd_type, "boolean", "all_frames", nullptr},
    {1, boolean_dtd_type, "boolean", "only_record_changes", nullptr},
    {1, char_dtd_type, "char", "open_after_export", nullptr},
    {1, short_dtd_type, "short", "demensions_kind", nullptr},
    {1, short_dtd_type, "short", "height", nullptr},
    {1, short_dtd_type, "short", "width", nullptr},
    {1, short_dtd_type, "short", "window_height", nullptr},
    {1, short_dtd_type, "short", "window_width", nullptr},
    {1, short_dtd_type, "short", "screen_height", nullptr},
    {1, short_dtd_type, "short", "screen_width", nullptr},
    {1, long_dtd_type, "long", "start_frame", nullptr},
    {1, long_dtd_type, "long", "end_frame", nullptr},
    {1, long_dtd_type, "long", "last_key_frame", nullptr},
    {1, short_dtd_type, "short", "inbetween_frames", nullptr},
    {EFO_FILE_NAME_SIZE, char_dtd_type, "char", "file_name", nullptr},
    {1, short_dtd_type, "short", "frames_per_second", nullptr},
    {1, long_dtd_type, "long", "file_format", nullptr},
    {1, float_dtd_type, "float", "frames_per_second_float", nullptr},
    {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr},
};

// The file-path record of the last export file: the directory's kind-26 child of id 0
// (the conversion settings keep their other paths under ids of their own).
fp_file_path_hndl export_file_path_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory)
{
    if (!directory || !dt_data_is_directory_f(directory)) return nullptr;
    return reinterpret_cast<fp_file_path_hndl>(dt_data_element_hndl_find_f(directory, DT_DATA_KIND_FILE_PATH, 0));
}

// The options of a directory handed in from outside; an error when it holds none.
efo_options_hndl options_of(DT_DATA_DIRECTORY_TYPE_STRUCT** directory)
{
    efo_options_hndl options = ef_export_file_options_hndl_get_f(directory);
    // The getters below answer 0 when this returns null, so the error reported here is what tells
    // a missing record from a stored 0.
    if (!options) em_error_report_with_string_resource(EF_TEXT_EXPORT_OPTIONS_MISSING);
    return options;
}

// A new directory of the export-options make: 84-byte header, child slots.
DT_DATA_DIRECTORY_TYPE_STRUCT** directory_make_f(DT_DATA_HEADER_TYPE_STRUCT** options_to_copy)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = dt_data_directory_create_f(EFO_DIRECTORY_KIND);
    if (!directory) return nullptr;
    // A record passed in is duplicated, so the original stays where it is and the new directory
    // gets a handle of its own.
    DT_DATA_HEADER_TYPE_STRUCT** options = options_to_copy ? dt_data_duplicate_f(options_to_copy)
                                                           : dt_data_create_f(DT_DATA_KIND_EXPORT_FILE_OPTIONS, 0, 0);
    // A pending error counts as failure even when a handle came back, so both pieces are disposed
    // of and the caller gets null.
    if (!options || em_error_occurred_f()) {
        if (options) dt_data_dispose(options);
        dt_data_dispose(directory);
        return nullptr;
    }
    // Until the insertion succeeds the two handles are separate, so a failure has to dispose of
    // each. Afterwards the record is reached through the directory.
    if (dt_data_element_hndl_insert_e(directory, options, -1)) {
        dt_data_dispose(options);
        dt_data_dispose(directory);
        return nullptr;
    }
    return directory;
}

} // namespace

void efo_export_file_options_types_register()
{
    dtd_type_table_register("EFO_EXPORT_FILE_OPTIONS_TYPE", EFO_EXPORT_FILE_OPTIONS_dtd_table);
}

DT_DATA_DIRECTORY_TYPE_STRUCT** ef_export_file_options_directory_create_f()
{
    return directory_make_f(nullptr);
}

DT_DATA_DIRECTORY_TYPE_STRUCT** ef_export_file_options_directory_get_f(int32_t document)
{
    DT_DATA_HEADER_TYPE_STRUCT** root = dt_data_hndl(dc_document_data_hndl_get_f(document));
    if (!root || !dt_data_is_directory_f(root)) return nullptr;
    // A directory already in the root is returned as it is, so later calls share one set of
    // options instead of adding a second directory.
    if (DT_DATA_HEADER_TYPE_STRUCT** found = dt_data_field_hndl_get_f(root, EFO_DIRECTORY_KIND)) return found;
    // A kind-35 record lying directly in the root seeds the new directory. When there is none, the
    // null argument makes directory_make_f create a fresh record.
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory =
        directory_make_f(dt_data_field_hndl_get_f(root, DT_DATA_KIND_EXPORT_FILE_OPTIONS));
    if (!directory) return nullptr;
    // Once inserted, the directory belongs to the root and callers must not dispose of it. On
    // failure it is still loose and has to go here.
    if (dt_data_element_hndl_insert_e(root, directory, -1)) {
        dt_data_dispose(directory);
        return nullptr;
    }
    return directory;
}

efo_options_hndl ef_export_file_options_hndl_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory)
{
    // A missing directory or record gives a plain null without an error; options_of adds the
    // report for the plug-in calls.
    if (!directory || !dt_data_is_directory_f(directory)) return nullptr;
    return reinterpret_cast<efo_options_hndl>(dt_data_field_hndl_get_f(directory, DT_DATA_KIND_EXPORT_FILE_OPTIONS));
}

int16_t ef_export_file_inbetween_frames_for_rate_f(float frames_per_second)
{
    // The limits rise, and each test that holds overwrites the one before, so the order matters. A
    // rate of 12 passes only the first and gives 2, 24 gives 1, and exactly 30 gives 0.
    int16_t inbetween = 3;
    if (frames_per_second >= 10.0f) inbetween = 2;
    if (frames_per_second >= 15.0f) inbetween = 1;
    if (frames_per_second >= 30.0f) inbetween = 0;
    return inbetween;
}

void ef_export_file_options_hndl_initialize(efo_options_hndl options, int32_t document, int32_t window)
{
    auto record = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(options);
    if (!record) return;
    // A record stored by an older version may be shorter: grow it, the new fields zero.
    if ((*record)->fixed_size < EFO_OPTIONS_SIZE) {
        // The length covers the fields without the header, 382 - 84 = 298 for an 84-byte header.
        // The zeroed buffer has room for the whole record, so it can hold them in full.
        const int32_t length = EFO_OPTIONS_SIZE - (*record)->data_header_size;
        char fields[EFO_OPTIONS_SIZE] = {};
        dt_data_fixed_size_data_get_f(record, fields, length);
        if (dt_data_fixed_size_data_set_f(record, fields, length) == 0 &&
            (*record)->fixed_size < EFO_OPTIONS_SIZE)
            return;   // could not grow (error pending)
    }
    // The float rate is needed before the defaults below, which choose the in-between count from
    // it: 1800 frames per minute become 30.0 per second.
    const int32_t rate = dn_dance_frame_rate_get_f(document);   // frames per minute, 1 without a dance
    (*options)->frames_per_second_float = float(rate) / 60.0f;

    int32_t last_key = 0;
    if (document != DC_DOCUMENT_NONE) last_key = dn_dance_last_key_frame_get_f(document) - 1;
    (*options)->last_key_frame = last_key;

    // These defaults are applied once per record, so later calls keep what the user chose. The end
    // frame is not set here because all_frames, being 1, makes the line after this block fill it.
    if (!(*options)->initialized) {
        (*options)->all_frames = 1;
        (*options)->start_frame = 0;
        (*options)->only_record_changes = 0;
        (*options)->inbetween_frames = ef_export_file_inbetween_frames_for_rate_f((*options)->frames_per_second_float);
        (*options)->initialized = 1;
        (*options)->demensions_kind = EFO_DIMENSIONS_WINDOW;
        (*options)->file_format = 0;
        // Only open_after_export is taken from the preferences. It is the byte just before
        // demensions_kind, so a stored record must reach at least 88 bytes before it may be read.
        auto preferred = reinterpret_cast<efo_options_hndl>(pf_preferences_hndl_get_f(DT_DATA_KIND_EXPORT_FILE_OPTIONS));
        if (preferred && (*reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(preferred))->fixed_size >=
                             int32_t(offsetof(EFO_EXPORT_FILE_OPTIONS_TYPE_STRUCT, demensions_kind)))
            (*options)->open_after_export = (*preferred)->open_after_export;
    }
    // With all_frames set, the end follows the dance as it grows or shrinks. Otherwise the stored
    // end frame is left as it is.
    if ((*options)->all_frames) (*options)->end_frame = (*options)->last_key_frame;

    // Without a window, or without a child of id 0 in it, the window size stored by an earlier
    // call stays in the record.
    if (vwc_view_window_class* object = vw_view_window_obj_get_f(window)) {
        if (ve_view_class* item = object->child_find_f(0)) {
            gm_2d_rect_type bounds{};
            item->bounds_get(&bounds);
            (*options)->window_height = int16_t(bounds.bottom - bounds.top);
            (*options)->window_width = int16_t(bounds.right - bounds.left);
        }
    }
    int16_t screen_width = 0, screen_height = 0;
    gm_screen_size_whole_get(&screen_width, &screen_height);
    (*options)->screen_width = screen_width;
    (*options)->screen_height = screen_height;

    // The window and screen sizes must be refreshed before this choice, since it copies them. For
    // any other kind, such as EFO_DIMENSIONS_CUSTOM, height and width keep their stored values.
    if ((*options)->demensions_kind == EFO_DIMENSIONS_WINDOW) {
        (*options)->height = (*options)->window_height;
        (*options)->width = (*options)->window_width;
    } else if ((*options)->demensions_kind == EFO_DIMENSIONS_SCREEN) {
        (*options)->height = (*options)->screen_height;
        (*options)->width = (*options)->screen_width;
    }

    // The short rate counts the in-betweens and drops the fraction, while the float is the dance's
    // own rate. At 700 frames per minute with 2 in-betweens, 1400 / 60 stores 23 beside about
    // 11.67.
    if (document == DC_DOCUMENT_NONE) {
        (*options)->frames_per_second = 30;
        (*options)->frames_per_second_float = 30.0f;
    } else {
        (*options)->frames_per_second = int16_t(rate * (*options)->inbetween_frames / 60);
        (*options)->frames_per_second_float = float(rate) / 60.0f;
    }
}

int32_t efo_export_file_options_start_frame_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory)
{
    // The answer 0 is also a valid first frame, so a caller that must know the difference has to
    // look at the pending error.
    efo_options_hndl options = options_of(directory);
    return options ? (*options)->start_frame : 0;
}

int32_t efo_export_file_options_end_frame_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory)
{
    efo_options_hndl options = options_of(directory);
    return options ? (*options)->end_frame : 0;
}

int16_t efo_export_file_options_inbetween_frames_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory)
{
    efo_options_hndl options = options_of(directory);
    return options ? (*options)->inbetween_frames : 0;
}

char efo_export_file_options_open_after_export_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory)
{
    efo_options_hndl options = options_of(directory);
    return options ? (*options)->open_after_export : 0;
}

void efo_export_file_options_open_after_export_set(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, char flag)
{
    // The flag is written into the directory's own record. Without a record the error is reported
    // and nothing is stored.
    if (efo_options_hndl options = options_of(directory)) (*options)->open_after_export = flag;
}

bool efo_export_file_options_file_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, FM_FILE_IDENTIFIER_TYPE* file)
{
    fp_file_path_hndl path = export_file_path_get_f(directory);
    if (!path || !file) return false;
    // The path record is brought up to date before it is read, and any result but FP_FOUND ends
    // the call without an error report from here.
    if (fp_file_path_update_e(path) != FP_FOUND) return false;
    // A local identifier is filled first, so the caller's file is untouched unless the name is not
    // empty and the file exists.
    FM_FILE_IDENTIFIER_TYPE found;
    fmi_file_identifier_null_set(&found);
    fp_file_identifier_set_e(path, &found);
    if (!found.file_name[0] || !fm_file_exists_f(&found)) return false;
    *file = found;
    return true;
}

bool efo_export_file_options_file_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                        const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!directory || !dt_data_is_directory_f(directory) || !file) {
        em_error_report_with_string_resource(EF_TEXT_EXPORT_OPTIONS_MISSING);
        return true;
    }
    fp_file_path_hndl path = export_file_path_get_f(directory);
    if (!path) {
        path = fp_file_path_create_f();
        if (!path) return true;
        auto record = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(path);
        // The path is set before the record goes in, so a failed set never leaves an unfilled
        // record in the directory. Either failure disposes of the record.
        if (fp_file_path_set_e(path, file) || dt_data_element_hndl_insert_e(directory, record, -1)) {
            dt_data_dispose(record);
            return true;
        }
        // The new record is in the directory by now, but a pending error still makes the answer
        // true.
        return em_error_occurred_f();
    }
    // An existing record is overwritten in place, so repeated exports do not pile up path records.
    return fp_file_path_set_e(path, file);
}
