// The snap-to-figure dialog: it needs two dancers, its anchor pop-up leaves the snapped
// dancer out, the action rows set the channel boxes, the joint pop-ups reset the points,
// an anchor joint the anchor's figure lacks becomes its root, and the preview snaps the
// dancer until Cancel takes it back.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dr_dancer.h"
#include "drf_dancer_frame.h"
#include "fjs_figure_joint_selection_view.h"
#include "jsc_joint_selection_combo.h"
#include "scene_dialog_fixture.h"
#include "sjr_joint_ranges.h"
#include "solid_figure.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "snf_snap_to_figure_dialog.h"
#include "st_strings.h"
#include "tdv_texture_dialog_view.h"

namespace {

// Fixture for the dialog tests, working on the two-dancer document that the base fixture provides.
// A test usually seeds a dancer with stored(), opens the dialog with open_snap(), drives its items
// through choose() or a direct childs_message_f call, and reads the outcome with settings_of() or
// fields(). The test disposes of the dialog itself, while the selections made for it belong to the
// fixture.
class SnapToFigureDialog : public SceneDialogTest {
protected:
    void SetUp() override
    {
        SceneDialogTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the code below would go on with a document that may not be ready.
        if (HasFatalFailure()) return;
        joints_name(document);
    }
    // The joint pop-ups list joints by name.
    static void joints_name(int32_t dance)
    {
        for (int32_t d = 0; d < dn_dancer_count_get_f(dance); ++d) {
            // A dancer without a skeleton gives null here, and the inner loop's condition then
            // skips it.
            DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(dn_dancer_hndl_indexed_get_f(dance, d));
            for (int16_t j = 0; skeleton && j < skj_joint_count_get_f(skeleton); ++j) {
                char name[32] = {};
                // The name carries the zero-based joint index, so joint 2 is "joint 2" in every
                // dancer.
                std::snprintf(name, sizeof name, "joint %d", int(j));
                skj_joint_name_set_e(skeleton, j, name);
            }
        }
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT never reaches its own dialog->dispose(), so
        // leftover windows are closed here. This comes before the selections are disposed of,
        // because an open dialog was handed one of them, and before the base fixture tears down
        // the rest.
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        for (auto* s : selections) dn_dance_selection_dispose(s);
        SceneDialogTest::TearDown();
    }
    // A selection of the one dancer over frames 0 to 20.
    DS_DANCE_SELECTION_TYPE_STRUCT** one_dancer(int32_t dance, int32_t id)
    {
        DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
        // The end frame is exclusive, so 21 makes frame 20 the last one. The call reports failure
        // as a nonzero result, hence EXPECT_FALSE.
        EXPECT_FALSE(dn_dance_selection_insert_e(s, id, 0, 21));
        // Recorded so that TearDown can dispose of it; callers must not do so themselves.
        selections.push_back(s);
        return s;
    }
    // Settings stored at the selection start, as an earlier snap left them.
    static void stored(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t anchor, int16_t anchor_joint = 0)
    {
        // The snapped joint is fixed at 1, so a dialog opened on these settings starts with joint
        // 1 whatever anchor is passed. An anchor of -1, or the dancer's own id, is accepted here
        // and left for the dialog to sort out.
        SNP_SNAP_INFO_TYPE_STRUCT s{};
        snp_snap_info_initialize(&s);
        s.joint_id = 1;
        s.anchor_figure_id = anchor;
        s.anchor_joint_id = anchor_joint;
        ASSERT_TRUE(snp_snap_info_set_f(dancer, 0, &s, 1));
    }
    // Builds the dialog without running it, so a test can drive it step by step. Each call makes a
    // fresh selection, and the caller must dispose of the returned dialog. The checks are EXPECT
    // and not ASSERT because a function that returns a value can't use ASSERT.
    snf_snap_to_figure_dialog_class* open_snap(int32_t dance, int32_t id)
    {
        auto* dialog = new snf_snap_to_figure_dialog_class(dance, dn_dancer_hndl_get_f(dance, id), one_dancer(dance, id));
        EXPECT_NE(dialog->snap_to_figure_dialog_init_e(), -1);
        EXPECT_FALSE(em_error_occurred_f());
        return dialog;
    }
    static SNP_SNAP_INFO_TYPE_STRUCT settings_of(snf_snap_to_figure_dialog_class* dialog)
    {
        // Zeroed first and returned by value, so a result kept by a test doesn't change when the
        // dialog's settings do later.
        SNP_SNAP_INFO_TYPE_STRUCT s{};
        dialog->snap_info_get(&s);
        return s;
    }
    // Sets the item and then sends the dialog that child's message, as a user's choice would.
    // Setting the value is a separate step, and tests use it alone when several items must change
    // before the dialog reacts.
    static void choose(snf_snap_to_figure_dialog_class* dialog, int16_t item, int32_t value)
    {
        dialog->item_value_set_e(item, value);
        dialog->childs_message_f(dialog->child_find_f(item), 0, 0);
    }
    static coord3 fields(snf_snap_to_figure_dialog_class* dialog, int16_t first)
    {
        // The three fields have consecutive item numbers in the order x, y, z. Starting from -1
        // keeps a field that couldn't be read from passing for a point reset to 0.
        float v[3] = {-1, -1, -1};
        for (int16_t k = 0; k < 3; ++k) EXPECT_TRUE(dialog->item_float_get_f(first + k, &v[k])) << first + k;
        return {v[0], v[1], v[2]};
    }
    // Selections handed to dialogs, owned by the fixture until TearDown.
    std::vector<DS_DANCE_SELECTION_TYPE_STRUCT**> selections;
};

}  // namespace

