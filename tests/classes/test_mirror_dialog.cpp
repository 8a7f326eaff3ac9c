// The mirror dialog over a small dance: its items show and store the mirror settings,
// the enabling follows the check boxes, the around-kind menus fill the float fields, the
// group menu and the joint view's selection follow each other, and command 35 runs the
// dialog and then mirrors once as one undoable edit (Cancel changes nothing).
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cm_command_mgr.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "hms_human_skeleton.h"
#include "sdc_skeleton_document.h"
#include "tv_test_support.h"
#include "de_dance_edit.h"
#include "drf_dancer_frame.h"
#include "dw_dance_window.h"
#include "jsv_joint_selection_view.h"
#include "mrd_mirror_dialog.h"
#include "pf_preferences.h"
#include "pmc_popup_menu.h"
#include "scene_dialog_fixture.h"
#include "sk_skeleton.h"
#include "tev_text_edit_view.h"

namespace {

class MirrorDialog : public SceneDialogTest {
protected:
    // Joint groups are found through the reference figure.
    void SetUp() override
    {
        SceneDialogTest::SetUp();
        if (HasFatalFailure()) return;
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        sdc_skeleton_document_kind_install();
        // The environment is set before the reference figure is first asked for, since the lookup
        // depends on it. The final 1 replaces a value that is already set, and the data directory
        // points to a temporary place so that the user's own files play no part.
        setenv("TERVALY_FIGURES_DIR", TV_TEST_FIGURES_DIR, 1);
        setenv("XDG_DATA_HOME", (tv_test_temp_dir() + "/data").c_str(), 1);
        ASSERT_NE(hms_human_skeleton_get_f(), nullptr);
    }
    void TearDown() override
    {
        // The fixture is taken down first, while both variables still hold, and they are removed
        // afterwards so that later tests do not inherit them.
        SceneDialogTest::TearDown();
        unsetenv("TERVALY_FIGURES_DIR");
        unsetenv("XDG_DATA_HOME");
    }
    // The caller owns the dialog and ends it with dispose(). The checks inside are EXPECT and not
    // ASSERT because an ASSERT returns without a value and so cannot stand in a function that
    // returns a pointer.
    mrd_mirror_dialog_class* open_mirror(int32_t frame = 0)
    {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, 0);
        auto* dialog = new mrd_mirror_dialog_class(document, dancer, selection, settings, frame);
        EXPECT_NE(dialog->mirror_dialog_init_e(), -1);
        EXPECT_FALSE(em_error_occurred_f());
        return dialog;
    }
    // A missing item fails the test with its number and then counts as disabled, so the null
    // pointer is never followed.
    static bool enabled(mrd_mirror_dialog_class* dialog, int16_t item)
    {
        ve_view_class* view = dialog->child_find_f(item);
        EXPECT_NE(view, nullptr) << item;
        return view && view->enable_get_f();
    }
    std::string settings_image()
    {
        return std::string(reinterpret_cast<const char*>(*mir_mirror_info_hndl_get_f(settings)),
                           sizeof(MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT));
    }
};

}  // namespace

