// The application dialogs: the linked fields of the frame-rate and height dialogs, the
// error display in the background, the About box, the pop-ups of the palette-menu
// removal and paste-special dialogs, and the page setup of a dance.
#include <cstring>

#include "dgt_dialog_template.h"
#include "di_dialogs_internal.h"
#include "dp_dance_print_dialogs.h"
#include "en_environment.h"
#include "pl_desktop.h"
#include "pt_print.h"
#include "shell_commands_fixture.h"
#include "pl_text_edit.h"
#include "tev_text_edit_view.h"

namespace {

class AppDialogs : public ShellCommandsTest {
protected:
    void SetUp() override
    {
        ShellCommandsTest::SetUp();
        // The dialogs' edit items are real text fields, as in the program.
        tev_template_hooks_install();
    }
    // Keys waiting for the dialog that is about to open, in order with other posted keys.
    static void post_text(const char* keys)
    {
        for (const char* c = keys; *c; ++c) post_key(uint8_t(*c), 0);
    }
    static std::string text(dm_dialog_ref dialog, int16_t item)
    {
        char t[256] = "";
        dm_item_str_get(dialog, item, t);
        return t;
    }
    // A button's title (a pop-up shows its choice there).
    static std::string title(dm_dialog_ref dialog, int16_t item)
    {
        char t[256] = "";
        dialog->item_string_get(item, t, sizeof t);
        return t;
    }
};

TEST_F(AppDialogs, FrameRateFieldsFollowEachOther)
{
    dm_dialog_ref dialog = dm_centered_dialog_get_f(DI_DIALOG_FRAME_RATE);
    ASSERT_NE(dialog, nullptr);
    // 180 frames a minute, 360 frames: 3 frames a second, two minutes.
    di_frame_rate_dialog_state state(dialog, 180, 360);
    EXPECT_EQ(text(dialog, 3), "180");
    EXPECT_EQ(text(dialog, 6), "3.00");
    EXPECT_EQ(text(dialog, 8), "120.00");

    EXPECT_FALSE(state.hit(6));           // into frames per second
    dm_item_str_set(dialog, 6, "2.5");
    EXPECT_FALSE(state.hit(8));           // leaving it checks it
    EXPECT_EQ(text(dialog, 3), "150");
    EXPECT_EQ(text(dialog, 8), "144.00");  // 360 frames at 2.5 a second

    dm_item_str_set(dialog, 8, "0");
    dm_alert_last_reset();
    post_key(13, pl::key_return);         // closes the range message
    EXPECT_FALSE(state.hit(1)) << "OK with a length of 0 keeps the dialog open";
    EXPECT_EQ(dm_alert_last_id_get_f(), DM_ALERT_TOO_SMALL);
    EXPECT_EQ(state.rate_get_f(), 150);
    EXPECT_TRUE(state.hit(1));            // the field was put back: OK closes now
    EXPECT_TRUE(state.hit(2));
    dm_dialog_dispose(dialog);
}

TEST_F(AppDialogs, HeightShowsDisplayUnitsAndThePercentageOfTheFigure)
{
    dm_dialog_ref dialog = dm_centered_dialog_get_f(DI_DIALOG_HEIGHT);
    ASSERT_NE(dialog, nullptr);
    di_height_dialog_state state(dialog, 1.7f, 1.7f, 100.0, 0);
    EXPECT_EQ(text(dialog, 3), "170.00");
    EXPECT_EQ(text(dialog, 6), "100");
    dm_item_str_set(dialog, 6, "50");
    state.typed(6);
    EXPECT_EQ(text(dialog, 3), "85.00");
    EXPECT_TRUE(state.ok_f());
    EXPECT_FLOAT_EQ(state.accepted_get_f(), 85.0f);

    // Out of range (units x 1000): the range message, the field back to the last height.
    dm_item_str_set(dialog, 3, "200000");
    post_key(13, pl::key_return);
    EXPECT_FALSE(state.ok_f());
    EXPECT_EQ(dm_alert_last_id_get_f(), DM_ALERT_TOO_LARGE);
    EXPECT_EQ(text(dialog, 3), "85.00");
    EXPECT_EQ(text(dialog, 6), "50");
    dm_dialog_dispose(dialog);
}

TEST_F(AppDialogs, TwoErrorsInTheBackgroundPostOneNotificationUntilTheProgramComesForward)
{
    pl::notifications_use_script(true);
    en_active_set(0);
    em_error_report(FC_ERROR_NOTHING_ACCEPTS, EM_CLASS_DOCUMENT);
    EXPECT_EQ(di_error_display_f(), 1);
    em_error_reset();
    em_error_report(FC_ERROR_NOTHING_ACCEPTS, EM_CLASS_DOCUMENT);
    EXPECT_EQ(di_error_display_f(), 1);
    ASSERT_EQ(pl::notifications_posted().size(), 1u);
    EXPECT_EQ(pl::notifications_posted()[0].body.rfind("Tervaly\r", 0), 0u);
    // Once the program was in front, the next background error notifies again.
    en_active_set(1);
    en_active_set(0);
    EXPECT_EQ(di_error_display_f(), 1);
    EXPECT_EQ(pl::notifications_posted().size(), 2u);
    en_active_set(1);
    pl::notifications_use_script(false);
}

TEST_F(AppDialogs, InFrontAnErrorIsAnAlertWithTheMessage)
{
    em_error_report(FC_ERROR_NOTHING_ACCEPTS, EM_CLASS_DOCUMENT);
    char message[256] = "";
    em_error_message_get(message, sizeof message);
    post_key(13, pl::key_return);
    EXPECT_EQ(di_error_display_f(), 1);
    EXPECT_EQ(dm_alert_last_id_get_f(), DI_ALERT_ERROR);
    EXPECT_EQ(dm_alert_last_text_get_f(), message);
}

TEST_F(AppDialogs, TheAboutBoxShowsTheVersionAndAnyKeyClosesIt)
{
    post_key('x', 0);
    di_about_dialog();
    for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) EXPECT_EQ(vw_view_window_obj_get_f(i), nullptr);
    EXPECT_FALSE(em_error_occurred_f());
}

