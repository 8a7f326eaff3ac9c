// The camera window over the built-in renderer: its items, clicks that pick a figure
// through the real renderer and select it, drags that move, lift and turn the picked
// dancer as one undoable edit, double-clicks, playback from the window, its saved state,
// and its own commands.
#include <algorithm>
#include <map>
#include <cmath>
#include <vector>

#include "acc_animation_camera_commands.h"
#include "acw_animation_camera_window.h"
#include "ct_command_tables.h"
#include "de_dance_edit.h"
#include "dec_dance_edit_commands.h"
#include "dnc_dance_commands.h"
#include "../dance/dn_test_keys.h"
#include "snp_snap.h"
#include "snpc_snap_commands.h"
#include "psp_paste_params.h"
#include "dn_test_figure.h"
#include "dtu_undo.h"
#include "jts_joint_selection.h"
#include "mn_menus.h"
#include "rb_rotate_bar.h"
#include "ric_renderer_choice.h"
#include "rst_render_settings.h"
#include "rvw_view_hooks.h"
#include "stage_fixture.h"
#include "sub_submitters.h"
#include "ws_window_save.h"
#include "dnd_dance_document.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "flt_filters.h"
#include "iif_image_files.h"
#include "jat_dancer_attributes.h"
#include "jat_joint_attributes.h"
#include "pix_pixmap.h"
#include "sf_stage_floor_figure.h"
#include "hpf_hit_point_figure.h"
#include "amv_animation_view.h"
#include "tv_test_support.h"
#include "solid_figure.h"

using solid_figure::tall_figure;

namespace {

// Counts the calls of the `figure_enter` hook that SetUp installs. The hook is a lambda without
// captures, so its count has to live at namespace scope, and SetUp sets it back to 0 for each
// test.
int g_enter_count = 0;

// Narrows both coordinates to 16 bits, so callers can pass plain `int` sums such as `at.x + 40`. A
// value outside -32768..32767 would not survive the cast.
gm_2d_point_type xy(int32_t x, int32_t y)
{
    gm_2d_point_type p{};
    p.x = int16_t(x);
    p.y = int16_t(y);
    return p;
}

// The fixture drives a real window through its view's mouse handlers and reads the results back
// from the dance document. Much of what it installs is global (hooks, command tables, the test
// mouse), so whatever SetUp or a test adds there has to be taken out again for the next test.
class CameraWindow : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        mni_menus_initialize();
        rst_render_settings_types_register();
        jts_joint_selection_types_register();
        ws_window_save_types_register();
        rnv_view_hooks_install();
        acw_animation_camera_window_install();
        acc_animation_camera_commands_install();
        // The picked ids are static members shared by all views. Without this reset, the last pick
        // of one test could pair with the first click of the next and be read as a double-click.
        amv_animation_view_class::pick_ids_reset();
        g_enter_count = 0;
        // Assigned after the install calls above, so none of them can replace it. It counts
        // instead of opening anything, which lets the double-click test see exactly when the view
        // asks to enter a figure.
        amv_view_hooks.figure_enter = [](amv_animation_view_class*) { ++g_enter_count; };
        prefs = preferences_create();
    }
    void TearDown() override
    {
        // Windows go first, while the hooks and command tables they were created with are still in
        // place. The loop runs over every slot, so a test need not dispose the windows it opened,
        // even when an ASSERT ended it early.
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        amv_view_hooks = {};
        rvw_view_hooks = {};
        // A test that drew the stage's figure leaves no floor in the next one's frames.
        ssb_stage_floor_hooks = {};
        ct_command_tables_reset();
        // Puts the simulated button up again. A test that stopped between press and release would
        // otherwise hand a held button to the next one.
        pl::test_set_mouse({0, 0}, false);
        StageTest::TearDown();
    }

    // A dance of one tall figure standing at (x, z), unpinned, keyed at frames 0 and
    // `last_key`.
    int32_t figure_dance(float x = 0.0f, float z = 0.0f, int32_t last_key = 8)
    {
        return solid_figure::figure_dance(x, z, last_key);
    }
    // The default rectangle reads top, left, bottom, right: 440 - 40 = 400 pixels wide and 360 -
    // 60 = 300 high. The view inside it measures 385 by 285, a size the marker tests below rely
    // on, so changing this default breaks their worked positions.
    int32_t camera_window(int32_t doc, gm_2d_rect_type rect = {60, 40, 360, 440})
    {
        const int32_t w = vw_view_window_create_f(DW_KIND_CAMERA, doc, &rect, 0, "Camera View");
        // EXPECT and not ASSERT, because ASSERT can be used only in functions that return void.
        // The -1 is handed on, so a caller that goes on to use the window should check it first.
        EXPECT_NE(w, -1);
        if (w != -1) vw_view_window_show(w);
        return w;
    }
    acw_animation_camera_window_class* camera(int32_t w) { return acw_animation_camera_window_get_f(w); }
    // Goes through `camera(w)` without a null check, so it may be called only for a window that is
    // known to exist and to be a camera window.
    amv_animation_view_class* view(int32_t w) { return camera(w)->animation_view_get_f(); }

    // The view's pixels that the figure covers (window coordinates), from a frame
    // drawn and read back.
    std::vector<gm_2d_point_type> figure_pixels(int32_t w) { return solid_figure::drawn_figure_pixels(view(w)); }
    // The middle of the figure's pixels, and its highest and lowest covered pixel in
    // that column.
    gm_2d_point_type figure_middle(int32_t w, gm_2d_point_type* top = nullptr, gm_2d_point_type* bottom = nullptr)
    {
        // Draws a frame to find the figure, so the answer holds only for the dancer's present
        // place and the present camera. After a drag it must be asked for again.
        std::vector<gm_2d_point_type> pixels = figure_pixels(w);
        EXPECT_FALSE(pixels.empty()) << "the figure is drawn";
        // With no covered pixel the result is (0, 0), and `top` and `bottom` keep whatever the
        // caller put in them.
        if (pixels.empty()) return {0, 0};
        int64_t sx = 0, sy = 0;
        for (const auto& p : pixels) {
            sx += p.x;
            sy += p.y;
        }
        // The size is cast to a signed type before the division. Dividing by the unsigned `size()`
        // would turn a negative sum into a huge positive number. The quotient is cut to a whole
        // pixel.
        gm_2d_point_type middle = xy(int32_t(sx / int64_t(pixels.size())), int32_t(sy / int64_t(pixels.size())));
        // The limits start crossed over, so the first pixel found in the middle column sets both
        // of them.
        int16_t lo = 32767, hi = -32768;
        for (const auto& p : pixels)
            if (p.x == middle.x) {
                lo = std::min(lo, p.y);
                hi = std::max(hi, p.y);
            }
        // Three pixels inside the outline, so that a click lands on the box itself and not on its
        // edge. If the column's highest covered pixel is at y 80, `top` is at y 83.
        if (top) *top = xy(middle.x, lo + 3);
        if (bottom) *bottom = xy(middle.x, hi - 3);
        return middle;
    }
    void press(int32_t w, gm_2d_point_type at, int32_t when, int button = 1)
    {
        // The simulated mouse is set before the event goes out, since the view also looks at the
        // button's state by itself, as the test of a release seen in a move shows. The mouse takes
        // y first, then x.
        pl::test_set_mouse({at.y, at.x}, true);
        amv_animation_view_class* v = view(w);
        // Buttons 1, 2 and 3 are left, right and middle. The handler's answer is kept in
        // `result_`, where tests read whether the view tracks a drag (`VE_MOUSE_TRACK`) or is done
        // with the click (`VE_MOUSE_HANDLED`).
        if (button == 1) result_ = v->mouse_down_f(&at, 0, when);
        if (button == 2) result_ = v->mouse_right_down_f(&at, 0, when);
        if (button == 3) result_ = v->mouse_mid_down_f(&at, 0, when);
    }
    void move(int32_t w, gm_2d_point_type at, int32_t when, int button = 1)
    {
        // Leaves the simulated mouse alone, so the button stays as the last press or a test's own
        // call set it. `result_` is not touched either and still holds the answer to the press.
        amv_animation_view_class* v = view(w);
        if (button == 1) v->mouse_move_f(&at, 0, when);
        if (button == 2) v->mouse_right_move_f(&at, 0, when);
        if (button == 3) v->mouse_mid_move_f(&at, 0, when);
    }
    void release(int32_t w, gm_2d_point_type at, int32_t when, int button = 1)
    {
        // The button goes up before the mouse-up event is sent, the same order in which a real
        // release would be seen.
        pl::test_set_mouse({at.y, at.x}, false);
        amv_animation_view_class* v = view(w);
        if (button == 1) v->mouse_up_f(&at, 0, when);
        if (button == 2) v->mouse_right_up_f(&at, 0, when);
        if (button == 3) v->mouse_mid_up_f(&at, 0, when);
    }
    coord3 place(int32_t doc, int32_t frame = 0)
    {
        // Reads the first dancer's place at the given frame from its record, not from the screen.
        // x and z come from the location and y from the altitude, which are separate values, so a
        // floor drag and a height drag can be told apart.
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
        coord3 p{};
        drf_dancer_frame_location_get(dancer, float(frame), &p.x, &p.z);
        drf_dancer_frame_altitude_get(dancer, float(frame), &p.y);
        return p;
    }
    static bool checked(int16_t command)
    {
        // Looks the command up in the menus and reads the mark of the item it finds. A command
        // that is in no menu counts as not checked.
        int16_t menu = 0, item = 0;
        if (!cm_command_menu_find_f(command, &menu, &item)) return false;
        return mn_item_mark_get_f(menu, item) == MN_MARK_CHECK;
    }

    // The preferences made in SetUp. The playback test switches `stop_at_last_frame` through this
    // pointer while its window is open.
    PF_PREFERENCES_TYPE* prefs = nullptr;
    // Starts at -1, before any press has been made. Moves and releases do not change it.
    int32_t result_ = -1;
};

