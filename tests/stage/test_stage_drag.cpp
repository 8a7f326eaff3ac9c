// Dragging dancers on the stage: the drag over a copy of the dance and its write-back as
// one command.
#include <cstring>
#include <vector>

#include "../dance/dn_test_keys.h"
#include "../dance/dn_test_figure.h"
#include "dc_documents.h"
#include "dn_hooks.h"
#include "dr_dancer_draw.h"
#include "skq_skeleton_quick_draw.h"
#include "drf_dancer_frame.h"
#include "de_dance_edit.h"
#include "dn_dance_track.h"
#include "em_error_mgr.h"
#include "gm_graphic_mgr.h"
#include "ky_key_frame.h"
#include "ky_key_range.h"
#include "drp_dancer_path.h"
#include "gm_3d.h"
#include "pl_clock.h"
#include "pl_graphics.h"
#include "pl_window.h"
#include "um_matrix.h"
#include "mm_memory_mgr.h"
#include "stage_fixture.h"
#include "sve_stage_view_edit_class.h"
#include "abf_arrow_bar_functions.h"
#include "hb_height_bar.h"
#include "few_figure_editor_window.h"
#include <algorithm>
#include <cmath>

namespace {

// A scripted drag: each frame adds `step` to the copy's first key of the kind of every
// dancer, and the drag ends with `end_code` after `frames` frames.
struct Script {
    // The field is looked up in each dancer of the copy by this kind. The tests pass the same kind
    // to the drag itself, so the keys stepped here are also the keys the drag writes back.
    int32_t kind = KY_DATA_KIND_HEIGHTS;
    // Added once a frame, so the whole drag changes a key by frames times step: 3 frames of 0.25
    // raise a height of 0.5 to 1.25. For turns the value is cast to an unsigned 16-bit number, so
    // it has to be whole and not negative.
    float step = 0.25f;
    int frames = 3;
    // What the callback returns once the frames are used up. A code other than 0 ends the drag,
    // and it decides whether the copy is written back (accepted) or dropped (nothing).
    int16_t end_code = DN_TRACK_ACCEPTED;
    // Counts the ending call as well as the stepping ones: a script of 3 frames finishes with 4.
    int calls = 0;
    // At the last frame the copy's second dancer is given an id no dancer of the dance
    // has (as if it had left the dance): the first dancer's keys are written, the
    // second's cannot be.
    bool orphan_at_end = false;
};

// The action a drag calls once a frame. It finds its script through user_data, changes the working
// copy and not the dance, and returns 0 to go on. The script must outlive the drag, which holds
// since the tests keep it on their own stack while the drag runs.
int16_t scripted_track(DN_ANIMATE_PARAMETERS_STRUCT* p)
{
    auto* s = reinterpret_cast<Script*>(p->user_data);
    // The count goes up before the test, so with 3 frames calls 1 to 3 step the keys and call 4
    // ends the drag without a further step.
    if (++s->calls > s->frames) {
        if (s->orphan_at_end) dt_data_id_set(dn_dance_copy_dancer_get_f(p->frame_copy, 1), 7);
        return s->end_code;
    }
    for (int32_t i = 0; i < p->dancer_count; ++i) {
        // A dancer may lack a field of this kind, or have one with no elements. Both give a first
        // index of -1, and the dancer is skipped without ending the drag.
        DT_DATA_HEADER_TYPE_STRUCT** keys = dt_data_field_hndl_get_f(dn_dance_copy_dancer_get_f(p->frame_copy, i), s->kind);
        const int32_t first = keys ? dt_data_element_next_get_f(keys, -1) : -1;
        if (first < 0) continue;
        // The key's value begins 16 bytes into its element. It is read and written with memcpy, so
        // neither the alignment nor the declared type of the element matters.
        char* element = dt_data_element_index_ptr_get_f(keys, first) + 16;
        if (s->kind == DT_DATA_KIND_KEY_TURNS) {
            uint16_t turn;
            std::memcpy(&turn, element, 2);
            // Turns are unsigned 16-bit numbers and wrap past 65535 to 0, which is harmless for an
            // angle that goes round in a full circle.
            turn = uint16_t(turn + uint16_t(s->step));
            std::memcpy(element, &turn, 2);
        } else {
            // A height is a single float. For a location this is the first of its two floats, so a
            // scripted drag of locations moves a dancer along x and leaves z alone.
            float v;
            std::memcpy(&v, element, 4);
            v += s->step;
            std::memcpy(element, &v, 4);
        }
    }
    return 0;
}

void plain_background(intptr_t, gm_2d_rect_type*) {}

// Fixture for drags driven straight through dn_dance_track_f. It holds a dance of two dancers, a
// stage window on it and a selection of its own with dancer 0 at frame 0. The view is borrowed
// from the window, while the selection is owned here and disposed of in TearDown.
class StageDrag : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so the failure has
        // to be asked for here before its results are used.
        if (HasFatalFailure()) return;
        preferences_create();
        document = dance(2);
        // Dancer 0 starts at (1, 2) and dancer 1 at (2, 2), both reach (3, 4) at frame 8, and both
        // have a height of 0.5 at frame 0. The expected values in the tests below start from these
        // numbers.
        for (int32_t d = 0; d < 2; ++d) {
            DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, d);
            dn_test::put_location(dancer, 0, 1.0f + float(d), 2.0f);
            dn_test::put_location(dancer, 8, 3.0f, 4.0f);
            dn_test::put_height(dancer, 0, 0.5f);
        }
        window = stage_window(document);
        ASSERT_NE(window, -1);
        view = sg_stage_view_get_f(window);
        ASSERT_NE(view, nullptr);
        selection = dn_dance_selection_create_f();
        // The arguments are dancer id, first frame and end frame, with the end excluded: 0 to 1
        // selects frame 0 alone. The call returns an error flag, hence ASSERT_FALSE.
        ASSERT_FALSE(dn_dance_selection_insert_e(selection, 0, 0, 1));
    }
    void TearDown() override
    {
        // The selection is still null when SetUp stopped before creating it. It is disposed of
        // before the base fixture takes its own things down.
        if (selection) dn_dance_selection_dispose(selection);
        StageTest::TearDown();
    }
    // Runs a whole drag from start to end and returns the code it ended with. The view is made
    // current first and its drawing parameters are set, because the drag draws its frames through
    // them; the pop at the end gives back the view that was current before.
    int16_t drag(Script& script, int32_t kind, uint8_t range = 0, int32_t frame = 0)
    {
        gm_2d_rect_type bounds{};
        view->bounds_get(&bounds);
        view->current_view_push_set();
        view->drawing_parameters_set(view->draw_params_get_f());
        const int16_t result =
            dn_dance_track_f(view, document, frame, selection, scripted_track, reinterpret_cast<intptr_t>(&script),
                             plain_background, view->draw_params_get_f(), &bounds, kind, range);
        ve_view_class::current_view_pop();
        return result;
    }
    DT_DATA_HEADER_TYPE_STRUCT** dancer(int32_t i) { return dn_dancer_hndl_indexed_get_f(document, i); }

    int32_t document = -1;
    int32_t window = -1;
    svc_stage_view_class* view = nullptr;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = nullptr;
};

// Each case runs three steps and then takes the drag back, so all three start from the same dance.
// The results are 0.5 + 3 * 0.25 = 1.25 for the height, 1.0 + 3 * 0.5 = 2.5 for x, and 3 * 100 =
// 300 for the turn.
TEST_F(StageDrag, AnAcceptedDragWritesTheSelectedDancersKeysOnceAsTheCommandOfItsKind)
{
    struct Case { int32_t kind; float step; int16_t command; };
    const Case cases[] = {
        {KY_DATA_KIND_HEIGHTS, 0.25f, DN_TRACK_COMMAND_HEIGHTS},
        {KY_DATA_KIND_LOCATIONS, 0.5f, DN_TRACK_COMMAND_LOCATIONS},
        {DT_DATA_KIND_KEY_TURNS, 100.0f, DN_TRACK_COMMAND_TURNS},
    };
    for (const Case& c : cases) {
        const std::string other = dn_test::live_image(dancer(1));
        const std::string before = dn_test::live_image(dancer(0));
        // The stamp the next command will get, read before the drag. If the drag took a stamp for
        // each frame or each key, the last stamp afterwards would be higher than this one.
        const int32_t stamp = dc_document_command_stamp_next_get_f(document);
        Script script;
        script.kind = c.kind;
        script.step = c.step;
        EXPECT_EQ(drag(script, c.kind), DN_TRACK_ACCEPTED) << c.kind;
        EXPECT_EQ(script.calls, 4);
        EXPECT_EQ(dc_document_command_get_f(document), c.command);
        EXPECT_EQ(dc_document_command_stamp_last_get_f(document), stamp) << "one stamp for the whole drag";
        EXPECT_EQ(dn_test::live_image(dancer(1)), other) << "an unselected dancer is not written";
        if (c.kind == KY_DATA_KIND_HEIGHTS)
            EXPECT_FLOAT_EQ(dn_test::payload_at<float>(dn_test::keys_of(dancer(0), c.kind), 0), 0.5f + 3 * 0.25f);
        if (c.kind == KY_DATA_KIND_LOCATIONS) EXPECT_FLOAT_EQ(dn_test::location_at(dancer(0), 0)[0], 1.0f + 1.5f);
        if (c.kind == DT_DATA_KIND_KEY_TURNS)
            EXPECT_EQ(dn_test::payload_at<uint16_t>(dn_test::keys_of(dancer(0), c.kind), 0), 300);
        // One undo takes the whole drag back.
        EXPECT_FALSE(de_dance_edit_undo(document));
        EXPECT_EQ(dn_test::live_image(dancer(0)), before) << c.kind;
    }
}