// Keys typed into a dialog reach its focused field through the program's loop; the
// dialog's filter gives Ctrl+X, C and V to the field instead of the menus.
TEST_F(AppDialogs, TheNameDialogsFieldTakesTypedTextAndTheClipboard)
{
    ASSERT_TRUE(pl::clipboard_put(0x54455854, "Carol", 5));  // 'TEXT'
    // The name is selected whole when the dialog opens: Ctrl+C copies it, typing
    // replaces it, Ctrl+V pastes at the end, Return is OK.
    post_key('c', 0, pl::mod_command);
    post_text("Eve ");
    post_key('v', 0, pl::mod_command);
    post_key(13, pl::key_return);
    char name[64] = "Alice";
    char short_text[8] = "A";
    ASSERT_TRUE(di_dancer_name_get_f(name, sizeof name, short_text, sizeof short_text));
    EXPECT_STREQ(name, "Eve Alice");
    EXPECT_STREQ(short_text, "A");
    std::string copied;
    ASSERT_TRUE(pl::clipboard_get(0x54455854, &copied));
    EXPECT_EQ(copied, "Alice");

    // Cancel writes nothing back.
    post_key('x', 0, pl::mod_command);
    post_key(27, pl::key_escape);
    ASSERT_FALSE(di_dancer_name_get_f(name, sizeof name, short_text, sizeof short_text));
    EXPECT_STREQ(name, "Eve Alice");
    ASSERT_TRUE(pl::clipboard_get(0x54455854, &copied));
    EXPECT_EQ(copied, "Eve Alice");  // the cut reached the field all the same
}

