// The figure editor window over dances built in code: opening it on dancers (enter
// body), its layout, its joint controls and how a drag goes back into the dance.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "alert_click.h"

#include "figure_editor_fixture.h"
#include "dn_test_keys.h"
#include "aew_axis_edit_widget.h"
#include "bc_body_commands.h"
#include "mn_menus.h"
#include "sjr_joint_ranges.h"
#include "skc_skeleton_sections.h"
#include "anw_angle_widget.h"
#include "btn_button.h"
#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "de_dance_edit.h"
#include "deb_dance_enter_body.h"
#include "dec_dance_edit_commands.h"
#include "di_dialogs.h"
#include "dm_dialog_mgr.h"
#include "en_environment.h"
#include "dr_dancer.h"
#include "drg_drag.h"
#include "veh_view_hooks.h"
#include "fev_figure_edit_view.h"
#include "few_figure_editor_window.h"
#include "ky_key_frame.h"
#include "qt_quaternion.h"
#include "rav_reference_axes_view.h"
#include "rea_range_edit_absolute.h"
#include "sph_sphere_control.h"
#include "skd_skeleton_draw.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "hms_human_skeleton.h"
#include "sdc_skeleton_document.h"
#include "skj_joint_data.h"
#include "sn_stance_palette_document.h"
#include "sn_stance_palette_window.h"
#include "dnd_dance_document.h"
#include <filesystem>
#include "tam_twist_axis_menu.h"
#include "st_strings.h"
#include "tev_text_edit_view.h"
#include "tl_timeline_window.h"
#include "tv_time_view.h"
#include "ws_window_save.h"
#include "wm_window_mgr.h"
#include "vw_redraw_interrupt.h"
#include "ut_utilities.h"
#include "pl_graphics.h"
#include "pl_window.h"
#include "pl_presenters.h"

namespace {

constexpr double kDegree = 0.01745329252133956;

class FigureEditorTest : public FigureEditorFixture {
protected:
    // Presses a button of the enter-body alert, by a click into its place, before the
    // alert opens: Return for the default, Escape for Cancel.
    static void answer_edit_body_alert(int16_t button)
    {
        dm_confirm_with_user_set(true);
        if (button == 1) return post_key(13, pl::key_return);
        if (button == 2) return post_key(27, pl::key_escape);
        // "Open One": (68, 12, 88, 100) in the alert.
        alert_button_click_post(DI_ALERT_EDIT_BODY, 78, 56);
    }

    static int32_t editors()
    {
        int32_t n = 0;
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) n += few_figure_editor_window_get_f(i) != nullptr;
        return n;
    }

    // The live keys of a dancer (what undo marks away does not count).
    static std::string angle_keys(int32_t document, int32_t dancer)
    {
        return dn_test::live_image(dn_dancer_hndl_get_f(document, dancer));
    }

    // The dancer's pose at the frame, joint by joint, as float quaternions.
    static std::vector<quaternion> pose_at(int32_t document, int32_t dancer, int32_t frame, int16_t joints)
    {
        SJV_JOINTS_VALUES_TYPE_STRUCT** pose =
            dr_dancer_frame_joints_values_get_f(dn_dancer_hndl_get_f(document, dancer), frame);
        std::vector<quaternion> out;
        if (!pose) return out;
        for (int16_t j = 0; j < joints; ++j) {
            quaternion q{};
            sjv_joint_orientation_float_get(pose, j, &q);
            out.push_back(q);
        }
        sjv_joints_values_dispose(pose);
        return out;
    }

    // Exactly these joints selected in the edit view.
    static void select_joints(fev_figure_edit_view_class* view, const std::vector<int16_t>& joints)
    {
        JTS_JOINTS_SELECTION_TYPE_STRUCT** s = jts_joint_selection_create_f(view->skeleton_get_f());
        ASSERT_NE(s, nullptr);
        for (int16_t j : joints) jts_joint_selection_set(s, j, 1);
        view->joints_selection_change_e(s);
        jts_joint_selection_dispose(s);
    }

    static quaternion about(float degrees, coord3 axis)
    {
        quaternion q{1, {0, 0, 0}};
        qt_rotate(&q, float(degrees * kDegree), &axis);
        return q;
    }

    // One drag in the edit view: start, `steps` steps that each turn joint 1 a little
    // further about z with the clock moved past the timed update, and the end.
    static void drag(few_figure_editor_window* e, int steps)
    {
        fev_figure_edit_view_class* view = e->figure_edit_view_get_f();
        e->childs_message_f(view, 0, 0);
        for (int i = 1; i <= steps; ++i) {
            const quaternion q = about(10.0f * float(i), {0, 0, 1});
            view->joint_orientation_float_set(1, &q);
            pl::clock_advance(FEW_TIMED_UPDATE_TICKS + 1);
            e->childs_message_f(view, 1, 0);
        }
        e->childs_message_f(view, 2, 0);
    }
};

bool near(const quaternion& a, const quaternion& b)
{
    const float d = std::fabs(a.w * b.w + a.axis.x * b.axis.x + a.axis.y * b.axis.y + a.axis.z * b.axis.z);
    // Stored orientations are fixed point: a unit quaternion comes back within 1e-4.
    return std::fabs(d - 1.0f) < 1e-3f;
}

} // namespace

// ---- enter body ----

// Three selected dancers with the question asked: Cancel opens nothing, "Open One" only
// the first dancer's editor, "Open All" one editor each.
TEST_F(FigureEditorTest, EnterBodyOnThreeDancersAsksAndOpensWhatTheButtonSays)
{
    struct Case {
        int16_t button;
        int32_t windows;
    };
    for (const Case c : {Case{2, 0}, Case{3, 1}, Case{1, 3}}) {
        SCOPED_TRACE(c.button);
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        const int32_t doc = dance(3);
        DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
        for (int32_t d = 0; d < 3; ++d)
            dn_dance_selection_insert_e(s, dr_dancer_id_get_f(dn_dancer_hndl_indexed_get_f(doc, d)), 2, 3);
        answer_edit_body_alert(c.button);
        EXPECT_FALSE(dn_dance_enter_body_e(doc, -1, s, false, true));
        EXPECT_EQ(dm_alert_last_text_get_f().find("3") != std::string::npos, true) << dm_alert_last_text_get_f();
        EXPECT_EQ(editors(), c.windows);
        if (c.windows == 1) {
            const int32_t w = vw_view_window_find_f(doc, DW_KIND_FIGURE_EDITOR, VW_FIND_FROM_START, 1);
            few_figure_editor_window* e = few_figure_editor_window_get_f(w);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->dancer_id_get_f(), dn_dance_selection_dancer_id_get_f(s, 0));
            EXPECT_EQ(e->frame_get_f(), 2);
        }
        dn_dance_selection_dispose(s);
    }
}

// Without the question only the first dancer opens.
TEST_F(FigureEditorTest, EnterBodyWithoutAskingOpensTheFirstDancerOnly)
{
    const int32_t doc = dance(3);
    DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
    for (int32_t d = 0; d < 3; ++d) dn_dance_selection_insert_e(s, dr_dancer_id_get_f(dn_dancer_hndl_indexed_get_f(doc, d)), 0, 1);
    EXPECT_FALSE(dn_dance_enter_body_e(doc, -1, s, false, false));
    EXPECT_EQ(editors(), 1);
    dn_dance_selection_dispose(s);
}

// A dancer that no editor shows takes over the dance's editor: the window edits the
// frame it shows, F to F + 1, so its writes land on the frame on screen.
TEST_F(FigureEditorTest, AReusedEditorEditsTheFrameItShows)
{
    const int32_t doc = dance(2);
    const int32_t first = dr_dancer_id_get_f(dn_dancer_hndl_indexed_get_f(doc, 0));
    const int32_t second = dr_dancer_id_get_f(dn_dancer_hndl_indexed_get_f(doc, 1));
    few_figure_editor_window* e = editor(doc, first, 0);
    ASSERT_NE(e, nullptr);
    DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
    dn_dance_selection_insert_e(s, second, 5, 6);
    EXPECT_FALSE(dn_dance_enter_body_e(doc, -1, s, false, false));
    dn_dance_selection_dispose(s);
    EXPECT_EQ(editors(), 1);
    EXPECT_EQ(e->dancer_id_get_f(), second);
    EXPECT_EQ(e->frame_get_f(), 5);
    int32_t start = -1, end = -1;
    ASSERT_TRUE(dn_dance_selection_get_f(e->dance_selection_get_f(), second, &start, &end));
    EXPECT_EQ(start, 5);
    EXPECT_EQ(end, 6);
    // Asking for a new window makes one beside it.
    DS_DANCE_SELECTION_TYPE_STRUCT** again = dn_dance_selection_create_f();
    dn_dance_selection_insert_e(again, second, 5, 6);
    EXPECT_FALSE(dn_dance_enter_body_e(doc, -1, again, true, false));
    dn_dance_selection_dispose(again);
    EXPECT_EQ(editors(), 2);
}

// Command 31 follows the window's selected dancers.
TEST_F(FigureEditorTest, TheEnterBodyCommandIsEnabledWithASelectedDancer)
{
    const int32_t doc = dance(1);
    const int32_t stage = stage_window(doc);
    ASSERT_GE(stage, 0);
    DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_window_selection_get(stage);
    ASSERT_NE(s, nullptr);
    dn_dance_selection_clear(s);
    EXPECT_EQ(dn_command_function_dance_enter_body(31, 0, stage, 0), 0);
    dn_dance_selection_insert_e(s, dr_dancer_id_get_f(dn_dancer_hndl_indexed_get_f(doc, 0)), 3, 4);
    EXPECT_EQ(dn_command_function_dance_enter_body(31, 0, stage, 0), 1);
    EXPECT_EQ(dn_command_function_dance_enter_body(31, 0, stage, 2), 255);
    EXPECT_EQ(dn_command_function_dance_enter_body(31, 0, stage, 1), 1);
    EXPECT_EQ(editors(), 1);
}

