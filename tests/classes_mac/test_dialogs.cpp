// Dialogs from templates: opening, sizing and centring; OK and Cancel by keys and
// clicks; a data dialog that puts its record back on Cancel; platform alerts with
// their texts replaced; validated number fields; item rectangles; notifications.
#include <cstring>
#include <fstream>

#include "btn_button.h"
#include "dgt_dialog_template.h"
#include "dic_dialog.h"
#include "dt_data.h"
#include "dt_image.h"
#include "mm_memory_mgr.h"
#include "mu_mac_utilities.h"
#include "pl_desktop.h"
#include "pl_presenters.h"
#include "pl_resources.h"
#include "toolbox_fixture.h"
#include "txv_text_view.h"

namespace {

// Runs dialogs and alerts built from templates that the fixture writes to a temporary resource
// file. A test opens one by its id, feeds it queued keys or clicks, and checks the item that ended
// it, the record it edits, the item rectangles or the pixels. Item numbers count from 1 in the
// order of the list, so item 1 of the main dialog is OK and item 6 its static text. Keys that
// close a modal dialog or alert are queued before the call that runs it.
constexpr int16_t kTestDialog = 3950;
constexpr int16_t kTestAlert = 3951;
constexpr int16_t kEmptyTextDialog = 3954;

// Each test starts with the templates loaded, one screen of 1024 by 768 and the mouse on it.
// Rectangles in the templates are top, left, bottom, right, and several expected numbers below are
// worked out from them, so changing an item here changes those tests.
class DialogTest : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        const std::string path = tv_test_temp_dir() + "/dialogs.json";
        // The stream is a temporary: it is destroyed at the end of this statement, which writes
        // out and closes the file before it is opened as resources below.
        std::ofstream(path) << R"({
          "DITL": [
            {"id": 3950, "name": "test dialog", "items": [
              {"type": 4, "rect": [120, 200, 140, 270], "text": "OK"},
              {"type": 4, "rect": [120, 110, 140, 180], "text": "Cancel"},
              {"type": 5, "rect": [10, 10, 28, 200], "text": "Loop"},
              {"type": 6, "rect": [40, 10, 58, 200], "text": "Forward"},
              {"type": 6, "rect": [60, 10, 78, 200], "text": "Backward"},
              {"type": 8, "rect": [90, 10, 106, 200], "text": "x"}
            ]},
            {"id": 3952, "name": "more items", "items": [
              {"type": 0, "rect": [0, 10, 30, 60], "text": ""},
              {"type": 8, "rect": [0, 70, 16, 200], "text": "Appended"}
            ]},
            {"id": 3953, "name": "confirm a deletion", "items": [
              {"type": 4, "rect": [58, 262, 78, 328], "text": "Cancel"},
              {"type": 4, "rect": [58, 180, 78, 250], "text": "Delete"},
              {"type": 8, "rect": [10, 12, 50, 328], "text": "Delete ^0?"}
            ]},
            {"id": 3954, "name": "with an empty text", "items": [
              {"type": 4, "rect": [60, 200, 80, 270], "text": "OK"},
              {"type": 8, "rect": [0, 0, 0, 0], "text": ""},
              {"type": 8, "rect": [10, 10, 40, 270], "text": "Wide Words"}
            ]},
            {"id": 3951, "name": "test alert", "items": [
              {"type": 4, "rect": [60, 200, 80, 270], "text": "OK"},
              {"type": 8, "rect": [10, 10, 50, 270], "text": "Cannot open ^0 (^1)."}
            ]}
          ],
          "DLOG": [{"id": 3950, "name": "test dialog", "rect": [0, 0, 150, 280], "title": "Playback"},
                   {"id": 3954, "name": "with an empty text", "rect": [0, 0, 90, 280], "title": "Empty"}],
          "ALRT": [{"id": 3951, "name": "test alert", "rect": [0, 0, 90, 280]},
                   {"id": 3953, "name": "confirm a deletion", "rect": [0, 0, 90, 340]}]
        })";
        int16_t error = 0;
        std::string message;
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its templates.
        ASSERT_GT(pl::res_file_open(path, &error, &message), 0) << message;
        // The centring tests depend on this size and on which screen the mouse is on.
        pl::test_set_screens({pl::Rect{0, 0, 768, 1024}});
        pl::test_set_mouse(pl::Point{300, 500}, false);
    }
};