TEST_F(AppDialogs, TheNumberDialogKeepsAskingUntilItsFieldHoldsANumberInRange)
{
    // "500" is above the maximum: the range message (answered with Return), the field
    // keeps the dialog open; then the typed "42" is accepted.
    post_text("500");
    post_key(13, pl::key_return);
    post_key(13, pl::key_return);
    int32_t value = -1;
    dm_alert_last_reset();
    // After the message the field holds the initial value, selected: typing replaces it.
    post_text("42");
    post_key(13, pl::key_return);
    ASSERT_TRUE(di_long_get_f(&value, 7, 1, 100, "How many?", DI_LIST_FIELD_NAMES, 0));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(dm_alert_last_id_get_f(), DM_ALERT_TOO_LARGE);
}

TEST_F(AppDialogs, ThePaletteMenuPopUpKeepsTheChoiceUntilAnotherItemCloses)
{
    pl::menu_set(90, "Palette menus");
    for (const char* t : {"Walks", "Turns", "Jumps"}) pl::menu_item_append(90, t);
    dm_dialog_ref dialog = dm_centered_dialog_get_f(DI_DIALOG_PALETTE_MENU_REMOVE);
    ASSERT_NE(dialog, nullptr);
    di_palette_menu_remove_open(dialog, 90);
    EXPECT_EQ(title(dialog, 3), "Walks");
    pl::PresenterAnswer a;
    a.item = 3;
    pl::presenter_answer_next(a);
    EXPECT_FALSE(di_palette_menu_remove_hit(dialog, 3)) << "the pop-up keeps the dialog open";
    EXPECT_EQ(pl::presenters_last_request(), "90");
    EXPECT_EQ(di_palette_menu_remove_choice_get_f(), 3);
    EXPECT_EQ(title(dialog, 3), "Jumps");
    // A pop-up closed without a choice keeps the last one.
    pl::presenter_answer_next(pl::PresenterAnswer{});
    EXPECT_FALSE(di_palette_menu_remove_hit(dialog, 3));
    EXPECT_EQ(di_palette_menu_remove_choice_get_f(), 3);
    EXPECT_TRUE(di_palette_menu_remove_hit(dialog, 4));
    // The next opening starts on the first item again.
    di_palette_menu_remove_open(dialog, 90);
    EXPECT_EQ(di_palette_menu_remove_choice_get_f(), 1);
    dm_dialog_dispose(dialog);

    struct {
        uint8_t key, code;
        int16_t closed;
    } const cases[] = {{13, pl::key_return, 1}, {27, pl::key_escape, 2}};
    for (const auto& c : cases) {
        post_key(c.key, c.code);
        int16_t item = -1;
        EXPECT_EQ(di_palette_menu_remove_dialog_f(90, &item), c.closed);
        EXPECT_EQ(item, 1);
    }
    for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) EXPECT_EQ(vw_view_window_obj_get_f(i), nullptr);
}

TEST_F(AppDialogs, TheMenuKindCheckBoxKeepsTheClickThatTurnedItOn)
{
    // The dialog opens centred, at the same place every time: where its check box lies.
    dm_dialog_ref probe = dm_centered_dialog_get_f(DI_DIALOG_MENU_KIND);
    ASSERT_NE(probe, nullptr);
    probe->show();
    ve_view_class* box = probe->child_find_f(5);
    ASSERT_NE(box, nullptr);
    gm_2d_rect_type r {};
    box->bounds_get(&r);
    const pl::Point where = pl::local_to_global(box->window_id_find_f(), {int16_t((r.top + r.bottom) / 2), int16_t(r.left + 6)});
    dm_dialog_dispose(probe);

    struct {
        int clicks;
        uint8_t option;
    } const cases[] = {{0, 0}, {1, 1}, {2, 0}};
    for (const auto& c : cases) {
        for (int i = 0; i < c.clicks; ++i) {
            pl::Event down, up;
            down.what = pl::event_mouse_down;
            up.what = pl::event_mouse_up;
            down.where = up.where = where;
            pl::post_event(down);
            pl::post_event(up);
        }
        post_key(13, pl::key_return);
        uint8_t first = 0, second = 0, option = 9;
        EXPECT_TRUE(di_menu_kind_dialog_f(&first, &second, &option)) << c.clicks;
        EXPECT_EQ(first, 1) << c.clicks;
        EXPECT_EQ(second, 0) << c.clicks;
        EXPECT_EQ(option, c.option) << c.clicks << " clicks";
    }
}

