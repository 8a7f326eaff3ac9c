// The joint map editor's dialog run headless: Cancel and OK through the modal loop, the
// three modes' selections and axis widgets, a widget drag that keeps its value once,
// a joint turned by a dial drag and by a typed number, what stays drawn from mode to
// mode, the widget angles, and loading a map from a file that has none.
#include <gtest/gtest.h>

#include <QTimer>
#include <Qt>

#include <cmath>
#include <filesystem>
#include <string>

#include "aew_axis_edit_widget.h"
#include "anw_angle_widget.h"
#include "dec_dance_edit_commands.h"
#include "dn_dance.h"
#include "dn_test_dance.h"
#include "dnd_dance_document.h"
#include "dr_dancer.h"
#include "ds_dance_selection.h"
#include "dt_image.h"
#include "em_error_mgr.h"
#include "fp_file_path.h"
#include "fte_number_fields.h"
#include "jlv_joint_map_list_view.h"
#include "jmw_joint_map_controller.h"
#include "jmw_joint_map_viewer.h"
#include "jmw_joint_map_window.h"
#include "jtm_test_maps.h"
#include "mdf_model_files.h"
#include "mdh_model_file_hooks.h"
#include "mm_memory_mgr.h"
#include "pl_presenters.h"
#include "rb_rotate_bar.h"
#include "rm_resources.h"
#include "rnv_render_view.h"
#include "rst_render_settings.h"
#include "rvw_view_hooks.h"
#include "sdc_skeleton_document.h"
#include "sev_skeleton_edit_view.h"
#include "sjm_skeleton_joint_maps.h"
#include "ski_skeleton_info.h"
#include "stage_fixture.h"
#include "tv_test_support.h"

using namespace jtm_test;

namespace {

std::string image_of(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    char** handle = mm_handle_create_f(0);
    char message[256] = {};
    EXPECT_FALSE(dt_data_handle_write_e(record, handle)) << em_error_message_get(message, sizeof message);
    std::string bytes(*handle, size_t(mm_handle_size_get_f(handle)));
    mm_handle_dispose(handle);
    return bytes;
}

class JointMapEditor : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_FALSE(rm_program_resource_files_open_e());
        rst_render_settings_types_register();
        jts_joint_selection_types_register();
        rnv_view_hooks_install();
        rb_zb_item_tables_install();
        sk_skeleton_types_register();
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        dnd_dance_document_kind_install();
        sdc_skeleton_document_kind_install();
        ski_skeleton_info_format_register();
        mdh_model_file_hooks_install();
        jmw_joint_map_viewer::clearing_flags_reset();
        figure = make_twinned_figure();
        mover = make_mover();
        map = map_for(figure, mover);
        dir_ = tv_test_temp_dir() + "/joint_map_editor";
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        if (controller) controller->dispose();
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        if (map) dt_data_dispose(map);
        if (mover) sk_skeleton_hndl_dispose(mover);
        if (figure) sk_skeleton_hndl_dispose(figure);
        rvw_view_hooks = {};
        mdf_hooks = {};
        jmw_joint_map_viewer::clearing_flags_reset();
        std::filesystem::remove_all(dir_);
        em_error_count_set(0);
        StageTest::TearDown();
    }
    // An editor on the two figures, built but not run: the dialog shows what a run would
    // show before its loop starts.
    jmw_joint_map_viewer* editor()
    {
        controller = new jmw_joint_map_controller;
        EXPECT_TRUE(controller->initialize());
        jmw_joint_map_viewer* v = controller->viewer_get_f();
        EXPECT_NE(v, nullptr);
        if (!v) return nullptr;
        v->src_skeleton_set(figure);
        v->dst_skeleton_set(mover);
        EXPECT_TRUE(controller->working_map_begin_f(map, mover));
        v->joint_map_set(controller->working_map_get_f());
        controller->set_frame_range();
        return v;
    }
    static void press(jmw_joint_map_viewer* v, int16_t item) { v->childs_message_f(v->child_find_f(item), 0, 0); }
    static void select_joints(sev_skeleton_edit_view_class* view, std::initializer_list<int16_t> joints)
    {
        JTS_JOINTS_SELECTION_TYPE_STRUCT** s = empty_selection(skj_joint_count_get_f(view->skeleton_get_f()));
        for (int16_t j : joints) select(s, j);
        view->joints_selection_set_e(s);
        view->selection_changed(view, 0);
        dt_data_dispose(s);
    }
    // The dialog's own loop works off what is queued, then a key ends it; it is shown
    // again for what comes next.
    static void run_until_escape(jmw_joint_map_viewer* v)
    {
        pl::pump();
        post_key(27, pl::key_escape);
        v->modal_handle_f();
        v->show();
        pump_updates();
    }
    static void post_key(uint8_t character, uint8_t key_code)
    {
        pl::Event e;
        e.what = pl::event_key_down;
        e.message = uint32_t(character) | (uint32_t(key_code) << 8);
        pl::post_event(e);
    }
    // A widget is on when its dial takes input.
    static bool widgets_enabled(jmw_joint_map_viewer* v)
    {
        for (int16_t k = 0; k < 3; ++k)
            if (!v->widget_get_f(k) || !v->widget_get_f(k)->dial_get_f()->enable_get_f()) return false;
        return true;
    }
    static bool widgets_disabled(jmw_joint_map_viewer* v)
    {
        for (int16_t k = 0; k < 3; ++k)
            if (!v->widget_get_f(k) || v->widget_get_f(k)->dial_get_f()->enable_get_f()) return false;
        return true;
    }

    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** mover = nullptr;
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = nullptr;
    jmw_joint_map_controller* controller = nullptr;
    std::string dir_;
};