TEST_F(SnapToFigureDialog, OneDancerAloneHasNothingToSnapTo)
{
    const int32_t alone = dance(1, 20);
    SNP_SNAP_INFO_TYPE_STRUCT settings{};
    // The static entry point must refuse before it opens a window: it returns false, leaves the
    // error set, and the window search further down finds nothing.
    EXPECT_FALSE(snf_snap_to_figure_dialog_class::do_f(alone, dn_dancer_hndl_indexed_get_f(alone, 0),
                                                       one_dancer(alone, 0), &settings));
    ASSERT_TRUE(em_error_occurred_f());
    char expected[ST_STRING_SIZE] = "", message[256] = "";
    st_string_get_f(expected, SNF_TEXT_TWO_DANCERS_NEEDED);
    // Guards the comparison below, which would also succeed if both strings were empty.
    ASSERT_NE(expected[0], 0);
    EXPECT_STREQ(em_error_message_get(message, sizeof message), expected);
    EXPECT_EQ(vw_view_window_find_f(-1, SNF_WINDOW_KIND, -2, 1), -1) << "no dialog was opened";
    // The error was expected, so it is cleared before TearDown and whatever runs next.
    em_error_reset();
}

TEST_F(SnapToFigureDialog, TheAnchorPopUpLeavesTheSnappedDancerOut)
{
    const int32_t four = dance(4, 20);
    // This is a new dance, and SetUp named only the joints of the fixture's own document.
    joints_name(four);
    // The last two columns are the expected anchor id and its row. Ids above the snapped dancer
    // move up one row: with dancer 1 snapped the rows hold 0, 2, 3, so stored anchor 3 shows as
    // row 2. A stored anchor that is the snapped dancer itself, or -1, falls back to row 0, which
    // is dancer 1 when dancer 0 is snapped and dancer 0 otherwise.
    struct Opening {
        int32_t snapped, stored_anchor, anchor, row;
    } openings[] = {{0, 0, 1, 0}, {1, 3, 3, 2}, {1, 1, 0, 0}, {3, -1, 0, 0}, {2, 3, 3, 2}};
    for (const Opening& o : openings) {
        stored(dn_dancer_hndl_get_f(four, o.snapped), o.stored_anchor);
        snf_snap_to_figure_dialog_class* dialog = open_snap(four, o.snapped);
        // The unary plus turns the field into a plain value, so EXPECT_EQ binds to a temporary and
        // not to a member of the packed record.
        EXPECT_EQ(+settings_of(dialog).anchor_figure_id, o.anchor) << "snapped " << o.snapped;
        EXPECT_EQ(dialog->item_value_get_f(SNF_ITEM_ANCHOR_DANCER), o.row) << "snapped " << o.snapped;
        dialog->dispose();
    }
    // Snapping dancer 1: rows 0, 1, 2 are dancers 0, 2, 3.
    stored(dn_dancer_hndl_get_f(four, 1), 3);
    snf_snap_to_figure_dialog_class* dialog = open_snap(four, 1);
    // The dialog opens on row 2, so starting with row 1 and ending with row 2 makes each choice a
    // real change of anchor.
    struct Choice {
        int32_t row, anchor;
    } choices[] = {{1, 2}, {0, 0}, {2, 3}};
    for (const Choice& c : choices) {
        choose(dialog, SNF_ITEM_ANCHOR_DANCER, c.row);
        EXPECT_EQ(+settings_of(dialog).anchor_figure_id, c.anchor) << "row " << c.row;
        ASSERT_NE(dialog->anchor_picker_get_f(), nullptr);
        // The anchor's picker must switch to the new dancer along with the settings.
        EXPECT_EQ(dr_dancer_id_get_f(dialog->anchor_picker_get_f()->dancer_get_f()), c.anchor) << "row " << c.row;
    }
    dialog->dispose();
}

