/*
 * Runs the modal dialog in which a batch conversion is set up: source and destination with their
 * formats, an optional mapping model and an optional log. Most choices are written to the settings
 * directory as soon as they are made, and values_show reads them back to fill, show and hide the
 * items. Before the base class stores its values, the needed paths are checked for existence. The
 * conversion is not done by the dialog: the install function at the end puts the dialog, the batch
 * routine and the native output registration into ef_hooks.
 */
#include "cvd_convert_dialog.h"

#include <cstdio>
#include <string>

#include "amf_animation_file.h"
#include "anm_animation_api.h"
#include "bdv_border_view.h"
#include "bof_output_filters.h"
#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "di_dialogs.h"
#include "dn_dance.h"
#include "ds_dance_selection.h"
#include "dvd_folder_chooser.h"
#include "ef_convert_directory_files.h"
#include "ef_export_file.h"
#include "efo_export_file_options.h"
#include "em_error_mgr.h"
#include "fc_file_commands.h"
#include "flt_filters.h"
#include "fmd_file_dialogs.h"
#include "fp_file_path.h"
#include "fpc_filter_panel.h"
#include "psd_paste_special_dialog.h"
#include "psp_paste_params.h"
#include "st_strings.h"

namespace {

// Stands for "no particular source format". It is what gets stored when the selected row has no
// filter behind it, and it is the default when nothing has been stored yet.
constexpr int32_t kAllFormats = int32_t(fourcc("****"));
constexpr int32_t kLogFormat = int32_t(fourcc(".log"));
constexpr int32_t kFilterKindOutput = 1, kFilterKindAnimationImport = 4;
constexpr int32_t kTitleSize = 257;
// The frames create_e makes ahead of the other items. A frame added to the template belongs both
// here and among the border cases of item_create_f.
constexpr int16_t kBorderItems[] = {CVD_ITEM_SOURCE_BORDER, CVD_ITEM_DESTINATION_BORDER, CVD_ITEM_MODEL_BORDER,
                                    CVD_ITEM_LOG_BORDER};

std::string text_of(int32_t id)
{
    char text[ST_STRING_SIZE] = "";
    st_string_get_f(text, id);
    return text;
}

// The identifier is cleared first, so a caller that goes on after a false answer does not work
// with leftover stack contents. Null settings also answer false.
bool path_get(DT_DATA_DIRECTORY_TYPE_STRUCT** settings, int32_t key, FM_FILE_IDENTIFIER_TYPE* file)
{
    fmi_file_identifier_null_set(file);
    return settings && fpd_file_path_directory_file_id_get_f(settings, key, file);
}

// The mapping model read as an animation with its figures (no windows); -1 when unreadable.
int32_t model_read_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    // The file is first tried as a document of the program. One that opens but is not a dance is
    // closed again, and the file then goes to the import filters. The caller owns the document
    // returned and has to dispose of it.
    const int32_t document = dc_document_open_without_windows_f(file, DC_OPEN_READ_ONLY);
    if (document >= 0 && dc_document_kind_get_f(document) == DC_DOCUMENT_KIND_DANCE) return document;
    if (document >= 0) dc_document_dispose(document);
    // Clears what the first attempt may have left, so that it is not mistaken for a failure of the
    // import that follows.
    em_error_reset();
    return amf_animation_file_read_using_filter_extended_f(file, 1, 0, 1, nullptr);
}

} // namespace

cvd_convert_dialog_class::~cvd_convert_dialog_class() = default;

DT_DATA_DIRECTORY_TYPE_STRUCT** cvd_convert_dialog_class::settings_get_f() const
{
    return filter_globals_get_f();
}