TEST_F(CameraWindow, ItsItemsBarsAndCameraStartAsLaidOut)
{
    const int32_t doc = figure_dance();
    const int32_t w = camera_window(doc);
    ASSERT_NE(camera(w), nullptr);
    ASSERT_NE(view(w), nullptr);
    for (int16_t id : {ACW_ITEM_VIEW, ACW_ITEM_TILT_BAR, ACW_ITEM_TURN_BAR, ACW_ITEM_SCROLL_V, ACW_ITEM_SCROLL_H,
                       ACW_ITEM_ZOOM_BAR, ACW_ITEM_FRAME_READOUT})
        EXPECT_NE(vi_view_item_hndl_get_f(w, id), nullptr) << "item " << id;
    // The third origin value is the zoom. The zoom bar must show the same number, since the bar
    // and the view each hold their own.
    EXPECT_EQ(view(w)->origin_get_f(2), 5000);
    EXPECT_EQ(vi_view_item_value_get_f(vi_view_item_hndl_get_f(w, ACW_ITEM_ZOOM_BAR)), 5000);
    EXPECT_EQ(view(w)->min_zoom_get_f(), -200000);
    EXPECT_EQ(view(w)->max_zoom_get_f(), 50000);
    EXPECT_NEAR(view(w)->rotate_get_f(0), -10.0f, 0.01f);
    // The tilt set in the view has to appear in its scroll value too: -10 degrees reads as -10.
    EXPECT_EQ(vi_item_scroll_value_get_f(view(w), 1), -10);
    EXPECT_NE(view(w)->render_settings_hndl_get_f(), nullptr);
    // A new window has a selection from the start, but one with no dancer in it: the handle is not
    // null and the count is 0.
    ASSERT_NE(dn_dance_window_selection_get(w), nullptr);
    EXPECT_EQ(dn_dance_selection_count_get_f(dn_dance_window_selection_get(w)), 0);
    EXPECT_EQ(camera(w)->view_3d_get_f(), view(w));
    EXPECT_EQ(camera(w)->stage_floor_get_f(), dn_dance_stage_floor_get_f(doc));
    EXPECT_EQ(camera(w)->main_renderer_get_f(), view(w)->renderer_get_f());
    // The window's frame reaches the view.
    dw_dance_window_current_frame_set(w, 4);
    EXPECT_EQ(view(w)->frame_get_f(), 4);
}

TEST_F(CameraWindow, AClickOnTheFigureSelectsItsDancerAndJointWithoutAnEdit)
{
    const int32_t doc = figure_dance();
    const int32_t w = camera_window(doc);
    gm_2d_point_type top{}, bottom{};
    figure_middle(w, &top, &bottom);
    // A previous command's undo and an unchanged document.
    dc_document_command_set(doc, 47);
    DC_DOCUMENT_TYPE* d = *dc_document_hndl_get_f(doc);
    const dt_stamp_type undo_before = d->last_command_stamp;
    // Command, stamp and undo state together describe the edit that Undo would take back. A click
    // that opened an edit and closed it empty would still disturb one of them, so all three are
    // compared after the release.
    const int16_t undo_state_before = d->undo_state;
    ASSERT_EQ(dc_document_changed_get_f(doc), 0);

    press(w, top, 100);
    EXPECT_EQ(result_, VE_MOUSE_TRACK);
    DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_window_selection_get(w);
    ASSERT_EQ(dn_dance_selection_count_get_f(s), 1);
    EXPECT_EQ(dn_dance_selection_dancer_id_get_f(s, 0), 0);
    // Both start at -1, so a decode that writes nothing cannot pass for figure 0 or joint 0.
    int32_t figure = -1, joint = -1;
    figure_selection_decode(amv_animation_view_class::last_pick_id_get_f(), &figure, &joint);
    EXPECT_EQ(figure, 0);
    EXPECT_EQ(joint, 2) << "the top box is the last joint's";
    ASSERT_NE(view(w)->joints_selection_get_f(), nullptr);
    EXPECT_EQ(jts_joint_selected_get_f(view(w)->joints_selection_get_f()), 2);
    // Four ticks after the press and at the same pixel, so the drag that the press armed ends
    // before it has changed anything.
    release(w, top, 104);
    EXPECT_EQ(view(w)->drag_mode_get_f(), 0);
    EXPECT_FALSE(dtu_data_undo_save_active_f()) << "no edit left open";
    // A plain click leaves the previous command's undo and the document as they were.
    EXPECT_EQ(dc_document_command_get_f(doc), 47);
    EXPECT_EQ(d->last_command_stamp, undo_before);
    EXPECT_EQ(d->undo_state, undo_state_before);
    EXPECT_EQ(dc_document_changed_get_f(doc), 0);

    // The bottom box is the root's.
    press(w, bottom, 1000);
    release(w, bottom, 1001);
    figure_selection_decode(amv_animation_view_class::last_pick_id_get_f(), &figure, &joint);
    EXPECT_EQ(joint, 0);
}

TEST_F(CameraWindow, AFloorDragWaitsFourteenTicksThenMovesByThePixelFactorAndUndoes)
{
    const int32_t doc = figure_dance();
    const int32_t w = camera_window(doc);
    const gm_2d_point_type at = figure_middle(w);
    const coord3 before = place(doc);
    // A copy of the whole dancer record from before the drag, for comparing its keys after the
    // undo. The copy belongs to this test, which disposes it at the end.
    DT_DATA_HEADER_TYPE_STRUCT** image_before = dt_data_duplicate_f(dn_dancer_hndl_indexed_get_f(doc, 0));
    ASSERT_NE(image_before, nullptr);

    press(w, at, 100);
    ASSERT_EQ(result_, VE_MOUSE_TRACK);
    EXPECT_EQ(view(w)->drag_mode_get_f(), 1);
    // Within 14 ticks nothing moves.
    move(w, xy(at.x + 40, at.y), 114);
    EXPECT_FLOAT_EQ(place(doc).x, before.x);
    // The move comes exactly 14 ticks after the press (114 - 100) and is still swallowed. No edit
    // is opened for it, so letting go now would count as a plain click.
    EXPECT_FALSE(view(w)->drag_edit_open_f());
    // Then, measured from the press (the swallowed move is not counted), 50 pixels
    // right and 20 down (towards the camera): at zoom 5000 of -200000..50000 a pixel is
    // 0.5 x 0.18^3 x 3 = 0.008748 units.
    move(w, xy(at.x + 50, at.y + 20), 130);
    const coord3 after = place(doc);
    // The 0.18 is the share of the zoom range that lies above 5000: 45000 of 250000. Its cube is
    // 0.005832, and times 1.5 that gives 0.008748 units a pixel. 50 pixels come to 0.4374 units.
    // If the swallowed move to 40 counted as the starting point, only 10 pixels would be left.
    EXPECT_NEAR(after.x - before.x, 50 * 0.008748, 1e-4);
    // The turn is 0 and the tilt turns the z axis only a little out of the floor:
    // 20 pixels down bring the figure 20 x 0.008748 x cos(10 degrees) nearer.
    EXPECT_NEAR(after.z - before.z, -20 * 0.008748 * std::cos(10.0 * M_PI / 180.0), 2e-3);
    // A floor drag leaves the altitude alone, even though the mouse also moved down the screen.
    EXPECT_FLOAT_EQ(after.y, before.y);
    release(w, xy(at.x + 50, at.y + 20), 140);
    // The release closes the edit and marks the document with the floor drag's own command, 69.
    // The height drag leaves 71 and the turn drag 70.
    EXPECT_EQ(dc_document_command_get_f(doc), 69);
    EXPECT_EQ(dc_document_changed_get_f(doc), 1);
    EXPECT_FALSE(dtu_data_undo_save_active_f());

    // One undo gives back the dancer's record as it was.
    ASSERT_FALSE(de_dance_edit_undo(doc));
    const coord3 undone = place(doc);
    EXPECT_FLOAT_EQ(undone.x, before.x);
    EXPECT_FLOAT_EQ(undone.z, before.z);
    DT_DATA_HEADER_TYPE_STRUCT** locations = dr_dancer_info_get_f(dn_dancer_hndl_indexed_get_f(doc, 0), fourcc("KYLf"));
    DT_DATA_HEADER_TYPE_STRUCT** locations_before = dr_dancer_info_get_f(image_before, fourcc("KYLf"));
    ASSERT_TRUE(locations && locations_before);
    // Equal places alone could hide a key that the drag had added with the old value. The number
    // of location elements has to be back to what the copy holds as well.
    EXPECT_EQ(dt_data_element_count_get_f(locations), dt_data_element_count_get_f(locations_before));
    dt_data_dispose(image_before);
}

TEST_F(CameraWindow, AHeightDragStopsAtTheFloorAndATurnDragTurnsByThePixel)
{
    const int32_t doc = figure_dance();
    const int32_t w = camera_window(doc);
    const gm_2d_point_type at = figure_middle(w);
    // Right button: 50 pixels up lift the figure 50 x 0.002916.
    press(w, at, 100, 2);
    // The mode tells which drag the press armed: 1 on the floor for the left button, 2 for height
    // with the right, 4 for turning with the middle one.
    EXPECT_EQ(view(w)->drag_mode_get_f(), 2);
    move(w, xy(at.x, at.y - 50), 120, 2);
    // A pixel of height is a third of a floor pixel, 0.008748 / 3 = 0.002916. The figure starts at
    // 0.5, so 50 pixels up bring it to 0.6458.
    EXPECT_NEAR(place(doc).y, 0.5 + 50 * 0.002916, 1e-4);
    // Far down: never below the floor.
    move(w, xy(at.x, at.y + 400), 130, 2);
    // Measured from the press, 400 pixels down would be 0.5 - 400 x 0.002916 = -0.6664. The result
    // is held at 0 exactly.
    EXPECT_FLOAT_EQ(place(doc).y, 0.0f);
    release(w, at, 140, 2);
    EXPECT_EQ(dc_document_command_get_f(doc), 71);

    // Middle button: 30 pixels right turn it 30 degrees the other way.
    float turn_before = 0;
    drf_dancer_frame_turn_get(dn_dancer_hndl_indexed_get_f(doc, 0), 0.0f, &turn_before);
    // The figure now stands on the floor, lower than when `at` was found, so the pixel to press is
    // looked up again.
    const gm_2d_point_type again = figure_middle(w);
    press(w, again, 1000, 3);
    EXPECT_EQ(view(w)->drag_mode_get_f(), 4);
    move(w, xy(again.x + 30, again.y), 1020, 3);
    float turn = 0;
    drf_dancer_frame_turn_get(dn_dancer_hndl_indexed_get_f(doc, 0), 0.0f, &turn);
    // The same turn, whichever whole turn it is stored in.
    EXPECT_NEAR(std::remainder(double(turn) - (turn_before - 30.0), 360.0), 0.0, 0.01) << turn;
    release(w, again, 1030, 3);
    EXPECT_EQ(dc_document_command_get_f(doc), 70);
}