// The cancelled script still steps the copy three times before it returns DN_TRACK_NOTHING, so the
// test shows that changes to the copy alone do not reach the dance. The earlier height drag gives
// a command, a stamp and an undo state that could be disturbed.
TEST_F(StageDrag, ACancelledDragLeavesTheDanceAndItsUndoUntouched)
{
    // A command to undo exists before the drag.
    Script first;
    ASSERT_EQ(drag(first, KY_DATA_KIND_HEIGHTS), DN_TRACK_ACCEPTED);
    const std::string before = dn_test::live_image(dancer(0));
    const int32_t stamp = dc_document_command_stamp_last_get_f(document);

    Script cancelled;
    cancelled.kind = KY_DATA_KIND_LOCATIONS;
    cancelled.end_code = DN_TRACK_NOTHING;
    EXPECT_EQ(drag(cancelled, KY_DATA_KIND_LOCATIONS), DN_TRACK_NOTHING);
    EXPECT_EQ(dn_test::live_image(dancer(0)), before);
    EXPECT_EQ(dc_document_command_stamp_last_get_f(document), stamp);
    EXPECT_EQ(dc_document_command_get_f(document), DN_TRACK_COMMAND_HEIGHTS);
    EXPECT_EQ(dc_document_undo_state_get_f(document), DC_UNDO_STATE_UNDO);
}

TEST_F(StageDrag, AFailedWriteBackIsTakenBackWholeAndRecordsNoCommand)
{
    Script first;
    ASSERT_EQ(drag(first, KY_DATA_KIND_HEIGHTS), DN_TRACK_ACCEPTED);
    const std::string before = dn_test::live_image(dancer(0));
    const std::string other = dn_test::live_image(dancer(1));
    const int32_t stamp = dc_document_command_stamp_last_get_f(document);

    Script orphaned;
    orphaned.kind = KY_DATA_KIND_LOCATIONS;
    orphaned.orphan_at_end = true;
    // Both dancers must be selected for the failure to come halfway: dancer 0's keys can be
    // written, then dancer 1's entry in the copy carries an id the dance does not have.
    ASSERT_FALSE(dn_dance_selection_insert_e(selection, 1, 0, 1));
    EXPECT_EQ(drag(orphaned, KY_DATA_KIND_LOCATIONS), DN_TRACK_FAILED);
    EXPECT_TRUE(em_error_occurred_f()) << "the failure is reported";
    // The error was expected and has been checked, so it is cleared here and does not stay on
    // record for what follows.
    em_error_reset();
    EXPECT_EQ(dn_test::live_image(dancer(0)), before) << "nothing of the drag stays";
    EXPECT_EQ(dc_document_command_get_f(document), DN_TRACK_COMMAND_HEIGHTS);
    EXPECT_EQ(dc_document_command_stamp_last_get_f(document), stamp);
    EXPECT_EQ(dn_test::live_image(dancer(1)), other);
    // Taking the failed write back settled the commands before it: Undo has nothing.
    EXPECT_EQ(dc_document_undo_state_get_f(document), DC_UNDO_STATE_NONE);
}

} // namespace

