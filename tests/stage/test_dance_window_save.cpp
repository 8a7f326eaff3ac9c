// A dance window's part of its placement record: the selection and active kinds, the
// 3D view's angles, zoom, frame and scroll, written in the current and the older
// records, and read back from either.
#include "dws_dance_window_save.h"
#include "rb_rotate_bar.h"
#include "stage_fixture.h"
#include "tl_timeline_window.h"
#include "tv_time_view.h"
#include "tv_test_support.h"
#include "ws_window_save.h"

namespace {

// Fixture that opens a stage window of known size and builds placement records by hand, one child
// at a time. Hand-built records let a restore be tested on its own, for instance with only the
// older children present or with a window kind that does not match the window.
class DanceWindowSave : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        ws_window_save_types_register();
        preferences_create();
    }
    // A stage window whose view is 400 x 200 pixels (so its origin offsets are 200
    // and 100).
    int32_t sized_stage(int32_t document)
    {
        // The rectangle runs top, left, bottom, right, so the window is 215 high and 481 wide, the
        // same size the next call gives as width and height. The view takes 400 x 200 of it, and
        // the scroll figures in the tests hold only for exactly that view size.
        const int32_t w = stage_window(document, {60, 40, 60 + 215, 40 + 481});
        vw_view_window_size_set(w, 481, 215);
        vw_view_window_resize(w);
        return w;
    }
    svc_stage_view_class* view(int32_t w) { return sg_stage_view_get_f(w); }
    // A placement record of the window kind with the given children (taken over).
    DT_DATA_HEADER_TYPE_STRUCT** placement(int16_t kind)
    {
        DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_f(DT_DATA_KIND_WINDOW_SAVE, 0, 0);
        // An EXPECT and not an ASSERT, because an ASSERT returns without a value and so cannot
        // stand in a function that returns the record. The test that receives the record disposes
        // of it.
        EXPECT_NE(record, nullptr);
        reinterpret_cast<WS_WINDOW_SAVE_TYPE_STRUCT*>(*record)->window_kind = kind;
        return record;
    }
    // The angles are passed in the record's own units, 65536 to a turn: 16384 is 90 degrees and
    // 32768 is 180. The kind decides both the label of the child and the layout its fields are
    // written through.
    void add_view(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t kind, int32_t zoom, float ax, float ay, int32_t frame)
    {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_create_f(DT_DATA_KIND_WINDOW_SAVE_VIEW, 0, 0);
        ASSERT_NE(child, nullptr);
        dt_data_kind_set(child, kind);
        if (kind == DT_DATA_KIND_WINDOW_SAVE_VIEW) {
            auto* o = reinterpret_cast<WS_WINDOW_SAVE_VIEW_3_0_TYPE_STRUCT*>(*child);
            // The older layout holds the zoom in an int16_t, so a test must keep it within 32767
            // here.
            o->zoom = int16_t(zoom);
            o->angle_x = ax;
            o->angle_y = ay;
            o->frame = frame;
        } else {
            auto* v = reinterpret_cast<WS_WINDOW_SAVE_VIEW_TYPE_STRUCT*>(*child);
            v->zoom = zoom;
            v->angle_x = ax;
            v->angle_y = ay;
            v->frame = frame;
        }
        // From here the child belongs to the record, and disposing of the record is all a test has
        // to do. The insert returns false on success.
        ASSERT_FALSE(dt_data_element_hndl_insert_e(record, child, 0));
    }
    // Both scroll kinds share one layout, so the kind alone tells a restore how to read the
    // numbers: as pixels in the current kind, as steps of 8 pixels in the older one.
    void add_scroll(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t kind, int32_t h, int32_t v)
    {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_create_f(DT_DATA_KIND_WINDOW_SAVE_SCROLL, 0, 0);
        ASSERT_NE(child, nullptr);
        dt_data_kind_set(child, kind);
        reinterpret_cast<WS_WINDOW_SAVE_SCROLL_TYPE_STRUCT*>(*child)->scroll_value_horizonal = h;
        reinterpret_cast<WS_WINDOW_SAVE_SCROLL_TYPE_STRUCT*>(*child)->scroll_value_vertical = v;
        ASSERT_FALSE(dt_data_element_hndl_insert_e(record, child, 0));
    }
};