TEST_F(JointMapEditor, EscapeCancelsAndLeavesTheMapAsItCameReturnAcceptsIt)
{
    map_joint(map, M_HIPS, {PELVIS, PELVIS});
    jtm_joint_map_show_editor_set(map, 0);
    const std::string before = image_of(map);
    post_key(27, pl::key_escape);
    EXPECT_FALSE(jmw_joint_map_editor_do_f(figure, mover, map));
    EXPECT_EQ(image_of(map), before);
    EXPECT_FALSE(jtm_joint_map_xforms_are_valid(map));

    post_key(13, pl::key_return);
    EXPECT_TRUE(jmw_joint_map_editor_do_f(figure, mover, map));
    EXPECT_TRUE(jtm_joint_map_xforms_are_valid(map));
    for (int32_t i = 0; i < jtm_joint_map_entry_count_get_f(map); ++i)
        EXPECT_EQ(entry_at(map, i).dest.start_joint, skj_joint_get_by_display_order_f(mover, int16_t(i))) << i;
    EXPECT_EQ(entry_at(map, jtm_joint_map_dest_joint_start_joint_find_f(map, M_HIPS)).source.start_joint, PELVIS);
}

TEST_F(JointMapEditor, ModesShowTheirItemsAndKeepTheOtherFigureUnselected)
{
    jmw_joint_map_viewer* v = editor();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->is_map_mode());
    EXPECT_TRUE(v->list_get_f()->visable_get_f());
    EXPECT_FALSE(v->widget_get_f(0)->visable_get_f());
    EXPECT_FALSE(v->frame_slider_get_f()->visable_get_f());

    press(v, JMW_ITEM_MODE_POSE);
    EXPECT_TRUE(v->is_pose_mode());
    EXPECT_FALSE(v->is_map_mode());
    EXPECT_FALSE(v->list_get_f()->visable_get_f());
    EXPECT_TRUE(v->widget_get_f(0)->visable_get_f());
    // The widgets sit just left of the destination figure.
    gm_2d_rect_type view{}, widget{};
    v->dest_view_get_f()->bound_relative_get(&view);
    v->widget_get_f(2)->bound_relative_get(&widget);
    EXPECT_EQ(widget.right, view.left - 3);

    // A source joint is deselected at once; the widgets stay off.
    select_joints(v->source_view_get_f(), {L_ELBOW});
    EXPECT_EQ(v->source_view_get_f()->joints_selected_count_f(), 0);
    EXPECT_TRUE(widgets_disabled(v));
    // One destination joint: the widgets follow it.
    select_joints(v->dest_view_get_f(), {M_L_FOREARM});
    EXPECT_EQ(v->active_view_get_f(), v->dest_view_get_f());
    EXPECT_TRUE(widgets_enabled(v));
    // Two: the widgets are off and a value change turns nothing.
    select_joints(v->dest_view_get_f(), {M_L_FOREARM, M_L_WRIST});
    EXPECT_TRUE(widgets_disabled(v));
    SJV_JOINTS_VALUES_TYPE_STRUCT** before = sjv_joints_values_duplicate_f(v->dst_pose());
    v->handle_axis_angles_changed(0, 45.0f);
    EXPECT_TRUE(sjv_joints_values_equal_f(before, v->dst_pose(), nullptr));
    sjv_joints_values_dispose(before);

    press(v, JMW_ITEM_MODE_TEST);
    EXPECT_TRUE(v->is_test_mode());
    EXPECT_EQ(v->dest_view_get_f()->joints_selected_count_f(), 0) << "test mode clears the destination";
    EXPECT_TRUE(v->frame_slider_get_f()->visable_get_f());
    // Without a source dancer the frame controls are there but off.
    EXPECT_FALSE(v->frame_slider_get_f()->enable_get_f());
    v->source_view_get_f()->bound_relative_get(&view);
    v->widget_get_f(0)->bound_relative_get(&widget);
    EXPECT_EQ(widget.left, view.right + 19);
    select_joints(v->dest_view_get_f(), {M_NECK});
    EXPECT_EQ(v->dest_view_get_f()->joints_selected_count_f(), 0);
    EXPECT_FALSE(jmw_joint_map_viewer::clearing_source_selection_get_f());
    EXPECT_FALSE(jmw_joint_map_viewer::clearing_dest_selection_get_f());
}

