// The export, export-again and convert commands and the two export steps.
#include "ef_export_file.h"

#include <cstring>

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "da_dance_animate.h"
#include "dw_dance_window.h"
#include "edc_export_file_dialog.h"
#include "ef_export_file_recorders.h"
#include "fir_filter_image_recorder.h"
#include "ime_image_export.h"
#include "qm_quicktime_movie.h"
#include "efo_export_file_options.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "fmd_file_dialogs.h"
#include "fp_file_path.h"
#include "pdc_preferences_dialog.h"
#include "pdm_dialog_items.h"
#include "pf_preferences.h"
#include "psp_paste_params.h"
#include "rsc_resource_ids.h"
#include "rst_render_settings.h"
#include "st_strings.h"
#include "stw_status_window.h"
#include "vw_view_window.h"

// An entry may be null: the commands and export steps below test each hook before calling it, and
// a missing dialog hook disables its command.
ef_hooks_type ef_hooks;

namespace {

// Export Again's menu text as first seen, put back while there is nothing to repeat.
char g_export_again_initial_text[ST_STRING_SIZE];
// The text is captured once, before the command first puts a file name into it. Capturing it again
// later would keep a text that already names a file as the initial one.
bool g_export_again_initial_saved = false;

// The window an export draws in: the dance's first stage or camera window, else any
// window of the dance (`frame_view` then false); -1 when the dance has no window.
int32_t exporting_window_find_f(int32_t document, bool* frame_view)
{
    *frame_view = false;
    // Remembers the first window of another kind while the search goes on for a stage or camera
    // window. A list window followed by a camera window gives the camera and true; a list window
    // alone gives that window and false.
    int32_t any = -1;
    for (int32_t i = vw_view_window_find_f(document, -1, VW_FIND_FROM_START, 0); i >= 0;
         i = vw_view_window_find_f(document, -1, i, 0)) {
        const int16_t kind = vw_view_window_kind_get_f(i);
        if (kind == EF_WINDOW_KIND_STAGE || kind == EF_WINDOW_KIND_CAMERA) {
            *frame_view = true;
            return i;
        }
        if (any < 0) any = i;
    }
    return any;
}

// The format's name for messages: the registered name of its recorder or output
// filter, else its four characters.
void format_name_get(int32_t format, char* out)
{
    out[0] = '\0';
    flt_filter_name_get(EF_FILTER_KIND_RECORDER, format, out, 0);
    if (!out[0]) flt_filter_name_get(EF_FILTER_KIND_OUTPUT, format, out, 0);
    if (out[0]) return;
    // The code is unpacked from its highest byte down: 0x4D6F6F56 yields 4D, 6F, 6F, 56, which
    // reads MooV. The buffer must hold at least these four characters and the terminator.
    for (int i = 0; i < 4; ++i) out[i] = char((uint32_t(format) >> (24 - 8 * i)) & 0xFF);
    out[4] = '\0';
}

// Whether the format's filter wants the host to ask for the destination file: the
// output filter, else the recorder filter, is asked 'FLTQ' (5, not handled, means yes);
// a format without either is asked through the save dialog.
bool save_file_dialog_wanted_f(int32_t format)
{
    // The output filter has precedence when a format is registered under both kinds. Whichever one
    // was loaded is unloaded again after its answer has been taken.
    DT_DATA_HEADER_TYPE_STRUCT** filter = flt_filter_load_f(EF_FILTER_KIND_OUTPUT, format);
    if (!filter) filter = flt_filter_load_f(EF_FILTER_KIND_RECORDER, format);
    if (!filter) return true;
    const uint8_t answer = cfl_call_filter_display_save_file_dialog_query_f(filter);
    flt_filter_unload_given_hndl(filter);
    return answer != 0;
}

// The front dance document (the front-most window's dance), or -1.
int32_t front_dance_get_f()
{
    // Windows without a document, or with one that is not a dance, are passed over, so the dance
    // found need not belong to the very first window.
    for (int32_t i = vw_view_window_find_f(-1, -1, VW_FIND_FROM_START, 1); i >= 0;
         i = vw_view_window_find_f(-1, -1, i, 1)) {
        const int32_t document = vw_view_window_document_id_get_f(i);
        if (document >= 0 && dc_document_kind_get_f(document) == DC_DOCUMENT_KIND_DANCE) return document;
    }
    return DC_DOCUMENT_NONE;
}

// The conversion settings of the preferences, made on first use.
DT_DATA_DIRECTORY_TYPE_STRUCT** convert_settings_get_f()
{
    if (DT_DATA_HEADER_TYPE_STRUCT** found = pf_preferences_hndl_get_f(EFO_CONVERT_DIRECTORY_KIND)) return found;
    // The record starts as an ordinary export-options directory, because the destination format's
    // filter is handed it as such. The variable store added next carries the batch's flags, and
    // the kind is changed before the record goes into the preferences.
    DT_DATA_DIRECTORY_TYPE_STRUCT** local = ef_export_file_options_directory_create_f();
    if (!local) return nullptr;
    if (dtv_data_variable_store_add_f(local, DTV_TYPE_LONG, 0)) {
        dt_data_kind_set(local, EFO_CONVERT_DIRECTORY_KIND);
        DT_DATA_HEADER_TYPE_STRUCT** stored = pf_preferences_hndl_set_e(local);
        if (stored) {
            if (psp_paste_param_dir_type** paste = create_paste_params_dir()) {
                // A nonzero result means the insert failed and the paste parameters still belong
                // to this function, so they are disposed. After a successful insert the stored
                // record holds them.
                if (dt_data_element_hndl_insert_e(stored, paste, -1)) dt_data_dispose(paste);
            }
        }
    }
    // The local directory is disposed whether or not storing worked, so the caller is given the
    // record found again in the preferences, or null if it never got there.
    dt_data_dispose(local);
    return pf_preferences_hndl_get_f(EFO_CONVERT_DIRECTORY_KIND);
}

} // namespace

