// Editing a dancer's note in place: the edit state in the window data, storing the text
// back as an undoable command (cut to the note's size without splitting a character),
// deleting an emptied note, taking no undo step for an unchanged text, and rolling the
// notes back when the store fails.
#include <cstring>
#include <string>

#include "de_dance_edit.h"
#include "dwn_dance_window_notes.h"
#include "mm_handle_growth.h"
#include "mm_memory_mgr.h"
#include "pl_text_edit.h"
#include "stage_fixture.h"
#include "tev_text_edit_view.h"
#include "tv_test_support.h"
#include "vwo_view_window_old.h"

namespace {

// A window of the timeline's kind that carries dance window data and ends its note
// edit when it goes, as the timeline does.
class notes_window_class : public dwc_dance_window_class {
public:
    DW_DANCE_WINDOW_DATA_TYPE* dance_window_data_get_f() override { return &data_; }
    DS_DANCE_SELECTION_TYPE_STRUCT** dance_selection_get_f() override { return data_.dance_selection; }
    bool notes_edit_f() override { return true; }
    void dispose() override
    {
        dw_dance_window_text_edit_off(vw_id_get_f(this));
        dwc_dance_window_class::dispose();
    }
    DW_DANCE_WINDOW_DATA_TYPE data_{};
};

class DanceWindowNotes : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        doc_ = dance(2);
        for (int32_t d = 0; d < 2; ++d) {
            DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc_, d);
            // The dancer's notes: "Hello" over 4 frames at frame 3 and "Bow" at 10.
            drf_dancer_frame_note_set_e(dancer, 3, "Hello", 4, 1);
            drf_dancer_frame_note_set_e(dancer, 10, "Bow", 1, 1);
        }
        ASSERT_FALSE(em_error_occurred_f());
        dc_document_undo_set(doc_, 1);
        dc_document_undo_clear(doc_);
        auto* w = new notes_window_class;
        gm_2d_rect_type rect{40, 40, 400, 640};
        window_ = w->init_view_window(DW_KIND_TIMELINE, doc_, &rect, 0, "Notes", 1, 1, 8, 32000);
        ASSERT_NE(window_, -1);
    }
    void TearDown() override
    {
        mm_test_fail_after(0);
        StageTest::TearDown();
    }

    DT_DATA_HEADER_TYPE_STRUCT** notes(int32_t dancer = 0)
    {
        return dt_data_field_hndl_get_f(dn_dancer_hndl_indexed_get_f(doc_, dancer), DT_DATA_KIND_DANCER_NOTES);
    }
    // The stored note at a frame: its text, or "(none)", and its span.
    std::string note(int32_t frame, int32_t* span = nullptr, int32_t dancer = 0)
    {
        char text[256] = {};
        int32_t value = 0;
        if (!drf_dancer_frame_note_get_f(dn_dancer_hndl_indexed_get_f(doc_, dancer), frame, text, &value))
            return "(none)";
        if (span) *span = value;
        return text;
    }
    DS_DANCE_SELECTION_TYPE_STRUCT** selection(int32_t dancer, int32_t frame)
    {
        DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
        EXPECT_FALSE(dn_dance_selection_insert_e(s, dancer, frame, frame + 1));
        owned_.push_back(s);
        return s;
    }
    // A click in the middle of the note cell of the dancer's frame.
    void click(int32_t dancer, int32_t frame, bool extend = false)
    {
        const gm_2d_rect_type box{int16_t(100 + 20 * dancer), int16_t(10 * frame), int16_t(116 + 20 * dancer),
                                  int16_t(10 * frame + 200)};
        const gm_2d_point_type point{int16_t(box.left + 4), int16_t(box.top + 6)};
        dw_dance_window_text_edit_click(window_, &box, &box, &point, selection(dancer, frame), notes(dancer), extend);
    }
    int32_t edit() { return dw_dance_window_text_edit_hndl_get_f(window_); }
    std::string typed() { return pl::text_edit_text(edit()); }
    void type(const std::string& text)
    {
        ASSERT_NE(edit(), 0);
        ASSERT_FALSE(te_text_edit_text_set_e(edit(), text.data(), int32_t(text.size())));
    }
    ~DanceWindowNotes() override
    {
        for (auto* s : owned_) dn_dance_selection_dispose(s);
    }

    int32_t doc_ = -1;
    int32_t window_ = -1;
    std::vector<DS_DANCE_SELECTION_TYPE_STRUCT**> owned_;
};