cvd_convert_dialog_class* cvd_convert_dialog_class::open_f(const FM_FILE_IDENTIFIER_TYPE* front_file,
                                                           DT_DATA_DIRECTORY_TYPE_STRUCT** settings)
{
    auto* dialog = new cvd_convert_dialog_class;
    // The file is copied into the dialog before the init call, because that call is given a
    // pointer to the member and not to the caller's identifier.
    if (front_file && front_file->file_name[0]) {
        dialog->front_file_ = *front_file;
        dialog->has_front_file_ = true;
    }
    char title[ST_STRING_SIZE] = "";
    cm_command_name_get_f(EF_COMMAND_CONVERT, title);
    if (dialog->filter_dialog_init_e(CVD_WINDOW_KIND, DIC_MOVABLE_MODAL_DEFINITION, title, CVD_TEMPLATE, settings,
                                     CVD_ITEM_DESTINATION_FORMATS, CVD_ITEM_DESTINATION_PANEL, -1, 0, -1,
                                     dialog->has_front_file_ ? &dialog->front_file_ : nullptr, 0) == -1)
        return nullptr;
    // The rows must be in the list before a default can be selected among them. Without export
    // options, 0 is passed as the wanted format.
    dialog->format_add(kFilterKindOutput, EF_FORMAT_NATIVE);
    dialog->kind_add(kFilterKindOutput);
    efo_options_hndl options = ef_export_file_options_hndl_get_f(settings);
    dialog->format_list_default_select_f(kFilterKindOutput, options ? (*options)->file_format : 0);
    dialog->center_on_screen();
    return dialog;
}

bool cvd_convert_dialog_class::do_f(const FM_FILE_IDENTIFIER_TYPE* front_file, DT_DATA_DIRECTORY_TYPE_STRUCT** settings)
{
    cvd_convert_dialog_class* dialog = open_f(front_file, settings);
    if (!dialog) return false;
    return dialog->modal_ok_run_f();
}

void cvd_convert_dialog_class::dispose()
{
    // The source panel is added by this class on top of the base dialog, so it is taken off while
    // the dialog is still whole.
    source_panel_remove();
    fdc_filter_dialog_class::dispose();
}

void cvd_convert_dialog_class::create_e()
{
    text_font_set(0);
    // A group frame paints its whole area when it is made: made after the items it
    // frames, it would wipe the controls already painted there. The frames come first.
    for (int16_t item : kBorderItems) {
        // When a frame cannot be made, the base class is not asked to create the remaining items.
        if (!bdv_border_view::border_view_create_from_template_f(this, item)) return;
    }
    fdc_filter_dialog_class::create_e();
}

uint8_t cvd_convert_dialog_class::item_create_f(int16_t item)
{
    switch (item) {
    // The base class comes to these items again while creating the dialog. Looking for the frame
    // first keeps it from being made twice; the answer is 1 whether it was found or made now.
    case CVD_ITEM_SOURCE_BORDER:
    case CVD_ITEM_DESTINATION_BORDER:
    case CVD_ITEM_MODEL_BORDER:
    case CVD_ITEM_LOG_BORDER:
        // Made first, by create_e.
        return child_find_f(item) || bdv_border_view::border_view_create_from_template_f(this, item) ? 1 : 0;
    // Nothing is made from the template for this item. The panel depends on the chosen source
    // format and is put in by source_format_set_given_hndl.
    case CVD_ITEM_SOURCE_PANEL:
        return 0;
    case CVD_ITEM_SOURCE_FORMATS: {
        ftl_filter_list_class* list =
            ftl_filter_list_class::filter_list_create_from_template_f(this, item, 0, 0, 1, 0, 1);
        if (!list) return 0;
        // This must stay the first row, since row 0 is the fallback selection below. It is
        // appended with a null filter, which source_format_change turns into kAllFormats.
        list->row_append_icon_and_name(nullptr, text_of(CVD_TEXT_ALL_FORMATS).c_str(), 0);
        list->format_add(kFilterKindOutput, EF_FORMAT_NATIVE);
        list->kind_add(kFilterKindAnimationImport);
        const int32_t format = dtv_data_variable_long_get_f(settings_get_f(), CVD_VARIABLE_SOURCE_FORMAT, kAllFormats);
        // Both "all formats" and a stored format that has no row in the list give -1, and -1
        // selects row 0.
        const int32_t row = format == kAllFormats ? -1 : list->format_row_find_f(format);
        list->row_selected_set(row < 0 ? 0 : row);
        return 1;
    }
    default:
        return fdc_filter_dialog_class::item_create_f(item);
    }
}

ftl_filter_list_class* cvd_convert_dialog_class::source_list_get_f()
{
    // Null when the item does not exist or is not a filter list, so callers test the result before
    // they use the list.
    return dynamic_cast<ftl_filter_list_class*>(child_find_f(CVD_ITEM_SOURCE_FORMATS));
}

