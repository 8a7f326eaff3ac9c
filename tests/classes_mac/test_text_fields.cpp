// Text fields: typing, keys left to the dialog, selection, clipboard, focus changes and
// the restore of a text its owner refuses.
#include <cstdlib>
#include <cstring>
#include <string>

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "en_environment.h"
#include "ev_event.h"
#include "gm_graphic_mgr.h"
#include "fte_number_fields.h"
#include "mn_menus.h"
#include "mm_memory_mgr.h"
#include "pl_graphics.h"
#include "pl_presenters.h"
#include "pl_text_edit.h"
#include "sr_scrap.h"
#include "tev_text_edit_view.h"
#include "toolbox_fixture.h"

namespace {

// A field that accepts only digits, as a number field does.
class DigitsField : public tev_text_edit_view {
public:
    bool valid_f() override
    {
        char text[64];
        string_get(text, sizeof text);
        for (const char* c = text; *c; ++c)
            if (*c < '0' || *c > '9') return false;
        return true;
    }
};

class TextRecordTest : public ToolboxTest {
protected:
    std::string text_of(tev_text_edit_view* field)
    {
        char text[256];
        field->string_get(text, sizeof text);
        return text;
    }
    void type(tev_text_edit_view* field, const char* keys)
    {
        for (const char* c = keys; *c; ++c) field->key(uint8_t(*c), 0, 0, 0);
    }
};

// Each field test runs on both variants of the field: the edit-text control of the
// program's own look, and the self-drawn field of the plain look.
class TextFieldTest : public TextRecordTest, public testing::WithParamInterface<int32_t> {
protected:
    void SetUp() override
    {
        TextRecordTest::SetUp();
        en_appearance_version = GetParam();
    }
    bool control_look() const { return GetParam() > 0; }
};

INSTANTIATE_TEST_SUITE_P(BothLooks, TextFieldTest, testing::Values(int32_t(0x0110), int32_t(0)),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             return std::string(info.param ? "Control" : "SelfDrawn");
                         });

TEST_P(TextFieldTest, TypingEditsTheTextAndReturnEnterEscapeAreLeftToTheDialog)
{
    RecordingWindow* window = open_window();
    auto* field = tev_text_edit_view::text_edit_view_create_f(window, 7, 20, 20, 40, 200, "ab", 1);
    ASSERT_NE(field, nullptr);
    // The border lies inside the item: 6 pixels beyond the laid-out rectangle with the
    // control's frame and focus ring, 2 with the self-drawn frame.
    EXPECT_EQ(field->control_variant_get_f(), control_look());
    const int16_t out = control_look() ? 6 : 2;
    gm_2d_rect_type b;
    field->bounds_get(&b);
    EXPECT_EQ(b.top, 20 - out);
    EXPECT_EQ(b.left, 20 - out);
    EXPECT_EQ(b.bottom, 40 + out);
    EXPECT_EQ(b.right, 200 + out);

    // Without the focus keys are swallowed and change nothing.
    EXPECT_EQ(field->key('x', 0, 0, 0), 1);
    EXPECT_EQ(text_of(field), "ab");

    ASSERT_TRUE(field->keyboard_focus_set_f());
    window->messages.clear();
    type(field, "cd");
    EXPECT_EQ(text_of(field), "abcd");
    EXPECT_EQ(window->messages.size(), 2u);  // the changed message after each edit
    field->key(8, 0, 0, 0);                  // backspace
    EXPECT_EQ(pl::text_edit_selection_start(field->text_edit_hndl_get_f()), 3);
    field->key(28, 0, 0, 0);                 // left
    EXPECT_EQ(pl::text_edit_selection_start(field->text_edit_hndl_get_f()), 2);
    field->key(28, 0, 0, 0);
    type(field, "-");
    EXPECT_EQ(text_of(field), "a-bc");
    field->key(127, 0, 0, 0);  // forward delete
    EXPECT_EQ(text_of(field), "a-c");
    for (int key : {3, 13, 27}) EXPECT_EQ(field->key(key, 0, 0, 0), 0) << key;
    EXPECT_EQ(text_of(field), "a-c");

    // Shift-arrows select; typing replaces the selection.
    field->key(1, 0, 0, 0);  // home
    field->key(29, 0, pl::mod_shift, 0);
    field->key(29, 0, pl::mod_shift, 0);
    type(field, "Z");
    EXPECT_EQ(text_of(field), "Zc");
}