class PasteSpecial : public AppDialogs {
protected:
    void SetUp() override
    {
        AppDialogs::SetUp();
        dialog_ = dm_centered_dialog_get_f(DI_DIALOG_PASTE_SPECIAL);
        ASSERT_NE(dialog_, nullptr);
        dialog_->show();
    }
    void TearDown() override
    {
        if (dialog_) dm_dialog_dispose(dialog_);
        AppDialogs::TearDown();
    }
    bool on(int16_t item) { return dm_item_value_get_f(dialog_, item) != 0; }
    bool shown(int16_t item) { return dm_item_visable_get_f(dialog_, item); }
    bool ok_enabled() { return dialog_->item_is_enabled_f(1) != 0; }
    dm_dialog_ref dialog_ = nullptr;
};

TEST_F(PasteSpecial, EachChannelShowsItsPlacementAndTheAllBoxFollowsTheFive)
{
    // Body angles and heights on; floor locations moved by an offset, heights in place.
    const uint8_t flags[5] = {1, 0, 1, 0, 0};
    di_paste_special_dialog_state state(dialog_, flags, 1, 0, 2.5f, 0.75f, -10.0f, 10.0f);
    EXPECT_FALSE(on(3));
    EXPECT_TRUE(ok_enabled());
    for (int16_t item : {9, 10, 11}) EXPECT_FALSE(shown(item)) << item;  // no floor locations
    EXPECT_TRUE(shown(12));
    EXPECT_TRUE(shown(13));
    EXPECT_FALSE(shown(14)) << "heights stay where they were: no offset";
    EXPECT_EQ(title(dialog_, 10), "Moved by");
    EXPECT_EQ(title(dialog_, 13), "Where it was");
    EXPECT_EQ(text(dialog_, 11), "2.500");

    // The all box turns every channel on, and shows the location offset.
    EXPECT_FALSE(state.hit(3));
    for (int16_t item = 3; item <= 8; ++item) EXPECT_TRUE(on(item)) << item;
    EXPECT_TRUE(shown(11));
    // One channel off: the all box goes off; clicking it again turns that one back on.
    EXPECT_FALSE(state.hit(7));
    EXPECT_FALSE(on(3));
    EXPECT_FALSE(state.hit(3));
    EXPECT_TRUE(on(7));
    EXPECT_TRUE(on(3));

    // Every channel off: OK is disabled and a Return does not close.
    for (int16_t item = 4; item <= 8; ++item) state.hit(item);
    EXPECT_FALSE(ok_enabled());
    EXPECT_FALSE(state.hit(1));
    EXPECT_FALSE(shown(11));
    EXPECT_FALSE(shown(13));
    state.hit(6);
    EXPECT_TRUE(ok_enabled());

    // The heights' pop-up on its second choice shows their offset field.
    pl::PresenterAnswer a;
    a.item = 2;
    pl::presenter_answer_next(a);
    EXPECT_FALSE(state.hit(13));
    EXPECT_EQ(pl::presenters_last_request(), "36");
    EXPECT_EQ(state.altitude_choice_get_f(), 2);
    EXPECT_TRUE(shown(14));
    EXPECT_EQ(title(dialog_, 13), "Moved by");
    EXPECT_EQ(text(dialog_, 14), "0.750");
}

