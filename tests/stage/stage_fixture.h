// A dance document with dancers built in code, the preferences, and the stage's
// modules installed over the window registry of the toolbox tests.
#pragma once

#include "../classes_mac/toolbox_fixture.h"
#include "../dance/dn_test_dance.h"
#include "da_dance_animate.h"
#include "dc_documents.h"
#include "drf_dancer_frame.h"
#include "dw_dance_window.h"
#include "dw_dance_window_commands.h"
#include "dw_dance_window_listeners.h"
#include "pf_preferences.h"
#include "pl_clock.h"
#include "sf_stage_floor.h"
#include "sc_scroll_bar.h"
#include "sg_stage_window.h"
#include "sv_stage_view.h"
#include "vi_view_item.h"

class StageTest : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        kyf_test_reset();
        dn_hooks_reset();
        dn_dance_types_register();
        ASSERT_FALSE(fr_fraction_math_init_e());
        um_initialize();
        dc_initialize();
        pf_preferences_types_register();
        sf_stage_floor_types_register();
        sv_stage_view_types_register();
        sf_stage_floor_hooks_install();
        da_dance_animate_hooks_install();
        dw_dance_window_hooks_install();
        dw_dance_listeners_reset();
        sg_stage_window_install();
        sc_scroll_bar_hooks_install();
    }
    void TearDown() override
    {
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        kyf_linear_interp_cache_reset();
        vi_view_item_test_reset();
        vwo_view_window_old_test_reset();
        ToolboxTest::TearDown();
    }

    // The general preferences (they hold the window synchronisation switch and the
    // playback options).
    PF_PREFERENCES_TYPE* preferences_create()
    {
        const int32_t id = dc_document_allocate_f(DC_DOCUMENT_KIND_PREFERENCES);
        EXPECT_GE(id, 0);
        pf_preferences_document_create(id);
        DT_DATA_HEADER_TYPE_STRUCT** general = pf_preferences_hndl_get_f(DT_DATA_KIND_PREFERENCES);
        EXPECT_NE(general, nullptr);
        return general ? reinterpret_cast<PF_PREFERENCES_TYPE*>(*general) : nullptr;
    }

    // A dance of `dancers` dancers (3-joint chains), each with a turn key at frame 0 and
    // at `last_key`.
    int32_t dance(int32_t dancers, int32_t last_key = 8)
    {
        const int32_t id = dc_document_allocate_f(0);
        EXPECT_GE(id, 0);
        DT_DATA_HEADER_TYPE_STRUCT** record = dn_dance_create_f(id);
        EXPECT_NE(record, nullptr);
        dc_document_data_hndl_set(id, dt_data_mm_hndl(record));
        for (int32_t d = 0; d < dancers; ++d) {
            EXPECT_FALSE(dn_dancer_add_e(id, dn_test::chain_skeleton(3)));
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