bool ef_export_format_is_frame_format_f(int32_t format)
{
    // The movie format counts even when no recorder is registered for it. ef_export_image_file_f
    // deals with that case when the recorder cannot be created.
    return format == EF_FORMAT_MOVIE || flt_filter_format_data_hndl_get_f(EF_FILTER_KIND_RECORDER, format) != nullptr;
}

// The rate falls as in-betweens are added, so that more pictures are recorded per key frame: 0
// gives 3600, 1 gives 1800, 2 gives 1200, and 300 gives 11 after integer division. A count of -1
// is not allowed, as it would divide by zero.
int32_t ef_export_recording_frame_rate_get_f(int16_t inbetween_frames)
{
    return 3600 / (int32_t(inbetween_frames) + 1);
}

// The caller owns the new recorder and must dispose it on every path until the playback takes it
// over. Null means the format has no registered recorder.
ef_export_file_class* ef_export_recorder_create_f(int32_t format)
{
    if (!flt_filter_format_data_hndl_get_f(EF_FILTER_KIND_RECORDER, format)) return nullptr;
    if (format == EF_FORMAT_MOVIE) return new qm_quicktime_movie_class;
    if (ime_image_export_format_is_built_in_f(format)) return new ime_image_export_class;
    // Any other recorder format is a plug-in's or a component's: its filter gets the frames.
    return new fir_filter_image_recorder_class;
}

