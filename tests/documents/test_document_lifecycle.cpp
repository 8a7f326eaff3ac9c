/*
 * Follows documents from their making to their closing, and across a quit and the next launch. The
 * first tests cover reference counts, the save-changes question and closing many documents at
 * once, with the user's replies taken in order from answers_. The later ones run dc_cleanup_f as
 * the quit, which writes the list of open saved documents into the resume file, and then
 * rf_resume_file_open_e as the launch that reads it. Kind -2 is how a test sees that a document is
 * gone.
 */
#include <string>

#include "dc_resume.h"
#include "documents_fixture.h"
#include "dt_data.h"
#include "em_error_mgr.h"
#include "fp_file_path.h"
#include "pf_preferences.h"

namespace {

using DocumentLifecycle = DocumentsTest;

// Replies for answers_. The fixture gives 2 when the list runs out, so a question no test expected
// acts as a cancel.
enum : int16_t { kSave = 1, kCancel = 2, kDontSave = 3 };

// The added reference makes two, and dispose returns how many remain: 1, then 0. A dispose of a
// document already gone also returns 0 and reports no error.
TEST_F(DocumentLifecycle, ReferencesKeepADocumentUntilTheLastDispose)
{
    int32_t id = generic_document_make();
    windows_of_ = {id};
    dc_document_reference_add_f(id);
    EXPECT_EQ(dc_document_dispose_f(id, 1), 1);
    EXPECT_NE(dc_document_data_hndl_get_f(id), nullptr);
    EXPECT_EQ(disposed_windows_of_, std::vector<int32_t>{id});   // windows go even so
    EXPECT_EQ(dc_document_dispose_f(id, 1), 0);
    EXPECT_EQ(dc_document_kind_get_f(id), -2);
    EXPECT_EQ(dc_document_dispose_f(id, 1), 0);   // already gone
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(DocumentLifecycle, ClosingAsksOnlyAboutChangedDocuments)
{
    int32_t kept = generic_document_saved("kept.rec");
    int32_t dropped = generic_document_saved("dropped.rec");
    std::string before = read_bytes("dropped.rec");
    // A close returns 1 when the document was closed; an unchanged one gets there without a
    // question.
    EXPECT_EQ(dc_document_close_f(kept, 1), 1);
    EXPECT_TRUE(asked_.empty());

    dc_document_changed_set(dropped);
    // Makes the document's stamp differ from the file's, so a save made in spite of the answer
    // would change the bytes compared below.
    dc_document_undo_set(dropped, 99);
    answers_ = {kDontSave};
    EXPECT_EQ(dc_document_close_f(dropped, 1), 1);
    EXPECT_EQ(asked_, std::vector<std::string>{"dropped.rec"});
    EXPECT_EQ(read_bytes("dropped.rec"), before);
    EXPECT_EQ(dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, -1), -1);
}

// The replies reach d0, d1 and d2 in turn. The first two are closed at once and stay closed; the
// cancel at d2 ends the run with 0, and d3 and d4 aren't asked about.
TEST_F(DocumentLifecycle, CancelStopsClosingAll)
{
    int32_t ids[5];
    for (int i = 0; i < 5; ++i) {
        ids[i] = generic_document_saved("d" + std::to_string(i) + ".rec");
        dc_document_changed_set(ids[i]);
        windows_of_.push_back(ids[i]);
    }
    answers_ = {kDontSave, kDontSave, kCancel};
    EXPECT_EQ(dc_document_close_all_f(DC_DOCUMENT_KIND_GENERIC, 1), 0);
    EXPECT_EQ(dc_document_kind_get_f(ids[0]), -2);
    EXPECT_EQ(dc_document_kind_get_f(ids[1]), -2);
    for (int i = 2; i < 5; ++i) EXPECT_EQ(dc_document_kind_get_f(ids[i]), DC_DOCUMENT_KIND_GENERIC) << i;
}

TEST_F(DocumentLifecycle, ClosingAllButTheFrontOneIgnoresWindows)
{
    int32_t a = generic_document_make();
    int32_t front = generic_document_make();
    int32_t c = generic_document_make();
    // A lambda without captures can still read a static local, which a plain local such as front
    // would not allow.
    static int32_t g_front;
    g_front = front;
    dc_hooks.visible_window_documents_get = [](int16_t, int32_t* ids, int32_t max) {
        if (max < 1) return 0;
        ids[0] = g_front;
        return 1;
    };
    // None of the three is in windows_of_, so the closing has to go by the document table. Only
    // the one the hook names as front is spared.
    EXPECT_EQ(dc_document_close_all_except_top_f(DC_DOCUMENT_KIND_GENERIC, 1), 1);
    EXPECT_EQ(dc_document_kind_get_f(a), -2);
    EXPECT_EQ(dc_document_kind_get_f(c), -2);
    EXPECT_EQ(dc_document_kind_get_f(front), DC_DOCUMENT_KIND_GENERIC);
}

// Both documents have a changed view and differ only in the second argument of the dispose. Byte 9
// of the file is the lowest byte of the stamp, so 55 there means the document was written again
// before it went.
TEST_F(DocumentLifecycle, ViewChangesAreSavedSilentlyOnlyWithTheWindows)
{
    int32_t with = generic_document_saved("with.rec");
    int32_t without = generic_document_saved("without.rec");
    for (int32_t id : {with, without}) {
        dc_document_undo_set(id, 55);
        dc_document_changed_view_set(id);
    }
    dc_document_dispose_f(with, 1);
    dc_document_dispose_f(without, 0);
    EXPECT_EQ(read_bytes("with.rec")[9], char(55));
    EXPECT_NE(read_bytes("without.rec")[9], char(55));
    EXPECT_TRUE(asked_.empty());
}

TEST_F(DocumentLifecycle, DuplicateGivesAnUntitledCopyWithTheStamp)
{
    int32_t id = generic_document_saved("walk.rec");
    dc_document_undo_set(id, 31);
    // The copy must still report stamp 31, though the undo itself was cleared before the copying.
    dc_document_undo_clear(id);
    int32_t copy = dc_document_duplicate_f(id);
    ASSERT_GE(copy, 0);
    EXPECT_EQ(dc_document_command_stamp_last_get_f(copy), 31);
    EXPECT_EQ(dc_document_undo_state_get_f(copy), DC_UNDO_STATE_UNDO);
    EXPECT_FALSE((*dc_document_hndl_get_f(copy))->has_file);
    EXPECT_FALSE(dc_document_changed_get_f(copy));
    char** data = dc_document_data_hndl_get_f(copy);
    ASSERT_NE(data, nullptr);
    // A separate handle: the copy doesn't share the original's tree.
    EXPECT_NE(data, dc_document_data_hndl_get_f(id));
    EXPECT_EQ(dt_data_kind_get_f(dt_data_hndl(data)), DT_DATA_KIND_PREFERENCES_DIRECTORY);
}

// The resume file lists the saved documents open at quit.
int32_t resume_entries()
{
    // Counts the entries by opening the file as a document without windows, and gives -1 if it
    // can't be opened. The document is disposed again, so the count leaves nothing in the table.
    FM_FILE_IDENTIFIER_TYPE resume = rf_resume_file_identifier;
    int32_t id = dc_document_open_without_windows_f(&resume, DC_OPEN_READ_ONLY);
    if (id < 0) return -1;
    int32_t count = dt_data_element_count_get_f(dt_data_hndl(dc_document_data_hndl_get_f(id)));
    dc_document_dispose(id);
    return count;
}

TEST_F(DocumentLifecycle, QuitListsOnlySavedDocumentsInTheResumeFile)
{
    int32_t saved = generic_document_saved("saved.rec");
    int32_t untitled = generic_document_make();
    ASSERT_EQ(pf_preferences_initialize_e(), 0);
    (void)saved;
    (void)untitled;
    EXPECT_EQ(dc_cleanup_f(1), 1);
    EXPECT_EQ(dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, -1), -1);   // everything disposed
    // saved.rec is the one entry; the untitled document has no file that a launch could open.
    EXPECT_EQ(resume_entries(), 1);

