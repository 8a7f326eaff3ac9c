/*
 * Shows a job file with its files, status, progress and error in a preview panel, and puts that
 * panel in a window of its own for an open job. Data goes from the file through read_f() to
 * document_change_f() and on to items_setup(), which fills the views. The panel's idle() polls the
 * file's time and reads the job again after a change; the window's idle() then follows the panel's
 * document id and title. The panel holds one document reference, marked by document_owned_ and
 * given back by close(). jbw_job_window_install() ties the window kind to its class and must run
 * before a job window is opened.
 */
#include "jpp_job_preview_panel.h"

#include <cstdio>
#include <cstring>

#include "btn_button.h"
#include "dc_documents.h"
#include "dcb_directory_combo_box_class.h"
#include "di_dialogs.h"
#include "em_error_mgr.h"
#include "fr_fraction.h"
#include "job_jobs.h"
#include "smc_small_controls.h"
#include "st_strings.h"
#include "txv_text_view.h"
#include "vw_view_window.h"

namespace {

constexpr int32_t kFormatJob = int32_t(fourcc("JOB "));
constexpr int16_t kWindowMargin = 10;

// Edges in the order the create functions take them. kProgress, for example, is 20 high (96 to
// 116) and 195 wide (10 to 205).
struct Anchors {
    int16_t top, left, bottom, right;
};
// The progress bar and cancel button use the same strip, from 96 down, as the error label and
// text: the bar runs from 10 to 205 across and the error text from 65 to 285. They overlap, so
// items_setup() must not leave both groups visible.
constexpr Anchors kProgress = {96, 10, 116, 205}, kCancel = {96, 215, 116, 285}, kIdle = {0, 10, 15, 60},
                  kTaskFileLabel = {20, 10, 35, 60}, kTaskFile = {20, 65, 43, 285}, kSource = {20, 365, 43, 585},
                  kDestinationLabel = {48, 10, 63, 60}, kDestination = {48, 65, 71, 285},
                  kApplicationLabel = {76, 290, 91, 360}, kApplication = {76, 365, 122, 785},
                  kStatusLabel = {76, 10, 91, 60}, kStatus = {76, 65, 91, 285}, kErrorLabel = {96, 10, 111, 60},
                  kError = {96, 65, 111, 285};

txv_text_view* label(ve_view_class* parent, int16_t id, const Anchors& a, int16_t text)
{
    return txv_text_view::text_view_create_with_string_resource_f(parent, id, a.top, a.left, a.bottom, a.right, text);
}

txv_text_view* text(ve_view_class* parent, int16_t id, const Anchors& a)
{
    return txv_text_view::text_view_create_non_control_f(parent, id, a.top, a.left, a.bottom, a.right, "");
}

dcb_directory_combo_box_class* combo(ve_view_class* parent, int16_t id, const Anchors& a)
{
    return dcb_directory_combo_box_class::directory_combo_box_create_f(parent, id, a.top, a.left, a.bottom, a.right);
}

// Calls show() or hide() only when the view is in the other state, so repeated refreshes leave an
// unchanged view alone. A null view is accepted.
void show_if(ve_view_class* view, bool shown)
{
    if (!view) return;
    if (shown && !view->visable_get_f()) view->show();
    if (!shown && view->visable_get_f()) view->hide();
}

}  // namespace

// ---------------------------------------------------------------------------------
// The panel

jpp_job_preview_panel_class* jpp_job_preview_panel_class::job_preview_panel_create_f(ve_view_class* parent,
                                                                                    int16_t id, int16_t kind,
                                                                                    int16_t top, int16_t left,
                                                                                    int16_t bottom, int16_t right)
{
    auto* panel = new jpp_job_preview_panel_class;
    panel->job_preview_panel_init_e(parent, id, kind, top, left, bottom, right);
    if (em_error_occurred_f()) {
        panel->dispose();
        return nullptr;
    }
    return panel;
}

