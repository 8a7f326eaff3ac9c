// The job panel and the job window. A job document records one conversion: its source
// and destination files, status, progress and error. The panel shows the job's current
// task and follows it while it runs, reading the job again whenever its file changed;
// the job window (kind 41) holds one panel, takes its title from it and asks before a
// pending or running job's window is closed by the user.
#pragma once

#include <cstdint>

#include "fpn_file_panel.h"
#include "ut_utilities.h"
#include "vwc_view_window.h"

class btn_button_class;
class dcb_directory_combo_box_class;
class inb_indicator_bar_class;
class txv_text_view;

constexpr int16_t JBW_WINDOW_KIND = 41;
constexpr int16_t JPP_PANEL_KIND = 1000;
// The status names: 18100 + status.
constexpr int16_t JPP_TEXT_STATUS_BASE = 18100;
// The labels and the cancel button's title. The task-file, destination and application
// labels take ids of their own: 18120 to 18122 name the axis readouts.
constexpr int16_t JPP_TEXT_TASK_FILE = 18126;
constexpr int16_t JPP_TEXT_DESTINATION = 18127;
constexpr int16_t JPP_TEXT_APPLICATION = 18128;
constexpr int16_t JPP_TEXT_STATUS = 18123;
constexpr int16_t JPP_TEXT_ERROR = 18124;
constexpr int16_t JPP_TEXT_CANCEL = 18125;
constexpr int16_t JPP_TITLE_SIZE = 256;
// The job window's width, whatever the panel's.
constexpr int16_t JBW_WINDOW_WIDTH = 290;
constexpr const char* JBW_CONTINUE_MESSAGE = "Cancel or Continue Exporting?";

// Relative ids of the panel's children.
enum : int16_t {
    JPP_ITEM_IDLE = 0,
    JPP_ITEM_TASK_FILE_LABEL = 1,
    JPP_ITEM_TASK_FILE = 2,
    JPP_ITEM_SOURCE = 3,
    JPP_ITEM_DESTINATION_LABEL = 4,
    JPP_ITEM_DESTINATION = 5,
    JPP_ITEM_APPLICATION_LABEL = 6,
    JPP_ITEM_APPLICATION = 7,
    JPP_ITEM_STATUS_LABEL = 8,
    JPP_ITEM_STATUS = 9,
    JPP_ITEM_ERROR_LABEL = 10,
    JPP_ITEM_ERROR = 11,
    JPP_ITEM_PROGRESS = 12,
    JPP_ITEM_CANCEL = 13,
};

class jpp_job_preview_panel_class : public fpn_file_panel_class {
public:
    static jpp_job_preview_panel_class* job_preview_panel_create_f(ve_view_class* parent, int16_t id, int16_t kind,
                                                                   int16_t top, int16_t left, int16_t bottom,
                                                                   int16_t right);
    bool job_preview_panel_init_e(ve_view_class* parent, int16_t id, int16_t kind, int16_t top, int16_t left,
                                  int16_t bottom, int16_t right);

    uint8_t open_f(const FM_FILE_IDENTIFIER_TYPE* file) override;
    void close() override;
    int32_t document_id_get_f() override { return job_document_; }
    uint8_t document_change_f(int32_t job);
    void document_id_set(int32_t job) { job_document_ = job; }
    int32_t job_get_f() const { return job_document_; }
    // Reads the job of the stored file again (without windows) and shows it.
    uint8_t read_f();
    void items_setup();
    // The window title for the job, at most JPP_TITLE_SIZE bytes.
    void title_get(char* out);

    void dispose() override;
    void idle() override;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    bool create_e() override;

    // Children, for the window and tests.
    inb_indicator_bar_class* progress_bar_get_f() const { return progress_bar_; }
    btn_button_class* cancel_button_get_f() const { return cancel_button_; }
    txv_text_view* status_view_get_f() const { return status_view_; }
    txv_text_view* error_view_get_f() const { return error_view_; }
    uint8_t document_owned_get_f() const { return document_owned_; }

private:
    // The file's modification time in seconds; 0 when it cannot be read.
    uint32_t file_time_f();

    int32_t job_document_ = -1;
    uint8_t document_owned_ = 0;
    uint32_t read_time_ = 0;   // the file's time when the job was last read
    inb_indicator_bar_class* progress_bar_ = nullptr;
    btn_button_class* cancel_button_ = nullptr;
    txv_text_view* idle_view_ = nullptr;
    txv_text_view* application_view_ = nullptr;
    txv_text_view* status_view_ = nullptr;
    txv_text_view* status_label_ = nullptr;
    txv_text_view* error_view_ = nullptr;
    txv_text_view* error_label_ = nullptr;
    dcb_directory_combo_box_class* task_file_combo_ = nullptr;
    dcb_directory_combo_box_class* source_combo_ = nullptr;
    dcb_directory_combo_box_class* destination_combo_ = nullptr;
};

class jbw_job_window_class : public vwc_view_window_class {
public:
    void dispose() override;
    void idle() override;
    int32_t childs_message_f(ve_view_class*, int32_t, int32_t) override { return 0; }
    uint8_t close_f(uint8_t close_option) override;
    void create_e() override;
    uint8_t file_identifier_get_f(FM_FILE_IDENTIFIER_TYPE* out) override;

    jpp_job_preview_panel_class* panel_get_f() const { return panel_; }

private:
    jpp_job_preview_panel_class* panel_ = nullptr;
};

vwc_view_window_class* jbw_job_window_class_new_f();
// Opens the job's window (kind 41); the document function of jobs.
uint8_t job_function_windows_open_f(int32_t job);
// Installs the window class of kind 41 and the jobs' document functions (start-up).
void jbw_job_window_install();