TEST_F(MirrorDialog, ItemsShowTheSettingsAndStoreThemBack)
{
    MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT& s = info();
    s.mirror_location[0] = 1;
    s.mirror_location[1] = 0;
    s.mirror_location[2] = 1;
    s.around_kind[0] = MIR_AROUND_START;
    s.around_kind[1] = MIR_AROUND_OTHER;
    s.around_kind[2] = MIR_AROUND_END;
    s.around[0] = 1.25f;
    s.around[1] = -2.5f;
    s.around[2] = 0.125f;
    s.mirror_facing = 0;
    s.mirror_snap = 1;
    s.mirror_joints = 1;
    s.selected_joints_only = 1;
    s.group_selection = 3;
    // This is a copy by value: s refers to the record itself, which is wiped further down, and so
    // could not serve as the expected result.
    const MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT kept = s;
    mrd_mirror_dialog_class* dialog = open_mirror();
    EXPECT_EQ(dialog->item_value_get_f(MRD_ITEM_LOCATION_X), 1);
    EXPECT_EQ(dialog->item_value_get_f(MRD_ITEM_HEIGHT), 0);
    EXPECT_EQ(dialog->item_value_get_f(MRD_ITEM_KIND_HEIGHT), MIR_AROUND_OTHER);
    EXPECT_EQ(dialog->item_value_get_f(MRD_ITEM_FACING), 0);
    // The menu is one row ahead of the stored group, because row 0 stands for no group. Group 3 is
    // therefore shown on row 4.
    EXPECT_EQ(dialog->group_menu_get_f()->value_get_f(), 4);
    float around = 0;
    ASSERT_TRUE(dialog->item_float_get_f(MRD_ITEM_AROUND_HEIGHT, &around));
    EXPECT_FLOAT_EQ(around, -2.5f);
    // Wipe the record; storing the items writes every field back.
    MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT& r = info();
    std::memset(r.mirror_location, 0, sizeof r.mirror_location);
    r.around[0] = r.around[1] = r.around[2] = 0;
    r.around_kind[0] = r.around_kind[1] = r.around_kind[2] = 0;
    // The wiped values are chosen to differ from the stored ones, so facing goes to 1 where the
    // others go to 0. A field that was not written back would otherwise go unnoticed.
    r.mirror_facing = 1;
    r.mirror_snap = r.mirror_joints = r.selected_joints_only = 0;
    r.group_selection = char(255);
    ASSERT_TRUE(dialog->item_values_store_f());
    const MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT& back = info();
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(back.mirror_location[a], kept.mirror_location[a]) << a;
        EXPECT_EQ(back.around_kind[a], kept.around_kind[a]) << a;
        EXPECT_FLOAT_EQ(back.around[a], kept.around[a]) << a;
    }
    EXPECT_EQ(back.mirror_facing, 0);
    EXPECT_EQ(back.mirror_snap, 1);
    EXPECT_EQ(back.mirror_joints, 1);
    EXPECT_EQ(back.selected_joints_only, 1);
    // The field is a char, which may be signed. The cast makes group numbers compare as 0 to 255,
    // so that 255 does not read as -1.
    EXPECT_EQ(uint8_t(back.group_selection), 3);
    dialog->dispose();
}

TEST_F(MirrorDialog, EnablingFollowsTheCheckBoxes)
{
    // New settings: no location axis, facing, snaps and joints on, not selected only.
    mrd_mirror_dialog_class* dialog = open_mirror();
    EXPECT_EQ(dialog->group_menu_get_f()->value_get_f(), 0);
    // The cases run in order on one dialog, and each starts from the values the previous one left.
    // That is why "height" first turns item 3 off again. Items 3, 7 and 11 each govern the group
    // of items that follows them, 17 governs 18, and 19 and 20 need both 17 and 18.
    struct Case {
        const char* label;
        std::vector<std::pair<int16_t, int32_t>> values;
        std::vector<int16_t> on, off;
    } cases[] = {
        {"new settings", {}, {1, 17, 18}, {4, 5, 6, 1006, 8, 9, 10, 1010, 12, 13, 14, 1014, 19, 20}},
        {"x", {{3, 1}}, {4, 5, 6, 1006}, {8, 9, 10, 12, 13, 14}},
        {"height", {{3, 0}, {11, 1}}, {12, 13, 14, 1014}, {4, 5, 6, 8, 9, 10}},
        {"z", {{11, 0}, {7, 1}}, {8, 9, 10, 1010}, {4, 5, 6, 12, 13, 14}},
        {"selected joints only", {{18, 1}}, {18, 19, 20}, {}},
        {"joints off", {{17, 0}}, {}, {18, 19, 20}},
        {"joints on again", {{17, 1}}, {18, 19, 20}, {}},
    };
    // "Joints on again" sets only item 17, yet 19 and 20 come back: item 18 was disabled in
    // between but kept its value 1.
    for (const Case& c : cases) {
        for (const auto& [item, value] : c.values) dialog->item_value_set_e(item, value);
        // The values are set from code and not by a click, so the enabling is brought up to date
        // explicitly before it is checked.
        dialog->items_enable_handle();
        for (int16_t item : c.on) EXPECT_TRUE(enabled(dialog, item)) << c.label << " item " << item;
        for (int16_t item : c.off) EXPECT_FALSE(enabled(dialog, item)) << c.label << " item " << item;
    }
    // A float field without a number disables OK until it holds one again.
    auto* field = dynamic_cast<tev_text_edit_view*>(dialog->child_find_f(MRD_ITEM_AROUND_Z));
    ASSERT_NE(field, nullptr);
    char text[] = "abc";
    field->string_set_e(text);
    dialog->items_enable_handle();
    EXPECT_FALSE(enabled(dialog, MRD_ITEM_OK));
    // Storing refuses as well, so text that is not a number cannot reach the settings even if OK
    // is passed by.
    EXPECT_FALSE(dialog->item_values_store_f());
    char number[] = "0.5";
    field->string_set_e(number);
    dialog->items_enable_handle();
    EXPECT_TRUE(enabled(dialog, MRD_ITEM_OK));
    dialog->dispose();
}