TEST_F(DanceWindowNotes, AClickOpensTheNoteAndAClickOnAnotherStoresTheFirst)
{
    click(0, 3);
    ASSERT_NE(edit(), 0);
    EXPECT_EQ(typed(), "Hello");
    EXPECT_EQ(dn_dance_selection_start_get_f(dw_dance_window_text_selection_hnld_get_f(window_)), 3);
    EXPECT_EQ(dw_dance_window_text_data_hndl_get_f(window_), notes(0));
    EXPECT_EQ(vw_view_window_draw_get_f(window_), 1);

    // The same note again: the edit stays and nothing is stored.
    const int32_t first = edit();
    type("Hello there");
    click(0, 3);
    EXPECT_EQ(edit(), first);
    EXPECT_EQ(typed(), "Hello there");
    EXPECT_EQ(note(3), "Hello");
    EXPECT_EQ(dc_document_undo_state_get_f(doc_), DC_UNDO_STATE_NONE);

    // A frame of the other dancer without a note: the first edit is stored, the new
    // one starts empty.
    click(1, 6);
    EXPECT_EQ(note(3), "Hello there");
    EXPECT_EQ(dc_document_command_get_f(doc_), DW_COMMAND_NOTE_EDIT);
    EXPECT_EQ(dc_document_undo_state_get_f(doc_), DC_UNDO_STATE_UNDO);
    ASSERT_NE(edit(), 0);
    EXPECT_EQ(typed(), "");
    EXPECT_EQ(dw_dance_window_text_data_hndl_get_f(window_), notes(1));

    // Ending the edit stores it: a new note of one frame.
    type("Turn");
    dw_dance_window_text_edit_off(window_);
    int32_t span = 0;
    EXPECT_EQ(note(6, &span, 1), "Turn");
    EXPECT_EQ(span, 1);
    EXPECT_EQ(edit(), 0);
    EXPECT_EQ(dw_dance_window_text_selection_hnld_get_f(window_), nullptr);
    EXPECT_EQ(dw_dance_window_text_data_hndl_get_f(window_), nullptr);
}