// A template dialog whose checks a test scripts.
class ScriptedDialog : public dtd_data_dialog_class {
public:
    bool validate_answer = true;
    bool store_answer = true;
    // Counts of the calls made by the dialog class; they show which steps ran and which were
    // skipped, for example that Cancel does not validate.
    int validations = 0, stores = 0, sets = 0;
    void item_values_set_e() override { ++sets; }
    bool item_values_validate_f() override
    {
        ++validations;
        return validate_answer;
    }
    bool item_values_store_f() override
    {
        ++stores;
        return store_answer;
    }
    // Item 3 is the Loop check box. It changes the record's id and that of its first element
    // before the base class handles the message, so a cancel has both levels to put back. In a
    // dialog opened without a record the condition fails and the message just passes on.
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override
    {
        // The check box writes into the record at once, as data dialogs' items do.
        if (child && child->id_get_f() == 3 && data_modified_get_f()) {
            dt_data_id_set(data_modified_get_f(), 99);
            dt_data_id_set(dt_data_element_hndl_get_f(data_modified_get_f(), 0), 77);
        }
        return dtd_data_dialog_class::childs_message_f(child, message, argument);
    }
};

// Gives the bytes a record would have when written out, so two states can be compared whole. The
// handle starts empty, and its size is read after the write; the bytes are copied into the vector
// before the handle is disposed.
std::vector<char> disk_image(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    char** h = mm_handle_create_f(0);
    EXPECT_FALSE(dt_data_handle_write_e(record, h));
    std::vector<char> bytes(*h, *h + mm_handle_size_get_f(h));
    mm_handle_dispose(h);
    return bytes;
}

// An empty static text of no size in a template draws nothing, and the dialog's other
// items are drawn: read as reaching to the dialog's far edges it covered them all.
TEST_F(DialogTest, AnEmptyTextOfNoSizeLeavesTheOtherItemsDrawn)
{
    auto* dialog = new ScriptedDialog;
    const int32_t index = dialog->dialog_dialog_from_template_init_e(21, 5, "Empty", kEmptyTextDialog);
    ASSERT_NE(index, -1);
    dialog->show();
    pump_updates();
    gm_2d_rect_type r;
    dialog->child_find_f(2)->bounds_get(&r);
    // Empty in either direction is enough, since a rectangle without height or without width
    // covers nothing.
    EXPECT_TRUE(r.bottom <= r.top || r.right <= r.left) << r.top << " " << r.left << " " << r.bottom << " " << r.right;
    const int32_t w = dialog->window_id_get_f();
    // Counts pixels whose lowest colour byte is under 80. The arguments are in rectangle order,
    // top first, while pixel takes x first; bottom and right are not included.
    auto dark = [&](int top, int left, int bottom, int right) {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if ((pixel(w, x, y) & 0xFF) < 80) ++count;
        return count;
    };
    // From here r holds the OK button's rectangle, which the check after the update uses again.
    dialog->child_find_f(1)->bounds_get(&r);
    // Six pixels are left out on each side so that the button's frame and ring are not counted as
    // its title.
    EXPECT_GT(dark(r.top + 6, r.left + 6, r.bottom - 6, r.right - 6), 10) << "the OK button's title";
    EXPECT_GT(dark(10, 10, 40, 270), 10) << "the other text";
    // An update of the whole dialog keeps them.
    pl::window_invalidate(w, pl::Rect{0, 0, 200, 300});
    pump_updates();
    EXPECT_GT(dark(r.top + 6, r.left + 6, r.bottom - 6, r.right - 6), 10) << "the OK button's title after an update";
    dialog->dispose();
}