TEST_F(SnapToFigureDialog, ActionRowsSetTheChannelBoxesAndFollowThem)
{
    snf_snap_to_figure_dialog_class* dialog = open_snap(document, 0);
    EXPECT_FALSE(dialog->child_find_f(SNF_ITEM_USE_EXISTING_DISTANCE)->visable_get_f());
    // Expected boxes for each action row. Rows 1 and 3 set the same boxes, all locations without
    // rotation. The order 2, 3, 0, 1 makes each step after the first flip at least one box: 2 to 3
    // turns y on, 3 to 0 turns rotation on, 0 to 1 turns it off again.
    struct Row {
        int32_t row;
        int32_t y, x, z, rotation;
    } rows[] = {{2, 0, 1, 1, 0}, {3, 1, 1, 1, 0}, {0, 1, 1, 1, 1}, {1, 1, 1, 1, 0}};
    for (const Row& r : rows) {
        choose(dialog, SNF_ITEM_ACTION, r.row);
        EXPECT_EQ(dialog->item_value_get_f(SNF_ITEM_LOCATION_Y), r.y) << "row " << r.row;
        EXPECT_EQ(dialog->item_value_get_f(SNF_ITEM_LOCATION_X), r.x) << "row " << r.row;
        EXPECT_EQ(dialog->item_value_get_f(SNF_ITEM_LOCATION_Z), r.z) << "row " << r.row;
        EXPECT_EQ(dialog->item_value_get_f(SNF_ITEM_ROTATION), r.rotation) << "row " << r.row;
    }
    // Boxes ticked by hand show the row they make up.
    struct Boxes {
        int32_t y, x, z, rotation, row;
    } boxes[] = {{1, 1, 1, 1, 0}, {1, 1, 1, 0, 1}, {0, 1, 1, 0, 2}, {0, 1, 1, 1, 3}, {1, 0, 1, 0, 3}};
    for (const Boxes& b : boxes) {
        // These three are set without a message. The one sent for the rotation box has to make the
        // dialog read all four boxes together, so the row is judged on the finished combination.
        // For example, y 0, x 1, z 1 without rotation is row 2, but adding rotation matches none
        // of rows 0 to 2 and shows row 3.
        dialog->item_value_set_e(SNF_ITEM_LOCATION_Y, b.y);
        dialog->item_value_set_e(SNF_ITEM_LOCATION_X, b.x);
        dialog->item_value_set_e(SNF_ITEM_LOCATION_Z, b.z);
        choose(dialog, SNF_ITEM_ROTATION, b.rotation);
        EXPECT_EQ(dialog->item_value_get_f(SNF_ITEM_ACTION), b.row) << b.y << b.x << b.z << b.rotation;
    }
    // Storing takes the rotation box for all three axes.
    dialog->item_values_store_f();
    const SNP_SNAP_INFO_TYPE_STRUCT s = settings_of(dialog);
    // The last combination above left location x and rotation unticked, which is what these zeros
    // reflect.
    EXPECT_EQ(s.snap_location_x, 0);
    EXPECT_EQ(s.snap_rotate_y, 0);
    EXPECT_EQ(s.snap_rotate_z, 0);
    dialog->dispose();
}