// Finds the record's child of the given kind, or gives null when it has none. The pointer leads
// into the record's own data and is no copy, so it must not be used once the record is disposed
// of.
template <class T> const T* child(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t kind)
{
    DT_DATA_HEADER_TYPE_STRUCT** c = dt_data_field_hndl_get_f(record, kind);
    return c ? reinterpret_cast<const T*>(*c) : nullptr;
}

// A full round trip: one window is set up and saved, both generations of children are checked
// inside the single record, and the record is then restored into a second window whose angles,
// zoom and scroll the test never set.
TEST_F(DanceWindowSave, AStageWindowWritesBothRecordsAndReopensAsItWas)
{
    const int32_t doc = dance(2);
    const int32_t w = sized_stage(doc);
    ASSERT_EQ(view(w)->width_get_f(), 400);
    ASSERT_EQ(view(w)->height_get_f(), 200);
    // Tilt 45 degrees, turn 90, zoom 20000, frame 3, scrolled by (40, -16), dancer 1
    // selected.
    view(w)->rotate_set(45.0f, 0);
    view(w)->rotate_set(90.0f, 1);
    view(w)->rotate_changed(nullptr);
    // Component 2 of the origin is the zoom, the number that the record keeps in its zoom field.
    view(w)->origin_set(20000, 2);
    view(w)->origin_changed();
    vi_item_scroll_value_set_f(view(w), 0, 40);
    vi_item_scroll_value_set_f(view(w), 1, -16);
    dw_dance_window_current_frame_set(w, 3);
    DS_DANCE_SELECTION_TYPE_STRUCT** chosen = dn_dance_selection_create_f();
    ASSERT_FALSE(dn_dance_selection_set_e(chosen, 1, 3, 4));
    // The selection object stays the test's own after this call and is disposed of at the end,
    // apart from the window's.
    dn_dance_window_selection_set(w, chosen);

    DT_DATA_HEADER_TYPE_STRUCT** record = ws_window_save_f(w);
    ASSERT_NE(record, nullptr);
    ASSERT_FALSE(em_error_occurred_f());
    const auto* current = child<WS_WINDOW_SAVE_VIEW_TYPE_STRUCT>(record, WS_DATA_KIND_WINDOW_SAVE_VIEW);
    const auto* older = child<WS_WINDOW_SAVE_VIEW_3_0_TYPE_STRUCT>(record, DT_DATA_KIND_WINDOW_SAVE_VIEW);
    const auto* scroll = child<WS_WINDOW_SAVE_SCROLL_TYPE_STRUCT>(record, WS_DATA_KIND_WINDOW_SAVE_SCROLL_VERSION_3_5);
    const auto* scroll_old = child<WS_WINDOW_SAVE_SCROLL_TYPE_STRUCT>(record, DT_DATA_KIND_WINDOW_SAVE_SCROLL);
    // All four children must exist before their fields are read below, since the lookup gives null
    // for a missing one.
    ASSERT_TRUE(current && older && scroll && scroll_old);
    // The unary plus turns a packed field into a plain value. The test macros take their arguments
    // by reference, and a packed field cannot be bound to one.
    EXPECT_EQ(+current->data_header.fixed_size, 100);
    EXPECT_EQ(+older->data_header.fixed_size, 98);
    EXPECT_EQ(+current->zoom, 20000);
    EXPECT_NEAR(+current->angle_x, 8192.0f, 1.0f);   // 45 degrees in 65536 a turn
    EXPECT_NEAR(+current->angle_y, 16384.0f, 1.0f);  // 90 degrees
    EXPECT_EQ(+current->frame, 3);
    EXPECT_NEAR(+older->angle_x, 8192.0f, 1.0f);
    EXPECT_EQ(+older->frame, 3);
    EXPECT_EQ(+scroll->scroll_value_horizonal, 40);
    EXPECT_EQ(+scroll->scroll_value_vertical, -16);
    // (40 + 200 - 200) / 8 and (-16 + 100 - 100) / 8.
    EXPECT_EQ(+scroll_old->scroll_value_horizonal, 5);
    EXPECT_EQ(+scroll_old->scroll_value_vertical, -2);
    ASSERT_NE(dt_data_field_hndl_get_f(record, DT_DATA_KIND_DANCE_SELECTION), nullptr);
    ASSERT_NE(dt_data_field_hndl_get_f(record, DT_DATA_KIND_DATA_ACTIVE), nullptr);

    const int32_t again = sized_stage(doc);
    ASSERT_FALSE(vw_view_window_restore(again, record));
    EXPECT_NEAR(view(again)->rotate_get_f(0), 45.0f, 0.01f);
    EXPECT_NEAR(view(again)->rotate_get_f(1), 90.0f, 0.01f);
    EXPECT_EQ(view(again)->origin_get_f(2), 20000);
    EXPECT_EQ(dw_dance_window_current_frame_get_f(again), 3);
    EXPECT_EQ(vi_item_scroll_value_get_f(view(again), 0), 40);
    EXPECT_EQ(vi_item_scroll_value_get_f(view(again), 1), -16);
    DS_DANCE_SELECTION_TYPE_STRUCT** restored = dn_dance_window_selection_get(again);
    // Exactly one dancer must have come back before entry 0 is read on the next line.
    ASSERT_EQ(dn_dance_selection_count_get_f(restored), 1);
    EXPECT_EQ(dn_dance_selection_dancer_id_get_f(restored, 0), 1);
    dt_data_dispose(record);
    dn_dance_selection_dispose(chosen);
}