TEST_F(CameraWindow, AReleaseSeenInAMoveEndsTheEditOnce)
{
    const int32_t doc = figure_dance();
    const int32_t w = camera_window(doc);
    const gm_2d_point_type at = figure_middle(w);
    press(w, at, 100);
    move(w, xy(at.x + 10, at.y), 130);
    // The move came 30 ticks after the press, past the wait of 14, so the edit is open. The rest
    // of the test means nothing without that.
    ASSERT_TRUE(view(w)->drag_edit_open_f());
    // The button is up before its event arrives: the move ends the edit.
    pl::test_set_mouse({at.y, at.x}, false);
    move(w, xy(at.x + 20, at.y), 140);
    EXPECT_EQ(view(w)->drag_mode_get_f(), 0);
    EXPECT_FALSE(dtu_data_undo_save_active_f());
    EXPECT_EQ(dc_document_command_get_f(doc), 69);
    // The mouse-up that follows finds nothing to end: another command's mark stays.
    dc_document_command_set(doc, 47);
    // The view is called directly, since the button is already up. The mark 47 set just before
    // shows whether the edit is ended a second time: that would write 69 over it.
    gm_2d_point_type up = at;
    view(w)->mouse_up_f(&up, 0, 150);
    EXPECT_EQ(dc_document_command_get_f(doc), 47);
}

TEST_F(CameraWindow, NoDragIsArmedWhileAnotherEditIsOpen)
{
    const int32_t doc = figure_dance();
    const int32_t w = camera_window(doc);
    const gm_2d_point_type at = figure_middle(w);
    const coord3 before = place(doc);
    // Opens an edit that the window knows nothing of. Edits do not nest, so the press may select
    // the dancer but must answer `VE_MOUSE_HANDLED` and leave the drag unarmed.
    ASSERT_TRUE(de_dance_edit_begin_f(doc));
    press(w, at, 100);
    EXPECT_EQ(result_, VE_MOUSE_HANDLED);
    EXPECT_EQ(dn_dance_selection_count_get_f(dn_dance_window_selection_get(w)), 1) << "it still selects";
    move(w, xy(at.x + 30, at.y), 130);
    release(w, xy(at.x + 30, at.y), 140);
    EXPECT_FLOAT_EQ(place(doc).x, before.x);
    EXPECT_TRUE(dtu_data_undo_save_active_f()) << "the other edit is still open, never closed by the click";
    // The test closes the edit it opened itself, under a command of its own, so no undo save stays
    // active afterwards.
    de_dance_edit_end_f(doc, 47);
}

TEST_F(CameraWindow, ALockedDancerIsNeverPickedAndDisabledEditingOnlySelects)
{
    const int32_t doc = figure_dance();
    const int32_t w = camera_window(doc);
    const gm_2d_point_type at = figure_middle(w);
    dr_dancer_lock_set(dn_dancer_hndl_indexed_get_f(doc, 0), 1);
    press(w, at, 100);
    release(w, at, 101);
    // The click goes to a pixel that the figure covers, so it is the lock and not a miss that
    // keeps the dancer from being picked. No joint selection is made either.
    EXPECT_EQ(dn_dance_selection_count_get_f(dn_dance_window_selection_get(w)), 0);
    EXPECT_EQ(view(w)->joints_selection_get_f(), nullptr);

    dr_dancer_lock_set(dn_dancer_hndl_indexed_get_f(doc, 0), 0);
    view(w)->disable_editing_set(1);
    const coord3 before = place(doc);
    press(w, at, 1000);
    // With editing disabled the pick still works and selects the dancer, but the press is finished
    // at once. No drag mode is set, so the later move, well past 14 ticks, changes nothing.
    EXPECT_EQ(result_, VE_MOUSE_HANDLED);
    EXPECT_EQ(dn_dance_selection_count_get_f(dn_dance_window_selection_get(w)), 1);
    EXPECT_EQ(view(w)->drag_mode_get_f(), 0);
    move(w, xy(at.x + 30, at.y), 1030);
    release(w, at, 1040);
    EXPECT_FLOAT_EQ(place(doc).x, before.x);
}

TEST_F(CameraWindow, DoubleClicksOpenTheFigureOnlyOnTheSameJoint)
{
    const int32_t doc = figure_dance();
    const int32_t w = camera_window(doc);
    gm_2d_point_type top{}, bottom{};
    figure_middle(w, &top, &bottom);
    press(w, top, 100);
    release(w, top, 101);
    // Quickly on another joint: the ids differ, nothing opens.
    press(w, bottom, 104);
    release(w, bottom, 105);
    // The second press comes 4 ticks after the first, quick enough for a double-click. Only the
    // different joint keeps the figure from opening.
    EXPECT_EQ(g_enter_count, 0);
    // Quickly on the same joint again: it opens, and no drag is armed.
    press(w, bottom, 108);
    // Four ticks after the press at 104 and on the same joint, so the count goes to 1 on the press
    // itself, without waiting for the release.
    EXPECT_EQ(g_enter_count, 1);
    EXPECT_EQ(result_, VE_MOUSE_HANDLED);
    EXPECT_EQ(view(w)->drag_mode_get_f(), 0);
    release(w, bottom, 109);
}

TEST_F(CameraWindow, EmptySpaceClicksPlayAndStop)
{
    const int32_t doc = figure_dance();
    const int32_t w = camera_window(doc);
    // A corner of the window that the figure does not reach, so the pick finds nothing.
    const gm_2d_point_type empty = xy(5, 5);
    // A single click on nothing in a still view is left to the camera (result of the
    // 3D view base, which tracks a pan).
    press(w, empty, 100);
    EXPECT_EQ(result_, VE_MOUSE_TRACK);
    release(w, empty, 101);
    EXPECT_FALSE(view(w)->animating_f());
    // A double-click starts playback...
    press(w, empty, 104);
    release(w, empty, 105);
    // The second press came 4 ticks after the first. Both of them missed the figure, which makes
    // the pair a request to play and not to open a figure.
    EXPECT_TRUE(view(w)->animating_f());
    // ...and a click while playing stops it.
    press(w, empty, 1000);
    // At 1000 the press is long after the last one, so this is a single click. While the view is
    // playing it stops playback, where the same click in a still view would have tracked a pan.
    EXPECT_EQ(result_, VE_MOUSE_HANDLED);
    release(w, empty, 1001);
    EXPECT_FALSE(view(w)->animating_f());
}

TEST_F(CameraWindow, PlaybackRestartsNearTheEndAndReturnsWhereItStarted)
{
    const int32_t doc = figure_dance(0, 0, 20);
    const int32_t w = camera_window(doc);
    // The end is one past the last key: the key at frame 20 gives 21. The last frame that is
    // played is 20.
    ASSERT_EQ(dn_dance_last_key_frame_get_f(doc), 21);
    struct row {
        int32_t frame;
        int32_t plays_from;
    } rows[] = {{5, 5}, {19, 19}, {20, 0}, {21, 0}};
    // Playback begins at the window's frame as long as at least one more frame follows it. From 19
    // there is still 20 to play; from 20 or 21 nothing is left, so it begins again at 0.
    for (const row& r : rows) {
        dw_dance_window_current_frame_set(w, r.frame);
        ASSERT_TRUE(camera(w)->animate_start_f(0, nullptr, false));
        ASSERT_TRUE(view(w)->animating_f());
        EXPECT_EQ(da_animate_data_get(view(w)->animate_data_get_f())->start_frame, r.plays_from) << r.frame;
        // The frame remembered for the return is where the window stood, not where playback began.
        // For the row {20, 0} that is 20 and not 0.
        EXPECT_EQ(camera(w)->playback_start_frame_get_f(), r.frame);
        view(w)->animate_stop();
    }

    // Ended by itself without the stay-at-last-frame preference: back to the start.
    prefs->stop_at_last_frame = 0;
    dw_dance_window_current_frame_set(w, 5);
    ASSERT_TRUE(camera(w)->animate_start_f(0, nullptr, false));
    // Sets the frame reached by hand in the playback's own state, so the test does not depend on
    // real time passing.
    da_animate_data_get(view(w)->animate_data_get_f())->head.current_frame = 17;
    // Stopping the view, and not the window, stands for playback that ends by itself. This is the
    // path on which the preference decides which frame the window is left on.
    view(w)->animate_stop();
    EXPECT_EQ(dw_dance_window_current_frame_get_f(w), 5);
    // With the preference: the frame reached.
    prefs->stop_at_last_frame = 1;
    ASSERT_TRUE(camera(w)->animate_start_f(0, nullptr, false));
    da_animate_data_get(view(w)->animate_data_get_f())->head.current_frame = 17;
    view(w)->animate_stop();
    EXPECT_EQ(dw_dance_window_current_frame_get_f(w), 17);
    // Stopped through the window: the frame reached either way.
    prefs->stop_at_last_frame = 0;
    dw_dance_window_current_frame_set(w, 6);
    ASSERT_TRUE(camera(w)->animate_start_f(0, nullptr, false));
    da_animate_data_get(view(w)->animate_data_get_f())->head.current_frame = 12;
    // Stopping through the window is the user's choice of moment, so frame 12 is kept although the
    // preference is off and the view's own stop would have gone back to 6.
    camera(w)->animate_stop();
    EXPECT_EQ(dw_dance_window_current_frame_get_f(w), 12);
}