TEST_F(DanceWindowNotes, StoringCutsTheTextEmptiesDeleteAndUnchangedTextsTakeNoStep)
{
    const std::string e_acute = "\xC3\xA9", euro = "\xE2\x82\xAC";
    std::string euros = "a";
    for (int i = 0; i < 100; ++i) euros += euro;
    std::string acutes;
    for (int i = 0; i < 150; ++i) acutes += e_acute;
    struct Case {
        const char* what;
        int32_t frame;
        std::string text;
        int32_t span;
        std::string stored;     // "(none)" when the frame has no note afterwards
        int32_t stored_span;
        bool undo_step;
    } cases[] = {
        {"300 ASCII characters", 3, std::string(300, 'x'), 0, std::string(255, 'x'), 4, true},
        {"150 two-byte characters (300 bytes)", 3, acutes, 0, acutes.substr(0, 254), 4, true},
        {"one byte then 100 three-byte characters", 3, euros, 0, euros.substr(0, 253), 4, true},
        {"a changed text keeps the span", 3, "Hi", 0, "Hi", 4, true},
        {"an unchanged text with span 0", 3, "Hello", 0, "Hello", 4, false},
        {"an unchanged text with its own span", 3, "Hello", 4, "Hello", 4, false},
        {"an unchanged text with another span", 3, "Hello", 7, "Hello", 7, true},
        {"an emptied note", 3, "", 0, "(none)", 0, true},
        {"an empty text where there is no note", 5, "", 0, "(none)", 0, false},
        {"a new note", 5, "Jump", 0, "Jump", 1, true},
        {"a new note with a span", 5, "Jump", 6, "Jump", 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Start each case from the fixture's notes.
        dw_dance_window_text_edit_off(window_);
        char restore[256] = "Hello";
        drf_dancer_frame_note_set_e(dn_dancer_hndl_indexed_get_f(doc_, 0), 3, restore, 4, 1);
        DT_SELECTION_TYPE_STRUCT at5 = {5, 6, 0, 0};
        dt_data_undoable_clear_e(notes(0), 1, &at5);
        dc_document_undo_set(doc_, 1);
        dc_document_undo_clear(doc_);
        ASSERT_EQ(note(3), "Hello");
        ASSERT_EQ(note(5), "(none)");

        click(0, c.frame);
        type(c.text);
        const dt_stamp_type before = dc_document_command_stamp_last_get_f(doc_);
        EXPECT_FALSE(dw_dance_window_text_edit_store_e(window_, c.span));
        int32_t span = 0;
        EXPECT_EQ(note(c.frame, &span), c.stored);
        if (c.stored != "(none)") {
            EXPECT_EQ(span, c.stored_span);
        }
        EXPECT_EQ(dc_document_command_stamp_last_get_f(doc_) != before, c.undo_step);
        EXPECT_EQ(dc_document_undo_state_get_f(doc_), c.undo_step ? DC_UNDO_STATE_UNDO : DC_UNDO_STATE_NONE);
        // The other dancer's notes are never touched.
        EXPECT_EQ(note(3, nullptr, 1), "Hello");
    }
}

TEST_F(DanceWindowNotes, UndoBringsBackTheNoteAndRedoTheEdit)
{
    struct Case { const char* what; int32_t frame; std::string text; std::string before; std::string after; } cases[] = {
        {"a changed note", 3, "Goodbye", "Hello", "Goodbye"},
        {"a deleted note", 10, "", "Bow", "(none)"},
        {"a new note", 7, "Spin", "(none)", "Spin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        click(0, c.frame);
        type(c.text);
        dw_dance_window_text_edit_off(window_);
        ASSERT_EQ(note(c.frame), c.after);
        ASSERT_EQ(dc_document_command_get_f(doc_), DW_COMMAND_NOTE_EDIT);
        de_dance_edit_undo(doc_);
        EXPECT_EQ(note(c.frame), c.before);
        EXPECT_EQ(dc_document_undo_state_get_f(doc_), DC_UNDO_STATE_REDO);
        de_dance_edit_undo(doc_);
        EXPECT_EQ(note(c.frame), c.after);
    }
    int32_t span = 0;
    de_dance_edit_undo(doc_);
    EXPECT_EQ(note(3, &span), "Goodbye");
    EXPECT_EQ(span, 4);
}

TEST_F(DanceWindowNotes, AFailedStoreLeavesTheNotesAsTheyWereAndNothingToUndo)
{
    for (int32_t frame : {3, 20}) {
        SCOPED_TRACE(frame);
        click(0, frame);
        type("A text that cannot be stored");
        const std::string before = note(frame);
        const int32_t live = dt_data_element_count_real_get_f(notes(0));
        // Take away the record's spare room, so that the store must ask for memory,
        // then refuse every request from here on.
        char** handle = dt_data_mm_hndl(notes(0));
        const int32_t size = mm_handle_size_get_f(handle);
        const char last = (*handle)[size - 1];
        ASSERT_FALSE(mm_handle_size_set_e(handle, size - 1));
        ASSERT_FALSE(mm_handle_size_set_e(handle, size));
        (*handle)[size - 1] = last;
        ASSERT_EQ(mm_handle_capacity_get_f(handle), size);
        mm_test_fail_after(1);
        EXPECT_TRUE(dw_dance_window_text_edit_store_e(window_, 0));
        mm_test_fail_after(0);
        EXPECT_TRUE(em_error_occurred_f());
        em_error_reset();
        EXPECT_EQ(note(frame), before);
        EXPECT_EQ(dt_data_element_count_real_get_f(notes(0)), live);
        EXPECT_EQ(dc_document_undo_state_get_f(doc_), DC_UNDO_STATE_NONE);
        dw_dance_window_text_edit_off(window_);
    }
}

TEST_F(DanceWindowNotes, SaveDataStoresTheOpenEditAndOnlyNoteWindowsShowAnEdit)
{
    click(0, 10);
    type("Bow low");
    dw_dance_window_function_save_data(vw_view_window_obj_get_f(window_), nullptr);
    EXPECT_EQ(note(10), "Bow low");
    // The edit stays open after saving.
    EXPECT_NE(edit(), 0);

    // A stage window holds the same fields, but its text edit is never seen and a click
    // there opens nothing.
    const int32_t stage = stage_window(doc_);
    ASSERT_NE(stage, -1);
    dw_dance_window_text_edit_hndl_set(stage, edit());
    EXPECT_EQ(dw_dance_window_text_edit_hndl_get_f(stage), 0);
    EXPECT_EQ(dw_dance_window_data_hndl_get_f(stage)->text_edit, edit());
    dw_dance_window_text_edit_hndl_set(stage, 0);
    dw_dance_window_text_data_hndl_set(stage, notes(1));
    EXPECT_EQ(dw_dance_window_text_data_hndl_get_f(stage), notes(1));
    dw_dance_window_text_data_hndl_set(stage, nullptr);
    const gm_2d_rect_type box{10, 10, 30, 200};
    const gm_2d_point_type point{12, 20};
    dw_dance_window_text_edit_click(stage, &box, &box, &point, selection(0, 3), notes(0), false);
    EXPECT_EQ(dw_dance_window_text_selection_hnld_get_f(stage), nullptr);
}

} // namespace