// Restores twice from one growing record: first with the older children alone, which need
// converting, then with the current ones added beside them, which must win.
TEST_F(DanceWindowSave, AnOlderRecordRestoresThroughItsConversions)
{
    const int32_t doc = dance(1, 20);
    const int32_t w = sized_stage(doc);
    const float ratio = view(w)->zoom_ratio_get_f();
    // The expected zoom below is divided by this ratio, so it must not be 0.
    ASSERT_GT(ratio, 0.0f);
    DT_DATA_HEADER_TYPE_STRUCT** record = placement(DW_KIND_STAGE);
    // Only kinds 32 and 31, as files written before the current records keep them.
    add_view(record, DT_DATA_KIND_WINDOW_SAVE_VIEW, 12000, 0.0f, 32768.0f, 7);
    add_scroll(record, DT_DATA_KIND_WINDOW_SAVE_SCROLL, 25, 12);
    vw_view_window_restore(w, record);
    EXPECT_NEAR(view(w)->rotate_get_f(1), 180.0f, 0.01f);
    // An older zoom is not in the view's units: it is divided by the view's zoom ratio and cut to
    // a whole number. The angle needs only the usual change of units, 32768 / 65536 x 360 = 180
    // degrees.
    EXPECT_EQ(view(w)->origin_get_f(2), int32_t(12000.0f / ratio));
    EXPECT_EQ(dw_dance_window_current_frame_get_f(w), 7);
    // 25 x 8 + 200 - 200 and 12 x 8 + 100 - 100.
    EXPECT_EQ(vi_item_scroll_value_get_f(view(w), 0), 200);
    EXPECT_EQ(vi_item_scroll_value_get_f(view(w), 1), 96);

    // With the current records present the older ones are not read.
    add_view(record, WS_DATA_KIND_WINDOW_SAVE_VIEW, 9000, 0.0f, 0.0f, 2);
    // Every value differs from its older twin, so reading the wrong child would show. The zoom of
    // 9000 must come back undivided, and -30 must stay -30 pixels instead of becoming -240.
    add_scroll(record, WS_DATA_KIND_WINDOW_SAVE_SCROLL_VERSION_3_5, -30, 7);
    vw_view_window_restore(w, record);
    EXPECT_EQ(view(w)->origin_get_f(2), 9000);
    EXPECT_EQ(dw_dance_window_current_frame_get_f(w), 2);
    EXPECT_EQ(vi_item_scroll_value_get_f(view(w), 0), -30);
    EXPECT_EQ(vi_item_scroll_value_get_f(view(w), 1), 7);
    dt_data_dispose(record);
}