TEST_F(CameraWindow, ModeTwoPlaysASelectionOfMoreThanOneFrame)
{
    const int32_t doc = figure_dance(0, 0, 20);
    const int32_t w = camera_window(doc);
    dw_dance_window_current_frame_set(w, 3);
    struct row {
        int32_t start, end;
        int32_t plays_from, plays_to;
    } rows[] = {
        {7, 8, 3, 21},   // one frame: from the window's frame to the last key
        {7, 11, 7, 11},  // four frames: 7 to 10, the end one past the last played
    };
    // Each row gets a new selection of dancer 0, whose end is one past its last frame. {7, 8}
    // holds frame 7 alone, too little to play, so the whole rest of the dance is played: from the
    // window's frame 3 up to 21.
    for (const row& r : rows) {
        DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
        ASSERT_FALSE(dn_dance_selection_set_e(s, 0, r.start, r.end));
        ASSERT_TRUE(camera(w)->animate_start_f(2, s, false));
        const DA_ANIMATE_DATA_TYPE_STRUCT* state = da_animate_data_get(view(w)->animate_data_get_f());
        // The unary plus passes a copy of the field. EXPECT_EQ takes its arguments by reference,
        // which not every struct field allows.
        EXPECT_EQ(+state->start_frame, r.plays_from) << r.start;
        EXPECT_EQ(+state->head.end_frame, r.plays_to) << r.start;
        camera(w)->animate_stop();
        // Stopping through the window leaves it on the frame reached, so frame 3 has to be set
        // again for the next row.
        dw_dance_window_current_frame_set(w, 3);
        // The selection is disposed only after playback has stopped, so it outlives the playback
        // that was started with it.
        dn_dance_selection_dispose(s);
    }
}

TEST_F(CameraWindow, OnlyTheViewsMessagesCount)
{
    const int32_t doc = figure_dance();
    const int32_t w = camera_window(doc);
    ve_view_class* bar = vi_view_item_hndl_get_f(w, ACW_ITEM_TILT_BAR);
    // The same message is sent twice, first as if from the tilt bar and then from the view. Only
    // the sender differs, so the check on the sender alone decides whether playback starts. The
    // stop message below is tried in the same way.
    camera(w)->childs_message_f(bar, AMV_MESSAGE_PLAYBACK_START, 0);
    EXPECT_FALSE(view(w)->animating_f());
    camera(w)->childs_message_f(view(w), AMV_MESSAGE_PLAYBACK_START, 0);
    EXPECT_TRUE(view(w)->animating_f());
    camera(w)->childs_message_f(bar, AMV_MESSAGE_PLAYBACK_STOP, 0);
    EXPECT_TRUE(view(w)->animating_f());
    camera(w)->childs_message_f(view(w), AMV_MESSAGE_PLAYBACK_STOP, 0);
    EXPECT_FALSE(view(w)->animating_f());
}

TEST_F(CameraWindow, ItsPlacementComesBackFromItsRecord)
{
    const int32_t doc = figure_dance();
    const int32_t w = camera_window(doc);
    view(w)->rotate_set(30.0f, 0);
    view(w)->rotate_set(60.0f, 1);
    // Setting the angles or the origin does not finish the change. The `_changed` calls have to
    // follow, once after all the values of a group are set.
    view(w)->rotate_changed(nullptr);
    view(w)->origin_set(12000, 2);
    view(w)->origin_changed();
    dw_dance_window_current_frame_set(w, 6);
    DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
    ASSERT_FALSE(dn_dance_selection_set_e(s, 0, 6, 7));
    dn_dance_window_selection_set(w, s);
    // The selection still belongs to the caller after it has been given to the window, so it is
    // disposed here. `select` further down does the same.
    dn_dance_selection_dispose(s);
    DT_DATA_HEADER_TYPE_STRUCT** record = ws_window_save_f(w);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(dt_data_id_get_f(record), int32_t(fourcc("WS30")));
    // The old window is gone before the record is opened, so the values read below can come only
    // from the record. The record itself stays with the test, which disposes it at the end.
    vw_view_window_dispose(w);
    const int32_t again = ws_window_open_f(record, doc);
    ASSERT_NE(again, -1);
    ASSERT_NE(camera(again), nullptr);
    EXPECT_NEAR(view(again)->rotate_get_f(0), 30.0f, 0.01f);
    EXPECT_NEAR(view(again)->rotate_get_f(1), 60.0f, 0.01f);
    EXPECT_EQ(view(again)->origin_get_f(2), 12000);
    EXPECT_EQ(dw_dance_window_current_frame_get_f(again), 6);
    ASSERT_EQ(dn_dance_selection_count_get_f(dn_dance_window_selection_get(again)), 1);
    dt_data_dispose(record);
}

TEST_F(CameraWindow, ShadingAndRenderSwitchesShowTheirMarks)
{
    const int32_t doc = figure_dance();
    const int32_t w = camera_window(doc);
    DT_DATA_DIRECTORY_TYPE_STRUCT** settings = rst_render_settings_dir_get_with_elements_f(doc, 0);
    // Points into the block behind the handle, so each read below sees what the command has just
    // written there.
    auto* attributes = reinterpret_cast<RST_RENDER_ATTRIBUTES_TYPE*>(*rst_render_attributes_get_f(settings));
    auto* props = reinterpret_cast<RST_RENDER_PROPS_TYPE*>(*rst_render_props_get_f(settings));
    // The shader stored is the command less 205: 206 gives 1, 207 gives 2 and 205 gives 0. With
    // 205 last, its 0 has to replace the 2 that came before it. After each command, exactly one of
    // the three menu items may carry the mark.
    for (int16_t command : {int16_t(206), int16_t(207), int16_t(205)}) {
        EXPECT_EQ(acc_command_function_render_shading_set(command, 0, w, 1), 1);
        EXPECT_EQ(int(attributes->shader), command - 205);
        for (int16_t c = 205; c <= 207; ++c) EXPECT_EQ(checked(c), c == command) << command << " " << c;
    }
    EXPECT_EQ(dc_document_changed_get_f(doc), 1);

    // 199 and 268 switch the stage, 200 and 269 the backdrop.
    struct row {
        int16_t first, second;
        uint8_t* flag;
    } rows[] = {{199, 268, &props->stage}, {200, 269, &props->background}};
    for (const row& r : rows) {
        // The starting value is read and not assumed. The first command flips the flag and the
        // second flips it back, which shows that both numbers work on the same flag.
        const uint8_t was = *r.flag;
        EXPECT_EQ(acc_command_function_render_settings_set(r.first, 0, w, 1), 1);
        EXPECT_EQ(*r.flag, was ? 0 : 1);
        EXPECT_EQ(acc_command_function_render_settings_set(r.second, 0, w, 1), 1);
        EXPECT_EQ(*r.flag, was);
        // With 0 as the last argument the command is only asked for its menu state: it sets the
        // mark to match the flag and leaves the flag as it is. With 1 it does the work.
        EXPECT_EQ(acc_command_function_render_settings_set(r.first, 0, w, 0), 1);
        EXPECT_EQ(checked(r.first), was != 0);
    }
    const uint8_t textures = attributes->textures;
    EXPECT_EQ(acc_command_function_render_settings_set(201, 0, w, 1), 1);
    EXPECT_EQ(attributes->textures, textures ? 0 : 1);
    // Any other mode, or a window that is no dance's, does nothing.
    EXPECT_EQ(acc_command_function_render_settings_set(201, 0, w, 2), 0);
    EXPECT_EQ(acc_command_function_render_settings_set(201, 0, -1, 1), 0);
    EXPECT_EQ(attributes->textures, textures ? 0 : 1);
}

TEST_F(CameraWindow, NewCameraWindowBringsTheOpenOneForwardWithTheFrontWindowsFrameAndSelection)
{
    const int32_t doc = figure_dance();
    const int32_t cam = camera_window(doc);
    const int32_t stage = stage_window(doc);
    vw_view_window_select(stage);
    dw_dance_window_current_frame_set(stage, 5);
    DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
    ASSERT_FALSE(dn_dance_selection_set_e(s, 0, 5, 7));
    dn_dance_window_selection_set(stage, s);
    dn_dance_selection_dispose(s);
    ASSERT_EQ(vw_view_window_find_f(doc, -1, VW_FIND_FROM_START, 1), stage);
    // Asked from the stage: not checked, the front window is no camera window.
    EXPECT_EQ(acc_command_function_animation_camera_window_new(177, 0, stage, 0), 1);
    EXPECT_FALSE(checked(177));
    EXPECT_EQ(acc_command_function_animation_camera_window_new(177, 0, stage, 1), 1);
    EXPECT_EQ(vw_view_window_find_f(doc, DW_KIND_CAMERA, VW_FIND_FROM_START, 1), cam);
    // Searching on from the camera window that was found must give -1. Without this, a second
    // window made by the command would go unnoticed.
    EXPECT_EQ(vw_view_window_find_f(doc, DW_KIND_CAMERA, cam, 1), -1) << "no second camera window";
    EXPECT_EQ(dw_dance_window_current_frame_get_f(cam), 5);
    DS_DANCE_SELECTION_TYPE_STRUCT** copied = dn_dance_window_selection_get(cam);
    ASSERT_EQ(dn_dance_selection_count_get_f(copied), 1);
    int32_t start = 0, end = 0;
    // The frames are compared as well as the count, since the window must take over the front
    // window's selection and not just any selection of the same dancer.
    ASSERT_TRUE(dn_dance_selection_get_f(copied, 0, &start, &end));
    EXPECT_EQ(start, 5);
    EXPECT_EQ(end, 7);
    EXPECT_EQ(vw_view_window_find_f(doc, -1, VW_FIND_FROM_START, 1), cam) << "brought forward";
}