bool jpp_job_preview_panel_class::job_preview_panel_init_e(ve_view_class* parent, int16_t id, int16_t kind,
                                                           int16_t top, int16_t left, int16_t bottom, int16_t right)
{
    // Cleared before the base init, so that the dispose() after a failed init finds no document to
    // give back.
    document_owned_ = 0;
    job_document_ = -1;
    return file_panel_init_e(parent, id, kind, top, left, bottom, right);
}

// Makes the children one after another and stops at the first failure, which it reports as true.
// From the idle view on, a pending error counts as failure even when the view itself was made.
bool jpp_job_preview_panel_class::create_e()
{
    job_document_ = -1;
    document_owned_ = 0;
    progress_bar_ = inb_indicator_bar_class::indicator_bar_create_f(this, JPP_ITEM_PROGRESS, kProgress.top,
                                                                    kProgress.left, kProgress.bottom, kProgress.right,
                                                                    0, 0);
    if (!progress_bar_) return true;
    char title[256] = {};
    st_string_get_f(title, JPP_TEXT_CANCEL);
    cancel_button_ = btn_button_class::button_create_f(this, JPP_ITEM_CANCEL, kCancel.top, kCancel.left,
                                                       kCancel.bottom, kCancel.right, title, 0, 0);
    if (!cancel_button_) return true;
    if (!(idle_view_ = text(this, JPP_ITEM_IDLE, kIdle)) || em_error_occurred_f()) return true;
    if (!label(this, JPP_ITEM_TASK_FILE_LABEL, kTaskFileLabel, JPP_TEXT_TASK_FILE) || em_error_occurred_f()) return true;
    if (!(task_file_combo_ = combo(this, JPP_ITEM_TASK_FILE, kTaskFile)) || em_error_occurred_f()) return true;
    if (!(source_combo_ = combo(this, JPP_ITEM_SOURCE, kSource)) || em_error_occurred_f()) return true;
    if (!label(this, JPP_ITEM_DESTINATION_LABEL, kDestinationLabel, JPP_TEXT_DESTINATION) || em_error_occurred_f())
        return true;
    if (!(destination_combo_ = combo(this, JPP_ITEM_DESTINATION, kDestination)) || em_error_occurred_f()) return true;
    if (!label(this, JPP_ITEM_APPLICATION_LABEL, kApplicationLabel, JPP_TEXT_APPLICATION) || em_error_occurred_f())
        return true;
    if (!(application_view_ = text(this, JPP_ITEM_APPLICATION, kApplication)) || em_error_occurred_f()) return true;
    if (!(status_label_ = label(this, JPP_ITEM_STATUS_LABEL, kStatusLabel, JPP_TEXT_STATUS)) || em_error_occurred_f())
        return true;
    if (!(status_view_ = text(this, JPP_ITEM_STATUS, kStatus)) || em_error_occurred_f()) return true;
    if (!(error_label_ = label(this, JPP_ITEM_ERROR_LABEL, kErrorLabel, JPP_TEXT_ERROR)) || em_error_occurred_f())
        return true;
    if (!(error_view_ = text(this, JPP_ITEM_ERROR, kError)) || em_error_occurred_f()) return true;
    // A panel without a job shows neither progress nor error; items_setup() brings up what the
    // status calls for. By this point all four views are known to exist, so no null checks are
    // needed.
    progress_bar_->hide();
    cancel_button_->hide();
    error_view_->hide();
    error_label_->hide();
    return em_error_occurred_f();
}

uint8_t jpp_job_preview_panel_class::open_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    fpn_file_panel_class::open_f(file);
    // The document kind or the format is enough to accept the file. The result is 1 even when the
    // job cannot be read, because read_f() then just leaves the panel without a job.
    if (file && (dc_file_document_kind_get_f(file) == DC_DOCUMENT_KIND_JOB || ffr_file_format_get_f(file) == kFormatJob)) {
        read_f();
        return 1;
    }
    close();
    hide();
    return 0;
}

void jpp_job_preview_panel_class::close()
{
    if (!document_owned_) return;
    // Cleared before the document is disposed of, so a repeated close() cannot give the same
    // reference back twice.
    document_owned_ = 0;
    if (job_document_ != -1) {
        dc_document_dispose_f(job_document_, 0);
        job_document_ = -1;
    }
}