TEST_F(JointMapEditor, AWidgetDragEndKeepsItsValueOnce)
{
    // Mirroring would redraw (and refresh the widgets) inside the drag's end.
    jtm_joint_map_auto_map_mirrors_set(map, 0);
    jmw_joint_map_viewer* v = editor();
    ASSERT_NE(v, nullptr);
    press(v, JMW_ITEM_MODE_POSE);
    select_joints(v->dest_view_get_f(), {M_L_FOREARM});
    aew_axis_edit_widget* x = v->widget_get_f(0);
    ASSERT_TRUE(widgets_enabled(v));
    v->childs_message_f(x, JMW_WIDGET_DRAG_BEGIN, 0);
    x->float_value_set(30.0f);
    v->childs_message_f(x, JMW_WIDGET_VALUE_CHANGED, 0);
    x->float_value_set(30.4f);  // what the user typed, not yet what the joint reads back
    v->childs_message_f(x, JMW_WIDGET_DRAG_END, 0);
    EXPECT_EQ(v->keep_widget_values_get_f(), 1);
    v->update_axes_edit_widgets();
    EXPECT_FLOAT_EQ(x->float_value_get_f(), 30.4f) << "the refresh after the drag keeps the value";
    EXPECT_EQ(v->keep_widget_values_get_f(), 0);
    v->update_axes_edit_widgets();
    EXPECT_NEAR(x->float_value_get_f(), 30.0f, 0.05f) << "the next refresh reads the joint again";
}