TEST_F(PasteSpecial, AnOffsetOutOfRangeKeepsTheDialogOpen)
{
    const uint8_t flags[5] = {1, 1, 1, 1, 1};
    di_paste_special_dialog_state state(dialog_, flags, 1, 1, 1.0f, 2.0f, -10.0f, 10.0f);
    const struct {
        const char* location;
        const char* altitude;
        int16_t alert;  // 0: accepted
    } cases[] = {
        {"10.5", "0", DM_ALERT_TOO_LARGE},
        {"3", "-10.001", DM_ALERT_TOO_SMALL},
        {"-10", "10", 0},
    };
    for (const auto& c : cases) {
        dm_item_str_set(dialog_, 11, c.location);
        dm_item_str_set(dialog_, 14, c.altitude);
        dm_alert_last_reset();
        if (c.alert) post_key(13, pl::key_return);  // closes the range message
        EXPECT_EQ(state.hit(1), c.alert == 0) << c.location << " " << c.altitude;
        EXPECT_EQ(dm_alert_last_id_get_f(), c.alert) << c.location << " " << c.altitude;
    }
    EXPECT_FLOAT_EQ(state.location_value_get_f(), -10.0f);
    EXPECT_FLOAT_EQ(state.altitude_value_get_f(), 10.0f);
}

TEST_F(PasteSpecial, OkWritesOneLocationChoiceForBothFloorCoordinatesAndCancelWritesNothing)
{
    dm_dialog_dispose(dialog_);
    dialog_ = nullptr;
    uint8_t f[5] = {0, 1, 1, 0, 1};
    int16_t location_mode = 1, altitude_mode = 0, location_mode_2 = 0;
    float location_value = 4.25f, altitude_value = 9.0f, location_value_2 = 0.0f;
    post_key(13, pl::key_return);
    ASSERT_TRUE(di_paste_special_dialog_f(&f[0], &f[1], &f[2], &f[3], &f[4], &location_mode, &altitude_mode,
                                          &location_mode_2, &location_value, &altitude_value, &location_value_2,
                                          -5.0f, 5.0f));
    EXPECT_EQ(f[0], 0);
    EXPECT_EQ(f[1], 1);
    EXPECT_EQ(f[4], 1);
    EXPECT_EQ(location_mode, 1);
    EXPECT_EQ(location_mode_2, 1);
    EXPECT_EQ(altitude_mode, 0);
    EXPECT_FLOAT_EQ(location_value, 4.25f);
    EXPECT_FLOAT_EQ(location_value_2, 4.25f);
    // The heights' offset was hidden (placed where they were): it comes back as given,
    // although it lies outside the range.
    EXPECT_FLOAT_EQ(altitude_value, 9.0f);

    location_mode_2 = 7;
    post_key(27, pl::key_escape);
    EXPECT_FALSE(di_paste_special_dialog_f(&f[0], &f[1], &f[2], &f[3], &f[4], &location_mode, &altitude_mode,
                                           &location_mode_2, &location_value, &altitude_value, &location_value_2,
                                           -5.0f, 5.0f));
    EXPECT_EQ(location_mode_2, 7);
}

class PageSetup : public AppDialogs {
protected:
    void SetUp() override
    {
        AppDialogs::SetUp();
        ASSERT_EQ(dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &dance_), 0);
    }
    DP_DANCE_PRINT_TYPE* print() { return reinterpret_cast<DP_DANCE_PRINT_TYPE*>(*dp_print_data_get_f(dance_)); }
    int32_t dance_ = -1;
};

