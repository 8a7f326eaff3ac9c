// Conversion jobs: small documents (kind 8) that describe one conversion of a source
// file into a destination file by a filter and carry its progress, status, log and the
// applications involved. Plug-ins create and fill them through the host functions; a
// report is the job file saved again, for whoever follows the job. Every function but
// creating, opening and the active job takes the job's document id first. A job has one
// task: every task number given means that task.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"

constexpr int32_t JOB_DATA_KIND = int32_t(fourcc("JOB "));
constexpr int32_t JOB_SELECTOR_CANCEL = int32_t(fourcc("JOBC"));

// Long properties; one never written reads -1 (status 0, interval 120, delete when
// complete 1).
enum job_job_property_id_type : int32_t {
    JOB_PROPERTY_FORMAT = 0,
    JOB_PROPERTY_STATUS = 1,
    JOB_PROPERTY_PROGRESS_START = 2,
    JOB_PROPERTY_PROGRESS_END = 3,
    JOB_PROPERTY_PROGRESS_VALUE = 4,
    JOB_PROPERTY_PROGRESS_REPORTED = 5,
    JOB_PROPERTY_PROGRESS_INTERVAL = 6,
    JOB_PROPERTY_ERROR_TEXT = 7,           // a text
    JOB_PROPERTY_DELETE_SOURCE = 11,
    JOB_PROPERTY_CREATED = 12,
    JOB_PROPERTY_STARTED = 13,
    JOB_PROPERTY_REPORT_SENT = 14,
    JOB_PROPERTY_EXECUTION_MARKER = 15,
    JOB_PROPERTY_KIND = 17,
    JOB_PROPERTY_DELETE_WHEN_COMPLETE = 18,
    JOB_PROPERTY_FILE_4_TEXT = 19,         // a text
};

// The files of a job.
enum job_job_data_id_file_type : int32_t {
    JOB_FILE_EXECUTION_APPLICATION = 0,
    JOB_FILE_REPORT_TO_APPLICATION = 1,
    JOB_FILE_SOURCE = 2,
    JOB_FILE_DESTINATION = 3,
    JOB_FILE_FURTHER = 4,
    JOB_FILE_LOG = 5,
};

enum job_job_status_type : int32_t {
    JOB_STATUS_PENDING = 0,
    JOB_STATUS_STARTED = 1,
    JOB_STATUS_COMPLETED = 2,
    JOB_STATUS_CANCELLED = 3,
    JOB_STATUS_COMPLETED_WITH_ERROR = 4,
};

constexpr int32_t JOB_REPORT_INTERVAL_DEFAULT = 120;
constexpr int32_t JOB_TEXT_SIZE = 256;

// Documents.
int32_t job_job_create_f();
int32_t job_job_open_f(FM_FILE_IDENTIFIER_TYPE* file, int16_t without_windows);
bool job_job_save_as_f(int32_t job, FM_FILE_IDENTIFIER_TYPE* file);
void job_job_dispose(int32_t job);
// Deletes the source file when property 11 asks and the job was created by this run
// (never the source named by a job file opened from disk), closes the job and deletes
// its own file.
void job_job_delete(int32_t job);
bool job_job_file_get_f(int32_t job, FM_FILE_IDENTIFIER_TYPE* file);
DT_DATA_DIRECTORY_TYPE_STRUCT** job_job_data_hndl_get_f(int32_t job, int32_t task);
DT_DATA_DIRECTORY_TYPE_STRUCT** job_job_property_hndl_get_f(int32_t job, int32_t task);
int32_t job_job_current_task_get_f(int32_t job);
int32_t job_job_current_task_set(int32_t job, int32_t task);
int32_t job_active_job_get_f();
void job_active_job_set(int32_t job);

// Properties.
int32_t job_job_property_long_get_f(int32_t job, int32_t id, int32_t task);
bool job_job_property_long_set_f(int32_t job, int32_t id, int32_t task, int32_t value);
bool job_job_property_string_get_f(int32_t job, int32_t id, int32_t task, char* text);
bool job_job_property_string_set_f(int32_t job, int32_t id, int32_t task, const char* text);
bool job_job_property_file_get_f(int32_t job, FM_FILE_IDENTIFIER_TYPE* file, int32_t id, int32_t task);
bool job_job_file_add_f(int32_t job, FM_FILE_IDENTIFIER_TYPE* file, int32_t id, int32_t task);
bool job_job_execution_application_get_f(int32_t job, FM_FILE_IDENTIFIER_TYPE* file);
bool job_job_execution_application_set_f(int32_t job, FM_FILE_IDENTIFIER_TYPE* file);
bool job_job_report_to_application_get_f(int32_t job, FM_FILE_IDENTIFIER_TYPE* file);
bool job_job_report_to_application_set_f(int32_t job, FM_FILE_IDENTIFIER_TYPE* file);
bool job_job_source_file_get_f(int32_t job, FM_FILE_IDENTIFIER_TYPE* file, int32_t task);
bool job_job_source_file_add_f(int32_t job, FM_FILE_IDENTIFIER_TYPE* file, int32_t task);
bool job_job_destination_file_get_f(int32_t job, FM_FILE_IDENTIFIER_TYPE* file, int32_t task);
bool job_job_destination_file_add_f(int32_t job, FM_FILE_IDENTIFIER_TYPE* file, int32_t task);
int32_t job_job_format_get_f(int32_t job);
bool job_job_format_set_f(int32_t job, int32_t format);
int32_t job_job_status_get_f(int32_t job);
int32_t job_job_progress_value_get_f(int32_t job);
bool job_job_progress_range_get_f(int32_t job, int32_t* start, int32_t* end);
int32_t job_job_kind_get_f(int32_t job);
bool job_job_kind_set_f(int32_t job, int32_t kind);
bool job_job_delete_when_complete_get_f(int32_t job);
bool job_job_delete_when_complete_set__f(int32_t job, uint8_t delete_when_complete);
bool job_job_execution_application_kill_f(int32_t job, FM_FILE_IDENTIFIER_TYPE* file);

// Progress and reports: each answers whether the report was sent.
bool job_job_report_send_f(int32_t job);
bool job_job_pending_report_f(int32_t job);
bool job_job_started_report_f(int32_t job);
bool job_job_progress_report_f(int32_t job, uint8_t force);
bool job_job_progress_increment_f(int32_t job, int32_t amount);
bool job_job_progress_range_change_f(int32_t job, int32_t start, int32_t end);
bool job_job_completion_report_f(int32_t job, int32_t status);
bool job_job_error_report_f(int32_t job, const char* text, uint8_t complete);
// Appends the text as it is to the job's log file; never leaves an error behind.
void job_job_log_write(int32_t job, const char* text, int32_t task);

// Asks the job's filter to cancel it ('JOBC'); without a registered filter the status
// becomes cancelled and the answer is false.
bool job_job_cancel_f(int32_t job);

// Forgets the jobs this run created and the active job (tests).
void job_test_reset();