void ef_export_recording_range_set(da_animate_data_hndl_type record, int32_t start, int32_t end,
                                   int16_t inbetween_frames)
{
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(record);
    // The recording clock moves one tick per recorded frame, however long a frame
    // takes to draw and write.
    fields->head.use_timer = 0;
    fields->counter_ticks = 0;
    // The clock is zeroed before the start frame is set, and the record's fields are then fetched
    // again instead of reusing the pointer taken before the call.
    da_dance_animate_frame_set(record, start);
    fields = da_animate_data_get(record);
    fields->start_frame = start;
    // The frame number trails the clock by a tick, so the range's last frame is drawn
    // while the number is still below the end. A range of one frame has no such tick: its
    // end is the frame after it, and the clock passes that at its second tick, so the one
    // frame is recorded once, with no in-betweens.
    const bool one_frame = end == start;
    // A range of 10 to 20 with two in-betweens keeps its end at 20 and runs at rate 1200. A range
    // of 10 to 10 gets the end 11 and rate 7200, whatever in-between count was passed.
    fields->head.end_frame = one_frame ? start + 1 : end;
    const int32_t rate = one_frame ? 2 * 3600 : ef_export_recording_frame_rate_get_f(inbetween_frames);
    da_dance_animate_frame_rate_set(record, rate, 1.0f);
}

// EF_NOT_A_FRAME_FORMAT tells the caller to try the output filter instead, while
// EF_RECORDING_FAILED means the format was the right kind but nothing could be started.
// EF_RECORDING_STARTED comes back while the playback is still to record its frames, so the file is
// not complete on return.
int32_t ef_export_image_file_f(int32_t document, int32_t window, const FM_FILE_IDENTIFIER_TYPE* file,
                               DT_DATA_DIRECTORY_TYPE_STRUCT** directory)
{
    efo_options_hndl options = ef_export_file_options_hndl_get_f(directory);
    if (!options) return EF_NOT_A_FRAME_FORMAT;
    const int32_t format = (*options)->file_format;
    if (!ef_export_format_is_frame_format_f(format)) return EF_NOT_A_FRAME_FORMAT;
    ef_export_file_class* recorder = ef_export_recorder_create_f(format);
    if (!recorder) {
        // The movie format without a movie writer (no media layer) records nothing.
        if (format == EF_FORMAT_MOVIE && !em_error_occurred_f()) return EF_NOT_A_FRAME_FORMAT;
        return EF_RECORDING_FAILED;
    }
    // The play that records must be the only one: a dance already playing in one of its
    // windows is left alone and nothing is written.
    if (dn_dance_animate_view_window_find_f(document) != -1) {
        // The recorder already exists at this point although nothing has been opened, so it has to
        // be disposed like on the later failures.
        em_error_report_with_string_resource(RSC_TEXT_DANCE_PLAYING_NOT_RECORDED);
        recorder->dispose();
        return EF_RECORDING_FAILED;
    }
    // Both the return value and the error state are checked, so a step that returns 0 but leaves
    // an error pending counts as failed. The document is set between initialize and open, and only
    // when initialize succeeded.
    const bool set_up = recorder->initialize(file, directory) == 0 && !em_error_occurred_f();
    if (set_up) recorder->document_set(document);
    if (!set_up || recorder->open() != 0 || em_error_occurred_f()) {
        recorder->dispose();
        return EF_RECORDING_FAILED;
    }
    vw_view_window_invalid_items_touch(window);
    // A camera window records with the render settings the export dialog chose.
    if (vw_view_window_kind_get_f(window) == DW_KIND_CAMERA && ef_hooks.camera_render_settings_set)
        if (DT_DATA_DIRECTORY_TYPE_STRUCT** settings = dt_data_field_hndl_get_f(directory, RST_DATA_KIND_SETTINGS))
            ef_hooks.camera_render_settings_set(window, settings);
    // The options are looked up again after the recorder and the hook have been given the
    // directory, and a record that has vanished is tolerated here. The whole screen is used only
    // for the screen size choice.
    options = ef_export_file_options_hndl_get_f(directory);
    const bool whole_screen = options && (*options)->demensions_kind == EFO_DIMENSIONS_SCREEN;
    if (!dw_dance_window_animate_start_f(window, 0, nullptr, whole_screen)) {
        recorder->dispose();
        return EF_RECORDING_FAILED;
    }
    da_animate_data_hndl_type record = dw_dance_window_animate_data_get_f(window);
    options = ef_export_file_options_hndl_get_f(directory);
    // The window is already animating here, so giving up means stopping it as well. The recorder
    // has not been attached yet and is still this function's to dispose.
    if (!record || !options) {
        recorder->dispose();
        dw_dance_window_animate_stop(window);
        return EF_RECORDING_FAILED;
    }
    // From here the playback owns the recorder and disposes it, which closes the file.
    da_dance_animate_recorder_obj_set(record, recorder);
    dc_document_window_titles_update_f(document);
    // The range goes in after the recorder is attached, as the last step of the setup. The frame
    // numbers are the record's zero-based ones.
    ef_export_recording_range_set(record, (*options)->start_frame, (*options)->end_frame, (*options)->inbetween_frames);
    return EF_RECORDING_STARTED;
}