namespace {

// One dancer's floor path with location keys at the given frames, drawn in the stage
// view's projection without rotation.
class StagePath : public StageDrag {
protected:
    // The view stays current and the matrix stays the identity for the whole test. key_point() and
    // dr_dancer_path_select() both project through them, so a point worked out by the first lands
    // on the key as the second sees it.
    void SetUp() override
    {
        StageDrag::SetUp();
        if (HasFatalFailure()) return;
        dr_dancer_path_install();
        view->current_view_push_set();
        view->drawing_parameters_set(view->draw_params_get_f());
        um_push();
        um_identity();
    }
    void TearDown() override
    {
        um_pop();
        ve_view_class::current_view_pop();
        StageDrag::TearDown();
    }
    // Location keys of dancer 0 at the frames, 0.4 apart along x (the old ones go).
    void keys_at(std::initializer_list<int32_t> frames)
    {
        clear_locations();
        // Keys at frames 0, 10 and 20 stand at x = -2.0, -1.6 and -1.2 with z = 0. The distance
        // follows the order in the list and not the frame numbers, so the markers are evenly
        // spaced.
        float x = -2.0f;
        for (int32_t f : frames) {
            dn_test::put_location(dancer(0), f, x, 0.0f);
            x += 0.4f;
        }
    }
    void clear_locations()
    {
        // Removes the keys the base fixture put at frames 0 and 8 along with any from an earlier
        // step; the assertion below proves that no location key is left.
        const DT_SELECTION_TYPE_STRUCT all = dn_test::range(0, 1000);
        ASSERT_FALSE(ky_key_frame_selection_clear(dancer(0), dc_document_command_stamp_next_get_f(document), &all,
                                                  nullptr));
        ASSERT_TRUE(dn_test::live_ids(dancer(0), KY_DATA_KIND_LOCATIONS).empty());
    }
    gm_2d_point_type key_point(int32_t frame)
    {
        // Projects the dancer's location at the frame to view coordinates, as the path drawing
        // does. The result holds for the current view and matrix, so it must be worked out again
        // after either changes.
        const auto xz = dn_test::location_at(dancer(0), frame);
        return dr_dancer_path_point_get_f(xz[0], drf_dancer_frame_value_get_f(dancer(0), float(frame), 3), xz[1]);
    }
    // Both point types hold the vertical coordinate first. The conversion is made from the current
    // view, which SetUp has set.
    pl::Point global(gm_2d_point_type p) { return pl::local_to_global(pl::Point{p.y, p.x}); }
    gm_2d_point_type key_point_at_origin() { return dr_dancer_path_point_get_f(0.0f, 0.0f, 0.0f); }
    // A press at the point: `release` queues the button's release at once (a quick
    // click), otherwise the button stays down and still.
    int16_t press(gm_2d_point_type at, bool release, bool shift = false, int32_t* frame_out = nullptr)
    {
        // The button must be down before the call, because the path reads the mouse itself while
        // it waits to tell a click from a held press. It is set up again afterwards, so the next
        // press starts from a released button.
        pl::test_set_mouse(global(at), true);
        if (release) pl::test_release(global(at));
        int32_t frame = -1;
        const int16_t result = dr_dancer_path_select(dancer(0), selection, at, shift, nullptr, &frame);
        if (frame_out) *frame_out = frame;
        pl::test_set_mouse(global(at), false);
        return result;
    }
    std::pair<int32_t, int32_t> range_of(int32_t id)
    {
        // Returns the dancer's selected frames as start and end, the end excluded: a single key at
        // frame 7 reads as (7, 8).
        int32_t s = -1, e = -1;
        dn_dance_selection_get_f(selection, id, &s, &e);
        return {s, e};
    }
};

// The table probes both sides of the edges. Downwards 4 hits and 5 misses, upwards 3 hits and 4
// misses; to the right 2 hits and 3 misses, and to the left 3 still hits.
TEST_F(StagePath, AKeysHitRectangleReachesFourPixelsDownAndThreeUpAndOverlapsHitTheLaterKey)
{
    keys_at({0, 10, 20});
    const gm_2d_point_type k10 = key_point(10);
    struct Case { int16_t dy, dx; int16_t result; } cases[] = {
        {4, 0, DR_PATH_SELECTED}, {-3, 0, DR_PATH_SELECTED}, {-4, 0, DR_PATH_NO_HIT},
        {5, 0, DR_PATH_NO_HIT}, {0, 2, DR_PATH_SELECTED}, {0, -3, DR_PATH_SELECTED}, {0, 3, DR_PATH_NO_HIT},
    };
    for (const Case& c : cases) {
        // A hit moves the range onto key 10, and a press inside the selected range is handled
        // differently. Each case therefore goes back to frame 40, where there is no key.
        ASSERT_FALSE(dn_dance_selection_insert_e(selection, 0, 40, 41));
        gm_2d_point_type at{int16_t(k10.y + c.dy), int16_t(k10.x + c.dx)};
        EXPECT_EQ(press(at, true), c.result) << c.dy << "," << c.dx;
    }
    // Two keys two pixels apart: a press between them takes the later one.
    clear_locations();
    // Keys 3 and 7 are given the same location, so their hit rectangles cover each other and the
    // press is inside both. The later key must win: the frame is 7 and the range becomes (7, 8).
    dn_test::put_location(dancer(0), 3, 0.0f, 0.0f);
    dn_test::put_location(dancer(0), 7, 0.0f, 0.0f);
    ASSERT_FALSE(dn_dance_selection_insert_e(selection, 0, 40, 41));
    int32_t frame = -1;
    EXPECT_EQ(press(key_point(3), true, false, &frame), DR_PATH_SELECTED);
    EXPECT_EQ(frame, 7);
    EXPECT_EQ(range_of(0), std::make_pair(7, 8));
}

TEST_F(StagePath, AQuickClickSelectsTheKeysFrameAndAHeldPressOnTheStretchAsksForADrag)
{
    keys_at({0, 10, 20, 30});
    struct Case { int32_t start, end; bool release; int16_t result; int32_t new_start, new_end; } cases[] = {
        {0, 1, true, DR_PATH_SELECTED, 20, 21},    // a key outside the stretch
        {10, 31, true, DR_PATH_SELECTED, 20, 21},  // inside, released at once
        {10, 31, false, DR_PATH_HELD, 10, 31},     // inside, held still: a drag follows
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(dn_dance_selection_insert_e(selection, 0, c.start, c.end));
        // For the held case the press has to wait at least DR_PATH_HOLD_TICKS before it is taken
        // as the start of a drag, and the range must then be left as it was.
        const uint32_t before = pl::ticks();
        EXPECT_EQ(press(key_point(20), c.release), c.result) << c.start << " " << c.release;
        EXPECT_EQ(range_of(0), std::make_pair(c.new_start, c.new_end));
        if (c.result == DR_PATH_HELD) EXPECT_GE(pl::ticks() - before, uint32_t(DR_PATH_HOLD_TICKS));
    }
}

// The range starts as [10, 30). Shift on key 40 keeps the start and moves the end to 41, one past
// the key; Shift on key 5 keeps the end at 30 and moves the start to 5.
TEST_F(StagePath, ShiftExtendsTheRangeFromItsFarEndToTheKeyClicked)
{
    keys_at({5, 10, 20, 30, 40});
    struct Case { int32_t key, start, end; } cases[] = {{40, 10, 41}, {5, 5, 30}};
    for (const Case& c : cases) {
        ASSERT_FALSE(dn_dance_selection_insert_e(selection, 0, 10, 30));
        EXPECT_EQ(press(key_point(c.key), true, true), DR_PATH_SELECTED);
        EXPECT_EQ(range_of(0), std::make_pair(c.start, c.end)) << c.key;
    }
}

// The item a path press redraws after each change of the range: here it plays the
// hand's moves, one each time, and releases the button after the last.
class MovingItem : public ve_view_class {
public:
    std::vector<pl::Point> moves;
    size_t next = 0;
    // With two moves, the first two calls move the mouse with the button down, the third releases
    // it at the last point, and next ends at 3. Later calls leave the mouse alone. At least one
    // move is needed, since the release uses the last one.
    void update(unsigned char) override
    {
        if (next < moves.size())
            pl::test_set_mouse(moves[next++], true);
        else if (next++ == moves.size())
            pl::test_release(moves.back());
    }
};

TEST_F(StagePath, DraggingAlongThePathKeepsTheLastKeyReachedInTheRange)
{
    keys_at({0, 10, 20, 30});
    // The range starts away from the path's keys, so the press on key 0 counts as a new selection
    // and not as the start of a drag of the stretch.
    ASSERT_FALSE(dn_dance_selection_insert_e(selection, 0, 40, 41));
    // Pressed on key 0, moved to key 10, then to key 20, and released there.
    MovingItem hand;
    hand.moves = {global(key_point(10)), global(key_point(20))};
    // The mouse must already be down on key 0 when the path is asked, because the press is
    // followed by reading the mouse; the hand takes over from the first redraw.
    pl::test_set_mouse(global(key_point(0)), true);
    int32_t frame = -1;
    EXPECT_EQ(dr_dancer_path_select(dancer(0), selection, key_point(0), false, &hand, &frame), DR_PATH_SELECTED);
    pl::test_set_mouse(global(key_point(20)), false);
    // The frame handed back stays that of the key first pressed, while the range grows to key 20
    // and so ends at 21.
    EXPECT_EQ(frame, 0);
    EXPECT_EQ(hand.next, 3u) << "a pass at each key and one after the last move";
    EXPECT_EQ(range_of(0), std::make_pair(0, 21)) << "the range reaches the key the press ended on";
}

TEST_F(StagePath, OneKeyDrawsAMarkerAloneAndNoKeysDrawNothingAndAreNeverHit)
{
    // A copy of the view's parameters, so that switching the path on and emptying the bounds do
    // not change the view's own record.
    SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT p = *view->draw_params_get_f();
    p.path = 1;
    p.bounds = {};
    ASSERT_FALSE(dn_dance_selection_insert_e(selection, 0, 0, 1));
    keys_at({0});
    pl::draw_log_start();
    dr_dancer_path_do(dancer(0), selection, &p);
    std::vector<std::string> ops;
    for (const pl::DrawRecord& r : pl::draw_log_take()) ops.push_back(r.op);
    EXPECT_EQ(ops, std::vector<std::string>{"paint_rect"});
    // With the log still running and already emptied by the take above, anything drawn for a path
    // without keys would show up in the next take.
    clear_locations();
    dr_dancer_path_do(dancer(0), selection, &p);
    EXPECT_TRUE(pl::draw_log_take().empty());
    pl::draw_log_stop();
    EXPECT_EQ(press(key_point_at_origin(), true), DR_PATH_NO_HIT);
}

TEST_F(StagePath, TheSelectedStretchIsDrawnThickWithFilledMarkers)
{
    keys_at({0, 10, 20, 30});
    ASSERT_FALSE(dn_dance_selection_insert_e(selection, 0, 10, 30));
    SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT p = *view->draw_params_get_f();
    p.path = 1;
    p.bounds = {};
    pl::draw_log_start();
    dr_dancer_path_do(dancer(0), selection, &p);
    const std::vector<pl::DrawRecord> log = pl::draw_log_take();
    pl::draw_log_stop();
    // The drawing is noted as one letter an operation: L for a line at least 3 pixels high and l
    // for a thinner one, F for a filled marker and o for a framed one. The string thus checks the
    // order too: the first marker, then a line and a marker for each further key.
    std::string ops;
    for (const pl::DrawRecord& r : log) {
        if (r.op == "line") ops += (r.rect.bottom - r.rect.top >= 3 ? "L" : "l");
        if (r.op == "paint_rect") ops += "F";
        if (r.op == "frame_rect") ops += "o";
    }
    // Keys 0 and 30 lie outside [10, 30); only the segment 10-20 lies inside it.
    EXPECT_EQ(ops, "o" "lF" "LF" "lo");
    // The bounds were emptied before the drawing, so a top above the bottom shows that drawing the
    // path widened them.
    EXPECT_LT(p.bounds.top, p.bounds.bottom);
    // An unselected dancer draws nothing unless every dancer's path is shown, then thin.
    dn_dance_selection_clear(selection);
    pl::draw_log_start();
    dr_dancer_path_do(dancer(0), selection, &p);
    EXPECT_TRUE(pl::draw_log_take().empty());
    // Path mode 1 draws the path of a selected dancer and mode 2 draws it without a selection as
    // well. With nothing selected the four keys give framed markers joined by three thin lines.
    p.path = 2;
    dr_dancer_path_do(dancer(0), selection, &p);
    std::string all;
    for (const pl::DrawRecord& r : pl::draw_log_take()) {
        if (r.op == "line") all += (r.rect.bottom - r.rect.top >= 3 ? "L" : "l");
        if (r.op == "paint_rect") all += "F";
        if (r.op == "frame_rect") all += "o";
    }
    pl::draw_log_stop();
    EXPECT_EQ(all, "o" "lo" "lo" "lo");
}

} // namespace