void cvd_convert_dialog_class::item_file_path_set(int16_t item, int32_t key)
{
    FM_FILE_IDENTIFIER_TYPE file;
    // Without a stored path the item keeps the text it has.
    if (!path_get(settings_get_f(), key, &file)) return;
    char path[1024] = "";
    // When no full path can be built the bare file name is shown, and the error of that attempt is
    // cleared because showing a path is not worth an alert.
    if (!fm_file_identifier_path_get_f(&file, path, int32_t(sizeof path))) std::snprintf(path, sizeof path, "%s", file.file_name);
    em_error_reset();
    item_string_set_e(item, path);
}

// Overwrites the stored source path and source format with the front document and the native
// format. The earlier values are not kept, so switching the option off does not bring them back.
void cvd_convert_dialog_class::front_only_apply()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** settings = settings_get_f();
    fpd_file_path_directory_file_id_set(settings, CVD_PATH_SOURCE, &front_file_);
    dtv_data_variable_long_set_f(settings, CVD_VARIABLE_SOURCE_FORMAT, EF_FORMAT_NATIVE);
    if (ftl_filter_list_class* list = source_list_get_f()) list->format_row_select_f(EF_FORMAT_NATIVE);
    // Comes after the row selection: should selecting the row run source_format_change, the panel
    // added by it is removed here as well.
    source_panel_remove();
}

void cvd_convert_dialog_class::item_values_set_e()
{
    values_show();
    fdc_filter_dialog_class::item_values_set_e();
}

void cvd_convert_dialog_class::values_redraw()
{
    // For changes made while the dialog is open; the first filling goes through item_values_set_e,
    // which has the base class set its items afterwards.
    values_show();
    // Items shown again are not drawn by showing them.
    draw();
}

void cvd_convert_dialog_class::values_show()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** settings = settings_get_f();
    // The stored flag alone is not enough. It may remain from a time when there was a front
    // document, and without one there is nothing to apply, so the option shows as off and is
    // hidden.
    const bool front_only = has_front_file_ && dtv_data_variable_char_get_f(settings, CVD_VARIABLE_FRONT_ONLY, 0);
    item_value_set_e(CVD_ITEM_FRONT_ONLY, front_only ? 1 : 0);
    if (!has_front_file_) item_hide(CVD_ITEM_FRONT_ONLY);
    if (front_only) front_only_apply();
    else if (!source_panel_) source_format_change();
    const bool model = dtv_data_variable_char_get_f(settings, CVD_VARIABLE_MODEL, 0) != 0;
    const bool log = dtv_data_variable_char_get_f(settings, CVD_VARIABLE_LOG, 0) != 0;
    item_value_set_e(CVD_ITEM_MODEL_USE, model ? 1 : 0);
    item_value_set_e(CVD_ITEM_LOG_USE, log ? 1 : 0);
    item_value_set_e(CVD_ITEM_SUBFOLDERS, dtv_data_variable_char_get_f(settings, CVD_VARIABLE_SUBFOLDERS, 0) ? 1 : 0);
    item_value_set_e(CVD_ITEM_MODEL_SAVE, dtv_data_variable_char_get_f(settings, CVD_VARIABLE_MODEL_SAVE, 0) ? 1 : 0);
    // These items have a meaning only with a mapping model, so they appear and vanish together
    // with that option.
    for (int16_t item : {CVD_ITEM_MODEL_PATH, CVD_ITEM_MODEL_CHOOSE, CVD_ITEM_MODEL_SAVE, CVD_ITEM_MODEL_BORDER, CVD_ITEM_MAPS_ALWAYS,
                         CVD_ITEM_MAPS_WHEN_NONE, CVD_ITEM_MAPS_ON_SHIFT, CVD_ITEM_MAPS_NEVER, CVD_ITEM_PASTE_OPTIONS}) {
        if (model) item_show(item);
        else item_hide(item);
    }
    // With the log off just its choose button disappears; the path item is shown in both states.
    if (log) item_show(CVD_ITEM_LOG_CHOOSE);
    else item_hide(CVD_ITEM_LOG_CHOOSE);
    item_show(CVD_ITEM_LOG_PATH);
    item_file_path_set(CVD_ITEM_MODEL_PATH, CVD_PATH_MODEL);
    item_file_path_set(CVD_ITEM_LOG_PATH, CVD_PATH_LOG);
    item_file_path_set(CVD_ITEM_SOURCE_PATH, CVD_PATH_SOURCE);
    item_file_path_set(CVD_ITEM_DESTINATION_PATH, CVD_PATH_DESTINATION);
    // Stored modes are 0 on shift, 1 always, 2 never and 3 when none, which is not the order of
    // the buttons. childs_message_f writes the same numbers, so the two places must change
    // together. Another value would leave all four buttons off.
    const int32_t mode = dtv_data_variable_long_get_f(settings, CVD_VARIABLE_JOINT_MAP_MODE, 0);
    item_value_set_e(CVD_ITEM_MAPS_ALWAYS, mode == 1 ? 1 : 0);
    item_value_set_e(CVD_ITEM_MAPS_WHEN_NONE, mode == 3 ? 1 : 0);
    item_value_set_e(CVD_ITEM_MAPS_ON_SHIFT, mode == 0 ? 1 : 0);
    item_value_set_e(CVD_ITEM_MAPS_NEVER, mode == 2 ? 1 : 0);
    item_value_set_e(CVD_ITEM_SHOW_STEPS, dtv_data_variable_char_get_f(settings, CVD_VARIABLE_SHOW_STEPS, 0) ? 1 : 0);
}