TEST_P(TextFieldTest, OffsetsNeverSplitACharacter)
{
    RecordingWindow* window = open_window();
    auto* field = tev_text_edit_view::text_edit_view_create_f(window, 7, 20, 20, 40, 200, "a\xC3\xA9z", 1);
    ASSERT_TRUE(field->keyboard_focus_set_f());
    const int32_t record = field->text_edit_hndl_get_f();
    // A selection asked for inside the two-byte character moves to its start.
    te_text_edit_selection_set(record, 2, 2);
    EXPECT_EQ(pl::text_edit_selection_start(record), 1);
    field->key(127, 0, 0, 0);
    EXPECT_EQ(text_of(field), "az");
    pl::text_edit_key(record, 0, "\xE2\x82\xAC", false);  // a composed euro sign
    EXPECT_EQ(text_of(field), "a\xE2\x82\xAC" "z");
    field->key(8, 0, 0, 0);
    EXPECT_EQ(text_of(field), "az");
}

TEST_P(TextFieldTest, SelectAllCopyAndPasteGoThroughTheClipboard)
{
    RecordingWindow* window = open_window();
    auto* from = tev_text_edit_view::text_edit_view_create_f(window, 7, 20, 20, 40, 200, "hello", 1);
    auto* to = tev_text_edit_view::text_edit_view_create_f(window, 8, 60, 20, 80, 200, "x", 1);
    ASSERT_TRUE(from->keyboard_focus_set_f());
    from->select_default();
    EXPECT_EQ(te_text_edit_selection_size_get_f(from->text_edit_hndl_get_f()), 5);
    from->edit_command_do(2);  // copy
    EXPECT_TRUE(te_text_edit_scrap_size_get_f());
    std::string outside;
    ASSERT_TRUE(pl::clipboard_get('TEXT', &outside));
    EXPECT_EQ(outside, "hello");
    EXPECT_EQ(pl::clipboard_mime_type('TEXT'), "text/plain");

    ASSERT_TRUE(to->keyboard_focus_set_f());
    EXPECT_EQ(from->text_edit_hndl_get_f(), 0);  // the first field gave the focus up
    EXPECT_EQ(text_of(from), "hello");
    to->edit_command_do(3);  // paste at the end
    EXPECT_EQ(text_of(to), "xhello");
    to->select_default();
    to->edit_command_do(1);  // cut
    EXPECT_EQ(text_of(to), "");
    char** got = sr_scrap_get_f('TEXT');
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::string(*got, size_t(mm_handle_size_get_f(got))), "xhello");
    mm_handle_dispose(got);
    // A flavour the clipboard does not hold answers null.
    EXPECT_EQ(sr_scrap_get_f('DNCE'), nullptr);
}

TEST_P(TextFieldTest, LeavingWithAnInvalidTextRestoresTheTextFromBeforeTheEdit)
{
    RecordingWindow* window = open_window();
    auto* field = new DigitsField;
    field->text_edit_view_init_e(window, 9, 20, 20, 40, 200, "12", 1);
    ASSERT_FALSE(em_error_occurred_f());
    ASSERT_TRUE(field->keyboard_focus_set_f());
    field->key('a', 0, 0, 0);
    EXPECT_EQ(text_of(field), "12a");
    window->messages.clear();
    field->keyboard_focus_clear_f(0);
    EXPECT_EQ(text_of(field), "12");
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0], std::make_pair(int32_t(9), int32_t(0)));

    // A valid text stays.
    ASSERT_TRUE(field->keyboard_focus_set_f());
    field->key('3', 0, 0, 0);
    field->keyboard_focus_clear_f(0);
    EXPECT_EQ(text_of(field), "123");
}

TEST_P(TextFieldTest, ComposedTextReachesTheFocusedFieldThroughTheWindowsKeys)
{
    RecordingWindow* window = open_window();
    auto* field = tev_text_edit_view::text_edit_view_create_f(window, 7, 20, 20, 40, 200, "a", 1);
    ASSERT_TRUE(field->keyboard_focus_set_f());
    te_text_edit_selection_set(field->text_edit_hndl_get_f(), 1, 1);
    // What an input method or a dead key commits comes as one key event with its text.
    pl::test_compose("\xC3\xA9\xE2\x82\xAC");
    pump_updates();
    EXPECT_EQ(text_of(field), "a\xC3\xA9\xE2\x82\xAC");
    // Plain keys through the same path still edit by their character.
    post_key(8, pl::key_backspace);
    pump_updates();
    EXPECT_EQ(text_of(field), "a\xC3\xA9");
    EXPECT_EQ(std::string(ev_key_text_get()), "");
}