namespace {

// The stage view's own conversion and move action, in the view's projection.
class StageEdit : public StageDrag {
protected:
    // Makes the view current for the whole test. No matrix is set here, since the conversion under
    // test takes the tilt and the turn as arguments.
    void SetUp() override
    {
        StageDrag::SetUp();
        if (HasFatalFailure()) return;
        view->current_view_push_set();
        view->drawing_parameters_set(view->draw_params_get_f());
    }
    void TearDown() override
    {
        pl::test_set_mouse(pl::Point{0, 0}, false);
        ve_view_class::current_view_pop();
        StageDrag::TearDown();
    }
    pl::Point global(gm_2d_point_type p) { return pl::local_to_global(pl::Point{p.y, p.x}); }
    // Holds Shift (or lets it go) as the desktop reports it.
    void shift(bool held)
    {
        // The Shift state travels with a mouse move. The event call lets the platform layer take
        // that move in, and the flush drops what is left in the queue, so that no stray event
        // meets the action under test.
        pl::test_move(pl::Point{0, 0}, held ? pl::test_mod_shift : 0, true);
        pl::event_available(pl::mask_every, nullptr);
        pl::flush_events(pl::mask_every, 0);
    }
};

// What a hand computes for a screen point at a tilt, turn 0: the y stretched back by
// the tilt's sine squared, the point taken back through the projection at depth 0,
// turned up by the tilt about x, in stage units.
struct Expected { double x, y, z; int32_t corrected_y; };
// Works in doubles but cuts off fractions where the view's integer arithmetic does. At -10 degrees
// the sine squared is about 0.0302, so a point 3 pixels below the origin is stretched to 99 pixels
// below it; at -90 degrees it is 1 and y stays as it is.
Expected by_hand(gm_2d_point_type p, double tilt)
{
    const double oy = gm_3d_origin_y, ox = gm_3d_origin_x, oz = gm_3d_origin_z;
    double y = p.y;
    if (tilt != 0) {
        const double s = std::sin(tilt * M_PI / 180.0);
        y = oy + std::trunc((p.y - oy) / (s * s));
        // The corrected y goes back into a 16-bit coordinate, which holds at most 32767. The limit
        // of 32000 keeps it in range.
        y = std::clamp(y, -32000.0, 32000.0);
    }
    const double vx = std::trunc((p.x - ox) * GM_3D_PROJECTION_SCALE / oz);
    const double vy = std::trunc((y - oy) * GM_3D_PROJECTION_SCALE / oz);
    // The tilt is applied with its sign reversed. At -90 degrees the angle is +90, its cosine is 0
    // and its sine 1, so the vertical distance on the screen turns wholly into stage z and y
    // becomes 0.
    const double a = -tilt * M_PI / 180.0, k = gm_3d_scale_divisor_x_y;
    return {vx * k, vy * std::cos(a) * k, vy * std::sin(a) * k, int32_t(y)};
}

TEST_F(StageEdit, AScreenPointBecomesTheStagePointAHandComputes)
{
    // The hand computation divides by the origin's depth, so zero would make every case below
    // meaningless.
    ASSERT_GT(gm_3d_origin_z, 0);
    struct Case { float tilt; int16_t dy, dx; } cases[] = {
        {0.0f, 40, 25}, {-10.0f, 3, -30}, {-10.0f, -2, 10}, {-90.0f, 40, 25}, {-90.0f, -60, -5},
        // Nearly edge-on: the stretch is clamped to what a point can hold.
        {-0.01f, 50, 0}, {-0.01f, -50, 7},
    };
    for (const Case& c : cases) {
        gm_2d_point_type p{int16_t(gm_3d_origin_y + c.dy), int16_t(gm_3d_origin_x + c.dx)};
        const Expected e = by_hand(p, c.tilt);
        gm_3d_point_type stage{};
        sv_stage_from_screen_point_get(&p, &stage, c.tilt, 0.0f);
        EXPECT_EQ(p.y, e.corrected_y) << c.tilt << " " << c.dy;
        // The fixed-point rotation keeps 14 bits of each sine and cosine.
        const double k = gm_3d_scale_divisor_x_y;
        // Two units before scaling allow for the fractions cut off. The other part grows with the
        // size of the coordinates: 1/8192 is two steps of a sine or cosine kept to 14 bits.
        const double slack = 2 * k + (std::fabs(e.x) + std::fabs(e.y) + std::fabs(e.z)) / 8192;
        EXPECT_NEAR(stage.x, e.x, slack) << c.tilt;
        EXPECT_NEAR(stage.y, e.y, slack) << c.tilt;
        EXPECT_NEAR(stage.z, e.z, slack) << c.tilt;
    }
    // At -0.01 degrees the stretch reaches the limit instead of wrapping around.
    gm_2d_point_type below{int16_t(gm_3d_origin_y + 50), int16_t(gm_3d_origin_x)};
    gm_3d_point_type stage{};
    sv_stage_from_screen_point_get(&below, &stage, -0.01f, 0.0f);
    EXPECT_EQ(below.y, 32000);
    EXPECT_GT(stage.z, 0);
    // Closer still to edge-on the height on the screen is taken as it stands.
    gm_2d_point_type flat{int16_t(gm_3d_origin_y + 50), int16_t(gm_3d_origin_x)};
    // The stretch would be far beyond any screen coordinate here, and the conversion leaves y
    // alone. This differs from by_hand(), which would clamp to 32000, so the case is checked apart
    // from the table.
    sv_stage_from_screen_point_get(&flat, &stage, -0.001f, 0.0f);
    EXPECT_EQ(flat.y, gm_3d_origin_y + 50);
}

// A movement of 100 stage units is 1.0 in a location key, and stage z runs against the key's z: dz
// = 250 gives -2.5. With Shift the larger of the two movements is kept, so (250, 100) moves x
// alone, while an exact tie such as (250, 250) keeps both.
TEST_F(StageEdit, TheMoveActionAddsTheStageMovementAndShiftKeepsTheFirstDirection)
{
    struct Case { int32_t dx, dz; bool shift; float x, z; } cases[] = {
        {250, 0, false, 2.5f, 0.0f},  {0, 250, false, 0.0f, -2.5f}, {250, 100, true, 2.5f, 0.0f},
        {100, 250, true, 0.0f, -2.5f}, {250, 250, true, 2.5f, -2.5f}, {-250, 250, false, -2.5f, -2.5f},
    };
    const gm_2d_point_type mouse{int16_t(gm_3d_origin_y + 20), int16_t(gm_3d_origin_x + 30)};
    for (const Case& c : cases) {
        shift(c.shift);
        pl::test_set_mouse(global(mouse), true);
        // A copy for the selected dancers at frame 0. Its dancer 0 is the selected one, and the
        // action writes there; the test owns the copy and disposes of it at the end of the case.
        DT_DATA_HEADER_TYPE_STRUCT** copy = dn_dance_frame_get_f(document, 0, selection, true, false);
        ASSERT_NE(copy, nullptr);
        DT_DATA_HEADER_TYPE_STRUCT** keys = dn_test::keys_of(dn_dance_copy_dancer_get_f(copy, 0), KY_DATA_KIND_LOCATIONS);
        const auto before = dn_test::payload_at<std::array<float, 2>>(keys, 0);
        SV_DRAG_STATE_TYPE state{};
        state.tilt = -30.0f;
        state.turn = 20.0f;
        gm_2d_point_type at = mouse;
        gm_3d_point_type P{};
        // The conversion also rewrites the point's y: at a tilt of -30 the sine squared is a
        // quarter, so 20 pixels below the origin become 80. The state's points below are built
        // from this corrected point.
        sv_stage_from_screen_point_get(&at, &P, state.tilt, state.turn);
        // Five pixels away from the mouse, so the action sees a movement. How far the dancer goes
        // comes from last_stage, which lies exactly dx and dz behind the stage point under the
        // mouse.
        state.press_point = {int16_t(at.y - 5), at.x};
        state.last_point = state.press_point;
        state.last_stage = {P.x - c.dx, P.y, P.z - c.dz};
        state.not_moved = true;
        DN_ANIMATE_PARAMETERS_STRUCT p{};
        p.user_data = reinterpret_cast<intptr_t>(&state);
        p.dancer_count = 1;
        p.frame_copy = copy;
        p.selection = selection;
        p.view_item = view;
        EXPECT_EQ(sv_ky_action_function_move(&p), 0);
        const auto after = dn_test::payload_at<std::array<float, 2>>(keys, 0);
        EXPECT_FLOAT_EQ(after[0] - before[0], c.x) << c.dx << "," << c.dz << " shift " << c.shift;
        EXPECT_FLOAT_EQ(after[1] - before[1], c.z) << c.dx << "," << c.dz << " shift " << c.shift;
        EXPECT_FALSE(state.not_moved);
        // A step where the mouse stays put changes nothing.
        EXPECT_EQ(sv_ky_action_function_move(&p), 0);
        EXPECT_TRUE((dn_test::payload_at<std::array<float, 2>>(keys, 0) == after));
        // The button up ends the drag, to be written back.
        pl::test_set_mouse(global(mouse), false);
        EXPECT_EQ(sv_ky_action_function_move(&p), DN_TRACK_ACCEPTED);
        dt_data_dispose(copy);
    }
    // The last case leaves Shift as it set it, so the key is let go here and cannot affect a later
    // test.
    shift(false);
}

// The base fixture's keys at frames 0 and 8 stay, which puts keys on both sides of the range [2,
// 6). Keys 2 and 4 go from x = 2 and 4 to 3 and 5, while key 6 stands on the excluded end and must
// not move.
TEST_F(StageEdit, WithPathsTheMoveActionMovesTheSelectedStretchAndNothingFromItsEnd)
{
    svc_stage_view_paths_flag_set(view, 1);
    DT_DATA_HEADER_TYPE_STRUCT** d = dancer(0);
    for (int32_t f : {2, 4, 6, 10}) dn_test::put_location(d, f, float(f), 0.0f);
    ASSERT_FALSE(dn_dance_selection_insert_e(selection, 0, 2, 6));
    // The whole dance is duplicated, not one frame of it, because the action has to find all the
    // keys of the stretch. Dancer 1 is in the copy too, which lets the test check that it stays
    // put.
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_f(dn_dance_data_hndl_get_f(document));
    ASSERT_NE(copy, nullptr);
    const gm_2d_point_type mouse{int16_t(gm_3d_origin_y + 20), int16_t(gm_3d_origin_x + 30)};
    pl::test_set_mouse(global(mouse), true);
    SV_DRAG_STATE_TYPE state{};
    state.tilt = -30.0f;
    gm_2d_point_type at = mouse;
    gm_3d_point_type P{};
    sv_stage_from_screen_point_get(&at, &P, state.tilt, state.turn);
    state.press_point = {int16_t(at.y + 3), at.x};
    state.last_point = state.press_point;
    // 100 stage units behind in x, which is one whole unit in the location keys.
    state.last_stage = {P.x - 100, P.y, P.z};
    state.not_moved = true;
    DN_ANIMATE_PARAMETERS_STRUCT p{};
    p.user_data = reinterpret_cast<intptr_t>(&state);
    p.dancer_count = dn_dance_copy_dancer_count_get_f(copy);
    p.frame_copy = copy;
    p.selection = selection;
    p.view_item = view;
    EXPECT_EQ(sv_ky_action_function_move(&p), 0);
    DT_DATA_HEADER_TYPE_STRUCT** moved = dn_dance_copy_dancer_get_f(copy, 0);
    struct Key { int32_t frame; float x; } keys[] = {{0, 1.0f}, {2, 3.0f}, {4, 5.0f}, {6, 6.0f}, {8, 3.0f}, {10, 10.0f}};
    for (const Key& k : keys) EXPECT_FLOAT_EQ(dn_test::location_at(moved, k.frame)[0], k.x) << k.frame;
    // The other dancer is not selected.
    EXPECT_FLOAT_EQ(dn_test::location_at(dn_dance_copy_dancer_get_f(copy, 1), 0)[0], 2.0f);
    dt_data_dispose(copy);
}

} // namespace

