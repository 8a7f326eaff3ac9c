// The paste-special dialog over a destination dance of two dancers and a source dance of
// two: its items show and store the paste parameters, the enabling follows the channel
// boxes, the joint view and the group menu follow each other, and the preview pastes
// into the destination until Cancel takes it back.
#include <cstdio>
#include <string>
#include <vector>

#include "dr_dancer.h"
#include "dtu_undo.h"
#include "jsv_joint_selection_view.h"
#include "pmc_popup_menu.h"
#include "psd_paste_special_dialog.h"
#include "psp_paste_params.h"
#include "scene_dialog_fixture.h"
#include "sk_skeleton.h"
#include "tev_text_edit_view.h"

namespace {

// Fixture for a paste between two dances: the destination document and its selection come from the
// base class, while the source dance, its selection and the parameter directory are made here. A
// test changes the parameters through params(), opens the dialog on them, drives it with click()
// and joints_pick(), and disposes the dialog itself.
class PasteSpecialDialog : public SceneDialogTest {
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base SetUp only returns from that function, so the failure has to
        // be asked for here, or the rest would build on a half-made scene.
        SceneDialogTest::SetUp();
        if (HasFatalFailure()) return;
        psp_paste_params_types_register();
        source = dance(2, 10);
        for (int32_t d = 0; d < 2; ++d) {
            DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(source, d);
            // The x of each key is 7 plus its frame, so frame 4 lies at x = 11, the number the
            // preview test looks for. The height of 1.5 differs from the 0.5 that test expects in
            // the destination, so a pasted height can be told from an untouched one.
            for (int32_t f : {0, 4, 10}) {
                dn_test::put_location(dancer, f, 7.0f + float(f), -3.0f - float(d));
                dn_test::put_height(dancer, f, 1.5f);
            }
        }
        // Scaling by figure size needs the dancers' heights.
        for (int32_t doc : {document, source})
            for (int32_t d = 0; d < 2; ++d) dr_dancer_height_set(dn_dancer_hndl_indexed_get_f(doc, d), 1.7f);
        // Both source dancers are selected from 0 to 11; the end is exclusive, so this takes in
        // frames 0 to 10 and the last key at 10.
        source_selection = dn_dance_selection_create_f();
        for (int32_t d = 0; d < 2; ++d)
            ASSERT_FALSE(dn_dance_selection_insert_e(
                source_selection, dt_data_id_get_f(dn_dancer_hndl_indexed_get_f(source, d)), 0, 11));
        parameters = create_paste_params_dir();
        ASSERT_NE(parameters, nullptr);
    }
    // Windows go first, because an open dialog was built on the parameters and selections disposed
    // after it. Going through every window slot also closes a dialog that a failed ASSERT left
    // open before its dispose call. The null checks cover a SetUp that stopped early.
    void TearDown() override
    {
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        if (parameters) dt_data_dispose(parameters);
        if (source_selection) dn_dance_selection_dispose(source_selection);
        SceneDialogTest::TearDown();
    }
    // Opens the dialog on the current parameters, so a test must change them before this call to
    // see them in the items. The checks are EXPECTs since ASSERT cannot be used in a function that
    // returns a value; the dialog is therefore returned even when its init failed. The caller
    // disposes it.
    psd_paste_special_dialog_class* open_paste_special()
    {
        auto* dialog = new psd_paste_special_dialog_class(document, selection, source, source_selection,
                                                          dn_dance_data_hndl_get_f(source));
        EXPECT_NE(dialog->paste_special_dialog_init_e(parameters), -1);
        EXPECT_FALSE(em_error_occurred_f());
        return dialog;
    }
    // Gives the record inside the directory, not a copy: writes reach the next dialog opened, and
    // reads after item_values_store_f see what the dialog stored.
    PSP_PASTE_PARAM_TYPE_STRUCT& params() { return **psp_paste_params_get_f(parameters); }
    // The user's click: the box's value changes, then the dialog hears of it.
    static void click(psd_paste_special_dialog_class* dialog, int16_t item, int32_t value)
    {
        dialog->item_value_set_e(item, value);
        dialog->childs_message_f(dialog->child_find_f(item), 0, 0);
    }
    static void choose(psd_paste_special_dialog_class* dialog, int16_t item, int32_t row) { click(dialog, item, row); }
    // An item that is not found fails the test as well as answering false, so a wrong item number
    // cannot pass for a disabled item.
    static bool enabled(psd_paste_special_dialog_class* dialog, int16_t item)
    {
        ve_view_class* view = dialog->child_find_f(item);
        EXPECT_NE(view, nullptr) << item;
        return view && view->enable_get_f();
    }
    // Shown in the dialog (which itself stays hidden while tests drive it).
    static bool visible(psd_paste_special_dialog_class* dialog, int16_t item)
    {
        // Here a missing item simply counts as not visible, with no failure of its own.
        ve_view_class* view = dialog->child_find_f(item);
        return view && view->visable_get_f();
    }
    // The joint view's selection made by hand: every joint, less the root when asked.
    static void joints_pick(psd_paste_special_dialog_class* dialog, bool with_root)
    {
        // The selection is made for the source's skeleton, as the joints to paste are those of the
        // source figure.
        jsv_joint_selection_view* view = dialog->joint_view_get_f();
        JTS_JOINTS_SELECTION_TYPE_STRUCT** picked = jts_joint_selection_create_f(dialog->source_skeleton_get_f());
        ASSERT_NE(picked, nullptr);
        jts_joints_selection_set_all(picked, 1);
        if (!with_root) jts_joint_selection_set(picked, sk_skeleton_root_joint_get_f(dialog->source_skeleton_get_f()), 0);
        view->joints_selection_set_e(picked);
        // Setting the view's selection from code is followed by the message a hand-made change
        // would bring, just as click() does for boxes; the dialog's reactions to the choice are
        // tested through this call.
        dialog->childs_selection_changed(view, view, 0);
        jts_joint_selection_dispose(picked);
    }