TEST_P(TextFieldTest, TheEditPopUpActsOnTheFocusedField)
{
    RecordingWindow* window = open_window();
    auto* field = tev_text_edit_view::text_edit_view_create_f(window, 7, 20, 20, 40, 200, "one", 1);
    ASSERT_TRUE(field->keyboard_focus_set_f());
    ASSERT_TRUE(pl::clipboard_put(0x54455854, "two", 3));
    pl::presenters_use_script();

    // A right-click arrives as a Command-click: "Paste" (item 3) inserts at the click.
    pl::PresenterAnswer paste;
    paste.item = 3;
    pl::presenter_answer_next(paste);
    gm_2d_point_type end = {30, 190};  // right of the text: the end
    window->messages.clear();
    EXPECT_EQ(field->click_f(&end, pl::mod_command, 0), 1);
    EXPECT_EQ(text_of(field), "onetwo");
    EXPECT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(pl::presenters_unanswered(), 0);

    // Super-click (the old Control key) with the whole text selected: "Clear".
    field->select_default();
    pl::PresenterAnswer clear;
    clear.item = 4;
    pl::presenter_answer_next(clear);
    EXPECT_EQ(field->click_f(&end, pl::mod_control, 0), 1);
    EXPECT_EQ(text_of(field), "");

    // Nothing chosen changes nothing, but the owner still hears from the field.
    ASSERT_FALSE(field->string_set_e(const_cast<char*>("kept")));
    field->select_default();
    pl::presenter_answer_next(pl::PresenterAnswer{});
    window->messages.clear();
    EXPECT_EQ(field->click_f(&end, pl::mod_command, 0), 1);
    EXPECT_EQ(text_of(field), "kept");
    EXPECT_EQ(window->messages.size(), 1u);
    pl::presenter_answer_next(pl::PresenterAnswer{});
    EXPECT_FALSE(te_text_edit_menu_do_f(field->text_edit_hndl_get_f(), &end));

    // The pop-up's menu is gone again afterwards.
    const int16_t menu = int16_t(std::atoi(pl::presenters_last_request().c_str()));
    EXPECT_FALSE(pl::menu_exists(menu));
}

TEST_P(TextFieldTest, ARightClickThroughTheWindowOpensTheEditPopUp)
{
    RecordingWindow* window = open_window();
    auto* field = tev_text_edit_view::text_edit_view_create_f(window, 7, 20, 20, 40, 200, "one", 1);
    ASSERT_TRUE(field->keyboard_focus_set_f());
    te_text_edit_selection_set(field->text_edit_hndl_get_f(), 3, 3);
    ASSERT_TRUE(pl::clipboard_put(0x54455854, "two", 3));
    pl::presenters_use_script();
    pl::PresenterAnswer paste;
    paste.item = 3;
    pl::presenter_answer_next(paste);
    // A real press and release of the right button over the field, through the loop.
    pl::test_click(window->window_id_get_f(), pl::Point{30, 150}, 0, 2);
    pump_updates();
    EXPECT_EQ(pl::presenters_unanswered(), 0) << "the pop-up was asked for";
    EXPECT_EQ(text_of(field), "onetwo");
}

TEST_F(TextRecordTest, RecordWrappersForLinesRectanglesAndSingleCharacters)
{
    RecordingWindow* window = open_window();
    const gm_2d_rect_type box = {10, 10, 90, 200};
    const int32_t record = te_text_edit_create_f(window->window_id_get_f(), &box, &box);
    ASSERT_NE(record, 0);
    ASSERT_FALSE(te_text_edit_text_set_e(record, "ab\rcd\rxy", 8));
    // Lines from 0; an offset past the text answers the line count.
    struct Case {
        int32_t offset, line;
    };
    for (const Case& c : {Case{0, 0}, Case{2, 0}, Case{3, 1}, Case{5, 1}, Case{6, 2}, Case{8, 3}, Case{50, 3}})
        EXPECT_EQ(te_text_edit_line_get_f(record, c.offset), c.line) << c.offset;

    te_text_edit_selection_set(record, 8, 8);
    EXPECT_FALSE(te_text_edit_char_insert_e(record, 'z'));
    EXPECT_EQ(pl::text_edit_text(record), "ab\rcd\rxyz");

    // Same rectangles: nothing to do; a narrower one is taken.
    EXPECT_FALSE(te_text_edit_rects_set_f(record, &box, &box));
    const gm_2d_rect_type narrow = {10, 10, 90, 100};
    EXPECT_TRUE(te_text_edit_rects_set_f(record, &narrow, &narrow));
    EXPECT_EQ(pl::text_edit_view(record).right, 100);
    te_text_edit_dispose(record);
}