    // At the next launch the listed file opens again.
    ASSERT_EQ(rf_resume_file_open_e(&rf_resume_file_identifier, 0, nullptr), 0);
    FM_FILE_IDENTIFIER_TYPE file = file_in_dir("saved.rec");
    EXPECT_GE(dc_document_find_by_file_idenitier_f(&file), 0);
    EXPECT_EQ(rf_resume_file_document_id, -1);
}

// The first quit goes through and leaves a resume file to compare with. In the second, d0 gets
// "don't save" and d1 cancels. Unlike closing all documents, a quit may not dispose d0 until every
// question is answered, and it may not touch the resume file either.
TEST_F(DocumentLifecycle, ACancelledQuitLeavesEverythingOpen)
{
    int32_t first = generic_document_saved("first.rec");
    ASSERT_EQ(dc_cleanup_f(1), 1);   // writes a resume file listing first.rec
    std::string resume_before = read_bytes("Resume");
    int32_t ids[3];
    for (int i = 0; i < 3; ++i) {
        ids[i] = generic_document_saved("d" + std::to_string(i) + ".rec");
        dc_document_changed_set(ids[i]);
    }
    (void)first;
    answers_ = {kDontSave, kCancel};
    EXPECT_EQ(dc_cleanup_f(1), 0);
    EXPECT_EQ(read_bytes("Resume"), resume_before);
    for (int32_t id : ids) EXPECT_EQ(dc_document_kind_get_f(id), DC_DOCUMENT_KIND_GENERIC);
    EXPECT_EQ(dc_resume_file_document_id, -1);
    EXPECT_EQ(dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_RESUME), -1);
}