TEST_F(PageSetup, ANewPrintRecordHasTheLayoutDefaultsAndTheDefaultPageFormat)
{
    DP_DANCE_PRINT_TYPE* p = print();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(+p->header.data_header.size, 146);
    EXPECT_EQ(+p->cell_width, 35);
    EXPECT_EQ(+p->title_width, 50);
    EXPECT_EQ(+p->show_notes, 1);
    EXPECT_EQ(+p->note_lines, 3);
    EXPECT_EQ(+p->body_height, 50);
    EXPECT_EQ(+p->view, 0);
    pl::PageFormat format;
    format.paper_width = 1;
    EXPECT_EQ(pt_mac_print_record_create_f(nullptr, dp_print_data_get_f(dance_), &format), 0);
    EXPECT_EQ(format.paper_width, pl::PageFormat{}.paper_width);
    EXPECT_EQ(+print()->header.margin_left, 24);
    EXPECT_EQ(dp_print_data_get_f(dance_), dp_print_data_get_f(dance_)) << "made once";
}

TEST_F(PageSetup, AViewOfZeroOpensWithTheFirstViewOnAndTheItemsGoBackIntoTheRecord)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = dp_print_data_get_f(dance_);
    dm_dialog_ref dialog = dm_centered_dialog_get_f(DP_DIALOG_PAGE_SETUP);
    ASSERT_NE(dialog, nullptr);
    const int16_t first = DP_ITEM_FIRST_OPTION;
    dp_items_set(dialog, record, first);
    EXPECT_EQ(dm_item_value_get_f(dialog, first), 1);
    EXPECT_EQ(text(dialog, first + 2), "3");
    const int32_t views[] = {1, 0, 0, 0};
    for (int16_t i = 0; i < 4; ++i) EXPECT_EQ(dm_item_value_get_f(dialog, int16_t(first + 4 + i)), views[i]) << i;

    dm_item_value_set(dialog, first, 0);
    dm_item_str_set(dialog, int16_t(first + 2), "5");
    dm_item_value_set(dialog, int16_t(first + 4), 0);
    dm_item_value_set(dialog, int16_t(first + 5), 1);
    dm_item_value_set(dialog, int16_t(first + 7), 1);
    dp_items_get(dialog, record, first);
    EXPECT_EQ(+print()->show_notes, 0);
    EXPECT_EQ(+print()->note_lines, 5);
    EXPECT_EQ(+print()->view, 0b1010);  // the second and the fourth view
    dm_item_str_set(dialog, int16_t(first + 2), "many");
    dp_items_get(dialog, record, first);
    EXPECT_EQ(+print()->note_lines, 5) << "a field that is no number changes nothing";
    dm_dialog_dispose(dialog);
}

TEST_F(PageSetup, CancelLeavesThePrintRecordAsItWasAndOkStoresTheOptions)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = dp_print_data_get_f(dance_);
    pl::PageFormat format;
    ASSERT_EQ(pt_mac_print_record_create_f(nullptr, record, &format), 0);
    const std::vector<char> before(reinterpret_cast<char*>(*record), reinterpret_cast<char*>(*record) + 146);
    post_key(27, pl::key_escape);
    EXPECT_EQ(dp_command_function_page_setup(DP_COMMAND_PAGE_SETUP, 0, dance_, CM_MODE_EXECUTE), 1);
    EXPECT_EQ(std::vector<char>(reinterpret_cast<char*>(*record), reinterpret_cast<char*>(*record) + 146), before);
    EXPECT_EQ(dc_document_changed_get_f(dance_), 0);

    post_key(13, pl::key_return);
    EXPECT_EQ(dp_command_function_page_setup(DP_COMMAND_PAGE_SETUP, 0, dance_, CM_MODE_EXECUTE), 1);
    EXPECT_EQ(+print()->view, 1) << "the first view, shown on, is stored";
    EXPECT_EQ(dc_document_changed_get_f(dance_), 1);

    // OK again with nothing changed: the dance stays unchanged.
    dc_document_changed_clear(dance_);
    post_key(13, pl::key_return);
    EXPECT_EQ(dp_command_function_page_setup(DP_COMMAND_PAGE_SETUP, 0, dance_, CM_MODE_EXECUTE), 1);
    EXPECT_EQ(dc_document_changed_get_f(dance_), 0);
}