bool cvd_convert_dialog_class::directory_choose_f(int32_t key, int32_t prompt, bool files_allowed)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** settings = settings_get_f();
    FM_FILE_IDENTIFIER_TYPE stored;
    // The chooser starts from the place stored earlier. A failed lookup just means that there is
    // none, so its error is cleared; otherwise the test at the end would take it for a failed
    // choice.
    if (path_get(settings, key, &stored)) fmd_default_location_set_f(&stored);
    em_error_reset();
    FM_FILE_IDENTIFIER_TYPE chosen;
    fmi_file_identifier_null_set(&chosen);
    // A cancelled choice returns before the settings are touched. Files can be picked for the
    // source, which may be a single file, while the destination has to be a folder.
    if (!dvd_disk_or_directory_or_file_choose_f(&chosen, nullptr, text_of(prompt).c_str(), 1, 1, files_allowed ? 1 : 0,
                                                0))
        return false;
    fpd_file_path_directory_file_id_set(settings, key, &chosen);
    return !em_error_occurred_f();
}

bool cvd_convert_dialog_class::animation_file_choose_f(int32_t key)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** settings = settings_get_f();
    FM_FILE_IDENTIFIER_TYPE stored;
    if (path_get(settings, key, &stored)) fmd_default_location_set_f(&stored);
    em_error_reset();
    FM_FILE_IDENTIFIER_TYPE chosen;
    fmi_file_identifier_null_set(&chosen);
    uint8_t read_only = 0;
    if (!fc_file_identifier_get_import_figures_f(&chosen, &read_only)) return false;
    // The whole file is read here just to learn whether it can serve as a model. The figures are
    // counted before the document is disposed of, because the number is needed afterwards.
    const int32_t model = model_read_f(&chosen);
    if (model < 0) return false;
    const bool has_dancer = anm_animation_figure_count_get_f(model) > 0;
    dc_document_dispose(model);
    if (!has_dancer) {
        em_error_report_with_string_resource(CVD_TEXT_MODEL_WITHOUT_DANCER);
        return false;
    }
    // Reached after all checks, so a file that is refused leaves the previously stored model in
    // place.
    fpd_file_path_directory_file_id_set(settings, key, &chosen);
    return true;
}

bool cvd_convert_dialog_class::log_file_name_get_f(int32_t key, int32_t prompt)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** settings = settings_get_f();
    FM_FILE_IDENTIFIER_TYPE stored;
    const bool had = path_get(settings, key, &stored);
    if (had) fmd_default_location_set_f(&stored);
    em_error_reset();
    FM_FILE_IDENTIFIER_TYPE chosen;
    fmi_file_identifier_null_set(&chosen);
    // The name of the earlier log is proposed again. It is read only when the lookup succeeded;
    // otherwise the proposal is empty.
    if (!fmd_save_file_name_get_f(&chosen, text_of(prompt).c_str(), had ? stored.file_name : "", kLogFormat))
        return false;
    fpd_file_path_directory_file_id_set(settings, key, &chosen);
    return true;
}