// The window argument is ignored, so this route also serves a dance with no window. The filter
// stays loaded only for the one call, and a format without an output filter returns
// FLT_NOT_REGISTERED.
int32_t ef_export_file_f(int32_t document, int32_t, const FM_FILE_IDENTIFIER_TYPE* file,
                         DT_DATA_DIRECTORY_TYPE_STRUCT** directory)
{
    efo_options_hndl options = ef_export_file_options_hndl_get_f(directory);
    const int32_t format = options ? (*options)->file_format : 0;
    DT_DATA_HEADER_TYPE_STRUCT** filter = flt_filter_load_f(EF_FILTER_KIND_OUTPUT, format);
    if (!filter) return FLT_NOT_REGISTERED;
    // The filter receives the address of a local copy, so the caller's identifier cannot be
    // changed by it. Without a file it gets a null identifier and not a null pointer.
    FM_FILE_IDENTIFIER_TYPE destination;
    if (file) {
        destination = *file;
    } else {
        fmi_file_identifier_null_set(&destination);
    }
    const int32_t answer = exc_external_function_call_f(
        flt_filter_function_get_f(filter), EF_SELECTOR_OUTPUT, directory,
        reinterpret_cast<void*>(intptr_t(document)), &destination, nullptr, nullptr, nullptr, nullptr,
        reinterpret_cast<void*>(intptr_t(format)));
    flt_filter_unload_given_hndl(filter);
    // Only the low byte of the filter's answer counts: 256 would come back as 0 and -1 as 255.
    return int32_t(uint8_t(answer));
}

// Tries three names in turn: the remembered one, the document's name with the format's default
// extension, then the document's name with the four-character code. Without an options record the
// result is an empty string.
void ef_export_file_name_propose(int32_t document, int32_t remembered_format,
                                 DT_DATA_DIRECTORY_TYPE_STRUCT** directory, char* out)
{
    out[0] = '\0';
    efo_options_hndl options = ef_export_file_options_hndl_get_f(directory);
    if (!options) return;
    const int32_t format = (*options)->file_format;
    // A remembered name is reused only while the format is the one from before the dialog, since
    // its extension belongs to that format.
    if ((*options)->file_name[0] && format == remembered_format) {
        char name[EFO_FILE_NAME_SIZE];
        std::memcpy(name, (*options)->file_name, sizeof name);
        // The record's name is a fixed-size field, so the copy is terminated by force before it is
        // handled as a string.
        name[sizeof name - 1] = '\0';
        st_str_copy_f(out, name, ST_STRING_SIZE);
        return;
    }
    char document_name[ST_STRING_SIZE] = "";
    dc_document_name_get(document, document_name);
    char base[ST_STRING_SIZE] = "";
    fme_file_extension_remove(document_name, base, ST_STRING_SIZE);
    char extension[ST_STRING_SIZE] = "";
    if (ffr_file_format_extension_default_get_f(format, extension) && extension[0]) {
        // Extensions are accepted with or without their dot: both ".abc" and "abc" turn a dance
        // named waltz into waltz.abc.
        const char* bare = extension[0] == '.' ? extension + 1 : extension;
        st_nprintf_f(out, ST_STRING_SIZE, "%s.%s", base, bare);
        return;
    }
    char code[5];
    for (int i = 0; i < 4; ++i) code[i] = char((uint32_t(format) >> (24 - 8 * i)) & 0xFF);
    code[4] = '\0';
    // A code of "AB" followed by two blanks first gives "waltz.AB  ", and the loop below trims it
    // to "waltz.AB".
    st_nprintf_f(out, ST_STRING_SIZE, "%s.%.4s", base, code);
    // The code's trailing blanks are no part of an extension.
    for (int32_t end = int32_t(std::strlen(out)); end > 0 && out[end - 1] == ' '; --end) out[end - 1] = '\0';
}