// The window's own Edit commands that ran (command, mode).
std::vector<std::pair<int16_t, char>> g_window_edits;

uint8_t window_edit(int16_t command, intptr_t, int32_t, char mode)
{
    if (mode == CM_MODE_EXECUTE) g_window_edits.emplace_back(command, mode);
    return 1;
}

// Binds the command functions to window_edit in the stage window's tables, installs the
// text fields' hooks and gives a new field the focus in the window (a stage window).
tev_text_edit_view* focused_field(RecordingWindow* window, std::initializer_list<const char*> functions,
                                  const char* text)
{
    for (const char* name : functions) ct_command_function_install_f(name, window_edit);
    mni_menus_initialize();
    tev_edit_command_hooks_install();
    g_window_edits.clear();
    auto* field = tev_text_edit_view::text_edit_view_create_f(window, 7, 20, 20, 40, 200, text, 1);
    if (field && !field->keyboard_focus_set_f()) ADD_FAILURE() << "the field takes no focus";
    return field;
}

TEST_P(TextFieldTest, AFieldBeingEditedTakesHomeEndAndForwardDeleteBeforeTheFrameCommands)
{
    // In a stage window Home, End and the arrows step frames.
    auto* field = focused_field(open_window(), {"dw_dance_window_command_function_frame_change"}, "hello");
    ASSERT_NE(field, nullptr);
    const int32_t record = field->text_edit_hndl_get_f();
    te_text_edit_selection_set(record, 2, 2);
    struct Case {
        const char* what;
        uint8_t character, key_code;
        const char* text;
        int32_t caret;
    };
    const Case cases[] = {
        {"Home", 0x01, pl::key_home, "hello", 0},
        {"End", 0x04, pl::key_end, "hello", 5},
        {"Left arrow", 0x1C, pl::key_left, "hello", 4},
        {"forward delete", 0x7F, pl::key_forward_delete, "hell", 4},
        {"Home again", 0x01, pl::key_home, "hell", 0},
    };
    for (const Case& c : cases) {
        post_key(c.character, c.key_code);
        pump_updates();
        EXPECT_EQ(text_of(field), c.text) << c.what;
        EXPECT_EQ(pl::text_edit_selection_start(record), c.caret) << c.what;
    }
    EXPECT_TRUE(g_window_edits.empty()) << "no frame was stepped while the field was edited";
    // Without a field being edited, End goes to the last frame again.
    field->keyboard_focus_clear_f(0);
    post_key(0x04, pl::key_end);
    pump_updates();
    ASSERT_EQ(g_window_edits.size(), 1u);
    EXPECT_EQ(g_window_edits[0].first, 53);
}

