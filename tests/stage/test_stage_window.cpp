// The stage window and the dance window protocol: the window's items and layout, moving
// to a frame, the number fields' undo steps, playback from the window, the info strip,
// and a change carried to every window of one dance.
#include <chrono>
#include <thread>
#include <vector>

#include "dnd_dance_document.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "ky_key_frame.h"
#include "pl_graphics.h"
#include "tv_test_support.h"
#include "si_stage_info.h"
#include "tev_text_edit_view.h"
#include "stage_fixture.h"

namespace {

using StageWindow = StageTest;

// Callers that use the result at once rely on the window having a stage view; the first test below
// checks that it is there.
svc_stage_view_class* view_of(int32_t w) { return sg_stage_view_get_f(w); }

// Returns the base view type. Tests that need calls of a text field or of the info strip cast the
// result with dynamic_cast.
ve_view_class* item(int32_t w, int16_t id) { return vi_view_item_hndl_get_f(w, id); }

// The event loop's idle passes, on the real clock, until the window's playback ends
// (at most five seconds).
void run_until_stopped(int32_t w)
{
    // Running out of time is not reported here: the loop simply ends. A caller must check
    // sg_stage_animated_f afterwards to tell a finished playback from one that is still going.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sg_stage_animated_f(w) && std::chrono::steady_clock::now() < until) {
        vw_view_window_idle();
        // Playback runs on the real clock, so the short sleep lets time pass between idle passes
        // instead of spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST_F(StageWindow, ItsItemsAreMadeAndTheBarsFollowTheWindowsHeight)
{
    const int32_t doc = dance(2);
    const int32_t w = stage_window(doc);
    ASSERT_NE(view_of(w), nullptr);
    // The list is explicit because the ids are not contiguous: nothing is checked for 7 and 8.
    for (int16_t id : {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 17})
        EXPECT_NE(item(w, id), nullptr) << "item " << id;
    // The window moves its view back to 15000; a view made on its own in the view tests starts at
    // 3000.
    EXPECT_EQ(view_of(w)->origin_get_f(2), 15000);
    EXPECT_EQ(view_of(w)->document_id_get_f(), doc);
    EXPECT_EQ(sg_stage_current_frame_get_f(w), 0);
    ASSERT_NE(sg_stage_selection_get_f(w), nullptr);
    // A window without selected dancers still has a selection record, an empty one, so null and
    // empty are different states.
    EXPECT_EQ(dn_dance_selection_count_get_f(sg_stage_selection_get_f(w)), 0);
    // Nothing selected: the number fields are hidden.
    EXPECT_FALSE(vi_view_item_visable_get_f(item(w, SG_ITEM_HEIGHT_FIELD)));

    struct Case { int32_t height; SG_RIGHT_BARS_LAYOUT layout; } cases[] = {
        {238, {74, 74, 148, 148}},   // third = (238 - 16) / 3
        {239, {90, 89, 174, 173}},
        {400, {90, 89, 174, 173}},
        {100, {28, 28, 56, 56}},
    };
    // At 238 a third is 74, so tilt ends at 74, zoom runs from 74 to 148 and scroll starts at 148.
    // At 100 it is (100 - 16) / 3 = 28. From 239 on the expected bars are fixed, the same at 239
    // as at 400, and each begins one pixel above the end of the one before: 89 against 90, 173
    // against 174.
    for (const Case& c : cases) {
        const SG_RIGHT_BARS_LAYOUT l = sg_stage_window_right_bars_layout_get(c.height);
        EXPECT_EQ(l.tilt_bottom, c.layout.tilt_bottom) << c.height;
        EXPECT_EQ(l.zoom_top, c.layout.zoom_top);
        EXPECT_EQ(l.zoom_bottom, c.layout.zoom_bottom);
        EXPECT_EQ(l.scroll_top, c.layout.scroll_top);
    }
    // A real resize to 238 pixels moves the bars' anchors.
    vw_view_window_size_set(w, 600, 238);
    // The anchors are read only after both the new size and the resize call, and must match the
    // 238 row of the table above.
    vw_view_window_resize(w);
    gm_2d_rect_type anchors{};
    item(w, SG_ITEM_TILT_BAR)->bound_relative_get(&anchors);
    EXPECT_EQ(anchors.bottom, 74);
    item(w, SG_ITEM_ZOOM_BAR)->bound_relative_get(&anchors);
    EXPECT_EQ(anchors.top, 74);
    EXPECT_EQ(anchors.bottom, 148);
}

// Counts the pixels of exactly the floor's colour in the window's backing image, hides the floor,
// draws again and counts once more. The drop in the count shows that the first pixels came from
// the floor.
TEST_F(StageWindow, TheDanceShowsOnItsFloorInTheBackingImage)
{
    const int32_t doc = dance(2);
    const int32_t w = stage_window(doc);
    vw_view_window_draw(w, 1);
    // The floor is drawn in the floor colour (colour-map entry 3 of a new dance).
    const SF_STAGE_FLOOR_TYPE* floor = reinterpret_cast<const SF_STAGE_FLOOR_TYPE*>(*dn_dance_stage_floor_get_f(doc));
    // Builds an opaque pixel with alpha in the top byte, then red, green and blue. The shift keeps
    // the high byte of a colour channel, so a channel of 0xC000 contributes 0xC0.
    const uint32_t floor_pixel = 0xFF000000u | (uint32_t(floor->stage_color.red >> 8) << 16) |
                                 (uint32_t(floor->stage_color.green >> 8) << 8) | uint32_t(floor->stage_color.blue >> 8);
    // This description of the buffer is taken once and read again after the second draw, so it
    // counts on the backing staying in place. Resizing the window between the two counts would
    // call for fetching it again.
    const pl::PixelBuffer b = pl::window_backing(vw_window_id_get_f(vw_view_window_obj_get_f(w)));
    int floor_pixels = 0;
    // row_bytes is a distance in bytes, so the row offset is added before the cast to 32-bit
    // pixels. Stepping by width instead would go wrong if rows were padded.
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if (reinterpret_cast<const uint32_t*>(b.pixels + size_t(y) * size_t(b.row_bytes))[x] == floor_pixel)
                ++floor_pixels;
    EXPECT_GT(floor_pixels, 2000) << "the checkerboard's light cells";
    // Hiding the floor (command 199) leaves none of them.
    ASSERT_EQ(dw_dance_window_command_stage_show_f(199, 0, w, 1), 1);
    // The count reads the backing image, so the window has to be drawn again before the hidden
    // floor shows in it.
    vw_view_window_draw(w, 1);
    int left = 0;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if (reinterpret_cast<const uint32_t*>(b.pixels + size_t(y) * size_t(b.row_bytes))[x] == floor_pixel) ++left;
    // The limit is a tenth rather than zero, which tolerates a few pixels of the same colour drawn
    // by something else.
    EXPECT_LT(left, floor_pixels / 10);
}

// Edits go in the way a user's would: text is put in a field, then the window gets the field's
// message and writes the value to the dancer's keys. The window's edit_stamp_ names the undo step,
// so comparing and undoing stamps shows which edits were joined.
TEST_F(StageWindow, TwoEditsOfOneFieldAtOneFrameAreOneUndoStep)
{
    const int32_t doc = dance(1);
    const int32_t w = stage_window(doc);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    // Value 3 is the height. It is read before any edit, as the undo checks below must come back
    // to exactly this number.
    const float before = drf_dancer_frame_value_get_f(dancer, 3.0f, 3);
    DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
    // The range is half open: 3 to 4 selects frame 3 alone. Handing the selection to the window
    // also moves the window to that frame, which the next checks rely on.
    dn_dance_selection_insert_e(s, 0, 3, 4);
    dn_dance_window_selection_set(w, s);
    // The test made this selection and disposes it itself once the window has been given it.
    dn_dance_selection_dispose(s);
    EXPECT_EQ(sg_stage_current_frame_get_f(w), 3);
    ASSERT_TRUE(vi_view_item_visable_get_f(item(w, SG_ITEM_HEIGHT_FIELD)));
    // The concrete window type is needed to reach childs_message_f and edit_stamp_.
    auto* window = dynamic_cast<sg_stage_window_class*>(vw_view_window_obj_get_f(w));
    auto* height = dynamic_cast<tev_text_edit_view*>(item(w, SG_ITEM_HEIGHT_FIELD));
    auto* turn = dynamic_cast<tev_text_edit_view*>(item(w, SG_ITEM_TURN_FIELD));
    ASSERT_NE(height, nullptr);

    char text[16] = "1.5";
    height->string_set_e(text);
    // The new text alone is not yet the edit. This message, with the field as its sender, makes
    // the window read the text and store the value.
    window->childs_message_f(height, 0, 0);
    // Kept so that the undo below can be tried with the stamp of the first edit as well as with
    // the latest one.
    const int32_t first = window->edit_stamp_;
    EXPECT_FLOAT_EQ(drf_dancer_frame_value_get_f(dancer, 3.0f, 3), 1.5f);
    char text2[16] = "2.0";
    height->string_set_e(text2);
    window->childs_message_f(height, 0, 0);
    EXPECT_FLOAT_EQ(drf_dancer_frame_value_get_f(dancer, 3.0f, 3), 2.0f);
    // The command noted on the document follows the field edited last: 71 after a height, 70 after
    // a turn.
    EXPECT_EQ(dc_document_command_get_f(doc), 71);
    // One step: undoing the last stamp brings back the height from before 1.5.
    ky_key_frame_undo(dancer, window->edit_stamp_);
    EXPECT_FLOAT_EQ(drf_dancer_frame_value_get_f(dancer, 3.0f, 3), before);
    // Undoing with the first edit's stamp too must change nothing, since the value from before 1.5
    // is already back. Had the edits been two steps, the undo before this one would have stopped
    // at 1.5.
    ky_key_frame_undo(dancer, first);
    EXPECT_FLOAT_EQ(drf_dancer_frame_value_get_f(dancer, 3.0f, 3), before);

    // The height then the turn: two steps.
    height->string_set_e(text);
    // The buffer still holds "1.5", so the height goes from its restored value to 1.5 again, this
    // time followed by an edit of another field.
    window->childs_message_f(height, 0, 0);
    const int32_t height_stamp = window->edit_stamp_;
    char degrees[16] = "45";
    turn->string_set_e(degrees);
    window->childs_message_f(turn, 0, 0);
    // A different field at the same frame gets a new stamp, which is what lets the turn be undone
    // without the height.
    EXPECT_NE(window->edit_stamp_, height_stamp);
    EXPECT_EQ(dc_document_command_get_f(doc), 70);
    ky_key_frame_undo(dancer, window->edit_stamp_);
    EXPECT_FLOAT_EQ(drf_dancer_frame_value_get_f(dancer, 3.0f, 3), 1.5f) << "the height edit stays";

    // Text that is no number changes nothing.
    char junk[16] = "abc";
    height->string_set_e(junk);
    window->childs_message_f(height, 0, 0);
    EXPECT_FLOAT_EQ(drf_dancer_frame_value_get_f(dancer, 3.0f, 3), 1.5f);
}

// Starts playback from several current frames and reads the range out of the playback record. A
// start on or past the last key would leave nothing to play, so it wraps to frame 0; 7 is still
// before the last key, 8, and is kept.
TEST_F(StageWindow, PlayingFromTheLastKeyStartsAtTheBeginning)
{
    preferences_create();
    const int32_t doc = dance(2, 8);  // one past the last key: 9
    const int32_t w = stage_window(doc);
    struct Case { int32_t current; int32_t first; int32_t window_frame; } cases[] = {
        {8, 0, 0},     // on the last key
        {20, 0, 0},    // beyond it
        {7, 7, 7},     // the frame before plays from there
    };
    for (const Case& c : cases) {
        sg_stage_current_frame_set(w, c.current);
        ASSERT_TRUE(dw_dance_window_animate_start_f(w, 0, nullptr, false));
        da_animate_data_hndl_type record = view_of(w)->animate_data_get_f();
        ASSERT_NE(record, nullptr);
        // The unary plus yields a plain value, so the macro does not bind a reference to the
        // record's member. The end, 9, is exclusive: frame 8 is the last one played.
        EXPECT_EQ(+da_animate_data_get(record)->head.base_frame, c.first) << c.current;
        EXPECT_EQ(+da_animate_data_get(record)->head.end_frame, 9);
        EXPECT_EQ(sg_stage_current_frame_get_f(w), c.window_frame);
        // The frame from before the start is remembered even when playback begins elsewhere: with
        // the window on 20, playback starts at 0 and this field holds 20.
        EXPECT_EQ(dw_dance_window_data_hndl_get_f(w)->animate_start_frame, c.current);
        // Playing: the info strip and the fields are hidden.
        EXPECT_FALSE(vi_view_item_visable_get_f(item(w, SG_ITEM_INFO_STRIP)));
        // The playing window can be found from the document alone, which this checks while
        // playback is still on.
        EXPECT_EQ(dn_dance_animate_view_window_find_f(doc), w);
        // Stopping inside the loop matters: the next case must begin with a window that is not
        // playing and whose strip is shown again.
        dw_dance_window_animate_stop(w);
        EXPECT_FALSE(sg_stage_animated_f(w));
        EXPECT_TRUE(vi_view_item_visable_get_f(item(w, SG_ITEM_INFO_STRIP)));
    }
}

TEST_F(StageWindow, ASelectedRangePlaysThroughItsLastFrame)
{
    preferences_create();
    const int32_t doc = dance(1, 20);
    const int32_t w = stage_window(doc);
    DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
    dn_dance_selection_insert_e(s, 0, 3, 6);  // frames 3, 4 and 5
    // The range to play comes from the selection passed in, not from the window's current frame,
    // which is still 0 here.
    ASSERT_TRUE(dw_dance_window_animate_start_f(w, 2, s, false));
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(view_of(w)->animate_data_get_f());
    EXPECT_EQ(+fields->head.base_frame, 3);
    EXPECT_EQ(+fields->head.end_frame, 6) << "frame 5 is played: the end is exclusive";
    // Playback was started with this selection, so it is stopped before the selection is disposed.
    dw_dance_window_animate_stop(w);
    dn_dance_selection_dispose(s);
}

// Lets the idle passes carry playback to its natural end instead of stopping it by a call, and
// follows two windows of one dance: first with the preference to return to the starting frame,
// then with the one to stay on the last.
TEST_F(StageWindow, PlaybackEndsThroughTheDriverAndEveryWindowReturnsToTheStart)
{
    PF_PREFERENCES_TYPE* p = preferences_create();
    ASSERT_NE(p, nullptr);
    p->stop_at_last_frame = 0;
    // Continuous play has to be off, or playback would not end by itself and the wait would run
    // out.
    p->continuous_play = 0;
    const int32_t doc = dance(2, 6);
    const int32_t a = stage_window(doc);
    const int32_t b = stage_window(doc, {80, 700, 480, 1200});
    // Moving window a to frame 2 moves b as well, so both have the same frame to return to.
    dw_dance_window_current_frame_set_all(a, 2);
    EXPECT_EQ(sg_stage_current_frame_get_f(b), 2);
    dn_dance_frame_rate_set(doc, 3600);  // one frame a tick
    ASSERT_TRUE(dw_dance_window_animate_start_f(a, 0, nullptr, false));
    // The event loop's idle passes run the playback until it ends.
    run_until_stopped(a);
    EXPECT_FALSE(sg_stage_animated_f(a));
    // Frame 2 is where playback started. Being back there, and not on 6, shows that the end
    // restored the start.
    EXPECT_EQ(sg_stage_current_frame_get_f(a), 2);
    EXPECT_EQ(sg_stage_current_frame_get_f(b), 2);
    EXPECT_TRUE(vi_view_item_visable_get_f(item(a, SG_ITEM_INFO_STRIP))) << "the window was told";

    // With stop at the last frame on, the windows stay on the last frame played.
    p = reinterpret_cast<PF_PREFERENCES_TYPE*>(*pf_preferences_hndl_get_f(DT_DATA_KIND_PREFERENCES));
    // The pointer has just been read through the handle again rather than kept from before the
    // playback, in case the block behind the handle has moved.
    p->stop_at_last_frame = 1;
    ASSERT_TRUE(dw_dance_window_animate_start_f(a, 0, nullptr, false));
    run_until_stopped(a);
    EXPECT_FALSE(sg_stage_animated_f(a));
    // The last key is on 6 and the end is one past it, 7, so the last frame played is 6. Window b,
    // which did not play, has to end there too.
    EXPECT_EQ(sg_stage_current_frame_get_f(a), 6);
    EXPECT_EQ(sg_stage_current_frame_get_f(b), 6);
}

// This test leaves out preferences_create on purpose, unlike the other playback tests. A single
// idle pass must then end playback, show the strip again and leave the window on frame 3.
TEST_F(StageWindow, WithoutThePreferencesAnIdlePassEndsPlaybackAndTellsTheWindow)
{
    const int32_t doc = dance(1);
    const int32_t w = stage_window(doc);
    sg_stage_current_frame_set(w, 3);
    sg_stage_animate_start(w, 0, nullptr, false);
    ASSERT_TRUE(sg_stage_animated_f(w));
    view_of(w)->idle();
    EXPECT_FALSE(sg_stage_animated_f(w));
    EXPECT_TRUE(vi_view_item_visable_get_f(item(w, SG_ITEM_INFO_STRIP)));
    EXPECT_EQ(sg_stage_current_frame_get_f(w), 3);
}

TEST_F(StageWindow, WindowsOfOneDanceShareTheFrameUnlessSynchronisationIsOff)
{
    PF_PREFERENCES_TYPE* p = preferences_create();
    const int32_t doc = dance(2, 30);
    const int32_t a = stage_window(doc);
    const int32_t b = stage_window(doc, {80, 700, 480, 1200});
    // This window shows a different dance, so it checks that the frame is shared by document and
    // not among all open windows.
    const int32_t other = stage_window(dance(1, 30), {90, 100, 400, 500});
    dw_dance_window_current_frame_set_all(a, 12);
    EXPECT_EQ(sg_stage_current_frame_get_f(a), 12);
    EXPECT_EQ(sg_stage_current_frame_get_f(b), 12);
    EXPECT_EQ(sg_stage_current_frame_get_f(other), 0) << "another dance's window stays";

    // The field is negative: 1 turns sharing off and 0 turns it on.
    p->dont_sychronize_windows = 1;
    dw_dance_window_current_frame_set_all(a, 20);
    EXPECT_EQ(sg_stage_current_frame_get_f(a), 20);
    // Window b keeps 12 from the shared move above, as a's move to 20 no longer reaches it.
    EXPECT_EQ(sg_stage_current_frame_get_f(b), 12);
    // Command 124 switches it back on and carries the check mark while on.
    EXPECT_EQ(dw_dance_window_command_function_synchronize_windows(124, 0, doc, 1), 1);
    EXPECT_EQ(p->dont_sychronize_windows, 0);

    DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
    dn_dance_selection_insert_e(s, 1, 5, 6);
    // Window a is passed as the origin and is skipped. Window b takes over the selection of dancer
    // 1 and moves to frame 5, where the range starts.
    dw_dance_windows_selection_synchonize(doc, a, s, -1);
    EXPECT_TRUE(dn_dance_selection_get_f(sg_stage_selection_get_f(b), 1, nullptr, nullptr));
    EXPECT_EQ(sg_stage_current_frame_get_f(b), 5);
    EXPECT_EQ(dn_dance_selection_count_get_f(sg_stage_selection_get_f(a)), 0) << "the origin keeps its own";
    dn_dance_selection_dispose(s);
}

TEST_F(StageWindow, DeletingADancerRenumbersTheLaterOnesInEverySelection)
{
    preferences_create();
    const int32_t doc = dance(5);
    const int32_t w = stage_window(doc);
    // This is the window's own selection, not a copy, so the changes below show in it directly and
    // the test must not dispose it.
    DS_DANCE_SELECTION_TYPE_STRUCT** s = sg_stage_selection_get_f(w);
    dn_dance_selection_insert_e(s, 4, 0, 1);
    dn_dance_selection_insert_e(s, 2, 0, 1);
    dn_dance_selection_insert_e(s, 1, 0, 1);
    ASSERT_FALSE(dr_dancer_delete_e(doc, 2));
    // Called after the dancer is gone, with the index it had. Of the selected dancers 4, 2 and 1,
    // number 2 drops out, 4 moves down to 3 and 1 stays, which leaves two.
    ds_dancer_delete_from_window_selections(doc, 2);
    EXPECT_FALSE(dn_dance_selection_get_f(s, 4, nullptr, nullptr));
    EXPECT_TRUE(dn_dance_selection_get_f(s, 3, nullptr, nullptr)) << "dancer 4 became 3";
    EXPECT_TRUE(dn_dance_selection_get_f(s, 1, nullptr, nullptr));
    EXPECT_EQ(dn_dance_selection_count_get_f(s), 2);
}

TEST_F(StageWindow, ShorteningTheDanceBelowTheFrameMovesTheWindow)
{
    preferences_create();
    const int32_t doc = dance(1, 30);
    const int32_t w = stage_window(doc);
    sg_stage_current_frame_set(w, 25);
    dn_dance_number_of_frames_set(doc, 10);
    EXPECT_EQ(dn_dance_number_of_frames_get_f(doc), 10);
    // The window moves to 10, the new number of frames itself and not 9: a window may stand one
    // past the last numbered frame.
    EXPECT_EQ(sg_stage_current_frame_get_f(w), 10);
    EXPECT_TRUE(dc_document_changed_get_f(doc));
}

// The last argument picks what a command call does: 0 asks whether the command is available, 1
// carries it out, and 2 is answered with 255 here. The calls walk from frame 0 to the last key,
// asking at both ends.
TEST_F(StageWindow, FrameCommandsStepAndStopAtTheEnds)
{
    preferences_create();
    const int32_t doc = dance(1, 8);
    const int32_t w = stage_window(doc);
    const int32_t n = dn_dance_number_of_frames_get_f(doc);
    EXPECT_EQ(dw_dance_window_command_function_frame_change(22, 0, w, 0), 0) << "first frame on frame 0";
    EXPECT_EQ(dw_dance_window_command_function_frame_change(24, 0, w, 0), 0);
    // Command 23 goes one frame forward, from 0 to 1. Command 53 below jumps straight to the last
    // key, on 8.
    EXPECT_EQ(dw_dance_window_command_function_frame_change(23, 0, w, 1), 1);
    EXPECT_EQ(sg_stage_current_frame_get_f(w), 1);
    EXPECT_EQ(dw_dance_window_command_function_frame_change(53, 0, w, 1), 1);
    EXPECT_EQ(sg_stage_current_frame_get_f(w), 8) << "the last key";
    EXPECT_EQ(dw_dance_window_command_function_frame_change(53, 0, w, 0), 0) << "already on the last key";
    dw_dance_window_current_frame_set_all(w, n - 1);
    EXPECT_EQ(dw_dance_window_command_function_frame_change(23, 0, w, 0), 0) << "no frame beyond";
    EXPECT_EQ(dw_dance_window_command_function_frame_change(23, 0, w, 2), 255);

    // Select all frames: a dancer's range becomes 0 to its last key + 1.
    DS_DANCE_SELECTION_TYPE_STRUCT** s = sg_stage_selection_get_f(w);
    EXPECT_EQ(dw_dance_window_command_function_select_all_frames(91, 0, w, 0), 0) << "nothing selected";
    // A single frame of dancer 0 is enough to start from. The command widens that range to the
    // whole dancer: the last key is on 8, so the exclusive end becomes 9.
    dn_dance_selection_insert_e(s, 0, 4, 5);
    ASSERT_EQ(dw_dance_window_command_function_select_all_frames(91, 0, w, 1), 1);
    // The -1 values cannot come from a valid range, so the checks below show that both were filled
    // in.
    int32_t start = -1, end = -1;
    ASSERT_TRUE(dn_dance_selection_get_f(s, 0, &start, &end));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 9);
}

TEST(StageInfoRows, AClickOnARowBoundaryFallsInTheLowerRow)
{
    // Rows are 12 high and start at 149, and the division must round down. 148 is 1 above the top
    // and gives -1, where rounding toward zero would give row 0. 100 is 49 above, -49 / 12 is
    // about -4.08, and the row is -5.
    struct Case { int16_t y; int32_t row; } cases[] = {
        {149, 0}, {149 + 11, 0}, {149 + 12, 1}, {149 + 24, 2}, {148, -1}, {100, -5},
    };
    for (const Case& c : cases) EXPECT_EQ(si_stage_info_row_at_f(c.y, 149, 12), c.row) << c.y;
}

TEST_F(StageWindow, TheInfoStripShowsKeysAtTheFrameAndSelectsByClicks)
{
    const int32_t doc = dance(2);
    const int32_t w = stage_window(doc);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    // A body-angle key and a height key at frame 5, the location key one frame earlier.
    dn_test::put_angles(dancer, 5, std::vector<UQ_QUATERNION>(3, UQ_QUATERNION{16384, {0, 0, 0}}));
    // Value 3 writes the height key and value 0 the location key. With the location on frame 4,
    // the check at 5 shows that a neighbouring frame's key is not counted.
    drf_dancer_frame_value_set(dancer, 5, 3, 1.2f, 0);
    drf_dancer_frame_value_set(dancer, 4, 0, 0.5f, 0);
    struct Case { int32_t kind; bool at5; } cases[] = {
        {DT_DATA_KIND_KEY_BODY_ANGLES, true},
        {int32_t(fourcc("KYLf")), false},
        {int32_t(fourcc("KYHf")), true},
        {DT_DATA_KIND_KEY_TURNS, false},
    };
    for (const Case& c : cases) EXPECT_EQ(si_key_at_frame_f(dancer, c.kind, 5), c.at5) << c.kind;

    auto* strip = dynamic_cast<si_stage_info_class*>(item(w, SG_ITEM_INFO_STRIP));
    ASSERT_NE(strip, nullptr);
    gm_2d_rect_type bounds{};
    strip->bounds_get(&bounds);
    // Text is measured in the current view, so the strip is made current and given size 9 before
    // asking for the font's measures, then popped again before any click is sent.
    strip->current_view_push_set();
    gm_text_size_set(9);
    int16_t a = 0, d = 0, g = 0;
    gm_text_info_get(&a, &d, &g);
    ve_view_class::current_view_pop();
    // Ascent, descent and line gap together make one row's height, which places the clicks below.
    const int16_t l = int16_t(a + d + g);
    DS_DANCE_SELECTION_TYPE_STRUCT** s = sg_stage_selection_get_f(w);
    // The point's first member is the vertical one. Exactly one row height below the top is the
    // border between rows 0 and 1, and the click has to select dancer 1.
    gm_2d_point_type row1{int16_t(bounds.top + l), int16_t(bounds.left + 5)};
    strip->click_f(&row1, 0, 0);
    EXPECT_EQ(dn_dance_selection_count_get_f(s), 1);
    EXPECT_TRUE(dn_dance_selection_get_f(s, 1, nullptr, nullptr)) << "the boundary belongs to row 1";
    // Shift-clicking the only selected dancer empties the selection.
    strip->click_f(&row1, 0x200, 0);
    EXPECT_EQ(dn_dance_selection_count_get_f(s), 0);
    // Below the last row: nothing.
    gm_2d_point_type below{int16_t(bounds.top + 5 * l), int16_t(bounds.left + 5)};
    // Two dancers fill rows 0 and 1, and this point lies five row heights down. The selection was
    // just emptied, so a count of 0 means that the click added nobody.
    strip->click_f(&below, 0, 0);
    EXPECT_EQ(dn_dance_selection_count_get_f(s), 0);
}

}   // namespace