namespace {

// A hand that moves the mouse while a drag draws its frames (each dancer drawn asks for
// the colours): after the first dancer drawn it goes to `to`, and once the frame that
// shows the move is drawn the button comes up there. (A drag draws no frame while the
// mouse stays still.)
struct DragHand {
    pl::Point to{0, 0};
    // Counts dancers drawn, not frames: a frame with three dancers adds 3.
    int calls = 0;
    // The count at which the button is released. With n dancers dragged, 1 + n is the first dancer
    // of the second frame, the first frame drawn after the mouse has moved.
    int release_after = 0;
};
// The colours hook is a plain function without an argument, so the hand is reached through this
// pointer. It points to a local of the running test and must be null again before that test
// returns.
DragHand* g_hand = nullptr;
uint32_t hand_colors()
{
    if (g_hand) {
        ++g_hand->calls;
        if (g_hand->calls == 1) pl::test_set_mouse(g_hand->to, true);
        if (g_hand->calls == g_hand->release_after) pl::test_set_mouse(g_hand->to, false);
    }
    return 0;
}

// The stick of a joint as the part drawing hit-tests it: within 3 pixels of the line.
unsigned char stick_hit(DT_DATA_HEADER_TYPE_STRUCT**, gm_3d_point_type* points, SKD_PARAMS_TYPE_STRUCT* p)
{
    // Reads two points, the two ends of the stick, and measures the hit on the screen after
    // projecting them.
    gm_2d_point_type ends[2];
    gm_3d_to_2d_project(ends, points, 2);
    return gm_2d_point_on_line_f(&ends[0], &ends[1], &p->hit_point, 3);
}

// Three dancers standing apart on a stage window, drawn as sticks, clicked through the
// stage view.
class StageClick : public StageTest {
protected:
    // Builds the dance from the data upwards: dancers with their keys, the number of frames, then
    // the window. The stick drawing is replaced before the view is drawn and searched, because
    // figure_point() hit-tests through it.
    void SetUp() override
    {
        StageTest::SetUp();
        if (HasFatalFailure()) return;
        preferences_create();
        // The drawing's scratch points belong to the memory the previous test reset.
        skd_test_reset();
        skq_test_reset();
        dr_dancer_draw_test_reset();
        document = dn_test::dance_document_new(0);
        for (int32_t d = 0; d < 3; ++d) {
            DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dn_test::two_sticks();
            ASSERT_FALSE(dn_dancer_add_e(document, skeleton));
            dn_test::put_turn(dancer(d), 0, 0);
            dn_test::put_turn(dancer(d), 8, 0);
            // The dancers stand at x = -4, 0 and 4 with z = 0, far enough apart that each has
            // points where it alone is hit.
            dn_test::put_location(dancer(d), 0, -4.0f + 4.0f * float(d), 0.0f);
            // Tall enough to be seen and hit.
            dr_dancer_height_set(dancer(d), sk_skeleton_default_height_get_f(skeleton) * 16.0f);
        }
        dn_dance_number_of_frames_update_f(document);
        window = stage_window(document);
        ASSERT_NE(window, -1);
        view = dynamic_cast<sve_stage_view_edit_class*>(sg_stage_view_get_f(window));
        ASSERT_NE(view, nullptr);
        skd_part_draw_functions.sticks = stick_hit;
        svc_stage_view_body_type_set(view, SKD_STYLE_STICKS);
        view->update(1);
        for (int32_t d = 0; d < 3; ++d) {
            at[d] = figure_point(d);
            ASSERT_GE(at[d].x, 0) << "no point hits dancer " << d;
        }
    }
    void TearDown() override
    {
        // Cleared here too, so that a test stopped early by a fatal assertion does not leave the
        // hook calling into a hand that is gone.
        g_hand = nullptr;
        dn_hooks.colors_available_get = nullptr;
        skd_part_draw_functions.sticks = nullptr;
        pl::test_set_mouse(pl::Point{0, 0}, false);
        StageTest::TearDown();
    }
    DT_DATA_HEADER_TYPE_STRUCT** dancer(int32_t i) { return dn_dancer_hndl_indexed_get_f(document, i); }
    // The window's own selection, borrowed and not created here, so a test must not dispose of it.
    DS_DANCE_SELECTION_TYPE_STRUCT** S() { return sg_stage_selection_get_f(window); }
    // A point of the view on which the dancer alone is hit.
    gm_2d_point_type figure_point(int32_t d)
    {
        // Draws the dancer once to learn its bounds, then hit-tests the dance pixel by pixel, row
        // by row, and takes the first point that hits this dancer and no other. When there is none
        // it returns (-1, -1), so callers check x.
        view->current_view_push_set();
        SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT p{};
        view->drawing_parameters_set(&p);
        p.mode = 1;
        p.bounds = {};
        const SV_STAGE_VIEW_TYPE* r = reinterpret_cast<SV_STAGE_VIEW_TYPE*>(*view->data_record_get_f());
        um_push();
        um_identity();
        // The view's own tilt and turn, about x first and then y. Without them the bounds searched
        // would not be those of the figure on the stage.
        um_rotate(r->angle_x, 0);
        um_rotate(r->angle_y, 1);
        dr_dancer_frame_do(dancer(d), 0, &p, nullptr);
        const gm_2d_rect_type b = p.bounds;
        gm_2d_point_type found{-1, -1};
        DS_DANCE_SELECTION_TYPE_STRUCT** hits = dn_dance_selection_create_f();
        for (int16_t y = b.top; y < b.bottom && found.x < 0; ++y)
            for (int16_t x = b.left; x < b.right && found.x < 0; ++x) {
                // Hits are added to the selection, so it is emptied for each pixel; otherwise a
                // hit on a neighbour would be carried along and the count would no longer mean
                // this point.
                dn_dance_selection_clear(hits);
                view->drawing_parameters_set(&p);
                p.mode = 2;
                p.hit_point = {y, x};
                view->dance_frame_do(&p, hits, 0);
                if (dn_dance_selection_count_get_f(hits) == 1 && dn_dance_selection_dancer_id_get_f(hits, 0) == d)
                    found = {y, x};
            }
        dn_dance_selection_dispose(hits);
        um_pop();
        ve_view_class::current_view_pop();
        return found;
    }
    pl::Point global(gm_2d_point_type p)
    {
        view->current_view_push_set();
        const pl::Point g = pl::local_to_global(pl::Point{p.y, p.x});
        ve_view_class::current_view_pop();
        return g;
    }
    // A click (the button already up) or a press held down at a view point.
    void click(gm_2d_point_type p, uint32_t mods = 0, bool hold = false)
    {
        // Clicks are 1000 ticks apart, so that two in a row do not make a double click. A test
        // that wants one takes 1000 - 5 off first: after a click at 6000 the time goes to 5005 and
        // the next click falls at 6005.
        when += 1000;
        pl::test_set_mouse(global(p), true);
        // The release is queued before the view sees the press, so the view finds a button that is
        // already up. With hold the button stays down and a drag can follow, which a DragHand has
        // to end.
        if (!hold) pl::test_release(global(p));
        view->current_view_push_set();
        view->mouse_down_f(&p, int32_t(mods), when);
        ve_view_class::current_view_pop();
        pl::flush_events(pl::mask_every, 0);
        pl::test_set_mouse(global(p), false);
    }
    void select(std::initializer_list<int32_t> ids)
    {
        dn_dance_selection_clear(S());
        for (int32_t id : ids) ASSERT_FALSE(dn_dance_selection_insert_e(S(), id, 0, 1));
    }
    std::vector<int32_t> selected(DS_DANCE_SELECTION_TYPE_STRUCT** s)
    {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < dn_dance_selection_count_get_f(s); ++i) ids.push_back(dn_dance_selection_dancer_id_get_f(s, i));
        // Sorted, so that tests compare which dancers are selected and not the order in which they
        // were added.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    float x_of(int32_t d) { return dn_test::location_at(dancer(d), 0)[0]; }