TEST_F(DialogTest, ATemplateDialogOpensHiddenSizedToItsItemsAndCentred)
{
    auto* dialog = new ScriptedDialog;
    const int32_t index = dialog->dialog_dialog_from_template_init_e(21, 5, "Playback", kTestDialog);
    ASSERT_NE(index, -1);
    // Building the dialog does not show it; the tests that need it on screen call show themselves.
    EXPECT_EQ(dialog->visable_get_f(), 0);
    EXPECT_EQ(dialog->window_layer_get_f(), VW_WINDOW_LAYER_MODAL);
    EXPECT_EQ(dialog->sets, 1);
    // Items reach right 270 + 4 (the default ring) and bottom 140 + 4: window 280 by 150.
    gm_2d_rect_type screen;
    dialog->screen_rect_get(&screen);
    EXPECT_EQ(screen.right - screen.left, 280);
    EXPECT_EQ(screen.bottom - screen.top, 150);
    // Centred under the mouse. The window's bounds run one pixel past its content on
    // the right and bottom: (1024 - 281) / 2, 22 + (768 - 151 - 22) / 3 + 10.
    EXPECT_EQ(screen.left, 371);
    EXPECT_EQ(screen.top, 22 + 198 + 10);
    auto* ok = dynamic_cast<btn_button_class*>(dialog->child_find_f(1));
    auto* cancel = dynamic_cast<btn_button_class*>(dialog->child_find_f(2));
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(ok->kind_get_f(), BTN_KIND_DEFAULT);
    EXPECT_EQ(cancel->kind_get_f(), BTN_KIND_CANCEL);
    EXPECT_NE(dynamic_cast<txv_text_view*>(dialog->child_find_f(6)), nullptr);
    dialog->dispose();
}

TEST_F(DialogTest, ReturnStaysOpenWhileValidationFailsAndEndsWithOkWhenItPasses)
{
    auto* dialog = new ScriptedDialog;
    dialog->validate_answer = false;
    ASSERT_NE(dialog->dialog_dialog_from_template_init_e(21, 5, "Playback", kTestDialog), -1);
    // Return refused, then the Loop box clicked (which lets validation pass), then Return.
    post_key(13, pl::key_return);
    dialog->show();
    pump_updates(3);
    // Validation comes first and stops the sequence when it fails: the store function is not
    // reached, and the dialog stays visible.
    EXPECT_EQ(dialog->validations, 1);
    EXPECT_EQ(dialog->stores, 0);
    EXPECT_EQ(dialog->visable_get_f(), 1);
    dialog->validate_answer = true;
    post_key(13, pl::key_return);
    // Takes the queued Return and answers the number of the item that ended the dialog, 1 for OK.
    // Both counters have gone up by one since the refused attempt.
    EXPECT_EQ(dialog->modal_handle_f(), 1);
    EXPECT_EQ(dialog->validations, 2);
    EXPECT_EQ(dialog->stores, 1);
    dialog->dispose();
}

TEST_F(DialogTest, StoringThatFailsAlsoKeepsTheDialogOpen)
{
    auto* dialog = new ScriptedDialog;
    dialog->store_answer = false;
    ASSERT_NE(dialog->dialog_dialog_from_template_init_e(21, 5, "Playback", kTestDialog), -1);
    dialog->show();
    ASSERT_NE(dialog->child_find_f(1), nullptr);
    // The message that a click on OK would send is passed in directly. The answer 0 means the
    // dialog goes on: validation passed, but storing did not.
    EXPECT_EQ(dialog->childs_message_f(dialog->child_find_f(1), 0, 0), 0);
    EXPECT_EQ(dialog->validations, 1);
    EXPECT_EQ(dialog->stores, 1);
    EXPECT_EQ(dialog->visable_get_f(), 1);
    dialog->dispose();
}