TEST_F(SnapToFigureDialog, AJointFromThePopUpResetsThePoint)
{
    snf_snap_to_figure_dialog_class* dialog = open_snap(document, 0);
    // Pointers to member functions let one loop run the same checks on the snapped dancer's half
    // and on the anchor's half.
    struct Side {
        int16_t menu, first;
        jsc_joint_selection_combo_box_class* (snf_snap_to_figure_dialog_class::*combo)() const;
        fjs_figure_joint_selection_view_class* (snf_snap_to_figure_dialog_class::*picker)() const;
    } sides[] = {
        {SNF_ITEM_JOINT_MENU, SNF_ITEM_OFFSET_X, &snf_snap_to_figure_dialog_class::joint_menu_get_f,
         &snf_snap_to_figure_dialog_class::picker_get_f},
        {SNF_ITEM_ANCHOR_JOINT_MENU, SNF_ITEM_ANCHOR_OFFSET_X, &snf_snap_to_figure_dialog_class::anchor_joint_menu_get_f,
         &snf_snap_to_figure_dialog_class::anchor_picker_get_f},
    };
    for (const Side& side : sides) {
        // Puts 0.25, 0.5 and 0.75 in the fields, so that the zeros expected later can only come
        // from a reset.
        for (int16_t k = 0; k < 3; ++k) dialog->item_float_set_e(side.first + k, 0.25f * float(k + 1), 3);
        jsc_joint_selection_combo_box_class* menu = (dialog->*side.combo)();
        ASSERT_NE(menu, nullptr);
        // A negative result means the pop-up has no row for the joint. The selection is made in
        // the control only; the message that follows tells the dialog.
        ASSERT_GE(menu->joint_selected_set(2), 0);
        dialog->childs_message_f(menu, 0, 0);
        const coord3 at = fields(dialog, side.first);
        EXPECT_FLOAT_EQ(at.x, 0.0f) << side.menu;
        EXPECT_FLOAT_EQ(at.y, 0.0f) << side.menu;
        EXPECT_FLOAT_EQ(at.z, 0.0f) << side.menu;
        fjs_figure_joint_selection_view_class* picker = (dialog->*side.picker)();
        ASSERT_NE(picker, nullptr);
        // The choice must also reach the picker, or the figure would mark a different joint from
        // the pop-up.
        EXPECT_EQ(jts_joint_selected_get_f(picker->joints_selection_get_f()), 2) << side.menu;
    }
    // Moves the dialog's item values into its settings, which are read next.
    ASSERT_TRUE(dialog->item_values_store_f());
    EXPECT_EQ(settings_of(dialog).joint_id, 2);
    EXPECT_EQ(settings_of(dialog).anchor_joint_id, 2);
    dialog->dispose();
}