    int32_t document = -1, window = -1, when = 5000;
    sve_stage_view_edit_class* view = nullptr;
    gm_2d_point_type at[3]{};
};

TEST_F(StageClick, ClicksSelectToggleAndClearAsTheFigureAndShiftSay)
{
    const gm_2d_point_type empty{5, 5};
    struct Case { std::vector<int32_t> before; int32_t on; bool shift; std::vector<int32_t> after; } cases[] = {
        {{0, 2}, -1, false, {}},        // empty stage: nothing stays selected
        {{}, 1, false, {1}},            // a figure alone
        {{0, 2}, 1, false, {1}},        // an unselected figure replaces the selection
        {{0, 1, 2}, 1, true, {0, 2}},   // Shift on a selected figure takes it out
        {{0}, 2, true, {0, 2}},         // Shift on another adds it
    };
    for (const Case& c : cases) {
        dn_dance_selection_clear(S());
        for (int32_t id : c.before) ASSERT_FALSE(dn_dance_selection_insert_e(S(), id, 0, 1));
        // An index below 0 stands for a click on the empty corner of the stage.
        click(c.on < 0 ? empty : at[c.on], c.shift ? pl::mod_shift : 0);
        EXPECT_EQ(selected(S()), c.after) << "on " << c.on << " shift " << c.shift;
    }
}

TEST_F(StageClick, AnEmptyClickClearsTheSelectionOfEveryWindowOfTheDance)
{
    const int32_t second = stage_window(document, {80, 700, 400, 1100});
    ASSERT_NE(second, -1);
    select({0, 1});
    // Copies the selection to the other window first, so that the second window has something to
    // lose when the first is clicked.
    dw_dance_windows_selection_synchonize(document, window, S(), -1);
    ASSERT_EQ(selected(sg_stage_selection_get_f(second)), (std::vector<int32_t>{0, 1}));
    click({5, 5});
    EXPECT_TRUE(selected(S()).empty());
    EXPECT_TRUE(selected(sg_stage_selection_get_f(second)).empty());
}

TEST_F(StageClick, PressingOneOfThreeSelectedDragsAllAndAnUnselectedOneDragsAlone)
{
    struct Case { std::vector<int32_t> before; int32_t on; std::vector<int32_t> moved; } cases[] = {
        {{0, 1, 2}, 1, {0, 1, 2}},
        {{0, 2}, 1, {1}},
    };
    for (const Case& c : cases) {
        select({});
        for (int32_t id : c.before) ASSERT_FALSE(dn_dance_selection_insert_e(S(), id, 0, 1));
        const float before[3] = {x_of(0), x_of(1), x_of(2)};
        DragHand hand;
        // Twenty pixels to the right on the same row, which has to raise the x of every dancer
        // dragged.
        hand.to = global({at[c.on].y, int16_t(at[c.on].x + 20)});
        // With three dancers dragged the mouse moves at the first drawing and is released at the
        // fourth, the start of the second frame; with one dancer it is released at the second.
        hand.release_after = 1 + int(c.moved.size());
        g_hand = &hand;
        dn_hooks.colors_available_get = hand_colors;
        const int32_t stamp = dc_document_command_stamp_next_get_f(document);
        click(at[c.on], 0, true);
        g_hand = nullptr;
        dn_hooks.colors_available_get = nullptr;
        EXPECT_GE(hand.calls, hand.release_after) << "the drag drew its frames";
        EXPECT_EQ(dc_document_command_get_f(document), DN_TRACK_COMMAND_LOCATIONS);
        EXPECT_EQ(dc_document_command_stamp_last_get_f(document), stamp);
        float moved_by = 0;
        for (int32_t d = 0; d < 3; ++d) {
            const bool moves = std::find(c.moved.begin(), c.moved.end(), d) != c.moved.end();
            if (!moves) {
                EXPECT_FLOAT_EQ(x_of(d), before[d]) << d;
                continue;
            }
            EXPECT_GT(x_of(d), before[d]) << d;
            // The first dancer that moved sets the distance, and the others are compared with it.
            // The distance itself depends on the projection and is not fixed here.
            if (moved_by == 0) moved_by = x_of(d) - before[d];
            EXPECT_NEAR(x_of(d) - before[d], moved_by, 1e-4) << "every dancer moves by the same amount";
        }
        EXPECT_EQ(selected(S()), c.moved);
        EXPECT_FALSE(de_dance_edit_undo(document));
        for (int32_t d = 0; d < 3; ++d) EXPECT_FLOAT_EQ(x_of(d), before[d]) << "one undo takes the drag back";
    }
}

TEST_F(StageClick, NoClickIsTakenWhileTheStagePlays)
{
    select({0});
    // An empty dance block is enough to make the view count as playing. It is taken off the view
    // again before it is disposed of, so the view does not keep a pointer to freed data.
    DT_DATA_HEADER_TYPE_STRUCT** fake = dt_data_create_f(DT_DATA_KIND_DANCE, 0, 0);
    view->animate_data_set(fake);
    pl::test_set_mouse(global(at[2]), true);
    pl::test_release(global(at[2]));
    EXPECT_FALSE(sv_stage_view_function_click_f(view, at[2], 0, when));
    view->animate_data_set(nullptr);
    dt_data_dispose(fake);
    EXPECT_EQ(selected(S()), (std::vector<int32_t>{0}));
}

TEST_F(StageClick, ADoubleClickOnAPathKeySelectsTheWholePath)
{
    svc_stage_view_paths_flag_set(view, 1);
    for (int32_t f : {0, 10, 20}) dn_test::put_location(dancer(1), f, 0.0f, -0.5f * float(f) / 10.0f);
    select({1});
    view->current_view_push_set();
    view->drawing_parameters_set(view->draw_params_get_f());
    const SV_STAGE_VIEW_TYPE* r = reinterpret_cast<SV_STAGE_VIEW_TYPE*>(*view->data_record_get_f());
    // The key is projected under the same tilt and turn as the view draws with. Under another
    // matrix the point would miss the marker, and the click would not be one on the path.
    um_push();
    um_identity();
    um_rotate(r->angle_x, 0);
    um_rotate(r->angle_y, 1);
    const auto xz = dn_test::location_at(dancer(1), 10);
    const gm_2d_point_type key = dr_dancer_path_point_get_f(xz[0], drf_dancer_frame_value_get_f(dancer(1), 10, 3), xz[1]);
    um_pop();
    ve_view_class::current_view_pop();
    // The first click selects the key's frame, the second soon after the whole path.
    click(key);
    int32_t s = -1, e = -1;
    EXPECT_TRUE(dn_dance_selection_get_f(S(), 1, &s, &e));
    EXPECT_EQ(std::make_pair(s, e), std::make_pair(10, 11));
    // Puts the second click 5 ticks after the first. The whole path then runs from the first key
    // at 0 to 21, one past the last key at 20.
    when -= 1000 - 5;
    click(key);
    EXPECT_TRUE(dn_dance_selection_get_f(S(), 1, &s, &e));
    EXPECT_EQ(std::make_pair(s, e), std::make_pair(0, 21));
}

TEST_F(StageClick, ADoubleClickOnASelectedFigureOpensTheFigureEditorOnIt)
{
    few_figure_editor_install();
    // The first figure editor window open on this dance, or -1 when there is none.
    auto editor = [&]() { return vw_view_window_find_f(document, DW_KIND_FIGURE_EDITOR, VW_FIND_FROM_START, 1); };
    // Two quick clicks on two figures: the second figure was not selected at the first
    // click, so nothing opens.
    select({0});
    click(at[0]);
    when -= 1000 - 5;
    click(at[1]);
    EXPECT_EQ(editor(), -1);
    EXPECT_EQ(selected(S()), (std::vector<int32_t>{1}));
    // Two quick clicks on the same figure, which the first left selected.
    when += 100;
    click(at[2]);
    EXPECT_EQ(editor(), -1) << "a single click opens nothing";
    when -= 1000 - 5;
    click(at[2]);
    const int32_t w = editor();
    ASSERT_NE(w, -1);
    ASSERT_NE(few_figure_editor_window_get_f(w), nullptr);
    EXPECT_EQ(few_figure_editor_window_get_f(w)->dancer_id_get_f(), 2);
    EXPECT_EQ(few_figure_editor_window_get_f(w)->frame_get_f(), 0);
}

} // namespace