TEST_F(MirrorDialog, AroundKindMenusFillTheFieldsAndTypingSwitchesToTheTypedKind)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, 0);
    // Only two frames are given locations, x 3 and z 0 at frame 10, x 9 and z 4 at frame 30, and
    // the selection made below runs from the one to the other. Start and end are then 3 and 9 for
    // x, and the middle is (3 + 9) / 2 = 6 for x and (0 + 4) / 2 = 2 for z.
    dn_test::put_location(dancer, 10, 3.0f, 0.0f);
    dn_test::put_location(dancer, 30, 9.0f, 4.0f);
    dn_dance_selection_dispose(selection);
    selection = dn_dance_selection_create_f();
    ASSERT_FALSE(dn_dance_selection_insert_e(selection, dt_data_id_get_f(dancer), 10, 30));
    // Frame 10 is also the reference frame, so the "current frame" case for z expects the 0 stored
    // there.
    mrd_mirror_dialog_class* dialog = open_mirror(10);
    struct Case {
        int16_t menu, field;
        int32_t kind;
        float value;
    } cases[] = {
        {MRD_ITEM_KIND_X, MRD_ITEM_AROUND_X, MIR_AROUND_MIDDLE, 6.0f},
        {MRD_ITEM_KIND_X, MRD_ITEM_AROUND_X, MIR_AROUND_START, 3.0f},
        {MRD_ITEM_KIND_X, MRD_ITEM_AROUND_X, MIR_AROUND_END, 9.0f},
        {MRD_ITEM_KIND_Z, MRD_ITEM_AROUND_Z, MIR_AROUND_MIDDLE, 2.0f},
        {MRD_ITEM_KIND_Z, MRD_ITEM_AROUND_Z, MIR_AROUND_CURRENT_FRAME, 0.0f},
        {MRD_ITEM_KIND_X, MRD_ITEM_AROUND_X, MIR_AROUND_ORIGIN, 0.0f},
    };
    for (const Case& c : cases) {
        dialog->item_value_set_e(c.menu, c.kind);
        // Setting the menu's value alone does not fill the field. The message stands in for the
        // user's pick, and 1 means the dialog handled it.
        EXPECT_EQ(dialog->childs_message_f(dialog->child_find_f(c.menu), 0, 0), 1);
        // No case expects -1, so a value that was never filled in cannot pass.
        float value = -1;
        ASSERT_TRUE(dialog->item_float_get_f(c.field, &value));
        EXPECT_NEAR(value, c.value, 1e-3f) << "menu " << c.menu << " kind " << c.kind;
    }
    // The same message coming from the float field counts as typing. The menu stood on the origin
    // after the last case, so the change to the typed kind is a real one.
    dialog->childs_message_f(dialog->child_find_f(MRD_ITEM_AROUND_X), 0, 0);
    EXPECT_EQ(dialog->item_value_get_f(MRD_ITEM_KIND_X), MIR_AROUND_OTHER);
    dialog->dispose();
}

