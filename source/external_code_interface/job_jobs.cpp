// Conversion jobs over the document table and the record store.
#include "job_jobs.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "dc_documents.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "fp_file_path.h"
#include "pl_clock.h"
#include "st_strings.h"

namespace {

// Keeps each conversion job as a document whose data directory holds long values, texts and file
// paths, and reports on it by saving that document. Nearly every call goes through directory_of,
// so an id that is not a job reads as -1, empty or false and changes nothing. Writers change the
// directory and then mark the document changed; the reporting functions set status, times and
// progress first, so that the save in job_job_report_send_f carries them. Besides the documents,
// the shared state is the active job number and the set of jobs made here, which decides whether a
// source file may be deleted.
int32_t g_active_job = 0;
// The jobs this run made; a job opened from a file is not among them.
std::set<int32_t>& created_jobs()
{
    static std::set<int32_t> jobs;
    return jobs;
}

constexpr int32_t kPathSize = 4096;

DT_DATA_DIRECTORY_TYPE_STRUCT** directory_of(int32_t job)
{
    // The kind is checked before the data is touched, because the handle of another kind of
    // document must not be read as a job directory.
    if (dc_document_kind_get_f(job) != DC_DOCUMENT_KIND_JOB) return nullptr;
    char** data = dc_document_data_hndl_get_f(job);
    return data ? dt_data_hndl(data) : nullptr;
}

int32_t now()
{
    return int32_t(pl::ticks());
}

// The full path of a file of the job (its name when it cannot be found); empty when the
// job has none.
void file_path_get(int32_t job, int32_t id, char* out, int32_t size)
{
    out[0] = 0;
    FM_FILE_IDENTIFIER_TYPE file;
    em_error_count_guard quiet;
    // The lookup nulls the identifier before it can fail, so testing file_name afterwards reads
    // set memory even when the job has no such file.
    if (!job_job_property_file_get_f(job, &file, id, 0)) {
        if (file.file_name[0]) st_str_copy_f(out, file.file_name, size);
        return;
    }
    if (!fm_file_identifier_path_get_f(&file, out, size)) st_str_copy_f(out, file.file_name, size);
}

void log_line(int32_t job, const char* format, const char* text)
{
    // A path fills at most 4095 characters and the longest fixed wording around it adds 25, so
    // with the terminator 4121 of the 4160 bytes are used. Error messages also pass through here
    // and have no such limit of their own, hence the size given to st_nprintf_f.
    char line[kPathSize + 64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The format must hold exactly one %s, as text is the only argument; callers pass literals.
    st_nprintf_f(line, sizeof line, format, text);
#pragma GCC diagnostic pop
    job_job_log_write(job, line, 0);
}

void status_set(int32_t job, int32_t status)
{
    job_job_property_long_set_f(job, JOB_PROPERTY_STATUS, 0, status);
}

} // namespace

// ---- documents ----

int32_t job_job_create_f()
{
    int32_t job = DC_DOCUMENT_NONE;
    if (dc_document_create_e(DC_DOCUMENT_KIND_JOB, &job) || job < 0) return DC_DOCUMENT_NONE;
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = dt_data_directory_create_f(JOB_DATA_KIND);
    if (!directory) {
        dc_document_dispose(job);
        return DC_DOCUMENT_NONE;
    }
    // The directory must be attached before the creation time is set, since the property setter
    // finds it through the document. Until this point a failure has to dispose the document by
    // hand.
    dc_document_data_hndl_set(job, dt_data_mm_hndl(directory));
    created_jobs().insert(job);
    job_job_property_long_set_f(job, JOB_PROPERTY_CREATED, 0, now());
    return job;
}

int32_t job_job_open_f(FM_FILE_IDENTIFIER_TYPE* file, int16_t without_windows)
{
    if (!file) return DC_DOCUMENT_NONE;
    const int32_t job = without_windows ? dc_document_open_without_windows_f(file, DC_OPEN_READ_WRITE)
                                        : dc_document_open(file, DC_OPEN_READ_WRITE);
    // Should the id returned still be in the set from an earlier job, it is dropped, so that a job
    // read from a file never counts as made by this run.
    if (job >= 0) created_jobs().erase(job);
    return job;
}

bool job_job_save_as_f(int32_t job, FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!directory_of(job) || !file) return false;
    dc_document_save_as_file_e(job, file);
    // Success is read from the pending error state, so an error already pending before the call
    // also gives false.
    return !em_error_occurred_f();
}