// Pose mode as the user works it: a destination joint is chosen, the dial shows its bar
// where a press grabs it, and both a drag on that bar and a number typed into the field
// turn the joint about the widget's axis.
TEST_F(JointMapEditor, InPoseModeTheDialShowsItsBarAndADragOrATypedValueTurnsTheJoint)
{
    jtm_joint_map_auto_map_mirrors_set(map, 0);
    jmw_joint_map_viewer* v = editor();
    ASSERT_NE(v, nullptr);
    // Shown and worked by the program's loop, as a modal run of the dialog is.
    v->show();
    const int32_t w = v->window_id_get_f();
    pump_updates();
    press(v, JMW_ITEM_MODE_POSE);
    select_joints(v->dest_view_get_f(), {M_L_FOREARM});
    pump_updates();
    aew_axis_edit_widget* x = v->widget_get_f(0);
    ASSERT_TRUE(widgets_enabled(v));
    anw_angle_widget* dial = x->dial_get_f();
    const coord3 x_axis{1, 0, 0};
    auto joint_x_angle = [&] {
        quaternion q{1, {0, 0, 0}};
        v->dest_view_get_f()->joint_orientation_float_get(M_L_FOREARM, &q);
        return jmw_joint_map_viewer::widget_angle_get_f(q, x_axis);
    };
    auto bar_point = [&](float degrees, float along) {
        const gm_2d_point_type c = dial->centre_get(), tip = dial->angle_point_get(degrees);
        return pl::Point{int16_t(c.y + along * float(tip.y - c.y)), int16_t(c.x + along * float(tip.x - c.x))};
    };

    // The bar is on the screen, in the axis colour, where a press takes it.
    const pl::Point grab = bar_point(dial->float_value_get_f(), 0.6f);
    EXPECT_EQ(pixel(w, grab.h, grab.v) & 0x00ffffffu, 0x00ff0000u) << "the dial's bar is not drawn";

    // A drag on the bar to 60 degrees turns the joint with it. The hand moves on while
    // the dial's own loop waits, and lets go at the end.
    pl::test_move(pl::local_to_global(w, grab), 0, false);
    pl::test_press(pl::local_to_global(w, grab));
    int step = 0;
    for (float degrees : {20.0f, 40.0f, 60.0f})
        QTimer::singleShot(60 * ++step, [&, degrees] { pl::test_move(pl::local_to_global(w, bar_point(degrees, 1.0f))); });
    // Let go well after the last move, so that the dial takes that move before the release.
    QTimer::singleShot(60 * step + 400, [&] { pl::test_release(pl::local_to_global(w, bar_point(60.0f, 1.0f))); });
    run_until_escape(v);
    EXPECT_NEAR(x->float_value_get_f(), 60.0f, 5.0f);  // whole pixels on a small dial
    EXPECT_NEAR(joint_x_angle(), x->float_value_get_f(), 0.1f);
    const pl::Point moved = bar_point(x->float_value_get_f(), 0.6f);
    EXPECT_EQ(pixel(w, moved.h, moved.v) & 0x00ffffffu, 0x00ff0000u) << "the bar is drawn where it went";

    // A number typed into the field: the old text goes key by key, then "25" comes.
    gm_2d_rect_type field{};
    x->field_get_f()->bounds_get(&field);
    pl::test_click(w, pl::Point{int16_t((field.top + field.bottom) / 2), int16_t((field.left + field.right) / 2)});
    pl::test_key(Qt::Key_End);
    for (int i = 0; i < 8; ++i) pl::test_key(Qt::Key_Backspace);
    pl::test_type("25");
    run_until_escape(v);
    EXPECT_FLOAT_EQ(x->float_value_get_f(), 25.0f);
    EXPECT_NEAR(joint_x_angle(), 25.0f, 0.1f);
}

// Going from mode to mode hides and shows items across the dialog; the mode buttons and
// check boxes inside their frame stay drawn, the chosen one marked.
TEST_F(JointMapEditor, TheModeButtonsStayDrawnFromModeToMode)
{
    jmw_joint_map_viewer* v = editor();
    ASSERT_NE(v, nullptr);
    v->show();
    const int32_t w = v->window_id_get_f();
    pump_updates();
    // How many pixels of an item differ from the dialog's background.
    auto inked = [&](int16_t item) {
        gm_2d_rect_type r{};
        v->child_find_f(item)->bounds_get(&r);
        const uint32_t background = pixel(w, r.left - 2, r.top);
        int32_t n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += pixel(w, x, y) != background;
        return n;
    };
    const int16_t buttons[] = {JMW_ITEM_MODE_MAP, JMW_ITEM_MODE_POSE, JMW_ITEM_MODE_TEST, JMW_ITEM_MIRROR,
                               JMW_ITEM_ALWAYS_SHOW};
    for (int16_t b : buttons) ASSERT_GT(inked(b), 20) << "item " << b << " before any change";
    for (int16_t mode : {JMW_ITEM_MODE_TEST, JMW_ITEM_MODE_MAP, JMW_ITEM_MODE_POSE, JMW_ITEM_MODE_MAP}) {
        press(v, mode);
        pump_updates();
        EXPECT_EQ(v->is_map_mode(), mode == JMW_ITEM_MODE_MAP);
        EXPECT_EQ(v->is_pose_mode(), mode == JMW_ITEM_MODE_POSE);
        EXPECT_EQ(v->is_test_mode(), mode == JMW_ITEM_MODE_TEST);
        for (int16_t b : buttons) EXPECT_GT(inked(b), 20) << "item " << b << " after mode " << mode;
    }
}