TEST_F(MirrorDialog, GroupMenuRowsAndTheJointViewFollowEachOther)
{
    mrd_mirror_dialog_class* dialog = open_mirror();
    cmb_combo_box_class* menu = dialog->group_menu_get_f();
    ASSERT_NE(menu, nullptr);
    // The 14 rows are one for no group, twelve for groups 0 to 11, and a last one for joints
    // picked by hand.
    EXPECT_EQ(menu->row_count_get_f(), 14);
    struct Case {
        int32_t row;
        uint8_t stored;
    } cases[] = {{0, 255}, {1, 0}, {5, 4}, {12, 11}, {13, 255}};
    // Rows 1 to 12 store their number less one, so row 12 gives 11. The first and the last row are
    // no group and both store 255.
    for (const Case& c : cases) {
        menu->value_set(c.row);
        ASSERT_TRUE(dialog->item_values_store_f());
        EXPECT_EQ(uint8_t(info().group_selection), c.stored) << "row " << c.row;
    }
    for (const Case& c : cases) {
        // Row 13 cannot be restored from the group number alone: 255 leads back to row 0 as long
        // as no joints are picked.
        if (c.row == 13) continue;
        info().group_selection = char(c.stored);
        dialog->item_values_set_e();
        EXPECT_EQ(menu->value_get_f(), c.row) << "group " << int(c.stored);
    }
    // A joint picked by hand moves the menu to its last row and is kept in the settings.
    jsv_joint_selection_view* view = dialog->joint_view_get_f();
    ASSERT_NE(view, nullptr);
    JTS_JOINTS_SELECTION_TYPE_STRUCT** picked = jts_joint_selection_create_f(view->skeleton_get_f());
    ASSERT_NE(picked, nullptr);
    jts_joint_selection_set(picked, 1, 1);
    view->joints_selection_set_e(picked);
    // The selection was set from code, so the dialog is told of the change in the way the view
    // would tell it. This step is what moves the menu.
    dialog->childs_selection_changed(view, view, 0);
    EXPECT_EQ(menu->value_get_f(), MRD_GROUP_ROW_BY_HAND);
    ASSERT_TRUE(dialog->item_values_store_f());
    // No group and picked by hand share the value 255, so the joints kept beside it, checked next,
    // are what tells the two states apart.
    EXPECT_EQ(uint8_t(info().group_selection), 255);
    DT_DATA_HEADER_TYPE_STRUCT** kept = mir_mirror_joints_selected_get_f(settings);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(jts_joints_selected_count_get_f(reinterpret_cast<JTS_JOINTS_SELECTION_TYPE_STRUCT**>(kept)), 1);
    EXPECT_TRUE(jts_joint_selection_get_f(reinterpret_cast<JTS_JOINTS_SELECTION_TYPE_STRUCT**>(kept), 1));
    // Clearing it goes back to the first row.
    jts_joints_selection_set_all(picked, 0);
    view->joints_selection_set_e(picked);
    dialog->childs_selection_changed(view, view, 0);
    // The stored number is 255 both before and after, so here the menu follows the emptied joint
    // selection and not the group number.
    EXPECT_EQ(menu->value_get_f(), 0);
    jts_joint_selection_dispose(picked);
    dialog->dispose();
}