void job_job_dispose(int32_t job)
{
    // The id leaves the set even when its document is already gone; a document of another kind is
    // left open.
    created_jobs().erase(job);
    if (dc_document_kind_get_f(job) == DC_DOCUMENT_KIND_JOB) dc_document_dispose(job);
}

void job_job_delete(int32_t job)
{
    if (!directory_of(job)) return;
    // A job file from disk may name any file as its source: only a job of this run
    // deletes one.
    if (created_jobs().count(job) && job_job_property_long_get_f(job, JOB_PROPERTY_DELETE_SOURCE, 0) > 0) {
        FM_FILE_IDENTIFIER_TYPE source;
        em_error_count_guard quiet;
        if (job_job_source_file_get_f(job, &source, 0)) fm_file_delete_e(&source);
    }
    FM_FILE_IDENTIFIER_TYPE own;
    // The job's own file is looked up while the document is still open, because after the dispose
    // the id no longer leads to it. The file itself is deleted last, once the document is closed.
    const bool has_file = job_job_file_get_f(job, &own);
    job_job_dispose(job);
    if (has_file) fm_file_delete_e(&own);
}

bool job_job_file_get_f(int32_t job, FM_FILE_IDENTIFIER_TYPE* file)
{
    return directory_of(job) && file && dc_document_file_identifier_get_f(job, file);
}

DT_DATA_DIRECTORY_TYPE_STRUCT** job_job_data_hndl_get_f(int32_t job, int32_t)
{
    return directory_of(job);
}

DT_DATA_DIRECTORY_TYPE_STRUCT** job_job_property_hndl_get_f(int32_t job, int32_t)
{
    return directory_of(job);
}

int32_t job_job_current_task_get_f(int32_t) { return 0; }
// Stores nothing: the number is handed back and the getter goes on answering 0.
int32_t job_job_current_task_set(int32_t, int32_t task) { return task; }
int32_t job_active_job_get_f() { return g_active_job; }
void job_active_job_set(int32_t job) { g_active_job = job; }

// ---- properties ----

int32_t job_job_property_long_get_f(int32_t job, int32_t id, int32_t)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = directory_of(job);
    // -1 stands for a missing job, a property never written and a stored -1 alike; callers cannot
    // tell them apart.
    return directory ? dtv_data_variable_long_get_f(directory, id, -1) : -1;
}

bool job_job_property_long_set_f(int32_t job, int32_t id, int32_t, int32_t value)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = directory_of(job);
    if (!directory || !dtv_data_variable_long_set_f(directory, id, value)) return false;
    dc_document_changed_set(job);
    return true;
}

// The buffer must hold JOB_TEXT_SIZE bytes. It is emptied before the lookup, so a failure for want
// of a job leaves an empty text.
bool job_job_property_string_get_f(int32_t job, int32_t id, int32_t, char* text)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = directory_of(job);
    if (!text) return false;
    text[0] = 0;
    return directory && dtp_data_property_name_get_f(directory, text, id, JOB_TEXT_SIZE);
}

bool job_job_property_string_set_f(int32_t job, int32_t id, int32_t, const char* text)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = directory_of(job);
    if (!directory || !text) return false;
    char bounded[JOB_TEXT_SIZE];
    // The copy is bounded by the same 256 bytes the getter passes, so a stored text fits the
    // buffer a reader supplies.
    st_str_copy_f(bounded, text, JOB_TEXT_SIZE);
    if (dtp_data_property_name_set_f(directory, bounded, id) < 0) return false;
    dc_document_changed_set(job);
    return true;
}