TEST_F(DialogTest, CancelInADataDialogPutsTheRecordBackByteForByte)
{
    DT_DATA_HEADER_TYPE_STRUCT** dance = dt_data_create_f(DT_DATA_KIND_DANCE, 12, 0);
    ASSERT_NE(dance, nullptr);
    // Taken before the dialog opens, so it is the state that Cancel has to restore.
    const std::vector<char> before = disk_image(dance);
    auto* dialog = new ScriptedDialog;
    ASSERT_NE(dialog->data_dialog_init_e(21, 5, "Playback", kTestDialog, dance), -1);
    const int32_t w = dialog->window_id_get_f();
    dialog->show();
    vw_view_window_select(dialog->id_get_f());
    pump_updates();
    // The Loop box (item 3) writes into the record; Escape cancels.
    pl::test_click(w, pl::Point{19, 30});
    pump_updates(3);
    // The dialog edits the caller's record in place, so the change shows through the same handle.
    // Without this check a click that missed would let the comparison after Cancel pass for no
    // reason.
    ASSERT_EQ(dt_data_id_get_f(dance), 99);
    post_key(27, pl::key_escape);
    EXPECT_EQ(dialog->modal_handle_f(), 2);
    // Cancel ends with item 2 and skips validation, so a record that would be refused can still be
    // abandoned.
    EXPECT_EQ(dialog->validations, 0);
    EXPECT_EQ(dt_data_id_get_f(dance), 12);
    // The full image also covers the id inside the first element, which was set to 77 and which
    // the check on the header alone would miss.
    EXPECT_EQ(disk_image(dance), before);
    dialog->dispose();
    // The record outlives the dialog: it must still be intact after the dialog's disposal, and the
    // test disposes it.
    EXPECT_TRUE(dt_data_verify_f(dance, "dance"));
    dt_data_dispose(dance);
}

TEST_F(DialogTest, AnAlertShowsItsReplacedTextAndReturnPressesItsButton)
{
    // The texts stand for ^0 and ^1 in the template's message; the two places it does not use are
    // passed as null.
    dm_parameter_text_set("walk.bvh", "damaged", nullptr, nullptr);
    post_key(13, pl::key_return);
    EXPECT_EQ(dm_alert_note_do_f(kTestAlert), 1);
    // The message as shown is kept after the alert has closed, which is why it can be compared
    // here.
    EXPECT_EQ(dm_alert_last_text_get_f(), "Cannot open walk.bvh (damaged).");
    // Nothing of the alert stays behind.
    for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) EXPECT_EQ(vw_view_window_obj_get_f(i), nullptr);
}

// Item 1 of this template is Cancel and item 2 is Delete, so the rule that Return presses the
// first button would be harmless here; the test asks for 1 in each of the three cases.
TEST_F(DialogTest, NoKeyPressesTheDeedOfAConfirmationWhoseFirstButtonIsCancel)
{
    // Button 2 deletes: neither Return, Enter nor Escape may reach it; Escape cancels.
    struct Case {
        const char* what;
        uint8_t character, key_code;
        uint16_t modifiers;
    } const cases[] = {
        {"Return", 13, pl::key_return, 0},
        {"Enter", 3, pl::key_enter, 0},
        {"Escape", 27, pl::key_escape, 0},
    };
    for (const Case& c : cases) {
        // Names the key in a failure message, as the expectation is the same line for each case.
        SCOPED_TRACE(c.what);
        dm_parameter_text_set("A", nullptr, nullptr, nullptr);
        post_key(c.character, c.key_code, c.modifiers);
        EXPECT_EQ(dm_caution_alert_do_f(3953), 1);
    }
}