    // These start out empty so that TearDown can tell what SetUp managed to create.
    int32_t source = -1;
    DS_DANCE_SELECTION_TYPE_STRUCT** source_selection = nullptr;
    psp_paste_param_dir_type** parameters = nullptr;
};

}  // namespace

TEST_F(PasteSpecialDialog, ItemsShowTheParametersAndStoreThemBack)
{
    // The reference is kept through the whole test: it sets the record before the dialog opens and
    // reads it again after the store.
    PSP_PASTE_PARAM_TYPE_STRUCT& p = params();
    p.notes = 0;
    p.facing_mode = PSP_FACING_MODE_USE_PATH_DIRECTION;
    p.location_absolute = 1;
    p.adjust_clipboard = 0;
    p.scale_x_kind = p.scale_z_kind = PSP_SCALE_BY_FACTOR;
    p.scale_x = p.scale_z = 2.5f;
    p.scale_y_kind = PSP_SCALE_NONE;
    p.always_show_joint_maps = 1;
    // Snap is set in the channel array rather than in the record, so the dialog has to draw its
    // items from both places.
    ASSERT_FALSE(ac_data_active_set_e(psp_data_active_array_get_f(parameters), PSP_DATA_KIND_SNAP, 0));
    psd_paste_special_dialog_class* dialog = open_paste_special();
    // Values that follow from others are listed too: adjust clipboard at 0 must show the
    // destination button at 1, and the all box must be 0 because notes and snap are off.
    struct Shown {
        int16_t item;
        int32_t value;
    } shown[] = {{PSD_ITEM_NOTES, 0},          {PSD_ITEM_FACING, 1},
                 {PSD_ITEM_FACING_MODE, 2},    {PSD_ITEM_LOCATION_ABSOLUTE, 1},
                 {PSD_ITEM_ADJUST_CLIPBOARD, 0}, {PSD_ITEM_ADJUST_DESTINATION, 1},
                 {PSD_ITEM_SCALE_XZ_KIND, 1},  {PSD_ITEM_SCALE_Y_KIND, 2},
                 {PSD_ITEM_SNAP, 0},           {PSD_ITEM_ALWAYS_SHOW_JOINT_MAPS, 1},
                 {PSD_ITEM_ALL_CHANNELS, 0}};
    for (const Shown& s : shown) EXPECT_EQ(dialog->item_value_get_f(s.item), s.value) << "item " << s.item;
    float factor = 0;
    ASSERT_TRUE(dialog->item_float_get_f(PSD_ITEM_SCALE_XZ, &factor));
    EXPECT_FLOAT_EQ(factor, 2.5f);
    EXPECT_TRUE(visible(dialog, PSD_ITEM_SCALE_XZ));
    EXPECT_FALSE(visible(dialog, PSD_ITEM_SCALE_Y));

    // Changed items go back into the record and the channel array.
    click(dialog, PSD_ITEM_ALTITUDE, 0);
    click(dialog, PSD_ITEM_SNAP, 1);
    click(dialog, PSD_ITEM_ADJUST_CLIPBOARD, 1);
    // The cast checks that the item really is a text field. The text is set without any message to
    // the dialog, so the 0.75 found in the record below was read from the field during the store.
    auto* field = dynamic_cast<tev_text_edit_view*>(dialog->child_find_f(PSD_ITEM_SCALE_XZ));
    ASSERT_NE(field, nullptr);
    char text[] = "0.75";
    field->string_set_e(text);
    ASSERT_TRUE(dialog->item_values_store_f());
    EXPECT_EQ(p.altitude, 0);
    EXPECT_EQ(p.adjust_clipboard, 1);
    EXPECT_FLOAT_EQ(p.scale_x, 0.75f);
    EXPECT_FLOAT_EQ(p.scale_z, 0.75f) << "x and z are one horizontal setting";
    EXPECT_EQ(p.scale_z_kind, PSP_SCALE_BY_FACTOR);
    EXPECT_EQ(p.facing_mode, PSP_FACING_MODE_USE_PATH_DIRECTION);
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = psp_data_active_array_get_f(parameters);
    // One box feeds two places: altitude unticked clears both the record's altitude flag and the
    // heights channel. Notes were turned off in the record alone, so the zero in the array shows
    // that the store carries the box there as well.
    EXPECT_EQ(ac_data_active_get_f(active, KY_DATA_KIND_HEIGHTS), 0);
    EXPECT_EQ(ac_data_active_get_f(active, DT_DATA_KIND_DANCER_NOTES), 0);
    EXPECT_EQ(ac_data_active_get_f(active, KY_DATA_KIND_LOCATIONS), 1);
    EXPECT_EQ(ac_data_active_get_f(active, PSP_DATA_KIND_SNAP), 1);
    dialog->dispose();
}