namespace {

// The height and turn bars of a stage window, pressed with the pointer deep in one of
// their arrows, on the fake clock.
class StageBar : public StageClick {
protected:
    // The clock is faked only after the base SetUp has finished, so the passes of a bar are paced
    // by a clock that the test controls. Dancer 1 alone is selected, which makes it dancer 0 of
    // the copies made below.
    void SetUp() override
    {
        StageClick::SetUp();
        if (HasFatalFailure()) return;
        pl::clock_use_fake(true);
        pl::clock_advance(1000);
        vwc_view_window_class* w = vw_view_window_obj_get_f(window);
        height_bar = w->child_find_f(SG_ITEM_HEIGHT_BAR);
        turn_bar = w->child_find_f(SG_ITEM_TURN_DRAG_BAR);
        ASSERT_NE(height_bar, nullptr);
        ASSERT_NE(turn_bar, nullptr);
        select({1});
    }
    void TearDown() override
    {
        pl::clock_use_fake(false);
        StageClick::TearDown();
    }
    // The pointer held at the far end of the bar's first arrow (+10) or the second (-9).
    void hold(ve_view_class* bar, bool first, bool down = true)
    {
        const AB_ARROW_BAR_TYPE* r = ab_arrow_bar_record_get_f(bar);
        ASSERT_NE(r, nullptr);
        gm_2d_point_type p{};
        // An orientation of 0 has its arrows one above the other, any other value side by side.
        // The bottom and right edges of a rectangle lie outside it, so the far end of the second
        // arrow is one pixel before them; this is why the two arrows give 10 and 9.
        if (r->orientation == 0) p = first ? gm_2d_point_type{r->first.top, int16_t(r->first.left + 4)}
                                           : gm_2d_point_type{int16_t(r->second.bottom - 1), int16_t(r->second.left + 4)};
        else p = first ? gm_2d_point_type{int16_t(r->first.top + 4), r->first.left}
                       : gm_2d_point_type{int16_t(r->second.top + 4), int16_t(r->second.right - 1)};
        bar->current_view_push_set();
        const pl::Point g = pl::local_to_global(pl::Point{p.y, p.x});
        ve_view_class::current_view_pop();
        pl::test_set_mouse(g, down);
    }
    // Runs passes of the bar's action over a working copy of the dance at the frame.
    struct Passes {
        // Owned by the struct and freed by its destructor, so values have to be read from the copy
        // while the Passes object still lives.
        DT_DATA_HEADER_TYPE_STRUCT** copy = nullptr;
        DN_ANIMATE_PARAMETERS_STRUCT p{};
        ~Passes() { dt_data_dispose(copy); }
    };
    void passes(Passes& run, ve_view_class* bar, int count, int32_t frame, bool range)
    {
        run.copy = dn_dance_frame_get_f(document, frame, S(), true, range);
        ASSERT_NE(run.copy, nullptr);
        run.p.user_data = reinterpret_cast<intptr_t>(bar);
        run.p.dancer_count = dn_dance_copy_dancer_count_get_f(run.copy);
        run.p.frame_copy = run.copy;
        run.p.selection = S();
        run.p.view_item = view;
        run.p.frame = frame;
        // Set to 1 as at the start of a press. The action clears it, as the check after the passes
        // shows.
        run.p.track_option = 1;
        // Each pass returns 0, meaning go on, because the pointer is held down on the arrow
        // throughout.
        for (int i = 0; i < count; ++i) EXPECT_EQ(hb_ky_action_function_height(&run.p), 0);
        EXPECT_EQ(run.p.track_option, 0);
    }
    float copy_height(Passes& run, int32_t frame)
    {
        // Dancer 0 of the copy is the first selected dancer, not dancer 0 of the dance, and the
        // frame has to be one that holds a key.
        return dn_test::payload_at<float>(dn_test::keys_of(dn_dance_copy_dancer_get_f(run.copy, 0), KY_DATA_KIND_HEIGHTS), frame);
    }
    uint16_t copy_turn(Passes& run, int32_t frame)
    {
        return dn_test::payload_at<uint16_t>(dn_test::keys_of(dn_dance_copy_dancer_get_f(run.copy, 0), DT_DATA_KIND_KEY_TURNS), frame);
    }

    ve_view_class* height_bar = nullptr;
    ve_view_class* turn_bar = nullptr;
};

// A pass adds 0.01 at the first arrow and takes 0.009 at the second. Ten passes give 0.5 + 0.1 =
// 0.6 and 0.5 - 0.09 = 0.41, while 0.05 - 0.09 would be below the floor and stops at 0.
TEST_F(StageBar, TenPacedPassesRaiseOrLowerTheHeightAndNeverBelowTheFloorWithoutPaths)
{
    struct Case { bool up; float start, after; } cases[] = {{true, 0.5f, 0.6f}, {false, 0.5f, 0.41f}, {false, 0.05f, 0.0f}};
    for (const Case& c : cases) {
        dn_test::put_height(dancer(1), 0, c.start);
        hold(height_bar, c.up);
        const uint32_t before = pl::ticks();
        Passes run;
        passes(run, height_bar, 10, 0, false);
        EXPECT_NEAR(copy_height(run, 0), c.after, 1e-5) << c.up << " " << c.start;
        // Ten passes have nine waits between them, hence at least 9 ticks.
        EXPECT_GE(pl::ticks() - before, 9u) << "one step a tick";
        EXPECT_FLOAT_EQ(dn_test::payload_at<float>(dn_test::keys_of(dancer(1), KY_DATA_KIND_HEIGHTS), 0), c.start)
            << "the dance changes only when the press ends";
    }
}

// The dancer is at 1.0 throughout, with one key at 15 inside [10, 20). Three passes raise the
// stretch to 1.03, which needs keys at its first frame, 10, and its last, 19. Every key in the
// copy is then checked, so any made outside the stretch must still read 1.0.
TEST_F(StageBar, WithPathsOnlyTheSelectedStretchChangesWithKeysMadeAtItsEnds)
{
    svc_stage_view_paths_flag_set(view, 1);
    for (int32_t f : {0, 15, 30}) dn_test::put_height(dancer(1), f, 1.0f);
    ASSERT_FALSE(dn_dance_selection_insert_e(S(), 1, 10, 20));
    hold(height_bar, true);
    Passes run;
    passes(run, height_bar, 3, 10, true);
    DT_DATA_HEADER_TYPE_STRUCT** keys = dn_test::keys_of(dn_dance_copy_dancer_get_f(run.copy, 0), KY_DATA_KIND_HEIGHTS);
    const std::vector<int32_t> ids = dn_test::live_ids(keys);
    EXPECT_NE(std::find(ids.begin(), ids.end(), 10), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), 19), ids.end());
    for (int32_t id : ids) {
        const float expected = id >= 10 && id < 20 ? 1.03f : 1.0f;
        EXPECT_NEAR(copy_height(run, id), expected, 1e-5) << id;
    }
}

