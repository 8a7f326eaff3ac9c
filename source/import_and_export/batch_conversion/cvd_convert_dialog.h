// The convert dialog: what to convert (a folder, a file, or the front dance's file),
// which source formats, the destination folder and format with the format's options,
// the log, and the mapping model with its joint-map behaviour and paste options. It
// edits the 'CNVF' settings record of the preferences in place; Cancel puts it back.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fdc_filter_dialog.h"
#include "fm_files.h"

class fpc_filter_panel_class;
class ftl_filter_list_class;

constexpr int16_t CVD_TEMPLATE = 4550;
constexpr int16_t CVD_WINDOW_KIND = 39;
enum : int16_t {
    CVD_ITEM_DESTINATION_FORMATS = 3,
    CVD_ITEM_DESTINATION_PANEL = 4,
    CVD_ITEM_SOURCE_PATH = 5,
    CVD_ITEM_SOURCE_CHOOSE = 6,
    CVD_ITEM_SUBFOLDERS = 7,
    CVD_ITEM_SOURCE_PANEL = 8,
    CVD_ITEM_SOURCE_FORMATS = 9,
    CVD_ITEM_DESTINATION_PATH = 10,
    CVD_ITEM_DESTINATION_CHOOSE = 11,
    CVD_ITEM_MODEL_USE = 12,
    CVD_ITEM_MODEL_PATH = 13,
    CVD_ITEM_MODEL_CHOOSE = 14,
    CVD_ITEM_MODEL_SAVE = 15,
    CVD_ITEM_MODEL_BORDER = 16,
    CVD_ITEM_MAPS_ALWAYS = 17,
    CVD_ITEM_MAPS_WHEN_NONE = 18,
    CVD_ITEM_MAPS_ON_SHIFT = 19,
    CVD_ITEM_LOG_USE = 20,
    CVD_ITEM_LOG_PATH = 21,
    CVD_ITEM_LOG_CHOOSE = 22,
    CVD_ITEM_PASTE_OPTIONS = 23,
    CVD_ITEM_SOURCE_BORDER = 28,
    CVD_ITEM_DESTINATION_BORDER = 29,
    CVD_ITEM_LOG_BORDER = 30,
    CVD_ITEM_FRONT_ONLY = 31,
    CVD_ITEM_MAPS_NEVER = 32,
    CVD_ITEM_SHOW_STEPS = 33,
};
// The view id of the source format's option panel border.
constexpr int16_t CVD_SOURCE_PANEL_BORDER_ID = 1000;
// Texts: prompts, the first row of the source list, and the messages of a missing path.
enum : int32_t {
    CVD_TEXT_MODEL_WITHOUT_DANCER = 17074,
    CVD_TEXT_SOURCE_PROMPT = 17085,
    CVD_TEXT_DESTINATION_PROMPT = 17086,
    CVD_TEXT_ALL_FORMATS = 17090,
    CVD_TEXT_PATH_NOT_FOUND = 17091,   // %s the name, %s the path
    CVD_TEXT_PATH_NOT_CHOSEN = 17092,  // %s the name
    CVD_TEXT_SOURCE_NAME = 17093,
    CVD_TEXT_DESTINATION_NAME = 17094,
    CVD_TEXT_MODEL_NAME = 17095,
    CVD_TEXT_LOG_PROMPT = 17096,
};
// Keys of the settings record's paths.
constexpr int32_t CVD_PATH_SOURCE = int32_t(fourcc("CNVS")), CVD_PATH_DESTINATION = int32_t(fourcc("CNVD")),
                  CVD_PATH_LOG = int32_t(fourcc("CNVL")), CVD_PATH_MODEL = int32_t(fourcc("CNVM"));
// Variables of the settings record.
enum : int32_t {
    CVD_VARIABLE_LOG = 0,
    CVD_VARIABLE_MODEL = 1,
    CVD_VARIABLE_SUBFOLDERS = 2,
    CVD_VARIABLE_MODEL_SAVE = 3,
    CVD_VARIABLE_SOURCE_FORMAT = 4,
    CVD_VARIABLE_JOINT_MAP_MODE = 5,
    CVD_VARIABLE_FRONT_ONLY = 6,
    CVD_VARIABLE_SHOW_STEPS = 7,
};

class cvd_convert_dialog_class : public fdc_filter_dialog_class {
public:
    ~cvd_convert_dialog_class() override;
    // True when the user confirmed with OK (the record holds the new settings).
    static bool do_f(const FM_FILE_IDENTIFIER_TYPE* front_file, DT_DATA_DIRECTORY_TYPE_STRUCT** settings);
    // The dialog opened and filled but not yet run (do_f runs it); null on failure.
    static cvd_convert_dialog_class* open_f(const FM_FILE_IDENTIFIER_TYPE* front_file,
                                            DT_DATA_DIRECTORY_TYPE_STRUCT** settings);

    void dispose() override;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    void childs_selection_changed(ve_view_class* child, ve_view_class* originator, int32_t argument) override;
    uint8_t item_create_f(int16_t item) override;
    void create_e() override;
    void item_values_set_e() override;
    bool item_values_store_f() override;

    bool directory_choose_f(int32_t key, int32_t prompt, bool files_allowed);
    bool animation_file_choose_f(int32_t key);
    bool log_file_name_get_f(int32_t key, int32_t prompt);
    void item_file_path_set(int16_t item, int32_t key);
    bool file_check_f(int32_t key, int32_t name, bool must_exist);
    void source_format_change();
    void source_format_set_given_hndl(DT_DATA_HEADER_TYPE_STRUCT** filter);
    void source_panel_remove();
    ftl_filter_list_class* source_list_get_f();
    fpc_filter_panel_class* source_panel_get_f() const { return source_panel_; }

private:
    DT_DATA_DIRECTORY_TYPE_STRUCT** settings_get_f() const;
    void front_only_apply();
    // Shows the settings in the items (the destination's panel stays as it is).
    void values_show();
    void values_redraw();
    // The mapping model's or the log's chooser (by its item): the file shown when one is
    // chosen; the option off again when none was chosen before.
    void option_file_choose(int16_t item);
    void paste_options_edit();

    FM_FILE_IDENTIFIER_TYPE front_file_{};
    bool has_front_file_ = false;
    fpc_filter_panel_class* source_panel_ = nullptr;
};

// Installs the dialog, the batch and the native output for the Convert command.
void cvd_convert_install();