TEST_F(MirrorDialog, TheCommandMirrorsOnceOnOkAsOneUndoableEditAndCancelChangesNothing)
{
    mrd_mirror_dialog_install();
    ASSERT_NE(preferences_create(), nullptr);
    // The settings are made with their defaults when the preferences have none.
    ASSERT_EQ(pf_preferences_hndl_get_f(MIR_DATA_KIND_DIRECTORY), nullptr);
    const int32_t window = stage_window(document);
    ASSERT_NE(window, -1);
    dn_dance_window_selection_set(window, selection);
    mir_mirror_directory_hndl_type** kept = mir_mirror_default_get_f();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ((*mir_mirror_info_hndl_get_f(kept))->mirror_joints, 1);
    EXPECT_EQ(uint8_t((*mir_mirror_info_hndl_get_f(kept))->group_selection), 255);
    (*mir_mirror_info_hndl_get_f(kept))->mirror_location[0] = 1;
    // The image is taken after the x axis was switched on. By default no axis is mirrored, and the
    // OK case below would then have no locations to change.
    const std::string kept_settings(reinterpret_cast<const char*>(*mir_mirror_info_hndl_get_f(kept)),
                                    sizeof(MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT));
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, 0);
    const std::string before = image();
    // Enabled only with selected dancers.
    DS_DANCE_SELECTION_TYPE_STRUCT** none = dn_dance_selection_create_f();
    dn_dance_window_selection_set(window, none);
    // With 0 as its last argument the command reports whether it is enabled, and with 1 it runs.
    // Both must answer 0 here, so the missing selection is also checked when the command is called
    // directly.
    EXPECT_EQ(de_command_function_dance_edit_mirror(35, 0, window, 0), 0);
    EXPECT_EQ(de_command_function_dance_edit_mirror(35, 0, window, 1), 0);
    dn_dance_selection_dispose(none);
    dn_dance_window_selection_set(window, selection);
    EXPECT_EQ(de_command_function_dance_edit_mirror(35, 0, window, 0), 1);
    EXPECT_EQ(de_command_function_dance_edit_mirror(35, 0, window, 2), 255);

    // Cancel (Escape): the dance, the settings and the undo state stay as they were.
    const int16_t undo_before = dc_document_undo_state_get_f(document);
    // The command runs the dialog and returns only after it has closed, so the answering key has
    // to be queued first.
    post_key(27, pl::key_escape);
    // The answer is 1 although the dialog was cancelled: it says that the command was handled, not
    // that the dance changed. The comparisons below cover the dance.
    EXPECT_EQ(de_command_function_dance_edit_mirror(35, 0, window, 1), 1);
    EXPECT_EQ(image(), before);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(*mir_mirror_info_hndl_get_f(kept)),
                          sizeof(MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT)),
              kept_settings);
    EXPECT_EQ(dc_document_undo_state_get_f(document), undo_before);

    // OK (Return): the x locations are mirrored about 0 once, and one undo restores them.
    post_key(13, pl::key_return);
    EXPECT_EQ(de_command_function_dance_edit_mirror(35, 0, window, 1), 1);
    // Frame 5 had x 2.5 and frame 12 had x 6, and about 0 they become -2.5 and -6. Mirroring twice
    // would bring back the positive values, so the sign shows that the preview and the command did
    // not both take effect.
    EXPECT_NEAR(dn_test::location_at(dancer, 5)[0], -2.5f, 1e-4f);
    EXPECT_NEAR(dn_test::location_at(dancer, 12)[0], -6.0f, 1e-4f);
    EXPECT_NE(image(), before);
    EXPECT_EQ(dc_document_undo_state_get_f(document), DC_UNDO_STATE_UNDO);
    // A single undo has to restore everything, so the mirroring must have been recorded as one
    // edit.
    ASSERT_FALSE(de_dance_edit_undo(document));
    EXPECT_EQ(image(), before);
}

TEST_F(MirrorDialog, ThePreviewMirrorsAboutTheSameReferenceFrameAsTheCommand)
{
    // Around the value at the reference frame: the window's current frame 12 gives x 6,
    // so the preview must match the command's mirror at frame 12, not one at frame 0.
    info().mirror_location[0] = 1;
    info().around_kind[0] = MIR_AROUND_CURRENT_FRAME;
    const std::string before = image();
    // The expected dance is made by calling the mirror directly at frame 12 inside its own edit,
    // keeping the image and undoing it. About x 6 a location becomes 12 - x, so the 2.5 at frame 5
    // turns into 9.5 instead of the -2.5 that mirroring about 0 would give.
    ASSERT_TRUE(de_dance_edit_begin_f(document));
    ASSERT_FALSE(mir_mirror_dance_e(document, selection, 12, settings, 0));
    ASSERT_TRUE(de_dance_edit_end_f(document, 35));
    const std::string result = image();
    ASSERT_FALSE(de_dance_edit_undo(document));
    // The dialog must start from the unmirrored dance. If the undo had left anything behind, the
    // preview would mirror an already changed dance and the comparison would mean nothing.
    ASSERT_EQ(image(), before);

    mrd_mirror_dialog_class* dialog = open_mirror(12);
    EXPECT_EQ(dialog->reference_frame_get_f(), 12);
    ASSERT_TRUE(preview(dialog));
    EXPECT_EQ(image(), result);
    // The preview has changed the document itself, so Cancel has to put the old dance back and not
    // merely close the dialog.
    EXPECT_TRUE(press(dialog, MRD_ITEM_CANCEL));
    EXPECT_EQ(image(), before);
    dialog->dispose();
}