uint8_t ef_export_file_command_function(int16_t, intptr_t, int32_t document, char mode)
{
    if (mode == CM_MODE_ENABLE) return ef_hooks.export_dialog_do ? 1 : 0;
    if (mode != CM_MODE_EXECUTE) return CM_MODE_NOT_SUPPORTED;

    bool frame_view = false;
    const int32_t window = exporting_window_find_f(document, &frame_view);
    if (window < 0) return 0;
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = ef_export_file_options_directory_get_f(document);
    efo_options_hndl options = ef_export_file_options_hndl_get_f(directory);
    if (!options) return 0;
    // Must come before the dialog opens, because the dialog shows the sizes and frame limits found
    // in this record.
    ef_export_file_options_hndl_initialize(options, document, window);
    // Taken before the dialog, which edits the record in place; afterwards the earlier format
    // could no longer be read from it.
    const int32_t remembered_format = (*options)->file_format;

    // A cancelled dialog leaves here, before the document is marked as changed.
    if (!ef_hooks.export_dialog_do || !ef_hooks.export_dialog_do(document, directory, frame_view)) return 0;
    options = ef_export_file_options_hndl_get_f(directory);
    if (!options) return 0;
    dc_document_changed_set(document);
    (*options)->frames_per_second =
        int16_t(dn_dance_frame_rate_get_f(document) * (*options)->inbetween_frames / 60);

    char proposed[ST_STRING_SIZE];
    ef_export_file_name_propose(document, remembered_format, directory, proposed);
    const int32_t format = (*options)->file_format;
    // A filter that declines the save dialog is run at once without a destination. Such an export
    // stores no file, so this path gives Export Again nothing new to repeat.
    if (!save_file_dialog_wanted_f(format)) {
        ef_export_file_f(document, window, nullptr, directory);
        return 1;
    }
    FM_FILE_IDENTIFIER_TYPE chosen;
    fmi_file_identifier_null_set(&chosen);
    chosen.file_kind = -1;
    // The export of a saved dance goes beside it by default.
    FM_FILE_IDENTIFIER_TYPE own;
    if (dc_document_file_identifier_get_f(document, &own)) fmd_default_location_set_f(&own);
    // Cancelling the save dialog ends the export only; the options confirmed in the export dialog
    // are kept.
    if (!fmd_save_file_name_get_f(&chosen, "", proposed, format)) return 1;
    chosen.file_kind = -1;
    options = ef_export_file_options_hndl_get_f(directory);
    // Only a name the user altered is remembered. An accepted proposal is not copied, so a name
    // derived from the document goes on following the document's name.
    if (options && !st_str_equal_f(chosen.file_name, proposed))
        st_str_copy_f((*options)->file_name, chosen.file_name, EFO_FILE_NAME_SIZE);
    // The stored file is what Export Again reads back later. A nonzero result means it could not
    // be stored, and nothing is exported.
    if (efo_export_file_options_file_set_e(directory, &chosen)) return 1;
    // The output filter is tried only when the format turns out not to be a frame format. A
    // recording that failed is not repeated through it.
    if (ef_export_image_file_f(document, window, &chosen, directory) == EF_NOT_A_FRAME_FORMAT)
        ef_export_file_f(document, window, &chosen, directory);
    return 1;
}