TEST_F(DialogTest, AValidatedWholeNumberFieldHoldingTextShowsAlert253AndTakesTheDefault)
{
    dm_dialog_ref dialog = dm_centered_dialog_get_f(kTestDialog);
    ASSERT_NE(dialog, nullptr);
    char text[256] = {};
    dm_item_str_get(dialog, 6, text);
    EXPECT_STREQ(text, "x");
    post_key(13, pl::key_return);  // closes the alert
    int32_t value = -1;
    // Default 30, allowed range 1 to 100. The field holds "x", so the answer is -1, and the
    // default goes both into value and into the field itself, as the text read below shows.
    EXPECT_EQ(dm_item_valid_long_get_f(dialog, 6, &value, 30, 1, 100, 0, 0), -1);
    EXPECT_EQ(dm_alert_last_id_get_f(), 253);
    EXPECT_EQ(value, 30);
    dm_item_str_get(dialog, 6, text);
    EXPECT_STREQ(text, "30");

    struct Case {
        const char* text;
        int16_t answer;
        int32_t value;
        int16_t alert;
    } cases[] = {{"42", 1, 42, 0}, {"0", -1, 30, 251}, {"101", -1, 30, 250}, {"", 0, 30, 0}};
    for (const Case& c : cases) {
        dm_item_str_set(dialog, 6, c.text);
        // Clears the id left by the case before, so that 0 afterwards really means no alert was
        // shown.
        dm_alert_last_reset();
        // Queued only when an alert is expected; a Return that nothing takes would stay in the
        // queue and reach a later case.
        if (c.alert) post_key(13, pl::key_return);
        EXPECT_EQ(dm_item_valid_long_get_f(dialog, 6, &value, 30, 1, 100, 0, 0), c.answer) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(dm_alert_last_id_get_f(), c.alert) << c.text;
    }
    dm_dialog_dispose(dialog);
}

TEST_F(DialogTest, ItemRectanglesLeaveHiddenItemsOut)
{
    dm_dialog_ref dialog = dm_centered_dialog_get_f(kTestDialog);
    ASSERT_NE(dialog, nullptr);
    gm_2d_rect_type r;
    // The range includes both ends: the union of items 3 to 5 runs from the top of Loop, 10, to
    // the bottom of Backward, 78.
    dm_dialog_items_rect_get(dialog, 3, 5, &r);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.bottom, 78);
    dm_item_group_hide(dialog, 3, 5);
    EXPECT_FALSE(dm_item_visable_get_f(dialog, 4));
    dm_dialog_items_rect_get(dialog, 3, 5, &r);
    // With the whole range hidden the result is an inverted rectangle, with top and left greater
    // than bottom and right. A caller has to test for that before using it as an area.
    EXPECT_EQ(r.top, 32000);
    EXPECT_EQ(r.left, 32000);
    EXPECT_EQ(r.bottom, -32000);
    EXPECT_EQ(r.right, -32000);
    // Shown again first, because hidden items would not count towards the border below.
    dm_item_group_show(dialog, 3, 5);
    // The border lies 8 above and to the left of the items and 6 below them: from 10, 10 and 28
    // come 2, 2 and 34.
    dm_item_group_border_rect_get(dialog, 3, 3, &r);
    EXPECT_EQ(r.top, 10 - 8);
    EXPECT_EQ(r.left, 10 - 8);
    EXPECT_EQ(r.bottom, 28 + 6);
    dm_dialog_dispose(dialog);
}