TEST_F(CameraWindow, TheTextureCommandsWithoutAFileAreDisabledUntilTheDialogExists)
{
    const int32_t doc = figure_dance();
    const int32_t w = camera_window(doc);
    EXPECT_EQ(acc_command_function_background_texture_set(212, 0, w, 0), 0);
    EXPECT_EQ(acc_command_function_stage_texture_set(229, 0, w, 0), 0);
    EXPECT_EQ(acc_command_function_background_texture_set(212, 0, w, 1), 0);
    // Doing the command without a file must not mark the document changed, even though it was
    // asked to act.
    EXPECT_EQ(dc_document_changed_get_f(doc), 0);
}



TEST_F(CameraWindow, ADroppedPictureBecomesTheBackdropsTextureAtTheWindowsFrame)
{
    pix_pixmap_types_register();
    jat_joint_attributes_types_register();
    iif_image_file_hooks_install();
    flr_filters_register_e();
    sf_stage_floor_figure_hooks_install();
    const int32_t doc = figure_dance();
    const int32_t w = camera_window(doc);
    dw_dance_window_current_frame_set(w, 4);
    vw_view_window_select(w);
    // A 1 x 1 BMP: header, info header, one blue-green-red pixel padded to four bytes.
    const unsigned char bmp[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0,
                                 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0x66, 0x55, 0x44, 0};
    const std::string path = tv_test_temp_dir() + "/backdrop.bmp";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bmp, 1, sizeof bmp, f);
    std::fclose(f);
    FM_FILE_IDENTIFIER_TYPE file{};
    ASSERT_TRUE(fm_file_identifier_from_path_f(&file, path.c_str()));

    EXPECT_EQ(cm_command_do_typed_f(212, cm_parameter_file(&file), w, 1), 1);
    EXPECT_FALSE(em_error_occurred_f());
    DT_DATA_HEADER_TYPE_STRUCT** floor = dn_dance_stage_floor_get_f(doc);
    // The floor's figure is asked for through the hook after the command has run, since it holds
    // the joints whose textures are checked.
    DT_DATA_HEADER_TYPE_STRUCT** figure = ssb_stage_floor_hooks.figure_get(floor);
    ASSERT_NE(figure, nullptr);
    // In the stage's figure, joint 3 is the backdrop and joint 0 the floor. The dialog test at the
    // end relies on the same two numbers.
    pix_pixmap_hndl backdrop = jot_joint_texture_pixmap_get_f(jat_attrib_group_get_from_dancer_f(figure, 3));
    ASSERT_NE(backdrop, nullptr) << "the backdrop took the picture, without a dialog";
    EXPECT_EQ((*backdrop)->width, 1);
    // The picture starts at the frame that the window showed when the command ran, 4, and not at
    // the start of the dance.
    EXPECT_EQ(pix_pixmap_animation_frame_start_get_f(backdrop), 4);
    EXPECT_EQ(jot_joint_texture_pixmap_get_f(jat_attrib_group_get_from_dancer_f(figure, 0)), nullptr)
        << "the floor keeps its own";
    EXPECT_EQ(dc_document_command_get_f(doc), 212);
    EXPECT_EQ(dc_document_changed_get_f(doc), 1);

    // A file that is no picture changes nothing and says why.
    const std::string text = tv_test_temp_dir() + "/notes.txt";
    f = std::fopen(text.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("no picture here", f);
    std::fclose(f);
    FM_FILE_IDENTIFIER_TYPE wrong{};
    ASSERT_TRUE(fm_file_identifier_from_path_f(&wrong, text.c_str()));
    // A known mark, so that a refused command which still wrote its own number, 229, would show.
    dc_document_command_set(doc, 47);
    EXPECT_EQ(cm_command_do_typed_f(229, cm_parameter_file(&wrong), w, 1), 0);
    EXPECT_EQ(jot_joint_texture_pixmap_get_f(jat_attrib_group_get_from_dancer_f(figure, 0)), nullptr);
    EXPECT_EQ(dc_document_command_get_f(doc), 47);
    EXPECT_TRUE(em_error_occurred_f()) << "the user is told";
    EXPECT_FALSE(dtu_data_undo_save_active_f());
    // The error is expected here. It is cleared so that it does not stay behind for whatever asks
    // next.
    em_error_reset();
}


TEST_F(CameraWindow, ASavedDanceReopensItsCameraWindowAsItWas)
{
    fm_file_kind_formats_register();
    fp_file_path_initialize();
    dnd_dance_document_kind_install();
    // With these two hooks a dance writes its windows when it is saved and can open them again
    // later. They are set by hand, and the lambda fits the open function to the hook by filling in
    // its third argument.
    dn_hooks.document_windows_save = ws_window_save_document_windows_save_e;
    dn_hooks.document_windows_open = [](DT_DATA_HEADER_TYPE_STRUCT** array, int32_t document) {
        ws_document_windows_open_f(array, document, nullptr);
    };
    int32_t doc = DC_DOCUMENT_NONE;
    ASSERT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &doc));
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(doc, tall_figure());
    ASSERT_NE(dancer, nullptr);
    dn_test::put_turn(dancer, 0, 0);
    dn_test::put_turn(dancer, 12, 0x4000);
    // Called after the keys are in, so that the dance is long enough to hold frame 9, which the
    // window is set to below.
    dn_dance_number_of_frames_update_f(doc);
    const int32_t w = camera_window(doc);
    view(w)->rotate_set(20.0f, 0);
    view(w)->rotate_set(135.0f, 1);
    view(w)->rotate_changed(nullptr);
    view(w)->origin_set(-30000, 2);
    view(w)->origin_changed();
    dw_dance_window_current_frame_set(w, 9);

    const std::string path = tv_test_temp_dir() + "/camera.ova";
    FM_FILE_IDENTIFIER_TYPE file{};
    ASSERT_TRUE(fm_file_identifier_from_path_f(&file, path.c_str()));
    // Saved while the window is still open, because the save hook can write only windows that
    // exist. Window and document are disposed afterwards, so nothing in memory can supply the
    // values checked below.
    ASSERT_FALSE(dc_document_save_as_file_e(doc, &file));
    vw_view_window_dispose(w);
    dc_document_dispose(doc);

    const int32_t reopened = dc_document_open_without_windows_f(&file, DC_OPEN_READ_WRITE);
    ASSERT_GE(reopened, 0);
    // The document was opened without its windows, so this separate call is what brings the camera
    // window back.
    EXPECT_EQ(dn_dance_function_windows_open_f(reopened), 1);
    const int32_t again = vw_view_window_find_f(reopened, DW_KIND_CAMERA, VW_FIND_FROM_START, 1);
    ASSERT_NE(again, -1) << "the camera window comes back with its dance";
    EXPECT_NEAR(view(again)->rotate_get_f(0), 20.0f, 0.01f);
    EXPECT_NEAR(view(again)->rotate_get_f(1), 135.0f, 0.01f);
    EXPECT_EQ(view(again)->origin_get_f(2), -30000);
    EXPECT_EQ(dw_dance_window_current_frame_get_f(again), 9);
    // The fixture's own TearDown code clears other hooks but not these, so they are taken out
    // here.
    dn_hooks.document_windows_save = nullptr;
    dn_hooks.document_windows_open = nullptr;
}


TEST_F(CameraWindow, TheDanceWindowProtocolPlaysAndStopsItsPlayback)
{
    const int32_t doc = figure_dance(0, 0, 20);
    const int32_t w = camera_window(doc);
    dw_dance_window_current_frame_set(w, 4);
    EXPECT_EQ(dw_dance_window_animate_data_get_f(w), nullptr);
    ASSERT_TRUE(dw_dance_window_animate_start_f(w, 0, nullptr, false));
    EXPECT_TRUE(view(w)->animating_f());
    // While it plays, the window hands out the view's own playback state and not a copy. Before
    // the start there is none, and the result is null.
    EXPECT_EQ(dw_dance_window_animate_data_get_f(w), view(w)->animate_data_get_f());
    EXPECT_EQ(dn_dance_animate_view_window_find_f(doc), w);
    da_animate_data_get(view(w)->animate_data_get_f())->head.current_frame = 11;
    dw_dance_window_animate_stop(w);
    EXPECT_FALSE(view(w)->animating_f());
    // Stopping through the protocol acts like the window's own stop: the window stays on the frame
    // reached, 11, and does not go back to 4.
    EXPECT_EQ(dw_dance_window_current_frame_get_f(w), 11);
}


// The edit, clipboard, key and snap commands reached through the camera window's tables.
class CameraWindowEditing : public CameraWindow {
protected:
    // Whether the menus show the command enabled, after the event loop's upkeep: the
    // front window active and an enabling pass over the tables.
    static bool enabled(int16_t command)
    {
        vw_view_window_layer_maintain_do();  // the front window becomes the active one
        cm_commands_enable_handle();
        cm_commands_enable_handle_do();
        // Reads the result of the pass above. Without a fresh pass it would tell the state from
        // before the last change of selection or clipboard.
        return cm_command_enable_get_f(command) != 0;
    }

