// Dance documents built in code under the dance windows' own modules (the preferences,
// the stage floor's records, the protocol's hooks and listeners) over the window
// registry of the toolbox tests; the stage's modules come on top in stage_fixture.h.
#pragma once

#include "../classes_mac/toolbox_fixture.h"
#include "../dance/dn_test_dance.h"
#include "dc_documents.h"
#include "dw_dance_window.h"
#include "dw_dance_window_listeners.h"
#include "pf_preferences.h"
#include "sf_stage_floor.h"
#include "vi_view_item.h"
#include "vwo_view_window_old.h"

class DanceWindowTest : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        dn_test::dance_state_reset();
        if (HasFatalFailure()) return;
        pf_preferences_types_register();
        sf_stage_floor_types_register();
        dw_dance_window_hooks_install();
        dw_dance_listeners_reset();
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
};