TEST_F(SnapToFigureDialog, OkWaitsForBothJoints)
{
    snf_snap_to_figure_dialog_class* dialog = open_snap(document, 1);
    EXPECT_TRUE(dialog->child_find_f(SNF_ITEM_OK)->enable_get_f());
    // The picker shows the first joint, so the pop-up's no-joint row decides.
    jsc_joint_selection_combo_box_class* menu = dialog->joint_menu_get_f();
    ASSERT_NE(menu, nullptr);
    menu->joint_selected_set(0);
    dialog->childs_message_f(menu, 0, 0);
    menu->joint_selected_set(-1);
    dialog->childs_message_f(menu, 0, 0);
    // Only the snapped dancer's joint was taken away; the anchor still has the one it opened with.
    // One missing joint is therefore enough to disable OK and to refuse the preview.
    EXPECT_FALSE(dialog->child_find_f(SNF_ITEM_OK)->enable_get_f());
    EXPECT_FALSE(preview(dialog)) << "no preview without a joint";
    menu->joint_selected_set(1);
    dialog->childs_message_f(menu, 0, 0);
    EXPECT_TRUE(dialog->child_find_f(SNF_ITEM_OK)->enable_get_f());
    dialog->dispose();
}

TEST_F(SnapToFigureDialog, AnAnchorJointTheFigureLacksBecomesItsRoot)
{
    DT_DATA_HEADER_TYPE_STRUCT** anchor = dn_dancer_hndl_indexed_get_f(document, 1);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(anchor);
    ASSERT_NE(skeleton, nullptr);
    const int16_t joints = skj_joint_count_get_f(skeleton);
    const int16_t root = sk_skeleton_root_joint_get_f(skeleton);
    // Tests both sides of the limit. With 20 joints, stored joint 19 is the last valid index and
    // is kept, while 20 and 60 are out of range and become the root. The casts are needed because
    // int16_t arithmetic yields int, which braces won't narrow.
    struct Case {
        int16_t stored, shown;
    } cases[] = {{int16_t(joints - 1), int16_t(joints - 1)}, {joints, root}, {int16_t(joints + 40), root}};
    for (const Case& c : cases) {
        stored(dn_dancer_hndl_indexed_get_f(document, 0), dr_dancer_id_get_f(anchor), c.stored);
        snf_snap_to_figure_dialog_class* dialog = open_snap(document, 0);
        EXPECT_EQ(settings_of(dialog).anchor_joint_id, c.shown) << "stored " << c.stored;
        // The pop-up must agree with the settings, so a replaced joint is also the one the user
        // sees.
        EXPECT_EQ(dialog->anchor_joint_menu_get_f()->joint_selected_get_f(), c.shown) << "stored " << c.stored;
        dialog->dispose();
    }
}

TEST_F(SnapToFigureDialog, ThePreviewSnapsTheDancerUntilCancel)
{
    stored(dn_dancer_hndl_indexed_get_f(document, 0), 1);
    // Taken after stored(), so the stored settings are part of the picture that Cancel has to
    // bring back.
    const std::string before = image();
    snf_snap_to_figure_dialog_class* dialog = open_snap(document, 0);
    // The snapped dancer's root goes onto the anchor's root.
    for (int16_t menu : {SNF_ITEM_JOINT_MENU, SNF_ITEM_ANCHOR_JOINT_MENU}) {
        // child_find_f returns a general child, and the cast gives access to joint_selected_set
        // while also checking that the item is a joint pop-up.
        auto* combo = dynamic_cast<jsc_joint_selection_combo_box_class*>(dialog->child_find_f(menu));
        ASSERT_NE(combo, nullptr);
        combo->joint_selected_set(0);
        dialog->childs_message_f(combo, 0, 0);
    }
    choose(dialog, SNF_ITEM_ACTION, SNF_ACTION_FLOOR_LOCATION);
    ASSERT_TRUE(preview(dialog));
    EXPECT_NE(image(), before);
    DS_DANCE_SELECTION_TYPE_STRUCT** shown = dialog->preview_selection_get_f();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(dn_dance_selection_count_get_f(shown), 2) << "the anchor and the snapped dancer";
    DT_DATA_HEADER_TYPE_STRUCT** snapped = dn_dancer_hndl_indexed_get_f(document, 0);
    DT_DATA_HEADER_TYPE_STRUCT** anchor = dn_dancer_hndl_indexed_get_f(document, 1);
    // Frame 12 lies within the selected frames 0 to 20. Picking the joints from the pop-ups also
    // set both points to zero, so with root on root the two X channels should meet.
    EXPECT_NEAR(drf_dancer_frame_value_get_f(snapped, 12.0f, DRF_CHANNEL_X),
                drf_dancer_frame_value_get_f(anchor, 12.0f, DRF_CHANNEL_X), 1e-3f);
    // Cancel is pressed before the dialog is disposed of, so the restored image is the work of
    // Cancel and not of the disposal.
    EXPECT_TRUE(press(dialog, SNF_ITEM_CANCEL));
    EXPECT_EQ(image(), before);
    dialog->dispose();
}