// ---- writing a drag into the dance ----

// A drag of several steps leaves one undoable step, named by command 75, holding the
// dragged pose at the window's frame; its Undo gives back the keys byte for byte.
TEST_F(FigureEditorTest, OneDragIsOneUndoStepThatRestoresThePose)
{
    const int32_t doc = dance(1);
    const int32_t dancer = dr_dancer_id_get_f(dn_dancer_hndl_indexed_get_f(doc, 0));
    few_figure_editor_window* e = editor(doc, dancer, 4);
    ASSERT_NE(e, nullptr);
    const std::string before = angle_keys(doc, dancer);
    const std::vector<quaternion> pose_before = pose_at(doc, dancer, 4, 3);
    ASSERT_EQ(pose_before.size(), 3u);

    drag(e, 4);
    EXPECT_EQ(dc_document_command_get_f(doc), FEW_COMMAND_DRAG);
    const std::vector<quaternion> dragged = pose_at(doc, dancer, 4, 3);
    ASSERT_EQ(dragged.size(), 3u);
    EXPECT_TRUE(near(dragged[1], about(40, {0, 0, 1})));
    EXPECT_NE(angle_keys(doc, dancer), before);

    ASSERT_FALSE(de_dance_edit_undo(doc));
    EXPECT_EQ(angle_keys(doc, dancer), before);
    const std::vector<quaternion> undone = pose_at(doc, dancer, 4, 3);
    for (size_t j = 0; j < undone.size(); ++j) EXPECT_TRUE(near(undone[j], pose_before[j])) << j;
    EXPECT_FALSE(em_error_occurred_f());
}

// Each step takes back only the drag's own write: the document's previous command, whose
// undo is a special one (reversing the selection), is never run by the drag.
TEST_F(FigureEditorTest, DragStepsNeverUndoTheCommandBeforeTheDrag)
{
    const int32_t doc = dance(1);
    const int32_t dancer = dr_dancer_id_get_f(dn_dancer_hndl_indexed_get_f(doc, 0));
    few_figure_editor_window* e = editor(doc, dancer, 4);
    ASSERT_NE(e, nullptr);
    // A key at frame 1 made by a command whose undo is not a toggle of its stamp.
    DS_DANCE_SELECTION_TYPE_STRUCT** one = dn_dance_selection_create_f();
    dn_dance_selection_insert_e(one, dancer, 1, 2);
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = sjv_joints_values_duplicate_f(e->joints_values_get_f());
    ASSERT_NE(pose, nullptr);
    quaternion bent = about(30, {1, 0, 0});
    sjv_joint_orientation_float_set(pose, 2, &bent);
    ASSERT_FALSE(dn_dance_frame_assume_e(doc, 1, one, true, pose, nullptr, nullptr));
    de_dance_edit_undo_data_set(doc, one, nullptr);
    dc_document_command_set(doc, DE_COMMAND_RETROGRADE);
    sjv_joints_values_dispose(pose);
    dn_dance_selection_dispose(one);
    const std::vector<quaternion> at_one = pose_at(doc, dancer, 1, 3);

    drag(e, 3);
    EXPECT_EQ(dc_document_command_get_f(doc), FEW_COMMAND_DRAG);
    const std::vector<quaternion> still = pose_at(doc, dancer, 1, 3);
    ASSERT_EQ(still.size(), at_one.size());
    for (size_t j = 0; j < still.size(); ++j)
        EXPECT_TRUE(near(still[j], at_one[j])) << j << ": " << still[j].w << " " << still[j].axis.x << " / "
                                               << at_one[j].w << " " << at_one[j].axis.x;
    EXPECT_TRUE(near(still[2], bent));
}

// With range edit on and a timeline selection of several frames, the keys stay as they
// were through the drag; its end makes one range edit over the timeline's selection.
TEST_F(FigureEditorTest, WithRangeEditTheKeysChangeOnlyAtTheEnd)
{
    const int32_t doc = dance(1, 20);
    const int32_t dancer = dr_dancer_id_get_f(dn_dancer_hndl_indexed_get_f(doc, 0));
    gm_2d_rect_type rect{300, 40, 500, 640};
    const int32_t line = vw_view_window_create_f(DW_KIND_TIMELINE, doc, &rect, 0, "Timeline");
    ASSERT_GE(line, 0);
    vw_view_window_show(line);
    DS_DANCE_SELECTION_TYPE_STRUCT** range = dn_dance_window_selection_get(line);
    ASSERT_NE(range, nullptr);
    dn_dance_selection_clear(range);
    dn_dance_selection_insert_e(range, dancer, 2, 12);
    few_figure_editor_window* e = editor(doc, dancer, 6);
    ASSERT_NE(e, nullptr);
    auto* box = dynamic_cast<cbc_check_box_class*>(e->child_find_f(FEW_ITEM_RANGE_EDIT));
    ASSERT_NE(box, nullptr);
    box->value_set(1);
    e->childs_message_f(box, 1, 0);
    ASSERT_TRUE(e->range_edit_enabled());
    EXPECT_EQ(dw_dance_window_range_selection_get_f(vw_id_get_f(e)), range);
    const std::string before = angle_keys(doc, dancer);

    fev_figure_edit_view_class* view = e->figure_edit_view_get_f();
    select_joints(view, {1});
    e->childs_message_f(view, 0, 0);
    for (int i = 1; i <= 3; ++i) {
        const quaternion q = about(15.0f * float(i), {0, 0, 1});
        view->joint_orientation_float_set(1, &q);
        pl::clock_advance(FEW_TIMED_UPDATE_TICKS + 1);
        e->childs_message_f(view, 1, 0);
        EXPECT_EQ(angle_keys(doc, dancer), before) << "step " << i;
    }
    e->childs_message_f(view, 2, 0);
    EXPECT_NE(angle_keys(doc, dancer), before);
    EXPECT_EQ(dc_document_command_get_f(doc), REA_COMMAND_RANGE_EDIT_ABSOLUTE);
    const std::vector<quaternion> inside = pose_at(doc, dancer, 7, 3);
    ASSERT_EQ(inside.size(), 3u);
    EXPECT_TRUE(near(inside[1], about(45, {0, 0, 1})));

    // A timeline selection of one frame is no range: the same drag writes a key.
    dn_dance_selection_set_e(range, dancer, 6, 7);
    EXPECT_FALSE(e->range_edit_enabled());
    drag(e, 1);
    EXPECT_EQ(dc_document_command_get_f(doc), FEW_COMMAND_DRAG);
}

// ---- layout ----