// Here `name` is the id of the text that tells the user which path is meant, while `key` selects
// the path in the settings. The function shows its own alert, so a caller has only to stop on
// false.
bool cvd_convert_dialog_class::file_check_f(int32_t key, int32_t name, bool must_exist)
{
    FM_FILE_IDENTIFIER_TYPE file;
    const std::string what = text_of(name);
    char message[1024] = "";
    if (!path_get(settings_get_f(), key, &file)) {
        em_error_reset();
        // The resource text serves as the format string and is given one string, the description
        // of the path. The "not found" text below is given two, the description and then the path,
        // so a changed or translated text must keep to that number and order.
        std::snprintf(message, sizeof message, text_of(CVD_TEXT_PATH_NOT_CHOSEN).c_str(), what.c_str());
        di_alert_error_message(message);
        return false;
    }
    if (must_exist && !dir_file_exists_f(&file)) {
        char path[1024] = "";
        if (!fm_file_identifier_path_get_f(&file, path, int32_t(sizeof path))) std::snprintf(path, sizeof path, "%s", file.file_name);
        em_error_reset();
        std::snprintf(message, sizeof message, text_of(CVD_TEXT_PATH_NOT_FOUND).c_str(), what.c_str(), path);
        di_alert_error_message(message);
        return false;
    }
    return true;
}

bool cvd_convert_dialog_class::item_values_store_f()
{
    // The checks stop at the first failure, so the user sees one alert at a time. The model is
    // looked at only while its option is on; a stale model path does not matter otherwise.
    if (!file_check_f(CVD_PATH_SOURCE, CVD_TEXT_SOURCE_NAME, true)) return false;
    if (!file_check_f(CVD_PATH_DESTINATION, CVD_TEXT_DESTINATION_NAME, true)) return false;
    if (dtv_data_variable_char_get_f(settings_get_f(), CVD_VARIABLE_MODEL, 0) &&
        !file_check_f(CVD_PATH_MODEL, CVD_TEXT_MODEL_NAME, true))
        return false;
    return fdc_filter_dialog_class::item_values_store_f();
}

void cvd_convert_dialog_class::source_panel_remove()
{
    // The address of source_panel_ is passed, not its value, because values_show takes a null
    // source_panel_ as the sign that no panel is shown.
    panel_and_border_remove(CVD_SOURCE_PANEL_BORDER_ID, &source_panel_);
}

void cvd_convert_dialog_class::source_format_set_given_hndl(DT_DATA_HEADER_TYPE_STRUCT** filter)
{
    // The "all formats" row has no filter and therefore no options to show.
    if (!filter) return;
    char title[kTitleSize] = {};
    selected_row_title_get(source_list_get_f(), title);
    source_panel_ = format_panel_add_f(filter, CVD_ITEM_SOURCE_PANEL, CVD_SOURCE_PANEL_BORDER_ID, title);
}

void cvd_convert_dialog_class::source_format_change()
{
    // The old panel has to go first, since the old and the new one use the same border id and the
    // same member.
    source_panel_remove();
    ftl_filter_list_class* list = source_list_get_f();
    if (!list) return;
    DT_DATA_HEADER_TYPE_STRUCT** selected = list->selected_filter_format_data_hndl_get_f();
    source_format_set_given_hndl(selected);
    // The kind of the selected filter's data is the format code itself. This is the value
    // item_create_f looks for when the dialog is opened again.
    dtv_data_variable_long_set_f(settings_get_f(), CVD_VARIABLE_SOURCE_FORMAT,
                                 selected ? dt_data_kind_get_f(selected) : kAllFormats);
}

void cvd_convert_dialog_class::childs_selection_changed(ve_view_class* child, ve_view_class* originator,
                                                        int32_t argument)
{
    fdc_filter_dialog_class::childs_selection_changed(child, originator, argument);
    // A null child gives -1, which is neither of the two lists, so nothing more happens for it.
    const int16_t item = child ? child->id_get_f() : int16_t(-1);
    if (item == CVD_ITEM_DESTINATION_FORMATS) {
        // The destination format is kept in the export options record and not in a variable of its
        // own as the source format is. open_f reads it from there for the default selection.
        if (efo_options_hndl options = ef_export_file_options_hndl_get_f(settings_get_f()))
            (*options)->file_format = format_get_f();
    } else if (item == CVD_ITEM_SOURCE_FORMATS) {
        source_format_change();
    }
}