uint8_t ef_export_file_command_function_export_again(int16_t command, intptr_t, int32_t document, char mode)
{
    // Both modes run the same opening steps, so the check for a file to repeat and the resetting
    // of the menu text happen on enabling as well as on execution.
    if (mode != CM_MODE_ENABLE && mode != CM_MODE_EXECUTE) return CM_MODE_NOT_SUPPORTED;
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = ef_export_file_options_directory_get_f(document);
    if (!directory) return 0;
    if (!g_export_again_initial_saved) {
        cm_command_string_get_f(command, g_export_again_initial_text, 0);
        g_export_again_initial_saved = true;
    }
    FM_FILE_IDENTIFIER_TYPE file;
    // With no earlier export the command is disabled and its menu text returns to the captured
    // one, which removes a file name left there by another document.
    if (!efo_export_file_options_file_get_f(directory, &file)) {
        cm_command_string_set(command, g_export_again_initial_text);
        return 0;
    }
    if (mode == CM_MODE_ENABLE) {
        char format[ST_STRING_SIZE];
        char text[ST_STRING_SIZE];
        // If the text resource cannot be read the menu keeps its present wording, but the command
        // is still enabled.
        if (st_format_string_get_f(format, EF_TEXT_EXPORT_AGAIN_MENU, "string")) {
            st_nprintf_f(text, ST_STRING_SIZE, format, file.file_name);
            cm_command_string_set(command, text);
        }
        return 1;
    }

    bool frame_view = false;
    const int32_t window = exporting_window_find_f(document, &frame_view);
    efo_options_hndl options = ef_export_file_options_hndl_get_f(directory);
    if (!options) return 1;
    // Sizes and limits are refreshed as for a first export, though no dialog follows. The window
    // may be -1 here, because a format written by an output filter needs none.
    ef_export_file_options_hndl_initialize(options, document, window);
    const int32_t format = (*options)->file_format;
    // With a stage or camera window, recording is tried first and the output filter is the
    // fallback. Without one, a frame format stops with an error and every other format goes
    // straight to the output filter.
    if (frame_view) {
        if (ef_export_image_file_f(document, window, &file, directory) != EF_NOT_A_FRAME_FORMAT) return 1;
    } else if (ef_export_format_is_frame_format_f(format)) {
        // Recording pictures needs a window that draws them: say so rather than
        // doing nothing.
        char name[ST_STRING_SIZE];
        format_name_get(format, name);
        em_error_report_with_string_resource(EF_TEXT_EXPORT_NEEDS_VIEW, name);
        return 1;
    }
    ef_export_file_f(document, window, &file, directory);
    return 1;
}