bool job_job_property_file_get_f(int32_t job, FM_FILE_IDENTIFIER_TYPE* file, int32_t id, int32_t)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = directory_of(job);
    if (!file) return false;
    fmi_file_identifier_null_set(file);
    if (!directory) return false;
    // The search goes by kind as well as id, since file ids reuse the numbers of long properties:
    // 1 is both the report-to application and the status.
    DT_DATA_HEADER_TYPE_STRUCT** path = dt_data_element_hndl_find_f(directory, DT_DATA_KIND_FILE_PATH, id);
    if (!path) return false;
    return fp_file_path_indentifier_get_f(reinterpret_cast<fp_file_path_hndl>(path), file) == FP_FOUND;
}

bool job_job_file_add_f(int32_t job, FM_FILE_IDENTIFIER_TYPE* file, int32_t id, int32_t)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = directory_of(job);
    if (!directory || !file) return false;
    fp_file_path_hndl path = fp_file_path_create_f();
    if (!path) return false;
    auto* record = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(path);
    if (fp_file_path_set_e(path, file)) {
        dt_data_dispose(record);
        return false;
    }
    // The id has to be on the record before it goes in, as later lookups find the file by it. The
    // record belongs to this function until the insert succeeds, so both failure paths dispose it;
    // each successful call appends one more record at the end.
    dt_data_id_set(record, id);
    if (dt_data_element_hndl_insert_e(directory, record, dt_data_element_count_get_f(directory))) {
        dt_data_dispose(record);
        return false;
    }
    dc_document_changed_set(job);
    return true;
}

bool job_job_execution_application_get_f(int32_t job, FM_FILE_IDENTIFIER_TYPE* file)
{
    return job_job_property_file_get_f(job, file, JOB_FILE_EXECUTION_APPLICATION, 0);
}
bool job_job_execution_application_set_f(int32_t job, FM_FILE_IDENTIFIER_TYPE* file)
{
    return job_job_file_add_f(job, file, JOB_FILE_EXECUTION_APPLICATION, 0);
}
bool job_job_report_to_application_get_f(int32_t job, FM_FILE_IDENTIFIER_TYPE* file)
{
    return job_job_property_file_get_f(job, file, JOB_FILE_REPORT_TO_APPLICATION, 0);
}
bool job_job_report_to_application_set_f(int32_t job, FM_FILE_IDENTIFIER_TYPE* file)
{
    return job_job_file_add_f(job, file, JOB_FILE_REPORT_TO_APPLICATION, 0);
}
bool job_job_source_file_get_f(int32_t job, FM_FILE_IDENTIFIER_TYPE* file, int32_t task)
{
    return job_job_property_file_get_f(job, file, JOB_FILE_SOURCE, task);
}
bool job_job_source_file_add_f(int32_t job, FM_FILE_IDENTIFIER_TYPE* file, int32_t task)
{
    return job_job_file_add_f(job, file, JOB_FILE_SOURCE, task);
}
bool job_job_destination_file_get_f(int32_t job, FM_FILE_IDENTIFIER_TYPE* file, int32_t task)
{
    return job_job_property_file_get_f(job, file, JOB_FILE_DESTINATION, task);
}
bool job_job_destination_file_add_f(int32_t job, FM_FILE_IDENTIFIER_TYPE* file, int32_t task)
{
    return job_job_file_add_f(job, file, JOB_FILE_DESTINATION, task);
}

int32_t job_job_format_get_f(int32_t job) { return job_job_property_long_get_f(job, JOB_PROPERTY_FORMAT, 0); }
bool job_job_format_set_f(int32_t job, int32_t format)
{
    return job_job_property_long_set_f(job, JOB_PROPERTY_FORMAT, 0, format);
}

int32_t job_job_status_get_f(int32_t job)
{
    const int32_t status = job_job_property_long_get_f(job, JOB_PROPERTY_STATUS, 0);
    // A status never written counts as pending, and so does the status of an id that is not a job.
    return status == -1 ? JOB_STATUS_PENDING : status;
}

int32_t job_job_progress_value_get_f(int32_t job)
{
    return job_job_property_long_get_f(job, JOB_PROPERTY_PROGRESS_VALUE, 0);
}

bool job_job_progress_range_get_f(int32_t job, int32_t* start, int32_t* end)
{
    if (start) *start = job_job_property_long_get_f(job, JOB_PROPERTY_PROGRESS_START, 0);
    if (end) *end = job_job_property_long_get_f(job, JOB_PROPERTY_PROGRESS_END, 0);
    // The answer is true even when no range was set; the caller sees that from -1 in the outputs.
    // Either pointer may be null.
    return true;
}