    void SetUp() override
    {
        // The base comes first, since it sets up the stage and the camera window that the edit,
        // snap and dance commands installed below are added to.
        CameraWindow::SetUp();
        dtu_test_reset();
        psp_paste_params_types_register();
        snp_snap_types_register();
        psp_test_reset();
        dec_dance_edit_commands_install();
        snpc_snap_commands_install();
        dnc_dance_commands_install();
    }
    void TearDown() override
    {
        // The clipboard is shared by the whole program and outlives a dance, so it is released
        // here. Otherwise the check that paste starts out disabled would depend on the order of
        // the tests.
        dnc_dance_scrap_release();
        psp_test_reset();
        dtu_test_reset();
        em_error_reset();
        CameraWindow::TearDown();
    }
    static void select(int32_t window, int32_t start, int32_t end)
    {
        DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
        // Always selects dancer 0. `start` may equal `end`: a selection such as 12 to 12 holds no
        // frames but marks the place where a paste goes.
        dn_dance_selection_insert_e(s, 0, start, end);
        dn_dance_window_selection_set(window, s);
        dn_dance_selection_dispose(s);
    }
    // The dancer's content as one string. Comparing it before and after catches any change that an
    // undo leaves behind, not just one in the keys that a test looks at.
    static std::string image(int32_t doc) { return dn_test::live_image(dn_dancer_hndl_indexed_get_f(doc, 0)); }
    static std::vector<int32_t> turns(int32_t doc)
    {
        return dn_test::live_ids(dn_dancer_hndl_indexed_get_f(doc, 0), DT_DATA_KIND_KEY_TURNS);
    }
};

TEST_F(CameraWindowEditing, CopyPasteClearKeyAndUndoRunFromACameraWindow)
{
    const int32_t doc = figure_dance();
    const int32_t w = camera_window(doc);
    ASSERT_NE(w, -1);
    const std::string original = image(doc);
    select(w, 0, 3);
    EXPECT_FALSE(enabled(15)) << "nothing on the clipboard yet";
    // The commands used here are 14 for copy, 15 for paste, 16 for clear, 12 for undo and 137 for
    // adding keys.
    ASSERT_EQ(cm_command_do_f(14, 0, w, 1), 1);
    ASSERT_NE(dnc_dance_scrap_get_f(), nullptr);

    // Frame 0's turn key pasted at frame 12.
    select(w, 12, 12);
    EXPECT_TRUE(enabled(15));
    ASSERT_EQ(cm_command_do_f(15, 0, w, 1), 1);
    // The copied frames 0 to 2 hold one turn key, at 0. Pasted at 12 it lands on 12, and the keys
    // at 0 and 8 stay.
    EXPECT_EQ(turns(doc), (std::vector<int32_t>{0, 8, 12}));
    EXPECT_EQ(dc_document_command_get_f(doc), 15);
    ASSERT_EQ(cm_command_do_f(12, 0, w, 1), 1);
    EXPECT_EQ(image(doc), original);

    // Clearing frames 3..9 takes the key of frame 8; Undo gives it back.
    select(w, 3, 9);
    EXPECT_TRUE(enabled(16));
    ASSERT_EQ(cm_command_do_f(16, 0, w, 1), 1);
    // The key at 0 lies before the selection and stays; the one at 8 lies within 3 to 9 and goes.
    EXPECT_EQ(turns(doc), (std::vector<int32_t>{0}));
    ASSERT_EQ(cm_command_do_f(12, 0, w, 1), 1);
    EXPECT_EQ(image(doc), original);

    // A key of every kind at the selection's start.
    select(w, 4, 5);
    ASSERT_EQ(cm_command_do_f(137, 0, w, 1), 1);
    // The selection 4 to 5 covers frame 4, so a turn key is added between those at 0 and 8.
    EXPECT_EQ(turns(doc), (std::vector<int32_t>{0, 4, 8}));
    EXPECT_EQ(dc_document_command_get_f(doc), 137);
    ASSERT_EQ(cm_command_do_f(12, 0, w, 1), 1);
    EXPECT_EQ(image(doc), original);
}

TEST_F(CameraWindowEditing, SnapToPreviousAndTheOptionsRunFromACameraWindow)
{
    const int32_t doc = figure_dance();
    const int32_t w = camera_window(doc);
    ASSERT_NE(w, -1);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    SNP_SNAP_INFO_TYPE_STRUCT settings{};
    snp_snap_info_initialize(&settings);
    settings.joint_id = 1;
    // Puts the setting at frame 0, ahead of the selection, so that snapping at frame 3 has an
    // earlier one to take over.
    ASSERT_TRUE(snp_snap_info_set_f(dancer, 0, &settings, 0));
    select(w, 3, 5);
    EXPECT_TRUE(enabled(231));
    ASSERT_EQ(cm_command_do_f(231, 0, w, 1), 1);
    SNP_SNAP_INFO_TYPE_STRUCT read{};
    EXPECT_TRUE(snp_snap_info_get_f(dancer, 3, &read));
    // `read` began as all zeros, so the 1 can come only from the setting stored at frame 0.
    EXPECT_EQ(read.joint_id, 1);
    EXPECT_EQ(dc_document_command_get_f(doc), 231);
}

TEST_F(CameraWindowEditing, ExportSettingsRunTheRendererDialogAndOnlyOkChangesTheDance)
{
    const int32_t doc = figure_dance();
    const int32_t w = camera_window(doc);
    ASSERT_NE(w, -1);
    EXPECT_TRUE(enabled(210));
    // Mode 2 is neither asking for the menu state nor doing the command. It must give back 0, and
    // no key has been posted to answer a dialog.
    EXPECT_EQ(cm_command_do_f(210, 0, w, 2), 0);
    DT_DATA_DIRECTORY_TYPE_STRUCT** settings = rst_render_settings_dir_get_with_elements_f(doc, 1);
    ASSERT_NE(settings, nullptr);
    // Reads through the handle again on each call and returns a copy. `before` therefore keeps the
    // old values, while later calls see whatever the dialog has stored.
    auto attributes = [&] { return *reinterpret_cast<RST_RENDER_ATTRIBUTES_TYPE*>(*rst_render_attributes_get_f(settings)); };
    const RST_RENDER_ATTRIBUTES_TYPE before = attributes();
    // Clears the changed mark, so that the checks below tell only what the dialog did.
    dc_document_changed_clear(doc);

    // The key is posted before the command runs, because the dialog runs inside that call and
    // takes the key from the queue. Posted afterwards, it would come too late to close it.
    post_key(27, pl::key_escape);
    EXPECT_EQ(cm_command_do_f(210, 0, w, 1), 0);
    EXPECT_EQ(dc_document_changed_get_f(doc), 0) << "cancelled";
    EXPECT_EQ(attributes().shader, before.shader);

    post_key(13, pl::key_return);
    EXPECT_EQ(cm_command_do_f(210, 0, w, 1), 1);
    EXPECT_EQ(dc_document_changed_get_f(doc), 1);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(CameraWindowEditing, NewStageAndTimelineWindowsOpenFromACameraWindow)
{
    const int32_t doc = figure_dance();
    const int32_t w = camera_window(doc);
    ASSERT_NE(w, -1);
    select(w, 2, 6);
    EXPECT_TRUE(enabled(60));
    ASSERT_EQ(cm_command_do_f(60, 0, w, 1), 1);
    const int32_t stage = vw_view_window_find_f(doc, DW_KIND_STAGE, VW_FIND_FROM_START, 0);
    ASSERT_NE(stage, -1);
    int32_t start = 0, end = 0;
    // The new stage window takes over the selection of the camera window it was opened from,
    // frames 2 to 6.
    ASSERT_TRUE(dn_dance_selection_get_f(dn_dance_window_selection_get(stage), 0, &start, &end));
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 6);
    // From the stage, 177 brings the camera window back to the front.
    EXPECT_EQ(cm_command_do_f(177, 0, stage, 1), 1);
    EXPECT_EQ(vw_view_window_find_f(doc, -1, VW_FIND_FROM_START, 1), w);
}

TEST_F(CameraWindow, ItsCommandTablesHoldTheirOwnRowsOnly)
{
    auto commands_of = [](const char* table) {
        std::vector<int16_t> found;
        const CM_COMMAND_TABLE_TYPE* t = ct_command_table_find_f(table);
        // A missing table fails here and gives an empty list, so the checks that follow still run
        // without reading through a null pointer.
        EXPECT_NE(t, nullptr) << table;
        if (!t) return found;
        // The table has no count of its own here: it is read up to the entry whose command is
        // `CM_COMMAND_END`, and that entry is left out.
        for (const CM_COMMAND_FUNCTION_TYPE* e = t->entries; e->command != CM_COMMAND_END; ++e) found.push_back(e->command);
        return found;
    };
    auto holds = [](const std::vector<int16_t>& rows, int16_t command) {
        return std::find(rows.begin(), rows.end(), command) != rows.end();
    };
    const std::vector<int16_t> main_rows = commands_of("acc_animation_camera_command_table");
    const std::vector<int16_t> control_rows = commands_of("acc_animation_camera_command_control_table");
    const std::vector<int16_t> selection_rows = commands_of("acc_animation_camera_selection_command_table");
    // Clearing a selection needs one: those rows are the selection table's; the camera
    // table keeps only the two that clear without one.
    for (int16_t c : {16, 94, 95, 96, 97, 98, 99}) {
        EXPECT_FALSE(holds(main_rows, c)) << c;
        // Both tables are checked for each number. A row in the wrong table would let a clearing
        // command be enabled while nothing is selected.
        EXPECT_TRUE(holds(selection_rows, c)) << c;
    }
    for (int16_t c : {235, 255}) {
        EXPECT_TRUE(holds(main_rows, c)) << c;
        EXPECT_FALSE(holds(selection_rows, c)) << c;
    }
    // New stage and time-line windows (60, 61) come from a camera window; 29 and 30 not.
    EXPECT_TRUE(holds(main_rows, 60));
    EXPECT_TRUE(holds(main_rows, 61));
    EXPECT_FALSE(holds(main_rows, 29));
    EXPECT_FALSE(holds(main_rows, 30));
    EXPECT_TRUE(holds(control_rows, 125));
    EXPECT_FALSE(holds(control_rows, 120));
    EXPECT_FALSE(holds(control_rows, 121));
    // The camera's own rows.
    for (int16_t c : {177, 178, 199, 200, 201, 202, 203, 204, 205, 206, 207, 210, 211, 212, 229, 268, 269, 270, 272})
        EXPECT_TRUE(holds(main_rows, c)) << c;
}