// Both documents are listed at the quit, and the launch is given one kind to leave out, so the job
// stays closed while walk.rec opens.
TEST_F(DocumentLifecycle, ReopeningSkipsTheGivenKinds)
{
    int32_t job = -1;
    ASSERT_EQ(dc_document_create_e(DC_DOCUMENT_KIND_JOB, &job), 0);
    DT_DATA_HEADER_TYPE_STRUCT** tree = dt_data_create_f(DT_DATA_KIND_PREFERENCES_DIRECTORY, job, 0);
    dc_document_data_hndl_set(job, dt_data_mm_hndl(tree));
    FM_FILE_IDENTIFIER_TYPE job_file = file_in_dir("batch.job");
    ASSERT_EQ(dc_document_save_as_file_e(job, &job_file), 0);
    generic_document_saved("walk.rec");
    ASSERT_EQ(dc_cleanup_f(0), 1);

    const int16_t skip[] = {DC_DOCUMENT_KIND_JOB};
    ASSERT_EQ(rf_resume_file_open_e(&rf_resume_file_identifier, 1, skip), 0);
    FM_FILE_IDENTIFIER_TYPE walk = file_in_dir("walk.rec");
    EXPECT_GE(dc_document_find_by_file_idenitier_f(&walk), 0);
    EXPECT_EQ(dc_document_find_by_file_idenitier_f(&job_file), -1);
}

// Saves the resume file three times: to a good place and to a missing folder with error -43
// pending, then to the missing folder with an empty stack. The stack has to come out as it went in
// each time, with one error, one error and none.
TEST_F(DocumentLifecycle, WritingTheResumeFileLeavesTheErrorStackAsItWas)
{
    int32_t saved = generic_document_saved("a.rec");
    int32_t resume = -1;
    ASSERT_EQ(dc_document_create_e(DC_DOCUMENT_KIND_RESUME, &resume), 0);
    ASSERT_EQ(rf_resume_file_document_add_f(resume, saved), 0);

    // An error already pending neither stops the write nor is replaced by its errors.
    em_error_report(-43, EM_CLASS_PLATFORM);
    rf_resume_file_save(resume, &rf_resume_file_identifier);
    FM_FILE_IDENTIFIER_TYPE written = file_in_dir("Resume");
    EXPECT_EQ(dc_file_document_kind_get_f(&written), DC_DOCUMENT_KIND_RESUME);
    ASSERT_EQ(em_error_count_get_f(), 1);
    EXPECT_EQ(last_error(), std::make_pair(int32_t(-43), int16_t(EM_CLASS_PLATFORM)));

    FM_FILE_IDENTIFIER_TYPE nowhere = written;
    nowhere.directory_id = 987654;
    rf_resume_file_save(resume, &nowhere);
    ASSERT_EQ(em_error_count_get_f(), 1);
    EXPECT_EQ(last_error(), std::make_pair(int32_t(-43), int16_t(EM_CLASS_PLATFORM)));
    em_error_reset();
    rf_resume_file_save(resume, &nowhere);
    EXPECT_FALSE(em_error_occurred_f());   // a resume file that cannot be written is no error
    dc_document_dispose(resume);
}

}   // namespace