// Makes the job the shown document, or empties the panel for -1. Errors met on the way are dropped
// and the result is 1 in either case, so a caller cannot tell from it whether the views were
// filled.
uint8_t jpp_job_preview_panel_class::document_change_f(int32_t job)
{
    if (job == -1) {
        close();
        // close() leaves the id alone when the panel owns no reference, so it is cleared here as
        // well.
        job_document_ = -1;
        if (idle_view_) idle_view_->idle_change(0);
        em_error_reset();
        return 1;
    }
    if (job != job_document_) {
        close();
        document_id_set(job);
        // With an error already pending the views are not filled, but the reference is still taken
        // below, which keeps the later close() balanced.
        if (!em_error_occurred_f()) items_setup();
        if (idle_view_) idle_view_->idle_change(1);
        // The panel holds a reference of its own, which close() gives back.
        dc_document_reference_add_f(job);
        document_owned_ = 1;
    }
    em_error_reset();
    return 1;
}

// Gives the modification time in seconds, or 0 when the dates cannot be read, which idle() takes
// as no change. The guard keeps an absent file from leaving an error behind at each poll.
uint32_t jpp_job_preview_panel_class::file_time_f()
{
    em_error_count_guard keep;
    ut_date_time_type created{}, modified{};
    if (!fm_file_dates_get_f(&file_identifier_, &created, &modified)) return 0;
    uint32_t seconds = 0;
    ut_date_to_secs(&modified, &seconds);
    return seconds;
}

uint8_t jpp_job_preview_panel_class::read_f()
{
    FM_FILE_IDENTIFIER_TYPE file = file_identifier_;
    // Taken before the file is read, so a write that lands during the reading shows up as a
    // different time at a later idle() and the job is read again.
    read_time_ = file_time_f();
    // The jobs' reader refuses a file whose sizes or counts do not hold.
    const int32_t job = job_job_open_f(&file, 1);
    // For a job that opens, the open call brings one reference, document_change_f() adds a second,
    // and the dispose below leaves one, the panel's own. A failed open gives -1, which empties the
    // panel.
    document_change_f(job);
    if (job != -1) dc_document_dispose_f(job, 0);   // document_change_f took its own reference
    return 1;
}