TEST_P(TextFieldTest, EditCommandsAndTheirKeysGoToTheFocusedFieldAheadOfTheWindow)
{
    // The stage window's tables bind the dance's Edit commands.
    RecordingWindow* window = open_window();
    auto* field = focused_field(window, {"dn_command_function_dance_cut", "dn_command_function_dance_copy",
                                         "dn_command_function_dance_paste", "dn_command_function_dance_clear"},
                                "hello world");
    ASSERT_NE(field, nullptr);
    const int32_t record = field->text_edit_hndl_get_f();
    auto enabled = [](int16_t command) {
        cm_commands_enable_handle();
        cm_commands_enable_handle_do();
        return cm_command_enable_get_f(command);
    };

    // Nothing selected and nothing on the clipboard: none of the four can act.
    pl::clipboard_clear();
    te_text_edit_selection_set(record, 5, 5);
    for (int16_t command : {13, 14, 15, 16}) EXPECT_EQ(enabled(command), 0) << command;

    // Ctrl+C and Ctrl+X through the menus' keys, then Ctrl+V and Clear from the menu.
    te_text_edit_selection_set(record, 6, 11);
    EXPECT_EQ(enabled(14), 1);
    EXPECT_TRUE(mn_menu_select_key('c', pl::mod_command));
    std::string board;
    ASSERT_TRUE(pl::clipboard_get('TEXT', &board));
    EXPECT_EQ(board, "world");
    EXPECT_EQ(enabled(15), 1) << "text on the clipboard can be pasted";
    te_text_edit_selection_set(record, 0, 6);
    EXPECT_EQ(enabled(13), 1);
    window->messages.clear();
    EXPECT_TRUE(mn_menu_select_key('x', pl::mod_command));
    EXPECT_EQ(text_of(field), "world");
    EXPECT_EQ(window->messages.size(), 1u) << "the owner hears of the cut";
    ASSERT_TRUE(pl::clipboard_get('TEXT', &board));
    EXPECT_EQ(board, "hello ");
    te_text_edit_selection_set(record, 5, 5);
    EXPECT_TRUE(mn_menu_select_key('v', pl::mod_command));
    EXPECT_EQ(text_of(field), "worldhello ");
    te_text_edit_selection_set(record, 0, 5);
    EXPECT_EQ(enabled(16), 1);
    EXPECT_EQ(cm_command_do_f(16, 0, -1, CM_MODE_EXECUTE), 1);
    EXPECT_EQ(text_of(field), "hello ");
    EXPECT_TRUE(g_window_edits.empty()) << "the window's Edit commands never ran";

    // Once the field lets go of the focus, the window's own commands run again.
    field->keyboard_focus_clear_f(0);
    EXPECT_EQ(enabled(15), 1);
    EXPECT_TRUE(mn_menu_select_key('v', pl::mod_command));
    EXPECT_EQ(g_window_edits, (std::vector<std::pair<int16_t, char>>{{15, CM_MODE_EXECUTE}}));
    EXPECT_EQ(text_of(field), "hello ");
    // A command given its own target window goes to that window's tables.
    ASSERT_TRUE(field->keyboard_focus_set_f());
    g_window_edits.clear();
    EXPECT_EQ(cm_command_do_f(15, 0, window->id_get_f(), CM_MODE_EXECUTE), 1);
    EXPECT_EQ(g_window_edits.size(), 1u);
    EXPECT_EQ(text_of(field), "hello ");
}