TEST_F(PasteSpecialDialog, UntickingEveryChannelDisablesOkAndTheAllBoxTicksThemAgain)
{
    psd_paste_special_dialog_class* dialog = open_paste_special();
    EXPECT_EQ(dialog->item_value_get_f(PSD_ITEM_ALL_CHANNELS), 1);
    const int16_t channels[] = {PSD_ITEM_NOTES, PSD_ITEM_FACING, PSD_ITEM_LOCATION, PSD_ITEM_ALTITUDE, PSD_ITEM_SHAPE};
    // OK is checked before each click, so the last pass sees it still enabled with shape as the
    // one box of the list left ticked. The all box must drop at the first untick and stay down.
    for (int16_t item : channels) {
        EXPECT_TRUE(enabled(dialog, PSD_ITEM_OK)) << "before unticking " << item;
        click(dialog, item, 0);
        EXPECT_EQ(dialog->item_value_get_f(PSD_ITEM_ALL_CHANNELS), 0) << item;
    }
    EXPECT_FALSE(enabled(dialog, PSD_ITEM_OK));
    click(dialog, PSD_ITEM_ALL_CHANNELS, 1);
    for (int16_t item : channels) EXPECT_EQ(dialog->item_value_get_f(item), 1) << item;
    EXPECT_TRUE(enabled(dialog, PSD_ITEM_OK));
    EXPECT_EQ(dialog->item_value_get_f(PSD_ITEM_ALL_CHANNELS), 1);
    dialog->dispose();
}