int32_t job_job_kind_get_f(int32_t job) { return job_job_property_long_get_f(job, JOB_PROPERTY_KIND, 0); }
bool job_job_kind_set_f(int32_t job, int32_t kind)
{
    return job_job_property_long_set_f(job, JOB_PROPERTY_KIND, 0, kind);
}

bool job_job_delete_when_complete_get_f(int32_t job)
{
    // Unlike the delete-source test, this compares with 0, so the -1 of an unwritten property
    // means yes and only a stored 0 means no.
    return job_job_property_long_get_f(job, JOB_PROPERTY_DELETE_WHEN_COMPLETE, 0) != 0;
}

bool job_job_delete_when_complete_set__f(int32_t job, uint8_t delete_when_complete)
{
    return job_job_property_long_set_f(job, JOB_PROPERTY_DELETE_WHEN_COMPLETE, 0, delete_when_complete);
}

bool job_job_execution_application_kill_f(int32_t job, FM_FILE_IDENTIFIER_TYPE*)
{
    // Works on the marker alone and does not use the identifier. With a marker of 42 the first
    // call sets -1 and answers true; a second call finds -1 and answers false.
    if (job_job_property_long_get_f(job, JOB_PROPERTY_EXECUTION_MARKER, 0) == -1) return false;
    job_job_property_long_set_f(job, JOB_PROPERTY_EXECUTION_MARKER, 0, -1);
    return true;
}

// ---- reports ----

bool job_job_report_send_f(int32_t job)
{
    if (!directory_of(job)) return false;
    // Stamped before the save so that the saved file contains the time of its own report.
    job_job_property_long_set_f(job, JOB_PROPERTY_REPORT_SENT, 0, now());
    dc_document_save_existing_e(job);
    if (em_error_occurred_f()) {
        // A failed report is told only by the answer: the error is cleared, so it does not stop
        // the conversion that is reporting.
        em_error_reset();
        return false;
    }
    // The report is the saved file; the application it goes to reads it there.
    FM_FILE_IDENTIFIER_TYPE file, application;
    job_job_file_get_f(job, &file);
    job_job_report_to_application_get_f(job, &application);
    // The answers of the two lookups are not used; only an error they leave pending makes the
    // report fail.
    if (em_error_occurred_f()) {
        em_error_reset();
        return false;
    }
    return true;
}

bool job_job_pending_report_f(int32_t job)
{
    status_set(job, JOB_STATUS_PENDING);
    return job_job_report_send_f(job);
}

bool job_job_started_report_f(int32_t job)
{
    job_job_property_long_set_f(job, JOB_PROPERTY_STARTED, 0, now());
    status_set(job, JOB_STATUS_STARTED);
    char destination[kPathSize];
    file_path_get(job, JOB_FILE_DESTINATION, destination, kPathSize);
    log_line(job, "\nStarting conversion to %s\n", destination);
    return job_job_report_send_f(job);
}

bool job_job_progress_report_f(int32_t job, uint8_t force)
{
    int32_t interval = job_job_property_long_get_f(job, JOB_PROPERTY_PROGRESS_INTERVAL, 0);
    if (interval == -1) interval = JOB_REPORT_INTERVAL_DEFAULT;
    const int32_t last = job_job_property_long_get_f(job, JOB_PROPERTY_PROGRESS_REPORTED, 0);
    const int32_t time = now();
    // A report held back still answers true. With interval 120 and the last report at 1000, a call
    // at 1120 is skipped and one at 1121 saves. The first report, with no earlier time, and a
    // forced one go out at once.
    if (!force && last != -1 && time - last <= interval) return true;
    // The time is noted before sending, so a failed report also starts a new interval.
    job_job_property_long_set_f(job, JOB_PROPERTY_PROGRESS_REPORTED, 0, time);
    return job_job_report_send_f(job);
}