TEST_P(TextFieldTest, WhileEditedTheFieldsTextHandleIsTheRecordsText)
{
    RecordingWindow* window = open_window();
    auto* field = tev_text_edit_view::text_edit_view_create_f(window, 7, 20, 20, 40, 200, "ab", 1);
    ASSERT_TRUE(field->keyboard_focus_set_f());
    type(field, "cd");
    char** text = field->text_hndl_get_f();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(*text, "abcd");
    EXPECT_EQ(mm_handle_size_get_f(text), 5) << "the text and its terminator";
    // The same handle follows later edits, shorter and longer.
    field->key(8, 0, 0, 0);
    EXPECT_EQ(te_text_edit_text_get_e(field->text_edit_hndl_get_f()), text);
    EXPECT_STREQ(*text, "abc");
    te_text_edit_calculate(field->text_edit_hndl_get_f());
    EXPECT_EQ(te_text_edit_text_size_get_f(field->text_edit_hndl_get_f()), 3);
    // Unfocused, the field's own handle holds the kept text.
    field->keyboard_focus_clear_f(0);
    char** kept = field->text_hndl_get_f();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::string(*kept, size_t(strnlen(*kept, size_t(mm_handle_size_get_f(kept))))), "abc");
    EXPECT_EQ(te_text_edit_text_get_e(0), nullptr);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_P(TextFieldTest, TextWrittenIntoTheHandleBecomesTheFieldsTextWhenCalculated)
{
    RecordingWindow* window = open_window();
    auto* field = tev_text_edit_view::text_edit_view_create_f(window, 7, 20, 20, 40, 200, "abcdef", 1);
    ASSERT_TRUE(field->keyboard_focus_set_f());
    const int32_t record = field->text_edit_hndl_get_f();
    char** text = te_text_edit_text_get_e(record);
    ASSERT_NE(text, nullptr);
    // A shorter text written in place: the selection at the old end is kept inside it.
    std::memcpy(*text, "xy", 3);
    EXPECT_EQ(te_text_edit_text_size_get_f(record), 6) << "not taken before it is calculated";
    te_text_edit_calculate(record);
    EXPECT_EQ(te_text_edit_text_size_get_f(record), 2);
    EXPECT_EQ(pl::text_edit_text(record), "xy");
    EXPECT_LE(pl::text_edit_selection_end(record), 2);
    // Typing goes on from the new text.
    type(field, "z");
    EXPECT_EQ(pl::text_edit_text(record), "xyz");
    // A handle without a terminator is read up to its end.
    text = te_text_edit_text_get_e(record);
    std::memcpy(*text, "abcd", 4);
    te_text_edit_calculate(record);
    EXPECT_EQ(pl::text_edit_text(record), "abcd");
    te_text_edit_calculate(0);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_P(TextFieldTest, AFieldNotBeingEditedShowsItsTextWhereTheEditShowsIt)
{
    if (control_look())
        GTEST_SKIP() << "a control field always shows its text through its own edit record";
    RecordingWindow* window = open_window();
    // The text's own rectangle (ascent above the baseline, descent below) as drawn by
    // the field.
    auto drawn_text = [](tev_text_edit_view* field, pl::Rect* at) {
        pl::draw_log_start();
        field->draw();
        bool found = false;
        for (const pl::DrawRecord& r : pl::draw_log_take())
            if (r.op == "text") {
                *at = r.rect;
                found = true;
            }
        pl::draw_log_stop();
        return found;
    };
    struct Case {
        const char* kind;
        tev_text_edit_view* field;
    } cases[] = {
        {"a text field", tev_text_edit_view::text_edit_view_create_f(window, 7, 20, 20, 40, 200, "42", 1)},
        {"a real number field",
         fte_float_edit_view_class::float_edit_view_create_f(window, 8, 60, 20, 80, 200, "42", 1)},
        {"a whole number field",
         lge_long_edit_view_class::long_edit_view_create_f(window, 9, 100, 20, 120, 200, "42", 1)},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.field, nullptr) << c.kind;
        // The frame is drawn around the laid-out rectangle; the bounds reach 2 pixels beyond it.
        gm_2d_rect_type bounds;
        c.field->bounds_get(&bounds);
        const int16_t frame_top = int16_t(bounds.top + 2), frame_left = int16_t(bounds.left + 2);

        pl::Rect idle;
        ASSERT_TRUE(drawn_text(c.field, &idle)) << c.kind;
        ASSERT_TRUE(c.field->keyboard_focus_set_f()) << c.kind;
        const int32_t record = c.field->text_edit_hndl_get_f();
        ASSERT_NE(record, 0) << c.kind;
        const pl::Rect edit = pl::text_edit_destination(record);
        // The edit lays its first line out from the top left of its destination; the
        // shown text starts there too, inside the frame rather than on the bounds.
        EXPECT_EQ(idle.top, edit.top) << c.kind;
        EXPECT_EQ(idle.left, edit.left) << c.kind;
        EXPECT_GE(idle.left, frame_left) << c.kind;
        EXPECT_GE(idle.top, frame_top - 1) << c.kind << ": the text starts above the frame";
        // Dimmed while it has a record, the field shows its text in the same place.
        c.field->enable_set(0);
        pl::Rect dimmed;
        ASSERT_TRUE(drawn_text(c.field, &dimmed)) << c.kind;
        EXPECT_EQ(dimmed.top, edit.top) << c.kind;
        EXPECT_EQ(dimmed.left, edit.left) << c.kind;
        c.field->enable_set(1);
    }
}