// A camera window's record is put into a stage window. Only the two angles may be taken over; the
// record's zoom 9000, frame 11 and scroll 300 all differ from the window's 15000, 4 and 0, so that
// any of them slipping through would fail the test.
TEST_F(DanceWindowSave, ARecordOfAnotherKindTurnsTheViewOnly)
{
    const int32_t doc = dance(1, 20);
    const int32_t w = sized_stage(doc);
    dw_dance_window_current_frame_set(w, 4);
    DT_DATA_HEADER_TYPE_STRUCT** record = placement(DW_KIND_CAMERA);
    add_view(record, WS_DATA_KIND_WINDOW_SAVE_VIEW, 9000, 16384.0f, 8192.0f, 11);
    add_scroll(record, WS_DATA_KIND_WINDOW_SAVE_SCROLL_VERSION_3_5, 300, 300);
    dw_dance_window_3d_restore(w, record, SG_ITEM_STAGE_VIEW, SG_ITEM_TILT_BAR, SG_ITEM_TURN_BAR, SG_ITEM_ZOOM_BAR);
    EXPECT_NEAR(view(w)->rotate_get_f(0), 90.0f, 0.01f);
    EXPECT_NEAR(view(w)->rotate_get_f(1), 45.0f, 0.01f);
    EXPECT_EQ(view(w)->origin_get_f(2), 15000);
    EXPECT_EQ(dw_dance_window_current_frame_get_f(w), 4);
    EXPECT_EQ(vi_item_scroll_value_get_f(view(w), 0), 0);
    EXPECT_EQ(vi_item_scroll_value_get_f(view(w), 1), 0);
    // Drawing is on again afterwards.
    EXPECT_EQ(vw_view_window_draw_set_f(w, 1), 1);
    dt_data_dispose(record);
}

// A dance's windows reopen one after the other; only the stage keeps a frame. Whichever
// comes back first, they end on the stage's frame together.
TEST_F(DanceWindowSave, WindowsReopenedTogetherAgreeOnTheDancesFrame)
{
    ASSERT_NE(preferences_create(), nullptr);
    tv_time_view_types_register();
    tl_timeline_window_install();
    const int32_t doc = dance(2, 12);
    gm_2d_rect_type timeline_rect{300, 40, 500, 640};
    auto timeline = [&] { return vw_view_window_create_f(DW_KIND_TIMELINE, doc, &timeline_rect, 0, "Timeline"); };
    const int32_t stage = sized_stage(doc);
    const int32_t line = timeline();
    ASSERT_GE(line, 0);
    dw_dance_window_current_frame_set_all(stage, 9);
    // Both records are made once, while the windows stand on frame 9, and serve both rounds of the
    // loop. The second round therefore depends on a restore leaving its record usable.
    DT_DATA_HEADER_TYPE_STRUCT** stage_saved = ws_window_save_f(stage);
    DT_DATA_HEADER_TYPE_STRUCT** line_saved = ws_window_save_f(line);
    ASSERT_TRUE(stage_saved && line_saved);

    for (const bool stage_first : {true, false}) {
        SCOPED_TRACE(stage_first ? "stage first" : "timeline first");
        // Closes every window slot, so that no window still open can hand frame 9 on to the
        // reopened ones.
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        int32_t stage_again = -1, line_again = -1;
        for (int step = 0; step < 2; ++step) {
            // Picks which window opens in this step. With stage_first true, step 0 gives true ==
            // true and opens the stage, step 1 gives false == true and opens the timeline; with
            // stage_first false the two change places.
            if ((step == 0) == stage_first) {
                stage_again = sized_stage(doc);
                ASSERT_FALSE(vw_view_window_restore(stage_again, stage_saved));
            } else {
                line_again = timeline();
                ASSERT_GE(line_again, 0);
                ASSERT_FALSE(vw_view_window_restore(line_again, line_saved));
            }
        }
        EXPECT_EQ(dw_dance_window_current_frame_get_f(stage_again), 9);
        // The timeline's record holds no frame, so it must get 9 from the stage: from the one
        // already open when it comes second, or when the stage is restored after it.
        EXPECT_EQ(dw_dance_window_current_frame_get_f(line_again), 9);
    }
    dt_data_dispose(stage_saved);
    dt_data_dispose(line_saved);
}