bool job_job_progress_increment_f(int32_t job, int32_t amount)
{
    const int32_t value = job_job_property_long_get_f(job, JOB_PROPERTY_PROGRESS_VALUE, 0);
    // Progress must first be given a value, normally by job_job_progress_range_change_f. With a
    // value of 4 and an amount of 3 it becomes 7; the sum is not held to the end of the range.
    if (value == -1) return false;
    job_job_property_long_set_f(job, JOB_PROPERTY_PROGRESS_VALUE, 0, value + amount);
    return job_job_progress_report_f(job, 0);
}

bool job_job_progress_range_change_f(int32_t job, int32_t start, int32_t end)
{
    job_job_property_long_set_f(job, JOB_PROPERTY_PROGRESS_START, 0, start);
    job_job_property_long_set_f(job, JOB_PROPERTY_PROGRESS_END, 0, end);
    job_job_property_long_set_f(job, JOB_PROPERTY_PROGRESS_VALUE, 0, start);
    // Forced, so that whoever follows the job sees the new range and the value back at its start
    // without waiting for the interval.
    return job_job_progress_report_f(job, 1);
}

bool job_job_completion_report_f(int32_t job, int32_t status)
{
    // The status comes from the caller because job_job_error_report_f ends here too; its log then
    // shows the error lines followed by the completed line.
    status_set(job, status);
    char destination[kPathSize];
    file_path_get(job, JOB_FILE_DESTINATION, destination, kPathSize);
    log_line(job, "Completed conversion to %s\n", destination);
    return job_job_report_send_f(job);
}

bool job_job_error_report_f(int32_t job, const char* text, uint8_t complete)
{
    const char* message = text ? text : "";
    // The property keeps the message within 256 bytes, while the log line below is made from the
    // whole message. A null text becomes an empty one.
    job_job_property_string_set_f(job, JOB_PROPERTY_ERROR_TEXT, 0, message);
    char destination[kPathSize];
    file_path_get(job, JOB_FILE_DESTINATION, destination, kPathSize);
    log_line(job, "***ERROR converting to %s\n", destination);
    log_line(job, "%s\n", message);
    if (complete) return job_job_completion_report_f(job, JOB_STATUS_COMPLETED_WITH_ERROR);
    // Without complete the status stays as it was, so the job can go on after the error.
    return job_job_report_send_f(job);
}

void job_job_log_write(int32_t job, const char* text, int32_t)
{
    if (!text) return;
    // The count is taken before the reset and put back at the end: errors the caller had pending
    // survive, and those raised while finding the log are dropped.
    const int16_t count = em_error_count_get_f();
    if (em_error_occurred_f()) em_error_reset();
    FM_FILE_IDENTIFIER_TYPE log;
    char path[kPathSize];
    if (job_job_property_file_get_f(job, &log, JOB_FILE_LOG, 0) && fm_file_identifier_path_get_f(&log, path, kPathSize)) {
        // Append mode creates a missing log and keeps what is there; binary mode writes line ends
        // unchanged. Closing after each text hands it to the system before the next step of the
        // conversion.
        if (FILE* file = std::fopen(path, "ab")) {
            std::fwrite(text, 1, std::strlen(text), file);
            std::fclose(file);
        }
    }
    em_error_count_set(count);
}

bool job_job_cancel_f(int32_t job)
{
    const int32_t kind = job_job_kind_get_f(job);
    const int32_t format = job_job_format_get_f(job);
    DT_DATA_HEADER_TYPE_STRUCT** filter = flt_filter_load_f(kind, format);
    if (!filter) {
        status_set(job, JOB_STATUS_CANCELLED);
        return false;
    }
    // The filter receives its own handle and the job id carried in a pointer, widened through
    // intptr_t to pointer size. The status is not touched on this path, so marking the job
    // cancelled is left to the filter.
    const int32_t answer = flt_filter_call_f(filter, JOB_SELECTOR_CANCEL, filter, reinterpret_cast<void*>(intptr_t(job)),
                                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    flt_filter_unload_given_hndl(filter);
    return answer == 0;
}

void job_test_reset()
{
    // Only the bookkeeping is cleared and open job documents stay open; job_job_delete then keeps
    // their source files, as they no longer count as made by this run.
    created_jobs().clear();
    g_active_job = 0;
}