TEST_F(SnapToFigureDialog, TypedPointsGoToTheSettingsAndTheMarkers)
{
    snf_snap_to_figure_dialog_class* dialog = open_snap(document, 0);
    // The typed values differ by axis and by side, so swapped axes or a point sent to the wrong
    // dancer would show. They are exact binary fractions, which leaves no rounding from the
    // literals themselves.
    struct Side {
        int16_t first;
        amv_animation_view_class* picker;
        amv_animation_view_class* view;
        coord3 typed;
    } sides[] = {
        {SNF_ITEM_OFFSET_X, dialog->picker_get_f(), dialog->joint_view_get_f(), {0.125f, -0.25f, 0.5f}},
        {SNF_ITEM_ANCHOR_OFFSET_X, dialog->anchor_picker_get_f(), dialog->anchor_view_get_f(), {-0.375f, 0.75f, 0.0f}},
    };
    for (const Side& side : sides) {
        dialog->item_float_set_e(side.first, side.typed.x, 3);
        dialog->item_float_set_e(side.first + 1, side.typed.y, 3);
        dialog->item_float_set_e(side.first + 2, side.typed.z, 3);
        // One message, from the middle field, must be enough for the dialog to take all three. The
        // settings are then read without a call to item_values_store_f, so the message itself has
        // to update them.
        dialog->childs_message_f(dialog->child_find_f(int16_t(side.first + 1)), 0, 0);
        const SNP_SNAP_INFO_TYPE_STRUCT s = settings_of(dialog);
        // Copied field by field: the record is packed, so no reference is taken to a point.
        coord3 kept = s.offset;
        if (side.first != SNF_ITEM_OFFSET_X) kept = s.anchor_offset;
        EXPECT_FLOAT_EQ(kept.x, side.typed.x) << side.first;
        EXPECT_FLOAT_EQ(kept.y, side.typed.y) << side.first;
        EXPECT_FLOAT_EQ(kept.z, side.typed.z) << side.first;
        // Each side marks its point in two views, the picker and the single-joint view, and both
        // must show it in the joint's local coordinates.
        for (amv_animation_view_class* v : {side.picker, side.view}) {
            ASSERT_NE(v, nullptr);
            EXPECT_TRUE(v->hit_point_enable_get_f());
            coord3 shown{};
            v->hit_point_local_get(&shown);
            EXPECT_NEAR(shown.x, side.typed.x, 1e-4f) << side.first;
            EXPECT_NEAR(shown.y, side.typed.y, 1e-4f) << side.first;
            EXPECT_NEAR(shown.z, side.typed.z, 1e-4f) << side.first;
        }
    }
    dialog->dispose();
}