TEST_F(TextRecordTest, WrappedTextBreaksAtSpacesAndIsPlacedByItsJustification)
{
    RecordingWindow* window = open_window();
    pl::set_port(pl::window_port(window->window_id_get_f()));
    auto width = [](const char* t) { return int16_t(pl::text_width(t, std::strlen(t))); };
    struct Line {
        std::string text;
        int16_t left;
    };
    auto draw = [](const char* text, int32_t length, gm_2d_rect_type box, int16_t justification) {
        pl::draw_log_start();
        te_text_box_draw(text, length, &box, justification);
        std::vector<Line> lines;
        for (const pl::DrawRecord& r : pl::draw_log_take())
            if (r.op == "text") lines.push_back({r.text, r.rect.left});
        pl::draw_log_stop();
        return lines;
    };
    // A box a little wider than "one two": "three" does not fit beside them.
    const int16_t right = int16_t(10 + width("one two") + 3);
    struct Case {
        const char* text;
        int16_t justification;
        std::vector<Line> lines;
    } cases[] = {
        {"one two three", TE_JUSTIFY_LEFT, {{"one two", 10}, {"three", 10}}},
        {"one two three", TE_JUSTIFY_RIGHT, {{"one two", int16_t(right - width("one two"))},
                                             {"three", int16_t(right - width("three"))}}},
        {"one two three", TE_JUSTIFY_CENTER, {{"one two", int16_t(10 + (right - 10 - width("one two")) / 2)},
                                              {"three", int16_t(10 + (right - 10 - width("three")) / 2)}}},
        // Returns and line feeds end lines; an empty line takes its room but draws nothing.
        {"a\rb\r\nc\n\nd", TE_JUSTIFY_LEFT, {{"a", 10}, {"b", 10}, {"c", 10}, {"d", 10}}},
        // A word wider than the box is cut between characters, never inside one.
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         TE_JUSTIFY_FORCE_LEFT, {}},
    };
    for (const Case& c : cases) {
        const std::vector<Line> got = draw(c.text, int32_t(std::strlen(c.text)), {20, 10, 200, right}, c.justification);
        if (c.lines.empty()) {
            // Every line holds whole characters and fits, and together they are the text.
            std::string joined;
            ASSERT_GT(got.size(), 1u);
            for (const Line& l : got) {
                EXPECT_EQ(l.text.size() % 2, 0u) << l.text;
                EXPECT_LE(width(l.text.c_str()), right - 10);
                joined += l.text;
            }
            EXPECT_EQ(joined, c.text);
            continue;
        }
        ASSERT_EQ(got.size(), c.lines.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.lines[i].text) << c.text;
            EXPECT_EQ(got[i].left, c.lines[i].left) << c.text << " line " << i;
        }
    }
    // The length counts, not a terminator; a box with room for one line shows one.
    EXPECT_EQ(draw("one two three", 3, {20, 10, 200, right}, 0).size(), 1u);
    EXPECT_EQ(draw("a\rb\rc", 5, {20, 10, 22, right}, 0).size(), 1u);
}

TEST_F(TextRecordTest, WrappedTextStaysInsideTheCallersClipAndGivesItBack)
{
    RecordingWindow* window = open_window();
    pl::set_port(pl::window_port(window->window_id_get_f()));
    int16_t ascent = 0, descent = 0, leading = 0;
    gm_text_info_get(&ascent, &descent, &leading);
    const int16_t line = int16_t(ascent + descent + leading);
    ASSERT_GT(line, 0);
    // The pixels of rows [top, bottom) and columns [10, 200) of the window.
    auto rows = [](int16_t top, int16_t bottom) {
        const pl::PixMap map = pl::port_pixmap(pl::current_port());
        const int32_t stride = map.row_bytes & 0x7FFF;
        std::string bytes;
        for (int32_t y = top; y < bottom; ++y)
            bytes.append(reinterpret_cast<const char*>(map.base_address) + (y - map.bounds.top) * stride +
                             (10 - map.bounds.left) * 4,
                         190 * 4);
        return bytes;
    };
    // The caller may draw only the first line of a box four lines high, as a view whose
    // content ends part-way down a note.
    const pl::Rect allowed{20, 10, int16_t(20 + line), 200};
    pl::clip_rect_set(allowed);
    const pl::Rect before = pl::region_bounds(pl::clip_region());
    const std::string first_before = rows(20, int16_t(20 + line));
    const std::string rest_before = rows(int16_t(20 + line), int16_t(20 + 4 * line));
    gm_2d_rect_type box{20, 10, int16_t(20 + 4 * line), 200};
    const char text[] = "one\rtwo\rthree\rfour";
    te_text_box_draw(text, int32_t(std::strlen(text)), &box, TE_JUSTIFY_LEFT);
    EXPECT_TRUE(rows(20, int16_t(20 + line)) != first_before) << "the first line is drawn";
    EXPECT_TRUE(rows(int16_t(20 + line), int16_t(20 + 4 * line)) == rest_before)
        << "nothing is drawn below the caller's clip";
    const pl::Rect after = pl::region_bounds(pl::clip_region());
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_EQ(after.right, before.right);
}

} // namespace