void cvd_convert_dialog_class::paste_options_edit()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** settings = settings_get_f();
    // The parameters are looked for as an element and then as a field of the settings. If both
    // fail a new set is made and inserted. After a successful insert it belongs to the settings; a
    // nonzero answer means that it does not, and it is disposed of here.
    DT_DATA_HEADER_TYPE_STRUCT** parameters = dt_data_element_hndl_find_f(settings, PSP_DATA_KIND_PARAM_DIR, 0);
    if (!parameters) parameters = dt_data_field_hndl_get_q_f(settings, PSP_DATA_KIND_PARAM_DIR);
    if (!parameters) {
        psp_paste_param_dir_type** made = create_paste_params_dir();
        if (!made) return;
        if (dt_data_element_hndl_insert_e(settings, made, -1)) {
            dt_data_dispose(made);
            return;
        }
        parameters = made;
    }
    FM_FILE_IDENTIFIER_TYPE file;
    if (!path_get(settings, CVD_PATH_MODEL, &file)) {
        em_error_reset();
        return;
    }
    const int32_t model = model_read_f(&file);
    if (model < 0) {
        // An unreadable model: nothing to edit the options on.
        em_error_reset();
        return;
    }
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = dn_dance_selection_create_f();
    // The dialog runs when the selection call answers 0, with all dancers selected from frame 0 to
    // the model's number of frames.
    if (selection && !dn_dance_select_all_dancers_e(selection, model, 0, dn_dance_number_of_frames_get_f(model)))
        // The options are edited on the model against itself: the batch pastes each
        // dance onto the model's dancers.
        psd_paste_special_dialog_class::do_f(model, selection, model, selection,
                                             reinterpret_cast<psp_paste_param_dir_type**>(parameters),
                                             dn_dance_data_hndl_get_f(model));
    // The selection is released before the document whose dancers it refers to. The edited
    // parameters stay in the settings, not in the model.
    if (selection) dn_dance_selection_dispose(selection);
    dc_document_dispose(model);
}

void cvd_convert_dialog_class::option_file_choose(int16_t item)
{
    // Whatever is not the model's choose button is treated as the log's, so callers must pass one
    // of these two items.
    const bool model = item == CVD_ITEM_MODEL_CHOOSE;
    const int32_t key = model ? CVD_PATH_MODEL : CVD_PATH_LOG;
    if (model ? animation_file_choose_f(key) : log_file_name_get_f(key, CVD_TEXT_LOG_PROMPT)) {
        item_file_path_set(model ? CVD_ITEM_MODEL_PATH : CVD_ITEM_LOG_PATH, key);
        return;
    }
    // Cancelled with no file chosen before: the option goes off again.
    FM_FILE_IDENTIFIER_TYPE stored;
    // After a cancel the option stays on if an earlier choice is still stored, since it then has a
    // file to work with.
    if (path_get(settings_get_f(), key, &stored)) return;
    dtv_data_variable_char_set_f(settings_get_f(), model ? CVD_VARIABLE_MODEL : CVD_VARIABLE_LOG, 0);
    values_redraw();
}