// Copies the state of the job's current task into the views. It runs again for each re-read, so it
// must also hide what an earlier status had brought up.
void jpp_job_preview_panel_class::items_setup()
{
    if (job_document_ != -1) {
        const int32_t job = job_document_;
        const int32_t task = job_job_current_task_get_f(job);
        FM_FILE_IDENTIFIER_TYPE file;
        // Nulled again before each further lookup, as one identifier serves them all and a failed
        // lookup must not pass on the file of the one before.
        fmi_file_identifier_null_set(&file);
        if (source_combo_ && job_job_source_file_get_f(job, &file, task)) source_combo_->current_file_change_f(&file);
        if (task_file_combo_) {
            fmi_file_identifier_null_set(&file);
            // A task without this file may carry a text instead. The combo box is then emptied and
            // gets that text as its single, chosen row.
            if (job_job_property_file_get_f(job, &file, JOB_FILE_FURTHER, task)) {
                task_file_combo_->current_file_change_f(&file);
            } else {
                char further[JOB_TEXT_SIZE + 1] = {};
                job_job_property_string_get_f(job, JOB_PROPERTY_FILE_4_TEXT, task, further);
                task_file_combo_->empty_list();
                task_file_combo_->row_append_string_f(further);
                task_file_combo_->value_set(0);
            }
        }
        fmi_file_identifier_null_set(&file);
        if (destination_combo_ && job_job_destination_file_get_f(job, &file, task))
            destination_combo_->current_file_change_f(&file);
        if (application_view_) {
            char path[1024] = {};
            fmi_file_identifier_null_set(&file);
            // The path stays empty when the job names no application, and setting it then clears
            // the text of the job shown before.
            if (job_job_execution_application_get_f(job, &file)) fm_file_identifier_path_get_f(&file, path, sizeof path);
            application_view_->string_set_e(path);
        }
        const int32_t status = job_job_status_get_f(job);
        int32_t minimum = -1, maximum = -1;
        minimum = job_job_property_long_get_f(job, JOB_PROPERTY_PROGRESS_START, task);
        maximum = job_job_property_long_get_f(job, JOB_PROPERTY_PROGRESS_END, task);
        const int32_t value = job_job_property_long_get_f(job, JOB_PROPERTY_PROGRESS_VALUE, task);
        if (status == JOB_STATUS_STARTED) {
            show_if(cancel_button_, true);
            // A figure of -1 counts as not given: without a start the bar is not brought up, and
            // without a current value it keeps the one it has. Range and value are set only when
            // they differ from the bar's own.
            if (minimum != -1 && progress_bar_) {
                if (minimum != progress_bar_->min_get_f() || maximum != progress_bar_->max_get_f())
                    progress_bar_->range_change(minimum, maximum);
                show_if(progress_bar_, true);
                if (value != -1 && value != progress_bar_->value_get_f()) progress_bar_->value_set(value);
            }
        } else {
            show_if(progress_bar_, false);
            show_if(cancel_button_, false);
        }
        // Hands the strip below the status over to the error text; the bar and button lie in the
        // same place and have to go first.
        if (status == JOB_STATUS_COMPLETED_WITH_ERROR) {
            show_if(progress_bar_, false);
            show_if(cancel_button_, false);
            show_if(error_view_, true);
            show_if(error_label_, true);
            char error[JOB_TEXT_SIZE + 1] = {};
            job_job_property_string_get_f(job, JOB_PROPERTY_ERROR_TEXT, task, error);
            if (error_view_) error_view_->string_set_e(error);
        } else {
            show_if(error_view_, false);
            show_if(error_label_, false);
        }
        // The status strings are numbered like the status codes, so a status of 2 would take
        // JPP_TEXT_STATUS_BASE + 2. A new code needs its string at the matching number.
        if (status_view_) status_view_->string_resource_set_e(int16_t(JPP_TEXT_STATUS_BASE + status));
    }
    // A job need not have every property asked for above; errors from those reads are dropped so
    // that they do not look like a failure to the next caller that checks.
    em_error_reset();
}

// Gives an empty title without a job; the buffer must hold JPP_TITLE_SIZE + 1 characters. The
// status wording is read back from status_view_, so it is only as recent as the last
// items_setup().
void jpp_job_preview_panel_class::title_get(char* out)
{
    out[0] = 0;
    if (job_document_ == -1) return;
    const int32_t job = job_document_;
    const int32_t task = job_job_current_task_get_f(job);
    FM_FILE_IDENTIFIER_TYPE destination;
    fmi_file_identifier_null_set(&destination);
    job_job_destination_file_get_f(job, &destination, task);
    char status_text[JPP_TITLE_SIZE + 1] = {};
    if (status_view_) status_view_->string_get(status_text, JPP_TITLE_SIZE);
    char text[JPP_TITLE_SIZE + 1];
    std::snprintf(text, sizeof text, "%s", status_text);
    const int32_t minimum = job_job_property_long_get_f(job, JOB_PROPERTY_PROGRESS_START, task);
    const int32_t maximum = job_job_property_long_get_f(job, JOB_PROPERTY_PROGRESS_END, task);
    if (job_job_status_get_f(job) == JOB_STATUS_STARTED && minimum != -1) {
        // Equal ends would also make the division below divide by zero. The title is then the bare
        // status text, without the file name.
        if (maximum == minimum) {
            // No range to measure against: the status says all there is.
            std::snprintf(out, JPP_TITLE_SIZE + 1, "%s", status_text);
            em_error_reset();
            return;
        }
        int32_t value = job_job_property_long_get_f(job, JOB_PROPERTY_PROGRESS_VALUE, task);
        // A job that has not reported a value yet counts as standing at its start, which gives 0%.
        if (value == -1) value = minimum;
        // A start of 100, an end of 300 and a value of 150 give 50 * 100 / 200 = 25; the fraction
        // is dropped. The product is formed in 64 bits, as a large range times 100 would not fit
        // in 32.
        const int64_t percent = int64_t(value - minimum) * 100 / (int64_t(maximum) - minimum);
        // The percentage replaces the status wording. Its leading space adds to the one in the
        // format below, so a.dat at 25 percent reads " a.dat -  25%".
        std::snprintf(text, sizeof text, " %ld%s", long(percent), "%");
    }
    char whole[2 * JPP_TITLE_SIZE + 8];
    std::snprintf(whole, sizeof whole, " %s - %s", destination.file_name, text);
    // The name and text together can be longer than a title, so the result is cut to
    // JPP_TITLE_SIZE characters and the end mark.
    std::snprintf(out, JPP_TITLE_SIZE + 1, "%.*s", int(JPP_TITLE_SIZE), whole);
    em_error_reset();
}

