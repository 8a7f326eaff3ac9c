// Conversion jobs on the real document table, with the fake clock: their defaults, the
// throttled progress reports, the error report's status, text and log lines, saving
// and opening a job file, cancelling, and deleting.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dc_documents.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "job_jobs.h"
#include "pl_clock.h"
#include "tv_test_support.h"

namespace fs = std::filesystem;

namespace {

// Each test starts from an empty document table, fresh job and format registries and its own
// temporary folder. Jobs are plain document ids in the shared table, so a test that leaves one
// behind relies on these resets.
class Jobs : public testing::Test {
protected:
    void SetUp() override
    {
        // The table is emptied before it is initialized, and the file formats are registered
        // before any test saves or opens a job file.
        dc_test_reset();
        dc_initialize();
        ffr_test_reset();
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        job_test_reset();
        // On the fake clock, ticks move only through pl::clock_advance, which lets tests compare
        // stored times with pl::ticks() for exact equality.
        pl::clock_use_fake(true);
        dir_ = tv_test_temp_dir();
    }

    void TearDown() override
    {
        // The clock is process-wide, so it goes back to real time here for tests that run later in
        // the same program.
        pl::clock_use_fake(false);
        job_test_reset();
        flt_test_reset();
        dc_test_reset();
    }

    // Creates the file or overwrites an existing one; called without bytes, it leaves the file
    // empty. The identifier is made after the temporary stream has closed, so the contents are
    // already written by then.
    FM_FILE_IDENTIFIER_TYPE file(const std::string& name, const std::string& bytes = "") const
    {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
        FM_FILE_IDENTIFIER_TYPE identifier {};
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns
        // void.
        EXPECT_TRUE(fm_file_identifier_path_set_f(&identifier, (dir_ + "/" + name).c_str()));
        return identifier;
    }