TEST_F(PageSetup, AClickOnACheckBoxTurnsItOverOnce)
{
    // Points (template units, v then h) inside the check boxes: "Side" on its box, on
    // its word and right of the word where the item still reaches; "Show the notes".
    const struct {
        int16_t v, h;
        int view;        // front stays on from a view of 0
        int show_notes;  // on by default
    } clicks[] = {{111, 40, 0b11, 1}, {111, 60, 0b11, 1}, {105, 150, 0b11, 1}, {117, 190, 0b11, 1},
                  {21, 60, 0b01, 0}};
    for (const auto& c : clicks) {
        print()->view = 0;
        print()->show_notes = 1;
        int16_t left = 0, top = 0;
        ASSERT_TRUE(dm_dialog_template_center_f(DP_DIALOG_PAGE_SETUP, &left, &top));
        const pl::Point at{int16_t(top + int16_t(c.v * en_dialog_item_scale_y)),
                           int16_t(left + int16_t(c.h * en_dialog_item_scale_x))};
        pl::Event down;
        down.what = pl::event_mouse_down;
        down.where = at;
        pl::post_event(down);
        pl::Event up = down;
        up.what = pl::event_mouse_up;
        pl::post_event(up);
        post_key(13, pl::key_return);
        EXPECT_EQ(dp_command_function_page_setup(DP_COMMAND_PAGE_SETUP, 0, dance_, CM_MODE_EXECUTE), 1);
        EXPECT_EQ(+print()->view, c.view) << "the click at " << c.v << ", " << c.h;
        EXPECT_EQ(+print()->show_notes, c.show_notes) << "the click at " << c.v << ", " << c.h;
    }
}

TEST_F(PageSetup, ThePageFormatIsKeptInTheRecordAndADamagedOneGivesTheDefaultsButStaysStored)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = dp_print_data_get_f(dance_);
    pl::PageFormat a5;
    a5.landscape = 1;
    a5.paper_width = 420;
    a5.paper_height = 595;
    a5.margin_left = 50;
    ASSERT_FALSE(pt_print_data_from_mac_e(nullptr, record, &a5));
    pl::PageFormat back;
    ASSERT_EQ(pt_mac_print_record_create_f(nullptr, record, &back), 0);
    EXPECT_EQ(back.landscape, 1);
    EXPECT_EQ(back.paper_width, 420);
    EXPECT_EQ(back.paper_height, 595);
    EXPECT_EQ(back.margin_left, 50);

    const char* damaged[] = {"page-format 1 landscape 1 paper -5 595 margins 0 0 0 0",
                             "page-format 1 landscape 0 paper 595 842 margins 0 0 0 0 trailing",
                             "page-format 1 landscape 0 paper 595 842 margins 500 0 500 0", "junk"};
    for (const char* bytes : damaged) {
        DT_DATA_HEADER_TYPE_STRUCT** stored = dt_data_field_hndl_get_f(record, PT_DATA_KIND_PAGE_FORMAT);
        ASSERT_NE(stored, nullptr);
        ASSERT_FALSE(dt_data_element_count_set_e(stored, int32_t(std::strlen(bytes))));
        dt_data_set(stored, bytes, 0, int32_t(std::strlen(bytes)));
        print()->header.margin_left = 7;
        ASSERT_EQ(pt_mac_print_record_create_f(nullptr, record, &back), 0) << bytes;
        EXPECT_EQ(back.paper_width, pl::PageFormat{}.paper_width) << bytes;
        // Printing uses the default, but what the file holds stays until the user
        // accepts a page setup.
        EXPECT_EQ(+print()->header.margin_left, 7) << bytes;
        const int32_t count = dt_data_element_count_get_f(stored);
        std::string kept(size_t(count), '\0');
        ASSERT_TRUE(dt_data_elements_get_f(stored, kept.data(), 0, count, count));
        EXPECT_EQ(kept, bytes);
    }
}

} // namespace