namespace {

// Changes two floor settings and leaves the others at their defaults, then saves, closes and
// reopens the dance. Both kinds must come back, so a floor rebuilt from defaults would fail on the
// width and the patterns across.
TEST_F(StageWindow, ASavedDanceKeepsItsFloor)
{
    // File formats, paths and the dance document kind are set up first, because creating, saving
    // and reopening below depend on them.
    fm_file_kind_formats_register();
    fp_file_path_initialize();
    dnd_dance_document_kind_install();
    int32_t id = DC_DOCUMENT_NONE;
    ASSERT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &id));
    for (int d = 0; d < 2; ++d) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(id, dn_test::chain_skeleton(3));
        ASSERT_NE(dancer, nullptr);
        dn_test::put_turn(dancer, 0, 0);
        dn_test::put_turn(dancer, 12, 0x4000);
    }
    auto* floor = reinterpret_cast<SF_STAGE_FLOOR_TYPE*>(*dn_dance_stage_floor_get_f(id));
    floor->stage_width = 12.5f;
    floor->patterns_across = 7;
    const std::string path = tv_test_temp_dir() + "/stage.ova";
    FM_FILE_IDENTIFIER_TYPE file{};
    ASSERT_TRUE(fm_file_identifier_from_path_f(&file, path.c_str()));
    ASSERT_FALSE(dc_document_save_as_file_e(id, &file));
    // The document is closed before the file is opened, so the values checked below come from the
    // file and not from the one still in memory.
    dc_document_dispose(id);
    const int32_t reopened = dc_document_open_without_windows_f(&file, DC_OPEN_READ_WRITE);
    ASSERT_GE(reopened, 0);
    const auto* again = reinterpret_cast<const SF_STAGE_FLOOR_TYPE*>(*dn_dance_stage_floor_get_f(reopened));
    EXPECT_FLOAT_EQ(again->stage_width, 12.5f);
    EXPECT_FLOAT_EQ(again->stage_depth, 8.181818f);
    EXPECT_EQ(again->patterns_across, 7);
    EXPECT_EQ(again->patterns_back, 8);
    EXPECT_EQ(again->pattern, SF_PATTERN_CHECKERBOARD);
    // Compared as a double: a 3.3 that had passed through a float on the way would differ enough
    // to fail.
    EXPECT_DOUBLE_EQ(again->units, 3.3);
    EXPECT_EQ(dn_dancer_count_get_f(reopened), 2);
}

}   // namespace