void jpp_job_preview_panel_class::idle()
{
    fpn_file_panel_class::idle();
    if (!visable_f() || job_document_ == -1) return;
    // Read the job again only when its file changed since it was last read.
    const uint32_t time = file_time_f();
    // A time of 0 means the dates could not be read, and the last known state stays on show. Any
    // difference counts, so a file replaced by one with an older date is read too.
    if (time == 0 || time == read_time_) return;
    // If the reader returned the id already shown, document_change_f() would take the job for
    // unchanged and not refill the views; closing first resets that id.
    close();
    read_f();
    em_error_reset();
}

void jpp_job_preview_panel_class::dispose()
{
    close();
    fpn_file_panel_class::dispose();
}

int32_t jpp_job_preview_panel_class::childs_message_f(ve_view_class*, int32_t, int32_t)
{
    // The combos open their files in the file browser, which this program does not
    // have yet.
    return 0;
}

// ---------------------------------------------------------------------------------
// The window

vwc_view_window_class* jbw_job_window_class_new_f()
{
    // Makes only the bare object; the panel inside it is built in create_e().
    return new jbw_job_window_class;
}

void jbw_job_window_class::create_e()
{
    panel_ = jpp_job_preview_panel_class::job_preview_panel_create_f(this, 0, JPP_PANEL_KIND, 0, 0, 0, 0);
    if (!panel_) return;
    int16_t right = 0, bottom = 0;
    // Finds the furthest right and bottom edges of the children, hidden ones included. With bounds
    // equal to the anchors these are 785 and 122, which gives a panel of 791 by 124 and a window
    // 132 high.
    for (int32_t i = 0; i < panel_->child_count_get_f(); ++i) {
        ve_view_class* child = panel_->child_get_f(i);
        if (!child) continue;
        gm_2d_rect_type b;
        child->bounds_get(&b);
        if (b.right > right) right = b.right;
        if (b.bottom > bottom) bottom = b.bottom;
    }
    panel_->size_set(int16_t(right + 6), int16_t(bottom + 2));
    size_set(JBW_WINDOW_WIDTH, int16_t(bottom + kWindowMargin));
    FM_FILE_IDENTIFIER_TYPE file;
    fmi_file_identifier_null_set(&file);
    dc_document_file_identifier_get_f(document_id_, &file);
    // The panel needs the job's file as well as the document, because its idle() polls and
    // re-reads through this identifier.
    panel_->file_identifier_set(&file);
    panel_->document_change_f(document_id_);
}

void jbw_job_window_class::idle()
{
    vwc_view_window_class::idle();
    if (panel_) {
        // The panel's own idle() may have reopened the job under another id, so the window takes
        // the id from the panel before close_f() relies on it.
        document_id_ = panel_->document_id_get_f();
        char title[JPP_TITLE_SIZE + 1] = {};
        panel_->title_get(title);
        char now[JPP_TITLE_SIZE + 1] = {};
        title_get(now);
        // The title is put together at each idle(), but set only when the text has changed.
        if (std::strcmp(now, title) != 0) title_set(title);
    }
    em_error_reset();
}