// The entry list had the keys in map mode and shows its focus ring, outside its bounds;
// in the other modes the list is gone and so is its ring.
TEST_F(JointMapEditor, TheEntryListLeavesNoFocusRingWhenItIsHidden)
{
    jmw_joint_map_viewer* v = editor();
    ASSERT_NE(v, nullptr);
    v->show();
    const int32_t w = v->window_id_get_f();
    jlv_joint_map_list_view* list = v->list_get_f();
    ASSERT_TRUE(list->keyboard_focus_set_f());
    list->draw();
    pump_updates();
    gm_2d_rect_type r{};
    list->bounds_get(&r);
    // The lines two pixels above and below the list, against the dialog's background
    // further out (the axis widgets come to stand beside the list, never above or below).
    auto band_marked = [&] {
        const uint32_t background = pixel(w, r.left - 8, r.top - 8);
        int32_t n = 0;
        for (int x = r.left - 2; x < r.right + 2; ++x)
            n += (pixel(w, x, r.top - 2) != background) + (pixel(w, x, r.bottom + 1) != background);
        return n;
    };
    ASSERT_GT(band_marked(), 0) << "no focus ring to begin with";
    for (int16_t mode : {JMW_ITEM_MODE_POSE, JMW_ITEM_MODE_MAP, JMW_ITEM_MODE_TEST}) {
        if (mode == JMW_ITEM_MODE_MAP) {
            press(v, mode);
            ASSERT_TRUE(list->keyboard_focus_set_f());
            list->draw();
            pump_updates();
            continue;
        }
        press(v, mode);
        pump_updates();
        EXPECT_EQ(band_marked(), 0) << "a ring is left in mode " << mode;
    }
}

TEST_F(JointMapEditor, WidgetAnglesFollowTheSignOfTheTwist)
{
    struct Case {
        float degrees;
        coord3 axis;
        bool negated;  // stored with a negative w
        int16_t widget;
        float expected;
    } cases[] = {
        {10, {1, 0, 0}, false, 0, 10},   {10, {1, 0, 0}, true, 0, 10},     {-35, {0, 1, 0}, false, 1, -35},
        {-35, {0, 1, 0}, true, 1, -35},  {170, {0, 0, 1}, true, 2, 170},   {-179, {0, 0, 1}, false, 2, -179},
        {60, {0, 1, 0}, false, 0, 0},
    };
    const coord3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const Case& c : cases) {
        quaternion q = turn(c.degrees, c.axis);
        if (c.negated) q = {-q.w, {-q.axis.x, -q.axis.y, -q.axis.z}};
        EXPECT_NEAR(jmw_joint_map_viewer::widget_angle_get_f(q, axes[c.widget]), c.expected, 1e-3f)
            << c.degrees << (c.negated ? " negated" : "");
    }
}