// From a height of 224 the rotate bar, the zoom bar and the scroll bar keep their
// places; below it they share the height above the bottom bar in thirds.
TEST_F(FigureEditorTest, TheRightColumnSharesItsHeightInThirdsBelow224)
{
    const int32_t doc = dance(1);
    few_figure_editor_window* e = editor(doc, dr_dancer_id_get_f(dn_dancer_hndl_indexed_get_f(doc, 0)), 0);
    ASSERT_NE(e, nullptr);
    struct Case {
        int16_t height;
        gm_2d_rect_type rotate, zoom, scroll;
    };
    const Case cases[] = {
        {224, {0, -16, 80, 0}, {79, -16, 159, 0}, {158, -16, -14, 0}},
        {223, {0, -16, 69, 0}, {69, -16, 138, 0}, {138, -16, -14, 0}},
        {100, {0, -16, 28, 0}, {28, -16, 56, 0}, {56, -16, -14, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        e->size_set(450, c.height);
        e->resize();
        auto anchors = [&](int16_t id) {
            gm_2d_rect_type r{};
            ve_view_class* v = e->child_find_f(id);
            EXPECT_NE(v, nullptr);
            if (v) v->bound_relative_get(&r);
            return r;
        };
        auto same = [](gm_2d_rect_type a, gm_2d_rect_type b) {
            return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
        };
        EXPECT_TRUE(same(anchors(FEW_ITEM_ROTATE_V), c.rotate));
        EXPECT_TRUE(same(anchors(FEW_ITEM_ZOOM), c.zoom));
        EXPECT_TRUE(same(anchors(FEW_ITEM_SCROLL_V), c.scroll));
        // The right column is a third of the width, at most a quarter of the height.
        const int16_t column = int16_t(std::min(450 / 3, (c.height - 16) / 4));
        const gm_2d_rect_type ortho = anchors(FEW_ITEM_ORTHOGONAL);
        EXPECT_EQ(ortho.left, -16 - column);
        EXPECT_EQ(ortho.bottom, 3 * column);
        EXPECT_EQ(anchors(FEW_ITEM_VIEW).right, -16 - column);
    }
}

// ---- joint controls ----

// The axis widgets, the spheres and the reference axes view serve exactly one selected
// joint: with two (or none) they are disabled and the axes view shows the view's frame.
TEST_F(FigureEditorTest, TwoSelectedJointsDisableTheAxisWidgetsAndSpheres)
{
    const int32_t doc = dance(1);
    few_figure_editor_window* e = editor(doc, dr_dancer_id_get_f(dn_dancer_hndl_indexed_get_f(doc, 0)), 0);
    ASSERT_NE(e, nullptr);
    fev_figure_edit_view_class* view = e->figure_edit_view_get_f();
    char view_title[256] = {};
    st_string_get_f(view_title, FEW_STRING_VIEW_FRAME);
    struct Case {
        std::vector<int16_t> joints;
        bool enabled;
    };
    for (const Case& c : {Case{{1}, true}, Case{{0, 1}, false}, Case{{}, false}, Case{{2}, true}}) {
        SCOPED_TRACE(testing::Message() << c.joints.size() << " joints, first " << (c.joints.empty() ? -1 : c.joints[0]));
        select_joints(view, c.joints);
        e->joints_selection_changed();
        // A widget is enabled through its parts.
        for (int16_t id : {FEW_ITEM_AXIS_X, FEW_ITEM_AXIS_Y, FEW_ITEM_AXIS_Z}) {
            auto* widget = dynamic_cast<aew_axis_edit_widget*>(e->child_find_f(id));
            ASSERT_NE(widget, nullptr);
            EXPECT_EQ(widget->dial_get_f()->enable_get_f() != 0, c.enabled) << id;
        }
        for (int16_t id : {FEW_ITEM_NEAR_SPHERE, FEW_ITEM_FAR_SPHERE})
            EXPECT_EQ(e->child_find_f(id)->enable_get_f() != 0, c.enabled) << id;
        auto* axes = dynamic_cast<rav_reference_axes_view*>(e->child_find_f(FEW_ITEM_AXES_VIEW));
        ASSERT_NE(axes, nullptr);
        EXPECT_EQ(std::string(axes->title_get_f()) == view_title, !c.enabled);
        // An angle typed into a widget turns the joint only with one joint selected.
        auto orientations = [&] {
            std::vector<quaternion> out(3);
            for (int16_t j = 0; j < 3; ++j) view->joint_orientation_float_get(j, &out[size_t(j)]);
            return out;
        };
        const std::vector<quaternion> before = orientations();
        e->handle_axis_angles_changed(0, 25.0f);
        const std::vector<quaternion> after = orientations();
        bool changed = false;
        for (size_t j = 0; j < 3; ++j) changed = changed || !near(before[j], after[j]);
        if (c.enabled) {
            EXPECT_TRUE(near(after[size_t(c.joints[0])], about(25, {1, 0, 0})));
        }
        EXPECT_EQ(changed, c.enabled);
    }
}

// The widgets show each twist within ±180 degrees: a twist beyond that is shown from the
// negated quaternion, which is the same rotation.
TEST_F(FigureEditorTest, AxisAnglesBeyond180ComeFromTheNegatedQuaternion)
{
    struct Case {
        quaternion q;
        float x, y, z;
    };
    const quaternion beyond_x{float(std::cos(100 * kDegree)), {float(std::sin(100 * kDegree)), 0, 0}};  // 200 about x
    const Case cases[] = {
        {about(0, {1, 0, 0}), 0, 0, 0},
        {about(90, {0, 1, 0}), 0, 90, 0},
        {about(-45, {0, 0, 1}), 0, 0, -45},
        {beyond_x, -160, 0, 0},
        {quaternion{-1, {0, 0, 0}}, 0, 0, 0},
        {quaternion{-0.7071068f, {0, 0, -0.7071068f}}, 0, 0, 90},
    };
    for (const Case& c : cases) {
        float d[3];
        few_axis_angles_get(c.q, d);
        SCOPED_TRACE(testing::Message() << c.q.w << " " << c.q.axis.x << " " << c.q.axis.y << " " << c.q.axis.z);
        EXPECT_NEAR(d[0], c.x, 1e-2);
        EXPECT_NEAR(d[1], c.y, 1e-2);
        EXPECT_NEAR(d[2], c.z, 1e-2);
        for (float a : d) EXPECT_LE(std::fabs(a), 180.0f);
    }
}

// ---- the window's other forms ----

// A restored editor whose dancer is gone answers failure, and the opener disposes it
// instead of showing a window of nobody.
TEST_F(FigureEditorTest, ARestoredEditorWhoseDancerIsGoneIsNotOpened)
{
    const int32_t doc = dance(2);
    const int32_t second = dr_dancer_id_get_f(dn_dancer_hndl_indexed_get_f(doc, 1));
    few_figure_editor_window* e = editor(doc, second, 3);
    ASSERT_NE(e, nullptr);
    const int32_t w = vw_id_get_f(e);
    DT_DATA_HEADER_TYPE_STRUCT** saved = ws_window_save_f(w);
    ASSERT_NE(saved, nullptr);
    vw_view_window_dispose(w);

    gm_2d_rect_type rect{40, 40, 440, 490};
    const int32_t again = vw_view_window_open_f(DW_KIND_FIGURE_EDITOR, doc, &rect, saved);
    ASSERT_GE(again, 0);
    EXPECT_EQ(few_figure_editor_window_get_f(again)->dancer_id_get_f(), second);
    vw_view_window_dispose(again);

    ASSERT_FALSE(dr_dancer_delete_e(doc, second));
    em_error_reset();
    EXPECT_EQ(vw_view_window_open_f(DW_KIND_FIGURE_EDITOR, doc, &rect, saved), -1);
    EXPECT_EQ(editors(), 0);
    dt_data_dispose(saved);
}

// On a stance palette the editor has no range edit, and item 9 is the stance's name.
TEST_F(FigureEditorTest, OnAStancePaletteItemNineIsTheStanceName)
{
    const int32_t palette = dc_document_allocate_f(DC_DOCUMENT_KIND_STANCE_PALETTE);
    ASSERT_GE(palette, 0);
    gm_2d_rect_type rect{40, 40, 440, 490};
    const int32_t w = vw_view_window_create_f(DW_KIND_FIGURE_EDITOR, palette, &rect, 0, "");
    few_figure_editor_window* e = few_figure_editor_window_get_f(w);
    ASSERT_NE(e, nullptr);
    for (int16_t id : {FEW_ITEM_RANGE_EDIT, FEW_ITEM_ABSOLUTE, FEW_ITEM_RELATIVE})
        EXPECT_EQ(e->child_find_f(id), nullptr) << id;
    EXPECT_NE(dynamic_cast<tev_text_edit_view*>(e->child_find_f(FEW_ITEM_FRAME)), nullptr);
    EXPECT_FALSE(e->range_edit_on_f());
    EXPECT_EQ(e->dancer_get_f(), nullptr);
    for (int16_t id : {FEW_ITEM_ROOT_DRAG, FEW_ITEM_ROOT_ROTATE, FEW_ITEM_LIMITS_EDIT, FEW_ITEM_LIMITS_ON})
        EXPECT_NE(e->child_find_f(id), nullptr) << id;
}

// The check boxes: root rotate follows root drag; the radios follow range edit and
// exclude each other.
TEST_F(FigureEditorTest, TheCheckBoxesEnableTheirDependents)
{
    const int32_t doc = dance(1);
    few_figure_editor_window* e = editor(doc, dr_dancer_id_get_f(dn_dancer_hndl_indexed_get_f(doc, 0)), 0);
    ASSERT_NE(e, nullptr);
    auto item = [&](int16_t id) { return dynamic_cast<ctl_control_class*>(e->child_find_f(id)); };
    EXPECT_EQ(item(FEW_ITEM_ROOT_ROTATE)->enable_get_f(), 0);
    EXPECT_EQ(item(FEW_ITEM_LIMITS_ON)->value_get_f(), 1);
    item(FEW_ITEM_ROOT_DRAG)->value_set(1);
    e->childs_message_f(item(FEW_ITEM_ROOT_DRAG), 1, 0);
    EXPECT_NE(item(FEW_ITEM_ROOT_ROTATE)->enable_get_f(), 0);
    item(FEW_ITEM_ROOT_DRAG)->value_set(0);
    e->childs_message_f(item(FEW_ITEM_ROOT_DRAG), 0, 0);
    EXPECT_EQ(item(FEW_ITEM_ROOT_ROTATE)->enable_get_f(), 0);

    EXPECT_EQ(item(FEW_ITEM_ABSOLUTE)->enable_get_f(), 0);
    item(FEW_ITEM_RANGE_EDIT)->value_set(1);
    e->childs_message_f(item(FEW_ITEM_RANGE_EDIT), 1, 0);
    EXPECT_NE(item(FEW_ITEM_ABSOLUTE)->enable_get_f(), 0);
    EXPECT_NE(item(FEW_ITEM_RELATIVE)->enable_get_f(), 0);
    EXPECT_TRUE(e->range_edit_is_absolute());
    item(FEW_ITEM_RELATIVE)->value_set(1);
    e->childs_message_f(item(FEW_ITEM_RELATIVE), 1, 0);
    EXPECT_FALSE(e->range_edit_is_absolute());
    EXPECT_EQ(item(FEW_ITEM_ABSOLUTE)->value_get_f(), 0);
    item(FEW_ITEM_RANGE_EDIT)->value_set(0);
    e->childs_message_f(item(FEW_ITEM_RANGE_EDIT), 0, 0);
    EXPECT_EQ(item(FEW_ITEM_ABSOLUTE)->enable_get_f(), 0);
    EXPECT_EQ(item(FEW_ITEM_RELATIVE)->enable_get_f(), 0);
}

// The edit view's floor: 4.75 by 4.75, unless the preferences keep the editor's own.
// Dropped files are refused.
TEST_F(FigureEditorTest, TheEditViewsFloorComesFromThePreferencesWhenTheyHoldOne)
{
    const int32_t doc = dance(1);
    const int32_t dancer = dr_dancer_id_get_f(dn_dancer_hndl_indexed_get_f(doc, 0));
    auto width = [&](few_figure_editor_window* e) {
        DT_DATA_HEADER_TYPE_STRUCT** floor = e->stage_floor_get_f();
        EXPECT_NE(floor, nullptr);
        return floor ? reinterpret_cast<SF_STAGE_FLOOR_TYPE*>(*floor)->stage_width : 0.0f;
    };
    few_figure_editor_window* plain = editor(doc, dancer, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(width(plain), FEV_FLOOR_SIZE);
    EXPECT_EQ(dt_data_id_get_f(plain->stage_floor_get_f()), int32_t(FEV_FLOOR_ID));
    EXPECT_EQ(plain->figure_edit_view_get_f()->drag_file_acceptable_f(nullptr, nullptr, nullptr), 0);

    DT_DATA_HEADER_TYPE_STRUCT** kept = dt_data_create_f(DT_DATA_KIND_STAGE_FLOOR, int32_t(FEV_FLOOR_ID), 0);
    ASSERT_NE(kept, nullptr);
    sf_stage_floor_initialize_f(kept);
    reinterpret_cast<SF_STAGE_FLOOR_TYPE*>(*kept)->stage_width = 2.5f;
    ASSERT_NE(pf_preferences_hndl_set_use_id_e(kept), nullptr);
    dt_data_dispose(kept);
    few_figure_editor_window* preferred = editor(doc, dancer, 0);
    ASSERT_NE(preferred, nullptr);
    EXPECT_FLOAT_EQ(width(preferred), 2.5f);
}

// The window's save holds a copy of its floor. Reopened from it, the window takes the
// stored floor only when that record is larger than its own (a later version's, with
// more fields); a stored floor of its own size leaves the fresh floor as it is.
TEST_F(FigureEditorTest, TheSavedFloorComesBackOnlyWhenItIsTheLargerRecord)
{
    const int32_t doc = dance(1);
    const int32_t dancer = dr_dancer_id_get_f(dn_dancer_hndl_indexed_get_f(doc, 0));
    few_figure_editor_window* e = editor(doc, dancer, 3);
    ASSERT_NE(e, nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** floor = e->stage_floor_get_f();
    ASSERT_NE(floor, nullptr);
    reinterpret_cast<SF_STAGE_FLOOR_TYPE*>(*floor)->stage_width = 3.25f;
    const int32_t w = vw_id_get_f(e);
    DT_DATA_HEADER_TYPE_STRUCT** saved = ws_window_save_f(w);
    ASSERT_NE(saved, nullptr);
    vw_view_window_dispose(w);
    DT_DATA_HEADER_TYPE_STRUCT** stored = dt_data_field_hndl_get_f(saved, DT_DATA_KIND_STAGE_FLOOR);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(dt_data_id_get_f(stored), int32_t(FEV_FLOOR_ID));
    EXPECT_FLOAT_EQ(reinterpret_cast<SF_STAGE_FLOOR_TYPE*>(*stored)->stage_width, 3.25f);

    struct Case {
        int32_t grow;
        float width;
    };
    for (const Case& c : {Case{0, FEV_FLOOR_SIZE}, Case{16, 3.25f}}) {
        if (c.grow) {
            std::vector<char> fixed(size_t(dt_data_fixed_size_data_get_f(stored, nullptr, 0) + c.grow), 0);
            dt_data_fixed_size_data_get_f(stored, fixed.data(), int32_t(fixed.size()));
            ASSERT_GT(dt_data_fixed_size_data_set_f(stored, fixed.data(), int32_t(fixed.size())), 0);
        }
        gm_2d_rect_type rect{40, 40, 440, 490};
        const int32_t again = vw_view_window_open_f(DW_KIND_FIGURE_EDITOR, doc, &rect, saved);
        ASSERT_GE(again, 0) << c.grow;
        few_figure_editor_window* reopened = few_figure_editor_window_get_f(again);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(reopened->dancer_id_get_f(), dancer);
        EXPECT_FLOAT_EQ(reinterpret_cast<SF_STAGE_FLOOR_TYPE*>(*reopened->stage_floor_get_f())->stage_width, c.width)
            << "stored floor grown by " << c.grow;
        vw_view_window_dispose(again);
    }
    EXPECT_FALSE(em_error_occurred_f());
    dt_data_dispose(saved);
}

// A drag step that brings its mouse point writes the dance only once the mouse has
// rested 4 ticks there; a mouse that has moved off the point abandons the refresh at
// once, and the dance keeps its keys until a later step or the drag's end.
TEST_F(FigureEditorTest, APointedDragStepWaitsForTheMouseToRestAndGivesUpWhenItMoves)
{
    struct Case {
        int16_t moved;
        bool written;
        bool waited;
    };
    for (const Case& c : {Case{0, true, true}, Case{1, false, false}}) {
        const int32_t doc = dance(1);
        const int32_t dancer = dr_dancer_id_get_f(dn_dancer_hndl_indexed_get_f(doc, 0));
        few_figure_editor_window* e = editor(doc, dancer, 4);
        ASSERT_NE(e, nullptr);
        fev_figure_edit_view_class* view = e->figure_edit_view_get_f();
        const std::string before = angle_keys(doc, dancer);
        gm_2d_point_type at{};
        view->drag_point_get(&at);
        const int32_t window = view->window_id_find_f();
        const gm_2d_point_type global = window <= 0 ? at : wm_window_local_to_global_f(wm_window_id_of_f(window), at);
        pl::test_set_mouse(pl::Point{int16_t(global.y + c.moved), global.x}, true);

        e->childs_message_f(view, SEV_MESSAGE_DRAG_START, 0);
        const quaternion q = about(30, {0, 0, 1});
        view->joint_orientation_float_set(1, &q);
        const int32_t start = ut_ticks_get_f();
        e->childs_message_f(view, SEV_MESSAGE_DRAG_STEP, SEV_STEP_WITH_POINT);
        const int32_t waited = ut_ticks_get_f() - start;
        // The start wrote the pose as it was; only a refresh writes the turned joint.
        const std::vector<quaternion> stepped = pose_at(doc, dancer, 4, 3);
        ASSERT_EQ(stepped.size(), 3u);
        EXPECT_EQ(near(stepped[1], q), c.written) << "mouse moved " << c.moved;
        if (c.waited) EXPECT_GT(waited, FEW_REST_TICKS) << "mouse moved " << c.moved;
        else EXPECT_EQ(waited, 0) << "mouse moved " << c.moved;
        e->childs_message_f(view, SEV_MESSAGE_DRAG_END, 0);
        // The drag's end writes the key whatever the steps did.
        EXPECT_NE(angle_keys(doc, dancer), before) << "mouse moved " << c.moved;
        EXPECT_TRUE(near(pose_at(doc, dancer, 4, 3)[1], q)) << "mouse moved " << c.moved;
        vw_view_window_interupt_redraw_function_set(nullptr);
        pl::test_set_mouse(pl::Point{0, 0}, false);
    }
}

// A drag of the near sphere steers the selected joint's limb by inverse kinematics and
// leaves one step in the dance; meanwhile the edit view's own drag messages are ignored.
TEST_F(FigureEditorTest, ASphereDragTurnsTheLimbAndEndsItsTracker)
{
    const int32_t doc = dance(1);
    const int32_t dancer = dr_dancer_id_get_f(dn_dancer_hndl_indexed_get_f(doc, 0));
    few_figure_editor_window* e = editor(doc, dancer, 2);
    ASSERT_NE(e, nullptr);
    e->size_set(450, 400);
    e->resize();
    fev_figure_edit_view_class* view = e->figure_edit_view_get_f();
    select_joints(view, {1});
    auto* near_sphere = dynamic_cast<sph_sphere_control_class*>(e->child_find_f(FEW_ITEM_NEAR_SPHERE));
    ASSERT_NE(near_sphere, nullptr);
    const std::string before = angle_keys(doc, dancer);
    coord3 limb_before{};
    view->limb_line_get(&limb_before);

    e->childs_message_f(near_sphere, 0, 0);
    EXPECT_TRUE(e->sphere_drag_get_f());
    // The view's messages wait while the sphere drags.
    e->childs_message_f(view, 2, 0);
    for (int i = 1; i <= 5; ++i) {
        const float a = float(i) * 0.15f;
        coord3 v{std::sin(a), 0.0f, -std::cos(a)};
        near_sphere->vector_set(&v);
        pl::clock_advance(FEW_TIMED_UPDATE_TICKS + 1);
        e->childs_message_f(near_sphere, 3, 0);
    }
    e->childs_message_f(near_sphere, 1, 0);
    EXPECT_FALSE(e->sphere_drag_get_f());
    EXPECT_EQ(view->joint_tracker_get_f(), nullptr);
    coord3 limb_after{};
    view->limb_line_get(&limb_after);
    EXPECT_GT(std::fabs(limb_after.x - limb_before.x) + std::fabs(limb_after.z - limb_before.z), 0.05f);
    EXPECT_EQ(dc_document_command_get_f(doc), FEW_COMMAND_DRAG);
    EXPECT_NE(angle_keys(doc, dancer), before);
    ASSERT_FALSE(de_dance_edit_undo(doc));
    EXPECT_EQ(angle_keys(doc, dancer), before);
}

// An undo made in another window brings the window the restored pose, and its axis
// widgets show that pose's angles again.
TEST_F(FigureEditorTest, AnUndoElsewhereRefreshesTheAxisWidgets)
{
    const int32_t doc = dance(1);
    const int32_t dancer = dr_dancer_id_get_f(dn_dancer_hndl_indexed_get_f(doc, 0));
    const int32_t stage = stage_window(doc);
    ASSERT_GE(stage, 0);
    few_figure_editor_window* e = editor(doc, dancer, 4);
    ASSERT_NE(e, nullptr);
    fev_figure_edit_view_class* view = e->figure_edit_view_get_f();
    select_joints(view, {1});
    auto* z = dynamic_cast<aew_axis_edit_widget*>(e->child_find_f(FEW_ITEM_AXIS_Z));
    ASSERT_NE(z, nullptr);
    const float before = z->float_value_get_f();

    drag(e, 4);
    EXPECT_NEAR(z->float_value_get_f(), 40.0f, 0.5f);
    ASSERT_EQ(dn_command_function_dance_undo(12, 0, stage, 1), 1);
    EXPECT_NEAR(z->float_value_get_f(), before, 0.5f);
}

// ---- drops on the edit view ----

// A drag that ends over the edit view leaves no drop highlight behind, whether it was
// dragged inside the program (a picture, which the view does not take) or dropped from
// the file manager: the view's frame pixels are its own again, in its own window, even
// when another window's port is current at the drop.
TEST_F(FigureEditorTest, ADragEndingOverTheEditViewTakesItsHighlightDown)
{
    const int32_t doc = dance(1);
    const int32_t dancer = dr_dancer_id_get_f(dn_dancer_hndl_indexed_get_f(doc, 0));
    few_figure_editor_window* e = editor(doc, dancer, 4);
    ASSERT_NE(e, nullptr);
    drg_drag_initialize_e();
    // The drag layer's hooks go again with the test, however it ends.
    struct Hooks {
        ~Hooks()
        {
            veh_hooks.drag_view_acceptable = nullptr;
            veh_hooks.drag_hilite_show = nullptr;
            veh_hooks.drag_hilite_hide = nullptr;
            in_hooks.files_drop = nullptr;
        }
    } hooks;
    ASSERT_NE(veh_hooks.drag_hilite_show, nullptr);
    fev_figure_edit_view_class* view = e->figure_edit_view_get_f();
    gm_2d_rect_type b;
    view->bounds_get(&b);
    ASSERT_GT(b.bottom - b.top, 8);
    ASSERT_GT(b.right - b.left, 8);
    // The program in front and the editor shown, as the user sees it.
    en_active_set(1);
    vw_view_window_select(e->id_get_f());
    vw_view_window_layer_maintain_do();
    pump_updates();
    const int32_t w = e->window_id_get_f();
    ASSERT_TRUE(pl::window_visible(w));
    const int16_t mid_v = int16_t((b.top + b.bottom) / 2), mid_h = int16_t((b.left + b.right) / 2);
    // The frame's pixels: its outer and inner column on the left, its top row, the far
    // corner.
    const std::vector<std::pair<int, int>> frame = {
        {b.left, mid_v}, {b.left + 1, mid_v}, {mid_h, b.top}, {mid_h, b.top + 1}, {b.right - 1, b.bottom - 1}};
    const std::string file = ::testing::TempDir() + "tervaly-fev-drop.txt";
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("x", f);
    std::fclose(f);

    const gm_2d_point_type inside{mid_v, mid_h};
    struct Case {
        const char* what;
        bool from_outside;
    } cases[] = {{"a picture dragged inside the program", false}, {"a file from the file manager", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pump_updates();
        std::vector<uint32_t> before;
        for (const auto& [x, y] : frame) before.push_back(pixel(w, x, y));
        // Another window's port is current when the drop ends.
        pl::Port* const other = pl::offscreen_create(pl::Rect{0, 0, 50, 50});
        ASSERT_NE(other, nullptr);
        pl::Port* const was = pl::current_port();
        pl::set_port(other);
        if (c.from_outside) {
            drg_files_drop_receive(e->id_get_f(), {file}, &inside);
        } else {
            drg_drag_type drag;
            drag.items.push_back(drg_drag_item_type{{drg_drag_flavor_type{uint32_t(fourcc("PICT")), 0, "picture"}}});
            pl::test_set_mouse(pl::local_to_global(w, pl::Point{mid_v, mid_h}), false);
            EXPECT_EQ(drg_drag_do_f(&drag, -1), e->id_get_f());
        }
        EXPECT_EQ(pl::current_port(), other) << "the port current before the drop is current after it";
        pl::set_port(was);
        pl::offscreen_dispose(other);
        EXPECT_FALSE(drg_drag_hilite_shown_f());
        for (size_t i = 0; i < frame.size(); ++i)
            EXPECT_EQ(pixel(w, frame[i].first, frame[i].second), before[i])
                << frame[i].first << "," << frame[i].second;
    }
    std::remove(file.c_str());
}

// ---- the body commands ----

namespace {

class BodyCommands : public FigureEditorTest {
protected:
    void SetUp() override
    {
        FigureEditorTest::SetUp();
        if (HasFatalFailure()) return;
        mni_menus_initialize();
        bc_body_commands_install();
        EXPECT_FALSE(em_error_occurred_f()) << "an error left by the set-up";
        em_error_reset();
    }
    void TearDown() override
    {
        // The clipboard outlives windows and documents: it goes while its memory is live.
        dnc_dance_scrap_release();
        bc_body_commands_release();
        ct_command_tables_reset();
        FigureEditorTest::TearDown();
    }
    // An editor on the first dancer of a one-dancer dance, its window active.
    few_figure_editor_window* open(int32_t doc)
    {
        few_figure_editor_window* e = editor(doc, dr_dancer_id_get_f(dn_dancer_hndl_indexed_get_f(doc, 0)), 0);
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i)
            if (e && few_figure_editor_window_get_f(i) == e) window = i;
        if (window >= 0) {
            // The editor's dancer over frame 0 is the window's dance selection.
            DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
            EXPECT_FALSE(dn_dance_selection_insert_e(s, dr_dancer_id_get_f(dn_dancer_hndl_indexed_get_f(doc, 0)), 0, 1));
            dn_dance_window_selection_set(window, s);
            dn_dance_selection_dispose(s);
            // The program in front, the editor its front window: its tables are active.
            en_active_set(1);
            vw_view_window_select(window);
            vw_view_window_layer_maintain_do();
        }
        // What opening a window leaves on the error stack (the window system's own
        // answers) is not what these tests are about.
        em_error_reset();
        EXPECT_TRUE(window >= 0 && vw_view_window_active_get_f(window)) << "the editor is not the active window";
        return e;
    }
    int32_t window = -1;  // the editor's index among the view windows
    // A one-dancer dance whose figure's three joints wear boxes.
    int32_t boxed_dance()
    {
        const int32_t doc = dn_test::dance_document_new(0);
        DT_DATA_DIRECTORY_TYPE_STRUCT** figure = sk_skeleton_unlinked_create_f(3);
        EXPECT_NE(figure, nullptr);
        // A chain standing up: joint 1 on top of 0, joint 2 on top of 1.
        for (int16_t j = 1; j < 3; ++j) {
            skj_joint_parent_set_e(figure, j, int16_t(j - 1));
            coord3 offset{0.0f, 0.2f, 0.0f};
            skj_joint_offset_set_e(figure, j, &offset);
        }
        EXPECT_FALSE(dn_dancer_add_e(doc, figure));
        dn_test::put_turn(dn_dancer_hndl_indexed_get_f(doc, 0), 0, 0);
        dn_test::put_turn(dn_dancer_hndl_indexed_get_f(doc, 0), 8, 0x2000);
        dn_dance_number_of_frames_update_f(doc);
        return doc;
    }
    static std::string part_bytes(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
    {
        return record_bytes(skj_joint_object_3d_get_f(skeleton, joint));
    }
    // A record's own data (after its header), a directory's children in turn: what a
    // copy has in common with the original.
    static std::string record_bytes(DT_DATA_HEADER_TYPE_STRUCT** record)
    {
        if (!record) return "";
        if (!dt_data_is_directory_f(record)) {
            const char* base = reinterpret_cast<const char*>(*record);
            return std::string(base + (*record)->data_header_size, base + (*record)->size);
        }
        std::string all;
        for (int32_t i = 0; i < dt_data_element_count_get_f(record); ++i) {
            all += record_bytes(dt_data_element_hndl_get_f(record, i));
            all.push_back('|');
        }
        return all;
    }
};

}  // namespace

TEST_F(BodyCommands, EnableStatesFollowTheSelectedJointsAndTheLock)
{
    const int32_t doc = dance(1);
    few_figure_editor_window* e = open(doc);
    ASSERT_NE(e, nullptr);
    fev_figure_edit_view_class* view = e->figure_edit_view_get_f();
    struct Case {
        std::vector<int16_t> joints;
        bool locked;
        int16_t command;
        uint8_t enabled;
    } cases[] = {
        // Without a selected joint the selection table is not searched at all.
        {{}, false, 135, 0}, {{}, false, 266, 0}, {{}, false, 146, 0}, {{}, false, 33, 0},
        {{1}, false, 135, 1}, {{0, 1}, false, 135, 1}, {{0, 1, 2}, false, 135, 0},
        {{1}, false, 145, 1}, {{1}, false, 151, 1}, {{0, 1}, false, 146, 0}, {{1}, true, 146, 0},
        {{1}, true, 135, 0}, {{1}, true, 136, 0}, {{1}, false, 136, 1},
        {{1}, false, 266, 1}, {{1}, false, 33, 1}, {{1}, false, 17, 1},
    };
    for (const Case& c : cases) {
        select_joints(view, c.joints);
        e->joints_selection_changed();
        sk_skeleton_lock_set(view->skeleton_get_f(), c.locked ? 1 : 0);
        cm_commands_enable_handle_do();
        EXPECT_EQ(cm_command_enable_get_f(c.command), c.enabled)
            << c.command << " with " << c.joints.size() << " joints" << (c.locked ? ", locked" : "");
    }
    sk_skeleton_lock_set(view->skeleton_get_f(), 0);
}

TEST_F(BodyCommands, TheSimpleViewCommandsChooseViewsZeroToFiveAndCheckTheirItem)
{
    const int32_t doc = dance(1);
    few_figure_editor_window* e = open(doc);
    ASSERT_NE(e, nullptr);
    const int32_t w = window;
    const std::pair<int16_t, int16_t> views[] = {{44, 0}, {46, 1}, {45, 2}, {83, 3}, {144, 4}, {143, 5}};
    for (const auto& [command, view] : views) {
        ASSERT_EQ(bc_body_command_function_view(command, 0, w, 1), 1) << command;
        EXPECT_EQ(e->simple_view_get_f(), view) << command;
        for (const auto& [other, unused] : views) {
            (void)unused;
            EXPECT_EQ(bc_body_command_function_view(other, 0, w, 0), 1);
            int16_t menu = 0, item = 0;
            if (!cm_command_menu_find_f(other, &menu, &item)) continue;
            EXPECT_EQ(mn_item_mark_get_f(menu, item) == MN_MARK_CHECK, other == command) << other << " after " << command;
        }
    }
    EXPECT_EQ(bc_body_command_function_view(44, 0, w, 2), 255);
}

TEST_F(BodyCommands, JointRangeCommandAddsARangeAndRemovesItWhenRunAgain)
{
    const int32_t doc = dance(1);
    few_figure_editor_window* e = open(doc);
    ASSERT_NE(e, nullptr);
    const int32_t w = window;
    fev_figure_edit_view_class* view = e->figure_edit_view_get_f();
    select_joints(view, {1});
    JTR_JOINT_RANGE_TYPE range{};
    ASSERT_FALSE(sjr_skeleton_joint_range_find_f(view->skeleton_get_f(), 1, &range));
    ASSERT_EQ(bc_body_command_function_joint_range_set_f(266, 0, w, 1), 1);
    ASSERT_TRUE(sjr_skeleton_joint_range_find_f(view->skeleton_get_f(), 1, &range));
    EXPECT_EQ(range.start_joint, 1);
    EXPECT_EQ(range.end_joint, 1);
    ASSERT_EQ(bc_body_command_function_joint_range_set_f(266, 0, w, 1), 1);
    EXPECT_FALSE(sjr_skeleton_joint_range_find_f(view->skeleton_get_f(), 1, &range));
}

// The figure edits on a figure of boxes: recontour and split from script lines, each
// undone by its own stamp, and a new default pose.
TEST_F(BodyCommands, RecontourAndSplitTakeTheirItemsFromTheScriptLineAndUndoByTheirStamp)
{
    const int32_t doc = boxed_dance();
    few_figure_editor_window* e = open(doc);
    ASSERT_NE(e, nullptr);
    const int32_t w = window;
    fev_figure_edit_view_class* view = e->figure_edit_view_get_f();
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = view->skeleton_get_f();
    ASSERT_NE(skj_joint_object_3d_get_f(skeleton, 1), nullptr);
    select_joints(view, {1});
    e->joints_selection_changed();
    cm_commands_enable_handle();
    const std::string before1 = part_bytes(skeleton, 1), before2 = part_bytes(skeleton, 2);

    // Refused script lines change nothing and say why.
    for (const char* line : {"recontour, w, 6", "recontour, y, 0", "recontour, y, 100000", "recontour, xy, 6",
                             "recontour, y", "recontour"}) {
        em_error_reset();
        EXPECT_EQ(cm_command_do_typed_f(BC_COMMAND_RECONTOUR, cm_parameter_text(line), w, 1), 0) << line;
        EXPECT_TRUE(em_error_occurred_f()) << line;
        EXPECT_EQ(part_bytes(skeleton, 1), before1) << line;
    }
    em_error_reset();

    // The oracle: the same recontour on a copy of the figure.
    DT_DATA_DIRECTORY_TYPE_STRUCT** copy = dt_data_duplicate_f(skeleton);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(part_bytes(copy, 1), before1);
    skc_joint_recontourize(copy, 1, 6, 1);
    const std::string expected = part_bytes(copy, 1);
    dt_data_dispose(copy);

    ASSERT_EQ(cm_command_do_typed_f(BC_COMMAND_RECONTOUR, cm_parameter_text("recontour, y, 6"), w, 1), 1);
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_EQ(part_bytes(skeleton, 1), expected);
    EXPECT_NE(part_bytes(skeleton, 1), before1);
    EXPECT_EQ(part_bytes(skeleton, 2), before2) << "joint 2 is not selected";
    EXPECT_EQ(dc_document_command_get_f(doc), BC_COMMAND_RECONTOUR);

    // Undo brings the part back (and not a colour table); redo makes the change again.
    ASSERT_EQ(cm_command_do_f(12, 0, w, 1), 1);
    EXPECT_EQ(part_bytes(skeleton, 1), before1);
    ASSERT_EQ(cm_command_do_f(12, 0, w, 1), 1);
    EXPECT_EQ(part_bytes(skeleton, 1), expected);

    // A new default pose keeps the dancer's scale.
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    dr_dancer_height_set(dancer, 2.0f * sk_skeleton_default_height_get_f(skeleton));
    ASSERT_EQ(bc_body_command_function_default_set_f(136, 0, w, 1), 1);
    EXPECT_NEAR(dr_dancer_height_get_f(dancer), 2.0f * sk_skeleton_default_height_get_f(skeleton), 1e-4f);

    // Splitting joint 1 into 3 adds a dancer on a split copy of the figure.
    const int16_t joints = skj_joint_count_get_f(view->skeleton_get_f());
    EXPECT_EQ(cm_command_do_typed_f(BC_COMMAND_SPLIT_JOINT, cm_parameter_text("split, , 0"), w, 1), 0);
    EXPECT_EQ(dn_dancer_count_get_f(doc), 1);
    em_error_reset();
    ASSERT_EQ(cm_command_do_typed_f(BC_COMMAND_SPLIT_JOINT, cm_parameter_text("split, , 3"), w, 1), 1);
    ASSERT_EQ(dn_dancer_count_get_f(doc), 2);
    EXPECT_EQ(skj_joint_count_get_f(dr_dancer_skeleton_get_f(dn_dancer_hndl_indexed_get_f(doc, 1))), joints + 3)
        << "three new joints in a chain";
    EXPECT_EQ(skj_joint_count_get_f(view->skeleton_get_f()), joints) << "the dancer's own figure is not split";
    ASSERT_EQ(cm_command_do_f(12, 0, w, 1), 1);
    EXPECT_EQ(dn_dancer_count_get_f(doc), 1);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(BodyCommands, TheScriptItemsOfRecontourAndSplitAreCheckedBeforeAnythingIsChanged)
{
    // A script finds the commands without menu items by their names.
    const std::pair<const char*, int16_t> names[] = {
        {"recontour", 228}, {"Split Joint", 265}, {"joint range", 266}, {"Make Human Skeleton", 217},
        {"Make Fitted Human Skeleton", 218}};
    for (const auto& [name, command] : names) EXPECT_EQ(cm_command_name_id_get_f(name), command) << name;

    const struct {
        const char* line;
        bool accepted;
        int16_t axis;
        int32_t slices;
    } recontour[] = {
        {"recontour, y, 6", true, 1, 6},   {"recontour,X,1", true, 0, 1},  {"recontour, z, 64", true, 2, 64},
        {"recontour, w, 6", false, -1, 0}, {"recontour, y, 0", false, -1, 0}, {"recontour, y, 65", false, -1, 0},
        {"recontour, y, -3", false, -1, 0}, {"recontour, , 6", false, -1, 0}, {"", false, -1, 0},
    };
    for (const auto& c : recontour) {
        int16_t axis = -1;
        int32_t slices = 0;
        EXPECT_EQ(bc_recontour_arguments_get_f(c.line, &axis, &slices), c.accepted) << c.line;
        if (!c.accepted) continue;
        EXPECT_EQ(axis, c.axis) << c.line;
        EXPECT_EQ(slices, c.slices) << c.line;
    }
    const std::pair<const char*, int32_t> split[] = {{"split, , 3", 3}, {"split, x, 32", 32}, {"split, x, 0", -1},
                                                     {"split, x, 33", -1}, {"split", -1}};
    for (const auto& [line, count] : split) {
        int32_t n = -1;
        EXPECT_EQ(bc_split_arguments_get_f(line, &n), count != -1) << line;
        if (count != -1) EXPECT_EQ(n, count) << line;
    }
}


// Edit > Joint Axis: the enable pass makes its items pictures of the selected joint's
// axes and checks the joint's own; a choice sets the axis and moves the check.
TEST_F(BodyCommands, TheJointAxisMenuShowsTheSelectedJointsAxesAndChecksItsOwn)
{
    const int32_t doc = dance(1);
    few_figure_editor_window* e = open(doc);
    ASSERT_NE(e, nullptr);
    const int32_t w = window;
    fev_figure_edit_view_class* view = e->figure_edit_view_get_f();
    const quaternion bent = about(40.0f, {0, 0, 1});
    view->joint_orientation_float_set(1, &bent);
    select_joints(view, {1});
    e->joints_selection_changed();
    cm_commands_enable_handle_do();

    int16_t menu = 0, item = 0;
    ASSERT_TRUE(cm_command_menu_find_f(146, &menu, &item));
    EXPECT_EQ(item, 1);
    auto* pictures = dynamic_cast<tam_twist_axis_menu_class*>(mnc_menu_class::menu_object_get_f(menu));
    ASSERT_NE(pictures, nullptr) << "the menu of 146 is drawn as axis pictures";
    EXPECT_EQ(pictures->item_width_get_f(1), 30);
    EXPECT_EQ(pictures->item_height_get_f(1), 30);
    EXPECT_EQ(mn_menu_item_count_get_f(menu), 6);
    quaternion total{}, shown{};
    view->total_joint_xfms_get(&total);
    pictures->transforms_get(&shown);
    EXPECT_TRUE(near(total, shown));

    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = view->skeleton_get_f();
    for (const int16_t command : {int16_t(148), int16_t(151), int16_t(146)}) {
        ASSERT_EQ(cm_command_do_f(command, 0, w, 1), 1) << command;
        EXPECT_EQ(skj_joint_axis_get_f(skeleton, 1), command - 146) << command;
        cm_commands_enable_handle_do();
        for (int16_t i = 1; i <= 6; ++i)
            EXPECT_EQ(mn_item_mark_get_f(menu, i) == MN_MARK_CHECK, i == command - 145)
                << "item " << i << " after " << command;
    }
    EXPECT_EQ(mnc_menu_class::menu_object_get_f(menu), pictures) << "made once";
}

// ---- the human skeleton, the frame count ----

namespace {

// The body commands with the reference human figure at hand.
class HumanSkeletonCommands : public BodyCommands {
protected:
    void SetUp() override
    {
        const std::string data = tv_test_temp_dir() + "/data";
        std::filesystem::create_directories(data);
        setenv("TERVALY_FIGURES_DIR", TV_TEST_FIGURES_DIR, 1);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        BodyCommands::SetUp();
        if (HasFatalFailure()) return;
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        sdc_skeleton_document_kind_install();
        dnd_dance_document_kind_install();
        human = reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(hms_human_skeleton_get_f());
        ASSERT_NE(human, nullptr);
        em_error_reset();
    }
    void TearDown() override
    {
        BodyCommands::TearDown();
        unsetenv("TERVALY_FIGURES_DIR");
        unsetenv("XDG_DATA_HOME");
    }
    // A one-dancer dance on a copy of the reference figure.
    int32_t human_dance()
    {
        // Closing a dance may close the reference figure's document with it.
        human = reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(hms_human_skeleton_get_f());
        EXPECT_NE(human, nullptr);
        const int32_t doc = dn_test::dance_document_new(0);
        DT_DATA_DIRECTORY_TYPE_STRUCT** figure = dt_data_duplicate_f(human);
        EXPECT_NE(figure, nullptr);
        EXPECT_FALSE(dn_dancer_add_e(doc, figure));
        dn_test::put_turn(dn_dancer_hndl_indexed_get_f(doc, 0), 0, 0);
        dn_dance_number_of_frames_update_f(doc);
        return doc;
    }
    static std::vector<std::string> messages()
    {
        std::vector<std::string> out;
        for (int16_t i = 0; i < em_error_count_get_f() && i < EM_STACK_SIZE; ++i)
            out.emplace_back(em_error_stack[i].message);
        return out;
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** human = nullptr;
};

}  // namespace

TEST_F(HumanSkeletonCommands, TheFixedJointsAreRecontouredAlongYWithTheirSliceCounts)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = dt_data_duplicate_f(human);
    DT_DATA_DIRECTORY_TYPE_STRUCT** oracle = dt_data_duplicate_f(human);
    ASSERT_NE(figure, nullptr);
    ASSERT_NE(oracle, nullptr);
    bc_joints_recontourize(figure);
    const std::pair<int16_t, int32_t> joints[] = {{0, 4}, {1, 8}, {36, 5}, {41, 5}, {9, 3}, {16, 4}, {13, 3}};
    int changed = 0;
    for (const auto& [joint, slices] : joints) {
        ASSERT_NE(skj_joint_object_3d_get_f(oracle, joint), nullptr) << joint;
        const std::string before = part_bytes(oracle, joint);
        skc_joint_recontourize(oracle, joint, slices, 1);
        EXPECT_TRUE(part_bytes(figure, joint) == part_bytes(oracle, joint)) << joint;
        changed += part_bytes(figure, joint) != before;
    }
    EXPECT_GT(changed, 0) << "the recontour changed the parts";
    // A joint outside the table keeps its part.
    EXPECT_EQ(part_bytes(figure, 2), part_bytes(oracle, 2));
    dt_data_dispose(figure);
    dt_data_dispose(oracle);
}

// 217 and 218 from script lines: one new dancer on a dressed copy of the reference
// figure, one undoable step that takes it out again and leaves the dancer's figure as
// it was.
TEST_F(HumanSkeletonCommands, MakeHumanSkeletonAddsADressedFigureUndoneByItsStamp)
{
    struct {
        int16_t command;
        const char* line;
    } const cases[] = {{217, "Make Human Skeleton"}, {218, "Make Fitted Human Skeleton"}};
    for (const auto& c : cases) {
        const int32_t doc = human_dance();
        window = -1;
        few_figure_editor_window* e = open(doc);
        ASSERT_NE(e, nullptr);
        const int32_t w = window;
        select_joints(e->figure_edit_view_get_f(), {1});
        e->joints_selection_changed();
        cm_commands_enable_handle_do();
        DT_DATA_DIRECTORY_TYPE_STRUCT** own = dr_dancer_skeleton_get_f(dn_dancer_hndl_indexed_get_f(doc, 0));
        const std::string own_before = record_bytes(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(own));

        ASSERT_EQ(cm_command_do_typed_f(c.command, cm_parameter_text(c.line), w, 1), 1) << c.line;
        EXPECT_FALSE(em_error_occurred_f()) << c.line << ": " << (messages().empty() ? "" : messages()[0]);
        ASSERT_EQ(dn_dancer_count_get_f(doc), 2) << c.line;
        DT_DATA_DIRECTORY_TYPE_STRUCT** made = dr_dancer_skeleton_get_f(dn_dancer_hndl_indexed_get_f(doc, 1));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(skj_joint_count_get_f(made), skj_joint_count_get_f(human)) << c.line;
        EXPECT_EQ(dc_document_command_get_f(doc), c.command) << "its own name for Undo, not the colour swap";
        EXPECT_EQ(record_bytes(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(own)), own_before)
            << c.line << ": the dancer's own figure is only read";
        // A dancer of the reference figure dresses it with its own parts at scale 1: a
        // foot, outside the table and the spine, keeps its part; joint 9 is recontoured.
        ASSERT_NE(skj_joint_object_3d_get_f(human, 38), nullptr);
        EXPECT_TRUE(part_bytes(made, 38) == part_bytes(human, 38)) << c.line;
        DT_DATA_DIRECTORY_TYPE_STRUCT** oracle = dt_data_duplicate_f(human);
        skc_joint_recontourize(oracle, 9, 3, 1);
        EXPECT_TRUE(part_bytes(made, 9) == part_bytes(oracle, 9)) << c.line;
        dt_data_dispose(oracle);
        for (int16_t joint : {int16_t(9), int16_t(15), int16_t(36)}) {
            coord3 a{}, b{};
            skj_joint_total_offset_get(made, joint, &a);
            skj_joint_total_offset_get(human, joint, &b);
            EXPECT_NEAR(a.x, b.x, 1e-4f) << c.line << " joint " << joint;
            EXPECT_NEAR(a.y, b.y, 1e-4f) << c.line << " joint " << joint;
            EXPECT_NEAR(a.z, b.z, 1e-4f) << c.line << " joint " << joint;
        }

        ASSERT_EQ(cm_command_do_f(12, 0, w, 1), 1);
        EXPECT_EQ(dn_dancer_count_get_f(doc), 1) << c.line << ": Undo takes the new dancer out";
        EXPECT_EQ(record_bytes(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(own)), own_before);
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        dc_document_dispose(doc);
        em_error_reset();
    }
}

// A figure without a back or a neck: 218 says so and still adds the figure.
TEST_F(HumanSkeletonCommands, AFittedSkeletonOfAFigureWithoutBackOrNeckSaysSoAndIsStillMade)
{
    const int32_t doc = boxed_dance();
    few_figure_editor_window* e = open(doc);
    ASSERT_NE(e, nullptr);
    select_joints(e->figure_edit_view_get_f(), {1});
    e->joints_selection_changed();
    ASSERT_EQ(cm_command_do_typed_f(218, cm_parameter_text("Make Fitted Human Skeleton"), window, 1), 1);
    EXPECT_EQ(dn_dancer_count_get_f(doc), 2);
    const std::vector<std::string> said = messages();
    EXPECT_NE(std::find(said.begin(), said.end(), "No Back joint"), said.end());
    EXPECT_NE(std::find(said.begin(), said.end(), "No Neck joint"), said.end());
    em_error_reset();
    // 217 does not look for them.
    ASSERT_EQ(cm_command_do_typed_f(217, cm_parameter_text("Make Human Skeleton"), window, 1), 1);
    EXPECT_EQ(dn_dancer_count_get_f(doc), 3);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(HumanSkeletonCommands, AWindowShowsADancesFramesOrAStancePalettesStances)
{
    const int32_t doc = dance(1, 8);
    EXPECT_EQ(bc_body_number_of_frames_get_f(doc), dn_dance_number_of_frames_get_f(doc));
    EXPECT_GT(bc_body_number_of_frames_get_f(doc), 8);

    dnd_dance_document_kind_install();
    sn_stance_palette_install();
    int32_t palette = DC_DOCUMENT_NONE;
    ASSERT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_STANCE_PALETTE, &palette));
    ASSERT_FALSE(sn_stance_skeleton_set_e(palette, dn_test::chain_skeleton(3)));
    EXPECT_EQ(bc_body_number_of_frames_get_f(palette), 0) << "an empty palette";
    DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
    ASSERT_FALSE(dn_dance_selection_set_e(s, 0, 0, 1));
    for (int n = 1; n <= 3; ++n) {
        ASSERT_FALSE(de_dance_edit_add_to_palette(doc, palette, s, false));
        EXPECT_EQ(bc_body_number_of_frames_get_f(palette), n) << "stances 0 to " << n - 1;
    }
    dn_dance_selection_dispose(s);
    dc_document_dispose(palette);
}

// ---- joint colours and parts from the clipboard, the figure file ----

// Paste special in the figure editor: the clipboard's colours of the selected joints,
// enabled only when they fit the dancer and the window shows them; Undo puts the old
// colours back.
TEST_F(BodyCommands, PasteSpecialTakesTheCopiedColoursOfTheSelectedJoints)
{
    const int32_t doc = dance(1);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    DT_DATA_HEADER_TYPE_STRUCT** table = dr_dancer_joints_color_table_get_f(dancer);
    ASSERT_NE(table, nullptr);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(dancer);
    gm_color_type red{65535, 0, 0, 0}, blue{0, 0, 65535, 0};
    for (int16_t j = 0; j < 3; ++j) skj_joint_color_table_entry_set(skeleton, j, table, &red);
    few_figure_editor_window* e = open(doc);
    ASSERT_NE(e, nullptr);
    const int32_t w = window;
    ASSERT_EQ(cm_command_do_f(14, 0, w, 1), 1) << "copy";
    ASSERT_NE(dnc_dance_scrap_joint_color_map_get_f(), nullptr);
    table = dr_dancer_joints_color_table_get_f(dancer);
    for (int16_t j = 0; j < 3; ++j) skj_joint_color_table_entry_set(skeleton, j, table, &blue);
    select_joints(e->figure_edit_view_get_f(), {1});
    e->joints_selection_changed();

    struct {
        bool attributes;
        int16_t scheme;
        uint8_t enabled;
    } const cases[] = {{false, 1, 0}, {true, 2, 0}, {true, 1, 1}};
    for (const auto& c : cases) {
        dw_dance_window_display_with_attributes_set(w, c.attributes);
        dr_dancer_color_scheme_set(dancer, c.scheme);
        EXPECT_EQ(bc_body_command_function_paste_special_f(100, 0, w, 0), c.enabled)
            << (c.attributes ? "attributes shown" : "no attributes") << ", scheme " << c.scheme;
    }
    char text[256] = "", name[256] = "";
    cm_command_string_get_f(100, text, 0);
    cm_command_name_get_f(122, name);
    EXPECT_STREQ(text, name) << "the item reads as the joint colours' paste";

    ASSERT_EQ(bc_body_command_function_paste_special_f(100, 0, w, 1), 1);
    const auto colour_of = [&](int16_t joint) {
        gm_color_type c{};
        skj_joint_color_table_entry_get(skeleton, joint, dr_dancer_joints_color_table_get_f(dancer), &c);
        return c.blue == 65535 ? 'b' : c.red == 65535 ? 'r' : '?';
    };
    EXPECT_EQ(std::string() + colour_of(0) + colour_of(1) + colour_of(2), "brb");
    ASSERT_EQ(cm_command_do_f(12, 0, w, 1), 1);
    EXPECT_EQ(std::string() + colour_of(0) + colour_of(1) + colour_of(2), "bbb") << "undone";
}

// Part replace reads the clipboard through a document of its own made on a copy: the
// clipboard stays as it was, no document is left open, and Undo puts the part back.
TEST_F(BodyCommands, PartReplaceTakesTheClipboardsPartAndLeavesTheClipboardWhole)
{
    // The clipboard: the dancer of a second dance whose joint 1 wears a recontoured box.
    const int32_t source = boxed_dance();
    DT_DATA_DIRECTORY_TYPE_STRUCT** source_figure = dr_dancer_skeleton_get_f(dn_dancer_hndl_indexed_get_f(source, 0));
    skc_joint_recontourize(source_figure, 1, 3, 0);
    const std::string wanted = part_bytes(source_figure, 1);
    ASSERT_NE(open(source), nullptr);
    ASSERT_EQ(cm_command_do_f(14, 0, window, 1), 1) << "copy";
    DT_DATA_HEADER_TYPE_STRUCT** clipboard = dnc_dance_scrap_get_f();
    ASSERT_NE(clipboard, nullptr);

    const int32_t doc = boxed_dance();
    window = -1;
    few_figure_editor_window* e = open(doc);
    ASSERT_NE(e, nullptr);
    const int32_t w = window;
    fev_figure_edit_view_class* view = e->figure_edit_view_get_f();
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = view->skeleton_get_f();
    const std::string original = part_bytes(skeleton, 1);
    ASSERT_NE(original, wanted);
    select_joints(view, {1});
    e->joints_selection_changed();
    const auto open_documents = [] {
        int n = 0;
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id) n += dc_document_hndl_get_f(id) != nullptr;
        return n;
    };
    const int documents = open_documents();
    const std::string clipboard_before = record_bytes(clipboard);

    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(bc_body_command_function_part_replace_f(215, 0, w, 1), 1) << round;
        EXPECT_FALSE(em_error_occurred_f());
        EXPECT_TRUE(part_bytes(skeleton, 1) == wanted) << "the copied figure's part at scale 1";
        EXPECT_TRUE(part_bytes(skeleton, 2) == part_bytes(source_figure, 2) && part_bytes(skeleton, 2) != "");
        EXPECT_EQ(open_documents(), documents) << "the clipboard's document is closed again";
        ASSERT_EQ(dnc_dance_scrap_get_f(), clipboard);
        EXPECT_TRUE(record_bytes(clipboard) == clipboard_before) << "the clipboard is whole";
        EXPECT_EQ(dc_document_command_get_f(doc), BC_COMMAND_PART_REPLACE);
        ASSERT_EQ(cm_command_do_f(12, 0, w, 1), 1);
        EXPECT_TRUE(part_bytes(skeleton, 1) == original) << "undone, not a colour swap";
    }
}

// Save Skeleton As proposes the dancer's name with the figure extension and writes a
// figure that reads back with the dancer's joints and parts.
TEST_F(HumanSkeletonCommands, SaveSkeletonWritesAFigureThatReadsBackEqual)
{
    const int32_t doc = human_dance();
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    dr_dancer_name_set(dancer, "Boxer");
    few_figure_editor_window* e = open(doc);
    ASSERT_NE(e, nullptr);
    const std::string path = tv_test_temp_dir() + "/saved figure.ovs";
    std::remove(path.c_str());
    pl::presenters_use_script();
    pl::PresenterAnswer save;
    save.files = {path};
    pl::presenter_answer_next(save);
    ASSERT_EQ(bc_body_command_function_save_skeleton_file_f(216, 0, window, 1), 1);
    char extension[32] = "";
    ASSERT_TRUE(ffr_file_format_extension_default_get_f(int32_t(fourcc("OVHS")), extension));
    EXPECT_EQ(pl::presenters_last_file_request().default_name, std::string("Boxer.") + extension);
    ASSERT_TRUE(std::filesystem::exists(path)) << (messages().empty() ? "" : messages()[0]) << " unanswered "
                                                << pl::presenters_unanswered();
    FM_FILE_IDENTIFIER_TYPE file{};
    ASSERT_TRUE(fm_file_identifier_from_path_f(&file, path.c_str()));
    em_error_reset();
    auto* read = reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(sdc_skeleton_get_by_file_identifier_f(&file));
    EXPECT_FALSE(em_error_occurred_f()) << messages()[0];
    ASSERT_NE(read, nullptr) << "no figure in " << path;
    int parts = 0;
    DT_DATA_DIRECTORY_TYPE_STRUCT** own = dr_dancer_skeleton_get_f(dancer);
    ASSERT_EQ(skj_joint_count_get_f(read), skj_joint_count_get_f(own));
    for (int16_t j = 0; j < skj_joint_count_get_f(own); ++j) {
        EXPECT_TRUE(part_bytes(read, j) == part_bytes(own, j)) << "part of joint " << j;
        parts += part_bytes(own, j) != "";
        coord3 a{}, b{};
        skj_joint_offset_get_e(read, j, &a);
        skj_joint_offset_get_e(own, j, &b);
        EXPECT_EQ(a.y, b.y) << j;
    }
    EXPECT_GT(parts, 10);
    // Cancel writes nothing and is no failure.
    std::remove(path.c_str());
    pl::PresenterAnswer cancel;
    cancel.ok = false;
    pl::presenter_answer_next(cancel);
    EXPECT_EQ(bc_body_command_function_save_skeleton_file_f(216, 0, window, 1), 1);
    EXPECT_FALSE(std::filesystem::exists(path));
}