// Kinds 33 and 11 are both saved as switched off. Kind 11 is switched on again before the restore
// and must go back to off, which proves that the array was read, while kind 33 must come back on
// in spite of what was saved.
TEST_F(DanceWindowSave, NotesAreActiveAfterARestore)
{
    const int32_t doc = dance(1);
    const int32_t w = sized_stage(doc);
    // The same handle is read again after the restore, so the test relies on the restore filling
    // the window's own array rather than putting another in its place.
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = dw_dance_window_data_active_get_f(w);
    ASSERT_NE(active, nullptr);
    ASSERT_FALSE(ac_data_active_set_e(active, 33, 0));
    ASSERT_FALSE(ac_data_active_set_e(active, 11, 0));
    DT_DATA_HEADER_TYPE_STRUCT** record = placement(DW_KIND_STAGE);
    ASSERT_FALSE(dw_dance_window_save(w, record));
    ASSERT_FALSE(ac_data_active_set_e(active, 11, 1));
    dw_dance_window_restore(w, record);
    EXPECT_EQ(ac_data_active_get_f(active, 11), 0);  // the saved array came back
    EXPECT_EQ(ac_data_active_get_f(active, 33), 1);  // and notes are shown
    dt_data_dispose(record);
}

// Window -1 stands for no window. Saving it must report no error and must leave the record without
// a single child.
TEST_F(DanceWindowSave, AWindowWithoutASelectionAddsNothing)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = placement(DW_KIND_STAGE);
    EXPECT_FALSE(dw_dance_window_save(-1, record));
    EXPECT_EQ(dt_data_element_count_get_f(record), 0);
    dt_data_dispose(record);
}

TEST_F(DanceWindowSave, TheResetViewSetsAnglesZoomAndScroll)
{
    const int32_t doc = dance(1);
    const int32_t w = sized_stage(doc);
    view(w)->rotate_set(30.0f, 0);
    view(w)->rotate_set(120.0f, 1);
    view(w)->rotate_changed(nullptr);
    view(w)->origin_set(40000, 2);
    view(w)->origin_changed();
    vi_item_scroll_value_set_f(view(w), 0, 80);
    vi_item_scroll_value_set_f(view(w), 1, 24);
    // The arguments are tilt, turn, zoom and the two scroll values. Each was first set to
    // something else (30, 120, 40000, 80 and 24), so each one has to be changed by this call.
    dw_dance_window_window_view_set(w, -10.0f, 0.0f, 15000, 0, 0);
    // -10 degrees is 350 degrees of a turn.
    float tilt = view(w)->rotate_get_f(0);
    // Lets the view report the angle in either form: -10 becomes 350 here, and 350 is left as it
    // is.
    if (tilt < 0) tilt += 360.0f;
    EXPECT_NEAR(tilt, 350.0f, 0.02f);
    EXPECT_NEAR(view(w)->rotate_get_f(1), 0.0f, 0.01f);
    EXPECT_EQ(view(w)->origin_get_f(2), 15000);
    EXPECT_EQ(vi_item_scroll_value_get_f(view(w), 0), 0);
    EXPECT_EQ(vi_item_scroll_value_get_f(view(w), 1), 0);
}

}   // namespace