int32_t cvd_convert_dialog_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    const int16_t item = child ? child->id_get_f() : int16_t(-1);
    DT_DATA_DIRECTORY_TYPE_STRUCT** settings = settings_get_f();
    FM_FILE_IDENTIFIER_TYPE stored;
    // Flips the stored flag and returns the new state. Callers set the item from that result,
    // which keeps the button and the settings in step.
    auto toggle = [&](int32_t variable) {
        const char now = dtv_data_variable_char_get_f(settings, variable, 0) ? 0 : 1;
        dtv_data_variable_char_set_f(settings, variable, now);
        return now != 0;
    };
    switch (item) {
    case CVD_ITEM_SOURCE_CHOOSE:
        if (directory_choose_f(CVD_PATH_SOURCE, CVD_TEXT_SOURCE_PROMPT, true)) {
            item_file_path_set(CVD_ITEM_SOURCE_PATH, CVD_PATH_SOURCE);
            // The front-only option must go off with a new source. Left on, the next values_show
            // would call front_only_apply and replace the path just chosen with the front
            // document.
            dtv_data_variable_char_set_f(settings, CVD_VARIABLE_FRONT_ONLY, 0);
            item_value_set_e(CVD_ITEM_FRONT_ONLY, 0);
        }
        break;
    case CVD_ITEM_SUBFOLDERS:
        item_value_set_e(item, toggle(CVD_VARIABLE_SUBFOLDERS) ? 1 : 0);
        break;
    case CVD_ITEM_MODEL_SAVE:
        item_value_set_e(item, toggle(CVD_VARIABLE_MODEL_SAVE) ? 1 : 0);
        break;
    case CVD_ITEM_SHOW_STEPS:
        item_value_set_e(item, toggle(CVD_VARIABLE_SHOW_STEPS) ? 1 : 0);
        break;
    case CVD_ITEM_DESTINATION_CHOOSE:
        if (directory_choose_f(CVD_PATH_DESTINATION, CVD_TEXT_DESTINATION_PROMPT, false))
            item_file_path_set(CVD_ITEM_DESTINATION_PATH, CVD_PATH_DESTINATION);
        break;
    case CVD_ITEM_MODEL_USE:
    case CVD_ITEM_LOG_USE:
        // Switched on without a file: the file is asked for at once.
        if (toggle(item == CVD_ITEM_MODEL_USE ? CVD_VARIABLE_MODEL : CVD_VARIABLE_LOG) &&
            !path_get(settings, item == CVD_ITEM_MODEL_USE ? CVD_PATH_MODEL : CVD_PATH_LOG, &stored)) {
            em_error_reset();
            option_file_choose(item == CVD_ITEM_MODEL_USE ? CVD_ITEM_MODEL_CHOOSE : CVD_ITEM_LOG_CHOOSE);
        }
        // Needed after the file choice too: that may have switched the option off again, and the
        // dependent items have to follow the final state.
        values_redraw();
        break;
    case CVD_ITEM_MODEL_CHOOSE:
    case CVD_ITEM_LOG_CHOOSE:
        option_file_choose(item);
        break;
    case CVD_ITEM_MAPS_ALWAYS:
    case CVD_ITEM_MAPS_WHEN_NONE:
    case CVD_ITEM_MAPS_ON_SHIFT:
    case CVD_ITEM_MAPS_NEVER: {
        const int32_t mode = item == CVD_ITEM_MAPS_ALWAYS ? 1 : item == CVD_ITEM_MAPS_WHEN_NONE ? 3
                             : item == CVD_ITEM_MAPS_ON_SHIFT ? 0 : 2;
        dtv_data_variable_long_set_f(settings, CVD_VARIABLE_JOINT_MAP_MODE, mode);
        // A full refresh, because the button that was on before has to go off as the new one goes
        // on.
        values_redraw();
        break;
    }
    case CVD_ITEM_PASTE_OPTIONS:
        paste_options_edit();
        break;
    case CVD_ITEM_FRONT_ONLY:
        if (!has_front_file_) return 1;
        // Switching on replaces the source at once and shows its path. Switching off changes the
        // flag alone, so the front document stays as the source until another one is chosen.
        if (toggle(CVD_VARIABLE_FRONT_ONLY)) {
            front_only_apply();
            item_file_path_set(CVD_ITEM_SOURCE_PATH, CVD_PATH_SOURCE);
        }
        item_value_set_e(item, dtv_data_variable_char_get_f(settings, CVD_VARIABLE_FRONT_ONLY, 0) ? 1 : 0);
        break;
    default: {
        // An answer of 0 from the base class is turned into 1, so this method never returns 0;
        // other answers are passed on unchanged.
        const int32_t answer = fdc_filter_dialog_class::childs_message_f(child, message, argument);
        return answer ? answer : 1;
    }
    }
    return 1;
}

void cvd_convert_install()
{
    ef_hooks.convert_dialog_do = &cvd_convert_dialog_class::do_f;
    // A lambda without captures that passes its arguments on in the same order. The log comes
    // before the model and both are pointers of one type, so the compiler would not notice if they
    // were exchanged.
    ef_hooks.convert_directory_files = [](const FM_FILE_IDENTIFIER_TYPE* source, int32_t source_format,
                                          const FM_FILE_IDENTIFIER_TYPE* destination, int32_t destination_format,
                                          DT_DATA_DIRECTORY_TYPE_STRUCT** settings, bool include_subfolders,
                                          const FM_FILE_IDENTIFIER_TYPE* log,
                                          const FM_FILE_IDENTIFIER_TYPE* model) -> int32_t {
        return ef_convert_directory_files_f(source, source_format, destination, destination_format, settings,
                                            include_subfolders, log, model);
    };
    // The function is handed over and not called here, because the native format is to be listed
    // only while the dialog runs.
    ef_hooks.native_output_filter_register = ovo_ova_output_filter_register;
}