    // Reads the whole file in binary mode, so line ends compare exactly. A file that cannot be
    // opened reads as an empty string.
    std::string text_of(const std::string& name) const
    {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A job of this run saved to a file of the folder, so that its reports can be sent.
    int32_t saved_job()
    {
        const int32_t job = job_job_create_f();
        EXPECT_GE(job, 0);
        FM_FILE_IDENTIFIER_TYPE own = file("convert.ovjob");
        EXPECT_TRUE(job_job_save_as_f(job, &own));
        return job;
    }

    std::string dir_;
};

TEST_F(Jobs, ANewJobReadsItsDefaults)
{
    const int32_t job = job_job_create_f();
    ASSERT_GE(job, 0);
    EXPECT_EQ(dc_document_kind_get_f(job), DC_DOCUMENT_KIND_JOB);
    EXPECT_EQ(job_job_status_get_f(job), JOB_STATUS_PENDING);
    EXPECT_TRUE(job_job_delete_when_complete_get_f(job));
    EXPECT_EQ(job_job_property_long_get_f(job, JOB_PROPERTY_PROGRESS_INTERVAL, 0), -1);
    EXPECT_EQ(job_job_property_long_get_f(job, JOB_PROPERTY_CREATED, 0), int32_t(pl::ticks()));
    EXPECT_EQ(job_job_current_task_get_f(job), 0);
    // The setter answers the number it was given even though the read after it still gives 0, so
    // its answer does not show that the task changed.
    EXPECT_EQ(job_job_current_task_set(job, 3), 3);
    EXPECT_EQ(job_job_current_task_get_f(job), 0);
    // Progress that was never given a range is not counted.
    EXPECT_FALSE(job_job_progress_increment_f(job, 5));
    EXPECT_EQ(job_job_progress_value_get_f(job), -1);
    // The file first added for an id stays the one read.
    FM_FILE_IDENTIFIER_TYPE first = file("first.bvh"), second = file("second.bvh"), read {};
    ASSERT_TRUE(job_job_destination_file_add_f(job, &first, 0));
    ASSERT_TRUE(job_job_destination_file_add_f(job, &second, 0));
    ASSERT_TRUE(job_job_destination_file_get_f(job, &read, 0));
    EXPECT_STREQ(read.file_name, "first.bvh");
    // Something that is no job has no properties.
    EXPECT_EQ(job_job_property_long_get_f(job + 1, JOB_PROPERTY_FORMAT, 0), -1);
    // The table was reset and holds just this one job, so the next id belongs to no job: reads
    // answer -1 and writes answer false.
    EXPECT_FALSE(job_job_property_long_set_f(job + 1, JOB_PROPERTY_FORMAT, 0, 1));
    job_job_dispose(job);
}

TEST_F(Jobs, ProgressReportsAreSentOncePerIntervalUnlessForced)
{
    const int32_t job = saved_job();
    struct step {
        const char* what;
        int32_t advance;
        int action;   // 0 increment, 1 forced report
        bool sent;
    };
    // Ticks since the report sent by the range change: 10, then 110, then 121, which passes 120
    // and sends. The forced report goes out at 122, and the increment at 123 is only one tick
    // after it.
    const step steps[] = {
        {"within the interval", 10, 0, false},
        {"still within it", 100, 0, false},
        {"more than 120 ticks after the last", 11, 0, true},
        {"a forced one a tick later", 1, 1, true},
        {"an increment right after", 1, 0, false},
    };
    // Setting the range sends a report itself, which starts the interval the steps below are
    // measured from.
    ASSERT_TRUE(job_job_progress_range_change_f(job, 10, 20));
    int32_t sent_at = job_job_property_long_get_f(job, JOB_PROPERTY_REPORT_SENT, 0);
    EXPECT_EQ(sent_at, int32_t(pl::ticks()));
    for (const step& each : steps) {
        SCOPED_TRACE(each.what);
        pl::clock_advance(each.advance);
        EXPECT_TRUE(each.action == 0 ? job_job_progress_increment_f(job, 1) : job_job_progress_report_f(job, 1));
        const int32_t now = int32_t(pl::ticks());
        // Each step advances the clock by at least one tick, so the stored time equals now only if
        // this very step sent a report.
        EXPECT_EQ(job_job_property_long_get_f(job, JOB_PROPERTY_REPORT_SENT, 0) == now, each.sent);
        if (each.sent) sent_at = now;
    }
    // The start value 10 plus four increments of 1 gives 14; the forced report does not add to the
    // progress.
    EXPECT_EQ(job_job_progress_value_get_f(job), 14);
    int32_t start = 0, end = 0;
    EXPECT_TRUE(job_job_progress_range_get_f(job, &start, &end));
    EXPECT_EQ(start, 10);
    EXPECT_EQ(end, 20);
    job_job_dispose(job);
}

TEST_F(Jobs, AnErrorReportWithCompletionLeavesItsStatusTextAndLog)
{
    const int32_t job = saved_job();
    FM_FILE_IDENTIFIER_TYPE log = file("convert.log"), destination = file("walk.bvh");
    ASSERT_TRUE(job_job_file_add_f(job, &log, JOB_FILE_LOG, 0));
    ASSERT_TRUE(job_job_destination_file_add_f(job, &destination, 0));
    const std::string path = dir_ + "/walk.bvh";
    EXPECT_TRUE(job_job_started_report_f(job));
    EXPECT_EQ(job_job_status_get_f(job), JOB_STATUS_STARTED);
    // A text with format marks is written as it stands.
    EXPECT_TRUE(job_job_error_report_f(job, "frame 12: 100%s done", 1));
    EXPECT_EQ(job_job_status_get_f(job), JOB_STATUS_COMPLETED_WITH_ERROR);
    char text[JOB_TEXT_SIZE];
    ASSERT_TRUE(job_job_property_string_get_f(job, JOB_PROPERTY_ERROR_TEXT, 0, text));
    EXPECT_STREQ(text, "frame 12: 100%s done");
    // The first line comes from the started report, after a blank line; the error, its text and
    // the completion line all come from the single error report.
    EXPECT_EQ(text_of("convert.log"), "\nStarting conversion to " + path + "\n" + "***ERROR converting to " + path +
                                          "\n" + "frame 12: 100%s done\n" + "Completed conversion to " + path + "\n");
    EXPECT_FALSE(em_error_occurred_f());
    // The report is the job file saved again: opened, it reads the same.
    job_job_dispose(job);
    // The argument is read in full before file() truncates and rewrites the same file, so the
    // saved job survives unchanged.
    FM_FILE_IDENTIFIER_TYPE own = file("convert.ovjob", text_of("convert.ovjob"));
    const int32_t opened = job_job_open_f(&own, 1);
    ASSERT_GE(opened, 0);
    EXPECT_EQ(job_job_status_get_f(opened), JOB_STATUS_COMPLETED_WITH_ERROR);
    job_job_dispose(opened);
}

TEST_F(Jobs, AJobOpenedFromAFileNeverDeletesItsSource)
{
    struct delete_case {
        const char* what;
        bool reopened;
        bool source_kept;
    };
    const delete_case cases[] = {
        {"a job of this run", false, false},
        {"a job file opened from disk", true, true},
    };
    for (const delete_case& each : cases) {
        SCOPED_TRACE(each.what);
        int32_t job = job_job_create_f();
        // Written anew for each case, since the first case deletes both files.
        FM_FILE_IDENTIFIER_TYPE source = file("source.fbx", "source"), own = file("convert.ovjob");
        ASSERT_TRUE(job_job_source_file_add_f(job, &source, 0));
        // Set in both cases, so whether the job was reopened is the only thing that decides the
        // source's fate.
        ASSERT_TRUE(job_job_property_long_set_f(job, JOB_PROPERTY_DELETE_SOURCE, 0, 1));
        ASSERT_TRUE(job_job_save_as_f(job, &own));
        if (each.reopened) {
            job_job_dispose(job);
            // Opened with its windows (a job has none yet), the job keeps its file.
            job = job_job_open_f(&own, 0);
            ASSERT_GE(job, 0);
        }
        // Deleting removes the job file and the document in both cases, unlike job_job_dispose,
        // which leaves the file on disk to be reopened.
        job_job_delete(job);
        EXPECT_FALSE(em_error_occurred_f()) << em_error_stack[0].message;
        EXPECT_EQ(fs::exists(dir_ + "/source.fbx"), each.source_kept);
        EXPECT_FALSE(fs::exists(dir_ + "/convert.ovjob"));
        EXPECT_LT(dc_document_kind_get_f(job), 0);
    }
}

// The filter is a plain function pointer with no context argument, so the test sets its answer and
// reads what it received through these two variables.
int32_t cancel_answer = 0;
intptr_t cancelled_job = -1;

int32_t cancelling_filter(int32_t selector, void*, void* job, void*, void*, void*, void*, void*, void*)
{
    if (selector != JOB_SELECTOR_CANCEL) return 5;
    // The job id travels inside the pointer argument; it is a number and must not be dereferenced.
    cancelled_job = reinterpret_cast<intptr_t>(job);
    return cancel_answer;
}

TEST_F(Jobs, CancellingAsksTheJobsFilterOrMarksTheJobCancelled)
{
    const int32_t job = job_job_create_f();
    job_job_kind_set_f(job, 4);
    job_job_format_set_f(job, int32_t(fourcc("FBX ")));
    // No filter is registered for kind 4 and this format yet, so the call answers false but still
    // marks the job cancelled.
    EXPECT_FALSE(job_job_cancel_f(job));
    EXPECT_EQ(job_job_status_get_f(job), JOB_STATUS_CANCELLED);

    // Kind and format must match those set on the job, as they are how the cancel call finds this
    // filter.
    flt_filter_format_register_e(4, int32_t(fourcc("FBX ")), 0, 0, "FBX", cancelling_filter, 0, 0, nullptr);
    for (int32_t answer : {0, 3}) {
        cancel_answer = answer;
        // The filter's 0 means success and becomes true; 3 becomes false. The filter is asked even
        // though the job is already marked cancelled.
        EXPECT_EQ(job_job_cancel_f(job), answer == 0);
        EXPECT_EQ(cancelled_job, job);
    }
    EXPECT_FALSE(job_job_execution_application_kill_f(job, nullptr));
    // Without an execution marker the kill answers false. With 9 stored it answers true and puts
    // the marker back to -1.
    job_job_property_long_set_f(job, JOB_PROPERTY_EXECUTION_MARKER, 0, 9);
    EXPECT_TRUE(job_job_execution_application_kill_f(job, nullptr));
    EXPECT_EQ(job_job_property_long_get_f(job, JOB_PROPERTY_EXECUTION_MARKER, 0), -1);
    job_job_dispose(job);
}

} // namespace