uint8_t ef_export_file_convert_command_function(int16_t, intptr_t, int32_t, char mode)
{
    if (mode == CM_MODE_ENABLE) return ef_hooks.convert_dialog_do ? 1 : 0;
    if (mode != CM_MODE_EXECUTE) return CM_MODE_NOT_SUPPORTED;

    FM_FILE_IDENTIFIER_TYPE front_file;
    // Stays null unless there is a dance that has been saved under a file name, so the dialog gets
    // either a usable file or none.
    const FM_FILE_IDENTIFIER_TYPE* front = nullptr;
    const int32_t dance = front_dance_get_f();
    if (dance >= 0 && dc_document_file_identifier_get_f(dance, &front_file) && front_file.file_name[0])
        front = &front_file;

    DT_DATA_DIRECTORY_TYPE_STRUCT** settings = convert_settings_get_f();
    if (!settings) return 0;

    // The native format is offered as a destination only while the dialog is open. It is
    // unregistered before the answer is examined, so cancelling removes it too.
    if (ef_hooks.native_output_filter_register) ef_hooks.native_output_filter_register();
    const bool confirmed = ef_hooks.convert_dialog_do && ef_hooks.convert_dialog_do(front, settings);
    if (ef_hooks.native_output_filter_register) flt_filter_unregister(EF_FILTER_KIND_OUTPUT, EF_FORMAT_NATIVE);
    if (!confirmed) return 1;

    // Looked up again by kind after the dialog, instead of relying on the handle from before it.
    settings = pf_preferences_hndl_get_f(EFO_CONVERT_DIRECTORY_KIND);
    if (!settings) return 0;
    FM_FILE_IDENTIFIER_TYPE source, destination, log, model;
    // All four identifiers start as null, because a path missing from the settings leaves its
    // lookup without a result and the source and destination are passed on regardless.
    fmi_file_identifier_null_set(&source);
    fmi_file_identifier_null_set(&destination);
    fmi_file_identifier_null_set(&log);
    fmi_file_identifier_null_set(&model);
    fpd_file_path_directory_file_id_get_f(settings, int32_t(fourcc("CNVS")), &source);
    fpd_file_path_directory_file_id_get_f(settings, int32_t(fourcc("CNVD")), &destination);
    // A log needs both its flag, variable 0, and a stored path; if either is missing the batch
    // gets a null pointer. The mapping model is handled the same way with variable 1.
    const bool with_log = dtv_data_variable_char_get_f(settings, 0, 0) != 0 &&
                          fpd_file_path_directory_file_id_get_f(settings, int32_t(fourcc("CNVL")), &log);
    const bool with_model = dtv_data_variable_char_get_f(settings, 1, 0) != 0 &&
                            fpd_file_path_directory_file_id_get_f(settings, int32_t(fourcc("CNVM")), &model);
    const int32_t source_format = dtv_data_variable_long_get_f(settings, 4, EF_FORMAT_NATIVE);
    const bool include_subfolders = dtv_data_variable_char_get_f(settings, 2, 0) != 0;
    efo_options_hndl options = ef_export_file_options_hndl_get_f(settings);
    // Without an options record the destination format is 0, which the batch takes as the native
    // format.
    const int32_t destination_format = options ? (*options)->file_format : 0;

    char title[ST_STRING_SIZE] = "";
    st_string_get_f(title, EF_TEXT_CONVERT_PROGRESS_TITLE);
    // Zero means the status window opened. The conversion runs either way, and the window is
    // closed only if it was opened here.
    const bool status_open = stw_status_initialize_e(title, 1) == 0;
    if (ef_hooks.convert_directory_files)
        ef_hooks.convert_directory_files(&source, source_format, &destination, destination_format, settings,
                                         include_subfolders, with_log ? &log : nullptr, with_model ? &model : nullptr);
    if (status_open) stw_status_end();
    return 1;
}

void ef_export_commands_install()
{
    // The option record types are registered ahead of the commands that create and read such
    // records.
    efo_export_file_options_types_register();
    ct_command_function_install_f("ef_export_file_command_function", ef_export_file_command_function);
    ct_command_function_install_f("ef_export_file_command_function_export_again",
                                  ef_export_file_command_function_export_again);
    ct_command_function_install_f("ef_export_file_convert_command_function", ef_export_file_convert_command_function);
}

void ef_test_reset()
{
    g_export_again_initial_text[0] = '\0';
    g_export_again_initial_saved = false;
    // This also drops the dialog hook set by edc_export_dialog_install, so the export command
    // stays disabled until the hooks are installed again.
    ef_hooks = ef_hooks_type{};
}

// ef_export_recorder_create_f returns null for a format without a registered recorder, so
// recording depends on these registrations having run.
void ef_recorder_formats_register()
{
    qm_movie_format_register(pl::media_version());
    ime_image_export_filter_register();
}

void ef_import_export_install()
{
    ef_export_commands_install();
    // Recorder formats are not registered here. The filter code receives the function and calls it
    // through the hook.
    flt_hooks.recorder_formats_register = ef_recorder_formats_register;
    edc_export_dialog_install();
    pdm_panel_hooks_install();
    pdc_preferences_dialog_install();
}