namespace {

TEST_F(StageWindow, ANewStageIsAnEmptyDanceWithoutWindows)
{
    dnd_dance_document_kind_install();
    // Notes the first dance found before the call, so that the new id can be told from one that
    // was already there.
    const int32_t before = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_DANCE);
    const int32_t id = sg_new_stage();
    ASSERT_GE(id, 0) << "no dance was made";
    EXPECT_NE(id, before);
    EXPECT_EQ(dc_document_kind_get_f(id), DC_DOCUMENT_KIND_DANCE);
    EXPECT_NE(dc_document_data_hndl_get_f(id), nullptr);
    EXPECT_EQ(dn_dancer_count_get_f(id), 0);
    // A result of -1 means that no window belongs to the new document; opening one is left to the
    // caller.
    EXPECT_EQ(vw_view_window_find_f(id, -1, VW_FIND_FROM_START, 0), -1);
    EXPECT_FALSE(em_error_occurred_f());
}

} // namespace

namespace {

TEST_F(StageWindow, TheStripsKeyMarksAndTitleDrawOnlyWhatTheKeysAndTextAskFor)
{
    const int32_t doc = dance(1);
    const int32_t w = stage_window(doc);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    drf_dancer_frame_value_set(dancer, 5, 3, 1.2f, 0);  // a height key at frame 5 only
    auto* strip = dynamic_cast<si_stage_info_class*>(item(w, SG_ITEM_INFO_STRIP));
    ASSERT_NE(strip, nullptr);
    // The strip becomes the current view for all the drawing below, and the text size set here
    // also gives the ascent that the title's line spacing is checked against.
    strip->current_view_push_set();
    gm_text_size_set(9);
    int16_t a = 0, d = 0, g = 0;
    gm_text_info_get(&a, &d, &g);

    const int32_t height = int32_t(fourcc("KYHf")), location = int32_t(fourcc("KYLf"));
    struct Case {
        int32_t kind;
        int32_t frame;
        bool drawn;
    } cases[] = {{height, 5, true}, {height, 4, false}, {location, 5, false}};
    for (const Case& c : cases) {
        gm_2d_rect_type icon{10, 20, 26, 36};
        // The log is started afresh before each drawing call, so what is taken afterwards belongs
        // to that call alone.
        pl::draw_log_start();
        si_key_small_icons_draw(dancer, c.kind, c.frame, SI_ICON_HEIGHT, &icon);
        EXPECT_EQ(!pl::draw_log_take().empty(), c.drawn) << c.kind << " at " << c.frame;
        pl::draw_log_start();
        si_key_letters_draw(dancer, c.kind, c.frame, 4, 20, 30);
        const std::vector<pl::DrawRecord> letters = pl::draw_log_take();
        // A key on the frame gives exactly one piece of text, the whole word "Height"; without a
        // key nothing may be drawn at all, not even an empty string.
        ASSERT_EQ(letters.size(), c.drawn ? 1u : 0u) << c.kind << " at " << c.frame;
        if (c.drawn) EXPECT_EQ(letters[0].text, "Height");
    }

    // One character a line, carriage returns skipped, each ascent - 2 below the last.
    gm_2d_rect_type title{40, 5, 200, 20};
    pl::draw_log_start();
    si_draw_title("Ab\rC", &title);
    const std::vector<pl::DrawRecord> lines = pl::draw_log_take();
    // The view is popped before the ASSERT below, which would leave the test at once on failure
    // and skip a later pop.
    ve_view_class::current_view_pop();
    ASSERT_EQ(lines.size(), 3u);
    const char* expected[] = {"A", "b", "C"};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].text, expected[i]);
        // The first line has none above it, so the spacing is compared from the second on.
        // Skipping the carriage return also means that it adds no extra gap between "b" and "C".
        if (i > 0) EXPECT_EQ(lines[i].rect.bottom - lines[i - 1].rect.bottom, a - 2) << i;
    }
    EXPECT_FALSE(em_error_occurred_f());
}

} // namespace