TEST_F(StageBar, ATurnPassAddsTwoHundredUnitsAndWithPathsSwingsThePathAboutThePivot)
{
    hold(turn_bar, true);
    {
        // The inner scope frees this copy before the dance is given the path for the second half.
        Passes run;
        passes(run, turn_bar, 3, 0, false);
        EXPECT_EQ(copy_turn(run, 0), 600);
    }
    svc_stage_view_paths_flag_set(view, 1);
    for (int32_t f : {0, 4, 8}) dn_test::put_location(dancer(1), f, float(f), 1.0f);
    ASSERT_FALSE(dn_dance_selection_insert_e(S(), 1, 0, 9));
    Passes run;
    passes(run, turn_bar, 5, 4, true);
    // Pivot: the location at frame 4, (4, 1); 5 passes of 200 units.
    const double a = 1000.0 * 0.00549316 * M_PI / 180.0;
    DT_DATA_HEADER_TYPE_STRUCT** moved = dn_dance_copy_dancer_get_f(run.copy, 0);
    for (int32_t f : {0, 4, 8}) {
        const double dx = f - 4.0, dz = 0.0;
        // A row vector turned about y: x' = x cos + z sin, z' = -x sin + z cos.
        const double x = 4.0 + dx * std::cos(a) + dz * std::sin(a), z = 1.0 - dx * std::sin(a) + dz * std::cos(a);
        const auto xz = dn_test::location_at(moved, f);
        EXPECT_NEAR(xz[0], x, 1e-3) << f;
        EXPECT_NEAR(xz[1], z, 1e-3) << f;
    }
}

// With the range [5, 5) there is no frame to change and the stage moves from frame 2 to 5. With
// [5, 6) it stays at frame 2.
TEST_F(StageBar, APressBeforeAnEmptySelectionFirstGoesToTheSelectionsStart)
{
    struct Case { int32_t start, end, frame_after; } cases[] = {{5, 5, 5}, {5, 6, 2}};
    for (const Case& c : cases) {
        // Going to a frame selects it: the selection is made afterwards.
        sg_stage_current_frame_set(window, 2);
        ASSERT_EQ(sg_stage_current_frame_get_f(window), 2);
        dn_dance_selection_clear(S());
        ASSERT_FALSE(dn_dance_selection_insert_e(S(), 1, c.start, c.end));
        // The pointer is on the arrow but the button is already up, so the click can finish by
        // itself without a hand to release it.
        hold(height_bar, true, false);
        VW_FUNCTION_PARAMETER_TYPE block{};
        hb_height_bar_function_click(height_bar, &block);
        EXPECT_EQ(sg_stage_current_frame_get_f(window), c.frame_after) << c.start << " " << c.end;
    }
}

TEST_F(StageBar, APressWritesBackOnceAndOneUndoRestoresTurnsAndLocations)
{
    svc_stage_view_paths_flag_set(view, 1);
    for (int32_t f : {0, 4, 8}) dn_test::put_location(dancer(1), f, float(f), 1.0f);
    ASSERT_FALSE(dn_dance_selection_insert_e(S(), 1, 0, 9));
    // Taken after the path is laid out. Each case undoes its press, so the same image serves both
    // bars.
    const std::string before = dn_test::live_image(dancer(1));
    struct Case { ve_view_class* bar; int16_t command; } cases[] = {
        {turn_bar, DN_TRACK_COMMAND_TURNS}, {height_bar, DN_TRACK_COMMAND_HEIGHTS}};
    for (const Case& c : cases) {
        hold(c.bar, true);
        DragHand hand;
        // The hand moves the mouse to where it already is, so the pointer stays on the arrow and
        // the press goes on. What counts is the release at the sixth drawing.
        hand.to = pl::mouse_global();
        hand.release_after = 6;
        g_hand = &hand;
        dn_hooks.colors_available_get = hand_colors;
        VW_FUNCTION_PARAMETER_TYPE block{};
        hb_height_bar_function_click(c.bar, &block);
        g_hand = nullptr;
        dn_hooks.colors_available_get = nullptr;
        EXPECT_EQ(dc_document_command_get_f(document), c.command);
        EXPECT_NE(dn_test::live_image(dancer(1)), before);
        // The stage is at frame 0, so the path turns about the key there and the far key at frame
        // 8 leaves z = 1. Undo must therefore restore locations as well as turns.
        if (c.command == DN_TRACK_COMMAND_TURNS) EXPECT_NE(dn_test::location_at(dancer(1), 8)[1], 1.0f) << "the path swung about frame 0";
        EXPECT_FALSE(de_dance_edit_undo(document));
        EXPECT_EQ(dn_test::live_image(dancer(1)), before) << "one undo takes back turns and locations";
    }
}

} // namespace
namespace {

// The drawing of a drag's first frame, noted from the first dancer drawn to the next
// frame's first (the hand moves the mouse during the first frame, and releases it at
// the second).
std::vector<pl::DrawRecord> g_first_frame;
uint32_t noting_colors()
{
    // Reads the count before hand_colors() raises it: 0 means the first dancer is about to be
    // drawn and 1 that the second drawing begins. The noted span is one frame only when a single
    // dancer is dragged.
    if (g_hand && g_hand->calls == 0) pl::draw_log_start();
    if (g_hand && g_hand->calls == 1) {
        g_first_frame = pl::draw_log_take();
        pl::draw_log_stop();
    }
    return hand_colors();
}

gm_2d_rect_type inked(const std::vector<pl::DrawRecord>& log)
{
    // Starts inside out, so the first rectangle taken sets all four edges. A log with nothing to
    // count returns it as it is, far from any real bounds, and the comparison fails.
    gm_2d_rect_type u{32000, 32000, -32000, -32000};
    for (const pl::DrawRecord& r : log) {
        // Copied pixels and images cover whole areas whatever the figure, and empty rectangles
        // mark nothing, so both are left out of the union.
        if (r.op == "copy_bits" || r.op == "image" || r.rect.bottom <= r.rect.top) continue;
        u.top = std::min(u.top, r.rect.top);
        u.left = std::min(u.left, r.rect.left);
        u.bottom = std::max(u.bottom, r.rect.bottom);
        u.right = std::max(u.right, r.rect.right);
    }
    return u;
}

// A dancer standing forward on the stage, pressed on its figure or on a key of its
// path: the drag draws the dancer where the stage shows it, turned as the view is.
TEST_F(StageClick, ADraggedDancerIsDrawnWhereTheStageShowsIt)
{
    for (int32_t f : {0, 10, 20}) dn_test::put_location(dancer(1), f, 0.0f, -2.0f - 0.2f * float(f) / 10.0f);
    view->update(1);
    struct Case { bool path; int32_t frame; } cases[] = {{false, 0}, {true, 20}};
    for (const Case& c : cases) {
        svc_stage_view_paths_flag_set(view, c.path ? 1 : 0);
        select({});
        // For the path case the range [10, 21) holds the pressed key at frame 20, so holding the
        // press starts a drag of the stretch. For the figure case frame 0 alone is selected.
        ASSERT_FALSE(dn_dance_selection_insert_e(S(), 1, c.path ? 10 : 0, c.path ? 21 : 1));
        // Where the still stage draws the dancer at the frame, and where its key is.
        view->current_view_push_set();
        SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT p{};
        view->drawing_parameters_set(&p);
        p.mode = 1;
        // The still picture is to hold the figure alone, so the path is left out of it.
        p.path = 0;
        pl::draw_log_start();
        dr_dancer_frame_do(dancer(1), c.frame, &p, nullptr);
        const gm_2d_rect_type still = inked(pl::draw_log_take());
        pl::draw_log_stop();
        const auto xz = dn_test::location_at(dancer(1), c.frame);
        const gm_2d_point_type key =
            dr_dancer_path_point_get_f(xz[0], drf_dancer_frame_value_get_f(dancer(1), float(c.frame), 3), xz[1]);
        ve_view_class::current_view_pop();
        const gm_2d_point_type press = c.path ? key : figure_point(1);
        ASSERT_GE(press.x, 0);
        DragHand hand;
        hand.to = global({int16_t(press.y + 20), press.x});
        // One dancer is dragged, so the second drawing opens the second frame. The mouse moves
        // while the first is drawn, which means the first frame still shows the dancer at its old
        // place and can be compared with the still picture.
        hand.release_after = 2;
        g_hand = &hand;
        g_first_frame.clear();
        dn_hooks.colors_available_get = noting_colors;
        click(press, 0, true);
        g_hand = nullptr;
        dn_hooks.colors_available_get = nullptr;
        // Stops the log also when the drag ended before a second drawing; the check of the hand's
        // count then reports it.
        pl::draw_log_stop();
        ASSERT_GE(hand.calls, 2) << "the drag drew its frames";
        // Within the pixel by which a line drawn off screen may reach further.
        const gm_2d_rect_type dragged = inked(g_first_frame);
        EXPECT_NEAR(dragged.top, still.top, 1) << "path " << c.path;
        EXPECT_NEAR(dragged.left, still.left, 1) << "path " << c.path;
        EXPECT_NEAR(dragged.bottom, still.bottom, 1) << "path " << c.path;
        EXPECT_NEAR(dragged.right, still.right, 1) << "path " << c.path;
        EXPECT_EQ(dc_document_command_get_f(document), DN_TRACK_COMMAND_LOCATIONS);
        // Puts the dancer back, so that the path case starts from the same keys as the figure
        // case.
        EXPECT_FALSE(de_dance_edit_undo(document));
    }
}

} // namespace
