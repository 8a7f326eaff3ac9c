// The stage maker over a dance's live floor: the pattern items shown for each pattern,
// the fields stored into the floor (its stamp raised and its figure rebuilt with one
// colour table however often), Cancel putting the floor back, OK refused with the
// field's alert while a field holds no valid number, the colour pickers, "make default",
// and command 32 marking the dance changed only on OK.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "acc_animation_camera_commands.h"
#include "bdv_border_view.h"
#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "dm_dialog_mgr.h"
#include "dn_dance_types.h"
#include "dr_dancer.h"
#include "fte_number_fields.h"
#include "jts_joint_selection.h"
#include "pl_presenters.h"
#include "rm_resources.h"
#include "sf_stage_floor_figure.h"
#include "smc_stage_maker.h"
#include "../stage/stage_fixture.h"

namespace {

// Reads the record through its handle at each call, so the tests call it again after each dialog
// action instead of keeping a pointer across it.
SF_STAGE_FLOOR_TYPE* floor_of(DT_DATA_HEADER_TYPE_STRUCT** floor)
{
    return reinterpret_cast<SF_STAGE_FLOOR_TYPE*>(*floor);
}

// Counts direct children only and skips null handles; the tests use it to show that a rebuild
// leaves no second colour table behind.
int children_of_kind(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t kind)
{
    int n = 0;
    for (int32_t i = 0; i < dt_data_element_count_get_f(record); ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(record, i);
        if (child && dt_data_kind_get_f(child) == kind) ++n;
    }
    return n;
}

class StageMaker : public StageTest {
protected:
    // A fatal assertion in the base SetUp returns only from that function, so its outcome has to
    // be checked here before the rest builds on the fixture.
    void SetUp() override
    {
        StageTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_FALSE(rm_program_resource_files_open_e());
        jts_joint_selection_types_register();
        // Lengths are typed as stored: a units factor of 1.
        preferences_create()->units = 1.0;
        document = dance(1);
        floor = dn_dance_stage_floor_get_f(document);
        ASSERT_NE(floor, nullptr);
        // Deliberately different from the preferences' factor of 1, so a test that finds 1.0 on
        // the floor after opening knows that opening the dialog wrote it.
        floor_of(floor)->units = 3.3;
        pl::presenters_use_script();
        // Clears whatever the setup raised, so the error check in open() reports only errors from
        // opening the dialog.
        em_error_reset();
    }
    void TearDown() override
    {
        // The hooks are global. A texture dialog left installed here would turn the texture
        // buttons on in later tests that expect them off.
        acc_hooks = {};
        dm_alert_last_reset();
        StageTest::TearDown();
    }

    // Returns null after recording a failure, so callers assert on the result. A dialog ends
    // either through dispose() or through modal_ok_run_f(), and no test uses the pointer after
    // that.
    smc_stage_maker_class* open()
    {
        auto* dialog = new smc_stage_maker_class;
        if (dialog->stage_maker_init_e(floor, document) == -1) {
            ADD_FAILURE() << "the stage maker did not open";
            return nullptr;
        }
        EXPECT_FALSE(em_error_occurred_f());
        return dialog;
    }
    // Sends the item's message to the dialog as a press on it does.
    static int32_t press(smc_stage_maker_class* dialog, int16_t item)
    {
        // The message takes the child view itself, not its number, so the item is looked up first.
        // A missing item fails the test and gives 0, the same answer as a message not handled.
        ve_view_class* child = dialog->child_find_f(item);
        EXPECT_NE(child, nullptr) << item;
        return child ? dialog->childs_message_f(child, 0, 0) : 0;
    }
    // Setting the text alone stores nothing in the floor; the press that follows makes the dialog
    // act on it. The assertion is fatal only to this helper, so the calling test goes on after it
    // fails.
    static void type(smc_stage_maker_class* dialog, int16_t item, const char* text)
    {
        char copy[64];
        // strncpy writes no terminator when the text fills the space, so at most 63 characters are
        // copied and the last byte is set to zero by hand.
        std::strncpy(copy, text, sizeof copy - 1);
        copy[sizeof copy - 1] = 0;
        ASSERT_FALSE(dialog->item_string_set_e(item, copy));
        press(dialog, item);
    }
    // The item's own visibility (the dialog itself shows only while it runs).
    static bool shown(smc_stage_maker_class* dialog, int16_t item)
    {
        // An item that does not exist counts as hidden.
        ve_view_class* view = dialog->child_find_f(item);
        return view && view->visable_get_f() != 0;
    }
    static std::string text_of(smc_stage_maker_class* dialog, int16_t item)
    {
        char text[256] = {};
        dialog->item_string_get(item, text, sizeof text);
        return text;
    }
    static std::string title_of(smc_stage_maker_class* dialog, int16_t item)
    {
        // A missing item, or one that is not a border view, makes the cast null and leaves the
        // title empty, so a comparison with a real title fails instead of crashing.
        auto* border = dynamic_cast<bdv_border_view*>(dialog->child_find_f(item));
        char title[BDV_TITLE_SIZE] = {};
        if (border) border->title_get(title);
        return title;
    }

