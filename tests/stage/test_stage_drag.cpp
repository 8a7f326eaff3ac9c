// Dragging dancers on the stage: the drag over a copy of the dance and its write-back as
// one command.
#include <cstring>
#include <vector>

#include "../dance/dn_test_keys.h"
#include "dc_documents.h"
#include "de_dance_edit.h"
#include "dn_dance_track.h"
#include "em_error_mgr.h"
#include "gm_graphic_mgr.h"
#include "ky_key_frame.h"
#include "mm_memory_mgr.h"
#include "stage_fixture.h"

namespace {

// A scripted drag: each frame adds `step` to the copy's first key of the kind of every
// dancer, and the drag ends with `end_code` after `frames` frames.
struct Script {
    int32_t kind = KY_DATA_KIND_HEIGHTS;
    float step = 0.25f;
    int frames = 3;
    int16_t end_code = DN_TRACK_ACCEPTED;
    int calls = 0;
    // At the last frame the copy's second dancer is given an id no dancer of the dance
    // has (as if it had left the dance): the first dancer's keys are written, the
    // second's cannot be.
    bool orphan_at_end = false;
};

int16_t scripted_track(DN_ANIMATE_PARAMETERS_STRUCT* p)
{
    auto* s = reinterpret_cast<Script*>(p->user_data);
    if (++s->calls > s->frames) {
        if (s->orphan_at_end) dt_data_id_set(dn_dance_copy_dancer_get_f(p->frame_copy, 1), 7);
        return s->end_code;
    }
    for (int32_t i = 0; i < p->dancer_count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** keys = dt_data_field_hndl_get_f(dn_dance_copy_dancer_get_f(p->frame_copy, i), s->kind);
        const int32_t first = keys ? dt_data_element_next_get_f(keys, -1) : -1;
        if (first < 0) continue;
        char* element = dt_data_element_index_ptr_get_f(keys, first) + 16;
        if (s->kind == DT_DATA_KIND_KEY_TURNS) {
            uint16_t turn;
            std::memcpy(&turn, element, 2);
            turn = uint16_t(turn + uint16_t(s->step));
            std::memcpy(element, &turn, 2);
        } else {
            float v;
            std::memcpy(&v, element, 4);
            v += s->step;
            std::memcpy(element, &v, 4);
        }
    }
    return 0;
}

void plain_background(intptr_t, gm_2d_rect_type*) {}

class StageDrag : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        if (HasFatalFailure()) return;
        preferences_create();
        document = dance(2);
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
        ASSERT_FALSE(dn_dance_selection_insert_e(selection, 0, 0, 1));
    }
    void TearDown() override
    {
        if (selection) dn_dance_selection_dispose(selection);
        StageTest::TearDown();
    }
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
    ASSERT_FALSE(dn_dance_selection_insert_e(selection, 1, 0, 1));
    EXPECT_EQ(drag(orphaned, KY_DATA_KIND_LOCATIONS), DN_TRACK_FAILED);
    EXPECT_TRUE(em_error_occurred_f()) << "the failure is reported";
    em_error_reset();
    EXPECT_EQ(dn_test::live_image(dancer(0)), before) << "nothing of the drag stays";
    EXPECT_EQ(dc_document_command_get_f(document), DN_TRACK_COMMAND_HEIGHTS);
    EXPECT_EQ(dc_document_command_stamp_last_get_f(document), stamp);
    EXPECT_EQ(dn_test::live_image(dancer(1)), other);
    // Taking the failed write back settled the commands before it: Undo has nothing.
    EXPECT_EQ(dc_document_undo_state_get_f(document), DC_UNDO_STATE_NONE);
}

} // namespace