TEST_F(CameraWindow, ThePointUnderTheMouseOnThePickedJointLiesOnItsBox)
{
    // Away from the middle of the floor: the point follows the dancer's place.
    const int32_t doc = figure_dance(0.5f, 0.0f);
    const int32_t w = camera_window(doc);
    const gm_2d_point_type at = figure_middle(w);
    // Sevens are a mark: a call that fails must leave them as they are.
    coord3 untouched{7.0f, 7.0f, 7.0f};
    // Nothing selected yet: no point, the result untouched.
    EXPECT_FALSE(view(w)->point_on_joint_get_f(at.x, at.y, &untouched));
    EXPECT_FLOAT_EQ(untouched.x, 7.0f);
    press(w, at, 100);
    release(w, at, 101);
    const int16_t joint = view(w)->joint_selected_get_f();
    ASSERT_GE(joint, 0);
    coord3 hit{};
    // Asked at the same pixel that was pressed, which is known to lie on the picked joint.
    ASSERT_TRUE(view(w)->point_on_joint_get_f(at.x, at.y, &hit));
    // The figure stands at x 0.5 lifted to 0.5; its boxes are 1/4 wide and its joints
    // 1/2 apart, so the point lies within the picked joint's box.
    coord3 box[2];
    ASSERT_TRUE(drf_dancer_frame_joint_bounding_box_get_f(dn_dancer_hndl_indexed_get_f(doc, 0), 0.0f, joint, box));
    // Allows for rounding between the ray through the pixel and the box's sides. It is small
    // beside the box's width of 1/4.
    const float slack = 0.01f;
    EXPECT_GE(hit.x, box[0].x - slack);
    EXPECT_LE(hit.x, box[1].x + slack);
    EXPECT_GE(hit.y, box[0].y - slack);
    EXPECT_LE(hit.y, box[1].y + slack);
    EXPECT_GE(hit.z, box[0].z - slack);
    // The camera looks along growing z, so the corner with the smaller z, `box[0]`, is the side
    // that faces it.
    EXPECT_LE(hit.z, box[1].z + slack);
    // Facing the camera, it is on the box's near face.
    EXPECT_NEAR(hit.z, box[0].z, 0.02f);

    // Kept in the joint's own frame and read back, the point is the same.
    view(w)->hit_point_local_set(&hit);
    // Starts at zero, so a read that writes nothing would fail, as the figure stands away from x
    // 0.
    coord3 back{};
    view(w)->hit_point_local_get(&back);
    EXPECT_NEAR(back.x, hit.x, 1e-4);
    EXPECT_NEAR(back.y, hit.y, 1e-4);
    EXPECT_NEAR(back.z, hit.z, 1e-4);
}




// A frame of the view drawn by `draw` and read back: its pixels, four bytes each, row by
// row, and the view's bounds.
struct drawn_frame {
    // The bytes of one row may run past the visible pixels, so a row is found by `row_bytes` and
    // not by `width` x 4.
    std::vector<uint8_t> bytes;
    int32_t width = 0, height = 0, row_bytes = 0;
    gm_2d_rect_type bounds{};
};

// Takes the drawing step as a callable, so one helper serves the whole view, the view with the
// marker, an empty frame and the marker alone. The callable returns whether the frame was drawn.
template <typename Draw>
drawn_frame frame_draw(amv_animation_view_class* v, Draw draw)
{
    drawn_frame f;
    // The view is made the current one for the drawing and taken off again straight after, before
    // any early return, so the stack of current views stays balanced.
    v->current_view_push_set();
    const bool drawn = draw(v);
    ve_view_class::current_view_pop();
    EXPECT_TRUE(drawn);
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap = v->renderer_get_f()->pixmap_get_f();
    // Without a pixmap the frame comes back empty, with no bytes and a size of 0.
    if (!pixmap) return f;
    f.width = pixmap->width;
    f.height = pixmap->height;
    f.row_bytes = pixmap->row_bytes;
    const uint8_t* p = static_cast<const uint8_t*>(pixmap->pixels);
    // The pixels are copied out, so the next draw cannot change a frame that is already taken.
    // That is what allows two frames of one view to be compared.
    f.bytes.assign(p, p + size_t(pixmap->row_bytes) * size_t(pixmap->height));
    v->bounds_get(&f.bounds);
    return f;
}

// The pixels (window coordinates) where two frames differ.
std::vector<gm_2d_point_type> frames_differ(const drawn_frame& a, const drawn_frame& b)
{
    std::vector<gm_2d_point_type> found;
    // Frames of different sizes cannot be compared pixel by pixel, so they give an empty list, the
    // same answer as two equal frames.
    if (a.bytes.size() != b.bytes.size()) return found;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x) {
            // With 1540 bytes a row, the pixel at x 10, y 2 starts at byte 2 x 1540 + 10 x 4 =
            // 3120.
            const size_t at = size_t(y) * size_t(a.row_bytes) + size_t(x) * 4;
            int d = 0;
            for (int c = 0; c < 3; ++c) d += std::abs(int(a.bytes[at + c]) - int(b.bytes[at + c]));
            // The differences of three channels are added up and the fourth byte is left out. A
            // sum of 30 still counts as the same, 31 as different, so slight shifts in colour are
            // passed over.
            if (d > 30) found.push_back(xy(a.bounds.left + x, a.bounds.top + y));
        }
    return found;
}


// The middle of a set of pixels (pixel centres), and its width and height.
struct pixel_spot {
    double x = 0, y = 0;
    int32_t width = 0, height = 0;
};

pixel_spot spot_of(const std::vector<gm_2d_point_type>& pixels)
{
    pixel_spot s;
    // An empty set gives zeros all round, and the division by the count below is not reached.
    if (pixels.empty()) return s;
    int32_t lx = 32767, hx = -32768, ly = 32767, hy = -32768;
    for (const auto& p : pixels) {
        // Half a pixel is added because a pixel covers the stretch from x to x + 1. For pixels 10,
        // 11 and 12 the middle is 11.5 and the width 12 - 10 + 1 = 3.
        s.x += p.x + 0.5;
        s.y += p.y + 0.5;
        lx = std::min<int32_t>(lx, p.x);
        hx = std::max<int32_t>(hx, p.x);
        ly = std::min<int32_t>(ly, p.y);
        hy = std::max<int32_t>(hy, p.y);
    }
    s.x /= double(pixels.size());
    s.y /= double(pixels.size());
    s.width = hx - lx + 1;
    s.height = hy - ly + 1;
    return s;
}

const uint8_t* pixel_at(const drawn_frame& f, double x, double y)
{
    // Turns window coordinates back into an offset in the frame, cutting the fraction off: 192.5
    // falls in pixel 192. There is no range check, and the pointer is good only as long as the
    // frame lives.
    return f.bytes.data() + size_t(int32_t(y) - f.bounds.top) * size_t(f.row_bytes) +
           size_t(int32_t(x) - f.bounds.left) * 4;
}

class HitPointMarker : public CameraWindow {
protected:
    // A camera window looking straight along z from the eye at z = -1 (zoom 18000),
    // panned to (0, -1): the scene point (0, 1, z) lies in the middle of the view.
    amv_animation_view_class* straight_view(int32_t doc)
    {
        const int32_t w = camera_window(doc);
        amv_animation_view_class* v = view(w);
        // Takes out the starting tilt of -10 degrees as well, so that a point's place in the
        // picture follows from two plain divisions.
        for (int16_t axis = 0; axis < 3; ++axis) v->rotate_set(0.0f, axis);
        v->rotate_changed(nullptr);
        v->origin_set(18000, 2);
        v->origin_changed();
        v->view_changed(nullptr, 0);
        EXPECT_FLOAT_EQ(v->pan_x_get_f(), 0.0f);
        EXPECT_FLOAT_EQ(v->pan_y_get_f(), -1.0f);
        gm_2d_rect_type b{};
        v->bounds_get(&b);
        // The pixel positions worked out in the tests below hold for a view of 385 by 285. A
        // changed window layout fails here first, with a clear reason.
        EXPECT_EQ(b.right - b.left, 385);
        EXPECT_EQ(b.bottom - b.top, 285);
        return v;
    }
};

TEST_F(HitPointMarker, TheMarkerIsDrawnWhereThePointFallsAndLeavesTheDanceAsItWas)
{
    // The figure stands out of sight at x = 3.
    const int32_t doc = figure_dance(3.0f, 0.0f);
    amv_animation_view_class* v = straight_view(doc);
    // Taken before any marker is set. The marker is found as the difference between this frame and
    // a later one, so nothing else may change in between.
    const drawn_frame plain = frame_draw(v, [](amv_animation_view_class* view) { return view->submit_f(); });
    // Worked by hand: a vertical field of 1 radian over the view's 285 pixels puts the
    // picture plane 142.5 / tan(0.5) = 260.85 pixels from the eye; the view's middle is
    // (192.5, 142.5); a point (x, y, z) falls at 192.5 + 260.85 x / (z + 1) across and
    // 142.5 - 260.85 (y - 1) / (z + 1) down. The ball (radius 0.02) is about 2 x 5.2
    // pixels wide one unit from the eye, half that two units away.
    struct row {
        coord3 point;
        double x, y;
        // The widest spot allowed, in pixels: about 10.4 one unit from the eye and 5.2 at two
        // units, with some room for pixels that are partly covered.
        int32_t widest;
    };
    const row rows[] = {
        {{0.0f, 1.0f, 0.0f}, 192.5, 142.5, 12},
        {{0.2f, 1.1f, 0.0f}, 244.67, 116.42, 12},
        {{-0.3f, 0.8f, 1.0f}, 153.37, 168.58, 7},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.point.x << " " << r.point.y << " " << r.point.z);
        v->hit_point_set(&r.point);
        const drawn_frame marked =
            frame_draw(v, [](amv_animation_view_class* view) { return view->submit_with_hit_point_f(); });
        const std::vector<gm_2d_point_type> changed = frames_differ(plain, marked);
        ASSERT_FALSE(changed.empty()) << "the marker is drawn";
        const pixel_spot spot = spot_of(changed);
        EXPECT_NEAR(spot.x, r.x, 1.5);
        EXPECT_NEAR(spot.y, r.y, 1.5);
        // A lower limit too, so that a few stray pixels in the right place do not pass for the
        // ball.
        EXPECT_GE(spot.width, 3);
        EXPECT_LE(spot.width, r.widest);
        EXPECT_LE(spot.height, r.widest);
        // The grey ball: its middle is as red as it is green and blue.
        const uint8_t* middle = pixel_at(marked, spot.x, spot.y);
        EXPECT_NEAR(middle[0], middle[1], 8);
        EXPECT_NEAR(middle[1], middle[2], 8);
        // Bright enough to be the grey ball and not black, which would pass the two checks for
        // equal channels as well.
        EXPECT_GT(middle[0], 40);
        // Only while it is drawn is the marker a dancer of the dance.
        EXPECT_EQ(dn_dancer_count_get_f(doc), 1);
        EXPECT_EQ(dr_dancer_id_get_f(dn_dancer_hndl_indexed_get_f(doc, 0)), 0);
        EXPECT_EQ(dc_document_changed_get_f(doc), 0);
    }
}