TEST_F(SnapToFigureDialog, TheJointViewsShowTheChosenJointAloneAndAClickThereMovesThePoint)
{
    // The snapped dancer's joints are solid, so that a click can meet one.
    DT_DATA_DIRECTORY_TYPE_STRUCT** solid = dr_dancer_skeleton_get_f(dn_dancer_hndl_indexed_get_f(document, 0));
    for (int16_t j = 0; j < skj_joint_count_get_f(solid); ++j) solid_figure::give_solid_box(solid, j, 0.125f, 0.5f);
    // stored() sets the snapped joint to 1 and this call sets the anchor joint to 2. The two sides
    // therefore expect different joints, and a view fed from the wrong side would be noticed.
    stored(dn_dancer_hndl_indexed_get_f(document, 0), 1, 2);
    snf_snap_to_figure_dialog_class* dialog = open_snap(document, 0);
    struct Side {
        tdv_texture_dialog_view_class* view;
        int32_t dancer;
        int16_t joint;
    } sides[] = {{dialog->joint_view_get_f(), 0, 1}, {dialog->anchor_view_get_f(), 1, 2}};
    for (const Side& side : sides) {
        ASSERT_NE(side.view, nullptr);
        EXPECT_EQ(side.view->dancer_get_f(), dn_dancer_hndl_get_f(document, side.dancer));
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(side.view->dancer_get_f());
        EXPECT_EQ(sjr_joint_selected_get_f(skeleton, side.view->joints_display_hndl_get_f()), side.joint)
            << "the view draws the chosen joint alone";
        EXPECT_TRUE(side.view->hit_point_enable_get_f());
    }
    // Another joint from the anchor's pop-up: its view follows.
    jsc_joint_selection_combo_box_class* anchor_menu = dialog->anchor_joint_menu_get_f();
    ASSERT_NE(anchor_menu, nullptr);
    ASSERT_GE(anchor_menu->joint_selected_set(0), 0);
    dialog->childs_message_f(anchor_menu, 0, 0);
    tdv_texture_dialog_view_class* anchor_view = dialog->anchor_view_get_f();
    EXPECT_EQ(sjr_joint_selected_get_f(dr_dancer_skeleton_get_f(anchor_view->dancer_get_f()),
                                       anchor_view->joints_display_hndl_get_f()),
              0);

    // A click on the joint in the snapped dancer's joint view is the new snap point: the
    // fields and the picker take it.
    tdv_texture_dialog_view_class* view = dialog->joint_view_get_f();
    gm_2d_rect_type r{};
    view->bounds_get(&r);
    gm_2d_point_type p{};
    // The centre of the view's bounds is used as the place where the joint is expected to be
    // drawn.
    p.x = int16_t((r.left + r.right) / 2);
    p.y = int16_t((r.top + r.bottom) / 2);
    // Press and release fall on the same point, so this is a click and not a drag.
    view->mouse_down_f(&p, 0, 1);
    view->mouse_up_f(&p, 0, 2);
    coord3 hit{};
    view->hit_point_local_get(&hit);
    // Without this check a click that missed could leave the point at zero, and the comparisons
    // below would then agree without testing anything.
    EXPECT_GT(std::fabs(hit.x) + std::fabs(hit.y) + std::fabs(hit.z), 1e-4f) << "the click met the joint's surface";
    const coord3 shown = fields(dialog, SNF_ITEM_OFFSET_X);
    EXPECT_NEAR(shown.x, hit.x, 1e-3f);
    EXPECT_NEAR(shown.y, hit.y, 1e-3f);
    EXPECT_NEAR(shown.z, hit.z, 1e-3f);
    coord3 picked{};
    // The picker is compared within 1e-4, tighter than the 1e-3 allowed for the values read from
    // the fields and for those stored from them.
    dialog->picker_get_f()->hit_point_local_get(&picked);
    EXPECT_NEAR(picked.x, hit.x, 1e-4f);
    EXPECT_NEAR(picked.y, hit.y, 1e-4f);
    EXPECT_NEAR(picked.z, hit.z, 1e-4f);
    // Storing afterwards shows that the clicked point lasts into the settings and isn't replaced
    // by an older one.
    ASSERT_TRUE(dialog->item_values_store_f());
    const SNP_SNAP_INFO_TYPE_STRUCT s = settings_of(dialog);
    const coord3 offset = s.offset;
    EXPECT_NEAR(offset.x, hit.x, 1e-3f);
    EXPECT_NEAR(offset.z, hit.z, 1e-3f);
    dialog->dispose();
}
