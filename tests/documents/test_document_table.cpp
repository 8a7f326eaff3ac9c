/*
 * Exercises the table of open documents through its calls, with the menus and the window manager
 * replaced by a script. The fixture resets and initializes the table, then points the hooks at its
 * own Scripted object, so what the table asks of its surroundings is either recorded there (marks,
 * enables, texts, titles) or answered from the scripted window list. The hooks reach that object
 * through one global pointer, which has to stay set for as long as a document call can run a hook.
 * Ids are slot numbers from 0, and the tests rely on a freshly reset table handing them out in
 * order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dc_documents.h"
#include "em_error_mgr.h"

namespace {

// What the menus and the window manager were asked, and what they answer.
struct Scripted {
    // A count rather than a flag, so a test can tell a real change, which adds one, from a
    // repeated one, which adds nothing.
    int enable_marks = 0;
    // Command and enable value in call order; the tests read the number of entries as well as the
    // last one.
    std::vector<std::pair<int16_t, uint8_t>> enables;
    std::string undo_text;
    struct Window {
        int32_t index;
        int32_t document;
        int16_t kind;
        int16_t layer;
        std::string title;
    };
    std::vector<Window> windows;   // front to back
};
// The hook lambdas capture nothing, so this pointer is their only way to the running test's
// script. They use it without a check: it must be set before a hook can run.
Scripted* g_script = nullptr;

void install_hooks(Scripted& script)
{
    g_script = &script;
    dc_hooks.commands_enable_mark = [] { ++g_script->enable_marks; };
    dc_hooks.command_enable_set = [](int16_t command, uint8_t enable) {
        g_script->enables.emplace_back(command, enable);
    };
    // Knows just the commands the undo texts are made of; another number gives an empty name.
    dc_hooks.command_name_get = [](int16_t command, char* out) {
        const char* name = command == 12   ? "Undo"
                           : command == 72 ? "Redo"
                           : command == 73 ? "Can't Undo"
                           : command == 40 ? "Move"
                                           : "";
        std::snprintf(out, 256, "%s", name);
    };
    // Texts for other items are dropped, so undo_text holds the last text set for command 12.
    dc_hooks.command_menu_text_set = [](int16_t command, const char* text) {
        if (command == 12) g_script->undo_text = text;
    };
    // Fills both arrays in step: the index goes in at count, then the kind at the same place
    // before count moves on. Windows beyond max are left out, so the arrays are not overrun.
    dc_hooks.document_windows_get = [](int32_t document, int32_t* indexes, int16_t* kinds, int32_t max) {
        int32_t count = 0;
        for (const auto& window : g_script->windows)
            if (window.document == document && count < max) {
                indexes[count] = window.index;
                kinds[count++] = window.kind;
            }
        return count;
    };
    dc_hooks.window_title_set = [](int32_t index, const char* title) {
        for (auto& window : g_script->windows)
            if (window.index == index) window.title = title;
    };
    // Layer -1 matches every layer, and a window with a negative document id is skipped as having
    // none. Ids come out in the order of the window list, so the first one belongs to the
    // frontmost match.
    dc_hooks.visible_window_documents_get = [](int16_t layer, int32_t* ids, int32_t max) {
        int32_t count = 0;
        for (const auto& window : g_script->windows)
            if ((layer == -1 || window.layer == layer) && window.document >= 0 && count < max)
                ids[count++] = window.document;
        return count;
    };
}

class DocumentTable : public ::testing::Test {
protected:
    // The hooks go in last, so the counts a test reads start after the reset and the
    // initialization.
    void SetUp() override
    {
        dc_test_reset();
        dc_initialize();
        install_hooks(script_);
    }
    // Frees every slot, used or not, so the free has to accept an empty one. The pointer is
    // cleared last because freeing a document may still run a hook that reads through it.
    void TearDown() override
    {
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id) dc_document_slot_free(id);
        dc_test_reset();
        g_script = nullptr;
    }
    Scripted script_;
};

std::string name_of(int32_t id)
{
    char out[256];
    dc_document_name_get(id, out);
    return out;
}

TEST_F(DocumentTable, AllocationGivesTheStartValues)
{
    int32_t id = dc_document_allocate_f(DC_DOCUMENT_KIND_DANCE);
    ASSERT_EQ(id, 0);
    DC_DOCUMENT_TYPE** handle = dc_document_hndl_get_f(id);
    ASSERT_NE(handle, nullptr);
    const DC_DOCUMENT_TYPE& document = **handle;
    EXPECT_EQ(document.kind, DC_DOCUMENT_KIND_DANCE);
    EXPECT_EQ(document.id, 0);
    EXPECT_EQ(document.changed, 0);
    EXPECT_EQ(document.has_file, 0);
    EXPECT_EQ(document.file_identifier.file_name[0], 0);
    // The unary plus hands over a copy of the field's value, since EXPECT_EQ takes its arguments
    // by reference.
    EXPECT_EQ(+document.file_identifier.volume_ref_num, 20000);
    EXPECT_EQ(+document.file_identifier.directory_id, -1);
    EXPECT_EQ(+document.file_identifier.file_kind, 1);
    EXPECT_EQ(document.file_reference, -1);
    // The stamp starts at 1, which is why the first command stamp handed out for a new document is
    // 2.
    EXPECT_EQ(document.last_command_stamp, 1);
    EXPECT_EQ(document.undo_state, DC_UNDO_STATE_NONE);
    EXPECT_EQ(document.data, nullptr);
    EXPECT_EQ(document.remember_in_resume_file, 1);
    EXPECT_EQ(document.reference_count, 1);
    EXPECT_EQ(document.read_only, 0);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(DocumentTable, TheEightyFirstDocumentIsRefusedAndAFreedSlotIsReused)
{
    // Each id must equal the loop counter, which shows that slots are given out from 0 upwards
    // without gaps until the table is full.
    for (int32_t i = 0; i < DC_DOCUMENT_COUNT; ++i) ASSERT_EQ(dc_document_allocate_f(DC_DOCUMENT_KIND_GENERIC), i);
    EXPECT_EQ(dc_document_allocate_f(DC_DOCUMENT_KIND_GENERIC), -1);
    int32_t code = 0;
    int16_t error_class = 0, level = 0;
    ASSERT_TRUE(em_error_first_get(&code, &error_class, &level));
    EXPECT_EQ(code, DC_ERROR_TABLE_FULL);
    EXPECT_EQ(error_class, EM_CLASS_DOCUMENT);
    em_error_reset();

    // Slot 41 is now the only free one, so the next allocation has to return it whatever way the
    // table searches. In between, a freed slot answers kind -2, just as an id that was never
    // allocated does.
    dc_document_slot_free(41);
    EXPECT_EQ(dc_document_kind_get_f(41), -2);
    EXPECT_EQ(dc_document_allocate_f(DC_DOCUMENT_KIND_DANCE), 41);
    EXPECT_EQ(dc_document_kind_get_f(41), DC_DOCUMENT_KIND_DANCE);
}

TEST_F(DocumentTable, FindWalksUsedSlotsOfAKind)
{
    const int16_t kinds[] = {DC_DOCUMENT_KIND_DANCE, DC_DOCUMENT_KIND_PREFERENCES, DC_DOCUMENT_KIND_DANCE,
                             DC_DOCUMENT_KIND_PREFERENCES, DC_DOCUMENT_KIND_JOB};
    for (int16_t kind : kinds) dc_document_allocate_f(kind);
    dc_document_slot_free(2);
    // The search looks at the slots after the given id: -3 starts before slot 0, and kind -1
    // accepts any kind. With slot 2 freed, a search after 1 for any kind passes over 2 and gives
    // 3, and one after 4 finds nothing and gives -1.
    struct Case {
        int32_t after;
        int16_t kind;
        int32_t expected;
    } cases[] = {
        {-3, DC_DOCUMENT_KIND_PREFERENCES, 1},
        {1, DC_DOCUMENT_KIND_PREFERENCES, 3},
        {3, DC_DOCUMENT_KIND_PREFERENCES, -1},
        {0, DC_DOCUMENT_KIND_DANCE, -1},   // slot 2 was freed
        {-3, -1, 0},
        {0, -1, 1},
        {1, -1, 3},   // free slots are skipped
        {3, -1, 4},
        {4, -1, -1},
        {57, -1, -1},   // no slot ever held 57
        {-3, DC_DOCUMENT_KIND_SKELETON, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dc_document_find_f(c.after, c.kind), c.expected) << "after " << c.after << " kind " << c.kind;
}

TEST_F(DocumentTable, UnknownIdsAnswerNoneWithoutAnError)
{
    // Nothing is allocated in this test, so id 9 names an empty slot. The report made here is the
    // one that the count of 1 at the end allows for; a call that reported an error of its own
    // would raise it.
    em_error_report(DC_ERROR_NOT_MADE, EM_CLASS_DOCUMENT);   // a pending error must not leak into answers
    EXPECT_EQ(dc_document_hndl_get_f(9), nullptr);
    EXPECT_EQ(dc_document_kind_get_f(9), -2);
    EXPECT_EQ(dc_document_undo_state_get_f(9), DC_UNDO_STATE_NONE);
    EXPECT_EQ(dc_document_size_get_f(9), 0);
    EXPECT_EQ(dc_document_reference_add_f(9), -1);
    EXPECT_EQ(dc_document_reference_remove_f(9), -1);
    EXPECT_EQ(dc_document_reference_count_get_f(9), 0);
    EXPECT_EQ(dc_document_command_stamp_next_get_f(9), 0);
    EXPECT_EQ(dc_document_changed_view_set(9), 0);
    char name[256] = "x";
    EXPECT_EQ(dc_document_name_get(9, name), nullptr);
    // The name buffer is emptied although the document is unknown, so a caller never shows stale
    // text. The file identifier below behaves the other way and keeps what it held, which the
    // value 1234 proves.
    EXPECT_STREQ(name, "");
    FM_FILE_IDENTIFIER_TYPE out;
    out.directory_id = 1234;
    EXPECT_EQ(dc_document_file_identifier_get_f(9, &out), 0);
    EXPECT_EQ(+out.directory_id, 1234);   // untouched
    dc_document_changed_set(9);
    dc_document_undo_set(9, 5);
    EXPECT_EQ(script_.enable_marks, 0);
    EXPECT_TRUE(script_.enables.empty());
    EXPECT_EQ(em_error_count_get_f(), 1);
}

TEST_F(DocumentTable, UntitledDocumentsAreNamedByTheirId)
{
    for (int i = 0; i < 8; ++i) dc_document_allocate_f(DC_DOCUMENT_KIND_DANCE);
    EXPECT_EQ(name_of(7), "untitled-7");
    FM_FILE_IDENTIFIER_TYPE out;
    EXPECT_EQ(dc_document_file_identifier_get_f(7, &out), 0);
    EXPECT_STREQ(out.file_name, "untitled-7");
    EXPECT_EQ(+out.file_kind, 1);
    EXPECT_EQ(+out.volume_ref_num, 20000);
    // Both searches get the same identifier. The first also matches documents without a file,
    // through their made-up name; the second considers only those that have one.
    EXPECT_EQ(dc_document_find_any_by_file_identifier_f(&out), 7);
    EXPECT_EQ(dc_document_find_by_file_idenitier_f(&out), -1);   // it has no file
}

// The mark count is followed through pairs of calls: setting twice gives 1, clearing twice gives
// 2, setting the view flag twice gives 3 and clearing it gives 4.
TEST_F(DocumentTable, ChangeFlagsMarkCommandsOnlyWhenTheyChange)
{
    int32_t id = dc_document_allocate_f(DC_DOCUMENT_KIND_GENERIC);
    dc_document_changed_set(id);
    dc_document_changed_set(id);
    EXPECT_EQ(dc_document_changed_get_f(id), 1);
    EXPECT_EQ(script_.enable_marks, 1);
    dc_document_changed_clear(id);
    dc_document_changed_clear(id);
    EXPECT_EQ(script_.enable_marks, 2);
    // The return value is the flag as it was before the call, hence 0 the first time and 1 the
    // second.
    EXPECT_EQ(dc_document_changed_view_set(id), 0);
    EXPECT_EQ(dc_document_changed_view_set(id), 1);
    EXPECT_EQ(script_.enable_marks, 3);
    dc_document_changed_view_clear(id);
    EXPECT_EQ(dc_document_changed_view_get_f(id), 0);
    EXPECT_EQ(script_.enable_marks, 4);
}

TEST_F(DocumentTable, StampsUndoStateAndTheUndoItem)
{
    int32_t id = dc_document_allocate_f(DC_DOCUMENT_KIND_DANCE);
    // Asking for the next stamp only computes last + 1 and stores nothing, so asking again gives 2
    // again. The stamp becomes the last one when it is passed to the undo call.
    dt_stamp_type next = dc_document_command_stamp_next_get_f(id);
    EXPECT_EQ(next, 2);
    EXPECT_EQ(dc_document_command_stamp_next_get_f(id), next);   // nothing stored in between

    dc_document_undo_set(id, next);
    EXPECT_EQ(dc_document_command_stamp_last_get_f(id), next);
    EXPECT_EQ(dc_document_undo_state_get_f(id), DC_UNDO_STATE_UNDO);
    ASSERT_EQ(script_.enables.size(), 1u);
    EXPECT_EQ(script_.enables[0], std::make_pair(int16_t(12), uint8_t(1)));

    // The menu text joins the state's word and the command's name: "Undo" and "Move" here, then
    // "Redo" and "Move" once the state is changed. Without an undo state the command's name is
    // left out and "Can't Undo" stands alone.
    dc_document_command_set(id, 40);
    EXPECT_EQ(dc_document_command_get_f(id), 40);
    EXPECT_EQ(script_.undo_text, "Undo Move");
    dc_document_undo_state_set(id, DC_UNDO_STATE_REDO);
    dc_document_undo_command_name_set(int16_t(id));
    EXPECT_EQ(script_.undo_text, "Redo Move");

    dc_document_undo_clear(id);
    EXPECT_EQ(dc_document_undo_state_get_f(id), DC_UNDO_STATE_NONE);
    EXPECT_EQ(script_.enables.back(), std::make_pair(int16_t(12), uint8_t(0)));
    dc_document_undo_command_name_set(int16_t(id));
    EXPECT_EQ(script_.undo_text, "Can't Undo");
}

TEST_F(DocumentTable, FrontDocumentsComeFromTheVisibleWindows)
{
    int32_t dance = dc_document_allocate_f(DC_DOCUMENT_KIND_DANCE);
    int32_t palette = dc_document_allocate_f(DC_DOCUMENT_KIND_STANCE_PALETTE);
    int32_t other_dance = dc_document_allocate_f(DC_DOCUMENT_KIND_DANCE);
    // The frontmost window has no document and must be passed over, which leaves the palette in
    // front. Both dance windows are on layer 1, so asking for a dance on layer 2 finds none, and
    // window 3 wins over window 4 by its place in the list.
    script_.windows = {{1, -1, 0, 2, ""}, {2, palette, 0, 2, ""}, {3, other_dance, 0, 1, ""}, {4, dance, 0, 1, ""}};
    EXPECT_EQ(dc_top_document_find_f(-1), palette);
    EXPECT_EQ(dc_top_document_find_f(DC_DOCUMENT_KIND_DANCE), other_dance);
    EXPECT_EQ(dc_top_document_find_layer_f(DC_DOCUMENT_KIND_DANCE, 2), -1);
    EXPECT_EQ(dc_top_document_find_f(DC_DOCUMENT_KIND_JOB), -1);
    // Without the hook there are no windows to ask about, and the answer is the same -1 as for no
    // match.
    dc_hooks.visible_window_documents_get = nullptr;
    EXPECT_EQ(dc_top_document_find_f(-1), -1);
}

// Writes its arguments into the title, so the test can see that the right window's index and kind
// were passed on.
void title_by_kind(int32_t, int32_t window_index, int16_t window_kind, const char* default_title, char* out)
{
    std::snprintf(out, 256, "%s: %d/%d", default_title, int(window_index), int(window_kind));
}

TEST_F(DocumentTable, WindowTitlesUseTheKindsTitleFunctionOrTheName)
{
    int32_t dance = dc_document_allocate_f(DC_DOCUMENT_KIND_DANCE);
    int32_t job = dc_document_allocate_f(DC_DOCUMENT_KIND_JOB);
    script_.windows = {{5, dance, 3, 1, ""}, {6, job, 1, 1, ""}, {7, dance, 4, 1, ""}};
    // The cast hides the function's signature, so title_by_kind must have exactly the one the
    // caller casts back to. The record numbered -1 ends the table.
    static const FN_TABLE_RECORD_TYPE dance_table[] = {
        {DC_FUNCTION_WINDOW_TITLE, reinterpret_cast<fn_function_ptr_type>(&title_by_kind)}, {-1, nullptr}};
    dc_document_kind_functions_set(DC_DOCUMENT_KIND_DANCE, dance_table);

    (*dc_document_hndl_get_f(job))->read_only = 1;
    // The dance has two windows of different kinds, so its function runs once for each: 5/3 and
    // 7/4. The job has no title function and falls back to its name with the read-only note added.
    dc_document_window_titles_update_f(dance);
    dc_document_window_titles_update_f(job);
    EXPECT_EQ(script_.windows[0].title, "untitled-0: 5/3");
    EXPECT_EQ(script_.windows[2].title, "untitled-0: 7/4");
    EXPECT_EQ(script_.windows[1].title, "untitled-1 (read only)");
}

// The result depends on the id, which shows that the right document reached the function.
int32_t size_of_fixed(int32_t id)
{
    return 100 + id;
}

TEST_F(DocumentTable, TheFileKindComesFromTheDocumentsKindNotItsOwnIdentifier)
{
    // The preferences file is created with file kind 18, yet as a document of kind 4 it
    // answers 6, as every record document does; the identifier keeps what it was given.
    const int32_t preferences = dc_document_allocate_f(4);
    ASSERT_GE(preferences, 0);
    dc_document_file_kind_set_e(preferences, 18);
    EXPECT_EQ((*dc_document_hndl_get_f(preferences))->file_identifier.file_kind, 18);
    EXPECT_EQ(dc_document_file_kind_get_f(preferences), 6);
    EXPECT_EQ(dc_document_file_format_get_f(preferences), int32_t(fourcc("RPLV")));
    EXPECT_EQ(dc_document_file_kind_get_f(preferences + 1000), -1) << "no such document";
}

TEST_F(DocumentTable, KindFunctionsAreLookedUpPerKind)
{
    static const FN_TABLE_RECORD_TYPE table[] = {
        {DC_FUNCTION_SIZE, reinterpret_cast<fn_function_ptr_type>(&size_of_fixed)}, {-1, nullptr}};
    dc_document_kind_functions_set(DC_DOCUMENT_KIND_GENERIC, table);
    // The table is offered but not taken: the document of kind 5 answers size 0 below, where a
    // call of the function would give 101.
    dc_document_kind_functions_set(5, table);   // kind 5 never has functions
    int32_t generic = dc_document_allocate_f(DC_DOCUMENT_KIND_GENERIC);
    int32_t none = dc_document_allocate_f(5);
    int32_t dance = dc_document_allocate_f(DC_DOCUMENT_KIND_DANCE);
    EXPECT_EQ(dc_document_size_get_f(generic), 100 + generic);
    EXPECT_EQ(dc_document_size_get_f(none), 0);
    EXPECT_EQ(dc_document_size_get_f(dance), 0);
    EXPECT_EQ(dc_document_file_kind_get_f(none), 11);
    EXPECT_EQ(dc_document_file_format_get_f(dance), int32_t(fourcc("DAN2")));
    EXPECT_EQ(dc_document_file_format_get_f(generic), int32_t(fourcc("RPLV")));
    char name[256];
    dc_document_kind_name_get(dance, name);
    EXPECT_STREQ(name, "Dance");
}

TEST_F(DocumentTable, ReferencesCountUpAndDown)
{
    int32_t id = dc_document_allocate_f(DC_DOCUMENT_KIND_SKELETON);
    // Adding returns the id, while removing returns the count that is left: 1 from allocation, 2
    // after the add, 1 again after the removal.
    EXPECT_EQ(dc_document_reference_add_f(id), id);
    EXPECT_EQ(dc_document_reference_count_get_f(id), 2);
    EXPECT_EQ(dc_document_reference_remove_f(id), 1);
    dc_document_remember_resume_file_set(id, 0);
    EXPECT_EQ(dc_document_remember_resume_file_get_f(id), 0);
}

}   // namespace