uint8_t jbw_job_window_class::close_f(uint8_t close_option)
{
    // Kept in a local, because document_id_ is cleared below and the window itself may be gone
    // before the last use of the id.
    const int32_t job = document_id_;
    if (job != -1) {
        const int32_t status = job_job_status_get_f(job);
        // Asks only when close_option is set and the job is waiting or running. A nonzero answer
        // keeps the window open, which the caller sees as 0.
        if (close_option && (status == JOB_STATUS_PENDING || status == JOB_STATUS_STARTED) &&
            di_continue_alert_do_f(JBW_CONTINUE_MESSAGE))
            return 0;
        // Only a job that finished well is deleted with its files: a job closed
        // before it ran, or one that failed, keeps the user's source file.
        if (job_job_delete_when_complete_get_f(job) && status == JOB_STATUS_COMPLETED) {
            // The panel gives back its reference and the window forgets the id before the job is
            // deleted, so neither still refers to the document when it goes.
            if (panel_) panel_->document_change_f(-1);
            document_id_ = -1;
            job_job_delete(job);
            // Deleting the job disposes its document and, with it, this window: nothing
            // of it may be touched once it is gone.
            if (vw_view_window_find_f(job, -1, VW_FIND_FROM_START, 0) == -1) {
                vw_view_window_layer_maintain();
                return 1;
            }
        }
    }
    // Reached for jobs that are kept, and also when a window is still found for a job just
    // deleted.
    return vwc_view_window_class::close_f(close_option);
}

uint8_t jbw_job_window_class::file_identifier_get_f(FM_FILE_IDENTIFIER_TYPE* out)
{
    if (!panel_ || !out) return 0;
    const int32_t job = panel_->job_get_f();
    if (job == -1) return 0;
    // A completed job stands for the file it produced; in any other state the window answers with
    // the job file itself. The result is 0 without a panel, a job or a destination.
    if (job_job_status_get_f(job) == JOB_STATUS_COMPLETED)
        return job_job_destination_file_get_f(job, out, job_job_current_task_get_f(job)) ? 1 : 0;
    panel_->file_identifier_get(out);
    return 1;
}

void jbw_job_window_class::dispose()
{
    if (panel_) panel_->document_id_set(-1);
    vwc_view_window_class::dispose();
}

uint8_t job_function_windows_open_f(int32_t job)
{
    // A starting frame 140 high (60 to 200); create_e() then fits the height to the panel's
    // children.
    gm_2d_rect_type r = {60, 60, 200, 60 + JBW_WINDOW_WIDTH};
    return vw_view_window_create_f(JBW_WINDOW_KIND, job, &r, 0, "") != -1 ? 1 : 0;
}

void jbw_job_window_install()
{
    vw_class_function_new_set(JBW_WINDOW_KIND, jbw_job_window_class_new_f);
    // The jobs keep the record-tree functions every document has, with their window.
    static FN_TABLE_RECORD_TYPE table[DC_FUNCTION_OPEN_WINDOWS + 2];
    int n = 0;
    // Copies the functions already set for the job kind, so those must be registered before this
    // runs. Ids without a function are skipped, which leaves no gaps in the table.
    for (int16_t id = DC_FUNCTION_CREATE; id < DC_FUNCTION_OPEN_WINDOWS; ++id) {
        fn_function_ptr_type f = dc_document_function_get_f(DC_DOCUMENT_KIND_JOB, id);
        if (f) table[n++] = FN_TABLE_RECORD_TYPE{id, f};
    }
    table[n++] = FN_TABLE_RECORD_TYPE{DC_FUNCTION_OPEN_WINDOWS, reinterpret_cast<fn_function_ptr_type>(&job_function_windows_open_f)};
    // The entry with id -1 ends the table. The array is static, so it is still there after this
    // function returns.
    table[n] = FN_TABLE_RECORD_TYPE{-1, nullptr};
    dc_document_kind_functions_set(DC_DOCUMENT_KIND_JOB, table);
}