TEST_F(PasteSpecialDialog, EnablingFollowsTheChannelAndTimingBoxes)
{
    psd_paste_special_dialog_class* dialog = open_paste_special();
    // The rows run in order on one dialog and their effects add up, so moving a row changes what
    // the later ones mean. Item 16, for example, stays enabled with height off while location is
    // on, and is disabled once location is off too; item 15 likewise outlasts location and goes
    // with facing.
    struct Case {
        const char* label;
        int16_t item;
        int32_t value;
        std::vector<int16_t> on, off;
    } cases[] = {
        {"height off", PSD_ITEM_ALTITUDE, 0, {9, 16}, {12, 13, 14}},
        {"location off", PSD_ITEM_LOCATION, 0, {15}, {9, 10, 11, 16}},
        {"facing off", PSD_ITEM_FACING, 0, {17}, {15}},
        {"selected joints only", PSD_ITEM_SELECTED_JOINTS_ONLY, 1, {21, 27}, {}},
        {"shape off", PSD_ITEM_SHAPE, 0, {}, {17}},
        {"timing off", PSD_ITEM_ADJUST_TIMING, 0, {}, {19, 20}},
        {"timing on", PSD_ITEM_ADJUST_TIMING, 1, {19, 20}, {}},
        {"all on", PSD_ITEM_ALL_CHANNELS, 1, {9, 10, 12, 13, 15, 16, 17}, {}},
    };
    for (const Case& c : cases) {
        click(dialog, c.item, c.value);
        for (int16_t item : c.on) EXPECT_TRUE(enabled(dialog, item)) << c.label << " item " << item;
        for (int16_t item : c.off) EXPECT_FALSE(enabled(dialog, item)) << c.label << " item " << item;
    }
    // The radio pair answers as one.
    click(dialog, PSD_ITEM_ADJUST_DESTINATION, 1);
    EXPECT_EQ(dialog->item_value_get_f(PSD_ITEM_ADJUST_CLIPBOARD), 0);
    click(dialog, PSD_ITEM_ADJUST_CLIPBOARD, 1);
    EXPECT_EQ(dialog->item_value_get_f(PSD_ITEM_ADJUST_DESTINATION), 0);
    dialog->dispose();
}

TEST_F(PasteSpecialDialog, TheFactorKindShowsAndFocusesItsField)
{
    psd_paste_special_dialog_class* dialog = open_paste_special();
    // The rows share one dialog. Each hidden case comes after a row that showed the same field or
    // left it hidden, so the NONE row after BY_FACTOR tests a real hiding and not the opening
    // state.
    struct Case {
        int16_t menu, field;
        int32_t kind;
        bool shown;
    } cases[] = {
        {PSD_ITEM_SCALE_Y_KIND, PSD_ITEM_SCALE_Y, PSP_SCALE_BY_FACTOR, true},
        {PSD_ITEM_SCALE_Y_KIND, PSD_ITEM_SCALE_Y, PSP_SCALE_NONE, false},
        {PSD_ITEM_SCALE_Y_KIND, PSD_ITEM_SCALE_Y, PSP_SCALE_BY_SIZE, false},
        {PSD_ITEM_SCALE_XZ_KIND, PSD_ITEM_SCALE_XZ, PSP_SCALE_BY_FACTOR, true},
        {PSD_ITEM_SCALE_XZ_KIND, PSD_ITEM_SCALE_XZ, PSP_SCALE_BY_SIZE, false},
    };
    for (const Case& c : cases) {
        choose(dialog, c.menu, c.kind);
        EXPECT_EQ(visible(dialog, c.field), c.shown) << "menu " << c.menu << " kind " << c.kind;
        if (c.shown) EXPECT_EQ(dialog->keyboard_child_get_f(), dialog->child_find_f(c.field)) << c.field;
    }
    dialog->dispose();
}

TEST_F(PasteSpecialDialog, AnUnreadableFactorRefusesOkAndThePreview)
{
    // The factor kind is set before opening so that the height factor is in use; height is ticked
    // as well until the end of the test.
    params().scale_y_kind = PSP_SCALE_BY_FACTOR;
    psd_paste_special_dialog_class* dialog = open_paste_special();
    const std::string before = image();
    auto* field = dynamic_cast<tev_text_edit_view*>(dialog->child_find_f(PSD_ITEM_SCALE_Y));
    ASSERT_NE(field, nullptr);
    // 1000 and 0.001 are proper numbers, yet they are refused for being out of range, in the same
    // way as text that is no number or is empty.
    struct Case {
        const char* text;
        bool readable;
    } cases[] = {{"abc", false}, {"", false}, {"1000", false}, {"0.001", false}, {"1.5", true}};
    for (const Case& c : cases) {
        char text[32] = {};
        std::snprintf(text, sizeof text, "%s", c.text);
        field->string_set_e(text);
        EXPECT_EQ(dialog->item_values_store_f(), c.readable) << '"' << c.text << '"';
    }
    // Height unticked: the factor is not read, so it does not stand in the way.
    char text[] = "abc";
    field->string_set_e(text);
    EXPECT_FALSE(preview(dialog));
    EXPECT_EQ(image(), before) << "a refused preview pastes nothing";
    EXPECT_FALSE(press(dialog, PSD_ITEM_OK));
    click(dialog, PSD_ITEM_ALTITUDE, 0);
    EXPECT_TRUE(dialog->item_values_store_f());
    dialog->dispose();
}