TEST_F(DialogTest, AMissingDialogTemplateIsAnErrorOfTheDialogClass)
{
    EXPECT_EQ(dm_centered_dialog_get_f(3999), nullptr);
    EXPECT_TRUE(em_error_occurred_f());
    // The error stays pending until it is reset, and the last check here needs to start without
    // one.
    em_error_reset();
    // A missing alert template takes its lookup error back.
    EXPECT_FALSE(dm_alert_template_center_f(3999));
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(DialogTest, DialogsCentreOnTheScreenUnderTheMouse)
{
    // Two screens side by side; the second starts at 1024 across.
    pl::test_set_screens({pl::Rect{0, 0, 768, 1024}, pl::Rect{0, 1024, 768, 2048}});
    const gm_2d_rect_type dialog = {0, 0, 200, 400};
    struct Case {
        pl::Point mouse;
        int16_t left, top;
    } cases[] = {{pl::Point{300, 500}, 312, 204}, {pl::Point{300, 1500}, 1336, 204}};
    for (const Case& c : cases) {
        pl::test_set_mouse(c.mouse, false);
        int16_t left = 0, top = 0;
        mu_find_left_top_for_centered_rect(&dialog, &left, &top);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(top, c.top);
    }
    // Larger than the screen: a negative offset, fitted later by the window layer.
    const gm_2d_rect_type huge = {0, 0, 900, 1200};
    pl::test_set_mouse(pl::Point{300, 500}, false);
    int16_t left = 0, top = 0;
    mu_find_left_top_for_centered_rect(&huge, &left, &top);
    // (1024 - 1200) / 2 is -88. The top works out as 22 - 51 = -29, since integer division rounds
    // -154 / 3 towards zero.
    EXPECT_EQ(left, -88);
    EXPECT_EQ(top, 22 + (768 - 900 - 22) / 3);
}

TEST_F(DialogTest, NotificationsGoOutOnlyWhileTheProgramMayNotAsk)
{
    // With the script on, posted notifications are kept in a list the test can read.
    pl::notifications_use_script(true);
    // While the program is active nothing is posted, and the answer false says so.
    EXPECT_FALSE(dm_notify_user_f("Export finished"));
    EXPECT_TRUE(pl::notifications_posted().empty());
    en_active_set(0);
    EXPECT_TRUE(dm_notify_user_f("Export finished"));
    ASSERT_EQ(pl::notifications_posted().size(), 1u);
    EXPECT_EQ(pl::notifications_posted()[0].title, "Tervaly");
    EXPECT_EQ(pl::notifications_posted()[0].body, "Export finished");
    pl::notifications_use_script(false);
    // The program is still inactive, so it is the missing script that turns the answer to false.
    EXPECT_FALSE(dm_notify_user_f("Export finished"));
    // The active state is global; it is put back so that later tests do not run as if in the
    // background.
    en_active_set(1);
}

} // namespace

namespace {

TEST_F(DialogTest, AWideGroupTitleWidensTheBorderToTheRightOnly)
{
    dm_dialog_ref dialog = dm_centered_dialog_get_f(kTestDialog);
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    // The dialog has to be on screen and up to date before the border is drawn, because a later
    // update would paint over a border drawn directly.
    pump_updates();
    const int32_t w = dialog->window_id_get_f();
    dm_item_group_border_draw(dialog, 3, 3, "Loop settings for every dancer here");
    // The mask drops the alpha byte, so black is recognised whatever that byte holds.
    auto black = [&](int x, int y) { return (pixel(w, x, y) & 0xFFFFFF) == 0; };
    // The items' union (10, 10, 28, 200) grown: left edge at 2, bottom at 34.
    EXPECT_TRUE(black(2, 20));
    EXPECT_FALSE(black(1, 20));
    int right = -1;
    // Searches inward from the last column of the 280-wide window, so the first black pixel found
    // is the border's right edge and not part of an item.
    for (int x = 279; x > 2; --x)
        if (black(x, 20)) {
            right = x;
            break;
        }
    // Without the long title the right edge would come from 200 + 6 = 206. The title pushes it
    // further, while the left edge checked above stays at 2.
    EXPECT_GT(right, 206);
    EXPECT_TRUE(black(right, 33));  // the right edge runs down to the bottom line
    dm_dialog_dispose(dialog);
}

TEST_F(DialogTest, APopUpInADialogAnswersTheChosenItem)
{
    dm_dialog_ref dialog = dm_centered_dialog_get_f(kTestDialog);
    ASSERT_NE(dialog, nullptr);
    pl::menu_set(30, "Speed");
    for (const char* t : {"Slow", "Normal", "Fast"}) pl::menu_item_append(30, t);
    // The choice comes from the prepared answer instead of from a menu on the screen. It has to be
    // set up before the menu is opened.
    pl::presenters_use_script();
    pl::PresenterAnswer a;
    a.item = 3;
    pl::presenter_answer_next(a);
    // Item 2 is passed in and the prepared answer is 3, so a result of 3 cannot be the starting
    // item handed back.
    EXPECT_EQ(dm_dialog_popup_menu_select(dialog, 6, 30, 2), 3);
    EXPECT_EQ(pl::presenters_last_request(), "30");
    // The prepared answer was used and no request went without one.
    EXPECT_EQ(pl::presenters_unanswered(), 0);
    dm_dialog_dispose(dialog);
}

} // namespace

