// The figure editor over the stage's windows: its modules installed, and editors opened
// on dancers as enter body opens them.
#pragma once

#include "../stage/stage_fixture.h"
#include "deb_dance_enter_body.h"
#include "dec_dance_edit_commands.h"
#include "few_figure_editor_window.h"
#include "pl_clock.h"
#include "skd_skeleton_draw.h"
#include "tl_timeline_window.h"
#include "tv_time_view.h"

class FigureEditorFixture : public StageTest {
protected:
    void SetUp() override
    {
        // The skeleton drawer keeps its scratch points between drawings; a handle left from
        // an earlier test's memory would fail the first larger drawing here and leave its
        // error pending for whatever runs next.
        skd_test_reset();
        StageTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(preferences_create(), nullptr);
        tv_time_view_types_register();
        tl_timeline_window_install();
        few_figure_editor_install();
        dec_dance_edit_commands_install();
        few_figure_editor_window::timed_update_reset();
        pl::clock_use_fake(true);
    }
    void TearDown() override
    {
        pl::clock_use_fake(false);
        StageTest::TearDown();
    }

    // Opens an editor on the dancer over [frame, frame + 1) as enter body does.
    few_figure_editor_window* editor(int32_t document, int32_t dancer, int32_t frame)
    {
        DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
        EXPECT_FALSE(dn_dance_selection_insert_e(s, dancer, frame, frame + 1));
        const int32_t w = dn_dancer_edit_body_create_f(document, -1, s);
        EXPECT_GE(w, 0);
        few_figure_editor_window* e = few_figure_editor_window_get_f(w);
        if (e) dw_dance_window_current_frame_set(w, frame);
        return e;
    }
};