TEST_F(PasteSpecialDialog, DeselectingTheRootClearsThePlacementChannels)
{
    psd_paste_special_dialog_class* dialog = open_paste_special();
    ASSERT_NE(dialog->joint_view_get_f(), nullptr);
    const int16_t placement[] = {PSD_ITEM_FACING, PSD_ITEM_LOCATION, PSD_ITEM_ALTITUDE};
    // Without selected joints only, the view's choice leaves the channels alone.
    joints_pick(dialog, false);
    for (int16_t item : placement) EXPECT_EQ(dialog->item_value_get_f(item), 1) << item;
    // The root was already left out by the pick above, so ticking the box must apply the choice
    // made earlier and not wait for the next change in the view.
    click(dialog, PSD_ITEM_SELECTED_JOINTS_ONLY, 1);
    EXPECT_FALSE(dialog->root_joint_is_selected());
    for (int16_t item : placement) EXPECT_EQ(dialog->item_value_get_f(item), 0) << item;
    // The link works both ways: bringing the root back ticks the three placement channels again,
    // and dropping it clears them once more.
    joints_pick(dialog, true);
    for (int16_t item : placement) EXPECT_EQ(dialog->item_value_get_f(item), 1) << item;
    joints_pick(dialog, false);
    for (int16_t item : placement) EXPECT_EQ(dialog->item_value_get_f(item), 0) << item;
    // The joints chosen are kept in the directory.
    ASSERT_TRUE(dialog->item_values_store_f());
    // The directory hands out its joint selection as a general data handle, hence the cast. The
    // handle still belongs to the directory, so the test does not dispose it.
    auto** kept = reinterpret_cast<JTS_JOINTS_SELECTION_TYPE_STRUCT**>(psp_joints_selection_get_f(parameters));
    ASSERT_NE(kept, nullptr);
    // The last pick was every joint but the root, which gives the joint count less one.
    EXPECT_EQ(jts_joints_selected_count_get_f(kept), skj_joint_count_get_f(dialog->source_skeleton_get_f()) - 1);
    dialog->dispose();
}

TEST_F(PasteSpecialDialog, GroupsAreStoredAsRowLessOneAndJointsByHandResetTheMenu)
{
    psd_paste_special_dialog_class* dialog = open_paste_special();
    cmb_combo_box_class* menu = dialog->group_menu_get_f();
    ASSERT_NE(menu, nullptr);
    // The extra row is row 0, which stands for no group.
    EXPECT_EQ(menu->row_count_get_f(), 1 + grs_group_selection_count_get_f());
    struct Case {
        int32_t row;
        uint8_t stored;
    } cases[] = {{0, 255}, {1, 0}, {4, 3}, {12, 11}};
    // The stored byte is the row less one: row 4 gives 3, and row 0 gives -1, which in a byte is
    // 255, the value of PSP_NO_GROUP. The menu is set without telling the dialog, so the store
    // must read the menu itself; item_values_set_e then has to turn the byte back into the same
    // row.
    for (const Case& c : cases) {
        menu->value_set(c.row);
        ASSERT_TRUE(dialog->item_values_store_f());
        EXPECT_EQ(params().group_selection, c.stored) << "row " << c.row;
        dialog->item_values_set_e();
        EXPECT_EQ(menu->value_get_f(), c.row) << "group " << int(c.stored);
    }
    // The menu stands at row 12 after the loop, so its return to 0 is a real change brought about
    // by the joint pick.
    joints_pick(dialog, true);
    EXPECT_EQ(menu->value_get_f(), 0);
    ASSERT_TRUE(dialog->item_values_store_f());
    EXPECT_EQ(params().group_selection, PSP_NO_GROUP);
    dialog->dispose();
}