namespace {

// An item's procedure is a plain function pointer with no place for a test's own data, so it
// reports through these globals. A test sets the count to 0 before the drawing it wants to
// measure.
int g_user_item_draws = 0;
int16_t g_user_item_drawn = 0;
void count_user_item(dmd_dialog_class*, int16_t item)
{
    ++g_user_item_draws;
    g_user_item_drawn = item;
}

TEST_F(DialogTest, ItemsAppendedBelowChoppedAgainAndTheDialogFittedToThem)
{
    dm_dialog_ref dialog = dm_centered_dialog_get_f(kTestDialog);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dm_dialog_item_count_get_f(dialog), 6);
    // A list that does not exist gives -1, leaves an error pending and adds no items; the error is
    // reset before going on.
    EXPECT_EQ(dm_dialog_append_f(dialog, 3999), -1);  // no such list
    em_error_reset();
    EXPECT_EQ(dm_dialog_item_count_get_f(dialog), 6);

    // The lowest item ends at 140: the appended ones start there.
    ASSERT_EQ(dm_dialog_append_f(dialog, 3952), 7);
    EXPECT_EQ(dm_dialog_item_count_get_f(dialog), 8);
    char text[256] = {};
    dm_item_str_get(dialog, 8, text);
    EXPECT_STREQ(text, "Appended");
    gm_2d_rect_type r;
    dm_dialog_items_rect_get(dialog, 7, 8, &r);
    // Only the vertical position is shifted: the user item's 0 to 30 becomes 140 to 170, and the
    // text beside it keeps its left edge at 70.
    EXPECT_EQ(r.top, 140);
    EXPECT_EQ(r.bottom, 170);
    ve_view_class* appended = dialog->child_find_f(8);
    ASSERT_NE(appended, nullptr);
    appended->bounds_get(&r);
    EXPECT_EQ(r.top, 140);
    EXPECT_EQ(r.left, 70);

    // The user item draws through its procedure; only a user item takes one.
    EXPECT_EQ(dm_user_item_proc_get_f(dialog, 7), nullptr);
    dm_user_item_proc_set(dialog, 7, count_user_item);
    // Item 8 is a static text, so the call is ignored and the procedure read back for it is null.
    dm_user_item_proc_set(dialog, 8, count_user_item);
    EXPECT_EQ(dm_user_item_proc_get_f(dialog, 7), &count_user_item);
    EXPECT_EQ(dm_user_item_proc_get_f(dialog, 8), nullptr);
    g_user_item_draws = 0;
    // Drawn directly and not through an update, so the count is that of a single pass.
    dialog->draw();
    EXPECT_EQ(g_user_item_draws, 1);
    EXPECT_EQ(g_user_item_drawn, 7);

    // Items span (10, 10) to (170, 270): the window becomes 280 by 180.
    dm_dialog_size_to_fit(dialog);
    const pl::Rect port = pl::window_port_bounds(dialog->window_id_get_f());
    EXPECT_EQ(port.right, 280);
    EXPECT_EQ(port.bottom, 180);