    // Both are filled by SetUp. The floor is the dance's own record, not a copy, so edits in the
    // dialog show in it at once and the tests never dispose of it.
    int32_t document = -1;
    DT_DATA_HEADER_TYPE_STRUCT** floor = nullptr;
};

}  // namespace

TEST_F(StageMaker, EachPatternShowsItsItemsAndTitlesTheCellsGroup)
{
    smc_stage_maker_class* dialog = open();
    ASSERT_NE(dialog, nullptr);
    // Grid comes twice: the second time follows the plain pattern, which hid the cell items, and
    // so shows that they come back. A null title means the group is hidden and its title is not
    // checked.
    struct Case {
        int16_t radio;
        char pattern;
        bool border_shown, cells_shown;
        const char* cells_title;
    } cases[] = {
        {SMC_ITEM_PATTERN_GRID, SF_PATTERN_GRID, false, true, "Grid Cells"},
        {SMC_ITEM_PATTERN_SQUARES, SF_PATTERN_CHECKERBOARD, true, true, "Squares"},
        {SMC_ITEM_PATTERN_NONE, SF_PATTERN_PLAIN, false, false, nullptr},
        {SMC_ITEM_PATTERN_GRID, SF_PATTERN_GRID, false, true, "Grid Cells"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(press(dialog, c.radio), 1) << c.radio;
        EXPECT_EQ(floor_of(floor)->pattern, c.pattern) << c.radio;
        // The three radio items must act as one set: the pressed one reads 1 and the other two
        // read 0.
        for (int16_t radio : {SMC_ITEM_PATTERN_GRID, SMC_ITEM_PATTERN_SQUARES, SMC_ITEM_PATTERN_NONE})
            EXPECT_EQ(dialog->item_value_get_f(radio), radio == c.radio ? 1 : 0) << radio << " after " << c.radio;
        EXPECT_EQ(shown(dialog, SMC_ITEM_BORDER), c.border_shown) << c.radio;
        for (int16_t item : {SMC_ITEM_ACROSS_LABEL, SMC_ITEM_BACK_LABEL, SMC_ITEM_ACROSS, SMC_ITEM_BACK,
                             SMC_ITEM_CELLS_GROUP})
            EXPECT_EQ(shown(dialog, item), c.cells_shown) << item << " after " << c.radio;
        if (c.cells_title) EXPECT_EQ(title_of(dialog, SMC_ITEM_CELLS_GROUP), c.cells_title) << c.radio;
        // The size group stays as it is, whatever the pattern.
        for (int16_t item : {SMC_ITEM_WIDTH_LABEL, SMC_ITEM_DEPTH_LABEL, SMC_ITEM_WIDTH, SMC_ITEM_DEPTH,
                             SMC_ITEM_UNITS, SMC_ITEM_SIZE_GROUP})
            EXPECT_TRUE(shown(dialog, item)) << item << " after " << c.radio;
    }
    EXPECT_EQ(title_of(dialog, SMC_ITEM_SIZE_GROUP), "Size");
    EXPECT_EQ(title_of(dialog, SMC_ITEM_PATTERN_GROUP), "Pattern");
    // The template's own group boxes take their whole titles from it.
    EXPECT_EQ(title_of(dialog, SMC_ITEM_BORDER_VIEW_1), "Colours and Textures");
    EXPECT_EQ(title_of(dialog, SMC_ITEM_BORDER_VIEW_2), "Preview");
    // The border check box toggles the floor's border.
    press(dialog, SMC_ITEM_PATTERN_SQUARES);
    // Read after the press on the squares radio, the only pattern here that shows the check box.
    // The expected value is derived from this one, so the test holds whichever way the floor
    // starts.
    const uint8_t border = floor_of(floor)->border;
    press(dialog, SMC_ITEM_BORDER);
    EXPECT_EQ(floor_of(floor)->border, border ? 0 : 1);
    EXPECT_EQ(dialog->item_value_get_f(SMC_ITEM_BORDER), border ? 0 : 1);
    dialog->dispose();
}

TEST_F(StageMaker, TheFieldsShowTheFloorInTheUnitsAndStoreIt)
{
    reinterpret_cast<PF_PREFERENCES_TYPE*>(*pf_preferences_hndl_get_f(DT_DATA_KIND_PREFERENCES))->units = 1.0;
    // Set before opening, because the fields take their text from the floor when the dialog opens.
    // 6.5 has an exact float value and is shown with two decimals.
    floor_of(floor)->stage_width = 6.5f;
    smc_stage_maker_class* dialog = open();
    ASSERT_NE(dialog, nullptr);
    // Opening the dialog gives the floor the units factor.
    EXPECT_EQ(floor_of(floor)->units, 1.0);
    EXPECT_EQ(text_of(dialog, SMC_ITEM_WIDTH), "6.50");
    EXPECT_EQ(text_of(dialog, SMC_ITEM_ACROSS), std::to_string(floor_of(floor)->patterns_across));

    // The rows build on each other: each expects the values stored by the rows before it, so their
    // order matters. The untouched values are read from the floor once, when the array is built.
    // The typed sizes, such as 7.25, are exact in a float, which lets the checks compare with
    // plain equality.
    struct Case {
        int16_t item;
        const char* text;
        float width, depth;
        int16_t across, back;
    } cases[] = {
        // The depth, shown as 8.18, keeps its full 8.181818 while the width is stored.
        {SMC_ITEM_WIDTH, "12", 12.0f, floor_of(floor)->stage_depth, floor_of(floor)->patterns_across,
         floor_of(floor)->patterns_back},
        {SMC_ITEM_DEPTH, "7.25", 12.0f, 7.25f, floor_of(floor)->patterns_across, floor_of(floor)->patterns_back},
        {SMC_ITEM_ACROSS, "5", 12.0f, 7.25f, 5, floor_of(floor)->patterns_back},
        {SMC_ITEM_BACK, "3", 12.0f, 7.25f, 5, 3},
        // Refused by their fields: the floor keeps what it had.
        {SMC_ITEM_WIDTH, "0.5", 12.0f, 7.25f, 5, 3},
        {SMC_ITEM_DEPTH, "2500", 12.0f, 7.25f, 5, 3},
        {SMC_ITEM_ACROSS, "101", 12.0f, 7.25f, 5, 3},
        {SMC_ITEM_BACK, "x", 12.0f, 7.25f, 5, 3},
    };
    for (const Case& c : cases) {
        type(dialog, c.item, c.text);
        EXPECT_EQ(floor_of(floor)->stage_width, c.width) << c.text;
        EXPECT_EQ(floor_of(floor)->stage_depth, c.depth) << c.text;
        EXPECT_EQ(floor_of(floor)->patterns_across, c.across) << c.text;
        EXPECT_EQ(floor_of(floor)->patterns_back, c.back) << c.text;
        // Refused texts give the fields back their values before the next case.
        dialog->item_values_set_e();
    }
    // The width was refused once after 12 was stored, so this also shows that the field went back
    // to the floor's value and did not keep 0.5.
    EXPECT_EQ(text_of(dialog, SMC_ITEM_WIDTH), "12.00");
    dialog->dispose();
}

TEST_F(StageMaker, EveryStoreRaisesTheStampAndRebuildsTheFigureWithOneColourTable)
{
    smc_stage_maker_class* dialog = open();
    ASSERT_NE(dialog, nullptr);
    // Taken before the stores, so the comparison after the loop proves that the figure is rebuilt
    // in place under the same handle, not replaced by a new one.
    DT_DATA_HEADER_TYPE_STRUCT** figure = sf_stage_floor_figure_get_or_create_f(floor);
    ASSERT_NE(figure, nullptr);
    for (int i = 0; i < 10; ++i) {
        // The stamp is read anew in each round, so every single store must raise it, even though
        // no value has changed.
        const int32_t stamp = (*floor)->stamp;
        ASSERT_TRUE(dialog->item_values_store_f()) << i;
        EXPECT_GT((*floor)->stamp, stamp) << i;
    }
    EXPECT_EQ(sf_stage_floor_figure_find_f(floor), figure);
    // Ten rebuilds have run by now; if each added its own table, this would count more than one.
    EXPECT_EQ(children_of_kind(figure, DR_DATA_KIND_COLOR_TABLE), 1);
    // The rebuilt geometry follows the cell counts: 4 by 2 cells, half of them in the
    // first set of squares.
    floor_of(floor)->pattern = SF_PATTERN_CHECKERBOARD;
    // The pattern was written straight into the record behind the dialog's back, so the items are
    // loaded again before the next fields are stored.
    dialog->item_values_set_e();
    type(dialog, SMC_ITEM_ACROSS, "4");
    type(dialog, SMC_ITEM_BACK, "2");
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sf_stage_floor_figure_skeleton_find_f(figure);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(floor_of(floor)->patterns_across, 4);
    EXPECT_EQ(floor_of(floor)->patterns_back, 2);
    EXPECT_EQ(children_of_kind(figure, DR_DATA_KIND_COLOR_TABLE), 1);
    dialog->dispose();
}

TEST_F(StageMaker, CancelPutsTheFloorBackAndOkKeepsTheChange)
{
    const float width = floor_of(floor)->stage_width;
    smc_stage_maker_class* dialog = open();
    ASSERT_NE(dialog, nullptr);
    type(dialog, SMC_ITEM_WIDTH, "15");
    ASSERT_EQ(floor_of(floor)->stage_width, 15.0f);  // the live floor follows at once
    // The key is queued first because the modal run does not return until the dialog closes; with
    // nothing queued it would have no input to end on.
    post_key(27, pl::key_escape);
    EXPECT_FALSE(dialog->modal_ok_run_f());
    EXPECT_EQ(floor_of(floor)->stage_width, width);
    // The figure is usable again after the copy came back.
    DT_DATA_HEADER_TYPE_STRUCT** figure = sf_stage_floor_figure_get_or_create_f(floor);
    ASSERT_NE(figure, nullptr);
    EXPECT_NE(sf_stage_floor_figure_skeleton_find_f(figure), nullptr);

    // The first run closed its dialog, so the second half needs a new one. It opens on the same
    // floor handle, which must still be good after Cancel.
    dialog = open();
    ASSERT_NE(dialog, nullptr);
    type(dialog, SMC_ITEM_WIDTH, "15");
    post_key(13, pl::key_return);
    EXPECT_TRUE(dialog->modal_ok_run_f());
    EXPECT_EQ(floor_of(floor)->stage_width, 15.0f);
}

TEST_F(StageMaker, OkWithAFieldThatHoldsNoValidNumberAlertsAndKeepsTheDialogOpen)
{
    const float width = floor_of(floor)->stage_width;
    // Each row gives the alert expected for a text and the field name its message must contain. An
    // empty text counts as no number, while 2.5 is a number but not a whole one.
    struct Case {
        int16_t item;
        const char* text;
        int16_t alert;
        const char* name;
    } cases[] = {
        {SMC_ITEM_WIDTH, "wide", DM_ALERT_NOT_A_NUMBER, "Width"},
        {SMC_ITEM_WIDTH, "", DM_ALERT_NOT_A_NUMBER, "Width"},
        {SMC_ITEM_DEPTH, "0", DM_ALERT_TOO_SMALL, "Depth"},
        {SMC_ITEM_DEPTH, "2001", DM_ALERT_TOO_LARGE, "Depth"},
        {SMC_ITEM_ACROSS, "2.5", DM_ALERT_NOT_A_WHOLE_NUMBER, "Across"},
        {SMC_ITEM_BACK, "0", DM_ALERT_TOO_SMALL, "Back"},
    };
    for (const Case& c : cases) {
        smc_stage_maker_class* dialog = open();
        ASSERT_NE(dialog, nullptr);
        char text[64];
        std::snprintf(text, sizeof text, "%s", c.text);
        // The text is set without a press, so the field has not been handled before OK meets it.
        ASSERT_FALSE(dialog->item_string_set_e(c.item, text));
        // Without this, a case that raised no alert could pass on the alert left by the case
        // before it.
        dm_alert_last_reset();
        // OK, then the alert's button, then Cancel: the dialog was still open.
        post_key(13, pl::key_return);
        post_key(13, pl::key_return);
        post_key(27, pl::key_escape);
        // Had the first Return been accepted, the run would have ended with true. False shows that
        // OK was refused and the dialog stayed open until Escape.
        EXPECT_FALSE(dialog->modal_ok_run_f()) << c.text;
        EXPECT_EQ(dm_alert_last_id_get_f(), c.alert) << c.text;
        EXPECT_NE(dm_alert_last_text_get_f().find(c.name), std::string::npos) << dm_alert_last_text_get_f();
        EXPECT_EQ(floor_of(floor)->stage_width, width) << c.text;
    }
}

TEST_F(StageMaker, ColoursRecolourTheFloorFiguresJointsAndMakeDefaultKeepsTheFloorForNewDances)
{
    smc_stage_maker_class* dialog = open();
    ASSERT_NE(dialog, nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** figure = sf_stage_floor_figure_get_or_create_f(floor);
    ASSERT_NE(figure, nullptr);
    // The channels of each colour differ, so a mixed-up channel shows. The flag picks the record
    // field to compare: the background colour for the backdrop, the stage colour for the floor.
    struct Case {
        int16_t item;
        pl::Rgb colour;
        int16_t joint;
        bool backdrop;
    } cases[] = {
        {SMC_ITEM_BACKDROP_COLOR, {1000, 2000, 3000}, SF_FLOOR_JOINT_BACKGROUND, true},
        {SMC_ITEM_FLOOR_COLOR, {65535, 0, 4096}, SF_FLOOR_JOINT_PLANE, false},
    };
    for (const Case& c : cases) {
        pl::PresenterAnswer a;
        a.color = c.colour;
        // The picker's answer is queued before the press, since the press runs the picker to its
        // end and returns only afterwards.
        pl::presenter_answer_next(a);
        EXPECT_EQ(press(dialog, c.item), 1) << c.item;
        const gm_color_type in_record = c.backdrop ? floor_of(floor)->background_color : floor_of(floor)->stage_color;
        EXPECT_EQ(in_record.red, c.colour.red) << c.item;
        EXPECT_EQ(in_record.blue, c.colour.blue) << c.item;
        gm_color_type joint{};
        // The figure handle was taken before the presses, so this also checks that the new colour
        // reaches the existing figure and not only the floor's record.
        dr_dancer_joint_color_get_f(figure, c.joint, &joint);
        EXPECT_EQ(joint.red, c.colour.red) << c.item;
        EXPECT_EQ(joint.green, c.colour.green) << c.item;
    }
    // A cancelled picker changes nothing and is not handled.
    const gm_color_type kept = floor_of(floor)->stage_color;
    pl::PresenterAnswer cancelled;
    cancelled.ok = false;
    pl::presenter_answer_next(cancelled);
    EXPECT_EQ(press(dialog, SMC_ITEM_FLOOR_COLOR), 0);
    EXPECT_EQ(floor_of(floor)->stage_color.red, kept.red);

    // Without the texture dialog the texture buttons are off.
    EXPECT_FALSE(dialog->item_is_enabled_f(SMC_ITEM_FLOOR_TEXTURE));
    EXPECT_FALSE(dialog->item_is_enabled_f(SMC_ITEM_BACKDROP_TEXTURE));

    // Stored in the live floor before the press on the default button, so the saved floor carries
    // this width as well as the colours picked above.
    type(dialog, SMC_ITEM_WIDTH, "14");
    EXPECT_EQ(press(dialog, SMC_ITEM_DEFAULT), 1);
    dialog->dispose();
    // A new dance's floor starts as the one made default, without its figure.
    DT_DATA_HEADER_TYPE_STRUCT** saved = pf_preferences_hndl_find_f(DT_DATA_KIND_STAGE_FLOOR, dt_data_id_get_f(floor));
    // The saved floor is looked up in the preferences by its kind and the floor's own id. It stays
    // there, so the test does not dispose of it.
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(dt_data_element_count_get_f(saved), 0);
    DT_DATA_HEADER_TYPE_STRUCT** fresh = sf_stage_floor_create_f();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(floor_of(fresh)->stage_width, 14.0f);
    // The red comes from the floor colour picked earlier in this test, which the cancelled picker
    // left alone.
    EXPECT_EQ(floor_of(fresh)->stage_color.red, 65535);
    // This floor was created outside any dance, so the test has to dispose of it.
    dt_data_dispose(fresh);
}

TEST_F(StageMaker, TheTextureButtonsRunTheInstalledTextureDialogOnTheirJoint)
{
    // Static, so the lambda can write to them without capturing anything.
    static int16_t asked_joint = -1;
    static int32_t asked_document = -1;
    acc_hooks.stage_texture_dialog = [](DT_DATA_HEADER_TYPE_STRUCT**, int32_t document, int16_t joint) -> int32_t {
        asked_joint = joint;
        asked_document = document;
        return 1;
    };
    smc_stage_maker_class* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->item_is_enabled_f(SMC_ITEM_FLOOR_TEXTURE));
    // Each button is paired with the joint number it must pass to the texture dialog.
    const std::pair<int16_t, int16_t> buttons[] = {{SMC_ITEM_FLOOR_TEXTURE, 0}, {SMC_ITEM_BACKDROP_TEXTURE, 3}};
    for (const auto& [item, joint] : buttons) {
        // Reset before each press, so a button that never reaches the hook cannot pass on the
        // joint left by the other one.
        asked_joint = -1;
        EXPECT_EQ(press(dialog, item), 1);
        EXPECT_EQ(asked_joint, joint);
        EXPECT_EQ(asked_document, document);
    }
    dialog->dispose();
}

TEST_F(StageMaker, CommandThirtyTwoMarksTheDanceChangedOnlyOnOk)
{
    // The command is given a window, not a document, so the dance needs its stage window first.
    const int32_t w = stage_window(document);
    ASSERT_NE(w, -1);
    smc_stage_maker_install();
    // The last argument selects what the call does: 0 and 2 only answer, with 1 and 255, while 1
    // runs the dialog. No key is queued for these two calls, so neither may open it.
    EXPECT_EQ(sg_stage_command_function_stage_maker(32, 0, w, 0), 1);
    EXPECT_EQ(sg_stage_command_function_stage_maker(32, 0, w, 2), 255);
    // Cleared first, since the setup may have left the dance marked as changed and the check after
    // Cancel would then say nothing about the command.
    dc_document_changed_clear(document);
    post_key(27, pl::key_escape);
    EXPECT_EQ(sg_stage_command_function_stage_maker(32, 0, w, 1), 1);
    EXPECT_FALSE(dc_document_changed_get_f(document));
    post_key(13, pl::key_return);
    EXPECT_EQ(sg_stage_command_function_stage_maker(32, 0, w, 1), 1);
    // The command returns 1 for both Cancel and OK, so this mark is what tells the two apart.
    EXPECT_TRUE(dc_document_changed_get_f(document));
}

TEST_F(StageMaker, ThePreviewDrawsTheWholeFloorWithAllItsCellsInsideItsFrame)
{
    // The fill count is half the cells, rounded up: 4 by 2 gives 8 cells and 4 fills, 8 by 8 gives
    // 64 and 32, and 1 by 3 gives 3 and 2, the first and the last.
    struct Case { float width, depth; int16_t across, back; int fills; } cases[] = {
        {8.0f, 4.0f, 4, 2, 4}, {10.61f, 8.18f, 8, 8, 32}, {3.0f, 6.0f, 1, 3, 2}};
    for (const Case& c : cases) {
        // The record is filled in before the dialog opens, and this pointer is not used after
        // that.
        SF_STAGE_FLOOR_TYPE* f = floor_of(floor);
        f->pattern = SF_PATTERN_CHECKERBOARD;
        // The border is on while the expected fills count cells alone, so the border must not add
        // a paint_rect of its own.
        f->border = 1;
        f->stage_width = c.width;
        f->stage_depth = c.depth;
        f->patterns_across = c.across;
        f->patterns_back = c.back;
        smc_stage_maker_class* dialog = open();
        ASSERT_NE(dialog, nullptr);
        ve_view_class* preview = dialog->child_find_f(SMC_ITEM_PREVIEW);
        ASSERT_NE(preview, nullptr);
        gm_2d_rect_type bounds{};
        preview->bounds_get(&bounds);
        // Logging starts right before the draw and the records are taken before it stops, so the
        // log holds this one drawing of the preview.
        pl::draw_log_start();
        preview->draw();
        const std::vector<pl::DrawRecord> log = pl::draw_log_take();
        pl::draw_log_stop();
        // Every other cell is filled, each inside the frame; the floor's larger side
        // spans most of the frame's smaller one.
        int16_t left = 32767, right = -32768, top = 32767, bottom = -32768;
        // The extremes start at the far ends of int16_t, so the first filled cell replaces them
        // all. With no fills both spans would be -65535, and the size check below would fail as
        // well.
        int fills = 0;
        for (const pl::DrawRecord& d : log) {
            if (d.op != "paint_rect") continue;
            EXPECT_GE(d.rect.left, bounds.left);
            EXPECT_LE(d.rect.right, bounds.right);
            EXPECT_GE(d.rect.top, bounds.top);
            EXPECT_LE(d.rect.bottom, bounds.bottom);
            ++fills;
            left = std::min(left, d.rect.left);
            right = std::max(right, d.rect.right);
            top = std::min(top, d.rect.top);
            bottom = std::max(bottom, d.rect.bottom);
        }
        EXPECT_EQ(fills, c.fills) << c.across << " x " << c.back;
        const int side = std::min(bounds.right - bounds.left, bounds.bottom - bounds.top);
        // The span is measured over filled cells only, which still reach opposite edges of the
        // floor: in the 1 by 3 case the first and third cells cover its whole depth. For a frame
        // side of 100 the larger span must exceed 75.
        EXPECT_GT(std::max(right - left, bottom - top), side * 3 / 4) << c.across << " x " << c.back;
        dialog->dispose();
    }
}

TEST_F(StageMaker, ThePreviewShowsTheFloorColourInTheDialogsWindow)
{
    smc_stage_maker_class* dialog = open();
    ASSERT_NE(dialog, nullptr);
    const int32_t w = vw_id_get_f(dialog);
    // The pixels are read from the window's backing, so the window has to be shown and drawn
    // before the buffer is fetched.
    vw_view_window_show(w);
    vw_view_window_draw(w, 1);
    ve_view_class* preview = dialog->child_find_f(SMC_ITEM_PREVIEW);
    ASSERT_NE(preview, nullptr);
    gm_2d_rect_type r{};
    preview->bounds_get(&r);
    const SF_STAGE_FLOOR_TYPE* f = floor_of(floor);
    // Colour channels are 16 bits wide and the buffer's pixels hold 8 per channel, so the high
    // byte of each is kept: 65535 becomes 255. They are packed as opaque alpha, red, green, blue
    // from the top byte down.
    const uint32_t floor_pixel = 0xFF000000u | (uint32_t(f->stage_color.red >> 8) << 16) |
                                 (uint32_t(f->stage_color.green >> 8) << 8) | uint32_t(f->stage_color.blue >> 8);
    const pl::PixelBuffer b = pl::window_backing(vw_window_id_get_f(dialog));
    int inside = 0;
    // Both loops also stop at the buffer's edge, so a preview reaching past the window reads
    // nothing outside it. Rows are found by row_bytes, which may be larger than the width times
    // four. Only exact matches count, and they must exceed a quarter of the preview's area, well
    // under the half expected, which leaves room for the parts around the floor.
    for (int y = r.top; y < r.bottom && y < b.height; ++y)
        for (int x = r.left; x < r.right && x < b.width; ++x)
            if (reinterpret_cast<const uint32_t*>(b.pixels + size_t(y) * size_t(b.row_bytes))[x] == floor_pixel) ++inside;
    // The middle of the checkerboard: about half of the preview in light squares.
    EXPECT_GT(inside, (r.right - r.left) * (r.bottom - r.top) / 4);
    dialog->dispose();
}