TEST_F(PasteSpecialDialog, AJointSelectionOfAnotherFigureIsNotShown)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(dn_dancer_hndl_indexed_get_f(source, 0));
    ASSERT_NE(skeleton, nullptr);
    const int32_t joints = skj_joint_count_get_f(skeleton);
    // A stored selection is matched to the figure by its number of entries, so the cases take the
    // exact count, one too long and one too short.
    struct Case {
        int32_t count;
        bool shown;
    } cases[] = {{joints, true}, {joints + 2, false}, {joints - 1, false}};
    for (const Case& c : cases) {
        // The selection stored by the previous case is removed first, so the directory never holds
        // two and the dialog cannot find the old one.
        if (DT_DATA_HEADER_TYPE_STRUCT** old = psp_joints_selection_get_f(parameters))
            dt_data_element_data_hndl_delete(parameters, old);
        JTS_JOINTS_SELECTION_TYPE_STRUCT** stored = jts_joint_selection_create_f(skeleton);
        ASSERT_NE(stored, nullptr);
        // The count is changed first; then the entries are cleared and joint 1 alone is set. That
        // single joint is the mark by which the stored selection is recognised in the view.
        ASSERT_FALSE(dt_data_element_count_set_e(stored, c.count));
        jts_joints_selection_set_all(stored, 0);
        jts_joint_selection_set(stored, 1, 1);
        ASSERT_FALSE(dt_data_element_hndl_insert_e(parameters, stored, -1));
        psd_paste_special_dialog_class* dialog = open_paste_special();
        JTS_JOINTS_SELECTION_TYPE_STRUCT** shown = dialog->joint_view_get_f()->joints_selection_get_f();
        // A view with no selection at all counts as not shown; the null test must come first, as
        // the other two read the selection.
        const bool one = shown && jts_joints_selected_count_get_f(shown) == 1 && jts_joint_selection_get_f(shown, 1);
        EXPECT_EQ(one, c.shown) << "count " << c.count;
        dialog->dispose();
    }
}

TEST_F(PasteSpecialDialog, ThePreviewPastesIntoTheDestinationUntilCancel)
{
    // Only the first dancer's frames 0 to 10 take the source's motion.
    dn_dance_selection_dispose(selection);
    // The member itself is replaced, since open_paste_special() passes it to the dialog as the
    // destination.
    selection = dn_dance_selection_create_f();
    ASSERT_FALSE(dn_dance_selection_insert_e(selection, dt_data_id_get_f(dn_dancer_hndl_indexed_get_f(document, 0)),
                                             0, 11));
    params().location_absolute = 1;
    const std::string before = image();
    // The source is recorded as well, because adjusting the clipboard to the destination must not
    // alter the source dance.
    const std::string source_before = dn_test::live_image(dn_dancer_hndl_indexed_get_f(source, 0));
    psd_paste_special_dialog_class* dialog = open_paste_special();
    ASSERT_TRUE(preview(dialog));
    EXPECT_NE(image(), before);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, 0);
    // The source's key at frame 4 has x = 7 + 4 = 11, and with absolute locations that number must
    // arrive unshifted.
    EXPECT_NEAR(dn_test::location_at(dancer, 4)[0], 11.0f, 1e-4f) << "absolute locations come as they are";
    EXPECT_EQ(dn_test::live_image(dn_dancer_hndl_indexed_get_f(source, 0)), source_before)
        << "the source is left as it was";
    DS_DANCE_SELECTION_TYPE_STRUCT** shown = dialog->preview_selection_get_f();
    ASSERT_NE(shown, nullptr);
    // The source selection has two dancers but the destination only one, so the preview covers one
    // dancer, over the same 0 to 11 span.
    EXPECT_EQ(dn_dance_selection_count_get_f(shown), 1);
    EXPECT_EQ(dn_dance_selection_start_get_f(shown), 0);
    EXPECT_EQ(dn_dance_selection_end_get_f(shown), 11);
    // Another preview replaces the first: heights off leaves the destination's heights.
    click(dialog, PSD_ITEM_ALTITUDE, 0);
    // The first preview ran with height ticked and the source's heights are 1.5, so finding 0.5
    // now means that the first trial was taken back before the second was made.
    ASSERT_TRUE(preview(dialog));
    EXPECT_NEAR(dn_test::payload_at<float>(dn_test::keys_of(dancer, KY_DATA_KIND_HEIGHTS), 5), 0.5f, 1e-4f);
    // Cancel has to undo the second trial too, which brings back the image taken before the dialog
    // was opened.
    EXPECT_TRUE(press(dialog, PSD_ITEM_CANCEL));
    EXPECT_EQ(image(), before);
    dialog->dispose();
}

TEST_F(PasteSpecialDialog, WithoutADirectoryThereIsNoDialog)
{
    // The null argument is the parameter directory. do_f must answer false and leave no
    // paste-special window behind, which the search for its window kind confirms with -1.
    EXPECT_FALSE(psd_paste_special_dialog_class::do_f(document, selection, source, source_selection, nullptr,
                                                      dn_dance_data_hndl_get_f(source)));
    EXPECT_EQ(vw_view_window_find_f(-1, PSD_WINDOW_KIND, -2, 1), -1);
}