TEST_F(HitPointMarker, DrawnAloneTheMarkerLeavesOutTheDancers)
{
    // The figure stands left of the middle, in sight; the view shows frame 4.
    const int32_t doc = figure_dance(-0.4f, 0.0f);
    amv_animation_view_class* v = straight_view(doc);
    v->frame_set(4);
    llri_low_level_renderer_intf* renderer = v->renderer_get_f();
    // A frame started and stopped with nothing in between gives the bare background. Compared with
    // this, and not with the full view, any part of the figure drawn by mistake would show up as a
    // difference.
    const drawn_frame empty = frame_draw(v, [renderer](amv_animation_view_class*) {
        if (renderer->rendering_start_f() != 0) return false;
        return renderer->rendering_stop_f() == 0;
    });
    const coord3 at{0.2f, 1.1f, 0.0f};
    bool submitted = false;
    const drawn_frame alone = frame_draw(v, [renderer, &at, &submitted](amv_animation_view_class* view) {
        if (renderer->rendering_start_f() != 0) return false;
        // The submit's own answer is kept apart from the frame's, so a refused marker and a failed
        // frame can be told from each other.
        submitted = view->hit_point_submit_f(&at);
        return renderer->rendering_stop_f() == 0;
    });
    EXPECT_TRUE(submitted);
    const std::vector<gm_2d_point_type> changed = frames_differ(empty, alone);
    ASSERT_FALSE(changed.empty());
    // Only the marker (see the worked numbers above), none of the figure left of it.
    const pixel_spot spot = spot_of(changed);
    EXPECT_NEAR(spot.x, 244.67, 1.5);
    EXPECT_NEAR(spot.y, 116.42, 1.5);
    EXPECT_LE(spot.width, 12);
    EXPECT_EQ(dn_dancer_count_get_f(doc), 1);
    // The whole view shows the figure, and the marker with it.
    const drawn_frame plain = frame_draw(v, [](amv_animation_view_class* view) { return view->submit_f(); });
    // Proves that the check above means something: had the figure been out of sight, its absence
    // from the marker's frame would show nothing.
    EXPECT_GT(frames_differ(empty, plain).size(), 400u) << "the figure is in sight";
}

TEST_F(HitPointMarker, AViewShowingChosenDancersShowsTheMarkerOnlyWhileDrawing)
{
    const int32_t doc = figure_dance(3.0f, 0.0f);
    amv_animation_view_class* v = straight_view(doc);
    DS_DANCE_SELECTION_TYPE_STRUCT** shown = dn_dance_selection_create_f();
    // The view is limited to dancer 0. The marker is drawn as another dancer, so it has to be let
    // into this list for the drawing and taken out again afterwards.
    ASSERT_FALSE(dn_dance_selection_set_e(shown, 0, 0, 8));
    v->dance_display_hndl_set(shown);  // the view keeps it
    const drawn_frame plain = frame_draw(v, [](amv_animation_view_class* view) { return view->submit_f(); });
    const coord3 at{0.0f, 1.0f, 0.0f};
    v->hit_point_set(&at);
    const drawn_frame marked =
        frame_draw(v, [](amv_animation_view_class* view) { return view->submit_with_hit_point_f(); });
    const pixel_spot spot = spot_of(frames_differ(plain, marked));
    EXPECT_NEAR(spot.x, 192.5, 1.5);
    EXPECT_NEAR(spot.y, 142.5, 1.5);
    // The list of dancers shown is as it was.
    ASSERT_EQ(dn_dance_selection_count_get_f(v->dance_display_hndl_get_f()), 1);
    EXPECT_EQ(dn_dance_selection_dancer_id_get_f(v->dance_display_hndl_get_f(), 0), 0);
    int32_t start = -1, end = -1;
    ASSERT_TRUE(dn_dance_selection_get_f(v->dance_display_hndl_get_f(), 0, &start, &end));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 8);
    EXPECT_EQ(dn_dancer_count_get_f(doc), 1);
}

TEST_F(HitPointMarker, TheMarkerFigureIsAnUnpinnedDancerStandingAtThePoint)
{
    const int32_t doc = figure_dance();
    const coord3 at{0.25f, 0.75f, -1.5f};
    // Unlike the drawing calls above, this leaves the marker in the dance. Whoever calls it has to
    // delete the dancer again, as is done below by its index, 1.
    DT_DATA_HEADER_TYPE_STRUCT** marker = hit_point_figure_create_f(doc, &at);
    ASSERT_NE(marker, nullptr);
    ASSERT_EQ(dn_dancer_count_get_f(doc), 2);
    EXPECT_EQ(dn_dancer_hndl_indexed_get_f(doc, 1), marker) << "added after the dance's own dancers";
    EXPECT_FALSE(dr_dancer_pin_to_floor_get_f(marker));
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(marker);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skj_joint_count_get_f(skeleton), 2);
    EXPECT_NE(skj_joint_object_3d_get_f(skeleton, 0), nullptr);
    EXPECT_NE(skj_joint_object_3d_get_f(skeleton, 1), nullptr);
    // It stands there at frame 0 and stays there.
    for (float frame : {0.0f, 5.0f}) {
        coord3 p{};
        drf_dancer_frame_location_get(marker, frame, &p.x, &p.z);
        drf_dancer_frame_altitude_get(marker, frame, &p.y);
        EXPECT_FLOAT_EQ(p.x, 0.25f);
        EXPECT_FLOAT_EQ(p.y, 0.75f);
        EXPECT_FLOAT_EQ(p.z, -1.5f);
    }
    EXPECT_FALSE(dr_dancer_delete_e(doc, 1));
    EXPECT_EQ(dn_dancer_count_get_f(doc), 1);

    // A document without a dance gets none, and keeps nothing.
    const int32_t bare = dc_document_allocate_f(0);
    ASSERT_GE(bare, 0);
    // The same point is used, so the missing dance alone is the reason for the null result. The
    // count of 0 shows that no half-made dancer is left behind.
    EXPECT_EQ(sphere_figure_create_f(bare, &at), nullptr);
    EXPECT_EQ(dn_dancer_count_get_f(bare), 0);
}

} // namespace

namespace {

// One recorded call of the texture dialog with the three arguments it was given.
struct texture_dialog_call {
    DT_DATA_HEADER_TYPE_STRUCT** floor;
    int32_t document;
    int16_t joint;
};
std::vector<texture_dialog_call> g_texture_dialog_calls;
int32_t g_texture_dialog_answer = 0;

// Stands in for the dialog: it notes its arguments and gives back the answer that the test has
// set. A plain function can carry no state, so both are kept at namespace scope.
int32_t scripted_texture_dialog(DT_DATA_HEADER_TYPE_STRUCT** floor, int32_t document, int16_t joint)
{
    g_texture_dialog_calls.push_back({floor, document, joint});
    return g_texture_dialog_answer;
}

TEST_F(CameraWindow, TheStageTextureDialogsRunOverTheBackdropAndTheFloorJoint)
{
    const int32_t doc = figure_dance();
    DT_DATA_HEADER_TYPE_STRUCT** floor = dn_dance_stage_floor_get_f(doc);
    ASSERT_NE(floor, nullptr);
    g_texture_dialog_calls.clear();
    // Without a dialog hooked in, both calls give back 0 and do nothing, the same answer as a
    // dialog that was cancelled.
    EXPECT_EQ(acc_stage_background_add_texture_f(floor, doc), 0) << "no dialog yet";
    EXPECT_EQ(acc_stage_floor_add_texture_f(floor, doc), 0);
    EXPECT_TRUE(g_texture_dialog_calls.empty());

    acc_hooks.stage_texture_dialog = scripted_texture_dialog;
    struct Case {
        bool floor_variant;
        int32_t answer;
        int16_t joint;
    } cases[] = {{false, 1, 3}, {true, 1, 0}, {true, 0, 0}};
    // The two variants differ in the joint they pass on: 3 for the backdrop, 0 for the floor. The
    // last row answers 0 to show that the dialog's answer is handed back and not a fixed 1.
    for (const Case& c : cases) {
        g_texture_dialog_calls.clear();
        g_texture_dialog_answer = c.answer;
        const int32_t result =
            c.floor_variant ? acc_stage_floor_add_texture_f(floor, doc) : acc_stage_background_add_texture_f(floor, doc);
        EXPECT_EQ(result, c.answer);
        ASSERT_EQ(g_texture_dialog_calls.size(), 1u);
        EXPECT_EQ(g_texture_dialog_calls[0].floor, floor);
        EXPECT_EQ(g_texture_dialog_calls[0].document, doc);
        EXPECT_EQ(g_texture_dialog_calls[0].joint, c.joint);
    }
    // Taken out here, as the fixture's own TearDown code does not clear this hook and a later test
    // would otherwise call the scripted dialog.
    acc_hooks.stage_texture_dialog = nullptr;
}

} // namespace