    // Chopped after item 6: the appended items and the procedure go; again changes nothing.
    dm_dialog_chop(dialog, 6);
    EXPECT_EQ(dm_dialog_item_count_get_f(dialog), 6);
    EXPECT_EQ(dialog->child_find_f(7), nullptr);
    EXPECT_EQ(dialog->child_find_f(8), nullptr);
    // The number given is the last item to keep, so 6 of 6 and 9 of 6 both leave the dialog as it
    // is.
    dm_dialog_chop(dialog, 6);
    dm_dialog_chop(dialog, 9);
    EXPECT_EQ(dm_dialog_item_count_get_f(dialog), 6);
    g_user_item_draws = 0;
    // Drawing after the chop would show a procedure still attached to the item that is gone.
    dialog->draw();
    EXPECT_EQ(g_user_item_draws, 0);
    dm_item_str_get(dialog, 6, text);
    EXPECT_STREQ(text, "x");
    // The list is whole after the chop: appending works as before.
    EXPECT_EQ(dm_dialog_append_f(dialog, 3952), 7);
    // The new item 7 is of the same kind and number as the chopped one but must not inherit its
    // procedure.
    EXPECT_EQ(dm_user_item_proc_get_f(dialog, 7), nullptr);
    dm_dialog_dispose(dialog);
}

TEST_F(DialogTest, PrintfAppendsToATextItemOnly)
{
    dm_dialog_ref dialog = dm_centered_dialog_get_f(kTestDialog);
    ASSERT_NE(dialog, nullptr);
    // The formatted text is added to what the item already holds, here the "x" from the template.
    dm_dialog_item_printf(dialog, 6, " %d of %s", 12, "frames");
    char text[256] = {};
    dm_item_str_get(dialog, 6, text);
    EXPECT_STREQ(text, "x 12 of frames");
    // A button's title is not a text to append to.
    dm_dialog_item_printf(dialog, 1, "%s", "!");
    char title[256] = {};
    dialog->item_string_get(1, title, sizeof title);
    EXPECT_STREQ(title, "OK");
    // A static text keeps its first 255 bytes of a long addition.
    const std::string long_text(1200, 'a');
    // 14 bytes are already there, so 241 of the 1200 new ones fit. The buffer of 256 then holds
    // the 255 bytes and the terminating zero.
    dm_dialog_item_printf(dialog, 6, "%s", long_text.c_str());
    dm_item_str_get(dialog, 6, text);
    EXPECT_EQ(std::strlen(text), 255u);
    EXPECT_EQ(std::string(text).substr(0, 14), "x 12 of frames");
    dm_dialog_dispose(dialog);
}

// The filter works by changing the event and not through its answer: command-C, command-V and
// command-X become null events, in either case of the letter. The same letter without the command
// key, or command-A, passes through unchanged.
TEST_F(DialogTest, TheDefaultFilterTakesTheEditingKeysAwayFromTheDialog)
{
    struct Case {
        uint8_t character;
        uint16_t modifiers;
        bool nulled;
    } cases[] = {{'c', pl::mod_command, true},  {'V', pl::mod_command, true}, {'x', pl::mod_command, true},
                 {'c', 0, false},               {'a', pl::mod_command, false}};
    for (const Case& c : cases) {
        pl::Event e;
        e.what = pl::event_key_down;
        e.message = c.character;
        e.modifiers = c.modifiers;
        int16_t hit = 0;
        // False for each case, the nulled ones included, so a caller that looks at the answer
        // alone would not notice that the key was taken away. The dialog may be null here.
        EXPECT_FALSE(dm_dialog_default_filter(nullptr, &e, &hit));
        EXPECT_EQ(e.what == pl::event_null, c.nulled) << c.character;
    }
}

} // namespace
