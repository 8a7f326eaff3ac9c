// A dance document with dancers built in code, the preferences, and the stage's
// modules installed over the window registry of the toolbox tests.
#pragma once

#include "da_dance_animate.h"
#include "dance_window_fixture.h"
#include "drf_dancer_frame.h"
#include "dw_dance_window_commands.h"
#include "pl_clock.h"
#include "sc_scroll_bar.h"
#include "sg_stage_window.h"
#include "sv_stage_view.h"
#include "vi_view_item.h"

class StageTest : public DanceWindowTest {
protected:
    void SetUp() override
    {
        DanceWindowTest::SetUp();
        if (HasFatalFailure()) return;
        sv_stage_view_types_register();
        sf_stage_floor_hooks_install();
        da_dance_animate_hooks_install();
        sg_stage_window_install();
        sc_scroll_bar_hooks_install();
    }

    // A dance of `dancers` dancers (3-joint chains), each with a turn key at frame 0 and
    // at `last_key`.
    int32_t dance(int32_t dancers, int32_t last_key = 8)
    {
        const int32_t id = dn_test::dance_document_new(dancers);
        for (int32_t d = 0; d < dancers; ++d) {
            DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(id, d);
            dn_test::put_turn(dancer, 0, 0);
            dn_test::put_turn(dancer, last_key, 0x2000);
        }
        dn_dance_number_of_frames_update_f(id);
        return id;
    }

    int32_t stage_window(int32_t document, gm_2d_rect_type rect = {60, 40, 460, 640})
    {
        const int32_t w = vw_view_window_create_f(DW_KIND_STAGE, document, &rect, 0, "Stage");
        if (w == -1) {
            int32_t code = 0;
            int16_t error_class = 0, level = 0;
            char message[256] = {};
            em_error_first_get(&code, &error_class, &level);
            ADD_FAILURE() << "no stage window: error " << code << " of class " << error_class << ": "
                          << em_error_message_get(message, sizeof message);
        }
        if (w != -1) vw_view_window_show(w);
        return w;
    }
};