TEST_F(JointMapEditor, LoadingAFileWithoutAMapForTheseFiguresReportsItAndKeepsTheMap)
{
    jmw_joint_map_viewer* v = editor();
    ASSERT_NE(v, nullptr);
    map_joint(controller->working_map_get_f(), M_HIPS, {PELVIS, PELVIS});
    // A map document between two other figures.
    DT_DATA_DIRECTORY_TYPE_STRUCT** a = make_chain(3);
    DT_DATA_DIRECTORY_TYPE_STRUCT** b = make_chain(4);
    JTM_JOINTS_MAPS_TYPE_STRUCT** other = map_for(a, b);
    FM_FILE_IDENTIFIER_TYPE file;
    fmi_file_identifier_null_set(&file);
    ASSERT_TRUE(fm_file_identifier_from_path_f(&file, (dir_ + "/other.ovi").c_str()));
    ASSERT_TRUE(jmw_joint_map_controller::joint_map_document_save_f(a, b, other, &file));
    const std::string before = image_of(controller->working_map_get_f());

    pl::presenters_use_script();
    pl::PresenterAnswer answer;
    answer.files = {dir_ + "/other.ovi"};
    pl::presenter_answer_next(answer);
    press(v, JMW_ITEM_LOAD);
    EXPECT_EQ(pl::presenters_unanswered(), 0);
    ASSERT_TRUE(em_error_occurred_f());
    char message[256] = {};
    EXPECT_STREQ(em_error_message_get(message, sizeof message), "No joint map found for selected figures");
    em_error_count_set(0);
    EXPECT_EQ(image_of(controller->working_map_get_f()), before);

    // Saved from the editor and loaded back: the map comes back into the working map.
    FM_FILE_IDENTIFIER_TYPE mine;
    fmi_file_identifier_null_set(&mine);
    ASSERT_TRUE(fm_file_identifier_from_path_f(&mine, (dir_ + "/mine").c_str()));
    answer.files = {dir_ + "/mine"};
    pl::presenter_answer_next(answer);
    press(v, JMW_ITEM_SAVE);
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/mine.ovi"));
    press(v, JMW_ITEM_CLEAR);
    EXPECT_EQ(entry_at(controller->working_map_get_f(), jtm_joint_map_dest_joint_start_joint_find_f(
                                                             controller->working_map_get_f(), M_HIPS))
                  .source.start_joint,
              -1);
    answer.files = {dir_ + "/mine.ovi"};
    pl::presenter_answer_next(answer);
    press(v, JMW_ITEM_LOAD);
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_EQ(entry_at(controller->working_map_get_f(), jtm_joint_map_dest_joint_start_joint_find_f(
                                                             controller->working_map_get_f(), M_HIPS))
                  .source.start_joint,
              PELVIS);
    // Undo takes the load back.
    press(v, JMW_ITEM_UNDO);
    EXPECT_EQ(entry_at(controller->working_map_get_f(), jtm_joint_map_dest_joint_start_joint_find_f(
                                                             controller->working_map_get_f(), M_HIPS))
                  .source.start_joint,
              -1);
    dt_data_dispose(other);
    sk_skeleton_hndl_dispose(b);
    sk_skeleton_hndl_dispose(a);
}

TEST_F(JointMapEditor, APasteWithShiftHeldOpensTheEditorAndItsCancelWritesNothing)
{
    jmw_joint_map_editor_hooks_install();
    const int32_t source = dn_test::dance_document_new(0);
    const int32_t target = dn_test::dance_document_new(0);
    DT_DATA_HEADER_TYPE_STRUCT** from = dn_dancer_add_f(source, figure);
    DT_DATA_HEADER_TYPE_STRUCT** to = dn_dancer_add_f(target, mover);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    DS_DANCE_SELECTION_TYPE_STRUCT** from_selection = dn_dance_selection_create_f();
    DS_DANCE_SELECTION_TYPE_STRUCT** to_selection = dn_dance_selection_create_f();
    ASSERT_FALSE(dn_dance_selection_insert_e(from_selection, dr_dancer_id_get_f(from), 0, 0));
    ASSERT_FALSE(dn_dance_selection_insert_e(to_selection, dr_dancer_id_get_f(to), 0, 0));
    // A stored map that does not ask for the editor: only Shift brings it up.
    jtm_joint_map_show_editor_set(map, 0);
    ASSERT_FALSE(sjm_skeletons_joint_map_store_e(figure, mover, map));
    const std::string stored = image_of(sjm_skeleton_joint_map_find_f(figure, mover, 0));

    // Without Shift the editor is not shown (a shown one would wait here for a key).
    pl::test_move(pl::Point{5, 5}, 0, false);
    pl::pump();
    EXPECT_TRUE(dnc_joint_maps_get_f(target, to_selection, source, from_selection, 0, nullptr));

    pl::test_move(pl::Point{5, 5}, pl::test_mod_shift, false);
    pl::pump();
    post_key(27, pl::key_escape);
    EXPECT_FALSE(dnc_joint_maps_get_f(target, to_selection, source, from_selection, 0, nullptr));
    EXPECT_EQ(image_of(sjm_skeleton_joint_map_find_f(figure, mover, 0)), stored);

    post_key(13, pl::key_return);
    EXPECT_TRUE(dnc_joint_maps_get_f(target, to_selection, source, from_selection, 0, nullptr));
    EXPECT_TRUE(jtm_joint_map_xforms_are_valid(sjm_skeleton_joint_map_find_f(figure, mover, 0)));
    pl::test_move(pl::Point{5, 5}, 0, false);
    pl::pump();
    jts_hooks = {};
    dn_dance_selection_dispose(from_selection);
    dn_dance_selection_dispose(to_selection);
}

} // namespace
