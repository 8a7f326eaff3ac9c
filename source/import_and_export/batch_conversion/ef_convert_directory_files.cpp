// The batch conversion engine: the driver, the walk of the folders, the conversion of
// one file, the carrying over onto a mapping model and the log.
#include "ef_convert_directory_files.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "amf_animation_file.h"
#include "anm_animation_api.h"
#include "dc_documents.h"
#include "dec_dance_edit_commands.h"
#include "dep_dance_edit_paste.h"
#include "dm_dialog_mgr.h"
#include "dn_dance.h"
#include "ef_export_file.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "fp_file_path.h"
#include "stw_status_window.h"

// Errors logged in the current batch. ef_convert_directory_files_f sets it to 0 before the walk,
// ef_error_log adds one per logged error, and the closing lines and the final error report read
// it, so it still holds the last batch's total after the return.
int32_t ef_error_count = 0;
// Asked by target_may_be_written before an existing target is overwritten. It can be pointed at
// another function; when null, existing targets are skipped without a question.
int16_t (*ef_convert_replace_ask)(const char* target_name) = ef_convert_replace_alert_do_f;

namespace {

// As a source format this stands for every readable format, see source_format_accepts; ordinary
// formats are compared for equality.
constexpr int32_t kAllFormats = int32_t(fourcc("****"));
constexpr int32_t kFilePathKind = 26;
constexpr int16_t kLogAction = 2, kModelAction = 1;
constexpr int16_t kJointMapModeDefault = 3;
// Reported when a read gives no document and no error of its own, so that the failure still
// reaches the log and the count.
constexpr int32_t kNothingRead = 6;
constexpr int16_t kOpenReadWrite = 0, kFromEnd = 2;

// What one batch keeps between its files.
struct batch_state {
    int32_t destination_format = EF_FORMAT_NATIVE;
    // Set once the user answers with EF_REPLACE_ALL; from then on existing targets are overwritten
    // without asking, until the next batch starts.
    bool replace_all = false;
    // The folders walked so far, by (device, inode): a folder met again through a link
    // loop or a second path is not walked twice.
    std::set<std::pair<dev_t, ino_t>> walked;
};
// Shared by the walk and the conversion of each file, and replaced as a whole at the start of a
// batch. Two batches can therefore not run interleaved.
batch_state g_batch;

// Gives an empty string for a null file, and the bare file name when no full path can be made.
std::string path_of(const FM_FILE_IDENTIFIER_TYPE* file)
{
    char path[4096] = "";
    if (!file || !fm_file_identifier_path_get_f(file, path, int32_t(sizeof path))) return file ? file->file_name : "";
    return path;
}

// Compares device and inode, not text, and stat follows symbolic links, so two spellings of a path
// or a link and its target count as the same item. False when either cannot be examined, for
// example a destination folder that does not exist yet.
bool same_item(const FM_FILE_IDENTIFIER_TYPE* a, const FM_FILE_IDENTIFIER_TYPE* b)
{
    struct stat sa {}, sb {};
    if (::stat(path_of(a).c_str(), &sa) != 0 || ::stat(path_of(b).c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool user_cancelled()
{
    return em_user_cancelled_f();
}

// Appends the bytes to the log: opened for reading and writing, at its end, closed again.
void log_append(const FM_FILE_IDENTIFIER_TYPE* log, const std::string& text)
{
    // A null log means that logging is off. A log that cannot be opened drops the text silently;
    // the logging functions that call this clear the error afterwards.
    if (!log) return;
    const int32_t reference = fm_file_open_f(log, kOpenReadWrite);
    if (reference < 0) return;
    // A nonzero result is a failure to reach the end; writing then would land on earlier entries,
    // so the text is dropped. The file is closed either way.
    if (!fm_file_position_set_e(reference, 0, kFromEnd))
        fm_file_write_f(reference, text.data(), int32_t(text.size()));
    fm_file_close(reference);
}

// The target's name: the source's name without its extension and the destination
// format's default extension; a format without one gives the name and a point.
std::string target_name_make(const FM_FILE_IDENTIFIER_TYPE* source, int32_t format)
{
    // With a default extension of xyz or .xyz, walk.abc becomes walk.xyz. Since the old extension
    // is dropped, walk.abc and walk.def in one folder lead to the same target, and the second one
    // goes through the replace question.
    char base[256] = "";
    fme_file_extension_remove(source->file_name, base, int16_t(sizeof base));
    char extension[FM_EXTENSION_SIZE + 1] = "";
    if (!ffr_file_format_extension_default_get_f(format, extension) || !extension[0]) return std::string(base) + ".";
    if (extension[0] == '.') return std::string(base) + extension;
    return std::string(base) + "." + extension;
}

// With one chosen format the file's own format must equal it. With the all-formats value a native
// file passes at once, and any other file must be recognised by an animation-import filter.
bool source_format_accepts(const FM_FILE_IDENTIFIER_TYPE* file, int32_t source_format)
{
    const int32_t format = ffr_file_format_get_f(file);
    if (source_format != kAllFormats) return format == source_format;
    return format == EF_FORMAT_NATIVE || flt_filter_kind_file_check_f(file, AMF_FILTER_KIND_ANIMATION_IMPORT);
}

// Reads the file as a dance: a dance document opened without windows, else anything the
// animation-import filters read (with figures and animation, without dialogs). -1 when
// nothing was read.
int32_t dance_read_f(const FM_FILE_IDENTIFIER_TYPE* file, bool figures_only)
{
    int32_t document = -1;
    {
        // The native open is only a first try. The error count from before it is put back if it
        // gives no dance, so its failure is not taken for a failure of the whole read.
        const int16_t errors = em_error_count_get_f();
        document = dc_document_open_without_windows_f(file, DC_OPEN_READ_WRITE);
        // A document of another kind opens without trouble but cannot be converted; it is disposed
        // of here and the filters get their turn.
        if (document >= 0 && dc_document_kind_get_f(document) != DC_DOCUMENT_KIND_DANCE) {
            dc_document_dispose(document);
            document = -1;
        }
        if (document < 0) em_error_count_set(errors);
    }
    if (document >= 0) return document;
    // Errors pending after this point come from the filter read alone. figures_only matters only
    // on this path; a native dance is opened whole.
    em_error_reset();
    return amf_animation_file_read_using_filter_extended_f(file, 1, figures_only ? 0 : 1, 1, nullptr);
}

// Whether the walk should stop: a pending cancel stays; any other error is cleared.
bool cancel_pending_or_clear()
{
    if (!em_error_occurred_f()) return false;
    if (user_cancelled()) return true;
    em_error_reset();
    return false;
}

// Skips an existing target unless the user lets it be replaced; a target that is the
// source itself is never written. True when the file is to be written.
bool target_may_be_written(const FM_FILE_IDENTIFIER_TYPE* source, const FM_FILE_IDENTIFIER_TYPE* target,
                           const FM_FILE_IDENTIFIER_TYPE* log)
{
    // Nothing to overwrite, so no question is asked. The reset drops any error the existence check
    // left behind, which the caller would otherwise count against this file.
    if (!fm_file_exists_f(target)) {
        em_error_reset();
        return true;
    }
    bool write = false;
    // This test comes before replace_all, so even an earlier answer to replace everything cannot
    // make a file overwrite its own source. In that case the user is not asked and the file is
    // logged as skipped.
    if (!same_item(source, target)) {
        if (g_batch.replace_all) return true;
        const int16_t answer =
            ef_convert_replace_ask ? ef_convert_replace_ask(target->file_name) : int16_t(EF_REPLACE_SKIP);
        if (answer == EF_REPLACE_ALL) g_batch.replace_all = true;
        write = answer == EF_REPLACE || answer == EF_REPLACE_ALL;
    }
    if (!write) {
        ef_file_message_log(log, source, "\rSkipped");
        ef_file_message_log(log, target, "Existing file kept");
    }
    return write;
}

} // namespace

int16_t ef_convert_replace_alert_do_f(const char* target_name)
{
    // Without a user to ask, existing files are kept.
    if (!dm_confirm_with_user_get_f() || !dm_interaction_with_user_allowed_f()) return EF_REPLACE_SKIP;
    dm_parameter_text_set(target_name, nullptr, nullptr, nullptr);
    const int16_t answer = dm_caution_alert_do_f(EF_ALERT_CONVERT_REPLACE);
    // Any answer other than the two replacing ones counts as a skip, so callers see just three
    // values.
    return answer == EF_REPLACE || answer == EF_REPLACE_ALL ? answer : int16_t(EF_REPLACE_SKIP);
}

// Writes one entry and then clears the pending error, with or without a log. Callers must
// therefore deal with an error, or note a cancel, before calling this.
void ef_file_message_log(const FM_FILE_IDENTIFIER_TYPE* log, const FM_FILE_IDENTIFIER_TYPE* file, const char* text)
{
    if (log) {
        // The log is read on Linux: its lines end with a line feed.
        std::string entry = text;
        // For the text "\rReading" and the file /d/a.abc the entry becomes an empty line,
        // "Reading:" and "/d/a.abc" on lines of their own. With a null file the text is written
        // alone.
        if (file) entry += ":\r" + path_of(file) + "\r";
        for (char& c : entry)
            if (c == '\r') c = '\n';
        log_append(log, entry);
    }
    em_error_reset();
}

void ef_error_log(const FM_FILE_IDENTIFIER_TYPE* log)
{
    // Counted even when there is no log, because the final report and the status text depend on
    // the total.
    ++ef_error_count;
    char total[64];
    std::snprintf(total, sizeof total, "Total Errors: %ld ", long(ef_error_count));
    if (log) {
        char message[256] = "";
        // The message has to be fetched before the reset, which clears the error it describes.
        em_error_message_get(message, int16_t(sizeof message));
        em_error_reset();
        log_append(log, std::string("***ERROR:\n") + message + "\n");
    }
    // Clears the error when there is no log, and whatever the append left when there is one. The
    // walk stops at a pending error, so this is what lets the batch go on to the next file.
    em_error_reset();
    stw_status_action_name_set_e(total);
}

// Returns a new document that the caller must dispose of, or -1. The paste works on duplicates, so
// the dance and the model passed in are not pasted into and the same model can serve the next
// file.
int32_t ef_dance_duplicate_to_different_models_f(int32_t dance, int32_t model, psp_paste_param_dir_type** parameters,
                                                 int16_t joint_map_mode)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** dance_selection = dn_dance_selection_create_f();
    DS_DANCE_SELECTION_TYPE_STRUCT** model_selection = dn_dance_selection_create_f();
    auto selections_dispose = [&] {
        if (dance_selection) dn_dance_selection_dispose(dance_selection);
        if (model_selection) dn_dance_selection_dispose(model_selection);
    };
    // The selections cover all dancers from frame 0 to the frame count. The select calls return
    // nonzero on failure, and the null tests come first so that no call gets a null selection.
    if (!dance_selection || !model_selection ||
        dn_dance_select_all_dancers_e(dance_selection, dance, 0, dn_dance_number_of_frames_get_f(dance)) ||
        dn_dance_select_all_dancers_e(model_selection, model, 0, dn_dance_number_of_frames_get_f(model))) {
        selections_dispose();
        return -1;
    }
    // A false result is treated as the user cancelling the joint maps. It is reported as a cancel,
    // so ef_convert_file_f does not log it as an error and the walk stops.
    if (!dnc_joint_maps_get_f(model, model_selection, dance, dance_selection, joint_map_mode, parameters)) {
        selections_dispose();
        em_error_report(EM_ERROR_USER_CANCELLED, EM_CLASS_ERROR_MGR);
        return -1;
    }
    const int32_t new_model = dc_document_duplicate_f(model);
    // The dance is duplicated only if the model was, so on failure at most the model's copy is
    // left to dispose of.
    const int32_t new_dance = new_model >= 0 ? dc_document_duplicate_f(dance) : -1;
    if (new_model < 0 || new_dance < 0) {
        if (new_model >= 0) dc_document_dispose(new_model);
        selections_dispose();
        return -1;
    }
    // The selections were made on the originals and are used here with their duplicates. Success
    // is judged by the pending error below, after the helper documents are gone.
    dep_dance_edit_paste_f(new_model, model_selection, new_dance, dance_selection, parameters);
    selections_dispose();
    dc_document_dispose(new_dance);
    if (em_error_occurred_f()) {
        dc_document_dispose(new_model);
        return -1;
    }
    return new_model;
}

// Returns 0 for an invisible source or a cancel noticed before writing, otherwise 1, also for a
// skipped file or one whose conversion failed. Errors are logged and cleared here; a cancel stays
// pending for the walk.
char ef_convert_file_f(const FM_FILE_IDENTIFIER_TYPE* source, const FM_FILE_IDENTIFIER_TYPE* target,
                       DT_DATA_DIRECTORY_TYPE_STRUCT** settings, const FM_FILE_IDENTIFIER_TYPE* log, int32_t model)
{
    if (!fm_file_visable_get_f(source)) return 0;
    stw_status_job_type_name_set_e("Reading");
    stw_status_job_object_name_set_e(source->file_name);
    if (user_cancelled()) return 0;
    // Asked before reading, so a file the user wants to keep costs no read.
    if (!target_may_be_written(source, target, log)) return 1;

    const bool show_steps = dtv_data_variable_char_get_f(settings, EF_CONVERT_VARIABLE_SHOW_STEPS, 0) != 0;
    // The status mode is set to 0 around the read and the write when steps are not to be shown.
    // The saved mode must be put back on every way out after that.
    const int16_t mode = int16_t(stw_status_mode);
    if (!show_steps) stw_status_mode_set(0);
    ef_file_message_log(log, source, "\rReading");
    const int32_t document = dance_read_f(source, false);
    stw_status_mode_set(mode);

    if (user_cancelled()) {
        if (document >= 0) dc_document_dispose(document);
        return 0;
    }
    if (document < 0 && !em_error_occurred_f()) em_error_report(kNothingRead, EM_CLASS_DOCUMENT);
    // A read can give a document and an error together. The error is then logged and counted, and
    // the conversion still goes on with the document.
    if (em_error_occurred_f()) ef_error_log(log);
    if (document < 0) return 1;

    stw_status_job_type_name_set_e("Writing");
    stw_status_job_object_name_set_e(target->file_name);
    if (user_cancelled()) {
        dc_document_dispose(document);
        return 0;
    }
    ef_file_message_log(log, target, "Writing");
    if (!show_steps) stw_status_mode_set(0);
    if (model < 0) {
        anm_animation_save_as_f(document, target, g_batch.destination_format, settings);
    } else {
        // An existing parameter record with id 0 is preferred; the field lookup is tried only when
        // none is found.
        psp_paste_param_dir_type** parameters = reinterpret_cast<psp_paste_param_dir_type**>(
            dt_data_element_hndl_find_f(settings, PSP_DATA_KIND_PARAM_DIR, 0));
        if (!parameters)
            parameters = reinterpret_cast<psp_paste_param_dir_type**>(
                dt_data_field_hndl_get_q_f(settings, PSP_DATA_KIND_PARAM_DIR));
        const int16_t joint_map_mode = int16_t(
            dtv_data_variable_long_get_f(settings, EF_CONVERT_VARIABLE_JOINT_MAP_MODE, kJointMapModeDefault));
        const int32_t carried = ef_dance_duplicate_to_different_models_f(document, model, parameters, joint_map_mode);
        if (carried >= 0) {
            anm_animation_save_as_f(carried, target, g_batch.destination_format, settings);
            dc_document_dispose(carried);
        } else if (em_error_occurred_f() && !user_cancelled()) {
            // Logging clears the error, so the check after the status mode is restored does not
            // count the same failure twice.
            ef_error_log(log);
        }
    }
    stw_status_mode_set(mode);
    if (em_error_occurred_f() && !user_cancelled()) ef_error_log(log);
    dc_document_dispose(document);
    return 1;
}

// Handles one file, or a folder depth first by calling itself with the matching subfolder of the
// destination. Returns 0 only when a destination folder cannot be created or a folder cannot be
// identified; files that fail to convert still give 1.
char ef_convert_directory_files_recusive_f(const FM_FILE_IDENTIFIER_TYPE* source, int32_t source_format,
                                           const FM_FILE_IDENTIFIER_TYPE* destination, int32_t destination_format,
                                           DT_DATA_DIRECTORY_TYPE_STRUCT** settings, bool include_subfolders,
                                           const FM_FILE_IDENTIFIER_TYPE* log, int32_t model,
                                           const FM_FILE_IDENTIFIER_TYPE* top_destination)
{
    if (!dir_directory_file_identifier_f(source)) {
        // One file: into the destination folder under its converted name, or as the
        // destination itself.
        FM_FILE_IDENTIFIER_TYPE target = *destination;
        DIR_DIRECTORY_IDENTIFIER_TYPE folder;
        // An existing folder as destination takes the file under its converted name. Any other
        // destination is used as the target file itself.
        if (dir_file_exists_f(destination) && dir_directory_file_identifier_f(destination) &&
            dir_file_to_directory_identifier_f(destination, &folder)) {
            const std::string name = target_name_make(source, destination_format);
            if (!dir_directory_child_file_identifier_get_f(&folder, name.c_str(), &target)) {
                ef_error_log(log);
                return 1;
            }
        }
        ef_convert_file_f(source, &target, settings, log, model);
        return 1;
    }

    const bool in_place = same_item(source, destination);
    // Keeps the batch from reading its own output. Converting /a into /a/out meets /a/out as a
    // subfolder of /a and leaves it out. When the chosen folders are the same, in_place is true
    // and the walk goes on.
    if (!in_place && same_item(source, top_destination)) return 1;
    struct stat info {};
    // insert gives false in second when the folder was already there, which ends this branch. A
    // folder that cannot be examined is not recorded and is walked anyway.
    if (::stat(path_of(source).c_str(), &info) == 0 && !g_batch.walked.insert({info.st_dev, info.st_ino}).second)
        return 1;
    // Created before the items are looked at, so a source folder without convertible files still
    // gets its counterpart.
    if (!dir_file_exists_f(destination) && !dir_directory_create_f(destination)) return 0;
    DIR_DIRECTORY_IDENTIFIER_TYPE source_folder, destination_folder;
    if (!dir_file_to_directory_identifier_f(source, &source_folder) ||
        !dir_file_to_directory_identifier_f(destination, &destination_folder))
        return 0;

    // The folder's items as they are before anything is written into it (a conversion
    // in place adds files to the folder being read).
    std::vector<FM_FILE_IDENTIFIER_TYPE> items;
    int32_t search = 0;
    for (FM_FILE_IDENTIFIER_TYPE item; dir_file_next_get_f(&source_folder, &search, nullptr, &item);)
        items.push_back(item);
    dir_directory_search_ref_dispose(search);
    // An error left by the listing would otherwise stop the loop below at its first item.
    em_error_reset();

    for (const FM_FILE_IDENTIFIER_TYPE& item : items) {
        if (!fm_file_visable_get_f(&item)) continue;
        struct stat link {};
        const std::string item_path = path_of(&item);
        // lstat looks at the link itself where stat would follow it. Only folders are refused for
        // being links; a linked file is converted like any other.
        const bool symbolic = ::lstat(item_path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
        if (dir_directory_file_identifier_f(&item)) {
            // Folders reached through a symbolic link are never walked.
            if (!include_subfolders || symbolic) continue;
            FM_FILE_IDENTIFIER_TYPE sub_destination;
            if (!dir_directory_child_file_identifier_get_f(&destination_folder, item.file_name, &sub_destination)) {
                if (cancel_pending_or_clear()) break;
                continue;
            }
            ef_convert_directory_files_recusive_f(&item, source_format, &sub_destination, destination_format, settings,
                                                  include_subfolders, log, model, top_destination);
        } else {
            if (!source_format_accepts(&item, source_format)) continue;
            const std::string name = target_name_make(&item, destination_format);
            FM_FILE_IDENTIFIER_TYPE target;
            const bool named = dir_directory_child_file_identifier_get_f(&destination_folder, name.c_str(), &target);
            // When a folder is converted in place, files already in the destination format are
            // left alone, which includes the results of an earlier run.
            if (in_place && ffr_file_format_get_f(&item) == destination_format) continue;
            if (!named || em_error_occurred_f()) {
                if (cancel_pending_or_clear()) break;
                continue;
            }
            ef_convert_file_f(&item, &target, settings, log, model);
        }
        // Ordinary conversion errors have been logged and cleared by now, so what is still
        // pending, such as a cancel, ends this folder. It stays pending, and so ends the folders
        // above it too.
        if (em_error_occurred_f()) break;
    }
    return 1;
}

// Runs a whole batch: settings, log, mapping model, walk, closing lines, in that order. Returns 0
// when the preparation fails or the walk cannot start in the top folders, otherwise 1, even if
// files failed or the user cancelled.
char ef_convert_directory_files_f(const FM_FILE_IDENTIFIER_TYPE* source, int32_t source_format,
                                  const FM_FILE_IDENTIFIER_TYPE* destination, int32_t destination_format,
                                  DT_DATA_DIRECTORY_TYPE_STRUCT** settings, bool include_subfolders,
                                  const FM_FILE_IDENTIFIER_TYPE* log, const FM_FILE_IDENTIFIER_TYPE* model_file)
{
    {
        // A settings record that keeps its variables in the small form (as the Convert
        // command makes it) cannot take keys this large: the filters then find none of
        // the three, and the batch goes on all the same.
        em_error_count_guard keep;
        dtv_data_variable_long_set_f(settings, int32_t(fourcc("FLRA")), 0);
        dtv_data_variable_long_set_f(settings, int32_t(fourcc("FLDS")), 1);
        dtv_data_variable_long_set_f(settings, int32_t(fourcc("FLJS")), 1);
    }
    if (log) {
        // Only this batch's log is named: earlier ones would pile up in the preferences.
        for (int32_t i = dt_data_element_count_get_f(settings) - 1; i >= 0; --i) {
            // Going from the last element to the first keeps the indices still to come valid. With
            // five elements and the old log path at 3, deleting it moves element 4 to 3, which has
            // already been seen.
            DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(settings, i);
            if (child && dt_data_kind_get_f(child) == kFilePathKind && dt_data_id_get_f(child) == EF_CONVERT_LOG_PATH_ID)
                dt_data_element_delete_e(settings, i);
        }
        fp_file_path_hndl path = fp_file_path_create_f();
        if (!path) return 0;
        DT_DATA_HEADER_TYPE_STRUCT** record = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(path);
        if (fp_file_path_set_e(path, log)) {
            dt_data_dispose(record);
            return 0;
        }
        dt_data_id_set(record, EF_CONVERT_LOG_PATH_ID);
        // Only the failing branch disposes of the record; after a successful insert it is left to
        // the settings.
        if (dt_data_element_hndl_insert_e(settings, record, -1)) {
            dt_data_dispose(record);
            return 0;
        }
    }
    // Without this, folders walked by the previous batch would be passed over and its replace-all
    // answer would still hold.
    g_batch = batch_state{};
    // A destination format of 0 means the native one. The walk is given this stored value, so the
    // target names and the written format agree.
    g_batch.destination_format = destination_format == 0 ? EF_FORMAT_NATIVE : destination_format;
    ef_error_count = 0;

    if (log) {
        // Each batch starts with an empty log. There may be no old one to delete, so that error is
        // cleared before the creation, whose failure does end the batch.
        fm_file_delete_e(log);
        em_error_reset();
        if (fm_file_create_e(log)) {
            em_error_action_set(kLogAction);
            em_error_action_object_set(log->file_name);
            return 0;
        }
        fm_file_type_and_creator_set_e(log, int32_t(fourcc("TEXT")), int32_t(fourcc("****")));
        em_error_reset();
    }

    int32_t model = -1;
    if (model_file) {
        ef_file_message_log(log, model_file, "Reading Mapping Model File");
        model = dance_read_f(model_file, true);
        // A model without a figure gives the dances nothing to be carried onto, so it is refused
        // before any file is touched.
        if (model >= 0 && anm_animation_figure_count_get_f(model) < 1) {
            dc_document_dispose(model);
            model = -1;
            em_error_report_with_string("Must contain a figure");
        }
        if (model < 0) {
            if (!em_error_occurred_f()) em_error_report(kNothingRead, EM_CLASS_DOCUMENT);
            // ef_error_log adds one to the count, but a model that cannot be read is not a
            // conversion error, so the old count is put back. The message is copied first because
            // logging clears it, and is then reported again.
            const int32_t count = ef_error_count;
            // The log gets the reason; the error stays for the main loop to show.
            char message[256] = "";
            em_error_message_get(message, int16_t(sizeof message));
            ef_error_log(log);
            ef_error_count = count;
            em_error_report_with_string("%s", message);
            em_error_action_set(kModelAction);
            em_error_action_object_set(model_file->file_name);
            return 0;
        }
    }

    const char walked = ef_convert_directory_files_recusive_f(source, source_format, destination,
                                                               g_batch.destination_format, settings,
                                                               include_subfolders, log, model, destination);
    // A cancel stays pending for the main loop; the closing lines are written all the same.
    const bool cancelled = user_cancelled();
    em_error_reset();

    if (model >= 0) {
        // The model may have gained joint maps; a save that fails counts as an error.
        if (dtv_data_variable_char_get_f(settings, EF_CONVERT_VARIABLE_SAVE_MODEL, 0) &&
            dc_document_save_existing_e(model))
            ef_error_log(log);
        // The model stays open for all files of the batch and is released here, whether it was
        // saved or not.
        dc_document_dispose(model);
        em_error_reset();
    }
    char closing[160];
    // With two errors the last line reads "2 Errors occurred, search file for ***ERROR"; the
    // marker is the one ef_error_log writes before each message.
    std::snprintf(closing, sizeof closing, "\rConversion Finished\r%ld Errors occurred%s", long(ef_error_count),
                  ef_error_count ? ", search file for ***ERROR" : "");
    ef_file_message_log(log, nullptr, closing);

    // Reported only now because writing the closing lines clears pending errors. The cancel comes
    // before the summary of counted errors.
    if (cancelled) em_error_report(EM_ERROR_USER_CANCELLED, EM_CLASS_ERROR_MGR);
    if (ef_error_count) {
        if (log)
            em_error_report_with_string("%ld errors occurred during conversion. Check %s for details",
                                        long(ef_error_count), log->file_name);
        else
            em_error_report_with_string("%ld errors occurred during conversion", long(ef_error_count));
    }
    return walked;
}
